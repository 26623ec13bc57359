/*
 * Turns component tables from TOML into live components: component() finds or adds the component,
 * and setField() converts each key by the kind its registered field declares. Plain values are set
 * at once, while references are queued in references_, since they name objects by text and need
 * the maps that index() fills. resolve() then looks the text up and sets the field. Bindings,
 * groups of fields under one prefix that name a target, a component and an operation, are noted as
 * their keys go by. checkBinding() judges them from the component's own values, so it has to
 * follow resolve().
 */
#include <algorithm>

#include "content/SceneBuild.h"
#include "content/TomlRead.h"

namespace hm::scene_build {

using namespace toml_read;

namespace {

// Completes the "wants ..., not ..." messages of setField(), so a text added here has to read on
// after the word "wants".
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

// Single and list references are told apart because setField() accepts an array only for a list,
// and a tag gives one object to the first and all of its objects to the second.
bool isReference(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef;
}
bool isReferenceList(FieldKind k) {
    return k == FieldKind::ObjectRefList || k == FieldKind::ComponentRefList;
}

// A plain (non-reference) value read as the field's kind wants it.
bool readPlain(const toml::node& n, FieldKind kind, Value& out) {
    // Each case writes out only once the whole node has been read, so a false return leaves out as
    // it was.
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
                // One wrong element refuses the whole list: ["a", 3] gives false, not a list of
                // one. An empty array passes and gives an empty list.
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
        // The reference kinds land here. setField() takes them aside before calling, because their
        // text has to be looked up among the objects first.
        default:
            return false;
    }
}

}  // namespace

// ---- Components and their fields ----------------------------------------------------------

std::vector<std::string> Build::typeNames() const {
    std::vector<std::string> names;
    for (auto& t : registry_.types()) names.push_back(t->name);
    return names;
}

// Hands the type back through the last parameter: an unknown name leaves it null and returns null,
// so a caller that gets a component can use the type without testing it.
Component* Build::addComponent(Object& o, const std::string& typeName, const std::string& file, int line,
                               const TypeInfo*& type) {
    type = registry_.find(typeName);
    if (!type) {
        error(file, line, "unknown component type \"" + typeName + "\"" + suggestion(typeName, typeNames()));
        return nullptr;
    }
    return o.attach(type->create());
}

void Build::component(Object& o, const std::string& typeName, const toml::table& fields,
                      const std::string& file, bool merge) {
    int line = int(fields.source().begin.line);
    const TypeInfo* type = registry_.find(typeName);
    // With merge the table is laid over the component the object already has, and fields it does
    // not mention keep their values. Without merge, or when the object has none of that type, a
    // new one is attached. An unknown type gives null here too and goes on to addComponent(),
    // which reports it.
    Component* c = merge && type ? o.findComponent(typeName) : nullptr;
    if (!c) c = addComponent(o, typeName, file, line, type);
    if (!c) return;
    // A toml::table walks its keys sorted by name; the file's order makes problems come out line
    // by line.
    for (auto& [key, node] : inFileOrder(fields)) setField(*c, *type, key, *node, file);
}

