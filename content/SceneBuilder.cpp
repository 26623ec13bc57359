#include "content/SceneBuilder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "content/HousePlan.h"
#include "content/NavigationGeometry.h"
#include "content/StaticGeometry.h"
#include "content/TomlRead.h"
#include "platform/core/Reflection.h"
#include "platform/render/MeshView.h"
#include "platform/render/Shapes.h"

namespace hm {

using namespace toml_read;

namespace {

// What the house is made of in the registry: one box collider per solid piece and per floor zone.
constexpr const char* kColliderType = "BoxCollider";
constexpr const char* kColliderSize = "size";
constexpr const char* kColliderTrigger = "isTrigger";
// A door template: the part that swings carries the door's controller; a locked door's says so
// in its field, and a padlock hangs on that part by the handle, on one face or the other.
constexpr const char* kDoorLeaf = "Door";
constexpr const char* kDoorType = "DoorContrScript";
constexpr const char* kDoorUnlocked = "isUnlocked";
constexpr const char* kPadlockTemplate = "padlock";
constexpr Vec3 kPadlockSpot{0.8f, 1.0f, 0.055f};

size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean "x"?)" when one of the candidates is a near miss.
std::string suggestion(const std::string& wrong, const std::vector<std::string>& candidates) {
    const std::string* best = nullptr;
    size_t bestDistance = std::max<size_t>(2, wrong.size() / 3) + 1;
    for (auto& c : candidates) {
        size_t d = editDistance(wrong, c);
        if (d < bestDistance) best = &c, bestDistance = d;
    }
    return best ? " (did you mean \"" + *best + "\"?)" : std::string();
}

std::string wantedValue(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::Int:
            return "a whole number";
        case FieldKind::Float:
            return "a number";
        case FieldKind::Text:
            return "a text";
        case FieldKind::Vector:
            return "a vector [x, y, z]";
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            return "a reference (an object's name, a path \"A/B\", \"./Child\" or \"tag:T\")";
        case FieldKind::ObjectRefList:
        case FieldKind::ComponentRefList:
            return "a list of references";
        case FieldKind::TextList:
            return "a list of texts";
        case FieldKind::FloatList:
            return "a list of numbers";
    }
    return "?";
}

bool isReference(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef;
}
bool isReferenceList(FieldKind k) {
    return k == FieldKind::ObjectRefList || k == FieldKind::ComponentRefList;
}

bool startsUpper(const std::string& s) {
    return !s.empty() && s[0] >= 'A' && s[0] <= 'Z';
}

// A plain (non-reference) value read as the field's kind wants it.
bool readPlain(const toml::node& n, FieldKind kind, Value& out) {
    switch (kind) {
        case FieldKind::Bool:
            if (auto* b = n.as_boolean()) return out = b->get(), true;
            return false;
        case FieldKind::Int: {
            int i;
            if (!integer(n, i)) return false;
            out = i;
            return true;
        }
        case FieldKind::Float: {
            float f;
            if (!number(n, f)) return false;
            out = f;
            return true;
        }
        case FieldKind::Text:
            if (auto* s = n.as_string()) return out = std::string(s->get()), true;
            return false;
        case FieldKind::Vector: {
            Vec3 v;
            if (!vector(n, v)) return false;
            out = v;
            return true;
        }
        case FieldKind::TextList: {
            auto* a = n.as_array();
            if (!a) return false;
            std::vector<std::string> list;
            for (auto& e : *a) {
                auto* s = e.as_string();
                if (!s) return false;
                list.push_back(s->get());
            }
            out = std::move(list);
            return true;
        }
        case FieldKind::FloatList: {
            auto* a = n.as_array();
            if (!a) return false;
            std::vector<float> list;
            for (auto& e : *a) {
                float f;
                if (!number(e, f)) return false;
                list.push_back(f);
            }
            out = std::move(list);
            return true;
        }
        default:
            return false;
    }
}

struct Origin {
    std::string file;
    int line = 0;
};

// One build of one scene: the objects made so far, what still has to be resolved, the problems.
class Build {
  public:
    Build(ContentLibrary& library, Scene& scene, ContentDiagnostics& diagnostics)
        : library_(library), scene_(scene), diagnostics_(diagnostics), registry_(Registry::global()) {}

