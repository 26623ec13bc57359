/*
 * Checks translated text from a single label up to the whole shipped content. The stored language
 * is an index into a label's list of texts, which LocalScript reads when it starts and again on a
 * repeating call. TextTable turns a TOML file into such lists by key, and LabelLocaliser gives
 * them to labels that name a key when a scene loads. That path goes through the process-wide
 * textTable(), so the test that fills it empties it again. The last test uses a table of its own
 * and compares it with the content files and the scenes built from them.
 */
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "front_end/LocalScript.h"
#include "front_end/TextTable.h"
#include "game/SettingsKeys.h"
#include "platform/widgets/TextLabel.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

// Numbers each text by its language index, so the label itself tells which one was picked:
// "title6" is language 6.
std::vector<std::string> tenTexts(const std::string& word) {
    std::vector<std::string> t;
    for (int i = 0; i < 10; ++i) t.push_back(word + std::to_string(i));
    return t;
}

class LocalisationTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        scenes["MainMenu"] = [this](Scene& s) {
            Object* o = s.createObject("Title");
            label = o->addComponent<TextLabel>();
            label->text = "as written";
            local = o->addComponent<LocalScript>();
            local->texts = tenTexts("title");
            Object* later = s.createObject("Later");
            // Hidden before it gets its components, so they begin on an inactive object and a test
            // decides when it is first shown.
            later->setActive(false);
            laterLabel = later->addComponent<TextLabel>();
            laterLocal = later->addComponent<LocalScript>();
            laterLocal->texts = tenTexts("later");
        };
    }
    TextLabel* label = nullptr;
    LocalScript* local = nullptr;
    TextLabel* laterLabel = nullptr;
    LocalScript* laterLocal = nullptr;
};

TEST_F(LocalisationTest, ALabelShowsTheFirstLanguageOnAFreshInstall) {
    ASSERT_TRUE(load("MainMenu"));
    // The scene function never sets this; the script has found the label on its own object during
    // the load, before any frame ran.
    EXPECT_EQ(local->label, label);
    frames(1);
    EXPECT_EQ(label->text, "title0");
}

TEST_F(LocalisationTest, AChangedLanguageReachesALabelWithinThreeSecondsAndALabelShownLaterAtOnce) {
    ASSERT_TRUE(load("MainMenu"));
    frames(1);
    seconds(1);
    preferences().setInt(SettingsKeys::kLanguage, 6);
    frames(1);
    EXPECT_EQ(label->text, "title0");  // not at once
    // Starts at 1 for the frame already run since the language was stored.
    int framesUntilChange = 1;
    // The cap of 400 frames, about 6.7 s, turns a refresh that never comes into a failed check
    // instead of an endless loop.
    while (label->text == "title0" && framesUntilChange < 400) {
        frames(1);
        ++framesUntilChange;
    }
    EXPECT_EQ(label->text, "title6");
    EXPECT_LE(framesUntilChange * kFrame, 3.0 + kFrame);

    laterLabel->object().setActive(true);
    frames(1);
    EXPECT_EQ(laterLabel->text, "later6");
    // Shown again, it refreshes on its own beat rather than on top of the old one.
    laterLabel->object().setActive(false);
    laterLabel->object().setActive(true);
    frames(1);
    // The call is looked up by name, so the string must match the one LocalScript schedules.
    EXPECT_TRUE(laterLocal->isCallScheduled("UpdateLang"));
}

TEST_F(LocalisationTest, ALanguageOutsideTheTenLeavesTheTextAlone) {
    // Valid indexes run from 0 to 9, so 10 is the first one past the end and -1 the last one
    // before the start.
    for (int language : {10, -1, 99}) {
        preferences().setInt(SettingsKeys::kLanguage, language);
        ASSERT_TRUE(load("MainMenu"));
        // Longer than one refresh beat of three seconds, so both the first update and a repeated
        // one get the chance to spoil the text.
        seconds(4);
        EXPECT_EQ(label->text, "as written") << language;
    }
}

TEST_F(LocalisationTest, StoppedGameTimeHoldsTheRefresh) {
    ASSERT_TRUE(load("MainMenu"));
    frames(2);
    engine.clock().setTimeScale(0);
    preferences().setInt(SettingsKeys::kLanguage, 2);
    // Still runs 600 frames, but at time scale 0 they add no game time and the repeating call does
    // not come due.
    seconds(10);
    EXPECT_EQ(label->text, "title0");
    engine.clock().setTimeScale(1);
    seconds(3.1);
    EXPECT_EQ(label->text, "title2");
}

