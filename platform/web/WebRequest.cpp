/*
 * Takes a web request from address check to result. WebRequest::get hands each new request to the
 * one WebClient, which either sets it aside as refused or keeps it in flight and starts it on the
 * transport. pollAll then publishes refusals and lets the transport report through finish or fail.
 * Transports get plain references, so the client's shared pointers keep requests alive until they
 * are done. A canned transport can stand in, answering from a table by URL.
 */
#include "platform/web/WebRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/web/ProcessWebTransport.h"

namespace hm {

// ---- Request -----------------------------------------------------------------------------------

WebRequest::WebRequest(Passkey, std::string url, WebRequestOptions options)
    : m_url(std::move(url)), m_options(options) {}

// A refused address also yields a request rather than null; its error counts once a later poll
// marks it done.
std::shared_ptr<WebRequest> WebRequest::get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(Passkey{}, std::move(url), options);
    WebClient::instance().start(request);
    return request;
}

// Advances every request of the shared client, not just this one.
void WebRequest::poll() {
    WebClient::instance().pollAll();
}

// The first result wins: once a request is done, later calls to finish or fail change nothing.
void WebTransport::finish(WebRequest& request, long status, std::string body) {
    if (request.m_done) return;
    request.m_done = true;
    request.m_status = status;
    // Holds every transport to the cap. A body of exactly the cap passes; one byte more leaves the
    // status set but no text, and the request does not count as responded.
    if (body.size() > request.m_options.maxBodyBytes) {
        request.m_error = bodyTooLargeText(request.m_options.maxBodyBytes);
        return;
    }
    request.m_responded = true;
    request.m_text = std::move(body);
    // A 404 still counts as a response and keeps its body, but also gets the error "HTTP status
    // 404".
    if (status < 200 || status >= 300) request.m_error = "HTTP status " + std::to_string(status);
}

std::string WebTransport::bodyTooLargeText(std::size_t cap) {
    return "response body larger than " + std::to_string(cap) + " bytes";
}

void WebTransport::fail(WebRequest& request, std::string error) {
    if (request.m_done) return;
    request.m_done = true;
    // An empty reason is replaced, so a failed request always has an error text.
    request.m_error = error.empty() ? std::string("request failed") : std::move(error);
}

// ---- Address check -----------------------------------------------------------------------------

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The port after the host's ':'; decimal, 1-65535.
bool isValidPort(std::string_view port) {
    // Five digits keep the value at 99999 or less, so the sum cannot overflow; "65536" passes here
    // and fails the range test below.
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

const char* allowedRedirectSchemes(std::string_view url) {
    // Six characters are enough to tell "https" from anything longer: "httpsx:" is cut to "httpsx"
    // and does not match.
    std::string scheme(url.substr(0, std::min(url.find(':'), std::size_t(6))));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return scheme == "https" ? "https" : "http,https";
}

// Checks run from the whole address inwards, and the first failure sets the reason; on success the
// reason is left untouched.
bool isAllowedWebAddress(std::string_view url, std::string& reason) {
    // Checked on the whole address, so nothing after the host can end a line or an argument
    // (or cut the address short, as a NUL would in C code).
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would be negative and land in the control
        // character test.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            reason = "address contains spaces or control characters";
            return false;
        }
        if (byte >= 0x80) {
            reason = "address contains non-ASCII characters";
            return false;
        }
    }
    std::size_t colon = url.find(':');
    std::string_view scheme = url.substr(0, colon);
    auto isSchemeChar = [](char c) {
        return isAsciiLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    };
    // "example.com/a" has no colon and fails here, while "localhost:8080" passes with "localhost"
    // as its scheme and is refused by the next test.
    if (colon == std::string_view::npos || scheme.empty() || !isAsciiLetter(scheme[0]) ||
        !std::all_of(scheme.begin(), scheme.end(), isSchemeChar)) {
        reason = "address has no scheme";
        return false;
    }
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower != "http" && lower != "https") {
        reason = "scheme " + lower + " is not allowed (only http and https)";
        return false;
    }
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        reason = "address has no \"//\" after the scheme";
        return false;
    }
    rest.remove_prefix(2);
    // The authority ends at the first '/', '?' or '#', so an '@' in a path or query is not taken
    // for credentials.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials never travel in our requests.
    if (authority.find('@') != std::string_view::npos) {
        reason = "address carries a user name or password";
        return false;
    }
    std::string_view host;
    std::string_view afterHost;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            reason = "IPv6 host has no closing bracket";
            return false;
        }
        // inet_pton needs a terminated string, hence the copy. For "[::1]:8080" the literal is
        // "::1", the host "[::1]" and the rest ":8080".
        std::string literal(authority.substr(1, close - 1));
        in6_addr parsed{};
        if (::inet_pton(AF_INET6, literal.c_str(), &parsed) != 1) {
            reason = "IPv6 host is not a valid address";
            return false;
        }
        host = authority.substr(0, close + 1);
        afterHost = authority.substr(close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
        afterHost = authority.substr(host.size());
        auto isNameChar = [](char c) { return isAsciiLetter(c) || isDigit(c) || c == '.' || c == '-'; };
        if (!std::all_of(host.begin(), host.end(), isNameChar)) {
            reason = "host may hold only letters, digits, dots and hyphens";
            return false;
        }
    }
    if (host.empty()) {
        reason = "address has no host";
        return false;
    }
    // Also refuses a bare colon, as in "a.com:", and stray text after a bracket, as in "[::1]x".
    if (!afterHost.empty() && (afterHost[0] != ':' || !isValidPort(afterHost.substr(1)))) {
        reason = "port must be a number from 1 to 65535";
        return false;
    }
    return true;
}

// ---- Client ------------------------------------------------------------------------------------

WebClient& WebClient::instance() {
    static WebClient client;
    return client;
}

WebTransport& WebClient::transport() {
    // Created on first use, so a transport set earlier avoids the default one; after setTransport
    // with null, the default comes back here.
    if (!m_transport) m_transport = std::make_unique<ProcessWebTransport>();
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
    // Stored before the start, so the request outlives the transport's reference even if the
    // caller drops its own pointer.
    m_inFlight.push_back(request);
    transport().start(*request);
}

void WebClient::pollAll() {
    // Comes before the early return, so refused requests finish even when nothing is in flight.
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
        // A request that is already done keeps its result; the others are failed, not restarted on
        // the new transport.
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
    // poll tells a failure by its non-empty error, so an empty one is replaced to keep it from
    // reading as a response.
    m_answers.insert_or_assign(std::move(url), Answer{0, {}, error.empty() ? "failed" : std::move(error)});
}

void CannedWebTransport::start(WebRequest& request) {
    m_requested.push_back(request.url());
    m_pending.push_back(&request);
}

void CannedWebTransport::poll() {
    // While held, requests stay pending and are answered by the first poll after that.
    if (m_held) return;
    // The list is emptied before answering, so a request started meanwhile would wait for the next
    // poll. Answers are looked up now, so one set after the start still counts.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (WebRequest* request : pending) {
        auto found = m_answers.find(request->url());
        if (found == m_answers.end()) {
            fail(*request, "no canned response for " + request->url());
        } else if (!found->second.error.empty()) {
            fail(*request, found->second.error);
        } else {
            // Passes a copy of the body, so the same URL can be answered again.
            finish(*request, found->second.status, found->second.body);
        }
    }
}

}  // namespace hm
