#include "platform/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace hm {

namespace {
std::string tooLargeText(std::size_t cap) {
    return "response body larger than " + std::to_string(cap) + " bytes";
}
}  // namespace

// ---- Request -----------------------------------------------------------------------------------

WebRequest::WebRequest(Passkey, std::string url, WebRequestOptions options)
    : m_url(std::move(url)), m_options(options) {}

std::shared_ptr<WebRequest> WebRequest::get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(Passkey{}, std::move(url), options);
    WebClient::instance().start(request);
    return request;
}

void WebRequest::poll() {
    WebClient::instance().pollAll();
}

void WebTransport::finish(WebRequest& request, long status, std::string body) {
    if (request.m_done) return;
    request.m_done = true;
    request.m_status = status;
    if (body.size() > request.m_options.maxBodyBytes) {
        request.m_error = tooLargeText(request.m_options.maxBodyBytes);
        return;
    }
    request.m_text = std::move(body);
    if (status < 200 || status >= 300) request.m_error = "HTTP status " + std::to_string(status);
}

void WebTransport::fail(WebRequest& request, std::string error) {
    if (request.m_done) return;
    request.m_done = true;
    request.m_error = error.empty() ? std::string("request failed") : std::move(error);
}

// ---- Address check -----------------------------------------------------------------------------

namespace {
struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};
}  // namespace

bool isAllowedWebAddress(std::string_view url, std::string& reason) {
    // A NUL would cut the address short once it reaches C code.
    if (url.find('\0') != std::string_view::npos) {
        reason = "address contains a NUL byte";
        return false;
    }
    UrlHandle parsed;
    if (!parsed.handle) {
        reason = "out of memory";
        return false;
    }
    std::string copy(url);
    if (CURLUcode code = curl_url_set(parsed.handle, CURLUPART_URL, copy.c_str(), 0); code != CURLUE_OK) {
        reason = std::string("address does not parse: ") + curl_url_strerror(code);
        return false;
    }
    CurlText scheme;
    if (curl_url_get(parsed.handle, CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK || !scheme.text) {
        reason = "address has no scheme";
        return false;
    }
    std::string_view schemeText = scheme.text;
    if (schemeText != "http" && schemeText != "https") {
        reason = "scheme " + std::string(schemeText) + " is not allowed (only http and https)";
        return false;
    }
    // Credentials never travel in our requests.
    CurlText user;
    CurlText password;
    if (curl_url_get(parsed.handle, CURLUPART_USER, &user.text, 0) == CURLUE_OK ||
        curl_url_get(parsed.handle, CURLUPART_PASSWORD, &password.text, 0) == CURLUE_OK) {
        reason = "address carries a user name or password";
        return false;
    }
    return true;
}

// ---- Curl transport ----------------------------------------------------------------------------

namespace {

class CurlTransport final : public WebTransport {
  public:
    CurlTransport() {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
    }

    ~CurlTransport() override {
        for (auto& transfer : m_transfers) {
            if (transfer->easy) {
                if (m_multi) curl_multi_remove_handle(m_multi, transfer->easy);
                curl_easy_cleanup(transfer->easy);
            }
        }
        if (m_multi) curl_multi_cleanup(m_multi);
    }

    void start(WebRequest& request) override {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = &request;
        transfer->cap = request.options().maxBodyBytes;
        transfer->setupError = setUp(*transfer);
        if (!transfer->setupError.empty() && transfer->easy) {
            curl_easy_cleanup(transfer->easy);
            transfer->easy = nullptr;
        }
        m_transfers.push_back(std::move(transfer));
    }

    void poll() override {
        // Set-up failures are reported here so every request finishes inside a poll.
        for (auto& transfer : m_transfers) {
            if (!transfer->easy && !transfer->setupError.empty()) {
                fail(*transfer->request, transfer->setupError);
                transfer->request = nullptr;
            }
        }
        if (m_multi) {
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE,
                                  reinterpret_cast<char**>(&transfer));
                if (transfer) complete(*transfer, message->data.result);
            }
        }
        std::erase_if(m_transfers, [](const auto& transfer) { return transfer->request == nullptr; });
    }

  private:
    struct Transfer {
        WebRequest* request = nullptr;  // null once finished
        CURL* easy = nullptr;
        std::size_t cap = 0;
        std::string body;
        bool tooLarge = false;
        std::string setupError;
        std::array<char, CURL_ERROR_SIZE> errorText{};
    };

    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        std::size_t bytes = size * count;
        if (bytes > transfer->cap - transfer->body.size()) {
            transfer->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;  // aborts the transfer
        }
        transfer->body.append(data, bytes);
        return bytes;
    }

    // Empty on success, else what went wrong.
    std::string setUp(Transfer& transfer) {
        if (!m_multi) return "cannot start the web client";
        transfer.easy = curl_easy_init();
        if (!transfer.easy) return "cannot start a transfer";
        CURL* easy = transfer.easy;
        const WebRequestOptions& options = transfer.request->options();
        bool ok = true;
        auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
        set(curl_easy_setopt(easy, CURLOPT_URL, transfer.request->url().c_str()));
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
        set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(options.connectTimeout.count())));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count())));
        // Refuses a body announced too long before any of it arrives; receive() catches the rest.
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap)));
        // No signals (the game's own handlers stay untouched), no ~/.netrc, no cookie engine.
        set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED)));
        set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "Hushmoor"));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransport::receive));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText.data()));
        set(curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
        if (!ok) return "cannot set up the transfer";
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) return "cannot start the transfer";
        return {};
    }

    void complete(Transfer& transfer, CURLcode result) {
        if (!transfer.request) return;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            fail(*transfer.request, tooLargeText(transfer.cap));
        } else if (result != CURLE_OK) {
            std::string detail =
                transfer.errorText[0] ? transfer.errorText.data() : curl_easy_strerror(result);
            fail(*transfer.request, detail);
        } else {
            finish(*transfer.request, status, std::move(transfer.body));
        }
        curl_multi_remove_handle(m_multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        transfer.request = nullptr;
    }

    CURLM* m_multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> m_transfers;
};

}  // namespace

