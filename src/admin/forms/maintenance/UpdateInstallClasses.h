// The data side of the firmware update wizard: firmware package files (".pack", an INI file that
// names three component RPMs beside it), their checks against the connected system, one package
// per system type for a group update, the update and download orders sent to the systems and the
// dependencies of a single-component clean install.
#pragma once

#include "forms/monitors/MaintenanceTools.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace IPC_Update {
struct t_rpm_dep;
}
namespace IPC_VelmGroups {
struct t_fwupdate_order;
struct t_fwupdate_order_rsp;
struct t_download_order;
struct t_download_order_item;
}  // namespace IPC_VelmGroups

namespace UpdateInstall {

enum TUpdateWizardMode { uwmUpdate = 0, uwmRollback = 1, uwmCleanInstall = 2 };
enum TLocationMode { lmLocal = 0, lmFTP = 1 };
enum TCleanInstallDependencyState { cidsInitial = 0, cidsUploaded = 1, cidsExtracted = 2 };

// Component types of a package (index = rpm type) in the order they are installed.
constexpr std::array<int, 3> UpdateOrder{2, 1, 0};
// "Applications", "FileSystem", "Kernel" by rpm type.
QString ComponentSection(int rpmType);
// "Applications", "File System", "Kernel" by install type, any other an empty text.
QString GetComponentNameByType(int installType);
// Model name of a system type code ("VelmHeron", ...).
QString ModelName(int systemType);
// The enumerator text of a system type code ("VELM_HERON", "VELM_UNKNOWN" for -1).
QString SystemTypeText(int systemType);
// The value the package reader returns when "LangDistribVersion" is absent.
constexpr int GetErrLangVer() { return -1; }

class EVelmUPdateInstallError : public std::runtime_error {
 public:
  explicit EVelmUPdateInstallError(const QString& m) : std::runtime_error(m.toStdString()), FMessage(m) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};
class EVelmUpdateError : public EVelmUPdateInstallError {
  using EVelmUPdateInstallError::EVelmUPdateInstallError;
};
class EVelmInstallError : public EVelmUPdateInstallError {
  using EVelmUPdateInstallError::EVelmUPdateInstallError;
};

struct TDistribComponent {
  QString FileName;  // full local path
  QString Version;
  QString InternalVersion;
  TCleanInstallDependencyState State = cidsInitial;
  bool Needed = false;
};

// What the checks need to know of the program and the connected system; the defaults read the
// running program's state.
struct TUpdateEnvironment {
  QString ProgramVersion;      // the program's internal version
  int ConnectedSystemType = -1;
  int SystemMode = 0;
  bool EmergencyRecovery = false;
  bool HasMainWindow = true;
  std::function<void(const QString&)> ShowError;
  std::function<bool(const QString&)> AskYes;  // true for Yes
  std::function<int(int)> MemberSystemType;    // of a group member id
  std::function<int()> GroupMasterId;          // 0 when this system has no group role
  std::function<bool()> UpdateInProgress;      // a firmware update runs on the system
  std::function<bool()> RpmMaintenance;        // the update service cleans RPMs itself
  static TUpdateEnvironment FromProgram();
};

class TPackageParser {
 public:
  TPackageParser();
  virtual ~TPackageParser() = default;

  // Reads the whole package; problems raise EVelmUpdateError.
  virtual void ProcessPackage(const QString& packageFile, bool careAboutFiles, TUpdateWizardMode mode,
                              const TUpdateEnvironment& env);
  // Appends the warnings of the package that apply to the program version; returns the count.
  int GetWarnMessages(QStringList& list, const QString& programVersion) const;

  const QString& PackageName() const { return FPackageName; }
  const QString& PackageVersion() const { return FPackageVersion; }
  QString RealVersion() const;
  QString InternalVersion() const { return PackageComponents[0].InternalVersion; }
  int LangDistribVersion() const { return FLangDistribVersion; }
  const QString& PackSysType() const { return FPackSysType; }
  bool IsBeta() const;

  std::array<TDistribComponent, 3> PackageComponents;
  TDistribComponent ManufacturingComponent;
  bool DoesManufacturingPresent = false;

 protected:
  QString FPackageName;
  QString FPackageVersion;
  QString FFormatVersion;
  int FLangDistribVersion = -1;
  QString FPackSysType;
};

class TUpdateHelper : public TPackageParser {
 public:
  bool DoWeCareAboutDistribComponent(int rpmType) const { return PackageComponents.at(size_t(rpmType)).Needed; }
};

class TCleanInstallDependency {
 public:
  TCleanInstallDependency(int installType, const QString& version) : InstallType(installType), Version(version) {}
  int InstallType;
  QString Version;   // required by the installation
  QString FileName;  // chosen by the user
  TCleanInstallDependencyState State = cidsInitial;
  QString Caption() const;
  // Raises EVelmInstallError when the file is missing or its header names another version.
  void CheckFile() const;
};

// At most two dependencies of one component file.
class TCleanInstallDependencyHolder {
 public:
  int Count() const { return int(FItems.size()); }
  TCleanInstallDependency* Dependencies(int i) const { return FItems.at(size_t(i)).get(); }
  bool IsFull() const { return FItems.size() > 1; }
  bool IsEmpty() const { return FItems.empty(); }
  bool IsReadyForExtract() const;
  bool HasItemsReadyForUpload() const;
  bool HasItemsNotReadyForUpload() const;
  bool HasItemsReadyForExtract() const;
  void AddByDepRecord(const IPC_Update::t_rpm_dep& reply);
  // Asks the update service which components the file needs; failures raise EVelmInstallError.
  void CheckForFileDependencies(const QString& file);

