/*
 * Runs one geometry through filterLedgeSpans and through Recast's own rcFilterLedgeSpans, and
 * expects the same area on every span. Each test builds a triangle list and hands it to
 * expectSameAsRecast, which voxelizes it twice with the same cell sizes, filters one heightfield
 * each way and compares the flattened areas.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Recast.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavLedges.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace hm {
namespace {

struct HeightfieldDeleter {
    // Recast allocates heightfields with its own allocator, so they must go back through its own
    // free function, not delete.
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, HeightfieldDeleter>;

constexpr float kCell = 0.35f / 3.0f, kCellHeight = 0.05f;
constexpr int kHeight = 38, kClimb = 9;  // cells: a 1.9 m agent, a 0.45 m step

Heightfield rasterized(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices) {
    rcContext context(false);
    std::vector<float> xyz;
    for (const glm::vec3& v : vertices) xyz.insert(xyz.end(), {v.x, v.y, v.z});
    float bmin[3], bmax[3];
    int w = 0, h = 0;
    rcCalcBounds(xyz.data(), int(vertices.size()), bmin, bmax);
    rcCalcGridSize(bmin, bmax, kCell, &w, &h);
    Heightfield field(rcAllocHeightfield());
    // EXPECT rather than ASSERT here: gtest's fatal checks return void, which a function returning
    // a value can't do.
    EXPECT_TRUE(rcCreateHeightfield(&context, *field, w, h, bmin, bmax, kCell, kCellHeight));
    const int triangles = int(indices.size() / 3);
    // Marking only touches triangles gentle enough to walk on, so the rest must already be null.
    std::vector<unsigned char> areas(triangles, RC_NULL_AREA);
    rcMarkWalkableTriangles(&context, 46.0f, xyz.data(), int(vertices.size()), indices.data(), triangles,
                            areas.data());
    EXPECT_TRUE(rcRasterizeTriangles(&context, xyz.data(), int(vertices.size()), indices.data(), areas.data(),
                                     triangles, *field, kClimb));
    return field;
}

// Every span's area after the filter, column by column.
std::vector<int> areasOf(const rcHeightfield& field) {
    std::vector<int> out;
    for (int i = 0; i < field.width * field.height; ++i)
        for (const rcSpan* s = field.spans[i]; s; s = s->next) out.push_back(s->area);
    return out;
}

void expectSameAsRecast(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices) {
    // Filtering changes a field in place, so each filter needs its own copy.
    Heightfield ours = rasterized(vertices, indices), theirs = rasterized(vertices, indices);
    rcContext context(false);
    const std::vector<int> before = areasOf(*ours);
    filterLedgeSpans(kHeight, kClimb, *ours);
    rcFilterLedgeSpans(&context, kHeight, kClimb, *theirs);
    const std::vector<int> after = areasOf(*ours);
    EXPECT_EQ(after, areasOf(*theirs));
    // The geometry has ledges: the filter has something to take away.
    int taken = 0;
    // Pairing by index relies on the filter changing areas only, never the number or order of
    // spans.
    for (size_t i = 0; i < before.size(); ++i) taken += before[i] != after[i];
    EXPECT_GT(taken, 0);
}

TEST(NavLedgesTest, TakesTheSameSpansAsRecastOnAHouse) {
    test::TwoStoreyWorld world;
    expectSameAsRecast(world.vertices, world.indices);
}

// Stacked slabs and blocks of every height, overlapping at random, so columns hold many spans
// with gaps above and below an agent's height, steps within and beyond a climb, and overhangs.
TEST(NavLedgesTest, TakesTheSameSpansAsRecastOnAJumbleOfBlocks) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(0.0f, 8.0f), up(0.0f, 6.0f), size(0.05f, 2.5f);
        std::vector<glm::vec3> vertices;
        std::vector<int> indices;
        // Its top is at y = 0 and it reaches from -0.5 to 8.5, past the range of the block
        // centres.
        appendBox(vertices, indices, glm::vec3(4, -0.1f, 4), glm::vec3(4.5f, 0.1f, 4.5f));
        for (int i = 0; i < 120; ++i) {
            // These are half extents: heights run from 2 * 0.05 * 0.3 = 0.03 m, under one cell, to
            // 2 * 2.5 * 0.3 = 1.5 m, well over a climb.
            appendBox(vertices, indices, glm::vec3(across(random), up(random), across(random)),
                      glm::vec3(size(random), size(random) * 0.3f, size(random)));
        }
        appendStairs(vertices, indices, glm::vec3(1, 0, 6), true, 1.0f, 0.18f, 0.28f, 12);
        SCOPED_TRACE(seed);
        expectSameAsRecast(vertices, indices);
    }
}

}  // namespace
}  // namespace hm
