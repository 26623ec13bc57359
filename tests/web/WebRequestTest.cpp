/*
 * Exercises web requests at four depths: through the default transport against real loopback
 * servers, through a process transport with scripted helpers, through the helper binary's own
 * command line, and through a canned transport held in memory. A test calls WebRequest::get() and
 * then polls, either the request itself or all requests through the WebClient, until the result
 * shows. The transport belongs to the one shared WebClient, so a fixture installs the transport it
 * needs before its first request. Replacing the transport ends whatever is still in flight, which
 * the tests use for clean-up as well as testing it directly.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/web/ProcessWebTransport.h"
#include "platform/web/WebRequest.h"

// POSIX leaves it to the program to declare this; runFetchHelper() passes it on because
// posix_spawn takes the environment as an argument.
extern char** environ;

namespace hm {
namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 that gives every connection the same canned answer and keeps
// the request lines it received. A silent server answers nothing; an endless one follows the
// answer with body bytes until the client hangs up.
class CannedServer {
  public:
    enum class Mode { answer, silent, endless };
    explicit CannedServer(std::string response, Mode mode = Mode::answer)
        : m_response(std::move(response)), m_mode(mode) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the kernel picks a free one and several servers can exist side by
        // side. The getsockname call below reads back which port it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The checks run in this order and stop at the first failure: the port is known only after
        // bind, and a client can connect only after listen.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_port = ntohs(address.sin_port);
        // Started last, when socket and port are settled. A client that connects before the thread
        // first polls waits in the listen backlog.
        m_thread = std::thread([this] { serve(); });
    }
    ~CannedServer() {
        // waitReadable() looks at this flag every 20 ms, so the join below ends soon after. The
        // socket is closed only after the join, so the thread does not poll a descriptor that is
        // already gone.
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Returns a copy taken under the lock, since the server thread may be appending. The text of
    // all connections so far is joined in the order they were served.
    std::string received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

  private:
    // Waits in slices of 20 ms so that a stop is noticed while nothing arrives. A hang-up also
    // counts as readable; the read that follows then reports it. A poll that fails or times out
    // just goes round again.
    bool waitReadable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!m_stop)
            if (::poll(&entry, 1, 20) > 0) return true;
        return false;
    }
    // Serves one connection to its end before accepting the next, so a second client of the same
    // server waits in the backlog meanwhile.
    void serve() {
        while (waitReadable(m_socket)) {
            int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            // A blank line ends the request header, and a GET has no body after it. The search
            // covers all the text gathered so far, so a header split over several reads is still
            // recognised.
            while (request.find("\r\n\r\n") == std::string::npos && waitReadable(client)) {
                ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                // Recorded before the answer goes out, so a client that has its response can rely
                // on received() holding its request.
                std::lock_guard lock(m_mutex);
                m_received += request;
            }
            if (m_mode == Mode::silent) {
                // Swallows input until the client hangs up, which makes read return 0, or until
                // the server is stopped.
                while (waitReadable(client) && ::read(client, buffer, sizeof buffer) > 0) {
                }
            } else {
                std::size_t sent = 0;
                // One send may take only part of the response, so the loop continues from the byte
                // after the last one taken. MSG_NOSIGNAL turns a client that hung up into an error
                // return; otherwise SIGPIPE would end the whole test program.
                while (sent < m_response.size()) {
                    ssize_t wrote =
                        ::send(client, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) break;
                    sent += static_cast<std::size_t>(wrote);
                }
                // In endless mode the loop below stops when a send fails because the client has
                // gone, or when the server is being destroyed.
                const std::string more(4096, 'x');
                while (m_mode == Mode::endless && !m_stop &&
                       ::send(client, more.data(), more.size(), MSG_NOSIGNAL) > 0) {
                }
                ::shutdown(client, SHUT_WR);
            }
            ::close(client);
        }
    }

    std::string m_response;
    Mode m_mode;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Guards m_received alone. The response and the mode are set before the thread starts and do
    // not change afterwards, so they are read without it.
    mutable std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

// Without a length the client learns where the body ends only from the connection closing, which
// serve() does after sending. For example, status 200 with body "one" announces a Content-Length
// of 3.
std::string httpResponse(int status, const std::string& body, bool withLength = true) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nConnection: close\r\n";
    if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Polls the way the main loop does, one frame at a time, until the request is done.
void runUntilDone(const WebRequest& request) {
    // The limit turns a request that hangs into a test failure instead of a test run that never
    // ends.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
        WebClient::instance().pollAll();
        std::this_thread::sleep_for(1ms);
    }
    // A failed ASSERT leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(request.isDone()) << request.url() << " never finished";
}

// A port that refuses connections: bound for a moment, then released without listening.
int closedPort() {
    // Once the socket is closed nothing listens on its port, so a connection attempt gets a
    // refusal rather than running into a timeout.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Through the default transport: the fetch helper, and curl inside it.
class CurlWebTest : public ::testing::Test {
  protected:
    // Null brings back the default transport, whatever transport was installed before.
    void SetUp() override { WebClient::instance().setTransport(nullptr); }
};

TEST_F(CurlWebTest, SuccessfulGetReturnsTheBody) {
    CannedServer server(httpResponse(200, "ads=on\n"));
    auto request = WebRequest::get(server.url("/switch?game=1"));
    // False however quick the server is, because a result appears only at a poll.
    EXPECT_FALSE(request->isDone());
    runUntilDone(*request);
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->text(), "ads=on\n");
    EXPECT_TRUE(request->error().empty());
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);

    const std::string received = server.received();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the received text begins with the request line.
    EXPECT_EQ(received.rfind("GET /switch?game=1 HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_EQ(received.find("Cookie:"), std::string::npos);
    EXPECT_EQ(received.find("Authorization:"), std::string::npos);
}

TEST_F(CurlWebTest, ErrorStatusIsDoneButNotSucceeded) {
    // 204 stands among the errors to show that success does not mean 200 alone. It is sent without
    // a body, as HTTP demands for that status.
    for (int status : {204, 404, 500}) {
        SCOPED_TRACE(status);
        CannedServer server(httpResponse(status, status == 204 ? "" : "nope"));
        auto request = WebRequest::get(server.url());
        runUntilDone(*request);
        EXPECT_EQ(request->status(), status);
        EXPECT_EQ(request->succeeded(), status == 204);
        // The error text is empty exactly when the request succeeded, so an HTTP error status
        // carries a message too.
        EXPECT_EQ(request->error().empty(), status == 204) << request->error();
    }
}

TEST_F(CurlWebTest, BodyCapIsEnforced) {
    struct Case {
        const char* name;
        std::size_t bodyBytes;
        bool withLength;  // without it the size is only known while the body arrives
        bool fits;
    };
    // The cap is 1024 bytes and inclusive: a body of 1024 passes and one of 5000 does not. With a
    // Content-Length the excess is known before the body arrives; without one it shows only by
    // counting the bytes as they come in.
    const Case cases[] = {
        {"announced too long", 5000, true, false},
        {"too long, no length given", 5000, false, false},
        {"much too long, no length given", 300'000, false, false},
        {"exactly the cap", 1024, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(httpResponse(200, std::string(c.bodyBytes, 'x'), c.withLength));
        WebRequestOptions options;
        options.maxBodyBytes = 1024;
        auto request = WebRequest::get(server.url(), options);
        runUntilDone(*request);
        EXPECT_EQ(request->succeeded(), c.fits) << request->error();
        if (c.fits) {
            EXPECT_EQ(request->text().size(), c.bodyBytes);
        } else {
            // A body over the cap is dropped whole; the caller does not get its first 1024 bytes.
            EXPECT_TRUE(request->text().empty());
            EXPECT_NE(request->error().find("larger than 1024"), std::string::npos) << request->error();
        }
    }
}

TEST_F(CurlWebTest, EndlessBodyIsCutOffAtTheCap) {
    // The header announces no length and the body never ends, so counting is what has to stop it.
    // The server leaves its sending loop when the client hangs up.
    CannedServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", CannedServer::Mode::endless);
    WebRequestOptions options;
    options.totalTimeout = 5s;  // the cap must end it long before this
    auto request = WebRequest::get(server.url(), options);
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    // A timeout would fail the request as well; the message shows that it was the cap.
    EXPECT_NE(request->error().find("larger than"), std::string::npos) << request->error();
}

TEST_F(CurlWebTest, DefaultCapIs64KiB) {
    // That is 65537 bytes, one more than 64 KiB, with no cap set in the options.
    CannedServer server(httpResponse(200, std::string(64 * 1024 + 1, 'x')));
    auto request = WebRequest::get(server.url());
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
}

TEST_F(CurlWebTest, RefusedConnectionFails) {
    auto request = WebRequest::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    // Status 0 means that no HTTP response arrived at all.
    EXPECT_EQ(request->status(), 0);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, TotalTimeoutEndsASilentServer) {
    // The connection itself succeeds and then nothing follows, so it is the total timeout that has
    // to end the request, not the one for connecting.
    CannedServer server("", CannedServer::Mode::silent);
    WebRequestOptions options;
    options.totalTimeout = 300ms;
    auto request = WebRequest::get(server.url(), options);
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, OtherSchemesAndCredentialsAreRefused) {
    // Covers other schemes in small and capital letters, addresses without a usable scheme, a user
    // name and password before the host, and the empty address.
    const char* refused[] = {
        "file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1/",          "gopher://127.0.0.1/",
        "127.0.0.1:80/",      "/etc/passwd",        "http://user:pw@127.0.0.1/", ""};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        auto request = WebRequest::get(url);
        EXPECT_FALSE(request->isDone());  // results appear at a poll, as for any request
        request->poll();
        ASSERT_TRUE(request->isDone());
        EXPECT_FALSE(request->succeeded());
        EXPECT_TRUE(request->text().empty());
        EXPECT_FALSE(request->error().empty());
    }
    std::string reason;
    // The explicit length of 23 keeps the NUL and the text after it in the string. Built from the
    // literal alone, it would end after 17 characters and the check would never see the rest.
    EXPECT_FALSE(isAllowedWebAddress(std::string("http://127.0.0.1/\0@evil", 23), reason));
    // The scheme is compared without regard to case, so capital letters are accepted here just as
    // they are refused for file above.
    EXPECT_TRUE(isAllowedWebAddress("HTTPS://example.org/path?q=1", reason)) << reason;
}

TEST_F(CurlWebTest, RedirectToAnotherSchemeIsRefused) {
    // The first address is a permitted one, so the refusal has to come while the redirect is being
    // followed, after the check on the requested address has passed.
    CannedServer server(
        "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    auto request = WebRequest::get(server.url());
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    // This text is found in a usual /etc/passwd, so seeing it would mean that the local file had
    // been read.
    EXPECT_EQ(request->text().find("root:"), std::string::npos);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, RedirectWithinHttpIsFollowed) {
    // Built first because its port, known only once it listens, goes into the other server's
    // Location header.
    CannedServer target(httpResponse(200, "moved here"));
    CannedServer server("HTTP/1.1 301 Moved\r\nLocation: " + target.url("/new") +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto request = WebRequest::get(server.url("/old"));
    runUntilDone(*request);
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->text(), "moved here");
}

TEST_F(CurlWebTest, SeveralRequestsRunSideBySide) {
    // This server gets two of the three requests and answers them one after the other.
    CannedServer first(httpResponse(200, "one"));
    CannedServer second(httpResponse(200, "two"));
    auto a = WebRequest::get(first.url());
    auto b = WebRequest::get(second.url());
    // Dropped by its owner: the client keeps it alive until the transfer ends.
    WebRequest::get(first.url());
    // Counts a, b and the request whose handle was dropped at once.
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 3u);
    runUntilDone(*a);
    runUntilDone(*b);
    EXPECT_EQ(a->text(), "one");
    EXPECT_EQ(b->text(), "two");
    // No handle is left to ask whether the dropped request is done, so the loop watches the
    // client's count instead.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (WebClient::instance().requestsInFlight() > 0 && std::chrono::steady_clock::now() < deadline)
        WebClient::instance().pollAll();
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
}

// ---- Process transport -------------------------------------------------------------------------

// Runs the transport against helpers written as small shell scripts, to see what it makes of
// helpers that misbehave.
class ProcessWebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "hm-fetch-XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
        // directory afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The transport goes first, so that helpers still running are ended before the directory
        // with their scripts is deleted.
        WebClient::instance().setTransport(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string writeHelper(const std::string& name, const std::string& script) {
        std::string path = dir + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the script
        // is complete before it can be run.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    static void useHelper(const std::string& path) {
        // Applies to requests made from here on; requests still in flight on the old transport
        // fail.
        WebClient::instance().setTransport(std::make_unique<ProcessWebTransport>(path));
    }

    std::string dir;
};

TEST_F(ProcessWebTest, HelperOutputIsParsedStrictly) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;  // a part of the error; null: succeeds with the body
        const char* body = "";
    };
    // A good helper writes either "status", a three-digit number and a line feed followed by the
    // body, or "error", a reason and a line feed with nothing after it, and then exits with 0. The
    // doubled backslashes leave the escapes to the shell's printf. In the cap case exec makes the
    // endless writer take over the shell's own process. In the last case the output ends 0.3
    // seconds before the process does, and the request must still succeed.
    const Case cases[] = {
        {"error line", "printf 'error host not found\\n'", "host not found"},
        {"body past the cap", "printf 'status 200\\n'; exec yes", "response body larger than 1024 bytes"},
        {"unknown header", "printf 'stat 200\\nhi'", "no valid header"},
        {"status of four digits", "printf 'status 2000\\n'", "no valid header"},
        {"status ending in CR LF", "printf 'status 200\\r\\nok'", "no valid header"},
        {"header without a line end", "printf 'status 200'", "no valid header"},
        {"endless header", "exec head -c 100000 /dev/zero", "no valid header"},
        {"empty error", "printf 'error \\n'", "no valid header"},
        {"bytes after an error", "printf 'error bad\\nmore'", "no valid header"},
        {"control byte in an error", "printf 'error a\\033b\\n'", "no valid header"},
        {"no output", "exit 0", "no valid header"},
        {"failing exit", "printf 'status 200\\nok'; exit 3", "fetch helper exited with status 3"},
        {"killed", "kill -9 $$", "fetch helper died from signal 9"},
        {"closes its output before it exits", "printf 'status 200\\nlate'; exec >&-; sleep 0.3", nullptr,
         "late"},
    };
    // Gives each case a script file of its own, so no script is overwritten.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useHelper(writeHelper("helper" + std::to_string(index++), c.script));
        WebRequestOptions options;
        options.maxBodyBytes = 1024;
        // Nothing is fetched from this address, because the scripts ignore their arguments.
        auto request = WebRequest::get("http://example.org/", options);
        runUntilDone(*request);
        if (c.error) {
            EXPECT_FALSE(request->succeeded());
            // Holds even for the helper that wrote a valid answer and then exited with 3: its body
            // is not handed on.
            EXPECT_TRUE(request->text().empty());
            EXPECT_NE(request->error().find(c.error), std::string::npos) << request->error();
        } else {
            EXPECT_TRUE(request->succeeded()) << request->error();
            EXPECT_EQ(request->text(), c.body);
        }
    }
}

TEST_F(ProcessWebTest, HelperGetsAnArgumentVectorAndNoInput) {
    // The script prints its arguments one to a line and then the name of whatever its standard
    // input is connected to.
    useHelper(writeHelper("echo-args", R"(printf 'status 200\n'
for arg in "$@"; do printf '%s\n' "$arg"; done
readlink /proc/self/fd/0)"));
    // Full of characters a shell would split on, expand or run. It has to come back as one
    // unchanged line, which shows that the address reaches the helper as a single argument.
    const std::string url = "http://example.org/a;b$(touch${IFS}x)'q\"`id`|&>";
    WebRequestOptions options;
    options.maxBodyBytes = 2048;
    options.connectTimeout = 1500ms;
    options.totalTimeout = 2500ms;
    // Our own input is a pipe for the while, so a helper that inherited it would show.
    int savedInput = ::dup(STDIN_FILENO);
    int input[2];
    // Close-on-exec keeps the two pipe ends themselves out of the helper. The copy that dup2 puts
    // on standard input does not carry that flag, so it would be inherited unless the transport
    // replaced it.
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ::dup2(input[0], STDIN_FILENO);
    auto request = WebRequest::get(url, options);
    ::dup2(savedInput, STDIN_FILENO);
    for (int fd : {savedInput, input[0], input[1]}) ::close(fd);
    runUntilDone(*request);
    EXPECT_TRUE(request->succeeded()) << request->error();
    // Times are passed as whole milliseconds, so 1500ms becomes 1500. The "--" ends the options,
    // and the last line shows that the helper's input is /dev/null and not the pipe.
    EXPECT_EQ(request->text(),
              "--max-bytes\n2048\n--connect-timeout-ms\n1500\n--total-timeout-ms\n2500\n--\n" + url +
                  "\n/dev/null\n");
}

TEST_F(ProcessWebTest, MissingHelperFailsTheRequest) {
    useHelper(dir + "/no-such-helper");
    auto request = WebRequest::get("http://example.org/");
    // A helper that cannot be started is reported like any other failure, at the next poll and not
    // from get().
    EXPECT_FALSE(request->isDone());
    request->poll();
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_NE(request->error().find("cannot start the fetch helper " + dir + "/no-such-helper"),
              std::string::npos)
        << request->error();
    // The system's own reason is part of the message as well.
    EXPECT_NE(request->error().find("No such file"), std::string::npos) << request->error();
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
}

TEST_F(ProcessWebTest, PollingNeverWaitsForTheHelper) {
    useHelper(writeHelper("slow", "sleep 0.5; printf 'status 200\\nslow'"));
    auto request = WebRequest::get("http://example.org/");
    auto before = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 3; ++frame) request->poll();
    // The helper sleeps for 500 ms before it writes, so polls that waited for its output could not
    // stay under 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_FALSE(request->isDone());
    runUntilDone(*request);
    EXPECT_EQ(request->text(), "slow");
}

TEST_F(ProcessWebTest, ReplacingTheTransportKillsAndReapsItsHelpers) {
    const std::string pidFile = dir + "/pid";
    // The shell writes down its own pid, and exec then runs sleep under that same pid, so the
    // number in the file names the process that has to be killed.
    useHelper(writeHelper("stuck", "printf '%s\\n' $$ > " + pidFile + "; exec sleep 30"));
    auto request = WebRequest::get("http://example.org/");
    pid_t pid = 0;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pid == 0 && std::chrono::steady_clock::now() < deadline) {
        request->poll();
        // While the file is missing or still empty the extraction fails and leaves pid at 0, which
        // keeps the loop going.
        std::ifstream(pidFile) >> pid;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(pid, 0) << "the helper never started";

    WebClient::instance().setTransport(nullptr);
    // Already done without another poll: replacing the transport settles its requests before it
    // returns.
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    // Reaped, not left a zombie: the pid names no process of ours any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    // Signal 0 sends nothing and only looks the process up. A zombie would still be found, so
    // ESRCH shows that the helper was waited for as well.
    EXPECT_EQ(errno, ESRCH);
}

// The helper's own command line: what it writes and how it exits.
struct HelperRun {
    // Stays -1 when the pipe or the process could not be created, and is also -1 when a signal
    // ended the helper.
    int exitCode = -1;
    std::string output;
};

HelperRun runFetchHelper(std::vector<std::string> args) {
    // The program path goes in before the pointers are collected, because a later insertion could
    // move the strings and leave argv pointing at old memory.
    args.insert(args.begin(), HM_FETCH_HELPER);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    // With close-on-exec the helper keeps the write end only as its standard output, made by the
    // dup2 action below.
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Our own write end is closed right after this. While it stayed open, the read loop would
    // never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    HelperRun run;
    if (spawned != 0) {
        ::close(fds[0]);
        return run;
    }
    char buffer[4096];
    // Everything is read before waiting for the exit. The other way round, a helper with more
    // output than the pipe holds would block on writing and never finish.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(WebFetchHelperTest, CommandLine) {
    CannedServer server(httpResponse(200, "hello"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // what stdout holds; for --help, how it starts
    };
    // A faulty command line exits with 2 and leaves stdout empty. A well-formed one exits with 0
    // even if the fetch fails, and the failure is then the "error" line on stdout. After "--" even
    // "--help" is taken as an address. The body "hello" has 5 bytes, so a limit of 4 refuses it
    // and a limit of 5 lets it through.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: hushmoor-fetch"},
        {{}, 2, ""},
        {{"--max-bytes", "ten", server.url()}, 2, ""},
        {{"--max-bytes", "-1", server.url()}, 2, ""},
        {{"--total-timeout-ms"}, 2, ""},
        {{"--proxy", "x", server.url()}, 2, ""},
        {{server.url(), server.url()}, 2, ""},
        {{"ftp://127.0.0.1/"}, 0, "error scheme ftp is not allowed (only http and https)\n"},
        {{"--", "--help"}, 0, "error address has no scheme\n"},
        {{"--max-bytes", "4", server.url()}, 0, "error response body larger than 4 bytes\n"},
        {{"--max-bytes", "5", "--connect-timeout-ms", "2000", "--total-timeout-ms", "5000", server.url()},
         0,
         "status 200\nhello"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        HelperRun run = runFetchHelper(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.args == std::vector<std::string>{"--help"}) {
            // Only the beginning of the help text is compared, so its details may change freely.
            EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << run.output;
        } else {
            EXPECT_EQ(run.output, c.output);
        }
    }
}

// ---- Canned transport --------------------------------------------------------------------------

class CannedWebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto owned = std::make_unique<CannedWebTransport>();
        canned = owned.get();
        WebClient::instance().setTransport(std::move(owned));
    }
    void TearDown() override { WebClient::instance().setTransport(nullptr); }

    // Borrowed: the WebClient owns the transport, so this pointer is good only until the transport
    // is replaced.
    CannedWebTransport* canned = nullptr;
};

TEST_F(CannedWebTest, RequestsFinishWithTheChosenAnswers) {
    canned->setResponse("https://example.org/switch", 200, "1");
    canned->setResponse("https://example.org/gone", 410, "gone");
    canned->setFailure("https://example.org/down", "host unreachable");

    auto ok = WebRequest::get("https://example.org/switch");
    auto gone = WebRequest::get("https://example.org/gone");
    auto down = WebRequest::get("https://example.org/down");
    auto unexpected = WebRequest::get("https://example.org/other");
    auto refused = WebRequest::get("file:///etc/passwd");
    EXPECT_FALSE(ok->isDone());
    // The answers are already there and not held back, so a single poll finishes all five
    // requests.
    WebClient::instance().pollAll();

    EXPECT_TRUE(ok->succeeded());
    EXPECT_EQ(ok->text(), "1");
    EXPECT_FALSE(gone->succeeded());
    EXPECT_EQ(gone->status(), 410);
    // An error status keeps its body, unlike a response over the cap, which loses it.
    EXPECT_EQ(gone->text(), "gone");
    EXPECT_FALSE(down->succeeded());
    EXPECT_EQ(down->error(), "host unreachable");
    EXPECT_FALSE(unexpected->succeeded());
    // An address without a prepared answer fails, and its error names the address so that the gap
    // in the test is easy to find.
    EXPECT_NE(unexpected->error().find("https://example.org/other"), std::string::npos);
    EXPECT_FALSE(refused->succeeded());
    // The refused address never reached the transport.
    EXPECT_EQ(canned->requestedUrls(),
              (std::vector<std::string>{"https://example.org/switch", "https://example.org/gone",
                                        "https://example.org/down", "https://example.org/other"}));
}

TEST_F(CannedWebTest, HeldRequestsWaitAndTheCapStillHolds) {
    canned->setResponse("http://example.org/big", 200, std::string(100, 'x'));
    canned->setHeld(true);
    WebRequestOptions options;
    // One byte less than the prepared body of 100, so the cap applies to canned answers too.
    options.maxBodyBytes = 99;
    auto request = WebRequest::get("http://example.org/big", options);
    // Polling makes no difference while answers are held back; the request stays pending in the
    // transport.
    for (int frame = 0; frame < 3; ++frame) request->poll();
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(canned->pendingCount(), 1u);

    canned->setHeld(false);
    request->poll();
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_TRUE(request->text().empty());
}

TEST_F(CannedWebTest, ReplacingTheTransportFailsRequestsInFlight) {
    canned->setHeld(true);
    auto request = WebRequest::get("http://example.org/");
    // This destroys the transport that canned points to, so canned is not used again in this test.
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
}

}  // namespace
}  // namespace hm
