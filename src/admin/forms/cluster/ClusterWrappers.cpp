// The UI-test wrappers of the group window, the cluster monitor and the cluster dialogs: commands,
// the members and nodes tables and the cluster's state texts, answered for one request at a time.
#include "forms/cluster/ClusterWrappers.h"

#include "core/ClusterClasses.h"
#include "forms/cluster/ClusterConfigDlg.h"
#include "core/ClusterConfigFrames.h"
#include "forms/cluster/ClusterDupMaster.h"
#include "forms/cluster/ClusterJoinWiz.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/VelmWrenDevAssign.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VelmIPAddress.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// A name's position in this list is used directly as the grid's column number, so the order has to
// follow the grid: "Location" is column 2. Inserting or moving a grid column means changing the
// list too.
const QStringList kGroupColumns = {QStringLiteral("Warning"), QStringLiteral("Rank"), QStringLiteral("Location"),
                                   QStringLiteral("Address"), QStringLiteral("Disconnect"),
                                   QStringLiteral("CommunicationStatus"), QStringLiteral("DataSyncStatus")};

// Serves the group window's commands and its member table. The pointer comes from a cast of the
// control and is tested in every request, so a control of another type is answered with -1, false
// or an empty text.
class TUTCVelmGroupWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVelmGroupWrapper(QWidget* control) : TUTCFormWrapper(control), FGroupForm(UTCCast<TVelmGroupForm>(control)) {}
  // The factory that RegisterClusterWrappers hands over for this window class; each wrapper below
  // has one of the same form.
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVelmGroupWrapper(control); }

  // Returns 0 when the command ran and -1 when the name is unknown or there is no form. Commands
  // run through a helper return that helper's result.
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
      // Table reads and writes work on the current row, so the last row is selected to let the
      // next request fill in the new member. With four rows after the insert, row 3 becomes
      // current; an empty grid is left alone.
      if (FGroupForm->pvgGroup->DataRowCount() > 0) FGroupForm->pvgGroup->SetDataRow(FGroupForm->pvgGroup->DataRowCount() - 1);
      return 0;
    }
    if (c == QLatin1String("Close")) {
      FGroupForm->close();
      return 0;
    }
    // The second argument names the dialog class that this action opens.
    if (c == QLatin1String("Password")) return ModalAction(FGroupForm->aPassword, QStringLiteral("TdlgUserPassword"));
    return -1;  // "Cancel" and unknown names
  }
  bool UTCTableFind() override { return FGroupForm && DoPvTableFind(FGroupForm->pvgGroup, kGroupColumns); }
  // Written into the current row as it stands: the current column stays and an open editor stays.
  bool UTCTableSet() override {
    // An unknown column name gives -1 and is refused before the grid is touched.
    const int col = kGroupColumns.indexOf(P2());
    if (!FGroupForm || col < 0) return false;
    PvGridSetText(FGroupForm->pvgGroup, col, FGroupForm->pvgGroup->DataRow(), P3());
    return true;
  }
  QString UTCTableGet() override {
    if (!FGroupForm) return QString();
    const int col = kGroupColumns.indexOf(P2());
    if (col < 0) return QString();
    return PvGridGetText(FGroupForm->pvgGroup, col, FGroupForm->pvgGroup->DataRow());
  }

private:
  TVelmGroupForm* FGroupForm;
};

// In the node grid's column order.
const QStringList kClusterColumns = {QStringLiteral("Num"),          QStringLiteral("Type"),  QStringLiteral("Node"),
                                     QStringLiteral("Role"),         QStringLiteral("VelmsidePorts"),
                                     QStringLiteral("COsidePorts"),  QStringLiteral("MainIP"), QStringLiteral("RTPIP"),
                                     QStringLiteral("SerialNumber"), QStringLiteral("State")};
// Positional like the other lists: "MACAddress" is column 1 of the switch grid.
const QStringList kSwitchColumns = {QStringLiteral("IPAddress"), QStringLiteral("MACAddress"), QStringLiteral("Status")};

