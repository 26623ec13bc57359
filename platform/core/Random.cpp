/*
 * Draws numbers from one shared engine; an empty or reversed range returns lo without advancing
 * it, so later draws stay the same.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace hm {

Random& Random::global() {
    static Random r;
    return r;
}

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    // 24 bits of mantissa, both ends reachable.
    uint64_t bits = engine_() >> 40;
    float t = float(bits) / float((1u << 24) - 1);
    return lo + (hi - lo) * t;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The distribution includes its upper bound, so range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(engine_);
}

}  // namespace hm
