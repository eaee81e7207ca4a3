// The simulated Velm system: the tunnel on 7505, the system controller on 7100 and the update
// service on 7117 of one loopback address, application channels served by its own remote-call
// servers, the database port forwarded to a configured endpoint, state in one SQLite file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "sim/Sim_Acceptor.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_State.h"

class XRPC_Client_Connection;
class Sim_Tunnel_Server;
class Sim_Router;
class Sim_Tcp_Port;
class Sim_Login_Store;
class Sim_Config_Store;
class Sim_Log_Server;
class Sim_DataManager;
class Sim_Queries;
class Sim_Files;
class Sim_Backup;
class Sim_System_Store;
class Sim_Control;
class Sim_Installer;
class Sim_SysMgmt;
class Sim_Monitor;
class Sim_Swr;
class Sim_Updater;
class Sim_Campaign_Import_Timer;

struct Velmsim_Options {
  std::uint32_t address = 0x7F000002u;  // 127.0.0.2, host order
  std::string state_file;               // empty: Sim_State::default_path("<address>.sqlite")
  // Given values are stored in the state file; absent ones come from it.
  std::optional<std::int32_t> system_type;
  std::optional<std::int32_t> system_mode;
  std::optional<std::int32_t> app_status;
  std::optional<std::string> db_endpoint;  // "a.b.c.d:port" for the channel "port:3306"
  std::optional<std::vector<Sim_Fault>> faults;
  std::optional<bool> refuse_channels;
  // The first administrator's login and password (the password is used only when the state has
  // no administrator of that login yet).
  std::string admin_login = "admin";
  std::optional<std::string> admin_password;
  // Bounds on connections in progress, kept for the whole run.
  Sim_Flood_Limits limits;
  // The auto-attendant content a system ships with (a preinstalled project, stock and example
  // prompts per language), written into a new state's file areas. The program sets it; tests
  // that want it ask for it.
  bool seed_auto_attendant = false;
  // The mobile client package's descriptor in the user-interface file area, written into a new
  // state. The program sets it; tests that want it ask for it.
  bool seed_mobile_client = false;
  // Telephone-network boards, their circuits configuration and a branch slave, written once into
  // a new state. The program sets it; tests that want it ask for it.
  bool seed_pstn = false;
  // The outbound campaign service looks at the campaigns' input folders on its own (the program
  // sets it; tests run the import themselves).
  bool campaign_import_timer = false;
};

inline constexpr std::uint16_t VELMSIM_SC_PORT = 7100;
inline constexpr std::uint16_t VELMSIM_UPDATE_PORT = 7117;
inline constexpr std::uint16_t VELMSIM_INSTALLER_PORT = 7134;
inline constexpr std::uint16_t VELMSIM_TUNNEL_PORT = 7505;
inline constexpr std::uint16_t VELMSIM_DB_PORT = 3306;

class Velmsim {
  // The base library of the program velmsim runs in is started while a system exists (a test
  // program that runs systems in its own process starts it for nothing else); constructed
  // before and destroyed after every other member.
  struct Base_Library {
    Base_Library();
    ~Base_Library();
    Base_Library(const Base_Library&) = delete;
    Base_Library& operator=(const Base_Library&) = delete;
  } base_library_;

 public:
  // Opens the state file and applies the options to it; throws ESL_Exception.
  explicit Velmsim(const Velmsim_Options& options);
  ~Velmsim();
  Velmsim(const Velmsim&) = delete;
  Velmsim& operator=(const Velmsim&) = delete;

  // Binds and serves; throws ESL_Exception (Socket_Error) when a port cannot be bound.
  void start();
  // Drops every tunnel, channel and connection at once, as a system that goes away.
  void stop();
  bool running() const { return running_; }
  // A reboot the system starts itself (after a confirmed firmware update): shortly after the
  // call it stops, stays down for `reboot_down_ms` and serves again on the same state. Returns
  // at once; a reboot under way absorbs the request.
  void reboot_later();
  // Reboots ended (serving again, or failed to bind: then not running).
  std::uint32_t reboots() const { return reboots_.load(); }
  int reboot_down_ms = 500;
  // A shutdown the system was asked for: shortly after the call it stops and stays down. A later
  // start() is a new run (its start time is the new one). Returns at once; a reboot or shutdown
  // under way absorbs the request.
  void shutdown_later();
  // Shutdowns ended (the system down).
  std::uint32_t shutdowns() const { return shutdowns_.load(); }
  // Tests: runs on the going-down thread once the system has stopped, before the reboot or
  // shutdown goes on (a program may then see the loss before the shutdown is counted).
  std::function<void()> while_down;
  // Runs begun: each start() that began serving.
  std::uint32_t runs() const { return runs_.load(); }

