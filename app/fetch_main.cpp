// hushmoor-fetch: one GET for the game, in a process of its own, so libcurl and TLS (and their
// memory) stay out of the game. The game runs it once per request (ProcessWebTransport).
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app/CommandLine.h"
#include "platform/web/WebRequest.h"
#include "platform/web/curl/CurlWebTransport.h"

namespace {

// Error lines stay well under what the game reads as a header.
constexpr std::size_t kMaxErrorText = 512;

bool writeAll(std::string_view data) {
    while (!data.empty()) {
        ssize_t wrote = ::write(STDOUT_FILENO, data.data(), data.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// One line of printable text, whatever the transfer reported.
std::string errorLine(std::string_view text) {
    std::string line = "error ";
    for (char c : text.substr(0, kMaxErrorText)) line += (c >= 0x20 && c < 0x7f) ? c : ' ';
    if (text.empty()) line += "request failed";
    return line + '\n';
}

int usage(const std::string& message) {
    std::fprintf(stderr, "hushmoor-fetch: %s (see --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    hm::WebRequestOptions options;
    long connectMs = options.connectTimeout.count(), totalMs = options.totalTimeout.count();
    std::vector<std::string> addresses;
    hm::CommandLine cli(
        "hushmoor-fetch", "[options] URL",
        "Fetches one http or https address and writes one line, 'status CODE' followed by the body,\n"
        "or 'error TEXT', to stdout. Exit 0 when it reported a result, 2 on bad usage.");
    cli.integer("--max-bytes", "N", "a longer body is an error (default 65536)", options.maxBodyBytes);
    cli.integer("--connect-timeout-ms", "N", "time to set up the connection (default 10000)", connectMs, 0L);
    cli.integer("--total-timeout-ms", "N", "time for the whole transfer, redirects included (default 30000)",
                totalMs, 0L);
    cli.operands(addresses);
    if (auto exitCode = cli.parse(argc, argv)) return *exitCode;
    if (addresses.empty()) return usage("no address given");
    if (addresses.size() > 1) return usage("only one address is fetched");
    const std::string& url = addresses.front();
    options.connectTimeout = std::chrono::milliseconds(connectMs);
    options.totalTimeout = std::chrono::milliseconds(totalMs);

    std::string reason;
    if (!hm::isAllowedWebAddress(url, reason)) return writeAll(errorLine(reason)) ? 0 : 1;

    hm::WebClient::instance().setTransport(hm::makeCurlWebTransport());
    auto request = hm::WebRequest::get(url, options);
    // Nothing else to do here: the short sleep only keeps the loop from spinning.
    while (!request->isDone()) {
        hm::WebClient::instance().pollAll();
        if (!request->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    long status = request->status();
    bool written = request->hasResponse() && status >= 100 && status <= 599
                       ? writeAll("status " + std::to_string(status) + '\n') && writeAll(request->text())
                       : writeAll(errorLine(request->error()));
    return written ? 0 : 1;
}
