// The per-user settings file velmadmin.ini: where it lives, moving it from and back to the
// program folder of older installations, one-shot reads and writes, and the persistence of
// window placement and active pages.
#pragma once

#include "AdminKitExport.h"

#include <QString>

class QTabBar;
class QTabWidget;
class QTreeView;
class QWidget;
namespace VelmGrid {
class TVedavoGrid;
class TVelmStringGrid;
}

// Folders, each with a trailing '/'. Roaming: $XDG_CONFIG_HOME (~/.config); local:
// $XDG_CACHE_HOME (~/.cache); the program folder when a folder cannot be made.
VELM_ADMINKIT_EXPORT QString GetRoamingAppDataFolder();
VELM_ADMINKIT_EXPORT QString GetLocalAppDataFolder();
VELM_ADMINKIT_EXPORT QString GetVelmRoamingAppDataFolder();
// The folder of the program file; SetProgramFolder overrides it (tests, relocated installs).
VELM_ADMINKIT_EXPORT QString GetProgramFolder();
VELM_ADMINKIT_EXPORT void SetProgramFolder(const QString& folder);

VELM_ADMINKIT_EXPORT QString FullIniFileName();
VELM_ADMINKIT_EXPORT QString OldFullIniFileName();
// At start-up: moves the file of an older installation into the data folder.
VELM_ADMINKIT_EXPORT void PrepareIniFile();
// Records the system software version being installed or rolled back to.
VELM_ADMINKIT_EXPORT void OnVersionUpdate(const QString& version);
// At program end, after all windows are gone: moves the file back beside the program when the
// recorded version is empty or below 2.5.29600.
VELM_ADMINKIT_EXPORT void PrepareIniFileForNextRun();

// Single settings; reads never raise (empty text or -1 when missing), writes raise
// qtvcl::EIniFileException when refused.
VELM_ADMINKIT_EXPORT QString SafeReadStringSetting(const QString& section, const QString& key);
VELM_ADMINKIT_EXPORT int SafeReadIntegerSetting(const QString& section, const QString& key);
VELM_ADMINKIT_EXPORT void SafeWriteStringSetting(const QString& section, const QString& key, const QString& value);
VELM_ADMINKIT_EXPORT void SafeWriteIntegerSetting(const QString& section, const QString& key, int value);

// Window placement. A form inside the MDI frame is placed through its sub-window.
VELM_ADMINKIT_EXPORT void SetRestoreLayoutFlag(bool on);
VELM_ADMINKIT_EXPORT bool RestoreLayoutFlag();
VELM_ADMINKIT_EXPORT QString FormSection(const QWidget* form);
// Section of a control's state: the class name of the frame or form that owns it (the nearest
// one it lies on).
VELM_ADMINKIT_EXPORT QString OwnerSection(QWidget* control);
VELM_ADMINKIT_EXPORT void SaveFormPlacement(QWidget* form);
// Saves the placement, never raising: a settings file that cannot be written keeps it for this
// session only (the frame's sub-windows and the windows' own closes).
VELM_ADMINKIT_EXPORT void KeepFormPlacement(QWidget* form) noexcept;
VELM_ADMINKIT_EXPORT void SaveFormPlacementToSection(QWidget* form, const QString& section);
VELM_ADMINKIT_EXPORT void ReadFormPlacement(QWidget* form, bool positionOnly);
VELM_ADMINKIT_EXPORT void ReadFormPlacementFromSection(QWidget* form, const QString& section, bool positionOnly);
// Centres the window on the main window (its parent area, else the screen's work area).
VELM_ADMINKIT_EXPORT void CenterOnMainWindow(QWidget* form);

// Active page of a tab widget or tab bar, under the owning frame's or form's class name.
VELM_ADMINKIT_EXPORT void SaveActivePageTab(QTabWidget* pages);
VELM_ADMINKIT_EXPORT void ReadActivePageTab(QTabWidget* pages);
VELM_ADMINKIT_EXPORT void SaveActivePageTab(QTabBar* tabs);
VELM_ADMINKIT_EXPORT void ReadActivePageTab(QTabBar* tabs);

// Tree-grid state under the owning frame's or form's class name: widths and visibility keyed by
// its name, "." and the grid's name; sorting keyed by the grid's name. Lists hold one item per
// column in the grid's column order, joined by ",".
VELM_ADMINKIT_EXPORT void SaveGridColumnWidths(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void ReadGridColumnWidths(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void SaveGridColumnVisibility(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void ReadGridColumnVisibility(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void SaveGridSortSeq(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void ReadGridSortSeq(VelmGrid::TVedavoGrid* grid);
// Sort positions, sort parameters (case-sensitive x 10 + descending) and widths; reading sorts
// the grid by the restored positions.
VELM_ADMINKIT_EXPORT void SaveGridState(VelmGrid::TVedavoGrid* grid);
VELM_ADMINKIT_EXPORT void ReadGridState(VelmGrid::TVedavoGrid* grid);

// Column widths of a tree view under the owning frame's or form's class name, keyed like a tree
// grid's: its name, "." and the view's name, "_ColumnWidths"; one width per column, joined by ",".
// Widths that are not numbers or out of reason are ignored.
VELM_ADMINKIT_EXPORT void SaveTreeColumnWidths(QTreeView* view);
VELM_ADMINKIT_EXPORT void ReadTreeColumnWidths(QTreeView* view);

// Typed string grid state under the owning frame's or form's class name, keyed by the grid's
// name: widths of every column (the filler column included), sort orders (0 none, 1 ascending, 2 descending) and
// the sort sequence (collection indexes of the sort columns, first key first). Reading the state
// turns automatic sorting off while it applies the orders and restores it afterwards, which
// sorts the grid when it is on.
VELM_ADMINKIT_EXPORT void SaveGridColumnWidths(VelmGrid::TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void ReadGridColumnWidths(VelmGrid::TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void SaveVelmGridSortSeq(VelmGrid::TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void ReadVelmGridSortSeq(VelmGrid::TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void SaveVelmGridState(VelmGrid::TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void ReadVelmGridState(VelmGrid::TVelmStringGrid* grid);
