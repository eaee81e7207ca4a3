// Voice-mail notification (escalation) rule and its text form.
#pragma once

#include <cstdint>
#include <list>

#include "esl/ESL_String.h"

struct VmEscalationFilter {
  std::int16_t classes = 0;
  std::int16_t source_media = 0;
  ESL_String number_from;
  std::int16_t dow = 0;
  std::int16_t min_from = 0;
  std::int16_t min_to = 0;
  std::int32_t older_than_sec = 0;
};

class VmEscalationRule {
 public:
  struct Try {
    Try() = default;
    std::int32_t transp = 0;
    ESL_String dest;
    std::int32_t method = 0;
    std::int32_t attempts = 0;
    bool toattach = false;
    std::int32_t pause_mins = 0;
  };
  class TryList : public std::list<Try> {};

  bool enabled = false;
  std::int32_t aggregation_start_sec = 0;
  std::int32_t hours_aggregate = 0;
  VmEscalationFilter filter;
  TryList tries;
  std::int32_t post_proc = 0;

  ESL_String Serialize() const;
  // Overwrites the fields found and appends tries; a malformed text never fails.
  void Parse(const char* buff);

 private:
  void ParseVersioned(const char* text);
  void ParseLegacy(const char* text);
};
