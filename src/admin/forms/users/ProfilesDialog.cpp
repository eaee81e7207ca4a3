/*
 * The four kinds of profile are edited on private copies, the ghost lists, which done merges into
 * the caller's lists on OK and drops on Cancel. InitDialog clones the lists and fills one list of
 * names per page, whose items carry pointers to the cloned profiles. User, paging and recording
 * pages share one mechanism: FState tells which row is current and whether it is edited or newly
 * added, and CheckForUnSavedProfiles writes the controls back before another row is shown.
 * Administrator profiles go through FMediator and the rights grid instead. The Mass flag marks
 * changes made by code, so that signal handlers do not take them for the user's.
 */
#include "core/ServerRecords.h"
#include "forms/users/ProfilesDialog.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/FlexHintsUtils.h"
#include "core/Help.h"
#include "core/CallRecProfiles.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/VelmConnection.h"
#include "core/PagingGroups.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "forms/users/AdminRights.h"
#include "forms/users/UserFrames.h"
#include "grid/DisplayControls.h"
#include "forms/users/UserProfilePages.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"

namespace profiles_dialog_detail {

// The limit applies in the name box, in AskName and again in ReadBack, so a longer text is cut the
// same way wherever it comes from.
constexpr int kNameMax = 31;
constexpr int kItemObject = Qt::UserRole + 1;

// Null for a null item and also for an item without stored data, which is how a newly added row
// looks until its profile object exists.
TGeneralProfile* ItemProfile(const QListWidgetItem* item) {
  return item ? reinterpret_cast<TGeneralProfile*>(item->data(kItemObject).value<quintptr>()) : nullptr;
}
void SetItemProfile(QListWidgetItem* item, TGeneralProfile* p) { item->setData(kItemObject, quintptr(p)); }

// The copy a dialog edits: every profile not marked deleted, and the fake-id counter.
void CloneForGhost(const TGeneralProfileList& from, TGeneralProfileList& to) {
  to.Clear();
  to.FLastFakeId = from.FLastFakeId;
  // The clones keep the caller's profiles untouched until the merge, so Cancel has nothing to undo
  // there.
  for (int i = 0; i < from.Count(); ++i)
    if (from.Profiles(i)->InternalObjectState() != iosDeleted) to.Add(from.Profiles(i)->Copy());
}

// Compares addresses and never reads through p, so a pointer kept in a list item can be tested
// even when its profile is gone.
bool InGhost(const TGeneralProfileList* ghost, const TGeneralProfile* p) {
  if (!ghost || !p) return false;
  for (int i = 0; i < ghost->Count(); ++i)
    if (ghost->Profiles(i) == p) return true;
  return false;
}

// Indexed by TKind, so the order has to stay user, paging, recording.
const char* const kDuplicate[] = {"Duplicate User Profile name : \"%1\"", "Duplicate Paging Profile name : \"%1\"",
                                  "Duplicate Recording Profile name : \"%1\""};

}  // namespace profiles_dialog_detail

