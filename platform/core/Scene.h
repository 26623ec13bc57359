#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace hm {

// One loaded scene: its root objects. Removed objects stay in a graveyard until the scene ends,
// so a reference game code still holds reads as removed instead of dangling.
class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) { structureChanged(); }
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool live() const { return live_; }
    // Changes whenever an object or component joins, moves in the tree or is removed; never the
    // same for two scenes, so a list made from the tree can be kept while it holds.
    uint64_t structureVersion() const { return structureVersion_; }
    void structureChanged();

    Object* createObject(const std::string& name, Object* parent = nullptr);
    Object* addRoot(std::unique_ptr<Object> o);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }

    // Lookups over the whole tree, active objects only unless asked.
    Object* find(const std::string& name, bool includeInactive = false) const;
    // "a/b/c": a root (or, failing that, any object) named a, then children by name.
    Object* findPath(const std::string& path, bool includeInactive = true) const;
    Object* findWithTag(const std::string& tag) const;
    // An object of this name was in the scene and has been removed since.
    bool wasRemoved(const std::string& name) const;
    // Every name in the scene, removed objects' included.
    std::vector<std::string> allNames() const;
    std::vector<Object*> findAllWithTag(const std::string& tag) const;
    std::vector<Object*> findAll(const std::string& name, bool includeInactive = false) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (auto* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) r->getComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class F>
    void forEachObject(F&& f, bool includeInactive = true) const {
        for (auto& r : roots_) visit(*r, f, includeInactive);
    }

private:
    friend class Object;
    friend class Engine;
    template <class F>
    static void visit(Object& o, F& f, bool includeInactive) {
        if (!includeInactive && !o.activeSelf()) return;
        f(o);
        for (size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i), f, includeInactive);
    }
    std::unique_ptr<Object> detach(Object& o);  // takes a root or child out of the tree
    void bury(std::unique_ptr<Object> o) { graveyard_.push_back(std::move(o)); }

    std::string name_;
    int buildIndex_;
    bool live_ = false;  // its components are created and stepping
    uint64_t structureVersion_ = 0;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::unique_ptr<Object>> graveyard_;
};

}  // namespace hm
