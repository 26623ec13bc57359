#pragma once
#include <string>
#include <vector>

#include "platform/desktop/GlRenderer.h"

namespace hm {

// What a --benchmark run records of each frame, and the report it prints at the end: frame times,
// CPU time, draw calls, triangles, memory and the start to the first frame. Storage is taken
// before the run starts, so recording allocates nothing.
class BenchmarkRecord {
  public:
    explicit BenchmarkRecord(long frames);

    // After a frame was shown: its wall time and what the renderer counted.
    void add(double frameMs, const RenderStats& stats);
    // Needs the GL context the frames were drawn with (it names the renderer).
    void report(const std::string& scene, int width, int height, float viewScale);

  private:
    static constexpr size_t kSlowestShown = 6;
    void reportSlowest() const;

    std::vector<double> frameMs_, stepsMs_, submitMs_;
    std::vector<int> drawCalls_, triangles_;
    double cpuStart_ = 0, mainCpuStart_ = 0, firstFrameSeconds_ = 0;
};

}  // namespace hm
