#include "esl/ESL_String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "esl/ESL_Alloc.h"
#include "esl/ESL_Assert.h"
#include "esl/ESL_Format.h"
#include "esl/ESL_Sync.h"
#include "platform/Platform.h"

// ---- string manager -----------------------------------------------------------------------------

namespace {

constexpr ESL_UINT32 GUARD = 0x78787878u;
// Heap layout of a block: 4 spare bytes, the 32-bit size word, the block, the 32-bit guard. The
// spare bytes keep the block 8-byte aligned.
constexpr std::size_t HEAD = 8;
constexpr std::size_t OVERHEAD = HEAD + sizeof(ESL_UINT32);

struct Free_Block {
  Free_Block* next;
};

struct Manager_State {
  std::atomic<bool> active{false};
  Free_Block* lists[ESL_String_Manager::LIST_COUNT] = {};
  std::atomic<ESL_UINT32> total{0};
  std::atomic<ESL_UINT32> big{0};
  ESL_UINT32 hits = 0;
  std::atomic<ESL_String_Manager::Hook> hook{nullptr};
  // Not recursive: nothing that may come back here (the heap, the allocator's flush) runs under it.
  std::mutex lock;
};

// Lives for the whole process: strings may be released while static data is torn down.
Manager_State& state() {
  static Manager_State* s = new Manager_State;
  return *s;
}

void call_hook(int event, void* block, std::size_t size) {
  ESL_String_Manager::Hook hook = state().hook.load(std::memory_order_acquire);
  if (!hook) return;
  try {
    hook(event, block, size);
  } catch (...) {
    ESL_ASSERT_TEXT(false, "0");
  }
}

char* heap_block(std::size_t size) {
  char* base = static_cast<char*>(ESL_Malloc_Allocator::allocate(size + OVERHEAD));
  char* p = base + HEAD;
  const ESL_UINT32 size_word = static_cast<ESL_UINT32>(size);
  std::memcpy(p - sizeof(ESL_UINT32), &size_word, sizeof size_word);
  std::memcpy(p + size, &GUARD, sizeof GUARD);
  call_hook(ESL_String_Manager::BLOCK_FROM_HEAP, p, size);
  return p;
}

void heap_release(char* p, std::size_t size) {
  call_hook(ESL_String_Manager::BLOCK_TO_HEAP, p, size);
  ESL_Malloc_Allocator::deallocate(p - HEAD);
}

ESL_UINT32 read_u32(const char* p) {
  ESL_UINT32 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void ESL_String_Manager::start() {
  Manager_State& s = state();
  ESL_ASSERT_TEXT(!s.active.load(), "!string_manager_active_");
  std::lock_guard<std::mutex> g(s.lock);
  s.total.store(0);
  s.big.store(0);
  s.hits = 0;
  s.active.store(true, std::memory_order_release);
}

void ESL_String_Manager::stop() {
  Manager_State& s = state();
  ESL_ASSERT_TEXT(s.active.load(), "string_manager_active_");
  const Statistics st = statistics();
  ESL_debug_print("String manager statistics:\n");
  ESL_debug_print(" total allocations: %u\n", st.total_allocations);
  ESL_debug_print(" big allocations:   %u\n", st.big_allocations);
  ESL_debug_print(" cache hits:        %u (%u%%)\n", st.cache_hits,
                  st.total_allocations
                      ? static_cast<unsigned>(ESL_UINT64(st.cache_hits) * 100 / st.total_allocations)
                      : 0u);
  if (s.active.load()) flush();
  s.active.store(false, std::memory_order_release);
}

bool ESL_String_Manager::active() { return state().active.load(std::memory_order_acquire); }

ESL_String_Manager::Statistics ESL_String_Manager::statistics() {
  Manager_State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return Statistics{s.total.load(), s.big.load(), s.hits};
}

void* ESL_String_Manager::allocate(std::size_t size) {
  Manager_State& s = state();
  const bool active = s.active.load(std::memory_order_acquire);
  ESL_ASSERT_TEXT(active, "string_manager_active_");
  ESL_ASSERT_TEXT(size, "size");
  ESL_ASSERT_TEXT(!(size & ALIGNMENT_MASK), "!(size & ALIGNMENT_MASK)");
  size = (size + ALIGNMENT_MASK) & ~std::size_t(ALIGNMENT_MASK);
  if (size == 0) size = ALIGNMENT;
  if (!active) return heap_block(size);  // not cached while the manager is down

  s.total.fetch_add(1, std::memory_order_relaxed);
  if (size >= BIG_BLOCK) {
    s.big.fetch_add(1, std::memory_order_relaxed);
    return heap_block(size);
  }
  {
    std::lock_guard<std::mutex> g(s.lock);
    Free_Block*& head = s.lists[size / ALIGNMENT];
    if (Free_Block* b = head) {
      head = b->next;
      ++s.hits;
      call_hook(BLOCK_FROM_CACHE, b, size);
      return b;
    }
  }
  // A miss goes to the heap outside the lock, so the allocator may flush the cache on failure.
  return heap_block(size);
}

void ESL_String_Manager::deallocate(void* block, std::size_t size) {
  Manager_State& s = state();
  const bool active = s.active.load(std::memory_order_acquire);
  ESL_ASSERT_TEXT(active, "string_manager_active_");
  char* p = static_cast<char*>(block);
  ESL_ASSERT_TEXT(p && size && !(size & ALIGNMENT_MASK), "p && size && !(size & ALIGNMENT_MASK)");
  if (!p || !size || (size & ALIGNMENT_MASK)) return;
  const bool size_ok = read_u32(p - sizeof(ESL_UINT32)) == static_cast<ESL_UINT32>(size);
  ESL_ASSERT_TEXT(size_ok, "*(ESL_UINT32*)(p - sizeof(ESL_UINT32)) == (ESL_UINT32)size");
  // With a wrong size the guard position and the free list are unknown: keep the block away
  // from both.
  if (!size_ok) return;
  ESL_ASSERT_TEXT(read_u32(p + size) == GUARD, "*(ESL_UINT32*)(p + size) == 0x78787878");
  if (size >= BIG_BLOCK || !active) {
    heap_release(p, size);
    return;
  }
  std::lock_guard<std::mutex> g(s.lock);
  call_hook(BLOCK_TO_CACHE, p, size);
  Free_Block* b = reinterpret_cast<Free_Block*>(p);
  b->next = s.lists[size / ALIGNMENT];
  s.lists[size / ALIGNMENT] = b;
}

void ESL_String_Manager::flush() {
  Manager_State& s = state();
  ESL_ASSERT_TEXT(s.active.load(), "string_manager_active_");
  std::lock_guard<std::mutex> g(s.lock);
  for (std::size_t i = 0; i < LIST_COUNT; ++i) {
    while (Free_Block* b = s.lists[i]) {
      s.lists[i] = b->next;
      heap_release(reinterpret_cast<char*>(b), i * ALIGNMENT);
    }
  }
}

ESL_String_Manager::Hook ESL_String_Manager::set_hook(Hook hook) {
  Manager_State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.hook.exchange(hook, std::memory_order_acq_rel);
}

// ---- ESL_String ---------------------------------------------------------------------------------

namespace {

char null_text[1] = {0};
ESL_String_Descriptor null_string_descriptor_{null_text, 2, 0, 1};

constexpr std::size_t DESCRIPTOR_BLOCK = (sizeof(ESL_String_Descriptor) + 7) & ~std::size_t(7);

inline std::size_t with_low_bits(std::size_t n) { return n | 7u; }

}  // namespace

const ESL_String_Descriptor* ESL_String::null_descriptor() { return &null_string_descriptor_; }

ESL_String_Descriptor* ESL_String::new_descriptor(const char* bytes, std::size_t length,
                                                  std::size_t capacity) {
  capacity = with_low_bits(capacity);
  if (capacity > 0xFFFFFFF7u) throw ESL_Out_Of_Memory();
  void* d = ESL_String_Manager::allocate(DESCRIPTOR_BLOCK);
  char* text;
  try {
    text = static_cast<char*>(ESL_String_Manager::allocate(capacity + 1));
  } catch (...) {
    ESL_String_Manager::deallocate(d, DESCRIPTOR_BLOCK);
    throw;
  }
  ESL_String_Descriptor* desc = ::new (d) ESL_String_Descriptor{
      text, 1, static_cast<ESL_UINT32>(length), static_cast<ESL_UINT32>(capacity)};
  if (length) std::memcpy(text, bytes, length);
  text[length] = 0;
  return desc;
}

void ESL_String::release(ESL_String_Descriptor* desc) {
  if (ESL_MD::atomic_decrement(desc->ref_count_) != 0) return;
  ESL_ASSERT(desc != &null_string_descriptor_);
  if (desc == &null_string_descriptor_) return;
  ESL_String_Manager::deallocate(desc->text_, std::size_t(desc->capacity_) + 1);
  desc->~ESL_String_Descriptor();
  ESL_String_Manager::deallocate(desc, DESCRIPTOR_BLOCK);
}

void ESL_String::share_null() {
  ESL_MD::atomic_increment(null_string_descriptor_.ref_count_);
  data_ = &null_string_descriptor_;
}

// Takes desc in place of the current descriptor.
void ESL_String::replace(ESL_String_Descriptor* desc) {
  ESL_String_Descriptor* old = data_;
  data_ = desc;
  release(old);
}

void ESL_String::create(const char* bytes, std::size_t length, std::size_t min_capacity) {
  const std::size_t c = length > min_capacity ? length : min_capacity;
  if (length == 0 && c == 0) {
    share_null();
    return;
  }
  data_ = new_descriptor(bytes, length, c);
}

ESL_String::ESL_String() { share_null(); }

ESL_String::ESL_String(const char* text, std::size_t min_capacity) {
  create(text, text ? std::strlen(text) : 0, min_capacity);
}

ESL_String::ESL_String(const char* bytes, std::size_t length, std::size_t capacity) {
  create(bytes, bytes ? length : 0, capacity);
}

ESL_String::ESL_String(unsigned capacity) { data_ = new_descriptor(nullptr, 0, capacity); }

ESL_String::ESL_String(const char* format, va_list args) {
  share_null();
  ESL_ASSERT_TEXT(format, "format_string");
  if (format) vformat(format, args);
}

ESL_String::ESL_String(const ESL_String& other) : data_(other.data_) {
  ESL_MD::atomic_increment(data_->ref_count_);
}

ESL_String::~ESL_String() { release(data_); }

ESL_String& ESL_String::operator=(const ESL_String& other) {
  if (this != &other) {
    ESL_MD::atomic_increment(other.data_->ref_count_);
    replace(other.data_);
  }
  return *this;
}

ESL_String& ESL_String::operator=(const char* text) {
  assign(text, text ? std::strlen(text) : 0);
  return *this;
}

void ESL_String::assign(const char* bytes, std::size_t length) {
  if (!bytes) length = 0;
  if (length == 0) {
    if (data_ != &null_string_descriptor_) {
      ESL_String_Descriptor* old = data_;
      share_null();
      release(old);
    }
    return;
  }
  if (ESL_MD::atomic_read(data_->ref_count_) != 1 || data_->capacity_ < length) {
    // The new text is made before the old one goes: bytes may point into it.
    replace(new_descriptor(bytes, length, length));
    return;
  }
  std::memmove(data_->text_, bytes, length);
  data_->text_[length] = 0;
  data_->length_ = static_cast<ESL_UINT32>(length);
}

void ESL_String::reserve(std::size_t n) {
  const std::size_t r = with_low_bits(n);
  if (ESL_MD::atomic_read(data_->ref_count_) <= 1 && data_->capacity_ >= r) return;
  const std::size_t cap = r > data_->capacity_ ? r : data_->capacity_;
  replace(new_descriptor(data_->text_, data_->length_, cap));
}

void ESL_String::make_unique() { reserve(data_->length_); }

void ESL_String::append(const char* bytes, std::size_t length) {
  if (!bytes || length == 0) return;
  const char* text = data_->text_;
  const bool inside = bytes >= text && bytes <= text + data_->length_;
  const std::size_t offset = inside ? static_cast<std::size_t>(bytes - text) : 0;
  reserve(std::size_t(data_->length_) + length);
  if (inside) bytes = data_->text_ + offset;
  std::memmove(data_->text_ + data_->length_, bytes, length);
  data_->length_ += static_cast<ESL_UINT32>(length);
  data_->text_[data_->length_] = 0;
}

void ESL_String::append(char byte) { append(&byte, 1); }

ESL_String& ESL_String::operator+=(const char* text) {
  if (text && *text) append(text, std::strlen(text));
  return *this;
}

ESL_String& ESL_String::operator+=(const ESL_String& other) {
  if (!other.empty()) {
    const ESL_String keep(other);  // other may be this string
    append(keep.c_str(), keep.length());
  }
  return *this;
}

ESL_String& ESL_String::operator+=(char c) {
  append(&c, 1);
  return *this;
}

ESL_String operator+(const ESL_String& s, const char* text) {
  ESL_String r(s);
  r += text;
  return r;
}

void ESL_String::clear() {
  if (data_ == &null_string_descriptor_) return;
  if (ESL_MD::atomic_read(data_->ref_count_) < 2) {
    data_->length_ = 0;
  } else {
    replace(new_descriptor(nullptr, 0, data_->capacity_));
  }
  data_->text_[0] = 0;
}

void ESL_String::reset() {
  if (data_ == &null_string_descriptor_) return;
  ESL_String_Descriptor* old = data_;
  share_null();
  release(old);
}

char& ESL_String::operator[](std::size_t idx) {
  ESL_ASSERT(idx < data_->length_);
  make_unique();
  return data_->text_[idx];
}

int ESL_String::compare(const char* text) const { return std::strcmp(data_->text_, text ? text : ""); }

bool ESL_String::operator==(const ESL_String& other) const {
  return data_ == other.data_ ||
         (data_->length_ == other.data_->length_ && std::strcmp(data_->text_, other.data_->text_) == 0);
}

bool ESL_String::operator<(const ESL_String& other) const {
  return std::strcmp(data_->text_, other.data_->text_) < 0;
}

int ESL_String::grow(ESL_Format_Output* out) {
  ESL_String* self = static_cast<ESL_String*>(out->context);
  ESL_String_Descriptor* data = self->data_;
  ESL_ASSERT(data->ref_count_ == 1);
  const std::size_t old_cap = data->capacity_;
  const std::size_t new_cap = with_low_bits(old_cap * 2);
  if (new_cap > 0xFFFFFFF7u) throw ESL_Out_Of_Memory();
  char* text = static_cast<char*>(ESL_String_Manager::allocate(new_cap + 1));
  std::memcpy(text, data->text_, old_cap);
  ESL_String_Manager::deallocate(data->text_, old_cap + 1);
  data->text_ = text;
  data->capacity_ = static_cast<ESL_UINT32>(new_cap);
  out->pos = text + old_cap;
  out->end = text + new_cap;
  return 0;
}

void ESL_String::vformat(const char* format, va_list args) {
  ESL_ASSERT_TEXT(format, "format_string");
  if (data_ == &null_string_descriptor_) {
    reserve(63);
  } else {
    clear();
  }
  if (!format) return;
  ESL_Format_Output out{data_->text_, data_->text_ + data_->capacity_, this};
  int f_length;
  try {
    f_length = ESL_vformat(&ESL_String::grow, &out, format, args);
  } catch (...) {
    data_->length_ = 0;
    data_->text_[0] = 0;
    throw;
  }
  ESL_ASSERT(f_length >= 0);
  ESL_ASSERT((size_t)f_length <= data_->capacity_);
  if (f_length < 0) f_length = 0;
  if (static_cast<std::size_t>(f_length) > data_->capacity_) f_length = static_cast<int>(data_->capacity_);
  data_->length_ = static_cast<ESL_UINT32>(f_length);
  data_->text_[f_length] = 0;
}

void ESL_String::format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vformat(format, args);
  va_end(args);
}

ESL_String ESL_format(const char* format, ...) {
  ESL_String s;
  va_list args;
  va_start(args, format);
  s.vformat(format, args);
  va_end(args);
  return s;
}

namespace {
inline bool is_blank(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}
}  // namespace

void ESL_String::trim() {
  if (empty()) return;
  const char* t = data_->text_;
  std::size_t b = 0, e = data_->length_;
  while (b < e && is_blank(t[b])) ++b;
  while (e > b && is_blank(t[e - 1])) --e;
  const std::size_t kept = e - b;
  if (kept == data_->length_) return;
  if (ESL_MD::atomic_read(data_->ref_count_) > 1) {
    if (kept == 0) {
      reset();
      return;
    }
    replace(new_descriptor(t + b, kept, kept));
    return;
  }
  std::memmove(data_->text_, t + b, kept);
  data_->length_ = static_cast<ESL_UINT32>(kept);
  data_->text_[kept] = 0;
}

void ESL_String::truncate(std::size_t n) {
  if (empty() || n >= data_->length_) return;
  if (ESL_MD::atomic_read(data_->ref_count_) > 1) {
    replace(new_descriptor(data_->text_, n, n));
    return;
  }
  data_->length_ = static_cast<ESL_UINT32>(n);
  data_->text_[n] = 0;
}

void ESL_String::keep_tail(std::size_t n) {
  if (n == 0 || empty() || n >= data_->length_) return;
  const char* tail = data_->text_ + (data_->length_ - n);
  if (ESL_MD::atomic_read(data_->ref_count_) > 1) {
    replace(new_descriptor(tail, n, n));
    return;
  }
  std::memmove(data_->text_, tail, n);
  data_->length_ = static_cast<ESL_UINT32>(n);
  data_->text_[n] = 0;
}

void ESL_String::make_lower() {
  if (empty()) return;
  make_unique();
  for (char *p = data_->text_, *end = p + data_->length_; p != end; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

void ESL_String::make_upper() {
  if (empty()) return;
  make_unique();
  for (char *p = data_->text_, *end = p + data_->length_; p != end; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

// Texts are UTF-8 on this platform, which is also what the console shows: nothing to convert.
void ESL_String::to_oem() {
  if (!empty()) make_unique();
}

void ESL_String::from_oem() {
  if (!empty()) make_unique();
}

bool ESL_String::load_file(const char* file_name) {
  ESL_ASSERT(file_name);
  clear();
  if (!file_name) return false;
  FILE* f = std::fopen(file_name, "rb");
  if (!f) return false;
  // A pipe or device cannot seek: it counts as size 0 and is read up to 4096 bytes.
  long size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    size = std::ftell(f);
    std::rewind(f);
  }
  if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFF0ul) {
    std::fclose(f);
    return false;
  }
  std::size_t count;
  if (size == 0) {
    char buffer[4096];
    count = std::fread(buffer, 1, sizeof buffer, f);
    reserve(count);
    std::memcpy(data_->text_, buffer, count);
  } else {
    reserve(static_cast<std::size_t>(size));
    count = std::fread(data_->text_, 1, static_cast<std::size_t>(size), f);
    if (count < static_cast<std::size_t>(size)) {
      std::fclose(f);
      data_->length_ = 0;
      data_->text_[0] = 0;
      return false;
    }
  }
  data_->text_[count] = 0;
  data_->length_ = static_cast<ESL_UINT32>(std::strlen(data_->text_));
  std::fclose(f);
  return true;
}

// ---- exceptions ---------------------------------------------------------------------------------

ESL_Exception::ESL_Exception() = default;

ESL_Exception::ESL_Exception(const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_.vformat(format, args);
  va_end(args);
}

ESL_Win32_Error::ESL_Win32_Error(const char* format, ...)
    : error_code_(velm::platform::last_error()) {
  ESL_String text;
  va_list args;
  va_start(args, format);
  text.vformat(format, args);
  va_end(args);
  const std::string system_text = velm::platform::error_text(error_code_);
  if (!system_text.empty()) {
    message_.format("%s, %d - %s", text.c_str(), error_code_, system_text.c_str());
    message_.trim();
  } else {
    message_.format("%s, %d", text.c_str(), error_code_);
  }
}

// ---- C strings ----------------------------------------------------------------------------------

char* ESL_strncpy(char* buffer, const char* source, std::size_t size) {
  std::strncpy(buffer, source ? source : "", size);
  if (size > 0) buffer[size - 1] = 0;
  return buffer;
}

void ESL_bounded_copy(char* buffer, const char* source, std::size_t n, std::size_t max_size) {
  ESL_ASSERT(max_size);
  if (!max_size) return;
  const std::size_t count = n < max_size - 1 ? n : max_size - 1;
  if (count) std::memcpy(buffer, source, count);
  buffer[count] = 0;
}
