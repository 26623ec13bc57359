/*
 * Checks the library of built-in shapes, the mesh operations behind it and the table of surface
 * names. One table of cases feeds both a completeness check and a parameterised test, which builds
 * each shape and examines its indices, normals, winding, extents and origin. The remaining tests
 * cover what that sweep cannot see: shared cached meshes, the step count of stairs, surfaces that
 * belong to single parts, and the merging of meshes into a batch. A surface of -1 on a vertex
 * means that the part takes the material of whatever shows it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

// Where the origin lies in height: at the middle, at the bottom, or at the top with the shape
// below it. In x and z the origin is expected near the centre for all three.
enum class Placement { Centred, Standing, Hanging };

struct ShapeCase {
    const char* name;
    // The size asked for, per axis. The built mesh may differ from it within the tolerances of the
    // geometry test.
    Vec3 size;
    Placement placement;
};

// Each name may appear once only: the completeness check compares counts, and the names also
// become test names, which must be unique.
const ShapeCase kCases[] = {
    {"box", {1, 2, 3}, Placement::Centred},
    {"cylinder", {0.4f, 1, 0.4f}, Placement::Centred},
    {"triangle", {0.8f, 0.04f, 0.8f}, Placement::Centred},
    {"sphere", {0.5f, 0.5f, 0.5f}, Placement::Centred},
    {"capsule", {0.5f, 1.8f, 0.5f}, Placement::Centred},
    {"plane", {4, 0, 3}, Placement::Centred},
    {"door", {0.9f, 2.05f, 0.045f}, Placement::Standing},
    {"door_frame", {0.9f, 2.05f, 0.15f}, Placement::Standing},
    {"padlock", {0.06f, 0.09f, 0.025f}, Placement::Standing},
    {"bed", {1.4f, 1.0f, 2.1f}, Placement::Standing},
    {"glass_pane", {0.8f, 1.1f, 0.006f}, Placement::Standing},
    {"glass_shard", {0.12f, 0.004f, 0.08f}, Placement::Standing},
    {"key", {0.025f, 0.004f, 0.08f}, Placement::Standing},
    {"donut", {0.1f, 0.035f, 0.1f}, Placement::Standing},
    {"bottle", {0.08f, 0.3f, 0.08f}, Placement::Standing},
    {"can", {0.066f, 0.12f, 0.066f}, Placement::Standing},
    {"book", {0.16f, 0.23f, 0.04f}, Placement::Standing},
    {"vase", {0.2f, 0.35f, 0.2f}, Placement::Standing},
    {"loot_bag", {0.4f, 0.45f, 0.4f}, Placement::Standing},
    {"chest", {0.9f, 0.55f, 0.5f}, Placement::Standing},
    {"lamp", {0.35f, 0.6f, 0.35f}, Placement::Standing},
    {"table", {1.4f, 0.76f, 0.8f}, Placement::Standing},
    {"chair", {0.45f, 0.95f, 0.45f}, Placement::Standing},
    {"wardrobe", {1.2f, 2.0f, 0.6f}, Placement::Standing},
    {"figure_head", {0.24f, 0.34f, 0.26f}, Placement::Standing},
    {"figure_torso", {0.42f, 0.75f, 0.24f}, Placement::Standing},
    {"figure_limb", {0.09f, 0.9f, 0.09f}, Placement::Hanging},
    {"stairs", {1.0f, 2.8f, 4.0f}, Placement::Standing},
};

TEST(Shapes, EveryListedShapeIsBuiltAndTested) {
    // The table above covers the whole library, so a shape added later gets checked too.
    EXPECT_EQ(shapeNames().size(), std::size(kCases));
    // Equal counts alone would let a misspelt name hide a missing shape, so each name is looked up
    // too.
    for (const auto& c : kCases) EXPECT_TRUE(isShapeName(c.name)) << c.name;
}

class ShapeGeometry : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeGeometry, IsClosedWellFormedAndPlacedAsDocumented) {
    const ShapeCase& c = GetParam();
    Mesh mesh;
    // The 0 leaves the step count to the shape, which matters for stairs only.
    ASSERT_TRUE(buildShape(c.name, ShapeParameters{c.size, 0}, mesh));
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // The winding loop below uses the indices without a check of its own, so a bad one has to end
    // the test here.
    for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    for (const Vertex& v : mesh.vertices) {
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                    std::isfinite(v.position.z));
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << c.name;
        // Valid values are -1 for an inherited surface and 0 up to the last entry of the surface
        // table.
        ASSERT_GE(v.surface, -1);
        ASSERT_LT(v.surface, surfaceCount());
    }

    // Winding: every triangle faces the way its vertex normals say, so back-face culling keeps
    // the outside of each part. Slivers too thin to have a direction are skipped.
    size_t faced = 0, wrong = 0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[t]];
        const Vertex& b = mesh.vertices[mesh.indices[t + 1]];
        const Vertex& d = mesh.vertices[mesh.indices[t + 2]];
        // The cross product points to the side from which the corners run counter-clockwise. For
        // corners (0,0,0), (1,0,0) and (0,1,0) it is (0,0,1), which agrees with normals along +Z.
        // Its length is twice the triangle's area.
        Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
        float area = glm::length(n);
        // Dividing by a length near zero would give a meaningless direction, so this has to come
        // before the dot product.
        if (area < 1e-9f) continue;
        ++faced;
        // Summing the three normals lets smooth shapes pass, where each corner leans a little away
        // from the flat face.
        if (glm::dot(n / area, a.normal + b.normal + d.normal) <= 0) ++wrong;
    }
    // Without this, a mesh made of slivers alone would pass the winding check with nothing
    // examined.
    EXPECT_GT(faced, 0u);
    EXPECT_EQ(wrong, 0u) << c.name << ": " << wrong << " of " << faced << " triangles face inwards";

    // Extents close to the size asked for, and the documented placement of the origin.
    mesh.computeBounds();
    Vec3 extent = mesh.boundsMax - mesh.boundsMin;
    for (int axis = 0; axis < 3; ++axis) {
        if (c.size[axis] < 0.05f) continue;  // thin axes carry knobs and lips beyond them
        // A quarter of the size plus 2 cm: the box, 2 high, may come out between 1.48 and 2.52.
        EXPECT_NEAR(extent[axis], c.size[axis], c.size[axis] * 0.25f + 0.02f) << c.name << " axis " << axis;
    }
    Vec3 centre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
    // The allowance grows with the diagonal. For the door it is about 0.05 * 2.24 + 0.01, or 0.12.
    const float tolerance = 0.05f * glm::length(c.size) + 0.01f;
    EXPECT_NEAR(centre.x, 0, tolerance) << c.name;
    EXPECT_NEAR(centre.z, 0, tolerance) << c.name;
    switch (c.placement) {
        case Placement::Centred:
            EXPECT_NEAR(centre.y, 0, tolerance) << c.name;
            break;
        case Placement::Standing:
            // The resting face is held to a tighter limit than the centre, since an error here
            // would show as a gap above the floor or a sunken base.
            EXPECT_NEAR(mesh.boundsMin.y, 0, 0.01f) << c.name;
            break;
        case Placement::Hanging:
            EXPECT_NEAR(mesh.boundsMax.y, 0, 0.02f) << c.name;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, ShapeGeometry, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShapeCase>& param) {
                             // Test names may hold letters, digits and underscores only, so a new
                             // shape name has to keep to these.
                             return std::string(param.param.name);
                         });

TEST(Shapes, CacheSharesOneMeshPerNameAndParameters) {
    auto a = shapeMesh("table", {{1.2f, 0.75f, 0.7f}, 0});
    auto b = shapeMesh("table", {{1.2f, 0.75f, 0.7f}, 0});
    auto c = shapeMesh("table", {{1.6f, 0.75f, 0.7f}, 0});
    ASSERT_TRUE(a && c);
    // This compares pointers, not contents: equal parameters must return the very same mesh, and
    // another width a different one.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GT(c->boundsMax.x, a->boundsMax.x);

    std::string error;
    EXPECT_EQ(shapeMesh("piano", {}, &error), nullptr);
    EXPECT_NE(error.find("piano"), std::string::npos);
}

TEST(Shapes, StairsClimbInTheAskedNumberOfSteps) {
    // The rise per step is the height divided by the count: 0.7 for 4 steps and 0.175 for 16.
    for (int steps : {4, 12, 16}) {
        Mesh m;
        ASSERT_TRUE(buildShape("stairs", {{1, 2.8f, 4}, steps}, m));
        m.computeBounds();
        EXPECT_NEAR(m.boundsMax.y, 2.8f, 1e-4f);
        // The top of the first step sits at one step's rise above the floor.
        float lowestTread = 1e9f;
        // Treads are found by their upward normals. Faces at floor level are left out, or the
        // lowest would be 0 instead of the first step.
        for (const Vertex& v : m.vertices)
            if (v.normal.y > 0.99f && v.position.y > 1e-4f) lowestTread = std::min(lowestTread, v.position.y);
        EXPECT_NEAR(lowestTread, 2.8f / float(steps), 1e-3f) << steps;
    }
    // Without a count, about one step per 18 cm of rise.
    Mesh automatic;
    // A rise of 2.7 divides evenly into 15 steps of 0.18, so rounding the count cannot blur the
    // expected value.
    ASSERT_TRUE(buildShape("stairs", {{1, 2.7f, 4}, 0}, automatic));
    float lowest = 1e9f;
    for (const Vertex& v : automatic.vertices)
        if (v.normal.y > 0.99f && v.position.y > 1e-4f) lowest = std::min(lowest, v.position.y);
    EXPECT_NEAR(lowest, 0.18f, 1e-3f);
}

TEST(Shapes, MultiPartShapesCarryTheirOwnSurfaces) {
    struct Expect {
        const char* shape;
        Surface part;
    };
    for (Expect e : {Expect{"bed", Surface::Fabric}, Expect{"lamp", Surface::Bulb},
                     Expect{"donut", Surface::Food}, Expect{"figure_head", Surface::Void},
                     Expect{"door", Surface::Brass}, Expect{"book", Surface::Paper}}) {
        auto mesh = shapeMesh(e.shape, {});
        ASSERT_TRUE(mesh);
        // Both must turn up somewhere in the mesh: a vertex that inherits its surface and one with
        // the part's own.
        bool inherits = false, hasPart = false;
        for (const Vertex& v : mesh->vertices) {
            inherits |= v.surface == -1;
            hasPart |= v.surface == int(e.part);
        }
        EXPECT_TRUE(inherits) << e.shape << " has no body taking the view's material";
        EXPECT_TRUE(hasPart) << e.shape;
    }
    // Only the lamp's bulb glows fully; its base does not glow at all.
    auto lamp = shapeMesh("lamp", {});
    for (const Vertex& v : lamp->vertices) {
        if (v.surface == int(Surface::Bulb)) {
            EXPECT_EQ(v.glow, 1.0f);
        }
        if (v.surface == -1) {
            EXPECT_EQ(v.glow, 0.0f);
        }
    }
}

TEST(Mesh, AppendResolvedSettlesSurfaceAndGlowForBatching) {
    Mesh part;
    part.vertices.resize(2);
    part.vertices[0].surface = -1;
    part.vertices[0].glow = 1;
    part.vertices[1].surface = int(Surface::Bulb);
    part.vertices[1].glow = 0.5f;
    part.indices = {0, 1, 0};
    Mesh batch;
    // The glow factor multiplies each vertex's own glow: 1 * 0.8 gives 0.8 and 0.5 * 0.8 gives
    // 0.4. Only the vertex with surface -1 becomes wood, while the bulb keeps its own surface.
    batch.appendResolved(part, glm::translate(Mat4(1), Vec3(2, 0, 0)), Vec4(0.5f), int(Surface::Wood), 0.8f);
    batch.appendResolved(part, Mat4(1), Vec4(1), int(Surface::Metal), 0);
    ASSERT_EQ(batch.vertices.size(), 4u);
    EXPECT_EQ(batch.vertices[0].surface, int(Surface::Wood));
    EXPECT_EQ(batch.vertices[1].surface, int(Surface::Bulb));
    EXPECT_FLOAT_EQ(batch.vertices[0].glow, 0.8f);
    EXPECT_FLOAT_EQ(batch.vertices[1].glow, 0.4f);
    EXPECT_EQ(batch.vertices[0].position, Vec3(2, 0, 0));
    EXPECT_EQ(batch.vertices[0].color, Vec4(0.5f));
    EXPECT_EQ(batch.vertices[2].surface, int(Surface::Metal));
    EXPECT_FLOAT_EQ(batch.vertices[2].glow, 0.0f);
    // The second copy starts after two vertices, so its indices 0, 1, 0 are shifted to 2, 3, 2.
    EXPECT_EQ(batch.indices, (std::vector<uint32_t>{0, 1, 0, 2, 3, 2}));
}

TEST(Material, NamesMapToLooksBothWays) {
    // The round trip holds only while the names are distinct and listed in the order of their
    // numbers.
    for (int i = 0; i < surfaceCount(); ++i) EXPECT_EQ(surfaceIndex(surfaceNames()[size_t(i)]), i);
    EXPECT_EQ(surfaceIndex("wood_floor"), int(Surface::WoodFloor));
    // An unknown name gives -1, the same number a vertex uses to inherit, so callers have to
    // handle it before using it as a surface.
    EXPECT_EQ(surfaceIndex("velvet"), -1);
    EXPECT_TRUE(surfaceIsTransparent(int(Surface::Glass)));
    EXPECT_FALSE(surfaceIsTransparent(int(Surface::Wood)));
}

}  // namespace
}  // namespace hm
