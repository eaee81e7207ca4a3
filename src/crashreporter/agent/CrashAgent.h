// The agent side of the reporter's protocol, linked by every monitored application.
//
//   crashrep::AgentRecord r;            // name, appId, supportEmail, files, zipFolder, ...
//   crashrep::CrashAgent::start(r, "/path/to/CrashReporter");
//   // on the user-interface thread, about once a second:
//   crashrep::CrashAgent::answerHeartbeat();
//
// start() registers the record (its pid set to this process), creates the heartbeat slot and
// installs the crash handler. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the handler has the
// reporter program write a dump of this process (suffix "cr") into the first listed folder,
// queues the process id, sets the crash event and lets the signal end the process as usual.
#pragma once

#include "AgentRecord.h"

#include <string>

namespace crashrep {

class CrashAgent {
public:
  // Registers this process. reporterPath names the CrashReporter program that writes crash
  // dumps ("" writes none). False when the blocks cannot be reached or the record does not fit.
  static bool start(const AgentRecord& record, const std::string& reporterPath);
  // Removes the record and the heartbeat slot and restores the signal handlers.
  static void stop();
  static bool isRegistered();

  // Answers the reporter's latest heartbeat ping, and lets the reporter that sent it read this
  // process (its threads' waits and a dump); call it from the thread whose hang matters.
  static void answerHeartbeat();
  // Queues this process for a report and sets the crash (or hang) event.
  static bool requestReport(bool hang);
  // Asks the reporter to leave (and to restart the agent that named a restart path).
  static bool requestLeave();

  // Whether a reporter watches the crash event.
  static bool reporterRunning();
  // Starts the reporter unless one runs: creates the start event, starts the program and waits
  // up to timeoutMs for it to set the event. The reporter runs detached; its pid goes to reporterPid.
  static bool startReporter(const std::string& reporterPath, int timeoutMs, int* reporterPid = nullptr);
};

}  // namespace crashrep
