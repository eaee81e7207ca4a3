#include "TarnMCfgFile.h"

#include <cstdio>

namespace {

const char kEmptyMarker[] = "<%empty-value%>";

bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Keys compare without regard to (ASCII) case.
std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace

ETarnMConfig::ETarnMConfig(int line, const std::string& message)
    : std::runtime_error("Line: " + std::to_string(line) + ", " + message) {}

std::string TTarnMConfigSection::GetValue(const std::string& key) const {
  const auto at = index_.find(folded(key));
  if (at == index_.end()) return std::string();
  const std::string& v = items_[at->second].value;
  return v == kEmptyMarker ? std::string() : v;
}

void TTarnMConfigSection::SetValue(const std::string& key, const std::string& value) {
  const std::string stored = value.empty() ? std::string(kEmptyMarker) : value;
  const auto [at, added] = index_.emplace(folded(key), items_.size());
  if (added) {
    items_.push_back({key, stored});
  } else {
    items_[at->second] = {key, stored};
  }
}

std::string TTarnMConfigSection::GetItem(int index) const {
  const Item& it = items_[static_cast<std::size_t>(index)];
  return it.key + "=" + it.value;
}

std::string TTarnMConfigSection::GetValueByIndex(int index) const {
  const std::string& v = items_[static_cast<std::size_t>(index)].value;
  return v == kEmptyMarker ? std::string() : v;
}

TTarnMConfigSection* TTarnMCfgFile::GetOrCreateSection(const std::string& name) {
  for (auto& s : sections_)
    if (same_text(s->Name(), name)) return s.get();
  sections_.push_back(std::make_unique<TTarnMConfigSection>(name));
  return sections_.back().get();
}

void TTarnMCfgFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
  GetOrCreateSection(section)->SetValue(key, value);
}

void TTarnMCfgFile::MergeBody(const std::string& text, bool newFormat) {
  if (text.size() > kMaxText) throw ETarnMConfig(1, "Text too long");
  const std::vector<std::string> lines = split_lines(text);
  std::string section;
  bool have_section = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string line = TarnMTrim(lines[i]);
    if (line.empty()) continue;
    if (newFormat) {
      section.clear();
      have_section = true;
      if (line.find('#') != std::string::npos) continue;
    } else {
      if (line[0] == '[') {
        if (line.back() != ']') throw ETarnMConfig(number, "Closing bracket expected");
        section = line.size() >= 2 ? TarnMTrim(line.substr(1, line.size() - 2)) : std::string();
        have_section = !section.empty();
        continue;
      }
      const auto comment = line.find(";;");
      if (comment != std::string::npos) {
        line = TarnMTrim(line.substr(0, comment));
        if (line.empty()) continue;
      }
      if (!have_section) throw ETarnMConfig(number, "Section expected before any parameters");
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw ETarnMConfig(number, "Symbol expected: '='");
    SetValue(section, TarnMTrim(line.substr(0, eq)), TarnMTrim(line.substr(eq + 1)));
  }
}

std::string TTarnMCfgFile::GetBody(bool newFormat) const {
  std::string out;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const TTarnMConfigSection& sec = *sections_[s];
    if (!newFormat) {
      if (s > 0) out += "\n";
      out += "[ " + sec.Name() + " ]\n";
    }
    for (int i = 0; i < sec.GetItemCount(); ++i)
      out += sec.GetKeyByIndex(i) + " = " + sec.GetValueByIndex(i) + "\n";
  }
  return out;
}

bool TTarnMCfgFile::Validate(const std::string& text, bool newFormat, std::string& message) {
  TTarnMCfgFile tmp;
  try {
    tmp.MergeBody(text, newFormat);
  } catch (const ETarnMConfig& e) {
    message = e.what();
    return false;
  }
  message.clear();
  return true;
}

std::string CommentedCustom(const std::string& text) {
  std::string out;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += "#" + lines[i];
  }
  return out;
}

std::string MergePhoneFile(const std::string& profileGenerated, const std::string& deviceGenerated,
                           const std::string& profileCustom, const std::string& deviceCustom, bool newFormat) {
  TTarnMCfgFile file;
  file.MergeBody(profileGenerated, newFormat);
  file.MergeBody(deviceGenerated, newFormat);
  file.MergeBody(profileCustom, newFormat);
  file.MergeBody(deviceCustom, newFormat);
  std::string body = file.GetBody(newFormat);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    out.push_back(body[i]);
  }
  return out;
}

std::string TarnMTrim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
