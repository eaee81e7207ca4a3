#include "uilib/livelog/LiveLogPackets.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace velm_livelog {
namespace {

using namespace IPC_SIP2UI_DbgLog;

// Big-endian fields at fixed offsets of one packet whose bytes are known to be present.
class Bytes {
 public:
  Bytes(const unsigned char* p) : p_(p) {}
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>((p_[at] << 8) | p_[at + 1]); }
  std::uint32_t u32(std::size_t at) const {
    return (std::uint32_t(p_[at]) << 24) | (std::uint32_t(p_[at + 1]) << 16) |
           (std::uint32_t(p_[at + 2]) << 8) | std::uint32_t(p_[at + 3]);
  }
  std::uint64_t u64(std::size_t at) const { return (std::uint64_t(u32(at)) << 32) | u32(at + 4); }
  std::int64_t i64(std::size_t at) const { return static_cast<std::int64_t>(u64(at)); }
  double f64(std::size_t at) const {
    std::uint64_t bits = u64(at);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Fixed text: copied whole, the last byte forced to zero so the record's text is terminated.
  template <std::size_t N>
  void text(char (&out)[N], std::size_t at) const {
    std::memcpy(out, p_ + at, N);
    out[N - 1] = 0;
  }
  const unsigned char* at(std::size_t off) const { return p_ + off; }

 private:
  const unsigned char* p_;
};

// Packed members are written through memcpy at their offset; no reference to one is formed.
template <class T>
void store_at(void* record, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
#define PUT(rec, field, value)                                                 \
  store_at(&(rec), offsetof(std::remove_cvref_t<decltype(rec)>, field),        \
           static_cast<std::remove_cvref_t<decltype((rec).field)>>(value))

class Walker {
 public:
  Walker(const void* block, std::size_t size)
      : base_(static_cast<const unsigned char*>(block)), size_(size) {
    if (!block && size) throw PacketError(0, "no block");
  }
  std::size_t offset() const { return off_; }
  std::size_t left() const { return size_ - off_; }
  bool done() const { return off_ == size_; }
  // The packet at the current offset whose fixed part is `fixed` bytes.
  Bytes need(std::size_t fixed, const char* kind) const {
    if (left() < fixed)
      throw PacketError(off_, std::string("truncated ") + kind + " packet: " + std::to_string(left()) +
                                  " of " + std::to_string(fixed) + " header bytes");
    return Bytes(base_ + off_);
  }
  // The data length of the current packet, checked against its maximum and the bytes left.
  void check_data(std::size_t fixed, std::size_t length, std::size_t maximum, const char* kind) const {
    if (length > maximum)
      throw PacketError(off_, std::string("oversized ") + kind + " packet: data length " +
                                  std::to_string(length) + " above " + std::to_string(maximum));
    if (left() - fixed < length)
      throw PacketError(off_, std::string("truncated ") + kind + " packet: " +
                                  std::to_string(left() - fixed) + " of " + std::to_string(length) +
                                  " data bytes");
  }
  void advance(std::size_t n) { off_ += n; }

 private:
  const unsigned char* base_;
  std::size_t size_;
  std::size_t off_ = 0;
};

template <std::size_t N>
void copy_data(char (&out)[N], const unsigned char* from, std::size_t length) {
  std::memset(out, 0, N);
  std::memcpy(out, from, length);
}

}  // namespace

PacketError::PacketError(std::size_t offset, const std::string& what)
    : std::runtime_error("live log block, offset " + std::to_string(offset) + ": " + what), offset_(offset) {}

std::vector<Packet> read_log_block(const void* block, std::size_t size) {
  Walker w(block, size);
  std::vector<Packet> out;
  while (!w.done()) {
    Bytes b = w.need(4, "log");
    std::uint32_t type = b.u32(0);
    switch (type) {
      case eSip2UI_LogPacket: {
        b = w.need(kSipLogFixed, "SIP log");
        std::size_t n = b.u16(26);
        w.check_data(kSipLogFixed, n, kSipLogDataMax, "SIP log");
        SIP2UI_Log_Packet p{};
        PUT(p, packet_type, eSip2UI_LogPacket);
        PUT(p, header.src_port, b.u16(4));
        PUT(p, header.dst_port, b.u16(6));
        PUT(p, header.src_ip, b.u32(8));
        PUT(p, header.dst_ip, b.u32(12));
        PUT(p, header.timestamp, b.f64(16));
        PUT(p, header.direction, b.u16(24));
        PUT(p, header.sip_packet_lenght, n);
        copy_data(p.data, b.at(kSipLogFixed), n);
        out.emplace_back(p);
        w.advance(kSipLogFixed + n);
        break;
      }
      case eSip2UI_GCIDPacket: {
        b = w.need(kSipCallIdFixed, "SIP call id");
        std::size_t n = b.u32(12);
        w.check_data(kSipCallIdFixed, n, kSipCallIdDataMax, "SIP call id");
        SIP2UI_GCID_Packet p{};
        PUT(p, packet_type, eSip2UI_GCIDPacket);
        PUT(p, header.gcid, b.f64(4));
        PUT(p, header.sip_cid_size, n);
        copy_data(p.data, b.at(kSipCallIdFixed), n);
        out.emplace_back(p);
        w.advance(kSipCallIdFixed + n);
        break;
      }
      case eIsdn2UI_LogPacket: {
        b = w.need(kIsdnLogFixed, "ISDN log");
        std::size_t n = b.u16(14);
        w.check_data(kIsdnLogFixed, n, kIsdnLogDataMax, "ISDN log");
        Isdn2UI_LogPacket p{};
        PUT(p, packet_type, eIsdn2UI_LogPacket);
        PUT(p, header.info, b.u16(4));
        PUT(p, header.timestamp, b.f64(6));
        PUT(p, header.isdn_packet_lenght, n);
        copy_data(p.data, b.at(kIsdnLogFixed), n);
        out.emplace_back(p);
        w.advance(kIsdnLogFixed + n);
        break;
      }
      case eIsdn2UI_GCIDPacket: {
        b = w.need(kIsdnCallIdSize, "ISDN call id");
        Isdn2UI_GCID_Packet p{};
        PUT(p, packet_type, eIsdn2UI_GCIDPacket);
        PUT(p, isdn_type, b.u16(4));
        PUT(p, isdn_ig, b.u16(6));
        PUT(p, callref, b.u16(8));
        PUT(p, gcid, b.f64(10));
        out.emplace_back(p);
        w.advance(kIsdnCallIdSize);
        break;
      }
      case eHttp2UI_LogPacket: {
        b = w.need(kHttpLogFixed, "HTTP log");
        std::size_t n = b.u16(306);
        w.check_data(kHttpLogFixed, n, kHttpLogDataMax, "HTTP log");
        Http2UI_LogPacket p{};
        PUT(p, packet_type, eHttp2UI_LogPacket);
        PUT(p, header.tid, b.u32(4));
        PUT(p, header.requestID, b.u32(8));
        PUT(p, header.callID, b.i64(12));
        PUT(p, header.localCallID, b.u32(20));
        PUT(p, header.local_ip, b.u32(24));
        b.text(p.header.server_url, 28);
        PUT(p, header.timestamp, b.i64(284));
        PUT(p, header.direction, b.u16(292));
        PUT(p, header.method, b.u16(294));
        PUT(p, header.http_response, b.u16(296));
        PUT(p, header.app, b.u32(298));
        PUT(p, header.timeout, b.u32(302));
        PUT(p, header.http_packet_lenght, n);
        copy_data(p.data, b.at(kHttpLogFixed), n);
        out.emplace_back(p);
        w.advance(kHttpLogFixed + n);
        break;
      }
      case eWebchat2UI_LogPacket: {
        b = w.need(kWebchatFixed, "web chat");
        std::size_t n = b.u16(94);
        w.check_data(kWebchatFixed, n, kWebchatDataMax, "web chat");
        Webchat2UI_LogPacket p{};
        PUT(p, packet_type, eWebchat2UI_LogPacket);
        PUT(p, header.direction, b.u16(4));
        b.text(p.header.member, 6);
        PUT(p, header.member_type, b.u16(70));
        PUT(p, header.member_state, b.u16(72));
        PUT(p, header.callID, b.i64(74));
        PUT(p, header.sessionID, b.u32(82));
        PUT(p, header.timestamp, b.i64(86));
        PUT(p, header.data_length, n);
        copy_data(p.data, b.at(kWebchatFixed), n);
        out.emplace_back(p);
        w.advance(kWebchatFixed + n);
        break;
      }
      default:
        throw PacketError(w.offset(), "unknown packet type " + std::to_string(type));
    }
  }
  return out;
}

std::vector<VS2ScriptProgress2UI_LogPacket> read_script_block(const void* block, std::size_t size) {
  Walker w(block, size);
  if (size % kScriptProgressSize)
    throw PacketError(size - size % kScriptProgressSize,
                      "truncated script progress packet: " + std::to_string(size % kScriptProgressSize) +
                          " of " + std::to_string(kScriptProgressSize) + " bytes");
  std::vector<VS2ScriptProgress2UI_LogPacket> out;
  out.reserve(size / kScriptProgressSize);
  while (!w.done()) {
    Bytes b = w.need(kScriptProgressSize, "script progress");
    VS2ScriptProgress2UI_LogPacket p{};
    PUT(p, callID, b.i64(0));
    PUT(p, script_file_type, b.u16(8));
    b.text(p.script_file_name, 10);
    b.text(p.from, 74);
    b.text(p.to, 106);
    PUT(p, timestamp, b.i64(138));
    b.text(p.dialog_name, 146);
    b.text(p.action_step, 178);
    b.text(p.action_description, 210);
    PUT(p, trace_level, b.u16(466));
    b.text(p.trace, 468);
    out.push_back(p);
    w.advance(kScriptProgressSize);
  }
  return out;
}

}  // namespace velm_livelog
