#pragma once
#include <QString>

// The game's installation folder, or empty when it cannot be found. On Windows it comes from the
// game's own setup key; elsewhere from the game_path value of OpenRCT2's configuration.
QString FindGameFolder();

// The game_path value of the [general] section of an OpenRCT2 config.ini text, unquoted; empty
// when there is none.
QString GamePathFromOpenRct2Config(const QString& iniText);

// Where OpenRCT2 keeps its config.ini in the user's configuration folder.
QString OpenRct2ConfigPath();
