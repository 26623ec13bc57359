/*
 * Runs text scripts that drive an engine and check its state, one command a line. runText() resets
 * the process-wide state, builds an engine, splits each line into words, finds the command in
 * kCommands, checks the number of words and calls the handler with a shared ScriptRun. Handlers
 * reach the game through findTarget(), readPath() and writePath(), which share one path syntax. A
 * failed check is counted and the script goes on; a script error sets a flag that ends the run.
 * Preferences, bindings, settings and the random source belong to the process, so two runs at the
 * same time would disturb each other.
 */
#include "platform/sim/ScenarioRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessValues.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/settings/DesktopSettings.h"
#include "platform/sim/WidgetCommands.h"
#include "platform/widgets/ButtonShortcut.h"

namespace hm {

namespace {

// 16 MiB, the size limit handed to the file reader.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// Names of objects that existed earlier in this script's run (in scenes since replaced), so a
// check on one reads as hidden while a name that never was is reported.
std::set<std::string> g_earlierNames;

// Copies a scene's names while the scene still exists; after the unloading, readPath() has only
// this set to tell a vanished object from a misspelled one.
struct NameRecorder : Subsystem {
    void sceneUnloading(Scene& s) override {
        for (auto& n : s.allNames()) g_earlierNames.insert(n);
    }
};

// Splits a line at white space. A '#' starts a comment only where a word would begin, so "a#b" is
// one word. An unclosed quote sets error and returns no words; a blank line returns none either,
// so the caller must look at error first. For example, expect A.text == "two words" # note gives
// four words.
std::vector<std::string> tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        // A quote counts only at the start of a word, and there is no escape: the text runs to the
        // next quote, and whatever follows that begins a new word.
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "a quoted text is not closed";
                return {};
            }
            out.push_back(line.substr(i, end - i + 1));  // keeps the quotes: marks a text value
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// The whole text must be a finite number: "12x" fails because strtod stops before the end, and
// "1e999" fails because it overflows to infinity. On failure out may already have been
// overwritten, so callers must not use it.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Numbers go on into ints and floats: one outside their range would not convert, so it is an
// error of the script, never a value.
bool parseFloat(const std::string& s, double& out) {
    return parseNumber(s, out) && std::abs(out) <= double(std::numeric_limits<float>::max());
}

// Judged by value, not by spelling: "1e3" passes as 1000 and "2.5" fails.
bool parseWhole(const std::string& s, double lowest, double highest, double& out) {
    return parseNumber(s, out) && out == std::trunc(out) && out >= lowest && out <= highest;
}

// The range is tested on the double before the cast, since converting a double outside int's range
// is undefined. A double holds both int limits exactly. On failure out keeps its old value.
bool parseInt(const std::string& s, int& out) {
    double d;
    if (!parseWhole(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), d)) return false;
    out = int(d);
    return true;
}

// Worded to follow "takes" or "is" in an error message, and made from the same limits that
// parseInt() tests.
const std::string kIntRange = "a whole number from " + std::to_string(std::numeric_limits<int>::min()) +
                              " to " + std::to_string(std::numeric_limits<int>::max());
const std::string kFloatRange = "a number within +-3.4e38";
// The most frames one command runs (about a year at 60 frames a second).
constexpr double kMostFrames = 2147483647.0;

Object* playerOf(Engine& engine) { return engine.scene() ? engine.scene()->findWithTag("Player") : nullptr; }

// Quotes a string, so that a report tells the text "5" from the number 5.
std::string valueText(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return describeValue(v);
}

// A comparable number of a value, if it has one.
bool numberOf(const Value& v, double& out) {
    // The comma assigns first and then returns true. Numbers and booleans all become doubles, so a
    // flag compares equal to 1 as well as to true.
    if (auto* i = std::get_if<int>(&v)) return out = *i, true;
    if (auto* f = std::get_if<float>(&v)) return out = *f, true;
    if (auto* b = std::get_if<bool>(&v)) return out = *b ? 1 : 0, true;
    return false;
}