// Drives the monitor through its own buttons and actions, so the checks and questions of the
// execute slots apply to a test as they do to a user. The state texts are read from the labels and
// therefore tell the last status shown.
class TUTCClusterMonitorWrapper : public TUTCFormWrapper {
public:
  explicit TUTCClusterMonitorWrapper(QWidget* control)
      : TUTCFormWrapper(control), FMonitor(UTCCast<TfrmClusterMonitor>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCClusterMonitorWrapper(control); }

  int UTCCommand() override {
    if (!FMonitor) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FMonitor->bClose);
    if (c == QLatin1String("Disband")) return SimpleAction(FMonitor->aDelete);
    if (c == QLatin1String("SwitchBack")) return SimpleAction(FMonitor->aSwitchBack);
    if (c == QLatin1String("SwitchOver")) {
      // The switchover uses the port stored for the selected row. Storing it again here makes sure
      // that the node on the current row is meant and that the action's enabled state belongs to
      // it.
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
  // Here the request's name is itself a value: the name "3" with the text "10" gives port 3 and 10
  // seconds. The window is not used, so there is no test for it. A text that is no integer raises
  // an exception instead of returning false.
  bool UTCSet() override {
    bool portOk = false, secondsOk = false;
    const int port = CmdName().toInt(&portOk);
    const int seconds = P2().toInt(&secondsOk);
    if (!portOk || !secondsOk) throw std::invalid_argument("not an integer");
    // The callee gets a bare pointer to two integers, so the order is part of the contract: the
    // port first, then the seconds.
    const int record[2] = {port, seconds};
    CLST_FailNodeCloseApp(record);
    return true;
  }
  // The request's name selects the grid and P2 the column. Table() and Columns() must know the
  // same names, otherwise a grid would be searched with another grid's columns or none.
  bool UTCTableFind() override {
    VelmGrid::TVedavoGrid* g = Table();
    const QStringList* cols = Columns();
    return g && cols && DoPvTableFind(g, *cols);
  }
  QString UTCTableGet() override {
    VelmGrid::TVedavoGrid* g = Table();
    const QStringList* cols = Columns();
    const int col = cols ? cols->indexOf(P2()) : -1;
    return !g || col < 0 ? QString() : PvGridGetText(g, col, g->DataRow());
  }

private:
  // Null for an unknown table and also for a missing window. Columns() tests only the name, which
  // is why the callers check both results.
  VelmGrid::TVedavoGrid* Table() const {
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

// Operates the group join wizard. Moving on and finishing are the same button, so "Next" and
// "Finish" are interchangeable and the wizard's current page decides what a click does.
class TUTC_GroupJoinWizWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_GroupJoinWizWrapper(QWidget* control)
      : TUTCFormWrapper(control), FWizard(UTCCast<TGroupJoinWizard>(control)) {}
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
    // Names not handled above go to the base class, which gives the general answer.
    return TUTCFormWrapper::UTCSet();
  }

private:
  TGroupJoinWizard* FWizard;
};

// The administrator's password before the system leaves the network.
class TUTC_GroupLeaveWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_GroupLeaveWrapper(QWidget* control)
      : TUTCFormWrapper(control), FDialog(UTCCast<VelmGrid::TConfirmPasswordDlg>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_GroupLeaveWrapper(control); }
  int UTCCommand() override {
    if (!FDialog) return -1;
    const QString c = CmdName();
    // The buttons are found by their object names, so renaming them in the dialog would break
    // these commands without an error at build time.
    if (c == QLatin1String("OK")) return SimpleButton(FDialog->findChild<QPushButton*>(QStringLiteral("btnOk")));
    if (c == QLatin1String("Cancel")) return SimpleButton(FDialog->findChild<QPushButton*>(QStringLiteral("btnCancel")));
    return -1;
  }
  // The request's name is not looked at: any set writes its text into the password field, the one
  // field this wrapper offers.
  bool UTCSet() override { return FDialog && SetText(FDialog->Password(), P2()); }

private:
  VelmGrid::TConfirmPasswordDlg* FDialog;
};

