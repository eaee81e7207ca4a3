/*
 * Asks what to do with a device that already has users, and keeps an editable copy of the
 * associations that the window changes before they are sent. Load fills the copy from the central
 * list, Assign and Free change it and raise FAssocsChanged, and Apply sends the queued changes and
 * copies the result back. MergeApplied takes in assignments applied elsewhere and keeps the local
 * changes if the two can be combined. Clone copies from the object it is called on into its
 * argument, so the direction shows which list is overwritten.
 */
#include "core/OwnTransaction.h"
#include "core/ServerRecords.h"
#include "forms/users/UserDevAssign.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/DBMgrConnection.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "grid/SmallDialogs.h"

// ---- the confirmation dialog ---------------------------------------------------------------------

TdlgUserDevAssignConfirm::TdlgUserDevAssignConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgUserDevAssignConfirm"));
  setWindowTitle(QStringLiteral("Assignment"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(QStringLiteral("This device is already assigned to one or more different users. What do you want to do?"), this);
  text->setWordWrap(true);
  top->addWidget(icon);
  top->addWidget(text, 1);
  outer->addLayout(top);
  rbRemoveAss = new QRadioButton(
      QStringLiteral("&Remove the assignment from the other user(s) and assign device solely to this user"), this);
  rbRemoveAss->setObjectName(QStringLiteral("rbRemoveAss"));
  rbLeaveAss = new QRadioButton(QStringLiteral("&Leave other assignments intact and assign the device to this user also"), this);
  rbLeaveAss->setObjectName(QStringLiteral("rbLeaveAss"));
  outer->addWidget(rbRemoveAss);
  outer->addWidget(rbLeaveAss);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  outer->addLayout(buttons);
  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Checks one button from the start; both have the dialog as parent, so Qt keeps them exclusive
  // and OK cannot be pressed without a choice.
  InitDialog(0);
}

void TdlgUserDevAssignConfirm::InitDialog(int index) { (index == 1 ? rbLeaveAss : rbRemoveAss)->setChecked(true); }

int TdlgUserDevAssignConfirm::ChoiceIndex() const { return rbLeaveAss->isChecked() ? 1 : 0; }

// ---- the model -----------------------------------------------------------------------------------

TUserDevAssignModel::TUserDevAssignModel() : FEdited(std::make_unique<TVelmUserDevAssList>()) {}

// Defined here because the header only forward declares TVelmUserDevAssList, and unique_ptr needs
// the complete type to delete it.
TUserDevAssignModel::~TUserDevAssignModel() = default;

void TUserDevAssignModel::Load(const TVelmUserDevAssList& central) {
  central.Clone(*FEdited);
  FAssocsChanged = false;
}

bool TUserDevAssignModel::UserPasses(const DB_ID& user, TAssignFilter filter) const {
  if (filter == afAll) return true;
  // Two booleans are compared: afAssigned wants an associated user, afFree wants the opposite.
  return FEdited->IsUserAssociated(user) == (filter == afAssigned);
}

bool TUserDevAssignModel::DevicePasses(const DB_ID& device, TAssignFilter filter) const {
  if (filter == afAll) return true;
  return FEdited->IsDeviceAssociated(device) == (filter == afAssigned);
}

QString TUserDevAssignModel::Assign(const DB_ID& user, const DB_ID& device, int userCount,
                                    const std::function<bool(int& choice)>& confirm) {
  // Both limits come before the question. A user with 7 devices can get one more, a user with 8 is
  // refused; with 10 users the 40th association is accepted and the 41st refused.
  if (int(FEdited->GetDevIdsByUserID(user).size()) >= kMaxDevicesPerUser)
    return QStringLiteral("This user has too many associated devices.");
  if (FEdited->Count() >= kAssociationsPerUser * userCount) return QStringLiteral("There are too many associations.");
  if (FEdited->IsDeviceAssociated(device)) {
    int choice = FConfirmDlgRbIndex;
    // Cancel returns the same empty text as success, and leaves the associations, the flag and the
    // remembered choice as they were.
    if (!confirm || !confirm(choice)) return {};
    FConfirmDlgRbIndex = choice == 1 ? 1 : 0;
    // Has to come before AddAssociation, or the new link would be removed with the old ones.
    if (FConfirmDlgRbIndex == 0) FEdited->DeleteAssociation(device);
  }
  FEdited->AddAssociation(user, device, true);
  FAssocsChanged = true;
  return {};
}

bool TUserDevAssignModel::Free(const DB_ID& user, const DB_ID& device) {
  if (!FEdited->DeleteAssociation(user, device, true)) return false;
  FAssocsChanged = true;
  return true;
}

void TUserDevAssignModel::BringToTop(std::vector<DB_ID>& rows, const std::vector<DB_ID>& associated) {
  // Swaps instead of inserting, so a displaced row lands where the associated one stood. Rows A B
  // C D with C, A associated become C B A D, then C A B D.
  for (size_t k = 0; k < associated.size(); ++k) {
    auto at = std::find_if(rows.begin(), rows.end(), [&](const DB_ID& id) { return DB_IDCmp(id, associated[k]) == 0; });
    if (at == rows.end() || k >= rows.size()) continue;
    std::iter_swap(at, rows.begin() + std::ptrdiff_t(k));
  }
}

int TUserDevAssignModel::UserState(const DB_ID& user, const DB_ID& currentDevice, bool tracking) const {
  if (tracking && FEdited->IsAssociationExists(user, currentDevice)) return 0;
  return FEdited->IsUserAssociated(user) ? 1 : 2;
}

int TUserDevAssignModel::DeviceState(const DB_ID& device, const DB_ID& currentUser, bool tracking) const {
  if (tracking && FEdited->IsAssociationExists(currentUser, device)) return 0;
  return FEdited->IsDeviceAssociated(device) ? 1 : 2;
}

bool TUserDevAssignModel::MergeApplied(const void* sender, const std::vector<TVelmUserDevAssAction>* applied,
                                       const TVelmUserDevAssList& central) {
  if (sender == FEdited.get()) return false;
  if (FEdited->ChangesCount() == 0) {
    central.Clone(*FEdited);
    FAssocsChanged = false;
    return false;
  }
  // Keeps FAssocsChanged up after a successful replay, since the local changes are still to be
  // applied.
  if (applied && FEdited->MergeWithActionList(*applied)) return false;
  ShowWarningDlg(QStringLiteral("External changes detected. All unsaved changes in Device Assignment will be lost."));
  central.Clone(*FEdited);
  FAssocsChanged = false;
  return true;
}

bool TUserDevAssignModel::Apply(TVelmUserDevAssList& central, QWidget* owner) {
  try {
    // After a communication error the copy and its flag stay untouched, so the same changes can be
    // applied again. After a server-library error they are replaced by the central list.
    SaveInOwnTransaction(owner, FEdited->ChangesCount(), [this] { FEdited->Velm_SubmittChanges(); });
  } catch (const ECommunicationError&) {
    return false;
  } catch (const EVelmDllException& e) {
    ShowError(e.Message());
    Load(central);
    return false;
  }
  FEdited->Clone(central);
  FAssocsChanged = false;
  return true;
}