// Splits "OBJ.prop", "OBJ:Component.field.sub" (OBJ may be "tag:X" and hold '/' steps).
struct ParsedPath {
    std::string object, component, field, property;
};
// The first ':' or '.' ends the object part. "Door.x" gives object "Door" and property "x";
// "tag:Door/Handle:Lever.target.active" gives object "tag:Door/Handle", component "Lever", field
// "target" and property "active". Parts that are absent stay empty, and the callers decide which
// ones they need.
ParsedPath splitPath(const std::string& path) {
    ParsedPath p;
    // Steps over the prefix's own ':' so that it is not taken for the start of a component.
    size_t start = path.rfind("tag:", 0) == 0 ? 4 : 0;
    size_t cut = path.find_first_of(":.", start);
    p.object = path.substr(0, cut);
    if (cut == std::string::npos) return p;
    if (path[cut] == '.') {
        p.property = path.substr(cut + 1);
        return p;
    }
    std::string rest = path.substr(cut + 1);
    size_t dot = rest.find('.');
    p.component = rest.substr(0, dot);
    if (dot == std::string::npos) return p;
    std::string fieldPart = rest.substr(dot + 1);
    size_t dot2 = fieldPart.find('.');
    p.field = fieldPart.substr(0, dot2);
    if (dot2 != std::string::npos) p.property = fieldPart.substr(dot2 + 1);
    return p;
}

// Reads a property of an object: active, x, y, z, or a widget's value, max, text, interactable, fill.
PathValue objectProperty(Object* o, const std::string& prop) {
    PathValue r;
    // Answered before the null test, since a missing or removed object simply reads as not active;
    // the other properties need a live object.
    if (prop == "active") {
        r.found = true;
        r.value = o != nullptr && !o->removed() && o->activeInHierarchy();
        return r;
    }
    if (!o) {
        r.error = "no such object";
        return r;
    }
    Vec3 p = o->position();
    if (prop == "x" || prop == "y" || prop == "z") {
        r.found = true;
        r.value = prop == "x" ? p.x : prop == "y" ? p.y : p.z;
        return r;
    }
    // Script word first, then the registered field it reads, so ".fill" reads fillAmount.
    static const std::pair<const char*, const char*> kWidgetFields[] = {
        {"value", "value"}, {"max", "maxValue"}, {"min", "minValue"}, {"text", "text"},
        {"interactable", "interactable"}, {"fill", "fillAmount"}, {"on", "isOn"}};
    for (auto& [name, field] : kWidgetFields) {
        if (prop != name) continue;
        for (auto& c : o->components()) {
            if (c->removed()) continue;
            const Component& component = *c;  // typeid of a plain reference: no call inside it
            const TypeInfo* t = Registry::global().find(typeid(component));
            if (!t) continue;
            // The first live component whose type has the field wins, in the object's component
            // order.
            if (const FieldInfo* f = t->field(field)) {
                r.found = true;
                r.value = f->get(*c);
                return r;
            }
        }
        // The word was known but no component has the field, so the error names the field and no
        // other entry is tried.
        r.error = "\"" + o->name() + "\" has no widget with " + field;
        return r;
    }
    r.error = "unknown property ." + prop;
    return r;
}

}  // namespace

// The spelling picks the type: quoted is a string, true/false/on/off a boolean, anything else must
// be a number. "5" becomes an int, "5.0" and "1e3" floats, and "3000000000" a float because it
// does not fit an int. An unquoted word is refused, so a misspelling is not taken for a text.
bool parseValue(const std::string& text, Value& out) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        out = text.substr(1, text.size() - 2);
        return true;
    }
    if (text == "true" || text == "false" || text == "on" || text == "off") {
        out = text == "true" || text == "on";
        return true;
    }
    double d;
    if (!parseFloat(text, d)) return false;
    if (text.find_first_of(".eE") == std::string::npos && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max())
        out = int(d);
    else
        out = float(d);
    return true;
}

