/*
 * Maps registry-style keys and values onto sections and entries of one INI file. Each operation
 * opens the file anew through FileName(), so the object itself holds little more than the current
 * key path. OpenKey sets that path, and the value methods and GetKeyNames then work on it; without
 * an open key they work on the root, the empty path.
 */
#include "Registry.h"

#include "IniFile.h"

#include <QDir>
#include <QStandardPaths>

namespace qtvcl {

namespace {
// Shared by the whole process: a changed file name also affects Registry objects that already have
// a key open.
QString& overrideName() {
  static QString name;
  return name;
}
// Strips outer backslashes, so "\Software\Vedavo\" becomes "Software\Vedavo" and a lone backslash
// becomes the empty root path.
QString normal(QString path) {
  while (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
  while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
  return path;
}
}  // namespace

QString Registry::FileName() {
  if (!overrideName().isEmpty()) return overrideName();
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vedavo");
  QDir().mkpath(base);
  return base + QStringLiteral("/registry.ini");
}

void Registry::SetFileName(const QString& fileName) { overrideName() = fileName; }

Registry::Registry() = default;

QString Registry::Resolve(const QString& key) const {
  if (key.startsWith(QLatin1Char('\\')) || m_path.isEmpty()) return normal(key);
  // With "Software" open, "Vedavo" gives "Software\Vedavo". An empty key leaves a trailing
  // backslash, which normal() removes, so it means the current key itself.
  return normal(m_path + QLatin1Char('\\') + key);
}

bool Registry::KeyExists(const QString& key) const {
  const QString path = Resolve(key);
  if (path.isEmpty()) return true;
  // The closing backslash keeps "Soft" from matching a section named "Software".
  const QString below = path + QLatin1Char('\\');
  for (const QString& s : IniFile(FileName()).ReadSections())
    if (s.compare(path, Qt::CaseInsensitive) == 0 || s.startsWith(below, Qt::CaseInsensitive)) return true;
  return false;
}

bool Registry::OpenKey(const QString& key, bool canCreate) {
  const QString path = Resolve(key);
  // A created key appears in the file with its first value.
  if (!canCreate && !KeyExists(key)) return false;
  // Reached only on success; a refused open leaves the previous key current.
  m_path = path;
  m_open = true;
  return true;
}

void Registry::CloseKey() {
  m_path.clear();
  m_open = false;
}

QStringList Registry::GetKeyNames() const {
  QStringList names;
  // With "A" open, the sections "A\B\C" and "A\B\D" lose "A\" and are cut at the next backslash,
  // which gives "B" both times; it is listed once, in the spelling met first.
  const QString below = m_path.isEmpty() ? QString() : m_path + QLatin1Char('\\');
  for (const QString& s : IniFile(FileName()).ReadSections()) {
    if (!below.isEmpty() && !s.startsWith(below, Qt::CaseInsensitive)) continue;
    const QString rest = s.mid(below.size());
    const QString name = rest.section(QLatin1Char('\\'), 0, 0);
    if (name.isEmpty()) continue;
    bool seen = false;
    for (const QString& n : names) seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
    if (!seen) names << name;
  }
  return names;
}

bool Registry::ValueExists(const QString& name) const { return IniFile(FileName()).ValueExists(m_path, name); }

QString Registry::ReadString(const QString& name) const {
  if (!ValueExists(name)) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
  return IniFile(FileName()).ReadString(m_path, name, QString());
}

int Registry::ReadInteger(const QString& name) const {
  bool ok = false;
  // Surrounding blanks are allowed. Text outside the range of int fails like text that is no
  // number.
  const int v = ReadString(name).trimmed().toInt(&ok);
  if (!ok) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
  return v;
}

void Registry::WriteString(const QString& name, const QString& value) { IniFile(FileName()).WriteString(m_path, name, value); }

void Registry::WriteInteger(const QString& name, int value) { WriteString(name, QString::number(value)); }

}  // namespace qtvcl
