#pragma once
#include <string>

namespace hm {

class Object;

// Calls an operation bound in scene data: the operation named `operation` of the component
// registered as `component` on `target`. `argument` goes to operations that take an int; the
// others ignore it. Nothing bound (no target, no operation name) returns false quietly. When
// something named is missing it logs one line naming `owner` and what is missing, and returns
// false. A target whose component is already removed (its scene is ending) is skipped quietly.
bool invokeOperation(Object* target, const std::string& component, const std::string& operation, int argument,
                     const std::string& owner);

}  // namespace hm
