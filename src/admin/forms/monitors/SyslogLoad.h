// Filling the system log model from the log server: registration (the id range) and retrieval
// of message batches.
#pragma once

#include <cstdint>
#include <functional>

class QDateTime;
class TLogServerMessages;
struct TSyslogIdRange;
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

// The ids of the messages logged between start and end (this computer's clock); restricted keeps
// the newest 1026. Any server error gives the empty range {0, 0}.

TSyslogIdRange SyslogIdRangeByTime(const QDateTime& start, const QDateTime& end,
                                   double timeDifferenceDays, bool restricted);
// Asks the server for its current id range and moves the list's bounds when the first or last id
// rose; returns whether they moved.
bool SyslogRefreshIdRange(TLogServerMessages& messages);
