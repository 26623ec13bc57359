/*
 * Works out where the program's data, navigation meshes and web helper lie, starting from the
 * directory of the running executable. Each search tries the installed layout first and then the
 * build's, and an empty string means nothing was found.
 */
#include "platform/app/ProgramPaths.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/app/Version.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// With the error code a missing or unreadable path counts as no file instead of throwing.
bool isFile(const fs::path& path) {
    std::error_code failed;
    return fs::is_regular_file(path, failed);
}

// A program in the build tree may use the source tree it was built from; an installed or copied
// one must not, or it would quietly depend on a checkout that is not shipped.
bool inBuildTree(const std::string& directory) {
    // Paths are compared part by part, not as text: with the build in /a/build, /a/build/bin is
    // inside and /a/build2 is not. The build path is made canonical because the program's own
    // directory comes with its links resolved.
    std::error_code failed;
    fs::path build = fs::weakly_canonical(build_layout::buildDirectory(), failed);
    if (failed) return false;
    fs::path dir(directory);
    auto [end, rest] = std::mismatch(build.begin(), build.end(), dir.begin(), dir.end());
    return end == build.end();
}

}  // namespace

std::string programDirectory() {
    std::error_code failed;
    fs::path self = fs::read_symlink("/proc/self/exe", failed);
    if (failed || !self.is_absolute()) return {};
    return self.parent_path().string();
}

std::string installedDataDirectory(const std::string& programDir) {
    if (programDir.empty()) return {};
    // Worked out from the text alone, so the folder need not exist: /opt/bin with
    // ../share/hushmoor gives /opt/share/hushmoor.
    return (fs::path(programDir) / build_layout::dataFromPrograms()).lexically_normal().string();
}

std::string findContentDirectory(const std::string& programDir) {
    std::string installed = installedDataDirectory(programDir);
    if (!installed.empty() && isFile(fs::path(installed) / "build.toml")) return installed;
    fs::path source = fs::path(build_layout::sourceDirectory()) / "content";
    if (!programDir.empty() && inBuildTree(programDir) && isFile(source / "build.toml"))
        return source.string();
    return {};
}

std::string findBakedNavMeshDirectory(const std::string& programDir) {
    std::error_code failed;
    // For an empty programDir this is the relative path "navmesh", which would be looked up in the
    // working directory; the programDir test below prevents that.
    fs::path installed = fs::path(installedDataDirectory(programDir)) / "navmesh";
    if (!programDir.empty() && fs::is_directory(installed, failed)) return installed.string();
    fs::path built = fs::path(build_layout::buildDirectory()) / "navmesh";
    if (!programDir.empty() && inBuildTree(programDir) && fs::is_directory(built, failed)) return built.string();
    return {};
}

std::string findFetchHelper(const std::string& programDir) {
    if (programDir.empty()) return {};
    for (fs::path candidate : {fs::path(programDir) / build_layout::helpersFromPrograms() / "hushmoor-fetch",
                               fs::path(programDir) / "hushmoor-fetch"}) {
        candidate = candidate.lexically_normal();
        if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace hm
