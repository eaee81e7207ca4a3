#include "esl/ESL_Debug_Device.h"

#include "esl/ESL_Assert.h"
#include "esl/ESL_Format.h"
#include "platform/Platform.h"

void ESL_Debug_Device::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(format, args);
  va_end(args);
}

ESL_File_Debug_Device::ESL_File_Debug_Device(const char* file_name)
    : stream_(file_name ? std::fopen(file_name, "wt") : nullptr), owns_stream_(true),
      enabled_(true) {
  ESL_debug_print("ESL_File_Debug_Device created for '%s'\n", file_name);
}

ESL_File_Debug_Device::ESL_File_Debug_Device(FILE* stream)
    : stream_(stream), owns_stream_(false), enabled_(true) {
  ESL_debug_print("ESL_File_Debug_Device created for standard device\n");
}

ESL_File_Debug_Device::~ESL_File_Debug_Device() { close(); }

void ESL_File_Debug_Device::lock() { lock_.acquire(); }

void ESL_File_Debug_Device::unlock() {
  if (stream_) std::fflush(stream_);
  lock_.release();
}

void ESL_File_Debug_Device::write(const char* format, va_list args) {
  ESL_Guard g(lock_);
  if (stream_) ESL_vfprintf(stream_, format, args);
}

void ESL_File_Debug_Device::set_enabled(bool enabled) {
  ESL_Guard g(lock_);
  enabled_ = enabled;
}

bool ESL_File_Debug_Device::is_enabled() {
  ESL_Guard g(lock_);
  return stream_ && enabled_;
}

void ESL_File_Debug_Device::flush() {}

bool ESL_File_Debug_Device::is_open() {
  ESL_Guard g(lock_);
  return stream_ != nullptr;
}

bool ESL_File_Debug_Device::close() {
  ESL_Guard g(lock_);
  if (!stream_) return true;
  bool ok = std::fflush(stream_) == 0;
  if (owns_stream_) {
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
  }
  return ok;
}

ESL_OS_Debug_Device::ESL_OS_Debug_Device() : enabled_(true) {
  ESL_debug_print("ESL_OS_Debug_Device created\n");
}

void ESL_OS_Debug_Device::lock() { lock_.acquire(); }
void ESL_OS_Debug_Device::unlock() { lock_.release(); }

void ESL_OS_Debug_Device::write(const char* format, va_list args) {
  char buffer[1024];
  ESL_vsnprintf(buffer, sizeof buffer, format, args);
  velm::platform::debug_output(buffer);
}

void ESL_OS_Debug_Device::set_enabled(bool enabled) { enabled_.store(enabled); }
bool ESL_OS_Debug_Device::is_enabled() { return enabled_.load(); }
void ESL_OS_Debug_Device::flush() {}
