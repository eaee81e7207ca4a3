// Decoder of captured ISDN D-channel frames (layer 1 events, LAPD, TEI management, layer 3
// call control of the national variants) into the texts of the live ISDN monitor.
#pragma once

#include <cstddef>
#include <cstdint>

// The texts point into the decoder's own areas and stay valid until the next decode.
struct printBuffers {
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

// Decodes one frame; never reads beyond length octets. Not reentrant.
const printBuffers& IsdnDecodeFrame(std::uint16_t info, const std::uint8_t* frame, int length,
                                    long time_ms);

std::uint32_t IsdnRecordKey(std::uint16_t type, std::uint16_t group, std::uint16_t call_reference);
