// Writes the seed corpora of the fuzz targets: small valid files of each format, made by the
// fixture makers of FuzzFiles.h and by the document itself (a scenery group built, filled with
// fixture files and saved both ways).
//
//   corvane-fuzz-corpus fuzz/corpus
//
// Each target's folder loses its old "seed-" files first; other files in it are kept.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzSupport.h"
#include "container/ChunkCodec.h"
#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"
#include "framework/LittleEndian.h"
#include "support/PngFixtures.h"

namespace {

using fuzz::Bytes;
namespace fs = std::filesystem;

// One corpus file. WriteSeeds puts the bytes in a file called "seed-" plus the name, so a name has
// to be unique within one target's list, or the later seed takes the earlier one's path.
struct Seed {
    std::string name;
    Bytes bytes;
};

// The characters only, without a closing zero. Callers that need a terminator add it as a part of
// its own, as MemberData does.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Joins the parts in order. A braced part such as {2} is one byte of value 2, because vector
// prefers its initializer-list constructor, while Bytes(8, 0) in parentheses is eight zero bytes.
// Swapping the two styles changes the seed without an error.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A linear congruential generator with a fixed start, so the same arguments give the same bytes on
// every machine and in every run.
Bytes Pseudorandom(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Runs of 1 to 40 bytes of a few values, like sprite pixels with transparent stretches.
Bytes Runs(size_t count, uint32_t seed)
{
    Bytes bytes;
    while (bytes.size() < count) {
        seed = seed * 1664525u + 1013904223u;
        // The length comes from bits 8 and up and the value, 0 to 3, from bits 20 and up.
        // Neighbouring runs can draw the same value and join into a longer one. The min below cuts
        // the last run, so the result holds exactly count bytes.
        const size_t run = 1 + (seed >> 8) % 40;
        bytes.insert(bytes.end(), std::min(run, count - bytes.size()), static_cast<uint8_t>((seed >> 20) % 4));
    }
    return bytes;
}

// EncodeChunk works in place: chunk.data goes in as the plain bytes and is read back as the
// encoded ones.
Bytes Encoded(uint8_t encoding, const Bytes& plain)
{
    tag_DATCHUNK chunk{encoding, plain};
    if (!EncodeChunk(chunk))
        fuzz::Fail(__FILE__, __LINE__, "cannot encode a seed");
    return chunk.data;
}

// No two neighbours are equal, so there is nothing for a run-length repeat to shorten.
Bytes AllByteValues()
{
    Bytes bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// Zeros with a marker at every seventh byte, the low byte of its own index: offset 7 holds 7 and
// offset 259 holds 3. Offset 264 is no multiple of 7 and is set apart, only in data long enough to
// have it, so the 28-byte small scenery data goes without.
Bytes FixedData(size_t size)
{
    Bytes fixed(size, 0);
    for (size_t i = 0; i < size; i += 7)
        fixed[i] = static_cast<uint8_t>(i);
    if (size > 264)
        fixed[264] = 40;
    return fixed;
}

// Six values for 3 x 2, one byte a pixel.
const fuzz::SpriteRecipe kPlainSprite{3, 2, 0, 0, 1, {1, 2, 3, 4, 5, 6}};

// The decoded data of a scenery group with something in each section: 270 fixed bytes, three
// strings of which the last is empty, two member headers and three sprites. It serves both as a
// chunk to encode and as the body of the object files.
Bytes SampleGroup()
{
    return fuzz::MakeGroupData(FixedData(270), {{0, "Tree Group"}, {2, "Groupe d'arbres"}, {5, ""}},
                               {fuzz::MakeObjectHeader(1, "TREE1   ", Bytes(40, 1)),
                                fuzz::MakeObjectHeader(0x81, "SCGTREES", Bytes(3, 2))},
                               {fuzz::SampleSprite(6, 5, 1), fuzz::SampleSprite(20, 9, 2), kPlainSprite});
}

// The inputs of ChunkSeeds, each aimed at one habit of the encodings. A repeat control byte covers
// at most 257 - 128 = 129 bytes, so the 300 equal bytes need at least three (129 + 129 + 42). The
// 512 bytes of "all-values" have no equal neighbours and need at least four literals of up to 128.
std::vector<Seed> ChunkPlains()
{
    // After the first ABC, the next six bytes can be one copy from 3 bytes back. That copy
    // overlaps its own output, so it comes out right only when done one byte at a time.
    return {{"text", Text("ABCABCABCDEF")},
            {"runs", Runs(600, 1)},
            {"all-values", Concat({AllByteValues(), AllByteValues()})},
            {"equal-300", Bytes(300, 0x33)},
            {"group-data", SampleGroup()},
            // Long enough that the run-length decoder splits its input into several stretches.
            {"long-runs", Runs(9000, 2)},
            {"long-random", Pseudorandom(4500, 3)}};
}

// Encodings 1 to 3 give bare encoded data for the targets that handle a single encoding. Any other
// value gives each plain text four times, once for each encoding, with the encoding byte in front.
std::vector<Seed> ChunkSeeds(int encoding)
{
    std::vector<Seed> seeds;
    for (const Seed& plain : ChunkPlains()) {
        if (encoding == 1 || encoding == 2 || encoding == 3)
            seeds.push_back({plain.name, Encoded(static_cast<uint8_t>(encoding), plain.bytes)});
        else {
            // Any encoding byte first.
            for (uint8_t code : {0, 1, 2, 3})
                seeds.push_back({plain.name + "-enc" + std::to_string(code),
                                 Concat({{code}, code == 0 ? plain.bytes : Encoded(code, plain.bytes)})});
        }
    }
    // Encoding 4 is one above the highest that exists, so this seed leads straight to the
    // decoder's refusal.
    if (encoding == 0)
        seeds.push_back({"enc4", {4, 0x00, 0x41}});
    return seeds;
}

// A scenery group built as the editor builds one, filled with fixture files and saved as an
// object file and then as a template (which then remembers the object file).
struct SavedByDocument {
    Bytes objectFile;
    Bytes templateFile;
};

// Runs the document through new, fill and save. The two saves differ only in the path they are
// given, and the files are read back once both have succeeded.
SavedByDocument SaveWithTheDocument()
{
    // The chooser is static and has to be in place before OnNewDocument. It answers 7, the type
    // the group files below are made with, so nobody is asked.
    CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
    CPLOVEXDoc document;
    if (!document.OnNewDocument())
        fuzz::Fail(__FILE__, __LINE__, "no new document");
    document.GetStringBlock(1).push_back({0, "Fuzz Group"});
    document.GetStringBlock(1).push_back({1, "Fuzz Gruppe"});
    document.GetStringBlock(2).push_back({3, "second block"});
    std::unique_ptr<CDatHeader> package = ReadPackageObject(fuzz::FixturePath("PKG1.DAT"));
    if (!package)
        fuzz::Fail(__FILE__, __LINE__, "the fixture package does not read");
    package->SetIndex(0);
    // The list takes ownership and package is null afterwards, which is why the index is set
    // before this line.
    document.GetPackageList().push_back(std::move(package));
    // TREE.BMP comes twice on purpose of the list, giving two separate images with the same
    // picture. Each image is constructed with the list's size at that moment, so the numbers
    // follow the order of adding.
    for (const char* bitmap : {"TREE.BMP", "V5TOP.BMP", "TREE.BMP"}) {
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(document.GetImageList().size()));
        if (!image->LoadBitmapFile(fuzz::FixturePath(bitmap)))
            fuzz::Fail(__FILE__, __LINE__, "the fixture bitmap does not import");
        document.GetImageList().push_back(std::move(image));
    }
    SavedByDocument saved;
    // The template remembers the object file's path: one that is the same on every machine.
    const std::string dat = fuzz::FixturePath("DOCGROUP.DAT");
    const std::string dax = fuzz::WorkPath("DOCGROUP.DAX");
    // The || runs the saves from left to right. The object file has to come first, since the
    // template is to hold its path, and a failed first save skips the second.
    if (!document.OnSaveDocument(dat) || !document.OnSaveDocument(dax))
        fuzz::Fail(__FILE__, __LINE__, "the document was not saved");
    saved.objectFile = fuzz::ReadFileOrDie(dat);
    saved.templateFile = fuzz::ReadFileOrDie(dax);
    return saved;
}

// Called for two targets, object_file and document_checks, so a seed added here reaches both
// folders.
std::vector<Seed> ObjectFileSeeds(const SavedByDocument& saved)
{
    std::vector<Seed> seeds;
    const Bytes group = SampleGroup();
    for (uint8_t encoding : {0, 1, 2, 3})
        seeds.push_back({"group-enc" + std::to_string(encoding), fuzz::MakeObjectFile(7, "TREES   ", group, encoding)});
    // 0x87 is type 7 with the top bit set as well.
    seeds.push_back({"group-stock", fuzz::MakeObjectFile(0x87, "SCGTREES", group, 1)});
    // Every section is empty, so only the group's own framing is left in the data.
    seeds.push_back({"group-empty", fuzz::MakeObjectFile(7, "EMPTY   ", fuzz::MakeGroupData({}, {}, {}, {}), 1)});
    seeds.push_back({"small-scenery",
                     fuzz::MakeObjectFile(1, "TREE1   ",
                                          fuzz::MakeSmallSceneryData(FixedData(28), {{0, "Tree"}},
                                                                     {fuzz::SampleSprite(9, 14, 4)}),
                                          2)});
    // The flags are changed after the sprite is made, so the picture stays an ordinary 4 x 4
    // sample and only the flags value, 21 (bits 0, 2 and 4), is unusual.
    fuzz::SpriteRecipe odd = fuzz::SampleSprite(4, 4, 5);
    odd.flags = 21;
    seeds.push_back({"group-odd-sprite", fuzz::MakeObjectFile(7, "ODD     ",
                                                              fuzz::MakeGroupData({}, {{0, "x"}}, {}, {odd}), 1)});
    seeds.push_back({"saved-by-document", saved.objectFile});
    return seeds;
}

std::vector<Seed> PackageSeeds()
{
    std::vector<Seed> seeds;
    // Type 7 is left out here and added below under a name of its own. The last argument, type %
    // 4, cycles through 0 to 3, so type 6 gets 2 and type 9 gets 1.
    for (uint8_t type : {0, 1, 2, 3, 4, 5, 6, 8, 9})
        seeds.push_back({"type" + std::to_string(type),
                         fuzz::MakePackageFile(type, "PACKAGE ", static_cast<uint8_t>(type % 4))});
    seeds.push_back({"type7-refused", fuzz::MakePackageFile(7, "GROUP   ")});
    seeds.push_back({"stock-wall", fuzz::MakePackageFile(0x83, "WALLS   ")});
    // A bitmap among the packages: a well-formed file of the wrong kind. Only its colours and its
    // single pixel are given; the rest stays at the recipe's defaults.
    fuzz::BmpRecipe bitmap;
    bitmap.colours = {0, 0xFFFFFF};
    bitmap.pixels = {1};
    seeds.push_back({"bitmap", fuzz::MakeBmp(bitmap)});
    return seeds;
}

// Bodies made from recipes, from one that names all the fixture files down to one without any, and
// last the template the document saved itself.
std::vector<Seed> TemplateSeeds(const SavedByDocument& saved)
{
    using fuzz::FixturePath;
    std::vector<Seed> seeds;
    fuzz::TemplateRecipe group;
    group.fixed = FixedData(270);
    group.strings[0] = {{0, "Fuzz Group"}, {2, "Groupe"}};
    group.strings[1] = {{1, "zweite"}};
    group.strings[2] = {{4, std::string(255, 'x')}};
    for (const fuzz::FixtureFile& file : fuzz::FixtureFiles()) {
        // Refused packages go to the package paths as well, so the template names files that a
        // reader has to turn down. Fixtures of any other role land among the images.
        const bool dat = file.role == fuzz::FixtureRole::Package || file.role == fuzz::FixtureRole::RefusedPackage;
        (dat ? group.packagePaths : group.imagePaths).push_back(FixturePath(file.name));
    }
    // These two are added by hand after the fixtures, so each list ends with its missing file,
    // after the ones that were made.
    group.packagePaths.push_back(FixturePath("MISSING.DAT"));
    group.imagePaths.push_back(FixturePath("MISSING.BMP"));
    group.objectPath = "/home/user/ObjData/FUZZ.DAT";
    seeds.push_back({"group-all-fixtures", fuzz::MakeTemplateFile(fuzz::MakeTemplateBody(group))});

    fuzz::TemplateRecipe plain;
    plain.packagePaths = {FixturePath("PKG0.DAT")};
    plain.imagePaths = {FixturePath("TREE.BMP")};
    seeds.push_back({"group-one-each", fuzz::MakeTemplateFile(fuzz::MakeTemplateBody(plain))});

    // Only flags and one string are set; no package or image path is added.
    fuzz::TemplateRecipe stock;
    stock.flags = 0x87;
    stock.strings[0] = {{0, "Stock"}};
    seeds.push_back({"group-stock", fuzz::MakeTemplateFile(fuzz::MakeTemplateBody(stock))});

    fuzz::TemplateRecipe small;
    small.flags = 0x01;
    // The size of the fixed data goes with the type: 28 bytes for type 1 and 270 for a group, the
    // same sizes as in the table of MemberData.
    small.fixed = FixedData(28);
    small.strings[0] = {{0, "Small"}};
    small.imagePaths = {FixturePath("V5TOP.BMP")};
    seeds.push_back({"small-scenery", fuzz::MakeTemplateFile(fuzz::MakeTemplateBody(small))});

    seeds.push_back({"saved-by-document", saved.templateFile});
    return seeds;
}

// Used for bitmap_read and again for bitmap_import, where the PNG seeds join these.
std::vector<Seed> BitmapSeeds()
{
    std::vector<Seed> seeds;
    fuzz::BmpRecipe game;
    game.width = 12;
    game.height = 10;
    game.colours = fuzz::GamePaletteColours();
    game.pixels = fuzz::SamplePicture(12, 10, 1).pixels;
    seeds.push_back({"game-palette", fuzz::MakeBmp(game)});

    // A copy of the first recipe, so the picture and palette stay the same and only the row order
    // and header differ. 124 and 108 bytes are the sizes of the V5 and V4 info headers.
    fuzz::BmpRecipe topDown = game;
    topDown.topDown = true;
    topDown.infoHeaderSize = 124;
    seeds.push_back({"top-down-v5", fuzz::MakeBmp(topDown)});

    fuzz::BmpRecipe v4 = game;
    v4.infoHeaderSize = 108;
    seeds.push_back({"v4", fuzz::MakeBmp(v4)});

    // BMP rows are padded to a multiple of four bytes. At one byte a pixel, widths 1, 3, 5 and 7
    // need 3, 1, 3 and 1 bytes of padding.
    for (int width : {1, 3, 5, 7}) {
        fuzz::BmpRecipe narrow;
        narrow.width = width;
        narrow.height = 3;
        // Three colours for pixel values 0 to 3. At width 1 there are just three pixels, 0, 1 and
        // 2, so the value without a colour first turns up at width 3.
        narrow.colours = {0x000000, 0xFFFFFF, 0xFF0000};
        // Pixel value 3 has no colour table entry.
        for (int i = 0; i < width * 3; ++i)
            narrow.pixels.push_back(static_cast<uint8_t>(i % 4));
        seeds.push_back({"width" + std::to_string(width), fuzz::MakeBmp(narrow)});
    }

    // Both colours are black and each pixel uses entry 1, so the picture is black although no
    // pixel value is 0.
    fuzz::BmpRecipe black;
    black.width = 4;
    black.height = 4;
    black.colours = {0x000000, 0x000000};
    black.pixels.assign(16, 1);
    seeds.push_back({"all-black", fuzz::MakeBmp(black)});

    // The two set pixels are the ends of the first row, columns 0 and 299, so the used part is 300
    // wide and trimming empty columns could not make it narrower.
    fuzz::BmpRecipe wide;
    wide.width = 300;
    wide.height = 2;
    wide.colours = {0x000000, 0x3F5353};
    wide.pixels.assign(600, 0);
    wide.pixels[0] = 1;
    wide.pixels[299] = 1;
    seeds.push_back({"too-wide", fuzz::MakeBmp(wide)});

    for (uint16_t bits : {1, 4, 24, 32}) {
        fuzz::BmpRecipe other;
        other.width = 3;
        other.height = 2;
        other.bitsPerPixel = bits;
        // Depths of 1 and 4 bits index a colour table; pixels of 24 and 32 bits hold their colour
        // themselves.
        if (bits <= 4)
            other.colours = {0x000000, 0xFFFFFF};
        seeds.push_back({"bits" + std::to_string(bits), fuzz::MakeBmp(other)});
    }
    return seeds;
}

// PNG files of each colour type and depth, a palette one with tRNS, an interlaced one, one made
// by another writer (many small IDAT chunks) and one too wide for a sprite.
std::vector<Seed> PngSeeds()
{
    std::vector<Seed> seeds;
    // Builds a recipe with made-up samples. The caller adds what the colour type still needs, such
    // as the palette.
    auto recipe = [](int colourType, int bitDepth, int width, int height) {
        pngtest::PngRecipe s;
        s.width = width;
        s.height = height;
        s.colourType = colourType;
        s.bitDepth = bitDepth;
        // A palette pixel is one sample, an index; the other colour types get their count from
        // ChannelsOf.
        const int channels = colourType == PNG_COLOR_TYPE_PALETTE ? 1 : pngtest::ChannelsOf(colourType);
        const uint32_t top = (1u << bitDepth) - 1;
        // Samples are interleaved, width x height x channels of them. The multiplication wraps at
        // 32 bits, which scatters the values, and the remainder keeps each within the bit depth: 0
        // to 1 at depth 1, 0 to 65535 at depth 16.
        for (int i = 0; i < width * height * channels; ++i)
            s.samples.push_back(static_cast<uint16_t>((static_cast<uint32_t>(i) * 2654435761u >> 7) % (top + 1)));
        return s;
    };
    for (int depth : {1, 2, 4, 8}) {
        pngtest::PngRecipe palette = recipe(PNG_COLOR_TYPE_PALETTE, depth, 7, 5);
        // One entry for each value the depth allows, so no sample points past the palette: 4
        // entries at depth 2, 256 at depth 8. The casts wrap the colours, so i = 8 gives 8 * 37 =
        // 296, stored as 40.
        for (int i = 0; i < (1 << depth); ++i)
            palette.palette.push_back(pngtest::Rgb{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91),
                                                   static_cast<uint8_t>(255 - i * 13)});
        // Shorter than the palette on purpose: PNG treats entries without an alpha value as
        // opaque. Entry 0 is clear, 1 opaque and 2 partly clear.
        if (depth == 8)
            palette.paletteAlpha = {0, 255, 100};
        seeds.push_back({"palette" + std::to_string(depth), pngtest::WritePng(palette)});
    }
    for (int depth : {1, 2, 4, 8, 16})
        seeds.push_back({"grey" + std::to_string(depth), pngtest::WritePng(recipe(PNG_COLOR_TYPE_GRAY, depth, 6, 4))});
    // PNG allows the alpha and RGB colour types at 8 and 16 bits only, while plain grey above also
    // takes 1, 2 and 4.
    for (int depth : {8, 16}) {
        seeds.push_back({"grey-alpha" + std::to_string(depth),
                         pngtest::WritePng(recipe(PNG_COLOR_TYPE_GRAY_ALPHA, depth, 5, 4))});
        seeds.push_back({"rgb" + std::to_string(depth), pngtest::WritePng(recipe(PNG_COLOR_TYPE_RGB, depth, 5, 4))});
        seeds.push_back({"rgba" + std::to_string(depth), pngtest::WritePng(recipe(PNG_COLOR_TYPE_RGB_ALPHA, depth, 5, 4))});
    }
    // The key is the colour of the first pixel, its three samples in order, so at least one pixel
    // is sure to match it.
    pngtest::PngRecipe keyed = recipe(PNG_COLOR_TYPE_RGB, 8, 4, 4);
    keyed.colourKey = png_color_16{0, keyed.samples[0], keyed.samples[1], keyed.samples[2], 0};
    seeds.push_back({"rgb-colour-key", pngtest::WritePng(keyed)});
    // Interlacing works in 8 x 8 tiles. Nine pixels reach one past a tile each way, so the passes
    // also cover tiles that are cut off.
    pngtest::PngRecipe interlaced = recipe(PNG_COLOR_TYPE_RGB_ALPHA, 8, 9, 9);
    interlaced.interlaced = true;
    seeds.push_back({"interlaced", pngtest::WritePng(interlaced)});
    seeds.push_back({"small-idat-chunks", pngtest::AssemblePng(recipe(PNG_COLOR_TYPE_RGB_ALPHA, 8, 6, 6), 9)});
    pngtest::PngRecipe wide = recipe(PNG_COLOR_TYPE_GRAY, 1, 300, 2);
    seeds.push_back({"too-wide", pngtest::WritePng(wide)});
    return seeds;
}

// PNG files to read, which also describe display images to write (see fuzz/FuzzPngRead.cpp): a
// width, a height, padding and palette, the offsets, then palette and pixel bytes.
std::vector<Seed> PngReadSeeds()
{
    std::vector<Seed> seeds = PngSeeds();
    // Width and height are stored less one, so a byte can name 1 to 256. With layout, variant and
    // two 32-bit offsets the header is 12 bytes long, and palette and pixel bytes follow.
    auto image = [](uint8_t width, uint8_t height, uint8_t layout, uint8_t variant, int32_t x, int32_t y,
                    const Bytes& rest) {
        Bytes bytes = {static_cast<uint8_t>(width - 1), static_cast<uint8_t>(height - 1), layout, variant};
        // The cast keeps the bit pattern of a negative offset: -3 is written as 0xFFFFFFFD.
        PutU32(bytes, static_cast<uint32_t>(x));
        PutU32(bytes, static_cast<uint32_t>(y));
        return Concat({bytes, rest});
    };
    // The next seeds work out as follows. 0x0B is 3 bytes of padding and palette 1, so 13 + 3
    // bytes in 4 rows take 64 of the 80 given. 0x11 is 1 byte of padding and palette 2, so 768
    // palette bytes are followed by 16, of which 3 rows of 5 take 15.
    const Bytes pixels = fuzz::SamplePicture(9, 6, 3).pixels;
    // layout: row padding in the low three bits, then the palette (0 none, 1 the game's, 2 from
    // the bytes), and the top bit for an image the writer must refuse.
    seeds.push_back({"image-9x6", image(9, 6, 0x00, 0, -3, 7, pixels)});
    seeds.push_back({"image-padded-game-palette", image(13, 4, 0x0B, 0, 120, -40, Runs(80, 5))});
    seeds.push_back({"image-own-palette", image(4, 3, 0x11, 0, 0, 0, Pseudorandom(3 * 256 + 16, 7))});
    seeds.push_back({"image-64x64", image(64, 64, 0x07, 0, INT32_MIN, INT32_MAX, Runs(500, 9))});
    // This seed and the next set the layout's top bit, and their variant bytes, 1 and 0, tell the
    // two refusals apart.
    seeds.push_back({"image-short-pixels", image(3, 3, 0x80, 1, 1, 1, {1, 2, 3})});
    seeds.push_back({"image-narrow-stride", image(5, 2, 0x80, 0, 1, 1, {4, 5})});
    return seeds;
}

// Four bytes, width before height, low byte first: 383 becomes 7F 01. Only the low 16 bits of each
// value are kept.
Bytes SizeHeader(int width, int height)
{
    Bytes bytes;
    PutU16(bytes, static_cast<uint16_t>(width));
    PutU16(bytes, static_cast<uint16_t>(height));
    return bytes;
}

// The scanline data start with a two-byte offset for each row. In "empty-row" the offsets are 6,
// 10 and 12: row 0 has one run of 7 and 8 at column 0, row 1 a last run of length 0, and row 2 a
// single 9 at column 2.
std::vector<Seed> ScanlineSeeds()
{
    std::vector<Seed> seeds;
    for (auto [w, h] : {std::pair{6, 5}, {20, 9}, {31, 27}, {1, 1}, {140, 3}}) {
        const Bytes data = fuzz::ScanlinesOf(fuzz::SamplePicture(w, h, static_cast<unsigned>(w)));
        seeds.push_back({std::to_string(w) + "x" + std::to_string(h), Concat({SizeHeader(w, h), data})});
    }
    // An empty row (80 00) between two rows with runs.
    seeds.push_back({"empty-row", Concat({SizeHeader(3, 3), {6, 0, 10, 0, 12, 0, 0x82, 0, 7, 8, 0x80, 0, 0x81, 2, 9}})});
    // Opaque stretches near the widest the form takes, as a one-row picture: columns 10-265 (its
    // runs split so that the last starts at column 255), 0-381 (the longest stretch that fits) and
    // 0-382 (refused).
    for (auto [first, last] : {std::pair{10, 265}, {0, 381}, {0, 382}}) {
        // Here plain pixels follow the size, one byte each, not scanlines. A run's start column is
        // one byte, at most 255, and its length seven bits, at most 127, so the last column a run
        // can reach is 255 + 126 = 381. Column 382 is therefore the first that cannot be stored.
        Bytes row(static_cast<size_t>(last + 1), 0);
        std::fill(row.begin() + first, row.end(), uint8_t{0x6A});
        seeds.push_back({"stretch-" + std::to_string(first) + "-" + std::to_string(last),
                         Concat({SizeHeader(last + 1, 1), row})});
    }
    return seeds;
}

// A size, a byte that says how the sprite is stored, then its data. The byte is 0 or 4 before
// scanlines and 2 before plain pixels.
std::vector<Seed> DisplaySeeds()
{
    std::vector<Seed> seeds;
    for (auto [w, h] : {std::pair{6, 5}, {31, 27}, {5, 1}}) {
        const Bytes data = fuzz::ScanlinesOf(fuzz::SamplePicture(w, h, static_cast<unsigned>(h)));
        seeds.push_back({"scanlines-" + std::to_string(w) + "x" + std::to_string(h),
                         Concat({SizeHeader(w, h), {0}, data})});
    }
    seeds.push_back({"scanlines-first-frame", Concat({SizeHeader(6, 5), {4}, fuzz::ScanlinesOf(fuzz::SamplePicture(6, 5, 9))})});
    seeds.push_back({"plain-3x2", Concat({SizeHeader(3, 2), {2}, {1, 2, 3, 4, 5, 6}})});
    // 5 x 3 needs 15 pixels and gets three, so the data end within the first row.
    seeds.push_back({"plain-short", Concat({SizeHeader(5, 3), {2}, {1, 2, 3}})});
    // After the byte 3 come four bytes of flags, 21 with the low byte first, and then the six
    // pixels.
    seeds.push_back({"flags21", Concat({SizeHeader(3, 2), {3, 21, 0, 0, 0}, {1, 2, 3, 4, 5, 6}})});
    return seeds;
}

// A slot byte, then bytes: texts of every slot as the encoder stores them, stored forms it does
// not write (0xFF codes of page bytes, code-page pairs without 0xFF, damaged codes), and UTF-8.
std::vector<Seed> TextSeeds()
{
    // The index is the slot, so the order matters. Some literals are split in two because a hex
    // escape takes in as many hex digits as follow: \xB1 directly before "ales" would swallow the
    // a.
    static const char* const kTexts[16] = {
        "Tree Group", "Trees & Shrubs", "Groupe d'arbres \xC3\xA9t\xC3\xA9", "B\xC3\xA4ume und Str\xC3\xA4ucher",
        "\xC3\x81rboles y se\xC3\xB1" "ales", "Alberi citt\xC3\xA0", "Bomen \xC3\xA9\xC3\xA9n", "Tr\xC3\xA4" "d \xC3\xA5\xC3\xB6",
        // 木のグループ, 나무 그룹, 树木组, 樹木組
        "\xE6\x9C\xA8\xE3\x81\xAE\xE3\x82\xB0\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\x97 Trees",
        "\xEB\x82\x98\xEB\xAC\xB4 \xEA\xB7\xB8\xEB\xA3\xB9", "\xE6\xA0\x91\xE6\x9C\xA8\xE7\xBB\x84",
        "\xE6\xA8\xB9\xE6\x9C\xA8\xE7\xB5\x84",
        // Ł Ś Ż, ✓ ❌, € “
        "Drzewa \xC5\x81\xC5\x9A\xC5\xBB", "\xC3\x81rvores \xE2\x9C\x93\xE2\x9D\x8C", "Stromy \xE2\x82\xAC",
        "Puut \xE2\x80\x9C" "1\x7B\xC2\x8A",
    };
    std::vector<Seed> seeds;
    for (unsigned slot = 0; slot < 16; ++slot) {
        // Fresh for each slot, so nothing of one text can carry over into the next seed.
        std::string stored;
        char32_t refused = 0;
        if (!EncodeGameText(slot, kTexts[slot], stored, refused))
            fuzz::Fail(__FILE__, __LINE__, "a seed text cannot be stored in slot " + std::to_string(slot));
        seeds.push_back({"slot" + std::to_string(slot), Concat({{static_cast<uint8_t>(slot)}, Text(stored)})});
    }
    // The bytes after each 0xFF go in pairs: 00 41, 01 04, 4E 00 and 00 FF. The final 0xFF is thus
    // the second byte of the last code and not the start of another.
    seeds.push_back({"slot0-codes", {0, 'A', 0xFF, 0x00, 0x41, 0xFF, 0x01, 0x04, 0xFF, 0x4E, 0x00, 0xFF, 0x00, 0xFF}});
    // The last 0xFF has one byte after it where a code needs two.
    seeds.push_back({"slot2-cut-code", {2, 'a', 'b', 0xFF, 0x00}});
    seeds.push_back({"slot3-zero", {3, 'a', 0x00, 'b', 0xFF, 0x00, 0x00}});
    // 0xF0 is slot 240, far above the sixteen slots that have texts here.
    seeds.push_back({"slot240", {0xF0, 'H', 'i', 0xB5, 0xFF, 0x20, 0xAC}});
    // Shift-JIS pairs without 0xFF, an NEC duplicate, a code split into two ASCII characters.
    seeds.push_back({"slot8-raw-pairs", {8, 0x88, 0x9F, 0x88, 0xA0, 0xB1, 0xFF, 0xED, 0x40, 0xFF, 0x41, 0x42}});
    // 0x88 opens a two-byte Shift-JIS character, but a 0xFF comes where its second byte should be.
    // The text then ends with a code that is cut after one byte.
    seeds.push_back({"slot8-lone-lead", {8, 'x', 0x88, 0xFF, 0x00, 0x00, 0xFF, 0x88}});
    seeds.push_back({"slot9-raw-pair", {9, 0xB0, 0xA1, 0xFF, 0xB0, 0xA1, 0x80}});
    seeds.push_back({"slot10-euro", {10, 0x80, 0xFF, 0xB0, 0xA1, 0xFF, 0x00, 0x80}});
    seeds.push_back({"slot11-raw-pair", {11, 0xA4, 0x40, 0xFF, 0xA4, 0x40, 0xFF, 0xF9, 0xFE}});
    // UTF-8 for the encoder: CJK in a single-byte slot, ÿ and U+FFFD, a malformed sequence.
    seeds.push_back({"utf8-cjk-slot0", Concat({{0}, Text("Tree \xE6\x9C\xA8")})});
    seeds.push_back({"utf8-refused-slot8", Concat({{8}, Text("\xE6\x9C\xA8\xC3\xBF\xEF\xBF\xBD")})});
    // After a valid character come C0 AF, an overlong form of a slash, and ED A0 80, an encoded
    // surrogate. UTF-8 permits neither.
    seeds.push_back({"utf8-malformed-slot5", Concat({{5}, Text("ok \xC3\xA9 \xC0\xAF \xED\xA0\x80")})});
    return seeds;
}

std::string ObjectJson(const std::string& id, const std::string& type, const std::string& originalId,
                       const std::string& englishName)
{
    std::string text = "{\n  \"id\": \"" + id + "\",\n  \"authors\": [\"Someone\"],\n";
    if (!originalId.empty())
        text += "  \"originalId\": \"" + originalId + "\",\n";
    // The properties hold a "name" too, ahead of the real one under "strings". A reader that takes
    // the first "name" it meets ends up with "decoy".
    text += "  \"objectType\": \"" + type + "\",\n  \"properties\": { \"name\": \"decoy\", \"price\": 12.5 },\n";
    text += "  \"strings\": { \"name\": { \"en-GB\": \"" + englishName + "\", \"fr-FR\": \"Nom\" } }\n}\n";
    return text;
}

// Object data of a type with a primary scenery group: zeroed fixed data, a string table and the
// group's header (all 0xFF when group8 is nullptr), then an empty sprite table.
Bytes MemberData(uint8_t type, const std::string& englishName, const char* group8)
{
    // Sizes of the fixed data, indexed by type, so type must be 0 to 9.
    static const size_t kFixed[10] = {0x1C2, 0x1C, 0x1A, 0x0E, 0x0C, 0x0E, 0x0E, 0x10E, 0x08, 0x10};
    Bytes data(kFixed[type], 0);
    std::string stored;
    char32_t refused = 0;
    if (!EncodeGameText(0, englishName, stored, refused))
        fuzz::Fail(__FILE__, __LINE__, "a seed name cannot be stored");
    // The string table: language 0 and the name, language 2 and "Nom", each text closed by a zero,
    // then 0xFF as the end of the table. The stored text comes without a terminator, hence the
    // zero in front of the 2.
    data = Concat({data, {0}, Text(stored), {0, 2}, Text("Nom"), {0, 0xFF}});
    const Bytes group = group8 ? fuzz::MakeObjectHeader(0x07, group8, Bytes(8, 1)) : Bytes(16, 0xFF);
    data = Concat({data, group});
    // The number of sprites and the size of their data, both zero. They have to stay the last
    // eight bytes, because withImages cuts off exactly that many to put a filled table there.
    PutU32(data, 0);
    PutU32(data, 0);
    return data;
}

// A type byte, then object data of that type whose image table holds a plain and a scanline
// sprite; a ride's and a large scenery's with parts of their own before the table.
std::vector<Seed> ImageTableSeeds()
{
    std::vector<Seed> seeds;
    const Bytes scanline = {0x02, 0x00, 0x82, 0x00, 0x07, 0x08}; // one row: one run of two pixels
    // Replaces the empty sprite table at the end of data by one with two sprites. Data is a copy,
    // and it must end in those eight bytes.
    auto withImages = [&scanline](Bytes data) {
        data.resize(data.size() - 8);
        PutU32(data, 2);
        PutU32(data, static_cast<uint32_t>(6 + scanline.size()));
        // The plain sprite is 3 x 2 at offset 0 and fills six bytes, so the scanline sprite, 2 x
        // 1, starts at offset 6. A change to the first one's size moves the second's offset and
        // the total written above.
        const struct {
            uint32_t offset;
            uint16_t width, height, flags;
        } entries[] = {{0, 3, 2, 1}, {6, 2, 1, 5}};
        // Each entry takes 4 + 2 + 2 + 4 + 4 = 16 bytes. The pixel data begin only after both
        // entries, and the offsets count from there.
        for (const auto& entry : entries) {
            PutU32(data, entry.offset);
            PutU16(data, entry.width);
            PutU16(data, entry.height);
            PutU32(data, 0);
            PutU32(data, entry.flags);
        }
        return Concat({data, {10, 11, 12, 13, 14, 15}, scanline});
    };
    for (const uint8_t type : {1, 3, 4, 6})
        seeds.push_back(
            {"type-" + std::to_string(type), Concat({{type}, withImages(MemberData(type, "Thing", "SCGTREES"))})});
    Bytes large = MemberData(2, "Castle", "SCGCASTL");
    // The extra part goes in front of the last eight bytes, so the empty sprite table stays at the
    // end for withImages to replace.
    large.insert(large.end() - 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    seeds.push_back({"large-scenery", Concat({{2}, withImages(large)})});
    // Built by hand, since a ride has three string tables: "Coaster", "Fast" and one that is only
    // its 0xFF end mark. Four more bytes follow, then the empty sprite table.
    Bytes ride(0x1C2, 0);
    ride = Concat({ride, {0}, Text("Coaster"), {0, 0xFF, 0}, Text("Fast"), {0, 0xFF, 0xFF, 1, 2, 3, 4}, Bytes(8, 0)});
    seeds.push_back({"ride", Concat({{0}, withImages(ride)})});
    // Type 12 lies beyond the ten known types, so there is no layout to follow to the table; the
    // bytes before it are noise.
    seeds.push_back({"unknown-type", Concat({{12}, withImages(Concat({Pseudorandom(20, 7), Bytes(8, 0)}))})});
    return seeds;
}

// A kind byte (see fuzz/FuzzObjectIndex.cpp), then the file or text.
std::vector<Seed> ObjectIndexSeeds()
{
    // The target picks its path by this first byte, so a number that no longer agrees with it
    // turns the seed into one of another kind.
    enum : uint8_t { kJsonText = 0, kJsonFile = 1, kParkObj = 2, kDat = 3, kJsonInParkObj = 4, kStoredJsonInParkObj = 9 };
    const std::string tree = ObjectJson("rct2.scenery_small.tree1", "scenery_small", "00000001|TREE1   |A1B2C3D4",
                                        "Tree \\u00e9 \\ud83c\\udf33 \xE6\x9C\xA8");
    const std::string group = ObjectJson("me.scenery_group.trees", "scenery_group", "00000087|scgtrees|0badcafe",
                                         "Trees");
    const std::string bare = "{\"id\":\"x\"}";
    std::vector<Seed> seeds = {
        {"json-text", Concat({{kJsonText}, Text(tree)})},
        {"json-text-bare", Concat({{kJsonText}, Text(bare)})},
        {"json-file", Concat({{kJsonFile}, Text(group)})},
        {"json-in-parkobj", Concat({{kJsonInParkObj}, Text(tree)})},
        {"json-in-parkobj-stored", Concat({{kStoredJsonInParkObj}, Text(group)})},
    };
    for (bool deflated : {true, false}) {
        const std::string path = fuzz::WorkPath("SEED.parkobj");
        // Both passes use the same path, so the archive of the pass before is removed first.
        // Removing a file that is not there is no error.
        fs::remove(path);
        fuzz::WriteParkObj(path, deflated ? tree : bare, deflated);
        seeds.push_back({deflated ? "parkobj" : "parkobj-stored", Concat({{kParkObj}, fuzz::ReadFileOrDie(path)})});
    }
    // The types that carry a primary group. The loop further down takes 0, 5, 7, 8 and 9 without
    // one, so together each type from 0 to 9 comes once and no two "dat-type" names clash.
    for (uint8_t type : {1, 2, 3, 4, 6})
        seeds.push_back({"dat-type" + std::to_string(type),
                         Concat({{kDat}, fuzz::MakeObjectFile(type, "MEMBER  ", MemberData(type, "Member \xC5\x81", "SCGTREES"),
                                                             static_cast<uint8_t>(type % 4))})});
    seeds.push_back({"dat-no-group", Concat({{kDat}, fuzz::MakeObjectFile(1, "LONELY  ", MemberData(1, "Lonely", nullptr), 1)})});
    for (uint8_t type : {0, 5, 7, 8, 9})
        seeds.push_back({"dat-type" + std::to_string(type),
                         Concat({{kDat}, fuzz::MakeObjectFile(type, "OTHER   ", MemberData(type, "Other", nullptr), 1)})});
    return seeds;
}

// Packages opened as documents: 0 loose object.json, 1 a .parkobj, 2 object.json packed with images.
std::vector<Seed> PackageOpenSeeds()
{
    enum : uint8_t { kLooseJson = 0, kParkObj = 1, kJsonInParkObj = 2 };
    const std::string group =
        "{\"id\":\"ann.scenery_group.trees\",\"authors\":[\"Ann\"],\"version\":\"1.0\","
        "\"originalId\":\"00000087|TREES   |0BADCAFE\",\"sourceGame\":\"custom\",\"objectType\":\"scenery_group\","
        "\"properties\":{\"entries\":[\"$DAT:00000001|TREE1   \",\"rct2.peep_animations.entertainer_panda\","
        "\"rct2.scenery_small.tic\"],\"priority\":40},"
        "\"images\":[{\"path\":\"images/0.png\",\"x\":0,\"y\":0,\"palette\":\"keep\"},{\"path\":\"images/1.png\"}],"
        "\"strings\":{\"name\":{\"en-GB\":\"Trees\",\"fr-FR\":\"Arbres\",\"ja-JP\":\"\u6728\",\"ru-RU\":\"x\"}}}";
    std::vector<Seed> seeds = {
        {"loose-json", Concat({{kLooseJson}, Text(group)})},
        {"json-in-parkobj", Concat({{kJsonInParkObj}, Text(group)})},
        {"json-in-parkobj-bare", Concat({{kJsonInParkObj},
                                         Text("{\"id\":\"x\",\"objectType\":\"scenery_group\","
                                              "\"images\":[\"images/0.png\"]}")})},
    };
    const std::string small =
        "{\"id\":\"ann.scenery_small.oak\",\"objectType\":\"scenery_small\",\"properties\":{\"price\":12,"
        "\"removalPrice\":-3,\"cursor\":\"CURSOR_TREE_DOWN\",\"height\":40,\"shape\":\"2/4+D\",\"isRotatable\":true,"
        "\"isAnimated\":true,\"numFrames\":2,\"frameOffsets\":[0,1],\"sceneryGroup\":\"TREES\"},"
        "\"images\":[{\"path\":\"images/0.png\"},{\"path\":\"images/1.png\",\"x\":-15,\"y\":-30}],"
        "\"strings\":{\"name\":{\"en-GB\":\"Oak\"}}}";
    seeds.push_back({"small-scenery-in-parkobj", Concat({{kJsonInParkObj}, Text(small)})});
    const std::string path = fuzz::WorkPath("SEED.parkobj");
    // ObjectIndexSeeds leaves an archive at this same path, so it has to go before the new one is
    // written.
    fs::remove(path);
    fuzz::WriteParkObj(path, group, true);
    seeds.push_back({"parkobj", Concat({{kParkObj}, fuzz::ReadFileOrDie(path)})});
    return seeds;
}

// Replaces the seeds of one target and prints their number and total size.
void WriteSeeds(const fs::path& root, const std::string& target, const std::vector<Seed>& seeds)
{
    const fs::path folder = root / target;
    // Makes missing parent folders too and accepts a folder that is already there, so a first run
    // needs no preparation.
    fs::create_directories(folder);
    // Old seeds go before new ones are written, or a renamed or dropped seed would stay in the
    // corpus. The rfind from position 0 tests for the prefix only, so inputs under other names are
    // left alone, as are subfolders.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("seed-", 0) == 0)
            fs::remove(entry.path());
    size_t bytes = 0;
    for (const Seed& seed : seeds) {
        fuzz::WriteFileOrDie((folder / ("seed-" + seed.name)).string(), seed.bytes);
        bytes += seed.bytes.size();
    }
    std::printf("%-16s %3zu seeds, %7zu bytes\n", target.c_str(), seeds.size(), bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER (fuzz/corpus)\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    fuzz::CFuzzMessages::Install();
    // Called for its effect, since the result is not used. It has to come before the document is
    // saved and the seeds are made, as both work with fixture paths.
    fuzz::FixtureFolder();
    // Saved once and shared, so the object file and template seeds come from the same document.
    const SavedByDocument saved = SaveWithTheDocument();

    WriteSeeds(root, "chunk_decode", ChunkSeeds(0));
    WriteSeeds(root, "chunk_rle", ChunkSeeds(1));
    WriteSeeds(root, "chunk_repeat", ChunkSeeds(2));
    WriteSeeds(root, "chunk_rotate", ChunkSeeds(3));
    WriteSeeds(root, "object_file", ObjectFileSeeds(saved));
    WriteSeeds(root, "package_object", PackageSeeds());
    WriteSeeds(root, "template_file", TemplateSeeds(saved));
    WriteSeeds(root, "document_checks", ObjectFileSeeds(saved));
    WriteSeeds(root, "bitmap_read", BitmapSeeds());
    // The bitmap and PNG lists both have a seed called "too-wide". The "png-" prefix keeps them
    // apart in the one folder they share here.
    std::vector<Seed> pictures = BitmapSeeds();
    for (Seed& png : PngSeeds())
        pictures.push_back({"png-" + png.name, std::move(png.bytes)});
    WriteSeeds(root, "bitmap_import", pictures);
    WriteSeeds(root, "scanlines", ScanlineSeeds());
    WriteSeeds(root, "sprite_display", DisplaySeeds());
    WriteSeeds(root, "png_import", PngSeeds());
    WriteSeeds(root, "png_read", PngReadSeeds());
    WriteSeeds(root, "text_codec", TextSeeds());
    WriteSeeds(root, "object_index", ObjectIndexSeeds());
    WriteSeeds(root, "package_open", PackageOpenSeeds());
    WriteSeeds(root, "image_table", ImageTableSeeds());
    return 0;
}
