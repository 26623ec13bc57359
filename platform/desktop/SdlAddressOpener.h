#pragma once
#include "platform/app/OpenUrl.h"

namespace hm {

// Opens addresses with the desktop's own handler through SDL (no shell in between).
class SdlAddressOpener : public AddressOpener {
  public:
    bool open(const std::string& address) override;
};

}  // namespace hm
