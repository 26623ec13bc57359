#pragma once

namespace hm {

class Registry;

// The animation controller and the procedural motions it drives, with their data fields.
void registerAnimationTypes(Registry& registry);

}  // namespace hm
