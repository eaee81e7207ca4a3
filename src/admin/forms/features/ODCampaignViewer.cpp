/*
 * Shows the outbound dialer's running campaigns in a grid and sends pause, resume and destroy
 * commands for the current one. Refresh fetches the list with OCM_Info, turns every item into a
 * TCampaignInfo and keeps them in FList, into which the grid's rows point through the mediator. A
 * command carries the campaign's instance id and the logged-in administrator's id, and its result
 * code goes to CheckRes. Bus messages drive the window through event(): timer ticks refetch the
 * list periodically, and a relogin looks up the administrator again and re-evaluates the commands.
 */
#include "core/ServerRecords.h"
// The campaign-manager calls, read with the generated record ids (see core/ServerRecords.h).
#define DB_ID VelmGen_DB_ID
// The names are redirected only while the query header is read; the #undef lines give DB_ID its
// usual meaning back for the code below, where Id() and Rec() convert between the two.
#define t_ip_address VelmGen_t_ip_address
#define t_ethernet_address VelmGen_t_ethernet_address
#include "uilib/queries/QueryExports.h"
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address

#include "ODCampaignViewer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"

namespace odcampaignviewer {
constexpr int kRightMonitoring = 78;  // artOutboundDialerMonitoring
// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// still read correctly.
QString FixedText(const char* text, std::size_t size) { return QString::fromLatin1(text, int(strnlen(text, size))); }
// The record is zeroed first, so an id shorter than 16 characters is followed by zeros; a longer
// one is cut to 16 bytes.
oc_changestate_request Request(const QString& instanceId, const DB_ID& admin) {
  oc_changestate_request r{};
  const QByteArray id = instanceId.toLatin1().left(16);
  std::memcpy(r.numeric_id, id.constData(), std::size_t(id.size()));
  r.initiator = Rec(admin);
  return r;
}
}  // namespace odcampaignviewer

// Silent takes precedence over whatever State holds. A state outside the table, such as 7, gives
// an empty text.
QString TCampaignInfo::StateAsString() const {
  if (Silent) return QStringLiteral("Silent");
  static const char* const texts[] = {"Stopped", "Active", "Paused", "Pausing", "Stopping", "Creating", "Destroyed"};
  return State >= 0 && State <= 6 ? QLatin1String(texts[State]) : QString();
}

// The ids must be converted before the lookups below, which search the central lists by them.
void TCampaignInfo::FillFromStructure(const oc_campaigninfo_response_item& item) {
  Silent = item.silent;
  State = int(item.state);
  CampaignId = Id(item.template_id);
  InitiatorId = Id(item.initiator);
  InstanceId = odcampaignviewer::FixedText(item.numeric_id, sizeof item.numeric_id);
  Note = odcampaignviewer::FixedText(item.note, sizeof item.note);
  const TVelmSystemServiceList* services = CentralLists().SystemServices;
  const TVelmSystemService* s = services ? services->GetServiceById(CampaignId) : nullptr;
  // A campaign whose service is not found counts as not multi-instance, which keeps "Stop and
  // destroy" disabled for it.
  MultiInstance = s && int(s->ServiceType) == 11;
  CampaignName = s ? s->PlanName : QStringLiteral("<Unknown>");
  const TVelmUserList* users = CentralLists().VelmUsers;
  const TVelmUser* u = users ? users->GetVelmUserByUserId(InitiatorId) : nullptr;
  // Trimming removes the stray blank when the first or last name is empty. Without a matching
  // user, the null id reads as "Administrator" and any other id as "<Unknown>".
  if (u)
    InitiatorName = (u->FirstName + QLatin1Char(' ') + u->LastName).trimmed().left(63);
  else
    InitiatorName = InitiatorId.boxID == NullDB_ID.boxID && InitiatorId.dbID == NullDB_ID.dbID ? QStringLiteral("Administrator")
                                                                                              : QStringLiteral("<Unknown>");
}

int TCampaignInfo::Pause(const DB_ID& admin) const {
  oc_changestate_request r = odcampaignviewer::Request(InstanceId, admin);
  return int(OCM_Pause(&r));
}

int TCampaignInfo::Resume(const DB_ID& admin) const {
  oc_changestate_request r = odcampaignviewer::Request(InstanceId, admin);
  return int(OCM_Resume(&r));
}

