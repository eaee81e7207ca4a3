// Frame helpers: the base a family may derive its own helper from, and the checks of address
// and subnet-mask controls that record their input errors on the frame.
#pragma once

#include <QString>

#include <cstdint>

#include "DeviceConflicts.h"
#include "plugins/sdk/DevicePluginSDK.h"

class TPluginFrame;
class QObject;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
}  // namespace VelmGrid

class TBasicFrameHelper {
 public:
  explicit TBasicFrameHelper(TPluginFrame* frame) : FFrame(frame) {}
  virtual ~TBasicFrameHelper() = default;
  TPluginFrame* Frame() const { return FFrame; }

 private:
  TPluginFrame* FFrame;
};

class TFrameHelper : public TBasicFrameHelper {
 public:
  using TBasicFrameHelper::TBasicFrameHelper;

  // The control's own text check; an invalid text records a warning on the control ("<name> is
  // incomplete", or "<name> is empty" when only emptiness is wrong), a valid one clears it.
  bool ProcessIPCheck(VelmGrid::TCustomVelmIPAddress* control, const QString& setting, bool allowEmpty);
  bool ProcessIPCheck(VelmGrid::TCustomVelmIPMask* control, const QString& setting, bool allowEmpty);

  // Change handlers of address controls: check, then store the control's value into the field
  // (address record, dotted text of at most 255 characters, or IPv4 number in host order) and
  // report modified; an unchanged value only revalidates. Nothing in silent mode.
  void velmipAddrChange(VelmGrid::TCustomVelmIPAddress* control, TdpIPAddressRec& field, const QString& setting,
                        bool allowEmpty);
  void velmipAddrChange(VelmGrid::TCustomVelmIPAddress* control, QString& field, const QString& setting,
                        bool allowEmpty);
  void velmipAddrChange(VelmGrid::TCustomVelmIPAddress* control, std::uint32_t& field, const QString& setting,
                        bool allowEmpty);
  // Mask controls: the mask as a number, as an address record, or as dotted text.
  void velmimMaskChange(VelmGrid::TCustomVelmIPMask* control, std::uint32_t& field, const QString& setting,
                        bool allowEmpty);
  void velmimMaskChange(VelmGrid::TCustomVelmIPMask* control, TdpIPAddressRec& field, const QString& setting,
                        bool allowEmpty);
  void velmimMaskChange(VelmGrid::TCustomVelmIPMask* control, QString& field, const QString& setting,
                        bool allowEmpty);
  // The prefix length.
  void velmimMaskChange_NML(VelmGrid::TCustomVelmIPMask* control, std::int32_t& field, const QString& setting,
                            bool allowEmpty);

 private:
  bool Check(QObject* control, bool valid, bool validWhenEmptyAllowed, const QString& setting, bool allowEmpty);
  template <class T>
  void Store(T& field, const T& value);
};
