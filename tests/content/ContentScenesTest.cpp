/*
 * Checks the path from content files on disk to live scenes: what loads, what stays in place when
 * a load fails, and when parsed files and meshes are let go. The ContentScenes tests write small
 * TOML files into a folder of their own, then run an Engine, a SceneBuilder or checkAllContent
 * over it. The ContentOfTheGame tests read the game's real content directory instead, so an edit
 * to that data can fail them with no code changed. The lifetime tests compare pointers or watch
 * weak ones, so the order of loads and lookups is part of what they check.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/ContentScenes.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshView.h"
#include "tests/content/ContentTestSupport.h"

namespace hm::content_test {
namespace {

using ContentScenes = ContentFolder;

constexpr const char* kGood = "[[object]]\nname = \"Player\"\n[object.ContentProbe]\ncount = 1\n";
constexpr const char* kBroken = "[[object]]\nname = \"Player\"\n[object.ContentProbe]\ncount = \"one\"\n";

TEST_F(ContentScenes, TheEngineLoadsSceneFilesAndKeepsItsSceneWhenOneIsBroken) {
    write("build.toml", "scenes = [\"Good\", \"Broken\"]\n");
    write("scenes/Good.toml", kGood);
    write("scenes/Broken.toml", kBroken);
    Engine engine;
    ASSERT_TRUE(installContentScenes(engine, root()));
    EXPECT_EQ(engine.buildList(), (std::vector<std::string>{"Good", "Broken"}));

    ASSERT_TRUE(engine.loadSceneNow("Good"));
    engine.runFrame(1.0 / 60);
    // Kept as a raw pointer so that later lookups can show the very same object survived, not an
    // equal one built again.
    Object* player = engine.scene()->find("Player");
    ASSERT_NE(player, nullptr);

    std::string error;
    EXPECT_FALSE(engine.loadSceneNow("Broken", &error));
    EXPECT_NE(error.find(shown("scenes/Broken.toml") + ":4: ContentProbe.count wants a whole number"),
              std::string::npos)
        << error;
    EXPECT_EQ(engine.activeSceneName(), "Good");
    EXPECT_EQ(engine.scene()->find("Player"), player);

    // The same through a load asked for during a frame.
    EXPECT_TRUE(engine.loadScene("Broken"));
    // loadScene returned true although the file is broken, so its result doesn't tell whether the
    // scene can be built. The failure comes out while this frame runs, and must leave Good and its
    // player untouched.
    engine.runFrame(1.0 / 60);
    EXPECT_EQ(engine.activeSceneName(), "Good");
    EXPECT_EQ(engine.scene()->find("Player"), player);

    // Every load builds the objects anew; a file fixed on disk is read again.
    componentOf<Probe>(player)->count = 99;
    // The 99 lives only in the running object, so reading 1 afterwards proves the values came from
    // the file again. The player is looked up afresh because this load replaces the object the old
    // pointer named.
    ASSERT_TRUE(engine.loadSceneNow("Good"));
    EXPECT_EQ(componentOf<Probe>(engine.scene()->find("Player"))->count, 1);
    write("scenes/Broken.toml", kGood);
    // Both writes of this file can fall within one tick of the file clock. Moving the time two
    // seconds ahead makes the second version plainly newer for a check by modification time.
    std::filesystem::last_write_time(std::filesystem::path(root()) / "scenes/Broken.toml",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    EXPECT_TRUE(engine.loadSceneNow("Broken", &error)) << error;
    EXPECT_EQ(engine.activeSceneName(), "Broken");
}

TEST_F(ContentScenes, ParsedFilesLastUntilASceneIsBuiltWithoutThem) {
    write("templates/crate.toml", "name = \"Crate\"\n[ContentMarker]\nfloorNumber = 2\n");
    write("shared/ui.toml", "[[object]]\nname = \"Canvas\"\n");
    // A and B get the same text, so they share the template and the include and differ only in
    // their own file.
    const char* body = "include = [\"shared/ui.toml\"]\n[[object]]\ntemplate = \"crate\"\n";
    write("scenes/A.toml", body);
    write("scenes/B.toml", body);
    SceneBuilder builder(root());
    ContentLibrary& library = builder.library();
    auto loaded = [&](const std::string& path) { return library.load(path, diagnostics); };

    Scene a("A", 0);
    ASSERT_TRUE(builder.buildScene("A", a, diagnostics)) << diagnostics.joined();
    const auto crate = loaded("templates/crate.toml"), ui = loaded("shared/ui.toml"), sceneA = loaded("scenes/A.toml");
    // The three loads above must be answered from what the build parsed: one scene file, one
    // template and one include make 3.
    EXPECT_EQ(library.cachedFileCount(), 3u);

    // A second build of the same scene parses nothing again.
    Scene again("A", 0);
    ASSERT_TRUE(builder.buildScene("A", again, diagnostics));
    EXPECT_EQ(loaded("scenes/A.toml"), sceneA);

    // Another scene keeps what both are made of and lets the first scene's own file go.
    Scene b("B", 1);
    ASSERT_TRUE(builder.buildScene("B", b, diagnostics));
    // Still three: B.toml has taken the place of A.toml beside the two shared files. The count has
    // to be read before A.toml is asked for again below, as that load brings a further file in.
    EXPECT_EQ(library.cachedFileCount(), 3u);
    EXPECT_EQ(loaded("templates/crate.toml"), crate);
    EXPECT_EQ(loaded("shared/ui.toml"), ui);
    const auto reparsed = loaded("scenes/A.toml");
    ASSERT_NE(reparsed, nullptr);
    // A different pointer shows that A.toml was dropped and parsed again, while the equal contents
    // below show nothing was lost. sceneA is still read at that point, so what load returns must
    // keep its parse alive after the library lets go.
    EXPECT_NE(reparsed, sceneA);
    EXPECT_EQ(*reparsed, *sceneA);
    // The object in B.toml gives only a template, so both the name Crate and the 2 come from
    // crate.toml.
    EXPECT_EQ(componentOf<Marker>(b.find("Crate"))->floorNumber, 2);
}

TEST_F(ContentScenes, ShapesOfScenesBeforeTheOneEndingAreLetGo) {
    write("build.toml", "scenes = [\"A\", \"B\", \"C\"]\n");
    // The width is the only difference between the tables of A and B, which keeps the two scenes
    // from asking for one and the same shape.
    auto table = [](const char* width) {
        return std::string("[[object]]\nname = \"Table\"\n[object.MeshView]\nmeshName = \"table\"\nsize = [") +
               width + ", 0.75, 0.7]\n";
    };
    write("scenes/A.toml", table("1.15"));
    write("scenes/B.toml", table("1.35"));
    write("scenes/C.toml", "[[object]]\nname = \"Empty\"\n");
    Engine engine;
    ASSERT_TRUE(installContentScenes(engine, root()));
    // Returns a weak pointer so the test itself never keeps a mesh alive. The check inside is an
    // EXPECT because gtest's ASSERT macros need a function returning void.
    auto shapeOfScene = [&](const std::string& scene) -> std::weak_ptr<const Mesh> {
        EXPECT_TRUE(engine.loadSceneNow(scene));
        return componentOf<MeshView>(engine.scene()->find("Table"))->mesh();  // as the renderer asks
    };
    std::weak_ptr<const Mesh> a = shapeOfScene("A");
    std::weak_ptr<const Mesh> b = shapeOfScene("B");
    ASSERT_FALSE(a.expired());  // the scene that just ended may share it with the next
    ASSERT_FALSE(b.expired());
    // Loading C ends B. A's shape now belongs to a scene before the one ending and goes, while B's
    // stays one load longer, as A's did when B was loaded.
    ASSERT_TRUE(engine.loadSceneNow("C"));
    EXPECT_TRUE(a.expired());
    EXPECT_FALSE(b.expired());
    // Back in B, its table is made anew and looks the same.
    const auto before = *b.lock();
    // This load ends C, which has no table, so the old shape of B goes too. The copy taken above
    // is of the mesh itself; holding the locked pointer instead would keep b from expiring.
    std::weak_ptr<const Mesh> again = shapeOfScene("B");
    EXPECT_TRUE(b.expired());
    ASSERT_FALSE(again.expired());
    EXPECT_EQ(again.lock()->vertices.size(), before.vertices.size());
    EXPECT_EQ(again.lock()->boundsMax, before.boundsMax);
}

TEST_F(ContentScenes, AnUnreadableBuildListLeavesTheEngineAlone) {
    // One entry climbs out of the content folder and another is given twice. The list set
    // beforehand, "Before", shows that a refused build list replaces nothing, not even in part.
    write("build.toml", "scenes = [\"Logo\", \"../../Elsewhere\", \"Logo\"]\n");
    Engine engine;
    engine.setBuildList({"Before"});
    EXPECT_FALSE(installContentScenes(engine, root()));
    EXPECT_EQ(engine.buildList(), std::vector<std::string>{"Before"});
}

TEST_F(ContentScenes, CheckingAllContentReportsMissingScenesBrokenScenesAndBrokenTemplates) {
    write("build.toml", "scenes = [\"Good\", \"Broken\", \"Planned\"]\n");
    write("scenes/Good.toml", kGood);
    write("scenes/Broken.toml", kBroken);
    // No scene uses this template, so its message can only come from a check that goes through the
    // templates themselves.
    write("templates/unused.toml", "name = \"Unused\"\n[NoSuchType]\n");
    std::vector<std::string> messages;
    EXPECT_FALSE(checkAllContent(root(), messages));
    // The whole vector is compared, so the order counts as well as the wording: scenes as
    // build.toml lists them, then the template. One broken file must not stop the check from
    // reaching the rest.
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  shown("scenes/Broken.toml") + ":4: ContentProbe.count wants a whole number, not a text "
                                                "(\"one\")",
                  shown("scenes/Planned.toml") + ": scene \"Planned\" is in build.toml but has no file",
                  shown("templates/unused.toml") + ":2: unknown component type \"NoSuchType\"",
              }));

    write("scenes/Broken.toml", kGood);
    write("scenes/Planned.toml", kGood);
    std::filesystem::remove(std::filesystem::path(root()) / "templates/unused.toml");
    messages.clear();
    EXPECT_TRUE(checkAllContent(root(), messages));
    EXPECT_TRUE(messages.empty());
}

TEST(ContentOfTheGame, TheBuildListNamesEveryScene) {
    ContentLibrary library(defaultContentDirectory());
    ContentDiagnostics diagnostics;
    std::vector<std::string> scenes;
    ASSERT_TRUE(readBuildList(library, scenes, diagnostics)) << diagnostics.joined();
    // The front end's scenes first (the game starts in the first), then the levels in order.
    std::vector<std::string> wanted{"Logo", "MainMenu", "Loading"};
    // Adds "1" to "15" after the three front end names, 18 in all. The comparison is exact, so a
    // new, missing or moved scene in build.toml fails here.
    for (int level = 1; level <= 15; ++level) wanted.push_back(std::to_string(level));
    EXPECT_EQ(scenes, wanted);
}

// What the game's components will rely on in each template's layout.
struct LayoutCase {
    const char* templateName;
    const char* path;  // from the template root; "" is the root
    // The object's expected name, which need not match the template's: the root of "door" is
    // called "Doorway", and the "Door" is its child.
    const char* name;
    const char* tag;
    const char* layer;
    const char* component;  // a component that must be there
};

TEST(ContentOfTheGame, EveryTemplateBuildsWithTheLayoutTheGameExpects) {
    // These are plain tests without the ContentFolder fixture, whose SetUp would otherwise
    // register the types.
    registerTestTypes();
    SceneBuilder builder(defaultContentDirectory());
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(defaultContentDirectory() + "/templates"))
        if (entry.path().extension() == ".toml") names.push_back(entry.path().stem().string());
    // With no templates found, the loop below would run zero times and pass without checking a
    // thing.
    ASSERT_FALSE(names.empty());
    for (auto& name : names) {
        // A fresh scene and fresh diagnostics for each template keep one template's messages from
        // being counted against the next.
        Scene scene("templates", -1);
        ContentDiagnostics diagnostics;
        EXPECT_NE(builder.buildTemplate(name, scene, diagnostics), nullptr) << name;
        EXPECT_TRUE(diagnostics.empty()) << diagnostics.joined();
    }

    const LayoutCase cases[] = {
        {"door", "Door", "Door", "Door", "DoorMainLayer", "BoxCollider"},
        {"door", "Door", "Door", "Door", "DoorMainLayer", "DoorSwing"},
        {"door", "", "Doorway", "Untagged", "Triggers", "BoxCollider"},
        {"padlock", "", "Padlock", "Lock", "LockLayer", "RigidBody"},
        {"bed", "", "Bed", "Untagged", "Furniture", "BoxCollider"},
        {"glass_pane", "", "GlassPane", "Untagged", "Glass", "BoxCollider"},
        {"key", "", "Key", "Untagged", "Items", "SphereCollider"},
        {"donut", "", "Donut", "Donut", "Items", "SphereCollider"},
        {"loot", "", "Loot", "Untagged", "Items", "BoxCollider"},
        {"item_for_activate", "", "ItemForActivate", "Untagged", "Items", "SphereCollider"},
        {"item_for_disactivate", "", "ItemForDisactivate", "Untagged", "Items", "SphereCollider"},
        {"activate_obj", "", "ActivateObj", "Untagged", "Triggers", "BoxCollider"},
        {"disactivate_obj", "", "DisActivateObj", "Untagged", "Triggers", "BoxCollider"},
        {"home", "", "Home", "Untagged", "Triggers", "BoxCollider"},
        {"bottle", "", "Bottle", "Pick", "Items", "RigidBody"},
        {"can", "", "Can", "Pick", "Items", "RigidBody"},
        {"vase", "", "Vase", "Pick", "Items", "RigidBody"},
        {"book", "", "Book", "Pick", "Items", "RigidBody"},
    };
    for (auto& c : cases) {
        Scene scene("templates", -1);
        ContentDiagnostics diagnostics;
        Object* root = builder.buildTemplate(c.templateName, scene, diagnostics);
        ASSERT_NE(root, nullptr) << c.templateName;
        // An empty path starts with the terminating zero, so it picks the root. For {"door",
        // "Door", ...} findPath looks for "Door" starting from the Doorway root.
        Object* o = *c.path ? root->findPath(c.path) : root;
        ASSERT_NE(o, nullptr) << c.templateName << " " << c.path;
        EXPECT_EQ(o->name(), c.name) << c.templateName;
        EXPECT_EQ(o->tag(), c.tag) << c.templateName;
        EXPECT_EQ(layers::name(o->layer()), c.layer) << c.templateName;
        EXPECT_NE(o->findComponent(std::string(c.component)), nullptr)
            << c.templateName << " " << c.component;
    }

    // A hiding place's first child is its camera; a pane's children are intact, then shattered.
    Scene scene("templates", -1);
    ContentDiagnostics diagnostics;
    Object* bed = builder.buildTemplate("bed", scene, diagnostics);
    ASSERT_NE(bed, nullptr);
    EXPECT_NE(componentOf<Camera>(bed->child(0)), nullptr);
    Object* pane = builder.buildTemplate("glass_pane", scene, diagnostics);
    ASSERT_NE(pane, nullptr);
    // The children are reached by index, so their order in the template file matters as much as
    // their names.
    EXPECT_EQ(pane->child(0)->name(), "Intact");
    EXPECT_TRUE(pane->child(0)->activeSelf());
    EXPECT_EQ(pane->child(1)->name(), "Shattered");
    EXPECT_FALSE(pane->child(1)->activeSelf());
}

}  // namespace
}  // namespace hm::content_test
