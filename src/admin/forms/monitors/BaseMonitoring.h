// The base of the traffic monitor windows: start and stop of the capture, the periodic fetch
// with its 10,000-row limit, the packet list with expandable rows, find, copy, Save As, column
// choice and the column state kept in velmadmin.ini.
#pragma once

#include "CapturedPackets.h"
#include "core/MessageDlg.h"

#include <QPixmap>
#include <QFileDialog>
#include <QFont>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TColList;
class TFindDialog;

namespace VelmGrid {
class TKGridColumn;
class TVelmStringGrid;
}

// A save dialog with the choice of the packets to save.
class TPacketSaveDialog : public QFileDialog {
public:
  explicit TPacketSaveDialog(QWidget* parent = nullptr);
  TPacketRange SelectionType() const;
  void SetSelectionType(TPacketRange range);
  // 1 plain text, 2 CSV (by the chosen file type).
  int FilterIndex() const;
  QComboBox* FComboBox = nullptr;
};

// The height of a cell's text in a column: a line that fits takes one line, a longer one is
// wrapped at words. Advances of Latin-1 characters are kept, so a line well inside the width is
// decided without laying it out; lines near the edge or with other characters are laid out.
class TPacketTextMeasure {
public:
  explicit TPacketTextMeasure(const QFont& font);
  const QFont& Font() const { return FFont; }
  int Height(QStringView text, int width) const;

private:
  QFont FFont;
  std::array<double, 256> FAdvance{};
  int FLineSpacing = 0;
};

class TfrmBaseMonitoring : public QWidget {
  Q_OBJECT
public:
  // Takes the store and keeps a copy of the column table. The column state lives in the settings
  // section named after the window's class: a monitor runs FormCreate at the end of its own
  // constructor and FormDestroy in its destructor, when the class is still its own.
  TfrmBaseMonitoring(std::unique_ptr<TGeneralPackets> packets, TColInfoArray columns, QWidget* parent = nullptr);
  ~TfrmBaseMonitoring() override;
  // Reads the column state, builds the grid's columns and sets the commands.
  void FormCreate();
  // Stores the column state (once; the base destructor runs it when no monitor did).
  void FormDestroy();

  // One packet per row, the row data being the packet.
  VelmGrid::TVelmStringGrid* sgReceivedPackets = nullptr;
  QPushButton* btStart = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* btFind = nullptr;
  QPushButton* btFilter = nullptr;
  QPushButton* btSaveAs = nullptr;
  QPushButton* btColumns = nullptr;
  QPushButton* btClearAll = nullptr;
  QPushButton* btClose = nullptr;
  QMenu* pmGrid = nullptr;
  TFindDialog* fdPackets = nullptr;
  // The plus and minus marks drawn in expandable cells.
  QPixmap imgExpand, imgCollapse;
  QAction *aStart, *aStop, *aFindText, *aFilter, *aSaveAs, *aSelectAll, *aCopy, *aCopyAsPlainText, *aCopyCell,
      *aCollapseAll, *aExpandAll, *aClearAll, *aColumns;

  TGeneralPackets& Packets() { return *FPackets; }
  bool Started() const { return FStarted; }
  virtual void SetStarted(bool started);
  // The monitor's filter dialog; the base has none.
  virtual void ShowFilterDialog();
  int MaxRows() const { return FMaxRows; }
  void SetMaxRows(int rows) { FMaxRows = rows; }
  bool WordWrap = false;

  bool PushSilentMode();
  bool PopSilentMode();
  bool SilentMode() const { return FSilent > 0; }

  // The grid's rows and the packets they show.
  int RowCount() const;
  TGeneralPacket* RowPacket(int row) const;
  // The current row, -1 without rows.
  int CurrentRow() const;
  // The text a cell of the packet shows.
  QString GetCellValue(const QString& column, const TGeneralPacket* packet) const;
  QString GetCellValue(int shownColumn, const TGeneralPacket* packet) const;

