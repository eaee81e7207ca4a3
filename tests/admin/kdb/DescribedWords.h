// The coded words of a configuration value written out by name, in the field order of the
// records as the system describes them (tests/records/described_layouts.txt), independent of the
// generated records and their coders.
//
// A value is written as
//   12  -3  0x1F  true  false        a number or a flag (one word)
//   "text"                           a text (its length, its bytes, padding to a word)
//   xcbNoNewCalls                    an enumerator, by its described name
//   TName{field=value ...}           a record of the table's module (Mod_TName): its fields in the
//                                    described order, each changed with its value, or absent
//   {field=value ...}                the same where the described field type names the record
//   [v v ...]                        a counted array of changed elements
//   <v v ...>                        a fixed vector of changed elements (no count)
//   (1 2 ...)                        plain words (a record whose fields carry no change flag)
// A table's value is the changed record. Any field that is not described, any record without
// described fields, any unknown name is an error naming it.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace described_words {

struct Layouts {
  std::map<std::string, std::vector<std::string>> fields;  // record -> fields in wire order
  std::map<std::string, std::string> types;                // "record.field" -> described type name
  std::map<std::string, std::vector<std::int64_t>> enumerators;

  // Records the described table leaves to a general rule (a list variable's one field, say).
  static void also(const std::string& record, std::vector<std::string> fields) {
    mutable_get().fields.emplace(record, std::move(fields));
  }
  static const Layouts& get() { return mutable_get(); }

private:
  static Layouts& mutable_get() {
    static Layouts all = [] {
      Layouts l;
      std::ifstream in(VELM_DESCRIBED_LAYOUTS);
      if (!in) throw std::runtime_error("no described layouts at " VELM_DESCRIBED_LAYOUTS);
      for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "fields") {
          auto& f = l.fields[name];
          for (std::string w; words >> w;) f.push_back(w);
        } else if (kind == "type") {
          std::string field, type;
          words >> field >> type;
          if (type.size() > 2 && type.front() == '`') {
            type = type.substr(1, type.find('`', 1) - 1);
            l.types[name + "." + field] = type;
          }
        } else if (kind == "enum") {
          for (std::string w; words >> w;) {
            const auto eq = w.find('=');
            if (eq == std::string::npos) continue;
            l.enumerators[w.substr(0, eq)].push_back(std::stoll(w.substr(eq + 1)));
          }
        }
      }
      return l;
    }();
    return all;
  }
};

class Coder {
public:
  // `module`: the prefix of the records' names ("Settings" for Settings_TSIPSettings).
  Coder(std::string module, std::string text) : FModule(std::move(module)), FText(std::move(text)) {}

