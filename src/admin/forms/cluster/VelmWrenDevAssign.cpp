/*
 * Builds a window with a unit list and two grids over an editing copy of the resident devices.
 * LoadConfigs copies the master and the central device list, the bucket list indexes that copy,
 * and picking a unit decides which devices both mediators show. The grids hand out raw device
 * pointers as row data, so a cell edit writes straight into the copy and reports through
 * DataChanged, which enables Apply. Apply merges the copy back in one transaction; Cancel or a bus
 * message reloads it. After each refill of the copy the bucket list has to be rebuilt before the
 * grids ask for rows again.
 */
#include "forms/cluster/VelmWrenDevAssign.h"

#include "common/DrawTools.h"
#include "common/VelmAdminStr.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/VelmExceptions.h"
#include "forms/cluster/ClusterCommon.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/MessageBus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace KDB_VelmSlaves;
using namespace VelmGrid;

void CommitTransaction();
void AbandonTransaction();

namespace {

// Without this right the constructor makes the window read-only.
constexpr int kRightVelmWrenAssignment = 63;
// The values equal the column positions, because SetupAssignGrid tags each column with its index.
// Reordering the pvgDevices columns means reordering these too.
enum : int { tagAssignBlank = 0, tagAssign = 1, tagAssignDeviceId = 2, tagAssignVelm = 3 };

// Each pair is a caption and a width. The column's index becomes its tag, which is what the
// mediators switch on.
void SetupAssignGrid(TVedavoGrid* g, const char* name, std::initializer_list<std::pair<const char*, int>> columns) {
  g->setObjectName(QLatin1String(name));
  g->SetColumnsCount(int(columns.size()));
  int i = 0;
  for (const auto& c : columns) {
    auto* col = g->Columns()->AllItems(i);
    col->SetTag(i);
    col->SetHeaderCaption(QLatin1String(c.first));
    col->SetWidth(c.second);
    ++i;
  }
  g->SetSelectionType(TSelectionType::stOneRow);
  g->SetOptionOn(pvgEditing, true);
}

// Gives an empty name when there is no location list, so the selector text then ends after the
// dash.
QString AssignLocationName(int id) {
  KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations();
  return l ? l->GetNameByIntId(id) : QString();
}

}  // namespace

// ---- bucket lists ------------------------------------------------------------------------------

TIntegerBucketList::TIntegerBucketList(int listSize) {
  // For example 1024 gives 1228.8, so 1229 buckets, and 32 gives 38. The lower bound of 1 keeps
  // key % count in BucketFor from dividing by zero.
  FBuckets.resize(std::size_t(std::max(1, int(std::lround(listSize * 1.2)))));
}

// Returns the key's own bucket if it has one, otherwise the free bucket where it would go, or -1
// when all are taken by other keys. Stopping at the first empty bucket is right only because
// single entries are never removed: emptying one bucket could hide a key that was probed past it.
// With 1229 buckets, key 1230 starts at 1; if 1 and 2 belong to other keys, the next try is 1 + 4
// = 5.
int TIntegerBucketList::BucketFor(int key) const {
  const int count = BucketCount();
  const int h = int(quint16(key % count));
  auto fits = [&](int b) { return FBuckets[std::size_t(b)].empty() || FBuckets[std::size_t(b)].front().first == key; };
  for (int i = 0; i < count; ++i) {
    // The square is taken in 64 bits, as i * i overflows an int once i passes 46340.
    const int b = int((qint64(h) + qint64(i) * i) % count);
    if (fits(b)) return b;
  }
  // Probing missed the free buckets: any free one (or this key's) does.
  for (int b = 0; b < count; ++b)
    if (fits(b)) return b;
  return -1;
}

// Objects with the same key share a bucket in the order they were added; duplicates are not
// filtered out. The list does not own the objects.
void TIntegerBucketList::Add(int key, void* object) {
  int b = BucketFor(key);
  if (b < 0) {
    // Every bucket holds another key: one more.
    FBuckets.emplace_back();
    // A larger count moves the start position of existing keys, yet they are still found: growth
    // happens only when every bucket is taken, and the new one is filled at once, so no empty
    // bucket can end a search early.
    b = BucketFor(key);
  }
  FBuckets[std::size_t(b)].emplace_back(key, object);
}

