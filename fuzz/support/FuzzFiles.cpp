/*
 * Assembles object, template, bitmap and Zip-based files byte by byte, and repairs length and
 * checksum fields in fuzzed ones. The data makers append their tables in a fixed order after a
 * resized block; MakeObjectFile wraps such plain data in a header and an encoded chunk, while a
 * template goes from MakeTemplateBody to MakeTemplateFile. An object's checksum covers its plain
 * data, a template's covers the encoded bytes. MakeFixture ties the makers to fixed names, and the
 * first FixtureFolder call writes those files to disk. A chunk that cannot be encoded or a file
 * that cannot be written ends the run through Fail.
 */
#include "FuzzFiles.h"

#include <cstring>
#include <filesystem>

#include <minizip/zip.h>
#include <zlib.h>

#include "FuzzSupport.h"
#include "container/ChunkCodec.h"
#include "container/tag_DATHEADER.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "framework/Files.h"
#include "framework/LittleEndian.h"
#include "sprites/GamePalette.h"
#include "sprites/Scanlines.h"

namespace fuzz {

namespace {

// The header is followed by one encoding byte and a four-byte length, so with a 16-byte header the
// encoded data starts at offset 21.
constexpr size_t kChunkStart = tag_DATHEADER::kSize + 5;
constexpr size_t kGroupFixed = 270;
constexpr size_t kSmallSceneryFixed = 28;

// Each entry is a language byte, the text and a zero byte, and 0xFF closes the table, so an empty
// list still gives one byte. Language 0 with the text "Hi" becomes 00 48 69 00 FF.
void AppendStringTable(Bytes& out, const std::vector<StringRecipe>& strings)
{
    for (const StringRecipe& element : strings) {
        out.push_back(element.language);
        out.insert(out.end(), element.text.begin(), element.text.end());
        out.push_back(0);
    }
    out.push_back(0xFF);
}

void AppendSpriteTable(Bytes& out, const std::vector<SpriteRecipe>& sprites)
{
    // The total stands ahead of the records, so the sizes have to be summed before the first
    // record is written.
    uint32_t total = 0;
    for (const SpriteRecipe& sprite : sprites)
        total += static_cast<uint32_t>(sprite.data.size());
    PutU32(out, static_cast<uint32_t>(sprites.size()));
    PutU32(out, total);
    // Offsets count from the start of the pixel data behind the records, not from the start of the
    // table. Sprites of 10 and 6 bytes get offsets 0 and 10, with a total of 16.
    uint32_t offset = 0;
    for (const SpriteRecipe& sprite : sprites) {
        PutU32(out, offset);
        // The casts keep the two's complement bits of signed values: an xOffset of -3 is stored as
        // 0xFFFD.
        PutU16(out, static_cast<uint16_t>(sprite.width));
        PutU16(out, static_cast<uint16_t>(sprite.height));
        PutU16(out, static_cast<uint16_t>(sprite.xOffset));
        PutU16(out, static_cast<uint16_t>(sprite.yOffset));
        PutU32(out, sprite.flags);
        offset += static_cast<uint32_t>(sprite.data.size());
    }
    // The data must follow in record order and without padding, or the running offsets above would
    // point into the wrong sprite.
    for (const SpriteRecipe& sprite : sprites)
        out.insert(out.end(), sprite.data.begin(), sprite.data.end());
}

// Works on a copy: longer input loses its tail, shorter input gains zeros, so a recipe may give
// just the leading bytes it cares about.
Bytes Sized(const Bytes& bytes, size_t size)
{
    Bytes sized = bytes;
    sized.resize(size, 0);
    return sized;
}

} // namespace

Bytes ScanlinesOf(const PixelMatrix& pixels)
{
    Bytes encoded;
    // Whatever a failed encoding left in the buffer is dropped, so callers can tell failure by the
    // empty result.
    if (!EncodeScanlines(pixels, encoded))
        encoded.clear();
    return encoded;
}

PixelMatrix SamplePicture(int width, int height, unsigned seed)
{
    PixelMatrix picture(width, height);
    // Unsigned arithmetic wraps by definition, so a seed gives the same picture on every platform.
    // The upper half of the state is used because the low bits of such a generator repeat after
    // short periods.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    // A few filled rectangles of colours the palette does not duplicate, leaving gaps.
    for (int shape = 0; shape < 4 && width > 0 && height > 0; ++shape) {
        // Each draw has its own statement to fix the order of the calls to next, on which the
        // picture depends. The loop condition keeps zero sizes away from the modulo.
        const int x0 = static_cast<int>(next() % static_cast<unsigned>(width));
        const int y0 = static_cast<int>(next() % static_cast<unsigned>(height));
        // The width is drawn from what is left to the right of x0, so the rectangle stays inside
        // the picture: with width 12 and x0 9, w is 1 to 3 and the last column is at most 11. The
        // height works the same way.
        const int w = 1 + static_cast<int>(next() % static_cast<unsigned>(width - x0));
        const int h = 1 + static_cast<int>(next() % static_cast<unsigned>(height - y0));
        // Gives colours 10 to 229.
        const auto colour = static_cast<uint8_t>(10 + next() % 220);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                picture.at(x, y) = colour;
    }
    return picture;
}

SpriteRecipe SampleSprite(int width, int height, unsigned seed)
{
    SpriteRecipe sprite;
    sprite.width = static_cast<int16_t>(width);
    sprite.height = static_cast<int16_t>(height);
    sprite.flags = 5;
    sprite.data = ScanlinesOf(SamplePicture(width, height, seed));
    return sprite;
}

Bytes MakeGroupData(const Bytes& fixed, const std::vector<StringRecipe>& strings, const std::vector<Bytes>& members,
                    const std::vector<SpriteRecipe>& sprites)
{
    Bytes out = Sized(fixed, kGroupFixed);
    AppendStringTable(out, strings);
    // Members carry no count; the 0xFF after the last header ends the list. Each one is brought to
    // full header size first, so that the headers stay evenly spaced.
    for (const Bytes& member : members) {
        const Bytes header = Sized(member, tag_DATHEADER::kSize);
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back(0xFF);
    AppendSpriteTable(out, sprites);
    return out;
}

Bytes MakeSmallSceneryData(const Bytes& fixed, const std::vector<StringRecipe>& strings,
                           const std::vector<SpriteRecipe>& sprites)
{
    Bytes out = Sized(fixed, kSmallSceneryFixed);
    AppendStringTable(out, strings);
    // A single zeroed field of header size stands where a group has its member list, and no 0xFF
    // follows it.
    out.insert(out.end(), tag_DATHEADER::kSize, 0);
    AppendSpriteTable(out, sprites);
    return out;
}

Bytes MakeObjectHeader(uint8_t flags0, const char* name8, const Bytes& plain)
{
    tag_DATHEADER header;
    header.flags = flags0;
    // Copies the full field width without looking for a terminator, so name8 must be padded with
    // spaces to that width, as in "RIDE1   ".
    std::memcpy(header.name, name8, sizeof header.name);
    // Flags and name must be set by now, because the checksum function is given the header as well
    // as the data.
    header.checksum = ObjectChecksum(header, plain.data(), plain.size());
    Bytes bytes(tag_DATHEADER::kSize);
    header.ToBytes(bytes.data());
    return bytes;
}

Bytes MakeObjectFile(uint8_t flags0, const char* name8, const Bytes& plain, uint8_t encoding)
{
    tag_DATCHUNK chunk;
    chunk.encoding = encoding;
    chunk.data = plain;
    // Encoding 0 skips the encoder, so the chunk keeps the plain bytes. Otherwise EncodeChunk
    // replaces chunk.data, and the length written below is that of the encoded form.
    if (encoding != 0 && !EncodeChunk(chunk))
        Fail(__FILE__, __LINE__, "a fixture cannot be encoded");
    Bytes file = MakeObjectHeader(flags0, name8, plain);
    file.push_back(encoding);
    PutU32(file, static_cast<uint32_t>(chunk.data.size()));
    file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    return file;
}

Bytes MakePackageFile(uint8_t type, const char* name8, uint8_t encoding)
{
    // The first 20 bytes step by 7 from the type and the last 20 repeat one value, so an encoder
    // meets both changing bytes and a run. Type 1 starts 1, 8, 15 and reaches 134 at index 19.
    Bytes plain(40);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i < 20 ? i * 7 + type : 0x33);
    return MakeObjectFile(type, name8, plain, encoding);
}

Bytes MakeTemplateBody(const TemplateRecipe& recipe)
{
    tag_TEMPLATEHEADER header;
    // All counts must be in the header before ToBytes, since the records behind it are appended
    // without any count of their own.
    header.flags = recipe.flags;
    for (int block = 0; block < 3; ++block)
        header.stringCounts[block] = static_cast<uint32_t>(recipe.strings[block].size());
    header.packageCount = static_cast<uint32_t>(recipe.packagePaths.size());
    header.imageCount = static_cast<uint32_t>(recipe.imagePaths.size());
    header.objectPathFollows = recipe.objectPath.empty() ? 0 : 1;

    Bytes body(tag_TEMPLATEHEADER::kSize);
    header.ToBytes(body.data());
    // Types other than 1 and 7 get no fixed block, so recipe.fixed is dropped entirely for them.
    const size_t fixedSize = header.GetType() == 1 ? kSmallSceneryFixed : header.GetType() == 7 ? kGroupFixed : 0;
    const Bytes fixed = Sized(recipe.fixed, fixedSize);
    body.insert(body.end(), fixed.begin(), fixed.end());
    // The order of records is part of the format: the three string blocks, package paths, image
    // paths, then the object path if the header announced one.
    for (const std::vector<StringRecipe>& block : recipe.strings)
        for (const StringRecipe& element : block)
            AppendStringRecord(body, tag_SBKEL{element.language, element.text});
    for (const std::string& path : recipe.packagePaths)
        AppendPathRecord(body, path);
    for (const std::string& path : recipe.imagePaths)
        AppendPathRecord(body, path);
    if (!recipe.objectPath.empty())
        AppendPathRecord(body, recipe.objectPath);
    return body;
}

Bytes MakeTemplateFile(const Bytes& body)
{
    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    chunk.data = body;
    if (!EncodeChunk(chunk))
        Fail(__FILE__, __LINE__, "a fixture cannot be encoded");
    // Four bytes are reserved for the checksum, which can be filled in only once the encoded body
    // is in place. Neither the encoding nor the length is stored.
    Bytes file(4);
    file.insert(file.end(), chunk.data.begin(), chunk.data.end());
    SealTemplateFile(file);
    return file;
}

Bytes MakeBmp(const BmpRecipe& recipe)
{
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8
    // bytes, 3 pixels of 24 bits give 12. Width and height must be positive.
    const size_t stride = (static_cast<size_t>(recipe.width) * recipe.bitsPerPixel + 31) / 32 * 4;
    const size_t tableOffset = 14 + recipe.infoHeaderSize;
    const size_t pixelOffset = tableOffset + 4 * recipe.colours.size();
    Bytes bytes(pixelOffset + stride * static_cast<size_t>(recipe.height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    WriteU32(&bytes[2], static_cast<uint32_t>(bytes.size()));
    WriteU32(&bytes[10], static_cast<uint32_t>(pixelOffset));
    WriteU32(&bytes[14], recipe.infoHeaderSize);
    WriteU32(&bytes[18], static_cast<uint32_t>(recipe.width));
    // A negative height marks rows stored from the top down.
    WriteU32(&bytes[22], static_cast<uint32_t>(recipe.topDown ? -recipe.height : recipe.height));
    WriteU16(&bytes[26], 1);
    WriteU16(&bytes[28], recipe.bitsPerPixel);
    WriteU32(&bytes[34], static_cast<uint32_t>(stride * static_cast<size_t>(recipe.height)));
    // Zero means the full table for the bit depth, so 256 colours at 8 bits are written as 0.
    WriteU32(&bytes[46], recipe.colours.size() == 256 ? 0 : static_cast<uint32_t>(recipe.colours.size()));
    for (size_t i = 0; i < recipe.colours.size(); ++i) {
        uint8_t* entry = &bytes[tableOffset + 4 * i];
        // Table entries are stored blue, green, red, with the fourth byte left zero.
        entry[0] = static_cast<uint8_t>(recipe.colours[i]);
        entry[1] = static_cast<uint8_t>(recipe.colours[i] >> 8);
        entry[2] = static_cast<uint8_t>(recipe.colours[i] >> 16);
    }
    if (recipe.bitsPerPixel == 8 && !recipe.pixels.empty()) {
        for (int y = 0; y < recipe.height; ++y) {
            // Recipe rows run from the top, while a bottom-up file starts with the lowest: at
            // height 7, row 0 goes to stored row 6. The row padding keeps its zeros.
            const int storedRow = recipe.topDown ? y : recipe.height - 1 - y;
            std::memcpy(&bytes[pixelOffset + static_cast<size_t>(storedRow) * stride],
                        &recipe.pixels[static_cast<size_t>(y) * static_cast<size_t>(recipe.width)],
                        static_cast<size_t>(recipe.width));
        }
    }
    return bytes;
}

std::vector<uint32_t> GamePaletteColours()
{
    std::vector<uint32_t> colours;
    for (const PaletteColour& colour : kGamePalette)
        colours.push_back(uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue);
    return colours;
}

void WriteParkObj(const std::string& path, const std::string& objectJson, bool deflated)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        Fail(__FILE__, __LINE__, "cannot create " + path);
    const int method = deflated ? Z_DEFLATED : 0;
    auto add = [&](const char* name, const std::string& bytes) {
        zip_fileinfo info {};
        if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, method, deflated ? 6 : 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            Fail(__FILE__, __LINE__, std::string("cannot write ") + name + " into " + path);
    };
    // The image entry holds just the PNG signature, with no chunks behind it.
    add("images/0.png", std::string("\x89PNG\r\n\x1a\n", 8));
    add("object.json", objectJson);
    // Closing writes the archive's central directory, so the file is usable only if this succeeds
    // too.
    if (zipClose(zip, nullptr) != ZIP_OK)
        Fail(__FILE__, __LINE__, "cannot close " + path);
}

void SealObjectFile(Bytes& file)
{
    if (file.size() <= kChunkStart)
        return;
    // The length is corrected even if decoding fails below, so such a file still gets past the
    // length check. A 121-byte file gets the length 100.
    WriteU32(&file[tag_DATHEADER::kSize + 1], static_cast<uint32_t>(file.size() - kChunkStart));
    tag_DATCHUNK chunk;
    chunk.encoding = file[tag_DATHEADER::kSize];
    chunk.data.assign(file.begin() + kChunkStart, file.end());
    if (!DecodeChunk(chunk))
        return;
    const tag_DATHEADER header = tag_DATHEADER::FromBytes(file.data());
    // Flags and name come from the fuzzed header itself, and chunk.data now holds the decoded
    // bytes that the checksum covers.
    WriteU32(&file[12], ObjectChecksum(header, chunk.data.data(), chunk.data.size()));
}

void CheckAsGivenAndSealed(const uint8_t* data, size_t size, const std::function<void(const Bytes&)>& check)
{
    const Bytes file(data, data + size);
    check(file);
    Bytes sealed = file;
    SealObjectFile(sealed);
    // Sealing changes nothing when the fields already fit or the file is too short, and a second
    // run would then repeat the first.
    if (sealed != file)
        check(sealed);
}

void SealTemplateFile(Bytes& file)
{
    if (file.size() < 4)
        return;
    // A template file has no object header, so a pseudo header takes its place in the checksum.
    // The four checksum bytes themselves are left out.
    WriteU32(file.data(), ObjectChecksum(TemplatePseudoHeader(), file.data() + 4, file.size() - 4));
}

void SealPngFile(Bytes& file)
{
    constexpr size_t kSignature = 8;
    auto bigEndian = [&file](size_t at) {
        return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
    };
    if (file.size() < kSignature)
        return;
    // A chunk is length, type, data and CRC, 12 bytes plus the data. Since at never passes the end
    // of the file, neither subtraction can wrap. A first chunk with 13 data bytes starts at 8, has
    // its CRC at 29, and the next starts at 33.
    for (size_t at = kSignature; file.size() - at >= 12;) {
        const uint64_t length = bigEndian(at);
        if (length > file.size() - at - 12)
            return;
        const size_t covered = 4 + static_cast<size_t>(length);
        const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), &file[at + 4], static_cast<uInt>(covered)));
        const size_t crcAt = at + 4 + covered;
        for (int i = 0; i < 4; ++i)
            file[crcAt + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at = crcAt + 4;
    }
}

