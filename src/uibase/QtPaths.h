#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

// The one conversion between the editor's paths (QString) and the core's (bytes in the file
// system's encoding, as the platform's file functions take them).
inline std::string ToStdPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromStdPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
