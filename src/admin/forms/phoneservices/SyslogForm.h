// "Syslog": the system's log events of the chosen interval, coloured by severity, with new events
// as they come; copy, export, the alarm LED and the "Edit Syslog Filter" dialog.
#pragma once

#include "SyslogView.h"
#include "forms/monitors/SyslogConnection.h"
#include "core/MessageDlg.h"

#include <QFrame>
#include <QWidget>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class TdlgSyslogFilter : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSyslogFilter(QWidget* parent = nullptr);
  void SetFilter(const TSyslogInterval& interval);
  void GetFilter(TSyslogInterval& interval) const;
  // The hint of the time frame ("" when valid).
  QString Hint() const { return FHint; }
  bool Modified() const { return FModified; }

  QRadioButton* rbLastDays = nullptr;
  QLineEdit* edDays = nullptr;
  QRadioButton* rbTimeFrame = nullptr;
  QDateEdit* dtFromDate = nullptr;
  QTimeEdit* dtFromTime = nullptr;
  QDateEdit* dtToDate = nullptr;
  QTimeEdit* dtToTime = nullptr;
  QRadioButton* rbAll = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

private:
  void Evaluate();
  void Changed();
  TSyslogInterval FPrevious;
  QString FHint;
  bool FModified = false;
  bool FShowing = false;
};

// The current row's whole description over the grid, in the row's colours, wrapped to the
// Description column's width, with a dotted frame; a click hides it.
class TSyslogDescriptionPanel : public QFrame {
public:
  explicit TSyslogDescriptionPanel(QWidget* parent);
  static constexpr int kMargin = 3;  // around the text on each side
  void SetText(const QString& text);
  const QString& Text() const { return FText; }
  // The text's height wrapped to `width`.
  int TextHeight(int width) const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  QString FText;
};

class TfrmSyslog : public QWidget, public ISysLogObserver {
  Q_OBJECT
public:
  explicit TfrmSyslog(QWidget* parent = nullptr);
  ~TfrmSyslog() override;

  QLabel* lbInterval = nullptr;
  QPushButton* btnChangeFilter = nullptr;
  TSyslogGrid* sgSyslog = nullptr;
  QLabel* lbNewEvents = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnCopy = nullptr;
  QAction* aCopy = nullptr;  // "Copy", Ctrl+C and Ctrl+Ins
  QPushButton* btnExport = nullptr;
  QPushButton* btnClearLED = nullptr;
  QPushButton* btnHelp = nullptr;
  QWidget* pnlLoading = nullptr;
  QProgressBar* pbLoading = nullptr;
  // The current row's whole description when its column cuts it; a click hides it.
  TSyslogDescriptionPanel* pnlDescription = nullptr;
  // Beside the scroll thumb while it is dragged: child 0 the date, child 1 the text.
  QFrame* pnlScrollInfo = nullptr;
  QLabel* lbScrollDate = nullptr;
  QLabel* lbScrollText = nullptr;
  const TSyslogView& View() const { return FView; }
  int NewEventCount() const { return FNewEventCount; }

  void GetAndDisplayFilteredEvents();
  void CopyClick();
  // The save dialog ("txt" unless the name has its own suffix), then the export; true when written.
  bool ExportClick();
  bool ExportTo(const QString& path);
  void ClearLEDClick();
  // Runs the filter dialog on the connection's interval; true when a new interval was asked for.
  bool EditFilter();
  QString IntervalText() const;
  // The Description column takes the width the other columns leave (hidden when none is left);
  // then the description panel is placed.
  void FitDescriptionColumn();
  void PlaceDescriptionPanel() { PlaceDescriptionPanel(sgSyslog->Row()); }
  // The panel for a row about to become current.
  void PlaceDescriptionPanel(int row);
  // While the scroll thumb is dragged (the grid shows the scroll information).
  bool Scrolling() const { return sgSyslog->Scrolling; }
  qint64 Shift() const { return FShift; }

  void OnStartInitLoad() override;
  void OnFinishInitLoad() override;
  void OnProgressInitLoad(std::uint32_t position) override;
  void OnBeforeMessagesReceived() override;
  void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) override;

protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void InitLoad();
  void FillGrid();
  void PlaceLoadingPanel();
  void ComputeShift();
  void ApplySettings();
  // The row alone becomes current and shown; nothing for -1.
  void SelectRow(int row);
  // The first row showing the event; nothing for -1.
  void SelectEvent(int event) { SelectRow(sgSyslog->RowOfEvent(event)); }
  void CellProps(int col, int row, VelmGrid::TKCellProperties& props);
  void DrawCellEdges(int row, const QRect& rect);
  bool RowSelected(int row) const;
  // Any part of the row in view.
  bool RowShown(int row) const;
  // The row's background as drawn: shaded inside the selection.
  QColor RowBackground(int row, bool selected) const;

  TSyslogView FView;
  qint64 FShift = 0;
  int FNewEventCount = 0;
  int OldEventID = -1;
  int RowsBetweenTopAndSelected = 0;
  int before_sort_idx = -1;  // the current row's event across a sort
  bool FInProgress = false;  // filling the grid
};
