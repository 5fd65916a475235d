// The JSON that "info" prints is written as the document is walked; it must be byte for byte what
// the JSON library's dump(2) makes of the document's tree (DocumentToJson), which is how it was
// first printed. The documents hold every kind of text the library escapes, names and paths that
// are not UTF-8, numbers at their limits, and sprite data longer than the printer's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/DocumentJson.h"
#include "document/SmallScenery.h"
#include "framework/Paths.h"
#include "support/DocumentTestBase.h"

namespace {

std::string PrintedJson(const CPLOVEXDoc& doc)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    EXPECT_TRUE(PrintDocumentJson(doc, file));
    std::rewind(file);
    std::string text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Where two texts first differ, with a little of each from there.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return "first difference at byte " + std::to_string(at) + ": expected \"" + expected.substr(at, 40) +
           "\", printed \"" + actual.substr(at, 40) + "\"";
}

// Every byte value but zero, from low to high.
std::string EveryNonzeroByte()
{
    std::string bytes;
    for (int value = 1; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

// Names and paths with what JSON escapes, bytes that are not UTF-8 (read as Latin-1), UTF-8 text
// and DEL, which the library leaves as it is.
const char* const kOddTexts[] = {
    "plain", "quote\"back\\slash", "tab\tline\nfeed\rform\fback\b", "bell\x07 esc\x1b us\x1f",
    "del\x7f", "latin \xe9\xe8", "utf8 \xc3\xbc\xe6\x9c\xa8", "",
};

class DocumentJson : public DocumentTestBase {
protected:
    void ExpectPrintedAsTheLibraryDumpsIt(const CPLOVEXDoc& doc)
    {
        const std::string expected = DocumentToJson(doc).dump(2) + "\n";
        const std::string printed = PrintedJson(doc);
        EXPECT_EQ(printed.size(), expected.size());
        EXPECT_TRUE(printed == expected) << FirstDifference(expected, printed);
    }

    void AddSprite(CPLOVEXDoc& doc, const Bytes& data, int16_t width, int16_t height, int16_t x, int16_t y,
                   uint32_t flags)
    {
        ImageList& images = doc.GetImageList();
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(images.size()));
        ASSERT_TRUE(image->SetData(data.data(), static_cast<uint32_t>(data.size())));
        image->width = width;
        image->height = height;
        image->xOffset = x;
        image->yOffset = y;
        image->flags = flags;
        images.push_back(std::move(image));
    }
};

TEST_F(DocumentJson, NewGroupIsPrintedAsTheLibraryDumpsIt)
{
    ExpectPrintedAsTheLibraryDumpsIt(*NewGroup());
}

TEST_F(DocumentJson, SmallSceneryPropertiesArePrintedAsTheLibraryDumpsThem)
{
    CPLOVEXDoc::SetNewTypeChooser([] { return 1; });
    auto doc = NewGroup();
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
    tag_SMALLSCENERY properties = doc->GetSmallScenery();
    std::string error;
    ASSERT_TRUE(SetSmallSceneryProperty(properties, "frame-offsets", "0,1,2", error));
    tag_DATHEADER group;
    ASSERT_TRUE(SceneryGroupHeaderFromName("SCG\"\\1", group));
    ASSERT_TRUE(doc->SetSmallSceneryParts(Bytes(doc->GetFixedData(), doc->GetFixedData() + 28),
                                          properties.frameOffsets, group));
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
    const nlohmann::ordered_json json = DocumentToJson(*doc);
    EXPECT_EQ(json["small_scenery"]["price"], 10);
    EXPECT_EQ(json["small_scenery"]["cursor"], "CURSOR_STATUE_DOWN");
    EXPECT_EQ(json["small_scenery"]["sceneryGroup"], "SCG\"\\1");
}

TEST_F(DocumentJson, StringsOfEveryByteInEveryLanguageSlotArePrintedAsTheLibraryDumpsThem)
{
    auto doc = NewGroup();
    for (uint8_t language = 0; language < 16; ++language) {
        doc->GetStringBlock(1).push_back(tag_SBKEL{language, EveryNonzeroByte()});
        doc->GetStringBlock(1).push_back(tag_SBKEL{language, std::string("zero\0byte", 9)});
    }
    doc->GetStringBlock(1).push_back(tag_SBKEL{0, ""});
    doc->SetStock(true);
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
}

TEST_F(DocumentJson, OddNamesAndPathsArePrintedAsTheLibraryDumpsThem)
{
    auto doc = NewGroup();
    int index = 0;
    for (const char* text : kOddTexts) {
        auto entry = std::make_unique<CDatHeader>(index++);
        uint8_t name[8] = {};
        std::memcpy(name, text, std::min<size_t>(8, std::strlen(text)));
        tag_DATHEADER header = MakeHeader(0x09, "ODDNAME ");
        std::memcpy(header.name, name, 8);
        header.checksum = 0xFFFFFFFF;
        entry->SetHeader(header);
        entry->SetPath(std::string("/objects/") + text + ".DAT");
        doc->GetPackageList().push_back(std::move(entry));
    }
    for (const char* text : kOddTexts) {
        AddSprite(*doc, {1, 2, 3}, 3, 1, 0, 0, 1);
        EXPECT_TRUE(doc->GetImageList().back()->SetName(text));
    }
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
}

TEST_F(DocumentJson, SpriteFieldsAtTheirLimitsAndLongDataArePrintedAsTheLibraryDumpsThem)
{
    auto doc = NewGroup();
    AddSprite(*doc, {}, 0, 0, 0, 0, 0);
    AddSprite(*doc, {0x00, 0xFF}, -32768, 32767, -1, 1, 0xFFFFFFFF);
    Bytes everyValue(256);
    for (size_t i = 0; i < everyValue.size(); ++i)
        everyValue[i] = static_cast<uint8_t>(i);
    AddSprite(*doc, everyValue, 16, 16, 32767, -32768, 5);
    // Longer than the printer's buffer several times over, and of an odd length.
    Bytes longData(200001);
    for (size_t i = 0; i < longData.size(); ++i)
        longData[i] = static_cast<uint8_t>(i * 7 + i / 256);
    AddSprite(*doc, longData, 400, 500, 3, 4, 5);
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
}

TEST_F(DocumentJson, SpritesFromBitmapsWithOddFileNamesArePrintedAsTheLibraryDumpsThem)
{
    auto doc = NewGroup();
    for (const char* text : kOddTexts) {
#ifdef _WIN32
        // Windows file names are UTF-16 without control characters, quotes or backslashes.
        const std::string_view name = text;
        if (name.find_first_of("\"\\\x7f") != std::string_view::npos ||
            std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) ||
            WideFromUtf8(std::string(name) + "x").empty())
            continue;
#endif
        const std::string path = dir / (std::string(text) + "x.bmp");
        WriteSolidBitmap8(path, 3, 2, 20);
        AddBitmapSprite(*doc, path);
    }
    ExpectPrintedAsTheLibraryDumpsIt(*doc);
}

