#pragma once
#include <vector>

#include "platform/web/WebRequest.h"

namespace hm {

// Requests through the page's fetch: the browser does the connection, TLS and redirects; the body
// is handed over once it has all arrived. An https request that ends on a plain http address fails,
// as it does on the desktop. Cross-origin pages must allow the game's origin (CORS), or the
// request fails.
class BrowserWebTransport final : public WebTransport {
  public:
    ~BrowserWebTransport() override;
    void start(WebRequest& request) override;
    void poll() override;

  private:
    struct Transfer {
        WebRequest* request;
        int id;  // the page's handle
    };
    std::vector<Transfer> m_transfers;
};

}  // namespace hm
