/*
 * Builds the inputs that view tests run on: PNG files on disk, documents filled with packages and
 * sprites, and a host that stands in for the document window. A test makes a document, appends
 * entries to its lists, then passes it to the host, which creates the editors and initialises them
 * against that document. The host keeps a bare document pointer, so the document must outlive the
 * editors' use of it.
 */
#include "ViewTestSupport.h"

#include <QTest>

#include "container/tag_DATHEADER.h"
#include "document/CPLOVEXDoc.h"
#include "shell/RightViews.h"
#include "sprites/GamePalette.h"
#include "support/PngFixtures.h"
#include "views/CViewImg.h"

namespace viewtest {

bool WritePng8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    pngtest::PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    for (const PaletteColour& c : kGamePalette)
        recipe.palette.push_back(pngtest::Rgb{c.red, c.green, c.blue});
    recipe.paletteAlpha = {0};
    recipe.samples.assign(pixels.begin(), pixels.end());
    const std::vector<uint8_t> file = pngtest::WritePng(recipe);
    if (file.empty())
        return false;
    WriteBytes(ToStdPath(path), file);
    return true;
}

bool WriteBrokenPng(const QString& path)
{
    pngtest::PngRecipe recipe;
    recipe.width = 2;
    recipe.colourType = PNG_COLOR_TYPE_GRAY;
    recipe.samples = {255, 255};
    std::vector<uint8_t> file = pngtest::WritePng(recipe);
    const std::vector<pngtest::ChunkAt> chunks = pngtest::ChunksOf(file);
    const pngtest::ChunkAt* idat = pngtest::FindChunk(chunks, "IDAT");
    if (!idat)
        return false;
    // A PNG chunk is a 4-byte length, a 4-byte type, the data, then the CRC, so this is the first
    // CRC byte. XOR with a nonzero value is certain to change it.
    file[idat->offset + 8 + idat->length] ^= 0x5A;
    WriteBytes(ToStdPath(path), file);
    return true;
}

std::unique_ptr<CPLOVEXDoc> NewDocument(int type)
{
    // The chooser is static and must be set before OnNewDocument. It stays installed after the
    // return, so it captures type by value.
    CPLOVEXDoc::SetNewTypeChooser([type] { return type; });
    auto document = std::make_unique<CPLOVEXDoc>();
    document->OnNewDocument();
    return document;
}

void AddPackage(CPLOVEXDoc& document, const char name[8], const std::string& path)
{
    tag_DATHEADER header;
    header.flags = kPlainForm;
    // Copies exactly eight bytes without looking for a terminator; the compiler does not check the
    // array length, so shorter names must be padded.
    for (int i = 0; i < 8; ++i)
        header.name[i] = static_cast<uint8_t>(name[i]);
    auto entry = std::make_unique<CDatHeader>(static_cast<int32_t>(document.GetPackageList().size()));
    entry->SetHeader(header);
    if (!path.empty())
        entry->SetPath(path);
    document.GetPackageList().push_back(std::move(entry));
}

void AddSprite(CPLOVEXDoc& document, const std::string& bitmapPath)
{
    const auto number = static_cast<int32_t>(document.GetImageList().size());
    auto sprite = std::make_unique<CRctImage>(number);
    if (!bitmapPath.empty()) {
        // A failed check returns from this function only: no sprite is appended, and the caller
        // carries on.
        QVERIFY2(sprite->LoadBitmapFile(bitmapPath), bitmapPath.c_str());
    } else {
        // The first pixel tells sprites apart: number 3 gives 23, 243.
        const uint8_t pixels[2] = {static_cast<uint8_t>(20 + number), 243};
        sprite->width = 2;
        sprite->height = 1;
        sprite->flags = kPlainForm;
        QVERIFY(sprite->SetData(pixels, 2));
        QVERIFY(sprite->SetName("Image " + std::to_string(number)));
    }
    document.GetImageList().push_back(std::move(sprite));
}

FakeViewHost::FakeViewHost(CPLOVEXDoc* document)
{
    for (const RightViewEntry& entry : RightViews()) {
        std::unique_ptr<QWidget> widget(entry.create(nullptr));
        auto* view = dynamic_cast<CView*>(widget.get());
        if (!view)
            continue;
        view->SetDocument(document);
        view->SetHost(this);
        view->SetTag(entry.tag);
        // Runs last, once document, host and tag are set. The view is not yet in m_views here.
        view->OnInitialUpdate();
        m_views[entry.kind] = std::move(widget);
    }
}

// Defaulted here, where QWidget is a complete type. Members die in reverse order, so the editors
// go before the public records.
FakeViewHost::~FakeViewHost() = default;

CView* FakeViewHost::ViewOf(RightViewKind kind) const
{
    const auto found = m_views.find(kind);
    return found == m_views.end() ? nullptr : dynamic_cast<CView*>(found->second.get());
}

CViewImg* FakeViewHost::ImageView() const { return dynamic_cast<CViewImg*>(ViewOf(RightViewKind::Sprite)); }

void FakeViewHost::ShowRightView(RightViewKind kind)
{
    shown.push_back(kind);
    // A kind with no editor is still recorded, but the current view becomes null.
    m_current = ViewOf(kind);
}

} // namespace viewtest
