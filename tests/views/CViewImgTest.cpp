// The sprite view with its picture control, and the package header panel.
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "CheckFixtures.h"
#include "ViewTestSupport.h"
#include "checks/ObjectIndex.h"
#include "container/CDatHeader.h"
#include "container/ObjectFileReader.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Files.h"
#include "sprites/BitmapFile.h"
#include "sprites/PngFile.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "views/CRctStatic.h"
#include "views/CViewDat.h"
#include "views/CViewImg.h"

#include <QMenu>
#include <QScrollBar>

using namespace viewtest;

namespace {

// Builds a sprite straight from raw bytes, without going through file import, and appends it to
// the document. The flags choose the storage form: these tests use 1 for plain rows, 5 for
// scanlines and 21 for a form the view can't convert. The document owns the sprite and the caller
// gets a borrowed pointer, which survives later additions because the list holds owning pointers
// to separate heap objects.
CRctImage* AddRawSprite(CPLOVEXDoc& doc, int16_t width, int16_t height, uint32_t flags, const std::vector<uint8_t>& data)
{
    // The number is the list size before the sprite is added, so the first sprite is 0 and is
    // named "Image 0". The save test expects that name in its prompt.
    auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(doc.GetImageList().size()));
    sprite->width = width;
    sprite->height = height;
    sprite->flags = flags;
    // A sprite the test could not make is none at all.
    if (!sprite->SetData(data.data(), static_cast<uint32_t>(data.size())) ||
        !sprite->SetName("Image " + std::to_string(sprite->GetNumber())))
        return nullptr;
    doc.GetImageList().push_back(std::move(sprite));
    return doc.GetImageList().back().get();
}

// Makes a view ready for SetImage, with its document attached before OnInitialUpdate runs. Callers
// declare the document first, so that the view is destroyed before the document it refers to.
std::unique_ptr<CViewImg> MakeView(CPLOVEXDoc& doc)
{
    auto view = std::make_unique<CViewImg>();
    view->SetDocument(&doc);
    view->SetTag(-1);
    view->OnInitialUpdate();
    // At 320 x 200 the default wheel position of 100, 100 lies inside the view, while the 400 x
    // 300 sprite used further down doesn't fit.
    view->resize(320, 200);
    return view;
}

// Records the status texts of a view that lives on its own.
class StatusHost final : public IViewHost {
public:
    void ShowRightView(RightViewKind) override {}
    CView* GetCurrentView() const override { return nullptr; }
    void SetStatusText(const QString& text) override { texts << text; }
    QString GetLastDir() const override { return {}; }
    // Kept in order of arrival, because zoomSteps compares the last text with the final zoom.
    QStringList texts;
};

// A window that offers an index of installed objects.
class IndexHost final : public IViewHost {
public:
    void ShowRightView(RightViewKind) override {}
    CView* GetCurrentView() const override { return nullptr; }
    void SetStatusText(const QString&) override {}
    QString GetLastDir() const override { return {}; }
    std::shared_ptr<const CObjectIndex> GetObjectIndex() const override { return index; }
    // Stays null until a test sets it, which stands for an index that hasn't been built yet.
    // Handing it out as a shared pointer lets a caller keep the index alive while using it.
    std::shared_ptr<const CObjectIndex> index;
};

// Appends a package entry with the given header and returns a borrowed pointer to it; the document
// owns the entry. An empty path means that the entry has no file.
CDatHeader* AddEntry(CPLOVEXDoc& doc, const tag_DATHEADER& header, const std::string& path)
{
    auto entry = std::make_unique<CDatHeader>(static_cast<int32_t>(doc.GetPackageList().size()));
    entry->SetHeader(header);
    entry->SetPath(path);
    doc.GetPackageList().push_back(std::move(entry));
    return doc.GetPackageList().back().get();
}

// Eight hex digits, padded with zeros: 3 becomes 0x00000003. The upper-casing applies to the
// digits before the prefix is joined on, so the x stays small.
QString Hex8(uint32_t value) { return "0x" + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(); }

// One input of the zoom table: a wheel turn by an angle at a point of the viewport, or a key with
// its modifiers.
struct ZoomInput {
    // In Qt's units of an eighth of a degree, where 120 is one notch of an ordinary wheel.
    // Positive values zoom in.
    int wheelAngle = 0;
    // Zero marks the input as a wheel turn; Send looks at this field first and ignores the angle
    // and the position when a key is set.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    // In viewport coordinates, not form coordinates, so scrolling changes which part of the form
    // it points at.
    QPoint at{100, 100};
};
using ZoomInputs = std::vector<ZoomInput>;

// Leaves the position at its default of 100, 100; WheelAt is for the cases where the point
// matters.
ZoomInput Wheel(int angle, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) { return {angle, 0, modifiers}; }
ZoomInput WheelAt(int angle, QPoint at) { return {angle, 0, Qt::ControlModifier, at}; }
ZoomInput Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) { return {0, key, modifiers}; }

// Keys go to the view, which has the focus; the wheel to its viewport, where a real turn arrives
// once the widgets under the pointer have let it pass.
void Send(CViewImg* view, const ZoomInput& input)
{
    if (input.key) {
        // sendEvent delivers at once and doesn't take ownership, so an event on the stack is fine
        // and the new zoom can be read as soon as Send returns.
        QKeyEvent event(QEvent::KeyPress, input.key, input.modifiers);
        QApplication::sendEvent(view, &event);
        return;
    }
    QWidget* viewport = view->viewport();
    const QPointF at(input.at);
    // The pixel delta is left empty and the angle is vertical, so the view has to work from the
    // angle alone. The event wants the same point twice, in viewport and in global coordinates.
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, input.wheelAngle), Qt::NoButton,
                      input.modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// Returns one row as palette indexes rather than colours, so comparisons don't depend on the