namespace {

Bytes BitmapOfPicture(const PixelMatrix& picture, uint32_t headerSize, bool topDown)
{
    BmpRecipe recipe;
    recipe.width = picture.width;
    recipe.height = picture.height;
    recipe.infoHeaderSize = headerSize;
    recipe.topDown = topDown;
    // With the game palette as colour table, the matrix values serve directly as the bitmap's
    // pixel indices.
    recipe.colours = GamePaletteColours();
    recipe.pixels = picture.pixels;
    return MakeBmp(recipe);
}

// Every name listed in FixtureFiles needs a branch here; without one the first use of the folder
// aborts.
Bytes MakeFixture(const char* name)
{
    const std::string file = name;
    if (file == "PKG0.DAT")
        return MakePackageFile(0, "RIDE1   ", 1);
    if (file == "PKG1.DAT")
        return MakePackageFile(1, "SMALL1  ", 2);
    if (file == "PKG9.DAT")
        return MakePackageFile(9, "WALL9   ", 3);
    if (file == "GROUP7.DAT")
        return MakePackageFile(7, "GROUP7  ", 1);
    if (file == "BADSUM.DAT") {
        Bytes bytes = MakePackageFile(2, "BADSUM  ", 1);
        // Flips one bit of the finished file's checksum. Type 2 would otherwise be acceptable, so
        // the checksum alone causes the refusal.
        bytes[12] ^= 1;
        return bytes;
    }
    if (file == "TREE.BMP")
        return BitmapOfPicture(SamplePicture(12, 10, 1), 40, false);
    if (file == "V5TOP.BMP")
        return BitmapOfPicture(SamplePicture(5, 7, 2), 124, true);
    if (file == "BLACK.BMP")
        return BitmapOfPicture(PixelMatrix(4, 3), 40, false);
    if (file == "RGB.BMP") {
        BmpRecipe recipe;
        recipe.width = 3;
        recipe.height = 2;
        recipe.bitsPerPixel = 24;
        return MakeBmp(recipe);
    }
    if (file == "WIDE.BMP") {
        // Opaque pixels at columns 0 and 299 of one row: a run would have to start past 255.
        PixelMatrix picture(300, 1);
        picture.at(0, 0) = 20;
        picture.at(299, 0) = 20;
        return BitmapOfPicture(picture, 40, false);
    }
    if (file == "NOTBMP.BMP")
        return Bytes{'N', 'O', 'T', ' ', 'A', ' ', 'B', 'M', 'P'};
    Fail(__FILE__, __LINE__, "no fixture named " + file);
}

} // namespace

