// Counts heap allocations so a test can show the agent's frame step makes none once walking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/nav/NavMotion.h"
#include "tests/nav/TwoStoreyWorld.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined: the compiler would then see free() taking what operator new gave and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The library's temporary buffers (a stable sort's) come from the no-throw form and go back
// through the plain delete above: both must be ours, or the sanitizer sees a foreign free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace hm {
namespace {

TEST(NavMotionAllocations, SteppingAndRepathingAllocateNothing) {
    const long atStart = allocations.load();
    test::TwoStoreyWorld world;
    NavMesh mesh;
    ASSERT_TRUE(mesh.build(world.vertices, world.indices)) << mesh.error();
    ASSERT_GT(allocations.load(), atStart) << "the counter is not seeing allocations";
    NavMotion agent(mesh);
    ASSERT_TRUE(agent.teleport({9, 0, 1}));
    ASSERT_TRUE(agent.setDestination({1, 3, 1}));

    const long before = allocations.load();
    glm::vec3 destination(1, 3, 1);
    for (int i = 0; i < 400; ++i) {
        // A destination that wanders, so paths are asked for again along the way.
        if (i % 50 == 0) destination.z = 1.0f + 0.01f * static_cast<float>(i);
        agent.setDestination(destination);
        agent.step(1.0f / 50.0f);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(agent.pathQueryCount(), 5);
}

}  // namespace
}  // namespace hm
