// Any datagram to the recovery loader's TFTP port as a request: the reader must end every field
// inside the packet, and what it returns must hold together.
#include "RecoveryTftpPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
  const TTftpRequest r = ParseTftpRequest(packet);
  if (r.Valid && (size < 4 || r.Name.size() + r.Mode.size() + 4 > qsizetype(size))) __builtin_trap();
  for (auto it = r.Options.cbegin(); it != r.Options.cend(); ++it)
    if (it.key() != it.key().toLower()) __builtin_trap();
  return 0;
}
