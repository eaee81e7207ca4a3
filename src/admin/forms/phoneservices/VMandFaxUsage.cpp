/*
 * Shows how full the mailboxes are and clears selected ones. Reload collects the owners from the
 * central lists, asks the voice-mail server for their usage and lets TUsageList turn the answer
 * into rows, which TUsageMediator hands to the grid as raw pointers. The mediator is therefore
 * taken off the grid while the rows or the visible list change, and put back before the row count
 * and the sort are refreshed. Reloads come from the first show, from counted timer messages and
 * after a clearing.
 */
#include "VMandFaxUsage.h"

#include "VMLimits.h"
#include "VMSimpleServer.h"

#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"
#include "core/SystemServices.h"
#include "core/UTCResident.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"
#include "uilib/queries/QueryExports.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

// ---- the rows ----------------------------------------------------------------------------------

std::optional<double> TMailboxInfo::Quota(qint32 used, qint32 limit) {
  // The empty result avoids a division by zero; it shows as "---" and sorts below the real
  // percentages.
  if (limit == 0) return std::nullopt;
  // Converted before the multiplication, so used * 100 cannot overflow 32 bits and the fraction
  // survives: 1 of 3 gives 33.33, not 33.
  return double(used) * 100.0 / double(limit);
}

QString QuotaText(const std::optional<double>& quota) {
  if (!quota) return QStringLiteral("---");
  return QLocale().toString(*quota, 'f', 2);
}

// Replaces the rows, so pointers obtained earlier from Visible or Item are dangling afterwards.
// The lookup is asked once for each entry that is kept.
void TUsageList::Fill(const vm_simple_server_usage_info_response& response, const TOwnerLookup& owners) {
  // The visible list holds raw pointers into FList, so the two are emptied together.
  FVisibleList.clear();
  FList.clear();
  FList.reserve(response.infos_.len);
  for (xrpc_uint32_t i = 0; i < response.infos_.len; ++i) {
    const vm_simple_server_usage_info_entry& e = response.infos_.val[i];
    // A mailbox the server could not answer for is left out, not shown with zeros.
    if (e.body_.res_ != vmssuir_ok || e.owner_._Type == OT_UNDEFINED) continue;
    auto row = std::make_unique<TMailboxInfo>();
    row->FObjectType = e.owner_._Type;
    // The id sits in a different member for users and for groups, so the owner type decides which
    // one is read.
    row->FId = e.owner_._Type == OT_USER ? e.owner_.User._ID : e.owner_.Group._ID;
    if (e.owner_._Type == OT_GROUP) row->FServiceType = e.owner_.Group._Type;
    // An owner missing from the central lists keeps the defaults: the row shows as "<unknown>"
    // and, with FIsHomeNode false, cannot be cleared.
    if (const std::optional<TMailboxOwner> o = owners(row->FObjectType, row->FId)) {
      row->FName = o->Name;
      row->FIsHomeNode = o->IsHomeNode;
      // The central list's service type wins over the one in the answer; an unknown group keeps
      // the server's.
      if (row->FObjectType == OT_GROUP) row->FServiceType = o->ServiceType;
    }
    const vm_simple_server_usage_info& u = e.body_.info_;
    row->FMsgCount = u.messages_count_;
    row->FMsgLimit = u.messages_max_;
    row->FMsgTime = u.messages_time_;
    row->FMsgTimeLimit = u.messages_time_max_;
    row->FFaxCount = u.faxes_count_;
    row->FFaxLimit = u.faxes_max_;
    row->FFaxPageCount = u.fax_pages_count_;
    row->FFaxPageLimit = u.fax_pages_max_;
    FList.push_back(std::move(row));
  }
  // The last filter is applied again, since the visible list was emptied above.
  ApplyFilter(FFilter);
}

