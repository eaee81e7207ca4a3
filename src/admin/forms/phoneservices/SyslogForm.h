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
class QTableView;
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
  QTableView* sgSyslog = nullptr;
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
  TSyslogViewModel* Model() const { return FModel; }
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
  void PlaceDescriptionPanel();
  // Dragging the scroll thumb to `position` (of the scroll bar's range), and its end.
  void ScrollTrack(int position);
  void ScrollEnd();
  bool Scrolling() const { return FScrolling; }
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
  void SelectRow(int row);

  TSyslogViewModel* FModel = nullptr;
  qint64 FShift = 0;
  int FNewEventCount = 0;
  int OldEventID = -1;
  int RowsBetweenTopAndSelected = 0;
  bool FScrollInfoAttached = false;
  bool FScrolling = false;
};
