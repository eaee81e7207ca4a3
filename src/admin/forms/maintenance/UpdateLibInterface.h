// The update user-interface library a system serves with its firmware update: downloaded into the
// user's temporary folder, checked against the signature served beside it, loaded, connected to
// the system's update agent and asked to run its own wizard. One wrapper exists for the
// program's whole run.
#pragma once

#include <QString>

class TUpdateLibWrapper {
 public:
  TUpdateLibWrapper();
  ~TUpdateLibWrapper();
  TUpdateLibWrapper(const TUpdateLibWrapper&) = delete;
  TUpdateLibWrapper& operator=(const TUpdateLibWrapper&) = delete;
  static TUpdateLibWrapper& Instance();

  // Module handle of the loaded library; null when none.
  void* LibHandle = nullptr;
  bool IsLoaded() const { return LibHandle != nullptr; }

  // File names: the root folder is the user's temporary folder with a trailing delimiter.
  static QString GetUpdateUIRootDir();
  static QString UpdateUIFileName() { return QStringLiteral("VelmUpdateUI.uui"); }
  static QString UpdateUIFullName() { return GetUpdateUIRootDir() + UpdateUIFileName(); }
  static QString UpdateUIDLLFileName() { return QStringLiteral("VelmUIUpd.dll"); }
  static QString UpdateUIDLLFullName() { return GetUpdateUIRootDir() + UpdateUIDLLFileName(); }
  static QString UpdateUIHlpFileName() { return QStringLiteral("ui/help/VelmUpdate.hlp"); }
  static QString UpdateUIHlpFullName() { return GetUpdateUIRootDir() + QStringLiteral("VelmUpdate.hlp"); }
  static QString UpdateUICntFileName() { return QStringLiteral("ui/help/VelmUpdate.cnt"); }
  static QString UpdateUICntFullName() { return GetUpdateUIRootDir() + QStringLiteral("VelmUpdate.cnt"); }
  // The detached signature of the library and its companion, served beside them.
  static QString UpdateUISigFileName() { return QStringLiteral("VelmUpdateUI.sig"); }
  static QString UpdateUISigFullName() { return GetUpdateUIRootDir() + UpdateUISigFileName(); }

  // The key the signature is checked with: setting "UpdateUI"/"PublicKey" (64 hex digits), by
  // default the key of the build.
  static QString VerificationKey();

  // Loads the downloaded library once its files pass the signature check (a library that does
  // not is removed and never loaded). The current folder is the root folder during the load and
  // is restored afterwards in every case.
  bool LoadUpdateUI();
  // Unloads the library and deletes the downloaded files (also when nothing is loaded); true only
  // when a loaded library was unloaded.
  bool FreeUpdateUI();
  void DeleteUpdateUIFiles();
  void SetMessageReceiverHandle(void* window);
  bool ConnectToUpdateAgent(const QString& host);
  bool ShowWizard();

  // The handle of the program's library message receiver, as the library is given it.
  static void* ReceiverWindowHandle();

 private:
  void* Entry(const char* name) const;
  void* FCompanion = nullptr;
};
