// "Hardware Monitor": the health of every cluster node and expansion unit (up time, power,
// battery, temperatures, fans, disks, processors, power supplies) with status squares, and the
// system's front-panel LEDs blinking through their patterns.
#pragma once

#include "HardwareMonitorImpl.h"

#include "IPC_LED.h"
#include "IPC_LogServer.h"

#include <QWidget>

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

// The hardware tree: main labels, node and slave labels and property rows. A row's data points
// at its record in the helper's arrays; the values are read from the window's record when drawn.
class THWMonMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum Tag { tagStatus = 0, tagName = 1, tagData = 2 };
  THWMonMediator(VelmGrid::TVedavoGrid* grid, const IPC_LogServer::HardwareMonitorsArrayRecord* record,
                 std::unique_ptr<THWMonitorHelper> helper);
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  int GetNodeChildrenCount(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node) override;
  void GetNodeChild(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node, int childIndex,
                    VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

  static const THWNodeIdxRec* RecOf(VelmGrid::TRowData row) { return static_cast<const THWNodeIdxRec*>(row); }
  // The status colour of a row (kHWNoColor: none).
  unsigned StatusColor(VelmGrid::TRowData row) const;
  // Rebuilds the helper's arrays from the record and lets the grid recount its rows.
  void Rebuild(const std::function<bool(int slaveId)>& connected);

  bool FBlink = false;
  VelmGrid::TVedavoGrid* FGrid;
  const IPC_LogServer::HardwareMonitorsArrayRecord* ptrClustMonRec;
  std::unique_ptr<THWMonitorHelper> Helper;

private:
  // Rows of each node and of each slave in the helper's property list.
  int OwnRows() const;
  int SlaveRows() const;
  bool HasRecord() const { return Helper && ptrClustMonRec && ptrClustMonRec->nodeRecords.len > 0; }
  void PropertyRow(int index, VelmGrid::TVedavoGridRowInfo& info) const;
  THWCell Cell(const THWNodeIdxRec& p) const;
};

// The rows of the LED list: one per LED of the model (`Leds`, in order), its name and the
// description the system gives of its state (`ptr_status_led`, the window's record).
class TLedStatusMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum Tag { tagLed = 0, tagStatus = 1 };
  explicit TLedStatusMediator(const TLED_LEDs_Status* status) : ptr_status_led(status) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  static int LedOf(VelmGrid::TRowData row) { return RowDataToInt(row, -1); }

  const TLED_LEDs_Status* ptr_status_led;
  std::vector<int> Leds;
};

// Power, Load and Status.
class TLedStatusMediator3Led : public TLedStatusMediator {
public:
  explicit TLedStatusMediator3Led(const TLED_LEDs_Status* status);
};

// Status above Power (VelmLarkPlus and VelmKite).
class TLedStatusMediator2Led : public TLedStatusMediator {
public:
  explicit TLedStatusMediator2Led(const TLED_LEDs_Status* status);
};

class TfrmClustHardwareMonitor : public QWidget {
  Q_OBJECT
public:
  // The rows of the connected system's model (its type and mode unless given).
  explicit TfrmClustHardwareMonitor(QWidget* parent = nullptr, int systemType = -2, int systemMode = -1);
  ~TfrmClustHardwareMonitor() override;

  VelmGrid::TVedavoGrid* pvgHwMonitor = nullptr;
  VelmGrid::TVedavoGrid* pvgLedMonitor = nullptr;
  QWidget* LedPanel = nullptr;
  QLabel* imgPower = nullptr;
  QLabel* imgLoad = nullptr;
  QLabel* imgStatus = nullptr;
  QPushButton* btClose = nullptr;
  QTimer* Timer = nullptr;

  // Reads the hardware record (skipped while one read runs); the tree is rebuilt after a
  // successful read, a failed one is shown and keeps the last tree.
  void GetHardwareMonitorStatus();
  void GetLedStatus();
  // The 250 ms step: blink, LED status, next phase, LED pictures.
  void TimerStep();
  int LedPhase() const { return led_phase; }
  bool Blink() const { return FBlink; }
  const THWMonitorHelper* Helper() const { return hw_med ? hw_med->Helper.get() : nullptr; }
  THWMonMediator* HwMediator() const { return hw_med.get(); }
  // The LED rows in order: 0 Power, 1 Load, 2 Status.
  const std::vector<int>& Leds() const { return led_med->Leds; }
  // The colour an LED picture shows now (lc_ value).
  int LedColorNow(int led) const;
  // The picture of an LED (LED_POWER, LED_LOAD, LED_STATUS).
  QLabel* LedPicture(int led) const;
  // The vertical centre of an LED row in the LED panel's coordinates; -1 when not laid out.
  int LedRowCentre(int row) const;
  // Rebuilds the tree from the held record; the grid keeps its current row, selection,
  // collapsed rows and scroll position.
  void RebuildTree();

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  IPC_LogServer::HardwareMonitorsArrayRecord ClustMonRec{};
  // What the tree shows: the system's records, and an empty one for each configured unit the
  // system does not reach.
  IPC_LogServer::HardwareMonitorsArrayRecord FShownRec{};
  std::vector<IPC_LogServer::HardwareMonitorsRecord> FShownSlaves;
  TLED_LEDs_Status status_led{};
  std::unique_ptr<THWMonMediator> hw_med;
  std::unique_ptr<TLedStatusMediator> led_med;
  int led_phase = 0;
  bool FBlink = false;
  bool bInProgress = false;
};
