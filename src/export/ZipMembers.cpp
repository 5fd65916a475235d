#include "export/ZipMembers.h"

#include <zlib.h>

#include "framework/Files.h"

uLong PackDosTime(std::time_t time)
{
    std::tm local {};
    if (!localtime_r(&time, &local))
        return 0;
    if (local.tm_year < 80)
        return (1u << 5 | 1u) << 16;
    const uLong date = static_cast<uLong>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uLong clock = static_cast<uLong>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

bool WriteZipMemberData(zipFile zip, const uint8_t* data, size_t size)
{
    constexpr size_t kPiece = 1u << 30;
    for (size_t done = 0; done < size; done += kPiece) {
        const size_t piece = size - done < kPiece ? size - done : kPiece;
        if (zipWriteInFileInZip(zip, data + done, static_cast<unsigned>(piece)) != ZIP_OK)
            return false;
    }
    return true;
}

bool WriteZipArchive(const std::string& path, const std::vector<tag_ZIPENTRY>& entries, std::time_t time)
{
    CAtomicFile archive(path);
    if (!archive.ReserveTempPath())
        return false;
    zipFile zip = zipOpen(archive.GetTempPath().c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool written = true;
    for (const tag_ZIPENTRY& entry : entries) {
        zip_fileinfo info {};
        info.dosDate = PackDosTime(time);
        if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) !=
            ZIP_OK) {
            written = false;
            break;
        }
        const bool data = WriteZipMemberData(zip, entry.bytes.data(), entry.bytes.size());
        if (zipCloseFileInZip(zip) != ZIP_OK || !data) {
            written = false;
            break;
        }
    }
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    return written && closed && archive.Commit();
}
