#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/CEditCommand.h"
#include "document/DocumentChange.h"
#include "document/tag_SBKEL.h"

class CDatHeader;
class CRctImage;

// An element while no document list holds it: in a command that took it out, or on its way in.
// One of the two is set, after its kind.
struct OwnedItem {
    std::unique_ptr<CDatHeader> package;
    std::unique_ptr<CRctImage> sprite;

    OwnedItem();
    explicit OwnedItem(std::unique_ptr<CDatHeader> entry);
    explicit OwnedItem(std::unique_ptr<CRctImage> image);
    OwnedItem(OwnedItem&&) noexcept;
    OwnedItem& operator=(OwnedItem&&) noexcept;
    ~OwnedItem();

    bool IsEmpty() const { return !package && !sprite; }
    ItemId GetId() const;
};

// "Member" or "Sprite", as the commands' names say it.
const char* ItemNoun(ItemKind kind);

// Puts an element into its list at position (the end when beyond it): "Add Sprite", "Add Member".
class CInsertItemCommand : public CEditCommand {
public:
    CInsertItemCommand(ItemKind kind, size_t position, OwnedItem item);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    ItemId GetItemId() const { return m_id; }

private:
    ItemKind m_kind;
    size_t m_position;
    ItemId m_id;
    OwnedItem m_item; // while the element is out of the document
};

// Takes the element at position out; the command keeps it, so that its pixels are never copied:
// "Delete Sprite", "Delete Member".
class CRemoveItemCommand : public CEditCommand {
public:
    CRemoveItemCommand(const CPLOVEXDoc& document, ItemKind kind, size_t position);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool IsEmpty() const override { return m_id == kNoItem; }

private:
    ItemKind m_kind;
    size_t m_position;
    ItemId m_id;
    OwnedItem m_item;
};

// Moves the element at from to position to (counted once it has left from): "Move Sprite".
class CMoveItemCommand : public CEditCommand {
public:
    CMoveItemCommand(const CPLOVEXDoc& document, ItemKind kind, size_t from, size_t to);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool IsEmpty() const override { return m_id == kNoItem || m_from == m_to; }

private:
    ItemKind m_kind;
    size_t m_from;
    size_t m_to;
    ItemId m_id;
};

// Gives the package entry at position the file path, as Find Member Files does for one member.
class CSetPackagePathCommand : public CEditCommand {
public:
    CSetPackagePathCommand(const CPLOVEXDoc& document, size_t position, std::string path);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;

private:
    size_t m_position;
    ItemId m_id;
    std::string m_before;
    std::string m_after;
};

// Puts another element in the place of the one at position (a file located for a missing item,
// a picture imported again); the command keeps whichever of the two is out. The replacement
// should carry the id of the element it stands in for (CDatHeader copies do; KeepItemIdOf).
class CReplaceItemCommand : public CEditCommand {
public:
    CReplaceItemCommand(std::string name, ItemKind kind, size_t position, OwnedItem replacement);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;

private:
    void Swap(CPLOVEXDoc& document);
    ItemKind m_kind;
    size_t m_position;
    OwnedItem m_other;
};

// Typing into a field is a session; edits of one session that follow each other merge into one
// step. 0 is no session: such an edit never merges.
using TypingSession = uint64_t;
// A session never given before in this run.
[[nodiscard]] TypingSession NewTypingSession();

// Replaces string block n (1 to 3) by after; field tells which text of the block the user edited
// (the language). "Typing".
class CSetStringBlockCommand : public CEditCommand {
public:
    CSetStringBlockCommand(int block, StringBlock after, int field, TypingSession session);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool MergeWith(const CEditCommand& next) override;

private:
    int m_block;
    int m_field;
    TypingSession m_session;
    bool m_haveBefore = false;
    StringBlock m_before;
    StringBlock m_after;
};

// Replaces the fixed data block by after (its own length); "Edit Fixed Data".
class CSetFixedDataCommand : public CEditCommand {
public:
    CSetFixedDataCommand(std::vector<uint8_t> after, TypingSession session);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool MergeWith(const CEditCommand& next) override;

private:
    TypingSession m_session;
    bool m_haveBefore = false;
    std::vector<uint8_t> m_before;
    std::vector<uint8_t> m_after;
};

// Sets or clears the stock-object flag: "Set Stock Flag", "Clear Stock Flag".
class CSetStockCommand : public CEditCommand {
public:
    explicit CSetStockCommand(bool stock);
    void Apply(CPLOVEXDoc& document) override;
    void Revert(CPLOVEXDoc& document) override;
    bool IsEmpty() const override { return m_before == m_stock; }

private:
    bool m_stock;
    bool m_before = false;
};
