/*
 * Describes component types at run time, so that code holding only a Component and a name can read
 * and write fields, call operations and create instances. Registry::add makes a TypeInfo and hands
 * back a TypeBuilder, whose chained calls append fields and operations to it. Each field stores
 * two closures that cast the Component to its concrete type and pass the member to FieldTraits,
 * which converts it to or from a Value. A failed conversion leaves the field as it was. Registry
 * owns the TypeInfo entries, and both of its lookup maps point into them.
 */
#pragma once
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

// Declarations are enough here because the templates below need the full types only where they are
// instantiated.
class Object;
class Component;
// Defined in Component.h.
template <class T, class... Args>
std::unique_ptr<T> makeComponent(Args&&... args);

// A field value as the builder, the scenario runner and object copies see it.
// References to objects and components both travel as the object (a component reference names
// the object that carries the component).
using Value = std::variant<std::monostate, bool, int, float, std::string, Vec3, Object*,
                           std::vector<Object*>, std::vector<std::string>, std::vector<float>>;

// Tells what the field was declared as, which the Value alone cannot: object and component
// references both travel as Object*, and their lists both as a vector of Object*.
enum class FieldKind {
    Bool,
    Int,
    Float,
    Text,
    Vector,
    ObjectRef,
    ComponentRef,
    ObjectRefList,
    ComponentRefList,
    TextList,  // also names of resources such as sound clips
    FloatList,
};

std::string describeValue(const Value& v);
const char* fieldKindName(FieldKind k);

// How a C++ field type maps to a Value. Specialise for new field types (sound clips do).
template <class T, class = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static Value get(const bool& v) { return v; }
    // Accepts an int as well, with any nonzero number meaning true; a float or text is refused.
    static bool set(bool& f, const Value& v, std::string&) {
        if (auto* b = std::get_if<bool>(&v)) return f = *b, true;
        if (auto* i = std::get_if<int>(&v)) return f = *i != 0, true;
        return false;
    }
};
template <>
struct FieldTraits<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static Value get(const int& v) { return v; }
    static bool set(int& f, const Value& v, std::string& error) {
        if (auto* i = std::get_if<int>(&v)) return f = *i, true;
        if (auto* fl = std::get_if<float>(&v)) {
            // Only whole numbers pass: 3.0 becomes 3, while 2.5 is refused as a plain mismatch
            // with no reason given. NaN also stops here, since it never equals itself; infinity
            // passes and is caught by the range check.
            if (std::trunc(*fl) != *fl) return false;
            // Checked as a float: one outside int's range does not convert.
            if (!(*fl >= -2147483648.0f && *fl < 2147483648.0f)) {
                error = "out of range for a whole number";
                return false;
            }
            // The cast is exact by now, because the value is whole and within range.
            return f = int(*fl), true;
        }
        if (auto* b = std::get_if<bool>(&v)) return f = *b ? 1 : 0, true;
        return false;
    }
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static Value get(const float& v) { return v; }
    static bool set(float& f, const Value& v, std::string&) {
        if (auto* fl = std::get_if<float>(&v)) return f = *fl, true;
        // Floats hold whole numbers exactly only up to 16777216, so 16777217 is stored as
        // 16777216.
        if (auto* i = std::get_if<int>(&v)) return f = float(*i), true;
        return false;
    }
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::Text;
    static Value get(const std::string& v) { return v; }
    static bool set(std::string& f, const Value& v, std::string&) {
        if (auto* s = std::get_if<std::string>(&v)) return f = *s, true;
        return false;
    }
};
template <>
struct FieldTraits<Vec3> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Value get(const Vec3& v) { return v; }
    static bool set(Vec3& f, const Value& v, std::string&) {
        if (auto* x = std::get_if<Vec3>(&v)) return f = *x, true;
        return false;
    }
};
template <>
struct FieldTraits<Object*> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static Value get(Object* const& v) { return v; }
    static bool set(Object*& f, const Value& v, std::string&) {
        if (auto* o = std::get_if<Object*>(&v)) return f = *o, true;
        // An empty value clears the reference, just as a null object does.
        if (std::holds_alternative<std::monostate>(v)) return f = nullptr, true;
        return false;
    }
};
template <>
struct FieldTraits<std::vector<Object*>> {
    static constexpr FieldKind kind = FieldKind::ObjectRefList;
    static Value get(const std::vector<Object*>& v) { return v; }
    static bool set(std::vector<Object*>& f, const Value& v, std::string&) {
        // Replaces the whole list and keeps null entries. Unlike a single reference, a list does
        // not accept the empty value; clearing takes an empty list.
        if (auto* o = std::get_if<std::vector<Object*>>(&v)) return f = *o, true;
        return false;
    }
};
template <>
struct FieldTraits<std::vector<std::string>> {
    static constexpr FieldKind kind = FieldKind::TextList;
    static Value get(const std::vector<std::string>& v) { return v; }
    static bool set(std::vector<std::string>& f, const Value& v, std::string&) {
        if (auto* o = std::get_if<std::vector<std::string>>(&v)) return f = *o, true;
        return false;
    }
};
template <>
struct FieldTraits<std::vector<float>> {
    static constexpr FieldKind kind = FieldKind::FloatList;
    static Value get(const std::vector<float>& v) { return v; }
    static bool set(std::vector<float>& f, const Value& v, std::string&) {
        if (auto* o = std::get_if<std::vector<float>>(&v)) return f = *o, true;
        return false;
    }
};

