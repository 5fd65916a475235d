#pragma once
#include <QString>

class CDocument;
class CPLOVEXDoc;
class QWidget;
struct ParkObjDialogValues;

// File > "Export for OpenRCT2...": the scenery group as an OpenRCT2 object package.

// Enabled for scenery groups with at least two sprites.
bool CanExportForOpenRct2(const CDocument* document);

// Asks for the id, authors and version (remembered per object name), builds the package (its
// refusals and messages shown through the message path), asks where to save it, starting in
// OpenRCT2's user object folder when it exists, and writes it there.
void ExportForOpenRct2(CPLOVEXDoc& doc, QWidget* parent);

// The choices remembered for an object name, or the defaults (defaultId, no authors, "1.0").
ParkObjDialogValues LoadParkObjChoices(const QString& objectName, const QString& defaultId);
void SaveParkObjChoices(const QString& objectName, const ParkObjDialogValues& values);

// OpenRCT2's user object folder when it exists, else empty.
QString OpenRct2ObjectFolder();
