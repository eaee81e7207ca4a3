// INI readers, string lists and INI files.
#include "esl/ESL_Ini.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "esl/ESL_Assert.h"

namespace {

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_break(int c) { return c == '\r' || c == '\n'; }

// Section names match when they have the same length and each pair of bytes is equal or
// differs by exactly 32.
bool byte_blind_equal(unsigned char a, unsigned char b) {
  return a == b || (a > b ? a - b : b - a) == 32;
}

void skip_rest_of_line(ESL_Ini_Reader& r) {
  for (;;) {
    int c = r.get();
    if (c < 0) return;
    if (is_break(c)) {
      r.unget(c);
      return;
    }
  }
}

void skip_breaks(ESL_Ini_Reader& r) {
  for (;;) {
    int c = r.get();
    if (c < 0) return;
    if (!is_break(c)) {
      r.unget(c);
      return;
    }
  }
}

// Output block: strings go to [0, limit) each with its zero; buffer[limit] is kept for the
// closing zero.
struct Block {
  char* buf;
  std::size_t limit;
  std::size_t pos = 0;

  // Room for one more byte and the zero behind it.
  bool room() const { return pos + 1 < limit; }
  std::size_t finish() {
    buf[pos] = 0;
    return pos;
  }
};

// Reads one line as an entry (the first byte of the line is still unread). Keeps
// "key=value" with its zero, or nothing.
void read_entry_line(ESL_Ini_Reader& r, Block& out) {
  int c;
  do {
    c = r.get();
  } while (is_blank(c));
  if (c >= 0) r.unget(c);

  const std::size_t start = out.pos;
  bool have_eq = false;
  bool drop = false;
  for (;;) {
    c = r.get();
    if (c < 0) break;
    if (is_break(c)) {
      r.unget(c);
      break;
    }
    if (drop) continue;
    if (!have_eq && c == '=') {
      if (out.pos == start) {  // no key
        drop = true;
        continue;
      }
      while (out.pos > start && is_blank(static_cast<unsigned char>(out.buf[out.pos - 1]))) --out.pos;
      if (!out.room()) {
        drop = true;
        continue;
      }
      out.buf[out.pos++] = '=';
      have_eq = true;
      do {
        c = r.get();
      } while (is_blank(c));
      if (c >= 0) r.unget(c);
      continue;
    }
    if (!out.room()) {
      drop = true;  // full in the middle of the line: the partial entry is dropped
      continue;
    }
    out.buf[out.pos++] = static_cast<char>(c);
  }
  if (have_eq && !drop) {
    out.buf[out.pos++] = 0;
  } else {
    out.pos = start;
  }
}

// Entries until the input ends, a line starts with "[", or the block is full.
void read_entries(ESL_Ini_Reader& r, Block& out) {
  skip_breaks(r);
  while (out.room()) {
    int c = r.get();
    if (c < 0) return;
    r.unget(c);
    if (c == '[') return;
    read_entry_line(r, out);
    skip_breaks(r);
  }
}

template <class F>
std::size_t with_file(std::FILE* f, char* buffer, std::size_t size, F fn) {
  if (!buffer || size == 0) return 0;
  if (!f) {
    buffer[0] = 0;
    return 0;
  }
  ESL_Ini_File_Reader r(f);
  return fn(r);
}

template <class F>
std::size_t with_memory(ESL_Ini_Memory_Buffer* mem, char* buffer, std::size_t size, F fn) {
  if (!buffer || size == 0) return 0;
  ESL_Ini_Memory_Reader r(mem);
  return fn(r);
}

}  // namespace

// ---- readers ----------------------------------------------------------------------------------

int ESL_Ini_File_Reader::get() {
  int c = std::getc(stream_);
  return c == EOF ? -1 : c;
}

void ESL_Ini_File_Reader::unget(int ch) {
  if (ch >= 0) std::ungetc(ch, stream_);
}

ESL_Ini_Memory_Reader::ESL_Ini_Memory_Reader(ESL_Ini_Memory_Buffer* buf) : buf_(buf) {
  ESL_ASSERT(buf_);
  if (buf_) ESL_ASSERT(buf_->cur_ <= buf_->end_);
}

