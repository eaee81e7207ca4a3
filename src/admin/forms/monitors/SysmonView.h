// "System Monitor": one monitor's sensors charted over a period, moving with new samples, with
// each sensor's current value, line styles, the grid and background kept in velmadmin.ini, and
// clearing a sensor's history on the system.
#pragma once

#include "SysMonConnection.h"
#include "SysmonSeries.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QMenu;
class QPaintDevice;
class QPushButton;
class QScrollBar;
class QSpinBox;
namespace VelmGrid {
class TVelmStringGrid;
}
class QWidget;

// The chart: lines with gaps, a value axis, a time axis, the legend and the status line.
class TSysMonChart : public QWidget {
public:
  explicit TSysMonChart(QWidget* parent = nullptr);

  struct Line {
    const TSysMonSeriesData* Data = nullptr;
    QString Title;
    unsigned Color = 0;
    int Style = 0;
    int Width = 2;
    bool Active = true;
    bool Bar = false;
  };
  std::vector<Line> Lines;
  QString AxisTitle;
  QString Foot;
  unsigned FootColor = 0;  // the series under the pointer, else the window text (0)
  bool FootOnSeries = false;
  double YMin = 0.0, YMax = 0.1;
  QDateTime XMin, XMax;
  TSysMonAxisFormat AxisFormat;
  bool ShowGrid = true;
  unsigned GridColor = 0xC0C0C0;
  int GridStyle = 0;
  int GridWidth = 1;
  unsigned BackColor = 0xFFFFFF;

  // While zoomed or scrolled the owner leaves the ranges as the user set them.
  bool Zoomed = false;
  bool Scrolled = false;
  // Zoom, scroll or undo happened; the owner restores the ranges on undo.
  std::function<void()> OnViewChanged;
  // Right button released without scrolling: the pop-up menu at that point.
  std::function<void(const QPoint&)> OnPopup;

  QRect PlotRect() const;
  // The status line for a point of the widget; onSeries: the index in Lines of the shown line
  // passing within a few pixels of it, -1 when none does.
  QString StatusAt(const QPoint& p, int* onSeries = nullptr) const;
  // Zooms to a rectangle of the widget (clipped to the plot); a rectangle under 3 pixels is ignored.
  void ZoomTo(const QRect& r);
  // Moves the view by a drag of the widget's pixels (content follows the pointer).
  void ScrollBy(const QPoint& delta);
  void UndoZoom();

  // The legend: the shown lines from LegendTop on; sbLegend scrolls it when they do not all fit.
  QScrollBar* sbLegend = nullptr;
  int LegendTop() const;
  int LegendRows() const;
  // After the lines changed: the scroll bar's range and visibility.
  void UpdateLegend();
  // Scrolls so that the shown line with this index in Lines comes first (the one before it when
  // it is not shown); -1 for the top.
  void ScrollLegendTo(int lineIndex);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  QPoint FDragStart, FDragLast;
  bool FZooming = false, FScrolling = false, FScrolledInDrag = false;
};

class TfrmSysmonView : public QWidget {
  Q_OBJECT
public:
  // The monitor with this id of the window's own client.
  explicit TfrmSysmonView(const QString& monitorId, QWidget* parent = nullptr);
  ~TfrmSysmonView() override;

  QLabel* lbDescription = nullptr;
  QComboBox* cbPeriod = nullptr;
  QLabel* lbResolution = nullptr;
  QPushButton* btMore = nullptr;
  QAction* aResetZoom = nullptr;
  QPushButton* btResetZoom = nullptr;
  TSysMonChart* ChartMonitor = nullptr;
  QLabel* lbLoading = nullptr;
  QWidget* PanelStats = nullptr;
  VelmGrid::TVelmStringGrid* gridCT = nullptr;
  QWidget* PanelSettings = nullptr;
  QPushButton* btSettings = nullptr;
  QComboBox* cbLines = nullptr;
  QComboBox* cbLineStyle = nullptr;
  QSpinBox* spinWidth = nullptr;
  QLabel* shLineColor = nullptr;
  QPushButton* btLineColor = nullptr;
  QLabel* shGridColor = nullptr;
  QPushButton* btGridColor = nullptr;
  QPushButton* btBackground = nullptr;
  QPushButton* btPrint = nullptr;
  QCheckBox* cbGrid = nullptr;
  QComboBox* cbGridStyle = nullptr;
  QSpinBox* spinGridWidth = nullptr;
  QPushButton* btClose = nullptr;
  QMenu* ChartPopup = nullptr;
  QMenu* GridPopup = nullptr;

