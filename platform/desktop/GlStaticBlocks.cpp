#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlRendererParts.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"

namespace hm {

using namespace gldetail;

namespace {

// Static blocks are slabs of the house about a storey high, made of cells of floor plan a room or
// two wide: small enough that the walls and floors between the eye and a cell can hide it and
// that few lamps reach it, big enough to keep the draw calls of a view well under three hundred.
constexpr float kCellSize = 6.0f;    // m
constexpr float kSlabHeight = 3.0f;  // m
// Static triangles at least this big (m^2) and opaque hide what is behind them.
constexpr float kOccluderArea = 0.3f;

constexpr GLsizei kMergeGap = 600;  // indices of hidden triangles a merged draw may take along

int slabOf(const Vec3& p) {
    return int(std::floor(p.y / kSlabHeight));
}

// The size of the grid along an axis of the world: cells across the floor plan, slabs up.
float gridSize(int axis) {
    return axis == 1 ? kSlabHeight : kCellSize;
}

// Where the edge p-q crosses the plane at c along an axis. Worked out from the edge's ends in
// the same order whichever way round it is given, so two triangles sharing the edge are cut at
// the same point and their pieces meet without a crack.
Vertex cutEdge(const Vertex& p, const Vertex& q, int axis, float c) {
    const bool swap = std::tie(q.position.x, q.position.y, q.position.z) <
                      std::tie(p.position.x, p.position.y, p.position.z);
    const Vertex& a = swap ? q : p;
    const Vertex& b = swap ? p : q;
    const float t = (c - a.position[axis]) / (b.position[axis] - a.position[axis]);
    Vertex v = a;
    v.position = glm::mix(a.position, b.position, t);
    v.position[axis] = c;
    v.normal = glm::normalize(glm::mix(a.normal, b.normal, t));
    v.uv = glm::mix(a.uv, b.uv, t);
    v.color = glm::mix(a.color, b.color, t);
    v.glow = a.glow + (b.glow - a.glow) * t;
    return v;
}

// Cuts a world-space triangle along the planes between the cells and slabs of the grid, so each
// piece lies in one cell: a long wall becomes a piece per cell, each lit by the lamps near it and
// hidden on its own. Appends the pieces, three corners each; an uncut triangle comes back whole.
void cutToCells(const Vertex (&corners)[3], std::vector<Vertex>& pieces) {
    std::vector<std::vector<Vertex>> polygons{{corners[0], corners[1], corners[2]}}, next;
    for (int axis : {0, 2, 1}) {
        const float size = gridSize(axis);
        next.clear();
        for (std::vector<Vertex>& polygon : polygons) {
            float lo = 1e30f, hi = -1e30f;
            for (const Vertex& v : polygon) {
                lo = std::min(lo, v.position[axis]);
                hi = std::max(hi, v.position[axis]);
            }
            std::vector<Vertex> rest = std::move(polygon);
            for (float plane = (std::floor(lo / size) + 1) * size; plane < hi; plane += size) {
                std::vector<Vertex> below, above;
                for (size_t i = 0; i < rest.size(); ++i) {
                    const Vertex& from = rest[i];
                    const Vertex& to = rest[(i + 1) % rest.size()];
                    const float dFrom = from.position[axis] - plane, dTo = to.position[axis] - plane;
                    if (dFrom <= 0) below.push_back(from);
                    if (dFrom >= 0) above.push_back(from);
                    if ((dFrom < 0 && dTo > 0) || (dFrom > 0 && dTo < 0)) {
                        const Vertex cut = cutEdge(from, to, axis, plane);
                        below.push_back(cut);
                        above.push_back(cut);
                    }
                }
                if (below.size() >= 3) next.push_back(std::move(below));
                rest = std::move(above);
            }
            if (rest.size() >= 3) next.push_back(std::move(rest));
        }
        std::swap(polygons, next);
    }
    for (const std::vector<Vertex>& polygon : polygons)
        for (size_t i = 1; i + 1 < polygon.size(); ++i)
            pieces.insert(pieces.end(), {polygon[0], polygon[i], polygon[i + 1]});
}

// A view's triangle moved into the world with its look settled for a block: a corner that takes
// the view's material gets its surface, every glow becomes an absolute amount.
void settleTriangle(const Mesh& mesh, size_t first, const Mat4& model, const glm::mat3& normalMatrix,
                    const MeshView& view, Vertex (&out)[3]) {
    for (size_t k = 0; k < 3; ++k) {
        Vertex v = mesh.vertices[mesh.indices[first + k]];
        v.position = Vec3(model * Vec4(v.position, 1));
        v.normal = glm::normalize(normalMatrix * v.normal);
        v.color *= Vec4(view.color, 1);
        if (v.surface < 0) v.surface = view.surface();
        v.glow *= view.emissive;
        out[k] = v;
    }
}

}  // namespace

void GlRenderer::buildBlocks(const Scene& scene) {
    blockedScene_ = &scene;
    std::map<std::pair<int, int>, Block*> byKey;
    scene.forEachObject(
        [&](Object& o) {
            for (const auto& c : o.components()) {
                auto* view = dynamic_cast<MeshView*>(c.get());
                if (!view || !view->isStatic || !view->isActiveAndEnabled()) continue;
                const auto& mesh = view->mesh();
                if (!mesh || mesh->indices.empty()) continue;
                // A view goes to every slab one of its triangles reaches into.
                const Mat4 model = o.localToWorld();
                for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
                    float lo = 1e30f, hi = -1e30f;
                    for (size_t k = 0; k < 3; ++k) {
                        const float y = (model * Vec4(mesh->vertices[mesh->indices[t + k]].position, 1)).y;
                        lo = std::min(lo, y);
                        hi = std::max(hi, y);
                    }
                    for (int slab = slabOf(Vec3(0, lo, 0)); slab <= slabOf(Vec3(0, hi, 0)); ++slab) {
                        Block*& block = byKey[{o.layer(), slab}];
                        if (!block) {
                            blocks_.push_back(std::make_unique<Block>());
                            block = blocks_.back().get();
                            block->layer = o.layer();
                            block->slab = slab;
                        }
                        if (block->views.empty() || block->views.back() != view) block->views.push_back(view);
                    }
                }
                blockedViews_.insert(view);
            }
        },
        false);
    for (auto& block : blocks_) rebuildBlock(*block);
}

