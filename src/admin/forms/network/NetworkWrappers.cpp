// The UI-test wrappers of the network windows: commands, and rows found through the windows' own
// cell texts.
#include "forms/network/NetworkWrappers.h"

#include "forms/network/InterfaceInfo.h"
#include "forms/network/InterfacesView.h"
#include "forms/network/RoutesView.h"
#include "grid/VelmIPAddress.h"
#include "common/IPDomainUtils.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace netwrappers {

// The first data row (1 based, as the window counts them) whose text in the column equals the
// text becomes the table's current row.
template <class F>
bool FindRowByText(QTableWidget* grid, int rows, const QString& text, F cellText) {
  for (int r = 1; r <= rows; ++r)
    if (cellText(r) == text) {
      grid->setCurrentCell(r - 1, 0);
      grid->selectRow(r - 1);
      return true;
    }
  return false;
}

const QStringList kIfColumns = {QStringLiteral("Name"),   QStringLiteral("Type"),   QStringLiteral("Speed"),
                                QStringLiteral("State"),  QStringLiteral("Duplex"), QStringLiteral("TxLoad"),
                                QStringLiteral("RxLoad")};

class TUTCInterfacesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCInterfacesWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(qobject_cast<TfrmInterfacesView*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInterfacesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btClose);
    if (c == QLatin1String("InterfaceInfo")) return WindowAction(FForm->aCallIfInfoForm, QStringLiteral("TdlgInterfaceInfo"));
    return -1;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = kIfColumns.indexOf(P2());
    if (col < 0) return false;
    return FindRowByText(FForm->IfGrid, FForm->IfGrid->rowCount(), P3(),
                         [&](int r) { return FForm->GetIfGridColText(col, r); });
  }

private:
  TfrmInterfacesView* FForm;
};

// The grids of the interface window by table name, with their column names.
struct TInfoGrid {
  const char* table;
  QStringList columns;
};

class TUTCInterfaceInfoWrapper : public TUTCFormWrapper {
public:
  explicit TUTCInterfaceInfoWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TdlgInterfaceInfo*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInterfaceInfoWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("ApplyClose")) return SimpleButton(FForm->btnCloseApply);
    if (c == QLatin1String("Configure")) return SimpleButton(FForm->btnConfigCancel);
    QWidget* const sheets[] = {FForm->tshParameters, FForm->tshCounters, FForm->tshRouting, FForm->tshPPP};
    const char* const names[] = {"Parameters", "Counters", "IPInformation", "PPPInformation"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(names[i])) {
        // Set directly, without the page control's change handler.
        const QSignalBlocker b(FForm->pcPages);
        FForm->pcPages->setCurrentWidget(sheets[i]);
        return 0;
      }
    const char* const modes[] = {"StaticIP", "DynamicDHCP", "DynamicPPPoE"};
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(modes[i])) return SelectRadioButton(FForm->rbAddrMode[i]);
    return -1;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    const QString c = CmdName();
    if (c == QLatin1String("State")) {
      for (int r = 0; r < FForm->sgMain->rowCount(); ++r)
        if (Cell(FForm->sgMain, r, 0).compare(QLatin1String(" State"), Qt::CaseInsensitive) == 0) return Cell(FForm->sgMain, r, 1);
      return QString();
    }
    if (c == QLatin1String("IPInfoListCount")) {
      int n = 0;
      for (int r = 0; r < FForm->sgRouting->rowCount(); ++r) n += !Cell(FForm->sgRouting, r, 1).isEmpty();
      return QString::number(n);
    }
    for (const char* f : {"Description", "User", "Password", "ConfirmPassword"})
      if (c == QLatin1String(f)) return QString();
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    QTableWidget* g = Grid();
    const int col = Column();
    if (!g || col < 0) return false;
    for (int r = 0; r < g->rowCount(); ++r)
      if (Cell(g, r, col) == P3()) {
        g->setCurrentCell(r, col);
        return true;
      }
    return false;
  }
  QString UTCTableGet() override {
    QTableWidget* g = Grid();
    const int col = Column();
    if (!g || col < 0 || g->currentRow() < 0) return QString();
    return Cell(g, g->currentRow(), col);
  }
  bool UTCTableSet() override { return false; }

private:
  static QString Cell(QTableWidget* g, int r, int c) {
    const QTableWidgetItem* it = g->item(r, c);
    return it ? it->text() : QString();
  }
  int Index() const {
    const char* const tables[] = {"ParamGrid", "CountersGrid", "IPInfoGrid", "PPPParamGrid", "PPPCompressGrid"};
    for (int i = 0; i < 5; ++i)
      if (CmdName() == QLatin1String(tables[i])) return i;
    return -1;
  }
  QTableWidget* Grid() const {
    if (!FForm) return nullptr;
    QTableWidget* const grids[] = {FForm->sgMain, FForm->sgCounters, FForm->sgRouting, FForm->sgPPPParams, FForm->sgVJParams};
    const int i = Index();
    return i < 0 ? nullptr : grids[i];
  }
  int Column() const {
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
  edit->SetText(text);
  return edit->Text() == text;
}

const QStringList kRouteColumns = {QStringLiteral("IP Network Prefix"), QStringLiteral("Network Mask"),
                                   QStringLiteral("Route State"),       QStringLiteral("Route Metric"),
                                   QStringLiteral("Next Hop"),          QStringLiteral("Interface Name")};

class TUTCRoutesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCRoutesWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(qobject_cast<TfrmRoutesView*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCRoutesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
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
    return FindRowByText(FForm->StaticGrid, FForm->StaticGrid->rowCount(), P3(),
                         [&](int r) { return FForm->GetRouteGridColText(col, r); });
  }

private:
  TfrmRoutesView* FForm;
};

class TUTCRoutesEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCRoutesEditWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(qobject_cast<TfrmRouteEdit*>(control)) {}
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
    if (c == QLatin1String("IPNetworkPrefix")) return SetIP(FForm->edNetPrefix, P2());
    if (c == QLatin1String("IPNetworkMax")) {
      FForm->edNetMask->SetMask(StringToNumIpAddr(P2()));
      return true;
    }
    if (c == QLatin1String("RouteMetric")) return SetText(FForm->edMetric, P2());
    if (c == QLatin1String("NextHopIP")) return SetIP(FForm->edNextHopIP, P2());
    return TUTCFormWrapper::UTCSet();
  }

private:
  TfrmRouteEdit* FForm;
};

}  // namespace netwrappers

void RegisterNetworkWrappers() {
  RegisterFormWrapper(&TfrmInterfacesView::staticMetaObject, &netwrappers::TUTCInterfacesWrapper::Create);
  RegisterFormWrapper(&TdlgInterfaceInfo::staticMetaObject, &netwrappers::TUTCInterfaceInfoWrapper::Create);
  RegisterFormWrapper(&TfrmRoutesView::staticMetaObject, &netwrappers::TUTCRoutesWrapper::Create);
  RegisterFormWrapper(&TfrmRouteEdit::staticMetaObject, &netwrappers::TUTCRoutesEditWrapper::Create);
}
