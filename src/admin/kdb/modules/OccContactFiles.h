// Contact files of outbound dialer campaigns: reading a comma-separated contact file through a
// campaign's import schema, and writing processed contact records through an export schema.
//
// The schemas are seen here as plain values with the fields and enumeration values of the mirror's
// import and export schema classes (module Occ), so this unit has no Qt dependency and the fuzz
// target builds it alone. Texts are UTF-8.
//
// Reading is all or nothing: the first fault of the schema or of the file stops the import with the
// line it was found on and the reason, and no contact is returned. The file is bounded in size,
// line length and column count; NUL characters and text that is not UTF-8 are refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// In a namespace of its own: the generated mirror unit uses the same enumerator names.
namespace occfile {

// Ordinals of the schema enumerations (the server's values).
enum : int {
  cmt_occ_name = 1,
  cmt_occ_number = 2,
  cmt_occ_undefined = 3,
};
enum : int { sf_occ_calltime = 0, sf_occ_priority = 1, sf_occ_last = 2 };
enum : int {
  expctp_campaign = 0,
  expctp_calllist = 1,
  expctp_clr = 2,
  expctp_contactnumber = 3,
  expctp_customfield = 4,
  expctp_callresult = 5,
};
enum : int {
  expcstp_id = 0,
  expcstp_name = 1,
  expcstp_status = 2,
  expcstp_time = 3,
  expcstp_valid = 4,
  expcstp_value = 5,
  expcstp_callid = 6,
  expcstp_duration_connected = 7,
  expcstp_duration_ringing = 8,
  expcstp_cause = 9,
  expcstp_priority = 10,
  expcstp_count = 11,
};
enum : int {
  expcc_occ_all = 1,
  expcc_occ_invalid = 2,
  expcc_occ_waiting = 4,
  expcc_occ_finished = 8,
  expcc_occ_notcalled = 16,
};

// How one column of the contact file is found.
struct TOccImportColumn {
  int coltype = 0;    // cmt_occ_name or cmt_occ_number; anything else: the schema's own
  std::string colid;  // header name, or 1-based column number as decimal text
  bool mandatory = false;
};

struct TOccImportSchema {
  struct Number {
    int num = 0;  // 0 the main number, 1.. the alternative numbers
    TOccImportColumn rule;
  };
  struct Custom {
    int field_id = 0;
    TOccImportColumn rule;
  };
  struct Standard {
    int id = 0;  // sf_occ_calltime or sf_occ_priority
    TOccImportColumn rule;
  };
  std::string name;
  int coltype = 0;  // cmt_occ_name: the first line names the columns; cmt_occ_number: no header
  std::vector<Number> cnr;
  std::vector<Custom> cf;
  std::vector<Standard> sf;
  int mincnrlen = 0;
  int maxcnrlen = 0;  // 0 or less: no upper limit of its own
};

// Limits of what is read. Defaults suit real contact lists; tests may lower them.
struct TOccContactFileLimits {
  std::size_t max_file_bytes = 64u << 20;
  std::size_t max_line_bytes = 64u << 10;
  std::size_t max_columns = 256;
  std::size_t max_value_bytes = 256;  // a custom field's value
};

// One contact read from the file.
struct TOccContact {
  int line = 0;                      // line of the file where the contact's record starts
  std::vector<std::string> numbers;  // index = number's num; "" where a number is absent
  std::map<int, std::string> custom;  // field_id -> value, for every custom-field rule
  std::optional<std::int64_t> calltime;  // seconds since 1970, UTC
  std::optional<std::int32_t> priority;
  bool operator==(const TOccContact&) const = default;
};

struct TOccImportResult {
  bool ok = false;
  int line = 0;        // where the fault was found: 0 for a fault of the schema itself
  std::string reason;  // empty when ok
  std::vector<TOccContact> contacts;  // empty unless ok
};

TOccImportResult OccReadContacts(const TOccImportSchema& schema, std::string_view text,
                                 const TOccContactFileLimits& limits = {});
// Reads the file; a file that cannot be opened or exceeds the size limit is refused at line 0.
TOccImportResult OccReadContactFile(const TOccImportSchema& schema, const std::string& path,
                                    const TOccContactFileLimits& limits = {});

// ---- Export

struct TOccExportColumn {
  std::string name;
  int type = 0;     // expctp_*
  int subtype = 0;  // expcstp_*
  int id = 0;       // contact number index or custom field id
};

struct TOccExportSchema {
  struct FieldCond {
    int field_id = 0;
    std::string pattern;  // '*' any run, '?' one character; letters match without regard to case
  };
  std::string name;
  int category = 0;              // expcc_* bits; expcc_occ_all takes every record
  std::vector<int> lastresults;  // call result codes; empty: any
  std::vector<FieldCond> cf;     // all must match
  std::vector<TOccExportColumn> columns;
};

struct TOccExportNumber {
  std::string value;
  int status = 0;
  std::int64_t time = 0;  // 0: never
  bool valid = true;
  int count = 0;
};

struct TOccExportCall {
  int result = 0;  // call result code
  std::string callid;
  std::int64_t time = 0;
  int duration_connected = 0;
  int duration_ringing = 0;
  int cause = 0;
};

// One processed contact record of the call list.
struct TOccExportRecord {
  int id = 0;
  int status = 0;
  std::int64_t time = 0;
  bool valid = true;
  int priority = 0;
  int count = 0;
  int category = expcc_occ_notcalled;  // one of the expcc_* bits other than all
  std::vector<TOccExportNumber> numbers;
  std::map<int, std::string> custom;
  std::optional<TOccExportCall> last;
};

struct TOccExportSource {
  int campaign_id = 0;
  std::string campaign_name;
  std::string calllist_id;
  std::string calllist_name;
  std::map<int, std::string> custom_field_names;  // field id -> name
  std::map<int, std::string> result_names;        // call result code -> name
  std::vector<TOccExportRecord> records;
};

struct TOccExportResult {
  bool ok = false;
  std::string error;
  std::size_t written = 0;  // records written
};

// The export as file content: a header line of the column names, then one line per record taken
// by the condition; UTF-8 without byte-order mark, lines ending CR LF.
TOccExportResult OccWriteExport(const TOccExportSchema& schema, const TOccExportSource& source,
                                std::string& out);
// Writes the content to a temporary file beside path and renames it over path, so a failed export
// leaves an existing file as it was.
TOccExportResult OccWriteExportFile(const TOccExportSchema& schema, const TOccExportSource& source,
                                    const std::string& path);

// Helpers shared with the schema dialogs.
bool OccPatternMatches(std::string_view pattern, std::string_view value);
std::string OccFormatTime(std::int64_t seconds);  // "YYYY-MM-DD hh:mm:ss" UTC; "" for 0
// "YYYY-MM-DD hh:mm", "YYYY-MM-DD hh:mm:ss" (a 'T' in place of the blank too); nullopt otherwise.
std::optional<std::int64_t> OccParseTime(std::string_view text);

}  // namespace occfile
