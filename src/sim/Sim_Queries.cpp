/*
 * Holds the data that a simulated system is asked about in a SQLite store and answers the remote
 * interfaces for it, from mailboxes, sessions and clients to campaigns, accounts, directory
 * servers and captured logs. The servants keep nothing themselves: q() finds the Sim_Queries
 * registered for the current model and the call is passed on, while setters fill the same tables.
 * lock_ guards the database and the in-memory logger, archive and console data; it is not
 * recursive, so a method holding it must not call one that takes it. Network tests run outside it,
 * directory results have a lock and worker thread of their own, and replies that reach a client as
 * later events are posted from threads the destructor joins.
 */
#include "sim/Sim_Queries.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>

#include "IPC_EMPSAdminListener.h"
#include "KDB_Settings.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Queries_Net.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Velmsim.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"

using IPC_DBMgrLDAP::auth_connect_status;
using IPC_DBMgrLDAP::channel_encryption;
using IPC_DBMgrLDAP::config_test_req;
using IPC_DBMgrLDAP::connect_descr;
using IPC_DBMgrLDAP::connect_status;

namespace {

// Maps each model to its query store, which lets one process serve several simulated systems. The
// constructor adds the entry and the destructor removes it.
Sim_Model_Registry<Sim_Queries>& registry() {
  static Sim_Model_Registry<Sim_Queries> r;
  return r;
}

[[noreturn]] void fail(sqlite3* db, const char* what) {
  // sqlite3_errmsg describes the latest call on the connection, so this has to run before anything
  // else uses db.
  throw ESL_Exception("Query store: %s: %s", what, sqlite3_errmsg(db));
}

void prepare(sqlite3* db, Sim_Stmt& st, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) fail(db, "prepare");
}

