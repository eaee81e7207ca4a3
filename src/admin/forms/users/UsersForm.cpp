/*
 * Runs the administrator's Users window on working copies of the central lists. CreateLoad clones
 * the copies, the mediator feeds the grid from them, the dialogs change them in place, and Apply
 * commits them and clones afresh. Open has to follow construction, since it reads the lists, loads
 * the filter and builds the columns. Notices of outside changes reach event as bus messages; while
 * FHoldMessages is set for a running dialog, those that would rebuild or reshape the copies are
 * queued, and ReleaseHeldMessages plays them back. Pointers to users die with a rebuild, so code
 * that spans one keeps user ids. EnDisableControls derives buttons and captions from the current
 * row, the rights and the pending changes.
 */
#include "core/ServerRecords.h"
#include "common/AdminGlyphs.h"
#include "forms/users/UsersForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include "core/ACDDef.h"
#include "core/CallRuleList.h"
#include "core/CentralLists.h"
#include "core/CallRecProfiles.h"
#include "core/PagingGroups.h"
#include "core/CustomProperties.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/UTCResident.h"
#include "core/UserLookupUsers.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"
#include "core/VoiceMailLimits.h"
#include "core/OwnTransaction.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"
#include "forms/users/DirectoryForm.h"
#include "forms/users/DeviceAutoAssignment.h"
#include "forms/users/EditUser.h"
#include "forms/users/ProfilesDialog.h"
#include "forms/users/UserFrames.h"
#include "forms/users/UserDialogs.h"
#include "forms/users/UserProfilePages.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "kdb/modules/CallRouting.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"

namespace {

// Bus message numbers that event() handles; kUsersUserLocate is also sent, by GoAssignment to the
// device assignment window. They have to equal the numbers the senders use: a mismatch still
// compiles, and the message then ends unnoticed in the default branch of the switch.
constexpr quint32 kUsersUserLocate = 2319;
constexpr quint32 kUsersSystemServiceChange = 2316;
constexpr quint32 kUsersDialPlanChanged = 2236;        // VELM_DP_CHANGED
constexpr quint32 kUsersUseVoiceDIDChange = 2258;      // VELM_PCM_USE_VOICE_DID_CHANGE
constexpr quint32 kUsersUseFaxDIDChange = 2337;        // VELM_PCM_USE_FAX_DID_CHANGE
constexpr quint32 kUsersConfServersChange = 2375;      // VELM_CONF_SERVERS_CHANGE

// Whether the system's dial plan still has the route (a plan that cannot be read keeps them all).
bool UserProfileRouteExists(qint32 id) {
  // Answers for CleanUpRestrictions when the dial plan changes, which drops the restrictions of
  // routes reported as gone. That is why a null plan and an exception both count as "exists": a
  // plan that could not be read must not cost the profiles their restrictions. The entry and route
  // that GetRouteById fills in are not used.
  try {
    const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::GlobalDialPlan();
    KDB_CallRouting::TDialPlanEntry* entry = nullptr;
    KDB_CallRouting::TDialPlanRoute* route = nullptr;
    return !plan || plan->GetRouteById(id, entry, route);
  } catch (...) {
    return true;
  }
}
// Longest quick filter text, in characters. It also bounds what eventFilter appends while the
// administrator types in the grid, because QLineEdit cuts a text set by code at its maximum
// length.
constexpr int kQuickFilterMax = 16;

// The comma expression makes a namespace constant run the registration during static
// initialization, so other areas can open the window by its name without including its class. The
// factory calls Open as well, so a window obtained this way is already loaded.
const bool kUsersFormRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmUsers"),
                                                             [](QWidget* owner) -> QWidget* {
                                                               auto* w = new TfrmUsers(owner);
                                                               w->Open();
                                                               return w;
                                                             }),
                                   true);

}  // namespace

// ---- the grid's mediator -----------------------------------------------------------------------

class TUsersMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Keeps a reference to the form that owns it, so it must not be used after the form. The form's
  // destructor takes it out of the grid before the mediator is destroyed.
  TUsersMediator(TfrmUsers& form) : F(form) {}
  TfrmUsers& F;
  // Asks the form on each call instead of keeping the pointer, because CreateLoad frees the copies
  // and clones new ones.
  TVelmUserListEx* Users() const { return F.Lists().EditedVelmUsers; }
  static TVelmUser* UserOf(VelmGrid::TRowData row) { return static_cast<TVelmUser*>(row); }
  // A column's tag is its index in the ordered column list. With 12 listed columns the tags 0 to
  // 11 give a record, while 12 and the status column's -1 give null, which callers have to handle.
  const TUserColRec* Rec(int tag) const {
    return tag >= 0 && tag < F.Columns().Count() ? F.Columns().ColumnRecs(tag) : nullptr;
  }
  // Reports the filtered users, not all of them. Without a list it reports 0 rows, and
  // GetRootChild relies on that, since it uses the list without a check.
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return Users() ? Users()->VisibleCount() : 0; }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = Users()->VisbleItem(i); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose purpose) override {
    const TVelmUser* u = UserOf(row);
    if (!u) return QString();
    if (tag < 0) {
      // The status column shows its glyph; its text (errors before warnings) sorts and exports.
      if (purpose == VelmGrid::TGetCellValuePurpose::gvForDisplay) return QString();
      // State 0 gives "!", state 1 gives "?", and other states an empty text.
      const int state = u->StateNumber();
      return state == 0 ? QStringLiteral("!") : state == 1 ? QStringLiteral("?") : QString();
    }
    const TUserColRec* rec = Rec(tag);
    return rec ? UserCellValue(*u, *rec, F.Lists()) : QString();
  }
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (const TVelmUser* u = UserOf(row); u && tag < 0) DrawGridCellGlyph(grid, rect, ConflictGlyph(u->StateNumber()));
  }
  // The status picture's hint: what the editor lists of the user's conflicts.
  void ShowDataCellHint(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, bool& canShow, VelmGrid::THintInfo& hint) override {
    const TVelmUser* u = UserOf(row);
    hint.HintStr = u && tag < 0 ? UserConflictReasons(*u).join(QLatin1Char('\n')) : QString();
    canShow = !hint.HintStr.isEmpty();
  }
  // A null column record passed to CompareUsersByColumn stands for the status column. Rows without
  // a user, and tags outside the column list, compare as equal.
  int CompareRowsByColumn(VelmGrid::TVedavoGrid*, int tag, bool, VelmGrid::TRowData row1, VelmGrid::TRowData row2) override {
    const TVelmUser* a = UserOf(row1);
    const TVelmUser* b = UserOf(row2);
    if (!a || !b) return 0;
    if (tag < 0) return CompareUsersByColumn(*a, *b, nullptr, F.Lists());
    const TUserColRec* rec = Rec(tag);
    return rec ? CompareUsersByColumn(*a, *b, rec, F.Lists()) : 0;
  }
};

// ---- the window --------------------------------------------------------------------------------