    // A scene-shaped file: includes, the house, root objects, names that must be unique.
    void sceneFile(const std::string& relativePath, const std::string& requestingFile, int requestingLine) {
        if (std::find(includeStack_.begin(), includeStack_.end(), relativePath) != includeStack_.end()) {
            std::string chain;
            for (auto& f : includeStack_) chain += f + " -> ";
            error(requestingFile, requestingLine, "include cycle: " + chain + relativePath);
            return;
        }
        // A file met again (two files sharing a piece) is already in the scene; including it
        // once keeps its objects single and the work linear in the number of files.
        if (!included_.insert(relativePath).second) return;
        if (includeStack_.size() > kMaxIncludeDepth) {
            error(requestingFile, requestingLine,
                  "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
            return;
        }
        if (included_.size() > kMaxIncludedFiles) {
            if (!tooManyIncludes_)
                error(requestingFile, requestingLine,
                      "a scene may include at most " + std::to_string(kMaxIncludedFiles) + " files");
            tooManyIncludes_ = true;
            return;
        }
        auto table = library_.load(relativePath, diagnostics_, requestingFile, requestingLine);
        if (!table) return;
        keep_.push_back(table);
        const std::string file = library_.displayName(relativePath);
        includeStack_.push_back(relativePath);

        for (auto& [key, node] : inFileOrder(*table)) {
            if (key == "include" || key == "object" || key == "house" || key == "unique") continue;
            error(
                file, lineOf(*node),
                "unknown top-level key \"" + key + "\" (a scene file has include, unique, house and object)");
        }
        if (const toml::node* include = table->get("include")) {
            auto each = [&](const toml::node& n) {
                auto* path = n.as_string();
                if (!path)
                    error(file, lineOf(n), "an include must be a path text, not " + describe(n));
                else
                    sceneFile(path->get(), file, lineOf(n));
            };
            if (auto* list = include->as_array())
                for (auto& n : *list) each(n);
            else
                each(*include);
        }
        if (const toml::node* unique = table->get("unique")) {
            auto* list = unique->as_array();
            if (!list) error(file, lineOf(*unique), "unique must be a list of object names");
            if (list)
                for (auto& n : *list) {
                    if (auto* name = n.as_string())
                        unique_.push_back({name->get(), {file, lineOf(n)}});
                    else
                        error(file, lineOf(n), "unique lists object names, not " + describe(n));
                }
        }
        if (const toml::node* house = table->get("house")) {
            if (auto* t = house->as_table())
                this->house(*t, file);
            else
                error(file, lineOf(*house), "house must be a table ([house]), not " + describe(*house));
        }
        if (const toml::node* objects = table->get("object")) {
            auto* list = objects->as_array();
            if (!list) error(file, lineOf(*objects), "object must be a list of tables ([[object]])");
            if (list)
                for (auto& n : *list) {
                    if (auto* t = n.as_table())
                        object(*t, nullptr, file);
                    else
                        error(file, lineOf(n), "an object must be a table, not " + describe(n));
                }
        }
        includeStack_.pop_back();
    }

    Object* templateRoot(const std::string& name) { return instantiate(name, nullptr, "", 0); }

    // After every object exists: references, widget bindings, unique names.
    void finish() {
        index();
        for (auto& r : references_) resolve(r);
        for (auto& b : bindings_) checkBinding(b);
        if (houseSeen_) checkDoorsInDoorways();
        for (auto& [name, origin] : unique_) {
            auto it = byName_.find(name);
            size_t count = it == byName_.end() ? 0 : it->second.size();
            if (count == 1) continue;
            if (count == 0) {
                error(origin.file, origin.line,
                      "there must be one object named \"" + name + "\" and there is none");
                continue;
            }
            std::string where;
            for (Object* o : it->second) {
                auto& from = origins_[o];
                where += (where.empty() ? "" : ", ") + from.file + ":" + std::to_string(from.line);
            }
            error(origin.file, origin.line,
                  "there must be one object named \"" + name + "\" and there are " + std::to_string(count) +
                      " (" + where + ")");
        }
    }

  private:
    struct Reference {
        Component* component;
        const TypeInfo* type;
        const FieldInfo* field;
        std::vector<std::string> targets;
        bool list;
        Origin origin;
    };
    struct Binding {
        Component* component;
        const TypeInfo* type;
        std::string prefix;
        Origin origin;
    };

    void error(const std::string& file, int line, std::string text) {
        diagnostics_.error(file, line, std::move(text));
    }

    Object* make(const std::string& name, Object* parent, const std::string& file, int line) {
        Object* o = scene_.createObject(name, parent);
        origins_[o] = {file, line};
        return o;
    }

    // An object table: plain, or an instance of a template with overrides.
    Object* object(const toml::table& t, Object* parent, const std::string& file) {
        int line = int(t.source().begin.line);
        if (const toml::node* name = t.get("template")) {
            auto* text = name->as_string();
            Object* o = nullptr;
            if (!text)
                error(file, lineOf(*name), "template must be a template's name, not " + describe(*name));
            else
                o = instantiate(text->get(), parent, file, lineOf(*name));
            if (!o) o = make("Object", parent, file, line);  // keep going, to report the rest
            origins_[o] = {file, line};
            apply(*o, t, file, true);
            return o;
        }
        Object* o = make("Object", parent, file, line);
        apply(*o, t, file, false);
        return o;
    }

    Object* instantiate(const std::string& name, Object* parent, const std::string& file, int line) {
        if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
            std::string chain;
            for (auto& n : templateStack_) chain += n + " -> ";
            error(file, line, "template cycle: " + chain + name);
            return nullptr;
        }
        const std::string path = SceneBuilder::templatePath(name);
        if (!ContentLibrary::isSafeRelativePath(path)) {
            error(file, line, "\"" + name + "\" is not a template name");
            return nullptr;
        }
        if (!library_.exists(path)) {
            error(file, line,
                  "no template \"" + name + "\" (" + library_.displayName(path) + " does not exist)");
            return nullptr;
        }
        auto table = library_.load(path, diagnostics_, file, line);
        if (!table) return nullptr;
        keep_.push_back(table);
        templateStack_.push_back(name);
        Object* o = object(*table, parent, library_.displayName(path));
        templateStack_.pop_back();
        return o;
    }

