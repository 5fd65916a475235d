#pragma once
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "checks/Lint.h"

class CDocument;
class CObjectIndex;
class CPLOVEXDoc;

// The options of the checks as the editor runs them (below), with the index they point to.
struct tag_EDITORCHECKS {
    std::shared_ptr<const CObjectIndex> index;
    tag_LINTOPTIONS options;
};
tag_EDITORCHECKS EditorChecks(const CPLOVEXDoc& doc, const std::string& savePath = std::string(),
                              bool indexChecksOnly = false);

// The checks as the editor runs them: with the application's index of installed objects (none
// while the first scan runs) and both games as the target; with indexChecksOnly only the checks
// that use the index.
std::vector<tag_FINDING> LintForEditor(CPLOVEXDoc& doc, const std::string& savePath = std::string(),
                                       bool indexChecksOnly = false);

// Before a document is saved as path: when the checks find errors, asks once (a Yes/No question
// through the message path) whether to save anyway. True when there is nothing to ask or the
// answer is Yes. The stock flag is left to the document's own question about stock objects.
bool ConfirmSaveDespiteErrors(CDocument* document, const QString& path);
