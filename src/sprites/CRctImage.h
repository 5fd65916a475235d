#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A sprite's displayable image: an 8-bit picture with the game palette, stored bottom row first
// with rows of stride bytes (width rounded up to a multiple of 4), 0 = transparent (black).
struct DisplayImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;
    const std::array<uint32_t, 256>* palette = nullptr; // GamePaletteTable()
};

// One sprite: its entry fields, its pixel data exactly as stored in the object, the bitmap it
// came from and its name in the contents tree.
class CRctImage {
public:
    explicit CRctImage(int32_t number);
    virtual ~CRctImage();
    CRctImage(const CRctImage&) = delete;
    CRctImage& operator=(const CRctImage&) = delete;

    int32_t GetNumber() const { return m_number; }

    // Entry fields (bytes 4-15 of a sprite entry), read and set directly.
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    uint32_t flags = 0; // 5 = scanline form, 1 = plain form

    // Discards the saved framed form and keeps a copy of the bytes as the pixel data.
    void SetData(const uint8_t* bytes, uint32_t size);
    const std::vector<uint8_t>& GetData() const { return m_data; }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

    // Names of 256 characters or more are ignored (false).
    bool SetName(const std::string& name);
    const std::string& GetName() const { return m_name; }

    bool HasBitmapFile() const { return !m_bitmapPath.empty(); }
    const std::string& GetBitmapPath() const { return m_bitmapPath; }

    // Imports a picture file (a 256-colour BMP or any PNG, through the image formats) and records
    // its path and name. False, with the sprite unchanged, when the file cannot be imported (the
    // import shows its own messages; the caller shows the invalid-file message).
    bool LoadBitmapFile(const std::string& path);
    bool ImportBitmap(const std::string& path);
    void MakeNameFromPath();

    // Around an object-file build only: stands the 31 x 27 framed form in for the sprite, and back.
    bool MakeFramedForm(bool first);
    void RestoreFramedForm();

    // Makes a fresh display image (releasing any earlier one) and returns it, or nullptr when the
    // sprite is empty or its form cannot be shown ("Can't convert type %d image to a bitmap").
    // The image is owned by the sprite and lives until ReleaseDisplayBitmap or destruction.
    const DisplayImage* GetDisplayBitmap();
    void ReleaseDisplayBitmap();
    bool HasDisplayBitmap() const { return m_display != nullptr; }
    // Whether the sprite has pixels in a form that can be shown (plain or scanline).
    bool CanMakeDisplayImage() const;
    // A display image of its own, apart from the cache and without any message; nullptr as above.
    std::unique_ptr<DisplayImage> MakeDisplayImage() const;

private:
    int32_t m_number;
    std::string m_bitmapPath;
    std::string m_name;
    std::vector<uint8_t> m_data;

    struct SavedForm {
        std::vector<uint8_t> data;
        int16_t width = 0, height = 0, xOffset = 0, yOffset = 0;
        uint32_t flags = 0;
    };
    bool m_hasSavedForm = false;
    SavedForm m_saved;

    std::unique_ptr<DisplayImage> m_display;
};
