/*
 * Shows the group's members in a grid and lets the master edit them on a working copy, which is
 * compared with the module's group to decide whether there is anything to apply. The mediator
 * feeds the grid with member pointers as row data and writes cell edits back into the copy. After
 * a change the window goes through UpdateControls, which brings the row count, the redundancy tab,
 * the buttons and the error list up to date, in that order. Edits wait for Apply, while removing a
 * saved member and the resyncs take effect at once. Timer, reconnect, relogin and group-change
 * messages arrive over the message bus in event(). The entry points at the end open the window,
 * joining a group first if needed, and leave the group.
 */
#include "forms/cluster/GroupForm.h"

#include "common/VelmAdminStr.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "common/ErrorProneObject.h"
#include "forms/cluster/ClusterCommon.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/cluster/GroupRedundancy.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include "uilib/system/SystemExports.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace KDB_VelmGroups;
using namespace VelmGrid;

namespace {

constexpr int kRightGroupConfigure = 39;
// Both limits are in seconds: 172800 is 48 hours, and 300 is the five minutes above which the
// accuracy cell gets a frame.
constexpr qint64 kDelirious = 172800;
constexpr qint64 kClockWarning = 300;

// The tags identify the columns in the mediator's callbacks, whatever their place on screen:
// tagTimeout is 6 but stands before tagConn, which is 4.
enum : int { tagGlyph = 0, tagRank = 1, tagName = 2, tagAddress = 3, tagConn = 4, tagSync = 5, tagTimeout = 6, tagTime = 7, tagAccuracy = 8 };

struct Column {
  int tag;
  const char* header;
  int width;
};
// The order here is the order on screen.
const Column kColumns[] = {{tagGlyph, "", 20},
                           {tagRank, "Rank", 40},
                           {tagName, "Velm location", 120},
                           {tagAddress, "Address", 120},
                           {tagTimeout, "Disconnect Timeout", 110},
                           {tagConn, "Communication Status", 140},
                           {tagSync, "Data Sync Status", 120},
                           {tagTime, "System Local Time", 130},
                           {tagAccuracy, "Time Accuracy", 90}};

}  // namespace

using VelmCluster::Guarded;

// The sign is put in front by hand because the parts are taken from the absolute value. 3725 gives
// "+ 1:02:05" with the hour padded to two places, -59 gives "- 0:00:59", and zero has no sign.
QString TimeDiffToString(bool known, qint64 seconds) {
  if (!known) return QStringLiteral("Unknown");
  const qint64 m = seconds < 0 ? -seconds : seconds;
  if (m > kDelirious) return QStringLiteral("Delirious");
  const QString sign = seconds < 0 ? QStringLiteral("-") : seconds > 0 ? QStringLiteral("+") : QString();
  return sign + QString::asprintf("%2d:%.2d:%.2d", int((m / 3600) % 24), int((m / 60) % 60), int(m % 60));
}

// ---- the mediator ------------------------------------------------------------------------------

int TVelmGroupGridMediator::GetRootChildrenCount(TVedavoGrid*) { return FForm->Group().Group->Members()->Count(); }

// The row data is the member pointer itself, and the other callbacks cast it back. The rows
// therefore have to be recounted whenever members are added or removed, which UpdateControls does.
void TVelmGroupGridMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  info.Data = FForm->Group().Group->Members()->GetItem(childIndex);
}

// A clock of 0 means the time is not known, on either side. The result is positive when our clock
// is ahead: 1000 here and 940 there give 60. Both values are widened before the subtraction so
// that it can go below zero.
bool TVelmGroupGridMediator::GetTimeDiff(const TVelmGroupMember* member, qint64& seconds) const {
  const TVelmGroupMember* me = FForm->Group().MySelf();
  if (!me || me->system_clock == 0 || member->system_clock == 0) return false;
  seconds = qint64(me->system_clock) - qint64(member->system_clock);
  return true;
}

