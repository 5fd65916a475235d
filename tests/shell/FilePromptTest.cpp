/*
 * Checks the file prompts from two sides. Most tests call the document manager and inspect the
 * request that the scripted prompt recorded, so no window opens; the dialog tests pass a request
 * of their own to CreateFileDialog and drive the real Qt widgets. Before each test init() builds a
 * new message sink, prompt and app in a reset sandbox home, and cleanup() takes them down in
 * reverse. Settings written by one test therefore don't decide the filter order in the next.
 */
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "ShellTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "shell/CDocManagerEx.h"
#include "shell/CDocTemplate.h"
#include "shell/CPLOVEXApp.h"

namespace {

const QString kTemplateFilter = QStringLiteral("Template Files (*.dax)");
const QString kDatFilter = QStringLiteral("DAT Files (*.dat)");

// The file names the dialog lists in its folder under its current filter.
QStringList ListedFiles(QFileDialog& dialog)
{
    // The child is looked up by the object name it has in Qt's own widget dialog. A dialog without
    // that child yields an empty list, so the caller's comparison fails instead of dereferencing
    // null.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList names;
    // The root index stands for the current folder, so its child rows are the listed files. The
    // file system model fills in the background, which is why callers poll with QTRY_COMPARE.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // QStringList sorts by case here, capitals before small letters: MYGROUP.DAT, Walls.Dat,
    // tree1.dat. Expected lists must be written in that order.
    names.sort();
    return names;
}

} // namespace

class FilePromptTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_home = std::make_unique<SandboxHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    void init();
    void cleanup();

    void openPromptOrderFollowsTheLastType_data();
    void openPromptOrderFollowsTheLastType();
    void savePromptOrderFollowsTheActiveDocument_data();
    void savePromptOrderFollowsTheActiveDocument();
    void chosenFileBecomesTheLastFolderAndType();
    void cancelledPromptChangesNothing();
    void appendFilterSkipsTemplatesWithoutFilter();
    void dialogMatchesExtensionsIgnoringCase();
    void dialogShowsSizesAndDatesWhole();
    void typedNameTakesTheExtensionOfTheChosenType();

private:
    // Members are destroyed in reverse order of declaration, so the app would go first and the
    // home last even without cleanup().
    std::unique_ptr<SandboxHome> m_home;
    std::unique_ptr<CRecordingSink> m_messages;
    std::unique_ptr<CScriptedFilePrompt> m_prompt;
    std::unique_ptr<CPLOVEXApp> m_app;
};

// The sink and the prompt exist before the app starts, so they are in place for whatever
// InitInstance reports or asks.
void FilePromptTest::init()
{
    m_home->Reset();
    m_messages = std::make_unique<CRecordingSink>();
    m_prompt = std::make_unique<CScriptedFilePrompt>();
    m_app = std::make_unique<CPLOVEXApp>();
    QVERIFY(m_app->InitInstance({QStringLiteral("corvane")}, false));
    // Answers the question for a new document's type with 7, so OnFileNew in the save test needs
    // nobody at the keyboard.
    CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
}

void FilePromptTest::cleanup()
{
    m_app.reset();
    m_prompt.reset();
    m_messages.reset();
}

// The comparison with the last type respects case: ".dat" puts the object files first, while
// ".DAT" and an empty type leave the templates first. The default suffix goes with whichever
// filter comes first.
void FilePromptTest::openPromptOrderFollowsTheLastType_data()
{
    QTest::addColumn<QString>("lastType");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("defaultSuffix");

    QTest::newRow("first run: .DAT is not .dat") << ".DAT" << QStringList{kTemplateFilter, kDatFilter} << "dax";
    QTest::newRow("after an object file") << ".dat" << QStringList{kDatFilter, kTemplateFilter} << "dat";
    QTest::newRow("after a template") << ".dax" << QStringList{kTemplateFilter, kDatFilter} << "dax";
    QTest::newRow("after a file without extension") << "" << QStringList{kTemplateFilter, kDatFilter} << "dax";
}

void FilePromptTest::openPromptOrderFollowsTheLastType()
{
    QFETCH(QString, lastType);
    QFETCH(QStringList, filters);
    QFETCH(QString, defaultSuffix);

    m_app->Settings().lastType = lastType;
    m_app->Settings().lastDir = QStringLiteral("/games/RCT2");
    QString fileName;
    // No answer is scripted, so the prompt counts as cancelled and the call returns false. The
    // request is recorded all the same, and that is what the checks read.
    QVERIFY(!m_app->GetDocManager()->DoPromptFileName(fileName, kIdsOpenFile, kPromptFileMustExist, true, nullptr));
    QCOMPARE(m_prompt->requests.size(), size_t(1));
    const FilePromptRequest& request = m_prompt->requests.front();
    QVERIFY(request.open);
    QCOMPARE(request.title, QStringLiteral("Open"));
    QCOMPARE(request.filters, filters);
    // The preselected filter is the first one, so the order of the list alone decides what the
    // user sees initially.
    QCOMPARE(request.selectedFilter, 0);
    QCOMPARE(request.defaultSuffix, defaultSuffix);
    QCOMPARE(request.initialFolder, QStringLiteral("/games/RCT2"));
}

