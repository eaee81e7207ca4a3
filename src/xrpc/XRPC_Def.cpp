/*
 * Deep-copies records by walking type descriptors instead of using code written for each type.
 * X2X_copy chooses by kind; structs and unions go member by member through X2X_member, which picks
 * the string, block or array form from the flags and returns to X2X_copy for single values, so
 * nested types recurse. Pointers already in the destination are handed to XRPC_Free when they are
 * replaced, so the destination must be zeroed or hold a valid record beforehand.
 */
#include "xrpc/XRPC_Def.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "xrpc/XRPC_Error.h"

namespace {

// Records are packed: a {length, pointer} pair has the pointer 4 bytes in, unaligned.
inline void* load_ptr(const void* at) {
  // memcpy has no alignment requirement, whereas dereferencing a cast pointer would need an
  // aligned address.
  void* p;
  std::memcpy(&p, at, sizeof p);
  return p;
}
inline void store_ptr(void* at, void* p) { std::memcpy(at, &p, sizeof p); }
inline std::uint32_t load_u32(const void* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline void store_u32(void* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

// The kinds that own no memory: 1 to 11 and the enum, 14. Arrays of them can be copied as one
// block of bytes.
bool is_scalar(std::int32_t kind) { return (kind >= 1 && kind <= 11) || kind == XRPC_KIND_ENUM; }

}  // namespace

void X2X_copy(void* dst, const void* src, const XRPC_Type_Desc* type) {
  if (!type) return;
  ESL_ASSERT(dst && src);
  if (!dst || !src) return;
  switch (type->kind_) {
    case XRPC_KIND_NONE:
      return;
    case XRPC_KIND_CHAR:
    case XRPC_KIND_U_CHAR:
    case XRPC_KIND_BOOL:
      std::memcpy(dst, src, 1);
      return;
    case XRPC_KIND_SHORT:
    case XRPC_KIND_U_SHORT:
      std::memcpy(dst, src, 2);
      return;
    case XRPC_KIND_INT:
    case XRPC_KIND_U_INT:
    case XRPC_KIND_FLOAT:
    case XRPC_KIND_ENUM:
      std::memcpy(dst, src, 4);
      return;
    case XRPC_KIND_HYPER:
    case XRPC_KIND_U_HYPER:
    case XRPC_KIND_DOUBLE:
      std::memcpy(dst, src, 8);
      return;
    case XRPC_KIND_STRING: {
      char* d = static_cast<char*>(load_ptr(dst));
      // The field may be unaligned, so the pointer is worked on in a local and stored back. A bare
      // string type carries no maximum, hence the largest 32-bit value.
      X2X_string(&d, static_cast<const char*>(load_ptr(src)), 0xFFFFFFFFu);
      store_ptr(dst, d);
      return;
    }
    case XRPC_KIND_STRUCT: {
      const XRPC_Member_Desc* pm = static_cast<const XRPC_Member_Desc*>(type->desc_);
      ESL_ASSERT(pm);
      if (!pm) return;
      for (; pm->type_; ++pm) X2X_member(pm, dst, src);
      return;
    }
    case XRPC_KIND_UNION:
      X2X_union(static_cast<const XRPC_Union_Desc*>(type->desc_), dst, src);
      return;
    // XRPC_KIND_BYTES ends up here as well: a block's length and maximum are known only to
    // X2X_member.
    default:
      ESL_ASSERT_TEXT(false, "unknown type kind");
      return;
  }
}

void X2X_member(const XRPC_Member_Desc* m, void* dst_record, const void* src_record) {
  unsigned char* d = static_cast<unsigned char*>(dst_record) + m->offset_;
  const unsigned char* s = static_cast<const unsigned char*>(src_record) + m->offset_;
  const XRPC_Type_Desc* xtd = m->type_;
  if (!(m->flags_ & XRPC_MEMBER_ARRAY)) {
    X2X_copy(d, s, xtd);
    return;
  }
  ESL_ASSERT_TEXT(m->a_size_, "xtd->a_size_");
  if (m->flags_ & XRPC_MEMBER_VARIABLE) {
    // With the variable flag a string kind means one text whose maximum length is a_size_, not an
    // array of texts. The field is a lone pointer without a length word.
    if (xtd->kind_ == XRPC_KIND_STRING) {
      char* dp = static_cast<char*>(load_ptr(d));
      X2X_string(&dp, static_cast<const char*>(load_ptr(s)), m->a_size_);
      store_ptr(d, dp);
    } else if (xtd->kind_ == XRPC_KIND_BYTES) {
      // Length in the first 4 bytes, pointer right after it. Both go through locals because the
      // callee needs properly aligned objects to write to.
      void* dp = load_ptr(d + 4);
      std::uint32_t dl = load_u32(d);
      X2X_bytes(&dp, &dl, load_ptr(s + 4), load_u32(s), m->a_size_);
      store_ptr(d + 4, dp);
      store_u32(d, dl);
    } else {
      void* dp = load_ptr(d + 4);
      std::uint32_t dc = load_u32(d);
      X2X_var_array(&dp, &dc, load_ptr(s + 4), load_u32(s), m->a_size_, xtd);
      store_ptr(d + 4, dp);
      store_u32(d, dc);
    }
    return;
  }
  // Fixed text and blocks lie inside the record itself, so a_size_ counts bytes here and no
  // pointer is followed or freed.
  switch (xtd->kind_) {
    case XRPC_KIND_CHAR:
    case XRPC_KIND_U_CHAR:
    case XRPC_KIND_STRING:
    case XRPC_KIND_BYTES:
      std::memcpy(d, s, m->a_size_);
      return;
    default:
      X2X_fixed_array(d, s, m->a_size_, xtd);
  }
}

void X2X_string(char** dst, const char* src, std::uint32_t maximum) {
  std::size_t length = src ? std::strlen(src) : 0;
  // With a maximum of 3, "abc" passes and takes 4 bytes with its terminator, while "abcd" throws.
  // Null and empty text both come out as null.
  if (length > maximum) throw_invalid_size("X2X_string", length, maximum);
  char* copy = nullptr;
  if (length) {
    copy = static_cast<char*>(XRPC_Alloc(length + 1));
    std::memcpy(copy, src, length + 1);
  }
  // Freed only after the check and the allocation, either of which can throw; until then the
  // destination keeps its old text. This also lets src be the destination's own string.
  XRPC_Free(*dst);
  *dst = copy;
}

void X2X_bytes(void** dst, std::uint32_t* dst_length, const void* src, std::uint32_t src_length,
               std::uint32_t maximum) {
  // Checked before anything is written, so an oversized block leaves the destination as it was.
  if (src_length > maximum) throw_invalid_size("X2X_bytes", src_length, maximum);
  *dst_length = src_length;
  if (!src_length) return;
  void* copy = XRPC_Alloc(src_length);
  std::memcpy(copy, src, src_length);
  XRPC_Free(*dst);
  *dst = copy;
}

void X2X_var_array(void** dst, std::uint32_t* dst_count, const void* src, std::uint32_t src_count,
                   std::uint32_t maximum, const XRPC_Type_Desc* xtd) {
  ESL_ASSERT(xtd && xtd->size_);
  if (!xtd || !xtd->size_) return;
  if (src_count > maximum) throw_invalid_size("X2X_var_array", src_count, maximum);
  *dst_count = src_count;
  if (!src_count) return;
  // Widened before multiplying: 0x10000000 elements of 16 bytes would wrap to 0 in 32 bits.
  std::size_t total = std::size_t(src_count) * xtd->size_;
  void* block = XRPC_Alloc(total);
  // Element copies free the pointers they replace, so the new elements must start out null;
  // leftover heap bytes would be passed to XRPC_Free.
  std::memset(block, 0, total);
  XRPC_Free(*dst);
  *dst = block;
  X2X_fixed_array(block, src, src_count, xtd);
}

void X2X_fixed_array(void* dst, const void* src, std::uint32_t count, const XRPC_Type_Desc* xtd) {
  ESL_ASSERT(xtd && xtd->size_);
  if (!xtd || !xtd->size_) return;
  if (is_scalar(xtd->kind_)) {
    std::memcpy(dst, src, std::size_t(count) * xtd->size_);
    return;
  }
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (std::uint32_t i = 0; i < count; ++i)
    X2X_copy(d + std::size_t(i) * xtd->size_, s + std::size_t(i) * xtd->size_, xtd);
}

void X2X_union(const XRPC_Union_Desc* desc, void* dst, const void* src) {
  ESL_ASSERT_TEXT(desc, "xtd");
  if (!desc) return;
  X2X_member(&desc->discriminant_, dst, src);
  std::int32_t value;
  // Read from the start of the source record, not through offset_; this relies on the discriminant
  // being the union's first 32-bit word.
  std::memcpy(&value, src, 4);
  // The first arm with the value wins. With arms 1 and 2, a value of 3 falls through to the
  // default member, or to the throw when that has no type.
  for (const XRPC_Union_Arm* arm = desc->arms_; arm && arm->member_.type_; ++arm) {
    if (arm->value_ == value) {
      X2X_member(&arm->member_, dst, src);
      return;
    }
  }
  if (desc->default_.type_) {
    X2X_member(&desc->default_, dst, src);
    return;
  }
  throw_invalid_union(desc->discriminant_.name_, value);
}
