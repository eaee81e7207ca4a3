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
  std::array<AdminAccessType, kAdminRightsTotal> Rights{};

  // The profile in force before login: never stored; it may view and modify every section.
  bool AllRights = false;

  bool CanView(int section) const;
  bool CanModify(int section) const;
  // The default profile is the one named "Administrator".
  bool IsDefault() const { return Name == QLatin1String("Administrator"); }
};

// The profile in force until an administrator has logged in, or after a profile could not be
// read: named "Administrator", never stored, loaded or listed; it may view and modify every section.
struct TDefaultAdminProfile : TLoggedAdminProfile {
  TDefaultAdminProfile();
};

// The profile the rights checks consult until an administrator has logged in.
TLoggedAdminProfile DefaultAdminProfile();

// The brand the program shows, chosen by "OEM=" at start.
enum TOEMType : int { oemUnassigned = -1, oemNative = 0, oemHalvorn = 1 };

// The technical-support server used when the command line names none ("TSAddr").
inline constexpr const char* kDefaultTechSupport = "techsupport.vedavo.com";

struct TVelmGlobals {
  QString optVelmBoxIPAddress;
  bool VelmConnected = false;
  bool IgnoreVersion = false;
  bool optDebugMode = false;
  QString optTechSupport;
  TOEMType optOEM = oemNative;
  QString CurrAdminLogin;
  std::int32_t CurrLogUsrAdminProfileIdBox = 0;
  std::int32_t CurrLogUsrAdminProfileIdDb = -1;
  TLoggedAdminProfile CurrLogUsrAdminProfile = DefaultAdminProfile();
  QStringList CommandLine;  // the program's arguments, without the program name
};

TVelmGlobals& Globals();

bool HasViewRight(int section);
bool HasEditRight(int section);

// What the logged-in administrator's own user record (found by the login name; the user list is
// loaded when empty) lets him manage beyond his rights: auto-attendant scripts and call groups.
// Both false when there is no such record. Defined with the central lists.
struct TOwnUserRecord {
  bool EnabledAA = false;
  bool EnabledGroups = false;
};
TOwnUserRecord OwnUserRecord();

// A brand row: the picture prefix, the company's name and web address, the "OEM=" value.
struct TOEMInfo {
  QString Prefix;
  QString CompanyName;
  QString CompanyURL;
  QString ProductName;
  QString CmdParamValue;
};
enum TOEMResourceParamNames { rpnMainBMP, rpnAboutBMP, rpnWebSiteBMP, rpnWebSiteDisableBMP };

// The row of a brand; the row of `optOEM`.
TOEMInfo OEMInfo(TOEMType oem);
TOEMInfo OEMGetInfo();
// The brand's picture of that kind ("<Prefix>_MAINFORM", ...), drawn for this program; null when
// the brand has none of that kind.
class QPixmap;
QPixmap OEMGetBitmap(TOEMResourceParamNames kind);

// The model name of a system type ("Unknown" for a type without one), and that of the connected
// system ("VelmRaven" for a VelmFinch in that mode).
QString GetSystemName(int systemType);
QString GetVelmSystemName();

// The difference between the system's clock and this computer's, asked once and kept until
// reset (after a reconnection); in days, as the data manager gives it.
double VelmTimeDifference();
void ResetTimeDifference();
bool TimeDifferenceRetrieved();

// The user's documents folder; the program's folder when the system cannot tell it.
QString MyDocumentsPath();

// A port text as stored: the text when it is a port number, "65535" when the number is larger,
// `defVal` when it is no port number at all (never raises).
QString CheckPort(const QString& aPort, const QString& defVal);
// A text of size / 2 characters whose memory holds the first bytes of `source`: a compact index key.
QString PackToString(const void* source, int size);
// Whether the outside dial plan sends DIDs as caller id for voice.
bool IsSendDIDasCLIVisible();

// Fills the options from the command line ("Debug", "OEM=", "TSAddr=").
void InitGlobalOptions(const QStringList& args);
// Looks a "name=value" parameter up by name (case-insensitive); empty when absent.
QString ParamValue(const QStringList& args, const QString& name);
// Whether a whole-word flag is present (case-insensitive).
bool ParamFlag(const QStringList& args, const QString& flag);