QVariant TVelmGroupGridMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  auto* m = static_cast<TVelmGroupMember*>(row);
  // The id alone is not enough: without a role in the group no row counts as our own.
  const bool self = m->member_id == FForm->Group().MyID() && FForm->Group().MyRole() != 0;
  switch (colTag) {
    case tagRank: return m->rank;
    case tagName: return m->name;
    case tagAddress: return self ? QStringLiteral("Self") : m->address;
    case tagTimeout: return m->disconnect_timeout;
    case tagConn: return self ? QStringLiteral("Self") : m->ConnStatusStr();
    case tagSync: return self ? QStringLiteral("Self") : m->SyncStatusStr();
    case tagTime:
      return m->system_clock == 0 ? QStringLiteral("Unknown") : m->GetSystemTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case tagAccuracy: {
      if (self) return QStringLiteral("Self");
      qint64 d = 0;
      const bool known = GetTimeDiff(m, d);
      return TimeDiffToString(known, d);
    }
    // The glyph column ends here with an empty value, since CustomDrawDataCell paints it.
    default: return QVariant();
  }
}

// Values are brought into range here, whatever the editor let through: a timeout of 5 becomes 10,
// 500 becomes 120, and text that is no number reads as 0 and so becomes 10. Only the working copy
// changes; EnableButtons then checks it for errors and updates Apply.
void TVelmGroupGridMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  auto* m = static_cast<TVelmGroupMember*>(row);
  switch (colTag) {
    case tagName: m->name = value.toString().left(32); break;
    case tagAddress: m->address = value.toString().left(256); break;
    case tagTimeout: m->disconnect_timeout = qBound(10, value.toInt(), 120); break;
    default: return;
  }
  m->IsModified = true;
  FForm->EnableButtons();
}

// Each editor is created on first use, kept in the mediator and handed out again for later cells.
// The length limits match those in SetCellValue. For other columns editControl is left as it came.
void TVelmGroupGridMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) {
  QWidget* parent = FForm->pvgGroup->parentWidget();
  auto edit = [parent](QLineEdit*& e, const char* name, int maxLength) {
    if (!e) {
      e = new QLineEdit(parent);
      e->setObjectName(QLatin1String(name));
      e->setMaxLength(maxLength);
      e->hide();
    }
    return e;
  };
  if (colTag == tagName) editControl = edit(FNameEdit, "edName", 32);
  if (colTag == tagAddress) editControl = edit(FAddressEdit, "edAddress", 256);
  if (colTag != tagTimeout) return;
  if (!FTimeout) FTimeout = VelmCluster::NewTimeoutSpin(parent);
  editControl = FTimeout;
}

// Paints the error glyph, and a frame around the accuracy cell of a member whose clock is off by
// more than the limit in either direction: 301 seconds gets one, 300 does not. An unknown
// difference and our own row get none.
void TVelmGroupGridMediator::CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                                QRect& rect) {
  auto* m = static_cast<TVelmGroupMember*>(row);
  QPainter* canvas = grid->Canvas();
  if (!canvas || !m) return;
  if (colTag == tagGlyph) {
    m->DrawErrorGlyph(*canvas, rect, Qt::AlignCenter);
    return;
  }
  if (colTag != tagAccuracy || m->member_id == FForm->Group().MyID()) return;
  qint64 d = 0;
  if (!GetTimeDiff(m, d) || (d < 0 ? -d : d) <= kClockWarning) return;
  // The painter belongs to the grid, so pen and brush are put back after the frame.
  canvas->save();
  canvas->setPen(QColor(255, 102, 102));
  canvas->setBrush(Qt::NoBrush);
  canvas->drawRect(rect.adjusted(-2, -2, 1, 1));
  canvas->restore();
}

// Cells are read-only unless a case below opens them. Name and address can be edited while a
// member is new or has a nonzero connection status; the timeout can be edited for connected
// members too.
void TVelmGroupGridMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  auto* m = static_cast<TVelmGroupMember*>(row);
  editType = TEditType::etNone;
  if (!FForm->CanConfigure()) return;
  const bool connected = m->conn_status == 0 && !m->IsNew;
  if ((colTag == tagName || colTag == tagAddress) && !connected) editType = TEditType::etCustomEdit;
  if (colTag == tagTimeout) editType = TEditType::etSpinEdit;
}

// ---- the window --------------------------------------------------------------------------------

