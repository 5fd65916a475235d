// CPLOVEXDoc::ExportZip: the object file and the package DATs' files packed into one archive.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include <zlib.h>
#include <minizip/zip.h>

#include "document/CPLOVEXDoc.h"
#include "framework/Files.h"
#include "framework/LocalTime.h"
#include "framework/Format.h"
#include "framework/LittleEndian.h"
#include "framework/Messages.h"
#include "framework/Paths.h"

namespace {

struct ZipMember {
    std::string path;
    std::string name;
    const CDatHeader* entry = nullptr; // the package DAT whose file it is; none for the object file
};

// The members in order, each file once however many package DATs name it, by the same path or by
// another name of the file. conflict says why the archive may not be written at target: it is the
// file of the document or of one of the members, which the archive is made of; empty when it may.
std::vector<ZipMember> DistinctMembers(std::vector<ZipMember> all, const std::string& target,
                                       const std::string& documentPath, std::string& conflict)
{
    std::vector<ZipMember> byPath;
    std::set<std::string> paths;
    for (ZipMember& member : all)
        if (paths.insert(member.path).second)
            byPath.push_back(std::move(member));
    // One question for all the files: which of them, the target and the document are one file.
    std::vector<std::string> asked;
    asked.reserve(byPath.size() + 2);
    for (const ZipMember& member : byPath)
        asked.push_back(member.path);
    const size_t targetAt = asked.size();
    asked.push_back(target);
    const size_t documentAt = asked.size();
    asked.push_back(documentPath);
    const std::vector<size_t> same = SameFiles(asked);

    std::vector<ZipMember> members;
    for (size_t i = 0; i < byPath.size(); ++i)
        if (same[i] == kNoFile || same[i] == i)
            members.push_back(byPath[i]);
    conflict.clear();
    const size_t file = same[targetAt];
    if (file == kNoFile)
        return members;
    if (!documentPath.empty() && same[documentAt] == file)
        conflict = FormatString("Error Creating Zip File: %s is the file of this document", target.c_str());
    else if (file < byPath.size() && !byPath[file].entry)
        conflict = FormatString("Error Creating Zip File: %s is the object file of this group", target.c_str());
    else if (file < byPath.size())
        conflict = FormatString("Error Creating Zip File: %s is the file of package DAT %s", target.c_str(),
                                byPath[file].entry->GetName().c_str());
    return members;
}

// The member's content, if it is still the object that its package DAT was read from; otherwise
// the message that says why not.
bool ReadMemberFile(const ZipMember& member, std::vector<uint8_t>& bytes, std::string& problem)
{
    if (!ReadWholeFile(member.path, bytes)) {
        problem = FormatString("Error opening %s: %s", member.path.c_str(), SystemReason(errno).c_str());
        return false;
    }
    if (!member.entry)
        return true;
    uint8_t expected[tag_DATHEADER::kSize];
    member.entry->GetHeader().ToBytes(expected);
    if (bytes.size() < sizeof expected || !std::equal(expected, expected + sizeof expected, bytes.begin())) {
        problem = FormatString("Error opening %s: it no longer holds package DAT %s", member.path.c_str(),
                               member.entry->GetName().c_str());
        return false;
    }
    return true;
}

// The first moment the MS-DOS form holds, 1980-01-01 00:00:00.
constexpr uLong kFirstDosTime = (1u << 5 | 1u) << 16;

// The file's last-write time in local time, packed as an MS-DOS date (high 16 bits) and time
// (low 16 bits). Times outside what the packed form can hold become the nearest it can: the first
// moment of 1980, or the last two-second step of 2107. A file that cannot be found gets the first
// moment too: the library would otherwise pack its zero time as day 0 of January 1980, which no
// date is.
uLong DosTimeOf(const std::string& path)
{
    std::time_t written = 0;
    if (!GetFileWriteTime(path, written))
        return kFirstDosTime;
    std::tm local {};
    if (!ToLocalTime(written, local))
        return kFirstDosTime;
    if (local.tm_year < 80)
        return kFirstDosTime;
    if (local.tm_year > 80 + 127)
        return static_cast<uLong>(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    const uLong date = static_cast<uLong>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uLong time = static_cast<uLong>(local.tm_hour << 11 | local.tm_min << 5 | std::min(local.tm_sec, 59) / 2);
    return date << 16 | time;
}

// The archive's stream: the library's file calls go to a stream on the atomic file's temporary.
// A call that fails is kept here, fails the export and makes every later call do nothing. The
// library is told that it succeeded: it does not look at the result of every call (a failed tell
// goes unnoticed), and it leaks what it holds when a write fails halfway through opening a member,
// so it is simply left to finish an archive that is then thrown away.
struct ArchiveStream {
    FILE* file = nullptr;
    bool failed = false;
    int error = 0; // errno of the call that failed first

    bool Check(bool ok)
    {
        if (!ok && !failed)
            error = errno != 0 ? errno : EIO;
        failed = failed || !ok;
        return !failed;
    }
};

voidpf ZCALLBACK ArchiveOpen(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK ArchiveRead(voidpf, voidpf stream, void* data, uLong size)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    const bool ok = !archive->failed && FileStepAllowed(FileStep::Read) && std::fread(data, 1, size, archive->file) == size;
    return archive->Check(ok) ? size : 0;
}

uLong ZCALLBACK ArchiveWrite(voidpf, voidpf stream, const void* data, uLong size)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    archive->Check(!archive->failed && FileStepAllowed(FileStep::Write) && std::fwrite(data, 1, size, archive->file) == size);
    return size;
}

ZPOS64_T ZCALLBACK ArchiveTell(voidpf, voidpf stream)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    const off64_t position = !archive->failed && FileStepAllowed(FileStep::Tell) ? ftello64(archive->file) : -1;
    return archive->Check(position >= 0) ? static_cast<ZPOS64_T>(position) : 0;
}

