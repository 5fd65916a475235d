#pragma once
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include "framework/Paths.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// Makes an existing file size bytes long without writing the bytes it gains (a sparse file), so
// that a test can have a file far larger than memory or disk. False where the file system cannot.
inline bool GrowSparse(const std::string& path, uint64_t size)
{
#ifdef _WIN32
    HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    const bool grown =
        ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) &&
        ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    ::CloseHandle(file);
    return grown;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool grown = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return grown;
#endif
}
