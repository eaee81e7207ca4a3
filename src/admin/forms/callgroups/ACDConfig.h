// "Operator and Call Groups": the call groups of the system (services of the four call-group
// kinds with their call-group records and member assignments), edited on local copies, checked
// and stored in one transaction.
#pragma once

#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/StrIndex.h"
#include "core/ACDDef.h"
#include "core/VelmExceptions.h"
#include "AgentsMediators.h"

class QAction;
class QKeyEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimeEdit;
class TframeQueueAction;
class TfrmEditMessage;
class TMsgItem;
class TMsgList;
struct TT2SpeechFile;
class QTemporaryDir;
class TframeQueueQuit;
class TVelmSystemService;
class TVelmSystemServiceList;
class TVelmUser;
class TVelmUserList;
class TConflictList;
struct TAdminUINotification;
namespace KDB_Acd {
class TACDGroup;
class TVelmACDConfig;
}  // namespace KDB_Acd
namespace VelmGrid {
class TVedavoGrid;
class TVedavoGridMediator;
}  // namespace VelmGrid
namespace acdconfiggrids {
class TAssociationsMediator;
class TCallRecordingMediator;
class TTemplatesMediator;
class TACDMediator;
class TMembersGridMediator;
class TNonMembersGridMediator;
}  // namespace acdconfiggrids

// A failed check of one group: the text, the row of the group list, the column tag to edit (1
// Name, 2 Ext., 3 DID, or -1) and the control to focus.
class EACDConfigException : public EVelmError {
public:
  EACDConfigException(const QString& message, int row, int col) : EVelmError(message), FRow(row), FCol(col) {}
  EACDConfigException(const QString& message, int row, int col, int templateRow)
      : EVelmError(message), FRow(row), FCol(col), FTemplateRow(templateRow) {}
  EACDConfigException(const QString& message, int row, int col, QWidget* control)
      : EVelmError(message), FRow(row), FCol(col), FControl(control) {}
  int FRow = -1;
  int FCol = -1;
  QWidget* FControl = nullptr;
  int FTemplateRow = -1;
};

class TfrmACDConfig : public QWidget {
  Q_OBJECT
public:
  explicit TfrmACDConfig(QWidget* parent = nullptr);
  ~TfrmACDConfig() override;

  // Column tags of the group list (validation uses them).
  enum : int { constColType = 0, constColName = 1, constColExt = 2, constColDID = 3, constColWarnType = 4, constColChat = 5,
               constColHomeVelm = 6, constColCurrentVelm = 7 };

