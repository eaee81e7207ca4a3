// Code lists as delimited text files: reading the rows (code, description) of a file written by
// a spreadsheet or by hand, and writing a list out again. Qt Core only.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace CADCodeListFiles {

struct TImportSettings {
  QString FileName;
  QChar Delimiter = QLatin1Char(',');
  QChar TextQualifier = QLatin1Char('"');  // null: nothing is quoted
  int StartAt = 0;                          // index of the first line read
  int MaxRows = INT_MAX;                    // index of the last line that may be read
};

struct TCharStringPair {
  QChar Value;
  const char* Title;
};
extern const TCharStringPair sCADCodesDelimiters[4];
extern const TCharStringPair sCADCodesTextQualifier[3];

// Limits of an import: larger files and files with more lines are refused.
inline constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;
inline constexpr int kMaxImportLines = 200000;
// What the system stores of a code and of its description, in UTF-8 bytes.
inline constexpr int kMaxCodeBytes = 256;

using TImportCallback = std::function<void(const QString& code, const QString& description)>;

// The text of a file's bytes: a byte-order mark selects UTF-8 or UTF-16; otherwise valid UTF-8
// is read as such and anything else as Windows-1252.
QString DecodeText(const QByteArray& bytes);

// The fields of one line: fields end at the delimiter and also at runs of blanks and control
// characters; a field that starts with the qualifier runs to the matching one (or the line's end),
// a doubled qualifier inside standing for one. A null qualifier quotes nothing.
std::vector<QString> SplitLine(const QString& line, QChar delimiter, QChar qualifier);

// Every row of `text` from StartAt to MaxRows (and at most kMaxImportLines; `cut`, when given,
// tells whether lines beyond that limit were left unread): the first field is the code, the
// second the description, the apostrophe the export puts before a formula-like value taken off,
// tabs removed; rows with an empty code are skipped. Answers the number of rows given to the
// callback.
int ParseText(const QString& text, const TImportSettings& settings, const TImportCallback& callback, bool* cut = nullptr);

enum class TReadResult { Ok, Missing, TooLarge, Unreadable };
// Reads the settings' file; on anything but Ok nothing is parsed and `error` says why.
TReadResult ParseFile(const TImportSettings& settings, const TImportCallback& callback, QString& error);

// A list as the export writes it: UTF-8 with a byte-order mark, CRLF line ends, no header; a
// value holding a blank, a control character, the comma or a double quote is quoted, and a
// value that a spreadsheet would take for a formula gets a leading apostrophe (which the import
// takes off again, see UnguardValue).
QByteArray ExportText(const std::vector<std::pair<QString, QString>>& codes);
QString ExportValue(const QString& value);
// Whether the export puts an apostrophe before the value: it starts, after any apostrophes of
// its own, with "=", "+", "-", "@", a tab or a carriage return.
bool IsGuardedValue(const QString& value);
// The value as the export had it: one leading apostrophe of a guarded value taken off.
QString UnguardValue(const QString& value);

// With the CSV (1) or text (2) filter of the open dialog: the name with the filter's extension
// when the name lacks it and that file exists; otherwise the name as chosen.
QString CheckExtension(const QString& name, int filterIndex);

}  // namespace CADCodeListFiles
