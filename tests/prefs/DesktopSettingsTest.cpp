/*
 * Saves desktop settings to a file in a private temporary folder and loads them back, both with
 * good content and with files or folders that cannot be used. The fixture makes the folder and
 * clears the log before each test, so a test can count the log lines it caused itself. Rejected
 * files are expected to be renamed with a rising number while the settings return to their
 * defaults, and a failed save must leave the previous file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/settings/DesktopSettings.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

class DesktopSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        clearLoggedLines();
        // The process id and the test's name keep tests running side by side out of each other's
        // folder. Ids get reused, so leftovers under the same name are removed before the folder
        // is made.
        dir = fs::temp_directory_path() / ("hm-settings-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The mode goes back to 0700 first, because entries cannot be deleted from a folder that is
    // still read-only.
    void TearDown() override {
        ::chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
    }
    void write(const std::string& text) { std::ofstream(dir / DesktopSettingsFile::fileName) << text; }
    std::string read() const {
        std::ifstream in(dir / DesktopSettingsFile::fileName);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(DesktopSettingsTest, EveryValueAndTheBindingsComeBackFromTheFile) {
    DesktopSettings s;
    s.invertMouseY = true;
    s.invertGamepadY = true;
    s.mouseDegreesPerCount = 0.125f;
    s.fieldOfView = 104;
    s.brightness = 1.25f;
    s.headBob = false;
    s.captions = false;
    s.fullscreen = true;
    s.windowWidth = 1600;
    s.windowHeight = 900;
    s.vsync = false;
    s.rightStickSpeed = 1.5f;
    s.stickDeadZone = 0.25f;
    s.bindings.rebind(Action::Use, "g");
    s.bindings.rebind(Action::Jump, "pad:y");
    // An action without inputs is a setting too: it has to come back empty and not with its
    // default inputs.
    s.bindings.setInputs(Action::Help, {});
    DesktopSettingsFile file(dir.string());
    ASSERT_TRUE(file.save(s));
    DesktopSettings back;
    file.load(back);
    EXPECT_EQ(back, s);
    EXPECT_TRUE(loggedLines().empty());
    // A file without some keys keeps the defaults for them; unknown keys and actions are skipped.
    write("[look]\ninvert_mouse_y = true\nsomething_new = 3\n[bindings]\nlean_left = [\"q\"]\n");
    DesktopSettings partial;
    file.load(partial);
    DesktopSettings expected;
    expected.invertMouseY = true;
    EXPECT_EQ(partial, expected);
}

TEST_F(DesktopSettingsTest, AMalformedOrUnreadableFileIsSetAsideWithOneLogLine) {
    const std::string cases[] = {
        "[look\ninvert_mouse_y = true\n",             // not TOML
        "[picture]\nfield_of_view = 300\n",          // out of range
        "[look]\ninvert_mouse_y = \"yes\"\n",        // the wrong kind
        "[bindings]\nuse = [\"no-such-key\"]\n",     // an unknown input
        "look = 3\n",                                // a section that is no table
    };
    // Counts across the cases, since the folder is not emptied between them: the third bad file is
    // expected as corrupt-3, next to the first two.
    int n = 0;
    for (const std::string& text : cases) {
        clearLoggedLines();
        write(text);
        DesktopSettings s;
        s.fieldOfView = 77;  // whatever was there before goes back to the defaults
        DesktopSettingsFile(dir.string()).load(s);
        EXPECT_EQ(s, DesktopSettings{}) << text;
        EXPECT_EQ(loggedLines().size(), 1u) << text;
        EXPECT_FALSE(fs::exists(dir / DesktopSettingsFile::fileName)) << text;
        EXPECT_TRUE(fs::exists(dir / ("settings.toml.corrupt-" + std::to_string(++n)))) << text;
    }
    // A folder in the file's place cannot be read at all.
    fs::create_directory(dir / DesktopSettingsFile::fileName);
    clearLoggedLines();
    DesktopSettings s;
    DesktopSettingsFile(dir.string()).load(s);
    EXPECT_EQ(s, DesktopSettings{});
    EXPECT_EQ(loggedLines().size(), 1u);
}

TEST_F(DesktopSettingsTest, AReadOnlyFolderKeepsTheOldFileAndLogsOncePerRunOfFailures) {
    DesktopSettingsFile file(dir.string());
    DesktopSettings s;
    ASSERT_TRUE(file.save(s));
    const std::string before = read();
    // Root ignores a read-only mode: then a folder takes the temporary file's place.
    ::chmod(dir.c_str(), 0500);
    std::optional<fs::path> block;
    // The probe file can be created only if the read-only mode has no effect. The stream is a
    // temporary, closed again before the probe is removed.
    if (std::ofstream(dir / "probe").good()) {
        fs::remove(dir / "probe");
        ::chmod(dir.c_str(), 0700);
        block = dir / "settings.toml.tmp";
        // A folder under this name cannot be opened as a file for writing, which makes the save
        // fail for root as well.
        fs::create_directory(*block);
    }
    s.captions = false;
    EXPECT_FALSE(file.save(s));
    EXPECT_FALSE(file.save(s));
    // Two failed saves in a row share one line, so repeated attempts do not flood the log.
    EXPECT_EQ(loggedLines().size(), 1u);
    EXPECT_EQ(read(), before);
    if (block) fs::remove_all(*block);
    ::chmod(dir.c_str(), 0700);
    // With the obstacle gone the same object must save again; the earlier failures may not leave
    // it stuck.
    EXPECT_TRUE(file.save(s));
    DesktopSettings back;
    file.load(back);
    EXPECT_FALSE(back.captions);
}

}  // namespace
}  // namespace hm
