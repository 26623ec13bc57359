// Whole headless frames and loads of the real level 8, as the game builds it from its content:
// alone, beside three more copies of its house, with extra enemies, and strewn with loose items.
// What a frame costs should follow what moves in it, not how big the house is.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "platform/app/ProgramPaths.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/web/WebRequest.h"
#include "player/FirstPersonController.h"
#include "world/EnemyControl.h"

namespace {

using namespace hm;

constexpr double kFrame = 1.0 / 60.0;
// Copies of the house stand this far apart along X, clear of each other's grounds.
constexpr float kCopySpacing = 200.0f;
// Objects of a level that act on their own: the copies leave them out, so they add house only.
const char* const kActors[] = {"Player", "Enemy", "Canvas", "MinimapCamera", "EventSystem"};

long peakResidentKiB() {
    long peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
        std::fclose(f);
    }
    return peak;
}

bool isActor(const Object& o) {
    for (const char* name : kActors)
        if (o.name() == name) return true;
    return false;
}

// Where loose items can lie in level 8: points on floors and furniture tops, found by rays from
// under each storey's ceiling on a grid, so items start at rest instead of inside furniture.
const std::vector<Vec3>& restingSpots();

struct Setup {
    std::string scene = "8";
    int copies = 1;       // of the house, the first with its actors
    int extraEnemies = 0;  // patrolling beside the level's own
    int items = 0;         // loose items strewn about at load
    bool keptMeshes = false;  // navigation meshes kept on disk, as the game keeps them
    bool bakedMeshes = true;  // the meshes baked with the content, as the game ships them
    std::string contentDirectory = defaultContentDirectory();
};

// A copy of the content folder whose level 8 also places this many loose items in its file,
// piled on the resting spots, as a level maker would write them.
std::string contentWithItemsInLevel8(int items);

class Level {
  public:
    explicit Level(const Setup& setup) {
        setLogToStderr(false);
        // The enemy's choices on its rounds decide which items it knocks awake: the same every run.
        Random::global().seed(1);
        WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
        std::string error;
        services_ = setUpGame(engine_, setup.contentDirectory, error);
        if (!services_) {
            error_ = error;
            return;
        }
        builder_ = std::make_shared<SceneBuilder>(setup.contentDirectory);
        engine_.setSceneFactory([this, setup](const std::string& name, Scene& into, std::string& message) {
            return build(name, into, setup, message);
        });
        auto start = std::chrono::steady_clock::now();
        if (!engine_.loadSceneNow(setup.scene, &error)) {
            error_ = error;
            return;
        }
        engine_.runFrame(kFrame);
        loadSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < setup.extraEnemies; ++i) addEnemy(i);
        // The player hides for good, so the enemy patrols and never ends the level.
        if (auto* player = engine_.scene()->findComponent<FirstPersonController>()) player->m_IsHidden = true;
    }

    const std::string& error() const { return error_; }
    Engine& engine() { return engine_; }
    double loadSeconds() const { return loadSeconds_; }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine_.runFrame(kFrame);
    }

    size_t awakeBodies() {
        size_t n = 0;
        for (RigidBody* b : engine_.scene()->findComponents<RigidBody>())
            if (!b->isSleeping() && !b->isKinematic) ++n;
        return n;
    }

  private:
    bool build(const std::string& name, Scene& into, const Setup& setup, std::string& message) {
        ContentDiagnostics diagnostics;
        if (!builder_->buildScene(name, into, diagnostics)) {
            message = diagnostics.joined();
            return false;
        }
        for (int copy = 1; copy < setup.copies; ++copy) {
            Scene scratch(name, 0);
            if (!builder_->buildScene(name, scratch, diagnostics)) {
                message = diagnostics.joined();
                return false;
            }
            Object* holder = into.createObject("Copy" + std::to_string(copy));
            holder->setLocalPosition(Vec3(kCopySpacing * float(copy), 0, 0));
            std::vector<Object*> roots;
            for (auto& r : scratch.roots())
                if (!isActor(*r)) roots.push_back(r.get());
            for (Object* r : roots) r->setParent(holder, false);
        }
        if (setup.items > 0) {
            const std::vector<Vec3>& spots = restingSpots();
            if (spots.empty()) {
                message = "no place for loose items";
                return false;
            }
            const char* kinds[] = {"can", "book"};  // boxes, which pile up steadily
            std::vector<Object*> made;
            for (const char* kind : kinds) {
                Object* t = builder_->buildTemplate(kind, scratch_, diagnostics);
                if (!t) {
                    message = diagnostics.joined();
                    return false;
                }
                made.push_back(t);
            }
            // More items than spots stack up, one kind to a pile, each resting on the one below.
            for (int i = 0; i < setup.items; ++i) {
                size_t spot = size_t(i) % spots.size();
                size_t layer = size_t(i) / spots.size();
                const Object& kind = *made[spot % made.size()];
                float height = kind.getComponent<BoxCollider>()->size.y;
                auto copy = Engine::cloneTree(kind);
                copy->setLocalPosition(spots[spot] + Vec3(0, 0.002f + (height + 0.002f) * float(layer), 0));
                copy->setLocalEulerDegrees(Vec3(0, float(spot % 4 * 90), 0));
                into.addRoot(std::move(copy));
            }
        }
        return true;
    }

    void addEnemy(int index) {
        Scene& scene = *engine_.scene();
        Object* enemy = scene.find("Enemy");
        if (!enemy) return;
        // Each starts a little further along the first storey's passage, all on the same rounds.
        Object* copy = engine_.instantiate(*enemy, enemy->position() + Vec3(0, 0, 0.8f * float(index + 1)),
                                           enemy->rotation());
        copy->setName("ExtraEnemy");
    }

    Engine engine_;
    std::unique_ptr<GameServices> services_;
    std::shared_ptr<SceneBuilder> builder_;
    Scene scratch_{"templates", 0};
    std::string error_;
    double loadSeconds_ = 0;
};

