#pragma once
#include <QString>
#include <QValidator>
#include <string>
#include <utility>
#include <vector>

#include "framework/GameText.h"

// Validator of a text field that edits the stored bytes of one language slot. A text holding a
// character that the slot cannot store is refused as a whole (typing or pasting it changes
// nothing) and Refused names the character. An inserted text is taken up to its first line break,
// as a single-line field takes it, and an edit is composed (e + U+0301 becomes é), as the text is
// stored. The bytes of the parts of the text that an edit leaves untouched
// are kept as they were, so bytes that do not decode (shown as U+FFFD) survive edits elsewhere.
class CGameTextValidator : public QValidator {
    Q_OBJECT
public:
    CGameTextValidator(unsigned slot, QObject* parent = nullptr);

    unsigned GetSlot() const { return m_slot; }

    // The bytes the field now shows, decoded; forgets the texts the field held before.
    void SetStored(const std::string& bytes);
    const std::string& GetStoredBytes() const { return m_bytes; }
    const QString& GetStoredText() const { return m_text; }
    // After an accepted edit: the field holds text, stored as bytes.
    void Accept(const QString& text, const std::string& bytes);

    // Bytes for text: a text the field held before (brought back by undo) gets its bytes back;
    // otherwise the untouched pieces at both ends keep their bytes and the rest is encoded.
    // False, with the first character that cannot be stored, when the text cannot be stored.
    bool Encode(const QString& text, std::string& bytes, char32_t& refused) const;

    State validate(QString& input, int& pos) const override;

    // True for the characters that end a line: CR, LF, VT, FF, NEL, U+2028 and U+2029.
    static bool IsLineBreak(QChar c);

signals:
    void Refused(char32_t character) const;

private:
    // Cuts what an edit inserted before the cursor at its first line break.
    void TakeFirstLine(QString& input, int& pos) const;
    // Composes the text (Unicode's NFC) as it will be stored, the cursor staying after what
    // preceded it.
    static void Compose(QString& input, int& pos);

    unsigned m_slot;
    std::string m_bytes;
    QString m_text;
    std::vector<GameTextPiece> m_pieces;
    std::vector<int> m_pieceEnds; // end of each piece in m_text, in UTF-16 units
    // Texts the field has held since it was last set, with their bytes: undo and redo bring them back.
    std::vector<std::pair<QString, std::string>> m_history;

    const std::string* FindHeld(const QString& text) const;
};
