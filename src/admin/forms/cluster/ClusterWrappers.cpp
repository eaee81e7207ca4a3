// The UI-test wrappers of the group window and the cluster monitor: commands, the members and
// nodes tables and the cluster's state texts, answered for one request at a time.
#include "forms/cluster/ClusterWrappers.h"

#include "core/ClusterClasses.h"
#include "forms/cluster/ClusterDupMaster.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"
#include "forms/cluster/GroupForm.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <stdexcept>

namespace {

const QStringList kGroupColumns = {QStringLiteral("Warning"), QStringLiteral("Rank"), QStringLiteral("Location"),
                                   QStringLiteral("Address"), QStringLiteral("Disconnect"),
                                   QStringLiteral("CommunicationStatus"), QStringLiteral("DataSyncStatus")};

class TUTCVelmGroupWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVelmGroupWrapper(QWidget* control) : TUTCFormWrapper(control), FGroupForm(qobject_cast<TVelmGroupForm*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVelmGroupWrapper(control); }

  int UTCCommand() override {
    if (!FGroupForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) {
      FGroupForm->bApplyClick();
      return 0;
    }
    if (c == QLatin1String("Delete")) {
      FGroupForm->aDeleteExecute();
      return 0;
    }
    if (c == QLatin1String("Add")) {
      FGroupForm->aInsertExecute();
      if (FGroupForm->pvgGroup->DataRowCount() > 0) FGroupForm->pvgGroup->SetDataRow(FGroupForm->pvgGroup->DataRowCount() - 1);
      return 0;
    }
    if (c == QLatin1String("Close")) {
      FGroupForm->close();
      return 0;
    }
    if (c == QLatin1String("Password")) return ModalAction(FGroupForm->aPassword, QStringLiteral("TVelmDialog"));
    return -1;  // "Cancel" and unknown names
  }
  bool UTCTableFind() override { return FGroupForm && DoPvTableFind(FGroupForm->pvgGroup, kGroupColumns); }
  bool UTCTableSet() override { return FGroupForm && DoPvTableSet(FGroupForm->pvgGroup, kGroupColumns); }
  QString UTCTableGet() override {
    if (!FGroupForm) return QString();
    const int col = kGroupColumns.indexOf(P2());
    if (col < 0) return QString();
    return PvGridGetText(FGroupForm->pvgGroup, col, FGroupForm->pvgGroup->DataRow());
  }

private:
  TVelmGroupForm* FGroupForm;
};

const QStringList kClusterColumns = {QStringLiteral("Node"),   QStringLiteral("Role"),  QStringLiteral("MainIP"),
                                     QStringLiteral("RTPIP"),  QStringLiteral("COsidePorts"),
                                     QStringLiteral("SerialNumber"), QStringLiteral("State")};
const QStringList kSwitchColumns = {QStringLiteral("IPAddress"), QStringLiteral("MACAddress"), QStringLiteral("Status")};

class TUTCClusterMonitorWrapper : public TUTCFormWrapper {
public:
  explicit TUTCClusterMonitorWrapper(QWidget* control)
      : TUTCFormWrapper(control), FMonitor(qobject_cast<TfrmClusterMonitor*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCClusterMonitorWrapper(control); }

  int UTCCommand() override {
    if (!FMonitor) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FMonitor->bClose);
    if (c == QLatin1String("Disband")) return SimpleAction(FMonitor->aDelete);
    if (c == QLatin1String("SwitchBack")) return SimpleAction(FMonitor->aSwitchBack);
    if (c == QLatin1String("SwitchOver")) {
      FMonitor->EnDisableSwitchOver();
      return SimpleAction(FMonitor->aSwitchOver);
    }
    if (c == QLatin1String("MasterSelection")) return ModalAction(FMonitor->aMasterSelection, QStringLiteral("TdlgDuplicateClusterMaster"));
    return -1;
  }
  QString UTCGet() override {
    if (!FMonitor) return QString();
    if (CmdName() == QLatin1String("ClusterStatus")) return FMonitor->frameClusterMonitor->lblClusterState->text();
    if (CmdName() == QLatin1String("RedundancyState")) return FMonitor->frameClusterMonitor->lblClusterRedundState->text();
    return QString();
  }
  bool UTCSet() override {
    bool portOk = false, secondsOk = false;
    const int port = CmdName().toInt(&portOk);
    const int seconds = P2().toInt(&secondsOk);
    if (!portOk || !secondsOk) throw std::invalid_argument("not an integer");
    const int record[2] = {port, seconds};
    CLST_FailNodeCloseApp(record);
    return true;
  }
  bool UTCTableFind() override {
    QTableWidget* t = Table();
    const QStringList* cols = Columns();
    if (!t || !cols) return false;
    t->setFocus();
    const int col = cols->indexOf(P2());
    if (col < 0) return false;
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->item(r, col) && t->item(r, col)->text() == P3()) {
        t->selectRow(r);
        return true;
      }
    return false;
  }
  QString UTCTableGet() override {
    QTableWidget* t = Table();
    const QStringList* cols = Columns();
    if (!t || !cols) return QString();
    const int col = cols->indexOf(P2());
    const int row = t->currentRow();
    if (col < 0 || row < 0 || !t->item(row, col)) return QString();
    return t->item(row, col)->text();
  }

