/*
 * Imports contact lists from comma-separated text and exports call records in the same form, each
 * steered by a schema. An import checks the schema, size and encoding, splits the text into
 * records, binds the schema's columns once and then builds the contacts; the first fault ends it
 * with a line and a reason. An export checks its schema, writes a header and the records that pass
 * the filters into a string, and the file variant puts that in place by renaming a finished
 * temporary file. The functions keep no state between calls.
 */
#include "OccContactFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace occfile {

namespace {

// ---- Comma-separated records

struct CsvRecord {
  int line = 0;  // physical line where the record starts
  std::vector<std::string> values;
};

struct Fault {
  int line = 0;
  std::string reason;
};

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    std::uint32_t cp;
    // Lead bytes C0 and C1 are left out because they could only start overlong forms; that is why
    // the range test below has no case for n == 1.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    // n counts the continuation bytes, so i + n is the index of the last one and must lie inside
    // the text.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0u) != 0x80u) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
      // 0x20AC.
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond the last code point.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits the text into records. Quoted values may hold separators, quotes (doubled) and line
// ends; blanks around an unquoted value are dropped. Empty lines are skipped.
bool SplitCsv(std::string_view text, const TOccContactFileLimits& limits,
              std::vector<CsvRecord>& records, Fault& fault) {
  // A byte order mark would otherwise become part of the first value, and the first header name
  // would not match its column.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 1;
  std::size_t i = 0;
  // Offset where the current physical line starts. The length limit is measured from here, so a
  // quoted value spanning several lines is limited line by line and not as a whole.
  std::size_t line_start = 0;
  const auto fail = [&](int at, std::string reason) {
    fault = {at, std::move(reason)};
    return false;
  };
  while (i < text.size()) {
    CsvRecord rec;
    rec.line = line;
    std::size_t record_start = i;
    bool end_of_record = false;
    while (!end_of_record) {
      std::string value;
      // Skip leading blanks to see whether the value is quoted.
      std::size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '"') {
        i = j + 1;
        // A missing closing quote is noticed only at the end of the text, so the line of the
        // opening quote is kept for the message.
        const int quote_line = line;
        for (;;) {
          if (i >= text.size()) return fail(quote_line, "a quoted value is not closed");
          const char c = text[i];
          if (c == '"') {
            // A doubled quote stands for one quote and the value goes on; a single one closes it.
            // The input "a ""b"", c" in its outer quotes yields a "b", c as one value.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              value.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A line feed inside quotes stays in the value but begins a new physical line, so later
          // messages and the length check must move on with it.
          if (c == '\n') {
            ++line;
            line_start = i + 1;
          }
          if (c == '\0') return fail(line, "the line holds a NUL character");
          value.push_back(c);
          ++i;
          if (i - line_start > limits.max_line_bytes)
            return fail(line, "the line is longer than " + std::to_string(limits.max_line_bytes) +
                                  " bytes");
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          return fail(line, "text follows a closing quote");
      } else {
        std::size_t k = i;
        while (k < text.size() && text[k] != ',' && text[k] != '\n' && text[k] != '\r') {
          if (text[k] == '"') return fail(line, "a quote stands inside an unquoted value");
          if (text[k] == '\0') return fail(line, "the line holds a NUL character");
          ++k;
        }
        // Only unquoted values are trimmed; blanks inside quotes are data and survive.
        value = std::string(TrimBlanks(text.substr(i, k - i)));
        i = k;
      }
      if (i - line_start > limits.max_line_bytes)
        return fail(line,
                    "the line is longer than " + std::to_string(limits.max_line_bytes) + " bytes");
      rec.values.push_back(std::move(value));
      // Counted per record, against the line where the record starts, since a quoted value may
      // have moved the current line on.
      if (rec.values.size() > limits.max_columns)
        return fail(rec.line, "the line has more than " + std::to_string(limits.max_columns) +
                                  " columns");
      // This is tested after storing the value, so text ending in "a," gives two values, the
      // second empty. A line end after the last record adds nothing, because the outer loop then
      // stops.
      if (i >= text.size()) {
        end_of_record = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        // CR LF, LF or a lone CR ends the record.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
        line_start = i;
        end_of_record = true;
      }
    }
    // An empty or blank line is dropped, but one holding just "" is kept as a record with one
    // empty value; the search for a quote tells them apart. Dropped lines still count in the line
    // numbers.
    const bool blank = rec.values.size() == 1 && rec.values[0].empty() &&
                       TrimBlanks(text.substr(record_start, i - record_start))
                               .find('"') == std::string_view::npos;
    if (!blank) records.push_back(std::move(rec));
  }
  return true;
}

// Folds ASCII letters only; other characters have to agree byte for byte.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ParseInt32(std::string_view s, std::int32_t& out) {
  if (s.empty()) return false;
  bool neg = false;
  std::size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The bound is one above INT32_MAX so that -2147483648 can still be negated; +2147483648 gets
    // past here and fails the range test below. Stopping at once also keeps a long run of digits
    // from overflowing the 64-bit sum.
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// ---- Import

// Where a rule's value comes from, resolved once against the header.
struct BoundColumn {
  std::string label;  // for messages
  int index = -1;     // 0-based column; -1 when absent
  bool mandatory = false;
};

bool ResolveRule(const TOccImportSchema& schema, const TOccImportColumn& rule,
                 const std::string& what, const std::vector<std::string>* header,
                 std::size_t max_columns, BoundColumn& bound, Fault& fault) {
  // A rule's own match type wins when it is one of the two known ones; anything else falls back to
  // the schema's type. By-name and by-number rules can thus be mixed.
  const int type = rule.coltype == cmt_occ_name || rule.coltype == cmt_occ_number
                       ? rule.coltype
                       : schema.coltype;
  bound.mandatory = rule.mandatory;
  const std::string_view id = TrimBlanks(rule.colid);
  if (id.empty()) {
    fault = {0, what + " names no column"};
    return false;
  }
  if (type == cmt_occ_number) {
    std::int32_t n = 0;
    // Column numbers in the schema count from 1 and the index from 0, so "3" becomes index 2.
    if (!ParseInt32(id, n) || n < 1 || static_cast<std::size_t>(n) > max_columns) {
      fault = {0, what + ": " + Quoted(id) + " is not a column number from 1 to " +
                      std::to_string(max_columns)};
      return false;
    }
    bound.label = "column " + std::to_string(n);
    bound.index = n - 1;
    // With a header the width of every line is known, so a column beyond it is marked absent now.
    // Without one the index is kept and tested against each record.
    if (header && static_cast<std::size_t>(bound.index) >= header->size()) bound.index = -1;
  } else if (type == cmt_occ_name) {
    if (!header) {
      fault = {0, what + " names column " + Quoted(id) +
                      " but the schema's files have no header line"};
      return false;
    }
    bound.label = "column " + Quoted(id);
    bound.index = -1;
    for (std::size_t k = 0; k < header->size(); ++k) {
      // The search goes on after a match, since a second column of the same name would make the
      // choice ambiguous.
      if (!EqualNoCase((*header)[k], id)) continue;
      if (bound.index >= 0) {
        fault = {1, "column " + Quoted(id) + " appears more than once in the header"};
        return false;
      }
      bound.index = static_cast<int>(k);
    }
  } else {
    fault = {0, what + " has no column match type"};
    return false;
  }
  // Only a header can prove here that a column is absent. For files without one, OccReadContacts
  // makes the same test on each line.
  if (bound.index < 0 && bound.mandatory && header) {
    fault = {1, "the mandatory " + bound.label + " is missing"};
    return false;
  }
  return true;
}

bool CheckNumber(const TOccImportSchema& schema, std::string_view number, std::string& reason) {
  for (std::size_t k = 0; k < number.size(); ++k) {
    const char c = number[k];
    // A plus is accepted only as the first character, so "+49" passes and "4+9" does not.
    const bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && k == 0);
    if (!ok) {
      reason = "contact number " + Quoted(number) + " holds " +
               (static_cast<unsigned char>(c) < 0x80 ? Quoted(std::string(1, c))
                                                     : std::string("a non-ASCII character"));
      return false;
    }
  }
  // By now every character is known to be ASCII, so the byte count is the character count. A
  // leading plus counts too: "+4912" has length 5.
  const auto len = static_cast<std::int64_t>(number.size());
  if (len < schema.mincnrlen) {
    reason = "contact number " + Quoted(number) + " is shorter than " +
             std::to_string(schema.mincnrlen) + " characters";
    return false;
  }
  // A maximum of 0 or less means that there is no upper limit.
  if (schema.maxcnrlen > 0 && len > schema.maxcnrlen) {
    reason = "contact number " + Quoted(number) + " is longer than " +
             std::to_string(schema.maxcnrlen) + " characters";
    return false;
  }
  return true;
}

// Runs before any text is looked at. Later steps rely on it: contact numbers lie within 0 to 3 and
// are used as indexes, and no number or field is filled from two columns.
bool CheckSchema(const TOccImportSchema& schema, Fault& fault) {
  const auto fail = [&](std::string reason) {
    fault = {0, std::move(reason)};
    return false;
  };
  if (schema.coltype != cmt_occ_name && schema.coltype != cmt_occ_number)
    return fail("the schema says neither by name nor by number how columns are found");
  if (schema.cnr.size() > 4) return fail("the schema has more than 4 contact-number columns");
  if (schema.cf.size() > 12) return fail("the schema has more than 12 custom-field columns");
  if (schema.sf.size() > 2) return fail("the schema has more than 2 standard-field columns");
  std::set<int> nums, fields, standards;
  bool main = false;
  for (const auto& r : schema.cnr) {
    if (r.num < 0 || r.num > 3) return fail("contact number " + std::to_string(r.num) + " is not 0 to 3");
    // insert reports false for a value already in the set, which finds a duplicate without a
    // second search.
    if (!nums.insert(r.num).second)
      return fail("contact number " + std::to_string(r.num) + " has two columns");
    main = main || r.num == 0;
  }
  if (!main) return fail("the schema has no column for the main contact number");
  for (const auto& r : schema.cf)
    if (!fields.insert(r.field_id).second)
      return fail("custom field " + std::to_string(r.field_id) + " has two columns");
  for (const auto& r : schema.sf) {
    if (r.id != sf_occ_calltime && r.id != sf_occ_priority)
      return fail("standard field " + std::to_string(r.id) + " is unknown");
    if (!standards.insert(r.id).second)
      return fail("standard field " + std::to_string(r.id) + " has two columns");
  }
  if (schema.mincnrlen < 0) return fail("the shortest contact number length is negative");
  if (schema.maxcnrlen > 0 && schema.maxcnrlen < schema.mincnrlen)
    return fail("the longest contact number length is below the shortest");
  return true;
}

// Starts from a fresh result, so contacts built before the fault are not handed out.
TOccImportResult Refuse(const Fault& fault) {
  TOccImportResult r;
  r.line = fault.line;
  r.reason = fault.reason;
  return r;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Counts days from 1970-01-01 in a year that starts in March, which puts the leap day last;
// January and February therefore belong to the year before. For 1970-01-01 the year becomes 1969,
// era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is
// 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, year of era 369, day of year 306 and month
// index 10, which is January 1; the last line then adds the year that January and February lost,
// giving 1970.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

std::optional<std::int64_t> OccParseTime(std::string_view t) {
  // YYYY-MM-DD hh:mm[:ss]
  if (t.size() != 16 && t.size() != 19) return std::nullopt;
  const auto digits = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (t[k] < '0' || t[k] > '9') return false;
      out = out * 10 + (t[k] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s = 0;
  if (!digits(0, 4, y) || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
      (t[10] != ' ' && t[10] != 'T') || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi))
    return std::nullopt;
  if (t.size() == 19 && (t[16] != ':' || !digits(17, 2, s))) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked before it indexes kDays on the next line.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
  const int mdays = kDays[mo - 1] + (mo == 2 && IsLeap(y) ? 1 : 0);
  if (d > mdays || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // No time zone is applied; the digits are taken as they stand. "1970-01-02 01:30" gives 86400 +
  // 3600 + 1800 = 91800.
  return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
         h * 3600 + mi * 60 + s;
}

std::string OccFormatTime(std::int64_t seconds) {
  // 0 stands for no time and gives an empty cell.
  if (seconds == 0) return {};
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need the remainder moved back into the day:
  // -1 becomes day -1 with 86399 seconds, which prints as 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d,
                static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
                static_cast<int>(rem % 60));
  return buf;
}

TOccImportResult OccReadContacts(const TOccImportSchema& schema, std::string_view text,
                                 const TOccContactFileLimits& limits) {
  Fault fault;
  if (!CheckSchema(schema, fault)) return Refuse(fault);
  if (text.size() > limits.max_file_bytes)
    return Refuse({0, "the file is larger than " + std::to_string(limits.max_file_bytes) + " bytes"});
  if (!ValidUtf8(text)) {
    // Name the first line that is not UTF-8.
    int line = 1;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= text.size(); ++k) {
      // A line feed can never be part of a longer UTF-8 sequence, so cutting there splits no
      // character, and some line must fail if the whole text did. The end of the text closes the
      // last line.
      if (k == text.size() || text[k] == '\n') {
        if (!ValidUtf8(text.substr(start, k - start))) break;
        ++line;
        start = k + 1;
      }
    }
    return Refuse({line, "the line is not UTF-8 text"});
  }
  std::vector<CsvRecord> records;
  if (!SplitCsv(text, limits, records, fault)) return Refuse(fault);

  // The schema's own type decides whether there is a header. A schema by number treats the first
  // record as a contact, even if single rules differ.
  const bool has_header = schema.coltype == cmt_occ_name;
  std::vector<std::string> header;
  std::size_t first = 0;
  if (has_header) {
    if (records.empty()) return Refuse({1, "the file has no header line"});
    // Blank lines are already gone, so the header is the first line with content.
    header = records[0].values;
    first = 1;
  }
  const std::vector<std::string>* hdr = has_header ? &header : nullptr;

  std::vector<BoundColumn> numbers(schema.cnr.size()), customs(schema.cf.size()),
      standards(schema.sf.size());
  for (std::size_t k = 0; k < schema.cnr.size(); ++k)
    if (!ResolveRule(schema, schema.cnr[k].rule,
                     "contact number " + std::to_string(schema.cnr[k].num), hdr,
                     limits.max_columns, numbers[k], fault))
      return Refuse(fault);
  for (std::size_t k = 0; k < schema.cf.size(); ++k)
    if (!ResolveRule(schema, schema.cf[k].rule,
                     "custom field " + std::to_string(schema.cf[k].field_id), hdr,
                     limits.max_columns, customs[k], fault))
      return Refuse(fault);
  for (std::size_t k = 0; k < schema.sf.size(); ++k)
    if (!ResolveRule(schema, schema.sf[k].rule,
                     schema.sf[k].id == sf_occ_calltime ? "the call time" : "the priority", hdr,
                     limits.max_columns, standards[k], fault))
      return Refuse(fault);

  int number_slots = 0;
  // One slot up to the highest number in use: columns for numbers 0 and 2 give three slots, with
  // slot 1 staying empty.
  for (const auto& r : schema.cnr) number_slots = std::max(number_slots, r.num + 1);

  TOccImportResult result;
  // The subtraction cannot wrap: first is 1 only after a header record was found.
  result.contacts.reserve(records.size() - first);
  for (std::size_t r = first; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    // With a header a differing count would shift values into the wrong columns, so the file is
    // refused. Without one, lines may differ in length and a short line just lacks its last
    // columns.
    if (has_header && rec.values.size() != header.size())
      return Refuse({rec.line, "the line has " + std::to_string(rec.values.size()) +
                                   " values, the header " + std::to_string(header.size())});
    // The value of a bound column; nullptr when the column is not in this line.
    const auto value_of = [&](const BoundColumn& b) -> const std::string* {
      if (b.index < 0 || static_cast<std::size_t>(b.index) >= rec.values.size()) return nullptr;
      return &rec.values[static_cast<std::size_t>(b.index)];
    };
    const auto missing = [&](const BoundColumn& b) {
      return Refuse({rec.line, "the mandatory " + b.label + " is missing"});
    };
    TOccContact contact;
    contact.line = rec.line;
    contact.numbers.assign(static_cast<std::size_t>(number_slots), std::string());
    for (std::size_t k = 0; k < schema.cnr.size(); ++k) {
      const std::string* v = value_of(numbers[k]);
      // Mandatory concerns the column, not its content: a column that is present but empty passes.
      // The main number is the exception, as it must never be empty.
      if (!v && numbers[k].mandatory) return missing(numbers[k]);
      const std::string number = v ? std::string(TrimBlanks(*v)) : std::string();
      if (number.empty()) {
        if (schema.cnr[k].num == 0) return Refuse({rec.line, "the main contact number is empty"});
        continue;
      }
      std::string reason;
      if (!CheckNumber(schema, number, reason)) return Refuse({rec.line, reason});
      contact.numbers[static_cast<std::size_t>(schema.cnr[k].num)] = number;
    }
    for (std::size_t k = 0; k < schema.cf.size(); ++k) {
      const std::string* v = value_of(customs[k]);
      if (!v && customs[k].mandatory) return missing(customs[k]);
      // The value is not trimmed again, so blanks the file put in quotes are kept. An absent
      // optional column still stores an empty entry, so each contact has all of the schema's
      // custom fields.
      std::string value = v ? *v : std::string();
      if (value.size() > limits.max_value_bytes)
        return Refuse({rec.line, "the value of custom field " +
                                     std::to_string(schema.cf[k].field_id) + " is longer than " +
                                     std::to_string(limits.max_value_bytes) + " bytes"});
      contact.custom[schema.cf[k].field_id] = std::move(value);
    }
    for (std::size_t k = 0; k < schema.sf.size(); ++k) {
      const std::string* v = value_of(standards[k]);
      if (!v && standards[k].mandatory) return missing(standards[k]);
      const std::string_view value = v ? TrimBlanks(*v) : std::string_view();
      // An empty value leaves the contact's initial call time or priority untouched.
      if (value.empty()) continue;
      if (schema.sf[k].id == sf_occ_calltime) {
        const auto t = OccParseTime(value);
        if (!t)
          return Refuse({rec.line, "call time " + Quoted(value) +
                                       " is not a date and time as YYYY-MM-DD hh:mm[:ss]"});
        contact.calltime = *t;
      } else {
        std::int32_t p = 0;
        if (!ParseInt32(value, p))
          return Refuse({rec.line, "priority " + Quoted(value) + " is not a whole number"});
        contact.priority = p;
      }
    }
    result.contacts.push_back(std::move(contact));
  }
  result.ok = true;
  return result;
}

TOccImportResult OccReadContactFile(const TOccImportSchema& schema, const std::string& path,
                                    const TOccContactFileLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse({0, "cannot open " + path + ": " + std::strerror(errno)});
  std::string text;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually comes up short and sets the failure state, yet its bytes count, so
    // they are appended before the loop tests the stream. A file of 100000 bytes arrives as 65536
    // and 34464.
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Testing after each block stops an oversized file early, with at most one block held beyond
    // the limit.
    if (text.size() > limits.max_file_bytes)
      return Refuse({0, "the file is larger than " + std::to_string(limits.max_file_bytes) + " bytes"});
  }
  // The loop also ends at a normal end of file; bad() singles out a real read error.
  if (in.bad()) return Refuse({0, "cannot read " + path});
  return OccReadContacts(schema, text, limits);
}

