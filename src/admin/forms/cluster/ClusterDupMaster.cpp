/*
 * Shows the two systems in a master conflict as a two-row table and sends the administrator's
 * decision to the system. The constructor builds the window only; GetDupInfo then fetches both
 * systems and fills the mediator's rows, from which the grid draws its cells. The buttons lead to
 * ChoseMaster, which closes the dialog once the system has taken the command.
 */
#include "forms/cluster/ClusterDupMaster.h"

#include "core/DllErrors.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "grid/VedavoGrid.h"

#include "IPC_SC_Cluster.h"
#include "uilib/system/SystemExports.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Reads a fixed-size text field that may lack a terminating zero when full. A 20-byte field with a
// zero at position 5 gives 5 bytes of text; without any zero all 20 are taken and nothing beyond.
QString Text(const unsigned char* bytes, std::size_t n) {
  return QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes), int(strnlen(reinterpret_cast<const char*>(bytes), n)));
}

}  // namespace

TdlgDuplicateClusterMaster::TdlgDuplicateClusterMaster(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgDuplicateClusterMaster"));
  setWindowTitle(GetSystemType() == VELM_FINCH ? QStringLiteral("Master Duplicate Conflict")
                                               : QStringLiteral("Cluster Master Duplicate Conflict  "));
  FMediator = std::make_unique<TClustDupMasterMediator>();
  auto* v = new QVBoxLayout(this);
  pvgMasterDupConflict = new VelmGrid::TVedavoGrid(this);
  pvgMasterDupConflict->setObjectName(QStringLiteral("pvgMasterDupConflict"));
  pvgMasterDupConflict->SetColumnsCount(3);
  const char* headers[] = {"Node Type", "Node Name", "Node Description"};
  const int widths[] = {110, 140, 260};
  // The columns stand in the order of the texts in a mediator row, so a change here needs the same
  // change in GetDupInfo.
  for (int i = 0; i < 3; ++i) {
    pvgMasterDupConflict->Columns()->AllItems(i)->SetHeaderCaption(QLatin1String(headers[i]));
    pvgMasterDupConflict->Columns()->AllItems(i)->SetWidth(widths[i]);
  }
  v->addWidget(pvgMasterDupConflict, 1);
  auto* h = new QHBoxLayout;
  bAccept = new QPushButton(QStringLiteral("Accept Current Master"), this);
  bAccept->setObjectName(QStringLiteral("bAccept"));
  bSwitchover = new QPushButton(QStringLiteral("Switchover Master"), this);
  bSwitchover->setObjectName(QStringLiteral("bSwitchover"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("bCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("bHelp"));
  for (QPushButton* b : {bAccept, bSwitchover, cancel, help}) h->addWidget(b);
  v->addLayout(h);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bAccept, &QPushButton::clicked, this, [this] { ChoseMaster(IPC_SC::CAM_ACCEPT_CURRENT); });
  // Asks first because this choice reboots the cluster; accepting the current master goes through
  // without a question.
  connect(bSwitchover, &QPushButton::clicked, this, [this] {
    if (ShowWarningQuestionDlg(QStringLiteral("Cluster will reboot after Switchover Master. Do you want to proceed?")) == mrYes)
      ChoseMaster(IPC_SC::CAM_SWITCHOVER_MASTER);
  });
  // The grid gets a plain pointer, while FMediator keeps the ownership.
  pvgMasterDupConflict->SetMediator(FMediator.get());
  resize(540, 200);
}

// The grid is a child widget and is deleted by the base class destructor, after the member
// FMediator is already gone. Detaching here keeps the grid from holding a dangling pointer in
// between.
TdlgDuplicateClusterMaster::~TdlgDuplicateClusterMaster() { pvgMasterDupConflict->SetMediator(nullptr); }

bool TdlgDuplicateClusterMaster::GetDupInfo() {
  IPC_SC::t_cluster_dup_master_info info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  try {
    CLST_GetDuplicateMasterInfo(&info);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  // The old rows stay in place when the call fails, since the return above comes first. The
  // lengths passed to Text must not exceed the sizes of the fields.
  FMediator->Rows[0] = {QStringLiteral("Master Node"), Text(info.MasterNodeName, 20), Text(info.MasterDescription, 75)};
  FMediator->Rows[1] = {QStringLiteral("Passive Standby"), Text(info.PassiveStandbyNodeName, 20),
                        Text(info.PassiveStandbyDescription, 75)};
  pvgMasterDupConflict->UpdateRowCount();
  return true;
}

// accept() stands inside the try block after the call, so a failure skips it and the dialog stays
// open for another attempt.
void TdlgDuplicateClusterMaster::ChoseMaster(int command) {
  try {
    CLST_AcceptCurrentMaster(command);
    accept();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}
