#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace hm::test {

// An engine with one scene built by a function, for tests that need the least scene.
struct CoreFixture {
    Engine engine;
    std::function<void(Scene&)> build = [](Scene&) {};

    CoreFixture() {
        engine.setBuildList({"A", "B"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            build(s);
            return true;
        });
    }
    void load(const std::string& name = "A") { engine.loadSceneNow(name); }
    void frame(double dt = 1.0 / 60) { engine.runFrame(dt); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
};

}  // namespace hm::test
