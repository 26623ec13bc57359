#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Captions.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

namespace hm {
namespace {

SharedClip clip(const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return SharedClip(c);
}

TEST(Captions, WhichSoundGivesWhichCaptionAndDirection) {
    // The listener stands at the origin looking along +z; +x is its right.
    CaptionContext calm, chased;
    chased.chaseOn = true;
    struct Case {
        const char* clip;
        Vec3 at;
        bool own;
        const CaptionContext& context;
        bool shown;
        const char* key;
    };
    const Case cases[] = {
        {"enemy_footstep_1", {0, 0, 6}, false, calm, true, "caption.steps_ahead"},
        {"enemy_footstep_2", {-5, 0, 1}, false, calm, true, "caption.steps_left"},
        {"enemy_footstep_1", {5, 0.5f, -1}, false, calm, true, "caption.steps_right"},
        {"enemy_footstep_1", {1, 0, -8}, false, calm, true, "caption.steps_behind"},
        {"enemy_footstep_1", {2, 3.2f, 2}, false, calm, true, "caption.steps_above"},
        {"enemy_footstep_1", {-1, -3, -4}, false, calm, true, "caption.steps_below"},
        {"enemy_footstep_1", {0, 0, 30}, false, calm, false, ""},  // beyond its hearing distance
        {"door_open", {4, 0, 4}, false, calm, true, "caption.door_opens"},
        {"door_close", {-4, 0, 4}, false, calm, true, "caption.door_closes"},
        {"door_open", {0, -1.6f, 0}, true, calm, false, ""},  // the player's own door
        {"door_open", {0, 0, 20}, false, calm, false, ""},    // too far to be news
        {"glass_break", {10, 0, 10}, false, calm, true, "caption.glass_breaks"},
        {"chase_music", {0, 0, 0}, false, calm, true, "caption.chase_starts"},
        {"chase_music", {0, 0, 0}, false, chased, false, ""},  // starting over mid-chase
        {"level_music", {0, 0, 0}, false, chased, true, "caption.chase_ends"},
        {"level_music", {0, 0, 0}, false, calm, false, ""},
        {"enemy_growl", {0, 1, 1}, false, calm, true, "caption.growl"},
        {"footstep_wood_1", {0, 0, 1}, false, calm, false, ""},  // the player's own steps
    };
    for (const Case& c : cases) {
        bool spatial = std::string_view(c.clip).find("music") == std::string_view::npos;
        CaptionChoice got = chooseCaption(c.clip, spatial, c.at, 22, c.own, c.context);
        EXPECT_EQ(got.shown, c.shown) << c.clip << " at " << c.at.x << "," << c.at.y << "," << c.at.z;
        if (got.shown) {
            EXPECT_EQ(captionTextKey(got), c.key) << c.clip;
        }
    }
}

TEST(Captions, TheFeedRefreshesAKindFadesAndFollowsTheChase) {
    Engine engine;
    AudioSystem audio;
    engine.addSubsystem(&audio);
    CaptionFeed feed(engine);
    feed.translate = [](const std::string& key) { return "<" + key + ">"; };
    AudioSource *steps = nullptr, *music = nullptr;
    engine.setSceneFactory([&](const std::string&, Scene& s, std::string&) {
        s.createObject("Camera")->addComponent<AudioListener>();
        Object* enemy = s.createObject("Enemy");
        enemy->setPosition({-6, 0, 0});
        steps = enemy->addComponent<AudioSource>();
        steps->spatial = true;
        steps->maxDistance = 22;
        music = s.createObject("Music")->addComponent<AudioSource>();
        return true;
    });
    engine.setBuildList({"A"});
    ASSERT_TRUE(engine.loadSceneNow("A"));
    steps->playOneShot(clip("enemy_footstep_1"));
    engine.runFrame(0.5);
    steps->object().setPosition({6, 0, 0});
    steps->playOneShot(clip("enemy_footstep_2"));
    ASSERT_EQ(feed.lines().size(), 1u);  // the same kind again: one line, now to the right
    EXPECT_EQ(feed.lines()[0].text, "<caption.steps_right>");
    EXPECT_EQ(feed.lines()[0].age, 0);

    music->clip = clip("chase_music");
    music->play();
    music->play();  // it starts over: no second line
    music->clip = clip("level_music");
    music->play();
    ASSERT_EQ(feed.lines().size(), 3u);
    EXPECT_EQ(feed.lines()[1].text, "<caption.chase_starts>");
    EXPECT_EQ(feed.lines()[2].text, "<caption.chase_ends>");

    for (int i = 0; i < 7; ++i) engine.runFrame(0.5);  // 3.5 s: fading
    EXPECT_LT(feed.lines().back().alpha(), 1);
    EXPECT_GT(feed.lines().back().alpha(), 0);
    engine.runFrame(0.5);
    EXPECT_TRUE(feed.lines().empty());

    steps->playOneShot(clip("enemy_footstep_1"));
    ASSERT_EQ(feed.lines().size(), 1u);
    feed.setHeld(true);  // held: what was shown goes, and nothing new comes
    EXPECT_TRUE(feed.lines().empty());
    steps->playOneShot(clip("enemy_footstep_2"));
    EXPECT_TRUE(feed.lines().empty());
    feed.setHeld(false);
    music->clip = clip("chase_music");
    music->play();
    ASSERT_EQ(feed.lines().size(), 1u) << "let go, the next sound is shown again";

    feed.enabled = false;  // off: nothing shown
    steps->playOneShot(clip("enemy_footstep_1"));
    EXPECT_EQ(feed.lines().size(), 1u);
    engine.removeSubsystem(&audio);
}

// Steps heard on the left, then the listener turns round: the caption follows the turn, and the
// walker's moves, while it shows; a source that goes keeps the place it was last heard at.
TEST(Captions, AShownDirectionFollowsTheListenersTurnAndTheSourcesMoves) {
    Engine engine;
    AudioSystem audio;
    engine.addSubsystem(&audio);
    CaptionFeed feed(engine);
    Object* listener = nullptr;
    AudioSource* steps = nullptr;
    engine.setSceneFactory([&](const std::string&, Scene& s, std::string&) {
        listener = s.createObject("Camera");
        listener->addComponent<AudioListener>();
        Object* enemy = s.createObject("Enemy");
        enemy->setPosition({-6, 0, 1});  // the listener looks along +z: this is on its left
        steps = enemy->addComponent<AudioSource>();
        steps->spatial = true;
        steps->maxDistance = 22;
        s.createObject("Door")->addComponent<AudioSource>()->spatial = true;
        return true;
    });
    engine.setBuildList({"A"});
    ASSERT_TRUE(engine.loadSceneNow("A"));
    steps->playOneShot(clip("enemy_footstep_1"));
    engine.scene()->find("Door")->getComponent<AudioSource>()->playOneShot(clip("door_open"));
    engine.runFrame(0.1);
    ASSERT_EQ(feed.lines().size(), 2u);
    EXPECT_EQ(feed.lines()[0].text, "caption.steps_left");

    listener->setLocalEulerDegrees({0, 180, 0});  // turned round, the steps not heard again
    engine.runFrame(0.1);
    EXPECT_EQ(feed.lines()[0].text, "caption.steps_right");
    EXPECT_NEAR(feed.lines()[0].age, 0.2, 1e-6) << "a turn tells where, it is no new sound";
    EXPECT_EQ(feed.lines()[1].text, "caption.door_opens") << "news without a direction stays as it was";

    steps->object().setPosition({0, 0, -6});  // it walks round in front of the turned listener
    engine.runFrame(0.1);
    EXPECT_EQ(feed.lines()[0].text, "caption.steps_ahead");

    steps->object().removeAfter(0);  // gone while the line shows: its last place holds
    engine.runFrame(0.1);
    listener->setLocalEulerDegrees({0, 90, 0});
    engine.runFrame(0.1);
    ASSERT_FALSE(feed.lines().empty());
    EXPECT_EQ(feed.lines()[0].text, "caption.steps_right");
    engine.removeSubsystem(&audio);
}

}  // namespace
}  // namespace hm
