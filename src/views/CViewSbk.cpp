#include "views/CViewSbk.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "document/CPLOVEXDoc.h"
#include "framework/GameText.h"
#include "uibase/CCmdUI.h"
#include "uibase/CommandIds.h"
#include "uibase/IViewHost.h"
#include "views/CGameTextValidator.h"

namespace {

// Each slot is named after the language the games show it to; slots 12, 14 and 15 are shown to
// no one.
const char* const kLanguageLabels[CViewSbk::kLanguages] = {
    "UK English", "US English", "Francais", "Deutsch",
    "Espanol",    "Italiano",   "Dutch",    "Swedish",
    "Japanese",   "Korean",     "Chinese (Simplified)", "Chinese (Traditional)",
    "Unused",     "Portuguese (Brazil)",    "Unused",   "Unused",
};

// Rows of the form in dialog units; the label column grows to its longest label.
constexpr int kLabelLeftDlu = 4;
constexpr int kLabelWidthDlu = 40;
constexpr int kFieldLeftDlu = 45;
constexpr int kFieldWidthDlu = 175;
constexpr int kRowHeightDlu = 13;

// Fonts that draw the scripts of slots 8 to 11 (Japanese, Korean, simplified and traditional
// Chinese), in the shapes of that language; Debian's Noto CJK first, then those of other systems.
const QStringList kCjkFamilies[4] = {
    {"Noto Sans CJK JP", "Source Han Sans JP", "Yu Gothic UI", "Meiryo UI", "Hiragino Sans"},
    {"Noto Sans CJK KR", "Source Han Sans KR", "Malgun Gothic", "Apple SD Gothic Neo"},
    {"Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei UI", "PingFang SC"},
    {"Noto Sans CJK TC", "Source Han Sans TC", "Microsoft JhengHei UI", "PingFang TC"},
};

// The form's font first, so that Latin text looks as in every other field, then the CJK fonts
// with the slot's own language first. Missing families are skipped and the system's font
// fallback does the rest.
QFont FieldFont(const QFont& base, int language)
{
    QStringList families{base.family()};
    if (language >= 8 && language <= 11)
        families << kCjkFamilies[language - 8];
    for (const QStringList& group : kCjkFamilies)
        for (const QString& family : group)
            if (!families.contains(family))
                families << family;
    QFont font = base;
    font.setFamilies(families);
    return font;
}

QString LocaleToolTip(int language)
{
    const std::string_view locale = GameTextLocale(static_cast<unsigned>(language));
    return locale.empty() ? QStringLiteral("not used by OpenRCT2")
                          : QString::fromLatin1(locale.data(), static_cast<qsizetype>(locale.size()));
}

} // namespace

QString CViewSbk::LanguageLabel(int language)
{
    return language >= 0 && language < kLanguages ? QString::fromLatin1(kLanguageLabels[language]) : QString();
}

CViewSbk::CViewSbk(QWidget* parent) : CFormView(QSize(226, 236), parent)
{
    // The fields move right by as much as the longest label needs beyond its 40 units.
    const QFontMetrics metrics(GetForm()->font());
    int labelWidthPx = DluToPxX(kLabelWidthDlu);
    for (int n = 0; n < kLanguages; ++n)
        labelWidthPx = std::max(labelWidthPx, metrics.horizontalAdvance(LanguageLabel(n)) + 2);
    const int shiftPx = labelWidthPx - DluToPxX(kLabelWidthDlu);
    for (int n = 0; n < kLanguages; ++n) {
        const int y = 5 + 14 * n;
        auto* label = new QLabel(LanguageLabel(n), GetForm());
        label->setGeometry(DluRect(kLabelLeftDlu, y, kLabelWidthDlu, kRowHeightDlu).adjusted(0, 0, shiftPx, 0));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setToolTip(LocaleToolTip(n));

        const int id = kFirstEditId + n;
        auto* field = new QLineEdit(GetForm());
        field->setObjectName(QStringLiteral("edit%1").arg(id));
        field->setGeometry(DluRect(kFieldLeftDlu, y, kFieldWidthDlu, kRowHeightDlu).translated(shiftPx, 0));
        field->setFont(FieldFont(GetForm()->font(), n));
        // A text in a file may be longer than a line edit takes by default; cut there, an edit of
        // the field would lose the part it never showed.
        field->setMaxLength(std::numeric_limits<int>::max());
        field->setToolTip(LocaleToolTip(n));
        auto* validator = new CGameTextValidator(static_cast<unsigned>(n), field);
        field->setValidator(validator);
        connect(validator, &CGameTextValidator::Refused, this, [this, n](char32_t c) { ShowRefusal(n, c); });
        label->setBuddy(field);
        // textEdited comes from the user only (typing, cut, paste, undo), never from setText.
        connect(field, &QLineEdit::textEdited, this, [this, id] { OnLanguageTextUpdate(id); });
        field->installEventFilter(this);
        m_fields[n] = field;
        m_validators[n] = validator;
    }
    // The form keeps its margin to the right of the fields.
    EnsureFormCovers(m_fields[kLanguages - 1]->geometry(), DluToPxX(226) - DluToPxX(kFieldLeftDlu + kFieldWidthDlu));
}