TfrmUsers::TfrmUsers(QWidget* parent)
    : QWidget(parent),
      FMediator(std::make_unique<TUsersMediator>(*this)),
      FAgentAssignments(std::make_unique<TAgentAssignmentList>()) {
  // Builds and connects the widgets without reading data; rows and the other columns come with
  // Open. The connected methods check their action's enabled state, or their data, themselves, as
  // they can also be reached by a direct call.
  setObjectName(QStringLiteral("frmUsers"));
  setWindowTitle(QStringLiteral("Users"));
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* filterRow = new QHBoxLayout;
  auto* filterLabel = new QLabel(QStringLiteral("Quick &filter:"), this);
  edQuickFilter = new QLineEdit(this);
  edQuickFilter->setObjectName(QStringLiteral("edQuickFilter"));
  edQuickFilter->setMaxLength(kQuickFilterMax);
  filterLabel->setBuddy(edQuickFilter);
  btnClearFilter = new QToolButton(this);
  btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
  btnClearFilter->setText(QStringLiteral("x"));
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(edQuickFilter);
  filterRow->addWidget(btnClearFilter);
  VelmnetworkFilter = new TVelmnetworkFilter(this);
  filterRow->addWidget(VelmnetworkFilter);
  filterRow->addStretch(1);
  left->addLayout(filterRow);
  lblErrors = new QLabel(QStringLiteral("Apply button is blocked until you fix errors in the User List."), this);
  lblErrors->setObjectName(QStringLiteral("lblErrors"));
  lblErrors->setStyleSheet(QStringLiteral("color: red"));
  lblErrors->hide();
  left->addWidget(lblErrors);
  pvgUsers = new VelmGrid::TVedavoGrid(this);
  pvgUsers->setObjectName(QStringLiteral("pvgUsers"));
  pvgUsers->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  pvgUsers->SetHeaderClickable(true);
  // The status column is always grid column 0 and carries tag -1, as it has no record in
  // ColumnOrderList. Much depends on that place: FillGrid cuts the grid back to one column, the
  // export starts at column 1, and CreateLoad takes a count above 1 to mean that the listed
  // columns were built.
  VelmGrid::TVedavoGridColumn* status = pvgUsers->AddColumn();
  status->SetTag(-1);
  status->SetWidth(20);
  status->SetResizeable(false);
  status->SetSortable(true);
  pvgUsers->SetMediator(FMediator.get());
  // The filter sees the grid's key presses before the grid does, which lets eventFilter send typed
  // letters to the quick filter and Enter to the editor.
  pvgUsers->installEventFilter(this);
  left->addWidget(pvgUsers, 1);
  lblTotal = new QLabel(this);
  lblTotal->setObjectName(QStringLiteral("lblTotal"));
  left->addWidget(lblTotal);
  outer->addLayout(left, 1);

  auto* buttons = new QVBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  btnImport = button("btnImport", "&Import...");
  btnProfiles = button("btnProfiles", "&Profiles...");
  btnColumns = button("btnColumns", "C&olumns...");
  buttons->addSpacing(12);
  btnApply = button("btnApply", "&Apply");
  btnClose = button("btnClose", "&Close");
  btnExport = button("btnExport", "&Export");
  btnHelp = button("btnHelp", "Help");
  buttons->addStretch(1);
  outer->addLayout(buttons);

  // Adding the action to the window is what makes its shortcut work: Qt ignores the shortcut of an
  // action that belongs to no widget.
  auto action = [&](const char* name, const char* caption) {
    auto* a = new QAction(QString::fromLatin1(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    addAction(a);
    return a;
  };
  aNewUser = action("aNewUser", "&New User");
  aNewUser->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N"))});
  aDeleteUser = action("aDeleteUser", "&Delete User");
  aDeleteUser->setShortcut(QKeySequence(Qt::Key_Delete));
  aEditUser = action("aEditUser", "&Edit User");
  aEditUsers = action("aEditUsers", "Edit Users...");
  aResetUser = action("aResetUser", "Reset User");
  aImportUsers = action("aImportUsers", "&Import...");
  aProfiles = action("aProfiles", "&Profiles...");
  aColumns = action("aColumns", "C&olumns...");
  aSort = action("aSort", "Sort");
  aFind = action("aFind", "Find");
  aFind->setShortcut(QKeySequence(Qt::Key_F3));
  aApply = action("aApply", "&Apply");
  aCloseCancel = action("aCloseCancel", "&Close");
  aCloseCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  aExportUsers = action("aExportUsers", "&Export");
  aCallRules = action("aCallRules", "Call Handling &Rules...");
  aVMNotifications = action("aVMNotifications", "Notification Rules");
  aGoAssignment = action("aGoAssignment", "Show Assignment");
  aAutoAssign = action("aAutoAssign", "Device Auto Assignment...");
  // Limits these shortcuts to focus inside this window. With Qt's default context, Delete, Insert
  // or Escape would also fire while another widget of the same top-level window has the focus.
  for (QAction* a : {aNewUser, aDeleteUser, aEditUser, aCloseCancel, aFind}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  pmUsers = new QMenu(this);
  pmUsers->setObjectName(QStringLiteral("pmUsers"));
  pmUsers->addActions({aNewUser, aDeleteUser, aEditUser, aResetUser});
  pmUsers->addSeparator();
  pmUsers->addActions({aImportUsers, aSort});
  pmUsers->addSeparator();
  pmUsers->addActions({aCallRules, aVMNotifications, aGoAssignment, aAutoAssign});
  pmUsers->addSeparator();
  pmUsers->addAction(aEditUsers);
  pvgUsers->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pvgUsers, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu(p); });

  connect(aNewUser, &QAction::triggered, this, [this] { NewUser(); });
  connect(aEditUser, &QAction::triggered, this, [this] { EditUser(); });
  connect(aEditUsers, &QAction::triggered, this, [this] { EditUsers(); });
  pvgUsers->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) { aEditUser->trigger(); };
  connect(aDeleteUser, &QAction::triggered, this, [this] { DeleteUsers(); });
  connect(aResetUser, &QAction::triggered, this, [this] { ResetUser(); });
  connect(aApply, &QAction::triggered, this, [this] { Apply(); });
  connect(aCloseCancel, &QAction::triggered, this, [this] { CloseCancel(); });
  connect(aGoAssignment, &QAction::triggered, this, [this] { GoAssignment(); });
  connect(aSort, &QAction::triggered, this, [this] { SortDialog(); });
  connect(aColumns, &QAction::triggered, this, [this] { ColumnsDialog(); });
  connect(btnColumns, &QPushButton::clicked, aColumns, &QAction::trigger);
  connect(aImportUsers, &QAction::triggered, this, [this] { ImportUsers(); });
  connect(btnImport, &QPushButton::clicked, aImportUsers, &QAction::trigger);
  connect(aExportUsers, &QAction::triggered, this, [this] {
    QFileDialog d(this, QStringLiteral("Export"), QString(), QStringLiteral("CSV files (*.csv)"));
    d.setAcceptMode(QFileDialog::AcceptSave);  // asks before overwriting
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    const QString file = d.selectedFiles().first();
    if (file.isEmpty()) return;
    QString error;
    if (!ExportUsers(file, &error)) ShowError(error);
  });
  connect(btnApply, &QPushButton::clicked, aApply, &QAction::trigger);
  connect(btnClose, &QPushButton::clicked, aCloseCancel, &QAction::trigger);
  connect(btnExport, &QPushButton::clicked, aExportUsers, &QAction::trigger);
  // The list is filtered again at each change of the text. Passing true keeps the current user
  // current as long as it still passes the filter.
  connect(edQuickFilter, &QLineEdit::textChanged, this, [this] { Refill(true); });
  connect(btnClearFilter, &QToolButton::clicked, edQuickFilter, &QLineEdit::clear);
  edQuickFilter->installEventFilter(this);
  // Both events are needed: Edit, Reset and the rule actions depend on the current row, whereas
  // Edit Users depends on how many rows are selected, which can change without the current cell
  // moving.
  pvgUsers->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
  pvgUsers->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
  connect(aCallRules, &QAction::triggered, this, [this] { CallRules(); });
  connect(aVMNotifications, &QAction::triggered, this, [this] { VMNotifications(); });
  connect(aAutoAssign, &QAction::triggered, this, [this] { AutoAssign(); });
  connect(aProfiles, &QAction::triggered, this, [this] { ProfilesDialog(); });
  connect(btnProfiles, &QPushButton::clicked, aProfiles, &QAction::trigger);
  // Asked by DeleteUsers for a user with unread messages, and held in a replaceable function. The
  // result is one of the vmua answers. In UTC mode no question is shown and the answer is to
  // delete.
  AskUnreadMessages = [](const TVelmUser& u) {
    if (IsUTCMode()) return int(vmuaDelete);
    TdlgMassDeleteConfirm dlg(nullptr);
    dlg.SetMessageText(QStringLiteral("User \"%1\" has voice mail messages, instant messages, or faxes that have "
                                      "either not been reviewed or saved.")
                           .arg(u.UniqueID));
    dlg.MDISafeShowModal(nullptr);
    return dlg.ResultTag();
  };
  // Without this registration the window gets no bus messages, and event() would not learn of
  // changes made elsewhere.
  qtvcl::MessageBus::RegisterWindow(this);
  (void)kUsersFormRegistered;
}

// Column state, filter and placement are stored while the widgets still exist. The grid is a child
// widget and is destroyed after this class's members, so it must let go of the mediator here or it
// would hold a pointer to a destroyed object. The lookup provider captured this window and is
// reset for the same reason.
TfrmUsers::~TfrmUsers() {
  StoreGridState();
  VelmnetworkFilter->Save();
  KeepFormPlacement(this);
  pvgUsers->SetMediator(nullptr);
  SetUserLookupUsersProvider({});
}

bool TfrmUsers::CanEditUsers() const { return HasEditRight(artCMUserAccounts); }

bool TfrmUsers::CanApply() const {
  // All changes go out with one Apply, so each changed kind needs its own right. For example, an
  // administrator who may edit users but not ordinary profiles cannot apply while a user profile
  // is changed, even if user edits are pending too. Errors in the conflict list block it whatever
  // the rights.
  return SomethingChanged() && !FUserConflictList.HasErrors() && (!UsersChanged() || HasEditRight(artCMUserAccounts)) &&
         (!FCopies.NonAdminProfilesChanged() || HasEditRight(artCMNonAdminProfiles)) &&
         (!FCopies.AdminProfilesChanged() || HasEditRight(artCMAdminAccounts));
}