// Rebuilds the visible list in FList order and remembers the filter for the next Fill. Hidden rows
// stay in FList, so a later filter brings them back without asking the server.
void TUsageList::ApplyFilter(const TUsageFilter& filter) {
  FFilter = filter;
  FVisibleList.clear();
  for (const auto& r : FList)
    if ((r->FObjectType == OT_USER && filter.ShowUsers) || (r->FObjectType == OT_GROUP && filter.ShowGroups))
      FVisibleList.push_back(r.get());
}

// ---- the grid -------------------------------------------------------------------------------------

namespace phs_usage {

// Tags that tie a grid column to its value: the constructor puts them on the columns and the
// mediator picks by them. The order on screen comes from the constructor's table, where Name
// stands before Type.
enum TUsageColumn {
  ucType = 0, ucName = 1, ucMsgCount = 2, ucMsgLimit = 3, ucMsgQuota = 4, ucTime = 5, ucTimeLimit = 6,
  ucTimeQuota = 7, ucFaxCount = 8, ucFaxLimit = 9, ucFaxQuota = 10, ucPageCount = 11, ucPageLimit = 12,
  ucPageQuota = 13
};

// None means either a limit of 0 or a tag that is no quota column; callers test IsQuota first to
// tell the two apart.
std::optional<double> QuotaOf(const TMailboxInfo& r, int tag) {
  switch (tag) {
    case ucMsgQuota: return r.GetMsgQuota();
    case ucTimeQuota: return r.GetTimeQuota();
    case ucFaxQuota: return r.GetFaxQuota();
    case ucPageQuota: return r.GetFaxPageQuota();
    default: return std::nullopt;
  }
}

// Name, type and quota tags all fall through to 0, so callers must sort them out beforehand.
qint64 NumberOf(const TMailboxInfo& r, int tag) {
  switch (tag) {
    case ucMsgCount: return r.FMsgCount;
    case ucMsgLimit: return r.FMsgLimit;
    case ucTime: return r.FMsgTime;
    case ucTimeLimit: return r.FMsgTimeLimit;
    case ucFaxCount: return r.FFaxCount;
    case ucFaxLimit: return r.FFaxLimit;
    case ucPageCount: return r.FFaxPageCount;
    case ucPageLimit: return r.FFaxPageLimit;
    default: return 0;
  }
}

// Has to name the same tags as the cases of QuotaOf: a quota column missing here would be shown
// and sorted as the number 0.
bool IsQuota(int tag) { return tag == ucMsgQuota || tag == ucTimeQuota || tag == ucFaxQuota || tag == ucPageQuota; }

constexpr int kRightVMLimits = 10;  // artVMLimits: the Limits window the button opens

}  // namespace phs_usage

