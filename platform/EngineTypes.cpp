#include "platform/EngineTypes.h"

#include "platform/core/Reflection.h"

namespace hm {

// Each engine folder declares its own register function; one line per folder here.

void registerEngineTypes() {
    [[maybe_unused]] Registry& r = Registry::global();
}

}  // namespace hm
