#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CheckFixtures.h"
#include "checks/ObjectIndex.h"
#include "support/CTempDir.h"

namespace fs = std::filesystem;

namespace {

// PREFIX followed by the number, joined without operator+ (which GCC 12 misjudges in Release builds).
std::string Numbered(const char* prefix, long long number, const char* suffix = "")
{
    std::string text = prefix;
    text += std::to_string(number);
    text += suffix;
    return text;
}

// Keeps the order of the lookup result, so a comparison with a list of paths also checks the
// order.
std::vector<std::string> PathsOf(const std::vector<const tag_INSTALLEDOBJECT*>& objects)
{
    std::vector<std::string> paths;
    for (const tag_INSTALLEDOBJECT* object : objects)
        paths.push_back(object->path);
    return paths;
}

// A player's object folder: .DAT files at the top and in sub-folders (any case of extension),
// OpenRCT2 objects as .parkobj and as a folder with object.json, and files that are not objects.
class ObjectIndexTest : public ::testing::Test {
protected:
    // Writes nine candidate files: five that read as objects (three .DAT files, one .parkobj, one
    // object.json) and four that do not. The counts in the tests below rest on these numbers, so a
    // file added here changes them.
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "sub" / "deeper");
        fs::create_directories(dir.Path() / "rct2.scenery_group.scgtrees");
        tree = MakeMemberFile(1, "TREE1   ", "Oak Tree", "SCGTREES");
        WriteBytes(dir / "TREE1.DAT", tree);
        wall = MakeMemberFile(3, "WALL1   ", "Brick Wall", nullptr);
        WriteBytes(dir / "sub/WALL1.DAT", wall);
        group = MakeObjectFile(0x87, "SCGTREES", MakeGroupData({}, {{0, "Trees"}}, {}, {}));
        WriteBytes(dir / "sub/deeper/scgtrees.dat", group);
        WriteParkObj(dir / "sub/fence.parkobj",
                     ObjectJson("someone.scenery_wall.fence", "scenery_wall", OriginalId(3, "FENCE1  ", 0x1234ABCD),
                                "Picket Fence"));
        // The originalId has the name and flags of scgtrees.dat but a checksum one higher. A
        // search by whole header therefore finds just the .DAT, and the OpenRCT2 object can be
        // reached from that header by name alone.
        WriteText(dir / "rct2.scenery_group.scgtrees/object.json",
                  ObjectJson("rct2.scenery_group.scgtrees", "scenery_group",
                             OriginalId(0x87, "SCGTREES", HeaderOf(group).checksum + 1), "Trees"));
        // Not objects: too short, not a Zip archive, JSON without an id, JSON that does not parse.
        WriteBytes(dir / "BROKEN.DAT", Bytes{7, 'B', 'R', 'O'});
        WriteText(dir / "sub/bad.parkobj", "this is no zip archive");
        WriteText(dir / "sub/deeper/noid.json", "{\"objectType\": \"scenery_small\"}");
        WriteText(dir / "sub/cut.JSON", "{\"id\": \"cut.short\", \"strings\": {");
        // Not candidates at all.
        WriteText(dir / "readme.txt", "hello");
        // A folder with the extension of an object file; the scan must not count it as a file.
        fs::create_directories(dir.Path() / "folder.dat");
    }

    CTempDir dir{"corvane-index"};
    // The exact file contents, kept so that HeaderOf can give the tests the headers with their
    // real checksums.
    Bytes tree, wall, group;
};

TEST_F(ObjectIndexTest, ScansSubfoldersAndCountsWhatItCannotRead)
{
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetFolders(), std::vector<std::string>{dir.Path().string()});
    // Nine files are the five objects plus the four skipped ones; readme.txt and folder.dat are in
    // none of the counts.
    EXPECT_EQ(index->GetStats().files, 9u);
    EXPECT_EQ(index->GetStats().objects, 5u);
    EXPECT_EQ(index->GetStats().skipped, 4u);
    std::vector<std::string> skipped = index->GetSkippedFiles();
    // Sorted first, so the test does not depend on the order in which folders are walked.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{dir / "BROKEN.DAT", dir / "sub/bad.parkobj", dir / "sub/cut.JSON",
                                                 dir / "sub/deeper/noid.json"}));
    for (const tag_INSTALLEDOBJECT& object : index->GetObjects())
        EXPECT_EQ(object.folder, dir.Path().string()) << object.path;
}

