#include "sprites/CRctImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/Format.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "sprites/GamePalette.h"
#include "sprites/ImageFormats.h"
#include "sprites/Scanlines.h"
#include "sprites/SpriteFromPicture.h"

namespace {

constexpr uint32_t kPlainForm = 1;
constexpr uint32_t kScanlineForm = 5;
constexpr size_t kMaxTextLength = 255;

constexpr int kFrameWidth = 31;
constexpr int kFrameHeight = 27;

struct FrameColours {
    uint8_t edge, fill, corner, shade;
};

// The background the first two sprites stand on in a written object file.
PixelMatrix MakeFrame(const FrameColours& c)
{
    PixelMatrix frame(kFrameWidth, kFrameHeight);
    for (int x = 2; x <= 28; ++x)
        frame.at(x, 0) = c.edge;
    frame.at(1, 1) = c.edge;
    for (int x = 2; x <= 28; ++x)
        frame.at(x, 1) = c.fill;
    frame.at(29, 1) = c.corner;
    for (int y = 2; y <= 26; ++y) {
        frame.at(0, y) = c.edge;
        for (int x = 1; x <= 29; ++x)
            frame.at(x, y) = c.fill;
        frame.at(30, y) = y == 26 ? c.fill : c.shade;
    }
    return frame;
}

// Where sprite pixels land on the frame: columns centred in 1-29 or cut after 29 columns, rows
// standing on row 25 or cut after 26 rows starting at row 1.
void PlaceOnFrame(const PixelMatrix& sprite, PixelMatrix& frame)
{
    const int columnShift = sprite.width <= 29 ? (29 - sprite.width) / 2 + 1 : 1;
    const int rowShift = sprite.height <= 25 ? 26 - sprite.height : 1;
    const int columns = std::min(sprite.width, 29);
    const int rows = std::min(sprite.height, 26);
    for (int y = 0; y < rows; ++y) {
        const int frameY = y + rowShift;
        for (int x = 0; x < columns; ++x) {
            const int frameX = x + columnShift;
            const uint8_t value = sprite.at(x, y);
            if (value == 0)
                continue;
            // Row 1 keeps its rounded corners.
            if (frameY == 1 && (frameX < 2 || frameX > 28))
                continue;
            frame.at(frameX, frameY) = value;
        }
    }
}

} // namespace

CRctImage::CRctImage(int32_t number) : m_number(number) {}

CRctImage::~CRctImage() { ReleaseDisplayBitmap(); }

void CRctImage::SetData(const uint8_t* bytes, uint32_t size)
{
    m_hasSavedForm = false;
    m_saved = SavedForm{};
    if (bytes == nullptr)
        size = 0;
    m_data.assign(bytes, bytes + size);
}

bool CRctImage::SetName(const std::string& name)
{
    if (name.size() > kMaxTextLength)
        return false;
    m_name = name;
    return true;
}

bool CRctImage::LoadBitmapFile(const std::string& path)
{
    if (path.size() > kMaxTextLength)
        return false;
    if (!ImportBitmap(path))
        return false;
    m_bitmapPath = path;
    MakeNameFromPath();
    return true;
}

void CRctImage::MakeNameFromPath() { SetName(FileNameOf(m_bitmapPath)); }

bool CRctImage::ImportBitmap(const std::string& path)
{
    if (path.empty())
        return false;

    Picture picture;
    switch (ReadPictureFile(path, picture)) {
    case PictureReadResult::Ok:
        break;
    case PictureReadResult::NotAPicture:
        return false;
    case PictureReadResult::NotPalettised:
        ShowMessage("Bitmap does not have a 256-color palette!");
        return false;
    }

    EncodedSprite encoded;
    SpriteEncodeResult result = SpriteEncodeResult::TooLarge;
    try {
        PixelMatrix mapped;
        if (!MapToGamePalette(picture, GetSpriteImportOptions(), mapped))
            return false;
        result = EncodeOpaquePart(mapped, encoded);
    } catch (const std::bad_alloc&) {
        return false;
    }

    switch (result) {
    case SpriteEncodeResult::Ok:
        break;
    case SpriteEncodeResult::NoScanlines:
        ShowMessage("WARNING:  No scanlines");
        SetData(nullptr, 0);
        width = height = xOffset = yOffset = 0;
        flags = kScanlineForm;
        return true;
    case SpriteEncodeResult::TooLarge:
        ShowMessage(FormatString("%s cannot be made into a sprite: its picture is too wide or too tall.",
                                 FileNameOf(path).c_str()));
        return false;
    }

    SetData(encoded.data.data(), static_cast<uint32_t>(encoded.data.size()));
    width = static_cast<int16_t>(encoded.width);
    height = static_cast<int16_t>(encoded.height);
    xOffset = yOffset = 0;
    flags = kScanlineForm;
    return true;
}