    // Object keys in file order. On a template instance (merge) a component table changes the
    // template's component of that type instead of adding a second one.
    void apply(Object& o, const toml::table& t, const std::string& file, bool merge, bool zonePatch = false) {
        for (auto& [key, nodePtr] : inFileOrder(t)) {
            const toml::node& n = *nodePtr;
            int line = lineOf(n);
            if (key == "template") continue;
            if (zonePatch && key == "storey_field") continue;
            if (key == "name") {
                auto* s = n.as_string();
                if (!s || s->get().empty() || s->get().find('/') != std::string::npos)
                    error(file, line, "name must be a text without '/', not " + describe(n));
                else
                    o.setName(s->get());
            } else if (key == "tag") {
                if (auto* s = n.as_string())
                    o.setTag(s->get());
                else
                    error(file, line, "tag must be a text, not " + describe(n));
            } else if (key == "layer") {
                layer(o, n, file);
            } else if (key == "active") {
                if (auto* b = n.as_boolean())
                    o.setActive(b->get());
                else
                    error(file, line, "active must be true or false, not " + describe(n));
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3 v;
                float uniform;
                if (key == "scale" && number(n, uniform))
                    v = Vec3(uniform);
                else if (!vector(n, v, false)) {
                    error(file, line, key + " must be [x, y, z], not " + describe(n));
                    continue;
                }
                if (key == "position")
                    o.setLocalPosition(v);
                else if (key == "rotation")
                    o.setLocalEulerDegrees(v);
                else
                    o.setLocalScale(v);
            } else if (key == "child") {
                auto* list = n.as_array();
                if (!list) {
                    error(file, line,
                          "child must be a list of tables ([[object.child]]), not " + describe(n));
                    continue;
                }
                for (auto& c : *list) {
                    if (auto* ct = c.as_table())
                        object(*ct, &o, file);
                    else
                        error(file, lineOf(c), "a child must be a table, not " + describe(c));
                }
            } else if (key == "part") {
                parts(o, n, file);
            } else if (startsUpper(key)) {
                if (auto* ct = n.as_table()) {
                    component(o, key, *ct, file, merge);
                } else if (auto* list = n.as_array(); list && list->is_array_of_tables()) {
                    for (auto& c : *list) component(o, key, *c.as_table(), file, false);
                } else {
                    error(file, line,
                          "component " + key + " must be a table of its fields, not " + describe(n));
                }
            } else {
                error(file, line,
                      "unknown object key \"" + key +
                          "\" (objects have name, tag, layer, active, position, rotation, scale, template, "
                          "part, "
                          "child, and components by their type names)");
            }
        }
    }

    void layer(Object& o, const toml::node& n, const std::string& file) {
        auto* s = n.as_string();
        int index = s ? layers::index(s->get()) : -1;
        if (index >= 0) {
            o.setLayer(index);
            return;
        }
        std::vector<std::string> names;
        for (int i = 0; i < layers::count(); ++i) names.push_back(layers::name(i));
        if (!s) {
            error(file, lineOf(n), "layer must be a layer's name, not " + describe(n));
            return;
        }
        error(file, lineOf(n), "unknown layer \"" + s->get() + "\"" + suggestion(s->get(), names));
    }

    // Changes to parts of a template instance, by their paths from the instance.
    void parts(Object& o, const toml::node& n, const std::string& file) {
        auto* t = n.as_table();
        if (!t) {
            error(file, lineOf(n),
                  "part must be a table of paths (part.\"Frame/Hinge\"), not " + describe(n));
            return;
        }
        for (auto& [path, patch] : inFileOrder(*t)) {
            Object* target = o.findPath(path);
            if (!target || target == &o) {
                error(file, lineOf(*patch), "\"" + o.name() + "\" has no part \"" + path + "\"");
                continue;
            }
            auto* pt = patch->as_table();
            if (!pt) {
                error(file, lineOf(*patch), "part \"" + path + "\" must be a table, not " + describe(*patch));
                continue;
            }
            if (pt->get("template"))
                error(file, lineOfKey(*pt, "template"), "a part cannot change its template");
            apply(*target, *pt, file, true);
        }
    }

