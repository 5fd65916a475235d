#include "framework/CInputFile.h"
#include "framework/Paths.h"

#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>

CInputFile::~CInputFile() { Close(); }

bool CInputFile::Open(const std::string& path)
{
    Close();
    const std::wstring wide = SystemPath(path);
    if (wide.empty())
        return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a device is refused by
    // its type, before anything is read from it.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size {};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        ::CloseHandle(file);
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

void CInputFile::Close()
{
    if (m_fd >= 0)
        ::_close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool CInputFile::Read(void* out, size_t count)
{
    if (m_fd < 0)
        return false;
    HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file, bytes, piece, &got, nullptr) || got == 0)
            return false;
        bytes += got;
        count -= got;
    }
    return true;
}
