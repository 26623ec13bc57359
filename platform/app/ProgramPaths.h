#pragma once
#include <string>

namespace hm {

// The directory of the running program (from /proc/self/exe, links resolved); empty when that
// cannot be read.
std::string programDirectory();

// The game's data folder (what content/ holds): ../share/hushmoor beside the program when it is
// installed, else, for a program in this build's directory, the source tree's content/. Empty
// when neither holds the build list; installedDataDirectory() says where it was looked for.
std::string findContentDirectory(const std::string& programDir = programDirectory());
std::string installedDataDirectory(const std::string& programDir = programDirectory());

// The navigation meshes baked from the content when the game was built: navmesh/ in the data
// folder when installed, else in this build's directory. Empty when there is none.
std::string findBakedNavMeshDirectory(const std::string& programDir = programDirectory());

// The web helper: in ../libexec/hushmoor when installed, else beside the program (a build
// directory). Empty when neither is an executable file.
std::string findFetchHelper(const std::string& programDir = programDirectory());

}  // namespace hm
