// Device screen names from the assigned users: the rules (as stored in menu item tags and combo
// box data), their captions, the name a rule gives, and having a device's plug-in set it.
#pragma once

#include <QString>
#include <QStringList>

class TDeviceProfileList;
class TResidentDevice;
struct TDPServantLists;
class TVelmUser;

enum TScreenNameFuncType : int {
  snfDeviceId = 1,
  snfExtension = 2,
  snfUserFullName = 3,
  snfLastNameExt = 4,
  snfFullnameExt = 5,
};

// The rules in order (snfDeviceId .. snfFullnameExt) and the caption of one ("" when unknown).
QList<TScreenNameFuncType> ScreenNameFuncTypes();
QString ScreenNameFuncCaption(int rule);

// The screen name the rule gives the device (its unique id) for the user (null: no assigned
// user, which gives "" for every rule but the device id). An unknown rule raises std::logic_error.
QString GetScreenNameByUser(const TVelmUser* user, const QString& deviceUniqueId, int rule);

// Has the plug-in of the device's type set its screen name (the device's profile from `profiles`,
// the host services answering from `lists`, the device list being worked on). -1 without a loaded
// module, 1 when the device changed (it is then marked modified unless new), else 0.
int SetDeviceScreenName(TResidentDevice& device, TDeviceProfileList& profiles, const QString& name,
                        const TDPServantLists* lists = nullptr);
