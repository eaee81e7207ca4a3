// Every table of every configuration module with generated records, through the library's
// exported clients: for generic reads and updates in tests and test hosts.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "VelmConfigUnits.h"
#include "uilib/KDB_Clients.h"

namespace config_test {

// What one table of one module is, for generic checks.
struct Table_Ops {
  const char* module;
  const char* table;
  std::int32_t number;
  const XRPC_Type_Desc* type;
  xdrproc_t proc;
  void (*read)(void* record);
  // Sends one update of the table carrying `value` (the list's storage is the caller's).
  std::int32_t (*update)(const void* value);
  // The same inside the transaction `tx`.
  std::int32_t (*update_in)(const void* value, const TransactionDescription& tx);
};

#define VELM_TEST_TABLE(M, table, T, number, arm)                                               \
  ops.push_back({#M, #table, number, &::xtd_##T, ::xdr_##T,                                     \
                 [](void* r) { KDB_##M##Get_##table(static_cast<::T*>(r)); },                   \
                 [](const void* value) {                                                        \
                   ::M##_Update_Arg a;                                                          \
                   std::memset(static_cast<void*>(&a), 0, sizeof a);                            \
                   a.varID = static_cast<::M##_Instances>(number);                              \
                   std::memcpy(static_cast<void*>(&a.arm), value, sizeof(::T));                 \
                   ::M##_Update_ArgList l;                                                      \
                   ::M##_Update_ArgList_Construct(&l);                                          \
                   l.list.len = 1;                                                              \
                   l.list.val = &a;                                                             \
                   return KDB_##M##Update(&l);                                                  \
                 },                                                                             \
                 [](const void* value, const TransactionDescription& tx) {                      \
                   ::M##_Update_Arg a;                                                          \
                   std::memset(static_cast<void*>(&a), 0, sizeof a);                            \
                   a.varID = static_cast<::M##_Instances>(number);                              \
                   std::memcpy(static_cast<void*>(&a.arm), value, sizeof(::T));                 \
                   ::M##_Update_ArgList l;                                                      \
                   ::M##_Update_ArgList_Construct(&l);                                          \
                   l.list.len = 1;                                                              \
                   l.list.val = &a;                                                             \
                   l.transaction_ = tx;                                                         \
                   return KDB_##M##Update(&l);                                                  \
                 }});
#define VELM_TEST_MODULE(M) VELM_CONFIG_TABLES_##M(VELM_TEST_TABLE)

inline std::vector<Table_Ops> all_tables() {
  std::vector<Table_Ops> ops;
  VELM_CONFIG_RECORD_MODULES(VELM_TEST_MODULE)
  return ops;
}

// A table's value in zeroed storage, released with its routine.
struct Value {
  const Table_Ops& t;
  std::vector<unsigned char> bytes;
  explicit Value(const Table_Ops& ops) : t(ops), bytes(ops.type->size_, 0) {}
  ~Value() { XDR_Free_Safe(bytes.data(), t.proc); }
  void* get() { return bytes.data(); }
  std::string encoded() { return encode(t.proc, bytes.data()); }
};

inline std::string read_encoded(const Table_Ops& t) {
  Value v(t);
  t.read(v.get());
  return v.encoded();
}

// Changes one value of the table read into `v` and sends the change: the whole value for a
// record; for a table of rows, its first row as an update of that row (xUpdateRecord). Afterwards
// `v` holds what the system should store. False when there is nothing to change.
inline bool change_one(const Table_Ops& t, Value& v, std::int32_t& result) {
  const XRPC_Member_Desc* list = row_list(t.type);
  if (!list) {
    if (!mutate(v.get(), t.type)) return false;
    result = t.update(v.get());
    return true;
  }
  std::uint32_t len;
  unsigned char* rows;
  std::memcpy(&len, v.bytes.data() + list->offset_, 4);
  std::memcpy(&rows, v.bytes.data() + list->offset_ + 4, sizeof rows);
  if (len == 0 || !mutate_row(rows, list->type_)) return false;
  // A list of that one row, in the caller's storage.
  std::vector<unsigned char> one(t.type->size_, 0);
  const std::uint32_t n = 1;
  std::memcpy(one.data() + list->offset_, &n, 4);
  std::memcpy(one.data() + list->offset_ + 4, &rows, sizeof rows);
  set_operation(rows, list->type_, 2);  // xUpdateRecord
  result = t.update(one.data());
  set_operation(rows, list->type_, 0);
  return true;
}

}  // namespace config_test
