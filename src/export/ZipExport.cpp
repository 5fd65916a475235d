// CPLOVEXDoc::ExportZip: the object file and the package DATs' files packed into one archive.
#include <ctime>
#include <string>
#include <vector>

#include <zlib.h>
#include <minizip/zip.h>

#include "document/CPLOVEXDoc.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

struct ZipMember {
    std::string path;
    std::string name;
};

// The file's last-write time in local time, packed as an MS-DOS date (high 16 bits) and time
// (low 16 bits). 0 when the file cannot be found; times before 1980, which the packed form cannot
// hold, become the first day it can.
uLong DosTimeOf(const std::string& path)
{
    std::time_t written = 0;
    if (!GetFileWriteTime(path, written))
        return 0;
    std::tm local {};
    if (!localtime_r(&written, &local))
        return 0;
    if (local.tm_year < 80)
        return (1u << 5 | 1u) << 16;
    const uLong date = static_cast<uLong>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uLong time = static_cast<uLong>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

// Writes the whole block, in pieces the library's 32-bit length can take.
bool WriteMember(zipFile zip, const std::vector<uint8_t>& bytes)
{
    constexpr size_t kPiece = 1u << 30;
    for (size_t done = 0; done < bytes.size(); done += kPiece) {
        const size_t piece = bytes.size() - done < kPiece ? bytes.size() - done : kPiece;
        if (zipWriteInFileInZip(zip, bytes.data() + done, static_cast<unsigned>(piece)) != ZIP_OK)
            return false;
    }
    return true;
}

} // namespace

bool CPLOVEXDoc::ExportZip(const std::string& path)
{
    std::vector<ZipMember> members;
    members.push_back({m_objectFilePath, ToUpperAscii(FileNameOf(m_objectFilePath))});
    for (const auto& entry : m_packages)
        members.push_back({entry->GetPath(), entry->GetFileName()});

    // The archive is made under a temporary name beside the target and only replaces it once the
    // library has finished it, so a failed export never leaves a broken archive behind.
    CAtomicFile archive(UpperCaseFileName(path));
    zipFile zip = archive.ReserveTempPath() ? zipOpen(archive.GetTempPath().c_str(), APPEND_STATUS_CREATE) : nullptr;

    bool complete = true;
    bool lastOpened = false;
    bool writeFailed = false;
    for (const ZipMember& member : members) {
        zip_fileinfo info {};
        info.dosDate = DosTimeOf(member.path);
        lastOpened = zipOpenNewFileInZip(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, 9) == ZIP_OK;
        if (!lastOpened) {
            ShowMessage(FormatString("Error opening %s in zipfile", member.path.c_str()));
            complete = false;
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(member.path, bytes)) {
            ShowMessage(FormatString("Error opening %s", member.path.c_str()));
            complete = false;
            continue;
        }
        // A member that could not be written spoils the whole archive.
        if (!WriteMember(zip, bytes))
            writeFailed = true;
    }

    const bool closed = zip && zipClose(zip, nullptr) == ZIP_OK;
    const bool written = closed && !writeFailed && archive.Commit();
    // When the archive itself could not be made, every member has already reported its failure.
    if (!written && (closed || lastOpened || writeFailed))
        ShowMessage("Error Creating Zip File");
    return written && complete;
}