TEST(TextTable, KeysNestLanguagesFallBackAndMistakesAreReportedWithTheirLine) {
    TextTable table;
    std::string error;
    ASSERT_TRUE(
        table.loadText("languages = [\"en\", \"de\", \"fr\"]\n"
                       "[hud]\n"
                       "run = { en = \"RUN\", de = \"RENNEN\" }\n"
                       "[help.text]\n"
                       "en = \"Hide.\"\n"
                       "fr = \"Cachez-vous.\"\n",
                       "t.toml", error))
        << error;
    EXPECT_EQ(table.languages(), (std::vector<std::string>{"en", "de", "fr"}));
    ASSERT_NE(table.find("hud.run"), nullptr);
    // Texts stand in the order of the languages list. French is missing here, so the third place
    // takes the first language's "RUN".
    EXPECT_EQ(*table.find("hud.run"), (std::vector<std::string>{"RUN", "RENNEN", "RUN"}));
    ASSERT_NE(table.find("help.text"), nullptr);
    EXPECT_EQ(*table.find("help.text"), (std::vector<std::string>{"Hide.", "Hide.", "Cachez-vous."}));
    // A group that only holds keys is not a key itself, and the size below leaves it out too.
    EXPECT_EQ(table.find("hud"), nullptr);
    EXPECT_EQ(table.size(), 2u);

    struct Bad {
        const char* text;
        const char* problem;
    };
    const Bad bad[] = {
        {"[hud]\nrun = { en = \"RUN\" }\n", "needs languages"},
        {"languages = [\"en\"]\n[hud]\nrun = { en = \"RUN\", xx = \"?\" }\n",
         "t.toml:3: hud.run.xx: not one of"},
        {"languages = [\"en\", \"de\"]\n[hud]\nrun = { de = \"RENNEN\" }\n", "t.toml:3: hud.run: no en text"},
        {"languages = [\"en\"]\n[hud]\nrun = 3\n", "t.toml:3: hud.run: a key is a table"},
        {"languages = [\"en\"]\n[hud\n", "t.toml:2:"},
    };
    for (const Bad& b : bad) {
        // Cleared so that a message left by the case before cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(table.loadText(b.text, "t.toml", error)) << b.text;
        EXPECT_NE(error.find(b.problem), std::string::npos) << error;
        EXPECT_EQ(table.size(), 2u);  // the old table stays
    }
}

TEST_F(LocalisationTest, LabelsNamingAKeyGetTheirTextsWhenTheSceneLoads) {
    std::string error;
    ASSERT_TRUE(textTable().loadText(
        "languages = [\"en\", \"de\"]\n[menu]\nplay = { en = \"Play\", de = \"Spielen\" }\n", "texts", error))
        << error;
    LabelLocaliser localiser;
    // Has to be in place before the load, because the labels get their texts while the scene
    // loads.
    engine.addSubsystem(&localiser);
    TextLabel *keyed = nullptr, *hidden = nullptr, *unknown = nullptr, *own = nullptr;
    scenes["1"] = [&](Scene& s) {
        keyed = s.createObject("Play")->addComponent<TextLabel>();
        keyed->textKey = "menu.play";
        Object* window = s.createObject("Window");
        // Only the window is switched off; the label in it stays active itself and is hidden
        // through its parent.
        window->setActive(false);
        hidden = s.createObject("Hidden", window)->addComponent<TextLabel>();
        hidden->textKey = "menu.play";
        unknown = s.createObject("Unknown")->addComponent<TextLabel>();
        unknown->textKey = "menu.nothing";
        unknown->text = "left alone";
        Object* withOwn = s.createObject("Own");
        own = withOwn->addComponent<TextLabel>();
        own->textKey = "menu.play";
        // A label with a LocalScript of its own keeps those texts, even though its key is in the
        // table.
        withOwn->addComponent<LocalScript>()->texts = {"mine", "meins"};
    };
    preferences().setInt(SettingsKeys::kLanguage, 1);
    ASSERT_TRUE(load("1"));
    frames(1);
    // The localiser is a local while the engine belongs to the fixture and outlives it, so the
    // engine must let go of it here.
    engine.removeSubsystem(&localiser);
    EXPECT_EQ(keyed->text, "Spielen");
    EXPECT_EQ(unknown->text, "left alone");
    EXPECT_EQ(unknown->object().getComponent<LocalScript>(), nullptr);
    EXPECT_EQ(own->text, "meins");
    // The script is added even to a label in a hidden window; its text follows once the window is
    // shown.
    ASSERT_NE(hidden->object().getComponent<LocalScript>(), nullptr);
    hidden->object().parent()->setActive(true);
    frames(1);
    EXPECT_EQ(hidden->text, "Spielen");
    // SetUp does not reset this table, so its texts would otherwise reach later tests in the same
    // process.
    textTable() = TextTable();
}

