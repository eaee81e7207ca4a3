#include "core/ServerRecords.h"
#include "forms/users/UserDevAssignForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include <unordered_map>
#include <unordered_set>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "common/VelmIni.h"
#include "forms/users/UserFrames.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

namespace user_dev_assign_detail {

constexpr quint32 kDeviceLocate = 2315;
constexpr quint32 kUserLocate = 2319;
// The columns shown when the lists are first made.
const char* const kUserColumns[] = {"First Name", "Last Name", "Fax Number", "Recording Profile"};
const int kDeviceColumns[] = {1, 2};

const bool kAssignFormRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmUserDevAssign"),
                                                              [](QWidget* owner) -> QWidget* {
                                                                auto* w = new TfrmUserDevAssign(owner);
                                                                w->Open();
                                                                return w;
                                                              }),
                                    true);

const char* const kOptions = "Options";

// An option of the window: 0 when missing or outside 0..max.
int ReadAssignOption(const char* key, int max) {
  const int v = SafeReadIntegerSetting(QLatin1String(kOptions), QLatin1String(key));
  return v >= 0 && v <= max ? v : 0;
}

void WriteAssignOption(const char* key, int value) {
  try {
    SafeWriteIntegerSetting(QLatin1String(kOptions), QLatin1String(key), value);
  } catch (const std::exception&) {
    // A settings file that cannot be written keeps the option for this session only.
  }
}

quint64 IdKey(const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); }

// The users and the devices with any association, and those linked with one object, read in one
// pass over the working copy (10 000 rows are filled without a scan per row).
struct TLinkSets {
  std::unordered_set<quint64> Users, Devices, Tracked;
  TLinkSets(const TVelmUserDevAssList& l, const DB_ID* trackedUser, const DB_ID* trackedDevice) {
    for (int i = 0; i < l.Count(); ++i) {
      Users.insert(IdKey(l[i].UserId));
      Devices.insert(IdKey(l[i].DeviceID));
      if (trackedUser && DB_IDCmp(l[i].UserId, *trackedUser) == 0) Tracked.insert(IdKey(l[i].DeviceID));
      if (trackedDevice && DB_IDCmp(l[i].DeviceID, *trackedDevice) == 0) Tracked.insert(IdKey(l[i].UserId));
    }
  }
  static bool Passes(const std::unordered_set<quint64>& linked, const DB_ID& id, TAssignFilter f) {
    return f == afAll || (linked.count(IdKey(id)) > 0) == (f == afAssigned);
  }
};

bool SameId(const DB_ID& a, const DB_ID& b) { return DB_IDCmp(a, b) == 0; }
bool NullId(const DB_ID& a) { return a.dbID == -1; }

}  // namespace user_dev_assign_detail

