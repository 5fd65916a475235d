// The small scenery panel: each field a step of the document's history, named for it, and the
// preview's tint.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "checks/ObjectIndex.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Messages.h"
#include "hexedit/CSmallSceneryPanel.h"
#include "sprites/GamePalette.h"
#include "support/CRecordingSink.h"
#include "support/CTempDir.h"
#include "support/FixtureFiles.h"

namespace {

// One edit of the panel and what it must leave behind: step is the name the history shows for the
// undo, and bytes are what the document's fixed data must hold from offset on.
struct FieldCase {
    const char* name;
    std::function<void(CSmallSceneryPanel&)> edit;
    const char* step;
    size_t offset;
    std::vector<uint8_t> bytes;
};

// The test rows hold pointers into this vector, so it is a static that is built once and lives
// until the program ends.
const std::vector<FieldCase>& FieldCases()
{
    // Values of several bytes are stored with the low byte first: -2 is 0xFFFE and so FE FF. The
    // rows at 0x06 are bits of one 32-bit value: flag 19 is 0x00080000, which gives 00 00 08 00,
    // and each of these rows expects bit 0 to be set as well, hence 01 00 08 00.
    static const std::vector<FieldCase> cases = {
        {"removal price",
         [](CSmallSceneryPanel& p) { p.GetRemovalPrice()->setValue(-2); },
         "Set Removal Price",
         0x0E,
         {0xFE, 0xFF}},
        {"cursor",
         [](CSmallSceneryPanel& p) {
             // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal
             // is sent by hand.
             p.GetCursor()->setCurrentIndex(8);
             emit p.GetCursor()->activated(8);
         },
         "Set Cursor",
         0x0B,
         {8}},
        {"shape",
         [](CSmallSceneryPanel& p) {
             p.GetShape()->setCurrentIndex(2);
             emit p.GetShape()->activated(2);
         },
         "Set Shape",
         0x06,
         {0x01, 0x00, 0x00, 0x02}},
        {"diagonal", [](CSmallSceneryPanel& p) { p.GetDiagonal()->click(); }, "Set Shape", 0x06, {0x01, 0x01, 0, 0}},
        {"flag",
         [](CSmallSceneryPanel& p) { p.GetFlag(19)->click(); },
         "Change Has a secondary colour",
         0x06,
         {0x01, 0x00, 0x08, 0x00}},
        {"animation mask",
         [](CSmallSceneryPanel& p) { p.GetAnimationMask()->setValue(0x0102); },
         "Set Animation Mask",
         0x16,
         {0x02, 0x01}},
        {"frame offsets",
         [](CSmallSceneryPanel& p) {
             // setText does not send editingFinished, so it is sent here. The row looks at the
             // flag value alone, where entering offsets sets bit 15: 0x8000 is 80 in the second
             // byte.
             p.GetFrameOffsets()->setText(QStringLiteral("0, 2,1"));
             emit p.GetFrameOffsets()->editingFinished();
         },
         "Set Frame Offsets",
         0x06,
         {0x01, 0x80, 0x00, 0x00}},
    };
    return cases;
}

} // namespace

// QFETCH and addColumn need the pointer type known to Qt's meta types. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(const FieldCase*)

class CSmallSceneryPanelTest : public QObject {
    Q_OBJECT

    CRecordingSink m_sink;
    std::unique_ptr<CPLOVEXDoc> m_doc;
    // Bound to the document by plain pointer, so it is declared after m_doc and is destroyed
    // before it.
    std::unique_ptr<CSmallSceneryPanel> m_panel;

private slots:
    // Qt runs this before each test function and each data row, so every row starts from a new
    // document with an empty history. The chooser has to be set before OnNewDocument, which takes
    // the object type from it; type 1 gives the small scenery that enables the panel.
    void init()
    {
        m_sink.Clear();
        CPLOVEXDoc::SetNewTypeChooser([] { return 1; });
        m_doc = std::make_unique<CPLOVEXDoc>();
        QVERIFY(m_doc->OnNewDocument());
        m_panel = std::make_unique<CSmallSceneryPanel>();
        m_panel->Bind(m_doc.get(), nullptr);
        QVERIFY(m_panel->isEnabled());
    }
    // Runs after a failed test too, so the chooser does not leak into the next one. The panel goes
    // before the document it is bound to.
    void cleanup()
    {
        m_panel.reset();
        m_doc.reset();
        CPLOVEXDoc::SetNewTypeChooser(nullptr);
    }

    void eachFieldIsOneNamedStep_data()
    {
        QTest::addColumn<const FieldCase*>("row");
        for (const FieldCase& row : FieldCases())
            QTest::newRow(row.name) << &row;
    }
    void eachFieldIsOneNamedStep()
    {
        QFETCH(const FieldCase*, row);
        // The 28 bytes are the whole fixed data of this type, so the comparison after the undo
        // also catches an edit that touched bytes outside the row's own range.
        const std::vector<uint8_t> before(m_doc->GetFixedData(), m_doc->GetFixedData() + 28);
        row->edit(*m_panel);
        QCOMPARE(m_doc->GetHistory().GetUndoName(), std::string(row->step));
        QCOMPARE(std::vector<uint8_t>(m_doc->GetFixedData() + row->offset,
                                      m_doc->GetFixedData() + row->offset + row->bytes.size()),
                 row->bytes);
        QVERIFY(m_doc->Undo());
        QCOMPARE(std::vector<uint8_t>(m_doc->GetFixedData(), m_doc->GetFixedData() + 28), before);
        // One undo has emptied the history, which proves that the edit made a single step.
        QVERIFY(!m_doc->GetHistory().CanUndo());
        QVERIFY(m_sink.Messages().empty());
    }

