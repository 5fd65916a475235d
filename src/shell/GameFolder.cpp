#include "shell/GameFolder.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString Unquote(QString value)
{
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    value = value.mid(1, value.size() - 2);
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && (value[i + 1] == u'"' || value[i + 1] == u'\\'))
            ++i;
        result += value[i];
    }
    return result;
}

} // namespace

QString GamePathFromOpenRct2Config(const QString& iniText)
{
    bool inGeneral = false;
    const QStringList lines = iniText.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inGeneral = line.compare(QStringLiteral("[general]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inGeneral)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != QStringLiteral("game_path"))
            continue;
        return Unquote(line.mid(equals + 1).trimmed());
    }
    return {};
}

QString OpenRct2ConfigPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/OpenRCT2/config.ini");
}

QString FindGameFolder()
{
#ifdef Q_OS_WIN
    // The game's setup is a 32-bit program: its key lives in the 32-bit view of the registry.
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Infogrames\\RollerCoaster Tycoon 2 Setup"),
                  QSettings::Registry32Format);
    const QString path = key.value(QStringLiteral("Path")).toString();
    // The value was read into a buffer of 260 bytes; a longer one counts as unreadable.
    if (path.toLocal8Bit().size() >= 260)
        return {};
    return path;
#else
    QFile config(OpenRct2ConfigPath());
    if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return GamePathFromOpenRct2Config(QString::fromUtf8(config.readAll()));
#endif
}
