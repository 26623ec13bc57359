/*
 * Works out how a level is won and lays out the steps to win it. The task text is lower-cased and
 * searched for telling phrases, and a phrase counts only if the level also has the objects that
 * rule needs; failing that, the objects alone decide. The resulting rule is what stepsFor turns
 * into an ordered list. No state is kept between calls.
 */
#include "bot/LevelTasks.h"

#include <algorithm>
#include <cctype>

namespace hm {

const char* levelRuleName(LevelRule rule) {
    switch (rule) {
        case LevelRule::Padlock: return "padlock";
        case LevelRule::Deactivation: return "deactivation";
        case LevelRule::LootHome: return "loot home";
        case LevelRule::Activation: return "activation";
        case LevelRule::Finale: return "finale";
    }
    return "?";
}

namespace {

std::string lower(std::string s) {
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // beyond ASCII can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// The first match wins, so the order of the branches matters. On false, rule is left as the caller
// set it.
bool readLevelRule(const std::string& taskText, const TaskObjects& objects, LevelRule& rule) {
    const std::string text = lower(taskText);
    auto says = [&](std::initializer_list<const char*> phrases) {
        return std::any_of(phrases.begin(), phrases.end(),
                           [&](const char* p) { return text.find(p) != std::string::npos; });
    };
    // Most telling first: the finale also uses an item at a place; a loot level may mention a lock.
    if (says({"live through", "seconds more", "survive"}) && objects.deactivationPlace) {
        rule = LevelRule::Finale;
    } else if (says({"padlock"}) && objects.padlock && objects.key) {
        rule = LevelRule::Padlock;
    } else if (says({"carry", "bring", "take it", "take them", "out of the", "out by"}) && objects.loot &&
               objects.home) {
        rule = LevelRule::LootHome;
    } else if (says({"keep away from it while", "start the", "light the", "switch on"}) && objects.activationPlace) {
        rule = LevelRule::Activation;
    } else if (says({"use it at", "put out", "puts them out", "put them out"}) && objects.deactivationPlace) {
        rule = LevelRule::Deactivation;
    } else if (objects.padlock && objects.key) {
        // From here the words have settled nothing, so both halves of a pair must be there. Finale
        // can't be reached this way: its objects alone read as Deactivation.
        rule = LevelRule::Padlock;
    } else if (objects.loot && objects.home) {
        rule = LevelRule::LootHome;
    } else if (objects.deactivationItem && objects.deactivationPlace) {
        rule = LevelRule::Deactivation;
    } else if (objects.activationItem && objects.activationPlace) {
        rule = LevelRule::Activation;
    } else {
        return false;
    }
    return true;
}

std::vector<TaskStep> stepsFor(LevelRule rule) {
    using K = TaskStep::Kind;
    switch (rule) {
        case LevelRule::Padlock: return {{K::Collect, "Key"}, {K::OpenPadlock, ""}};
        case LevelRule::Deactivation: return {{K::Collect, "ItemForDisactivate"}, {K::UseAt, "DisActivateObj"}};
        case LevelRule::LootHome: return {{K::Collect, "Loot"}, {K::Enter, "Home"}};
        case LevelRule::Activation:
            return {{K::Collect, "ItemForActivate"}, {K::UseAt, "ActivateObj"}, {K::Survive, ""}};
        case LevelRule::Finale:
            // The same two steps as Deactivation, with Survive added.
            return {{K::Collect, "ItemForDisactivate"}, {K::UseAt, "DisActivateObj"}, {K::Survive, ""}};
    }
    return {};
}

}  // namespace hm