TEST_F(ObjectIndexTest, DatHeadersAndOpenRct2FieldsAreRead)
{
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    // FindDatFile compares the checksum as well as the name, so the header is taken from the bytes
    // that were written.
    const tag_INSTALLEDOBJECT* tree1 = index->FindDatFile(HeaderOf(tree));
    ASSERT_TRUE(tree1);
    EXPECT_EQ(tree1->path, dir / "TREE1.DAT");
    EXPECT_EQ(tree1->kind, InstalledFileKind::Dat);
    // The name is always eight characters, with its padding spaces kept.
    EXPECT_EQ(tree1->Name(), "TREE1   ");
    EXPECT_EQ(tree1->header.checksum, HeaderOf(tree).checksum);

    const tag_INSTALLEDOBJECT* fence = index->FindById("someone.scenery_wall.fence");
    ASSERT_TRUE(fence);
    EXPECT_EQ(fence->kind, InstalledFileKind::ParkObj);
    EXPECT_EQ(fence->path, dir / "sub/fence.parkobj");
    EXPECT_EQ(fence->objectType, "scenery_wall");
    EXPECT_EQ(fence->englishName, "Picket Fence");
    // The header of an OpenRCT2 object comes from its originalId; the three values below are the
    // ones SetUp put into that text.
    ASSERT_TRUE(fence->hasHeader);
    EXPECT_EQ(fence->header.flags, 3u);
    EXPECT_EQ(fence->Name(), "FENCE1  ");
    EXPECT_EQ(fence->header.checksum, 0x1234ABCDu);

    const tag_INSTALLEDOBJECT* scgtrees = index->FindById("rct2.scenery_group.scgtrees");
    ASSERT_TRUE(scgtrees);
    EXPECT_EQ(scgtrees->kind, InstalledFileKind::Json);
    EXPECT_EQ(scgtrees->englishName, "Trees");
}

TEST_F(ObjectIndexTest, LookupsByHeaderNameAndOriginalId)
{
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    const tag_DATHEADER groupHeader = HeaderOf(group);
    // The .DAT and the OpenRCT2 object share the name; only the .DAT has the checksum too.
    EXPECT_EQ(PathsOf(index->FindByHeader(groupHeader)), std::vector<std::string>{dir / "sub/deeper/scgtrees.dat"});
    // The lookup by name passes over the checksum and returns both kinds of object, here in the
    // order of their paths.
    EXPECT_EQ(PathsOf(index->FindByName(groupHeader.name)),
              (std::vector<std::string>{dir / "rct2.scenery_group.scgtrees/object.json", dir / "sub/deeper/scgtrees.dat"}));

    // The OpenRCT2 object standing for a legacy header: by name when no originalId is equal.
    const tag_INSTALLEDOBJECT* replacement = index->FindOpenRct2Object(groupHeader);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->id, "rct2.scenery_group.scgtrees");
    // Flags, name and checksum together equal the fence's originalId, so this is the exact match
    // and not the one by name.
    tag_DATHEADER fenceHeader = MakeHeader(3, "FENCE1  ");
    fenceHeader.checksum = 0x1234ABCD;
    ASSERT_TRUE(index->FindOpenRct2Object(fenceHeader));
    EXPECT_EQ(index->FindOpenRct2Object(fenceHeader)->id, "someone.scenery_wall.fence");
    // "Find Member Files" looks for a file with the whole header; an OpenRCT2 object is no file.
    EXPECT_EQ(index->FindDatFile(fenceHeader), nullptr);

    // One changed bit in the checksum is enough to make it another object for FindDatFile,
    // although TREE1.DAT has the same name.
    tag_DATHEADER other = HeaderOf(tree);
    other.checksum ^= 1;
    EXPECT_EQ(index->FindDatFile(other), nullptr);
    EXPECT_EQ(index->FindOpenRct2Object(MakeHeader(1, "NOWHERE ")), nullptr);

    // What the editor shows for a member: its file, else the OpenRCT2 object, else one of its name.
    ASSERT_TRUE(index->FindMember(groupHeader));
    EXPECT_EQ(index->FindMember(groupHeader)->path, dir / "sub/deeper/scgtrees.dat");
    ASSERT_TRUE(index->FindMember(fenceHeader));
    EXPECT_EQ(index->FindMember(fenceHeader)->id, "someone.scenery_wall.fence");
    // Flipping 0x40 moves the checksum by 64, so it equals neither that of the .DAT nor the one in
    // the originalId, which is higher by 1. Both exact steps fail and the name decides; the
    // OpenRCT2 object then wins over the .DAT of the same name.
    tag_DATHEADER otherTrees = groupHeader;
    otherTrees.checksum ^= 0x40;
    ASSERT_TRUE(index->FindMember(otherTrees));
    EXPECT_EQ(index->FindMember(otherTrees)->id, "rct2.scenery_group.scgtrees");
    EXPECT_EQ(index->FindMember(MakeHeader(1, "NOWHERE ")), nullptr);
    EXPECT_EQ(index->FindById("nobody.nothing"), nullptr);
}