int ESL_Ini_Memory_Reader::get() {
  if (!buf_ || buf_->cur_ >= buf_->end_) return -1;
  return static_cast<unsigned char>(*buf_->cur_++);
}

void ESL_Ini_Memory_Reader::unget(int ch) {
  if (!buf_ || ch < 0) return;
  --buf_->cur_;
  ESL_ASSERT(*buf_->cur_ == (char)ch);
}

// ---- block readers ----------------------------------------------------------------------------

std::size_t ESL_ini_get_section_names(ESL_Ini_Reader& r, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  Block out{buffer, size - 1};
  skip_breaks(r);
  while (out.room()) {
    int c = r.get();
    if (c < 0) break;
    if (c == '[') {
      const std::size_t start = out.pos;
      bool keep = false;
      bool full = false;
      for (;;) {
        c = r.get();
        if (c < 0) break;
        if (is_break(c)) {
          r.unget(c);
          break;
        }
        if (c == ']') {
          keep = true;
          break;
        }
        if (!out.room()) {
          full = true;
          break;
        }
        out.buf[out.pos++] = static_cast<char>(c);
      }
      if (keep && !full && out.pos > start) {
        out.buf[out.pos++] = 0;
      } else {
        out.pos = start;
      }
      skip_rest_of_line(r);
    } else if (!is_break(c)) {
      skip_rest_of_line(r);
    }
    skip_breaks(r);
  }
  return out.finish();
}

std::size_t ESL_ini_get_section(ESL_Ini_Reader& r, const char* name, char* buffer,
                                std::size_t size) {
  if (!buffer || size == 0) return 0;
  Block out{buffer, size - 1};
  if (!name) return out.finish();
  const std::size_t name_len = std::strlen(name);
  skip_breaks(r);
  for (;;) {
    int c = r.get();
    if (c < 0) return out.finish();
    if (c == '[') {
      std::size_t n = 0;
      bool match = true;
      bool closed = false;
      for (;;) {
        c = r.get();
        if (c < 0) break;
        if (is_break(c)) {
          r.unget(c);
          break;
        }
        if (c == ']') {
          closed = true;
          break;
        }
        if (n >= name_len || !byte_blind_equal(static_cast<unsigned char>(c),
                                               static_cast<unsigned char>(name[n])))
          match = false;
        ++n;
      }
      skip_rest_of_line(r);
      if (closed && match && n == name_len) {
        read_entries(r, out);
        return out.finish();
      }
    } else if (!is_break(c)) {
      skip_rest_of_line(r);
    }
    skip_breaks(r);
  }
}

std::size_t ESL_ini_get_entries(ESL_Ini_Reader& r, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  Block out{buffer, size - 1};
  read_entries(r, out);
  return out.finish();
}

std::size_t ESL_ini_get_section_names(std::FILE* f, char* buffer, std::size_t size) {
  return with_file(f, buffer, size,
                   [&](ESL_Ini_Reader& r) { return ESL_ini_get_section_names(r, buffer, size); });
}
std::size_t ESL_ini_get_section(std::FILE* f, const char* name, char* buffer, std::size_t size) {
  return with_file(f, buffer, size, [&](ESL_Ini_Reader& r) {
    return ESL_ini_get_section(r, name, buffer, size);
  });
}
std::size_t ESL_ini_get_entries(std::FILE* f, char* buffer, std::size_t size) {
  return with_file(f, buffer, size,
                   [&](ESL_Ini_Reader& r) { return ESL_ini_get_entries(r, buffer, size); });
}
std::size_t ESL_ini_get_section_names(ESL_Ini_Memory_Buffer* m, char* buffer, std::size_t size) {
  return with_memory(m, buffer, size,
                     [&](ESL_Ini_Reader& r) { return ESL_ini_get_section_names(r, buffer, size); });
}
std::size_t ESL_ini_get_section(ESL_Ini_Memory_Buffer* m, const char* name, char* buffer,
                                std::size_t size) {
  return with_memory(m, buffer, size, [&](ESL_Ini_Reader& r) {
    return ESL_ini_get_section(r, name, buffer, size);
  });
}
std::size_t ESL_ini_get_entries(ESL_Ini_Memory_Buffer* m, char* buffer, std::size_t size) {
  return with_memory(m, buffer, size,
                     [&](ESL_Ini_Reader& r) { return ESL_ini_get_entries(r, buffer, size); });
}

