/*
 * Turns log server replies into entries of the local message list, and times into id ranges.
 * Registration sizes the list with placeholders, retrieval fills stretches of it and a refresh
 * moves its bounds. Retrieval works with positions and adds the first id for the server, so the
 * list must be sized beforehand.
 */
#include "SyslogLoad.h"
#include "core/GlobalConversions.h"

#include "SyslogModel.h"

#include "IPC_LogServer.h"
#include "uilib/system/SystemExports.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <vector>

TLogServMessage SyslogMessageFromRecord(const IPC_LogServer::LogEventRecord& record, double timeDifferenceDays) {
  TLogServMessage m;
  m.FIsRetrieved = true;
  m.TypeId = record.eventTypeId;
  m.FSeverity = record.severity;
  m.FMessageText = QString::fromUtf8(record.eventMessage ? record.eventMessage : "");
  // The cast drops fractions of a second; 0.5 days gives 43200, which moves the time back 12
  // hours.
  const qint64 shift = static_cast<qint64>(timeDifferenceDays * 86400.0);
  m.FEventTime = UnixToLocalTime(qint64(record.timestamp)).addSecs(-shift);
  return m;
}

void SyslogRegister(TLogServerMessages& messages) {
  IPC_LogServer::RangeRecord range{};
  SL_RegisterAdminUI(&range);
  // An empty log answers {0, 0}: an empty list whose next id is 1.
  if (range.from <= 0 || range.to < range.from)
    messages.Reset(1, 0);
  else
    messages.Reset(std::uint32_t(range.from), std::uint32_t(range.to));
}

int SyslogRetrieve(TLogServerMessages& messages, std::uint32_t b, std::uint32_t e, double timeDifferenceDays,
                   const std::function<bool(std::uint32_t)>& progress) {
  // Moves the local b and e; an empty list or a start past its end also gives false.
  if (!messages.AdjustBounds(b, e))
    return 0;
  int filled = 0;
  for (const auto& [from, to] : SyslogBatches(b, e)) {
    IPC_LogServer::RangeRecord range{std::int32_t(messages.FirstId() + from), std::int32_t(messages.FirstId() + to)};
    IPC_LogServer::LogEventArray reply{};
    // Declared inside the loop, so each reply is freed before the next request, also when
    // FillBatch throws.
    std::unique_ptr<IPC_LogServer::LogEventArray, void (*)(IPC_LogServer::LogEventArray*)> guard(
        &reply, IPC_LogServer::LogEventArray_Free);
    SL_GetEventsInRange(&reply, &range);
    std::vector<TLogServMessage> batch;
    batch.reserve(reply.events.len);
    for (std::uint32_t i = 0; i < reply.events.len; ++i)
      batch.push_back(SyslogMessageFromRecord(reply.events.val[i], timeDifferenceDays));
    messages.FillBatch(from, to, batch);
    filled += static_cast<int>(batch.size());
    // Asked after the batch is stored, so stopping keeps that batch and counts it.
    if (progress && !progress(from))
      break;
  }
  return filled;
}

TSyslogIdRange SyslogIdRangeByTime(const QDateTime& start, const QDateTime& end, double timeDifferenceDays,
                                   bool restricted) {
  const qint64 shift = static_cast<qint64>(timeDifferenceDays * 86400.0);
  auto unixTime = [shift](const QDateTime& t) {
    // The shift is added here, the reverse of the conversion of records. Clamping comes before
    // narrowing, so a time before 1970 becomes 0 instead of wrapping to a huge value.
    return static_cast<std::uint32_t>(std::clamp<qint64>(t.toSecsSinceEpoch() + shift, 0, 0xFFFFFFFFll));
  };
  IPC_LogServer::TimeIntervalRecord interval{unixTime(start), unixTime(end)};
  IPC_LogServer::RangeRecord range{};
  try {
    SL_GetIdRangeByTimeInterval(&range, &interval);
  } catch (...) {
    return {};
  }
  if (range.from < 0 || range.to < range.from)
    return {};
  return RestrictIdRange({std::uint32_t(range.from), std::uint32_t(range.to)}, restricted);
}

bool SyslogRefreshIdRange(TLogServerMessages& messages) {
  IPC_LogServer::RangeRecord range{};
  SL_RefreshMessageIdRange(&range);
  if (range.from <= 0 || range.to < range.from)
    return false;
  const std::uint32_t first = std::uint32_t(range.from), last = std::uint32_t(range.to);
  // Unchanged bounds leave the list alone. From the empty list 1..0, a server range of 1..5 raises
  // the last id and adds five placeholders.
  if (last > messages.LastId() || first > messages.FirstId()) {
    messages.ModifyBounds(first, last);
    return true;
  }
  return false;
}