TEST_F(ObjectIndexTest, DetailsGiveTheEnglishNameAndPrimaryGroup)
{
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    const tag_INSTALLEDOBJECT* tree1 = index->FindDatFile(HeaderOf(tree));
    ASSERT_TRUE(tree1);
    // Nothing is known of a .DAT's name without reading it; an OpenRCT2 object's is.
    std::string known = "stale";
    EXPECT_FALSE(index->FindEnglishName(*tree1, known));
    EXPECT_EQ(known, "");
    EXPECT_TRUE(index->FindEnglishName(*index->FindById("someone.scenery_wall.fence"), known));
    EXPECT_EQ(known, "Picket Fence");
    const tag_OBJECTDETAILS details = index->GetDetails(*tree1);
    EXPECT_TRUE(details.read);
    EXPECT_EQ(details.englishName, "Oak Tree");
    ASSERT_TRUE(details.hasPrimaryGroup);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(details.primaryGroup.name), 8), "SCGTREES");
    EXPECT_EQ(index->GetEnglishName(*tree1), "Oak Tree");
    EXPECT_TRUE(index->FindEnglishName(*tree1, known));
    EXPECT_EQ(known, "Oak Tree");

    // A member whose group header is all 0xFF names no group.
    const tag_INSTALLEDOBJECT* wall1 = index->FindDatFile(HeaderOf(wall));
    ASSERT_TRUE(wall1);
    EXPECT_TRUE(index->GetDetails(*wall1).read);
    EXPECT_FALSE(index->GetDetails(*wall1).hasPrimaryGroup);
    EXPECT_EQ(index->GetEnglishName(*index->FindById("someone.scenery_wall.fence")), "Picket Fence");

    // Details are read once: the file may go away afterwards.
    fs::remove(dir / "TREE1.DAT");
    EXPECT_EQ(index->GetDetails(*tree1).englishName, "Oak Tree");
}

TEST_F(ObjectIndexTest, DetailsOfDamagedDataAreNotRead)
{
    // The last three bytes are missing while the header at the front stays whole, checksum
    // included. The copy thus has the same header as TREE1.DAT.
    Bytes cut = tree;
    cut.resize(cut.size() - 3);
    WriteBytes(dir / "CUT.DAT", cut);
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    // Only the header is read while scanning, so the file is indexed...
    const auto found = index->FindByName(HeaderOf(tree).name);
    // Both files must be there before found[1] is looked at below.
    ASSERT_EQ(found.size(), 2u);
    // Picks the damaged copy by its path, so the order of two entries with equal names does not
    // matter.
    const tag_INSTALLEDOBJECT* damaged = found[0]->path == dir / "CUT.DAT" ? found[0] : found[1];
    // ...but its data cannot be taken apart.
    EXPECT_FALSE(index->GetDetails(*damaged).read);
    // Data that cannot be read gives an empty name, not an error.
    EXPECT_EQ(index->GetEnglishName(*damaged), "");
}

