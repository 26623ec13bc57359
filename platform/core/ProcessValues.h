#pragma once
#include <functional>
#include <map>
#include <string>

#include "platform/core/Reflection.h"

namespace hm {

// Values that belong to the whole process rather than a scene, by name, so the scenario runner
// and tools can read and write them. The game defines its own; each comes with its start value.
class ProcessValues {
public:
    struct Entry {
        std::function<Value()> get;
        std::function<bool(const Value&)> set;
        std::function<void()> reset;  // back to the value at process start
    };
    static ProcessValues& global();
    void define(const std::string& name, Entry e) { entries_[name] = std::move(e); }
    const Entry* find(const std::string& name) const;
    void resetAll();
    const std::map<std::string, Entry>& entries() const { return entries_; }

    // Defines an int or bool variable that lives elsewhere.
    template <class T>
    void defineVariable(const std::string& name, T& variable, T initial) {
        define(name, Entry{[&variable] { return Value(variable); },
                           [&variable](const Value& v) {
                               std::string error;
                               return FieldTraits<T>::set(variable, v, error);
                           },
                           [&variable, initial] { variable = initial; }});
    }

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace hm