  TSysMonConnectionClient& Client() { return FSysMonClient; }
  const TSysMonMonitor& Monitor() const { return FMonitor; }
  bool ChartLoaded() const { return FChartLoaded; }
  bool Disconnected() const { return FDisconnected; }
  int Period() const { return FCurrentSysMonPeriod; }
  int CurrentTimeStep() const;
  int MaxNumberOfPoints() const;
  const QDateTime& CurrentEndTime() const { return FCurrentEndTime; }
  int SensorCount() const { return int(FSensors.size()); }
  const TSysMonSeriesData& SensorData(int i) const { return FSensors.at(std::size_t(i)).Data; }
  bool SensorSelected(int i) const { return FSensors.at(std::size_t(i)).Selected; }
  int ReloadAttempts() const { return FReloadAttemptCount; }
  bool Loading() const { return FLoadingRefCount > 0; }

  // One tick of the program's monitor timer.
  void MonitorTimerTick();
  // The period chosen in cbPeriod (by id).
  void ChoosePeriod(int period);
  // The sensor items of the chart's pop-up: toggles one; all sensors when none stays ticked.
  void ToggleSensor(int index);
  bool AllSensorsTicked() const { return FAllTicked; }
  // Clears the sensor of the selected values row on the system after asking.
  void ClearSelectedSensor();
  // Reacts to a changed monitor list of the program-wide client; false when the window closed.
  bool CheckMonitor(const QList<TSysMonMonitor>& programMonitors);
  // Adds the next point of every sensor (the refresh timer's work).
  void RefreshChart();
  // "More" / "Less": shows or hides the lower panel, growing or shrinking the window by its height.
  void ShowMore(bool more);
  // Values-grid columns: u = the usable width / (columns + 2); the first 3u, the others u.
  void SizeGridColumns();
  void SaveAppearance();
  void ReadAppearance();
  bool SettingsChanged() const { return FSettingsChanged; }

  // Colours (0xRRGGBB) of the settings panel: the sensor of cbLines, the grid and the background.
  void SetSensorColor(int index, unsigned rgb);
  void SetGridColor(unsigned rgb);
  void SetBackColor(unsigned rgb);
  enum class ColorTarget { Sensor, Grid, Background };
  // Opens the colour dialog (window-modal, returns at once); the chosen colour applies on OK.
  QColorDialog* OpenColorDialog(ColorTarget target);
  // Undoes zoom and scroll and follows the period again.
  void ResetZoom();
  // The chart scaled into the page rectangle of a device, proportionally.
  void PrintChart(QPaintDevice& device, const QRect& page);
  // The placement section: "SysMon_" + the caption with blanks as "_".
  QString PlacementSection() const;

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The values grid sizes its columns whenever it is resized.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  struct Sensor {
    TSysMonSeriesData Data;
    QString Title;
    unsigned Color = 0;
    int Style = 0;
    int Width = 2;
    bool Selected = true;
  };
  void SetPeriod(int period);
  void CreateSensors();
  void LoadChart(bool strict);
  void Reload();
  bool ReloadAttempt();
  void AddPoint(int index, const QDateTime& t, bool strict);
  void SetLeftAxisRange();
  void SyncChart();
  void ShowSensorSettings(int index);
  void TimerCurrentTimer();
  int SensorRow(const QString& title) const;
  void SetSensorValueText(int index, const TSensorDataEx& v);
  void UpdateResolutionLabel();
  void ViewChanged();
  void UpdateColorPreviews();

  TSysMonConnectionClient FSysMonClient;
  TSysMonMonitor FMonitor;
  std::vector<Sensor> FSensors;
  bool FChartLoaded = false;
  bool FReloadingChart = false;
  int FReloadAttemptCount = 0;
  int FLoadingRefCount = 0;
  int FCurrentSysMonPeriod = 0;
  QDateTime FCurrentViewStartTime;
  QDateTime FCurrentEndTime;
  bool FDisconnected = false;
  int FTimerCurrent = -1;
  int FTimerRefresh = -1;
  int FTimerReload = -1;
  bool FAllTicked = true;
  bool FUpdatingControls = false;
  bool FSettingsChanged = false;
  int FMoreHeight = 0;
};

// The window of the program-wide client's monitor at that index (null when there is none).
QWidget* CreateSysmonView(int monitorIndex, QWidget* parent);
