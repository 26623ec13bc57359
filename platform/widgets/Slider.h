#pragma once

#include "platform/widgets/Listeners.h"
#include "platform/widgets/Widget.h"

namespace hm {

class Registry;

// A horizontal slider, filled from the left. The value always lies between the minimum and the
// maximum (whichever is lower counts as the low end) and is a whole number when asked: every set
// clamps it, and so does every change of the limits. Listeners hear every actual change, with
// the new value, in the order they were added; setting the value it already has is silent.
// Pressing and dragging a pointer on it sets the value from the pointer's horizontal position.
class Slider : public InteractiveWidget {
  public:
    ListenerList<float> valueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float value() const { return value_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setValue(float v);
    void setValueWithoutNotify(float v);
    void setWholeNumbers(bool on);
    // 0..1 from the low end to the high end (the filled part, for drawing).
    float normalizedValue() const;
    void setNormalizedValue(float t);
    // Sets the value from where a screen pixel lies along the slider. False, doing nothing, when
    // the slider is hidden or not interactable.
    bool setValueFromScreenPoint(Vec2 pixel, float screenWidth, float screenHeight);

    void pointerPressed(const PointerEvent& e) override;
    void pointerDragged(const PointerEvent& e) override;
    void pointerReleased(const PointerEvent& e) override;
    void pointerCancelled(int pointerId) override;

    // Fields may be written from outside (scene data in any order, scripts): they are settled at
    // creation as the starting state, and later as a change.
    void onCreate() override { settle(false); }
    void onEnabled() override { settle(true); }
    void onUpdate() override { settle(true); }

  private:
    friend void registerWidgetTypes(Registry&);
    void settle(bool notify);
    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
    bool wholeNumbers_ = false;
    float reported_ = 0;  // the value listeners last heard of
};

}  // namespace hm
