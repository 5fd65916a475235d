#pragma once
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "container/CDatHeader.h"
#include "container/ChunkCodec.h"
#include "container/tag_DATHEADER.h"
#include "document/CEditHistory.h"
#include "document/DocumentChange.h"
#include "document/EditCommands.h"
#include "document/ObjectTypes.h"
#include "document/PackageIdentity.h"
#include "document/SmallScenery.h"
#include "document/tag_SBKEL.h"
#include "framework/CDocument.h"
#include "sprites/CRctImage.h"

class CByteReader;
class CInputFile;

// What a read or a save reports when a block it needs cannot be had.
inline constexpr const char* kNoMemoryForChunk = "Could Not Allocate Memory For Chunk Data";

using PackageList = std::vector<std::unique_ptr<CDatHeader>>;
using ImageList = std::vector<std::unique_ptr<CRctImage>>;

// Answers the new-template dialog: the chosen object type code, or a negative value when the
// user cancelled or chose nothing. The editor answers with CDlgDatType; tests and the CLI directly.
using NewTypeChooser = std::function<int()>;

// A reader of files that are not object files or templates (OpenRCT2 packages), installed by the
// program: recognise says by the file's content (or a folder's) whether it is one; read fills an
// empty document from it, or gives false with the message naming what is wrong.
struct DocumentReader {
    std::function<bool(const std::string& path)> recognise;
    std::function<bool(CPLOVEXDoc& doc, const std::string& path, std::string& error)> read;
};

// The template document: one object in its editable form.
class CPLOVEXDoc : public CDocument {
public:
    static constexpr uint8_t kNoType = 0xFF;
    static constexpr uint32_t kGroupFixedSize = kGroupFixedDataSize;
    static constexpr uint32_t kSmallSceneryFixedSize = kSmallSceneryFixedDataSize;

    CPLOVEXDoc();
    ~CPLOVEXDoc() override;

    // Installed once by the program; without one, OnNewDocument creates nothing.
    static void SetNewTypeChooser(NewTypeChooser chooser);
    // Installed once by the program; without one, only object files and templates open.
    static void SetPackageReader(DocumentReader reader);
    // Whether the installed package reader takes path.
    static bool IsPackageFile(const std::string& path);
    // Hears every SetModifiedFlag of every document. Each edit sets the flag, so a listener
    // learns of each change (the editor's problem list). nullptr removes it.
    static void SetChangeListener(std::function<void(CPLOVEXDoc&)> listener);

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    void DeleteContents() override;
    bool IsModified() const override;
    void SetModifiedFlag(bool modified = true) override;
    // Refuses with "UNWANTED SERIALIZATION ON READ!" / "... ON WRITE!".
    void Serialize(bool loading);

    void InitFixedData();
    // For readers: makes the empty document a new object of type (fixed data as InitFixedData
    // makes it) that saves as a new object file would, and gives it the 8 name bytes.
    void StartObject(uint8_t type, const uint8_t name[8]);
    void SetNameFromPath(const std::string& path);
    // The name up to its first space (or all 8 characters).
    std::string GetTrimmedName() const;
    bool IsComplete() const;

    uint8_t GetType() const { return m_type; }
    bool IsStock() const { return m_stock; }
    // Reports FlagsChanged when the flag changes.
    void SetStock(bool stock);
    bool IsTemplate() const { return m_template; }
    // The 8-character name, or "" while the document has none.
    std::string GetName() const;
    const std::string& GetObjectFilePath() const { return m_objectFilePath; }
    const tag_DATHEADER& GetObjectHeader() const { return m_header; }

    // n = 1, 2 or 3. The writable lists are for the readers, batch tools and tests, which build
    // a document before anyone observes it; an open document is changed through the edit
    // operations below, so that its observers hear of it.
    StringBlock& GetStringBlock(int n);
    const StringBlock& GetStringBlock(int n) const;
    PackageList& GetPackageList() { return m_packages; }
    const PackageList& GetPackageList() const { return m_packages; }
    ImageList& GetImageList() { return m_images; }
    const ImageList& GetImageList() const { return m_images; }

