// Where the reporter and its agents meet: the two shared-memory blocks, the four events and the
// per-agent heartbeat slots. Everything is private to the user: the blocks carry the user id and
// the runtime folder's tag in their names and are created 0600, the events and slots live in the
// user's 0700 runtime folder.
#pragma once

#include <string>

namespace crashrep {

inline constexpr const char* kDataMemoryKey = "VedavoSharedMemoryDataV3";
inline constexpr const char* kAgentsMemoryKey = "VedavoSharedMemoryAgentsV3";
inline constexpr const char* kCrashEventName = "AgentDataEventV3";
inline constexpr const char* kHangEventName = "AgentHangEventV3";
inline constexpr const char* kLifeCycleEventName = "HandleLifeCycleEventV3";
inline constexpr const char* kStartEventName = "StartCompletedEventV3";
inline constexpr int kBlockSize = 10240;

// The user's private runtime folder ("" when none can be made).
std::string runtimeDir();
// POSIX shared-memory object name of a block key: "/<key>.<uid>.<tag of the runtime folder>".
std::string sharedMemoryName(const std::string& key);
// Path of a named event in the runtime folder.
std::string eventPath(const std::string& name);
// Path of an agent's heartbeat slot.
std::string heartbeatPath(int pid);
// Where the running reporter leaves its process id, so that an agent can allow it to read its
// threads for a dump where the kernel restricts tracing to ancestors.
std::string reporterPidPath();
// The reporter's: writes this process's id there (0600, replaced at once).
bool publishReporterPid();
// The agent's: the published id, 0 when there is none.
int readReporterPid();

}  // namespace crashrep
