/*
 * Turns the desktop settings into TOML text and back, and keeps that text in one file. Loading
 * reads the file, parses it into a fresh object and hands that over only once every value has
 * passed; a file that fails is moved aside and the defaults take its place. Saving formats the
 * whole object and writes it in one atomic step. Reading and writing are separate lists of the
 * same keys, so a new setting has to be added to both. One shared instance serves the process.
 */
#include "platform/settings/DesktopSettings.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <toml++/toml.h>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace hm {

namespace {

constexpr std::size_t kMaxFileBytes = 256 * 1024;

// Wraps an input name as a TOML basic string, putting a backslash before each quote or backslash
// so neither ends the string early: a"b is written as "a\"b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One reader per value kind: absent keeps the default; present of the wrong kind is a problem.
struct Reader {
    // Both members are references: the table must outlive the reader, and the three readers in
    // parseDesktopSettings share one problem string, so the message reaches the caller whichever
    // reader fails.
    const toml::table& table;
    std::string& problem;

    bool flag(const char* key, bool& out) {
        const toml::node* n = table.get(key);
        if (!n) return true;
        if (auto v = n->value<bool>()) return out = *v, true;
        problem = std::string(key) + " must be true or false";
        return false;
    }
    bool number(const char* key, float& out, float lo, float hi) {
        const toml::node* n = table.get(key);
        if (!n) return true;
        // Whole numbers are accepted too, because formatDesktopSettings prints a float of 90 as
        // plain 90, which TOML reads back as an integer.
        std::optional<double> v = n->is_integer() ? std::optional<double>(double(*n->value<int64_t>()))
                                                  : n->value<double>();
        // TOML allows nan and inf. A nan compares false against both bounds, so without the
        // isfinite test it would pass the range check.
        if (!v || !std::isfinite(*v) || *v < lo || *v > hi) {
            problem = std::string(key) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        }
        out = float(*v);
        return true;
    }
    bool whole(const char* key, int& out, int lo, int hi) {
        const toml::node* n = table.get(key);
        if (!n) return true;
        auto v = n->value<int64_t>();
        // The is_integer test refuses a float even when its value is whole, such as 1280.0. Once
        // the range is checked, the narrowing to int below loses nothing.
        if (!n->is_integer() || !v || *v < lo || *v > hi) {
            problem = std::string(key) + " must be a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi);
            return false;
        }
        out = int(*v);
        return true;
    }
};

}  // namespace

// The bounds match those in parseDesktopSettings, including the window sizes written out in both
// places, and must change together. Here a window width of 100 becomes 160; the parser would
// instead refuse the whole file over it. Formatting and saving write values as they are given,
// without clamping.
void DesktopSettings::clamp() {
    fieldOfView = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
    mouseDegreesPerCount = std::clamp(mouseDegreesPerCount, kMinMouseSpeed, kMaxMouseSpeed);
    brightness = std::clamp(brightness, kMinBrightness, kMaxBrightness);
    rightStickSpeed = std::clamp(rightStickSpeed, kMinStickSpeed, kMaxStickSpeed);
    stickDeadZone = std::clamp(stickDeadZone, 0.0f, kMaxDeadZone);
    windowWidth = std::clamp(windowWidth, 160, 16384);
    windowHeight = std::clamp(windowHeight, 120, 16384);
}

std::string formatDesktopSettings(const DesktopSettings& s) {
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot and leaves out digit grouping; under
    // another locale 0.05 could come out as 0,05, or 1280 as 1,280, which TOML would not read as
    // the same number.
    out.imbue(std::locale::classic());
    auto b = [](bool v) { return v ? "true" : "false"; };
    out << "# Hushmoor's desktop settings, written by the game (the options page sets them).\n\n"
        << "[look]\n"
        << "invert_mouse_y = " << b(s.invertMouseY) << "\n"
        << "invert_gamepad_y = " << b(s.invertGamepadY) << "\n"
        << "mouse_degrees_per_count = " << s.mouseDegreesPerCount << "\n"
        << "right_stick_speed = " << s.rightStickSpeed << "\n"
        << "stick_dead_zone = " << s.stickDeadZone << "\n"
        << "head_bob = " << b(s.headBob) << "\n\n"
        << "[picture]\n"
        << "field_of_view = " << s.fieldOfView << "\n"
        << "brightness = " << s.brightness << "\n"
        << "vsync = " << b(s.vsync) << "\n"
        << "fullscreen = " << b(s.fullscreen) << "\n"
        << "window_width = " << s.windowWidth << "\n"
        << "window_height = " << s.windowHeight << "\n\n"
        << "[sound]\n"
        << "captions = " << b(s.captions) << "\n\n"
        << "# Each action's keys, mouse and gamepad buttons, the first of a device shown in prompts.\n"
        << "[bindings]\n";
    // Every action gets a line, even one with no inputs, which is written as an empty list. The
    // order of the inputs is kept, since prompts show the first of each device.
    for (size_t a = 0; a < kActionCount; ++a) {
        out << actionInfo(Action(a)).name << " = [";
        const auto& inputs = s.bindings.inputsFor(Action(a));
        for (size_t i = 0; i < inputs.size(); ++i) out << (i ? ", " : "") << quoted(inputs[i]);
        out << "]\n";
    }
    return out.str();
}