// For saving, the state of the active document decides. One that can't be saved as a template is
// offered the DAT filter alone, and without a document both filters appear.
void FilePromptTest::savePromptOrderFollowsTheActiveDocument_data()
{
    QTest::addColumn<QString>("activeDocument");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("defaultSuffix");

    QTest::newRow("complete document") << "complete" << QStringList{kTemplateFilter, kDatFilter} << "dax";
    QTest::newRow("sprite without bitmap") << "sprite" << QStringList{kDatFilter} << "dat";
    QTest::newRow("package DAT without path") << "package" << QStringList{kDatFilter} << "dat";
    QTest::newRow("no document window") << "none" << QStringList{kTemplateFilter, kDatFilter} << "dax";
}

void FilePromptTest::savePromptOrderFollowsTheActiveDocument()
{
    QFETCH(QString, activeDocument);
    QFETCH(QStringList, filters);
    QFETCH(QString, defaultSuffix);

    if (activeDocument != QStringLiteral("none")) {
        // The cast gives null when no document was made or it has another class, and the check
        // below stops the test before it is used.
        auto* document = dynamic_cast<CPLOVEXDoc*>(m_app->GetDocManager()->OnFileNew());
        QVERIFY(document);
        // This image never gets a bitmap loaded, which is enough to drop the template filter from
        // the prompt.
        if (activeDocument == QStringLiteral("sprite"))
            document->GetImageList().push_back(std::make_unique<CRctImage>(0));
        if (activeDocument == QStringLiteral("package"))
            document->GetPackageList().push_back(std::make_unique<CDatHeader>(0));
    }
    QString fileName = QStringLiteral("PLOVEX1.dax");
    QVERIFY(!m_app->GetDocManager()->DoPromptFileName(fileName, kIdsSaveFile, kPromptPathMustExist, false, nullptr));
    const FilePromptRequest& request = m_prompt->requests.back();
    QVERIFY(!request.open);
    QCOMPARE(request.title, QStringLiteral("Save As"));
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(request.filters, filters);
    QCOMPARE(request.selectedFilter, 0);
    QCOMPARE(request.defaultSuffix, defaultSuffix);
    // The name passed in reaches the prompt unchanged as its proposal.
    QCOMPARE(request.fileName, QStringLiteral("PLOVEX1.dax"));
}

void FilePromptTest::chosenFileBecomesTheLastFolderAndType()
{
    // The file need not exist, because the scripted prompt returns the path without looking at the
    // disk.
    m_prompt->answers = {QStringLiteral("/data/objects/TREE1.DAT")};
    QString fileName;
    QVERIFY(m_app->GetDocManager()->DoPromptFileName(fileName, kIdsOpenFile, kPromptFileMustExist, true, nullptr));
    QCOMPARE(fileName, QStringLiteral("/data/objects/TREE1.DAT"));
    QCOMPARE(m_app->Settings().lastDir, QStringLiteral("/data/objects"));
    // The extension is stored in small letters: TREE1.DAT gives ".dat". Kept as ".DAT" it would
    // put the templates first in the next open prompt.
    QCOMPARE(m_app->Settings().lastType, QStringLiteral(".dat"));

    // The next open prompt starts there and lists object files first.
    m_app->GetDocManager()->DoPromptFileName(fileName, kIdsOpenFile, kPromptFileMustExist, true, nullptr);
    QCOMPARE(m_prompt->requests.back().initialFolder, QStringLiteral("/data/objects"));
    QCOMPARE(m_prompt->requests.back().filters, (QStringList{kDatFilter, kTemplateFilter}));
}

void FilePromptTest::cancelledPromptChangesNothing()
{
    m_app->Settings().lastDir = QStringLiteral("/kept");
    // Capitals make a stray write visible: a type taken from a file name would come back as ".dat"
    // or ".dax".
    m_app->Settings().lastType = QStringLiteral(".DAT");
    QString fileName = QStringLiteral("proposed.dax");
    QVERIFY(!m_app->GetDocManager()->DoPromptFileName(fileName, kIdsSaveFile, kPromptPathMustExist, false, nullptr));
    QCOMPARE(fileName, QStringLiteral("proposed.dax"));
    QCOMPARE(m_app->Settings().lastDir, QStringLiteral("/kept"));
    QCOMPARE(m_app->Settings().lastType, QStringLiteral(".DAT"));
    // File Open cancelled opens nothing.
    QCOMPARE(m_app->GetDocManager()->OnFileOpen(), nullptr);
    QCOMPARE(m_app->GetDocManager()->GetOpenDocumentCount(), 0);
}

