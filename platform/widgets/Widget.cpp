/*
 * Works out where widgets lie and how controls look. rectInCanvas climbs to the nearest canvas or
 * widget and applies layoutIn on the way back down; rectOnScreen then converts the result to
 * pixels with the canvas scale. InteractiveWidget computes its look on demand from its flags and
 * the one focus pointer shared by all controls.
 */
#include "platform/widgets/Widget.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"

namespace hm {

float Canvas::scaleFor(float screenWidth, float screenHeight) const {
    // Written as a negation so that a NaN size also falls back to 1, and no zero reaches the
    // divisions or logarithms below.
    if (!(screenWidth > 0 && screenHeight > 0 && referenceResolution.x > 0 && referenceResolution.y > 0))
        return 1;
    // Blend in log space, so a window twice as wide and half as high keeps scale 1 at 0.5.
    float byWidth = std::log2(screenWidth / referenceResolution.x);
    float byHeight = std::log2(screenHeight / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // For a 1920x1080 reference and a 3840x1080 window the logs are 1 and 0, so a match of 0.5
    // gives 2^0.5, about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

Vec2 Canvas::sizeInUnits(float screenWidth, float screenHeight) const {
    float scale = scaleFor(screenWidth, screenHeight);
    return Vec2(std::max(screenWidth, 0.0f), std::max(screenHeight, 0.0f)) / scale;
}

Canvas* Widget::canvas() const {
    return object().getComponentInParent<Canvas>();
}

float Widget::scaleFor(float screenWidth, float screenHeight) const {
    Canvas* c = canvas();
    return c ? c->scaleFor(screenWidth, screenHeight) : 1.0f;
}

Rect Widget::layoutIn(const Rect& parent) const {
    Vec2 origin = parent.min();
    Vec2 span(parent.width, parent.height);
    Vec2 lowAnchor = origin + anchorMin * span;
    Vec2 highAnchor = origin + anchorMax * span;
    // In a parent 800 wide, anchors 0 and 1 with size -100 give 700; with pivot 0.5 and position 0
    // the left edge lands at 50. A size that would go negative stops at 0.
    Vec2 extent = glm::max(highAnchor - lowAnchor + size, Vec2(0));
    Vec2 pivotPoint = lowAnchor + (highAnchor - lowAnchor) * pivot + position;
    Vec2 low = pivotPoint - pivot * extent;
    return Rect{low.x, low.y, extent.x, extent.y};
}

Rect Widget::rectInCanvas(float screenWidth, float screenHeight) const {
    const Object& own = object();
    auto canvasRect = [&](const Canvas& c) {
        Vec2 units = c.sizeInUnits(screenWidth, screenHeight);
        return Rect{0, 0, units.x, units.y};
    };
    // A widget on the canvas's own object is laid out in the canvas.
    if (const Canvas* c = own.getComponent<Canvas>()) return layoutIn(canvasRect(*c));
    for (const Object* p = own.parent(); p; p = p->parent()) {
        // The canvas is checked before the widget, so children of the canvas's own object are laid
        // out in the full canvas, as WidgetInput::hitIn also does.
        if (const Canvas* c = p->getComponent<Canvas>()) return layoutIn(canvasRect(*c));
        if (const Widget* w = p->getComponent<Widget>())
            return layoutIn(w->rectInCanvas(screenWidth, screenHeight));
    }
    // No canvas: one canvas unit is one pixel.
    return layoutIn(Rect{0, 0, std::max(screenWidth, 0.0f), std::max(screenHeight, 0.0f)});
}

Rect Widget::rectOnScreen(float screenWidth, float screenHeight) const {
    return canvasToScreen(rectInCanvas(screenWidth, screenHeight), scaleFor(screenWidth, screenHeight),
                          screenHeight);
}

bool Widget::containsScreenPoint(Vec2 pixel, float screenWidth, float screenHeight) const {
    return rectOnScreen(screenWidth, screenHeight).contains(pixel);
}

const char* visualStateName(VisualState s) {
    switch (s) {
        case VisualState::Normal:
            return "normal";
        case VisualState::Highlighted:
            return "highlighted";
        case VisualState::Pressed:
            return "pressed";
        case VisualState::Disabled:
            return "disabled";
    }
    return "?";
}

InteractiveWidget::~InteractiveWidget() {
    if (focus_ == this) focus_ = nullptr;
}

// The order is the priority: a disabled control never looks pressed, and a pressed one does not
// look highlighted.
VisualState InteractiveWidget::visualState() const {
    if (!interactable) return VisualState::Disabled;
    if (pressedLook()) return VisualState::Pressed;
    if (hovered() || (hasKeyboardFocus() && focusShown_)) return VisualState::Highlighted;
    return VisualState::Normal;
}

// With the pointer id cleared, a late release no longer matches and Toggle does not flip; it can
// also take a new press once shown again.
void InteractiveWidget::onDisabled() {
    // Hidden controls forget their presses. Hover stays: WidgetInput ends it at the pointer's
    // next event, or keeps it if the control is shown again before then.
    pressPointer_ = kNoPointer;
    pressOver_ = false;
    pressedByCode_ = false;
}

}  // namespace hm