  Sim_Model& model() { return model_; }
  Sim_State& state() { return *state_; }
  Sim_Login_Store& login() { return *login_; }
  Sim_Config_Store& config() { return *config_; }
  Sim_Log_Server& log_server() { return *log_server_; }
  Sim_DataManager& datamanager() { return *datamanager_; }
  Sim_Queries& queries() { return *queries_; }
  Sim_Files& files() { return *files_; }
  Sim_Backup& backup() { return *backup_; }
  Sim_System_Store& system_store() { return *system_store_; }
  Sim_Control& control() { return *control_; }
  Sim_Installer& installer() { return *installer_; }
  Sim_SysMgmt& sysmgmt() { return *sysmgmt_; }
  Sim_Monitor& monitor() { return *monitor_; }
  Sim_Swr& swr() { return *swr_; }
  Sim_Updater& updater() { return *updater_; }
  std::uint32_t address() const { return options_.address; }
  // Whether the telephone-network side (FXS/FXO boards, voice groups) was seeded.
  bool seeds_pstn() const { return options_.seed_pstn; }
  std::string address_text() const;
  // Lines "<service> <address>:<port>" of every listening port.
  std::string describe() const;

  // Stores a setting and applies it at once (system_type, system_mode, app_status,
  // db_endpoint, faults, refuse_channels, config_fail_after); false for an unknown key or a
  // malformed value.
  bool configure(const std::string& key, const std::string& value);

  // The change notices of configuration modules this system sent after its commits, oldest
  // first: the module, the variables its list named and the sessions it reached (the last
  // kKeptConfigNotices).
  struct Config_Notice {
    std::int32_t module;
    std::vector<std::int32_t> tables;
    std::size_t reached;
  };
  std::vector<Config_Notice> config_notices_sent();
  static constexpr std::size_t kKeptConfigNotices = 1024;

  // The update application stops (its port closes, so it cannot be reached) or runs again.
  void set_installer_running(bool on);
  // Closes or opens again the system controller's remote-call port (7100): a controller whose
  // direct port does not answer while the tunnel still does.
  void set_sc_port_running(bool on);

  // A remote-call client over a channel this system opens towards a peer ("<tunnel name>;
  // app:AT_ADMIN_UI"). Throws Socket_Error when the channel cannot be opened.
  std::unique_ptr<XRPC_Client_Connection> open_channel(const std::string& address);

  // The tunnel that carries channel `handle` (as a channel's upcall context names it), or null:
  // channels of one administration program share it.
  const void* tunnel_of(std::int32_t handle);

  // Forwarded database channels currently open; application channels being served.
  std::size_t db_links();
  // The tunnel port's handshakes in progress and the connections it refused or timed out.
  const Sim_Tls_Acceptor* tunnel_acceptor() const { return acceptor_.get(); }
  std::size_t app_channels();

 private:
  void load_state();
  bool apply(const std::string& key, const std::string& value);

  Velmsim_Options options_;
  Sim_Model model_;
  std::unique_ptr<Sim_State> state_;
  std::unique_ptr<Sim_Login_Store> login_;
  std::unique_ptr<Sim_Config_Store> config_;
  std::unique_ptr<Sim_Log_Server> log_server_;
  std::unique_ptr<Sim_DataManager> datamanager_;
  std::unique_ptr<Sim_Queries> queries_;
  std::unique_ptr<Sim_Files> files_;
  std::unique_ptr<Sim_Backup> backup_;
  std::unique_ptr<Sim_System_Store> system_store_;
  std::unique_ptr<Sim_Control> control_;
  std::unique_ptr<Sim_Installer> installer_;
  std::unique_ptr<Sim_SysMgmt> sysmgmt_;
  std::unique_ptr<Sim_Monitor> monitor_;
  std::unique_ptr<Sim_Swr> swr_;
  std::unique_ptr<Sim_Updater> updater_;
  std::unique_ptr<Sim_Campaign_Import_Timer> campaign_timer_;
  std::string db_endpoint_;
  std::mutex lock_;
  std::mutex notices_lock_;
  std::vector<Config_Notice> config_notices_;
  std::atomic<bool> running_{false};  // also read by the thread that takes the system down
  std::unique_ptr<Sim_Router> router_;
  std::unique_ptr<Sim_Tunnel_Server> tunnel_;
  std::unique_ptr<Sim_Tls_Acceptor> acceptor_;
  std::vector<std::unique_ptr<Sim_Tcp_Port>> ports_;
  std::unique_ptr<Sim_Tcp_Port> installer_port_;
  std::mutex reboot_lock_;
  std::condition_variable reboot_cond_;
  bool reboot_running_ = false;
  bool closing_ = false;  // the system is being destroyed: a reboot under way ends down
  std::thread reboot_;
  std::atomic<std::uint32_t> reboots_{0};
  std::atomic<std::uint32_t> shutdowns_{0};
  std::atomic<std::uint32_t> runs_{0};
  // Goes down shortly after the asking call; comes back after `reboot_down_ms` when `back`.
  void go_down_later(bool back);
  friend class Sim_Router;
};

// "a.b.c.d" in host order; false when malformed.
bool sim_parse_ipv4(const std::string& text, std::uint32_t& out);
