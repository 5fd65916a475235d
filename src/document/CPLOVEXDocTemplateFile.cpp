// CPLOVEXDoc: the template file, which keeps the editable parts of a document and refers to the
// package DATs and bitmaps by path so that work can be resumed.
#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "document/tag_TEMPLATEHEADER.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/LastFile.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "framework/LittleEndian.h"
#include "sprites/ImageFormats.h"

namespace {

constexpr size_t kChecksumSize = 4;
// The most items a message lists by name; the rest are counted.
constexpr size_t kListedItems = 5;

// Whether there is a file at path (a folder or a device is none); one that is there but does not
// read is another problem.
bool FileIsThere(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    return !path.empty() && std::filesystem::is_regular_file(status);
}

// A damaged template may hold an empty record: its item has no file to find.
std::string CannotBeFoundMessage(const std::string& path, const char* item, uint32_t position)
{
    if (path.empty())
        return FormatString("ERROR: the record of %s %u names no file", item, position);
    return FormatString("ERROR: %s cannot be found", path.c_str());
}

// Lists the first few lines, and how many more there are.
std::string ListedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kListedItems; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kListedItems)
        text += FormatString("\n... and %zu more", lines.size() - kListedItems);
    return text;
}

// One message for one problem; for several, one that counts them and names the first few.
void ShowFileProblems(const std::vector<std::string>& problems)
{
    if (problems.empty())
        return;
    if (problems.size() == 1) {
        ShowMessage(problems.front());
        return;
    }
    ShowMessage(FormatString("%zu files this template names cannot be found or read; their items are kept in "
                             "place, marked missing:",
                             problems.size()) +
                ListedLines(problems));
}

} // namespace

bool CPLOVEXDoc::ReadTemplateFile(CInputFile& file, const std::string& path, std::string& error)
{
    uint8_t checksumBytes[kChecksumSize];
    if (!file.Read(checksumBytes, sizeof checksumBytes)) {
        error = "Error Opening File";
        return false;
    }
    const uint32_t stored = ReadU32(checksumBytes);
    // Data that could not decode within the limit is refused before the memory to read it is taken.
    if (file.Size() - kChecksumSize > kMaxEncodedChunkSize) {
        error = "Error While Expanding SC6 Chunk";
        return false;
    }
    m_chunk.encoding = 1;
    try {
        m_chunk.data.resize(static_cast<size_t>(file.Size() - kChecksumSize));
    } catch (const std::bad_alloc&) {
        error = kNoMemoryForChunk;
        return false;
    }
    if (!file.Read(m_chunk.data.data(), m_chunk.data.size())) {
        error = "Error Opening File";
        return false;
    }
    if (ObjectChecksum(TemplatePseudoHeader(), m_chunk.data.data(), m_chunk.data.size()) != stored) {
        error = "Invalid Checksum";
        return false;
    }
    bool decoded = false;
    try {
        decoded = DecodeChunk(m_chunk);
    } catch (const std::bad_alloc&) {
        decoded = false;
    }
    if (!decoded) {
        error = "Error While Expanding SC6 Chunk";
        return false;
    }
    const ChunkBytes& body = m_chunk.data;
    if (body.size() < tag_TEMPLATEHEADER::kSize) {
        error = "Error Parsing Data";
        return false;
    }
    const tag_TEMPLATEHEADER header = tag_TEMPLATEHEADER::FromBytes(body.data());
    m_type = header.GetType();
    m_stock = header.IsStock();

    const uint32_t fixedSize = FixedDataSizeOfType(m_type);
    if (fixedSize == 0) {
        error = "Can't Read Object Type";
        return false;
    }
    // The counts come from the file: every record they announce must lie within the body before
    // anything is taken from it, so that a damaged file fails as a whole.
    if (tag_TEMPLATEHEADER::kSize + fixedSize + header.RecordBytes() > body.size()) {
        error = "Error Parsing Data";
        return false;
    }
    const uint8_t* cursor = body.data() + tag_TEMPLATEHEADER::kSize;
    SetFixedData(cursor);
    cursor += fixedSize;

    SetNameFromPath(path);

    for (int block = 0; block < 3; ++block) {
        StringBlock& strings = m_stringBlocks[block];
        strings.reserve(header.stringCounts[block]);
        for (uint32_t i = 0; i < header.stringCounts[block]; ++i, cursor += kStringRecordSize)
            strings.push_back(ReadStringRecord(cursor));
    }

    // An item whose file fails keeps its place, marked, so that nothing after it moves up; the
    // problems are told once, together.
    std::vector<std::string> problems;
    for (uint32_t i = 0; i < header.packageCount; ++i, cursor += kPathRecordSize) {
        const std::string packagePath = ReadPathRecord(cursor);
        std::unique_ptr<CDatHeader> entry;
        const bool found = FileIsThere(packagePath);
        if (found)
            entry = ReadPackageObject(packagePath);
        if (!entry) {
            entry = std::make_unique<CDatHeader>();
            entry->SetFileProblem(packagePath, found ? ItemFileState::Unreadable : ItemFileState::Missing);
            problems.push_back(found ? FormatString("ERROR: %s is not a valid DAT file", packagePath.c_str())
                                     : CannotBeFoundMessage(packagePath, "package DAT", i + 1));
        }
        entry->SetIndex(static_cast<int32_t>(i));
        m_packages.push_back(std::move(entry));
    }

    for (uint32_t i = 0; i < header.imageCount; ++i, cursor += kPathRecordSize) {
        const std::string bitmapPath = ReadPathRecord(cursor);
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(i));
        const bool found = FileIsThere(bitmapPath);
        if (!found || !image->LoadBitmapFile(bitmapPath)) {
            if (!image->SetFileProblem(bitmapPath, found ? ItemFileState::Unreadable : ItemFileState::Missing))
                throw std::bad_alloc();
            problems.push_back(found ? InvalidImageFileMessage(bitmapPath)
                                     : CannotBeFoundMessage(bitmapPath, "sprite", i));
        }
        m_images.push_back(std::move(image));
    }
    ShowFileProblems(problems);

    if (header.objectPathFollows != 0) {
        m_objectFilePath = AbsolutePath(ReadPathRecord(cursor));
        cursor += kPathRecordSize;
    }
    if (header.sceneryGroupFollows != 0) {
        m_sceneryGroupHeader = tag_DATHEADER::FromBytes(cursor);
        cursor += tag_DATHEADER::kSize;
    }
    // 0xFF would end the list in the object data: what follows one is not kept.
    m_frameOffsets.assign(cursor, std::find(cursor, cursor + header.frameOffsetCount, uint8_t{0xFF}));

    ReleaseChunk();
    m_template = true;
    return true;
}

