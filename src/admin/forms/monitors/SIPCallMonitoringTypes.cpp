#include "SIPCallMonitoringTypes.h"
#include "core/GlobalConversions.h"
#include "platform/Platform.h"

#include "IPC_SIP2UI_DbgLog.h"
#include "IPC_TGCallID.h"
#include "uilib/VelmUILibA.h"
#include "uilib/queries/QueryExports.h"

#include <QLocale>
#include <QUrl>

#include <cstring>

namespace {

// Text up to its first NUL byte.
QByteArray SipText(const QByteArray& bytes) {
  const int nul = bytes.indexOf('\0');
  return nul < 0 ? bytes : bytes.left(nul);
}

QString SipTextOf(const QByteArray& bytes) { return QString::fromLocal8Bit(SipText(bytes)); }

// The decoder's texts (the record the library fills; pointers into its own buffers).
struct TIsdnDecodeResult {
  const char* buf_src;
  const char* buf_dir;
  const char* buf_time;
  const char* buf_packet_main;
  const char* buf_packet_moreL2;
  std::int32_t L2_only;
  const char* buf_packet_moreL3;
  const char* buf_callid;
  std::int32_t callref;
  std::int32_t src_key;
  std::int32_t record_key;
};

QString SipDecoded(const char* s) { return QString::fromLocal8Bit(s ? s : "").trimmed(); }

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

TColInfoArray CallMonitoringColumns() {
  return {{QStringLiteral("#"), 60, false, false},           {QStringLiteral("Packet Type"), 100, false, false},
          {QStringLiteral("Packet Source"), 120, false, false}, {QStringLiteral("Packet Destination"), 120, false, false},
          {QStringLiteral("Direction"), 80, false, false},    {QStringLiteral("Time Stamp"), 120, false, false},
          {QStringLiteral("Packet"), 200, true, false},       {QStringLiteral("Global Call ID"), 120, false, false},
          {QStringLiteral("Session ID"), 160, false, false}};
}

QString GCIdToStr(std::int64_t id) {
  if (id == 0) return {};
  TGCallID g{id};
  char buffer[64] = {};
  SYS_GCIdToStr(&g, buffer);
  buffer[63] = '\0';
  return QString::fromLatin1(buffer);
}

QString SipIPText(std::uint32_t ip) {
  if (ip == 0) return QStringLiteral("Unknown");
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

QString HttpReasonPhrase(int code) {
  static const std::map<int, const char*> kPhrases = {
      {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
      {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
      {305, "Use Proxy"}, {307, "Temporary Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Time-out"}, {409, "Conflict"},
      {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Request Entity Too Large"},
      {414, "Request-URI Too Large"}, {415, "Unsupported Media Type"}, {416, "Requested range not satisfiable"},
      {417, "Expectation Failed"}, {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Time-out"}, {505, "HTTP Version not supported"}};
  const auto it = kPhrases.find(code);
  return it == kPhrases.end() ? QStringLiteral("Unknown Response Code") : QString::fromLatin1(it->second);
}

// ---- packets --------------------------------------------------------------------------------

bool TPacket::IsMatchFilter(const TMonitoringFilter* filter) const {
  const auto* f = dynamic_cast<const TSIPPacketFilter*>(filter);
  return !f || Matches(*f);
}

QString TPacket::GetValue(const QString& column, bool full) const {
  static const TColInfoArray kColumns = CallMonitoringColumns();
  for (int i = 0; i < int(kColumns.size()); ++i)
    if (kColumns[std::size_t(i)].Name == column) return GetValueByColumnType(TCallMonitoringColumns(i), full);
  const QByteArray report = "TPacket::GetValue: unknown column \"" + column.toUtf8() + '"';
  velm::platform::report_assertion(report.constData());
  return {};
}

namespace {
template <typename T>
int SipCompareValues(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}
}  // namespace

int TPacket::CompareByColumn(const TGeneralPacket& otherPacket, const QString& column) const {
  const auto* other = dynamic_cast<const TPacket*>(&otherPacket);
  if (!other) return TGeneralPacket::CompareByColumn(otherPacket, column);
  static const TColInfoArray kColumns = CallMonitoringColumns();
  // A sort asks the same column again and again: the last name found is kept.
  thread_local QString lastName;
  thread_local int lastType = -1;
  if (column != lastName) {
    lastType = -1;
    for (int i = 0; i < int(kColumns.size()); ++i)
      if (kColumns[std::size_t(i)].Name == column) lastType = i;
    lastName = column;
  }
  const int type = lastType;
  switch (type) {
    case cmcPacketNumber: return SipCompareValues(Number(), other->Number());
    case cmcTimeStamp: return SipCompareValues(FTimeStamp, other->FTimeStamp);
    case cmcPacket: return FData.compare(other->FData, Qt::CaseInsensitive);
    case cmcGCID: return SipCompareValues(FGCID, other->FGCID);
    case cmcSource:
    case cmcDestination:
    case cmcDirection:
    case cmcSIPCID:
      if (KindRank() != other->KindRank()) return KindRank() - other->KindRank();
      return SipSameKindCompare(*other, TCallMonitoringColumns(type));
    default: return 0;  // "Packet Type"
  }
}

int TPacket::SipSameKindCompare(const TPacket& other, TCallMonitoringColumns column) const {
  return GetValueByColumnType(column, true).compare(other.GetValueByColumnType(column, true), Qt::CaseInsensitive);
}

int TSIPPacket::SipSameKindCompare(const TPacket& otherPacket, TCallMonitoringColumns column) const {
  const auto& other = static_cast<const TSIPPacket&>(otherPacket);
  switch (column) {
    case cmcSource: {
      const int ip = SipCompareValues(SourceIPAsInt, other.SourceIPAsInt);
      return ip ? ip : SipCompareValues(SourcePort, other.SourcePort);
    }
    case cmcDestination: {
      const int ip = SipCompareValues(DestIPAsInt, other.DestIPAsInt);
      return ip ? ip : SipCompareValues(DestinationPort, other.DestinationPort);
    }
    case cmcDirection: return SipCompareValues(Direction, other.Direction);
    case cmcSIPCID: return FSIPCId.compare(other.FSIPCId, Qt::CaseInsensitive);
    default: return TPacket::SipSameKindCompare(otherPacket, column);
  }
}

int THttpPacket::SipSameKindCompare(const TPacket& otherPacket, TCallMonitoringColumns column) const {
  if (column == cmcDirection) return SipCompareValues(Direction, static_cast<const THttpPacket&>(otherPacket).Direction);
  return TPacket::SipSameKindCompare(otherPacket, column);
}

QString TPacket::GetFirstLineOfData() const {
  const QString t = FData.trimmed();
  const int cr = t.indexOf(QLatin1Char('\r')), lf = t.indexOf(QLatin1Char('\n'));
  const int end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
  return end < 0 ? t : t.left(end);
}

QString TPacket::GetValueByColumnType(TCallMonitoringColumns column, bool full) const {
  switch (column) {
    case cmcPacketNumber: return QString::number(Number());
    case cmcTimeStamp: return QLocale().toString(FTimeStamp, QLocale::ShortFormat);
    case cmcPacket: return full || Expanded() ? FData : GetFirstLineOfData();
    case cmcGCID: return GCID();
    default: return {};
  }
}

QString TSIPPacket::SourceAddress() const {
  return SourceIPAsInt ? QStringLiteral("%1:%2").arg(SipIPText(SourceIPAsInt)).arg(SourcePort) : QStringLiteral("Unknown");
}

QString TSIPPacket::DestinationAddress() const {
  return DestIPAsInt ? QStringLiteral("%1:%2").arg(SipIPText(DestIPAsInt)).arg(DestinationPort) : QStringLiteral("Unknown");
}

QString TSIPPacket::GetValueByColumnType(TCallMonitoringColumns column, bool full) const {
  switch (column) {
    case cmcPacketType: return QStringLiteral("SIP");
    case cmcSource: return SourceAddress();
    case cmcDestination: return DestinationAddress();
    case cmcDirection: return Direction == 0 ? QStringLiteral("Rx") : Direction == 1 ? QStringLiteral("Tx") : QString::number(Direction);
    case cmcSIPCID: return FSIPCId;
    default: return TPacket::GetValueByColumnType(column, full);
  }
}

namespace {

bool SipAnyItem(const QStringList& items, const std::function<bool(const QString&)>& match) {
  if (items.isEmpty()) return true;
  for (const QString& i : items)
    if (match(i)) return true;
  return false;
}

bool SipPortItem(const QString& item, std::uint16_t port) {
  bool ok = false;
  const int v = item.trimmed().toInt(&ok);
  return ok && v == port;
}

}  // namespace

bool TSIPPacket::Matches(const TSIPPacketFilter& f) const {
  if (!f.ShowSIP) return false;
  const QString gcid = GCID();
  return SipAnyItem(f.ItemsOf(pfiSourceIP), [&](const QString& i) { return i.compare(SipIPText(SourceIPAsInt), Qt::CaseInsensitive) == 0; }) &&
         SipAnyItem(f.ItemsOf(pfiSourcePort), [&](const QString& i) { return SipPortItem(i, SourcePort); }) &&
         SipAnyItem(f.ItemsOf(pfiDestIP), [&](const QString& i) { return i.compare(SipIPText(DestIPAsInt), Qt::CaseInsensitive) == 0; }) &&
         SipAnyItem(f.ItemsOf(pfiDestPort), [&](const QString& i) { return SipPortItem(i, DestinationPort); }) &&
         SipAnyItem(f.ItemsOf(pfiSIPCID), [&](const QString& i) { return FSIPCId.contains(i.trimmed()); }) &&
         SipAnyItem(f.ItemsOf(pfiGCID), [&](const QString& i) { return gcid.contains(i.trimmed()); });
}

int TISDNPacket::GetIg() const {
  const QString s = FSource.toLower();
  const int at = s.indexOf(QStringLiteral("ig:"));
  if (at < 0) return -1;
  int i = at + 3, v = 0, digits = 0;
  while (i < s.size() && s.at(i).isDigit() && digits < 9) {
    v = v * 10 + s.at(i).digitValue();
    ++i;
    ++digits;
  }
  return digits ? v : -1;
}

QString TISDNPacket::GetValueByColumnType(TCallMonitoringColumns column, bool full) const {
  switch (column) {
    case cmcPacketType: return QStringLiteral("ISDN");
    case cmcSource: return FSource;
    case cmcDestination: return QStringLiteral("N/A");
    case cmcDirection: return FDirection;
    case cmcSIPCID: return FCallId;
    default: return TPacket::GetValueByColumnType(column, full);
  }
}

bool TISDNPacket::Matches(const TSIPPacketFilter& f) const {
  if (!f.ShowISDN) return false;
  if (!f.ShowRRMessages && FMainPacket.startsWith(QStringLiteral("RR"))) return false;
  const QString src = FSource.toLower();
  if (!f.ShowPRI && src.startsWith(QStringLiteral("pri"))) return false;
  if (!f.ShowBRI && src.startsWith(QStringLiteral("bri"))) return false;
  const QString gcid = GCID();
  return SipAnyItem(f.ItemsOf(pfiGCID), [&](const QString& i) { return gcid.contains(i.trimmed()); }) &&
         SipAnyItem(f.ItemsOf(pfiISDNIg), [&](const QString& i) {
           bool ok = false;
           const int v = i.trimmed().toInt(&ok);
           return (ok ? v : -1) == GetIg();
         }) &&
         SipAnyItem(f.ItemsOf(pfiISDNLCID), [&](const QString& i) { return FCallId.contains(i.trimmed()); });
}

QString THttpPacket::MethodText() const {
  switch (Method) {
    case 0: return QStringLiteral("POST");
    case 1: return QStringLiteral("GET");
    case 2: return QStringLiteral("PUT");
    default: return QStringLiteral("Unknown");
  }
}

QString THttpPacket::ServerText() const {
  const QUrl u(Url);
  return u.port() >= 0 ? QStringLiteral("%1:%2").arg(u.host()).arg(u.port()) : u.host();
}

QString THttpPacket::GetValueByColumnType(TCallMonitoringColumns column, bool full) const {
  switch (column) {
    case cmcPacketType: return QStringLiteral("HTTP");
    case cmcSource: return Direction == 1 ? SipIPText(LocalIP) : ServerText();
    case cmcDestination: return Direction == 1 ? ServerText() : SipIPText(LocalIP);
    case cmcDirection: return Direction == 0 ? QStringLiteral("Rx") : Direction == 1 ? QStringLiteral("Tx") : QString::number(Direction);
    case cmcSIPCID: return LocalCallId ? QString::asprintf("%.8x", LocalCallId) : QStringLiteral("N/A");
    default: return TPacket::GetValueByColumnType(column, full);
  }
}

bool THttpPacket::Matches(const TSIPPacketFilter& f) const { return f.ShowHTTP; }

// ---- filter ---------------------------------------------------------------------------------

QStringList TSIPPacketFilter::ItemsOf(TFilterItemType type) const {
  QStringList r;
  for (const auto& [v, t] : FItems)
    if (t == type) r << v;
  return r;
}

QString TSIPPacketFilter::Items(TFilterItemType type) const { return ItemsOf(type).join(QStringLiteral(", ")); }

void TSIPPacketFilter::SetItems(TFilterItemType type, const QString& text) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [type](const auto& i) { return i.second == type; }), FItems.end());
  for (const QString& piece : text.split(QLatin1Char(',')))
    if (!piece.trimmed().isEmpty()) FItems.emplace_back(piece.trimmed(), type);
}

// ---- store ----------------------------------------------------------------------------------

TPackets::TPackets() : TGeneralPackets(std::make_unique<TSIPPacketFilter>()) {}

bool TPackets::AddPacket(std::unique_ptr<TGeneralPacket> packet) {
  auto* p = dynamic_cast<TPacket*>(packet.get());
  if (!TGeneralPackets::AddPacket(std::move(packet))) return false;
  if (p && p->FGCID == 0) FPacketsToProcessGCID.push_back(p);
  return true;
}

int TPackets::RemovePacket(TGeneralPacket* packet) {
  FPacketsToProcessGCID.erase(std::remove(FPacketsToProcessGCID.begin(), FPacketsToProcessGCID.end(), packet),
                              FPacketsToProcessGCID.end());
  return TGeneralPackets::RemovePacket(packet);
}

void TPackets::ClearAll() {
  FPacketsToProcessGCID.clear();
  FGCIdPacketTree.clear();
  TGeneralPackets::ClearAll();
}

bool TPackets::Velm_Start() { return SIP2UI_Start(); }

bool TPackets::Velm_Stop() {
  const bool r = SIP2UI_Stop();
  ProcessGCIdPackets();
  return r;
}

int TPackets::Velm_Receive() {
  IPC_SIP2UI_DbgLog::t_sip_dbg_data block{};
  struct Free {
    IPC_SIP2UI_DbgLog::t_sip_dbg_data& b;
    ~Free() { IPC_SIP2UI_DbgLog::t_sip_dbg_data_Free(&b); }
  } free{block};
  SIP2UI_Receive(&block);
  if (!block.ok || block.data.len == 0 || !block.data.val) return 0;
  return TakeBatch(block.data.val, block.data.len);
}

int TPackets::TakeBatch(const void* data, std::size_t size) {
  int taken = 0;
  for (TSip2UIRecord& r : ReadSip2UIBatch(data, size)) {
    const QDateTime time = UnixToLocalTime(r.Time);
    if (r.Type == 2) {
      auto p = std::make_unique<TSIPPacket>();
      p->SourcePort = r.SrcPort;
      p->DestinationPort = r.DstPort;
      p->SourceIPAsInt = r.SrcIP;
      p->DestIPAsInt = r.DstIP;
      p->Direction = r.Direction;
      p->FTimeStamp = time;
      p->FData = SipTextOf(r.Data).trimmed();
      int at = p->FData.indexOf(QStringLiteral("\nCall-ID:"));
      int skip = 9;
      if (at < 0) {
        at = p->FData.indexOf(QStringLiteral("\ni:"));
        skip = 3;
      }
      if (at >= 0) {
        const int from = at + skip;
        const int end = p->FData.indexOf(QLatin1Char('\n'), from);
        p->FSIPCId = p->FData.mid(from, end < 0 ? -1 : end - from).trimmed();
      }
      AddPacket(std::move(p));
    } else if (r.Type == 3) {
      auto p = std::make_unique<TISDNPacket>();
      p->FTimeStamp = time;
      p->FInfo = r.Info;
      p->FInternalData = r.Data;
      TIsdnDecodeResult d{};
      SIP2UI_DecodeISDNInfo(r.Info, reinterpret_cast<const std::uint8_t*>(r.Data.constData()), int(r.Data.size()), &d,
                            int(sizeof d));
      p->FDirection = SipDecoded(d.buf_dir);
      p->FSource = SipDecoded(d.buf_src);
      p->FL2 = SipDecoded(d.buf_packet_moreL2);
      p->FL3 = SipDecoded(d.buf_packet_moreL3);
      p->FMainPacket = SipDecoded(d.buf_packet_main);
      p->FCallId = SipDecoded(d.buf_callid);
      p->FIsL2Only = d.L2_only != 0;
      p->FSourceKey = d.src_key;
      p->FCallRef = d.callref;
      p->FRecordKey = std::uint32_t(d.record_key);
      p->FData = p->FMainPacket;
      if (!p->FL3.isEmpty()) p->FData += (p->FData.isEmpty() ? QString() : kCrLf) + QStringLiteral("L3: ") + p->FL3;
      if (!p->FL2.isEmpty()) p->FData += (p->FData.isEmpty() ? QString() : kCrLf) + QStringLiteral("L2: ") + p->FL2;
      if (p->FL3.isEmpty()) {
        p->FCallId.clear();
        p->FRecordKey = 0;
      }
      AddPacket(std::move(p));
    } else if (r.Type == 5) {
      auto p = std::make_unique<THttpPacket>();
      p->FGCID = r.GCID;
      p->FTimeStamp = time;
      p->Direction = r.Direction;
      p->Method = r.Method;
      p->LocalCallId = r.LocalCallId;
      p->LocalIP = r.LocalIP;
      p->Url = SipTextOf(r.ServerUrl);
      QString body = SipTextOf(r.Data);
      body.replace(QLatin1Char('>'), QStringLiteral(">\r\n"));
      const QString status = r.Direction == 1 ? QStringLiteral("REQ")
                                              : QStringLiteral("%1 %2").arg(r.HttpResponse).arg(HttpReasonPhrase(int(r.HttpResponse)));
      p->FData = QStringLiteral("%1 %2 %3 ").arg(p->MethodText(), status, QUrl(p->Url).path()) + kCrLf + body;
      AddPacket(std::move(p));
    } else if (r.Type == 1) {
      FGCIdPacketTree[SipTextOf(r.Data)] = r.GCID;
    } else if (r.Type == 4) {
      FGCIdPacketTree[QString::number(SIP2UI_GetGCIDRecordKey(r.IsdnType, r.IsdnIg, r.CallRef))] = r.GCID;
    }
    ++taken;
  }
  return taken;
}

void TPackets::ProcessGCIdPackets() {
  for (TPacket* p : FPacketsToProcessGCID) {
    QString key;
    if (auto* s = dynamic_cast<TSIPPacket*>(p)) key = s->FSIPCId;
    else if (auto* i = dynamic_cast<TISDNPacket*>(p)) key = QString::number(i->FRecordKey);
    else continue;
    const auto it = FGCIdPacketTree.find(key);
    p->FGCID = it == FGCIdPacketTree.end() ? 0 : it->second;
  }
  FPacketsToProcessGCID.clear();
  FGCIdPacketTree.clear();
}
