#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "framework/LastFile.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"

// Installs a recording message sink, an observed RememberLastFile and the "Scenery Group" answer
// to the new-template choice, and gives each test a fresh temporary folder.
class DocumentTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRememberLastFileHandler([this](const std::string& path) { lastFiles.push_back(path); });
        CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
    }
    void TearDown() override
    {
        SetRememberLastFileHandler(nullptr);
        CPLOVEXDoc::SetNewTypeChooser(nullptr);
    }

    std::unique_ptr<CPLOVEXDoc> NewGroup()
    {
        auto doc = std::make_unique<CPLOVEXDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }

    std::unique_ptr<CPLOVEXDoc> Open(const std::string& path)
    {
        auto doc = std::make_unique<CPLOVEXDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path)) << path;
        return doc;
    }

    // Writes bytes to a file in the folder and gives its path.
    std::string Fixture(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    // A bitmap made into a sprite, as dropping it on "Images" does.
    void AddBitmapSprite(CPLOVEXDoc& doc, const std::string& path)
    {
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(doc.GetImageList().size()));
        ASSERT_TRUE(image->LoadBitmapFile(path)) << path;
        doc.GetImageList().push_back(std::move(image));
    }

    void AddPackage(CPLOVEXDoc& doc, const std::string& path)
    {
        auto entry = ReadPackageObject(path);
        ASSERT_TRUE(entry) << path;
        entry->SetIndex(static_cast<int32_t>(doc.GetPackageList().size()));
        doc.GetPackageList().push_back(std::move(entry));
    }

    CRecordingSink sink;
    CTempDir dir;
    std::vector<std::string> lastFiles;
};

