// The built-in DHCP server's options as the System Settings window edits them: nine option rows,
// some linked to the system's own settings, the default scope, the lease in days, hours and
// minutes, and the checks of the gateway and the scope.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct TDHCPOption {
  QString Value;
  bool Linked = false;
  // Unlinking clears the value; linking keeps it.
  void SetLinked(bool on) {
    Linked = on;
    if (!on) Value.clear();
  }
};

class TDHCPOptions {
public:
  static constexpr int kRows = 9;
  enum : int { rowRouter = 0, rowDNS1 = 1, rowDNS3 = 3, rowDomain = 4, rowNTP1 = 5, rowNTP3 = 7, rowTFTP = 8 };
  TDHCPOptions() { FRows[rowDomain].Linked = true; }

  const QString& OptionValue(int row) const { return FRows.at(std::size_t(row)).Value; }
  void SetOptionValue(int row, const QString& value) { FRows.at(std::size_t(row)).Value = value; }
  bool OptionLinked(int row) const { return FRows.at(std::size_t(row)).Linked; }
  // Rows 1 and 5 carry their two companion rows along.
  void SetOptionLinked(int row, bool on);
  // Sets a linked row's value; an unlinked row keeps what the administrator typed.
  void SyncOption(int row, const QString& text);

  quint32 DefRouter() const;
  QString DNS() const { return Join(rowDNS1); }
  void SetDNS(const QString& list) { Split(rowDNS1, list); }
  QString NTP() const { return Join(rowNTP1); }
  void SetNTP(const QString& list) { Split(rowNTP1, list); }
  const QString& DefDomain() const { return OptionValue(rowDomain); }
  const QString& TFTP() const { return OptionValue(rowTFTP); }

  static QString OptionNumber(int row);
  static QString OptionName(int row);

private:
  QString Join(int first) const;
  void Split(int first, QString list);
  std::array<TDHCPOption, 10> FRows{};
};

struct TDHCPRange {
  quint32 First = 0;
  quint32 Last = 0;
};
// The scope "&Default" proposes around the main address.
TDHCPRange DHCPDefaultRange(quint32 mainIP);

// A lease of 0 seconds sets only the days, to 2.
void SplitLease(quint32 seconds, int& days, int& hours, int& minutes);
quint32 LeaseSeconds(int days, int hours, int minutes);

// Severity 0: fine; 1: differs from the system's gateway; 2: not on the main address's network.
struct TDHCPGatewayCheck {
  int Severity = 0;
  QString Message;
};
TDHCPGatewayCheck CheckDHCPGateway(quint32 router, quint32 mainIP, quint32 gateway, quint32 mask);

// The scope rules; the first broken rule's message, empty when they hold. `rtp` counts only on
// the Heron (hasRTP).
QString CheckDHCPScope(quint32 mask, quint32 first, quint32 last, quint32 mainIP, bool hasRTP, quint32 rtp,
                       quint32 router);
