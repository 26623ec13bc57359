#pragma once
#include <array>
#include <limits>
#include <string>

#include "platform/widgets/Widget.h"

namespace hm {

// An on-screen stick. Its rectangle is the base; while a pointer holds it, the pointer's offset
// from the base's centre over the radius gives two axes in -1..1 (right and up positive, kept
// inside the unit circle), written to the engine's input under the configured names. Let go,
// hidden or cancelled, both axes go back to 0.
class Joystick : public Widget {
  public:
    std::string horizontalAxis = "Horizontal";  // the look stick uses "Horizontal1"
    std::string verticalAxis = "Vertical";      // the look stick uses "Vertical1"
    float radius = 0;        // canvas units of travel for full deflection; 0: half the base's smaller side
    Widget* knob = nullptr;  // optional: moved to follow the pointer (anchor it at the base's centre)

    Vec2 axes() const { return axes_; }
    bool held() const { return pointer_ != kNoPointer; }
    // The knob's offset from the base's centre, in canvas units.
    Vec2 knobOffset() const { return axes_ * travel_; }

    bool handlesPointer() const override { return true; }
    void pointerPressed(const PointerEvent& e) override;
    void pointerDragged(const PointerEvent& e) override;
    void pointerReleased(const PointerEvent& e) override;
    void pointerCancelled(int pointerId) override;
    void onDisabled() override;

  private:
    static constexpr int kNoPointer = std::numeric_limits<int>::min();
    void follow(const PointerEvent& e);
    void letGo();
    void write();
    int pointer_ = kNoPointer;
    Vec2 axes_{0};
    float travel_ = 0;  // radius used for the last placement, canvas units
};

// A patch of screen that turns dragging into look movement: while a pointer is down on it, the
// pixels it moves are added as this frame's delta to the engine's swipe input (its own input
// manager), right and up positive. Several pointers add up.
class SwipeArea : public Widget {
  public:
    std::string horizontalAxis = "Horizontal1";  // the virtual axes the amounts go to
    std::string verticalAxis = "Vertical1";

    bool held() const { return count_ > 0; }

    bool handlesPointer() const override { return true; }
    void pointerPressed(const PointerEvent& e) override;
    void pointerDragged(const PointerEvent& e) override;
    void pointerReleased(const PointerEvent& e) override;
    void pointerCancelled(int pointerId) override;
    void onDisabled() override { count_ = 0; }

  private:
    static constexpr size_t kMaxPointers = 10;
    bool holds(int pointerId) const;
    void forget(int pointerId);
    std::array<int, kMaxPointers> pointers_{};
    size_t count_ = 0;
};

}  // namespace hm
