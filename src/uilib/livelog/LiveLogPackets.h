// Reader of live-log blocks: SIP, ISDN, HTTP and web-chat packets, or script progress packets,
// stored back to back as packed big-endian byte images in t_sip_dbg_data.data.
//
// Every packet is checked against the bytes left in the block and against its data maximum
// before anything is copied; a block that does not split into whole, well-formed packets is
// refused with an error naming the offset and the fault. Nothing is read outside the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "IPC_SIP2UI_DbgLog.h"

namespace velm_livelog {

class PacketError : public std::runtime_error {
 public:
  PacketError(std::size_t offset, const std::string& what);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// One packet, in host byte order; data bytes beyond the packet's length are zero.
using Packet = std::variant<IPC_SIP2UI_DbgLog::SIP2UI_Log_Packet, IPC_SIP2UI_DbgLog::SIP2UI_GCID_Packet,
                            IPC_SIP2UI_DbgLog::Isdn2UI_LogPacket, IPC_SIP2UI_DbgLog::Isdn2UI_GCID_Packet,
                            IPC_SIP2UI_DbgLog::Http2UI_LogPacket, IPC_SIP2UI_DbgLog::Webchat2UI_LogPacket>;

// Byte sizes of the fixed parts.
inline constexpr std::size_t kSipLogFixed = 28, kSipCallIdFixed = 16, kIsdnLogFixed = 16,
                             kIsdnCallIdSize = 18, kHttpLogFixed = 308, kWebchatFixed = 96,
                             kScriptProgressSize = 980;

// Data maxima: the widths of the records' data areas.
inline constexpr std::size_t kSipLogDataMax = sizeof(IPC_SIP2UI_DbgLog::SIP2UI_Log_Packet::data),
                             kSipCallIdDataMax = sizeof(IPC_SIP2UI_DbgLog::SIP2UI_GCID_Packet::data),
                             kIsdnLogDataMax = sizeof(IPC_SIP2UI_DbgLog::Isdn2UI_LogPacket::data),
                             kHttpLogDataMax = sizeof(IPC_SIP2UI_DbgLog::Http2UI_LogPacket::data),
                             kWebchatDataMax = sizeof(IPC_SIP2UI_DbgLog::Webchat2UI_LogPacket::data);
static_assert(kSipLogDataMax == 1270 && kSipCallIdDataMax == 256 && kIsdnLogDataMax == 260 &&
              kHttpLogDataMax == 1092 && kWebchatDataMax == 2048);

// The packets of a block of the SIP logger; throws PacketError.
std::vector<Packet> read_log_block(const void* block, std::size_t size);

// The packets of a block of the script logger (fixed size, no packet type); throws PacketError.
std::vector<IPC_SIP2UI_DbgLog::VS2ScriptProgress2UI_LogPacket> read_script_block(const void* block,
                                                                                  std::size_t size);

}  // namespace velm_livelog
