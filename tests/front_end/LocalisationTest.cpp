#include <gtest/gtest.h>

#include <set>

#include "content/ContentDiagnostics.h"
#include "content/ContentScenes.h"
#include "content/SceneBuilder.h"
#include "front_end/LocalScript.h"
#include "front_end/SettingsKeys.h"
#include "front_end/TextTable.h"
#include "platform/widgets/TextLabel.h"
#include "tests/front_end/FrontEndFixture.h"

namespace hm::test {
namespace {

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
    int framesUntilChange = 1;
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
    EXPECT_TRUE(laterLocal->isCallScheduled("UpdateLang"));
}

TEST_F(LocalisationTest, ALanguageOutsideTheTenLeavesTheTextAlone) {
    for (int language : {10, -1, 99}) {
        preferences().setInt(SettingsKeys::kLanguage, language);
        ASSERT_TRUE(load("MainMenu"));
        seconds(4);
        EXPECT_EQ(label->text, "as written") << language;
    }
}

TEST_F(LocalisationTest, StoppedGameTimeHoldsTheRefresh) {
    ASSERT_TRUE(load("MainMenu"));
    frames(2);
    engine.clock().setTimeScale(0);
    preferences().setInt(SettingsKeys::kLanguage, 2);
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
    EXPECT_EQ(*table.find("hud.run"), (std::vector<std::string>{"RUN", "RENNEN", "RUN"}));
    ASSERT_NE(table.find("help.text"), nullptr);
    EXPECT_EQ(*table.find("help.text"), (std::vector<std::string>{"Hide.", "Hide.", "Cachez-vous."}));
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
    engine.addSubsystem(&localiser);
    TextLabel *keyed = nullptr, *hidden = nullptr, *unknown = nullptr, *own = nullptr;
    scenes["1"] = [&](Scene& s) {
        keyed = s.createObject("Play")->addComponent<TextLabel>();
        keyed->textKey = "menu.play";
        Object* window = s.createObject("Window");
        window->setActive(false);
        hidden = s.createObject("Hidden", window)->addComponent<TextLabel>();
        hidden->textKey = "menu.play";
        unknown = s.createObject("Unknown")->addComponent<TextLabel>();
        unknown->textKey = "menu.nothing";
        unknown->text = "left alone";
        Object* withOwn = s.createObject("Own");
        own = withOwn->addComponent<TextLabel>();
        own->textKey = "menu.play";
        withOwn->addComponent<LocalScript>()->texts = {"mine", "meins"};
    };
    preferences().setInt(SettingsKeys::kLanguage, 1);
    ASSERT_TRUE(load("1"));
    frames(1);
    engine.removeSubsystem(&localiser);
    EXPECT_EQ(keyed->text, "Spielen");
    EXPECT_EQ(unknown->text, "left alone");
    EXPECT_EQ(unknown->object().getComponent<LocalScript>(), nullptr);
    EXPECT_EQ(own->text, "meins");
    ASSERT_NE(hidden->object().getComponent<LocalScript>(), nullptr);
    hidden->object().parent()->setActive(true);
    frames(1);
    EXPECT_EQ(hidden->text, "Spielen");
    textTable() = TextTable();
}

// Every key a scene of the game names is in the game's text table, and the table has all ten
// languages, so no label stays in English by a slip of the pen.
TEST(GameTexts, EveryKeyTheScenesNameIsInTheTable) {
    registerGameTypes();
    setLogToStderr(false);
    const std::string dir = defaultContentDirectory();
    TextTable table;
    std::string error;
    ASSERT_TRUE(table.loadFile(dir + "/texts.toml", error)) << error;
    EXPECT_EQ(table.languages().size(), 10u);

    std::string loadError;
    ASSERT_TRUE(loadGameSounds(dir, loadError)) << loadError;
    // The menus' own scenes, and one level for the interface every level shares.
    SceneBuilder builder(dir);
    std::set<std::string> missing;
    int keys = 0;
    for (const std::string& name :
         {std::string("Logo"), std::string("MainMenu"), std::string("Loading"), std::string("1")}) {
        Engine engine;
        Scene scene(name, 0);
        ContentDiagnostics d;
        ASSERT_TRUE(builder.buildScene(name, scene, d)) << d.joined();
        scene.forEachObject([&](Object& o) {
            auto* label = o.getComponent<TextLabel>();
            if (!label || label->textKey.empty()) return;
            ++keys;
            if (!table.find(label->textKey)) missing.insert(name + ": " + label->textKey);
        });
    }
    EXPECT_GT(keys, 40);
    std::string list;
    for (auto& m : missing) list += m + "\n";
    EXPECT_EQ(list, "");
    setLogToStderr(true);
}

}  // namespace
}  // namespace hm::test
