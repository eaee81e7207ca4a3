// Program-wide state: the system address, the connected flag, the logged-in administrator and
// the rights of its profile, the start options and the brand texts.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The application title, by whose prefix a second copy finds the first.
inline const QString kApplicationTitle = QStringLiteral("Velm Administrator");
inline const QString kMainFormCaption = QStringLiteral("Vedavo Velm Administrator");

// Access to one right section of an administrator profile.
enum AdminAccessType : std::int32_t { aatNo = 0, aatYes = 1, aatView = 2 };
inline constexpr int kAdminRightsTotal = 80;

struct TLoggedAdminProfile {
  bool Valid = false;
  std::int32_t BoxId = 0;
  std::int32_t DbId = -1;
  QString Name;
  std::array<AdminAccessType, kAdminRightsTotal> Access{};

  bool CanView(int section) const;
  bool CanModify(int section) const;
  // The default profile is the one named "Administrator".
  bool IsDefault() const { return Name == QLatin1String("Administrator"); }
};

struct TVelmGlobals {
  QString optVelmBoxIPAddress;
  bool VelmConnected = false;
  bool IgnoreVersion = false;
  bool optDebugMode = false;
  QString optTechSupport;
  QString optOEM;
  QString CurrAdminLogin;
  std::int32_t CurrLogUsrAdminProfileIdBox = 0;
  std::int32_t CurrLogUsrAdminProfileIdDb = -1;
  TLoggedAdminProfile CurrLogUsrAdminProfile;
  QStringList CommandLine;  // the program's arguments, without the program name
};

TVelmGlobals& Globals();

bool HasViewRight(int section);
bool HasEditRight(int section);

// Fills the options from the command line ("Debug", "OEM=", "TSAddr=").
void InitGlobalOptions(const QStringList& args);
// Looks a "name=value" parameter up by name (case-insensitive); empty when absent.
QString ParamValue(const QStringList& args, const QString& name);
// Whether a whole-word flag is present (case-insensitive).
bool ParamFlag(const QStringList& args, const QString& flag);