// The central lists the window works on, each read when empty; a failure is shown and the rest
// are read all the same (the program does not read paging and recording lists at login).
void TfrmUsers::LoadWindowLists() {
  try {
    LoadCentralLists();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // The lists the program does not read at login: each read when empty, a failure shown and the
  // opening going on.
  TCentralLists& g = CentralLists();
  // Both the null test and the count test sit in the loader, so lists already filled are not read
  // again, for example when a reconnection calls this method once more. A list the system holds
  // empty is asked for each time.
  const std::function<void()> loads[] = {
      [&g] { if (g.PagingGroups && g.PagingGroups->Count() == 0) g.PagingGroups->Velm_GetPagingGroupList(); },
      [&g] { if (g.VelmPagingProfiles && g.VelmPagingProfiles->Count() == 0) g.VelmPagingProfiles->Velm_GetPagingProfileList(); },
      [&g] { if (g.VelmCallRecProfiles && g.VelmCallRecProfiles->Count() == 0) g.VelmCallRecProfiles->Velm_GetCallRecProfileList(); },
  };
  for (const auto& load : loads) {
    try {
      load();
    } catch (const ECommunicationError&) {
      // A lost connection ends the loop without a message, as the remaining reads need the same
      // connection. Other failures are shown and the next list is still tried.
      break;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
}

void TfrmUsers::Open() {
  // The order matters. The filter's handler is set before its first Load, the central lists are
  // read before CreateLoad clones them, and the window is sized after CreateLoad has made the
  // columns. The first row is made current before EnDisableControls, so that the actions start out
  // for a real user.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  VelmnetworkFilter->OnChange = [this](QObject*) { Refill(true); };
  LoadWindowLists();
  VelmnetworkFilter->Load(TVelmnetworkFilter::kAllSystems);
  CreateLoad();
  // The user lookup's book shows this window's unsaved user edits.
  SetUserLookupUsersProvider([this]() -> const TVelmUserList* { return EditedVelmUsers(); });
  const bool profiles = HasViewRight(artCMNonAdminProfiles) || HasViewRight(artCMAdminAccounts);
  aProfiles->setEnabled(profiles);
  btnProfiles->setEnabled(profiles);
  SizeToShowColumns(this, pvgUsers, 440);
  ReadFormPlacement(this, false);
  if (pvgUsers->DataRowCount() > 0) pvgUsers->SetDataRow(0);
  EnDisableControls();
  QApplication::restoreOverrideCursor();
}

void TfrmUsers::CheckConflicts() {
  // A check from scratch: the window's list and each user's own list are emptied before the check
  // fills them, otherwise conflicts that no longer exist would stay and the others would appear
  // twice. Code that changes one user may instead clear and check just that user, as NewUser does.
  FUserConflictList.Clear();
  if (TVelmUserListEx* users = EditedVelmUsers()) {
    for (int i = 0; i < users->Count(); ++i) users->VelmUsers(i)->ConflictList.Clear();
    FUserConflictList.CheckListConflicts(*users);
  }
}

void TfrmUsers::CreateLoad() {
  // A rebuild reads the column state back: the grid's own first, so that the sort and widths
  // the administrator chose since the last store survive Cancel and the reloads that messages
  // ask for (at opening the grid has only its status column and the stored state counts).
  if (pvgUsers->Columns()->Count() > 1) StoreGridState();
  // The conflicts concern users of the copies that are about to be freed, so they go first.
  FUserConflictList.Clear();
  // The grid lets go of the old copies' users before they are freed.
  FCopies.Clear();
  pvgUsers->UpdateRowCount();
  // From here on, pointers to users, profiles or links taken before the call are dead. Callers
  // that need a user afterwards keep its id and look it up again, as Apply does for the selection.
  // Unsaved edits are gone too, so any question about them has to be asked before this method
  // runs.
  FCopies.CloneFromCentral();
  ReloadAgentAssignments();
  CheckConflicts();
  ReadGridUsersState();
  EnDisableControls();
}

void TfrmUsers::ReloadAgentAssignments() {
  FAgentAssignments->Velm_GetAssignments(CentralLists().SystemServices);
}

void TfrmUsers::ReadGridUsersState() {
  // Brings the stored column layout in line with the present properties and model, then builds the
  // grid. It needs fresh copies, because custom columns are resolved against the edited
  // properties.
  ReadOrderedGridState(pvgUsers, ColumnOrderList);
  TVelmCustomProperties* props = Lists().EditedCustomProps;
  const bool recording = ThisModelHasCallRecording();
  for (int i = ColumnOrderList.Count() - 1; i >= 0; --i) {
    TUserColRec* r = ColumnOrderList.ColumnRecs(i);
    if (r->RecType == TUserColRecType::ucrtCustProp) {
      TVelmCustomProperty* p = props ? props->GetCustomPropById(r->PropertyID) : nullptr;
      // A custom column is tied to its property by id and takes over the current name here.
      // FillGrid recognises columns by name, so a column stored as "Room" whose property is now
      // called "Office" would be dropped there without this step. Its place and width would be
      // lost with it.
      if (p) r->Name = p->PropertyName();
      else r->Deleted = true;
    } else if (r->Name == QLatin1String("Recording Profile") && !recording) {
      r->Deleted = true;
    }
  }
  // The group may have changed meanwhile (a reconnection): the filter and the network columns follow.
  VelmnetworkFilter->Load(TVelmnetworkFilter::kAllSystems);
  // The flagged records leave before FillGrid, which uses list positions as column tags.
  ColumnOrderList.CleanUp();
  FillGrid();
  ReadGridSortSeq(pvgUsers);
  pvgUsers->Sort();
}

void TfrmUsers::FillGrid() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Leaves just the status column. The others are created anew, so column pointers taken before
  // this call are no longer valid.
  pvgUsers->SetColumnsCount(1);
  TVelmCustomProperties* props = Lists().EditedCustomProps;
  const QStringList& builtIn = UsersBuiltInColumns();
  const bool recording = ThisModelHasCallRecording();
  auto addColumn = [&](int index) -> VelmGrid::TVedavoGridColumn* {
    TUserColRec* r = ColumnOrderList.ColumnRecs(index);
    VelmGrid::TVedavoGridColumn* c = pvgUsers->AddColumn();
    // The tag links the grid column to its record by position, so records must not be removed or
    // moved while the columns stand; that is why CleanUp runs before the columns are added. The
    // persistent tag is the caption, by which ShowColumnByRule finds the column.
    c->SetTag(index);
    c->SetHeaderCaption(r->Name);
    c->PersistentTag = r->Name;
    c->SetWidth(r->Width);
    c->SetSortable(true);
    // A custom column follows its own visible flag. A built-in one also goes through
    // UserColumnShown, which is told whether the system belongs to a network group.
    c->SetVisible(r->RecType == TUserColRecType::ucrtCustProp
                      ? r->Visible()
                      : UserColumnShown(r->Name, r->Visible(), VelmnetworkFilter->GroupMember()));
    return c;
  };
  // A column new to the list opens wide enough for its caption and sort mark.
  auto addNewColumn = [&](int index) {
    VelmGrid::TVedavoGridColumn* c = addColumn(index);
    // A caption that needs 80 pixels gives max(100, 84) = 100, one that needs 150 gives 154. The
    // width goes into the record as well, since SetUsersGridWidthSort later sets the grid from the
    // list.
    ColumnOrderList.ColumnRecs(index)->Width = std::max(100, c->CalcHeaderCellWidth() + 4);
    c->SetWidth(ColumnOrderList.ColumnRecs(index)->Width);
  };
  // 1. The listed columns that still name a built-in or custom property (the others are dropped).
  for (int i = 0; i < ColumnOrderList.Count(); ++i) {
    TUserColRec* r = ColumnOrderList.ColumnRecs(i);
    // Built-in names are tested first, so a custom property with the name of a built-in column
    // does not take over that column. A name that is neither is flagged and removed by the CleanUp
    // after the loop.
    if (builtIn.contains(r->Name)) {
      r->RecType = TUserColRecType::ucrtManProp;
      r->PropertyID = NullDB_ID;
    } else if (TVelmCustomProperty* p = props ? props->GetCustomPropByName(r->Name) : nullptr) {
      r->RecType = TUserColRecType::ucrtCustProp;
      r->PropertyID = p->PropertyId;
    } else {
      r->Deleted = true;
    }
  }
  ColumnOrderList.CleanUp();
  for (int i = 0; i < ColumnOrderList.Count(); ++i) addColumn(i);
  // 2. Missing built-in columns; 3. missing custom columns.
  for (const QString& name : builtIn) {
    if (name == QLatin1String("Recording Profile") && !recording) continue;
    // A column already listed is skipped, so running FillGrid again adds no duplicates. The index
    // returned by AddColumn serves as the tag, which holds as long as new records go to the end of
    // the list.
    if (ColumnOrderList.GetIndexByName(name, TUserColRecType::ucrtManProp) >= 0) continue;
    const int i = ColumnOrderList.AddColumn(name, name != QLatin1String("Default Role"), NullDB_ID);
    ColumnOrderList.ColumnRecs(i)->RecType = TUserColRecType::ucrtManProp;
    addNewColumn(i);
  }
  for (int k = 0; props && k < props->Count(); ++k) {
    TVelmCustomProperty* p = props->CustomPropObjects(k);
    // Custom columns are looked up by property id, not by name, as a property can be renamed in
    // the columns dialog. Without a property list the loop does not run.
    if (ColumnOrderList.GetIndexByPropID(p->PropertyId, TUserColRecType::ucrtCustProp) >= 0) continue;
    const int i = ColumnOrderList.AddColumn(p->PropertyName(), true, p->PropertyId);
    ColumnOrderList.ColumnRecs(i)->RecType = TUserColRecType::ucrtCustProp;
    addNewColumn(i);
  }
  // Widths and sorting of the list: the sorted columns take their priorities in list order.
  ColumnOrderList.SetUsersGridWidthSort(pvgUsers);
  if (TVelmUserListEx* users = EditedVelmUsers())
    users->ApplyFilter(edQuickFilter->text(), VelmnetworkFilter->HomeSystem());
  // The row count comes from the filtered list, so the filter has to be applied before the grid
  // asks for it.
  pvgUsers->UpdateRowCount();
  QApplication::restoreOverrideCursor();
}

void TfrmUsers::ShowColumnByRule(const QString& caption, bool shown) {
  // Changes the record as well as the column on screen: the record is what the next FillGrid
  // reads, so setting the column alone would last only until the grid is rebuilt. Either one may
  // be missing and is then skipped.
  const int at = ColumnOrderList.GetIndexByName(caption, TUserColRecType::ucrtManProp);
  if (at >= 0) ColumnOrderList.ColumnRecs(at)->SetVisible(shown);
  if (VelmGrid::TVedavoGridColumn* c = pvgUsers->Columns()->FindByPersistentTag(caption)) c->SetVisible(shown);
  pvgUsers->viewport()->update();
}

void TfrmUsers::StoreGridState() {
  // Widths and sorting that the administrator changed live in the grid, so they are pulled into
  // the list before the list is written.
  ColumnOrderList.GetUsersGridWidthSort(pvgUsers);
  WriteOrderedGridState(pvgUsers, ColumnOrderList);
}

void TfrmUsers::Refill(bool keepPosition) {
  // With true, the current user is remembered and looked up again after filtering. With false, the
  // id already in Fuid counts; ExternalChange relies on this, storing the id before it changes the
  // list, when the current row can still be trusted to name the right user.
  if (keepPosition) {
    const TVelmUser* u = CurrentUser();
    Fuid = u ? u->UserId : NullDB_ID;
  }
  if (TVelmUserListEx* users = EditedVelmUsers())
    users->ApplyFilter(edQuickFilter->text(), VelmnetworkFilter->HomeSystem());
  // A sorted grid sorts the rows it takes in (and keeps the order of those it had); only an
  // unsorted one is sorted here.
  const bool sorted = pvgUsers->IsSorted();
  pvgUsers->UpdateRowCount();
  if (!sorted) pvgUsers->Sort();
  // If the remembered user no longer passes the filter or has left the list, LocateUser returns
  // false and the current row stays where the grid put it.
  if (DB_IDCmp(Fuid, NullDB_ID) != 0) LocateUser(Fuid);
  pvgUsers->viewport()->update();
  EnDisableControls();
}

void TfrmUsers::RebuildCheckRefresh() {
  // For edits made in place: it rebuilds the lookup indexes, the cached filter texts and the
  // conflicts, then repaints. It neither applies the filter nor updates the row count, so a caller
  // whose change can add or remove rows also calls Refill, as Apply does after a failure.
  if (TVelmUserListEx* users = EditedVelmUsers()) {
    users->ReBuildIndexes();
    users->InvalidateMatchTexts();
  }
  CheckConflicts();
  pvgUsers->viewport()->update();
  EnDisableControls();
}

// Null without a current row. The pointer belongs to the working copy and lasts until that user is
// removed or CreateLoad runs.
TVelmUser* TfrmUsers::CurrentUser() const { return static_cast<TVelmUser*>(pvgUsers->CurrentRowData()); }

std::vector<TVelmUser*> TfrmUsers::SelectedUsers() const {
  std::vector<VelmGrid::TRowData> rows;
  pvgUsers->GetSelectedRowsData(&rows);
  std::vector<TVelmUser*> users;
  for (VelmGrid::TRowData r : rows)
    if (r) users.push_back(static_cast<TVelmUser*>(r));
  // Without a selection the current user stands in, so commands on "the selected users" also work
  // with just a current row. The result holds no null entries and is empty only when there is no
  // current user either.
  if (users.empty())
    if (TVelmUser* u = CurrentUser()) users.push_back(u);
  return users;
}

bool TfrmUsers::LocateUser(const DB_ID& id) {
  TVelmUserListEx* users = EditedVelmUsers();
  TVelmUser* u = users ? users->GetVelmUserByUserId(id) : nullptr;
  // A user can be in the list and still have no row, because the quick filter or the system filter
  // hides it. Both cases return false and leave the current row alone.
  const int row = u ? pvgUsers->FindDataRow(u) : -1;
  if (row < 0) return false;
  pvgUsers->SetDataRow(row);
  return true;
}

void TfrmUsers::EnDisableControls() {
  // Recomputes all states from scratch, so it can be called at any time and in any order. Methods
  // that change data call it last, because Apply, the Cancel caption and the error line depend on
  // the pending changes and the conflict list.
  TVelmUserListEx* users = EditedVelmUsers();
  const bool edit = CanEditUsers();
  const bool any = users && users->HasUndeletedObjects();
  aDeleteUser->setEnabled(any && edit);
  aEditUser->setText(edit ? QStringLiteral("&Edit User") : QStringLiteral("&View User"));
  aNewUser->setEnabled(edit && users);
  aAutoAssign->setEnabled(users && HasEditRight(artDevUserAssign) && CurrentUser());
  // Without the edit right the action stays enabled, as "View User"; EditUser then opens the
  // editor read-only.
  aEditUser->setEnabled(any);
  std::vector<VelmGrid::TRowData> selectedRows;
  pvgUsers->GetSelectedRowsData(&selectedRows);
  aEditUsers->setEnabled(edit && selectedRows.size() > 1);
  aExportUsers->setEnabled(true);
  aImportUsers->setEnabled(edit);
  btnImport->setEnabled(edit);
  const TVelmUser* u = CurrentUser();
  // A new user does not exist on the system yet, and an alien one belongs to another system, so
  // neither can be reset here.
  aResetUser->setEnabled(u && u->InternalObjectState() != iosNew && !u->IsAlien() && edit);
  aGoAssignment->setEnabled(u && u->InternalObjectState() != iosNew && !u->IsAlien() &&
                            HasViewRight(artDevUserAssign) && TWindowRegistry::IsRegistered(QStringLiteral("TfrmUserDevAssign")));
  const TVelmUserProfile* profile =
      u && Lists().EditedUserProfiles ? Lists().EditedUserProfiles->ById(u->ProfileID) : nullptr;
  // Needs a user the system already stores, a profile that allows personal rules, and a registered
  // rules editor. A new user gets the action only after Apply.
  aCallRules->setEnabled(u && (u->InternalObjectState() == iosInitial || u->InternalObjectState() == iosModified) &&
                         profile && profile->PersonalCHRAllow && CallRulesEditorRegistered());
  aVMNotifications->setEnabled(u && TWindowRegistry::IsRegistered(QStringLiteral("TfrmVMNotificationBase")));
  const bool apply = CanApply();
  aApply->setEnabled(apply);
  btnApply->setEnabled(apply);
  // Has to match what CloseCancel does: with changes pending the button discards them and the
  // window stays open, without changes it closes the window.
  const QString close = SomethingChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close");
  aCloseCancel->setText(close);
  btnClose->setText(close);
  lblTotal->setText(QStringLiteral("Total: %1").arg(users ? users->VisibleCount() : 0));
  lblErrors->setVisible(FUserConflictList.HasErrors() && edit);
}

void TfrmUsers::PopupMenu(const QPoint& at) {
  // The states are refreshed right before showing the menu, as they may have changed without the
  // current cell moving. Edit Users is hidden instead of greyed when fewer than two rows are
  // selected or the right is missing.
  EnDisableControls();
  aEditUsers->setVisible(aEditUsers->isEnabled());
  pmUsers->popup(pvgUsers->mapToGlobal(at));
}

void TfrmUsers::DeleteUsers() {
  if (!aDeleteUser->isEnabled() || !CurrentUser()) return;
  // The network group's member status first, so that the users of other systems are known.
  try {
    if (GetGroupRole() != 0)
      if (auto* group = GlobalVelmGroup().Group) group->UpdateStatus();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  const std::vector<TVelmUser*> selected = SelectedUsers();
  int foreign = 0;
  // One alien user among the selected ones refuses the whole deletion, before anything is asked or
  // changed.
  for (const TVelmUser* u : selected) foreign += u->IsAlien() ? 1 : 0;
  if (foreign > 0) {
    ShowErrorDlg(selected.size() == 1
                     ? QStringLiteral("The selected user resides on a different Velm system and can be deleted only from that system.")
                     : QStringLiteral("The selected users reside on other Velm system(s) and can be deleted only from their home system(s)."));
    return;
  }
  // For one user both values go into a single arg call, which replaces the markers in one pass, so
  // a "%2" inside the user's id stays plain text. For three users the text reads "Are you sure you
  // want to delete the 3 selected users?".
  const QString what = selected.size() == 1
                           ? QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("user"), selected.front()->UniqueID)
                           : QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("%1 selected users").arg(selected.size()));
  if (ShowWarningQuestionDlg(what) != mrYes) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TVelmUserListEx* users = EditedVelmUsers();
  int answer = vmuaNotDefined;
  // Set before the loop because the question about unread messages runs a dialog, and a message
  // handled meanwhile could rebuild the copies that the selected pointers belong to.
  FHoldMessages = true;
  try {
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
      TVelmUser* u = *it;
      if (u->IsAlien()) continue;
      // A fake id means the user was created in this window and not stored, so the system has no
      // messages to ask about.
      if (!u->IdIsFake() && UserGetNumberOfUnreadMessages(u->UserId) > 0) {
        // Delete and Skip hold for one user, so the next user with unread messages is asked about
        // again. Another answer stays for the rest of the loop: with vmuaDeleteAll all further
        // users go without a question, with an answer outside the two delete ones each further
        // user with unread messages is kept. Users without unread messages are deleted either way.
        if (answer == vmuaNotDefined || answer == vmuaDelete || answer == vmuaSkip) {
          QApplication::restoreOverrideCursor();
          answer = AskUnreadMessages(*u);
          QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        if (answer != vmuaDelete && answer != vmuaDeleteAll) continue;
      }
      // Conflicts, the visible row and the indexes go first, as they refer to the user. A user
      // with a fake id is then removed from the list at once and must not be touched again; a
      // stored one is just marked, and the system deletes it at Apply.
      FUserConflictList.ClearObjectConflicts(u);
      users->RemoveVisibleItem(u);
      u->DeleteFromIndexLists();
      if (u->IdIsFake()) users->DeleteVelmUserByUserIdVisible(u->UserId);
      else u->SetInternalObjectState(iosDeleted);
    }
  } catch (const EVelmDllException& e) {
    // A failure ends the loop, but the users handled before it stay deleted in the copy. The
    // refresh below therefore runs in both cases.
    ShowDLLException(e);
  }
  QApplication::restoreOverrideCursor();
  pvgUsers->UpdateRowCount();
  CheckConflicts();
  Refill(false);
  ReleaseHeldMessages();
}

void TfrmUsers::ReleaseHeldMessages() {
  // The flag goes first, so that what arrives from now on is handled directly. Both queues are
  // moved into locals before they are walked, because a replay may show a message box, and
  // anything queued meanwhile then lands in a fresh list. Change notices are folded in at once,
  // while the other messages are posted and arrive after the caller has finished. Call it once the
  // dialog's own result is stored, as the replay can change or rebuild the copies.
  FHoldMessages = false;
  const auto changes = std::move(FHeldChanges);
  FHeldChanges.clear();
  for (const THeldChange& c : changes) ExternalChange(c.Record.get(), c.ProfilesTaken);
  const auto held = std::move(FHeldMessages);
  FHeldMessages.clear();
  for (const auto& m : held) qtvcl::MessageBus::Post(this, quint32(m[0]), m[1], m[2]);
}

bool TfrmUsers::UserProfilesExist() {
  if (Lists().EditedUserProfiles && Lists().EditedUserProfiles->Count() > 0) return true;
  ShowWarningDlg(QStringLiteral("You need to create user profiles first!"));
  return false;
}

void TfrmUsers::CustomizeEditor(TdlgEditUser& dlg, TVelmUser* user, TVelmUserList* users, TConflictList* conflicts) {
  // Shared by the three ways to open the editor. A new or single user is checked against the
  // window's list and conflicts; the multiple edit passes no user list and a conflict list of its
  // own, since its template is not a real user.
  const TEditedLists& l = Lists();
  dlg.CustomizeDlg(user, l.EditedCustomProps, style()->standardIcon(QStyle::SP_MessageBoxWarning),
                   style()->standardIcon(QStyle::SP_MessageBoxCritical), users, l.EditedUserDevAssoc,
                   FAgentAssignments.get(), conflicts, l.EditedCallRecProfiles, l.EditedPagingProfiles,
                   l.EditedAdminProfiles, l.EditedUserProfiles);
}

void TfrmUsers::NewUser() {
  TVelmUserListEx* users = EditedVelmUsers();
  if (!aNewUser->isEnabled() || !users || !UserProfilesExist()) return;
  // The user joins the list and its indexes before the dialog opens, with a temporary id, so that
  // the checks and device links made in the editor can refer to it. It gets a visible row only
  // after OK; cancelling has to undo each of these steps.
  auto* u = new TVelmUser(users);
  u->UserId = users->GetUniqFakeId();
  u->SetInternalObjectState(iosNew);
  users->InsertVelmUser(u);
  u->InsertIndexes();
  // The editor changes the window's device links while it is open. This snapshot puts them back
  // when the dialog is cancelled.
  TVelmUserDevAssList kept;
  if (Lists().EditedUserDevAssoc) Lists().EditedUserDevAssoc->Clone(kept);
  const DB_ID id = u->UserId;
  int result = QDialog::Rejected;
  {
    // The inner block destroys the dialog, which holds a pointer to the user, before the cancel
    // branch below deletes that user.
    TdlgEditUser dlg(nullptr);
    dlg.setWindowTitle(QStringLiteral("New User"));
    CustomizeEditor(dlg, u, users, &FUserConflictList);
    dlg.ShowUser();
    FHoldMessages = true;
    result = dlg.MDISafeShowModal(this);
    if (result == QDialog::Accepted) dlg.GetDataFromControls(*u);
  }
  if (result == QDialog::Accepted) {
    // Conflicts collected while editing are replaced by one check of the final values. The user
    // becomes visible after that, and the row count is updated before sorting and locating, as
    // both need its row.
    FUserConflictList.ClearObjectConflicts(u);
    u->CheckForConflicts(*users, FUserConflictList, QVariant());
    users->AddVisibleItem(u);
    users->InvalidateMatchTexts();
    pvgUsers->UpdateRowCount();
    pvgUsers->Sort();
    LocateUser(id);
  } else {
    // Undone in this order because the conflicts and indexes refer to the user, which is gone
    // after the last call. The id was copied beforehand for that call.
    if (Lists().EditedUserDevAssoc) kept.Clone(*Lists().EditedUserDevAssoc);
    FUserConflictList.ClearObjectConflicts(u);
    u->DeleteFromIndexLists();
    users->DeleteVelmUserByUserIdVisible(id);
    pvgUsers->UpdateRowCount();
  }
  ReleaseHeldMessages();
  pvgUsers->viewport()->update();
  EnDisableControls();
}

void TfrmUsers::EditUser() {
  TVelmUserListEx* users = EditedVelmUsers();
  TVelmUser* u = CurrentUser();
  if (!aEditUser->isEnabled() || !u || !users || !UserProfilesExist()) return;
  const DB_ID id = u->UserId;
  TVelmUserDevAssList kept;
  if (Lists().EditedUserDevAssoc) Lists().EditedUserDevAssoc->Clone(kept);
  const bool edit = CanEditUsers();
  TdlgEditUser dlg(nullptr);
  dlg.setWindowTitle(QStringLiteral("Edit User"));
  // Without the edit right the dialog just shows the user, and the result is not written back even
  // after OK, because the branch below asks for the same right.
  dlg.SetDlgReadOnly(!edit);
  CustomizeEditor(dlg, u, users, &FUserConflictList);
  dlg.ShowUser();
  FHoldMessages = true;
  const int result = dlg.MDISafeShowModal(this);
  if (result != QDialog::Accepted) {
    // Cancel undoes the device links that were changed in the open dialog. The user's own fields
    // need no undo, as they are taken from the controls only after OK.
    if (Lists().EditedUserDevAssoc) kept.Clone(*Lists().EditedUserDevAssoc);
  } else if (edit && (u = users->GetVelmUserByUserId(id)) != nullptr) {
    // A foreign user can change only its DIDs, caller ID, default role and administrator profile.
    const bool take = !u->IsAlien() || dlg.edVoiceDID->text() != u->DID || dlg.edFaxDID->text() != u->FaxDID ||
                      dlg.edCallerID->text() != u->CallerID ||
                      DB_IDCmp(dlg.ReadDefaultRoleFromUI(), u->DefaultRoleID) != 0 ||
                      DB_IDCmp(dlg.ReadAdminProfileFromUI(), u->AdminProfileID) != 0;
    // OK writes a home user back even when nothing was changed. An alien user is written and
    // marked only if one of the listed fields differs, so opening one and pressing OK leaves
    // nothing to apply.
    if (take) {
      LocateUser(id);
      dlg.GetDataFromControls(*u);
      // A user that is still new keeps that state, so Apply adds it instead of updating a user the
      // system does not know.
      u->SetStateModifiedIfNotNew();
      users->InvalidateMatchTexts();
      // The whole list is checked, since a changed value can start or end a conflict with another
      // user.
      CheckConflicts();
    }
  }
  ReleaseHeldMessages();
  pvgUsers->viewport()->update();
  EnDisableControls();
}

void TfrmUsers::EditUsers() {
  TVelmUserListEx* users = EditedVelmUsers();
  const std::vector<TVelmUser*> selected = SelectedUsers();
  // With a single user the fallback of SelectedUsers yields one entry, and a multiple edit would
  // have nothing to compare.
  if (!users || selected.size() < 2 || !UserProfilesExist()) return;
  for (const TVelmUser* u : selected)
    if (u->HomeSystem != selected.front()->HomeSystem) {
      ShowWarningDlg(QStringLiteral("You can not perform multiple edit for users from different Velms"));
      return;
    }
  // The template: the first user's five fields, each cleared where the others differ.
  TVelmUser tmpl(nullptr);
  const TVelmUser& first = *selected.front();
  tmpl.UserId = users->GetUniqFakeId();
  tmpl.SetInternalObjectState(iosNew);
  tmpl.HomeSystem = first.HomeSystem;
  tmpl.CallerID = first.CallerID;
  tmpl.ProfileID = first.ProfileID;
  tmpl.AdminProfileID = first.AdminProfileID;
  tmpl.PagingProfileID = first.PagingProfileID;
  tmpl.CallRecProfileID = first.CallRecProfileID;
  for (const TVelmUser* u : selected) {
    // Profiles 5, 5 and 7 keep 5 for two rounds and become null at the third. A field once cleared
    // stays cleared: a later user either holds an empty value too or clears it again. An empty
    // field thus means "different" or "empty for all".
    if (u->CallerID != tmpl.CallerID) tmpl.CallerID.clear();
    if (DB_IDCmp(u->ProfileID, tmpl.ProfileID) != 0) tmpl.ProfileID = NullDB_ID;
    if (DB_IDCmp(u->AdminProfileID, tmpl.AdminProfileID) != 0) tmpl.AdminProfileID = NullDB_ID;
    if (DB_IDCmp(u->PagingProfileID, tmpl.PagingProfileID) != 0) tmpl.PagingProfileID = NullDB_ID;
    if (DB_IDCmp(u->CallRecProfileID, tmpl.CallRecProfileID) != 0) tmpl.CallRecProfileID = NullDB_ID;
  }
  TVelmUser kept(nullptr);
  // The state before the dialog, against which the result is compared to find the fields that were
  // really changed.
  tmpl.Clone(kept);
  std::vector<DB_ID> ids;
  // Ids instead of pointers are carried across the dialog; each user is looked up again
  // afterwards, and one that has gone is skipped.
  for (const TVelmUser* u : selected) ids.push_back(u->UserId);
  // The template is in no list: its checks go to a list of its own.
  TConflictList own;
  int result = QDialog::Rejected;
  {
    TdlgEditUser dlg(nullptr);
    dlg.setWindowTitle(QStringLiteral("Edit Users - Multiple"));
    dlg.SetMultipleEdit(true);
    dlg.SetDlgReadOnly(!CanEditUsers());
    CustomizeEditor(dlg, &tmpl, nullptr, &own);
    dlg.ShowUser();
    FHoldMessages = true;
    result = dlg.MDISafeShowModal(this);
    if (result == QDialog::Accepted) dlg.GetDataFromControls(tmpl);
  }
  if (result == QDialog::Accepted && CanEditUsers()) {
    for (const DB_ID& id : ids) {
      TVelmUser* u = users->GetVelmUserByUserId(id);
      if (!u) continue;
      bool copied = false;
      // Writes a field only if the administrator changed it in the template. With mixed profiles
      // the field starts empty; left empty, it equals the earlier value and each user keeps its
      // own profile, while choosing profile 7 writes 7 to all of them. Ids are compared with
      // DB_IDCmp, other types with ==.
      auto take = [&copied](auto& field, const auto& now, const auto& before) {
        if constexpr (std::is_same_v<std::decay_t<decltype(now)>, DB_ID>) {
          if (DB_IDCmp(now, before) == 0) return;
        } else if (now == before) {
          return;
        }
        field = now;
        copied = true;
      };
      take(u->CallerID, tmpl.CallerID, kept.CallerID);
      take(u->ProfileID, tmpl.ProfileID, kept.ProfileID);
      take(u->AdminProfileID, tmpl.AdminProfileID, kept.AdminProfileID);
      take(u->PagingProfileID, tmpl.PagingProfileID, kept.PagingProfileID);
      take(u->CallRecProfileID, tmpl.CallRecProfileID, kept.CallRecProfileID);
      if (copied) u->SetStateModifiedIfNotNew();
    }
    users->InvalidateMatchTexts();
    CheckConflicts();
  }
  // Emptied while both objects exist: `own` was declared after the template and is therefore
  // destroyed before it.
  tmpl.ConflictList.Clear();
  ReleaseHeldMessages();
  pvgUsers->viewport()->update();
  EnDisableControls();
}

void TfrmUsers::ProfilesDialog() {
  TVelmUserListEx* users = EditedVelmUsers();
  if (!aProfiles->isEnabled() || !users) return;
  const TEditedLists& l = Lists();
  TdlgAdminUserOperProfiles dlg(nullptr);
  dlg.InitDialog(users, CurrentUser(), l.EditedAdminProfiles, l.EditedUserProfiles, l.EditedPagingProfiles,
                 l.EditedCallRecProfiles);
  // Lets ExternalProfileChange pass outside changes to the open dialog. The dialog is a local
  // object, so the pointer is cleared as soon as the modal run ends, and before the held messages
  // are released, which must not reach it any more.
  FProfileDialog = &dlg;
  FHoldMessages = true;
  dlg.MDISafeShowModal(this);
  FProfileDialog = nullptr;
  // Profile edits can change the users' conflicts and filter texts, so everything is checked
  // again, but only if the dialog merged something into the window's lists.
  if (dlg.ChangesMerged) RebuildCheckRefresh();
  ReleaseHeldMessages();
  EnDisableControls();
}

void TfrmUsers::AutoAssign() {
  if (!aAutoAssign->isEnabled()) return;
  // The question comes only if the changes can be applied. Afterwards CanApply is asked again
  // instead of using Apply's result: while something is still left to apply, the assignment does
  // not start.
  if (CanApply()) {
    if (ShowWarningQuestionDlg(QStringLiteral("You need to apply changes before continue. \r\n\r\nApply changes now?")) != mrYes)
      return;
    Apply();
    QApplication::processEvents();
    if (CanApply()) return;
  }
  // Taken after Apply, because a successful one rebuilds the copies and earlier pointers would be
  // dead.
  std::vector<TVelmUser*> selected = SelectedUsers();
  if (selected.empty()) return;
  TDeviceAutoAssignmentFrorm dlg(nullptr);
  dlg.SetUsers(selected);
  const TVelmUserDevAssList* links = Lists().EditedUserDevAssoc;
  bool associated = false;
  // One linked user among the selected ones is enough for the question. Without a link list nobody
  // counts as associated.
  for (const TVelmUser* u : selected) associated = associated || (links && links->IsUserAssociated(u->UserId));
  if (associated && VelmMessageDlg(QStringLiteral("Some of the selected users already associated with devices.\r\n\r\n"
                                                  "Do you want to proceed anyway?"),
                                   mtConfirmation, mbOK | mbCancel, 0, dlg.windowTitle()) != mrOk)
    return;
  FHoldMessages = true;
  const int result = dlg.MDISafeShowModal(this);
  ReleaseHeldMessages();
  if (result == QDialog::Accepted) pvgUsers->viewport()->update();
}

void TfrmUsers::ResetUser() {
  TVelmUser* u = CurrentUser();
  if (!aResetUser->isEnabled() || !u || u->IsAlien()) return;
  const DB_ID userId = u->UserId;
  TUserResetForm dlg(nullptr);  // this window is disabled while the dialog runs
  FHoldMessages = true;
  const int shown = dlg.MDISafeShowModal(this);
  // Released before the reset goes on, so a change made elsewhere may already have altered the
  // list. That is why the user is fetched by id again and the method ends quietly if it has gone.
  ReleaseHeldMessages();
  if (shown != QDialog::Accepted) return;
  u = EditedVelmUsers()->GetVelmUserByUserId(userId);
  if (!u) return;
  // The reset ends with Apply: the window's other pending changes would be sent with it.
  if (SomethingChanged() &&
      ShowWarningQuestionDlg(QStringLiteral("Resetting the user also applies your other pending changes in the "
                                            "User List.\r\n\r\nContinue?")) != mrYes)
    return;
  const int flags = dlg.ResetFlags;
  VelmGrid::TdlgProgress progress(this);
  progress.StartProgress(flags, QStringLiteral("Saving Data into the Database ..."), false);
  try {
    StartTransaction();
    try {
      // The reset runs in a transaction of its own, ahead of Apply. The inner handler abandons the
      // transaction and passes the exception on, so that the outer ones can choose the message.
      u->Velm_ResetUser(flags);
      if (flags & urfPassword) u->Password.clear();
      // Marks the user as changed so that the Apply below has something to send; Apply returns at
      // once when nothing is pending.
      u->SetStateModifiedIfNotNew();
      CommitTransaction();
    } catch (...) {
      AbandonTransaction();
      throw;
    }
    progress.StopProgress();
  } catch (const ECommunicationError&) {
    progress.StopProgress();
    return;
  } catch (const EVelmDllException& e) {
    progress.StopProgress();
    // The system refuses a reset of a mailbox in use as a unique id in use.
    if (e.Code() == UniqueIDInUse) ShowWarningDlg(QStringLiteral("The mail box is locked. Please try later"));
    else ShowError(e.Message());
    EnDisableControls();
    return;
  }
  EnDisableControls();
  Apply();
}

bool TfrmUsers::Apply() {
  TVelmUserListEx* users = EditedVelmUsers();
  if (!users) return false;
  // Cleaned first, so that links removed by this step no longer count in SomethingChanged just
  // below.
  if (Lists().EditedUserDevAssoc) Lists().EditedUserDevAssoc->CleanUp();
  if (!SomethingChanged()) return false;
  // Ids of the selected users, since CreateLoad replaces the objects before the selection is
  // restored.
  QList<DB_ID> selected;
  for (const TVelmUser* u : SelectedUsers()) selected.append(u->UserId);
  VelmGrid::TdlgProgress progress(this);
  progress.StartProgress(ApplySteps(), QStringLiteral("Saving Data into the Database ..."), false);
  // Closes the progress window on each way out. The paths that show a message also stop it
  // beforehand, so that it does not stand beside the message; StopProgress is then called twice.
  struct Stop {
    VelmGrid::TdlgProgress& p;
    ~Stop() { p.StopProgress(); }
  } stop{progress};
  // Stored ahead of the users and in separate transactions: voice mail settings saved here stay
  // saved even if the commit below is refused or fails.
  if (!StoreProfileVoiceMailSettings(progress)) return false;
  TUserEditConflicts conflicts;
  bool saved = false;
  try {
    // New, renamed and deleted custom properties first, in the users' transaction: the users'
    // values refer to them, and a refused check sends none of them.
    TVelmCustomProperties* props = Lists().EditedCustomProps;
    // Stays empty when no property was changed or deleted, and CommitUserEdits is then given an
    // empty function. Deletions have a flag of their own because the deleted property has already
    // left the copy.
    std::function<void()> mergeProps;
    if (props && CentralLists().CustomPropNames && (props->Changed() || FCopies.AnyCustomPropDeleted))
      mergeProps = [this, props] { CentralLists().CustomPropNames->MergeWithClone(*props, &ColumnOrderList); };
    const TOtherProfileCopies others{Lists().EditedAdminProfiles, Lists().EditedPagingProfiles,
                                     Lists().EditedCallRecProfiles};
    // Two ways to fail: false means that nothing was accepted and the list is just checked again,
    // while an exception may leave part of the edits stored, which ReconcileAfterFailedApply sorts
    // out.
    saved = CommitUserEdits(Lists().EditedUserProfiles, *users, Lists().EditedUserDevAssoc, conflicts, &others,
                            mergeProps);
    if (saved && mergeProps) {
      // The properties are now stored, so their marks are taken back here. The full reload below
      // is skipped when the connection breaks, and without this step they would then still count
      // as pending.
      FCopies.AnyCustomPropDeleted = false;
      for (int i = 0; i < props->Count(); ++i) props->CustomPropObjects(i)->SetInternalObjectState(iosInitial);
    }
    // The rules of profiles that were new until now, handed over when they were stored.
    if (saved && DeferredCallRulesCount() > 0) InOwnTransaction([] { ApplyDeferredCallRules(); });
    if (saved && CentralLists().VelmUserProfiles) CentralLists().VelmUserProfiles->Velm_GetUserProfileList();
  } catch (const ECommunicationError&) {
    // The copies are left as they are, so the edits stay pending in the window.
    return false;
  } catch (const EVelmDllException& e) {
    progress.StopProgress();
    // The central lists were read again: what the system stored leaves the copy, the rest of
    // the administrator's edits stay pending.
    const QString summary = ReconcileAfterFailedApply();
    ShowError(QStringLiteral("The changes were not all saved: %1\r\n\r\n%2").arg(e.Message(), summary));
    RebuildCheckRefresh();
    Refill(true);
    return false;
  }
  if (!saved) {
    progress.StopProgress();
    RebuildCheckRefresh();
    return false;
  }
  StoreGridState();
  progress.StopProgress();
  // Without a connection there is nothing to reload from, so the copies stay, and the result still
  // reports success because the commit went through.
  if (VelmConnection()->ConnectionBroken()) return true;
  CreateLoad();
  pvgUsers->ClearSelection();
  // Selects the same users again in the new copies. Ids that are not found, such as the temporary
  // id of a user that was new until now, and users hidden by the filter are passed over.
  for (const DB_ID& id : selected)
    if (TVelmUser* u = EditedVelmUsers()->GetVelmUserByUserId(id)) {
      const int row = pvgUsers->FindDataRow(u);
      if (row >= 0) pvgUsers->SelectDataRow(row, true);
    }
  EnDisableControls();
  return true;
}

int TfrmUsers::ApplySteps() const {
  const TEditedLists& l = Lists();
  // Total for the progress window, not a count of changes: paging and recording profiles are
  // counted in full. Two changed users, one changed user profile, four paging and three recording
  // profiles give 10.
  int steps = 0;
  if (l.EditedVelmUsers) steps += l.EditedVelmUsers->ChangeCount();
  if (l.EditedUserProfiles) steps += l.EditedUserProfiles->ChangeCount();
  if (l.EditedAdminProfiles) steps += l.EditedAdminProfiles->ChangeCount();
  if (l.EditedCustomProps) steps += l.EditedCustomProps->ChangeCount();
  if (l.EditedUserDevAssoc) steps += l.EditedUserDevAssoc->ChangesCount();
  if (l.EditedPagingProfiles) steps += l.EditedPagingProfiles->Count();
  if (l.EditedCallRecProfiles) steps += l.EditedCallRecProfiles->Count();
  return steps;
}

bool TfrmUsers::StoreProfileVoiceMailSettings(VelmGrid::TdlgProgress& progress) {
  TVelmUserProfileList* profiles = Lists().EditedUserProfiles;
  if (!profiles) return true;
  try {
    // Each in a transaction of its own; the limits are the ones the system holds now.
    for (int i = 0; i < profiles->Count(); ++i) {
      const TVelmUserProfile* p = profiles->UserProfiles(i);
      // New profiles are left out, as this step handles modified ones only, and so are profiles
      // without settings. The settings are saved through a temporary copy, which leaves the
      // profile's own object unchanged.
      if (p->InternalObjectState() != iosModified || !p->VMSettings) continue;
      InOwnTransaction([p] { TVoiceMailLimits(*p->VMSettings).Save2(); });
    }
  } catch (const EVelmDllException& e) {
    // The first failure ends the loop and makes Apply stop before any user is sent. Settings of
    // profiles earlier in the list are already stored by then.
    progress.StopProgress();
    ShowDLLException(e);
    return false;
  }
  return true;
}

QString TfrmUsers::ReconcileAfterFailedApply() {
  // Compares each pending edit with the central lists, which have to be read again before the
  // call. What the system already holds is marked as stored, the rest stays pending for the next
  // Apply, and the returned text gives the counts.
  TVelmUserListEx* users = EditedVelmUsers();
  const TVelmUserList* server = CentralLists().VelmUsers;
  if (!users || !server) return QString();
  int added = 0, changed = 0, deleted = 0, pending = 0;
  // Rule lists stored in a transaction that did not commit hold their edits again; a profile
  // whose rules are pending again is pending itself.
  if (TVelmUserProfileList* profiles = Lists().EditedUserProfiles) {
    for (int i = 0; i < profiles->Count(); ++i) {
      TVelmUserProfile* p = profiles->UserProfiles(i);
      if (p->RestoreUncommittedCallRules() && p->InternalObjectState() == iosInitial)
        p->SetInternalObjectState(iosModified);
    }
  }
  // Walks backwards because stored deletions remove entries from the list during the loop.
  for (int i = users->Count() - 1; i >= 0; --i) {
    TVelmUser* u = users->VelmUsers(i);
    u->RestoreUncommittedCallRules();
    switch (u->InternalObjectState()) {
      case iosNew: {
        // A new user cannot be matched by id, as the system assigns its own, so the unique id
        // decides. If found, the copy takes over the system's id and counts as unchanged;
        // otherwise the next Apply would try to add it a second time.
        const int at = server->GetVelmUserIndexByUniqueId(u->UniqueID);
        if (at >= 0) {
          u->UserId = server->VelmUsers(at)->UserId;
          u->SetInternalObjectState(iosInitial);
          ++added;
        } else {
          // An id handed out in a batch that was not committed names nothing.
          if (!u->IdIsFake()) u->UserId = users->GetUniqFakeId();
          ++pending;
        }
        break;
      }
      case iosDeleted:
        // A stored user that is missing on the system was deleted there and now leaves the copy
        // too. One that is still present keeps its mark.
        if (!u->IdIsFake() && !server->GetVelmUserByUserId(u->UserId)) {
          users->DeleteVelmUserByUserIdVisible(u->UserId);
          ++deleted;
        } else {
          ++pending;
        }
        break;
      case iosModified: {
        const TVelmUser* s = server->GetVelmUserByUserId(u->UserId);
        QStringList diff;
        if (s) {
          // The byte arrays have to live as long as the record is read, which is why they are
          // declared beside it. The system's user is turned into a record and the copy lists the
          // fields that differ; an empty list means that the edit was stored. If the user has
          // vanished from the system, the edit counts as pending.
          std::vector<QByteArray> keep;
          VelmUser rec{};
          s->InitVelmUserStructure(rec, keep);
          u->GetUsersDiff(rec, diff);
        }
        // A rule list still held has edits the system did not store.
        if (s && diff.isEmpty() && !u->CallRules()) {
          u->SetInternalObjectState(iosInitial);
          ++changed;
        } else {
          ++pending;
        }
        break;
      }
      default: break;
    }
  }
  // Ids were replaced and users removed above, so the indexes have to be built again before anyone
  // looks up a user.
  users->ReBuildIndexes();
  users->InvalidateMatchTexts();
  return QStringLiteral("Stored by the system before the failure: %1 added, %2 changed, %3 deleted. "
                        "Kept in the User List, not stored: %4.")
      .arg(added).arg(changed).arg(deleted).arg(pending);
}

void TfrmUsers::CloseCancel() {
  // With changes pending this does not close the window: after confirmation it reloads the copies
  // and the window stays open, now with "Close" on the button.
  if (!SomethingChanged()) {
    close();
    return;
  }
  if (!DiscardConfirmed()) return;
  CreateLoad();
}

void TfrmUsers::closeEvent(QCloseEvent* e) {
  // Closing the window with changes pending asks through CloseCancel. If the administrator
  // refuses, the changes are still there and the event is ignored; if they are discarded, the
  // window closes. CloseCancel cannot call close() from here, because something is changed at that
  // point. With a broken connection the window closes without a question.
  if (!VelmConnection()->ConnectionBroken() && SomethingChanged()) {
    CloseCancel();
    if (SomethingChanged()) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

void TfrmUsers::CallRules() {
  TVelmUser* u = CurrentUser();
  if (!u || !aCallRules->isEnabled() || !Lists().EditedUserProfiles) return;
  TVelmUserProfile* profile = Lists().EditedUserProfiles->ById(u->ProfileID);
  if (!profile) return;
  // Set before the rules are read and the editor opens, as both the user and the profile are
  // pointers into the copies. A lost connection ends the step without a message, other failures
  // are shown, and the held messages are released in all cases.
  FHoldMessages = true;
  bool changed = false;
  try {
    profile->ReadCallRules();
    changed = EditCallRulesThroughRegistry(this, u, profile, CanEditUsers(), true);
  } catch (const ECommunicationError&) {
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ReleaseHeldMessages();
  if (changed) EnDisableControls();
}

void TfrmUsers::VMNotifications() {
  const TVelmUser* u = CurrentUser();
  if (!u || !aVMNotifications->isEnabled()) return;
  const bool editable = CanEditUsers();
  QString caption = QStringLiteral("Notification Rules (%1)").arg(u->UniqueID);
  if (!editable) caption += QStringLiteral(" (Read Only)");
  const DB_ID id = u->UserId;
  // The host window is created by its registered name and owned here, so it is destroyed when the
  // method ends. If nothing is created, the method returns before messages are held.
  std::unique_ptr<QWidget> host(TWindowRegistry::Create(QStringLiteral("TfrmVMNotificationBase"), this));
  if (!host) return;
  FHoldMessages = true;
  try {
    // Called by name through Qt's meta-object system, so a changed name or argument list of Edit
    // shows up only at run time. The direct connection makes the call return after Edit has
    // finished, which keeps it inside the held period and the try block.
    QMetaObject::invokeMethod(host.get(), "Edit", Qt::DirectConnection, Q_ARG(int, int(id.boxID)), Q_ARG(int, int(id.dbID)),
                              Q_ARG(int, int(vmnrot_User)), Q_ARG(QString, caption), Q_ARG(bool, editable));
  } catch (const ECommunicationError&) {
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ReleaseHeldMessages();
}

void TfrmUsers::GoAssignment() {
  const TVelmUser* u = CurrentUser();
  if (!u || !aGoAssignment->isEnabled()) return;
  // Copied before the other window is opened, so that the id does not depend on the user object.
  const DB_ID id = u->UserId;
  QWidget* w = TWindowRegistry::Invoke(QStringLiteral("TfrmUserDevAssign"), window());
  NotifyOneFormWithID(w, kUsersUserLocate, 0, id);
}

namespace {
// A copy of a change notice, kept past its message.
std::shared_ptr<TAdminUINotification> CopyChangeNotification(const TAdminUINotification* n) {
  try {
    // The copy must be released by the matching free function, not by delete, hence the custom
    // deleter. Shared ownership lets it sit in the queue and be moved out for the replay.
    TAdminUINotification* copy = ADM_CopyChangeNotification(n);
    if (!copy) return nullptr;
    return std::shared_ptr<TAdminUINotification>(copy, [](TAdminUINotification* r) { TAdminUINotification_Free_Clone(r); });
  } catch (...) {
    return nullptr;  // the caller falls back to reloading the copies
  }
}

QString UsersChangeText(const TExternalChangeResult& r, const QString& tail) {
  // Two changed and one deleted with the tail "user(s)" give "updated 2 user(s) deleted 1
  // user(s)". With deletions alone the text starts with a blank, which the final trim removes;
  // with neither it is empty.
  QString text;
  if (r.Changed > 0) text = QStringLiteral("%1 %2 %3").arg(QStringLiteral("updated")).arg(r.Changed).arg(tail);
  if (r.Deleted > 0) text += QStringLiteral(" %1 %2 %3").arg(QStringLiteral("deleted")).arg(r.Deleted).arg(tail);
  return text.trimmed();
}
}  // namespace

void TfrmUsers::ExternalProfileChange(const TAdminUINotification* n, const TExternalChangeDescr& descr,
                                      TExternalChangeResult& profileRes) {
  // Changed templates are passed on too, as profiles refer to them. The window's profiles take the
  // change first, then the dialog, if one is open, is told whether anything was affected.
  if (!descr.Has(echkUserProfile) && !descr.Has(echkCADTemplate)) return;
  if (Lists().EditedUserProfiles) Lists().EditedUserProfiles->ProcessExternalChanges(&descr, profileRes);
  if (!FProfileDialog) return;
  // The dialog reports these changes itself.
  FProfileDialog->ProcessExternalChanges(n, ChangeResNonEmpty(profileRes));
  // Emptied so that ExternalChange does not announce the same profile changes a second time.
  profileRes = TExternalChangeResult();
}

void TfrmUsers::ExternalChange(const TAdminUINotification* n, bool profilesTaken) {
  TVelmUserListEx* users = EditedVelmUsers();
  if (!n || !users) return;
  const TExternalChangeDescr descr = GetExternalChangeTypeSet(n);
  const TVelmUser* current = CurrentUser();
  // Stored before the list changes, for the Refill(false) below.
  Fuid = current ? current->UserId : NullDB_ID;
  TExternalChangeResult userRes, profileRes;
  if (!profilesTaken) ExternalProfileChange(n, descr, profileRes);
  // Added or deleted users and changed profiles can alter rows and conflicts, so they need the
  // full check and refill. Other notices are looked at field by field below.
  bool fullReload = n->del_Users.List.len > 0 || n->add_Users.List.len > 0 || descr.Has(echkUserProfile);
  if (!fullReload) {
    QStringList names;
    for (xrpc_uint32_t i = 0; i < n->upd_Users.List.len; ++i) {
      const VelmUser& rec = n->upd_Users.List.val[i];
      // Has to run before ProcessExternalChanges, which takes the new values into the copies;
      // afterwards there would be no difference left to see. If "Current Velm" is the only field
      // that changed, a repaint is enough, while "Current Velm" together with any other field
      // makes a full refresh.
      if (const TVelmUser* u = users->GetVelmUserByUserId(Id(rec.User_ID))) u->GetUsersDiff(rec, names);
    }
    names.removeDuplicates();
    fullReload = names.size() > 1 || (names.size() == 1 && names.front() != QLatin1String("Current Velm"));
  }
  if (descr.Has(echkUser)) users->ProcessExternalChanges(&descr, userRes);
  if (descr.Has(echkDevicePwd)) users->ProcessDeviceChanges(&descr, userRes);
  if (descr.Has(echkSystemService)) ReloadAgentAssignments();
  users->InvalidateMatchTexts();
  if (fullReload) {
    CheckConflicts();
    Refill(false);
    EnDisableControls();
    // The message names only changes that hit the administrator's own edits, as told by the
    // results. Two changed users give "... has been updated 2 user(s) you edited. ..."; with both
    // results empty nothing is shown.
    const QString a = ChangeResNonEmpty(userRes) ? UsersChangeText(userRes, QStringLiteral("user(s)")) : QString();
    const QString b = ChangeResNonEmpty(profileRes) ? UsersChangeText(profileRes, QStringLiteral("user profile(s)")) : QString();
    const QString what = (a.isEmpty() ? b : (b.isEmpty() ? a : a + QLatin1Char(' ') + b)).trimmed();
    if (!what.isEmpty())
      ShowInfoDlg(QStringLiteral("Another administrator or Velm has been %1 you edited. Your changes are ignored").arg(what).trimmed());
  } else if (userRes.Modified) {
    pvgUsers->viewport()->update();
  }
}

void TfrmUsers::ImportUsers() {
  if (!aImportUsers->isEnabled() || !EditedVelmUsers()) return;
  TfrmDirectory dlg(nullptr);
  // The dialog is given the window's own lists and conflicts, so its result is not asked for: the
  // list is filtered again in any case.
  dlg.InitDirectoryDialog(Lists(), &FUserConflictList);
  FHoldMessages = true;
  dlg.MDISafeShowModal(this);
  EditedVelmUsers()->InvalidateMatchTexts();
  Refill(true);
  ReleaseHeldMessages();
}

void TfrmUsers::ColumnsDialog() {
  // The sorted columns, to sort by again afterwards; not when the status column was sorted.
  struct SortedColumn {
    QString name;
    DB_ID property;
    bool custom, descending;
  };
  std::vector<SortedColumn> sorted;
  bool statusSorted = false;
  // Walks the sort priorities 0, 1, 2 and so on until one is not in use. Name and property id are
  // noted instead of the column, because FillGrid creates new columns with new tags.
  for (int order = 0;; ++order) {
    VelmGrid::TVedavoGridColumn* c = pvgUsers->Columns()->FindBySortOrder(order);
    if (!c) break;
    const TUserColRec* r = c->Tag() >= 0 && c->Tag() < ColumnOrderList.Count() ? ColumnOrderList.ColumnRecs(c->Tag()) : nullptr;
    if (!r) {
      statusSorted = true;
      break;
    }
    sorted.push_back({r->Name, r->PropertyID, r->RecType == TUserColRecType::ucrtCustProp, c->SortDescending});
  }
  ColumnOrderList.GetUsersGridWidthSort(pvgUsers);
  TVelmCustomProperties* props = Lists().EditedCustomProps;
  TdlgCustomProps dlg(nullptr);
  dlg.InitPropDialog(ColumnOrderList, props, VelmnetworkFilter->GroupMember());
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  dlg.ColumnOrderList().Clone(&ColumnOrderList);
  bool propsChanged = false;
  const QFontMetrics fm(pvgUsers->font());
  for (int i = 0; i < ColumnOrderList.Count(); ++i) {
    TUserColRec* r = ColumnOrderList.ColumnRecs(i);
    if (r->RecType != TUserColRecType::ucrtCustProp || !props) continue;
    if (r->Deleted) {
      // A property added and deleted in the same dialog run never reached the property list, so
      // there is nothing to delete.
      if (!r->Added) {
        props->DeleteProperty(props->IndexById(r->PropertyID), false);
        FCopies.AnyCustomPropDeleted = true;
        propsChanged = true;
      }
    } else if (r->Added) {
      TVelmCustomProperty* p = props->AddProperty(r->Name, false);
      // The property takes the id that the dialog gave the column, which keeps the two linked
      // until the system assigns a final one.
      p->PropertyId = r->PropertyID;
      p->SetInternalObjectState(iosNew);
      r->Width = fm.horizontalAdvance(r->Name + QStringLiteral("WWWW")) + 4;
      propsChanged = true;
    } else if (!r->OldName.isEmpty()) {
      // A remembered old name marks a renamed column. The property is found by its id, which a
      // rename does not change.
      if (TVelmCustomProperty* p = props->GetCustomPropById(r->PropertyID)) {
        p->SetPropertyName(r->Name);
        p->SetStateModifiedIfNotNew();
        propsChanged = true;
      }
    }
  }
  // Only after the loop, which still needs the deleted records to remove their properties.
  ColumnOrderList.CleanUp();
  if (propsChanged) EditedVelmUsers()->InvalidateMatchTexts();
  FillGrid();
  pvgUsers->ClearSorting();
  if (!statusSorted) {
    int order = 0;
    for (const SortedColumn& s : sorted) {
      const int at = s.custom ? ColumnOrderList.GetIndexByPropID(s.property, TUserColRecType::ucrtCustProp)
                              : ColumnOrderList.GetIndexByName(s.name, TUserColRecType::ucrtManProp);
      VelmGrid::TVedavoGridColumn* c = at >= 0 ? pvgUsers->Columns()->FindByTag(at) : nullptr;
      if (!c) continue;
      // Numbering runs anew, so a removed column leaves no gap: sorted by A, B and C with B
      // deleted, A gets 0 and C gets 1. The column is found by its place in the new list, which is
      // its tag.
      c->SortOrder = order++;
      c->SortDescending = s.descending;
    }
    if (order > 0) pvgUsers->Sort();
  }
  pvgUsers->viewport()->update();
  EnDisableControls();
}

void TfrmUsers::SortDialog() {
  QStringList choices{QString()};
  std::vector<VelmGrid::TVedavoGridColumn*> visible;
  // Starts at 1 to leave out the status column. The list of choices begins with an empty entry for
  // "no column", so the column at place 0 of `visible` is choice 1; that is the + 1 further down.
  for (int i = 1; i < pvgUsers->Columns()->VisibleCount(); ++i) {
    visible.push_back(pvgUsers->Columns()->GetVisibleColumn(i));
    choices << visible.back()->HeaderCaption();
  }
  TdlgSortColumns dlg(nullptr);
  dlg.FillCombos(choices);
  // Presets up to three sort levels. A sorted column that is not visible, or the status column, is
  // not among the choices and its level stays unset.
  for (int order = 0; order < 3; ++order) {
    VelmGrid::TVedavoGridColumn* c = pvgUsers->Columns()->FindBySortOrder(order);
    if (!c) break;
    const auto at = std::find(visible.begin(), visible.end(), c);
    if (at != visible.end()) dlg.InitSortPanel(order, c->SortDescending ? 1 : 0, int(at - visible.begin()) + 1);
  }
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  pvgUsers->ClearSorting();
  dlg.GetSortedColumns(pvgUsers);
  pvgUsers->Sort();
  pvgUsers->viewport()->update();
}

QStringList TfrmUsers::ExportCaptions() const {
  QStringList captions;
  // Covers the same columns in the same order as ExportRows, from 1 on to skip the status column.
  // Change the two together, or the values end up under the wrong captions.
  for (int c = 1; c < pvgUsers->ColumnsCount(); ++c) captions << pvgUsers->Columns()->AllItems(c)->HeaderCaption();
  return captions;
}

std::vector<QStringList> TfrmUsers::ExportRows() const {
  std::vector<QStringList> rows;
  rows.reserve(size_t(pvgUsers->DataRowCount()));
  // Walks the grid's rows, so the file holds the users that pass the filters, in the order shown.
  // Values come from the mediator with the export purpose, not from painted text.
  for (int r = 0; r < pvgUsers->DataRowCount(); ++r) {
    VelmGrid::TRowData data = pvgUsers->GetRowData(r);
    QStringList values;
    for (int c = 1; c < pvgUsers->ColumnsCount(); ++c)
      values << FMediator->GetCellValue(pvgUsers, pvgUsers->Columns()->AllItems(c)->Tag(), data,
                                        VelmGrid::TGetCellValuePurpose::gvForExport).toString();
    rows.push_back(values);
  }
  return rows;
}

bool TfrmUsers::ExportUsers(const QString& fileName, QString* error) {
  // QSaveFile writes to a temporary file and replaces the target at commit. On an early return
  // without commit the temporary file is discarded and an existing file keeps its contents.
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  if (!WriteUsersCsv(out, ExportCaptions(), ExportRows(), error)) return false;
  if (!out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

bool TfrmUsers::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Keys with Ctrl or Alt are left alone, so shortcuts such as Ctrl+N still work.
    if (watched == pvgUsers && !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !k->text().isEmpty() &&
        k->text()[0].isLetterOrNumber()) {
      // Typing in the grid goes to the quick filter.
      QString t = k->text();
      // Without Shift the text is made lower case, so Caps Lock has no effect: an "A" typed that
      // way arrives as "a".
      if (!(k->modifiers() & Qt::ShiftModifier)) t = t.toLower();
      edQuickFilter->setFocus();
      // Setting the text emits textChanged, which filters the list at once. The text beyond the
      // filter's maximum length is cut, and the cursor is placed at the end that remains.
      edQuickFilter->setText(edQuickFilter->text() + t);
      edQuickFilter->setCursorPosition(int(edQuickFilter->text().size()));
      return true;
    }
    if (watched == pvgUsers && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      aEditUser->trigger();
      return true;
    }
    // The arrow key is used up by the change of focus, so the first press moves to the grid and
    // the next one moves the row.
    if (watched == edQuickFilter && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
      pvgUsers->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmUsers::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    // Done for every bus message, held ones included, because the cached filter texts may rest on
    // data that has just changed elsewhere.
    if (TVelmUserListEx* users = EditedVelmUsers()) users->InvalidateMatchTexts();
    if (FHoldMessages && (m.Msg == VELM_USER_DEV_ASSOC_CHANGE || m.Msg == VELM_DEVICE_PROFILE_CHANGE)) {
      // A changed profile's list lives only during the send: held, it comes back without it. The
      // sent links are kept by the central list under their number, and this window's own are
      // not news.
      if (m.Msg == VELM_USER_DEV_ASSOC_CHANGE) {
        // This window's own link list is told apart by address alone; its announcements are
        // dropped, since the window already shows them.
        if (reinterpret_cast<const TVelmUserDevAssList*>(m.WParam) != Lists().EditedUserDevAssoc)
          FHeldMessages.push_back({qintptr(m.Msg), m.WParam, m.LParam});
        return true;
      }
      // Played back without its list, the message makes the handler below check all users instead
      // of those of the changed profiles.
      FHeldMessages.push_back({qintptr(m.Msg), 0, 0});
      return true;
    }
    if (FHoldMessages && (m.Msg == VELM_USER_CHANGE || m.Msg == VELM_USER_LIST_UPDATED ||
                          m.Msg == VELM_ADMIN_DISPATH_RECONNECT || m.Msg == VELM_EXT_CHANGE_NOTIFICATION)) {
      // A change notice lives only during the send: the copies are rebuilt from the central
      // lists (which took it) once the dialog is closed.
      if (m.Msg == VELM_EXT_CHANGE_NOTIFICATION) {
        // A regenerated device password alone changes no user's place: it is taken at once.
        const TExternalChangeDescr d = GetExternalChangeTypeSet(reinterpret_cast<const TAdminUINotification*>(m.WParam));
        if (d.Has(echkDevicePwd) && !d.Has(echkUser) && !d.Has(echkUserProfile) && !d.Has(echkSystemService) &&
            !d.Has(echkCADTemplate)) {
          // Such a change is folded in even while a dialog is open, since it leads to no refill of
          // the list and no rebuild of the copies.
          ExternalChange(reinterpret_cast<const TAdminUINotification*>(m.WParam));
          return true;
        }
        // The notice lives only during the send: a copy is folded in once the dialog is closed,
        // keeping the edits made here. The open profiles dialog takes the profile part now.
        const auto* record = reinterpret_cast<const TAdminUINotification*>(m.WParam);
        THeldChange held{CopyChangeNotification(record), false};
        if (FProfileDialog && (d.Has(echkUserProfile) || d.Has(echkCADTemplate))) {
          TExternalChangeResult profileRes;
          ExternalProfileChange(record, d, profileRes);
          held.ProfilesTaken = true;
        }
        // If the copy could not be made, a list update with parameter 1 is queued in its place,
        // which reloads the copies when it is handled. That way the change is not lost, though
        // edits made in the window are.
        if (held.Record) FHeldChanges.push_back(std::move(held));
        else FHeldMessages.push_back({qintptr(VELM_USER_LIST_UPDATED), 1, 0});
        return true;
      }
      // VELM_USER_CHANGE's id lives only during the send: it is looked up again later by a redraw.
      FHeldMessages.push_back({qintptr(m.Msg == VELM_USER_CHANGE ? VELM_USER_CHANGE : m.Msg),
                               m.Msg == VELM_USER_CHANGE ? 0 : m.WParam, m.LParam});
      return true;
    }
    switch (m.Msg) {
      case VELM_USER_CHANGE: {
        TVelmUserListEx* users = EditedVelmUsers();
        const DB_ID* id = reinterpret_cast<const DB_ID*>(m.WParam);
        TVelmUser* u = users && id ? users->GetVelmUserByUserId(*id) : nullptr;
        // LParam 0 stands for a user that was added, 1 for one that was removed. The row count is
        // updated afterwards for both.
        if (m.LParam == 0) users ? users->AddVisibleItem(u) : void();
        else if (m.LParam == 1 && users) users->RemoveVisibleItem(u);
        pvgUsers->UpdateRowCount();
        pvgUsers->viewport()->update();
        EnDisableControls();
        return true;
      }
      case VELM_USER_LIST_UPDATED:
        // A non-zero parameter means that the central list was replaced, so the copies are cloned
        // again; with zero they are just checked. The loop stops at the first edited user, as one
        // is enough to warn that edits are being lost.
        if (m.WParam != 0) {
          TVelmUserListEx* users = EditedVelmUsers();
          bool edited = false;
          for (int i = 0; users && i < users->Count() && !edited; ++i)
            edited = users->VelmUsers(i)->InternalObjectState() != iosInitial;
          if (edited)
            ShowInfoDlg(QStringLiteral("Users have been updated by Velm or other Administrator.\r\nAll changes will be reverted."));
          CreateLoad();
        }
        RebuildCheckRefresh();
        return true;
      case VELM_ADMIN_DISPATH_RECONNECT:
        // After a reconnection the central lists are read first, then cloned. Pending edits are
        // dropped here without a question.
        LoadWindowLists();
        CreateLoad();
        return true;
      case kUsersUserLocate:
        if (m.WParam) LocateUser(*reinterpret_cast<const DB_ID*>(m.WParam));
        return true;
      // The rights may differ after a new login, and the controls depend on them.
      case VELM_ADMIN_RELOGIN: EnDisableControls(); return true;
      case kUsersUseVoiceDIDChange:
      case kUsersUseFaxDIDChange: {
        const bool voice = m.Msg == kUsersUseVoiceDIDChange;
        // The column follows the dial plan for its own kind of number; the conflicts are then
        // checked again for both kinds alike.
        ShowColumnByRule(voice ? QStringLiteral("Voice DID") : QStringLiteral("Fax DID"), UsersDialPlanUsesDIDs(voice));
        RebuildCheckRefresh();
        return true;
      }
      case VELM_LOCATIONS_CHANGED:
        VelmnetworkFilter->Load(TVelmnetworkFilter::kAllSystems);
        RebuildCheckRefresh();
        return true;
      case VELM_GROUP_CHANGE:
        try {
          VelmnetworkFilter->Load(TVelmnetworkFilter::kAllSystems);
          for (const QString& caption : {QStringLiteral("Home Velm"), QStringLiteral("Current Velm")})
            ShowColumnByRule(caption, VelmnetworkFilter->GroupMember());
          Refill(true);
        } catch (const EVelmDllException& ex) {
          ShowDLLException(ex);
        }
        return true;
      case kUsersDialPlanChanged:
        // Restrictions of routes that no longer exist leave the profiles.
        if (TVelmUserProfileList* profiles = Lists().EditedUserProfiles)
          profiles->CleanUpRestrictions(UserProfileRouteExists);
        RebuildCheckRefresh();
        return true;
      case kUsersConfServersChange: RebuildCheckRefresh(); return true;
      case VELM_DEVICE_PROFILE_CHANGE: {
        // The users of devices of the changed profiles are checked again.
        const auto* profiles = reinterpret_cast<const std::vector<DB_ID>*>(m.LParam);
        TVelmUserListEx* users = EditedVelmUsers();
        const TVelmUserDevAssList* links = Lists().EditedUserDevAssoc;
        const TResidentDeviceList* devices = CentralLists().ResidentDevices;
        // No list came with the message, as after a hold, so it is unknown which profiles changed
        // and everyone is checked.
        if (!profiles) {
          RebuildCheckRefresh();
          return true;
        }
        if (!users || !links || !devices) return true;
        for (int i = 0; i < devices->Count(); ++i) {
          const TResidentDevice* d = devices->Devices(i);
          const DB_ID profile = d->ProfileId();
          if (std::none_of(profiles->begin(), profiles->end(), [&](const DB_ID& p) { return DB_IDCmp(p, profile) == 0; }))
            continue;
          // Leads from a changed profile to its devices and from these to the linked users. Each
          // one's old conflicts are cleared before the new check, so a user met twice through two
          // devices does not get its conflicts doubled.
          for (const DB_ID& userId : links->GetUserIdsByDevID(d->GetObjectId()))
            if (TVelmUser* u = users->GetVelmUserByUserId(userId)) {
              FUserConflictList.ClearObjectConflicts(u);
              u->CheckForConflicts(*users, FUserConflictList, QVariant());
            }
        }
        pvgUsers->viewport()->update();
        EnDisableControls();
        return true;
      }
      case VELM_USER_DEV_ASSOC_CHANGE: {
        TVelmUserDevAssList* links = Lists().EditedUserDevAssoc;
        // The sender is compared, never read: it may be gone by now.
        const auto* sender = reinterpret_cast<const TVelmUserDevAssList*>(m.WParam);
        if (!links || sender == links || !CentralLists().UserDevAssocs) return true;
        // LParam is the number under which the central list keeps the sent actions; the result may
        // be null, which the code below treats like a failed merge.
        const auto* applied = CentralLists().UserDevAssocs->AnnouncedActions(m.LParam);
        // Without own link changes the central list is simply copied. Otherwise the sent actions
        // are merged into the edited links, and only if that is not possible are the
        // administrator's link edits given up, after a warning.
        if (links->ChangesCount() == 0) {
          CentralLists().UserDevAssocs->Clone(*links);
        } else if (!applied || !links->MergeWithActionList(*applied)) {
          ShowWarningDlg(QStringLiteral("External changes detected. All unsaved changes in Device Assignment will be lost."));
          CentralLists().UserDevAssocs->Clone(*links);
        }
        if (TVelmUserListEx* users = EditedVelmUsers()) users->InvalidateMatchTexts();
        EnDisableControls();
        pvgUsers->viewport()->update();
        return true;
      }
      case VELM_EXT_CHANGE_NOTIFICATION:
        ExternalChange(reinterpret_cast<const TAdminUINotification*>(m.WParam));
        return true;
      case kUsersSystemServiceChange:
        // Default roles of services the user is no longer an agent of become the plain role.
        ReloadAgentAssignments();
        if (TVelmUserListEx* users = EditedVelmUsers())
          for (int i = 0; i < users->Count(); ++i) {
            TVelmUser* u = users->VelmUsers(i);
            // DefaultRoleID names a service, and the null id stands for the plain role. The
            // assignments are reloaded first, because the test looks for the user's agent
            // assignment to exactly that service.
            if (DB_IDCmp(u->DefaultRoleID, NullDB_ID) != 0 &&
                !FAgentAssignments->GetAssignmentByServiceAndUserID(u->UserId, u->DefaultRoleID))
              u->DefaultRoleID = NullDB_ID;
          }
        RebuildCheckRefresh();
        return true;
      default: break;
    }
  }
  // Messages not handled above, and all other events, go on to QWidget, which needs them for
  // painting, focus and closing.
  return QWidget::event(e);
}
