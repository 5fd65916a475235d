/*
 * Drives the program's modal dialogs and message boxes as a user would and checks what they show
 * and return. A modal call blocks in its own event loop, so a test first queues an action with
 * OnNextModal or PressInNextBox and then makes the blocking call; the queued action runs inside
 * that loop, inspects the window and closes it. What it saw goes into a local of the test, which
 * is compared after the call has returned. The tests on ownership and keyboard focus also start a
 * whole shell, because they need a real main window.
 */
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "resources/CorvaneResources.h"
#include "shell/CAboutDlg.h"
#include "shell/CDlgDatType.h"
#include "ShellTestSupport.h"
#include "shell/CMainFrame.h"
#include "shell/CMessageBoxSink.h"
#include "shell/SaveChangesPrompt.h"

namespace {

// Runs action on the modal dialog that the next call opens, once it is up.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // A zero timer fires on the next turn of an event loop, which is the loop of the modal call
    // that follows. So this must be called before the blocking call, never after it. The window
    // may not be up at that first turn, hence the retrying check.
    QTimer::singleShot(0, [action] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        action(QApplication::activeModalWidget());
    });
}

// Copies of what a box showed, since the box itself is gone once the blocking call returns. The
// button list is only ever appended to, so a reused record holds the buttons of both boxes.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Records the message box and presses the button with that text.
void PressInNextBox(BoxSeen& seen, const QString& button)
{
    // The record is captured by reference and must live until the box has closed. The button text
    // is captured by value, because the argument may be a temporary that is gone when the timer
    // fires.
    OnNextModal([&seen, button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // The access-key marks are stripped so that "&Yes" and "Yes" compare equal. All texts are
        // recorded before anything is clicked, because the click closes the box.
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(u'&');
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(u'&') == button)
                b->click();
    });
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitCorvaneResources(); }
    void datTypeDialogLayout();
    void datTypeDialogResult_data();
    void datTypeDialogResult();
    void aboutBox();
    void messageBoxesAreCaptionedPlovex();
    void messageBoxesBelongToTheMainWindow();
    void closedDialogsGiveTheKeyboardBack();
    void saveChangesOffersYesNoCancel_data();
    void saveChangesOffersYesNoCancel();
};

void DialogsTest::datTypeDialogLayout()
{
    // The dialog is never run here, so everything checked must already be set up by its
    // constructor. The expected size agrees with 167 * 6 / 4 = 250.5, rounded to 251, and 175 * 13
    // / 8 = 284.375, rounded to 284.
    CDlgDatType dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select New DAT Type"));
    // 167 by 175 dialog units.
    QCOMPARE(dialog.size(), QSize(251, 284));
    QStringList labels;
    QStringList enabled;
    for (int i = 0; i < 8; ++i) {
        QRadioButton* radio = dialog.GetRadioButton(i);
        labels << radio->text();
        if (radio->isEnabled())
            enabled << radio->text();
        // No type is preselected, which is why pressing the default button at once can yield
        // "nothing chosen".
        QVERIFY(!radio->isChecked());
    }
    QCOMPARE(labels, (QStringList{"Ride / Attraction", "Small Scenery", "Large Scenery", "Walls", "Path Signs", "Paths",
                                  "Path Extras", "Scenery Group"}));
    QCOMPARE(enabled, QStringList{"Scenery Group"});
    QCOMPARE(dialog.GetOkButton()->text(), QStringLiteral("Make It!"));
    QVERIFY(dialog.GetOkButton()->isDefault());
    QCOMPARE(dialog.GetCancelButton()->text(), QStringLiteral("Cancel"));
}

void DialogsTest::datTypeDialogResult_data()
{
    QTest::addColumn<bool>("chooseGroup");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("result");

    // The result is the index of the chosen radio button, and "Scenery Group" is the last of the
    // eight, so 7. Every other row ends in -1, whether nothing was chosen or the dialog was
    // dismissed.
    QTest::newRow("Scenery Group, Make It!") << true << "ok" << 7;
    QTest::newRow("nothing chosen, Make It!") << false << "ok" << -1;
    QTest::newRow("Scenery Group, Cancel") << true << "cancel" << -1;
    QTest::newRow("Scenery Group, Escape") << true << "escape" << -1;
}

