// Test kit for generated records: fills any record or union through its type description with
// distinct values, compares two values field by field (naming the first path that differs),
// and runs the round trip encode - decode - compare - re-encode - deep copy - print - free.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VelmGenRuntime.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace record_kit {

using Bytes = std::vector<unsigned char>;

inline Bytes encode(void* rec, xdrproc_t proc, std::size_t capacity = 1 << 20) {
  Bytes buf(capacity);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  proc(out.xdr(), rec);
  buf.resize(out.size());
  return buf;
}

inline void decode(const Bytes& b, void* rec, xdrproc_t proc) {
  XRPC_Memory_Stream::Input in(b.data(), b.size());
  proc(in.xdr(), rec);
}

inline Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(w >> s));
  return b;
}

inline std::size_t scalar_size(std::int32_t kind) {
  switch (kind) {
    case XRPC_KIND_CHAR: case XRPC_KIND_U_CHAR: case XRPC_KIND_BOOL: return 1;
    case XRPC_KIND_SHORT: case XRPC_KIND_U_SHORT: return 2;
    case XRPC_KIND_INT: case XRPC_KIND_U_INT: case XRPC_KIND_FLOAT: case XRPC_KIND_ENUM: return 4;
    case XRPC_KIND_HYPER: case XRPC_KIND_U_HYPER: case XRPC_KIND_DOUBLE: return 8;
    default: return 0;
  }
}

inline std::uint32_t load32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void* load_ptr(const void* p) {
  void* v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store_ptr(void* p, const void* v) { std::memcpy(p, &v, sizeof v); }

// Writes distinct values into every field: each scalar gets the next number of a counter, each
// text "v<number>" (cut to its maximum), each byte block and variable array up to two elements.
// The arm of a union is chosen by `arm_choice` at the top and by the counter below it.
class Filler {
 public:
  explicit Filler(unsigned arm_choice = 0) : arm_choice_(arm_choice) {}

  void fill(void* at, const XRPC_Type_Desc* t) { value(static_cast<unsigned char*>(at), t, true); }

 private:
  std::uint64_t next() { return counter_++; }

  char* text(std::uint32_t maximum) {
    std::string s = "v" + std::to_string(next());
    if (s.size() > maximum) s.resize(maximum);
    char* p = static_cast<char*>(XRPC_Alloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

  void value(unsigned char* at, const XRPC_Type_Desc* t, bool top = false) {
    switch (t->kind_) {
      case XRPC_KIND_BOOL: *at = static_cast<unsigned char>(next() & 1); return;
      case XRPC_KIND_STRING: store_ptr(at, text(0xFFFFFFFFu)); return;
      case XRPC_KIND_STRUCT:
        for (auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m) member(at, m);
        return;
      case XRPC_KIND_UNION: {
        auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
        unsigned n = 0;
        for (auto* a = u->arms_; a->member_.type_; ++a) ++n;
        if (n == 0) return;  // only void arms: the constructor's discriminant stays
        unsigned pick = top ? arm_choice_ % n : static_cast<unsigned>(next() % n);
        const XRPC_Union_Arm* a = u->arms_ + pick;
        std::memcpy(at, &a->value_, 4);
        member(at, &a->member_);
        return;
      }
      default: {
        std::uint64_t v = next() * 0x0101010101010101ull + 0x10;
        std::size_t n = scalar_size(t->kind_);
        if (t->kind_ == XRPC_KIND_FLOAT || t->kind_ == XRPC_KIND_DOUBLE) v &= 0x3F3F3F3F3F3F3F3Full;
        std::memcpy(at, &v, n);
      }
    }
  }

  void member(unsigned char* rec, const XRPC_Member_Desc* m) {
    unsigned char* at = rec + m->offset_;
    const XRPC_Type_Desc* t = m->type_;
    if (!(m->flags_ & XRPC_MEMBER_ARRAY)) return value(at, t);
    if (m->flags_ & XRPC_MEMBER_VARIABLE) {
      if (t->kind_ == XRPC_KIND_STRING) return store_ptr(at, text(m->a_size_));
      std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(m->a_size_, 2 + next() % 2));
      std::size_t esize = t->kind_ == XRPC_KIND_BYTES ? 1 : t->size_;
      auto* block = static_cast<unsigned char*>(XRPC_Alloc(count * esize));
      std::memset(block, 0, count * esize);
      for (std::uint32_t i = 0; i < count; ++i) {
        if (t->kind_ == XRPC_KIND_BYTES)
          block[i] = static_cast<unsigned char>(next());
        else
          value(block + i * esize, t);
      }
      std::memcpy(at, &count, 4);
      store_ptr(at + 4, block);
      return;
    }
    if (t->kind_ == XRPC_KIND_CHAR) {  // fixed text
      std::string s = "f" + std::to_string(next());
      if (s.size() > m->a_size_ - 1) s.resize(m->a_size_ - 1);
      std::memset(at, 0, m->a_size_);
      std::memcpy(at, s.data(), s.size());
      return;
    }
    if (t->kind_ == XRPC_KIND_U_CHAR) {  // fixed bytes
      for (std::uint32_t i = 0; i < m->a_size_; ++i) at[i] = static_cast<unsigned char>(next());
      return;
    }
    for (std::uint32_t i = 0; i < m->a_size_; ++i) value(at + i * t->size_, t);
  }

  unsigned arm_choice_;
  std::uint64_t counter_ = 1;
};

// Field-by-field comparison; `diff` names the first path that differs ("" when equal). A null
// text equals an empty one (the wire does not tell them apart).
class Comparer {
 public:
  bool equal(const void* a, const void* b, const XRPC_Type_Desc* t, const std::string& name) {
    diff.clear();
    value(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b), t, name);
    return diff.empty();
  }
  std::string diff;

 private:
  void differ(const std::string& path) {
    if (diff.empty()) diff = path;
  }

  static bool same_text(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
  }

  void value(const unsigned char* a, const unsigned char* b, const XRPC_Type_Desc* t,
             const std::string& path) {
    switch (t->kind_) {
      case XRPC_KIND_STRING:
        if (!same_text(static_cast<const char*>(load_ptr(a)), static_cast<const char*>(load_ptr(b))))
          differ(path);
        return;
      case XRPC_KIND_STRUCT:
        for (auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
          member(a, b, m, path);
        return;
      case XRPC_KIND_UNION: {
        auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
        std::int32_t da = static_cast<std::int32_t>(load32(a));
        if (da != static_cast<std::int32_t>(load32(b))) return differ(path + "." + u->discriminant_.name_);
        for (auto* arm = u->arms_; arm->member_.type_; ++arm)
          if (arm->value_ == da) return member(a, b, &arm->member_, path);
        if (u->default_.type_) member(a, b, &u->default_, path);
        return;
      }
      default:
        if (std::memcmp(a, b, scalar_size(t->kind_)) != 0) differ(path);
    }
  }

  void member(const unsigned char* ra, const unsigned char* rb, const XRPC_Member_Desc* m,
              const std::string& path) {
    const unsigned char* a = ra + m->offset_;
    const unsigned char* b = rb + m->offset_;
    std::string p = path + "." + (m->name_ ? m->name_ : "");
    const XRPC_Type_Desc* t = m->type_;
    if (!(m->flags_ & XRPC_MEMBER_ARRAY)) return value(a, b, t, p);
    if (m->flags_ & XRPC_MEMBER_VARIABLE) {
      if (t->kind_ == XRPC_KIND_STRING) return value(a, b, t, p);
      std::uint32_t n = load32(a);
      if (n != load32(b)) return differ(p + ".len");
      auto* ea = static_cast<const unsigned char*>(load_ptr(a + 4));
      auto* eb = static_cast<const unsigned char*>(load_ptr(b + 4));
      if (t->kind_ == XRPC_KIND_BYTES) {
        if (n && std::memcmp(ea, eb, n) != 0) differ(p);
        return;
      }
      for (std::uint32_t i = 0; i < n; ++i)
        value(ea + i * t->size_, eb + i * t->size_, t, p + "[" + std::to_string(i) + "]");
      return;
    }
    if (t->kind_ == XRPC_KIND_CHAR) {
      if (std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), m->a_size_))
        differ(p);
      return;
    }
    if (t->kind_ == XRPC_KIND_U_CHAR) {
      if (std::memcmp(a, b, m->a_size_)) differ(p);
      return;
    }
    for (std::uint32_t i = 0; i < m->a_size_; ++i)
      value(a + i * t->size_, b + i * t->size_, t, p + "[" + std::to_string(i) + "]");
  }
};

