#pragma once
#include <cstddef>
#include <string>
#include <vector>

class CObjectIndex;
class CPLOVEXDoc;

// What FindMemberFiles did: how many members it looked up, which of them got a file, and the
// names (8 characters) of those it found none for, in package list order.
struct tag_MEMBERFILES {
    size_t lookedUp = 0;
    size_t found = 0;
    std::vector<std::string> missing;
};

// Gives each package entry that has no path the path of the installed .DAT with exactly its
// header (flags, name and checksum). A file whose path does not fit a package entry's path (255
// characters) counts as not found. Entries that already have a path are left as they are. The
// paths set are one step of the document's edit history, "Find Member Files".
tag_MEMBERFILES FindMemberFiles(CPLOVEXDoc& document, const CObjectIndex& index);

// The message that tells the user the outcome.
std::string MemberFilesMessage(const tag_MEMBERFILES& result);