TfrmUserDevAssign::TfrmUserDevAssign(QWidget* parent) : QWidget(parent) {
  namespace D = user_dev_assign_detail;
  setObjectName(QStringLiteral("frmUserDevAssign"));
  setWindowTitle(QStringLiteral("Assignment"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* outer = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(Splitter, 1);
  auto side = [this](const char* label, const char* track, const char* hint, const QStringList& tabs, QLabel*& lbl,
                     QCheckBox*& box, QLineEdit*& filter, QTabBar*& tabBar, VelmGrid::TVelmStringGrid*& grid,
                     const char* gridName) {
    auto* w = new QWidget(Splitter);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    lbl = new QLabel(QString::fromLatin1(label), w);
    box = new QCheckBox(QString::fromLatin1(track), w);
    filter = new QLineEdit(w);
    filter->setClearButtonEnabled(true);
    filter->setToolTip(QString::fromLatin1(hint));
    filter->setPlaceholderText(QString::fromLatin1(hint));
    head->addWidget(lbl);
    head->addWidget(box);
    head->addStretch(1);
    head->addWidget(filter);
    l->addLayout(head);
    tabBar = new QTabBar(w);
    for (const QString& t : tabs) tabBar->addTab(t);
    l->addWidget(tabBar);
    grid = new VelmGrid::TVelmStringGrid(w);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetGridOptions(grid->GridOptions() | VelmGrid::goRowSelect | VelmGrid::goColSizing);
    lbl->setBuddy(grid);
    l->addWidget(grid, 1);
    return w;
  };
  QWidget* users = side("&Users", "&Track Devices", "User Filter",
                        {QStringLiteral("Sho&w All Users"), QStringLiteral("Show Ass&igned"), QStringLiteral("Show Fr&ee")},
                        lblUsers, chbTrackDevices, edUserFilter, tcUsers, sgUsers, "sgUsers");
  frameNetworkFilter = new TVelmnetworkFilter(users);
  frameNetworkFilter->setObjectName(QStringLiteral("frameNetworkFilter"));
  static_cast<QVBoxLayout*>(users->layout())->insertWidget(1, frameNetworkFilter);
  QWidget* devices = side("&Devices", "Trac&k Users", "Device Filter",
                          {QStringLiteral("Show A&ll Devices"), QStringLiteral("Show Assi&gned"), QStringLiteral("Show Fr&ee")},
                          lblDevices, chbTrackUsers, edDeviceFilter, tcDevices, sgDevices, "sgDevices");
  devices->setMinimumWidth(286);
  Splitter->setChildrenCollapsible(false);
  Splitter->setSizes({317, 400});
  chbTrackDevices->setObjectName(QStringLiteral("chbTrackDevices"));
  chbTrackUsers->setObjectName(QStringLiteral("chbTrackUsers"));
  edUserFilter->setObjectName(QStringLiteral("edUserFilter"));
  edDeviceFilter->setObjectName(QStringLiteral("edDeviceFilter"));
  tcUsers->setObjectName(QStringLiteral("tcUsers"));
  tcDevices->setObjectName(QStringLiteral("tcDevices"));

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  btnAssign = button("btnAssign", "&Assign");
  btnFree = button("btnFree", "&Free");
  buttons->addStretch(1);
  btnSave = button("btnSave", "A&pply");
  btnCloseCancel = button("btnCloseCancel", "&Close");
  outer->addLayout(buttons);
  aAssign = new QAction(QStringLiteral("&Assign"), this);
  aAssign->setObjectName(QStringLiteral("aAssign"));
  aFree = new QAction(QStringLiteral("&Free"), this);
  aFree->setObjectName(QStringLiteral("aFree"));
  connect(aAssign, &QAction::triggered, this, [this] { Assign(); });
  connect(aFree, &QAction::triggered, this, [this] { Free(); });
  connect(btnAssign, &QPushButton::clicked, aAssign, &QAction::trigger);
  connect(btnFree, &QPushButton::clicked, aFree, &QAction::trigger);
  connect(btnSave, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseClicked(); });
  connect(chbTrackDevices, &QCheckBox::clicked, this, [this](bool on) { TrackChanged(on ? aftDevices : aftNothing); });
  connect(chbTrackUsers, &QCheckBox::clicked, this, [this](bool on) { TrackChanged(on ? aftUsers : aftNothing); });
  connect(tcUsers, &QTabBar::currentChanged, this, [this] { FilterChanged(true); });
  connect(tcDevices, &QTabBar::currentChanged, this, [this] { FilterChanged(false); });
  connect(edUserFilter, &QLineEdit::textChanged, this, [this] { FilterChanged(true); });
  connect(edDeviceFilter, &QLineEdit::textChanged, this, [this] { FilterChanged(false); });
  frameNetworkFilter->OnChange = [this](QObject*) { FilterChanged(true); };
  sgUsers->OnSelectCell = [this](QObject*, int, int row, bool&) {
    if (FFilling) return;
    QMetaObject::invokeMethod(this, [this, row] {
      if (TrackKind() == aftDevices && row >= 0 && row < int(FUserIds.size())) DevicesTrack(FUserIds[size_t(row)]);
      RefreshActions();
    }, Qt::QueuedConnection);
  };
  sgDevices->OnSelectCell = [this](QObject*, int, int row, bool&) {
    if (FFilling) return;
    QMetaObject::invokeMethod(this, [this, row] {
      if (TrackKind() == aftUsers && row >= 0 && row < int(FDeviceIds.size())) UsersTrack(FDeviceIds[size_t(row)]);
      RefreshActions();
    }, Qt::QueuedConnection);
  };
  Confirm = [this](int& choice) {
    TdlgUserDevAssignConfirm dlg(this);
    dlg.InitDialog(choice);
    if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
    choice = dlg.ChoiceIndex();
    return true;
  };
  BuildColumns();
  qtvcl::MessageBus::RegisterWindow(this);
  (void)D::kAssignFormRegistered;
}

TfrmUserDevAssign::~TfrmUserDevAssign() {
  try {
    SafeWriteIntegerSetting(QStringLiteral("frmUserDevAssign"), QStringLiteral("UserPanelWidth"), Splitter->sizes().value(0));
  } catch (const std::exception&) {
  }
}

void TfrmUserDevAssign::BuildColumns() {
  namespace D = user_dev_assign_detail;
  for (VelmGrid::TVelmStringGrid* g : {sgUsers, sgDevices}) {
    g->Columns()->Clear();
    VelmGrid::TKGridColumn* pic = g->Columns()->Add();
    pic->SetName(QStringLiteral("pic"));
    pic->SetWidth(30);
  }
  for (const char* name : D::kUserColumns) {
    VelmGrid::TKGridColumn* c = sgUsers->Columns()->Add();
    c->SetName(QString::fromLatin1(name));
    c->SetCaption(QString::fromLatin1(name));
    c->SetWidth(110);
  }
  for (int id : D::kDeviceColumns) {
    VelmGrid::TKGridColumn* c = sgDevices->Columns()->Add();
    c->SetName(TResidentDevice::GetDisplayPropertyNameById(id));
    c->SetCaption(c->Name());
    c->SetWidth(140);
  }
}

void TfrmUserDevAssign::Open() {
  namespace D = user_dev_assign_detail;
  TCentralLists& g = CentralLists();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (g.ResidentDeviceProfiles && g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
    if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
    if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
    if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
  } catch (const EVelmDllException& e) {
    ShowError(e.Message());
  }
  QApplication::restoreOverrideCursor();
  {
    FFilling = true;
    const int track = D::ReadAssignOption("UserDeviceFormTrackKind", aftUsers);
    chbTrackDevices->setChecked(track == aftDevices);
    chbTrackUsers->setChecked(track == aftUsers);
    tcUsers->setCurrentIndex(D::ReadAssignOption("UserDeviceUsrFilter", afFree));
    tcDevices->setCurrentIndex(D::ReadAssignOption("UserDeviceDevFilter", afFree));
    TabsForTracking();
    const int width = SafeReadIntegerSetting(QStringLiteral("frmUserDevAssign"), QStringLiteral("UserPanelWidth"));
    Splitter->setSizes({width > 0 ? width : 317, 400});
    FFilling = false;
  }
  InitDataLoad();
}

void TfrmUserDevAssign::InitDataLoad() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (TVelmUserDevAssList* central = CentralLists().UserDevAssocs) FModel.Load(*central);
  try {
    frameNetworkFilter->Load(0);
  } catch (const std::exception&) {
  }
  ShowUsers(user, device);
  ShowDevices(user, device);
}

