/*
 * Reads a firmware package, decides whether it may be installed on the connected system, and
 * builds the orders that make the systems fetch and install it. A package is parsed and judged by
 * its holder, and a group update keeps one holder per distinct system type, in ascending type
 * order. The chosen ids must be set first, since they create the holders; each holder's package
 * must then be read before an update order is built from its components. The answer to that order
 * marks the components still needed and sets the upload total. Library errors are turned into a
 * shown message, an error text or an install exception, while orders built here are released by
 * guards on each way out.
 */
#include "UpdateInstallClasses.h"

#include "qtvcl/TextRules.h"

#include "core/Globals.h"

#include "common/FileVersionInfo.h"
#include "common/RpmReader.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "qtvcl/IniFile.h"
#include "uilib/control/ControlExports.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/system/SystemExports.h"

#include "IPC_TTS_Mgr.h"
#include "IPC_Update.h"
#include "IPC_VelmGroups_Types.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Of core/SystemController.h, whose SC_IsConsolePort clashes with the control exports'.
bool IsFWUpgradeInProgress();
bool IsEmergencyRecoveryMode();

namespace UpdateInstall {

namespace {

// Default that marks a missing key. A key that is present but empty reads as an empty text and so
// does not count as missing.
const QString kUicError = QStringLiteral("--error--");

QString uicWrongFormat(const QString& file) {
  return QStringLiteral("Wrong distributive format: file %1").arg(file);
}

// Texts and arrays of the orders this program builds: malloc'ed here, released by
// FreeRequestMemory (the library's own release functions are for records it allocated).
char* uicDup(const QString& s) {
  // The order texts are in the local 8-bit encoding. An empty string still gives a one-byte
  // allocation holding the terminator, so the result is never null.
  const QByteArray b = s.toLocal8Bit();
  char* p = static_cast<char*>(std::malloc(size_t(b.size()) + 1));
  if (!p) throw std::bad_alloc();
  // The extra byte copies the terminating zero that QByteArray keeps behind its data.
  std::memcpy(p, b.constData(), size_t(b.size()) + 1);
  return p;
}

template <class T>
T* uicArray(std::size_t n) {
  if (n == 0) return nullptr;
  // Zeroed memory matters: when a later allocation throws halfway through an order, the texts not
  // yet filled are null and free ignores them.
  void* p = std::calloc(n, sizeof(T));
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

// Fills a component from its section; false when "File" or "Version" is missing.
bool uicReadComponent(const qtvcl::IniFile& ini, const QString& section, const QString& folder, TDistribComponent& c) {
  // Both required keys are read before c is touched, so a failed attempt leaves the component as
  // it was. ProcessPackage relies on this when it tries two section names in turn.
  const QString file = ini.ReadString(section, QStringLiteral("File"), kUicError);
  const QString version = ini.ReadString(section, QStringLiteral("Version"), kUicError);
  if (file == kUicError || version == kUicError) return false;
  c.FileName = folder + file;
  c.Version = version;
  c.InternalVersion = ini.ReadString(section, QStringLiteral("InternalVersion"), QString());
  // Reading a package clears the mark of an earlier answer; ProcessUpdateReqResult only ever sets
  // it.
  c.Needed = false;
  return true;
}

}  // namespace

// These are section names inside the package file and must match it exactly. The display names
// below differ: type 1 is "FileSystem" here and "File System" there.
QString ComponentSection(int rpmType) {
  switch (rpmType) {
    case 0: return QStringLiteral("Applications");
    case 1: return QStringLiteral("FileSystem");
    case 2: return QStringLiteral("Kernel");
    default: return {};
  }
}

QString GetComponentNameByType(int installType) {
  switch (installType) {
    case 0: return QStringLiteral("Applications");
    case 1: return QStringLiteral("File System");
    case 2: return QStringLiteral("Kernel");
    default: return {};
  }
}

QString ModelName(int systemType) { return GetSystemName(systemType); }

QString SystemTypeText(int systemType) {
  // The position is the system type code, so entries may not be reordered. The texts are also
  // compared with the package's "SystemType" and form settings sections and local file names: code
  // 1 gives "UpdateVELM_HERON" and "VELM_HERON.pack".
  static const char* const names[] = {"VELM_CONDOR",   "VELM_HERON",    "VELM_WREN", "VELM_LARK", "ORRIN",
                                      "VELM_WRENPLUS", "VELM_LARKPLUS", "VELM_KITE", "VELM_OWL",  "VELM_FINCH"};
  if (systemType >= 0 && systemType < int(std::size(names))) return QLatin1String(names[systemType]);
  return QStringLiteral("VELM_UNKNOWN");
}

// For example "/pub/fw/a.pack" gives "/pub/fw/", while "/a.pack" and "a.pack" both give an empty
// text.
QString FtpFolderOf(const QString& path) {
  const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
  if (i <= 0) return {};
  return path.left(i + 1);
}

// The plain values are a snapshot taken now, whereas the functions look at the program's state
// each time they are called. Code that keeps an environment for long sees changes only through the
// functions.
TUpdateEnvironment TUpdateEnvironment::FromProgram() {
  TUpdateEnvironment e;
  e.ProgramVersion = AppVersionItem(fviInternalVersion);
  e.ConnectedSystemType = GetSystemType();
  e.SystemMode = GetSystemMode();
  e.EmergencyRecovery = IsEmergencyRecoveryMode();
  e.HasMainWindow = MainForm() != nullptr;
  // The global qualifier is needed: inside this struct the bare name would find the member
  // ShowError instead of the dialog function.
  e.ShowError = [](const QString& m) { ::ShowError(m); };
  e.AskYes = [](const QString& m) { return ::ShowQuestionDlg(m) == mrYes; };
  // Id 0 stands for the connected system itself. A member that is not found, or a missing group,
  // gives -1, the code for an unknown type.
  e.MemberSystemType = [](int id) {
    if (id == 0) return int(GetSystemType());
    const auto* m = GlobalVelmGroup().Group ? GlobalVelmGroup().Group->MemberByID(id) : nullptr;
    return m ? m->system_type : -1;
  };
  e.GroupMasterId = []() {
    if (GetGroupRole() == 0) return 0;
    const auto* master = GlobalVelmGroup().Group ? GlobalVelmGroup().Group->Master() : nullptr;
    return master ? master->member_id : 0;
  };
  e.UpdateInProgress = []() { return IsFWUpgradeInProgress(); };
  e.RpmMaintenance = []() { return RPMMaintenanceIsSupportedByVelm(); };
  return e;
}

// ---- package ----

TPackageParser::TPackageParser() = default;

// Works in a fixed order: the general keys, then the three mandatory components, then the optional
// manufacturing one. An exception leaves the fields read so far in place, so the parser's data may
// be used only after a call that returned normally.
void TPackageParser::ProcessPackage(const QString& packageFile, bool careAboutFiles, TUpdateWizardMode mode,
                                    const TUpdateEnvironment& env) {
  // Stored before any check because GetWarnMessages opens the same file again by this name.
  FPackageName = packageFile;
  if (!QFileInfo(packageFile).isFile())
    throw EVelmUpdateError(QStringLiteral("File \"%1\" does not exist!").arg(packageFile));
  const qtvcl::IniFile ini(packageFile);
  const QString general = QStringLiteral("General");
  FPackageVersion = ini.ReadString(general, QStringLiteral("PackageVersion"), kUicError);
  FFormatVersion = ini.ReadString(general, QStringLiteral("FormatVersion"), kUicError);
  if (FPackageVersion == kUicError || FFormatVersion == kUicError) throw EVelmUpdateError(uicWrongFormat(packageFile));
  FLangDistribVersion = ini.ReadInteger(general, QStringLiteral("LangDistribVersion"), GetErrLangVer());
  // A package that does not name its system type reads as "VELM_UNKNOWN", which makes
  // IsPackageKosher skip the model comparison.
  FPackSysType = ini.ReadString(general, QStringLiteral("SystemType"), SystemTypeText(-1));

  // Component files are named relative to the package, so they are looked for in its own folder.
  const QString folder = QFileInfo(packageFile).absolutePath() + QLatin1Char('/');
  for (int t = 0; t < 3; ++t) {
    TDistribComponent& c = PackageComponents[size_t(t)];
    if (!uicReadComponent(ini, ComponentSection(t), folder, c)) throw EVelmUpdateError(uicWrongFormat(packageFile));
    // With careAboutFiles off only the package file has to be present, and its components may be
    // absent from the disk.
    if (careAboutFiles && !QFileInfo(c.FileName).isFile())
      throw EVelmUpdateError(QStringLiteral("File %1 required for installation does not exist.").arg(c.FileName));
  }

  // Reset first, because the parser can be used for several packages. ManufacturingComponent
  // itself is not cleared, so it means something only while this flag is set.
  DoesManufacturingPresent = false;
  if (env.ConnectedSystemType == 9 && mode == uwmCleanInstall && !env.EmergencyRecovery) {
    TDistribComponent m;
    // The "_v2" section wins, and the older name is tried only when that one is missing or
    // incomplete.
    if (uicReadComponent(ini, QStringLiteral("Manufacturing_v2"), folder, m) ||
        uicReadComponent(ini, QStringLiteral("Manufacturing"), folder, m)) {
      ManufacturingComponent = m;
      // Unlike the three main components, a missing manufacturing file raises no error; the
      // component just counts as not present.
      DoesManufacturingPresent = !(careAboutFiles && !QFileInfo(m.FileName).isFile());
    }
  }
}

// A section applies when the program version lies between its two bounds, both included; a missing
// bound leaves that side open through the defaults "0" and "9999". The result is the size of the
// whole list, including entries the caller had put there before.
int TPackageParser::GetWarnMessages(QStringList& list, const QString& programVersion) const {
  const qtvcl::IniFile ini(FPackageName);
  for (const QString& section : ini.ReadSections()) {
    if (!section.startsWith(QStringLiteral("WarnMessage"), Qt::CaseSensitive)) continue;
    const QString from = ini.ReadString(section, QStringLiteral("VersionFrom"), QStringLiteral("0"));
    const QString to = ini.ReadString(section, QStringLiteral("VersionTo"), QStringLiteral("9999"));
    const QString message = ini.ReadString(section, QStringLiteral("Message"), QString()).trimmed();
    if (CompareVersion(from, programVersion) <= 0 && CompareVersion(to, programVersion) >= 0 && !message.isEmpty())
      list.append(message);
  }
  return int(list.size());
}

// The internal version of the Applications component is the one that counts for comparisons; the
// public package version stands in when the package gives none.
QString TPackageParser::RealVersion() const {
  return InternalVersion().isEmpty() ? FPackageVersion : InternalVersion();
}

// A package whose public version equals its internal version is taken for a beta.
bool TPackageParser::IsBeta() const { return CompareVersion(FPackageVersion, InternalVersion()) == 0; }

// ---- clean-install dependencies ----

QString TCleanInstallDependency::Caption() const {
  return QStringLiteral("%1 version %2").arg(GetComponentNameByType(InstallType), Version);
}

// Checks in three steps, each with its own message: the file exists, its header can be read as an
// RPM, and its version fits the required one.
void TCleanInstallDependency::CheckFile() const {
  if (!QFileInfo(FileName).isFile()) throw EVelmInstallError(QStringLiteral("File \"%1\" does not exist!").arg(FileName));
  TRPM_InfoRec info;
  bool read = false;
  try {
    read = GetRPMInfo(FileName.toStdString(), info);
  } catch (const ERPMFormatError&) {
    // Not a package: said as for a file that cannot be read, and the upload does not start.
  }
  if (!read) throw EVelmInstallError(QStringLiteral("File %1 is not a valid RPM package").arg(FileName));
  const QString version = QString::fromStdString(info.version);
  // The requirement is written as version and release joined by a hyphen, so version "12.0" with
  // release "9100" satisfies "12.0-9100" and nothing else.
  if (version + QLatin1Char('-') + QString::fromStdString(info.release) != Version)
    throw EVelmInstallError(
        QStringLiteral("File %1 has version %2\r\nVersion required for successful installation is %3")
            .arg(FileName, version, Version));
}

// True for an empty holder, as a file without dependencies has nothing to wait for. An item
// already extracted is no longer in the uploaded state and makes this false.
bool TCleanInstallDependencyHolder::IsReadyForExtract() const {
  return std::all_of(FItems.begin(), FItems.end(), [](const auto& d) { return d->State == cidsUploaded; });
}

bool TCleanInstallDependencyHolder::HasItemsReadyForUpload() const {
  // Ready means not uploaded yet and with a file chosen; a name of blanks only counts as not
  // chosen. HasItemsNotReadyForUpload splits the same initial items the other way.
  return std::any_of(FItems.begin(), FItems.end(),
                     [](const auto& d) { return d->State == cidsInitial && !d->FileName.trimmed().isEmpty(); });
}

bool TCleanInstallDependencyHolder::HasItemsNotReadyForUpload() const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [](const auto& d) { return d->State == cidsInitial && d->FileName.trimmed().isEmpty(); });
}

