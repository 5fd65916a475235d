#include "document/DroppedFiles.h"

#include "container/CDatHeader.h"
#include "container/ObjectFileReader.h"
#include "framework/CInputFile.h"
#include "sprites/ImageFormats.h"

int ClassifyDroppedFile(const std::string& path)
{
    if (path.empty())
        return DroppedNothing;
    if (IsImportableImageFile(path))
        return DroppedImage;
    // A file that cannot be opened is refused here, silently; ReadPackageObject would say so.
    CInputFile file;
    if (!file.Open(path))
        return DroppedNothing;
    file.Close();
    return ReadPackageObject(path) ? DroppedObjectFile : DroppedNothing;
}
