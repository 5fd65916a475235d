#pragma once
#include <string>
#include <string_view>
#include <vector>

// Where players keep their objects. Nothing here needs Qt, so the editor and corvane-cli find the
// same folders.

// The game_path value of the [general] section of an OpenRCT2 config.ini text, unquoted; empty
// when there is none.
std::string GamePathFromOpenRct2ConfigText(std::string_view iniText);

// OpenRCT2's own folder for the user: $XDG_CONFIG_HOME/OpenRCT2 (~/.config/OpenRCT2 when the
// variable is unset or not absolute) on Linux, Documents/OpenRCT2 on Windows,
// ~/Library/Application Support/OpenRCT2 on macOS. Empty when no home folder is known.
std::string OpenRct2UserFolder();

// The game folder as OpenRCT2's config.ini names it; empty when there is no such file or value.
std::string GameFolderFromOpenRct2Config();

// The folders an object index scans by default, in this order and only those that exist:
// gameFolder/ObjData (when gameFolder is not empty), OpenRCT2's user object folder, and OpenRCT2's
// bundled object folder under each data folder ($XDG_DATA_DIRS, else /usr/local/share and
// /usr/share).
std::vector<std::string> DefaultObjectFolders(const std::string& gameFolder);
