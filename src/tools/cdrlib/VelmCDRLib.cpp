// The reports library's state: the connection string the reports connect with. It is a secret
// (it may carry the database password): it is kept in memory only and wiped when forgotten.
#include "VelmCDRLib.h"

#include "common/VelmVersionNote.h"

#include <mutex>
#include <string>

VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0" "FileVersion\0" "14.0.6.0\0");

namespace {

std::mutex g_lock;
std::u16string g_connection;
bool g_held = false;

void wipe() {
  volatile char16_t* p = g_connection.data();
  for (std::size_t i = 0; i < g_connection.size(); ++i) p[i] = 0;
  g_connection.clear();
  g_held = false;
}

}  // namespace

VELM_CDRLIB_API void SetConnectionString(const char16_t* text) {
  std::lock_guard<std::mutex> g(g_lock);
  wipe();
  if (!text) return;
  std::size_t n = 0;
  while (text[n]) ++n;
  g_connection.reserve(n);  // one buffer: nothing of the secret is left behind by a regrowth
  g_connection.assign(text, n);
  g_held = true;
}

VELM_CDRLIB_API void CloseReportsWindow() {
  std::lock_guard<std::mutex> g(g_lock);
  wipe();
}

VELM_CDRLIB_API const char16_t* ConnectionString() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_held ? g_connection.c_str() : nullptr;
}
