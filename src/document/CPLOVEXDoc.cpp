#include "document/CPLOVEXDoc.h"

#include <cstring>
#include <new>
#include <utility>

#include "container/ObjectFileReader.h"
#include "document/ObjectTypes.h"
#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/LastFile.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "framework/Trace.h"
#include "sprites/ImageFormats.h"

namespace {

NewTypeChooser g_newTypeChooser;
std::function<void(CPLOVEXDoc&)> g_changeListener;
std::function<CPLOVEXDoc*()> g_activeDocumentLookup;

// Traces show addresses as 8 hex digits, so only the low 32 bits of a pointer are given.
unsigned int TraceAddress(const void* p)
{
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu);
}

// The smallest readable files. An object file needs its object header, its chunk header and at
// least one encoded byte. A template file needs its checksum and one encoded byte: its body
// compresses so well that a nearly empty template is shorter than any object file.
constexpr uint64_t kSmallestObjectFile = 22;
constexpr uint64_t kSmallestTemplateFile = 5;

} // namespace

CPLOVEXDoc::CPLOVEXDoc() = default;

CPLOVEXDoc::~CPLOVEXDoc()
{
    EmptyContainers("CPLOVEXDoc::~CPLOVEXDoc removing IMG %d at %.8X\n",
                    "CPLOVEXDoc::~CPLOVEXDoc removing DAT %d at %.8X\n");
}

void CPLOVEXDoc::SetNewTypeChooser(NewTypeChooser chooser) { g_newTypeChooser = std::move(chooser); }

void CPLOVEXDoc::SetChangeListener(std::function<void(CPLOVEXDoc&)> listener)
{
    g_changeListener = std::move(listener);
}

bool CPLOVEXDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    if (!g_newTypeChooser)
        return false;
    const int chosen = g_newTypeChooser();
    // The dialog offers the named type codes; anything else is a cancel.
    if (chosen < 0 || chosen >= kNamedObjectTypes)
        return false;
    m_type = static_cast<uint8_t>(chosen);
    InitFixedData();
    RememberLastFile(std::string());
    m_template = true;
    Notify(DocumentChange{});
    return true;
}

bool CPLOVEXDoc::OnOpenDocument(const std::string& path)
{
    RememberLastFile(AbsolutePath(path));
    // A document is read into an empty one; the framework gives each open a fresh document, but
    // reading into one that still holds something must not append to it.
    DeleteContents();
    SetModifiedFlag(false);

    const bool isTemplate = EndsWithNoCase(path, ".dax");
    std::string error;
    bool ok = false;
    CInputFile file;
    try {
        if (!file.Open(path))
            error = "Error Opening File";
        else if (file.Size() < (isTemplate ? kSmallestTemplateFile : kSmallestObjectFile))
            error = "File Too Small";
        else if (isTemplate)
            ok = ReadTemplateFile(file, path, error);
        else
            ok = ReadObjectFile(file, error);
    } catch (const std::bad_alloc&) {
        // The readers catch what their own steps allocate; this is what is left over.
        ok = false;
        error = kNoMemoryForChunk;
    }
    // A file that could not be opened or read is named, with the system's reason.
    if (!ok && error == "Error Opening File" && file.Error() != 0)
        error = FileErrorMessage(error, path, file.Error());
    file.Close();
    ReleaseChunk();
    m_history.Clear();
    Notify(DocumentChange{});
    if (!ok)
        ShowError(error);
    return ok;
}

bool CPLOVEXDoc::OnSaveDocument(const std::string& path)
{
    if (!DescribeObjectType(m_type).writable) {
        ShowError("Can't Write Object Type");
        return false;
    }
    std::string error;
    bool ok = false;
    try {
        ok = EndsWithNoCase(path, ".dax") ? WriteTemplateFile(path, error) : WriteObjectFile(path, error);
    } catch (const std::bad_alloc&) {
        // The writers catch what their own steps allocate; this is what is left over.
        ok = false;
        error = kNoMemoryForChunk;
    }
    if (!ok)
        ShowError(error);
    return ok;
}

