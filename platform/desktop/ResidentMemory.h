#pragma once
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace hm {

// Part of a code mapping, as /proc/self/smaps lists it.
struct CodeRange {
    uintptr_t begin = 0, end = 0;
    size_t residentBytes = 0;
};

// The executable mappings of files whose resident pages are all the file's own, unchanged: those
// can be dropped and read back from the page cache on the next use. A mapping holding any private
// or anonymous page (a breakpoint, a relocated text page) is left alone, since dropping would
// lose that change.
std::vector<CodeRange> droppableCode(std::string_view smaps);

// Hands back to the kernel what start-up and loading left resident and play does not need: the
// code pages they ran (the GL driver's shader compiler and its start-up above all, tens of MB)
// and the allocator's free memory. Code still in use comes back at its next call, from the page
// cache, so nothing changes but the resident size. Returns the resident bytes of code dropped.
size_t releaseIdleMemory();

// Releases idle memory on a thread of its own (a release takes some milliseconds, which start-up
// need not wait for). A request while one runs makes one more run after it.
class IdleMemoryReleaser {
  public:
    IdleMemoryReleaser() = default;
    IdleMemoryReleaser(const IdleMemoryReleaser&) = delete;
    IdleMemoryReleaser& operator=(const IdleMemoryReleaser&) = delete;
    ~IdleMemoryReleaser();  // waits for the requests made so far

    void request();
    // Waits until every request made so far has run; their dropped code's resident bytes, summed.
    size_t wait();

  private:
    void run();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    int requested_ = 0, done_ = 0;
    size_t dropped_ = 0;
    bool stopping_ = false;
};

}  // namespace hm
