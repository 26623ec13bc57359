#pragma once

namespace hm {

class Registry;

// The main menu, the loading screen, the logo, the control scheme and localised labels, with
// their scene fields and operations.
void registerFrontEndTypes(Registry& registry);

}  // namespace hm
