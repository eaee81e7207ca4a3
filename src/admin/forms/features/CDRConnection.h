// The CDR database connection from this computer: the ODBC drivers installed (unixODBC's list),
// the connection string, and the connection test.
#pragma once

#include <QString>
#include <QStringList>

struct TCDRConnectionSettings;

// Checks that an ODBC driver for the CDR database is installed, through the maintenance tools'
// driver check (TODBCDriverCheck). Nothing is ever installed from here: a missing driver is
// reported with what to install.
class TMySQLODBCChecker {
public:
  // The driver names of unixODBC's list (odbcinst.ini).
  static QStringList InstalledDrivers();
  // The driver to use for `preferred`: itself when installed, else the first installed driver
  // whose name names MySQL or MariaDB; "" when there is none.
  static QString ResolveDriver(const QString& preferred);
  // True when a driver is installed; else the error box with the missing-driver text, false.
  static bool CheckAndInstall(const QString& preferred, QString* driver = nullptr);
  static QString MissingDriverText();
};

// One value of an ODBC connection string; braced when it holds characters of the syntax.
QString CDRConnectionValue(const QString& value);
// The connection string of the settings for `driver` (the settings' own driver when empty).
QString CDRODBCConnectionString(const TCDRConnectionSettings& s, const QString& driver = QString());

// Connects and disconnects; false with the driver's messages in `error`.
bool TestCDRConnection(const QString& connectionString, QString* error, int timeoutSeconds = 10);