void CViewSbk::ShowRefusal(int language, char32_t character)
{
    if (IViewHost* host = GetHost())
        host->SetStatusText(QStringLiteral("'%1' cannot be stored in %2")
                                .arg(QString::fromStdString(GameTextCharToUtf8(character)), LanguageLabel(language)));
}

void CViewSbk::PasteFirstLine(QLineEdit* field)
{
    // A paste is a step of its own.
    m_stepOfItsOwn = true;
    PasteFirstLineOf(field);
    m_stepOfItsOwn = false;
}

void CViewSbk::PasteFirstLineOf(QLineEdit* field)
{
    const QString clip = QApplication::clipboard()->text();
    const auto lineBreak = std::find_if(clip.begin(), clip.end(), CGameTextValidator::IsLineBreak);
    if (lineBreak == clip.end()) {
        field->paste();
        return;
    }
    // A single-line field takes the text up to its first line break. Nothing to insert and no
    // selection to replace leaves the field as it is.
    const QString firstLine = clip.left(lineBreak - clip.begin());
    if (!firstLine.isEmpty() || field->hasSelectedText())
        field->insert(firstLine);
}

namespace {

// The keys of Undo and Redo in the menu, which a field would otherwise take for its own undo.
bool IsHistoryKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    return (ctrl && (key->key() == Qt::Key_Z || key->key() == Qt::Key_Y)) ||
           (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key->key() == Qt::Key_Z) ||
           (modifiers == Qt::AltModifier && key->key() == Qt::Key_Backspace) || key->matches(QKeySequence::Undo) ||
           key->matches(QKeySequence::Redo);
}

} // namespace

