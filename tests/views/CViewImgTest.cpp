// The sprite view with its picture control, and the package header panel.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "views/CRctStatic.h"
#include "views/CViewDat.h"
#include "views/CViewImg.h"

using namespace viewtest;

namespace {

CRctImage* AddRawSprite(CPLOVEXDoc& doc, int16_t width, int16_t height, uint32_t flags, const std::vector<uint8_t>& data)
{
    auto sprite = std::make_unique<CRctImage>(static_cast<int32_t>(doc.GetImageList().size()));
    sprite->width = width;
    sprite->height = height;
    sprite->flags = flags;
    sprite->SetData(data.data(), static_cast<uint32_t>(data.size()));
    sprite->SetName("Image " + std::to_string(sprite->GetNumber()));
    doc.GetImageList().push_back(std::move(sprite));
    return doc.GetImageList().back().get();
}

std::unique_ptr<CViewImg> MakeView(CPLOVEXDoc& doc)
{
    auto view = std::make_unique<CViewImg>();
    view->SetDocument(&doc);
    view->SetTag(-1);
    view->OnInitialUpdate();
    view->resize(320, 200);
    return view;
}

std::vector<int> Indexes(const QImage& image, int row)
{
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(image.pixelIndex(x, row));
    return values;
}

} // namespace

class ViewImgTest : public QObject {
    Q_OBJECT

    CRecordingSink* m_messages = nullptr;

private slots:
    void init() { m_messages = new CRecordingSink; }
    void cleanup()
    {
        delete m_messages;
        m_messages = nullptr;
    }

    void spriteFormsAreShownUnscaled_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<std::vector<uint8_t>>("data");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::vector<int>>("top");
        QTest::addColumn<std::vector<int>>("bottom");
        QTest::newRow("plain form, top row first")
            << 1u << std::vector<uint8_t>{1, 2, 3, 4, 5, 6} << QSize(3, 2) << std::vector<int>{1, 2, 3}
            << std::vector<int>{4, 5, 6};
        // Row offsets 4 and 9; row 0 one run of 3 at x 0, row 1 one run of 1 at x 2.
        QTest::newRow("scanline form")
            << 5u << std::vector<uint8_t>{4, 0, 9, 0, 0x83, 0, 10, 11, 12, 0x81, 2, 13} << QSize(3, 2)
            << std::vector<int>{10, 11, 12} << std::vector<int>{0, 0, 13};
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
        QCOMPARE(control->geometry(), QRect(QPoint(15, 16), size));
        QCOMPARE(Indexes(control->GetBitmap(), 0), top);
        QCOMPARE(Indexes(control->GetBitmap(), size.height() - 1), bottom);
        QCOMPARE(view->GetCurrentImage(), sprite);
        QVERIFY(sprite->HasDisplayBitmap());
        QVERIFY(m_messages->Messages().empty());
    }

    void gamePaletteColoursArePainted()
    {
        auto doc = NewDocument(7);
        CRctImage* sprite = AddRawSprite(*doc, 3, 1, 1, {243, 0, 129});
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QImage shot = view->grab().toImage();
        QCOMPARE(shot.pixel(15, 16) & 0xFFFFFF, 0x000063u);
        QCOMPARE(shot.pixel(16, 16) & 0xFFFFFF, 0x000000u);
        QCOMPARE(shot.pixel(17, 16) & 0xFFFFFF, 0xEFEFFFu);
        // Outside the sprite the form's background shows.
        QCOMPARE(shot.pixel(18, 16), shot.pixel(100, 100));
    }

    void unknownFormShowsTheMessageAndNothing()
    {
        auto doc = NewDocument(7);
        CRctImage* shown = AddRawSprite(*doc, 1, 1, 1, {7});
        CRctImage* odd = AddRawSprite(*doc, 1, 1, 21, {7});
        auto view = MakeView(*doc);
        view->SetImage(shown);
        view->SetImage(odd);
        QCOMPARE(m_messages->Texts(), std::vector<std::string>{"Can't convert type 21 image to a bitmap"});
        QVERIFY(!view->GetSpriteControl()->HasBitmap());
        QCOMPARE(view->GetCurrentImage(), odd);
    }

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
        MakeView(*doc)->SetImage(sprite);
        QVERIFY(!sprite->HasDisplayBitmap());

        // A sprite that another window took out of the document is left alone.
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        std::unique_ptr<CRctImage> taken = std::move(doc->GetImageList()[0]);
        doc->GetImageList().clear();
        view.reset();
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
        QVERIFY(view->GetForm()->width() >= 15 + 400);
        QVERIFY(view->GetForm()->height() >= 16 + 300);
        // A small sprite keeps the form at its own size, 186 x 95 dialog units.
        auto small = MakeView(*doc);
        QCOMPARE(small->GetForm()->size(), QSize(279, 154));
    }

    void importedSpriteScreenshot()
    {
        QTemporaryDir dir;
        std::vector<uint8_t> pixels(31 * 27, 0);
        for (int y = 2; y < 25; ++y)
            for (int x = 3; x < 28; ++x)
                pixels[static_cast<size_t>(y * 31 + x)] = static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 186 : 62 + y % 8);
        const QString path = dir.filePath("check.bmp");
        WriteBitmap8(ToStdPath(path), 31, 27, pixels);
        auto doc = NewDocument(7);
        AddSprite(*doc, ToStdPath(path));
        CRctImage* sprite = doc->GetImageList()[0].get();
        QCOMPARE(sprite->width, int16_t(25));
        auto view = MakeView(*doc);
        view->SetImage(sprite);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QImage shot = view->grab().toImage();
        const QString file = QDir::temp().filePath("corvane-views-sprite.png");
        QVERIFY(shot.save(file));
        qInfo("sprite view screenshot: %s", qPrintable(file));
        // The cropped sprite's first pixel (bitmap column 3, row 2) sits at the control's corner.
        const QRgb expected = view->GetSpriteControl()->GetBitmap().pixel(0, 0);
        QCOMPARE(shot.pixel(15, 16), expected);
    }

    void headerPanelNamesOnlyWhatIsSelected()
    {
        CViewDat view;
        const QList<QLabel*> labels = view.GetForm()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QString("Embedded DAT Header"));
        QCOMPARE(labels[0]->geometry(), DluRect(15, 15, 145, 25));
        QCOMPARE(view.GetForm()->size(), QSize(279, 153));
    }
};

QTEST_MAIN(ViewImgTest)
#include "CViewImgTest.moc"
