// Reference-counted copy-on-write strings over the string manager's small-block cache, the base
// exception and two C-string helpers.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>

#include "esl/ESL_Types.h"

// One per distinct text; shared by the strings that hold it.
struct ESL_String_Descriptor {
  char* text_;                      // terminated at length_
  std::atomic<ESL_INT32> ref_count_;
  ESL_UINT32 length_;
  ESL_UINT32 capacity_;             // buffer is capacity_ + 1 bytes; low three bits set
};

// Process-wide cache of 8-byte-class blocks below 320 bytes; bigger blocks go to the heap.
class ESL_String_Manager {
 public:
  enum { ALIGNMENT = 8, ALIGNMENT_MASK = 7, LIST_COUNT = 40, BIG_BLOCK = 320 };
  enum Hook_Event { BLOCK_FROM_CACHE = 0, BLOCK_TO_CACHE = 1, BLOCK_FROM_HEAP = 2, BLOCK_TO_HEAP = 3 };
  typedef void (*Hook)(int event, void* block, std::size_t size);

  struct Statistics {
    ESL_UINT32 total_allocations;
    ESL_UINT32 big_allocations;
    ESL_UINT32 cache_hits;
  };

  static void start();
  static void stop();  // prints the statistics, flushes
  static bool active();

  // size: a positive multiple of 8.
  static void* allocate(std::size_t size);
  static void deallocate(void* block, std::size_t size);
  static void flush();
  static Hook set_hook(Hook hook);
  static Statistics statistics();
};

class ESL_String {
 public:
  ESL_String();
  ESL_String(const char* text, std::size_t min_capacity = 0);
  ESL_String(const char* bytes, std::size_t length, std::size_t capacity);
  // An empty string with its own buffer (capacity 0 gives 7).
  explicit ESL_String(unsigned capacity);
  // Formats printf-style.
  ESL_String(const char* format, va_list args);
  ESL_String(const ESL_String& other);
  ~ESL_String();

  ESL_String& operator=(const ESL_String& other);
  ESL_String& operator=(const char* text);
  void assign(const char* bytes, std::size_t length);

  void append(const char* bytes, std::size_t length);
  void append(char byte);
  ESL_String& operator+=(const char* text);
  ESL_String& operator+=(const ESL_String& other);
  ESL_String& operator+=(char c);

  void clear();  // keeps an unshared buffer
  void reset();  // back to the shared empty text
  void reserve(std::size_t n);
  void make_unique();

  const char* c_str() const { return data_->text_; }
  const char* str() const { return data_->text_; }
  std::size_t length() const { return data_->length_; }
  bool empty() const { return data_->length_ == 0; }
  std::size_t capacity() const { return data_->capacity_; }
  const ESL_String_Descriptor* descriptor() const { return data_; }
  static const ESL_String_Descriptor* null_descriptor();

  char& operator[](std::size_t idx);  // unshares first
  char operator[](std::size_t idx) const { return data_->text_[idx]; }

  int compare(const char* text) const;
  bool operator==(const char* text) const { return compare(text) == 0; }
  bool operator!=(const char* text) const { return compare(text) != 0; }
  bool operator==(const ESL_String& other) const;
  bool operator!=(const ESL_String& other) const { return !(*this == other); }
  bool operator<(const ESL_String& other) const;

  void format(const char* format, ...);
  void vformat(const char* format, va_list args);

  void trim();                       // drops bytes 0x01-0x20 at both ends
  void truncate(std::size_t n);      // keeps the first n bytes
  void keep_tail(std::size_t n);     // keeps the last n bytes
  void make_lower();
  void make_upper();
  void to_oem();
  void from_oem();

  // Reads a whole file (the text ends at its first zero byte); false when it cannot be read.
  bool load_file(const char* file_name);

 private:
  void create(const char* bytes, std::size_t length, std::size_t min_capacity);
  static ESL_String_Descriptor* new_descriptor(const char* bytes, std::size_t length,
                                               std::size_t capacity);
  static void release(ESL_String_Descriptor* desc);
  void share_null();
  void replace(ESL_String_Descriptor* desc);
  static int grow(struct ESL_Format_Output* out);

  ESL_String_Descriptor* data_;
};

ESL_String operator+(const ESL_String& s, const char* text);

// A new string formatted printf-style.
ESL_String ESL_format(const char* format, ...);

// ---- exceptions (thrown by value, caught by reference) ------------------------------------------

class ESL_Exception {
 public:
  ESL_Exception();
  explicit ESL_Exception(const char* format, ...);
  const char* what() const { return message_.c_str(); }
  const ESL_String& message() const { return message_; }

 protected:
  ESL_String message_;
};

class ESL_Out_Of_Memory : public ESL_Exception {
 public:
  ESL_Out_Of_Memory() = default;
};

// The caller's text, the system error code taken at construction (errno) and its text.
class ESL_Win32_Error : public ESL_Exception {
 public:
  explicit ESL_Win32_Error(const char* format, ...);
  ESL_INT32 error_code() const { return error_code_; }

 private:
  ESL_INT32 error_code_;
};

// ---- C strings ----------------------------------------------------------------------------------

// strncpy, then a zero byte at buffer[size - 1] when size > 0. Returns buffer.
char* ESL_strncpy(char* buffer, const char* source, std::size_t size);

// Copies min(n, max_size - 1) bytes and terminates.
void ESL_bounded_copy(char* buffer, const char* source, std::size_t n, std::size_t max_size);
