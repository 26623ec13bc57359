#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/desktop/ResidentMemory.h"

namespace hm {
namespace {

// One mapping's lines as the kernel writes them, with the fields the choice depends on.
std::string mapping(const std::string& header, int rssKb, int privateDirtyKb = 0, int anonymousKb = 0) {
    return header + "\nSize:               64 kB\nRss:                " + std::to_string(rssKb) +
           " kB\nPss_Dirty:            7 kB\nShared_Clean:         0 kB\nShared_Dirty:         0 kB\n"
           "Private_Clean:        0 kB\nPrivate_Dirty:      " + std::to_string(privateDirtyKb) +
           " kB\nAnonymous:          " + std::to_string(anonymousKb) + " kB\nSwap:                 0 kB\n"
           "VmFlags: rd ex mr mw me\n";
}

TEST(ResidentMemory, OnlyUnchangedResidentCodeOfAFileIsDropped) {
    const std::string smaps =
        mapping("7f0000000000-7f0000010000 r-xp 00002000 fe:00 101   /usr/lib/libclean.so", 48) +
        // A breakpoint or a relocated text page: its own copy would be lost.
        mapping("7f0000010000-7f0000020000 r-xp 00000000 fe:00 102   /usr/lib/libpatched.so", 48, 4) +
        mapping("7f0000020000-7f0000030000 r-xp 00000000 fe:00 103   /usr/lib/libcow.so", 48, 0, 4) +
        // Data, the vdso, anonymous code (a JIT's) and code not resident at all.
        mapping("7f0000030000-7f0000040000 rw-p 00000000 fe:00 104   /usr/lib/libdata.so", 48) +
        mapping("7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0     [vdso]", 8) +
        mapping("7f0000040000-7f0000050000 r-xp 00000000 00:00 0 ", 48) +
        mapping("7f0000050000-7f0000060000 r-xp 00000000 fe:00 105   /usr/lib/libcold.so", 0) +
        // A path with a space; the last mapping, with no line after its fields.
        mapping("7f0000060000-7f0000070000 r-xp 00001000 fe:00 106   /opt/my game/bin", 12);
    const auto ranges = droppableCode(smaps);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].begin, 0x7f0000000000u);
    EXPECT_EQ(ranges[0].end, 0x7f0000010000u);
    EXPECT_EQ(ranges[0].residentBytes, 48u * 1024);
    EXPECT_EQ(ranges[1].begin, 0x7f0000060000u);
    EXPECT_EQ(ranges[1].residentBytes, 12u * 1024);
    EXPECT_TRUE(droppableCode("").empty());
}

long residentFileKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssFile:", 0) == 0) return std::atol(line.c_str() + 8);
    return -1;
}

TEST(ResidentMemory, ReleasingDropsResidentCodeAndTheProgramRunsOn) {
    const long before = residentFileKb();
    const size_t dropped = releaseIdleMemory();
    const long after = residentFileKb();
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(after, before);
    // The dropped code comes back on use: this program's own, the standard library's.
    EXPECT_EQ(std::to_string(42) + "!", "42!");
}

TEST(ResidentMemory, TheReleaserRunsEveryRequestOnItsThreadAndFinishesThemWhenItGoes) {
    {
        IdleMemoryReleaser releaser;
        EXPECT_EQ(releaser.wait(), 0u);  // nothing asked yet
        releaser.request();
        releaser.request();
        EXPECT_GT(releaser.wait(), 0u);
    }
    // Going with a request not yet run: it runs before the releaser is gone (no hang, no crash).
    { IdleMemoryReleaser().request(); }
    EXPECT_EQ(std::to_string(7), "7");
}

}  // namespace
}  // namespace hm