// A missing key gives an empty bucket, not an error. The reference points into the table, so a
// later Add or Clear can invalidate or empty it; callers that keep the result copy it.
const TIntegerBucketList::Bucket& TIntegerBucketList::BucketOf(int key) const {
  static const Bucket kEmpty;
  const int b = BucketFor(key);
  return b < 0 || FBuckets[std::size_t(b)].empty() ? kEmpty : FBuckets[std::size_t(b)];
}

// Empties the buckets but keeps their number, including any added by growth.
void TIntegerBucketList::Clear() {
  for (Bucket& b : FBuckets) b.clear();
}

TDevicesBucketList::TDevicesBucketList(int listSize) : TIntegerBucketList(listSize) {}

// Indexes the copy afresh and forgets the chosen unit, so SetVelmSlave has to follow before
// location devices show up. Until then Count covers only the devices without a location.
void TDevicesBucketList::LoadFromList(const TResidentDeviceList& list) {
  Clear();
  FAnalogDevices.Clear();
  for (int i = 0; i < list.Count(); ++i) {
    TResidentDevice* d = list.Devices(i);
    // Devices marked deleted stay in the copy but are not offered in either grid.
    if (d->InternalObjectState() == iosDeleted) continue;
    // Non-analog devices go by location, with negative ids folded into key 0. Analog ones are
    // indexed only when assigned to a unit, so they never appear among Items.
    if (!d->IsAnalog())
      Add(std::max(0, int(d->LocationId().dbID)), d);
    else if (d->VelmWrenId() != -1)
      FAnalogDevices.Add(std::max(0, d->VelmWrenId()), d);
  }
  // Copies, not references, so later changes to the table cannot disturb the rows being shown.
  FOtherBucket = BucketOf(0);
  FOtherCount = int(FOtherBucket.size());
  FSlaveSet = false;
  FVelmSlave = nullptr;
  FLocBucket.clear();
  FLocCount = 0;
}

// FSlaveSet separates "nothing chosen since the load" from "null chosen". LoadFromList clears it,
// so the same unit pointer is looked up again after a reload.
void TDevicesBucketList::SetVelmSlave(TVelmSlave* slave) {
  if (FSlaveSet && slave == FVelmSlave) return;
  FSlaveSet = true;
  FVelmSlave = slave;
  // Devices without a location are listed once, in the other bucket.
  FLocBucket = slave && slave->location_id > 0 ? BucketOf(slave->location_id) : Bucket();
  FLocCount = int(FLocBucket.size());
}

int TDevicesBucketList::Count() const { return FLocCount + FOtherCount; }

// Location devices come first. With 3 of them and 2 without a location, index 2 is the last
// location device and index 3 the first of the others. The index is not checked and must be below
// Count().
TResidentDevice* TDevicesBucketList::Items(int i) const {
  if (i < FLocCount) return static_cast<TResidentDevice*>(FLocBucket[std::size_t(i)].second);
  return static_cast<TResidentDevice*>(FOtherBucket[std::size_t(i - FLocCount)].second);
}

// Without a unit the result is empty. The two loops cannot list a device twice, because analog
// devices are kept out of Items.
void TDevicesBucketList::GetAssignDevicesForSlave(std::vector<TResidentDevice*>& out) const {
  out.clear();
  if (!FVelmSlave) return;
  const int id = FVelmSlave->slave_id;
  for (const Item& it : FAnalogDevices.BucketOf(id)) out.push_back(static_cast<TResidentDevice*>(it.second));
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->VelmWrenId() == id) out.push_back(Items(i));
}

// ---- the grids' mediators ----------------------------------------------------------------------

int TResidentDeviceMediator::GetRootChildrenCount(TVedavoGrid*) { return FForm->DevBucketList().Count(); }

void TResidentDeviceMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  info.Data = FForm->DevBucketList().Items(childIndex);
}

