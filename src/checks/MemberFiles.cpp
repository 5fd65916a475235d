#include "checks/MemberFiles.h"

#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"

namespace {

// The longest path a package entry keeps.
constexpr size_t kMaxEntryPath = 255;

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
    for (const auto& entry : document.GetPackageList()) {
        if (entry->HasPath())
            continue;
        ++result.lookedUp;
        const tag_INSTALLEDOBJECT* file = index.FindDatFile(entry->GetHeader());
        if (!file || file->path.empty() || file->path.size() > kMaxEntryPath) {
            result.missing.push_back(entry->GetName());
            continue;
        }
        entry->SetPath(file->path);
        ++result.found;
    }
    if (result.found > 0)
        document.SetModifiedFlag(true);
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