// Defined in Object.h; declared here so component references can be resolved.
Object* ownerOf(const Component* c);
// The first component on o for which matches is true.
Component* findComponentOn(Object* o, bool (*matches)(Component*));
template <class T>
T* findComponentOf(Object* o) {
    // The lambda captures nothing, so it converts to the plain function pointer that
    // findComponentOn takes, which lets that function stay outside the templates. The outer cast
    // turns its result back into T*, and a null result stays null.
    return dynamic_cast<T*>(findComponentOn(o, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
}

// Chosen for pointers to Component or a class derived from it; the condition keeps other pointer
// types from matching.
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static Value get(T* const& v) { return v ? ownerOf(v) : static_cast<Object*>(nullptr); }
    static bool set(T*& f, const Value& v, std::string& error) {
        if (std::holds_alternative<std::monostate>(v)) return f = nullptr, true;
        auto* o = std::get_if<Object*>(&v);
        if (!o) return false;
        if (!*o) return f = nullptr, true;
        // Resolved at the time of the call, so the component must already be on the object. Where
        // an object carries two components of type T the first is taken, even if the value was
        // read from a reference to the second.
        T* found = findComponentOf<T>(*o);
        if (!found) {
            error = "the object has no component of the referenced type";
            return false;
        }
        f = found;
        return true;
    }
};
template <class T>
struct FieldTraits<std::vector<T*>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRefList;
    static Value get(const std::vector<T*>& v) {
        std::vector<Object*> out;
        for (T* c : v) out.push_back(c ? ownerOf(c) : nullptr);
        return out;
    }
    static bool set(std::vector<T*>& f, const Value& v, std::string& error) {
        auto* list = std::get_if<std::vector<Object*>>(&v);
        if (!list) return false;
        // Built aside and moved in only when every entry has resolved, so one bad entry leaves the
        // old list whole. Null entries stay null and keep their place, so positions match the
        // incoming list.
        std::vector<T*> out;
        for (Object* o : *list) {
            T* c = o ? findComponentOf<T>(o) : nullptr;
            if (o && !c) {
                error = "an object in the list has no component of the referenced type";
                return false;
            }
            out.push_back(c);
        }
        f = std::move(out);
        return true;
    }
};