// A key is tried as a registered field first, then as "enabled", then as the short form of a
// binding, and only then called unknown. A type that registers its own field named "enabled"
// therefore gets the value in that field, and the component's switch is left alone.
void Build::setField(Component& c, const TypeInfo& type, const std::string& key, const toml::node& n,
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
        // The short form: onUse = { target = "Gate", operation = "open" } is taken as a binding
        // when the type has no field onUse but has onUseTarget and onUseOperation. Any value other
        // than a table goes on to the unknown field message.
        if (n.is_table() && type.field(key + "Target") && type.field(key + "Operation")) {
            binding(c, type, key, *n.as_table(), file);
            return;
        }
        std::vector<std::string> names;
        for (auto& f : type.fields) names.push_back(f.name);
        error(file, line, type.name + " has no field \"" + key + "\"" + suggestion(key, names));
        return;
    }
    // Noted before the value is read, so the binding is still checked when this value is refused
    // below.
    noteBinding(c, type, key, file, line);
    const FieldKind kind = field->kind;
    if (isReference(kind) || isReferenceList(kind)) {
        // The queued entry keeps plain pointers to the component, its type and the field, so all
        // three have to stay where they are until resolve() has used them.
        Reference r{&c, &type, field, {}, isReferenceList(kind), {file, line}};
        bool fits = true;
        // A list field also takes a lone text: "tag:Lamp" becomes a list of one target, which
        // resolve() can widen to every object with that tag.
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
        // resolve() takes the first found object for a single reference without testing for an
        // empty list, so exactly one target must get through.
        if (fits && !r.list && r.targets.size() != 1) fits = false;
        if (!fits) {
            error(file, line, type.name + "." + key + " wants " + wantedValue(kind) + ", not " + describe(n));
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
    // A value of the right kind can still be turned down by the field itself, for instance for its
    // range or meaning; why holds the reason if the field gives one.
    if (!field->set(c, v, why))
        error(file, line,
              type.name + "." + key + " does not take " + describeValue(v) + (why.empty() ? "" : ": " + why));
}

// Spreads the table over the long field names: under the prefix onUse, target goes to onUseTarget
// and argument to onUseArgument. Going through setField() gives them the same kind checks and
// queued references as if the long names had been written.
void Build::binding(Component& c, const TypeInfo& type, const std::string& prefix, const toml::table& t,
                    const std::string& file) {
    static const std::map<std::string, std::string> kKeys = {{"target", "Target"},
                                                             {"component", "Component"},
                                                             {"operation", "Operation"},
                                                             {"argument", "Argument"}};
    for (auto& [key, node] : inFileOrder(t)) {
        auto it = kKeys.find(key);
        if (it == kKeys.end()) {
            error(file, lineOf(*node),
                  prefix + " has no \"" + key + "\" (a binding has target, component, operation, argument)");
            continue;
        }
        // Tested here so that setField() is called only with names that exist; it then neither
        // reports the name again nor tries it as another short form.
        if (!type.field(prefix + it->second)) {
            error(file, lineOf(*node), type.name + " has no field \"" + prefix + it->second + "\"");
            continue;
        }
        setField(c, type, prefix + it->second, *node, file);
    }
    // The flag tells an argument of 0 from no argument at all. It follows this table alone, so a
    // merged table without an argument turns it off again.
    if (const FieldInfo* has = type.field(prefix + "HasArgument")) {
        std::string why;
        has->set(c, Value(t.get("argument") != nullptr), why);
    }
    // setField() notes bindings only for keys ending in Target, Operation or Component. This call
    // covers a table that has just an argument, and does nothing if the binding is already noted.
    noteBinding(c, type, prefix + "Operation", file, int(t.source().begin.line));
}

// Works back from one key to its binding: onUseTarget ends in Target, so 11 characters less 6
// leave the prefix onUse, and the other two names are built from that.
void Build::noteBinding(Component& c, const TypeInfo& type, const std::string& key, const std::string& file,
                        int line) {
    for (const char* suffix : {"Target", "Operation", "Component"}) {
        std::string s = suffix;
        // The size test also passes over a key that is nothing but the suffix, which would leave
        // an empty prefix.
        if (key.size() <= s.size() || key.compare(key.size() - s.size(), s.size(), s) != 0) continue;
        std::string prefix = key.substr(0, key.size() - s.size());
        const FieldInfo* target = type.field(prefix + "Target");
        const FieldInfo* component = type.field(prefix + "Component");
        const FieldInfo* operation = type.field(prefix + "Operation");
        // All three fields must exist with these kinds, or the name merely happens to end like a
        // binding's. checkBinding() depends on this and uses the fields without testing for null.
        if (!target || !component || !operation || target->kind != FieldKind::ObjectRef ||
            component->kind != FieldKind::Text || operation->kind != FieldKind::Text)
            return;
        // One entry per component and prefix, however many of its keys are set. The first origin
        // is kept, so messages point to the key that was noted first.
        for (auto& b : bindings_)
            if (b.component == &c && b.prefix == prefix) return;
        bindings_.push_back({&c, &type, prefix, {file, line}});
        return;
    }
}

// Reads the component and not the file, so a target from one table and an operation from a later
// one are judged together. The target field holds its object only after resolve() has set it.
void Build::checkBinding(const Binding& b) {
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
    // All three empty means the binding is not used, which is no mistake.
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
        error(b.origin.file, b.origin.line, what + ": \"" + target->name() + "\" has no " + componentName);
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
    // Only an argument given to an operation that takes none is reported; an operation that takes
    // one may be bound without it.
    if (const FieldInfo* has = b.type->field(b.prefix + "HasArgument")) {
        Value v = has->get(*b.component);
        if (std::get_if<bool>(&v) && std::get<bool>(v) && !op->takesInt)
            error(b.origin.file, b.origin.line,
                  what + ": " + componentName + "." + operationName + " takes no argument");
    }
}

// ---- References ------------------------------------------------------------------------------

void Build::index() {
    // The maps hold plain pointers under the names and tags of this moment. An object made,
    // renamed or retagged later is not found under its new name until this runs again.
    byName_.clear();
    byTag_.clear();
    scene_.forEachObject([&](Object& o) {
        byName_[o.name()].push_back(&o);
        byTag_[o.tag()].push_back(&o);
    });
}

// Gives an empty result with why filled in when nothing fits, and otherwise one object, or several
// for a tag in a list. A tag is tried first, then a path relative to from, then a name that may
// start a path.
std::vector<Object*> Build::lookUp(const std::string& ref, Object& from, bool list, std::string& why) {
    if (ref.rfind("tag:", 0) == 0) {
        std::string tag = ref.substr(4);
        auto it = byTag_.find(tag);
        if (it == byTag_.end() || it->second.empty()) {
            why = "no object has the tag \"" + tag + "\"";
            return {};
        }
        // With three objects tagged Lamp, a list gets all three and a single reference the one
        // index() met first.
        if (list) return it->second;
        return {it->second.front()};
    }
    if (ref == "." || ref.rfind("./", 0) == 0 || ref.rfind("../", 0) == 0 || ref == "..") {
        Object* o = &from;
        bool atScene = false;  // above the roots: ".." of a root object
        size_t start = 0;
        // Takes one part per round. From a root object, "../Lamp" first finds no parent, so o is
        // null and atScene true; then "Lamp" is searched for among the roots. Comparing with <=
        // lets "./" end in one last empty part, which is skipped.
        while ((o || atScene) && start <= ref.size()) {
            size_t slash = ref.find('/', start);
            std::string part =
                ref.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part == "..") {
                if (atScene) {
                    o = nullptr, atScene = false;
                } else {
                    // Has to be set before o moves up, since it asks about the object being left.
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
        // A path that stops above the roots, such as ".." from a root, ends with no object and
        // fails as well.
        if (!o) why = "nothing at \"" + ref + "\" from \"" + from.name() + "\"";
        return o ? std::vector<Object*>{o} : std::vector<Object*>{};
    }
    size_t slash = ref.find('/');
    std::string head = ref.substr(0, slash);
    // A root of that name comes first, as in the scene's own path lookup; two roots of one
    // name are as ambiguous as two objects.
    Object* start = nullptr;
    size_t roots = 0;
    // The count goes up only on a matching name, so start stays at the first match while roots
    // counts them all.
    for (auto& r : scene_.roots())
        if (r->name() == head && roots++ == 0) start = r.get();
    if (roots > 1) {
        why = std::to_string(roots) + " objects are named \"" + head + "\"";
        return {};
    }
    if (!start) {
        auto it = byName_.find(head);
        // No root has the name here, so one object deeper down settles it; two or more are refused
        // rather than chosen between.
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

void Build::resolve(const Reference& r) {
    const std::string what = r.type->name + "." + r.field->name;
    std::vector<Object*> found;
    bool failed = false;
    for (auto& target : r.targets) {
        // In a single reference an empty text means no object, and the null is passed on to the
        // field. In a list it has no such meaning and is reported.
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
    // One missing name leaves the whole field unset, even if the list's other names were found.
    // Remembering the component keeps checkBinding() from adding a second message about a missing
    // target.
    if (failed) {
        failedBindingTargets_.insert(r.component);
        return;
    }
    // A single reference has exactly one entry by now, either a null or the one object lookUp()
    // gave.
    Value v = r.list ? Value(found) : Value(found.front());
    std::string why;
    if (!r.field->set(*r.component, v, why))
        error(r.origin.file, r.origin.line,
              what + " cannot refer to " + describeValue(v) + (why.empty() ? "" : ": " + why));
}

}  // namespace hm::scene_build
