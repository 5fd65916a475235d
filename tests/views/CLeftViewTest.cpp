// The contents tree against the document's lists: structure, selection, Delete, in-tree moves,
// files dropped from outside and the Export command.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include "container/ObjectFileReader.h"
#include "ViewTestSupport.h"
#include "document/CPLOVEXDoc.h"
#include "document/EditCommands.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "views/CLeftView.h"
#include "views/CRctStatic.h"
#include "views/CViewGroup.h"
#include "views/CViewImg.h"

using namespace viewtest;

// Lets a QVariant hold RightViewKind, which addColumn and QFETCH need for the "kind" column of
// selection_data(). The macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(RightViewKind)

namespace {

// A document with its window: the tree, the fake host with its right-pane views.
struct Window {
    // The parameter d is empty once it has been moved into doc, so the host takes its pointer from
    // the member. This works because members are initialised in the order of their declaration,
    // doc first.
    explicit Window(std::unique_ptr<CPLOVEXDoc> d) : doc(std::move(d)), host(doc.get()), tree(new CLeftView)
    {
        // The document and the host are both set before OnInitialUpdate(), so the tree has them
        // when it is first filled.
        tree->SetDocument(doc.get());
        tree->SetHost(&host);
        tree->OnInitialUpdate();
        // The eleven rows of an opened Group() (four roots, three packages, four sprites) must fit
        // in this height with more than 40 pixels to spare under them, because RowPoint("below")
        // aims there.
        tree->resize(320, 560);
    }
    // Opens both groups and waits until the window is on screen. Tests that use RowPoint() on
    // packages, sprites or "below" call this first, because a row inside a closed group has no
    // rectangle to aim at. The result is false when the window does not appear in time, so callers
    // wrap it in QVERIFY.
    bool Show()
    {
        // A small scenery document has no "Package DATs" item, so the pointer may be null here.
        for (QTreeWidgetItem* group : {tree->GetPackageDatsItem(), tree->GetImagesItem()})
            if (group)
                group->setExpanded(true);
        tree->show();
        return QTest::qWaitForWindowExposed(tree.get());
    }
    // Finds an item from a short text used in the data tables: a root by its name, or a child as
    // "pkg:N" or "img:N", counted from 0. "pkg:1" splits into "pkg" and "1" and gives the second
    // package. The item is looked up at the time of the call, so the same text can name another
    // element after a delete or a move. An N past the end gives null.
    QTreeWidgetItem* Item(const QString& desc) const
    {
        if (desc == "binary")
            return tree->GetBinaryDataItem();
        if (desc == "strings")
            return tree->GetStringBlocksItem();
        if (desc == "packages")
            return tree->GetPackageDatsItem();
        if (desc == "images")
            return tree->GetImagesItem();
        const QStringList parts = desc.split(':');
        // Any prefix other than "pkg" is taken as the Images group, and a missing number reads as
        // 0. A misspelt root name therefore yields the first sprite, not null.
        QTreeWidgetItem* group = parts.value(0) == "pkg" ? tree->GetPackageDatsItem() : tree->GetImagesItem();
        return group ? group->child(parts.value(1).toInt()) : nullptr;
    }
    // The viewport point whose row is desc's item ("below": under the last item).
    QPoint RowPoint(const QString& desc) const
    {
        if (desc == "below") {
            // The last row is that of the last sprite, or of the Images item itself when it has no
            // children. Forty pixels lower is still empty space after the 10 pixels the move tests
            // take off and add again.
            QTreeWidgetItem* images = tree->GetImagesItem();
            QTreeWidgetItem* last = images->childCount() ? images->child(images->childCount() - 1) : images;
            return QPoint(60, tree->visualItemRect(last).bottom() + 40);
        }
        // The rectangle starts to the right of the expand button, so 20 pixels further in is on
        // the row's own content and a click there selects the item without opening or closing it.
        const QRect rect = tree->visualItemRect(Item(desc));
        return QPoint(rect.left() + 20, rect.center().y());
    }
    // The package names in the order of the document's list. Object names are padded with spaces
    // to eight characters, hence the trimming: "PKGONE  " becomes "PKGONE". Bytes are read as
    // Latin-1, which agrees with the tree's text for the plain letters used in Group(), but not
    // for the accented name in structure().
    QStringList Packages() const
    {
        QStringList names;
        for (const auto& entry : doc->GetPackageList())
            names << QString::fromLatin1(entry->GetName().c_str()).trimmed();
        return names;
    }
    // The sprite names in the order of the document's list: the file name for an imported sprite,
    // "Image N" for one without a file. Comparing this with Texts() shows whether the tree kept up
    // with the document.
    QStringList Sprites() const
    {
        QStringList names;
        for (const auto& sprite : doc->GetImageList())
            names << QString::fromStdString(sprite->GetName());
        return names;
    }
    // The texts of a group's children as the tree shows them, trimmed like Packages() so that the
    // two can be compared. A null group gives an empty list, because the loop condition tests the
    // pointer first.
    static QStringList Texts(const QTreeWidgetItem* group)
    {
        QStringList texts;
        for (int i = 0; group && i < group->childCount(); ++i)
            texts << group->child(i)->text(0).trimmed();
        return texts;
    }
    // Each child stands for the list element at its own position.
    bool TreeFollowsLists() const
    {
        // Compares pointers, not texts, since two sprites can have the same name:
        // dropThroughDragEvents() ends up with "a.bmp" twice, and a swap of those two would go
        // unnoticed in a comparison of names.
        const auto& packages = doc->GetPackageList();
        // Without a "Package DATs" item the package list is not looked at, so a small scenery
        // document passes even when packages were added to it, as structure() does.
        if (QTreeWidgetItem* group = tree->GetPackageDatsItem()) {
            if (group->childCount() != static_cast<int>(packages.size()))
                return false;
            for (int i = 0; i < group->childCount(); ++i)
                if (tree->PackageOf(group->child(i)) != packages[static_cast<size_t>(i)].get())
                    return false;
        }
        const auto& sprites = doc->GetImageList();
        QTreeWidgetItem* images = tree->GetImagesItem();
        // The counts are compared before the elements, which also keeps the index into the list
        // below within its range.
        if (images->childCount() != static_cast<int>(sprites.size()))
            return false;
        for (int i = 0; i < images->childCount(); ++i)
            if (tree->SpriteOf(images->child(i)) != sprites[static_cast<size_t>(i)].get())
                return false;
        return true;
    }

