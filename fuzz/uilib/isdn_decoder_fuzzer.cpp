// Captured D-channel frames into the monitor's texts: the first two bytes are the info word,
// the rest is the frame. Every text must stay within its area and no octet past the frame is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "uilib/pstn/IsdnMonitor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t info = std::uint16_t(data[0] | data[1] << 8);
  const std::size_t n = size - 2;
  std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[n ? n : 1]);
  if (n) std::memcpy(frame.get(), data + 2, n);
  const printBuffers& r = IsdnDecodeFrame(info, frame.get(), int(n), 0);
  const std::size_t sizes[] = {24, 24, 24, 80, 256, 2048, 24};
  const char* texts[] = {r.buf_src,           r.buf_dir,          r.buf_time, r.buf_packet_main,
                         r.buf_packet_moreL2, r.buf_packet_moreL3, r.buf_callid};
  for (int i = 0; i < 7; ++i)
    if (strnlen(texts[i], sizes[i]) >= sizes[i]) __builtin_trap();
  return 0;
}
