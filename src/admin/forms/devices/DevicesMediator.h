// A device list that keeps the subset a devices grid shows, and the address and location texts
// of a device as the grids show them.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "core/ResidentDevices.h"
#include "grid/VedavoGridMediator.h"

class QWidget;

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
  // The same for many devices of this list at once: one pass over the list and the visible list.
  void MarkDevicesDeletedOrDeleteIfNew(std::vector<TResidentDevice*> devices);
  int DeleteObjects(std::vector<TVelmStatedObject*> elements) override;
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

namespace DevicesMediator {

// The devices grid's data source over the visible devices of a list. Cell values by column tag:
// 0 the conflict severity (sorting only: 0 none, 1 warnings, 2 errors), 1 unique id, 2 type,
// 3 profile name, 4 MAC, 5 address text, 6 location, 7 greeting, 8 and 9 the DHCP range of a
// device whose profile makes it a DHCP server (with its address set); other tags give nothing.
// Column 0 draws the error or warning glyph; a row with an error is bold red, one with a warning
// bold maroon.
class TDevicesMediator : public VelmGrid::TVedavoGridMediator {
public:
  TDevicesMediator(QWidget* form, TResidentDeviceListEx& devices);
  // The location names are read once here; call after the locations changed.
  void RefreshLocations();
  QWidget* Form() const { return FForm; }
  // The device of a grid row (null when the row is out of range).
  TResidentDevice* DeviceOf(VelmGrid::TRowData row) const;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

private:
  QWidget* FForm;
  TResidentDeviceListEx& FResidentDevices;
  QHash<qint64, QString> FLocations;
};

}  // namespace DevicesMediator
