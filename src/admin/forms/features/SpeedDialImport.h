// "Speed Dial Import": a CSV file's columns mapped onto the speed-dial fields and imported on a
// worker thread that reports each row to the dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

#include "core/MessageDlg.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TCSVImportSource;
class TImportSource;
class TMappingEnv;
class TMappingInterpreter;
class TMappingSetup;
class TSpeedDialList;

// Rows read from the source become new speed-dial records of the target list; stops after the
// 1025th row.
class TSpeedDialImportThread : public QThread {
  Q_OBJECT
public:
  // Moves the source to its first row and gives the interpreter the header names.
  TSpeedDialImportThread(TMappingEnv* env, TImportSource* source, TSpeedDialList* target, QObject* parent = nullptr);
  // The error that ended the import early ("" when none).
  QString Error() const { return FError; }

Q_SIGNALS:
  // Sent for every row, waiting until the dialog has counted it.
  void Progress(int rowCount, int rowNo);
  void Done();

protected:
  void run() override;

private:
  TMappingEnv* FEnv;
  TImportSource* FSource;
  TSpeedDialList* FSpeedDialList;
  QStringList FBuf;
  QString FError;
};

class TfrmSpeedDialImport : public TVelmDialog {
  Q_OBJECT
public:
  // `current` is the window's list; imported records are appended to `imported`.
  TfrmSpeedDialImport(const TSpeedDialList* current, TSpeedDialList* imported, QWidget* parent = nullptr);
  ~TfrmSpeedDialImport() override;

  QLineEdit* edFileName = nullptr;
  QPushButton* btOpenFile = nullptr;
  TMappingSetup* MappingFrame = nullptr;
  QCheckBox* chbEraseAll = nullptr;
  QProgressBar* pbImport = nullptr;
  QPushButton *btOK = nullptr, *btCancel = nullptr, *btnHelp = nullptr;

  bool IsDeleteOldRecords() const;
  int ImportedRecordsCount() const { return FImportedRecordsCount; }
  bool Importing() const { return FImportThread != nullptr; }
  TMappingEnv* MapEnv() const { return FMapEnv.get(); }
  // The "&Import" button: checks, asks, saves the mapping and starts the thread.
  void OKClick();
  // True when the file's formulas evaluate on its first data row (else the error is shown).
  bool CheckFormulas(TImportSource* source);

protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

private:
  void FileNameChanged();
  void InitImportFrame();
  void UpdateControls();
  void LoadMapFromINI();
  void SaveMapToINI();
  void RunImport();
  void ImportProgress(int rowCount, int rowNo);
  void ImportDone();
  void StopThread();

  std::unique_ptr<TCSVImportSource> FImpSource;
  std::unique_ptr<TMappingEnv> FMapEnv;
  std::unique_ptr<TMappingInterpreter> FMappingInterpreter;
  const TSpeedDialList* FSpeedDialList;
  TSpeedDialList* FImportedRecords;
  int FImportedRecordsCount = 0;
  TSpeedDialImportThread* FImportThread = nullptr;
  bool FShown = false;
};
