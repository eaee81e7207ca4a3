// The call and protocol monitor's records: the bounded reader of a capture batch (SIP, ISDN and
// HTTP packets and the global-call-id records of types 1-5, host byte order), the packet kinds
// with their columns, the store that links packets to global call ids, and the filter.
#pragma once

#include "CapturedPackets.h"
#include "SipCaptureReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>


enum TCallMonitoringColumns {
  cmcPacketNumber, cmcPacketType, cmcSource, cmcDestination, cmcDirection, cmcTimeStamp, cmcPacket, cmcGCID, cmcSIPCID
};
TColInfoArray CallMonitoringColumns();

// "%5s-%02X-%05X-%03X" of a global call id by the library; empty for 0.
QString GCIdToStr(std::int64_t id);
// The IPv4 text, "Unknown" for 0.
QString SipIPText(std::uint32_t ip);
// The standard reason phrase of an HTTP status, "Unknown Response Code" without one.
QString HttpReasonPhrase(int code);

class TSIPPacketFilter;

class TPacket : public TGeneralPacket {
public:
  std::int64_t FGCID = 0;
  QString FData;
  QDateTime FTimeStamp;

  bool IsMatchFilter(const TMonitoringFilter* filter) const override;
  QString GetValue(const QString& column, bool alwaysFullPacket) const override;
  virtual QString GetValueByColumnType(TCallMonitoringColumns column, bool alwaysFullPacket) const;
  virtual bool Matches(const TSIPPacketFilter& filter) const = 0;
  // "#" by number, "Time Stamp" by time, "Packet" by the text ignoring case, "Global Call ID" by
  // the signed id, "Packet Type" all equal; source, destination, direction and session within one
  // kind of packet by that kind's own values (SipSameKindCompare), and SIP before ISDN before HTTP.
  int CompareByColumn(const TGeneralPacket& other, const QString& column) const override;
  // 0 SIP, 1 ISDN, 2 HTTP.
  virtual int KindRank() const = 0;
  // Two packets of this kind under a column that depends on the kind; by default the whole texts.
  virtual int SipSameKindCompare(const TPacket& other, TCallMonitoringColumns column) const;
  QString GetFirstLineOfData() const;
  QString GCID() const { return GCIdToStr(FGCID); }
};

class TSIPPacket : public TPacket {
public:
  std::uint16_t SourcePort = 0, DestinationPort = 0, Direction = 0;
  std::uint32_t SourceIPAsInt = 0, DestIPAsInt = 0;
  QString FSIPCId;
  QString SourceAddress() const;
  QString DestinationAddress() const;
  QString GetValueByColumnType(TCallMonitoringColumns column, bool full) const override;
  bool Matches(const TSIPPacketFilter& filter) const override;
  int KindRank() const override { return 0; }
  int SipSameKindCompare(const TPacket& other, TCallMonitoringColumns column) const override;
};

class TISDNPacket : public TPacket {
public:
  std::uint16_t FInfo = 0;
  QByteArray FInternalData;
  QString FDirection, FSource, FMainPacket, FL2, FL3, FCallId;
  bool FIsL2Only = false;
  std::int32_t FSourceKey = 0, FCallRef = 0;
  std::uint32_t FRecordKey = 0;
  // The number after the first "ig:" of the lower-cased source; -1 without one.
  int GetIg() const;
  QString GetValueByColumnType(TCallMonitoringColumns column, bool full) const override;
  bool Matches(const TSIPPacketFilter& filter) const override;
  int KindRank() const override { return 1; }
};

class THttpPacket : public TPacket {
public:
  std::uint16_t Direction = 0, Method = 0;
  std::uint32_t LocalCallId = 0, LocalIP = 0;
  QString Url;
  QString MethodText() const;
  QString ServerText() const;  // host of the URL, ":port" when it names one
  QString GetValueByColumnType(TCallMonitoringColumns column, bool full) const override;
  bool Matches(const TSIPPacketFilter& filter) const override;
  int KindRank() const override { return 2; }
  int SipSameKindCompare(const TPacket& other, TCallMonitoringColumns column) const override;
};

enum TFilterItemType { pfiSourceIP, pfiSourcePort, pfiDestIP, pfiDestPort, pfiSIPCID, pfiGCID, pfiISDNIg, pfiISDNLCID };

class TSIPPacketFilter : public TMonitoringFilter {
public:
  bool ShowSIP = true, ShowISDN = true, ShowPRI = true, ShowBRI = true, ShowHTTP = true;
  bool ShowRRMessages = false;  // RR frames are hidden at first
  // The items of a type joined by ", "; setting replaces them by the comma-separated pieces.
  QString Items(TFilterItemType type) const;
  void SetItems(TFilterItemType type, const QString& text);
  QStringList ItemsOf(TFilterItemType type) const;

private:
  std::vector<std::pair<QString, TFilterItemType>> FItems;
};

// The store: batches read through the library, global call ids linked on Stop.
class TPackets : public TGeneralPackets {
public:
  TPackets();
  bool AddPacket(std::unique_ptr<TGeneralPacket> packet) override;
  int RemovePacket(TGeneralPacket* packet) override;
  void ClearAll() override;
  int Velm_Receive() override;
  bool Velm_Start() override;
  bool Velm_Stop() override;

  TSIPPacketFilter& SipFilter() const { return static_cast<TSIPPacketFilter&>(*Filter()); }
  // Takes the records of one batch; returns how many were taken (packets and id records).
  int TakeBatch(const void* data, std::size_t size);
  // Gives the waiting SIP and ISDN packets their global call ids; empties the list and the map.
  void ProcessGCIdPackets();
  std::size_t WaitingForGCID() const { return FPacketsToProcessGCID.size(); }

private:
  std::map<QString, std::int64_t> FGCIdPacketTree;
  std::vector<TPacket*> FPacketsToProcessGCID;
};