    std::vector<std::string> typeNames() const {
        std::vector<std::string> names;
        for (auto& t : registry_.types()) names.push_back(t->name);
        return names;
    }

    Component* addComponent(Object& o, const std::string& typeName, const std::string& file, int line,
                            const TypeInfo*& type) {
        type = registry_.find(typeName);
        if (!type) {
            error(file, line,
                  "unknown component type \"" + typeName + "\"" + suggestion(typeName, typeNames()));
            return nullptr;
        }
        return o.attach(type->create());
    }

    void component(Object& o, const std::string& typeName, const toml::table& fields, const std::string& file,
                   bool merge) {
        int line = int(fields.source().begin.line);
        const TypeInfo* type = registry_.find(typeName);
        Component* c = merge && type ? o.findComponent(typeName) : nullptr;
        if (!c) c = addComponent(o, typeName, file, line, type);
        if (!c) return;
        for (auto& [key, node] : inFileOrder(fields)) setField(*c, *type, key, *node, file);
    }

    void setField(Component& c, const TypeInfo& type, const std::string& key, const toml::node& n,
                  const std::string& file) {
        int line = lineOf(n);
        const FieldInfo* field = type.field(key);
        if (!field) {
            if (key == "enabled") {
                if (auto* b = n.as_boolean())
                    c.setEnabled(b->get());
                else
                    error(file, line, "enabled must be true or false, not " + describe(n));
                return;
            }
            if (n.is_table() && type.field(key + "Target") && type.field(key + "Operation")) {
                binding(c, type, key, *n.as_table(), file);
                return;
            }
            std::vector<std::string> names;
            for (auto& f : type.fields) names.push_back(f.name);
            error(file, line, type.name + " has no field \"" + key + "\"" + suggestion(key, names));
            return;
        }
        noteBinding(c, type, key, file, line);
        const FieldKind kind = field->kind;
        if (isReference(kind) || isReferenceList(kind)) {
            Reference r{&c, &type, field, {}, isReferenceList(kind), {file, line}};
            bool fits = true;
            if (auto* s = n.as_string()) {
                r.targets.push_back(s->get());
            } else if (auto* a = n.as_array(); a && r.list) {
                for (auto& e : *a) {
                    if (auto* es = e.as_string())
                        r.targets.push_back(es->get());
                    else
                        fits = false;
                }
            } else {
                fits = false;
            }
            if (fits && !r.list && r.targets.size() != 1) fits = false;
            if (!fits) {
                error(file, line,
                      type.name + "." + key + " wants " + wantedValue(kind) + ", not " + describe(n));
                return;
            }
            references_.push_back(std::move(r));
            return;
        }
        Value v;
        std::string why;
        if (!readPlain(n, kind, v)) {
            error(file, line, type.name + "." + key + " wants " + wantedValue(kind) + ", not " + describe(n));
            return;
        }
        if (!field->set(c, v, why))
            error(file, line,
                  type.name + "." + key + " does not take " + describeValue(v) +
                      (why.empty() ? "" : ": " + why));
    }

    // Fields of one binding written as a table: onClick = { target, component, operation, argument }.
    void binding(Component& c, const TypeInfo& type, const std::string& prefix, const toml::table& t,
                 const std::string& file) {
        static const std::map<std::string, std::string> kKeys = {{"target", "Target"},
                                                                 {"component", "Component"},
                                                                 {"operation", "Operation"},
                                                                 {"argument", "Argument"}};
        for (auto& [key, node] : inFileOrder(t)) {
            auto it = kKeys.find(key);
            if (it == kKeys.end()) {
                error(file, lineOf(*node),
                      prefix + " has no \"" + key +
                          "\" (a binding has target, component, operation, argument)");
                continue;
            }
            if (!type.field(prefix + it->second)) {
                error(file, lineOf(*node), type.name + " has no field \"" + prefix + it->second + "\"");
                continue;
            }
            setField(c, type, prefix + it->second, *node, file);
        }
        if (const FieldInfo* has = type.field(prefix + "HasArgument")) {
            std::string why;
            has->set(c, Value(t.get("argument") != nullptr), why);
        }
        noteBinding(c, type, prefix + "Operation", file, int(t.source().begin.line));
    }

    // Remembers a widget binding (fields XTarget, XComponent, XOperation on one type) to check
    // once its target is resolved.
    void noteBinding(Component& c, const TypeInfo& type, const std::string& key, const std::string& file,
                     int line) {
        for (const char* suffix : {"Target", "Operation", "Component"}) {
            std::string s = suffix;
            if (key.size() <= s.size() || key.compare(key.size() - s.size(), s.size(), s) != 0) continue;
            std::string prefix = key.substr(0, key.size() - s.size());
            const FieldInfo* target = type.field(prefix + "Target");
            const FieldInfo* component = type.field(prefix + "Component");
            const FieldInfo* operation = type.field(prefix + "Operation");
            if (!target || !component || !operation || target->kind != FieldKind::ObjectRef ||
                component->kind != FieldKind::Text || operation->kind != FieldKind::Text)
                return;
            for (auto& b : bindings_)
                if (b.component == &c && b.prefix == prefix) return;
            bindings_.push_back({&c, &type, prefix, {file, line}});
            return;
        }
    }