// Finds the object that a name stands for. The part before the first '/' picks candidates by name
// or tag, and the rest is walked from each of them: "Room/Door/Handle" looks for "Door/Handle"
// under every "Room". Null means no scene, an empty name or no match.
Object* findTarget(Engine& engine, const std::string& targetName) {
    Scene* scene = engine.scene();
    if (!scene || targetName.empty()) return nullptr;
    std::vector<Object*> candidates;
    std::string rest;
    if (targetName.rfind("tag:", 0) == 0) {
        std::string tagAndPath = targetName.substr(4);
        size_t slash = tagAndPath.find('/');
        candidates = scene->findAllWithTag(tagAndPath.substr(0, slash));
        if (slash != std::string::npos) rest = tagAndPath.substr(slash + 1);
    } else {
        size_t slash = targetName.find('/');
        std::string head = targetName.substr(0, slash);
        candidates = scene->findAll(head, true);
        if (slash != std::string::npos) rest = targetName.substr(slash + 1);
    }
    if (!rest.empty()) {
        std::vector<Object*> walked;
        for (Object* c : candidates)
            if (Object* o = c->findPath(rest)) walked.push_back(o);
        // A candidate without the remaining steps drops out here, so a same-named object elsewhere
        // does not compete.
        candidates = walked;
    }
    if (candidates.empty()) return nullptr;
    if (candidates.size() == 1) return candidates[0];
    // Several: prefer shown objects, then the nearest to the player.
    Object* player = playerOf(engine);
    // Without a player, distances are measured from the world's origin.
    Vec3 from = player ? player->position() : Vec3(0);
    Object* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Object* c : candidates) {
        // The penalty puts hidden objects behind shown ones: a hidden one 2 units away scores
        // about 1000002 and loses to a shown one at 900. This holds while distances stay well
        // below a million.
        float score = glm::distance(c->position(), from) + (c->activeInHierarchy() ? 0.0f : 1e6f);
        // Strictly less, so the earlier candidate wins a tie.
        if (score < bestScore) bestScore = score, best = c;
    }
    return best;
}

// Reads whatever a path names: "$name", "pref:KEY", "distance:A:B" or an object path. The prefixes
// are tested before splitPath(), which would take "pref:Volume" for a component on an object
// called "pref". On failure found stays false and error says why; the caller decides whether that
// ends the script.
PathValue readPath(Engine& engine, const std::string& path) {
    PathValue r;
    if (path.empty()) {
        r.error = "empty path";
        return r;
    }
    if (path[0] == '$') {
        std::string name = path.substr(1);
        r.found = true;
        // The built-in names come first, so a process value of the same name cannot be read
        // through '$'.
        if (name == "timeScale") r.value = engine.clock().timeScale();
        else if (name == "scene") r.value = engine.activeSceneName();
        else if (name == "gameTime") r.value = float(engine.clock().gameTime());
        else if (name == "frame") r.value = int(engine.clock().frameCount());
        else if (auto* e = ProcessValues::global().find(name)) r.value = e->get();
        else {
            r.found = false;
            r.error = "unknown process-wide value $" + name;
        }
        return r;
    }
    if (path.rfind("pref:", 0) == 0) {
        std::string key = path.substr(5);
        r.found = true;
        // Types are per key; an absent key reads 0 either way.
        int i = preferences().getInt(key);
        float f = preferences().getFloat(key);
        // When the float reads 0 the int is returned; in a comparison that makes no difference, as
        // numberOf() treats an int 0 and a float 0 alike.
        r.value = f != 0.0f ? Value(f) : Value(i);
        return r;
    }
    if (path.rfind("distance:", 0) == 0) {
        std::string rest = path.substr(9);
        // Split at the ':' that is not part of a "tag:" prefix.
        size_t from = rest.rfind("tag:", 0) == 0 ? 4 : 0;
        // In "tag:Player:Door" the search starts at 4 and finds the ':' at 10, giving "tag:Player"
        // and "Door". The second object may carry a "tag:" prefix of its own, as the remainder is
        // passed on whole.
        size_t cut = rest.find(':', from);
        if (cut == std::string::npos) {
            r.error = "distance needs two objects: distance:A:B";
            return r;
        }
        Object* a = findTarget(engine, rest.substr(0, cut));
        Object* b = findTarget(engine, rest.substr(cut + 1));
        if (!a || !b) {
            r.error = "no such object";
            return r;
        }
        r.found = true;
        r.value = glm::distance(a->position(), b->position());
        return r;
    }
    ParsedPath p = splitPath(path);
    Object* o = findTarget(engine, p.object);
    if (p.component.empty()) {
        if (p.property.empty()) {
            r.error = "a path needs .active, .x, .y, .z or :Component.field";
            return r;
        }
        // A removed object reads as hidden; a name that never was is a mistake in the script.
        if (!o && p.property == "active") {
            // Only the last step of the path is looked up. Without a '/', rfind gives npos, and
            // npos + 1 wraps to 0, which keeps the whole name.
            std::string last = p.object.substr(p.object.rfind('/') + 1);
            // Two sources: scenes already replaced in this run, and objects removed from the
            // current one. A "tag:" path is exempt from the error below and reads as not active.
            bool removed = g_earlierNames.count(last) || (engine.scene() && engine.scene()->wasRemoved(last));
            if (!removed && p.object.rfind("tag:", 0) != 0) {
                r.error = "no object \"" + p.object + "\"";
                return r;
            }
        }
        return objectProperty(o, p.property);
    }
    if (!o) {
        r.error = "no object \"" + p.object + "\"";
        return r;
    }
    Component* c = o->findComponent(p.component);
    if (!c) {
        r.error = "\"" + p.object + "\" has no " + p.component;
        return r;
    }
    // The component was found on the object; its registered type is looked up separately, since
    // only that knows the fields.
    const TypeInfo* t = Registry::global().find(p.component);
    const FieldInfo* f = t ? t->field(p.field) : nullptr;
    if (!f) {
        r.error = p.component + " has no field \"" + p.field + "\"";
        return r;
    }
    Value v = f->get(*c);
    if (p.property.empty()) {
        r.found = true;
        r.value = v;
        return r;
    }
    // A property after the field is read from the object the field refers to, one step deep. A
    // null reference therefore gives false for "active" and an error for anything else.
    Object* referenced = nullptr;
    if (auto* ro = std::get_if<Object*>(&v)) referenced = *ro;
    else {
        r.error = p.field + " is not a reference";
        return r;
    }
    return objectProperty(referenced, p.property);
}

