/*
 * Tests FindMemberFiles, which gives the members of a group the paths of their installed object
 * files, and the message that reports the result. The fixture installs two objects and prepares
 * three member headers, of which one matches, one differs in its checksum and one has no file. A
 * typical test writes a group with some of these headers, opens it, runs the lookup against a new
 * index, and checks the counts, the paths and the modified flag.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CheckFixtures.h"
#include "checks/MemberFiles.h"
#include "checks/ObjectIndex.h"
#include "support/DocumentTestBase.h"

namespace fs = std::filesystem;

namespace {

Bytes HeaderBytes(const tag_DATHEADER& header)
{
    // The buffer is sized first, since ToBytes writes its 16 bytes through a bare pointer.
    Bytes bytes(16);
    header.ToBytes(bytes.data());
    return bytes;
}

// Installed objects: TREE1 and WALL1 in an object folder. The group names TREE1 with its own
// header, WALL1 with another checksum (another version of the object), and FENCE1, which is not
// installed at all.
class MemberFilesTest : public DocumentTestBase {
protected:
    void SetUp() override
    {
        DocumentTestBase::SetUp();
        fs::create_directories(objects.Path() / "sub");
        tree = MakeMemberFile(1, "TREE1   ", "Oak Tree", "MYGROUP ");
        WriteBytes(objects / "TREE1.DAT", tree);
        wall = MakeMemberFile(3, "WALL1   ", "Brick Wall", "MYGROUP ");
        WriteBytes(objects / "sub/WALL1.DAT", wall);
        tag_DATHEADER otherWall = HeaderOf(wall);
        // Flipping one bit leaves name and flags equal, so only a comparison of the whole header
        // can reject the installed wall.
        otherWall.checksum ^= 0x00010000;
        members = {HeaderBytes(HeaderOf(tree)), HeaderBytes(otherWall), HeaderBytes(MakeHeader(3, "FENCE1  "))};
    }

    // Built anew on each call, so files added or removed by a test are taken into account. In a
    // call such as FindMemberFiles(*doc, *Index()) the temporary pointer keeps the index alive
    // until the call is over.
    std::shared_ptr<const CObjectIndex> Index() const { return CObjectIndex::Build({objects.Path().string()}); }

    std::unique_ptr<CPLOVEXDoc> OpenGroup(const std::vector<Bytes>& groupMembers)
    {
        // Going through a file gives members without paths and a document that starts unmodified.
        return Open(Fixture("MYGROUP.DAT", MakeObjectFile(0x07, "MYGROUP ", MakeGroupData({}, {{0, "Mine"}}, groupMembers, {}))));
    }

    static std::vector<std::string> Paths(const CPLOVEXDoc& doc)
    {
        std::vector<std::string> paths;
        for (const auto& entry : doc.GetPackageList())
            paths.push_back(entry->GetPath());
        return paths;
    }

    CTempDir objects{"corvane-member-files"};
    Bytes tree, wall;
    std::vector<Bytes> members;
};

TEST_F(MemberFilesTest, EachMemberGetsTheInstalledFileWithItsWholeHeader)
{
    auto doc = OpenGroup(members);
    ASSERT_EQ(doc->GetPackageList().size(), 3u);
    ASSERT_FALSE(doc->IsModified());
    const tag_MEMBERFILES result = FindMemberFiles(*doc, *Index());
    EXPECT_EQ(result.lookedUp, 3u);
    EXPECT_EQ(result.found, 1u);
    // The result keeps the names padded to eight characters, while the message trims them.
    EXPECT_EQ(result.missing, (std::vector<std::string>{"WALL1   ", "FENCE1  "}));
    EXPECT_EQ(Paths(*doc), (std::vector<std::string>{objects / "TREE1.DAT", "", ""}));
    EXPECT_EQ(doc->GetPackageList()[0]->GetFileName(), "TREE1.DAT");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(MemberFilesMessage(result), "Found the installed files of 1 of 3 members.\n\nNot found:\nWALL1\nFENCE1");
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(MemberFilesTest, EveryMemberFoundMakesAGroupWithoutSpritesComplete)
{
    // The wall's true header replaces the altered one, so both members match.
    auto doc = OpenGroup({members[0], HeaderBytes(HeaderOf(wall))});
    EXPECT_FALSE(doc->IsComplete());
    const tag_MEMBERFILES result = FindMemberFiles(*doc, *Index());
    EXPECT_EQ(result.found, 2u);
    EXPECT_TRUE(result.missing.empty());
    EXPECT_EQ(MemberFilesMessage(result), "Found the installed files of 2 of 2 members.");
    EXPECT_EQ(Paths(*doc), (std::vector<std::string>{objects / "TREE1.DAT", objects / "sub/WALL1.DAT"}));
    // The group has no sprites, so every element now has a file.
    EXPECT_TRUE(doc->IsComplete());
}

TEST_F(MemberFilesTest, NothingFoundLeavesTheDocumentUnmodified)
{
    auto doc = OpenGroup({members[1], members[2]});
    const tag_MEMBERFILES result = FindMemberFiles(*doc, *Index());
    EXPECT_EQ(result.found, 0u);
    EXPECT_EQ(result.missing.size(), 2u);
    // The flag is set only when a path was actually filled in.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(MemberFilesMessage(result), "Found the installed files of 0 of 2 members.\n\nNot found:\nWALL1\nFENCE1");
    // An index of nothing finds nothing either.
    const tag_MEMBERFILES none = FindMemberFiles(*doc, *CObjectIndex::Build({}));
    EXPECT_EQ(none.found, 0u);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(MemberFilesTest, MembersThatHaveAFileKeepIt)
{
    auto doc = NewGroup();
    // An identical TREE1.DAT is in the indexed folder, so a lookup that ignored existing paths
    // would replace this one.
    const std::string kept = Fixture("TREE1.DAT", tree);
    AddPackage(*doc, kept);
    // Cleared so that the check below sees only what the lookup does.
    doc->SetModifiedFlag(false);
    const tag_MEMBERFILES result = FindMemberFiles(*doc, *Index());
    EXPECT_EQ(result.lookedUp, 0u);
    EXPECT_EQ(Paths(*doc), std::vector<std::string>{kept});
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(MemberFilesMessage(result), "Every member already has a file.");
}

TEST_F(MemberFilesTest, AFileWhosePathAnEntryCannotHoldIsNotTaken)
{
    // The two folder names and the file name alone come to 269 characters, past the limit of 255.
    // They are split because file systems commonly cap a single name at 255.
    const fs::path deep = objects.Path() / std::string(200, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    // With the short path gone, the deep copy is the only match.
    fs::remove(objects / "TREE1.DAT");
    WriteBytes((deep / "TREE1.DAT").string(), tree);
    ASSERT_GT((deep / "TREE1.DAT").string().size(), 255u);
    auto doc = OpenGroup({members[0]});
    const tag_MEMBERFILES result = FindMemberFiles(*doc, *Index());
    EXPECT_EQ(result.found, 0u);
    EXPECT_EQ(result.missing, std::vector<std::string>{"TREE1   "});
    EXPECT_EQ(Paths(*doc), std::vector<std::string>{""});
}

} // namespace
