#include "views/CGameTextValidator.h"

#include <algorithm>

CGameTextValidator::CGameTextValidator(unsigned slot, QObject* parent) : QValidator(parent), m_slot(slot)
{
    SetStored({});
}

void CGameTextValidator::SetStored(const std::string& bytes)
{
    m_bytes = bytes;
    m_pieces = DecodeGameTextPieces(m_slot, bytes);
    m_text.clear();
    m_pieceEnds.clear();
    for (const GameTextPiece& piece : m_pieces) {
        m_text += QString::fromStdString(piece.text);
        m_pieceEnds.push_back(static_cast<int>(m_text.size()));
    }
    m_history.assign(1, {m_text, m_bytes});
}

void CGameTextValidator::Accept(const QString& text, const std::string& bytes)
{
    auto history = std::move(m_history);
    // What Encode gives reads back as the text it was given, so the field shows the decoded bytes.
    SetStored(bytes);
    m_history = std::move(history);
    for (auto& held : m_history)
        if (held.first == text) {
            held.second = bytes;
            return;
        }
    m_history.emplace_back(text, bytes);
}

const std::string* CGameTextValidator::FindHeld(const QString& text) const
{
    for (const auto& held : m_history)
        if (held.first == text)
            return &held.second;
    return nullptr;
}

bool CGameTextValidator::Encode(const QString& text, std::string& bytes, char32_t& refused) const
{
    if (const std::string* held = FindHeld(text)) {
        bytes = *held;
        return true;
    }
    // Whole pieces that the text still starts and ends with.
    const int oldSize = static_cast<int>(m_text.size());
    const int newSize = static_cast<int>(text.size());
    int common = 0;
    while (common < oldSize && common < newSize && m_text[common] == text[common])
        ++common;
    size_t headPieces = 0;
    while (headPieces < m_pieceEnds.size() && m_pieceEnds[headPieces] <= common)
        ++headPieces;
    const int headChars = headPieces ? m_pieceEnds[headPieces - 1] : 0;

    int tailCommon = 0;
    while (tailCommon < oldSize - headChars && tailCommon < newSize - headChars &&
           m_text[oldSize - 1 - tailCommon] == text[newSize - 1 - tailCommon])
        ++tailCommon;
    size_t tailFirst = m_pieces.size();
    while (tailFirst > headPieces && oldSize - (tailFirst >= 2 ? m_pieceEnds[tailFirst - 2] : 0) <= tailCommon)
        --tailFirst;
    const int tailChars = oldSize - (tailFirst ? m_pieceEnds[tailFirst - 1] : 0);

    const QString middle = text.mid(headChars, newSize - headChars - tailChars);
    std::string encoded;
    if (!EncodeGameText(m_slot, middle.toStdString(), encoded, refused))
        return false;
    const size_t headBytes = headPieces ? m_pieces[headPieces - 1].byteEnd : 0;
    const size_t tailBytes = tailFirst < m_pieces.size() ? m_pieces[tailFirst].byteBegin : m_bytes.size();
    std::string kept = m_bytes.substr(0, headBytes) + encoded + m_bytes.substr(tailBytes);
    if (QString::fromStdString(DecodeGameText(m_slot, kept)) == text) {
        bytes = std::move(kept);
        return true;
    }
    // Kept bytes that would read differently next to the new text (a lone 0xFF at the end before
    // a typed character) cannot stay: the whole text is encoded, and U+FFFD cannot be stored.
    return EncodeGameText(m_slot, text.toStdString(), bytes, refused);
}

bool CGameTextValidator::IsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

void CGameTextValidator::TakeFirstLine(QString& input, int& pos) const
{
    if (FindHeld(input) || pos < 0 || pos > input.size())
        return;
    // The text after the cursor is what followed the insertion point before the edit.
    const qsizetype tail = input.size() - pos;
    // Compared by content: an empty field holds a null text, which endsWith() finds to end
    // with no empty text at all.
    if (tail > m_text.size() || QStringView(m_text).right(tail) != QStringView(input).mid(pos))
        return;
    const QStringView before = QStringView(m_text).left(m_text.size() - tail);
    qsizetype start = 0;
    while (start < pos && start < before.size() && input[start] == before[start])
        ++start;
    for (qsizetype i = start; i < pos; ++i) {
        if (IsLineBreak(input[i])) {
            input = input.left(i) + input.mid(pos);
            pos = static_cast<int>(i);
            return;
        }
    }
}

void CGameTextValidator::Compose(QString& input, int& pos)
{
    const std::string text = input.toStdString();
    const std::string composed = ComposedGameText(text);
    if (composed == text)
        return;
    const QString before = QString::fromStdString(ComposedGameText(input.left(pos).toStdString()));
    input = QString::fromStdString(composed);
    pos = static_cast<int>(std::min(before.size(), input.size()));
}

QValidator::State CGameTextValidator::validate(QString& input, int& pos) const
{
    if (input == m_text)
        return Acceptable;
    TakeFirstLine(input, pos);
    if (FindHeld(input) == nullptr)
        Compose(input, pos);
    std::string bytes;
    char32_t refused = 0;
    if (Encode(input, bytes, refused))
        return Acceptable;
    emit Refused(refused);
    return Invalid;
}