const std::vector<FixtureFile>& FixtureFiles()
{
    static const std::vector<FixtureFile> files = {
        {"PKG0.DAT", FixtureRole::Package},       {"PKG1.DAT", FixtureRole::Package},
        {"PKG9.DAT", FixtureRole::Package},       {"GROUP7.DAT", FixtureRole::RefusedPackage},
        {"BADSUM.DAT", FixtureRole::RefusedPackage}, {"TREE.BMP", FixtureRole::Bitmap},
        {"V5TOP.BMP", FixtureRole::Bitmap},       {"BLACK.BMP", FixtureRole::Bitmap},
        {"RGB.BMP", FixtureRole::RefusedBitmap},  {"WIDE.BMP", FixtureRole::RefusedBitmap},
        {"NOTBMP.BMP", FixtureRole::RefusedBitmap},
    };
    return files;
}

const std::string& FixtureFolder()
{
    static const std::string folder = [] {
        const std::string made = "/tmp/corvane-fuzz-fixtures/";
        std::error_code error;
        // The error is not looked at here, because a missing folder shows up as a failed write
        // below.
        std::filesystem::create_directories(made, error);
        // Written through a temporary file and a rename, so that a process reading them while
        // another writes them always sees a whole file.
        for (const FixtureFile& file : FixtureFiles()) {
            const Bytes bytes = MakeFixture(file.name);
            if (!WriteFileAtomic(made + file.name, bytes.data(), bytes.size()))
                Fail(__FILE__, __LINE__, "cannot write the fixture " + made + file.name);
        }
        return made;
    }();
    return folder;
}

std::string FixturePath(const char* name) { return FixtureFolder() + name; }

} // namespace fuzz
