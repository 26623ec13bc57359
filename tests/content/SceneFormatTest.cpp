/*
 * Builds small scenes from TOML text and checks the objects, fields, references and bindings that
 * come out. Most tests hand the text straight to the fixture's build with a Scene of their own,
 * print the gathered diagnostics if that fails, and then look the results up by name or path. The
 * include and template tests first write those files into the content folder, because the scene
 * text only names them. The button test goes through Engine and SceneBuilder instead, so its scene
 * is loaded from the folder by name before the buttons are clicked.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/widgets/Button.h"
#include "tests/content/ContentTestSupport.h"

namespace hm::content_test {
namespace {

using SceneFormat = ContentFolder;

TEST_F(SceneFormat, ObjectsCarryNameTagLayerActiveTransformAndChildrenInOrder) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
name = "Lamp"
tag = "Light"
layer = "Furniture"
active = false
position = [1, 2.5, -3]
rotation = [0, 90, 0]
scale = 2

[[object.child]]
name = "Bulb"
scale = [1, 0.5, 1]
[[object.child]]
name = "Shade"
[[object.child.child]]
name = "Fringe"

[[object]]
name = "Floorboard"
)")) << diagnostics.joined();
    // Only the two top-level tables become roots, in file order. Bulb, Shade and Fringe must hang
    // below Lamp, so a builder that flattened the tree would give five here.
    ASSERT_EQ(scene.roots().size(), 2u);
    Object* lamp = scene.roots()[0].get();
    EXPECT_EQ(lamp->name(), "Lamp");
    EXPECT_EQ(lamp->tag(), "Light");
    // The file gives the layer by name while the object holds an index, so the name is looked up
    // for the comparison.
    EXPECT_EQ(lamp->layer(), layers::index("Furniture"));
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_NEAR(glm::distance(lamp->localPosition(), Vec3(1, 2.5f, -3)), 0, 1e-6);
    EXPECT_NEAR(glm::distance(lamp->forward(), Vec3(1, 0, 0)), 0, 1e-5);  // yaw 90 turns +Z to +X
    // A single number for scale is spread over the three axes, so 2 becomes (2, 2, 2). Bulb's list
    // below sets each axis by itself.
    EXPECT_EQ(lamp->localScale(), Vec3(2));
    ASSERT_EQ(lamp->childCount(), 2u);
    EXPECT_EQ(lamp->child(0)->name(), "Bulb");
    EXPECT_EQ(lamp->child(0)->localScale(), Vec3(1, 0.5f, 1));
    EXPECT_EQ(lamp->child(1)->name(), "Shade");
    ASSERT_NE(lamp->findPath("Shade/Fringe"), nullptr);
    EXPECT_EQ(scene.roots()[1]->name(), "Floorboard");
}

TEST_F(SceneFormat, FieldsOfEveryPlainKindAreSetByName) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
name = "Thing"
[object.ContentProbe]
running = true
count = 7
speed = 3          # a whole number is fine for a number field
label = "Überzieher"
offset = [0.5, 1, -2]
sounds = ["creak", "thud"]
weights = [0.25, 1, 4.5]
enabled = false
)")) << diagnostics.joined();
    auto* p = componentOf<Probe>(scene.find("Thing", true));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->running);
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->speed, 3.0f);
    EXPECT_EQ(p->label, "Überzieher");
    EXPECT_EQ(p->offset, Vec3(0.5f, 1, -2));
    EXPECT_EQ(p->sounds, (std::vector<std::string>{"creak", "thud"}));
    // These numbers have exact binary forms, so plain equality is enough; a value such as 0.1
    // would depend on how it was narrowed to float.
    EXPECT_EQ(p->weights, (std::vector<float>{0.25f, 1, 4.5f}));
    // The switch is written among the probe's own fields but belongs to the component, so it is
    // read back through enabled().
    EXPECT_FALSE(p->enabled());
}

TEST_F(SceneFormat, ComponentsComeInTheOrderWrittenAndAListAddsSeveral) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
name = "Thing"
[object.ContentProbe]
count = 1
[[object.ContentMarker]]
note = "first"
[[object.ContentMarker]]
note = "second"
)")) << diagnostics.joined();
    Object* thing = scene.find("Thing");
    // One component from the single table and two from the list. The exact count also shows that
    // nothing else sits in components(), which the fixed indexes below rely on.
    ASSERT_EQ(thing->components().size(), 3u);
    // Written Probe before Marker, although the file's tables sort the other way.
    EXPECT_NE(dynamic_cast<Probe*>(thing->components()[0].get()), nullptr);
    auto* first = dynamic_cast<Marker*>(thing->components()[1].get());
    auto* second = dynamic_cast<Marker*>(thing->components()[2].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->note, "first");
    EXPECT_EQ(second->note, "second");
}

TEST_F(SceneFormat, ReferencesResolveAfterAllObjectsExistByNamePathRelativeAndTag) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
name = "Watcher"
[object.ContentProbe]
target = "Cellar/Shelf/Jar"        # a path, to an object written further down
partner = "Guard"                  # a component reference: Guard's probe
friends = ["Guard", "tag:Lamp", "./Eye", "../Cellar"]
crew = ["Guard", "Watcher"]
[[object.child]]
name = "Eye"
[object.child.ContentProbe]
target = ".."                      # its parent
partner = ""                       # nothing

[[object]]
name = "Guard"
[object.ContentProbe]

[[object]]
name = "Cellar"
[[object.child]]
name = "Shelf"
[[object.child.child]]
name = "Jar"
[[object.child]]
name = "LampA"
tag = "Lamp"
[[object.child]]
name = "LampB"
tag = "Lamp"
)")) << diagnostics.joined();
    Object* watcher = scene.find("Watcher");
    Object* guard = scene.find("Guard");
    Object* cellar = scene.find("Cellar");
    auto* p = componentOf<Probe>(watcher);
    ASSERT_NE(p, nullptr);
    // Cellar is written after Watcher, so this can only be filled in once the whole tree exists.
    EXPECT_EQ(p->target, cellar->findPath("Shelf/Jar"));
    EXPECT_EQ(p->partner, componentOf<Probe>(guard));
    // "tag:" in a list brings every object with the tag, in tree order.
    EXPECT_EQ(p->friends, (std::vector<Object*>{guard, cellar->findChild("LampA"), cellar->findChild("LampB"),
                                                watcher->findChild("Eye"), cellar}));
    // A list of component references takes the probe of each named object, and an object may name
    // itself, as Watcher does.
    EXPECT_EQ(p->crew, (std::vector<Probe*>{componentOf<Probe>(guard), p}));
    auto* eye = componentOf<Probe>(watcher->findChild("Eye"));
    EXPECT_EQ(eye->target, watcher);
    EXPECT_EQ(eye->partner, nullptr);
}

TEST_F(SceneFormat, IncludesAddTheirObjectsAndMayIncludeMore) {
    // The include path is given from the content folder, not from the including file: ui.toml
    // already lies in shared and still writes shared/ui_parts.toml.
    write("shared/ui.toml", R"(
include = ["shared/ui_parts.toml"]
[[object]]
name = "Canvas"
)");
    write("shared/ui_parts.toml", R"(
[[object]]
name = "Minimap"
[object.ContentProbe]
target = "Player"      # resolved in the scene that includes it
)");
    Scene scene("Test", 0);
    // The scene reaches ui_parts.toml only through ui.toml, so Minimap proves the second step. The
    // unique list names one object written here and one that arrives by an include.
    ASSERT_TRUE(build(scene, "Test", R"(
include = ["shared/ui.toml"]
unique = ["Player", "Canvas"]
[[object]]
name = "Player"
)")) << diagnostics.joined();
    ASSERT_NE(scene.find("Canvas"), nullptr);
    ASSERT_NE(scene.find("Minimap"), nullptr);
    EXPECT_EQ(componentOf<Probe>(scene.find("Minimap"))->target, scene.find("Player"));
}

TEST_F(SceneFormat, TemplatesAreInstancedWithOverridesAndKeepTheirOwnReferences) {
    // A template describes one object, so its name and components stand at the top level with no
    // object table around them.
    write("templates/knob.toml", R"(
name = "Knob"
[ContentMarker]
note = "brass"
)");
    // The finished tree is Door, Hinge, Panel, Knob. The part paths used by the scene below start
    // under the template's root, hence Hinge/Panel without Door.
    write("templates/door.toml", R"(
name = "Door"
tag = "Door"
[ContentProbe]
speed = 1.5
count = 2
target = "./Hinge/Panel"    # its own panel, whichever instance it is
[[child]]
name = "Hinge"
position = [0.45, 0, 0]
[[child.child]]
name = "Panel"
[child.child.ContentMarker]
note = "oak"
[[child.child.child]]
template = "knob"           # a template inside a template
position = [-0.8, 1, 0]
)");
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
template = "door"
name = "FrontDoor"
position = [3, 0, 4]
rotation = [0, 180, 0]
[object.ContentProbe]       # changes the template's probe, adds no second one
speed = 0.5
[object.part."Hinge/Panel".ContentMarker]
note = "painted"
[object.part."Hinge/Panel/Knob"]
name = "Handle"
[[object.child]]
name = "Bell"

[[object]]
template = "door"
name = "BackDoor"
)")) << diagnostics.joined();
    Object* front = scene.find("FrontDoor");
    Object* back = scene.find("BackDoor");
    ASSERT_TRUE(front && back);
    EXPECT_EQ(front->tag(), "Door");
    EXPECT_EQ(front->localPosition(), Vec3(3, 0, 4));
    EXPECT_NEAR(glm::distance(front->forward(), Vec3(0, 0, -1)), 0, 1e-5);

    std::vector<Probe*> probes;
    front->getComponentsInChildren<Probe>(probes);
    // The search covers the whole door, so a second probe would be counted wherever it had been
    // added.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->speed, 0.5f);  // overridden
    EXPECT_EQ(probes[0]->count, 2);     // kept from the template
    // The reference starts at the object that carries the probe, so each instance finds its own
    // panel. Were it looked up once for the template, both doors would share one.
    EXPECT_EQ(probes[0]->target, front->findPath("Hinge/Panel"));
    EXPECT_EQ(componentOf<Probe>(back)->target, back->findPath("Hinge/Panel"));
    EXPECT_EQ(componentOf<Probe>(back)->speed, 1.5f);

    EXPECT_EQ(componentOf<Marker>(front->findPath("Hinge/Panel"))->note, "painted");
    // Both doors come from the same template, so this fails if the front door's override is
    // written into the template itself.
    EXPECT_EQ(componentOf<Marker>(back->findPath("Hinge/Panel"))->note, "oak");
    // The override finds the part by its template name, Knob, and renames it, so afterwards the
    // path ends in Handle. Its note still comes from the knob template and its position from the
    // door template.
    Object* handle = front->findPath("Hinge/Panel/Handle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(componentOf<Marker>(handle)->note, "brass");
    EXPECT_EQ(handle->localPosition(), Vec3(-0.8f, 1, 0));
    EXPECT_NE(back->findPath("Hinge/Panel/Knob"), nullptr);
    EXPECT_NE(front->findChild("Bell"), nullptr);
    EXPECT_EQ(back->findChild("Bell"), nullptr);
}

TEST_F(SceneFormat, BindingsOfWidgetShapeAreWrittenAsOneTable) {
    Scene scene("Test", 0);
    ASSERT_TRUE(build(scene, "Test", R"(
[[object]]
name = "Lever"
[object.ContentLever]
onPull = { target = "Machine", component = "ContentProbe", operation = "Pick", argument = 4 }
[[object]]
name = "Machine"
[object.ContentProbe]
)")) << diagnostics.joined();
    // One table fills several fields whose names start with the key: onPull with target gives
    // onPullTarget, and so on. The target becomes an object pointer, while component and operation
    // stay text.
    auto* lever = componentOf<Lever>(scene.find("Lever"));
    EXPECT_EQ(lever->onPullTarget, scene.find("Machine"));
    EXPECT_EQ(lever->onPullComponent, "ContentProbe");
    EXPECT_EQ(lever->onPullOperation, "Pick");
    EXPECT_EQ(lever->onPullArgument, 4);
    // The flag tells a given argument from none, which the number alone could not do if it were 0.
    EXPECT_TRUE(lever->onPullHasArgument);
}

// Through the engine: the scene loads, and a button of it calls the operation it was bound to.
TEST_F(SceneFormat, ALoadedButtonCallsItsBoundOperation) {
    if (!Registry::global().find("Button")) GTEST_SKIP() << "no Button type registered";
    // The two buttons use both spellings of a binding: Level3 one table with an argument, Jump
    // separate fields without one.
    write("scenes/Menu.toml", R"(
[[object]]
name = "Canvas"
[object.Canvas]
[[object.child]]
name = "Level3"
[object.child.Button]
onClick = { target = "Menu", component = "ContentProbe", operation = "Pick", argument = 3 }
[[object.child]]
name = "Jump"
[object.child.Button]
onClickTarget = "Menu"
onClickComponent = "ContentProbe"
onClickOperation = "Jump"

[[object]]
name = "Menu"
[object.ContentProbe]
)");
    Engine engine;
    SceneBuilder builder(root());
    engine.setBuildList({"Menu"});
    engine.setSceneFactory(builder.factory());
    std::string error;
    ASSERT_TRUE(engine.loadSceneNow("Menu", &error)) << error;
    engine.runFrame(1.0 / 60);
    Scene& scene = *engine.scene();
    EXPECT_TRUE(componentOf<Button>(scene.find("Level3"))->click());
    EXPECT_TRUE(componentOf<Button>(scene.find("Jump"))->click());
    auto* menu = componentOf<Probe>(scene.find("Menu"));
    // Exactly one entry, 3, shows that the argument arrived and that the click called the
    // operation once. Jump must not add to this list.
    EXPECT_EQ(menu->picks, std::vector<int>{3});
    EXPECT_EQ(menu->jumps, 1);
}

}  // namespace
}  // namespace hm::content_test
