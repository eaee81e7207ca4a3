#include "uilib/RecordIdentity.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const TID& empty_TID() {
  static const TID empty{0xFFFF, 0};
  return empty;
}

const DB_ID& null_DB_ID() {
  static const DB_ID null{0, -1};
  return null;
}

namespace {

// The whole text as a number of the base, or false.
bool WholeNumber(const char* text, int base, bool isSigned, std::uint64_t& value) {
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  value = isSigned ? std::uint64_t(std::strtoll(text, &end, base)) : std::strtoull(text, &end, base);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

DB_ID DB_IDFromText(const char* text) {
  if (!text || !*text) return null_DB_ID();
  if (const char* point = std::strchr(text, '.')) {
    const std::string box(text, point);
    std::uint64_t b = 0, d = 0;
    if (!WholeNumber(box.c_str(), 16, false, b) || !WholeNumber(point + 1, 16, false, d) || b > 0xFFFFFFFFu || d > 0xFFFFFFFFu)
      return null_DB_ID();
    return DB_ID{std::uint32_t(b), std::int32_t(std::uint32_t(d))};
  }
  std::uint64_t v = 0;
  if (!WholeNumber(text, 10, true, v)) return null_DB_ID();
  return DB_ID{std::uint32_t(v >> 32), std::int32_t(std::uint32_t(v))};
}

std::string DB_IDToText(const DB_ID& id) {
  const std::uint64_t v = (std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID);
  return std::to_string(std::int64_t(v));
}

UserRightType SuccUserRightType(UserRightType right) { return right == urNo ? urYes : urNo; }