// Every key the content names, in any scene, template or shared file, is in the game's text table
// with all ten languages written out (a left-out language would quietly show English), and a
// label's own English words are the table's, so the two cannot drift apart.
TEST(GameTexts, EveryKeyTheContentNamesHasAllLanguagesAndTheLabelsEnglish) {
    registerGameTypes();
    setLogToStderr(false);
    const std::string dir = defaultContentDirectory();
    TextTable table;
    std::string error;
    ASSERT_TRUE(table.loadFile(dir + "/texts.toml", error)) << error;
    ASSERT_EQ(table.languages().size(), 10u);
    // The table falls back to English, so the written languages are read from the file itself.
    const toml::table raw = toml::parse_file(dir + "/texts.toml");

    std::string loadError;
    ASSERT_TRUE(loadGameSounds(dir, loadError)) << loadError;
    // Gaps are collected rather than asserted one by one, so a single run lists them together;
    // being a set, it names a gap shared by many labels once.
    std::set<std::string> problems;
    std::set<std::string> keys;
    auto checkKey = [&](const std::string& where, const std::string& key) {
        keys.insert(key);
        if (!table.find(key)) {
            problems.insert(where + ": " + key + " is not in texts.toml");
            return;
        }
        // A dotted key leads through nested tables, as "hud.run" to run inside [hud]. If it ends
        // at something other than a table, each language is reported as missing.
        const toml::table* entry = raw.at_path(key).as_table();
        for (const std::string& code : table.languages()) {
            const toml::value<std::string>* text = entry ? entry->get_as<std::string>(code) : nullptr;
            if (!text || text->get().empty()) problems.insert(key + ": no " + code + " text");
        }
    };

    // Every file of the content, read as text: a key in a template or shared piece counts even
    // where no scene builds it.
    const std::regex named(R"re(textKey\s*=\s*"([^"]*)")re");
    int files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // The table file defines the keys, so it is not searched for uses of them.
        if (entry.path().extension() != ".toml" || entry.path().filename() == "texts.toml") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        // Matching goes line by line, so a textKey and its value must share a line to be found.
        // Several on one line each count, and so does one in a TOML comment.
        for (int number = 1; std::getline(in, line); ++number)
            for (std::sregex_iterator m(line.begin(), line.end(), named), e; m != e; ++m)
                checkKey(std::filesystem::relative(entry.path(), dir).string() + ":" + std::to_string(number),
                         (*m)[1]);
    }
    // Guards against passing because hardly anything was read, as after a move of the content; the
    // label count further down does the same for the built scenes.
    EXPECT_GT(files, 20);

    // Every built label: every scene of the build and every template on its own.
    SceneBuilder builder(dir);
    ContentDiagnostics d;
    std::vector<std::string> scenes;
    ASSERT_TRUE(readBuildList(builder.library(), scenes, d)) << d.joined();
    ASSERT_GE(scenes.size(), 18u);
    int labels = 0;
    auto checkLabels = [&](const std::string& name, Scene& scene) {
        scene.forEachObject([&](Object& o) {
            auto* label = o.getComponent<TextLabel>();
            if (!label || label->textKey.empty()) return;
            ++labels;
            checkKey(name + ": " + o.name(), label->textKey);
            const std::vector<std::string>* texts = table.find(label->textKey);
            // The front text is that of the first language listed. A label that leaves its text
            // empty has nothing to compare and passes.
            if (texts && !label->text.empty() && label->text != texts->front())
                problems.insert(name + ": " + o.name() + ": text \"" + label->text + "\" but " +
                                label->textKey + ".en \"" + texts->front() + "\"");
        });
    };
    for (const std::string& name : scenes) {
        // Declared before the scene, so the scene is destroyed first.
        Engine engine;
        Scene scene(name, 0);
        ASSERT_TRUE(builder.buildScene(name, scene, d)) << d.joined();
        checkLabels(name, scene);
    }
    // Takes only the files directly in this folder, unlike the recursive search above; the file
    // name without its ending is the template's name.
    for (auto& entry : std::filesystem::directory_iterator(dir + "/templates")) {
        if (entry.path().extension() != ".toml") continue;
        const std::string name = entry.path().stem().string();
        Engine engine;
        Scene scene("template " + name, -1);
        ASSERT_NE(builder.buildTemplate(name, scene, d), nullptr) << d.joined();
        checkLabels("template " + name, scene);
    }
    EXPECT_GT(labels, 100);
    // A level that wrote its briefing without keys would stay in English as well.
    for (const std::string& name : scenes) {
        // Names made only of digits are levels: "7" needs level7.title, level7.task and
        // level7.hint, while "MainMenu" is passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const char* part : {".title", ".task", ".hint"})
            EXPECT_TRUE(keys.count("level" + name + part)) << name << part;
    }

    std::string list;
    for (auto& p : problems) list += p + "\n";
    // Comparing the joined text with an empty one makes a failure print the problems, one on each
    // line.
    EXPECT_EQ(list, "");
    setLogToStderr(true);
}

}  // namespace
}  // namespace hm::test
