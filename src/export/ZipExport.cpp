// CPLOVEXDoc::ExportZip: the object file and the package DATs' files packed into one archive.
#include <ctime>
#include <string>
#include <vector>

#include <zlib.h>
#include <minizip/zip.h>

#include "document/CPLOVEXDoc.h"
#include "export/ZipMembers.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

struct ZipMember {
    std::string path;
    std::string name;
};

// The file's last-write time, packed for the archive; 0 when the file cannot be found.
uLong DosTimeOf(const std::string& path)
{
    std::time_t written = 0;
    return GetFileWriteTime(path, written) ? PackDosTime(written) : 0;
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
        if (!WriteZipMemberData(zip, bytes.data(), bytes.size()))
            writeFailed = true;
    }

    const bool closed = zip && zipClose(zip, nullptr) == ZIP_OK;
    const bool written = closed && !writeFailed && archive.Commit();
    // When the archive itself could not be made, every member has already reported its failure.
    if (!written && (closed || lastOpened || writeFailed))
        ShowMessage("Error Creating Zip File");
    return written && complete;
}
