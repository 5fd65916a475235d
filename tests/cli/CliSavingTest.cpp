// What corvane-cli does to the files it writes: the targets it refuses, the links it follows, the
// mode, group and hard links it keeps, and what it leaves beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

#include "support/DocumentTestBase.h"
#include "support/ProgramRun.h"
#include "support/SymbolicLinks.h"

namespace fs = std::filesystem;

#ifdef _WIN32
// What is compared here is the mode, which Windows gives the same for a link and its target.
static int lstat(const char* path, struct stat* info) { return ::stat(path, info); }
#endif

namespace {

class CliSavingTest : public DocumentTestBase {
protected:
    ProgramResult Run(const std::vector<std::string>& args) { return RunProgram(CORVANE_CLI_PATH, args); }

    // Every path under the test folder, relative to it, without following links.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        {
            const std::u8string relative = entry.path().lexically_relative(dir.Path()).generic_u8string();
            names.insert(std::string(relative.begin(), relative.end()));
        }
        return names;
    }

    std::string Text(const std::string& path) const
    {
        const Bytes bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

};

// A save of each file kind through `convert` onto targets that must be refused or respected.
TEST_F(CliSavingTest, SavesRefuseWhatMayNotBeReplacedAndRespectWhatTheyReplace)
{
    const std::string source = dir / "source.dat";
    ASSERT_EQ(Run({"build", source, "--string", "0=Group"}).status, 0);
    const Bytes built = ReadBytes(dir / "SOURCE.DAT");

    struct Row {
        const char* name;
        bool needsNonRoot;
        std::function<void(const std::string& target)> make;
        // "" when the save must succeed, else the reason that its "Error Opening File" must give
        const char* error;
        // where the new content must be: the target itself, or another name that has to see it
        const char* changed;
    };
    const auto modeFile = [](mode_t mode) {
        return [mode](const std::string& target) {
            WriteBytes(target, Bytes{'o', 'l', 'd'});
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        };
    };
    const Row rows[] = {
        {"read-only file", false, modeFile(0444), "Permission denied", ""},
        {"file its owner may not write", true, modeFile(0464), "Permission denied", ""},
        {"folder", false, [](const std::string& target) { fs::create_directory(target); }, "Is a directory", ""},
        {"link to another folder's file", false,
         [this](const std::string& target) {
             fs::create_directories(dir.Path() / "real");
             WriteBytes(dir / "real/kept.dat", Bytes{'o', 'l', 'd'});
             ASSERT_TRUE(MakeSymbolicLink("real/kept.dat", target));
         },
         "", "real/kept.dat"},
        {"file with a second link", false,
         [this](const std::string& target) {
             WriteBytes(target, Bytes{'o', 'l', 'd'});
             fs::create_hard_link(target, dir / "second.dat");
         },
         "", "second.dat"},
        {"private file", false, modeFile(0600), "", ""},
    };
    for (const char* extension : {".DAT", ".DAX"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " " + extension);
            if (std::string(row.name).find("link to") != std::string::npos && !SymbolicLinksWork())
                continue;
#ifdef _WIN32
            // A file's group has no permissions of its own on Windows.
            if (row.needsNonRoot)
                continue;
#else
            if (row.needsNonRoot && ::geteuid() == 0)
                continue;
#endif
            const std::string target = dir / (std::string("T") + extension);
            std::error_code ignored;
            fs::remove_all(dir.Path() / "real", ignored);
            fs::remove_all(target, ignored);
            fs::remove(dir / "second.dat", ignored);
            row.make(target);
            struct stat before {};
            ASSERT_EQ(::lstat(target.c_str(), &before), 0);
            const std::set<std::string> entriesBefore = Entries();

            const ProgramResult result = Run({"convert", dir / "SOURCE.DAT", target});
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Entries(), entriesBefore); // no temporary left, nothing replaced by a new name
            if (*row.error) {
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, "error: Error Opening File: " + target + ": " + row.error + "\n");
                if (S_ISREG(before.st_mode)) {
                    ::chmod(target.c_str(), 0644);
                    EXPECT_EQ(Text(target), "old");
                }
                continue;
            }
            EXPECT_EQ(result.status, 0) << result.err;
            const std::string changed = *row.changed ? dir / row.changed : target;
            EXPECT_NE(Text(changed), "old");
            EXPECT_EQ(ReadBytes(changed), ReadBytes(target));
            if (std::string(extension) == ".DAT") {
                EXPECT_EQ(ReadBytes(changed).size(), built.size());
            }
        }
    }
}

TEST_F(CliSavingTest, NamesOfUpTo255BytesAreSavedAndExported)
{
    const std::string member = Fixture("a1.dat", MakePackageFile(1, "A1      "));
    ASSERT_EQ(Run({"build", dir / "g.dax", "--member", member}).status, 0);
    ASSERT_EQ(Run({"convert", dir / "G.DAX", dir / "g.dat", dir / "g.dax"}).status, 0);
    for (const size_t length : {245u, 255u}) {
        SCOPED_TRACE(length);
        for (const char* extension : {".DAT", ".DAX", ".ZIP"}) {
            const std::string target = dir / (std::string(length - 4, 'L') + extension);
            const ProgramResult result = std::string(extension) == ".ZIP"
                                             ? Run({"export", dir / "G.DAX", target})
                                             : Run({"--yes", "convert", dir / "G.DAT", target});
            EXPECT_EQ(result.status, 0) << extension << ": " << result.err;
            EXPECT_TRUE(fs::is_regular_file(target)) << extension;
        }
    }
    for (const std::string& name : Entries())
        EXPECT_EQ(name.find(".corvane-"), std::string::npos) << name;
}

// A picture that cannot be written (a folder in its place, a full disk) leaves the folder as it was:
// no mix of old and new pictures.
TEST_F(CliSavingTest, SpritesReplaceNoBitmapWhenOneCannotBeWritten)
{
    const std::vector<SpriteEntry> sprites = {{2, 1, 0, 0, 1, {1, 2}}, {2, 1, 0, 0, 1, {3, 4}},
                                             {2, 1, 0, 0, 1, {5, 6}}};
    const std::string in = Fixture("sprites.dat", MakeObjectFile(0x07, "SPRITES ", MakeGroupData({}, {}, {}, sprites)));
    fs::create_directories(dir.Path() / "out/001.bmp"); // a folder where a bitmap should go
    WriteBytes(dir / "out/002.bmp", Bytes{'o', 'l', 'd'});

    const ProgramResult result = Run({"sprites", in, dir / "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: Error writing " + (dir / "out/001.bmp") + ": Is a directory\nerror: No picture in " +
                              (dir / "out") + " was replaced or added\n");
    const std::set<std::string> expected = {"out", "out/001.bmp", "out/002.bmp", "sprites.dat"};
    EXPECT_EQ(Entries(), expected);
    EXPECT_TRUE(fs::is_directory(dir / "out/001.bmp"));
    EXPECT_EQ(ReadBytes(dir / "out/002.bmp"), (Bytes{'o', 'l', 'd'}));

    fs::remove(dir / "out/001.bmp");
    ASSERT_EQ(Run({"sprites", in, dir / "out"}).status, 0);
    const Bytes last = ReadBytes(dir / "out/002.bmp");
    ASSERT_GT(last.size(), 1078u);
    EXPECT_EQ(last[U32At(last, 10)], 5);
}

} // namespace
