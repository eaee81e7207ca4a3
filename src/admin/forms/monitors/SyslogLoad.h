// Filling the system log model from the log server: registration (the id range) and retrieval
// of message batches.
#pragma once

#include <cstdint>
#include <functional>

class TLogServerMessages;
struct TLogServMessage;

namespace IPC_LogServer {
struct LogEventRecord;
}

// A server record as a retrieved message; its time on this computer's clock (the system's time
// less timeDifferenceDays).
TLogServMessage SyslogMessageFromRecord(const IPC_LogServer::LogEventRecord& record, double timeDifferenceDays);

// Registers with the log server and gives the list one placeholder per message id held.
void SyslogRegister(TLogServerMessages& messages);
// Retrieves relative entries [b, e] past those already loaded, in batches of at most 1024;
// progress gets each batch's start and may return false to stop. Returns the entries filled.
// Server errors and a reply of the wrong length (ESyslogFilterError) leave by exception.
int SyslogRetrieve(TLogServerMessages& messages, std::uint32_t b, std::uint32_t e, double timeDifferenceDays,
                   const std::function<bool(std::uint32_t)>& progress = {});