// ---- ESL_String_Vector ------------------------------------------------------------------------

namespace {

std::size_t key_length(const ESL_String& s) {
  const char* eq = std::strchr(s.c_str(), '=');
  return eq ? static_cast<std::size_t>(eq - s.c_str()) : s.length();
}

}  // namespace

ESL_String_Vector::ESL_String_Vector() { items_.reserve(16); }

ESL_String_Vector::ESL_String_Vector(const ESL_String_Vector& other) { append_all(other); }

ESL_String_Vector& ESL_String_Vector::operator=(const ESL_String_Vector& other) {
  if (this != &other) {
    ESL_String_Vector copy(other);
    clear();
    items_.swap(copy.items_);
  }
  return *this;
}

ESL_String_Vector::~ESL_String_Vector() { clear(); }

ESL_String& ESL_String_Vector::at(std::size_t index) {
  ESL_ASSERT_TEXT(index < items_.size(), "index < size_");
  return *items_.at(index);
}

const ESL_String& ESL_String_Vector::at(std::size_t index) const {
  ESL_ASSERT_TEXT(index < items_.size(), "index < size_");
  return *items_.at(index);
}

void ESL_String_Vector::push_back(const char* text) {
  items_.reserve(items_.size() + 1);  // a failed growth leaks nothing
  items_.push_back(new ESL_String(text ? text : ""));
}

void ESL_String_Vector::push_back(const ESL_String& text) {
  items_.reserve(items_.size() + 1);
  items_.push_back(new ESL_String(text));
}

void ESL_String_Vector::append_all(const ESL_String_Vector& other) {
  if (&other == this) {
    ESL_String_Vector copy(other);
    append_all(copy);
    return;
  }
  items_.reserve(std::max(items_.capacity(), items_.size() + other.size()));
  for (const ESL_String* s : other.items_) push_back(*s);
}

void ESL_String_Vector::clear() {
  for (ESL_String* s : items_) delete s;
  items_.clear();
}

void ESL_String_Vector::remove_at(std::size_t index) {
  ESL_ASSERT_TEXT(index < items_.size(), "index < size_");
  if (index >= items_.size()) return;
  ESL_String* s = items_[index];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  delete s;
}

long ESL_String_Vector::find(const char* text) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (std::strcmp(items_[i]->c_str(), text ? text : "") == 0) return static_cast<long>(i);
  return -1;
}

bool ESL_String_Vector::operator==(const ESL_String_Vector& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!(*items_[i] == *other.items_[i])) return false;
  return true;
}

ESL_String ESL_String_Vector::join_lines() const {
  std::size_t total = 0;
  for (const ESL_String* s : items_) total += s->length() + 2;
  ESL_String out;
  out.reserve(static_cast<ESL_UINT32>(total));
  for (const ESL_String* s : items_) {
    out.append(s->c_str(), s->length());
    out.append("\r\n", 2);
  }
  return out;
}

bool ESL_String_Vector::load_lines(const char* file_name) {
  ESL_String text;
  if (!text.load_file(file_name)) return false;
  clear();
  const char* p = text.c_str();
  const std::size_t n = text.length();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    while (i < n && !is_break(static_cast<unsigned char>(p[i]))) ++i;
    ESL_String line;
    line.assign(p + start, static_cast<ESL_UINT32>(i - start));
    push_back(line);
    if (i < n && p[i] == '\r') ++i;
    if (i < n && p[i] == '\n') ++i;
  }
  return true;
}

std::size_t ESL_String_Vector::multi_sz_size() const {
  std::size_t total = 1;
  for (const ESL_String* s : items_)
    if (s->length() > 0) total += s->length() + 1;
  return total;
}