// Prints a value as text lines "name=value", arrays element by element; secrets stay hidden
// because the visitors never hand them out.
class TextPrinter : public XRPC_Printer {
 public:
  std::string out;
  void begin(Op, const char* name, const char* type, const void*) override {
    out += std::string(name ? name : "") + "{" + type + "\n";
  }
  void end(Op, const char* name) override { out += std::string("}") + (name ? name : "") + "\n"; }
  void print_scalar(Op op, const char* n, std::int64_t v) override {
    out += std::string(n) + "=" + std::to_string(op) + ":" + std::to_string(v) + "\n";
  }
  void print_real(Op, const char* n, double v) override { out += std::string(n) + "=" + std::to_string(v) + "\n"; }
  void print_enum(const char* n, const char* text, std::int32_t v) override {
    out += std::string(n) + "=" + text + "(" + std::to_string(v) + ")\n";
  }
  void print_string(const char* n, const char* text) override {
    out += std::string(n) + "=\"" + (text ? text : "<null>") + "\"\n";
  }
  void print_fixedstring(const char* n, const char* buf, std::uint32_t size) override {
    out += std::string(n) + "=[" + std::to_string(size) + "]" + std::string(buf, strnlen(buf, size)) + "\n";
  }
  void print_bytes(const char* n, const void* data, std::uint32_t length) override {
    out += std::string(n) + "=bytes[" + std::to_string(length) + "]";
    for (std::uint32_t i = 0; i < length; ++i)
      out += " " + std::to_string(static_cast<const unsigned char*>(data)[i]);
    out += "\n";
  }
  void print_array(const char* n, const void* elements, std::uint32_t count, std::uint32_t size,
                   xprintproc_t element) override {
    out += std::string(n) + "=array[" + std::to_string(count) + "]\n";
    for (std::uint32_t i = 0; i < count; ++i)
      element(this, "", static_cast<const unsigned char*>(elements) + std::size_t(i) * size);
  }
  void empty_arm(const char* n, std::int32_t d) override {
    out += std::string(n) + "=<no arm " + std::to_string(d) + ">\n";
  }
};

