// The simulated system's configuration database: every table of every configuration module whose
// records are generated, one row per table in the state file holding the table's encoded value,
// served on the data manager's publisher interfaces. An update list is applied all or nothing in
// one SQLite transaction; after the commit the list goes to every other logged-in administration
// program as the module's change notification, and the kinds of data the changed tables stand
// for as one data-manager change notification (nothing after a silent or failed commit).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IPC_Transaction.h"
#include "sim/Sim_Config_Kinds.h"
#include "xrpc/XRPC_XDR.h"
#include "sim/Sim_Sqlite.h"

struct sqlite3;
struct XRPC_Module_Def;
struct XRPC_Type_Desc;
class Sim_Model;

class Sim_Config_Store {
 public:
  // After a commit: the module's number, the session that sent the update ("" when unknown) and
  // the update list as it arrived, encoded.
  using Notifier = std::function<void(std::int32_t module, const std::string& sender,
                                      const std::string& encoded_list)>;
  // After a commit, once: the sending session and every changed table, in the order sent.
  using Tables_Notifier =
      std::function<void(const std::string& sender, const std::vector<Sim_Config_Table_Ref>& tables)>;

  // Opens the file (its own connection), makes the table and seeds every table that has no row.
  // Registers itself for the servants of `model`. Throws ESL_Exception.
  Sim_Config_Store(const std::string& path, Sim_Model* model, Notifier notify,
                   Tables_Notifier tables_notify = nullptr);
  ~Sim_Config_Store();
  Sim_Config_Store(const Sim_Config_Store&) = delete;
  Sim_Config_Store& operator=(const Sim_Config_Store&) = delete;

  // The stored encoding of one table; false when there is none.
  bool load(std::int32_t module, std::int32_t table, std::string& blob);
  // Decodes the table into `value` (constructed by the caller) with `proc`.
  void read(std::int32_t module, std::int32_t table, void* value, xdrproc_t proc);

  // One variable of an update list: its table and the value carried by the list.
  struct Change {
    std::int32_t table;
    const XRPC_Type_Desc* type;
    xdrproc_t proc;
    void* value;
  };
  // Merges every change into its table (only values flagged as changed replace stored ones;
  // `changes` gives up what was replaced and is freed by the caller) in one transaction, then
  // notifies. Throws ESL_Exception with nothing changed when a step fails.
  void apply(std::int32_t module, const std::vector<Change>& changes, const std::string& sender,
             const std::string& encoded_list);

  // The data manager's transactions: each session holds at most one open transaction; a new one
  // replaces (and discards) the one it had.
  void begin(const std::string& session, TransactionDescription* out);
  // Decodes an update list of `module` again and merges its changes (inside a commit).
  using Replay = void (*)(Sim_Config_Store& store, std::int32_t module, const std::string& encoded);
  // Holds an update list that names a transaction until the transaction's commit. Returns 0, or
  // TransactionNotFound when `id` is not the session's open transaction, or TrOwerflow when the
  // transaction holds too much already (nothing held then).
  // `tables` are the tables the list changes.
  std::int32_t stage(std::int32_t module, const TransactionID& id, const std::string& session,
                     const std::string& encoded_list, Replay replay,
                     std::vector<std::int32_t> tables = {});
  // Applies every held list of the session's transaction in one SQLite transaction, then notifies
  // each list (a silent commit tells nobody); on failure nothing is changed and nobody is told.
  // The transaction is closed either way. Returns 0, TransactionNotFound, or UnknownDBError when
  // applying failed.
  std::int32_t commit(const std::string& session, bool silent = false);
  // Merges changes into their tables; only inside apply or commit (lock held, SQLite transaction
  // open). Counts the tables written for the injected fault.
  void merge(std::int32_t module, const std::vector<Change>& changes);

  // Replaces whole tables' stored encodings in one transaction (a system seeded with other
  // data); nobody is told. Throws ESL_Exception with nothing changed when a step fails.
  void replace(std::int32_t module, const std::vector<std::pair<std::int32_t, std::string>>& tables);

  // Held lists of one open transaction at most (and their bytes).
  static constexpr std::size_t kMaxHeldLists = 1024;
  static constexpr std::size_t kMaxHeldBytes = 64u << 20;

 private:
  struct Held {
    std::int32_t module;
    std::string encoded;
    Replay replay;
    std::vector<std::int32_t> tables;
  };
  struct Open_Transaction {
    TransactionID id;
    std::vector<Held> lists;
    std::size_t bytes = 0;
  };

  void exec(const char* sql);
  void store_row(std::int32_t module, std::int32_t table, const std::string& blob);
  void seed();

  std::mutex lock_;
  Sim_Db db_;
  std::map<std::string, Open_Transaction> open_;  // by session
  std::int32_t next_tid_ = 1;
  std::int16_t next_client_ = 1;
  std::int32_t written_ = 0;  // tables written by the running apply or commit
  Sim_Model* model_;
  Notifier notify_;
  Tables_Notifier tables_notify_;
};

// The store of the system serving the calling thread, or null.
Sim_Config_Store* sim_current_config();
// The store of the system of this process that listens on `address` (host order), or null.
Sim_Config_Store* sim_config_at(std::uint32_t address);

// The session ("reverse:handle:<channel>") of the administration program whose call the thread
// serves; "" outside a call.
std::string sim_calling_session();

// The data manager's transaction members for the calling administration program: a new
// transaction, and its commit (0 or a negative DBError).
void sim_config_start_transaction(TransactionDescription* out);
std::int32_t sim_config_commit_transaction(bool silent = false);

// The variables (`varID`s, in list order) an encoded update list of `module` names; none for a
// module without generated records. Throws XRPC_XDR_Error for a list that does not decode.
std::vector<std::int32_t> sim_config_list_tables(std::int32_t module, const std::string& encoded_list);

// Publisher module tables of every configuration module with generated records.
std::vector<XRPC_Module_Def> sim_config_module_defs();

// Encoding helpers: the XDR form of `value`, and decoding it back into constructed storage.
std::string sim_xdr_encode(xdrproc_t proc, void* value);
void sim_xdr_decode(xdrproc_t proc, const std::string& blob, void* value);

// Merges `src` into `dst` (both of `type`): a change-flagged value flagged as changed in `src`
// replaces the one of `dst` (a record of change-flagged fields is merged field by field, a fixed
// array element by element); what `dst` held moves to `src`, so freeing both releases everything.
// A table of rows is applied by its rows' operations (sim_config_apply_rows) and may throw.
void sim_config_merge(void* dst, void* src, const XRPC_Type_Desc* type);

// Whether `type` is a table that travels as a list of row changes ({chlist} of rows that carry a
// `RecId` and an operation `_ctrl_`).
bool sim_config_is_change_list(const XRPC_Type_Desc* type);

// Applies the rows of the change list `update` to the stored list `stored` in list order: insert
// (a new RecId), update (merged field by field into the row of that RecId), delete, clear the
// table; rows without an operation are skipped. The whole list is checked first: an unknown
// operation, a row without RecId, an insert of an existing RecId or an update or delete of a
// missing one throws ESL_Exception with both lists as they were. Stored rows keep no operation;
// what the table gave up (merged-over values, deleted rows) moves to `update`, so freeing both
// releases everything.
void sim_config_apply_rows(void* stored, void* update, const XRPC_Type_Desc* type);