void ESL_String_Vector::assign_multi_sz(const char* block, std::size_t size) {
  clear();
  if (!block) return;
  std::size_t i = 0;
  while (i < size) {
    const void* z = std::memchr(block + i, 0, size - i);
    if (!z) return;  // no zero inside the block: dropped
    const std::size_t len = static_cast<const char*>(z) - (block + i);
    if (len == 0) return;
    ESL_String s;
    s.assign(block + i, static_cast<ESL_UINT32>(len));
    push_back(s);
    i += len + 1;
  }
}

void ESL_String_Vector::to_multi_sz(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return;
  std::size_t room = size - 1;
  char* p = buffer;
  for (const ESL_String* s : items_) {
    if (room == 0) break;
    const std::size_t take = std::min<std::size_t>(s->length() + 1, room);
    std::strncpy(p, s->c_str(), take);
    p[take - 1] = 0;
    p += take;
    room -= take;
  }
  *p = 0;
}

void ESL_String_Vector::add(const char* key, const char* value) {
  ESL_String s(key ? key : "");
  s += "=";
  s += value ? value : "";
  push_back(s);
}

void ESL_String_Vector::set(const char* key, const char* value) {
  const char* k = key ? key : "";
  const std::size_t klen = std::strlen(k);
  ESL_String s(k);
  s += "=";
  s += value ? value : "";
  for (ESL_String*& item : items_) {
    if (key_length(*item) == klen && strncasecmp(item->c_str(), k, klen) == 0) {
      *item = s;
      return;
    }
  }
  push_back(s);
}

ESL_String ESL_String_Vector::key_at(std::size_t index) const {
  const ESL_String& s = at(index);
  ESL_String key;
  key.assign(s.c_str(), static_cast<ESL_UINT32>(key_length(s)));
  return key;
}

ESL_String ESL_String_Vector::value_at(std::size_t index) const {
  const ESL_String& s = at(index);
  const std::size_t k = key_length(s);
  if (k >= s.length()) return ESL_String();
  return ESL_String(s.c_str() + k + 1);
}

void ESL_String_Vector::sort_by_key() {
  if (items_.size() < 2) return;
  std::qsort(items_.data(), items_.size(), sizeof(ESL_String*), [](const void* a, const void* b) {
    const ESL_String* x = *static_cast<ESL_String* const*>(a);
    const ESL_String* y = *static_cast<ESL_String* const*>(b);
    const std::size_t kx = key_length(*x);
    const std::size_t ky = key_length(*y);
    const int c = std::memcmp(x->c_str(), y->c_str(), std::min(kx, ky));
    if (c != 0) return c;
    return kx < ky ? -1 : (kx > ky ? 1 : 0);
  });
}

ESL_String ESL_ini_get_value(const ESL_String_Vector& list, const char* key) {
  const char* k = key ? key : "";
  const std::size_t klen = std::strlen(k);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ESL_String& s = list.at(i);
    if (key_length(s) == klen && strncasecmp(s.c_str(), k, klen) == 0) return list.value_at(i);
  }
  return ESL_String();
}

// ---- ESL_Ini_File -----------------------------------------------------------------------------

namespace {

constexpr std::size_t kDefaultWorkBuffer = 4096;
constexpr std::size_t kMaxWorkBuffer = 1048576;

// Reading an entry needs its zero and the block's closing zero beyond the text itself.
constexpr std::size_t kTerminatorRoom = 2;

void rewind_file(void* ctx) { std::rewind(static_cast<std::FILE*>(ctx)); }

struct Memory_Source {
  ESL_Ini_Memory_Buffer buf;
  const char* begin;
};

void rewind_memory(void* ctx) {
  auto* m = static_cast<Memory_Source*>(ctx);
  m->buf.cur_ = m->begin;
}

// Multi-string block to a list.
void block_to_list(const char* block, std::size_t n, ESL_String_Vector& out) {
  out.assign_multi_sz(block, n + 1);
}

}  // namespace

ESL_Ini_File::ESL_Ini_File() { sections_.reserve(16); }