// Storage for one value of a table entry, constructed as the type's constructor does; what the
// value owns is freed through its coding routine when the holder goes.
class Value {
 public:
  explicit Value(const velm_gen::Type_Entry& e) : e_(e), mem_(e.size + 1, 0) {
    if (e_.construct) e_.construct(get());
  }
  ~Value() {
    if (owned_) XDR_Free_Safe(get(), e_.xdr);
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  void* get() { return mem_.data(); }
  void disown() { owned_ = false; }

 private:
  const velm_gen::Type_Entry& e_;
  std::vector<unsigned char> mem_;
  bool owned_ = true;
};

// The whole round trip for one filled value; returns "" or what went wrong.
inline std::string round_trip(const velm_gen::Type_Entry& e, unsigned arm_choice) {
  Value a(e);
  Filler(arm_choice).fill(a.get(), e.desc);
  Bytes wire = encode(a.get(), e.xdr);
  if (wire.size() % 4) return "encoding is not a whole number of words";
  Value b(e);
  decode(wire, b.get(), e.xdr);
  Comparer c;
  if (!c.equal(a.get(), b.get(), e.desc, e.name)) return "decoded value differs at " + c.diff;
  if (encode(b.get(), e.xdr) != wire) return "re-encoding differs";
  Value copy(e);
  X2X_copy(copy.get(), a.get(), e.desc);
  if (!c.equal(a.get(), copy.get(), e.desc, e.name)) return "deep copy differs at " + c.diff;
  if (e.print) {
    TextPrinter pa, pb;
    e.print(&pa, "v", a.get());
    e.print(&pb, "v", b.get());
    if (pa.out != pb.out) return "printed values differ:\n" + pa.out + "---\n" + pb.out;
  }
  return "";
}

// Number of listed arms with a value (0 for records).
inline unsigned arm_count(const velm_gen::Type_Entry& e) {
  if (!e.desc || e.desc->kind_ != XRPC_KIND_UNION) return 0;
  unsigned n = 0;
  for (auto* a = static_cast<const XRPC_Union_Desc*>(e.desc->desc_)->arms_; a->member_.type_; ++a) ++n;
  return n;
}

// A unit's type table, and one round-trip case per record and per listed arm with a value.
struct Unit {
  const char* name;
  const velm_gen::Type_Entry* table;
  std::size_t count;
};
#define RECORD_KIT_UNIT(u) record_kit::Unit{#u, u##_type_table, u##_type_count}

struct Case {
  const velm_gen::Type_Entry* entry;
  unsigned arm;
};

template <std::size_t N>
std::vector<Case> cases_of(const Unit (&units)[N]) {
  std::vector<Case> out;
  for (const Unit& u : units)
    for (std::size_t i = 0; i < u.count; ++i) {
      unsigned arms = arm_count(u.table[i]);
      for (unsigned a = 0; a < (arms ? arms : 1); ++a) out.push_back({&u.table[i], a});
    }
  return out;
}

inline std::string case_name(const Case& c) {
  std::string n = c.entry->name;
  for (char& ch : n)
    if (ch == ':') ch = '_';
  return n + "_" + std::to_string(c.arm);
}

// The XDR error a routine raises ("" for none) and, for a union error, the type it names.
inline std::string xdr_error(const std::function<void()>& f, std::string* where = nullptr) {
  try {
    f();
  } catch (const XRPC_XDR_Error& e) {
    if (where) *where = e.where();
    return e.what();
  }
  return "";
}

// A text of n copies of fill as XDR sends it: length word, bytes, zero padding.
inline Bytes text_words(std::uint32_t n, char fill) {
  Bytes b = words({n});
  b.insert(b.end(), n, static_cast<unsigned char>(fill));
  b.insert(b.end(), (4 - n % 4) % 4, 0);
  return b;
}

// The table entry of a type by its qualified name, or null.
inline const velm_gen::Type_Entry* find_type(const Unit& u, const std::string& name) {
  for (std::size_t i = 0; i < u.count; ++i)
    if (name == u.table[i].name) return &u.table[i];
  return nullptr;
}

// Encodes a constructed value of a union whose discriminant is set to d: the encoding, or the
// XDR error and the type it names.
struct UnionCoding {
  Bytes wire;
  std::string error, where;
};
inline UnionCoding code_with_discriminant(const velm_gen::Type_Entry& e, std::int32_t d) {
  Value v(e);
  std::memcpy(v.get(), &d, 4);
  UnionCoding r;
  r.error = xdr_error([&] { r.wire = encode(v.get(), e.xdr); }, &r.where);
  v.disown();
  return r;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace record_kit
