// hushmoor-fetch: one GET for the game, in a process of its own, so libcurl and TLS (and their
// memory) stay out of the game. The game runs it once per request (ProcessWebTransport).
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "platform/web/WebRequest.h"
#include "platform/web/curl/CurlWebTransport.h"

namespace {

// Error lines stay well under what the game reads as a header.
constexpr std::size_t kMaxErrorText = 512;

void printHelp() {
    std::puts(
        "usage: hushmoor-fetch [options] URL\n"
        "Fetches one http or https address and writes one line, 'status CODE' followed by the body,\n"
        "or 'error TEXT', to stdout. Exit 0 when it reported a result, 2 on bad usage.\n"
        "\n"
        "options:\n"
        "  --max-bytes N            a longer body is an error (default 65536)\n"
        "  --connect-timeout-ms N   time to set up the connection (default 10000)\n"
        "  --total-timeout-ms N     time for the whole transfer, redirects included (default 30000)\n"
        "  --help                   this text");
}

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

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if constexpr (std::is_signed_v<Number>) return value >= 0;
    return true;
}

int usage(const std::string& message) {
    std::fprintf(stderr, "hushmoor-fetch: %s (see --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    hm::WebRequestOptions options;
    std::string url;
    bool haveUrl = false;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!optionsDone && (arg == "--help" || arg == "-h")) {
            printHelp();
            return 0;
        }
        if (!optionsDone && arg == "--") {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && arg.starts_with("-")) {
            if (arg != "--max-bytes" && arg != "--connect-timeout-ms" && arg != "--total-timeout-ms")
                return usage("unknown option " + std::string(arg));
            if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
            std::string_view text = argv[++i];
            if (arg == "--max-bytes") {
                if (!parseNumber(text, options.maxBodyBytes))
                    return usage("--max-bytes needs a whole number of bytes");
                continue;
            }
            long milliseconds = 0;
            if (!parseNumber(text, milliseconds))
                return usage(std::string(arg) + " needs a whole number of milliseconds");
            (arg == "--connect-timeout-ms" ? options.connectTimeout : options.totalTimeout) =
                std::chrono::milliseconds(milliseconds);
            continue;
        }
        if (haveUrl) return usage("only one address is fetched");
        url = arg;
        haveUrl = true;
    }
    if (!haveUrl) return usage("no address given");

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