void CPLOVEXDoc::DeleteContents()
{
    EmptyContainers("CPLOVEXDoc::DeleteContents removing image %d at %.8X\n",
                    "CPLOVEXDoc::DeleteContents removing DAT %d at %.8X\n");
    m_type = kNoType;
    m_history.Clear();
    CDocument::DeleteContents();
    Notify(DocumentChange{});
}

void CPLOVEXDoc::EmptyContainers(const char* imageTrace, const char* datTrace)
{
    for (auto& image : m_images) {
        Trace(imageTrace, image->GetNumber(), TraceAddress(image.get()));
        image.reset();
    }
    m_images.clear();
    for (auto& entry : m_packages) {
        Trace(datTrace, entry->GetIndex(), TraceAddress(entry.get()));
        entry.reset();
    }
    m_packages.clear();
    for (StringBlock& block : m_stringBlocks)
        block.clear();
    m_sceneryGroupHeader = tag_DATHEADER();
    m_frameOffsets.clear();
    m_groupFixedData.clear();
    m_smallSceneryFixedData.clear();
    m_fixedData = nullptr;
    m_fixedDataLength = 0;
    ReleaseChunk();
}

void CPLOVEXDoc::ReleaseChunk()
{
    ChunkBytes().swap(m_chunk.data);
}

bool CPLOVEXDoc::IsModified() const { return m_modified; }

void CPLOVEXDoc::SetModifiedFlag(bool modified)
{
    // Cleared, the flag says the document is as saved; set from outside the history, that state
    // is one no undo or redo leads back to.
    if (!modified)
        m_history.SetClean();
    else if (!m_inHistoryStep)
        m_history.ForgetClean();
    m_modified = modified;
    CDocument::SetModifiedFlag(modified);
    if (g_changeListener)
        g_changeListener(*this);
}

void CPLOVEXDoc::Serialize(bool loading)
{
    ShowError(loading ? "UNWANTED SERIALIZATION ON READ!" : "UNWANTED SERIALIZATION ON WRITE!");
}

void CPLOVEXDoc::InitFixedData()
{
    // Zeros, but for byte 264 of a scenery group; small scenery takes the first 28 bytes.
    uint8_t defaults[kGroupFixedSize] = {};
    defaults[264] = 40;
    SetFixedData(defaults);
    m_stock = false;
}

uint32_t CPLOVEXDoc::FixedDataSizeOfType(uint8_t type) { return DescribeObjectType(type).fixedDataSize; }

void CPLOVEXDoc::SetFixedData(const uint8_t* bytes)
{
    m_groupFixedData.clear();
    m_smallSceneryFixedData.clear();
    m_fixedData = nullptr;
    m_fixedDataLength = 0;
    std::vector<uint8_t>* block = m_type == ObjectType::SmallScenery   ? &m_smallSceneryFixedData
                                  : m_type == ObjectType::SceneryGroup ? &m_groupFixedData
                                                                       : nullptr;
    if (!block)
        return;
    block->assign(bytes, bytes + FixedDataSizeOfType(m_type));
    m_fixedData = block->data();
    m_fixedDataLength = static_cast<uint32_t>(block->size());
}

void CPLOVEXDoc::SetNameFromPath(const std::string& path)
{
    const std::string title = ToUpperAscii(FileTitleOf(path));
    std::memset(m_name, ' ', 8);
    std::memcpy(m_name, title.data(), title.size() < 8 ? title.size() : 8);
    m_name[8] = 0;
}

std::string CPLOVEXDoc::GetName() const { return std::string(m_name, strnlen(m_name, 8)); }

std::string CPLOVEXDoc::GetTrimmedName() const
{
    char trimmed[9];
    std::memcpy(trimmed, m_name, sizeof trimmed);
    for (int i = 0; i < 8; ++i)
        if (trimmed[i] == ' ')
            trimmed[i] = 0;
    trimmed[8] = 0;
    return std::string(trimmed);
}

