// Shared pieces of the configuration-database tests: encodings of records, and a generic change
// of one value of a table (through the records' type descriptors).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "xrpc/XRPC_Stream.h"
#include "xrpc/XRPC_XDR.h"

namespace config_test {

// One routine type serves encoding and decoding, so it takes a mutable pointer; the stream handed
// to it decides the direction.
inline std::string encode(xdrproc_t proc, const void* value) {
  XRPC_String_Output_Stream o;
  proc(o.xdr(), const_cast<void*>(value));
  return o.out;
}

// Copied bytewise because records can sit in plain byte buffers, where alignment is not assured.
inline std::int32_t flag(const void* at) {
  std::int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Recognizes a flagged value by its discriminant's name. A union selected by something else, such
// as a route's `type`, does not qualify, so `mutate` leaves it unchanged.
inline bool change_flagged(const XRPC_Type_Desc* t) {
  if (t->kind_ != XRPC_KIND_UNION) return false;
  const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
  return u->discriminant_.name_ && std::strcmp(u->discriminant_.name_, "NewState") == 0;
}

inline bool mutate(void* value, const XRPC_Type_Desc* t);

// Changes the value of one member: a number grows by one, a flag flips, a text gets a suffix, an
// absent value becomes present; enumerations are left alone.
inline bool mutate_member(unsigned char* at, const XRPC_Member_Desc& m, bool present) {
  // `present` tells whether the storage at `at` holds a meaningful value. When it is false the old
  // bytes must not be read or freed, only overwritten.
  const XRPC_Type_Desc* t = m.type_;
  // This comes before the switch because for a list the type describes one element, not the list
  // itself.
  if (m.flags_ & XRPC_MEMBER_VARIABLE) {
    if (t->kind_ == XRPC_KIND_STRING) {
      char* old;
      std::memcpy(&old, at, sizeof old);
      // The new text is built before the old one is freed: "Busy" becomes "Busy+changed", an
      // absent text "+changed".
      std::string s = std::string(present && old ? old : "") + "+changed";
      XRPC_Free(present ? old : nullptr);
      char* n = XRPC_Strdup(s.c_str());
      std::memcpy(at, &n, sizeof n);
      return true;
    }
    if (t->kind_ == XRPC_KIND_BYTES) return false;
    std::uint32_t len = 0;
    void* val = nullptr;
    if (present) {
      // A list is a four-byte count with the pointer directly behind it at offset 4, hence the
      // bytewise copies.
      std::memcpy(&len, at, 4);
      std::memcpy(&val, at + 4, sizeof val);
    } else {
      std::memcpy(at, &len, 4);
      std::memcpy(at + 4, &val, sizeof val);
      return true;  // an empty list where there was none
    }
    // Stops at the first element that accepts a change; an empty list offers none and yields
    // false.
    for (std::uint32_t i = 0; i < len; ++i)
      if (mutate(static_cast<unsigned char*>(val) + std::size_t(i) * t->size_, t)) return true;
    return false;
  }
  if (m.flags_ & XRPC_MEMBER_ARRAY) {
    if (t->kind_ == XRPC_KIND_CHAR || t->kind_ == XRPC_KIND_U_CHAR) return false;
    for (std::uint32_t i = 0; i < m.a_size_; ++i)
      if (mutate(at + std::size_t(i) * t->size_, t)) return true;
    return false;
  }
  switch (t->kind_) {
    case XRPC_KIND_INT: case XRPC_KIND_U_INT: {
      // An absent number counts as 0 and so becomes 1, while a present 9 becomes 10.
      std::int32_t v = 0;
      if (present) std::memcpy(&v, at, 4);
      ++v;
      std::memcpy(at, &v, 4);
      return true;
    }
    case XRPC_KIND_SHORT: case XRPC_KIND_U_SHORT: {
      std::int16_t v = 0;
      if (present) std::memcpy(&v, at, 2);
      ++v;
      std::memcpy(at, &v, 2);
      return true;
    }
    case XRPC_KIND_U_CHAR: case XRPC_KIND_CHAR:
      *at = static_cast<unsigned char>(present ? *at + 1 : 1);
      return true;
    case XRPC_KIND_BOOL:
      *at = present ? !*at : 1;
      return true;
    case XRPC_KIND_STRUCT:
      // Becoming present is the change itself; the zeroed members inside read as not carried.
      if (!present) {
        std::memset(at, 0, t->size_);
        return true;
      }
      return mutate(at, t);
    case XRPC_KIND_UNION:
      return present && mutate(at, t);
    default:
      return false;
  }
}

inline bool mutate(void* value, const XRPC_Type_Desc* t) {
  auto* p = static_cast<unsigned char*>(value);
  if (change_flagged(t)) {
    const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
    // Looks for the arm chosen by flag value 1, the one holding the value. An entry without a type
    // ends the table.
    const XRPC_Union_Arm* arm = u->arms_;
    while (arm->member_.type_ && arm->value_ != 1) ++arm;
    if (!arm->member_.type_) return false;
    if (arm->member_.type_->kind_ == XRPC_KIND_ENUM) return false;
    bool present = flag(p) == 1;
    if (!mutate_member(p + arm->member_.offset_, arm->member_, present)) return false;
    // The flag is set only after the member has changed, so a refused change does not mark the
    // value as carried.
    std::int32_t one = 1;
    std::memcpy(p, &one, 4);
    return true;
  }
  if (t->kind_ == XRPC_KIND_STRUCT) {
    for (const auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
      if (mutate_member(p + m->offset_, *m, true)) return true;
    return false;
  }
  return false;
}

// A table of rows: {chlist} of rows that begin with `RecId__`, `RecId` and end with `_ctrl_`.
inline const XRPC_Member_Desc* row_list(const XRPC_Type_Desc* t) {
  if (t->kind_ != XRPC_KIND_STRUCT) return nullptr;
  const auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_);
  // Exactly one member is required. The first entry is checked for the end of the table before the
  // second is read.
  if (!m->type_ || m[1].type_ || std::strcmp(m->name_, "chlist") != 0) return nullptr;
  return m;
}

inline const XRPC_Member_Desc* member(const XRPC_Type_Desc* t, const char* name) {
  for (const auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
    if (std::strcmp(m->name_, name) == 0) return m;
  return nullptr;
}

// Changes one value of a row, leaving its identity and operation alone.
inline bool mutate_row(unsigned char* row, const XRPC_Type_Desc* t) {
  for (const auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m) {
    // These members are skipped so that the change stays with the same row; the operation is set
    // separately through `set_operation`.
    if (std::strcmp(m->name_, "RecId__") == 0 || std::strcmp(m->name_, "RecId") == 0 ||
        std::strcmp(m->name_, "_ctrl_") == 0)
      continue;
    if (mutate_member(row + m->offset_, *m, true)) return true;
  }
  return false;
}

// The row type must have a `_ctrl_` member, since the lookup result is used unchecked.
// `change_one` writes 2 before sending and puts 0 back afterwards.
inline void set_operation(unsigned char* row, const XRPC_Type_Desc* t, std::int32_t op) {
  std::memcpy(row + member(t, "_ctrl_")->offset_, &op, 4);
}

}  // namespace config_test
