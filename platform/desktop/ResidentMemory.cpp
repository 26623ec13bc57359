/*
 * Finds file-backed code pages that can be read again later, gives them back to the kernel and
 * trims the heap. Parsing the listing is kept apart from the system calls, so the choice of ranges
 * depends on the text alone. Requests, waiters and the worker thread share two counters under one
 * mutex: a release is owed while they differ.
 */
#include "platform/desktop/ResidentMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace hm {

namespace {

// "Name:   123 kB" → 123 × 1024; -1 when the line is not that field.
long long fieldBytes(std::string_view line, std::string_view name) {
    // The colon must follow the name directly, so "SwapPss:" is not taken for "Swap".
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') return -1;
    return std::atoll(std::string(line.substr(name.size() + 1)).c_str()) * 1024;
}

}  // namespace

std::vector<CodeRange> droppableCode(std::string_view smaps) {
    std::vector<CodeRange> ranges;
    CodeRange current;
    bool candidate = false, changed = false;
    // A mapping's fields come after its header, so it can be judged only when the next header or
    // the end of the text is reached.
    auto finish = [&] {
        if (candidate && !changed && current.residentBytes > 0) ranges.push_back(current);
        candidate = changed = false;
    };
    while (!smaps.empty()) {
        const size_t end = smaps.find('\n');
        std::string_view line = smaps.substr(0, end);
        smaps = end == std::string_view::npos ? std::string_view() : smaps.substr(end + 1);
        unsigned long long begin = 0, stop = 0;
        char perms[5] = {};
        unsigned long long offset = 0, inode = 0;
        unsigned major = 0, minor = 0;
        // Filled by %n, which sscanf does not count as a conversion: a full header gives 7, not 8.
        int pathAt = 0;
        // A mapping's header: "begin-end perms offset major:minor inode path".
        if (std::sscanf(std::string(line).c_str(), "%llx-%llx %4s %llx %x:%x %llu %n", &begin, &stop, perms,
                        &offset, &major, &minor, &inode, &pathAt) == 7) {
            finish();
            current = {uintptr_t(begin), uintptr_t(stop), 0};
            // Executable, private, backed by a file (a path, not "[vdso]" and the like).
            candidate = std::string_view(perms) == "r-xp" && inode != 0 && pathAt > 0 &&
                        size_t(pathAt) < line.size() && line[size_t(pathAt)] == '/';
            continue;
        }
        if (!candidate) continue;
        if (long long rss = fieldBytes(line, "Rss"); rss >= 0) current.residentBytes = size_t(rss);
        for (std::string_view own : {"Private_Dirty", "Anonymous", "Shared_Dirty", "Swap"})
            if (fieldBytes(line, own) > 0) changed = true;
    }
    finish();
    return ranges;
}

size_t releaseIdleMemory() {
    size_t dropped = 0;
    std::ifstream file("/proc/self/smaps");
    // If the listing cannot be opened the text is empty, no range is found and only the heap is
    // trimmed.
    const std::string smaps((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const CodeRange& range : droppableCode(smaps))
        if (madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_DONTNEED) == 0)
            dropped += range.residentBytes;
    malloc_trim(0);
    return dropped;
}

IdleMemoryReleaser::~IdleMemoryReleaser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void IdleMemoryReleaser::request() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requested_;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: released here instead.
            dropped_ += releaseIdleMemory();
            // The lock is held throughout, so no waiter sees the counters apart. The thread stays
            // unjoinable, and the next request tries to start it again.
            done_ = requested_;
            return;
        }
    }
    changed_.notify_all();
}

size_t IdleMemoryReleaser::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_ == requested_; });
    return dropped_;
}

void IdleMemoryReleaser::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || done_ != requested_; });
        if (done_ == requested_) return;  // stopping, with nothing left to do
        // Requests made while a release runs are met by the next one.
        const int upTo = requested_;
        // Unlocked so that request() need not wait for the release. If requests 2 and 3 arrive
        // during run 1, done_ becomes 1 and a single further run brings it to 3.
        lock.unlock();
        const size_t dropped = releaseIdleMemory();
        lock.lock();
        dropped_ += dropped;
        done_ = upTo;
        changed_.notify_all();
    }
}

}  // namespace hm
