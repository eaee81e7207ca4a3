// The check of this computer's ODBC driver for the database of the call records: reads unixODBC's
// list of installed drivers (odbcinst.ini) and never runs an installer; a missing driver is
// reported with how to install it.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>

class VELM_ADMINKIT_EXPORT TODBCDriverCheck {
public:
  // A usable driver's name contains one of these, any case.
  QStringList DriverKinds{QStringLiteral("MariaDB"), QStringLiteral("MySQL")};
  // Taken first when it is registered (compared in any case).
  QString Preferred;
  QString IniPath;  // empty: $ODBCSYSINI/odbcinst.ini, else /etc/odbcinst.ini
  // Where a driver library registered by its bare file name is looked for, in order.
  QStringList LibraryDirs = SystemLibraryDirs();
  static QStringList SystemLibraryDirs();
  bool IsInstalled = false;
  QString DriverName;
  QString DriverFile;
  // The list's file.
  QString ListPath() const;
  // The registered drivers' names in the list's order (its [ODBC] options section left out).
  QStringList RegisteredDrivers() const;
  // The driver to use: the preferred one when registered, else the first registered driver of
  // one of the kinds; "" when there is none.
  QString ResolveDriver() const;
  // True when a driver is registered and its library file exists (DriverFile then names it with
  // its folder); otherwise false with the reason in error.
  bool Execute(QString* error = nullptr);
};
