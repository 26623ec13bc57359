// The preference file reader. What it accepts must come back bit for bit after a write and a read.
#include <bit>
#include <cstdlib>

#include "platform/prefs/Preferences.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool sameBits(const hm::MemoryPreferences::Table& a, const hm::MemoryPreferences::Table& b) {
    // Checked first, because the loop below tests only i against its end and j must not run past
    // b's.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.index() != j->second.index()) return false;
        if (const float* f = std::get_if<float>(&i->second)) {
            // Compared as bits, since == would take 0.0 and -0.0 as equal and a NaN as different
            // from itself.
            if (std::bit_cast<uint32_t>(*f) != std::bit_cast<uint32_t>(std::get<float>(j->second))) return false;
        } else if (std::get<int>(i->second) != std::get<int>(j->second)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Refused input is a normal result and ends the run. Accepted input must format to text that is
// accepted again with the same values, or the abort reports it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hm::MemoryPreferences::Table values;
    std::string problem;
    if (!hm::parsePreferences(hm::fuzz::text(data, size), values, problem)) return 0;
    hm::MemoryPreferences::Table again;
    if (!hm::parsePreferences(hm::formatPreferences(values), again, problem) || !sameBits(values, again))
        std::abort();
    return 0;
}