  // ---- state and the operations the tabs share ----
  TVelmSystemService* GetCurSysService() const;
  KDB_Acd::TACDGroup* GetCurACDGroup() const;
  bool IsCurServiceIDFake() const;
  bool IsUserSupervisor() const;
  bool CanModifyByGroup(const TVelmSystemService* service) const;
  bool CanModifyAlienNode() const;
  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool modified) { SetIsModifiedEx(modified, false); }
  void SetIsModifiedEx(bool modified, bool force);
  void CheckConflicts();
  void SaveTabs(TVelmSystemService* service);
  void UpdateControls();
  void CreateAcdGroupIfDoesnotExist(TVelmSystemService* service);
  // Gives the grids of the members, non-members, call recording, inbound numbers and templates
  // the current group and recounts their rows.
  void SetMediatorsParams();
  // The lists of the window: the Type list of the group list, the template names (id as data).
  void FillGridCombo(QComboBox* combo) const;
  void FillTemplateCombo(QComboBox* combo) const;
  void PrepareControls();
  void ReadDataAndInitControls();
  void Cancel();
  // Checks, then stores every change in one transaction; false when a check or the store failed
  // (the edits then stay as they were).
  bool Apply();
  // What is being typed into a cell of the grids is taken, as Enter would.
  void CommitGridEditors();
  bool ValidateData();
  bool ReopenConflictList();
  void ShowTotalAgentsLabel();
  TframeQueueQuit* GetQuitQueueControl(int index) const;

  // ---- the group list ----
  int RowCount() const { return int(FRows.size()); }
  TVelmSystemService* RowService(int row) const;
  int RowOfService(const TVelmSystemService* service) const;
  void SelectRow(int row);
  bool RestoreGridPos(const QString& name);
  void AddGroup();
  void DeleteGroup();
  // Sets the group list's cell by column tag, as an edit in the grid does; false when the value
  // is refused.
  bool SetGroupCell(int row, int tag, const QString& value);

  // ---- members ----
  int MemberCount() const { return int(FAgentsMediator->Rows().size()); }
  TAgentAssignment* MemberRow(int row) const { return FAgentsMediator->GetRootChild(row); }
  int NonMemberCount() const { return int(FUsersMediator->Rows().size()); }
  TVelmUser* NonMemberRow(int row) const { return FUsersMediator->GetRootChild(row); }
  void AssignMembers(const std::vector<int>& nonMemberRows);
  void RemoveMembers(const std::vector<int>& memberRows);
  // Edits a member cell by column tag (2 Priority, 3 Access mailbox, 4 Super - visor, 5 Calls,
  // 6 Chats); false when refused.
  bool SetMemberCell(int row, int tag, const QString& value);
  // Drag and drop: the member grid takes rows dragged from the non-member grid and adds them, the
  // non-member grid takes rows dragged from the member grid and removes them; other sources are
  // refused.
  bool MembersGridDragOver(const QObject* source) const;
  bool NonMembersGridDragOver(const QObject* source) const;
  void MembersGridDragDrop(const QObject* source);
  void NonMembersGridDragDrop(const QObject* source);
  TAgentAssignmentList& AgentAssignments() { return FAgentAssignments; }
  TAgentAssignmentList& DeletedAssignments() { return FDeletedAssignments; }
  TVelmSystemServiceList& EditedServices() { return *FEditedServices; }
  KDB_Acd::TVelmACDConfig& ACDConfig() { return *FACDConfig; }

  // ---- queue announcements ----
  // Prompt reference of an item: "*ACD*" or "*SYSAA*" and the file; empty for other kinds.
  static QString MsgItem2ACDFile(const TMsgItem* item);
  static QString GetFileNameFromACDFileName(const QString& reference);
  static bool IsQueMsgReservedName(const QString& text);
  TMsgItem* GetMsgItemByName(const QString& reference);
  // Stores a typed announcement into the reference field (see the .cpp).
  void UpdateMsgField(QString& field, const QString& text);
  // Opens the Prompt dialog on the reference; 1 when a prompt was chosen (CurMsgItem holds it).
  int SelectWavFile(const QString& reference);
  // The file manager's requests about the prompt with that index of the prompt list: 1 allows.
  int WavDeleteRequest(int index);
  int WavRenameRequest(int index);
  TMsgList& MsgList() { return *FMsgList; }
  // Where the window keeps local copies of prompts (a private folder of its own).
  QString PromptFolder() const;
  // Fetches the text-to-speech descriptions (.desc) of the call-group prompt store into that folder
  // and binds them to their prompts of the list.
  void DownloadDescFiles();
  int TTSFileCount() const { return int(FTTSFiles.size()); }
  // Replaceable for tests: shows the Prompt dialog, answers its modal result.
  std::function<int(TfrmEditMessage& dialog)> OnShowPromptDialog;

  // ---- voice-mail mirroring ----
  // The mirroring flag of the voice-mail settings of that name; none when there are none.
  static std::optional<bool> StoredMirroring(const QString& serviceName);
  // Stores the changed mirroring flags (inside the caller's transaction).
  void StoreMirroring();

  // ---- call recording of the members ----
  int RecordingRowCount() const;
  TAgentAssignment* RecordingRow(int row) const;
  // Whether a cell of the agent options is read-only (1 Recording on demand, 2 Access).
  bool IsRecordingCellReadOnly(int row, int column) const;
  // Edits an agent option (1: "True"/"False", 2: an access name); false when refused.
  bool SetRecordingCell(int row, int column, const QString& value);

  // ---- inbound numbers ----
  void AddAssociation();
  void DeleteAssociation();
  // Edits an inbound number cell (0 Main DID, 1 Extension, 2 Description, 3 Music on Hold).
  bool SetAssociationCell(int row, int column, const QString& value);
  // The characters a description may hold; the others are dropped.
  static QString DescriptionText(const QString& text);

  // ---- location filters (only while this system is a network-group member) ----
  // The network group as the window sees it: membership and the members (id, name) in the
  // group's order, this system with id 0 under its default location's name. Replaceable for tests.
  struct TNetworkGroupView {
    bool Member = false;
    std::vector<std::pair<int, QString>> Members;
  };
  static std::function<TNetworkGroupView()> NetworkGroupSource;
  // The id of "All Locations".
  static constexpr int kAllLocations = 2147483647;
  bool GroupMember() const { return FGroupMember; }
  // The home system a filter selects: 0 outside a network group or without a selection.
  int GetFilterHomeSystem(const QComboBox* combo) const;
  // Reads the network group again: the filters, the home columns and the lists follow it.
  void LoadGroupInfo();
  // Fills a location filter: "All Locations", then the members; the chosen entry stays, else the
  // one kept in the settings under that section and key, else the first.
  static void FillLocationFilter(QComboBox* combo, const std::vector<std::pair<int, QString>>& members,
                                 const QString& section, const QString& key);

  // ---- sort orders of the grids (kept in the settings file) ----
  struct TGridSortColumn {
    int Column;
    bool Ascending;
  };
  // The sort order of the group, member, non-member, call-recording or inbound-number grid as
  // text ("Name=1,Ext=0"); a column without a stored tag sorts but is not kept.
  QString GetGridSorting(const QWidget* grid) const;
  void RestoreGridSorting(QWidget* grid, const QString& order);
  // A click on a column's header: sorts by it, or turns its direction when it sorts already.
  void SortByColumn(QWidget* grid, int column);

  // Whether the outside dial plan uses DIDs for voice (the group list's DID column is editable
  // only then); replaceable for tests.
  static std::function<bool()> UsesVoiceDIDs;

  // ---- fax groups of the FXO configuration ----
  // The active inbound fax groups (name, number); replaceable for tests.
  static std::function<std::vector<std::pair<QString, int>>()> ActiveInboundFaxGroups;
  // The FXO voice group's name of a number (empty when none), and the number of a name (0 when none).
  static std::function<QString(int)> FaxGroupNameByNumber;
  static std::function<int(const QString&)> FaxGroupNumberByName;
  // Refills the fax-group list: a blank entry, then the active inbound fax groups; the chosen
  // group stays chosen.
  void FillFaxGroups();

  // ---- music on hold, languages and the configuration messages ----
  // Refills the playlist choice and selects the group's playlist ("Do not change" for none).
  void AssignMusicOnHoldPlaylist(const TVelmSystemService* s, const KDB_Acd::TACDGroup* g);
  // A language was installed: the list is refilled, the choice and the modified flag stay.
  void DoDispatchNewLangInstalled();
  // The playlists changed: the inbound-number edit ends, the playlist choice is refilled.
  void DispatchMusicOnHoldUpdated();
  // The dial plan changed: the conflicts are evaluated again.
  void DispatchDialPlanChanged();
  // The CAD templates changed: the template lists are refilled, the choices stay.
  void HandleTemplateChangeNotification();

  // ---- controls (names as the tests and the UI-test wrapper use them) ----
  VelmGrid::TVedavoGrid* GroupGrid = nullptr;
  QWidget *pnlGroupFilter = nullptr, *pnlSystemFilter = nullptr;
  QComboBox *cbGroupSystemFilter = nullptr, *cbSystemFilter = nullptr;
  QLabel* pnlErrors = nullptr;
  QWidget* pnlWarningInformation = nullptr;
  QLabel* imgWarningInformation = nullptr;
  QLabel* lblWarningInformation = nullptr;
  QAction *aAdd = nullptr, *aDelete = nullptr, *aVMNotification = nullptr;
  QTabWidget* pcGroupDetails = nullptr;
  QWidget *pgGeneral = nullptr, *pgACDMembers = nullptr, *pgMemberSettings = nullptr, *pgCallHandling = nullptr,
          *pgNumAssociations = nullptr, *pgQueConfig = nullptr, *pgVoiceRecord = nullptr, *pgVelmGroup = nullptr,
          *pgWebChat = nullptr, *pgReturningCustomers = nullptr;
  QPushButton *btApply = nullptr, *btCancel = nullptr;
  // The group list and the detail pages; the window scrolls them when it is smaller than they are.
  QScrollArea* scrContent = nullptr;
  static constexpr int kMinWidth = 1256, kMinHeight = 660;
  QSize DefaultSize() const;
  void KeepMinimumSize();
  QPushButton* btnHelp = nullptr;  // bound to the window's help topic by the program's help module

  // General and member settings
  QLineEdit* edFaxDID = nullptr;
  QWidget* velmdvdVoice = nullptr;
  QComboBox *cbFaxGroup = nullptr, *cbCallDistrib = nullptr, *cbLanguage = nullptr, *cbMoHPlaylist = nullptr;
  QCheckBox *cbCallReturn = nullptr, *cbPromptCallback = nullptr, *cbDistributeToList = nullptr,
            *cbRemoveAfterDistr = nullptr, *cbSetLanguageToCalls = nullptr;
  QPlainTextEdit* edDescription = nullptr;
  QTimeEdit* dtResetTime = nullptr;
  // "Service Level" of the statistics (ICC groups).
  QSpinBox* seStatTime = nullptr;
  QCheckBox *cbStatAnswered = nullptr, *cbStatAbandoned = nullptr, *cbStatRedirected = nullptr,
            *cbStatDisconnected = nullptr, *cbStatAll = nullptr;
  // The callback warning of the General page: its glyph and its text.
  QWidget* pnlGeneralTabWarning = nullptr;
  QLabel *imgGeneralTabWarning = nullptr, *lblGeneralTabWarning = nullptr;
  QCheckBox *chbUseClientSettings = nullptr, *chbUserBusyOnACDCall = nullptr, *chbUserBusyOnChat = nullptr,
            *chbAcceptPersonalCalls = nullptr, *chbAcceptACDCalls = nullptr, *cbEnforceAgentTransfer = nullptr;
  QSpinBox *seACDWrapupTime = nullptr, *velmseDropAgent = nullptr;
  QWidget* pnlDropAgent = nullptr;

  // Members
  VelmGrid::TVedavoGrid *MembersGrid = nullptr, *NonMembersGrid = nullptr;
  QPushButton *btAddAgent = nullptr, *btRemoveAgent = nullptr;
  QAction *aAssignMember = nullptr, *aDeleteMember = nullptr, *aMoveUp = nullptr, *aMoveDown = nullptr;
  QLabel* lblTotalAgents = nullptr;
  // The foreign-users strip: the warning image and its text; a click on either explains.
  QWidget* pnlForeignWarn = nullptr;
  QLabel *imgForeignWarn = nullptr, *lblForeignWarn = nullptr;

  // Call handling
  QCheckBox* cbEnableForward = nullptr;
  TframeQueueAction *forwardAllCallsActionFrame = nullptr, *busyActionFrame = nullptr, *noAnswerActionFrame = nullptr,
                    *groupRNAActionFrame = nullptr, *agentsLoggedOutActionFrame = nullptr,
                    *queueTimeoutActionFrame = nullptr, *avgTimeOverflowAction = nullptr,
                    *queueLengthOverflowAction = nullptr;
  QSpinBox *edRingTimeout = nullptr, *edQueTimeout = nullptr, *edAverageTime = nullptr, *edQueLength = nullptr;
  QWidget *velmdvdLoggedOut = nullptr, *velmdvdOverflow = nullptr;
  QCheckBox *cbEnableRNA = nullptr, *chkLogoutAgent = nullptr, *chkDNDLogout = nullptr, *chkDNDLogoutAll = nullptr,
            *cbAverageTime = nullptr, *cbQueLen = nullptr;

  // Queue configuration
  QCheckBox *cbCustomPhrase = nullptr, *cbAgentUnavailable = nullptr, *cbOnLeavingQue = nullptr,
            *cbAnnounceAgent = nullptr, *chkPlayRingBack = nullptr, *cbMusicOnHold = nullptr;
  QLineEdit *edCustomPhrase1 = nullptr, *edCustomPhrase2 = nullptr;
  QCheckBox* cbEnable[5] = {};
  QCheckBox* cbRepeat[5] = {};
  QSpinBox* edInterval[5] = {};
  QComboBox* edQueMsg[5] = {};
  QPushButton* btPhrase[5] = {};
  QPushButton *btCustomPhrase1 = nullptr, *btCustomPhrase2 = nullptr;
  QSpinBox* edRingbackSecs = nullptr;
  TframeQueueQuit* quitQueOpt[3] = {};
  QWidget *velmdvdCallback = nullptr, *gbQuitQueue = nullptr;
  QCheckBox* cbEnableCallback = nullptr;
  QComboBox* cbCallbackKey = nullptr;
  QLineEdit *edCallbackTimeout = nullptr, *edAANumber = nullptr;

  // Call recording
  QCheckBox *cbPlayTone = nullptr, *cbPlayInterval = nullptr, *cbPromptCaller = nullptr,
            *cbAutomaticRecording = nullptr, *cbAllowPause = nullptr;
  QSpinBox* edRepeatInterval = nullptr;
  VelmGrid::TVedavoGrid* CallRecordingGrid = nullptr;

  // Number associations
  QRadioButton *rbOutPartyNumMainDID = nullptr, *rbOutPartyNumMainCompany = nullptr, *rbOutPartyNumCustom = nullptr;
  QLineEdit* edOutPartyNum = nullptr;
  VelmGrid::TVedavoGrid* pvgInboundNumbers = nullptr;
  QAction *aAddAssoc = nullptr, *aDeleteAssoc = nullptr;
  QWidget *velmdvdOutPartyNum = nullptr, *velmdvdInboundDIDs = nullptr;

  // Velmnetwork
  QRadioButton *rbGroupLocal = nullptr, *rbGroupGlobal = nullptr;
  QComboBox *cbFailoverVelmnode = nullptr, *cbFailoverDelay = nullptr;
  QCheckBox* cbMirror = nullptr;
  QWidget* pnlVelmGroupTabWarning = nullptr;
  QLabel *imgVelmGroupTabWarning = nullptr, *lblVelmGroupTabWarning = nullptr;
  QWidget *velmdvdRedundancy = nullptr, *velmdvdVisibility = nullptr;
  QComboBox *cbInboundTemplate = nullptr, *cbOutboundTemplate = nullptr;
  // The preloaded agent-script templates of the group (their divider is never shown).
  VelmGrid::TVedavoGrid* pvgTemplates = nullptr;
  QAction *aAddTempl = nullptr, *aDeleteTempl = nullptr;
  QPushButton* btnEditTemplates = nullptr;
  QPushButton *btnEditCADTemplates = nullptr, *btnReplySuggestions = nullptr;

  // Web chat
  QTabWidget* pcWebChat = nullptr;
  QWidget *pgWebChatGenaral = nullptr, *pgWebChatHandling = nullptr, *pgWebChatQueConfig = nullptr;
  QCheckBox *chbAcceptACD = nullptr, *chbAcceptChat = nullptr, *chbSendWarningIfInactive = nullptr,
            *cbChatEnableForward = nullptr, *chkChatRNALogout = nullptr, *chkChatRNALogoutAll = nullptr,
            *cbAverageChatTime = nullptr, *cbQueChatLen = nullptr, *chkChatCustomPhraseEnter = nullptr,
            *chkChatNoAgents = nullptr, *chkChatCustomPhraseLeave = nullptr;
  QSpinBox *velmsedChatInactive = nullptr, *edChatNotificationTimeout = nullptr, *edChatQueTimeout = nullptr,
           *edAverageChatTime = nullptr, *edQueChatLength = nullptr;
  QComboBox* cbDiscloseNames = nullptr;
  TframeQueueAction *forwardAllChatsActionFrame = nullptr, *busyChatActionFrame = nullptr,
                    *agentsChatLoggedOutActionFrame = nullptr, *noAnswerChatActionFrame = nullptr,
                    *groupRNAChatActionFrame = nullptr, *queueChatTimeoutActionFrame = nullptr,
                    *avgTimeOverflowChatAction = nullptr, *queueLengthOverflowChatAction = nullptr;
  QPlainTextEdit *edChatCustomPhraseEnter = nullptr, *edChatCustomPhraseLeave = nullptr;
  QWidget* velmdvdChatEntering = nullptr;

  // Returning customers
  QSpinBox *spMaxTimeout = nullptr, *spRepeatTime = nullptr;
  QCheckBox *cbCallerID = nullptr, *cbDID = nullptr, *cbLastAgent = nullptr;
  QLineEdit *edCAD = nullptr, *edRepeatExt = nullptr, *edAllOtherExt = nullptr;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void CreateControls();
  QWidget* CreateGeneralPage();
  QWidget* CreateMemberSettingsPage();
  QWidget* CreateMembersPage();
  QWidget* CreateCallHandlingPage();
  QWidget* CreateNumAssociationsPage();
  QWidget* CreateQueuePage();
  QWidget* CreateRecordingPage();
  QWidget* CreateVelmGroupPage();
  QWidget* CreateWebChatPage();
  QWidget* CreateReturningCustomersPage();
  void ConnectChangeHandlers();
  // Handlers of single controls.
  void chbAcceptPersonalCallsClick();
  void chbAcceptACDCallsClick();
  void cbEnforceAgentTransferClick();
  void edDescriptionChange();
  void dtResetTimeChange();
  void ValueChanged();
  void chbSendWarningIfInactiveClick();
  void edBusyForwardChange();
  void onCallbackKeyChange();
  void onCallbackTimeOutChange();
  // True when the key press is dropped: a typed character other than a digit.
  bool onCallbackTimeOutKeyPress(const QKeyEvent* e);
  void SetupActionFrames();
  void ConnectPromptControls();
  void ConnectRuleHandlers();
  void CheckForVisibilityAndPromptForCallBack();
  // Shows the group's failover delay; a node just chosen as "Default" takes this system's own.
  void UpdateFailoverDelay(bool nodeChosen = false);
  void SelectWavFileForQueMsg(int index);
  void SelectCustomPhrase(bool entry);
  // Writes the renamed references into the stored groups; the error's text when that fails, a
  // null text otherwise.
  QString StoreRenamedReferences(const QString& oldName, const QString& newName);

  bool VelmReadData();
  void FillGroupGrid();
  void FillMembers();
  void FillInboundNumbers();
  void FillCallRecording();
  void FillTemplateGrid();
  void UpdateTemplateGridActions();
  void GroupGridCurrentCellChanged();
  // Hides the warning line, refreshes the callback warning and the member controls, and explains
  // the current group's conflicts in the warning line.
  void GroupGridSelectionChanged();
  void ShowWarningInformation();
  void SomethingChanged();
  void OnServiceTypeChange();
  // The mediators' change callbacks.
  void OnGridChange();
  void OnWebChatChange();
  void OnAgentsChange();
  void OnAssocChange();
  void OnTemplatesChange();
  void ApplyEnablingRules();
  void EnableTabsByGroupType();
  // The rules by which controls follow other controls of the current group (see the .cpp).
  void UpdateDependentControls();
  // Sets the enabled state of the container's direct children (of theirs too when recursive);
  // without force a control is only ever disabled.
  void EnableDisablePanelControls(QWidget* container, bool enable, bool force, bool recursive);
  QWidget* RulePanel(QWidget* page) const;
  std::vector<QWidget*> RuleTabs() const;
  void EnableAllControls();
  void EnableDisableGeneralControls(bool enable);
  void DisableAllControls();
  static void setEnabledAll(std::initializer_list<QWidget*> controls, bool on);
  void UpdateDistributeControls();
  void updateSetLanguageToCallsControl();
  void EnableDisableMemberSettingsControls();
  void UpdateCHRadioGroups();
  void EnableDisableCHRControls();
  void UpdateLogoutAgentCheck();
  void UpdateQueRadioGroups();
  void EnableCustomPhraseControls();
  void EnableWhileInQueControls();
  void UpdateQuitQueOptionsGroup(bool force);
  void UpdateCRControls();
  void UpdateInboundControls();
  void UpdateNumberAssociationsControls();
  void UpdateGeneralControls();
  void EnableDisableFailoverDelay();
  void EnableDisableWebChatHandlingControls();
  void EnableDisableWebChatQueueControls();
  void EnableDisableRCControls();
  void UpdateAgentsControls();
  void DeleteUnreferencedAgents();
  void SaveLastGridPos();
  void ExternalServiceChange(qintptr lParam);
