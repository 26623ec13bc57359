/*
 * Polls the shared web client at each frame's start, for as long as this object lives.
 */
#include "platform/web/WebPolling.h"

#include "platform/web/WebRequest.h"

namespace hm {

WebPolling::WebPolling(Engine& engine) : engine_(engine) {
    engine_.addSubsystem(this);
}

WebPolling::~WebPolling() {
    engine_.removeSubsystem(this);
}

void WebPolling::beginFrame() {
    WebClient::instance().pollAll();
}

}  // namespace hm
