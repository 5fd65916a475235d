/*
 * Checks the Zip export of a scenery group: which files the archive holds, in what order and with
 * which times, and what is shown and left on disk when the export fails. The tests start from a
 * group saved as an object file with two package DATs, export it, and read the archive back with
 * minizip. Several tests of failures compare the previous archive byte for byte and count the
 * folder's entries, which would reveal a temporary file left behind. Save and export put file
 * names in capitals, so pack.zip is looked for as PACK.ZIP.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>

#include <minizip/unzip.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "container/ObjectFileReader.h"
#include "framework/Format.h"
#include "framework/LocalTime.h"
#include "framework/Paths.h"
#include "support/CFileFaults.h"
#include "support/DocumentTestBase.h"
#include "support/SymbolicLinks.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveMember {
    std::string name;
    uLong method;
    uLong flag;
    // Date in the upper 16 bits and time of day in the lower 16, as the Zip headers hold them.
    uLong dosDate;
    Bytes content;
};

// Every member of the archive, in order, read back with minizip's reader.
std::vector<ArchiveMember> ReadArchive(const std::string& path)
{
    std::vector<ArchiveMember> members;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) {
        // ADD_FAILURE() marks the test as failed and goes on; the empty result then also fails the
        // checks of the callers.
        ADD_FAILURE() << "cannot open archive " << path;
        return members;
    }
    unz_global_info global {};
    EXPECT_EQ(unzGetGlobalInfo(zip, &global), UNZ_OK);
    EXPECT_EQ(global.size_comment, 0u);
    // The walk ends at the first status other than UNZ_OK, be it the end of the list or an error.
    // An archive cut short therefore shows up as too few members, which the callers check.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info info {};
        char name[512] = {};
        EXPECT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        // The export is expected to write no extra fields, comments or attributes, so these values
        // have to be zero for each member.
        EXPECT_EQ(info.size_file_extra, 0u);
        EXPECT_EQ(info.size_file_comment, 0u);
        EXPECT_EQ(info.internal_fa, 0u);
        EXPECT_EQ(info.external_fa, 0u);
        // The buffer gets the size recorded in the archive. A member that unpacks to fewer bytes
        // fails the comparison with the read count below.
        ArchiveMember member{name, info.compression_method, info.flag, info.dosDate, Bytes(info.uncompressed_size)};
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        if (!member.content.empty()) {
            EXPECT_EQ(unzReadCurrentFile(zip, member.content.data(), static_cast<unsigned>(member.content.size())),
                      static_cast<int>(member.content.size()));
        }
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK); // also checks the CRC
        members.push_back(std::move(member));
    }
    unzClose(zip);
    return members;
}

// Gives a file the last-write time written (seconds since 1970).
bool SetWriteTime(const std::string& path, std::time_t written)
{
#ifdef _WIN32
    HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Windows file times count steps of 100 nanoseconds from 1601, and 11644473600 is the number
    // of seconds from there to 1970. Time 0 thus gives 116444736000000000.
    const uint64_t ticks = (static_cast<uint64_t>(written) + 11644473600ull) * 10000000ull;
    const FILETIME time {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The null pointers leave the creation and access times as they are.
    const bool set = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
    ::CloseHandle(file);
    return set;
#else
    // First the access time, then the modification time; both get the same second.
    const struct timespec times[2] = {{written, 0}, {written, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

uLong ExpectedDosDate(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    std::tm local {};
    ToLocalTime(info.st_mtime, local);
    // tm_year counts from 1900 and the DOS year from 1980, hence the 80. Seconds are stored
    // halved, which loses an odd one. For 2024-02-29 13:45:31 the date is 44 << 9 | 2 << 5 | 29 =
    // 0x585D and the time 13 << 11 | 45 << 5 | 15 = 0x6DAF, together 0x585D6DAF.
    return static_cast<uLong>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday) << 16 |
           static_cast<uLong>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

class ZipExportTest : public DocumentTestBase {
protected:
    // A complete group with two package DATs, saved as an object file: ready for the export.
    std::unique_ptr<CPLOVEXDoc> SavedGroup()
    {
        auto doc = NewGroup();
        a1 = Fixture("a1.dat", MakePackageFile(1, "A1      "));
        b2 = Fixture("B2.DAT", MakePackageFile(2, "B2      "));
        AddPackage(*doc, a1);
        AddPackage(*doc, b2);
        const std::string bitmap = dir / "tree.bmp";
        WriteSolidBitmap8(bitmap, 6, 4, 30);
        AddBitmapSprite(*doc, bitmap);
        // The file lands in MYGROUP.DAT. The export packs that file from disk, so it has to be
        // there before ExportZip() is called.
        EXPECT_TRUE(doc->OnSaveDocument(dir / "mygroup.dat"));
        sink.Clear();
        return doc;
    }

    // Paths of the two package files, empty until SavedGroup() sets them. Their names keep their
    // case in the archive, unlike that of the object file.
    std::string a1, b2;
};

TEST_F(ZipExportTest, ArchiveHoldsTheObjectFileThenThePackagesDeflatedAtLevelNine)
{
    auto doc = SavedGroup();
    fs::create_directories(dir.Path() / "Out");
    EXPECT_TRUE(doc->ExportZip(dir / "Out/pack.zip"));
    EXPECT_TRUE(sink.Messages().empty());

    const std::string archive = dir / "Out/PACK.ZIP";
    ASSERT_TRUE(fs::exists(archive));
    // A single entry means that no temporary file was left beside the archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "Out"), fs::directory_iterator()), 1);
    const std::vector<ArchiveMember> members = ReadArchive(archive);
    ASSERT_EQ(members.size(), 3u);
    // The order counts: the object file first, then the packages as they stand in the document's
    // list.
    const std::string sources[] = {dir / "MYGROUP.DAT", a1, b2};
    const char* names[] = {"MYGROUP.DAT", "a1.dat", "B2.DAT"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i].name, names[i]);
        // Method 8 is deflate; a stored member would have 0.
        EXPECT_EQ(members[i].method, 8u);
        // General purpose bits 1-2 say which deflate level: 01 is "maximum compression".
        EXPECT_EQ(members[i].flag & 6u, 2u) << names[i];
        EXPECT_EQ(members[i].content, ReadBytes(sources[i]));
        EXPECT_EQ(members[i].dosDate, ExpectedDosDate(sources[i]));
    }
}

TEST_F(ZipExportTest, ExportAfterReopeningTheTemplateNeedsNoNewSave)
{
    auto doc = SavedGroup();
    // Saves a template beside the object file. The reopened document comes from the template, yet
    // MYGROUP.DAT is still there to be packed, as the count of three members shows.
    ASSERT_TRUE(doc->OnSaveDocument(dir / "mygroup.dax"));
    auto reopened = Open(dir / "MYGROUP.DAX");
    std::string refusal;
    ASSERT_TRUE(reopened->CheckExportAllowed(refusal)) << refusal;
    EXPECT_TRUE(reopened->ExportZip(dir / "again.zip"));
    EXPECT_EQ(ReadArchive(dir / "AGAIN.ZIP").size(), 3u);
}

// A member that can no longer be read, or that holds another object than its package DAT was read
// from, fails the export: nothing is written, the previous archive stays.
TEST_F(ZipExportTest, MemberThatCannotBeReadOrHasChangedFailsTheExportAndWritesNothing)
{
    struct Row {
        const char* name;
        std::function<void(const std::string& member)> spoil;
        std::string problem; // after "Error opening MEMBER"
    };
    // The third row keeps the flags and changes the name, so the export has to look into the
    // header; a readable file is not enough. Three bytes are too few for a header and are reported
    // as a changed object, not as a read error.
    const Row rows[] = {
        {"removed", [](const std::string& member) { fs::remove(member); }, ": No such file or directory"},
        {"a folder in its place",
         [](const std::string& member) {
             fs::remove(member);
             fs::create_directory(member);
         },
         ": Is a directory"},
        {"another object",
         [](const std::string& member) { WriteBytes(member, MakePackageFile(1, "OTHER   ")); },
         ": it no longer holds package DAT A1      "},
        {"shorter than a header", [](const std::string& member) { WriteBytes(member, Bytes{1, 2, 3}); },
         ": it no longer holds package DAT A1      "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, which also writes a1 again after the row before spoiled it.
        auto doc = SavedGroup();
        const std::string archive = dir / "PACK.ZIP";
        WriteBytes(archive, Bytes{'o', 'l', 'd'});
        row.spoil(a1);
        // Counted after the spoiling, so a difference below comes from the export alone.
        const auto entries = std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
        EXPECT_FALSE(doc->ExportZip(archive));
        EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Error opening " + a1 + row.problem});
        EXPECT_EQ(ReadBytes(archive), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), entries);
        std::error_code ignored;
        // a1 can be a folder by now, where the next SavedGroup() could not write its file. Nothing
        // being there is fine too, as in the first row.
        fs::remove_all(a1, ignored);
    }
}

// A file that two package DATs name, by the same path or by another name of the same file, is
// packed once, where it first comes.
TEST_F(ZipExportTest, FileNamedByTwoPackageDatsIsPackedOnce)
{
    auto doc = SavedGroup();
    const std::string linked = dir / "LINKED.DAT";
    fs::create_hard_link(a1, linked);
    // The document already lists a1 and b2, so the list grows to five entries for two package
    // files. The hard link gives a1 a second path, which a comparison of path names alone would
    // take for another file.
    for (const std::string& path : {a1, linked, b2}) {
        auto entry = ReadPackageObject(path);
        ASSERT_TRUE(entry);
        doc->GetPackageList().push_back(std::move(entry));
    }
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(doc->ExportZip(dir / "pack.zip"));
    const std::vector<ArchiveMember> members = ReadArchive(dir / "PACK.ZIP");
    std::vector<std::string> names;
    for (const ArchiveMember& member : members)
        names.push_back(member.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MYGROUP.DAT", "a1.dat", "B2.DAT"}));
}

// The archive is made of the group's own files: it may replace none of them, under any name.
TEST_F(ZipExportTest, ArchiveThatWouldReplaceTheGroupsOwnFilesIsRefused)
{
    auto doc = SavedGroup();
    ASSERT_TRUE(doc->OnSaveDocument(dir / "mygroup.dax"));
    // Makes the template the file of this document, which the last row relies on. The object file
    // MYGROUP.DAT stays protected as well.
    doc->SetPathName(dir / "MYGROUP.DAX");
    // The relative target is resolved from the folder of the link, so it means the a1.dat beside
    // it. The link's own name is in capitals because the export turns to-a1.zip into TO-A1.ZIP.
    const bool links = SymbolicLinksWork() && MakeSymbolicLink("a1.dat", dir / "TO-A1.ZIP");
    fs::create_hard_link(PathFromUtf8(a1), PathFromUtf8(dir / "HARD.ZIP"));
    struct Row {
        std::string target;
        std::string refusal;
    };
    // No row names a1 directly: the export would turn that into A1.DAT, which is another file
    // where case counts. The two links reach it instead.
    const Row rows[] = {
        {dir / "MYGROUP.DAT", "the object file of this group"},
        {dir / "mygroup.dat", "the object file of this group"},
        {dir / "to-a1.zip", "the file of package DAT A1      "},
        {dir / "hard.zip", "the file of package DAT A1      "},
        {b2, "the file of package DAT B2      "},
        {dir / "MYGROUP.DAX", "the file of this document"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        if (!links && row.target == dir / "to-a1.zip")
            continue; // this system makes no symbolic links
        // The name the export works with, and the one its message shows.
        const std::string shown = UpperCaseFileName(row.target);
        // Reading follows links, so for to-a1.zip and hard.zip this is the content of a1.dat.
        const Bytes before = ReadBytes(shown);
        sink.Clear();
        EXPECT_FALSE(doc->ExportZip(row.target));
        EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Error Creating Zip File: " + shown + " is " + row.refusal});
        EXPECT_EQ(ReadBytes(shown), before);
    }
}

TEST_F(ZipExportTest, ArchiveThatCannotBeCreatedReportsEachFileOnly)
{
    auto doc = SavedGroup();
    EXPECT_FALSE(doc->ExportZip(dir / "missing/pack.zip"));
    // One message for each member that could not be put in, in archive order, and the cause at the
    // end.
    EXPECT_EQ(sink.Plain(), (std::vector<std::string>{
                                "Error opening " + (dir / "MYGROUP.DAT") + " in zipfile", "Error opening " + a1 + " in zipfile",
                                "Error opening " + b2 + " in zipfile",
                                "Error Creating Zip File: " + (dir / "missing/PACK.ZIP") + ": No such file or directory"}));
    // A missing folder is an error; the export does not make it on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A target that no archive may replace is refused before anything is written: as for an archive
// that cannot be made at all, no member can be opened in it.
TEST_F(ZipExportTest, TargetsThatMayNotBeReplacedAreLeftAsTheyWere)
{
    auto doc = SavedGroup();
    struct Row {
        const char* name;
        std::function<void(const std::string& target)> make;
        const char* reason;
    };
    const Row rows[] = {
        {"a folder", [](const std::string& target) { fs::create_directories(target); }, "Is a directory"},
        {"a read-only archive",
         [](const std::string& target) {
             // On POSIX systems a rename can replace a read-only file, since it needs rights on
             // the folder and not on the file. The refusal therefore has to come from a check of
             // the target itself.
             WriteBytes(target, Bytes{'o', 'l', 'd'});
             ::chmod(target.c_str(), 0444);
         },
         "Permission denied"},
        {"a link to a folder",
         [this](const std::string& target) {
             fs::create_directories(dir.Path() / "sub");
             // ASSERT_TRUE leaves just the lambda. If the link was not made, the test goes on and
             // the checks below fail too.
             ASSERT_TRUE(MakeSymbolicLink("sub", target));
         },
         "Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows are picked by the word link in their name, so a new row that needs links has to
        // contain it.
        if (std::string(row.name).find("link") != std::string::npos && !SymbolicLinksWork())
            continue;
        const std::string target = dir / "PACK.ZIP";
        std::error_code ignored;
        // For a link this removes the link and not the folder behind it, which the next line takes
        // away.
        fs::remove_all(target, ignored);
        fs::remove_all(dir.Path() / "sub", ignored);
        row.make(target);
        // Counted after the target was made, so a file that the export left behind would change
        // the number.
        const auto entries = std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
        sink.Clear();
        EXPECT_FALSE(doc->ExportZip(dir / "pack.zip"));
        EXPECT_EQ(sink.Plain(),
                  (std::vector<std::string>{"Error opening " + (dir / "MYGROUP.DAT") + " in zipfile",
                                            "Error opening " + a1 + " in zipfile", "Error opening " + b2 + " in zipfile",
                                            "Error Creating Zip File: " + target + ": " + row.reason}));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), entries);
        // True for the read-only archive alone; the other two rows have a folder at the target or
        // behind it.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
        }
    }
}

TEST_F(ZipExportTest, ArchiveThroughALinkReplacesTheFileItPointsTo)
{
    if (!SymbolicLinksWork())
        GTEST_SKIP() << "this system makes no symbolic links (Windows without Developer Mode, or Wine)";
    auto doc = SavedGroup();
    fs::create_directories(dir.Path() / "dist");
    WriteBytes(dir / "dist/real.zip", Bytes{'o', 'l', 'd'});
    // Under the usual umask of 022 a new file gets 0644, so finding 0640 at the end shows that the
    // mode was carried over to the new archive.
    ASSERT_EQ(::chmod((dir / "dist/real.zip").c_str(), 0640), 0);
    ASSERT_TRUE(MakeSymbolicLink("dist/real.zip", dir / "PACK.ZIP"));
    EXPECT_TRUE(doc->ExportZip(dir / "pack.zip"));
    // A rename onto PACK.ZIP itself would have put a plain file in place of the link.
    EXPECT_TRUE(fs::is_symlink(dir / "PACK.ZIP"));
    EXPECT_EQ(ReadArchive(dir / "dist/real.zip").size(), 3u);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "dist/real.zip").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Counted in dist, the folder of the real file, where nothing else may be left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "dist"), fs::directory_iterator()), 1);
}

// Fails each call that the export makes on its archive file in turn (every write, seek and tell of
// the Zip writer, the flushes, the sync, the close and the rename). Each failure gives "Error
// Creating Zip File" and leaves the previous archive byte for byte; only a failure that has a
// fallback (no unnamed temporary) may still give a whole archive.
TEST_F(ZipExportTest, EveryFailedCallOfTheArchiveKeepsThePreviousArchive)
{
    auto doc = SavedGroup();
    const std::string archive = dir / "PACK.ZIP";
    ASSERT_TRUE(doc->ExportZip(archive));
    const Bytes previous = ReadBytes(archive);
    // So that a new archive differs from the previous: the member's time is in it.
    fs::last_write_time(a1, fs::last_write_time(a1) - std::chrono::hours(48));
    const auto entries = std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());

    int steps = 0;
    std::set<FileStep> kinds;
    {
        // A first run without failures records the calls, which tells the loop below how many
        // there are to fail. The object has to be alive during the export to see them.
        CFileFaults count(CFileFaults::None());
        ASSERT_TRUE(doc->ExportZip(archive));
        steps = static_cast<int>(count.Steps().size());
        kinds.insert(count.Steps().begin(), count.Steps().end());
        const Bytes fresh = ReadBytes(archive);
        // Puts the previous archive back, so that the first failing run starts from it.
        WriteBytes(archive, previous);
        // If the two were equal, the loop could not tell a kept archive from a replaced one.
        ASSERT_NE(fresh, previous);
    }
    // Guards against testing too little: a kind of call that was no longer recorded would
    // otherwise drop out of the loop unnoticed.
    for (const FileStep kind : {FileStep::Write, FileStep::Seek, FileStep::Tell, FileStep::Sync, FileStep::Place})
        EXPECT_EQ(kinds.count(kind), 1u) << FileStepName(kind);

    // Relies on the export making the same calls in the same order each time, up to the one that
    // fails.
    for (int failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        sink.Clear();
        bool exported = false;
        FileStep failed {};
        {
            CFileFaults faults(CFileFaults::At(failAt));
            exported = doc->ExportZip(archive);
            // None would mean that this run ended before it reached call failAt.
            ASSERT_EQ(faults.Failed().size(), 1u);
            // Copied out because faults ends with this scope, before the checks below use the file
            // system themselves.
            failed = faults.Failed()[0];
        }
        SCOPED_TRACE(FileStepName(failed));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), entries);
        if (failed == FileStep::CreateUnnamed) {
            EXPECT_TRUE(exported);
            EXPECT_EQ(ReadArchive(archive).size(), 3u);
            // The export succeeded by its fallback and replaced the archive, so the previous one
            // has to be put back for the next round.
            WriteBytes(archive, previous);
            continue;
        }
        EXPECT_FALSE(exported);
        EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Error Creating Zip File: " + archive + ": Input/output error"});
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole archives.
        EXPECT_TRUE(ReadBytes(archive) == previous);
    }
}

// The member count of the archive as its end records give it, checked by minizip's reader.
uint64_t ArchiveMemberCount(const std::string& path)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return 0;
    unz_global_info64 global {};
    const int status = unzGetGlobalInfo64(zip, &global);
    uint64_t walked = 0;
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip))
        ++walked;
    unzClose(zip);
    // Gives 0 unless the count in the end records equals the number of members reached by walking,
    // so a damaged directory cannot pass for a smaller archive.
    return status == UNZ_OK && walked == global.number_entry ? walked : 0;
}

bool UnzipAccepts(const std::string& path)
{
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        return true; // the reader above is then the only judge
    // The option t tests the members against their checksums, and qq keeps unzip quiet. The path
    // stands in single quotes, so it must not hold one itself.
    return std::system(("unzip -tqq '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

// The classic end record counts members in 16 bits: from 65,535 members on the archive needs
// Zip64 end records, which readers and `unzip -t` look for.
TEST_F(ZipExportTest, ArchivesOf65535MembersOrMoreGetZip64EndRecords)
{
    auto doc = SavedGroup();
    // The object file is a member too, hence the + 1 below: 65535 members are 65534 packages. In
    // the 16-bit field 65535 is itself the sign to look into the Zip64 record, so this count
    // already needs one. The second round just adds one package to the first.
    for (const size_t members : {65535u, 65536u}) {
        SCOPED_TRACE(members);
        // Each a file of its own: a file is packed only once. A few hundred to a folder: a file
        // system that compares names without case (Wine's on Linux) looks through the whole folder
        // for each new name.
        PackageList& packages = doc->GetPackageList();
        const Bytes content = ReadBytes(b2);
        while (packages.size() + 1 < members) {
            // Numbers start at 2, after a1 and b2: package 2 becomes many000/M00002.DAT and
            // package 65534 becomes many255/M65534.DAT.
            const size_t number = packages.size();
            const std::string folder = FormatString("many%03zu", number / 256);
            fs::create_directories(dir.Path() / folder);
            const std::string path = dir / FormatString("%s/M%05zu.DAT", folder.c_str(), number);
            WriteBytes(path, content);
            // The copied header goes back to that of B2, and content holds the bytes of B2.DAT. So
            // each new file passes the export's check that it still holds its package DAT.
            packages.push_back(std::make_unique<CDatHeader>(*packages.back()));
            packages.back()->SetPath(path);
        }
        while (packages.size() + 1 > members)
            packages.pop_back();
        const std::string archive = dir / "MANY.ZIP";
        sink.Clear();
        ASSERT_TRUE(doc->ExportZip(archive));
        EXPECT_TRUE(sink.Messages().empty());
        EXPECT_EQ(ArchiveMemberCount(archive), members);
        EXPECT_TRUE(UnzipAccepts(archive));
    }
}

// Files dated before 1980 or after 2107 get the nearest time that the MS-DOS form can hold.
TEST_F(ZipExportTest, MemberTimesOutsideWhatZipCanHoldAreClamped)
{
    auto doc = SavedGroup();
    const auto localTime = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm local {};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // Lets mktime() find out whether summer time applies, so the time given here is the local
        // time that the archive should show.
        local.tm_isdst = -1;
        return std::mktime(&local);
    };
    const auto dos = [](int year, int month, int day, int hour, int minute, int second) {
        // Packs calendar values as ExpectedDosDate() does. The year field has seven bits, so it
        // reaches from 1980 to 1980 + 127 = 2107.
        return static_cast<uLong>((year - 1980) << 9 | month << 5 | day) << 16 |
               static_cast<uLong>(hour << 11 | minute << 5 | second / 2);
    };
    struct Row {
        const char* name;
        std::time_t written;
        uLong expected;
    };
    // 13:45:31 is expected as 13:45:30, since 31 halves to 15. For the same reason the latest time
    // is 23:59:58. Outside the range, month and hour are not kept: 2200 becomes the last moment of
    // 2107, and 1975 the first of 1980.
    const Row rows[] = {
        {"1975", localTime(1975, 6, 1, 12, 0, 0), dos(1980, 1, 1, 0, 0, 0)},
        {"2024", localTime(2024, 2, 29, 13, 45, 31), dos(2024, 2, 29, 13, 45, 30)},
        {"last second of 2107", localTime(2107, 12, 31, 23, 59, 59), dos(2107, 12, 31, 23, 59, 58)},
        {"2108", localTime(2108, 1, 1, 0, 0, 0), dos(2107, 12, 31, 23, 59, 58)},
        {"2200", localTime(2200, 7, 15, 10, 30, 0), dos(2107, 12, 31, 23, 59, 58)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // If the file system refused such a time, the file would keep its old one and the
        // comparison would mean nothing, so the test ends here.
        ASSERT_TRUE(SetWriteTime(a1, row.written));
        ASSERT_TRUE(doc->ExportZip(dir / "TIMES.ZIP"));
        const std::vector<ArchiveMember> members = ReadArchive(dir / "TIMES.ZIP");
        ASSERT_EQ(members.size(), 3u);
        // Member 0 is the object file and member 1 is a1, whose time was set above.
        EXPECT_EQ(members[1].dosDate, row.expected) << std::hex << members[1].dosDate;
    }
}

} // namespace
