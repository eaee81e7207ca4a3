// The checks of the CDR settings window: the system's CDR access account and the connection
// with which this computer's reports reach the CDR database.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

inline constexpr int kCDRPasswordLen = 16;
inline constexpr std::uint16_t kCDRDefaultPort = 3306;

enum class TCDRTab { None, Access, Connection };

struct TCDRError {
  QString message;
  TCDRTab tab = TCDRTab::None;
};

struct TCDRFormValues {
  bool useLogin = false;  // the access account has a login name of its own
  QString login, password, confirm;
  bool custom = false;  // "Custom" connection instead of the system's own database
  QString server, port, dbname, connLogin, connPassword;
};

// Every error of the values, in the window's order.
std::vector<TCDRError> CheckCDRValues(const TCDRFormValues& v);
// The password check alone ("" when it passes).
QString CheckCDRPassword(const QString& password);
// The port text as a number; the CDR database's default port when it is not one from 0 to 65535.
std::uint16_t CDRPortFromText(const QString& text, bool* ok = nullptr);
