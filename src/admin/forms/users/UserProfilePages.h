// The settings of one user profile on seven sub-pages of the profiles dialog's "Users" page:
// profile to controls, controls to profile, the values of a new profile and the checks at OK.
#pragma once

#include <QTabWidget>

#include <functional>
#include <vector>

#include "core/ServerRecords.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TVelmUserProfile;
namespace VelmGrid {
class TErrorList;
}
class TVelmUserProfileList;
class TframeUsrProfileRestrictions;

class TVelmUser;

// The call handling rules editor, reached through the window registry (the call-rules area
// registers it): the rules of a user, or of the profile itself without one; true when closed with
// OK, the edited rules then being the owner's. False, opening nothing, when it is not registered.
bool CallRulesEditorRegistered();
bool EditCallRulesThroughRegistry(QWidget* owner, TVelmUser* user, TVelmUserProfile* profile, bool editable,
                                  bool ownerIsUser);

// The conference lengths, index = TMaxConfLenId.
struct TMaxConfLenRec {
  const char* Text;
  int Minutes;
};
inline constexpr int kMaxConfLenCount = 12;
extern const TMaxConfLenRec MaxConfLenRecs[kMaxConfLenCount];
int MaxConfLenToId(int minutes);
int IdToMaxConfLen(int id);

// The message of the first user profile (list order, neither deleted nor alien) that fails the
// checks at OK; empty when all pass. `playlistExists` answers for a non-empty name.
QString UserProfilesFirstError(const TVelmUserProfileList& profiles,
                               const std::function<bool(const QString&)>& playlistExists);

class TUserProfilePages : public QTabWidget {
public:
  explicit TUserProfilePages(QWidget* parent = nullptr);

  void ShowUserProfileInDialog(const TVelmUserProfile& profile);
  // Everything but the history period and the mirror flag, which their controls write at once.
  void GetUserValuesFromDialog(TVelmUserProfile& profile);
  void UserClearAll();
  // Another administrator changed the call-attached-data templates: both lists are filled again
  // and show the remembered selection.
  void RefillTemplates();
  // Raises std::logic_error with the first failing profile's message.
  static void CheckUserProfilesForErrors(const TVelmUserProfileList& profiles);

  // The dialog's mass-change guard, the profile shown (null while a new one is pending or none),
  // and the edit mark.
  std::function<bool()> Guard;
  std::function<TVelmUserProfile*()> Current;
  std::function<void()> OnEdit;
  // The system's client files of an area (46 layout, 47 settings) and their deletion by name
  // (false when the system refused). Replaceable for tests.
  std::function<QStringList(int area)> ListClientFiles;
  std::function<bool(int area, const QString& name)> DeleteClientFile;
  // Whether the system's messaging gateway setting is on; whether the dial plan sends DIDs as
  // caller id; the call handling rules editor of a profile (true when closed with OK, the rules
  // then being the profile's). Replaceable for tests.
  std::function<bool()> MessagingGatewayOn;
  std::function<bool()> SendDIDasCLIVisible;
  std::function<bool(TVelmUserProfile& profile, bool editable)> EditRules;
  // The template set last chosen or shown.
  TCustomCADTemplateSet RememberedTemplates{};
  // Client files whose deletion was confirmed; they are deleted at OK.
  struct TPendingDelete {
    int Area;
    QString Name;
  };
  std::vector<TPendingDelete> PendingFileDeletes;
  // Deletes the confirmed files; the message of the first refusal, empty when all went.
  QString DeletePendingFiles();
  // The system's lists: languages, playlists, client files, gateways, failover and templates.
  void FillLists();
  // A language pack was installed: the language list anew, the shown language kept by its value.
  void RefillLanguages();

