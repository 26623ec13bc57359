#include "content/ContentTypes.h"

#include "content/StaticGeometry.h"
#include "platform/core/Reflection.h"

namespace hm {

void registerContentTypes(Registry& registry) {
    // The triangles are set by the builder in code; nothing of it is written in scene files.
    registry.add<StaticGeometry>("StaticGeometry");
}

}  // namespace hm
