// Device auto-assignment: the selected users paired in order with the free devices of one device
// profile, the pairs written as user-device associations.
#pragma once

#include "core/MessageDlg.h"

#include "common/VelmTypes.h"

#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TDevicesMediator;
class TResidentDevice;
class TVelmUser;
namespace VelmGrid {
class TVedavoGrid;
}

class TDeviceAutoAssignmentFrorm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TDeviceAutoAssignmentFrorm(QWidget* parent = nullptr);
  ~TDeviceAutoAssignmentFrorm() override;

  // The users to pair, in the caller's order (not owned).
  void SetUsers(const std::vector<TVelmUser*>& users);
  const std::vector<TVelmUser*>& Users() const { return FUsers; }
  // A free device of the chosen profile, as it was when the profile was chosen (the central list
  // may be read again while the window is open).
  struct TCandidate {
    DB_ID Id;
    QString UniqueId;
  };
  // In the central list's order.
  const std::vector<TCandidate>& Devices() const { return FDevices; }
  int DeviceCount() const { return int(FDevices.size()); }
  // The candidates for the profile chosen in the list.
  void ProfileChosen();
  // Checks, writes the associations and closes with OK; false when it stays open.
  bool Assign();

  QComboBox* cbDeviceProfile;
  QComboBox* cbScreenName;
  QLabel* lblUsersCount;
  QLabel* lblDevicesCount;
  VelmGrid::TVedavoGrid* pvgDevices;
  QLabel* lblError;
  QPushButton* btnAssign;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* e) override;

private:
  friend class TDevicesMediator;
  void RefreshControls();
  bool WriteAssociations();
  // Sets the screen names of the paired devices by the rule through their plug-ins and stores
  // the devices that changed.
  void SetScreenNames(int rule);
  std::vector<TVelmUser*> FUsers;
  std::vector<TCandidate> FDevices;
  std::unique_ptr<TDevicesMediator> FMediator;
};