TAssignFilter TfrmUserDevAssign::UserFilter() const { return TAssignFilter(std::max(0, tcUsers->currentIndex())); }
TAssignFilter TfrmUserDevAssign::DeviceFilter() const { return TAssignFilter(std::max(0, tcDevices->currentIndex())); }

TAssignFormTracking TfrmUserDevAssign::TrackKind() const {
  return chbTrackDevices->isChecked() ? aftDevices : chbTrackUsers->isChecked() ? aftUsers : aftNothing;
}

void TfrmUserDevAssign::FillUserRow(int row, const TVelmUser* u, int state) {
  sgUsers->SetCell(0, row, state == 0 ? QStringLiteral("\u260E") : state == 1 ? QStringLiteral("\u2706") : QString());
  int col = 1;
  for (const char* name : user_dev_assign_detail::kUserColumns)
    sgUsers->SetCell(col++, row, u->GetMandatoryFieldByName(QString::fromLatin1(name)));
}

void TfrmUserDevAssign::ShowUsers(const DB_ID& user, const DB_ID& device) {
  namespace D = user_dev_assign_detail;
  FFilling = true;
  sgUsers->SetRowCount(0);
  FUserIds.clear();
  const TVelmUserList* users = CentralLists().VelmUsers;
  const int home = frameNetworkFilter->HomeSystem();
  const QString quick = edUserFilter->text();
  const DB_ID pictureDevice = CurrentDeviceId();
  const D::TLinkSets links(FModel.Edited(), nullptr, &pictureDevice);
  std::vector<const TVelmUser*> shown;
  for (int i = 0; users && i < users->Count(); ++i) {
    const TVelmUser* u = users->VelmUsers(i);
    if (u->InternalObjectState() == iosDeleted) continue;
    if (home != TVelmnetworkFilter::kAllSystems && u->HomeSystem != home) continue;
    if (!D::TLinkSets::Passes(links.Users, u->UserId, UserFilter())) continue;
    if (!quick.isEmpty()) {
      bool found = false;
      for (const char* name : D::kUserColumns)
        if (u->GetMandatoryFieldByName(QString::fromLatin1(name)).contains(quick, Qt::CaseInsensitive)) found = true;
      if (!found) continue;
    }
    shown.push_back(u);
  }
  if (TrackKind() == aftUsers && !D::NullId(device)) {
    std::vector<DB_ID> ids;
    for (const TVelmUser* u : shown) ids.push_back(u->UserId);
    TUserDevAssignModel::BringToTop(ids, FModel.Edited().GetUserIdsByDevID(device));
    std::unordered_map<quint64, const TVelmUser*> byId;
    for (const TVelmUser* u : shown) byId.emplace(D::IdKey(u->UserId), u);
    for (size_t i = 0; i < ids.size(); ++i) shown[i] = byId.at(D::IdKey(ids[i]));
  }
  sgUsers->BeginUpdate();
  sgUsers->SetRowCount(int(shown.size()));
  FUserIds.reserve(shown.size());
  for (size_t r = 0; r < shown.size(); ++r) {
    FUserIds.push_back(shown[r]->UserId);
    const quint64 key = D::IdKey(shown[r]->UserId);
    const int state = TrackKind() == aftUsers && links.Tracked.count(key) ? 0 : links.Users.count(key) ? 1 : 2;
    FillUserRow(int(r), shown[r], state);
  }
  sgUsers->EndUpdate();
  FFilling = false;
  if (!shown.empty()) SelectRowOf(sgUsers, TrackKind() == aftUsers ? FUserIds.front() : user);
  if (TrackKind() == aftDevices && !FDeviceIds.empty()) ShowDevices(CurrentUserId(), DB_ID{0, -1});
  RefreshActions();
}

