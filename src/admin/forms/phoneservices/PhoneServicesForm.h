// The "Phone Services" window: the extensions of the system's own servers (voice mail, park,
// bind and page servers, the caller-ID blocking prefix, the voice-mail "0" transfer and the
// escalation calls) and call parking. It edits local copies of the system services, the special
// dial plan, the dial misc settings and the escalation and group-pickup settings; Apply checks
// them and stores every change in one transaction.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TCofServMediator;
class TVelmConfServers;
class TAutoAttendantsMediator;
class TPagingGroupsMediator;
class TVelmPagingGroup;
class TVelmPagingGroupList;
class TVelmSystemService;
class TVelmSystemServiceList;

namespace VelmGrid {
class TErrorList;
class TVedavoGrid;
}

namespace KDB_CallRouting {
class TDialPlan;
class TMiscSettings;
}  // namespace KDB_CallRouting
namespace phone_services {
struct TServerNumbers;
}  // namespace phone_services
namespace KDB_ConfServerSettings {
class TConfServerConfig;
class ConfServers;
}  // namespace KDB_ConfServerSettings
namespace KDB_Settings {
class TGroupPickupSettings;
class TVMEscalationSettings;
}  // namespace KDB_Settings

// What a load of the window reads again.
enum TReloadConfig : int { rcAll = 0, rcSystemServices = 1, rcConferenceServer = 2 };

class TfrmPhoneServices : public QWidget {
  Q_OBJECT
public:
  explicit TfrmPhoneServices(QWidget* parent = nullptr);
  ~TfrmPhoneServices() override;

  QTabWidget* pcPhoneServices;
  QWidget *tsAutoAttendants, *tsPagingGroups, *tsServers, *tsGroupPickup;
  VelmGrid::TVedavoGrid *pvgAutoAttendants, *pvgPagingGroups;
  // The grids' cell editors.
  QLineEdit *edAAName, *edAAExt, *edAADID, *edAACallerId, *edPGName;
  QSpinBox* velmseGroupNum;
  QWidget* pnlPGConflicts;
  QListWidget* lbPGConflicts;
  QWidget* pnlWarningInformation;
  QLabel *imgWarningInformation, *lblWarningInformation;
  QAction *aNew, *aDelete;
  QLineEdit *edVMExtension, *edVMDID, *edVMOnZero, *edParkExtension, *edBindExtension, *edPageExtension,
      *edBlockCallerId, *edVMCallerID;
  QLabel* lblVMDID;
  QSpinBox* edVMCallLimit;
  QWidget* pnlSSConflicts;
  QListWidget* lbSSConflicts;
  QRadioButton *rbBasicParking, *rbEnhancedParking;
  QButtonGroup *rgPark, *rgAssignment;
  VelmGrid::TErrorList* elConflicts;  // the errors of the pickup settings
  QPushButton *btnDialPlan, *btnLocations;
  QPushButton *btnApply, *btnCloseCancel, *btnHelp;
  // The Conference and Voice.Mixer pages.
  QWidget *tsConference, *tsVoiceMixer;
  QLineEdit *edMainExtension, *edMainDID;
  QSpinBox* seConfIDLength;  // hidden, with its label
  QLabel* lblConfIDLength;
  QCheckBox *chbEnter, *cbPlayMusic, *cbLeaveConference;
  QToolButton* sbExpandCollapse;
  QWidget* pnlConferenceTabClient;
  QTextEdit* mInvitationTemplateRequirements;
  QLineEdit* mSubject;
  QPlainTextEdit *mTemplate, *mZidazerizoz;
  QMenu* pmTemplate;
  QWidget* pnlConfError;
  QLabel *imgConfError, *lblConfError;  // the conflict's glyph and text
  QPushButton* btnResetTemplate;
  VelmGrid::TVedavoGrid* pvgConfServSlots;
  QWidget* pnlErrDescription;
  QLabel *imgErrDescription, *lblErrDescription;  // the current slot's conflict: glyph and text

  // Reads the services and the settings afresh and fills the controls; clears the changed state.
  // rcSystemServices leaves the conference part (and its edits) as it is.
  void LoadConfig(TReloadConfig what = rcAll);
  // Checks, then one transaction; false when nothing was stored.
  bool Apply();
  void CloseCancelClick();
  bool Changed() const { return FChanged; }
  bool CanEdit() const { return FCanEdit; }
  // The local copies, for the window's tests and wrapper.
  const KDB_CallRouting::TDialPlan& SuperDialPlan() const { return *FSuperDialPlan; }
  const TVelmSystemServiceList& SystemServices() const { return *FVelmSystemServices; }
  // The paging groups in the grid's order.
  const std::vector<TVelmPagingGroup*>& PagingGroupRows() const { return FPGRows; }
  const TVelmPagingGroupList& PagingGroups() const { return *FVelmPagingGroups; }
  // The auto attendants in the grid's order.
  const std::vector<TVelmSystemService*>& AutoAttendantRows() const { return FAARows; }
  // "New" and "Delete" of the page shown.
  void NewClick();
  void DeleteClick();
  // The longest park extension the current range accepts.
  int ParkExtensionLength() const;
  // The Call Parking page's settings as edited; its error list shows their errors.
  KDB_Settings::TGroupPickupSettings* PickupSettings() const { return FPickupSettings.get(); }
  // Whether the voice DID controls are shown (voice DIDs in use).
  bool VoiceDIDsShown() const;

