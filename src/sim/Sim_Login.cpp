/*
 * Keeps administrator accounts, rights profiles and service logins in an SQLite file, answers the
 * logon and administration calls from them, and notifies logged-in sessions. A store registers
 * itself under its model, and the servants look it up there through sim_current_login(). A
 * successful Login over a tunnel channel records a session name; the posting functions at the end
 * walk those names and reach the clients through upcall(), which caches one channel per session.
 * GetAdminProfileId ties the calling session to its administrator, and ChangeNetAdminPassword
 * relies on that link. Sessions, channels and counters live in memory and do not survive the
 * store.
 */
#include "sim/Sim_Login.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "IPC_AdminUI.h"
#include "IPC_DBLogon_Logon.h"
#include "IPC_DBMgr.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_SysMgmt.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

// check() derives with this constant and does not read the iterations column, so changing it makes
// the hashes already stored stop matching.
constexpr int kIterations = 20000;
// Salt and hash are stored as hex text, so 16 and 32 bytes become 32 and 64 characters; unhex()
// rejects any other length, which ties both sizes to existing files.
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;
// Length of a profile's access string, one digit per right. Shorter input is padded to it, and
// GetAdminProfile fills this many entries of the answer's list.
constexpr int kRights = 80;

// Guards registry(). It is separate from a store's own lock_, because a lookup has to work before
// any store is known.
std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}
// Maps a model to the store serving it. The pointers are not owned: a store enters itself in its
// constructor and takes itself out in its destructor.
std::map<Sim_Model*, Sim_Login_Store*>& registry() {
  static std::map<Sim_Model*, Sim_Login_Store*> r;
  return r;
}

// Writes two lowercase digits per byte, high half first: the byte 175 becomes "af". unhex() reads
// exactly this form.
std::string hex(const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Reverse of hex(): needs exactly 2 * n lowercase digits, so "0f" gives 0 * 16 + 15 = 15 while
// "0F" is refused. On false, out may already be partly written.
bool unhex(const std::string& s, unsigned char* out, std::size_t n) {
  if (s.size() != 2 * n) return false;
  auto v = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    int a = v(s[2 * i]), b = v(s[2 * i + 1]);
    if (a < 0 || b < 0) return false;
    out[i] = static_cast<unsigned char>(a * 16 + b);
  }
  return true;
}

// PBKDF2 with HMAC-SHA256. The salt must have kSaltSize bytes and out room for kHashSize; false
// means OpenSSL could not derive, and out must not be used then.
bool derive(const std::string& password, const unsigned char* salt, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(kSaltSize),
                           kIterations, EVP_sha256(), int(kHashSize), out) == 1;
}

