#include "views/CViewSbk.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <algorithm>

#include "document/CPLOVEXDoc.h"
#include "shell/CCmdUI.h"
#include "shell/CommandIds.h"
#include "views/CLatin1Validator.h"

namespace {

const char* const kLanguageLabels[CViewSbk::kLanguages] = {
    "UK English", "US English", "Francais", "Deutsch", "Espanol", "Italiano", "Dutch", "Danish",
    "N/U",        "?",          "?",        "?",       "N/U",     "Portugese", "N/U", "N/U",
};

std::string FromField(const QLineEdit* field)
{
    const QByteArray bytes = field->text().toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString ToField(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CViewSbk::CViewSbk(QWidget* parent) : CFormView(QSize(226, 236), parent)
{
    auto* validator = new CLatin1Validator(this);
    for (int n = 0; n < kLanguages; ++n) {
        const int y = 5 + 14 * n;
        auto* label = new QLabel(QString::fromLatin1(kLanguageLabels[n]), GetForm());
        label->setGeometry(DluRect(4, y, 40, 13));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        const int id = kFirstEditId + n;
        auto* field = new QLineEdit(GetForm());
        field->setObjectName(QStringLiteral("edit%1").arg(id));
        field->setGeometry(DluRect(45, y, 175, 13));
        field->setValidator(validator);
        label->setBuddy(field);
        // textEdited comes from the user only (typing, cut, paste, undo), never from setText.
        connect(field, &QLineEdit::textEdited, this, [this, id] { OnLanguageTextUpdate(id); });
        field->installEventFilter(this);
        m_fields[n] = field;
    }
}

bool CViewSbk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CFormView::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const auto found = std::find(m_fields.begin(), m_fields.end(), watched);
    if ((key != Qt::Key_Backspace && key != Qt::Key_Delete) || found == m_fields.end() || (*found)->isReadOnly())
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

QLineEdit* CViewSbk::FocusedEdit() const
{
    // The field with the focus, or the one that had it before a menu took the keyboard.
    return qobject_cast<QLineEdit*>(GetFocusControl());
}

void CViewSbk::OnInitialUpdate()
{
    m_block = nullptr;
    if (GetTag() == 1 && GetDocument())
        m_block = &GetDocument()->GetStringBlock(1);
    LoadTexts();
    WriteFields();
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

void CViewSbk::ReadFields()
{
    for (int n = 0; n < kLanguages; ++n)
        m_texts[n] = FromField(m_fields[n]);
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
        const QString text = ToField(m_texts[n]);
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
    ReadFields();
    const int p = GetPosition(n);
    const std::string& text = m_texts[n];
    if (p < 0) {
        if (!text.empty())
            m_block->push_back(tag_SBKEL{static_cast<uint8_t>(n), text});
    } else if (!text.empty()) {
        (*m_block)[static_cast<size_t>(p)].text = text;
    } else {
        m_block->erase(m_block->begin() + p);
        LoadTexts();
        WriteFields();
    }
    GetDocument()->SetModifiedFlag(true);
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

void CViewSbk::OnUpdateEditUndo(CCmdUI& cmd) const
{
    const QLineEdit* edit = FocusedEdit();
    cmd.Enable(edit && edit->isUndoAvailable());
}

void CViewSbk::OnEditCopy()
{
    if (QLineEdit* edit = FocusedEdit())
        edit->copy();
}

void CViewSbk::OnEditCut()
{
    if (QLineEdit* edit = FocusedEdit())
        edit->cut();
}

void CViewSbk::OnEditPaste()
{
    if (QLineEdit* edit = FocusedEdit())
        edit->paste();
}

void CViewSbk::OnEditUndo()
{
    if (QLineEdit* edit = FocusedEdit())
        edit->undo();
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
    case ID_EDIT_UNDO:
        OnUpdateEditUndo(cmd);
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
    case ID_EDIT_UNDO: OnEditUndo(); break;
    default: return false;
    }
    return true;
}