// Returns an empty string on success, else the message. It takes fewer paths than readPath(): a
// '$' value, a preference or a component's own field, but no distance, no object property and
// nothing behind a reference.
std::string writePath(Engine& engine, const std::string& path, const Value& value) {
    if (path.empty()) return "empty path";
    if (path[0] == '$') {
        std::string name = path.substr(1);
        if (name == "timeScale") {
            double d;
            // Any value with a number will do, so true sets the scale to 1.
            if (!numberOf(value, d)) return "$timeScale takes a number";
            engine.clock().setTimeScale(float(d));
            return "";
        }
        auto* e = ProcessValues::global().find(name);
        if (!e) return "unknown process-wide value $" + name;
        return e->set(value) ? "" : "wrong value type for $" + name;
    }
    if (path.rfind("pref:", 0) == 0) {
        std::string key = path.substr(5);
        // The value's type picks the kind of preference: 1 is stored as an int and 1.0 as a float,
        // while booleans and strings are refused.
        if (auto* i = std::get_if<int>(&value)) preferences().setInt(key, *i);
        else if (auto* f = std::get_if<float>(&value)) preferences().setFloat(key, *f);
        else return "a preference is an int or a float";
        return "";
    }
    ParsedPath p = splitPath(path);
    if (p.component.empty() || !p.property.empty()) return "set takes OBJ:Component.field";
    Object* o = findTarget(engine, p.object);
    if (!o) return "no object \"" + p.object + "\"";
    Component* c = o->findComponent(p.component);
    if (!c) return "\"" + p.object + "\" has no " + p.component;
    const TypeInfo* t = Registry::global().find(p.component);
    const FieldInfo* f = t ? t->field(p.field) : nullptr;
    if (!f) return p.component + " has no field \"" + p.field + "\"";
    // A copy, because a name may be replaced by the object it stands for. If nothing matches the
    // name, a null object goes on to f->set().
    Value v = value;
    // A quoted name sets a reference field to that object.
    if ((f->kind == FieldKind::ObjectRef || f->kind == FieldKind::ComponentRef))
        if (auto* s = std::get_if<std::string>(&v)) v = findTarget(engine, *s);
    std::string error;
    // The setter may refuse without a reason; the general wording covers that case.
    if (!f->set(*c, v, error)) return "cannot set " + p.field + (error.empty() ? ": wrong value type" : ": " + error);
    return "";
}

ScenarioRunner::ScenarioRunner(ScenarioOptions options, ScenarioGame game)
    : options_(std::move(options)), game_(std::move(game)) {}

// A script that cannot be read gives a result with scriptError set and one line of explanation,
// before any process state is reset or an engine built. The path doubles as the script's name in
// messages.
ScenarioResult ScenarioRunner::runFile(const std::string& path) {
    std::string text, reason;
    if (readRegularFile(path, kMaxScriptBytes, text, reason) != FileReadResult::ok) {
        ScenarioResult r;
        r.scriptError = true;
        r.lines.push_back(path + ": cannot read the script" + (reason.empty() ? "" : " (" + reason + ")"));
        return r;
    }
    return runText(text, path);
}