// A bound statement, finalised at scope end.
class Stmt {
 public:
  // Throws when the SQL does not compile, for example against a missing table. Parameters are
  // numbered from 1 in text() and integer(), columns from 0 in col_int() and col_text().
  Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
      throw ESL_Exception("velmsim: SQL error: %s", sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt& text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may bind temporaries such
    // as the result of hex().
    sqlite3_bind_text(s_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& integer(int i, std::int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return sqlite3_step(s_); }
  std::int64_t col_int(int i) { return sqlite3_column_int64(s_, i); }
  // Copies the column, since SQLite's pointer goes stale with the next step or the finalise. A
  // NULL column reads as an empty string.
  std::string col_text(int i) {
    const unsigned char* t = sqlite3_column_text(s_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

}  // namespace

Sim_Login_Store::Sim_Login_Store(const std::string& path, Sim_Model* model) : model_(model) {
  db_.reset(sim_sqlite_open(path, "login store"));
  exec("CREATE TABLE IF NOT EXISTS admin_profiles (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
       "access TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS admin_accounts (id INTEGER PRIMARY KEY, login TEXT NOT NULL "
       "UNIQUE, salt TEXT NOT NULL, hash TEXT NOT NULL, iterations INTEGER NOT NULL, "
       "profile INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS service_logins (type INTEGER PRIMARY KEY, login TEXT, "
       "password TEXT, use_login INTEGER NOT NULL)");
  // Profile 1 grants every right.
  Stmt(db_, "INSERT OR IGNORE INTO admin_profiles (id, name, access) VALUES (1, ?, ?)")
      .text(1, "Administrators")
      .text(2, std::string(kRights, '1'))
      .step();
  // Registration comes last, so a servant cannot find the store before its tables and first
  // profile exist. A later store for the same model takes over the entry.
  std::lock_guard<std::mutex> g(registry_lock());
  registry()[model_] = this;
}

Sim_Login_Store::~Sim_Login_Store() {
  {
    std::lock_guard<std::mutex> g(registry_lock());
    auto it = registry().find(model_);
    // The entry may belong by now to a newer store of the same model; that one has to stay
    // registered.
    if (it != registry().end() && it->second == this) registry().erase(it);
  }
  // The channels close after the store has left the registry, so new lookups no longer reach it
  // while connections are being torn down.
  channels_.clear();
}

void Sim_Login_Store::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The text is copied before sqlite3_free() releases it, because the exception is built
    // afterwards.
    std::string e = err ? err : "";
    sqlite3_free(err);
    throw ESL_Exception("velmsim: SQL error: %s", e.c_str());
  }
}

// Does nothing when the login exists, so a password given on a later start does not replace the
// stored one. Without a password, or with an empty one, a random one is made and kept in
// generated_.
void Sim_Login_Store::ensure_first_admin(const std::optional<std::string>& password, const std::string& login) {
  std::int64_t count = 0;
  {
    // The lock ends with this block because add_admin() takes lock_ itself, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> g(lock_);
    Stmt s(db_, "SELECT COUNT(*) FROM admin_accounts WHERE login = ?");
    s.text(1, login);
    if (s.step() == SQLITE_ROW) count = s.col_int(0);
  }
  if (count > 0) return;
  std::string pw;
  if (password && !password->empty()) {
    pw = *password;
  } else {
    // 12 random bytes give a password of 24 hex characters.
    unsigned char r[12];
    if (RAND_bytes(r, sizeof r) != 1) throw ESL_Exception("%s", "velmsim: no random bytes");
    pw = hex(r, sizeof r);
    generated_ = pw;
  }
  // The account gets profile 1, which the constructor made sure exists.
  add_admin(login, pw, 1);
  OPENSSL_cleanse(pw.data(), pw.size());
}

// Returns false when the login is already taken, leaving that account as it was; throws when no
// salt or hash can be made. The profile id is stored without checking that such a profile exists.
bool Sim_Login_Store::add_admin(const std::string& login, const std::string& password,
                                std::int32_t profile) {
  unsigned char salt[kSaltSize], hash[kHashSize];
  // The derivation is slow on purpose, so it runs before lock_ is taken and does not hold up other
  // calls.
  if (RAND_bytes(salt, sizeof salt) != 1 || !derive(password, salt, hash))
    throw ESL_Exception("%s", "velmsim: cannot derive the password hash");
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_,
         "INSERT OR IGNORE INTO admin_accounts (login, salt, hash, iterations, profile) VALUES "
         "(?, ?, ?, ?, ?)");
  s.text(1, login).text(2, hex(salt, sizeof salt)).text(3, hex(hash, sizeof hash));
  s.integer(4, kIterations).integer(5, profile);
  if (s.step() != SQLITE_DONE) return false;
  // INSERT OR IGNORE also ends with SQLITE_DONE when the login exists; the change count tells the
  // cases apart, 1 for a new row and 0 for a skipped one.
  return sqlite3_changes(db_) == 1;
}

// Reads the account under lock_, then derives and compares without it. Either output pointer may
// be null, and both targets stay untouched on a refusal.
Sim_Login_Store::Verdict Sim_Login_Store::check(const std::string& login,
                                                const std::string& password,
                                                std::int32_t* user_id, std::int32_t* profile_id) {
  std::string salt_hex, hash_hex;
  std::int64_t id = -1, profile = -1;
  {
    std::lock_guard<std::mutex> g(lock_);
    Stmt s(db_, "SELECT id, salt, hash, profile FROM admin_accounts WHERE login = ?");
    s.text(1, login);
    if (s.step() == SQLITE_ROW) {
      id = s.col_int(0);
      salt_hex = s.col_text(1);
      hash_hex = s.col_text(2);
      profile = s.col_int(3);
    }
  }
  unsigned char salt[kSaltSize] = {}, want[kHashSize] = {}, have[kHashSize];
  // A row whose salt or hash does not decode counts as unknown, so a damaged account is refused
  // instead of being compared with half-filled buffers.
  bool known = id >= 0 && unhex(salt_hex, salt, sizeof salt) && unhex(hash_hex, want, sizeof want);
  // An unknown user costs the same derivation as a known one.
  if (!derive(password, salt, have)) return LOGIN_REFUSED;
  // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike memcmp.
  if (!known || CRYPTO_memcmp(have, want, kHashSize) != 0) return LOGIN_REFUSED;
  if (user_id) *user_id = std::int32_t(id);
  if (profile_id) *profile_id = std::int32_t(profile);
  return LOGIN_OK;
}

namespace {

// One digit per right section (0 no, 1 yes, 2 view), at most one per right.
bool valid_access(const std::string& access) {
  if (access.size() > std::size_t(kRights)) return false;
  for (char c : access)
    if (c < '0' || c > '2') return false;
  return true;
}

}  // namespace

// Creates the profile or overwrites the one with this id, without the name and default-profile
// rules that add_profile() and update_profile() apply.
bool Sim_Login_Store::set_profile(std::int32_t id, const std::string& name,
                                  const std::string& access) {
  if (!valid_access(access)) return false;
  // Rights that were not given become 0: "12" is stored as 1, 2 and then 78 zeros. valid_access()
  // has to come first, or the subtraction would wrap for a string longer than kRights.
  std::string full = access + std::string(std::size_t(kRights) - access.size(), '0');
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_, "INSERT OR REPLACE INTO admin_profiles (id, name, access) VALUES (?, ?, ?)");
  s.integer(1, id).text(2, name).text(3, full);
  return s.step() == SQLITE_DONE;
}