// palette. The image must be an indexed one, since pixelIndex has no meaning for other formats.
std::vector<int> Indexes(const QImage& image, int row)
{
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(image.pixelIndex(x, row));
    return values;
}

} // namespace

// The sprite view tests come first, then those of the header panel. The object folder and its
// index are built once and shared by all tests; the message sink is replaced for each one.
class ViewImgTest : public QObject {
    Q_OBJECT

    CRecordingSink* m_messages = nullptr;
    // Must last as long as the tests run: the expected "Found in" lines name files in it, and two
    // tests use TREE1.DAT again. The folder is deleted with this object.
    QTemporaryDir m_objects;
    // The header of the TREE1.DAT that was written, kept so that entries can carry the same
    // checksum as the indexed file.
    tag_DATHEADER m_treeHeader;
    std::shared_ptr<const CObjectIndex> m_index;

private slots:
    // Qt Test runs this once, ahead of the tests and their data functions, which is why
    // memberDetails_data can already use the folder. A failure here stops the whole run.
    void initTestCase()
    {
        QVERIFY(m_objects.isValid());
        const Bytes tree = MakeMemberFile(1, "TREE1   ", "Oak Tree", nullptr);
        ::WriteBytes(ToStdPath(m_objects.filePath("TREE1.DAT")), tree);
        // Read back from the bytes just written instead of being typed in, so the checksum can't
        // drift from the file.
        m_treeHeader = HeaderOf(tree);
        QVERIFY(QDir(m_objects.path()).mkdir("fence"));
        // The fence lies in a subfolder, so the index has to descend to find it. Its original id
        // carries type 3, the padded name FENCE1 and the checksum 0x1234ABCD, and memberDetails
        // builds a header with the same three values.
        WriteText(ToStdPath(m_objects.filePath("fence/object.json")),
                  ObjectJson("someone.scenery_wall.fence", "scenery_wall", OriginalId(3, "FENCE1  ", 0x1234ABCD),
                             "Picket Fence"));
        m_index = CObjectIndex::Build({ToStdPath(m_objects.path())});
        QVERIFY(m_index);
        // Exactly the tree and the fence; a count of 1 would mean that the subfolder or one of the
        // two formats had been passed over.
        QCOMPARE(m_index->GetObjects().size(), size_t(2));
    }

    // Runs before each test and each data row, so messages from one row can't reach the next. The
    // sink isn't handed to anything: creating it is enough for messages to arrive in it.
    void init() { m_messages = new CRecordingSink; }
    // Qt Test calls this even when a check has failed and left the test function early, so the
    // sink goes away in that case too.
    void cleanup()
    {
        delete m_messages;
        m_messages = nullptr;
    }

