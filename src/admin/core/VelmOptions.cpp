/*
 * Keeps the user's options in one in-memory object and moves them between that object and the
 * settings file. A table ties file keys to members of the object, and loading, saving and single
 * changes all walk it, so a key name and its value type are stated once. The device-id prefixes
 * form an open list and take their own path beside the table. At start the built-in values are set
 * before the file is read; at exit the options are written before the prefixes are dropped.
 */
#include "core/VelmOptions.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/StartupHooks.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"

#include <QFileInfo>

#include <algorithm>
#include <variant>

namespace {

const QString kOptionsSection = QStringLiteral("Options");
const QString kPrefixesSection = QStringLiteral("DeviceIdPrefixes");

using TOptionField = std::variant<bool TVelmOptions::*, int TVelmOptions::*, QString TVelmOptions::*>;

// The alternative held by Field decides whether a row is read and written as a flag, a number or a
// text, so a row needs no separate type tag.
struct TOptionRow {
  const char* Key;
  TOptionField Field;
  // Where an earlier version kept the value (section; key), read when the key is missing.
  const char* OldSection = nullptr;
  // Must be set whenever OldSection is, because ReadRow tests only OldSection for null before it
  // uses both.
  const char* OldKey = nullptr;
};

// An option without a row is neither loaded nor saved, and SetOption then changes it in memory
// only. The old section and key serve reading alone: WriteRow uses Key, so the first save carries
// an old value over to the new key.
const TOptionRow kOptionRows[] = {
    {"ShowActualUserPassword", &TVelmOptions::optShowActualUserPassword},
    {"AllowManualURIEditing", &TVelmOptions::optAllowManualURIEditing},
    {"UseURIFormula", &TVelmOptions::optUseURIFormula},
    {"DeviceURIFormula", &TVelmOptions::optDeviceURIFormula},
    {"FindUserFieldIndex", &TVelmOptions::optFindUserFieldIndex},
    {"AddAdminUserSearchBy", &TVelmOptions::optAddAdminUserSearchBy},
    {"LastImportMap", &TVelmOptions::optLastImportMap, "TfrmDirectory", "LastImportMap"},
    {"AA_LastDirectory", &TVelmOptions::optAA_LastDirectory},
    {"AA_LastFileName", &TVelmOptions::optAA_LastFileName},
    {"DisabledIssues", &TVelmOptions::optDisabledIssues},
    {"UserDeviceFormTrackKind", &TVelmOptions::optUserDeviceFormTrackKind},
    {"UserDeviceUsrFilter", &TVelmOptions::optUserDeviceUsrFilter},
    {"UserDeviceDevFilter", &TVelmOptions::optUserDeviceDevFilter},
    {"SyslogPopupSound", &TVelmOptions::optSyslogPopupSound},
    {"cbPopupSound", &TVelmOptions::optCbPlaySound},
    {"optPhoneLookupExtPattern", &TVelmOptions::optPhoneLookupExtPattern, "Options", "PhoneLookupExtPattern"},
    {"optPhoneLookupDIDPattern", &TVelmOptions::optPhoneLookupDIDPattern, "Options", "PhoneLookupDIDPattern"},
    {"optPhoneLookupExtLength", &TVelmOptions::optPhoneLookupExtLength, "Options", "PhoneLookupExtLength"},
    {"optPhoneLookupDIDLength", &TVelmOptions::optPhoneLookupDIDLength, "Options", "PhoneLookupDIDLength"},
    {"UploadLogDir", &TVelmOptions::optUploadLogDir, "TfrmLogFilesUpload", "UploadLogDir"},
    {"StartDirForTFTPManager", &TVelmOptions::optStartDirForTFTPManager},
    {"StartDebugServer", &TVelmOptions::optStartDebugServer},
};

// The value a file without the key gives: the built-in one but for two keys.
TVelmOptions FileDefaults() {
  TVelmOptions d;
  // Reached only when a settings file exists. Without a file the length stays at the built-in 3; a
  // file with neither the new nor the old key gives 4.
  d.optPhoneLookupExtLength = 4;
  d.optUploadLogDir = MyDocumentsPath();
  return d;
}

// Reads one row into `o`: the key, else the earlier version's key, else the default of `d`.
void ReadRow(const qtvcl::IniFile& ini, const TOptionRow& row, const TVelmOptions& d, TVelmOptions& o) {
  QString section = kOptionsSection;
  QString key = QLatin1String(row.Key);
  // The new key wins when both exist. With only PhoneLookupExtLength=5 in the file the result is
  // 5; once optPhoneLookupExtLength=6 stands beside it, the result is 6.
  if (!ini.ValueExists(section, key) && row.OldSection && ini.ValueExists(QLatin1String(row.OldSection), QLatin1String(row.OldKey))) {
    section = QLatin1String(row.OldSection);
    key = QLatin1String(row.OldKey);
  }
  // *b is itself a pointer to member, so o.**b is that member of the target and d.**b the same
  // member of the defaults.
  if (auto* b = std::get_if<bool TVelmOptions::*>(&row.Field))
    o.**b = ini.ReadBool(section, key, d.**b);
  else if (auto* i = std::get_if<int TVelmOptions::*>(&row.Field))
    o.**i = ini.ReadInteger(section, key, d.**i);
  else if (auto* s = std::get_if<QString TVelmOptions::*>(&row.Field))
    o.**s = ini.ReadString(section, key, d.**s);
}

void WriteRow(qtvcl::IniFile& ini, const TOptionRow& row, const TVelmOptions& o) {
  const QString key = QLatin1String(row.Key);
  if (auto* b = std::get_if<bool TVelmOptions::*>(&row.Field))
    ini.WriteBool(kOptionsSection, key, o.**b);
  else if (auto* i = std::get_if<int TVelmOptions::*>(&row.Field))
    ini.WriteInteger(kOptionsSection, key, o.**i);
  else if (auto* s = std::get_if<QString TVelmOptions::*>(&row.Field))
    ini.WriteString(kOptionsSection, key, o.**s);
}

template <class T>
void SetAndStore(T TVelmOptions::*option, const T& value) {
  // Must come before the write, because WriteRow takes the value from Options() and not from the
  // parameter.
  Options().*option = value;
  for (const TOptionRow& row : kOptionRows) {
    auto* field = std::get_if<T TVelmOptions::*>(&row.Field);
    // A row of another value type gives null here; among rows of the same type the member pointer
    // picks the right one.
    if (!field || *field != option) continue;
    try {
      qtvcl::IniFile ini(FullIniFileName());
      WriteRow(ini, row, Options());
    } catch (const qtvcl::EIniFileException& e) {
      __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("Option %1 not stored: %2").arg(QLatin1String(row.Key), e.Message()));
    }
    return;
  }
}

}  // namespace