// Builds the controls and wires the signals; the profiles come later with InitDialog. The order
// matters at the end, where the paging rows and the user pages are filled into containers created
// further up.
TdlgAdminUserOperProfiles::TdlgAdminUserOperProfiles(QWidget* parent) : TVelmDialog(parent) {
  namespace D = profiles_dialog_detail;
  setObjectName(QStringLiteral("dlgAdminUserOperProfiles"));
  setWindowTitle(QStringLiteral("Profiles"));
  auto* outer = new QVBoxLayout(this);
  pcProfiles = new QTabWidget(this);
  pcProfiles->setObjectName(QStringLiteral("pcProfiles"));
  outer->addWidget(pcProfiles, 1);

  // One page: the names on the left with their pop-up menu, the settings on the right.
  auto page = [&](const char* name, const char* listName, const char* panelName, QListWidget*& list, QWidget*& panel) {
    auto* w = new QWidget(pcProfiles);
    w->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(w);
    list = new QListWidget(w);
    list->setObjectName(QString::fromLatin1(listName));
    list->setFixedWidth(170);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setMouseTracking(true);
    // A list receives its mouse events through the viewport, so the filter goes there and
    // eventFilter compares with the viewport, not with the list.
    list->viewport()->installEventFilter(this);
    panel = new QWidget(w);
    panel->setObjectName(QString::fromLatin1(panelName));
    row->addWidget(list);
    row->addWidget(panel, 1);
    return w;
  };
  tshUsers = page("tshUsers", "lbUserProfileNames", "pnlUserProfileSettings", lbUserProfileNames, pnlUserProfileSettings);
  tshAdmin = page("tshAdmin", "lbAdminProfileNames", "pnlAdminProfileSettings", lbAdminProfileNames, pnlAdminProfileSettings);
  tshPagingGroups = page("tshPagingGroups", "lbPagingProfileNames", "pnlPagingProfileSettings", lbPagingProfileNames,
                         pnlPagingProfileSettings);
  tshCallRec = page("tshCallRec", "lbCallRecProfileNames", "pnlCallRecProfileSettings", lbCallRecProfileNames,
                    pnlCallRecProfileSettings);

  // Administrators: the rights tree.
  {
    auto* l = new QVBoxLayout(pnlAdminProfileSettings);
    l->setContentsMargins(0, 0, 0, 0);
    pvgAdminRights = new VelmGrid::TVedavoGrid(pnlAdminProfileSettings);
    pvgAdminRights->setObjectName(QStringLiteral("pvgAdminRights"));
    TAdminRightsMediator::SetupGrid(pvgAdminRights);
    pvgAdminRights->SetOptionOn(VelmGrid::pvgEditing, true);
    l->addWidget(pvgAdminRights);
  }
  // Paging: the settings and one row per paging group.
  {
    auto* l = new QVBoxLayout(pnlPagingProfileSettings);
    chbRequirevalidation = new QCheckBox(QStringLiteral("Require &validation"), pnlPagingProfileSettings);
    chbRequirevalidation->setObjectName(QStringLiteral("chbRequirevalidation"));
    chbPageBusyPhones = new QCheckBox(QStringLiteral("Page pho&nes with active calls"), pnlPagingProfileSettings);
    chbPageBusyPhones->setObjectName(QStringLiteral("chbPageBusyPhones"));
    auto* len = new QHBoxLayout;
    auto* lenLabel = new QLabel(QStringLiteral("&Maximum paging announcement"), pnlPagingProfileSettings);
    seMaxAnnounceLen = new QSpinBox(pnlPagingProfileSettings);
    seMaxAnnounceLen->setObjectName(QStringLiteral("seMaxAnnounceLen"));
    seMaxAnnounceLen->setRange(0, 999);
    lenLabel->setBuddy(seMaxAnnounceLen);
    len->addWidget(lenLabel);
    len->addWidget(seMaxAnnounceLen);
    len->addWidget(new QLabel(QStringLiteral("s"), pnlPagingProfileSettings));
    len->addStretch(1);
    HeaderControl1 = new QHeaderView(Qt::Horizontal, pnlPagingProfileSettings);
    HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
    auto* model = new QStandardItemModel(0, 3, HeaderControl1);
    model->setHorizontalHeaderLabels({QStringLiteral("Paging group"), QStringLiteral("Receive Pages"), QStringLiteral("Can page")});
    HeaderControl1->setModel(model);
    HeaderControl1->setFixedHeight(22);
    const int widths[] = {146, 90, 70};
    for (int i = 0; i < 3; ++i) HeaderControl1->resizeSection(i, widths[i]);
    // Makes the columns fixed for the user: a drag is answered by setting the widths again. The
    // blocker is needed because resizeSection emits sectionResized and would call this handler
    // again.
    connect(HeaderControl1, &QHeaderView::sectionResized, this, [this](int, int, int) {
      const QSignalBlocker block(HeaderControl1);
      const int reset[] = {146, 70, 70};
      for (int i = 0; i < 3; ++i) HeaderControl1->resizeSection(i, reset[i]);
    });
    sbPGAssigns = new QScrollArea(pnlPagingProfileSettings);
    sbPGAssigns->setObjectName(QStringLiteral("sbPGAssigns"));
    sbPGAssigns->setWidget(new QWidget);
    // With automatic resizing off, the inner widget keeps the size that FillPagingRows gives it,
    // and that size decides how far the area scrolls.
    sbPGAssigns->setWidgetResizable(false);
    l->addWidget(chbRequirevalidation);
    l->addWidget(chbPageBusyPhones);
    l->addLayout(len);
    l->addWidget(HeaderControl1);
    l->addWidget(sbPGAssigns, 1);
    // valueChanged also comes when code sets the value. ShowProfile and ClearControls raise Mass
    // around that, so MarkEdited ignores it.
    connect(seMaxAnnounceLen, &QSpinBox::valueChanged, this, [this] { MarkEdited(pkPaging); });
  }
  // Recording.
  {
    auto* l = new QVBoxLayout(pnlCallRecProfileSettings);
    auto box = [&](QWidget* parentBox, const char* name, const char* caption) {
      auto* b = new QCheckBox(QString::fromLatin1(caption), parentBox);
      b->setObjectName(QString::fromLatin1(name));
      return b;
    };
    auto* personal = new QGroupBox(QStringLiteral("Personal calls"), pnlCallRecProfileSettings);
    auto* pl = new QVBoxLayout(personal);
    chbCallRecOnDemand = box(personal, "chbCallRecOnDemand", "Call recording on &demand");
    chbAutoCallRec = box(personal, "chbAutoCallRec", "Au&tomatic call recording");
    cbCanAutoRecPause = box(personal, "cbCanAutoRecPause", "Can Pause Automatic Call Recording");
    cbCanDemandRecPause = box(personal, "cbCanDemandRecPause", "Can Pause On Demand Call Recording");
    // The box is hidden but still takes part: ShowProfile loads its bit and ReadBack stores it, so
    // editing a profile keeps a setting the user cannot see.
    cbCanDemandRecPause->hide();
    for (QCheckBox* b : {chbCallRecOnDemand, chbAutoCallRec, cbCanAutoRecPause, cbCanDemandRecPause}) pl->addWidget(b);
    auto* access = new QGroupBox(QStringLiteral("Recording access"), pnlCallRecProfileSettings);
    auto* al = new QHBoxLayout(access);
    auto* play = new QGroupBox(QStringLiteral(" P&lay recordings "), access);
    auto* playL = new QVBoxLayout(play);
    chbPlayPersonal = box(play, "chbPlayPersonal", "All per&sonal recordings");
    chbPlayGroup = box(play, "chbPlayGroup", "All operator and ACD group record&ings");
    chbPlayEmergency = box(play, "chbPlayEmergency", "All emergenc&y recordings");
    for (QCheckBox* b : {chbPlayPersonal, chbPlayGroup, chbPlayEmergency}) playL->addWidget(b);
    auto* manage = new QGroupBox(QStringLiteral(" &Manage recordings on Velm"), access);
    auto* manageL = new QVBoxLayout(manage);
    chbManagePersonal = box(manage, "chbManagePersonal", "All p&ersonal recordings");
    chbManageGroup = box(manage, "chbManageGroup", "All operator and ACD &group recordings");
    chbManageEmergency = box(manage, "chbManageEmergency", "All emerge&ncy recordings");
    for (QCheckBox* b : {chbManagePersonal, chbManageGroup, chbManageEmergency}) manageL->addWidget(b);
    al->addWidget(play);
    al->addWidget(manage);
    l->addWidget(personal);
    l->addWidget(access);
    l->addStretch(1);
    // clicked is sent for the user's clicks and not for setChecked, so loading a profile raises no
    // edit here. The paging boxes use toggled and depend on Mass instead.
    for (QCheckBox* b : {chbCallRecOnDemand, chbAutoCallRec, cbCanAutoRecPause, cbCanDemandRecPause, chbManagePersonal,
                         chbManageGroup, chbManageEmergency, chbPlayPersonal, chbPlayGroup, chbPlayEmergency})
      connect(b, &QCheckBox::clicked, this, [this, b] { CallRecBoxChanged(b); });
  }
  // Users: the seven setting pages.
  {
    auto* l = new QVBoxLayout(pnlUserProfileSettings);
    l->setContentsMargins(0, 0, 0, 0);
    pcUserSettings = new TUserProfilePages(pnlUserProfileSettings);
    // The user pages reach the dialog's state through these callbacks. Current gives null while a
    // new row is unsaved, because no profile object belongs to that row yet.
    pcUserSettings->Guard = [this] { return FState[pkUser].Mass; };
    pcUserSettings->Current = [this]() -> TVelmUserProfile* {
      return FState[pkUser].Added ? nullptr : static_cast<TVelmUserProfile*>(CurrentProfile(pkUser));
    };
    pcUserSettings->OnEdit = [this] { MarkEdited(pkUser); };
    l->addWidget(pcUserSettings);
  }

  pcProfiles->addTab(tshUsers, QStringLiteral("&Users"));
  pcProfiles->addTab(tshAdmin, QStringLiteral("&Administrators"));
  pcProfiles->addTab(tshPagingGroups, QStringLiteral("&Paging"));
  pcProfiles->addTab(tshCallRec, QStringLiteral("&Recording"));

  auto buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  // The users window's topic covers its profiles.
  setProperty("HelpContext", TdmHelp::HelpContextMap().value(QStringLiteral("TfrmUsers")));
  for (QPushButton* b : {BitBtn1, BitBtn2, btnHelp}) buttons->addWidget(b);
  outer->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The four action sets with their menus.
  auto actions = [&](const char* prefix, QListWidget* list, QMenu*& menu, QAction*& aNew, QAction*& aDelete,
                     QAction*& aRename, QAction*& aCopy) {
    auto make = [&](const char* what, const char* caption, const QKeySequence& key) {
      auto* a = new QAction(QString::fromLatin1(caption), this);
      a->setObjectName(QStringLiteral("a%1%2").arg(QLatin1String(prefix), QLatin1String(what)));
      a->setShortcut(key);
      // The four lists use the same keys, so each shortcut works just while its own list has the
      // focus. A wider context would make Insert or Delete ambiguous between the pages.
      a->setShortcutContext(Qt::WidgetShortcut);
      list->addAction(a);
      return a;
    };
    aNew = make("New", "&New", QKeySequence(Qt::Key_Insert));
    aDelete = make("Delete", "&Delete", QKeySequence(Qt::Key_Delete));
    aRename = make("Rename", "&Rename", QKeySequence(QStringLiteral("Ctrl+R")));
    aCopy = make("Copy", "&Copy", QKeySequence(QStringLiteral("Ctrl+C")));
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pm%1").arg(QLatin1String(prefix)));
    menu->addActions({aNew, aDelete, aRename, aCopy});
    connect(list, &QWidget::customContextMenuRequested, this, [this, list, menu](const QPoint& p) {
      // Enabling is refreshed right before the menu appears, since copying a paging or recording
      // profile depends on the list's current row.
      EnDisableControls();
      menu->popup(list->mapToGlobal(p));
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [aRename] {
      if (aRename->isEnabled()) aRename->trigger();
    });
  };
  actions("Adm", lbAdminProfileNames, pmAdmin, aAdmNew, aAdmDelete, aAdmRename, aAdmCopy);
  actions("User", lbUserProfileNames, pmUser, aUserNew, aUserDelete, aUserRename, aUserCopy);
  actions("Paging", lbPagingProfileNames, pmPaging, aPagingNew, aPagingDelete, aPagingRename, aPagingCopy);
  actions("CallRec", lbCallRecProfileNames, pmCallRec, aCallRecNew, aCallRecDelete, aCallRecRename, aCallRecCopy);
  connect(aAdmNew, &QAction::triggered, this, [this] { AdminNew(false); });
  connect(aAdmCopy, &QAction::triggered, this, [this] { AdminNew(true); });
  connect(aAdmRename, &QAction::triggered, this, [this] { AdminRename(); });
  connect(aAdmDelete, &QAction::triggered, this, [this] { AdminDelete(); });
  // Rows follow TKind and columns are New, Copy, Rename, Delete; the loop below relies on both.
  // Administrator actions are connected separately because that page has no TKind.
  const std::array<std::array<QAction*, 4>, 3> kinds = {{{aUserNew, aUserCopy, aUserRename, aUserDelete},
                                                         {aPagingNew, aPagingCopy, aPagingRename, aPagingDelete},
                                                         {aCallRecNew, aCallRecCopy, aCallRecRename, aCallRecDelete}}};
  for (int k = 0; k < 3; ++k) {
    const TKind kind = TKind(k);
    connect(kinds[size_t(k)][0], &QAction::triggered, this, [this, kind] { ActionNew(kind, false); });
    connect(kinds[size_t(k)][1], &QAction::triggered, this, [this, kind] { ActionNew(kind, true); });
    connect(kinds[size_t(k)][2], &QAction::triggered, this, [this, kind] { ActionRename(kind); });
    connect(kinds[size_t(k)][3], &QAction::triggered, this, [this, kind] { ActionDelete(kind); });
    // Row changes made under Mass are ignored, otherwise SetCurrentIndex would be entered again
    // through its own setCurrentRow.
    connect(ListOf(kind), &QListWidget::currentRowChanged, this, [this, kind](int row) {
      if (!FState[kind].Mass) SetCurrentIndex(kind, row);
    });
  }
  connect(lbAdminProfileNames, &QListWidget::currentRowChanged, this, [this](int row) {
    // Administrators have no FState entry, so this list borrows the Mass flag of the user page;
    // InitDialog and AdminDelete raise it for that purpose.
    if (FState[pkUser].Mass) return;
    SetCurrentAdminProfile(
        static_cast<TVelmAdminProfile*>(D::ItemProfile(row >= 0 ? lbAdminProfileNames->item(row) : nullptr)));
  });

  // The name question is held as a callable, so another way of asking can be put in its place. It
  // returns false on cancel and then leaves the name alone.
  GetEditName = [this](const QString& proposed, QString& name) {
    VelmGrid::TdlgTextNameEdit dlg(this);
    dlg.setWindowTitle(QStringLiteral("Profile Name"));
    dlg.edTextName()->setMaxLength(D::kNameMax);
    dlg.edTextName()->setText(proposed);
    if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
    name = dlg.edTextName()->text();
    return true;
  };

  // Pages by the logged-in administrator's rights and the model.
  const bool users = HasViewRight(IPC_DBMgr::artCMNonAdminProfiles);
  pcProfiles->setTabVisible(pcProfiles->indexOf(tshAdmin), HasViewRight(IPC_DBMgr::artCMAdminAccounts));
  pcProfiles->setTabVisible(pcProfiles->indexOf(tshUsers), users);
  pcProfiles->setTabVisible(pcProfiles->indexOf(tshPagingGroups), users);
  pcProfiles->setTabVisible(pcProfiles->indexOf(tshCallRec), users && ThisModelHasCallRecording());
  // Opens the first page that is visible. When none is, the current index is left as it was.
  for (int i = 0; i < pcProfiles->count(); ++i)
    if (pcProfiles->isTabVisible(i)) {
      pcProfiles->setCurrentIndex(i);
      break;
    }
  FillPagingRows();
  pcUserSettings->FillLists();
  qtvcl::MessageBus::RegisterWindow(this);
}

// The mediator works on the grid and on FGAdmin through plain pointers. Resetting it in the
// destructor body ends it before any member is destroyed, whatever their order of declaration.
TdlgAdminUserOperProfiles::~TdlgAdminUserOperProfiles() { FMediator.reset(); }

QListWidget* TdlgAdminUserOperProfiles::ListOf(TKind kind) const {
  return kind == pkUser ? lbUserProfileNames : kind == pkPaging ? lbPagingProfileNames : lbCallRecProfileNames;
}

TGeneralProfileList* TdlgAdminUserOperProfiles::GhostOf(TKind kind) const {
  if (kind == pkUser) return FGUsers.get();
  if (kind == pkPaging) return FGPaging.get();
  return FGCallRec.get();
}

// Fills a list with sorted names, each item tied to its profile. Clearing can change the current
// row, so callers raise Mass around it. A null ghost leaves the list empty.
void TdlgAdminUserOperProfiles::FillList(QListWidget* list, TGeneralProfileList* ghost, bool domesticOnly) {
  list->clear();
  if (!ghost) return;
  QStringList names;
  std::vector<TGeneralProfile*> objects;
  ghost->AssignProfileNames(names, objects, domesticOnly);
  // By name without regard to case.
  std::vector<size_t> order(objects.size());
  // Row numbers are sorted instead of the names, which keeps the two parallel arrays matched: for
  // names b, A the order becomes 1, 0. Names equal but for case keep their list order.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return QString::compare(names[qsizetype(a)], names[qsizetype(b)], Qt::CaseInsensitive) < 0;
  });
  for (size_t i : order) {
    auto* item = new QListWidgetItem(names[qsizetype(i)]);
    profiles_dialog_detail::SetItemProfile(item, objects[i]);
    list->addItem(item);
  }
}

