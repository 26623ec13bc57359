#pragma once
#include "platform/core/Engine.h"

namespace hm {

// Advances web requests in flight once per frame, before any step, so a routine waiting for one
// sees it finished in the same frame. Installs itself in the engine for its lifetime.
class WebPolling : public Subsystem {
  public:
    explicit WebPolling(Engine& engine);
    ~WebPolling() override;
    WebPolling(const WebPolling&) = delete;
    WebPolling& operator=(const WebPolling&) = delete;

    void beginFrame() override;

  private:
    Engine& engine_;
};

}  // namespace hm
