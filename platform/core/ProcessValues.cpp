/*
 * Looks up named process-wide values and resets them; an unknown name gives null, and entries
 * without a reset function are skipped.
 */
#include "platform/core/ProcessValues.h"

namespace hm {

ProcessValues& ProcessValues::global() {
    static ProcessValues v;
    return v;
}

const ProcessValues::Entry* ProcessValues::find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

void ProcessValues::resetAll() {
    for (auto& [name, e] : entries_)
        if (e.reset) e.reset();
}

}  // namespace hm
