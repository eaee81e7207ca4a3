// The UI-test wrappers of the network and VPN windows: commands, fields, and rows found through
// the windows' own cell texts.
#include "forms/network/NetworkWrappers.h"

#include "forms/network/InterfaceInfo.h"
#include "forms/network/InterfacesView.h"
#include "forms/network/RoutesView.h"
#include "forms/network/VPNConfig.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VelmSpin.h"
#include "grid/kstrgrid.h"
#include "common/IPDomainUtils.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace netwrappers {

// The first data row (1 based, as the window counts them) whose text in the column equals the
// text becomes the table's current row.
template <class F>
bool FindRowByText(QTableWidget* grid, int rows, const QString& text, F cellText) {
  // The row number r counts from 1 because row 0 of the windows' cell texts is the header, while
  // the table widget counts data rows from 0. A match at r = 3 therefore selects table row 2. With
  // no rows the loop does not run, and the selection stays as it was.
  for (int r = 1; r <= rows; ++r)
    if (cellText(r) == text) {
      // The current cell goes to column 0 whatever column was searched, so later actions find the
      // row and not the matched cell.
      grid->setCurrentCell(r - 1, 0);
      grid->selectRow(r - 1);
      return true;
    }
  return false;
}

// A dotted mask of contiguous ones within the editor's prefix range becomes its mask; any other
// text changes nothing and is refused (the editor holds only a prefix length and would show
// another mask).
bool SetShownMask(VelmGrid::TCustomVelmIPMask* m, const QString& text) {
  const quint32 mask = StringToNumIpAddr(text);
  const quint32 hostBits = ~mask;
  const int nml = SubnetMask2NML(mask);
  // The validity of the text is tested together with the results computed from it, before the
  // editor is touched, so a refused text leaves the shown mask as it was.
  if (!IsValidIP(text) || (hostBits & (hostBits + 1)) != 0 || nml < m->MinNML() || nml > m->MaxNML()) return false;
  m->SetMask(mask);
  return true;
}

// The position of a name is passed on as the column number of GetIfGridColText, so the order here
// must stay that of the window's columns.
const QStringList kIfColumns = {QStringLiteral("Name"),   QStringLiteral("Type"),   QStringLiteral("Speed"),
                                QStringLiteral("State"),  QStringLiteral("Duplex"), QStringLiteral("TxLoad"),
                                QStringLiteral("RxLoad")};

// Scripts the interface list. Each override first tests FForm, the control cast to its window
// class, and reports failure when the cast gave null: -1 for a command, false for a search.
class TUTCInterfacesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCInterfacesWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmInterfacesView>(control)) {}
  // A static function, because the registration at the end takes the address of a creator.
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInterfacesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btClose);
    // The class name is the one under which the information window is registered, and must change
    // together with it.
    if (c == QLatin1String("InterfaceInfo")) return WindowAction(FForm->aCallIfInfoForm, QStringLiteral("TdlgInterfaceInfo"));
    return -1;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    // P2 names the column and P3 the text to look for; an unknown column name gives -1 and ends
    // the search before any cell is read.
    const int col = kIfColumns.indexOf(P2());
    if (col < 0) return false;
    // The lambda hands the 1 based row straight to the window, which counts the same way;
    // FindRowByText does the shift for the table widget.
    return FindRowByText(FForm->IfGrid, FForm->IfGrid->rowCount(), P3(),
                         [&](int r) { return FForm->GetIfGridColText(col, r); });
  }

private:
  // Borrowed from the caller of Create; the wrapper does not delete it.
  TfrmInterfacesView* FForm;
};

// The grids of the interface window by table name, with their column names.
struct TInfoGrid {
  const char* table;
  QStringList columns;
};

