#include "DPFrameHelper.h"

#include <cstring>

#include "DPFrame.h"
#include "DPUtils.h"
#include "grid/VelmIPAddress.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TCustomVelmIPMask;

namespace {

TdpIPAddressRec to_dp(const TIPAddressRec& r) {
  TdpIPAddressRec d;
  static_assert(sizeof d == sizeof r);
  std::memcpy(static_cast<void*>(&d), &r, sizeof d);
  return d;
}

bool same(const TdpIPAddressRec& a, const TdpIPAddressRec& b) {
  if (a.version != b.version) return false;
  if (a.version == 6) return std::memcmp(a.ip6, b.ip6, sizeof a.ip6) == 0;
  return a.version == 0 || a.ip4 == b.ip4;
}

QString mask_text(std::uint32_t mask) {
  return QStringLiteral("%1.%2.%3.%4").arg(mask >> 24).arg((mask >> 16) & 0xFF).arg((mask >> 8) & 0xFF).arg(mask & 0xFF);
}

}  // namespace

bool TFrameHelper::Check(QObject* control, bool valid, bool validWhenEmptyAllowed, const QString& setting,
                         bool allowEmpty) {
  QString message;
  if (!valid) message = (allowEmpty || !validWhenEmptyAllowed) ? IncompleteSetting(setting) : EmptySetting(setting);
  Frame()->ProcessInputError(!valid, control, message, dclWarning);
  return valid;
}

bool TFrameHelper::ProcessIPCheck(TCustomVelmIPAddress* control, const QString& setting, bool allowEmpty) {
  return Check(control, control->IsValidText(allowEmpty), control->IsValidText(true), setting, allowEmpty);
}

bool TFrameHelper::ProcessIPCheck(TCustomVelmIPMask* control, const QString& setting, bool allowEmpty) {
  return Check(control, control->IsValidText(allowEmpty), control->IsValidText(true), setting, allowEmpty);
}

template <class T>
void TFrameHelper::Store(T& field, const T& value) {
  field = value;
  Frame()->ValidateSetModified();
}

void TFrameHelper::velmipAddrChange(TCustomVelmIPAddress* control, TdpIPAddressRec& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const TdpIPAddressRec v = to_dp(control->IPRec());
  if (same(v, field))
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmipAddrChange(TCustomVelmIPAddress* control, QString& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const QString v = control->Text().left(255);
  if (v == field)
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmipAddrChange(TCustomVelmIPAddress* control, std::uint32_t& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const std::uint32_t v = control->IPv4();
  if (v == field)
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmimMaskChange(TCustomVelmIPMask* control, std::uint32_t& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const std::uint32_t v = control->Mask();
  if (v == field)
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmimMaskChange(TCustomVelmIPMask* control, TdpIPAddressRec& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const TdpIPAddressRec v = to_dp(TIPAddress::IPv4ToIPAddressRec(control->Mask()));
  if (same(v, field))
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmimMaskChange(TCustomVelmIPMask* control, QString& field, const QString& setting,
                                    bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const QString v = mask_text(control->Mask());
  if (v == field)
    Frame()->Validate();
  else
    Store(field, v);
}

void TFrameHelper::velmimMaskChange_NML(TCustomVelmIPMask* control, std::int32_t& field, const QString& setting,
                                        bool allowEmpty) {
  if (Frame()->SilentMode()) return;
  ProcessIPCheck(control, setting, allowEmpty);
  const std::int32_t v = control->NML();
  if (v == field)
    Frame()->Validate();
  else
    Store(field, v);
}
