// The string block editor: fields by language, positions across appends, edits, removals and
// duplicate languages, Latin-1 text, and the Edit commands.
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "views/CViewSbk.h"

using namespace viewtest;

namespace {

// "0=UK,2=Fr" <-> a string block; texts are Latin-1.
StringBlock ParseBlock(const QString& description)
{
    StringBlock block;
    for (const QString& item : description.split(',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray text = item.mid(eq + 1).toLatin1();
        block.push_back(tag_SBKEL{static_cast<uint8_t>(item.left(eq).toInt()), text.toStdString()});
    }
    return block;
}

QString Describe(const StringBlock& block)
{
    QStringList items;
    for (const tag_SBKEL& element : block)
        items << QString("%1=%2").arg(element.language).arg(QString::fromLatin1(element.text.data(), static_cast<qsizetype>(element.text.size())));
    return items.join(',');
}

struct Editor {
    explicit Editor(const QString& block, int tag = 1, CPLOVEXDoc* shared = nullptr)
        : own(shared ? nullptr : NewDocument(7)), doc(shared ? shared : own.get()), view(new CViewSbk)
    {
        if (!shared)
            doc->GetStringBlock(1) = ParseBlock(block);
        view->SetDocument(doc);
        view->SetTag(tag);
        view->OnInitialUpdate();
    }
    QStringList Fields() const
    {
        QStringList texts;
        for (int n = 0; n < CViewSbk::kLanguages; ++n)
            texts << view->GetField(n)->text();
        return texts;
    }
    QString Block() const { return Describe(doc->GetStringBlock(1)); }
    // Every language's field shows the element at its position, or nothing.
    bool Consistent() const
    {
        const StringBlock& block = doc->GetStringBlock(1);
        for (int n = 0; n < CViewSbk::kLanguages; ++n) {
            const int p = view->GetPosition(n);
            const QString field = view->GetField(n)->text();
            if (p < 0) {
                if (!field.isEmpty())
                    return false;
                continue;
            }
            if (p >= static_cast<int>(block.size()) || block[static_cast<size_t>(p)].language != n)
                return false;
            if (QString::fromLatin1(block[static_cast<size_t>(p)].text.c_str()) != field)
                return false;
        }
        return true;
    }
    std::unique_ptr<CPLOVEXDoc> own;
    CPLOVEXDoc* doc;
    std::unique_ptr<CViewSbk> view;
};

QStringList Fields(std::initializer_list<std::pair<int, QString>> shown)
{
    QStringList texts;
    for (int n = 0; n < CViewSbk::kLanguages; ++n)
        texts << QString();
    for (const auto& [n, text] : shown)
        texts[n] = text;
    return texts;
}

// "n+text" types text at the end of field n, "n:bs" presses Backspace there, "n:clear" selects
// all of it and deletes it.
void Act(CViewSbk& view, const QString& action)
{
    const bool type = action.contains('+');
    const QStringList parts = action.split(type ? '+' : ':');
    QLineEdit* field = view.GetField(parts[0].toInt());
    field->end(false);
    if (type) {
        for (QChar c : parts[1])
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    } else if (parts[1] == "bs") {
        QTest::keyClick(field, Qt::Key_Backspace);
    } else {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
    }
}

} // namespace

class ViewSbkTest : public QObject {
    Q_OBJECT

private slots:
    void layout()
    {
        Editor e("");
        const char* labels[] = {"UK English", "US English", "Francais", "Deutsch", "Espanol", "Italiano",
                                "Dutch", "Danish", "N/U", "?", "?", "?", "N/U", "Portugese", "N/U", "N/U"};
        const QList<QLabel*> found = e.view->GetForm()->findChildren<QLabel*>();
        QCOMPARE(found.size(), 16);
        for (int n = 0; n < CViewSbk::kLanguages; ++n) {
            QLineEdit* field = e.view->GetField(n);
            QCOMPARE(field->objectName(), QString("edit%1").arg(1004 + n));
            // Rows 14 dialog units apart, fields 45 units from the left (1.5 x 1.625 px per unit).
            QCOMPARE(field->geometry(), DluRect(45, 5 + 14 * n, 175, 13));
            QCOMPARE(found[n]->text(), QString(labels[n]));
            QCOMPARE(found[n]->geometry().top(), field->geometry().top());
        }
        QCOMPARE(e.view->GetForm()->size(), QSize(339, 384));
    }