public:
  // Another administrator's committed changes (the notification as the server sent it).
  void DispatchExternalChanges(const TAdminUINotification* n);
  void HandleUserChangeNotification();
  void DispatchReconnect();
  // Whether members were added, removed or changed since the last read.
  bool HasMemberEdits() const;

private:
  void HandleExtSystemServiceNotification(const TAdminUINotification& n);
  void WriteSettings();
  void FillLanguages();
  std::vector<TGridSortColumn>* GridSort(const QWidget* grid);
  const std::vector<TGridSortColumn>* GridSort(const QWidget* grid) const;
  void RefillSortedGrid(QWidget* grid);
  void ShowHideGroupControls(bool applyFilter);
  void FillGroupFilterCombo(QComboBox* combo, const QString& key);
  void SaveSystemFilterID();
  void cbGroupSystemFilterChange();
  bool MatchesFilter(const QComboBox* combo, qint32 homeSystem) const;

  // Settings to controls and back.
  void UpdateGeneralTab(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void UpdateCHTab(KDB_Acd::TACDGroup* g);
  void UpdateQueTab(KDB_Acd::TACDGroup* g);
  void UpdateCRTab(KDB_Acd::TACDGroup* g);
  void UpdateNumberAssocTab(KDB_Acd::TACDGroup* g);
  void UpdateVelmGroupTab(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void UpdateWebchatGeneralTab(KDB_Acd::TACDGroup* g);
  void UpdateWebchatCHTab(KDB_Acd::TACDGroup* g);
  void UpdateWebchatQueueTab(KDB_Acd::TACDGroup* g);
  void UpdateReturningCustomers(KDB_Acd::TACDGroup* g);
  void SaveGeneralTabToConfig(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveCHTabToConfig(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveQueTabToConfig(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveCRTab(KDB_Acd::TACDGroup* g);
  void SaveNumberAssocTab(KDB_Acd::TACDGroup* g);
  void SaveVelmGroupTabToConfig(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveMembersTab(TVelmSystemService* s);
  void SaveWebchatGeneralTab(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveWebchatCHTab(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveWebchatQueueTab(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveReturningCustomers(KDB_Acd::TACDGroup* g);
  void UpdateStatisticsSettings(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void SaveStatisticsSettings(TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void cbStatAllClick();
  void cbStatOtherClick();

  // Validation (ACDConfigChecks.cpp).
  static bool IsNameReserved(const QString& name);
  static bool IsAnnounceAndQuitEnabled(const TVelmSystemService* s, const KDB_Acd::TACDGroup* g);
  static bool CheckDuplicateDigitsInQuitQueue(const KDB_Acd::TACDGroup& g);
  void CheckGroup(int row, TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void CheckDestFields(int row, TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void CheckWavFileFields(int row, KDB_Acd::TACDGroup* g);
  void CheckMiscFields(int row, KDB_Acd::TACDGroup* g);
  void ValidateDIDs(int row, TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void CheckDIDDups(int row, TVelmSystemService* s);
  void ValidateTemplates(int row, KDB_Acd::TACDGroup* g);
  void CheckConflictsWithAA();
  void CheckNumberAssoc(int row, TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  void ValidateExtensions(int row, TVelmSystemService* s, KDB_Acd::TACDGroup* g);
  bool CheckSystemServiceFields();
  void CheckFaxGroups(int row, TVelmSystemService* s);
  bool CheckAllFXOGroupsAssigned();
  void FindAndFocusControl(QWidget* control);

  // Storing (ACDConfigApply.cpp).
  bool StoreAll();
  void SendServiceChanges();

  std::unique_ptr<KDB_Acd::TVelmACDConfig> FACDConfig;
  std::unique_ptr<TVelmSystemServiceList> FEditedServices;
  // The services as read, to tell which ones this window changed.
  std::unique_ptr<TVelmSystemServiceList> FReadServices;
  TAgentAssignmentList FAgentAssignments;
  TAgentAssignmentList FDeletedAssignments;
  // The DIDs and extensions of the services, users and locations, built once at the start of
  // every validation (they point into the lists of that moment).
  TDIDIndex FSysDIDIndex, FUserDIDIndex, FLocationDIDIndex;
  TUniqueStringIndex FSysExtIndex, FUserExtIndex;
  std::unique_ptr<TConflictList> SSConflictList;
  std::unique_ptr<TMsgList> FMsgList;
  // The mirroring flags as read, by service.
  std::map<const TVelmSystemService*, bool> FReadMirroring;
  std::unique_ptr<TMsgItem> CurMsgItem;
  std::vector<std::unique_ptr<TT2SpeechFile>> FTTSFiles;
  std::unique_ptr<QTemporaryDir> FPromptDir;
  std::vector<TVelmSystemService*> FRows;
  // The rows of the member and non-member grids.
  std::unique_ptr<callgroups::TAgentsMediator> FAgentsMediator;
  std::unique_ptr<callgroups::TUsersMediator> FUsersMediator;
  friend class acdconfiggrids::TAssociationsMediator;
  friend class acdconfiggrids::TCallRecordingMediator;
  friend class acdconfiggrids::TTemplatesMediator;
  friend class acdconfiggrids::TACDMediator;
  friend class acdconfiggrids::TMembersGridMediator;
  friend class acdconfiggrids::TNonMembersGridMediator;
  std::unique_ptr<VelmGrid::TVedavoGridMediator> FAssociationsMediator, FCallRecordingMediator, FTemplatesMediator, FACDMediator,
      FMembersGridMediator, FNonMembersGridMediator;
  bool FUpdatingAgentsControls = false;
  // The group list's current row, -1 without one.
  int CurrentGroupRow() const;
  int SortColumnOfTag(const QWidget* grid, int tag) const;
  TVelmSystemService* FLastGroup = nullptr;
  int FLastACDTab = 0;
  // The call-handling dividers that "Forward all calls" makes useless while it is on.
  std::vector<QWidget*> FNotForwardedDividers;
  QString FOldGridPos;
  bool FIsModified = false;
  bool FInternalChanges = false;
  // Set while Apply stores and reads back: change notices of that time are this window's own.
  bool FStoring = false;
  // While a dialog of one of the window's handlers is open, the reloads that would free the
  // services and call-group records the handler holds wait; they run once the handler is done.
  // The notices live only during their send: held as copies.
  int FHoldDepth = 0;
  bool FHeldServiceChange = false;
  bool FHeldReconnect = false;
  std::vector<std::shared_ptr<TAdminUINotification>> FHeldChanges;
  class THoldScope {
  public:
    explicit THoldScope(TfrmACDConfig& w) : FWindow(w) { ++FWindow.FHoldDepth; }
    ~THoldScope();
    THoldScope(const THoldScope&) = delete;
    THoldScope& operator=(const THoldScope&) = delete;

  private:
    TfrmACDConfig& FWindow;
  };
  void ReleaseHeldChanges();
  void CleanupTempWavFiles();
  // Every member's user and service object again from the current lists (none when gone).
  void RelinkAssignments();
  // A group was shown with "Keep Language on Transfers" that its "CALL LANGUAGE" rules out: the box
  // was unchecked, and the window stays modified until Apply stores that or the data is read again.
  bool FKeptLanguageDropped = false;
  bool FGroupMember = false;
  std::vector<std::pair<int, QString>> FGroupMembers;
  std::vector<TGridSortColumn> FGroupSort, FMemberSort, FNonMemberSort, FRecordingSort, FInboundSort;
  // The rows of the call-recording grid, and the inbound numbers' list positions by grid row.
  std::vector<TAgentAssignment*> FRecordingRows;
  std::vector<int> FInboundRows;
  // What the returning-customer spins showed when filled: a duration is rewritten only when its
  // spin was changed.
  int FShownMemoryHours = -1;
  int FShownRepeatMinutes = -1;
  QTime FShownResetTime;
  int FShownCADInbound = -1;
  int FShownCADOutbound = -1;
};
