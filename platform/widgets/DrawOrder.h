#pragma once
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/widgets/Widget.h"

namespace hm {

// The order interfaces are drawn in, back to front; hit testing walks the same order from the
// front (WidgetInput).

// Every canvas of the scene, shown or not, back first: by sort order, equal orders in scene
// order. Reuses out's storage.
void sortedCanvases(const Scene& scene, std::vector<Canvas*>& out);
// The same in scene order.
void collectCanvases(const Scene& scene, std::vector<Canvas*>& out);
// Sorts canvases given in scene order back first, keeping scene order among equal sort orders.
void sortCanvases(std::vector<Canvas*>& canvases);

namespace detail {
template <class F>
void visitInDrawOrder(Object& o, const Rect& parent, bool isCanvasRoot, float scale, float screenHeight,
                      F& visit) {
    if (!o.activeSelf() || o.removed()) return;
    for (auto& c : o.components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || !w->enabled() || w->removed()) continue;
        Rect r = w->layoutIn(parent);
        visit(*w,
              Rect{r.x * scale, screenHeight - (r.y + r.height) * scale, r.width * scale, r.height * scale});
    }
    Rect childRect = parent;
    if (!isCanvasRoot)
        if (const Widget* w = o.getComponent<Widget>()) childRect = w->layoutIn(parent);
    for (size_t i = 0; i < o.childCount(); ++i) {
        Object& child = *o.child(i);
        if (child.getComponent<Canvas>()) continue;  // drawn as a canvas of its own
        visitInDrawOrder(child, childRect, false, scale, screenHeight, visit);
    }
}
}  // namespace detail

// Calls visit(Widget&, Rect onScreen) for every shown, enabled widget of a shown canvas, back to
// front: an object's widgets in component order, then its children in order. Canvases nested in
// it are left out (they come in sortedCanvases). Allocates nothing.
template <class F>
void forEachWidgetInDrawOrder(Canvas& canvas, float screenWidth, float screenHeight, F&& visit) {
    if (!canvas.isActiveAndEnabled()) return;
    float scale = canvas.scaleFor(screenWidth, screenHeight);
    Vec2 units = canvas.sizeInUnits(screenWidth, screenHeight);
    detail::visitInDrawOrder(canvas.object(), Rect{0, 0, units.x, units.y}, true, scale, screenHeight, visit);
}

}  // namespace hm
