#include "SipCaptureReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads fixed-width host-order values at an offset of a record already known to hold them.
template <class T>
T SipReaderAt(const std::uint8_t* p, std::size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

}  // namespace

std::vector<TSip2UIRecord> ReadSip2UIBatch(const void* data, std::size_t size) {
  std::vector<TSip2UIRecord> out;
  const auto* base = static_cast<const std::uint8_t*>(data);
  if (!base) return out;
  std::size_t at = 0;
  static constexpr std::size_t kFixed[6] = {0, 12, 24, 12, 14, 304};
  while (size - at >= 4) {
    const std::uint8_t* p = base + at;
    TSip2UIRecord r;
    r.Type = SipReaderAt<std::uint32_t>(p, 0);
    if (r.Type < 1 || r.Type > 5) break;
    const std::size_t left = size - at - 4;
    if (left < kFixed[r.Type]) break;
    std::size_t textAt = 4 + kFixed[r.Type], textLen = 0;
    switch (r.Type) {
      case 1:
        r.GCID = SipReaderAt<std::int64_t>(p, 4);
        textLen = SipReaderAt<std::uint32_t>(p, 12);
        break;
      case 2:
        r.SrcPort = SipReaderAt<std::uint16_t>(p, 4);
        r.DstPort = SipReaderAt<std::uint16_t>(p, 6);
        r.SrcIP = SipReaderAt<std::uint32_t>(p, 8);
        r.DstIP = SipReaderAt<std::uint32_t>(p, 12);
        r.Time = SipReaderAt<std::uint32_t>(p, 20);
        r.Direction = SipReaderAt<std::uint16_t>(p, 24);
        textLen = SipReaderAt<std::uint16_t>(p, 26);
        break;
      case 3:
        r.Info = SipReaderAt<std::uint16_t>(p, 4);
        r.Time = SipReaderAt<std::uint32_t>(p, 10);
        textLen = SipReaderAt<std::uint16_t>(p, 14);
        break;
      case 4:
        r.IsdnType = SipReaderAt<std::uint16_t>(p, 4);
        r.IsdnIg = SipReaderAt<std::uint16_t>(p, 6);
        r.CallRef = SipReaderAt<std::uint16_t>(p, 8);
        r.GCID = SipReaderAt<std::int64_t>(p, 10);
        break;
      case 5:
        r.RequestId = SipReaderAt<std::uint32_t>(p, 8);
        r.GCID = SipReaderAt<std::int64_t>(p, 12);
        r.LocalCallId = SipReaderAt<std::uint32_t>(p, 20);
        r.LocalIP = SipReaderAt<std::uint32_t>(p, 24);
        r.ServerUrl = QByteArray(reinterpret_cast<const char*>(p + 28), 256);
        r.Time = SipReaderAt<std::uint32_t>(p, 288);
        r.Direction = SipReaderAt<std::uint16_t>(p, 292);
        r.Method = SipReaderAt<std::uint16_t>(p, 294);
        r.HttpResponse = SipReaderAt<std::uint16_t>(p, 296);
        textLen = SipReaderAt<std::uint16_t>(p, 306);
        break;
    }
    const std::size_t textLeft = size - at - textAt;
    textLen = std::min(textLen, textLeft);
    r.Data = QByteArray(reinterpret_cast<const char*>(p + textAt), qsizetype(textLen));
    out.push_back(std::move(r));
    at += textAt + textLen;
  }
  return out;
}


namespace {

QByteArray SipReaderField(const std::uint8_t* p, std::size_t offset, std::size_t width) {
  const char* s = reinterpret_cast<const char*>(p + offset);
  std::size_t n = 0;
  while (n < width && s[n] != '\0') ++n;
  return QByteArray(s, qsizetype(n));
}

}  // namespace

std::vector<TIVS2TraceRecord> ReadIVS2TraceBatch(const void* data, std::size_t size) {
  std::vector<TIVS2TraceRecord> out;
  const auto* base = static_cast<const std::uint8_t*>(data);
  if (!base) return out;
  for (std::size_t at = 0; size - at >= kIVS2TraceRecordSize; at += kIVS2TraceRecordSize) {
    const std::uint8_t* p = base + at;
    TIVS2TraceRecord r;
    r.CallId = SipReaderAt<std::int64_t>(p, 0);
    r.ScriptType = SipReaderAt<std::uint16_t>(p, 8);
    r.ScriptName = SipReaderField(p, 10, 64);
    r.From = SipReaderField(p, 74, 32);
    r.To = SipReaderField(p, 106, 32);
    r.Time = SipReaderAt<std::int64_t>(p, 138);
    r.Dialog = SipReaderField(p, 146, 32);
    r.ActionStep = SipReaderField(p, 178, 32);
    r.ActionDescription = SipReaderField(p, 210, 256);
    r.TraceLevel = SipReaderAt<std::uint16_t>(p, 466);
    r.Trace = SipReaderField(p, 468, 512);
    out.push_back(std::move(r));
  }
  return out;
}