// Returns false for an unknown id and leaves both outputs alone.
bool Sim_Login_Store::profile(std::int32_t id, std::string* name,
                              std::vector<std::int32_t>* access) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_, "SELECT name, access FROM admin_profiles WHERE id = ?");
  s.integer(1, id);
  if (s.step() != SQLITE_ROW) return false;
  *name = s.col_text(0);
  std::string a = s.col_text(1);
  // The result has kRights entries even if the stored string is shorter, which lets
  // GetAdminProfile index it without checking.
  access->assign(kRights, 0);
  for (int i = 0; i < kRights && i < int(a.size()); ++i) (*access)[i] = a[i] - '0';
  return true;
}

std::vector<std::int32_t> Sim_Login_Store::profile_ids() {
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_, "SELECT id FROM admin_profiles ORDER BY id");
  std::vector<std::int32_t> out;
  while (s.step() == SQLITE_ROW) out.push_back(std::int32_t(s.col_int(0)));
  return out;
}

// Checks the name, then the access string, then whether the name is taken; *id is set on OK_DB
// alone.
std::int32_t Sim_Login_Store::add_profile(const std::string& name, const std::string& access,
                                          std::int32_t* id) {
  if (name.empty()) return NonNullViolation;
  if (!valid_access(access)) return InvalidRequest;
  std::lock_guard<std::mutex> g(lock_);
  // The table has no unique constraint on name, so this query enforces it. It shares one lock_
  // section with the insert, so two calls on this store cannot both find the name free.
  Stmt taken(db_, "SELECT 1 FROM admin_profiles WHERE name = ?");
  taken.text(1, name);
  if (taken.step() == SQLITE_ROW) return UniqueIDInUse;
  Stmt s(db_, "INSERT INTO admin_profiles (name, access) VALUES (?, ?)");
  s.text(1, name).text(2, access + std::string(std::size_t(kRights) - access.size(), '0'));
  if (s.step() != SQLITE_DONE) return UnknownDBError;
  *id = std::int32_t(sqlite3_last_insert_rowid(db_));
  return OK_DB;
}

