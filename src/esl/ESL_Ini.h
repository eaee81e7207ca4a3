// INI text readers, string lists and whole INI files.
//
// Syntax: lines end at any run of CR/LF; a section header is a line starting with "[" and
// the name runs to the first "]" (byte for byte); an entry is a line holding "=" with a key
// before it, stored as "key=value" (blanks around the first "=" removed, the rest of the
// value kept verbatim). Section names match case-blind by byte, keys case-insensitively.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "esl/ESL_String.h"

// Character source of the readers: get() returns the next byte (0-255) or -1 at the end.
class ESL_Ini_Reader {
 public:
  virtual ~ESL_Ini_Reader() = default;
  virtual int get() = 0;
  virtual void unget(int ch) = 0;
};

// Over an open C stream; the stream's position moves with the reader.
class ESL_Ini_File_Reader : public ESL_Ini_Reader {
 public:
  explicit ESL_Ini_File_Reader(std::FILE* stream) : stream_(stream) {}
  int get() override;
  void unget(int ch) override;

 private:
  std::FILE* stream_;
};

// A memory window {cur, end}; reading moves `cur_`.
struct ESL_Ini_Memory_Buffer {
  const char* cur_;
  const char* end_;
};

class ESL_Ini_Memory_Reader : public ESL_Ini_Reader {
 public:
  explicit ESL_Ini_Memory_Reader(ESL_Ini_Memory_Buffer* buf);
  int get() override;
  // Only the byte just read may be pushed back.
  void unget(int ch) override;

 private:
  ESL_Ini_Memory_Buffer* buf_;
};

// Block readers: write a multi-string block (each string zero-terminated, one more zero at
// the end) into `buffer` of `size` bytes and return the bytes written without the closing
// zero; 0 when nothing was found. Over-long names and entries are dropped, never cut.
std::size_t ESL_ini_get_section_names(ESL_Ini_Reader& reader, char* buffer, std::size_t size);
std::size_t ESL_ini_get_section(ESL_Ini_Reader& reader, const char* name, char* buffer,
                                std::size_t size);
std::size_t ESL_ini_get_entries(ESL_Ini_Reader& reader, char* buffer, std::size_t size);

std::size_t ESL_ini_get_section_names(std::FILE* stream, char* buffer, std::size_t size);
std::size_t ESL_ini_get_section(std::FILE* stream, const char* name, char* buffer,
                                std::size_t size);
std::size_t ESL_ini_get_entries(std::FILE* stream, char* buffer, std::size_t size);

std::size_t ESL_ini_get_section_names(ESL_Ini_Memory_Buffer* mem, char* buffer, std::size_t size);
std::size_t ESL_ini_get_section(ESL_Ini_Memory_Buffer* mem, const char* name, char* buffer,
                                std::size_t size);
std::size_t ESL_ini_get_entries(ESL_Ini_Memory_Buffer* mem, char* buffer, std::size_t size);

// Owning list of strings with line and "key=value" operations.
class ESL_String_Vector {
 public:
  ESL_String_Vector();
  ESL_String_Vector(const ESL_String_Vector& other);
  ESL_String_Vector& operator=(const ESL_String_Vector& other);
  virtual ~ESL_String_Vector();

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  ESL_String& at(std::size_t index);
  const ESL_String& at(std::size_t index) const;

  void push_back(const char* text);
  void push_back(const ESL_String& text);
  void append_all(const ESL_String_Vector& other);
  void clear();
  void remove_at(std::size_t index);
  // Index of the first string equal to `text`, or -1.
  long find(const char* text) const;
  bool operator==(const ESL_String_Vector& other) const;

  // Every string followed by CR LF.
  ESL_String join_lines() const;
  // Replaces the list by the lines of the file; false when it cannot be read.
  bool load_lines(const char* file_name);

  std::size_t multi_sz_size() const;
  void assign_multi_sz(const char* block, std::size_t size);
  void to_multi_sz(char* buffer, std::size_t size) const;

  // key=value entries.
  void add(const char* key, const char* value);
  void set(const char* key, const char* value);
  ESL_String key_at(std::size_t index) const;
  ESL_String value_at(std::size_t index) const;
  void sort_by_key();

 private:
  std::vector<ESL_String*> items_;
};

class ESL_Key_Value_List : public ESL_String_Vector {};

// Value of the first entry whose key equals `key` case-insensitively; empty when none.
ESL_String ESL_ini_get_value(const ESL_String_Vector& list, const char* key);

struct ESL_Ini_Section {
  ESL_String name;
  ESL_Key_Value_List entries;
};

// A whole INI text as a list of named sections in file order (one per name).
class ESL_Ini_File {
 public:
  // Top-level mode (low two bits): 0 adds the entries before the first header as a section
  // with the empty name; 2 only when the last section read had no entries (or there were no
  // sections); 1 and 3 never.
  ESL_Ini_File();
  ESL_Ini_File(const char* file_name, unsigned top_level_mode);
  ESL_Ini_File(const char* text, std::size_t size, unsigned top_level_mode);
  ~ESL_Ini_File();

  ESL_Ini_File(const ESL_Ini_File&) = delete;
  ESL_Ini_File& operator=(const ESL_Ini_File&) = delete;

  std::size_t size() const { return sections_.size(); }
  ESL_Ini_Section* section_at(std::size_t index);
  ESL_Ini_Section* find_section(const char* name);
  void get_section_names(ESL_String_Vector& names) const;
  void set_section(const char* name, const ESL_String_Vector& entries);
  // False when the file cannot be created.
  bool write(const char* file_name) const;

 private:
  void read(ESL_Ini_Reader& reader, std::size_t buffer_size, unsigned mode,
            void (*rewind)(void*), void* ctx);

  std::vector<ESL_Ini_Section*> sections_;
};
