/*
 * Holds the current scene and drives it frame by frame: starts, fixed physics steps, updates,
 * scheduled calls, routines, late updates, rendering, then due removals and a requested scene
 * load. Components are listed in attach order, and each kind of step has its own list in the same
 * order. Component code may change these lists while they are walked, so entries are blanked or
 * flagged dead first and compact() erases them later. Only one engine may exist at a time, and
 * components reach it through current().
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "platform/core/Log.h"

namespace hm {

namespace {
Engine* g_current = nullptr;
// Past this many physics steps in one frame the rest of the backlog is dropped, so a stall
// does not snowball into ever longer frames.
constexpr int kMaxPhysicsStepsPerFrame = 8;

// The entry of a list kept in attach order that has this place, or where it would go.
template <class List>
auto placeOf(List& entries, uint64_t order) {
    // The binary search needs ascending order numbers. Blanked entries keep their number, so they
    // do not disturb it.
    return std::lower_bound(entries.begin(), entries.end(), order,
                            [](const auto& e, uint64_t o) { return e.order < o; });
}
}  // namespace

Engine::Engine() {
    assert(!g_current && "one engine at a time");
    g_current = this;
}

Engine::~Engine() {
    // The scene goes while g_current is still set, because component destructors call
    // componentGone. That nulls the handles of the routines it destroys, so the loop below does
    // not destroy them a second time.
    scene_.reset();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current);
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

int Engine::buildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return int(i);
    return -1;
}

const std::string& Engine::activeSceneName() const {
    static const std::string none;
    return scene_ ? scene_->name() : none;
}

int Engine::activeSceneIndex() const { return scene_ ? scene_->buildIndex() : -1; }

bool Engine::loadScene(const std::string& name) {
    if (buildIndexOf(name) < 0) {
        logLine("Scene \"" + name + "\" is not in the build; the load is refused.");
        return false;
    }
    // Only the name is noted; runFrame makes the switch at its end, so the caller is not freed in
    // the middle of its own step. A later request in the same frame replaces this one.
    pendingLoad_ = name;
    return true;
}

bool Engine::loadScene(int index) {
    if (index < 0 || index >= int(buildList_.size())) {
        logLine("Scene index " + std::to_string(index) + " is not in the build; the load is refused.");
        return false;
    }
    pendingLoad_ = buildList_[size_t(index)];
    return true;
}

// Unlike loadScene, this frees the old scene before it returns, so it must not be called from a
// component of that scene.
bool Engine::loadSceneNow(const std::string& name, std::string* error) {
    if (buildIndexOf(name) < 0) {
        std::string msg = "Scene \"" + name + "\" is not in the build; the load is refused.";
        logLine(msg);
        if (error) *error = msg;
        return false;
    }
    return replaceScene(name, error);
}

bool Engine::replaceScene(const std::string& name, std::string* error) {
    // The new scene is built beside the old one, so when the factory fails the running scene is
    // left as it was.
    auto next = std::make_unique<Scene>(name, buildIndexOf(name));
    std::string message;
    bool built = factory_ ? factory_(name, *next, message) : (message = "no scene factory", false);
    if (!built) {
        lastLoadError_ = "Scene \"" + name + "\" could not be built: " + message;
        logLine(lastLoadError_);
        if (error) *error = lastLoadError_;
        return false;
    }
    // Take the kept-alive roots out before the old scene goes.
    std::vector<std::unique_ptr<Object>> kept;
    if (scene_) {
        // Subsystems are told while the old scene and all its objects still exist.
        for (Subsystem* s : subsystems_) s->sceneUnloading(*scene_);
        for (Object* o : keptAlive_) {
            if (o->removed()) continue;
            // Ownership moves into kept, so resetting the scene below does not free these trees.
            if (auto owned = scene_->detach(*o)) kept.push_back(std::move(owned));
        }
        // Everything else ends with its scene: disabled, removed, then freed.
        for (const Stepper& entry : components_) {
            Component* c = entry.component;
            if (!c) continue;
            bool keep = false;
            for (auto& k : kept)
                if (c->object().isDescendantOf(k.get())) keep = true;
            if (keep) continue;
            if (c->wasActive_) c->onDisabled();
            c->removed_ = true;
            componentsDirty_ = true;
            leaveSteps(*c);
            c->onRemoved();
        }
        // Owners have just been marked as removed, so their routines and calls can be picked out
        // by that flag.
        for (auto& r : routines_)
            if (r.owner->removed_) r.dead = true;
        for (auto& c : calls_)
            if (c.owner->removed_) c.dead = true;
        // Removals hold plain object pointers. Those into the old scene must go before it is
        // freed, while a kept object's delayed removal still counts.
        removals_.erase(std::remove_if(removals_.begin(), removals_.end(),
                                       [&](auto& p) {
                                           for (auto& k : kept)
                                               if (p.object->isDescendantOf(k.get())) return false;
                                           return true;
                                       }),
                        removals_.end());
        // Must run before the scene is freed, since it reads the removed flag through the
        // component pointers.
        compact();
        // Moves noted in the old scene go with it; the kept objects' stay.
        moved_.erase(std::remove_if(moved_.begin(), moved_.end(),
                                    [&](Object* o) {
                                        for (auto& k : kept)
                                            if (o->isDescendantOf(k.get())) return false;
                                        o->noted_ = false;
                                        return true;
                                    }),
                     moved_.end());
        scene_.reset();
    }
    scene_ = std::move(next);
    std::vector<Object*> carried;
    for (auto& k : kept) {
        carried.push_back(k.get());
        Object* raw = k.get();
        raw->parent_ = nullptr;
        raw->refreshHierarchyActive();
        raw->setSceneRecursive(scene_.get());
        scene_->roots_.push_back(std::move(k));
    }
    if (!carried.empty()) scene_->structureChanged();
    // Components of kept objects stay in components_; the new scene's join in load order.
    scene_->live_ = true;
    // Creation steps run inside activateTree and may add roots, so the size is read again on each
    // turn.
    for (size_t i = 0; i < scene_->roots_.size(); ++i) {
        Object* r = scene_->roots_[i].get();
        // Carried trees were activated in an earlier scene and are not activated again.
        if (std::find(carried.begin(), carried.end(), r) != carried.end()) continue;
        activateTree(*r);
    }
    for (Subsystem* s : subsystems_) s->sceneLoaded(*scene_);
    return true;
}

void Engine::keepAcrossLoads(Object& root) {
    // Scenes hand over whole root trees, so a child is cut from its parent first. The search keeps
    // an object from being listed, and later detached, twice.
    if (root.parent()) root.setParent(nullptr);
    if (std::find(keptAlive_.begin(), keptAlive_.end(), &root) == keptAlive_.end()) keptAlive_.push_back(&root);
}

void Engine::activateTree(Object& root) {
    // Register every component of the subtree in load order, then create and enable.
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_) componentAttached(*c);
        // Pushed in reverse so that the first child is popped first. A root with children A and B,
        // where A has a child A1, registers as root, A, A1, B.
        for (size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i].get());
    }
    // Comes after the whole subtree has its order numbers, because joinSteps ignores a component
    // whose order is still 0.
    root.updateActivation();
}

void Engine::componentAttached(Component& c) {
    if (c.order_ != 0) return;  // attached once, kept across loads
    // The numbers only grow, so appending keeps the list sorted for placeOf.
    c.order_ = nextOrder_++;
    components_.push_back({c.order_, &c});
}

void Engine::joinSteps(Component& c, uint8_t kinds) {
    if (c.order_ == 0) return;
    c.updateResting_ = false;
    for (int k = 0; k < kStepKinds; ++k) {
        // Bit k stands for list k: physics step 0, update 1, late update 2. With kinds 7, a
        // component whose steps_ is 5 joins lists 0 and 2.
        if (!(c.steps_ & kinds & (1u << k))) continue;
        StepList& list = steps_[k];
        auto it = placeOf(list.entries, c.order_);
        // An entry with this number is the component's own, perhaps blanked when it left, and is
        // filled again instead of inserted twice.
        if (it != list.entries.end() && it->order == c.order_) {
            it->component = &c;
            continue;
        }
        size_t at = size_t(it - list.entries.begin());
        // Take orders 3, 5, 9 with the cursor at index 1, on 5. Inserting 4 at index 1 pushes 5 to
        // index 2 and the cursor follows, so 5 is not stepped twice. Inserting 7 lands after the
        // cursor and is reached in this pass.
        list.entries.insert(it, Stepper{c.order_, &c});
        // One that joins before the walk's place is stepped next pass, as in attach order.
        if (list.cursor != kNotWalking && at <= list.cursor) ++list.cursor;
    }
}

void Engine::leaveSteps(Component& c, uint8_t kinds) {
    if (c.order_ == 0) return;
    for (int k = 0; k < kStepKinds; ++k) {
        if (!(c.steps_ & kinds & (1u << k))) continue;
        StepList& list = steps_[k];
        auto it = placeOf(list.entries, c.order_);
        if (it != list.entries.end() && it->order == c.order_ && it->component) {
            // Blanked, not erased, since erasing would move later entries under a running walk.
            it->component = nullptr;
            list.blanks = true;
        }
    }
}

void Engine::restUpdate(Component& c) {
    // Before its start a component is not in the update list, so a request to rest is ignored
    // then.
    if (c.updateResting_ || !c.started_ || c.removed_) return;
    c.updateResting_ = true;
    // Only the update list is left; physics and late update steps go on.
    leaveSteps(c, 1u << 1);
}

void Engine::wakeUpdate(Component& c) {
    if (!c.updateResting_) return;
    c.updateResting_ = false;
    // When the component is inactive, just the resting mark is cleared and it does not join the
    // list.
    if (c.started_ && !c.removed_ && c.isActiveAndEnabled()) joinSteps(c, 1u << 1);
}

void Engine::compactSteps() {
    for (StepList& list : steps_) {
        // A list in the middle of a walk keeps its blanks until a later compaction.
        if (list.cursor != kNotWalking) continue;
        if (list.blanks)
            list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                              [](const Stepper& e) { return !e.component || e.component->removed_; }),
                               list.entries.end());
        list.blanks = false;
    }
}

// Runs from the component's destructor and drops the engine's pointers to it from the step lists,
// the component list and the start queue.
void Engine::componentGone(Component& c) {
    for (auto& r : routines_)
        if (r.owner == &c) {
            // The coroutine frame may use its owner, so it is destroyed now. The null handle keeps
            // compact() from destroying it again.
            if (r.handle) r.handle.destroy();
            r.handle = {};
            r.dead = true;
        }
    for (auto& call : calls_)
        if (call.owner == &c) call.dead = true;
    leaveSteps(c);
    auto it = placeOf(components_, c.order_);
    if (c.order_ != 0 && it != components_.end() && it->order == c.order_)
        it->component = nullptr, componentsDirty_ = true;
    auto st = std::find(startQueue_.begin(), startQueue_.end(), &c);
    // Set to null because flushStarts may be walking the queue by index.
    if (st != startQueue_.end()) *st = nullptr;
}

// Copies a tree in two passes: first the objects and components, noting which copy belongs to
// which source, then the registered fields. Removed objects and components are left out. The copy
// belongs to no scene and has run no steps; the caller adds it.
std::unique_ptr<Object> Engine::cloneTree(const Object& source) {
    auto& reg = Registry::global();
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<std::unique_ptr<Object>(const Object&)> copy = [&](const Object& s) {
        auto o = std::make_unique<Object>(s.name());
        o->tag_ = s.tag_;
        o->layer_ = s.layer_;
        o->active_ = s.active_;
        o->localPosition_ = s.localPosition_;
        o->localRotation_ = s.localRotation_;
        o->localScale_ = s.localScale_;
        map[&s] = o.get();
        for (auto& c : s.components_) {
            if (c->removed()) continue;
            const Component& component = *c;  // typeid of a plain reference: no call inside it
            const TypeInfo* t = reg.find(typeid(component));
            if (!t) continue;  // unregistered types cannot be copied
            auto made = t->create();
            made->enabled_ = c->enabled_;
            made->object_ = o.get();
            pairs.emplace_back(c.get(), made.get());
            o->components_.push_back(std::move(made));
        }
        for (auto& ch : s.children_) {
            if (ch->removed()) continue;
            auto cc = copy(*ch);
            cc->parent_ = o.get();
            o->children_.push_back(std::move(cc));
        }
        return o;
    };
    auto root = copy(source);
    root->refreshHierarchyActive();
    // A reference inside the source tree becomes its counterpart in the copy, and one to an
    // outside object stays as it is. A field naming the source's own child ends up naming the
    // copied child.
    auto remap = [&](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Fields second, so references into the copied tree can point at the copy.
    for (auto& [from, to] : pairs) {
        const TypeInfo* t = reg.find(typeid(*from));
        for (auto& f : t->fields) {
            Value v = f.get(*from);
            if (auto* o = std::get_if<Object*>(&v)) *o = remap(*o);
            if (auto* list = std::get_if<std::vector<Object*>>(&v))
                for (auto& o : *list) o = remap(o);
            std::string error;
            f.set(*to, v, error);
        }
    }
    return root;
}

Object* Engine::instantiate(const Object& source, Object* parent) {
    auto copy = cloneTree(source);
    if (parent) return parent->addChild(std::move(copy));
    // Without a scene there is nowhere to put a root: the copy is freed and null returned.
    if (!scene_) return nullptr;
    return scene_->addRoot(std::move(copy));
}

Object* Engine::instantiate(const Object& source, const Vec3& position, const Quat& rotation, Object* parent) {
    auto copy = cloneTree(source);
    Object* raw = copy.get();
    // Place it before it joins, so its creation step already sees the pose.
    if (parent) {
        // The parent is set just for these two calls, so that the pose is worked out against it.
        // It is cleared again because addChild does the real attaching.
        raw->parent_ = parent;
        raw->setPosition(position);
        raw->setRotation(rotation);
        raw->parent_ = nullptr;
        return parent->addChild(std::move(copy));
    }
    // A root has no parent, so its local pose is its world pose.
    raw->localPosition_ = position;
    raw->localRotation_ = rotation;
    if (!scene_) return nullptr;
    return scene_->addRoot(std::move(copy));
}

void Engine::takeMovedObjects(std::vector<Object*>& out) {
    out.clear();
    // The swap gives the caller the list and leaves the caller's emptied vector here, so both
    // buffers are reused.
    std::swap(out, moved_);
    // With the mark cleared, the object can be noted again when it next moves.
    for (Object* o : out) o->noted_ = false;
}

void Engine::forgetMoved(Object& o) {
    // The list holds plain pointers, so an object must leave it before it is freed.
    moved_.erase(std::remove(moved_.begin(), moved_.end(), &o), moved_.end());
    o.noted_ = false;
}

void Engine::addSubsystem(Subsystem* s) {
    if (std::find(subsystems_.begin(), subsystems_.end(), s) == subsystems_.end()) subsystems_.push_back(s);
}

void Engine::removeSubsystem(Subsystem* s) {
    subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), s), subsystems_.end());
}

void Engine::flushStarts() {
    // Index loop: a start step may create objects whose starts join the queue.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // One that was hidden again before its start waits: showing it queues it anew.
        c->startQueued_ = false;
        if (c->removed_ || !c->isActiveAndEnabled()) continue;
        // Started and joined before onStart, so that onStart may call restUpdate. That needs
        // started_ to be set, and a later joinSteps would undo the rest.
        c->started_ = true;
        joinSteps(*c);
        c->onStart();
    }
    startQueue_.clear();
}

template <class F>
void Engine::forEachStepping(int kind, F&& step) {
    // The cursor is kept in the list, not in a local, so joinSteps can shift it during the walk.
    StepList& list = steps_[kind];
    // Index walk: a step may show or hide others, which join or leave the list meanwhile.
    for (list.cursor = 0; list.cursor < list.entries.size(); ++list.cursor) {
        Component* c = list.entries[list.cursor].component;
        // isActiveAndEnabled spelt out: this runs for every stepping component in every phase.
        if (c && c->started_ && !c->removed_ && c->enabled_ && c->object_ && c->object_->activeInHierarchy()) step(*c);
    }
    // From here compactSteps may erase from this list again.
    list.cursor = kNotWalking;
}

void Engine::runScheduledCalls() {
    double now = clock_.gameTime();
    // The count is fixed up front, so calls scheduled during this pass wait for the next one.
    size_t n = calls_.size();
    for (size_t i = 0; i < n; ++i) {
        // Copy: the call may schedule more and move the vector.
        ScheduledCall call = calls_[i];
        // The small tolerance absorbs rounding in the summed game time.
        if (call.dead || call.due > now + 1e-9) continue;
        if (call.repeating) {
            // Counted from the old due time so the rhythm does not drift: due 10.0, period 0.5,
            // run at 10.02 gives 10.5. A period of zero or less makes the call run once in each
            // pass.
            calls_[i].due = call.period > 0 ? call.due + call.period : now + 1e-9;
            // Missed repeats are dropped, not caught up. Due 10.0 with period 0.5, run at 11.2,
            // would give 10.5, so it becomes 11.7.
            if (calls_[i].due <= now) calls_[i].due = now + (call.period > 0 ? call.period : 1e-9);
        } else {
            // Marked before the call, so the operation can schedule itself again without this
            // entry counting as pending.
            calls_[i].dead = true;
        }
        if (!call.owner->removed_) call.operation->call(*call.owner, 0);
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c.dead; }), calls_.end());
}

void Engine::runRoutines() {
    // Routines started during this pass have already run their first step and wait for the next
    // pass.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& r = routines_[i];
        if (r.dead || !r.handle || r.owner->removed_) continue;
        RoutineWait& w = r.handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::None: ready = true; break;
            case RoutineWait::Kind::Seconds: ready = clock_.gameTime() >= w.untilGameTime - 1e-9; break;
            // Strictly later: a wait begun in frame 7 ends in frame 8 at the earliest, even if
            // this pass has yet to run in frame 7.
            case RoutineWait::Kind::Frame: ready = clock_.frameCount() > w.afterFrame; break;
            // An empty condition counts as met; otherwise it is tested on each pass until it
            // returns true.
            case RoutineWait::Kind::Condition: ready = !w.condition || w.condition(); break;
        }
        if (!ready) continue;
        Routine::Handle h = r.handle;
        h.resume();  // may start routines (push_back): r is not used after this
        if (h.done()) routines_[i].dead = true;
    }
}

void Engine::compact() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](RoutineEntry& r) {
                                       // Stopped and finished routines are freed here, not where
                                       // they are flagged, because a routine may stop itself while
                                       // it is running.
                                       if (r.dead && r.handle) r.handle.destroy();
                                       return r.dead;
                                   }),
                    routines_.end());
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c.dead; }), calls_.end());
    // Only after something went: the list is as long as the scene.
    if (componentsDirty_)
        components_.erase(std::remove_if(components_.begin(), components_.end(),
                                         [](const Stepper& e) { return !e.component || e.component->removed_; }),
                          components_.end());
    componentsDirty_ = false;
    compactSteps();
}

void Engine::removeNow(Object& o) {
    if (o.removed_) return;
    // Children first, so each component sees its own removal once.
    for (auto& ch : o.children_) removeNow(*ch);
    for (auto& c : o.components_) {
        if (c->removed_) continue;
        if (c->wasActive_) {
            c->wasActive_ = false;
            c->onDisabled();
        }
        // Set before onRemoved, so a routine started there is refused a place in the list.
        c->removed_ = true;
        componentsDirty_ = true;
        leaveSteps(*c);
        c->onRemoved();
        // Comes after the callbacks, so calls they schedule are cancelled too.
        c->stopAllRoutines();
        c->cancelAllScheduledCalls();
    }
    o.removed_ = true;
    if (o.scene_) o.scene_->structureChanged();
}

void Engine::runFrame(double dt) {
    // A negative step would turn the clocks back.
    if (dt < 0) dt = 0;
    ++clock_.frame_;
    static uint64_t frames = 0;
    // The counter is shared by all engines of the process, so serials go on rising when a new
    // engine starts its own frame count.
    clock_.serial_ = ++frames;
    clock_.unscaledDeltaTime_ = float(dt);
    clock_.deltaTime_ = float(dt * clock_.timeScale_);
    clock_.unscaledTime_ += dt;
    clock_.gameTime_ += dt * clock_.timeScale_;
    input_.beginFrame(clock_.frame_);
    swipeInput_.beginFrame(clock_.frame_);
    for (Subsystem* s : subsystems_) s->beginFrame();
    // Starts come before the physics steps, so onStart runs ahead of the component's first step of
    // any kind.
    flushStarts();

    // Fixed physics steps run on scaled time: none while the game is paused.
    clock_.physicsAccumulator_ += dt * clock_.timeScale_;
    clock_.physicsStepsThisFrame_ = 0;
    const double step = clock_.fixedDeltaTime_;
    // Time left over is carried to the next frame. With a step of 0.02 and an empty accumulator, a
    // frame of 0.05 runs two steps and keeps 0.01.
    while (clock_.physicsAccumulator_ >= step - 1e-9) {
        if (clock_.physicsStepsThisFrame_ == kMaxPhysicsStepsPerFrame) {
            // With a step of 0.02, a stall of 1 second runs eight steps, 0.16 seconds, and drops
            // the other 0.84.
            clock_.physicsAccumulator_ = 0;
            break;
        }
        clock_.physicsAccumulator_ -= step;
        ++clock_.physicsStepsThisFrame_;
        clock_.inPhysicsStep_ = true;
        forEachStepping(0, [](Component& c) { c.onPhysicsStep(); });
        // Subsystems step after the components, so they work with what the components set in this
        // same step.
        for (Subsystem* s : subsystems_) s->physicsStep(float(step));
        clock_.inPhysicsStep_ = false;
    }

    forEachStepping(1, [](Component& c) { c.onUpdate(); });
    runScheduledCalls();
    runRoutines();
    forEachStepping(2, [](Component& c) { c.onLateUpdate(); });
    for (Subsystem* s : subsystems_) s->render();

    // End of frame: due removals, then a requested scene load.
    double now = clock_.gameTime();
    // Walked by index with the size read each time, because removal callbacks may add more
    // removals.
    for (size_t i = 0; i < removals_.size(); ++i) {
        if (removals_[i].due > now + 1e-9) continue;
        Object* o = removals_[i].object;
        // A null object marks the entry as handled, for the erase below.
        removals_[i].object = nullptr;
        if (!o || o->removed_) continue;
        removeNow(*o);
        // The kept list holds plain pointers, so a removed object must not stay in it until the
        // next load.
        keptAlive_.erase(std::remove(keptAlive_.begin(), keptAlive_.end(), o), keptAlive_.end());
        if (Scene* s = o->scene())
            if (auto owned = s->detach(*o)) s->bury(std::move(owned));
    }
    removals_.erase(std::remove_if(removals_.begin(), removals_.end(), [](auto& p) { return !p.object; }),
                    removals_.end());
    compact();
    input_.endFrame();
    swipeInput_.endFrame();
    if (!pendingLoad_.empty()) {
        // Taken out before the load, so a load requested by the new scene's creation steps is kept
        // for the end of the next frame.
        std::string name = std::move(pendingLoad_);
        pendingLoad_.clear();
        // A failure is logged and stored in lastLoadError_, and the old scene carries on.
        replaceScene(name, nullptr);
    }
}

// Waits.
void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Seconds;
    // An end point in scaled game time: 1.5 seconds asked for at 20 ends at 21.5, and the wait
    // stands still while the time scale is 0.
    w.untilGameTime = Engine::current().clock().gameTime() + seconds;
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Frame;
    w.afterFrame = Engine::current().clock().frameCount();
}

void WaitUntil::Awaiter::await_suspend(Routine::Handle h) const {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Condition;
    // Stored in the promise, where runRoutines finds it on later frames.
    w.condition = *condition;
}

}  // namespace hm
