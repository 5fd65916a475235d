// CPLOVEXDoc: object data taken apart into the document and built from it, and the object file
// reading and writing around them.
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <span>

#include "container/ChunkRunLength.h"
#include "container/ObjectFileReader.h"
#include "document/CByteReader.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/LastFile.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

// Ends the string table, the member list and the frame offsets alike, so no entry of theirs may
// begin with this value.
constexpr uint8_t kTableEnd = 0xFF;
// Four bytes of data offset, four 16-bit fields for size and position, and four bytes of flags: 4
// + 8 + 4.
constexpr size_t kSpriteEntrySize = 16;
// Small scenery fixed data: the 32-bit flags, and the flag that says frame offsets follow the
// scenery group field.
constexpr size_t kSmallSceneryFlagsAt = 6;
constexpr uint32_t kFrameOffsetsFlag = 1u << 15;

// Texts are kept as std::string, which could hold a zero byte; the string table cannot, so a
// text is written up to its first zero byte.
size_t StoredTextLength(const std::string& text)
{
    // For a text of A, B, zero, C the result is 2; without a zero byte it is the whole size.
    const void* zero = std::memchr(text.data(), 0, text.size());
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
}

// 0xFF in a language's place ends the string table, so an element with that language cannot be
// stored; writing it would make the rest of the table read as member headers.
bool IsStorableLanguage(uint8_t language) { return language != kTableEnd; }

// Stands the framed form in for sprites 0 and 1 while the object data is built, and puts the
// sprites back whatever happens afterwards.
class FramedFormScope {
public:
    // Only the sprites of a type that frames them are touched.
    FramedFormScope(ImageList& images, uint8_t type) : m_images(images), m_frames(DescribeObjectType(type).framesTabSprites) {}
    // Covers early returns and exceptions too, so the document's own sprites don't stay framed.
    ~FramedFormScope() { Restore(); }
    FramedFormScope(const FramedFormScope&) = delete;
    FramedFormScope& operator=(const FramedFormScope&) = delete;

    // False when a sprite that has to be framed could not be for want of memory; the sprites
    // framed before it are put back by Restore or the destructor.
    bool Frame()
    {
        // With m_frames false the loop never runs and the result is true, so callers need not ask
        // about the type themselves.
        for (size_t i = 0; m_frames && i < m_images.size() && i < 2; ++i) {
            CRctImage& image = *m_images[i];
            if (!image.NeedsFramedForm())
                continue;
            // Tells the two kinds of failure apart. A sprite that can't be framed for another
            // reason is left as it is, is not recorded for Restore, and the loop goes on.
            bool noMemory = false;
            if (image.MakeFramedForm(i == 0, &noMemory))
                m_framed[m_count++] = &image;
            else if (noMemory)
                return false;
        }
        return true;
    }

    void Restore()
    {
        for (size_t i = 0; i < m_count; ++i)
            m_framed[i]->RestoreFramedForm();
        // Makes a second Restore, such as the destructor's after an explicit one, do nothing.
        m_count = 0;
    }

private:
    ImageList& m_images;
    bool m_frames;
    // Plain pointers to sprites the list owns: none of them may be removed from the list while the
    // scope is alive.
    CRctImage* m_framed[2] = {};
    size_t m_count = 0;
};

} // namespace

// Reads header and chunk, then takes the chunk apart. Stock flag, type and flags are copied from
// the header before the result is checked, so they are set even when reading fails. A failed
// decode can leave some parts already filled in.
bool CPLOVEXDoc::ReadObjectFile(CInputFile& file, std::string& error)
{
    const bool read = ReadObjectFileForDocument(file, m_header, m_chunk, error);
    m_stock = m_header.IsStock();
    m_type = m_header.GetType();
    m_openedFlags = m_header.flags;
    if (!read)
        return false;
    bool decoded = false;
    try {
        decoded = DecodeObjectData();
    } catch (const std::bad_alloc&) {
        // The copies of the fixed data, strings, members and sprites could not all be had.
        decoded = false;
    }
    if (!decoded) {
        error = "Error Parsing Data";
        return false;
    }
    std::memcpy(m_name, m_header.name, 8);
    // The 8 name bytes in the header carry no terminator, so the ninth byte supplies it.
    m_name[8] = 0;
    m_template = false;
    return true;
}

