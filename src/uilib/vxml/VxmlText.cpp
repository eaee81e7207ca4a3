// Text utilities of the builder: line normalisation, attribute values, escaping, value checks.
#include <charconv>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

// Turns lines and values of markup into forms that can be compared, read or written out. A line
// goes through clean_line_representation first, which strips the leading blanks that would hide
// its tag from get_tag_type. The two escapers, vxml_substitute and js_quoted, take text that may
// already hold XML entities and add the script escapes without escaping an entity twice. The value
// checks turn '?' into a digit through wild_to_one before they look at numbers. No call leaves
// state behind for the next, apart from a locale handle made once.
std::string strf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring call uses up ap, so the writing call needs its own copy of the arguments.
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // One byte more than the text, for the terminator vsnprintf writes; the second resize takes it
    // off again.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

// Reads with the "C" locale, so the decimal sign is a point whatever locale the process has set.
// Null counts as empty text and gives 0, and reading stops at the first character that does not
// fit: "1.5s" gives 1.5.
float c_number(const char* text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return strtof_l(text ? text : "", nullptr, c);
}

// Six significant digits, independent of the locale: 0.25 gives "0.25" and 1234567 gives
// "1.23457e+06". to_chars writes no terminator, so the string is built up to r.ptr.
std::string c_general(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

namespace {

// Each search starts again at the front, so a replacement can form a new match: "=   " shrinks
// blank by blank to "=". The loop ends only if the new text does not contain the old one.
void replace_all_in(std::string& s, const std::string& from, const std::string& to) {
  size_t pos;
  while ((pos = s.find(from)) != std::string::npos) s.replace(pos, from.size(), to);
}

// The position in this table is the tag's number: get_tag_type returns index + 1, so openings are
// odd and closings even. A new entry belongs at the end, and the loop bound there must grow with
// it.
constexpr const char* kTagOpenings[] = {
    "<vxml",   "</vxml",   "<form",     "</form",     "<block",    "</block",  "<property",
    "</property", "<prompt", "</prompt", "<audio",    "</audio",   "<assign",  "</assign",
    "<field",  "</field",  "<filled",   "</filled",   "<noinput",  "</noinput", "<nomatch",
    "</nomatch", "<if",    "</if",      "<transfer",  "</transfer", "<catch",  "</catch",
    "<object", "</object"};

std::string wild_to_one(const std::string& t) {
  std::string r = t;
  for (char& c : r)
    if (c == '?') c = '1';
  return r;
}

}  // namespace

// Runs of white space outside quotes become one blank, and those at either end vanish. For
// example, <audio   src = "a  b"> becomes <audio src="a  b">.
std::string clean_line_representation(const std::string& line) {
  std::string out;
  bool in_quotes = false;
  bool pending_blank = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A quote after a backslash belongs to the value and must not switch the quoted state.
    if (c == '"' && (i == 0 || line[i - 1] != '\\')) {
      if (pending_blank && !out.empty()) out += ' ';
      pending_blank = false;
      in_quotes = !in_quotes;
      out += c;
      continue;
    }
    if (!in_quotes && std::isspace(static_cast<unsigned char>(c))) {
      pending_blank = true;
      continue;
    }
    // The blank is written only once another character follows, which is why trailing white space
    // never reaches the result.
    if (pending_blank && !out.empty()) out += ' ';
    pending_blank = false;
    out += c;
  }
  replace_all_in(out, "= ", "=");
  replace_all_in(out, " =", "=");
  return out;
}

// Compares beginnings only, so attributes after the name do not matter: <audio src="x"> gives 11
// and </audio> gives 12. 0 means no known tag.
int get_tag_type(const std::string& clean) {
  if (clean.empty() || clean[0] != '<') return 0;
  for (int i = 0; i < 30; ++i)
    if (clean.compare(0, std::strlen(kTagOpenings[i]), kTagOpenings[i]) == 0) return i + 1;
  return 0;
}

