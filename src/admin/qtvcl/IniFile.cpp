/*
 * Parses the whole file into a vector of lines for each call and works on that vector. Reads look
 * up the section's range and scan it; the integer and boolean forms are built on the string ones.
 * Writes pass an edit callback to modify(), which locks, loads afresh, applies the edit and
 * replaces the file. Lines the edit leaves alone are written back from their stored text, so
 * comments and junk survive.
 */
#include "IniFile.h"

#include "TextRules.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace qtvcl {

namespace {

// One parsed line of the file. Lines that are neither section headers nor "key=value"
// (comments, blanks, junk) are kept as they are.
struct Line {
  // This is what gets written back; name and value are only parsed from it, so an edit has to
  // change the text as well.
  QString text;
  enum Kind { Other, Section, Entry } kind = Other;
  QString name;   // section name or key, trimmed
  QString value;  // entry value, verbatim
};

Line parseLine(const QString& raw) {
  Line l;
  l.text = raw;
  const QString t = TextRules::Trim(raw);
  if (t.startsWith(QLatin1Char('['))) {
    // Text after the bracket is ignored: "[Main] x" is section Main. A line with no closing
    // bracket falls through and can still be an entry, as "[a=b" is with key "[a".
    const int close = int(t.indexOf(QLatin1Char(']')));
    if (close > 0) {
      l.kind = Line::Section;
      l.name = TextRules::Trim(t.mid(1, close - 1));
      return l;
    }
  }
  if (t.startsWith(QLatin1Char(';'))) return l;
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". The key is trimmed but
  // the value is not: "Color = red" gives " red".
  const int eq = int(raw.indexOf(QLatin1Char('=')));
  if (eq >= 0) {
    const QString key = TextRules::Trim(raw.left(eq));
    if (!key.isEmpty()) {
      l.kind = Line::Entry;
      l.name = key;
      l.value = raw.mid(eq + 1);
    }
  }
  return l;
}

bool sameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// Reads the file; nullopt when it does not exist or cannot be read.
std::optional<std::vector<Line>> load(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = f.readAll();
  f.close();
  std::vector<Line> lines;
  QString text = QString::fromUtf8(data);
  // A byte order mark left here would become part of the first line's text. It is not written
  // back.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QStringList raw = text.split(QLatin1Char('\n'));
  for (int i = 0; i < raw.size(); ++i) {
    QString r = raw[i];
    // Carriage returns are dropped here and modify() joins lines with a bare line feed, so a
    // rewritten file loses its CRLF endings.
    if (r.endsWith(QLatin1Char('\r'))) r.chop(1);
    // Splitting "a\n" gives "a" and an empty piece; keeping that piece would add a blank line on
    // every rewrite.
    if (i == raw.size() - 1 && r.isEmpty()) break;  // final line ending
    lines.push_back(parseLine(r));
  }
  return lines;
}

// [begin, end) of a section's body (after its header), or nullopt.
std::optional<std::pair<size_t, size_t>> findSection(const std::vector<Line>& lines, const QString& section) {
  // The first section of that name wins; a repeated one further down is not looked at.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) {
      size_t j = i + 1;
      while (j < lines.size() && lines[j].kind != Line::Section) ++j;
      // For the lines "[A]", "x=1", "[B]", section A gives {1, 2}. The header is at first - 1,
      // which EraseSection relies on.
      return std::make_pair(i + 1, j);
    }
  }
  return std::nullopt;
}

// Holds the lock for its lifetime. The lock sits on a separate file because a commit replaces the
// data file, and a lock on the old one would no longer keep out writers that open the new one. Two
// instances exclude each other even within one process, so an edit callback must not write to the
// same file: it would wait forever.
class WriteLock {
public:
  explicit WriteLock(const QString& fileName) {
    const QByteArray lockName = QFile::encodeName(fileName + QStringLiteral(".lock"));
    m_fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0) {
      // A signal only interrupts the wait, so it is retried; any other error gives up and leaves
      // held() false.
      if (errno != EINTR) {
        ::close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~WriteLock() {
    if (m_fd >= 0) {
      ::flock(m_fd, LOCK_UN);
      ::close(m_fd);
    }
  }
  bool held() const { return m_fd >= 0; }

private:
  int m_fd = -1;
};

// Runs one read-modify-write under the lock; edit returns false when nothing changed.
void modify(const QString& fileName, const std::function<bool(std::vector<Line>&)>& edit) {
  // Taken before the load and held past the commit. Two writers that loaded the same contents
  // would otherwise each drop the other's change.
  WriteLock lock(fileName);
  if (!lock.held())
    throw EIniFileException(QStringLiteral("Unable to write to %1: cannot lock the file").arg(fileName));
  // A missing file counts as empty, so the first write creates it.
  std::vector<Line> lines = load(fileName).value_or(std::vector<Line>{});
  if (!edit(lines)) return;
  QString text;
  for (const Line& l : lines) {
    text += l.text;
    text += QLatin1Char('\n');
  }
  QSaveFile out(fileName);
  // QSaveFile writes to a temporary file and renames it in commit(), so a failure in any of these
  // steps leaves the old file as it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
    throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(fileName, out.errorString()));
}

void checkName(const QString& what, const QString& name) {
  // A line break would be read back as a further line, which could pass for another entry or a
  // section header.
  if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
    throw EIniFileException(QStringLiteral("The %1 \"%2\" contains a line break").arg(what, name));
}

}  // namespace

