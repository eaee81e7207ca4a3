// "SIP Servers and ITSPs": the system's SIP servers and ITSPs (server lists or DNS SRV domain,
// registration, SIP header policy) and the authentication realms, edited on a copy of the
// call-routing module's ITSP configuration and applied in one transaction with the user SIP
// profiles; the "Realm" dialog; the UI-test wrappers of both.
#pragma once

#include "core/MessageDlg.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QWidget;
class TProfileContainer;
class TITSPMediator;
class TSIPServersMediator;
class TRealmsMediator;
namespace VelmGrid {
class TDialogPanel;
class TErrorList;
class TVedavoGrid;
}
namespace KDB_CallRouting {
class TITSP;
class TITSPConfig;
class TSIPRealm;
class TSIPServer;
}

// The realm dialog: edits one realm in place on OK.
class TfrmSIPServerEdit : public TVelmDialog {
  Q_OBJECT
public:
  TfrmSIPServerEdit(QWidget* owner, KDB_CallRouting::TSIPRealm& realm);
  // The checks of OK: empty when the values may be taken.
  QString Check() const;
  void OkClick();

  QLineEdit *edName, *edUserName, *edPassword, *edConfirmPassword;
  QPushButton *btOK, *btCancel, *btHelp;

private:
  KDB_CallRouting::TSIPRealm& FRealm;
};

class TfrmSIPServers : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSIPServers(QWidget* parent = nullptr);
  ~TfrmSIPServers() override;

  // Entry grid columns by tag.
  enum : int { colName = 0, colActive = 1, colType = 2, colCodec = 3, colProfile = 4, colVideo = 5,
               colTransport = 6, colRecord = 7 };
  enum : int { tabSIP = 0, tabITSP = 1, tabRealms = 2 };

  KDB_CallRouting::TITSPConfig& Config() const { return *FConfig; }
  TProfileContainer& Profiles() const { return *FProfiles; }
  bool EditAllowed() const { return FCanModify; }
  bool Modified() const;
  // The entries the entry grid shows (kind of the tab, quick filter), in list order.
  const std::vector<KDB_CallRouting::TITSP*>& Rows() const { return FRows; }
  KDB_CallRouting::TITSP* CurrentEntry() const;
  KDB_CallRouting::TSIPServer* CurrentServer() const;
  KDB_CallRouting::TSIPRealm* CurrentRealm() const;
  std::vector<int> DeletedIds() const { return FDeleted; }

  void Load();
  void ITSPChanged(bool fromMediator = false);
  void ShowEntry();
  void TabChanged(int index);
  void FilterChanged();
  void AddEntry();
  void CloneEntry();
  void DeleteEntry();
  void AddServer();
  void DeleteServer();
  void MoveServer(int delta);
  void AddRealm();
  void EditRealm();
  void DeleteRealm();
  void SIPProfilesClick();
  bool Apply();
  void CancelClick();
  // Characters of an entry name outside the allowed set removed (typed or pasted).
  static QString CleanEntryName(const QString& text);

  QTabBar* tcMain;
  QStackedWidget* pages;
  QLineEdit* edFilter;
  VelmGrid::TVedavoGrid *pvgITSP, *pvgServers, *pvgRealms;
  VelmGrid::TErrorList* elServers;
  QWidget* pnlEditITSP;
  QLabel* pnlTitle;
  QRadioButton *rbServers, *rbService;
  QLineEdit* edService;
  QPushButton *btnUp, *btnDown;
  QCheckBox* cbRegister;
  QLineEdit *edUsername, *edAuthName, *edPassword, *edDomain;
  QLabel* lblDomain;
  // The registration labels follow their controls.
  QLabel *lblUsername, *lblTimeout, *lblAuthName, *lblPassword, *lblAuthType, *lblNAT, *lblNATEvery, *lblNATSec;
  QSpinBox* velmseTimeout;
  QComboBox *cbAuthType, *cbNAT;
  QSpinBox* seNATInterval;
  QTabWidget* pcHeaders;
  QRadioButton *rbFromVelm, *rbFromServer, *rbFromCustom, *rbFromVelmDomain;
  QLineEdit* edFromCustom;
  QRadioButton *rbToServer, *rbToIP, *rbToCustom;
  QLineEdit* edToCustom;
  QRadioButton *rbUriIP, *rbUriFQDN, *rbUriCustom;
  QLineEdit* edUriCustom;
  QComboBox* cbCallerIdSource;
  QLineEdit* edCallerIdCustom;
  QCheckBox* cbOptHeader;
  QWidget* pnlOptHeader;
  QComboBox *cbOptHeaderType, *cbOptHeaderSource;
  QLineEdit* edOptHeaderCustom;
  QCheckBox* cbIgnoreDomain;
  QComboBox* cbMediaType;
  VelmGrid::TDialogPanel* dpMain;
  QLabel* lblConfigured;
  QPushButton* btnSIPProfiles;
  QAction *aAdd, *aDelete, *aClone, *aAddSIPServer, *aDelServer, *aServerUp, *aServerDown, *aRealmAdd, *aRealmEdit,
      *aRealmDelete;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  // Up and Down in the quick filter move the focus into the entry grid.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void BuildEntryPanel(QWidget* page);
  void BuildRealmPanel(QWidget* page);
  void RefreshRows();
  void UpdateControls();
  void UpdateCommands();
  void UpdateErrors();
  void SaveBookmarks();
  void RestoreBookmarks();
  void SelectEntry(KDB_CallRouting::TITSP* entry);
  // A realm of the copy by its id (null when a reload has dropped it).
  KDB_CallRouting::TSIPRealm* RealmById(int id) const;
  void ResetWindow();
  void ApplyRights();
  bool Silent() const { return FSilent > 0; }
  int Kind() const;

  std::unique_ptr<KDB_CallRouting::TITSPConfig> FConfig;
  std::unique_ptr<TProfileContainer> FProfiles;
  std::unique_ptr<TITSPMediator> FEntryMediator;
  std::unique_ptr<TSIPServersMediator> FServerMediator;
  std::unique_ptr<TRealmsMediator> FRealmMediator;
  std::vector<KDB_CallRouting::TITSP*> FRows;
  std::vector<int> FDeleted;
  QString FBookEntry, FBookServer, FBookRealm;
  bool FBookmarksSaved = false;
  int FRememberedId[2] = {-1, -1};
  int FSilent = 0;
  int FTab = 0;
  bool FCanModify = true;
};

// Registers the window ("TfrmSIPServers") and the wrappers of the window and the realm dialog.
void RegisterSIPServersForm();
