/*
 * Checks the helpers that take path strings apart and join them, by comparing what they return for
 * typed paths with the exact text expected. Both kinds of separator are tried in one build, so
 * splitting may not depend on the platform. Joining does depend on it: that test moves into a
 * temporary folder first and expects the system's own separator in the result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/Paths.h"
#include "support/CCurrentFolder.h"
#include "support/CTempDir.h"

namespace {

struct SplitCase {
    const char* name;
    const char* path;
    const char* drive;
    const char* folder;
    const char* fileName;
    const char* extension;
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsIntoDriveFolderNameAndExtension)
{
    const SplitCase& c = GetParam();
    const SplitPathResult parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.folder, c.folder);
    EXPECT_EQ(parts.fileName, c.fileName);
    EXPECT_EQ(parts.extension, c.extension);
}

// The four parts put together give the path back: the folder keeps its separators at both ends and
// the extension keeps its dot. A dot counts in the last component alone, so "/a.b/c" has no
// extension.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPathTest,
    ::testing::Values(
        SplitCase{"WindowsPath", "C:\\Games\\ObjData\\TREE1.DAT", "C:", "\\Games\\ObjData\\", "TREE1", ".DAT"},
        SplitCase{"DriveRoot", "C:\\TREE1.DAT", "C:", "\\", "TREE1", ".DAT"},
        SplitCase{"UnixPath", "/home/u/obj/my group.dax", "", "/home/u/obj/", "my group", ".dax"},
        SplitCase{"NoExtension", "/tmp/readme", "", "/tmp/", "readme", ""},
        SplitCase{"BareName", "x.dat", "", "", "x", ".dat"},
        SplitCase{"DotInFolder", "/a.b/c", "", "/a.b/", "c", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Paths, FileNameAndFolder)
{
    EXPECT_EQ(FileNameOf("C:\\Data\\Obj\\MYOBJ.DAT"), "MYOBJ.DAT");
    // A drive's colon ends the folder part even where no separator follows it.
    EXPECT_EQ(FileNameOf("D:MYOBJ.DAT"), "MYOBJ.DAT");
    EXPECT_EQ(FileNameOf("/x/y/a1.dat"), "a1.dat");
    // Unlike the folder part of SplitPath, the result has no separator at its end.
    EXPECT_EQ(FolderOf("C:\\Data\\broken.dat"), "C:\\Data");
    EXPECT_EQ(FolderOf("C:\\TREE1.DAT"), "C:");
    EXPECT_EQ(FolderOf("/srv/obj/a.dat"), "/srv/obj");
}

TEST(Paths, UpperCaseFileNameKeepsFolders)
{
    EXPECT_EQ(UpperCaseFileName("/home/user/ObjData/mygroup.dat"), "/home/user/ObjData/MYGROUP.DAT");
    EXPECT_EQ(UpperCaseFileName("pack.zip"), "PACK.ZIP");
    EXPECT_TRUE(EndsWithNoCase("/a/B.DaX", ".dax"));
    // A text shorter than the ending does not match.
    EXPECT_FALSE(EndsWithNoCase("dax", ".dax"));
}

// Relative paths join the current folder; one that ends in a separator or "." still names a folder.
TEST(Paths, AbsolutePathJoinsTheCurrentFolderAndKeepsAFolderAFolder)
{
    CTempDir dir("corvane-paths");
    // The temporary folder may be reached through a link, while the system reports the current
    // folder resolved; without canonical the two could differ.
    const std::string root = std::filesystem::canonical(dir.Path()).string();
    CCurrentFolder inside(root);
    // "." and doubled separators vanish, but ".." stays as typed: "sub/.." is not folded into the
    // root.
    const struct {
        const char* typed;
        const char* expected; // after the current folder
    } rows[] = {
        {"a.dat", "/a.dat"},         {"./sub//a.dat", "/sub/a.dat"}, {"../a.dat", "/../a.dat"},
        {"sub/..", "/sub/.."},       {".", "/"},                     {"./", "/"},
        {"./.", "/"},                {"sub/", "/sub/"},              {"sub/.", "/sub/"},
        {"a.dat//", "/a.dat/"},      {"a.dat/./", "/a.dat/"},        {"..a", "/..a"},
        {"a.", "/a."},
    };
    for (const auto& row : rows) {
        std::string expected = root + row.expected;
#ifdef _WIN32
        // Joined with the system's own separator; a backslash typed splits as a slash does.
        std::replace(expected.begin(), expected.end(), '/', '\\');
        std::string typed = row.typed;
        std::replace(typed.begin(), typed.end(), '/', '\\');
        EXPECT_EQ(AbsolutePath(typed), expected) << typed;
#endif
        EXPECT_EQ(AbsolutePath(row.typed), expected) << row.typed;
    }
    // A path that is already absolute is not tidied, and an empty one does not become the current
    // folder.
    EXPECT_EQ(AbsolutePath("/x/./y/"), "/x/./y/");
    EXPECT_EQ(AbsolutePath(""), "");
#ifdef _WIN32
    for (const char* absolute : {"D:\\x\\.\\y", "C:relative", "\\\\server\\share\\a.dat", "\\root.dat"})
        EXPECT_EQ(AbsolutePath(absolute), absolute);
#endif
}

} // namespace
