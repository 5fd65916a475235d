#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

// The one conversion between the editor's paths (QString) and the core's: bytes in the file
// system's encoding, as the platform's file functions take them, and on Windows UTF-8, which the
// core turns into the UTF-16 of the system's calls (the ANSI code page would lose characters).
#ifdef Q_OS_WIN
inline std::string ToStdPath(const QString& path) { return path.toStdString(); }
inline QString FromStdPath(const std::string& path) { return QString::fromStdString(path); }
#else
inline std::string ToStdPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromStdPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
#endif
