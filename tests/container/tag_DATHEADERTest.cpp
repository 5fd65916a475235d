/*
 * Checks the 16-byte object header and the checksum computed from it together with the object's
 * data. The fast checksum is pinned to one fixed value and then held against the plain reference
 * form over many lengths and start addresses, so the reference acts as the definition. Further
 * tables show which inputs the checksum reacts to and how the low flags byte splits into type and
 * stock state. The known checksum value also serves as the stored field in the byte order test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "container/tag_DATHEADER.h"
#include "support/FixtureFiles.h"

namespace {

TEST(ObjectChecksum, GivesTheGamesValueForAKnownObject)
{
    const tag_DATHEADER header = MakeHeader(0x07, "ABCDEFGH");
    const uint8_t data[] = {'a', 'b', 'c'};
    EXPECT_EQ(ObjectChecksum(header, data, sizeof data), 0xCB85CE0Du);
    EXPECT_EQ(ObjectChecksumReference(header, data, sizeof data), 0xCB85CE0Du);
}

// The fast form folds 64-byte blocks into 32 lanes and finishes the tail byte by byte; every
// length around those boundaries and every misaligned start must agree with the plain form.
TEST(ObjectChecksum, FastFormEqualsPlainFormForEveryLengthAndStart)
{
    // A fixed seed gives the same bytes on each run, so a mismatch can be reproduced from the
    // printed length and start.
    std::mt19937 random(20240601);
    // The 16 spare bytes leave room for shifted starts: the longest case below begins at 3 and
    // ends at 6 MiB + 8.
    std::vector<uint8_t> buffer(6 * 1024 * 1024 + 16);
    for (uint8_t& byte : buffer)
        byte = static_cast<uint8_t>(random());
    const tag_DATHEADER header = MakeHeader(0x87, "CHECKSUM");

    for (size_t length = 0; length <= 300; ++length)
        for (size_t start = 0; start < 8; ++start)
            ASSERT_EQ(ObjectChecksum(header, buffer.data() + start, length),
                      ObjectChecksumReference(header, buffer.data() + start, length))
                << "length " << length << " start " << start;

    // Long inputs with uneven tails: 4095 is one byte short of 64 whole blocks, and 65536 + 17 is
    // 1024 blocks with 17 bytes left over.
    for (size_t length : {size_t(4095), size_t(65536 + 17), size_t(6 * 1024 * 1024 + 5)})
        for (size_t start : {size_t(0), size_t(3)})
            EXPECT_EQ(ObjectChecksum(header, buffer.data() + start, length),
                      ObjectChecksumReference(header, buffer.data() + start, length))
                << "length " << length << " start " << start;
}

struct ChecksumChange {
    const char* name;
    void (*change)(tag_DATHEADER& header, std::vector<uint8_t>& data);
    // Expected outcome in both directions: true demands a different checksum, false demands the
    // same one.
    bool changesChecksum;
};

class ObjectChecksumInputs : public ::testing::TestWithParam<ChecksumChange> {};

TEST_P(ObjectChecksumInputs, DependOnFlagsByteZeroNameAndDataOnly)
{
    const tag_DATHEADER original = MakeHeader(0x07, "ABCDEFGH");
    const std::vector<uint8_t> originalData(100, 0x5A);
    tag_DATHEADER header = original;
    std::vector<uint8_t> data = originalData;
    GetParam().change(header, data);
    const bool changed = ObjectChecksum(header, data.data(), data.size()) !=
                         ObjectChecksum(original, originalData.data(), originalData.size());
    EXPECT_EQ(changed, GetParam().changesChecksum);
}

// The first rows alter only bytes outside the input. For example 0x07 | 0x100 gives 0x107, whose
// byte 0 is still 0x07. The checksum field must not count either, since it holds the result.
INSTANTIATE_TEST_SUITE_P(Header, ObjectChecksumInputs,
    ::testing::Values(
        ChecksumChange{"FlagsByte1", [](tag_DATHEADER& h, std::vector<uint8_t>&) { h.flags |= 0x100; }, false},
        ChecksumChange{"FlagsByte3", [](tag_DATHEADER& h, std::vector<uint8_t>&) { h.flags |= 0xFF000000; }, false},
        ChecksumChange{"ChecksumField", [](tag_DATHEADER& h, std::vector<uint8_t>&) { h.checksum = 0x12345678; }, false},
        ChecksumChange{"FlagsByte0", [](tag_DATHEADER& h, std::vector<uint8_t>&) { h.flags = 0x87; }, true},
        ChecksumChange{"LastNameByte", [](tag_DATHEADER& h, std::vector<uint8_t>&) { h.name[7] = 'X'; }, true},
        ChecksumChange{"FirstDataByte", [](tag_DATHEADER&, std::vector<uint8_t>& d) { d[0] ^= 1; }, true},
        ChecksumChange{"LastDataByte", [](tag_DATHEADER&, std::vector<uint8_t>& d) { d[99] ^= 0x80; }, true},
        ChecksumChange{"OneMoreDataByte", [](tag_DATHEADER&, std::vector<uint8_t>& d) { d.push_back(0); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(tag_DATHEADER, ReadsAndWritesTheSixteenFileBytesLittleEndian)
{
    const uint8_t bytes[16] = {0x87, 0x01, 0x02, 0x03, 'S', 'C', 'G', 'T', 'E', 'S', 'T', ' ',
                               0x0D, 0xCE, 0x85, 0xCB};
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(bytes);
    EXPECT_EQ(header.flags, 0x03020187u);
    // The name fills its eight bytes without a terminator, so it is compared by length and not as
    // a C string.
    EXPECT_EQ(std::memcmp(header.name, "SCGTEST ", 8), 0);
    EXPECT_EQ(header.checksum, 0xCB85CE0Du);
    uint8_t written[16] = {};
    header.ToBytes(written);
    EXPECT_EQ(std::memcmp(written, bytes, 16), 0);
}

struct FlagsCase {
    uint8_t flags0;
    uint8_t type;
    bool stock;
};

class HeaderFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(HeaderFlags, GiveTypeFromLowNibbleAndStockFromAnyHighBit)
{
    const tag_DATHEADER header = MakeHeader(GetParam().flags0, "        ");
    EXPECT_EQ(header.GetType(), GetParam().type);
    EXPECT_EQ(header.IsStock(), GetParam().stock);
}

// 0xF0 and 0x0F separate the two halves: the first is type 0 and stock, the second type 15 and not
// stock. 0x17 shows that bit 7 is not needed for stock.
INSTANTIATE_TEST_SUITE_P(Flags, HeaderFlags,
    ::testing::Values(FlagsCase{0x87, 7, true}, FlagsCase{0x07, 7, false}, FlagsCase{0x17, 7, true},
                      FlagsCase{0x01, 1, false}, FlagsCase{0xF0, 0, true}, FlagsCase{0x0F, 15, false}));

} // namespace