// Answers the grid from the form's TUsageList. The row data is the TMailboxInfo pointer itself,
// valid only until the next Fill. The form owns the mediator, so F is a plain back pointer.
class TUsageMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TUsageMediator(TfrmVMandFaxUsage* form) : F(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return F->List().VisibleCount(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The other methods cast this untyped pointer straight back to TMailboxInfo, so nothing else
    // may be put here.
    info.Data = F->List().Visible(i);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    using namespace phs_usage;
    const auto& r = *static_cast<const TMailboxInfo*>(row);
    if (tag == ucName) return r.FName;
    if (tag == ucType)
      return r.FObjectType == OT_USER    ? QStringLiteral("User")
             : r.FObjectType == OT_GROUP ? QStringLiteral("Group")
                                         : QStringLiteral("Undefined");
    // Name and type are dealt with above, so what remains is either a percentage or a plain
    // number.
    if (IsQuota(tag)) return QuotaText(QuotaOf(r, tag));
    return QString::number(NumberOf(r, tag));
  }
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    if (!phs_usage::IsQuota(tag)) return;
    const std::optional<double> q = phs_usage::QuotaOf(*static_cast<const TMailboxInfo*>(row), tag);
    if (!q || *q < 80.0) return;
    // Light yellow from 80 percent, light red from 90: 44 of 50 is 88 and yellow, 45 of 50 is
    // exactly 90 and red already.
    brush.Color = *q >= 90.0 ? qRgb(255, 221, 221) : qRgb(255, 255, 221);
    // Black text goes with the light background, so the cell stays readable whatever font colour
    // was set before.
    font.Color = qRgb(0, 0, 0);
  }
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (!phs_usage::IsQuota(tag)) return;
    QPainter* canvas = grid->Canvas();
    if (!canvas) return;
    // A line right of each percentage column keeps the four groups apart.
    canvas->save();
    canvas->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const int x = rect.right() + 2;
    canvas->drawLine(x, rect.top() - 3, x, rect.bottom() + 2);
    // The canvas belongs to the grid, so the pen set here must not leak into what it draws next.
    canvas->restore();
  }
  // Compares the values and not the cell texts, because as text "100.00" would come before "9.50".
  // Name and type are left to the base class.
  int CompareRowsByColumn(VelmGrid::TVedavoGrid* grid, int tag, bool caseSensitive, VelmGrid::TRowData a,
                          VelmGrid::TRowData b) override {
    using namespace phs_usage;
    const auto& r1 = *static_cast<const TMailboxInfo*>(a);
    const auto& r2 = *static_cast<const TMailboxInfo*>(b);
    if (IsQuota(tag)) {
      const std::optional<double> q1 = QuotaOf(r1, tag), q2 = QuotaOf(r2, tag);
      if (!q1 || !q2) return q1 ? 1 : q2 ? -1 : 0;  // a row without a quota below every row with one
      return *q1 < *q2 ? -1 : *q1 > *q2 ? 1 : 0;
    }
    if (tag != ucName && tag != ucType) {
      const qint64 n1 = NumberOf(r1, tag), n2 = NumberOf(r2, tag);
      // Comparing instead of subtracting avoids squeezing a 64-bit difference into the int result.
      return n1 < n2 ? -1 : n1 > n2 ? 1 : 0;
    }
    return VelmGrid::TVedavoGridMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
  }

private:
  TfrmVMandFaxUsage* F;
};

// ---- the window -----------------------------------------------------------------------------------

