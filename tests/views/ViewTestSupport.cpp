#include "ViewTestSupport.h"

#include <QFile>

#include "container/tag_DATHEADER.h"
#include "document/CPLOVEXDoc.h"
#include "sprites/GamePalette.h"
#include "shell/RightViews.h"
#include "support/PngFixtures.h"
#include "views/CViewImg.h"

namespace viewtest {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::vector<uint8_t> BitmapHeaders(int width, int height, int bitsPerPixel, uint32_t paletteEntries,
                                   uint32_t pixelBytes)
{
    std::vector<uint8_t> out;
    const uint32_t offset = 14 + 40 + paletteEntries * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + pixelBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitsPerPixel));
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteEntries);
    Put32(out, 0);
    return out;
}

void PutGamePalette(std::vector<uint8_t>& out)
{
    for (const PaletteColour& colour : kGamePalette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
}

} // namespace

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool WriteBytes(const QString& path, const std::vector<uint8_t>& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
           == static_cast<qint64>(bytes.size());
}

bool WriteBitmap8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    const int stride = (width + 3) / 4 * 4;
    std::vector<uint8_t> out = BitmapHeaders(width, height, 8, 256, static_cast<uint32_t>(stride * height));
    PutGamePalette(out);
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x)
            out.push_back(pixels[static_cast<size_t>(row * width + x)]);
        for (int pad = width; pad < stride; ++pad)
            out.push_back(0);
    }
    return WriteBytes(path, out);
}

bool WriteBitmap24(const QString& path)
{
    std::vector<uint8_t> out = BitmapHeaders(1, 1, 24, 0, 4);
    out.insert(out.end(), {0x80, 0x80, 0x80, 0});
    return WriteBytes(path, out);
}

bool WriteTruncatedBitmap8(const QString& path)
{
    std::vector<uint8_t> out = BitmapHeaders(16, 16, 8, 256, 256);
    PutGamePalette(out);
    out.insert(out.end(), 10, 0x20);
    return WriteBytes(path, out);
}

bool WritePng8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    pngtest::PngSpec spec;
    spec.width = width;
    spec.height = height;
    for (const PaletteColour& c : kGamePalette)
        spec.palette.push_back(pngtest::Rgb{c.red, c.green, c.blue});
    spec.paletteAlpha = {0};
    spec.samples.assign(pixels.begin(), pixels.end());
    const std::vector<uint8_t> file = pngtest::WritePng(spec);
    return !file.empty() && WriteBytes(path, file);
}

bool WriteBrokenPng(const QString& path)
{
    pngtest::PngSpec spec;
    spec.width = 2;
    spec.colourType = PNG_COLOR_TYPE_GRAY;
    spec.samples = {255, 255};
    std::vector<uint8_t> file = pngtest::WritePng(spec);
    const std::vector<pngtest::ChunkAt> chunks = pngtest::ChunksOf(file);
    const pngtest::ChunkAt* idat = pngtest::FindChunk(chunks, "IDAT");
    if (!idat)
        return false;
    file[idat->offset + 8 + idat->length] ^= 0x5A;
    return WriteBytes(path, file);
}

bool WriteObjectFile(const QString& path, uint8_t type, const char name[8], const std::vector<uint8_t>& data,
                     uint32_t checksumDelta)
{
    tag_DATHEADER header;
    header.flags = type & 0x0F;
    for (int i = 0; i < 8; ++i)
        header.name[i] = static_cast<uint8_t>(name[i]);
    header.checksum = ObjectChecksum(header, data.data(), data.size()) + checksumDelta;
    std::vector<uint8_t> out(tag_DATHEADER::kSize);
    header.ToBytes(out.data());
    out.push_back(0);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return WriteBytes(path, out);
}

std::unique_ptr<CPLOVEXDoc> NewDocument(int type)
{
    CPLOVEXDoc::SetNewTypeChooser([type] { return type; });
    auto document = std::make_unique<CPLOVEXDoc>();
    document->OnNewDocument();
    return document;
}

void AddPackage(CPLOVEXDoc& document, const char name[8], const std::string& path)
{
    tag_DATHEADER header;
    header.flags = 1;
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
        sprite->LoadBitmapFile(bitmapPath);
    } else {
        const uint8_t pixels[2] = {static_cast<uint8_t>(20 + number), 243};
        sprite->width = 2;
        sprite->height = 1;
        sprite->flags = 1;
        sprite->SetData(pixels, 2);
        sprite->SetName("Image " + std::to_string(number));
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
        view->OnInitialUpdate();
        m_views[entry.kind] = std::move(widget);
    }
}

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
    m_current = ViewOf(kind);
}

} // namespace viewtest
