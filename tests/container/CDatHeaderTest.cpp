/*
 * Checks how a CDatHeader entry keeps a 16-byte object header and a file path, and what it derives
 * from them. A name is cut at the first zero byte and padded to eight characters, and a path is
 * cut at a zero byte and gives the file name. The tables feed one value at a time through the
 * setter and read it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "container/CDatHeader.h"

namespace {

TEST(CDatHeader, StartsWithoutPathAtTheGivenIndex)
{
    const CDatHeader entry(3);
    EXPECT_EQ(entry.GetIndex(), 3);
    EXPECT_FALSE(entry.HasPath());
    EXPECT_EQ(entry.GetFileName(), "");
    EXPECT_EQ(entry.GetHeader().flags, 0u);
    EXPECT_EQ(entry.GetHeader().checksum, 0u);
}

// The bytes are an array of exactly eight without a terminator, so a full name has no zero to stop
// at.
struct NameCase {
    const char* name;
    const char bytes[8];
    const char* display;
};

class CDatHeaderName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CDatHeaderName, IsEightCharactersUpToTheFirstZeroPaddedWithSpaces)
{
    CDatHeader entry;
    entry.SetName(reinterpret_cast<const uint8_t*>(GetParam().bytes));
    EXPECT_EQ(entry.GetName(), GetParam().display);
}

// TextAfterZero shows that the rest is dropped and not joined on: "AB", a zero and "CDEFG" give
// "AB" and six spaces.
INSTANTIATE_TEST_SUITE_P(Names, CDatHeaderName,
    ::testing::Values(NameCase{"ShortName", {'A', 'B', 'C', 0, 0, 0, 0, 0}, "ABC     "},
                      NameCase{"TextAfterZero", {'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}, "AB      "},
                      NameCase{"AllZero", {0, 0, 0, 0, 0, 0, 0, 0}, "        "},
                      NameCase{"FullName", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDatHeader, SetHeaderKeepsAllSixteenBytesAndRebuildsTheName)
{
    tag_DATHEADER header;
    header.flags = 0x00ABCD01;
    // Eight bytes are copied, zero included. The header must keep the XYZ behind the zero, while
    // the name derived from it ends at TREE.
    std::memcpy(header.name, "TREE\0XYZ", 8);
    header.checksum = 0xDEADBEEF;
    CDatHeader entry;
    entry.SetHeader(header);
    EXPECT_EQ(entry.GetHeader().flags, 0x00ABCD01u);
    EXPECT_EQ(std::memcmp(entry.GetHeader().name, "TREE\0XYZ", 8), 0);
    EXPECT_EQ(entry.GetHeader().checksum, 0xDEADBEEFu);
    EXPECT_EQ(entry.GetName(), "TREE    ");
}

struct PathCase {
    const char* name;
    std::string path;
    std::string kept;
    std::string fileName;
};

class CDatHeaderPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CDatHeaderPath, KeepsThePathUpToAnyZeroByteAndDerivesTheFileName)
{
    CDatHeader entry;
    // An earlier path is set first, so the test fails if anything of it survives, above all in the
    // row with the empty path.
    entry.SetPath("C:\\OLD\\PREVIOUS.DAT");
    entry.SetPath(GetParam().path);
    EXPECT_EQ(entry.GetPath(), GetParam().kept);
    EXPECT_EQ(entry.GetFileName(), GetParam().fileName);
    EXPECT_EQ(entry.HasPath(), !GetParam().kept.empty());
}

// 295 characters, which makes a path of 300 with "A.DAT".
const std::string kLongFolder = "/" + std::string(293, 'd') + "/";

// Slash, backslash and the colon after a drive letter all end the folder part. The path with a
// zero inside is built with its length of 16, because the constructor would otherwise stop at the
// zero itself.
INSTANTIATE_TEST_SUITE_P(Paths, CDatHeaderPath,
    ::testing::Values(
        PathCase{"DriveAndTwoFolders", "C:\\GAMES\\OBJDATA\\MYOBJ.DAT", "C:\\GAMES\\OBJDATA\\MYOBJ.DAT", "MYOBJ.DAT"},
        PathCase{"SlashesKeepCase", "/home/me/objects/MyObj.dat", "/home/me/objects/MyObj.dat", "MyObj.dat"},
        PathCase{"DriveColonOnly", "D:MYOBJ.DAT", "D:MYOBJ.DAT", "MYOBJ.DAT"},
        PathCase{"BareName", "MYOBJ.DAT", "MYOBJ.DAT", "MYOBJ.DAT"},
        PathCase{"Empty", "", "", ""},
        // Longer than a template record holds: cut, it would name another file.
        PathCase{"LongerThanARecord", kLongFolder + "A.DAT", kLongFolder + "A.DAT", "A.DAT"},
        PathCase{"StopsAtEmbeddedZero", std::string("/obj/A.DAT\0/junk", 16), "/obj/A.DAT", "A.DAT"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
