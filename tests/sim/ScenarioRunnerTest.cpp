/*
 * Runs short scenario scripts against a small made-up game and checks the counts and lines that
 * come back. testGame supplies the game: its set-up registers the types and a scene factory on the
 * engine the runner passes in, and the scripts then load scenes, press widgets, set fields and
 * compare values by path. A failed check is counted and the script goes on, while a script error
 * ends it; the tests keep these two outcomes apart. The last test compares the command list in the
 * README with the one the program prints.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/GameTypes.h"
#include "platform/EngineTypes.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"

using namespace hm;

namespace {

// A small component for scripts to poke at.
struct Gadget : Component {
    // The plain fields are there for scripts to read and set by name. Presses grows both when the
    // Go button is clicked and when a script calls Press.
    int presses = 0;
    int lastLevel = 0;
    float speed = 1.5f;
    bool armed = false;
    std::string label = "idle";
    // The two pointers let a path step from the gadget into another object, as
    // Gizmo:Gadget.panel.active and Gizmo:Gadget.dial.value do.
    Object* panel = nullptr;
    Slider* dial = nullptr;
    void Press() { ++presses; }
    void Choose(int level) { lastLevel = level; }
    // The label follows armed on an update only, so a script has to run a frame between setting
    // the one and checking the other.
    void onUpdate() override {
        if (armed) label = "armed";
    }
};

ScenarioGame testGame() {
    ScenarioGame g;
    // Describes the game without starting it: the runner calls this function with its own engine.
    // The null result means that the game has no state of its own to keep alive.
    g.setUp = [](Engine& engine) -> std::shared_ptr<void> {
        registerEngineTypes();
        defineGameValues();
        Registry::global()
            .add<Gadget>("Gadget")
            .field("presses", &Gadget::presses)
            .field("lastLevel", &Gadget::lastLevel)
            .field("speed", &Gadget::speed)
            .field("armed", &Gadget::armed)
            .field("label", &Gadget::label)
            .field("panel", &Gadget::panel)
            .field("dial", &Gadget::dial)
            .operation("Press", &Gadget::Press)
            .operation("Choose", &Gadget::Choose);
        engine.setBuildList({"Room", "Hall"});
        // Both scenes hold the same objects except for the marker, whose name shows which of them
        // is loaded.
        engine.setSceneFactory([](const std::string& name, Scene& s, std::string&) {
            Object* canvas = s.createObject("Canvas");
            Object* panel = s.createObject("Panel", canvas);
            auto* button = s.createObject("Go", panel)->addComponent<Button>();
            Object* hiddenButton = s.createObject("Secret", canvas);
            hiddenButton->addComponent<Button>();
            // Hidden but present, so that clicking it fails as a check instead of as an unknown
            // name.
            hiddenButton->setActive(false);
            auto* dialObject = s.createObject("Dial", panel);
            auto* dial = dialObject->addComponent<Slider>();
            // The script moves this slider to 25 and expects to read 10, so values beyond the
            // maximum are clamped.
            dial->setMaxValue(10);
            s.createObject("Switch", panel)->addComponent<Toggle>();
            Object* gizmo = s.createObject("Gizmo");
            gizmo->setTag("Player");
            // The marker stands at (4, 6, 3), which is 3 and 4 away in x and y and level in z: a
            // distance of 5.
            gizmo->setLocalPosition({1, 2, 3});
            auto* gadget = gizmo->addComponent<Gadget>();
            gadget->panel = panel;
            gadget->dial = dial;
            // The listener keeps a bare pointer, so it relies on the button and the gadget
            // belonging to the same scene.
            button->clicked.addListener([gadget] { gadget->Press(); });
            s.createObject(name == "Room" ? "RoomMarker" : "HallMarker")->setLocalPosition({4, 6, 3});
            return true;
        });
        return nullptr;
    };
    return g;
}

// Each call makes a new runner, so nothing carries over between scripts. The name test.hms is the
// one that the expected messages begin with.
ScenarioResult run(const std::string& text, ScenarioOptions options = {}) {
    options.echoPrints = false;
    ScenarioRunner runner(options, testGame());
    return runner.runText(text, "test.hms");
}

}  // namespace

TEST(ScenarioRunnerTest, CommandsDriveTheSceneAndChecksPass) {
    // The frame count adds up: loading makes it 1, "frames 1" makes it 2, and "run 1" adds 60 for
    // one second, giving 62. With the time scale at 0 those 60 frames add no game time, so it
    // stays at 2/60, or 0.0333. Once Hall is loaded, RoomMarker still reads as inactive because it
    // did exist earlier.
    auto r = run(R"(
# a comment line
seed 7
pref int CompletedLevels 3
pref float Volume 0.5
load Room
expect $scene == "Room"
expect $frame == 1
expect pref:CompletedLevels == 3
expect pref:Volume == 0.5
expect Gizmo.x == 1
expect distance:Gizmo:RoomMarker == 5      # 3-4-5
expect tag:Player:Gadget.speed == 1.5
click Canvas/Panel/Go
click Go
expect Gizmo:Gadget.presses == 2
call Gizmo:Gadget Choose 12
expect Gizmo:Gadget.lastLevel == 12
slider Dial 25
expect Gizmo:Gadget.dial.value == 10
expect Gizmo:Gadget.dial.max == 10
expect Gizmo:Gadget.panel.active == true
toggle Switch on
expect Switch.on == true
set Gizmo:Gadget.armed true
frames 1
expect Gizmo:Gadget.label == "armed"
set $SelectedLevel 4
expect $SelectedLevel == 4
set $timeScale 0
run 1
expect $gameTime == 0.0333333 0.001
expect $frame == 62
set $timeScale 1
key Jump down
axis Horizontal 0.5
swipe Horizontal1 30
frames 2
expect Gizmo:Gadget.speed >= 1.5
expect Gizmo:Gadget.speed < 2
expect Gizmo:Gadget.speed != 3
call Gizmo:Gadget Press
load Hall
expect $scene == "Hall"
expect RoomMarker.active == false
expect HallMarker.active == true
)");
    // The script prints nothing itself, so each line returned is a complaint and worth showing.
    for (auto& l : r.lines) ADD_FAILURE() << l;
    EXPECT_FALSE(r.scriptError);
    EXPECT_EQ(r.failed, 0);
    // There are 23 expect lines; the other four passes come from commands that count as checks
    // themselves, as the failed click in the next test does.
    EXPECT_EQ(r.passed, 27);
}

TEST(ScenarioRunnerTest, FailedChecksPrintTheLineTheExpectedAndTheActualValue) {
    auto r = run("load Room\nexpect Gizmo:Gadget.speed == 2\nclick Secret\nexpect Gizmo:Gadget.label == \"busy\"\n"
                 "expect Gizmo:Gadget.speed > 1\nexpect Gizmo:Nothing.speed == 1\nexpect Misspelt.active == false\n");
    EXPECT_FALSE(r.scriptError);
    EXPECT_EQ(r.passed, 1);
    EXPECT_EQ(r.failed, 5);
    // Only failures leave a line. The passing check on speed adds none, so entry 3 belongs to the
    // script's sixth line.
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_EQ(r.lines[0], "test.hms:2: expect Gizmo:Gadget.speed ==: expected 2, actual 1.5");
    EXPECT_EQ(r.lines[1], "test.hms:3: click Secret: expected a shown, interactable button, actual it is hidden");
    EXPECT_EQ(r.lines[2], "test.hms:4: expect Gizmo:Gadget.label ==: expected \"busy\", actual \"idle\"");
    EXPECT_NE(r.lines[3].find("has no Nothing"), std::string::npos);
    // A name that never was is a mistake, not a hidden object.
    EXPECT_NE(r.lines[4].find("(no object \"Misspelt\")"), std::string::npos) << r.lines[4];
}

TEST(ScenarioRunnerTest, ScriptErrorsStopTheScriptWithFileAndLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The number cases sit just past a limit or far beyond it. 4294967296 is 2 to the 32nd, which
    // would turn into 0 if cut down to an int, and 1e39 is more than a float can hold. Each has to
    // be refused, not clamped or wrapped.
    Case cases[] = {
        {"load Room\nfly away\nexpect $frame == 1\n", "test.hms:2: unknown command \"fly\""},
        {"load Nowhere\n", "test.hms:1: Scene \"Nowhere\" is not in the build"},
        {"load Room\nframes many\n", "test.hms:2: frames takes a number"},
        {"load Room\nexpect $frame ~ 1\n", "test.hms:2: unknown comparison ~"},
        {"load Room\nset Gizmo:Gadget.label 3\n", "test.hms:2: cannot set label"},
        {"load Room\ncall Gizmo:Gadget Explode\n", "test.hms:2: Gadget has no operation Explode"},
        {"load Room\nprint \"open\n", "test.hms:2: a quoted text is not closed"},
        // Numbers that would not fit what they go into.
        {"seed -1\n", "test.hms:1: seed takes a whole number from 0 to 18446744073709551615"},
        {"seed 1e30\n", "test.hms:1: seed takes a whole number"},
        {"pref int Language 3e9\n", "test.hms:1: pref int takes a whole number from -2147483648 to 2147483647"},
        {"pref int Language 2.5\n", "test.hms:1: pref int takes a whole number"},
        {"pref float Volume 1e39\n", "test.hms:1: pref float takes a number within"},
        {"load Room\nframes 1e300\n", "test.hms:2: frames 1e300 is more than 2147483647 frames"},
        {"load Room\nrun 1e12\n", "test.hms:2: run 1e12 is more than"},
        {"load Room\naxis Horizontal 1e39\n", "test.hms:2: axis takes a number within"},
        {"load Room\nslider Canvas/Panel/Dial nan\n", "test.hms:2: slider takes a number within"},
        {"load Room\nslider Canvas/Panel/Dial -1e300\n", "test.hms:2: slider takes a number within"},
        {"load Room\ncall Gizmo:Gadget Choose 4294967296\n", "test.hms:2: the argument is a whole number"},
        {"load Room\ncall Gizmo:Gadget Choose -2147483649\n", "test.hms:2: the argument is a whole number"},
        {"load Room\nset Gizmo:Gadget.presses 1e10\n", "test.hms:2: cannot set presses: out of range"},
        {"load Room\nset Gizmo:Gadget.presses 3000000000\n", "test.hms:2: cannot set presses: out of range"},
        {"load Room\nset Gizmo:Gadget.speed 1e39\n", "test.hms:2: not a value: 1e39"},
        {"load Room\nexpect $frame == 1 -1\n", "test.hms:2: the tolerance is a number of at least 0"},
        // Words a command does not take, too few or too many.
        {"load Room\nexpect $frame ==\n", "test.hms:2: usage: expect PATH OP VALUE [TOL]"},
        {"load Room\nclick Go now\n", "test.hms:2: usage: click|hold|release PATH"},
        {"prefs wipe\n", "test.hms:1: usage: prefs clear"},
        {"load Room\nkey w sideways\n", "test.hms:2: usage: key NAME down|up"},
    };
    for (auto& c : cases) {
        auto r = run(c.script);
        EXPECT_TRUE(r.scriptError) << c.script;
        ASSERT_FALSE(r.lines.empty()) << c.script;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with the message. Cases may therefore give just the first part of a long
        // one.
        EXPECT_EQ(r.lines.back().rfind(c.message, 0), 0u) << r.lines.back();
        // In the first case a check that would hold follows the bad line, so a pass here would
        // mean that the script ran on.
        EXPECT_EQ(r.passed, 0) << c.script;
    }
}

TEST(ScenarioRunnerTest, EveryScriptStartsFromAFreshProcessState) {
    ScenarioOptions options;
    options.echoPrints = false;
    // One runner is used for both scripts on purpose, since a new one would hide anything left
    // over from the first.
    ScenarioRunner runner(options, testGame());
    auto first = runner.runText("load Room\nset $PlayerFloor 3\npref int Language 2\n", "a.hms");
    EXPECT_EQ(first.failed, 0);
    // Both values were changed by the first script, so 1 and 0 appear only if they were reset in
    // between.
    auto second = runner.runText("load Room\nexpect $PlayerFloor == 1\nexpect pref:Language == 0\n", "b.hms");
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(second.passed, 2);
}

TEST(ScenarioRunnerTest, PrintWritesOneLine) {
    auto r = run("load Room\nprint Gizmo:Gadget.label\nprint Gizmo.y\n");
    ASSERT_EQ(r.lines.size(), 2u);
    // Text is printed in quotes and numbers without, in the form that expect accepts.
    EXPECT_EQ(r.lines[0], "Gizmo:Gadget.label = \"idle\"");
    EXPECT_EQ(r.lines[1], "Gizmo.y = 2");
}

TEST(ScenarioRunnerTest, TheReadmeListsTheCommandsAsHelpDoes) {
    std::ifstream file(std::string(HM_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string text = readme.str();
    const size_t section = text.find("## Scenario scripts");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the heading, so earlier code blocks do not count. The 4 skips the three
    // backticks and the line break, which means the opening fence must carry no language name.
    const size_t open = text.find("```\n", section) + 4;
    const size_t close = text.find("```\n", open);
    ASSERT_NE(close, std::string::npos);
    // The comparison is exact, down to spaces and the final line break, so a changed command needs
    // the same edit in the README.
    EXPECT_EQ(text.substr(open, close - open), scenarioCommandList());
}