bool TCleanInstallDependencyHolder::HasItemsReadyForExtract() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const auto& d) { return d->State == cidsUploaded; });
}

// Appends to what the holder already has and stops at two items, so further entries of the reply
// are dropped. A null version becomes an empty text.
void TCleanInstallDependencyHolder::AddByDepRecord(const IPC_Update::t_rpm_dep& reply) {
  for (std::uint32_t i = 0; i < reply.array.len && !IsFull(); ++i) {
    const auto& v = reply.array.val[i];
    FItems.push_back(std::make_unique<TCleanInstallDependency>(int(v.type), QString::fromLocal8Bit(v.ver ? v.ver : "")));
  }
}

void TCleanInstallDependencyHolder::CheckForFileDependencies(const QString& file) {
  IPC_Update::t_rpm_dep reply;
  // Zeroed so that the guard can release the record even when the call below throws before filling
  // it.
  std::memset(static_cast<void*>(&reply), 0, sizeof reply);
  struct Guard {
    IPC_Update::t_rpm_dep* p;
    ~Guard() { IPC_Update::t_rpm_dep_Free(p); }
  } guard{&reply};
  try {
    RPM_Dependency(file.toLocal8Bit().constData(), &reply);
  } catch (const EVelmDllException& e) {
    throw EVelmInstallError(QStringLiteral("Unable to check dependency for file %1\r\nError: %2").arg(file, e.Message()));
  }
  // The call can return normally and still report failure in the record, so both ways lead to the
  // same exception type for the caller.
  if (!reply.ok) throw EVelmInstallError(QStringLiteral("Unable to check dependency for file %1").arg(file));
  AddByDepRecord(reply);
}

