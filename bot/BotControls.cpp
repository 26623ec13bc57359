#include "bot/BotControls.h"

#include <algorithm>

#include "game/GameValues.h"
#include "game/SettingsKeys.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/WidgetCommands.h"

namespace hm {

namespace {
constexpr float kSwipeDivisor = 20.0f;  // the look's swipe amounts are divided by this
constexpr float kPitchShare = 0.6f;     // vertical sensitivity is this share of the setting
}  // namespace

void BotControls::setMove(const Vec2& axes) {
    engine_.input().setAxis("Horizontal", std::clamp(axes.x, -1.0f, 1.0f));
    engine_.input().setAxis("Vertical", std::clamp(axes.y, -1.0f, 1.0f));
}

bool BotControls::turn(float yawDegrees, float pitchDegrees) {
    // The look scales its input by the player's own setting; a player learns how far a swipe turns.
    const float sensitivity = preferences().getFloat(SettingsKeys::kSensitivity);
    if (sensitivity <= 0) return false;
    if (CurrentControlType == 0) {
        engine_.swipeInput().addAxisDelta("Horizontal1", yawDegrees * kSwipeDivisor / sensitivity);
        engine_.swipeInput().addAxisDelta("Vertical1", pitchDegrees * kSwipeDivisor / (sensitivity * kPitchShare));
    } else {
        engine_.input().addAxisDelta("Horizontal1", yawDegrees / sensitivity);
        engine_.input().addAxisDelta("Vertical1", pitchDegrees / (sensitivity * kPitchShare));
    }
    return true;
}

void BotControls::setRun(bool held) {
    if (held == running_) return;
    const std::string error = widgetCommand(engine_, held ? "hold" : "release", "Canvas:UIController.playControl2", "");
    // A hidden run button (hiding, caught) cannot be held; it is released when it goes.
    running_ = held && error.empty();
}

void BotControls::jump() {
    engine_.input().setButton("Jump", true);
    jumpDown_ = true;
}

std::string BotControls::click(const std::string& path) { return widgetCommand(engine_, "click", path, ""); }

bool BotControls::hold(const std::string& path) { return widgetCommand(engine_, "hold", path, "").empty(); }
bool BotControls::release(const std::string& path) { return widgetCommand(engine_, "release", path, "").empty(); }

void BotControls::beforeFrame() {
    if (jumpDown_) {
        engine_.input().setButton("Jump", false);
        jumpDown_ = false;
    }
}

void BotControls::releaseAll() {
    setMove(Vec2(0));
    setRun(false);
    running_ = false;
    beforeFrame();
}

}  // namespace hm
