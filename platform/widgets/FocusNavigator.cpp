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

constexpr float kMouseMoveForFocus = 6;  // screen pixels the mouse must move on a page to take the focus

// Usable, or a greyed choice that keeps its place in the focus order.
bool focusable(const InteractiveWidget& w) {
    return w.isActiveAndEnabled() && (w.interactable || w.object().getComponent<FocusWhenGreyed>());
}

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
    scopeIsScene_ = false;
    collectedFrame_ = 0;
}

// A window shown or hidden since the page was last looked at (cheap: the scene's few windows).
bool FocusNavigator::windowsChanged() const {
    const Scene* scene = engine_.scene();
    if (!scene || scene != placesScene_ || scene->structureVersion() != placesVersion_) return true;
    size_t shown = 0;
    for (const Place& p : places_) {
        if (!p.window || !p.object->activeInHierarchy()) continue;
        if (shown >= windows_.size() || windows_[shown] != p.object) return true;
        ++shown;
    }
    return shown != windows_.size();
}

void FocusNavigator::newPage() {
    pageFrame_ = engine_.clock().frameCount();
    mouseMoved_ = false;
    mouseBaseKnown_ = engine_.inputRouter().mousePosition(mouseBase_);
    lastHovered_ = nullptr;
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
        if (p.widget && focusable(*p.widget)) all.push_back(p.widget);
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
    const bool focusUsable =
        focused_ && InteractiveWidget::keyboardFocus() == focused_ && focusable(*focused_);
    // Still there but no longer usable, on a page that stays: its neighbour takes over below.
    const bool lostOnPage = focused_ && !focusUsable && InteractiveWidget::keyboardFocus() == focused_;
    if (!focusUsable) focused_ = nullptr;
    // In play the page is looked at after a key, when a window comes or goes, and now and then; on
    // a page every frame, as a click may have covered the focused control with another page.
    const bool onPage = scope_ || scopeIsScene_;
    if (!keys && !onPage && !in.edgesThisFrame() && collectedFrame_ != 0 && frame - collectedFrame_ < kCollectEvery &&
        !windowsChanged()) {
        // Between looks at the page, the mouse may still move the focus to what it hovers.
        followMouse();
        return;
    }
    const Object* oldScope = scope_;
    const bool oldScopeIsScene = scopeIsScene_;
    const bool firstLook = collectedFrame_ == 0;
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
        // A window that came up or went, another menu page, a new scene: a press in this frame
        // went down before the player saw the page, so it is not for it.
        newPage();
    } else if (firstLook || scopeIsScene_ != oldScopeIsScene) {
        newPage();
    }
    followMouse();
    if (frame == pageFrame_ || in.pressesClaimed()) return;
    if (ok) confirm();
    else if (up) move({0, -1});
    else if (down) move({0, 1});
    else if (left || right) {
        if (auto* slider = dynamic_cast<Slider*>(focused_)) {
            if (!slider->interactable) return;
            float step = (slider->maxValue() - slider->minValue()) / 10;
            if (slider->wholeNumbers()) step = std::copysign(std::max(1.0f, std::round(std::abs(step))), step);
            slider->setValue(slider->value() + (right ? step : -step));
        } else {
            move({right ? 1.0f : -1.0f, 0});
        }
    }
}

// The control that way that lines up with the focused one (overlaps it across the way), the
// nearest first; going up or down with none in line, the nearest that way, sideways distance
// counting double, so a list below a row of buttons is reached from any of them. Left and right
// stay in the row: nothing in line that way, nothing moves. Centres in screen pixels, y down;
// a control counts as that way when its centre is past a sixth of the focused one's size.
void FocusNavigator::move(Vec2 direction) {
    if (!focused_) return;
    const float sw = float(engine_.screenWidth()), sh = float(engine_.screenHeight());
    const Rect here = focused_->rectOnScreen(sw, sh);
    const Vec2 from = here.center();
    const bool sideways = direction.x != 0;
    const float ahead = std::max(4.0f, (sideways ? here.width : here.height) / 6);
    InteractiveWidget* inLine = nullptr;
    InteractiveWidget* nearest = nullptr;
    float inLineAlong = 0, inLineAcross = 0, nearestScore = std::numeric_limits<float>::max();
    for (InteractiveWidget* w : candidates_) {
        if (w == focused_) continue;
        const Rect r = w->rectOnScreen(sw, sh);
        const Vec2 d = r.center() - from;
        const float along = d.x * direction.x + d.y * direction.y;
        if (along <= ahead) continue;
        const float across = std::abs(sideways ? d.y : d.x);
        // Overlap across the way, in pixels; touching edges do not line up.
        const float overlap = sideways ? std::min(r.y + r.height, here.y + here.height) - std::max(r.y, here.y)
                                       : std::min(r.x + r.width, here.x + here.width) - std::max(r.x, here.x);
        if (overlap > 1 && (!inLine || along < inLineAlong - 1 ||
                            (std::abs(along - inLineAlong) <= 1 && across < inLineAcross))) {
            inLine = w, inLineAlong = along, inLineAcross = across;
        }
        if (!sideways && along + 2 * across < nearestScore) nearestScore = along + 2 * across, nearest = w;
    }
    if (inLine) setFocus(inLine);
    else if (nearest) setFocus(nearest);
}

// The mouse moving onto a control gives it the focus; resting there does not hold the focus
// against the keys.
void FocusNavigator::followMouse() {
    if (!mouseMoved_) {
        Vec2 at;
        if (!engine_.inputRouter().mousePosition(at)) {
            mouseBaseKnown_ = false;
        } else if (!mouseBaseKnown_) {
            mouseBase_ = at, mouseBaseKnown_ = true;
        } else {
            const Vec2 d = at - mouseBase_;
            mouseMoved_ = d.x * d.x + d.y * d.y > kMouseMoveForFocus * kMouseMoveForFocus;
        }
        if (!mouseMoved_) return;
    }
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

void registerFocusTypes(Registry& r) {
    r.add<FocusFirst>("FocusFirst");
    r.add<FocusWhenGreyed>("FocusWhenGreyed");
}

}  // namespace hm