// Scripts the interface information window. Index() turns the table name in CmdName() into a
// position, and Grid() and Column() both look up their own list with it, so the three lists must
// keep one order. UTCTableFind moves the current row of a grid and UTCTableGet reads from that
// row, so a script finds first and gets afterwards.
class TUTCInterfaceInfoWrapper : public TUTCFormWrapper {
public:
  explicit TUTCInterfaceInfoWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TdlgInterfaceInfo>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInterfaceInfoWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("ApplyClose")) return SimpleButton(FForm->btnCloseApply);
    if (c == QLatin1String("Configure")) return SimpleButton(FForm->btnConfigCancel);
    // The sheets and names run in parallel: "IPInformation" at index 2 shows tshRouting. A new
    // page needs an entry in both and a higher loop bound.
    QWidget* const sheets[] = {FForm->tshParameters, FForm->tshCounters, FForm->tshRouting, FForm->tshPPP};
    const char* const names[] = {"Parameters", "Counters", "IPInformation", "PPPInformation"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(names[i])) {
        // Set directly, without the page control's change handler.
        const QSignalBlocker b(FForm->pcPages);
        // The blocker lasts until the return below, so the page control is silent only for this
        // one change.
        FForm->pcPages->setCurrentWidget(sheets[i]);
        return 0;
      }
    // The position of a name is the index into rbAddrMode: "DynamicDHCP" selects button 1.
    const char* const modes[] = {"StaticIP", "DynamicDHCP", "DynamicPPPoE"};
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(modes[i])) return SelectRadioButton(FForm->rbAddrMode[i]);
    if (c == QLatin1String("Add")) return ModalAction(FForm->aAddAddress, QStringLiteral("TdlgAddEditIPAddress"));
    if (c == QLatin1String("Edit")) return ModalAction(FForm->aEditAddress, QStringLiteral("TdlgAddEditIPAddress"));
    if (c == QLatin1String("Delete")) return SimpleAction(FForm->aDeleteAddress);
    return -1;
  }
  // The edit controls exist in edit mode only.
  bool UTCSet() override {
    // Each edit pointer is tested before use, since it is null outside edit mode; the script then
    // gets false instead of a crash.
    if (!FForm) return false;
    const QString c = CmdName();
    if (c == QLatin1String("Description")) return FForm->edDescription && SetText(FForm->edDescription, P2());
    if (c == QLatin1String("State")) return FForm->cbState && SetText(FForm->cbState, P2());
    if (c == QLatin1String("User")) return FForm->edPPPUser && SetText(FForm->edPPPUser, P2());
    // Both password fields share the steps below. The pointer stays null for any other name and
    // also when the field does not exist at the moment, and both cases end in false.
    QLineEdit* pass = c == QLatin1String("Password")          ? FForm->edPPPPass.data()
                      : c == QLatin1String("ConfirmPassword") ? FForm->edPPPConfirmPass.data()
                                                              : nullptr;
    if (pass) {
      pass->setText(P2());
      // Must follow setText, which clears the modified flag of a QLineEdit. The button states are
      // brought up to date by the explicit call after it.
      pass->setModified(true);  // typed, as a user would
      FForm->CheckButtonStates();
      // False when the edit kept something else, for example a text cut to its maximum length.
      return pass->text() == P2();
    }
    return false;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    const QString c = CmdName();
    if (c == QLatin1String("State")) {
      // The state is found by its label in column 0 and not by a fixed row, so it may move within
      // the grid. The label carries a leading blank that has to match, while case does not matter.
      // Without such a row the answer is empty.
      for (int r = 0; r < FForm->sgMain->RowCount(); ++r)
        if (FForm->sgMain->Cells(0, r).compare(QLatin1String(" State"), Qt::CaseInsensitive) == 0) return FForm->sgMain->Cells(1, r);
      return QString();
    }
    if (c == QLatin1String("IPInfoListCount")) {
      int n = 0;
      // Only rows with a text in column 1, the "IP" column, are counted, each comparison adding 1
      // or 0. Three rows of which one has no address give "2".
      for (int r = 0; r < FForm->sgRouting->RowCount(); ++r) n += !FForm->sgRouting->Cells(1, r).isEmpty();
      return QString::number(n);
    }
    // These names are known but give back no text. The empty answer sets them apart from an
    // unknown name, which gets the error text below.
    for (const char* f : {"Description", "User", "Password", "ConfirmPassword"})
      if (c == QLatin1String(f)) return QString();
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    VelmGrid::TVelmStringGrid* g = Grid();
    const int col = Column();
    // An unknown table gives a null grid and an unknown column -1; both are sorted out before the
    // grid is asked for anything.
    if (!g || col < 0 || g->EmptyRows()) return false;
    for (int r = 0; r < g->RowCount(); ++r)
      if (g->Cells(col, r) == P3()) {
        // The first match becomes the current row of the grid, which is where UTCTableGet reads. A
        // failed search leaves the current row alone.
        g->SetRow(r);
        return true;
      }
    return false;
  }
  QString UTCTableGet() override {
    VelmGrid::TVelmStringGrid* g = Grid();
    const int col = Column();
    // The current row is checked against the present row count, since it may be unset or past the
    // end; the answer is then empty.
    if (!g || col < 0 || g->EmptyRows() || g->Row() < 0 || g->Row() >= g->RowCount()) return QString();
    return g->Cells(col, g->Row());
  }
  // Cells of these grids cannot be written by a script, whatever table or column is named.
  bool UTCTableSet() override { return false; }