bool CViewSbk::eventFilter(QObject* watched, QEvent* event)
{
    const bool isField = std::find(m_fields.begin(), m_fields.end(), watched) != m_fields.end();
    if (isField && event->type() == QEvent::FocusOut)
        m_typingSession = 0;
    if (isField && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        IsHistoryKey(static_cast<QKeyEvent*>(event))) {
        // Left to the menu's shortcuts; a key press that still arrives changes nothing.
        event->ignore();
        return true;
    }
    if (isField && event->type() == QEvent::ContextMenu) {
        ShowFieldMenu(static_cast<QLineEdit*>(watched), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return CFormView::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const auto found = std::find(m_fields.begin(), m_fields.end(), watched);
    if (found == m_fields.end() || (*found)->isReadOnly())
        return CFormView::eventFilter(watched, event);
    if (keyEvent->matches(QKeySequence::Paste)) {
        PasteFirstLine(*found);
        return true;
    }
    // Shift+Delete is Cut: with nothing selected it changes nothing, not even the modified flag.
    if ((key != Qt::Key_Backspace && key != Qt::Key_Delete) || keyEvent->matches(QKeySequence::Cut))
        return CFormView::eventFilter(watched, event);
    // Deleting counts as a change even where there is nothing to delete: the document is marked
    // modified all the same.
    QLineEdit* field = *found;
    const QString before = field->text();
    static_cast<QObject*>(field)->event(event);
    if (field->text() == before)
        OnLanguageTextUpdate(kFirstEditId + static_cast<int>(found - m_fields.begin()));
    return true;
}

void CViewSbk::ShowFieldMenu(QLineEdit* field, const QPoint& globalPos)
{
    // The field's own menu, but Undo and Redo are the document's: the field's own undo would
    // only make another step of its own.
    std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    CPLOVEXDoc* document = GetDocument();
    // Newer toolkits name the actions; older ones are known by their text.
    const auto is = [](const QAction* action, const char* name, const char* text) {
        return action->objectName() == QLatin1String(name) ||
               action->text().section(u'\t', 0, 0).remove(u'&') == QLatin1String(text);
    };
    for (QAction* action : menu->actions()) {
        const bool undo = is(action, "edit-undo", "Undo");
        if (!undo && !is(action, "edit-redo", "Redo"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        action->setEnabled(document && (undo ? document->GetHistory().CanUndo() : document->GetHistory().CanRedo()));
        connect(action, &QAction::triggered, this, [document, undo] { (void)(undo ? document->Undo() : document->Redo()); });
    }
    menu->exec(globalPos);
}

QLineEdit* CViewSbk::FocusedEdit() const
{
    // The field with the focus, or the one that had it before a menu took the keyboard.
    return qobject_cast<QLineEdit*>(GetFocusControl());
}

void CViewSbk::OnInitialUpdate()
{
    m_block = nullptr;
    if (GetTag() == 1 && GetDocument())
        m_block = &std::as_const(*GetDocument()).GetStringBlock(1);
    m_subscription.Attach(m_block ? GetDocument() : nullptr,
                          [this](const DocumentChange& change) { OnDocumentChange(change); });
    LoadTexts();
    WriteFields();
}

void CViewSbk::OnDocumentChange(const DocumentChange& change)
{
    using What = DocumentChange::What;
    if (m_applying || !(change.what == What::Reloaded || (change.what == What::TextChanged && change.block == 1)))
        return;
    // An undo, a redo or another window changed the texts.
    m_typingSession = 0;
    LoadTexts();
    WriteFields();
}

TypingSession CViewSbk::SessionFor(int n)
{
    if (m_stepOfItsOwn) {
        m_stepOfItsOwn = false;
        m_typingSession = 0;
        return 0;
    }
    if (m_typingSession == 0 || n != m_typingField || !m_sinceTyped.isValid() || m_sinceTyped.elapsed() > kTypingPauseMs)
        m_typingSession = NewTypingSession();
    m_typingField = n;
    m_sinceTyped.start();
    return m_typingSession;
}

int CViewSbk::GetPosition(int language) const
{
    if (!m_block || language < 0 || language >= kLanguages)
        return -1;
    // The element shown is the last of its language. It is looked up at every change rather
    // than remembered, so that a second window editing the same block cannot leave this one
    // with a stale position.
    for (size_t p = m_block->size(); p-- > 0;)
        if ((*m_block)[p].language == language)
            return static_cast<int>(p);
    return -1;
}

void CViewSbk::LoadTexts()
{
    for (auto& text : m_texts)
        text.clear();
    if (!m_block)
        return;
    for (const tag_SBKEL& element : *m_block)
        if (element.language < kLanguages)
            m_texts[element.language] = element.text;
}

void CViewSbk::WriteFields()
{
    for (int n = 0; n < kLanguages; ++n) {
        m_validators[n]->SetStored(m_texts[n]);
        const QString& text = m_validators[n]->GetStoredText();
        // Rewriting an unchanged field would only throw away its undo step.
        if (m_fields[n]->text() != text)
            m_fields[n]->setText(text);
    }
}

void CViewSbk::OnLanguageTextUpdate(int id)
{
    const int n = id - kFirstEditId;
    if (n < 0 || n >= kLanguages || !m_block)
        return;
    // Only the field that changed is encoded: the others keep their bytes as they are.
    const QString shown = m_fields[n]->text();
    std::string text;
    char32_t refused = 0;
    if (!m_validators[n]->Encode(shown, text, refused)) {
        ShowRefusal(n, refused);
        return;
    }
    m_texts[n] = text;
    m_validators[n]->Accept(shown, text);
    StringBlock block = *m_block;
    const int p = GetPosition(n);
    const bool removed = p >= 0 && text.empty();
    if (p < 0) {
        if (!text.empty())
            block.push_back(tag_SBKEL{static_cast<uint8_t>(n), text});
    } else if (!text.empty()) {
        block[static_cast<size_t>(p)].text = text;
    } else {
        block.erase(block.begin() + p);
    }
    const TypingSession session = SessionFor(n);
    m_applying = true;
    GetDocument()->Perform(std::make_unique<CSetStringBlockCommand>(1, std::move(block), n, session));
    m_applying = false;
    if (removed) {
        // An earlier element of the language may show now.
        LoadTexts();
        WriteFields();
    }
}

void CViewSbk::OnUpdateEditCopyCut(CCmdUI& cmd) const
{
    const QLineEdit* edit = FocusedEdit();
    cmd.Enable(edit && edit->hasSelectedText());
}

void CViewSbk::OnUpdateEditPaste(CCmdUI& cmd) const
{
    const QLineEdit* edit = FocusedEdit();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    cmd.Enable(edit && !edit->isReadOnly() && clip && clip->hasText());
}

void CViewSbk::OnEditCopy()
{
    if (QLineEdit* edit = FocusedEdit())
        edit->copy();
}

void CViewSbk::OnEditCut()
{
    if (QLineEdit* edit = FocusedEdit()) {
        m_stepOfItsOwn = true;
        edit->cut();
        m_stepOfItsOwn = false;
    }
}

void CViewSbk::OnEditPaste()
{
    if (QLineEdit* edit = FocusedEdit())
        PasteFirstLine(edit);
}

void CViewSbk::OnUpdateCommand(CCmdUI& cmd)
{
    switch (cmd.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        OnUpdateEditCopyCut(cmd);
        break;
    case ID_EDIT_PASTE:
        OnUpdateEditPaste(cmd);
        break;
    default:
        break;
    }
}

bool CViewSbk::OnCommand(unsigned id)
{
    // A disabled command is not carried out, even when it arrives without the routing's check.
    CCmdUI state(id);
    OnUpdateCommand(state);
    if (!state.IsHandled())
        return false;
    if (!state.IsEnabled())
        return true;
    switch (id) {
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_EDIT_CUT: OnEditCut(); break;
    case ID_EDIT_PASTE: OnEditPaste(); break;
    default: return false;
    }
    return true;
}