TEST_F(DocumentJson, OpenedObjectFilesAndTemplatesArePrintedAsTheLibraryDumpThem)
{
    // A stock group with strings, a member and sprites as the game stores them, in encoding 1.
    Bytes fixed(270);
    for (size_t i = 0; i < fixed.size(); ++i)
        fixed[i] = static_cast<uint8_t>(i * 5);
    const Bytes member = MakePackageFile(9, "TREE1   ");
    const std::vector<SpriteEntry> sprites = {{3, 2, -1, 2, 1, {1, 2, 3, 4, 5, 6}}, {0, 0, 0, 0, 5, {}},
                                              {2, 1, 0, 0, 5, {0x00, 0x00, 0x82, 0x00, 0x09, 0x0A}}};
    const Bytes plain = MakeGroupData(fixed, {{0, "Tree \"Group\""}, {8, "\xff\x88\x9f"}, {1, "\t"}},
                                      {Bytes(member.begin(), member.begin() + 16)}, sprites);
    ExpectPrintedAsTheLibraryDumpsIt(*Open(Fixture("GROUP1.DAT", MakeObjectFile(0x87, "GROUP1  ", plain, 1))));

    // A template that remembers its object file, with members and sprites from files.
    auto doc = NewGroup();
    doc->GetStringBlock(1).push_back(tag_SBKEL{2, "Groupe d'arbres \xe9"});
    AddPackage(*doc, Fixture("TREE1.DAT", member));
    const std::string bitmap = dir / "tree.bmp";
    WriteSolidBitmap8(bitmap, 5, 4, 30);
    AddBitmapSprite(*doc, bitmap);
    ASSERT_TRUE(doc->OnSaveDocument(dir / "group.dat"));
    ASSERT_TRUE(doc->OnSaveDocument(dir / "group.dax"));
    ExpectPrintedAsTheLibraryDumpsIt(*Open(dir / "GROUP.DAX"));
    ExpectPrintedAsTheLibraryDumpsIt(*Open(dir / "GROUP.DAT"));

    // The same template once its files are gone or spoilt: the items are marked.
    std::filesystem::remove(dir / "TREE1.DAT");
    WriteBytes(bitmap, BytesOf("no picture"));
    auto spoilt = Open(dir / "GROUP.DAX");
    ExpectPrintedAsTheLibraryDumpsIt(*spoilt);
    const nlohmann::ordered_json json = DocumentToJson(*spoilt);
    EXPECT_EQ(json["packages"][0]["file_problem"], "missing");
    EXPECT_EQ(json["sprites"][0]["file_problem"], "unreadable");
    EXPECT_EQ(DocumentToJson(*Open(dir / "GROUP.DAT"))["sprites"][0]["file_problem"], "");
}

TEST_F(DocumentJson, AFullOutputIsAFailure)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    auto doc = NewGroup();
    AddSprite(*doc, Bytes(100000, 0x42), 1, 1, 0, 0, 1);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(PrintDocumentJson(*doc, full));
    std::fclose(full);
}

} // namespace