const std::vector<Vec3>& restingSpots() {
    static const std::vector<Vec3> spots = [] {
        std::vector<Vec3> found;
        Level level(Setup{});
        if (!level.error().empty()) return found;
        PhysicsWorld* physics = PhysicsWorld::of(level.engine());
        NavSurface* surface = findNavSurface(*level.engine().scene());
        const NavMesh* mesh = surface ? surface->mesh() : nullptr;
        const uint32_t solid = ~layers::mask({"Items", "Player", "Enemy", "EnemyTrigger", "Triggers"});
        auto down = [&](Vec3 from) { return physics->raycast(from, Vec3(0, -1, 0), 2.4f, solid); };
        const float ceilings[] = {2.6f, 5.6f, 8.2f};
        const Vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        for (float top : ceilings)
            for (float x = 0.2f; x < 20; x += 0.4f)
                for (float z = 0.2f; z < 15; z += 0.4f) {
                    auto hit = down(Vec3(x, top, z));
                    if (!hit || hit->normal.y < 0.95f) continue;
                    // Off the enemy's walkable surface, so its rounds seldom wake them.
                    if (mesh && mesh->isOnMesh(hit->point, 0.3f)) continue;
                    // Flat all round and clear of walls, so nothing tips or leans.
                    bool clear = true;
                    for (const Vec3& side : sides) {
                        auto near = down(Vec3(x, top, z) + side * 0.18f);
                        clear = clear && near && std::abs(near->point.y - hit->point.y) < 0.01f &&
                                !physics->raycast(hit->point + Vec3(0, 0.1f, 0), side, 0.25f, solid);
                    }
                    if (clear) found.push_back(hit->point);
                }
        return found;
    }();
    return spots;
}

