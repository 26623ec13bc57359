/*
 * Carries web requests over the browser's fetch. Starting a request opens a numbered slot on the
 * page and pairs its id with the request; the fetch's promise fills that slot later. Polling finds
 * slots marked done, copies the result into C++ memory, releases the slot and then ends the
 * request through finish or fail.
 */
#include "platform/browser/BrowserWebTransport.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

// The page side: each transfer is a slot in Module.hmFetches, filled in by the fetch's promise and
// read here from the main loop.
// clang-format off
EM_JS(int, hm_fetch_start, (const char* url, int timeoutMs), {
    const address = UTF8ToString(url);
    const fetches = Module.hmFetches || (Module.hmFetches = {next: 1, slots: {}});
    const id = fetches.next++;
    const slot = fetches.slots[id] = {done: false, status: 0, body: null, error: ""};
    const abort = new AbortController();
    const timer = setTimeout(function() { abort.abort(); }, timeoutMs);
    fetch(address, {method: "GET", redirect: "follow", credentials: "omit", cache: "no-store", signal: abort.signal})
        .then(function(response) {
            if (address.startsWith("https:") && !response.url.startsWith("https:"))
                throw new Error("redirected from https to " + response.url.split(":")[0]);
            // An HTTP error such as 404 does not reject the fetch, so it counts as a response and
            // reaches finish with its status.
            slot.status = response.status;
            return response.arrayBuffer();
        })
        .then(function(buffer) { slot.body = new Uint8Array(buffer); })
        .catch(function(e) {
            // The text must never be empty, because hm_fetch_state tells failure from success by
            // it alone.
            slot.error = (abort.signal.aborted ? "timed out" : String((e && e.message) || e)) || "failed";
        })
        .finally(function() { clearTimeout(timer); slot.done = true; });
    return id;
});

// 0 while running, 1 a response arrived, 2 failed.
EM_JS(int, hm_fetch_state, (int id), {
    const slot = Module.hmFetches.slots[id];
    if (!slot || !slot.done) return 0;
    return slot.error ? 2 : 1;
});

EM_JS(int, hm_fetch_status, (int id), { return Module.hmFetches.slots[id].status; });
EM_JS(int, hm_fetch_length, (int id), { return Module.hmFetches.slots[id].body.length; });
EM_JS(void, hm_fetch_copy, (int id, char* out), { HEAPU8.set(Module.hmFetches.slots[id].body, out); });
// The string is allocated on the C heap, so the caller frees it.
EM_JS(char*, hm_fetch_error, (int id), { return allocateUTF8(Module.hmFetches.slots[id].error); });
EM_JS(void, hm_fetch_release, (int id), { delete Module.hmFetches.slots[id]; });
// clang-format on

namespace hm {

BrowserWebTransport::~BrowserWebTransport() {
    for (auto& t : m_transfers) hm_fetch_release(t.id);
}

// Only a pointer to the request is kept, so it must stay alive until poll ends it.
void BrowserWebTransport::start(WebRequest& request) {
    m_transfers.push_back(
        {&request, hm_fetch_start(request.url().c_str(), int(request.options().totalTimeout.count()))});
}

void BrowserWebTransport::poll() {
    for (size_t i = 0; i < m_transfers.size();) {
        // A copy, since the erase below would invalidate a reference.
        Transfer t = m_transfers[i];
        const int state = hm_fetch_state(t.id);
        if (state == 0) {
            ++i;
            continue;
        }
        // The next transfer slides into index i, so i advances only past transfers still running.
        m_transfers.erase(m_transfers.begin() + long(i));
        if (state == 1) {
            std::string body(size_t(hm_fetch_length(t.id)), '\0');
            if (!body.empty()) hm_fetch_copy(t.id, body.data());
            const long status = hm_fetch_status(t.id);
            hm_fetch_release(t.id);
            finish(*t.request, status, std::move(body));
        } else {
            char* error = hm_fetch_error(t.id);
            std::string text = error ? error : "failed";
            std::free(error);
            hm_fetch_release(t.id);
            fail(*t.request, std::move(text));
        }
    }
}

}  // namespace hm