long ZCALLBACK ArchiveSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
    archive->Check(!archive->failed && offset <= static_cast<ZPOS64_T>(INT64_MAX) && FileStepAllowed(FileStep::Seek) &&
                   fseeko64(archive->file, static_cast<off64_t>(offset), whence) == 0);
    return 0;
}

// Called when the library has finished the archive: everything it wrote is handed to the system.
// The stream itself stays open for the Zip64 end records.
int ZCALLBACK ArchiveClose(voidpf, voidpf stream)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    const bool ok = !archive->failed && FileStepAllowed(FileStep::Flush) && std::fflush(archive->file) == 0 &&
                    !std::ferror(archive->file);
    return archive->Check(ok) ? 0 : -1;
}

int ZCALLBACK ArchiveError(voidpf, voidpf stream)
{
    auto* archive = static_cast<ArchiveStream*>(stream);
    return archive->failed || std::ferror(archive->file) ? 1 : 0;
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

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
// The classic end record counts members in 16 bits; 0xFFFF there means "see the Zip64 record".
constexpr uint64_t kZip64MemberCount = 0xFFFF;
// Members this large get Zip64 sizes, with room for deflate's growth on data that does not shrink.
constexpr uint64_t kZip64MemberSize = 0xF0000000u;

// This minizip writes Zip64 end records only for an archive beyond 4 GiB. With 65,535 members or
// more it puts 0xFFFF in the classic end record and nothing else, which readers reject; the end
// is then rewritten as a Zip64 end record, its locator and the classic record.
bool AddZip64End(ArchiveStream& archive, uint64_t members)
{
    if (members < kZip64MemberCount)
        return true;
    uint8_t tail[kZip64LocatorSize + kEndSize];
    const ZPOS64_T end = ArchiveTell(nullptr, &archive);
    if (archive.failed || end < sizeof tail)
        return false;
    ArchiveSeek(nullptr, &archive, end - sizeof tail, ZLIB_FILEFUNC_SEEK_SET);
    if (ArchiveRead(nullptr, &archive, tail, sizeof tail) != sizeof tail)
        return false;
    const uint8_t* classic = tail + kZip64LocatorSize;
    if (ReadU32(classic) != kEndSignature)
        return false;
    if (ReadU32(tail) == kZip64LocatorSignature)
        return true; // the library wrote them itself
    const uint64_t directorySize = ReadU32(classic + 12);
    const uint64_t directoryOffset = ReadU32(classic + 16);
    const uint64_t zip64End = end - kEndSize;

    std::vector<uint8_t> records;
    PutU32(records, kZip64EndSignature);
    PutU32(records, kZip64EndSize - 12); // size of the rest of the record
    PutU32(records, 0);
    PutU16(records, 45); // version made by: 4.5, the first with Zip64
    PutU16(records, 45); // version needed to extract
    PutU32(records, 0);  // this disk
    PutU32(records, 0);  // the disk with the central directory
    for (int i = 0; i < 2; ++i) { // members on this disk, members in all
        PutU32(records, static_cast<uint32_t>(members));
        PutU32(records, static_cast<uint32_t>(members >> 32));
    }
    for (const uint64_t value : {directorySize, directoryOffset}) {
        PutU32(records, static_cast<uint32_t>(value));
        PutU32(records, static_cast<uint32_t>(value >> 32));
    }
    PutU32(records, kZip64LocatorSignature);
    PutU32(records, 0); // the disk with the Zip64 end record
    PutU32(records, static_cast<uint32_t>(zip64End));
    PutU32(records, static_cast<uint32_t>(zip64End >> 32));
    PutU32(records, 1); // disks in all
    records.insert(records.end(), classic, classic + kEndSize);
    ArchiveSeek(nullptr, &archive, zip64End, ZLIB_FILEFUNC_SEEK_SET);
    ArchiveWrite(nullptr, &archive, records.data(), static_cast<uLong>(records.size()));
    return !archive.failed;
}

// Hands the stream's last bytes to the system and closes it.
bool CloseStream(ArchiveStream& archive)
{
    const bool flushed = !archive.failed && FileStepAllowed(FileStep::Flush) && std::fflush(archive.file) == 0;
    const bool closeAllowed = FileStepAllowed(FileStep::Close);
    const bool closed = std::fclose(archive.file) == 0;
    archive.file = nullptr;
    return archive.Check(flushed && closeAllowed && closed);
}

// An open archive: its stream and the library's handle on it, released on every path.
struct OpenArchive {
    ArchiveStream stream;
    zipFile zip = nullptr;

    ~OpenArchive()
    {
        if (zip)
            zipClose(zip, nullptr);
        if (stream.file)
            std::fclose(stream.file);
    }
};

bool ExportMembers(CAtomicFile& archive, const std::string& target, const std::vector<ZipMember>& members)
{
    OpenArchive open;
    const int descriptor = ::dup(archive.Descriptor());
    open.stream.file = descriptor >= 0 ? ::fdopen(descriptor, "w+b") : nullptr;
    if (!open.stream.file) {
        if (descriptor >= 0)
            ::close(descriptor);
        ShowMessage("Error Creating Zip File");
        return false;
    }
    ArchiveStream& stream = open.stream;
    zlib_filefunc64_def io {ArchiveOpen, ArchiveRead, ArchiveWrite, ArchiveTell, ArchiveSeek, ArchiveClose,
                            ArchiveError, &stream};
    open.zip = zipOpen2_64(target.c_str(), APPEND_STATUS_CREATE, nullptr, &io);

    bool failed = open.zip == nullptr;
    bool complete = true;
    uint64_t opened = 0;
    for (const ZipMember& member : members) {
        if (failed || stream.failed)
            break;
        zip_fileinfo info {};
        info.dosDate = DosTimeOf(member.path);
        uint64_t size = 0;
        const int zip64 = GetFileSize(member.path, size) && size >= kZip64MemberSize ? 1 : 0;
        if (zipOpenNewFileInZip64(open.zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  9, zip64) != ZIP_OK) {
            // A refusal of the library's own (a failed write is reported for the whole archive).
            ShowMessage(FormatString("Error opening %s in zipfile", member.path.c_str()));
            failed = true;
            break;
        }
        ++opened;
        // A member that cannot be read, or that is no longer the object its package DAT names,
        // fails the whole export: the archive would ship without it.
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!ReadMemberFile(member, bytes, problem)) {
            ShowMessage(problem);
            complete = false;
            break;
        }
        if (!WriteMember(open.zip, bytes))
            failed = true;
        if (!failed && zipCloseFileInZip(open.zip) != ZIP_OK)
            failed = true;
    }
    if (open.zip) {
        const int closed = zipClose(open.zip, nullptr);
        open.zip = nullptr;
        failed = failed || closed != ZIP_OK;
    }
    failed = failed || stream.failed || !AddZip64End(stream, opened);
    if (!complete)
        return false; // the archive is thrown away
    if (!CloseStream(stream) || failed || !archive.Commit()) {
        const int error = stream.error != 0 ? stream.error : archive.Error();
        ShowMessage(error != 0 ? FileErrorMessage("Error Creating Zip File", target, error)
                               : std::string("Error Creating Zip File"));
        return false;
    }
    return true;
}

} // namespace