void GlRenderer::rebuildBlock(Block& block) {
    ++blockBuilds_;
    std::vector<BlockTriangle> triangles;
    Mesh merged;
    block.occluders.clear();
    mergeViews(block, merged, triangles);
    release(block.gpu);
    releaseDepthFaces(block);
    block.cells.clear();
    block.cellParts.clear();
    block.dirty = false;
    if (triangles.empty()) return;
    layOutCells(block, merged, triangles);
    uploadDepthFaces(block, merged, triangles);
}

void GlRenderer::mergeViews(Block& block, Mesh& merged, std::vector<BlockTriangle>& triangles) {
    // The views' triangles in this slab, in the world and cut to the cells.
    block.merged.assign(block.views.size(), Block::Merged{});
    for (size_t i = 0; i < block.views.size(); ++i) {
        MeshView* view = block.views[i];
        if (!view->isStatic || !view->isActiveAndEnabled()) continue;
        const auto& mesh = view->mesh();
        if (!mesh) continue;
        block.merged[i] = {mesh, view->color, view->emissive, view->surface(), true};
        const Mat4 model = view->object().localToWorld();
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        remap_.assign(mesh->vertices.size(), ~0u);
        for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            Vertex corners[3];
            settleTriangle(*mesh, t, model, normalMatrix, *view, corners);
            pieces_.clear();
            cutToCells(corners, pieces_);
            for (size_t p = 0; p + 2 < pieces_.size(); p += 3) {
                const Vec3 centre =
                    (pieces_[p].position + pieces_[p + 1].position + pieces_[p + 2].position) / 3.0f;
                if (slabOf(centre) != block.slab) continue;
                BlockTriangle tri{};
                const bool whole = pieces_.size() == 3;
                for (size_t k = 0; k < 3; ++k) {
                    // A whole triangle shares its corners with the view's others; pieces have their own.
                    const uint32_t source = mesh->indices[t + k];
                    if (whole && remap_[source] != ~0u) {
                        tri.corner[k] = remap_[source];
                        continue;
                    }
                    tri.corner[k] = uint32_t(merged.vertices.size());
                    merged.vertices.push_back(pieces_[p + k]);
                    if (whole) remap_[source] = tri.corner[k];
                }
                const Vertex& a = merged.vertices[tri.corner[0]];
                const Vertex& b = merged.vertices[tri.corner[1]];
                const Vertex& c = merged.vertices[tri.corner[2]];
                tri.order = surfaceOrder(a.surface);
                tri.cellX = int(std::floor(centre.x / kCellSize));
                tri.cellZ = int(std::floor(centre.z / kCellSize));
                // Big opaque faces hide what is behind them (see OcclusionBuffer).
                tri.occluder =
                    !surfaceIsTransparent(a.surface) &&
                    glm::length(glm::cross(b.position - a.position, c.position - a.position)) * 0.5f >=
                        kOccluderArea;
                triangles.push_back(tri);
            }
        }
    }
}

