// Per-user key/value store in place of the platform registry: one INI file whose sections are
// key paths ("Software\Vedavo\Grid\Column") and whose entries are a key's values. A key exists
// when its section or a section below it exists. Integer reads refuse missing or non-integer
// values with ERegistryException, string reads refuse missing values.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qtvcl {

class VELM_ADMINKIT_EXPORT ERegistryException : public std::runtime_error {
 public:
  explicit ERegistryException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class VELM_ADMINKIT_EXPORT Registry {
 public:
  // The current user's store: $XDG_CONFIG_HOME/Vedavo/registry.ini; SetFileName overrides it.
  static QString FileName();
  static void SetFileName(const QString& fileName);

  Registry();
  // Opens a key below the current key (relative) or from the root (leading backslash).
  bool OpenKey(const QString& key, bool canCreate);
  void CloseKey();
  QString CurrentPath() const { return m_path; }
  bool KeyExists(const QString& key) const;
  QStringList GetKeyNames() const;
  bool ValueExists(const QString& name) const;
  QString ReadString(const QString& name) const;
  int ReadInteger(const QString& name) const;
  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);

 private:
  QString Resolve(const QString& key) const;
  QString m_path;
  bool m_open = false;
};

}  // namespace qtvcl
