/*
 * Holds the rules for external dial plans that need no window: the update choices, the texts shown
 * for a plan, the checks on a file to upload and the test before a delete. One table links combo
 * index, caption and period in seconds, and the conversions between them all read it.
 */
#include "forms/callrules/ExternalDialPlans.h"

#include "kdb/modules/CallRouting.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

namespace {
struct UpdateChoice {
  const char* name;
  int period;
};
// The position in this table is the combo index, so a new choice needs only a new row here.
constexpr UpdateChoice kUpdates[] = {{"manually", 0}, {"every 1 min", 60}, {"every 5 min", 300}, {"every hour", 3600}};

// The short time format without its seconds part.
QString ShortTimeWithoutSeconds(const QLocale& locale) {
  QString f = locale.timeFormat(QLocale::ShortFormat);
  // The two-letter forms must go first: removing ":s" from "h:mm:ss" would leave "h:mms".
  for (const char* sec : {":ss", ".ss", ":s", ".s"}) f.remove(QLatin1String(sec));
  return f;
}
}  // namespace

QString ExternalPlanLastLoadedText(std::uint32_t stamp) {
  if (stamp == 0) return QStringLiteral("Never");
  // The stamp counts UTC seconds: converted to local time once.
  const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(stamp), QTimeZone::utc()).toLocalTime();
  const QLocale locale;
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), ShortTimeWithoutSeconds(locale));
}

QStringList ExternalPlanUpdateNames() {
  QStringList names;
  for (const auto& u : kUpdates) names << QLatin1String(u.name);
  return names;
}

int ExternalPlanUpdatePeriod(int index) {
  // An index outside the table, such as -1 for no choice, counts as 0, "manually".
  return index >= 0 && index < int(std::size(kUpdates)) ? kUpdates[index].period : 0;
}

int ExternalPlanUpdateIndex(int period) {
  for (int i = 0; i < int(std::size(kUpdates)); ++i)
    if (kUpdates[i].period == period) return i;
  return -1;
}

QString ExternalPlanUpdateText(int period) {
  const int i = ExternalPlanUpdateIndex(period);
  // A period that is not in the table, say 120, gives an empty text.
  return i < 0 ? QString() : QLatin1String(kUpdates[i].name);
}

QString ExternalPlanViewText(const QString& text) {
  // Text that already has a CRLF is returned as it is; replacing its line feeds would turn "\r\n"
  // into "\r\r\n".
  if (text.contains(QLatin1String("\r\n"))) return text;
  QString t = text;
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return t;
}

bool ReadExternalPlanFile(const QString& path, QByteArray* bytes, QString* error) {
  // Cleared first, so every failure leaves the caller with empty bytes.
  bytes->clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Can not read \"%1\": %2").arg(path, f.errorString());
    return false;
  }
  // One byte beyond the limit tells a file that is too large, whatever its reported size.
  const QByteArray data = f.read(kMaxExternalPlanFile + 1);
  if (data.size() > kMaxExternalPlanFile) {
    *error = QStringLiteral("The file \"%1\" is larger than %2 bytes.").arg(path).arg(kMaxExternalPlanFile);
    return false;
  }
  // The upload passes the text as a zero-terminated string, which would end at the first NUL
  // inside it.
  if (data.contains('\0')) {
    *error = QStringLiteral("The file \"%1\" is not a text dial plan: it holds a NUL byte.").arg(path);
    return false;
  }
  *bytes = data;
  return true;
}

QString ExternalPlanDeleteRefusal(const KDB_CallRouting::TDialPlan* editedPlan, const QString& name) {
  // With no edited plan there is nothing to check, and the empty result means the delete may go
  // on.
  if (editedPlan && editedPlan->CheckByNameRouteByName(name))
    return QStringLiteral("Delete Error: \"%1\" is used in the dial plan.").arg(name);
  return {};
}