void bind_text(Sim_Stmt& st, int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be passed.
  // Parameter numbers start at 1, while the column numbers of column_text start at 0.
  sqlite3_bind_text(st.s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string column_text(Sim_Stmt& st, int i) {
  // SQL NULL becomes an empty string. The text is copied out because SQLite's pointer does not
  // survive the next step of the statement.
  const unsigned char* t = sqlite3_column_text(st.s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

void step_done(sqlite3* db, Sim_Stmt& st) {
  // For statements that return no rows. Any other result, such as a violated constraint, ends in
  // an exception.
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db, "step");
}

template <std::size_t N>
void copy_fixed(char (&to)[N], const std::string& from) {
  // Cuts the text to N - 1 bytes and fills the rest with zeros, so the field is always terminated
  // and carries no leftover bytes. In a field of 8, "English (US)" becomes "English" and one zero.
  // The cut counts bytes, not characters.
  std::size_t n = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), n);
  std::memset(to + n, 0, N - n);
}

std::string text_of(const char* s) { return s ? s : ""; }

// A one-way digest of an account's password; the clear text is never kept.
std::string password_digest(const std::string& login, const std::string& password) {
  // The login is part of the input, so two accounts with the same password get different digests.
  // Registration and login both build the text here; a change to it would make the stored digests
  // stop matching.
  std::string in = "velmsim-emps:" + login + ":" + password;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(in.data(), in.size(), md, &n, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  // Two hex digits for each byte, high half first: the 32 bytes of SHA-256 become 64 characters.
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

constexpr int kCmdPause = 3, kCmdResume = 4, kCmdDestroy = 6;
// campaign_command writes these states into its UPDATE texts as the literals 1 and 2, so the two
// places have to change together.
constexpr int kStateActive = 1, kStatePaused = 2;

}  // namespace

Sim_Queries::Sim_Queries(const std::string& path, Velmsim* sim) : sim_(sim) {
  // Every table is created only if it is missing, so opening an existing store keeps its data.
  db_.reset(sim_sqlite_open(path, "query store"));
  exec("CREATE TABLE IF NOT EXISTS q_mailboxes (owner TEXT PRIMARY KEY, unread INTEGER NOT NULL, "
       "messages INTEGER NOT NULL, messages_max INTEGER NOT NULL, seconds INTEGER NOT NULL, "
       "seconds_max INTEGER NOT NULL, greetings INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS q_mailbox_faxes (owner TEXT PRIMARY KEY, faxes INTEGER NOT NULL, "
       "faxes_max INTEGER NOT NULL, pages INTEGER NOT NULL, pages_max INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS q_tts_languages (id INTEGER PRIMARY KEY, code TEXT NOT NULL, "
       "description TEXT NOT NULL, lp_version INTEGER NOT NULL DEFAULT 3)");
  exec("CREATE TABLE IF NOT EXISTS q_sessions (id INTEGER PRIMARY KEY, emergency INTEGER NOT NULL, "
       "connected INTEGER NOT NULL, from_name TEXT, from_number TEXT, to_name TEXT, to_number TEXT)");
  // A log of sessions opened and closed since the last read. The increasing seq lets sessions()
  // replay the changes in the order they happened.
  exec("CREATE TABLE IF NOT EXISTS q_session_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
       "id INTEGER NOT NULL, deleted INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS q_clients (seq INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT, "
       "agent TEXT, version TEXT, platform TEXT, ip INTEGER, port INTEGER, client_type INTEGER, "
       "account_id INTEGER NOT NULL DEFAULT 0, location_id INTEGER NOT NULL DEFAULT -1, "
       "connected INTEGER NOT NULL DEFAULT 0)");
  // A store written before the clients had a connect time gains the column.
  {
    sqlite3_stmt* probe = nullptr;
    // The statement is prepared but never run: preparing it already fails when the column is
    // missing. Finalizing the null statement left by a failure does nothing. Rows from before the
    // change get 0, for which clients() puts in the current time.
    const bool has = sqlite3_prepare_v2(db_, "SELECT connected FROM q_clients LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!has) exec("ALTER TABLE q_clients ADD COLUMN connected INTEGER NOT NULL DEFAULT 0");
  }
  exec("CREATE TABLE IF NOT EXISTS q_ldap_servers (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
       "host TEXT NOT NULL, port INTEGER NOT NULL, encryption INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS q_campaigns (numeric_id TEXT PRIMARY KEY, template_db INTEGER NOT NULL, "
       "note TEXT NOT NULL, state INTEGER NOT NULL, initiator_db INTEGER NOT NULL DEFAULT -1, "
       "silent INTEGER NOT NULL DEFAULT 0)");
  exec("CREATE TABLE IF NOT EXISTS q_campaign_records (numeric_id TEXT NOT NULL, seq INTEGER NOT NULL, "
       "number TEXT NOT NULL, PRIMARY KEY (numeric_id, seq))");
  exec("CREATE TABLE IF NOT EXISTS q_emps_services (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
       "type TEXT NOT NULL, name TEXT NOT NULL, category TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS q_emps_users (login TEXT PRIMARY KEY, digest TEXT NOT NULL)");
  // Seeds of a fresh state file.
  exec("INSERT OR IGNORE INTO q_tts_languages (id, code, description) VALUES (1, 'en-US', 'English (US)'), "
       "(2, 'de-DE', 'German')");
  // Added only while the table is empty, so services added later do not bring the sample back. The
  // languages above go by id instead: an existing 1 or 2 is left alone, and a missing one is
  // inserted again at the next opening.
  exec("INSERT INTO q_emps_services (type, name, category) SELECT 'xmpp', 'Jabber', 'gateway' "
       "WHERE NOT EXISTS (SELECT 1 FROM q_emps_services)");
  // Registered last, so a call can find this object only when its tables are ready, and a
  // constructor that throws leaves no entry behind.
  registry().add(&sim_->model(), this);
}

Sim_Queries::~Sim_Queries() {
  {
    // The flag is set under the lock that the worker holds while it tests it.
    std::lock_guard<std::mutex> g(ldap_lock_);
    ldap_stop_ = true;
  }
  ldap_wake_.notify_all();
  if (ldap_thread_.joinable()) ldap_thread_.join();
  // Taken out of the registry before the posts are collected, so that no new call finds this
  // object and starts another one.
  registry().remove(&sim_->model(), this);
  std::vector<std::thread> posts;
  {
    std::lock_guard<std::mutex> g(posts_lock_);
    // The threads are moved out under the lock and joined without it. A std::thread that is
    // destroyed while still joinable ends the process, so none may be left over.
    posts.swap(posts_);
  }
  for (std::thread& t : posts) t.join();
}

void Sim_Queries::exec(const char* sql) { sim_sqlite_exec(db_, sql, "Query store"); }

template <class F>
void Sim_Queries::post_later(F&& post) {
  // With more than eight threads held, the oldest are joined until eight are left, and the new one
  // makes nine. join waits for a thread that is still busy while posts_lock_ is held, so a post
  // must not call post_later itself.
  std::lock_guard<std::mutex> g(posts_lock_);
  // Finished posts are joined as new ones come, so the list stays short.
  for (auto it = posts_.begin(); it != posts_.end() && posts_.size() > 8;) {
    it->join();
    it = posts_.erase(it);
  }
  posts_.emplace_back(std::forward<F>(post));
}

void Sim_Queries::finish_posts() {
  std::vector<std::thread> done;
  {
    // Swapping the list out lets other calls add posts while these are being waited for. On
    // return, the posts started before the call have been delivered.
    std::lock_guard<std::mutex> g(posts_lock_);
    done.swap(posts_);
  }
  for (std::thread& t : done) t.join();
}

template <class T>
void Sim_Queries::post_done(bool ok, const char* condition,
                            std::size_t (*post)(Velmsim&, const std::string&, T*), void (*release)(T*)) {
  // Builds the result event for a registration or a login. The new thread takes it over: it posts
  // the event, releases the strings inside and deletes the object, so this method must not touch
  // it after post_later.
  auto* done = new T{};
  done->success = ok;
  done->condition.condition = XRPC_Strdup(condition);
  Velmsim* sim = sim_;
  // The requester is captured here, in the thread that serves the call, and not asked for in the
  // posting thread.
  post_later([sim, done, post, release, requester = sim_calling_session()] {
    post(*sim, requester, done);
    release(done);
    delete done;
  });
}

Sim_Queries* sim_current_queries() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

// ---- test settings ----------------------------------------------------------------------------

std::string Sim_Queries::owner_key(const TOwnerID& o) {
  // Builds the primary key of the mailbox tables. A user with box 5 and database id 12 becomes
  // "user:5:12"; a group carries its type as well. Owners of any other type share the one key
  // "undefined".
  std::ostringstream s;
  if (o._Type == OT_USER)
    s << "user:" << o.User._ID.boxID << ":" << o.User._ID.dbID;
  else if (o._Type == OT_GROUP)
    s << "group:" << int(o.Group._Type) << ":" << o.Group._ID.boxID << ":" << o.Group._ID.dbID;
  else
    s << "undefined";
  return s.str();
}

namespace {

// The column order is the one sim_read_mailbox reads by number. The LEFT JOIN with coalesce lets a
// mailbox without a fax row read as having zero faxes, where a plain join would not find the
// mailbox at all.
constexpr const char* kSimMailboxSelect =
    "SELECT m.unread, m.messages, m.messages_max, m.seconds, m.seconds_max, m.greetings, "
    "coalesce(f.faxes, 0), coalesce(f.faxes_max, 0), coalesce(f.pages, 0), coalesce(f.pages_max, 0) "
    "FROM q_mailboxes m LEFT JOIN q_mailbox_faxes f ON f.owner = m.owner WHERE m.owner = ?";

// One mailbox through a prepared select (reset for the next owner).
bool sim_read_mailbox(Sim_Stmt& st, const std::string& owner, Sim_Queries::Mailbox& out) {
  // A statement that has been stepped must be reset before SQLite accepts new bindings, which is
  // what lets usage() run one statement for many owners.
  sqlite3_reset(st.s);
  sqlite3_bind_text(st.s, 1, owner.c_str(), int(owner.size()), SQLITE_TRANSIENT);
  // An unknown owner returns false and leaves out as it was.
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  out.unread = sqlite3_column_int(st.s, 0);
  out.messages = sqlite3_column_int(st.s, 1);
  out.messages_max = sqlite3_column_int(st.s, 2);
  out.seconds = sqlite3_column_int(st.s, 3);
  out.seconds_max = sqlite3_column_int(st.s, 4);
  out.greetings = sqlite3_column_int(st.s, 5);
  out.faxes = sqlite3_column_int(st.s, 6);
  out.faxes_max = sqlite3_column_int(st.s, 7);
  out.fax_pages = sqlite3_column_int(st.s, 8);
  out.fax_pages_max = sqlite3_column_int(st.s, 9);
  return true;
}

}  // namespace

// Writes the two rows of a mailbox. The caller holds lock_ and has opened a transaction, so a
// failure at the second row also takes back the first.
void Sim_Queries::write_mailbox(const std::string& owner, const Mailbox& m) {
  Sim_Stmt st;
  prepare(db_, st, "INSERT OR REPLACE INTO q_mailboxes VALUES (?, ?, ?, ?, ?, ?, ?)");
  bind_text(st, 1, owner);
  sqlite3_bind_int(st.s, 2, m.unread);
  sqlite3_bind_int(st.s, 3, m.messages);
  sqlite3_bind_int(st.s, 4, m.messages_max);
  sqlite3_bind_int(st.s, 5, m.seconds);
  sqlite3_bind_int(st.s, 6, m.seconds_max);
  sqlite3_bind_int(st.s, 7, m.greetings);
  step_done(db_, st);
  Sim_Stmt fax;
  prepare(db_, fax, "INSERT OR REPLACE INTO q_mailbox_faxes VALUES (?, ?, ?, ?, ?)");
  bind_text(fax, 1, owner);
  sqlite3_bind_int(fax.s, 2, m.faxes);
  sqlite3_bind_int(fax.s, 3, m.faxes_max);
  sqlite3_bind_int(fax.s, 4, m.fax_pages);
  sqlite3_bind_int(fax.s, 5, m.fax_pages_max);
  step_done(db_, fax);
}

void Sim_Queries::set_mailbox(const std::string& owner, const Mailbox& m) {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN");
  // An error in either row undoes both and is then passed on to the caller.
  try {
    write_mailbox(owner, m);
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
  exec("COMMIT");
}

void Sim_Queries::set_mailboxes(const std::vector<std::pair<std::string, Mailbox>>& boxes) {
  std::lock_guard<std::mutex> g(lock_);
  // One transaction for the whole list: it is stored completely or not at all, and it costs one
  // commit, not one for each mailbox.
  exec("BEGIN");
  try {
    for (const auto& [owner, m] : boxes) write_mailbox(owner, m);
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
  exec("COMMIT");
}

bool Sim_Queries::mailbox(const std::string& owner, Mailbox& out) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, kSimMailboxSelect);
  return sim_read_mailbox(st, owner, out);
}

void Sim_Queries::add_tts_language(std::int32_t id, const std::string& code, const std::string& description,
                                   std::int32_t lpVersion) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // An id that exists already is replaced, so this also changes the two seeded languages.
  prepare(db_, st, "INSERT OR REPLACE INTO q_tts_languages (id, code, description, lp_version) VALUES (?, ?, ?, ?)");
  sqlite3_bind_int(st.s, 1, id);
  bind_text(st, 2, code);
  bind_text(st, 3, description);
  sqlite3_bind_int(st.s, 4, lpVersion);
  step_done(db_, st);
}

void Sim_Queries::add_session(const Session& s) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT OR REPLACE INTO q_sessions VALUES (?, ?, ?, ?, ?, ?, ?)");
  sqlite3_bind_int(st.s, 1, s.id);
  sqlite3_bind_int(st.s, 2, s.emergency ? 1 : 0);
  sqlite3_bind_int(st.s, 3, s.connected);
  bind_text(st, 4, s.from_name);
  bind_text(st, 5, s.from_number);
  bind_text(st, 6, s.to_name);
  bind_text(st, 7, s.to_number);
  step_done(db_, st);
  // The change is noted along with the session, so the next incremental read reports it as new.
  Sim_Stmt ch;
  prepare(db_, ch, "INSERT INTO q_session_changes (id, deleted) VALUES (?, 0)");
  sqlite3_bind_int(ch.s, 1, s.id);
  step_done(db_, ch);
}

bool Sim_Queries::has_session(std::int32_t id) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT 1 FROM q_sessions WHERE id = ?");
  sqlite3_bind_int(st.s, 1, id);
  // SQLITE_ROW means the id was found; the selected value itself is not used.
  return sqlite3_step(st.s) == SQLITE_ROW;
}

