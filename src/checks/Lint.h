#pragma once
#include <string>
#include <vector>

class CObjectIndex;
class CPLOVEXDoc;

// How bad a finding is: an error means the game will not load the object or will show the wrong
// thing, a warning that something is likely wrong, a note that it is worth knowing.
enum class FindingLevel { Error, Warning, Note };

// Which game's behaviour and limits the checks apply.
enum class LintTarget { Rct2, OpenRct2, Both };

// The part of the document a finding is about, as the contents tree shows it.
enum class FindingItem { Object, FixedData, Strings, Members, Sprites };

struct tag_FINDING {
    std::string rule;      // stable id, such as "stock-flag"
    FindingLevel level = FindingLevel::Warning;
    std::string message;   // names the item
    FindingItem item = FindingItem::Object;
    // Position in the list of the item (string block 1, package DATs, images); -1 for the list
    // or the document as a whole.
    int index = -1;
};

// One rule of the table: its id, its level (for too-many-members the one for the original game)
// and what it checks.
struct tag_LINTRULE {
    const char* id;
    FindingLevel level;
    const char* summary;
};

const std::vector<tag_LINTRULE>& LintRules();

struct tag_LINTOPTIONS {
    LintTarget target = LintTarget::Both;
    // Installed objects; without one the rules that need it stay silent.
    const CObjectIndex* index = nullptr;
    // The object file the document is about to be saved as. Empty: the document as it is, an
    // object file with the header it was read with, a template as saved to its object file.
    std::string savePath;
    // The document's own file; an installed object at this path is the document itself.
    std::string ownPath;
    // Only the checks that report a rule using the installed objects (name-clash, member-missing,
    // member-group), with every rule they report: for when only the index has changed.
    bool indexChecksOnly = false;
    // Only the findings of level error (as before a save); the checks that report no error rule
    // are not run.
    bool errorsOnly = false;
};

// Whether a rule's findings come from a check that indexChecksOnly runs.
bool IsIndexCheckRule(const std::string& rule);

// The findings of a whole run, from an earlier whole run of the same, unchanged document and a
// run with indexChecksOnly: the fresh findings take the place of the earlier ones of those checks,
// in the order of a whole run.
std::vector<tag_FINDING> MergeIndexFindings(const std::vector<tag_FINDING>& earlier, std::vector<tag_FINDING> fresh);

// Checks a document against every rule. The document is not changed (sprites are framed and put
// back to compute the checksum the written file would get). Never throws.
std::vector<tag_FINDING> LintDocument(CPLOVEXDoc& doc, const tag_LINTOPTIONS& options);

const char* LevelName(FindingLevel level);     // "error", "warning", "note"
bool ParseLintTarget(const std::string& text, LintTarget& target); // "rct2", "openrct2", "both"
bool HasErrors(const std::vector<tag_FINDING>& findings);
