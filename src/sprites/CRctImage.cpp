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

constexpr size_t kMaxTextLength = 255;

constexpr int kFrameWidth = CRctImage::kTabWidth;
constexpr int kFrameHeight = CRctImage::kTabHeight;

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
        // The right-hand shade stops one row early; the last row ends in the fill colour.
        frame.at(30, y) = y == 26 ? c.fill : c.shade;
    }
    return frame;
}

// Where sprite pixels land on the frame: columns centred in 1-29 or cut after 29 columns, rows
// standing on row 25 or cut after 26 rows starting at row 1.
void PlaceOnFrame(const PixelMatrix& sprite, PixelMatrix& frame)
{
    // A sprite 10 wide gets a shift of 9 + 1 = 10 and covers columns 10 to 19; one of 29 or more
    // starts at column 1.
    const int columnShift = sprite.width <= 29 ? (29 - sprite.width) / 2 + 1 : 1;
    // A height of 20 gives a shift of 6, rows 6 to 25. From 26 rows on, the sprite starts at row 1
    // and also covers row 26.
    const int rowShift = sprite.height <= 25 ? 26 - sprite.height : 1;
    const int columns = std::min(sprite.width, 29);
    const int rows = std::min(sprite.height, 26);
    for (int y = 0; y < rows; ++y) {
        const int frameY = y + rowShift;
        for (int x = 0; x < columns; ++x) {
            const int frameX = x + columnShift;
            const uint8_t value = sprite.at(x, y);
            // Value 0 is transparent, so the frame shows through.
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

// The fields every sprite has stay in one small block; a document of millions of sprites read
// from an object file costs little more than their pixel data.
static_assert(sizeof(void*) != 8 || sizeof(CRctImage) <= 56, "CRctImage grew: keep rare members in Extras");

CRctImage::CRctImage(int32_t number) : m_number(number), m_itemId(NewItemId()) {}

CRctImage::~CRctImage() = default;

std::unique_ptr<CRctImage> CRctImage::Copy() const
{
    auto copy = std::make_unique<CRctImage>(m_number);
    copy->m_data = m_data;
    copy->flags = flags;
    copy->width = width;
    copy->height = height;
    copy->xOffset = xOffset;
    copy->yOffset = yOffset;
    copy->m_nameKind = m_nameKind;
    copy->m_itemId = m_itemId;
    if (m_extras) {
        Extras& extras = copy->EnsureExtras();
        extras.bitmapPath = m_extras->bitmapPath;
        extras.name = m_extras->name;
        extras.hasSavedForm = m_extras->hasSavedForm;
        extras.fileState = m_extras->fileState;
        extras.saved = m_extras->saved;
    }
    return copy;
}

// Can throw std::bad_alloc, so callers reach it inside a try block and before they change the
// sprite.
CRctImage::Extras& CRctImage::EnsureExtras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// Assigning an empty form also lets go of the saved pixel data. The name, path and display image
// in Extras stay.
void CRctImage::DropSavedForm()
{
    if (!m_extras)
        return;
    m_extras->hasSavedForm = false;
    m_extras->saved = SavedForm{};
}

// The way new data gets in: an older saved form must go, or a later RestoreFramedForm would
// overwrite the new data with it. Size, offsets and flags are left to the caller.
void CRctImage::AdoptData(std::vector<uint8_t>&& data)
{
    DropSavedForm();
    m_data = std::move(data);
}

bool CRctImage::SetData(const uint8_t* bytes, uint32_t size)
{
    // A null pointer empties the sprite whatever size was passed.
    if (bytes == nullptr)
        size = 0;
    // Copied before anything is dropped, so a failure changes nothing, and bytes may even point
    // into the sprite's own data.
    std::vector<uint8_t> copy;
    try {
        copy.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    AdoptData(std::move(copy));
    return true;
}

bool CRctImage::SetName(const std::string& name)
{
    if (name.size() > kMaxTextLength)
        return false;
    // Sprites taken from object data are all named after their number; that name is made when
    // asked for instead of being kept.
    try {
        const std::string prefix = "Image ";
        // For sprite 12 only "Image 12" matches exactly; "Image 012" is stored as text.
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(prefix.size(), std::string::npos, std::to_string(m_number)) == 0) {
            // The swap frees the old text's memory, which clear() need not do.
            if (m_extras)
                std::string().swap(m_extras->name);
            m_nameKind = NameKind::Numbered;
            return true;
        }
        // The copy that may fail is made first; the move after it leaves no half-changed name.
        std::string stored = name;
        EnsureExtras().name = std::move(stored);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_nameKind = NameKind::Stored;
    return true;
}

std::string CRctImage::GetName() const
{
    switch (m_nameKind) {
    case NameKind::None:
        break;
    case NameKind::Numbered:
        return FormatString("Image %d", m_number);
    case NameKind::Stored:
        // The Stored kind is set only after Extras exists, so the pointer needs no test.
        return m_extras->name;
    }
    return std::string();
}

std::string CRctImage::NameForMessages() const
{
    std::string name = GetName();
    return name.empty() ? FormatString("Image %d", m_number) : name;
}

const std::string& CRctImage::GetBitmapPath() const
{
    // Gives the returned reference something to refer to when there are no Extras.
    static const std::string kNone;
    return m_extras ? m_extras->bitmapPath : kNone;
}

bool CRctImage::LoadBitmapFile(const std::string& path)
{
    try {
        // Kept as a full path, so that a template that names it opens from any folder; a path
        // longer than a template record holds is refused by the template save, which names it.
        // Everything that needs memory is had before the import changes the sprite.
        std::string full = AbsolutePath(path);
        std::string name = FileNameOf(full);
        Extras& extras = EnsureExtras();
        if (!ImportBitmap(full))
            return false;
        extras.bitmapPath = std::move(full);
        extras.name = std::move(name);
        extras.fileState = ItemFileState::Read;
        m_nameKind = NameKind::Stored;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A name too long to keep leaves the sprite numbered, as SetName says.
void CRctImage::MakeNameFromPath() { (void)SetName(FileNameOf(GetBitmapPath())); }

bool CRctImage::SetFileProblem(const std::string& path, ItemFileState state)
{
    try {
        std::string full = AbsolutePath(path);
        std::string name = FileNameOf(full);
        Extras& extras = EnsureExtras();
        AdoptData(std::vector<uint8_t>());
        width = height = xOffset = yOffset = 0;
        flags = kScanlineForm;
        // Without a path there is no file name to show: the sprite is named after its number.
        m_nameKind = name.empty() ? NameKind::Numbered : NameKind::Stored;
        extras.bitmapPath = std::move(full);
        extras.name = std::move(name);
        extras.fileState = state;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Changes the pixels only; the name and the remembered path are the concern of LoadBitmapFile.
bool CRctImage::ImportBitmap(const std::string& path)
{
    try {
        return DoImportBitmap(path);
    } catch (const std::bad_alloc&) {
        // Nothing of the sprite changes before the last allocation has succeeded.
        return false;
    }
}

bool CRctImage::DoImportBitmap(const std::string& path)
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
        AdoptData(std::vector<uint8_t>());
        width = height = xOffset = yOffset = 0;
        flags = kScanlineForm;
        return true;
    case SpriteEncodeResult::TooLarge:
        ShowMessage(FormatString("%s cannot be made into a sprite: its picture is too wide or too tall.",
                                 FileNameOf(path).c_str()));
        return false;
    }

    // Offsets the file gives, moved by what the crop took from its left and top, keep the opaque
    // pixels where the picture put them. Without them the sprite stands at 0, 0.
    const int64_t x = picture.hasOffsets ? int64_t{picture.xOffset} + encoded.left : 0;
    const int64_t y = picture.hasOffsets ? int64_t{picture.yOffset} + encoded.top : 0;
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) {
        ShowMessage(FormatString("%s cannot be made into a sprite: its offsets %d, %d do not fit a sprite's.",
                                 FileNameOf(path).c_str(), static_cast<int>(picture.xOffset),
                                 static_cast<int>(picture.yOffset)));
        return false;
    }
    AdoptData(std::move(encoded.data));
    width = static_cast<int16_t>(encoded.width);
    height = static_cast<int16_t>(encoded.height);
    xOffset = static_cast<int16_t>(x);
    yOffset = static_cast<int16_t>(y);
    flags = kScanlineForm;
    return true;
}

bool CRctImage::MakeFramedForm(bool first, bool* noMemory)
{
    // A framed form still standing is put back first, so the sprite's own pixels are never lost.
    RestoreFramedForm();

    if (!IsScanlineForm(flags) || width < 0 || height < 0)
        return false;
    try {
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

        Extras& extras = EnsureExtras();
        extras.saved.data = std::move(m_data);
        extras.saved.width = width;
        extras.saved.height = height;
        extras.saved.xOffset = xOffset;
        extras.saved.yOffset = yOffset;
        extras.saved.flags = flags;
        extras.hasSavedForm = true;
        m_data = std::move(encoded);
    } catch (const std::bad_alloc&) {
        if (noMemory)
            *noMemory = true;
        return false;
    }
    width = kFrameWidth;
    height = kFrameHeight;
    xOffset = 0;
    yOffset = 0;
    flags = kScanlineForm;
    return true;
}

void CRctImage::RestoreFramedForm()
{
    // Without a saved form this does nothing, so it may be called at any time and more than once.
    if (!m_extras || !m_extras->hasSavedForm)
        return;
    SavedForm& saved = m_extras->saved;
    m_data = std::move(saved.data);
    width = saved.width;
    height = saved.height;
    xOffset = saved.xOffset;
    yOffset = saved.yOffset;
    flags = saved.flags;
    // Comes last, since saved refers to the form that this call empties.
    DropSavedForm();
}

const DisplayImage* CRctImage::GetDisplayBitmap()
{
    ReleaseDisplayBitmap();

    if (!IsShownForm(flags)) {
        ShowMessage(FormatString("Can't convert type %d image to a bitmap", static_cast<int>(flags)));
        return nullptr;
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // The data of a file may announce any size; what is shown costs in proportion to what the
    // sprite really holds.
    if (width > kMaxShownSize || height > kMaxShownSize) {
        ShowMessage(FormatString("Can't show %s: at %d x %d pixels it is larger than any game sprite",
                                 NameForMessages().c_str(), width, height));
        return nullptr;
    }
    if (flags == kPlainForm && m_data.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        ShowMessage(FormatString("Can't show %s: its %zu bytes of pixel data are fewer than its %d x %d pixels",
                                 NameForMessages().c_str(), m_data.size(), width, height));
        return nullptr;
    }

    std::unique_ptr<DisplayImage> image = MakeDisplayImage();
    if (image) {
        try {
            EnsureExtras().display = std::move(image);
            return m_extras->display.get();
        } catch (const std::bad_alloc&) {
        }
    }
    ShowMessage(FormatString("Can't show %s: there is not enough memory for its %d x %d pixels",
                             NameForMessages().c_str(), width, height));
    return nullptr;
}

bool CRctImage::CanMakeDisplayImage() const
{
    if (!IsShownForm(flags) || width <= 0 || height <= 0 || width > kMaxShownSize ||
        height > kMaxShownSize)
        return false;
    return flags != kPlainForm || m_data.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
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
        image->palette = &OpenRct2PaletteTable();
        image->pixels.assign(static_cast<size_t>(image->stride) * h, 0);

        PixelMatrix picture;
        if (IsScanlineForm(flags)) {
            // Damaged data still shows whatever could be decoded.
            DecodeScanlines(m_data.data(), m_data.size(), width, height, picture);
        } else {
            picture = PixelMatrix(width, height);
            std::memcpy(picture.pixels.data(), m_data.data(), w * h);
        }
        for (size_t y = 0; y < h; ++y)
            std::memcpy(&image->pixels[(h - 1 - y) * static_cast<size_t>(image->stride)], &picture.pixels[y * w], w);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Ends the life of the image that GetDisplayBitmap returned, so no one may still be using that
// pointer.
void CRctImage::ReleaseDisplayBitmap()
{
    if (m_extras)
        m_extras->display.reset();
}