    void checkBinding(const Binding& b) {
        auto text = [&](const std::string& name) {
            Value v = b.type->field(name)->get(*b.component);
            auto* s = std::get_if<std::string>(&v);
            return s ? *s : std::string();
        };
        Value targetValue = b.type->field(b.prefix + "Target")->get(*b.component);
        Object* target = std::get_if<Object*>(&targetValue) ? *std::get_if<Object*>(&targetValue) : nullptr;
        std::string componentName = text(b.prefix + "Component");
        std::string operationName = text(b.prefix + "Operation");
        const std::string what = b.type->name + "." + b.prefix;
        if (!target && componentName.empty() && operationName.empty()) return;
        if (!target) {
            // An unresolved reference was reported already.
            if (!failedBindingTargets_.count(b.component))
                error(b.origin.file, b.origin.line, what + " has no target object");
            return;
        }
        if (componentName.empty() || operationName.empty()) {
            error(b.origin.file, b.origin.line, what + " needs both a component and an operation");
            return;
        }
        const TypeInfo* type = registry_.find(componentName);
        if (!type) {
            error(b.origin.file, b.origin.line,
                  what + " calls unknown component type \"" + componentName + "\"" +
                      suggestion(componentName, typeNames()));
            return;
        }
        if (!target->findComponent(componentName)) {
            error(b.origin.file, b.origin.line,
                  what + ": \"" + target->name() + "\" has no " + componentName);
            return;
        }
        const OperationInfo* op = type->operation(operationName);
        if (!op) {
            std::vector<std::string> names;
            for (auto& o : type->operations) names.push_back(o.name);
            error(b.origin.file, b.origin.line,
                  what + ": " + componentName + " has no operation \"" + operationName + "\"" +
                      suggestion(operationName, names));
            return;
        }
        if (const FieldInfo* has = b.type->field(b.prefix + "HasArgument")) {
            Value v = has->get(*b.component);
            if (std::get_if<bool>(&v) && std::get<bool>(v) && !op->takesInt)
                error(b.origin.file, b.origin.line,
                      what + ": " + componentName + "." + operationName + " takes no argument");
        }
    }

    // ---- The house -------------------------------------------------------------------------------