// ---- system type set ----

bool TSystemTypeSet::Find(int t, int& index) const {
  // Binary search, which depends on the items staying sorted. With {1, 3, 8}, looking for 3 gives
  // true and index 1; looking for 5 gives false and index 2, which is where Include then inserts
  // it.
  const auto it = std::lower_bound(FItems.begin(), FItems.end(), t);
  index = int(it - FItems.begin());
  return it != FItems.end() && *it == t;
}

void TSystemTypeSet::Include(int t) {
  int i = 0;
  if (!Find(t, i)) FItems.insert(FItems.begin() + i, t);
}

void TSystemTypeSet::Exclude(int t) {
  int i = 0;
  if (Find(t, i)) FItems.erase(FItems.begin() + i);
}

int TSystemTypeSet::IndexOf(int t) const {
  int i = 0;
  if (!Find(t, i)) throw std::logic_error("system type not in the set");
  return i;
}

// ---- one package ----

TPackHolder::TPackHolder(TUpdateWizardMode mode, const TUpdateEnvironment& env) : FMode(mode), FEnv(env) {
  // Only the non-clean-install modes get a TUpdateHelper, so Helper() returns null for a clean
  // install and callers must check for it.
  if (mode == uwmCleanInstall)
    FParser = std::make_unique<TPackageParser>();
  else
    FParser = std::make_unique<TUpdateHelper>();
}

