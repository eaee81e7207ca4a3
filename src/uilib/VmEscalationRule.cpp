#include "uilib/VmEscalationRule.h"

#include <cstdlib>
#include <cstring>

#include "esl/ESL_Assert.h"

namespace {

constexpr const char* kSep = "|||";

// One field of the versioned layout at `pos`: the value between the key and the next "|||".
// Returns the position after that "|||", or null when the field is missing.
const char* ReadField(const char* pos, const char* key, ESL_String& value) {
  value = "";
  if (!pos) return nullptr;
  const char* sep = std::strstr(pos, kSep);
  if (!sep) return nullptr;
  const char* k = std::strstr(pos, key);
  if (!k) return nullptr;
  const char* v = k + std::strlen(key);
  if (v > sep) return nullptr;
  value.assign(v, std::size_t(sep - v));
  return sep + 3;
}

const char* ReadInt(const char* pos, const char* key, std::int32_t& out) {
  ESL_String v;
  const char* next = ReadField(pos, key, v);
  out = std::atoi(v.c_str());
  return next;
}

// The value of key anywhere in the text (legacy layout).
ESL_String FindValue(const char* text, const char* key) {
  ESL_String value;
  const char* k = std::strstr(text, key);
  if (!k) return value;
  const char* sep = std::strstr(k, kSep);
  if (!sep) return value;
  const char* v = k + std::strlen(key);
  if (v <= sep) value.assign(v, std::size_t(sep - v));
  return value;
}

std::int32_t FindInt(const char* text, const char* key) {
  return std::atoi(FindValue(text, key).c_str());
}

}  // namespace

ESL_String VmEscalationRule::Serialize() const {
  ESL_String out = ESL_format(
      "VER:%d|||ENABLED:%d|||HOURS_AGGREGATE:%d|||AGGREGATION_START_SEC:%d|||POST_PROC:%d|||", 2,
      enabled ? 1 : 0, hours_aggregate, aggregation_start_sec, post_proc);
  out += ESL_format(
      "NUMBER_FROM:%s|||MIN_FROM:%d|||MIN_TO:%d|||SOURCE_MEDIA:%d|||CLASSES:%d|||DOW:%d|||"
      "OLDER_THAN_SEC:%d|||",
      filter.number_from.c_str(), int(filter.min_from), int(filter.min_to),
      int(filter.source_media), int(filter.classes), int(filter.dow), filter.older_than_sec);
  int n = 1;
  for (const Try& t : tries) {
    out += ESL_format(
        "TRY:%d|||TRANSP:%d|||DEST:%s|||METHOD:%d|||ATTEMPTS:%d|||TOATTACH:%d|||PAUSE_MINS:%d|||",
        n++, t.transp, t.dest.c_str(), t.method, t.attempts, t.toattach ? 1 : 0, t.pause_mins);
  }
  return out;
}

void VmEscalationRule::Parse(const char* buff) {
  ESL_ASSERT_TEXT(buff, "buff");
  if (!buff) return;
  if (!std::strncmp(buff, "VER:", 4))
    ParseVersioned(buff);
  else
    ParseLegacy(buff);
}

void VmEscalationRule::ParseVersioned(const char* text) {
  std::int32_t v = 0;
  const char* p = ReadInt(text, "VER:", v);
  if (!p) return;
  p = ReadInt(p, "ENABLED:", v);
  enabled = v == 1;
  if (!p) return;
  p = ReadInt(p, "HOURS_AGGREGATE:", hours_aggregate);
  if (!p) return;
  p = ReadInt(p, "AGGREGATION_START_SEC:", aggregation_start_sec);
  if (!p) return;
  p = ReadInt(p, "POST_PROC:", post_proc);
  if (!p) return;

  // The filter; a missing field ends it and hands no position on.
  [&] {
    ESL_String s;
    p = ReadField(p, "NUMBER_FROM:", s);
    filter.number_from = s;
    if (!p) return;
    p = ReadInt(p, "MIN_FROM:", v);
    filter.min_from = std::int16_t(v);
    if (!p) return;
    p = ReadInt(p, "MIN_TO:", v);
    filter.min_to = std::int16_t(v);
    if (!p) return;
    p = ReadInt(p, "SOURCE_MEDIA:", v);
    filter.source_media = std::int16_t(v);
    if (!p) return;
    p = ReadInt(p, "CLASSES:", v);
    filter.classes = std::int16_t(v);
    if (!p) return;
    p = ReadInt(p, "DOW:", v);
    filter.dow = std::int16_t(v);
    if (!p) return;
    p = ReadInt(p, "OLDER_THAN_SEC:", filter.older_than_sec);
  }();

  for (;;) {
    std::int32_t number = 0;
    p = ReadInt(p, "TRY:", number);
    if (number == 0) break;
    Try t;
    [&] {
      if (!p) return;
      p = ReadInt(p, "TRANSP:", t.transp);
      if (!p) return;
      ESL_String s;
      p = ReadField(p, "DEST:", s);
      t.dest = s;
      if (!p) return;
      p = ReadInt(p, "METHOD:", t.method);
      if (!p) return;
      p = ReadInt(p, "ATTEMPTS:", t.attempts);
      if (!p) return;
      p = ReadInt(p, "TOATTACH:", v);
      t.toattach = v == 1;
      if (!p) return;
      p = ReadInt(p, "PAUSE_MINS:", t.pause_mins);
    }();
    tries.push_back(t);
  }
}

void VmEscalationRule::ParseLegacy(const char* text) {
  enabled = FindInt(text, "ENABLED:") == 1;
  filter.number_from = FindValue(text, "NUMBER_FROM:");
  filter.min_from = std::int16_t(FindInt(text, "MIN_FROM:"));
  filter.min_to = std::int16_t(FindInt(text, "MIN_TO:"));
  filter.source_media = std::int16_t(FindInt(text, "SOURCE_MEDIA:"));
  filter.classes = std::int16_t(FindInt(text, "CLASSES:"));
  filter.dow = std::int16_t(FindInt(text, "DOW:"));
  Try t;
  t.transp = 1;
  t.dest = FindValue(text, "SENDTO:");
  t.toattach = FindInt(text, "TOATTACH:") == 1;
  tries.push_back(t);
  hours_aggregate = FindInt(text, "HOURS_AGGREGATE:");
  aggregation_start_sec = FindInt(text, "AGGREGATION_START_SEC:");
  filter.older_than_sec = FindInt(text, "OLDER_THAN_SEC:");
  post_proc = FindInt(text, "POST_PROC:");
}
