// The UI-test wrappers of the security policy: the window answers node selection, renaming,
// adding (the node's dialog is the answer), deletion, Apply and its state; a node dialog sets and
// reads its fields by control name and answers OK and Cancel.
#include "forms/security/SPMWrappers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "forms/security/SPMBoundDialog.h"
#include "forms/security/SPMDialogs.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMProtocolDialogs.h"
#include "forms/security/SecurityPolicyManager.h"
#include "grid/IPAddressEditors.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

namespace SPM {

namespace {

// The add commands: the action by object name and the class of the dialog that answers.
struct TSpmWrapAdd {
  // The action is found by its object name and the dialog by its class name with namespace; both
  // are plain strings, so renaming either in the window or the dialogs needs the same change here.
  const char* command;
  const char* action;
  const char* dialog;
};
// The LAN and WAN commands of one kind share a dialog class and differ in the action alone:
// "AddWANHost" triggers cmdAddWANHost and expects SPM::TdlgSPMHost, just as "AddLANHost" does with
// its own action.
const TSpmWrapAdd kSpmWrapAdds[] = {
    {"AddService", "cmdAddService", "SPM::TdlgSPMService"},
    {"AddProtocol", "cmdAddProtocol", "SPM::TdlgSPMProtocol"},
    {"AddLANNetwork", "cmdAddLANNetwork", "SPM::TdlgSPMNetwork"},
    {"AddWANNetwork", "cmdAddWANNetwork", "SPM::TdlgSPMNetwork"},
    {"AddLANHostGroup", "cmdAddLANHostGroup", "SPM::TdlgSPMHostGroup"},
    {"AddWANHostGroup", "cmdAddWANHostGroup", "SPM::TdlgSPMHostGroup"},
    {"AddLANHost", "cmdAddLANHost", "SPM::TdlgSPMHost"},
    {"AddWANHost", "cmdAddWANHost", "SPM::TdlgSPMHost"},
    {"AddLANInbound", "cmdAddLANInbound", "SPM::TdlgSPMBound"},
    {"AddLANOutbound", "cmdAddLANOutbound", "SPM::TdlgSPMBound"},
};

// A null node counts as spmniNil and ends in the default branch. The null answer means that the
// kind has no dialog here, and Edit then returns -1 without triggering anything.
const char* spmwrap_dialog_class(const TSPMNode* n) {
  switch (n ? n->SPMNodeId() : TSPMNodeId::spmniNil) {
    case TSPMNodeId::spmniService: return "SPM::TdlgSPMService";
    case TSPMNodeId::spmniHostGroup: return "SPM::TdlgSPMHostGroup";
    case TSPMNodeId::spmniProtocol: return "SPM::TdlgSPMProtocol";
    case TSPMNodeId::spmniNetwork: return "SPM::TdlgSPMNetwork";
    case TSPMNodeId::spmniHost:
    case TSPMNodeId::spmniIPRange: return "SPM::TdlgSPMHost";
    case TSPMNodeId::spmniInbound:
    case TSPMNodeId::spmniOutbound:
    case TSPMNodeId::spmniTunnel: return "SPM::TdlgSPMBound";
    default: return nullptr;
  }
}

class TUTCSPMWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSPMWrapper(QWidget* control)
      : TUTCFormWrapper(control), FWin(UTCCast<TfrmSecurityPolicyManager>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSPMWrapper(control); }

  // Answers 0 for success and -1 for refusal. Names not known here go on to the base class.
  int UTCCommand() override {
    if (!FWin) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FWin->findChild<QPushButton*>(QStringLiteral("btClose")));
    if (c == QLatin1String("Apply")) return SimpleButton(FWin->findChild<QPushButton*>(QStringLiteral("btOK")));
    if (c == QLatin1String("SelectNode")) return FWin->SelectPath(P2()) ? 0 : -1;
    if (c == QLatin1String("Rename")) {
      TSPMNode* n = FWin->NodeForAction();
      if (!n || !FWin->EditAllowed() || !n->CanRename()) return -1;
      FWin->RenameNode(P2());
      // RenameNode returns nothing and shows its own error, so success is read back from the node.
      // The comparison trims the request: asking for " web " succeeds when the node is now called
      // "web".
      return FWin->NodeForAction() && FWin->NodeForAction()->Name() == P2().trimmed() ? 0 : -1;
    }
    if (c == QLatin1String("Delete")) return SimpleAction(FWin->findChild<QAction*>(QStringLiteral("cmdDelete")));
    if (c == QLatin1String("SyntaxCheck")) return SimpleAction(FWin->findChild<QAction*>(QStringLiteral("cmdSyntaxCheck")));
    if (c == QLatin1String("Edit")) {
      // The class is worked out from the selected node before the action runs, because the modal
      // dialog has to be known by then.
      const char* cls = spmwrap_dialog_class(FWin->NodeForAction());
      return cls ? ModalAction(FWin->findChild<QAction*>(QStringLiteral("cmdEdit")), QLatin1String(cls)) : -1;
    }
    for (const TSpmWrapAdd& a : kSpmWrapAdds)
      if (c == QLatin1String(a.command)) {
        QAction* act = FWin->findChild<QAction*>(QLatin1String(a.action));
        // UpdateCommands hides the add commands that do not suit the selected node, so a hidden
        // action means a refused add and is not triggered.
        return act && act->isVisible() ? ModalAction(act, QLatin1String(a.dialog)) : -1;
      }
    return TUTCFormWrapper::UTCCommand();
  }

