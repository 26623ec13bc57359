#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The development log: one text line at a time, to stderr and, once a file is set, to that file.
void logLine(std::string_view line);
// Appends every later line to this file too (the user's data directory holds it).
void setLogFile(const std::string& path);
// Lines written since the last clear, for tests that check what was logged.
const std::vector<std::string>& loggedLines();
void clearLoggedLines();
// Stops echoing to stderr (benchmarks, quiet tests).
void setLogToStderr(bool on);

}  // namespace hm
