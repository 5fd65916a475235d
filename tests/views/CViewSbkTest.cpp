// The string block editor: fields by language, positions across appends, edits, removals and
// duplicate languages, text in each slot's encoding, pasting, and the Edit commands.
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "views/CViewSbk.h"

using namespace viewtest;

namespace {

// "0=UK,2=Fr" <-> a string block; texts are the stored bytes, one per character (Latin-1).
StringBlock ParseBlock(const QString& description)
{
    // The first '=' splits an item, so "13=Arvore" becomes language 13 with the text "Arvore", and
    // a text may hold '=' but not a comma. SkipEmptyParts turns "" into an empty block instead of
    // one blank element. Characters above U+00FF don't survive toLatin1(), so double-byte texts
    // are pushed into the block as raw bytes by the tests that need them.
    StringBlock block;
    for (const QString& item : description.split(',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray text = item.mid(eq + 1).toLatin1();
        block.push_back(tag_SBKEL{static_cast<uint8_t>(item.left(eq).toInt()), text.toStdString()});
    }
    return block;
}

// Inverse of ParseBlock. Elements are written in block order, so comparing the result also checks
// where appends and removals left them. The size is passed along with the data so that a zero byte
// inside a text doesn't cut it short.
QString Describe(const StringBlock& block)
{
    QStringList items;
    for (const tag_SBKEL& element : block)
        items << QString("%1=%2").arg(element.language).arg(QString::fromLatin1(element.text.data(), static_cast<qsizetype>(element.text.size())));
    return items.join(',');
}

// A string block view together with the document it edits. The member order matters: doc is
// initialised from own, and destruction runs in reverse, so the view goes before the document it
// points to. With a shared document own stays null, and the Editor that owns the document has to
// outlive this one.
struct Editor {
    explicit Editor(const QString& block, int tag = 1, CPLOVEXDoc* shared = nullptr)
        : own(shared ? nullptr : NewDocument(7)), doc(shared ? shared : own.get()), view(new CViewSbk)
    {
        // Filled through the reference before the view exists, so the setup isn't an edit and the
        // document still counts as unmodified when a test begins. For a shared document the
        // description is ignored.
        if (!shared)
            doc->GetStringBlock(1) = ParseBlock(block);
        view->SetDocument(doc);
        view->SetTag(tag);
        // Loads the fields, so document and tag must be set first. A test that changes the block
        // directly afterwards has to call this again before the fields show it.
        view->OnInitialUpdate();
    }
    QStringList Fields() const
    {
        QStringList texts;
        for (int n = 0; n < CViewSbk::kLanguages; ++n)
            texts << view->GetField(n)->text();
        return texts;
    }
    // Reads block 1 whatever tag the view was given. That lets a test with a view bound to tag -1
    // check that the document's block was left alone.
    QString Block() const { return Describe(doc->GetStringBlock(1)); }
    // Every language's field shows the element at its position, or nothing.
    bool Consistent() const
    {
        // Compares in one direction, from field to block. Elements no field points at, such as an
        // earlier duplicate or a language of 16 and above, don't make it fail; the tests compare
        // Fields() and Block() for those.
        const StringBlock& block = doc->GetStringBlock(1);
        for (int n = 0; n < CViewSbk::kLanguages; ++n) {
            const int p = view->GetPosition(n);
            const QString field = view->GetField(n)->text();
            // A negative position means that the language has no element, and then the field must
            // be empty.
            if (p < 0) {
                if (!field.isEmpty())
                    return false;
                continue;
            }
            // The range is tested before the element is read, so a position left over from a
            // longer block returns false instead of reading past the end. The language test
            // catches a position that is in range but now belongs to a neighbour that moved up.
            if (p >= static_cast<int>(block.size()) || block[static_cast<size_t>(p)].language != n)
                return false;
            // Decoding depends on the slot: the same bytes can stand for different characters in
            // two languages, so n is passed along with the text.
            if (QString::fromStdString(DecodeGameText(static_cast<unsigned>(n), block[static_cast<size_t>(p)].text)) != field)
                return false;
        }
        return true;
    }
    std::unique_ptr<CPLOVEXDoc> own;
    CPLOVEXDoc* doc;
    std::unique_ptr<CViewSbk> view;
};

// Builds the expected contents for all slots from the few that hold text, in the form
// Editor::Fields() returns. Fields({{2, "Arbre"}}) is a list of kLanguages strings, empty except
// at index 2.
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
    // A '+' anywhere makes the action a typing one. The text runs to the next '+', so a '+' can't
    // itself be typed this way.
    const bool type = action.contains('+');
    const QStringList parts = action.split(type ? '+' : ':');
    QLineEdit* field = view.GetField(parts[0].toInt());
    field->end(false);
    if (type) {
        // The character travels as the event's text with an unknown key code, which lets letters
        // without a key of their own be typed. Each UTF-16 unit is one key press, as from a
        // keyboard, so the view sees one change per character.
        for (QChar c : parts[1])
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    } else if (parts[1] == "bs") {
        QTest::keyClick(field, Qt::Key_Backspace);
    } else {
        // Reached for any word other than "bs". Select and delete empties the field in a single
        // change, unlike repeated Backspace.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
    }
}

// The document window as the editor sees it: records the status bar texts.
class StatusHost final : public IViewHost {
public:
    void ShowRightView(RightViewKind) override {}
    CView* GetCurrentView() const override { return nullptr; }
    void SetStatusText(const QString& text) override { texts << text; }
    QString GetLastDir() const override { return {}; }
    // Messages in the order they arrived. Tests read texts.value(0), which yields an empty string
    // when nothing was reported, so an expected status of "" means no message.
    QStringList texts;
};

QString Hex(const std::string& bytes)
{
    QStringList hex;
    // Unsigned, because a plain char may be signed and FF would then turn into a negative number.
    // Padding to two digits keeps 03 from becoming 3: "Bad" followed by FF gives "42 61 64 FF".
    for (unsigned char b : bytes)
        hex << QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
    return hex.join(' ');
}

// The stored bytes of the element shown for language n, as hex, or "-" when there is none.
QString StoredHex(const Editor& e, int n)
{
    // "-" and "" are different results: no element at all, against an element whose text is empty.
    // A refused first character must give "-".
    const int p = e.view->GetPosition(n);
    return p < 0 ? QString("-") : Hex(e.doc->GetStringBlock(1)[static_cast<size_t>(p)].text);
}

// Types at the current caret position, where Act first moves to the end. Tests can therefore place
// the caret before a character and type there.
void TypeText(QLineEdit* field, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Shows the editor in an active window with the focus in field n, as the Edit commands need.
bool Focus(Editor& e, int n)
{
    // Activation and focus arrive through events, so both are waited for rather than assumed. On a
    // timeout the result is false, and the caller's QVERIFY ends the test there instead of sending
    // commands to a field without focus.
    e.view->show();
    QApplication::setActiveWindow(e.view.get());
    if (!QTest::qWaitForWindowActive(e.view.get()))
        return false;
    e.view->GetField(n)->setFocus();
    return QTest::qWaitFor([&] { return e.view->GetField(n)->hasFocus(); });
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the slot of the
// same name. The tests build their own Editor, so no block carries over from one to the next. The
// clipboard is shared by the whole application, so tests that depend on it set or clear it first.
class ViewSbkTest : public QObject {
    Q_OBJECT

private slots:
    void layout()
    {
        Editor e("");
        // Each slot is named after the language the games show it to.
        const char* labels[] = {"UK English", "US English", "Francais", "Deutsch", "Espanol", "Italiano",
                                "Dutch", "Swedish", "Japanese", "Korean", "Chinese (Simplified)",
                                "Chinese (Traditional)", "Unused", "Portuguese (Brazil)", "Unused", "Unused"};
        // The labels are matched to the fields by index below, so they have to come back in slot
        // order.
        const QList<QLabel*> found = e.view->GetForm()->findChildren<QLabel*>();
        QCOMPARE(found.size(), 16);
        // The fields stand as far right of 45 dialog units as the longest label needs.
        const int fieldLeft = e.view->GetField(0)->geometry().left();
        QVERIFY(fieldLeft >= DluToPxX(45));
        // fieldLeft - DluToPxX(45) is how far a long label pushed the whole column to the right.
        // Rows and widths are checked against the plain layout moved by that amount, so the test
        // holds for fonts of different widths.
        for (int n = 0; n < CViewSbk::kLanguages; ++n) {
            QLineEdit* field = e.view->GetField(n);
            QCOMPARE(field->objectName(), QString("edit%1").arg(1004 + n));
            // Rows 14 dialog units apart (1.5 x 1.625 px per unit).
            QCOMPARE(field->geometry(), DluRect(45, 5 + 14 * n, 175, 13).translated(fieldLeft - DluToPxX(45), 0));
            QCOMPARE(found[n]->text(), QString(labels[n]));
            QCOMPARE(found[n]->geometry().top(), field->geometry().top());
            // Every label is shown whole, beside its field.
            QVERIFY2(found[n]->sizeHint().width() <= found[n]->width(), labels[n]);
            // QRect::right() is the last column inside the label, so being less than fieldLeft
            // means that the two may touch but not overlap.
            QVERIFY(found[n]->geometry().right() < fieldLeft);
            QCOMPARE(found[n]->toolTip(), field->toolTip());
        }
        QCOMPARE(found[8]->toolTip(), QStringLiteral("ja-JP"));
        QCOMPARE(found[7]->toolTip(), QStringLiteral("sv-SE"));
        QCOMPARE(found[12]->toolTip(), QStringLiteral("not used by OpenRCT2"));
        // The form keeps its 6 units of margin right of the fields.
        QCOMPARE(e.view->GetForm()->size(),
                 QSize(std::max(339, e.view->GetField(0)->geometry().right() + 1 + DluToPxX(226) - DluToPxX(220)), 384));
    }

    void screenshot()
    {
        Editor e(QString::fromUtf8("0=Tree Group,1=Tree Group,2=Groupe d'arbres,3=Baumgruppe,13=Grupo de \u00e1rvores"));
        // Names in the four double-byte slots and the game's own letters at 0xA7 and 0xB5.
        const std::pair<int, const char*> names[] = {
            {8, "\xFF\x83\x70\xFF\x83\x93\xFF\x83\x5F\xFF\x82\xCC\xFF\x83\x65\xFF\x81\x5B\xFF\x83\x7D"},
            {9, "\xFF\xC6\xC7\xFF\xB4\xD9 \xFF\xC5\xD7\xFF\xB8\xB6"},
            {10, "\xFF\xD0\xDC\xFF\xC3\xA8\xFF\xD6\xF7\xFF\xCC\xE2"},
            {11, "\xFF\xBA\xB5\xFF\xBF\xDF\xFF\xA5\x44\xFF\xC3\x44\xFF\xB0\xCF"},
            {12, "\xA7\xF3" "d\xFE 5\xB5 bad\xFF"},
        };
        // These elements go into the block without the view taking part, so the fields show them
        // only after the second OnInitialUpdate() below.
        for (const auto& [language, bytes] : names)
            e.doc->GetStringBlock(1).push_back(tag_SBKEL{static_cast<uint8_t>(language), bytes});
        e.view->OnInitialUpdate();
        QCOMPARE(e.view->GetField(8)->text(), QString::fromUtf8("\u30d1\u30f3\u30c0\u306e\u30c6\u30fc\u30de"));
        QCOMPARE(e.view->GetField(11)->text(), QString::fromUtf8("\u718a\u8c93\u4e3b\u984c\u5340"));
        // The final FF has nothing after it to complete a code and is shown as U+FFFD, while the
        // bytes before it still decode.
        QCOMPARE(e.view->GetField(12)->text(), QString::fromUtf8("\u0141\u00f3d\u017a 5\u20ac bad\ufffd"));
        e.view->resize(360, 400);
        e.view->show();
        // Being exposed is enough here, since the window is only drawn and gets no keyboard input.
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
        // Language 0 stands at positions 0 and 2, and the field takes the one at 2, so "new" is
        // shown. The element "old" stays in the block.
        QTest::newRow("duplicate language shows the later") << "0=old,1=US,0=new" << Fields({{0, "new"}, {1, "US"}});
        // There are fields for languages 0 to 15 only. The elements 16 and 200 keep their places
        // in the block, so "Arbre" is found at position 1 and not at 0.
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
        // Filling a field changes its text just as typing does, so this checks that loading isn't
        // taken for an edit and written back.
        QVERIFY(!e.doc->IsModified());
    }

    void unboundViewShowsNothing()
    {
        // Tag -1 binds the view to no block. The fields start empty although the document has a
        // text for language 0, and typing must not reach that block.
        Editor e("0=Tree", -1);
        QCOMPARE(e.Fields(), Fields({}));
        Act(*e.view, "0+x");
        QCOMPARE(e.Block(), QString("0=Tree"));
    }

    void typingAppendsThenChanges()
    {
        Editor e("");
        // The first character has no element to go to and appends one at position 0. The following
        // ones must find that element and change it; otherwise typing "Tree" would leave several
        // elements for language 1.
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
        // New elements are appended, not sorted by language: French is typed first and stays ahead
        // of UK English.
        QTest::newRow("languages in order of first typing")
            << "" << QStringList{"2+Arbre", "0+Tree"} << "2=Arbre,0=Tree" << Fields({{0, "Tree"}, {2, "Arbre"}}) << true;
        // Clearing language 3 removes position 2, so Italian moves from 3 to 2. The "x" typed next
        // must go to the new position, while US English, in front of the gap, stays at 1.
        QTest::newRow("emptying removes, the rest move up and keep their fields")
            << "0=UK,1=US,3=DE,5=IT" << QStringList{"3:clear", "5+x", "1+y"} << "0=UK,1=USy,5=ITx"
            << Fields({{0, "UK"}, {1, "USy"}, {5, "ITx"}}) << true;
        // Removing position 2 leaves the other element of language 0 at position 0, and the field
        // has to show it rather than stay empty.
        QTest::newRow("emptying the later duplicate shows the earlier")
            << "0=old,1=US,0=new" << QStringList{"0:clear"} << "0=old,1=US" << Fields({{0, "old"}, {1, "US"}}) << true;
        // The field shows "old" after the clear, so typing "er" at its end gives "older" in the
        // element at position 0, and no new element is added.
        QTest::newRow("the earlier duplicate is edited next")
            << "0=old,1=US,0=new" << QStringList{"0:clear", "0+er"} << "0=older,1=US"
            << Fields({{0, "older"}, {1, "US"}}) << true;
        // With the first element gone French moves to position 0. UK English then comes back as a
        // new element behind it, not at its former place.
        QTest::newRow("emptying the first element")
            << "0=UK,2=FR" << QStringList{"0:clear", "2+!", "0+new"} << "2=FR!,0=new"
            << Fields({{0, "new"}, {2, "FR!"}}) << true;
        // The block ends as it began, yet the document counts as modified: the flag records that
        // edits took place, not that the contents differ.
        QTest::newRow("typing and deleting leaves the block")
            << "" << QStringList{"4+x", "4:bs"} << "" << Fields({}) << true;
        QTest::newRow("deleting in an empty field") << "1=US" << QStringList{"4:bs"} << "1=US" << Fields({{1, "US"}}) << true;
        // Elements without a field still take part in the moves: clearing language 2 brings 31 up
        // to position 1, and the retyped text is appended after it at 2.
        QTest::newRow("high languages stay as they are")
            << "16=hidden,2=FR,31=too" << QStringList{"2:clear", "2+x"} << "16=hidden,31=too,2=x" << Fields({{2, "x"}}) << true;
        QTest::newRow("Latin-1 letter typed")
            << "" << QStringList{QString::fromUtf8("2+caf\u00e9")} << QString::fromUtf8("2=caf\u00e9")
            << Fields({{2, QString::fromUtf8("caf\u00e9")}}) << true;
        QTest::newRow("character the slot cannot store refused")
            << "" << QStringList{QString::fromUtf8("0+\u00e6")} << "" << Fields({}) << false;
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
            // Checked after each action and not just at the end, so a position that goes wrong for
            // a moment is reported together with the action that caused it.
            QVERIFY2(e.Consistent(), qPrintable(action));
        }
        QCOMPARE(e.Block(), result);
        QCOMPARE(e.Fields(), fields);
        QCOMPARE(e.doc->IsModified(), modified);
        // Looks at the bytes themselves: the accented letter must be the single byte E9 and not
        // the two bytes UTF-8 would use.
        if (QString(QTest::currentDataTag()).startsWith("Latin-1"))
            QCOMPARE(e.doc->GetStringBlock(1)[0].text, std::string("caf\xE9"));
    }

    void labelsNameTheLocale()
    {
        Editor e("");
        const QStringList locales = {"en-GB", "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "nl-NL", "sv-SE",
                                     "ja-JP", "ko-KR", "zh-CN", "zh-TW", "not used by OpenRCT2", "pt-BR",
                                     "not used by OpenRCT2", "not used by OpenRCT2"};
        const QList<QLabel*> labels = e.view->GetForm()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), CViewSbk::kLanguages);
        for (int n = 0; n < CViewSbk::kLanguages; ++n) {
            QCOMPARE(labels[n]->toolTip(), locales[n]);
            QCOMPARE(e.view->GetField(n)->toolTip(), locales[n]);
        }
        // Han characters in the shapes of each double-byte slot's language.
        const std::pair<int, QString> cjk[] = {
            {8, "Noto Sans CJK JP"}, {9, "Noto Sans CJK KR"}, {10, "Noto Sans CJK SC"}, {11, "Noto Sans CJK TC"}};
        for (const auto& [n, family] : cjk) {
            const QStringList families = e.view->GetField(n)->font().families();
            // The form's own font comes first and the CJK family second, so Latin letters look
            // alike in all fields and the second is used for characters the first lacks. value()
            // gives an empty string for a missing entry, so a short list fails the comparison
            // instead of reading out of range.
            QCOMPARE(families.value(1), family);
            QCOMPARE(families.value(0), e.view->GetForm()->font().family());
        }
    }