namespace {

using Words = std::vector<std::string>;

// One script's run: the engine it drives, what it has found so far and where it is.
struct ScriptRun {
    // The references point at things owned by runText() or its runner, so this struct must not
    // outlive that call.
    Engine& engine;
    const ScenarioOptions& options;
    const ScenarioGame& game;
    const std::string& script;
    ScenarioResult& result;
    int lineNo = 0;

    // Keeps each line in the result and, with echoPrints, also writes it out at once. That covers
    // failed checks and script errors as well as the print command.
    void emit(const std::string& line) {
        result.lines.push_back(line);
        if (options.echoPrints) std::printf("%s\n", line.c_str());
    }
    std::string where() const { return script + ":" + std::to_string(lineNo) + ": "; }
    // Stops the script: the line could not be run.
    void scriptError(const std::string& msg) {
        // Nothing is thrown: the handler must return by itself after this, and the loop in
        // runText() then sees the flag.
        emit(where() + msg);
        result.scriptError = true;
    }
    // A pass is only counted. A failure is counted and reported, and the script goes on, so one
    // run can show several failures.
    void check(bool ok, const std::string& what, const std::string& expected, const std::string& actual) {
        if (ok) {
            ++result.passed;
            return;
        }
        ++result.failed;
        emit(where() + what + ": expected " + expected + ", actual " + actual);
    }
    void runFrames(long n) {
        // Ends early once the game asks to quit, so fewer than n frames may run; the script itself
        // continues with its next line.
        for (long i = 0; i < n && !engine.quitRequested(); ++i) {
            // Keys that stand in for on-screen buttons, as the window applies them before each frame.
            applyButtonShortcuts(engine);
            engine.runFrame(options.frameTime);
        }
    }
};

// Like the other handlers, this indexes the words without testing their number, because runText()
// has already matched it against the usage.
void seedCommand(ScriptRun& run, const Words& t) {
    uint64_t seed = 0;
    const char* first = t[1].data();
    const char* last = first + t[1].size();
    auto [end, failure] = std::from_chars(first, last, seed);
    // from_chars takes no sign or leading space for an unsigned number, so "-1" fails. Comparing
    // end with last refuses "12x", and a number too large for 64 bits comes back as a failure.
    if (failure != std::errc() || end != last) {
        run.scriptError("seed takes a whole number from 0 to " + std::to_string(std::numeric_limits<uint64_t>::max()));
        return;
    }
    Random::global().seed(seed);
}

void prefCommand(ScriptRun& run, const Words& t) {
    if (t[1] != "int" && t[1] != "float") {
        run.scriptError("usage: pref int|float KEY VALUE");
        return;
    }
    int whole = 0;
    double number = 0;
    // The stated type picks the parser: "pref int K 2.5" is an error, while "pref float K 2"
    // stores a float.
    if (t[1] == "int" ? !parseInt(t[3], whole) : !parseFloat(t[3], number)) {
        run.scriptError("pref " + t[1] + " takes " + (t[1] == "int" ? kIntRange : kFloatRange));
        return;
    }
    if (t[1] == "int") preferences().setInt(t[2], whole);
    else preferences().setFloat(t[2], float(number));
}

void prefsCommand(ScriptRun& run, const Words& t) {
    if (t[1] != "clear") {
        run.scriptError("usage: prefs clear");
        return;
    }
    preferences().deleteAll();
}

void loadCommand(ScriptRun& run, const Words& t) {
    std::string error;
    if (!run.engine.loadSceneNow(t[1], &error)) {
        run.scriptError(error);
        return;
    }
    // The one frame lets the new scene run before the next command looks at it; a failed load runs
    // none.
    run.runFrames(1);
}

// frames N and run SECONDS: both end on a whole frame.
void framesCommand(ScriptRun& run, const Words& t) {
    const std::string& cmd = t[0];
    double number = 0;
    if (!parseNumber(t[1], number) || number < 0) {
        run.scriptError(cmd + " takes a number of at least 0");
        return;
    }
    // "frames 2.9" runs 2. "run" rounds up, so at 1/60 s a frame 0.51 s is 30.6 frames and runs
    // 31. The small subtraction absorbs rounding in the division: a quotient of 30.0000000001
    // stays 30 and does not become 31.
    const double n = cmd == "frames" ? std::floor(number) : std::ceil(number / run.options.frameTime - 1e-6);
    // Written as a negation so that NaN is refused too, as a frame time of 0 could produce. The
    // test must come before the cast, since long has only 32 bits on some platforms and the limit
    // is the largest value that fits.
    if (!(n <= kMostFrames)) {
        run.scriptError(cmd + " " + t[1] + " is more than " + std::to_string(long(kMostFrames)) + " frames");
        return;
    }
    run.runFrames(long(n));
}

void axisCommand(ScriptRun& run, const Words& t) {
    double number = 0;
    if (!parseFloat(t[2], number)) {
        run.scriptError(t[0] + " takes " + kFloatRange);
        return;
    }
    // Two separate input managers: "swipe" is set without clamping because its values are pixels
    // per frame.
    if (t[0] == "axis") run.engine.input().setAxis(t[1], float(number));
    else run.engine.swipeInput().setAxisUnclamped(t[1], float(number));
}

void keyCommand(ScriptRun& run, const Words& t) {
    if (t[2] != "down" && t[2] != "up") {
        run.scriptError("usage: key NAME down|up");
        return;
    }
    // Key and gamepad names go through the binding table as the window's do; any other
    // name is a virtual button of its own ("Jump", "Use").
    const bool down = t[2] == "down";
    // setInput() returning false means the router did not take the name, and only then is it set
    // as a virtual button.
    if (!run.engine.inputRouter().setInput(t[1], down)) run.engine.input().setButton(t[1], down);
}

// An empty string from widgetCommand() means success. A hidden or disabled button is a failed
// check and not a script error, so the script goes on.
void buttonCommand(ScriptRun& run, const Words& t) {
    std::string error = widgetCommand(run.engine, t[0], t[1], "");
    run.check(error.empty(), t[0] + " " + t[1], "a shown, interactable button", error);
}

void controlCommand(ScriptRun& run, const Words& t) {
    double number = 0;
    // A malformed number is the script's mistake and stops it here, before the widget is touched;
    // a control that cannot be used only fails the check below. The word itself is passed on
    // unchanged.
    if (t[0] == "slider" && !parseFloat(t[2], number)) {
        run.scriptError("slider takes " + kFloatRange);
        return;
    }
    std::string error = widgetCommand(run.engine, t[0], t[1], t[2]);
    run.check(error.empty(), t[0] + " " + t[1], "a shown, interactable " + t[0], error);
}

// Each lookup gives null if the one before it did, so op alone tells whether the chain held, and
// the message names the first link that is missing: object, component or operation.
void callCommand(ScriptRun& run, const Words& t) {
    ParsedPath p = splitPath(t[1]);
    Object* o = findTarget(run.engine, p.object);
    Component* c = o ? o->findComponent(p.component) : nullptr;
    const TypeInfo* ti = c ? Registry::global().find(p.component) : nullptr;
    const OperationInfo* op = ti ? ti->operation(t[2]) : nullptr;
    if (!op) {
        run.scriptError(!o   ? "no object \"" + p.object + "\""
                        : !c ? "\"" + p.object + "\" has no " + p.component
                             : p.component + " has no operation " + t[2]);
        return;
    }
    // An operation called without an argument is given 0.
    int arg = 0;
    if (t.size() == 4 && !parseInt(t[3], arg)) {
        run.scriptError("the argument is " + kIntRange);
        return;
    }
    op->call(*c, arg);
}

void setCommand(ScriptRun& run, const Words& t) {
    // A value that cannot be parsed and a path that cannot be written both stop the script, since
    // later lines would build on a state that was never set.
    Value v;
    if (!parseValue(t[2], v)) {
        run.scriptError("not a value: " + t[2]);
        return;
    }
    std::string error = writePath(run.engine, t[1], v);
    if (!error.empty()) run.scriptError(error);
}

void moveCommand(ScriptRun& run, const Words& t) {
    // The game supplies these hooks. An unset hook gives a failed check, like a target that could
    // not be reached, and does not stop the script.
    auto& hook = t[0] == "goto" ? run.game.goTo : run.game.aim;
    std::string error = hook ? hook(run.engine, t[1]) : "no player in this game set-up";
    run.check(error.empty(), t[0] + " " + t[1], "the player at the target", error);
}

// Numbers compare within the tolerance; anything else compares as text, by == and != only.
void expectCommand(ScriptRun& run, const Words& t) {
    Value want;
    if (!parseValue(t[3], want)) {
        run.scriptError("not a value: " + t[3]);
        return;
    }
    double tol = 1e-4;
    // parseNumber() writes straight into tol, so the default survives only when the fifth word is
    // absent.
    if (t.size() == 5 && (!parseNumber(t[4], tol) || tol < 0)) {
        run.scriptError("the tolerance is a number of at least 0");
        return;
    }
    static const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    const std::string& op = t[2];
    // Tested before the path is read, so a mistyped operator stops the script whatever the value
    // is.
    if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps)) {
        run.scriptError("unknown comparison " + op);
        return;
    }
    PathValue got = readPath(run.engine, t[1]);
    std::string what = "expect " + t[1] + " " + op;
    // A path that cannot be read fails under every operator, "!=" included, so a misspelled path
    // cannot pass as "different".
    if (!got.found) {
        run.check(false, what, valueText(want), "(" + got.error + ")");
        return;
    }
    double a, b;
    bool ok;
    if (numberOf(got.value, a) && numberOf(want, b)) {
        // The tolerance widens "==", "<=" and ">=" and narrows "!=", while "<" and ">" ignore it.
        // With 1.00005 against 1 and the default 1e-4, "==" and "<=" hold, and so does ">".
        if (op == "==") ok = std::abs(a - b) <= tol;
        else if (op == "!=") ok = std::abs(a - b) > tol;
        else if (op == "<") ok = a < b;
        else if (op == "<=") ok = a <= b + tol;
        else if (op == ">") ok = a > b;
        else ok = a >= b - tol;
    } else {
        // Strings go in without the quotes valueText() adds, so a quoted text in the script can
        // match the description of a value that is not a string.
        auto text = [](const Value& v) {
            return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : describeValue(v);
        };
        if (op == "==") ok = text(got.value) == text(want);
        else if (op == "!=") ok = text(got.value) != text(want);
        else {
            run.scriptError(op + " compares numbers only");
            return;
        }
    }
    run.check(ok, what, valueText(want), valueText(got.value));
}

