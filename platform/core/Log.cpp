#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hm {
namespace {
struct LogState {
    std::vector<std::string> lines;
    std::FILE* file = nullptr;
    bool toStderr = true;
    ~LogState() {
        if (file) std::fclose(file);
    }
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void logLine(std::string_view line) {
    auto& s = state();
    // Keep the memory bounded in long runs; tests look at recent lines only.
    if (s.lines.size() >= 4096) s.lines.erase(s.lines.begin(), s.lines.begin() + 2048);
    s.lines.emplace_back(line);
    if (s.toStderr) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    if (s.file) {
        std::fprintf(s.file, "%.*s\n", int(line.size()), line.data());
        std::fflush(s.file);
    }
}

bool startLogFile(const std::string& directory, std::string_view firstLine, std::string& error) {
    stopLogFile();
    auto& s = state();
    const std::string path = directory + "/log.txt", previous = directory + "/log.1.txt";
    int fd = -1;
    // Another copy of the game starting at the same moment may put a new log in place between the
    // two steps; then that one is kept aside too. Never more than a few rounds.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        // rename() moves a link itself, never what it points to.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && ::rename(path.c_str(), previous.c_str()) != 0 &&
            errno != ENOENT) {
            error = "cannot keep the last log as " + previous + ": " + std::strerror(errno);
            return false;
        }
        // O_EXCL: made here and now, so nothing planted in its place is ever opened.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    s.file = ::fdopen(fd, "w");
    if (!s.file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::fprintf(s.file, "%.*s\n", int(firstLine.size()), firstLine.data());
    std::fflush(s.file);
    return true;
}

void stopLogFile() {
    auto& s = state();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

const std::vector<std::string>& loggedLines() {
    return state().lines;
}
void clearLoggedLines() {
    state().lines.clear();
}
void setLogToStderr(bool on) {
    state().toStderr = on;
}

}  // namespace hm
