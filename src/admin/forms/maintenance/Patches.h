// "Patch Manager": the system's patches; a patch file is checked, uploaded and installed, a patch
// removed or its description read, and the system restarted when a patch asks for it.
#pragma once

#include "core/MessageDlg.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class TPatchManager;
class TSendRPMThread;
namespace VelmGrid {
class TVedavoGrid;
}

enum TPatchInstallState { pis_Initial = 0, pis_Uploading = 1, pis_Error = 2, pis_Warning = 3, pis_Deleting = 4, pis_GetInfo = 5 };

struct TPatchRow {
  int Id = 0;
  QString Name;
  QString Descr;
  qint64 Stamp = 0;  // Unix time, 0 when not applied
  QString Status;
};

class TPatchesMediator;

class TfrmPatches : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPatches(QWidget* parent = nullptr);
  ~TfrmPatches() override;

  VelmGrid::TVedavoGrid* pvgPatches = nullptr;
  QPushButton* btnInstall = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnInfo = nullptr;
  QPushButton* btnRestart = nullptr;
  QPushButton* btnClose = nullptr;
  QAction *aInstall = nullptr, *aDelete = nullptr, *aInfo = nullptr;  // also the grid's pop-up
  QWidget* pnlStatus = nullptr;
  QLabel* lblState = nullptr;
  QProgressBar* pbUploadProgress = nullptr;

  const std::vector<TPatchRow>& PatchList() const { return FList; }
  bool DataReady() const { return FDataReady; }
  TPatchInstallState State() const { return FState; }
  // The thread of a running upload, null otherwise.
  TSendRPMThread* UploadThread() const { return FUpload.get(); }

  void RefreshPatchList();
  void UpdateButtonStates();
  void SetPatchInstallState(TPatchInstallState s);
  void InstallPatch();
  void DeletePatch();
  void InfoPatch();
  void RestartVelm();
  static QString InstalledText(qint64 stamp);

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void PatchUploadFinished();
  void ShowPatchError(const std::exception& e);
  const TPatchRow* CurrentRow() const;

  std::unique_ptr<TPatchManager> FManager;
  std::unique_ptr<TPatchesMediator> FMediator;
  std::unique_ptr<TSendRPMThread> FUpload;
  std::vector<TPatchRow> FList;
  bool FDataReady = false;
  TPatchInstallState FState = pis_Initial;
  QString FPatchFile;
};

// "Patch Info": a patch's description.
class TdlgPatchInfo : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgPatchInfo(const QString& text, QWidget* parent = nullptr);
  class QPlainTextEdit* mInfo = nullptr;
};
