#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "platform/EngineTypes.h"
#include "platform/anim/AnimationTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsTypes.h"

namespace hm::content_test {

// A component with one field of every kind the builder fills, and operations to call.
struct Probe : Component {
    bool running = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset{0};
    Object* target = nullptr;
    Probe* partner = nullptr;
    std::vector<Object*> friends;
    std::vector<Probe*> crew;
    std::vector<std::string> sounds;
    std::vector<float> weights;

    int jumps = 0;
    std::vector<int> picks;
    void Jump() { ++jumps; }
    void Pick(int n) { picks.push_back(n); }
};

// A second type, to tell component references apart and to check component order.
struct Marker : Component {
    int floorNumber = 0;
    std::string note;
};

// A binding of the widget shape (use + Target/Component/Operation/Argument/HasArgument) on a
// type of our own, so the binding checks are shown apart from any real widget.
struct Lever : Component {
    Object* onPullTarget = nullptr;
    std::string onPullComponent;
    std::string onPullOperation;
    int onPullArgument = 0;
    bool onPullHasArgument = false;
};

inline void registerTestTypes() {
    registerGameTypes();  // the game's templates name its components and clips
    std::string soundError;
    loadGameSounds(defaultContentDirectory(), soundError);
    Registry& r = Registry::global();
    // Safe twice, once the engine's list calls these too.
    registerPhysicsTypes(r);
    registerAnimationTypes(r);
    r.add<Probe>("ContentProbe")
        .field("running", &Probe::running)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("target", &Probe::target)
        .field("partner", &Probe::partner)
        .field("friends", &Probe::friends)
        .field("crew", &Probe::crew)
        .field("sounds", &Probe::sounds)
        .field("weights", &Probe::weights)
        .operation("Jump", &Probe::Jump)
        .operation("Pick", &Probe::Pick);
    r.add<Marker>("ContentMarker").field("floorNumber", &Marker::floorNumber).field("note", &Marker::note);
    r.add<Lever>("ContentLever")
        .field("onPullTarget", &Lever::onPullTarget)
        .field("onPullComponent", &Lever::onPullComponent)
        .field("onPullOperation", &Lever::onPullOperation)
        .field("onPullArgument", &Lever::onPullArgument)
        .field("onPullHasArgument", &Lever::onPullHasArgument);
}

// A content folder of its own per test, written by the test.
class ContentFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestTypes();
        static std::atomic<int> counter{0};
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void write(const std::string& relative, const std::string& text) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string root() const { return root_.string(); }
    // "content-N/scenes/x.toml": how messages name a file of this folder.
    std::string shown(const std::string& relative) const {
        return root_.filename().string() + "/" + relative;
    }

    // Builds scenes/<name>.toml (written first when text is given) into scene.
    bool build(Scene& scene, const std::string& name = "Test", const std::string& text = {}) {
        if (!text.empty()) write("scenes/" + name + ".toml", text);
        diagnostics = ContentDiagnostics();
        SceneBuilder builder(root());
        return builder.buildScene(name, scene, diagnostics);
    }

    ContentDiagnostics diagnostics;

  private:
    std::filesystem::path root_;
};

template <class T>
T* componentOf(Object* o) {
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace hm::content_test