// The list holds a sub-folder of a later entry, a folder that does not exist, the root itself, the
// root again with a trailing slash and an empty name. The root alone remains, and the object count
// stays at five instead of growing with each repetition.
TEST_F(ObjectIndexTest, MissingNestedAndRepeatedFoldersAreScannedOnce)
{
    const auto index = CObjectIndex::Build(
        {(dir.Path() / "sub").string(), dir / "nowhere", dir.Path().string(), dir.Path().string() + "/", ""});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetFolders(), std::vector<std::string>{dir.Path().string()});
    EXPECT_EQ(index->GetStats().objects, 5u);

    // With no folder left to scan the result is still an index, an empty one, not a null pointer.
    const auto none = CObjectIndex::Build({dir / "nowhere"});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->GetFolders().empty());
    EXPECT_TRUE(none->GetObjects().empty());
}

TEST_F(ObjectIndexTest, ProgressEndsWithEveryFileAndCancelStopsTheScan)
{
    std::vector<std::pair<size_t, size_t>> calls;
    // The callback gets the files done and the total. The total is known at the first call, and
    // the skipped files count as done too, so the last call is (9, 9).
    const auto index = CObjectIndex::Build({dir.Path().string()},
                                           [&](size_t done, size_t total) { calls.emplace_back(done, total); });
    ASSERT_TRUE(index);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), std::make_pair(size_t(0), size_t(9)));
    EXPECT_EQ(calls.back(), std::make_pair(size_t(9), size_t(9)));

    // The flag is set before the scan begins, which makes the outcome certain: an index comes
    // back, but with nothing in it.
    std::atomic<bool> cancel{true};
    const auto cancelled = CObjectIndex::Build({dir.Path().string()}, {}, &cancel);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->GetObjects().empty());
}

TEST_F(ObjectIndexTest, FifosAndUnreadableFilesNeverStopTheScan)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs and no mode bits that keep a file from being read";
#else
    ASSERT_EQ(::mkfifo((dir / "PIPE.DAT").c_str(), 0644), 0);
    WriteBytes(dir / "LOCKED.DAT", tree);
    ::chmod((dir / "LOCKED.DAT").c_str(), 0);
    const bool canReadAnyway = ::access((dir / "LOCKED.DAT").c_str(), R_OK) == 0; // running as root
    const auto index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetStats().objects, canReadAnyway ? 6u : 5u);
    const std::vector<std::string>& skipped = index->GetSkippedFiles();
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), dir / "LOCKED.DAT"), canReadAnyway ? 0 : 1);
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), dir / "PIPE.DAT"), 0);
#endif
}

// A .parkobj that becomes a FIFO after the walk found it is refused as it is opened, never waited
// on: the scan goes on and counts it as a file it could not read.
TEST_F(ObjectIndexTest, ParkObjSwappedForAFifoDuringTheScanIsSkipped)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    const std::string swapped = dir / "sub/fence.parkobj";
    std::promise<std::shared_ptr<const CObjectIndex>> built;
    std::future<std::shared_ptr<const CObjectIndex>> result = built.get_future();
    std::thread scan([&] {
        built.set_value(CObjectIndex::Build({dir.Path().string()}, [&](size_t done, size_t) {
            if (done == 0) { // the walk is over, nothing read yet
                fs::remove(swapped);
                ::mkfifo(swapped.c_str(), 0644);
            }
        }));
    });
    const bool finished = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!finished) {
        // Let the blocked open go on, so that the test can end.
        const int writer = ::open(swapped.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    scan.join();
    ASSERT_TRUE(finished) << "the scan waited on the FIFO";
    const auto index = result.get();
    ASSERT_TRUE(index);
    const std::vector<std::string>& skipped = index->GetSkippedFiles();
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), swapped), 1);
    EXPECT_EQ(index->GetStats().objects, 4u);
