#include "player/ScenarioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/sim/ScenarioRunner.h"
#include "player/FirstPersonController.h"

namespace hm {

namespace {

constexpr float kReach = 1.5f;  // m: farthest standing spot from a solid target

struct Bounds {
    Vec3 min{std::numeric_limits<float>::max()};
    Vec3 max{-std::numeric_limits<float>::max()};
    bool empty() const { return min.x > max.x; }
    void add(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 half() const { return (max - min) * 0.5f; }
};

// World-space box around a collider (rotations are taken into account through its corners).
Bounds boundsOf(const Collider& c) {
    const Object& o = c.object();
    Bounds b;
    auto addBox = [&](const Vec3& localCenter, const Vec3& half) {
        for (int i = 0; i < 8; ++i) {
            Vec3 corner = localCenter +
                          Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
            b.add(o.transformPoint(corner));
        }
    };
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        addBox(box->center, box->size * 0.5f);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        addBox(sphere->center, Vec3(sphere->radius));
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        addBox(capsule->center, Vec3(capsule->radius, capsule->height * 0.5f, capsule->radius));
    } else if (auto* mover = dynamic_cast<const CapsuleMover*>(&c)) {
        const Vec3 centre = mover->worldCenter();
        b.add(centre - Vec3(mover->radius, mover->height * 0.5f, mover->radius));
        b.add(centre + Vec3(mover->radius, mover->height * 0.5f, mover->radius));
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        for (const Vec3& v : mesh->vertices) b.add(o.transformPoint(v));
    }
    if (b.empty()) b.add(o.transformPoint(c.center));
    return b;
}

// The colliders of the target and its children, solid ones first.
std::vector<Collider*> collidersOf(const Object& target) {
    std::vector<Collider*> all;
    target.getComponentsInChildren<Collider>(all, true);
    std::stable_partition(all.begin(), all.end(), [](Collider* c) { return !c->isTrigger; });
    return all;
}

Collider* triggerOf(const Object& target) {
    if (Collider* own = target.getComponent<Collider>(); own && own->isTrigger) return own;
    for (Collider* c : collidersOf(target))
        if (c->isTrigger && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// The centre the aim goes for: the target's own collider first, then one below it.
Vec3 aimCenterOf(const Object& target) {
    if (Collider* own = target.getComponent<Collider>()) return boundsOf(*own).center();
    std::vector<Collider*> colliders = collidersOf(target);
    if (!colliders.empty()) return boundsOf(*colliders.front()).center();
    return target.position();
}

struct Player {
    FirstPersonController* controller = nullptr;
    CapsuleMover* mover = nullptr;
    Object* object = nullptr;
};

std::string findPlayer(Engine& engine, Player& out) {
    Scene* scene = engine.scene();
    if (!scene) return "no scene is loaded";
    out.controller = scene->findComponent<FirstPersonController>();
    if (!out.controller) return "no player in this scene";
    out.object = &out.controller->object();
    out.mover = out.object->getComponent<CapsuleMover>();
    if (!out.mover) return "the player has no capsule mover";
    return {};
}

Quat yawTowards(const Vec3& from, const Vec3& to) {
    const Vec3 d = to - from;
    return glm::angleAxis(std::atan2(d.x, d.z), kUp);
}

// Sets the player's world yaw and keeps the look's target in step with it.
void setPlayerYaw(Player& p, const Quat& worldYaw) {
    Object& o = *p.object;
    const Quat parent = o.parent() ? o.parent()->rotation() : Quat(1, 0, 0, 0);
    o.setLocalRotation(glm::inverse(parent) * worldYaw);
    p.controller->m_MouseLook.m_CharacterTargetRot = o.localRotation();
}

// A capsule standing on `feet` overlaps nothing solid and has a clear line to the anchor.
bool standingRoomAt(PhysicsWorld& world, const Player& p, const Vec3& feet, const Vec3& anchor,
                    const Object& target, const std::vector<Bounds>& targetBounds) {
    const float r = p.mover->radius, h = p.mover->height;
    // The target's own shapes: rays starting inside them would not see them.
    for (const Bounds& b : targetBounds) {
        const bool apartX = feet.x + r <= b.min.x || feet.x - r >= b.max.x;
        const bool apartZ = feet.z + r <= b.min.z || feet.z - r >= b.max.z;
        const bool apartY = feet.y + h <= b.min.y || feet.y >= b.max.y;
        if (!(apartX || apartZ || apartY)) return false;
    }
    const float heights[] = {r + 0.1f, h * 0.5f, h - r};
    for (float y : heights) {
        const Vec3 origin = feet + Vec3(0, y, 0);
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 0.785398f;
            if (world.raycast(origin, Vec3(std::sin(a), 0, std::cos(a)), r + 0.02f, layers::kAll, p.object))
                return false;
        }
    }
    if (world.raycast(feet + Vec3(0, 0.1f, 0), kUp, h - 0.1f, layers::kAll, p.object)) return false;
    // Nothing but the target between it and the spot (no standing behind a wall).
    const Vec3 chest = feet + Vec3(0, std::min(1.0f, h * 0.6f), 0);
    const Vec3 toChest = chest - anchor;
    const float distance = glm::length(toChest);
    if (distance > 1e-4f) {
        // The ray starts inside the target, so what it meets is in the way unless it is part of it;
        // past the target's own parts it goes on, so a wall behind a bed frame still counts.
        const Vec3 direction = toChest / distance;
        Vec3 from = anchor;
        float left = distance;
        for (int i = 0; i < 16 && left > 1e-3f; ++i) {
            auto hit = world.raycast(from, direction, left, layers::kAll, p.object);
            if (!hit) break;
            if (!hit->object || (hit->object != &target && !hit->object->isDescendantOf(&target))) return false;
            const float step = hit->distance + 0.01f;
            from += direction * step;
            left -= step;
        }
    }
    return true;
}

struct Spot {
    Vec3 feet{0};
    float score = std::numeric_limits<float>::max();
};

// The best floor spot among horizontal offsets around `center`, floors searched from `top` down.
// With a preferred floor height the spot nearest to it wins ties; without, the lowest floor
// (the real floor over furniture tops).
std::optional<Spot> bestSpot(PhysicsWorld& world, const Player& p, const Vec3& center, float top,
                             const std::vector<Vec2>& offsets, const Object& target,
                             const std::vector<Bounds>& targetBounds,
                             std::optional<float> preferredFloor = std::nullopt) {
    const float walkableY = std::cos(glm::radians(std::clamp(p.mover->slopeLimit, 0.0f, 90.0f)));
    struct Found {
        Vec3 feet;
        float horizontal;
    };
    std::vector<Found> found;
    float lowest = std::numeric_limits<float>::max();
    for (const Vec2& off : offsets) {
        const Vec3 origin(center.x + off.x, top, center.z + off.y);
        auto floor = world.raycast(origin, -kUp, top - center.y + 2.5f, layers::kAll, p.object);
        if (!floor || floor->normal.y < walkableY) continue;
        if (floor->object && (floor->object == &target || floor->object->isDescendantOf(&target))) continue;
        const Vec3 feet = floor->point;
        if (!standingRoomAt(world, p, feet, center, target, targetBounds)) continue;
        found.push_back({feet, glm::length(off)});
        lowest = std::min(lowest, feet.y);
    }
    std::optional<Spot> best;
    const Vec3 now = p.object->position();
    for (const Found& f : found) {
        // Nearest first; the real floor over furniture tops; the player's side of a door on a tie.
        const float height = preferredFloor ? std::abs(f.feet.y - *preferredFloor) : f.feet.y - lowest;
        Spot s{f.feet, f.horizontal + 2.0f * height + 0.05f * glm::distance(f.feet, now)};
        if (!best || s.score < best->score) best = s;
    }
    return best;
}

void placeFeet(Player& p, const Vec3& feet) {
    const CapsuleMover& m = *p.mover;
    // The object position that puts the capsule's bottom just above the floor.
    const Vec3 centre = feet + Vec3(0, m.height * 0.5f + m.skinWidth, 0);
    p.object->setPosition(centre - p.object->rotation() * m.center);
}

}  // namespace

std::string goTo(Engine& engine, const std::string& targetName) {
    Player p;
    if (std::string e = findPlayer(engine, p); !e.empty()) return e;
    Object* target = findTarget(engine, targetName);
    if (!target) return "no object \"" + targetName + "\"";
    PhysicsWorld* world = PhysicsWorld::of(engine);
    if (!world) return "no physics world";
    world->syncTransforms();

    std::vector<Bounds> solidBounds;
    for (Collider* c : collidersOf(*target))
        if (!c->isTrigger && c->isActiveAndEnabled()) solidBounds.push_back(boundsOf(*c));

    if (Collider* trigger = triggerOf(*target)) {
        const Bounds b = boundsOf(*trigger);
        const Vec3 centre = b.center(), half = b.half();
        // Spots from the centre outwards, all close enough for the capsule to overlap the volume.
        std::vector<Vec2> offsets{Vec2(0)};
        const float r = p.mover->radius * 0.9f;
        for (int i = 1; i <= 4; ++i)
            for (int j = 0; j < 16; ++j) {
                const float a = float(j) * 0.392699f, t = float(i) / 4.0f;
                offsets.emplace_back(std::sin(a) * (half.x + r) * t, std::cos(a) * (half.z + r) * t);
            }
        const float top = centre.y + std::min(half.y, 1.0f) + 0.05f;
        // A volume on the floor (a bed's) wants the floor it stands on, not a lower one outside.
        auto spot = bestSpot(*world, p, centre, top, offsets, *target, solidBounds, b.min.y);
        const float h = p.mover->height;
        if (spot && spot->feet.y <= b.max.y && spot->feet.y + h >= b.min.y) {
            placeFeet(p, spot->feet);
        } else {
            // A volume out of reach from the floor: hang the capsule in it and let gravity act.
            p.object->setPosition(centre - p.object->rotation() * p.mover->center);
        }
        const Vec3 flat(centre.x - p.object->position().x, 0, centre.z - p.object->position().z);
        if (glm::length(flat) > 0.05f) setPlayerYaw(p, yawTowards(p.object->position(), centre));
        world->syncTransforms();
        return {};
    }

    const Vec3 centre = aimCenterOf(*target);
    std::vector<Vec2> offsets;
    for (float radius = 0.4f; radius <= kReach + 1e-4f; radius += 0.1f)
        for (int j = 0; j < 24; ++j) {
            const float a = float(j) * 0.261799f;
            offsets.emplace_back(std::sin(a) * radius, std::cos(a) * radius);
        }
    auto spot = bestSpot(*world, p, centre, centre.y + 0.5f, offsets, *target, solidBounds);
    if (!spot) return "no walkable floor within 1.5 m of \"" + targetName + "\"";
    placeFeet(p, spot->feet);
    setPlayerYaw(p, yawTowards(p.object->position(), centre));
    world->syncTransforms();
    return {};
}

std::string aim(Engine& engine, const std::string& targetName) {
    Player p;
    if (std::string e = findPlayer(engine, p); !e.empty()) return e;
    Object* target = findTarget(engine, targetName);
    if (!target) return "no object \"" + targetName + "\"";
    Camera* camera = p.controller->m_Camera;
    if (!camera && engine.scene()) camera = Camera::findCurrent(*engine.scene());
    if (!camera) return "the player has no camera";
    Object& cam = camera->object();
    const Vec3 centre = aimCenterOf(*target);
    MouseLook& look = p.controller->m_MouseLook;
    // The eye moves a little with the yaw when the camera sits off the player's axis; a few
    // rounds settle it.
    for (int round = 0; round < 3; ++round) {
        const Vec3 eye = cam.position();
        const Vec3 d = centre - eye;
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        if (flat < 1e-5f && std::abs(d.y) < 1e-5f) return "the camera is at the target's centre";
        const Quat yaw = flat > 1e-5f ? glm::angleAxis(std::atan2(d.x, d.z), kUp) : p.object->rotation();
        setPlayerYaw(p, yaw);
        // Positive pitch about the right axis looks down.
        float pitch = glm::degrees(-std::atan2(d.y, flat));
        if (look.clampVerticalRotation) pitch = std::clamp(pitch, look.MinimumX, look.MaximumX);
        const Quat parent = cam.parent() ? cam.parent()->rotation() : Quat(1, 0, 0, 0);
        cam.setLocalRotation(glm::inverse(parent) * yaw * glm::angleAxis(glm::radians(pitch), kRight));
    }
    look.m_CameraTargetRot = cam.localRotation();
    p.controller->m_AimRay = AimRay{cam.position(), cam.forward()};
    if (PhysicsWorld* world = PhysicsWorld::of(engine)) world->syncTransforms();
    return {};
}

}  // namespace hm