// All values are gathered in s, which starts from the defaults, so a missing key means its default
// and not what out held before. On failure out is untouched. The problem string must be empty on
// entry, because the section check below takes any text in it as a failure.
bool parseDesktopSettings(const std::string& text, DesktopSettings& out, std::string& problem) {
    toml::table root;
    try {
        root = toml::parse(std::string_view(text), std::string_view("settings.toml"));
    } catch (const toml::parse_error& e) {
        std::ostringstream why;
        why << "line " << e.source().begin.line << ": " << e.description();
        problem = why.str();
        return false;
    }
    DesktopSettings s;
    // Null means the section is absent or is not a table; only the second case sets problem, which
    // is why the caller tests that string after all four lookups instead of the pointers.
    auto section = [&](const char* name) -> const toml::table* {
        const toml::node* n = root.get(name);
        if (!n) return nullptr;
        if (!n->is_table()) problem = std::string(name) + " must be a table";
        return n->as_table();
    };
    // Stands in for an absent section: every lookup in it finds nothing, so the readers keep the
    // defaults without a special case.
    static const toml::table kEmpty;
    const toml::table* look = section("look");
    const toml::table* picture = section("picture");
    const toml::table* sound = section("sound");
    const toml::table* bindings = section("bindings");
    if (!problem.empty()) return false;
    Reader l{look ? *look : kEmpty, problem}, p{picture ? *picture : kEmpty, problem},
        so{sound ? *sound : kEmpty, problem};
    using D = DesktopSettings;
    // The chain stops at the first bad value, so problem describes that one alone.
    bool ok = l.flag("invert_mouse_y", s.invertMouseY) && l.flag("invert_gamepad_y", s.invertGamepadY) &&
              l.number("mouse_degrees_per_count", s.mouseDegreesPerCount, D::kMinMouseSpeed, D::kMaxMouseSpeed) &&
              l.number("right_stick_speed", s.rightStickSpeed, D::kMinStickSpeed, D::kMaxStickSpeed) &&
              l.number("stick_dead_zone", s.stickDeadZone, 0, D::kMaxDeadZone) && l.flag("head_bob", s.headBob) &&
              p.number("field_of_view", s.fieldOfView, D::kMinFieldOfView, D::kMaxFieldOfView) &&
              p.number("brightness", s.brightness, D::kMinBrightness, D::kMaxBrightness) &&
              p.flag("vsync", s.vsync) && p.flag("fullscreen", s.fullscreen) &&
              p.whole("window_width", s.windowWidth, 160, 16384) &&
              p.whole("window_height", s.windowHeight, 120, 16384) && so.flag("captions", s.captions);
    if (!ok) return false;
    // Actions the file doesn't list keep their default inputs. A listed action has its inputs set
    // only after each name in its list has been recognised; one unknown name rejects the whole
    // file.
    if (bindings) {
        for (const auto& [key, node] : *bindings) {
            Action a;
            // Actions of a later version are skipped, so an older game still reads the file.
            if (!actionByName(key.str(), a)) continue;
            const toml::array* list = node.as_array();
            if (!list) {
                problem = "bindings." + std::string(key.str()) + " must be a list of input names";
                return false;
            }
            std::vector<std::string> inputs;
            for (const toml::node& i : *list) {
                auto name = i.value<std::string>();
                if (!name || !isInputName(*name)) {
                    problem = "bindings." + std::string(key.str()) + " names an unknown input";
                    return false;
                }
                inputs.push_back(*name);
            }
            s.bindings.setInputs(a, inputs);
        }
    }
    out = std::move(s);
    return true;
}

// With no file, s stays just as the caller passed it and nothing is logged. An unreadable file and
// one that fails to parse share the path after the switch, with reason saying what went wrong.
void DesktopSettingsFile::load(DesktopSettings& s) {
    std::string text, reason;
    switch (readRegularFile(path(), kMaxFileBytes, text, reason)) {
        case FileReadResult::missing: return;
        case FileReadResult::ok:
            if (parseDesktopSettings(text, s, reason)) return;
            break;
        case FileReadResult::unreadable: break;
    }
    // Parsing leaves s alone when it fails, so this reset is what drops any values the caller
    // already had in it.
    s = DesktopSettings{};
    std::string aside = moveFileAside(path());
    logLine("settings: " + path() + " is unusable (" + reason + "); " +
            (aside.empty() ? std::string("it could not be moved aside") : "moved to " + aside) +
            "; the defaults are used");
}

// Returns false on each failed write but logs only the first of a run; a success re-arms the log.
// Fail, fail, succeed, fail gives two lines, for the first and the last attempt.
bool DesktopSettingsFile::save(const DesktopSettings& s) {
    std::string failure;
    if (writeFileAtomically(directory_, path(), formatDesktopSettings(s), failure)) {
        failureLogged_ = false;
        return true;
    }
    if (!failureLogged_) logLine("settings: could not save " + path() + " (" + failure + ")");
    failureLogged_ = true;
    return false;
}

DesktopSettings& desktopSettings() {
    // Built on the first call, so other static objects can use it during start-up whatever their
    // order of construction. Every caller gets the same object, and a change made through the
    // reference is seen by all.
    static DesktopSettings settings;
    return settings;
}

}  // namespace hm