    void house(const toml::table& t, const std::string& file) {
        int line = int(t.source().begin.line);
        if (houseSeen_) {
            error(file, line,
                  "a scene has one house; the first is at " + houseOrigin_.file + ":" +
                      std::to_string(houseOrigin_.line));
            return;
        }
        houseSeen_ = true;
        houseOrigin_ = {file, line};
        HousePlan plan;
        if (!readHousePlan(t, file, plan, diagnostics_)) return;
        HouseGeometry geometry;
        if (!buildHouseGeometry(plan, geometry, diagnostics_)) return;

        const TypeInfo* collider = registry_.find(kColliderType);
        const FieldInfo* size = collider ? collider->field(kColliderSize) : nullptr;
        const FieldInfo* trigger = collider ? collider->field(kColliderTrigger) : nullptr;
        if (!collider || !size || !trigger) {
            error(file, line,
                  std::string("the house is made of ") + kColliderType + " components (with fields " +
                      kColliderSize + " and " + kColliderTrigger + "), and that type is not registered");
            return;
        }
        auto box = [&](Object& o, const Vec3& extent, bool isTrigger) {
            Component* c = o.attach(collider->create());
            std::string why;
            size->set(*c, Value(extent), why);
            trigger->set(*c, Value(isTrigger), why);
        };

        Object* root = make(plan.name, nullptr, file, line);
        auto* soup = root->addComponent<StaticGeometry>();
        addHouseNavigation(*root);
        const int walls = layers::index("Walls");
        const int ground = layers::index("Ground");
        auto layerOf = [&](PieceKind k) {
            return k == PieceKind::Floor || k == PieceKind::Threshold || k == PieceKind::Step ? ground
                                                                                              : walls;
        };
        auto pieceName = [](PieceKind k) {
            switch (k) {
                case PieceKind::Wall:
                    return "Wall";
                case PieceKind::Skirting:
                    return "Skirting";
                case PieceKind::Threshold:
                    return "Threshold";
                case PieceKind::Floor:
                    return "Floor";
                case PieceKind::Ceiling:
                    return "Ceiling";
                case PieceKind::Step:
                    return "Step";
                case PieceKind::Railing:
                    return "Railing";
            }
            return "Piece";
        };
        // Every solid of the house, for leaving out the faces buried in others.
        std::vector<const HousePiece*> houseSolids;
        for (auto& storey : geometry.storeys)
            for (auto& p : storey.pieces)
                if (isSolid(p.kind)) houseSolids.push_back(&p);
        for (auto& flight : geometry.flights)
            for (auto& p : flight.pieces)
                if (isSolid(p.kind)) houseSolids.push_back(&p);
        auto view = [&](Object& o, const std::string& material,
                        const std::vector<const HousePiece*>& pieces) {
            auto mesh = std::make_shared<Mesh>();
            for (auto* p : pieces) appendPieceFaces(*p, *mesh, houseSolids);
            mesh->vertices.shrink_to_fit();  // kept for the scene's life: no growing room
            mesh->indices.shrink_to_fit();
            mesh->computeBounds();
            auto* v = o.addComponent<MeshView>();
            v->material = material;
            v->isStatic = true;
            v->setMesh(std::move(mesh));
        };
        auto solids = [&](Object& parent, const std::vector<HousePiece>& pieces) {
            for (auto& p : pieces) {
                if (!isSolid(p.kind)) continue;
                Object* c = make(pieceName(p.kind), &parent, file, line);
                c->setLayer(layerOf(p.kind));
                c->setLocalPosition(p.center);
                c->setLocalRotation(p.rotation());
                box(*c, p.size, false);
                appendPieceTriangles(p, soup->vertices, soup->indices);
            }
        };

        for (auto& storey : geometry.storeys) {
            Object* so = make(storey.name, root, file, line);
            // Merged per material, so a storey draws in a handful of calls.
            struct Group {
                const char* name;
                std::vector<PieceKind> kinds;
                int layer;
            };
            const Group groups[] = {{"Walls", {PieceKind::Wall}, walls},
                                    {"Skirting", {PieceKind::Skirting}, walls},
                                    {"Floor", {PieceKind::Floor, PieceKind::Threshold}, ground},
                                    {"Ceiling", {PieceKind::Ceiling}, walls}};
            for (auto& g : groups) {
                std::vector<const HousePiece*> pieces;
                for (auto& p : storey.pieces)
                    if (std::find(g.kinds.begin(), g.kinds.end(), p.kind) != g.kinds.end())
                        pieces.push_back(&p);
                if (pieces.empty()) continue;
                Object* vo = make(g.name, so, file, line);
                vo->setLayer(g.layer);
                view(*vo, materialOf(pieces.front()->kind), pieces);
            }
            Object* colliders = make("Colliders", so, file, line);
            solids(*colliders, storey.pieces);
        }
        for (auto& flight : geometry.flights) {
            Object* fo = make(flight.name, root, file, line);
            fo->setLayer(ground);
            std::vector<const HousePiece*> pieces;
            for (auto& p : flight.pieces) pieces.push_back(&p);
            if (!pieces.empty()) view(*fo, materialOf(PieceKind::Step), pieces);
            solids(*fo, flight.pieces);
        }
        const size_t problemsBefore = diagnostics_.count();
        for (auto& storey : geometry.storeys) {
            // A mistake in the zone data shows on every storey; say it once.
            if (diagnostics_.count() != problemsBefore) break;
            Object* zone = make("FloorZone" + std::to_string(storey.number), root, file, plan.floorZoneLine);
            int triggers = layers::index("Triggers");
            if (triggers >= 0) zone->setLayer(triggers);
            zone->setLocalPosition(storey.zoneCenter);
            box(*zone, storey.zoneSize, true);
            if (!plan.floorZone) continue;
            apply(*zone, *plan.floorZone, file, true, true);
            if (plan.zoneStoreyField.empty()) continue;
            size_t dot = plan.zoneStoreyField.find('.');
            std::string typeName = plan.zoneStoreyField.substr(0, dot);
            std::string fieldName = plan.zoneStoreyField.substr(dot + 1);
            const TypeInfo* type = registry_.find(typeName);
            Component* c = type ? zone->findComponent(typeName) : nullptr;
            int fieldLine = lineOfKey(*plan.floorZone, "storey_field");
            if (!c) c = addComponent(*zone, typeName, file, fieldLine, type);
            if (!c) break;
            const FieldInfo* field = type->field(fieldName);
            std::string why;
            if (!field) {
                error(file, fieldLine, typeName + " has no field \"" + fieldName + "\"");
                break;
            }
            if (!field->set(*c, Value(storey.number), why)) {
                error(file, fieldLine, typeName + "." + fieldName + " does not take a storey number");
                break;
            }
        }
        for (auto& storey : geometry.storeys)
            for (auto& fitting : storey.fittings) fit(fitting, file);
    }

