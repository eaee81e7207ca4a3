// The simulated system's query services: the mail server test, text-to-speech languages,
// voice mailboxes, the messaging gateway, the administrator console, live call sessions, the
// client gate's connected programs, the data archive's status, the LDAP test, outbound campaigns,
// the live SIP and voice-script logs and call-session control. What the system would hold is
// kept in the state file; what it would measure is set by tests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "IPC_AUI2CG_Interfaces.h"
#include "IPC_AdminConsole_Interfaces.h"
#include "IPC_CdrSessionView_Interfaces.h"
#include "IPC_ClientGate2VM_Interfaces.h"
#include "IPC_DA_External_Interfaces.h"
#include "IPC_DBMgrLDAP_Interfaces.h"
#include "IPC_EMPSAdmin_Interfaces.h"
#include "IPC_EmailServer_Interfaces.h"
#include "IPC_OutbCampaign_Interfaces.h"
#include "IPC_SIP2UI_DbgLog_Interfaces.h"
#include "IPC_SesCtrl_Interfaces.h"
#include "IPC_TTS_Mgr_Interfaces.h"
#include "IPC_VM_SimpleServer_Interfaces.h"
#include "sim/Sim_Sqlite.h"

struct sqlite3;
class Velmsim;

class Sim_Queries {
 public:
  // Opens the file (its own connection), makes and seeds the tables; registers itself for the
  // servants of `sim`'s model. Throws ESL_Exception.
  Sim_Queries(const std::string& path, Velmsim* sim);
  ~Sim_Queries();
  Sim_Queries(const Sim_Queries&) = delete;
  Sim_Queries& operator=(const Sim_Queries&) = delete;

  // Voice mailboxes by owner key ("user:<box>:<db>" or "group:<type>:<box>:<db>").
  struct Mailbox {
    std::int32_t unread = 0, messages = 0, messages_max = 100, seconds = 0, seconds_max = 3600;
    std::int32_t greetings = 0;
    std::int32_t faxes = 0, faxes_max = 0, fax_pages = 0, fax_pages_max = 0;
  };
  static std::string owner_key(const TOwnerID& owner);
  void set_mailbox(const std::string& owner, const Mailbox& m);
  // Many mailboxes in one transaction.
  void set_mailboxes(const std::vector<std::pair<std::string, Mailbox>>& boxes);
  bool mailbox(const std::string& owner, Mailbox& out);

  // lpVersion: the pack's format version (the library expects 3).
  void add_tts_language(std::int32_t id, const std::string& code, const std::string& description,
                        std::int32_t lpVersion = 3);

  struct Session {
    std::int32_t id = 0;
    bool emergency = false;
    std::int32_t connected = 0;
    std::string from_name, from_number, to_name, to_number;
  };
  void add_session(const Session& s);
  // The call ended (noted for the next incremental session notification).
  void end_session(std::int32_t id);
  bool has_session(std::int32_t id);
  // Sessions closed through session control, oldest first.
  std::vector<std::int32_t> closed_sessions();

  struct Client {
    std::string account, agent, version, platform;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::int32_t client_type = 0;
    std::int32_t account_id = 0;  // the user's record id; 0 numbers the clients in order
    std::int32_t location_id = -1;
    std::int64_t connected = 0;  // Unix time of the connection; 0: when added
  };
  void add_client(const Client& c);

  // The data archive's connection, as the system would measure it.
  void set_archive_status(bool connected, std::uint32_t address, std::uint16_t port, std::uint32_t stamp);

  void add_ldap_server(const std::string& host, std::int32_t port, std::int32_t encryption);

  struct Campaign {
    std::string numeric_id;
    std::int32_t template_db = 0;
    std::string note;
    std::int32_t state = 0;
    std::int32_t initiator_db = -1;  // the user who caused the state; -1 for the system
    bool silent = false;
  };
  void add_campaign(const Campaign& c);
  // The campaign's state, or -1 when there is none.
  std::int32_t campaign_state(const std::string& numeric_id);
  // An instance id not in use (one above the largest numeric one).
  std::string next_campaign_id();
  // The contact records of an instance (main numbers), appended in one transaction.
  void add_campaign_records(const std::string& numeric_id, const std::vector<std::string>& numbers);
  std::vector<std::string> campaign_records(const std::string& numeric_id);
  // The template id of the last information request: {box id, database id}.
  std::pair<std::uint32_t, std::int32_t> last_info_template();

  // The messaging gateway's services and accounts.
  void add_emps_service(const std::string& type, const std::string& name, const std::string& category);
  bool emps_user_registered(const std::string& login);

  // Live logs: blocks handed out by the next polls (network order, as the system sends them).
  void push_sip_block(const std::vector<std::uint8_t>& block);
  void push_script_block(const std::vector<std::uint8_t>& block);
  bool sip_running();
  bool script_running();

  // Console lines received, oldest first.
  std::vector<std::string> console_lines();

