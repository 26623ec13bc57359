#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsWorld.h"

namespace hm {

namespace {

Vec3 absolute(const Vec3& v) {
    return glm::abs(v);
}

// Bullet rounds box corners by the margin; thin boards (0.1 m walls) need a smaller one.
void fitMargin(btCollisionShape& shape, float smallestSide) {
    shape.setMargin(std::clamp(0.25f * smallestSide, 0.001f, 0.04f));
}

// Triangle data copied out of the collider, so the shape never points into fields that change.
struct OwnedTriangles : btTriangleIndexVertexArray {
    std::vector<float> positions;
    std::vector<int> triangles;
};

}  // namespace

Collider::~Collider() {
    if (world_) world_->forgetCollider(*this);
}

RigidBody* Collider::attachedBody() const {
    if (world_) world_->flushStructure();  // it may have joined a moment ago
    return entry_ ? entry_->follows : nullptr;
}

void Collider::refreshShape() {
    if (!world_ || !entry_) return;
    ColliderEntry& e = *entry_;
    // A new shape ends its contacts; the next step finds the ones that still hold.
    world_->endContacts(e, true);
    if (e.body) world_->removeFromBody(e);
    world_->dropBullet(e);
}

void Collider::onEnabled() {
    if (PhysicsWorld* w = PhysicsWorld::of(engine())) w->addCollider(*this);
}

void Collider::onDisabled() {
    if (world_) world_->removeCollider(*this, true);
}

void Collider::onRemoved() {
    if (world_) world_->removeCollider(*this, true);
}

void BoxCollider::buildShape(ShapeHolder& out, const Vec3& scale) const {
    Vec3 half = glm::max(absolute(size * scale) * 0.5f, Vec3(0.0005f));
    auto box = std::make_unique<btBoxShape>(toBullet(half));
    fitMargin(*box, 2 * std::min({half.x, half.y, half.z}));  // keeps the outer size
    out.shape = std::move(box);
}

void SphereCollider::buildShape(ShapeHolder& out, const Vec3& scale) const {
    Vec3 s = absolute(scale);
    out.shape = std::make_unique<btSphereShape>(std::max(0.001f, radius * std::max({s.x, s.y, s.z})));
}

void CapsuleCollider::buildShape(ShapeHolder& out, const Vec3& scale) const {
    Vec3 s = absolute(scale);
    float r = std::max(0.001f, radius * std::max(s.x, s.z));
    float h = height * s.y;
    out.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
}

void MeshCollider::buildShape(ShapeHolder& out, const Vec3& scale) const {
    size_t triangleCount = indices.size() / 3;
    bool valid = triangleCount > 0;
    for (int i : indices)
        if (i < 0 || size_t(i) >= vertices.size()) valid = false;
    if (!valid) {
        // Nothing to collide with: an empty compound stands in.
        out.shape = std::make_unique<btCompoundShape>();
        return;
    }
    auto mesh = std::make_unique<OwnedTriangles>();
    mesh->positions.reserve(vertices.size() * 3);
    for (const Vec3& v : vertices) {
        Vec3 p = v * scale;
        mesh->positions.insert(mesh->positions.end(), {p.x, p.y, p.z});
    }
    mesh->triangles.assign(indices.begin(), indices.begin() + long(triangleCount * 3));
    btIndexedMesh part;
    part.m_numTriangles = int(triangleCount);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->triangles.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = int(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->positions.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    mesh->addIndexedMesh(part, PHY_INTEGER);
    out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    out.mesh = std::move(mesh);
}

}  // namespace hm
