#include "app/FrameBenchmark.h"

#include <GLES3/gl3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>

namespace hm {

namespace {

// The most a windowed run may hold resident at its peak, the GL driver included.
constexpr double kPeakMemoryGoalMegabytes = 130;

// Seconds since the kernel started this process (program loading and libraries included), to the
// clock's tick of 10 ms or so.
double secondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in brackets may hold spaces: fields are counted from its closing bracket.
    size_t at = text.rfind(')');
    if (at == std::string::npos) return -1;
    const char* p = text.c_str() + at + 1;
    unsigned long long startTicks = 0;
    for (int field = 3; field <= 22 && *p; ++field) {
        while (*p == ' ') ++p;
        if (field == 22) startTicks = std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ') ++p;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(startTicks) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/self/status in MB ("VmHWM" the peak resident memory so far, "RssAnon", ...),
// 0 when it is not there.
double statusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    return 0;
}

// CPU time used so far, ms: by every thread of the process (the rasteriser's too), or by this one.
double cpuMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The value below which this share of the frames lies (0.5 the median, 1 the largest).
template <class T>
double share(std::vector<T> values, double part) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(part * double(values.size())))]);
}

}  // namespace

BenchmarkRecord::BenchmarkRecord(long frames) {
    for (auto* v : {&frameMs_, &stepsMs_, &submitMs_}) v->reserve(size_t(frames));
    for (auto* v : {&drawCalls_, &triangles_}) v->reserve(size_t(frames));
    cpuStart_ = cpuMilliseconds(RUSAGE_SELF);
    mainCpuStart_ = cpuMilliseconds(RUSAGE_THREAD);
}

// After a frame was shown: its wall time and what the renderer counted.
void BenchmarkRecord::add(double frameMs, const RenderStats& stats) {
    // The first frame ends the start: everything before it is loading.
    if (frameMs_.empty()) firstFrameSeconds_ = secondsSinceProcessStart();
    frameMs_.push_back(frameMs);
    stepsMs_.push_back(stats.physicsMs + stats.logicMs);
    submitMs_.push_back(stats.renderMs);
    drawCalls_.push_back(stats.drawCalls);
    triangles_.push_back(stats.triangles);
}

void BenchmarkRecord::reportSlowest() const {
    // Which frames are slow tells a hitch (one frame: a build, an upload) from a heavy stretch of
    // the run (many frames in a row).
    std::vector<size_t> order(frameMs_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const size_t shown = std::min<size_t>(kSlowestShown, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [this](size_t a, size_t b) { return frameMs_[a] > frameMs_[b]; });
    std::printf("  slowest frames (number: frame, game steps, drawing submitted):");
    for (size_t i = 0; i < shown; ++i)
        std::printf("%s %zu: %.1f, %.1f, %.1f ms", i ? ";" : "", order[i] + 1, frameMs_[order[i]],
                    stepsMs_[order[i]], submitMs_[order[i]]);
    std::printf("\n");
}

void BenchmarkRecord::report(const std::string& scene, int width, int height, float viewScale) {
    const double frames = double(std::max<size_t>(1, frameMs_.size()));
    const double cpu = (cpuMilliseconds(RUSAGE_SELF) - cpuStart_) / frames;
    const double mainCpu = (cpuMilliseconds(RUSAGE_THREAD) - mainCpuStart_) / frames;
    double sum = 0;
    for (double ms : frameMs_) sum += ms;
    const char* gl = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("benchmark: scene %s, %zu frames at %dx%d (3D view at %.2f of it), renderer %s\n", scene.c_str(),
                frameMs_.size(), width, height, double(viewScale), gl ? gl : "unknown");
    std::printf("frame time: median %.2f ms, 99th percentile %.2f ms, mean %.2f ms, worst %.2f ms\n",
                share(frameMs_, 0.5), share(frameMs_, 0.99), sum / frames, share(frameMs_, 1));
    std::printf("  of which (medians): game steps %.2f ms, drawing submitted %.2f ms; the rest waits for the "
                "rasteriser and the display\n",
                share(stepsMs_, 0.5), share(submitMs_, 0.5));
    reportSlowest();
    std::printf("CPU time per frame: %.2f ms in all threads, %.2f ms in the main thread\n", cpu, mainCpu);
    std::printf("draw calls per frame: median %.0f, most %.0f\n", share(drawCalls_, 0.5), share(drawCalls_, 1));
    std::printf("triangles per frame: median %.0f\n", share(triangles_, 0.5));
    const double peak = statusMegabytes("VmHWM");
    std::printf("peak memory: %.1f MB (goal %.0f MB: %s)\n", peak, kPeakMemoryGoalMegabytes,
                peak <= kPeakMemoryGoalMegabytes ? "met" : "over");
    // Mapped code (the GL driver's compiler above all) counts in the peak but is shared and
    // can be dropped and read again; the data is what the game and the driver hold.
    std::printf("  resident at the end: %.1f MB data, %.1f MB mapped files and code\n",
                statusMegabytes("RssAnon"), statusMegabytes("RssFile"));
    std::printf("start to first frame: %.3f s\n", firstFrameSeconds_);
    std::fflush(stdout);
}

}  // namespace hm
