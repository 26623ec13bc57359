/*
 * Turns the scene's active canvases into painter calls once a frame. draw() keeps the painter,
 * font, texture lookup and screen size in members that the other methods read, so those methods
 * work only from within a draw(). Canvases are walked one after another, each as a tree with a
 * parent's widgets before its children, and captions come last; what is drawn later lies over what
 * came before. Every widget is placed by its rectangle on the screen, and fixed measures such as
 * corners are multiplied by its scale.
 */
#include "platform/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Captions.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/Font.h"
#include "platform/desktop/UiPainter.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/DeviceInUse.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/TouchControls.h"
#include "platform/widgets/Widget.h"

namespace hm {

namespace {

// The numbers pass through unchanged, so the rectangle must already be in pixels from the top-left
// corner, y down.
PixelRect toPixels(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// How a control's state changes its face: a multiplier of colour and of alpha.
struct StateLook {
    float brightness, alpha;
    // Extra border width before scaling. Buttons and toggles add it to a base of 1, so at scale 1
    // a highlighted one gets 3 pixels and the others 1.
    float border;
};
StateLook lookOf(VisualState s) {
    switch (s) {
        case VisualState::Highlighted:
            return {1.25f, 1.0f, 2.0f};
        case VisualState::Pressed:
            return {0.6f, 1.0f, 0.0f};
        case VisualState::Disabled:
            return {0.55f, 0.45f, 0.0f};
        case VisualState::Normal:
            break;
    }
    return {1.0f, 1.0f, 0.0f};
}

// Brightening stops at 1 per channel: 0.85 * 1.25 = 1.0625 becomes 1. Alpha is only multiplied, so
// a disabled plate goes from 0.92 to 0.414.
Vec4 shaded(const Vec4& color, const StateLook& look) {
    return Vec4(glm::min(Vec3(color) * look.brightness, Vec3(1)), color.a * look.alpha);
}

}  // namespace

// Does not call the painter's begin() or end(); both are left to the caller. The pointers taken
// here are replaced on every call and must not be followed once the arguments are gone.
void UiRenderer::draw(const Scene& scene, UiPainter& painter, Font& font, int screenWidth, int screenHeight,
                      const TextureLookup& textures) {
    painter_ = &painter;
    font_ = &font;
    textures_ = &textures;
    width_ = float(std::max(1, screenWidth));
    height_ = float(std::max(1, screenHeight));
    canvases_.clear();
    scene.forEachObject(
        [this](Object& o) {
            if (auto* c = o.getComponent<Canvas>(); c && c->isActiveAndEnabled()) canvases_.push_back(c);
        },
        false);
    // Lowest sort order first, tree order among equals: an insertion sort of the few canvases (the
    // library's stable sort would allocate every frame).
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t k = i; k > 0 && canvases_[k]->sortOrder < canvases_[k - 1]->sortOrder; --k)
            std::swap(canvases_[k], canvases_[k - 1]);
    // The flag marks the canvas as the root of this walk; without it drawObject would stop at the
    // object's own Canvas.
    for (Canvas* c : canvases_) drawObject(c->object(), true);
    drawCaptions();
}

// Bottom centre, over the stamina bar and under the middle of the view, where no prompt sits;
// the newest caption lowest. Each on a dark strip of its own width, fading out with its line.
void UiRenderer::drawCaptions() {
    const CaptionFeed* feed = CaptionFeed::current();
    if (!feed || feed->lines().empty()) return;
    // 3.2% of the screen's height, never below 14: 35 pixels on a screen 1080 high, 14 on one 400
    // high.
    const int pixels = std::max(14, int(std::lround(height_ * 0.032f)));
    const float lineHeight = font_->lineHeight(pixels), pad = pixels * 0.45f;
    float bottom = height_ * 0.84f;
    const auto& lines = feed->lines();
    // Runs from the feed's last line to its first, with bottom as the lower edge of the next strip
    // up. The test comes before the decrement, so the unsigned index never wraps inside the loop.
    for (size_t i = lines.size(); i-- > 0;) {
        const CaptionFeed::Line& line = lines[i];
        const float alpha = line.alpha();
        // The strip stops at 90% of the screen. Wrapping is off for the text, so a longer caption
        // relies on textBox() setting it smaller.
        const float width = std::min(width_ * 0.9f, font_->measure(line.text, pixels) + 2 * pad);
        const PixelRect strip{(width_ - width) * 0.5f, bottom - lineHeight - pad, width, lineHeight + pad};
        painter_->panel(strip, Vec4(0, 0, 0, 0.62f * alpha), pad * 0.6f);
        painter_->textBox(*font_, line.text, strip, pixels, Vec4(0.96f, 0.93f, 0.86f, alpha), 0, 0, false);
        bottom = strip.y - pad * 0.4f;
    }
}

// Returning early drops the whole subtree, not just this object. A widget that is merely disabled
// is skipped alone, and the children are still drawn.
void UiRenderer::drawObject(Object& o, bool isCanvasRoot) {
    if (!o.activeSelf()) return;
    if (!touchInUse() && o.getComponent<TouchOnly>()) return;  // touch controls only in touch use
    // A canvas further down is drawn in its own turn, by its sort order.
    if (!isCanvasRoot && o.getComponent<Canvas>()) return;
    for (const auto& c : o.components())
        if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->isActiveAndEnabled()) drawWidget(*w);
    for (size_t i = 0; i < o.childCount(); ++i) drawObject(*o.child(i), false);
    // The keyboard's focus gets a bright frame over the control and what it holds.
    if (InteractiveWidget* f = InteractiveWidget::keyboardFocus();
        f && InteractiveWidget::keyboardFocusShown() && &f->object() == &o && f->isActiveAndEnabled())
        drawFocusFrame(*f);
}