// Answers for the dialog in which the administrator chooses between two masters. Both decisions
// are clicks on the dialog's own buttons; only the switchover also asks the program to end.
class TUTC_ClustDuplMasterWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_ClustDuplMasterWrapper(QWidget* control)
      : TUTCFormWrapper(control), FDialog(UTCCast<TdlgDuplicateClusterMaster>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_ClustDuplMasterWrapper(control); }
  int UTCCommand() override {
    if (!FDialog) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FDialog->findChild<QPushButton*>(QStringLiteral("bCancel")));
    if (c == QLatin1String("AcceptMaster")) return SimpleButton(FDialog->bAccept);
    if (c == QLatin1String("SwitchoverMaster")) {
      // The click's result is kept so that it can still be returned once the close message has
      // been posted. Without a main window no message is sent.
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

// The node grid of the cluster wizard and the configuration dialog, by the column names of the
// monitor's "Cluster" table. A table set writes the ports through the mediator and the two
// addresses through the grid's address editor; the other columns are read-only (answered true).
class TUTCClusterNodesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  // Uses the same column names as the monitor's "Cluster" table, so a test can address the nodes
  // alike in the monitor, the dialog and the wizard.
  bool UTCTableFind() override {
    TframeClusterConfig* f = Frame();
    return f && DoPvTableFind(f->pvgCluster, kClusterColumns);
  }
  QString UTCTableGet() override {
    TframeClusterConfig* f = Frame();
    const int col = kClusterColumns.indexOf(P2());
    return !f || col < 0 ? QString() : PvGridGetText(f->pvgCluster, col, f->pvgCluster->DataRow());
  }
  bool UTCTableSet() override {
    TframeClusterConfig* f = Frame();
    const int col = kClusterColumns.indexOf(P2());
    if (!f || col < 0) return false;
    VelmGrid::TVedavoGrid* g = f->pvgCluster;
    // Drops an editor that is still open, so that its old text cannot be written over the value
    // set here.
    g->CancelEdit();
    const int row = g->DataRow();
    // With no valid current row or no mediator nothing is written, yet the answer is true. A
    // caller that needs to be certain should read the cell back with UTCTableGet.
    if (row < 0 || row >= g->DataRowCount() || !g->Mediator()) return true;
    // The name's position finds the column, and from there on its tag decides how it is written. A
    // reordered grid therefore needs a change in the name list but not in the branches below.
    VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(col);
    const int tag = c->Tag();
    if (tag == ccVelmPorts) {
      PvGridSetText(g, col, row, P3());
    } else if ((tag == ccNodeIP || tag == ccRtpIP) && c->Visible()) {
      // The row's data is fetched once and passed to both mediator calls, so the editor is
      // prepared for the same node that later receives the value.
      const VelmGrid::TRowData data = g->GetRowData(row);
      QWidget* editor = nullptr;
      g->Mediator()->SetCellEditControl(g, tag, data, VelmGrid::TEditType::etCustom, editor);
      // The editor starts as null and qobject_cast passes null through. If the mediator supplies
      // no editor or one of another type, the cell keeps its value.
      if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(editor)) {
        ip->SetText(P3());
        g->Mediator()->SetCustomEditorCellValue(g, ip, tag, data);
      }
      // The value went to the mediator and not through an edit in the grid, so the repaint has to
      // be requested here.
      g->viewport()->update();
    }
    return true;
  }

protected:
  // Supplies the frame that holds the node grid, or null when the control was of another type. It
  // is asked for on each request, so the table methods above need no pointer of their own.
  virtual TframeClusterConfig* Frame() const = 0;
};

