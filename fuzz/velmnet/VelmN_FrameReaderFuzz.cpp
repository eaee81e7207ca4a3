// Feeds arbitrary bytes to a tunnel's frame reader, cut into reads at the first byte's choice.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "esl/ESL_Object_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Tunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Initialisation of a function-local static runs once per process, so start-up happens on the
  // first call only, before a tunnel is made.
  static bool ready = [] {
    ESL_Object_Manager::startup();
    ssl_socket_init();
    mem_chunk_policy::acquire();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  ::close(sv[1]);
  auto* t = new VelmN_tunnel(sv[0], (data[0] & 1) ? "peer" : "", -1, nullptr);
  // Each read carries 1 to 64 bytes, set by the second byte: 130 gives 1 + 130 % 64 = 3. The last
  // read is cut to what is left.
  std::size_t step = 1 + data[1] % 64;
  for (std::size_t i = 2; i < size; i += step) {
    std::size_t n = size - i < step ? size - i : step;
    if (t->inject_input(data + i, static_cast<std::uint32_t>(n)) < 0) break;
  }
  t->close();
  t->release();
  return 0;
}
