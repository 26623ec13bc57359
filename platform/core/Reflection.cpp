/*
 * Answers lookups in the component type registry and turns field kinds and values into readable
 * text. The lookups return null for an unknown name or type, so callers must check before use. The
 * pointers they return refer to entries owned by the registry or by a type's field and operation
 * lists, not to copies.
 */
#include "platform/core/Reflection.h"

#include <cstdio>

#include "platform/core/Object.h"

namespace hm {

// Scans in registration order, so with two fields of one name the first is found and the second
// stays reachable only through the list.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::global() {
    static Registry r;
    return r;
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const char* fieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Text: return "text";
        case FieldKind::Vector: return "vector";
        case FieldKind::ObjectRef: return "object reference";
        case FieldKind::ComponentRef: return "component reference";
        case FieldKind::ObjectRefList: return "list of object references";
        case FieldKind::ComponentRefList: return "list of component references";
        case FieldKind::TextList: return "list of texts";
        case FieldKind::FloatList: return "list of numbers";
    }
    // Reached only by a number outside the enumeration; a new kind needs its own case above.
    return "?";
}

namespace {
std::string number(float f) {
    char buf[32];
    // Keeps six significant digits and drops trailing zeros: 0.1f prints as 0.1, 1234567 as
    // 1.23457e+06. The text is for reading and may not restore the exact float.
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}
}  // namespace

std::string describeValue(const Value& v) {
    // Needs an overload for each alternative of Value. Without an exact one, an implicit
    // conversion could pick another, such as a pointer shown as a bool.
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return number(f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Vec3& p) const {
            return "(" + number(p.x) + ", " + number(p.y) + ", " + number(p.z) + ")";
        }
        // A null reference reads the same as an empty value; the object list below relies on this
        // for its null entries.
        std::string operator()(Object* o) const { return o ? o->name() : "none"; }
        std::string operator()(const std::vector<Object*>& list) const {
            std::string s = "[";
            for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + (*this)(list[i]);
            return s + "]";
        }
        std::string operator()(const std::vector<std::string>& list) const {
            std::string s = "[";
            for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + (*this)(list[i]);
            return s + "]";
        }
        std::string operator()(const std::vector<float>& list) const {
            std::string s = "[";
            for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + number(list[i]);
            return s + "]";
        }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace hm
