#include "content/NavigationGeometry.h"

#include <algorithm>

#include "content/StaticGeometry.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavGeometry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace hm {

namespace {

// Solid furniture: what the content puts on the Furniture layer with a collider that blocks.
// Triggers (a bed's hiding zone) stay out, and so does anything a rigid body moves; doors, loose
// items, glass and the garden have layers of their own, so they never count.
bool isFurnitureObstacle(const Collider& collider, int furnitureLayer) {
    const Object& o = collider.object();
    return !collider.isTrigger && collider.enabled() && o.layer() == furnitureLayer &&
           o.getComponentInParent<RigidBody>() == nullptr;
}

// The collider's solid as triangles in the world frame; round shapes by their bounding box.
void appendColliderSolid(const Collider& collider, std::vector<Vec3>& vertices, std::vector<int>& indices) {
    const Mat4 toWorld = collider.object().localToWorld();
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        appendBox(vertices, indices, toWorld, box->center, box->size * 0.5f);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        appendBox(vertices, indices, toWorld, sphere->center, Vec3(sphere->radius));
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        const float halfLength = std::max(capsule->height * 0.5f, capsule->radius);
        appendBox(vertices, indices, toWorld, capsule->center,
                  Vec3(capsule->radius, halfLength, capsule->radius));
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
        const int base = int(vertices.size());
        for (const Vec3& v : mesh->vertices) vertices.emplace_back(toWorld * glm::vec4(v, 1.0f));
        for (int i : mesh->indices) indices.push_back(base + i);
    }
}

}  // namespace

bool collectHouseNavigation(const Scene& scene, std::vector<Vec3>& vertices, std::vector<int>& indices,
                            std::vector<int>& obstacles) {
    for (const StaticGeometry* soup : scene.findComponents<StaticGeometry>(true)) {
        const int base = int(vertices.size());
        // A house placed away from the origin (a copy beside another) brings its surfaces along;
        // at the origin they are taken as they are, to the bit.
        const Mat4 toWorld = soup->object().localToWorld();
        if (toWorld == Mat4(1.0f)) {
            vertices.insert(vertices.end(), soup->vertices.begin(), soup->vertices.end());
        } else {
            for (const Vec3& v : soup->vertices) vertices.emplace_back(toWorld * glm::vec4(v, 1.0f));
        }
        for (int i : soup->indices) indices.push_back(base + i);
    }
    // Without a house there is nothing for the furniture to stand on.
    if (indices.empty()) return false;
    const int furniture = layers::index("Furniture");
    for (const Collider* collider : scene.findComponents<Collider>()) {
        if (isFurnitureObstacle(*collider, furniture)) appendColliderSolid(*collider, vertices, obstacles);
    }
    return true;
}


NavSurface* addHouseNavigation(Object& houseRoot) {
    auto* surface = houseRoot.addComponent<NavSurface>();
    surface->gather = collectHouseNavigation;
    return surface;
}

}  // namespace hm