// Starts an editing session. Null lists give empty copies, row 0 is selected on each page, and the
// profiles of currentUser, if one is given, are selected afterwards. The caller's lists are kept
// by pointer and have to outlive the session, since done merges into them.
void TdlgAdminUserOperProfiles::InitDialog(TVelmUserList* linkedUsers, TVelmUser* currentUser,
                                           TVelmAdminProfiles* admProfiles, TVelmUserProfileList* usrProfiles,
                                           TVelmPagingProfileList* pagingProfiles,
                                           TVelmCallRecProfileList* callRecProfiles) {
  namespace D = profiles_dialog_detail;
  LinkedUsers = linkedUsers;
  OrigAdminProfiles = admProfiles;
  OrigUsersProfiles = usrProfiles;
  OrigPagingProfiles = pagingProfiles;
  OrigCallRecProfiles = callRecProfiles;
  FGAdmin = std::make_unique<TVelmAdminProfiles>();
  FGUsers = std::make_unique<TVelmUserProfileList>();
  FGPaging = std::make_unique<TVelmPagingProfileList>();
  FGCallRec = std::make_unique<TVelmCallRecProfileList>();
  if (admProfiles) D::CloneForGhost(*admProfiles, *FGAdmin);
  if (usrProfiles) D::CloneForGhost(*usrProfiles, *FGUsers);
  if (pagingProfiles) D::CloneForGhost(*pagingProfiles, *FGPaging);
  if (callRecProfiles) D::CloneForGhost(*callRecProfiles, *FGCallRec);
  // Mass is raised for the three kinds while the lists are refilled, so that no row change reaches
  // a handler with half-filled lists.
  for (auto& s : FState) s.Mass = true;
  FillList(lbAdminProfileNames, FGAdmin.get(), true);
  FillList(lbUserProfileNames, FGUsers.get(), true);
  FillList(lbPagingProfileNames, FGPaging.get(), true);
  // This list alone is filled without the domestic filter. An alien recording profile can
  // therefore be selected, but EnDisableControls keeps its settings and its Rename and Delete
  // disabled.
  FillList(lbCallRecProfileNames, FGCallRec.get(), false);
  for (auto& s : FState) s.Mass = false;
  FMediator = std::make_unique<TAdminRightsMediator>(pvgAdminRights, FGAdmin.get());
  if (lbAdminProfileNames->count() > 0) {
    lbAdminProfileNames->setCurrentRow(0);
    // Called explicitly because setCurrentRow sends no signal when row 0 is already current.
    SetCurrentAdminProfile(static_cast<TVelmAdminProfile*>(D::ItemProfile(lbAdminProfileNames->item(0))));
  }
  for (int k = 0; k < 3; ++k) {
    TKindState& s = FState[size_t(k)];
    s.Added = s.Edited = false;
    // With Current at -1, selecting row 0 counts as a change and shows the profile, and there is
    // no previous row to save.
    s.Current = s.Last = -1;
    if (GhostOf(TKind(k))->Count() > 0) SetCurrentIndex(TKind(k), 0);
  }
  if (currentUser) {
    // Searches by id among the listed rows. When the user's profile is not in the list, the
    // selection made above stays.
    auto select = [](QListWidget* list, const DB_ID& id, const std::function<void(int)>& choose) {
      for (int i = 0; i < list->count(); ++i)
        if (TGeneralProfile* p = profiles_dialog_detail::ItemProfile(list->item(i)); p && DB_IDCmp(p->ProfileId(), id) == 0) {
          choose(i);
          return;
        }
    };
    select(lbUserProfileNames, currentUser->ProfileID, [this](int i) { SetCurrentIndex(pkUser, i); });
    select(lbAdminProfileNames, currentUser->AdminProfileID, [this](int i) { lbAdminProfileNames->setCurrentRow(i); });
    select(lbPagingProfileNames, currentUser->PagingProfileID, [this](int i) { SetCurrentIndex(pkPaging, i); });
    select(lbCallRecProfileNames, currentUser->CallRecProfileID, [this](int i) { SetCurrentIndex(pkCallRec, i); });
  }
  EnDisableControls();
}

