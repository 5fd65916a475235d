/*
 * Sets up the checks of a document as the editor runs them, against the application's current
 * object index, and asks the user before a save when they find errors. Both the plain run and the
 * question before a save take their options from the same function, so they differ just in the
 * fields each sets.
 */
#include "shell/ProblemChecks.h"

#include <QFileInfo>

#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Messages.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CPLOVEXApp.h"

namespace {

// Errors listed in the question; the rest are counted.
constexpr size_t kListedErrors = 5;

} // namespace

tag_EDITORCHECKS EditorChecks(const CPLOVEXDoc& doc, const std::string& savePath, bool indexChecksOnly)
{
    CPLOVEXApp* app = CPLOVEXApp::Instance();
    tag_EDITORCHECKS checks;
    checks.index = app && app->GetObjectIndexLoader() ? app->GetObjectIndexLoader()->GetIndex() : nullptr;
    checks.options.target = LintTarget::Both;
    // A bare pointer into the object that checks.index holds: the options may be used only while
    // the returned struct, or another owner of the index, is alive. It is null when there is no
    // application or index loader.
    checks.options.index = checks.index.get();
    checks.options.savePath = savePath;
    checks.options.ownPath = doc.GetPathName();
    checks.options.indexChecksOnly = indexChecksOnly;
    return checks;
}

std::vector<tag_FINDING> LintForEditor(CPLOVEXDoc& doc, const std::string& savePath, bool indexChecksOnly)
{
    const tag_EDITORCHECKS checks = EditorChecks(doc, savePath, indexChecksOnly);
    return LintDocument(doc, checks.options);
}

bool ConfirmSaveDespiteErrors(CDocument* document, const QString& path)
{
    auto* doc = dynamic_cast<CPLOVEXDoc*>(document);
    // Documents of another type are not checked, and their save goes ahead without a question.
    if (!doc)
        return true;
    // Any name not ending in .dax, in either letter case, counts as an object file; "A.DAX" leaves
    // the save path empty.
    const bool objectFile = !path.endsWith(QStringLiteral(".dax"), Qt::CaseInsensitive);
    tag_EDITORCHECKS checks = EditorChecks(*doc, objectFile ? path.toStdString() : std::string());
    checks.options.errorsOnly = true;
    std::vector<tag_FINDING> errors;
    for (tag_FINDING& finding : LintDocument(*doc, checks.options))
        // Missing files are the document's own refusal of an object-file save, and a template keeps them.
        if (finding.rule != "stock-flag" && finding.rule != "file-missing")
            errors.push_back(std::move(finding));
    // Findings of the two rules left out above do not by themselves raise the question.
    if (errors.empty())
        return true;

    QString text = errors.size() == 1
                       ? QStringLiteral("%1 has an error: the game will not load it or will show the wrong thing.\n")
                             .arg(QFileInfo(path).fileName())
                       : QStringLiteral("%1 has %2 errors: the game will not load it or will show the wrong thing.\n")
                             .arg(QFileInfo(path).fileName())
                             .arg(errors.size());
    for (size_t i = 0; i < errors.size() && i < kListedErrors; ++i)
        text += QStringLiteral("\n%1: %2").arg(QString::fromStdString(errors[i].rule),
                                               QString::fromStdString(errors[i].message));
    // With 7 errors, five are listed and the text ends with "(and 2 more)"; with exactly 5 there
    // is no such line.
    if (errors.size() > kListedErrors)
        text += QStringLiteral("\n(and %1 more)").arg(errors.size() - kListedErrors);
    text += QStringLiteral("\n\nSave anyway?");
    return AskYesNo(text.toStdString());
}
