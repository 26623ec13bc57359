#pragma once
#include <string>
#include <vector>

namespace hm {

// One problem found in a content file.
struct ContentMessage {
    std::string file;  // as shown to the reader, e.g. "content/scenes/1.toml"
    int line = 0;      // 1-based; 0 when it concerns the whole file
    std::string text;

    std::string format() const;  // "file:line: text"
};

// Collects every problem of one build instead of stopping at the first, so a level designer
// sees the whole list in one go.
class ContentDiagnostics {
  public:
    void error(const std::string& file, int line, std::string text);
    bool empty() const { return messages_.empty(); }
    size_t count() const { return messages_.size(); }
    const std::vector<ContentMessage>& messages() const { return messages_; }
    // Every message as "file:line: text", appended to out.
    void appendFormatted(std::vector<std::string>& out) const;
    // Every message on its own line.
    std::string joined() const;

  private:
    std::vector<ContentMessage> messages_;
};

}  // namespace hm