std::vector<std::int32_t> Sim_Queries::closed_sessions() {
  std::lock_guard<std::mutex> g(lock_);
  return closed_;
}

void Sim_Queries::add_client(const Client& c) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st,
          "INSERT INTO q_clients (account, agent, version, platform, ip, port, client_type, account_id, "
          "location_id, connected) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  bind_text(st, 1, c.account);
  bind_text(st, 2, c.agent);
  bind_text(st, 3, c.version);
  bind_text(st, 4, c.platform);
  // Stored as 64 bits because an address above 2147483647 does not fit the signed 32-bit binding.
  sqlite3_bind_int64(st.s, 5, c.ip);
  sqlite3_bind_int(st.s, 6, c.port);
  sqlite3_bind_int(st.s, 7, c.client_type);
  sqlite3_bind_int(st.s, 8, c.account_id);
  sqlite3_bind_int(st.s, 9, c.location_id);
  // A client given without a connect time counts as connected now.
  sqlite3_bind_int64(st.s, 10, c.connected != 0 ? c.connected : std::int64_t(std::time(nullptr)));
  step_done(db_, st);
}

void Sim_Queries::set_archive_status(bool connected, std::uint32_t address, std::uint16_t port,
                                     std::uint32_t stamp) {
  std::lock_guard<std::mutex> g(lock_);
  archive_connected_ = connected;
  archive_address_ = address;
  archive_port_ = port;
  archive_stamp_ = stamp;
}

void Sim_Queries::add_ldap_server(const std::string& host, std::int32_t port, std::int32_t encryption) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT INTO q_ldap_servers (host, port, encryption) VALUES (?, ?, ?)");
  bind_text(st, 1, host);
  sqlite3_bind_int(st.s, 2, port);
  sqlite3_bind_int(st.s, 3, encryption);
  step_done(db_, st);
}

void Sim_Queries::add_campaign(const Campaign& c) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // The values go by the table's column order. A campaign with the same numeric id is replaced as
  // a whole, its state included.
  prepare(db_, st, "INSERT OR REPLACE INTO q_campaigns VALUES (?, ?, ?, ?, ?, ?)");
  bind_text(st, 1, c.numeric_id);
  sqlite3_bind_int(st.s, 2, c.template_db);
  bind_text(st, 3, c.note);
  sqlite3_bind_int(st.s, 4, c.state);
  sqlite3_bind_int(st.s, 5, c.initiator_db);
  sqlite3_bind_int(st.s, 6, c.silent ? 1 : 0);
  step_done(db_, st);
}

std::int32_t Sim_Queries::campaign_state(const std::string& numeric_id) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT state FROM q_campaigns WHERE numeric_id = ?");
  bind_text(st, 1, numeric_id);
  // -1 stands for an unknown campaign, and campaign_command takes any negative state that way.
  return sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : -1;
}

std::string Sim_Queries::next_campaign_id() {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // The ids are stored as text and compared as numbers here: "7" and "12" give 13, where a text
  // comparison would pick "7" as the largest. An empty table gives 1.
  prepare(db_, st, "SELECT COALESCE(MAX(CAST(numeric_id AS INTEGER)), 0) + 1 FROM q_campaigns");
  return std::to_string(sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 1);
}

void Sim_Queries::add_campaign_records(const std::string& numeric_id, const std::vector<std::string>& numbers) {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN");
  try {
    Sim_Stmt st;
    // The subquery continues the numbering of that campaign: after three records, two more get 4
    // and 5. It sees the rows already inserted in this transaction, so each pass of the loop moves
    // on by one.
    prepare(db_, st, "INSERT INTO q_campaign_records VALUES (?1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM q_campaign_records WHERE numeric_id = ?1), ?2)");
    for (const std::string& n : numbers) {
      // Needed from the second number on, since SQLite rejects a binding on a statement that has
      // run and was not reset.
      sqlite3_reset(st.s);
      bind_text(st, 1, numeric_id);
      bind_text(st, 2, n);
      step_done(db_, st);
    }
    exec("COMMIT");
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
}

std::vector<std::string> Sim_Queries::campaign_records(const std::string& numeric_id) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // seq brings the numbers back in the order they were added.
  prepare(db_, st, "SELECT number FROM q_campaign_records WHERE numeric_id = ? ORDER BY seq");
  bind_text(st, 1, numeric_id);
  std::vector<std::string> out;
  while (sqlite3_step(st.s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
  return out;
}

std::pair<std::uint32_t, std::int32_t> Sim_Queries::last_info_template() {
  std::lock_guard<std::mutex> g(lock_);
  return last_info_template_;
}

void Sim_Queries::add_emps_service(const std::string& type, const std::string& name, const std::string& category) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT INTO q_emps_services (type, name, category) VALUES (?, ?, ?)");
  bind_text(st, 1, type);
  bind_text(st, 2, name);
  bind_text(st, 3, category);
  step_done(db_, st);
}

bool Sim_Queries::emps_user_registered(const std::string& login) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT 1 FROM q_emps_users WHERE login = ?");
  bind_text(st, 1, login);
  return sqlite3_step(st.s) == SQLITE_ROW;
}

void Sim_Queries::push_sip_block(const std::vector<std::uint8_t>& block) {
  std::lock_guard<std::mutex> g(lock_);
  // Blocks queue up whether or not the logger runs; logger_receive hands them out once it does.
  sip_blocks_.push_back(block);
}