// Replaces name and access together. Unlike set_profile(), it does not create a missing profile
// but answers NotFound.
std::int32_t Sim_Login_Store::update_profile(std::int32_t id, const std::string& name,
                                             const std::string& access) {
  if (name.empty()) return NonNullViolation;
  if (!valid_access(access)) return InvalidRequest;
  std::lock_guard<std::mutex> g(lock_);
  Stmt old(db_, "SELECT name FROM admin_profiles WHERE id = ?");
  old.integer(1, id);
  if (old.step() != SQLITE_ROW) return NotFound;
  // Profile 1 must keep its name, though its access string may change here.
  if (id == 1 && old.col_text(0) != name) return NoRenameOnDefaultProfile;
  // The profile's own row is left out of the search, so saving it under an unchanged name is not a
  // clash.
  Stmt taken(db_, "SELECT 1 FROM admin_profiles WHERE name = ? AND id <> ?");
  taken.text(1, name).integer(2, id);
  if (taken.step() == SQLITE_ROW) return UniqueIDInUse;
  Stmt s(db_, "UPDATE admin_profiles SET name = ?, access = ? WHERE id = ?");
  s.text(1, name).text(2, access + std::string(std::size_t(kRights) - access.size(), '0')).integer(3, id);
  return s.step() == SQLITE_DONE ? OK_DB : UnknownDBError;
}

std::int32_t Sim_Login_Store::delete_profile(std::int32_t id) {
  // Profile 1 is refused before any query, since ensure_first_admin() assigns it to the first
  // account.
  if (id == 1) return NoDeleteOnDefaultProfile;
  std::lock_guard<std::mutex> g(lock_);
  Stmt have(db_, "SELECT 1 FROM admin_profiles WHERE id = ?");
  have.integer(1, id);
  if (have.step() != SQLITE_ROW) return NotFound;
  // A profile that an account still refers to stays; the tables declare no foreign key, so this
  // query is what prevents dangling profile ids.
  Stmt used(db_, "SELECT 1 FROM admin_accounts WHERE profile = ?");
  used.integer(1, id);
  if (used.step() == SQLITE_ROW) return ProfileInUse;
  Stmt s(db_, "DELETE FROM admin_profiles WHERE id = ?");
  s.integer(1, id);
  return s.step() == SQLITE_DONE ? OK_DB : UnknownDBError;
}

// Replaces the whole row of this type, so a caller that wants to keep the use flag has to read it
// first, as ChangeLoginData does.
bool Sim_Login_Store::set_service_login(std::int32_t type, const std::string& login,
                                        const std::string& password, bool use) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_,
         "INSERT OR REPLACE INTO service_logins (type, login, password, use_login) VALUES "
         "(?, ?, ?, ?)");
  s.integer(1, type).text(2, login).text(3, password).integer(4, use ? 1 : 0);
  return s.step() == SQLITE_DONE;
}

// Returns false and leaves the outputs unchanged when nothing is stored for the type; callers rely
// on that by presetting them.
bool Sim_Login_Store::service_login(std::int32_t type, std::string* login, std::string* password,
                                    bool* use) {
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_, "SELECT login, password, use_login FROM service_logins WHERE type = ?");
  s.integer(1, type);
  if (s.step() != SQLITE_ROW) return false;
  *login = s.col_text(0);
  *password = s.col_text(1);
  *use = s.col_int(2) != 0;
  return true;
}

void Sim_Login_Store::add_session(const std::string& tunnel_name) {
  std::lock_guard<std::mutex> g(lock_);
  // Names stay unique, in order of first login, so a client that logs in twice over one tunnel
  // gets a notification once.
  for (const auto& s : sessions_)
    if (s == tunnel_name) return;
  sessions_.push_back(tunnel_name);
}

void Sim_Login_Store::set_session_admin(const std::string& tunnel_name, const std::string& login) {
  std::lock_guard<std::mutex> g(lock_);
  session_admins_[tunnel_name] = login;
}

// Exact match on the session name; an empty string means that no administrator is tied to it.
std::string Sim_Login_Store::session_admin(const std::string& tunnel_name) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = session_admins_.find(tunnel_name);
  return it == session_admins_.end() ? std::string() : it->second;
}

// Also finds the administrator when the login was tied to another channel of the same tunnel.
// tunnel_of turns a channel handle into an identity that is merely compared, not dereferenced.
std::string Sim_Login_Store::session_admin(const std::string& session,
                                           const std::function<const void*(std::int32_t)>& tunnel_of) {
  const std::string prefix = "reverse:handle:";
  auto tunnel = [&](const std::string& name) -> const void* {
    // Names without the prefix have no handle and match no tunnel; "reverse:handle:7" asks
    // tunnel_of for 7.
    if (!tunnel_of || name.rfind(prefix, 0) != 0) return nullptr;
    return tunnel_of(std::atoi(name.c_str() + prefix.size()));
  };
  std::map<std::string, std::string> admins;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = session_admins_.find(session);
    if (it != session_admins_.end()) return it->second;
    // The map is copied so that tunnel_of runs without lock_ held and may take locks of its own.
    admins = session_admins_;
  }
  const void* mine = tunnel(session);
  if (!mine) return std::string();
  for (const auto& [name, login] : admins)
    if (tunnel(name) == mine) return login;
  return std::string();
}

