/*
 * Builds a device's screen name from a rule and a user, and has the device's plug-in write it. The
 * two steps are separate: GetScreenNameByUser only makes the text, and SetDeviceScreenName takes
 * any text and updates the device's state when the plug-in reports a change.
 */
#include "core/ServerRecords.h"

#include "forms/devices/DeviceScreenNames.h"

#include <stdexcept>

#include "core/DevicePluginCalls.h"
#include "core/ResidentDevices.h"
#include "core/VelmUsers.h"

// The five rules span the range GetScreenNameByUser accepts; a new rule needs a place here, in the
// captions and in that range check.
QList<TScreenNameFuncType> ScreenNameFuncTypes() {
  return {snfDeviceId, snfExtension, snfUserFullName, snfLastNameExt, snfFullnameExt};
}

QString ScreenNameFuncCaption(int rule) {
  switch (rule) {
    case snfDeviceId: return QStringLiteral("Device Id");
    case snfExtension: return QStringLiteral("User Extension");
    case snfUserFullName: return QStringLiteral("User Full Name");
    case snfLastNameExt: return QStringLiteral("User Last Name + Ext.");
    case snfFullnameExt: return QStringLiteral("User Full Name + Ext.");
    default: return QString();
  }
}

QString GetScreenNameByUser(const TVelmUser* user, const QString& deviceUniqueId, int rule) {
  if (rule < snfDeviceId || rule > snfFullnameExt) throw std::logic_error("Sorry, not implemented yet!");
  // Decided before the user is looked at, because this rule works without one.
  if (rule == snfDeviceId) return deviceUniqueId;
  if (!user) return QString();
  // Names (at most 31 characters) and their blank are cut as one short text before the
  // extension (at most 8 characters) is appended.
  const QString ext = user->Extension().left(8);
  const QString last = user->LastName.left(31);
  switch (rule) {
    case snfExtension: return QStringLiteral("Ext. ") + ext;
    case snfUserFullName: return user->FullName();
    // A 10-character last name with extension 204 gives 10 + 1 + 3 = 14 characters; the longest
    // result is 32 + 8 = 40.
    case snfLastNameExt: return (last + QLatin1Char(' ')).left(32) + ext;
    default: return (user->FullName() + QLatin1Char(' ')).left(32) + ext;
  }
}

int SetDeviceScreenName(TResidentDevice& device, TDeviceProfileList& profiles, const QString& name,
                        const TDPServantLists* lists) {
  // Stays null when the profile is unknown or marked deleted; the plug-in call then gets no
  // profile source.
  TDeviceProfile* profile = nullptr;
  if (auto* p = static_cast<TDeviceProfile*>(profiles.GetStatedObjectsById(device.ProfileId())))
    if (p->InternalObjectState() != iosDeleted) profile = p;
  TDPServant servant{lists ? *lists : TDPServantLists{}};
  const int changed = DPMod_SetScreenName(DPDeviceSource(device), profile ? DPProfileSource(*profile) : nullptr,
                                          device.DeviceType().toLatin1(), name, servant);
  if (changed > 0) device.SetStateModifiedIfNotNew();
  return changed;
}
