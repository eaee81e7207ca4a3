/*
 * Holds the log as a vector in which the first id plus the position gives the message id, and
 * derives from it what to request, what is loaded and what to show. A retrieval moves its bounds
 * with AdjustBounds, cuts them with SyslogBatches and hands each reply to FillBatch; the
 * FIsRetrieved flags steer this. The view filter stores positions, not ids, so its index list must
 * be rebuilt once entries are dropped from the front.
 */
#include "SyslogModel.h"

#include <algorithm>

QString SyslogSeverityName(int severity) {
  static const char* const names[] = {"Emergency", "Alert",  "Critical",    "Error",
                                      "Warning",   "Notice", "Information", "Debug"};
  if (severity < 0 || severity > 7)
    return {};
  return QString::fromLatin1(names[severity]);
}

QString TLogServMessage::GetMessageWithoutRepeatedPart() const {
  if (TypeId != 0)
    return FMessageText;
  // Characters 42 (1-based) to the next-to-last one.
  const qsizetype n = FMessageText.size() - 42;
  // A text of 50 characters gives n = 8: positions 41 to 48 are kept and the last, 49, is left
  // out.
  if (n <= 0)
    return {};
  return FMessageText.mid(41, n);
}

int TLogServMessage::CompareMessage(const TLogServMessage& other) const {
  return QString::localeAwareCompare(GetMessageWithoutRepeatedPart().toLower(),
                                     other.GetMessageWithoutRepeatedPart().toLower());
}

TSyslogIdRange RestrictIdRange(TSyslogIdRange range, bool restricted) {
  // The order test keeps the unsigned difference from wrapping. 1..1025 differs by 1024 and stays;
  // 1..2000 becomes 975..2000.
  if (restricted && range.EndID >= range.StartID && range.EndID - range.StartID > 1024)
    range.StartID = range.EndID - 1025;
  return range;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SyslogBatches(std::uint32_t start, std::uint32_t end) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  if (start > end)
    return out;
  // The 64-bit sum can't wrap near the top of the id range. 0..2500 gives 0..1023, 1024..2047 and,
  // after the loop, 2048..2500.
  while (std::uint64_t(start) + 1023 < end) {
    out.emplace_back(start, start + 1023);
    start += 1024;
  }
  out.emplace_back(start, end);
  return out;
}

std::int64_t TLogServerMessages::LogDBMessageCount() const {
  return std::int64_t(FLastLogDBMessage) - std::int64_t(FFirstLogDBMessage) + 1;
}

void TLogServerMessages::Reset(std::uint32_t first, std::uint32_t last) {
  FMessages.clear();
  FFirstLogDBMessage = first;
  FLastLogDBMessage = last;
  if (last >= first)
    FMessages.resize(size_t(last - first) + 1);
}