// Stores a fresh salt along with the new hash. False means that no account has this login, as the
// update then changes 0 rows.
bool Sim_Login_Store::set_password(const std::string& login, const std::string& password) {
  unsigned char salt[kSaltSize], hash[kHashSize];
  if (RAND_bytes(salt, sizeof salt) != 1 || !derive(password, salt, hash))
    throw ESL_Exception("%s", "velmsim: cannot derive the password hash");
  std::lock_guard<std::mutex> g(lock_);
  Stmt s(db_, "UPDATE admin_accounts SET salt = ?, hash = ?, iterations = ? WHERE login = ?");
  s.text(1, hex(salt, sizeof salt)).text(2, hex(hash, sizeof hash)).integer(3, kIterations).text(4, login);
  if (s.step() != SQLITE_DONE) return false;
  return sqlite3_changes(db_) == 1;
}

std::vector<std::string> Sim_Login_Store::sessions() {
  std::lock_guard<std::mutex> g(lock_);
  return sessions_;
}

// Both arguments are ignored; the store counts registrations, including repeated ones from one
// program.
void Sim_Login_Store::register_ui(std::uint32_t, const std::string&) {
  std::lock_guard<std::mutex> g(lock_);
  ++registered_;
}

std::size_t Sim_Login_Store::registered_uis() {
  std::lock_guard<std::mutex> g(lock_);
  return registered_;
}

void Sim_Login_Store::note_logout(std::uint32_t value) {
  std::lock_guard<std::mutex> g(lock_);
  logouts_.push_back(value);
}

std::vector<std::uint32_t> Sim_Login_Store::logouts() {
  std::lock_guard<std::mutex> g(lock_);
  return logouts_;
}

// Returns the session's cached channel or opens one, and null if opening fails. *opened is true
// just for a channel made by this call, which is how upcall() tells a fresh failure from a stale
// connection. The store keeps ownership. open runs with lock_ held, so it must not call back into
// the store.
XRPC_Client_Connection* Sim_Login_Store::session_channel(const std::string& tunnel_name,
                                                         Channel_Opener open, void* context, bool* opened) {
  std::lock_guard<std::mutex> g(lock_);
  if (opened) *opened = false;
  auto it = channels_.find(tunnel_name);
  if (it != channels_.end()) return it->second.get();
  try {
    // The suffix goes to the opener but not into the cache key: "reverse:handle:5" opens
    // "reverse:handle:5;app:AT_ADMIN_UI" and is cached under the plain name.
    auto c = open(context, tunnel_name + ";app:AT_ADMIN_UI");
    XRPC_Client_Connection* p = c.get();
    channels_[tunnel_name] = std::move(c);
    if (opened) *opened = true;
    return p;
  } catch (const ESL_Exception&) {
    return nullptr;
  }
}

// Runs call on the session's channel and returns whether it got through. A cached channel that
// fails is discarded and the loop opens a new one; if that fails too, the session is dropped. So
// call may run more than once for one notification and must tolerate it. Exceptions other than
// ESL_Exception pass through to the caller.
bool Sim_Login_Store::upcall(const std::string& tunnel_name, Channel_Opener open, void* context,
                             const std::function<void(XRPC_Client_Connection*)>& call) {
  for (;;) {
    bool opened = false;
    XRPC_Client_Connection* c = session_channel(tunnel_name, open, context, &opened);
    try {
      if (!c) throw ESL_Exception("%s", "no channel");
      call(c);
      return true;
    } catch (const ESL_Exception&) {
      // No channel, or one opened just now that failed, means the client is gone; retrying could
      // loop forever.
      if (!c || opened) {
        drop_session(tunnel_name);
        return false;
      }
      // Declared before the guard so that it is destroyed after it: the connection closes once
      // lock_ is free.
      std::unique_ptr<XRPC_Client_Connection> gone;
      std::lock_guard<std::mutex> g(lock_);
      auto it = channels_.find(tunnel_name);
      // Another thread may have replaced the channel meanwhile; comparing the pointer keeps its
      // newer one in the cache.
      if (it != channels_.end() && it->second.get() == c) {
        gone = std::move(it->second);
        channels_.erase(it);
      }
    }
  }
}