bool get_value_of(const std::string& clean, const std::string& attribute, std::string& out) {
  out.clear();
  size_t pos = clean.find(attribute);
  if (pos == std::string::npos) return false;
  size_t eq = clean.find('=', pos);
  if (eq == std::string::npos) {
    console(strf("WARNING !! <get_value_of>  %s sign = is missing ...\n", clean.c_str()));
    return false;
  }
  size_t q = clean.find('"', eq);
  // True with an empty result: the attribute is there but has no quoted value. False is kept for a
  // missing attribute or a missing equals sign.
  if (q == std::string::npos) return true;
  for (size_t i = q + 1; i < clean.size(); ++i) {
    // An escaped quote does not end the value, and its backslash stays in the result. Without a
    // closing quote the rest of the line is taken.
    if (clean[i] == '"' && clean[i - 1] != '\\') break;
    out += clean[i];
  }
  return true;
}

std::string remove_white_spaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Gives the text after the last ch: "a/b/c" with '/' gives "c", a text ending in ch gives an empty
// string, and one without ch comes back whole.
std::string get_last_token(const std::string& text, char ch) {
  if (text.empty()) {
    console("WARNING !! <get_last_token> ZERO length ...\n");
    return text;
  }
  size_t pos = text.rfind(ch);
  return pos == std::string::npos ? text : text.substr(pos + 1);
}

std::string normalize_answer(const std::string& text) {
  std::string t = remove_white_spaces(text);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "no" || t == "n") return "no";
  if (t == "yes" || t == "ye" || t == "y") return "yes";
  return t;
}

// Escapes for two readers at once: the backslash serves the script string, the entity the XML
// around it, so a double quote becomes \&quot;. On false, out holds the part done so far and must
// not be used.
bool vxml_substitute(const std::string& text, std::string& out) {
  // Model texts hold XML entities already: an entity is escaped as the character it stands for,
  // so nothing is escaped twice; numeric entities stay as they are.
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before each step, not after the last one: 996 plain characters still pass, 997 do
    // not.
    if (out.size() > 995) return false;
    char c = text[i];
    if (c == '&') {
      // The entity has six characters; i moves on by five because the loop adds the last one.
      if (text.compare(i, 6, "&quot;") == 0) { out += "\\&quot;"; i += 5; continue; }
      if (text.compare(i, 6, "&apos;") == 0) { out += "\\&apos;"; i += 5; continue; }
      if (text.compare(i, 5, "&amp;") == 0) { out += "&amp;"; i += 4; continue; }
      if (text.compare(i, 4, "&lt;") == 0) { out += "&lt;"; i += 3; continue; }
      if (text.compare(i, 4, "&gt;") == 0) { out += "&gt;"; i += 3; continue; }
      if (text.compare(i, 2, "&#") == 0) {
        size_t k = i + 2;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        // Needs at least one digit and the semicolon, as in &#65;. Otherwise the ampersand falls
        // through to the switch and becomes &amp;.
        if (k > i + 2 && k < text.size() && text[k] == ';') {
          out.append(text, i, k - i + 1);
          i = k;
          continue;
        }
      }
    }
    switch (c) {
      case '"': out += "\\&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "\\&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return true;
}

// For text whose XML escaping is already done, so only the script's backslashes are added:
// it&apos;s becomes it\&apos;s. Unlike vxml_substitute it has no length limit.
std::string js_quoted(const std::string& model_text) {
  std::string out;
  for (size_t i = 0; i < model_text.size(); ++i) {
    char c = model_text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (model_text.compare(i, 6, "&apos;") == 0) {
      out += "\\&apos;";
      i += 5;
    } else if (model_text.compare(i, 6, "&quot;") == 0) {
      out += "\\&quot;";
      i += 5;
    } else if (model_text.compare(i, 5, "&#10;") == 0 || model_text.compare(i, 5, "&#13;") == 0) {
      i += 4;  // a line end cannot stand inside a script string
    } else {
      out += c;
    }
  }
  return out;
}

bool has_banned_characters(const std::string& text) {
  return text.find_first_of(":*?\"'><|&") != std::string::npos;
}

bool check_text(const std::string&) { return true; }

bool is_integer_value(const std::string& text) {
  std::string t = wild_to_one(text);
  for (size_t i = 0; i < t.size(); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
    if (i == 0 ? !(digit || t[i] == '+' || t[i] == '-') : !digit) return false;
  }
  return true;
}

// Takes an optional sign, at most one point and at least one digit: "-.5" and "1?" pass, "+." and
// "1.2.3" do not.
bool is_number_value(const std::string& text) {
  std::string t = wild_to_one(text);
  int dots = 0, digits = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digit) ++digits;
    if (c == '.') ++dots;
    if (i == 0 ? !(digit || c == '+' || c == '-' || c == '.') : !(digit || c == '.')) return false;
  }
  return dots <= 1 && digits > 0;
}