private:
  QTableWidget* Table() const {
    if (!FMonitor) return nullptr;
    const QString n = QString::fromUtf8(Request()->name);
    if (n == QLatin1String("Cluster")) return FMonitor->frameClusterMonitor->pvgCluster;
    if (n == QLatin1String("MetallicSwitches")) return FMonitor->frameClusterMonitor->pvgMetSwitches;
    return nullptr;
  }
  const QStringList* Columns() const {
    const QString n = QString::fromUtf8(Request()->name);
    if (n == QLatin1String("Cluster")) return &kClusterColumns;
    if (n == QLatin1String("MetallicSwitches")) return &kSwitchColumns;
    return nullptr;
  }
  TfrmClusterMonitor* FMonitor;
};

class TUTC_GroupJoinWizWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_GroupJoinWizWrapper(QWidget* control)
      : TUTCFormWrapper(control), FWizard(qobject_cast<TGroupJoinWizard*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_GroupJoinWizWrapper(control); }
  int UTCCommand() override {
    if (!FWizard) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Next") || c == QLatin1String("Finish")) return SimpleButton(FWizard->bNext);
    if (c == QLatin1String("Close")) return SimpleButton(FWizard->bCancel);
    if (c == QLatin1String("CreateNewGroup")) return SelectRadioButton(FWizard->rbMaster);
    if (c == QLatin1String("JoinAsExistingGroup")) return SelectRadioButton(FWizard->rbSlave);
    return -1;
  }
  bool UTCSet() override {
    if (!FWizard) return false;
    const QString n = CmdName();
    if (n == QLatin1String("GroupPassword")) return SetText(FWizard->edMasterPwd, P2());
    if (n == QLatin1String("ConfirmPassword")) return SetText(FWizard->edMasterConfirm, P2());
    if (n == QLatin1String("SlaveGroupPassword")) return SetText(FWizard->edSlaveGroupPwd, P2());
    if (n == QLatin1String("MasterNodeAddress")) return SetText(FWizard->edSlaveMasterURI, P2());
    return TUTCFormWrapper::UTCSet();
  }

private:
  TGroupJoinWizard* FWizard;
};

class TUTC_ClustDuplMasterWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_ClustDuplMasterWrapper(QWidget* control)
      : TUTCFormWrapper(control), FDialog(qobject_cast<TdlgDuplicateClusterMaster*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_ClustDuplMasterWrapper(control); }
  int UTCCommand() override {
    if (!FDialog) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FDialog->findChild<QPushButton*>(QStringLiteral("bCancel")));
    if (c == QLatin1String("AcceptMaster")) return SimpleButton(FDialog->bAccept);
    if (c == QLatin1String("SwitchoverMaster")) {
      const int r = SimpleButton(FDialog->bSwitchover);
      // The cluster reboots: the program ends.
      if (QWidget* main = UTCHandles::MainForm()) qtvcl::MessageBus::Post(main, VELM_UTC_CLOSE_APPLICATION, 0, 0);
      return r;
    }
    return -1;
  }

private:
  TdlgDuplicateClusterMaster* FDialog;
};

}  // namespace

void RegisterClusterWrappers() {
  RegisterFormWrapper(&TGroupJoinWizard::staticMetaObject, &TUTC_GroupJoinWizWrapper::Create);
  RegisterFormWrapper(&TdlgDuplicateClusterMaster::staticMetaObject, &TUTC_ClustDuplMasterWrapper::Create);
  RegisterFormWrapper(&TVelmGroupForm::staticMetaObject, &TUTCVelmGroupWrapper::Create);
  RegisterFormWrapper(&TfrmClusterMonitor::staticMetaObject, &TUTCClusterMonitorWrapper::Create);
}
