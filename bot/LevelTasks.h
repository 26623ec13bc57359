#pragma once
#include <string>
#include <vector>

namespace hm {

// How a level is won, as its tasks window tells it.
enum class LevelRule {
    Padlock,       // find the key, open the padlock
    Deactivation,  // find the item, use it at its place
    LootHome,      // find the loot, carry it home
    Activation,    // find the item, use it at its place, then live through ten seconds
    Finale,        // a deactivation, then live through ten seconds more
};
const char* levelRuleName(LevelRule rule);

// What the level's task objects are there for, by the names a level gives them.
struct TaskObjects {
    bool key = false, padlock = false;
    bool deactivationItem = false, deactivationPlace = false;
    bool activationItem = false, activationPlace = false;
    bool loot = false, home = false;
};

// Reads the rule from the task text; where the words say nothing known, from the task objects
// there are (a padlock and its key, a place to use an item at, loot and a home to bring it to).
// False when neither tells.
bool readLevelRule(const std::string& taskText, const TaskObjects& objects, LevelRule& rule);

// One thing to do on the way to the win.
struct TaskStep {
    enum class Kind {
        Collect,     // walk into the named object (a key, an item, the loot)
        Enter,       // walk into the named area (home)
        OpenPadlock, // aim at a padlock and press the lock button
        UseAt,       // walk into the named place and press the button it offers
        Survive,     // keep out of reach until the level is won
    };
    Kind kind;
    std::string object;  // the object's name, empty for Survive and any padlock
};

// The steps of a rule in the order it needs them.
std::vector<TaskStep> stepsFor(LevelRule rule);

}  // namespace hm