    void typing_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("status");
        QTest::newRow("euro is the game's byte B5") << 0 << QString::fromUtf8("Tree \u20ac") << QString::fromUtf8("Tree \u20ac")
                                                   << "54 72 65 65 20 B5" << "";
        QTest::newRow("\u00e6 refused in UK English") << 0 << QString::fromUtf8("\u00e6") << "" << "-"
                                                  << QString::fromUtf8("'\u00e6' cannot be stored in UK English");
        // A refused character doesn't end the typing: "a" and "b" around it are both stored, as 61
        // 62, and the message names the character and the slot.
        QTest::newRow("\u00ff refused, the rest typed") << 3 << QString::fromUtf8("a\u00ffb") << "ab" << "61 62"
                                                    << QString::fromUtf8("'\u00ff' cannot be stored in Deutsch");
        // Byte B5 is the euro sign in these slots, so a micro sign stored under its Latin-1 value
        // would come back as a euro.
        QTest::newRow("\u00b5 refused") << 13 << QString::fromUtf8("5\u00b5") << "5" << "35"
                                    << QString::fromUtf8("'\u00b5' cannot be stored in Portuguese (Brazil)");
        QTest::newRow("Polish letters of the page") << 6 << QString::fromUtf8("\u0141\u00f3d\u017a")
                                                    << QString::fromUtf8("\u0141\u00f3d\u017a") << "A7 F3 64 FE" << "";
        QTest::newRow("formatting codes") << 12 << "{~}" << "{~}" << "7B 7E 7D" << "";
        QTest::newRow("an accent typed after its letter is composed")
            << 2 << QString::fromUtf8("Café") << QString::fromUtf8("Café") << "43 61 66 E9" << "";
        QTest::newRow("a sound mark typed after its kana is composed")
            << 8 << QString::fromUtf8("が") << QString::fromUtf8("が") << "FF 82 AA" << "";
        // FF introduces a two-byte code. Omega is U+03A9, so it is stored as FF 03 A9.
        QTest::newRow("a character the page lacks as a code") << 3 << QString::fromUtf8("Ω") << QString::fromUtf8("Ω")
                                                              << "FF 03 A9" << "";
        // This letter is U+0100, whose code would be 01 00. The zero byte rules it out, while the
        // "a" typed before it stays.
        QTest::newRow("a code with a zero byte refused") << 3 << QString::fromUtf8("aĀ") << "a" << "61"
                                                         << QString::fromUtf8("'Ā' cannot be stored in Deutsch");
        QTest::newRow("ja-JP") << 8 << QString::fromUtf8("\u30d1\u30f3\u30c0") << QString::fromUtf8("\u30d1\u30f3\u30c0")
                               << "FF 83 70 FF 83 93 FF 83 5F" << "";
        // What can be stored depends on the slot: the same sign is accepted in UK English as byte
        // B5.
        QTest::newRow("euro refused in ja-JP") << 8 << QString::fromUtf8("\u20ac") << "" << "-"
                                               << QString::fromUtf8("'\u20ac' cannot be stored in Japanese");
        QTest::newRow("ko-KR") << 9 << QString::fromUtf8("\ud310\ub2e4") << QString::fromUtf8("\ud310\ub2e4")
                               << "FF C6 C7 FF B4 D9" << "";
        QTest::newRow("zh-CN") << 10 << QString::fromUtf8("\u718a\u732b") << QString::fromUtf8("\u718a\u732b")
                               << "FF D0 DC FF C3 A8" << "";
        QTest::newRow("zh-TW") << 11 << QString::fromUtf8("\u718a\u8c93") << QString::fromUtf8("\u718a\u8c93")
                               << "FF BA B5 FF BF DF" << "";
        QTest::newRow("hangul refused in zh-TW") << 11 << QString::fromUtf8("A\ud310") << "A" << "41"
                                                 << QString::fromUtf8("'\ud310' cannot be stored in Chinese (Traditional)");
    }
    void typing()
    {
        QFETCH(int, language);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, bytes);
        QFETCH(QString, status);
        Editor e("");
        StatusHost host;
        e.view->SetHost(&host);
        TypeText(e.view->GetField(language), typed);
        QCOMPARE(e.view->GetField(language)->text(), field);
        QCOMPARE(StoredHex(e, language), bytes);
        QCOMPARE(host.texts.value(0), status);
        // The document may count as modified only if at least one character was accepted. A field
        // that refused everything must leave it untouched.
        QCOMPARE(e.doc->IsModified(), !field.isEmpty());
        QVERIFY(e.Consistent());
    }

    void paste_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("selStart"); // -1: caret at the end
        QTest::addColumn<int>("selLength"); // 0: caret at selStart
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("status");
        QTest::newRow("line feed ends the paste") << "" << 0 << -1 << 0 << "command" << "abc\ndef" << "abc" << true << "";
        QTest::newRow("CR LF, Ctrl+V") << "" << 0 << -1 << 0 << "ctrl+v" << "abc\r\ndef" << "abc" << true << "";
        QTest::newRow("paragraph separator, Shift+Insert")
            << "" << 2 << -1 << 0 << "shift+insert" << QString::fromUtf8("ab\u2029cd") << "ab" << true << "";
        // The first line is empty and there is no selection to replace, so nothing changes and no
        // undo step is expected.
        QTest::newRow("break first, nothing selected: no change")
            << "0=Hi" << 0 << -1 << 0 << "command" << "\nabc" << "Hi" << false << "";
        // The selection covers "ell". Replacing it with the empty first line leaves "Ho", so a
        // paste of nothing can still be an edit.
        QTest::newRow("break first replaces the selection") << "0=Hello" << 0 << 1 << 3 << "command" << "\nabc" << "Ho" << true << "";
        QTest::newRow("first line replaces the selection") << "0=Hello" << 0 << 1 << 3 << "ctrl+v" << "x\ny" << "Hxo" << true << "";
        QTest::newRow("without a break as it is") << "0=Hello" << 0 << 5 << 0 << "command" << "!" << "Hello!" << true << "";
        QTest::newRow("dropped or middle-clicked text") << "0=Hi" << 0 << -1 << 0 << "insert" << "!\n?" << "Hi!" << true << "";
        QTest::newRow("dropped or middle-clicked into an empty field")
            << "" << 1 << -1 << 0 << "insert" << "Line1\nLine2" << "Line1" << true << "";
        // The caret stands between "a" and "b", and the inserted "b" equals the character after
        // it. From the texts alone the new part could be placed in two ways, and a wrong choice
        // would cut at the wrong end. The right result is "a" + "b" + "b".
        QTest::newRow("inserted text that starts like what follows")
            << "0=ab" << 0 << 1 << 0 << "insert" << "b\nx" << "abb" << true << "";
        QTest::newRow("refused first line") << "" << 0 << -1 << 0 << "command" << QString::fromUtf8("\u00e6\nok") << ""
                                            << false << QString::fromUtf8("'\u00e6' cannot be stored in UK English");
        // The text is cut at the line break before its characters are judged, so the letter on the
        // second line causes no message.
        QTest::newRow("later lines are not pasted") << "" << 0 << -1 << 0 << "ctrl+v" << QString::fromUtf8("ok\n\u00e6")
                                                    << "ok" << true << "";
        QTest::newRow("refused when dropped") << "" << 9 << -1 << 0 << "insert" << QString::fromUtf8("\u0e01")
                                              << "" << false << QString::fromUtf8("'\u0e01' cannot be stored in Korean");
        QTest::newRow("ja-JP first line") << "" << 8 << -1 << 0 << "command"
                                          << QString::fromUtf8("\u30d1\u30f3\u30c0\n\u306e") << QString::fromUtf8("\u30d1\u30f3\u30c0")
                                          << true << "";
    }
    void paste()
    {
        QFETCH(QString, block);
        QFETCH(int, language);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, how);
        QFETCH(QString, clip);
        QFETCH(QString, field);
        QFETCH(bool, modified);
        QFETCH(QString, status);
        Editor e(block);
        StatusHost host;
        e.view->SetHost(&host);
        QVERIFY(Focus(e, language));
        QLineEdit* edit = e.view->GetField(language);
        // The three ways to set the caret follow the columns: -1 puts it at the end, a length of 0
        // places it without a selection, and anything else selects.
        if (selStart < 0)
            edit->end(false);
        else if (selLength == 0)
            edit->setCursorPosition(selStart);
        else
            edit->setSelection(selStart, selLength);
        QApplication::clipboard()->setText(clip);
        if (how == "command")
            QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        else if (how == "ctrl+v")
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        else if (how == "shift+insert")
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        else
            edit->insert(clip); // what a drop or the selection paste of X11 does
        QCOMPARE(edit->text(), field);
        QCOMPARE(e.doc->IsModified(), modified);
        QCOMPARE(host.texts.value(0), status);
        // The whole block is searched and not just the edited element: no stored text may contain
        // a line break, whichever way the paste came in.
        for (const tag_SBKEL& element : e.doc->GetStringBlock(1))
            for (char c : element.text)
                QVERIFY(c != '\n' && c != '\r');
        QVERIFY(e.Consistent());
        // A paste is one step to undo.
        if (modified && how != "insert") {
            QVERIFY(e.doc->Undo());
            // mid(2) drops the language digit and '=' from the description, which leaves the text
            // before the paste; an empty description stays empty. This works because the rows with
            // a block hold one element with a one-digit language.
            QCOMPARE(edit->text(), block.mid(2));
            QVERIFY(!e.doc->IsModified());
        }
    }

    void shiftDeleteIsCut_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("selStart"); // -1: caret at the end
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("modified");
        QTest::newRow("no selection, caret at the end") << "0=Hello" << -1 << 0 << "0=Hello" << false;
        // With the caret at 2, a plain Delete would remove the first "l". With Shift held and
        // nothing selected, the key has to do nothing.
        QTest::newRow("no selection, caret inside") << "0=Hello" << 2 << 0 << "0=Hello" << false;
        QTest::newRow("no selection, empty field") << "" << -1 << 0 << "" << false;
        QTest::newRow("selection is cut") << "0=Hello" << 0 << 2 << "0=llo" << true;
    }
    void shiftDeleteIsCut()
    {
        QFETCH(QString, block);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, result);
        QFETCH(bool, modified);
        Editor e(block);
        QLineEdit* edit = e.view->GetField(0);
        // A marker that shows whether the cut touched the clipboard. It has to survive when
        // nothing is selected, so an empty cut can't throw away what the user copied before.
        QApplication::clipboard()->setText("before");
        if (selStart < 0)
            edit->end(false);
        else if (selLength == 0)
            edit->setCursorPosition(selStart);
        else
            edit->setSelection(selStart, selLength);
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(e.Block(), result);
        QCOMPARE(e.doc->IsModified(), modified);
        QCOMPARE(QApplication::clipboard()->text(), modified ? QString("He") : QString("before"));
    }

    void undecodableBytesKept_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("status");
        const QByteArray bad("Bad\xFF", 4);
        const QString shown = QString::fromUtf8("Bad\ufffd");
        QTest::newRow("shown as U+FFFD") << 0 << bad << QStringList{} << shown << "42 61 64 FF" << false << "";
        // Typing in one field must not rewrite the others. If this field were encoded again from
        // what it shows, the byte FF would be lost, because U+FFFD can't be stored.
        QTest::newRow("another field edited") << 0 << bad << QStringList{"other"} << shown << "42 61 64 FF" << true << "";
        QTest::newRow("typed before it") << 0 << bad << QStringList{"home", "type:A"} << QString::fromUtf8("ABad\ufffd")
                                         << "41 42 61 64 FF" << true << "";
        // An FF takes the bytes after it as its code, so an "x" stored right behind it would no
        // longer be a letter of its own. The edit is refused as a whole, and the message names the
        // U+FFFD rather than the "x".
        QTest::newRow("typed after a lone FF: refused") << 0 << bad << QStringList{"end", "type:x"} << shown << "42 61 64 FF"
                                                        << false << QString::fromUtf8("'\ufffd' cannot be stored in UK English");
        QTest::newRow("deleted") << 0 << bad << QStringList{"end", "bs"} << "Bad" << "42 61 64" << true << "";
        // Undoing in the field brings back the U+FFFD, and with it the original byte FF must
        // return to the block.
        QTest::newRow("deleted, then undone") << 0 << bad << QStringList{"end", "bs", "undo"} << shown << "42 61 64 FF"
                                              << true << "";
        // FF 00 00 is a complete code that doesn't decode, so it shows as one U+FFFD and "B"
        // remains a letter; typing at the end is therefore allowed. The length is given because
        // the text has zero bytes, and the literal is split because "B" is also a hex digit.
        QTest::newRow("broken code inside, typed at the end")
            << 0 << QByteArray("A\xFF\x00\x00" "B", 5) << QStringList{"end", "type:C"} << QString::fromUtf8("A\ufffdBC")
            << "41 FF 00 00 42 43" << true << "";
        QTest::newRow("ja-JP lone lead byte, typed before")
            << 8 << QByteArray("\xFF\x82\xA0\x82", 4) << QStringList{"home", "type:x"}
            << QString::fromUtf8("x\u3042\ufffd") << "78 FF 82 A0 82" << true << "";
        // The pair decodes without its FF, but an edit elsewhere in the text must not bring it
        // into the usual form: the result starts with 82 A0, not FF 82 A0.
        QTest::newRow("ja-JP pair without FF stays as stored")
            << 8 << QByteArray("\x82\xA0", 2) << QStringList{"end", "type:a"} << QString::fromUtf8("\u3042a")
            << "82 A0 61" << true << "";
    }
    void undecodableBytesKept()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, steps);
        QFETCH(QString, field);
        QFETCH(QString, bytes);
        QFETCH(bool, modified);
        QFETCH(QString, status);
        Editor e("");
        // Put into the block as bytes, since typing could not produce these texts. The view is
        // then loaded again.
        e.doc->GetStringBlock(1).push_back(tag_SBKEL{static_cast<uint8_t>(language), stored.toStdString()});
        e.view->OnInitialUpdate();
        StatusHost host;
        e.view->SetHost(&host);
        QLineEdit* edit = e.view->GetField(language);
        for (const QString& step : steps) {
            if (step == "home")
                edit->home(false);
            else if (step == "end")
                edit->end(false);
            else if (step == "bs")
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (step == "undo")
                edit->undo();
            else if (step == "other")
                TypeText(e.view->GetField(language == 0 ? 1 : 0), "x");
            else
                TypeText(edit, step.mid(5));
        }
        QCOMPARE(edit->text(), field);
        QCOMPARE(StoredHex(e, language), bytes);
        QCOMPARE(e.doc->IsModified(), modified);
        QCOMPARE(host.texts.value(0), status);
    }

    // A text longer than a line edit takes by default is shown and edited whole: an edit at its
    // end must not cut what the field did not show.
    void longTextEditedWhole()
    {
        // 40003 characters, beyond the 32767 a QLineEdit accepts by default. Backspace and "!"
        // turn the ending "END" into "EN!", and the 40000 characters before it must still be
        // there.
        const std::string stored = std::string(40000, 'y') + "END";
        Editor e("");
        e.doc->GetStringBlock(1).push_back(tag_SBKEL{1, stored});
        e.view->OnInitialUpdate();
        QLineEdit* edit = e.view->GetField(1);
        QCOMPARE(edit->text().size(), qsizetype(stored.size()));
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, "!");
        QCOMPARE(e.doc->GetStringBlock(1).size(), size_t(1));
        QVERIFY(e.doc->GetStringBlock(1)[0].text == stored.substr(0, stored.size() - 1) + "!");
    }

    void secondWindowNeverReachesAStalePosition()
    {
        Editor first("0=UK,1=US,2=FR");
        // Works on the first editor's document, so the empty description has no effect. Being
        // declared later, this editor is destroyed first, while the document still exists.
        Editor second("", 1, first.doc);
        Act(*second.view, "0:clear");
        QCOMPARE(first.Block(), QString("1=US,2=FR"));
        // The first window follows the second; its edits find their element by language.
        QCOMPARE(first.view->GetField(0)->text(), QString());
        // Removing UK English moved French from position 2 to 1. Had the first window kept its old
        // position, this edit would reach past the end of the block.
        Act(*first.view, "2+!");
        QCOMPARE(first.Block(), QString("1=US,2=FR!"));
        QCOMPARE(second.view->GetField(2)->text(), QString("FR!"));
        // The first window's field for language 0 lost its element through the other window, so
        // typing there must append a new one at the end.
        Act(*first.view, "0+x");
        QCOMPARE(first.Block(), QString("1=US,2=FR!,0=x"));
        Act(*first.view, "1:clear");
        QCOMPARE(first.Block(), QString("2=FR!,0=x"));
        QVERIFY(first.Consistent());
        QVERIFY(second.Consistent());
    }

    // Typing is one step per field until the focus leaves it; a cut or a paste is a step of its
    // own, and Undo puts back what the fields showed before each step.
    void typingStepsEndWithTheFocusAndAtCutsAndPastes()
    {
        Editor e("");
        e.view->show();
        QApplication::setActiveWindow(e.view.get());
        QVERIFY(QTest::qWaitForWindowActive(e.view.get()));
        QLineEdit* uk = e.view->GetField(0);
        QLineEdit* us = e.view->GetField(1);
        auto focus = [](QLineEdit* field) {
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
        };
        // This makes five steps: "Tre" and "e" together, "US" after the change of field, "s"
        // because the focus had left and come back, the pasted "!", and the "?" typed after it.
        focus(uk);
        QTest::keyClicks(uk, "Tre");
        QTest::keyClicks(uk, "e");
        focus(us);
        QTest::keyClicks(us, "US");
        focus(uk);
        QTest::keyClicks(uk, "s");
        QApplication::clipboard()->setText("!");
        QTest::keyClick(uk, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(uk, "?");
        QCOMPARE(e.Block(), QString("0=Trees!?,1=US"));
        // The block after each Undo, latest step first. "Trees" goes back to "Tree" before "US"
        // disappears, because the "s" was typed last of the three.
        const QStringList steps{"0=Trees!,1=US", "0=Trees,1=US", "0=Tree,1=US", "0=Tree", ""};
        for (const QString& before : steps) {
            QVERIFY(e.doc->Undo());
            QCOMPARE(e.Block(), before);
            QVERIFY(e.Consistent());
        }
        // No sixth step exists, so keystrokes haven't made steps beyond those listed, and with all
        // of them undone the document counts as unmodified again.
        QVERIFY(!e.doc->Undo());
        QVERIFY(!e.doc->IsModified());
        // Redo brings every step back, the fields with them.
        while (e.doc->Redo()) {
        }
        QCOMPARE(e.Block(), QString("0=Trees!?,1=US"));
        QCOMPARE(uk->text(), QString("Trees!?"));
    }

    // The field's context menu undoes and redoes the document's steps, not the field's own.
    void contextMenuUndoIsTheDocuments()
    {
        Editor e("");
        e.view->show();
        QApplication::setActiveWindow(e.view.get());
        QVERIFY(QTest::qWaitForWindowActive(e.view.get()));
        QLineEdit* field = e.view->GetField(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "Tree");
        // Opens the field's context menu, triggers the item with the given text and returns
        // whether it was enabled. The timer is set before the menu is requested because the menu
        // runs its own event loop inside sendEvent(); the choice has to be made from in there, and
        // it sets enabled before the function returns.
        const auto chooseFromMenu = [&](const char* item) {
            bool enabled = false;
            QTimer::singleShot(0, field, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                // The item text is compared without its shortcut, which follows a tab, and without
                // the '&' of its mnemonic, so "&Undo\tCtrl+Z" matches "Undo".
                for (QAction* action : menu->actions())
                    if (action->text().section(u'\t', 0, 0).remove(u'&') == QLatin1String(item)) {
                        // Read before the trigger, which may change the state of the action.
                        // Triggering a disabled action does nothing.
                        enabled = action->isEnabled();
                        action->trigger();
                    }
                // trigger() doesn't close the menu, and until it is closed sendEvent() would not
                // return.
                menu->close();
            });
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(field, &request);
            return enabled;
        };
        QVERIFY(chooseFromMenu("Undo"));
        QCOMPARE(e.Block(), QString());
        QCOMPARE(field->text(), QString());
        QVERIFY(!e.doc->IsModified());
        QVERIFY(chooseFromMenu("Redo"));
        QCOMPARE(e.Block(), QString("0=Tree"));
        // Still the one step made by typing "Tree": undoing and redoing through the menu moved
        // within the history and added nothing to it. With nothing left to redo, the item must
        // then be disabled.
        QCOMPARE(e.doc->GetHistory().GetCount(), size_t{1});
        QVERIFY(!chooseFromMenu("Redo"));
    }

    void editCommands()
    {
        Editor e("0=Hello");
        // Something other than a text field to take the focus at the end of the test. It is a
        // child of the form but lives on the stack; declared after the editor, it is destroyed
        // first and leaves its parent, so the form doesn't delete it a second time.
        QPushButton other(e.view->GetForm());
        other.move(0, 0);
        e.view->show();
        QApplication::setActiveWindow(e.view.get());
        QVERIFY(QTest::qWaitForWindowActive(e.view.get()));
        QLineEdit* field = e.view->GetField(0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        // Three answers: -1 if the view leaves the command to others, 0 if it handles but disables
        // it, 1 if it enables it. The first two have to be told apart, since a command the view
        // doesn't handle can still be enabled elsewhere.
        auto state = [&](unsigned id) {
            CCmdUI cmd(id);
            e.view->OnUpdateCommand(cmd);
            return cmd.IsHandled() ? (cmd.IsEnabled() ? 1 : 0) : -1;
        };
        QClipboard* clipboard = QApplication::clipboard();
        // Paste depends on the clipboard, so it must be empty for the disabled state expected
        // below.
        clipboard->clear();
        QCOMPARE(state(ID_EDIT_COPY), 0);
        QCOMPARE(state(ID_EDIT_CUT), 0);
        QCOMPARE(state(ID_EDIT_PASTE), 0);
        // Undo and Redo are the document's: the field's own undo is never used.
        QCOMPARE(state(ID_EDIT_UNDO), -1);
        QCOMPARE(state(ID_EDIT_REDO), -1);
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

        // After the cut, "He" is on the clipboard and "llo" in the field, so pasting at the end
        // gives "lloHe" and shows that the caret position is respected.
        field->end(false);
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=lloHe"));
        QVERIFY(e.doc->Undo());
        QCOMPARE(field->text(), QString("llo"));
        QCOMPARE(e.Block(), QString("0=llo"));

        // Pasting text the slot cannot store changes nothing.
        clipboard->setText(QString::fromUtf8("\u0100"));
        // The command still counts as handled when the text is refused, so the result has to be
        // judged by the block and not by the return value.
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=llo"));

        // Undo through an emptied field brings the element back.
        field->selectAll();
        QVERIFY(e.view->OnCommand(ID_EDIT_CUT));
        // Cutting the whole text removes the element itself, so the Undo below has to insert an
        // element again and not just change a text.
        QCOMPARE(e.Block(), QString(""));
        QVERIFY(e.doc->Undo());
        QCOMPARE(e.Block(), QString("0=llo"));
        QCOMPARE(field->text(), QString("llo"));

        // Nothing is enabled while the focus is not in a text field.
        other.setFocus();
        QTRY_VERIFY(other.hasFocus());
        clipboard->setText("x");
        for (unsigned id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE})
            QCOMPARE(state(id), 0);
        // The clipboard holds "x", so the missing focus alone is what disables Paste here. Run
        // anyway, the command is taken as handled and changes nothing.
        QVERIFY(e.view->OnCommand(ID_EDIT_PASTE));
        QCOMPARE(e.Block(), QString("0=llo"));
    }
};

// Supplies main() with the application object that widgets and the clipboard need. The moc output
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ViewSbkTest)
#include "CViewSbkTest.moc"
