// "Edit IP Range": one address range or subnet of a location, refused when invalid or when it
// shares an address with another range of the same location.
#pragma once

#include "core/MessageDlg.h"

#include <QString>

#include <functional>
#include <vector>

class QRadioButton;
class QPushButton;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
}  // namespace VelmGrid

// A range (NML -1: First..Last) or a subnet (First with prefix length NML, Last its last address).
struct TIPRangeValue {
  quint32 First = 0;
  quint32 Last = 0;
  int NML = -1;
  bool IsValid() const;
  QString AsString() const;
};
bool IPRangesOverlap(const TIPRangeValue& a, const TIPRangeValue& b);
// "Invalid %s" or "Duplicate or overlapped %s" ("IP Range" or "Subnet"); empty when accepted.
QString CheckIPRangeEdit(const TIPRangeValue& range, bool hasDuplicates);
QString CheckIPRangeEdit(const TIPRangeValue& range, const std::vector<TIPRangeValue>& others);

class TdlgIPRangeEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgIPRangeEdit(QWidget* parent = nullptr);
  QRadioButton *rbIPRange, *rbSubnet;
  VelmGrid::TCustomVelmIPAddress *ipaRangeFirst, *ipaRangeLast, *ipaSubnetIP;
  VelmGrid::TCustomVelmIPMask* ipmaSubnet;
  QPushButton *btnOk, *btnCancel;

  // Whether a range shares an address with another range of the location (a new range: with any
  // of them; an edited one: with all but itself); the window's RangeHasDuplicates.
  std::function<bool(const TIPRangeValue& range, bool isNew)> RangeHasDuplicates;
  void SetNew(bool isNew);
  void SetRange(const TIPRangeValue& range);
  TIPRangeValue Range() const;
  // The checks; a refusal is shown and keeps the dialog open.
  bool Accept();

protected:
  // The first enabled address takes the focus.
  void showEvent(QShowEvent* e) override;

private:
  void UpdateControls();
  bool FNew = false;
};