// One registered field. Both closures cast without a check, so the component passed in must be of
// the type this entry was registered for, or derived from it.
struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<Value(const Component&)> get;
    // False (with a reason in error, or empty for a plain type mismatch) when the value does not fit.
    std::function<bool(Component&, const Value&, std::string& error)> set;
};

struct OperationInfo {
    std::string name;
    // When false, call ignores its int argument, so callers may pass any number.
    bool takesInt = false;
    std::function<void(Component&, int)> call;
};

// Everything known about one component type. Fields and operations keep the order of registration;
// appending more can move them, so pointers from field() and operation() should be taken after
// registration is done.
struct TypeInfo {
    std::string name;
    // A type_index has no default constructor, so void stands in until Registry::add sets the real
    // type.
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
};

// Registers one component type: fields and public operations, by name.
template <class T>
class TypeBuilder {
public:
    // Keeps a reference, not a copy: the TypeInfo must outlive the builder.
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A member of T or of one of its bases.
    template <class F, class C>
    TypeBuilder& field(const std::string& name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        using Traits = FieldTraits<F>;
        info_.fields.push_back(FieldInfo{
            name, Traits::kind,
            [member](const Component& c) { return Traits::get(static_cast<const T&>(c).*member); },
            [member](Component& c, const Value& v, std::string& error) {
                // Looks the member up in the component passed at each call; the closure holds only
                // the member pointer, so one entry serves every instance of T.
                return Traits::set(static_cast<T&>(c).*member, v, error);
            }});
        return *this;
    }
    // A member that scene data reads and writes through Traits instead of its own type's (layer
    // bits kept in an int, written as layer names).
    template <class Traits, class F, class C>
    TypeBuilder& fieldAs(const std::string& name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base");
        // The kind comes from Traits too, so it may differ from the member's C++ type. Traits must
        // offer kind, get and set as FieldTraits does, with get and set accepting F.
        info_.fields.push_back(FieldInfo{
            name, Traits::kind,
            [member](const Component& c) { return Traits::get(static_cast<const T&>(c).*member); },
            [member](Component& c, const Value& v, std::string& error) {
                return Traits::set(static_cast<T&>(c).*member, v, error);
            }});
        return *this;
    }
    template <class C>
    TypeBuilder& operation(const std::string& name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "the operation must belong to the type or a base");
        // Binds a non-const member function returning void; the overload below takes those with
        // one int. A function name overloaded on both forms needs a cast to choose one.
        info_.operations.push_back({name, false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class C>
    TypeBuilder& operation(const std::string& name, void (C::*fn)(int)) {
        static_assert(std::is_base_of_v<C, T>, "the operation must belong to the type or a base");
        info_.operations.push_back({name, true, [fn](Component& c, int a) { (static_cast<T&>(c).*fn)(a); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// The one registry of component types. Registering a type twice keeps the first.
class Registry {
public:
    static Registry& global();

    template <class T>
    TypeBuilder<T> add(const std::string& name) {
        // Only the type decides whether it is known; a second call with a different name adds no
        // alias.
        auto it = byType_.find(typeid(T));
        if (it != byType_.end()) {
            // Cleared on each repeat so discarded fields do not pile up. The returned builder
            // writes into this one shared entry, and the chained calls need no special case.
            scratch_ = TypeInfo{};  // already known: further field calls go nowhere
            return TypeBuilder<T>(scratch_);
        }
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(makeComponent<T>()); };
        TypeInfo& ref = *info;
        // The maps hold plain pointers into the heap entry, which stays put when types_ grows or
        // the unique_ptr is moved into it below.
        byType_[typeid(T)] = &ref;
        // If two different types share a name, the later one is found by name, while both remain
        // reachable by type.
        byName_[name] = &ref;
        types_.push_back(std::move(info));
        return TypeBuilder<T>(ref);
    }

    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, TypeInfo*> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    // Takes the fields of repeated registrations; it is in neither map nor types_, so lookups
    // never return it.
    TypeInfo scratch_;
};

}  // namespace hm