bool CPLOVEXDoc::IsComplete() const
{
    for (const auto& entry : m_packages)
        if (!entry->HasPath())
            return false;
    for (const auto& image : m_images)
        if (!image->HasBitmapFile())
            return false;
    return true;
}

StringBlock& CPLOVEXDoc::GetStringBlock(int n) { return m_stringBlocks[n - 1]; }

const StringBlock& CPLOVEXDoc::GetStringBlock(int n) const { return m_stringBlocks[n - 1]; }

bool CPLOVEXDoc::CheckExportAllowed(std::string& refusal) const
{
    if (IsModified()) {
        refusal = "DAT has been modified.  Please save it before exporting a Zip file.";
        return false;
    }
    if (m_objectFilePath.empty()) {
        refusal = "You must save this template as a DAT file before exporting a Zip file";
        return false;
    }
    return CheckNothingMissing("Zip file not exported", refusal);
}

bool CPLOVEXDoc::HasMissingItems() const
{
    for (const auto& entry : m_packages)
        if (entry->IsMissing())
            return true;
    for (const auto& image : m_images)
        if (image->IsMissing())
            return true;
    return false;
}

bool CPLOVEXDoc::CheckNothingMissing(const char* what, std::string& refusal) const
{
    refusal.clear();
    size_t count = 0;
    // Named as the problem checks name them: members from 1, sprites by their numbers from 0.
    for (size_t i = 0; i < m_packages.size(); ++i) {
        const CDatHeader& entry = *m_packages[i];
        if (entry.IsMissing() && count++ == 0)
            refusal = FormatString("%s: package DAT %zu is %s: %s", what, i + 1,
                                   ItemFileStateName(entry.GetFileState()), entry.GetPath().c_str());
    }
    for (size_t i = 0; i < m_images.size(); ++i) {
        const CRctImage& image = *m_images[i];
        if (image.IsMissing() && count++ == 0)
            refusal = FormatString("%s: sprite %zu is %s: %s", what, i, ItemFileStateName(image.GetFileState()),
                                   image.GetBitmapPath().c_str());
    }
    if (count > 1)
        refusal += FormatString(" (and %zu more %s)", count - 1, count == 2 ? "item" : "items");
    return count == 0;
}

bool CPLOVEXDoc::LocateSprite(size_t position, const std::string& path)
{
    if (position >= m_images.size() || !m_images[position]->IsMissing())
        return false;
    const CRctImage& missing = *m_images[position];
    auto found = std::make_unique<CRctImage>(missing.GetNumber());
    if (!found->LoadBitmapFile(path)) {
        ShowMessage(InvalidImageMessage(path));
        return false;
    }
    found->KeepItemIdOf(missing);
    Perform(std::make_unique<CReplaceItemCommand>("Locate Sprite", ItemKind::Sprite, position, OwnedItem(std::move(found))));
    return true;
}

bool CPLOVEXDoc::LocatePackage(size_t position, const std::string& path)
{
    if (position >= m_packages.size() || !m_packages[position]->IsMissing())
        return false;
    const std::unique_ptr<CDatHeader> read = ReadPackageObject(path);
    if (!read) {
        ShowMessage("ERROR: Invalid DAT file!");
        return false;
    }
    // A copy is the same member (its id), given the file.
    auto found = std::make_unique<CDatHeader>(*m_packages[position]);
    found->TakeFileOf(*read);
    Perform(std::make_unique<CReplaceItemCommand>("Locate Member", ItemKind::Package, position, OwnedItem(std::move(found))));
    return true;
}

CPLOVEXDoc* GetActiveTemplateDocument() { return g_activeDocumentLookup ? g_activeDocumentLookup() : nullptr; }

void SetActiveTemplateDocumentLookup(std::function<CPLOVEXDoc*()> lookup) { g_activeDocumentLookup = std::move(lookup); }
