// Navigation on a house the size of our bigger levels: 30 x 20 m, three storeys, 41 interior
// walls with doorways, one flight from the ground to the first floor (north-west) and another
// from the first to the second (south-east).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMotion.h"

namespace {

using hm::NavMesh;
using hm::NavMotion;

// Structure is listed in indices and the pieces of the rooms in furniture, both pointing into the
// one vertices array, so the same house can be built bare or furnished without a second copy.
struct House {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    std::vector<int> furniture;  // obstacles: a wardrobe, a bed, a table and two chairs a room
    int interiorWalls = 0;
};

struct Hole {
    float minX, maxX, minZ, maxZ;
};

House buildHouse() {
    constexpr float width = 30.0f, depth = 20.0f, storey = 3.0f, slab = 0.2f, wall = 0.15f, door = 1.0f;
    constexpr int risers = 17;
    // 17 risers of 3 / 17 = 0.176 m climb one storey. Between them lie 16 treads, so a flight is
    // 0.28 x 16 = 4.48 m long.
    constexpr float rise = storey / risers, run = 0.28f, flight = run * (risers - 1);
    House house;
    auto box = [&house](glm::vec3 low, glm::vec3 high) {
        hm::appendBox(house.vertices, house.indices, (low + high) * 0.5f, (high - low) * 0.5f);
    };
    // Lays a slab as one box, or as four around the hole: two strips across the full width on
    // either side of it in Z, then two that fill the band left between them. For the first-floor
    // hole these are z 0 to 18.5, z 19.7 to 20, x 0 to 2 and x 6.48 to 30.
    auto floorWithHole = [&](float top, const Hole* hole) {
        const float low = top - slab;
        if (!hole) {
            box({0, low, 0}, {width, top, depth});
            return;
        }
        box({0, low, 0}, {width, top, hole->minZ});
        box({0, low, hole->maxZ}, {width, top, depth});
        box({0, low, hole->minZ}, {hole->minX, top, hole->maxZ});
        box({hole->maxX, low, hole->minZ}, {width, top, hole->maxZ});
    };
    // A wall from `from` to `to` along one axis with a doorway in its middle.
    auto wallWithDoor = [&](float base, bool alongX, float line, float from, float to) {
        // Walls end at the underside of the slab above, 3 - 0.2 = 2.8 m over base, and the doorway
        // is open to that height. A wall from 0 to 7.5 becomes two panels, 0 to 3.25 and 4.25 to
        // 7.5.
        const float middle = (from + to) * 0.5f, high = base + storey - slab;
        if (alongX) {
            box({from, base, line - wall / 2}, {middle - door / 2, high, line + wall / 2});
            box({middle + door / 2, base, line - wall / 2}, {to, high, line + wall / 2});
        } else {
            box({line - wall / 2, base, from}, {line + wall / 2, high, middle - door / 2});
            box({line - wall / 2, base, middle + door / 2}, {line + wall / 2, high, to});
        }
        // Counts the wall, not its two panels: 3 x 3 + 2 x 4 = 17 on the ground floor and 2 x 3 +
        // 2 x 3 = 12 on each upper one, 41 together.
        ++house.interiorWalls;
    };

    // Each hole must match the flight that rises through it: the same start and length in X, and
    // 1.2 m of width centred on the flight's line (18.5 to 19.7 around 19.1, 0.3 to 1.5 around
    // 0.9). Otherwise the slab would cover the stairs.
    const Hole firstFloorHole{2.0f, 2.0f + flight, 18.5f, 19.7f};
    const Hole secondFloorHole{22.5f, 22.5f + flight, 0.3f, 1.5f};
    floorWithHole(0.0f, nullptr);
    floorWithHole(storey, &firstFloorHole);
    floorWithHole(2 * storey, &secondFloorHole);
    hm::appendStairs(house.vertices, house.indices, {firstFloorHole.minX, 0, 19.1f}, true, 1.2f, rise, run,
                     risers);
    hm::appendStairs(house.vertices, house.indices, {secondFloorHole.minX, storey, 0.9f}, true, 1.2f, rise,
                     run, risers);

    const int columns[3] = {4, 3, 3};
    for (int level = 0; level < 3; ++level) {
        const float base = storey * level, high = base + storey - slab;
        box({0, base, 0}, {width, high, wall});
        box({0, base, depth - wall}, {width, high, depth});
        box({0, base, 0}, {wall, high, depth});
        box({width - wall, base, 0}, {width, high, depth});
        const int cols = columns[level], rows = 3;
        const float roomWidth = width / cols, roomDepth = depth / rows;
        for (int c = 1; c < cols; ++c) {
            for (int r = 0; r < rows; ++r)
                wallWithDoor(base, false, c * roomWidth, r * roomDepth, (r + 1) * roomDepth);
        }
        for (int r = 1; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                wallWithDoor(base, true, r * roomDepth, c * roomWidth, (c + 1) * roomWidth);
        }
        // Clear of the doorways (mid-wall) and of the flights (north-west and south-east).
        auto piece = [&](glm::vec3 centre, glm::vec3 size) {
            // Stands the piece on this storey's floor, whatever height the caller passed. The
            // argument is a copy, so middle stays usable for the chairs.
            centre.y = base + size.y * 0.5f;
            hm::appendBox(house.vertices, house.furniture, centre, size * 0.5f);
        };
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                const float x0 = c * roomWidth, z0 = r * roomDepth, x1 = x0 + roomWidth;
                const glm::vec3 middle(x0 + roomWidth * 0.5f, 0, z0 + roomDepth * 0.5f + 1.0f);
                piece({x0 + 0.8f, 0, z0 + 0.45f}, {1.1f, 2.0f, 0.6f});
                piece({x1 - 0.85f, 0, z0 + 1.2f}, {1.4f, 0.6f, 2.1f});
                piece(middle, {1.2f, 0.78f, 0.7f});
                piece(middle + glm::vec3(-0.3f, 0, -0.65f), {0.45f, 0.95f, 0.45f});
                piece(middle + glm::vec3(0.3f, 0, 0.65f), {0.45f, 0.95f, 0.45f});
            }
        }
    }
    return house;
}

