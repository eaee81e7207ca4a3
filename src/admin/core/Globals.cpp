#include "core/Globals.h"
#include "core/GlobalConversions.h"
#include "core/VelmOptions.h"

#include "core/AnsiText.h"
#include "core/DBMgrConnection.h"
#include "core/VelmConnection.h"
#include "kdb/modules/CallRouting.h"
#include "uilib/VelmUILibA.h"

#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimeZone>

#include <cstring>

namespace {
bool g_timeDiffRetrieved = false;
double g_timeDiff = 0;
}  // namespace

TOEMInfo OEMInfo(TOEMType oem) {
  switch (oem) {
    case oemNative:
      return {QStringLiteral("ID_NATIVE"), QStringLiteral("Vedavo"), QStringLiteral("https://www.vedavo.example"),
              QString(), QStringLiteral("native")};
    case oemHalvorn:
      return {QStringLiteral("ID_HALVORN"), QStringLiteral("Halvorn"), QStringLiteral("https://www.halvorn.example"),
              QString(), QStringLiteral("halvorn")};
    case oemUnassigned:
      break;
  }
  return {};
}

TOEMInfo OEMGetInfo() { return OEMInfo(Globals().optOEM); }

QPixmap OEMGetBitmap(TOEMResourceParamNames kind) {
  if (kind != rpnMainBMP && kind != rpnAboutBMP) return QPixmap();
  const TOEMInfo info = OEMGetInfo();
  // The brand's main picture: its name over the product's, on a soft band.
  QPixmap pm(220, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, pm.height());
  const bool native = info.Prefix == QLatin1String("ID_NATIVE");
  band.setColorAt(0, native ? QColor(0x2f, 0x5d, 0x8a) : QColor(0x6b, 0x3a, 0x2a));
  band.setColorAt(1, native ? QColor(0x1c, 0x3a, 0x5a) : QColor(0x40, 0x22, 0x18));
  p.setBrush(band);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0.5, 0.5, pm.width() - 1, pm.height() - 1), 10, 10);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(14, 6, pm.width() - 28, 30), Qt::AlignLeft | Qt::AlignVCenter, info.CompanyName);
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0xd8, 0xe4, 0xf0));
  p.drawText(QRect(14, 34, pm.width() - 28, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velm Administrator"));
  return pm;
}

double VelmTimeDifference() {
  if (!g_timeDiffRetrieved) {
    g_timeDiff = GetTimeDifference();
    g_timeDiffRetrieved = true;
  }
  return g_timeDiff;
}

void ResetTimeDifference() { g_timeDiffRetrieved = false; }
bool TimeDifferenceRetrieved() { return g_timeDiffRetrieved; }

TVelmGlobals& Globals() {
  static TVelmGlobals g;
  return g;
}

TDefaultAdminProfile::TDefaultAdminProfile() {
  Valid = true;
  AllRights = true;
  Name = QStringLiteral("Administrator");
}

TLoggedAdminProfile DefaultAdminProfile() { return TDefaultAdminProfile(); }

bool TLoggedAdminProfile::CanView(int section) const {
  if (AllRights) return true;
  if (!Valid || section < 0 || section >= kAdminRightsTotal) return false;
  return Rights[section] == aatYes || Rights[section] == aatView;
}

bool TLoggedAdminProfile::CanModify(int section) const {
  if (AllRights) return true;
  if (!Valid || section < 0 || section >= kAdminRightsTotal) return false;
  return Rights[section] == aatYes;
}

bool HasViewRight(int section) { return Globals().CurrLogUsrAdminProfile.CanView(section); }
bool HasEditRight(int section) { return Globals().CurrLogUsrAdminProfile.CanModify(section); }

QString ParamValue(const QStringList& args, const QString& name) {
  for (const QString& a : args) {
    int eq = a.indexOf(QLatin1Char('='));
    if (eq > 0 && a.left(eq).compare(name, Qt::CaseInsensitive) == 0) return a.mid(eq + 1);
  }
  return QString();
}

bool ParamFlag(const QStringList& args, const QString& flag) {
  for (const QString& a : args)
    if (a.compare(flag, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void InitGlobalOptions(const QStringList& args) {
  TVelmGlobals& g = Globals();
  g.CommandLine = args;
  g.IgnoreVersion = ParamFlag(args, QStringLiteral("anyversion"));
  CheckStartModes();
}

void CheckStartModes() {
  TVelmGlobals& g = Globals();
  const QStringList& args = g.CommandLine;
  g.optDebugMode = ParamFlag(args, QStringLiteral("Debug"));
  // A missing "OEM=" matches the unassigned row; that and a value naming no row give the native brand.
  const QString oem = ParamValue(args, QStringLiteral("OEM"));
  g.optOEM = oemNative;
  for (TOEMType row : {oemUnassigned, oemNative, oemHalvorn})
    if (oem.compare(OEMInfo(row).CmdParamValue, Qt::CaseInsensitive) == 0) {
      g.optOEM = row == oemUnassigned ? oemNative : row;
      break;
    }
  const QString techSupport = ParamValue(args, QStringLiteral("TSAddr"));
  g.optTechSupport = techSupport.isEmpty() ? QString::fromLatin1(kDefaultTechSupport) : techSupport;
}

QString MyDocumentsPath() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QCoreApplication::applicationDirPath() : docs;
}

QString CheckPort(const QString& aPort, const QString& defVal) {
  bool ok = false;
  const qlonglong v = aPort.trimmed().toLongLong(&ok);
  // A negative number is no port either.
  if (!ok || v < 0) return defVal;
  return v > 65535 ? QStringLiteral("65535") : aPort;
}

QString PackToString(const void* source, int size) {
  QString s(size / 2, QChar());
  std::memcpy(static_cast<void*>(s.data()), source, size_t(size / 2) * 2);
  return s;
}

namespace {
// Seconds east of UTC of this computer's zone now (daylight saving included when in force).
int CurrentUtcOffset() { return QDateTime::currentDateTime().offsetFromUtc(); }
}  // namespace

QDateTime UnixToLocalTime(std::int64_t unixTime) {
  // A fixed offset keeps every wall-clock time, also one that the zone skips at a daylight change.
  return QDateTime::fromSecsSinceEpoch(unixTime, QTimeZone(CurrentUtcOffset()));
}

std::int64_t LocalTimeToUnix(const QDateTime& local) {
  // Only the wall clock counts: a local time the zone skips is no valid QDateTime but still converts.
  if (!local.date().isValid() || !local.time().isValid()) return 0;
  return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch() - CurrentUtcOffset();
}

bool HasRepeatingDigits(const QString& strExtension) {
  return STR_HasRepeatingDigits(ansi_text::ansi(strExtension).constData());
}

bool IsSendDIDasCLIVisible() {
  try {
    const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
    return outside && outside->use_DID_for_voice;
  } catch (...) {
    return false;
  }
}