// 0 for a month out of range, so no day can fit it. February has 29 days in 2000 and 28 in 1900.
int days_in_month(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Order is month/day/year. Each '?' is tested as 1, so "2/2?/2023" passes as day 21 but
// "2/3?/2023" fails as day 31.
bool is_date_value(const std::string& text, bool wildcards) {
  if (text.size() >= 11) return false;
  if (text.find_first_not_of("0123456789?/") != std::string::npos) return false;
  if (!wildcards && text.find('?') != std::string::npos) return false;
  std::string t = wild_to_one(text);
  size_t a = t.find('/');
  if (a == std::string::npos) return false;
  size_t b = t.find('/', a + 1);
  if (b == std::string::npos || t.find('/', b + 1) != std::string::npos) return false;
  // The year has no range check, so an empty one would otherwise pass as 0; an empty month or day
  // already fails as 0.
  if (b + 1 >= t.size()) return false;
  int month = std::atoi(t.substr(0, a).c_str());
  int day = std::atoi(t.substr(a + 1, b - a - 1).c_str());
  int year = std::atoi(t.substr(b + 1).c_str());
  return month >= 1 && month <= 12 && day > 0 && day <= days_in_month(month, year);
}

bool is_time_value(const std::string& text, bool wildcards) {
  if (text.size() >= 6) return false;
  if (text.find_first_not_of("0123456789?:") != std::string::npos) return false;
  if (!wildcards && text.find('?') != std::string::npos) return false;
  std::string t = wild_to_one(text);
  size_t c = t.find(':');
  if (c == std::string::npos || c == 0 || t.find(':', c + 1) != std::string::npos) return false;
  if (t.size() - c - 1 != 2) return false;
  int minutes = std::atoi(t.substr(c + 1).c_str());
  return minutes >= 0 && minutes <= 59;
}

// Matches the whole name, case included. Null means an unknown format, so callers must test the
// result before using it.
const char* say_as_format_of(const std::string& format) {
  static const char* const kTable[][2] = {
      {"AS_INTEGER", "AS INTEGER"},         {"AS_DIGITS", "AS DIGITS"},
      {"AS_MONEY_NATIVE", "AS MONEY NATIVE"}, {"AS_MONEY_SYSTEM", "AS MONEY SYSTEM"},
      {"AS_NUMBER", "AS NUMBER"},           {"AS_DATE", "AS DATE"},
      {"AS_TOD_TOM_YEST", "AS TTY DATE"},   {"AS_HOUR_MINUTE", "AS TIME FORMAL"},
      {"AS_NATIVE_TIME_FORMAT", "AS TIME INFORMAL"}, {"AS_SPELLING", "SPELL"}};
  for (const auto& row : kTable)
    if (format == row[0]) return row[1];
  return nullptr;
}

// Not symmetric: a string target takes any source, but a date or time takes a string only from a
// variable, whose content is not known yet.
bool check_type_compatibility(int target, int source, bool source_is_variable) {
  if (target == source) return true;
  switch (target) {
    case VAR_NUMBER: return source == VAR_INTEGER || source == VAR_STRING;
    case VAR_INTEGER: return source == VAR_NUMBER || source == VAR_STRING;
    case VAR_DATE:
    case VAR_TIME: return source == VAR_STRING && source_is_variable;
    case VAR_STRING: return true;
    default: return false;
  }
}

}  // namespace vxml
