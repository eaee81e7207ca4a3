#include "core/Globals.h"

TVelmGlobals& Globals() {
  static TVelmGlobals g;
  return g;
}

bool TLoggedAdminProfile::CanView(int section) const {
  if (!Valid || section <= 0 || section >= kAdminRightsTotal) return false;
  return Access[section] == aatYes || Access[section] == aatView;
}

bool TLoggedAdminProfile::CanModify(int section) const {
  if (!Valid || section <= 0 || section >= kAdminRightsTotal) return false;
  return Access[section] == aatYes;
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
  g.optDebugMode = ParamFlag(args, QStringLiteral("Debug"));
  g.optOEM = ParamValue(args, QStringLiteral("OEM"));
  g.optTechSupport = ParamValue(args, QStringLiteral("TSAddr"));
  g.IgnoreVersion = ParamFlag(args, QStringLiteral("anyversion"));
}
