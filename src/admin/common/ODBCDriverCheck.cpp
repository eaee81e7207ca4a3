/*
 * Finds a usable ODBC driver by reading the driver list as an ini file in which a section stands
 * for a driver. Execute runs the check: ListPath gives the file, ResolveDriver picks a name out of
 * RegisteredDrivers, and that section's Driver key gives the library, which must exist on disk.
 * The outcome is left in IsInstalled, DriverName and DriverFile.
 */
#include "ODBCDriverCheck.h"

#include "qtvcl/IniFile.h"

#include <QDir>
#include <QFileInfo>

QStringList TODBCDriverCheck::SystemLibraryDirs() {
  QStringList dirs;
  // The multiarch folders first, each with its "odbc" subfolder before it.
  for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs))
    dirs << QStringLiteral("/usr/lib/%1/odbc").arg(arch) << QStringLiteral("/usr/lib/%1").arg(arch);
  for (const char* d : {"/usr/lib64/odbc", "/usr/lib64", "/usr/lib/odbc", "/usr/lib", "/usr/local/lib/odbc", "/usr/local/lib"})
    dirs << QLatin1String(d);
  return dirs;
}

QString TODBCDriverCheck::ListPath() const {
  if (!IniPath.isEmpty()) return IniPath;
  // An unset and an empty ODBCSYSINI both read as empty text, so both lead to /etc.
  const QString dir = qEnvironmentVariable("ODBCSYSINI");
  return dir.isEmpty() ? QStringLiteral("/etc/odbcinst.ini") : dir + QStringLiteral("/odbcinst.ini");
}

QStringList TODBCDriverCheck::RegisteredDrivers() const {
  const QString path = ListPath();
  if (!QFileInfo::exists(path)) return {};
  QStringList out = qtvcl::IniFile(path).ReadSections();
  out.removeIf([](const QString& s) { return s.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0; });
  return out;
}

QString TODBCDriverCheck::ResolveDriver() const {
  const QStringList drivers = RegisteredDrivers();
  if (!Preferred.isEmpty())
    for (const QString& d : drivers)
      if (d.compare(Preferred, Qt::CaseInsensitive) == 0) return d;
  // Drivers form the outer loop, so the order of the list decides and not that of DriverKinds: a
  // MySQL driver registered ahead of a MariaDB one is chosen.
  for (const QString& d : drivers)
    for (const QString& kind : DriverKinds)
      if (d.contains(kind, Qt::CaseInsensitive)) return d;
  return QString();
}

bool TODBCDriverCheck::Execute(QString* error) {
  // Drops the results of an earlier run. After a failure DriverName can still be set, when the
  // driver is registered but its library was not found.
  IsInstalled = false;
  DriverName.clear();
  DriverFile.clear();
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QString path = ListPath();
  const QString kinds = DriverKinds.join(QStringLiteral(" or "));
  if (!QFileInfo::exists(path))
    return fail(QStringLiteral("No ODBC driver is registered (\"%1\" is missing). Install the %2 ODBC driver with the system's package manager.")
                    .arg(path, kinds));
  DriverName = ResolveDriver();
  if (DriverName.isEmpty())
    return fail(QStringLiteral("The %1 ODBC driver is not registered with unixODBC. Install it with the system's package manager.").arg(kinds));
  DriverFile = qtvcl::IniFile(path).ReadString(DriverName, QStringLiteral("Driver"), QString());
  // A bare file name is found by the driver manager in the library folders.
  if (!DriverFile.isEmpty() && !DriverFile.contains(QLatin1Char('/')))
    for (const QString& dir : LibraryDirs)
      if (QFileInfo::exists(dir + QLatin1Char('/') + DriverFile)) {
        DriverFile = dir + QLatin1Char('/') + DriverFile;
        // DriverFile now holds a full path, so another pass would put a second folder in front of
        // it.
        break;
      }
  if (DriverFile.isEmpty() || !QFileInfo::exists(DriverFile))
    return fail(QStringLiteral("The library \"%1\" of the ODBC driver \"%2\" is not found.").arg(DriverFile, DriverName));
  IsInstalled = true;
  return true;
}