bool CRctImage::MakeFramedForm(bool first)
{
    // A framed form still standing is put back first, so the sprite's own pixels are never lost.
    RestoreFramedForm();

    if (flags != kScanlineForm || width < 0 || height < 0)
        return false;
    PixelMatrix sprite;
    if (!DecodeScanlines(m_data.data(), m_data.size(), width, height, sprite))
        return false;

    const FrameColours colours = first ? FrameColours{251, 249, 250, 247} : FrameColours{252, 250, 251, 248};
    PixelMatrix frame = MakeFrame(colours);
    PlaceOnFrame(sprite, frame);
    if (first) {
        for (int x = 0; x < kFrameWidth; ++x)
            frame.at(x, kFrameHeight - 1) = 252;
    }

    std::vector<uint8_t> encoded;
    if (!EncodeScanlines(frame, encoded))
        return false;

    m_saved.data = std::move(m_data);
    m_saved.width = width;
    m_saved.height = height;
    m_saved.xOffset = xOffset;
    m_saved.yOffset = yOffset;
    m_saved.flags = flags;
    m_hasSavedForm = true;

    m_data = std::move(encoded);
    width = kFrameWidth;
    height = kFrameHeight;
    xOffset = 0;
    yOffset = 0;
    flags = kScanlineForm;
    return true;
}

void CRctImage::RestoreFramedForm()
{
    if (!m_hasSavedForm)
        return;
    m_data = std::move(m_saved.data);
    width = m_saved.width;
    height = m_saved.height;
    xOffset = m_saved.xOffset;
    yOffset = m_saved.yOffset;
    flags = m_saved.flags;
    m_saved = SavedForm{};
    m_hasSavedForm = false;
}

const DisplayImage* CRctImage::GetDisplayBitmap()
{
    ReleaseDisplayBitmap();

    if (flags != kPlainForm && flags != kScanlineForm) {
        ShowMessage(FormatString("Can't convert type %d image to a bitmap", static_cast<int>(flags)));
        return nullptr;
    }
    m_display = MakeDisplayImage();
    return m_display.get();
}

bool CRctImage::CanMakeDisplayImage() const
{
    return (flags == kPlainForm || flags == kScanlineForm) && width > 0 && height > 0;
}

std::unique_ptr<DisplayImage> CRctImage::MakeDisplayImage() const
{
    if (!CanMakeDisplayImage())
        return nullptr;

    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    try {
        auto image = std::make_unique<DisplayImage>();
        image->width = width;
        image->height = height;
        image->stride = (width + 3) & ~3;
        image->palette = &GamePaletteTable();
        image->pixels.assign(static_cast<size_t>(image->stride) * h, 0);

        PixelMatrix picture;
        if (flags == kScanlineForm) {
            // Damaged data still shows whatever could be decoded.
            DecodeScanlines(m_data.data(), m_data.size(), width, height, picture);
        } else {
            // Plain data shorter than the picture leaves the missing pixels transparent.
            picture = PixelMatrix(width, height);
            if (!m_data.empty())
                std::memcpy(picture.pixels.data(), m_data.data(), std::min(m_data.size(), w * h));
        }
        for (size_t y = 0; y < h; ++y)
            std::memcpy(&image->pixels[(h - 1 - y) * static_cast<size_t>(image->stride)], &picture.pixels[y * w], w);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CRctImage::ReleaseDisplayBitmap() { m_display.reset(); }
