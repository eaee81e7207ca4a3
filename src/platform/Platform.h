// POSIX stand-ins for the host facilities the base library needs.
#pragma once

#include <cstdint>
#include <string>

namespace velm::platform {

// Monotonic milliseconds as a wrapping 32-bit count; compare two ticks by their signed difference.
std::uint32_t tick_count();

// Kernel id of the calling thread.
std::uint32_t current_thread_id();

// Absolute path of the running executable ("" when it cannot be read).
std::string executable_path();

}  // namespace velm::platform