// Built on the first call and shared from then on. The benchmarks fetch it before their loops,
// which keeps this cost off the clock.
const House& house() {
    static const House built = buildHouse();
    return built;
}

// The initialiser of ready runs the build once, on the first call, and later calls return the same
// mesh. No furniture goes in, so the path and agent timings are for the bare house.
const NavMesh& houseMesh() {
    static NavMesh mesh;
    static const bool ready = mesh.build(house().vertices, house().indices);
    (void)ready;
    return mesh;
}

// Ground floor, south-east room, to the second floor's north-west room: both flights and a
// string of doorways on every storey.
const glm::vec3 groundCorner(28.0f, 0.0f, 2.5f);
const glm::vec3 topCorner(2.0f, 6.0f, 18.0f);

// The argument picks the partition: 0 watershed, 1 monotone (the default), 2 layers.
void BM_NavMeshBuild(benchmark::State& state) {
    const House& h = house();
    hm::NavBuildSettings settings;
    // The argument is cast straight to the enum, so the enumerators must keep the values listed
    // above.
    settings.partition = static_cast<hm::NavPartition>(state.range(0));
    NavMesh mesh;
    for (auto _ : state) {
        if (!mesh.build(h.vertices, h.indices, settings)) {
            state.SkipWithError(mesh.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(mesh.polygonCount());
    }
    state.counters["polygons"] = mesh.polygonCount();
    state.counters["triangles"] = static_cast<double>(h.indices.size() / 3);
    state.counters["interior_walls"] = h.interiorWalls;
}
BENCHMARK(BM_NavMeshBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same house furnished as the levels are (150 pieces, more than any level has), with the
// game's settings; the furniture must leave the way across the storeys open.
void BM_NavMeshBuildFurnished(benchmark::State& state) {
    const House& h = house();
    NavMesh mesh;
    for (auto _ : state) {
        if (!mesh.build(h.vertices, h.indices, h.furniture)) {
            state.SkipWithError(mesh.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(mesh.polygonCount());
    }
    std::vector<glm::vec3> corners;
    // A mesh can build and still be cut into separate parts, so the route is checked as well, once
    // and after the timed loop.
    if (!mesh.findPath(groundCorner, topCorner, corners)) state.SkipWithError("furniture blocks the way up");
    state.counters["polygons"] = mesh.polygonCount();
    // A box is 12 triangles of 3 indices, 36 in total. Ten columns by three rows make 30 rooms,
    // and their 5 pieces each take 150 x 36 = 5400 indices.
    state.counters["pieces"] = static_cast<double>(h.furniture.size() / 36);
}
BENCHMARK(BM_NavMeshBuildFurnished)->Unit(benchmark::kMillisecond);

void BM_NavPathQuery(benchmark::State& state) {
    const NavMesh& mesh = houseMesh();
    std::vector<glm::vec3> corners;
    // Room for the longest path up front, so that growing the vector is not timed.
    corners.reserve(NavMesh::maxPathCorners);
    bool upward = true;
    for (auto _ : state) {
        const bool found = upward ? mesh.findPath(groundCorner, topCorner, corners)
                                  : mesh.findPath(topCorner, groundCorner, corners);
        if (!found) {
            state.SkipWithError("no path across the storeys");
            return;
        }
        benchmark::DoNotOptimize(corners.data());
        upward = !upward;
    }
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_NavPathQuery)->Unit(benchmark::kMicrosecond);

void BM_NavAgentStepSameDestination(benchmark::State& state) {
    const NavMesh& mesh = houseMesh();
    NavMotion agent(mesh);
    auto start = [&] {
        agent.teleport(groundCorner);
        return agent.setDestination(topCorner);
    };
    if (!start()) {
        state.SkipWithError("no path across the storeys");
        return;
    }
    int trips = 0;
    for (auto _ : state) {
        // Repeating an unchanged destination before each step is the case being measured. If it
        // costs no new query, path_queries ends at trips + 1: one for the first start and one for
        // each return.
        agent.setDestination(topCorner);
        agent.step(1.0f / 50.0f);
        if (agent.arrived() && agent.isStopped()) {
            // Back to the start, and its path query, off the clock.
            state.PauseTiming();
            start();
            ++trips;
            state.ResumeTiming();
        }
    }
    state.counters["trips"] = trips;
    state.counters["path_queries"] = agent.pathQueryCount();
}
BENCHMARK(BM_NavAgentStepSameDestination)->Unit(benchmark::kMicrosecond);

}  // namespace