// The mediator is the one place that records which administrator profile is shown; null before
// InitDialog.
TVelmAdminProfile* TdlgAdminUserOperProfiles::CurrentAdminProfile() const {
  return FMediator ? FMediator->AdminProfile() : nullptr;
}

void TdlgAdminUserOperProfiles::SetCurrentAdminProfile(TVelmAdminProfile* profile) {
  if (FMediator) FMediator->SetAdminProfile(profile);
  EnDisableControls();
}

// Gives null for a row outside the list, for a new row without a profile and for a pointer that is
// no longer in the ghost list. Callers can use the result without further checks than null.
TGeneralProfile* TdlgAdminUserOperProfiles::ProfileAt(TKind kind, int index) const {
  QListWidget* list = ListOf(kind);
  if (index < 0 || index >= list->count()) return nullptr;
  TGeneralProfile* p = profiles_dialog_detail::ItemProfile(list->item(index));
  return profiles_dialog_detail::InGhost(GhostOf(kind), p) ? p : nullptr;
}

// The one path by which a row becomes current for the three kinds, whether the user or code
// selects it. The old row has to be saved before ShowProfile overwrites the controls: going from
// row 2 to row 4, the controls are first read into the profile of row 2.
void TdlgAdminUserOperProfiles::SetCurrentIndex(TKind kind, int index) {
  TKindState& s = FState[kind];
  if (index == s.Current) return;
  s.Last = s.Current;
  CheckForUnSavedProfiles(kind, s.Last);
  QListWidget* list = ListOf(kind);
  if (list->currentRow() != index) {
    // setCurrentRow sends currentRowChanged, whose handler would call this method again before
    // Current is updated.
    s.Mass = true;
    list->setCurrentRow(index);
    s.Mass = false;
  }
  s.Current = index;
  // A newly added row has no profile to show. The controls keep what they hold, which for a copy
  // is the source's settings.
  if (!s.Added)
    if (TGeneralProfile* p = ProfileAt(kind, index)) ShowProfile(kind, p);
  EnDisableControls();
}

// Changes under Mass come from code. An added row needs no edited mark, because all controls are
// read for it anyway. Enabling is refreshed on the first edit only, not on every keystroke or
// click.
void TdlgAdminUserOperProfiles::MarkEdited(TKind kind) {
  TKindState& s = FState[kind];
  if (s.Mass || s.Added || !CurrentProfile(kind)) return;
  if (!s.Edited) {
    s.Edited = true;
    EnDisableControls();
  }
}

void TdlgAdminUserOperProfiles::ShowProfile(TKind kind, TGeneralProfile* profile) {
  TKindState& s = FState[kind];
  // Setting the controls sends the same signals as the user's changes; without the flag, merely
  // viewing a profile would mark it as edited.
  s.Mass = true;
  if (kind == pkPaging) {
    const auto* p = static_cast<TVelmPagingProfile*>(profile);
    chbRequirevalidation->setChecked(false);
    chbPageBusyPhones->setChecked(true);
    chbRequirevalidation->setEnabled(false);
    chbPageBusyPhones->setEnabled(false);
    seMaxAnnounceLen->setValue(p->MaxAnnounceLen);
    // The loop below touches just the groups the profile has links for, so boxes left from the
    // previous profile are cleared first.
    for (TPagingCheckBox* b : FPagingBoxes) b->setChecked(false);
    for (int i = 0; i < p->PGGroupLinks.Count(); ++i) {
      const TVelmPagingGroupLink& link = p->PGGroupLinks.PGLinks(i);
      // A group has two boxes with the same id, and the box's kind decides which of the link's two
      // flags it shows.
      for (TPagingCheckBox* b : FPagingBoxes)
        if (DB_IDCmp(b->ID, link.PagingGroupID) == 0) b->setChecked(b->Kind == pbkIsMember ? link.IsMember : link.CanPage);
    }
  } else if (kind == pkUser) {
    pcUserSettings->ShowUserProfileInDialog(*static_cast<TVelmUserProfile*>(profile));
  } else if (kind == pkCallRec) {
    const auto* p = static_cast<TVelmCallRecProfile*>(profile);
    using R = TVelmCallRecProfile;
    chbCallRecOnDemand->setChecked(p->Get(R::CallRecOnDemand));
    chbAutoCallRec->setChecked(p->Get(R::AutoCallRec));
    chbManagePersonal->setChecked(p->Get(R::ManagePersonal));
    chbManageGroup->setChecked(p->Get(R::ManageGroup));
    chbManageEmergency->setChecked(p->Get(R::ManageEmergency));
    chbPlayPersonal->setChecked(p->Get(R::PlayPersonal));
    chbPlayGroup->setChecked(p->Get(R::PlayGroup));
    chbPlayEmergency->setChecked(p->Get(R::PlayEmergency));
    // The two lowest bits carry the pause settings: a value of 3 ticks both boxes, 2 ticks the
    // on-demand one alone.
    cbCanAutoRecPause->setChecked(p->ControlProperties() & 1u);
    cbCanDemandRecPause->setChecked(p->ControlProperties() & 2u);
  }
  s.Mass = false;
}

