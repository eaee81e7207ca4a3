// Checks and conversions of network identities typed by administrators or stored in server
// records: IPv4 texts and numbers, masks and prefix lengths, host and domain names, e-mail,
// MAC addresses and URLs. IsValid... functions never throw; Check... functions raise.
#pragma once

#include "AdminKitExport.h"
#include "LocalServerRecords.h"

#include <QString>

#include <stdexcept>

struct TIPAddressRec;

class VELM_ADMINKIT_EXPORT EIPDomainError : public std::runtime_error {
public:
  explicit EIPDomainError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  QString Message() const { return m_message; }

private:
  QString m_message;
};

class VELM_ADMINKIT_EXPORT EIP6NotSupported : public EIPDomainError {
public:
  EIP6NotSupported() : EIPDomainError(QStringLiteral("IP6 is not supported yet")) {}
};

enum TIPValidationOption { ipMandatory = 1 };
using TIPValidationOptions = unsigned;
enum TEMailValidationOption { emMandatory = 1, emNoIPAsHost = 2 };
using TEMailValidationOptions = unsigned;
enum TNetworkValidationOption { nwCheckSpecial = 1 };
using TNetworkValidationOptions = unsigned;

using TMACAddressString = QString;
using TMACAddressNoDashString = QString;

struct TSpecialNetwork {
  quint32 N;
  quint32 M;
  const char* A;
  const char* U;
};
VELM_ADMINKIT_EXPORT extern const TSpecialNetwork SpecialNetworks[4];

inline constexpr t_ethernet_address EmptyMACAddress = {{0, 0, 0, 0, 0, 0}};
VELM_ADMINKIT_EXPORT extern const t_ip_address EmptyIPAddress;

// Conversions.
VELM_ADMINKIT_EXPORT QString NumIpAddrToString(quint32 ip);
// Classic inet_addr rules (1 to 4 parts; decimal, 0 octal, 0x hex); empty gives 0, malformed
// gives 0xFFFFFFFF.
VELM_ADMINKIT_EXPORT quint32 StringToNumIpAddr(const QString& text);
VELM_ADMINKIT_EXPORT QString NumIpAddrToStringDef(quint32 ip, const QString& def);
VELM_ADMINKIT_EXPORT bool IsValidIP(const QString& text);
VELM_ADMINKIT_EXPORT bool IsValidNetMask(quint32 mask);
VELM_ADMINKIT_EXPORT quint32 NML2SubnetMask(int nml);
VELM_ADMINKIT_EXPORT int SubnetMask2NML(quint32 mask);
VELM_ADMINKIT_EXPORT bool IPsAreInTheSameSubnet(quint32 ip1, quint32 ip2, quint32 mask);
VELM_ADMINKIT_EXPORT quint32 IPAddressToIPv4(const t_ip_address& a);
VELM_ADMINKIT_EXPORT bool IPv4ToIPAddress(t_ip_address& a, quint32 ip);
VELM_ADMINKIT_EXPORT QString IPAddressToString(const t_ip_address& a);
VELM_ADMINKIT_EXPORT t_ip_address IPAddressRecToIPAddress(const TIPAddressRec& r);
VELM_ADMINKIT_EXPORT TIPAddressRec IPAddressToIPAddressRec(const t_ip_address& a);
VELM_ADMINKIT_EXPORT bool IPAddressesEqual(const t_ip_address& a, const t_ip_address& b);
VELM_ADMINKIT_EXPORT TMACAddressString MacAddressToString(const t_ethernet_address& m);
VELM_ADMINKIT_EXPORT t_ethernet_address StringToMacAddress(const QString& s);
VELM_ADMINKIT_EXPORT TMACAddressNoDashString MacAddressToShortString(const t_ethernet_address& m);
VELM_ADMINKIT_EXPORT t_ethernet_address ShortStringToMacAddress(const QString& s);
VELM_ADMINKIT_EXPORT bool MacAddressesEqual(const t_ethernet_address& m1, const t_ethernet_address& m2);
VELM_ADMINKIT_EXPORT bool MacAddressIsEmpty(const t_ethernet_address& m);

// Validation.
VELM_ADMINKIT_EXPORT bool IsValidDomainName(const QString& name);
VELM_ADMINKIT_EXPORT bool IsValidDomainName(const QString& name, QString& errText, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidHostName(const QString& host, QString& errText, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT void CheckHostName(const QString& host, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidHostIP(const QString& text, QString& errText, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidHostIP(quint32 ip, QString& errText, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidHostIP(quint32 ip, quint32 mask, QString& errText, TIPValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidNetwork(quint32 network, quint32 mask, QString& errText, TNetworkValidationOptions options);
VELM_ADMINKIT_EXPORT bool IsValidEMail(const QString& address, QString& errText, TEMailValidationOptions options);
VELM_ADMINKIT_EXPORT void CheckEMailAddr(const QString& address, TEMailValidationOptions options);
// A user-domain address "user@domain": the user part of letters, digits and !'()*-._~; the domain
// part a domain name with emNoIPAsHost, else a host name. Empty is an error only with emMandatory.
VELM_ADMINKIT_EXPORT bool IsValidUserFQDN(const QString& address, QString& errText, TEMailValidationOptions options);
VELM_ADMINKIT_EXPORT void CheckUserFQDN(const QString& address, TEMailValidationOptions options);

// Raises E with "Error in <name>: <error text>" when the host-and-mask check fails.
template <class E = EIPDomainError>
void CheckHostIP(const QString& name, quint32 ip, quint32 mask, TIPValidationOptions options) {
  QString err;
  if (!IsValidHostIP(ip, mask, err, options)) throw E(QStringLiteral("Error in %1: %2").arg(name, err));
}

class VELM_ADMINKIT_EXPORT TURL {
public:
  explicit TURL(const QString& url = QString());
  const QString& URL() const { return FURL; }
  void SetURL(const QString& url);
  bool IsValid() const { return FIsValid; }
  const QString& Error() const { return FError; }
  const QString& Scheme() const { return FScheme; }
  // 0 when the scheme was defaulted to http; else 1 ftp, 2 gopher, 3 http, 4 https, 5 file,
  // 6 news, 7 mailto, 8 socks, 9 javascript, 10 vbscript, 11 res, -1 unknown.
  qint32 SchemeId() const { return FSchemeId; }
  const QString& HostName() const { return FHostName; }
  quint16 Port() const { return FPort; }
  const QString& UserName() const { return FUserName; }
  const QString& Password() const { return FPassword; }
  const QString& UrlPath() const { return FUrlPath; }
  const QString& ExtraInfo() const { return FExtraInfo; }

private:
  QString FURL;
  bool FIsValid = false;
  QString FError;
  QString FScheme;
  qint32 FSchemeId = 0;
  QString FHostName;
  quint16 FPort = 0;
  QString FUserName, FPassword, FUrlPath, FExtraInfo;
};
