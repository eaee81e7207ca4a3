/*
 * Fills records with random contents and compares two records, guided only by their type
 * descriptors. Both walks recurse in the same way: a value function switches on the kind, and for
 * structs and unions calls a member function, which finds the field by its offset, deals with
 * arrays and calls back for each element. Filling allocates texts and lists with XRPC_Alloc and
 * leaves them to the record. Comparing changes nothing and collects one line per difference, with
 * the path to the field. The two must agree on the memory layout: a variable list is a 32-bit
 * count with the pointer right behind it, while a text is a pointer alone.
 */
#include "RecordWalk.h"

#include <cstring>

#include "xrpc/XRPC_Error.h"

namespace records_test {
namespace {

// Copied byte by byte because a pointer stored 4 bytes after a count need not be aligned for a
// direct read.
void* load_ptr(const unsigned char* at) {
  void* p;
  std::memcpy(&p, at, sizeof p);
  return p;
}
void store_ptr(unsigned char* at, void* p) { std::memcpy(at, &p, sizeof p); }
std::uint32_t load_u32(const unsigned char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void store_u32(unsigned char* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

// Lengths stay small so that deep records remain cheap; bounds are respected.
std::uint32_t pick_length(Rng& rng, std::uint32_t maximum) {
  // Draws 0 to 11 and then caps it: with a maximum of 5, a draw of 9 gives 5. Short bounds are
  // thus hit often, long ones never.
  std::uint32_t n = rng.below(12);
  return n > maximum ? maximum : n;
}

// Writes length + 1 bytes, so the buffer needs room for the terminator.
void fill_text(char* at, std::uint32_t length, Rng& rng) {
  for (std::uint32_t i = 0; i < length; ++i) at[i] = static_cast<char>('a' + rng.below(26));
  at[length] = 0;
}

void fill_value(unsigned char* at, const XRPC_Type_Desc* t, Rng& rng, int depth);

// Pointers already in the record are overwritten, not freed, so the record should own nothing when
// it is filled.
void fill_member(const XRPC_Member_Desc* m, unsigned char* record, Rng& rng, int depth) {
  unsigned char* at = record + m->offset_;
  const XRPC_Type_Desc* t = m->type_;
  if (!(m->flags_ & XRPC_MEMBER_ARRAY)) {
    fill_value(at, t, rng, depth);
    return;
  }
  if (m->flags_ & XRPC_MEMBER_VARIABLE) {
    if (t->kind_ == XRPC_KIND_STRING) {
      std::uint32_t n = pick_length(rng, m->a_size_);
      // A text of length 0 still gets one byte for its terminator and is never null, while empty
      // byte strings and lists below get a null pointer.
      char* s = static_cast<char*>(XRPC_Alloc(n + 1));
      fill_text(s, n, rng);
      store_ptr(at, s);
    } else if (t->kind_ == XRPC_KIND_BYTES) {
      std::uint32_t n = pick_length(rng, m->a_size_);
      unsigned char* b = n ? static_cast<unsigned char*>(XRPC_Alloc(n)) : nullptr;
      for (std::uint32_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(rng.next());
      store_u32(at, n);
      store_ptr(at + 4, b);
    } else {
      // Lists hold up to three elements, and none below the fourth array level. This is what ends
      // the recursion for types that contain lists of themselves.
      std::uint32_t n = depth > 3 ? 0 : rng.below(4);
      if (n > m->a_size_) n = m->a_size_;
      unsigned char* e = n ? static_cast<unsigned char*>(XRPC_Alloc(std::size_t(n) * t->size_)) : nullptr;
      // Filling does not touch every byte: padding, the tail of fixed texts and kinds not handled
      // keep what was there. Zeroing gives them a defined value.
      if (e) std::memset(e, 0, std::size_t(n) * t->size_);
      for (std::uint32_t i = 0; i < n; ++i) fill_value(e + std::size_t(i) * t->size_, t, rng, depth + 1);
      store_u32(at, n);
      store_ptr(at + 4, e);
    }
    return;
  }
  switch (t->kind_) {
    case XRPC_KIND_CHAR:  // fixed text
      // One less than the array size, which keeps the terminator inside: an array of 8 gets at
      // most 7 letters.
      fill_text(reinterpret_cast<char*>(at), pick_length(rng, m->a_size_ - 1), rng);
      return;
    case XRPC_KIND_U_CHAR:  // fixed bytes
      for (std::uint32_t i = 0; i < m->a_size_; ++i) at[i] = static_cast<unsigned char>(rng.next());
      return;
    default:
      for (std::uint32_t i = 0; i < m->a_size_; ++i) fill_value(at + std::size_t(i) * t->size_, t, rng, depth + 1);
  }
}

void fill_value(unsigned char* at, const XRPC_Type_Desc* t, Rng& rng, int depth) {
  switch (t->kind_) {
    // Only 0 or 1, since a bool object may not hold other bit patterns.
    case XRPC_KIND_BOOL:
      *at = static_cast<unsigned char>(rng.below(2));
      return;
    case XRPC_KIND_CHAR:
    case XRPC_KIND_U_CHAR:
    case XRPC_KIND_SHORT:
    case XRPC_KIND_U_SHORT:
    case XRPC_KIND_INT:
    case XRPC_KIND_U_INT:
    case XRPC_KIND_HYPER:
    case XRPC_KIND_U_HYPER:
    case XRPC_KIND_FLOAT:
    case XRPC_KIND_DOUBLE:
      // Random bytes can make a float or double a NaN. That does no harm, as the comparison goes
      // by bytes and not by value.
      for (std::uint32_t i = 0; i < t->size_; ++i) at[i] = static_cast<unsigned char>(rng.next());
      return;
    case XRPC_KIND_ENUM: {
      // Draws 0 to 7 without looking at the descriptor, so the value need not be one the enum
      // names.
      std::int32_t v = static_cast<std::int32_t>(rng.below(8));
      std::memcpy(at, &v, 4);
      return;
    }
    case XRPC_KIND_STRUCT:
      // The member table has no count; an entry without a type ends it.
      for (const XRPC_Member_Desc* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
        fill_member(m, at, rng, depth);
      return;
    case XRPC_KIND_UNION: {
      const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
      std::vector<const XRPC_Union_Arm*> arms;
      for (const XRPC_Union_Arm* a = u->arms_; a && a->member_.type_; ++a) arms.push_back(a);
      // A union whose only listed values carry nothing has no arms here; its first word is
      // still one of them (see the discriminant table in the descriptor of the test table).
      if (arms.empty()) return;
      const XRPC_Union_Arm* a = arms[rng.below(static_cast<std::uint32_t>(arms.size()))];
      // The discriminant is the first word of the union and must match the arm filled next, or a
      // reader would take the data for another type. The default arm is never chosen here.
      std::memcpy(at, &a->value_, 4);
      fill_member(&a->member_, at, rng, depth);
      return;
    }
    default:
      return;
  }
}

// Where a value sits: the root's name, then ".member" and "[index]"; spelled out only for a
// difference.
struct Path {
  const Path* parent;
  const char* member;         // null for an element
  std::uint32_t index;        // of an element
  const std::string* root;    // the root's name, on the root alone
  // Recurses up to the root and appends on the way back, giving for example "rec.servers[1].port".
  std::string text() const {
    if (root) return *root;
    return parent->text() + (member ? "." + std::string(member) : "[" + std::to_string(index) + "]");
  }
};

void diff_value(const unsigned char* a, const unsigned char* b, const XRPC_Type_Desc* t,
                const Path& path, std::vector<std::string>& out);

void diff_member(const XRPC_Member_Desc* m, const unsigned char* ra, const unsigned char* rb,
                 const Path& base, std::vector<std::string>& out) {
  const unsigned char* a = ra + m->offset_;
  const unsigned char* b = rb + m->offset_;
  const XRPC_Type_Desc* t = m->type_;
  const Path path{&base, m->name_ ? m->name_ : "?", 0, nullptr};
  if (!(m->flags_ & XRPC_MEMBER_ARRAY)) {
    diff_value(a, b, t, path, out);
    return;
  }
  if (m->flags_ & XRPC_MEMBER_VARIABLE) {
    if (t->kind_ == XRPC_KIND_STRING) {
      const char* sa = static_cast<const char*>(load_ptr(a));
      const char* sb = static_cast<const char*>(load_ptr(b));
      // A null text equals an empty one, because both are sent as length 0 and the difference does
      // not survive a round trip.
      if (std::strcmp(sa ? sa : "", sb ? sb : "") != 0) out.push_back(path.text() + ": text differs");
      return;
    }
    std::uint32_t na = load_u32(a), nb = load_u32(b);
    // With different counts the elements are not compared, so one missing element gives one line
    // and not a series of them.
    if (na != nb) {
      out.push_back(path.text() + ": count " + std::to_string(na) + " vs " + std::to_string(nb));
      return;
    }
    const unsigned char* ea = static_cast<const unsigned char*>(load_ptr(a + 4));
    const unsigned char* eb = static_cast<const unsigned char*>(load_ptr(b + 4));
    // With a count of zero the pointers do not matter: null and an unused buffer are equal.
    if (!na) return;
    if (!ea || !eb) {
      out.push_back(path.text() + ": missing elements");
      return;
    }
    if (t->kind_ == XRPC_KIND_BYTES) {
      if (std::memcmp(ea, eb, na) != 0) out.push_back(path.text() + ": bytes differ");
      return;
    }
    for (std::uint32_t i = 0; i < na; ++i)
      diff_value(ea + std::size_t(i) * t->size_, eb + std::size_t(i) * t->size_, t,
                 Path{&path, nullptr, i, nullptr}, out);
    return;
  }
  if (t->kind_ == XRPC_KIND_CHAR) {
    // Stops at the terminator, so leftovers behind it are ignored, and leaves out the last byte,
    // which is reserved for the terminator.
    if (std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), m->a_size_ - 1) != 0)
      out.push_back(path.text() + ": fixed text differs");
    return;
  }
  if (t->kind_ == XRPC_KIND_U_CHAR) {
    if (std::memcmp(a, b, m->a_size_) != 0) out.push_back(path.text() + ": fixed bytes differ");
    return;
  }
  for (std::uint32_t i = 0; i < m->a_size_; ++i)
    diff_value(a + std::size_t(i) * t->size_, b + std::size_t(i) * t->size_, t,
               Path{&path, nullptr, i, nullptr}, out);
}

void diff_value(const unsigned char* a, const unsigned char* b, const XRPC_Type_Desc* t,
                const Path& path, std::vector<std::string>& out) {
  switch (t->kind_) {
    case XRPC_KIND_BOOL:
      // Compares truth and not bytes: 1 and any other nonzero byte are equal.
      if ((*a != 0) != (*b != 0)) out.push_back(path.text() + ": truth value differs");
      return;
    case XRPC_KIND_STRUCT:
      for (const XRPC_Member_Desc* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
        diff_member(m, a, b, path, out);
      return;
    case XRPC_KIND_UNION: {
      const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
      std::int32_t da, db;
      std::memcpy(&da, a, 4);
      std::memcpy(&db, b, 4);
      // Different discriminants mean different arms, whose bytes cannot be compared in a
      // meaningful way.
      if (da != db) {
        out.push_back(path.text() + ": discriminant " + std::to_string(da) + " vs " + std::to_string(db));
        return;
      }
      for (const XRPC_Union_Arm* arm = u->arms_; arm && arm->member_.type_; ++arm)
        if (arm->value_ == da) {
          diff_member(&arm->member_, a, b, path, out);
          return;
        }
      // Reached when no listed arm has this value. Without a default arm either, equal
      // discriminants are all there is to compare.
      if (u->default_.type_) diff_member(&u->default_, a, b, path, out);
      return;
    }
    default:
      // Compares numbers and enums bit by bit: a NaN equals its own copy, while 0.0 and -0.0
      // differ.
      if (std::memcmp(a, b, t->size_) != 0) out.push_back(path.text() + ": value differs");
  }
}

}  // namespace

void fill(void* record, const XRPC_Type_Desc* type, Rng& rng) {
  fill_value(static_cast<unsigned char*>(record), type, rng, 0);
}

// An empty result means the records are equal. The given path names the root in the messages; it
// is only pointed to, which is enough because the links do not outlive this call.
std::vector<std::string> compare(const void* a, const void* b, const XRPC_Type_Desc* type,
                                 const std::string& path) {
  std::vector<std::string> out;
  diff_value(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b), type,
             Path{nullptr, nullptr, 0, &path}, out);
  return out;
}

}  // namespace records_test
