// Upcalls of a running simulated system to the administration programs logged in to it.
#pragma once

#include <cstdint>
#include <string>

#include "IPC_AdminUI.h"

class Velmsim;
namespace IPC_EMPSAdminListener {
struct TServices;
struct TUserRegistrationDone;
struct TUserLoginDone;
}  // namespace IPC_EMPSAdminListener

// Each returns the number of sessions reached; unreachable sessions are forgotten. A log event
// carries the time it happened (seconds since 1970; 0: now).
std::size_t velmsim_post_log_event(Velmsim& sim, std::int32_t id, std::int32_t severity,
                                   const std::string& text, std::uint32_t timestamp = 0);
std::size_t velmsim_post_sysmon_changed(Velmsim& sim);
// Tells every session that the backup daemon's files are ready.
std::size_t velmsim_post_backup_files_ready(Velmsim& sim);
// Tells every session that a firmware rollback finished, and whether it succeeded.
std::size_t velmsim_post_rollback_finished(Velmsim& sim, bool succeeded);
// A change notification that velmsim fills and sends: constructed empty, freed with the object.
struct Sim_Change_Notification {
  TAdminUINotification record;
  Sim_Change_Notification() { TAdminUINotification_Construct(&record); }
  ~Sim_Change_Notification() { TAdminUINotification_Free(&record); }
  Sim_Change_Notification(const Sim_Change_Notification&) = delete;
  Sim_Change_Notification& operator=(const Sim_Change_Notification&) = delete;
};

// Tells every session what other administrators changed (the record stays the caller's).
std::size_t velmsim_post_change_notification(Velmsim& sim, TAdminUINotification* notification);
// The same to every session except `sender` and the other sessions of its tunnel.
std::size_t velmsim_post_change_notification_from(Velmsim& sim, const std::string& sender,
                                                  TAdminUINotification* notification);
// Sends an empty update list as the one-way `RunUpdate` of configuration module `module`'s change
// listener (module id, as the listeners number them) to every session.
std::size_t velmsim_post_config_update(Velmsim& sim, std::int32_t module);
// Sends an encoded update list of configuration module `module` as its `RunUpdate` to every
// session except `sender` (a session name as the login store keeps it, or "").
std::size_t velmsim_post_config_list(Velmsim& sim, std::int32_t module, const std::string& sender,
                                     const std::string& encoded_list);
// The messaging gateway's answers, sent as the one-way members of the administration listener to
// every session (the records stay the caller's).
std::size_t velmsim_post_emps_services(Velmsim& sim, IPC_EMPSAdminListener::TServices* services);
std::size_t velmsim_post_emps_registration_done(Velmsim& sim,
                                                IPC_EMPSAdminListener::TUserRegistrationDone* done);
std::size_t velmsim_post_emps_login_done(Velmsim& sim, IPC_EMPSAdminListener::TUserLoginDone* done);
// The same answers to the program that asked only: the sessions of the tunnel that carried
// `requester` (a session name as sim_calling_session gives it).
std::size_t velmsim_answer_emps_services(Velmsim& sim, const std::string& requester,
                                         IPC_EMPSAdminListener::TServices* services);
std::size_t velmsim_answer_emps_registration_done(Velmsim& sim, const std::string& requester,
                                                  IPC_EMPSAdminListener::TUserRegistrationDone* done);
std::size_t velmsim_answer_emps_login_done(Velmsim& sim, const std::string& requester,
                                           IPC_EMPSAdminListener::TUserLoginDone* done);