  // The words of a table whose value is the record `record`, written as `FText`.
  std::string table(const std::string& record) {
    word(1);
    skip();
    if (peek() == '{' || std::isalpha(static_cast<unsigned char>(peek()))) {
      const std::string named = record_name();
      record_words(named.empty() ? record : named);
    } else {
      fail("a table's value is a record");
    }
    skip();
    if (FAt != FText.size()) fail("text after the value");
    return FOut;
  }

private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + " at " + std::to_string(FAt) + " of: " + FText);
  }
  void skip() {
    while (FAt < FText.size() && std::isspace(static_cast<unsigned char>(FText[FAt]))) ++FAt;
  }
  char peek() const { return FAt < FText.size() ? FText[FAt] : '\0'; }
  std::string ident() {
    const std::size_t from = FAt;
    while (FAt < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FAt])) || FText[FAt] == '_')) ++FAt;
    if (from == FAt) fail("a name");
    return FText.substr(from, FAt - from);
  }
  void word(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) FOut.push_back(char((v >> shift) & 0xFF));
  }
  // "TName" before a '{' names a record; otherwise nothing is consumed.
  std::string record_name() {
    if (peek() == '{') return {};
    const std::size_t from = FAt;
    const std::string n = ident();
    if (peek() != '{') {
      FAt = from;
      return {};
    }
    return n.find('_') == std::string::npos || n.rfind("T", 0) == 0 ? FModule + "_" + n : n;
  }

  void record_words(const std::string& record) {
    const Layouts& l = Layouts::get();
    const auto it = l.fields.find(record);
    if (it == l.fields.end()) fail("no described fields of " + record);
    ++FAt;  // '{'
    std::map<std::string, std::string> given;  // field -> its words
    for (skip(); peek() != '}'; skip()) {
      if (!peek()) fail("an unclosed record " + record);
      const std::string field = ident();
      bool known = false;
      for (const std::string& f : it->second) known = known || f == field;
      if (!known) fail(record + " has no described field " + field);
      if (given.count(field)) fail(field + " twice");
      skip();
      if (peek() != '=') fail("'=' after " + field);
      ++FAt;
      skip();
      std::string saved;
      saved.swap(FOut);
      const auto t = l.types.find(record + "." + field);
      value(t == l.types.end() ? std::string() : t->second);
      saved.swap(FOut);
      given[field] = saved;
    }
    ++FAt;  // '}'
    for (const std::string& f : it->second) {
      const auto g = given.find(f);
      if (g == given.end()) {
        word(0);
      } else {
        word(1);
        FOut += g->second;
      }
    }
  }

  // One value, inside its change flag. `type`: the described type of the field, when known.
  void value(const std::string& type) {
    skip();
    const char c = peek();
    if (c == '"') {
      ++FAt;
      std::string s;
      while (peek() != '"') {
        if (!peek()) fail("an unclosed text");
        char ch = FText[FAt++];
        if (ch == '\\') {
          const char e = FText[FAt++];
          ch = e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
        s.push_back(ch);
      }
      ++FAt;
      word(std::uint32_t(s.size()));
      FOut += s;
      FOut.append((4 - s.size() % 4) % 4, '\0');
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      const std::size_t from = FAt;
      ++FAt;
      while (std::isalnum(static_cast<unsigned char>(peek()))) ++FAt;
      word(std::uint32_t(std::stoll(FText.substr(from, FAt - from), nullptr, 0)));
    } else if (c == '[' || c == '<') {
      const char close = c == '[' ? ']' : '>';
      ++FAt;
      std::string saved;
      saved.swap(FOut);
      std::uint32_t n = 0;
      for (skip(); peek() != close; skip()) {
        if (!peek()) fail("an unclosed list");
        word(1);
        element();
        ++n;
      }
      ++FAt;
      saved.swap(FOut);
      if (c == '[') word(n);
      FOut += saved;
    } else if (c == '(') {
      ++FAt;
      for (skip(); peek() != ')'; skip()) {
        const std::size_t from = FAt;
        while (peek() && !std::isspace(static_cast<unsigned char>(peek())) && peek() != ')') ++FAt;
        word(std::uint32_t(std::stoll(FText.substr(from, FAt - from), nullptr, 0)));
      }
      ++FAt;
    } else if (c == '{') {
      if (type.rfind("X_", 0) != 0) fail("a record whose type is not described: name it");
      record_words(type.substr(2));
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      const std::string named = record_name();
      if (!named.empty()) return record_words(named);
      const std::string n = ident();
      if (n == "true" || n == "false") return word(n == "true");
      const auto& e = Layouts::get().enumerators;
      const auto it = e.find(n);
      if (it == e.end()) fail("no described enumerator " + n);
      for (std::int64_t v : it->second)
        if (v != it->second.front()) fail("enumerator " + n + " of more than one value");
      word(std::uint32_t(it->second.front()));
    } else {
      fail("a value");
    }
  }
  // An element of a list: a value whose record, if any, is named.
  void element() { value(std::string()); }

  std::string FModule;
  std::string FText;
  std::size_t FAt = 0;
  std::string FOut;
};

// The words of `text`, the value of a table whose record is `record`, in module `module`.
inline std::string table_words(const std::string& module, const std::string& record, const std::string& text) {
  return Coder(module, text).table(record);
}

}  // namespace described_words
