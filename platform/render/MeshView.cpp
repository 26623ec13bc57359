/*
 * Resolves a view's shape and material names to a mesh and a surface index on demand, and keeps
 * each result until the fields it came from change.
 */
#include "platform/render/MeshView.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Shapes.h"

namespace hm {

const std::shared_ptr<const Mesh>& MeshView::mesh() const {
    // A mesh set directly wins over meshName.
    if (mesh_ || meshName.empty()) return mesh_;
    if (shapeName_ != meshName || shapeSize_ != size || shapeSteps_ != steps) {
        // Stored before building, so a name that fails isn't looked up again until a field
        // changes.
        shapeName_ = meshName;
        shapeSize_ = size;
        shapeSteps_ = steps;
        std::string error;
        shape_ = shapeMesh(meshName, ShapeParameters{size, steps}, &error);
        // Said once per view, not every frame the renderer asks again.
        if (!shape_ && !shapeReported_) {
            shapeReported_ = true;
            logLine("MeshView on \"" + object().name() + "\": " + error);
        }
    }
    return shape_;
}

int MeshView::surface() const {
    if (surfaceName_ != material) {
        surfaceName_ = material;
        int index = surfaceIndex(material);
        if (index < 0)
            logLine("MeshView on \"" + object().name() + "\": unknown material \"" + material + "\"");
        // An unknown name falls back to index 0, plaster.
        surface_ = index < 0 ? 0 : index;
    }
    return surface_;
}

}  // namespace hm
