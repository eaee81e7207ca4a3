// IP address value object behind the address edit controls: one IPv4 or IPv6 address,
// optionally with an IPv4 prefix length, convertible to and from text.
#pragma once

#include "AdminKitExport.h"
#include "LocalServerRecords.h"

#include <QString>

#pragma pack(push, 1)
// Same layout as t_ip_address; an IPv4 prefix length travels in byte 4 of the address area.
struct TIPAddressRec {
  qint32 version;
  union {
    quint32 ip4;
    quint8 ip6[16];
  };
};
#pragma pack(pop)
static_assert(sizeof(TIPAddressRec) == sizeof(t_ip_address), "TIPAddressRec has the layout of t_ip_address");

// inet_addr rules: 1 to 4 parts, decimal, octal (leading 0) or hex (0x); host order result.
VELM_ADMINKIT_EXPORT bool ParseInetAddr(const QString& text, quint32& result);

class VELM_ADMINKIT_EXPORT TIPAddress {
public:
  TIPAddress();
  virtual ~TIPAddress();

  void Assign(const TIPAddress* src);
  void Clear();

  const TIPAddressRec& IPAddress() const { return FIPAddress; }
  void SetIPAddress(const TIPAddressRec& r);
  qint32 Version() const { return FIPAddress.version; }
  void SetVersion(qint32 v);
  bool IsNull() const { return FIPAddress.version == 0; }

  // Octet in dotted order (index 0 is the first); requires version 4.
  quint8 ip4(int index) const;
  void SetIp4(int index, quint32 value);
  // 16-bit group in text order; requires version 6.
  quint16 ip6(int index) const;
  void SetIp6(int index, quint16 value);

  quint8 ShortMask() const;
  void SetShortMask(quint8 bits);
  bool IsShortMask() const { return FShortMask; }
  bool IsError() const { return FError < 1; }
  qint32 ErrorCode() const { return FError; }

  virtual QString GetAsAnsiString() const;
  virtual void SetAsAnsiString(const QString& s);
  QString AsAnsiString() const { return GetAsAnsiString(); }

  static TIPAddressRec IPv4ToIPAddressRec(quint32 ip);
  // inet_pton rules for IPv6; false leaves bytes untouched.
  static bool ParseIPv6(const QString& text, quint8 (&bytes)[16]);

private:
  TIPAddressRec FIPAddress;
  qint32 FError = 0;
  bool FShortMask = false;
};