void frames(benchmark::State& state, Setup setup) {
    if (setup.items > 0) restingSpots();  // found with an engine of its own, before this one
    Level level(setup);
    if (!level.error().empty()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    // Long enough for the enemy to be on its rounds and loose items to settle.
    level.run(setup.items > 0 ? 600 : 120);
    size_t awake = 0, samples = 0, frame = 0;
    for (auto _ : state) {
        level.engine().runFrame(kFrame);
        if (setup.items > 0 && ++frame % 64 == 0) {
            state.PauseTiming();
            awake += level.awakeBodies();
            ++samples;
            state.ResumeTiming();
        }
    }
    if (samples) state.counters["awake_mean"] = double(awake) / double(samples);
    state.counters["components"] = double(level.engine().componentCount());
    state.counters["spots"] = double(restingSpots().size());
    state.counters["awake_bodies"] = double(level.awakeBodies());
}

void BM_Level8Frame(benchmark::State& state) { frames(state, Setup{}); }
BENCHMARK(BM_Level8Frame)->Unit(benchmark::kMicrosecond);

// The same frame beside three more copies of the house (all but its actors).
void BM_Level8FourHousesFrame(benchmark::State& state) { frames(state, Setup{"8", 4, 0, 0}); }
BENCHMARK(BM_Level8FourHousesFrame)->Unit(benchmark::kMicrosecond);

// Level 8 with more enemies on its rounds: the time above BM_Level8Frame over the argument is
// what one more costs.
void BM_Level8ExtraEnemiesFrame(benchmark::State& state) { frames(state, Setup{"8", 1, int(state.range(0)), 0}); }
BENCHMARK(BM_Level8ExtraEnemiesFrame)->Arg(4)->Unit(benchmark::kMicrosecond);

// Level 8 strewn with loose items that have come to rest.
void BM_Level8LooseItemsFrame(benchmark::State& state) { frames(state, Setup{"8", 1, 0, int(state.range(0))}); }
BENCHMARK(BM_Level8LooseItemsFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

// From asking for the level to the end of its first frame: building the scene, the physics
// world, the navigation mesh and every start step. The game ships each level's navigation mesh
// baked from the content and keeps any it builds on disk: "FirstTime" has only the baked ones
// (a player's first load), "BuildingMesh" neither (a level changed since the game was built).
void loads(benchmark::State& state, const Setup& setup) {
    if (setup.items > 0) restingSpots();
    namespace fs = std::filesystem;
    const fs::path kept = fs::temp_directory_path() / ("hm-bench-nav-" + std::to_string(::getpid()));
    setNavMeshBakedDirectory(setup.bakedMeshes ? findBakedNavMeshDirectory() : "");
    if (setup.bakedMeshes && findBakedNavMeshDirectory().empty()) {
        state.SkipWithError("no baked navigation meshes beside the program");
        return;
    }
    if (setup.keptMeshes) {
        fs::create_directories(kept);
        setNavMeshCacheDirectory(kept.string());
        Level first(setup);  // the first time, off the clock
    }
    for (auto _ : state) {
        Level level(setup);
        if (!level.error().empty()) {
            state.SkipWithError(level.error().c_str());
            break;
        }
        state.SetIterationTime(level.loadSeconds());
    }
    setNavMeshCacheDirectory("");
    setNavMeshBakedDirectory("");
    fs::remove_all(kept);
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024;
}

void BM_LoadLevel(benchmark::State& state) { loads(state, Setup{std::to_string(state.range(0)), 1, 0, 0, true}); }
BENCHMARK(BM_LoadLevel)->DenseRange(1, 15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadLevelFirstTime(benchmark::State& state) { loads(state, Setup{std::to_string(state.range(0))}); }
BENCHMARK(BM_LoadLevelFirstTime)->DenseRange(1, 15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadLevelBuildingMesh(benchmark::State& state) {
    Setup setup{std::to_string(state.range(0))};
    setup.bakedMeshes = false;
    loads(state, setup);
}
BENCHMARK(BM_LoadLevelBuildingMesh)->DenseRange(1, 15)->UseManualTime()->Unit(benchmark::kMillisecond);

// Four houses are no level of the content: nothing is baked for them.
void BM_LoadLevel8FourHouses(benchmark::State& state) { loads(state, Setup{"8", 4, 0, 0, true}); }
BENCHMARK(BM_LoadLevel8FourHouses)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadLevel8FourHousesFirstTime(benchmark::State& state) { loads(state, Setup{"8", 4, 0, 0}); }
BENCHMARK(BM_LoadLevel8FourHousesFirstTime)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string contentWithItemsInLevel8(int items) {
    namespace fs = std::filesystem;
    const std::vector<Vec3>& spots = restingSpots();
    const fs::path dir = fs::temp_directory_path() / ("hm-bench-content-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(defaultContentDirectory(), dir, fs::copy_options::recursive);
    FILE* f = std::fopen((dir / "scenes" / "8.toml").c_str(), "a");
    if (!f || spots.empty()) return dir.string();
    for (int i = 0; i < items; ++i) {
        size_t spot = size_t(i) % spots.size(), layer = size_t(i) / spots.size();
        bool can = spot % 2 == 0;
        Vec3 at = spots[spot] + Vec3(0, 0.002f + ((can ? 0.12f : 0.04f) + 0.002f) * float(layer), 0);
        std::fprintf(f, "\n[[object]]\ntemplate = \"%s\"\nposition = [%.3f, %.3f, %.3f]\nrotation = [0, %d, 0]\n",
                     can ? "can" : "book", at.x, at.y, at.z, int(spot % 4 * 90));
    }
    std::fclose(f);
    return dir.string();
}

// A level strewn with far more loose items than any has: it must still load in moments.
void BM_LoadLevel8LooseItems(benchmark::State& state) {
    loads(state, Setup{"8", 1, 0, int(state.range(0)), true});
}
BENCHMARK(BM_LoadLevel8LooseItems)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same items written in the level's file, read and built by the scene builder.
void BM_LoadLevel8LooseItemsInFile(benchmark::State& state) {
    Setup setup{"8", 1, 0, 0, true};
    setup.contentDirectory = contentWithItemsInLevel8(int(state.range(0)));
    loads(state, setup);
    std::filesystem::remove_all(setup.contentDirectory);
}
BENCHMARK(BM_LoadLevel8LooseItemsInFile)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
