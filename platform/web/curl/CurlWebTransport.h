#pragma once
#include <memory>

#include "platform/web/WebRequest.h"

namespace hm {

// Carries requests with libcurl: http and https only (redirects too), TLS verified, the body capped
// while it arrives. Only hushmoor-fetch links it, so TLS and its libraries stay out of the game.
std::unique_ptr<WebTransport> makeCurlWebTransport();

}  // namespace hm
