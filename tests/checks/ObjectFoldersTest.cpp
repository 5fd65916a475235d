/*
 * Tests how the object folders and the game folder are found, first from config text alone and
 * then from real folders on disk. The parameterised rows feed ini text straight to the parser and
 * need no files. The fixture tests redirect the environment variables into a temporary directory,
 * create folders step by step and compare the lookups before and after. Because the environment
 * belongs to the whole process, the fixture saves the old values before changing them and puts
 * them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "CheckFixtures.h"
#include "checks/ObjectFolders.h"
#include "framework/Paths.h"
#include "support/CTempDir.h"

namespace fs = std::filesystem;

namespace {

// One parser case: the ini text and the path expected from it, where an empty path means that no
// setting was found. The name becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct ConfigRow {
    const char* name;
    const char* ini;
    const char* gamePath;
};

class GamePathTest : public ::testing::TestWithParam<ConfigRow> {};

TEST_P(GamePathTest, ReadsGamePathOfTheGeneralSection)
{
    EXPECT_EQ(GamePathFromOpenRct2ConfigText(GetParam().ini), GetParam().gamePath);
}

// The rows pin down the parsing rules: quotes are optional, CRLF is accepted, the section name
// ignores case, and a key that merely starts with game_path does not match. In the escapes row the
// file holds C:\\Games\\\"RCT2\" between its outer quotes, which must come out as C:\Games\"RCT2".
INSTANTIATE_TEST_SUITE_P(
    Rows, GamePathTest,
    ::testing::Values(ConfigRow{"quoted", "[general]\ngame_path = \"/games/RCT2\"\n", "/games/RCT2"},
                      ConfigRow{"unquoted_crlf", "[general]\r\ngame_path=/games/RCT2\r\n", "/games/RCT2"},
                      ConfigRow{"escapes", "[general]\ngame_path = \"C:\\\\Games\\\\\\\"RCT2\\\"\"\n",
                                "C:\\Games\\\"RCT2\""},
                      ConfigRow{"other_section", "[sound]\ngame_path = \"/nope\"\n[general]\nlanguage = 1\n", ""},
                      ConfigRow{"section_case", "[GENERAL]\ngame_path = \"/games/x\"\n", "/games/x"},
                      ConfigRow{"similar_key", "[general]\ngame_path_old = \"/old\"\ngame_path = \"/new\"\n", "/new"},
                      ConfigRow{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

void SetEnvironment(const std::string& name, const std::string& value)
{
#ifdef _WIN32
    ::_wputenv_s(WideFromUtf8(name).c_str(), WideFromUtf8(value).c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

// On Windows, assigning an empty value removes the variable.
void UnsetEnvironment(const std::string& name)
{
#ifdef _WIN32
    ::_wputenv_s(WideFromUtf8(name).c_str(), L"");
#else
    ::unsetenv(name.c_str());
#endif
}

// Points the environment at folders of the test's own for the time of a test.
class DefaultFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saving has to come before the first change, or TearDown would restore the test's own
        // paths.
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        Save("XDG_DATA_DIRS");
        Save("USERPROFILE");
        SetEnvironment("HOME", dir / "home");
        SetEnvironment("XDG_CONFIG_HOME", dir / "config");
        // Of these three entries, the tests create only folders below share.
        SetEnvironment("XDG_DATA_DIRS", (dir / "local") + ":" + (dir / "share") + ":relative");
        SetEnvironment("USERPROFILE", dir / "profile");
    }
    void TearDown() override
    {
        // A variable that was unset before is removed again rather than left behind as an empty
        // string.
        for (const auto& [name, value] : saved) {
            if (value.first)
                SetEnvironment(name, value.second);
            else
                UnsetEnvironment(name);
        }
    }
    void Save(const std::string& name)
    {
        // The text is copied into the map at once, since a later change to the environment may
        // invalidate the pointer from getenv.
        const char* value = std::getenv(name.c_str());
        saved[name] = {value != nullptr, value ? value : ""};
    }

    CTempDir dir{"corvane-folders"};
    std::map<std::string, std::pair<bool, std::string>> saved;
};

#ifdef _WIN32
// OpenRCT2 keeps its folders under the user's Documents; the XDG settings mean nothing there.
TEST_F(DefaultFoldersTest, ExistingFoldersInTheirOrder)
{
    EXPECT_TRUE(DefaultObjectFolders(dir / "game").empty());
    fs::create_directories(PathFromUtf8(dir / "game/ObjData"));
    fs::create_directories(PathFromUtf8(dir / "profile/Documents/OpenRCT2/object"));
    // Created only to show that it stays out of the result, although XDG_DATA_DIRS names its
    // parent.
    fs::create_directories(PathFromUtf8(dir / "share/openrct2/object"));
    EXPECT_EQ(DefaultObjectFolders(dir / "game"),
              (std::vector<std::string>{dir / "game\\ObjData", dir / "profile\\Documents\\OpenRCT2\\object"}));
}

TEST_F(DefaultFoldersTest, UserFolderIsInDocumentsAndGameFolderComesFromTheConfig)
{
    EXPECT_EQ(OpenRct2UserFolder(), dir / "profile\\Documents\\OpenRCT2");
    EXPECT_EQ(GameFolderFromOpenRct2Config(), "");
    fs::create_directories(PathFromUtf8(dir / "profile/Documents/OpenRCT2"));
    WriteText(dir / "profile/Documents/OpenRCT2/config.ini", "[general]\ngame_path = \"C:\\\\RCT2\"\n");
    EXPECT_EQ(GameFolderFromOpenRct2Config(), "C:\\RCT2");
}
#else
TEST_F(DefaultFoldersTest, ExistingFoldersInTheirOrder)
{
    // Nothing exists yet, so candidate folders missing from the disk must not be listed.
    EXPECT_TRUE(DefaultObjectFolders(dir / "game").empty());
    fs::create_directories(dir / "game/ObjData");
    fs::create_directories(dir / "config/OpenRCT2/object");
    fs::create_directories(dir / "share/openrct2/object");
    EXPECT_EQ(DefaultObjectFolders(dir / "game"),
              (std::vector<std::string>{dir / "game/ObjData", dir / "config/OpenRCT2/object",
                                        dir / "share/openrct2/object"}));
    // With no game folder given, its entry drops out and the others keep their order.
    EXPECT_EQ(DefaultObjectFolders(""),
              (std::vector<std::string>{dir / "config/OpenRCT2/object", dir / "share/openrct2/object"}));
}

TEST_F(DefaultFoldersTest, UserFolderFallsBackToHomeAndGameFolderComesFromTheConfig)
{
    EXPECT_EQ(OpenRct2UserFolder(), dir / "config/OpenRCT2");
    // The config file is not there yet, which gives an empty path rather than an error.
    EXPECT_EQ(GameFolderFromOpenRct2Config(), "");
    fs::create_directories(dir / "config/OpenRCT2");
    WriteText(dir / "config/OpenRCT2/config.ini", "[general]\ngame_path = \"/games/RCT2\"\n");
    EXPECT_EQ(GameFolderFromOpenRct2Config(), "/games/RCT2");

    ::setenv("XDG_CONFIG_HOME", "not/absolute", 1);
    // A relative XDG_CONFIG_HOME is treated as if it were unset, so both cases end at .config
    // below HOME.
    EXPECT_EQ(OpenRct2UserFolder(), dir / "home/.config/OpenRCT2");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(OpenRct2UserFolder(), dir / "home/.config/OpenRCT2");
}
#endif

} // namespace
