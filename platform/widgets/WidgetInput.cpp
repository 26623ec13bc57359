#include "platform/widgets/WidgetInput.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/widgets/DeviceInUse.h"
#include "platform/widgets/DrawOrder.h"

namespace hm {

namespace {
constexpr int kMouse = 0;
}

WidgetInput::WidgetInput(Engine& engine) : engine_(engine) {
    // Room for every finger, so steady play never grows these.
    pointers_.reserve(16);
    canvases_.reserve(8);
    sorted_.reserve(8);
    engine_.addSubsystem(this);
}

WidgetInput::~WidgetInput() {
    engine_.removeSubsystem(this);
}

void WidgetInput::setScreenSize(float width, float height) {
    if (width > 0 && height > 0) screen_ = Vec2(width, height);
}

WidgetInput::Pointer* WidgetInput::find(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const WidgetInput::Pointer* WidgetInput::find(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

WidgetInput::Pointer& WidgetInput::findOrAdd(int id) {
    if (Pointer* p = find(id)) return *p;
    pointers_.push_back(Pointer{});
    pointers_.back().id = id;
    return pointers_.back();
}

void WidgetInput::forget(int id) {
    std::erase_if(pointers_, [id](const Pointer& p) { return p.id == id; });
}

PointerEvent WidgetInput::eventFor(const Pointer& p, Vec2 delta, bool over) const {
    return PointerEvent{p.id, p.position, delta, screen_, over};
}

void WidgetInput::hover(Pointer& p, Widget* handler) {
    if (p.hovered == handler) return;
    PointerEvent e = eventFor(p, Vec2(0), false);
    if (p.hovered) p.hovered->pointerLeft(e);
    p.hovered = handler;
    e.over = true;
    if (handler) handler->pointerEntered(e);
}

void WidgetInput::dropInactive(Pointer& p) {
    // A widget hidden or removed since the last event: its own onDisabled already let go of
    // presses; hover is ours to end.
    if (p.hovered && !p.hovered->isActiveAndEnabled()) {
        p.hovered->pointerLeft(eventFor(p, Vec2(0), false));
        p.hovered = nullptr;
    }
    if (p.captured && !p.captured->isActiveAndEnabled()) {
        Widget* was = p.captured;
        p.captured = nullptr;
        was->pointerCancelled(p.id);
    }
}

bool WidgetInput::pointerDown(int id, float x, float y) {
    if (Pointer* old = find(id); old && old->down && old->captured) {
        // The up of the last press never came.
        Widget* was = old->captured;
        old->captured = nullptr;
        was->pointerCancelled(id);
    }
    if (id == kMouse) engine_.inputRouter().setMousePosition(Vec2(x, y));
    Widget* hit = hitTest(x, y);
    Widget* handler = hit ? handlerFor(hit) : nullptr;
    Pointer& p = findOrAdd(id);
    p.position = Vec2(x, y);
    p.down = true;
    p.onWidget = hit != nullptr;
    p.captured = handler;
    hover(p, handler);
    PointerEvent e = eventFor(p, Vec2(0), true);
    bool onWidget = p.onWidget;
    if (handler) handler->pointerPressed(e);  // may touch pointers_: p is not used after this
    return onWidget;
}

void WidgetInput::pointerMove(int id, float x, float y) {
    if (id == kMouse) engine_.inputRouter().setMousePosition(Vec2(x, y));
    Pointer* p = find(id);
    if (!p) {
        if (id != kMouse) return;  // a touch moving without a press: not ours
        p = &findOrAdd(id);
        p->position = Vec2(x, y);
    }
    Vec2 delta = Vec2(x, y) - p->position;
    p->position = Vec2(x, y);
    dropInactive(*p);
    Widget* handler = handlerAt(x, y);
    hover(*p, handler);
    if (p->down && p->captured) {
        Widget* target = p->captured;
        target->pointerDragged(eventFor(*p, delta, handler == target));
    }
}

void WidgetInput::pointerUp(int id, float x, float y) {
    if (id == kMouse) engine_.inputRouter().setMousePosition(Vec2(x, y));
    Pointer* p = find(id);
    if (!p || !p->down) return;
    Vec2 delta = Vec2(x, y) - p->position;
    p->position = Vec2(x, y);
    dropInactive(*p);
    Widget* handler = handlerAt(x, y);
    Widget* target = p->captured;
    PointerEvent e = eventFor(*p, delta, target && handler == target);
    p->down = false;
    p->onWidget = false;
    p->captured = nullptr;
    // A click may show, hide or remove widgets, or reach back into this object.
    if (target) target->pointerReleased(e);
    p = find(id);
    if (!p) return;
    if (id == kMouse) {
        hover(*p, handlerAt(x, y));
    } else {
        hover(*p, nullptr);
        forget(id);
    }
}

void WidgetInput::cancelAllPointers() {
    // Where the mouse shows up next (after looking around in play, or in a new scene) is where it
    // was put, not a move of the player's.
    engine_.inputRouter().forgetMousePosition();
    for (size_t i = 0; i < pointers_.size(); ++i) {
        Pointer& p = pointers_[i];
        Widget* captured = p.captured;
        Widget* hovered = p.hovered;
        int id = p.id;
        PointerEvent e = eventFor(p, Vec2(0), false);
        p.captured = nullptr;
        p.hovered = nullptr;
        p.down = false;
        p.onWidget = false;
        if (captured) captured->pointerCancelled(id);
        if (hovered) hovered->pointerLeft(e);
    }
    // The mouse is still somewhere; touches are gone.
    std::erase_if(pointers_, [](const Pointer& p) { return p.id != kMouse; });
}

void WidgetInput::sceneUnloading(Scene&) {
    cancelAllPointers();
    canvases_.clear();
    sorted_.clear();
    canvasScene_ = nullptr;
}

Widget* WidgetInput::capturedBy(int id) const {
    const Pointer* p = find(id);
    return p && p->down ? p->captured : nullptr;
}

bool WidgetInput::isPointerOnWidget(int id) const {
    const Pointer* p = find(id);
    return p && p->down && p->onWidget;
}

void WidgetInput::refreshCanvases() {
    const Scene* scene = engine_.scene();
    uint64_t frame = engine_.clock().frameCount();
    // The scene's tree as it was: the same canvases (walking a whole house every frame for them
    // cost more than the rest of the interface).
    if (scene == canvasScene_ && (frame == canvasFrame_ || (scene && scene->structureVersion() == canvasVersion_)))
        return;
    canvasScene_ = scene;
    canvasFrame_ = frame;
    canvasVersion_ = scene ? scene->structureVersion() : 0;
    canvases_.clear();
    if (scene) collectCanvases(*scene, canvases_);  // hidden ones too: showing one needs no look-up
}

Widget* WidgetInput::hitIn(Object& o, const Rect& parent, bool isCanvasRoot, float scale, Vec2 pixel) {
    if (!o.activeSelf() || o.removed()) return nullptr;
    if (!touchInUse() && o.getComponent<TouchOnly>()) return nullptr;  // not shown without touch
    // The canvas's own object passes the canvas rectangle to its children.
    Rect childRect = parent;
    if (!isCanvasRoot)
        if (const Widget* w = o.getComponent<Widget>()) childRect = w->layoutIn(parent);
    for (size_t i = o.childCount(); i-- > 0;) {
        Object& child = *o.child(i);
        if (child.getComponent<Canvas>()) continue;  // a canvas of its own, tested on its own
        if (Widget* hit = hitIn(child, childRect, false, scale, pixel)) return hit;
    }
    const auto& components = o.components();
    for (size_t i = components.size(); i-- > 0;) {
        auto* w = dynamic_cast<Widget*>(components[i].get());
        if (!w || !w->raycastTarget || !w->isActiveAndEnabled()) continue;
        // Tested in pixels, so edges belong to the same widget as when drawn.
        if (canvasToScreen(w->layoutIn(parent), scale, screen_.y).contains(pixel)) return w;
    }
    return nullptr;
}

Widget* WidgetInput::hitTest(float x, float y) {
    refreshCanvases();
    // Sort orders may change between look-ups.
    sorted_.assign(canvases_.begin(), canvases_.end());
    sortCanvases(sorted_);
    const float w = screen_.x, h = screen_.y;
    for (size_t i = sorted_.size(); i-- > 0;) {
        Canvas* canvas = sorted_[i];
        if (!canvas->isActiveAndEnabled()) continue;
        float scale = canvas->scaleFor(w, h);
        Vec2 units = canvas->sizeInUnits(w, h);
        if (Widget* hit = hitIn(canvas->object(), Rect{0, 0, units.x, units.y}, true, scale, Vec2(x, y)))
            return hit;
    }
    return nullptr;
}

Widget* WidgetInput::handlerFor(Widget* hit) {
    if (hit->handlesPointer()) return hit;
    for (Object* o = &hit->object(); o; o = o->parent()) {
        for (auto& c : o->components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->handlesPointer() && w->isActiveAndEnabled())
                return w;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

Widget* WidgetInput::handlerAt(float x, float y) {
    Widget* hit = hitTest(x, y);
    return hit ? handlerFor(hit) : nullptr;
}

}  // namespace hm
