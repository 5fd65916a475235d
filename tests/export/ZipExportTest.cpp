#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include "support/DocumentTestBase.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveMember {
    std::string name;
    uLong method;
    uLong flag;
    uLong dosDate;
    Bytes content;
};

// Every member of the archive, in order, read back with minizip's reader.
std::vector<ArchiveMember> ReadArchive(const std::string& path)
{
    std::vector<ArchiveMember> members;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) {
        ADD_FAILURE() << "cannot open archive " << path;
        return members;
    }
    unz_global_info global {};
    EXPECT_EQ(unzGetGlobalInfo(zip, &global), UNZ_OK);
    EXPECT_EQ(global.size_comment, 0u);
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info info {};
        char name[512] = {};
        EXPECT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(info.size_file_extra, 0u);
        EXPECT_EQ(info.size_file_comment, 0u);
        EXPECT_EQ(info.internal_fa, 0u);
        EXPECT_EQ(info.external_fa, 0u);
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

uLong ExpectedDosDate(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    std::tm local {};
    localtime_r(&info.st_mtime, &local);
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
        EXPECT_TRUE(doc->OnSaveDocument(dir / "mygroup.dat"));
        sink.Clear();
        return doc;
    }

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "Out"), fs::directory_iterator()), 1);
    const std::vector<ArchiveMember> members = ReadArchive(archive);
    ASSERT_EQ(members.size(), 3u);
    const std::string sources[] = {dir / "MYGROUP.DAT", a1, b2};
    const char* names[] = {"MYGROUP.DAT", "a1.dat", "B2.DAT"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i].name, names[i]);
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
    ASSERT_TRUE(doc->OnSaveDocument(dir / "mygroup.dax"));
    auto reopened = Open(dir / "MYGROUP.DAX");
    std::string refusal;
    ASSERT_TRUE(reopened->CheckExportAllowed(refusal)) << refusal;
    EXPECT_TRUE(reopened->ExportZip(dir / "again.zip"));
    EXPECT_EQ(ReadArchive(dir / "AGAIN.ZIP").size(), 3u);
}

TEST_F(ZipExportTest, MissingPackageFileLeavesAnEmptyMemberAfterItsMessage)
{
    auto doc = SavedGroup();
    fs::remove(a1);
    EXPECT_FALSE(doc->ExportZip(dir / "pack.zip"));
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Error opening " + a1});
    const std::vector<ArchiveMember> members = ReadArchive(dir / "PACK.ZIP");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1].name, "a1.dat");
    EXPECT_TRUE(members[1].content.empty());
    EXPECT_EQ(members[2].content, ReadBytes(b2));
}

TEST_F(ZipExportTest, ArchiveThatCannotBeCreatedReportsEachFileOnly)
{
    auto doc = SavedGroup();
    EXPECT_FALSE(doc->ExportZip(dir / "missing/pack.zip"));
    EXPECT_EQ(sink.Plain(), (std::vector<std::string>{"Error opening " + (dir / "MYGROUP.DAT") + " in zipfile",
                                                      "Error opening " + a1 + " in zipfile",
                                                      "Error opening " + b2 + " in zipfile"}));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ZipExportTest, ArchiveThatCannotReplaceItsTargetIsReportedAndLeavesNothing)
{
    auto doc = SavedGroup();
    fs::create_directories(dir.Path() / "PACK.ZIP"); // a folder in the target's place
    EXPECT_FALSE(doc->ExportZip(dir / "pack.zip"));
    EXPECT_EQ(sink.Plain(), std::vector<std::string>{"Error Creating Zip File"});
    EXPECT_TRUE(fs::is_directory(dir.Path() / "PACK.ZIP"));
    // a1.dat, B2.DAT, tree.bmp, MYGROUP.DAT and the folder: no temporary archive is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5);
}

} // namespace