QVariant TResidentDeviceMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  auto* d = static_cast<TResidentDevice*>(row);
  switch (colTag) {
    case tagAssign: return d->VelmWrenId() != -1;
    case tagAssignDeviceId: return d->UniqueId();
    case tagAssignVelm: return d->VelmWrenId() != -1 ? FForm->MasterConf().SlaveNameWithLocation(d->VelmWrenId()) : QString();
    default: return QString();
  }
}

// True when the device belongs to a unit other than the selected one; with no unit selected, any
// assigned device counts. Such rows are shaded and locked, so a device must be released under its
// own unit before another can take it.
static bool OtherSlaves(const TfrmVelmWrenDevAssign* form, const TResidentDevice* d) {
  const TVelmSlave* s = form->DevBucketList().VelmSlave();
  return d->VelmWrenId() != -1 && (!s || d->VelmWrenId() != s->slave_id);
}

// Ticking stores the selected unit's id, unticking stores -1, the value for "unassigned". An
// unchanged value returns early, so it does not mark the window as changed.
void TResidentDeviceMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  auto* d = static_cast<TResidentDevice*>(row);
  const TVelmSlave* s = FForm->DevBucketList().VelmSlave();
  if (colTag != tagAssign || !s || FForm->ReadOnly() || OtherSlaves(FForm, d)) return;
  const int id = value.toBool() ? s->slave_id : -1;
  if (d->VelmWrenId() == id) return;
  d->SetVelmWrenId(id);
  d->SetStateModifiedIfNotNew();
  FForm->DataChanged();
}

void TResidentDeviceMediator::SetDataCellDrawAttributes(TVedavoGrid*, int, TRowData row, TVedavoGridCellDrawState, TFont&,
                                                        TBrush& brush, TCellDrawAttributes&) {
  if (OtherSlaves(FForm, static_cast<TResidentDevice*>(row))) brush.Color = ShadeColor(QColor::fromRgb(clWindow), 25).rgb();
}

void TResidentDeviceMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  editType = TEditType::etNone;
  if (colTag == tagAssign && !FForm->ReadOnly() && !OtherSlaves(FForm, static_cast<TResidentDevice*>(row)))
    editType = TEditType::etCheckBox;
}

// Takes a fresh snapshot that GetRootChild then indexes, so the count must be asked for before the
// rows whenever the unit or an assignment has changed.
int TSurvDeviceMediator::GetRootChildrenCount(TVedavoGrid*) {
  FForm->DevBucketList().GetAssignDevicesForSlave(FDevices);
  return int(FDevices.size());
}

void TSurvDeviceMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  info.Data = FDevices[std::size_t(childIndex)];
}

QVariant TSurvDeviceMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  auto* d = static_cast<TResidentDevice*>(row);
  switch (colTag) {
    case 1: return d->Record().VelmWren_Survivability;
    case 2: return d->UniqueId();
    default: return QString();
  }
}

// Sets the flag on the device's record in the copy; as in the assignment grid, an equal value
// leaves the changed state alone.
void TSurvDeviceMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  auto* d = static_cast<TResidentDevice*>(row);
  if (colTag != 1 || FForm->ReadOnly() || d->Record().VelmWren_Survivability == value.toBool()) return;
  d->Record().VelmWren_Survivability = value.toBool();
  d->SetStateModifiedIfNotNew();
  FForm->DataChanged();
}

void TSurvDeviceMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) {
  editType = colTag == 1 && !FForm->ReadOnly() ? TEditType::etCheckBox : TEditType::etNone;
}

// ---- the window --------------------------------------------------------------------------------