bool CPLOVEXDoc::ExportZip(const std::string& path)
{
    try {
        std::vector<ZipMember> all;
        all.push_back({m_objectFilePath, ToUpperAscii(FileNameOf(m_objectFilePath)), nullptr});
        for (const auto& entry : m_packages)
            all.push_back({entry->GetPath(), entry->GetFileName(), entry.get()});
        const std::string target = UpperCaseFileName(path);
        std::string conflict;
        const std::vector<ZipMember> members = DistinctMembers(std::move(all), target, GetPathName(), conflict);

        // The archive is made in an atomic file: it replaces the target only once every call of the
        // library, every write and the final flush have succeeded, so a failed export leaves the
        // previous archive.
        if (!conflict.empty()) {
            ShowMessage(conflict);
            return false;
        }
        CAtomicFile archive(target);
        if (!archive.Open()) {
            // No archive can be made: no member can be opened in it.
            for (const ZipMember& member : members)
                ShowMessage(FormatString("Error opening %s in zipfile", member.path.c_str()));
            ShowMessage(FileErrorMessage("Error Creating Zip File", target, archive.Error()));
            return false;
        }
        return ExportMembers(archive, target, members);
    } catch (const std::bad_alloc&) {
        ShowMessage("Error Creating Zip File");
        return false;
    }
}