void Sim_Queries::push_script_block(const std::vector<std::uint8_t>& block) {
  std::lock_guard<std::mutex> g(lock_);
  script_blocks_.push_back(block);
}

bool Sim_Queries::sip_running() {
  std::lock_guard<std::mutex> g(lock_);
  return sip_running_;
}

bool Sim_Queries::script_running() {
  std::lock_guard<std::mutex> g(lock_);
  return script_running_;
}

std::vector<std::string> Sim_Queries::console_lines() {
  std::lock_guard<std::mutex> g(lock_);
  return console_lines_;
}

// ---- served members ---------------------------------------------------------------------------

void Sim_Queries::smtp_test(email_test_request* req, email_session_info* info) {
  Sim_Smtp_Test t;
  t.address = text_of(req->address);
  t.port = req->port;
  t.protocol = req->protocol;
  t.need_login = req->needLogin;
  t.username = text_of(req->username);
  t.password = text_of(req->password);
  Sim_Smtp_Result r = sim_smtp_test(t);  // outside the lock: it talks to the network
  info->hndl = 0;
  info->code = static_cast<email_result_code>(r.code);
  info->errDescr = XRPC_Strdup(r.text.c_str());
  // Taken only after the network test, so a slow mail server does not hold up the other queries.
  // The text of the latest test is what smtp_status reports.
  std::lock_guard<std::mutex> g(lock_);
  smtp_status_ = r.text;
}

void Sim_Queries::smtp_status(email_session_status* status) {
  std::lock_guard<std::mutex> g(lock_);
  status->errDescr = XRPC_Strdup(smtp_status_.c_str());
}

void Sim_Queries::tts_languages(IPC_TTS_Mgr::t_language_list* list) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT id, code, description, lp_version FROM q_tts_languages ORDER BY id LIMIT 50");
  // The rows are gathered first because SQLite does not tell their number in advance, and the
  // answer's array is allocated in one piece.
  std::vector<IPC_TTS_Mgr::t_language_info> rows;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    IPC_TTS_Mgr::t_language_info li{};
    li.id = sqlite3_column_int(st.s, 0);
    copy_fixed(li.code, column_text(st, 1));
    copy_fixed(li.description, column_text(st, 2));
    copy_fixed(li.version, "1.0");
    // The pack's format version, a number as the system gives it.
    copy_fixed(li.lp_version, std::to_string(sqlite3_column_int(st.s, 3)));
    rows.push_back(li);
  }
  list->items.len = static_cast<xrpc_uint32_t>(rows.size());
  list->items.val = sim_alloc_array<IPC_TTS_Mgr::t_language_info>(rows.size());
  std::copy(rows.begin(), rows.end(), list->items.val);
}

std::int32_t Sim_Queries::unread(TOwnerID* owner) {
  Mailbox m;
  // A missing owner and an unknown mailbox both count as having no unread messages.
  return owner && mailbox(owner_key(*owner), m) ? m.unread : 0;
}

std::int32_t Sim_Queries::reset_mailbox(vm_simple_server_reset* reset) {
  Mailbox m;
  std::string key = owner_key(reset->id_);
  // An unknown mailbox or an unknown kind of reset returns 0 and changes nothing; 1 means the
  // counters were written back. The limits are kept in either case.
  if (!mailbox(key, m)) return 0;
  if (reset->type_ == vmssrt_messages) {
    // Messages, faxes and recordings go; greetings stay.
    m.unread = m.messages = m.seconds = 0;
    m.faxes = m.fax_pages = 0;
  } else if (reset->type_ == vmssrt_greetings) {
    m.greetings = 0;
  } else {
    return 0;
  }
  // mailbox() and set_mailbox() lock on their own, so lock_ must not be held around them.
  set_mailbox(key, m);
  return 1;
}

void Sim_Queries::usage(vm_simple_server_usage_info_request* req, vm_simple_server_usage_info_response* rsp) {
  std::uint32_t n = req->owners_.len;
  rsp->infos_.len = n;
  rsp->infos_.val = sim_alloc_array<vm_simple_server_usage_info_entry>(n);
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // Uses sim_read_mailbox directly and not mailbox(), which would try to take lock_ a second time.
  // The statement is prepared once for all owners.
  prepare(db_, st, kSimMailboxSelect);
  for (std::uint32_t i = 0; i < n; ++i) {
    vm_simple_server_usage_info_entry& e = rsp->infos_.val[i];
    e.owner_ = req->owners_.val[i];
    Mailbox m;
    if (!sim_read_mailbox(st, owner_key(e.owner_), m)) {
      // The answer has one entry for each requested owner, in the same order. An unknown one is
      // marked as an error in its place and does not fail the rest.
      e.body_.res_ = vmssuir_error;
      continue;
    }
    e.body_.res_ = vmssuir_ok;
    vm_simple_server_usage_info& u = e.body_.info_;
    u.messages_count_ = m.messages;
    u.messages_max_ = m.messages_max;
    u.messages_time_ = m.seconds;
    u.messages_time_max_ = m.seconds_max;
    u.faxes_count_ = m.faxes;
    u.faxes_max_ = m.faxes_max;
    u.fax_pages_count_ = m.fax_pages;
    u.fax_pages_max_ = m.fax_pages_max;
  }
}

void Sim_Queries::emps_list_services() {
  // Allocated on the heap because it outlives this call: the posting thread sends it, frees its
  // contents and then deletes it.
  auto* services = new IPC_EMPSAdminListener::TServices;
  IPC_EMPSAdminListener::TServices_Construct(services);
  {
    // The lock covers only the reading and is released before the answer is posted.
    std::lock_guard<std::mutex> g(lock_);
    Sim_Stmt st;
    prepare(db_, st, "SELECT type, name, category FROM q_emps_services ORDER BY seq");
    std::vector<IPC_EMPSAdminListener::TService> rows;
    while (sqlite3_step(st.s) == SQLITE_ROW)
      rows.push_back({XRPC_Strdup(column_text(st, 0).c_str()), XRPC_Strdup(column_text(st, 1).c_str()),
                      XRPC_Strdup(column_text(st, 2).c_str())});
    services->services.len = static_cast<xrpc_uint32_t>(rows.size());
    services->services.val = sim_alloc_array<IPC_EMPSAdminListener::TService>(rows.size());
    std::copy(rows.begin(), rows.end(), services->services.val);
  }
  Velmsim* sim = sim_;
  post_later([sim, services, requester = sim_calling_session()] {
    velmsim_answer_emps_services(*sim, requester, services);
    IPC_EMPSAdminListener::TServices_Free(services);
    delete services;
  });
}

void Sim_Queries::emps_register(IPC_EMPSAdmin::TUserLoginInfo* info) {
  std::string login = text_of(info->Login), password = text_of(info->Password);
  const char* condition = "vedavo-success";
  bool ok = false;
  if (login.empty() || password.empty()) {
    condition = "not-acceptable";
  } else {
    std::lock_guard<std::mutex> g(lock_);
    Sim_Stmt st;
    // A login that exists is ignored by the insert, so its digest stays and cannot be overwritten
    // by registering again.
    prepare(db_, st, "INSERT OR IGNORE INTO q_emps_users VALUES (?, ?)");
    bind_text(st, 1, login);
    bind_text(st, 2, password_digest(login, password));
    step_done(db_, st);
    // The count is 1 for a new account and 0 for an ignored insert. It belongs to the connection's
    // latest change, so it has to be read before lock_ is released.
    ok = sqlite3_changes(db_) == 1;
    if (!ok) condition = "conflict";
  }
  // Posted after the block above has released lock_. The call itself returns nothing, and the
  // client gets the result as an event.
  post_done<IPC_EMPSAdminListener::TUserRegistrationDone>(ok, condition, &velmsim_answer_emps_registration_done,
                                                         &IPC_EMPSAdminListener::TUserRegistrationDone_Free);
}

