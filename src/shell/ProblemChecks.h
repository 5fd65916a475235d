#pragma once
#include <QString>
#include <string>
#include <vector>

#include "checks/Lint.h"

class CDocument;
class CPLOVEXDoc;

// The checks as the editor runs them: with the application's index of installed objects (none
// while the first scan runs) and both games as the target; with indexChecksOnly only the checks
// that use the index.
std::vector<tag_FINDING> LintForEditor(CPLOVEXDoc& doc, const std::string& savePath = std::string(),
                                       bool indexChecksOnly = false);

// Before a document is saved as path: when the checks find errors, asks once (a Yes/No question
// through the message path) whether to save anyway. True when there is nothing to ask or the
// answer is Yes. The stock flag is left to the document's own question about stock objects.
bool ConfirmSaveDespiteErrors(CDocument* document, const QString& path);