private:
  // The order here is the key to the lists in Grid() and Column(); -1 means that the name is none
  // of the five tables.
  int Index() const {
    const char* const tables[] = {"ParamGrid", "CountersGrid", "IPInfoGrid", "PPPParamGrid", "PPPCompressGrid"};
    for (int i = 0; i < 5; ++i)
      if (CmdName() == QLatin1String(tables[i])) return i;
    return -1;
  }
  VelmGrid::TVelmStringGrid* Grid() const {
    if (!FForm) return nullptr;
    // Built afresh at each call from the window's present pointers, so nothing is kept between
    // commands.
    VelmGrid::TVelmStringGrid* const grids[] = {FForm->sgMain, FForm->sgCounters, FForm->sgRouting, FForm->sgPPPParams, FForm->sgVJParams};
    const int i = Index();
    return i < 0 ? nullptr : grids[i];
  }
  int Column() const {
    // Column names per table, in grid order. "CountersGrid" is table 1 and "Transmit" its column
    // 2. The first entry of the third table holds the place of column 0, so that "IP" comes out as
    // 1, the column that UTCGet counts.
    static const QStringList cols[] = {
        {QStringLiteral("Parameter"), QStringLiteral("Value")},
        {QStringLiteral("Counter"), QStringLiteral("Receive"), QStringLiteral("Transmit")},
        {QString(), QStringLiteral("IP"), QStringLiteral("Subnet Mask")},
        {QStringLiteral("Parameter"), QStringLiteral("Value")},
        {QStringLiteral("Setting"), QStringLiteral("Requested"), QStringLiteral("Negotiated")}};
    const int i = Index();
    return i < 0 ? -1 : int(cols[i].indexOf(P2()));
  }
  TdlgInterfaceInfo* FForm;
};

// An address edit takes the text; true when it reads back the same.
bool SetIP(VelmGrid::TCustomVelmIPAddress* edit, const QString& text) {
  // The comparison is exact, so a text that the edit writes in another form counts as a failure.
  // On a mismatch the edit keeps what it made of the text.
  edit->SetText(text);
  return edit->Text() == text;
}

// As with kIfColumns, the position is the column number, here for GetRouteGridColText.
const QStringList kRouteColumns = {QStringLiteral("IP Network Prefix"), QStringLiteral("Network Mask"),
                                   QStringLiteral("Route State"),       QStringLiteral("Route Metric"),
                                   QStringLiteral("Next Hop"),          QStringLiteral("Interface Name")};

// Scripts the route list; the dialog that "Add" and "Edit" open is scripted by
// TUTCRoutesEditWrapper below.
class TUTCRoutesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCRoutesWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmRoutesView>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCRoutesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // Both commands name the same dialog class, since one dialog serves new and existing routes.
    if (c == QLatin1String("Add")) return ModalAction(FForm->aAdd, QStringLiteral("TfrmRouteEdit"));
    if (c == QLatin1String("Edit")) return ModalAction(FForm->aEdit, QStringLiteral("TfrmRouteEdit"));
    if (c == QLatin1String("Delete")) return SimpleAction(FForm->aDelete);
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btCancel);
    return -1;
  }
  // Rows of the static routes, read through the window's cell texts.
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = kRouteColumns.indexOf(P2());
    if (col < 0) return false;
    // The row count of the widget has no header in it, so it is also the number of the last data
    // row in the window's 1 based count.
    return FindRowByText(FForm->StaticGrid, FForm->StaticGrid->rowCount(), P3(),
                         [&](int r) { return FForm->GetRouteGridColText(col, r); });
  }

private:
  TfrmRoutesView* FForm;
};

// Scripts the route dialog: UTCSet fills one field per call, and "OK" or "Cancel" presses the
// button that ends it.
class TUTCRoutesEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCRoutesEditWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmRouteEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCRoutesEditWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(FForm->btOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(FForm->BitBtn2);
    return -1;
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    // The helper follows from the kind of control: addresses must read back the same, and masks
    // must be contiguous and within the editor's range.
    if (c == QLatin1String("IPNetworkPrefix")) return SetIP(FForm->edNetPrefix, P2());
    if (c == QLatin1String("IPNetworkMax")) return SetShownMask(FForm->edNetMask, P2());
    if (c == QLatin1String("RouteMetric")) return SetText(FForm->edMetric, P2());
    if (c == QLatin1String("NextHopIP")) return SetIP(FForm->edNextHopIP, P2());
    // Other names go on to the base class, where the other UTCSet overrides of this file return
    // false.
    return TUTCFormWrapper::UTCSet();
  }