TUpdateHelper* TPackHolder::Helper() const { return dynamic_cast<TUpdateHelper*>(FParser.get()); }

QString TPackHolder::FullLocalPack() const { return QDir::tempPath() + QLatin1Char('/') + LocalPack(); }

// Checks come first and questions last, so nobody is asked about a package that will be refused.
// With flags the questions are only recorded for ShowQuestions, which lets several packages share
// one dialog; without flags they are asked here. Only EVelmUpdateError is turned into a message
// and false; other exceptions reach the caller.
bool TPackHolder::IsPackageKosher(bool careAboutFiles, unsigned* flags) {
  FNewVersion.clear();
  bool result = false;
  try {
    // A path pasted with quotation marks around it would not be found as a file.
    PackFileName.remove(QLatin1Char('"'));
    FParser->ProcessPackage(PackFileName, careAboutFiles, FMode, FEnv);
    if (FMode == uwmCleanInstall) {
      // A clean install has no "must be newer" rule, only this lower limit: on type 9 or an
      // unknown type, in system mode 4, version 11.9.8700 and anything below it are refused.
      if (CompareVersion(FParser->InternalVersion(), QStringLiteral("11.9.8700")) <= 0 &&
          (SystemType == 9 || SystemType == -1) && FEnv.SystemMode == 4)
        throw EVelmUpdateError(QStringLiteral("Firmware version you are trying to install is not suitable for this Velm"));
    } else {
      // The comparison uses the real version while the messages show the public one, so the number
      // the user reads need not be the number compared.
      const int c = CompareVersion(FParser->RealVersion(), FEnv.ProgramVersion);
      if (c <= 0)
        throw EVelmUpdateError(
            (c == 0 ? QStringLiteral("Version %1 of the software you are trying to install to %2 is same as the current "
                                     "version.\r\nPlease choose a newer version to update Velm System.")
                    : QStringLiteral("Version %1 of the software you are trying to install to %2 is older than the "
                                     "current version.\r\nPlease choose a newer version to update Velm System."))
                .arg(FParser->PackageVersion(), ModelName(SystemType)));
    }
    if (FParser->PackSysType() != SystemTypeText(-1) && SystemType != -1) {
      // Type 9 installs packages made for type 8, so on VELM_FINCH the package has to say
      // "VELM_OWL".
      const int expected = SystemType == 9 ? 8 : SystemType;
      if (SystemTypeText(expected) != FParser->PackSysType())
        throw EVelmUpdateError(QStringLiteral("This package is not %1 package. It can not be installed on %1 system.")
                                   .arg(ModelName(SystemType)));
    }
    // Without a main window the language question is neither asked nor recorded.
    if (!FEnv.HasMainWindow) {
      result = true;
    } else if (flags) {
      *flags |= qfLanguages;
      result = true;
    } else {
      result = ConfirmLanguageRemoval();
    }
  } catch (const EVelmUpdateError& e) {
    if (FEnv.ShowError) FEnv.ShowError(e.Message());
    return false;
  }
  if (result && FParser->IsBeta()) {
    if (flags)
      *flags |= qfBeta;
    else
      result = AskBeta();
  }
  if (result) {
    // The new version is published only for an accepted package; a refused one leaves it empty.
    // With flags this happens before the postponed questions have been answered.
    FNewVersion = FParser->RealVersion();
    OnVersionUpdate(FNewVersion);
  }
  return result;
}

