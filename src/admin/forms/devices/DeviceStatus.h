// The device status window: the devices the system knows, loaded once and merged with the
// system's change list on every display-timer tick, with a row filter.
#pragma once

#include <QWidget>

#include <memory>

#include "forms/devices/DeviceStatusModel.h"

class QLabel;
class QPushButton;
class TDeviceStatusMediator;
namespace VelmGrid {
class TVedavoGrid;
}

class TfrmDeviceStatus : public QWidget {
  Q_OBJECT
public:
  explicit TfrmDeviceStatus(QWidget* parent = nullptr);
  ~TfrmDeviceStatus() override;

  TDeviceStatusModel& Model() { return FModel; }
  // Reads the whole list (also after a new filter); a server error pauses the updates.
  void LoadInitData();
  // One display-timer tick: merges the change list.
  void UpdateGrid();
  bool UpdateInProgress() const { return FUpdateInProgress; }
  void SetFilter(const TDeviceStatusFilter& filter);
  // Selects the row of a managed device (by its resident id); false when none.
  bool LocateResident(std::int64_t residentId);

  VelmGrid::TVedavoGrid* sgDispDevices;
  QLabel* stFilter;
  QPushButton* btnClearFilter;
  QPushButton* btnClose;

protected:
  bool event(QEvent* e) override;

private:
  TDeviceStatusModel FModel;
  std::unique_ptr<TDeviceStatusMediator> FMediator;
  bool FUpdateInProgress = false;
};