private:
  TfrmRouteEdit* FForm;
};

// Scripts the address dialog that the interface information window opens for "Add" and "Edit". It
// knows one command and two fields.
class TUTCAddEditIPAddressWrapper : public TUTCFormWrapper {
public:
  explicit TUTCAddEditIPAddressWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TdlgAddEditIPAddress>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAddEditIPAddressWrapper(control); }
  // A null window and an unknown command both give -1.
  int UTCCommand() override { return FForm && CmdName() == QLatin1String("OK") ? SimpleButton(FForm->btOK) : -1; }
  bool UTCSet() override {
    if (!FForm) return false;
    if (CmdName() == QLatin1String("IPAddress")) return SetIP(FForm->ipedAddress, P2());
    if (CmdName() == QLatin1String("NetMask")) return SetShownMask(FForm->ipmedMask, P2());
    return false;
  }

private:
  TdlgAddEditIPAddress* FForm;
};

// ---- VPN ----

class TUTCVPNConfigWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVPNConfigWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmVPN>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVPNConfigWrapper(control); }

  // Commands of the VPN window. "Add", "Edit" and "Delete" work on the active tab, so a script
  // first changes to the tab it means.
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // Only what the window's "&Apply" could store: nothing changed, nothing saved or restarted.
    if (c == QLatin1String("Apply")) return FForm->btApply->isEnabled() && FForm->Apply() ? 0 : -1;
    if (c == QLatin1String("Close")) {
      // With unapplied changes the command fails and the window stays open; the script has to
      // apply them first.
      if (FForm->IsModified()) return -1;
      FForm->close();
      return 0;
    }
    // One dialog class per tab, in the order of the tabs.
    static const char* const kDialogs[] = {"TdlgVPNGatewayProposalEdit", "TdlgVPNTunnelProposalEdit", "TdlgVPNGatewayEdit",
                                           "TdlgVPNTunnelEdit"};
    // The window numbers its tabs from 1, so tab 1 takes the first class and tab 4 the last. This
    // line runs for every command that gets this far, so the number must be from 1 to 4 even when
    // no dialog is wanted.
    const QString dialog = QLatin1String(kDialogs[FForm->GetActiveVPNTabIndex() - 1]);
    if (c == QLatin1String("Add")) return ModalAction(FForm->aAdd, dialog);
    if (c == QLatin1String("Edit")) return ModalAction(FForm->aEdit, dialog);
    if (c == QLatin1String("Delete")) return SimpleAction(FForm->aDelete);
    // Here the position itself is passed on, counted from 0: "Gateways" changes to tab 2 of
    // pgMain.
    const char* const sheets[] = {"GateProposals", "TunnelProposals", "Gateways", "Tunnels"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(sheets[i])) return ChangeTab(FForm->pgMain, i);
    return -1;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const char* const tables[] = {"gGateProposals", "gTunnelProposals", "gGateways", "gTunnels"};
    // In parallel with the table names above: "gGateways" stands for sgPhase1Params, not for
    // sgPhase1, which holds the gateway proposals.
    VelmGrid::TVelmStringGrid* const grids[] = {FForm->sgPhase1, FForm->sgPhase2, FForm->sgPhase1Params, FForm->sgPhase2Params};
    for (int t = 0; t < 4; ++t) {
      if (CmdName() != QLatin1String(tables[t])) continue;
      VelmGrid::TVelmStringGrid* g = grids[t];
      int col = -1;
      // The column is looked up by its caption among the visible columns only, so a hidden one is
      // not found. The loop ends at the first match, and col is a position among the visible
      // columns.
      for (int c = 0; c < g->VisibleColumns().Count() && col < 0; ++c)
        if (g->VisibleColumns()[c]->Caption() == P2()) col = c;
      if (col < 0) return false;
      for (int r = 0; r < g->RowCount(); ++r)
        if (g->GetCell(col, r) == P3()) {
          // Focus, row and column all move to the match. The tab does not change here, so finding
          // a row in a table does not by itself make its tab the active one.
          g->setFocus();
          g->SetRow(r);
          g->SetCol(col);
          return true;
        }
      return false;
    }
    return false;
  }