  // ---- used by the servants ----
  void smtp_test(email_test_request* req, email_session_info* info);
  void smtp_status(email_session_status* status);
  void tts_languages(IPC_TTS_Mgr::t_language_list* list);
  std::int32_t unread(TOwnerID* owner);
  std::int32_t reset_mailbox(vm_simple_server_reset* reset);
  void usage(vm_simple_server_usage_info_request* req, vm_simple_server_usage_info_response* rsp);
  void emps_list_services();
  void emps_register(IPC_EMPSAdmin::TUserLoginInfo* info);
  void emps_login(IPC_EMPSAdmin::TUserLoginInfo* info);
  void console(IPC_AdminConsole::TRequest* req, IPC_AdminConsole::TResponse* rsp);
  void sessions(IPC_CdrSessionView::SvNotificationType type, IPC_CdrSessionView::SvNotification* out);
  bool emergency();
  void clients(IPC_AUI2CG::t_active_client_list* out);
  void archive_status(IPC_DA_External::t_da_status* out);
  void ldap_verify(IPC_DBMgrLDAP::config_test_req* req, IPC_DBMgrLDAP::connect_status* out);
  void ldap_status(IPC_DBMgrLDAP::auth_connect_status* out);
  void campaign_info(oc_campaigninfo_request* req, oc_campaigninfo_response* out);
  OC_CommandResultCode campaign_command(oc_changestate_request* req, int command);
  bool logger_switch(bool script, bool on);
  void logger_receive(bool script, IPC_SIP2UI_DbgLog::t_sip_dbg_data* out);
  void session_control(TSESC_Message* m);
  // Waits until every answer posted so far has been sent (or has failed).
  void finish_posts();

 private:
  void exec(const char* sql);
  void write_mailbox(const std::string& owner, const Mailbox& m);  // lock held
  // Runs `post` on a thread of its own (joined with the store), so a servant never waits for
  // the answer channel it opens towards the administration program.
  template <class F>
  void post_later(F&& post);
  // Posts a gateway answer (registration or login done) to the administration programs.
  template <class T>
  void post_done(bool ok, const char* condition, std::size_t (*post)(Velmsim&, const std::string&, T*),
                 void (*release)(T*));

  std::mutex lock_;
  Sim_Db db_;
  Velmsim* sim_;
  std::string smtp_status_ = "No test yet";
  std::uint32_t archive_address_ = 0;
  std::uint16_t archive_port_ = 0;
  std::uint32_t archive_stamp_ = 0;
  bool archive_connected_ = false;
  std::pair<std::uint32_t, std::int32_t> last_info_template_{0, 0};
  bool sip_running_ = false, script_running_ = false;
  std::deque<std::vector<std::uint8_t>> sip_blocks_, script_blocks_;
  std::vector<std::int32_t> closed_;
  std::vector<std::string> console_lines_;
  std::mutex posts_lock_;
  std::vector<std::thread> posts_;

  // The directory servers' states: tested by a thread of their own; a poll answers the last
  // results at once and asks for the next round.
  struct LdapServer {
    std::string host;
    int port = 389, encryption = 0, timeout_s = 2;
    bool operator==(const LdapServer& o) const {
      return host == o.host && port == o.port && encryption == o.encryption;
    }
  };
  struct LdapState {
    LdapServer server;
    bool success = false;
    int code = -1;
    std::string text = "Not checked yet";
  };
  std::vector<LdapServer> ldap_servers();
  void ldap_checker();
  std::mutex ldap_lock_;
  std::condition_variable ldap_wake_, ldap_done_;
  std::vector<LdapServer> ldap_wanted_;
  std::vector<LdapState> ldap_states_;
  bool ldap_stop_ = false;
  std::thread ldap_thread_;
};

// The query services of the calling servant's system, or null.
Sim_Queries* sim_current_queries();

// Module factories with the modelled members.
IPC_TTS_Mgr::TTS_Mgr_Module_factories sim_queries_tts_factories();
IPC_ClientGate2VM::ClientGate2VM_Module_factories sim_queries_vm_factories();
IPC_VM_SimpleServer::VM_SimpleServer_Module_factories sim_queries_vmss_factories();
IPC_EmailServer::EmailServer_Module_factories sim_queries_email_factories();
IPC_EMPSAdmin::EMPSAdmin_Module_factories sim_queries_emps_factories();
IPC_AdminConsole::AdminConsole_Module_factories sim_queries_console_factories();
IPC_CdrSessionView::CdrSessionView_Module_factories sim_queries_cdr_factories();
IPC_AUI2CG::AUI2CG_Module_factories sim_queries_cg_factories();
IPC_DA_External::DA_External_Module_factories sim_queries_da_factories();
IPC_DBMgrLDAP::DBMgrLDAP_Module_factories sim_queries_ldap_factories();
IPC_OutbCampaign::OutbCampaign_Module_factories sim_queries_ocm_factories();
IPC_SIP2UI_DbgLog::SIP2UI_DbgLog_Module_factories sim_queries_sip2ui_factories();
IPC_SesCtrl::SesCtrl_Module_factories sim_queries_sesctrl_factories();