TVelmGroupForm::TVelmGroupForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TVelmGroupForm"));
  // Created before the mediator and the grid, because the mediator's callbacks read the group
  // through the window.
  FGroup = TVelmGroupsAll::Create();
  FMediator = std::make_unique<TVelmGroupGridMediator>(this);
  auto* v = new QVBoxLayout(this);
  pcGroup = new QTabWidget(this);
  pcGroup->setObjectName(QStringLiteral("pcGroup"));
  v->addWidget(pcGroup, 1);
  auto* systems = new QWidget(pcGroup);
  auto* sv = new QVBoxLayout(systems);
  pvgGroup = new TVedavoGrid(systems);
  pvgGroup->setObjectName(QStringLiteral("pvgGroup"));
  pvgGroup->SetColumnsCount(int(std::size(kColumns)));
  // Tags must stay unique while they are given: first out of the way, then the real ones.
  for (int i = 0; i < int(std::size(kColumns)); ++i) pvgGroup->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < int(std::size(kColumns)); ++i) {
    const Column& c = kColumns[i];
    auto* col = pvgGroup->Columns()->AllItems(i);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.header));
    col->SetWidth(c.width);
  }
  // Several rows can be selected, which matters to Delete: it acts on the whole selection through
  // MembersToAct.
  pvgGroup->SetSelectionType(TSelectionType::stMultRows);
  pvgGroup->SetMediator(FMediator.get());
  pvgGroup->installEventFilter(this);
  sv->addWidget(pvgGroup, 1);
  lbConflicts = new QListWidget(systems);
  lbConflicts->setObjectName(QStringLiteral("lbConflicts"));
  lbConflicts->setMaximumHeight(60);
  sv->addWidget(lbConflicts);
  auto* hb = new QHBoxLayout;
  bUp = new QPushButton(QStringLiteral("&Up"), systems);
  bUp->setObjectName(QStringLiteral("bUp"));
  bDown = new QPushButton(QStringLiteral("&Down"), systems);
  bDown->setObjectName(QStringLiteral("bDown"));
  bPassword = new QPushButton(QStringLiteral("&Password"), systems);
  bPassword->setObjectName(QStringLiteral("bPassword"));
  for (QPushButton* b : {bUp, bDown, bPassword}) hb->addWidget(b);
  hb->addStretch(1);
  sv->addLayout(hb);
  pcGroup->addTab(systems, QStringLiteral("&Systems"));
  tsRedundancy = new TGroupRedundancyTab(this, pcGroup);
  pcGroup->addTab(tsRedundancy, QStringLiteral("&Redundancy"));

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bApply = new QPushButton(QStringLiteral("&Apply"), this);
  bApply->setObjectName(QStringLiteral("bApply"));
  bClose = new QPushButton(QStringLiteral("&Close"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bHelp = new QPushButton(QStringLiteral("Help"), this);
  bHelp->setObjectName(QStringLiteral("bHelp"));
  for (QPushButton* b : {bApply, bClose, bHelp}) bottom->addWidget(b);
  v->addLayout(bottom);

  // Creates an action and also adds it to the grid, whose context menu is made up of its actions.
  auto action = [this](const QString& text, const char* name, void (TVelmGroupForm::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    pvgGroup->addAction(a);
    return a;
  };
  aInsert = action(QStringLiteral("&Insert     Ins"), "aInsert", &TVelmGroupForm::aInsertExecute);
  aDelete = action(QStringLiteral("Delete    Del"), "aDelete", &TVelmGroupForm::aDeleteExecute);
  aUp = action(QStringLiteral("&Up"), "aUp", &TVelmGroupForm::aUpExecute);
  aDown = action(QStringLiteral("&Down"), "aDown", &TVelmGroupForm::aDownExecute);
  aQuickResync = action(QStringLiteral("Quick Resync"), "aQuickResync", &TVelmGroupForm::aQuickResyncExecute);
  aFullResync = action(QStringLiteral("Full Resync"), "aFullResync", &TVelmGroupForm::aFullResyncExecute);
  // Made without the helper, so it does not show up in the grid's context menu and is reached
  // through its button.
  aPassword = new QAction(QStringLiteral("&Password"), this);
  connect(aPassword, &QAction::triggered, this, &TVelmGroupForm::aPasswordExecute);
  pvgGroup->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The buttons go through the actions, so a disabled action also stops the click, and
  // EnableActions has one state to keep for both.
  connect(bUp, &QPushButton::clicked, aUp, &QAction::trigger);
  connect(bDown, &QPushButton::clicked, aDown, &QAction::trigger);
  connect(bPassword, &QPushButton::clicked, aPassword, &QAction::trigger);
  connect(bApply, &QPushButton::clicked, this, &TVelmGroupForm::bApplyClick);
  connect(bClose, &QPushButton::clicked, this, &TVelmGroupForm::bCloseClick);
  pvgGroup->OnCurrentCellChanged = [this](TVedavoGrid*) { EnableButtons(); };
  qtvcl::MessageBus::RegisterWindow(this);
  // Closing the window destroys it, so nothing may use the pointer after close().
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 420);
}

TVelmGroupForm::~TVelmGroupForm() {
  qtvcl::MessageBus::UnregisterWindow(this);
  // The grid is a child widget and is destroyed by the base class only after the members of this
  // class, FMediator among them. Without this line it would hold a dangling mediator in between.
  pvgGroup->SetMediator(nullptr);
}

// Both are needed: the user's right and this system being the master. Editing, inserting, moving
// and deleting all hang on this check.
bool TVelmGroupForm::CanConfigure() const { return HasEditRight(kRightGroupConfigure) && FGroup->IsMaster(); }

void TVelmGroupForm::Load() {
  Guarded([this] { FGroup->Refresh(); });
  SetPermissions();
  UpdateControls();
}

void TVelmGroupForm::SetPermissions() { pvgGroup->SetOptionOn(pvgEditing, CanConfigure()); }

// The row count comes before EnableButtons, which reads the current row; with the old count that
// row could belong to a member that is gone.
void TVelmGroupForm::UpdateControls() {
  setWindowTitle(GetFormCaption(QStringLiteral("Velmnetwork - ") + FGroup->Group->name, CanConfigure()));
  pvgGroup->UpdateRowCount();
  pvgGroup->update();
  tsRedundancy->UpdateRedundancyControls();
  tsRedundancy->EnDisableRedundancyControls();
  EnableButtons();
}

// Null when the group is empty or no data row is current, so callers have to check.
TVelmGroupMember* TVelmGroupForm::CurrentMember() const {
  if (FGroup->Group->Members()->Count() == 0 || pvgGroup->DataRow() < 0) return nullptr;
  return static_cast<TVelmGroupMember*>(pvgGroup->CurrentRowData());
}

// EnableApplyButtons has to run before ShowMemberErrors: on the master it recomputes the error
// levels that the list and the tab icon then show.
void TVelmGroupForm::EnableButtons() {
  TVelmGroupMember* m = CurrentMember();
  EnableActions(m);
  EnableApplyButtons();
  ShowMemberErrors(m);
}

// The first rank can't be deleted. A new member exists only in the working copy and can go at any
// time, but a saved one is removed from the group at once, so that is allowed only while no other
// edits are pending.
bool TVelmGroupForm::GroupMemberDeleteIsPossible(const TVelmGroupMember* m) const {
  return CanConfigure() && m->rank != 1 && (m->IsNew || !Changed());
}

void TVelmGroupForm::EnableActions(TVelmGroupMember* m) {
  const bool can = CanConfigure();
  aInsert->setEnabled(can);
  aPassword->setEnabled(can);
  if (m) {
    aDelete->setEnabled(GroupMemberDeleteIsPossible(m));
    // The first rank stays in place and nobody can move above rank 2. With four members, rank 2
    // can only go down, rank 3 both ways and rank 4 only up.
    aDown->setEnabled(can && m->rank != 1 && m->rank < FGroup->Group->Members()->Count());
    aUp->setEnabled(can && m->rank > 2);
    aFullResync->setEnabled(can && !m->IsNew);
    aQuickResync->setEnabled(can && !m->IsNew);
  } else {
    for (QAction* a : {aDelete, aDown, aUp, aFullResync, aQuickResync}) a->setEnabled(false);
  }
  bUp->setEnabled(aUp->isEnabled());
  bDown->setEnabled(aDown->isEnabled());
  bPassword->setEnabled(aPassword->isEnabled());
}

// Compares the working copy with the module's group and local settings on each call; no flag has
// to be kept or reset.
bool TVelmGroupForm::Changed() const {
  TVelmGroupsModule& m = VelmGroupsModule();
  return !FGroup->Group->Equals(*m.group()) || !FGroup->Local->Equals(*m.local());
}

void TVelmGroupForm::EnableApplyButtons() {
  const bool changed = Changed();
  bool errors = false;
  // Errors are looked for on the master only; elsewhere Apply depends on the comparison alone.
  if (FGroup->IsMaster()) {
    FGroup->CheckAllErrors();
    errors = FGroup->Group->MaxErrorLevel() >= elError;
  }
  bApply->setEnabled(changed && !errors);
  bClose->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

// Errors in the settings come first. The connection problem is shown only for a saved member
// without such errors, and the list is hidden when it has nothing to say.
void TVelmGroupForm::ShowMemberErrors(TVelmGroupMember* m) {
  lbConflicts->clear();
  if (m && m->MaxErrorLevel() != elNone) {
    qtvcl::StringList lines;
    m->GetErrors(lines);
    VelmCluster::AddErrorLines(lbConflicts, lines);
  } else if (m && !m->IsNew && m->ConnectionProblems()) {
    lbConflicts->addItem(new QListWidgetItem(VelmCluster::LevelIcon(elError), m->ConnProblemDescription()));
  }
  lbConflicts->setVisible(lbConflicts->count() > 0);
  // The tab carries the group's highest error level.
  pcGroup->setTabIcon(0, VelmCluster::LevelIcon(FGroup->Group->MaxErrorLevel()));
}

// A member that is not in the grid leaves the selection as it is. The cell chosen is the first one
// after the fixed columns.
void TVelmGroupForm::SelectMember(const TVelmGroupMember* m) {
  const int row = pvgGroup->FindDataRow(const_cast<TVelmGroupMember*>(m));
  if (row >= 0) pvgGroup->SetSelectionAndCurrentCell(pvgGroup->FixedCols(), row);
}

// Returns the selected members, just the current one when it lies outside the selection, or
// nothing without a current row.
std::vector<TVelmGroupMember*> TVelmGroupForm::MembersToAct() const {
  std::vector<TVelmGroupMember*> out;
  TVelmGroupMember* current = CurrentMember();
  if (!current) return out;
  std::vector<TRowData> rows;
  pvgGroup->GetSelectedRowsData(&rows);
  // A selection left behind by a move of the current row does not count: the current member
  // must be part of it.
  if (std::find(rows.begin(), rows.end(), static_cast<TRowData>(current)) == rows.end()) {
    out.push_back(current);
    return out;
  }
  for (TRowData r : rows) out.push_back(static_cast<TVelmGroupMember*>(r));
  return out;
}

void TVelmGroupForm::aInsertExecute() {
  if (!CanConfigure()) return;
  // An open cell editor is closed before the list under it changes; the delete, up and down
  // actions do the same.
  pvgGroup->SetEditorMode(false);
  GroupTrace(2, QStringLiteral("Adding new member..."));
  try {
    TVelmGroupMember* m = FGroup->Group->AddNewMember();
    UpdateControls();
    if (m) SelectMember(m);
  } catch (const EVelmGroupListOverflow& e) {
    ShowErrorDlg(e.Message());
  }
}

void TVelmGroupForm::aDeleteExecute() {
  pvgGroup->SetEditorMode(false);
  // The pointers are collected before the first removal, since removals change the rows that the
  // selection refers to.
  const std::vector<TVelmGroupMember*> members = MembersToAct();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    TVelmGroupMember* m = *it;
    // Asked again for each member, because dropping a new one can change the answer of Changed()
    // for the next.
    if (!GroupMemberDeleteIsPossible(m)) continue;
    // Looked up in each round, as earlier deletions shift the positions.
    const int index = FGroup->Group->Members()->IndexOf(m);
    if (m->IsNew) {
      FGroup->Group->DeleteMember(index);
    } else {
      bool removed = false;
      Guarded([&] {
        // If the call throws, the flag stays false and the member is not marked as deleted.
        VelmG_RemoveMember(std::uint32_t(m->member_id));
        removed = true;
      });
      // The member stays in the list, marked, until HandleExternalChange finds that its id has
      // left the module's group.
      if (removed) m->IsDeleted = true;
    }
  }
  UpdateControls();
}

void TVelmGroupForm::aUpExecute() {
  pvgGroup->SetEditorMode(false);
  TVelmGroupMember* m = CurrentMember();
  // The action's state carries the rank rules, so a direct call obeys them as well.
  if (!m || !aUp->isEnabled()) return;
  FGroup->Group->MemberUp(FGroup->Group->Members()->IndexOf(m));
  UpdateControls();
  // The member now sits in another row; selecting it again lets repeated clicks move the same
  // member further. Down works the same way.
  SelectMember(m);
}

void TVelmGroupForm::aDownExecute() {
  pvgGroup->SetEditorMode(false);
  TVelmGroupMember* m = CurrentMember();
  if (!m || !aDown->isEnabled()) return;
  FGroup->Group->MemberDown(FGroup->Group->Members()->IndexOf(m));
  UpdateControls();
  SelectMember(m);
}

void TVelmGroupForm::aPasswordExecute() {
  if (!CanConfigure()) return;
  QString password;
  if (!ShowChangePwdDlg(this, QStringLiteral("Change Group Password"), 32,
                        [this](const QString& n, const QString& o) { VerifyPassword(n, o); }, password))
    return;
  // Goes into the working copy only and takes effect with Apply.
  FGroup->Group->password = password;
  UpdateControls();
}

// Called back by the password dialog with the new password first and the old one second. It
// rejects by throwing; returning means the old password matched.
void TVelmGroupForm::VerifyPassword(const QString&, const QString& oldPassword) const {
  if (oldPassword != FGroup->Group->password) throw EPasswordError(QStringLiteral("The current password is invalid"));
}

// Acts on the current member only, not on the whole selection, and doesn't wait for Apply. A new
// member is skipped, as the group does not know it yet.
void TVelmGroupForm::aQuickResyncExecute() {
  if (TVelmGroupMember* m = CurrentMember(); m && !m->IsNew) Guarded([&] { VelmG_Kick_Group_Member(std::uint32_t(m->member_id)); });
}

void TVelmGroupForm::aFullResyncExecute() {
  if (TVelmGroupMember* m = CurrentMember(); m && !m->IsNew) Guarded([&] { VelmG_Resync_Group_Member(std::uint32_t(m->member_id)); });
}

void TVelmGroupForm::bApplyClick() {
  if (!bApply->isEnabled()) return;
  Guarded([this] {
    // Comes before the save, so that an exception from the check leaves the group unsaved.
    tsRedundancy->CheckDeviceRedundnancyConfiguration();
    FGroup->Save();
    // Compares again after the save, which updates Apply and the Close or Cancel caption.
    UpdateControls();
  });
}

// On the master with pending edits this button reads Cancel: after confirmation it reloads the
// group and leaves the window open. In the other cases it closes the window.
void TVelmGroupForm::bCloseClick() {
  if (!FGroup->IsMaster() || !Changed()) {
    close();
    return;
  }
  if (DiscardConfirmed()) Load();
}

// Even ticks refresh the member status. The redundancy lists are refreshed on odd multiples of 15,
// such as 15 and 45, since tick 30 goes to the first branch.
void TVelmGroupForm::TimerEvent() {
  if (FTick % 2 == 0) {
    Guarded([this] { FGroup->Group->UpdateStatus(); });
    pvgGroup->update();
    ShowMemberErrors(CurrentMember());
  } else if (FTick % 15 == 0) {
    tsRedundancy->RefreshLists();
  }
  ++FTick;
}

void TVelmGroupForm::HandleExternalChange() {
  // The master may have unsaved edits, so its copy is not reloaded. Only members marked as deleted
  // that the module's group no longer has are taken out.
  if (FGroup->IsMaster()) {
    bool removed = false;
    TVelmGroup* current = VelmGroupsModule().group();
    // Runs backwards so that a deletion does not shift the members still to be visited.
    for (int i = FGroup->Group->Members()->Count() - 1; i >= 0; --i) {
      TVelmGroupMember* m = FGroup->Group->Members()->GetItem(i);
      if (m->IsDeleted && !current->MemberByID(m->member_id)) {
        FGroup->Group->DeleteMember(i);
        removed = true;
      }
    }
    if (removed) UpdateControls();
    return;
  }
  GroupTrace(2, QStringLiteral("Reloading the group..."));
  Guarded([this] { FGroup->Refresh(); });
  UpdateControls();
}

bool TVelmGroupForm::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER: TimerEvent(); break;
      case VELM_ADMIN_DISPATH_RECONNECT: Load(); break;
      case VELM_ADMIN_RELOGIN: {
        SetPermissions();
        // Away from the current column and back, so the cell editor follows the new rights.
        const int col = pvgGroup->Col();
        pvgGroup->SetEditorMode(false);
        // SetCol needs a different column to move to. With one fixed column, a cursor in column 4
        // goes to 1 and back, and a cursor already in column 1 goes to 2 and back.
        pvgGroup->SetCol(col == pvgGroup->FixedCols() && col + 1 < pvgGroup->ColCount() ? col + 1 : pvgGroup->FixedCols());
        pvgGroup->SetCol(col);
        UpdateControls();
        break;
      }
      case VELM_GROUP_CHANGE: HandleExternalChange(); break;
      default: break;
    }
    // Bus messages end here, including those without a case above.
    return true;
  }
  return QWidget::event(e);
}

