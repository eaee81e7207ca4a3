// "System Sounds": the sound files in the system's loudspeaker file store and the file the system
// plays for each of nine fault and interface conditions.
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TSpeakerMusicWrapper;

// The conditions, in the order the system keeps them.
enum TSoundType {
  SP_FAIL_LINUX = 0, SP_FAIL_CFG = 1, SP_FAIL_SWR = 2, SP_FAIL_BOARD = 3, SP_FAIL_SOFT = 4,
  SP_PCM_DOWN = 5, SP_PCM_UP = 6, SP_ETH_DOWN = 7, SP_ETH_UP = 8, SP_TOTAL = 9
};

class TfrmSystemSounds : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSystemSounds(QWidget* parent = nullptr);
  ~TfrmSystemSounds() override;

  QListWidget* lbFiles;
  QPushButton *btnAddFiles, *btnDelete, *btnSave;
  std::array<QComboBox*, SP_TOTAL> cbSounds{};
  QPushButton *btnApply, *btnCloseCancel, *btnHelp;
  // The upload progress area, shown only while files are uploaded.
  QWidget* pnlUpload;
  QLabel* lblUpload;
  QProgressBar* pbUpload;

  // Reads the file list and the assigned sounds; clears the changed mark.
  void LoadLists();
  // Sends the nine names (a single space for none); false when nothing was sent.
  bool Apply();
  // Deletes the selected file from the store without asking.
  void DeleteClick();
  // Downloads the system's file `fileName` to `localPath`; a failure is shown.
  bool SaveTo(const QString& fileName, const QString& localPath);
  void CloseCancelClick();
  // Queues the chosen files and uploads them into the loudspeaker file store; nothing when the
  // first one does not exist.
  void UploadFiles(const QStringList& files);
  bool Uploading() const { return FUploading; }
  bool Changed() const { return FChanged; }
  // Whether the administrator may change the sounds (the caption says " (Read Only)" otherwise).
  static bool CanModify();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  // The caption and every editing control by the administrator's right.
  void ApplyRights();
  void SetChanged(bool value);
  void SaveClick();
  void AddFilesClick();
  void HookStore();
  bool FChanged = false;
  bool FInitialising = false;
  bool FUploading = false;
  bool FStopRequested = false;
  bool FCloseAfterUpload = false;
  std::unique_ptr<TSpeakerMusicWrapper> FStore;
};

void RegisterSystemSounds();