void Sim_Queries::emps_login(IPC_EMPSAdmin::TUserLoginInfo* info) {
  std::string login = text_of(info->Login), password = text_of(info->Password);
  const char* condition = "vedavo-success";
  bool ok = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    Sim_Stmt st;
    prepare(db_, st, "SELECT digest FROM q_emps_users WHERE login = ?");
    bind_text(st, 1, login);
    // Three outcomes: no such login, a digest that differs, or success. The password is never
    // compared directly, only the digest built from it.
    if (sqlite3_step(st.s) != SQLITE_ROW)
      condition = "registration-required";
    else if (column_text(st, 0) != password_digest(login, password))
      condition = "not-authorized";
    else
      ok = true;
  }
  post_done<IPC_EMPSAdminListener::TUserLoginDone>(ok, condition, &velmsim_answer_emps_login_done,
                                                  &IPC_EMPSAdminListener::TUserLoginDone_Free);
}

void Sim_Queries::console(IPC_AdminConsole::TRequest* req, IPC_AdminConsole::TResponse* rsp) {
  std::string line = text_of(req->Txt);
  // Only the first word selects the command and the rest is ignored, so "sessions now" answers
  // like "sessions". A blank line gives an empty command and an empty answer.
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string answer;
  if (command == "help") {
    answer = "help - this list\nversion - the software version\nsessions - the number of active sessions";
  } else if (command == "version") {
    answer = sim_->model().software_version();
  } else if (command == "sessions") {
    std::lock_guard<std::mutex> g(lock_);
    Sim_Stmt st;
    prepare(db_, st, "SELECT COUNT(*) FROM q_sessions");
    sqlite3_step(st.s);
    answer = std::to_string(sqlite3_column_int(st.s, 0)) + " active sessions";
  } else if (command.empty()) {
    answer = "";
  } else {
    answer = "Unknown command: " + command;
  }
  {
    // Every line is kept, unknown and blank ones too. The lock is taken separately here because
    // the sessions branch has already held and released it.
    std::lock_guard<std::mutex> g(lock_);
    console_lines_.push_back(line);
  }
  rsp->Txt = XRPC_Strdup(answer.c_str());
}

void Sim_Queries::sessions(IPC_CdrSessionView::SvNotificationType type, IPC_CdrSessionView::SvNotification* out) {
  using namespace IPC_CdrSessionView;
  std::lock_guard<std::mutex> g(lock_);
  struct Row {
    std::int32_t id;
    bool deleted;
  };
  // The ids are read into a list first, which closes the select before the delete below and before
  // each session is looked up.
  std::vector<Row> rows;
  if (type == SV_INCREMENTAL) {
    Sim_Stmt st;
    prepare(db_, st, "SELECT id, deleted FROM q_session_changes ORDER BY seq");
    while (sqlite3_step(st.s) == SQLITE_ROW) rows.push_back({sqlite3_column_int(st.s, 0), sqlite3_column_int(st.s, 1) != 0});
  } else {
    Sim_Stmt st;
    prepare(db_, st, "SELECT id FROM q_sessions ORDER BY id");
    while (sqlite3_step(st.s) == SQLITE_ROW) rows.push_back({sqlite3_column_int(st.s, 0), false});
  }
  // Cleared for both kinds of read. A full list already contains the effect of the noted changes,
  // so keeping them would report them again at the next incremental read.
  exec("DELETE FROM q_session_changes");
  out->type = type == SV_INCREMENTAL ? SV_INCREMENTAL : SV_FULL;
  out->updates.len = static_cast<xrpc_uint32_t>(rows.size());
  out->updates.val = sim_alloc_array<SvSessionUpdate>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SvSessionUpdate& u = out->updates.val[i];
    if (rows[i].deleted) {
      u.operation = SV_OP_DEL;
      u.deletedSession.sessionId = rows[i].id;
      continue;
    }
    u.operation = SV_OP_NEW;
    SvNewSession& s = u.newSession;
    s.sessionId = rows[i].id;
    Sim_Stmt st;
    prepare(db_, st, "SELECT emergency, connected, from_name, from_number, to_name, to_number "
                     "FROM q_sessions WHERE id = ?");
    sqlite3_bind_int(st.s, 1, rows[i].id);
    // Happens when a session was opened and closed between two reads. Session 7 then has two log
    // entries; both find no row and both are reported as deletions.
    if (sqlite3_step(st.s) != SQLITE_ROW) {
      u.operation = SV_OP_DEL;  // closed since the change was noted
      u.deletedSession.sessionId = rows[i].id;
      continue;
    }
    s.isEmergency = sqlite3_column_int(st.s, 0) != 0;
    s.connectTimestamp = sqlite3_column_int(st.s, 1);
    copy_fixed(s.originatingMember.name, column_text(st, 2));
    copy_fixed(s.originatingMember.partyNo, column_text(st, 3));
    copy_fixed(s.originatingMember.extension, column_text(st, 3));
    copy_fixed(s.terminatingMember.name, column_text(st, 4));
    copy_fixed(s.terminatingMember.partyNo, column_text(st, 5));
    copy_fixed(s.terminatingMember.extension, column_text(st, 5));
    // The party numbers above double as extensions, and neither party is tied to a user: -1 stands
    // in the place of a database id.
    s.originatingMember.userId = {0, -1};
    s.terminatingMember.userId = {0, -1};
    // Session control addresses a session by its calling party's leg, which carries the id.
    s.originatingMember.legId = rows[i].id;
    // The other leg gets the negative id, so the two legs of a session differ.
    s.terminatingMember.legId = -rows[i].id;
    s.originatingMember.startTime = s.terminatingMember.startTime = s.connectTimestamp;
  }
}

bool Sim_Queries::emergency() {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT 1 FROM q_sessions WHERE emergency <> 0 LIMIT 1");
  return sqlite3_step(st.s) == SQLITE_ROW;
}

