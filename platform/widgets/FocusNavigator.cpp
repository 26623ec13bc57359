#include "platform/widgets/FocusNavigator.h"

#include <cmath>
#include <limits>

#include "platform/core/Object.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/DeviceInUse.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"

namespace hm {

namespace {

constexpr uint64_t kCollectEvery = 8;  // frames between looks for a window opening in play

bool isWindowName(const std::string& n) { return n.size() > 6 && n.compare(n.size() - 6, 6, "Window") == 0; }

bool under(const Object& o, const Object* root) {
    for (const Object* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

}  // namespace

FocusNavigator::FocusNavigator(Engine& engine) : engine_(engine), hits_(engine) {
    candidates_.reserve(64);
    windows_.reserve(8);
    engine_.addSubsystem(this);
    // Scripts read which control has the focus by its object's name ("" for none).
    ProcessValues::global().define(
        "Focus", {[] {
                      InteractiveWidget* f = InteractiveWidget::keyboardFocus();
                      return Value(f ? f->object().name() : std::string());
                  },
                  [](const Value&) { return false; }, [] {}});
}

FocusNavigator::~FocusNavigator() {
    engine_.removeSubsystem(this);
    InteractiveWidget::setKeyboardFocus(nullptr);
}

void FocusNavigator::sceneUnloading(Scene&) {
    candidates_.clear();
    places_.clear();
    placesScene_ = nullptr;
    InteractiveWidget::setKeyboardFocus(nullptr);
    focused_ = nullptr;
    lastHovered_ = nullptr;
    scope_ = nullptr;
    collectedFrame_ = 0;
}

bool FocusNavigator::candidate(const InteractiveWidget* w) const {
    for (const InteractiveWidget* c : candidates_)
        if (c == w) return true;
    return false;
}

// The page in front and its usable, uncovered controls.
void FocusNavigator::collect() {
    candidates_.clear();
    windows_.clear();
    Scene* scene = engine_.scene();
    if (!scene) return;
    hits_.setScreenSize(float(engine_.screenWidth()), float(engine_.screenHeight()));
    bool player = scene->findWithTag("Player") != nullptr;
    std::vector<InteractiveWidget*>& all = candidates_;
    if (scene != placesScene_ || scene->structureVersion() != placesVersion_) {
        placesScene_ = scene;
        placesVersion_ = scene->structureVersion();
        places_.clear();
        scene->forEachObject(
            [&](Object& o) {
                bool window = isWindowName(o.name());
                auto* w = o.getComponent<InteractiveWidget>();
                if (window || w) places_.push_back({&o, w, window});
            },
            true);
    }
    // Shown objects only, as a walk that skips hidden subtrees finds them.
    for (const Place& p : places_) {
        if (!p.object->activeInHierarchy()) continue;
        if (p.window) windows_.push_back(p.object);
        if (p.widget && p.widget->interactable && p.widget->isActiveAndEnabled()) all.push_back(p.widget);
    }
    // Covered controls (a menu page under another, or under a window's shade) do not count.
    const float sw = float(engine_.screenWidth()), sh = float(engine_.screenHeight());
    std::erase_if(all, [&](InteractiveWidget* w) {
        Rect r = w->rectOnScreen(sw, sh);
        if (r.width <= 0 || r.height <= 0) return true;
        return hits_.handlerAt(r.x + r.width * 0.5f, r.y + r.height * 0.5f) != w;
    });
    // The window in front: the last shown one with a control left uncovered.
    const Object* scope = nullptr;
    for (auto it = windows_.rbegin(); it != windows_.rend() && !scope; ++it)
        for (InteractiveWidget* w : all)
            if (under(w->object(), *it)) {
                scope = *it;
                break;
            }
    scope_ = scope;
    scopeIsScene_ = !scope && !player;
    // In play only a window takes the keys; elsewhere the page's controls all do.
    if (scope) std::erase_if(all, [&](InteractiveWidget* w) { return !under(w->object(), scope); });
    else if (player) all.clear();
}

void FocusNavigator::setFocus(InteractiveWidget* w) {
    focused_ = w;
    InteractiveWidget::setKeyboardFocus(w);
    if (w) lastCenter_ = w->rectOnScreen(float(engine_.screenWidth()), float(engine_.screenHeight())).center();
}

void FocusNavigator::beginFrame() {
    InputManager& in = engine_.input();
    const bool up = in.buttonDown("MenuUp"), down = in.buttonDown("MenuDown");
    const bool left = in.buttonDown("MenuLeft"), right = in.buttonDown("MenuRight");
    const bool ok = in.buttonDown("Confirm");
    const uint64_t frame = engine_.clock().frameCount();
    const bool keys = up || down || left || right || ok;
    // The interface follows the device in use: touch controls for a finger, the focus for keys.
    setDeviceInUse(engine_.inputRouter().lastDevice());
    InteractiveWidget::showKeyboardFocus(!touchInUse());
    // A control that went away has cleared the focus itself; one hidden or greyed out since loses it.
    const bool focusUsable = focused_ && InteractiveWidget::keyboardFocus() == focused_ &&
                             focused_->interactable && focused_->isActiveAndEnabled();
    // Still there but no longer usable, on a page that stays: its neighbour takes over below.
    const bool lostOnPage = focused_ && !focusUsable && InteractiveWidget::keyboardFocus() == focused_;
    if (!focusUsable) focused_ = nullptr;
    // In play the page is looked at after a key and now and then, for a window opening; on a page
    // every frame, as a click may have covered the focused control with another page.
    const bool onPage = scope_ || scopeIsScene_;
    if (!keys && !onPage && !in.edgesThisFrame() && collectedFrame_ != 0 && frame - collectedFrame_ < kCollectEvery) {
        // Between looks at the page, the mouse may still move the focus to what it hovers.
        followMouse();
        return;
    }
    const Object* oldScope = scope_;
    collect();
    collectedFrame_ = frame;
    engine_.inputRouter().setMenuActive(!candidates_.empty());
    if (candidates_.empty()) {
        setFocus(nullptr);
        return;
    }
    if (scope_ == oldScope && lostOnPage) {
        // The focused control was greyed out or hidden (a chosen language): its nearest neighbour.
        InteractiveWidget* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (InteractiveWidget* w : candidates_) {
            Vec2 d = w->rectOnScreen(float(engine_.screenWidth()), float(engine_.screenHeight())).center() -
                     lastCenter_;
            if (d.x * d.x + d.y * d.y < best) best = d.x * d.x + d.y * d.y, nearest = w;
        }
        setFocus(nearest);
    } else if (!candidate(focused_) || scope_ != oldScope) {
        // A new page: its marked first control, or its first one.
        InteractiveWidget* first = candidates_.front();
        for (InteractiveWidget* w : candidates_)
            if (w->object().getComponent<FocusFirst>()) {
                first = w;
                break;
            }
        setFocus(first);
    }
    followMouse();
    if (ok) confirm();
    else if (up) move({0, -1});
    else if (down) move({0, 1});
    else if (left || right) {
        if (auto* slider = dynamic_cast<Slider*>(focused_)) {
            float step = (slider->maxValue() - slider->minValue()) / 10;
            if (slider->wholeNumbers()) step = std::copysign(std::max(1.0f, std::round(std::abs(step))), step);
            slider->setValue(slider->value() + (right ? step : -step));
        } else {
            move({right ? 1.0f : -1.0f, 0});
        }
    }
}

// To the nearest row (or column) of controls that way, and in it to the control nearest across:
// grids and lists go as they look. None that way: the far row the other way, so lists wrap round.
// Centres in screen pixels, y down; controls whose centres differ by less than a third of the
// focused one's size that way are in one row.
void FocusNavigator::move(Vec2 direction) {
    if (!focused_) return;
    const float sw = float(engine_.screenWidth()), sh = float(engine_.screenHeight());
    const Rect here = focused_->rectOnScreen(sw, sh);
    const Vec2 from = here.center();
    const float row = std::max(8.0f, (direction.x != 0 ? here.width : here.height) / 3);
    auto along = [&](InteractiveWidget* w) {
        Vec2 d = w->rectOnScreen(sw, sh).center() - from;
        return d.x * direction.x + d.y * direction.y;
    };
    auto across = [&](InteractiveWidget* w) {
        Vec2 d = w->rectOnScreen(sw, sh).center() - from;
        return std::abs(d.x * direction.y - d.y * direction.x);
    };
    // A control in line first: its centre within the focused one's own extent across the way.
    const float inLine = (direction.x != 0 ? here.height : here.width) * 0.5f;
    InteractiveWidget* straight = nullptr;
    float straightAlong = std::numeric_limits<float>::max();
    for (InteractiveWidget* w : candidates_) {
        if (w == focused_ || across(w) > inLine) continue;
        float a = along(w);
        if (a > row * 0.5f && a < straightAlong) straightAlong = a, straight = w;
    }
    if (straight) {
        setFocus(straight);
        return;
    }
    // Only controls within a cone that way count, unless none does (nothing is out of reach).
    bool anyInCone = false;
    for (InteractiveWidget* w : candidates_)
        if (w != focused_ && std::abs(along(w)) > row * 0.5f && across(w) <= 2 * std::abs(along(w))) anyInCone = true;
    auto counts = [&](InteractiveWidget* w) {
        return w != focused_ && (!anyInCone || across(w) <= 2 * std::abs(along(w)));
    };
    // The row first: the nearest ahead, else the farthest behind.
    float nearest = std::numeric_limits<float>::max(), farthest = 0;
    for (InteractiveWidget* w : candidates_) {
        if (!counts(w)) continue;
        float a = along(w);
        if (a > row * 0.5f) nearest = std::min(nearest, a);
        farthest = std::min(farthest, a);
    }
    const bool ahead = nearest < std::numeric_limits<float>::max();
    if (!ahead && farthest > -row * 0.5f) return;
    InteractiveWidget* best = nullptr;
    float bestAcross = std::numeric_limits<float>::max();
    for (InteractiveWidget* w : candidates_) {
        if (!counts(w)) continue;
        float a = along(w);
        bool inRow = ahead ? a > row * 0.5f && a <= nearest + row : a <= farthest + row;
        if (inRow && across(w) < bestAcross) bestAcross = across(w), best = w;
    }
    if (best) setFocus(best);
}

// The mouse moving onto a control gives it the focus; resting there does not hold the focus
// against the keys.
void FocusNavigator::followMouse() {
    InteractiveWidget* hovered = nullptr;
    for (InteractiveWidget* w : candidates_)
        if (w->hovered()) hovered = w;
    if (hovered && hovered != lastHovered_) setFocus(hovered);
    lastHovered_ = hovered;
}

void FocusNavigator::confirm() {
    if (auto* b = dynamic_cast<Button*>(focused_)) b->click();
    else if (auto* t = dynamic_cast<Toggle*>(focused_)) t->click();
}

void registerFocusTypes(Registry& r) { r.add<FocusFirst>("FocusFirst"); }

}  // namespace hm
