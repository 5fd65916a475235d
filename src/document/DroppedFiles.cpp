/*
 * Tries a dropped file as a picture first and as an object file second; the first reader to accept
 * it decides the kind. If both decline, the reason is picked in a fixed order: unreadable file,
 * recognised but unusable picture, the object probe's own words, and last a general sentence.
 */
#include "document/DroppedFiles.h"

#include "container/CDatHeader.h"
#include "container/ObjectFileReader.h"
#include "framework/Format.h"
#include "sprites/ImageFormats.h"

namespace {

std::string NeitherPictureNorObjectFile()
{
    std::string formats;
    for (const ImageFormat* format : ImageFormats())
        formats += (formats.empty() ? "" : " or ") + std::string(format->name);
    return "it is neither a picture (" + formats + ") nor an object file";
}

} // namespace

int ClassifyDroppedFile(const std::string& path, std::string* refusal)
{
    const auto refuse = [refusal](std::string why) {
        if (refusal)
            *refusal = std::move(why);
        return DroppedNothing;
    };
    if (refusal)
        refusal->clear();
    ImageRecognition recognition = ImageRecognition::No;
    const ImageFormat* format = RecogniseImageFile(path, &recognition);
    if (format && recognition == ImageRecognition::Importable)
        return DroppedImage;
    // A file that cannot be opened is refused silently; ReadPackageObject would say so.
    std::string why;
    if (ProbePackageObject(path, why))
        return DroppedObjectFile;
    if (why == kUnreadableFile)
        return refuse(why);
    // A format here means the picture was recognised but not importable, which tells the user more
    // than the probe's complaint.
    if (format)
        return refuse(FormatString("it is a %s picture of a kind that cannot become a sprite; save it with 256 colours",
                                   format->name));
    return refuse(why.empty() ? NeitherPictureNorObjectFile() : why);
}
