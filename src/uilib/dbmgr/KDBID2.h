// The packed 32-bit record id of the configuration database: bits 0-7 the first part, bits 8-15
// the second, bits 16-31 the third. Valid when no part has all its bits set; the invalid id has
// all 32 bits set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class KDBID2 {
 public:
  KDBID2() = default;
  KDBID2(std::uint32_t first, std::uint32_t second, std::uint32_t third) { SetAll(first, second, third); }

  void Set(std::uint32_t first, std::uint32_t third) { SetAll(first, 0, third); }
  void SetAll(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    value_ = (first & 0xFFu) | ((second & 0xFFu) << 8) | ((third & 0xFFFFu) << 16);
  }
  void Invalidate() { value_ = 0xFFFFFFFFu; }
  // A 32-bit value; -1 invalidates.
  void Assign(std::int32_t value) { value_ = static_cast<std::uint32_t>(value); }

  std::uint32_t First() const { return value_ & 0xFFu; }
  std::uint32_t Second() const { return (value_ >> 8) & 0xFFu; }
  std::uint32_t Third() const { return value_ >> 16; }
  bool IsValid() const { return First() != 0xFFu && Second() != 0xFFu && Third() != 0xFFFFu; }
  // The value of a valid id; -1 for an invalid one.
  std::int32_t Value() const { return IsValid() ? static_cast<std::int32_t>(value_) : -1; }

  std::string ToString() const {
    if (!IsValid()) return "{INVALID_KDBID2}";
    char text[64];
    std::snprintf(text, sizeof text, "{%d.%d.%d %d}", int(First()), int(Second()), int(Third()), int(Value()));
    return text;
  }

  friend bool operator==(const KDBID2& a, const KDBID2& b) { return a.Value() == b.Value(); }
  friend bool operator!=(const KDBID2& a, const KDBID2& b) { return !(a == b); }
  // By Value as signed numbers, so an invalid id sorts first.
  friend bool operator<(const KDBID2& a, const KDBID2& b) { return a.Value() < b.Value(); }

 private:
  std::uint32_t value_ = 0xFFFFFFFFu;
};