// Only reports: a path that cannot be read prints its reason in brackets and counts neither as a
// failure nor as a script error.
void printCommand(ScriptRun& run, const Words& t) {
    PathValue got = readPath(run.engine, t[1]);
    run.emit(t[1] + " = " + (got.found ? valueText(got.value) : "(" + got.error + ")"));
}

// The usage is read by wordCounts() as well as printed, so its spaces and brackets decide which
// lines are accepted. A new command needs just an entry in the table below and a handler.
struct ScenarioCommand {
    const char* names;  // "goto|aim": the words that share this usage and handler
    const char* usage;  // words after the first give the count; a [WORD] may be left out
    const char* help;   // the list's comment; '\n' starts another line of it
    void (*run)(ScriptRun&, const Words&);
};

// The script language, in the order of the list in --help and the README.
const ScenarioCommand kCommands[] = {
    {"seed", "seed N", "seed the random source", seedCommand},
    {"pref", "pref int|float KEY VALUE", "set a preference", prefCommand},
    {"prefs", "prefs clear", "delete every preference", prefsCommand},
    {"load", "load SCENE", "returns after the new scene's first frame", loadCommand},
    {"frames", "frames N", "run N frames (fixed frame time: --frame-time, default 1/60 s)", framesCommand},
    {"run", "run SECONDS", "run frames until SECONDS of game time have passed", framesCommand},
    {"axis", "axis NAME VALUE", "hold a virtual axis: Horizontal, Vertical, Horizontal1, Vertical1", axisCommand},
    {"swipe", "swipe NAME VALUE", "hold an axis of the swipe area's input manager (pixels per frame)",
     axisCommand},
    {"key", "key NAME down|up",
     "a key or gamepad button through the bindings (w, return, escape,\n"
     "lshift, f1, pad:a, pad:start, pad:up, ...), or a virtual button (Jump)",
     keyCommand},
    {"click|hold|release", "click|hold|release PATH", "press, hold down or let go of a button", buttonCommand},
    {"slider", "slider PATH VALUE", "move a slider to VALUE", controlCommand},
    {"toggle", "toggle PATH on|off", "switch a toggle", controlCommand},
    {"call", "call OBJ:Component OPERATION [INT]", "run a component's operation", callCommand},
    {"set", "set PATH VALUE", "write a field, a process-wide value or a preference", setCommand},
    {"goto|aim", "goto|aim TARGET", "move or turn the player", moveCommand},
    {"expect", "expect PATH OP VALUE [TOL]", "== != < <= > >=, numbers within TOL (default 1e-4)", expectCommand},
    {"print", "print PATH", "print the value", printCommand},
};