    // The top and bottom columns hold the palette indexes expected in the first and the last row
    // of the picture.
    void spriteFormsAreShownUnscaled_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<std::vector<uint8_t>>("data");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::vector<int>>("top");
        QTest::addColumn<std::vector<int>>("bottom");
        // Two rows of three show whether the rows are placed properly: QImage aligns each row to
        // four bytes, so row 1 starts at byte 4 of the picture but at byte 3 of the sprite data.
        QTest::newRow("plain form, top row first")
            << 1u << std::vector<uint8_t>{1, 2, 3, 4, 5, 6} << QSize(3, 2) << std::vector<int>{1, 2, 3}
            << std::vector<int>{4, 5, 6};
        // Row offsets 4 and 9; row 0 one run of 3 at x 0, row 1 one run of 1 at x 2.
        QTest::newRow("scanline form")
            << 5u << std::vector<uint8_t>{4, 0, 9, 0, 0x83, 0, 10, 11, 12, 0x81, 2, 13} << QSize(3, 2)
            << std::vector<int>{10, 11, 12} << std::vector<int>{0, 0, 13};
        // With a height of 1 the first and the last row are the same one, hence the equal columns.
        QTest::newRow("five pixels wide")
            << 1u << std::vector<uint8_t>{20, 21, 22, 23, 24} << QSize(5, 1) << std::vector<int>{20, 21, 22, 23, 24}
            << std::vector<int>{20, 21, 22, 23, 24};
    }
    void spriteFormsAreShownUnscaled()
    {
        QFETCH(uint32_t, flags);
        QFETCH(std::vector<uint8_t>, data);
        QFETCH(QSize, size);
        QFETCH(std::vector<int>, top);
        QFETCH(std::vector<int>, bottom);
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, static_cast<int16_t>(size.width()), static_cast<int16_t>(size.height()), flags, data);
        auto view = MakeView(*doc);
        view->SetImage(sprite);

        CRctStatic* control = view->GetSpriteControl();
        QVERIFY(control->HasBitmap());
        // The control's corner is at 15, 16 on the form and its size is the sprite's own, one
        // screen pixel for each sprite pixel. The screenshot tests rely on this corner as well.
        QCOMPARE(control->geometry(), QRect(QPoint(15, 16), size));
        QCOMPARE(Indexes(control->GetBitmap(), 0), top);
        QCOMPARE(Indexes(control->GetBitmap(), size.height() - 1), bottom);
        QCOMPARE(view->GetCurrentImage(), sprite);
        // The sprite keeps a display bitmap of its own while it is shown, apart from the picture
        // in the control; the destruction tests below check who releases it.
        QVERIFY(sprite->HasDisplayBitmap());
        QVERIFY(m_messages->Messages().empty());
    }

    // In the colours OpenRCT2 draws: 243 is its darkest primary remap shade.
    void openRct2ColoursArePainted()
    {
        auto doc = NewDocument(7);
        // Three pixels in a row, which end up at x 15, 16 and 17 of the view: a remap colour, a
        // transparent pixel and an ordinary colour.
        CRctImage* sprite = AddRawSprite(*doc, 3, 1, 1, {243, 0, 129});
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QImage shot = view->grab().toImage();
        // The mask drops the alpha byte, so that just red, green and blue are compared.
        QCOMPARE(shot.pixel(15, 16) & 0xFFFFFF, 0x6F332Fu);
        // A transparent pixel shows the checker's light square, not the black of colour 0.
        QCOMPARE(shot.pixel(16, 16) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(shot.pixel(17, 16) & 0xFFFFFF, 0xEFEFFFu);
        // Outside the sprite the form's background shows.
        QCOMPARE(shot.pixel(18, 16), shot.pixel(100, 100));
    }

    void unknownFormShowsTheMessageAndNothing()
    {
        auto doc = NewDocument(7);
        // A good sprite is shown first, so the test also proves that the old picture is taken away
        // when the next sprite can't be converted.
        CRctImage* shown = AddRawSprite(*doc, 1, 1, 1, {7});
        CRctImage* odd = AddRawSprite(*doc, 1, 1, 21, {7});
        auto view = MakeView(*doc);
        view->SetImage(shown);
        view->SetImage(odd);
        QCOMPARE(m_messages->Texts(), std::vector<std::string>{"Can't convert type 21 image to a bitmap"});
        QVERIFY(!view->GetSpriteControl()->HasBitmap());
        // The odd sprite still becomes the current one: the selection follows the call even when
        // there is nothing to draw.
        QCOMPARE(view->GetCurrentImage(), odd);
    }

    // Both calls empty the control. SetImage with null leaves the current sprite as it was, while
    // ClearImage resets that too.
    void setImageNoneKeepsTheSpriteClearImageForgetsIt()
    {
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 1, 1, 1, {7});
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        view->SetImage(nullptr);
        QVERIFY(!view->GetSpriteControl()->HasBitmap());
        QCOMPARE(view->GetCurrentImage(), sprite);
        view->SetImage(sprite);
        view->ClearImage();
        QVERIFY(!view->GetSpriteControl()->HasBitmap());
        QVERIFY(!view->GetCurrentImage());
    }

    void destructionReleasesOnlyALiveSprite()
    {
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 1, 1, 1, {7});
        // The temporary view dies at the end of this statement, so its destructor has already run
        // when the next line looks at the sprite.
        MakeView(*doc)->SetImage(sprite);
        QVERIFY(!sprite->HasDisplayBitmap());

        // A sprite that another window took out of the document is left alone.
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        // The sprite stays alive in this pointer but is no longer in the document. The view's
        // destructor therefore has to look for it in the document's list and can't simply trust
        // its stored pointer, which in real use could be dangling.
        std::unique_ptr<CRctImage> taken = std::move(doc->GetImageList()[0]);
        doc->GetImageList().clear();
        view.reset();
        // The bitmap is still there, which shows that the destructor didn't touch a sprite it
        // could no longer find.
        QVERIFY(taken->HasDisplayBitmap());
    }

    void twoViewsOfOneSpriteKeepTheirPictures()
    {
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 2, 1, 1, {40, 41});
        auto first = MakeView(*doc);
        auto second = MakeView(*doc);
        first->SetImage(sprite);
        // The second view's display bitmap replaces the first one's in the sprite's cache.
        second->SetImage(sprite);
        // Drops the cached bitmap that both views caused to be made. Each control must have a
        // picture that outlives it, or the two comparisons below would fail.
        sprite->ReleaseDisplayBitmap();
        QCOMPARE(Indexes(first->GetSpriteControl()->GetBitmap(), 0), (std::vector<int>{40, 41}));
        QCOMPARE(Indexes(second->GetSpriteControl()->GetBitmap(), 0), (std::vector<int>{40, 41}));
    }

    void largeSpriteCanBeScrolledTo()
    {
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 400, 300, 1, std::vector<uint8_t>(400 * 300, 50));
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        // The form must reach past the control's corner plus the sprite, here at least 415 x 316,
        // or the scroll bars couldn't bring the far edge into view.
        QVERIFY(view->GetForm()->width() >= 15 + 400);
        QVERIFY(view->GetForm()->height() >= 16 + 300);
        // A small sprite keeps the form at its own size, 186 x 95 dialog units.
        auto small = MakeView(*doc);
        // No sprite has been set in this view, so this is the form's starting size: 186 units at
        // 1.5 pixels each give 279.
        QCOMPARE(small->GetForm()->size(), QSize(279, 154));
    }

    void importedSpriteScreenshot()
    {
        QTemporaryDir dir;
        // All pixels start as 0, the transparent index, and the loops fill columns 3 to 27 and
        // rows 2 to 24. That leaves an empty border around a block of 25 x 23.
        std::vector<uint8_t> pixels(31 * 27, 0);
        for (int y = 2; y < 25; ++y)
            for (int x = 3; x < 28; ++x)
                pixels[static_cast<size_t>(y * 31 + x)] = static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 186 : 62 + y % 8);
        const QString path = dir.filePath("check.bmp");
        WriteBitmap8(ToStdPath(path), 31, 27, pixels);
        auto doc = NewDocument(7);
        AddSprite(*doc, ToStdPath(path));
        CRctImage* sprite = doc->GetImageList()[0].get();
        // 27 - 3 + 1 = 25: importing has cut the transparent border off the 31 pixel wide bitmap.
        QCOMPARE(sprite->width, int16_t(25));
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QImage shot = view->grab().toImage();
        // Saved to the system's temporary folder and not to the test's own one, so that the
        // picture is still there after the run.
        const QString file = QDir::temp().filePath("corvane-views-sprite.png");
        QVERIFY(shot.save(file));
        qInfo("sprite view screenshot: %s", qPrintable(file));
        // The cropped sprite's first pixel (bitmap column 3, row 2) sits at the control's corner.
        const QRgb expected = view->GetSpriteControl()->GetBitmap().pixel(0, 0);
        QCOMPARE(shot.pixel(15, 16), expected);
    }

    // The extension decides when it is a known one, in upper or lower case. Otherwise the filter
    // does, 0 for PNG and 1 for BMP, and PNG is the fallback for -1. In the first two rows name
    // and filter disagree, so the name is seen to win.
    void savePictureWritesTheFormatOfTheNameOrTheFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<QString>("format");
        QTest::newRow("png by name") << "pic.png" << 1 << "PNG";
        QTest::newRow("bmp by name, any case") << "pic.BMP" << 0 << "BMP";
        QTest::newRow("other name, PNG filter") << "pic.img" << 0 << "PNG";
        QTest::newRow("other name, BMP filter") << "pic.img" << 1 << "BMP";
        QTest::newRow("other name, filter unknown") << "pic.img" << -1 << "PNG";
    }
    void savePictureWritesTheFormatOfTheNameOrTheFilter()
    {
        QFETCH(QString, name);
        QFETCH(int, chosenFilter);
        QFETCH(QString, format);
        QTemporaryDir dir;
        // Like the message sink, the prompt is not passed to the view; requests reach it because
        // it exists. It replies with the queued answer and the chosen filter.
        CScriptedFilePrompt prompt;
        prompt.answers.push_back(dir.filePath(name));
        prompt.chosenFilter = chosenFilter;
        auto doc = NewDocument(7);
        // The pixels include the transparent 0 and the remap colour 243, and both must come back
        // from the file as the same indexes.
        CRctImage* sprite = AddRawSprite(*doc, 3, 2, 1, {1, 2, 3, 0, 243, 6});
        // Offsets other than zero must leave the saved picture alone: the six indexes read back
        // below are the sprite's own, neither shifted nor padded.
        sprite->xOffset = -3;
        sprite->yOffset = 2;
        auto view = MakeView(*doc);
        view->SetImage(sprite);

        const std::unique_ptr<QMenu> menu = view->CreateContextMenu();
        QCOMPARE(menu->actions().size(), 1);
        QAction* save = menu->actions().constFirst();
        QCOMPARE(save->text(), QString("Save Picture As..."));
        QVERIFY(save->isEnabled());
        // Triggering runs the whole save before it returns, so the request and the file can be
        // checked straight away.
        save->trigger();

        QCOMPARE(prompt.requests.size(), size_t(1));
        const FilePromptRequest& request = prompt.requests[0];
        QVERIFY(!request.open);
        QCOMPARE(request.title, QString("Save Picture As"));
        QCOMPARE(request.filters, (QStringList{"PNG Files (*.png)", "BMP Files (*.bmp)"}));
        // The suggestion is the sprite's name with .png, whichever filter is later chosen.
        QCOMPARE(request.fileName, QString("Image 0.png"));
        QVERIFY(request.confirmOverwrite);

        // Opened under exactly the name given in the answer, so pic.img must not have had an
        // extension added to it.
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::vector<uint8_t> data(bytes.begin(), bytes.end());
        Picture picture;
        // Parsing the bytes with the reader of the expected format proves what was really written,
        // whatever the file is called.
        if (format == "PNG")
            QCOMPARE(int(ParsePngFile(data.data(), data.size(), picture)), int(PictureReadResult::Ok));
        else
            QCOMPARE(int(ParseBitmapFile(data.data(), data.size(), picture)), int(PictureReadResult::Ok));
        QCOMPARE(picture.indexes, (std::vector<uint8_t>{1, 2, 3, 0, 243, 6}));
        QVERIFY(m_messages->Messages().empty());
    }

    void savePictureIsOfferedOnlyForASpriteThatCanBeShown()
    {
        CScriptedFilePrompt prompt;
        auto doc = NewDocument(7);
        CRctImage* odd = AddRawSprite(*doc, 1, 1, 21, {7});
        CRctImage* empty = AddRawSprite(*doc, 0, 0, 5, {});
        CRctImage* shown = AddRawSprite(*doc, 1, 1, 1, {7});
        auto view = MakeView(*doc);
        // Asks by both routes, the command state and the context menu, and is true when both offer
        // the command. It builds a new menu on each call, so it reflects the view's state at that
        // moment.
        auto enabled = [&view] {
            CCmdUI state(ID_EDIT_SAVE_PICTURE);
            view->OnUpdateCommand(state);
            return state.IsEnabled() && view->CreateContextMenu()->actions().constFirst()->isEnabled();
        };
        // No sprite has been set yet, which is the first of the cases without a picture; the loop
        // adds an unknown form and a sprite of 0 x 0.
        QVERIFY(!enabled());
        for (CRctImage* sprite : {odd, empty}) {
            view->SetImage(sprite);
            QVERIFY(!enabled());
        }
        view->SetImage(shown);
        QVERIFY(enabled());
        // Gone from the document through another window.
        std::unique_ptr<CRctImage> taken = std::move(doc->GetImageList()[2]);
        // The sprite shown was the third one added, so the emptied slot at index 2 is also the
        // last and pop_back removes it. The taken pointer keeps the sprite itself alive.
        doc->GetImageList().pop_back();
        QVERIFY(!enabled());
        // The command still counts as handled when it isn't available, but it must not get as far
        // as asking for a file name.
        QVERIFY(view->OnCommand(ID_EDIT_SAVE_PICTURE));
        QVERIFY(prompt.requests.empty());
    }

    void savePictureThatCannotBeWrittenSaysSo()
    {
        QTemporaryDir dir;
        CScriptedFilePrompt prompt;
        // The folder in this path is never created, so opening the file for writing fails with
        // ENOENT, the reason expected in the message.
        prompt.answers.push_back(dir.filePath("no such folder/pic.png"));
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 1, 1, 1, {7});
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        // Cleared so that the counts below cover the save alone.
        m_messages->Clear();
        QVERIFY(view->OnCommand(ID_EDIT_SAVE_PICTURE));
        QCOMPARE(m_messages->Errors(),
                 std::vector<std::string>{"Error writing " + ToStdPath(dir.filePath("no such folder/pic.png")) + ": " +
                                          SystemReason(ENOENT)});
        // One message of any kind: the failure is reported once and not followed by a second
        // notice.
        QCOMPARE(m_messages->Messages().size(), size_t(1));
    }

    // Each value in zooms is the zoom expected after the input at the same position, so the two
    // lists must be equally long. The steps are 1, 2, 3, 4 and 8; there is nothing between 4 and
    // 8.
    void zoomSteps_data()
    {
        QTest::addColumn<ZoomInputs>("inputs");
        QTest::addColumn<std::vector<int>>("zooms");
        QTest::newRow("Ctrl+wheel up to 8x and no further")
            << ZoomInputs{Wheel(120), Wheel(120), Wheel(120), Wheel(120), Wheel(120)} << std::vector<int>{2, 3, 4, 8, 8};
        // A single turn of 240 is two notches and moves two steps at once, from 1 to 3.
        QTest::newRow("Ctrl+wheel down to 1x and no further")
            << ZoomInputs{Wheel(240), Wheel(-120), Wheel(-120), Wheel(-120)} << std::vector<int>{3, 2, 1, 1};
        QTest::newRow("Ctrl++ and Ctrl+-")
            << ZoomInputs{Key(Qt::Key_Plus), Key(Qt::Key_Plus), Key(Qt::Key_Minus), Key(Qt::Key_Minus), Key(Qt::Key_Minus)}
            << std::vector<int>{2, 3, 2, 1, 1};
        // Ctrl+= counts as plus, because on many keyboards plus is the shifted equals key. Shift
        // and the keypad flag must not stop a key from zooming.
        QTest::newRow("plus typed with Shift, Ctrl+= and the keypad")
            << ZoomInputs{Key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier), Key(Qt::Key_Equal),
                          Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier),
                          Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier)}
            << std::vector<int>{2, 3, 4, 3};
        // 60 + 60 makes a notch and gives 2. The turn back leaves -60, and the next 60 starts
        // again from zero instead of cancelling it, so the last 60 completes 120 and gives 3.
        // Plain adding would end at 60 and stay at 2.
        QTest::newRow("half notches add up, a turn back starts over")
            << ZoomInputs{Wheel(60), Wheel(60), Wheel(-60), Wheel(60), Wheel(60)} << std::vector<int>{1, 2, 2, 2, 3};
        // Ctrl has to be held, and Ctrl together with Alt doesn't count as Ctrl.
        QTest::newRow("without Ctrl nothing zooms")
            << ZoomInputs{Wheel(120, Qt::NoModifier), Key(Qt::Key_Plus, Qt::NoModifier), Key(Qt::Key_Plus, Qt::AltModifier | Qt::ControlModifier)}
            << std::vector<int>{1, 1, 1};
    }
    void zoomSteps()
    {
        QFETCH(ZoomInputs, inputs);
        QFETCH(std::vector<int>, zooms);
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 3, 2, 1, {1, 2, 3, 4, 5, 6});
        auto view = MakeView(*doc);
        StatusHost host;
        // Set before the sprite, so that the host hears about all the zoom changes that follow.
        view->SetHost(&host);
        view->SetImage(sprite);
        QCOMPARE(view->GetZoom(), 1);
        QStringList told;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const int before = view->GetZoom();
            Send(view.get(), inputs[i]);
            QCOMPARE(view->GetZoom(), zooms[i]);
            // The control grows with the zoom, and exactly so: at 8x the 3 x 2 sprite takes 24 x
            // 16 pixels.
            QCOMPARE(view->GetSpriteControl()->size(), QSize(3, 2) * zooms[i]);
            if (view->GetZoom() != before)
                told << QStringLiteral("Zoom %1\u00D7").arg(zooms[i]);
        }
        // Every step reached is told; a step that changes nothing may be told again.
        for (const QString& text : told)
            QVERIFY2(host.texts.contains(text), qPrintable(text));
        // The final text has to match the final zoom. A row in which nothing zooms may leave the
        // list empty, and then there is no last text to compare.
        if (!host.texts.isEmpty())
            QCOMPARE(host.texts.last(), QStringLiteral("Zoom %1\u00D7").arg(zooms.back()));
        // The whole picture can be scrolled into view.
        QVERIFY(view->GetForm()->width() >= view->GetSpriteControl()->geometry().right());
    }

    void zoomedPixelsAreSquareWithACheckerBehindTransparency()
    {
        auto doc = NewDocument(7);
        // Row 0: transparent, transparent, colour 243; row 1: colour 129 three times.
        CRctImage* sprite = AddRawSprite(*doc, 3, 2, 1, {0, 0, 243, 129, 129, 129});
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        // Four steps lead from 1 over 2, 3 and 4 to 8.
        for (int i = 0; i < 4; ++i)
            view->ZoomIn();
        QCOMPARE(view->GetZoom(), 8);
        CRctStatic* control = view->GetSpriteControl();
        // The control alone is grabbed, so the coordinates below count from the picture's corner
        // and not from the view's. Sprite column 2 covers x 16 to 23, and row 1 covers y 8 to 15.
        const QImage shot = control->grab().toImage();
        QCOMPARE(shot.size(), QSize(24, 16));
        // Each sprite pixel is one 8 x 8 block of its colour, corner to corner, no blending.
        for (const QPoint& p : {QPoint(16, 0), QPoint(23, 0), QPoint(16, 7), QPoint(23, 7)})
            QCOMPARE(shot.pixel(p) & 0xFFFFFF, 0x6F332Fu);
        for (const QPoint& p : {QPoint(0, 8), QPoint(12, 12), QPoint(23, 15)})
            QCOMPARE(shot.pixel(p) & 0xFFFFFF, 0xEFEFFFu);
        // The transparent pixels show the checker's squares, light then dark.
        QCOMPARE(shot.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
        // x 3 falls in sprite column 0 and x 11 in column 1. Both are transparent, so the change
        // from light to dark comes from the checker behind them.
        QCOMPARE(shot.pixel(11, 3) & 0xFFFFFF, 0xCCCCCCu);
        // Back at 1x, one screen pixel each, they still show the checker.
        for (int i = 0; i < 4; ++i)
            view->ZoomOut();
        const QImage natural = control->grab().toImage();
        QCOMPARE(natural.size(), QSize(3, 2));
        QCOMPARE(natural.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(natural.pixel(2, 0) & 0xFFFFFF, 0x6F332Fu);
    }

    // Ctrl+wheel keeps the picture's point under the pointer in place, the keys the one at the
    // view's centre.
    void zoomKeepsItsAnchorInPlace_data()
    {
        // These steps set the starting zoom: three plus keys bring the view to 4x, from where one
        // step out gives 3x.
        QTest::addColumn<ZoomInputs>("before"); // zoom steps taken first
        QTest::addColumn<ZoomInput>("input");
        QTest::addColumn<int>("zoom");
        QTest::newRow("wheel in at a point") << ZoomInputs{} << WheelAt(120, {60, 60}) << 2;
        QTest::newRow("wheel in again elsewhere") << ZoomInputs{WheelAt(120, {60, 60})} << WheelAt(120, {130, 90}) << 3;
        QTest::newRow("wheel out") << ZoomInputs{Key(Qt::Key_Plus), Key(Qt::Key_Plus), Key(Qt::Key_Plus)}
                                   << WheelAt(-120, {40, 100}) << 3;
        QTest::newRow("key in at the centre") << ZoomInputs{} << Key(Qt::Key_Plus) << 2;
        QTest::newRow("key out at the centre") << ZoomInputs{Key(Qt::Key_Plus), Key(Qt::Key_Plus), Key(Qt::Key_Plus)}
                                               << Key(Qt::Key_Minus) << 3;
    }
    void zoomKeepsItsAnchorInPlace()
    {
        QFETCH(ZoomInputs, before);
        QFETCH(ZoomInput, input);
        QFETCH(int, zoom);
        auto doc = NewDocument(7);
        // At 2x this sprite is 240 x 200 and no longer fits the 200 x 150 view, so the scroll bars
        // have room to hold the anchor in place.
        CRctImage* sprite = AddRawSprite(*doc, 120, 100, 1, std::vector<uint8_t>(120 * 100, 20));
        auto view = MakeView(*doc);
        view->resize(200, 150);
        // Shown before zooming, so that the viewport has its real size and the centre used for the
        // keys is the right one.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->SetImage(sprite);
        for (const ZoomInput& step : before)
            Send(view.get(), step);
        // Keys have no position of their own, so their anchor is the centre of the viewport.
        const QPoint anchor = input.key ? view->viewport()->rect().center() : input.at;
        // Where on the picture, in picture pixels, a viewport point is.
        const auto pictureAt = [&view](QPoint point) {
            // Scrolling is added to get from the viewport to the form; then the control's position
            // is taken off and the rest divided by the zoom. Unscrolled at 1x, with the control at
            // 15, 16, the point 60, 60 is picture pixel 45, 44. At 2x that pixel lies at 105, 104
            // on the form, so the view must scroll by 45, 44.
            const QPoint onForm = point + QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
            return QPointF(onForm - view->GetSpriteControl()->pos()) / view->GetZoom();
        };
        const QPointF was = pictureAt(anchor);
        Send(view.get(), input);
        QCOMPARE(view->GetZoom(), zoom);
        const QPointF is = pictureAt(anchor);
        // Half a picture pixel is allowed, because scroll positions are whole screen pixels and
        // can't always hit the point exactly.
        QVERIFY2(qAbs(is.x() - was.x()) <= 0.5 && qAbs(is.y() - was.y()) <= 0.5,
                 qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)").arg(was.x()).arg(was.y()).arg(is.x()).arg(is.y())));
    }

    void zoomIsPerViewAndANewSpriteStartsAt1x()
    {
        auto doc = NewDocument(7);
        CRctImage* first = AddRawSprite(*doc, 2, 2, 1, {1, 2, 3, 4});
        CRctImage* second = AddRawSprite(*doc, 5, 1, 1, {1, 2, 3, 4, 5});
        auto one = MakeView(*doc);
        auto other = MakeView(*doc);
        one->SetImage(first);
        other->SetImage(first);
        // Both views show the same sprite, so a zoom stored in the sprite and not in the view
        // would show up in the other one.
        one->ZoomIn();
        one->ZoomIn();
        QCOMPARE(one->GetZoom(), 3);
        QCOMPARE(other->GetZoom(), 1);
        QCOMPARE(other->GetSpriteControl()->size(), QSize(2, 2));
        one->SetImage(second);
        QCOMPARE(one->GetZoom(), 1);
        QCOMPARE(one->GetSpriteControl()->size(), QSize(5, 1));
        // Showing the same sprite again counts as a new selection as well.
        one->ZoomIn();
        one->SetImage(second);
        QCOMPARE(one->GetZoom(), 1);
        // An empty view has nothing to zoom.
        one->ClearImage();
        // With no sprite the call must leave the zoom at 1, so that the next sprite doesn't start
        // enlarged.
        one->ZoomIn();
        QCOMPARE(one->GetZoom(), 1);
    }

    void zoomedSpriteScreenshot()
    {
        auto doc = NewDocument(7);
        std::vector<uint8_t> pixels(12 * 10, 0);
        // Fills an 8 x 8 block but leaves out each pixel where x + y is a multiple of 3, so
        // transparent diagonals run through the coloured part. The indexes run from 69 to 104 and
        // fit a byte.
        for (int y = 1; y < 9; ++y)
            for (int x = 2; x < 10; ++x)
                if ((x + y) % 3)
                    pixels[static_cast<size_t>(y * 12 + x)] = static_cast<uint8_t>(60 + x * 4 + y);
        CRctImage* sprite = AddRawSprite(*doc, 12, 10, 1, pixels);
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        // Three steps give 4x, so the 12 x 10 sprite is shown at 48 x 40.
        view->ZoomIn();
        view->ZoomIn();
        view->ZoomIn();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QString file = QDir::temp().filePath("corvane-views-sprite-zoomed.png");
        QVERIFY(view->grab().toImage().save(file));
        qInfo("zoomed sprite screenshot: %s", qPrintable(file));
    }

    // The index knows TREE1 as a .DAT and FENCE1 as an OpenRCT2 object that names it.
    void memberDetails_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<QString>("name");
        // True gives the header the checksum of the TREE1.DAT in the index; otherwise
        // memberDetails picks one by the name.
        QTest::addColumn<bool>("treeChecksum");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withIndex");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("indexLines");
        const QString treeFile = m_objects.filePath("TREE1.DAT");
        const QString fenceFile = m_objects.filePath("fence/object.json");
        QTest::newRow("installed .DAT, no file")
            << 0x01u << "TREE1" << true << "" << true << "Small Scenery (1)" << "Custom"
            << QStringList{"English name: Oak Tree", "Found in: " + treeFile};
        // The same member without an index: the two index lines are left out altogether rather
        // than shown empty.
        QTest::newRow("installed .DAT, the index not built yet")
            << 0x01u << "TREE1" << true << "" << false << "Small Scenery (1)" << "Custom" << QStringList{};
        QTest::newRow("OpenRCT2 object by its originalId")
            << 0x03u << "FENCE1" << false << "" << true << "Walls (3)" << "Custom"
            << QStringList{"English name: Picket Fence", "Found in: " + fenceFile};
        // The low four bits of the flags are the type and the next four the source: 0x86 is type 6
        // from source 0x80. The index has no ROCKS, so no lines come from it.
        QTest::newRow("stock member with its file, not installed")
            << 0x86u << "ROCKS" << false << "/objects/ROCKS.DAT" << true << "Path Extras (6)" << "Stock (0x80)"
            << QStringList{};
        // The lowest byte, 0x2C, gives type 12 and source 0x20. The other three bytes change
        // neither and appear in the Flags line alone.
        QTest::newRow("type without a name, bytes 1 to 3 shown")
            << 0x0012342Cu << "ODD" << false << "" << true << "Unknown (12)" << "Stock (0x20)" << QStringList{};
    }
    void memberDetails()
    {
        QFETCH(uint32_t, flags);
        QFETCH(QString, name);
        QFETCH(bool, treeChecksum);
        QFETCH(QString, path);
        QFETCH(bool, withIndex);
        QFETCH(QString, typeText);
        QFETCH(QString, source);
        QFETCH(QStringList, indexLines);
        tag_DATHEADER header;
        header.flags = flags;
        // The header's name is eight characters padded with spaces and has no terminator. The
        // padding also guarantees the eight bytes that the copy below reads.
        const QByteArray name8 = name.toLatin1().leftJustified(8, ' ');
        std::memcpy(header.name, name8.constData(), 8);
        // TREE1 gets the checksum of its real file and FENCE1 the one in its original id, so both
        // can be found in the index. The remaining rows get a value that neither installed object
        // was given.
        header.checksum = treeChecksum ? m_treeHeader.checksum : (name == "FENCE1" ? 0x1234ABCDu : 0x00C0FFEEu);
        auto doc = NewDocument(7);
        CDatHeader* entry = AddEntry(*doc, header, path.toStdString());
        IndexHost host;
        if (withIndex)
            host.index = m_index;
        CViewDat view;
        view.SetDocument(doc.get());
        view.SetHost(&host);
        view.OnShowElement(entry);

        // The order matters, since the text is compared line by line. The name is expected without
        // its padding, and an empty path is written out as "no file".
        QStringList expected{"Type: " + typeText, "Source: " + source, "Name: " + name, "Flags: " + Hex8(flags),
                             "Checksum: " + Hex8(header.checksum),
                             "File: " + (path.isEmpty() ? QStringLiteral("no file") : path)};
        expected += indexLines;
        QCOMPARE(view.GetDetailsText().split(u'\n'), expected);
        QCOMPARE(view.GetCurrentEntry(), entry);
        // Below the caption, at its left edge.
        const QWidget* details = view.GetForm()->findChild<QWidget*>(QStringLiteral("memberDetails"));
        // The view itself is never shown here, so isVisible would be false for all its children;
        // isVisibleTo asks whether the panel would appear along with the view.
        QVERIFY(details && details->isVisibleTo(&view));
        QCOMPARE(details->x(), view.GetCaption()->x());
        QVERIFY(details->y() >= view.GetCaption()->geometry().bottom());
    }

    void memberDetailsFollowTheEntry()
    {
        auto doc = NewDocument(7);
        CDatHeader* entry = AddEntry(*doc, m_treeHeader, "");
        IndexHost host;
        CViewDat view;
        view.SetDocument(doc.get());
        view.SetHost(&host);
        view.OnShowElement(entry);
        QVERIFY(view.GetDetailsText().contains("File: no file"));
        // The host has no index yet, so the panel can't know the English name even though the
        // header matches the installed tree.
        QVERIFY(!view.GetDetailsText().contains("English name"));
        // The index arrives, the member gets its file.
        host.index = m_index;
        entry->SetPath(ToStdPath(m_objects.filePath("TREE1.DAT")));
        // Neither the new index nor the new path is announced to the view; Refresh makes it read
        // both again.
        view.Refresh();
        QVERIFY(view.GetDetailsText().contains("File: " + m_objects.filePath("TREE1.DAT")));
        QVERIFY(view.GetDetailsText().contains("English name: Oak Tree"));

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Shown again while the view is on screen, every line is there to see.
        view.Refresh();
        const QList<QLabel*> shown = view.GetForm()->findChild<QWidget*>(QStringLiteral("memberDetails"))->findChildren<QLabel*>();
        // Eight lines, six from the header and file and two from the index, with two labels each.
        // Labels left over from an earlier refresh would raise the count.
        QCOMPARE(shown.size(), 16);
        // Qt keeps a child hidden when it is added to a parent already on screen, until it is
        // shown explicitly. Labels made during a refresh would be missing here without that.
        for (const QLabel* label : shown)
            QVERIFY2(label->isVisible(), qPrintable(label->text()));
        const QString file = QDir::temp().filePath("corvane-views-member-details.png");
        QVERIFY(view.grab().toImage().save(file));
        qInfo("member details screenshot: %s", qPrintable(file));

        // A group item shows nothing; so does an entry that another window deleted.
        view.OnShowElement(ViewElement{});
        QCOMPARE(view.GetDetailsText(), QString());
        view.OnShowElement(entry);
        QVERIFY(!view.GetDetailsText().isEmpty());
        // This destroys the entry, so the local pointer is dangling from here on. Refresh has to
        // notice that the entry has left the list without reading through its own pointer.
        doc->GetPackageList().clear();
        view.Refresh();
        QCOMPARE(view.GetDetailsText(), QString());
        QVERIFY(!view.GetCurrentEntry());
        QVERIFY(!view.GetForm()->findChild<QWidget*>(QStringLiteral("memberDetails"))->isVisibleTo(&view));
    }

    // An entry whose file was missing when its template was opened shows where the file was, and
    // its details once it is located.
    void memberDetailsOfAMissingEntryNameItsFile()
    {
        auto doc = NewDocument(7);
        CDatHeader* entry = AddEntry(*doc, m_treeHeader, "");
        // The entry has no path of its own; the lost one is kept with the problem, and the panel
        // then shows this single line in place of the usual details.
        entry->SetFileProblem("/lost/TREE1.DAT", ItemFileState::Missing);
        IndexHost host;
        host.index = m_index;
        CViewDat view;
        view.SetDocument(doc.get());
        view.SetHost(&host);
        view.OnShowElement(entry);
        QCOMPARE(view.GetDetailsText(), QString("File: missing: /lost/TREE1.DAT"));
        // The same entry, reached through the list: a new state replaces the old one and changes
        // the wording, while the path stays.
        doc->GetPackageList()[0]->SetFileProblem("/lost/TREE1.DAT", ItemFileState::Unreadable);
        view.Refresh();
        QCOMPARE(view.GetDetailsText(), QString("File: unreadable: /lost/TREE1.DAT"));
        std::unique_ptr<CDatHeader> read = ReadPackageObject(ToStdPath(m_objects.filePath("TREE1.DAT")));
        QVERIFY(read);
        // Takes the file over from the object just read. Afterwards the full details return,
        // including the name found through the index.
        entry->TakeFileOf(*read);
        view.Refresh();
        QVERIFY(view.GetDetailsText().contains("English name: Oak Tree"));
    }

    // The view has neither document nor host here, so its form must hold the caption alone; the
    // detail labels come with an entry.
    void headerPanelNamesOnlyWhatIsSelected()
    {
        CViewDat view;
        const QList<QLabel*> labels = view.GetForm()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QString("Embedded DAT Header"));
        // The rectangle is given in dialog units and converted by DluRect, while the form size on
        // the next line is in pixels.
        QCOMPARE(labels[0]->geometry(), DluRect(15, 15, 145, 25));
        QCOMPARE(view.GetForm()->size(), QSize(279, 153));
    }
};

// Supplies a main function with the QApplication that widgets need. The moc file is included below
// because the test class with its Q_OBJECT macro is defined in this source file and not in a
// header.
QTEST_MAIN(ViewImgTest)
#include "CViewImgTest.moc"
