/*
 * Chooses an image format for a file and passes the work of reading or writing to that format's
 * functions. One list of formats drives it all: its order decides which format is asked first, and
 * its first entry is the fallback for messages. Recognition works on a short head of the file, so
 * a caller can ask about a file without loading it. Reading uses the same recognition and then
 * loads the rest through the same open file; writing encodes the whole picture in memory before it
 * opens the output.
 */
#include "sprites/ImageFormats.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "framework/CInputFile.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Paths.h"
#include "sprites/CRctImage.h"

// The image formats, in the order they are tried. A new format is its reader file and one line
// here, X(the ImageFormat it defines).
#define CORVANE_IMAGE_FORMATS(X) \
    X(kBmpImageFormat)           \
    X(kPngImageFormat)

// The extern is needed because a const object is otherwise local to its source file; a reader's
// definition needs external linkage too. The declarations stand outside the unnamed namespace, or
// they would name different objects.
#define CORVANE_DECLARE_FORMAT(format) extern const ImageFormat format;
CORVANE_IMAGE_FORMATS(CORVANE_DECLARE_FORMAT)
#undef CORVANE_DECLARE_FORMAT

namespace {

#define CORVANE_FORMAT_ADDRESS(format) &format,
// Only addresses are taken here, so the list does not depend on the formats being initialised
// first.
const ImageFormat* const kFormats[] = {CORVANE_IMAGE_FORMATS(CORVANE_FORMAT_ADDRESS)};
#undef CORVANE_FORMAT_ADDRESS

// Up to kImageHeadSize first bytes of an existing regular file; false when there is none.
bool ReadHead(const std::string& path, uint8_t* head, size_t& size)
{
    size = 0;
    CInputFile file;
    if (path.empty() || !file.Open(path))
        return false;
    // The minimum is taken in 64 bits before the cast, so a huge size cannot be cut short where
    // size_t is narrower.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(file.Size(), kImageHeadSize));
    if (!file.Read(head, wanted))
        return false;
    size = wanted;
    return true;
}

} // namespace

std::span<const ImageFormat* const> ImageFormats() { return kFormats; }

const ImageFormat* RecogniseImage(const uint8_t* head, size_t size, ImageRecognition* recognition)
{
    if (recognition)
        *recognition = ImageRecognition::No;
    if (head == nullptr)
        return nullptr;
    for (const ImageFormat* format : kFormats) {
        const ImageRecognition judged = format->recognise(head, size);
        // Any judgement but No ends the search, NotImportable included: the format is still
        // returned, and recognition tells the two apart.
        if (judged == ImageRecognition::No)
            continue;
        if (recognition)
            *recognition = judged;
        return format;
    }
    return nullptr;
}

const ImageFormat* RecogniseImageFile(const std::string& path, ImageRecognition* recognition)
{
    if (recognition)
        *recognition = ImageRecognition::No;
    // Left uninitialised; only the first size bytes are filled, so size must go along with it.
    uint8_t head[kImageHeadSize];
    size_t size = 0;
    if (!ReadHead(path, head, size))
        return nullptr;
    return RecogniseImage(head, size, recognition);
}

bool IsImportableImageFile(const std::string& path)
{
    ImageRecognition recognition = ImageRecognition::No;
    // The call has to come first, as it sets the recognition that the right side tests.
    return RecogniseImageFile(path, &recognition) && recognition == ImageRecognition::Importable;
}

const ImageFormat* ImageFormatForExtension(const std::string& path)
{
    for (const ImageFormat* format : kFormats)
        if (EndsWithNoCase(path, format->extension))
            return format;
    return nullptr;
}

// A missing file can still be named by its extension, and the last fallback means there is always
// a format to return.
const ImageFormat& ImageFormatForMessages(const std::string& path)
{
    if (const ImageFormat* format = RecogniseImageFile(path))
        return *format;
    if (const ImageFormat* format = ImageFormatForExtension(path))
        return *format;
    return *kFormats[0];
}

std::string InvalidImageMessage(const std::string& path)
{
    return FormatString("ERROR: Invalid %s file!", ImageFormatForMessages(path).name);
}

std::string InvalidImageFileMessage(const std::string& path)
{
    return FormatString("ERROR: %s is not a valid %s file", path.c_str(), ImageFormatForMessages(path).name);
}

PictureReadResult ReadPictureFile(const std::string& path, Picture& out)
{
    // One opening: the first bytes decide the format, and only a picture is read on to its end.
    CInputFile file;
    if (path.empty() || !file.Open(path))
        return PictureReadResult::NotAPicture;
    // Checked before any allocation; exactly 256 MiB is still accepted, and the cast below then
    // loses nothing.
    if (file.Size() > kMaxPictureFileSize)
        return PictureReadResult::NotAPicture;
    const auto size = static_cast<size_t>(file.Size());
    try {
        std::vector<uint8_t> bytes(std::min(size, kImageHeadSize));
        if (!file.Read(bytes.data(), bytes.size()))
            return PictureReadResult::NotAPicture;
        // The judgement is not asked for, so a NotImportable picture also goes to its reader,
        // whose result says what became of it.
        const ImageFormat* format = RecogniseImage(bytes.data(), bytes.size());
        if (format == nullptr)
            return PictureReadResult::NotAPicture;
        const size_t head = bytes.size();
        // Resizing keeps the head already read, so only the rest is fetched: a 1000-byte file
        // gives 64 bytes and then 936.
        bytes.resize(size);
        if (!file.Read(bytes.data() + head, size - head))
            return PictureReadResult::NotAPicture;
        // Inside the try, so that a reader running out of memory also ends as NotAPicture.
        return format->read(bytes.data(), bytes.size(), out);
    } catch (const std::bad_alloc&) {
        return PictureReadResult::NotAPicture;
    } catch (const std::length_error&) {
        return PictureReadResult::NotAPicture;
    }
}

bool WriteSpritePicture(const CRctImage& sprite, const std::string& path, const ImageFormat& format,
                        int* systemError)
{
    // Cleared first, so a return before the file is opened reports 0.
    if (systemError)
        *systemError = 0;
    const std::unique_ptr<DisplayImage> image = sprite.MakeDisplayImage();
    std::vector<uint8_t> file;
    try {
        if (!image || !format.encode(*image, sprite.xOffset, sprite.yOffset, file))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    CAtomicFile out(path);
    // The steps stop at the first failure, so Commit is reached only once all the bytes are
    // written.
    if (out.Open() && out.Write(file.data(), file.size()) && out.Commit())
        return true;
    if (systemError)
        *systemError = out.Error();
    return false;
}
