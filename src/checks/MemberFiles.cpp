/*
 * Gives package entries that lack a path the path of a matching installed file, then words the
 * outcome for the user. The lookup loop only gathers commands and tallies; the document changes in
 * a single Perform call after it, and the returned tallies are all the message is built from.
 */
#include "checks/MemberFiles.h"

#include <memory>

#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"

namespace {

// The longest path a package entry keeps.
constexpr size_t kMaxEntryPath = 255;

// Strips trailing spaces only: "AB CD   " becomes "AB CD", and a name of nothing but spaces
// becomes empty.
std::string TrimmedName(const std::string& name)
{
    const size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

tag_MEMBERFILES FindMemberFiles(CPLOVEXDoc& document, const CObjectIndex& index)
{
    tag_MEMBERFILES result;
    // One step of the edit history, whichever members get their files.
    auto found = std::make_unique<CCompositeCommand>("Find Member Files");
    const PackageList& members = document.GetPackageList();
    for (size_t position = 0; position < members.size(); ++position) {
        const CDatHeader* entry = members[position].get();
        if (entry->HasPath())
            continue;
        ++result.lookedUp;
        const tag_INSTALLEDOBJECT* file = index.FindDatFile(entry->GetHeader());
        // An overlong path is reported as missing, not cut, since a cut path would name another
        // file. Thus found plus missing.size() equals lookedUp.
        if (!file || file->path.empty() || file->path.size() > kMaxEntryPath) {
            result.missing.push_back(entry->GetName());
            continue;
        }
        found->Add(std::make_unique<CSetPackagePathCommand>(document, position, file->path));
        ++result.found;
    }
    // Without this test a search that found nothing would still hand an empty command to Perform.
    if (result.found > 0)
        document.Perform(std::move(found));
    return result;
}

std::string MemberFilesMessage(const tag_MEMBERFILES& result)
{
    if (result.lookedUp == 0)
        return "Every member already has a file.";
    std::string text = "Found the installed files of " + std::to_string(result.found) + " of " +
                       Plural(result.lookedUp, "member", "members") + ".";
    if (result.missing.empty())
        return text;
    text += "\n\nNot found:";
    // Names are shown as the game shows them.
    for (const std::string& name : result.missing) {
        text += '\n';
        text += DecodeGameText(0, TrimmedName(name));
    }
    return text;
}
