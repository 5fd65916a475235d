#pragma once
#include <QString>
#include <QStringList>

class QSettings;

// Whether two full paths name the same file: letter case counts only where the file system cares.
bool SamePath(const QString& a, const QString& b);

// The most recently used files, newest first, kept in the profile as "File1" .. "FileN" of the
// section "Recent File List".
class CRecentFileList {
public:
    explicit CRecentFileList(int maxSize);

    void Load(QSettings& profile);
    void Save(QSettings& profile) const;

    // Moves path to the front, adding it when new and dropping the oldest beyond the size.
    void Add(const QString& path);
    void Remove(int index);

    int GetSize() const { return static_cast<int>(m_paths.size()); }
    // The path of an entry, or empty outside the list.
    QString GetPath(int index) const;
    // The menu text of an entry: "&1 " and its path, shortened in the middle when long.
    QString GetMenuText(int index) const;

private:
    int m_maxSize;
    QStringList m_paths;
};
