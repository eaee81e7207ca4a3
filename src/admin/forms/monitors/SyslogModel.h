// The system log's local model: messages by id (placeholders until loaded), the stretches
// already loaded, how a retrieval is bounded and cut into batches, and message comparison.
#pragma once

#include "IPC_SysMon_Stat.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

// SyslogEventSeverity (selEmergency 0 ... selDebug 7) is the system monitor interface's.
// "Emergency" ... "Debug"; an out-of-range severity gives an empty text.
QString SyslogSeverityName(int severity);

class ESyslogFilterError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One log message; a placeholder until retrieved.
struct TLogServMessage {
  bool FIsRetrieved = false;
  QString FMessageText;
  int FSeverity = 0;
  QDateTime FEventTime;
  std::int32_t TypeId = -1;

  // The text without the part every message of type 0 repeats (its first 41 characters and
  // the last one); a type-0 text too short for that gives an empty text.
  QString GetMessageWithoutRepeatedPart() const;
  // Compares the texts without their repeated parts, ignoring case (negative, 0, positive).
  int CompareMessage(const TLogServMessage& other) const;
};

// An inclusive range of message ids.
struct TSyslogIdRange {
  std::uint32_t StartID = 0;
  std::uint32_t EndID = 0;
  bool operator==(const TSyslogIdRange&) const = default;
};

// The newest 1026 messages of a restricted interval that spans more than 1025.
TSyslogIdRange RestrictIdRange(TSyslogIdRange range, bool restricted);
// Relative index batches of at most 1024 messages covering [start, end].
std::vector<std::pair<std::uint32_t, std::uint32_t>> SyslogBatches(std::uint32_t start, std::uint32_t end);

// The messages from the first to the last id of the log server, entry i being id first + i.
class TLogServerMessages {
public:
  std::uint32_t FirstId() const { return FFirstLogDBMessage; }
  std::uint32_t LastId() const { return FLastLogDBMessage; }
  std::int64_t LogDBMessageCount() const;
  int Size() const { return static_cast<int>(FMessages.size()); }
  TLogServMessage& At(int index) { return FMessages.at(static_cast<size_t>(index)); }
  const TLogServMessage& At(int index) const { return FMessages.at(static_cast<size_t>(index)); }

  // A fresh list of placeholders for [first, last]; last below first gives an empty list.
  void Reset(std::uint32_t first, std::uint32_t last);
  // Drops entries from the front when first rose, appends placeholders when last rose.
  void ModifyBounds(std::uint32_t first, std::uint32_t last);
  // Appends one retrieved message, raising the last id.
  void AppendRetrieved(TLogServMessage message);
  // Slides [b, e] (relative, b <= e) past entries already loaded; false when nothing is left
  // to load.
  bool AdjustBounds(std::uint32_t& b, std::uint32_t& e) const;
  // Fills entries b..e from one reply; a reply of another length throws ESyslogFilterError.
  void FillBatch(std::uint32_t b, std::uint32_t e, const std::vector<TLogServMessage>& reply);
  // The stretches of consecutive loaded entries, as id ranges.
  std::vector<TSyslogIdRange> LoadedIntervals() const;

private:
  std::vector<TLogServMessage> FMessages;
  std::uint32_t FFirstLogDBMessage = 0;
  std::uint32_t FLastLogDBMessage = 0;
};

// Whether both ends of range lie inside one loaded stretch.
bool IsIntervalInternal(const std::vector<TSyslogIdRange>& loaded, TSyslogIdRange range);

// What the syslog window shows: messages of the current interval's ids whose time lies within
// its start and end (both included; a null end is open) and, with SkipLMS set, whose severity is not above
// MinSeverity.
struct TViewFilter {
  QDateTime StartTimeStamp;
  QDateTime EndTimeStamp;
  TSyslogIdRange Ids;
  bool SkipLMS = false;
  int MinSeverity = selDebug;
  std::vector<int> MessageIndexList; // indices into the message list, in order

  bool IsEmpty() const { return MessageIndexList.empty(); }
  bool DoesMatchFilter(const TLogServMessage& message) const;
  // Rebuilds the index list from the interval's ids (those outside the list are skipped).
  void PrepareIndexList(const TLogServerMessages& messages);
  // Appends the matching ones among count entries from first; returns {added, position of the
  // first added in the index list}.
  std::pair<int, int> FilterNewMessages(const TLogServerMessages& messages, int first, int count);
};
