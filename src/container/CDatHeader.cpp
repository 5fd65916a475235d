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
