/*
 * Keeps content errors in reporting order and formats them only when they are read out.
 */
#include "content/ContentDiagnostics.h"

namespace hm {

std::string ContentMessage::format() const {
    // A line of zero or less is left out: "a.txt: bad", not "a.txt:0: bad".
    if (line > 0) return file + ":" + std::to_string(line) + ": " + text;
    return file + ": " + text;
}

void ContentDiagnostics::error(const std::string& file, int line, std::string text) {
    messages_.push_back({file, line, std::move(text)});
}

void ContentDiagnostics::appendFormatted(std::vector<std::string>& out) const {
    for (auto& m : messages_) out.push_back(m.format());
}

std::string ContentDiagnostics::joined() const {
    std::string all;
    for (auto& m : messages_) {
        // Newlines only separate messages, so none trails; no errors give an empty string.
        if (!all.empty()) all += '\n';
        all += m.format();
    }
    return all;
}

}  // namespace hm