namespace {

// The name of a package entry as a message shows it: without the spaces that pad it to 8.
std::string ShownPackageName(const CDatHeader& entry)
{
    std::string name = entry.GetName();
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The size is in bytes: 255 fits, 256 does not, because the last byte of the 256-byte record stays
// zero as terminator.
bool FitsPathRecord(const std::string& path) { return path.size() <= kRecordTextMax; }

std::string CountOf(size_t count, const char* one, const char* many)
{
    return FormatString("%zu %s", count, count == 1 ? one : many);
}

std::string LeftOutQuestion(const std::string& target, size_t packages, size_t sprites,
                            const std::vector<std::string>& lines)
{
    std::string counted;
    if (packages > 0)
        counted = CountOf(packages, "package DAT", "package DATs");
    if (sprites > 0)
        counted += (counted.empty() ? "" : " and ") + CountOf(sprites, "sprite", "sprites");
    return FormatString("%s\nkeeps only what has a file of its own: %s without one would be left out.", target.c_str(),
                        counted.c_str()) +
           ListedLines(lines) + "\nSave the template without them?";
}

} // namespace

// A path that the record would cut names another file, or none, at the next open: such a
// template is refused rather than written without the item.
bool CPLOVEXDoc::CheckTemplatePaths(const std::vector<const CDatHeader*>& packages,
                                    const std::vector<const CRctImage*>& images, std::string& error) const
{
    // The check stops at the first path that is too long, so error names a single item.
    for (const CDatHeader* entry : packages) {
        if (!FitsPathRecord(entry->GetPath())) {
            error = FormatString("Template not saved: the path of package DAT %s is longer than 255 characters: %s",
                                 ShownPackageName(*entry).c_str(), entry->GetPath().c_str());
            return false;
        }
    }
    for (const CRctImage* image : images) {
        if (!FitsPathRecord(image->GetBitmapPath())) {
            error = FormatString("Template not saved: the path of %s is longer than 255 characters: %s",
                                 image->GetName().c_str(), image->GetBitmapPath().c_str());
            return false;
        }
    }
    // An empty path, which means that the document has no object file, passes, and the writer then
    // adds no record for it.
    if (!FitsPathRecord(m_objectFilePath)) {
        error = FormatString("Template not saved: the path of its object file is longer than 255 characters: %s",
                             m_objectFilePath.c_str());
        return false;
    }
    return true;
}

bool CPLOVEXDoc::WriteTemplateFile(const std::string& path, std::string& error)
{
    const std::string target = UpperCaseFileName(AbsolutePath(path));
    SetNameFromPath(target);

    // A template keeps items by their files; those without one are left out, after one question.
    std::vector<const CDatHeader*> packages;
    std::vector<std::string> leftOut;
    size_t packagesLeftOut = 0;
    for (const auto& entry : m_packages) {
        if (entry->HasPath()) {
            packages.push_back(entry.get());
        } else {
            leftOut.push_back(FormatString("ERROR:  No file for %s", entry->GetName().c_str()));
            ++packagesLeftOut;
        }
    }
    std::vector<const CRctImage*> images;
    for (const auto& image : m_images) {
        if (image->HasBitmapFile())
            images.push_back(image.get());
        else
            leftOut.push_back(FormatString("ERROR:  No file for Image %d", image->GetNumber()));
    }
    if (!CheckTemplatePaths(packages, images, error))
        return false;
    if (!leftOut.empty() &&
        !AskYesNo(LeftOutQuestion(target, packagesLeftOut, leftOut.size() - packagesLeftOut, leftOut))) {
        error = "File not saved";
        return false;
    }
    for (const StringBlock& strings : m_stringBlocks)
        for (const tag_SBKEL& element : strings)
            if (element.text.size() > kRecordTextMax)
                ShowMessage(FormatString("The text of language %d is longer than 255 bytes; the template keeps "
                                         "only its first 255.",
                                         static_cast<int>(element.language)));

    tag_TEMPLATEHEADER header;
    header.flags = static_cast<uint8_t>(m_type | (m_stock ? kStockFlag : 0x00));
    for (int block = 0; block < 3; ++block)
        header.stringCounts[block] = static_cast<uint32_t>(m_stringBlocks[block].size());
    header.packageCount = static_cast<uint32_t>(packages.size());
    header.imageCount = static_cast<uint32_t>(images.size());
    header.objectPathFollows = m_objectFilePath.empty() ? 0 : 1;
    const bool hasGroup = DescribeObjectType(m_type).hasPrimaryGroup;
    header.sceneryGroupFollows = hasGroup ? 1 : 0;
    header.frameOffsetCount = hasGroup ? static_cast<uint32_t>(m_frameOffsets.size()) : 0;

    const std::vector<uint8_t>& fixedData =
        m_type == ObjectType::SmallScenery ? m_smallSceneryFixedData : m_groupFixedData;
    const size_t fixedSize = FixedDataSizeOfType(m_type);

    tag_DATCHUNK chunk;
    chunk.encoding = 1;
    try {
        // A template body holds paths and texts, a few kilobytes: built in a plain vector for the
        // record writers and then copied into the chunk.
        std::vector<uint8_t> body;
        body.reserve(tag_TEMPLATEHEADER::kSize + fixedSize + static_cast<size_t>(header.RecordBytes()));
        body.resize(tag_TEMPLATEHEADER::kSize);
        header.ToBytes(body.data());
        body.insert(body.end(), fixedData.begin(), fixedData.begin() + std::min(fixedData.size(), fixedSize));
        body.resize(tag_TEMPLATEHEADER::kSize + fixedSize, 0);
        for (const StringBlock& strings : m_stringBlocks)
            for (const tag_SBKEL& element : strings)
                AppendStringRecord(body, element);
        for (const CDatHeader* entry : packages)
            AppendPathRecord(body, entry->GetPath());
        for (const CRctImage* image : images)
            AppendPathRecord(body, image->GetBitmapPath());
        if (header.objectPathFollows)
            AppendPathRecord(body, m_objectFilePath);
        if (header.sceneryGroupFollows) {
            body.resize(body.size() + tag_DATHEADER::kSize);
            m_sceneryGroupHeader.ToBytes(body.data() + body.size() - tag_DATHEADER::kSize);
            body.insert(body.end(), m_frameOffsets.begin(), m_frameOffsets.end());
        }
        chunk.data.assign(body.begin(), body.end());
    } catch (const std::bad_alloc&) {
        error = kNoMemoryForChunk;
        return false;
    }

    bool encoded = false;
    try {
        encoded = EncodeChunk(chunk);
    } catch (const std::bad_alloc&) {
        encoded = false;
    }
    if (!encoded) {
        error = "Chunk Compression Failed";
        return false;
    }
    const uint32_t checksum = ObjectChecksum(TemplatePseudoHeader(), chunk.data.data(), chunk.data.size());
    const uint8_t checksumBytes[kChecksumSize] = {static_cast<uint8_t>(checksum), static_cast<uint8_t>(checksum >> 8),
                                                  static_cast<uint8_t>(checksum >> 16),
                                                  static_cast<uint8_t>(checksum >> 24)};

    CAtomicFile file(target);
    if (!file.Open()) {
        error = FileErrorMessage("Error Opening File", target, file.Error());
        return false;
    }
    if (!file.Write(checksumBytes, sizeof checksumBytes) || !file.Write(chunk.data.data(), chunk.data.size()) ||
        !file.Commit()) {
        error = FileErrorMessage("Error Writing File", target, file.Error());
        return false;
    }

    RememberLastFile(target);
    SetModifiedFlag(false);
    return true;
}
