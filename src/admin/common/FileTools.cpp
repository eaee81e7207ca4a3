/*
 * Turns identifiers into file names, checks names and paths, and loads embedded Qt resources. The
 * name check reuses the translator: a name is valid when translating it changes nothing, so a rule
 * added to the translator also tightens the check. The resource readers share one path lookup that
 * ignores case, and they report a missing resource as empty or null.
 */
#include "FileTools.h"

#include "Tools.h"
#include "qtvcl/CodePage1252.h"

#include <QDir>
#include <QFile>
#include <QResource>

namespace {
const char* const kReserved[] = {"CLOCK$", "AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2", "COM3",
                                 "COM4",   "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",
                                 "LPT3",   "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool encoded(unsigned char b) { return b < 32 || QByteArray("\"*/:<>?\\|").contains(char(b)); }
}  // namespace

bool IsFileNameProhibited(const QString& name) {
  const QString upper = name.toUpper();
  for (const char* r : kReserved)
    if (upper == QLatin1String(r)) return true;
  return false;
}

QString TranslateIdToValidFileName(const QString& identifier) {
  QString out;
  for (char ch : identifier.toUtf8()) {
    const auto b = static_cast<unsigned char>(ch);
    // Three decimal digits after a percent sign: "a:b" becomes "a%058b". A real percent sign is
    // doubled to stay distinct from these codes.
    if (encoded(b)) out += QStringLiteral("%%1").arg(b, 3, 10, QLatin1Char('0'));
    else if (b == '%') out += QStringLiteral("%%");
    else if (b <= 127) out += QChar(b);
    else out += qtvcl::CodePage1252::CharOf(b);
  }
  if (out.isEmpty()) out = QStringLiteral("_");
  // A reserved name such as "con" gets an underscore and is translated again; "_con" is no longer
  // reserved, so this recurses just once.
  if (IsFileNameProhibited(out)) return TranslateIdToValidFileName(QLatin1Char('_') + out);
  if (out.startsWith(QLatin1Char('.'))) out.prepend(QLatin1Char('_'));
  if (out.size() > 242) out.truncate(242);
  return out;
}

bool IsValidPath(const QString& path) {
  for (QChar c : path) {
    const ushort u = c.unicode();
    // Colon and both slashes pass, as a path needs them for drives and separators.
    if (u < 32 || u == '"' || u == '*' || u == '<' || u == '>' || u == '?' || u == '|') return false;
  }
  return true;
}

bool IsValidFullFileName(const QString& fullName) {
  const qsizetype cut = std::max(fullName.lastIndexOf(QLatin1Char('/')), fullName.lastIndexOf(QLatin1Char('\\')));
  const QString name = fullName.mid(cut + 1);
  return !name.isEmpty() && TranslateIdToValidFileName(name) == name && IsValidPath(fullName);
}

QString GetTempPath() {
  QString t = QDir::tempPath();
  if (t.isEmpty() || t.size() >= 260) throw EInOutError(QStringLiteral("Unable to retrieve temporary directory name"));
  if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
  return t;
}

QString ToShortFileName(const QString& name) {
  QString n = name;
  // Strips one enclosing pair of quotes; the length test keeps a lone quote from counting as both
  // ends.
  if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"'))) n = n.mid(1, n.size() - 2);
  return n;
}

namespace {
// The resource path of the name under the type, the name compared without regard to case.
QString resourcePath(const QString& name, const QString& type) {
  const QString exact = QStringLiteral(":/%1/%2").arg(type, name);
  if (QFile::exists(exact) || name.isEmpty()) return exact;
  const QDir dir(QStringLiteral(":/%1").arg(type));
  // Scans the folder because the direct lookup is case-sensitive; without a match the exact path
  // goes back and the caller finds nothing there.
  for (const QString& entry : dir.entryList(QDir::Files))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return exact;
}
}  // namespace

QByteArray GetResourceAsBytes(const QString& name, const QString& type) {
  QFile f(resourcePath(name, type));
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

const uchar* GetResourceAsPointer(const QString& name, const QString& type, qint64& size) {
  size = 0;
  QResource r(resourcePath(name, type));
  // A compressed resource is refused because its raw data would not be the file's bytes; size then
  // stays 0. The pointer refers to the resource data, not to a copy.
  if (!r.isValid() || r.size() == 0 || r.compressionAlgorithm() != QResource::NoCompression) return nullptr;
  size = r.size();
  return r.data();
}

QString GetResourceAsString(const QString& name) {
  return qtvcl::CodePage1252::ToUnicode(GetResourceAsBytes(name, QStringLiteral("TEXT")));
}
