#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

struct WebRequestOptions {
    std::chrono::milliseconds connectTimeout{10'000};  // to set up the connection
    std::chrono::milliseconds totalTimeout{30'000};    // for the whole transfer, redirects included
    std::size_t maxBodyBytes = 64 * 1024;              // a longer body fails the request
};

class WebTransport;

// One GET. Create with get(); it runs while the main loop calls WebClient::pollAll() (or poll()),
// never blocking and without a thread of its own. The result is visible once isDone().
class WebRequest {
    struct Passkey {};

  public:
    // Starts a GET of an http or https address. Any other address fails at the first poll.
    static std::shared_ptr<WebRequest> get(std::string url, WebRequestOptions options = {});

    WebRequest(Passkey, std::string url, WebRequestOptions options);
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Advances every transfer in flight; the same as WebClient::instance().pollAll().
    void poll();
    bool isDone() const { return m_done; }
    // Done, a response arrived and its status is 2xx.
    bool succeeded() const { return m_done && m_error.empty() && m_status >= 200 && m_status < 300; }
    // Done, and a response within the cap arrived: status() and text() are the server's.
    bool hasResponse() const { return m_done && m_responded; }
    long status() const { return m_status; }              // HTTP status; 0 when none arrived
    const std::string& text() const { return m_text; }    // the body (also for error statuses)
    const std::string& error() const { return m_error; }  // why it failed; empty on success
    const std::string& url() const { return m_url; }
    const WebRequestOptions& options() const { return m_options; }

  private:
    friend class WebTransport;
    friend class WebClient;

    std::string m_url;
    WebRequestOptions m_options;
    bool m_done = false;
    bool m_responded = false;
    long m_status = 0;
    std::string m_text;
    std::string m_error;
};

// What carries requests: by default a helper process per request (ProcessWebTransport.h), a
// canned one in tests. A transport finishes each started request through finish() or fail(), from
// inside poll() only.
class WebTransport {
  public:
    virtual ~WebTransport() = default;
    // Takes on a request; it stays alive (held by the client) until it is finished.
    virtual void start(WebRequest& request) = 0;
    // Advances transfers without blocking.
    virtual void poll() = 0;

  protected:
    // A response arrived. A body over the request's cap fails it instead.
    static void finish(WebRequest& request, long status, std::string body);
    static void fail(WebRequest& request, std::string error);
    // The error of a request whose body went over its cap, the same from every transport.
    static std::string bodyTooLargeText(std::size_t cap);
};

// The process-wide owner of transfers in flight and of the transport that carries them.
class WebClient {
  public:
    static WebClient& instance();

    // Called by the main loop once per frame.
    void pollAll();
    // Installs a transport (nullptr: the helper process one). Requests still in flight on the old one fail.
    void setTransport(std::unique_ptr<WebTransport> transport);
    std::size_t requestsInFlight() const { return m_inFlight.size(); }

  private:
    friend class WebRequest;
    void start(std::shared_ptr<WebRequest> request);
    WebTransport& transport();

    std::unique_ptr<WebTransport> m_transport;
    std::vector<std::shared_ptr<WebRequest>> m_inFlight;
    std::vector<std::shared_ptr<WebRequest>> m_refused;  // failed before reaching a transport
};

// A transport without the network: each address gets the answer set for it at the next poll.
// Addresses with no answer fail, so a test notices a request it did not expect.
class CannedWebTransport : public WebTransport {
  public:
    void setResponse(std::string url, long status, std::string body);
    void setFailure(std::string url, std::string error);
    // While held, poll() finishes nothing, so a test can look at the waiting state.
    void setHeld(bool held) { m_held = held; }
    // Every address started, in order.
    const std::vector<std::string>& requestedUrls() const { return m_requested; }
    std::size_t pendingCount() const { return m_pending.size(); }

    void start(WebRequest& request) override;
    void poll() override;

  private:
    struct Answer {
        long status = 0;
        std::string body;
        std::string error;  // non-empty: fail with this
    };
    std::map<std::string, Answer, std::less<>> m_answers;
    std::vector<WebRequest*> m_pending;
    std::vector<std::string> m_requested;
    bool m_held = false;
};

// The http/https check every transport relies on: true only for an absolute http or https address
// with a host (a name of letters, digits, dots and hyphens, or an IPv6 literal in brackets), an
// optional port of 1-65535, no user name or password, and no spaces, control or non-ASCII bytes.
// Else false with a short reason.
bool isAllowedWebAddress(std::string_view url, std::string& reason);

// The schemes a request for url may be redirected to, as a comma-separated list: a request made
// over https stays on https (a redirect to plain http would hand its answer to anyone on the
// way); a plain http one may move up to https.
const char* allowedRedirectSchemes(std::string_view url);

}  // namespace hm