    // A door in its doorway or a pane in its window, from the template the plan names.
    void fit(const FittingPlacement& placed, const std::string& file) {
        const FittingPlan& plan = placed.gap->fitting;
        Object* o = instantiate(plan.templateName, nullptr, file, plan.line);
        if (!o) return;
        origins_[o] = {file, plan.line};
        if (!plan.name.empty()) o->setName(plan.name);
        o->setLocalPosition(placed.position);
        o->setLocalEulerDegrees(Vec3(0, placed.yawDegrees, 0));
        if (placed.gap->window) return;
        Object* leaf = o->findPath(kDoorLeaf);
        Component* door = leaf ? leaf->findComponent(kDoorType) : nullptr;
        const TypeInfo* type = registry_.find(kDoorType);
        const FieldInfo* unlocked = type ? type->field(kDoorUnlocked) : nullptr;
        if (!door || !unlocked) {
            error(file, plan.line,
                  "template \"" + plan.templateName + "\" is no door: it needs a part \"" + kDoorLeaf + "\" with " +
                      kDoorType);
            return;
        }
        fittedDoors_.insert(o);
        std::string why;
        if (plan.locked) unlocked->set(*door, Value(false), why);
        if (placed.padlockSide != 0) {
            Object* padlock = instantiate(kPadlockTemplate, leaf, file, plan.line);
            if (!padlock) return;
            origins_[padlock] = {file, plan.line};
            padlock->setLocalPosition(Vec3(kPadlockSpot.x, kPadlockSpot.y, kPadlockSpot.z * placed.padlockSide));
        }
    }

    // Every door stands in a doorway of the house: one placed by hand could be anywhere.
    void checkDoorsInDoorways() {
        std::vector<std::pair<Object*, Origin>> made(origins_.begin(), origins_.end());
        std::sort(made.begin(), made.end(), [](auto& a, auto& b) {
            return std::tie(a.second.file, a.second.line) < std::tie(b.second.file, b.second.line);
        });
        std::set<const Object*> reported;
        for (auto& [o, origin] : made) {
            if (!o->findComponent(kDoorType)) continue;
            const Object* root = o;
            bool fitted = false;
            for (const Object* a = o; a; a = a->parent()) {
                fitted = fitted || fittedDoors_.count(a) != 0;
                root = a;
            }
            if (fitted || !reported.insert(root).second) continue;
            auto it = origins_.find(const_cast<Object*>(root));
            const Origin& where = it != origins_.end() ? it->second : origin;
            error(where.file, where.line,
                  "door \"" + root->name() +
                      "\" stands in no doorway: give it to one in the house, doors = [{ at = [x, z], door = \"" +
                      root->name() + "\", into = \"ROOM\" }]");
        }
    }

    // ---- References ------------------------------------------------------------------------------

    void index() {
        byName_.clear();
        byTag_.clear();
        scene_.forEachObject([&](Object& o) {
            byName_[o.name()].push_back(&o);
            byTag_[o.tag()].push_back(&o);
        });
    }

