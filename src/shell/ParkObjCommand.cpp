#include "shell/ParkObjCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <memory>

#include "checks/ObjectFolders.h"
#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "document/ObjectTypes.h"
#include "export/ParkObjExport.h"
#include "framework/Messages.h"
#include "shell/CDlgParkObj.h"
#include "shell/CMainFrame.h"
#include "shell/CObjectIndexLoader.h"
#include "shell/CPLOVEXApp.h"
#include "uibase/FilePrompt.h"
#include "uibase/QtPaths.h"

namespace {

const QString kChoicesGroup = QStringLiteral("OpenRCT2 Export");

// Object names may hold characters that QSettings reads as separators.
QString ChoicesKey(const QString& objectName)
{
    // Percent-encoding hides the separators: the name A/B gives OpenRCT2 Export/A%2FB, one group
    // instead of two nested ones.
    return kChoicesGroup + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(objectName));
}

std::string ToPath(const QString& path) { return ToStdPath(path); }

// The package's file name as the prompt proposes it, <id>.parkobj: an id may hold separators (a
// group name read from an object file made elsewhere), which the prompt would take for folders.
QString ProposedFileName(const QString& id)
{
    QString name = id;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QStringLiteral(".parkobj");
}

// The installed .parkobj that alone holds the id, which an export of that id replaces; empty when
// there is none, or when other objects hold the id too.
QString InstalledPackageOfId(const CObjectIndex* index, const std::string& id)
{
    if (!index)
        return QString();
    const tag_INSTALLEDOBJECT* installed = FindParkObjIdConflict(*index, id, std::string());
    if (!installed || installed->kind != InstalledFileKind::ParkObj ||
        FindParkObjIdConflict(*index, id, installed->path))
        return QString();
    return QFile::decodeName(QByteArray::fromStdString(installed->path));
}

} // namespace

bool CanExportForOpenRct2(const CDocument* document)
{
    const auto* doc = dynamic_cast<const CPLOVEXDoc*>(document);
    // The cast gives null for a null document as well as for one of another type, and both count
    // as not exportable.
    return doc && CanExportParkObj(*doc);
}

ParkObjDialogValues LoadParkObjChoices(const QString& objectName, const QString& defaultId)
{
    ParkObjDialogValues values;
    std::unique_ptr<QSettings> profile = CPLOVEXApp::OpenProfile();
    profile->beginGroup(ChoicesKey(objectName));
    values.id = profile->value(QStringLiteral("id"), defaultId).toString();
    values.authors = profile->value(QStringLiteral("authors")).toStringList();
    values.version = profile->value(QStringLiteral("version"), QStringLiteral("1.0")).toString();
    values.originalId = profile->value(QStringLiteral("originalId"), false).toBool();
    profile->endGroup();
    // The defaults passed to value() serve only missing keys; a stored value that is blank is
    // replaced here.
    if (values.id.trimmed().isEmpty())
        values.id = defaultId;
    if (values.version.trimmed().isEmpty())
        values.version = QStringLiteral("1.0");
    return values;
}

void SaveParkObjChoices(const QString& objectName, const ParkObjDialogValues& values)
{
    std::unique_ptr<QSettings> profile = CPLOVEXApp::OpenProfile();
    profile->beginGroup(ChoicesKey(objectName));
    profile->setValue(QStringLiteral("id"), values.id);
    profile->setValue(QStringLiteral("authors"), values.authors);
    profile->setValue(QStringLiteral("version"), values.version);
    profile->setValue(QStringLiteral("originalId"), values.originalId);
    profile->endGroup();
    profile->sync();
}

QString OpenRct2ObjectFolder()
{
    const std::string user = OpenRct2UserFolder();
    if (user.empty())
        return QString();
    const QString folder = QDir(QString::fromStdString(user)).filePath(QStringLiteral("object"));
    // The folder is looked for but not created. An empty result makes the export start in the last
    // used folder.
    return QDir(folder).exists() ? folder : QString();
}

void ExportForOpenRct2(CPLOVEXDoc& doc, QWidget* parent)
{
    const QString objectName = QString::fromStdString(ParkObjGroupName(doc));
    ParkObjDialogValues proposed = LoadParkObjChoices(objectName, QString::fromStdString(DefaultParkObjId(doc)));
    // A group read from a package proposes what the package says.
    if (const tag_PARKOBJOPTIONS kept = ProposedParkObjOptions(doc); !kept.id.empty()) {
        proposed.id = QString::fromStdString(kept.id);
        proposed.authors.clear();
        for (const std::string& author : kept.authors)
            proposed.authors << QString::fromStdString(author);
        proposed.version = QString::fromStdString(kept.version);
        proposed.originalId = kept.originalId;
    }
    if (doc.GetType() == ObjectType::SmallScenery)
        proposed.noun = QStringLiteral("object");
    CDlgParkObj dialog(proposed, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ParkObjDialogValues values = dialog.GetValues();
    SaveParkObjChoices(objectName, values);

    CPLOVEXApp* app = CPLOVEXApp::Instance();
    const std::shared_ptr<const CObjectIndex> index =
        app && app->GetObjectIndexLoader() ? app->GetObjectIndexLoader()->GetIndex() : nullptr;
    tag_PARKOBJOPTIONS options;
    options.id = values.id.toStdString();
    for (const QString& author : values.authors)
        options.authors.push_back(author.toStdString());
    options.version = values.version.toStdString();
    options.originalId = values.originalId;
    options.index = index.get();

    FilePromptRequest request;
    request.open = false;
    request.title = QStringLiteral("Export for OpenRCT2");
    request.filters = QStringList{QStringLiteral("OpenRCT2 Objects (*.parkobj)")};
    request.defaultSuffix = QStringLiteral("parkobj");
    request.fileName = ProposedFileName(values.id);
    request.initialFolder = OpenRct2ObjectFolder();
    if (request.initialFolder.isEmpty() && app)
        request.initialFolder = app->GetSettings().lastDir;
    request.confirmOverwrite = true;
    // A package of this id that is already installed is the one to replace: the prompt proposes
    // its file.
    if (const QString installed = InstalledPackageOfId(index.get(), options.id); !installed.isEmpty()) {
        const QFileInfo file(installed);
        request.initialFolder = file.absolutePath();
        request.fileName = file.fileName();
    }
    if (!request.initialFolder.isEmpty())
        options.replacing = ToPath(QDir(request.initialFolder).filePath(request.fileName));

    tag_PARKOBJCONTENT content;
    if (!BuildParkObjContent(doc, options, content))
        return;
    QString chosen;
    if (!GetFilePrompt().Prompt(request, chosen))
        return;
    // Saved elsewhere, the package would stand beside the installed object of its id.
    if (const tag_INSTALLEDOBJECT* other =
            index ? FindParkObjIdConflict(*index, options.id, ToPath(chosen)) : nullptr) {
        ShowError(ParkObjIdConflictMessage(options.id, other->path));
        return;
    }
    // The prompt has asked before replacing a file, but not whether it is one the package is made of.
    if (const std::string conflict = ParkObjTargetConflict(doc, ToPath(chosen)); !conflict.empty()) {
        ShowError(conflict);
        return;
    }
    if (WriteParkObjPackage(ToPath(chosen), content) && app && app->GetMainFrame())
        app->GetMainFrame()->SetStatusText(QStringLiteral("Exported %1").arg(chosen));
}