EIniFileException::EIniFileException(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const auto lines = load(m_fileName);
  if (!lines) return def;
  const auto range = findSection(*lines, section);
  if (!range) return def;
  for (size_t i = range->first; i < range->second; ++i) {
    const Line& l = (*lines)[i];
    // The first of several equal keys wins. An entry with nothing after its '=' returns empty
    // text, not the default.
    if (l.kind == Line::Entry && sameName(l.name, TextRules::Trim(key))) return l.value;
  }
  return def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const QString s = ReadString(section, key, QString());
  // Unlike in ReadString, an entry stored with an empty value also gives the default.
  if (s.isEmpty()) return def;
  return TextRules::StrToIntDef(s, def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  // Any nonzero number is true, so "2" reads as true, while a word such as "yes" is no integer and
  // gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  checkName(QStringLiteral("section"), section);
  checkName(QStringLiteral("key"), key);
  checkName(QStringLiteral("value"), value);
  const QString k = TextRules::Trim(key);
  // A key holding '=' could not be found again: "a=b" with value "c" would be read back as key "a"
  // with value "b=c".
  if (k.isEmpty() || k.contains(QLatin1Char('=')))
    throw EIniFileException(QStringLiteral("Invalid key \"%1\"").arg(key));
  modify(m_fileName, [&](std::vector<Line>& lines) {
    const QString entry = k + QLatin1Char('=') + value;
    auto range = findSection(lines, section);
    if (!range) {
      // A new section goes to the end of the file, its header directly followed by the entry.
      lines.push_back(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
      lines.push_back(parseLine(entry));
      return true;
    }
    // Moves past the last line that is not blank, so a new key lands before the blank lines that
    // separate the next section. With "x=1" at 1 and a blank line at 2, it is inserted at 2.
    size_t insertAt = range->first;
    for (size_t i = range->first; i < range->second; ++i) {
      Line& l = lines[i];
      if (l.kind == Line::Entry && sameName(l.name, k)) {
        // An unchanged value, compared with case, skips the rewrite of the file.
        if (l.value == value) return false;
        // Keep the stored spelling of the key.
        const int eq = int(l.text.indexOf(QLatin1Char('=')));
        // Everything up to the '=' stays, spaces included: "Color = red" set to "blue" becomes
        // "Color =blue".
        l.text = l.text.left(eq + 1) + value;
        l.value = value;
        return true;
      }
      if (TextRules::Trim(l.text).size() > 0) insertAt = i + 1;
    }
    lines.insert(lines.begin() + insertAt, parseLine(entry));
    return true;
  });
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const {
  const auto lines = load(m_fileName);
  return lines && findSection(*lines, section).has_value();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  // ReadSection returns names already trimmed, so only the argument needs trimming.
  return ReadSection(section).contains(TextRules::Trim(key), Qt::CaseInsensitive);
}

QStringList IniFile::ReadSections() const {
  QStringList out;
  const auto lines = load(m_fileName);
  if (!lines) return out;
  for (const Line& l : *lines)
    if (l.kind == Line::Section && TextRules::IndexOfText(out, l.name) < 0) out << l.name;
  return out;
}

QStringList IniFile::ReadSection(const QString& section) const {
  QStringList out;
  const auto lines = load(m_fileName);
  if (!lines) return out;
  const auto range = findSection(*lines, section);
  if (!range) return out;
  for (size_t i = range->first; i < range->second; ++i)
    if ((*lines)[i].kind == Line::Entry) out << (*lines)[i].name;
  return out;
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
  QStringList out;
  const auto lines = load(m_fileName);
  if (!lines) return out;
  const auto range = findSection(*lines, section);
  if (!range) return out;
  // Each line is rebuilt from the trimmed key and the verbatim value: "Color = red" comes out as
  // "Color= red".
  for (size_t i = range->first; i < range->second; ++i)
    if ((*lines)[i].kind == Line::Entry) out << (*lines)[i].name + QLatin1Char('=') + (*lines)[i].value;
  return out;
}

void IniFile::EraseSection(const QString& section) {
  // Without this check, erasing from a missing file would still create its lock file, or raise
  // where that cannot be created.
  if (!QFileInfo::exists(m_fileName)) return;
  modify(m_fileName, [&](std::vector<Line>& lines) {
    bool changed = false;
    // Repeats until no section of that name is left, looking it up afresh each time because
    // erasing shifts the indices.
    while (auto range = findSection(lines, section)) {
      lines.erase(lines.begin() + (range->first - 1), lines.begin() + range->second);
      changed = true;
    }
    return changed;
  });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
  if (!QFileInfo::exists(m_fileName)) return;
  modify(m_fileName, [&](std::vector<Line>& lines) {
    auto range = findSection(lines, section);
    if (!range) return false;
    for (size_t i = range->first; i < range->second; ++i) {
      if (lines[i].kind == Line::Entry && sameName(lines[i].name, TextRules::Trim(key))) {
        lines.erase(lines.begin() + i);
        // Stops at the first match; the range is stale once a line is erased.
        return true;
      }
    }
    return false;
  });
}

}  // namespace qtvcl
