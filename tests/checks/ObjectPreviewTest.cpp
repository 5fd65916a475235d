/*
 * Builds object data in memory, part by part, and checks that the image table is found in it and
 * that the right picture comes out. The small builders at the top each return bytes or a sprite,
 * TableCases joins them into one row per layout, and DataOf appends the image table to a row.
 * LocateImageTable must then report where that table starts, and FirstTableImage must turn an
 * entry into a display image whose corner pixels tell which sprite it was. The last test goes one
 * level higher: it writes object files and packages into a temporary folder, indexes them, and
 * reads each preview through the index. Pixel values such as 10, 40, 70 and 90 are the link
 * between builders and expectations, so they have to change together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CheckFixtures.h"
#include "checks/ObjectIndex.h"
#include "checks/ObjectPreview.h"
#include "sprites/Scanlines.h"
#include "support/CTempDir.h"

namespace {

Bytes Zeros(size_t count) { return Bytes(count, 0); }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Writes a string table: for each entry the language byte, the text and a 0, then a single 0xFF
// after the last entry. {{0, "Oak"}} becomes 0, O, a, k, 0, 0xFF.
Bytes Strings(std::initializer_list<StringEntry> entries)
{
    Bytes out;
    for (const StringEntry& entry : entries) {
        out.push_back(entry.language);
        AppendText(out, entry.text);
        out.push_back(0);
    }
    out.push_back(0xFF);
    return out;
}

// The name has to be padded with spaces to eight characters, as in "TREE1   ". The buffer is sized
// to 16 bytes beforehand because ToBytes writes through a bare pointer and cannot grow it.
Bytes GroupHeader(const char* name8)
{
    Bytes out(16);
    MakeHeader(0x07, name8).ToBytes(out.data());
    return out;
}

// A plain sprite of width x height pixels, each its own index from first on.
SpriteEntry Plain(int16_t width, int16_t height, uint8_t first)
{
    SpriteEntry sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.flags = 1;
    // Pixels run row by row from the top left, so the one at x, y is first + y * width + x.
    // Plain(3, 2, 10) holds 10, 11, 12 and then 13, 14, 15.
    for (int i = 0; i < width * height; ++i)
        sprite.data.push_back(static_cast<uint8_t>(first + i));
    return sprite;
}

// The same pixels in the scanline form, with flags as OpenRCT2's tools may write them.
SpriteEntry Scanline(int16_t width, int16_t height, uint8_t first, uint32_t flags)
{
    PixelMatrix pixels(width, height);
    for (int i = 0; i < width * height; ++i)
        pixels.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
    SpriteEntry sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.flags = flags;
    // An encoding failure is reported here but does not stop the caller, which still gets a sprite
    // back.
    EXPECT_TRUE(EncodeScanlines(pixels, sprite.data));
    return sprite;
}

// An entry that is no picture: flags 8 and 12 bytes of data for a width of 4. A preview has to
// pass over it to the next entry.
SpriteEntry PaletteEntry()
{
    SpriteEntry sprite;
    sprite.width = 4;
    sprite.height = 1;
    sprite.flags = 8;
    sprite.data = Bytes(12, 0x40);
    return sprite;
}

// The pixel at x, y (top row 0) of a display image.
uint8_t PixelAt(const DisplayImage& image, int x, int y)
{
    // The image keeps its bottom row first and may pad its rows, so the row is counted from the
    // end and multiplied by stride, not width. With height 2 and stride 4, the top left pixel is
    // at offset (2 - 1 - 0) * 4 + 0 = 4.
    return image
        .pixels[static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.stride) + static_cast<size_t>(x)];
}

// One object layout. The bytes in before must stop exactly where the image table begins, since
// their size is the expected table position.
struct TableCase {
    const char* name;
    uint8_t type;
    Bytes before; // the object data before its image table
    std::vector<SpriteEntry> sprites;
    int shown; // the entry the preview shows; -1 none
};

std::vector<TableCase> TableCases()
{
    // The first sprite holds 10 to 15 and the second 40 to 43. The ranges do not overlap, so a
    // single pixel shows which entry was drawn.
    const std::vector<SpriteEntry> two = {Plain(3, 2, 10), Plain(2, 2, 40)};
    Bytes frameFlags = Zeros(0x1C);
    // Bit 15 of the flags at offset 6 goes with the extra run 0, 1, 2, 0xFF after the group header
    // in the "frame offsets" row. The plain small scenery row has neither the bit nor the run.
    SetU32At(frameFlags, 6, 1u << 15);
    // Two tiles of 9 bytes and their end; the tiles' bytes look like counts that do not fit.
    Bytes tiles = {1, 0, 0, 0, 8, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // A ride's variable parts: preset colours and loading positions.
    Bytes rideParts = {2, 1, 2, 3, 4, 5, 6, 3, 9, 9, 9};
    // The zeros stand for the fixed part of each type, whose length differs by type, and the
    // variable parts follow in file order. Type 12 has no such layout, yet its table must still be
    // found.
    return {
        {"small scenery", 1, Join({Zeros(0x1C), Strings({{0, "Oak"}, {2, "Chene"}}), GroupHeader("SCGTREES")}), two, 0},
        {"small scenery with frame offsets", 1,
         Join({frameFlags, Strings({{0, "Clock"}}), GroupHeader("SCGTREES"), {0, 1, 2, 0xFF}}), two, 0},
        {"large scenery", 2, Join({Zeros(0x1A), Strings({{0, "Castle"}}), GroupHeader("SCGCASTL"), tiles}), two, 0},
        {"wall", 3, Join({Zeros(0x0E), Strings({{0, "Fence"}}), GroupHeader("SCGFENCE")}), two, 0},
        {"path banner", 4, Join({Zeros(0x0C), Strings({{0, "Banner"}}), GroupHeader("SCGPATHX")}), two, 0},
        {"path", 5, Join({Zeros(0x0E), Strings({{0, "Tarmac"}})}), two, 0},
        {"path addition", 6, Join({Zeros(0x0E), Strings({{0, "Bench"}}), GroupHeader("SCGPATHX")}), two, 0},
        {"scenery group", 7,
         Join({Zeros(0x10E), Strings({{0, "Trees"}}), GroupHeader("TREE1   "), GroupHeader("TREE2   "), {0xFF}}), two,
         0},
        {"ride", 0,
         Join({Zeros(0x1C2), Strings({{0, "Coaster"}}), Strings({{0, "Goes fast"}}), Strings({{0, "4 riders"}}),
               rideParts}),
         two, 0},
        {"park entrance", 8, Join({Zeros(0x08), Strings({{0, "Gate"}})}), two, 0},
        {"water whose first image is a palette",
         9,
         Join({Zeros(0x10), Strings({{0, "Water"}})}),
         {PaletteEntry(), Plain(2, 1, 70)},
         1},
        {"scanline sprites as OpenRCT2 writes them",
         1,
         Join({Zeros(0x1C), Strings({{0, "Oak"}}), GroupHeader("SCGTREES")}),
         {Scanline(3, 2, 10, 4), Scanline(2, 2, 40, 0x15)},
         0},
        {"type without a known layout", 12, Join({{0x21, 0x43, 0x65, 0x87, 9, 9}, Strings({{0, "Thing"}})}), two, 0},
        {"no images", 1, Join({Zeros(0x1C), Strings({{0, "Oak"}}), GroupHeader("SCGTREES")}), {}, -1},
    };
}

Bytes DataOf(const TableCase& c)
{
    Bytes data = c.before;
    AppendSpriteTable(data, c.sprites);
    return data;
}

// What a found table must be: inside the data and ending it exactly.
void ExpectSound(const tag_IMAGETABLE& table, size_t size)
{
    // A table that starts its pixels beyond the data fails here, apart from the check that the
    // pixels end it.
    EXPECT_LE(table.PixelsAt(), size);
    EXPECT_EQ(table.PixelsAt() + table.dataSize, size);
}

} // namespace

TEST(ObjectPreview, FindsTheImageTableOfEveryType)
{
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.name);
        const Bytes data = DataOf(c);
        tag_IMAGETABLE table;
        // The finder gets only the bytes and the type; the expected position comes from the case
        // alone.
        ASSERT_TRUE(LocateImageTable(data.data(), data.size(), c.type, table));
        EXPECT_EQ(table.at, c.before.size());
        EXPECT_EQ(table.count, c.sprites.size());
        // Without a start entry the search begins at entry 0 and takes the first one that can be
        // shown. In the water case entry 0 is a palette, so entry 1 is expected.
        const std::unique_ptr<DisplayImage> image = FirstTableImage(data.data(), data.size(), table);
        if (c.shown < 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        const SpriteEntry& expected = c.sprites[static_cast<size_t>(c.shown)];
        EXPECT_EQ(image->width, expected.width);
        EXPECT_EQ(image->height, expected.height);
        // Water is the one case that shows entry 1, and its sprite starts at 70; the other cases
        // with a picture show the sprite that starts at 10.
        const uint8_t first = c.shown == 1 ? 70 : 10;
        EXPECT_EQ(PixelAt(*image, 0, 0), first);
        // The bottom right pixel proves that size and row order are right too: 10 + 3 * 2 - 1 =
        // 15, or 70 + 2 * 1 - 1 = 71 for water.
        EXPECT_EQ(PixelAt(*image, image->width - 1, image->height - 1), first + image->width * image->height - 1);
        // Later entries, as a package's reference names them.
        if (c.sprites.size() == 2 && c.shown == 0) {
            // The last argument is the entry to start from. Entry 1 begins with 40, and 2 lies
            // past the last entry, so it gives no image.
            const std::unique_ptr<DisplayImage> second = FirstTableImage(data.data(), data.size(), table, 1);
            ASSERT_TRUE(second);
            EXPECT_EQ(PixelAt(*second, 0, 0), 40);
            EXPECT_FALSE(FirstTableImage(data.data(), data.size(), table, 2));
        }
    }
}

// Counts that cannot be an image table are never taken for one, whatever they claim.
TEST(ObjectPreview, RefusesTablesThatDoNotAccountForTheData)
{
    const Bytes before = Join({Zeros(0x0E), Strings({{0, "Tarmac"}})});
    struct Spoilt {
        const char* name;
        size_t at; // offset from the table's start
        uint32_t value;
    };
    // The offsets follow the table's form: count at 0, pixel byte total at 4, then 16 bytes per
    // entry from 8 on, each beginning with its image's offset. The sprites have 6 + 4 = 10 pixel
    // bytes, so an offset of 11 is outside. The wrapping count is chosen because 0x10000002 * 16
    // is 0x100000020, which in 32 bits leaves 32, the right size for two entries.
    const Spoilt cases[] = {
        {"count too large", 0, 3},
        {"count wrapping 32 bits of entry bytes", 0, 0x10000002u},
        {"count of all ones", 0, 0xFFFFFFFFu},
        {"pixel bytes too few", 4, 1},
        {"pixel bytes of all ones", 4, 0xFFFFFFFFu},
        {"first image not at the start", 8, 1},
        {"second image before the first", 8 + 16, 0xFFFFFFFFu},
        {"second image beyond the pixels", 8 + 16, 11},
    };
    for (const Spoilt& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps exactly one field wrong at a time.
        Bytes data = before;
        AppendSpriteTable(data, {Plain(3, 2, 10), Plain(2, 2, 40)});
        SetU32At(data, before.size() + c.at, c.value);
        tag_IMAGETABLE table;
        EXPECT_FALSE(LocateImageTable(data.data(), data.size(), 5, table));
    }
    // The string table has no end.
    Bytes open = Join({Zeros(0x0E), {0, 'N', 'o', 0}});
    tag_IMAGETABLE table;
    EXPECT_FALSE(LocateImageTable(open.data(), open.size(), 5, table));
    // No data at all must be refused without touching the null pointer.
    EXPECT_FALSE(LocateImageTable(nullptr, 0, 5, table));
}

// Every shortened form of every case, and pseudo-random data as every type: nothing is read
// outside the data (the sanitizer build checks), and whatever is found ends the data exactly.
TEST(ObjectPreview, TruncatedAndRandomDataStayInside)
{
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.name);
        const Bytes whole = DataOf(c);
        for (size_t size = 0; size < whole.size(); ++size) {
            // The shortened data is copied into a buffer of its own, so that a read past its end
            // leaves the buffer instead of landing unnoticed in the rest of whole.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            tag_IMAGETABLE table;
            // Finding a table in cut or random data is allowed; the test only demands that a found
            // one is sound and can be drawn.
            if (LocateImageTable(cut.data(), cut.size(), c.type, table)) {
                ExpectSound(table, cut.size());
                (void)FirstTableImage(cut.data(), cut.size(), table);
            }
        }
    }
    // Sizes run from 101 to 1544 bytes, and the seed is fixed, so a failure can be repeated. Types
    // up to 15 include ones without a layout, and seed % 3 varies the start entry.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Bytes data = RandomBytes(64 + seed * 37, seed);
        for (uint8_t type = 0; type < 16; ++type) {
            tag_IMAGETABLE table;
            if (LocateImageTable(data.data(), data.size(), type, table)) {
                ExpectSound(table, data.size());
                (void)FirstTableImage(data.data(), data.size(), table, seed % 3);
            }
        }
    }
    // A table handed in that does not fit the data shows nothing.
    const Bytes data = DataOf(TableCases().front());
    // Starting 8 bytes before the end leaves room for the two counts but not for two entries or
    // 100 pixel bytes. FirstTableImage therefore has to check the table itself and not rely on its
    // having come from LocateImageTable.
    tag_IMAGETABLE wrong{data.size() - 8, 2, 100};
    EXPECT_FALSE(FirstTableImage(data.data(), data.size(), wrong));
}

namespace {

// Built from a range, not a C string, so zero bytes in a sprite table survive the conversion.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Both arguments go into the text unescaped: images must be a complete JSON array, and an empty
// originalId leaves that field out. Every package gets the same id, so the tests tell them apart
// by path.
std::string PackageJson(const std::string& originalId, const std::string& images)
{
    std::string text = R"({ "id": "someone.scenery_small.thing", "objectType": "scenery_small", )";
    if (!originalId.empty())
        text += R"("originalId": ")" + originalId + R"(", )";
    return text + R"("images": )" + images + R"(, "strings": { "name": { "en-GB": "Thing" } } })";
}

} // namespace

// The preview of each kind of installed object, read through the index as the Objects pane does.
TEST(ObjectPreview, ReadsTheFirstImageOfInstalledObjects)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "loose" / "images");
    const Bytes before = Join({Zeros(0x1C), Strings({{0, "Oak"}}), GroupHeader("SCGTREES")});
    Bytes tree = before;
    AppendSpriteTable(tree, {Plain(3, 2, 10), Plain(2, 2, 40)});
    WriteBytes(dir / "TREE1.DAT", MakeObjectFile(1, "TREE1   ", tree, 1));
    Bytes noImages = before;
    AppendSpriteTable(noImages, {});
    WriteBytes(dir / "BARE.DAT", MakeObjectFile(1, "BARE    ", noImages, 2));
    // Three bytes short, the data no longer matches the pixel total in its table. The header is
    // intact, so the file is still indexed, but its preview must be empty.
    WriteBytes(dir / "BROKEN.DAT", MakeObjectFile(1, "BROKEN  ", Bytes(tree.begin(), tree.end() - 3)));
    // Here the table is the whole file, with no object data before it. The reference [1..2] must
    // lead to the 4 x 1 sprite that starts at 90, not to entry 0.
    Bytes lgx;
    AppendSpriteTable(lgx, {Plain(1, 1, 5), Plain(4, 1, 90)});
    // Not a picture that could be decoded; the preview is expected to hand over the file's bytes
    // as they are.
    const std::string png = "\x89PNG picture bytes";
    WriteZip(dir / "picture.parkobj",
             {{"object.json",
               PackageJson("", R"([{ "path": "images/0.png", "srcX": 2, "srcY": 3, "srcWidth": 4, "srcHeight": 5 }])")},
              {"images/0.png", png}});
    WriteZip(dir / "original.parkobj",
             {{"object.json", PackageJson(OriginalId(1, "TREE1   ", 0), R"(["$RCT2:OBJDATA/TREE1.DAT[1..1]"])")}});
    WriteZip(dir / "missing.parkobj", {{"object.json", PackageJson("", R"(["$RCT2:OBJDATA/NOSUCH.DAT[0]"])")}});
    WriteZip(dir / "lgx.parkobj",
             {{"object.json", PackageJson("", R"(["$LGX:images.dat[1..2]"])")}, {"images.dat", Text(lgx)}});
    WriteZip(dir / "game.parkobj", {{"object.json", PackageJson("", R"(["$CSG1234[0..3]"])")}});
    WriteZip(dir / "none.parkobj", {{"object.json", PackageJson("", "[]")}});
    WriteZip(dir / "gone.parkobj", {{"object.json", PackageJson("", R"([{ "path": "images/0.png" }])")}});
    WriteText(dir / "loose/object.json", PackageJson("", R"(["images/0.png"])"));
    WriteText(dir / "loose/images/0.png", png);
    // The file really exists one level above the package folder, so the empty preview expected for
    // "../escape.png" cannot be put down to an absent file.
    WriteText(dir / "escape.png", png);
    std::filesystem::create_directories(dir.Path() / "sneaky");
    WriteText(dir / "sneaky/object.json", PackageJson("", R"(["../escape.png"])"));

    // Built after all files are written, because the objects come from what the scan finds in the
    // folder at that moment.
    const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({dir.Path().string()});
    ASSERT_TRUE(index);
    // Matches by the end of the path, which is why the two object.json files are asked for with
    // their folder. The size test comes first because the subtraction would wrap for a path
    // shorter than the ending.
    auto previewOf = [&index](const std::string& ending) {
        for (const tag_INSTALLEDOBJECT& object : index->GetObjects())
            if (object.path.size() >= ending.size() &&
                object.path.compare(object.path.size() - ending.size(), ending.size(), ending) == 0)
                return ReadObjectPreview(*index, object);
        ADD_FAILURE() << "no object " << ending;
        // An empty preview lets the test go on after the failure is noted.
        return tag_OBJECTPREVIEW{};
    };

    tag_OBJECTPREVIEW preview = previewOf("TREE1.DAT");
    ASSERT_TRUE(preview.sprite);
    EXPECT_EQ(preview.sprite->width, 3);
    EXPECT_EQ(PixelAt(*preview.sprite, 0, 0), 10);
    EXPECT_TRUE(previewOf("BARE.DAT").Empty());
    EXPECT_TRUE(previewOf("BROKEN.DAT").Empty());

    preview = previewOf("picture.parkobj");
    EXPECT_EQ(Text(preview.picture), png);
    EXPECT_EQ(preview.clipX, 2);
    EXPECT_EQ(preview.clipY, 3);
    EXPECT_EQ(preview.clipWidth, 4);
    EXPECT_EQ(preview.clipHeight, 5);

    preview = previewOf("original.parkobj");
    ASSERT_TRUE(preview.sprite);
    // 40 is the first pixel of entry 1 in TREE1.DAT, so the range [1..1] was followed into the
    // other object's table.
    EXPECT_EQ(PixelAt(*preview.sprite, 0, 0), 40);
    EXPECT_TRUE(previewOf("missing.parkobj").Empty());

    preview = previewOf("lgx.parkobj");
    ASSERT_TRUE(preview.sprite);
    EXPECT_EQ(preview.sprite->width, 4);
    EXPECT_EQ(PixelAt(*preview.sprite, 0, 0), 90);

    EXPECT_TRUE(previewOf("game.parkobj").Empty());
    EXPECT_TRUE(previewOf("none.parkobj").Empty());
    EXPECT_TRUE(previewOf("gone.parkobj").Empty());
    EXPECT_EQ(Text(previewOf("loose/object.json").picture), png);
    EXPECT_TRUE(previewOf("sneaky/object.json").Empty());
}
