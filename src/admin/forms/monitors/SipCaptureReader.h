// The bounded reader of a capture batch of the call and protocol monitor: SIP, ISDN and HTTP
// packets and the global-call-id records (types 1-5), packed, in host byte order.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

// One record of a batch as read, before it becomes a packet.
struct TSip2UIRecord {
  std::uint32_t Type = 0;  // 1-5
  // type 2
  std::uint16_t SrcPort = 0, DstPort = 0, Direction = 0;
  std::uint32_t SrcIP = 0, DstIP = 0;
  // types 2, 3, 5: Unix seconds (UTC)
  std::uint32_t Time = 0;
  // type 3
  std::uint16_t Info = 0;
  // type 4
  std::uint16_t IsdnType = 0, IsdnIg = 0, CallRef = 0;
  // types 1, 4: the global call id; type 5: callID
  std::int64_t GCID = 0;
  // type 5
  std::uint32_t RequestId = 0, LocalCallId = 0, LocalIP = 0, HttpResponse = 0;
  std::uint16_t Method = 0;
  QByteArray ServerUrl;
  // the text or frame part (cut to the bytes left)
  QByteArray Data;
};

// The records of a batch in order; reading stops at an unknown type (0, 6 and others) and at a
// record whose fixed header does not fit in the bytes left. Never reads outside [data, data+size).
std::vector<TSip2UIRecord> ReadSip2UIBatch(const void* data, std::size_t size);

// One 980-byte trace record of the voice-script service (host byte order).
struct TIVS2TraceRecord {
  std::int64_t CallId = 0;
  std::uint16_t ScriptType = 0, TraceLevel = 0;
  std::int64_t Time = 0;  // Unix seconds, UTC
  QByteArray ScriptName, From, To, Dialog, ActionStep, ActionDescription, Trace;  // up to the first NUL
};
inline constexpr std::size_t kIVS2TraceRecordSize = 980;
// The whole records of a batch; a shorter rest is ignored.
std::vector<TIVS2TraceRecord> ReadIVS2TraceBatch(const void* data, std::size_t size);