    void refusedTextChangesNothing()
    {
        // Two inputs are refused, a list with an item that is no number and a name of 11
        // characters where an object name has eight; each gives one error and no step.
        m_panel->GetFrameOffsets()->setText(QStringLiteral("1,x"));
        emit m_panel->GetFrameOffsets()->editingFinished();
        m_panel->GetGroup()->setEditText(QStringLiteral("TOOLONGNAME"));
        emit m_panel->GetGroup()->lineEdit()->editingFinished();
        QVERIFY(!m_doc->GetHistory().CanUndo());
        QCOMPARE(m_sink.Errors().size(), size_t{2});
        // The fields show the document again.
        QCOMPARE(m_panel->GetFrameOffsets()->text(), QString());
        QCOMPARE(m_panel->GetGroup()->currentText(), QString());

        // After a refusal the field still takes a valid name, and both the document and the field
        // show it in capitals.
        m_panel->GetGroup()->setEditText(QStringLiteral("scgpark"));
        emit m_panel->GetGroup()->lineEdit()->editingFinished();
        QCOMPARE(SceneryGroupName(m_doc->GetSceneryGroupHeader()), std::string("SCGPARK"));
        QCOMPARE(m_doc->GetHistory().GetUndoName(), std::string("Set Primary Group"));
        QCOMPARE(m_panel->GetGroup()->currentText(), QStringLiteral("SCGPARK"));
    }

    // A pixel of the primary remap takes the picked ramp's shade; other pixels keep their colour.
    void previewTintsThePrimaryRemap()
    {
        auto sprite = std::make_unique<CRctImage>(0);
        // The first pixel is shade 6, counted from 0, of the primary remap colours that start at
        // 243. The second, 100, lies outside them and must come through untouched.
        const uint8_t pixels[] = {243 + 6, 100};
        QVERIFY(sprite->SetData(pixels, sizeof pixels));
        sprite->width = 2;
        sprite->height = 1;
        sprite->flags = 1;
        m_doc->GetImageList().push_back(std::move(sprite));
        // The ramps start at palette entry 10 and have 12 shades each, so shade 6 is entry 16 for
        // ramp 0 and entry 76 for ramp 5.
        for (int ramp : {0, 5}) {
            m_panel->GetRemapColour()->setCurrentIndex(ramp);
            const QImage shown = m_panel->GetPreview(0)->pixmap().toImage();
            // The sprite stands at the tile's centre (48, 96).
            const PaletteColour& shade = kGamePalette[static_cast<size_t>(10 + 12 * ramp + 6)];
            QCOMPARE(QColor(shown.pixel(48, 96)), QColor(shade.red, shade.green, shade.blue));
            const PaletteColour& plain = kGamePalette[100];
            QCOMPARE(QColor(shown.pixel(49, 96)), QColor(plain.red, plain.green, plain.blue));
        }
    }

    // The installed groups are offered by name; one picked is a step.
    void installedGroupsAreOffered()
    {
        CTempDir folder;
        // The folder holds a group and an object of another type; the list must offer the group
        // alone, hence the count of 1 below.
        WriteBytes(folder / "SCGTREES.DAT", MakeObjectFile(0x07, "SCGTREES", MakeGroupData(Bytes(270, 0), {}, {}, {})));
        WriteBytes(folder / "ROSE.DAT", MakePackageFile(1, "ROSE    "));
        m_panel->Bind(m_doc.get(), CObjectIndex::Build({folder.Path().string()}));
        QCOMPARE(m_panel->GetGroup()->count(), 1);
        QCOMPARE(m_panel->GetGroup()->itemText(0), QStringLiteral("SCGTREES"));
        m_panel->GetGroup()->setCurrentIndex(0);
        emit m_panel->GetGroup()->activated(0);
        QCOMPARE(SceneryGroupName(m_doc->GetSceneryGroupHeader()), std::string("SCGTREES"));
        QCOMPARE(m_doc->GetHistory().GetUndoName(), std::string("Set Primary Group"));
    }

    void anotherTypeLeavesThePanelEmpty()
    {
        // The panel was enabled by the document from init, so this shows that Bind decides again
        // for each document it is given.
        CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
        CPLOVEXDoc group;
        QVERIFY(group.OnNewDocument());
        m_panel->Bind(&group, nullptr);
        QVERIFY(!m_panel->isEnabled());
    }
};

QTEST_MAIN(CSmallSceneryPanelTest)
#include "CSmallSceneryPanelTest.moc"