// Serves both a new profile and an emptied page. For paging the Added flag tells them apart: a new
// profile starts with all Can page boxes ticked, while after the last profile is deleted none are.
void TdlgAdminUserOperProfiles::ClearControls(TKind kind) {
  TKindState& s = FState[kind];
  s.Mass = true;
  if (kind == pkPaging) {
    for (TPagingCheckBox* b : FPagingBoxes) b->setChecked(b->Kind == pbkCanPage && s.Added);
    chbRequirevalidation->setChecked(false);
    seMaxAnnounceLen->setValue(60);
    chbPageBusyPhones->setChecked(true);
  } else if (kind == pkCallRec) {
    // The boxes sit inside nested group boxes; findChildren searches all levels.
    for (QCheckBox* b : pnlCallRecProfileSettings->findChildren<QCheckBox*>()) b->setChecked(false);
  } else {
    FUserCopySource = nullptr;
    pcUserSettings->UserClearAll();
  }
  s.Mass = false;
}

// The reverse of ShowProfile: copies the controls into the given profile. The name comes from the
// list item at Current, not from a control, so Current must point at the row being saved.
void TdlgAdminUserOperProfiles::ReadBack(TKind kind, TGeneralProfile& profile) {
  const int row = FState[kind].Current;
  if (QListWidgetItem* item = ListOf(kind)->item(row)) profile.SetProfileName(item->text().left(profiles_dialog_detail::kNameMax));
  if (kind == pkPaging) {
    auto& p = static_cast<TVelmPagingProfile&>(profile);
    p.RequireValidation = chbRequirevalidation->isChecked();
    p.PageBusyPhones = chbPageBusyPhones->isChecked();
    p.MaxAnnounceLen = seMaxAnnounceLen->value();
    // The links are rebuilt from the boxes. With both boxes of a group ticked, the first creates
    // the link and the second finds it and adds its flag; with neither ticked the group gets no
    // link.
    p.PGGroupLinks.Clear();
    for (TPagingCheckBox* b : FPagingBoxes) {
      if (!b->isChecked()) continue;
      TVelmPagingGroupLink* link = p.PGGroupLinks.GetLinkByGroupID(b->ID);
      if (!link) {
        TVelmPagingGroupLink fresh;
        fresh.PagingGroupID = b->ID;
        p.PGGroupLinks.Add(fresh);
        // Looked up again so that the flag is set on the list's entry and not on the local one.
        link = p.PGGroupLinks.GetLinkByGroupID(b->ID);
      }
      (b->Kind == pbkIsMember ? link->IsMember : link->CanPage) = true;
    }
  } else if (kind == pkUser) {
    pcUserSettings->GetUserValuesFromDialog(static_cast<TVelmUserProfile&>(profile));
  } else if (kind == pkCallRec) {
    auto& p = static_cast<TVelmCallRecProfile&>(profile);
    using R = TVelmCallRecProfile;
    p.Set(R::CallRecOnDemand, chbCallRecOnDemand->isChecked());
    p.Set(R::AutoCallRec, chbAutoCallRec->isChecked());
    p.Set(R::ManagePersonal, chbManagePersonal->isChecked());
    p.Set(R::ManageGroup, chbManageGroup->isChecked());
    p.Set(R::ManageEmergency, chbManageEmergency->isChecked());
    p.Set(R::PlayPersonal, chbPlayPersonal->isChecked());
    p.Set(R::PlayGroup, chbPlayGroup->isChecked());
    p.Set(R::PlayEmergency, chbPlayEmergency->isChecked());
    // Clears just the two pause bits and keeps the rest. From 0x0D, masking leaves 0x0C; with both
    // boxes ticked the result is 0x0F.
    std::uint32_t bits = p.ControlProperties() & ~3u;
    if (cbCanAutoRecPause->isChecked()) bits |= 1u;
    if (cbCanDemandRecPause->isChecked()) bits |= 2u;
    p.SetControlProperties(bits);
  }
}