int TCampaignInfo::StopAndDestroy(const DB_ID& admin) const {
  oc_changestate_request r = odcampaignviewer::Request(InstanceId, admin);
  return int(OCM_Destroy(&r));
}

// Code 2 gives "Improper command"; codes outside 0 to 6 give "Unknown error".
QString OCCommandResultText(int code) {
  static const char* const texts[] = {"Command accepted", "Campaign not found", "Improper command", "Id already in use",
                                      "Resource not found", "Internal error",   "Not in use"};
  return code >= 0 && code <= 6 ? QLatin1String(texts[code]) : QStringLiteral("Unknown error");
}

// Row data are plain pointers to the form's list elements, so they hold only until that list
// changes.
class TODCampaignViewerMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TODCampaignViewerMediator(TfrmOutbCampaignViewer* form) : F(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(F->List().size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The const is dropped only to fit the row data's type; GetCellValue and GetCurCampaign both
    // cast it back to const.
    info.Data = const_cast<TCampaignInfo*>(&F->List()[std::size_t(i)]);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const auto* c = static_cast<const TCampaignInfo*>(row);
    switch (tag) {
      case 0: return c->CampaignName;
      case 1: return c->InstanceId;
      case 2: return c->Note;
      case 3: return c->StateAsString();
      case 4: return c->InitiatorName;
      default: return QString();
    }
  }

private:
  TfrmOutbCampaignViewer* F;
};

