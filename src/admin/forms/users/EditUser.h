// The user editor: one user of the users window's copy (or a template standing for several) edited
// in place, its conflicts on demand, its devices in the window's association copy, the unmanaged
// device password regenerated, the messaging-gateway account tested or registered.
#pragma once

#include "core/MessageDlg.h"

#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

#include "common/VelmTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TAgentAssignmentList;
class TConflictList;
class TGeneralProfileList;
class TVelmAdminProfiles;
class TVelmCallRecProfileList;
class TVelmCustomProperties;
class TVelmPagingProfileList;
class TVelmUser;
class TVelmUserDevAssList;
class TVelmUserList;
class TVelmUserProfileList;
struct TAdminUINotification;
namespace VelmGrid {
class TExtensionEdit;
class TPhoneEdit;
class TUtf8Edit;
}  // namespace VelmGrid

class TdlgEditUser : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgEditUser(QWidget* parent = nullptr);
  ~TdlgEditUser() override;

  // Keeps the caller's lists (none is owned), fills the choices and adds the custom rows.
  void CustomizeDlg(TVelmUser* user, TVelmCustomProperties* customProps, const QIcon& warning, const QIcon& error,
                    TVelmUserList* users, TVelmUserDevAssList* links, const TAgentAssignmentList* agents,
                    TConflictList* conflicts, TVelmCallRecProfileList* recProfiles,
                    TVelmPagingProfileList* pagingProfiles, TVelmAdminProfiles* adminProfiles,
                    TVelmUserProfileList* userProfiles);
  // The user's values into the controls, the enabling and the conflicts.
  void ShowUser();
  bool MultipleEdit() const { return FMultipleEdit; }
  void SetMultipleEdit(bool on) { FMultipleEdit = on; }
  bool DlgReadOnly() const { return FReadOnly; }
  void SetDlgReadOnly(bool on) { FReadOnly = on; }
  // The controls into a user (index entries moved first).
  void GetDataFromControls(TVelmUser& user);
  // Null for "User", the blank entry or no choice.
  DB_ID ReadDefaultRoleFromUI() const;
  DB_ID ReadAdminProfileFromUI() const;
  bool EMPSIdle() const { return FEMPSIdle; }
  TVelmUser* User() const { return FUser; }
  // "Chec&k": the controls into the user and its conflicts checked again.
  void CheckUser(bool tellWhenClean);
  QString UTC_EMPSStatus = QStringLiteral("Unknown status");

  // The warning questions (profile without voice mail, regenerate); the answer is a modal result.
  std::function<int(const QString&)> AskWarning;
  // Picks a device for "Assi&gn..."; false when none was chosen.
  std::function<bool(DB_ID& device, QString& uniqueId, QString& profile, QString& type)> PickDevice;

  QGroupBox *gbProperties, *gbProfiles, *gbAdditional, *gbDevices, *velmdEMPS, *gbConflicts;
  QLineEdit* edID;
  VelmGrid::TUtf8Edit* edFirstName;
  VelmGrid::TUtf8Edit* edLastName;
  VelmGrid::TUtf8Edit* edPseudonym;
  QLineEdit* edLogin;
  VelmGrid::TExtensionEdit* edExtension;
  QLineEdit *edPassword, *edConfirmPassword, *edPIN, *edConfirmPIN;
  QLineEdit* edDevPwd;
  QCheckBox* chbShowDevPwd;
  QPushButton* btRegenerate;
  VelmGrid::TExtensionEdit* edVoiceDID;
  VelmGrid::TExtensionEdit* edFaxDID;
  QLineEdit* edMSExchangeID;
  QLineEdit* edCallerID;
  QComboBox* cbDefaultRole;
  QCheckBox* chbLDAPAuth;
  std::vector<QLineEdit*> CustomEdits;
  QComboBox *cbProfile, *cbAdminProfile, *cbPagingProfile, *cbCallRecProfile;
  VelmGrid::TPhoneEdit *edHomePhone, *edCellPhone, *edFaxNumber;
  QLineEdit *edEMail, *edEMail2;
  QListWidget* lbDevices;
  QPushButton *btnAssign, *btnRemove;
  QLineEdit *edJLogin, *edJPassword1;
  QPushButton *btnLogin, *btnRegister;
  QLabel* lblMarquee;
  QListWidget* lbConflicts;
  QPushButton *btnOk, *btnCancel, *btnCheck, *btnHelp;

protected:
  bool event(QEvent* e) override;
  void done(int result) override;

private:
  void FillProfileCombo(QComboBox* combo, TGeneralProfileList* list, bool blankFirst);
  void FillDefaultRoles();
  void FillDevices();
  void FillConflicts();
  void EnableControls();
  void UpdateMessagingPanel();
  void UpdateDevicePwd();
  void UserProfileChosen();
  void Regenerate();
  void AssignDevice();
  void RemoveDevice();
  void EMPSRequest(bool registration);
  void EMPSDone(int kind, const struct TEMPSDone* result);
  void ExternalChange(const TAdminUINotification* n);
  void Restore();
  static DB_ID ComboId(const QComboBox* combo);
  static void SelectComboId(QComboBox* combo, const DB_ID& id);

  TVelmUser* FUser = nullptr;
  std::unique_ptr<TVelmUser> TempUser;
  bool FReadOnly = false;
  bool FMultipleEdit = false;
  TConflictList* OrigConflictList = nullptr;
  TVelmUserList* OrigUserList = nullptr;
  QIcon ErrorBitmap, WarningBitmap;
  int CustomPropCount = 0;
  TVelmUserProfileList* FUserProfiles = nullptr;
  TVelmAdminProfiles* FAdmProfiles = nullptr;
  TVelmPagingProfileList* FPagingProfiles = nullptr;
  TVelmCallRecProfileList* FCallRecProfiles = nullptr;
  TVelmUserDevAssList* FUserDevAssoc = nullptr;
  const TAgentAssignmentList* FAgentAssignments = nullptr;
  TVelmCustomProperties* FCustomProps = nullptr;
  bool FaxDIDEnabled = false;
  bool VoiceDIDEnabled = false;
  bool FEMPSIdle = true;
  bool FGuard = false;  // the controls are being filled
  DB_ID FShownProfile = NullDB_ID;
  std::vector<DB_ID> FDeviceIds;  // of lbDevices' rows
  QTimer* FMarqueeTimer = nullptr;
  int FMarqueeStep = 0;
};

// The editor while it is open (the users window reads it); null otherwise.
extern TdlgEditUser* dlgEditUser;

// What the editor lists of a user's conflicts, one line each (a kind once, with its detail where
// the kind has one), errors and warnings in the user's order; empty without conflicts.
QStringList UserConflictReasons(const TVelmUser& user);
