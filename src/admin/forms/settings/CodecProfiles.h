// The "Codec Profiles" window: the codec profiles of the system (a list and the modal "Codec
// Profile Editor") and, on its "Codecs" tab, the profiles and video qualities used within and
// between locations with their exceptions per location pair (the codecs frame); both are sent in
// one transaction on Apply.
#pragma once

#include "CodecProfileModel.h"
#include "core/MessageDlg.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
struct TransactionDescription;
class TCodecsMediator;
namespace VelmGrid {
class TErrorList;
class TVedavoGrid;
}

class TframeCodecs : public QWidget {
  Q_OBJECT
public:
  explicit TframeCodecs(QWidget* parent = nullptr);
  ~TframeCodecs() override;

  QComboBox *cbIntraCodec, *cbInterCodec, *cbIntraVideo, *cbInterVideo;
  VelmGrid::TVedavoGrid* pvgExceptions;
  VelmGrid::TErrorList* lbErrors;
  QAction *aAdd, *aDelete;
  QComboBox* cbCellEditor;  // the grid's editor of every combo column

  void Load(KDB_CallRouting::TCodecProfilesConfig* profiles);
  void Save(const TransactionDescription& transaction);
  void CodecProfilesChanged();
  void LocationsChanged();
  bool HasErrors() const;
  bool CodecsChanged() const { return FCodecsChanged; }
  // The use of the profile, empty when none; the control that shows it.
  QString LocateUsedProfileWithID(int id, QWidget*& control);
  KDB_CallRouting::TLocationCodecs& LocCodecs() const { return *FLocCodecs; }
  KDB_CallRouting::TCodecProfilesConfig* Profiles() const { return FCodecProfiles; }
  std::function<void(bool)> OnChange;
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }
  void DataChanged();
  void AddException();
  void DeleteException();

private:
  void FillCombos();
  void ShowErrors();
  void UpdateErrors();
  std::unique_ptr<KDB_CallRouting::TLocationCodecs> FLocCodecs;
  KDB_CallRouting::TCodecProfilesConfig* FCodecProfiles = nullptr;
  std::unique_ptr<TCodecsMediator> FMediator;
  QList<int> CodecIds;
  bool FCodecsChanged = false;
  bool FFilling = false;
  bool FReadOnly = false;
};

class TfrmCodecProfileEdit : public TVelmDialog {
  Q_OBJECT
public:
  TfrmCodecProfileEdit(QWidget* parent, KDB_CallRouting::TCodecProfilesConfig* profiles, KDB_CallRouting::TCodecProfile* profile);

  QLineEdit* edName;
  QListWidget *lbAvailable, *lbSelected;
  QPushButton *btAdd, *btRemove, *btUp, *btDown, *btOK, *btCancel;
  QAction *aAdd, *aRemove;
  TSortedCodecList SelectedCodecs;

  void AddSelected();
  void RemoveSelected();
  void MoveUp();
  void MoveDown();
  // Checks, then the profile's name and media; false (the dialog stays open) on a refusal.
  bool Accept();
  void RefreshLists();

private:
  void UpdateButtons();
  KDB_CallRouting::TCodecProfilesConfig* FProfiles;
  KDB_CallRouting::TCodecProfile* FProfile;
};

// Runs the editor on one profile; true when it was closed with OK (the profile changed only then).
bool EditCodecProfile(QWidget* caller, KDB_CallRouting::TCodecProfilesConfig* profiles, KDB_CallRouting::TCodecProfile* profile);

class TfrmCodecProfiles : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCodecProfiles(QWidget* parent = nullptr);
  ~TfrmCodecProfiles() override;

  QTabWidget* pcCodecs;
  QWidget *tsCodecProfiles, *tsCodecs;
  QListWidget *lbCodecProfiles, *lbCodecs;
  QPushButton *btNew, *btModify, *btDelete, *btOK, *btCancel, *btHelp;
  QAction *aNew, *aEdit, *aDelete;  // the profile list's pop-up menu
  TframeCodecs* frmCodecs;

  bool IsModified() const { return FIsModified; }
  bool CanModifyCodecs() const { return FCanModify; }
  KDB_CallRouting::TCodecProfilesConfig& Profiles() const { return *FProfiles; }
  void NewProfile();
  void EditProfile();
  void DeleteProfile();
  bool Apply();
  void CancelClick();
  void RefillProfiles();
  void ShowProfileCodecs();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  // The window's state: modified while the frame or the profiles (`FProfilesModified`) are.
  void SetIsModified(bool modified);
  void UpdateButtons();
  // The codec right: the profiles tab, the frame and the caption; again on a new login.
  void ApplyRights();
  KDB_CallRouting::TCodecProfile* Selected() const;
  std::unique_ptr<KDB_CallRouting::TCodecProfilesConfig> FProfiles;
  bool FIsModified = false;
  bool FProfilesModified = false;  // a profile was added, edited or deleted since the load
  bool FCanModify = true;
};