TfrmVMandFaxUsage::TfrmVMandFaxUsage(QWidget* parent) : QWidget(parent) {
  using namespace phs_usage;
  setObjectName(QStringLiteral("frmVMandFaxUsage"));
  setWindowTitle(QStringLiteral("Voice Mail and Fax Usage"));
  auto* root = new QVBoxLayout(this);
  root->addLayout(vm_limits::MakeQuickFilter(this, QStringLiteral("Users"), chbUsers, chbGroups));

  pvgVMUsage = new VelmGrid::TVedavoGrid(this);
  pvgVMUsage->setObjectName(QStringLiteral("pvgVMUsage"));
  pvgVMUsage->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  // A header of two lines over data rows of one.
  pvgVMUsage->SetDefaultRowHeight(18);
  pvgVMUsage->SetHeaderRowHeight(30);
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{ucName, "Name", 150},          {ucType, "Type", 60},          {ucMsgCount, "Message Count", 70},
                 {ucMsgLimit, "Message Limit", 70}, {ucMsgQuota, "% of Quota", 70}, {ucTime, "Time Used (sec.)", 80},
                 {ucTimeLimit, "Time Limit (sec.)", 80}, {ucTimeQuota, "% of Quota", 70}, {ucFaxCount, "Fax Count", 60},
                 {ucFaxLimit, "Fax Limit", 60},    {ucFaxQuota, "% of Quota", 70}, {ucPageCount, "Fax Page Count", 70},
                 {ucPageLimit, "Fax Page Limit", 70}, {ucPageQuota, "% of Quota", 70}};
  for (const auto& c : columns) {
    auto* col = new VelmGrid::TVedavoGridColumn(this);
    col->SetGrid(pvgVMUsage);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->SetWidth(c.width);
    col->SetSortable(true);
  }
  pvgVMUsage->SetQuickSearchMode(true);  // typing finds in the sorted column
  ReadGridState(pvgVMUsage);
  // The mediator reads FList, which is still empty here; the rows come with the first showEvent.
  FMediator = std::make_unique<TUsageMediator>(this);
  pvgVMUsage->SetMediator(FMediator.get());
  // Whether clearing is allowed depends on the selected rows, so the action is judged again with
  // each change of the selection.
  pvgVMUsage->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) { UpdateActions(); };
  root->addWidget(pvgVMUsage, 1);

  aClearMailbox = new QAction(QStringLiteral("Clear mailbox(es)"), this);
  aClearMailbox->setObjectName(QStringLiteral("aClearMailbox"));
  pvgVMUsage->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgVMUsage->addAction(aClearMailbox);
  connect(aClearMailbox, &QAction::triggered, this, [this] { ClearMailboxes(); });

  auto* bottom = new QHBoxLayout;
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setEnabled(false);
  btnLimits = new QPushButton(QStringLiteral("Voice Mail and Fax Limits..."), this);
  btnLimits->setObjectName(QStringLiteral("btnLimits"));
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnHelp);
  bottom->addStretch(1);
  bottom->addWidget(btnLimits);
  bottom->addWidget(btnClose);
  root->addLayout(bottom);
  // FilterChanged uses the grid, the mediator and aClearMailbox, so the boxes are connected only
  // after all three exist.
  connect(chbUsers, &QCheckBox::toggled, this, [this] { FilterChanged(); });
  connect(chbGroups, &QCheckBox::toggled, this, [this] { FilterChanged(); });
  connect(btnLimits, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmVMLimits"), this); });
  connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

  // Closing destroys the window, which is why the destructor is the place that saves the grid
  // state and the placement.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 480);
  try {
    TCentralLists& g = CentralLists();
    // Reload builds its request from these two lists, so an empty one is loaded now and a filled
    // one is used as it is. An error while loading the users skips the services too, but the
    // window still opens.
    if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
    if (g.SystemServices && g.SystemServices->Count() == 0) g.SystemServices->Velm_GetSystemServiceList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ReadFormPlacement(this, false);
  UpdateActions();
  // Registered last, so that bus messages find a completely built window.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmVMandFaxUsage::~TfrmVMandFaxUsage() {
  SaveGridState(pvgVMUsage);
  // FMediator is destroyed before the QWidget base deletes its children, so the grid outlives it
  // and would keep a dangling pointer without this line.
  pvgVMUsage->SetMediator(nullptr);
  SaveFormPlacement(this);
}

// Loads the list on the first show only; showing the window again later does not ask the server.
void TfrmVMandFaxUsage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (FShown) return;
  // Set before the load, so a failed load, or a show event arriving while its error box is open,
  // does not start another one.
  FShown = true;
  try {
    Reload();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // After a failed load or with no mailboxes there is no row 0 to select.
  if (FList.VisibleCount() > 0) pvgVMUsage->SetSelectionAndCurrentCell(0, 0);
}

// An exception from the server call leaves the old rows in place, because the list and the grid
// are touched only after it. The callers here catch EVelmDllException and show it.
void TfrmVMandFaxUsage::Reload() {
  const TUsageFilter filter{chbUsers->isChecked(), chbGroups->isChecked()};
  std::vector<TOwnerID> owners;
  TCentralLists& g = CentralLists();
  if (g.VelmUsers)
    for (int i = 0; i < g.VelmUsers->Count(); ++i) {
      const TVelmUser* u = g.VelmUsers->VelmUsers(i);
      // Users whose home is another system are not asked for.
      if (u->IsAlien()) continue;
      TOwnerID o;
      // Cleared first, so that the bytes not used by this owner type are defined when the record
      // is sent.
      std::memset(static_cast<void*>(&o), 0, sizeof o);
      o._Type = OT_USER;
      o.User._ID = u->UserId;
      owners.push_back(o);
    }
  if (g.SystemServices)
    for (int i = 0; i < g.SystemServices->Count(); ++i) {
      const TVelmSystemService* s = g.SystemServices->SystemServices(i);
      // Only these four kinds of service get a row. Unlike users, services of another system are
      // not skipped; their rows arrive with FIsHomeNode false, which bars clearing them.
      if (s->ServiceType != stOperator && s->ServiceType != stACD && s->ServiceType != stHuntGroup &&
          s->ServiceType != stAdvancedACD)
        continue;
      TOwnerID o;
      std::memset(static_cast<void*>(&o), 0, sizeof o);
      o._Type = OT_GROUP;
      o.Group._Type = s->ServiceType;
      o.Group._ID = s->PlanID;
      owners.push_back(o);
    }
  vm_simple_server_usage_info_request request;
  request.owners_.len = xrpc_uint32_t(owners.size());
  // The request only borrows the vector's buffer, so owners must stay alive and unchanged until
  // the call returns.
  request.owners_.val = owners.empty() ? nullptr : owners.data();
  vm_simple_server_usage_info_response response;
  // Zeroed before the guard below exists, since the guard frees the response on every way out,
  // even when the call throws before filling it.
  std::memset(static_cast<void*>(&response), 0, sizeof response);
  struct Release {
    vm_simple_server_usage_info_response* r;
    ~Release() { vm_simple_server_usage_info_response_Free(r); }
  } release{&response};
  VMSS_GetUsageInfo(&response, &request);
  pvgVMUsage->SetMediator(nullptr);  // the rows are replaced
  // Gives each row its name and home from the central lists; a user or service not found there
  // returns nothing.
  FList.Fill(response, [&g](TOwnerType type, const DB_ID& id) -> std::optional<TMailboxOwner> {
    if (type == OT_USER) {
      const TVelmUser* u = g.VelmUsers ? g.VelmUsers->GetVelmUserByUserId(id) : nullptr;
      if (!u) return std::nullopt;
      // Users have no service type; Fill takes this member over for groups only.
      return TMailboxOwner{u->FullName(), !u->IsAlien(), SystemServiceType(0)};
    }
    const TVelmSystemService* s = g.SystemServices ? g.SystemServices->GetServiceById(id) : nullptr;
    if (!s) return std::nullopt;
    return TMailboxOwner{s->PlanName, !s->IsAlien(), s->ServiceType};
  });
  // Fill applied the filter of the previous run; this one brings in the present state of the two
  // boxes.
  FList.ApplyFilter(filter);
  // Only now may the grid ask for rows again. The row count comes before the sort, so that the
  // sort sees the new number of rows.
  pvgVMUsage->SetMediator(FMediator.get());
  pvgVMUsage->UpdateRowCount();
  pvgVMUsage->Sort();
  pvgVMUsage->viewport()->update();
  UpdateActions();
}

// Follows the same order as Reload (detach, change, attach, count, sort) but works on the rows
// already held, without a server call.
void TfrmVMandFaxUsage::FilterChanged() {
  pvgVMUsage->SetMediator(nullptr);
  FList.ApplyFilter({chbUsers->isChecked(), chbGroups->isChecked()});
  pvgVMUsage->SetMediator(FMediator.get());
  pvgVMUsage->UpdateRowCount();
  pvgVMUsage->Sort();
  pvgVMUsage->viewport()->update();
  UpdateActions();
}

// With no selection the current row stands in for it. The pointers lead into FList's rows: they
// survive a change of filter but not a Reload.
std::vector<TMailboxInfo*> TfrmVMandFaxUsage::SelectedMailboxes() const {
  std::vector<VelmGrid::TRowData> rows;
  pvgVMUsage->GetSelectedRowsData(&rows);
  if (rows.empty() && pvgVMUsage->CurrentRowData()) rows.push_back(pvgVMUsage->CurrentRowData());
  std::vector<TMailboxInfo*> out;
  for (VelmGrid::TRowData r : rows) out.push_back(static_cast<TMailboxInfo*>(r));
  return out;
}

void TfrmVMandFaxUsage::UpdateActions() {
  const std::vector<TMailboxInfo*> selected = SelectedMailboxes();
  // all_of is true for an empty range, hence the separate test. A single row from another system
  // disables the action for the whole selection.
  aClearMailbox->setEnabled(!selected.empty() && std::all_of(selected.begin(), selected.end(),
                                                             [](const TMailboxInfo* m) { return m->FIsHomeNode; }));
}

void TfrmVMandFaxUsage::ClearMailboxes() {
  const std::vector<TMailboxInfo*> selected = SelectedMailboxes();
  if (selected.empty()) return;
  // Tested again here because the method is public and can be called without the action, whose
  // disabled state would otherwise prevent this.
  if (!std::all_of(selected.begin(), selected.end(), [](const TMailboxInfo* m) { return m->FIsHomeNode; })) {
    ShowError(selected.size() == 1
                  ? QStringLiteral("The selected mailbox resides on a different Velm system and can be deleted only "
                                   "from that system.")
                  : QStringLiteral("The selected mailboxes reside on other Velm system(s) and can be deleted only "
                                   "from their home system(s)."));
    return;
  }
  // The question box carries the window's caption.
  if (!IsUTCMode() &&
      qtvcl::DialogRunner::MessageBox(this, QMessageBox::Question, windowTitle(),
                                      QStringLiteral("All messages, faxes and on demand call recordings in the selected "
                                                     "mailbox(es) will be deleted. \r\n\r\nDo you want to proceed?"),
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // What to clear is taken before the first reset: the rows go with the reload.
  struct TTarget {
    TOwnerType type;
    DB_ID id;
    SystemServiceType service;
  };
  std::vector<TTarget> targets;
  for (const TMailboxInfo* m : selected) targets.push_back({m->FObjectType, m->FId, m->FServiceType});
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back however the block is left, and before the list is read again.
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    try {
      for (const TTarget& t : targets) {
        if (t.type == OT_USER)
          ResetUserMailbox(t.id);
        else
          ResetGroupMailbox(t.id, t.service);
      }
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);  // the mailboxes after the failed one stay untouched
    }
  }
  // Runs after a failed reset as well, since some mailboxes may have been cleared before the
  // error.
  try {
    Reload();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Takes each bus message as handled, whatever it is, and passes the other events to QWidget. The
// tests run left to right, so FTicks advances only on timer messages that arrive while connected;
// the 60th starts a reload.
bool TfrmVMandFaxUsage::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  // A tick posted before a logout and served after it has no system to ask: the rows stay.
  if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER && Globals().VelmConnected &&
      ++FTicks >= 60) {
    // Back to 0 before the reload, so that after a failure the next try comes 60 ticks later and
    // not with the next tick.
    FTicks = 0;
    try {
      Reload();
    } catch (const EVelmDllException& ex) {
      ShowDLLException(ex);
    }
  }
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace phs_usage {

// Lets UI tests reach the window by name: the command ClearMailbox goes through the action, and
// the table Usage can be searched by its Name column.
class TUTCVMandFaxUsageWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVMandFaxUsageWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TfrmVMandFaxUsage>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVMandFaxUsageWrapper(control); }
  int UTCCommand() override {
    if (F && CmdName() == QLatin1String("ClearMailbox")) return SimpleAction(F->aClearMailbox);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCTableFind() override {
    // The table name matches in any letter case, the column name only exactly: "usage" is
    // accepted, "name" is not.
    if (!F || CmdName().compare(QLatin1String("Usage"), Qt::CaseInsensitive) != 0) return false;
    if (P2() != QLatin1String("Name")) return false;
    return PvGridFindRow(F->pvgVMUsage, 0, P3()) >= 0;
  }

private:
  TfrmVMandFaxUsage* F;
};

}  // namespace phs_usage

// Has to run before the window can be opened through the registry. The factory ignores the widget
// it is offered and creates a window without a parent, which deletes itself on closing.
void RegisterVMandFaxUsage() {
  TWindowRegistry::Register(QStringLiteral("TfrmVMandFaxUsage"), [](QWidget*) { return new TfrmVMandFaxUsage; });
  RegisterFormWrapper(&TfrmVMandFaxUsage::staticMetaObject, &phs_usage::TUTCVMandFaxUsageWrapper::Create);
}