// ---- Export

bool OccPatternMatches(std::string_view p, std::string_view v) {
  // Iterative wildcard match with one back-tracking point: linear in practice, never exponential.
  std::size_t pi = 0, vi = 0, star = std::string_view::npos, mark = 0;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  while (vi < v.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // Remembers the star and where its match begins; at first the star matches nothing.
      star = pi++;
      mark = vi;
    } else if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(v[vi]))) {
      // Advances byte by byte, so a question mark stands for one byte, and a character of several
      // bytes needs several.
      ++pi;
      ++vi;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more byte and the rest is retried. For "*ab"
      // against "aab", b fails at the second a, the star then takes the first a, and "ab" matches.
      // Earlier stars need no retry, since the latest one can absorb whatever they could.
      pi = star + 1;
      vi = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Stars left over match nothing, so "ab*" matches "ab"; an empty pattern matches only an empty
  // value.
  return pi == p.size();
}

namespace {

// A value needs quotes when it holds a blank, a control character, a comma or a quote.
void AppendCsvValue(std::string& out, std::string_view v) {
  // The unsigned cast below matters: bytes from 0x80 up would be negative as signed characters and
  // make accented text look like control characters.
  bool quote = false;
  for (char c : v)
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"' || c == 0x7F) quote = true;
  if (!quote) {
    out.append(v);
    return;
  }
  out.push_back('"');
  for (char c : v) {
    // Inner quotes are doubled, the form SplitCsv reads back: a "b" is written as "a ""b""".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Lists the pairs that CellValue can fill. CellValue's default branches stand for the last
// remaining subtype of a type, so a pair let in here without a case there would print the wrong
// value.
bool ColumnAllowed(const TOccExportColumn& c) {
  switch (c.type) {
    case expctp_campaign:
    case expctp_calllist:
      return c.subtype == expcstp_id || c.subtype == expcstp_name;
    case expctp_clr:
      return c.subtype == expcstp_id || c.subtype == expcstp_status || c.subtype == expcstp_time ||
             c.subtype == expcstp_valid || c.subtype == expcstp_priority ||
             c.subtype == expcstp_count;
    case expctp_contactnumber:
      return c.subtype == expcstp_value || c.subtype == expcstp_status ||
             c.subtype == expcstp_time || c.subtype == expcstp_valid || c.subtype == expcstp_count;
    case expctp_customfield:
      return c.subtype == expcstp_value || c.subtype == expcstp_name;
    case expctp_callresult:
      return c.subtype == expcstp_id || c.subtype == expcstp_name || c.subtype == expcstp_callid ||
             c.subtype == expcstp_time || c.subtype == expcstp_duration_connected ||
             c.subtype == expcstp_duration_ringing || c.subtype == expcstp_cause;
    default:
      return false;
  }
}

std::string CellValue(const TOccExportColumn& c, const TOccExportSource& src,
                      const TOccExportRecord& r) {
  const auto num = [](std::int64_t v) { return std::to_string(v); };
  const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  switch (c.type) {
    case expctp_campaign:
      return c.subtype == expcstp_id ? num(src.campaign_id) : src.campaign_name;
    case expctp_calllist:
      return c.subtype == expcstp_id ? src.calllist_id : src.calllist_name;
    case expctp_clr:
      switch (c.subtype) {
        case expcstp_id: return num(r.id);
        case expcstp_status: return num(r.status);
        case expcstp_time: return OccFormatTime(r.time);
        case expcstp_valid: return flag(r.valid);
        case expcstp_priority: return num(r.priority);
        default: return num(r.count);
      }
    case expctp_contactnumber: {
      // The schema allows numbers 0 to 3, but a record may hold fewer; a missing one gives an
      // empty cell.
      if (c.id < 0 || static_cast<std::size_t>(c.id) >= r.numbers.size()) return {};
      const TOccExportNumber& n = r.numbers[static_cast<std::size_t>(c.id)];
      // An empty number leaves its status, validity and count empty too, instead of printing zeros
      // for a number that does not exist.
      if (n.value.empty()) return {};
      switch (c.subtype) {
        case expcstp_value: return n.value;
        case expcstp_status: return num(n.status);
        case expcstp_time: return OccFormatTime(n.time);
        case expcstp_valid: return flag(n.valid);
        default: return num(n.count);
      }
    }
    case expctp_customfield: {
      // The name comes from the source and is the same on every line; the value comes from the
      // record. An unknown id gives an empty cell in both cases.
      if (c.subtype == expcstp_name) {
        const auto it = src.custom_field_names.find(c.id);
        return it == src.custom_field_names.end() ? std::string() : it->second;
      }
      const auto it = r.custom.find(c.id);
      return it == r.custom.end() ? std::string() : it->second;
    }
    default: {  // call result
      // A record without a last call leaves all call-result columns empty.
      if (!r.last) return {};
      const TOccExportCall& k = *r.last;
      switch (c.subtype) {
        case expcstp_id: return num(k.result);
        case expcstp_name: {
          const auto it = src.result_names.find(k.result);
          return it == src.result_names.end() ? std::string() : it->second;
        }
        case expcstp_callid: return k.callid;
        case expcstp_time: return OccFormatTime(k.time);
        case expcstp_duration_connected: return num(k.duration_connected);
        case expcstp_duration_ringing: return num(k.duration_ringing);
        default: return num(k.cause);
      }
    }
  }
}

// The category, last-result and field filters must all pass. Within the category one shared bit is
// enough, and the "all" bit lets every record through.
bool Taken(const TOccExportSchema& s, const TOccExportRecord& r) {
  if (!(s.category & expcc_occ_all) && !(s.category & r.category)) return false;
  if (!s.lastresults.empty()) {
    // Once results are asked for, a record without a call cannot match any of them.
    if (!r.last) return false;
    bool found = false;
    for (int code : s.lastresults) found = found || code == r.last->result;
    if (!found) return false;
  }
  for (const auto& cond : s.cf) {
    const auto it = r.custom.find(cond.field_id);
    // A field the record lacks is matched as empty text, so "*" accepts it while "?*" demands at
    // least one byte.
    if (!OccPatternMatches(cond.pattern, it == r.custom.end() ? std::string_view() : it->second))
      return false;
  }
  return true;
}

}  // namespace

TOccExportResult OccWriteExport(const TOccExportSchema& schema, const TOccExportSource& source,
                                std::string& out) {
  TOccExportResult res;
  // Cleared first, and filled only after the schema has passed all checks, so a refused export
  // leaves the string empty.
  out.clear();
  constexpr int kAllCategories = expcc_occ_all | expcc_occ_invalid | expcc_occ_waiting |
                                 expcc_occ_finished | expcc_occ_notcalled;
  // At least one known category bit must be set and no unknown one.
  if ((schema.category & kAllCategories) == 0 || (schema.category & ~kAllCategories) != 0) {
    res.error = "the export schema's record category " + std::to_string(schema.category) +
                " is not valid";
    return res;
  }
  if (schema.columns.empty()) {
    res.error = "the export schema has no columns";
    return res;
  }
  if (schema.columns.size() > 64 || schema.cf.size() > 64) {
    res.error = "the export schema has more than 64 columns or field filters";
    return res;
  }
  for (std::size_t k = 0; k < schema.columns.size(); ++k) {
    const auto& c = schema.columns[k];
    if (!ColumnAllowed(c)) {
      res.error = "column " + std::to_string(k + 1) + " " + Quoted(c.name) +
                  ": type " + std::to_string(c.type) + " has no value " + std::to_string(c.subtype);
      return res;
    }
    if (c.type == expctp_contactnumber && (c.id < 0 || c.id > 3)) {
      res.error = "column " + std::to_string(k + 1) + " " + Quoted(c.name) +
                  ": contact number " + std::to_string(c.id) + " is not 0 to 3";
      return res;
    }
  }
  for (std::size_t k = 0; k < schema.columns.size(); ++k) {
    if (k) out.push_back(',');
    AppendCsvValue(out, schema.columns[k].name);
  }
  out += "\r\n";
  for (const auto& r : source.records) {
    if (!Taken(schema, r)) continue;
    for (std::size_t k = 0; k < schema.columns.size(); ++k) {
      if (k) out.push_back(',');
      AppendCsvValue(out, CellValue(schema.columns[k], source, r));
    }
    out += "\r\n";
    // Counts records only; the header line is not included.
    ++res.written;
  }
  res.ok = true;
  return res;
}

TOccExportResult OccWriteExportFile(const TOccExportSchema& schema,
                                    const TOccExportSource& source, const std::string& path) {
  std::string text;
  TOccExportResult res = OccWriteExport(schema, source, text);
  if (!res.ok) return res;
  // The temporary file lies in the target's directory, so the rename stays on one file system and
  // swaps the file in one step. Readers see the old file or the complete new one.
  std::string tmp = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so tmp names the real file from here on.
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    res.ok = false;
    res.error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return res;
  }
  // mkstemp creates 0600; an export is an ordinary document.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once.
  umask(mask);
  // With a mask of 022 the file gets 0644, as if it had been created normally.
  fchmod(fd, 0666 & ~mask);
  std::size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    // write may take fewer bytes than offered; the loop continues from what was accepted.
    done += static_cast<std::size_t>(n);
  }
  // The data is forced out before the rename, so the final name does not come to stand for
  // contents that were never stored. From here on each step keeps the first error and is not
  // allowed to overwrite it.
  if (!err && ::fsync(fd) != 0) err = errno;
  // The descriptor is closed even after an error, and a failing close counts as a failed write.
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    // OccWriteExport has already reported success and a count for the string; both are taken back
    // because no file was put in place.
    res.ok = false;
    res.written = 0;
    res.error = "cannot write " + path + ": " + std::strerror(err);
  }
  return res;
}

}  // namespace occfile
