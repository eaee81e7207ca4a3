// The one place where the desk phones' composite settings become settings-tree items and back.
// Loads overwrite the whole record from the item; saves write every sub-item, in a fixed order.
#pragma once

#include <QString>

#include "DeskPhoneSettings.h"
#include "KDBDataTree.h"

QString LoadAnsiText(TKDBDataValue* item, int maximum = -1);  // cut to maximum when given
void SaveAnsiText(TKDBDataValue* item, const QString& text);
std::int32_t LoadInteger(TKDBDataValue* item);
void SaveInteger(TKDBDataValue* item, std::int32_t v);
bool LoadBoolean(TKDBDataValue* item);
void SaveBoolean(TKDBDataValue* item, bool v);

// Enumerations as their decimal ordinal, kept as stored.
template <class E>
E LoadEnumValue(TKDBDataValue* item) {
  return static_cast<E>(item->asInt());
}
template <class E>
void SaveEnumValue(TKDBDataValue* item, E v) {
  item->setAsInt(static_cast<std::int32_t>(v));
}

void LoadEndPoint(TKDBDataValue* item, TEndPoint& e);
void SaveEndPoint(TKDBDataValue* item, const TEndPoint& e);
void LoadSIPProxy(TKDBDataValue* item, TSIPProxy& p);
void SaveSIPProxy(TKDBDataValue* item, const TSIPProxy& p);
void LoadIPSettings(TKDBDataValue* item, TIPSettings& s);
void SaveIPSettings(TKDBDataValue* item, const TIPSettings& s);
void LoadVLAN(TKDBDataValue* item, TDeviceVLAN& v);
void SaveVLAN(TKDBDataValue* item, const TDeviceVLAN& v, int index);
void LoadVLANSetup(TKDBDataValue* item, TDeviceVLANSetup& s);
void SaveVLANSetup(TKDBDataValue* item, const TDeviceVLANSetup& s);
// Dotted IPv4 text; empty for no address. A malformed text loads as 255.255.255.255.
void LoadIPAddress(TKDBDataValue* item, TdpIPAddressRec& a);
// Raises for an address that is neither unset nor IPv4.
void SaveIPAddress(TKDBDataValue* item, const TdpIPAddressRec& a);
void LoadFireFilter(TKDBDataValue* item, TTarnRMapleFireFilter& f);
void SaveFireFilter(TKDBDataValue* item, const TTarnRMapleFireFilter& f);
void LoadFireFilterList(TKDBDataValue* item, TTarnRMapleFireFilterList& l);
void SaveFireFilterList(TKDBDataValue* item, const TTarnRMapleFireFilterList& l);
void LoadStaticRoute(TKDBDataValue* item, TTarnRMapleStaticRoute& r);
void SaveStaticRoute(TKDBDataValue* item, const TTarnRMapleStaticRoute& r);
void LoadStaticRouteList(TKDBDataValue* item, TTarnRMapleStaticRouteList& l);
void SaveStaticRouteList(TKDBDataValue* item, const TTarnRMapleStaticRouteList& l);
