/*
 * Publishes five process-wide variables by name, passing a value with each: 1 for PlayerFloor, 0
 * or false for the other four.
 */
#include "front_end/GameValues.h"

#include "platform/core/ProcessValues.h"

namespace hm {

void defineGameValues() {
    auto& v = ProcessValues::global();
    v.defineVariable<int>("SelectedLevel", SelectedLevel, 0);
    v.defineVariable<int>("CurrentControlType", CurrentControlType, 0);
    v.defineVariable<bool>("AdsOff", AdsOff, false);
    v.defineVariable<int>("PlayerFloor", PlayerFloor, 1);
    v.defineVariable<bool>("KeysAndMouse", KeysAndMouse, false);
}

}  // namespace hm
