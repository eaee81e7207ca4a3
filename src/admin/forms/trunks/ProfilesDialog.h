// The protocol profiles dialog: the read-only default profiles of one kind (PRI, BRI, MFC-R2, FXS
// or SIP) and editable copies of the caller's user profiles, with New, Duplicate, Delete and each
// kind's parameters. The caller takes the edited copies back after OK.
#pragma once

#include "core/MessageDlg.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TKDBObject;
class TKDBObjectList;
namespace VelmGrid {
class TVedavoGrid;
}
namespace KDB_Isdn {
class TPriUsrPrfList;
class TBriUsrPrfList;
}  // namespace KDB_Isdn
namespace KDB_MfR2 {
class TR2UsrPrfList;
}
namespace KDB_Cas {
class TFxsUsrPrfList;
}
namespace KDB_SipProfiles {
class TUserSIPProfiles;
}

enum TISDNProfMode { pm_PCM = 0, pm_BRI = 1, pm_MFR2 = 2, pm_FXS = 3, pm_SIP = 4 };

// The caller's user profiles (the one of the dialog's mode set) and whether a profile may go.
struct TProfListHolder {
  KDB_Isdn::TBriUsrPrfList* BRI_Prof = nullptr;
  KDB_Isdn::TPriUsrPrfList* PRI_Prof = nullptr;
  KDB_MfR2::TR2UsrPrfList* MFR_Prof = nullptr;
  KDB_Cas::TFxsUsrPrfList* FXS_Prof = nullptr;
  KDB_SipProfiles::TUserSIPProfiles* SIP_Prof = nullptr;
  std::function<bool(const TKDBObject& profile)> can_del;
};

class TISDNProfileMediator;

class TdlgIDSNProfiles : public TVelmDialog {
  Q_OBJECT
public:
  TdlgIDSNProfiles(QWidget* owner, TISDNProfMode mode, const TProfListHolder& holder, bool editAllowed);
  ~TdlgIDSNProfiles() override;

  TISDNProfMode Mode() const { return FMode; }
  bool EditAllowed() const { return FEditAllowed; }
  // The edited copy differs from the caller's list.
  bool AreISDNProfilesChanged() const;
  // The edited copies (owned by the dialog).
  const TProfListHolder& ChangedProfListHolder() const { return FChanged; }

  // The rows: the default profiles, then the user profiles.
  int RowCount() const;
  TKDBObject* RowProfile(int row) const;
  bool IsDefaultRow(int row) const;
  int CurrentRow() const;
  static QString* DisplayOf(TKDBObject* profile);
  static QString* NameOf(TKDBObject* profile);

  void New();
  void Duplicate();
  void Delete();
  void OkClick();
  void reject() override;
  void ShowProfile();

  VelmGrid::TVedavoGrid* pvgProtocols;
  QStackedWidget* pcPages;
  QPushButton *BitBtn1, *BitBtn2, *btnHelp;
  QAction *aProfNew, *aProfDuplicate, *aProfDelete;
  // ISDN page.
  QComboBox *cbPresentInd, *cbScreenInd, *cbCallingNumberType, *cbCallingNumberingPlan, *cbCalledNumberType,
      *cbCalledNumberingPlan;
  QCheckBox* chbOverlap;
  // MFC-R2 page.
  QCheckBox *cbSendClgNum, *cbGetClgNum;
  QSpinBox *seClgCategory, *seT3timeout;
  QComboBox* cmbNumDidDigits;
  // FXS page.
  QCheckBox *cbOnOrigDisc, *cbOnOTermDisc;
  // SIP page.
  QCheckBox* cbHideAlgReinvite;
  QGroupBox* rgDestinationSource;
  QRadioButton *rbRequestURI, *rbToHeader, *rbDiversion;

private:
  TKDBObjectList* UserList() const;
  std::vector<TKDBObject*> Defaults() const;
  QString UniqueName() const;
  void Append(TKDBObject* profile);
  void WriteBack();
  void UpdateCommands();
  void Refresh();
  TISDNProfMode FMode;
  bool FEditAllowed;
  bool FFilling = false;
  bool FAccepting = false;
  TProfListHolder FCaller;
  TProfListHolder FChanged;
  std::unique_ptr<TKDBObject> FCopy;
  std::unique_ptr<TISDNProfileMediator> FMediator;
  QWidget* FPages[4] = {};
};

class TdlgBRIProfiles : public TdlgIDSNProfiles {
  Q_OBJECT
public:
  using TdlgIDSNProfiles::TdlgIDSNProfiles;
};
class TdlgMFR2Profiles : public TdlgIDSNProfiles {
  Q_OBJECT
public:
  using TdlgIDSNProfiles::TdlgIDSNProfiles;
};
class TdlgFXSProfiles : public TdlgIDSNProfiles {
  Q_OBJECT
public:
  using TdlgIDSNProfiles::TdlgIDSNProfiles;
};
class TdlgSIPProfiles : public TdlgIDSNProfiles {
  Q_OBJECT
public:
  using TdlgIDSNProfiles::TdlgIDSNProfiles;
};

// The dialog of the mode, created but not shown.
TdlgIDSNProfiles* CreateProfilesDialog(QWidget* owner, TISDNProfMode mode, const TProfListHolder& holder, bool editAllowed);
void RegisterProfileWrappers();
