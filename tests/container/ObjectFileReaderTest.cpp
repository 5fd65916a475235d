/*
 * Builds object file images in memory, spoils a field or a run in some, and checks how two readers
 * judge them. ReadObjectFileForDocument takes an open file and returns header, decoded chunk and
 * error text to its caller. ReadPackageObject takes a path, gives an entry or null, and shows some
 * failures itself, which a recording sink catches. Allocation limits and a sparse file pin down
 * how much may be allocated and read before a refusal. Two committed files then check decoder and
 * encoder against bytes made elsewhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "CFailingAllocations.h"
#include "container/ObjectFileReader.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "support/CCurrentFolder.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"
#include "support/SparseFiles.h"

namespace {

// Object data with runs and literals, so every encoding has something to do.
Bytes SampleData()
{
    Bytes data = BytesOf("Sample scenery data");
    data.insert(data.end(), 40, 0);
    // Steps of 7 never repeat a neighbour, and from i = 37 the value wraps (259 becomes 3). The
    // first one is 0 and lengthens the run of zeros to 41.
    for (int i = 0; i < 60; ++i)
        data.push_back(static_cast<uint8_t>(i * 7));
    return data;
}

Bytes ValidFile(uint32_t flags, uint8_t encoding = 1) { return MakeObjectFile(flags, "SAMPLE  ", SampleData(), encoding); }

Bytes WithLength(Bytes file, int delta)
{
    // The sum is unsigned, so a delta of -1 wraps round to a length one smaller.
    SetU32At(file, kLengthOffset, static_cast<uint32_t>(U32At(file, kLengthOffset) + delta));
    return file;
}

// "FE 41" and "02 41 41 41" both give AAA: different bytes in the file, the same object.
Bytes SameDataOtherRuns()
{
    // The control byte 0x02 announces three literal bytes, one more than its value.
    return MakeObjectFileWithData(0x07, "SAMPLE  ", BytesOf("AAA"), 1, {0x02, 'A', 'A', 'A'});
}

// The control byte promises three literals and two follow. Those two equal the plain data and fit
// its checksum, so the decoder itself has to notice the missing byte.
Bytes TruncatedRun() { return MakeObjectFileWithData(0x07, "SAMPLE  ", BytesOf("AB"), 1, {0x02, 'A', 'B'}); }

Bytes UnknownEncoding() { return MakeObjectFileWithData(0x07, "SAMPLE  ", SampleData(), 4, SampleData()); }

Bytes ChecksumOffByOne()
{
    Bytes file = ValidFile(0x07);
    SetU32At(file, kChecksumOffset, U32At(file, kChecksumOffset) + 1);
    return file;
}

// 22 bytes: one stored data byte.
Bytes SmallestFile() { return MakeObjectFile(0x07, "SAMPLE  ", {0x42}, 0); }

// Leaves exactly the 21 bytes before kDataOffset. The length field still says 1, yet the expected
// error is "File Too Small": the minimum size is checked before the length is compared.
Bytes TwentyOneBytes()
{
    Bytes file = SmallestFile();
    file.pop_back();
    return file;
}

// A file written with the bytes and opened as the document opens it.
class OpenedFile {
public:
    explicit OpenedFile(const Bytes& bytes)
    {
        WriteBytes(m_path, bytes);
        EXPECT_TRUE(m_file.Open(m_path));
    }
    CInputFile& File() { return m_file; }

private:
    // The order of these members matters: m_path is built from m_dir, and on destruction m_file
    // goes before the folder object.
    CTempDir m_dir;
    std::string m_path = m_dir.PathOf("OBJECT.DAT");
    CInputFile m_file;
};

bool ReadAsDocument(const Bytes& bytes, tag_DATHEADER& header, tag_DATCHUNK& chunk, std::string& error)
{
    OpenedFile opened(bytes);
    return ReadObjectFileForDocument(opened.File(), header, chunk, error);
}

struct DocumentCase {
    const char* name;
    Bytes (*file)();
    const char* error;   // nullptr: the file opens
};

// Shares its name with the plain tests below; the prefix given at the instantiation keeps the
// suites apart, as Files/DocumentRead and DocumentRead.
class DocumentRead : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentRead, AcceptsTheFileOrReportsTheFirstFault)
{
    const Bytes file = GetParam().file();
    tag_DATHEADER header;
    tag_DATCHUNK chunk;
    std::string error;
    const bool ok = ReadAsDocument(file, header, chunk, error);
    if (GetParam().error == nullptr) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(header.checksum, U32At(file, kChecksumOffset));
        EXPECT_EQ(header.flags, U32At(file, 0));
        EXPECT_EQ(chunk.encoding, file[kEncodingOffset]);
        EXPECT_EQ(ObjectChecksum(header, chunk.data.data(), chunk.length()), header.checksum);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, GetParam().error);
        // No data may be left behind, even when the fault shows up after decoding, as a wrong
        // checksum does.
        EXPECT_TRUE(chunk.data.empty());
    }
}

// The low four bits of the first byte are the type, so 0x87 is type 7 and 0x82 is type 2.
// TypeTwoOfWrongSize has two faults and expects the type error, which fixes the order of the
// checks: type before length.
INSTANTIATE_TEST_SUITE_P(Files, DocumentRead,
    ::testing::Values(
        DocumentCase{"SmallScenery", [] { return ValidFile(0x01); }, nullptr},
        DocumentCase{"SceneryGroup", [] { return ValidFile(0x07); }, nullptr},
        DocumentCase{"StockSceneryGroup", [] { return ValidFile(0x87); }, nullptr},
        DocumentCase{"Stored", [] { return ValidFile(0x07, 0); }, nullptr},
        DocumentCase{"RepeatEncoded", [] { return ValidFile(0x07, 2); }, nullptr},
        DocumentCase{"Rotated", [] { return ValidFile(0x01, 3); }, nullptr},
        DocumentCase{"SmallestFile", SmallestFile, nullptr},
        DocumentCase{"SameDataOtherRuns", SameDataOtherRuns, nullptr},
        DocumentCase{"TwentyOneBytes", TwentyOneBytes, "File Too Small"},
        DocumentCase{"RideType", [] { return ValidFile(0x00); }, "Can't Read Object Type"},
        DocumentCase{"TypeEight", [] { return ValidFile(0x08); }, "Can't Read Object Type"},
        DocumentCase{"TypeTwoOfWrongSize", [] { return WithLength(ValidFile(0x82), 1); }, "Can't Read Object Type"},
        DocumentCase{"LengthOneTooSmall", [] { return WithLength(ValidFile(0x07), -1); },
                     "Actual File Size Does Not Match Header Value"},
        DocumentCase{"LengthOneTooLarge", [] { return WithLength(ValidFile(0x01), 1); },
                     "Actual File Size Does Not Match Header Value"},
        DocumentCase{"TruncatedRun", TruncatedRun, "Error While Expanding SC6 Chunk"},
        DocumentCase{"UnknownEncoding", UnknownEncoding, "Error While Expanding SC6 Chunk"},
        DocumentCase{"ChecksumOffByOne", ChecksumOffByOne, "Invalid Checksum"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentRead, GivesTheDecodedDataAndTheHeaderAsStored)
{
    const Bytes file = MakeObjectFile(0x00ABCD87, "MYGROUP ", SampleData(), 2);
    tag_DATHEADER header;
    tag_DATCHUNK chunk;
    std::string error;
    ASSERT_TRUE(ReadAsDocument(file, header, chunk, error));
    EXPECT_EQ(chunk.data, SampleData());
    uint8_t stored[16];
    header.ToBytes(stored);
    // Flags, name and checksum make 4 + 8 + 4 = 16 bytes. They come back as stored, including the
    // upper flag bytes, which do not affect GetType.
    EXPECT_TRUE(std::equal(stored, stored + 16, file.begin()));
    EXPECT_EQ(header.GetType(), 7);
    EXPECT_TRUE(header.IsStock());
}

// A block bigger than any bookkeeping, so only the chunk's allocation fails.
constexpr size_t kLargeData = 64 * 1024;

TEST(DocumentRead, ReportsWhenTheChunkCannotBeAllocated)
{
    OpenedFile opened(MakeObjectFile(0x07, "BIGGROUP", Bytes(kLargeData, 1), 0));
    tag_DATHEADER header;
    tag_DATCHUNK chunk;
    std::string error;
    bool ok = true;
    {
        // The limit is 32 KiB, so the 64 KiB chunk fails. The image is written before this scope
        // and the checks come after it, because both may need large blocks of their own.
        const CFailingAllocations noLargeBlocks(kLargeData / 2);
        ok = ReadObjectFileForDocument(opened.File(), header, chunk, error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Could Not Allocate Memory For Chunk Data");
}

// The encoded data is read once, straight into the chunk's block: one block of its size is all a
// stored object needs, and the header checks need none.
TEST(DocumentRead, NeedsOneBlockForTheDataAndNoneForTheHeaderChecks)
{
    struct Row {
        const char* name;
        Bytes file;
        size_t granted;
        const char* error;
    };
    // With one block granted, a second copy of the data would end in an allocation error. With
    // none granted, a wrong type or length has to be found before the chunk's block is asked for.
    const Row rows[] = {
        {"StoredGroup", MakeObjectFile(0x07, "BIGGROUP", Bytes(kLargeData, 1), 0), 1, nullptr},
        {"WrongType", MakeObjectFile(0x02, "BIGWALL ", Bytes(kLargeData, 1), 0), 0, "Can't Read Object Type"},
        {"WrongLength", WithLength(MakeObjectFile(0x07, "BIGGROUP", Bytes(kLargeData, 1), 0), 1), 0,
         "Actual File Size Does Not Match Header Value"},
    };
    for (const Row& row : rows) {
        OpenedFile opened(row.file);
        tag_DATHEADER header;
        tag_DATCHUNK chunk;
        std::string error;
        bool ok = false;
        {
            const CFailingAllocations oneLargeBlock(kLargeData / 2, row.granted);
            ok = ReadObjectFileForDocument(opened.File(), header, chunk, error);
        }
        EXPECT_EQ(ok, row.error == nullptr) << row.name << ": " << error;
        if (row.error)
            EXPECT_EQ(error, row.error) << row.name;
        else
            EXPECT_EQ(chunk.data, Bytes(kLargeData, 1)) << row.name;
    }
}

// A file far larger than memory: its header is judged without the rest being read.
TEST(DocumentRead, HugeFileIsJudgedByItsFirstBytes)
{
    struct Row {
        uint8_t flags0;
        const char* error;
    };
    // Type 2 fails on the type. Type 7 passes that check and fails on the length: the field says 1
    // while nearly 100 GiB follow the header.
    for (const Row& row : {Row{0x02, "Can't Read Object Type"}, Row{0x07, "Actual File Size Does Not Match Header Value"}}) {
        CTempDir dir;
        const std::string path = dir.PathOf("HUGE.DAT");
        Bytes start = MakeObjectFile(row.flags0, "HUGE    ", Bytes(1, 0), 0);
        start.resize(kDataOffset);
        WriteBytes(path, start);
        // The size needs 64 bits: 100 GiB is 25 times 4 GiB, so cut to 32 bits it would be 0. The
        // skip leaves the whole test, not just this round.
        if (!GrowSparse(path, uint64_t{100} << 30)) // 100 GiB
            GTEST_SKIP() << "the file system takes no sparse file of 100 GiB";

        CInputFile file;
        ASSERT_TRUE(file.Open(path));
        tag_DATHEADER header;
        tag_DATCHUNK chunk;
        std::string error;
        EXPECT_FALSE(ReadObjectFileForDocument(file, header, chunk, error));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(header.FlagsByte0(), row.flags0);
    }
}

class PackageRead : public ::testing::Test {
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

// With 0x80 set in each round, the reader has to look at the low four bits alone. Types 0 to 6, 8
// and 9 give an entry; 7 and 10 to 15 give null without a message.
TEST_F(PackageRead, AcceptsEveryTypeUpToNineExceptSceneryGroups)
{
    for (uint32_t type = 0; type < 16; ++type) {
        const std::string path = Write("TYPE.DAT", ValidFile(0x80 | type));
        const bool accepted = ReadPackageObject(path) != nullptr;
        EXPECT_EQ(accepted, type != 7 && type <= 9) << "type " << type;
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

// The name field has a NUL after TREE. GetName stops there and pads with spaces to eight, while
// the header keeps the bytes behind the NUL, so the two views of the name differ.
TEST_F(PackageRead, GivesAnEntryWithTheWholeHeaderAndThePath)
{
    const Bytes file = MakeObjectFile(0x00ABCD01, "TREE\0XYZ", SampleData(), 1);
    const std::string path = Write("TREE1.DAT", file);
    const std::unique_ptr<CDatHeader> entry = ReadPackageObject(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetIndex(), -1);
    uint8_t stored[16];
    entry->GetHeader().ToBytes(stored);
    EXPECT_TRUE(std::equal(stored, stored + 16, file.begin()));
    EXPECT_EQ(entry->GetName(), "TREE    ");
    EXPECT_EQ(entry->GetPath(), path);
    EXPECT_EQ(entry->GetFileName(), "TREE1.DAT");
}

// A path typed relative to the current folder is kept as the full path of the file it named, so
// that a template storing it opens from anywhere.
TEST_F(PackageRead, RelativePathIsKeptAsTheFullPath)
{
    std::filesystem::create_directories(m_dir.Path() / "ObjData");
    Write("ObjData/TREE1.DAT", ValidFile(0x01));
    std::unique_ptr<CDatHeader> entry;
    {
        // The current folder is changed for the read alone. The path is compared after this scope,
        // where a relative one would no longer lead to the file.
        const CCurrentFolder here(m_dir.Path());
        entry = ReadPackageObject("./ObjData/TREE1.DAT");
    }
    ASSERT_TRUE(entry);
    const std::string full = (std::filesystem::canonical(m_dir.Path()) / "ObjData" / "TREE1.DAT").string();
    EXPECT_EQ(entry->GetPath(), full);
    EXPECT_EQ(entry->GetFileName(), "TREE1.DAT");
}

struct RefusedCase {
    const char* name;
    Bytes (*file)();
};

class PackageRefused : public PackageRead, public ::testing::WithParamInterface<RefusedCase> {};

// Bad contents give null and no message, so the caller does not learn the reason. Failures to open
// or to allocate, tested further down, do show one.
TEST_P(PackageRefused, GivesNothingAndSaysNothing)
{
    EXPECT_FALSE(ReadPackageObject(Write("BROKEN.DAT", GetParam().file())));
    EXPECT_TRUE(m_messages.Messages().empty());
}

// TruncatedRun and UnknownEncoding carry the checksum of empty data, so a reader that took a
// failed decoding for an empty chunk would find the checksum matching and give an entry.
INSTANTIATE_TEST_SUITE_P(Files, PackageRefused,
    ::testing::Values(
        RefusedCase{"TwentyOneBytes", TwentyOneBytes},
        RefusedCase{"Empty", [] { return Bytes{}; }},
        RefusedCase{"SceneryGroup", [] { return ValidFile(0x07); }},
        RefusedCase{"LengthOneTooSmall", [] { return WithLength(ValidFile(0x01), -1); }},
        RefusedCase{"LengthOneTooLarge", [] { return WithLength(ValidFile(0x01), 1); }},
        RefusedCase{"TruncatedRun", [] { return MakeObjectFileWithData(0x01, "SAMPLE  ", {}, 1, {0x02, 'A'}); }},
        RefusedCase{"UnknownEncoding", [] { return MakeObjectFileWithData(0x01, "SAMPLE  ", {}, 4, {0}); }},
        RefusedCase{"ChecksumOffByOne", [] {
            Bytes file = ValidFile(0x01);
            file[kChecksumOffset] ^= 1;
            return file;
        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageRead, SaysWhenTheFileCannotBeOpened)
{
    // PathOf with an empty name gives the folder itself, which exists but cannot be read as a
    // file. The reasons are the system's error texts.
    for (const auto& [path, reason] : {std::pair<std::string, const char*>{m_dir.PathOf("MISSING.DAT"), "No such file or directory"},
                                       {m_dir.PathOf(""), "Is a directory"}}) {
        m_messages.Clear();
        EXPECT_FALSE(ReadPackageObject(path)) << path;
        const std::vector<CRecordingSink::Shown> expected{
            {MessageKind::Error, "Error Opening File: " + path + ": " + reason}};
        EXPECT_EQ(m_messages.Messages(), expected) << path;
    }
}

TEST_F(PackageRead, SaysWhenTheChunkCannotBeAllocated)
{
    const std::string path = Write("BIG.DAT", MakeObjectFile(0x01, "BIGTREE ", Bytes(kLargeData, 1), 0));
    std::unique_ptr<CDatHeader> entry;
    {
        const CFailingAllocations noLargeBlocks(kLargeData / 2);
        entry = ReadPackageObject(path);
    }
    EXPECT_FALSE(entry);
    const std::vector<CRecordingSink::Shown> expected{
        {MessageKind::Error, "Could Not Allocate Memory For Chunk Data"}};
    EXPECT_EQ(m_messages.Messages(), expected);
}

// Committed fixtures, made outside this code base, so that the checksum and the encoders are
// checked against files they did not write.
struct FixtureCase {
    const char* file;
    uint8_t flags0;
    const char* name;
    Bytes plain;
    bool package;
};

class CommittedFixture : public ::testing::TestWithParam<FixtureCase> {};

// Asks more than a round trip: after decoding, the encoder has to choose the same runs as the
// fixture, byte for byte from offset 21 to the end. EncodeChunk replaces the data in place, so the
// comparison with the plain data must come first.
TEST_P(CommittedFixture, ReadsAndEncodesToTheSameBytes)
{
    const FixtureCase& c = GetParam();
    const std::string path = std::string(CORVANE_TEST_DATA) + "/container/" + c.file;
    Bytes file;
    ASSERT_TRUE(ReadWholeFile(path, file));

    tag_DATHEADER header;
    tag_DATCHUNK chunk;
    std::string error;
    CInputFile input;
    ASSERT_TRUE(input.Open(path));
    ASSERT_TRUE(ReadObjectFileForDocument(input, header, chunk, error)) << error;
    EXPECT_EQ(header.FlagsByte0(), c.flags0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.name), 8), c.name);
    EXPECT_EQ(chunk.data, c.plain);

    ASSERT_TRUE(EncodeChunk(chunk));
    EXPECT_EQ(chunk.data, Bytes(file.begin() + kDataOffset, file.end()));

    CRecordingSink messages;
    EXPECT_EQ(ReadPackageObject(path) != nullptr, c.package);
}

// 56 bytes: 20 zeros, 19 of text, 7 small values and 10 times 0xFF. The explicit length 19 keeps
// the NUL, which a string made from the bare literal would lose.
Bytes Enc1Plain()
{
    Bytes plain(20, 0);
    const Bytes text = BytesOf(std::string("Small Scenery Test\0", 19));
    plain.insert(plain.end(), text.begin(), text.end());
    plain.insert(plain.end(), {1, 2, 3, 3, 3, 3, 4});
    plain.insert(plain.end(), 10, 0xFF);
    return plain;
}

Bytes Enc2Plain()
{
    Bytes plain = BytesOf("ABCABCABCABC");
    plain.insert(plain.end(), 40, 0);
    const Bytes text = BytesOf(std::string("Group\0", 6));
    plain.insert(plain.end(), text.begin(), text.end());
    for (uint8_t b = 1; b < 20; ++b)
        plain.push_back(b);
    plain.insert(plain.end(), 12, 'Z');
    return plain;
}

// The stem is used because a test name may not contain the dot of ENC1TEST.DAT.
INSTANTIATE_TEST_SUITE_P(Files, CommittedFixture,
    ::testing::Values(FixtureCase{"ENC1TEST.DAT", 0x01, "CVENC1  ", Enc1Plain(), true},
                      FixtureCase{"ENC2TEST.DAT", 0x87, "CVENC2  ", Enc2Plain(), false}),
    [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

} // namespace