TfrmOutbCampaignViewer::TfrmOutbCampaignViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmOutbCampaignViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Outbound Dialer Campaigns"));
  resize(620, 320);
  pvgCampaigns = new VelmGrid::TVedavoGrid(this);
  pvgCampaigns->setObjectName(QStringLiteral("pvgCampaigns"));
  pvgCampaigns->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  const char* const captions[] = {"Campaign", "Instance ID", "Note", "State", "State Initiator"};
  const int widths[] = {140, 90, 150, 80, 130};
  pvgCampaigns->SetColumnsCount(5);
  // Tags move to 100..104 first, so that no column still holds a number from 0 to 4 that the next
  // loop is about to give to another.
  for (int i = 0; i < 5; ++i) pvgCampaigns->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 5; ++i) {
    auto* c = pvgCampaigns->Columns()->AllItems(i);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(widths[i]);
  }
  pvgCampaigns->SetOptionOn(VelmGrid::pvgEditing, false);
  aPause = new QAction(QStringLiteral("Pause"), this);
  aResume = new QAction(QStringLiteral("Resume"), this);
  aDestroy = new QAction(QStringLiteral("Stop and destroy"), this);
  for (QAction* a : {aPause, aResume, aDestroy}) {
    // The actions stay disabled until EnDisableControls finds a campaign they apply to.
    a->setEnabled(false);
    pvgCampaigns->addAction(a);
  }
  pvgCampaigns->setContextMenuPolicy(Qt::ActionsContextMenu);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgCampaigns, 1);
  main->addLayout(buttons);
  connect(aPause, &QAction::triggered, this, [this] { PauseClick(); });
  connect(aResume, &QAction::triggered, this, [this] { ResumeClick(); });
  connect(aDestroy, &QAction::triggered, this, [this] { DestroyClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

  ReadFormPlacement(this, false);
  // The mediator must exist before Refresh runs, because Refresh detaches it and attaches it
  // again.
  FMediator = std::make_unique<TODCampaignViewerMediator>(this);
  pvgCampaigns->SetMediator(FMediator.get());
  qtvcl::MessageBus::RegisterWindow(this);
  SetCurrentAdminId();
  Refresh();
}

TfrmOutbCampaignViewer::~TfrmOutbCampaignViewer() {
  SaveFormPlacement(this);
  // The grid is a child widget, destroyed only after this class's members; detaching keeps it from
  // reaching a mediator and list that are already gone.
  pvgCampaigns->SetMediator(nullptr);
}

bool TfrmOutbCampaignViewer::GetReadOnly() const {
  return !Globals().CurrLogUsrAdminProfile.CanModify(odcampaignviewer::kRightMonitoring);
}

void TfrmOutbCampaignViewer::SetCurrentAdminId() {
  TVelmUserList* users = CentralLists().VelmUsers;
  if (users && users->Count() == 0) users->Velm_GetUserList();
  // The null id remains when there is no user list or no login matches. The loop does not stop at
  // a match, so the last one counts.
  FAdminId = NullDB_ID;
  for (int i = 0; users && i < users->Count(); ++i)
    if (users->VelmUsers(i)->Login == Globals().CurrAdminLogin) FAdminId = users->VelmUsers(i)->UserId;
}

void TfrmOutbCampaignViewer::Refresh() {
  oc_campaigninfo_response r{};
  // Frees the response's contents on every way out of the function, an exception while the list is
  // built included.
  struct Release {
    oc_campaigninfo_response* r;
    ~Release() { oc_campaigninfo_response_Free(r); }
  } release{&r};
  OCM_Info(&r);
  std::vector<TCampaignInfo> list;
  for (xrpc_uint32_t i = 0; i < r.item.len; ++i) {
    TCampaignInfo c;
    c.FillFromStructure(r.item.val[i]);
    list.push_back(std::move(c));
  }
  // The grid's rows point into the list: the grid lets go of them before the list changes.
  const int row = pvgCampaigns->DataRow();
  pvgCampaigns->SetMediator(nullptr);
  FList = std::move(list);
  pvgCampaigns->SetMediator(FMediator.get());
  pvgCampaigns->UpdateRowCount();
  // The position is restored by row number and only if it still exists: with four campaigns left,
  // row 3 is restored and row 4 is not.
  if (row >= 0 && row < int(FList.size())) pvgCampaigns->SetDataRow(row);
  EnDisableControls();
}

// The pointer refers into FList and must not be kept across a Refresh. May be null.
const TCampaignInfo* TfrmOutbCampaignViewer::GetCurCampaign() const {
  if (FList.empty()) return nullptr;
  return static_cast<const TCampaignInfo*>(pvgCampaigns->CurrentRowData());
}

void TfrmOutbCampaignViewer::EnDisableControls() {
  const TCampaignInfo* c = GetCurCampaign();
  const bool on = c && !GetReadOnly();
  // States are numbered as in StateAsString: only an active campaign (1) can be paused and only a
  // paused one (2) resumed. Destroying depends on MultiInstance, not on the state, so a paused
  // multi-instance campaign offers both Resume and Destroy.
  aPause->setEnabled(on && c->State == 1);
  aResume->setEnabled(on && c->State == 2);
  aDestroy->setEnabled(on && c->MultiInstance);
}

void TfrmOutbCampaignViewer::CheckRes(int code) {
  if (code != 0)
    VelmMessageDlg(QStringLiteral("Command execution failed. Error #%1: %2").arg(code).arg(OCCommandResultText(code)), mtError, mbOK, 0);
  // Makes the next tick refetch the list, so the command's effect shows without waiting out the
  // rest of the cycle.
  FTicks = 0;
}

void TfrmOutbCampaignViewer::PauseClick() {
  if (const TCampaignInfo* c = GetCurCampaign()) CheckRes(c->Pause(FAdminId));
}

void TfrmOutbCampaignViewer::ResumeClick() {
  if (const TCampaignInfo* c = GetCurCampaign()) CheckRes(c->Resume(FAdminId));
}

void TfrmOutbCampaignViewer::DestroyClick() {
  if (const TCampaignInfo* c = GetCurCampaign()) CheckRes(c->StopAndDestroy(FAdminId));
}

// Refetches when the count is 0, 5, 10 and so on, which is every fifth tick unless CheckRes
// restarts the count.
void TfrmOutbCampaignViewer::Tick() {
  if (FTicks % 5 == 0) Refresh();
  ++FTicks;
}

bool TfrmOutbCampaignViewer::event(QEvent* e) {
  // The type check makes the cast below valid; everything that is not a bus message takes the
  // normal widget path.
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
    case VELM_MONITOR_TIMER: Tick(); break;
    case VELM_ADMIN_RELOGIN:
      // The new login changes both the initiator id sent with commands and the rights that enable
      // them; the list itself is not refetched here.
      SetCurrentAdminId();
      EnDisableControls();
      break;
    default: break;
  }
  // Bus messages count as handled even when the switch ignores them.
  return true;
}
