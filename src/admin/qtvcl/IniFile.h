// INI files with Windows profile-string semantics.
//
// Sections and keys match case-insensitively, the file keeps its order and the spelling of
// existing names, values are stored and returned verbatim (no quoting, no escapes). Every call
// opens the file, reads or writes it and closes it again; nothing is cached. A write takes an
// exclusive lock (flock on "<file>.lock") around read-modify-write and replaces the file
// atomically, so several program instances can write one file without losing entries.
// A missing file or key yields the caller's default; only a refused write raises.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace qtvcl {

class VELM_ADMINKIT_EXPORT EIniFileException : public std::runtime_error {
public:
  explicit EIniFileException(const QString& message);
  QString Message() const { return m_message; }

private:
  QString m_message;
};

class VELM_ADMINKIT_EXPORT IniFile {
public:
  explicit IniFile(const QString& fileName);
  QString FileName() const { return m_fileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Decimal or hex ("$1F", "0x1F") integer; the default when missing or not an integer.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // ReadInteger(def ? 1 : 0) != 0.
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  // Written as "1" or "0".
  void WriteBool(const QString& section, const QString& key, bool value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;        // key names in file order
  QStringList ReadSectionValues(const QString& section) const;  // "key=value" lines
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

private:
  QString m_fileName;
};

}  // namespace qtvcl
