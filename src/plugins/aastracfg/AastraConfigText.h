// One configuration text: "key : value" lines in their order, "#" comments outside quotes kept
// beside their line, blank lines kept. Standard C++ only (fuzzed without Qt).
#pragma once

#include <cstddef>
#include <string>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aastracfg {

// Bounds of one text; a body beyond them is not valid configuration text.
inline constexpr std::size_t kMaxBodyBytes = 1u << 20;
inline constexpr std::size_t kMaxLines = 20000;
inline constexpr std::size_t kMaxKeys = 10000;
inline constexpr std::size_t kMaxKeyBytes = 256;
inline constexpr std::size_t kMaxValueBytes = 8192;

class ConfigText {
 public:
  // Replaces the content; on false the content is empty.
  bool Parse(std::string_view body);
  std::string Body() const;
  std::string KeyList() const;
  // Empty when absent.
  const std::string& Value(std::string_view key) const;
  bool Exists(std::string_view key) const;
  // A key that could not be read back (empty, with ":" "#" quotes or line breaks, too long) is
  // refused; line breaks in the value become blanks; a value that would not read back as
  // written is stored quoted (quotes doubled). False when refused.
  bool Set(std::string_view key, std::string_view value);
  void Delete(std::string_view key);
  std::size_t KeyCount() const { return index_.size(); }

  // The value as it reads back from a body line: what Set stores.
  static std::string SafeValue(std::string_view value);
  static bool ValidKey(std::string_view key);

 private:
  struct Line {
    std::string key;      // empty: a blank or comment-only line
    std::string value;
    std::string comment;  // from "#" on, as written
  };
  void Clear();
  std::vector<Line> lines_;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;  // key -> line
  std::size_t bytes_ = 0;                                // size of Body, about
};

}  // namespace aastracfg