// Compares the word with each name between the bars. For "click|hold|release" it tries positions 0
// to 5, 6 to 10 and 11 to 18; then at becomes 19, past the end, and the loop stops. Only a whole
// name matches.
bool namedBy(const ScenarioCommand& c, std::string_view word) {
    std::string_view names = c.names;
    for (size_t at = 0; at <= names.size();) {
        size_t bar = std::min(names.find('|', at), names.size());
        if (names.substr(at, bar - at) == word) return true;
        at = bar + 1;
    }
    return false;
}

// The number of words a line of this command may have, the command's own included.
std::pair<size_t, size_t> wordCounts(const ScenarioCommand& c) {
    // "expect PATH OP VALUE [TOL]" gives 4 and 5. Alternatives such as "down|up" count as one word
    // because they hold no space.
    std::istringstream usage(c.usage);
    std::string word;
    size_t all = 0, optional = 0;
    while (usage >> word) {
        ++all;
        if (word.front() == '[') ++optional;
    }
    return {all - optional, all};
}

}  // namespace

std::string scenarioCommandList() {
    constexpr size_t kCommentColumn = 36;
    std::string list;
    for (const ScenarioCommand& c : kCommands) {
        std::string head = c.usage;
        std::istringstream help(c.help);
        std::string line;
        while (std::getline(help, line)) {
            // Pads to the comment column, or by one space if the usage is longer than that. The
            // head is emptied after the first line, so further help lines are padded with blanks
            // and line up below it.
            head.resize(std::max(kCommentColumn, head.size() + 1), ' ');
            list += head + "# " + line + "\n";
            head.clear();
        }
    }
    return list;
}

