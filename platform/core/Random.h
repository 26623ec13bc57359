#pragma once
#include <cstdint>
#include <random>

namespace hm {

// The process-wide random source; seedable so headless runs repeat exactly.
class Random {
public:
    static Random& global();
    void seed(uint64_t s) { engine_.seed(s); }
    // Uniform in the closed range [lo, hi].
    float range(float lo, float hi);
    // Uniform in the half-open range [lo, hi); returns lo when hi <= lo.
    int range(int lo, int hi);

private:
    std::mt19937_64 engine_{20261229};
};

}  // namespace hm