// Forgets the session and its channel; it gets no further notifications until the next Login over
// that tunnel. An unknown name is harmless.
void Sim_Login_Store::drop_session(const std::string& tunnel_name) {
  // Outlives the guard declared after it, so closing the connection does not happen under lock_.
  std::unique_ptr<XRPC_Client_Connection> gone;
  std::lock_guard<std::mutex> g(lock_);
  auto it = channels_.find(tunnel_name);
  if (it != channels_.end()) {
    gone = std::move(it->second);
    channels_.erase(it);
  }
  for (auto s = sessions_.begin(); s != sessions_.end(); ++s)
    if (*s == tunnel_name) {
      sessions_.erase(s);
      // The erase invalidates the iterator, and add_session() keeps names unique, so the search
      // ends here.
      break;
    }
}

// Null when the current model has no registered store. The pointer is not owned and is valid as
// long as that store lives.
Sim_Login_Store* sim_current_login() {
  Sim_Model* m = sim_current_model();
  std::lock_guard<std::mutex> g(registry_lock());
  auto it = registry().find(m);
  return it == registry().end() ? nullptr : it->second;
}

// ---- servants ---------------------------------------------------------------------------------

namespace {

// Variant for the servants that raises an internal error instead of returning null. Calls that
// need no data, such as Ping, use it just to fail when no store is there.
Sim_Login_Store* store() {
  Sim_Login_Store* s = sim_current_login();
  if (!s) throw_internal_error("velmsim", "no login store serves this call");
  return s;
}

// The response owns its text, so the previous one is released and a copy is put in its place.
void set_error(LoginResponse* r, const char* text) {
  XRPC_Free(r->error);
  r->error = XRPC_Strdup(text);
}

class Logon_Servant : public IPC_DBLogon::Logon {
 public:
  // Fills the answer with "no user" values first, so a declined login carries id -1 and cookie 0.
  void Login(LoginRequest* req, LoginResponse* r) override {
    Sim_Login_Store* s = store();
    std::int32_t user = -1;
    r->cookie = 0;
    r->asynchronous = 0;
    r->authenticated.boxID = 0;
    r->authenticated.dbID = -1;
    std::string login = req->login ? req->login : "";
    // Unknown users and wrong passwords get the same answer.
    if (s->check(login, req->password ? req->password : "", &user, nullptr) !=
        Sim_Login_Store::LOGIN_OK) {
      r->response = LoginResponseDeclined;
      r->detailed = Login_InvalidUserPassword;
      set_error(r, "Invalid user name or password");
      return;
    }
    r->response = LoginResponseOK;
    r->detailed = Login_Ok;
    r->authenticated.dbID = user;
    r->cookie = static_cast<std::uint32_t>(user) * 7919u + 1u;
    set_error(r, "");
    // Upcalls go back through the tunnel that carried the login.
    const t_xrpc_upcall_context* ctx = xrpc_upcall_context();
    // A login that came some other way than over a channel still succeeds but records no session,
    // so it gets no notifications. The name built here is the form session_admin() parses: channel
    // 5 gives "reverse:handle:5".
    if (ctx && ctx->kind == XRPC_UPCALL_CHANNEL && ctx->channel_id >= 0)
      s->add_session("reverse:handle:" + std::to_string(ctx->channel_id));
  }
  // Checks the password again, independently of Login. A refusal raises no error; the caller sees
  // it by the id -1.
  void GetAdminProfileId(LoginRequest* req, DB_ID* id) override {
    std::int32_t profile = -1;
    id->boxID = 0;
    id->dbID = -1;
    const std::string login = req->login ? req->login : "";
    if (store()->check(login, req->password ? req->password : "", nullptr, &profile) ==
        Sim_Login_Store::LOGIN_OK) {
      id->dbID = profile;
      // The data manager's channel of this session acts for this administrator from now on.
      store()->set_session_admin(sim_calling_session(), login);
    }
  }
  void NotifyLogout(xrpc_uint32_t value) override {
    if (Sim_Login_Store* s = store()) s->note_logout(value);
  }
  // Servants are made with new in the factories and end here, so they must not be created on the
  // stack or used after release().
  void release() override { delete this; }
};

class Admin_Servant : public IPC_DBMgr::Admin_servant {
 public:
  void Ping() override { (void)store(); }
  xrpc_uint32_t GetTimeStamp() override {
    (void)store();
    return static_cast<xrpc_uint32_t>(sim_system_clock_now());  // the system's own clock
  }
  void GetErrorMessage(IPC_DBMgr::ErrorMessage* m) override {
    (void)store();
    std::strncpy(m->_message, "velmsim: no description", sizeof m->_message - 1);
  }
  // An unknown id is reported by ProfileID.dbID staying -1, which GetAdminProfileList tests. The
  // position in the access vector is the right's id.
  void GetAdminProfile(DB_ID* id, IPC_DBMgr::AdminProfile* p) override {
    std::string name;
    std::vector<std::int32_t> access;
    p->ProfileID.boxID = 0;
    p->ProfileID.dbID = -1;
    if (!store()->profile(id->dbID, &name, &access)) return;
    p->ProfileID = *id;
    XRPC_Free(p->info.ProfileName);
    p->info.ProfileName = XRPC_Strdup(name.c_str());
    for (int i = 0; i < kRights; ++i) {
      p->info.List[i].RightId = static_cast<IPC_DBMgr::AdminRightType>(i);
      p->info.List[i].AccessType = static_cast<IPC_DBMgr::AdminAccessType>(access[i]);
    }
  }
  void GetAdminProfileList(IPC_DBMgr::AdminProfileList* l) override {
    const std::vector<std::int32_t> ids = store()->profile_ids();
    l->List.len = 0;
    l->List.val = nullptr;
    if (ids.empty()) return;
    l->List.val = sim_alloc_array<IPC_DBMgr::AdminProfile>(ids.size());
    // GetAdminProfile frees the old ProfileName of its target, so the fresh array must hold null
    // pointers rather than leftover bytes.
    std::memset(static_cast<void*>(l->List.val), 0, sizeof(IPC_DBMgr::AdminProfile) * ids.size());
    for (std::int32_t id : ids) {
      DB_ID key{0, id};
      GetAdminProfile(&key, &l->List.val[l->List.len]);
      // A profile deleted since profile_ids() ran comes back with id -1; len does not advance
      // then, and the next profile reuses the slot.
      if (l->List.val[l->List.len].ProfileID.dbID == id) ++l->List.len;
    }
  }
  // Configuration transactions: the configuration store holds them per session.
  void StartTransaction(TransactionDescription* t) override { sim_config_start_transaction(t); }
  void CommitTransaction(IPC_DBMgr::ChangeNotification* n) override {
    n->Error = static_cast<DBError>(sim_config_commit_transaction());
  }
  void SilentCommitTransaction(IPC_DBMgr::ChangeNotification* n) override {
    n->Error = static_cast<DBError>(sim_config_commit_transaction(true));
  }
  // Service logins are kept as the library sends them (its cipher text), never decrypted here.
  void GetLoginData(IPC_DBMgr::TLoginTypeCheat* t, IPC_DBMgr::TLoginData* d) override {
    std::string login, password;
    bool use = false;
    // With nothing stored for the type, the answer is left as the caller passed it and no error is
    // raised.
    if (!store()->service_login(t->type, &login, &password, &use)) return;
    d->login = XRPC_Strdup(login.c_str());
    d->password = XRPC_Strdup(password.c_str());
    d->useLogin = use;
  }
  DBError ChangeLoginData(IPC_DBMgr::TLoginChange* c) override {
    if (c->type != IPC_DBMgr::ltCDR) return InvalidRequest;
    // The change carries the login and password only: the account's use flag stays as stored.
    std::string login, password;
    bool use = false;
    // The result is ignored deliberately: with no row yet, use stays false and the write below
    // creates the row.
    store()->service_login(c->type, &login, &password, &use);
    if (!store()->set_service_login(c->type, c->login.login ? c->login.login : "",
                                    c->login.password ? c->login.password : "", use))
      return DBLoginChangeError;
    return OK_DB;
  }
  // The calling session's administrator: the current password must match; the new one has 4
  // to 31 letters or digits and differs from the current one.
  void ChangeNetAdminPassword(PwdChange* c, PwdChangeResp* r) override {
    Sim_Login_Store* s = store();
    const std::string login = s->session_admin(sim_calling_session());
    // The passwords sit in fixed-size arrays that may be full without a terminator, so strnlen
    // bounds the read.
    const std::string old_pw(c->_oldPassword, strnlen(c->_oldPassword, sizeof c->_oldPassword));
    const std::string new_pw(c->_newPassword, strnlen(c->_newPassword, sizeof c->_newPassword));
    r->Type = pcr_OK;
    if (login.empty()) {
      r->Type = pcr_UserNotFound;
    } else if (s->check(login, old_pw, nullptr, nullptr) != Sim_Login_Store::LOGIN_OK) {
      r->Type = pcr_OldPasswordMismatch;
    } else if (new_pw.size() < 4) {
      r->Type = pcr_TooShort;
      r->MinLength = 4;
    } else if (new_pw.size() > 31) {
      r->Type = pcr_TooLong;
      r->MaxLength = 31;
    } else if (new_pw == old_pw) {
      r->Type = pcr_SameNewPwd;
    } else {
      // Reports the first character that is no letter or digit: "ab-1!" gives '-'. The cast
      // matters because isalnum is undefined for negative char values.
      for (char ch : new_pw)
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
          r->Type = pcr_InvalidNewPassword;
          r->InvalidSymbol = ch;
          break;
        }
      if (r->Type == pcr_OK && !s->set_password(login, new_pw)) r->Type = pcr_DBError;
    }
  }
  DBError RegisterAdminUI(IPC_DBMgr::TRegisterAdminUI* r) override {
    store()->register_ui(r->my_addr.version == 4 ? r->my_addr.ip4 : 0, r->name ? r->name : "");
    return OK_DB;
  }
  void release() override { delete this; }

