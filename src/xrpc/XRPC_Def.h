// Descriptor-driven deep copy of records.
#pragma once

#include <cstdint>

enum XRPC_Type_Kind : std::int32_t {
  XRPC_KIND_NONE = 0,
  XRPC_KIND_CHAR = 1,
  XRPC_KIND_U_CHAR = 2,
  XRPC_KIND_SHORT = 3,
  XRPC_KIND_U_SHORT = 4,
  XRPC_KIND_INT = 5,
  XRPC_KIND_U_INT = 6,
  XRPC_KIND_HYPER = 7,
  XRPC_KIND_U_HYPER = 8,
  XRPC_KIND_BOOL = 9,
  XRPC_KIND_FLOAT = 10,
  XRPC_KIND_DOUBLE = 11,
  XRPC_KIND_STRING = 12,
  XRPC_KIND_BYTES = 13,
  XRPC_KIND_ENUM = 14,
  XRPC_KIND_STRUCT = 15,
  XRPC_KIND_UNION = 16,
};

struct XRPC_Member_Desc;
struct XRPC_Union_Desc;

struct XRPC_Type_Desc {
  std::int32_t kind_;
  std::uint32_t size_;  // element size in bytes
  const char* name_;
  // kind 15: member table ended by a member with a null type; kind 16: the union descriptor.
  const void* desc_;
};

// Member flags.
inline constexpr std::uint32_t XRPC_MEMBER_ARRAY = 1;
inline constexpr std::uint32_t XRPC_MEMBER_VARIABLE = 2;

struct XRPC_Member_Desc {
  const XRPC_Type_Desc* type_;  // null ends a table
  std::uint32_t offset_;
  std::uint32_t flags_;
  const char* name_;
  std::uint32_t a_size_;  // maximum or fixed element count; maximum length of strings and blocks
};

struct XRPC_Union_Arm {
  std::int32_t value_;
  XRPC_Member_Desc member_;  // a null type ends the table
};

struct XRPC_Union_Desc {
  XRPC_Member_Desc discriminant_;  // the union's first 32-bit word
  const XRPC_Union_Arm* arms_;
  XRPC_Member_Desc default_;  // type may be null
};

void X2X_copy(void* dst, const void* src, const XRPC_Type_Desc* type);
void X2X_member(const XRPC_Member_Desc* member, void* dst_record, const void* src_record);
void X2X_string(char** dst, const char* src, std::uint32_t maximum);
void X2X_bytes(void** dst, std::uint32_t* dst_length, const void* src, std::uint32_t src_length,
               std::uint32_t maximum);
void X2X_var_array(void** dst, std::uint32_t* dst_count, const void* src, std::uint32_t src_count,
                   std::uint32_t maximum, const XRPC_Type_Desc* type);
void X2X_fixed_array(void* dst, const void* src, std::uint32_t count, const XRPC_Type_Desc* type);
void X2X_union(const XRPC_Union_Desc* desc, void* dst, const void* src);
