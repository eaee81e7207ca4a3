/*
 * Turns the bytes of a delimited text file into code and description pairs, and such pairs back
 * into bytes. On import ParseFile checks and reads the file, DecodeText picks the encoding,
 * ParseText cuts lines and SplitLine cuts fields. ParseFile collects the rows first and calls the
 * caller's callback after the whole file was accepted. ExportValue and UnguardValue are
 * counterparts: the apostrophe that one adds the other removes, and both rely on IsGuardedValue,
 * so a change to that test affects both directions.
 */
#include "CADCodeListFiles.h"

#include "qtvcl/CodePage1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace CADCodeListFiles {

const TCharStringPair sCADCodesDelimiters[4] = {
    {QLatin1Char(','), "Comma"}, {QLatin1Char(';'), "Semicolon"}, {QLatin1Char('\t'), "Tab"}, {QLatin1Char(' '), "Space"}};
// The null character of the last entry is what switches quoting off in SplitLine.
const TCharStringPair sCADCodesTextQualifier[3] = {
    {QLatin1Char('"'), "\""}, {QLatin1Char('\''), "'"}, {QChar(), "<none>"}};

QString DecodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
  // Stateless makes a sequence that is cut off at the end of the bytes count as an error instead
  // of being held for a next call, so such text falls through to Windows-1252.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return qtvcl::CodePage1252::ToUnicode(bytes);
}

namespace {

bool IsBlankChar(QChar c) { return c.unicode() <= 32; }

}  // namespace

