#include "container/CDatHeader.h"

#include <algorithm>
#include <cstring>

#include "framework/Paths.h"

CDatHeader::CDatHeader(int32_t index) : m_index(index), m_itemId(NewItemId()) {}

void CDatHeader::SetHeader(const tag_DATHEADER& header)
{
    m_header = header;
    SetName(m_header.name);
}

void CDatHeader::SetName(const uint8_t name[8])
{
    std::memset(m_name, ' ', 8);
    m_name[8] = 0;
    for (size_t i = 0; i < 8 && name[i] != 0; ++i)
        m_name[i] = static_cast<char>(name[i]);
}

void CDatHeader::SetPath(const std::string& path)
{
    // The path lives in a zero-terminated field in template files; anything after an embedded
    // zero would never survive a save. A path too long for that field is kept whole: cut, it
    // would name another file, and the template writer refuses it instead.
    const size_t end = std::min(path.find('\0'), path.size());
    m_path = path.substr(0, end);
    m_fileName = FileNameOf(m_path);
}

void CDatHeader::SetFileProblem(const std::string& path, ItemFileState state)
{
    m_header = tag_DATHEADER();
    SetPath(AbsolutePath(path));
    // The object's likely name, as its file is named after it.
    const std::string title = ToUpperAscii(FileTitleOf(m_path));
    std::memset(m_name, ' ', 8);
    std::memcpy(m_name, title.data(), std::min<size_t>(title.size(), 8));
    m_fileState = state;
}

void CDatHeader::TakeFileOf(const CDatHeader& read)
{
    m_header = read.m_header;
    std::memcpy(m_name, read.m_name, sizeof m_name);
    m_path = read.m_path;
    m_fileName = read.m_fileName;
    m_fileState = read.m_fileState;
}
