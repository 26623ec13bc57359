#pragma once

namespace hm {

class Registry;

// The enemy, doors, padlocks, enemy door triggers, floor zones and glass, with their scene fields.
void registerWorldTypes(Registry& registry);

}  // namespace hm
