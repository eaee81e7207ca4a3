// The user's options kept in the settings file: section "Options" and the device-id prefixes of
// section "DeviceIdPrefixes". Read when the main window is set up, written back when the program
// ends; a window that changes an option also stores it at once, so a crash loses none.
#pragma once

#include <QString>

#include <utility>
#include <vector>

// The device URI template: "<ID>" stands for the device id.
inline constexpr const char* kDefaultDeviceURIFormula = "<ID>@company.example";

struct TVelmOptions {
  // The values before any settings file exists.
  bool optShowActualUserPassword = false;
  bool optAllowManualURIEditing = true;
  bool optUseURIFormula = true;
  QString optDeviceURIFormula = QString::fromLatin1(kDefaultDeviceURIFormula);
  int optFindUserFieldIndex = 0;
  int optAddAdminUserSearchBy = 0;
  QString optLastImportMap;
  QString optAA_LastDirectory;
  QString optAA_LastFileName;
  QString optDisabledIssues;
  int optUserDeviceFormTrackKind = 0;
  int optUserDeviceUsrFilter = 0;
  int optUserDeviceDevFilter = 0;
  QString optSyslogPopupSound;
  bool optCbPlaySound = false;
  QString optPhoneLookupExtPattern;
  QString optPhoneLookupDIDPattern;
  int optPhoneLookupExtLength = 3;
  int optPhoneLookupDIDLength = 7;
  QString optUploadLogDir;
  QString optStartDirForTFTPManager;
  bool optStartDebugServer = false;
  // Device type and id prefix, in file order.
  std::vector<std::pair<QString, QString>> optDeviceIdPrefixes;

  // The prefix of a device type; empty when it has none.
  QString DeviceIdPrefix(const QString& deviceType) const;
};

TVelmOptions& Options();

// Only when the settings file exists: the device-id prefixes and every option, a missing key
// taking its default (the value above, but 4 for "optPhoneLookupExtLength" and the documents
// folder for "UploadLogDir"). Keys that earlier versions used are read when the new key is missing.
void LoadOptionsFromIniFile();
// Every device-id prefix with a type, then every option (the file is created when missing).
void SaveOptionsToIniFile();

// Sets an option and stores its key; a settings file that refuses the write keeps the value for
// this session (and it is tried again at exit).
void SetOption(bool TVelmOptions::*option, bool value);
void SetOption(int TVelmOptions::*option, int value);
void SetOption(QString TVelmOptions::*option, const QString& value);
void SetDeviceIdPrefix(const QString& deviceType, const QString& prefix);

// The start modes of the command line the program keeps: "Debug", the brand of "OEM=", the support
// server of "TSAddr=" (run by `InitGlobalOptions`, which keeps the command line).
void CheckStartModes();

// The profile of the administrator who logged in at start (`CurrLogUsrAdminProfileId`), which every
// rights check then consults.
void GetLoginParameters();

// The program's global state around the main window's life: the logged-in administrator's
// profile, the options and start modes, the central lists; then saving the options and freeing
// the lists and the profile.
void InitGlobalVariables();
void FreeGlobalVariables();

// The value of `name` in "name=value" lines; throws `E` (with an empty message) when it is missing.
template <class E, class Lines>
QString GetValueFromStrings(const Lines& lines, const QString& name) {
  for (const QString& line : lines) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && line.left(eq) == name) return line.mid(eq + 1);
  }
  throw E(QString());
}