// Adds the dialog's buttons and the two QRB groups to the shared node table. "Cancel" and "Close"
// are the same button.
class TUTC_ConfigureClusterWrapper : public TUTCClusterNodesWrapper {
public:
  explicit TUTC_ConfigureClusterWrapper(QWidget* control)
      : TUTCClusterNodesWrapper(control), FDialog(UTCCast<TdlgConfigureCluster>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_ConfigureClusterWrapper(control); }
  int UTCCommand() override {
    if (!FDialog) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(FDialog->bOK);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(FDialog->bCancel);
    if (c == QLatin1String("Check")) return SimpleButton(FDialog->bCheck);
    if (c == QLatin1String("Redundant")) return SimpleAction(FDialog->aRedundant);
    if (c == QLatin1String("Components")) return ModalAction(FDialog->aComponent, QStringLiteral("TdlgNumberOfNodes"));
    if (c == QLatin1String("ChangeMainIP")) return ModalAction(FDialog->aChangeMainIP, QStringLiteral("TdlgInputIP"));
    return -1;
  }
  bool UTCSet() override {
    if (!FDialog) return false;
    const QString n = CmdName();
    TframeClusterQRBConfiguration* f = FDialog->frameClusterConfiguration;
    // The text "1" ticks the box and any other text clears it. The helper returns a number, of
    // which a negative one means failure.
    if (n == QLatin1String("QRB1Enabled")) return CheckBox(f->QRB1->chbEnabled, P2() == QLatin1String("1")) >= 0;
    if (n == QLatin1String("QRB2Enabled")) return CheckBox(f->QRB2->chbEnabled, P2() == QLatin1String("1")) >= 0;
    if (n == QLatin1String("QRB1IP")) return SetAddress(f->QRB1->edIP, P2());
    if (n == QLatin1String("QRB2IP")) return SetAddress(f->QRB2->edIP, P2());
    if (n == QLatin1String("QRB1MAC")) return SetText(f->QRB1->edMAC, P2());
    if (n == QLatin1String("QRB2MAC")) return SetText(f->QRB2->edMAC, P2());
    return TUTCFormWrapper::UTCSet();
  }

protected:
  TframeClusterConfig* Frame() const override {
    return FDialog ? FDialog->frameClusterConfiguration->frameClusterNodes : nullptr;
  }

private:
  // Sends Change itself, so that the listeners react as they do to a user's entry. The text is
  // then compared: if the control or a listener altered it, the result is false although something
  // was entered.
  static bool SetAddress(VelmGrid::TCustomVelmIPAddress* e, const QString& text) {
    e->SetText(text);
    emit e->Change();
    return e->Text() == text;
  }
  TdlgConfigureCluster* FDialog;
};

class TUTC_NumberOfNodesWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_NumberOfNodesWrapper(QWidget* control)
      : TUTCFormWrapper(control), FDialog(UTCCast<TdlgNumberOfNodes>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_NumberOfNodesWrapper(control); }
  int UTCCommand() override {
    if (!FDialog) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(FDialog->bOK);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(FDialog->findChild<QPushButton*>(QStringLiteral("bCancel")));
    return -1;
  }
  // P2 is the number of components, looked up in the items' data and not used as a list position.
  // A number that is not on offer is refused.
  bool UTCSet() override {
    if (!FDialog) return false;
    if (CmdName() != QLatin1String("Components")) return TUTCFormWrapper::UTCSet();
    bool ok = false;
    const int n = P2().toInt(&ok);
    // A failed conversion leaves n at 0, so ok has to be tested; otherwise a text such as "abc"
    // would select an entry whose data is 0.
    const int index = ok ? FDialog->cbComponents->findData(n) : -1;
    if (index < 0) return false;
    return SelectComboItem(FDialog->cbComponents, index) >= 0;
  }

private:
  TdlgNumberOfNodes* FDialog;
};