void GlRenderer::layOutCells(Block& block, Mesh& merged, std::vector<BlockTriangle>& triangles) {
    std::map<std::pair<int, int>, int> cellIndex;
    for (const BlockTriangle& t : triangles) cellIndex[{t.cellX, t.cellZ}] = 0;
    // Cells in the order of their place on the floor plan, so neighbours in view tend to be
    // neighbours in the buffer and their draws merge.
    block.cells.resize(cellIndex.size());
    int next = 0;
    for (auto& [at, index] : cellIndex) {
        index = next;
        block.cells[size_t(next)].x = at.first;
        block.cells[size_t(next)].z = at.second;
        block.cells[size_t(next)].boundsMin = Vec3(1e30f);
        block.cells[size_t(next)].boundsMax = Vec3(-1e30f);
        ++next;
    }
    for (BlockTriangle& t : triangles) t.cell = cellIndex[{t.cellX, t.cellZ}];
    std::sort(triangles.begin(), triangles.end(), [](const BlockTriangle& a, const BlockTriangle& b) {
        return a.order != b.order ? a.order < b.order : a.cell < b.cell;
    });
    // Runs of one surface in one cell become the cells' parts.
    std::vector<std::vector<Part>> partsOfCell(block.cells.size());
    merged.indices.reserve(triangles.size() * 3);
    block.opaqueIndices = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const BlockTriangle& t = triangles[i];
        const GLsizei first = GLsizei(merged.indices.size());
        Cell& cell = block.cells[size_t(t.cell)];
        for (uint32_t corner : t.corner) {
            merged.indices.push_back(corner);
            cell.boundsMin = glm::min(cell.boundsMin, merged.vertices[corner].position);
            cell.boundsMax = glm::max(cell.boundsMax, merged.vertices[corner].position);
        }
        ++cell.triangles;
        const int surface = merged.vertices[t.corner[0]].surface;
        auto& parts = partsOfCell[size_t(t.cell)];
        if (i > 0 && triangles[i - 1].order == t.order && triangles[i - 1].cell == t.cell)
            parts.back().count += 3;
        else
            parts.push_back({surface, first, 3});
        if (!surfaceIsTransparent(surface)) block.opaqueIndices = GLsizei(merged.indices.size());
    }
    for (size_t c = 0; c < block.cells.size(); ++c) {
        block.cells[c].firstPart = block.cellParts.size();
        block.cells[c].partCount = partsOfCell[c].size();
        block.cellParts.insert(block.cellParts.end(), partsOfCell[c].begin(), partsOfCell[c].end());
    }
    merged.computeBounds();
    block.boundsMin = merged.boundsMin;
    block.boundsMax = merged.boundsMax;
    // The indices are in their final order already; upload keeps it (one surface run per part).
    upload(block.gpu, merged);
}

