#pragma once
#include <string_view>

namespace hm {

// The game's version, "MAJOR.MINOR.PATCH", set once in the build (its project version).
std::string_view version();

// Set by the build: the install layout as paths relative to the programs' directory, and the
// trees this build was made from and into.
namespace build_layout {
std::string_view dataFromPrograms();     // e.g. "../share/hushmoor"
std::string_view helpersFromPrograms();  // e.g. "../libexec/hushmoor"
std::string_view sourceDirectory();
std::string_view buildDirectory();
}  // namespace build_layout

}  // namespace hm
