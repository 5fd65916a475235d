/*
 * Keeps an ordered list of paths in memory, and Load and Save copy it from and to numbered profile
 * keys. Indexes are 0-based here while the keys and menu numbers start at 1.
 */
#include "shell/CRecentFileList.h"

#include <QDir>
#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Recent File List");
constexpr qsizetype kMaxShownLength = 60;

} // namespace

bool SamePath(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

CRecentFileList::CRecentFileList(int maxSize) : m_maxSize(maxSize) {}

void CRecentFileList::Load(QSettings& profile)
{
    m_paths.clear();
    profile.beginGroup(kSection);
    for (int i = 1; i <= m_maxSize; ++i) {
        const QString path = profile.value(QStringLiteral("File%1").arg(i)).toString();
        // Gaps close up: if only File1 and File3 are stored, they become entries 0 and 1.
        if (!path.isEmpty())
            m_paths << path;
    }
    profile.endGroup();
}

void CRecentFileList::Save(QSettings& profile) const
{
    profile.beginGroup(kSection);
    // Goes through all the slots, not just the filled ones, so that keys left from a longer list
    // are removed.
    for (int i = 1; i <= m_maxSize; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= m_paths.size())
            profile.setValue(key, m_paths.at(i - 1));
        else
            profile.remove(key);
    }
    profile.endGroup();
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // The old entry goes first, so a file opened again moves up, with its newest spelling, and
    // does not appear twice.
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        if (SamePath(m_paths.at(i), path)) {
            m_paths.removeAt(i);
            break;
        }
    }
    m_paths.prepend(path);
    while (m_paths.size() > m_maxSize)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_paths.size())
        m_paths.removeAt(index);
}

QString CRecentFileList::GetPath(int index) const
{
    return index >= 0 && index < m_paths.size() ? m_paths.at(index) : QString();
}

QString CRecentFileList::GetMenuText(int index) const
{
    QString shown = QDir::toNativeSeparators(GetPath(index));
    if (shown.size() > kMaxShownLength) {
        // (60 - 3) / 2 is 28, so a long path becomes 28 + 3 + 28 = 59 characters.
        const qsizetype keep = (kMaxShownLength - 3) / 2;
        shown = shown.left(keep) + QStringLiteral("...") + shown.right(keep);
    }
    // A single & would mark a shortcut letter. Doubling comes after shortening, so the cut cannot
    // split a pair.
    shown.replace(u'&', QStringLiteral("&&"));
    // Index 0 gives "&1" and index 9 gives "1&0", where the key is 0.
    const QString number = index + 1 < 10 ? QStringLiteral("&%1").arg(index + 1) : QStringLiteral("1&0");
    return number + u' ' + shown;
}