  // The conference server: the edited copy of the first server record, its checks and reload.
  TVelmConfServers& EditingConfServers() const;
  KDB_ConfServerSettings::TConfServerConfig* CurrentConfServ() const;
  bool IsConfServerSettingsChanged() const;
  void ReloadConfServer();
  // The slots and the main number pass (no error conflict); the tab glyphs and panels follow.
  bool CheckSlots();
  bool CheckConfMainNum();
  void ResetTemplateClick();
  bool TemplateExpanded() const;
  void SetTemplateExpanded(bool expanded);
  // The popup of the template editors acts on this editor (the focused one, else the body).
  QWidget* CurrentTemplateEditor() const;
  void InsertTemplateVariable(const QString& variable);
  void ResetCurrentTemplateEditor();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  friend class TAutoAttendantsMediator;
  friend class TPagingGroupsMediator;
  friend class TCofServMediator;
  void CreateConferencePages();
  void FillConferenceControls();
  void ConferenceNumbersChanged();
  void ShowSlotError();
  void UpdateResetTemplate();
  void TemplateEdited(QWidget* editor);
  void LinkConferenceChecks();
  void ConfServerExternalChange();
  bool LocalSettingsDiffer() const;
  void FillPagingGroupRows();
  void CheckPagingConflicts();
  void ShowPagingConflicts();
  void NewPagingGroup();
  void DeletePagingGroup();
  void FillAutoAttendantRows();
  void UpdateActions();
  void ShowRowConflict();
  void SetChanged(bool value);
  void UpdateButtons();
  void RefreshServerConflicts();
  void ShowVoiceDIDs();
  void ApplyRights();
  void PageExtensionChange();
  void BlockCallerIdChange();
  void ParkModeClick(bool enhanced);
  void RangeClick(int index);
  void AssignmentClick(int index);
  void PickupChanged();
  // The page's error list and its tab's glyph of the highest level.
  void ShowPickupErrors();
  void TakeServers();
  bool CheckBeforeApply();
  bool DoApply();
  phone_services::TServerNumbers CurrentServerNumbers() const;
  void UpdateDeviceProfiles();
  void ReloadAfterOutsideChange();
  void RestoreCopies(std::unique_ptr<TVelmSystemServiceList> services, std::unique_ptr<KDB_CallRouting::TDialPlan> plan);
  bool PickupDiffers() const;
  // The central service list holds other services than this window loaded.
  bool CentralServicesDiffer() const;
  void StoreServiceChanges();

  std::unique_ptr<TVelmSystemServiceList> FVelmSystemServices;
  std::unique_ptr<TVelmSystemServiceList> FLoadedServices;  // as last read from the system
  std::unique_ptr<KDB_CallRouting::TDialPlan> FSuperDialPlan;
  std::unique_ptr<KDB_CallRouting::TMiscSettings> FRoutingMisc;
  std::unique_ptr<KDB_Settings::TGroupPickupSettings> FPickupSettings;
  std::unique_ptr<KDB_Settings::TVMEscalationSettings> FVMEscalation;
  bool FConfigChanges = false;
  bool FChanged = false;
  bool FLoadConfigs = false;
  bool FCanEdit = true;
  std::vector<TVelmSystemService*> FAARows;
  std::unique_ptr<TVelmPagingGroupList> FVelmPagingGroups;
  std::vector<TVelmPagingGroup*> FPGRows;
  std::unique_ptr<TPagingGroupsMediator> FPGMediator;
  bool FPagingErrors = false;
  std::unique_ptr<TAutoAttendantsMediator> FAAMediator;
  // The server numbers device profiles may hold, as loaded or last applied.
  std::unique_ptr<phone_services::TServerNumbers> FOrigSystemServices;
  bool FDeletedServices = false;  // a stored service left the list since the load
  bool FApplying = false;
  bool FReloadPending = false;
  std::unique_ptr<TCofServMediator> FConfMediator;
  bool FTemplateExpanded = false;
};

void RegisterPhoneServicesForm();