bool TPackHolder::AskBeta() {
  // Without a question function the answer counts as No.
  return FEnv.AskYes && FEnv.AskYes(QStringLiteral(
                            "This is a beta firmware version provided to partners and customers to evaluate specific "
                            "features.\r\nAre you sure you want to install it?"));
}

// Returns true when the update may go on, either because there is nothing to warn about or because
// the user agreed. A language list that cannot be read does not hold up the update.
bool TPackHolder::ConfirmLanguageRemoval() {
  IPC_TTS_Mgr::t_language_list list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  struct Guard {
    IPC_TTS_Mgr::t_language_list* p;
    ~Guard() { IPC_TTS_Mgr::t_language_list_Free(p); }
  } guard{&list};
  bool read = true;
  try {
    TTS_GetLanguageList(&list);
  } catch (const EVelmDllException&) {
    read = false;
  }
  const auto ask = [this](const QString& m) { return FEnv.AskYes && FEnv.AskYes(m); };
  // The package does not say which language version it needs, so packs cannot be compared one by
  // one; a general warning is given if any language is installed.
  if (FParser->LangDistribVersion() == GetErrLangVer()) {
    if (!read || list.items.len == 0) return true;
    return ask(QStringLiteral(
        "Installing new system software might lead to an incompatibility between the software and the language packs "
        "installed on the system. If such an incompatibility arises, the system automatically switches to US English "
        "and you will need to install newer language packs in order to restore the language settings of your "
        "system.\r\n\r\nPlease make sure that you obtain the correct versions of all language packs you need and be "
        "prepared to install them after the software update.\r\n\r\nDo you want to proceed with software update?"));
  }
  if (!read) return true;
  QStringList incompatible;
  for (std::uint32_t i = 0; i < list.items.len; ++i) {
    const auto& l = list.items.val[i];
    if (l.id == 666) continue;
    bool ok = false;
    // The fields are fixed-size arrays that may be filled to the last byte, hence strnlen. A
    // version that is not a number becomes -1 and is not reported. If the package wants 12 and the
    // installed packs say "11", "12" and "x", only the first is listed.
    const int v = QString::fromLatin1(l.lp_version, qsizetype(strnlen(l.lp_version, sizeof l.lp_version))).trimmed().toInt(&ok);
    const int n = ok ? v : -1;
    if (n != -1 && n != FParser->LangDistribVersion())
      incompatible.append(QString::fromLocal8Bit(l.description, qsizetype(strnlen(l.description, sizeof l.description))));
  }
  if (incompatible.isEmpty()) return true;
  return ask(QStringLiteral(
                 "Installing new system software will lead to an incompatibility between the software and the language "
                 "packs installed on the system. The system will automatically switch to \"US English\" and you will "
                 "need to install newer language packs in order to restore the language settings of your "
                 "system.\r\n\r\nThe incompatible languages are listed below:\r\n%1\r\n\r\nPlease make sure that you "
                 "obtain the correct versions of all language packs you need and be prepared to install them after "
                 "the software update.\r\n\r\nDo you want to proceed with software update?")
                 .arg(qtvcl::TextRules::CommaText(incompatible)));
}