 private:
  [[noreturn]] static void unsupported() { throw_logical_error("velmsim", "not simulated yet"); }
};

XRPC_Interface* make_logon(XRPC_Server_Context*) { return new Logon_Servant; }

}  // namespace

void sim_login_logon_module_def(XRPC_Module_Def* def) {
  IPC_DBLogon::LogonModule_factories f;
  f.Logon = &make_logon;
  IPC_DBLogon::LogonModule_module_def(def, f);
}

XRPC_Interface* sim_login_admin_servant(XRPC_Server_Context*) { return new Admin_Servant; }

// ---- upcalls ----------------------------------------------------------------------------------

namespace {

// Returns how many sessions were reached, as upcall() adds 1 or 0: three sessions with one gone
// give 2. sessions() returns a copy, so upcall() may drop names during the walk.
template <class F>
std::size_t for_each_session(Sim_Login_Store& store, Sim_Login_Store::Channel_Opener open,
                             void* context, F&& call) {
  std::size_t reached = 0;
  for (const std::string& name : store.sessions()) reached += store.upcall(name, open, context, call);
  return reached;
}

}  // namespace

std::size_t sim_login_post_log_event(Sim_Login_Store& store, Sim_Login_Store::Channel_Opener open,
                                     void* context, std::int32_t id, std::int32_t severity,
                                     const std::string& text, std::uint32_t timestamp) {
  return for_each_session(store, open, context, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::Admin2UI_client_stub stub(c);
    IPC_AdminUI::LogEventRecordUI e;
    IPC_AdminUI::LogEventRecordUI_Construct(&e);
    e.eventId = id;
    e.eventTypeId = 0;
    e.facility = 1;
    e.severity = severity;
    e.timestamp = timestamp;
    // Lends the caller's text without copying; it outlives the loop over the sessions, and the
    // record must not free it.
    e.message = const_cast<char*>(text.c_str());
    stub.notifyLogEvent(&e);
  });
}

std::size_t sim_login_post_sysmon_changed(Sim_Login_Store& store,
                                          Sim_Login_Store::Channel_Opener open, void* context) {
  return for_each_session(store, open, context, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::IChangeNotification_client_stub stub(c);
    stub.SysMonChanged();
  });
}

// General form for other notifications: call gets each session's channel in turn, under the repeat
// rule of upcall().
std::size_t sim_login_post_upcall(Sim_Login_Store& store, Sim_Login_Store::Channel_Opener open,
                                  void* context,
                                  const std::function<void(XRPC_Client_Connection*)>& call) {
  return for_each_session(store, open, context, call);
}
