/*
 * Comma-separated text is read from a seekable device in two stages. ScanStream passes over the
 * content once to enforce the limits, choose one encoding for the whole source and count the rows;
 * after that GetHeaders, First and GetNextRow read rows again on demand, forward from the stream
 * position. ReadField splits raw bytes with a small state machine, ReadRowBytes gathers them into
 * a row and ReadRow decodes them. Since the stream position is the cursor, backward moves start
 * over from the top. TCSVImportSource adds a file that it owns and opens for the scan.
 */
#include "ImportSources.h"

#include "qtvcl/CodePage1252.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <stdexcept>

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kQuote = '"';
constexpr char kComma = 44;  // the field separator, the only one

// Strict check of one field, used by ScanStream to choose the encoding. A stray continuation byte,
// a sequence cut off by the end of the field, an overlong form, a surrogate and a code above
// 0x10FFFF all fail. An empty field passes.
bool IsValidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) { ++i; continue; }
    int len;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The minimum for the length rejects overlong forms: C0 80 decodes to 0, below 0x80, and
    // fails, while C3 A9 gives 0xE9 and passes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool StartsWithBom(QIODevice& d) {
  const QByteArray head = d.peek(3);
  return head == QByteArray("\xEF\xBB\xBF", 3);
}

}  // namespace

// ---- TImportSource --------------------------------------------------------------------------------

bool TImportSource::CheckSource() {
  // Closing runs even when opening failed, so the check leaves nothing open; a source that was
  // already open ends up closed as well.
  const bool opened = OpenSource();
  const bool closed = CloseSource();
  return opened && closed;
}

// ---- TStreamCSVImportSource ---------------------------------------------------------------------

TStreamCSVImportSource::TStreamCSVImportSource() = default;
TStreamCSVImportSource::~TStreamCSVImportSource() = default;

// A heuristic on the first 4096 bytes, with the position restored afterwards. Tab, LF and CR are
// not counted as control bytes. In a full block 204 control bytes (4.98 %) still pass and 205
// (5.005 %) do not. An empty stream passes.
bool TStreamCSVImportSource::CheckForCommaSeparated(QIODevice& stream) {
  const qint64 start = stream.pos();
  const QByteArray head = stream.read(4096);
  stream.seek(start);
  if (head.isEmpty()) return true;
  int control = 0;
  const int chars = int(head.size());
  for (char ch : head) {
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 8 || b == 11 || b == 12 || (b >= 14 && b <= 31)) ++control;
  }
  if (chars == 0 || double(chars) / double(head.size()) * 100.0 < 5.0) return false;
  return double(control) / double(chars) * 100.0 < 5.0;
}

void TStreamCSVImportSource::SkipBom() {
  // The mark is looked for at position 0 alone, so callers seek there first. Left in place, it
  // would become part of the first header name.
  if (FStream->pos() == 0 && StartsWithBom(*FStream)) FStream->seek(3);
}

QString TStreamCSVImportSource::Decode(const QByteArray& bytes) const {
  if (FEncoding == TCSVEncoding::Windows1252) return qtvcl::CodePage1252::ToUnicode(bytes);
  return QString::fromUtf8(bytes);
}