// Walks the layout strictly in order, because no part's position is stored: fixed data, strings,
// then the scenery group field or the member list, then sprites. Entries are appended to the
// document's lists, so these are expected to be empty at the start.
bool CPLOVEXDoc::DecodeObjectData()
{
    CByteReader reader(m_chunk.data.data(), m_chunk.data.size());
    const uint32_t fixedSize = FixedDataSizeOfType(m_type);
    if (fixedSize == 0 || !reader.Has(fixedSize))
        return false;
    // Has to come before the scenery group field: HasFrameOffsetsFlag reads its bit from the fixed
    // data stored here.
    SetFixedData(reader.Current());
    reader.Skip(fixedSize);

    if (!DecodeStringTable(reader))
        return false;
    if (m_type == ObjectType::SmallScenery) {
        if (!DecodeSceneryGroupField(reader))
            return false;
    } else if (!DecodeMemberList(reader)) {
        return false;
    }
    return DecodeSpriteTable(reader);
}

// The frame offsets are present only when the fixed data says so; without the flag the sprite
// table follows the header directly. Data that ends before the 0xFF marker is a failure.
bool CPLOVEXDoc::DecodeSceneryGroupField(CByteReader& reader)
{
    if (!reader.Has(tag_DATHEADER::kSize))
        return false;
    m_sceneryGroupHeader = tag_DATHEADER::FromBytes(reader.Current());
    reader.Skip(tag_DATHEADER::kSize);
    if (!HasFrameOffsetsFlag())
        return true;
    for (;;) {
        uint8_t offset = 0;
        if (!reader.ReadU8(offset))
            return false;
        if (offset == kTableEnd)
            return true;
        m_frameOffsets.push_back(offset);
    }
}

// The flags take bytes 6 to 9, so at least 10 bytes must be there before they are read.
bool CPLOVEXDoc::HasFrameOffsetsFlag() const
{
    return m_type == ObjectType::SmallScenery && m_smallSceneryFixedData.size() >= kSmallSceneryFlagsAt + 4 &&
           (ReadU32(m_smallSceneryFixedData.data() + kSmallSceneryFlagsAt) & kFrameOffsetsFlag) != 0;
}

// Other types, and fixed data too short to be read as small scenery, get the default values
// instead.
tag_SMALLSCENERY CPLOVEXDoc::GetSmallScenery() const
{
    if (m_type != ObjectType::SmallScenery || m_smallSceneryFixedData.size() < kSmallSceneryFixedSize)
        return DefaultSmallScenery();
    return ReadSmallScenery(m_smallSceneryFixedData.data(), m_frameOffsets);
}

// Each element is a language byte and a zero-terminated text. The bytes 00 41 42 00 FF give one
// element, language 0 with the text AB. All of them go to the first block; the other two are not
// part of object data.
bool CPLOVEXDoc::DecodeStringTable(CByteReader& reader)
{
    StringBlock& block = m_stringBlocks[0];
    for (;;) {
        uint8_t language = 0;
        if (!reader.ReadU8(language))
            return false;
        if (language == kTableEnd)
            return true;
        const char* text = nullptr;
        size_t length = 0;
        if (!reader.ReadTerminated(text, length))
            return false;
        block.push_back(tag_SBKEL{language, std::string(text, length)});
    }
}

bool CPLOVEXDoc::DecodeMemberList(CByteReader& reader)
{
    for (;;) {
        uint8_t first = 0;
        // Only peeked at: unless it is the end marker, this byte is the first one of the member's
        // header and must still be there for FromBytes.
        if (!reader.Peek(first))
            return false;
        if (first == kTableEnd)
            return reader.Skip(1);
        if (!reader.Has(tag_DATHEADER::kSize))
            return false;
        // The number of members read so far serves as the index, so the first gets 0.
        auto entry = std::make_unique<CDatHeader>(static_cast<int32_t>(m_packages.size()));
        entry->SetHeader(tag_DATHEADER::FromBytes(reader.Current()));
        m_packages.push_back(std::move(entry));
        reader.Skip(tag_DATHEADER::kSize);
    }
}

