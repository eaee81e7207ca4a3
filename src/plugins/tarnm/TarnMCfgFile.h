// The TarnM phone configuration text: named sections of key = value items, in the old
// (sectioned, ";;" comments) or the new (flat, "#" comments) format.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// A parse error: "Line: <n>, <message>".
class ETarnMConfig : public std::runtime_error {
 public:
  ETarnMConfig(int line, const std::string& message);
};

class TTarnMConfigSection {
 public:
  explicit TTarnMConfigSection(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // The value of the key (compared without regard to case); empty when missing.
  std::string GetValue(const std::string& key) const;
  // Replaces the entry of an existing key in place (with the key as now given), else appends.
  void SetValue(const std::string& key, const std::string& value);
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  std::string GetItem(int index) const;  // "key=value" as stored
  std::string GetKeyByIndex(int index) const { return items_[static_cast<std::size_t>(index)].key; }
  std::string GetValueByIndex(int index) const;

 private:
  struct Item {
    std::string key;
    std::string value;  // the empty value is stored as the marker
  };
  std::string name_;
  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> index_;  // key folded to lower case -> item
};

class TTarnMCfgFile {
 public:
  // Texts longer than this are refused as a whole.
  static constexpr std::size_t kMaxText = 1u << 20;

  void Clear() { sections_.clear(); }
  TTarnMConfigSection* GetOrCreateSection(const std::string& name);
  void SetValue(const std::string& section, const std::string& key, const std::string& value);
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  const TTarnMConfigSection* Section(int i) const { return sections_[static_cast<std::size_t>(i)].get(); }

  // Parses the text and sets every item on top of what is there; raises ETarnMConfig at the
  // first bad line, keeping the items before it.
  void MergeBody(const std::string& text, bool newFormat);
  std::string GetBody(bool newFormat) const;
  // Parses into a temporary file: true, or false with the error message.
  static bool Validate(const std::string& text, bool newFormat, std::string& message);

 private:
  std::vector<std::unique_ptr<TTarnMConfigSection>> sections_;
};

// The text without white space and control characters at either end.
std::string TarnMTrim(const std::string& s);

// The text with every line prefixed with "#" (a custom text of the old format kept inert for a
// new-format model).
std::string CommentedCustom(const std::string& text);

// The phone file of a device: the four texts merged in this order (later values win), written in
// the model's format with every CR LF turned into LF. Raises ETarnMConfig on a bad text.
std::string MergePhoneFile(const std::string& profileGenerated, const std::string& deviceGenerated,
                           const std::string& profileCustom, const std::string& deviceCustom, bool newFormat);