ESL_Ini_File::ESL_Ini_File(const char* file_name, unsigned top_level_mode) {
  sections_.reserve(16);
  if (!file_name) return;
  std::FILE* f = std::fopen(file_name, "r");
  if (!f) return;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  std::size_t work = size <= 0 ? kDefaultWorkBuffer
                               : std::min<std::size_t>(static_cast<std::size_t>(size), kMaxWorkBuffer);
  ESL_Ini_File_Reader reader(f);
  try {
    read(reader, work + kTerminatorRoom, top_level_mode, rewind_file, f);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  std::fclose(f);
}

ESL_Ini_File::ESL_Ini_File(const char* text, std::size_t size, unsigned top_level_mode) {
  sections_.reserve(16);
  if (!text || size == 0) return;
  Memory_Source src{{text, text + size}, text};
  ESL_Ini_Memory_Reader reader(&src.buf);
  read(reader, size + kTerminatorRoom, top_level_mode, rewind_memory, &src);
}

void ESL_Ini_File::read(ESL_Ini_Reader& reader, std::size_t buffer_size, unsigned mode,
                        void (*rewind)(void*), void* ctx) {
  std::vector<char> buffer(buffer_size);
  char* buf = buffer.data();

  std::size_t last = ESL_ini_get_section_names(reader, buf, buffer_size);
  if (last > 0) {
    ESL_String_Vector names;
    block_to_list(buf, last, names);
    sections_.reserve(sections_.size() + names.size());
    rewind(ctx);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char* name = names.at(i).c_str();
      last = ESL_ini_get_section(reader, name, buf, buffer_size);
      if (find_section(name)) continue;
      auto* section = new ESL_Ini_Section;
      section->name = names.at(i);
      block_to_list(buf, last, section->entries);
      sections_.push_back(section);
    }
  }

  const unsigned top = mode & 3;
  if (top == 0 || (top == 2 && last == 0)) {
    rewind(ctx);
    const std::size_t n = ESL_ini_get_entries(reader, buf, buffer_size);
    if (n > 0) {
      auto* section = new ESL_Ini_Section;
      block_to_list(buf, n, section->entries);
      sections_.push_back(section);
    }
  }
}

ESL_Ini_File::~ESL_Ini_File() {
  for (ESL_Ini_Section* s : sections_) delete s;
}

ESL_Ini_Section* ESL_Ini_File::section_at(std::size_t index) {
  return index < sections_.size() ? sections_[index] : nullptr;
}

ESL_Ini_Section* ESL_Ini_File::find_section(const char* name) {
  const char* n = name ? name : "";
  for (ESL_Ini_Section* s : sections_)
    if (strcasecmp(s->name.c_str(), n) == 0) return s;
  return nullptr;
}

void ESL_Ini_File::get_section_names(ESL_String_Vector& names) const {
  names.clear();
  for (const ESL_Ini_Section* s : sections_) names.push_back(s->name);
}

void ESL_Ini_File::set_section(const char* name, const ESL_String_Vector& entries) {
  auto* section = new ESL_Ini_Section;
  section->name = name ? name : "";
  try {
    section->entries.append_all(entries);
    for (ESL_Ini_Section*& s : sections_) {
      if (strcasecmp(s->name.c_str(), section->name.c_str()) == 0) {
        delete s;
        s = section;
        return;
      }
    }
    sections_.push_back(section);
  } catch (...) {
    delete section;
    throw;
  }
}

bool ESL_Ini_File::write(const char* file_name) const {
  if (!file_name) return false;
  std::FILE* f = std::fopen(file_name, "w");
  if (!f) return false;
  const bool headers = !(sections_.size() == 1 && sections_[0]->name.length() == 0);
  for (const ESL_Ini_Section* s : sections_) {
    if (headers) std::fprintf(f, "[%s]\n", s->name.c_str());
    for (std::size_t i = 0; i < s->entries.size(); ++i)
      std::fprintf(f, "%s=%s\n", s->entries.key_at(i).c_str(), s->entries.value_at(i).c_str());
  }
  std::fputs("\n", f);
  const bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}