// The frame lies outside the control. At scale 1 the strips are 4 thick with a gap of 4, so a 100
// by 40 control at (50, 50) gets a frame of 116 by 56 at (42, 42).
void UiRenderer::drawFocusFrame(const Widget& w) {
    const Rect rect = w.rectOnScreen(width_, height_);
    const float t = std::max(2.0f, 4 * w.scaleFor(width_, height_)), gap = t;
    const Vec4 color(1.0f, 0.78f, 0.36f, 1.0f);
    const PixelRect r{rect.x - gap - t, rect.y - gap - t, rect.width + 2 * (gap + t),
                      rect.height + 2 * (gap + t)};
    painter_->panel({r.x, r.y, r.width, t}, color);
    painter_->panel({r.x, r.y + r.height - t, r.width, t}, color);
    // The side strips start below the top one and end above the bottom one, so the corners are not
    // drawn twice.
    painter_->panel({r.x, r.y + t, t, r.height - 2 * t}, color);
    painter_->panel({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, color);
}

// The first matching type draws the widget and returns.
void UiRenderer::drawWidget(Widget& w) {
    UiPainter& p = *painter_;
    const Rect rect = w.rectOnScreen(width_, height_);
    const PixelRect r = toPixels(rect);
    if (r.width <= 0 || r.height <= 0) return;
    const float scale = w.scaleFor(width_, height_);
    const Object& o = w.object();

    if (auto* image = dynamic_cast<Image*>(&w)) {
        drawImage(*image, r, scale);
        return;
    }
    if (auto* label = dynamic_cast<TextLabel*>(&w)) {
        drawLabel(*label, r, scale);
        return;
    }

    // An Image on the same object is the control's face: it is drawn as a widget of its own, in
    // the look drawImage() takes from the control. Its presence alone counts here, enabled or not.
    const bool hasFace = o.getComponent<Image>() != nullptr;
    const float corner = 10 * scale;
    if (auto* button = dynamic_cast<Button*>(&w)) {
        if (hasFace) return;
        StateLook look = lookOf(button->visualState());
        // A dark lacquered plate; pressed sinks it a pixel or two.
        PixelRect face = r;
        if (button->visualState() == VisualState::Pressed) {
            face.y += 2 * scale;
        }
        p.panel(face, shaded(Vec4(0.16f, 0.13f, 0.12f, 0.92f), look), corner,
                std::max(1.0f, (1 + look.border) * scale));
        return;
    }

    if (auto* toggle = dynamic_cast<Toggle*>(&w)) {
        StateLook look = lookOf(toggle->visualState());
        // A box at the left end of the rectangle; a lit square inside when on.
        float side = std::min(r.height, r.width);
        PixelRect box{r.x, r.y + (r.height - side) * 0.5f, side, side};
        if (!hasFace)
            p.panel(box, shaded(Vec4(0.16f, 0.13f, 0.12f, 0.92f), look), side * 0.18f,
                    std::max(1.0f, (1 + look.border) * scale));
        // Drawn even when an Image is the face. Widgets are drawn in component order, so an Image
        // listed after the Toggle would lie over this mark.
        if (toggle->isOn()) {
            float inset = side * 0.24f;
            p.panel({box.x + inset, box.y + inset, side - 2 * inset, side - 2 * inset},
                    shaded(Vec4(0.85f, 0.75f, 0.5f, 1), look), side * 0.08f);
        }
        return;
    }

    if (auto* slider = dynamic_cast<Slider*>(&w)) {
        StateLook look = lookOf(slider->visualState());
        float t = slider->normalizedValue();
        float trackHeight = std::max(4.0f, r.height * 0.28f);
        PixelRect track{r.x, r.y + (r.height - trackHeight) * 0.5f, r.width, trackHeight};
        if (!hasFace) p.panel(track, shaded(Vec4(0.1f, 0.09f, 0.09f, 0.9f), look), trackHeight * 0.5f);
        p.panel({track.x, track.y, track.width * t, track.height}, shaded(Vec4(0.6f, 0.45f, 0.3f, 1), look),
                trackHeight * 0.5f);
        // In a 200 by 40 rectangle the track is 11.2 high and the handle 32 across. The handle is
        // centred on the value, so at either end half of it, 16 pixels, reaches past the
        // rectangle.
        float knob = std::max(trackHeight * 2.0f, r.height * 0.8f);
        PixelRect handle{track.x + track.width * t - knob * 0.5f, r.y + (r.height - knob) * 0.5f, knob, knob};
        p.disc(handle, shaded(Vec4(0.85f, 0.78f, 0.65f, 1), look));
        return;
    }

    if (auto* stick = dynamic_cast<Joystick*>(&w)) {
        if (!hasFace) p.ring(r, Vec4(1, 1, 1, 0.25f), std::max(2.0f, r.width * 0.04f));
        if (!stick->knob) {
            Vec2 offset = stick->knobOffset() * scale;
            float knob = std::min(r.width, r.height) * 0.42f;
            // The offset's y counts upwards and pixels count down, hence the minus: (10, 20) at
            // scale 2 moves the disc 20 right and 40 up.
            PixelRect k{r.x + (r.width - knob) * 0.5f + offset.x, r.y + (r.height - knob) * 0.5f - offset.y,
                        knob, knob};
            p.disc(k, Vec4(1, 1, 1, stick->held() ? 0.55f : 0.35f));
        }
        return;
    }
    // Swipe areas and plain layout widgets draw nothing.
}

void UiRenderer::drawImage(Image& image, const PixelRect& r, float scale) {
    UiPainter& p = *painter_;
    const Object& o = image.object();
    StateLook look{1, 1, 0};
    // This is how a control with an Image for its face shows its state; an image with no control
    // keeps its plain colour.
    if (auto* control = o.getComponent<InteractiveWidget>()) look = lookOf(control->visualState());
    Vec4 color = shaded(image.rgba(), look);
    float fill = image.fillAmount();
    if (fill <= 0) return;
    // A zero from the lookup, like an empty sprite, falls through to the shapes below, which are
    // picked by the sprite's name.
    GLuint texture = image.sprite.empty() ? 0 : (*textures_)(image.sprite);
    if (texture) {
        // Render textures have their first row at the bottom.
        Vec2 uv0(0, 1), uv1(1, 0);
        PixelRect part = r;
        // The rectangle and the texture coordinates are cut by the same share, so the picture is
        // cropped rather than squeezed.
        if (image.fillMethod == FillMethod::Horizontal) {
            part.width *= fill;
            uv1.x = fill;
        } else if (image.fillMethod == FillMethod::Vertical) {
            // Fills from the bottom up: a rectangle at y 100, 80 high, with fill 0.25 becomes y
            // 160, 20 high, showing the lowest quarter of the picture.
            part.y += r.height * (1 - fill);
            part.height *= fill;
            uv0.y = fill;
        }
        p.picture(part, texture, uv0, uv1, color);
        return;
    }
    const std::string& sprite = image.sprite;
    const bool round = sprite == "circle" || sprite == "disc" || sprite == "dot";
    const float corner = sprite.empty()                             ? 0
                         : sprite == "rounded" || sprite == "panel" ? 12 * scale
                                                                    : 4 * scale;
    if (sprite == "ring") {
        p.ring(r, color, std::max(2.0f, std::min(r.width, r.height) * 0.08f));
    } else if (image.fillMethod == FillMethod::Radial && fill < 1) {
        // Only a partial fill needs the sweep; a full one goes on to the plain disc or panel.
        p.radialPanel(r, color, fill, round ? std::min(r.width, r.height) : corner);
    } else if (round) {
        p.disc(r, color);
    } else {
        PixelRect part = r;
        if (image.fillMethod == FillMethod::Horizontal) part.width *= fill;
        if (image.fillMethod == FillMethod::Vertical) {
            part.y += r.height * (1 - fill);
            part.height *= fill;
        }
        p.panel(part, color, corner, look.border * scale);
    }
}

void UiRenderer::drawLabel(TextLabel& label, const PixelRect& r, float scale) {
    // Rounded to whole pixels and kept at 1 or more, however small the scale.
    int pixels = std::max(1, int(std::lround(label.fontSize * scale)));
    // A prompt says which key or button makes it happen: "E  Take".
    std::string_view text = label.text;
    if (std::string key = promptKey(label, inputBindings(), deviceInUse()); !key.empty()) {
        // The text is only a view, and key is gone after this block, so the joined string has to
        // live in a member. It holds until the next prompt overwrites it.
        prompt_.assign(key).append("  ").append(label.text);
        text = prompt_;
    }
    painter_->textBox(*font_, text, r, pixels, label.rgba(), horizontalPlace(label.alignment),
                      verticalPlace(label.alignment));
}

}  // namespace hm