// ---- the packages of an update ----

TPacks::TPacks(TUpdateWizardMode mode, TUpdateEnvironment env) : FMode(mode), FEnv(std::move(env)) {}
TPacks::~TPacks() = default;

int TPacks::MemberType(int id) const {
  if (id == 0 || !FEnv.MemberSystemType) return FEnv.ConnectedSystemType;
  return FEnv.MemberSystemType(id);
}

int TPacks::IndexOf(int systemType) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->SystemType == systemType) return i;
  throw std::logic_error("no package for the system type");
}

// Members of the same type share a package: three members of types 1, 8 and 1 give the set {1, 8}
// and so two holders.
void TPacks::UpdateIds(const std::vector<int>& ids) {
  FIds = ids;
  TSystemTypeSet set;
  for (int id : FIds) set.Include(MemberType(id));
  UpdateCount(set);
}

void TPacks::UpdateIds() {
  FIds = {0};
  TSystemTypeSet set;
  set.Include(FEnv.ConnectedSystemType);
  UpdateCount(set);
}

// Holders are reused by position, not by type, so one that stays may be given another type. Its
// path and FTP data are reloaded here, but its parser keeps the previous package until
// IsPackageKosher reads the new one.
void TPacks::UpdateCount(const TSystemTypeSet& types) {
  while (Count() > types.Count()) FList.pop_back();
  while (Count() < types.Count()) FList.push_back(std::make_unique<TPackHolder>(FMode, FEnv));
  for (int i = 0; i < Count(); ++i) {
    TPackHolder* h = Items(i);
    h->SystemType = types.Items(i);
    h->FTPUpdate.Load(h->Section());
    h->PackFileName = SafeReadStringSetting(h->Section(), QStringLiteral("Path"));
  }
}

void TPacks::SavePaths(TLocationMode mode) {
  for (const auto& h : FList) {
    if (mode == lmLocal)
      SafeWriteStringSetting(h->Section(), QStringLiteral("Path"), h->PackFileName);
    else
      h->FTPUpdate.Save(h->Section());
  }
}

bool TPacks::ShowQuestions(unsigned flags) {
  if (FList.empty()) return true;
  // One beta answer covers all packages, whichever of them raised the flag.
  if ((flags & TPackHolder::qfBeta) && !Items(0)->AskBeta()) return false;
  if (flags & TPackHolder::qfLanguages) {
    TPackHolder* h = Items(0);
    // The language question is put by the connected system's own package, or by the first one when
    // no holder has that type.
    for (const auto& x : FList)
      if (x->SystemType == FEnv.ConnectedSystemType) h = x.get();
    return h->ConfirmLanguageRemoval();
  }
  return true;
}