void GlRenderer::uploadDepthFaces(Block& block, const Mesh& merged,
                                  const std::vector<BlockTriangle>& triangles) {
    // Every opaque triangle again, cell by cell, the big faces first, for the depth pass: with
    // the small ones left out (door frames, skirting, furniture) the surfaces behind them were
    // shaded and then shaded over.
    std::vector<std::vector<const BlockTriangle*>> byCell(block.cells.size());
    for (const BlockTriangle& t : triangles)
        if (!surfaceIsTransparent(merged.vertices[t.corner[0]].surface)) byCell[size_t(t.cell)].push_back(&t);
    std::vector<uint32_t> depthIndices;
    for (size_t c = 0; c < block.cells.size(); ++c) {
        Cell& cell = block.cells[c];
        std::stable_partition(byCell[c].begin(), byCell[c].end(),
                              [](const BlockTriangle* t) { return t->occluder; });
        cell.depthFirst = GLsizei(depthIndices.size());
        cell.firstOccluderCorner = block.occluders.size();
        for (const BlockTriangle* t : byCell[c]) {
            depthIndices.insert(depthIndices.end(), t->corner, t->corner + 3);
            if (t->occluder)
                for (uint32_t corner : t->corner) block.occluders.push_back(merged.vertices[corner].position);
        }
        cell.depthCount = GLsizei(depthIndices.size()) - cell.depthFirst;
        cell.occluderCorners = block.occluders.size() - cell.firstOccluderCorner;
    }
    if (depthIndices.empty()) return;
    glGenVertexArrays(1, &block.depthVao);
    glGenBuffers(1, &block.depthIndexBuffer);
    glBindVertexArray(block.depthVao);
    glBindBuffer(GL_ARRAY_BUFFER, block.gpu.vertexBuffer);
    bindVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, block.depthIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(depthIndices.size() * sizeof(uint32_t)),
                 depthIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlRenderer::releaseDepthFaces(Block& block) {
    if (block.depthVao) glDeleteVertexArrays(1, &block.depthVao);
    if (block.depthIndexBuffer) glDeleteBuffers(1, &block.depthIndexBuffer);
    block.depthVao = block.depthIndexBuffer = 0;
}

void GlRenderer::refreshBlocks() {
    // A merged view that was hidden, shown, removed, re-meshed, recoloured (a lamp switched off)
    // or made movable rebuilds its block.
    for (auto& block : blocks_) {
        for (size_t i = 0; i < block->views.size() && !block->dirty; ++i) {
            MeshView* view = block->views[i];
            const Block::Merged& was = block->merged[i];
            bool drawn = view->isStatic && view->isActiveAndEnabled() && view->mesh();
            if (drawn != was.drawn)
                block->dirty = true;
            else if (drawn && (view->mesh() != was.mesh || view->color != was.color ||
                               view->emissive != was.emissive || view->surface() != was.surface))
                block->dirty = true;
        }
        if (block->dirty) rebuildBlock(*block);
    }
}

void GlRenderer::releaseBlocks() {
    for (auto& block : blocks_) {
        release(block->gpu);
        releaseDepthFaces(*block);
    }
    blocks_.clear();
    blockedViews_.clear();
    blockedScene_ = nullptr;
}

void GlRenderer::collectStatic(const Camera& camera, const Frustum& frustum, bool mapMode) {
    blocksInView_.clear();
    for (auto& block : blocks_) {
        if (!block->gpu.vao || !camera.drawsLayer(block->layer)) continue;
        if (!frustum.intersects(block->boundsMin, block->boundsMax)) {
            building_.culled += int(block->cells.size());
            continue;
        }
        blocksInView_.push_back(block.get());
    }
    if (mapMode) {
        // Flat colours looked up per vertex, so surfaces need not split draws: the parts of the
        // cells in view, joined where they follow each other in the buffer (the map's square of a
        // few metres holds a small share of each storey's cells).
        staticOpaque_.clear();
        for (const Block* block : blocksInView_) {
            for (const Cell& cell : block->cells) {
                if (!frustum.intersects(cell.boundsMin, cell.boundsMax)) {
                    ++building_.culled;
                    continue;
                }
                const float centre = glm::distance(eye_, (cell.boundsMin + cell.boundsMax) * 0.5f);
                for (size_t p = cell.firstPart; p < cell.firstPart + cell.partCount; ++p) {
                    const Part& part = block->cellParts[p];
                    if (surfaceIsTransparent(part.surface))
                        transparent_.push_back({block->gpu.vao, part.first, part.count, -1, -1, centre, {}});
                    else
                        staticOpaque_.push_back(
                            {block->gpu.vao, part.first, part.count, -1, -1, 0, {}, block->layer});
                }
            }
        }
        joinNeighbours(staticOpaque_, opaque_, kMergeGap, [](const Draw&, const Draw&) { return true; });
        return;
    }
    // The big faces in view go into the occlusion buffer first; then whatever they hide is left
    // out. (The map looks down through cut walls: it draws what its slice holds.)
    const bool occlusion = occlusionCulling_;
    if (occlusion) fillOcclusion(frustum);
    staticOpaque_.clear();
    depthDraws_.clear();
    for (const Block* block : blocksInView_) {
        for (const Cell& cell : block->cells) {
            if (!frustum.intersects(cell.boundsMin, cell.boundsMax)) {
                ++building_.culled;
                continue;
            }
            if (occlusion && occlusion_.hides(cell.boundsMin, cell.boundsMax)) {
                ++building_.occluded;
                building_.hiddenTriangles += cell.triangles;
                continue;
            }
            const LightSet lights = chooseLights(cell.boundsMin, cell.boundsMax);
            const float nearest = distanceToBox(eye_, cell.boundsMin, cell.boundsMax);
            if (cell.depthCount > 0 && nearest < kDepthPassReach)
                depthDraws_.push_back(
                    {block->depthVao, cell.depthFirst, cell.depthCount, 0, -1, nearest, {}});
            const float centre = glm::distance(eye_, (cell.boundsMin + cell.boundsMax) * 0.5f);
            for (size_t p = cell.firstPart; p < cell.firstPart + cell.partCount; ++p) {
                const Part& part = block->cellParts[p];
                if (surfaceIsTransparent(part.surface))
                    transparent_.push_back(
                        {block->gpu.vao, part.first, part.count, part.surface, -1, centre, lights});
                else
                    staticOpaque_.push_back(
                        {block->gpu.vao, part.first, part.count, part.surface, -1, nearest, lights});
            }
        }
    }
    // Cells next to each other in a block's buffer that share a surface draw as one, at the nearer
    // one's distance, lit by the lights of both while those fit in one draw; so do two with a few
    // hidden triangles between them, which cost less to send again than a call does. (A light
    // that does not reach a cell adds nothing there: its range ends it.)
    joinNeighbours(staticOpaque_, opaque_, kMergeGap, [this](Draw& last, const Draw& next) {
        LightSet both;
        if (!joinLights(last.lights, next.lights, both)) return false;
        last.lights = both;
        return true;
    });
}

}  // namespace hm
