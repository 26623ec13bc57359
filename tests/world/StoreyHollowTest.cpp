#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/MeshView.h"
#include "tests/world/LoadedLevel.h"

namespace hm::test {
namespace {

// The drawn triangles of the house, in world space.
std::vector<Vec3> houseTriangles(Object& house) {
    std::vector<MeshView*> views;
    house.getComponentsInChildren<MeshView>(views);
    std::vector<Vec3> out;
    for (MeshView* view : views) {
        const Mesh* mesh = view->mesh().get();
        if (!mesh) continue;
        const Mat4 world = view->object().localToWorld();
        for (uint32_t index : mesh->indices) out.push_back(Vec3(world * Vec4(mesh->vertices[index].position, 1)));
    }
    return out;
}

// Whether the ray meets any triangle from either side (what is drawn is seen from both in a gap).
bool hitsAny(const std::vector<Vec3>& triangles, Vec3 from, Vec3 direction) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec3 e1 = triangles[i + 1] - triangles[i], e2 = triangles[i + 2] - triangles[i];
        const Vec3 p = glm::cross(direction, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-9f) continue;
        const Vec3 s = from - triangles[i];
        const float u = glm::dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const Vec3 q = glm::cross(s, e1);
        const float v = glm::dot(direction, q) / det;
        if (v < 0 || u + v > 1) continue;
        if (glm::dot(e2, q) / det > 0) return true;
    }
    return false;
}

// Between a storey's ceiling and the slab of the storey above lies a hollow no room shows, but a
// stairwell opens onto it. Looking level from anywhere in a well at the height of that hollow,
// the eye meets the house on every side: nowhere does it see out through the gap to the sky.
TEST(StoreyHollowTest, FromEveryStairwellTheHollowBetweenStoreysIsClosedToTheEye) {
    for (int level = 1; level <= 15; ++level) {
        const std::string name = std::to_string(level);
        HousePlan plan;
        ASSERT_EQ(readLevelPlan(name, plan), "");
        LoadedLevel loaded;
        ASSERT_EQ(loaded.load(name), "");
        Object* house = loaded.engine.scene()->find(plan.name);
        ASSERT_NE(house, nullptr);
        const std::vector<Vec3> triangles = houseTriangles(*house);

        for (size_t f = 0; f < plan.flights.size(); ++f) {
            const FlightPlan& flight = plan.flights[f];
            const StoreyPlan* upper = plan.storey(flight.to);
            // The storey right under the upper one holds the hollow under its slab.
            const StoreyPlan* below = nullptr;
            for (auto& s : plan.storeys)
                if (s.floor < upper->floor && (!below || s.floor > below->floor)) below = &s;
            const float bottom = below->floor + below->height + plan.settings.ceilingThickness;
            const float top = upper->floor - plan.settings.floorThickness;
            if (top - bottom < 0.05f) continue;  // no hollow above the ceiling here

            const float length = float(int(std::lround((upper->floor - plan.storey(flight.from)->floor) /
                                                       plan.settings.riser)) -
                                       1) *
                                 plan.settings.tread;
            const Vec2 side{-flight.direction.y, flight.direction.x};
            int escaped = 0;
            std::string first;
            for (float along : {0.1f, 0.5f, 0.9f})
                for (float across : {-0.4f, 0.4f})
                    for (float height : {0.25f, 0.75f}) {
                        const Vec2 at = flight.foot + flight.direction * (length * along) +
                                        side * (flight.width * across);
                        const Vec3 from(at.x, bottom + (top - bottom) * height, at.y);
                        for (int k = 0; k < 16; ++k) {
                            const float turn = float(k) * 0.3926991f + 0.01f;  // off the axes
                            const Vec3 direction(std::cos(turn), 0, std::sin(turn));
                            if (hitsAny(triangles, from, direction)) continue;
                            if (escaped++ == 0)
                                first = "from (" + std::to_string(from.x) + ", " + std::to_string(from.y) +
                                        ", " + std::to_string(from.z) + ") looking " +
                                        std::to_string(k * 22.5) + " degrees";
                        }
                    }
            EXPECT_EQ(escaped, 0) << "level " << name << ", flight " << f + 1 << " sees out, first " << first;
        }
    }
}

}  // namespace
}  // namespace hm::test
