#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace hm {

class TextLabel;

// A label that follows the chosen language: it holds the label's text in every language and
// shows the one for the stored "Language", looking again every 3 s, so a language picked in the
// menu reaches every label without telling any of them.
class LocalScript : public Component {
  public:
    std::vector<std::string> texts;  // one per language index 0..9
    TextLabel* label = nullptr;      // the text on this object, found when enabled

    static constexpr float kRefreshPeriod = 3;  // s of game time

    void onEnabled() override;
    // Called by name by the repeating refresh.
    void UpdateLang();
};

}  // namespace hm
