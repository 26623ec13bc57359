/*
 * Keeps a slider's value within its limits and tells listeners when it changes. Setters and
 * pointer events store a raw value and then go through settle, which corrects it and compares it
 * with the one last reported. One pointer at a time owns a drag, from press to release or cancel.
 */
#include "platform/widgets/Slider.h"

#include <algorithm>
#include <cmath>

namespace hm {

void Slider::settle(bool notify) {
    float low = std::min(minValue_, maxValue_);
    float high = std::max(minValue_, maxValue_);
    // NaN would pass through the clamp, so the last settled value stands in for it.
    float v = std::isnan(value_) ? reported_ : value_;
    v = std::clamp(v, low, high);
    if (wholeNumbers_) {
        // With limits 0.4 and 2.6, a value of 2.6 rounds to 3, is too high and comes back to 2.
        // With 0.2 and 0.8 no whole number fits, and the result is 0.2.
        v = std::round(v);
        // Rounding may leave limits that are not whole numbers themselves.
        if (v < low) v = std::ceil(low);
        if (v > high) v = std::floor(high);
        if (v < low) v = low;  // no whole number between them
    }
    value_ = v;
    if (v == reported_) return;
    // Stored before the listeners run, so one that sets the same value again from inside its call
    // ends at the comparison above instead of recursing.
    reported_ = v;
    if (notify) valueChanged.invoke(v);
}

void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    minValue_ = v;
    settle(true);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    maxValue_ = v;
    settle(true);
}

void Slider::setValue(float v) {
    value_ = v;
    settle(true);
}

// The silent change still counts as reported, so the settle in the next update does not announce
// it late.
void Slider::setValueWithoutNotify(float v) {
    value_ = v;
    settle(false);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    settle(true);
}

float Slider::normalizedValue() const {
    float low = std::min(minValue_, maxValue_);
    float high = std::max(minValue_, maxValue_);
    return high > low ? (value_ - low) / (high - low) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
    float low = std::min(minValue_, maxValue_);
    float high = std::max(minValue_, maxValue_);
    setValue(low + std::clamp(t, 0.0f, 1.0f) * (high - low));
}

bool Slider::setValueFromScreenPoint(Vec2 pixel, float screenWidth, float screenHeight) {
    if (!usable()) return false;
    Rect r = rectOnScreen(screenWidth, screenHeight);
    setNormalizedValue(r.width > 0 ? (pixel.x - r.x) / r.width : 0.0f);
    return true;
}

void Slider::pointerPressed(const PointerEvent& e) {
    if (!usable() || pressPointer_ != kNoPointer) return;
    pressPointer_ = e.pointerId;
    pressOver_ = true;  // looks pressed for the whole drag, wherever the pointer goes
    setValueFromScreenPoint(e.position, e.screenSize.x, e.screenSize.y);
}

void Slider::pointerDragged(const PointerEvent& e) {
    if (e.pointerId == pressPointer_) setValueFromScreenPoint(e.position, e.screenSize.x, e.screenSize.y);
}

void Slider::pointerReleased(const PointerEvent& e) {
    if (e.pointerId != pressPointer_) return;
    setValueFromScreenPoint(e.position, e.screenSize.x, e.screenSize.y);
    pressPointer_ = kNoPointer;
    pressOver_ = false;
}

// The value stays where the drag left it; only the press is let go.
void Slider::pointerCancelled(int pointerId) {
    if (pointerId != pressPointer_) return;
    pressPointer_ = kNoPointer;
    pressOver_ = false;
}

}  // namespace hm
