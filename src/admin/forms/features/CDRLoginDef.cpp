/*
 * Checks what was typed into the CDR settings window without touching any widget. The caller fills
 * a TCDRFormValues, and CheckCDRValues returns the errors, each with the tab it belongs to. The
 * password and port checks it uses can also be called alone.
 */
#include "CDRLoginDef.h"

#include <algorithm>

// Length is checked first, then the first character outside ASCII letters, digits, "-" and "_" is
// reported. An empty password passes here; CheckCDRValues reports it as blank.
QString CheckCDRPassword(const QString& password) {
  if (password.size() > kCDRPasswordLen)
    return QStringLiteral("Password cannot have more than %1 characters").arg(kCDRPasswordLen);
  for (QChar c : password) {
    const char16_t u = c.unicode();
    const bool ok = u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if (!ok) return QStringLiteral("Character \"%1\" is not allowed in password").arg(c);
  }
  return QString();
}

std::uint16_t CDRPortFromText(const QString& text, bool* ok) {
  // Decimal digits only: no sign, spaces or other bases.
  bool good = !text.isEmpty() && text.size() <= 5 &&
              std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  // At most five digits get this far, so toInt cannot overflow: "65536" converts and then fails
  // the range check, which gives the default port and false in `ok`.
  const int value = good ? text.toInt() : -1;
  good = good && value >= 0 && value <= 65535;
  if (ok) *ok = good;
  return good ? std::uint16_t(value) : kCDRDefaultPort;
}

std::vector<TCDRError> CheckCDRValues(const TCDRFormValues& v) {
  std::vector<TCDRError> out;
  if (v.useLogin && v.login.trimmed().isEmpty()) out.push_back({QStringLiteral("Login cannot be blank"), TCDRTab::Access});
  const QString pw = v.password.trimmed(), confirm = v.confirm.trimmed();
  QString e = CheckCDRPassword(pw);
  if (e.isEmpty()) e = CheckCDRPassword(confirm);
  // The chain adds at most one password error, so a forbidden character is not reported together
  // with a mismatch.
  if (!e.isEmpty())
    out.push_back({e, TCDRTab::None});
  else if (pw != confirm)
    out.push_back({QStringLiteral("Passwords do not match"), TCDRTab::Access});
  else if (pw.isEmpty())
    out.push_back({QStringLiteral("Password cannot be blank"), TCDRTab::Access});
  // The connection fields count only for "Custom"; otherwise whatever they hold raises no error.
  if (v.custom) {
    const auto add = [&](const char* m) { out.push_back({QLatin1String(m), TCDRTab::Connection}); };
    if (v.server.isEmpty()) add("Server cannot be blank");
    bool portOk = false;
    CDRPortFromText(v.port, &portOk);
    if (!portOk) add("Incorrect port number. It must be within 0-65535 range.");
    if (v.dbname.isEmpty()) add("Database name cannot be blank");
    if (v.connLogin.isEmpty()) add("Login cannot be blank");
    if (v.connPassword.isEmpty()) add("Password cannot be blank");
  }
  return out;
}
