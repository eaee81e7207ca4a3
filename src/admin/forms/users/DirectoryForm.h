// The directory import window and its dialogs over TDirectoryImport: the source file and its
// sample, the property map with the source's columns, map files, the options, duplicate-ID and
// missing-profile questions and the result.
#pragma once

#include "core/MessageDlg.h"
#include "forms/users/DirectoryImport.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

class TdlgUsrImportOptions : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgUsrImportOptions(const QStringList& fields, QWidget* parent = nullptr);
  // 0 import and update, 1 new users only, 2 update only.
  int Operation() const;
  bool FieldChecked(const QString& name) const;
  QRadioButton* rbOperation[3];
  QListWidget* lbFields;
  QPushButton* btnCheckAll;
  QPushButton* btnUncheckAll;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

class TdlgDuplicates : public TVelmDialog {
  Q_OBJECT
public:
  TdlgDuplicates(const std::vector<std::pair<QString, int>>& duplicates, QWidget* parent = nullptr);
  QTreeWidget* lvDuplicates;
  QPushButton* btnIgnore;
  QPushButton* btnCancel;
  QPushButton* btnDetails;
};

class TdlgNonExistingProfile : public TVelmDialog {
  Q_OBJECT
public:
  TdlgNonExistingProfile(TProfileType kind, const QString& name, bool createSelected, QWidget* parent = nullptr);
  TMissingProfileAnswer Answer() const;
  QRadioButton* rbDefault;
  QRadioButton* rbCreate;
  QCheckBox* cbDoNotAsk;
  QPushButton* btnOK;
};

class TdlgImportStats : public TVelmDialog {
  Q_OBJECT
public:
  TdlgImportStats(const TImportStatistics& stats, QWidget* parent = nullptr);
  QLabel* lblImported;
  QLabel* lblUpdated;
  QPushButton* btnOK;
};

class TfrmDirectory : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmDirectory(QWidget* parent = nullptr);
  ~TfrmDirectory() override;
  // The users window's copies; loads the last used map.
  void InitDirectoryDialog(const TEditedLists& lists, TConflictList* conflicts);
  TDirectoryImport& Import() { return *FImport; }
  void LoadSource(const QString& fileName);
  // The file dialog for the source, from "&Browse ..." and Enter in the file-name box.
  void BrowseSource();
  bool LoadMap(const QString& fileName);
  bool SaveMap(const QString& fileName);
  // "&Import Data": the checks, the options, the run and the result.
  bool ImportData();
  bool InProgress() const { return FInProgress; }
  // Map grid and formula model in step.
  void ShowFormulas();

  QComboBox* cbSourceType;  // the data type, shown only: a map file may name another
  QLineEdit* edFileSource;
  QPushButton* btnBrowse;
  QTableWidget* sgDataSample;
  QTableWidget* sgMap;
  QListWidget* sgSource;
  QLabel* lblSourceHeader;  // the source list's header "Fields"
  QWidget* pnlVelmUserProps;  // the property panel beside the source fields
  QPushButton* btnLoadMap;
  QPushButton* btnSaveMap;
  QPushButton* btnImport;
  QPushButton* btnClose;

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The progress dialog's Cancel (VELM_STOP_PROGRESS) stops a running import.
  bool event(QEvent* e) override;
  // Source field names dropped on a formula cell.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void ShowErrorWisely(const QString& text);
  void TakeFormulas();
  void ShowSource();
  // The formula row under a point of the map grid's viewport; -1 outside the formula column.
  int FormulaRowAt(const QPoint& at) const;
  // The source field being dragged, as its list item read when the drag began.
  QString FDraggedString;
  QString FMapFileName;  // the map loaded or saved last: the save dialog proposes it
  // Compared only: events arrive while the children are destroyed.
  QWidget* FMapViewport = nullptr;
  QWidget* FSourceViewport = nullptr;

  std::unique_ptr<TDirectoryImport> FImport;
  // The progress dialog of the running import (hidden while a question is asked).
  QDialog* FProgress = nullptr;
  bool FInProgress = false;
  bool FStopImport = false;
  bool FFormIsShown = false;
  QStringList FDelayedErrors;
};
