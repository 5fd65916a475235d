// What a file dragged onto the contents tree is taken for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/DroppedFiles.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"

namespace {

Bytes ValidFile(uint32_t flags) { return MakeObjectFile(flags, "SAMPLE  ", BytesOf("Sample scenery data"), 1); }

Bytes ChecksumOffByOne()
{
    Bytes file = ValidFile(0x07);
    SetU32At(file, kChecksumOffset, U32At(file, kChecksumOffset) + 1);
    return file;
}

class DroppedFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_dir.PathOf(name);
        WriteBytes(path, bytes);
        return path;
    }

    CTempDir m_dir;
    CRecordingSink m_messages;
};

// File header (14 bytes) and info header (40 bytes) of a 4 x 4 bitmap.
Bytes BitmapHeaders(uint16_t bitsPerPixel)
{
    Bytes bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[14] = 40;
    bytes[18] = 4;
    bytes[22] = 4;
    bytes[26] = 1;
    bytes[28] = static_cast<uint8_t>(bitsPerPixel);
    bytes[29] = static_cast<uint8_t>(bitsPerPixel >> 8);
    return bytes;
}

// The PNG signature and the start of its IHDR chunk (length 13, type): the first bytes every
// PNG writer puts down, whatever follows.
Bytes PngStart() { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}; }

struct DropCase {
    const char* name;
    Bytes (*file)();
    int kind;
    const char* refusal; // what the tree tells the user; empty when the file is taken
};

class DroppedFile : public DroppedFiles, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedFile, IsClassifiedByItsFirstBytes)
{
    std::string refusal = "left over";
    EXPECT_EQ(ClassifyDroppedFile(Write("DROPPED", GetParam().file()), &refusal), GetParam().kind);
    EXPECT_EQ(refusal, GetParam().refusal);
    EXPECT_TRUE(m_messages.Messages().empty());
}

const char kNeither[] = "it is neither a picture (BMP or PNG) nor an object file";
const char kOtherBitmap[] = "it is a BMP picture of a kind that cannot become a sprite; save it with 256 colours";

INSTANTIATE_TEST_SUITE_P(
    Files, DroppedFile,
    ::testing::Values(
        DropCase{"EightBitBitmap",
                 [] {
                     // Made at its whole size: growing it trips a false array-bounds warning of
                     // GCC 12 at -O3.
                     const Bytes headers = BitmapHeaders(8);
                     Bytes bmp(headers.size() + 1024 + 16, 0);
                     std::copy(headers.begin(), headers.end(), bmp.begin());
                     return bmp;
                 },
                 2, ""},
        DropCase{"EightBitBitmapHeadersOnly", [] { return BitmapHeaders(8); }, 2, ""},
        DropCase{"TwentyFourBitBitmap", [] { return BitmapHeaders(24); }, 0, kOtherBitmap},
        DropCase{"BitmapInfoHeaderCut",
                 [] {
                     Bytes bmp = BitmapHeaders(8);
                     bmp.pop_back();
                     return bmp;
                 },
                 0, kOtherBitmap},
        // Any PNG can become a sprite; one that then fails to read is refused at the drop, with its message.
        DropCase{"PngStart", PngStart, 2, ""},
        DropCase{"PngSignatureOnly",
                 [] {
                     Bytes png = PngStart();
                     png.resize(8);
                     return png;
                 },
                 0, kNeither},
        DropCase{"PngWithoutIhdrFirst",
                 [] {
                     Bytes png = PngStart();
                     const char idat[] = "IDAT";
                     std::copy(idat, idat + 4, png.begin() + 12);
                     return png;
                 },
                 0, kNeither},
        DropCase{"SmallSceneryObject", [] { return ValidFile(0x01); }, 1, ""},
        DropCase{"SceneryGroupObject", [] { return ValidFile(0x07); }, 0,
                 "it is a scenery group, and a group cannot be a member of another group"},
        DropCase{"BrokenGroup", ChecksumOffByOne, 0,
                 "it is a scenery group, and a group cannot be a member of another group"},
        DropCase{"BrokenObject",
                 [] {
                     Bytes file = ValidFile(0x01);
                     SetU32At(file, kChecksumOffset, U32At(file, kChecksumOffset) + 1);
                     return file;
                 },
                 0, "it is a damaged object file (Invalid Checksum)"},
        DropCase{"Text", [] { return BytesOf("just some words in a text file"); }, 0, kNeither},
        DropCase{"Empty", [] { return Bytes{}; }, 0, kNeither}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DroppedFiles, PathThatCannotBeOpenedIsNeitherSilently)
{
    for (const std::string& path : {std::string(), m_dir.PathOf("MISSING.BMP"), m_dir.PathOf("")}) {
        std::string refusal;
        EXPECT_EQ(ClassifyDroppedFile(path, &refusal), 0) << path;
        EXPECT_EQ(refusal, "it cannot be read") << path;
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
