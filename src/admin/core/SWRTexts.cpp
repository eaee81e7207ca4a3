/*
 * Turns numeric interface values into display texts by fixed mappings that keep no state. The name
 * functions answer "Unknown" for a number they have no entry for, so an unexpected value still
 * gives a text. GetSpeedDuplexStr joins the results of the speed and duplex functions.
 */
#include "SWRTexts.h"

// Picks the largest unit that divides the speed evenly, so nothing is rounded: 1000000 gives "100
// Mbps", 15000 gives "1500 Kbps" and 5 gives "500 bps". Zero divides evenly too and is kept out of
// the first two cases to read "0 bps".
QString GetSpeedStr(std::uint32_t speed) {
  if (speed != 0 && speed % 10000 == 0) return QStringLiteral("%1 Mbps").arg(speed / 10000);
  if (speed != 0 && speed % 10 == 0) return QStringLiteral("%1 Kbps").arg(speed / 10);
  // Widened before the multiplication, since 100 times a large 32-bit value does not fit in 32
  // bits.
  return QStringLiteral("%1 bps").arg(std::uint64_t(speed) * 100);
}

QString GetDuplexFullHalf(std::uint32_t duplex) {
  switch (duplex) {
    case 0: return QStringLiteral("Half");
    case 1: return QStringLiteral("Full");
    default: return QStringLiteral("Unknown");
  }
}

// The argument's type picks the overload: a bool has no "Unknown" case, and a plain int argument
// would be ambiguous between the two.
QString GetDuplexFullHalf(bool full) { return full ? QStringLiteral("Full") : QStringLiteral("Half"); }

QString GetSpeedDuplexStr(std::uint32_t speed, std::uint32_t duplex) {
  return GetSpeedStr(speed) + QStringLiteral(" / ") + GetDuplexFullHalf(duplex);
}

QString GetIfTypeName(int type) {
  switch (type) {
    case 0: return QStringLiteral("Ethernet");
    case 1: return QStringLiteral("Serial");
    case 2: return QStringLiteral("Stacking");
    case 3: return QStringLiteral("VLAN");
    case 4: return QStringLiteral("Loop-back");
    case 5: return QStringLiteral("PCI point-to-point");
    case 6: return QStringLiteral("PPPoE");
    case 100: return QStringLiteral("Any");
    default: return QStringLiteral("Unknown");
  }
}

QString GetIfLineProtoName(int proto) {
  switch (proto) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("PPP");
    case 2: return QStringLiteral("Frame Relay");
    default: return QStringLiteral("Unknown");
  }
}

QString GetIfStateName(int state) {
  switch (state) {
    case 0: return QStringLiteral("Disabled");
    case 1: return QStringLiteral("Down");
    case 2: return QStringLiteral("LP Down");
    case 3: return QStringLiteral("Up");
    case 4: return QStringLiteral("Loop-back");
    default: return QStringLiteral("Unknown");
  }
}

QString GetIfPowerStateName(int state) {
  switch (state) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Off");
    case 2: return QStringLiteral("Normal");
    case 3: return QStringLiteral("Low voltage");
    case 4: return QStringLiteral("Open");
    case 5: return QStringLiteral("Short circuit");
    default: return QStringLiteral("Unknown");
  }
}

QString GetIfBridgingName(std::uint8_t bridging) {
  switch (bridging) {
    case 0: return QStringLiteral("Routing");
    case 1: return QStringLiteral("Bridging");
    default: return QStringLiteral("Unknown");
  }
}