void Sim_Queries::clients(IPC_AUI2CG::t_active_client_list* out) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT account, agent, version, platform, ip, port, client_type, seq, account_id, location_id, "
          "connected FROM q_clients ORDER BY seq");
  std::vector<IPC_AUI2CG::t_active_client> rows;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    IPC_AUI2CG::t_active_client c{};
    const int account = sqlite3_column_int(st.s, 8);
    // A client stored without an account id is given its row number, so it still has an id of its
    // own kind in the list.
    c.account_id = {0, account != 0 ? account : sqlite3_column_int(st.s, 7)};
    // The texts are cut before they are copied, 48 bytes for the account and 255 for the others.
    c.account_name = XRPC_Strdup(column_text(st, 0).substr(0, 48).c_str());
    c.agent_name = XRPC_Strdup(column_text(st, 1).substr(0, 255).c_str());
    c.agent_version = XRPC_Strdup(column_text(st, 2).substr(0, 255).c_str());
    c.platform = XRPC_Strdup(column_text(st, 3).substr(0, 255).c_str());
    c.client_type = static_cast<ClientType>(sqlite3_column_int(st.s, 6));
    const std::int64_t connected = sqlite3_column_int64(st.s, 10);
    c.gmt_connect_time = static_cast<std::uint32_t>(connected != 0 ? connected : std::int64_t(std::time(nullptr)));
    c.ip.addr.version = 4;
    // The counterpart of the 64-bit binding in add_client: the full unsigned range comes back
    // unchanged.
    c.ip.addr.ip4 = static_cast<std::uint32_t>(sqlite3_column_int64(st.s, 4));
    c.ip.port = static_cast<std::uint16_t>(sqlite3_column_int(st.s, 5));
    c.location_id = {0, sqlite3_column_int(st.s, 9)};
    rows.push_back(c);
  }
  out->list.len = static_cast<xrpc_uint32_t>(rows.size());
  out->list.val = sim_alloc_array<IPC_AUI2CG::t_active_client>(rows.size());
  std::copy(rows.begin(), rows.end(), out->list.val);
}

void Sim_Queries::archive_status(IPC_DA_External::t_da_status* out) {
  // All the values are read under one lock, so they come from the same set_archive_status call.
  std::lock_guard<std::mutex> g(lock_);
  out->last_known_addr.addr.version = 4;
  out->last_known_addr.addr.ip4 = archive_address_;
  out->last_known_addr.port = archive_port_;
  out->last_timestamp = archive_stamp_;
  out->connected = archive_connected_;
}

void Sim_Queries::ldap_verify(config_test_req* req, connect_status* out) {
  Sim_Ldap_Test t;
  t.host = text_of(req->srv.host);
  t.port = req->srv.port;
  t.encryption = req->srv.encryption;
  t.timeout_s = req->srv.timeout;
  t.search_base = text_of(req->search_base);
  t.account = text_of(req->account_name);
  t.password = text_of(req->account_passwd);
  // Tested at once in the calling thread, which waits for the result. Neither the store nor the
  // worker's saved states are touched, so trying out a configuration does not affect ldap_status.
  Sim_Ldap_Result r = sim_ldap_test(t);
  out->success = r.success;
  out->ldap_error_code = r.code;
  out->ldap_error_str = XRPC_Strdup(r.text.c_str());
}

// The stored authentication servers, then those a test added.
std::vector<Sim_Queries::LdapServer> Sim_Queries::ldap_servers() {
  std::vector<LdapServer> servers;
  X_Settings_TLDAPClientSettings stored;
  std::memset(static_cast<void*>(&stored), 0, sizeof stored);
  try {
    sim_->config().read(Settings_config_module, inst_Settings_ldap_client, &stored, xdr_X_Settings_TLDAPClientSettings);
    const auto& srv = stored.val_.auth.val_.srv.dynamic_array;
    for (std::uint32_t i = 0; i < srv.len; ++i) {
      const Settings_TLDAPClientConnect& c = srv.val[i].val_;
      LdapServer s;
      s.host = c.host.val_ ? c.host.val_ : "";
      s.port = c.port.val_;
      // ssl goes first, so a server with both flags set is tested with 1. 2 stands for StartTLS
      // alone and 0 for neither.
      s.encryption = c.ssl.val_ ? 1 : c.StartTLS.val_ ? 2 : 0;
      s.timeout_s = 2;
      servers.push_back(s);
    }
  } catch (...) {
    // Nothing stored yet.
  }
  // Outside the try block, so that what was decoded before an exception is freed as well.
  XDR_Free_Safe(&stored, xdr_X_Settings_TLDAPClientSettings);
  // Taken only for the table, after the configuration has been read.
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT host, port, encryption FROM q_ldap_servers ORDER BY seq");
  while (sqlite3_step(st.s) == SQLITE_ROW)
    servers.push_back({column_text(st, 0), sqlite3_column_int(st.s, 1), sqlite3_column_int(st.s, 2), 2});
  return servers;
}

void Sim_Queries::ldap_checker() {
  // The worker's loop: it copies the wanted list, tests every server without the lock, then stores
  // all results together. ldap_status can thus read the previous round's results while a slow
  // server is being tested.
  std::unique_lock<std::mutex> g(ldap_lock_);
  while (!ldap_stop_) {
    const std::vector<LdapServer> wanted = ldap_wanted_;
    g.unlock();
    std::vector<LdapState> states;
    for (const LdapServer& s : wanted) {
      Sim_Ldap_Test t;
      t.host = s.host;
      t.port = s.port;
      t.encryption = s.encryption;
      t.timeout_s = s.timeout_s;
      const Sim_Ldap_Result r = sim_ldap_test(t);
      states.push_back({s, r.success, r.code, r.text});
    }
    g.lock();
    ldap_states_ = std::move(states);
    // Wakes the callers that wait in ldap_status for a server's first result.
    ldap_done_.notify_all();
    // A list that changed during the tests is taken up at once, without the pause. Otherwise the
    // round repeats after 5 seconds, or sooner when ldap_status or the destructor signals.
    if (ldap_wanted_ == wanted) ldap_wake_.wait_for(g, std::chrono::seconds(5));
  }
}

// Answers with the last results; a server not tested yet is waited for, 2 s at most in all, and
// then reported as not checked.
void Sim_Queries::ldap_status(auth_connect_status* out) {
  // Read before ldap_lock_ is taken, because it goes to the configuration and takes lock_; the two
  // locks are never held together here.
  const std::vector<LdapServer> servers = ldap_servers();
  std::vector<LdapState> states;
  {
    std::unique_lock<std::mutex> g(ldap_lock_);
    // The worker is woken only for a changed list, so frequent status queries do not cause extra
    // tests.
    if (!(ldap_wanted_ == servers)) {
      ldap_wanted_ = servers;
      ldap_wake_.notify_all();
    }
    // The worker starts with the first status query. It cannot read the wanted list before the
    // wait below releases ldap_lock_.
    if (!ldap_thread_.joinable()) ldap_thread_ = std::thread([this] { ldap_checker(); });
    auto known = [&](const LdapServer& s) {
      return std::find_if(ldap_states_.begin(), ldap_states_.end(), [&](const LdapState& x) { return x.server == s; });
    };
    // Servers with a known result do not delay the answer, even if that result is some seconds
    // old, and an empty list returns at once.
    ldap_done_.wait_for(g, std::chrono::seconds(2), [&] {
      return std::all_of(servers.begin(), servers.end(), [&](const LdapServer& s) { return known(s) != ldap_states_.end(); });
    });
    for (const LdapServer& s : servers) {
      auto k = known(s);
      // A server without a result after the wait gets a state holding just its settings and the
      // default outcome, so the two answer arrays keep equal length and order.
      states.push_back(k != ldap_states_.end() ? *k : LdapState{s});
    }
  }
  std::size_t n = states.size();
  out->srv.len = out->status.len = static_cast<xrpc_uint32_t>(n);
  out->srv.val = sim_alloc_array<connect_descr>(n);
  out->status.val = sim_alloc_array<connect_status>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const LdapState& st = states[i];
    out->srv.val[i].host = XRPC_Strdup(st.server.host.c_str());
    out->srv.val[i].port = st.server.port;
    out->srv.val[i].encryption = static_cast<channel_encryption>(st.server.encryption);
    out->srv.val[i].timeout = st.server.timeout_s;
    out->status.val[i].success = st.success;
    out->status.val[i].ldap_error_code = st.code;
    out->status.val[i].ldap_error_str = XRPC_Strdup(st.text.c_str());
  }
}

