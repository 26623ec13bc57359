/*
 * Checks which web addresses a request may use and which schemes a redirect may then lead to.
 * Tables of addresses go through isAllowedWebAddress, which returns the verdict and explains a
 * refusal in its second argument. The refused ones are matched against part of that reason, so an
 * address turned down on the wrong grounds fails as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/web/WebRequest.h"

namespace hm {
namespace {

using namespace std::string_view_literals;

TEST(WebAddressTest, AbsoluteHttpAndHttpsAddressesAreAllowed) {
    // Schemes count in any letter case. Ports 1 and 65535 are the two ends of the allowed range,
    // and a query or fragment may follow the host without a slash.
    const char* allowed[] = {
        "http://example.org",
        "https://hushmoor.example.com/Hushmoor_android_0608.html",
        "HTTPS://Example.ORG/path?q=1#part",
        "HtTp://127.0.0.1:8080/a/b",
        "http://a-b.example:1/?x=%20&y",
        "https://example.org:65535",
        "http://example.org?q",
        "http://example.org#part",
        "http://example.org/mail@example.org",  // '@' past the host is only path
        "http://[::1]:8443/",
        "http://[2001:db8::7]/x",
        "http://[::ffff:127.0.0.1]",
    };
    for (const char* url : allowed) {
        std::string reason;
        EXPECT_TRUE(isAllowedWebAddress(url, reason)) << url << ": " << reason;
    }
}

TEST(WebAddressTest, EverythingElseIsRefusedWithItsReason) {
    struct Case {
        // A view keeps its length, so the entry with a zero byte in the middle reaches the check
        // whole; as a plain C string it would end at that byte.
        std::string_view url;
        const char* reason;  // a part of the reason given
    };
    const Case cases[] = {
        {"", "no scheme"},
        {"/etc/passwd", "no scheme"},
        {"127.0.0.1:80/", "no scheme"},
        {"ht_tp://example.org/", "no scheme"},
        {"file:///etc/passwd", "scheme file is not allowed"},
        {"FTP://example.org/", "scheme ftp is not allowed"},
        {"javascript:alert(1)", "scheme javascript is not allowed"},
        {"http:example.org", "\"//\""},
        {"http:/example.org", "\"//\""},
        {"http://", "no host"},
        {"http:///path", "no host"},
        {"http://:80/", "no host"},
        {"http://user:pw@127.0.0.1/", "user name or password"},
        {"http://user@example.org/", "user name or password"},
        {"http://@example.org/", "user name or password"},
        {"http://a b/", "spaces or control characters"},
        {"http://example.org/a b", "spaces or control characters"},
        {"http://example.org/\r\nX-Injected: 1", "spaces or control characters"},
        {"http://example.org/\ta", "spaces or control characters"},
        {"http://127.0.0.1/\0@evil"sv, "spaces or control characters"},
        {"http://example.org/\x7f", "spaces or control characters"},
        {"http://h\xc3\xa9.example/", "non-ASCII"},
        {"http://exa_mple.org/", "letters, digits, dots and hyphens"},
        {"http://evil.example\\.good.example/", "letters, digits, dots and hyphens"},
        {"http://[::1/", "closing bracket"},
        {"http://[not:v6]/", "IPv6 host is not a valid address"},
        {"http://[fe80::1%25eth0]/", "IPv6 host is not a valid address"},
        {"http://[]/", "IPv6 host is not a valid address"},
        {"http://[::1]x/", "port"},
        {"http://example.org:0/", "port"},
        {"http://example.org:65536/", "port"},
        {"http://example.org:/", "port"},
        {"http://example.org:80a/", "port"},
        {"http://example.org:-1/", "port"},
        {"http://example.org:1:2/", "port"},
    };
    for (const auto& c : cases) {
        // Names the address in any failure below, since the loop shares the same two checks for
        // the whole table.
        SCOPED_TRACE(std::string(c.url));
        std::string reason;
        EXPECT_FALSE(isAllowedWebAddress(c.url, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(WebAddressTest, AnHttpsRequestIsRedirectedOnlyToHttps) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"https://example.org/switch", "https"},
        {"HTTPS://example.org/", "https"},
        {"http://example.org/", "http,https"},
        {"HtTp://127.0.0.1:8080/", "http,https"},
    };
    // A request begun over http may move to either scheme, but one begun over https must not drop
    // to http. The upper-case entry shows that the scheme's letter case makes no difference.
    for (const auto& [url, schemes] : cases) EXPECT_EQ(allowedRedirectSchemes(url), schemes) << url;
}

}  // namespace
}  // namespace hm
