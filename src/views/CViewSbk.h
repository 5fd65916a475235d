#pragma once
#include <QElapsedTimer>
#include <array>
#include <string>

#include "document/CPLOVEXDoc.h"
#include "document/tag_SBKEL.h"
#include "uibase/CFormView.h"
#include "uibase/CView.h"

class CGameTextValidator;
class QLineEdit;
class QPoint;

// Right-pane editor of string block 1: the object's name in 16 languages, one field per
// language number. Every change goes into the document at once, as a step of its edit history;
// typing into one field merges into one step until the focus leaves it or the user pauses. The
// fields' own undo is not used: Undo and Redo keys reach the document's history.
class CViewSbk : public CFormView, public CView {
    Q_OBJECT
public:
    static constexpr int kLanguages = 16;
    static constexpr int kFirstEditId = 1004;

    explicit CViewSbk(QWidget* parent = nullptr);

    QWidget* GetWidget() override { return this; }
    // Binds to string block 1 when the tag is 1 and fills the fields.
    void OnInitialUpdate() override;
    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(CCmdUI& cmd) override;

    // The field of edit id 1004 + language.
    QLineEdit* GetField(int language) const { return m_fields[language]; }
    // The label of a language's row as the form shows it ("UK English", "Japanese", "Unused").
    static QString LanguageLabel(int language);
    // Position in the bound block of the element shown for language, or -1.
    int GetPosition(int language) const;

    // Carries a user change of field id (1004-1019) into the string block.
    void OnLanguageTextUpdate(int id);

    void OnUpdateEditCopyCut(CCmdUI& cmd) const;
    void OnUpdateEditPaste(CCmdUI& cmd) const;
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    // A pause this long ends a typing step.
    static constexpr int kTypingPauseMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FocusedEdit() const;
    // Stored texts from the bound block: the later of two elements of one language wins.
    void LoadTexts();
    // Shows the stored texts decoded for their slots, rewriting only the fields that show
    // something else; writing does not count as a user change.
    void WriteFields();
    // Pastes the clipboard's text into field up to its first line break.
    void PasteFirstLine(QLineEdit* field);
    void PasteFirstLineOf(QLineEdit* field);
    void ShowRefusal(int language, char32_t character);
    void ShowFieldMenu(QLineEdit* field, const QPoint& globalPos);
    void OnDocumentChange(const DocumentChange& change);
    // The typing session an edit of field n belongs to: the last one while the user keeps typing
    // there, else a new one; 0 (a step of its own) for a cut or a paste.
    TypingSession SessionFor(int n);

    const StringBlock* m_block = nullptr; // read only: changes go through the document
    // The stored bytes each field shows; a field the user has not edited is never re-encoded.
    std::array<std::string, kLanguages> m_texts;
    std::array<QLineEdit*, kLanguages> m_fields{};
    std::array<CGameTextValidator*, kLanguages> m_validators{};
    CChangeSubscription m_subscription;
    bool m_applying = false;
    bool m_stepOfItsOwn = false;
    int m_typingField = -1;
    TypingSession m_typingSession = 0;
    QElapsedTimer m_sinceTyped;
};
