// The plug-in's own settings file: named after the plug-in file with ".ini", in the program's
// roaming data folder. Grid column widths of the plug-in's frames live there.
#pragma once

#include <QString>

namespace VelmGrid {
class TVedavoGrid;
}

// The full name of the settings file of the plug-in this code is linked into.
QString DPIniFileName();
// Widths of every column, under the owning frame's class name, keyed by the frame's and the
// grid's names; reading ignores a list that does not read as numbers from the first bad item on.
void DPSaveGridColumnWidths(VelmGrid::TVedavoGrid* grid);
void DPReadGridColumnWidths(VelmGrid::TVedavoGrid* grid);