void TfrmUserDevAssign::ShowDevices(const DB_ID& user, const DB_ID& device) {
  namespace D = user_dev_assign_detail;
  FFilling = true;
  sgDevices->SetRowCount(0);
  FDeviceIds.clear();
  const TResidentDeviceList* devices = CentralLists().ResidentDevices;
  const QString quick = edDeviceFilter->text();
  const DB_ID pictureUser = CurrentUserId();
  const D::TLinkSets links(FModel.Edited(), &pictureUser, nullptr);
  std::vector<const TResidentDevice*> shown;
  for (int i = 0; devices && i < devices->Count(); ++i) {
    const TResidentDevice* d = devices->Devices(i);
    if (d->InternalObjectState() == iosDeleted) continue;
    if (!D::TLinkSets::Passes(links.Devices, d->GetObjectId(), DeviceFilter())) continue;
    if (!quick.isEmpty()) {
      bool found = false;
      for (int id : D::kDeviceColumns)
        if (d->GetDisplayPropertyValueById(DB_ID{0, id}).contains(quick, Qt::CaseInsensitive)) found = true;
      if (!found) continue;
    }
    shown.push_back(d);
  }
  if (TrackKind() == aftDevices && !D::NullId(user)) {
    std::vector<DB_ID> ids;
    for (const TResidentDevice* d : shown) ids.push_back(d->GetObjectId());
    TUserDevAssignModel::BringToTop(ids, FModel.Edited().GetDevIdsByUserID(user));
    std::unordered_map<quint64, const TResidentDevice*> byId;
    for (const TResidentDevice* d : shown) byId.emplace(D::IdKey(d->GetObjectId()), d);
    for (size_t i = 0; i < ids.size(); ++i) shown[i] = byId.at(D::IdKey(ids[i]));
  }
  sgDevices->BeginUpdate();
  sgDevices->SetRowCount(int(shown.size()));
  for (size_t r = 0; r < shown.size(); ++r) {
    const TResidentDevice* d = shown[r];
    FDeviceIds.push_back(d->GetObjectId());
    const quint64 key = D::IdKey(d->GetObjectId());
    const int state = TrackKind() == aftDevices && links.Tracked.count(key) ? 0 : links.Devices.count(key) ? 1 : 2;
    sgDevices->SetCell(0, int(r), state == 0 ? QStringLiteral("\u263A") : state == 1 ? QStringLiteral("\u263B") : QString());
    int col = 1;
    for (int id : D::kDeviceColumns) sgDevices->SetCell(col++, int(r), d->GetDisplayPropertyValueById(DB_ID{0, id}));
  }
  sgDevices->EndUpdate();
  FFilling = false;
  if (!shown.empty()) SelectRowOf(sgDevices, TrackKind() == aftDevices ? FDeviceIds.front() : device);
  RefreshActions();
}

