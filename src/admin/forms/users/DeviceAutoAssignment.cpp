/*
 * Assigns free devices of one chosen device profile to a given set of users, strictly by position:
 * user i gets device i. SetUsers supplies the users and ProfileChosen collects the candidate
 * devices; both refresh the grid and then RefreshControls, which decides whether Assign is
 * available. Assign first saves the user-device associations and then, if a naming rule is
 * selected, the screen names, in two separate transactions. Both steps edit a clone of the central
 * list and bring the result back to it. The user pointers are borrowed and must stay valid while
 * the dialog uses them.
 */
#include "core/ServerRecords.h"
#include "forms/users/DeviceAutoAssignment.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "forms/devices/DeviceScreenNames.h"
#include "core/OwnTransaction.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"

// Row i holds candidate device i, or user i beyond the devices.
class TDevicesMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Keeps only a reference and reads the form's vectors at each call, so the form must announce a
  // changed number of rows with UpdateRowCount.
  explicit TDevicesMediator(TDeviceAutoAssignmentFrorm& form) : F(form) {}
  TDeviceAutoAssignmentFrorm& F;
  // The longer list sets the row count. With five devices and three users there are five rows, and
  // rows 3 and 4 have an empty user cell.
  int Rows() const { return int(std::max(F.FDevices.size(), F.FUsers.size())); }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return Rows(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The row data is the index itself, not a pointer, so it survives a rebuild of the vectors.
    // The -1 has to match the one given to RowDataToInt.
    info.Data = IntToRowData(i, -1);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    if (tag == 0) return i >= 0 && i < F.DeviceCount() ? F.FDevices[size_t(i)].UniqueId : QString();
    if (i < 0 || i >= int(F.FUsers.size())) return QString();
    const TVelmUser* u = F.FUsers[size_t(i)];
    // One arg call with three strings replaces all placeholders in a single pass, so a name
    // containing "%2" is not expanded again.
    return QStringLiteral("%1 %2 (%3)").arg(u->FirstName, u->LastName, u->Extension());
  }
  // Rows that do not form a pair are grey.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    const int i = RowDataToInt(row, -1);
    if (i >= F.DeviceCount() || i >= int(F.FUsers.size())) font.Color = VelmGrid::clGray;
  }
};