// Reads the count and the total data size, then the entries, then one shared data area. Every
// bound is checked before the bytes behind it are used.
bool CPLOVEXDoc::DecodeSpriteTable(CByteReader& reader)
{
    uint32_t countField = 0;
    uint32_t total = 0;
    if (!reader.ReadU32(countField) || !reader.ReadU32(total))
        return false;
    // Taken as signed, so a field of 0xFFFFFFFF is -1 and, like 0, means a table without sprites,
    // which is a success.
    const auto count = static_cast<int32_t>(countField);
    if (count <= 0)
        return true;

    // Multiplied in 64 bits: the largest count, 2147483647, times 16 would not fit in 32.
    const uint64_t tableBytes = static_cast<uint64_t>(count) * kSpriteEntrySize;
    if (!reader.Has(tableBytes))
        return false;
    const uint8_t* table = reader.Current();
    reader.Skip(tableBytes);
    if (!reader.Has(total))
        return false;
    const uint8_t* area = reader.Current();

    m_images.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = table + static_cast<size_t>(i) * kSpriteEntrySize;
        const uint32_t offset = ReadU32(entry);
        // Entries hold no length; a sprite ends where the next one starts, and the last ends at
        // the total. Offsets 0, 100, 250 with a total of 300 give lengths 100, 150 and 50.
        const uint32_t end = i + 1 < count ? ReadU32(entry + kSpriteEntrySize) : total;
        // Refuses offsets that run backwards, where end - offset would wrap to a huge length, and
        // data outside the area. Equal offsets pass and give an empty sprite.
        if (offset > end || end > total)
            return false;
        auto image = std::make_unique<CRctImage>(i);
        // The 16-bit fields are signed: 0xFFFF is read as -1.
        image->width = static_cast<int16_t>(ReadU16(entry + 4));
        image->height = static_cast<int16_t>(ReadU16(entry + 6));
        image->xOffset = static_cast<int16_t>(ReadU16(entry + 8));
        image->yOffset = static_cast<int16_t>(ReadU16(entry + 10));
        image->flags = ReadU32(entry + 12);
        if (!image->SetData(area + offset, end - offset))
            return false;
        // "Image %d", made without a formatted print: a group may hold thousands of sprites. Where
        // memory runs out for it the sprite shows the same name from its number.
        (void)image->SetName("Image " + std::to_string(i));
        m_images.push_back(std::move(image));
    }
    return true;
}

// Turns a lack of memory into a chunk with empty data, which WriteObjectFile takes as the sign of
// failure.
tag_DATCHUNK CPLOVEXDoc::BuildObjectData() const
{
    try {
        return BuildObjectDataOrThrow();
    } catch (const std::bad_alloc&) {
        tag_DATCHUNK none;
        none.encoding = 1;
        return none;
    }
}

