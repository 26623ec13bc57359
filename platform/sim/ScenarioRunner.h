#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace hm {

// How a run is set up: the same for every script, each in a fresh engine.
struct ScenarioOptions {
    double frameTime = 1.0 / 60;  // s per simulated frame
    std::string dataDir;          // empty: an in-memory preference store
    uint64_t seed = 1;            // the random source's seed before each script
    bool echoPrints = true;       // print lines go to stdout
};

// The game's part of a scenario run: it installs component types, scenes, process values and
// services (physics, sound) into a new engine, returning what must live as long as the engine;
// and it moves or turns the player for goto/aim (an empty result means done).
struct ScenarioGame {
    std::function<std::shared_ptr<void>(Engine&)> setUp;
    std::function<std::string(Engine&, const std::string& target)> goTo;
    std::function<std::string(Engine&, const std::string& target)> aim;
};

struct ScenarioResult {
    int passed = 0;
    int failed = 0;
    bool scriptError = false;        // a line that could not be run, or a broken scene
    std::vector<std::string> lines;  // failures, errors and prints, as printed
};

// Runs scenario scripts: one command per line, '#' starts a comment.
class ScenarioRunner {
public:
    ScenarioRunner(ScenarioOptions options, ScenarioGame game);
    ScenarioResult runFile(const std::string& path);
    ScenarioResult runText(const std::string& text, const std::string& scriptName);

private:
    ScenarioOptions options_;
    ScenarioGame game_;
};

// The script commands, one usage a line with its comment: what --help and the README list.
std::string scenarioCommandList();

// The path language shared by expect, print and set, usable on its own (tests, tools).
struct PathValue {
    bool found = false;
    std::string error;  // why it could not be read
    Value value;
};
PathValue readPath(Engine& engine, const std::string& path);
// Writes a field, a process value or a preference. Empty on success, else the reason.
std::string writePath(Engine& engine, const std::string& path, const Value& value);
// The object named by "Name", "tag:Tag" or "A/B/C"; the nearest to the player when several match.
Object* findTarget(Engine& engine, const std::string& targetName);
// "12", "-0.5", "true", "\"text\"" as a Value; false when it is none of those.
bool parseValue(const std::string& text, Value& out);

}  // namespace hm
