/*
 * Saves a sprite's picture to a file the user names, as PNG or BMP. SavableSprite decides whether
 * a sprite may be saved at all; SaveSpritePictureAs prompts for the name, picks the format and
 * leaves the writing to WriteSpritePicture. Both the prompt's filters and the choice of format go
 * by kPictureFormats, so the index of the chosen filter is also the index of its format.
 */
#include "views/SpritePicture.h"

#include <QFile>

#include "document/CPLOVEXDoc.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Messages.h"
#include "framework/Paths.h"
#include "uibase/FilePrompt.h"
#include "uibase/IViewHost.h"
#include "uibase/QtPaths.h"
#include "sprites/BitmapFile.h"
#include "sprites/ImageFormats.h"
#include "sprites/PngFile.h"

namespace {

// The formats a picture is saved in, in the prompt's order.
const ImageFormat* const kPictureFormats[] = {&kPngImageFormat, &kBmpImageFormat};

const ImageFormat& ChosenFormat(const std::string& path, int chosenFilter)
{
    for (const ImageFormat* format : kPictureFormats)
        if (EndsWithNoCase(path, format->extension))
            return *format;
    // An index outside the list falls through to the first format, PNG.
    if (chosenFilter >= 0 && chosenFilter < static_cast<int>(std::size(kPictureFormats)))
        return *kPictureFormats[chosenFilter];
    return *kPictureFormats[0];
}

} // namespace

CRctImage* SavableSprite(const CPLOVEXDoc* document, CRctImage* sprite)
{
    if (!document || !sprite)
        return nullptr;
    // The pointer is only compared until the document is found to hold it, so a sprite that is
    // already deleted is never dereferenced.
    for (const auto& held : document->GetImageList())
        if (held.get() == sprite)
            return sprite->CanMakeDisplayImage() ? sprite : nullptr;
    return nullptr;
}

void SaveSpritePictureAs(const CRctImage& sprite, const IViewHost* host)
{
    FilePromptRequest request;
    request.open = false;
    request.title = QStringLiteral("Save Picture As");
    for (const ImageFormat* format : kPictureFormats)
        request.filters << QString::fromLatin1(format->filter);
    request.defaultSuffix = QString::fromLatin1(kPictureFormats[0]->extension + 1);
    request.fileName = FromStdPath(FileTitleOf(sprite.GetName())) +
                       QString::fromLatin1(kPictureFormats[0]->extension);
    request.initialFolder = host ? host->GetLastDir() : QString();
    request.confirmOverwrite = true;

    IFilePrompt& prompt = GetFilePrompt();
    QString chosen;
    if (!prompt.Prompt(request, chosen) || chosen.isEmpty())
        return;
    const std::string path = ToStdPath(chosen);
    // Stays 0 when a write fails without a system error; the message then gives the path but no
    // reason.
    int error = 0;
    if (WriteSpritePicture(sprite, path, ChosenFormat(path, prompt.GetChosenFilter()), &error))
        return;
    if (error != 0)
        ShowError(FormatString("Error writing %s: %s", path.c_str(), SystemReason(error).c_str()));
    else
        ShowError(FormatString("Error writing %s", path.c_str()));
}
