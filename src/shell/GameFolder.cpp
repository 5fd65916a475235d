#include "shell/GameFolder.h"

#include <QSettings>

#include "checks/ObjectFolders.h"

QString GamePathFromOpenRct2Config(const QString& iniText)
{
    return QString::fromStdString(GamePathFromOpenRct2ConfigText(iniText.toStdString()));
}

QString OpenRct2ConfigPath()
{
    // The same folder corvane-cli reads, so that both find the same game.
    const std::string folder = OpenRct2UserFolder();
    return folder.empty() ? QString() : QString::fromStdString(folder) + QStringLiteral("/config.ini");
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
    return QString::fromStdString(GameFolderFromOpenRct2Config());
#endif
}
