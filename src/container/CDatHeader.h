#pragma once
#include <cstdint>
#include <string>

#include "container/tag_DATHEADER.h"
#include "framework/ItemId.h"
#include "framework/ItemFileState.h"

// A package entry: an object header with its display name, the path it was read from and its
// position in the list that owns it.
class CDatHeader {
public:
    explicit CDatHeader(int32_t index = -1);
    virtual ~CDatHeader() = default;

    void SetHeader(const tag_DATHEADER& header);
    // Rebuilds the display name from 8 name bytes: up to the first zero, padded with spaces.
    void SetName(const uint8_t name[8]);
    // Keeps the path up to any zero byte, however long, and derives the file name.
    void SetPath(const std::string& path);

    const tag_DATHEADER& GetHeader() const { return m_header; }
    // Always exactly 8 characters.
    std::string GetName() const { return std::string(m_name, 8); }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFileName() const { return m_fileName; }
    bool HasPath() const { return !m_path.empty(); }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    // Given at construction; a copy keeps it (it stands for the same member).
    ItemId GetItemId() const { return m_itemId; }

    // An entry whose file could not be read: the path is kept (made absolute), the header is
    // empty and the name is the file's title in upper case (an object file's usual name). Reading the entry again (ReadPackageObject and
    // TakeFileOf) makes it whole.
    void SetFileProblem(const std::string& path, ItemFileState state);
    ItemFileState GetFileState() const { return m_fileState; }
    bool IsMissing() const { return m_fileState != ItemFileState::Read; }
    // Takes over the header, name and path of an entry read from a file; keeps its own index.
    void TakeFileOf(const CDatHeader& read);

private:
    int32_t m_index;
    ItemId m_itemId;
    ItemFileState m_fileState = ItemFileState::Read;
    tag_DATHEADER m_header;
    char m_name[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    std::string m_path;
    std::string m_fileName;
};
