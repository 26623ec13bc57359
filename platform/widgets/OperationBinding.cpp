/*
 * Finds a component type and its operation by name in the global registry, then calls the
 * operation on the target's first component of that type that is not removed. Each lookup that
 * fails logs its own reason, while an empty binding or a removed component returns false silently.
 */
#include "platform/widgets/OperationBinding.h"

#include <typeindex>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace hm {

bool invokeOperation(Object* target, const std::string& component, const std::string& operation, int argument,
                     const std::string& owner) {
    if (!target && operation.empty()) return false;
    auto fail = [&](const std::string& why) {
        logLine(owner + ": cannot call " + component + "." + operation + ": " + why + ".");
        return false;
    };
    if (!target) return fail("no target object");
    if (operation.empty()) return fail("no operation named");
    const TypeInfo* type = Registry::global().find(component);
    if (!type) return fail("no component type of that name is registered");
    const OperationInfo* op = type->operation(operation);
    if (!op) return fail("the component has no operation of that name");
    bool removedOne = false;
    for (auto& c : target->components()) {
        const Component& candidate = *c;  // typeid of a plain reference: no call inside it
        // The type must match exactly: a component of a class derived from the registered one is
        // passed over.
        if (std::type_index(typeid(candidate)) != type->type) continue;
        if (!c->removed()) {
            // Returning right after the call means the loop does not step on through a list the
            // operation may have changed.
            op->call(*c, argument);
            return true;
        }
        removedOne = true;
    }
    return removedOne ? false : fail("\"" + target->name() + "\" has no such component");
}

}  // namespace hm
