// Administrator accounts and profiles of the simulated system (in its SQLite file), the login
// and data-manager servants that use them, and the upcalls to connected administration programs.
// Free of socket types.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "sim/Sim_Sqlite.h"

struct sqlite3;
struct XRPC_Module_Def;
class Sim_Model;
class XRPC_Interface;
class XRPC_Server_Context;
class XRPC_Client_Connection;

class Sim_Login_Store {
 public:
  enum Verdict { LOGIN_OK = 0, LOGIN_REFUSED = 1 };

  // Opens the file (its own connection) and makes the tables; registers itself for the servants
  // of `model`. Throws ESL_Exception.
  Sim_Login_Store(const std::string& path, Sim_Model* model);
  ~Sim_Login_Store();
  Sim_Login_Store(const Sim_Login_Store&) = delete;
  Sim_Login_Store& operator=(const Sim_Login_Store&) = delete;

  // Without an administrator named `login`, creates it in the profile "Administrators" (every
  // right) with `password`, or a random one that generated_password() then returns.
  void ensure_first_admin(const std::optional<std::string>& password, const std::string& login = "admin");
  const std::string& generated_password() const { return generated_; }

  // Adds or replaces an administrator profile; `access` holds one digit (0 no, 1 yes, 2 view)
  // per right section, missing ones are 0. False for a malformed text.
  bool set_profile(std::int32_t id, const std::string& name, const std::string& access);
  // Adds an administrator in the given profile (1: "Administrators"); false when it exists.
  bool add_admin(const std::string& login, const std::string& password, std::int32_t profile = 1);
  // The administrator's user and profile ids when the password matches.
  Verdict check(const std::string& login, const std::string& password, std::int32_t* user_id,
                std::int32_t* profile_id);
  // Name and the 80 access types of a profile; false when there is none.
  bool profile(std::int32_t id, std::string* name, std::vector<std::int32_t>* access);
  // Every administrator profile's id, in id order.
  std::vector<std::int32_t> profile_ids();
  // Administrator profiles kept by the data manager's members; each answers a DBError. A name
  // is required and unique; profile 1 keeps its name and stays; a profile an administrator
  // has stays.
  std::int32_t add_profile(const std::string& name, const std::string& access, std::int32_t* id);
  std::int32_t update_profile(std::int32_t id, const std::string& name, const std::string& access);
  std::int32_t delete_profile(std::int32_t id);

  // Stored login of an outside service (the data manager's "login data"), as sent.
  bool set_service_login(std::int32_t type, const std::string& login, const std::string& password,
                         bool use);
  bool service_login(std::int32_t type, std::string* login, std::string* password, bool* use);

  // Administration programs that logged in: the channel address of the tunnel each one logged in
  // through ("reverse:handle:<id>").
  void add_session(const std::string& tunnel_name);
  // The administrator who logged in through a session ("" when none did).
  void set_session_admin(const std::string& tunnel_name, const std::string& login);
  std::string session_admin(const std::string& tunnel_name);
  // The administrator of a session, or of another session carried by the same tunnel (the
  // program's other channels), by `tunnel_of` a channel handle.
  std::string session_admin(const std::string& session, const std::function<const void*(std::int32_t)>& tunnel_of);
  // Replaces an administrator's password; false when there is no such administrator.
  bool set_password(const std::string& login, const std::string& password);
  std::vector<std::string> sessions();
  void register_ui(std::uint32_t address, const std::string& name);
  std::size_t registered_uis();
  // The values of the logout notices received, in arrival order.
  void note_logout(std::uint32_t value);
  std::vector<std::uint32_t> logouts();

  // A connection to the session's notification server, opened on first use; null when the
  // session is gone. `open` opens a channel by address.
  using Channel_Opener = std::unique_ptr<XRPC_Client_Connection> (*)(void* context,
                                                                    const std::string& address);
  XRPC_Client_Connection* session_channel(const std::string& tunnel_name, Channel_Opener open,
                                          void* context, bool* opened = nullptr);
  void drop_session(const std::string& tunnel_name);
  // Runs `call` on the session's channel; true when it went through. A failure on a channel that
  // served before closes it and the call is tried once on a new one, so one failed upcall does not
  // end a live program's notifications; a session whose new channel fails too is forgotten.
  bool upcall(const std::string& tunnel_name, Channel_Opener open, void* context,
              const std::function<void(XRPC_Client_Connection*)>& call);

 private:
  void exec(const char* sql);
  std::mutex lock_;
  Sim_Db db_;
  Sim_Model* model_;
  std::string generated_;
  std::vector<std::string> sessions_;
  std::map<std::string, std::string> session_admins_;
  std::map<std::string, std::unique_ptr<XRPC_Client_Connection>> channels_;
  std::size_t registered_ = 0;
  std::vector<std::uint32_t> logouts_;
};

// The login store of the system serving the calling thread, or null.
Sim_Login_Store* sim_current_login();

// The logon module's table (client gate and data manager) and the servant factories of the logon
// and the data manager's administration interfaces.
void sim_login_logon_module_def(XRPC_Module_Def* def);
XRPC_Interface* sim_login_admin_servant(XRPC_Server_Context* context);

// Upcalls to every session; sessions that cannot be reached are dropped. The number reached.
std::size_t sim_login_post_log_event(Sim_Login_Store& store, Sim_Login_Store::Channel_Opener open,
                                     void* context, std::int32_t id, std::int32_t severity,
                                     const std::string& text, std::uint32_t timestamp);
std::size_t sim_login_post_sysmon_changed(Sim_Login_Store& store,
                                          Sim_Login_Store::Channel_Opener open, void* context);
// Any upcall: `call` runs once per session with its notification channel.
std::size_t sim_login_post_upcall(Sim_Login_Store& store, Sim_Login_Store::Channel_Opener open,
                                  void* context,
                                  const std::function<void(XRPC_Client_Connection*)>& call);
