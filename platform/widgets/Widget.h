#pragma once
#include <limits>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace hm {

// Two-number fields travel in scene data as a vector (its z is ignored) or as a list of two numbers.
template <>
struct FieldTraits<Vec2> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Value get(const Vec2& v) { return Vec3(v.x, v.y, 0); }
    static bool set(Vec2& f, const Value& v, std::string&) {
        if (auto* x = std::get_if<Vec3>(&v)) return f = Vec2(x->x, x->y), true;
        if (auto* list = std::get_if<std::vector<float>>(&v); list && list->size() == 2)
            return f = Vec2((*list)[0], (*list)[1]), true;
        return false;
    }
};

// An axis-aligned rectangle. In canvas units its origin is the lower-left corner (y up);
// on screen it is in pixels from the window's top-left corner (y down), as pointers report.
struct Rect {
    float x = 0, y = 0;           // lower-left corner in canvas units; top-left corner on screen
    float width = 0, height = 0;  // never negative

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The edges at the lower coordinates are inside, the others are not, so neighbours never share
    // a point. Pointers are tested in screen pixels (left and top edges inside).
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// A rectangle in canvas units placed on a screen this many pixels high, at this many pixels per unit.
inline Rect canvasToScreen(const Rect& r, float scale, float screenHeight) {
    return Rect{r.x * scale, screenHeight - (r.y + r.height) * scale, r.width * scale, r.height * scale};
}

// The root of an interface layout: it covers the whole window and scales canvas units to pixels
// so a layout made for the reference resolution fits any window size and aspect.
class Canvas : public Component {
  public:
    Vec2 referenceResolution{1920, 1080};  // canvas units that exactly fill a window of this many pixels
    float matchWidthOrHeight = 0.5f;       // 0: scale follows the width, 1: the height, between: a blend
    int sortOrder = 0;                     // higher draws on top and is hit first

    // Pixels per canvas unit for a window of this size.
    float scaleFor(float screenWidth, float screenHeight) const;
    // The canvas's own size in canvas units for a window of this size.
    Vec2 sizeInUnits(float screenWidth, float screenHeight) const;
};

// What a widget hears of a pointer (mouse is pointer 0, touches are the others).
struct PointerEvent {
    int pointerId = 0;
    Vec2 position{0};    // screen pixels, from the top-left, y down
    Vec2 delta{0};       // pixels moved since this pointer's previous event
    Vec2 screenSize{0};  // pixels
    // The pointer is over the widget that receives the event (for a drag or a release: over the
    // widget it pressed).
    bool over = false;
};

// The base of every interface element: a rectangle laid out in its parent's rectangle.
//
// Layout, all in canvas units (y up): the anchors pick a point or a span of the parent's
// rectangle (0..1 of it); size is added to that span (so with anchors that meet it is the whole
// size); position moves the pivot away from its place between the anchors; the pivot (0..1 of
// this rectangle) is the point that sits there. The parent is the first widget on the nearest
// parent object that has one, or the canvas, whichever comes first; objects without widgets
// between them pass the layout through.
class Widget : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent rectangle, lower-left
    Vec2 anchorMax{0.5f, 0.5f};  // 0..1 of the parent rectangle, upper-right
    Vec2 pivot{0.5f, 0.5f};      // 0..1 of this rectangle
    Vec2 position{0, 0};         // canvas units from the anchors' point to the pivot
    Vec2 size{100, 100};         // canvas units added to the anchors' span
    bool raycastTarget = true;   // pointers hit it (and it blocks what lies under it)

    // The canvas this widget is laid out on (nullptr when there is none above it).
    Canvas* canvas() const;
    // Pixels per canvas unit (1 without a canvas).
    float scaleFor(float screenWidth, float screenHeight) const;
    // The final rectangle in canvas units (lower-left origin) for a window of this size.
    Rect rectInCanvas(float screenWidth, float screenHeight) const;
    // The final rectangle in screen pixels (top-left origin) for a window of this size.
    Rect rectOnScreen(float screenWidth, float screenHeight) const;
    bool containsScreenPoint(Vec2 pixel, float screenWidth, float screenHeight) const;
    // This widget's rectangle inside a parent rectangle (both in canvas units).
    Rect layoutIn(const Rect& parent) const;

    // Pointer handling, driven by WidgetInput. A widget that handles pointers gets the presses
    // that land on it or on its plain child widgets (labels, icons).
    virtual bool handlesPointer() const { return false; }
    virtual void pointerEntered(const PointerEvent&) {}
    virtual void pointerLeft(const PointerEvent&) {}
    virtual void pointerPressed(const PointerEvent&) {}
    // Only from the pointer that pressed it, until that pointer is released.
    virtual void pointerDragged(const PointerEvent&) {}
    virtual void pointerReleased(const PointerEvent&) {}
    // The pointer went away without a release (scene change, input reset).
    virtual void pointerCancelled(int pointerId) {}
};

// How a control looks, for drawing.
enum class VisualState { Normal, Highlighted, Pressed, Disabled };
const char* visualStateName(VisualState s);

// A widget the player operates: button, toggle, slider.
class InteractiveWidget : public Widget {
  public:
    bool interactable = true;  // false: greyed out and deaf to pointers and clicks

    ~InteractiveWidget() override;
    // The control keyboard and gamepad act on (one in the whole process, as there is one player),
    // nullptr when none; a control that goes away lets go of it.
    static InteractiveWidget* keyboardFocus() { return focus_; }
    static void setKeyboardFocus(InteractiveWidget* w) { focus_ = w; }
    // Whether the focus is drawn: not while the player uses touch.
    static bool keyboardFocusShown() { return focus_ && focusShown_; }
    static void showKeyboardFocus(bool on) { focusShown_ = on; }
    bool hasKeyboardFocus() const { return focus_ == this; }

    VisualState visualState() const;
    bool hovered() const { return hoverCount_ > 0; }
    // Held down by a pointer that is still over it (or pressed by code).
    bool pressedLook() const { return (pressPointer_ != kNoPointer && pressOver_) || pressedByCode_; }

    bool handlesPointer() const override { return true; }
    void pointerEntered(const PointerEvent&) override { ++hoverCount_; }
    void pointerLeft(const PointerEvent&) override {
        if (hoverCount_ > 0) --hoverCount_;
    }
    void onDisabled() override;

  protected:
    static constexpr int kNoPointer = std::numeric_limits<int>::min();
    // Shown, enabled and interactable.
    bool usable() const { return interactable && isActiveAndEnabled(); }

    static inline InteractiveWidget* focus_ = nullptr;
    static inline bool focusShown_ = true;

    int hoverCount_ = 0;
    int pressPointer_ = kNoPointer;  // the pointer holding it down
    bool pressOver_ = false;         // that pointer is over it
    bool pressedByCode_ = false;
};

}  // namespace hm