// ---- Client ------------------------------------------------------------------------------------

WebClient& WebClient::instance() {
    static WebClient client;
    return client;
}

WebTransport& WebClient::transport() {
    if (!m_transport) m_transport = std::make_unique<CurlTransport>();
    return *m_transport;
}

void WebClient::start(std::shared_ptr<WebRequest> request) {
    std::string reason;
    if (!isAllowedWebAddress(request->url(), reason)) {
        // Kept back until the next poll, like every other result.
        request->m_error = std::move(reason);
        m_refused.push_back(std::move(request));
        return;
    }
    m_inFlight.push_back(request);
    transport().start(*request);
}

void WebClient::pollAll() {
    for (auto& request : m_refused) request->m_done = true;
    m_refused.clear();
    if (m_inFlight.empty()) return;
    transport().poll();
    std::erase_if(m_inFlight, [](const auto& request) { return request->isDone(); });
}

void WebClient::setTransport(std::unique_ptr<WebTransport> transport) {
    // The old transport goes first: it must not touch requests once they are failed here.
    m_transport = std::move(transport);
    for (auto& request : m_inFlight) {
        if (request->m_done) continue;
        request->m_done = true;
        request->m_error = "web transport replaced";
    }
    m_inFlight.clear();
}

// ---- Canned transport --------------------------------------------------------------------------

void CannedWebTransport::setResponse(std::string url, long status, std::string body) {
    m_answers.insert_or_assign(std::move(url), Answer{status, std::move(body), {}});
}

void CannedWebTransport::setFailure(std::string url, std::string error) {
    m_answers.insert_or_assign(std::move(url), Answer{0, {}, error.empty() ? "failed" : std::move(error)});
}

void CannedWebTransport::start(WebRequest& request) {
    m_requested.push_back(request.url());
    m_pending.push_back(&request);
}

void CannedWebTransport::poll() {
    if (m_held) return;
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (WebRequest* request : pending) {
        auto found = m_answers.find(request->url());
        if (found == m_answers.end()) {
            fail(*request, "no canned response for " + request->url());
        } else if (!found->second.error.empty()) {
            fail(*request, found->second.error);
        } else {
            finish(*request, found->second.status, found->second.body);
        }
    }
}

}  // namespace hm
