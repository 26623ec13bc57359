/*
 * Keeps a scene's objects as a tree of owned roots and answers lookups by walking it depth first.
 * An object enters through addRoot or its parent's createChild, and detach hands its ownership
 * back to the caller. Changes to the roots made here move the structure stamp, which tells holders
 * of lists built from the tree to rebuild them. Lookups see only the roots, apart from wasRemoved
 * and allNames, which also read the graveyard.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"

#include <algorithm>
#include <functional>

namespace hm {

namespace {
// One counter serves all scenes, so no two of them can draw the same stamp. It is raised before
// use, so the first stamp is 1.
uint64_t g_structureStamp = 0;
}

void Scene::structureChanged() { structureVersion_ = ++g_structureStamp; }

// Left to themselves the members would go in reverse order, graveyard first. Clearing by hand
// destroys the live tree while the graveyard's objects still exist.
Scene::~Scene() {
    roots_.clear();
    graveyard_.clear();
}

Object* Scene::createObject(const std::string& name, Object* parent) {
    if (parent) return parent->createChild(name);
    return addRoot(std::make_unique<Object>(name));
}

// Activation comes last, when the object already has its scene, its place in the roots and its
// active state. In a scene that isn't live yet it is left out.
Object* Scene::addRoot(std::unique_ptr<Object> o) {
    Object* raw = o.get();
    raw->parent_ = nullptr;
    raw->setSceneRecursive(this);
    roots_.push_back(std::move(o));
    structureChanged();
    raw->refreshHierarchyActive();
    raw->touch();
    if (live_) Engine::current().activateTree(*raw);
    return raw;
}

// Returns null if the object isn't where its parent pointer says. A child's active state is worked
// out again because it no longer depends on the old parent; a root had none.
std::unique_ptr<Object> Scene::detach(Object& o) {
    structureChanged();
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == &o; });
        if (it == sib.end()) return nullptr;
        auto self = std::move(*it);
        sib.erase(it);
        o.parent_ = nullptr;
        o.refreshHierarchyActive();
        return self;
    }
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &o; });
    if (it == roots_.end()) return nullptr;
    auto self = std::move(*it);
    roots_.erase(it);
    return self;
}

namespace {
// An inactive object hides its whole subtree, so checking activeSelf on the way down from a root
// is enough.
Object* findIn(Object& o, const std::function<bool(Object&)>& match, bool includeInactive) {
    if (!includeInactive && !o.activeSelf()) return nullptr;
    if (match(o)) return &o;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (Object* f = findIn(*o.child(i), match, includeInactive)) return f;
    return nullptr;
}
}  // namespace

Object* Scene::find(const std::string& name, bool includeInactive) const {
    for (auto& r : roots_)
        if (Object* f = findIn(*r, [&](Object& o) { return o.name() == name; }, includeInactive)) return f;
    return nullptr;
}

// For "a/b/c" the head is "a" and start->findPath gets "b/c". Without a slash, substr takes the
// whole text and the start object is the answer.
Object* Scene::findPath(const std::string& path, bool includeInactive) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    Object* start = nullptr;
    for (auto& r : roots_)
        if (r->name() == head) {
            start = r.get();
            break;
        }
    if (!start) start = find(head, includeInactive);
    if (!start || slash == std::string::npos) return start;
    return start->findPath(path.substr(slash + 1));
}

Object* Scene::findWithTag(const std::string& tag) const {
    for (auto& r : roots_)
        if (Object* f = findIn(*r, [&](Object& o) { return o.tag() == tag; }, false)) return f;
    return nullptr;
}

// Each graveyard entry may be the top of a removed subtree, so its descendants are searched too.
bool Scene::wasRemoved(const std::string& name) const {
    for (auto& o : graveyard_) {
        bool found = false;
        std::function<void(const Object&)> visit = [&](const Object& x) {
            if (x.name() == name) found = true;
            for (size_t i = 0; i < x.childCount() && !found; ++i) visit(*x.child(i));
        };
        visit(*o);
        if (found) return true;
    }
    return false;
}

std::vector<std::string> Scene::allNames() const {
    std::vector<std::string> out;
    std::function<void(const Object&)> visit = [&](const Object& x) {
        out.push_back(x.name());
        for (size_t i = 0; i < x.childCount(); ++i) visit(*x.child(i));
    };
    for (auto& r : roots_) visit(*r);
    for (auto& g : graveyard_) visit(*g);
    return out;
}

std::vector<Object*> Scene::findAllWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    forEachObject([&](Object& o) { if (o.tag() == tag) out.push_back(&o); }, false);
    return out;
}

std::vector<Object*> Scene::findAll(const std::string& name, bool includeInactive) const {
    std::vector<Object*> out;
    forEachObject([&](Object& o) { if (o.name() == name) out.push_back(&o); }, includeInactive);
    return out;
}

}  // namespace hm
