// The package written: the content's images encoded and everything packed into its archive.
#include <ctime>
#include <exception>
#include <new>

#include "document/CPLOVEXDoc.h"
#include "export/ParkObjExport.h"
#include "export/ZipMembers.h"
#include "framework/Files.h"
#include "framework/Format.h"
#include "framework/Messages.h"
#include "sprites/PngFile.h"

// Exports a document as a package: the target path is checked first, then the content is built
// from the document, and last the images are encoded, zipped in memory and written to disk. The
// check returns the refusal text, or an empty string when nothing conflicts, and leaves showing it
// to the caller. The writing step shows its own errors and works from the content alone, without
// the document.
std::string ParkObjTargetConflict(const CPLOVEXDoc& doc, const std::string& path)
{
    FileIdentity target;
    // A target whose identity cannot be obtained, such as a new file, counts as no conflict.
    if (!GetFileIdentity(path, target))
        return std::string();
    // Compares file identities, not path text, so another spelling of the same path can still
    // match.
    const auto isTarget = [&target](const std::string& file) {
        FileIdentity identity;
        return !file.empty() && GetFileIdentity(file, identity) && identity == target;
    };
    if (isTarget(doc.GetPathName()))
        return FormatString("Package not exported: %s is the file of this document", path.c_str());
    if (isTarget(doc.GetObjectFilePath()))
        return FormatString("Package not exported: %s is the object file of this group", path.c_str());
    for (const auto& entry : doc.GetPackageList())
        if (isTarget(entry->GetPath()))
            return FormatString("Package not exported: %s is the file of package DAT %s", path.c_str(),
                                entry->GetName().c_str());
    return std::string();
}

bool WriteParkObjPackage(const std::string& path, const tag_PARKOBJCONTENT& content)
{
    try {
        // Slot 0 holds object.json, so image i goes to slot i + 1: three images make four entries,
        // with images/2.png in entries[3].
        std::vector<tag_ZIPENTRY> entries(content.images.size() + 1);
        entries[0].name = "object.json";
        entries[0].bytes.assign(content.objectJson.begin(), content.objectJson.end());
        for (size_t i = 0; i < content.images.size(); ++i) {
            tag_ZIPENTRY& entry = entries[i + 1];
            entry.name = FormatString("images/%zu.png", i);
            // Both offset lists need an entry for every image, since at() throws on a short one.
            if (!EncodePngFile(content.images[i], content.imageX.at(i), content.imageY.at(i), entry.bytes)) {
                ShowError(FormatString("Sprite %zu cannot be written as a PNG image.", i));
                return false;
            }
        }
        std::vector<uint8_t> archive;
        if (!BuildZipArchive(entries, std::time(nullptr), archive)) {
            ShowError(FormatString("Error writing %s", path.c_str()));
            return false;
        }
        // The target is opened only once the whole archive exists in memory, so an encoding
        // failure leaves it untouched.
        CAtomicFile file(path);
        if (file.Open() && file.Write(archive.data(), archive.size()) && file.Commit())
            return true;
        ShowError(FormatString("Error writing %s: %s", path.c_str(), SystemReason(file.Error()).c_str()));
        return false;
    } catch (const std::bad_alloc&) {
    }
    // Reached only after running out of memory; the other paths have returned by now.
    ShowError(FormatString("Error writing %s", path.c_str()));
    return false;
}

bool ExportParkObj(CPLOVEXDoc& doc, const std::string& path, const tag_PARKOBJOPTIONS& options)
{
    if (const std::string conflict = ParkObjTargetConflict(doc, path); !conflict.empty()) {
        ShowError(conflict);
        return false;
    }
    tag_PARKOBJCONTENT content;
    // A failed build skips the write, and no message is added here.
    return BuildParkObjContent(doc, options, content) && WriteParkObjPackage(path, content);
}
