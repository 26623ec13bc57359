// Physics on a house-sized static world: three storeys of 30 x 20 m split into rooms by walls
// with doorways, floor tiles, furniture and a few trigger zones, about 500 boxes in all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace {

using namespace hm;

constexpr float kWidth = 30, kDepth = 20, kStorey = 3;
constexpr float kStep = 0.02f;

int g_boxes = 0;

Object* addBox(Scene& s, Object* parent, const Vec3& centre, const Vec3& size, bool trigger = false) {
    Object* o = s.createObject("Box", parent);
    o->setLocalPosition(centre);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    ++g_boxes;
    return o;
}

// A wall along X (alongX) or Z at `line`, from `from` to `to`; inner walls have a 1 m doorway
// with a lintel in the middle.
void wall(Scene& s, Object* storey, bool alongX, float line, float from, float to, float base, bool doorway) {
    auto place = [&](float p, float q, float bottom, float height) {
        Vec3 centre = alongX ? Vec3((p + q) / 2, bottom + height / 2, line)
                             : Vec3(line, bottom + height / 2, (p + q) / 2);
        Vec3 size = alongX ? Vec3(q - p, height, 0.15f) : Vec3(0.15f, height, q - p);
        addBox(s, storey, centre, size);
    };
    if (!doorway) {
        place(from, to, base, kStorey);
        return;
    }
    float m = (from + to) / 2;
    place(from, m - 0.5f, base, kStorey);
    place(m + 0.5f, to, base, kStorey);
    place(m - 0.5f, m + 0.5f, base + 2.1f, kStorey - 2.1f);
}

void buildHouse(Scene& s) {
    g_boxes = 0;
    Random random;
    random.seed(7);
    Object* house = s.createObject("House");
    for (int level = 0; level < 3; ++level) {
        float base = float(level) * kStorey;
        Object* storey = s.createObject("Storey" + std::to_string(level), house);
        // Floor and ceiling tiles of 5 x 5 m.
        for (float x = 0; x < kWidth; x += 5)
            for (float z = 0; z < kDepth; z += 5) {
                addBox(s, storey, Vec3(x + 2.5f, base - 0.1f, z + 2.5f), Vec3(5, 0.2f, 5));
                if (level == 2)
                    addBox(s, storey, Vec3(x + 2.5f, base + kStorey + 0.1f, z + 2.5f), Vec3(5, 0.2f, 5));
            }
        // Rooms 7.5 m across and 10 m deep.
        for (float x = 0; x <= kWidth; x += 7.5f)
            for (float z = 0; z < kDepth; z += 10)
                wall(s, storey, false, x, z, z + 10, base, x > 0 && x < kWidth);
        for (float z = 0; z <= kDepth; z += 10)
            for (float x = 0; x < kWidth; x += 7.5f)
                wall(s, storey, true, z, x, x + 7.5f, base, z > 0 && z < kDepth);
        // A flight of 16 steps in the north-west room.
        for (int i = 0; i < 16; ++i) {
            float top = 0.18f * float(i + 1);
            addBox(s, storey, Vec3(1 + 0.28f * float(i) + 0.14f, base + top / 2, 18.5f),
                   Vec3(0.28f, top, 1.2f));
        }
        // Furniture against the side walls of each room.
        for (int i = 0; i < 70; ++i) {
            Vec3 size(random.range(0.4f, 1.6f), random.range(0.4f, 1.2f), random.range(0.4f, 1.6f));
            float x = 7.5f * float(random.range(0, 4)) + (random.range(0, 2) ? 0.9f : 6.6f);
            float z = random.range(1.0f, kDepth - 1);
            addBox(s, storey, Vec3(x, base + size.y / 2, z), size);
        }
        // Floor zones.
        for (int i = 0; i < 4; ++i)
            addBox(s, storey, Vec3(7.5f * float(i) + 3.75f, base + 1.5f, 15), Vec3(7.5f, 3, 10), true);
    }
}

// Small items lying about, asleep once they have settled, as in a level.
void scatterItems(Scene& s, Random& random) {
    for (int i = 0; i < 12; ++i) {
        Object* o = s.createObject("Item");
        o->setLocalPosition(Vec3(random.range(2.0f, kWidth - 2), 0.2f, random.range(2.0f, kDepth - 2)));
        o->addComponent<BoxCollider>()->size = Vec3(0.2f, 0.1f, 0.3f);
        o->addComponent<RigidBody>()->mass = 0.3f;
    }
}

// Walks slow circles of about 7 m across the ground floor, running into furniture and walls and
// now and then through a doorway.
struct Stroller : Component {
    bool walking = false;  // on its own, from the frame's physics step
    float angle = 0;
    float fall = 0;
    void stroll() {
        auto* mover = object().getComponent<CapsuleMover>();
        angle += 0.01f;
        Vec3 walk(std::cos(angle) * 3.5f, 0, std::sin(angle) * 3.5f);
        fall = mover->isGrounded() ? -1.0f : fall - 9.81f * kStep;
        mover->move((walk + Vec3(0, fall, 0)) * kStep);
    }
    void onPhysicsStep() override {
        if (walking) stroll();
    }
};

struct World {
    World() {
        setLogToStderr(false);
        engine.setBuildList({"house"});
        engine.setSceneFactory([this](const std::string&, Scene& s, std::string&) {
            buildHouse(s);
            Random random;
            random.seed(11);
            scatterItems(s, random);
            Object* player = s.createObject("Player");
            player->setLayer(layers::index("Player"));
            player->setLocalPosition(Vec3(12.5f, 0.95f, 5));
            mover = player->addComponent<CapsuleMover>();
            stroller = player->addComponent<Stroller>();
            return true;
        });
        engine.loadSceneNow("house");
        // Long enough for the items to settle and fall asleep.
        for (int i = 0; i < 150; ++i) engine.runFrame(kStep);
    }
    Engine engine;
    PhysicsWorld physics{engine};
    CapsuleMover* mover = nullptr;
    Stroller* stroller = nullptr;
};

// One physics step: the player's move, then the world's step with its trigger pass.
void BM_MoverStep(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.stroller->stroll();
        w.physics.physicsStep(kStep);
    }
    state.counters["boxes"] = g_boxes;
    state.counters["grounded"] = w.mover->isGrounded();
}
BENCHMARK(BM_MoverStep)->Unit(benchmark::kMicrosecond);

// A whole engine frame around the same step: every component of the house is stepped too.
void BM_HouseFrame(benchmark::State& state) {
    World w;
    w.stroller->walking = true;
    for (auto _ : state) w.engine.runFrame(kStep);
    state.counters["components"] = double(w.engine.componentCount());
}
BENCHMARK(BM_HouseFrame)->Unit(benchmark::kMicrosecond);

void BM_Raycast30m(benchmark::State& state) {
    World w;
    Random random;
    random.seed(3);
    struct Ray {
        Vec3 origin, direction;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 256; ++i) {
        Vec3 origin(random.range(1.0f, kWidth - 1), random.range(0.5f, 2.5f), random.range(1.0f, kDepth - 1));
        float yaw = random.range(0.0f, 6.2832f), pitch = random.range(-0.3f, 0.3f);
        rays.push_back({origin, Vec3(std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                                     std::sin(yaw) * std::cos(pitch))});
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ & 255];
        auto hit = w.physics.raycast(r.origin, r.direction, 30);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast30m)->Unit(benchmark::kMicrosecond);

}  // namespace