    // Edit operations: each changes the document and reports the change to every observer.
    // The commands of the edit history call them; views never change the lists themselves.
    // Positions beyond the list change nothing (false, or an empty item); an insertion beyond the
    // end goes at the end.
    size_t GetItemCount(ItemKind kind) const;
    // kNoItem when there is no element at position.
    ItemId GetItemId(ItemKind kind, size_t position) const;
    // The position of the element with id, or -1.
    [[nodiscard]] std::ptrdiff_t FindItem(ItemKind kind, ItemId id) const;
    const CDatHeader* GetPackage(size_t position) const;
    CRctImage* GetSprite(size_t position) const;
    [[nodiscard]] bool InsertItem(ItemKind kind, size_t position, OwnedItem& item);
    [[nodiscard]] OwnedItem RemoveItem(ItemKind kind, size_t position);
    [[nodiscard]] bool MoveItem(ItemKind kind, size_t from, size_t to);
    // Puts item in the place of the element at position and hands that one back in item.
    [[nodiscard]] bool ReplaceItem(ItemKind kind, size_t position, OwnedItem& item);
    [[nodiscard]] bool SetPackagePath(size_t position, const std::string& path);
    void SetStringBlock(int n, StringBlock block);
    // Replaces the fixed data by bytes, which must have its length (false otherwise).
    [[nodiscard]] bool SetFixedBytes(const std::vector<uint8_t>& bytes);
    // Small scenery: the fixed data, the frame offsets and the primary group header at once, as
    // one change (FixedDataChanged). False, changing nothing, for another type or a fixed data of
    // another length.
    [[nodiscard]] bool SetSmallSceneryParts(const std::vector<uint8_t>& fixed, const std::vector<uint8_t>& frameOffsets,
                                            const tag_DATHEADER& group);

    // Hears every change of this document, after it happened. The id removes it again; an
    // observer must be removed before it goes away.
    using ChangeObserver = std::function<void(const DocumentChange&)>;
    int AddChangeObserver(ChangeObserver observer);
    void RemoveChangeObserver(int id);

    // The document's own edit history. Perform applies command and keeps it as a step; Undo and
    // Redo go back and forth. Each sets the modified flag after the history's clean state and
    // reports HistoryChanged. Opening, making new and emptying the document clear the history;
    // a modified flag cleared (a save) makes the current state the clean one.
    void Perform(std::unique_ptr<CEditCommand> command);
    bool Undo();
    bool Redo();
    const CEditHistory& GetHistory() const { return m_history; }
    // The next edit starts a step of its own (a pause in typing, the focus leaving a field).
    void CloseMerge() { m_history.CloseMerge(); }

    // What the package the document was read from says beyond the object (empty otherwise);
    // readers fill it, the package export proposes and writes it again.
    const tag_PACKAGEIDENTITY& GetPackageIdentity() const { return m_packageIdentity; }
    tag_PACKAGEIDENTITY& GetPackageIdentity() { return m_packageIdentity; }

    // Small scenery only: the header-sized field after the string table (the object's primary
    // scenery group) and, when flag 15 of its fixed data is set, the animation's frame offsets
    // (the bytes before the 0xFF that ends them). Kept as read, so the object data builds again
    // the same.
    const tag_DATHEADER& GetSceneryGroupHeader() const { return m_sceneryGroupHeader; }
    const std::vector<uint8_t>& GetFrameOffsets() const { return m_frameOffsets; }
    // Whether flag 15 (frame offsets follow the group header) is set in small scenery fixed data.
    bool HasFrameOffsetsFlag() const;
    // The properties of a small scenery document (its fixed data and frame offsets); the defaults
    // of a new one for another type.
    tag_SMALLSCENERY GetSmallScenery() const;

    // The fixed data block in use (28 or 270 bytes), or nullptr and 0.
    uint8_t* GetFixedData() { return m_fixedData; }
    const uint8_t* GetFixedData() const { return m_fixedData; }
    uint32_t GetFixedDataLength() const { return m_fixedDataLength; }

    // Takes the plain object data in the chunk buffer apart into the document.
    [[nodiscard]] bool DecodeObjectData();
    // The plain object data of a scenery group (or of a small scenery object, laid out as it is
    // read), in a chunk buffer with encoding 1. Its data is empty (never so for a built object)
    // when the memory for it cannot be had.
    tag_DATCHUNK BuildObjectData() const;
    // The header an object file saved now as path would get: the type and stock flag, the name
    // from path's file title (the document's own name when path is empty) and the checksum of the
    // data as it would be written, sprites 0 and 1 framed as the writer frames them. A document
    // that is not a scenery group gives the header it was read with.
    tag_DATHEADER PredictObjectHeader(const std::string& path);
    // A copy of the sprite at position (entry fields, pixel data, name) as an object file saved now
    // would hold it: sprites 0 and 1 framed as the writer frames them, the others as they are. The
    // document's own sprites are left as they were. nullptr when there is no such sprite or memory
    // runs out.
    std::unique_ptr<CRctImage> CopyFramedSprite(size_t position);
    // A copy of everything the checks read (type, header, fixed data, texts, members, sprites,
    // paths, the modified and template flags), with the same item ids, for checks that run apart
    // from the document while it goes on changing: no history, no observers, no display images.
    // Throws std::bad_alloc when memory runs out.
    std::unique_ptr<CPLOVEXDoc> CopyForChecks() const;

    // The refusals of the Export command: false with the message to show when the document is
    // modified, has never been saved as an object file, or has an item that is missing.
    [[nodiscard]] bool CheckExportAllowed(std::string& refusal) const;