QString TVelmOptions::DeviceIdPrefix(const QString& deviceType) const {
  for (const auto& [type, prefix] : optDeviceIdPrefixes)
    if (type.compare(deviceType, Qt::CaseInsensitive) == 0) return prefix;
  return QString();
}

TVelmOptions& Options() {
  // Built on the first call. Callers may hold the reference, so a reset assigns new values to this
  // object.
  static TVelmOptions options;
  return options;
}

void LoadOptionsFromIniFile() {
  const QString file = FullIniFileName();
  // Leaves every option and prefix as it was, which is why InitGlobalVariables resets them before
  // the call.
  if (!QFileInfo::exists(file)) return;
  const qtvcl::IniFile ini(file);
  TVelmOptions& o = Options();
  // Without this a second load would append the same prefixes again.
  o.optDeviceIdPrefixes.clear();
  for (const QString& type : ini.ReadSection(kPrefixesSection))
    o.optDeviceIdPrefixes.emplace_back(type, ini.ReadString(kPrefixesSection, type, QString()));
  const TVelmOptions defaults = FileDefaults();
  for (const TOptionRow& row : kOptionRows) ReadRow(ini, row, defaults, o);
}

void SaveOptionsToIniFile() {
  qtvcl::IniFile ini(FullIniFileName());
  const TVelmOptions& o = Options();
  for (const auto& [type, prefix] : o.optDeviceIdPrefixes)
    if (!type.isEmpty()) ini.WriteString(kPrefixesSection, type, prefix);
  for (const TOptionRow& row : kOptionRows) WriteRow(ini, row, o);
}

void SetOption(bool TVelmOptions::*option, bool value) { SetAndStore(option, value); }
void SetOption(int TVelmOptions::*option, int value) { SetAndStore(option, value); }
void SetOption(QString TVelmOptions::*option, const QString& value) { SetAndStore(option, value); }

void SetDeviceIdPrefix(const QString& deviceType, const QString& prefix) {
  auto& list = Options().optDeviceIdPrefixes;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& p) { return p.first.compare(deviceType, Qt::CaseInsensitive) == 0; });
  QString key = deviceType;
  if (it == list.end()) {
    list.emplace_back(deviceType, prefix);
  } else {
    it->second = prefix;
    // The spelling already in the list is used for the file as well. Setting "sip" when "SIP" is
    // listed changes that entry and writes under "SIP", so memory and file agree on one name.
    key = it->first;
  }
  try {
    qtvcl::IniFile(FullIniFileName()).WriteString(kPrefixesSection, key, prefix);
  } catch (const qtvcl::EIniFileException& e) {
    __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("Device id prefix not stored: ") + e.Message());
  }
}

void GetLoginParameters() { LoadAdminProfile(); }

void InitGlobalVariables() {
  GetLoginParameters();
  Options() = TVelmOptions();
  LoadOptionsFromIniFile();
  CheckStartModes();
  // The hooks are optional; an unset one is skipped.
  if (StartupHooks().InitCentralLists) StartupHooks().InitCentralLists();
}

void FreeGlobalVariables() {
  try {
    // Has to run before the prefixes are cleared below, since it writes them from that list. A
    // failed write is only logged, so the rest is still freed.
    SaveOptionsToIniFile();
  } catch (const qtvcl::EIniFileException& e) {
    __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("Options not stored: ") + e.Message());
  }
  Options().optDeviceIdPrefixes.clear();
  if (StartupHooks().FreeCentralLists) StartupHooks().FreeCentralLists();
  Globals().CurrLogUsrAdminProfile = TLoggedAdminProfile();
}