    // The order of these three members matters. They are destroyed from the last to the first, so
    // the tree goes before the host it points to, and both go before the document they were given
    // as a plain pointer.
    std::unique_ptr<CPLOVEXDoc> doc;
    FakeViewHost host;
    std::unique_ptr<CLeftView> tree;
};

// The data a file manager offers when files are dragged: a list of file URLs in the order given.
// The caller keeps ownership and has to keep it alive for as long as the drag events sent with it
// are in use.
std::unique_ptr<QMimeData> FileList(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Sends one mouse event straight to the viewport, with the left button as its cause. The buttons
// argument is the state after the event: the left button for a press or a move with the button
// held, none for a release. The screen position is worked out as well, so code that looks at
// global coordinates sees the same point.
void SendMouse(QWidget* viewport, QEvent::Type type, QPoint point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

// Each test builds a Window of its own on a new document, so no edit carries over to the next
// test. What they share is the folder of files written once by initTestCase(). A slot whose name
// ends in _data supplies the rows for the slot of the same name, which runs once for each row.
class LeftViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once by initTestCase(), as the folders it lies in are built in a loop there.
    QString m_deepPicture;
    // Made by init() and deleted by cleanup() around each test row, so a test that checks for
    // messages sees only those of its own row.
    CRecordingSink* m_messages = nullptr;

    // Only joins the names, so it serves for files that are absent on purpose (nothere.bmp), for
    // folders and for files still to be written. The name may contain folders, as in
    // "many/p1.bmp".
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Packages PKGZERO (with a file), PKGONE (without), PKGTWO (with a file); sprites a.bmp
    // (imported), Image 1, Image 2, Image 3.
    std::unique_ptr<CPLOVEXDoc> Group() const
    {
        // Type 7 is a scenery group, the type whose tree has a "Package DATs" item. The files
        // pkgzero.dat and pkgtwo.dat are not written by initTestCase(): the entries only carry
        // their paths, and an item counts as missing only after SetFileProblem().
        auto doc = NewDocument(7);
        AddPackage(*doc, "PKGZERO ", ToStdPath(Path("pkgzero.dat")));
        AddPackage(*doc, "PKGONE  ", "");
        AddPackage(*doc, "PKGTWO  ", ToStdPath(Path("pkgtwo.dat")));
        AddSprite(*doc, ToStdPath(Path("a.bmp")));
        // A sprite's number is the count of sprites before it was added. a.bmp takes 0, so these
        // three become Image 1, Image 2 and Image 3, and there is no "Image 0" in this document.
        for (int i = 1; i < 4; ++i)
            AddSprite(*doc);
        return doc;
    }

private slots:
    // Runs once before the first test; a failure here keeps the others from running. The files it
    // writes are shared, so a test that needs to change one writes its own, as
    // dropOfUnreadableFile() does with changing.dat.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Eight by four pixels with index 0 as the background. The picture proper is the 3 x 2
        // block of the values 64 to 69, starting at column 2 of row 1.
        const std::vector<uint8_t> picture = {0, 0, 0,  0,  0, 0, 0,   0,  //
                                              0, 0, 64, 65, 66, 0, 0,  0,  //
                                              0, 0, 67, 68, 69, 0, 0,  0,  //
                                              0, 0, 0,  0,  0, 0, 0,   0};
        WriteBitmap8(ToStdPath(Path("a.bmp")), 8, 4, picture);
        WriteBitmap8(ToStdPath(Path("b.bmp")), 8, 4, picture);
        QVERIFY(QDir(m_dir.path()).mkdir("many"));
        // Five files more than kProgressFileCount, so adding them all is beyond that count
        // whichever way the limit itself is treated. They are numbered from 1 without leading
        // zeros, which makes p10 come before p2 in a letter by letter sort.
        for (int i = 1; i <= CLeftView::kProgressFileCount + 5; ++i)
            WriteBitmap8(ToStdPath(Path(QStringLiteral("many/p%1.bmp").arg(i))), 8, 4, picture);
        // A 24-bit bitmap is refused as a sprite source, and so is one whose pixels are cut short.
        BmpOptions rgb;
        rgb.bitsPerPixel = 24;
        WriteBytes(ToStdPath(Path("rgb.bmp")), BuildBmp(rgb));
        // A 16 x 16 picture at 8 bits needs 256 bytes of pixels. Cutting 246 from the end leaves
        // 10 of them, with the headers and the palette in place, so the file is accepted when the
        // drag starts and is refused only when its pixels are read at the drop.
        Bytes broken = BuildBmp(GamePaletteBmp(16, 16, Bytes(256, 0x20)));
        broken.resize(broken.size() - 246);
        WriteBytes(ToStdPath(Path("broken.bmp")), broken);
        QVERIFY(WritePng8(Path("c.png"), 8, 4, picture));
        QVERIFY(WriteBrokenPng(Path("broken.png")));
        const std::vector<uint8_t> data(40, 7);
        // The first argument is the object type: 1 makes an object that can be a member of a
        // group, 7 makes another group, which must be refused as a member.
        WriteBytes(ToStdPath(Path("pkgdrop.dat")), MakeObjectFile(1, "PKGDROP ", data));
        WriteBytes(ToStdPath(Path("group.dat")), MakeObjectFile(7, "OTHERGRP", data));
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        WriteBytes(ToStdPath(Path("notes.txt")), BytesOf("a few words, not a picture"));
        // A picture in nested folders whose path is longer than a template record holds.
        QString deep = m_dir.path();
        // Each round adds a slash and 60 letters until the path is longer than 300 characters.
        // From a folder path of 20 characters it grows to 81, 142, 203, 264 and then 325. Many
        // short steps are used because a single name of that length would be too long for common
        // file systems.
        while (deep.size() <= 300)
            deep += QStringLiteral("/") + QString(60, u'd');
        QVERIFY(QDir().mkpath(deep));
        m_deepPicture = deep + QStringLiteral("/deep.bmp");
        WriteBitmap8(ToStdPath(m_deepPicture), 8, 4, picture);
    }

    // Called before each row of a data-driven test, not only once for each slot.
    void init() { m_messages = new CRecordingSink; }
    // Called after each row even when a check failed and the test returned early, which is why the
    // sink is deleted here and not at the end of the tests.
    void cleanup()
    {
        delete m_messages;
        m_messages = nullptr;
    }

    // The sprites' items are made when "Images" is first opened (here from the keyboard), of the
    // list as it is then: edits and undo steps before that leave nothing to make up for.
    void spritesAreMadeWhenTheirGroupIsFirstOpened()
    {
        Window w(Group());
        // The Images item is fetched as the last root, not through GetImagesItem(): structure()
        // reads the sprite items through that call while the group is still closed, and here the
        // items must not exist yet.
        QTreeWidgetItem* images = w.tree->topLevelItem(w.tree->topLevelItemCount() - 1);
        QCOMPARE(images->text(0), QStringLiteral("Images"));
        QCOMPARE(images->childCount(), 0);
        // The group has no children yet, so the expand button has to be forced, or the user would
        // have no sign that there is something to open.
        QCOMPARE(images->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // Two removals at position 0 take a.bmp and Image 1; the one undo brings Image 1 back. The
        // list is then Image 1 to Image 3, and the tree must not have made items for any of these
        // steps.
        w.doc->Perform(std::make_unique<CRemoveItemCommand>(*w.doc, ItemKind::Sprite, 0));
        w.doc->Perform(std::make_unique<CRemoveItemCommand>(*w.doc, ItemKind::Sprite, 0));
        QVERIFY(w.doc->Undo());
        QCOMPARE(images->childCount(), 0);

        // The tree is shown directly because Window::Show() would open the groups, and the opening
        // is what is tested here.
        w.tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.tree.get()));
        w.tree->setFocus();
        w.tree->setCurrentItem(images);
        QTest::keyClick(w.tree.get(), Qt::Key_Right);
        QVERIFY(images->isExpanded());
        QCOMPARE(Window::Texts(images), (QStringList{"Image 1", "Image 2", "Image 3"}));
        QVERIFY(w.TreeFollowsLists());
        // The Down key moves into the group just opened, which shows that the new children take
        // part in keyboard navigation.
        QTest::keyClick(w.tree.get(), Qt::Key_Down);
        QCOMPARE(w.tree->currentItem(), images->child(0));
        // The second undo restores a.bmp at position 0. This time the items exist, so the tree has
        // to insert one in front of them.
        QVERIFY(w.doc->Undo());
        QVERIFY(w.TreeFollowsLists());
        QCOMPARE(Window::Texts(images), (QStringList{"a.bmp", "Image 1", "Image 2", "Image 3"}));

        // A group whose last sprite goes while its items wait shows no opener.
        Window one(Group());
        QTreeWidgetItem* oneImages = one.tree->topLevelItem(one.tree->topLevelItemCount() - 1);
        // Removing position 0 four times empties the list, since the remaining sprites move up
        // after each step.
        for (int i = 0; i < 4; ++i)
            one.doc->Perform(std::make_unique<CRemoveItemCommand>(*one.doc, ItemKind::Sprite, 0));
        // With the forced indicator given up, Qt shows the button only when there are children,
        // and here there are none.
        QCOMPARE(oneImages->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
        QVERIFY(one.TreeFollowsLists());
    }

    // The two rows differ in one root: only the scenery group has "Package DATs".
    void structure_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("roots");
        QTest::newRow("scenery group") << 7 << QStringList{"Binary Data", "String Block Names", "Package DATs", "Images"};
        QTest::newRow("small scenery") << 1 << QStringList{"Binary Data", "String Block Names", "Images"};
    }
    void structure()
    {
        QFETCH(int, type);
        QFETCH(QStringList, roots);
        // Packages are added for both types. In small scenery they stay in the document's list
        // without an item in the tree, which TreeFollowsLists() allows for.
        auto doc = NewDocument(type);
        AddPackage(*doc, "PKGZERO ", "");
        AddPackage(*doc, "PKGONE  ", "");
        // Names read as the game reads them: 0xC6 is "Ń" and 0xD0 "Ś" there, not "Æ" and "Ð".
        AddPackage(*doc, "\xC6O\xD0     ", "");
        AddSprite(*doc);
        AddSprite(*doc, ToStdPath(Path("a.bmp")));
        Window w(std::move(doc));

        QStringList texts;
        for (int i = 0; i < w.tree->topLevelItemCount(); ++i)
            texts << w.tree->topLevelItem(i)->text(0);
        QCOMPARE(texts, roots);
        QCOMPARE(w.tree->GetPackageDatsItem() != nullptr, type == 7);
        if (type == 7)
            QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()),
                     (QStringList{"PKGZERO", "PKGONE", QString::fromUtf8("\u0143O\u015A")}));
        QCOMPARE(Window::Texts(w.tree->GetImagesItem()), (QStringList{"Image 0", "a.bmp"}));
        QVERIFY(w.TreeFollowsLists());

        // The last entry is null for small scenery, hence the test of the item in the loop below.
        const std::pair<QTreeWidgetItem*, int> images[] = {
            {w.tree->GetBinaryDataItem(), CLeftView::CyanDiamond},
            {w.tree->GetStringBlocksItem(), CLeftView::Hierarchy},
            {w.tree->GetImagesItem(), CLeftView::OrangeDiamond},
            {w.tree->GetImagesItem()->child(0), CLeftView::OrangeDiamond},
            {w.tree->GetPackageDatsItem(), CLeftView::MagentaDiamond},
        };
        // Cache keys are equal only for icons that share their data, so this needs TreeIcon() to
        // hand out the same icon at each call for a given number, and not one drawn anew.
        for (const auto& [item, image] : images)
            if (item)
                QCOMPARE(item->icon(0).cacheKey(), CLeftView::TreeIcon(image).cacheKey());

        // A new tree has no selection, has its groups closed and has not asked the host for a
        // view. It is checked after the item texts were read, so reading them must not open or
        // select anything either.
        QVERIFY(!w.tree->GetSelectedItem());
        for (int i = 0; i < w.tree->topLevelItemCount(); ++i)
            QVERIFY(!w.tree->topLevelItem(i)->isExpanded());
        QVERIFY(w.host.shown.empty());
    }

    void treeImages()
    {
        // Six 16 x 13 images; the background colour of the strip is see-through.
        for (int i = CLeftView::ClosedFolder; i <= CLeftView::MissingItem; ++i) {
            const QImage image = CLeftView::TreeIcon(i).pixmap(QSize(16, 13)).toImage();
            QCOMPARE(image.size(), QSize(16, 13));
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            // Counts the fully opaque pixels of the 16 x 13 = 208. More than 20 of them rules out
            // an image that was cut from the wrong place of the strip or lost its drawing along
            // with the background.
            int opaque = 0;
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 16; ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255;
            QVERIFY2(opaque > 20, qPrintable(QString("image %1 is nearly empty").arg(i)));
        }
    }

    // The status column follows a simple pattern: the path for an element with a file, "No File"
    // for one without, and "Ready" for the root items.
    void selection_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<RightViewKind>("kind");
        QTest::addColumn<QString>("status");
        const QString pkgPath = Path("pkgzero.dat");
        const QString bmpPath = Path("a.bmp");
        QTest::newRow("binary data") << "binary" << RightViewKind::BinaryData << "Ready";
        QTest::newRow("string blocks") << "strings" << RightViewKind::StringBlocks << "Ready";
        QTest::newRow("package with file") << "pkg:0" << RightViewKind::PackageHeader << pkgPath;
        QTest::newRow("package without file") << "pkg:1" << RightViewKind::PackageHeader << "No File";
        QTest::newRow("imported sprite") << "img:0" << RightViewKind::Sprite << bmpPath;
        QTest::newRow("sprite from object data") << "img:2" << RightViewKind::Sprite << "No File";
        // A group item shows the empty page, never the editor of the item selected before.
        QTest::newRow("package group") << "packages" << RightViewKind::Group << "Ready";
        QTest::newRow("image group") << "images" << RightViewKind::Group << "Ready";
    }
    void selection()
    {
        QFETCH(QString, item);
        QFETCH(RightViewKind, kind);
        QFETCH(QString, status);
        Window w(Group());
        w.tree->setCurrentItem(w.Item(item));

        // value(0) gives an empty text when nothing was said, so a tree that stays silent fails
        // the comparison instead of reading past the end of the list.
        QCOMPARE(w.host.statusTexts.value(0), QString("Ready"));
        QCOMPARE(w.host.statusTexts.last(), status);
        // One selection asks the host for a view exactly once; a second request would mean that
        // the page is built twice for a single click.
        QCOMPARE(w.host.shown.size(), size_t(1));
        QCOMPARE(w.host.shown.back(), kind);
        const bool sprite = item.startsWith("img:");
        // For a row that is not a sprite the picture view must hold no sprite at all, not even one
        // left from before.
        QCOMPARE(w.host.ImageView()->GetCurrentImage(), sprite ? w.tree->SpriteOf(w.Item(item)) : nullptr);
        QVERIFY(!w.doc->IsModified());
    }

    void selectionReleasesTheSpriteLeft()
    {
        Window w(Group());
        // These plain pointers stay good through the test because nothing is removed from the
        // list; only the selection changes.
        CRctImage* first = w.doc->GetImageList()[0].get();
        CRctImage* second = w.doc->GetImageList()[1].get();
        w.tree->setCurrentItem(w.Item("img:0"));
        // The bitmap for display exists while its sprite is selected and is released when the
        // selection moves on, to another sprite or to another kind of item. With many sprites this
        // keeps the memory in use down to the one shown.
        QVERIFY(first->HasDisplayBitmap());
        w.tree->setCurrentItem(w.Item("img:1"));
        QVERIFY(!first->HasDisplayBitmap());
        QVERIFY(second->HasDisplayBitmap());
        QCOMPARE(w.host.ImageView()->GetCurrentImage(), second);
        w.tree->setCurrentItem(w.Item("strings"));
        QVERIFY(!second->HasDisplayBitmap());
    }

    // The element that follows takes the place of the deleted one, so the selection often keeps
    // its number: after deleting pkg:1 the item "pkg:1" is PKGTWO. Only when the last one goes
    // does the number drop by one, as from img:3 to img:2.
    void deleteKey_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("modified");
        const QStringList allPackages{"PKGZERO", "PKGONE", "PKGTWO"};
        const QStringList allSprites{"a.bmp", "Image 1", "Image 2", "Image 3"};
        QTest::newRow("middle package, next one selected")
            << "pkg:1" << QStringList{"PKGZERO", "PKGTWO"} << allSprites << "pkg:1" << true;
        QTest::newRow("last package, previous one selected")
            << "pkg:2" << QStringList{"PKGZERO", "PKGONE"} << allSprites << "pkg:1" << true;
        QTest::newRow("first sprite")
            << "img:0" << allPackages << QStringList{"Image 1", "Image 2", "Image 3"} << "img:0" << true;
        QTest::newRow("last sprite")
            << "img:3" << allPackages << QStringList{"a.bmp", "Image 1", "Image 2"} << "img:2" << true;
        QTest::newRow("root item only passes the key on") << "images" << allPackages << allSprites << "images" << false;
        QTest::newRow("binary data") << "binary" << allPackages << allSprites << "binary" << false;
    }
    void deleteKey()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, sprites);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, modified);
        Window w(Group());
        w.tree->setCurrentItem(w.Item(selected));
        QTest::keyClick(w.tree.get(), Qt::Key_Delete);

        QCOMPARE(w.Packages(), packages);
        QCOMPARE(w.Sprites(), sprites);
        QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()), packages);
        QCOMPARE(Window::Texts(w.tree->GetImagesItem()), sprites);
        QVERIFY(w.TreeFollowsLists());
        // The expected item is looked up after the delete, so selectedAfter names a position in
        // the new tree and not the item that had this position before.
        QCOMPARE(w.tree->GetSelectedItem(), w.Item(selectedAfter));
        // Delete on a root item changes nothing and must leave the document unmodified as well, or
        // the user would be asked to save without having changed anything.
        QCOMPARE(w.doc->IsModified(), modified);
        // The view shows the newly selected sprite, if any, never the deleted one.
        CRctImage* shown = w.host.ImageView()->GetCurrentImage();
        QVERIFY(!shown || shown == w.tree->SpriteOf(w.Item(selectedAfter)));
    }

    void collapsingAGroupOverTheSelectionSelectsTheGroup_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("sprite under Images") << "img:2" << "images" << "images";
        QTest::newRow("package under Package DATs") << "pkg:1" << "packages" << "packages";
        QTest::newRow("selection in the other group stays") << "pkg:1" << "images" << "pkg:1";
        QTest::newRow("root item stays") << "binary" << "packages" << "binary";
    }
    void collapsingAGroupOverTheSelectionSelectsTheGroup()
    {
        // A click on the group's expand button closes it; Delete afterwards must not remove an
        // item the user no longer sees.
        QFETCH(QString, selected);
        QFETCH(QString, group);
        QFETCH(QString, selectedAfter);
        Window w(Group());
        QVERIFY(w.Show());
        QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, Qt::NoModifier, w.RowPoint(selected));
        QCOMPARE(w.tree->GetSelectedItem(), w.Item(selected));
        // The lists are kept from before the group is closed, to be compared after the Delete key
        // further down.
        const QStringList packages = w.Packages();
        const QStringList sprites = w.Sprites();

        const QRect groupRect = w.tree->visualItemRect(w.Item(group));
        // The expand button is centred half an indentation to the left of the row's rectangle.
        // With an indentation of 20 pixels the click lands 10 pixels before the rectangle's left
        // edge.
        const QPoint expander(groupRect.left() - w.tree->indentation() / 2, groupRect.center().y());
        QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, Qt::NoModifier, expander);
        QVERIFY(!w.Item(group)->isExpanded());
        QCOMPARE(w.tree->GetSelectedItem(), w.Item(selectedAfter));
        // The current item is checked besides the selected one, because keys act on the current
        // item. If only the selection moved to the group, the Delete key could still reach the
        // hidden child.
        QCOMPARE(w.tree->currentItem(), w.Item(selectedAfter));
        if (selectedAfter == group)
            QCOMPARE(w.host.statusTexts.last(), QString("Ready"));

        QTest::keyClick(w.tree.get(), Qt::Key_Delete);
        // In the row where another group was closed, pkg:1 is still visible and Delete rightly
        // removes it. The lists are therefore compared only where the selection moved to the
        // closed group; the check after this block holds in each case.
        if (selectedAfter == group) {
            QCOMPARE(w.Packages(), packages);
            QCOMPARE(w.Sprites(), sprites);
            QVERIFY(!w.doc->IsModified());
        }
        QVERIFY(w.TreeFollowsLists());
    }

    // With no neighbour left to select, the selection goes up to the Images item. The picture view
    // has to let go of the sprite and its bitmap, since the sprite shown is the one just removed.
    void deletingTheOnlySpriteClearsTheView()
    {
        auto doc = NewDocument(7);
        AddSprite(*doc, ToStdPath(Path("a.bmp")));
        Window w(std::move(doc));
        w.tree->setCurrentItem(w.Item("img:0"));
        QVERIFY(w.host.ImageView()->GetCurrentImage());
        QTest::keyClick(w.tree.get(), Qt::Key_Delete);

        QVERIFY(w.doc->GetImageList().empty());
        QCOMPARE(w.tree->GetImagesItem()->childCount(), 0);
        QCOMPARE(w.tree->GetSelectedItem(), w.tree->GetImagesItem());
        QVERIFY(!w.host.ImageView()->GetCurrentImage());
        QVERIFY(!w.host.ImageView()->GetSpriteControl()->HasBitmap());
        QCOMPARE(w.host.statusTexts.last(), QString("Ready"));
    }

    void keysDoNothingWithoutSelection()
    {
        Window w(Group());
        // Down, Up and End would move a selection, Right would open a group and Delete would
        // remove an element. Without a selected item there is nothing for them to start from, so
        // the tree has to stay as it is.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_End, Qt::Key_Delete})
            QTest::keyClick(w.tree.get(), key);
        QVERIFY(!w.tree->GetSelectedItem());
        QVERIFY(w.host.shown.empty());
        QVERIFY(!w.tree->GetImagesItem()->isExpanded());
        QCOMPARE(w.Sprites().size(), 4);
    }

    void zoomKeysZoomTheSelectedSprite()
    {
        Window w(Group());
        QVERIFY(w.Show());
        w.tree->setCurrentItem(w.Item("img:1"));
        CViewImg* view = w.host.ImageView();
        QCOMPARE(view->GetCurrentImage(), w.doc->GetImageList()[1].get());
        // Both Ctrl+Plus and Ctrl+Equal enlarge, as on many keyboards the plus sign shares a key
        // with the equals sign. From 1 the two presses lead to 3, and the Minus below goes back to
        // 2.
        QTest::keyClick(w.tree.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.tree.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 3);
        QCOMPARE(w.host.statusTexts.last(), QStringLiteral("Zoom 3\u00D7"));
        QTest::keyClick(w.tree.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 2);
        // The next sprite is shown at 1x.
        QTest::keyClick(w.tree.get(), Qt::Key_Down);
        QCOMPARE(w.tree->GetSelectedItem(), w.Item("img:2"));
        QCOMPARE(view->GetZoom(), 1);
        // With another item selected the keys zoom nothing.
        w.tree->setCurrentItem(w.Item("binary"));
        QTest::keyClick(w.tree.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 1);
    }

    void copyKeyLeavesTheClipboardAlone()
    {
        // The tree has no Copy command of its own; the item's text must not land on the clipboard.
        Window w(Group());
        QVERIFY(w.Show());
        QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, Qt::NoModifier, w.RowPoint("img:1"));
        // The text is put on the clipboard after the click and just before the key, so a change
        // can only come from the key. Qt's item views copy the current item's text on Ctrl+C
        // unless the class prevents it.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keyClick(w.tree.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void clicksKeepTheSelection()
    {
        // A tree keeps its one selected item: a click in the empty area below the items or a
        // Ctrl+click on the selected item leaves it selected, and the keys keep working.
        Window w(Group());
        QVERIFY(w.Show());
        QWidget* viewport = w.tree->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.RowPoint("img:1"));
        QCOMPARE(w.tree->GetSelectedItem(), w.Item("img:1"));
        // What the status bar said for img:1; the clicks that follow must leave this as the last
        // text.
        const QString path = w.host.statusTexts.last();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.RowPoint("below"));
        QCOMPARE(w.tree->GetSelectedItem(), w.Item("img:1"));
        // In a plain Qt view a Ctrl+click on the selected item would take the selection away.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, w.RowPoint("img:1"));
        QCOMPARE(w.tree->GetSelectedItem(), w.Item("img:1"));
        QCOMPARE(w.host.statusTexts.last(), path);
        // The Delete key is the proof that the kept selection is a working one and not only drawn:
        // Image 1 goes and the rest stay.
        QTest::keyClick(w.tree.get(), Qt::Key_Delete);
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "Image 2", "Image 3"}));
    }

    // An item dropped on one of its own kind takes the place before it. For img:0 onto img:2 the
    // list without a.bmp is Image 1, Image 2, Image 3, and a.bmp goes in before Image 2, so it
    // ends at position 1. Onto rows of the other group only the ends are reached: the first place
    // or the last.
    void inTreeMove_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<bool>("moved");
        const QStringList p{"PKGZERO", "PKGONE", "PKGTWO"};
        const QStringList s{"a.bmp", "Image 1", "Image 2", "Image 3"};
        QTest::newRow("sprite onto Images goes first")
            << "img:2" << "images" << p << QStringList{"Image 2", "a.bmp", "Image 1", "Image 3"} << true;
        QTest::newRow("sprite onto an earlier sprite goes before it")
            << "img:3" << "img:1" << p << QStringList{"a.bmp", "Image 3", "Image 1", "Image 2"} << true;
        QTest::newRow("sprite onto a later sprite goes before it")
            << "img:0" << "img:2" << p << QStringList{"Image 1", "a.bmp", "Image 2", "Image 3"} << true;
        // Nothing changes, so nothing is modified and no step is kept.
        QTest::newRow("sprite onto the one below keeps its place") << "img:1" << "img:2" << p << s << false;
        QTest::newRow("sprite below the last item goes last")
            << "img:0" << "below" << p << QStringList{"Image 1", "Image 2", "Image 3", "a.bmp"} << true;
        QTest::newRow("sprite onto itself") << "img:1" << "img:1" << p << s << false;
        QTest::newRow("sprite onto Binary Data") << "img:1" << "binary" << p << s << false;
        QTest::newRow("sprite onto Package DATs") << "img:1" << "packages" << p << s << false;
        QTest::newRow("sprite onto the first package goes first")
            << "img:3" << "pkg:0" << p << QStringList{"Image 3", "a.bmp", "Image 1", "Image 2"} << true;
        QTest::newRow("sprite onto a later package goes last")
            << "img:0" << "pkg:2" << p << QStringList{"Image 1", "Image 2", "Image 3", "a.bmp"} << true;
        QTest::newRow("package onto Package DATs goes first")
            << "pkg:2" << "packages" << QStringList{"PKGTWO", "PKGZERO", "PKGONE"} << s << true;
        QTest::newRow("package onto Images goes last")
            << "pkg:0" << "images" << QStringList{"PKGONE", "PKGTWO", "PKGZERO"} << s << true;
        QTest::newRow("package onto the first sprite goes first")
            << "pkg:2" << "img:0" << QStringList{"PKGTWO", "PKGZERO", "PKGONE"} << s << true;
        QTest::newRow("package onto a later sprite goes last")
            << "pkg:0" << "img:2" << QStringList{"PKGONE", "PKGTWO", "PKGZERO"} << s << true;
    }
    // Drives a move through the tree's own methods, without real mouse events: begin, one move and
    // the release. mouseDragMovesTheItem() covers the way from the events to these calls.
    void inTreeMove()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, sprites);
        QFETCH(bool, moved);
        Window w(Group());
        QVERIFY(w.Show());
        QTreeWidgetItem* item = w.Item(dragged);
        // The text and the element are noted before the move, because the item itself may not
        // outlive it. Afterwards the selected item has to stand for the same element, which a
        // comparison of texts alone would not prove.
        const QString text = item->text(0);
        // A package and a sprite are unrelated types, so both are turned into plain addresses to
        // share one variable. PackageOf() gives null for a sprite's item, and that decides which
        // of the two is used.
        const void* element = w.tree->PackageOf(item) ? static_cast<const void*>(w.tree->PackageOf(item))
                                                       : static_cast<const void*>(w.tree->SpriteOf(item));
        // The move hit-tests 10 pixels below the last pointer position.
        const QPoint point = w.RowPoint(target) - QPoint(0, 10);
        w.tree->OnBeginDrag(item, w.RowPoint(dragged));
        QVERIFY(w.tree->IsDragging());
        w.tree->OnMouseMove(point);
        w.tree->OnLButtonUp(point);
        QVERIFY(!w.tree->IsDragging());

        QCOMPARE(w.Packages(), packages);
        QCOMPARE(w.Sprites(), sprites);
        QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()), packages);
        QCOMPARE(Window::Texts(w.tree->GetImagesItem()), sprites);
        QVERIFY(w.TreeFollowsLists());
        // A move that leaves the order as it was must not mark the document as modified, although
        // it went through the same steps.
        QCOMPARE(w.doc->IsModified(), moved);
        if (moved) {
            QTreeWidgetItem* selected = w.tree->GetSelectedItem();
            QVERIFY(selected);
            QCOMPARE(selected->text(0), text);
            const void* selectedElement = w.tree->PackageOf(selected)
                                              ? static_cast<const void*>(w.tree->PackageOf(selected))
                                              : static_cast<const void*>(w.tree->SpriteOf(selected));
            QCOMPARE(selectedElement, element);
        }
    }

    // While an item is dragged, the item of the release's hit test (10 pixels below the pointer)
    // is highlighted and a line marks the place the item would take; nothing where it would stay.
    void moveMarkFollowsTheHitTest_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QString>("lineItem");
        QTest::addColumn<bool>("lineBelow");
        QTest::newRow("onto Images: below the group item, first place")
            << "img:2" << "images" << "images" << "images" << true;
        QTest::newRow("onto a sprite: above it") << "img:3" << "img:1" << "img:1" << "img:1" << false;
        QTest::newRow("onto the sprite below: above it") << "img:1" << "img:2" << "img:2" << "img:2" << false;
        QTest::newRow("below the last item: after the last sprite")
            << "img:0" << "below" << "" << "img:3" << true;
        QTest::newRow("onto the first package: first sprite place")
            << "img:3" << "pkg:0" << "pkg:0" << "images" << true;
        QTest::newRow("onto a later package: last sprite place") << "img:0" << "pkg:2" << "pkg:2" << "img:3" << true;
        QTest::newRow("package onto Images: after the last package")
            << "pkg:0" << "images" << "images" << "pkg:2" << true;
        QTest::newRow("onto itself: nothing") << "img:1" << "img:1" << "" << "" << false;
        QTest::newRow("onto Binary Data: nothing") << "img:1" << "binary" << "" << "" << false;
        QTest::newRow("onto Package DATs: nothing") << "img:1" << "packages" << "" << "" << false;
    }
    void moveMarkFollowsTheHitTest()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, highlighted);
        QFETCH(QString, lineItem);
        QFETCH(bool, lineBelow);
        Window w(Group());
        QVERIFY(w.Show());
        QTreeWidgetItem* expectedHighlight = highlighted.isEmpty() ? nullptr : w.Item(highlighted);
        QTreeWidgetItem* expectedLine = lineItem.isEmpty() ? nullptr : w.Item(lineItem);
        // The pointer is over the row above the target (or the gap above "below").
        const QPoint point = w.RowPoint(target) - QPoint(0, 10);
        w.tree->OnBeginDrag(w.Item(dragged), w.RowPoint(dragged));
        // Starting the drag marks nothing; the mark appears with the first move.
        QVERIFY(!w.tree->GetTargetMark().highlighted && !w.tree->GetTargetMark().lineItem);
        w.tree->OnMouseMove(point);
        const CLeftView::TargetMark mark = w.tree->GetTargetMark();
        QCOMPARE(mark.highlighted, expectedHighlight);
        QCOMPARE(mark.lineItem, expectedLine);
        QCOMPARE(mark.lineBelow, lineBelow);

        if (expectedLine) {
            // The line is painted on the edge between the two rows.
            const QRect row = w.tree->visualItemRect(expectedLine);
            const int y = lineBelow ? row.bottom() : row.top() - 1;
            const QImage picture = w.tree->viewport()->grab().toImage();
            const QColor ink = w.tree->palette().color(QPalette::Active, QPalette::Text);
            // Thirty pixels to the right of the row's start the line is expected in the palette's
            // text colour, in both of its pixel lines.
            QCOMPARE(picture.pixelColor(row.left() + 30, y), ink);
            QCOMPARE(picture.pixelColor(row.left() + 30, y + 1), ink);
        }

        // Released over the tree, the item lands where the line was; the mark goes. The document
        // is modified when the order changed.
        const QStringList before = w.Packages() + w.Sprites();
        w.tree->OnLButtonUp(point);
        QVERIFY(!w.tree->GetTargetMark().highlighted && !w.tree->GetTargetMark().lineItem);
        // Compared with the real change of order and not with the presence of a line: dropping
        // img:1 onto img:2 draws a line, but the item keeps its place and the document stays
        // unmodified.
        QCOMPARE(w.doc->IsModified(), w.Packages() + w.Sprites() != before);
        if (!expectedLine)
            QVERIFY(!w.doc->IsModified());
    }

    void moveMarkGoesAwayOutsideTheTrees()
    {
        Window w(Group());
        QVERIFY(w.Show());
        w.tree->OnBeginDrag(w.Item("img:3"), w.RowPoint("img:3"));
        w.tree->OnMouseMove(w.RowPoint("img:1") - QPoint(0, 10));
        QCOMPARE(w.tree->GetTargetMark().highlighted, w.Item("img:1"));
        // A point far off the screen stands for a pointer that has left the window. The mark must
        // go at this move already, not only at the release.
        w.tree->OnMouseMove(QPoint(-20000, -20000));
        QVERIFY(!w.tree->GetTargetMark().highlighted && !w.tree->GetTargetMark().lineItem);
        w.tree->OnLButtonUp(QPoint(-20000, -20000));
        QVERIFY(!w.doc->IsModified());
    }

    void rootItemsAreNotDragged()
    {
        Window w(Group());
        QVERIFY(w.Show());
        // The drag is refused at its start, so no later step has to deal with a root item being
        // moved. The name is passed to QVERIFY2 to tell which of the four failed.
        for (const char* root : {"binary", "strings", "packages", "images"}) {
            w.tree->OnBeginDrag(w.Item(root), w.RowPoint(root));
            QVERIFY2(!w.tree->IsDragging(), root);
        }
    }

    void releaseOutsideAnyTreeMovesNothing()
    {
        Window w(Group());
        QVERIFY(w.Show());
        w.tree->OnBeginDrag(w.Item("img:3"), w.RowPoint("img:3"));
        // Over the Images row as seen from this tree, but released far outside every window.
        w.tree->OnMouseMove(w.RowPoint("images") - QPoint(0, 10));
        w.tree->OnLButtonUp(QPoint(-20000, -20000));
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "Image 1", "Image 2", "Image 3"}));
        QVERIFY(!w.doc->IsModified());
    }

    void mouseDragMovesTheItem()
    {
        Window w(Group());
        QVERIFY(w.Show());
        QWidget* viewport = w.tree->viewport();
        const QPoint from = w.RowPoint("img:3");
        const QPoint to = w.RowPoint("images") - QPoint(0, 10);
        // Pressing on the selected item: the view itself would settle the selection only at the
        // release.
        w.tree->setCurrentItem(w.Item("img:3"));
        SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Twice the distance at which Qt regards a movement as a drag, so this one move is enough
        // to start it. A shorter one would leave the press an ordinary click.
        SendMouse(viewport, QEvent::MouseMove, from + QPoint(0, -2 * QApplication::startDragDistance()), Qt::LeftButton);
        QVERIFY(w.tree->IsDragging());
        SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
        QVERIFY(!w.tree->IsDragging());
        QCOMPARE(w.Sprites(), (QStringList{"Image 3", "a.bmp", "Image 1", "Image 2"}));
        QVERIFY(w.TreeFollowsLists());
        // The moved item stays selected although the button was released over another row.
        QCOMPARE(w.tree->GetSelectedItem(), w.Item("img:0"));
        QCOMPARE(w.host.ImageView()->GetCurrentImage(), w.doc->GetImageList()[0].get());
    }

    // Add Pictures... and Add Members... take several files from one prompt and add them, by name,
    // at the end of their group as one step; files that do not fit are left out and said so.
    void addCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("undoName");
        // The lists as they are before the command; the rows add the new names at their end,
        // whatever item is selected.
        const QStringList sprites{"a.bmp", "Image 1", "Image 2", "Image 3"};
        const QStringList members{"PKGZERO", "PKGONE", "PKGTWO"};
        QTest::newRow("pictures, sorted by name, at the end whatever is selected")
            << int(ID_EDIT_ADD_PICTURES) << "img:0" << QStringList{"c.png", "b.bmp"} << sprites + QStringList{"b.bmp", "c.png"}
            << members << "Added 2 sprites" << "Add Sprites";
        QTest::newRow("one picture")
            << int(ID_EDIT_ADD_PICTURES) << "binary" << QStringList{"b.bmp"} << sprites + QStringList{"b.bmp"} << members
            << "Added 1 sprite" << "Add Sprite";
        QTest::newRow("members, with files that are no member left out")
            << int(ID_EDIT_ADD_MEMBERS) << "packages" << QStringList{"pkgdrop.dat", "group.dat", "notes.txt"} << sprites
            << members + QStringList{"PKGDROP"}
            << "Added 1 member; left out 2 files: group.dat (it is a scenery group, and a group cannot be a member of "
               "another group), notes.txt (it is neither a picture (BMP or PNG) nor an object file)"
            << "Add Member";
        QTest::newRow("a picture that does not read among good ones")
            << int(ID_EDIT_ADD_PICTURES) << "images" << QStringList{"rgb.bmp", "a.bmp"} << sprites + QStringList{"a.bmp"}
            << members
            << "Added 1 sprite; left out 1 file: rgb.bmp (it is a BMP picture of a kind that cannot become a sprite; save "
               "it with 256 colours)"
            << "Add Sprite";
        QTest::newRow("pictures and members from one prompt go each to its group")
            << int(ID_EDIT_ADD_PICTURES) << "images" << QStringList{"pkgdrop.dat", "b.bmp"} << sprites + QStringList{"b.bmp"}
            << members + QStringList{"PKGDROP"} << "Added 1 sprite and 1 member" << "Add Files";
        // Enough to show the progress; by their numbers, not letter by letter.
        QStringList many, added;
        // The files are handed over in falling order, p1 last, and expected in rising order. Since
        // p2 has to come before p10, this needs a sort that reads the digits as numbers.
        for (int i = CLeftView::kProgressFileCount + 5; i >= 1; --i)
            many << QStringLiteral("many/p%1.bmp").arg(i);
        for (int i = 1; i <= CLeftView::kProgressFileCount + 5; ++i)
            added << QStringLiteral("p%1.bmp").arg(i);
        QTest::newRow("many pictures")
            << int(ID_EDIT_ADD_PICTURES) << "images" << many << sprites + added << members
            << QStringLiteral("Added %1 sprites").arg(CLeftView::kProgressFileCount + 5) << "Add Sprites";
        // With no file chosen the prompt's answer is an empty text, which stands for Cancel.
        // Nothing is added, nothing is said, and there is no step to undo.
        QTest::newRow("cancelled") << int(ID_EDIT_ADD_MEMBERS) << "pkg:0" << QStringList{} << sprites << members << ""
                                   << "";
    }
    void addCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, selected);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, sprites);
        QFETCH(QStringList, members);
        QFETCH(QString, status);
        QFETCH(QString, undoName);
        CScriptedFilePrompt prompt;
        Window w(Group());
        QVERIFY(w.Show());
        const QStringList spritesBefore = w.Sprites();
        const QStringList membersBefore = w.Packages();
        w.tree->setCurrentItem(w.Item(selected));
        // Selecting the item has already written to the status bar. Those texts are dropped so
        // that the check below sees only what the command itself says.
        w.host.statusTexts.clear();
        QStringList paths;
        for (const QString& file : chosen)
            paths << Path(file);
        // One answer stands for one prompt; several files chosen in it are separated by line
        // breaks.
        prompt.answers.push_back(paths.join(u'\n'));
        CCmdUI state(static_cast<unsigned>(command));
        w.tree->OnUpdateCommand(state);
        QVERIFY(state.IsEnabled());
        QVERIFY(w.tree->OnCommand(static_cast<unsigned>(command)));

        // One prompt for the whole command, however many files come out of it. Only the filter
        // depends on the command: even so, a picture and an object file chosen together go each to
        // its own group.
        QCOMPARE(prompt.requests.size(), size_t(1));
        QCOMPARE(prompt.requests[0].filters.value(0),
                 command == ID_EDIT_ADD_PICTURES ? QString("Pictures (*.bmp *.png)") : QString("DAT Files (*.dat)"));
        QCOMPARE(w.Sprites(), sprites);
        QCOMPARE(w.Packages(), members);
        QVERIFY(w.TreeFollowsLists());
        QVERIFY(m_messages->Messages().empty());
        QCOMPARE(w.host.statusTexts.isEmpty() ? QString() : w.host.statusTexts.last(), status);
        QCOMPARE(QString::fromStdString(w.doc->GetHistory().GetUndoName()), undoName);
        if (undoName.isEmpty())
            return;
        // The last file added is selected; one undo takes them all away again.
        QVERIFY(w.tree->SpriteOf(w.tree->GetSelectedItem()) || w.tree->PackageOf(w.tree->GetSelectedItem()));
        // A single undo has to bring back both lists, even in the row where sprites and a member
        // were added together.
        QVERIFY(w.doc->Undo());
        QCOMPARE(w.Sprites(), spritesBefore);
        QCOMPARE(w.Packages(), membersBefore);
        QVERIFY(w.TreeFollowsLists());
    }

    // Delete, Move Up and Move Down act on the selected sprite or member, are enabled only where
    // they can act, and are one step each; the moved item stays selected.
    void deleteAndMoveCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<QStringList>("members");
        const QStringList sprites{"a.bmp", "Image 1", "Image 2", "Image 3"};
        const QStringList members{"PKGZERO", "PKGONE", "PKGTWO"};
        QTest::newRow("move a sprite up") << int(ID_EDIT_MOVE_UP) << "img:2" << true
                                          << QStringList{"a.bmp", "Image 2", "Image 1", "Image 3"} << members;
        QTest::newRow("move a member down") << int(ID_EDIT_MOVE_DOWN) << "pkg:0" << true << sprites
                                            << QStringList{"PKGONE", "PKGZERO", "PKGTWO"};
        QTest::newRow("first sprite up") << int(ID_EDIT_MOVE_UP) << "img:0" << false << sprites << members;
        QTest::newRow("last member down") << int(ID_EDIT_MOVE_DOWN) << "pkg:2" << false << sprites << members;
        QTest::newRow("move a group") << int(ID_EDIT_MOVE_DOWN) << "images" << false << sprites << members;
        QTest::newRow("delete a sprite") << int(ID_EDIT_DELETE) << "img:3" << true
                                         << QStringList{"a.bmp", "Image 1", "Image 2"} << members;
        QTest::newRow("delete a group") << int(ID_EDIT_DELETE) << "packages" << false << sprites << members;
        QTest::newRow("delete the binary data") << int(ID_EDIT_DELETE) << "binary" << false << sprites << members;
    }
    void deleteAndMoveCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, selected);
        QFETCH(bool, enabled);
        QFETCH(QStringList, sprites);
        QFETCH(QStringList, members);
        Window w(Group());
        QVERIFY(w.Show());
        QTreeWidgetItem* item = w.Item(selected);
        w.tree->setCurrentItem(item);
        // One of these is null for a package or a sprite, and both are null for a root item. They
        // are used further down to tell which kind the selected item is and whether it is still
        // the same element.
        const CRctImage* sprite = w.tree->SpriteOf(item);
        const CDatHeader* member = w.tree->PackageOf(item);
        CCmdUI state(static_cast<unsigned>(command));
        w.tree->OnUpdateCommand(state);
        QCOMPARE(state.IsEnabled(), enabled);
        // The context menu offers the same, enabled alike.
        const std::unique_ptr<QMenu> menu = w.tree->CreateItemMenu(item);
        QVERIFY(menu);
        // The menu's actions carry their command number as data, and the entry is searched by
        // that. A command that cannot act just now is still listed, but disabled: the first
        // sprite's menu has Move Up greyed out. For root items the entry is absent.
        bool listed = false;
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == static_cast<unsigned>(command)) {
                listed = true;
                QCOMPARE(action->isEnabled(), enabled);
            }
        QCOMPARE(listed, sprite || member);
        // The command is sent even where it is disabled. It still counts as handled, but must
        // change nothing.
        QVERIFY(w.tree->OnCommand(static_cast<unsigned>(command)));
        QCOMPARE(w.Sprites(), sprites);
        QCOMPARE(w.Packages(), members);
        QVERIFY(w.TreeFollowsLists());
        QCOMPARE(w.doc->IsModified(), enabled);
        // A moved element is followed by its address. After a delete there is no such element left
        // in the list to be selected.
        if (enabled && command != ID_EDIT_DELETE) {
            QTreeWidgetItem* now = w.tree->GetSelectedItem();
            QVERIFY(sprite ? w.tree->SpriteOf(now) == sprite : w.tree->PackageOf(now) == member);
        }
    }

    // "Images" shows every sprite as a thumbnail, made only for those in view however many there
    // are, and the tab as the game draws it; "Package DATs" shows the members as a table.
    void groupItemsShowAnOverview()
    {
        auto doc = Group();
        // With the four sprites of Group() the document has 10004, far more than fit into the page
        // of 600 x 400 set below.
        for (int i = 0; i < 10000; ++i)
            AddSprite(*doc);
        Window w(std::move(doc));
        QVERIFY(w.Show());
        w.tree->setCurrentItem(w.Item("images"));
        auto* page = dynamic_cast<CViewGroup*>(w.host.GetCurrentView());
        QVERIFY(page);
        page->resize(600, 400);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QCOMPARE(page->GetShownGroup(), ItemKind::Sprite);
        QListView* grid = page->GetSpriteGrid();
        QCOMPARE(grid->model()->rowCount(), 10004);
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("1: 2 x 1\n(0, 0)"));
        // Thumbnails are made as the grid comes to be painted, which happens in the event loop, so
        // the check waits for the first one.
        QTRY_VERIFY(page->GetThumbnailsMade() > 0);
        // Fewer than 200 out of 10004 shows that only the visible part is worked on. The jump to
        // the end below may add the thumbnails of another screenful, but not those passed on the
        // way, hence the limit of 400.
        QVERIFY2(page->GetThumbnailsMade() < 200, qPrintable(QString::number(page->GetThumbnailsMade())));
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY2(page->GetThumbnailsMade() < 400, qPrintable(QString::number(page->GetThumbnailsMade())));
        // The tab: sprite 0 (a.bmp, 8 x 4 with its opaque middle) at its offsets in the 31 x 27 frame.
        const QImage tab = page->GetTabPreview()->TabImage(0, 1);
        QCOMPARE(tab.size(), QSize(31, 27));
        QCOMPARE(page->GetTabPreview()->TabImage(0, 2).size(), QSize(62, 54));
        QVERIFY(tab.pixel(0, 0) != tab.pixel(30, 26) || tab.pixel(0, 0) == qRgb(0x8F, 0x8F, 0x8F));

        // Enter on a thumbnail asks for its sprite in the tree.
        grid->setFocus();
        // The current index is row 2 of the grid, and the host must be asked for the id of the
        // sprite at that position in the document. An id still names the same sprite after others
        // were removed or moved, which a position would not.
        grid->setCurrentIndex(grid->model()->index(2, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(w.host.selected.size(), size_t(1));
        QCOMPARE(w.host.selected[0].first, ItemKind::Sprite);
        QCOMPARE(w.host.selected[0].second, w.doc->GetItemId(ItemKind::Sprite, 2));

        // A sprite deleted in the tree leaves the grid at once.
        w.doc->Perform(std::make_unique<CRemoveItemCommand>(*w.doc, ItemKind::Sprite, 0));
        QCOMPARE(grid->model()->rowCount(), 10003);

        w.tree->setCurrentItem(w.Item("packages"));
        // One page serves both groups and changes what it shows, so the pointer from before is
        // still the current view.
        QCOMPARE(dynamic_cast<CViewGroup*>(w.host.GetCurrentView()), page);
        QCOMPARE(page->GetShownGroup(), ItemKind::Package);
        QAbstractItemModel* table = page->GetMemberTable()->model();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(table->index(1, 0).data().toString(), QString("PKGONE"));
        // The last column checked holds the file's path, with "(none)" for a package without one.
        QCOMPARE(table->index(1, 4).data().toString(), QString("(none)"));
        QCOMPARE(table->index(0, 4).data().toString(), Path("pkgzero.dat"));
        // Meant for looking at the page by hand: when the variable is set, its value is the file
        // the picture is saved to. In an ordinary run this part is skipped.
        if (qEnvironmentVariableIsSet("CORVANE_GRAB")) {
            w.tree->setCurrentItem(w.Item("images"));
            grid->scrollToTop();
            QTest::qWait(300);
            page->grab().save(qEnvironmentVariable("CORVANE_GRAB"));
        }
    }

    // A refused file says why in the status bar; a taken one leaves the status bar alone.
    void dragEnter_data()
    {
        // The kind is what GetDropKind() reports after the drag has entered: 0 for a refusal, 1
        // for an object file, 2 for a picture and 3 for several files. A row with kind 0 expects a
        // reason in the status column; the others expect silence.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("status");
        QTest::newRow("256-colour bitmap") << QStringList{"a.bmp"} << 2 << "";
        QTest::newRow("package object file") << QStringList{"pkgdrop.dat"} << 1 << "";
        // Several files go each where its kind goes; which are taken is said once they land.
        QTest::newRow("two files") << QStringList{"a.bmp", "notes.txt"} << 3 << "";
        QTest::newRow("two files, neither there") << QStringList{"nothere.bmp", "folder"} << 0
                                                  << "Cannot drop 2 files: none of them is a file";
        QTest::newRow("24-bit bitmap")
            << QStringList{"rgb.bmp"} << 0
            << "Cannot drop rgb.bmp: it is a BMP picture of a kind that cannot become a sprite; save it with 256 colours";
        QTest::newRow("PNG picture") << QStringList{"c.png"} << 2 << "";
        // Taken by its first bytes; the drop then says what is wrong with it.
        QTest::newRow("PNG that does not read") << QStringList{"broken.png"} << 2 << "";
        QTest::newRow("scenery group object file")
            << QStringList{"group.dat"} << 0
            << "Cannot drop group.dat: it is a scenery group, and a group cannot be a member of another group";
        QTest::newRow("text file") << QStringList{"notes.txt"} << 0
                                   << "Cannot drop notes.txt: it is neither a picture (BMP or PNG) nor an object file";
        QTest::newRow("missing file") << QStringList{"nothere.bmp"} << 0 << "Cannot drop nothere.bmp: it is not a file";
        QTest::newRow("folder") << QStringList{"folder"} << 0 << "Cannot drop folder: it is not a file";
        QTest::newRow("no file list") << QStringList{} << 0 << "Only files can be dropped here";
    }
    void dragEnter()
    {
        QFETCH(QStringList, files);
        QFETCH(int, kind);
        QFETCH(QString, status);
        Window w(Group());
        QStringList paths;
        for (const QString& file : files)
            paths << Path(file);
        // A row without files stands for a drag that carries only text. The text is a file name on
        // purpose: it must not be mistaken for a file.
        auto data = files.isEmpty() ? std::make_unique<QMimeData>() : FileList(paths);
        if (files.isEmpty())
            data->setText("a.bmp");
        QCOMPARE(w.tree->OnDragEnter(data.get()), kind != 0);
        QCOMPARE(w.tree->GetDropKind(), kind);
        // A single file is kept in one place and several in another, so at most one of the two is
        // filled. After a refusal both are empty.
        QCOMPARE(w.tree->GetDroppedFilePath(), kind == 1 || kind == 2 ? paths.value(0) : QString());
        QCOMPARE(w.tree->GetDroppedFilePaths(), kind == 3 ? paths : QStringList{});
        // The whole list is compared, so the reason must be said exactly once. Nothing is selected
        // in this window, and so no text of a selection comes before it.
        QCOMPARE(w.host.statusTexts, status.isEmpty() ? QStringList{} : QStringList{status});
        QVERIFY(m_messages->Messages().empty());
    }

    // A picture takes any path, however long; only a template save needs it to fit its record.
    void dropOfAPictureWithALongPath()
    {
        Window w(Group());
        QVERIFY(w.Show());
        auto data = FileList({m_deepPicture});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        // OnDragOver() looks half an item height above the point it is given, so the same amount
        // is added to reach the middle of the intended row.
        QVERIFY(w.tree->OnDragOver(w.RowPoint("images") + QPoint(0, w.tree->GetItemHeight() / 2)));
        w.tree->OnDrop();
        QVERIFY(m_messages->Messages().empty());
        QCOMPARE(w.Sprites(), (QStringList{"deep.bmp", "a.bmp", "Image 1", "Image 2", "Image 3"}));
        QCOMPARE(FromStdPath(w.doc->GetImageList()[0]->GetBitmapPath()), m_deepPicture);
        QCOMPARE(w.host.statusTexts.last(), m_deepPicture);
    }

    void remoteUrlIsRefused()
    {
        Window w(Group());
        QMimeData data;
        // The URL has the name of a picture, but it does not lead to a local file, and so it is
        // refused as early as when the drag enters.
        data.setUrls({QUrl("https://example.invalid/a.bmp")});
        QVERIFY(!w.tree->OnDragEnter(&data));
        QCOMPARE(w.tree->GetDropKind(), 0);
    }

    void dragOverAcceptsOnlyTheFilesGroup_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("accepted");
        // Where the group does not fit, the text names the file and says where its kind would go.
        QTest::addColumn<QString>("status"); // the status bar's text; empty where nothing is said
        const QString picture = "Cannot drop a.bmp here: a picture goes on \"Images\" or one of its sprites";
        const QString object =
            "Cannot drop pkgdrop.dat here: an object file goes on \"Package DATs\" or one of its members";
        QTest::newRow("bitmap over Images") << "a.bmp" << "images" << true << "";
        QTest::newRow("bitmap over a sprite") << "a.bmp" << "img:3" << true << "";
        QTest::newRow("bitmap over Package DATs") << "a.bmp" << "packages" << false << picture;
        QTest::newRow("bitmap over a package") << "a.bmp" << "pkg:0" << false << picture;
        QTest::newRow("bitmap over Binary Data") << "a.bmp" << "binary" << false << picture;
        QTest::newRow("object over Package DATs") << "pkgdrop.dat" << "packages" << true << "";
        QTest::newRow("object over a package") << "pkgdrop.dat" << "pkg:2" << true << "";
        QTest::newRow("object over Images") << "pkgdrop.dat" << "images" << false << object;
        QTest::newRow("object over a sprite") << "pkgdrop.dat" << "img:0" << false << object;
    }
    void dragOverAcceptsOnlyTheFilesGroup()
    {
        QFETCH(QString, file);
        QFETCH(QString, item);
        QFETCH(bool, accepted);
        QFETCH(QString, status);
        Window w(Group());
        QVERIFY(w.Show());
        auto data = FileList({Path(file)});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        QCOMPARE(w.tree->GetItemHeight(), w.tree->visualItemRect(w.Item("binary")).height());
        // The hit test looks half an item height above the pointer.
        const QPoint point = w.RowPoint(item) + QPoint(0, w.tree->GetItemHeight() / 2);
        // The file itself was accepted by OnDragEnter(); this is the second decision, made anew
        // for each position.
        QCOMPARE(w.tree->OnDragOver(point), accepted);
        QCOMPARE(w.host.statusTexts, status.isEmpty() ? QStringList{} : QStringList{status});
        // Said once, however long the pointer moves there.
        QCOMPARE(w.tree->OnDragOver(point + QPoint(1, 0)), accepted);
        QCOMPARE(w.host.statusTexts.size(), status.isEmpty() ? 0 : 1);
        QCOMPARE(w.tree->GetDropTarget(), accepted ? w.Item(item) : nullptr);
        // The drop target is highlighted with the line after it, where the new item goes.
        const CLeftView::TargetMark mark = w.tree->GetTargetMark();
        QCOMPARE(mark.highlighted, accepted ? w.Item(item) : nullptr);
        QCOMPARE(mark.lineItem, accepted ? w.Item(item) : nullptr);
        QCOMPARE(mark.lineBelow, accepted);
    }

    // The file is accepted when the drag enters, as its kind is valid, and then refused at each
    // position, because this document has no group for it.
    void objectFileIsRefusedEverywhereInSmallScenery()
    {
        auto doc = NewDocument(1);
        AddSprite(*doc);
        Window w(std::move(doc));
        QVERIFY(w.Show());
        auto data = FileList({Path("pkgdrop.dat")});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        // Steps of 3 pixels are smaller than any row, so each row and the empty area below them
        // are hit. The refusal has the same text everywhere and is therefore said only once for
        // the whole way.
        for (int y = 0; y < w.tree->viewport()->height(); y += 3)
            QVERIFY2(!w.tree->OnDragOver(QPoint(40, y)), qPrintable(QString("accepted at y = %1").arg(y)));
        QCOMPARE(w.host.statusTexts, QStringList{"Cannot drop pkgdrop.dat: only a scenery group has package DATs"});
    }

    void refusedPositionKeepsTheDropTarget()
    {
        Window w(Group());
        QVERIFY(w.Show());
        auto data = FileList({Path("a.bmp")});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        // A first accepted position sets img:1 as the drop target; the refused ones after it are
        // compared with that.
        QVERIFY(w.tree->OnDragOver(w.RowPoint("img:1") + QPoint(0, w.tree->GetItemHeight() / 2)));
        QCOMPARE(w.tree->GetTargetMark().highlighted, w.Item("img:1"));
        // Half an item height above this point is still below the last row, so the hit test finds
        // no item.
        QVERIFY(!w.tree->OnDragOver(w.RowPoint("below")));
        // Where the drop would be refused nothing is marked, although the target is kept.
        QVERIFY(!w.tree->GetTargetMark().highlighted && !w.tree->GetTargetMark().lineItem);
        QVERIFY(!w.tree->OnDragOver(w.RowPoint("pkg:0") + QPoint(0, w.tree->GetItemHeight() / 2)));
        QVERIFY(!w.tree->GetTargetMark().highlighted);
        // The target is only replaced by another accepted item. The mark is what tells the user
        // that a drop at the present place would not be taken.
        QCOMPARE(w.tree->GetDropTarget(), w.Item("img:1"));
        QVERIFY(w.tree->OnDragOver(w.RowPoint("img:2") + QPoint(0, w.tree->GetItemHeight() / 2)));
        QCOMPARE(w.tree->GetTargetMark().highlighted, w.Item("img:2"));
        // Over a place that takes the file again, the status bar is the selection's again.
        QCOMPARE(w.host.statusTexts.last(), QStringLiteral("Ready"));
        w.tree->OnDragLeave();
        QCOMPARE(w.tree->GetDropKind(), 0);
        QVERIFY(!w.tree->GetTargetMark().highlighted && !w.tree->GetTargetMark().lineItem);
    }

    // newAt is the position the new element is expected at in its own list: 0 when it is dropped
    // on the group item, otherwise one more than the number of the item under it, as img:1 gives
    // 2.
    void drop_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<int>("newAt");
        const QStringList p{"PKGZERO", "PKGONE", "PKGTWO"};
        const QStringList s{"a.bmp", "Image 1", "Image 2", "Image 3"};
        QTest::newRow("bitmap on Images goes first")
            << "b.bmp" << "images" << p << QStringList{"b.bmp", "a.bmp", "Image 1", "Image 2", "Image 3"} << 0;
        QTest::newRow("bitmap on a sprite goes after it")
            << "b.bmp" << "img:1" << p << QStringList{"a.bmp", "Image 1", "b.bmp", "Image 2", "Image 3"} << 2;
        QTest::newRow("PNG on a sprite goes after it")
            << "c.png" << "img:0" << p << QStringList{"a.bmp", "c.png", "Image 1", "Image 2", "Image 3"} << 1;
        QTest::newRow("bitmap on the last sprite goes last")
            << "b.bmp" << "img:3" << p << QStringList{"a.bmp", "Image 1", "Image 2", "Image 3", "b.bmp"} << 4;
        QTest::newRow("object on Package DATs goes first")
            << "pkgdrop.dat" << "packages" << QStringList{"PKGDROP", "PKGZERO", "PKGONE", "PKGTWO"} << s << 0;
        QTest::newRow("object on a package goes after it")
            << "pkgdrop.dat" << "pkg:0" << QStringList{"PKGZERO", "PKGDROP", "PKGONE", "PKGTWO"} << s << 1;
    }
    void drop()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, sprites);
        QFETCH(int, newAt);
        Window w(Group());
        QVERIFY(w.Show());
        auto data = FileList({Path(file)});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        QVERIFY(w.tree->OnDragOver(w.RowPoint(target) + QPoint(0, w.tree->GetItemHeight() / 2)));
        // OnDrop() takes no position: the drop uses the file from OnDragEnter() and the target
        // from the last accepted OnDragOver(), so the three have to be called in this order.
        w.tree->OnDrop();

        QCOMPARE(w.Packages(), packages);
        QCOMPARE(w.Sprites(), sprites);
        QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()), packages);
        QCOMPARE(Window::Texts(w.tree->GetImagesItem()), sprites);
        QVERIFY(w.TreeFollowsLists());
        QVERIFY(w.doc->IsModified());
        QVERIFY(!w.tree->GetDropTarget());
        QVERIFY(m_messages->Messages().empty());
        // The new element is numbered with the count before the drop, wherever it lands, and
        // is selected and shown.
        const bool sprite = !file.endsWith(".dat");
        QTreeWidgetItem* added = w.Item(QString(sprite ? "img:%1" : "pkg:%1").arg(newAt));
        QCOMPARE(w.tree->GetSelectedItem(), added);
        if (sprite) {
            // Four sprites and three packages were there before, so the new one has the number 4
            // or 3. The number is not its position: a bitmap dropped on Images is number 4 at
            // position 0.
            QCOMPARE(w.doc->GetImageList()[static_cast<size_t>(newAt)]->GetNumber(), 4);
            QCOMPARE(w.host.shown.back(), RightViewKind::Sprite);
            QCOMPARE(w.host.ImageView()->GetCurrentImage(), w.tree->SpriteOf(added));
        } else {
            QCOMPARE(w.doc->GetPackageList()[static_cast<size_t>(newAt)]->GetIndex(), 3);
            QCOMPARE(w.host.shown.back(), RightViewKind::PackageHeader);
        }
        QCOMPARE(w.host.statusTexts.last(), Path(file));
    }

    void dropThroughDragEvents()
    {
        Window w(Group());
        QVERIFY(w.Show());
        QWidget* viewport = w.tree->viewport();
        auto data = FileList({Path("b.bmp")});
        // The events are built once for this point and sent to the viewport, which is the widget
        // of a scroll area that receives them.
        const QPoint point = w.RowPoint("img:0") + QPoint(0, w.tree->GetItemHeight() / 2);
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        // The source offers both copying and moving. The tree has to settle on a copy, because a
        // source that is told its files were moved may remove them.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "b.bmp", "Image 1", "Image 2", "Image 3"}));

        // Then two files together, after the same sprite, in the order of their names, as one step.
        auto two = FileList({Path("b.bmp"), Path("a.bmp")});
        QDragEnterEvent again(point, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &again);
        QVERIFY(again.isAccepted());
        QDragMoveEvent moveTwo(point, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &moveTwo);
        QVERIFY(moveTwo.isAccepted());
        QDropEvent droppedTwo(point, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &droppedTwo);
        // The second drop is again on img:0, so its two files stand between the original a.bmp and
        // the b.bmp of the first drop.
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "a.bmp", "b.bmp", "b.bmp", "Image 1", "Image 2", "Image 3"}));
        QCOMPARE(w.host.statusTexts.last(), QString("Added 2 sprites"));
        QVERIFY(w.TreeFollowsLists());
        // One undo removes both files of the second drop and leaves the first drop, which was a
        // step of its own.
        w.doc->Undo();
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "b.bmp", "Image 1", "Image 2", "Image 3"}));
    }

    // Each of these files passes the check when the drag enters and fails only when the drop reads
    // it in full.
    void dropOfUnreadableFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("bitmap") << "broken.bmp" << "images" << "ERROR: Invalid BMP file!";
        QTest::newRow("PNG") << "broken.png" << "images" << "ERROR: Invalid PNG file!";
        QTest::newRow("object file") << "changing.dat" << "packages" << "ERROR: Invalid DAT file!";
    }
    void dropOfUnreadableFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(QString, message);
        const std::vector<uint8_t> data(40, 9);
        // The object file is written whole again for each row, so the check at the drag's start
        // sees a good file even after an earlier row has damaged it.
        Bytes changing = MakeObjectFile(2, "CHANGING", data);
        WriteBytes(ToStdPath(Path("changing.dat")), changing);
        Window w(Group());
        QVERIFY(w.Show());
        auto files = FileList({Path(file)});
        QVERIFY(w.tree->OnDragEnter(files.get()));
        QVERIFY(w.tree->OnDragOver(w.RowPoint(target) + QPoint(0, w.tree->GetItemHeight() / 2)));
        // The object file changes between the drag's start and the drop: its checksum no longer fits.
        SetU32At(changing, kChecksumOffset, U32At(changing, kChecksumOffset) + 1);
        WriteBytes(ToStdPath(Path("changing.dat")), changing);
        w.tree->OnDrop();

        QVERIFY(!m_messages->Messages().empty());
        // The last message is the one compared, because the reading may report a more exact reason
        // before it.
        QCOMPARE(QString::fromStdString(m_messages->Messages().back().text), message);
        QVERIFY(m_messages->Messages().back().kind == MessageKind::Plain);
        // A failed drop has to leave no trace: no entry in either list, no item in the tree, no
        // modified flag.
        QCOMPARE(w.Packages(), (QStringList{"PKGZERO", "PKGONE", "PKGTWO"}));
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "Image 1", "Image 2", "Image 3"}));
        QVERIFY(w.TreeFollowsLists());
        QVERIFY(!w.doc->IsModified());
    }

    // Exporting needs a scenery group in which each sprite has its bitmap file and each package
    // its path. A group without any elements meets this too, which is why the first row is
    // enabled.
    void exportEnabling_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sprite");
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty group") << 7 << "none" << "none" << true;
        QTest::newRow("complete group") << 7 << "bitmap" << "path" << true;
        QTest::newRow("sprite without bitmap file") << 7 << "plain" << "path" << false;
        QTest::newRow("package without path") << 7 << "bitmap" << "no path" << false;
        QTest::newRow("small scenery") << 1 << "none" << "none" << false;
    }
    void exportEnabling()
    {
        QFETCH(int, type);
        QFETCH(QString, sprite);
        QFETCH(QString, package);
        QFETCH(bool, enabled);
        auto doc = NewDocument(type);
        if (sprite != "none")
            AddSprite(*doc, sprite == "bitmap" ? ToStdPath(Path("a.bmp")) : std::string());
        if (package != "none")
            AddPackage(*doc, "PKGDROP ", package == "path" ? ToStdPath(Path("pkgdrop.dat")) : std::string());
        Window w(std::move(doc));
        CCmdUI cmd(ID_FILE_EXPORT);
        w.tree->OnUpdateCommand(cmd);
        QVERIFY(cmd.IsHandled());
        QCOMPARE(cmd.IsEnabled(), enabled);

        // A command that is not the tree's own is left untouched, and OnCommand() returns false
        // for it, so that the caller can offer it to someone else.
        CCmdUI other(ID_EDIT_COPY);
        w.tree->OnUpdateCommand(other);
        QVERIFY(!other.IsHandled());
        QVERIFY(!w.tree->OnCommand(ID_EDIT_COPY));
    }

    void exportRefusals_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("message");
        QTest::newRow("modified") << true << "DAT has been modified.  Please save it before exporting a Zip file.";
        QTest::newRow("never saved as object file")
            << false << "You must save this template as a DAT file before exporting a Zip file";
    }
    void exportRefusals()
    {
        QFETCH(bool, modified);
        QFETCH(QString, message);
        CScriptedFilePrompt prompt;
        // The document is new in both rows and has no file. The row with the flag set therefore
        // also fixes the order of the checks: unsaved changes are reported before the missing
        // file.
        Window w(NewDocument(7));
        w.doc->SetModifiedFlag(modified);
        QVERIFY(w.tree->OnCommand(ID_FILE_EXPORT));
        QCOMPARE(m_messages->Messages().size(), size_t(1));
        QCOMPARE(QString::fromStdString(m_messages->Messages()[0].text), message);
        QVERIFY(m_messages->Messages()[0].kind == MessageKind::Plain);
        // The refusal comes before the user is asked for a file name.
        QVERIFY(prompt.requests.empty());
    }

    void exportPromptsForTheZipAndWritesIt()
    {
        CScriptedFilePrompt prompt;
        auto doc = NewDocument(7);
        // The entry as dropping the file makes it: the export packs the file only while it still
        // holds that object.
        doc->GetPackageList().push_back(ReadPackageObject(ToStdPath(Path("pkgdrop.dat"))));
        // Saving gives the document a file and clears the modified flag; the export is refused
        // without either, as exportRefusals() shows.
        QVERIFY(doc->OnSaveDocument(ToStdPath(Path("my group.dat"))));
        QVERIFY(!doc->IsModified());
        Window w(std::move(doc));
        QVERIFY(QDir(m_dir.path()).mkpath("out"));

        // The script is empty: the prompt is cancelled.
        QVERIFY(w.tree->OnCommand(ID_FILE_EXPORT));
        QCOMPARE(prompt.requests.size(), size_t(1));
        const FilePromptRequest& request = prompt.requests[0];
        QVERIFY(!request.open);
        QCOMPARE(request.filters, QStringList{"Zip Files (*.zip)"});
        QCOMPARE(request.defaultSuffix, QString("zip"));
        // The suggestion is formed from the object file's name: of "my group.dat" the part before
        // the space is left, in capitals.
        QCOMPARE(request.fileName, QString("MY"));
        QCOMPARE(request.initialFolder, w.host.lastDir);
        QVERIFY(request.confirmOverwrite);
        QVERIFY(QDir(Path("out")).isEmpty());

        prompt.answers = {Path("out/pack.zip")};
        QVERIFY(w.tree->OnCommand(ID_FILE_EXPORT));
        // The name was given in small letters and the file is written as PACK.ZIP, while the
        // folder "out" keeps its spelling. The status text further down has the changed name as
        // well.
        QCOMPARE(QDir(Path("out")).entryList(QDir::Files), QStringList{"PACK.ZIP"});
        QVERIFY(QFileInfo(Path("out/PACK.ZIP")).size() > 0);
        QVERIFY(m_messages->Messages().empty());
        // The object file and the one package DAT; the cancelled prompt said nothing.
        QCOMPARE(w.host.statusTexts,
                 QStringList{"Exported 2 files to " + QDir::toNativeSeparators(Path("out/PACK.ZIP"))});

        // An archive that cannot be written is not reported as exported.
        prompt.answers = {Path("no-such-folder/pack.zip")};
        QVERIFY(w.tree->OnCommand(ID_FILE_EXPORT));
        QVERIFY(!m_messages->Messages().empty());
        // The count is still the one from the successful export, so the failure was reported as a
        // message and not in the status bar.
        QCOMPARE(w.host.statusTexts.size(), 1);
    }

    void longNamesScrollSideways()
    {
        // At 124 characters the name is within the usual limit of a file name and much wider than
        // the 200 pixels given to the tree.
        const QString longName = QString(120, u'w') + QStringLiteral(".bmp");
        QVERIFY(QFile::copy(Path("a.bmp"), Path(longName)));
        auto doc = Group();
        AddSprite(*doc, ToStdPath(Path(longName)));
        Window w(std::move(doc));
        w.tree->resize(200, 400);
        QVERIFY(w.Show());
        QTreeWidgetItem* item = w.Item("img:4");
        QCOMPARE(item->text(0), longName);
        // The width of the column is settled in the event loop after the window is shown, so the
        // scroll bar is waited for.
        QTRY_VERIFY(w.tree->horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(w.tree->horizontalScrollBar()->isVisible());
        // The whole text fits in its row, nothing is elided.
        const QRect row = w.tree->visualItemRect(item);
        QVERIFY(row.width() > w.tree->fontMetrics().horizontalAdvance(longName));
        // Every row reaches across the visible width: the hit tests find a short item at the far
        // right as well.
        const QRect binary = w.tree->visualItemRect(w.Item("binary"));
        // Two pixels inside the right edge of the view, far beyond the end of the text "Binary
        // Data".
        QCOMPARE(w.tree->itemAt(QPoint(w.tree->viewport()->width() - 2, binary.center().y())), w.Item("binary"));
        // Scrolled to the end, the row of the long name still ends inside the column.
        w.tree->horizontalScrollBar()->setValue(w.tree->horizontalScrollBar()->maximum());
        QVERIFY(w.tree->visualItemRect(item).right() <= w.tree->viewport()->width() + 1);
    }

    // A name the pane cuts off shows whole as the item's tooltip; a name that fits has none.
    void cutOffNamesHaveTooltips()
    {
        const QString longName = QString(60, u'w') + QStringLiteral(".bmp");
        // QFile::copy() does not overwrite, so a file that is already there is accepted as well.
        QVERIFY(QFile::copy(Path("a.bmp"), Path(longName)) || QFile::exists(Path(longName)));
        auto doc = Group();
        AddSprite(*doc, ToStdPath(Path(longName)));
        Window w(std::move(doc));
        w.tree->resize(160, 400);
        QVERIFY(w.Show());
        // Asks for the tooltip of one item without waiting for the pointer to rest: the help event
        // is sent directly. A tooltip from the call before has to be gone first, or its text would
        // be taken for this item's; if it stays, the text returned fits no expectation and the
        // check fails.
        const auto tooltipAt = [&w](const QString& item) -> QString {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("(a tooltip stays)");
            const QPoint point = w.RowPoint(item);
            QHelpEvent help(QEvent::ToolTip, point, w.tree->viewport()->mapToGlobal(point));
            QApplication::sendEvent(w.tree->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tooltipAt("img:4"), longName);
        QCOMPARE(tooltipAt("img:0"), QString());
        QCOMPARE(tooltipAt("binary"), QString());
        // Scrolled to the end, the long name is still cut at its start.
        w.tree->horizontalScrollBar()->setValue(w.tree->horizontalScrollBar()->maximum());
        QCOMPARE(tooltipAt("img:4"), longName);
        QToolTip::hideText();
    }

    void savePictureSavesTheSelectedSprite()
    {
        CScriptedFilePrompt prompt;
        Window w(Group());
        QVERIFY(w.Show());
        // Asks the tree anew at each call. Both conditions are needed, as a command that the tree
        // did not answer for must not pass as enabled.
        auto enabled = [&w] {
            CCmdUI state(ID_EDIT_SAVE_PICTURE);
            w.tree->OnUpdateCommand(state);
            return state.IsHandled() && state.IsEnabled();
        };
        w.tree->setCurrentItem(w.Item("binary"));
        QVERIFY(!enabled());
        w.tree->setCurrentItem(w.Item("img:0"));
        QVERIFY(enabled());

        prompt.answers.push_back(Path("saved.png"));
        QVERIFY(w.tree->OnCommand(ID_EDIT_SAVE_PICTURE));
        QCOMPARE(prompt.requests.size(), size_t(1));
        QCOMPARE(prompt.requests[0].title, QString("Save Picture As"));
        // The suggested name is the sprite's own with the ending of the new format: a.bmp becomes
        // a.png.
        QCOMPARE(prompt.requests[0].fileName, QString("a.png"));
        QFile saved(Path("saved.png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The eight bytes with which each PNG file begins show that a picture in that format was
        // written, and not a copy of the bitmap.
        QCOMPARE(saved.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QVERIFY(m_messages->Messages().empty());

        // A sprite that another window on the document deleted is not saved.
        std::unique_ptr<CRctImage> taken = std::move(w.doc->GetImageList()[0]);
        w.doc->GetImageList().erase(w.doc->GetImageList().begin());
        QVERIFY(!enabled());
        QVERIFY(w.tree->OnCommand(ID_EDIT_SAVE_PICTURE));
        // The count is unchanged, so the user was not asked for a file.
        QCOMPARE(prompt.requests.size(), size_t(1));
    }

    // Two windows on one document: each tree follows what the other does and what Undo and Redo
    // do, and a tree whose selected item goes selects the next one.
    void treesOfOneDocumentFollowEachOther()
    {
        Window w(Group());
        QVERIFY(w.Show());
        // The second host and tree are declared after w, so they are destroyed before the document
        // that w owns. The tree again comes after its host, in the same order as in Window.
        FakeViewHost otherHost(w.doc.get());
        CLeftView other;
        other.SetDocument(w.doc.get());
        other.SetHost(&otherHost);
        other.OnInitialUpdate();
        // True when both trees show what the document holds. The second tree is compared by its
        // texts here; the loop at the end compares its elements as well.
        const auto same = [&] {
            return Window::Texts(other.GetImagesItem()) == w.Sprites() &&
                   Window::Texts(other.GetPackageDatsItem()) == w.Packages() && w.TreeFollowsLists();
        };
        // Image 2 is selected in both trees and deleted through the first one. The second must
        // then move its selection on by itself, to Image 3, which has taken position 2.
        other.setCurrentItem(other.GetImagesItem()->child(2));

        w.tree->setCurrentItem(w.Item("img:2"));
        QTest::keyClick(w.tree.get(), Qt::Key_Delete);
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "Image 1", "Image 3"}));
        QVERIFY(same());
        QCOMPARE(other.GetSelectedItem()->text(0), QString("Image 3"));
        QCOMPARE(other.SpriteOf(other.GetSelectedItem()), w.doc->GetSprite(2));

        QVERIFY(w.doc->Undo());
        QCOMPARE(w.Sprites(), (QStringList{"a.bmp", "Image 1", "Image 2", "Image 3"}));
        QVERIFY(same());

        // A delete in the other window, undone, redone and undone again.
        other.setCurrentItem(other.GetPackageDatsItem()->child(0));
        QTest::keyClick(&other, Qt::Key_Delete);
        QCOMPARE(w.Packages(), (QStringList{"PKGONE", "PKGTWO"}));
        QVERIFY(same());
        // Undo puts the package back, Redo has to find it again to remove it, and the last Undo
        // restores it once more. This works only if the steps look the element up anew each time.
        QVERIFY(w.doc->Undo());
        QVERIFY(w.doc->Redo());
        QVERIFY(w.doc->Undo());
        QCOMPARE(w.Packages(), (QStringList{"PKGZERO", "PKGONE", "PKGTWO"}));
        QVERIFY(same());
        // Each change was undone, so the document is back at its unmodified state.
        QVERIFY(!w.doc->IsModified());
        // Every item stands for the element at its place, found by its id.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(other.PackageOf(other.GetPackageDatsItem()->child(i)), w.doc->GetPackageList()[size_t(i)].get());
    }

    // A package DAT and a sprite whose files were missing when their template was opened: their
    // own image and text, the file named in the status bar, and Locate (Edit menu and the item's
    // context menu) points them at files.
    void missingItemsAreLocated()
    {
        CScriptedFilePrompt prompt;
        auto doc = Group();
        const QString lostDat = Path("lost/b2.dat");
        const QString lostBmp = Path("lost/gone.bmp");
        // The problems are set before the window is made, so the tree finds them when it is first
        // filled, as after opening a template.
        doc->GetPackageList()[1]->SetFileProblem(ToStdPath(lostDat), ItemFileState::Missing);
        QVERIFY(doc->GetImageList()[1]->SetFileProblem(ToStdPath(lostBmp), ItemFileState::Missing));
        Window w(std::move(doc));
        QVERIFY(w.Show());
        auto enabled = [&w] {
            CCmdUI state(ID_EDIT_LOCATE);
            w.tree->OnUpdateCommand(state);
            return state.IsHandled() && state.IsEnabled();
        };
        const qint64 missing = CLeftView::TreeIcon(CLeftView::MissingItem).cacheKey();
        // A missing package is listed under its file's name, not under the object name PKGONE that
        // it has in the document.
        QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()), (QStringList{"PKGZERO", "b2.dat", "PKGTWO"}));
        QCOMPARE(w.Item("pkg:1")->icon(0).cacheKey(), missing);
        QCOMPARE(w.Item("img:1")->text(0), QString("gone.bmp"));
        QCOMPARE(w.Item("img:1")->icon(0).cacheKey(), missing);
        QCOMPARE(w.Item("img:0")->icon(0).cacheKey(), CLeftView::TreeIcon(CLeftView::OrangeDiamond).cacheKey());

        // Only a missing item is located, and only its context menu offers it.
        auto locateOf = [](const QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toUInt() == ID_EDIT_LOCATE)
                    return action;
            return nullptr;
        };
        // Root items, items with a file and items that never had one: none of these is missing.
        // The menu still has to exist for each of them, only without the Locate entry.
        for (const char* item : {"binary", "packages", "pkg:0", "pkg:2", "img:0", "img:2"}) {
            w.tree->setCurrentItem(w.Item(item));
            QVERIFY2(!enabled(), item);
            const std::unique_ptr<QMenu> menu = w.tree->CreateItemMenu(w.Item(item));
            QVERIFY2(menu && !locateOf(*menu), item);
        }
        w.tree->setCurrentItem(w.Item("img:1"));
        QCOMPARE(w.host.statusTexts.last(), "missing: " + lostBmp);
        QVERIFY(enabled());
        // The menu is kept beyond the two failed attempts, and its action is triggered further
        // down, when the sprite is still missing.
        const std::unique_ptr<QMenu> menu = w.tree->CreateItemMenu(w.Item("img:1"));
        QVERIFY(menu && locateOf(*menu));
        QCOMPARE(locateOf(*menu)->text(), QString("&Locate..."));

        // Cancelled, and then a file that does not read: the sprite stays missing.
        QVERIFY(w.tree->OnCommand(ID_EDIT_LOCATE));
        QCOMPARE(prompt.requests.size(), size_t(1));
        QCOMPARE(prompt.requests[0].title, QString("Locate gone.bmp"));
        QCOMPARE(prompt.requests[0].fileName, QString("gone.bmp"));
        QCOMPARE(prompt.requests[0].filters.value(0), QString("Pictures (*.bmp *.png)"));
        QVERIFY(prompt.requests[0].open);
        // The 24-bit picture gives two messages, the exact reason and then the general one. The
        // sprite keeps its missing state and the document stays unmodified, so the user can try
        // again.
        prompt.answers.push_back(Path("rgb.bmp"));
        w.tree->OnCommand(ID_EDIT_LOCATE);
        QCOMPARE(m_messages->Plain(),
                 (std::vector<std::string>{"Bitmap does not have a 256-color palette!", "ERROR: Invalid BMP file!"}));
        QVERIFY(w.doc->GetImageList()[1]->IsMissing());
        QCOMPARE(w.Item("img:1")->icon(0).cacheKey(), missing);
        QVERIFY(!w.doc->IsModified());

        // The context menu's Locate.
        prompt.answers.push_back(Path("b.bmp"));
        // The action acts on the item the menu was made for, which is also the selected one.
        locateOf(*menu)->trigger();
        QVERIFY(!w.doc->GetImageList()[1]->IsMissing());
        QCOMPARE(w.Item("img:1")->text(0), QString("b.bmp"));
        QCOMPARE(w.Item("img:1")->icon(0).cacheKey(), CLeftView::TreeIcon(CLeftView::OrangeDiamond).cacheKey());
        QCOMPARE(w.host.statusTexts.last(), Path("b.bmp"));
        QCOMPARE(w.host.ImageView()->GetCurrentImage(), w.doc->GetImageList()[1].get());
        QVERIFY(w.doc->IsModified());
        // Once found, the sprite is no longer missing, and the command is disabled for it.
        QVERIFY(!enabled());

        w.tree->setCurrentItem(w.Item("pkg:1"));
        QCOMPARE(w.host.statusTexts.last(), "missing: " + lostDat);
        prompt.answers.push_back(Path("pkgdrop.dat"));
        QVERIFY(w.tree->OnCommand(ID_EDIT_LOCATE));
        QCOMPARE(prompt.requests.back().filters.value(0), QString("DAT Files (*.dat)"));
        QCOMPARE(Window::Texts(w.tree->GetPackageDatsItem()), (QStringList{"PKGZERO", "PKGDROP", "PKGTWO"}));
        QCOMPARE(w.Item("pkg:1")->icon(0).cacheKey(), CLeftView::TreeIcon(CLeftView::MagentaDiamond).cacheKey());
        QCOMPARE(w.host.statusTexts.last(), Path("pkgdrop.dat"));
        // Both missing elements have been pointed at files by now, so none is left in the
        // document.
        QVERIFY(!w.doc->HasMissingItems());
        QVERIFY(w.TreeFollowsLists());
    }

    // Saves pictures of the tree for looking at: at rest, during a move and during a drop. Only
    // the saving is checked, not what the pictures show. The files lie in the system's temporary
    // folder under fixed names, so each run replaces those of the run before.
    void screenshot()
    {
        auto doc = Group();
        doc->GetPackageList()[1]->SetFileProblem(ToStdPath(Path("lost/b2.dat")), ItemFileState::Missing);
        QVERIFY(doc->GetImageList()[2]->SetFileProblem(ToStdPath(Path("lost/gone.bmp")), ItemFileState::Missing));
        Window w(std::move(doc));
        QVERIFY(w.Show());
        w.tree->resize(220, 260);
        w.tree->setCurrentItem(w.Item("img:0"));
        const QImage image = w.tree->grab().toImage();
        QVERIFY(!image.isNull());
        const QString file = QDir::temp().filePath("corvane-views-tree.png");
        QVERIFY(image.save(file));
        qInfo("tree screenshot: %s", qPrintable(file));

        // A sprite on its way above Image 1, and a bitmap over Image 2.
        w.tree->OnBeginDrag(w.Item("img:3"), w.RowPoint("img:3"));
        w.tree->OnMouseMove(w.RowPoint("img:1") - QPoint(0, 10));
        const QString moving = QDir::temp().filePath("corvane-views-tree-move.png");
        QVERIFY(w.tree->grab().toImage().save(moving));
        // Ends the drag far outside the window, so that nothing is moved before the next picture
        // is taken.
        w.tree->OnLButtonUp(QPoint(-20000, -20000));
        auto data = FileList({Path("b.bmp")});
        QVERIFY(w.tree->OnDragEnter(data.get()));
        QVERIFY(w.tree->OnDragOver(w.RowPoint("img:2") + QPoint(0, w.tree->GetItemHeight() / 2)));
        const QString dropping = QDir::temp().filePath("corvane-views-tree-drop.png");
        QVERIFY(w.tree->grab().toImage().save(dropping));
        w.tree->OnDragLeave();
        qInfo("tree screenshots while moving and dropping: %s, %s", qPrintable(moving), qPrintable(dropping));
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc file has to be included
// after the class, because a class with Q_OBJECT that is defined in a source file has its
// generated code there.
QTEST_MAIN(LeftViewTest)
#include "CLeftViewTest.moc"
