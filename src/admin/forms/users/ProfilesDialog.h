// The profiles dialog: administrator, user, paging and call-recording profiles edited on ghost
// copies of the users window's lists, merged back on OK.
#pragma once

#include "core/MessageDlg.h"

#include <QCheckBox>

#include <array>
#include <functional>
#include <memory>

#include "common/VelmTypes.h"

class QAction;
class QHeaderView;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QWidget;
class TAdminRightsMediator;
class TUserProfilePages;
class TGeneralProfile;
class TGeneralProfileList;
class TVelmAdminProfile;
class TVelmAdminProfiles;
class TVelmCallRecProfile;
class TVelmCallRecProfileList;
class TVelmPagingProfile;
class TVelmPagingProfileList;
class TVelmUser;
class TVelmUserList;
class TVelmUserProfile;
class TVelmUserProfileList;
struct TAdminUINotification;
namespace VelmGrid {
class TVedavoGrid;
}

enum TPagingBoolKind { pbkIsMember = 0, pbkCanPage = 1 };

// A box of a paging-group row: whether the profile receives pages from the group or may page it.
class TPagingCheckBox : public QCheckBox {
public:
  TPagingCheckBox(TPagingBoolKind kind, const DB_ID& id, QWidget* parent) : QCheckBox(parent), Kind(kind), ID(id) {}
  TPagingBoolKind Kind;
  DB_ID ID;
};

class TFlexibleHintWindow;

class TdlgAdminUserOperProfiles : public TVelmDialog {
  Q_OBJECT
public:
  // The kinds with a profile pending in the controls.
  enum TKind : int { pkUser = 0, pkPaging = 1, pkCallRec = 2 };

  explicit TdlgAdminUserOperProfiles(QWidget* parent = nullptr);
  ~TdlgAdminUserOperProfiles() override;

  // The users window's copies; the dialog edits ghost copies of the profile lists.
  void InitDialog(TVelmUserList* linkedUsers, TVelmUser* currentUser, TVelmAdminProfiles* admProfiles,
                  TVelmUserProfileList* usrProfiles, TVelmPagingProfileList* pagingProfiles,
                  TVelmCallRecProfileList* callRecProfiles);
  // Another administrator's change while the dialog is open.
  void ProcessExternalChanges(const TAdminUINotification* notification, bool alreadyChanged);
  bool ChangesMerged = false;

  TVelmAdminProfile* CurrentAdminProfile() const;
  void SetCurrentAdminProfile(TVelmAdminProfile* profile);
  int CurrentIndex(TKind kind) const { return FState[kind].Current; }
  void SetCurrentIndex(TKind kind, int index);
  // The profile at a list position, while it is still in the ghost list.
  TGeneralProfile* ProfileAt(TKind kind, int index) const;
  TGeneralProfile* CurrentProfile(TKind kind) const { return ProfileAt(kind, FState[kind].Current); }
  bool ProfileAdded(TKind kind) const { return FState[kind].Added; }
  bool ProfileEdited(TKind kind) const { return FState[kind].Edited; }
  TVelmAdminProfiles* GAdminProfiles() const { return FGAdmin.get(); }
  TVelmUserProfileList* GUsersProfiles() const { return FGUsers.get(); }
  TVelmPagingProfileList* GPagingProfiles() const { return FGPaging.get(); }
  TVelmCallRecProfileList* GCallRecProfiles() const { return FGCallRec.get(); }
  TAdminRightsMediator* Mediator() const { return FMediator.get(); }

  // The name box: false when cancelled. Replaceable for tests.
  std::function<bool(const QString& proposed, QString& name)> GetEditName;