    void screenshot()
    {
        Editor e(QString::fromUtf8("0=Tree Group,1=Tree Group,2=Groupe d'arbres,3=Baumgruppe,13=Grupo de \u00e1rvores"));
        e.view->resize(360, 400);
        e.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.view.get()));
        const QString file = QDir::temp().filePath("corvane-views-strings.png");
        QVERIFY(e.view->grab().save(file));
        qInfo("string block editor screenshot: %s", qPrintable(file));
    }

    void initialFields_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty block") << "" << Fields({});
        QTest::newRow("three languages") << "0=Tree,1=Tree US,13=Arvore" << Fields({{0, "Tree"}, {1, "Tree US"}, {13, "Arvore"}});
        QTest::newRow("duplicate language shows the later") << "0=old,1=US,0=new" << Fields({{0, "new"}, {1, "US"}});
        QTest::newRow("language 16 and above not shown") << "16=hidden,2=Arbre,200=x" << Fields({{2, "Arbre"}});
        QTest::newRow("Latin-1 text") << QString::fromUtf8("2=Caf\u00e9") << Fields({{2, QString::fromUtf8("Caf\u00e9")}});
    }
    void initialFields()
    {
        QFETCH(QString, block);
        QFETCH(QStringList, fields);
        Editor e(block);
        QCOMPARE(e.Fields(), fields);
        QVERIFY(e.Consistent());
        QVERIFY(!e.doc->IsModified());
    }

    void unboundViewShowsNothing()
    {
        Editor e("0=Tree", -1);
        QCOMPARE(e.Fields(), Fields({}));
        Act(*e.view, "0+x");
        QCOMPARE(e.Block(), QString("0=Tree"));
    }

    void typingAppendsThenChanges()
    {
        Editor e("");
        Act(*e.view, "1+T");
        QCOMPARE(e.Block(), QString("1=T"));
        QVERIFY(e.doc->IsModified());
        QCOMPARE(e.view->GetPosition(1), 0);
        Act(*e.view, "1+ree");
        QCOMPARE(e.Block(), QString("1=Tree"));
        QVERIFY(e.Consistent());
    }

    void edits_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("modified");
        QTest::newRow("languages in order of first typing")
            << "" << QStringList{"2+Arbre", "0+Tree"} << "2=Arbre,0=Tree" << Fields({{0, "Tree"}, {2, "Arbre"}}) << true;
        QTest::newRow("emptying removes, the rest move up and keep their fields")
            << "0=UK,1=US,3=DE,5=IT" << QStringList{"3:clear", "5+x", "1+y"} << "0=UK,1=USy,5=ITx"
            << Fields({{0, "UK"}, {1, "USy"}, {5, "ITx"}}) << true;
        QTest::newRow("emptying the later duplicate shows the earlier")
            << "0=old,1=US,0=new" << QStringList{"0:clear"} << "0=old,1=US" << Fields({{0, "old"}, {1, "US"}}) << true;
        QTest::newRow("the earlier duplicate is edited next")
            << "0=old,1=US,0=new" << QStringList{"0:clear", "0+er"} << "0=older,1=US"
            << Fields({{0, "older"}, {1, "US"}}) << true;
        QTest::newRow("emptying the first element")
            << "0=UK,2=FR" << QStringList{"0:clear", "2+!", "0+new"} << "2=FR!,0=new"
            << Fields({{0, "new"}, {2, "FR!"}}) << true;
        QTest::newRow("typing and deleting leaves the block")
            << "" << QStringList{"4+x", "4:bs"} << "" << Fields({}) << true;
        QTest::newRow("deleting in an empty field") << "1=US" << QStringList{"4:bs"} << "1=US" << Fields({{1, "US"}}) << true;
        QTest::newRow("high languages stay as they are")
            << "16=hidden,2=FR,31=too" << QStringList{"2:clear", "2+x"} << "16=hidden,31=too,2=x" << Fields({{2, "x"}}) << true;
        QTest::newRow("Latin-1 letter typed")
            << "" << QStringList{QString::fromUtf8("2+caf\u00e9")} << QString::fromUtf8("2=caf\u00e9")
            << Fields({{2, QString::fromUtf8("caf\u00e9")}}) << true;
        QTest::newRow("character outside Latin-1 refused")
            << "" << QStringList{QString::fromUtf8("0+\u20ac")} << "" << Fields({}) << false;
    }
    void edits()
    {
        QFETCH(QString, block);
        QFETCH(QStringList, actions);
        QFETCH(QString, result);
        QFETCH(QStringList, fields);
        QFETCH(bool, modified);
        Editor e(block);
        for (const QString& action : actions) {
            Act(*e.view, action);
            QVERIFY2(e.Consistent(), qPrintable(action));
        }
        QCOMPARE(e.Block(), result);
        QCOMPARE(e.Fields(), fields);
        QCOMPARE(e.doc->IsModified(), modified);
        if (QString(QTest::currentDataTag()).startsWith("Latin-1"))
            QCOMPARE(e.doc->GetStringBlock(1)[0].text, std::string("caf\xE9"));
    }

    void secondWindowNeverReachesAStalePosition()
    {
        Editor first("0=UK,1=US,2=FR");
        Editor second("", 1, first.doc);
        Act(*second.view, "0:clear");
        QCOMPARE(first.Block(), QString("1=US,2=FR"));
        // The first window still shows UK English; its edits find their element by language.
        Act(*first.view, "2+!");
        QCOMPARE(first.Block(), QString("1=US,2=FR!"));
        Act(*first.view, "0+x");
        QCOMPARE(first.Block(), QString("1=US,2=FR!,0=UKx"));
        Act(*first.view, "1:clear");
        QCOMPARE(first.Block(), QString("2=FR!,0=UKx"));
        QVERIFY(first.Consistent());
    }

    void editCommands()
    {
        Editor e("0=Hello");
        QPushButton other(e.view->GetForm());
        other.move(0, 0);
        e.view->show();
        QApplication::setActiveWindow(e.view.get());
        QVERIFY(QTest::qWaitForWindowActive(e.view.get()));
        QLineEdit* field = e.view->GetField(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        auto state = [&](unsigned id) {
            CCmdUI cmd(id);
            e.view->OnUpdateCommand(cmd);
            return cmd.IsHandled() ? (cmd.IsEnabled() ? 1 : 0) : -1;
        };
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        QCOMPARE(state(ID_EDIT_COPY), 0);
        QCOMPARE(state(ID_EDIT_CUT), 0);
        QCOMPARE(state(ID_EDIT_PASTE), 0);
        QCOMPARE(state(ID_EDIT_UNDO), 0);
        QCOMPARE(state(ID_FILE_EXPORT), -1);

        field->setSelection(0, 2);
        QCOMPARE(state(ID_EDIT_COPY), 1);
        QCOMPARE(state(ID_EDIT_CUT), 1);
        QVERIFY(e.view->OnCommand(ID_EDIT_COPY));
        QCOMPARE(clipboard->text(), QString("He"));
        QCOMPARE(e.Block(), QString("0=Hello"));
        QVERIFY(!e.doc->IsModified());

        QVERIFY(e.view->OnCommand(ID_EDIT_CUT));
        QCOMPARE(e.Block(), QString("0=llo"));
        QVERIFY(e.doc->IsModified());
        QCOMPARE(state(ID_EDIT_PASTE), 1);
        QCOMPARE(state(ID_EDIT_UNDO), 1);

        field->end(false);
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=lloHe"));
        QVERIFY(e.view->OnCommand(ID_EDIT_UNDO));
        QCOMPARE(field->text(), QString("llo"));
        QCOMPARE(e.Block(), QString("0=llo"));

        // Pasting text outside Latin-1 changes nothing.
        clipboard->setText(QString::fromUtf8("\u0416"));
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=llo"));

        // Undo through an emptied field brings the element back.
        field->selectAll();
        QVERIFY(e.view->OnCommand(ID_EDIT_CUT));
        QCOMPARE(e.Block(), QString(""));
        QVERIFY(e.view->OnCommand(ID_EDIT_UNDO));
        QCOMPARE(e.Block(), QString("0=llo"));

        // Nothing is enabled while the focus is not in a text field.
        other.setFocus();
        QTRY_VERIFY(other.hasFocus());
        clipboard->setText("x");
        for (unsigned id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO})
            QCOMPARE(state(id), 0);
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=llo"));
    }
};

QTEST_MAIN(ViewSbkTest)
#include "CViewSbkTest.moc"
