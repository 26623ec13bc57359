#pragma once
#include <string>

#include "platform/core/Engine.h"

namespace hm {

// The widget the scenario path names: an object path, or a field that refers to the widget's object.
Object* resolveWidgetObject(Engine& engine, const std::string& path, std::string& error);

// click, hold, release, slider VALUE, toggle on|off — as a user would, listeners fire.
// Empty on success, else why nothing happened (hidden, not interactable, no such widget).
std::string widgetCommand(Engine& engine, const std::string& command, const std::string& path,
                          const std::string& argument);

}  // namespace hm
