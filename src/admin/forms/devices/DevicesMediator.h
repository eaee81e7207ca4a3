// A device list that keeps the subset a devices grid shows, and the address and location texts
// of a device as the grids show them.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "core/ResidentDevices.h"

// The address text: "FXS Port #n" / "Debug Port #n" for analog and debug devices, else empty
// without a profile, the assigned address with static addresses, or "Dynamic IP".
QString GetDeviceAddress(const TResidentDevice& device);
// The name of the device's normal location, empty when unknown.
QString GetDeviceLocation(const TResidentDevice& device);

class TResidentDeviceListEx : public TResidentDeviceList {
public:
  TResidentDeviceListEx() = default;
  ~TResidentDeviceListEx() override;

  int VisibleCount() const { return int(FList.size()); }
  TResidentDevice* VisbleItem(int index) const { return FList.at(std::size_t(index)); }
  const QString& Keyword() const { return FKeyword; }

  // Rebuilds the visible list: every device not marked deleted that matches, in list order.
  void ApplyFilter(const QString& keyword);
  // True for an empty keyword; else when it occurs (ignoring case) in the unique id, type,
  // greeting, assigned contact, MAC, profile name, address or location text.
  static bool DeviceMatchsFilter(const TResidentDevice& device, const QString& keyword);

  int Add(TVelmStatedObject* element) override;
  void Clear();
  bool DeleteStatedObjectById(const DB_ID& id) override;
  bool MarkObjectDeletedOrDeleteIfNew(const DB_ID& id) override;
  // A deleted device becomes visible again before it is updated.
  TResidentDevice* SetupDevice(const DB_ID& id, const Managed_Device& record);
  // A copy of the source, linked to this list's own profiles when it has them; the visible list
  // follows the last keyword.
  void CloneFrom(const TResidentDeviceList& source);

private:
  void RemoveVisible(const DB_ID& id);
  std::vector<TResidentDevice*> FList;
  QString FKeyword;
};