// Writes pending input of a row into the ghost list. An edited row updates its profile; an added
// row gets its profile object here for the first time. The controls must still show that row. A
// negative index and a row with neither mark change nothing.
void TdlgAdminUserOperProfiles::CheckForUnSavedProfiles(TKind kind, int index) {
  TKindState& s = FState[kind];
  if (index < 0) return;
  // Current is moved for the read-back and put back at the end, so the caller decides when the
  // selection really changes.
  const int shown = s.Current;
  s.Current = index;  // the read-back takes the name of this item
  if (s.Edited) {
    if (TGeneralProfile* p = ProfileAt(kind, index)) {
      ReadBack(kind, *p);
      // A profile created in this session stays marked as new, even when edited again.
      p->SetStateModifiedIfNotNew();
    }
    s.Edited = false;
  }
  if (s.Added) {
    TGeneralProfileList* ghost = GhostOf(kind);
    TGeneralProfile* p = nullptr;
    if (kind == pkUser) {
      auto* u = new TVelmUserProfile;
      // The source supplies the values first and ReadBack then lays the controls over them, so
      // settings without a control are carried over as well.
      if (FUserCopySource) {
        FUserCopySource->AssignTo(*u);
        // A copy starts without route restrictions and voice-mail settings.
        u->Restrictions.Clear();
        u->VMSettings.reset();
      }
      // The restrictions shown for the new profile (none for a copy) become its own, and the
      // frame shows them from now on.
      pcUserSettings->frameRestrictions->ReplaceRestrictions(u->Restrictions);
      p = u;
    } else if (kind == pkPaging) {
      p = new TVelmPagingProfile;
    } else {
      p = new TVelmCallRecProfile;
    }
    ReadBack(kind, *p);
    // Identity and state are set after the copying, replacing whatever came over from a source.
    // The id is provisional and unique within the ghost list.
    p->SetHomeSystem(0);
    p->SetProfileId(ghost->GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    // A copied user profile takes its source's call-handling rules as rules of its own.
    if (FUserCopySource) static_cast<TVelmUserProfile*>(p)->CopyCallRulesFrom(*FUserCopySource);
    // Tying the item to the profile and adding the profile to the ghost list belong together:
    // ProfileAt needs both to find it.
    if (QListWidgetItem* item = ListOf(kind)->item(index)) profiles_dialog_detail::SetItemProfile(item, p);
    ghost->Add(p);
    s.Added = false;
    // ActionNew sets the source just before the save it triggers. Clearing it here keeps a later
    // paging or recording profile from being treated as a copy of a user profile, which the cast
    // above would not survive.
    FUserCopySource = nullptr;
  }
  s.Current = shown;
}

void TdlgAdminUserOperProfiles::SaveAllPending() {
  // Called when the dialog closes, since the last shown row of each page has not been left by a
  // selection change. Rows without pending input are skipped.
  for (int k = 0; k < 3; ++k) CheckForUnSavedProfiles(TKind(k), FState[size_t(k)].Current);
}

// Compares exactly, including case, so Sales and sales count as different names. Deleted profiles
// do not block their name. A rename passes its own profile as except, so confirming the old name
// is allowed.
bool TdlgAdminUserOperProfiles::NameTaken(TGeneralProfileList* ghost, const QString& name, const TGeneralProfile* except,
                                          bool skipAlien) const {
  for (int i = 0; ghost && i < ghost->Count(); ++i) {
    const TGeneralProfile* p = ghost->Profiles(i);
    if (p == except || p->InternalObjectState() == iosDeleted || (skipAlien && p->IsAlienProfile())) continue;
    if (p->ProfileName() == name) return true;
  }
  return false;
}

bool TdlgAdminUserOperProfiles::AskName(const QString& proposed, QString& name) {
  if (!GetEditName || !GetEditName(proposed, name)) return false;
  // Cut before the duplicate check, so the check sees the name that will be stored: two names that
  // differ first in character 32 are the same here.
  name = name.left(profiles_dialog_detail::kNameMax);
  return true;
}

void TdlgAdminUserOperProfiles::ActionNew(TKind kind, bool copy) {
  TKindState& s = FState[kind];
  // Saving first gives a copy the latest edits of its source. It also turns a still unsaved new
  // row into a profile, so that NameTaken can see its name.
  CheckForUnSavedProfiles(kind, s.Current);
  TGeneralProfile* source = copy ? CurrentProfile(kind) : nullptr;
  if (copy && !source && ListOf(kind)->currentRow() < 0) return;
  const QString proposed = copy && source ? QStringLiteral("Copy of %1").arg(source->ProfileName()) : QStringLiteral("New Profile");
  QString name;
  if (!AskName(proposed, name)) return;
  // Alien profiles are left out of the comparison for user and recording names, but not for paging
  // names.
  if (NameTaken(GhostOf(kind), name, nullptr, kind != pkPaging)) {
    ShowErrorDlg(QString::fromLatin1(profiles_dialog_detail::kDuplicate[kind]).arg(name));
    return;
  }
  QListWidget* list = ListOf(kind);
  auto* item = new QListWidgetItem(name);
  list->addItem(item);
  const int row = list->count() - 1;
  s.Current = -1;  // the new row becomes current without saving anything more
  s.Added = true;
  SetCurrentIndex(kind, row);
  // For a copy the controls are not cleared, because they still show the source and are read back
  // into the new profile. Paging and recording rows stay added until the row is left or the dialog
  // closes.
  if (!copy) ClearControls(kind);
  if (kind == pkUser) {
    // Set after SetCurrentIndex and ClearControls, which resets it, and before the save below,
    // which needs it.
    FUserCopySource = copy ? static_cast<TVelmUserProfile*>(source) : nullptr;
    // A copy starts without route restrictions: the frame lets go of the source's list.
    if (copy) pcUserSettings->frameRestrictions->SetFakeRestrictions(std::make_unique<TUsrRestrictionList>());
    // A user profile is saved at once.
    CheckForUnSavedProfiles(kind, row);
  }
  EnDisableControls();
}

// The new name goes into the list item, and the profile takes it from there at the next save. The
// edited mark makes sure that save happens; an added row is read back in any case. The list is not
// sorted again.
void TdlgAdminUserOperProfiles::ActionRename(TKind kind) {
  TKindState& s = FState[kind];
  TGeneralProfile* p = CurrentProfile(kind);
  if (!p && !s.Added) return;
  QListWidgetItem* item = ListOf(kind)->item(s.Current);
  if (!item) return;
  QString name;
  if (!AskName(item->text(), name)) return;
  if (NameTaken(GhostOf(kind), name, p, kind != pkPaging)) {
    ShowErrorDlg(QString::fromLatin1(profiles_dialog_detail::kDuplicate[kind]).arg(name));
    return;
  }
  if (p) s.Edited = true;
  item->setText(name);
  EnDisableControls();
}

// Removes the current row after a question. An unsaved new row has no profile, so just the item
// and the pending state go.
void TdlgAdminUserOperProfiles::ActionDelete(TKind kind) {
  TKindState& s = FState[kind];
  QListWidget* list = ListOf(kind);
  const int row = list->currentRow();
  if (row < 0) return;
  TGeneralProfile* p = ProfileAt(kind, row);
  // The link check concerns profiles that existed before this session; one created here is not
  // looked up among the users.
  if (!s.Added && p && p->InternalObjectState() != iosNew && LinkedUsers) {
    bool used = false;
    if (kind == pkUser) used = static_cast<TVelmUserProfile*>(p)->IsLinkedTo(*LinkedUsers);
    else if (kind == pkPaging) used = static_cast<TVelmPagingProfile*>(p)->IsLinkedTo(*LinkedUsers);
    else used = static_cast<TVelmCallRecProfile*>(p)->IsLinkedTo(*LinkedUsers);
    if (used) {
      ShowWarningDlg(QStringLiteral("This profile can not be deleted while it is assigned to users"));
      return;
    }
  }
  if (ShowQuestionDlg(QStringLiteral("Do you want do delete this profile?")) != mrYes) return;
  if (!s.Added && p) {
    TGeneralProfileList* ghost = GhostOf(kind);
    // A profile made in this session is removed outright. An existing one stays in the ghost list
    // marked as deleted, so that the merge in done can still find it.
    if (p->InternalObjectState() == iosNew) ghost->Delete(ghost->GetVelmStatedObjectIndexById(p->ProfileId()));
    else p->SetInternalObjectState(iosDeleted);
  }
  FUserCopySource = nullptr;
  s.Mass = true;
  // takeItem hands the item to the caller, so it has to be deleted here. Removing it changes the
  // current row, which Mass keeps from the handler.
  delete list->takeItem(row);
  s.Mass = false;
  // The flags belonged to the removed row; left set, they would be applied to the row selected
  // next.
  s.Added = s.Edited = false;
  s.Current = s.Last = -1;
  if (list->count() > 0) {
    // The row that moved up takes the place, or the new last row: deleting row 4 of five leaves
    // four rows, and min(4, 3) selects row 3.
    SetCurrentIndex(kind, std::min(row, list->count() - 1));
  } else {
    s.Mass = true;
    list->setCurrentRow(-1);
    s.Mass = false;
    ClearControls(kind);
  }
  EnDisableControls();
}

// Unlike ActionNew, this creates the profile object at once, so the administrator page has no
// unsaved rows. A copy without a current profile becomes an ordinary new one.
void TdlgAdminUserOperProfiles::AdminNew(bool copy) {
  TVelmAdminProfile* source = copy ? CurrentAdminProfile() : nullptr;
  const QString proposed = source ? QStringLiteral("Copy of %1").arg(source->ProfileName()) : QStringLiteral("New Profile");
  QString name;
  if (!AskName(proposed, name)) return;
  if (NameTaken(FGAdmin.get(), name, nullptr, false)) {
    ShowErrorDlg(QStringLiteral("Duplicate Administrator Profile name : \"%1\"").arg(name));
    return;
  }
  auto* p = new TVelmAdminProfile;
  // All rights start at aatNo; a copy then overwrites them from its source.
  p->Rights.fill(IPC_DBMgr::aatNo);
  p->SetProfileName(name);
  p->SetProfileId(FGAdmin->GetUniqFakeId());
  p->SetInternalObjectState(iosNew);
  if (source && FMediator) FMediator->CopyProfile(*source, *p);
  FGAdmin->Add(p);
  auto* item = new QListWidgetItem(p->ProfileName());
  profiles_dialog_detail::SetItemProfile(item, p);
  lbAdminProfileNames->addItem(item);
  lbAdminProfileNames->setCurrentItem(item);
  SetCurrentAdminProfile(p);
}

void TdlgAdminUserOperProfiles::AdminRename() {
  TVelmAdminProfile* p = CurrentAdminProfile();
  QListWidgetItem* item = lbAdminProfileNames->currentItem();
  if (!p || !item) return;
  QString name;
  if (!AskName(p->ProfileName(), name)) return;
  if (NameTaken(FGAdmin.get(), name, p, false)) {
    ShowErrorDlg(QStringLiteral("Duplicate Administrator Profile name : \"%1\"").arg(name));
    return;
  }
  // Written to the profile directly, as there is no later read-back on this page. The item then
  // shows the name as the profile holds it.
  p->SetProfileName(name);
  p->SetStateModifiedIfNotNew();
  item->setText(p->ProfileName());
}

void TdlgAdminUserOperProfiles::AdminDelete() {
  const int row = lbAdminProfileNames->currentRow();
  auto* p = static_cast<TVelmAdminProfile*>(profiles_dialog_detail::ItemProfile(lbAdminProfileNames->item(row)));
  // item(-1) gives a null item and so a null profile, which is why the row can be checked after
  // the lookup.
  if (row < 0 || !p) return;
  if (p->InternalObjectState() != iosNew && LinkedUsers && p->IsLinkedTo(*LinkedUsers)) {
    ShowWarningDlg(QStringLiteral("This profile can not be deleted while it is assigned to users"));
    return;
  }
  if (ShowQuestionDlg(QStringLiteral("Do you want do delete this profile?")) != mrYes) return;
  // The mediator must let go of the profile before it is deleted from the list, or it would be
  // left with a dangling pointer.
  FMediator->SetAdminProfile(nullptr);
  if (p->InternalObjectState() == iosNew) FGAdmin->Delete(FGAdmin->GetVelmStatedObjectIndexById(p->ProfileId()));
  else p->SetInternalObjectState(iosDeleted);
  FState[pkUser].Mass = true;  // the list's own signal must not show the removed profile
  delete lbAdminProfileNames->takeItem(row);
  FState[pkUser].Mass = false;
  // Becomes -1 when the list is now empty; the selection is then cleared and the mediator gets a
  // null profile.
  const int next = std::min(row, lbAdminProfileNames->count() - 1);
  lbAdminProfileNames->setCurrentRow(next);
  SetCurrentAdminProfile(
      static_cast<TVelmAdminProfile*>(profiles_dialog_detail::ItemProfile(next >= 0 ? lbAdminProfileNames->item(next) : nullptr)));
}

void TdlgAdminUserOperProfiles::FillPagingRows() {
  QWidget* rows = sbPGAssigns->widget();
  // Deletes the old rows before building new ones. Direct children are enough, as their own
  // children go with them. FPagingBoxes has to be emptied too, since its pointers refer to the
  // deleted boxes.
  qDeleteAll(rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  FPagingBoxes.clear();
  const TVelmPagingGroupList* groups = CentralLists().PagingGroups;
  if (!groups) return;
  qtvcl::StringList names;
  groups->GetPGNames(names);
  int n = 0;
  for (int i = 0; i < names.Count(); ++i) {
    const auto* g = reinterpret_cast<const TVelmPagingGroup*>(names.Objects(i));
    // The entry for all paging groups gets no row. Rows are counted by n and not by i, so skipping
    // it leaves no gap.
    if (!g || DB_IDCmp(g->GroupID, TVelmPagingGroupList::AllPagingGroupId()) == 0) continue;
    auto* label = new VelmGrid::THyperStaticText(rows);
    // A single ampersand would be taken as a shortcut mark; doubled, it is shown as part of the
    // group name.
    label->setText(QString(g->GroupName()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Rows are 20 pixels apart: row 2 starts at 20 * 2 + 4 = 44. The boxes below use the same
    // formula and stay level with the label.
    label->setGeometry(6, 20 * n + 4, 137, 17);
    label->setAlignment(Qt::AlignLeft);
    label->SetLayout(VelmGrid::TTextLayout::tlCenter);
    label->setProperty("tag", n);
    for (TPagingBoolKind kind : {pbkIsMember, pbkCanPage}) {
      auto* b = new TPagingCheckBox(kind, g->GroupID, rows);
      b->setObjectName(QStringLiteral("%1%2").arg(kind == pbkIsMember ? QStringLiteral("chbReceive") : QStringLiteral("chbCanPage")).arg(n));
      b->setGeometry(kind == pbkIsMember ? 172 : 242, 20 * n + 4, 16, 17);
      b->setProperty("tag", n);
      // toggled also fires when ShowProfile sets a box; Mass filters that out in MarkEdited.
      connect(b, &QCheckBox::toggled, this, [this] { MarkEdited(pkPaging); });
      FPagingBoxes.push_back(b);
    }
    ++n;
  }
  // The scroll area does not size this widget, so its height follows the row count: five rows give
  // 108.
  rows->resize(320, 20 * n + 8);
}

void TdlgAdminUserOperProfiles::CallRecBoxChanged(QCheckBox* box) {
  // The pause option depends on automatic recording being on. MarkEdited refreshes the enabling on
  // the first edit only, so later clicks need this line to keep the box in step.
  if (box != cbCanAutoRecPause) cbCanAutoRecPause->setEnabled(chbAutoCallRec->isChecked() && pnlCallRecProfileSettings->isEnabled());
  MarkEdited(pkCallRec);
}

// Recomputes the enabling from rights, current profiles and FState, without changing any data. One
// edit right covers administrators, a second the other three pages. Some settings are applied in
// bulk and then narrowed, so the order of the lines matters.
void TdlgAdminUserOperProfiles::EnDisableControls() {
  const bool a = HasEditRight(IPC_DBMgr::artCMAdminAccounts);
  const bool n = HasEditRight(IPC_DBMgr::artCMNonAdminProfiles);
  const TVelmAdminProfile* admin = CurrentAdminProfile();
  aAdmNew->setEnabled(a);
  aAdmCopy->setEnabled(a);
  const bool adminChangeable = a && admin && !admin->IsDefault();
  aAdmDelete->setEnabled(adminChangeable);
  aAdmRename->setEnabled(adminChangeable);
  // Users.
  const TGeneralProfile* user = CurrentProfile(pkUser);
  const bool userAny = user || FState[pkUser].Added;
  aUserNew->setEnabled(n);
  aUserCopy->setEnabled(n);
  // The user profile named Default can be neither deleted nor renamed. Its settings can still be
  // edited, since the panel depends on userAny instead.
  const bool userChangeable =
      n && ((user && user->ProfileName() != QLatin1String("Default")) || FState[pkUser].Added);
  aUserDelete->setEnabled(userChangeable);
  aUserRename->setEnabled(userChangeable);
  pnlUserProfileSettings->setEnabled(n && userAny);
  // Paging.
  const bool pagingAny = CurrentProfile(pkPaging) || FState[pkPaging].Added;
  aPagingNew->setEnabled(n);
  aPagingDelete->setEnabled(n && pagingAny);
  aPagingRename->setEnabled(n && pagingAny);
  aPagingCopy->setEnabled(n && lbPagingProfileNames->currentRow() >= 0);
  seMaxAnnounceLen->setEnabled(n && pagingAny);
  for (TPagingCheckBox* b : FPagingBoxes) b->setEnabled(n && pagingAny);
  // Recording.
  const TGeneralProfile* rec = CurrentProfile(pkCallRec);
  // An alien recording profile is shown read-only. Copy does not depend on this flag, so such a
  // profile can still serve as a source.
  const bool recOn = n && (rec || FState[pkCallRec].Added) && !(rec && rec->IsAlienProfile());
  aCallRecNew->setEnabled(n);
  aCallRecDelete->setEnabled(recOn);
  aCallRecRename->setEnabled(recOn);
  aCallRecCopy->setEnabled(n && lbCallRecProfileNames->currentRow() >= 0);
  // Sets all recording boxes alike; the two lines after it take back the exceptions and have to
  // stay behind it.
  for (QCheckBox* b : pnlCallRecProfileSettings->findChildren<QCheckBox*>()) b->setEnabled(recOn);
  if (GetSystemType() == 3) chbAutoCallRec->setEnabled(false);  // VelmLark
  cbCanAutoRecPause->setEnabled(recOn && chbAutoCallRec->isChecked());
  // Then the failover and client-settings rules of the user pages (the mirror box follows the
  // shown profile).
  pcUserSettings->EnDisableFailoverControls();
  pcUserSettings->EnDisableClientSettingsControls();
}

bool TdlgAdminUserOperProfiles::AnyGhostChanged() const {
  for (const TGeneralProfileList* g : {static_cast<const TGeneralProfileList*>(FGAdmin.get()),
                                       static_cast<const TGeneralProfileList*>(FGUsers.get()),
                                       static_cast<const TGeneralProfileList*>(FGPaging.get()),
                                       static_cast<const TGeneralProfileList*>(FGCallRec.get())})
    if (g && g->Changed()) return true;
  return false;
}

// Closes the dialog for OK and Cancel alike. Two paths return early and keep it open with the
// ghost lists intact: a user profile error on OK, and a refused discard on Cancel.
void TdlgAdminUserOperProfiles::done(int result) {
  // Comes first, so that the error check, the question about discarding and the merge take in what
  // is still just in the controls.
  SaveAllPending();
  if (result == QDialog::Accepted && FGUsers && FGUsers->Changed()) {
    try {
      TUserProfilePages::CheckUserProfilesForErrors(*FGUsers);
    } catch (const std::logic_error& e) {
      ShowError(QString::fromUtf8(e.what()));
      return;
    }
  }
  if (result == QDialog::Accepted) {
    // A file that could not be deleted is reported, but the merge goes on.
    const QString failed = pcUserSettings->DeletePendingFiles();
    if (!failed.isEmpty()) ShowErrorDlg(failed);
    // Recorded before the merge and before the ghost lists are emptied below.
    ChangesMerged = AnyGhostChanged();
    if (OrigAdminProfiles && FGAdmin) OrigAdminProfiles->MergeWithGhost(*FGAdmin);
    if (OrigUsersProfiles && FGUsers) OrigUsersProfiles->MergeWithGhost(*FGUsers);
    if (OrigPagingProfiles && FGPaging) OrigPagingProfiles->MergeWithGhost(*FGPaging);
    if (OrigCallRecProfiles && FGCallRec) OrigCallRecProfiles->MergeWithGhost(*FGCallRec);
  } else if (AnyGhostChanged() && !DiscardConfirmed()) {
    return;
  } else {
    // After Cancel the files queued for deletion are kept; only the queue is emptied.
    pcUserSettings->PendingFileDeletes.clear();
  }
  // The mediator releases its profile before the list holding it is cleared.
  if (FMediator) FMediator->SetAdminProfile(nullptr);
  for (TGeneralProfileList* g : {static_cast<TGeneralProfileList*>(FGAdmin.get()), static_cast<TGeneralProfileList*>(FGUsers.get()),
                                 static_cast<TGeneralProfileList*>(FGPaging.get()), static_cast<TGeneralProfileList*>(FGCallRec.get())})
    if (g) g->Clear();
  for (QListWidget* l : {lbAdminProfileNames, lbUserProfileNames, lbPagingProfileNames, lbCallRecProfileNames}) {
    // The items still carry pointers into the cleared lists, so removing them must not reach the
    // row handlers.
    const QSignalBlocker block(l);
    l->clear();
  }
  TVelmDialog::done(result);
}

bool TdlgAdminUserOperProfiles::event(QEvent* e) {
  constexpr quint32 kLanguageInstalled = 2335;  // VELM_LANGUAGE_INSTALLED
  // Bus messages arrive as events of their own type. The one about an installed language is
  // consumed here, any other goes on to the base class.
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == kLanguageInstalled) {
    // The edited flag stays as it was: the refill is no edit.
    const bool edited = FState[pkUser].Edited;
    pcUserSettings->RefillLanguages();
    FState[pkUser].Edited = edited;
    return true;
  }
  return TVelmDialog::event(e);
}

// Shows the hint for the item under the mouse and hides it when the mouse leaves the list. Events
// are only observed: the result is the base class's.
bool TdlgAdminUserOperProfiles::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::MouseMove && e->type() != QEvent::Leave) return TVelmDialog::eventFilter(watched, e);
  for (QListWidget* l : {lbAdminProfileNames, lbUserProfileNames, lbPagingProfileNames, lbCallRecProfileNames}) {
    if (!l || watched != l->viewport()) continue;
    if (e->type() == QEvent::MouseMove)
      ShowHintForListboxItem(l, static_cast<QMouseEvent*>(e)->position().toPoint(), FListBoxHintWindow);
    else if (e->type() == QEvent::Leave && FListBoxHintWindow)
      FListBoxHintWindow->SetDisplaying(false);
    break;
  }
  return TVelmDialog::eventFilter(watched, e);
}

void TdlgAdminUserOperProfiles::ProcessExternalChanges(const TAdminUINotification* n, bool alreadyChanged) {
  // Pending input is stored first, because the refill below resets the flags and would lose it.
  CheckForUnSavedProfiles(pkUser, FState[pkUser].Current);
  const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
  if (d.Has(echkCADTemplate)) pcUserSettings->RefillTemplates();
  if (!d.Has(echkUserProfile) || !FGUsers) return;
  TExternalChangeResult r;
  FGUsers->ProcessExternalChanges(&d, r);
  // The user is told when the caller already knows of a change or when the merge of outside
  // changes into the copy had an effect.
  if (alreadyChanged || ChangeResNonEmpty(r)) ShowInfoDlg(QStringLiteral("User profiles have been changed by other administrator"));
  FState[pkUser].Mass = true;
  FillList(lbUserProfileNames, FGUsers.get(), true);
  FState[pkUser].Mass = false;
  // Rows may have moved, so the old index means nothing any more. Resetting it to -1 also lets
  // SetCurrentIndex accept row 0 as a change and load the controls again.
  FState[pkUser].Current = FState[pkUser].Last = -1;
  FState[pkUser].Added = FState[pkUser].Edited = false;
  if (lbUserProfileNames->count() > 0) SetCurrentIndex(pkUser, 0);
  EnDisableControls();
}