std::vector<QString> SplitLine(const QString& line, QChar delimiter, QChar qualifier) {
  std::vector<QString> fields;
  const qsizetype n = line.size();
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlankChar(line[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    QString field;
    // The qualifier counts only at the start of a field; inside unquoted text it is an ordinary
    // character.
    if (!qualifier.isNull() && line[i] == qualifier) {
      // To the matching qualifier (or the line's end); a doubled qualifier stands for one.
      for (++i; i < n; ++i) {
        if (line[i] != qualifier) {
          field.append(line[i]);
        } else if (i + 1 < n && line[i + 1] == qualifier) {
          field.append(qualifier);
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      // To the delimiter or the next blank or control character.
      const qsizetype start = i;
      while (i < n && !IsBlankChar(line[i]) && line[i] != delimiter) ++i;
      field = line.mid(start, i - start);
    }
    fields.push_back(field);
    skipBlanks();
    if (i < n && line[i] == delimiter) {
      // A delimiter that ends the line ends an empty field.
      if (i + 1 == n) fields.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return fields;
}

int ParseText(const QString& text, const TImportSettings& settings, const TImportCallback& callback, bool* cut) {
  if (cut) *cut = false;
  int given = 0;
  int index = 0;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  const int last = std::min(settings.MaxRows, kMaxImportLines - 1);
  while (pos < n && index <= last) {
    qsizetype end = pos;
    while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
    if (index >= settings.StartAt) {
      const QString line = text.mid(pos, end - pos);
      const std::vector<QString> f = SplitLine(line, settings.Delimiter, settings.TextQualifier);
      // The apostrophe has to go before the tabs do. For an apostrophe, a tab and x, removing the
      // tab first would leave 'x, which no longer looks guarded, and the apostrophe would stay in
      // the code.
      QString code = UnguardValue(f.empty() ? QString() : f[0]);
      QString description = UnguardValue(f.size() > 1 ? f[1] : QString());
      code.remove(QLatin1Char('\t'));
      description.remove(QLatin1Char('\t'));
      if (!code.isEmpty()) {
        if (callback) callback(code, description);
        ++given;
      }
    }
    ++index;
    // Steps over the second half of a CRLF, which would otherwise count as an extra empty line and
    // shift StartAt and MaxRows. A lone CR or LF ends a line as well.
    if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ++end;
    pos = end + 1;
  }
  // Lines left that the settings asked for but the limit kept out.
  if (cut && index > last && last < settings.MaxRows && pos < n) *cut = true;
  return given;
}

TReadResult ParseFile(const TImportSettings& settings, const TImportCallback& callback, QString& error) {
  QFile f(settings.FileName);
  if (!QFileInfo(settings.FileName).isFile()) {
    error = QStringLiteral("The file \"%1\" does not exist.").arg(settings.FileName);
    return TReadResult::Missing;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Cannot open file \"%1\". %2").arg(settings.FileName, f.errorString());
    return TReadResult::Unreadable;
  }
  if (f.size() > kMaxImportBytes) {
    error = QStringLiteral("The file \"%1\" is too large to import (more than %2 MB).")
                .arg(settings.FileName)
                .arg(kMaxImportBytes / (1024 * 1024));
    return TReadResult::TooLarge;
  }
  // Asks for one byte more than allowed, so a file that grew after the size check is noticed
  // instead of being silently cut.
  const QByteArray bytes = f.read(kMaxImportBytes + 1);
  if (f.error() != QFileDevice::NoError || bytes.size() > kMaxImportBytes) {
    error = QStringLiteral("Cannot read file \"%1\". %2").arg(settings.FileName, f.errorString());
    return TReadResult::Unreadable;
  }
  // Nothing goes to the callback of a file that has more lines than an import reads.
  std::vector<std::pair<QString, QString>> rows;
  bool cut = false;
  ParseText(DecodeText(bytes), settings, [&rows](const QString& c, const QString& d) { rows.emplace_back(c, d); }, &cut);
  if (cut) {
    error = QStringLiteral("The file \"%1\" has too many lines to import (more than %2).")
                .arg(settings.FileName)
                .arg(kMaxImportLines);
    return TReadResult::TooLarge;
  }
  if (callback)
    for (const auto& [code, description] : rows) callback(code, description);
  return TReadResult::Ok;
}

bool IsGuardedValue(const QString& value) {
  static const QString formulaStart = QStringLiteral("=+-@\t\r");
  // Leading apostrophes are skipped so that values which already have some can be told apart after
  // an export: =1 and '=1 are both guarded, 'abc and a value of apostrophes alone are not.
  qsizetype i = 0;
  while (i < value.size() && value[i] == QLatin1Char('\'')) ++i;
  return i < value.size() && formulaStart.contains(value[i]);
}

QString UnguardValue(const QString& value) {
  // Takes off one apostrophe, the one ExportValue added: '=1 is exported as ''=1 and comes back as
  // '=1.
  return value.startsWith(QLatin1Char('\'')) && IsGuardedValue(value) ? value.mid(1) : value;
}

QString ExportValue(const QString& value) {
  QString v = value;
  // Done before quoting, so that the apostrophe ends up inside the quotes: =a b becomes "'=a b".
  if (IsGuardedValue(v)) v.prepend(QLatin1Char('\''));
  bool quote = false;
  for (QChar c : v)
    if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
      quote = true;
      break;
    }
  if (!quote) return v;
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

QByteArray ExportText(const std::vector<std::pair<QString, QString>>& codes) {
  QString text;
  for (const auto& [code, description] : codes)
    text += ExportValue(code) + QLatin1Char(',') + ExportValue(description) + QStringLiteral("\r\n");
  // The byte-order mark makes DecodeText read the file as UTF-8 without guessing.
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString CheckExtension(const QString& name, int filterIndex) {
  const QString ext = filterIndex == 1 ? QStringLiteral(".csv") : filterIndex == 2 ? QStringLiteral(".txt") : QString();
  // The comparison ignores case, so LIST.CSV stays as it is under the CSV filter. Any other filter
  // index leaves the extension empty and the name unchanged.
  if (ext.isEmpty() || name.endsWith(ext, Qt::CaseInsensitive)) return name;
  return QFileInfo::exists(name + ext) ? name + ext : name;
}

}  // namespace CADCodeListFiles
