#include "platform/core/Log.h"

#include <cstdio>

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

void setLogFile(const std::string& path) {
    auto& s = state();
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
}

const std::vector<std::string>& loggedLines() { return state().lines; }
void clearLoggedLines() { state().lines.clear(); }
void setLogToStderr(bool on) { state().toStderr = on; }

}  // namespace hm
