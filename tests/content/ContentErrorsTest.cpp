/*
 * Checks that broken content is refused with a message that names the right file, line and
 * problem. Most cases are rows of a table: a parameterised test writes a row's extra files, builds
 * its scene text and searches the collected diagnostics for a message matching all three. The
 * remaining tests cover what a single row cannot express, such as several problems reported from
 * one build, files included more than once and the limits on includes. All of them work through
 * the ContentFolder fixture, whose diagnostics gather the messages of a build, so supporting files
 * must be written before build is called.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/content/ContentTestSupport.h"

namespace hm::content_test {
namespace {

// One broken piece of content and the message it must give. Snippets start on line 1.
struct BrokenCase {
    // Becomes the last part of the test's name, so it must be unique in the table and a plain
    // identifier; GoogleTest rejects duplicates and names with spaces or punctuation.
    const char* name;
    // Keyed by path relative to the content folder, with the file's whole text as the value. Empty
    // for rows whose mistake lies in the scene alone.
    std::map<std::string, std::string> files;  // besides scenes/Test.toml
    // Becomes the text of scenes/Test.toml. Its line breaks matter, as the expected line is
    // counted through them.
    const char* scene;
    // Often the scene, but a mistake inside a template or an included file must be reported there
    // and not at the place that uses it.
    const char* file;  // where the message points, relative to the content folder
    int line;
    // Matched as a substring and sensitive to case, so a row can pin just the part that matters,
    // such as the "did you mean" suggestion, and leave the rest of the wording free.
    const char* says;  // a part of the message
};

// One case a line or two: the table reads better than the formatter's layout.
// clang-format off
const BrokenCase kCases[] = {
    {"SyntaxError", {}, "[[object]]\nname = \"A\nlayer = 3\n", "scenes/Test.toml", 2, "TOML syntax"},
    {"UnknownTopLevelKey", {}, "[[object]]\nname = \"A\"\n[settings]\nfog = 1\n", "scenes/Test.toml", 3,
     "unknown top-level key \"settings\""},
    {"UnknownComponentType", {}, "[[object]]\nname = \"A\"\n[object.ContentProbee]\n", "scenes/Test.toml", 3,
     "unknown component type \"ContentProbee\" (did you mean \"ContentProbe\"?)"},
    {"UnknownField", {}, "[[object]]\n[object.ContentProbe]\ncount = 1\nsped = 2\n", "scenes/Test.toml", 4,
     "ContentProbe has no field \"sped\" (did you mean \"speed\"?)"},
    {"TextForNumber", {}, "[[object]]\n[object.ContentProbe]\nspeed = \"fast\"\n", "scenes/Test.toml", 3,
     "ContentProbe.speed wants a number, not a text (\"fast\")"},
    {"FractionForWholeNumber", {}, "[[object]]\n[object.ContentProbe]\ncount = 2.5\n", "scenes/Test.toml", 3,
     "ContentProbe.count wants a whole number"},
    {"BadVector", {}, "[[object]]\n[object.ContentProbe]\noffset = [1, 2, \"x\"]\n", "scenes/Test.toml", 3,
     "ContentProbe.offset wants a vector"},
    {"NumberForReference", {}, "[[object]]\n[object.ContentProbe]\ntarget = 4\n", "scenes/Test.toml", 3,
     "ContentProbe.target wants a reference"},
    {"UnknownLayer", {}, "[[object]]\nname = \"A\"\nlayer = \"Wals\"\n", "scenes/Test.toml", 3,
     "unknown layer \"Wals\" (did you mean \"Walls\"?)"},
    {"UnknownObjectKey", {}, "[[object]]\nname = \"A\"\ncolour = 1\n", "scenes/Test.toml", 3,
     "unknown object key \"colour\""},
    {"SlashInName", {}, "[[object]]\nname = \"A/B\"\n", "scenes/Test.toml", 2, "name must be a text without '/'"},
    {"MissingReference", {}, "[[object]]\n[object.ContentProbe]\ntarget = \"Nobody\"\n", "scenes/Test.toml", 3,
     "missing reference \"Nobody\": no object is named \"Nobody\""},
    {"AmbiguousReference", {},
     "[[object]]\nname = \"Twin\"\n[[object]]\nname = \"Twin\"\n[[object]]\n[object.ContentProbe]\n"
     "target = \"Twin\"\n",
     "scenes/Test.toml", 7, "2 objects are named \"Twin\""},
    {"MissingPart", {}, "[[object]]\nname = \"A\"\n[object.ContentProbe]\ntarget = \"A/Nope\"\n", "scenes/Test.toml", 4,
     "\"A\" has no part \"Nope\""},
    {"MissingRelative", {}, "[[object]]\nname = \"A\"\n[object.ContentProbe]\ntarget = \"./Eye\"\n",
     "scenes/Test.toml", 4, "nothing at \"./Eye\" from \"A\""},
    {"MissingTag", {}, "[[object]]\n[object.ContentProbe]\nfriends = [\"tag:Ghost\"]\n", "scenes/Test.toml", 3,
     "no object has the tag \"Ghost\""},
    {"ComponentReferenceToWrongObject", {},
     "[[object]]\nname = \"Plain\"\n[[object]]\n[object.ContentProbe]\npartner = \"Plain\"\n", "scenes/Test.toml", 5,
     "has no component of the referenced type"},
    {"TwoWhereOneIsRequired", {},
     "unique = [\"Player\", \"Canvas\"]\n[[object]]\nname = \"Player\"\n[[object]]\nname = \"Canvas\"\n"
     "[[object]]\nname = \"Player\"\n",
     "scenes/Test.toml", 1, "there must be one object named \"Player\" and there are 2"},
    {"NoneWhereOneIsRequired", {}, "unique = [\"Player\"]\n[[object]]\nname = \"Canvas\"\n", "scenes/Test.toml", 1,
     "there must be one object named \"Player\" and there is none"},
    {"MissingTemplate", {}, "[[object]]\ntemplate = \"wardrobe\"\n", "scenes/Test.toml", 2,
     "no template \"wardrobe\""},
    {"ProblemInsideTemplate", {{"templates/chair.toml", "name = \"Chair\"\n[ContentProbe]\nlegs = 4\n"}},
     "[[object]]\ntemplate = \"chair\"\n", "templates/chair.toml", 3, "ContentProbe has no field \"legs\""},
    {"TemplateCycle",
     {{"templates/egg.toml", "name = \"Egg\"\n[[child]]\ntemplate = \"hen\"\n"},
      {"templates/hen.toml", "name = \"Hen\"\n[[child]]\ntemplate = \"egg\"\n"}},
     "[[object]]\ntemplate = \"egg\"\n", "templates/hen.toml", 3, "template cycle: egg -> hen -> egg"},
    {"MissingTemplatePart", {{"templates/box.toml", "name = \"Box\"\n[[child]]\nname = \"Lid\"\n"}},
     "[[object]]\ntemplate = \"box\"\n[object.part.Lit]\nactive = false\n", "scenes/Test.toml", 3,
     "\"Box\" has no part \"Lit\""},
    {"MissingInclude", {}, "include = [\"shared/level_ui.toml\"]\n", "scenes/Test.toml", 1, "no such file"},
    {"IncludeLeavingTheFolder", {}, "include = [\"../../etc/passwd\"]\n", "scenes/Test.toml", 1,
     "is not a path inside the content folder"},
    {"IncludeCycle",
     {{"shared/a.toml", "include = [\"shared/b.toml\"]\n"}, {"shared/b.toml", "\ninclude = [\"shared/a.toml\"]\n"}},
     "include = [\"shared/a.toml\"]\n", "shared/b.toml", 2,
     "include cycle: scenes/Test.toml -> shared/a.toml -> shared/b.toml -> shared/a.toml"},
    {"BindingToUnknownOperation", {},
     "[[object]]\nname = \"M\"\n[object.ContentProbe]\n[[object]]\n[object.ContentLever]\n"
     "onPull = { target = \"M\", component = \"ContentProbe\", operation = \"Jmup\" }\n",
     "scenes/Test.toml", 6, "ContentProbe has no operation \"Jmup\" (did you mean \"Jump\"?)"},
    {"BindingTargetWithoutTheComponent", {},
     "[[object]]\nname = \"M\"\n[[object]]\n[object.ContentLever]\n"
     "onPull = { target = \"M\", component = \"ContentProbe\", operation = \"Jump\" }\n",
     "scenes/Test.toml", 5, "\"M\" has no ContentProbe"},
    {"BindingArgumentForPlainOperation", {},
     "[[object]]\nname = \"M\"\n[object.ContentProbe]\n[[object]]\n[object.ContentLever]\n"
     "onPull = { target = \"M\", component = \"ContentProbe\", operation = \"Jump\", argument = 2 }\n",
     "scenes/Test.toml", 6, "ContentProbe.Jump takes no argument"},
    {"BindingByFieldsToUnknownType", {},
     "[[object]]\nname = \"M\"\n[[object]]\n[object.ContentLever]\nonPullTarget = \"M\"\n"
     "onPullComponent = \"Engine\"\nonPullOperation = \"Quit\"\n",
     "scenes/Test.toml", 5, "calls unknown component type \"Engine\""},
    {"RoomThatDoesNotClose", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\n"
     "rooms = [{ name = \"Hall\", outline = [[0, 0], [4, 0], [4, 3], [0, 3]] }]\n",
     "scenes/Test.toml", 5, "room \"Hall\"'s outline does not close: it ends at (0, 3) but starts at (0, 0)"},
    {"SlantedRoomEdge", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\n"
     "rooms = [{ outline = [[0, 0], [4, 0], [5, 3], [0, 3], [0, 0]] }]\n",
     "scenes/Test.toml", 5, "is slanted"},
    {"WallEndingInMidAir", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "walls = [{ path = [[3, 0], [3, 2.5]] }]\n",
     "scenes/Test.toml", 6, "wall ends in mid-air at (3, 2.5)"},
    {"DoorOnNoWall", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "doors = [[3, 2]]\n",
     "scenes/Test.toml", 6, "door at (3, 2) is on no wall of storey 1"},
    {"DoorTooWideForItsWall", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 1] }]\n"
     "doors = [{ at = [0, 0.5], width = 1.5 }]\n",
     "scenes/Test.toml", 6, "does not fit in its wall"},
    {"OverlappingOpenings", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "doors = [[2, 0]]\nwindows = [{ at = [2.5, 0] }]\n",
     "scenes/Test.toml", 7, "overlaps the one on line 6"},
    {"StoreyWithoutRooms", {}, "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\n", "scenes/Test.toml", 2,
     "storey 1 has no rooms"},
    {"StoreysThatCutIntoEachOther", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "[[house.storey]]\nfloor = 2.5\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n",
     "scenes/Test.toml", 6, "storey 2's floor (with its 0.200000 m slab) cuts into storey 1's rooms"},
    {"StairsLandingOutsideTheFloor", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 12, 4] }]\n"
     "[[house.storey]]\nfloor = 3\nheight = 2.7\nrooms = [{ rect = [0, 0, 4, 4] }]\n"
     "[[house.stairs]]\nfrom = 1\nto = 2\nfoot = [1, 2]\ndirection = \"+x\"\n",
     "scenes/Test.toml", 10, "outside storey 2's floor"},
    {"StairsStartingAgainstAWall", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 12, 4] }]\n"
     "[[house.storey]]\nfloor = 3\nheight = 2.7\nrooms = [{ rect = [0, 0, 12, 4] }]\n"
     "[[house.stairs]]\nfrom = 1\nto = 2\nfoot = [0.4, 2]\ndirection = \"+x\"\n",
     "scenes/Test.toml", 10, "stairs need 0.6 m of free floor before their first step at (0.4, 2)"},
    {"StairsToAMissingStorey", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "[[house.stairs]]\nfrom = 1\nto = 2\nfoot = [1, 2]\ndirection = \"+x\"\n",
     "scenes/Test.toml", 6, "stairs join storey 2, which the house does not have"},
    {"StairsWithoutDirection", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n"
     "[[house.stairs]]\nfrom = 1\nto = 2\nfoot = [1, 2]\ndirection = \"up\"\n",
     "scenes/Test.toml", 10, "stairs need \"direction\""},
    {"FloorZoneOfUnknownType", {},
     "[house]\nfloor_zone = { storey_field = \"FloorZoneThing.floorNumber\" }\n[[house.storey]]\nfloor = 0\n"
     "height = 2.7\nrooms = [{ rect = [0, 0, 6, 4] }]\n",
     "scenes/Test.toml", 2, "unknown component type \"FloorZoneThing\""},
    {"DoorStandingInNoDoorway", {{"templates/door.toml", "name = \"Doorway\"\n[[child]]\nname = \"Door\"\n[child.DoorContrScript]\n"}},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }]\n"
     "doors = [[6, 2]]\n[[object]]\ntemplate = \"door\"\nname = \"StrayDoor\"\nposition = [4, 0, 2]\n",
     "scenes/Test.toml", 7, "door \"StrayDoor\" stands in no doorway"},
    {"DoorSwingingIntoARoomNotBesideIt", {{"templates/door.toml", "[[child]]\nname = \"Door\"\n[child.DoorContrScript]\n"}},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\n"
     "rooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }, { name = \"Den\", rect = [6, 0, 9, 4] }]\n"
     "doors = [{ at = [3, 0], door = \"FrontDoor\", into = \"Den\" }]\n",
     "scenes/Test.toml", 6, "room \"Den\" is on neither side of the doorway at (3, 0)"},
    {"DoorIntoAnUnknownRoom", {{"templates/door.toml", "[[child]]\nname = \"Door\"\n[child.DoorContrScript]\n"}},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }]\n"
     "doors = [{ at = [3, 0], door = \"FrontDoor\", into = \"Hal\" }]\n",
     "scenes/Test.toml", 6, "storey 1 has no room of that name"},
    {"DoorWithoutItsRoom", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }]\n"
     "doors = [{ at = [3, 0], door = \"FrontDoor\" }]\n",
     "scenes/Test.toml", 6, "door \"FrontDoor\" needs into"},
    {"LockOnADoorwayWithoutADoor", {},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }]\n"
     "doors = [{ at = [3, 0], locked = true }]\n",
     "scenes/Test.toml", 6, "belong to its door"},
    {"DoorTemplateWithoutALeaf", {{"templates/crate.toml", "name = \"Crate\"\n"}},
     "[house]\n[[house.storey]]\nfloor = 0\nheight = 2.7\nrooms = [{ name = \"Hall\", rect = [0, 0, 6, 4] }]\n"
     "doors = [{ at = [3, 0], door = \"FrontDoor\", template = \"crate\", into = \"Hall\" }]\n",
     "scenes/Test.toml", 6, "template \"crate\" is no door"},
    {"UnknownHouseSetting", {}, "[house]\nwall_thicknes = 0.2\n", "scenes/Test.toml", 2,
     "the house has no setting \"wall_thicknes\""},
};
// clang-format on

class BrokenContent : public ContentFolder, public ::testing::WithParamInterface<BrokenCase> {};

// Runs once for each row of kCases. It asks for a match among the messages and not for an exact
// count, so a row still passes if its mistake sets off further messages.
TEST_P(BrokenContent, IsRefusedWithFileLineAndWhatIsWrong) {
    const BrokenCase& c = GetParam();
    // The templates and includes have to be on disk before build reads the scene that refers to
    // them.
    for (auto& [path, text] : c.files) write(path, text);
    Scene scene("Test", 0);
    EXPECT_FALSE(build(scene, "Test", c.scene));
    bool found = false;
    // File, line and text must all match within the same message; a right line in one message and
    // the right words in another do not count.
    for (auto& m : diagnostics.messages())
        if (m.file == shown(c.file) && m.line == c.line && m.text.find(c.says) != std::string::npos)
            found = true;
    // Lists every message received, so a row whose line or wording has shifted can be corrected
    // from the test output alone.
    EXPECT_TRUE(found) << "wanted " << shown(c.file) << ":" << c.line << ": ..." << c.says << "...\ngot:\n"
                       << diagnostics.joined();
}

// A new row in kCases becomes a test without further registration. The lambda receives
// GoogleTest's TestParamInfo, whose own param member is the BrokenCase, hence the doubled param.
INSTANTIATE_TEST_SUITE_P(Content, BrokenContent, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

using ContentErrors = ContentFolder;

TEST_F(ContentErrors, EveryProblemOfAFileIsReportedNotOnlyTheFirst) {
    write("templates/lamp.toml", "name = \"Lamp\"\n[ContentMarker]\nnote = 3\n");
    Scene scene("Test", 0);
    EXPECT_FALSE(build(scene, "Test",
                       "[[object]]\nname = \"A\"\n[object.NoSuchType]\n[[object]]\n[object.ContentProbe]\n"
                       "target = \"Nobody\"\nspeed = true\n[[object]]\ntemplate = \"lamp\"\n"));
    // An exact count, so that a problem reported twice or a follow-on message fails as well. It is
    // fatal because the list of places would only repeat the mismatch.
    ASSERT_EQ(diagnostics.count(), 4u) << diagnostics.joined();
    std::vector<std::pair<std::string, int>> places;
    for (auto& m : diagnostics.messages()) places.emplace_back(m.file, m.line);
    // Sorting by file and then line keeps the order in which problems are found out of the test.
    // The expected list has to be written in that same order, with scenes ahead of templates.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::pair<std::string, int>>{{shown("scenes/Test.toml"), 3},
                                                                {shown("scenes/Test.toml"), 6},
                                                                {shown("scenes/Test.toml"), 7},
                                                                {shown("templates/lamp.toml"), 3}}));
}

// No scene text is passed to build and nothing is written, so scenes/Nowhere.toml does not exist.
TEST_F(ContentErrors, AMissingSceneFileIsNamed) {
    Scene scene("Nowhere", 0);
    EXPECT_FALSE(build(scene, "Nowhere"));
    // Fatal, because the next check reads the first message and there might be none.
    ASSERT_EQ(diagnostics.count(), 1u);
    // Compares the whole formatted message. With no file there is no line to point at, so the path
    // is followed directly by the text, without a line number.
    EXPECT_EQ(diagnostics.messages()[0].format(),
              shown("scenes/Nowhere.toml") + ": no such file: " + shown("scenes/Nowhere.toml"));
}

TEST_F(ContentErrors, AFileIncludedTwiceIsBuiltOnce) {
    // Each file includes the next one twice: built every time, the last file's object would be
    // made 2^14 times. Once each, it is made once and the names stay unique.
    const int depth = 14;
    // Writes part0 to part13, each naming its successor twice. The last one, part14, is written
    // after the loop and includes nothing, which ends the chain.
    for (int i = 0; i < depth; ++i) {
        const std::string next = "shared/part" + std::to_string(i + 1) + ".toml";
        write("shared/part" + std::to_string(i) + ".toml", "include = [\"" + next + "\", \"" + next + "\"]\n");
    }
    write("shared/part" + std::to_string(depth) + ".toml", "[[object]]\nname = \"Deepest\"\n");
    Scene scene("Test", 0);
    // part3 is also named by the scene itself, so it is reached by two routes of different length
    // as well as by repeated lines. The `unique` entry does the checking: a second "Deepest" would
    // make the build fail.
    EXPECT_TRUE(build(scene, "Test", "include = [\"shared/part0.toml\", \"shared/part3.toml\"]\nunique = [\"Deepest\"]\n"))
        << diagnostics.joined();
}

TEST_F(ContentErrors, IncludesTooDeepOrTooManyAreRefusedWhereTheyExceed) {
    struct Case {
        const char* what;
        // The files are chain0 onwards, and the scene includes chain0. The last one always
        // includes at least one leaf, so the nesting below the scene is one deeper than this
        // number.
        int chain;  // files each including the next
        // Zero still means one leaf, written on the same line as the opening bracket.
        int wide;   // files the last one includes side by side
        const char* file;
        int line;
        // Null marks a row that must build; its file is null too and must not be used.
        const char* says;
    };
    const Case cases[] = {
        {"seventeen deep", 16, 0, "shared/chain15.toml", 2, "includes nest deeper than 16 files"},
        {"sixteen deep is fine", 15, 0, nullptr, 0, nullptr},
        {"three hundred side by side", 1, 300, "shared/chain0.toml", 257, "at most 256 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so messages left from the row before would spoil the count
        // below. Files stay on disk between rows too, but each row rewrites the ones its own chain
        // reaches.
        diagnostics = {};
        for (int i = 0; i < c.chain; ++i) {
            std::string text = "# a line first, so the place is not line 1\ninclude = [";
            if (i + 1 < c.chain) {
                text += "\"shared/chain" + std::to_string(i + 1) + ".toml\"";
            } else {
                // Every leaf gets a line of its own, so the reported line tells which include went
                // over the limit. The comma after the last one is allowed in a TOML array.
                for (int k = 0; k < c.wide; ++k) text += "\n\"shared/leaf" + std::to_string(k) + ".toml\",";
                if (c.wide == 0) text += "\"shared/leaf0.toml\"";
            }
            write("shared/chain" + std::to_string(i) + ".toml", text + "]\n");
        }
        // At least leaf0 is always written, as the rows with no width include it. The leaves are
        // empty, which is valid content, so only the limits can make a build fail.
        for (int k = 0; k < std::max(c.wide, 1); ++k) write("shared/leaf" + std::to_string(k) + ".toml", "");
        Scene scene("Test", 0);
        const bool built = build(scene, "Test", "include = [\"shared/chain0.toml\"]\n");
        // Leaves before the checks below, which would otherwise use the null file and text of this
        // row.
        if (!c.says) {
            EXPECT_TRUE(built) << diagnostics.joined();
            continue;
        }
        EXPECT_FALSE(built);
        // One message in all, even though 46 of the 300 leaves lie beyond the limit: passing it is
        // reported once, not for each further include.
        ASSERT_EQ(diagnostics.count(), 1u) << diagnostics.joined();
        const ContentMessage& m = diagnostics.messages()[0];
        // File and line are joined into one text so that a failure shows both places side by side.
        EXPECT_EQ(m.file + ":" + std::to_string(m.line), shown(c.file) + ":" + std::to_string(c.line));
        EXPECT_NE(m.text.find(c.says), std::string::npos) << m.text;
    }
}

}  // namespace
}  // namespace hm::content_test