 private:
  std::vector<std::unique_ptr<TCleanInstallDependency>> FItems;
};

// System type codes, ascending, without duplicates.
class TSystemTypeSet {
 public:
  void Include(int t);
  void Exclude(int t);
  // True when present; index is its position or where it would go.
  bool Find(int t, int& index) const;
  int IndexOf(int t) const;
  int Count() const { return int(FItems.size()); }
  int Items(int i) const { return FItems.at(size_t(i)); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<int> FItems;
};

// One package for one system type.
class TPackHolder {
 public:
  TPackHolder(TUpdateWizardMode mode, const TUpdateEnvironment& env);
  TPackageParser& Parser() const { return *FParser; }
  TUpdateHelper* Helper() const;
  int SystemType = -1;
  QString PackFileName;
  // The package's FTP location, kept in the holder's section; the password lives only in memory.
  TFTPUpdateInfo FTPUpdate;
  const QString& NewVersion() const { return FNewVersion; }
  QString LocalPack() const { return SystemTypeText(SystemType) + QStringLiteral(".pack"); }
  QString FullLocalPack() const;
  QString Section() const { return QStringLiteral("Update") + SystemTypeText(SystemType); }
  // Bits of the questions left for later (TPacks::ShowQuestions).
  enum : unsigned { qfLanguages = 1, qfBeta = 2 };
  // Reads and checks the package; shows its problem and returns false when it may not be used.
  bool IsPackageKosher(bool careAboutFiles, unsigned* flags = nullptr);
  bool ConfirmLanguageRemoval();
  bool AskBeta();

 private:
  std::unique_ptr<TPackageParser> FParser;
  TUpdateWizardMode FMode;
  QString FNewVersion;
  const TUpdateEnvironment& FEnv;
};

// The packages of an update, one per system type of the chosen group members.
class TPacks {
 public:
  explicit TPacks(TUpdateWizardMode mode, TUpdateEnvironment env = TUpdateEnvironment::FromProgram());
  ~TPacks();
  int Count() const { return int(FList.size()); }
  TPackHolder* Items(int i) const { return FList.at(size_t(i)).get(); }
  TPackageParser& Parsers(int i) const { return Items(i)->Parser(); }
  int IndexOf(int systemType) const;
  const std::vector<int>& Ids() const { return FIds; }
  TUpdateEnvironment& Env() { return FEnv; }

  // The chosen group members (their types from the group); without ids this system alone.
  void UpdateIds(const std::vector<int>& ids);
  void UpdateIds();
  void UpdateCount(const TSystemTypeSet& types);
  void SavePaths(TLocationMode mode);
  bool ShowQuestions(unsigned flags);

  void StartCounter() { FCounter = 0; }
  void IncCounter() { ++FCounter; }
  int UploadCounter() const { return FCounter; }
  int TotalRPMsToUpload() const { return FTotal; }

  void CleanRpms();
  // Asks the systems which components they need. A library error is shown, or handed to the
  // caller through `error`; false then, and nothing is marked needed.
  bool AskWhatToUpload(QString* error = nullptr);
  // The component order with the FTP data, then the start; false when refused (the error shown).
  bool SendRemoteDownloadRequest();
  bool StartDownloadPacks();

  // Order builders. The orders own their texts; FreeRequestMemory releases them.
  void FillBoxInfo(IPC_VelmGroups::t_fwupdate_order& order) const;
  void FillRPMInfo(IPC_VelmGroups::t_fwupdate_order& order, TLocationMode mode) const;
  void FillOrderItem(IPC_VelmGroups::t_download_order_item& item, int j, int id) const;
  void ProcessUpdateReqResult(const IPC_VelmGroups::t_fwupdate_order_rsp& reply);
  // Builds the download order (the count of items filled equals the count allocated).
  void BuildDownloadOrder(IPC_VelmGroups::t_download_order& order, int masterId) const;
  static void FreeRequestMemory(IPC_VelmGroups::t_fwupdate_order& order);
  static void FreeRequestMemory(IPC_VelmGroups::t_download_order& order);

 private:
  std::vector<std::unique_ptr<TPackHolder>> FList;
  std::vector<int> FIds;
  TUpdateWizardMode FMode;
  TUpdateEnvironment FEnv;
  int FCounter = 0;
  int FTotal = 0;
  int MemberType(int id) const;
};

// The part of an FTP path that names its folder, up to and including the last "/"; empty when
// there is none or it is the first character only.
QString FtpFolderOf(const QString& path);

}  // namespace UpdateInstall