// The end of the stream ends an unquoted field like a line end, so a last line without one is
// still a row. Quotes are special at the start of a field and inside a quoted one; in an unquoted
// field they are plain text.
TStreamCSVImportSource::FieldEnd TStreamCSVImportSource::ReadField(QByteArray& bytes) {
  enum { sStart, sOutQuote, sInQuote, sQuoteFound } state = sStart;
  const int quoteLine = FLine;
  bytes.clear();
  char c;
  for (;;) {
    if (!FStream->getChar(&c)) {
      if (state == sInQuote) {
        FReadError = QStringLiteral("The quoted field starting in line %1 has no closing quote").arg(quoteLine);
        return FieldEnd::Error;
      }
      return FieldEnd::Row;
    }
    // The count runs over all fields of the row, because ReadRowBytes resets it and this method
    // does not.
    if (++FRowBytes > Limits.MaxRowBytes) {
      FReadError = QStringLiteral("Line %1 is longer than %2 bytes").arg(FLine).arg(Limits.MaxRowBytes);
      return FieldEnd::Error;
    }
    if (c == kCR || c == kLF) {
      char next;
      // Two adjacent line-end bytes, such as CR LF, are taken as one line end; any other byte is
      // put back for the next read. From here on the line end is represented by CR, also inside
      // quoted text.
      if (!FStream->atEnd() && FStream->getChar(&next) && next != kCR && next != kLF) FStream->ungetChar(next);
      ++FLine;
      c = kCR;
    }
    switch (state) {
      case sStart:
        if (c == kQuote) { state = sInQuote; continue; }
        if (c == kComma) return FieldEnd::Separator;
        if (c == kCR) return FieldEnd::Row;
        state = sOutQuote;
        bytes.append(c);
        break;
      case sOutQuote:
        if (c == kComma) return FieldEnd::Separator;
        if (c == kCR) return FieldEnd::Row;
        bytes.append(c);
        break;
      case sInQuote:
        if (c == kQuote) { state = sQuoteFound; continue; }
        bytes.append(c);
        break;
      case sQuoteFound:
        // A doubled quote stands for one quote: \"a\"\"b\" yields a\"b. After a single closing
        // quote, the rest up to the separator is appended as unquoted text.
        if (c == kQuote) {
          bytes.append(c);
          state = sInQuote;
        } else {
          // Read the byte again outside the quotes; a line end counted above is counted again.
          if (c == kCR) --FLine;
          --FRowBytes;
          FStream->ungetChar(c == kCR ? kLF : c);
          state = sOutQuote;
        }
        continue;
    }
    if (bytes.size() > Limits.MaxFieldBytes) {
      FReadError = QStringLiteral("A field in line %1 is longer than %2 bytes").arg(FLine).arg(Limits.MaxFieldBytes);
      return FieldEnd::Error;
    }
  }
}

bool TStreamCSVImportSource::ReadRowBytes(QList<QByteArray>& fields) {
  fields.clear();
  FRowBytes = 0;
  QByteArray bytes;
  for (;;) {
    const FieldEnd end = ReadField(bytes);
    if (end == FieldEnd::Error) return false;
    // An empty last field is not added: \"a,b,\" gives two fields and an empty line gives none.
    // ReadRow makes up the difference once the header count is known.
    if (end == FieldEnd::Separator || !bytes.isEmpty()) fields.append(bytes);
    if (fields.size() > Limits.MaxFields) {
      FReadError = QStringLiteral("Line %1 has more than %2 fields").arg(FLine).arg(Limits.MaxFields);
      return false;
    }
    if (end == FieldEnd::Row) return true;
  }
}

void TStreamCSVImportSource::ReadRow(QStringList& row) {
  row.clear();
  QList<QByteArray> fields;
  // The content was checked when the source was opened; a device changed since then gives the
  // fields read up to the fault.
  ReadRowBytes(fields);
  // Rows shorter than the header are filled up with empty texts, so callers can index by header
  // column; longer rows are not cut. Before GetHeaders the count is -1 and nothing is padded.
  row.reserve(std::max<qsizetype>(fields.size(), FHeadersCount));
  for (const QByteArray& f : fields) row.append(Decode(f));
  while (FHeadersCount >= 0 && row.size() < FHeadersCount) row.append(QString());
}

bool TStreamCSVImportSource::ScanStream(const QString& sourceName) {
  FReadError.clear();
  if (FStream->size() > Limits.MaxFileBytes) {
    FErrorText = QStringLiteral("File \"%1\" is larger than %2 MB").arg(sourceName).arg(Limits.MaxFileBytes >> 20);
    return false;
  }
  FStream->seek(0);
  // A suspicious look is just a warning; the scan goes on and can still succeed.
  if (!CheckForCommaSeparated(*FStream)) FWarning = iwSuspiciousFormat;

  // One pass over every row: limits, quoting and whether all text is UTF-8.
  FStream->seek(0);
  SkipBom();
  FLine = 1;
  bool utf8 = true;
  // Starting at -1 makes the header row bring the count to 0, so a header and two data rows give
  // 2. The loop condition forces one pass even for an empty stream, which then counts 0 data rows.
  int rows = -1;  // the header row is not counted
  QList<QByteArray> fields;
  while (!FStream->atEnd() || rows < 0) {
    if (!ReadRowBytes(fields)) {
      FErrorText = QStringLiteral("Unable to read file \"%1\": %2").arg(sourceName, FReadError);
      return false;
    }
    for (const QByteArray& f : fields)
      if (utf8 && !IsValidUtf8(f)) utf8 = false;
    ++rows;
    if (FStream->atEnd()) break;
  }
  // One invalid field anywhere switches the whole source to Windows-1252, so rows never mix
  // encodings.
  FEncoding = utf8 ? TCSVEncoding::Utf8 : TCSVEncoding::Windows1252;
  FRowCount = rows;
  FRowNo = 0;
  // The stream is left before the header row. GetHeaders or First has to run before GetNextRow, or
  // the header is delivered as data.
  FStream->seek(0);
  return true;
}