void DialogsTest::datTypeDialogResult()
{
    QFETCH(bool, chooseGroup);
    QFETCH(QString, close);
    QFETCH(int, result);

    CDlgDatType dialog;
    // Capturing by reference is fine because DoModal keeps this function's locals alive until the
    // lambda has closed the dialog.
    OnNextModal([&](QWidget*) {
        if (chooseGroup)
            dialog.GetRadioButton(7)->click();
        if (close == QStringLiteral("ok"))
            dialog.GetOkButton()->click();
        else if (close == QStringLiteral("cancel"))
            dialog.GetCancelButton()->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.DoModal(), result);
    // The stored choice must match the returned one. In the Cancel and Escape rows button 7 was
    // clicked, yet both values have to be -1.
    QCOMPARE(dialog.GetRadio(), result);
}

void DialogsTest::aboutBox()
{
    CAboutDlg about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Corvane"));
    QStringList texts;
    bool hasIcon = false;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
            // Each line is shown whole, inside the box.
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            QVERIFY2(QRect(QPoint(), about.size()).contains(label->geometry()), qPrintable(label->text()));
        }
        // One label with a picture is enough; the text labels have a null pixmap and leave the
        // flag as it was.
        hasIcon = hasIcon || !label->pixmap().isNull();
    }
    QCOMPARE(texts, (QStringList{"Corvane Version 1.1", QStringLiteral("Copyright \u00A9 2026 The Corvane developers"),
                                 "Released under the MIT licence"}));
    QVERIFY(hasIcon);
    const QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.front()->text(), QStringLiteral("OK"));
}

void DialogsTest::messageBoxesAreCaptionedPlovex()
{
    CMessageBoxSink sink;
    BoxSeen error;
    PressInNextBox(error, QStringLiteral("OK"));
    sink.ShowMessage("File Too Small", MessageKind::Error);
    QCOMPARE(error.caption, QStringLiteral("PLOVEX"));
    QCOMPARE(error.text, QStringLiteral("File Too Small"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QStringList{"OK"});

    BoxSeen plain;
    PressInNextBox(plain, QStringLiteral("OK"));
    sink.ShowMessage("No File", MessageKind::Plain);
    QCOMPARE(plain.caption, QStringLiteral("PLOVEX"));
    QCOMPARE(plain.icon, QMessageBox::NoIcon);

    BoxSeen question;
    PressInNextBox(question, QStringLiteral("Yes"));
    QVERIFY(sink.AskYesNo("Replace it?"));
    QCOMPARE(question.caption, QStringLiteral("PLOVEX"));
    // Counted before the record is used again below, as the second box appends its two buttons to
    // the same list.
    QCOMPARE(question.buttons.size(), 2);
    QVERIFY(question.buttons.contains(QStringLiteral("Yes")) && question.buttons.contains(QStringLiteral("No")));
    PressInNextBox(question, QStringLiteral("No"));
    QVERIFY(!sink.AskYesNo("Replace it?"));
}

void DialogsTest::messageBoxesBelongToTheMainWindow()
{
    // Declared before the shell so that it is destroyed after it.
    SandboxHome home;
    ShellFixture shell(home);
    QVERIFY(shell.started);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    // Without a frame this puts the centre at (569, 399), the point the boxes are measured
    // against.
    mainFrame->setGeometry(120, 80, 900, 640);
    mainFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainFrame));
    const QImage programIcon = mainFrame->windowIcon().pixmap(32).toImage();
    // Two null images compare equal, so without this check the icon comparison below could pass
    // with no icon at all.
    QVERIFY(!programIcon.isNull());

    struct Owner {
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        QImage icon;
        QPoint centre;
    };
    auto watch = [&](Owner& owner, const QString& button) {
        OnNextModal([&owner, button](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            // The geometry is read only once the box is visible, since a dialog gets its final
            // position when it is shown.
            QTRY_VERIFY(box->isVisible());
            owner.parent = box->parentWidget();
            owner.modality = box->windowModality();
            owner.icon = box->windowIcon().pixmap(32).toImage();
            owner.centre = box->frameGeometry().center();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(u'&') == button)
                    b->click();
        });
    };
    CMessageBoxSink sink;
    // Sized up front: the queued lambdas hold references to the elements, which a growing vector
    // would move.
    std::vector<Owner> owners(3);
    watch(owners[0], QStringLiteral("OK"));
    sink.ShowMessage("Invalid Checksum", MessageKind::Error);
    watch(owners[1], QStringLiteral("No"));
    QVERIFY(!sink.AskYesNo("Overwrite it?"));
    // With null set, the prompt asks through a real message box, which is what this test wants to
    // look at. The fixture's own prompt goes back in afterwards.
    SetSaveChangesPrompt(nullptr);
    watch(owners[2], QStringLiteral("Cancel"));
    QCOMPARE(GetSaveChangesPrompt().Ask(QStringLiteral("Save changes to PLOVEX1?")), SaveChangesAnswer::Cancel);
    SetSaveChangesPrompt(&shell.saveChanges);

    for (const Owner& owner : owners) {
        QCOMPARE(owner.parent, mainFrame);
        QCOMPARE(owner.modality, Qt::WindowModal);
        QCOMPARE(owner.icon, programIcon);
        // Centred on the main window, give or take the rounding of the frame.
        const QPoint offset = owner.centre - mainFrame->frameGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }
}

