/*
 * Opens a file once and does all checks and reads on that one descriptor, so the file that passed
 * the checks is the one that is read. The result tells an absent file from a refused or failed
 * one, and text is only to be used after ok.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace hm {

FileReadResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                               std::string& reason) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // This result leaves reason as it was; only unreadable fills it.
        if (errno == ENOENT) return FileReadResult::missing;
        reason = std::strerror(errno);
        return FileReadResult::unreadable;
    }
    // The message is built before close runs, so close cannot change the errno it describes.
    auto fail = [&](std::string why) {
        reason = std::move(why);
        ::close(fd);
        return FileReadResult::unreadable;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    // A file of exactly maxBytes passes. Up to here a refusal leaves the caller's text untouched;
    // a later one may leave it partly filled.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return fail(tooLarge);
    text.clear();
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal came before any byte did, so the read is simply repeated.
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The file may grow after fstat; the limit holds either way.
        if (text.size() > maxBytes) return fail(tooLarge);
    }
    ::close(fd);
    return FileReadResult::ok;
}

}  // namespace hm
