#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hm {

class Scene;

// Named layers; masks are bit sets of layer indices.
namespace layers {
int index(const std::string& name);  // -1 when unknown
const std::string& name(int index);
int count();
uint32_t mask(std::initializer_list<const char*> names);
inline constexpr int kDefault = 0;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
}  // namespace layers

// One node of a scene's object tree, with its transform and components.
class Object {
public:
    explicit Object(std::string name = "Object");
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) {
        if (l == layer_) return;
        layer_ = l;
        noteChange();
    }
    bool compareTag(const std::string& t) const { return tag_ == t; }

    // Showing and hiding: an object is active in the hierarchy when it and all its parents are active.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return hierarchyActive_ && !removed_; }
    void setActive(bool on);
    bool removed() const { return removed_; }

    // Tree.
    Object* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Object* findChild(const std::string& n) const;  // direct child by name
    // Walks "a/b/c" by names from this object.
    Object* findPath(const std::string& path) const;
    // Moves this object under a new parent (nullptr: a root of its scene), keeping its world pose
    // unless keepWorldPose is false.
    void setParent(Object* newParent, bool keepWorldPose = true);
    Object* addChild(std::unique_ptr<Object> child);  // keeps the child's local pose
    Object* createChild(const std::string& name);
    Scene* scene() const { return scene_; }
    bool isDescendantOf(const Object* other) const;

    // Transform. Rotations are quaternions; Euler helpers in degrees.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    // Setting the pose an object already has changes nothing, its pose version included: what
    // keeps a picture or a contact while nothing moves need not mistake a script that sets the
    // same pose every frame for movement.
    void setLocalPosition(const Vec3& p) { moveTo(p, localRotation_, localScale_); }
    void setLocalRotation(const Quat& q) { moveTo(localPosition_, glm::normalize(q), localScale_); }
    void setLocalScale(const Vec3& s) { moveTo(localPosition_, localRotation_, s); }
    void setLocalEulerDegrees(const Vec3& e) { setLocalRotation(quatFromEulerDegrees(e)); }
    Vec3 localEulerDegrees() const { return eulerDegreesFromQuat(localRotation_); }
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    Vec3 eulerDegrees() const { return eulerDegreesFromQuat(rotation()); }
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Mat4 localToWorld() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    // Counts every change of this object's or a parent's pose; physics uses it to tell
    // a moved kinematic object from one it moved itself.
    uint64_t poseVersion() const;
    // Services that mirror this object's pose elsewhere (physics) count themselves here, so a
    // walk over moved objects looks closer only at the objects that have something to update.
    void addMirror() { ++mirrors_; }
    void removeMirror() { mirrors_ -= mirrors_ > 0; }
    bool mirrored() const { return mirrors_ > 0; }

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = makeComponent<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->removed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its children depth first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (!c->removed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
    }
    // This object first, then its parents.
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    Component* findComponent(std::type_index type) const;
    Component* findComponent(const std::string& typeName) const;

    // Removal after a delay of scaled game time (0: at the end of this frame).
    void removeAfter(float seconds);

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    void touch();
    void noteChange();  // onto the engine's list of moved objects, once until it is taken
    void moveTo(const Vec3& position, const Quat& rotation, const Vec3& scale);
    void setSceneRecursive(Scene* s);
    void updateActivation();  // tell components when active-in-hierarchy changed
    void refreshHierarchyActive();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool hierarchyActive_ = true;  // this and every parent active; kept up to date on every change
    bool removed_ = false;
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    uint64_t ownPoseVersion_ = 0;
    uint32_t mirrors_ = 0;
    bool noted_ = false;  // on the engine's list of moved objects
};

}  // namespace hm
