#pragma once
#include <QString>

// The editor's settings as the windows and the file prompts read them: a plain record that the
// application loads, keeps and saves, handed out as itself rather than as the application's
// fields.
struct EditorSettings {
    QString installDir; // the game's folder
    QString datDir;     // where object files are opened and saved first
    QString daxDir;     // where template files are opened and saved first
    QString lastDir;    // the folder of the file used last
    QString lastType;   // the extension of that file as it was written (".dat", ".DAX", ...)
    // Indexed pictures are imported with their pixel values as game palette indexes.
    bool keepPaletteIndices = false;
};