// Operates the cluster join wizard and shares the node table of its configuration page. Apart from
// the role and the number of nodes, values are written straight into the wizard's fields.
class TUTC_ClusterJoinWizWrapper : public TUTCClusterNodesWrapper {
public:
  explicit TUTC_ClusterJoinWizWrapper(QWidget* control)
      : TUTCClusterNodesWrapper(control), FWizard(UTCCast<TClusterJoinWizard>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_ClusterJoinWizWrapper(control); }
  int UTCCommand() override {
    if (!FWizard) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Next") || c == QLatin1String("Finish")) return SimpleButton(FWizard->bNext);
    if (c == QLatin1String("Close")) return SimpleButton(FWizard->bCancel);
    if (c == QLatin1String("CreateNewVelm")) return SelectRadioButton(FWizard->rbCreateCluster);
    if (c == QLatin1String("JoinAsActiveMember")) return SelectRadioButton(FWizard->rbJoinCluster);
    return -1;  // "JoinAsRedundant", "JoinAsReplacement": the role is the field "JoinPortNumber"
  }
  bool UTCSet() override {
    if (!FWizard) return false;
    const QString n = CmdName();
    // A text that is no number raises the conversion error.
    if (n == QLatin1String("CreateID")) return SetText(FWizard->seCreateClusterId, P2());
    if (n == QLatin1String("JoinClusterID")) return SetText(FWizard->seJoinClusterID, P2());
    // Converted once for the two numeric names below. A failure is not an error by itself, because
    // other names carry texts and never look at ok.
    bool ok = false;
    const int value = P2().toInt(&ok);
    // The role to join as: the node's port (1 master replacement, 2-4 components, 5 redundant).
    if (n == QLatin1String("JoinPortNumber")) {
      const int index = ok ? FWizard->cbNodeType->findData(value) : -1;
      return index >= 0 && SelectComboItem(FWizard->cbNodeType, index) >= 0;
    }
    // The master and its components of the configuration being created (page 2).
    if (n == QLatin1String("CreateNodes")) return ok && SetActiveNodes(value);
    // Names that are recognized but have no field in this wizard. They are refused here, before
    // the base class gets to see them.
    static const QStringList kUnbound = {
        QStringLiteral("CreateType"),  QStringLiteral("JoinClusterType"), QStringLiteral("QRB7switch1"),
        QStringLiteral("QRB7switch2"), QStringLiteral("MasterIP"),        QStringLiteral("RedundantIP"),
        QStringLiteral("IPswitch1"),   QStringLiteral("IPswitch2"),       QStringLiteral("MACswitch1"),
        QStringLiteral("MACswitch2")};
    if (kUnbound.contains(n)) return false;
    return TUTCFormWrapper::UTCSet();
  }

protected:
  TframeClusterConfig* Frame() const override {
    return FWizard ? FWizard->frameClusterConfig->frameClusterNodes : nullptr;
  }

private:
  // Adds components through "Add component" or removes the last ones through "Remove".
  bool SetActiveNodes(int count) {
    // Pages count from 0, so 1 is the second page, the one with the configuration. On another page
    // the request is refused and nothing changes.
    if (FWizard->CurrentPage() != 1) return false;
    TframeClusterConfig* f = Frame();
    TClusterEditConfig& c = FWizard->ClusterConfig();
    // One component is added per round until the count is reached: from one active member to three
    // takes two rounds. The controls are brought up to date each time, because the previous
    // addition may have used up the last free place, and a disabled action ends the loop.
    while (c.NumberOfActiveMembers() < count) {
      f->EnDisableControls();
      if (!f->acAddMember->isEnabled()) break;
      f->acAddMember->trigger();
    }
    // The master is row 0 and the components follow, so the number of components is also the row
    // of the last one: with two components, row 2 goes first, then row 1. Stopping at zero
    // components keeps the master's row from being selected for removal.
    while (c.NumberOfActiveMembers() > count && c.NumberOfComponents() > 0) {
      f->pvgCluster->SetDataRow(c.NumberOfComponents());
      f->EnDisableControls();
      if (!f->acDeleteNode->isEnabled()) break;
      f->acDeleteNode->trigger();
    }
    // Compares with the wanted number because either loop may stop early. When that happens the
    // answer is false, but the components already added or removed stay that way.
    return c.NumberOfActiveMembers() == count;
  }
  TClusterJoinWizard* FWizard;
};