void Sim_Queries::campaign_info(oc_campaigninfo_request* req, oc_campaigninfo_response* out) {
  std::lock_guard<std::mutex> g(lock_);
  // Kept so that last_info_template() can show which template the latest request named.
  last_info_template_ = {req->template_id.boxID, req->template_id.dbID};
  Sim_Stmt st;
  prepare(db_, st,
          "SELECT numeric_id, template_db, note, state, initiator_db, silent FROM q_campaigns WHERE ?1 = -1 OR template_db = ?1 "
          "ORDER BY numeric_id");
  // -1 lists the campaigns of all templates. The list is sorted by text, so "10" comes before "9".
  sqlite3_bind_int(st.s, 1, req->template_id.dbID);
  std::vector<oc_campaigninfo_response_item> rows;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    oc_campaigninfo_response_item it{};
    it.template_id = {0, sqlite3_column_int(st.s, 1)};
    copy_fixed(it.numeric_id, column_text(st, 0));
    copy_fixed(it.note, column_text(st, 2));
    it.state = static_cast<outb_campaign_notify_progress_status>(sqlite3_column_int(st.s, 3));
    it.initiator = {0, sqlite3_column_int(st.s, 4)};
    it.silent = sqlite3_column_int(st.s, 5) != 0;
    rows.push_back(it);
  }
  out->item.len = static_cast<xrpc_uint32_t>(rows.size());
  out->item.val = sim_alloc_array<oc_campaigninfo_response_item>(rows.size());
  std::copy(rows.begin(), rows.end(), out->item.val);
}

OC_CommandResultCode Sim_Queries::campaign_command(oc_changestate_request* req, int command) {
  // The id is a fixed-size field that may be filled to its last byte, so the length is bounded by
  // the field and not by a terminator.
  std::string id(req->numeric_id, strnlen(req->numeric_id, sizeof req->numeric_id));
  // campaign_state takes lock_ itself, so it has to be called before the lock below.
  std::int32_t state = campaign_state(id);
  if (state < 0) return OCCRC_ObjectNotFound;
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  if (command == kCmdDestroy) {
    prepare(db_, st, "DELETE FROM q_campaigns WHERE numeric_id = ?");
  } else {
    int from = command == kCmdPause ? kStateActive : kStatePaused;
    // Pause needs an active campaign and resume a paused one, so repeating a command is answered
    // as improper. Destroy works in any state.
    if (state != from) return OCCRC_ImproperCommand;
    // The command's initiator is the one who caused the new state.
    prepare(db_, st, command == kCmdPause ? "UPDATE q_campaigns SET state = 2, initiator_db = ?2 WHERE numeric_id = ?1"
                                          : "UPDATE q_campaigns SET state = 1, initiator_db = ?2 WHERE numeric_id = ?1");
    sqlite3_bind_int(st.s, 2, req->initiator.dbID);
  }
  // ?1 is the campaign in all three statements, which is why this binding can be shared.
  bind_text(st, 1, id);
  step_done(db_, st);
  return OCCRC_CommandAccepted;
}

bool Sim_Queries::logger_switch(bool script, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  (script ? script_running_ : sip_running_) = on;
  return true;
}

void Sim_Queries::logger_receive(bool script, IPC_SIP2UI_DbgLog::t_sip_dbg_data* out) {
  std::lock_guard<std::mutex> g(lock_);
  bool running = script ? script_running_ : sip_running_;
  auto& blocks = script ? script_blocks_ : sip_blocks_;
  // ok tells whether the logger runs, not whether there is data. A stopped logger keeps its
  // blocks, and they are handed out after the next start.
  out->ok = running;
  out->data.len = 0;
  out->data.val = nullptr;
  if (!running || blocks.empty()) return;
  // Everything captured since the last call, whole blocks up to 256 KiB in one answer.
  std::vector<std::uint8_t> b = std::move(blocks.front());
  blocks.pop_front();
  // The first block goes out whatever its size; others join while the total stays within the
  // limit. Blocks of 200, 50 and 10 KiB give an answer of 250, and the last one waits for the next
  // call.
  while (!blocks.empty() && b.size() + blocks.front().size() <= 256 * 1024) {
    b.insert(b.end(), blocks.front().begin(), blocks.front().end());
    blocks.pop_front();
  }
  out->data.len = static_cast<xrpc_uint32_t>(b.size());
  // Asks for at least one byte, so an empty block does not lead to a request for zero bytes.
  out->data.val = static_cast<unsigned char*>(XRPC_Alloc(b.empty() ? 1 : b.size()));
  if (!b.empty()) std::memcpy(out->data.val, b.data(), b.size());
}

void Sim_Queries::end_session(std::int32_t id) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM q_sessions WHERE id = ?");
  sqlite3_bind_int(st.s, 1, id);
  step_done(db_, st);
  // Only a session that existed is logged as closed, so ending it twice gives a single change.
  if (sqlite3_changes(db_) == 1) {
    Sim_Stmt ch;
    prepare(db_, ch, "INSERT INTO q_session_changes (id, deleted) VALUES (?, 1)");
    sqlite3_bind_int(ch.s, 1, id);
    step_done(db_, ch);
  }
}

void Sim_Queries::session_control(TSESC_Message* m) {
  if (m->Body.MsgType != SESC_CLOSE_SESSION) return;
  // The id arrives as the leg id that sessions() gave to the calling party.
  std::int32_t id = static_cast<std::int32_t>(m->Body.CloseSession.Session.Word1);
  std::lock_guard<std::mutex> g(lock_);
  // Noted even if no such session is stored, so closed_sessions() lists every close request
  // received.
  closed_.push_back(id);
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM q_sessions WHERE id = ?");
  sqlite3_bind_int(st.s, 1, id);
  step_done(db_, st);
  if (sqlite3_changes(db_) == 1) {
    Sim_Stmt ch;
    prepare(db_, ch, "INSERT INTO q_session_changes (id, deleted) VALUES (?, 1)");
    sqlite3_bind_int(ch.s, 1, id);
    step_done(db_, ch);
  }
}

// ---- servants ---------------------------------------------------------------------------------