// Runs one script from start to end. The process-wide state is reset before the engine is built,
// so neither the engine nor the game's set-up sees anything an earlier script left behind.
ScenarioResult ScenarioRunner::runText(const std::string& text, const std::string& script) {
    ScenarioResult result;
    // A fresh process state for every script.
    ProcessValues::global().resetAll();
    // The desktop settings and bindings belong to the process too: each script starts with defaults.
    desktopSettings() = DesktopSettings{};
    inputBindings().resetToDefaults();
    // The seed from the options makes runs repeatable; a "seed" line in the script replaces it.
    Random::global().seed(options_.seed);
    // Without a data directory the preferences are a fresh in-memory set; with one, they come from
    // that directory and may carry over between runs.
    if (options_.dataDir.empty()) {
        setPreferences(std::make_unique<MemoryPreferences>());
    } else {
        setPreferences(std::make_unique<FilePreferences>(options_.dataDir));
    }
    // Names left from another script would make a misspelled object read as hidden instead of
    // being reported.
    g_earlierNames.clear();
    Engine engine;
    NameRecorder names;
    engine.addSubsystem(&names);
    std::shared_ptr<void> services = game_.setUp ? game_.setUp(engine) : nullptr;  // ends before the engine

    ScriptRun run{engine, options_, game_, script, result};
    std::istringstream lines(text);
    std::string line;
    // The flag is tested before the next line is read, so nothing runs after a script error.
    while (!result.scriptError && std::getline(lines, line)) {
        // Counted before anything can skip the line, so blank and comment lines count too and
        // messages match an editor's numbering from 1.
        ++run.lineNo;
        // Scripts with Windows line ends leave a '\r' that getline does not remove.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tokError;
        Words t = tokenize(line, tokError);
        // Must come before the test for an empty line: an unclosed quote also gives no words and
        // would be skipped silently.
        if (!tokError.empty()) {
            run.scriptError(tokError);
            break;
        }
        if (t.empty()) continue;
        auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const ScenarioCommand& c) { return namedBy(c, t[0]); });
        if (command == std::end(kCommands)) {
            run.scriptError("unknown command \"" + t[0] + "\"");
            break;
        }
        auto [fewest, most] = wordCounts(*command);
        // The handlers rely on this check. "expect A.x ==" has 3 words where 4 or 5 are allowed,
        // so the usage is shown and the handler never reads a word that is not there.
        if (t.size() < fewest || t.size() > most) {
            run.scriptError(std::string("usage: ") + command->usage);
            break;
        }
        command->run(run, t);
    }
    return result;
}

}  // namespace hm
