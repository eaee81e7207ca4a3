// "Hardware Monitor": the health of every cluster node and expansion unit (up time, power,
// battery, temperatures, fans, disks, processors, power supplies) with status squares, and the
// system's front-panel LEDs blinking through their patterns.
#pragma once

#include "HardwareMonitorImpl.h"

#include "IPC_LED.h"
#include "IPC_LogServer.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmClustHardwareMonitor : public QWidget {
public:
  // The rows of the connected system's model (its type and mode unless given).
  explicit TfrmClustHardwareMonitor(QWidget* parent = nullptr, int systemType = -2, int systemMode = -1);
  ~TfrmClustHardwareMonitor() override;

  QTreeWidget* pvgHwMonitor = nullptr;
  QTreeWidget* pvgLedMonitor = nullptr;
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
  const THWMonitorHelper* Helper() const { return FHelper.get(); }
  // The LED rows in order: 0 Power, 1 Load, 2 Status.
  const std::vector<int>& Leds() const { return FLeds; }
  // The colour an LED picture shows now (lc_ value).
  int LedColorNow(int led) const;
  // The picture of an LED (LED_POWER, LED_LOAD, LED_STATUS).
  QLabel* LedPicture(int led) const;
  // The vertical centre of an LED row in the LED panel's coordinates; -1 when not laid out.
  int LedRowCentre(int row) const;
  // Rebuilds the tree from the held record.
  void RebuildTree();

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  QTreeWidgetItem* AddProperty(QTreeWidgetItem* parent, const THWNodeIdxRec& p);
  void RepaintStatus();

  std::unique_ptr<THWMonitorHelper> FHelper;
  IPC_LogServer::HardwareMonitorsArrayRecord ClustMonRec{};
  TLED_LEDs_Status status_led{};
  std::vector<int> FLeds;
  int led_phase = 0;
  bool FBlink = false;
  bool bInProgress = false;
};
