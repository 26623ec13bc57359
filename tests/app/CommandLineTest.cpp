/*
 * Runs the command-line parser over argument lists and compares the exit code, messages and stored
 * values it leaves behind. parseArgs declares a fixed set of options, ties each to a member of
 * Parsed and hands the whole result back, so one call shows everything a parse did. The table in
 * the first test covers exit codes and error texts, and the checks after it cover the values. A
 * command line that accepts no operands needs a parser of its own, since parseArgs always
 * registers them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/CommandLine.h"
#include "platform/app/Version.h"

namespace hm {
namespace {

// The initial values act as the defaults. A frames of -1 cannot come from the command line,
// because --frames takes nothing below 1.
struct Parsed {
    std::optional<int> exitCode;
    std::string output, error;
    uint64_t seed = 1;
    long frames = -1;
    double frameTime = 0.5;
    std::string dataDir;
    bool quiet = false;
    std::vector<std::string> operands;
};

Parsed parseArgs(const std::vector<std::string>& args) {
    Parsed p;
    CommandLine cli("prog", "[options] FILE...", "Does a thing.");
    cli.integer("--seed", "N", "the seed", p.seed);
    // The last argument is the smallest value accepted, which is why the table expects 0 to be
    // refused with "of 1 or more".
    cli.integer("--frames", "N", "frames to run", p.frames, 1L);
    // The range runs from 0 to 1, but 0 itself is refused, as the table's "--frame-time 0" case
    // shows.
    cli.number("--frame-time", "S", "seconds per frame", p.frameTime, 0, 1, true);
    cli.text("--data-dir", "DIR", "where to keep things", p.dataDir);
    cli.flag("--quiet", "say less", p.quiet);
    cli.operands(p.operands);
    p.exitCode = cli.parse(args, p.output, p.error);
    return p;
}

TEST(CommandLineTest, ReadsValuesInBothFormsAndRefusesWhatDoesNotRead) {
    struct Case {
        std::vector<std::string> args;
        // No value means the program should carry on, 0 that --help or --version has done all
        // there was to do, and 2 that the arguments were wrong.
        std::optional<int> exitCode;
        std::string error;  // empty: none
    };
    const Case cases[] = {
        {{"--seed", "42", "--frame-time=0.02", "a.hms", "--quiet", "b.hms"}, std::nullopt, ""},
        {{"--data-dir=/tmp/x=y"}, std::nullopt, ""},  // only the first '=' splits
        {{"--", "--seed"}, std::nullopt, ""},         // after "--" everything is an operand
        {{"--seed", "abc"}, 2, "prog: --seed takes a whole number of 0 or more, not \"abc\" (see --help)"},
        {{"--seed", "12abc"}, 2, "--seed takes a whole number"},
        {{"--seed", "-1"}, 2, "--seed takes a whole number"},
        {{"--seed", "99999999999999999999999"}, 2, "--seed takes a whole number"},
        {{"--frames", "abc"}, 2, "--frames takes a whole number of 1 or more, not \"abc\""},
        {{"--frames", "0"}, 2, "--frames takes a whole number of 1 or more"},
        {{"--frame-time", "0"}, 2, "--frame-time takes a number between 0 and 1, not \"0\""},
        {{"--frame-time", "nan"}, 2, "--frame-time takes a number"},
        {{"--frame-time", " 0.5"}, 2, "--frame-time takes a number"},
        {{"--frame-time"}, 2, "--frame-time needs a value (S)"},
        {{"--data-dir", ""}, 2, "--data-dir needs a value (DIR), not an empty text"},
        {{"--data-dir="}, 2, "--data-dir needs a value (DIR), not an empty text"},
        {{"--quiet=yes"}, 2, "--quiet takes no value"},
        {{"--sede", "1"}, 2, "prog: unknown option --sede (see --help)"},
        {{"--help"}, 0, ""},
        {{"--version", "--seed", "abc"}, 0, ""},  // done at --version, before the bad value
    };
    for (const auto& c : cases) {
        std::string joined;
        // The brackets keep empty and blank-padded arguments visible: {"--data-dir", ""} is traced
        // as "[--data-dir] []".
        for (auto& a : c.args) joined += "[" + a + "] ";
        SCOPED_TRACE(joined);
        Parsed p = parseArgs(c.args);
        EXPECT_EQ(p.exitCode, c.exitCode);
        // An empty text is found in any string, so "no error" has to be compared for equality.
        // Other entries may be just a part of the message.
        if (c.error.empty())
            EXPECT_EQ(p.error, "");
        else
            EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }

    // Options and operands are mixed on purpose: an operand does not end the options, and operands
    // keep their order.
    Parsed p = parseArgs({"--seed", "42", "--frame-time=0.02", "a.hms", "--quiet", "--frames=7", "b.hms"});
    EXPECT_EQ(p.seed, 42u);
    EXPECT_DOUBLE_EQ(p.frameTime, 0.02);
    EXPECT_EQ(p.frames, 7);
    EXPECT_TRUE(p.quiet);
    EXPECT_EQ(p.operands, (std::vector<std::string>{"a.hms", "b.hms"}));
    EXPECT_EQ(parseArgs({"--data-dir=/tmp/x=y"}).dataDir, "/tmp/x=y");
    EXPECT_EQ(parseArgs({"--", "--seed"}).operands, std::vector<std::string>{"--seed"});
    // A refused value leaves the default.
    EXPECT_EQ(parseArgs({"--seed", "12abc"}).seed, 1u);
}

TEST(CommandLineTest, WithoutOperandsAStrayWordIsAnError) {
    CommandLine cli("prog", "[options]", "Does a thing.");
    std::string output, error;
    EXPECT_EQ(cli.parse({"stray"}, output, error), 2);
    EXPECT_EQ(error, "prog: unexpected argument \"stray\" (see --help)");
}

TEST(CommandLineTest, HelpListsEveryOptionAndVersionNamesTheRelease) {
    Parsed help = parseArgs({"--help"});
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the output begins with this text.
    EXPECT_EQ(help.output.rfind("Usage: prog [options] FILE...\n\nDoes a thing.\n", 0), 0u) << help.output;
    for (const char* line :
         {"  --seed N", "  --frame-time S", "  --data-dir DIR", "  --quiet", "  --version", "  --help"})
        EXPECT_NE(help.output.find(line), std::string::npos) << line << "\n" << help.output;

    Parsed version = parseArgs({"--version"});
    EXPECT_EQ(version.output.substr(0, version.output.find('\n')), "prog " + std::string(hm::version()));
    EXPECT_NE(version.output.find("MIT"), std::string::npos);
}

}  // namespace
}  // namespace hm