private:
  TfrmVPN* FForm;
};

// The fields of a VPN dialog by name; "OK" confirms, "Cancel" is not scripted.
class TUTCVPNDialogWrapper : public TUTCFormWrapper {
public:
  // The field names are kept as bare pointers, so they must outlive the wrapper, as the string
  // literals of the creators below do. The widgets belong to the dialog.
  TUTCVPNDialogWrapper(QWidget* control, std::vector<std::pair<const char*, QWidget*>> fields)
      : TUTCFormWrapper(control), FDialog(UTCCast<TdlgVPNEdit>(control)), FFields(std::move(fields)) {}
  int UTCCommand() override {
    if (!FDialog) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(FDialog->btnOk);
    // Only the tunnel dialog has this box. In the other dialogs the cast gives null and the
    // command ends in -1.
    if (CmdName() == QLatin1String("Enable"))
      if (auto* t = qobject_cast<TdlgVPNTunnelEdit*>(FDialog)) return DoCheckBox(t->chkbVPNEnabled, P2());
    return -1;
  }
  bool UTCSet() override {
    // The first entry with the name decides, and the kind of its widget picks the way to set it. A
    // name that is not in the list gives false.
    for (const auto& [name, w] : FFields) {
      if (CmdName() != QLatin1String(name)) continue;
      if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(w)) return SetIP(ip, P2());
      if (auto* m = qobject_cast<VelmGrid::TCustomVelmIPMask*>(w)) return SetShownMask(m, P2());
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The result is kept, because the dialog still has to be told about an address type before
        // returning.
        const bool taken = SetText(c, P2());
        // The two address type boxes of the gateway dialog need this further step: AddrTypeChanged
        // gets true for the local box and false for the remote one. In other dialogs both pointers
        // are null, and c is not null here, so the test fails.
        if (c == FGatewayType[0] || c == FGatewayType[1]) {
          if (auto* g = qobject_cast<TdlgVPNGatewayEdit*>(FDialog)) g->AddrTypeChanged(c == FGatewayType[0]);
        }
        return taken;
      }
      return SetText(w, P2());
    }
    return false;
  }
  // The local address type box at 0 and the remote one at 1. Set after construction by
  // CreateVPNGatewayWrapper only, null in the other dialogs.
  QComboBox* FGatewayType[2] = {};

private:
  TdlgVPNEdit* FDialog;
  // Filled once at construction and not changed afterwards; each pair is a script name and the
  // widget it sets.
  std::vector<std::pair<const char*, QWidget*>> FFields;
};

// Each creator casts the control to its own dialog class before reading its widgets. On another
// class it returns a wrapper with an empty list, whose UTCSet refuses every name, and so does not
// touch a null dialog.
TUTCFormWrapper* CreateVPNGatewayProposalWrapper(QWidget* control) {
  auto* d = qobject_cast<TdlgVPNGatewayProposalEdit*>(control);
  if (!d) return new TUTCVPNDialogWrapper(control, {});
  // The names are compared exactly with what the script sends, so "Encription" has to keep its
  // spelling here and in the tunnel proposal list.
  return new TUTCVPNDialogWrapper(control, {{"Name", d->edName}, {"Authentication", d->cbAuthMethod}, {"DHGroup", d->cbDHGroup},
                                            {"Encription", d->cbEncryption}, {"HashAlgorithm", d->cbHash}, {"Lifetime", d->edLifetime}});
}

TUTCFormWrapper* CreateVPNTunnelProposalWrapper(QWidget* control) {
  auto* d = qobject_cast<TdlgVPNTunnelProposalEdit*>(control);
  if (!d) return new TUTCVPNDialogWrapper(control, {});
  // "Authentication" sets the hash box in this dialog, while in the gateway proposal it sets the
  // method box and "HashAlgorithm" the hash.
  return new TUTCVPNDialogWrapper(control, {{"Name", d->edPh2ProName}, {"PFS", d->cbPh2ProPFS}, {"Encription", d->cbPh2ProEncryp},
                                            {"Authentication", d->cbPh2ProHash}, {"Lifetime", d->edPh2ProLifetime}});
}

