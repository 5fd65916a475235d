#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "CheckFixtures.h"
#include "checks/ObjectIndex.h"
#include "framework/Paths.h"
#include "shell/CObjectBrowser.h"
#include "sprites/GamePalette.h"
#include "uibase/QtPaths.h"

namespace {

Bytes Strings(const std::string& englishName)
{
    Bytes out{0};
    AppendText(out, englishName);
    out.push_back(0);
    out.push_back(0xFF);
    return out;
}

// The data of an object of a type that names a primary group (fixedSize bytes of fixed data), with
// its English name and these sprites.
Bytes MemberData(size_t fixedSize, const std::string& englishName, const std::vector<SpriteEntry>& sprites)
{
    Bytes data(fixedSize, 0);
    const Bytes strings = Strings(englishName);
    data.insert(data.end(), strings.begin(), strings.end());
    Bytes group(16, 0);
    MakeHeader(0x07, "SCGTREES").ToBytes(group.data());
    data.insert(data.end(), group.begin(), group.end());
    AppendSpriteTable(data, sprites);
    return data;
}

SpriteEntry Solid(int16_t width, int16_t height, uint8_t index)
{
    SpriteEntry sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.flags = 1;
    sprite.data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), index);
    return sprite;
}

QRgb GameColour(uint8_t index) { return 0xFF000000u | (OpenRct2PaletteTable()[index] & 0x00FFFFFFu); }

std::string PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

// The Objects pane over a folder of installed objects: the preview of the current row, read on a
// worker thread, follows the keyboard; the English names are read when the pane is first shown.
class ObjectBrowserTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<const CObjectIndex> m_index;

    std::string Path(const char* name) const { return ToStdPath(m_dir.filePath(QString::fromLatin1(name))); }

    void WriteTree(int16_t width, uint8_t colour)
    {
        WriteBytes(
            Path("TREE1.DAT"),
            MakeObjectFile(1, "TREE1   ", MemberData(0x1C, "Oak Tree", {Solid(width, 2, colour), Solid(1, 1, 1)}), 1));
    }

    static QImage Shown(const CObjectBrowser& browser) { return browser.GetPreview()->pixmap().toImage(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // In the order of their paths, as the index lists them.
        WriteBytes(Path("NOIMG.DAT"), MakeObjectFile(3, "NOIMG   ", MemberData(0x0E, "Bare Wall", {}), 1));
        WriteTree(3, 10);
        WriteBytes(Path("WALL1.DAT"),
                   MakeObjectFile(3, "WALL1   ", MemberData(0x0E, "Brick Wall", {Solid(20, 10, 140)}), 1));
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        WriteZip(Path("pic.parkobj"),
                 {{"object.json", ObjectJson("someone.scenery_small.red", "scenery_small", "", "Red Block")},
                  {"images/0.png", PngOf(red)}});
        m_index = CObjectIndex::Build({m_dir.path().toStdString()});
        QVERIFY(m_index);
        QCOMPARE(m_index->GetObjects().size(), size_t(4));
    }

    void previewFollowsTheKeyboard()
    {
        CObjectBrowser browser(nullptr);
        browser.SetIndex(m_index);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QTableView* list = browser.GetList();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        // No images: a word in their place.
        QTRY_COMPARE(browser.GetPreview()->text(), QStringLiteral("No preview"));
        QVERIFY(browser.GetPreview()->pixmap().isNull());

        // A 3 x 2 sprite in the game's colours, drawn 42 times its size.
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_VERIFY(!browser.GetPreview()->pixmap().isNull());
        QCOMPARE(browser.GetPathLabel()->text(), QString::fromStdString(Path("TREE1.DAT")));
        QCOMPARE(Shown(browser).size(), QSize(126, 84));
        QCOMPARE(Shown(browser).pixel(20, 20), GameColour(10));
        QVERIFY(browser.GetPreview()->text().isEmpty());

        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(Shown(browser).size(), QSize(120, 60));
        QCOMPARE(Shown(browser).pixel(60, 30), GameColour(140));

        // The PNG inside an OpenRCT2 package.
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(Shown(browser).size(), QSize(128, 128));
        QCOMPARE(Shown(browser).pixel(64, 64), qRgb(255, 0, 0));

        // Back up: kept from before.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(Shown(browser).size(), QSize(120, 60));

        // A file changed since is read again; moving on while it is read ends on the row the
        // keyboard is on.
        WriteTree(4, 20);
        const std::filesystem::path tree = PathFromUtf8(Path("TREE1.DAT"));
        std::filesystem::last_write_time(tree, std::filesystem::last_write_time(tree) + std::chrono::seconds(5));
        QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(browser.GetPreview()->text(), QStringLiteral("No preview"));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QTRY_COMPARE(Shown(browser).size(), QSize(128, 64));
        QCOMPARE(Shown(browser).pixel(20, 20), GameColour(20));
        WriteTree(3, 10);

        // A filter that leaves the row out clears the preview; one that keeps it keeps it.
        browser.GetSearch()->setText(QStringLiteral("tree1"));
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(browser.GetPathLabel()->text(), QString::fromStdString(Path("TREE1.DAT")));
        QTRY_VERIFY(!browser.GetPreview()->pixmap().isNull());
        browser.GetSearch()->setText(QStringLiteral("wall"));
        QVERIFY(browser.GetPathLabel()->text().isEmpty());
        QVERIFY(browser.GetPreview()->pixmap().isNull());
        QVERIFY(browser.GetPreview()->text().isEmpty());
    }

    // The search matches the English names of .DATs only once they are read, which happens on a
    // worker thread when the pane is first shown; what was typed meanwhile is matched again then.
    void englishNamesAreReadWhenThePaneIsShown()
    {
        const std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build({m_dir.path().toStdString()});
        QVERIFY(index);
        CObjectBrowser browser(nullptr);
        browser.SetIndex(index);
        browser.GetSearch()->setText(QStringLiteral("brick"));
        QVERIFY(!browser.IsReadingNames());
        QCOMPARE(browser.GetList()->model()->rowCount(), 0);
        std::string name;
        QVERIFY(!index->FindEnglishName(index->GetObjects()[2], name));
        // An OpenRCT2 object's name came with the index.
        browser.GetSearch()->setText(QStringLiteral("red block"));
        QCOMPARE(browser.GetList()->model()->rowCount(), 1);

        browser.GetSearch()->setText(QStringLiteral("brick"));
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QTRY_COMPARE(browser.GetList()->model()->rowCount(), 1);
        QVERIFY(!browser.IsReadingNames());
        QCOMPARE(browser.GetList()->model()->index(0, 2).data().toString(), QStringLiteral("Brick Wall"));
    }
};

QTEST_MAIN(ObjectBrowserTest)
#include "ObjectBrowserTest.moc"
