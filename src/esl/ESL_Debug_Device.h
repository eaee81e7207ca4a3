// Debug output devices: a file or standard-stream device and the debugger-output device.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "esl/ESL_Sync.h"

class ESL_Debug_Device {
 public:
  virtual ~ESL_Debug_Device() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual void write(const char* format, va_list args) = 0;
  virtual void set_enabled(bool enabled) = 0;
  virtual bool is_enabled() = 0;
  // Called when the object manager begins to stop.
  virtual void flush() = 0;
  virtual bool is_open() { return true; }
  // Closes the device before it is replaced; true when every step succeeded.
  virtual bool close() { return true; }

  // Convenience: write with variable arguments.
  void print(const char* format, ...);
};

class ESL_File_Debug_Device : public ESL_Debug_Device {
 public:
  // Opens (truncating) the file; when that fails the device is neither open nor enabled.
  explicit ESL_File_Debug_Device(const char* file_name);
  // A standard stream (stdout, stderr); not owned.
  explicit ESL_File_Debug_Device(FILE* stream);
  ~ESL_File_Debug_Device() override;

  void lock() override;
  void unlock() override;
  void write(const char* format, va_list args) override;
  void set_enabled(bool enabled) override;
  bool is_enabled() override;
  void flush() override;
  bool is_open() override;
  bool close() override;

 private:
  ESL_Critical_Section lock_;
  FILE* stream_;
  bool owns_stream_;
  bool enabled_;
};

// Writes to the debugger output (see platform::debug_output), at most 1023 characters a call.
class ESL_OS_Debug_Device : public ESL_Debug_Device {
 public:
  ESL_OS_Debug_Device();

  void lock() override;
  void unlock() override;
  void write(const char* format, va_list args) override;
  void set_enabled(bool enabled) override;
  bool is_enabled() override;
  void flush() override;

 private:
  ESL_Critical_Section lock_;
  std::atomic<bool> enabled_;
};
