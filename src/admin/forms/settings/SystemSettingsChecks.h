// The rules of the System Settings window that need no screen: the system's addresses, the rows
// the country and call-tones lists show, the codec the call tones imply, the reboot reasons and
// the duplicate-server warning.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

inline constexpr int kSystemTypeHeron = 1;  // VELM_HERON
inline constexpr int kSystemTypeOwl = 8;    // VELM_OWL
inline constexpr int kSystemTypeFinch = 9;  // VELM_FINCH

inline bool IsOwlOrFinch(int systemType) { return systemType == kSystemTypeOwl || systemType == kSystemTypeFinch; }

struct TSystemAddresses {
  quint32 Main = 0;
  quint32 RTP = 0;  // counts only on the Heron
  quint32 Gateway = 0;
  quint32 Internal = 0;
  quint32 Mask = 0;
  int SystemType = 0;
};

// The first broken address rule's message, empty when every rule holds.
QString CheckSystemIP(const TSystemAddresses& a);

// The rows of the known-country table shown for a stored country number and dialling code: the
// last row with the dialling code (else the country row, else USA), the last row with the
// country number (else the call-tones row).
struct TCountryRows {
  int Country = -1;
  int CallTones = -1;
};
TCountryRows CountryRowsFor(std::int32_t countryKey, std::int32_t diallingCode);

// 0 ("U-law") for the dialling codes 1, 81 and 852, else 1 ("A-law").
int CodecForDiallingCode(std::uint32_t code);

// "internal IP", "external IP" and "call progress tones" as asked for, joined by " or ".
QString RebootReasons(bool internalIP, bool externalIP, bool callTones);

// "Duplicate %S Server address." lines (DNS, DHCP DNS, NTP) for lists that hold one non-empty
// address twice (without regard to case), joined by line feeds; empty without duplicates.
QString DuplicateServerWarning(const QStringList& dns, const QStringList& dhcpDns, const QStringList& ntp);

// ---- proxies and text-to-speech -------------------------------------------------------------------

// "HTTP", "SOCKS4", "SOCKS5" with their default ports; the support server's ports.
inline const QStringList kProxyProtocols = {QStringLiteral("HTTP"), QStringLiteral("SOCKS4"), QStringLiteral("SOCKS5")};
int ProxyDefaultPort(int protocol);
inline constexpr int kSupportPorts[] = {25, 80, 110, 443};

// One proxy group in use: the refusal, empty when it passes; `addressAtFault` tells which control
// to focus. A proxy needs a port of 1..65535.
QString CheckProxyGroup(const QString& name, const QString& address, const QString& portText, bool& addressAtFault);

struct TTTSRow {
  QString language, voice, url;
  bool operator==(const TTTSRow&) const = default;
};
inline constexpr int kMaxTTSServers = 32;
inline constexpr const char* kTTSFixedAccount = "6082";
QString CheckTTSServers(const QString& password, const QString& confirm, const QString& user,
                        const std::vector<TTTSRow>& servers);