  QTabWidget* pcProfiles;
  QWidget *tshUsers, *tshAdmin, *tshPagingGroups, *tshCallRec;
  QListWidget *lbUserProfileNames = nullptr, *lbAdminProfileNames = nullptr, *lbPagingProfileNames = nullptr,
              *lbCallRecProfileNames = nullptr;
  QWidget *pnlUserProfileSettings, *pnlAdminProfileSettings, *pnlPagingProfileSettings, *pnlCallRecProfileSettings;
  VelmGrid::TVedavoGrid* pvgAdminRights;
  QHeaderView* HeaderControl1;
  QScrollArea* sbPGAssigns;
  QCheckBox *chbRequirevalidation, *chbPageBusyPhones;
  QSpinBox* seMaxAnnounceLen;
  QCheckBox *chbCallRecOnDemand, *chbAutoCallRec, *chbManagePersonal, *chbManageGroup, *chbManageEmergency,
      *chbPlayPersonal, *chbPlayGroup, *chbPlayEmergency, *cbCanAutoRecPause, *cbCanDemandRecPause;
  TUserProfilePages* pcUserSettings;
  QPushButton *BitBtn1, *BitBtn2, *btnHelp;
  QAction *aAdmNew, *aAdmDelete, *aAdmRename, *aAdmCopy;
  QAction *aUserNew, *aUserDelete, *aUserRename, *aUserCopy;
  QAction *aPagingNew, *aPagingDelete, *aPagingRename, *aPagingCopy;
  QAction *aCallRecNew, *aCallRecDelete, *aCallRecRename, *aCallRecCopy;
  QMenu *pmUser, *pmAdmin, *pmPaging, *pmCallRec;

  void EnDisableControls();
  // Saves the pending edits of a kind into its ghost list.
  void CheckForUnSavedProfiles(TKind kind, int index);

protected:
  void done(int result) override;
  // VELM_LANGUAGE_INSTALLED refills the language list.
  bool event(QEvent* e) override;
  // The profile lists' hints: a name cut off by the list's width is shown whole under the mouse.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  struct TKindState {
    bool Added = false;
    bool Edited = false;
    bool Mass = false;  // the dialog itself is filling the controls
    int Last = -1;
    int Current = -1;
  };
  QListWidget* ListOf(TKind kind) const;
  TGeneralProfileList* GhostOf(TKind kind) const;
  void FillList(QListWidget* list, TGeneralProfileList* ghost, bool domesticOnly);
  void ShowProfile(TKind kind, TGeneralProfile* profile);
  void ClearControls(TKind kind);
  void ReadBack(TKind kind, TGeneralProfile& profile);
  void MarkEdited(TKind kind);
  bool NameTaken(TGeneralProfileList* ghost, const QString& name, const TGeneralProfile* except, bool skipAlien) const;
  bool AskName(const QString& proposed, QString& name);
  void ActionNew(TKind kind, bool copy);
  void ActionRename(TKind kind);
  void ActionDelete(TKind kind);
  void AdminNew(bool copy);
  void AdminRename();
  void AdminDelete();
  void FillPagingRows();
  void CallRecBoxChanged(QCheckBox* box);
  bool AnyGhostChanged() const;
  void SaveAllPending();

  std::array<TKindState, 3> FState;
  std::unique_ptr<TAdminRightsMediator> FMediator;
  std::unique_ptr<TVelmAdminProfiles> FGAdmin;
  std::unique_ptr<TVelmUserProfileList> FGUsers;
  std::unique_ptr<TVelmPagingProfileList> FGPaging;
  std::unique_ptr<TVelmCallRecProfileList> FGCallRec;
  TVelmAdminProfiles* OrigAdminProfiles = nullptr;
  TVelmUserProfileList* OrigUsersProfiles = nullptr;
  TVelmPagingProfileList* OrigPagingProfiles = nullptr;
  TVelmCallRecProfileList* OrigCallRecProfiles = nullptr;
  TVelmUserList* LinkedUsers = nullptr;
  // The profile whose values a pending user-profile copy takes; none for a new one.
  TVelmUserProfile* FUserCopySource = nullptr;
  std::vector<TPagingCheckBox*> FPagingBoxes;
  TFlexibleHintWindow* FListBoxHintWindow = nullptr;  // one for the four lists, owned by the first
};
