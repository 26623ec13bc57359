#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The development log: one text line at a time, to stderr and, once a file is set, to that file.
void logLine(std::string_view line);
// Starts this run's log file, DIRECTORY/log.txt, with firstLine at its top: the last run's log is
// kept as log.1.txt (one before it is dropped), the new file is made afresh with mode 0600 and
// never through a symbolic link (a link in its place is moved aside, not followed). Every later
// line goes to it too. False, with the reason, when it cannot be made; lines then go to stderr only.
bool startLogFile(const std::string& directory, std::string_view firstLine, std::string& error);
// Lines go to stderr only again.
void stopLogFile();
// Lines written since the last clear, for tests that check what was logged.
const std::vector<std::string>& loggedLines();
void clearLoggedLines();
// Stops echoing to stderr (benchmarks, quiet tests).
void setLogToStderr(bool on);

}  // namespace hm
