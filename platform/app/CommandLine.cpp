/*
 * Matches arguments against options declared beforehand and writes the results straight into the
 * caller's variables. The declaring methods wrap each target in a callback; parse walks the
 * arguments once and runs the callbacks as it goes. It returns an exit code when the program
 * should stop, or nothing when it should go on. Targets are held by reference or pointer, so they
 * must outlive parsing.
 */
#include "platform/app/CommandLine.h"

#include <cstdio>

#include "platform/app/Version.h"

namespace hm {

CommandLine::CommandLine(std::string program, std::string synopsis, std::string summary)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), summary_(std::move(summary)) {}

void CommandLine::add(Option option) {
    // A name declared twice is a programming error that would hide one of the two.
    if (find(option.name)) std::abort();
    options_.push_back(std::move(option));
}

void CommandLine::flag(const std::string& name, const std::string& help, bool& target) {
    flag(name, help, [&target] { target = true; });
}

void CommandLine::flag(const std::string& name, const std::string& help, std::function<void()> seen) {
    // The empty take callback is what marks a flag; parse and helpText tell the two kinds of
    // option apart by it.
    add({name, {}, help, {}, std::move(seen)});
}

void CommandLine::text(const std::string& name, const std::string& valueName, const std::string& help,
                       std::string& target) {
    value(name, valueName, help, [&target](const std::string& v) {
        // The empty text returned below means the value was accepted. Any other text is the reason
        // for refusal, which parse puts into its error message.
        target = v;
        return std::string();
    });
}

void CommandLine::value(const std::string& name, const std::string& valueName, const std::string& help,
                        Take take) {
    add({name, valueName, help, std::move(take), {}});
}

void CommandLine::operands(std::vector<std::string>& target) {
    operands_ = &target;
}

void CommandLine::epilogue(const std::string& text) {
    epilogue_ = text;
}

const CommandLine::Option* CommandLine::find(std::string_view name) const {
    for (auto& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

bool CommandLine::readNumber(const std::string& text, double& out) {
    // strtod takes leading blanks, "inf" and "nan"; none of them is a number a player means.
    if (text.empty() || text.front() == ' ' || text.front() == '\t') return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "12px", and the finite test also catches overflow
    // such as "1e999". On failure out keeps its old value.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string CommandLine::rangeText(double min, double max, bool closed) {
    auto show = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    // Limits at or beyond 1e18 in size count as absent: 0 and 10 closed give " from 0 to 10",
    // while 0 and 1e18 open give " above 0".
    const bool low = min > -1e18, high = max < 1e18;
    if (low && high)
        return (closed ? " from " : " between ") + show(min) + (closed ? " to " : " and ") + show(max);
    if (low) return closed ? " of " + show(min) + " or more" : " above " + show(min);
    if (high) return closed ? " of " + show(max) + " or less" : " below " + show(max);
    return {};
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args, std::string& output,
                                      std::string& error) {
    auto fail = [&](const std::string& what) {
        error = program_ + ": " + what + " (see --help)";
        return 2;
    };
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as an operand, as does everything after "--". An operand such as "-5"
        // therefore needs "--" before it.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            if (!operands_) return fail("unexpected argument \"" + arg + "\"");
            operands_->push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        // Help and version end the parse at once, so later mistakes go unreported, but options
        // already read have set their targets.
        if (arg == "--help" || arg == "-h") {
            output = helpText();
            return 0;
        }
        if (arg == "--version") {
            output = versionText();
            return 0;
        }
        const size_t equals = arg.find('=');
        // Without "=" the position is npos and substr returns the whole argument. The split is at
        // the first "=", so a value may contain more of them.
        const std::string name = arg.substr(0, equals);
        const Option* option = find(name);
        if (!option) return fail("unknown option " + name);
        if (!option->take) {
            if (equals != std::string::npos) return fail(name + " takes no value");
            option->seen();
            continue;
        }
        std::string v;
        if (equals != std::string::npos) {
            v = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size()) return fail(name + " needs a value (" + option->valueName + ")");
            // The next argument is taken whatever it looks like, so a value may start with a dash,
            // and even "--help" is read as a value here.
            v = args[++i];
        }
        // An empty value is never meant: an unset variable in a script, a stray pair of quotes.
        if (v.empty()) return fail(name + " needs a value (" + option->valueName + "), not an empty text");
        std::string refused = option->take(v);
        if (!refused.empty()) return fail(name + " " + refused + ", not \"" + v + "\"");
    }
    return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv) {
    // Skips the program's own name; with argc 0 there is none to skip and the list stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string output, error;
    std::optional<int> code = parse(args, output, error);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    if (!output.empty()) std::fputs(output.c_str(), stdout);
    return code;
}

std::string CommandLine::helpText() const {
    std::string text = "Usage: " + program_ + " " + synopsis_ + "\n\n" + summary_ + "\n\nOptions:\n";
    auto line = [&](const std::string& left, const std::string& help) {
        std::string head = "  " + left;
        // Help lines start in one column; a long option name gets its help on the next line.
        constexpr size_t kColumn = 26;
        // The sum keeps at least two blanks before the help: a left part of 22 characters still
        // fits, one of 23 moves its help to the next line.
        if (head.size() + 2 > kColumn)
            head += "\n" + std::string(kColumn, ' ');
        else
            head.resize(kColumn, ' ');
        // Continuation lines of a help text line up under its first.
        std::string body;
        for (char c : help) {
            body += c;
            if (c == '\n') body += std::string(kColumn, ' ');
        }
        text += head + body + "\n";
    };
    for (auto& o : options_) line(o.take ? o.name + " " + o.valueName : o.name, o.help);
    // These two are handled inside parse and never declared, so the loop above would not list
    // them.
    line("--version", "the program's version and licence");
    line("--help", "this text");
    if (!epilogue_.empty()) text += "\n" + epilogue_ + "\n";
    return text;
}

std::string CommandLine::versionText() const {
    return program_ + " " + std::string(version()) +
           "\nCopyright (c) the Hushmoor developers.\n"
           "Free software under the MIT licence: code and content may be used, changed and passed on;\n"
           "there is no warranty. See the LICENSE file.\n";
}

}  // namespace hm