#endif
}

// Ids, object types, names and originalIds longer than 255 bytes are no real object's: such an
// object is left out and counted, and nothing of it kept.
TEST_F(ObjectIndexTest, ObjectsWithFieldsTooLongToBeRealAreCountedNotKept)
{
    const std::string longest(255, 'i');
    const std::string tooLong(256, 'i');
    struct Row {
        const char* name;
        std::string json;
        bool kept;
    };
    const Row rows[] = {
        {"id of 255 bytes", ObjectJson(longest, "scenery_small", "", "Name"), true},
        {"id of 256 bytes", ObjectJson(tooLong, "scenery_small", "", "Name"), false},
        {"object type", ObjectJson("a.b.c", tooLong, "", "Name"), false},
        {"English name", ObjectJson("a.b.c", "scenery_small", "", tooLong), false},
        {"originalId", ObjectJson("a.b.c", "scenery_small", tooLong, "Name"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTempDir folder{"corvane-long"};
        WriteParkObj(folder / "long.parkobj", row.json);
        WriteText(folder / "long.json", row.json);
        const auto index = CObjectIndex::Build({folder.Path().string()});
        ASSERT_TRUE(index);
        EXPECT_EQ(index->GetStats().objects, row.kept ? 2u : 0u);
        EXPECT_EQ(index->GetStats().overlong, row.kept ? 0u : 2u);
        EXPECT_TRUE(index->GetSkippedFiles().empty());
    }
}

// Folders that vanish while the walk is under way are passed over: every object in the folders
// that stay is found, however the walk and the removals meet.
TEST_F(ObjectIndexTest, FoldersRemovedDuringTheWalkDoNotEndTheWalkOfTheirRoot)
{
    CTempDir root{"corvane-vanish"};
    constexpr int kStaying = 30;
    constexpr int kVanishing = 200;
    const Bytes member = MakeMemberFile(1, "STAY    ", "Stays", nullptr);
    for (int i = 0; i < kStaying; ++i) {
        fs::create_directories(root.Path() / Numbered("s", i));
        WriteBytes(root / Numbered("s", i, "/STAY.DAT"), member);
    }
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done.load()) {
            std::error_code ignored;
            for (int i = 0; i < kVanishing; ++i)
                fs::create_directory(PathFromUtf8(root / Numbered("v", i)), ignored);
            for (int i = 0; i < kVanishing; ++i)
                fs::remove(PathFromUtf8(root / Numbered("v", i)), ignored);
        }
    });
    size_t fewest = kStaying;
    for (int round = 0; round < 100; ++round) {
        const auto index = CObjectIndex::Build({root.Path().string()});
        fewest = std::min(fewest, index ? index->GetStats().objects : 0u);
    }
    done = true;
    churn.join();
    EXPECT_EQ(fewest, static_cast<size_t>(kStaying));
}

// One originalId text and the header it must give. In rows with valid set to false the last three
// fields are not looked at.
struct OriginalIdRow {
    const char* name;
    const char* text;
    bool valid;
    uint32_t flags;
    const char* name8;
    uint32_t checksum;
};

class OriginalIdTest : public ::testing::TestWithParam<OriginalIdRow> {};

TEST_P(OriginalIdTest, ParsesOnlyTheExactForm)
{
    const OriginalIdRow& row = GetParam();
    tag_DATHEADER header;
    ASSERT_EQ(ParseOriginalId(row.text, header), row.valid);
    // After a refused text the test makes no demand on what the header holds.
    if (!row.valid)
        return;
    EXPECT_EQ(header.flags, row.flags);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.name), 8), row.name8);
    EXPECT_EQ(header.checksum, row.checksum);
}

