// The UI-test wrappers of the network windows: commands, and rows found through the windows' own
// cell texts.
#include "forms/network/NetworkWrappers.h"

#include "forms/network/InterfacesView.h"
#include "forms/network/RoutesView.h"
#include "grid/VelmIPAddress.h"
#include "common/IPDomainUtils.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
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
  RegisterFormWrapper(&TfrmRoutesView::staticMetaObject, &netwrappers::TUTCRoutesWrapper::Create);
  RegisterFormWrapper(&TfrmRouteEdit::staticMetaObject, &netwrappers::TUTCRoutesEditWrapper::Create);
}
