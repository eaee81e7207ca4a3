// The base of the traffic monitor windows: start and stop of the capture, the periodic fetch
// with its 10,000-row limit, the packet list with expandable rows, find, copy, Save As, column
// choice and the column state kept in velmadmin.ini.
#pragma once

#include "CapturedPackets.h"
#include "core/MessageDlg.h"

#include <QAbstractTableModel>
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
class QTableView;
class TFindDialog;

// The rows of the packet list: one packet each.
class TPacketGridModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Columns.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  void Reset(std::vector<TGeneralPacket*> rows, QStringList columns);
  void Append(TGeneralPacket* packet);
  void RemoveFront(int count);
  void RowChanged(int row);

  std::vector<TGeneralPacket*> Rows;
  QStringList Columns;  // shown column names in shown order
  std::vector<bool> ExpandableColumns;
};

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
public:
  // Takes the store and keeps a copy of the column table; settingsSection names the window's
  // column state in velmadmin.ini.
  TfrmBaseMonitoring(std::unique_ptr<TGeneralPackets> packets, TColInfoArray columns,
                     const QString& settingsSection, QWidget* parent = nullptr);
  ~TfrmBaseMonitoring() override;

  QTableView* sgReceivedPackets = nullptr;
  TPacketGridModel* Model = nullptr;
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

  // One tick of the program's monitor timer: every third tick while started fetches.
  void MonitorTimerTick();
  // The fetch itself: receive, trim to the row limit, append the new rows.
  void FetchPackets();
  void AddPacketToGrid(TGeneralPacket* packet, bool makeCurrent);
  void ReloadPackets();
  void AdjustRows();
  void AdjustRows(bool expand);
  void AdjustRowHeight(int row);
  void EnDisableControls();
  // Toggles a row's expansion (the expand mark of an expandable cell).
  void ToggleRow(int row);
  // Find from the current row; false (and the message) when the search ran past the end.
  bool FindText(const QString& text, bool matchCase, bool wholeWord, bool down);
  QString CopyCellText() const;
  QString CopyRowsText(TPacketFileFormat format) const;
  // Saves the chosen packets; false with the reason shown.
  bool SaveToFile(const QString& path, TPacketRange range, TPacketFileFormat format);
  QStringList ShownColumns() const;
  // The shown columns and their order (names in table order, visibility).
  struct TColState {
    QString Name;
    bool Visible = true;
    int Width = 100;
    int Sort = 0;  // 0 none, 1 ascending, 2 descending
  };
  const std::vector<TColState>& ColList() const { return FColList; }
  void SetColList(std::vector<TColState> list);
  void ReadGridState();
  void WriteGridState();
  // A click on the header of a shown column: sorts by it ascending, or descending when it already
  // sorted ascending; other columns lose their order.
  void SortByColumn(int shownColumn);
  // The first sorted column's entry of ColList(), -1 while the rows keep their arrival order.
  int SortedColumn() const;
  // The entries of ColList() the rows are sorted by, first key first (a stored sort sequence may
  // name several).
  std::vector<int> SortedColumns() const;
  // The columns dialog; on OK its order and visibility become the window's.
  void ExecuteColumns();
  std::vector<int> SelectedRows() const;
  bool IsExpandableColumn(int shownColumn) const;

protected:
  bool event(QEvent* e) override;
  // A left press on an expandable cell's image picks its row; the release toggles it.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void BuildColumns();
  void SortRows(std::vector<TGeneralPacket*>& rows) const;
  // Rows anew from the store in sorted order, keeping the current packet current.
  void ResortRows(const TGeneralPacket* keep);
  const TGeneralPacket* CurrentPacket() const;
  void WriteGridStateByDefault();
  int ColumnIndexInTable(const QString& name) const;

  std::unique_ptr<TGeneralPackets> FPackets;
  TColInfoArray FColInfo;
  std::vector<TColState> FColList;
  QStringList FSortSeq;  // names of the sorted columns, first key first
  QString FSection;
  bool FStarted = false;
  int FMaxRows = 10000;
  bool FAddExpanded = false;
  int FSilent = 0;
  int FTimerCount = 0;
  bool FDestroying = false;
  int FExpandingTextRowIndex = -1;
  std::unique_ptr<TPacketTextMeasure> FMeasure;
};

// "Columns": the order and visibility of a monitor's columns.
class TdlgCallMonitoringColumns : public TVelmDialog {
public:
  explicit TdlgCallMonitoringColumns(QWidget* parent = nullptr);
  void FillListView(const std::vector<TfrmBaseMonitoring::TColState>& list);
  // The list in the view's order with the view's check marks (widths and sort kept).
  std::vector<TfrmBaseMonitoring::TColState> FillColList() const;
  // Swaps the selected item with its neighbour (-1 up, +1 down) and keeps it selected.
  void MoveSelected(int delta);
  void UpdateState();

  QListWidget* lvColumns = nullptr;
  QPushButton* btUp = nullptr;
  QPushButton* btDown = nullptr;
  QPushButton* btOK = nullptr;
  QMenu* pmColumns = nullptr;

private:
  std::vector<TfrmBaseMonitoring::TColState> FList;
};