void TfrmUserDevAssign::SelectRowOf(VelmGrid::TVelmStringGrid* grid, const DB_ID& id) {
  const std::vector<DB_ID>& ids = grid == sgUsers ? FUserIds : FDeviceIds;
  int row = 0;
  for (size_t i = 0; i < ids.size(); ++i)
    if (user_dev_assign_detail::SameId(ids[i], id)) row = int(i);
  FFilling = true;
  if (!ids.empty()) grid->SetRow(row);
  FFilling = false;
}

DB_ID TfrmUserDevAssign::CurrentUserId() const {
  const int row = FUserIds.empty() ? -1 : sgUsers->Row();
  return row >= 0 && row < int(FUserIds.size()) ? FUserIds[size_t(row)] : DB_ID{0, -1};
}

DB_ID TfrmUserDevAssign::CurrentDeviceId() const {
  const int row = FDeviceIds.empty() ? -1 : sgDevices->Row();
  return row >= 0 && row < int(FDeviceIds.size()) ? FDeviceIds[size_t(row)] : DB_ID{0, -1};
}

void TfrmUserDevAssign::LocateUser(const DB_ID& user) {
  SelectRowOf(sgUsers, user);
  if (!chbTrackDevices->isChecked()) {
    chbTrackDevices->setChecked(true);
    TrackChanged(aftDevices);
  } else {
    DevicesTrack(CurrentUserId());
  }
}

void TfrmUserDevAssign::LocateDevice(const DB_ID& device) {
  SelectRowOf(sgDevices, device);
  if (!chbTrackUsers->isChecked()) {
    chbTrackUsers->setChecked(true);
    TrackChanged(aftUsers);
  } else {
    UsersTrack(CurrentDeviceId());
  }
}

void TfrmUserDevAssign::SetCurrentUser(const DB_ID& user) {
  SelectRowOf(sgUsers, user);
  if (TrackKind() == aftDevices) DevicesTrack(CurrentUserId());
  RefreshActions();
}

void TfrmUserDevAssign::SetCurrentDevice(const DB_ID& device) {
  SelectRowOf(sgDevices, device);
  if (TrackKind() == aftUsers) UsersTrack(CurrentDeviceId());
  RefreshActions();
}

void TfrmUserDevAssign::SetTrackKind(TAssignFormTracking kind) {
  chbTrackDevices->setChecked(kind == aftDevices);
  chbTrackUsers->setChecked(kind == aftUsers);
  TrackChanged(kind);
}

void TfrmUserDevAssign::TabsForTracking() {
  const bool tracking = TrackKind() != aftNothing;
  for (QTabBar* t : {tcUsers, tcDevices}) {
    const QSignalBlocker block(t);
    if (tracking && t->count() == 3) {
      if (t->currentIndex() == afFree) t->setCurrentIndex(afAll);
      t->removeTab(2);
    } else if (!tracking && t->count() == 2) {
      t->addTab(t == tcDevices ? QStringLiteral("Show F&ree") : QStringLiteral("Show Fr&ee"));
    }
  }
}

void TfrmUserDevAssign::TrackChanged(TAssignFormTracking kind) {
  if (FExternalTrackChange) return;
  FExternalTrackChange = true;
  chbTrackDevices->setChecked(kind == aftDevices);
  chbTrackUsers->setChecked(kind == aftUsers);
  FExternalTrackChange = false;
  user_dev_assign_detail::WriteAssignOption("UserDeviceFormTrackKind", kind);
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  TabsForTracking();
  if (kind == aftUsers) {
    ShowUsers(user, device);
    ShowDevices(user, device);
    UsersTrack(device);
  } else if (kind == aftDevices) {
    ShowUsers(user, device);
    DevicesTrack(user);
  } else {
    ShowUsers(user, device);
    ShowDevices(user, device);
  }
}

void TfrmUserDevAssign::UsersTrack(const DB_ID& device) {
  const DB_ID keep = CurrentUserId();
  (void)keep;
  ShowUsers(DB_ID{0, -1}, device);
}

void TfrmUserDevAssign::DevicesTrack(const DB_ID& user) { ShowDevices(user, DB_ID{0, -1}); }

void TfrmUserDevAssign::FilterChanged(bool usersSide) {
  if (FFilling) return;
  user_dev_assign_detail::WriteAssignOption(usersSide ? "UserDeviceUsrFilter" : "UserDeviceDevFilter",
                                            usersSide ? UserFilter() : DeviceFilter());
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (usersSide) ShowUsers(user, device);
  else ShowDevices(user, device);
}