// Works in two passes: the first adds up the exact size, the second writes through a bare pointer
// without bounds checks. Both must skip the same languages, cut texts at the same place and agree
// on the frame offsets, or the writing would miss the buffer's end. A change to the layout has to
// be made in both, and in DecodeObjectData.
tag_DATCHUNK CPLOVEXDoc::BuildObjectDataOrThrow() const
{
    uint64_t spriteBytes = 0;
    for (const auto& image : m_images)
        spriteBytes += image->GetDataSize();
    const bool smallScenery = m_type == ObjectType::SmallScenery;
    const bool frameOffsets = HasFrameOffsetsFlag();
    const size_t fixedSize = smallScenery ? kSmallSceneryFixedSize : kGroupFixedSize;
    const std::vector<uint8_t>& fixedData = smallScenery ? m_smallSceneryFixedData : m_groupFixedData;
    // The 1 is the string table's end marker, the 8 the sprite count and total data size.
    uint64_t size = fixedSize + 1 + 8;
    for (const tag_SBKEL& element : m_stringBlocks[0])
        if (IsStorableLanguage(element.language))
            size += StoredTextLength(element.text) + 2;
    if (smallScenery)
        size += tag_DATHEADER::kSize + (frameOffsets ? m_frameOffsets.size() + 1 : 0);
    else
        size += m_packages.size() * tag_DATHEADER::kSize + 1;
    size += m_images.size() * kSpriteEntrySize + spriteBytes;

    // Every part of the layout but the fixed data and the two end markers is counted in 32 bits.
    if (spriteBytes > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();

    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    // Not zero-filled: every byte is written below, in the order of the layout.
    chunk.data.resize(static_cast<size_t>(size));
    uint8_t* out = chunk.data.data();

    // Fixed data longer than the type's size is cut and shorter data is filled up with zeros, so
    // the string table starts at the same place either way.
    const size_t fixedCopied = fixedData.size() < fixedSize ? fixedData.size() : fixedSize;
    if (fixedCopied)
        std::memcpy(out, fixedData.data(), fixedCopied);
    std::memset(out + fixedCopied, 0, fixedSize - fixedCopied);
    out += fixedSize;

    for (const tag_SBKEL& element : m_stringBlocks[0]) {
        if (!IsStorableLanguage(element.language))
            continue;
        const size_t length = StoredTextLength(element.text);
        *out++ = element.language;
        std::memcpy(out, element.text.data(), length);
        out += length;
        *out++ = 0;
    }
    *out++ = kTableEnd;

    if (smallScenery) {
        m_sceneryGroupHeader.ToBytes(out);
        out += tag_DATHEADER::kSize;
        // Offsets kept in the document while the flag is off are not written, since a reader would
        // take them for the sprite table.
        if (frameOffsets) {
            if (!m_frameOffsets.empty())
                std::memcpy(out, m_frameOffsets.data(), m_frameOffsets.size());
            out += m_frameOffsets.size();
            *out++ = kTableEnd;
        }
    } else {
        for (const auto& entry : m_packages) {
            entry->GetHeader().ToBytes(out);
            out += tag_DATHEADER::kSize;
        }
        *out++ = kTableEnd;
    }

    out = WriteU32(out, static_cast<uint32_t>(m_images.size()));
    out = WriteU32(out, static_cast<uint32_t>(spriteBytes));
    // Counts from the start of the data area, not of the chunk: sizes 100, 150 and 50 give offsets
    // 0, 100 and 250. The limit checked above keeps the sum within 32 bits.
    uint32_t offset = 0;
    for (const auto& image : m_images) {
        out = WriteU32(out, offset);
        out = WriteU16(out, static_cast<uint16_t>(image->width));
        out = WriteU16(out, static_cast<uint16_t>(image->height));
        out = WriteU16(out, static_cast<uint16_t>(image->xOffset));
        out = WriteU16(out, static_cast<uint16_t>(image->yOffset));
        out = WriteU32(out, image->flags);
        offset += image->GetDataSize();
    }
    // Must follow the same order as the table loop, because the offsets written there assume it.
    for (const auto& image : m_images) {
        const std::vector<uint8_t>& data = image->GetData();
        if (!data.empty())
            std::memcpy(out, data.data(), data.size());
        out += data.size();
    }
    return chunk;
}

// Puts the current type in the low four bits and keeps the upper 24 bits of the opened file.
// Opened flags 0x12345683 with type 3 and no stock flag give 0x12345603.
uint32_t CPLOVEXDoc::HeaderFlags() const
{
    uint32_t byte0 = m_type & 0x0Fu;
    if (m_stock) {
        const uint32_t source = m_openedFlags & kSourceNibble;
        // A stock object keeps the source bits it was opened with; one marked stock without any
        // gets kStockFlag.
        byte0 |= source != 0 ? source : kStockFlag;
    }
    return (m_openedFlags & 0xFFFFFF00u) | byte0;
}

// Computes the header a save to `path` would produce, with the same flags, framed sprites and
// checksum steps as WriteObjectFile, but leaves m_header and the name alone. A type that can't be
// written returns its present header.
tag_DATHEADER CPLOVEXDoc::PredictObjectHeader(const std::string& path)
{
    if (!DescribeObjectType(m_type).writable)
        return m_header;
    tag_DATHEADER header;
    header.flags = HeaderFlags();
    // Shorter names stay padded with spaces to 8 characters, and longer ones lose everything after
    // the eighth.
    std::memset(header.name, ' ', 8);
    const std::string title = path.empty() ? GetName() : ToUpperAscii(FileTitleOf(path));
    std::memcpy(header.name, title.data(), title.size() < 8 ? title.size() : 8);
    tag_DATCHUNK chunk;
    {
        // The chunk must be built while this scope is alive; the closing brace puts the sprites
        // back before the checksum is taken.
        FramedFormScope framed(m_images, m_type);
        if (framed.Frame())
            chunk = BuildObjectData();
    }
    header.checksum = ObjectChecksum(header, chunk.data.data(), chunk.data.size());
    return header;
}

// Members and sprites are duplicated rather than shared, so work on the copy doesn't reach this
// document. The edit history and the change observers are not carried over.
std::unique_ptr<CPLOVEXDoc> CPLOVEXDoc::CopyForChecks() const
{
    auto copy = std::make_unique<CPLOVEXDoc>();
    copy->m_header = m_header;
    copy->m_openedFlags = m_openedFlags;
    copy->m_type = m_type;
    copy->m_groupFixedData = m_groupFixedData;
    copy->m_smallSceneryFixedData = m_smallSceneryFixedData;
    // m_fixedData points into one of the document's own vectors. Copying the pointer itself would
    // leave the copy reading and writing this document's bytes, so it is aimed at the matching
    // vector of the copy.
    if (m_fixedData == m_groupFixedData.data())
        copy->m_fixedData = copy->m_groupFixedData.data();
    else if (m_fixedData == m_smallSceneryFixedData.data())
        copy->m_fixedData = copy->m_smallSceneryFixedData.data();
    copy->m_fixedDataLength = copy->m_fixedData ? m_fixedDataLength : 0;
    for (size_t i = 0; i < std::size(m_stringBlocks); ++i)
        copy->m_stringBlocks[i] = m_stringBlocks[i];
    copy->m_sceneryGroupHeader = m_sceneryGroupHeader;
    copy->m_frameOffsets = m_frameOffsets;
    copy->m_packages.reserve(m_packages.size());
    for (const auto& member : m_packages)
        copy->m_packages.push_back(std::make_unique<CDatHeader>(*member));
    copy->m_images.reserve(m_images.size());
    for (const auto& sprite : m_images)
        copy->m_images.push_back(sprite->Copy());
    copy->m_objectFilePath = m_objectFilePath;
    copy->m_packageIdentity = m_packageIdentity;
    copy->m_stock = m_stock;
    copy->m_template = m_template;
    std::memcpy(copy->m_name, m_name, sizeof m_name);
    copy->m_modified = m_modified;
    // The base's flag without the listeners of every document's changes: nobody observes the copy.
    copy->CDocument::SetModifiedFlag(CDocument::IsModified());
    copy->SetPathName(GetPathName());
    copy->SetTitle(GetTitle());
    return copy;
}

// The sprite is duplicated while the scope holds it framed; on return the document's sprite goes
// back to its own form and the copy keeps the framed one. Null means a position out of range or no
// memory.
std::unique_ptr<CRctImage> CPLOVEXDoc::CopyFramedSprite(size_t position)
{
    if (position >= m_images.size())
        return nullptr;
    try {
        FramedFormScope framed(m_images, m_type);
        if (!framed.Frame())
            return nullptr;
        const CRctImage& sprite = *m_images[position];
        auto copy = std::make_unique<CRctImage>(sprite.GetNumber());
        if (!copy->SetData(sprite.GetData().data(), sprite.GetDataSize()))
            return nullptr;
        if (!copy->SetName(sprite.GetName()))
            return nullptr;
        copy->flags = sprite.flags;
        copy->width = sprite.width;
        copy->height = sprite.height;
        copy->xOffset = sprite.xOffset;
        copy->yOffset = sprite.yOffset;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The target is opened only after the data has been built and encoded, so a refusal, a declined
// question or missing memory before that leaves an existing file untouched.
bool CPLOVEXDoc::WriteObjectFile(const std::string& path, std::string& error)
{
    if (!CheckNothingMissing("File not saved", error))
        return false;
    if (m_stock) {
        const std::string question = FormatString(
            "%s\nis a stock game object.  Overwriting it may lead to problems while playing the game.\n"
            "Do you really want to overwrite it?",
            path.c_str());
        if (!AskYesNo(question)) {
            error = "File not saved";
            return false;
        }
    }
    // The object's name is taken from this upper-case form as well, so the name in the header
    // matches the file name.
    const std::string target = UpperCaseFileName(AbsolutePath(path));

    // Only tells the user; BuildObjectDataOrThrow applies the same test and leaves these texts
    // out.
    for (const tag_SBKEL& element : m_stringBlocks[0])
        if (!IsStorableLanguage(element.language))
            ShowMessage(FormatString("The text of language %d cannot be stored in an object file and is left out.",
                                     static_cast<int>(element.language)));

    // Flags and name must be final before ObjectChecksum runs below, because the header is one of
    // its inputs.
    m_header.flags = HeaderFlags();
    m_header.checksum = 0;
    SetNameFromPath(target);
    std::memcpy(m_header.name, m_name, 8);

    // Stays empty when framing fails, so that case and a failed build meet in the one test below.
    tag_DATCHUNK chunk;
    {
        FramedFormScope framed(m_images, m_type);
        if (framed.Frame())
            chunk = BuildObjectData();
    }
    // Even the smallest object data has its fixed data and end markers: empty means no memory.
    if (chunk.data.empty()) {
        error = kNoMemoryForChunk;
        return false;
    }
    // Taken over the plain object data, before run-length encoding.
    m_header.checksum = ObjectChecksum(m_header, chunk.data.data(), chunk.data.size());

    // Encoding 1, written to the file from the encoder's own blocks. The chunk header holds the
    // encoded length in 32 bits.
    chunk::RunLengthPieces encoded;
    try {
        encoded = chunk::EncodeRunLengthPieces(chunk.data.data(), chunk.data.size());
    } catch (const std::bad_alloc&) {
        error = "Chunk Compression Failed";
        return false;
    }
    if (encoded.Size() > std::numeric_limits<uint32_t>::max()) {
        error = "Chunk Compression Failed";
        return false;
    }
    // Swapping with an empty temporary gives the memory back at once, which clear() need not do.
    // Only the encoding byte of the chunk is used from here on.
    ChunkBytes().swap(chunk.data);

    // The 5 extra bytes are the encoding byte and the 32-bit encoded length.
    uint8_t head[tag_DATHEADER::kSize + 5];
    m_header.ToBytes(head);
    head[tag_DATHEADER::kSize] = chunk.encoding;
    WriteU32(head + tag_DATHEADER::kSize + 1, static_cast<uint32_t>(encoded.Size()));

    CAtomicFile file(target);
    if (!file.Open()) {
        error = FileErrorMessage("Error Opening File", target, file.Error());
        return false;
    }
    // Once one write fails, the remaining pieces are skipped and Commit is not called. Empty
    // pieces are passed over without counting as a failure.
    bool written = file.Write(head, sizeof head);
    for (const std::span<const uint8_t> piece : encoded.Pieces())
        written = written && (piece.empty() || file.Write(piece.data(), piece.size()));
    if (!written || !file.Commit()) {
        error = FileErrorMessage("Error Writing File", target, file.Error());
        return false;
    }

    // A template remembers which object file was made from it; WriteTemplateFile stores this path.
    if (m_template)
        m_objectFilePath = target;
    RememberLastFile(target);
    // Reached only after a successful commit, so a failed save leaves the document marked as
    // modified.
    SetModifiedFlag(false);
    return true;
}