// A library error is shown and then dropped, so callers carry on even if the cleaning failed.
void TPacks::CleanRpms() {
  try {
    if (FMode == uwmCleanInstall) {
      if (FEnv.RpmMaintenance && FEnv.RpmMaintenance()) RPM_CleanRPMs();
    } else {
      IPC_VelmGroups::t_op_request q;
      q.box_ids.len = xrpc_uint32_t(FIds.size());
      // The request borrows the buffer of FIds and must never be handed to a release function; the
      // cast only satisfies the non-const field.
      q.box_ids.val = const_cast<xrpc_int32_t*>(FIds.data());
      VelmG_Clean_Rpms(&q);
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TPacks::FillBoxInfo(IPC_VelmGroups::t_fwupdate_order& order) const {
  order.boxs.len = xrpc_uint32_t(FIds.size());
  order.boxs.val = uicArray<IPC_VelmGroups::t_fwupdate_box_info>(FIds.size());
  for (size_t i = 0; i < FIds.size(); ++i) {
    order.boxs.val[i].box_uid = FIds[i];
    order.boxs.val[i].starttime = 0;
    order.boxs.val[i].upgtype = UpgradeType(0);
  }
}

// The order must come in zeroed. For local files the host, login and path stay null, since only
// the protocol is set.
void TPacks::FillRPMInfo(IPC_VelmGroups::t_fwupdate_order& order, TLocationMode mode) const {
  order.systems.len = xrpc_uint32_t(FList.size());
  order.systems.val = uicArray<IPC_VelmGroups::t_fwupdate_system_info>(FList.size());
  for (size_t i = 0; i < FList.size(); ++i) {
    const TPackHolder& h = *FList[i];
    auto& s = order.systems.val[i];
    s.type = t_system_type(h.SystemType);
    if (mode == lmLocal) {
      s.protocol = uicDup(QStringLiteral("xrpc"));
    } else {
      s.protocol = uicDup(QStringLiteral("ftp"));
      s.host = uicDup(h.FTPUpdate.Host);
      s.port = std::int16_t(h.FTPUpdate.Port);
      s.username = uicDup(h.FTPUpdate.Login);
      s.password = uicDup(h.FTPUpdate.Password);
      s.path = uicDup(FtpFolderOf(h.FTPUpdate.Path()));
    }
    s.files.len = 3;
    s.files.val = uicArray<t_rpm_descr>(3);
    for (int t = 0; t < 3; ++t) {
      const TDistribComponent& c = h.Parser().PackageComponents[size_t(t)];
      s.files.val[t].type = t_rpm_type(t);
      s.files.val[t].ver = uicDup(c.Version);
      // FileName is a full local path, but the order carries the bare file name; for FTP the
      // folder travels separately in s.path.
      s.files.val[t].filename = uicDup(QFileInfo(c.FileName).fileName());
    }
  }
}

// Only for orders built in this class, whose memory comes from malloc and calloc. The final
// zeroing leaves the order empty, so releasing it again does nothing.
void TPacks::FreeRequestMemory(IPC_VelmGroups::t_fwupdate_order& order) {
  std::free(order.boxs.val);
  for (std::uint32_t i = 0; i < order.systems.len; ++i) {
    auto& s = order.systems.val[i];
    for (char* t : {s.protocol, s.host, s.username, s.password, s.path}) std::free(t);
    for (std::uint32_t f = 0; f < s.files.len; ++f) {
      std::free(s.files.val[f].ver);
      std::free(s.files.val[f].filename);
    }
    std::free(s.files.val);
  }
  std::free(order.systems.val);
  std::memset(static_cast<void*>(&order), 0, sizeof order);
}

void TPacks::FreeRequestMemory(IPC_VelmGroups::t_download_order& order) {
  for (std::uint32_t i = 0; i < order.boxs_order.len; ++i) {
    auto& item = order.boxs_order.val[i];
    for (char* t : {item.host, item.username, item.password}) std::free(t);
    for (std::uint32_t f = 0; f < item.files.len; ++f) {
      std::free(item.files.val[f].local_file);
      std::free(item.files.val[f].remote_file);
    }
    std::free(item.files.val);
  }
  std::free(order.boxs_order.val);
  std::memset(static_cast<void*>(&order), 0, sizeof order);
}

// Each file in the answer is one component to upload. If type 1 lists two files and type 8 lists
// one, the total is 3.
void TPacks::ProcessUpdateReqResult(const IPC_VelmGroups::t_fwupdate_order_rsp& reply) {
  FTotal = 0;
  for (std::uint32_t i = 0; i < reply.systems.len; ++i) {
    const auto& s = reply.systems.val[i];
    const auto it = std::find_if(FList.begin(), FList.end(), [&](const auto& h) { return h->SystemType == int(s.type); });
    if (it == FList.end()) continue;
    for (std::uint32_t f = 0; f < s.files.len; ++f) {
      const int t = int(s.files.val[f].type);
      // The type is used as an index into the three components, so any other value has to be
      // skipped.
      if (t < 0 || t > 2) continue;
      (*it)->Parser().PackageComponents[size_t(t)].Needed = true;
      ++FTotal;
    }
  }
}

namespace {

// Builds the order, sends it and applies the answer; the memory goes in every case.
void uicSendOrder(const TPacks& packs, TLocationMode mode, IPC_VelmGroups::t_fwupdate_order_rsp& reply) {
  IPC_VelmGroups::t_fwupdate_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  struct Guard {
    IPC_VelmGroups::t_fwupdate_order* p;
    ~Guard() { TPacks::FreeRequestMemory(*p); }
  } guard{&order};
  packs.FillBoxInfo(order);
  packs.FillRPMInfo(order, mode);
  // The order is needed only during this call, while the reply belongs to the caller, who releases
  // it with the library's own function.
  VelmG_Update_Order_Request(&reply, &order);
}

}  // namespace

bool TPacks::AskWhatToUpload(QString* error) {
  IPC_VelmGroups::t_fwupdate_order_rsp reply;
  std::memset(static_cast<void*>(&reply), 0, sizeof reply);
  bool ok = true;
  try {
    uicSendOrder(*this, lmLocal, reply);
    ProcessUpdateReqResult(reply);
  } catch (const EVelmDllException& e) {
    ok = false;
    // Unanswered, no component counts as needed: the caller must not take that for "up to date".
    FTotal = 0;
    for (const auto& h : FList)
      for (auto& c : h->Parser().PackageComponents) c.Needed = false;
    if (error) *error = e.Message();
    else ShowDLLException(e);
  }
  IPC_VelmGroups::t_fwupdate_order_rsp_Free(&reply);
  return ok;
}

// The reply's list of needed components is not evaluated here; the order only has to be accepted
// before the start is sent.
bool TPacks::SendRemoteDownloadRequest() {
  IPC_VelmGroups::t_fwupdate_order_rsp reply;
  std::memset(static_cast<void*>(&reply), 0, sizeof reply);
  bool ok = true;
  try {
    uicSendOrder(*this, lmFTP, reply);
    VelmG_Update_Start();
  } catch (const EVelmDllException& e) {
    ok = false;
    ShowDLLException(e);
  }
  IPC_VelmGroups::t_fwupdate_order_rsp_Free(&reply);
  return ok;
}

// With j from 0 up the item holds that one package; with -1 it lists all of them, taking host and
// login from the first holder but each path from its own. At least one holder must exist, or at()
// throws.
void TPacks::FillOrderItem(IPC_VelmGroups::t_download_order_item& item, int j, int id) const {
  const TPackHolder& h = *FList.at(size_t(j == -1 ? 0 : j));
  item.box.box_uid = id;
  item.box.starttime = 0;
  item.host = uicDup(h.FTPUpdate.Host);
  item.port = std::int16_t(h.FTPUpdate.Port);
  item.username = uicDup(h.FTPUpdate.Login);
  item.password = uicDup(h.FTPUpdate.Password);
  const auto add = [](IPC_VelmGroups::t_file_list_item& f, const TPackHolder& p) {
    f.remote_file = uicDup(p.FTPUpdate.Path());
    f.local_file = uicDup(p.LocalPack());
  };
  if (j == -1) {
    item.files.len = xrpc_uint32_t(FList.size());
    item.files.val = uicArray<IPC_VelmGroups::t_file_list_item>(FList.size());
    for (size_t k = 0; k < FList.size(); ++k) add(item.files.val[k], *FList[k]);
  } else {
    item.files.len = 1;
    item.files.val = uicArray<IPC_VelmGroups::t_file_list_item>(1);
    add(item.files.val[0], h);
  }
}

void TPacks::BuildDownloadOrder(IPC_VelmGroups::t_download_order& order, int masterId) const {
  const bool masterChosen = std::find(FIds.begin(), FIds.end(), masterId) != FIds.end();
  // With ids {1, 2, 3}, master 1 and two packages this gives 3 + 2 - 1 = 4: one item each for
  // members 2 and 3, and two for the master. If the master is not among the ids it still gets its
  // items, and nothing is subtracted.
  const size_t n = FIds.size() + size_t(Count()) - (masterChosen ? 1 : 0);
  order.boxs_order.len = xrpc_uint32_t(n);
  order.boxs_order.val = uicArray<IPC_VelmGroups::t_download_order_item>(n);
  size_t k = 0;
  for (int id : FIds) {
    if (id == masterId) continue;
    // Throws when no holder has the member's type, so the ids and holders must come from the same
    // UpdateIds call.
    FillOrderItem(order.boxs_order.val[k++], IndexOf(MemberType(id)), id);
  }
  // The master fetches every package: one item per package, each listing all of them.
  while (k < n) FillOrderItem(order.boxs_order.val[k++], -1, masterId);
}

bool TPacks::StartDownloadPacks() {
  if (FEnv.UpdateInProgress && FEnv.UpdateInProgress()) {
    ShowErrorDlg(QStringLiteral(
        "Firmware update on this Velm is in progress. It was probably started from other Velm Administrator.You can "
        "not run several update processes at the same time"));
    return false;
  }
  const int masterId = FEnv.GroupMasterId ? FEnv.GroupMasterId() : 0;
  IPC_VelmGroups::t_download_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  struct Guard {
    IPC_VelmGroups::t_download_order* p;
    ~Guard() { TPacks::FreeRequestMemory(*p); }
  } guard{&order};
  // Built before the cleaning, so an order that cannot be built throws while the systems' files
  // are still untouched.
  BuildDownloadOrder(order, masterId);
  CleanRpms();
  bool started = false;
  try {
    started = VelmG_Start_Download(&order);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  // A refusal without an exception carries no library error text, so a general message is shown
  // instead.
  if (!started && FEnv.ShowError) FEnv.ShowError(QStringLiteral("Cannot start download"));
  return started;
}

}  // namespace UpdateInstall
