#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sprites/Picture.h"

class CRctImage;
struct DisplayImage;

// What a file's first bytes say about it, as one image format judges them.
enum class ImageRecognition {
    No,           // not this format
    Importable,   // this format, of a form that can become a sprite
    NotImportable // this format, but of a form that cannot (a BMP of other than 8 or 4 bits per pixel)
};

// One image file format. A new format is a reader file that defines one of these and one line in
// the list in ImageFormats.cpp.
struct ImageFormat {
    const char* name;      // "PNG", as the messages name the file ("ERROR: Invalid PNG file!")
    const char* extension; // ".png"
    const char* filter;    // "PNG Files (*.png)", for file prompts

    // head: the file's first bytes, kImageHeadSize of them or the whole file when it is shorter.
    ImageRecognition (*recognise)(const uint8_t* head, size_t size);
    // The whole file. Every size and offset is checked against the bytes; no message is shown.
    PictureReadResult (*read)(const uint8_t* data, size_t size, Picture& out);
    // The file of an 8-bit picture with the format's palette (index 0 transparent) and the sprite's
    // offsets, where the format has room for them. False when the image is empty or inconsistent.
    bool (*encode)(const DisplayImage& image, int32_t xOffset, int32_t yOffset, std::vector<uint8_t>& file);
};

inline constexpr size_t kImageHeadSize = 64;

// Every format, in the order they are tried.
std::span<const ImageFormat* const> ImageFormats();

// The one place that decides what an image file is: the format whose signature head carries,
// or nullptr. recognition (optional) receives that format's judgement, No when there is none.
const ImageFormat* RecogniseImage(const uint8_t* head, size_t size, ImageRecognition* recognition = nullptr);
// The same for the first bytes of an existing regular file; nullptr when it cannot be read.
const ImageFormat* RecogniseImageFile(const std::string& path, ImageRecognition* recognition = nullptr);
// Whether the file is an image that can become a sprite.
bool IsImportableImageFile(const std::string& path);

// The format whose extension path ends in, ignoring case, or nullptr.
const ImageFormat* ImageFormatForExtension(const std::string& path);
// The format messages about path name: by its contents, else its extension, else BMP.
const ImageFormat& ImageFormatForMessages(const std::string& path);
// "ERROR: Invalid PNG file!" and "ERROR: <path> is not a valid PNG file", by that format.
std::string InvalidImageMessage(const std::string& path);
std::string InvalidImageFileMessage(const std::string& path);

// Largest picture file that is read: 256 MiB, far above any sprite's source, and the most that the
// whole file, its pixels and the mapped copy can take together stays a small part of memory. A
// larger file is refused before anything of it is read (NotAPicture).
inline constexpr uint64_t kMaxPictureFileSize = uint64_t{256} << 20;

// Reads the file as whatever format its first bytes say it is.
PictureReadResult ReadPictureFile(const std::string& path, Picture& out);

// Writes the sprite's picture (0 transparent; a PNG in OpenRCT2's colours, a BMP in the game
// palette that bitmaps are imported with) in the given format through an atomic file. False, with
// any old file untouched, when the sprite cannot be shown (CRctImage::CanMakeDisplayImage) or the
// write fails; shows no message. A failed write sets systemError to its errno-style code (0 when
// the picture itself could not be made).
[[nodiscard]] bool WriteSpritePicture(const CRctImage& sprite, const std::string& path, const ImageFormat& format,
                                      int* systemError = nullptr);