void TStreamCSVImportSource::GetHeaders(QStringList& headers) {
  RequireOpened();
  FStream->seek(0);
  SkipBom();
  FLine = 1;
  // The old count is dropped first, otherwise the header row itself would be padded to the length
  // of an earlier one.
  FHeadersCount = -1;
  ReadRow(headers);
  FHeadersCount = int(headers.size());
}

void TStreamCSVImportSource::GetCurrentRow(QStringList& row) { row = FCurrentRow; }

void TStreamCSVImportSource::GetNextRow(QStringList& row) {
  RequireOpened();
  ReadRow(row);
  // Next passes FCurrentRow itself, which ReadRow has then already filled.
  if (&row != &FCurrentRow) FCurrentRow = row;
  ++FRowNo;
}

void TStreamCSVImportSource::RequireOpened() const {
  if (!FOpened || !FStream) throw std::logic_error("The import source is not open");
}

bool TStreamCSVImportSource::EOS() {
  RequireOpened();
  // True as soon as the last row has been read, while that row is still the current one.
  return FStream->atEnd();
}

void TStreamCSVImportSource::First() {
  RequireOpened();
  FRowNo = 0;
  FStream->seek(0);
  SkipBom();
  FLine = 1;
  ReadRow(FCurrentRow);
  if (!FStream->atEnd()) ReadRow(FCurrentRow);
  FRowNo = 1;
}

// Restarts and reads forward: from row 5, First gives row 1 and Next runs until row 4. On row 1 it
// stays there. The cost grows with the row number.
void TStreamCSVImportSource::Prev() {
  RequireOpened();
  const int n = FRowNo;
  First();
  while (!EOS() && FRowNo + 1 < n) Next();
}

void TStreamCSVImportSource::Next() {
  RequireOpened();
  GetNextRow(FCurrentRow);
}

void TStreamCSVImportSource::Last() {
  RequireOpened();
  First();
  while (!EOS()) Next();
}

int TStreamCSVImportSource::RowCount() {
  RequireOpened();
  return FRowCount;
}

int TStreamCSVImportSource::RowNo() {
  RequireOpened();
  return FRowNo;
}

// ---- TCSVImportSource ---------------------------------------------------------------------------

TCSVImportSource::TCSVImportSource(const QString& fileName) : FFileName(fileName) {}

TCSVImportSource::~TCSVImportSource() { CloseSource(); }

bool TCSVImportSource::CheckSource() {
  if (!QFileInfo::exists(FFileName)) {
    FErrorText = QStringLiteral("File \"%1\" does not exist").arg(FFileName);
    return false;
  }
  try {
    // Anything thrown while opening or scanning becomes a false result with an error text.
    return TImportSource::CheckSource();
  } catch (...) {
    FErrorText = QStringLiteral("Unable to access file \"%1\"").arg(FFileName);
    return false;
  }
}

bool TCSVImportSource::OpenSource() {
  if (FOpened) return true;
  auto file = std::make_unique<QFile>(FFileName);
  if (!QFileInfo(FFileName).isFile() || !file->open(QIODevice::ReadOnly)) {
    FErrorText = QStringLiteral("Unable to open file \"%1\"").arg(FFileName);
    return false;
  }
  // The scan reads through FStream, so it is set before the file is accepted. On refusal it is
  // cleared again, because the local file is destroyed on return.
  FStream = file.get();
  if (!ScanStream(FFileName)) {
    FStream = nullptr;
    return false;
  }
  FFile = std::move(file);
  FOpened = true;
  return true;
}

bool TCSVImportSource::CloseSource() {
  // FStream only borrows the file owned by FFile, so both are dropped together.
  FFile.reset();
  FStream = nullptr;
  FOpened = false;
  return true;
}