  // "&General".
  QWidget* tsGeneral;
  QLineEdit* meDefaultPassword;
  QSpinBox *seMinimunLength, *sePasswordExpires, *seDirectPickupGrp;
  QCheckBox *chbPwd_NotEqToExtension, *chbPwd_NoRepeatedDigits, *chbPwd_DigitsOnly;
  QComboBox *cbLanguage, *cbMusicOnHold;
  QCheckBox *chbEnableVoiceMail, *chbCanRegUnmanDev, *chbEnableVelmIEUsage, *chbCanReturnCallsFromVM, *chbEnableIM,
      *chbDirectPickMember, *chbSendDIDasCLI, *chbCanViewParkedCalls, *chbUMviaMSExchange, *chbAllow2SpecLoc,
      *chbCL4VMPrompts, *chbEnableMobileAccess, *chbEnableVelmIEVideo, *chbAllowPresenceControl, *chbCRMUserAccess,
      *chbDesktopIntegration;
  QPushButton* btRegenerate;
  // "C&lient Settings".
  QWidget* tsClientSettings;
  QCheckBox* chbUseClientSettings;
  QComboBox *cbVelmIELayoutFile, *cbVelmIESettingsFile;
  QCheckBox *chbVelmIELayoutLocked, *chbVelmIESettingsLocked;
  QPushButton *btnDeleteVelmIELayoutFile, *btnDeleteVelmIESettingsFile;
  QLabel *lblLayoutFile, *lblSettingsFile, *lblPresence, *lblRing;
  QLineEdit* eZidaZerizozServer;
  QGroupBox *gbCallGroups, *gbCallerId, *rgBindingPolicyType, *rgSessionControlType;
  QButtonGroup *bgBinding, *bgSession;
  QCheckBox *chbACDNAOnUserActive, *chbNotAvailable, *chbBusy, *chbAtLunch, *chbInMeeting, *chbBeRightBack,
      *chbAppearOffline, *chbHomePhone, *chbCellPhone, *chbUseCID4ExternalCalls, *chbUseCID4InternalCalls;
  // "Call Restric&tion".
  QWidget* tsCallRestriction;
  TframeUsrProfileRestrictions* frameRestrictions;
  // "&External Messaging".
  QWidget* tsExternalMessaging;
  QCheckBox* cbEMPSEnabled;
  QGroupBox* gbAllowedGateways;
  QListWidget* clbAllowedGateways;
  VelmGrid::TErrorList* elExternalMessaging;
  // "Velm&network".
  QWidget* tsVelmnetwork;
  QComboBox *cbFailoverNode, *cbFailoverTimeout;
  QLabel* lblFailoverTimeout;
  QCheckBox *chbFailoverNodeUrl, *cbMirror;
  QLineEdit* edFailoverNodeUrl;
  // "&Misc".
  QWidget* tsMisc;
  QPushButton* btnEditRules;
  QCheckBox *chbPersonalCHRAllow, *chbPersonalCHRFirst, *chbSoftphoneEnabled, *chbAllowUserAndAgentStatusControl,
      *chbAllowCallForwardingControl, *chbAllowBinding, *cbCanMonitor, *cbCanBeMonitored;
  QLabel* lblSoftphoneDSCP;
  QSpinBox* velmseSoftphoneDSCP;
  QComboBox *cbInboundTemplate, *cbOutboundTemplate;
  QLineEdit* edIMDuringPeriod;
  // "Audio Con&ferencing".
  QWidget* tsConferencing;
  QCheckBox *chbConfManager, *chbCanUseConfSystem, *chbConfRecord, *chbUseConfDID;
  QComboBox* cbMaxConfLen;
  QSpinBox* seMaxConfMembers;

  // The dependent enabling rules.
  void VoiceMailRule();
  void ClientUsageRule();
  void PickupRule();
  void PersonalRulesRule();
  void SoftphoneRule();
  void ExternalMessagingRule();
  void ConferencingRule();
  void EnDisableClientSettingsControls();
  void EnDisableFailoverControls();
  void UpdateDefaultFailoverNodeUrl();
  void FillVelmIEFileComboBox(int area, QComboBox* list);
  void FillGatewaysListBox();

private:
  bool Guarded() const { return FFilling || (Guard && Guard()); }
  QList<QCheckBox*> PresenceBoxes() const;
  void Edited();
  void Build();
  void VoiceMailClicked();
  void HistoryPeriodChanged();
  void DeleteClientFileClicked(int area, QComboBox* list);
  void RegenerateClicked();
  void EditRulesClicked();
  void TemplatesChanged();
  void FillTemplateLists();
  bool FFilling = false;
};