namespace {

// The way from a servant to its data, looked up on each call. Without a registered store it raises
// an error, so the servants can use the result without a null test.
Sim_Queries* q() {
  Sim_Queries* s = sim_current_queries();
  if (!s) throw_internal_error("velmsim", "no simulated system serves this call");
  return s;
}

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

// This and the following servants hold no state, so an instance serves whichever system is current
// when it is called.
class Tts : public IPC_TTS_Mgr::TTS_servant {
 public:
  void GetLanguageList(IPC_TTS_Mgr::t_language_list* r) override { q()->tts_languages(r); }
};
class Vm_Queries : public IPC_ClientGate2VM::VM_AdminQueries_servant {
 public:
  xrpc_int32_t GetNumberOfUnreadMessages(TOwnerID* o) override { return q()->unread(o); }
};
class Vmss : public IPC_VM_SimpleServer::Do_servant {
 public:
  xrpc_int32_t ResetMailbox(vm_simple_server_reset* r) override { return q()->reset_mailbox(r); }
  void GetUsageInfo(vm_simple_server_usage_info_request* a, vm_simple_server_usage_info_response* r) override {
    q()->usage(a, r);
  }
};
class Email_Requests : public IPC_EmailServer::EmailRequest_servant {
 public:
  void SMTPConnectionStatus(email_session_status* r) override { q()->smtp_status(r); }
};
class Email_Sync : public IPC_EmailServer::EmailRequestSync_servant {
 public:
  void SMTPConnectionTest(email_test_request* a, email_session_info* r) override { q()->smtp_test(a, r); }
};
class Emps : public IPC_EMPSAdmin::EMPS_AdminService_servant {
 public:
  void ListServices() override { q()->emps_list_services(); }
  void RegisterUser(IPC_EMPSAdmin::TUserLoginInfo* a) override { q()->emps_register(a); }
  void LoginUser(IPC_EMPSAdmin::TUserLoginInfo* a) override { q()->emps_login(a); }
};
class Console : public IPC_AdminConsole::ICommand_servant {
 public:
  void Inquiry(IPC_AdminConsole::TRequest* a, IPC_AdminConsole::TResponse* r) override { q()->console(a, r); }
};
class Cdr : public IPC_CdrSessionView::CdrSessionViewServer_servant {
 public:
  void GetSessionNotifications(IPC_CdrSessionView::SvNotificationType t,
                               IPC_CdrSessionView::SvNotification* r) override {
    q()->sessions(t, r);
  }
  bool AreThereEmergencySessions() override { return q()->emergency(); }
};
class Activity : public IPC_AUI2CG::Activity_servant {
 public:
  void GetActivityClientList(IPC_AUI2CG::t_active_client_list* r) override { q()->clients(r); }
};
class Archive : public IPC_DA_External::Stat_servant {
 public:
  void GetServiceStatus(IPC_DA_External::t_da_status* r) override { q()->archive_status(r); }
};
class Ldap : public IPC_DBMgrLDAP::Config_servant {
 public:
  void VerifyAuth(config_test_req* a, connect_status* r) override { q()->ldap_verify(a, r); }
  void GetConnectStatus(auth_connect_status* r) override { q()->ldap_status(r); }
};
class Campaigns : public IPC_OutbCampaign::CampaignControl_servant {
 public:
  // The three commands share one method, and the constant tells it which transition to make.
  OC_CommandResultCode Pause(oc_changestate_request* a) override { return q()->campaign_command(a, kCmdPause); }
  OC_CommandResultCode Resume(oc_changestate_request* a) override { return q()->campaign_command(a, kCmdResume); }
  OC_CommandResultCode Destroy(oc_changestate_request* a) override { return q()->campaign_command(a, kCmdDestroy); }
  void Info(oc_campaigninfo_request* a, oc_campaigninfo_response* r) override { q()->campaign_info(a, r); }
};
class Sip_Logger : public IPC_SIP2UI_DbgLog::ISip2UiLogger_servant {
 public:
  // The first argument chooses the log, false for SIP and true for scripts; the second switches it
  // on or off.
  bool Start() override { return q()->logger_switch(false, true); }
  bool Stop() override { return q()->logger_switch(false, false); }
  void Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* r) override { q()->logger_receive(false, r); }
};
class Script_Logger : public IPC_SIP2UI_DbgLog::IVS2_2UiLogger_servant {
 public:
  bool Start() override { return q()->logger_switch(true, true); }
  bool Stop() override { return q()->logger_switch(true, false); }
  void Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* r) override { q()->logger_receive(true, r); }
};
class Session_Control : public IPC_SesCtrl::ISessionControl_servant {
 public:
  void SessionDisconnect(TSESC_Message* m) override { q()->session_control(m); }
};

}  // namespace

IPC_TTS_Mgr::TTS_Mgr_Module_factories sim_queries_tts_factories() {
  // Begins with the module's default factories and replaces only the interface served here. The
  // functions below do the same for their modules.
  auto f = IPC_TTS_Mgr::TTS_Mgr_Module_default_factories();
  f.TTS = make<Tts>;
  return f;
}
IPC_ClientGate2VM::ClientGate2VM_Module_factories sim_queries_vm_factories() {
  auto f = IPC_ClientGate2VM::ClientGate2VM_Module_default_factories();
  f.VM_AdminQueries = make<Vm_Queries>;
  return f;
}
IPC_VM_SimpleServer::VM_SimpleServer_Module_factories sim_queries_vmss_factories() {
  auto f = IPC_VM_SimpleServer::VM_SimpleServer_Module_default_factories();
  f.Do = make<Vmss>;
  return f;
}
IPC_EmailServer::EmailServer_Module_factories sim_queries_email_factories() {
  auto f = IPC_EmailServer::EmailServer_Module_default_factories();
  f.EmailRequest = make<Email_Requests>;
  f.EmailRequestSync = make<Email_Sync>;
  return f;
}
IPC_EMPSAdmin::EMPSAdmin_Module_factories sim_queries_emps_factories() {
  auto f = IPC_EMPSAdmin::EMPSAdmin_Module_default_factories();
  f.EMPS_AdminService = make<Emps>;
  return f;
}
IPC_AdminConsole::AdminConsole_Module_factories sim_queries_console_factories() {
  auto f = IPC_AdminConsole::AdminConsole_Module_default_factories();
  f.ICommand = make<Console>;
  return f;
}
IPC_CdrSessionView::CdrSessionView_Module_factories sim_queries_cdr_factories() {
  auto f = IPC_CdrSessionView::CdrSessionView_Module_default_factories();
  f.CdrSessionViewServer = make<Cdr>;
  return f;
}
IPC_AUI2CG::AUI2CG_Module_factories sim_queries_cg_factories() {
  auto f = IPC_AUI2CG::AUI2CG_Module_default_factories();
  f.Activity = make<Activity>;
  return f;
}
IPC_DA_External::DA_External_Module_factories sim_queries_da_factories() {
  auto f = IPC_DA_External::DA_External_Module_default_factories();
  f.Stat = make<Archive>;
  return f;
}
IPC_DBMgrLDAP::DBMgrLDAP_Module_factories sim_queries_ldap_factories() {
  auto f = IPC_DBMgrLDAP::DBMgrLDAP_Module_default_factories();
  f.Config = make<Ldap>;
  return f;
}
IPC_OutbCampaign::OutbCampaign_Module_factories sim_queries_ocm_factories() {
  auto f = IPC_OutbCampaign::OutbCampaign_Module_default_factories();
  f.CampaignControl = make<Campaigns>;
  return f;
}
IPC_SIP2UI_DbgLog::SIP2UI_DbgLog_Module_factories sim_queries_sip2ui_factories() {
  auto f = IPC_SIP2UI_DbgLog::SIP2UI_DbgLog_Module_default_factories();
  // Both loggers belong to one module, so they are set together; separate functions would each
  // return the other one as a default.
  f.ISip2UiLogger = make<Sip_Logger>;
  f.IVS2_2UiLogger = make<Script_Logger>;
  return f;
}
IPC_SesCtrl::SesCtrl_Module_factories sim_queries_sesctrl_factories() {
  auto f = IPC_SesCtrl::SesCtrl_Module_default_factories();
  f.ISessionControl = make<Session_Control>;
  return f;
}
