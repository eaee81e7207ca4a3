// VelmAdmin as an agent of the crash reporter: starts the reporter when none runs, registers the
// program's record and answers the reporter's heartbeat once a second on the user-interface thread.
//
// The reporter program is the "CrashReporter" beside VelmAdmin. The environment variable
// VELM_CRASH_REPORTER names another one; set but empty, it turns the registration off (tests that
// run many copies of the program use that, so no reporter outlives them).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "agent/AgentRecord.h"

// The reporter program to use; empty when the registration is turned off.
QString CrashReporterProgram();
// Folder of the program's logs (the first of the record's files: dumps and hang logs go there
// too) and folder of the report archives; both are made (0700) when missing.
QString CrashLogFolder();
QString CrashArchiveFolder();
// VelmAdmin's record, without its process id (the agent fills that in).
crashrep::AgentRecord VelmAdminAgentRecord();

class TCrashRegistration : public QObject {
 public:
  // Waits up to kStartTimeoutMs for a reporter it had to start.
  static constexpr int kStartTimeoutMs = 7000;
  static constexpr int kHeartbeatMs = 1000;

  TCrashRegistration();
  ~TCrashRegistration() override;
  TCrashRegistration(const TCrashRegistration&) = delete;
  TCrashRegistration& operator=(const TCrashRegistration&) = delete;

  // Starts the reporter when needed and registers; false (and nothing registered) when turned
  // off or when the reporter's meeting points cannot be reached.
  bool Start();
  // Removes the registration and stops the heartbeat.
  void Stop();
  bool Registered() const { return m_registered; }

 private:
  QTimer m_heartbeat;
  bool m_registered = false;
};
