#pragma once
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hm {

// A program's options, each declared once with its help line, so --help, the man page made from
// it and the parser never disagree. Values come as "--name VALUE" or "--name=VALUE". Anything
// that does not read (a number with letters, an empty path, an unknown option) is an error that
// names the option; --help and --version are always there.
class CommandLine {
  public:
    // What a value check returns: empty when the value is taken, else why not ("takes ...").
    using Take = std::function<std::string(const std::string& value)>;

    // synopsis: what follows the program's name in the usage line ("[options] SCRIPT...").
    CommandLine(std::string program, std::string synopsis, std::string summary);

    // An option without a value.
    void flag(const std::string& name, const std::string& help, bool& target);
    void flag(const std::string& name, const std::string& help, std::function<void()> seen);
    // A text value; an empty one is an error.
    void text(const std::string& name, const std::string& valueName, const std::string& help,
              std::string& target);
    // A value read by the caller; take returns why it is refused, or nothing.
    void value(const std::string& name, const std::string& valueName, const std::string& help, Take take);

    // A whole number from min to max, nothing else on the line ("12abc" is refused).
    template <class Int>
    void integer(const std::string& name, const std::string& valueName, const std::string& help, Int& target,
                 Int min = std::numeric_limits<Int>::lowest(), Int max = std::numeric_limits<Int>::max()) {
        value(name, valueName, help, wholeNumber<Int>([&target](Int v) { target = v; }, min, max));
    }
    // The same for a value that may stay unset.
    template <class Int>
    void integer(const std::string& name, const std::string& valueName, const std::string& help,
                 std::optional<Int>& target, Int min = std::numeric_limits<Int>::lowest(),
                 Int max = std::numeric_limits<Int>::max()) {
        value(name, valueName, help, wholeNumber<Int>([&target](Int v) { target = v; }, min, max));
    }

    // A finite number; with `open` the ends of the range are excluded.
    template <class Real>
    void number(const std::string& name, const std::string& valueName, const std::string& help, Real& target,
                double min = -std::numeric_limits<double>::max(),
                double max = std::numeric_limits<double>::max(), bool open = false) {
        static_assert(std::is_floating_point_v<Real>);
        value(name, valueName, help, [&target, min, max, open](const std::string& v) -> std::string {
            double read = 0;
            if (!readNumber(v, read) || (open ? !(read > min && read < max) : !(read >= min && read <= max)))
                return "takes a number" + rangeText(min, max, !open);
            target = Real(read);
            return {};
        });
    }

    // Words that are not options (scripts, addresses); without this call any is an error.
    void operands(std::vector<std::string>& target);
    // Text after the options in --help (keys, exit codes).
    void epilogue(const std::string& text);

    // Reads the arguments. Prints --help or --version and returns 0, prints the first error to
    // stderr and returns 2; nothing when the program should go on.
    std::optional<int> parse(int argc, const char* const* argv);
    // The same without printing: the exit code and, on an error, the message ("prog: ...").
    std::optional<int> parse(const std::vector<std::string>& args, std::string& output, std::string& error);

    std::string helpText() const;
    std::string versionText() const;

    // "12", "0.5", "-3e2" as a whole-string finite number.
    static bool readNumber(const std::string& text, double& out);

    // Reads a whole number from min to max, and nothing after it.
    template <class Int>
    static bool readWhole(const std::string& text, Int& out, Int min = std::numeric_limits<Int>::lowest(),
                          Int max = std::numeric_limits<Int>::max()) {
        static_assert(std::is_integral_v<Int>);
        Int read{};
        auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), read);
        if (failed != std::errc() || end != text.data() + text.size() || read < min || read > max)
            return false;
        out = read;
        return true;
    }

  private:
    template <class Int>
    static Take wholeNumber(std::function<void(Int)> set, Int min, Int max) {
        return [set = std::move(set), min, max](const std::string& v) -> std::string {
            Int read{};
            if (!readWhole(v, read, min, max))
                return "takes a whole number" + rangeText(double(min), double(max), true);
            set(read);
            return {};
        };
    }

    struct Option {
        std::string name, valueName, help;
        Take take;                   // with a value
        std::function<void()> seen;  // without
    };
    static std::string rangeText(double min, double max, bool closed);
    const Option* find(std::string_view name) const;
    void add(Option option);

    std::string program_, synopsis_, summary_, epilogue_;
    std::vector<Option> options_;
    std::vector<std::string>* operands_ = nullptr;
};

}  // namespace hm