void TfrmUserDevAssign::RefreshActions() {
  const bool right = HasEditRight(IPC_DBMgr::artDevUserAssign);
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  const bool both = !user_dev_assign_detail::NullId(user) && !user_dev_assign_detail::NullId(device);
  const bool linked = both && FModel.Edited().IsAssociationExists(user, device);
  aAssign->setEnabled(right && both && !linked);
  aFree->setEnabled(right && linked);
  btnAssign->setEnabled(aAssign->isEnabled());
  btnFree->setEnabled(aFree->isEnabled());
  btnSave->setEnabled(right && FModel.AssocsChanged());
  btnCloseCancel->setText(FModel.AssocsChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmUserDevAssign::Assign() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (!aAssign->isEnabled()) return;
  const int users = CentralLists().VelmUsers ? CentralLists().VelmUsers->Count() : 0;
  const QString error = FModel.Assign(user, device, users, Confirm);
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return;
  }
  ShowUsers(user, device);
  ShowDevices(user, device);
}

void TfrmUserDevAssign::Free() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (!aFree->isEnabled() || !FModel.Free(user, device)) return;
  ShowUsers(user, device);
  ShowDevices(user, device);
}

bool TfrmUserDevAssign::Apply() {
  TVelmUserDevAssList* central = CentralLists().UserDevAssocs;
  if (!central || !FModel.AssocsChanged()) return false;
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  const bool done = FModel.Apply(*central, this);
  ShowUsers(user, device);
  ShowDevices(user, device);
  return done;
}

void TfrmUserDevAssign::CloseClicked() {
  if (!FModel.AssocsChanged()) {
    close();
    return;
  }
  if (DiscardConfirmed()) InitDataLoad();
}

void TfrmUserDevAssign::closeEvent(QCloseEvent* e) {
  if (FModel.AssocsChanged() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  try {
    frameNetworkFilter->Save();
  } catch (const std::exception&) {
  }
  e->accept();
}

bool TfrmUserDevAssign::event(QEvent* e) {
  namespace D = user_dev_assign_detail;
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
    switch (m.Msg) {
      case D::kUserLocate:
        if (m.WParam) LocateUser(*reinterpret_cast<const DB_ID*>(m.WParam));
        return true;
      case D::kDeviceLocate:
        if (m.WParam) LocateDevice(*reinterpret_cast<const DB_ID*>(m.WParam));
        return true;
      case VELM_USER_DEV_ASSOC_CHANGE:
        if (m.WParam && CentralLists().UserDevAssocs)
          FModel.MergeApplied(*reinterpret_cast<const TVelmUserDevAssList*>(m.WParam), *CentralLists().UserDevAssocs);
        ShowUsers(user, device);
        ShowDevices(user, device);
        return true;
      case VELM_USER_LIST_UPDATED:
        ShowUsers(user, device);
        ShowDevices(user, device);
        return true;
      case VELM_RESIDENT_DEVICE_CHANGE:
        // A deleted device loses its associations here too, queued ones included.
        if (m.LParam == dckDelete && m.WParam) {
          const DB_ID gone = *reinterpret_cast<const DB_ID*>(m.WParam);
          if (FModel.Edited().IsDeviceAssociated(gone) || FModel.Edited().ChangesCount() > 0) {
            FModel.Edited().RemoveDevAssociations(gone);
            ShowUsers(user, device);
          }
          ShowDevices(user, device);
        }
        return true;
      case VELM_USER_EXTERNAL_CHANGE:
        if (m.LParam == 1 && m.WParam) {
          FModel.Edited().RemoveUsrAssociations(*reinterpret_cast<const DB_ID*>(m.WParam));
          ShowUsers(user, device);
          ShowDevices(user, device);
        }
        return true;
      case VELM_EXT_CHANGE_NOTIFICATION: {
        const auto* n = reinterpret_cast<const TAdminUINotification*>(m.WParam);
        const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
        if (d.Has(echkUser) || d.Has(echkDevice)) {
          TExternalChangeResult r;
          FModel.Edited().ProcessExternalChanges(&d, r);
        }
        if (d.Has(echkUser) || d.Has(echkUserProfile) || d.Has(echkDevice) || d.Has(echkDeviceProfile)) {
          ShowUsers(user, device);
          ShowDevices(user, device);
        }
        return true;
      }
      case VELM_ADMIN_DISPATH_RECONNECT:
        Open();
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}