// The unnamed first entry holds the place of a grid column that tests do not address, which makes
// "Assign" column 1 and "DeviceID" column 2.
const QStringList kAssignColumns = {QString(), QStringLiteral("Assign"), QStringLiteral("DeviceID"), QStringLiteral("VelmName")};
const QStringList kSurvivabilityColumns = {QString(), QStringLiteral("Enabled"), QStringLiteral("DeviceID")};

// Serves two grids on two tabs. Table requests carry no choice between them and go to the tab now
// showing, so a test has to send "Assignment" or "Survivability" first.
class TUTC_VelmWrenDevAssignWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_VelmWrenDevAssignWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmVelmWrenDevAssign>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_VelmWrenDevAssignWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Close") || c == QLatin1String("Cancel")) return SimpleButton(FForm->btnClose);
    if (c == QLatin1String("Assignment")) return ChangeTab(FForm->psDevices, 0);
    if (c == QLatin1String("Survivability")) return ChangeTab(FForm->psDevices, 1);
    return -1;
  }
  bool UTCSet() override {
    if (!FForm) return false;
    // The unit: its text in the selector ("<name> - <location>").
    if (CmdName() == QLatin1String("VelmSlave")) return SelectListBox(FForm->lbVelmSlaves);
    return TUTCFormWrapper::UTCSet();
  }
  // The test of FForm must stay on the left: Grid() and Columns() use the form without checking it
  // and are evaluated only when it exists.
  bool UTCTableFind() override { return FForm && DoPvTableFind(Grid(), Columns()); }
  bool UTCTableSet() override { return FForm && DoPvTableSet(Grid(), Columns()); }
  QString UTCTableGet() override {
    if (!FForm) return QString();
    const int col = Columns().indexOf(P2());
    return col < 0 ? QString() : PvGridGetText(Grid(), col, Grid()->DataRow());
  }

private:
  // The grid and its column names both follow from this one answer, so they always belong
  // together. The 1 matches the tab that the "Survivability" command opens.
  bool Survivability() const { return FForm->psDevices->currentIndex() == 1; }
  VelmGrid::TVedavoGrid* Grid() const { return Survivability() ? FForm->pvgSurvivability : FForm->pvgDevices; }
  const QStringList& Columns() const { return Survivability() ? kSurvivabilityColumns : kAssignColumns; }
  TfrmVelmWrenDevAssign* FForm;
};

}  // namespace

// Ties each form class to its factory through the class's meta object. A form added here needs
// Q_OBJECT of its own; without it staticMetaObject would be the one inherited from its base, and
// the wrapper would be registered for the wrong class.
void RegisterClusterWrappers() {
  RegisterFormWrapper(&TfrmVelmWrenDevAssign::staticMetaObject, &TUTC_VelmWrenDevAssignWrapper::Create);
  RegisterFormWrapper(&TClusterJoinWizard::staticMetaObject, &TUTC_ClusterJoinWizWrapper::Create);
  RegisterFormWrapper(&TdlgConfigureCluster::staticMetaObject, &TUTC_ConfigureClusterWrapper::Create);
  RegisterFormWrapper(&TdlgNumberOfNodes::staticMetaObject, &TUTC_NumberOfNodesWrapper::Create);
  RegisterFormWrapper(&TGroupJoinWizard::staticMetaObject, &TUTC_GroupJoinWizWrapper::Create);
  RegisterFormWrapper(&VelmGrid::TConfirmPasswordDlg::staticMetaObject, &TUTC_GroupLeaveWrapper::Create);
  RegisterFormWrapper(&TdlgDuplicateClusterMaster::staticMetaObject, &TUTC_ClustDuplMasterWrapper::Create);
  RegisterFormWrapper(&TVelmGroupForm::staticMetaObject, &TUTCVelmGroupWrapper::Create);
  RegisterFormWrapper(&TfrmClusterMonitor::staticMetaObject, &TUTCClusterMonitorWrapper::Create);
}