// The exact form is eight hex digits, a bar, eight name characters, a bar and eight hex digits, 26
// characters in all. The name in short_name lacks its four padding spaces, so that text has 22 and
// is refused. Hex digits may be of either case.
INSTANTIATE_TEST_SUITE_P(
    Rows, OriginalIdTest,
    ::testing::Values(OriginalIdRow{"upper", "00000087|SCGTREES|A1B2C3D4", true, 0x87, "SCGTREES", 0xA1B2C3D4},
                      OriginalIdRow{"lower_hex", "00000001|TREE1   |a1b2c3d4", true, 1, "TREE1   ", 0xA1B2C3D4},
                      OriginalIdRow{"short_name", "00000001|TREE1|A1B2C3D4", false, 0, "", 0},
                      OriginalIdRow{"no_bars", "00000001 TREE1    A1B2C3D4", false, 0, "", 0},
                      OriginalIdRow{"bad_hex", "0000000G|TREE1   |A1B2C3D4", false, 0, "", 0},
                      OriginalIdRow{"empty", "", false, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OriginalIdFormat, RoundTripsInUpperCase)
{
    // A zero byte inside the name must survive both ways. The escape ends before the G, which is
    // no octal digit, so the name is M, Y, zero and GROUP: eight bytes.
    tag_DATHEADER header = MakeHeader(0x07, "MY\0GROUP");
    header.checksum = 0x00ab12ef;
    const std::string text = FormatOriginalId(header);
    // The length is given because a plain literal would end at the zero byte. The checksum shows
    // that leading zeros are written and letters come out in upper case.
    EXPECT_EQ(text, std::string("00000007|MY\0GROUP|00AB12EF", 26));
    tag_DATHEADER back;
    ASSERT_TRUE(ParseOriginalId(text, back));
    EXPECT_EQ(back.checksum, header.checksum);
    // Compares all eight bytes; a string comparison would stop at the zero after MY.
    EXPECT_EQ(0, std::memcmp(back.name, header.name, 8));
}

// The fields of an object.json text: only the top-level id, objectType and originalId and the
// name at strings.name.en-GB count, the last string of each wins, and the text must be JSON.
struct ObjectJsonRow {
    const char* name;
    const char* text;
    // Whether the parser accepts the text; when false, the fields below are not compared.
    bool read;
    const char* id;
    const char* objectType;
    const char* englishName;
    bool hasHeader;
};

class ObjectJsonTest : public ::testing::TestWithParam<ObjectJsonRow> {};

TEST_P(ObjectJsonTest, ReadsTheFieldsAScanTakes)
{
    const ObjectJsonRow& row = GetParam();
    tag_INSTALLEDOBJECT object;
    // Set beforehand to show that the parser leaves the path alone, whether it accepts the text or
    // not.
    object.path = "kept";
    ASSERT_EQ(ParseObjectJson(row.text, object), row.read);
    EXPECT_EQ(object.path, "kept");
    if (!row.read) {
        // A refused text must not leave an id behind, even where one had been read before the
        // fault, as in cut_short.
        EXPECT_TRUE(object.id.empty());
        return;
    }
    EXPECT_EQ(object.id, row.id);
    EXPECT_EQ(object.objectType, row.objectType);
    EXPECT_EQ(object.englishName, row.englishName);
    EXPECT_EQ(object.hasHeader, row.hasHeader);
}

// The rows separate two kinds of trouble. A missing or empty id, or text that is not valid JSON,
// refuses the whole object; a lone surrogate counts as invalid even in the name. A malformed
// originalId costs just the header: the object is still read, with hasHeader false.
INSTANTIATE_TEST_SUITE_P(
    Rows, ObjectJsonTest,
    ::testing::Values(
        ObjectJsonRow{"whole",
                      R"({"id":"a.b","objectType":"scenery_small","originalId":"00000001|TREE1   |A1B2C3D4",)"
                      R"("strings":{"name":{"fr-FR":"Arbre","en-GB":"Tree \u00e9"}}})",
                      true, "a.b", "scenery_small", "Tree \xC3\xA9", true},
        ObjectJsonRow{"nested_fields_do_not_count",
                      R"({"properties":{"id":"inner","objectType":"x"},"id":"outer","list":[{"id":"in list"}],)"
                      R"("name":{"en-GB":"not here"}})",
                      true, "outer", "", "", false},
        ObjectJsonRow{"last_string_wins", R"({"id":"first","id":"second","strings":{"name":{"en-GB":"A","en-GB":"B"}}})",
                      true, "second", "", "B", false},
        ObjectJsonRow{"id_not_a_string", R"({"id":5,"objectType":"x"})", false, "", "", "", false},
        ObjectJsonRow{"empty_id", R"({"id":""})", false, "", "", "", false},
        ObjectJsonRow{"top_level_array", R"([{"id":"x"}])", false, "", "", "", false},
        ObjectJsonRow{"cut_short", R"({"id":"x","objectType":)", false, "", "", "", false},
        ObjectJsonRow{"trailing_text", R"({"id":"x"} {)", false, "", "", "", false},
        ObjectJsonRow{"lone_surrogate", R"({"id":"x","strings":{"name":{"en-GB":"\ud83c"}}})", false, "", "", "", false},
        ObjectJsonRow{"malformed_originalId", R"({"id":"x","originalId":"00000001|TREE1|A1B2C3D4"})", true, "x", "",
                      "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// properties.sceneryGroup is the id of the primary group a scenery object names; only that field
// of properties counts.
TEST(ObjectJsonSceneryGroup, IsReadFromPropertiesOnly)
{
    const struct {
        const char* text;
        const char* sceneryGroup;
    } rows[] = {
        {R"({"id":"a.b","properties":{"price":5,"sceneryGroup":"rct2.scenery_group.scgtrees"}})",
         "rct2.scenery_group.scgtrees"},
        {R"({"id":"a.b","sceneryGroup":"top.level","properties":{"sceneryGroup":["in.a.list"]}})", ""},
        {R"({"id":"a.b","properties":{"inner":{"sceneryGroup":"too.deep"}}})", ""},
        {R"({"id":"a.b","properties":{}})", ""},
    };
    for (const auto& row : rows) {
        tag_INSTALLEDOBJECT object;
        ASSERT_TRUE(ParseObjectJson(row.text, object)) << row.text;
        EXPECT_EQ(object.sceneryGroup, row.sceneryGroup) << row.text;
    }
    // An id longer than any real one names no group, and the object is still read.
    tag_INSTALLEDOBJECT object;
    ASSERT_TRUE(ParseObjectJson(R"({"id":"a.b","properties":{"sceneryGroup":")" + std::string(300, 'g') + R"("}})", object));
    EXPECT_EQ(object.sceneryGroup, "");
}

// A file of objects nested deep with a string at every level is judged a value at a time: the
// fields after it are read, and a scan of it costs no more than its length (it once looked at
// every open level for every string: 13 s for these 3 MB, growing with the square of the size).
TEST(ObjectJsonNesting, DeepNestingBeforeTheFieldsIsSkipped)
{
    // Deep enough that a parser calling itself once per level would risk running out of stack.
    constexpr int kDepth = 200000;
    std::string text = R"({"strings":{"name":{"en-GB":"Bench","more":)";
    for (int i = 0; i < kDepth; ++i)
        text += R"({"id":"deep","x":)";
    text += R"(["deep"])";
    // Closes the kDepth objects opened in the loop; the two braces that follow close "name" and
    // "strings", which puts id and objectType back at the top level.
    text.append(kDepth, '}');
    text += R"(}},"id":"me.bench","objectType":"scenery_small"})";
    tag_INSTALLEDOBJECT object;
    ASSERT_TRUE(ParseObjectJson(text, object));
    // The many "deep" ids sit below the top level, so none of them may end up here.
    EXPECT_EQ(object.id, "me.bench");
    EXPECT_EQ(object.objectType, "scenery_small");
    EXPECT_EQ(object.englishName, "Bench");
}

} // namespace
