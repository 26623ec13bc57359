#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "platform/input/InputMap.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace hm {

// Frame time, physics step time, scaled game time and the process frame counter.
class Clock {
public:
    float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : deltaTime_; }  // s, scaled
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }                     // s
    float fixedDeltaTime() const { return fixedDeltaTime_; }                           // s
    void setFixedDeltaTime(float s) { fixedDeltaTime_ = s > 0 ? s : fixedDeltaTime_; }
    double gameTime() const { return gameTime_; }          // scaled s since the process started
    double unscaledTime() const { return unscaledTime_; }  // s since the process started
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frame_; }  // frames begun since the process started; the first is 1
    // Never the same for two frames of any engines of the process: a key for what is read once a frame.
    uint64_t frameSerial() const { return serial_; }
    bool inPhysicsStep() const { return inPhysicsStep_; }
    int physicsStepsThisFrame() const { return physicsStepsThisFrame_; }

private:
    friend class Engine;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    double gameTime_ = 0, unscaledTime_ = 0, physicsAccumulator_ = 0;
    uint64_t frame_ = 0;
    uint64_t serial_ = 0;
    bool inPhysicsStep_ = false;
    int physicsStepsThisFrame_ = 0;
};

// An engine service with its own place in the frame (physics, audio, rendering, web).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void beginFrame() {}            // before any step of the frame
    virtual void physicsStep(float dt) {}   // after every component's physics step
    virtual void sceneLoaded(Scene&) {}     // the new scene's objects exist and were created
    virtual void sceneUnloading(Scene&) {}  // before the old scene's objects go
    virtual void render() {}                // after the after-update steps
};

// Builds the named scene's objects into an empty scene; false with a message when it cannot.
using SceneFactory = std::function<bool(const std::string& name, Scene& into, std::string& error)>;

// The main loop's owner: clock, input, the active scene, steps, routines, scheduled calls, removals.
// Lifecycle contract: a component is created when its object is first active in a live scene,
// starts at the beginning of the next frame (a loaded scene's components before its first frame),
// and only started, active and enabled components get steps.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Clock& clock() { return clock_; }
    // The size of the picture the game is shown in, in pixels (the window's drawable; headless
    // runs keep the reference 1920 x 1080).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height) {
        screenWidth_ = width > 0 ? width : screenWidth_;
        screenHeight_ = height > 0 ? height : screenHeight_;
    }
    InputManager& input() { return input_; }
    // The swipe area's own input manager.
    InputManager& swipeInput() { return swipeInput_; }
    // Device inputs (keys, mouse and gamepad buttons by name) into input() through the bindings.
    InputRouter& inputRouter() { return inputRouter_; }

    // Scenes.
    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    int buildIndexOf(const std::string& name) const;  // -1 when not in the build
    void setSceneFactory(SceneFactory f) { factory_ = std::move(f); }
    // Asks for a whole-scene replace at the end of this frame. An unknown name logs one line,
    // returns false and keeps the current scene. A later request in the same frame wins.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    // Replaces the scene at once (start-up and tests, outside a frame). False with error when the
    // scene is unknown or cannot be built; the current scene then stays.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    Scene* scene() const { return scene_.get(); }
    const std::string& activeSceneName() const;
    int activeSceneIndex() const;
    bool loadPending() const { return !pendingLoad_.empty(); }
    // Keeps a root object (its subtree) alive across scene loads.
    void keepAcrossLoads(Object& root);
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // The message of the last refused load, if any.
    const std::string& lastLoadError() const { return lastLoadError_; }

    // Objects.
    // A copy of a template (which may live outside any scene) placed in the active scene.
    Object* instantiate(const Object& source, Object* parent = nullptr);
    Object* instantiate(const Object& source, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr);
    // A deep copy that is in no scene yet; references inside the copied tree point into the copy.
    static std::unique_ptr<Object> cloneTree(const Object& source);

    // One frame of the main loop with this much unscaled time since the last one.
    void runFrame(double unscaledDeltaSeconds);

    // Objects of the live scene whose pose or layer changed since the last call, each listed once
    // (a parent's move moves its whole subtree). For the one service that mirrors poses: physics.
    void takeMovedObjects(std::vector<Object*>& out);

    void addSubsystem(Subsystem* s);
    void removeSubsystem(Subsystem* s);

    // Step counts, for the debug overlay and benchmarks.
    size_t componentCount() const { return components_.size(); }
    // Components in the per-frame step list (some may have stopped stepping this frame).
    size_t updatingCount() const { return steps_[1].entries.size(); }
    // A component with nothing to do each frame until something changes (a door at rest) leaves
    // the per-frame walk, keeping its place by attach order for when it is woken; showing it again
    // wakes it too.
    void restUpdate(Component& c);
    void wakeUpdate(Component& c);
    size_t routineCount() const { return routines_.size(); }

private:
    friend class Object;
    friend class Scene;
    friend class Component;
    friend struct WaitSeconds;
    friend struct WaitFrame;

    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        Routine::Handle handle;
        bool dead;
    };
    struct ScheduledCall {
        Component* owner;
        const OperationInfo* operation;
        double due;
        float period;
        bool repeating;
        bool dead;
    };
    struct PendingRemoval {
        Object* object;
        double due;
    };
    // The components that have one step kind, in attach order, so a frame visits only those.
    // A list holds every started, active and enabled component of its kind (and, until the end of
    // the frame, some that stopped being so: they are passed over). Entries keep their place by
    // attach order; one that goes is blanked, so a walk in progress keeps its place.
    struct Stepper {
        uint64_t order;
        Component* component;
    };
    struct StepList {
        std::vector<Stepper> entries;
        size_t cursor = kNotWalking;  // the entry being stepped while the list is walked
        bool blanks = false;
    };
    static constexpr size_t kNotWalking = ~size_t(0);
    static constexpr int kStepKinds = 3;  // physics step, per-frame, after-update: bit i of stepBits

    void componentAttached(Component& c);
    void componentGone(Component& c);  // from its destructor
    void activateTree(Object& root);
    void removeNow(Object& o);
    void flushStarts();
    void runScheduledCalls();
    void runRoutines();
    void compact();
    bool replaceScene(const std::string& name, std::string* error);
    template <class F>
    void forEachStepping(int kind, F&& step);
    void forgetMoved(Object& o);
    void joinSteps(Component& c, uint8_t kinds = 0xff);
    void leaveSteps(Component& c, uint8_t kinds = 0xff);
    void compactSteps();

    Clock clock_;
    InputManager input_, swipeInput_;
    InputRouter inputRouter_{input_};
    std::vector<std::string> buildList_;
    SceneFactory factory_;
    std::unique_ptr<Scene> scene_;
    std::vector<Object*> keptAlive_;
    std::string pendingLoad_;
    std::string lastLoadError_;
    bool quitRequested_ = false;
    int screenWidth_ = 1920, screenHeight_ = 1080;

    std::vector<Stepper> components_;        // live scene components in attach order
    std::vector<Component*> startQueue_;
    std::vector<RoutineEntry> routines_;
    std::vector<ScheduledCall> calls_;
    std::vector<PendingRemoval> removals_;
    std::vector<Subsystem*> subsystems_;
    std::vector<Object*> moved_;
    StepList steps_[kStepKinds];
    uint64_t nextOrder_ = 1;
    bool componentsDirty_ = false;  // some entry of components_ went or was removed
    uint64_t nextRoutineId_ = 1;

};

}  // namespace hm