void FilePromptTest::appendFilterSkipsTemplatesWithoutFilter()
{
    // The template string is a list of fields separated by line breaks. Here the fourth field, the
    // filter name, is empty while the fifth holds the extension; the next string ends after the
    // filter name and so has no extension.
    const CDocTemplate noFilter(nullptr, QStringLiteral("\nPLOVEX\nPLOVEX\n\n.dax\nPLOVEX.Document\nPLOVEX Document"), {});
    const CDocTemplate noExtension(nullptr, QStringLiteral("\nPLOVEX\nPLOVEX\nTemplate Files (*.dax)"), {});
    QStringList filter;
    FilePromptRequest prompt;
    // Neither 5 nor "unchanged" could result from appending to an empty list, so both show that a
    // skipped template leaves its outputs alone.
    prompt.selectedFilter = 5;
    QString defaultExt = QStringLiteral("unchanged");
    CDocManagerEx::AppendFilter(filter, prompt, &noFilter, &defaultExt);
    CDocManagerEx::AppendFilter(filter, prompt, &noExtension, &defaultExt);
    QVERIFY(filter.isEmpty());
    QCOMPARE(defaultExt, QStringLiteral("unchanged"));
    QCOMPARE(prompt.selectedFilter, 5);

    // The second entry appended with a default extension becomes the selected one.
    CDocManagerEx::AppendFilter(filter, prompt, m_app->m_pDatTemplate.get(), nullptr);
    // The call before passed null for the default extension and so selected nothing. This one
    // passes a place for it, which selects its own entry, index 1 after the DAT entry at 0, and
    // hands back the extension without a dot.
    CDocManagerEx::AppendFilter(filter, prompt, m_app->m_pDaxTemplate, &defaultExt);
    QCOMPARE(filter, (QStringList{kDatFilter, kTemplateFilter}));
    QCOMPARE(prompt.selectedFilter, 1);
    QCOMPARE(defaultExt, QStringLiteral("dax"));
    QCOMPARE(prompt.defaultSuffix, QStringLiteral("dax"));
}

void FilePromptTest::dialogMatchesExtensionsIgnoringCase()
{
    // Declared before the dialog, so the dialog is destroyed first and the folder is removed after
    // it.
    QTemporaryDir folder;
    for (const char* name : {"MYGROUP.DAT", "tree1.dat", "Walls.Dat", "MYGROUP.DAX", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FilePromptRequest request;
    request.filters = {kDatFilter, kTemplateFilter};
    request.initialFolder = folder.path();
    request.defaultSuffix = QStringLiteral("dat");
    // The dialog has no parent widget, so the unique_ptr is its sole owner.
    std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, nullptr));
    QCOMPARE(dialog->selectedNameFilter(), kDatFilter);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("dat"));
    dialog->show();
    QTRY_COMPARE(ListedFiles(*dialog), (QStringList{"MYGROUP.DAT", "Walls.Dat", "tree1.dat"}));
    dialog->selectNameFilter(kTemplateFilter);
    QTRY_COMPARE(ListedFiles(*dialog), (QStringList{"MYGROUP.DAX"}));
}

void FilePromptTest::dialogShowsSizesAndDatesWhole()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("MYGROUP.DAT")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // Closing writes the buffered bytes out, so the dialog finds the full 1234 bytes to show as
    // the size.
    file.close();
    FilePromptRequest request;
    request.filters = {kDatFilter};
    request.initialFolder = folder.path();
    std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, nullptr));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QTRY_COMPARE(ListedFiles(*dialog), QStringList{"MYGROUP.DAT"});
    // The detail mode shows this tree, while ListedFiles reads the list view; both views of the Qt
    // dialog share one model and folder, so the wait above holds for the tree too.
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(details);
    // QTreeView makes sizeHintForColumn protected, but it is public in QAbstractItemView, so the
    // call goes through a base pointer.
    const QAbstractItemView* view = details;
    // Size, Type and Date Modified are as wide as their texts.
    for (int column = 1; column < details->header()->count(); ++column)
        QTRY_VERIFY2(details->header()->sectionSize(column) >= view->sizeHintForColumn(column),
                     qPrintable(QString::number(column)));
}

void FilePromptTest::typedNameTakesTheExtensionOfTheChosenType()
{
    QTemporaryDir folder;
    FilePromptRequest request;
    request.open = false;
    request.filters = {kTemplateFilter, kDatFilter};
    request.initialFolder = folder.path();
    request.defaultSuffix = QStringLiteral("dax");
    std::unique_ptr<QFileDialog> dialog(CreateFileDialog(request, nullptr));
    dialog->show();
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // The user picks the object file type and types a name without extension.
    types->setCurrentIndex(1);
    // Changing the index from code doesn't emit the signals of a user's choice, so both are
    // emitted by hand, one with the index and one with the text.
    emit types->activated(1);
    emit types->textActivated(types->itemText(1));
    QCOMPARE(dialog->selectedNameFilter(), kDatFilter);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("dat"));
    // Going back to the first type shows that the suffix follows every change and not just the
    // first.
    types->setCurrentIndex(0);
    emit types->activated(0);
    emit types->textActivated(types->itemText(0));
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("dax"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(FilePromptTest)
#include "FilePromptTest.moc"
