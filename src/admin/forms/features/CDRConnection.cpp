/*
 * Turns CDR connection settings into an ODBC connection string and tries that string out. The
 * driver name is settled first: each checker call makes a fresh TODBCDriverCheck, so no state is
 * kept between calls. The name then goes to the string builder, which quotes the other values
 * through CDRConnectionValue. The test opens one connection through the driver manager, closes it
 * again and returns the diagnostics as text. Without VELM_HAVE_ODBC the string is still built, but
 * the test just reports failure.
 */
#include "CDRConnection.h"

#include "common/ODBCDriverCheck.h"
#include "core/DBMgrConnection.h"

#ifdef VELM_HAVE_ODBC
#include <sql.h>
#include <sqlext.h>
#endif

#include "core/MessageDlg.h"

QStringList TMySQLODBCChecker::InstalledDrivers() { return TODBCDriverCheck().RegisteredDrivers(); }

QString TMySQLODBCChecker::ResolveDriver(const QString& preferred) {
  TODBCDriverCheck check;
  check.Preferred = preferred;
  return check.ResolveDriver();
}

QString TMySQLODBCChecker::MissingDriverText() {
  return QStringLiteral(
      "To create and view reports you need a MySQL ODBC driver, and none is installed.\r\n"
      "Install the MariaDB or MySQL ODBC driver package of this computer's system.");
}

// `driver` is written before the result is judged, so a missing driver gives the caller an empty
// name along with false.
bool TMySQLODBCChecker::CheckAndInstall(const QString& preferred, QString* driver) {
  TODBCDriverCheck check;
  check.Preferred = preferred;
  const QString d = check.ResolveDriver();
  if (driver) *driver = d;
  if (!d.isEmpty()) return true;
  ShowErrorDlg(MissingDriverText());
  return false;
}

// A value such as a;b}c comes out as {a;b}}c}: inside braces the semicolon is plain text, and a
// closing brace must be doubled or it would end the value. Leading or trailing blanks also lead to
// braces. An empty value is returned as it is.
QString CDRConnectionValue(const QString& value) {
  const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
                     !value.contains(QLatin1Char('}')) && !value.contains(QLatin1Char('=')) && value.trimmed() == value;
  if (plain) return value;
  QString v = value;
  v.replace(QLatin1String("}"), QLatin1String("}}"));
  return QLatin1Char('{') + v + QLatin1Char('}');
}

QString CDRODBCConnectionString(const TCDRConnectionSettings& s, const QString& driver) {
  QString d = driver.isEmpty() ? s.driver : driver;
  d.replace(QLatin1String("}"), QLatin1String("}}"));
  // The last three values go in with one arg call, so a password that contains "%5" is not taken
  // for a place marker.
  return QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6;")
      .arg(d, CDRConnectionValue(s.server))
      .arg(s.port)
      .arg(CDRConnectionValue(s.dbname), CDRConnectionValue(s.login), CDRConnectionValue(s.password));
}

#ifdef VELM_HAVE_ODBC
namespace cdrconnection {
QString DiagText(SQLSMALLINT type, SQLHANDLE handle) {
  QStringList lines;
  SQLCHAR state[8];
  SQLCHAR text[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  // Diagnostic records count from 1, and the loop ends at the first number without a record. A
  // message longer than the buffer still counts as success and is added cut.
  for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len)); ++i)
    lines << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(reinterpret_cast<const char*>(text)),
                                          QString::fromLatin1(reinterpret_cast<const char*>(state)));
  return lines.join(QLatin1String("\r\n"));
}
}  // namespace cdrconnection
#endif

bool TestCDRConnection(const QString& connectionString, QString* error, int timeoutSeconds) {
#ifdef VELM_HAVE_ODBC
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  QString message;
  bool ok = false;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
      // The login timeout has to be set before connecting to have an effect on this attempt.
      SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLLEN(timeoutSeconds)), 0);
      QByteArray cs = connectionString.toUtf8();
      const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQLSMALLINT(cs.size()),
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
      // The UTF-8 copy holds the password in clear, so it is overwritten once the driver manager
      // has read it. The caller's string stays as it was.
      cs.fill('\0');
      ok = SQL_SUCCEEDED(rc);
      // Both branches need the handle: a connection must be closed before its handle is freed, and
      // the diagnostics are gone once it is.
      if (ok)
        SQLDisconnect(dbc);
      else
        message = cdrconnection::DiagText(SQL_HANDLE_DBC, dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // Reached with an empty message when a handle could not be allocated or the failed connect left
  // no diagnostic record.
  if (!ok && message.isEmpty()) message = QStringLiteral("The ODBC driver manager could not be started.");
  if (error) *error = message;
  return ok;
#else
  (void)connectionString;
  (void)timeoutSeconds;
  if (error) *error = QStringLiteral("This program was built without ODBC.");
  return false;
#endif
}
