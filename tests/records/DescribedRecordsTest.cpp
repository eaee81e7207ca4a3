// The generated code against the enumerations, bounded texts and constructors as the system
// describes them (described_layouts.txt): every enumerator's text and the text of a value without
// a name, text to value, every bounded and fixed-size text one under, at and one over its bound,
// coded both ways, what each constructor sets, and what freeing leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RecordWalk.h"
#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace records_test {
namespace {

using wire_kit::Bytes;

struct Row {
  int line;
  std::string kind;
  std::vector<std::string> words;  // after the kind
  std::string rest;                // after the kind and the first word
};

const std::vector<Row>& rows() {
  static const std::vector<Row> all = [] {
    std::vector<Row> v;
    std::ifstream in(VELM_DESCRIBED_LAYOUTS);
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      if (text.empty() || text[0] == '#') continue;
      std::istringstream words(text);
      Row r{n, "", {}, ""};
      words >> r.kind;
      for (std::string w; words >> w;) r.words.push_back(w);
      if (r.words.empty()) continue;
      const std::size_t at = text.find(r.words[0], r.kind.size());
      r.rest = text.substr(std::min(text.size(), at + r.words[0].size() + 1));
      v.push_back(r);
    }
    return v;
  }();
  return all;
}

// The declarations a described name stands for: the qualified name itself, or every name of
// that plain name in a namespace (a name that ends in "::" and it). Indexed once, in table order.
template <class Entry>
class Names {
 public:
  void add(const Entry* e) {
    const std::string n = e->name;
    exact_[n].push_back(e);
    for (std::size_t at = 1; at + 2 <= n.size(); ++at)
      if (n.compare(at, 2, "::") == 0) plain_[n.substr(at + 2)].push_back(e);
  }
  std::vector<const Entry*> named(const std::string& name) const {
    if (auto e = exact_.find(name); e != exact_.end()) return e->second;
    if (auto p = plain_.find(name); p != plain_.end()) return p->second;
    return {};
  }

 private:
  std::map<std::string, std::vector<const Entry*>> exact_, plain_;
};

std::vector<const EnumEntry*> enums_named(const std::string& name) {
  static const Names<EnumEntry> index = [] {
    Names<EnumEntry> n;
    for (const EnumEntry* e = kEnums; e->name; ++e) n.add(e);
    return n;
  }();
  return index.named(name);
}

// Over all units: a type of exactly that name in one unit hides the namespaced ones of others.
std::vector<const TypeEntry*> types_named(const std::string& name) {
  static const Names<TypeEntry> index = [] {
    Names<TypeEntry> n;
    for (const UnitEntry* u = kUnits; u->unit; ++u)
      for (const TypeEntry* t = u->types; t->name; ++t) n.add(t);
    return n;
  }();
  return index.named(name);
}

