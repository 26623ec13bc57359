/*
 * Keeps a tree of objects in which each parent owns its children and components, and passes
 * changes on to the scene and the engine. Poses are stored relative to the parent, and world
 * values are worked out by walking up the chain. Activity is cached in hierarchyActive_ and must
 * be refreshed before updateActivation, which turns the difference into create, enable and disable
 * hooks and queues starts. Those hooks run only in a live scene, so a tree can be built or changed
 * elsewhere without waking its components.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <array>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace hm {

namespace layers {
namespace {
// Index = layer number; masks are bit sets of these.
const std::array<std::string, 16> kNames = {
    "Default", "IgnoreRaycast", "Player",   "Enemy",  "EnemyTrigger", "Items",  "DoorMainLayer", "LockLayer",
    "Glass",   "Walls",         "Triggers", "Minimap", "Furniture",   "Ground", "UI",            "Shards"};
}
int index(const std::string& n) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == n) return int(i);
    return -1;
}
// The empty string is static because a reference to it is returned for numbers out of range.
const std::string& name(int i) {
    static const std::string none;
    return i >= 0 && i < int(kNames.size()) ? kNames[size_t(i)] : none;
}
int count() { return int(kNames.size()); }
// Unknown names add no bit. Player (2) and Glass (8) give 4 + 256 = 260.
uint32_t mask(std::initializer_list<const char*> names) {
    uint32_t m = 0;
    for (const char* n : names) {
        int i = index(n);
        if (i >= 0) m |= 1u << i;
    }
    return m;
}
}  // namespace layers

Object* ownerOf(const Component* c) { return c ? &c->object() : nullptr; }
// Components marked as removed can still be in the list, so lookups have to pass over them.
Component* findComponentOn(Object* o, bool (*matches)(Component*)) {
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (!c->removed() && matches(c.get())) return c.get();
    return nullptr;
}

Object::Object(std::string name) : name_(std::move(name)) {}

void Object::setName(std::string n) {
    name_ = std::move(n);
    if (scene_) scene_->structureChanged();  // lists made by name
}

Object::~Object() {
    // noted_ means the engine's moved list was given this raw pointer, so the engine must hear of
    // it before the memory goes.
    if (noted_ && Engine::exists()) Engine::current().forgetMoved(*this);
    // Components first: their removal hooks may still look at the object.
    components_.clear();
    children_.clear();
}

// Works from the top down, since each child reads its parent's fresh value. A child switched off
// itself stays inactive under an active parent.
void Object::refreshHierarchyActive() {
    bool now = active_ && (!parent_ || parent_->hierarchyActive_);
    hierarchyActive_ = now;
    for (auto& c : children_) c->refreshHierarchyActive();
}

void Object::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // The whole subtree gets its new flags before any hook runs, so a hook never sees a
    // half-updated tree.
    refreshHierarchyActive();
    if (scene_ && scene_->live_) updateActivation();
}

void Object::updateActivation() {
    for (auto& c : components_) {
        if (c->removed_) continue;
        bool nowActive = c->isActiveAndEnabled();
        if (nowActive && !c->created_) {
            // Set before the hook, so that a nested updateActivation, as from attaching a
            // component in onCreate, does not create it twice.
            c->created_ = true;
            c->onCreate();
            nowActive = c->isActiveAndEnabled();  // creation may hide the object again
        }
        if (nowActive != c->wasActive_) {
            c->wasActive_ = nowActive;
            // A component that has not started is not put in the step lists here; it goes through
            // the start queue below first.
            if (c->started_) {
                auto& engine = Engine::current();
                nowActive ? engine.joinSteps(*c) : engine.leaveSteps(*c);
            }
            nowActive ? c->onEnabled() : c->onDisabled();
        }
        // Activity is asked again because the hooks above may have changed it. startQueued_ keeps
        // a component from being queued twice when it is hidden and shown before its start.
        if (c->created_ && !c->started_ && !c->startQueued_ && c->isActiveAndEnabled()) {
            c->startQueued_ = true;
            Engine::current().startQueue_.push_back(c.get());
        }
    }
    // Index loop: a creation step may add children.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActivation();
}

Object* Object::findChild(const std::string& n) const {
    for (auto& c : children_)
        if (c->name_ == n) return c.get();
    return nullptr;
}

// Empty parts are skipped, so "/a//b/" finds the same object as "a/b", and an empty path gives
// this object itself. Inactive children are found too.
Object* Object::findPath(const std::string& path) const {
    const Object* o = this;
    size_t start = 0;
    while (o && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) o = o->findChild(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Object*>(o);
}

// An object counts as its own descendant.
bool Object::isDescendantOf(const Object* other) const {
    for (const Object* o = this; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

void Object::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

Object* Object::addChild(std::unique_ptr<Object> child) {
    Object* raw = child.get();
    raw->parent_ = this;
    // Parent, scene and active flags are all set before activateTree, whose hooks may look at any
    // of them.
    raw->setSceneRecursive(scene_);
    children_.push_back(std::move(child));
    if (scene_) scene_->structureChanged();
    raw->refreshHierarchyActive();
    raw->touch();
    if (scene_ && scene_->live_) Engine::current().activateTree(*raw);
    return raw;
}

Object* Object::createChild(const std::string& n) { return addChild(std::make_unique<Object>(n)); }

void Object::setParent(Object* newParent, bool keepWorldPose) {
    // Moving an object under itself or its own descendant would close a loop in the tree, and
    // every walk up the parents would then never end.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    // The world pose has to be read while the old parent is still in the chain.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    std::unique_ptr<Object> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else if (scene_) {
        self = scene_->detach(*this);
    } else {
        return;  // a free-standing root has no owner to move from
    }
    // Still the state under the old parent: the flags are recomputed only by
    // refreshHierarchyActive below.
    bool wasActive = activeInHierarchy();
    parent_ = newParent;
    if (newParent) {
        setSceneRecursive(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        scene_->roots_.push_back(std::move(self));
    }
    // Without keepWorldPose the local values stay, so the object shifts along with its new
    // parent's pose.
    if (keepWorldPose) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        // A world scale of 6 under a parent of scale 2 becomes a local 3. This writes the field
        // directly; the touch below records the change.
        localScale_ = worldScale / ps;
    }
    if (scene_) scene_->structureChanged();
    touch();
    refreshHierarchyActive();
    if (scene_ && scene_->live_ && wasActive != activeInHierarchy()) updateActivation();
}

Mat4 Object::localToWorld() const {
    Mat4 m = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Object::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quat Object::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies axis by axis and ignores rotation between the levels, so it is only approximate for a
// turned child under an unevenly scaled parent.
Vec3 Object::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

// Scales, rotates, then shifts, as localToWorld does. With scale 2, no rotation and x position 1,
// a point at x 3 lands at 7.
Vec3 Object::transformPoint(const Vec3& p) const {
    Vec3 local = localRotation_ * (localScale_ * p) + localPosition_;
    return parent_ ? parent_->transformPoint(local) : local;
}

// Undoes the steps in reverse, starting from the root: (7 - 1) / 2 gives 3 again. It divides by
// the scale, so no axis may have scale 0.
Vec3 Object::inverseTransformPoint(const Vec3& world) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    return (glm::inverse(localRotation_) * (inParent - localPosition_)) / localScale_;
}

void Object::setPosition(const Vec3& world) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

void Object::setRotation(const Quat& world) {
    // World is parent times local, so the parent's inverse must stand on the left; quaternion
    // products do not commute.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

// The values are local ones. An unchanged pose returns without a new stamp, so nothing that
// watches poseVersion sees a move.
void Object::moveTo(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    if (position == localPosition_ && rotation == localRotation_ && scale == localScale_) return;
    localPosition_ = position;
    localRotation_ = rotation;
    localScale_ = scale;
    touch();
}

namespace {
uint64_t g_poseStamp = 0;
}

// Stamps are unique and only grow, so the newest along the chain never repeats an older reading.
void Object::touch() {
    ownPoseVersion_ = ++g_poseStamp;
    noteChange();
}

// Only objects of a live scene: building a scene moves thousands that nobody mirrors yet.
void Object::noteChange() {
    // noted_ keeps an object from being listed twice. Only the moved object is added here, not its
    // children.
    if (noted_ || !scene_ || !scene_->live()) return;
    noted_ = true;
    Engine::current().moved_.push_back(this);
}

// A parent's move shows in all its descendants: own stamp 5 under a parent stamped 9 reads 9. A
// change of parent must touch the object, or an older chain could bring the number down.
uint64_t Object::poseVersion() const {
    uint64_t v = 0;
    for (const Object* o = this; o; o = o->parent_) v = std::max(v, o->ownPoseVersion_);
    return v;
}

Component* Object::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (scene_) scene_->structureChanged();
    if (scene_ && scene_->live_) {
        // The engine learns of the component before updateActivation can run its onCreate.
        Engine::current().componentAttached(*raw);
        updateActivation();
    }
    return raw;
}

// Matches the exact class only: asking for a base type does not find a component of a derived one.
Component* Object::findComponent(std::type_index type) const {
    for (auto& c : components_) {
        if (c->removed()) continue;
        const Component& component = *c;  // typeid of a plain reference: no call inside it
        if (std::type_index(typeid(component)) == type) return c.get();
    }
    return nullptr;
}

Component* Object::findComponent(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->removed() && c->typeName() == typeName) return c.get();
    return nullptr;
}

void Object::removeAfter(float seconds) {
    if (removed_) return;
    auto& e = Engine::current();
    // Due in scaled game time, so a time scale of 0 holds the removal back. Called at 12.5 with 2
    // seconds, it falls due at 14.5; negative delays count as 0.
    e.removals_.push_back({this, e.clock_.gameTime() + std::max(0.0f, seconds)});
}

}  // namespace hm
