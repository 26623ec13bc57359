/*
 * Carries web requests on one libcurl multi handle, so many transfers advance on the calling
 * thread without blocking it. start() gives each request a Transfer record with its own easy
 * handle and adds that to the multi handle; poll() drives them all, and complete() reports each
 * ended one through finish() or fail(). Clearing a record's request pointer marks it as finished,
 * and poll() drops such records last. libcurl keeps raw pointers to a record, so it must stay at
 * one address while its easy handle lives.
 */
#include "platform/web/curl/CurlWebTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hm {

namespace {

class CurlTransport final : public WebTransport {
  public:
    CurlTransport() {
        // libcurl's global set-up must come before its other calls and is shared by the process,
        // so several transports run it just once.
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
    }

    // Each easy handle leaves the multi handle before it is freed, and the multi handle goes last,
    // the order libcurl requires. Requests still unfinished get no result from here.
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
        // A failed set-up never leaves the easy handle in the multi handle, so freeing it is
        // enough. The null handle together with the kept error text is what poll() recognises as a
        // failed start.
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
        // Null when curl_multi_init() failed; setUp() then refused every request, and the loop
        // above has already failed them.
        if (m_multi) {
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE,
                                  reinterpret_cast<char**>(&transfer));
                // The result is passed by value because complete() removes the easy handle, after
                // which libcurl no longer keeps the message valid.
                if (transfer) complete(*transfer, message->data.result);
            }
        }
        // Erasing waits until both loops are over, so neither walks a vector that is shrinking.
        std::erase_if(m_transfers, [](const auto& transfer) { return transfer->request == nullptr; });
    }

  private:
    struct Transfer {
        WebRequest* request = nullptr;  // null once finished
        // Owned by this record; null after a failed set-up and after complete().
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
        // The stored body never exceeds the cap, so the subtraction cannot wrap below zero. With a
        // cap of 65536 and 65000 bytes held, a chunk of 536 still fits and one of 537 aborts.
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
        // Remembers any failure: once ok is false, later successes cannot turn it back to true.
        auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
        set(curl_easy_setopt(easy, CURLOPT_URL, transfer.request->url().c_str()));
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                             allowedRedirectSchemes(transfer.request->url())));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
        set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(options.connectTimeout.count())));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count())));
        // Refuses a body announced too long before any of it arrives; receive() catches the rest.
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap)));
        // No signals (the program's own handlers stay untouched), no ~/.netrc, no cookie engine.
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
        // Checked before the general error, because an abort from receive() also ends with a
        // failing result, whose write-error text would hide the real cause.
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            fail(*transfer.request, bodyTooLargeText(transfer.cap));
        } else if (result != CURLE_OK) {
            std::string detail =
                transfer.errorText[0] ? transfer.errorText.data() : curl_easy_strerror(result);
            fail(*transfer.request, detail);
        } else {
            // A status such as 404 also lands here, since libcurl reports it as a completed
            // transfer unless told otherwise.
            finish(*transfer.request, status, std::move(transfer.body));
        }
        curl_multi_remove_handle(m_multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        transfer.request = nullptr;
    }

    CURLM* m_multi = nullptr;
    // Held by pointer so that growing the vector does not move the records libcurl points to.
    std::vector<std::unique_ptr<Transfer>> m_transfers;
};

}  // namespace

std::unique_ptr<WebTransport> makeCurlWebTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace hm
