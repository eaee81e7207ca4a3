// Writes an ELF core file of a running process of this user, readable by gdb: every thread's
// registers (stopped through ptrace for the moment of the copy and then let go), the auxiliary
// vector, the mapped files, and the memory the kernel's own default core would hold: anonymous
// and written (private writable) mappings in full, and the first page of each mapped ELF file
// so that a debugger can match the files it loads. Mappings marked "do not dump" are skipped.
#pragma once

#include <cstdint>
#include <string>

namespace crashrep {

struct CoreDumpResult {
  bool ok = false;
  int threads = 0;
  std::uint64_t bytes = 0;
  std::string error;
};

// Writes the core of `pid` into the open file descriptor `fd` (at its start).
CoreDumpResult writeCoreDump(int pid, int fd);

}  // namespace crashrep
