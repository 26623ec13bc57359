/*
 * Gathers a scene's canvases into a caller's vector and puts them in drawing order.
 */
#include "platform/widgets/DrawOrder.h"

#include <utility>

namespace hm {

void sortedCanvases(const Scene& scene, std::vector<Canvas*>& out) {
    collectCanvases(scene, out);
    sortCanvases(out);
}

void collectCanvases(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    scene.forEachObject(
        [&out](Object& o) {
            for (auto& c : o.components())
                if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && !canvas->removed())
                    out.push_back(canvas);
        },
        true);
}

// Only a strictly greater neighbour is swapped, which keeps equals in place: orders 1, 0, 1 become
// 0, 1, 1 with the first 1 still ahead of the second.
void sortCanvases(std::vector<Canvas*>& canvases) {
    // Insertion sort: stable, allocates nothing, and there are only a few canvases.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j - 1]->sortOrder > canvases[j]->sortOrder; --j)
            std::swap(canvases[j - 1], canvases[j]);
}

}  // namespace hm