void TLogServerMessages::ModifyBounds(std::uint32_t first, std::uint32_t last) {
  // Both tests compare with the old bounds, so the new ones are stored last. Going from 10..20 to
  // 13..25, dropping three entries leaves eight and adding five makes thirteen, one per id.
  if (first > FFirstLogDBMessage) {
    const size_t drop = std::min<size_t>(first - FFirstLogDBMessage, FMessages.size());
    FMessages.erase(FMessages.begin(), FMessages.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  if (last > FLastLogDBMessage)
    FMessages.resize(FMessages.size() + (last - FLastLogDBMessage));
  FFirstLogDBMessage = first;
  FLastLogDBMessage = last;
}

void TLogServerMessages::AppendRetrieved(TLogServMessage message) {
  message.FIsRetrieved = true;
  FMessages.push_back(std::move(message));
  // Keeps the last id in step with the vector: on a list reset to 1..0, the first message gets id
  // 1.
  ++FLastLogDBMessage;
}

bool TLogServerMessages::AdjustBounds(std::uint32_t& b, std::uint32_t& e) const {
  if (FMessages.empty() || b >= FMessages.size())
    return false;
  const std::uint32_t count = static_cast<std::uint32_t>(FMessages.size());
  e = std::min(e, count - 1);
  // While b passes loaded entries, e moves up as well, so the request keeps its length where there
  // is room. With 0..3 of ten entries loaded, 0..4 becomes 4..8.
  while (FMessages[b].FIsRetrieved) {
    if (b >= e)
      return false;
    ++b;
    if (!FMessages[e].FIsRetrieved && e + 1 < count)
      ++e;
  }
  // The mirror case, moving down: with 6..9 of ten loaded, 5..8 becomes 2..5. Only the ends are
  // tested, so loaded entries in the middle are requested again.
  while (FMessages[e].FIsRetrieved) {
    if (b >= e)
      return false;
    --e;
    if (!FMessages[b].FIsRetrieved && b > 0)
      --b;
  }
  return true;
}

void TLogServerMessages::FillBatch(std::uint32_t b, std::uint32_t e, const std::vector<TLogServMessage>& reply) {
  // Both checks come before the first write, so a rejected reply leaves the list untouched.
  if (b > e || e >= FMessages.size())
    throw ESyslogFilterError("Requested messages lie outside the message list");
  if (reply.size() != size_t(e - b) + 1)
    throw ESyslogFilterError("Retrieved message count differs from requested message count");
  for (size_t i = 0; i < reply.size(); ++i) {
    TLogServMessage& m = FMessages[b + i];
    m = reply[i];
    m.FIsRetrieved = true;
  }
}

std::vector<TSyslogIdRange> TLogServerMessages::LoadedIntervals() const {
  std::vector<TSyslogIdRange> out;
  size_t i = 0;
  while (i < FMessages.size()) {
    if (!FMessages[i].FIsRetrieved) {
      ++i;
      continue;
    }
    // With first id 100 and positions 2 to 4 loaded, j stops at 4, the range is 102..104 and the
    // scan resumes at 5.
    size_t j = i;
    while (j + 1 < FMessages.size() && FMessages[j + 1].FIsRetrieved)
      ++j;
    const std::uint32_t end = j + 1 == FMessages.size() ? FLastLogDBMessage
                                                       : FFirstLogDBMessage + static_cast<std::uint32_t>(j);
    out.push_back({FFirstLogDBMessage + static_cast<std::uint32_t>(i), end});
    i = j + 1;
  }
  return out;
}

// The first stretch holding the start decides. In a list from LoadedIntervals a placeholder
// separates neighbours, so no other stretch could hold both ends.
bool IsIntervalInternal(const std::vector<TSyslogIdRange>& loaded, TSyslogIdRange range) {
  for (const TSyslogIdRange& r : loaded)
    if (r.StartID <= range.StartID && range.StartID <= r.EndID)
      return range.EndID >= r.StartID && range.EndID <= r.EndID;
  return false;
}

bool TViewFilter::DoesMatchFilter(const TLogServMessage& message) const {
  if (message.FEventTime < StartTimeStamp || (!EndTimeStamp.isNull() && message.FEventTime > EndTimeStamp))
    return false;
  // A lower number is more severe: MinSeverity 3 keeps 0 to 3, Emergency to Error.
  return !SkipLMS || message.FSeverity <= MinSeverity;
}

void TViewFilter::PrepareIndexList(const TLogServerMessages& messages) {
  MessageIndexList.clear();
  if ((Ids.StartID == 0 && Ids.EndID == 0) || messages.Size() == 0 || Ids.EndID < messages.FirstId() ||
      Ids.StartID > Ids.EndID)
    return;
  // Signed 64-bit arithmetic lets an interval begin before the list: ids 95..110 with first id 100
  // give -5, raised to 0, and positions 0 to 10.
  const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(Ids.StartID) - messages.FirstId());
  const std::int64_t to = std::min<std::int64_t>(messages.Size() - 1, std::int64_t(Ids.EndID) - messages.FirstId());
  for (std::int64_t i = from; i <= to; ++i)
    if (DoesMatchFilter(messages.At(static_cast<int>(i))))
      MessageIndexList.push_back(static_cast<int>(i));
}

// Nothing checks for positions already listed, so passing the same entries twice lists them twice.
// Three matches added to seven return {3, 7}.
std::pair<int, int> TViewFilter::FilterNewMessages(const TLogServerMessages& messages, int first, int count) {
  int added = 0;
  const int end = std::min(messages.Size(), first + std::max(count, 0));
  for (int i = std::max(first, 0); i < end; ++i)
    if (DoesMatchFilter(messages.At(i))) {
      MessageIndexList.push_back(i);
      ++added;
    }
  return {added, static_cast<int>(MessageIndexList.size()) - added};
}
