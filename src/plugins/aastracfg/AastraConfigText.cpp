/*
 * Parses configuration text into a list of lines, edits it by key and writes it out again. lines_
 * holds the order, blank lines and comments, index_ maps a key to its position in lines_, and
 * bytes_ tracks the size; Parse, Set and Delete must keep the three in step. Set passes each value
 * through SafeValue, so that a stored value cannot turn into a comment or a second line when Body
 * writes it.
 */
#include "AastraConfigText.h"

namespace aastracfg {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Position of the first "#" outside quotes, or npos; false when a quote stays open.
bool scanLine(std::string_view line, std::size_t& comment) {
  bool quoted = false;
  comment = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // A doubled quote flips the state twice and so changes nothing, which is why SafeValue can
      // escape a quote by doubling it.
      quoted = !quoted;
    } else if (c == '#' && !quoted) {
      comment = i;
      return true;
    }
  }
  return !quoted;
}

// The 5 stands for " : ", the blank before a comment and the line end. Key "ab" with value "1"
// counts 8 while Body writes 7 bytes, so the sum is an upper bound.
std::size_t lineBytes(std::size_t key, std::size_t value, std::size_t comment) {
  return key + value + comment + 5;
}

// Value returns a reference, so an absent key needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

void ConfigText::Clear() {
  lines_.clear();
  index_.clear();
  bytes_ = 0;
}

// Blanks inside a key are allowed, but not at its ends: Parse trims them and would read back
// another key.
bool ConfigText::ValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes || trim(key) != key) return false;
  for (char c : key)
    if (c == ':' || c == '#' || c == '"' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

namespace {
// True when the value reads back from a body line exactly as it stands.
bool readsBack(std::string_view v) {
  // The length is given because the set contains a zero byte, at which a plain literal would end.
  if (v.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  std::size_t comment = 0;
  return scanLine(v, comment) && comment == std::string_view::npos && trim(v).size() == v.size();
}
}  // namespace

// Three outcomes: a value that reads back is kept, a\nb becomes a b without quotes, and a#b
// becomes "a#b". An open quote as in 5" x gives "5"" x". The quotes belong to the stored value,
// and Value returns them too.
std::string ConfigText::SafeValue(std::string_view value) {
  if (readsBack(value)) return std::string(value);
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  std::size_t comment = 0;
  if (scanLine(v, comment) && comment == std::string::npos && trim(v).size() == v.size()) return v;
  std::string q;
  q.reserve(v.size() + 8);
  q += '"';
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

bool ConfigText::Parse(std::string_view body) {
  Clear();
  if (body.size() > kMaxBodyBytes) return false;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(pos, end - pos);
    pos = end + 1;
    // One carriage return at the end is accepted as part of the line break; one elsewhere rejects
    // the whole text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos || line.find('\r') != std::string_view::npos) return Clear(), false;
    if (lines_.size() >= kMaxLines) return Clear(), false;
    std::size_t comment = 0;
    if (!scanLine(line, comment)) return Clear(), false;
    const std::string_view content = trim(line.substr(0, comment == std::string_view::npos ? line.size() : comment));
    const std::string_view note = comment == std::string_view::npos ? std::string_view() : trim(line.substr(comment));
    if (content.empty()) {
      lines_.push_back({std::string(), std::string(), std::string(note)});
      bytes_ += lineBytes(0, 0, note.size());
      continue;
    }
    // The first colon splits the line, so "time : 12:30" gives the key "time" and the value
    // "12:30".
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos) return Clear(), false;
    const std::string_view key = trim(content.substr(0, colon));
    const std::string_view value = trim(content.substr(colon + 1));
    if (!ValidKey(key) || value.size() > kMaxValueBytes) return Clear(), false;
    auto it = index_.find(key);
    if (it != index_.end()) {
      // A repeated key: the later value wins, in the place of the first.
      Line& first = lines_[it->second];
      bytes_ = bytes_ - first.value.size() + value.size();
      first.value.assign(value);
      continue;
    }
    if (index_.size() >= kMaxKeys) return Clear(), false;
    // The index entry takes the size before the push, which is the position the new line is about
    // to get.
    index_.emplace(std::string(key), lines_.size());
    lines_.push_back({std::string(key), std::string(value), std::string(note)});
    bytes_ += lineBytes(key.size(), value.size(), note.size());
  }
  return true;
}

std::string ConfigText::Body() const {
  std::string out;
  out.reserve(bytes_);
  for (const Line& l : lines_) {
    if (!l.key.empty()) {
      out += l.key;
      out += " : ";
      out += l.value;
      if (!l.comment.empty()) out += ' ';
    }
    out += l.comment;
    out += '\n';
  }
  return out;
}

std::string ConfigText::KeyList() const {
  std::string out;
  for (const Line& l : lines_)
    if (!l.key.empty()) {
      out += l.key;
      out += '\n';
    }
  return out;
}

const std::string& ConfigText::Value(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? kEmpty : lines_[it->second].value;
}

bool ConfigText::Exists(std::string_view key) const { return index_.find(key) != index_.end(); }

bool ConfigText::Set(std::string_view key, std::string_view value) {
  if (!ValidKey(key)) return false;
  // The length is checked after quoting, because added quotes can push a value over the limit.
  std::string v = SafeValue(value);
  if (v.size() > kMaxValueBytes) return false;
  auto it = index_.find(key);
  if (it != index_.end()) {
    Line& l = lines_[it->second];
    // The new total stays in a local until it has passed the limit, so a refused Set changes
    // nothing.
    const std::size_t bytes = bytes_ - l.value.size() + v.size();
    if (bytes > kMaxBodyBytes) return false;
    bytes_ = bytes;
    l.value = std::move(v);
    return true;
  }
  const std::size_t bytes = bytes_ + lineBytes(key.size(), v.size(), 0);
  if (index_.size() >= kMaxKeys || lines_.size() >= kMaxLines || bytes > kMaxBodyBytes) return false;
  bytes_ = bytes;
  index_.emplace(std::string(key), lines_.size());
  lines_.push_back({std::string(key), std::move(v), std::string()});
  return true;
}

void ConfigText::Delete(std::string_view key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  // The position and the byte count are taken first, since the two erasures invalidate the
  // iterator and the line reference.
  const std::size_t at = it->second;
  const Line& l = lines_[at];
  bytes_ -= lineBytes(l.key.size(), l.value.size(), l.comment.size());
  index_.erase(it);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [k, i] : index_)
    if (i > at) --i;
}

}  // namespace aastracfg