  // One tick of the program's monitor timer: every third tick while started fetches.
  void MonitorTimerTick();
  // The fetch itself: receive, trim to the row limit, append the new rows.
  void FetchPackets();
  void AddPacketToGrid(TGeneralPacket* packet, bool makeCurrent);
  void ReloadPackets();
  void AdjustRows();
  void AdjustRows(bool expand);
  void AdjustRowHeight(int row, const TGeneralPacket* packet);
  void EnDisableControls();
  // Toggles a row's expansion (the expand mark of an expandable cell).
  void ToggleRow(int row);
  // Find from the current row; false (and the message) when the search ran past the end.
  bool FindText(const QString& text, bool matchCase, bool wholeWord, bool down);
  QString CopyCellText() const;
  QString CopyRowsText(TPacketFileFormat format) const;
  // Saves the chosen packets; false with the reason shown.
  bool SaveToFile(const QString& path, TPacketRange range, TPacketFileFormat format);
  // Names of the shown columns in shown order.
  QStringList ShownColumns() const;
  // The user's columns: order, visibility, widths and sort orders.
  TColList& ColList() { return *FColList; }
  void ReadGridState();
  void WriteGridState();
  // The columns dialog; on OK its order and visibility become the window's.
  void ExecuteColumns();
  // Names of the columns the rows are sorted by, first key first.
  QStringList SortedColumnNames() const;
  // Selected rows in ascending order.
  std::vector<int> SelectedRows() const;
  bool IsExpandableColumn(int shownColumn) const;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // A left press on an expandable cell's mark picks its row; the release toggles it.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // Columns anew from the column list; the sort keys kept by name.
  void BuildColumns();
  // Every visible packet a row anew (sorted when a sort is in force), keeping the current packet.
  void FillRows(bool resetExpanded);
  void SetRowTexts(int row, const TGeneralPacket* packet);
  void RefreshRowTexts();
  bool Sorted() const;
  // The order of two packets under the grid's sort keys (negative, 0 or positive).
  int ComparePackets(const TGeneralPacket* a, const TGeneralPacket* b) const;
  // Moves the rows into the given order of their packets.
  void ArrangeRows(const std::vector<TGeneralPacket*>& order);
  void SetCurrentRowKeepingSelection(int row);
  void DrawPacketCell(int col, int row, const QRect& rect);
  void WriteGridStateByDefault();
  int ColumnIndexInTable(const QString& name) const;
  bool ColListFitsTable() const;

  std::unique_ptr<TGeneralPackets> FPackets;
  TColInfoArray FColInfo;
  std::vector<VelmGrid::TKGridColumn*> FTableColumns;  // the grid column of each table entry
  std::unique_ptr<TColList> FColList;  // owns its records
  bool FStarted = false;
  int FMaxRows = 10000;
  bool FAddExpanded = false;
  int FSilent = 0;
  int FTimerCount = 0;
  bool FDestroying = false;
  bool FStateStored = false;
  bool FBuilding = false;
  int FExpandingTextRowIndex = -1;
  // The current packet across a header sort.
  const TGeneralPacket* FSortKeep = nullptr;
  std::unique_ptr<TPacketTextMeasure> FMeasure;
};

// "Columns": the order and visibility of a monitor's columns.
class TdlgCallMonitoringColumns : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgCallMonitoringColumns(QWidget* parent = nullptr);
  // One item per column of the list: its name, checked when shown, the record as its data.
  void FillListView(const TColList& list);
  // The items' order and check marks back into the list (which has as many entries).
  void FillColList(TColList& list) const;
  // Swaps the selected item with its neighbour (-1 up, +1 down) and keeps it selected.
  void MoveSelected(int delta);
  void UpdateState();

  QListWidget* lvColumns = nullptr;
  QPushButton* btUp = nullptr;
  QPushButton* btDown = nullptr;
  QPushButton* btOK = nullptr;
  QMenu* pmColumns = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
};