std::string plain_name(const std::string& name) {
  const std::size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

struct Enumerator {
  std::string name;
  int value;
};

std::vector<Enumerator> enumerators(const Row& r) {
  std::vector<Enumerator> v;
  for (std::size_t i = 1; i < r.words.size(); ++i) {
    const std::size_t eq = r.words[i].find('=');
    v.push_back({r.words[i].substr(0, eq), std::atoi(r.words[i].c_str() + eq + 1)});
  }
  return v;
}

bool has_flag(const char* kind, const std::string& name) {
  for (const Row& r : rows())
    if (r.kind == kind && r.words[0] == name) return r.words.size() > 1 && r.words[1] == "yes";
  return false;
}

// Each enumerator's own name; a value that two enumerators share is left out. A value without
// a name gives "<Unknown:" and the enumeration's name.
TEST(DescribedEnumerations, EveryEnumeratorItsNameAndAnyOtherValueUnknown) {
  int described = 0;
  for (const Row& r : rows()) {
    if (r.kind != "enum") continue;
    SCOPED_TRACE("line " + std::to_string(r.line) + ": " + r.words[0]);
    const std::vector<const EnumEntry*> found = enums_named(r.words[0]);
    if (has_flag("e2s", r.words[0])) ASSERT_FALSE(found.empty()) << "no text routine";
    for (const EnumEntry* e : found) {
      if (!e->e2s) continue;
      ++described;
      const std::vector<Enumerator> list = enumerators(r);
      std::map<int, int> uses;
      for (const Enumerator& x : list) ++uses[x.value];
      for (const Enumerator& x : list)
        if (uses[x.value] == 1) EXPECT_STREQ(e->e2s(x.value), x.name.c_str()) << x.value;
      const std::string unknown = "<Unknown:" + plain_name(e->name) + ">";
      for (int v : {uses.rbegin()->first + 1, uses.begin()->first - 1, 0x7FFFFFFF})
        if (!uses.count(v)) EXPECT_EQ(e->e2s(v), unknown) << v;
    }
  }
  EXPECT_GT(described, 0);
}

// Text to value: the exact name gives its value; the name in other letter case gives nothing and
// leaves the value as it was.
TEST(DescribedEnumerations, TextToValueTakesExactNamesOnly) {
  for (const Row& r : rows()) {
    if (r.kind != "s2e") continue;
    SCOPED_TRACE("line " + std::to_string(r.line) + ": " + r.words[0]);
    const std::vector<const EnumEntry*> found = enums_named(r.words[0]);
    ASSERT_FALSE(found.empty());
    const bool wanted = r.words[1] == "yes";
    const Row* list = nullptr;
    for (const Row& e : rows())
      if (e.kind == "enum" && e.words[0] == r.words[0]) list = &e;
    ASSERT_NE(list, nullptr);
    for (const EnumEntry* e : found) {
      EXPECT_EQ(e->s2e != nullptr, wanted);
      if (!e->s2e) continue;
      std::set<std::string> names;
      for (const Enumerator& x : enumerators(*list)) names.insert(x.name);
      for (const Enumerator& x : enumerators(*list)) {
        int v = -12345;
        EXPECT_TRUE(e->s2e(x.name.c_str(), &v)) << x.name;
        EXPECT_EQ(v, x.value) << x.name;
        std::string other = x.name;
        for (char& c : other) c = std::islower(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : char(std::tolower(c));
        if (names.count(other)) continue;
        v = -12345;
        EXPECT_FALSE(e->s2e(other.c_str(), &v)) << other;
        EXPECT_EQ(v, -12345) << other;
      }
      int v = -12345;
      EXPECT_FALSE(e->s2e("", &v));
      EXPECT_EQ(v, -12345);
    }
  }
}

// ---- bounded texts ----------------------------------------------------------------------------

// A member of a record by name; of a union (a change-flag wrapper), its discriminant or an arm.
const XRPC_Member_Desc* member(const XRPC_Type_Desc* t, const std::string& name) {
  if (t->kind_ == XRPC_KIND_UNION) {
    const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
    if (u->discriminant_.name_ && name == u->discriminant_.name_) return &u->discriminant_;
    for (const XRPC_Union_Arm* a = u->arms_; a && a->member_.type_; ++a)
      if (a->member_.name_ && name == a->member_.name_) return &a->member_;
    return nullptr;
  }
  if (t->kind_ != XRPC_KIND_STRUCT) return nullptr;
  for (auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
    if (name == m->name_) return m;
  return nullptr;
}

// A record filled with values its coder accepts, released with what it owns.
class Filled {
 public:
  Filled(const TypeEntry& t, std::uint64_t seed) : t_(t), p_(static_cast<unsigned char*>(std::calloc(1, t.desc->size_))) {
    Rng rng(seed);
    fill(p_, t.desc, rng);
  }
  ~Filled() {
    XDR_Free_Safe(p_, t_.proc);
    std::free(p_);
  }
  Filled(const Filled&) = delete;
  Filled& operator=(const Filled&) = delete;
  unsigned char* at(const XRPC_Member_Desc* m) const { return p_ + m->offset_; }
  void* get() const { return p_; }

 private:
  const TypeEntry& t_;
  unsigned char* p_;
};

std::string coded_error(const std::function<void()>& f) { return wire_kit::xdr_error(f); }

// The wire of a record whose text is `length` letters 'q', and where that text begins in it.
struct Coded {
  Bytes wire;
  std::size_t text_at = std::string::npos;  // of the length word
};

Coded find_text(Bytes wire, std::uint32_t length) {
  Coded c{std::move(wire), std::string::npos};
  const Bytes head = wire_kit::words({length});
  const Bytes body(length, 'q');
  for (std::size_t i = 0; i + 4 + length <= c.wire.size(); i += 4)
    if (std::equal(head.begin(), head.end(), c.wire.begin() + std::ptrdiff_t(i)) &&
        std::equal(body.begin(), body.end(), c.wire.begin() + std::ptrdiff_t(i + 4))) {
      c.text_at = i;
      break;
    }
  return c;
}

// The same wire with that text one letter longer.
Bytes lengthened(const Coded& c, std::uint32_t length) {
  const std::size_t old_end = c.text_at + 4 + (length + 3) / 4 * 4;
  Bytes b(c.wire.begin(), c.wire.begin() + std::ptrdiff_t(c.text_at));
  const Bytes text = wire_kit::text(std::string(length + 1, 'q'));
  b.insert(b.end(), text.begin(), text.end());
  b.insert(b.end(), c.wire.begin() + std::ptrdiff_t(old_end), c.wire.end());
  return b;
}

// The error of decoding `wire` into a fresh record, with the place it names after a '@'.
std::string decode_error(const TypeEntry& t, const Bytes& wire) {
  void* p = std::calloc(1, t.desc->size_);
  std::string where;
  std::string e = wire_kit::xdr_error([&] { wire_kit::decode(wire, p, t.proc); }, &where);
  XDR_Free_Safe(p, t.proc);
  std::free(p);
  return e.empty() ? e : e + "@" + where;
}

struct Bounded {
  const Row* row;
  const TypeEntry* type;
  const XRPC_Member_Desc* field;
  std::uint32_t bound;
};

std::vector<Bounded> described_texts(const char* prefix) {
  std::vector<Bounded> v;
  for (const Row& r : rows()) {
    if (r.kind != "type" || r.words.size() < 3) continue;
    const std::string type = r.rest.substr(r.rest.find(' ') + 1);
    if (type.rfind(prefix, 0) != 0) continue;
    const std::uint32_t bound = std::uint32_t(std::strtoul(type.c_str() + std::strlen(prefix), nullptr, 10));
    for (const TypeEntry* t : types_named(r.words[0])) v.push_back({&r, t, member(t->desc, r.words[1]), bound});
    if (types_named(r.words[0]).empty()) v.push_back({&r, nullptr, nullptr, bound});
  }
  return v;
}

// A text of at most N characters: N - 1 and N are coded and read back, N + 1 is refused both
// ways ("invalid_size").
TEST(DescribedTexts, BoundedTextsTakeTheirBoundAndNoMore) {
  ESL_Object_Manager_Scope om;
  const std::vector<Bounded> texts = described_texts("string, at most ");
  ASSERT_FALSE(texts.empty());
  for (const Bounded& b : texts) {
    SCOPED_TRACE("line " + std::to_string(b.row->line) + ": " + b.row->words[0] + "." + b.row->words[1] + " at most " +
                 std::to_string(b.bound));
    ASSERT_NE(b.type, nullptr) << "no such record";
    ASSERT_NE(b.field, nullptr) << "no such field";
    ASSERT_EQ(b.field->type_->kind_, XRPC_KIND_STRING);
    for (std::uint32_t length : {b.bound - 1, b.bound, b.bound + 1}) {
      Filled rec(*b.type, length);
      char* kept;
      std::memcpy(&kept, rec.at(b.field), sizeof kept);
      std::string text(length, 'q');
      char* mine = text.data();
      std::memcpy(rec.at(b.field), &mine, sizeof mine);
      Bytes wire;
      const std::string e = coded_error([&] { wire = wire_kit::encode(rec.get(), b.type->proc); });
      if (length <= b.bound) {
        EXPECT_EQ(e, "") << length;
        const Coded c = find_text(wire, length);
        if (length == b.bound && c.text_at != std::string::npos) {
          EXPECT_EQ(decode_error(*b.type, c.wire), "");
          EXPECT_EQ(decode_error(*b.type, lengthened(c, length)), "invalid_size@XDR_StreamInput::XDR_string");
        }
      } else {
        std::string where;
        EXPECT_EQ(wire_kit::xdr_error([&] { wire_kit::encode(rec.get(), b.type->proc); }, &where), "invalid_size");
        EXPECT_EQ(where, "XDR_StreamOutput::XDR_string");
      }
      std::memcpy(rec.at(b.field), &kept, sizeof kept);
    }
  }
}

// A fixed text of N bytes carries at most N - 1 characters: a buffer full to its end sends its
// first N - 1; N characters received are refused.
TEST(DescribedTexts, FixedTextsCarryOneLessThanTheirSize) {
  ESL_Object_Manager_Scope om;
  const std::vector<Bounded> texts = described_texts("char[");
  ASSERT_FALSE(texts.empty());
  for (const Bounded& b : texts) {
    SCOPED_TRACE("line " + std::to_string(b.row->line) + ": " + b.row->words[0] + "." + b.row->words[1] + " of " +
                 std::to_string(b.bound));
    ASSERT_NE(b.type, nullptr) << "no such record";
    ASSERT_NE(b.field, nullptr) << "no such field";
    ASSERT_EQ(b.field->type_->kind_, XRPC_KIND_CHAR);
    ASSERT_EQ(b.field->a_size_, b.bound);
    Filled full(*b.type, b.bound);
    std::memset(full.at(b.field), 'q', b.bound);
    Bytes wire;
    ASSERT_EQ(coded_error([&] { wire = wire_kit::encode(full.get(), b.type->proc); }), "");
    const Coded c = find_text(wire, b.bound - 1);
    ASSERT_NE(c.text_at, std::string::npos) << "the first N - 1 characters are not on the wire";
    if (b.bound < 4) continue;  // too short to be told from the letters around it
    Filled back(*b.type, 1);
    XDR_Free_Safe(back.get(), b.type->proc);
    std::memset(back.get(), 0, b.type->desc->size_);
    ASSERT_EQ(coded_error([&] { wire_kit::decode(c.wire, back.get(), b.type->proc); }), "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.at(b.field))), std::string(b.bound - 1, 'q'));
    EXPECT_EQ(decode_error(*b.type, lengthened(c, b.bound - 1)), "invalid_size@XDR_StreamInput::XDR_fixedstring");
  }
}

// ---- constructors ---------------------------------------------------------------------------

// The member a dotted path names inside a record, and where it starts. A step may name one
// element of a fixed array, `list[8]`; the element then stands as a member of its own, kept in
// `element`.
const XRPC_Member_Desc* member_at(const XRPC_Type_Desc* t, const std::string& path, std::size_t* offset,
                                  XRPC_Member_Desc* element) {
  const XRPC_Member_Desc* m = nullptr;
  *offset = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t dot = path.find('.', from);
    std::string step = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    long index = -1;
    if (const std::size_t open = step.find('['); open != std::string::npos && step.back() == ']') {
      index = std::strtol(step.c_str() + open + 1, nullptr, 10);
      step.resize(open);
    }
    m = member(t, step);
    if (!m) return nullptr;
    *offset += m->offset_;
    if (index >= 0) {
      if (!(m->flags_ & XRPC_MEMBER_ARRAY) || (m->flags_ & XRPC_MEMBER_VARIABLE) || index >= long(m->a_size_))
        return nullptr;
      *offset += std::size_t(index) * m->type_->size_;
      *element = *m;
      element->offset_ = 0;
      element->flags_ &= ~XRPC_MEMBER_ARRAY;
      element->a_size_ = 0;
      m = element;
    }
    if (dot == std::string::npos) return m;
    if (m->flags_ & XRPC_MEMBER_ARRAY) return nullptr;
    t = m->type_;
    from = dot + 1;
  }
}

// The bytes a member takes in its record; 0 for a counted one.
std::size_t member_size(const XRPC_Member_Desc* m) {
  if (m->flags_ & XRPC_MEMBER_VARIABLE) return 0;
  if (m->flags_ & XRPC_MEMBER_ARRAY) return std::size_t(m->a_size_) * m->type_->size_;
  return m->type_->size_;
}

// What a constructed member holds, as the table writes it; "?" for a member the table cannot
// describe. `fill` is the byte the memory held before the constructor ran.
std::string held(const XRPC_Member_Desc* m, const unsigned char* at, const std::string& want, unsigned char fill) {
  if (want == "zero" || want == "kept") {
    const std::size_t n = member_size(m);
    if (n == 0) return "?";
    if (std::all_of(at, at + n, [](unsigned char b) { return b == 0; })) return "zero";
    if (std::all_of(at, at + n, [fill](unsigned char b) { return b == fill; })) return "kept";
    return "changed";
  }
  auto integer = [&](std::size_t size, bool is_signed) -> std::string {
    std::int64_t v = 0;
    if (size == 1) v = is_signed ? std::int64_t(std::int8_t(at[0])) : at[0];
    if (size == 2) {
      std::uint16_t u;
      std::memcpy(&u, at, 2);
      v = is_signed ? std::int64_t(std::int16_t(u)) : u;
    }
    if (size == 4) {
      std::uint32_t u;
      std::memcpy(&u, at, 4);
      v = is_signed ? std::int64_t(std::int32_t(u)) : u;
    }
    if (size == 8) std::memcpy(&v, at, 8);
    return std::to_string(v);
  };
  if (m->flags_ & XRPC_MEMBER_VARIABLE) {
    void* p;
    if (m->type_->kind_ == XRPC_KIND_STRING) {
      std::memcpy(&p, at, sizeof p);
      return p ? "text" : "null";
    }
    std::uint32_t n;
    std::memcpy(&n, at, 4);
    std::memcpy(&p, at + 4, sizeof p);
    return n == 0 && !p ? "empty" : "count " + std::to_string(n);
  }
  if (m->flags_ & XRPC_MEMBER_ARRAY) {
    // a fixed array or text: "zero" when every byte is 0, "empty" when a text's first byte is
    const std::size_t size = std::size_t(m->a_size_) * m->type_->size_;
    const bool text = m->type_->kind_ == XRPC_KIND_CHAR || m->type_->kind_ == XRPC_KIND_U_CHAR;
    if (want == "zero") return std::all_of(at, at + size, [](unsigned char b) { return b == 0; }) ? "zero" : "not zero";
    if (want == "empty" && text) return at[0] == 0 ? "empty" : "not empty";
    return "?";
  }
  switch (m->type_->kind_) {
    case XRPC_KIND_BOOL:
      return at[0] == 0 ? "false" : at[0] == 1 ? "true" : "byte " + std::to_string(at[0]);
    case XRPC_KIND_CHAR:
    case XRPC_KIND_SHORT:
    case XRPC_KIND_INT:
    case XRPC_KIND_HYPER:
    case XRPC_KIND_ENUM:
      return integer(m->type_->size_, true);
    case XRPC_KIND_U_CHAR:
    case XRPC_KIND_U_SHORT:
    case XRPC_KIND_U_INT:
    case XRPC_KIND_U_HYPER: {
      const std::string u = integer(m->type_->size_, false);
      // an unsigned member described as -1 holds all ones
      if (want == "-1" && u == std::to_string((std::uint64_t(1) << (8 * m->type_->size_)) - 1)) return "-1";
      return u;
    }
    case XRPC_KIND_STRUCT:  // a set (empty) or an identity (0) with every byte zero
      if (!std::all_of(at, at + m->type_->size_, [](unsigned char b) { return b == 0; })) return "not zero";
      return want == "0" ? "0" : "empty";
    default:
      return "?";
  }
}

// Construct on memory full of one byte value, then on memory full of another: each member the
// table names holds its value both times, whatever was there before.
TEST(DescribedConstructors, EachSetsWhatItIsDescribedToSet) {
  int described = 0;
  for (const Row& r : rows()) {
    if (r.kind != "construct") continue;
    SCOPED_TRACE("line " + std::to_string(r.line) + ": " + r.words[0]);
    const std::vector<const TypeEntry*> found = types_named(r.words[0]);
    ASSERT_FALSE(found.empty()) << "no such record";
    // A plain name that two namespaces declare alike stands for those of them with a constructor.
    ASSERT_TRUE(std::any_of(found.begin(), found.end(), [](const TypeEntry* t) { return t->construct; }))
        << "no constructor";
    for (const TypeEntry* t : found) {
      if (!t->construct) continue;
      ++described;
      for (unsigned char fill_byte : {0x5C, 0xA3}) {
        std::vector<unsigned char> mem(t->desc->size_, fill_byte);
        t->construct(mem.data());
        for (std::size_t i = 1; i < r.words.size(); ++i) {
          const std::string& w = r.words[i];
          const std::string path = w.substr(0, w.find('=')), want = w.substr(w.find('=') + 1);
          std::size_t offset = 0;
          XRPC_Member_Desc element{};
          const XRPC_Member_Desc* m = member_at(t->desc, path, &offset, &element);
          ASSERT_NE(m, nullptr) << t->name << " has no " << path;
          EXPECT_EQ(held(m, mem.data() + offset, want, fill_byte), want) << t->name << "." << path;
        }
      }
    }
  }
  EXPECT_GT(described, 0);
}

// ---- union errors ------------------------------------------------------------------------------

// The union error of a coding, and the type it names.
std::pair<std::string, std::string> union_error(const std::function<void()>& f) {
  std::string where;
  std::string e = wire_kit::xdr_error(f, &where);
  return {e, where};
}

// A change flag other than 0 or 1 stops the coding of a wrapper, both ways and when freeing, with
// the union error naming exactly that wrapper.
TEST(DescribedUnions, ABadChangeFlagNamesItsWrapper) {
  ESL_Object_Manager_Scope om;
  for (const Row& r : rows()) {
    if (r.kind != "flag-union") continue;
    SCOPED_TRACE("line " + std::to_string(r.line) + ": " + r.words[0]);
    const std::vector<const TypeEntry*> found = types_named(r.words[0]);
    ASSERT_EQ(found.size(), 1u) << "no such wrapper";
    const TypeEntry& t = *found[0];
    for (std::uint32_t flag : {2u, 5u, 0xFFFFFFFFu}) {
      std::vector<unsigned char> mem(t.desc->size_, 0);
      std::memcpy(mem.data(), &flag, 4);
      const auto sent = union_error([&] { wire_kit::encode(mem.data(), t.proc); });
      EXPECT_EQ(sent.first, "invalid_union") << flag;
      EXPECT_EQ(sent.second, t.name) << flag;
      std::vector<unsigned char> back(t.desc->size_, 0);
      const auto read = union_error([&] { wire_kit::decode(wire_kit::words({flag, 0, 0, 0}), back.data(), t.proc); });
      EXPECT_EQ(read.first, "invalid_union") << flag;
      EXPECT_EQ(read.second, t.name) << flag;
      const auto freed = union_error([&] { XDR_Free(mem.data(), t.proc); });
      EXPECT_EQ(freed.first, "invalid_union") << flag;
      EXPECT_EQ(freed.second, t.name) << flag;
    }
  }
}

// A variable number past the module's last, or -1, stops the update argument both ways and when
// freeing.
TEST(DescribedUnions, AVariableNumberOutsideTheModuleNamesTheUpdateArgument) {
  ESL_Object_Manager_Scope om;
  for (const Row& r : rows()) {
    if (r.kind != "var-union") continue;
    SCOPED_TRACE("line " + std::to_string(r.line) + ": " + r.words[0]);
    const std::vector<const TypeEntry*> found = types_named(r.words[0]);
    ASSERT_EQ(found.size(), 1u);
    const TypeEntry& t = *found[0];
    const std::uint32_t count = std::uint32_t(std::stoul(r.words[1]));
    for (std::uint32_t var : {count, count + 1, 0xFFFFFFFFu}) {
      std::vector<unsigned char> mem(t.desc->size_, 0);
      std::memcpy(mem.data(), &var, 4);
      const auto sent = union_error([&] { wire_kit::encode(mem.data(), t.proc); });
      EXPECT_EQ(sent, std::make_pair(std::string("invalid_union"), std::string(t.name))) << var;
      std::vector<unsigned char> back(t.desc->size_, 0);
      const auto read = union_error([&] { wire_kit::decode(wire_kit::words({var, 0, 0, 0}), back.data(), t.proc); });
      EXPECT_EQ(read, std::make_pair(std::string("invalid_union"), std::string(t.name))) << var;
      const auto freed = union_error([&] { XDR_Free(mem.data(), t.proc); });
      EXPECT_EQ(freed, std::make_pair(std::string("invalid_union"), std::string(t.name))) << var;
    }
    // The last variable is an arm: an unchanged value codes as its number and one 0 word.
    std::vector<unsigned char> last(t.desc->size_, 0);
    const std::uint32_t top = count - 1;
    std::memcpy(last.data(), &top, 4);
    EXPECT_EQ(wire_kit::encode(last.data(), t.proc), wire_kit::words({top, 0}));
  }
}

// ---- freeing ---------------------------------------------------------------------------------

// The owned members a record holds in itself (through nested records and the chosen arm of a
// union, not inside array elements): where each starts, whether it is a text, and its count.
struct Owned {
  std::string path;
  std::size_t offset;
  bool text;
  std::uint32_t count;
};

void owned_members(const unsigned char* base, std::size_t at, const XRPC_Type_Desc* t, const std::string& path,
                   std::vector<Owned>& out);

void owned_member(const unsigned char* base, std::size_t at, const XRPC_Member_Desc* m, const std::string& path,
                  std::vector<Owned>& out) {
  const std::string p = path + "." + (m->name_ ? m->name_ : "?");
  at += m->offset_;
  if (m->flags_ & XRPC_MEMBER_VARIABLE) {
    const bool text = m->type_->kind_ == XRPC_KIND_STRING;
    std::uint32_t n = 0;
    if (!text) std::memcpy(&n, base + at, 4);
    out.push_back({p, at, text, n});
    return;
  }
  if (m->flags_ & XRPC_MEMBER_ARRAY) {
    if (m->type_->kind_ == XRPC_KIND_CHAR || m->type_->kind_ == XRPC_KIND_U_CHAR) return;
    for (std::uint32_t i = 0; i < m->a_size_; ++i)
      owned_members(base, at + std::size_t(i) * m->type_->size_, m->type_, p + "[" + std::to_string(i) + "]", out);
    return;
  }
  owned_members(base, at, m->type_, p, out);
}

void owned_members(const unsigned char* base, std::size_t at, const XRPC_Type_Desc* t, const std::string& path,
                   std::vector<Owned>& out) {
  if (t->kind_ == XRPC_KIND_STRUCT) {
    for (auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m) owned_member(base, at, m, path, out);
  } else if (t->kind_ == XRPC_KIND_UNION) {
    const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
    std::int32_t d;
    std::memcpy(&d, base + at, 4);
    for (const XRPC_Union_Arm* a = u->arms_; a && a->member_.type_; ++a)
      if (a->value_ == d) return owned_member(base, at, &a->member_, path, out);
    if (u->default_.type_) owned_member(base, at, &u->default_, path, out);
  }
}

// Freeing a record releases every text, block and array it owns and sets each pointer to null;
// array and block counts keep their values.
TEST(RecordsFreed, PointersNullCountsKept) {
  ESL_Object_Manager_Scope om;
  int records = 0;
  for (const UnitEntry* u = kUnits; u->unit; ++u)
    for (const TypeEntry* t = u->types; t->name; ++t)
      for (std::uint64_t seed : {3u, 11u}) {
        Filled rec(*t, seed);
        std::vector<Owned> before;
        owned_members(static_cast<const unsigned char*>(rec.get()), 0, t->desc, t->name, before);
        if (before.empty()) continue;
        ++records;
        ASSERT_EQ(coded_error([&] { XDR_Free(rec.get(), t->proc); }), "") << t->name;
        const auto* p = static_cast<const unsigned char*>(rec.get());
        for (const Owned& o : before) {
          void* ptr;
          std::memcpy(&ptr, p + o.offset + (o.text ? 0 : 4), sizeof ptr);
          EXPECT_EQ(ptr, nullptr) << o.path << " seed " << seed;
          if (o.text) continue;
          std::uint32_t n;
          std::memcpy(&n, p + o.offset, 4);
          EXPECT_EQ(n, o.count) << o.path << " seed " << seed;
        }
      }
  EXPECT_GT(records, 0);
}

}  // namespace
}  // namespace records_test
