/*
 * Checks a web address and passes it to the one opener the process shares. openAddress runs the
 * check first and asks for the opener only when it passes, so a refused address reaches the log
 * and nothing else.
 */
#include "platform/app/OpenUrl.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/web/WebRequest.h"

namespace hm {

namespace {
std::unique_ptr<AddressOpener>& installed() {
    // Built at the first call, so code running before main can already use it.
    static std::unique_ptr<AddressOpener> opener;
    return opener;
}
}  // namespace

bool RecordingAddressOpener::open(const std::string& address) {
    opened_.push_back(address);
    logLine("Open address: " + address);
    return true;
}

// Bytes are compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
// and count as control characters.
bool isOpenableAddress(const std::string& address, std::string& reason) {
    // The system handler may be a shell script or a browser's command line: nothing that could
    // end a line or an argument gets that far.
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' '; })) {
        reason = "address contains spaces or control characters";
        return false;
    }
    if (address.rfind("https://", 0) != 0) {
        reason = "only https addresses are opened";
        return false;
    }
    return isAllowedWebAddress(address, reason);
}

bool openAddress(const std::string& address) {
    std::string reason;
    if (!isOpenableAddress(address, reason)) {
        logLine("Open address refused (" + reason + "): " + address);
        return false;
    }
    return addressOpener().open(address);
}

AddressOpener& addressOpener() {
    auto& o = installed();
    if (!o) o = std::make_unique<RecordingAddressOpener>();
    return *o;
}

void setAddressOpener(std::unique_ptr<AddressOpener> opener) {
    // Destroys the previous opener, so a reference kept from addressOpener() must not be used
    // after this.
    installed() = std::move(opener);
}

}  // namespace hm