  QString UTCGet() override {
    if (!FWin) return QStringLiteral("Error!!!");
    const QString c = CmdName();
    if (c == QLatin1String("Caption")) return FWin->windowTitle();
    if (c == QLatin1String("Modified")) return FWin->Modified() ? QStringLiteral("1") : QStringLiteral("0");
    if (c == QLatin1String("Selected")) return FWin->NodeForAction() ? FWin->NodeForAction()->Path() : QString();
    if (c == QLatin1String("NodeCount")) {
      int n = 0;
      // Counts the nodes of the garden on display, so the number can differ between the easy and
      // the enhanced style.
      FWin->SPMGarden().ForEachNode([&](TSPMNode*) { ++n; });
      return QString::number(n);
    }
    // The rows of the message grid.
    if (c == QLatin1String("Messages")) {
      const auto* g = FWin->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("grMessages"));
      return g ? QString::number(g->DataRowCount()) : QStringLiteral("Error!!!");
    }
    return TUTCFormWrapper::UTCGet();
  }

  // Sets the two switches of the window and nothing else; other names are refused here and do not
  // reach the base class.
  bool UTCSet() override {
    if (!FWin) return false;
    const QString c = CmdName();
    const char* box = c == QLatin1String("Enabled") ? "chkSPMEnabled" : c == QLatin1String("Firewall") ? "chkFirewallEnabled" : nullptr;
    if (!box) return false;
    auto* b = FWin->findChild<QCheckBox*>(QLatin1String(box));
    // "1" and "true" in upper or lower case mean on; other texts, "yes" included, mean off.
    const bool on = P2() == QLatin1String("1") || P2().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (!b || !b->isEnabled()) return false;
    // The window listens to the clicked signal to mark its configuration modified. setChecked
    // would not send it, and Apply would stay disabled.
    if (b->isChecked() != on) b->click();
    return b->isChecked() == on;
  }

private:
  TfrmSecurityPolicyManager* FWin;
};

// A node dialog: its fields by control name, OK and Cancel.
class TUTCSPMDialogWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSPMDialogWrapper(QWidget* control) : TUTCFormWrapper(control), FDlg(UTCCast<TSPMDialog>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSPMDialogWrapper(control); }

  int UTCCommand() override {
    if (!FDlg) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) {
      // The dialog stays open when its check refuses the entries.
      if (SimpleButton(FDlg->btnOk) != 0) return -1;
      // A dialog still visible after OK was pressed has refused its entries, which counts as
      // failure.
      return FDlg->isVisible() ? -1 : 0;
    }
    if (c == QLatin1String("Cancel")) return SimpleButton(FDlg->btnCancel);
    return TUTCFormWrapper::UTCCommand();
  }

  // The address editor and the check box have their own ways of being set; the remaining kinds go
  // through SetText. A missing or disabled field is refused before that.
  bool UTCSet() override {
    QWidget* w = Field();
    if (!w || !w->isEnabled()) return false;
    if (auto* ip = qobject_cast<VelmGrid::TIPAddressEdit*>(w)) {
      try {
        // The editor may throw on a text it does not accept; the test then sees an ordinary
        // refusal.
        ip->SetText(P2());
      } catch (...) {
        return false;
      }
      return true;
    }
    // Unlike the switches of the window, a check box here takes just "1" as on; "true" means off.
    if (auto* b = qobject_cast<QCheckBox*>(w)) return CheckBox(b, P2() == QLatin1String("1")) == 0;
    return SetText(w, P2());
  }

  QString UTCGet() override {
    QWidget* w = Field();
    if (!w) return TUTCFormWrapper::UTCGet();
    if (auto* ip = qobject_cast<VelmGrid::TIPAddressEdit*>(w)) return ip->Text();
    if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // For "Caption" Field returns the dialog itself, which is neither an address editor nor a
    // check box, so the request arrives here.
    if (CmdName() == QLatin1String("Caption")) return FDlg->windowTitle();
    return GetText(w);
  }

private:
  // Looks the control up by object name at any depth below the dialog. "Caption" is reserved for
  // the dialog, so a control of that name could not be reached.
  QWidget* Field() const {
    if (!FDlg) return nullptr;
    if (CmdName() == QLatin1String("Caption")) return FDlg;
    return FDlg->findChild<QWidget*>(CmdName());
  }
  TSPMDialog* FDlg;
};

}  // namespace

// Ties wrappers to windows by meta-object. The node dialogs share one wrapper class, which works
// by control names; a new dialog class needs its entry in this list.
void RegisterSPMWrappers() {
  RegisterFormWrapper(&TfrmSecurityPolicyManager::staticMetaObject, &TUTCSPMWrapper::Create);
  for (const QMetaObject* m : {&TdlgSPMService::staticMetaObject, &TdlgSPMHostGroup::staticMetaObject, &TdlgSPMNetwork::staticMetaObject,
                               &TdlgSPMHost::staticMetaObject, &TdlgSPMBound::staticMetaObject,
                               &TdlgSPMProtocol::staticMetaObject})
    RegisterFormWrapper(m, &TUTCSPMDialogWrapper::Create);
}

}  // namespace SPM