    // Items whose file could not be read when the template was opened (ItemFileState) keep their
    // places; nothing built from the document can hold them. False while there is one, with
    // refusal "<what>: <the first such item> is missing: PATH" and how many more there are.
    bool CheckNothingMissing(const char* what, std::string& refusal) const;
    bool HasMissingItems() const;
    // Points the sprite (package DAT) at position, one that is missing, at the file at path and
    // reads it, as a step of the edit history ("Locate Sprite", "Locate Member"). True when it
    // read; otherwise the item stays as it was and the message of the failed read is shown
    // ("ERROR: Invalid BMP file!").
    bool LocateSprite(size_t position, const std::string& path);
    bool LocatePackage(size_t position, const std::string& path);
    // Writes the Zip archive of the object file and the package DATs; reports problems itself.
    // The file name of path is written in upper case. The archive only replaces an existing file
    // once it is complete. True when the archive was written with every member's whole file;
    // callers that only show the messages may ignore the result.
    bool ExportZip(const std::string& path);

private:
    void Notify(const DocumentChange& change);
    void NotifyItem(DocumentChange::What what, ItemKind kind, ItemId id, size_t position, size_t to = 0);
    // The modified flag after the history, then HistoryChanged.
    void AfterHistoryStep();
    bool ReadObjectFile(CInputFile& file, std::string& error);
    bool ReadTemplateFile(CInputFile& file, const std::string& path, std::string& error);
    bool WriteObjectFile(const std::string& path, std::string& error);
    // BuildObjectData, with a failed allocation thrown as std::bad_alloc.
    tag_DATCHUNK BuildObjectDataOrThrow() const;
    bool WriteTemplateFile(const std::string& path, std::string& error);
    // False, with the message naming the item, when a path the template would store does not
    // fit its 255-character record.
    bool CheckTemplatePaths(const std::vector<const CDatHeader*>& packages,
                            const std::vector<const CRctImage*>& images, std::string& error) const;
    void EmptyContainers(const char* imageTrace, const char* datTrace);
    // 28 for small scenery, 270 for a scenery group, 0 for types without fixed data.
    static uint32_t FixedDataSizeOfType(uint8_t type);
    // Replaces the fixed data by a copy of the type's number of bytes (none for other types).
    void SetFixedData(const uint8_t* bytes);
    void ReleaseChunk();
    bool DecodeStringTable(CByteReader& reader);
    bool DecodeMemberList(CByteReader& reader);
    bool DecodeSceneryGroupField(CByteReader& reader);
    bool DecodeSpriteTable(CByteReader& reader);

    // The flags of a header written now: byte 0 the type and, with the stock flag, the opened
    // object's source nibble (0x80 when it had none); bytes 1-3 those of the object file the
    // document was opened from (0 for one made from a template), which the original game matches.
    uint32_t HeaderFlags() const;

    tag_DATHEADER m_header;
    // The header flags of the object file the document was opened from; 0 for any other document.
    uint32_t m_openedFlags = 0;
    tag_DATCHUNK m_chunk;
    uint8_t m_type = kNoType;
    std::vector<uint8_t> m_groupFixedData;        // 270 bytes or empty
    std::vector<uint8_t> m_smallSceneryFixedData; // 28 bytes or empty
    StringBlock m_stringBlocks[3];
    tag_DATHEADER m_sceneryGroupHeader;
    std::vector<uint8_t> m_frameOffsets;
    PackageList m_packages;
    ImageList m_images;
    std::string m_objectFilePath;
    tag_PACKAGEIDENTITY m_packageIdentity;
    bool m_stock = false;
    bool m_template = false;
    char m_name[9] = {};
    uint8_t* m_fixedData = nullptr;
    uint32_t m_fixedDataLength = 0;
    bool m_modified = false;
    CEditHistory m_history;
    bool m_inHistoryStep = false;
    std::map<int, ChangeObserver> m_changeObservers;
    int m_nextChangeObserver = 1;
};

// The document of the active child window, if it is a CPLOVEXDoc. The shell installs the lookup.
CPLOVEXDoc* GetActiveTemplateDocument();
void SetActiveTemplateDocumentLookup(std::function<CPLOVEXDoc*()> lookup);

// An observer of one document's changes for as long as it lives or until Detach: views hold one.
class CChangeSubscription {
public:
    CChangeSubscription() = default;
    ~CChangeSubscription() { Detach(); }
    CChangeSubscription(const CChangeSubscription&) = delete;
    CChangeSubscription& operator=(const CChangeSubscription&) = delete;

    // Detaches from any earlier document first; a null document attaches nothing.
    void Attach(CPLOVEXDoc* document, CPLOVEXDoc::ChangeObserver observer);
    void Detach();

private:
    CPLOVEXDoc* m_document = nullptr;
    int m_id = 0;
};