bool TVelmGroupForm::eventFilter(QObject* watched, QEvent* e) {
  // Insert and Delete on the grid run their actions while no cell is being edited.
  if (watched == pvgGroup && e->type() == QEvent::KeyPress && !pvgGroup->EditorMode()) {
    auto* k = static_cast<QKeyEvent*>(e);
    QAction* a = k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Insert   ? aInsert
                 : k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Delete ? aDelete
                                                                                   : nullptr;
    // A handled key is swallowed. With a modifier, or while the action is disabled, it goes on to
    // the grid.
    if (a && a->isVisible() && a->isEnabled()) {
      a->trigger();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---- entry points ------------------------------------------------------------------------------

bool FindOpenGroupForm() {
  // An open window is also brought to the front, so a caller that gets true has nothing left to
  // do.
  QWidget* open = qtvcl::MdiFrame::Find("TVelmGroupForm");
  if (open) qtvcl::MdiFrame::Show(open);
  return open != nullptr;
}

// Outside a group the join dialog comes first, and null is returned when it yields no role or an
// error is reported. The window is created without a parent, so the caller has to place or show
// it.
QWidget* CreateVelmGroupsForm(QWidget* owner) {
  try {
    if (GetGroupRole() == 0) {
      const int role = TryAndJoinAGroup(owner);
      if (role == 0) return nullptr;
      // The cached role still says "no group"; without the reset the next GetGroupRole could
      // repeat it.
      ResetGroupRoleCache();
      if (role == 2 && GetGroupRole() == 0) return nullptr;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return nullptr;
  }
  GroupTrace(2, QStringLiteral("Openning group window"));
  auto* form = new TVelmGroupForm;
  form->Load();
  return form;
}

QWidget* OpenVelmGroupsForm(QWidget* owner) {
  if (FindOpenGroupForm()) return qtvcl::MdiFrame::Find("TVelmGroupForm");
  QWidget* form = CreateVelmGroupsForm(owner);
  // When the frame does not take the window as a child, it is shown on its own.
  if (form && !qtvcl::MdiFrame::AddChild(form, true)) form->show();
  return form;
}

// Returns true only after the group has been left; a refusal, a "no", a failed password check or
// an exception gives false.
bool LeaveGroup() {
  GroupTrace(2, QStringLiteral("Leaving the group..."));
  try {
    TVelmGroupsAll& g = GlobalVelmGroup();
    const QString name = g.Group->name;
    const QString adminPassword = VelmConnection() ? VelmConnection()->Password() : QString();
    if (g.IsMaster()) {
      // The count includes the master itself: with 2 members it is refused, with 1 the question
      // about disbanding follows.
      if (g.Group->Members()->Count() >= 2) {
        ShowWarningDlg(QStringLiteral("The master Velm can not leave the group while it is not empty.\r\nIf you want to disband "
                                      "group \"%1\" please delete all its members first.")
                           .arg(name));
        return false;
      }
      if (ShowQuestionDlg(QStringLiteral("This system is the master of Velmnetwork \"%1\". If the master leaves a group,\r\nthe "
                                         "group disbands and all participating Velm systems run autonomously.\r\n\r\nAre you "
                                         "sure you want to disband the group \"%1\"?")
                              .arg(name)) != mrYes)
        return false;
    } else if (ShowQuestionDlg(QStringLiteral("Are you sure you want to leave Group %1?").arg(name)) != mrYes) {
      return false;
    }
    if (!VelmGrid::ConfirmPassword(QStringLiteral("Please enter your Administrator password"), adminPassword)) return false;
    // The window is closed only after the last confirmation, so backing out earlier leaves it
    // open.
    if (QWidget* open = qtvcl::MdiFrame::Find("TVelmGroupForm")) open->close();
    VelmG_LeaveGroup();
    // Sent only when the call above has returned; an exception skips it.
    NotifyAllForms(VELM_GROUP_CHANGE, 2, 0);
    GroupTrace(2, QStringLiteral("The group has been left!"));
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}