    // One reference text to objects (several only for "tag:" in a list). Empty on failure, with why.
    std::vector<Object*> lookUp(const std::string& ref, Object& from, bool list, std::string& why) {
        if (ref.rfind("tag:", 0) == 0) {
            std::string tag = ref.substr(4);
            auto it = byTag_.find(tag);
            if (it == byTag_.end() || it->second.empty()) {
                why = "no object has the tag \"" + tag + "\"";
                return {};
            }
            if (list) return it->second;
            return {it->second.front()};
        }
        if (ref == "." || ref.rfind("./", 0) == 0 || ref.rfind("../", 0) == 0 || ref == "..") {
            Object* o = &from;
            bool atScene = false;  // above the roots: ".." of a root object
            size_t start = 0;
            while ((o || atScene) && start <= ref.size()) {
                size_t slash = ref.find('/', start);
                std::string part =
                    ref.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                if (part == "..") {
                    if (atScene) {
                        o = nullptr, atScene = false;
                    } else {
                        atScene = o->parent() == nullptr;
                        o = o->parent();
                    }
                } else if (!part.empty() && part != ".") {
                    if (atScene) {
                        atScene = false;
                        for (auto& r : scene_.roots())
                            if (r->name() == part) {
                                o = r.get();
                                break;
                            }
                    } else {
                        o = o->findChild(part);
                    }
                }
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
            if (!o) why = "nothing at \"" + ref + "\" from \"" + from.name() + "\"";
            return o ? std::vector<Object*>{o} : std::vector<Object*>{};
        }
        size_t slash = ref.find('/');
        std::string head = ref.substr(0, slash);
        // A root of that name comes first, as in the scene's own path lookup; two roots of one
        // name are as ambiguous as two objects.
        Object* start = nullptr;
        size_t roots = 0;
        for (auto& r : scene_.roots())
            if (r->name() == head && roots++ == 0) start = r.get();
        if (roots > 1) {
            why = std::to_string(roots) + " objects are named \"" + head + "\"";
            return {};
        }
        if (!start) {
            auto it = byName_.find(head);
            size_t count = it == byName_.end() ? 0 : it->second.size();
            if (count == 0) {
                std::vector<std::string> names;
                for (auto& [n, list2] : byName_) names.push_back(n);
                why = "no object is named \"" + head + "\"" + suggestion(head, names);
                return {};
            }
            if (count > 1) {
                why = std::to_string(count) + " objects are named \"" + head +
                      "\"; use a path such as \"Parent/" + head + "\"";
                return {};
            }
            start = it->second.front();
        }
        if (slash == std::string::npos) return {start};
        Object* o = start->findPath(ref.substr(slash + 1));
        if (!o) {
            why = "\"" + head + "\" has no part \"" + ref.substr(slash + 1) + "\"";
            return {};
        }
        return {o};
    }

    void resolve(const Reference& r) {
        const std::string what = r.type->name + "." + r.field->name;
        std::vector<Object*> found;
        bool failed = false;
        for (auto& target : r.targets) {
            if (target.empty()) {
                if (r.list) {
                    error(r.origin.file, r.origin.line, what + ": an empty name in a list of references");
                    failed = true;
                } else {
                    found.push_back(nullptr);
                }
                continue;
            }
            std::string why;
            auto objects = lookUp(target, r.component->object(), r.list, why);
            if (objects.empty()) {
                error(r.origin.file, r.origin.line, what + ": missing reference \"" + target + "\": " + why);
                failed = true;
                continue;
            }
            found.insert(found.end(), objects.begin(), objects.end());
        }
        if (failed) {
            failedBindingTargets_.insert(r.component);
            return;
        }
        Value v = r.list ? Value(found) : Value(found.front());
        std::string why;
        if (!r.field->set(*r.component, v, why))
            error(r.origin.file, r.origin.line,
                  what + " cannot refer to " + describeValue(v) + (why.empty() ? "" : ": " + why));
    }

    ContentLibrary& library_;
    Scene& scene_;
    ContentDiagnostics& diagnostics_;
    Registry& registry_;
    std::vector<std::shared_ptr<const toml::table>> keep_;  // the files the house plan points into
    static constexpr size_t kMaxIncludeDepth = 16;    // files below the scene's own
    static constexpr size_t kMaxIncludedFiles = 256;  // the scene's own among them
    std::vector<std::string> includeStack_, templateStack_;
    std::set<std::string> included_;
    bool tooManyIncludes_ = false;
    std::vector<std::pair<std::string, Origin>> unique_;
    std::vector<Reference> references_;
    std::vector<Binding> bindings_;
    std::set<Component*> failedBindingTargets_;
    std::unordered_map<Object*, Origin> origins_;
    std::unordered_set<const Object*> fittedDoors_;  // doors the house put in its doorways
    std::unordered_map<std::string, std::vector<Object*>> byName_, byTag_;
    bool houseSeen_ = false;
    Origin houseOrigin_;
};

}  // namespace

SceneBuilder::SceneBuilder(std::string contentDirectory) : library_(std::move(contentDirectory)) {}

bool SceneBuilder::buildFile(const std::string& relativePath, Scene& into, ContentDiagnostics& diagnostics) {
    size_t before = diagnostics.count();
    library_.beginRound();
    {
        Build build(library_, into, diagnostics);
        build.sceneFile(relativePath, {}, 0);
        build.finish();
    }
    library_.forgetUnused();
    return diagnostics.count() == before;
}

bool SceneBuilder::buildScene(const std::string& sceneName, Scene& into, ContentDiagnostics& diagnostics) {
    const std::string path = scenePath(sceneName);
    if (!ContentLibrary::isSafeRelativePath(path)) {
        diagnostics.error(library_.displayName("scenes"), 0, "\"" + sceneName + "\" is not a scene name");
        return false;
    }
    return buildFile(path, into, diagnostics);
}

Object* SceneBuilder::buildTemplate(const std::string& name, Scene& into, ContentDiagnostics& diagnostics) {
    size_t before = diagnostics.count();
    Build build(library_, into, diagnostics);
    Object* root = build.templateRoot(name);
    build.finish();
    if (!root && diagnostics.count() == before)
        diagnostics.error(library_.displayName(templatePath(name)), 0, "the template was not built");
    return diagnostics.count() == before ? root : nullptr;
}

SceneFactory SceneBuilder::factory() {
    return [this](const std::string& name, Scene& into, std::string& error) {
        // Shapes that the scene now ending does not hold go (and with them their buffers in the
        // renderer), so the shape cache holds two scenes' worth at most, not every scene played.
        trimShapeCache();
        ContentDiagnostics diagnostics;
        if (buildScene(name, into, diagnostics)) return true;
        error = std::to_string(diagnostics.count()) + " problem(s) in the scene's content:\n" +
                diagnostics.joined();
        return false;
    };
}

}  // namespace hm