TfrmVelmWrenDevAssign::TfrmVelmWrenDevAssign(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmVelmWrenDevAssign"));
  FMasterConf = std::make_unique<TVelmMaster>(nullptr);
  FResList = std::make_unique<TResidentDeviceList>();
  FDevBucketList = std::make_unique<TDevicesBucketList>(1024);
  FResidentDevMediator = std::make_unique<TResidentDeviceMediator>(this);
  FSurvDevMediator = std::make_unique<TSurvDeviceMediator>(this);

  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("System selector"), this));
  lbVelmSlaves = new QListWidget(this);
  lbVelmSlaves->setObjectName(QStringLiteral("lbVelmSlaves"));
  lbVelmSlaves->setMaximumWidth(220);
  left->addWidget(lbVelmSlaves, 1);
  h->addLayout(left);
  psDevices = new QTabWidget(this);
  psDevices->setObjectName(QStringLiteral("psDevices"));
  auto* assign = new QWidget(psDevices);
  auto* av = new QVBoxLayout(assign);
  av->addWidget(new QLabel(QStringLiteral("  Assigned devices"), assign));
  pvgDevices = new TVedavoGrid(assign);
  SetupAssignGrid(pvgDevices, "pvgDevices", {{"", 16}, {"Assign", 50}, {"  Device ID", 160}, {" Velm name", 200}});
  av->addWidget(pvgDevices, 1);
  psDevices->addTab(assign, QStringLiteral("Assignment "));
  auto* surv = new QWidget(psDevices);
  auto* sv = new QVBoxLayout(surv);
  sv->addWidget(new QLabel(QStringLiteral(" When unable to communicate with VelmHeron ring the following devices"), surv));
  pvgSurvivability = new TVedavoGrid(surv);
  SetupAssignGrid(pvgSurvivability, "pvgSurvivability", {{"", 16}, {"Enabled", 60}, {" Device ID", 200}});
  sv->addWidget(pvgSurvivability, 1);
  psDevices->addTab(surv, QStringLiteral("Survivability"));
  h->addWidget(psDevices, 1);
  v->addLayout(h, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btnHelp"));
  for (QPushButton* b : {btnApply, btnClose, help}) bottom->addWidget(b);
  v->addLayout(bottom);
  connect(btnApply, &QPushButton::clicked, this, &TfrmVelmWrenDevAssign::btnApplyClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmVelmWrenDevAssign::btnCloseClick);
  connect(lbVelmSlaves, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) SelectSlave(row);
  });
  // Assignment edits repaint only the first grid, so the list of assigned devices is rebuilt when
  // its tab is opened.
  connect(psDevices, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == 1) pvgSurvivability->UpdateRowCount();
  });

  // The bucket list is filled before the grids get their mediators, so their first row query
  // already finds data.
  LoadConfigs();
  pvgDevices->SetMediator(FResidentDevMediator.get());
  pvgSurvivability->SetMediator(FSurvDevMediator.get());
  FReadOnly = !HasEditRight(kRightVelmWrenAssignment);
  setWindowTitle(GetFormCaption(QStringLiteral("VelmWren Assignment"), !FReadOnly));
  // The pages are disabled rather than the tab widget, so a read-only user can still switch tabs
  // and units.
  if (FReadOnly)
    for (int i = 0; i < psDevices->count(); ++i) psDevices->widget(i)->setEnabled(false);
  psDevices->setCurrentIndex(0);
  qtvcl::MessageBus::RegisterWindow(this);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 400);
}

// The mediators are members and are destroyed before the child grids, which the QWidget base
// deletes later. Detaching them here keeps the grids from holding dangling pointers.
TfrmVelmWrenDevAssign::~TfrmVelmWrenDevAssign() {
  qtvcl::MessageBus::UnregisterWindow(this);
  pvgDevices->SetMediator(nullptr);
  pvgSurvivability->SetMediator(nullptr);
}

// Discards all edits and starts again from the global master, with the first unit selected.
void TfrmVelmWrenDevAssign::LoadConfigs() {
  VelmCluster::Guarded([this] {
    FMasterConf->Assign(*GlobalVelmMaster());
    // Blocks currentRowChanged while the list is refilled, so no unit is selected before its
    // devices are loaded. SelectSlave(0) is therefore called by hand below.
    QSignalBlocker block(lbVelmSlaves);
    lbVelmSlaves->clear();
    for (int i = 0; i < FMasterConf->slaves()->Count(); ++i) {
      const TVelmSlave* s = FMasterConf->slaves()->GetItem(i);
      lbVelmSlaves->addItem(QStringLiteral("%1 - %2").arg(s->name, AssignLocationName(s->location_id)));
    }
    const bool any = FMasterConf->slaves()->Count() > 0;
    psDevices->setEnabled(any);
    lbVelmSlaves->setEnabled(any);
    if (any) {
      LoadResidentDevices();
      lbVelmSlaves->setCurrentRow(0);
      SelectSlave(0);
    } else {
      FDevBucketList->LoadFromList(*FResList);
      FDevBucketList->SetVelmSlave(nullptr);
    }
  });
  // False during construction, when no mediator is attached yet.
  if (pvgDevices->Mediator()) {
    pvgDevices->UpdateRowCount();
    pvgSurvivability->UpdateRowCount();
  }
  FChange = false;
  SetPermissions();
}

