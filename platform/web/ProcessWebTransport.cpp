#include "platform/web/ProcessWebTransport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/app/ProgramPaths.h"

extern char** environ;

namespace hm {

namespace {

// The longest header line taken: "error " and a transfer's error text fit well within it.
constexpr std::size_t kMaxHeaderBytes = 1024;

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void closeDescriptor(int& fd) {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
}

std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    return b > SIZE_MAX - a ? SIZE_MAX : a + b;
}

// Starts the helper for one request; empty on success, else why not.
std::string spawnHelper(const std::string& helper, const WebRequest& request, pid_t& pid, int& output) {
    if (helper.empty()) return "cannot find the fetch helper hushmoor-fetch (installed or beside the program)";
    const WebRequestOptions& options = request.options();
    std::array<std::string, 9> args = {helper,
                                       "--max-bytes",
                                       std::to_string(options.maxBodyBytes),
                                       "--connect-timeout-ms",
                                       std::to_string(options.connectTimeout.count()),
                                       "--total-timeout-ms",
                                       std::to_string(options.totalTimeout.count()),
                                       "--",
                                       request.url()};
    std::array<char*, args.size() + 1> argv{};
    std::transform(args.begin(), args.end(), argv.begin(), [](std::string& arg) { return arg.data(); });

    // Both ends close on exec (the helper gets its end as stdout only, and no other helper
    // inherits either); only ours is non-blocking, so the helper writes as any program does.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "cannot start the fetch helper: " + errorText(errno);
    int flags = ::fcntl(fds[0], F_GETFL);
    if (flags < 0 || ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) {
        int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return "cannot start the fetch helper: " + errorText(error);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The game's threads may block signals or ignore SIGPIPE; the helper starts clean, so it ends
    // at once when its reader goes away.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    int result = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (result != 0) {
        ::close(fds[0]);
        pid = -1;
        return "cannot start the fetch helper " + helper + ": " + errorText(result);
    }
    output = fds[0];
    return {};
}

bool isPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

std::string defaultFetchHelperPath() { return findFetchHelper(); }

ProcessWebTransport::ProcessWebTransport(std::string helperPath) : m_helperPath(std::move(helperPath)) {}

ProcessWebTransport::~ProcessWebTransport() {
    for (auto& child : m_children) {
        closeDescriptor(child->output);
        killChild(*child);
    }
}

void ProcessWebTransport::start(WebRequest& request) {
    auto child = std::make_unique<Child>();
    child->request = &request;
    child->cap = request.options().maxBodyBytes;
    child->startError = spawnHelper(m_helperPath, request, child->pid, child->output);
    m_children.push_back(std::move(child));
}

void ProcessWebTransport::poll() {
    for (auto& owned : m_children) {
        Child& child = *owned;
        if (child.request && !child.startError.empty()) {
            // Reported here so every request finishes inside a poll.
            fail(*child.request, child.startError);
            child.request = nullptr;
            continue;
        }
        if (child.output >= 0 && child.request) readAvailable(child);
        // A helper killed for what it wrote is still reaped, on this poll or a later one.
        if (child.output < 0 && child.pid > 0) reap(child, false);
        if (child.request && child.output < 0 && child.pid < 0) finishFromOutput(child);
    }
    std::erase_if(m_children, [](const auto& child) {
        return child->request == nullptr && child->pid < 0 && child->output < 0;
    });
}

void ProcessWebTransport::readAvailable(Child& child) {
    std::array<char, 16 * 1024> buffer;
    for (;;) {
        // While the header line is incomplete only a header's worth is taken; after it, the cap.
        // One byte past either tells output that is too long.
        std::size_t newline = child.received.find('\n');
        std::size_t allowed =
            newline == std::string::npos ? kMaxHeaderBytes : saturatingAdd(newline + 1, child.cap);
        if (child.received.size() > allowed) {
            bool body = newline != std::string::npos && child.received.starts_with("status ");
            killChild(child);
            closeDescriptor(child.output);
            fail(*child.request, body ? bodyTooLargeText(child.cap) : "fetch helper wrote no valid header");
            child.request = nullptr;
            return;
        }
        std::size_t room = std::min(buffer.size() - 1, allowed - child.received.size()) + 1;
        ssize_t got = ::read(child.output, buffer.data(), room);
        if (got > 0) {
            child.received.append(buffer.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            closeDescriptor(child.output);
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        int error = errno;
        killChild(child);
        closeDescriptor(child.output);
        fail(*child.request, "cannot read from the fetch helper: " + errorText(error));
        child.request = nullptr;
        return;
    }
}

void ProcessWebTransport::finishFromOutput(Child& child) {
    WebRequest& request = *child.request;
    child.request = nullptr;
    if (child.statusKnown && WIFSIGNALED(child.waitStatus)) {
        fail(request, "fetch helper died from signal " + std::to_string(WTERMSIG(child.waitStatus)));
        return;
    }
    if (child.statusKnown && (!WIFEXITED(child.waitStatus) || WEXITSTATUS(child.waitStatus) != 0)) {
        fail(request, "fetch helper exited with status " + std::to_string(WEXITSTATUS(child.waitStatus)));
        return;
    }
    FetchHelperAnswer answer = readFetchHelperOutput(child.received);
    if (answer.succeeded)
        finish(request, answer.status, std::move(answer.body));
    else
        fail(request, answer.error);
}

FetchHelperAnswer readFetchHelperOutput(std::string_view output) {
    FetchHelperAnswer answer;
    std::size_t newline = output.find('\n');
    std::string_view line = output.substr(0, newline);
    if (newline != std::string_view::npos && line.starts_with("status ")) {
        std::string_view code = line.substr(7);
        if (code.size() == 3 && code[0] >= '1' && code[0] <= '5' &&
            std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            answer.succeeded = true;
            answer.status = std::stol(std::string(code));
            answer.body = std::string(output.substr(newline + 1));
            return answer;
        }
    } else if (newline != std::string_view::npos && line.starts_with("error ")) {
        std::string_view text = line.substr(6);
        // Nothing may follow an error line.
        if (!text.empty() && isPrintable(text) && newline + 1 == output.size()) {
            answer.error = std::string(text);
            return answer;
        }
    }
    answer.error = "fetch helper wrote no valid header";
    return answer;
}

void ProcessWebTransport::killChild(Child& child) {
    // Only a child not yet reaped: its pid cannot have gone to another process. Reaped at once
    // (a killed process ends promptly): once its request is done the client stops polling, and a
    // child left for a later poll would stay a zombie.
    if (child.pid <= 0) return;
    ::kill(child.pid, SIGKILL);
    reap(child, true);
}

bool ProcessWebTransport::reap(Child& child, bool wait) {
    for (;;) {
        int status = 0;
        pid_t result = ::waitpid(child.pid, &status, wait ? 0 : WNOHANG);
        if (result == 0) return false;
        if (result == child.pid) {
            child.waitStatus = status;
            child.statusKnown = true;
        } else if (errno == EINTR) {
            continue;
        }
        // ECHILD: reaped elsewhere (SIGCHLD ignored); the output alone then tells the result.
        child.pid = -1;
        return true;
    }
}

}  // namespace hm
