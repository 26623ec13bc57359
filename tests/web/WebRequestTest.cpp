#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/web/WebRequest.h"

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
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CannedServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::string received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

  private:
    bool waitReadable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!m_stop)
            if (::poll(&entry, 1, 20) > 0) return true;
        return false;
    }
    void serve() {
        while (waitReadable(m_socket)) {
            int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && waitReadable(client)) {
                ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                std::lock_guard lock(m_mutex);
                m_received += request;
            }
            if (m_mode == Mode::silent) {
                while (waitReadable(client) && ::read(client, buffer, sizeof buffer) > 0) {
                }
            } else {
                std::size_t sent = 0;
                while (sent < m_response.size()) {
                    ssize_t wrote =
                        ::send(client, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) break;
                    sent += static_cast<std::size_t>(wrote);
                }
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
    mutable std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

std::string httpResponse(int status, const std::string& body, bool withLength = true) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nConnection: close\r\n";
    if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Polls the way the main loop does, one frame at a time, until the request is done.
void runUntilDone(const WebRequest& request) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
        WebClient::instance().pollAll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(request.isDone()) << request.url() << " never finished";
}

// A port that refuses connections: bound for a moment, then released without listening.
int closedPort() {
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

class CurlWebTest : public ::testing::Test {
  protected:
    void SetUp() override { WebClient::instance().setTransport(nullptr); }
};

TEST_F(CurlWebTest, SuccessfulGetReturnsTheBody) {
    CannedServer server(httpResponse(200, "ads=on\n"));
    auto request = WebRequest::get(server.url("/switch?game=1"));
    EXPECT_FALSE(request->isDone());
    runUntilDone(*request);
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->text(), "ads=on\n");
    EXPECT_TRUE(request->error().empty());
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);

    const std::string received = server.received();
    EXPECT_EQ(received.rfind("GET /switch?game=1 HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_EQ(received.find("Cookie:"), std::string::npos);
    EXPECT_EQ(received.find("Authorization:"), std::string::npos);
}

TEST_F(CurlWebTest, ErrorStatusIsDoneButNotSucceeded) {
    for (int status : {204, 404, 500}) {
        SCOPED_TRACE(status);
        CannedServer server(httpResponse(status, status == 204 ? "" : "nope"));
        auto request = WebRequest::get(server.url());
        runUntilDone(*request);
        EXPECT_EQ(request->status(), status);
        EXPECT_EQ(request->succeeded(), status == 204);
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
            EXPECT_TRUE(request->text().empty());
            EXPECT_NE(request->error().find("larger than 1024"), std::string::npos) << request->error();
        }
    }
}

TEST_F(CurlWebTest, EndlessBodyIsCutOffAtTheCap) {
    CannedServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", CannedServer::Mode::endless);
    WebRequestOptions options;
    options.totalTimeout = 5s;  // the cap must end it long before this
    auto request = WebRequest::get(server.url(), options);
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_NE(request->error().find("larger than"), std::string::npos) << request->error();
}

TEST_F(CurlWebTest, DefaultCapIs64KiB) {
    CannedServer server(httpResponse(200, std::string(64 * 1024 + 1, 'x')));
    auto request = WebRequest::get(server.url());
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
}

TEST_F(CurlWebTest, RefusedConnectionFails) {
    auto request = WebRequest::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->status(), 0);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, TotalTimeoutEndsASilentServer) {
    CannedServer server("", CannedServer::Mode::silent);
    WebRequestOptions options;
    options.totalTimeout = 300ms;
    auto request = WebRequest::get(server.url(), options);
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, OtherSchemesAndCredentialsAreRefused) {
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
    EXPECT_FALSE(isAllowedWebAddress(std::string("http://127.0.0.1/\0@evil", 23), reason));
    EXPECT_TRUE(isAllowedWebAddress("HTTPS://example.org/path?q=1", reason)) << reason;
}

TEST_F(CurlWebTest, RedirectToAnotherSchemeIsRefused) {
    CannedServer server(
        "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    auto request = WebRequest::get(server.url());
    runUntilDone(*request);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->text().find("root:"), std::string::npos);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(CurlWebTest, RedirectWithinHttpIsFollowed) {
    CannedServer target(httpResponse(200, "moved here"));
    CannedServer server("HTTP/1.1 301 Moved\r\nLocation: " + target.url("/new") +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto request = WebRequest::get(server.url("/old"));
    runUntilDone(*request);
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->text(), "moved here");
}

TEST_F(CurlWebTest, SeveralRequestsRunSideBySide) {
    CannedServer first(httpResponse(200, "one"));
    CannedServer second(httpResponse(200, "two"));
    auto a = WebRequest::get(first.url());
    auto b = WebRequest::get(second.url());
    // Dropped by its owner: the client keeps it alive until the transfer ends.
    WebRequest::get(first.url());
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 3u);
    runUntilDone(*a);
    runUntilDone(*b);
    EXPECT_EQ(a->text(), "one");
    EXPECT_EQ(b->text(), "two");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (WebClient::instance().requestsInFlight() > 0 && std::chrono::steady_clock::now() < deadline)
        WebClient::instance().pollAll();
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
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
    WebClient::instance().pollAll();

    EXPECT_TRUE(ok->succeeded());
    EXPECT_EQ(ok->text(), "1");
    EXPECT_FALSE(gone->succeeded());
    EXPECT_EQ(gone->status(), 410);
    EXPECT_EQ(gone->text(), "gone");
    EXPECT_FALSE(down->succeeded());
    EXPECT_EQ(down->error(), "host unreachable");
    EXPECT_FALSE(unexpected->succeeded());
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
    options.maxBodyBytes = 99;
    auto request = WebRequest::get("http://example.org/big", options);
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
    WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(WebClient::instance().requestsInFlight(), 0u);
}

}  // namespace
}  // namespace hm