TUTCFormWrapper* CreateVPNGatewayWrapper(QWidget* control) {
  auto* d = qobject_cast<TdlgVPNGatewayEdit*>(control);
  if (!d) return new TUTCVPNDialogWrapper(control, {});
  // The script counts proposals from 1 and the array from 0, so "Proposal1" sets cbPh1Proposal[0].
  // The wrapper is held in a variable because its address type boxes are still to be set.
  auto* w = new TUTCVPNDialogWrapper(control, {{"GatewayName", d->edPh1Name},
                                               {"LocalAddrType", d->cbPh1LocAddrType},
                                               {"LocalAddress", d->velmipPh1LocAddress},
                                               {"RemoteAddrType", d->cbPh1RemAddrType},
                                               {"RemoteAddress", d->velmipPh1RemAddress},
                                               {"Mode", d->cbPh1Mode},
                                               {"PresharedKey", d->edPh1Key},
                                               {"DPDDelay", d->edPh1DPDDelay},
                                               {"NumProposals", d->edNumberOfProposals},
                                               {"Proposal1", d->cbPh1Proposal[0]},
                                               {"Proposal2", d->cbPh1Proposal[1]},
                                               {"Proposal3", d->cbPh1Proposal[2]},
                                               {"Proposal4", d->cbPh1Proposal[3]}});
  // These must be the same widgets as in the list above, since UTCSet compares pointers to
  // recognise them; index 0 has to be the local one.
  w->FGatewayType[0] = d->cbPh1LocAddrType;
  w->FGatewayType[1] = d->cbPh1RemAddrType;
  return w;
}

TUTCFormWrapper* CreateVPNTunnelWrapper(QWidget* control) {
  auto* d = qobject_cast<TdlgVPNTunnelEdit*>(control);
  if (!d) return new TUTCVPNDialogWrapper(control, {});
  // This dialog has no address type boxes, so FGatewayType stays null. "Gateway" sets the box that
  // names the gateway of the tunnel.
  return new TUTCVPNDialogWrapper(control, {{"TunnelName", d->edPh2ParName},
                                            {"LocalNetworkAddr", d->edPh2ParLocAddr},
                                            {"LocalNetworkMask", d->edPh2ParLocNetMask},
                                            {"RemoteAddress", d->edPh2ParRemAddr},
                                            {"RemoteMask", d->edPh2ParRemNetMask},
                                            {"Encapsulation", d->cbPh2ParEncaps},
                                            {"Gateway", d->cbVPNPhase1},
                                            {"NumProposals", d->edNumberOfProposals2},
                                            {"Proposal1", d->cbPh2ParProposal[0]},
                                            {"Proposal2", d->cbPh2ParProposal[1]},
                                            {"Proposal3", d->cbPh2ParProposal[2]},
                                            {"Proposal4", d->cbPh2ParProposal[3]}});
}

}  // namespace netwrappers

// Ties each window class, by its Qt meta object, to the function that makes its wrapper. The four
// VPN dialogs use free functions instead of a static Create, since they share one wrapper class
// and differ only in the field list.
void RegisterNetworkWrappers() {
  RegisterFormWrapper(&TdlgAddEditIPAddress::staticMetaObject, &netwrappers::TUTCAddEditIPAddressWrapper::Create);
  RegisterFormWrapper(&TfrmVPN::staticMetaObject, &netwrappers::TUTCVPNConfigWrapper::Create);
  RegisterFormWrapper(&TdlgVPNGatewayProposalEdit::staticMetaObject, &netwrappers::CreateVPNGatewayProposalWrapper);
  RegisterFormWrapper(&TdlgVPNTunnelProposalEdit::staticMetaObject, &netwrappers::CreateVPNTunnelProposalWrapper);
  RegisterFormWrapper(&TdlgVPNGatewayEdit::staticMetaObject, &netwrappers::CreateVPNGatewayWrapper);
  RegisterFormWrapper(&TdlgVPNTunnelEdit::staticMetaObject, &netwrappers::CreateVPNTunnelWrapper);
  RegisterFormWrapper(&TfrmInterfacesView::staticMetaObject, &netwrappers::TUTCInterfacesWrapper::Create);
  RegisterFormWrapper(&TdlgInterfaceInfo::staticMetaObject, &netwrappers::TUTCInterfaceInfoWrapper::Create);
  RegisterFormWrapper(&TfrmRoutesView::staticMetaObject, &netwrappers::TUTCRoutesWrapper::Create);
  RegisterFormWrapper(&TfrmRouteEdit::staticMetaObject, &netwrappers::TUTCRoutesEditWrapper::Create);
}
