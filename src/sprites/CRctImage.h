#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/ItemFileState.h"
#include "framework/ItemId.h"

// The forms of a sprite's pixel data, as its entry's flags give them.
inline constexpr uint32_t kPlainForm = 1;    // width x height palette indexes, top row first
inline constexpr uint32_t kScanlineForm = 5; // rows of runs (sprites/Scanlines.h)
// The scanline form as OpenRCT2's tools write it: without the transparency bit, which the form
// implies.
inline constexpr uint32_t kOpenRct2ScanlineForm = 4;

// A sprite's displayable image: an 8-bit picture with the colours OpenRCT2 draws it in, stored
// bottom row first with rows of stride bytes (width rounded up to a multiple of 4), 0 =
// transparent (black).
struct DisplayImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;
    const std::array<uint32_t, 256>* palette = nullptr; // OpenRct2PaletteTable()
};

// One sprite: its entry fields, its pixel data exactly as stored in the object, the bitmap it
// came from and its name in the contents tree. A document may hold millions of sprites, so what
// only some sprites have (a bitmap path, a name other than "Image %d", a standing framed form, a
// display image) lives in a block of its own that is made only when needed.
class CRctImage {
public:
    // The pixel forms a sprite's flags name: kScanlineForm, of every sprite Corvane makes, and
    // kOpenRct2ScanlineForm are the scanline form; kPlainForm is the plain form. A sprite of any
    // other flags cannot be shown.
    static constexpr bool IsScanlineForm(uint32_t flags) { return flags == kScanlineForm || flags == kOpenRct2ScanlineForm; }
    static constexpr bool IsPlainForm(uint32_t flags) { return flags == kPlainForm; }
    static constexpr bool IsShownForm(uint32_t flags) { return IsScanlineForm(flags) || IsPlainForm(flags); }

    explicit CRctImage(int32_t number);
    ~CRctImage();
    CRctImage(const CRctImage&) = delete;
    CRctImage& operator=(const CRctImage&) = delete;

    // The same sprite, its id, name, file and saved form included, without its display image.
    // Throws std::bad_alloc when memory runs out.
    std::unique_ptr<CRctImage> Copy() const;

    int32_t GetNumber() const { return m_number; }
    // Given at construction, the sprite's identity in trees and undo steps.
    ItemId GetItemId() const { return m_itemId; }
    // Takes the id of the sprite this one stands in for (a picture read again in its place).
    void KeepItemIdOf(const CRctImage& other) { m_itemId = other.m_itemId; }

    // Discards the saved framed form and keeps a copy of the bytes as the pixel data. False, with
    // the sprite unchanged, when the memory for the copy cannot be had.
    [[nodiscard]] bool SetData(const uint8_t* bytes, uint32_t size);
    const std::vector<uint8_t>& GetData() const { return m_data; }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

    // Names of 256 characters or more are ignored (false), and so is any name when memory runs
    // out.
    [[nodiscard]] bool SetName(const std::string& name);
    std::string GetName() const;

    bool HasBitmapFile() const { return m_extras && !m_extras->bitmapPath.empty(); }
    const std::string& GetBitmapPath() const;

    // Imports a picture file (an 8-bit or 4-bit BMP or any PNG, through the image formats) and records
    // its path (made absolute) and name. False, with the sprite unchanged, when the file cannot be
    // imported (the import shows its own messages; the caller shows the invalid-file message),
    // when the full path has 256 characters or more, or when memory runs out.
    [[nodiscard]] bool LoadBitmapFile(const std::string& path);
    [[nodiscard]] bool ImportBitmap(const std::string& path);
    void MakeNameFromPath();

    // A sprite whose picture file could not be read: it keeps the path (made absolute, so
    // HasBitmapFile stays true and a template save names the file) and the file's name, and has
    // no pixels. A later LoadBitmapFile that succeeds makes it whole. False when memory runs out.
    bool SetFileProblem(const std::string& path, ItemFileState state);
    ItemFileState GetFileState() const { return m_extras ? m_extras->fileState : ItemFileState::Read; }
    bool IsMissing() const { return GetFileState() != ItemFileState::Read; }

    // The size of a scenery group's tab pictures (sprites 0 and 1).
    static constexpr int kTabWidth = 31;
    static constexpr int kTabHeight = 27;
    // Whether the object-file writer frames the sprite when it is sprite 0 or 1: one made from a
    // picture file, unless that picture is already a finished tab of 31 x 27, which is written as
    // it is.
    bool NeedsFramedForm() const { return HasBitmapFile() && !(width == kTabWidth && height == kTabHeight); }

    // Around an object-file build only: stands the 31 x 27 framed form in for the sprite, and back.
    // False, with the sprite unchanged, for a sprite that is not in sound scanline form and when
    // memory runs out (then *noMemory, if given, is set).
    [[nodiscard]] bool MakeFramedForm(bool first, bool* noMemory = nullptr);
    void RestoreFramedForm();

    // Makes a fresh display image (releasing any earlier one) and returns it, or nullptr when the
    // sprite is empty or cannot be shown: flags that are not IsShownForm ("Can't convert type
    // %d image to a bitmap"), a size above kMaxShownSize in either direction, plain data shorter
    // than its pixels, or no memory for the picture, each with a plain message naming the sprite.
    // The image is owned by the sprite and lives until ReleaseDisplayBitmap or destruction.
    const DisplayImage* GetDisplayBitmap();
    void ReleaseDisplayBitmap();
    bool HasDisplayBitmap() const { return m_extras && m_extras->display; }
    // Whether GetDisplayBitmap can show the sprite: IsShownForm flags, sizes from 1 to
    // kMaxShownSize, plain data that covers its pixels.
    bool CanMakeDisplayImage() const;
    // A display image of its own, apart from the cache and without any message; nullptr as above.
    std::unique_ptr<DisplayImage> MakeDisplayImage() const;

    // No game sprite is larger than this in either direction; larger ones are not shown.
    static constexpr int kMaxShownSize = 4096;

private:
    struct SavedForm {
        std::vector<uint8_t> data;
        int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
        uint32_t flags = 0;
    };
    struct Extras {
        std::string bitmapPath;
        std::string name;
        bool hasSavedForm = false;
        ItemFileState fileState = ItemFileState::Read;
        SavedForm saved;
        std::unique_ptr<DisplayImage> display;
    };
    enum class NameKind : uint8_t { None, Numbered, Stored };

    Extras& EnsureExtras();
    void DropSavedForm();
    // Takes data over as the pixel data, discarding any saved form; allocates nothing.
    void AdoptData(std::vector<uint8_t>&& data);
    bool DoImportBitmap(const std::string& path);
    // The sprite's name as shown in messages: its name, or "Image %d" when it has none.
    std::string NameForMessages() const;

    std::vector<uint8_t> m_data;
    int32_t m_number;

public:
    // Entry fields (bytes 4-15 of a sprite entry), read and set directly.
    uint32_t flags = 0; // kScanlineForm, kOpenRct2ScanlineForm, kPlainForm or another game form
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;

private:
    NameKind m_nameKind = NameKind::None;
    ItemId m_itemId; // fills the room after m_nameKind: a sprite is no larger for it
    std::unique_ptr<Extras> m_extras;
};
