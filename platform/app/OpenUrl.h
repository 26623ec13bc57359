#pragma once
#include <memory>
#include <string>
#include <vector>

namespace hm {

// Hands a web address to the system's handler (the browser, the store app). Backends only ever
// receive addresses that passed openAddress's check.
class AddressOpener {
  public:
    virtual ~AddressOpener() = default;
    // True when the system took the address.
    virtual bool open(const std::string& address) = 0;
};

// Without a desktop (tests, hushmoor-sim): remembers every address and writes it to the log.
class RecordingAddressOpener : public AddressOpener {
  public:
    bool open(const std::string& address) override;
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

// Opens an https address with the installed opener. Anything else (other schemes, addresses that
// do not parse, user names or passwords in the address, control characters) is refused with a
// log line and never reaches the system. True when the opener took it.
bool openAddress(const std::string& address);
// The https check openAddress makes; false with the reason.
bool isOpenableAddress(const std::string& address, std::string& reason);

// The process-wide opener. Until one is installed it is a RecordingAddressOpener.
AddressOpener& addressOpener();
// Installs an opener (nullptr puts back a fresh RecordingAddressOpener).
void setAddressOpener(std::unique_ptr<AddressOpener> opener);

}  // namespace hm
