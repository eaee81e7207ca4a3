// The provisioning file manager: the system's TFTP/HTTP and HTTPS areas with their sub-folders
// beside a local folder view, copying files and folder trees both ways, renaming and deleting on
// the system, with drag and drop between the two lists. And the account dialog of an external
// provisioning server.
#pragma once

#include "core/MessageDlg.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTFTPWrapper;
namespace VelmGrid {
class TOLEDropHandler;
}

// Kind of a server list item.
enum TObjType : int { otFile = 0, otDir = 1, otUpDir = 2 };

// The most local entries one copy collects.
inline constexpr int kMaxUploadEntries = 2000;

class TdlgInternalTFTP : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgInternalTFTP(QWidget* owner = nullptr);
  ~TdlgInternalTFTP() override;

  // Lists a server folder of the shown area ("" the root).
  void SetCurrentVelmDir(const QString& path);
  const QString& CurrentVelmDir() const { return FCurrentVelmDir; }
  // Shows the local folder in the tree, the combo and the file list.
  void SetLocalFolder(const QString& path);
  QString LocalFolder() const { return FLocalFolder; }
  void RefreshLocalFiles();
  // Area 0: TFTP/HTTP, 1: HTTPS; back to the root.
  void ShowArea(int index);
  // Opens a folder item or goes up on "..".
  void OpenServerItem(QListWidgetItem* item);
  void EnDisableButtons();

  void btnAddClick();
  void btnCopyFromClick();
  void btnDeleteClick();
  // The in-place edit of a file item ended with the new caption.
  void RenameServerItem(QListWidgetItem* item, const QString& newName);

  // Selected local files and folders (the folders' content after each with recursive); raises
  // std::length_error "There are too many files to upload." past kMaxUploadEntries entries.
  void AssignSelectedFilesToStrings(QStringList& files, bool recursively);
  static void GetFileNamesRecursively(const QString& folder, QStringList& files);
  // The path relative to the base folder, with "/" separators; a path outside the base keeps
  // only its file name.
  static QString WindowsFileNameToUnix(const QString& root, const QString& path);
  // The local folder part as the replace question shows it.
  static QString ShortLocalFolder(const QString& folder);

  // Drop acceptance of the two lists.
  bool CanDropOnServerList(const QMimeData* data) const;
  bool CanDropOnLocalList() const;

  // UI-test automation.
  void UTC_AddFileToUploadQueue(const QString& fileName);
  TTFTPWrapper* UTC_FTFTP() const { return FTFTP.get(); }

  QComboBox* cbTftpHttps;
  QLineEdit* edTFTPPath;
  QListWidget* lvTFTPDir;
  QPushButton* btnCopyFrom;
  QPushButton* btnDelete;
  QPushButton* btnRefresh;
  QTreeWidget* shtvFolders;
  QComboBox* shcbDircombo;
  QListWidget* shlvLocalFiles;
  QPushButton* btnAdd;
  QFrame* pnlProgress;
  QLabel* hstFileName;
  QPushButton* btnClose;
  QPushButton* btnHelp;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void HookWrapper(TTFTPWrapper& w);
  bool AskReplaceConfirm(const QString& fileName, const QString& path, int& lastAnswer, const char* format);
  bool DoAskReplaceFTPConfirm(const QString& destination);
  bool DoAskReplaceLocalPCConfirm(const QString& localPath);
  void CreateTFTPDir(const QString& relative);
  QStringList SelectedLocalPaths() const;
  QList<QListWidgetItem*> SelectedServerItems() const;
  bool LocalFolderExists() const;
  void FillLocalCombo();
  QTreeWidgetItem* SelectTreeFolder(const QString& path);
  void StartDrag(bool fromServer);
  template <class F>
  void Guarded(F&& f);

  std::unique_ptr<TTFTPWrapper> FTFTP, FHTTPS;
  TTFTPWrapper* FRemoteDir = nullptr;
  QString FCurrentLocalDir;
  QString FCurrentVelmDir;
  QString FLocalFolder;
  int FLastAnswerOnReplaceFTPFile = 0;
  int FLastAnswerOnReplaceLocalFile = 0;
  // Drop target on the server list: files dragged in from the desktop or the local list.
  VelmGrid::TOLEDropHandler* DropHandler = nullptr;
  QPoint FDragPoint{-1, -1}, FDragTFTPPoint{-1, -1};
  bool FFilling = false;
};

class TdlgExternalTFTP : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgExternalTFTP(QWidget* owner = nullptr);
  ~TdlgExternalTFTP() override;
  // Checks and stores the account; false (the dialog stays) on a validation error.
  bool btnOKClick();

  QLineEdit* edAddress;
  QLineEdit* edConfigDir;
  QLineEdit* edUserName;
  QLineEdit* edPassword;
  QLineEdit* edPswdConfirmation;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

private:
  struct Copy;
  std::unique_ptr<Copy> TFTPCopy;
};

// True when the system is set to its own provisioning server (the settings' tftp variable).
bool InternalTFTPServerUsed();
// An external account is usable when its address is set.
bool CheckExternalTFTPSettings(const QString& address);
// Opens the file manager or, for an external server, the account dialog (modal).
void ShowProvisioningServerDialog(QWidget* owner);