// The mediator receives the form while it is still under construction, which works because its
// constructor only stores the reference.
TDeviceAutoAssignmentFrorm::TDeviceAutoAssignmentFrorm(QWidget* parent)
    : TVelmDialog(parent), FMediator(std::make_unique<TDevicesMediator>(*this)) {
  setObjectName(QStringLiteral("DeviceAutoAssignmentFrorm"));
  setWindowTitle(QStringLiteral("Device Auto Assignment"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto* profileLabel = new QLabel(QStringLiteral("Select Device &Profile"), this);
  cbDeviceProfile = new QComboBox(this);
  cbDeviceProfile->setObjectName(QStringLiteral("cbDeviceProfile"));
  profileLabel->setBuddy(cbDeviceProfile);
  auto* nameLabel = new QLabel(QStringLiteral("Set Device Screen Name to"), this);
  cbScreenName = new QComboBox(this);
  cbScreenName->setObjectName(QStringLiteral("cbScreenName"));
  nameLabel->setBuddy(cbScreenName);
  lblUsersCount = new QLabel(this);
  lblUsersCount->setObjectName(QStringLiteral("lblUsersCount"));
  lblDevicesCount = new QLabel(this);
  lblDevicesCount->setObjectName(QStringLiteral("lblDevicesCount"));
  top->addWidget(profileLabel, 0, 0);
  top->addWidget(cbDeviceProfile, 0, 1);
  top->addWidget(nameLabel, 1, 0);
  top->addWidget(cbScreenName, 1, 1);
  top->addWidget(new QLabel(QStringLiteral("Selected Users"), this), 2, 0);
  top->addWidget(lblUsersCount, 2, 1);
  top->addWidget(new QLabel(QStringLiteral("Devices"), this), 3, 0);
  top->addWidget(lblDevicesCount, 3, 1);
  outer->addLayout(top);
  pvgDevices = new VelmGrid::TVedavoGrid(this);
  pvgDevices->setObjectName(QStringLiteral("pvgDevices"));
  pvgDevices->SetColumnsCount(0);
  for (int tag : {0, 1}) {
    VelmGrid::TVedavoGridColumn* c = pvgDevices->AddColumn();
    c->SetTag(tag);
    c->SetHeaderCaption(tag == 0 ? QStringLiteral("Device Id") : QStringLiteral("User"));
    c->SetWidth(tag == 0 ? 160 : 240);
    c->SetSortable(false);
  }
  // Row order is the pairing that Assign will write, so the grid offers no sorting.
  pvgDevices->SetHeaderClickable(false);
  pvgDevices->SetMediator(FMediator.get());
  outer->addWidget(pvgDevices, 1);
  lblError = new QLabel(this);
  lblError->setObjectName(QStringLiteral("lblError"));
  lblError->setStyleSheet(QStringLiteral("color: red"));
  lblError->hide();
  outer->addWidget(lblError);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnAssign = new QPushButton(QStringLiteral("&Assign"), this);
  btnAssign->setObjectName(QStringLiteral("btnAssign"));
  btnAssign->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnAssign);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  connect(btnAssign, &QPushButton::clicked, this, [this] { Assign(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The central profiles and devices, loaded when still empty.
  TCentralLists& g = CentralLists();
  // A load that fails is reported and the dialog still opens, with whatever the central lists
  // contain.
  try {
    if (g.ResidentDeviceProfiles && g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
    if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (int i = 0; g.ResidentDeviceProfiles && i < g.ResidentDeviceProfiles->Count(); ++i) {
    const TDeviceProfile* p = g.ResidentDeviceProfiles->Profiles(i);
    // The type with its separator takes at most 34 characters and the entry at most 65, so at
    // least 31 remain for the name. An eight-character type uses 11 and leaves 54.
    const QString text = (p->DeviceType() + QStringLiteral(" : ")).left(34) + p->Name();
    // By id: another administrator's change reloads the central profiles while the dialog is open.
    const DB_ID id = p->GetObjectId();
    cbDeviceProfile->addItem(text.left(65), QVariantList{qint64(id.boxID), qint64(id.dbID)});
  }
  // Adding the first item to an empty combo box selects it, so the selection is cleared to make
  // the user choose a profile.
  cbDeviceProfile->setCurrentIndex(-1);
  // The blank choice leaves the screen names as they are.
  cbScreenName->addItem(QStringLiteral(" "), 0);
  // Zero is taken by the blank entry, and Assign reads it as "no renaming", so a rule with that
  // value would never be applied.
  for (TScreenNameFuncType rule : ScreenNameFuncTypes()) cbScreenName->addItem(ScreenNameFuncCaption(rule), int(rule));
  cbScreenName->setCurrentIndex(-1);
  // Connected after the list is filled, so that filling it does not run ProfileChosen.
  connect(cbDeviceProfile, &QComboBox::currentIndexChanged, this, [this] { ProfileChosen(); });
}

// The mediator is a member and is destroyed before the base class deletes the child widgets.
// Without this line the grid would briefly hold a dangling pointer.
TDeviceAutoAssignmentFrorm::~TDeviceAutoAssignmentFrorm() { pvgDevices->SetMediator(nullptr); }

void TDeviceAutoAssignmentFrorm::SetUsers(const std::vector<TVelmUser*>& users) {
  FUsers = users;
  pvgDevices->UpdateRowCount();
  RefreshControls();
}

void TDeviceAutoAssignmentFrorm::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  RefreshControls();
}

// Rebuilds the candidates from nothing. If no profile is selected, or its id is no longer in the
// central list, the candidate list stays empty.
void TDeviceAutoAssignmentFrorm::ProfileChosen() {
  FDevices.clear();
  const TCentralLists& g = CentralLists();
  const QVariantList chosen = cbDeviceProfile->currentData().toList();
  const TDeviceProfile* profile = nullptr;
  if (chosen.size() == 2 && g.ResidentDeviceProfiles) {
    DB_ID id;
    // Reverses the packing done in the constructor: boxID first, dbID second. Both fit into 64
    // bits, so the round trip loses nothing.
    id.boxID = xrpc_uint32_t(chosen[0].toLongLong());
    id.dbID = xrpc_int32_t(chosen[1].toLongLong());
    profile = g.ResidentDeviceProfiles->ById(id);
  }
  if (profile && g.ResidentDevices)
    for (int i = 0; i < g.ResidentDevices->Count(); ++i) {
      TResidentDevice* d = g.ResidentDevices->Devices(i);
      if (d->InternalObjectState() == iosDeleted || DB_IDCmp(d->ProfileId(), profile->GetObjectId()) != 0) continue;
      if (g.UserDevAssocs && g.UserDevAssocs->IsDeviceAssociated(d->GetObjectId())) continue;
      // Copies the id and the text rather than keeping the device pointer, so a reload of the
      // central devices cannot leave the candidates dangling.
      FDevices.push_back({d->GetObjectId(), d->UniqueId()});
    }
  pvgDevices->UpdateRowCount();
  pvgDevices->viewport()->update();
  RefreshControls();
}

// An equal count is enough: three users and three devices enable the button, three users and two
// devices show the error. The error stays hidden until a profile is chosen, because before that
// the device list is merely unfilled.
void TDeviceAutoAssignmentFrorm::RefreshControls() {
  lblUsersCount->setText(QString::number(FUsers.size()));
  lblDevicesCount->setText(QString::number(FDevices.size()));
  const bool chosen = cbDeviceProfile->currentIndex() >= 0;
  const bool short_ = FDevices.size() < FUsers.size();
  lblError->setText(short_ ? QStringLiteral("Not enough free devices to assign") : QString());
  lblError->setVisible(chosen && short_);
  btnAssign->setEnabled(chosen && !short_);
}

bool TDeviceAutoAssignmentFrorm::Assign() {
  // Tests the counts itself, so the result does not depend on the state of the button.
  if (FDevices.size() < FUsers.size()) {
    VelmMessageDlg(QStringLiteral("Not enough devices to assign %1 users").arg(FUsers.size() - FDevices.size()), mtWarning,
                   mbOK, 0, windowTitle());
    return false;
  }
  // Restores the cursor on every exit. The object lives inside the try block, so it is already
  // gone when a handler below shows its message.
  struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
  };
  try {
    Hourglass wait;
    // The associations come first; if they cannot be saved, no screen name is touched.
    if (!WriteAssociations()) return false;
    const int rule = cbScreenName->currentIndex() >= 0 ? cbScreenName->currentData().toInt() : 0;
    if (rule != 0) SetScreenNames(rule);
  } catch (const ECommunicationError&) {
    return false;  // the associations are written; the window stays open
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  accept();
  return true;
}

void TDeviceAutoAssignmentFrorm::SetScreenNames(int rule) {
  TCentralLists& g = CentralLists();
  if (!g.ResidentDevices || !g.ResidentDeviceProfiles) return;
  TResidentDeviceList local;
  // Names are set on a copy, and the central list receives them only through MergeWithClone inside
  // the transaction.
  g.ResidentDevices->Clone(local);
  std::vector<Managed_Device> changed;
  for (size_t i = 0; i < FUsers.size() && i < FDevices.size(); ++i) {
    TResidentDevice* d = local.DevicesById(FDevices[i].Id);
    // A device that has disappeared since the profile was chosen is skipped; the others are still
    // renamed.
    if (!d) continue;
    SetDeviceScreenName(*d, *g.ResidentDeviceProfiles, GetScreenNameByUser(FUsers[i], d->UniqueId(), rule));
  }
  for (int i = 0; i < local.Count(); ++i)
    if (local.Devices(i)->InternalObjectState() == iosModified) changed.push_back(local.Devices(i)->Record());
  if (changed.empty()) return;
  // Told to the open windows as another administrator's change of these devices.
  TAdminUINotification notice;
  // Zeroing leaves the other members of the notice empty, so that only the device list carries
  // data.
  std::memset(static_cast<void*>(&notice), 0, sizeof notice);
  notice.upd_ResidentDevices.List.len = xrpc_uint32_t(changed.size());
  // Points into the local vector, which must not grow from here on. Receivers have to finish with
  // the notice before this method returns.
  notice.upd_ResidentDevices.List.val = changed.data();
  TExternalChangeDescr descr;
  descr.DBChanges = ChangeBit(echkDevice);
  SaveInOwnTransaction(MainForm(), int(changed.size()),
                       [&] { g.ResidentDevices->MergeWithClone(local, g.UserDevAssocs); });
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&notice), reinterpret_cast<qintptr>(&descr));
}

// Adds the pairs to a clone and submits that. It returns false when saving fails, silently after a
// communication error and with a message after a server library error.
bool TDeviceAutoAssignmentFrorm::WriteAssociations() {
  TVelmUserDevAssList* central = CentralLists().UserDevAssocs;
  if (!central) return false;
  auto links = std::make_unique<TVelmUserDevAssList>();
  central->Clone(*links);
  for (size_t i = 0; i < FUsers.size() && i < FDevices.size(); ++i)
    links->AddAssociation(FUsers[i]->UserId, FDevices[i].Id, true);
  try {
    SaveInOwnTransaction(this, links->ChangesCount(), [&] { links->Velm_SubmittChanges(); });
  } catch (const ECommunicationError&) {
    return false;
  } catch (const EVelmDllException& e) {
    ShowError(e.Message());
    return false;
  }
  // The broadcast carries the new list: the other windows take it before it is freed.
  links->Clone(*central);
  QApplication::processEvents();
  return true;
}
