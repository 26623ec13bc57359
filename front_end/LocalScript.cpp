#include "front_end/LocalScript.h"

#include "game/SettingsKeys.h"
#include "platform/core/Object.h"
#include "platform/prefs/Preferences.h"
#include "platform/widgets/TextLabel.h"

namespace hm {

void LocalScript::onEnabled() {
    label = object().getComponent<TextLabel>();
    // One refresh at a time: showing the label again restarts it instead of adding another.
    cancelScheduledCall("UpdateLang");
    scheduleRepeatingCall("UpdateLang", 0, kRefreshPeriod);
}

void LocalScript::UpdateLang() {
    const int language = preferences().getInt(SettingsKeys::kLanguage);
    if (language < 0 || language > 9 || size_t(language) >= texts.size() || !label) return;
    // Only a real change touches the label, so the steady refresh allocates nothing.
    if (label->text != texts[size_t(language)]) label->text = texts[size_t(language)];
}

}  // namespace hm