void DialogsTest::closedDialogsGiveTheKeyboardBack()
{
    // A window manager activates the window below a dialog that closes. Without one (a bare X
    // display) nothing was active afterwards, and every key after File New's question was lost.
    SandboxHome home;
    ShellFixture shell(home);
    QVERIFY(shell.started);
    CMainFrame* mainFrame = shell.app->GetMainFrame();
    mainFrame->show();
    mainFrame->activateWindow();
    // Activation arrives asynchronously, and the test means nothing unless the main window had the
    // keyboard to begin with.
    QVERIFY(QTest::qWaitForWindowActive(mainFrame));

    CMessageBoxSink sink;
    BoxSeen box;
    PressInNextBox(box, QStringLiteral("OK"));
    sink.ShowMessage("Invalid Checksum", MessageKind::Error);
    QTRY_COMPARE(QApplication::activeWindow(), mainFrame);

    // A question over a dialog gives the keyboard back to that dialog, and the dialog to the
    // main window.
    QDialog outer(mainFrame);
    QWidget* activeAfterQuestion = nullptr;
    // Two levels of nesting: this lambda runs in the loop of outer.exec(), and the question it
    // opens runs a further loop, in which the inner action presses "No".
    OnNextModal([&](QWidget*) {
        BoxSeen question;
        PressInNextBox(question, QStringLiteral("No"));
        sink.AskYesNo("Overwrite it?");
        // The dialog may be accepted only after it is active again; otherwise the return of focus
        // from question to dialog would go unobserved.
        QTRY_VERIFY(QApplication::activeWindow() == &outer);
        activeAfterQuestion = QApplication::activeWindow();
        outer.accept();
    });
    outer.exec();
    QCOMPARE(activeAfterQuestion, &outer);
    QTRY_COMPARE(QApplication::activeWindow(), mainFrame);
}

void DialogsTest::saveChangesOffersYesNoCancel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    // The enum travels as an int so that the data table needs no metatype for it.
    QTest::newRow("Yes") << "Yes" << int(SaveChangesAnswer::Yes);
    QTest::newRow("No") << "No" << int(SaveChangesAnswer::No);
    QTest::newRow("Cancel") << "Cancel" << int(SaveChangesAnswer::Cancel);
}

void DialogsTest::saveChangesOffersYesNoCancel()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    BoxSeen box;
    PressInNextBox(box, button);
    QCOMPARE(int(GetSaveChangesPrompt().Ask(QStringLiteral("Save changes to PLOVEX1?"))), answer);
    QCOMPARE(box.caption, QStringLiteral("PLOVEX"));
    QCOMPARE(box.text, QStringLiteral("Save changes to PLOVEX1?"));
    // Each row proves that its own button exists and maps to its answer; the count rules out a
    // fourth button.
    QCOMPARE(box.buttons.size(), 3);
}

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
