// Texts of the software router's interface values: types, states, power states, line protocols,
// bridging, speeds (given in units of 100 bit/s) and duplex modes.
#pragma once

#include <QString>

#include <cstdint>

QString GetSpeedStr(std::uint32_t speed);
QString GetDuplexFullHalf(std::uint32_t duplex);
QString GetDuplexFullHalf(bool full);
QString GetSpeedDuplexStr(std::uint32_t speed, std::uint32_t duplex);
QString GetIfTypeName(int type);
QString GetIfLineProtoName(int proto);
QString GetIfStateName(int state);
QString GetIfPowerStateName(int state);
// The byte as the router sent it: 0 routing, 1 bridging, anything else unknown.
QString GetIfBridgingName(std::uint8_t bridging);