// The central lists are fetched only when empty; otherwise the copy is made from what they already
// hold. The index is rebuilt last because it keeps raw pointers to the copy's devices. Without a
// central device list the copy stays empty.
void TfrmVelmWrenDevAssign::LoadResidentDevices() {
  FResList->Clear();
  TCentralLists& g = CentralLists();
  if (g.ResidentDeviceProfiles && g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  FResList->Profiles = g.ResidentDeviceProfiles;
  if (g.ResidentDevices) g.ResidentDevices->Clone(*FResList);
  FDevBucketList->LoadFromList(*FResList);
}

void TfrmVelmWrenDevAssign::SelectSlave(int index) {
  if (index < 0 || index >= FMasterConf->slaves()->Count()) return;
  // An open editor belongs to a row of the previous unit, so it is cancelled before the rows
  // change.
  pvgDevices->CancelEdit();
  FDevBucketList->SetVelmSlave(FMasterConf->slaves()->GetItem(index));
  pvgDevices->UpdateRowCount();
  pvgDevices->update();
  pvgSurvivability->UpdateRowCount();
  pvgSurvivability->update();
}

void TfrmVelmWrenDevAssign::DataChanged() {
  FChange = true;
  SetPermissions();
  pvgDevices->update();
}

// The caption follows what btnCloseClick will do: drop the edits while there are some, otherwise
// close.
void TfrmVelmWrenDevAssign::SetPermissions() {
  btnApply->setEnabled(FChange && !FReadOnly);
  btnClose->setText(FChange ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmVelmWrenDevAssign::btnApplyClick() {
  if (!btnApply->isEnabled() || !CentralLists().ResidentDevices) return;
  try {
    // Started outside the inner try, so a failed start is not followed by an abandon.
    StartTransaction();
    try {
      CentralLists().ResidentDevices->MergeWithClone(*FResList, CentralLists().UserDevAssocs);
      CommitTransaction();
    } catch (...) {
      AbandonTransaction();
      // Passed on to the outer handlers. FChange stays true, so the edits remain in the copy and
      // can be applied again or cancelled.
      throw;
    }
    FChange = false;
    SetPermissions();
  } catch (const ECommunicationError&) {
    // The connection-loss handling reports it.
  } catch (const EVelmDllException& e) {
    ShowError(e.Message());
  }
}

void TfrmVelmWrenDevAssign::btnCloseClick() {
  if (!FChange) {
    // WA_DeleteOnClose is set, so an accepted close also deletes the window.
    close();
    return;
  }
  // Cancelling keeps the window open: the reload clears FChange and the button reads "&Close"
  // again.
  if (DiscardConfirmed()) LoadConfigs();
}

// Bus messages are consumed here, whether handled or not; all other events go to QWidget. A
// reconnect reloads without a notice, while a change of the units first tells the user if edits
// are about to be lost.
bool TfrmVelmWrenDevAssign::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_ADMIN_RELOGIN:
        pvgDevices->SetEditorMode(false);
        pvgSurvivability->SetEditorMode(false);
        SetPermissions();
        break;
      case VELM_ADMIN_DISPATH_RECONNECT:
        pvgDevices->SetEditorMode(false);
        LoadConfigs();
        break;
      case VELM_VELMWRENSLAVES_CHANGE:
        if (FChange)
          ShowInfoDlg(QStringLiteral("VelmWren Assignment form: The VelmWren slaves configuration has been update.\r\nThe changes "
                                     "you made will be lost."));
        LoadConfigs();
        break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}
