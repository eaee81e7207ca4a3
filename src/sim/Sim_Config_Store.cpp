/*
 * Keeps the configuration of a simulated system in SQLite, one XDR-encoded value per module and
 * table number, and serves it over RPC. A read decodes the stored value into the caller's result.
 * An update list becomes a series of changes, each merged into the decoded stored value under
 * guidance of its type description and written back within one database transaction. Lists that
 * name a valid transaction are held per calling session and replayed in order at commit. Servants
 * reach their store through a registry keyed by the current model. One mutex guards the database
 * and the open transactions, and notifiers run after it is released.
 */
#include "sim/Sim_Config_Store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "IPC_KDBClient.h"
#include "IPC_DBMgrResponse.h"
#include "VelmConfigUnits.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Seed.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "xrpc/XRPC_Server.h"
#include "xrpc/XRPC_Stream.h"

namespace {

// A static inside the function is built on first use, so the registry exists whenever a store
// registers, whatever the order of static initialisation.
Sim_Model_Registry<Sim_Config_Store>& config_registry() {
  static Sim_Model_Registry<Sim_Config_Store> r;
  return r;
}

using Stmt = Sim_Stmt;

// Copies instead of dereferencing a cast pointer, because records are handled as raw bytes and a
// field need not be aligned.
std::int32_t load_flag(const void* at) {
  std::int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Exchanging bytes also exchanges ownership of the strings and lists they point to. Each side
// still holds one complete value afterwards, so the new data stays with the store, the old data is
// released with the update, and nothing is freed twice or lost.
void swap_bytes(void* a, void* b, std::size_t n) {
  std::unique_ptr<unsigned char[]> t(new unsigned char[n]);
  std::memcpy(t.get(), a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, t.get(), n);
}

// Wrappers are recognised by the name of their discriminant, not by their type. A union with
// another discriminant counts as a plain value and is exchanged whole.
bool is_change_flagged(const XRPC_Type_Desc* t) {
  if (t->kind_ != XRPC_KIND_UNION) return false;
  const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
  return u->discriminant_.name_ && std::strcmp(u->discriminant_.name_, "NewState") == 0;
}

// Bytes of one member in its record.
std::size_t member_size(const XRPC_Member_Desc& m) {
  // A string is a single pointer. Other variable members are a 4-byte count followed directly by a
  // pointer without padding, which makes 12 bytes with 8-byte pointers, where an ordinary struct
  // would take 16.
  if (m.flags_ & XRPC_MEMBER_VARIABLE)
    return m.type_->kind_ == XRPC_KIND_STRING ? sizeof(char*) : 4 + sizeof(void*);
  // A fixed array lies in the record itself, so 8 elements of 12 bytes take 96.
  if (m.flags_ & XRPC_MEMBER_ARRAY) return std::size_t(m.a_size_) * m.type_->size_;
  return m.type_->size_;
}

// Wrappers and structs are merged in depth so that parts not sent survive. Other members are
// exchanged whole, and a bare scalar without a wrapper therefore takes the update's value whether
// or not the sender meant to change it.
void merge_member(const XRPC_Member_Desc& m, unsigned char* dst, unsigned char* src) {
  unsigned char* d = dst + m.offset_;
  unsigned char* s = src + m.offset_;
  // Variable lists are kept out of this case because the record holds just their count and
  // pointer; stepping through it by element size would run past the member.
  if ((m.flags_ & XRPC_MEMBER_ARRAY) && !(m.flags_ & XRPC_MEMBER_VARIABLE) &&
      (is_change_flagged(m.type_) || m.type_->kind_ == XRPC_KIND_STRUCT)) {
    for (std::uint32_t i = 0; i < m.a_size_; ++i)
      sim_config_merge(d + i * m.type_->size_, s + i * m.type_->size_, m.type_);
    return;
  }
  if (!(m.flags_ & XRPC_MEMBER_ARRAY) &&
      (is_change_flagged(m.type_) || m.type_->kind_ == XRPC_KIND_STRUCT)) {
    sim_config_merge(d, s, m.type_);
    return;
  }
  // A variable list that is not a change list lands here and is replaced as a whole, count and
  // pointer together.
  swap_bytes(d, s, member_size(m));
}

// Per module: the publisher servant and the arms of its update list.
struct Module_Ops {
  std::int32_t number;
  void (*changes)(void* list, std::vector<Sim_Config_Store::Change>& out);
};

// Turns the lack of a store into an error for the caller, so the users of this function need no
// null check. The store stays owned by its creator.
Sim_Config_Store* store() {
  Sim_Config_Store* s = sim_current_config();
  if (!s) throw_internal_error("velmsim", "no configuration store serves this call");
  return s;
}

// The session ("reverse:handle:<channel>") of the calling administration program.
std::string calling_session() {
  // A call on channel 7 gives "reverse:handle:7". Calls of another kind, or without a channel,
  // give the empty text.
  const t_xrpc_upcall_context* ctx = xrpc_upcall_context();
  if (ctx && ctx->kind == XRPC_UPCALL_CHANNEL && ctx->channel_id >= 0)
    return "reverse:handle:" + std::to_string(ctx->channel_id);
  return "";
}

// A decoded list owned here, released with its routine.
template <class L>
struct Owned_List {
  // The value is not set up here. The users run the type's Construct routine before they decode,
  // because the destructor walks the value and would otherwise follow stray pointers. If decoding
  // throws, the destructor still releases what had been read.
  explicit Owned_List(xdrproc_t p) : proc(p) {}
  ~Owned_List() { XDR_Free_Safe(&value, proc); }
  // A copy would share the pointers inside the value, and both owners would free them.
  Owned_List(const Owned_List&) = delete;
  Owned_List& operator=(const Owned_List&) = delete;
  xdrproc_t proc;
  L value;
};

// The data manager serves configuration reads to the administration user interface only: a read
// must name it by application ({kdbct_ByAppID, AT_ADMIN_UI}). Any other ticket is answered as an
// argument the call cannot take, and nothing is read.
void check_read_ticket(const ::KDB_ClientTicket* ticket) {
  if (!ticket || ticket->type != kdbct_ByAppID || ticket->app_id != AT_ADMIN_UI)
    throw XRPC_XDR_Error("invalid_ticket", "velmsim configuration read");
}

// Makes one read method per table. The ticket is checked before the store is looked up. The
// parameter arm is not used here; it is present because the same table list also drives
// VELM_SIM_ARM.
#define VELM_SIM_READ(M, table, T, number, arm)                                     \
  void Get_##table(::KDB_ClientTicket* ticket, ::T* result) override {             \
    check_read_ticket(ticket);                                                      \
    store()->read(M##_config_module, number, result, ::xdr_##T);                   \
  }
// Makes one case of the switch in collect_ and relies on the names changes and a of that function.
// The change points into the update list and copies nothing, so the list must outlive the changes.
#define VELM_SIM_ARM(M, table, T, number, arm)                                      \
  case number:                                                                      \
    changes.push_back({number, &::xtd_##T, ::xdr_##T, &a.arm});                    \
    break;

// Generates what a module needs: collecting, replaying, the servant and its factory. Update()
// encodes the list before anything else, since merging swaps old stored values into it and the
// encoded text must show what the caller sent. An unknown varID throws while collecting, before
// any table is touched. With a valid transaction the list is just staged; otherwise it is applied
// at once, giving 0, or -1 after a rollback. The replay decodes a fresh list and calls merge()
// directly, because commit() already holds the lock and the database transaction.
#define VELM_SIM_MODULE(M)                                                          \
  void collect_##M(::M##_Update_ArgList* list, std::vector<Sim_Config_Store::Change>& changes) { \
    for (std::uint32_t i = 0; i < list->list.len; ++i) {                           \
      ::M##_Update_Arg& a = list->list.val[i];                                      \
      switch (std::int32_t(a.varID)) {                                              \
        VELM_CONFIG_TABLES_##M(VELM_SIM_ARM)                                        \
        default:                                                                    \
          throw_invalid_union(#M "_Update_Arg", std::int32_t(a.varID));             \
      }                                                                             \
    }                                                                               \
  }                                                                                 \
  void replay_##M(Sim_Config_Store& s, std::int32_t module, const std::string& encoded) { \
    Owned_List<::M##_Update_ArgList> list(::xdr_##M##_Update_ArgList);             \
    ::M##_Update_ArgList_Construct(&list.value);                                    \
    sim_xdr_decode(::xdr_##M##_Update_ArgList, encoded, &list.value);               \
    std::vector<Sim_Config_Store::Change> changes;                                  \
    collect_##M(&list.value, changes);                                              \
    s.merge(module, changes);                                                       \
  }                                                                                 \
  class M##_Publisher_Servant : public IPC__##M##_Publisher::M##_Write {            \
   public:                                                                          \
    VELM_CONFIG_TABLES_##M(VELM_SIM_READ)                                           \
    xrpc_int32_t Update(::M##_Update_ArgList* list) override {                     \
      std::string encoded = sim_xdr_encode(::xdr_##M##_Update_ArgList, list);       \
      std::vector<Sim_Config_Store::Change> changes;                                \
      collect_##M(list, changes);                                                   \
      if (list->transaction_.ValType == trid_VALID) {                               \
        std::vector<std::int32_t> tables;                                           \
        for (const auto& c : changes) tables.push_back(c.table);                    \
        return store()->stage(M##_config_module, list->transaction_.TransactionID_, \
                              calling_session(), encoded, &replay_##M, std::move(tables)); \
      }                                                                             \
      try {                                                                         \
        store()->apply(M##_config_module, changes, calling_session(), encoded);     \
      } catch (const ESL_Exception&) {                                              \
        return -1; /* nothing was changed */                                        \
      }                                                                             \
      return 0;                                                                     \
    }                                                                               \
    xrpc_int32_t UpdateAlt1(::M##_Update_ArgList* list) override {            \
      return Update(list);                                                          \
    }                                                                               \
    xrpc_int32_t UpdateAlt2(::M##_Update_ArgList* list) override {            \
      return Update(list);                                                          \
    }                                                                               \
    void release() override { delete this; }                                        \
  };                                                                                \
  XRPC_Interface* make_##M##_publisher(XRPC_Server_Context*) {                      \
    return new M##_Publisher_Servant;                                               \
  }
// The expansion builds its names from the module's, such as the _Update_ArgList type and the
// _config_module constant, so a module added to the list needs all of them.
VELM_CONFIG_RECORD_MODULES(VELM_SIM_MODULE)
#undef VELM_SIM_MODULE

}  // namespace

// Gives the table numbers in the order of the list, with repeats if a table occurs twice. A module
// number that matches none of the record modules gives an empty result.
std::vector<std::int32_t> sim_config_list_tables(std::int32_t module, const std::string& encoded_list) {
  std::vector<std::int32_t> tables;
#define VELM_SIM_LIST_TABLES(M)                                                     \
  if (module == M##_config_module) {                                                \
    Owned_List<::M##_Update_ArgList> list(::xdr_##M##_Update_ArgList);             \
    ::M##_Update_ArgList_Construct(&list.value);                                    \
    sim_xdr_decode(::xdr_##M##_Update_ArgList, encoded_list, &list.value);          \
    for (std::uint32_t i = 0; i < list.value.list.len; ++i)                         \
      tables.push_back(std::int32_t(list.value.list.val[i].varID));                 \
    return tables;                                                                  \
  }
  VELM_CONFIG_RECORD_MODULES(VELM_SIM_LIST_TABLES)
#undef VELM_SIM_LIST_TABLES
  return tables;
}

std::string sim_xdr_encode(xdrproc_t proc, void* value) {
  XRPC_String_Output_Stream out;
  proc(out.xdr(), value);
  // A member of a local object is not moved by itself on return, so the move is written out to
  // avoid copying the whole encoding.
  return std::move(out.out);
}

// The value must be in a state the routine can decode into: Value zeroes its bytes for this, and
// the list users run Construct first.
void sim_xdr_decode(xdrproc_t proc, const std::string& blob, void* value) {
  XRPC_Memory_Stream::Input in(blob.data(), blob.size());
  proc(in.xdr(), value);
}

// Moves what src carries into dst. Both must be of the given type. Data is exchanged and not
// copied, so src is left with the replaced parts; it must still be released by its owner and must
// not be read as the update any more.
void sim_config_merge(void* dst, void* src, const XRPC_Type_Desc* type) {
  // This test has to come first. A change list is also a struct, and the struct case below would
  // exchange its row list whole, replacing the table instead of applying operations to it.
  if (sim_config_is_change_list(type)) {
    sim_config_apply_rows(dst, src, type);
    return;
  }
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<unsigned char*>(src);
  if (is_change_flagged(type)) {
    const auto* u = static_cast<const XRPC_Union_Desc*>(type->desc_);
    if (load_flag(s) != 1) return;  // not carried: the stored value stays
    // The arm table ends with an entry without a type. The search looks for the arm that belongs
    // to flag value 1, the one that holds the carried value.
    const XRPC_Union_Arm* arm = u->arms_;
    while (arm && arm->member_.type_ && arm->value_ != 1) ++arm;
    // Going deeper makes sense just when both sides carry a single struct. If the store has 5060
    // and 3600 and the update flags 5070 for the first field alone, the result is 5070 and 3600.
    // With nothing stored there is nothing to keep, and the exchange below takes the whole value.
    if (load_flag(d) == 1 && arm && arm->member_.type_ &&
        arm->member_.type_->kind_ == XRPC_KIND_STRUCT && !(arm->member_.flags_ & XRPC_MEMBER_ARRAY)) {
      sim_config_merge(d + arm->member_.offset_, s + arm->member_.offset_, arm->member_.type_);
      return;
    }
    // The exchange covers the discriminant too, so the stored side becomes flagged as carried
    // along with its value.
    swap_bytes(d, s, type->size_);
    return;
  }
  if (type->kind_ == XRPC_KIND_STRUCT) {
    // The member table ends with an entry whose type is null.
    for (const auto* m = static_cast<const XRPC_Member_Desc*>(type->desc_); m->type_; ++m)
      merge_member(*m, d, s);
    return;
  }
  swap_bytes(d, s, type->size_);
}

namespace {

// The rows of a change list: {count, pointer}, packed, at the list's only member.
struct Row_Table {
  // Offsets are worked out once from the type description, so that rows of any table can be
  // handled as bytes without knowing their C++ type.
  const XRPC_Member_Desc* list = nullptr;  // the member `chlist`
  const XRPC_Type_Desc* row = nullptr;
  std::uint32_t id_offset = 0;    // `RecId`: X_intUnion {NewState, value}
  std::uint32_t ctrl_offset = 0;  // `_ctrl_`: one operation word
  // `RecId__`: {NewState, DB_ID}, when the row has its identity; the DB_ID at key_offset + key_value.
  bool has_key = false;
  std::uint32_t key_offset = 0;
  std::uint32_t key_value = 0;
};

// The type must be a struct, as its description is read as a member table. Returns null if no
// member has the name.
const XRPC_Member_Desc* find_member(const XRPC_Type_Desc* t, const char* name) {
  for (const auto* m = static_cast<const XRPC_Member_Desc*>(t->desc_); m->type_; ++m)
    if (m->name_ && std::strcmp(m->name_, name) == 0) return m;
  return nullptr;
}

// Recognises a change list by its shape: a struct whose sole member is a variable list named
// chlist, with struct rows that have both RecId and _ctrl_. The identity is optional, so a row
// type without a fitting RecId__ still counts.
bool row_table(const XRPC_Type_Desc* type, Row_Table& out) {
  if (type->kind_ != XRPC_KIND_STRUCT) return false;
  const auto* m = static_cast<const XRPC_Member_Desc*>(type->desc_);
  // Reading m[1] is valid because the first test has shown that m[0] is not the end entry.
  if (!m->type_ || m[1].type_ || !m->name_ || std::strcmp(m->name_, "chlist") != 0 ||
      !(m->flags_ & XRPC_MEMBER_VARIABLE) || m->type_->kind_ != XRPC_KIND_STRUCT)
    return false;
  const XRPC_Member_Desc* id = find_member(m->type_, "RecId");
  const XRPC_Member_Desc* ctrl = find_member(m->type_, "_ctrl_");
  if (!id || !ctrl) return false;
  // Members not listed return to their defaults, so has_key is false until the identity is found
  // below.
  out = {m, m->type_, id->offset_, ctrl->offset_};
  const XRPC_Member_Desc* key = find_member(m->type_, "RecId__");
  if (key && !(key->flags_ & XRPC_MEMBER_ARRAY) && is_change_flagged(key->type_)) {
    const XRPC_Union_Arm* arm = static_cast<const XRPC_Union_Desc*>(key->type_->desc_)->arms_;
    while (arm && arm->member_.type_ && arm->value_ != 1) ++arm;
    // The size must match exactly, because row_key() and set_row_key() copy a whole DB_ID to and
    // from this place.
    if (arm && arm->member_.type_ && arm->member_.type_->size_ == sizeof(DB_ID)) {
      out.has_key = true;
      out.key_offset = key->offset_;
      out.key_value = arm->member_.offset_;
    }
  }
  return true;
}

// The identity of a row, when it carries one.
bool row_key(const Row_Table& t, const unsigned char* row, DB_ID& key) {
  // The flag is checked before the copy. Without it the bytes behind it are no identity, and key
  // is left untouched.
  if (!t.has_key || load_flag(row + t.key_offset) != 1) return false;
  std::memcpy(&key, row + t.key_offset + t.key_value, sizeof key);
  return true;
}

// Sets the flag as well as the value, since row_key() ignores a value that is not flagged. Call it
// just for tables with has_key, as the offsets mean nothing otherwise.
void set_row_key(const Row_Table& t, unsigned char* row, const DB_ID& key) {
  const std::int32_t carried = 1;
  std::memcpy(row + t.key_offset, &carried, sizeof carried);
  std::memcpy(row + t.key_offset + t.key_value, &key, sizeof key);
}

std::uint32_t load_u32(const unsigned char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
// The pointer follows a 4-byte count and may be misaligned for its type, so it is copied out byte
// by byte.
unsigned char* load_ptr(const unsigned char* at) {
  unsigned char* p;
  std::memcpy(&p, at, sizeof p);
  return p;
}
// Writes the count and the pointer as a pair, in the layout member_size() reckons with.
void store_rows(unsigned char* at, std::uint32_t n, unsigned char* rows) {
  std::memcpy(at, &n, sizeof n);
  std::memcpy(at + 4, &rows, sizeof rows);
}

// Row number of a row; `carried` false when its RecId is not sent.
std::int32_t row_id(const Row_Table& t, const unsigned char* row, bool& carried) {
  // The number sits 4 bytes in, after the flag. It is read in either case, so the caller must look
  // at carried before using it.
  carried = load_flag(row + t.id_offset) == 1;
  return load_flag(row + t.id_offset + 4);
}

// Returns the index of the row, not its byte offset, or the largest size_t if no row has the
// number. Rows without a carried RecId are passed over.
std::size_t find_row(const Row_Table& t, const std::vector<unsigned char>& rows, std::int32_t id) {
  const std::size_t n = t.row->size_;
  for (std::size_t i = 0; i * n < rows.size(); ++i) {
    bool carried;
    std::int32_t r = row_id(t, rows.data() + i * n, carried);
    if (carried && r == id) return i;
  }
  return std::size_t(-1);
}

}  // namespace

bool sim_config_is_change_list(const XRPC_Type_Desc* type) {
  Row_Table t;
  return row_table(type, t);
}

// Works in two passes: the first checks the whole list against a list of row numbers, the second
// changes the rows. Row contents are never copied in depth. Their bytes move between the table,
// the update and the removed rows, and each row has one owner again at the end.
void sim_config_apply_rows(void* stored, void* update, const XRPC_Type_Desc* type) {
  Row_Table t;
  if (!row_table(type, t)) throw ESL_Exception("Configuration update: %s is no change list", type->name_);
  const std::size_t n = t.row->size_;
  unsigned char* s_at = static_cast<unsigned char*>(stored) + t.list->offset_;
  unsigned char* u_at = static_cast<unsigned char*>(update) + t.list->offset_;
  const std::uint32_t s_len = load_u32(s_at), u_len = load_u32(u_at);
  unsigned char* s_val = load_ptr(s_at + 4);
  unsigned char* u_val = load_ptr(u_at + 4);

  // Every operation is checked against the rows as the earlier ones leave them before anything
  // moves, so a refused list changes nothing.
  {
    // Stands in for the table during the check and follows each operation. With rows 1 and 2
    // stored, deleting 2 and then inserting 2 passes, while inserting 2 first is refused.
    std::vector<std::int32_t> ids;
    for (std::uint32_t i = 0; i < s_len; ++i) {
      bool carried;
      std::int32_t id = row_id(t, s_val + i * n, carried);
      if (carried) ids.push_back(id);
    }
    for (std::uint32_t i = 0; i < u_len; ++i) {
      const unsigned char* u = u_val + i * n;
      const std::int32_t op = load_flag(u + t.ctrl_offset);
      // An idle row is passed over before its RecId is looked at, so it need not have one.
      if (op == xNoOp) continue;
      // Clearing concerns the table as a whole and needs no RecId either. Later rows in the same
      // list may then insert numbers that were in use.
      if (op == xClearTable) {
        ids.clear();
        continue;
      }
      bool carried;
      const std::int32_t id = row_id(t, u, carried);
      // The test relies on xNoOp being the lowest operation and xClearTable the highest.
      if (op < xNoOp || op > xClearTable)
        throw ESL_Exception("Configuration update of %s: row %u has no valid operation (%d)",
                            type->name_, unsigned(i), int(op));
      if (!carried)
        throw ESL_Exception("Configuration update of %s: row %u names no RecId", type->name_, unsigned(i));
      auto it = std::find(ids.begin(), ids.end(), id);
      if (op == xInsertRecord) {
        if (it != ids.end())
          throw ESL_Exception("Configuration update of %s: RecId %d exists already", type->name_, int(id));
        // Recorded at once, so a later row of this list can update or delete the row just
        // inserted.
        ids.push_back(id);
      } else {
        if (it == ids.end())
          throw ESL_Exception("Configuration update of %s: no row has RecId %d", type->name_, int(id));
        if (op == xDeleteRecord) ids.erase(it);
      }
    }
  }

  // A copy of the row bytes, not of what they point to. Until the old block is freed below, the
  // same pointers exist in both places, so neither may be released in depth in between.
  std::vector<unsigned char> rows(s_val, s_val + std::size_t(s_len) * n);
  // Collects the bytes of removed rows, whose strings and lists still have to be freed.
  std::vector<unsigned char> dead;
  // An inserted row arrives with the program's temporary identity; the table gives it a real
  // one, above the highest it holds.
  std::int32_t last_key = 0;
  // The highest identity is taken before any row is removed. With 1 and 4 stored, an inserted row
  // gets 5 even if the same list deletes the row that holds 4.
  for (std::size_t k = 0; k < rows.size(); k += n) {
    DB_ID key;
    if (row_key(t, rows.data() + k, key)) last_key = std::max(last_key, key.dbID);
  }
  for (std::uint32_t i = 0; i < u_len; ++i) {
    unsigned char* u = u_val + i * n;
    const std::int32_t op = load_flag(u + t.ctrl_offset);
    bool carried;
    const std::int32_t id = row_id(t, u, carried);
    // The rows are handed to dead before the table is emptied; otherwise the memory they point to
    // would be lost.
    if (op == xClearTable) {
      dead.insert(dead.end(), rows.begin(), rows.end());
      rows.clear();
    } else if (op == xInsertRecord) {
      // The identity is written into the update's row before its bytes are copied, so the stored
      // copy has the new one.
      if (t.has_key) {
        DB_ID key;
        key.boxID = 0;
        key.dbID = ++last_key;
        set_row_key(t, u, key);
      }
      rows.insert(rows.end(), u, u + n);
      // Zeroing also clears the pointers, so that releasing the update does not free what the
      // table now uses.
      std::memset(u, 0, n);  // the row now belongs to the table
    } else if (op == xUpdateRecord) {
      // The result of find_row() needs no check, as the first pass has shown that the row exists.
      // Replaced values end up in the update's row and are released with it.
      sim_config_merge(rows.data() + find_row(t, rows, id) * n, u, t.row);
    } else if (op == xDeleteRecord) {
      const std::size_t k = find_row(t, rows, id);
      // Row k covers bytes k * n up to (k + 1) * n: with rows of 40 bytes, row 2 lies at 80 to
      // 120.
      dead.insert(dead.end(), rows.begin() + std::ptrdiff_t(k * n), rows.begin() + std::ptrdiff_t((k + 1) * n));
      rows.erase(rows.begin() + std::ptrdiff_t(k * n), rows.begin() + std::ptrdiff_t((k + 1) * n));
    }
  }
  // Stored rows carry no operation.
  const std::int32_t none = xNoOp;
  // Needed because an inserted row brings its operation word with it, and an updated row can take
  // one over in the merge.
  for (std::size_t k = 0; k < rows.size(); k += n) std::memcpy(rows.data() + k + t.ctrl_offset, &none, 4);

  // An empty table is stored as count 0 with a null pointer.
  unsigned char* block = nullptr;
  if (!rows.empty()) {
    // The rows must leave the vector for memory from XRPC_Alloc, because the stored value is later
    // released by the XRPC routines.
    block = static_cast<unsigned char*>(XRPC_Alloc(rows.size()));
    std::memcpy(block, rows.data(), rows.size());
  }
  // Frees the old array alone. What its rows point to has moved on to the new block or to dead.
  XRPC_Free(s_val);
  store_rows(s_at, std::uint32_t(rows.size() / n), block);

  // Removed rows join the update's rows, released with the update.
  if (!dead.empty()) {
    // The update's array is enlarged to hold its own rows and then the removed ones, and its count
    // is raised to match. From here on the list is no longer what the sender wrote.
    const std::size_t keep = std::size_t(u_len) * n;
    unsigned char* d = static_cast<unsigned char*>(XRPC_Alloc(keep + dead.size()));
    if (keep) std::memcpy(d, u_val, keep);
    std::memcpy(d + keep, dead.data(), dead.size());
    // Again just the array is freed, since its rows were copied into the larger one with their
    // pointers.
    XRPC_Free(u_val);
    store_rows(u_at, std::uint32_t((keep + dead.size()) / n), d);
  }
}

Sim_Config_Store* sim_current_config() {
  Sim_Model* m = sim_current_model();
  return config_registry().find(m);
}

Sim_Config_Store* sim_config_at(std::uint32_t address) {
  return config_registry().find_if([address](Sim_Model& m) { return m.address() == address; });
}

std::string sim_calling_session() { return calling_session(); }

// The transaction belongs to the calling session, so a commit has to come from the same channel.
void sim_config_start_transaction(TransactionDescription* out) {
  store()->begin(calling_session(), out);
}

std::int32_t sim_config_commit_transaction(bool silent) { return store()->commit(calling_session(), silent); }

// Builds one definition per record module. Its factory makes a new servant on request, which
// deletes itself in release().
std::vector<XRPC_Module_Def> sim_config_module_defs() {
  std::vector<XRPC_Module_Def> defs;
#define VELM_SIM_DEF(M)                                     \
  {                                                         \
    IPC__##M##_Publisher_factories f;                       \
    f.M##_Write = &make_##M##_publisher;                    \
    XRPC_Module_Def d{};                                    \
    IPC__##M##_Publisher_module_def(&d, f);                 \
    defs.push_back(d);                                      \
  }
  VELM_CONFIG_RECORD_MODULES(VELM_SIM_DEF)
#undef VELM_SIM_DEF
  return defs;
}

// The order matters: the table must exist before it is seeded, and the store is registered last,
// so that no call can find it before its tables are filled. If seeding throws, nothing has been
// registered and there is nothing to take back.
Sim_Config_Store::Sim_Config_Store(const std::string& path, Sim_Model* model, Notifier notify,
                                   Tables_Notifier tables_notify)
    : model_(model), notify_(std::move(notify)), tables_notify_(std::move(tables_notify)) {
  db_.reset(sim_sqlite_open(path, "configuration store"));
  exec("CREATE TABLE IF NOT EXISTS config_tables (module INTEGER NOT NULL, tbl INTEGER NOT NULL, "
       "value BLOB NOT NULL, PRIMARY KEY (module, tbl))");
  seed();
  config_registry().add(model_, this);
}

Sim_Config_Store::~Sim_Config_Store() {
  // Taken out of the registry first, while the members are still whole.
  config_registry().remove(model_, this);
}

void Sim_Config_Store::exec(const char* sql) { sim_sqlite_exec(db_, sql, "configuration store"); }

// Takes the lock itself, so it must not be called with the lock held; merge() runs under the lock
// and therefore has its own query. Returns false if the table has no row.
bool Sim_Config_Store::load(std::int32_t module, std::int32_t table, std::string& blob) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM config_tables WHERE module = ?1 AND tbl = ?2", -1,
                         &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("Configuration query failed: %s", sqlite3_errmsg(db_));
  sqlite3_bind_int(st.s, 1, module);
  sqlite3_bind_int(st.s, 2, table);
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  const void* p = sqlite3_column_blob(st.s, 0);
  // SQLite's pointer is good just as long as the statement stays on this row, so the bytes are
  // copied out.
  blob.assign(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(st.s, 0)));
  return true;
}

// The lock is held while the bytes are fetched and not while they are decoded, which works on a
// private copy. A missing table is an error, since seeding fills in the tables it knows.
void Sim_Config_Store::read(std::int32_t module, std::int32_t table, void* value, xdrproc_t proc) {
  std::string blob;
  if (!load(module, table, blob))
    throw_internal_error("velmsim", "configuration table is missing");
  sim_xdr_decode(proc, blob, value);
}

// Inserts or overwrites in one statement, so a module and table pair never has two rows. The
// callers hold the lock and have opened the database transaction.
void Sim_Config_Store::store_row(std::int32_t module, std::int32_t table, const std::string& blob) {
  Stmt st;
  if (sqlite3_prepare_v2(db_, "INSERT INTO config_tables (module, tbl, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT(module, tbl) DO UPDATE SET value = excluded.value",
                         -1, &st.s, nullptr) != SQLITE_OK)
    throw ESL_Exception("Configuration update failed: %s", sqlite3_errmsg(db_));
  sqlite3_bind_int(st.s, 1, module);
  sqlite3_bind_int(st.s, 2, table);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
  sqlite3_bind_blob(st.s, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE)
    throw ESL_Exception("Configuration update failed: %s", sqlite3_errmsg(db_));
}

namespace {

// A table's value in library-allocated storage, freed with its routine.
struct Value {
  // The XDR routine frees what the value points to, after which the array with the value itself
  // goes by its own destructor.
  const XRPC_Type_Desc* type;
  xdrproc_t proc;
  std::unique_ptr<unsigned char[]> bytes;
  // The trailing parentheses zero the bytes. A zero flag means not carried and a null pointer
  // means nothing to free, so the value can be merged into or released before anything is decoded.
  Value(const XRPC_Type_Desc* t, xdrproc_t p) : type(t), proc(p), bytes(new unsigned char[t->size_]()) {}
  ~Value() { XDR_Free_Safe(bytes.get(), proc); }
};

}  // namespace

// The caller must hold the lock and have a database transaction open, because a throw partway
// leaves earlier tables written and counts on the rollback. The values behind the changes are used
// up: afterwards they hold the replaced data.
void Sim_Config_Store::merge(std::int32_t module, const std::vector<Change>& changes) {
  // A negative setting switches the injected fault off. With 2, two tables are written and the
  // third throws. written_ is reset by apply() and commit() and not here, so it counts across all
  // the lists of one commit.
  std::int32_t fail_after = model_->config_fail_after.load();
  for (const Change& c : changes) {
    if (fail_after >= 0 && written_ >= fail_after)
      throw ESL_Exception("Configuration update failed: injected fault after %d tables", int(written_));
    Stmt st;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM config_tables WHERE module = ?1 AND tbl = ?2",
                           -1, &st.s, nullptr) != SQLITE_OK)
      throw ESL_Exception("Configuration query failed: %s", sqlite3_errmsg(db_));
    sqlite3_bind_int(st.s, 1, module);
    sqlite3_bind_int(st.s, 2, c.table);
    // If the table has no row yet, this stays zeroed and the merge starts from an empty value.
    Value current(c.type, c.proc);
    if (sqlite3_step(st.s) == SQLITE_ROW) {
      std::string blob(static_cast<const char*>(sqlite3_column_blob(st.s, 0)),
                       std::size_t(sqlite3_column_bytes(st.s, 0)));
      sim_xdr_decode(c.proc, blob, current.bytes.get());
    }
    sim_config_merge(current.bytes.get(), c.value, c.type);
    // Written back within the loop, so a second change to the same table reads the result of the
    // first.
    store_row(module, c.table, sim_xdr_encode(c.proc, current.bytes.get()));
    ++written_;
  }
}

void Sim_Config_Store::apply(std::int32_t module, const std::vector<Change>& changes,
                             const std::string& sender, const std::string& encoded_list) {
  {
    // The inner block ends the lock before the notifiers run, so a notifier may read this store
    // without blocking on the mutex.
    std::lock_guard<std::mutex> g(lock_);
    exec("BEGIN IMMEDIATE");
    try {
      written_ = 0;
      merge(module, changes);
      exec("COMMIT");
    } catch (...) {
      // Called directly with its result ignored, so that a failing rollback does not replace the
      // exception being passed on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  // Reached after a successful commit alone. The receivers get the list as it was encoded before
  // the merge altered it.
  if (notify_) notify_(module, sender, encoded_list);
  if (tables_notify_) {
    std::vector<Sim_Config_Table_Ref> tables;
    for (const Change& c : changes) tables.push_back({module, c.table});
    tables_notify_(sender, tables);
  }
}

// Opening a transaction while the session has one open replaces it, and the lists held for the old
// one are dropped without being applied.
void Sim_Config_Store::begin(const std::string& session, TransactionDescription* out) {
  std::lock_guard<std::mutex> g(lock_);
  Open_Transaction t;
  t.id.TID = next_tid_;
  // The numbers wrap from the highest value to 1 and skip 0, because a TID of 0 marks a closed
  // transaction.
  next_tid_ = next_tid_ == INT32_MAX ? 1 : next_tid_ + 1;
  auto it = open_.find(session);
  // A session keeps its client number for every transaction it opens.
  t.id.clientID = it != open_.end() ? it->second.id.clientID : next_client_;
  if (it == open_.end()) next_client_ = next_client_ == INT16_MAX ? 1 : std::int16_t(next_client_ + 1);
  open_[session] = std::move(t);
  out->ValType = trid_VALID;
  out->TransactionID_ = open_[session].id;
}

std::int32_t Sim_Config_Store::stage(std::int32_t module, const TransactionID& id,
                                     const std::string& session, const std::string& encoded_list,
                                     Replay replay, std::vector<std::int32_t> tables) {
  // Taking the injected result also resets it to 0, so it fails one call and the next goes
  // through.
  if (model_)
    if (const std::int32_t injected = model_->config_stage_fail.exchange(0)) return injected;
  std::lock_guard<std::mutex> g(lock_);
  auto it = open_.find(session);
  // Both numbers must match those given out by begin(), so a list for an earlier transaction of
  // the same session is refused. The test for 0 keeps a closed transaction from matching an id of
  // 0.
  if (it == open_.end() || it->second.id.TID == 0 || it->second.id.TID != id.TID ||
      it->second.id.clientID != id.clientID)
    return TransactionNotFound;
  Open_Transaction& t = it->second;
  // Checked before anything is added, so a refused list leaves those already held as they were.
  // Reaching kMaxHeldBytes exactly is still allowed.
  if (t.lists.size() >= kMaxHeldLists || t.bytes + encoded_list.size() > kMaxHeldBytes)
    return TrOwerflow;
  // Nothing is merged yet. A row operation that does not fit the table shows up at commit, not
  // here.
  t.lists.push_back({module, encoded_list, replay, std::move(tables)});
  t.bytes += encoded_list.size();
  return OK_DB;
}

// Applies the held lists as one unit: if one fails, none takes effect. Errors during the replay
// come back as a code and not as an exception.
std::int32_t Sim_Config_Store::commit(const std::string& session, bool silent) {
  std::vector<Held> lists;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = open_.find(session);
    if (it == open_.end() || it->second.id.TID == 0) return TransactionNotFound;
    // The lists are taken out and the transaction is closed before the first write. A failed
    // commit can therefore not be repeated; the session has to begin again and send its lists
    // anew.
    lists = std::move(it->second.lists);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    it->second.lists.clear();
    it->second.bytes = 0;
    it->second.id.TID = 0;  // closed; the session keeps its client number
    // With nothing held, the database is not touched and nobody is notified.
    if (lists.empty()) return OK_DB;
    exec("BEGIN IMMEDIATE");
    try {
      written_ = 0;
      // Replayed in the order they were staged, since a later list may build on rows that an
      // earlier one inserted.
      for (const Held& h : lists) h.replay(*this, h.module, h.encoded);
      exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return UnknownDBError;
    }
  }
  // A silent commit has been written like any other; it just skips both notifiers.
  if (silent) return OK_DB;
  if (notify_)
    for (const Held& h : lists) notify_(h.module, session, h.encoded);
  // The list notifier runs once per list, this one once for the whole commit. A table changed by
  // two lists appears twice.
  if (tables_notify_) {
    std::vector<Sim_Config_Table_Ref> tables;
    for (const Held& h : lists)
      for (std::int32_t t : h.tables) tables.push_back({h.module, t});
    tables_notify_(session, tables);
  }
  return OK_DB;
}

// Overwrites whole tables with values that are already encoded, without merging and without
// notifying. Each value must be in the encoding of its table's type, as it is not checked here.
// Tables not named keep their content, and a failure leaves them all as before.
void Sim_Config_Store::replace(std::int32_t module, const std::vector<std::pair<std::int32_t, std::string>>& tables) {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN IMMEDIATE");
  try {
    for (const auto& [table, blob] : tables) store_row(module, table, blob);
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Fills in the tables that are missing and leaves the rest, so settings changed in an earlier run
// survive a restart and a newly added table still gets its first value. A failure undoes the whole
// seeding.
void Sim_Config_Store::seed() {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN IMMEDIATE");
  try {
    for (const Sim_Config_Seed& s : sim_config_seeds()) {
      Stmt st;
      if (sqlite3_prepare_v2(db_, "SELECT 1 FROM config_tables WHERE module = ?1 AND tbl = ?2", -1,
                             &st.s, nullptr) != SQLITE_OK)
        throw ESL_Exception("Configuration query failed: %s", sqlite3_errmsg(db_));
      sqlite3_bind_int(st.s, 1, s.module);
      sqlite3_bind_int(st.s, 2, s.table);
      // Skipped before encoded() is called, so a starting value is built just for a table that
      // needs it.
      if (sqlite3_step(st.s) == SQLITE_ROW) continue;
      store_row(s.module, s.table, s.encoded());
    }
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}
