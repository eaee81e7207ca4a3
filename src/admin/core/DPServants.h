// The host's servants towards device plug-ins: the numbered requests a plug-in makes for the
// facts of the system its phones work with, and the collection of the system's IP addresses.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "core/DPSystemFacts.h"
#include "dphost/DPHostObject.h"
#include "plugins/sdk/DevicePluginSDK.h"

// Provisioning areas of the file functions.
inline constexpr std::int32_t IO_TFTP_AREA = 14;
inline constexpr std::int32_t IO_HTTPS_AREA = 49;

// The single collection of the system's IP addresses, each with its SIP port; no duplicates.
class TVelmIPAddressCollection {
public:
  using TSource = TDPAddressSource;

  static TVelmIPAddressCollection& GetInstance();
  static void ReleaseInstance();
  static void SetSource(std::shared_ptr<TSource> source) { SetDPAddressSource(std::move(source)); }

  void ForceRefresh();
  QString MainIP() const { return FList.Strings.isEmpty() ? QString() : FList.Strings.first(); }
  const TDPStringList& AllIPs() const { return FList; }
  // Adds the address with its port unless it is listed (text compared without regard to case).
  void Add(const QString& address, std::int32_t port);

private:
  TDPStringList FList;
};

// Dotted IPv4 text to its number (a.b.c.d = a<<24 | b<<16 | c<<8 | d); 0 when it is none.
std::uint32_t DPIPv4Number(const QString& dotted);

// Answers nothing: frees the cells it gave out, answers false to every request.
class TBaseDPServant : public TDPHostObject<IDevicePluginServant> {
public:
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;

protected:
  TGUID Iid() const override { return IID_IDevicePluginServant; }
};

// Answers the system-wide requests from the installed facts.
class TCommonDPServant : public TBaseDPServant {
public:
  TCommonDPServant();
  explicit TCommonDPServant(std::shared_ptr<TDPSystemFacts> facts);
  ~TCommonDPServant();
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;

private:
  bool Locations(std::uintptr_t* output);
  bool FreeLocations(std::uintptr_t params);
  bool Files(std::int32_t area, bool reload, std::uintptr_t* output);
  bool Nodes(std::uintptr_t* output);

  std::shared_ptr<TDPSystemFacts> FFacts;
  std::unique_ptr<TDPStringList> FTFTPFiles, FHTTPSFiles, FVelmnetworkNodes;
  std::set<TdpLocationStructArray*> FLocationArrays;  // handed out by 2, not yet freed by 3
};
