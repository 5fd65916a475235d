// The package written: the content's images encoded and everything packed into its archive.
#include <ctime>
#include <exception>
#include <new>

#include "export/ParkObjExport.h"
#include "export/ZipMembers.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Messages.h"
#include "sprites/PngFile.h"

bool WriteParkObjPackage(const std::string& path, const tag_PARKOBJCONTENT& content)
{
    try {
        std::vector<tag_ZIPENTRY> entries(content.images.size() + 1);
        entries[0].name = "object.json";
        entries[0].bytes.assign(content.objectJson.begin(), content.objectJson.end());
        for (size_t i = 0; i < content.images.size(); ++i) {
            tag_ZIPENTRY& entry = entries[i + 1];
            entry.name = FormatString("images/%zu.png", i);
            if (!EncodePngFile(content.images[i], content.imageX.at(i), content.imageY.at(i), entry.bytes)) {
                ShowError(FormatString("Sprite %zu cannot be written as a PNG image.", i));
                return false;
            }
        }
        std::vector<uint8_t> archive;
        if (BuildZipArchive(entries, std::time(nullptr), archive) &&
            WriteFileAtomic(path, archive.data(), archive.size()))
            return true;
    } catch (const std::bad_alloc&) {
    }
    ShowError(FormatString("Error writing %s", path.c_str()));
    return false;
}

bool ExportParkObj(CPLOVEXDoc& doc, const std::string& path, const tag_PARKOBJOPTIONS& options)
{
    tag_PARKOBJCONTENT content;
    return BuildParkObjContent(doc, options, content) && WriteParkObjPackage(path, content);
}
