// The interface, route and ping windows against a velmsim system: the interface list from the
// shared poller, routes added, changed (the new route before the old one goes, or the old one put
// back) and deleted, read back by a second administrator who may only look, ping statistics and
// report, the UI-test wrappers, and pictures of the windows.
#include <gtest/gtest.h>

#include "grid/DialogPanel.h"

#include "core/ServerRecords.h"

#include <cstring>
#include <functional>
#include <tuple>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QSpinBox>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QTest>
#include <QContextMenuEvent>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"
#include "core/ConnectionLost.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "forms/network/FirewallAndNAT.h"
#include "forms/network/FirewallAndNAT2.h"
#include "forms/network/FirewallRuleEditor.h"
#include "forms/network/FirewallTableEdit.h"
#include "forms/network/FirewallTables.h"
#include "forms/network/InterfaceInfo.h"
#include "forms/network/InterfacesView.h"
#include "forms/network/NetworkWrappers.h"
#include "forms/network/PingUtility.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include "common/VelmDateTimeUtils.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include <QFileInfo>
#include <QFileDialog>
#include <QRegularExpression>
#include "forms/network/RoutesView.h"
#include "forms/network/ServiceProtection.h"
#include "forms/network/SWRConsts.h"
#include "forms/network/VPNConfig.h"
#include "forms/network/VPNDefs.h"
#include "forms/network/VPNTunnels.h"
#include "common/IPDomainUtils.h"
#include "grid/VelmIPAddress.h"
#include "PopUpMenu.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VelmSpin.h"
#include "grid/kstrgrid.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Model.h"
#include "xrpc/XRPC_Server.h"
#include "SWR_Interfaces.h"
#include "core/DBMgrConnection.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Swr.h"
#include "sim/Velmsim.h"
#include "uilib/router/SWR_Exports.h"
#include "utc/UTCWrapper.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "../../central/CentralTestSupport.h"

namespace {

constexpr const char* kPassword = "Network-Test-Pw1";

::testing::Environment* const net_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

void compare(QWidget* w, const QString& name) {
  screenpicture::Settle(300);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

// The message boxes answered since the last call.
QString NewMessages() {
  static int seen = 0;
  const QStringList all = SuppressedMessages();
  const QString s = all.mid(seen).join(QLatin1Char('\n'));
  seen = int(all.size());
  return s;
}

// Clicks a cell in its middle, or a tab of a page control.
void ClickCell(QTableWidget* g, int row, int col) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, col)).center());
}

void ClickCell(VelmGrid::TKStringGrid* g, int row, int col) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, row).center());
}

void ClickTab(QTabWidget* t, int page) {
  QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(page).center());
  ASSERT_EQ(t->currentIndex(), page);
}

class NetworkWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(225u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_Login_Store& login = system->sim->login();
    ASSERT_TRUE(login.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(login.add_admin("viewer", kPassword, 3));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.225"), QStringLiteral("admin"), QLatin1String(kPassword)));
    RegisterNetworkWrappers();
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  void Relogin(const char* user) {
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.225"), QLatin1String(user), QLatin1String(kPassword)));
  }
  std::unique_ptr<Sim_Fixture> system;
};

// Runs a wrapper request on a window.
struct Request {
  explicit Request(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

TdlgInterfaceInfo* OpenInfo(const QString& ifname) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TdlgInterfaceInfo*>(w); d && d->IfaceName() == ifname) return d;
  return nullptr;
}

// ---- the router's own records, changed as the system itself would change them ----

// One interface record changed in place.
void ChangeRouterInterface(Sim_Swr& swr, const char* name, const std::function<void(SWR::IfInfo&)>& change) {
  Sim_Objects& o = swr.objects();
  std::lock_guard<std::mutex> g(o.lock());
  Sim_Owned<SWR::IfInfo> i(SWR::xdr_IfInfo);
  ASSERT_TRUE(o.get_record("if", name, SWR::xdr_IfInfo, &i.v)) << name;
  change(i.v);
  o.put_record("if", name, SWR::xdr_IfInfo, &i.v);
}

// The router gives an interface another router name; its display name stays.
void RenameRouterInterface(Sim_Swr& swr, const char* from, const char* to) {
  Sim_Objects& o = swr.objects();
  std::lock_guard<std::mutex> g(o.lock());
  Sim_Owned<SWR::IfInfo> i(SWR::xdr_IfInfo);
  ASSERT_TRUE(o.get_record("if", from, SWR::xdr_IfInfo, &i.v)) << from;
  char* const own = i.v.ifname;
  i.v.ifname = const_cast<char*>(to);
  o.put_record("if", to, SWR::xdr_IfInfo, &i.v);
  i.v.ifname = own;
  o.erase("if", from);
}

// A route of the router that came from elsewhere than this window.
void PutRouterRoute(Sim_Swr& swr, std::uint32_t prefix, std::uint8_t nml, std::uint32_t hop, SWR::IpRtOrigin origin,
                    bool editable) {
  Sim_Objects& o = swr.objects();
  std::lock_guard<std::mutex> g(o.lock());
  SWR::IpRouteInfo r{};
  r.prefix = prefix;
  r.nml = nml;
  r.next_hop = hop;
  r.metric = 1;
  r.state = SWR::IPRS_UP;
  r.ifname = const_cast<char*>("eth0");
  r.source = std::uint32_t(origin);
  r.editable = editable;
  o.put_record("route", "fixed " + std::to_string(prefix), SWR::xdr_IpRouteInfo, &r);
}

// Counts the broadcasts of one message that reach the program's windows.
class TBroadcastCounter : public QObject {
 public:
  explicit TBroadcastCounter(quint32 msg) : FMsg(msg) { qtvcl::MessageBus::RegisterWindow(this); }
  int Count() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return FCount;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == FMsg) ++FCount;
    return true;
  }

 private:
  quint32 FMsg;
  int FCount = 0;
};

// A click on a radio button's mark (the button is as wide as its group, its text is not).
void ClickRadioMark(QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2)); }

// Types an address into the four fields of an address box.
void TypeIP(VelmGrid::TCustomVelmIPAddress* e, const QString& dotted) {
  ASSERT_TRUE(e);
  const QStringList parts = dotted.split(QLatin1Char('.'));
  ASSERT_EQ(parts.size(), 4);
  for (int k = 0; k < 4; ++k) {
    QLineEdit* f = e->Field(k);
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, parts[k]);
  }
  ASSERT_EQ(e->Text(), dotted);
}

// The main window's frame for one test.
struct TFrameForTest {
  QMdiArea area;
  TFrameForTest() {
    area.resize(1000, 1000);
    area.show();
    qtvcl::MdiFrame::SetFrame(&area);
  }
  ~TFrameForTest() {
    qtvcl::MdiFrame::SetFrame(nullptr);
    area.closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <class T>
  QList<T*> Forms() const {
    QList<T*> out;
    for (QMdiSubWindow* s : area.subWindowList())
      if (auto* f = qobject_cast<T*>(s->widget())) out << f;
    return out;
  }
};


TEST_F(NetworkWindows, InterfacesListFollowsThePoller) {
  TfrmInterfacesView w;
  w.show();
  TCircuitsStateManager m;
  const int n = m.AnyStatesCount();
  ASSERT_GE(n, 4);
  ASSERT_EQ(w.IfGrid->rowCount(), n);
  EXPECT_EQ(w.GetIfGridColText(0, 0), QStringLiteral("Name"));
  EXPECT_EQ(w.GetIfGridColText(6, 0), QStringLiteral("Rx Load %"));
  EXPECT_EQ(w.GetIfGridColText(0, n + 1), QStringLiteral("-"));
  for (int r = 1; r <= n; ++r) {
    const char* name = m.AnyStates(r - 1).ifname;
    EXPECT_EQ(w.IfGrid->item(r - 1, 0)->text(), QString::fromUtf8(name));
    EXPECT_EQ(w.IfGrid->item(r - 1, 2)->text(), GetSpeedStr(m.AnyStates(r - 1).speed));
  }
  // Speeds come in units of 100 bit/s: the gigabit port reads as such.
  EXPECT_EQ(w.IfGrid->item(0, 0)->text(), QStringLiteral("eth0"));
  EXPECT_EQ(w.IfGrid->item(0, 2)->text(), QStringLiteral("1000 Mbps"));

  // The wrapper finds a row by a column's text; unknown columns and texts are not found.
  Request q(&w);
  EXPECT_TRUE(q("", QStringLiteral("Type"), QStringLiteral("Loop-back"))->UTCTableFind());
  EXPECT_EQ(w.GetIfGridColText(0, w.IfGrid->currentRow() + 1), QStringLiteral("lo"));
  EXPECT_EQ(w.GetIfGridColText(3, w.IfGrid->currentRow() + 1), QStringLiteral("Loop-back"));
  EXPECT_FALSE(q("", QStringLiteral("Colour"), QStringLiteral("lo"))->UTCTableFind());
  EXPECT_FALSE(q("", QStringLiteral("Name"), QStringLiteral("eth9"))->UTCTableFind());
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("eth1"))->UTCTableFind());
  w.aCallIfInfoForm->trigger();
  EXPECT_EQ(w.LastInfoRequest(), QStringLiteral("eth1"));
  TdlgInterfaceInfo* info = OpenInfo(QStringLiteral("eth1"));
  ASSERT_NE(info, nullptr);
  delete info;

  // A disabled interface shows up with the next snapshot.
  SWR_Disable_If("eth1");
  TCircuitsStateManager::Poll();
  QCoreApplication::processEvents();
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("eth1"))->UTCTableFind());
  EXPECT_EQ(w.IfGrid->item(w.IfGrid->currentRow(), 3)->text(), QStringLiteral("Disabled"));
  EXPECT_EQ(q("Close")->UTCCommand(), 0);
}

// Enter or Space, a double click and the pop-up open an interface's information, one window per
// interface; Space with Shift does not.
TEST_F(NetworkWindows, InterfacesOpenTheirInformationByKeysDoubleClickAndPopUp) {
  TfrmInterfacesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto rowOf = [&](const char* name) {
    for (int r = 0; r < w.IfGrid->rowCount(); ++r)
      if (w.IfGrid->item(r, 0) && w.IfGrid->item(r, 0)->text() == QLatin1String(name)) return r;
    return -1;
  };
  auto windowsOf = [](const QString& ifname) {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TdlgInterfaceInfo*>(t); d && d->IfaceName() == ifname) ++n;
    return n;
  };
  ClickCell(w.IfGrid, rowOf("eth0"), 0);
  QTest::keyClick(w.IfGrid, Qt::Key_Return);
  EXPECT_EQ(windowsOf(QStringLiteral("eth0")), 1);
  ClickCell(w.IfGrid, rowOf("eth1"), 0);
  QTest::keyClick(w.IfGrid, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(windowsOf(QStringLiteral("eth1")), 0);
  QTest::keyClick(w.IfGrid, Qt::Key_Space);
  EXPECT_EQ(windowsOf(QStringLiteral("eth1")), 1);
  ClickCell(w.IfGrid, rowOf("lo"), 0);
  QTest::mouseDClick(w.IfGrid->viewport(), Qt::LeftButton, {},
                     w.IfGrid->visualRect(w.IfGrid->model()->index(rowOf("lo"), 0)).center());
  EXPECT_EQ(windowsOf(QStringLiteral("lo")), 1);
  // A right click selects the row and offers its information.
  QStringList offered, names;
  bool popped = false;
  QTimer pop;
  pop.setSingleShot(true);
  QObject::connect(&pop, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) {
      pop.start(10);
      return;
    }
    popped = true;
    names << m->objectName();
    for (QAction* a : m->actions()) {
      offered << a->text();
      names << a->objectName();
      m->setActiveAction(a);
    }
    QTest::keyClick(m, Qt::Key_Return);
  });
  pop.start(0);
  const QPoint at = w.IfGrid->visualRect(w.IfGrid->model()->index(rowOf("ppp0"), 1)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, w.IfGrid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.IfGrid->viewport(), &right);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popped; }));
  EXPECT_EQ(offered, QStringList{QStringLiteral("Interface Information")});
  EXPECT_EQ(names, (QStringList{QStringLiteral("IfGridPopup"), QStringLiteral("InterfaceInformation1")}));
  EXPECT_EQ(w.IfGrid->currentRow(), rowOf("ppp0"));
  EXPECT_EQ(windowsOf(QStringLiteral("ppp0")), 1);
  for (const char* n : {"eth0", "eth1", "lo", "ppp0"}) delete OpenInfo(QLatin1String(n));
}

TEST_F(NetworkWindows, InterfaceInformationPagesAndCommands) {
  {
    TfrmInterfacesView list;
    Request q(&list);
    ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("eth0"))->UTCTableFind());
    list.aCallIfInfoForm->trigger();
  }
  TdlgInterfaceInfo* d = OpenInfo(QStringLiteral("eth0"));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  // No power control, no bridging, no line protocol: twelve rows on this system type.
  EXPECT_EQ(d->sgMain->RowCount(), 12);
  EXPECT_EQ(d->sgMain->Cells(0, d->sgMain->RowCount() - 1), QStringLiteral(" 802.1P Priority"));
  Request q(d);
  EXPECT_EQ(q("State")->UTCGet(), QStringLiteral("Up"));
  EXPECT_EQ(q("IPInfoListCount")->UTCGet(), QStringLiteral("1"));
  EXPECT_EQ(q("Password")->UTCGet(), QString());
  EXPECT_EQ(q("Colour")->UTCGet(), QStringLiteral("Error!!!"));
  EXPECT_TRUE(q("IPInfoGrid", QStringLiteral("IP"), QStringLiteral("192.168.1.10"))->UTCTableFind());
  EXPECT_EQ(q("IPInfoGrid", QStringLiteral("Subnet Mask"))->UTCTableGet(), QStringLiteral("255.255.255.0"));
  EXPECT_EQ(d->sgRouting->RowCount(), 3);
  EXPECT_EQ(d->sgRouting->Cells(0, 2), QStringLiteral("Tertiary"));
  EXPECT_TRUE(q("CountersGrid", QStringLiteral("Counter"), QStringLiteral(" Collisions"))->UTCTableFind());
  EXPECT_EQ(q("CountersGrid", QStringLiteral("Receive"))->UTCTableGet(), QStringLiteral("  "));
  EXPECT_FALSE(q("CountersGrid", QStringLiteral("Receive"), QStringLiteral("x"))->UTCTableSet());
  EXPECT_EQ(q("Counters")->UTCCommand(), 0);
  EXPECT_EQ(d->pcPages->currentWidget(), d->tshCounters);
  EXPECT_FALSE(d->pcPages->isTabVisible(3));  // no PPP
  ClickTab(d->pcPages, d->pcPages->indexOf(d->tshParameters));
  EXPECT_FALSE(d->btnClear->isEnabled());
  ClickTab(d->pcPages, d->pcPages->indexOf(d->tshCounters));
  EXPECT_TRUE(d->btnClear->isEnabled());
  EXPECT_FALSE(d->btnConfigCancel->isEnabled());
  // The counters grid: right-aligned numbers followed by two spaces, two spaces where a row has none.
  EXPECT_EQ(d->sgCounters->RowCount(), 8);
  EXPECT_EQ(d->sgCounters->Columns()->Items(1)->Alignment(), VelmGrid::TAlignment::taRightJustify);
  EXPECT_TRUE(d->sgCounters->Cells(1, 0).endsWith(QStringLiteral("  ")));
  EXPECT_EQ(d->sgCounters->Cells(2, 5), QStringLiteral("  "));
  ASSERT_TRUE(d->btnReset->isEnabled());
  NewMessages();
  QTest::mouseClick(d->btnReset, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Interface reset successfully")));
  QPointer<TdlgInterfaceInfo> closing(d);
  EXPECT_EQ(q("ApplyClose")->UTCCommand(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());

  // A serial PPP link shows its PPP page; the loop-back cannot be reset.
  auto ppp = std::make_unique<TdlgInterfaceInfo>();
  ppp->SetIfaceName(QStringLiteral("ppp0"));
  EXPECT_TRUE(ppp->pcPages->isTabVisible(3));
  EXPECT_EQ(ppp->sgPPPParams->Cells(1, 0), QStringLiteral("30"));
  EXPECT_EQ(ppp->sgPPPParams->Cells(1, 5), QString());
  auto lo = std::make_unique<TdlgInterfaceInfo>();
  lo->SetIfaceName(QStringLiteral("lo"));
  EXPECT_FALSE(lo->btnReset->isEnabled());
  EXPECT_FALSE(lo->btnConfigCancel->isEnabled());

  // An administrator who may only look cannot reset or clear.
  Relogin("viewer");
  TdlgInterfaceInfo v;
  v.SetIfaceName(QStringLiteral("eth0"));
  v.pcPages->setCurrentWidget(v.tshCounters);
  EXPECT_FALSE(v.btnClear->isEnabled());
  EXPECT_FALSE(v.btnReset->isEnabled());
}

// Fills the route editor as a test script would, through its wrapper, and clicks its OK button.
std::function<void(TfrmRouteEdit*)> FillRoute(const char* prefix, const char* mask, const char* metric, const char* hop) {
  return [=](TfrmRouteEdit* d) {
    Request q(d);
    EXPECT_TRUE(q("IPNetworkPrefix", QLatin1String(prefix))->UTCSet());
    EXPECT_TRUE(q("IPNetworkMax", QLatin1String(mask))->UTCSet());
    EXPECT_TRUE(q("RouteMetric", QLatin1String(metric))->UTCSet());
    EXPECT_TRUE(q("NextHopIP", QLatin1String(hop))->UTCSet());
    QTest::mouseClick(d->btOK, Qt::LeftButton);
  };
}

// After a modal dialog the window is the active one again (the offscreen platform does not
// give the activation back by itself); its key short cuts need it.
void ActiveAgain(QWidget& w) {
  w.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Answers the next route editor the window runs modally: act works on the open dialog; a dialog
// it leaves open is cancelled.
void AnswerRouteEditor(std::function<void(TfrmRouteEdit*)> act) {
  qtvcl::DialogRunner::PushScript([act](QDialog* dlg) {
    auto* d = qobject_cast<TfrmRouteEdit*>(dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return int(QDialog::Rejected);
    act(d);
    return d->isVisible() ? int(QDialog::Rejected) : d->result();
  });
}

int RouteRow(TfrmRoutesView& w, const char* prefix) {
  for (int r = 1; r <= int(w.RouteList().size()); ++r)
    if (w.GetRouteGridColText(0, r) == QLatin1String(prefix)) return r;
  return 0;
}

TEST_F(NetworkWindows, RouteAndInterfaceGridCaptionsAreBoldAndWhole) {
  TfrmRoutesView routes;
  routes.show();
  TfrmInterfacesView interfaces;
  interfaces.show();
  for (QTableWidget* g : {routes.StaticGrid, routes.ConnectedGrid, routes.ForwardingGrid, interfaces.IfGrid}) {
    QHeaderView* h = g->horizontalHeader();
    EXPECT_TRUE(h->font().bold());
    EXPECT_EQ(h->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // No caption is cut ("IP Network Prefix" lost its first letters, "Tx Load %" its last).
    const QFontMetrics fm(h->font());
    for (int c = 0; c < g->columnCount() - 1; ++c) {
      const QString caption = g->horizontalHeaderItem(c)->text();
      EXPECT_GT(g->columnWidth(c), fm.horizontalAdvance(caption)) << caption.toStdString();
    }
  }
}

// Insert, Enter and Delete on the static routes; a route another window deleted meanwhile is
// reported and the list read again.
TEST_F(NetworkWindows, RouteKeysAndARouteDeletedMeanwhile) {
  TfrmRoutesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ClickCell(w.StaticGrid, 0, 0);
  AnswerRouteEditor(FillRoute("10.60.0.0", "255.255.0.0", "5", "192.168.1.254"));
  QTest::keyClick(w.StaticGrid, Qt::Key_Insert);
  int row = RouteRow(w, "10.60.0.0");
  ASSERT_GT(row, 0);
  ActiveAgain(w);
  ClickCell(w.StaticGrid, row - 1, 0);
  AnswerRouteEditor(FillRoute("10.60.0.0", "255.255.0.0", "6", "192.168.1.254"));
  QTest::keyClick(w.StaticGrid, Qt::Key_Return);
  row = RouteRow(w, "10.60.0.0");
  ASSERT_GT(row, 0);
  EXPECT_EQ(w.GetRouteGridColText(3, row), QStringLiteral("6"));
  {
    TfrmRoutesView other;
    const int r = RouteRow(other, "10.60.0.0");
    ASSERT_GT(r, 0);
    other.StaticGrid->setCurrentCell(r - 1, 0);
    other.aDeleteExecute();
    ASSERT_EQ(RouteRow(other, "10.60.0.0"), 0);
  }
  ASSERT_EQ(RouteRow(w, "10.60.0.0"), row);  // still shown here
  ActiveAgain(w);
  ClickCell(w.StaticGrid, row - 1, 0);
  NewMessages();
  QTest::keyClick(w.StaticGrid, Qt::Key_Delete);
  const QString said = NewMessages();
  EXPECT_TRUE(said.contains(QStringLiteral("Could not delete IP routing record!\r\n"))) << said.toStdString();
  EXPECT_EQ(RouteRow(w, "10.60.0.0"), 0);
}

TEST_F(NetworkWindows, RoutesAddedChangedDeletedAndReadBack) {
  auto w = std::make_unique<TfrmRoutesView>();
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Routes"));
  ASSERT_EQ(w->RouteList().size(), 1u);  // the default route
  EXPECT_EQ(w->GetRouteGridColText(0, 1), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(w->GetRouteGridColText(4, 1), QStringLiteral("192.168.1.1"));
  EXPECT_EQ(w->GetRouteGridColText(0, 2), QStringLiteral("-"));
  EXPECT_FALSE(w->aEdit->isEnabled());  // no row chosen

  NewMessages();
  AnswerRouteEditor(FillRoute("10.20.0.0", "255.255.0.0", "7", "192.168.1.254"));
  w->aAddExecute();
  int row = RouteRow(*w, "10.20.0.0");
  ASSERT_GT(row, 0);
  EXPECT_EQ(w->GetRouteGridColText(1, row), QStringLiteral("255.255.0.0"));
  EXPECT_EQ(w->GetRouteGridColText(3, row), QStringLiteral("7"));
  const std::uint32_t savesAfterAdd = system->sim->swr().saves();
  EXPECT_GT(savesAfterAdd, 0u);

  // The same network with another metric: replaced.
  w->StaticGrid->setCurrentCell(row - 1, 0);
  AnswerRouteEditor(FillRoute("10.20.0.0", "255.255.0.0", "9", "192.168.1.254"));
  w->aEditExecute();
  row = RouteRow(*w, "10.20.0.0");
  ASSERT_GT(row, 0);
  EXPECT_EQ(w->GetRouteGridColText(3, row), QStringLiteral("9"));

  // Another network: the new route first, then the old one goes.
  w->StaticGrid->setCurrentCell(row - 1, 0);
  AnswerRouteEditor(FillRoute("10.30.0.0", "255.255.0.0", "9", "192.168.1.254"));
  w->aEditExecute();
  EXPECT_EQ(RouteRow(*w, "10.20.0.0"), 0);
  row = RouteRow(*w, "10.30.0.0");
  ASSERT_GT(row, 0);

  // A refused change (a next hop no interface reaches) keeps the old route, for both orders.
  for (const char* prefix : {"10.30.0.0", "10.40.0.0"}) {
    row = RouteRow(*w, "10.30.0.0");
    ASSERT_GT(row, 0);
    w->StaticGrid->setCurrentCell(row - 1, 0);
    AnswerRouteEditor(FillRoute(prefix, "255.255.0.0", "4", "172.31.9.9"));
    w->aEditExecute();
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("Could not update IP routing record!")));
    row = RouteRow(*w, "10.30.0.0");
    ASSERT_GT(row, 0) << prefix;
    EXPECT_EQ(w->GetRouteGridColText(3, row), QStringLiteral("9"));
    EXPECT_EQ(RouteRow(*w, "10.40.0.0"), 0);
  }

  // Out-of-range metrics keep the editor open.
  int asked = 0;
  AnswerRouteEditor([&](TfrmRouteEdit* d) {
    for (const char* m : {"0", "256", ""}) {
      d->edMetric->setText(QLatin1String(m));
      EXPECT_EQ(d->lbWarning->isVisibleTo(d), QLatin1String(m) == QLatin1String("0"));
      QTest::mouseClick(d->btOK, Qt::LeftButton);
      EXPECT_TRUE(d->isVisible()) << m;  // kept open
      EXPECT_EQ(d->result(), 0) << m;
      asked += NewMessages().contains(QStringLiteral("Metric should be a value between 1 and 255!"));
    }
  });
  w->aAddExecute();
  EXPECT_EQ(asked, 3);

  // A default route with a metric from 1 to 5 is asked about.
  NewMessages();
  AnswerRouteEditor(FillRoute("0.0.0.0", "0.0.0.0", "3", "192.168.1.2"));
  w->aAddExecute();
  EXPECT_TRUE(NewMessages().contains(QLatin1String(kDefaultRouteQuestion)));
  AnswerRouteEditor(FillRoute("10.50.0.0", "255.255.0.0", "3", "192.168.1.2"));
  w->aAddExecute();
  EXPECT_FALSE(NewMessages().contains(QLatin1String(kDefaultRouteQuestion)));

  // The wrapper finds the route and deletes it.
  Request q(w.get());
  ASSERT_TRUE(q("", QStringLiteral("IP Network Prefix"), QStringLiteral("10.50.0.0"))->UTCTableFind());
  EXPECT_EQ(q("Delete")->UTCCommand(), 0);
  EXPECT_EQ(RouteRow(*w, "10.50.0.0"), 0);

  // The connected table: no metric applies.
  w->pcRoute->setCurrentIndex(1);
  ASSERT_GE(w->RouteList().size(), 1u);
  EXPECT_EQ(w->GetRouteGridColText(3, 1), QStringLiteral("Not Applicable"));
  w->pcRoute->setCurrentIndex(0);

  // The filter asks for one network only.
  w->edFilterNetPrefix->SetText(QStringLiteral("10.30.0.0"));
  w->edFilterNetNML->SetNML(16);
  w->cbFilterEnabled->setChecked(true);
  EXPECT_EQ(w->CurNetPrefix(), 0x0A1E0000u);
  EXPECT_EQ(w->CurNetNML(), 16u);
  w->cbFilterEnabled->setChecked(false);
  EXPECT_EQ(w->CurNetPrefix(), 0u);
  w.reset();

  // A second administrator, who may only look, reads the routes back and cannot change them.
  Relogin("viewer");
  TfrmRoutesView v;
  EXPECT_EQ(v.windowTitle(), QStringLiteral("Routes (Read Only)"));
  row = RouteRow(v, "10.30.0.0");
  ASSERT_GT(row, 0);
  EXPECT_EQ(v.GetRouteGridColText(3, row), QStringLiteral("9"));
  v.StaticGrid->setCurrentCell(row - 1, 0);
  EXPECT_FALSE(v.aAdd->isEnabled());
  EXPECT_FALSE(v.aDelete->isEnabled());
  v.aDeleteExecute();
  EXPECT_GT(RouteRow(v, "10.30.0.0"), 0);
}

TEST_F(NetworkWindows, PingCountsRepliesAndLosses) {
  auto w = std::make_unique<TfrmPingUtility>();
  w->show();
  EXPECT_EQ(w->lbStats_Lost->text(), QStringLiteral("Lost = 0 (0 %loss)"));
  w->edAddress->setText(QStringLiteral("192.168.1.10"));
  w->edPingAttempts->SetValue(2);
  ASSERT_TRUE(w->btStart->isEnabled());
  w->btStart->click();
  EXPECT_TRUE(w->Active());
  EXPECT_FALSE(w->btExport->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !w->Active(); }, 15000));
  ASSERT_EQ(w->gLog->topLevelItemCount(), 2);
  EXPECT_EQ(w->gLog->topLevelItem(0)->text(1), QStringLiteral("bytes=32 time=0ms  TTL=128"));
  EXPECT_EQ(w->Stats_Received(), 2);
  EXPECT_TRUE(w->btExport->isEnabled());
  EXPECT_TRUE(w->lbIPAddress->isHidden());  // a dotted address is used as it stands
  // The time stamp keeps the seconds.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d")).match(w->gLog->topLevelItem(0)->text(0)).hasMatch())
      << w->gLog->topLevelItem(0)->text(0).toStdString();

  // A host the system does not reach: lost lines with the system's text. The restart hides the
  // statistics until its first line.
  w->edAddress->setText(QStringLiteral("10.99.0.1"));
  EXPECT_FALSE(w->lbStats_Sent->isHidden());
  w->btStart->click();
  for (QLabel* l : {w->lbStats_Sent, w->lbStats_Received, w->lbStats_Lost, w->lbStats_Minimum, w->lbStats_Maximum,
                    w->lbStats_Average})
    EXPECT_TRUE(l->isHidden());
  ASSERT_TRUE(WaitUntil([&] { return !w->Active(); }, 15000));
  EXPECT_FALSE(w->lbStats_Lost->isHidden());
  ASSERT_EQ(w->gLog->topLevelItemCount(), 2);  // the restart emptied the log
  EXPECT_EQ(w->Stats_Lost(), 2);
  EXPECT_EQ(w->lbStats_Lost->text(), QStringLiteral("Lost = 2 (100 %loss)"));
  EXPECT_FALSE(w->gLog->topLevelItem(0)->text(1).startsWith(QStringLiteral("bytes=")));
  EXPECT_FALSE(w->gLog->topLevelItem(0)->text(1).isEmpty());

  // The report.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ping.txt"));
  w->ExportToFile(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString report = QString::fromLocal8Bit(f.readAll());
  EXPECT_TRUE(report.startsWith(QStringLiteral("ping 10.99.0.1\r\nPinging 10.99.0.1 with 32 bytes of data:\r\n\r\nReply from 10.99.0.1: ")));
  EXPECT_TRUE(report.contains(QStringLiteral("Packets: Sent = 2, Received = 0, Lost = 2 (100% loss)\r\n")));

  // "Export...": the shared save dialog adds ".txt" to a name without one.
  {
    QString title;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      title = d->windowTitle();
      static_cast<QFileDialog*>(d)->selectFile(dir.filePath(QStringLiteral("saved")));
      return int(QDialog::Accepted);
    });
    w->btExport->click();
    qtvcl::DialogRunner::ClearScript();
    EXPECT_EQ(title, QStringLiteral("Save Ping Report"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("saved.txt"))));
  }

  // "By &IP" sends a host name as typed: the system resolves it.
  w->cbByIP->setChecked(true);
  w->edAddress->setText(QStringLiteral("localhost"));
  w->btStart->click();
  ASSERT_TRUE(WaitUntil([&] { return !w->Active(); }, 15000));
  EXPECT_EQ(w->Stats_Received(), 2) << w->gLog->topLevelItem(0)->text(1).toStdString();
  w->cbByIP->setChecked(false);

  // An address that is no host name cannot start.
  w->edAddress->setText(QStringLiteral("no such host"));
  EXPECT_FALSE(w->btStart->isEnabled());
  NewMessages();
  w->SetActive(true);
  EXPECT_FALSE(w->Active());
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Ping request could not find host no such host.")));

  // Stopping with a request in flight drops its result; closing with one in flight is safe.
  w->edAddress->setText(QStringLiteral("192.168.1.10"));
  w->btStart->click();
  w->tmDemoPingTimer();
  w->btStop->click();
  ASSERT_TRUE(WaitUntil([&] { return !w->RequestInFlight(); }, 15000));
  EXPECT_EQ(w->gLog->topLevelItemCount(), 0);
  w->btStart->click();
  w->tmDemoPingTimer();
  w.reset();
  screenpicture::Settle(500);  // the request left running finishes before the connection goes
}

TEST_F(NetworkWindows, PingStatistics) {
  TfrmPingUtility w;
  w.edAddress->setText(QStringLiteral("192.168.1.10"));
  w.edPingAttempts->SetValue(5);
  w.SetActive(true);
  const QDateTime now = QDateTime::currentDateTime();
  bool stop = false;
  w.Packet(now, 32, 12, 128, false, QString(), stop);
  EXPECT_EQ(w.Stats_Minimum(), 12);
  EXPECT_EQ(w.Stats_Maximum(), 12);
  EXPECT_EQ(w.Stats_Average(), 12);
  w.Packet(now, 32, 0, 0, true, QString(), stop);
  EXPECT_EQ(w.gLog->topLevelItem(1)->text(1), QStringLiteral("request time out"));
  w.Packet(now, 32, 20, 128, false, QString(), stop);
  w.Packet(now, 32, 0, 0, true, QStringLiteral("Invalid IP Address"), stop);
  EXPECT_FALSE(stop);
  w.Packet(now, 32, 5, 128, false, QString(), stop);
  EXPECT_TRUE(stop);
  EXPECT_FALSE(w.Active());
  EXPECT_EQ(w.Stats_Minimum(), 5);
  EXPECT_EQ(w.Stats_Maximum(), 20);
  EXPECT_EQ(w.Stats_Average(), 12);  // 37 / 3
  EXPECT_EQ(w.lbStats_Lost->text(), QStringLiteral("Lost = 2 (40 %loss)"));
  EXPECT_TRUE(w.GetReport().contains(QStringLiteral("Lost = 2 (40% loss)")));
  EXPECT_TRUE(w.GetReport().contains(QStringLiteral("Reply from 192.168.1.10: Invalid IP Address\r\n")));
  EXPECT_TRUE(w.btExport->isEnabled());
}

std::unique_ptr<TIfRuleRecord> PortRule(int port, SWR::FwActionCode action = SWR::FA_DROP) {
  auto r = std::make_unique<TIfRuleRecord>();
  r->Rule.action = action;
  r->Rule.proto_mode = SWR::FM_POSITIVE;
  r->Rule.proto = 6;
  r->Rule.dport_mode = SWR::FM_POSITIVE;
  r->Rule.dport_l = r->Rule.dport_h = std::uint16_t(port);
  return r;
}

TIfTableOfRulesRecord* FindTable(TCustomIfTableOfRulesList& l, const char* name) {
  for (int i = 0; i < l.Count(); ++i)
    if (l.Tables(i).Name == QLatin1String(name)) return &l.Tables(i);
  return nullptr;
}

void Choose(QComboBox* c, int data);

TEST_F(NetworkWindows, FirewallTablesWrittenInOrderAndReadBack) {
  TIfTableOfRulesList tables;
  tables.Velm_GetTables();
  ASSERT_NE(FindTable(tables.FTables(), "input"), nullptr);
  EXPECT_EQ(tables.SNATTables().Count(), 0);

  // A new filter table with two rules, a source-NAT table, and one added and dropped again.
  auto web = std::make_unique<TIfTableOfRulesRecord>();
  web->Name = QStringLiteral("web");
  web->IsNew = true;
  web->Rules().Add(PortRule(80));
  web->Rules().Add(PortRule(443));
  // An address left in a "don't care" condition is no part of the rule: the system takes it.
  auto loose = PortRule(8080);
  loose->Rule.src_mode = SWR::FM_DONT_CARE;
  loose->Rule.src_addr = 0x0A000005u;  // 10.0.0.5 under a /8
  loose->Rule.src_nml = 8;
  web->Rules().Add(std::move(loose));
  tables.AddNewTableRecord(std::move(web), SWR::FT_FILTER);
  EXPECT_FALSE(tables.CheckForDuplicateRecords(QStringLiteral("web"), nullptr, SWR::FT_FILTER));
  EXPECT_TRUE(tables.CheckForDuplicateRecords(QStringLiteral("Web"), nullptr, SWR::FT_FILTER));
  EXPECT_TRUE(tables.CheckForDuplicateRecords(QStringLiteral("web"), nullptr, SWR::FT_SRC_NAT));
  EXPECT_TRUE(tables.CheckForDuplicateRecords(QStringLiteral("web"), FindTable(tables.FTables(), "web"), SWR::FT_FILTER));
  auto masq = std::make_unique<TIfTableOfRulesRecord>();
  masq->Name = QStringLiteral("masq");
  masq->TableType = SWR::FT_SRC_NAT;
  masq->IsNew = true;
  masq->Rules().Add(std::make_unique<TIfRuleRecord>());
  masq->Rules().Rules(0).Rule.action = SWR::FA_MASQUERADE;
  tables.AddNewTableRecord(std::move(masq), SWR::FT_SRC_NAT);
  // A map rule whose low address the editor left at 0.0.0.0 (it checks no map address).
  TfrmFirewallRuleEditor mapEditor;
  mapEditor.SetIsDNATRule(true);
  mapEditor.LoadRule();
  Choose(mapEditor.cbAction, SWR::FA_MAP);
  mapEditor.FireWallMapActionFrame->edLowIP->SetText(QStringLiteral("0.0.0.0"));
  mapEditor.btOKClick();
  ASSERT_EQ(mapEditor.result(), int(mrOk));
  ASSERT_EQ(std::uint32_t(mapEditor.RuleEdited().Rule.nat_addr_l), 0u);
  auto portal = std::make_unique<TIfTableOfRulesRecord>();
  portal->Name = QStringLiteral("portal");
  portal->TableType = SWR::FT_DST_NAT;
  portal->IsNew = true;
  auto mapped = std::make_unique<TIfRuleRecord>();
  mapEditor.RuleEdited().CopyTo(*mapped);
  portal->Rules().Add(std::move(mapped));
  tables.AddNewTableRecord(std::move(portal), SWR::FT_DST_NAT);
  auto gone = std::make_unique<TIfTableOfRulesRecord>();
  gone->Name = QStringLiteral("gone");
  gone->IsNew = gone->IsDeleted = true;
  tables.AddNewTableRecord(std::move(gone), SWR::FT_FILTER);
  NewMessages();
  ASSERT_TRUE(tables.Velm_SetTables()) << NewMessages().toStdString();
  EXPECT_EQ(FindTable(tables.FTables(), "gone"), nullptr);
  EXPECT_FALSE(FindTable(tables.FTables(), "web")->NeedsToSave());

  // The web table assigned to eth0 as a filter, masq as its source NAT.
  TCircuitsStateManager states;
  TTablesToIfList assign;
  assign.Velm_GetTablesToIf(states);
  TTablesToIfRecord* eth0 = assign.FindRecordByIfName(QStringLiteral("ETH0"));
  ASSERT_NE(eth0, nullptr);
  eth0->Filters << QStringLiteral("web");
  eth0->OutIfs << QString();
  eth0->SNAT = QStringLiteral("masq");
  eth0->IsModified = true;
  ASSERT_TRUE(assign.Velm_SetTablesToIf());
  EXPECT_FALSE(eth0->IsModified);

  // A second administrator reads the same.
  Relogin("viewer");
  TIfTableOfRulesList back;
  back.Velm_GetTables();
  TIfTableOfRulesRecord* w = FindTable(back.FTables(), "web");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Rules().Count(), 3);
  EXPECT_EQ(w->Rules().Rules(1).GetTextDescription(), QStringLiteral("Drop if Prot Matches TCP, Matches DPort=443"));
  EXPECT_EQ(int(w->Rules().Rules(2).Rule.dport_l), 8080);
  EXPECT_NE(FindTable(back.SNATTables(), "masq"), nullptr);
  TIfTableOfRulesRecord* p = FindTable(back.DNATTables(), "portal");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Rules().Count(), 1);
  EXPECT_EQ(int(p->Rules().Rules(0).Rule.action), int(SWR::FA_MAP));
  EXPECT_EQ(std::uint32_t(p->Rules().Rules(0).Rule.nat_addr_h), 0xC0A800FFu);  // 192.168.0.255
  TTablesToIfList assigned;
  assigned.Velm_GetTablesToIf(states);
  TTablesToIfRecord* e = assigned.FindRecordByIfName(QStringLiteral("eth0"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Filters, QStringList{QStringLiteral("web")});
  EXPECT_EQ(e->SNAT, QStringLiteral("masq"));
  // Counters of the stored table reach the edited copy while its rules stay the same.
  TIfTableOfRulesRecord edited;
  w->CopyTo(edited);
  w->RefreshStats();
  edited.OrgTable = w;
  edited.AssignStatIndexes(*w);
  EXPECT_EQ(edited.TextDescription_And_StatsText_OfRule(0),
            QStringLiteral("Drop if Prot Matches TCP, Matches DPort=80, Statistics (Packets: 0; Bytes: 0)"));
  edited.Rules().Rules(0).Rule.limit = 9;
  edited.AssignStatIndexes(*w);
  EXPECT_EQ(edited.StatsTextOfRule(0), QString());
}

TEST_F(NetworkWindows, FirewallFailuresAreReportedAndNotRetriedForever) {
  TIfTableOfRulesList tables;
  tables.Velm_GetTables();
  // A refused rule: its row and the system's text.
  TIfTableOfRulesRecord* input = FindTable(tables.FTables(), "input");
  ASSERT_NE(input, nullptr);
  input->Rules().Add(PortRule(25));
  input->Rules().Add(PortRule(25));  // a repeated rule
  input->RuleListIsModified = true;
  NewMessages();
  EXPECT_FALSE(tables.Velm_SetTables());
  EXPECT_TRUE(NewMessages().contains(
      QStringLiteral("Could not save rules for table \"input\"!\r\nError in row 2: \"Malformed or incorrect Firewall/NAT rule\"")));
  input->Rules().Delete(1);

  // A table added on the system before a later failure is not added again on the next Apply.
  auto fresh = std::make_unique<TIfTableOfRulesRecord>();
  fresh->Name = QStringLiteral("fresh");
  fresh->IsNew = true;
  fresh->Rules().Add(PortRule(8080));
  tables.AddNewTableRecord(std::move(fresh), SWR::FT_FILTER);
  auto bad = std::make_unique<TIfTableOfRulesRecord>();
  bad->Name = QStringLiteral("bad name!");
  bad->TableType = SWR::FT_SRC_NAT;
  bad->IsNew = true;
  tables.AddNewTableRecord(std::move(bad), SWR::FT_SRC_NAT);
  NewMessages();
  EXPECT_FALSE(tables.Velm_SetTables());
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Could not save changes to Interface structure!")));
  tables.SNATTables().Delete(tables.SNATTables().Count() - 1);
  EXPECT_TRUE(tables.Velm_SetTables());
  TIfTableOfRulesList back;
  back.Velm_GetTables();
  TIfTableOfRulesRecord* f = FindTable(back.FTables(), "fresh");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Rules().Count(), 1);
  EXPECT_EQ(FindTable(back.FTables(), "input")->Rules().Count(), 1);

  // An unknown filter table on an interface names the step that failed.
  TCircuitsStateManager states;
  TTablesToIfList assign;
  assign.Velm_GetTablesToIf(states);
  TTablesToIfRecord* eth0 = assign.FindRecordByIfName(QStringLiteral("eth0"));
  ASSERT_NE(eth0, nullptr);
  eth0->Filters << QStringLiteral("nosuch");
  eth0->OutIfs << QString();
  eth0->IsModified = true;
  NewMessages();
  EXPECT_FALSE(assign.Velm_SetTablesToIf());
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Could not save Firewall tables for interface \"eth0\"!")));
  EXPECT_TRUE(eth0->IsModified);
}

// One rule on eth0 for any source: SIP (11) permitted, HTTPS (13) as given.
struct SvcPrtData {
  explicit SvcPrtData(SWR::SvcPrt_State third) {
    svcs[0] = {11, SWR::SVCPRT_STATE_ALLOW};
    svcs[1] = {13, third};
    rule.if_name = const_cast<char*>("eth0");
    rule.dst_addr = const_cast<char*>("");
    rule.src_network_name = const_cast<char*>("any");
    rule.src_network = const_cast<char*>("");
    rule.src_netmask = const_cast<char*>("");
    rule.svc_list = {2, svcs};
    subnet.subnet = const_cast<char*>("0.0.0.0/0");
    net.name = const_cast<char*>("any");
    net.subnet_list = {1, &subnet};
    data.int_list = {1, &rule};
    data.net_list = {1, &net};
  }
  SWR::t_svcprt_svc svcs[2]{};
  SWR::t_svcprt_int_list rule{};
  SWR::t_svcprt_subnet subnet{};
  SWR::t_svcprt_net net{};
  SWR::t_svcprt_data_list data{};
};

// The state of HTTPS (13) on eth0 in the rules in force, as the logged-in administrator reads them.
int ThirdServiceState() {
  SWR::t_svcprt_data_list d{};
  SWR_Get_Svc_Prt_Data(&d);
  int state = -1;
  for (std::uint32_t i = 0; i < d.int_list.len; ++i)
    for (std::uint32_t j = 0; j < d.int_list.val[i].svc_list.len; ++j)
      if (d.int_list.val[i].svc_list.val[j].id == 13 && std::strcmp(d.int_list.val[i].if_name, "eth0") == 0) state = d.int_list.val[i].svc_list.val[j].state;
  SWR::t_svcprt_data_list_Free(&d);
  return state;
}

TEST_F(NetworkWindows, ServiceProtectionTrialCommitsOnlyWhatKeepsTheConnection) {
  Sim_Swr& swr = system->sim->swr();
  swr.set_service_protection_trial_timeout(400);
  QString message;
  SvcPrtData keeps(SWR::SVCPRT_STATE_DROP);
  ASSERT_EQ(Velm_ApplySvcPrtData(keeps.data, &message), TSvcPrtApply::Committed) << message.toStdString();
  EXPECT_FALSE(swr.service_protection_trial());
  Relogin("viewer");  // a second administrator reads the committed rules
  EXPECT_EQ(ThirdServiceState(), int(SWR::SVCPRT_STATE_DROP));

  // Rules that shut the sender out: no commit, and the system goes back by itself. (The lost
  // connection's window stays away: the test logs in again itself.)
  Relogin("admin");
  SetIgnoreLostConnection(true);
  swr.set_service_protection_cuts_caller(true);
  SvcPrtData cuts(SWR::SVCPRT_STATE_ALLOW);
  EXPECT_EQ(Velm_ApplySvcPrtData(cuts.data, &message), TSvcPrtApply::NotConfirmed);
  EXPECT_EQ(message, kSvcPrtRevertedText);
  screenpicture::Settle(300);  // the report of the lost connection arrives and is ignored
  SetIgnoreLostConnection(false);
  swr.set_service_protection_cuts_caller(false);
  EXPECT_TRUE(WaitUntil([&] { return !swr.service_protection_trial(); }, 5000));
  EXPECT_EQ(swr.service_protection_reverts(), 1u);
  Relogin("viewer");
  EXPECT_EQ(ThirdServiceState(), int(SWR::SVCPRT_STATE_DROP));

  // Data the system refuses starts no trial.
  Relogin("admin");
  SvcPrtData bad(SWR::SVCPRT_STATE_ALLOW);
  bad.rule.if_name = const_cast<char*>("eth9");
  EXPECT_EQ(Velm_ApplySvcPrtData(bad.data, &message), TSvcPrtApply::Refused);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_FALSE(swr.service_protection_trial());

  // A trial whose connection goes before the commit is dropped with it.
  swr.set_service_protection_trial_timeout(60000);
  SvcPrtData pending(SWR::SVCPRT_STATE_ALLOW);
  SWR::t_svcprt_data_result r{};
  SWR_Set_Svc_Prt_Data(&r, &pending.data);
  ASSERT_NE(r.hash, 0u);
  SWR_Start_Trial_Svc_Prt_Data(r.hash);
  SWR_Ping();  // the trial's start is one-way: an answered request after it means it was handled
  ASSERT_TRUE(swr.service_protection_trial());
  disconnect_from_velm();
  EXPECT_TRUE(WaitUntil([&] { return !swr.service_protection_trial(); }, 5000));
  EXPECT_EQ(swr.service_protection_reverts(), 2u);
  Relogin("viewer");
  EXPECT_EQ(ThirdServiceState(), int(SWR::SVCPRT_STATE_DROP));
}


// ---- the "Service Protection" window ----

// The grid's data row of a service or field id (the sim's table: 0-5 fields, 10 Administration,
// 11 SIP, 12 RTP following SIP, 13 HTTPS, 14 SSH).
int Row(const TfrmFirewallandnat& w, int id) { return w.GetRowIndexByServiceId(id); }
int Cols(const TfrmFirewallandnat& w) { return w.sgFirewall->VisibleColumns().Count(); }

// The states of the rules in force by interface, as the logged-in administrator reads them.
std::vector<std::pair<std::string, std::map<int, int>>> RulesInForce() {
  SWR::t_svcprt_data_list d{};
  SWR_Get_Svc_Prt_Data(&d);
  std::vector<std::pair<std::string, std::map<int, int>>> out;
  for (std::uint32_t i = 0; i < d.int_list.len; ++i) {
    std::map<int, int> states;
    for (std::uint32_t j = 0; j < d.int_list.val[i].svc_list.len; ++j)
      states[d.int_list.val[i].svc_list.val[j].id] = d.int_list.val[i].svc_list.val[j].state;
    out.emplace_back(std::string(d.int_list.val[i].if_name), states);
  }
  SWR::t_svcprt_data_list_Free(&d);
  return out;
}

// Puts service `id` on interface `ifName` into `state` in the rules in force (set, trial, commit).
void PutRuleState(const char* ifName, int id, SWR::SvcPrt_State state) {
  SWR::t_svcprt_data_list d{};
  SWR_Get_Svc_Prt_Data(&d);
  for (std::uint32_t i = 0; i < d.int_list.len; ++i)
    for (std::uint32_t j = 0; j < d.int_list.val[i].svc_list.len; ++j)
      if (std::strcmp(d.int_list.val[i].if_name, ifName) == 0 && d.int_list.val[i].svc_list.val[j].id == id)
        d.int_list.val[i].svc_list.val[j].state = state;
  SWR::t_svcprt_data_result r{};
  SWR_Set_Svc_Prt_Data(&r, &d);
  SWR::t_svcprt_data_list_Free(&d);
  ASSERT_EQ(r.err, SWR::SVCPRT_OK);
  SWR_Start_Trial_Svc_Prt_Data(r.hash);
  SWR_Commit_Svc_Prt_Data(r.hash);
}

// The window as the user has it: shown, laid out and exposed.
void Show(TfrmFirewallandnat& w) {
  w.resize(720, 440);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// A left click on a cell: pressed at the picture in its middle or `dx` pixels off it, released
// there or over the cell of column `releaseCol`.
void ClickCell(TfrmFirewallandnat& w, int col, int row, int dx = 0, int releaseCol = -1) {
  VelmGrid::TVelmStringGrid* g = w.sgFirewall;
  const QRect r = g->CellRect(col, row);
  const QPoint at(r.left() + r.width() / 2 + dx, r.center().y());
  const QPoint up = releaseCol < 0 ? at : QPoint(g->CellRect(releaseCol, row).center().x(), at.y());
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, up);
}

// A double click on the picture of a cell, as the platform delivers it: a click, then a press
// that is a double click, and its release.
void DoubleClickCell(TfrmFirewallandnat& w, int col, int row) {
  VelmGrid::TVelmStringGrid* g = w.sgFirewall;
  const QRect r = g->CellRect(col, row);
  const QPoint at(r.left() + r.width() / 2, r.center().y());
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
}

// Makes a cell current by a click beside its picture.
void SelectCell(TfrmFirewallandnat& w, int col, int row) { ClickCell(w, col, row, w.sgFirewall->CellRect(col, row).width() / 2 - 3); }

// Right-clicks a cell and picks `pick` (nothing when empty) from the pop-up; the entries offered.
QStringList GridMenu(TfrmFirewallandnat& w, int col, int row, const QString& pick) {
  VelmGrid::TVelmStringGrid* g = w.sgFirewall;
  const QPoint at = g->CellRect(col, row).center();
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
  return PopUpAndPick(g->viewport(), at, pick);
}

// Pixels of a cell as drawn in the colour of the permit (green) or deny (red) picture.
int PicturePixels(TfrmFirewallandnat& w, int col, int row, bool permit) {
  const QImage shot = w.sgFirewall->viewport()->grab().toImage();
  const QRect r = w.sgFirewall->CellRect(col, row);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (permit ? (c.green() > 130 && c.red() < 90 && c.blue() < 90) : (c.red() > 170 && c.green() < 80 && c.blue() < 80)) ++n;
    }
  return n;
}

// The background of a cell: a pixel of its top-left corner.
QColor CellBackground(TfrmFirewallandnat& w, int col, int row) {
  const QImage shot = w.sgFirewall->viewport()->grab().toImage();
  return shot.pixelColor(w.sgFirewall->CellRect(col, row).topLeft() + QPoint(2, 2));
}

TEST_F(NetworkWindows, ServiceProtectionGridLoadsWithDependencies) {
  TfrmFirewallandnat w;
  Show(w);
  // Fields and services get rows; the hidden mark and the title row do not. Each row's data is
  // its definition.
  ASSERT_EQ(w.sgFirewall->RowCount(), 10);
  EXPECT_EQ(w.CellText(0, 0), QStringLiteral("Destination Address"));
  EXPECT_EQ(w.CellText(0, Row(w, 12)), QStringLiteral("RTP"));
  EXPECT_EQ(w.RowDefinition(Row(w, 13))->id, 13);
  EXPECT_EQ(Row(w, 6), -1);
  EXPECT_EQ(Row(w, 7), -1);
  // Titles (fixed), the system column (no data), one column per interface rule bound to it; the
  // header row is hidden.
  ASSERT_EQ(Cols(w), 4);
  EXPECT_EQ(w.sgFirewall->FixedCols(), 1);
  EXPECT_EQ(w.sgFirewall->RowHeights(0), 0);
  EXPECT_EQ(w.sgFirewall->VisibleColumns().Items(1)->Data, nullptr);
  EXPECT_EQ(w.sgFirewall->VisibleColumns().Items(2)->Data, &w.DataList().int_list.val[0]);
  EXPECT_EQ(w.sgFirewall->VisibleColumns().Items(3)->Data, &w.DataList().int_list.val[1]);
  EXPECT_EQ(w.CellText(1, Row(w, 0)), GetVelmIP());
  EXPECT_TRUE(w.CellReadOnly(1, Row(w, 11)));
  EXPECT_FALSE(w.IsServiceTypeCell(0, Row(w, 11)));
  EXPECT_EQ(w.CellText(2, Row(w, 1)), QStringLiteral("eth0"));
  EXPECT_EQ(w.CellText(3, Row(w, 1)), QStringLiteral("eth1"));
  EXPECT_EQ(w.CellText(2, Row(w, 2)), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(w.CellText(2, Row(w, 5)), QString());  // network names only on types 8 and 9
  EXPECT_TRUE(w.sgFirewall->isEnabled());
  // Every column as wide as its widest text and 40 pixels (the titles are drawn bold).
  QFont bold = w.sgFirewall->font();
  bold.setBold(true);
  for (int c = 0; c < Cols(w); ++c) {
    const QFontMetrics fm(c == 0 ? bold : w.sgFirewall->font());
    int widest = 0;
    for (int r = 0; r < w.sgFirewall->RowCount(); ++r) widest = std::max(widest, fm.horizontalAdvance(w.CellText(c, r)));
    EXPECT_EQ(w.sgFirewall->VisibleColumns().Items(c)->Width(), widest + 40) << c;
  }

  // RTP follows SIP: permitted and locked where SIP is permitted (eth0), free where it is not.
  EXPECT_EQ(w.CellState(2, Row(w, 12)), int(SWR::SVCPRT_STATE_ALLOW));
  EXPECT_TRUE(w.CellReadOnly(2, Row(w, 12)));
  EXPECT_EQ(w.CellText(2, Row(w, 12)), QStringLiteral("Allow"));
  EXPECT_EQ(w.CellState(3, Row(w, 12)), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_FALSE(w.CellReadOnly(3, Row(w, 12)));

  // Permitting SIP on eth1 permits and locks RTP there; denying it again frees RTP, still permitted.
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
  ClickCell(w, 3, Row(w, 11));
  EXPECT_EQ(w.CellState(3, Row(w, 11)), int(SWR::SVCPRT_STATE_ALLOW));
  EXPECT_EQ(w.CellState(3, Row(w, 12)), int(SWR::SVCPRT_STATE_ALLOW));
  EXPECT_TRUE(w.CellReadOnly(3, Row(w, 12)));
  ClickCell(w, 3, Row(w, 12));  // locked: no change
  EXPECT_EQ(w.CellState(3, Row(w, 12)), int(SWR::SVCPRT_STATE_ALLOW));
  ClickCell(w, 3, Row(w, 11));
  EXPECT_EQ(w.CellState(3, Row(w, 11)), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_FALSE(w.CellReadOnly(3, Row(w, 12)));
  EXPECT_EQ(w.CellState(3, Row(w, 12)), int(SWR::SVCPRT_STATE_ALLOW));
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btOK->isEnabled());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
  // Field rows, the system column and the titles do not toggle.
  for (auto [col, id] : {std::pair{2, 1}, std::pair{1, 11}, std::pair{0, 11}, std::pair{1, 13}}) {
    const QString before = w.CellText(col, Row(w, id));
    const int state = w.CellState(col, Row(w, id));
    ClickCell(w, col, Row(w, id));
    EXPECT_EQ(w.CellText(col, Row(w, id)), before) << col << " " << id;
    EXPECT_EQ(w.CellState(col, Row(w, id)), state) << col << " " << id;
  }
  // The working copy holds what the grid shows.
  const SWR::t_svcprt_int_list& eth1 = w.DataList().int_list.val[1];
  for (std::uint32_t j = 0; j < eth1.svc_list.len; ++j)
    EXPECT_EQ(int(eth1.svc_list.val[j].state), w.CellState(3, Row(w, eth1.svc_list.val[j].id)));
}

TEST_F(NetworkWindows, ServiceProtectionReadErrorKeepsWhatWasBuilt) {
  Sim_Swr& swr = system->sim->swr();
  SetIgnoreLostConnection(true);
  swr.set_service_protection_cuts_caller(true);
  // A trial started on this connection shuts it out of the data read (states and table still read).
  SWR::t_svcprt_data_list d{};
  SWR_Get_Svc_Prt_Data(&d);
  SWR::t_svcprt_data_result r{};
  SWR_Set_Svc_Prt_Data(&r, &d);
  SWR::t_svcprt_data_list_Free(&d);
  ASSERT_EQ(r.err, SWR::SVCPRT_OK);
  SWR_Start_Trial_Svc_Prt_Data(r.hash);
  NewMessages();
  {
    TfrmFirewallandnat w;
    Show(w);
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("Error occured while reading interface info\r\nErorr:\"")));
    // The titles stay; no system or rule column; one column leaves the grid disabled.
    EXPECT_EQ(w.sgFirewall->RowCount(), 10);
    EXPECT_EQ(w.CellText(0, Row(w, 13)), QStringLiteral("HTTPS"));
    EXPECT_EQ(Cols(w), 1);
    EXPECT_FALSE(w.sgFirewall->isEnabled());
    EXPECT_FALSE(w.IsModified());
  }
  swr.set_service_protection_cuts_caller(false);
  SetIgnoreLostConnection(false);
}

TEST_F(NetworkWindows, ServiceProtectionCellsShowTheirPictureAndLock) {
  TfrmFirewallandnat w;
  Show(w);
  screenpicture::Settle(50);
  const int sip = Row(w, 11), rtp = Row(w, 12);
  // eth0: SIP permitted; eth1: SIP denied.
  EXPECT_GT(PicturePixels(w, 2, sip, true), 20);
  EXPECT_EQ(PicturePixels(w, 2, sip, false), 0);
  EXPECT_GT(PicturePixels(w, 3, sip, false), 20);
  EXPECT_EQ(PicturePixels(w, 3, sip, true), 0);
  // Locked cells and the system column on the button face, free cells white, titles on the face.
  EXPECT_EQ(CellBackground(w, 2, rtp), QColor::fromRgb(VelmGrid::clBtnFace));
  EXPECT_EQ(CellBackground(w, 3, rtp), QColor(Qt::white));
  EXPECT_EQ(CellBackground(w, 1, sip), QColor::fromRgb(VelmGrid::clBtnFace));
  EXPECT_EQ(CellBackground(w, 0, sip), QColor::fromRgb(VelmGrid::clBtnFace));
  // A click repaints the cell with the other picture.
  ClickCell(w, 3, sip);
  EXPECT_GT(PicturePixels(w, 3, sip, true), 20);
  EXPECT_EQ(PicturePixels(w, 3, sip, false), 0);
  EXPECT_EQ(CellBackground(w, 3, rtp), QColor::fromRgb(VelmGrid::clBtnFace));  // RTP locked with it
}

TEST_F(NetworkWindows, ServiceProtectionRejectAndReturnCellsShowNoPictureAndStay) {
  PutRuleState("eth0", 13, SWR::SVCPRT_STATE_REJECT);
  PutRuleState("eth0", 14, SWR::SVCPRT_STATE_RETURN);
  TfrmFirewallandnat w;
  Show(w);
  screenpicture::Settle(50);
  for (int id : {13, 14}) {
    EXPECT_EQ(PicturePixels(w, 2, Row(w, id), true), 0) << id;
    EXPECT_EQ(PicturePixels(w, 2, Row(w, id), false), 0) << id;
    const int before = w.CellState(2, Row(w, id));
    ClickCell(w, 2, Row(w, id));
    EXPECT_EQ(w.CellState(2, Row(w, id)), before) << id;
    QTest::keyClick(w.sgFirewall, Qt::Key_Space);  // the cell is current now
    EXPECT_EQ(w.CellState(2, Row(w, id)), before) << id;
  }
  EXPECT_EQ(w.CellState(2, Row(w, 13)), int(SWR::SVCPRT_STATE_REJECT));
  EXPECT_FALSE(w.IsModified());
}

TEST_F(NetworkWindows, ServiceProtectionMouseAndKeyboard) {
  TfrmFirewallandnat w;
  Show(w);
  const int https = Row(w, 13);
  ASSERT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_ALLOW));
  ClickCell(w, 2, https);  // on the picture
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  ClickCell(w, 2, https, w.sgFirewall->CellRect(2, https).width() / 2 - 3);  // beside it
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  ClickCell(w, 2, https, -9);  // just left of the picture's band
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  ClickCell(w, 2, https, 0, 3);  // pressed on one cell, released on another
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_EQ(w.CellState(3, https), int(SWR::SVCPRT_STATE_ALLOW));
  // A double click: its first click toggles, the double click itself changes nothing more.
  DoubleClickCell(w, 2, https);
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_ALLOW));
  // The right button changes nothing.
  const QPoint mid = w.sgFirewall->CellRect(2, https).center();
  QTest::mousePress(w.sgFirewall->viewport(), Qt::RightButton, {}, mid);
  QTest::mouseRelease(w.sgFirewall->viewport(), Qt::RightButton, {}, mid);
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_ALLOW));
  // The space key toggles the current cell, wherever the arrow keys took it.
  SelectCell(w, 2, https);
  ASSERT_EQ(w.sgFirewall->Col(), 2);
  ASSERT_EQ(w.sgFirewall->Row(), https);
  QTest::keyClick(w.sgFirewall, Qt::Key_Space);
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  QTest::keyClick(w.sgFirewall, Qt::Key_Right);
  QTest::keyClick(w.sgFirewall, Qt::Key_Space);
  EXPECT_EQ(w.CellState(3, https), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_EQ(w.CellState(2, https), int(SWR::SVCPRT_STATE_DROP));
  // Other characters change nothing.
  QTest::keyClick(w.sgFirewall, Qt::Key_A);
  EXPECT_EQ(w.CellState(3, https), int(SWR::SVCPRT_STATE_DROP));
}

TEST_F(NetworkWindows, ServiceProtectionFirstRowsTakeClicksAtTheirTop) {
  // The hidden header row takes no clicks: a press in the top pixels of the first rows selects
  // the cell there.
  TfrmFirewallandnat w;
  Show(w);
  VelmGrid::TVelmStringGrid* g = w.sgFirewall;
  for (int row : {0, 1}) {
    for (int col : {2, 3}) {
      SelectCell(w, 1, 5);
      ASSERT_EQ(g->Row(), 5);
      const QRect r = g->CellRect(col, row);
      const QPoint at(r.left() + 3, r.top() + 1);
      QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
      EXPECT_EQ(g->Row(), row) << col << "," << row;
      EXPECT_EQ(g->Col(), col) << col << "," << row;
    }
  }
  // The column so chosen is the one the pop-up moves.
  SelectCell(w, 1, 5);
  const QRect r = g->CellRect(3, 0);
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 3, r.top() + 2));
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 3, r.top() + 2));
  const QPoint menuAt = g->CellRect(3, 0).center();
  EXPECT_EQ(PopUpAndPick(g->viewport(), menuAt, QString()),
            QStringList({QStringLiteral("Move &Left"), QStringLiteral("Move &Right (off)")}));
  EXPECT_FALSE(w.IsModified());
}

TEST_F(NetworkWindows, ServiceProtectionKeepsTheCurrentCellOverARefreshAndAnApply) {
  TfrmFirewallandnat w;
  Show(w);
  const int https = Row(w, 13);
  ClickCell(w, 3, https);  // toggles eth1's HTTPS and makes the cell current
  ASSERT_EQ(w.sgFirewall->Row(), https);
  ASSERT_TRUE(w.IsModified());
  QTest::mouseClick(w.btOK, Qt::LeftButton);  // apply: the grid is read again
  ASSERT_FALSE(w.IsModified());
  EXPECT_EQ(w.sgFirewall->Row(), https);
  EXPECT_EQ(w.sgFirewall->Col(), 3);
  QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
  EXPECT_EQ(w.sgFirewall->Row(), https);
  EXPECT_EQ(w.sgFirewall->Col(), 3);
}

TEST_F(NetworkWindows, ServiceProtectionApplyCommitsInColumnOrder) {
  Sim_Swr& swr = system->sim->swr();
  const QString left = QStringLiteral("Move &Left"), right = QStringLiteral("Move &Right");
  {
    TfrmFirewallandnat w;
    Show(w);
    const int name = Row(w, 1), rtp = Row(w, 12);
    // The system column never moves; the first rule moves right only.
    EXPECT_EQ(GridMenu(w, 1, name, QString()), QStringList({left + " (off)", right + " (off)"}));
    EXPECT_EQ(GridMenu(w, 2, name, QString()), QStringList({left + " (off)", right}));
    EXPECT_FALSE(w.IsModified());
    GridMenu(w, 2, name, right);
    EXPECT_EQ(w.CellText(2, name), QStringLiteral("eth1"));
    EXPECT_EQ(w.CellText(3, name), QStringLiteral("eth0"));
    // States and locks move with their texts; the rules exchange places in the working copy.
    EXPECT_EQ(w.CellState(3, rtp), int(SWR::SVCPRT_STATE_ALLOW));
    EXPECT_TRUE(w.CellReadOnly(3, rtp));
    EXPECT_FALSE(w.CellReadOnly(2, rtp));
    EXPECT_STREQ(w.DataList().int_list.val[0].if_name, "eth1");
    EXPECT_EQ(w.sgFirewall->Col(), 3);  // the moved rule stays current
    EXPECT_TRUE(w.IsModified());
    EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
    // Now the last column: it moves left only; left and back right again.
    EXPECT_EQ(GridMenu(w, 3, name, left), QStringList({left, right + " (off)"}));
    EXPECT_EQ(w.CellText(2, name), QStringLiteral("eth0"));
    EXPECT_STREQ(w.DataList().int_list.val[0].if_name, "eth0");
    GridMenu(w, 2, name, right);
    ASSERT_EQ(w.CellText(2, name), QStringLiteral("eth1"));
    // Toggling in the moved column changes the rule shown there (SSH on eth1: denied -> permitted).
    ClickCell(w, 2, Row(w, 14));
    EXPECT_EQ(w.CellState(2, Row(w, 14)), int(SWR::SVCPRT_STATE_ALLOW));
    const SWR::t_svcprt_int_list& shown = w.DataList().int_list.val[0];
    for (std::uint32_t j = 0; j < shown.svc_list.len; ++j)
      if (shown.svc_list.val[j].id == 14) EXPECT_EQ(int(shown.svc_list.val[j].state), int(SWR::SVCPRT_STATE_ALLOW));
    const std::uint32_t saves = swr.saves();
    swr.clear_calls();
    QTest::mouseClick(w.btOK, Qt::LeftButton);
    // Set, trial and commit one after the other.
    EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_Save", "Set_Svc_Prt_Data", "Start_Trial_Svc_Prt_Data",
                                                     "Commit_Svc_Prt_Data"}));
    EXPECT_FALSE(w.IsModified());
    EXPECT_FALSE(w.btOK->isEnabled());
    EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
    EXPECT_FALSE(swr.service_protection_trial());
    EXPECT_GT(swr.saves(), saves);  // the firewall configuration was saved
    EXPECT_EQ(w.CellText(2, name), QStringLiteral("eth1"));  // reloaded in the new order
  }
  Relogin("viewer");
  const auto rules = RulesInForce();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].first, "eth1");
  EXPECT_EQ(rules[0].second.at(14), int(SWR::SVCPRT_STATE_ALLOW));
  EXPECT_EQ(rules[1].first, "eth0");

  // The viewer looks only: nothing toggles or moves, OK stays off.
  TfrmFirewallandnat ro;
  Show(ro);
  EXPECT_TRUE(ro.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  const int before = ro.CellState(2, Row(ro, 13));
  ClickCell(ro, 2, Row(ro, 13));
  SelectCell(ro, 2, Row(ro, 13));
  QTest::keyClick(ro.sgFirewall, Qt::Key_Space);
  EXPECT_EQ(ro.CellState(2, Row(ro, 13)), before);
  EXPECT_EQ(GridMenu(ro, 2, Row(ro, 1), QString()), QStringList({left + " (off)", right + " (off)"}));
  EXPECT_EQ(ro.CellText(2, Row(ro, 1)), QStringLiteral("eth1"));
  EXPECT_FALSE(ro.IsModified());
  EXPECT_FALSE(ro.btOK->isEnabled());
  EXPECT_FALSE(ro.aAdd->isEnabled());
}

TEST_F(NetworkWindows, ServiceProtectionRuleThatCutsTheAdministratorIsReverted) {
  Sim_Swr& swr = system->sim->swr();
  swr.set_service_protection_trial_timeout(400);
  {
    TfrmFirewallandnat w;
    Show(w);
    ClickCell(w, 2, Row(w, 10));  // Administration denied on eth0: the connection goes
    ASSERT_TRUE(w.IsModified());
    SetIgnoreLostConnection(true);
    swr.set_service_protection_cuts_caller(true);
    NewMessages();
    QTest::mouseClick(w.btOK, Qt::LeftButton);
    EXPECT_TRUE(NewMessages().contains(kSvcPrtRevertedText));
    EXPECT_TRUE(w.IsModified());  // the edits stay for another try
    screenpicture::Settle(300);
    SetIgnoreLostConnection(false);
    swr.set_service_protection_cuts_caller(false);
  }
  EXPECT_TRUE(WaitUntil([&] { return !swr.service_protection_trial(); }, 5000));
  EXPECT_EQ(swr.service_protection_reverts(), 1u);
  Relogin("viewer");
  const auto rules = RulesInForce();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].second.at(10), int(SWR::SVCPRT_STATE_ALLOW));
}


// ---- the rule editor ----

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Selects a combo item by its data and runs what choosing it runs.
void Choose(QComboBox* c, int data) {
  const int i = c->findData(data);
  ASSERT_GE(i, 0) << data;
  c->setCurrentIndex(i);
  emit c->activated(i);
}
void Mode(QComboBox* c, int mode) {
  c->setCurrentIndex(mode);
  emit c->activated(mode);
}

TEST_F(NetworkWindows, RuleEditorOffersWhatTheTableKindAndProtocolAllow) {
  struct Kind {
    bool dnat, snat;
    const char* caption;
    QStringList actions;
  };
  for (const Kind& k : {Kind{false, false, "Firewall Rule Editor", {"Accept", "Drop", "Reject"}},
                        Kind{true, false, "NAT Rule Editor", {"Accept", "Drop", "Map"}},
                        Kind{false, true, "NAT Rule Editor", {"Accept", "Drop", "Map", "Masquerade"}}}) {
    TfrmFirewallRuleEditor d;
    d.SetIsDNATRule(k.dnat);
    d.SetIsSNATRule(k.snat);
    d.LoadRule();
    EXPECT_EQ(d.windowTitle(), QLatin1String(k.caption));
    EXPECT_EQ(Items(d.cbAction), k.actions);
  }
  TfrmFirewallRuleEditor d;
  d.LoadRule();
  EXPECT_EQ(d.cbProtocol->itemText(0), QStringLiteral("Any"));
  EXPECT_EQ(d.cbProtocol->itemText(6), QStringLiteral("6 TCP"));
  EXPECT_EQ(d.cbProtocol->itemText(61), QStringLiteral("61 "));
  EXPECT_EQ(d.cbICMPPacketType->itemText(1), QStringLiteral("  0 ECHO_REPLY"));
  Mode(d.cbProtocolMC, 1);
  Choose(d.cbProtocol, 6);
  EXPECT_EQ(d.edProtocolNum->text(), QStringLiteral("6"));
  EXPECT_TRUE(Items(d.cbDestService).contains(QStringLiteral("HTTP (80)")));
  EXPECT_TRUE(Items(d.cbDestService).contains(QStringLiteral("DNS (53)")));
  EXPECT_FALSE(Items(d.cbDestService).contains(QStringLiteral("TFTP (69)")));
  EXPECT_FALSE(Items(d.cbDestService).contains(QStringLiteral("OSPF (Any)")));
  EXPECT_TRUE(d.cbDestPortMC->isEnabled());
  EXPECT_TRUE(d.cbSYNMC->isEnabled());
  Choose(d.cbProtocol, 17);
  EXPECT_TRUE(Items(d.cbDestService).contains(QStringLiteral("TFTP (69)")));
  EXPECT_FALSE(Items(d.cbDestService).contains(QStringLiteral("HTTP (80)")));
  // A service fills its ports.
  Mode(d.cbDestPortMC, 1);
  d.ChooseService(false, d.cbDestService->findText(QStringLiteral("TFTP (69)")));
  EXPECT_EQ(d.edDestPortLow->text(), QStringLiteral("69"));
  EXPECT_EQ(d.edDestPortHigh->text(), QStringLiteral("69"));
  d.ChooseService(false, 0);
  EXPECT_EQ(d.edDestPortHigh->text(), QStringLiteral("65535"));
  // TCP to ICMP: the port and SYN selectors go back to "Don't care".
  Choose(d.cbProtocol, 6);
  Mode(d.cbSrcPortMC, 2);
  Mode(d.cbSYNMC, 1);
  Choose(d.cbProtocol, 1);
  EXPECT_EQ(d.cbSrcPortMC->currentIndex(), 0);
  EXPECT_EQ(d.cbDestPortMC->currentIndex(), 0);
  EXPECT_EQ(d.cbSYNMC->currentIndex(), 0);
  EXPECT_FALSE(d.cbSYNMC->isEnabled());
  EXPECT_TRUE(d.cbICMPMC->isEnabled());
  EXPECT_EQ(d.FireWallMapActionFrame->edLowPort->text(), QStringLiteral("0"));
  EXPECT_EQ(d.FireWallMapActionFrame->edHighPort->text(), QStringLiteral("65535"));

  // Stored ports select their service: the latest matching entry of the protocol.
  struct Ports {
    int proto, low, high, entry;
  };
  for (const Ports& p : {Ports{6, 5060, 5060, 36}, Ports{17, 5060, 5060, 35}, Ports{6, 389, 1731, 20}}) {
    TfrmFirewallRuleEditor e;
    SWR::FwRule& r = e.RuleEdited().Rule;
    r.proto_mode = SWR::FM_POSITIVE;
    r.proto = std::uint8_t(p.proto);
    r.dport_mode = SWR::FM_POSITIVE;
    r.dport_l = std::uint16_t(p.low);
    r.dport_h = std::uint16_t(p.high);
    e.LoadRule();
    EXPECT_EQ(e.cbDestService->currentData().toInt(), p.entry) << p.proto << " " << p.low;
  }
}

// Each condition's labels are enabled with its controls as the selectors are moved with the arrow keys.
TEST_F(NetworkWindows, RuleEditorLabelsFollowTheirConditions) {
  TfrmFirewallRuleEditor d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const auto arrowTo = [](QComboBox* c, int index) {
    c->setFocus();
    while (c->currentIndex() < index) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > index) QTest::keyClick(c, Qt::Key_Up);
  };
  QLabel* const labels[] = {d.lbSrcIP,      d.lbSrcNML,      d.lbDestIP,       d.lbDestNML,     d.lbSrcPortLow,
                            d.lbSrcPortHigh, d.lbSrcService, d.lbDestPortLow, d.lbDestPortHigh, d.lbDestService,
                            d.lbSYN,         d.lbICMPType,   d.lbICMPCode};
  const auto enabled = [&] {
    QStringList out;
    for (QLabel* l : labels)
      if (l->isEnabled()) out << l->text() + (l->parentWidget() == d.lbSrcIP->parentWidget() ? QStringLiteral("/src") : QString());
    return out;
  };
  const QString sIP = QStringLiteral("Source IP/src"), sMask = QStringLiteral("Mask/src");
  EXPECT_EQ(enabled(), QStringList());
  const struct {
    QComboBox* selector;
    int index;
    QStringList enabled;
  } steps[] = {
      {d.cbSrcIPMC, 1, {sIP, sMask}},
      {d.cbDestIPMC, 2, {sIP, sMask, "Dest IP", "Mask"}},
      {d.cbSrcIPMC, 0, {"Dest IP", "Mask"}},
      {d.cbProtocolMC, 1, {"Dest IP", "Mask"}},
      {d.cbProtocol, 6, {"Dest IP", "Mask", "TCP Packet with SYN Flag"}},
      {d.cbDestPortMC, 1, {"Dest IP", "Mask", "Port Low", "High", "Service", "TCP Packet with SYN Flag"}},
      {d.cbProtocol, 1, {"Dest IP", "Mask"}},  // ICMP: no ports, no SYN
      {d.cbICMPMC, 2, {"Dest IP", "Mask", "ICMP Pkt Type", "Code"}},
      {d.cbProtocolMC, 0, {"Dest IP", "Mask"}},
  };
  for (const auto& st : steps) {
    arrowTo(st.selector, st.index);
    EXPECT_EQ(enabled(), st.enabled) << st.selector->objectName().toStdString() << " " << st.index;
  }
}

TEST_F(NetworkWindows, RuleEditorChecksInOrderAndSavesNothingOnFailure) {
  struct Case {
    const char* what;
    std::function<void(TfrmFirewallRuleEditor&)> set;
    const char* message;
  };
  const Case cases[] = {
      {"tcp reset on udp",
       [](TfrmFirewallRuleEditor& d) {
         Mode(d.cbProtocolMC, 1);
         Choose(d.cbProtocol, 17);
         Choose(d.cbAction, SWR::FA_REJECT);
         d.FirewallRejectCodeFrame->cbRejectCode->setCurrentIndex(SWR::FRC_TCP_RST);
       },
       "REJECT with tcp-reset in non-TCP rule!"},
      {"matches any", [](TfrmFirewallRuleEditor& d) { d.cbProtocolMC->setCurrentIndex(1); },
       "\"Does not match ANY protocol\" or \"Matches ANY\" are invalid rules!"},
      {"protocol 300",
       [](TfrmFirewallRuleEditor& d) {
         Mode(d.cbProtocolMC, 1);
         d.edProtocolNum->setText(QStringLiteral("300"));
         emit d.edProtocolNum->textEdited(d.edProtocolNum->text());
       },
       "Protocol number is out of range!"},
      {"no source", [](TfrmFirewallRuleEditor& d) { Mode(d.cbSrcIPMC, 1); }, "Source IP address or NML should be defined!"},
      {"no destination",
       [](TfrmFirewallRuleEditor& d) {
         Mode(d.cbDestIPMC, 2);
         d.edDestIP->SetText(QStringLiteral("10.0.0.0"));
         d.edDestNML->SetNML(0);
       },
       "Destination IP address or NML should be defined!"},
      {"empty low port", [](TfrmFirewallRuleEditor& d) { d.edSrcPortLow->clear(); }, "Invalid value for Source port low!"},
      {"port above range", [](TfrmFirewallRuleEditor& d) { d.edDestPortHigh->setText(QStringLiteral("70000")); },
       "Destination: Port High is out of bound!"},
      {"low above high",
       [](TfrmFirewallRuleEditor& d) {
         d.edDestPortLow->setText(QStringLiteral("2000"));
         d.edDestPortHigh->setText(QStringLiteral("1000"));
       },
       "Destination: Port Low can not be greater than Port High!"},
      {"masquerade port 0",
       [](TfrmFirewallRuleEditor& d) {
         Mode(d.cbProtocolMC, 1);
         Choose(d.cbProtocol, 6);
         Choose(d.cbAction, SWR::FA_MASQUERADE);
         d.FireWallMapActionFrame->edLowPort->setText(QStringLiteral("0"));
       },
       "Masquerade: Port Low is out of bound!"},
      {"icmp without type",
       [](TfrmFirewallRuleEditor& d) {
         Mode(d.cbProtocolMC, 1);
         Choose(d.cbProtocol, 1);
         Mode(d.cbICMPMC, 1);
         d.edICMPTypeNum->clear();
       },
       "Please specify ICMP packet type and code!"},
  };
  for (const Case& c : cases) {
    TfrmFirewallRuleEditor d;
    d.SetIsSNATRule(QByteArray(c.what).startsWith("masq"));
    d.LoadRule();
    const TFwRuleBytes before = FwRuleToBytes(d.RuleEdited().Rule);
    c.set(d);
    EXPECT_EQ(d.ValidateData(), QLatin1String(c.message)) << c.what;
    NewMessages();
    d.btOKClick();
    EXPECT_EQ(NewMessages(), QStringLiteral("Error: %1").arg(QLatin1String(c.message))) << c.what;
    EXPECT_NE(d.result(), int(mrOk)) << c.what;
    EXPECT_TRUE(FwRuleToBytes(d.RuleEdited().Rule) == before) << c.what;
  }
}

TEST_F(NetworkWindows, RuleEditorSavesTheRule) {
  TfrmFirewallRuleEditor d;
  d.LoadRule();
  Choose(d.cbAction, SWR::FA_DROP);
  Mode(d.cbProtocolMC, 1);
  Choose(d.cbProtocol, 6);
  Mode(d.cbDestPortMC, 1);
  d.edDestPortLow->setText(QStringLiteral("80"));
  d.edDestPortHigh->setText(QStringLiteral("80"));
  d.chkSSM_Related->setChecked(true);
  d.chkSSM_Invalid->setChecked(true);
  d.edRateLimit->setText(QStringLiteral("25"));
  d.edRateBurst->clear();
  NewMessages();
  d.btOKClick();
  EXPECT_EQ(NewMessages(), QStringLiteral("Illegal Rate Burst value! Set to 0"));
  ASSERT_EQ(d.result(), int(mrOk));
  const SWR::FwRule& r = d.RuleEdited().Rule;
  EXPECT_EQ(std::uint32_t(r.limit), 25u);
  EXPECT_EQ(std::uint32_t(r.burst), 0u);
  EXPECT_EQ(int(r.state_mode[0]), int(SWR::FM_POSITIVE));
  EXPECT_EQ(int(r.state[0]), int(SWR::FS_RELATED));
  EXPECT_EQ(int(r.state[1]), int(SWR::FS_INVALID));
  EXPECT_EQ(int(r.state_mode[2]), int(SWR::FM_DONT_CARE));
  EXPECT_EQ(d.RuleEdited().GetTextDescription(),
            QStringLiteral("Drop if Prot Matches TCP, Matches DPort=80, Rate limit 25 per second, Session State Matches (Related, Invalid)"));
  // Loading the saved rule shows it again unchanged.
  TfrmFirewallRuleEditor again;
  d.RuleEdited().CopyTo(again.RuleEdited());
  again.LoadRule();
  again.edRateBurst->setText(QStringLiteral("0"));
  again.btOKClick();
  ASSERT_EQ(again.result(), int(mrOk));
  EXPECT_TRUE(again.RuleEdited().IsEqualTo(d.RuleEdited()));
}

// ---- the table dialogs ----

TEST_F(NetworkWindows, TableEditorChecksNameRulesAndDuplicates) {
  TIfTableOfRulesList all;
  auto filter = std::make_unique<TIfTableOfRulesRecord>();
  filter->Name = QStringLiteral("web");
  all.AddNewTableRecord(std::move(filter), SWR::FT_FILTER);
  auto gone = std::make_unique<TIfTableOfRulesRecord>();
  gone->Name = QStringLiteral("old");
  gone->IsDeleted = true;
  all.AddNewTableRecord(std::move(gone), SWR::FT_FILTER);

  TfrmFirewallTableEdit d;
  d.SetAAllTables(&all);
  d.LoadTable();
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"", "Please specify table name!"}, Case{"   ", "Please specify table name!"},
                        Case{"1abc", "Table name must start from an alphabetic character!"},
                        Case{" ab", "Table name must start from an alphabetic character!"},
                        Case{"a b", "Spaces are not allowed in table name!"},
                        Case{"a.b", "Illegal character \".\" in table name!"},
                        Case{"Web_1-in", "No rules were specified for the table!"}}) {
    d.edName->setText(QLatin1String(c.name));
    EXPECT_EQ(d.CheckTable(), QLatin1String(c.message)) << c.name;
  }
  d.TableEdited().Rules().Add(std::make_unique<TIfRuleRecord>());
  d.edName->setText(QStringLiteral("web"));
  EXPECT_EQ(d.CheckTable(), QStringLiteral("Duplicate name for the table!"));
  d.edName->setText(QStringLiteral("old"));  // only a deleted table has it
  EXPECT_EQ(d.CheckTable(), QString());
  d.TableEdited().TableType = SWR::FT_DST_NAT;  // another kind may share the name
  d.edName->setText(QStringLiteral("web"));
  EXPECT_EQ(d.CheckTable(), QString());
  d.btOKClick();
  EXPECT_EQ(d.result(), int(mrOk));
  EXPECT_EQ(d.TableEdited().Name, QStringLiteral("web"));

  // 512 rules at most; moving, deleting; after an add the first rule is selected.
  TfrmFirewallTableEdit t;
  t.SetAAllTables(&all);
  for (int i = 0; i < kMaxRulesPerTable - 1; ++i) t.TableEdited().Rules().Add(std::make_unique<TIfRuleRecord>());
  t.LoadTable();
  int editorRuns = 0;
  t.RunRuleEditor = [&](TfrmFirewallRuleEditor* e) {
    ++editorRuns;
    e->LoadRule();
    Choose(e->cbAction, SWR::FA_DROP);
    e->btOKClick();
    return e->result();
  };
  t.lbRuleList->setCurrentRow(5);
  t.aAddExecute();
  EXPECT_EQ(editorRuns, 1);
  ASSERT_EQ(t.TableEdited().Rules().Count(), kMaxRulesPerTable);
  EXPECT_EQ(t.lbRuleList->currentRow(), 0);
  EXPECT_TRUE(t.IsModified());
  NewMessages();
  t.aAddExecute();
  EXPECT_EQ(editorRuns, 1);
  EXPECT_EQ(NewMessages(), QStringLiteral("You exceeded allowed number (512) of rules for table!"));
  t.lbRuleList->setCurrentRow(kMaxRulesPerTable - 1);
  EXPECT_FALSE(t.aMoveDown->isEnabled());
  EXPECT_TRUE(t.aMoveUp->isEnabled());
  t.aMoveUpExecute();
  EXPECT_EQ(t.lbRuleList->currentRow(), kMaxRulesPerTable - 2);
  EXPECT_EQ(int(t.TableEdited().Rules().Rules(kMaxRulesPerTable - 2).Rule.action), int(SWR::FA_DROP));
  t.aDeleteExecute();
  EXPECT_EQ(t.TableEdited().Rules().Count(), kMaxRulesPerTable - 1);
}

TEST_F(NetworkWindows, TablesAssignmentDialogs) {
  TIfTableOfRulesList all;
  for (auto [name, kind, deleted] : {std::tuple{"in", SWR::FT_FILTER, false}, std::tuple{"out", SWR::FT_FILTER, false},
                                     std::tuple{"gone", SWR::FT_FILTER, true}, std::tuple{"dn", SWR::FT_DST_NAT, false}}) {
    auto t = std::make_unique<TIfTableOfRulesRecord>();
    t->Name = QLatin1String(name);
    t->TableType = kind;
    t->IsDeleted = deleted;
    all.AddNewTableRecord(std::move(t), kind);
  }
  TfrmFireWallIfaceEdit d;
  d.SetATables(&all);
  d.AOutIfList() << QStringLiteral("eth0") << QStringLiteral("eth1");
  d.AOutIfIdList() << QStringLiteral("eth0") << QStringLiteral("eth1");
  d.ATablesToIfRecord().IfName = QStringLiteral("eth0");
  d.ATablesToIfRecord().DNAT = QStringLiteral("missing");
  d.LoadLists();
  EXPECT_EQ(Items(d.cbDNAT), (QStringList{QStringLiteral("Not Defined"), QStringLiteral("dn")}));
  EXPECT_EQ(d.cbDNAT->currentIndex(), -1);  // the record names a table that is not offered
  EXPECT_FALSE(d.cbSNAT->isEnabled());
  EXPECT_FALSE(d.btEdit->isEnabled());
  // Two entries with the default outbound interface are refused; a changed entry keeps its place.
  QString table = QStringLiteral("in"), out;
  d.RunAssign = [&](TfrmFirewallTableAssign* a) {
    a->LoadLists();
    EXPECT_FALSE(Items(a->cbTable).contains(QStringLiteral("gone")));
    a->cbTable->setCurrentIndex(a->cbTable->findText(table));
    a->cbOutIf->setCurrentIndex(out.isEmpty() ? 0 : a->cbOutIf->findText(out));
    a->btOKClick();
    return a->result();
  };
  d.aAddExecute();
  ASSERT_EQ(d.ATablesToIfRecord().Filters, QStringList{QStringLiteral("in")});
  EXPECT_EQ(d.sgFilters->item(0, 1)->text(), QStringLiteral("Default"));
  NewMessages();
  table = QStringLiteral("out");
  d.aAddExecute();
  EXPECT_EQ(NewMessages(), QStringLiteral("You may not assign more than 1 table to out iface!"));
  EXPECT_EQ(d.ATablesToIfRecord().Filters.size(), 1);
  out = QStringLiteral("eth1");
  d.aAddExecute();
  ASSERT_EQ(d.ATablesToIfRecord().Filters.size(), 2);
  EXPECT_EQ(d.ATablesToIfRecord().OutIfs.at(1), QStringLiteral("eth1"));
  d.sgFilters->setCurrentCell(0, 0);
  table = QStringLiteral("out");
  out.clear();
  d.aEditExecute();  // the same outbound interface as before: accepted
  EXPECT_EQ(d.ATablesToIfRecord().Filters.at(0), QStringLiteral("out"));

  // The list's keys: Del removes the current entry, Insert adds one, Enter edits the current one;
  // its pop-up offers the three.
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  ClickCell(d.sgFilters, 1, 0);
  ASSERT_TRUE(d.sgFilters->hasFocus());
  QTest::keyClick(d.sgFilters, Qt::Key_Delete);
  EXPECT_EQ(d.ATablesToIfRecord().Filters, QStringList{QStringLiteral("out")});
  table = QStringLiteral("in");
  out = QStringLiteral("eth1");
  QTest::keyClick(d.sgFilters, Qt::Key_Insert);
  ASSERT_EQ(d.ATablesToIfRecord().Filters, (QStringList{QStringLiteral("out"), QStringLiteral("in")}));
  ClickCell(d.sgFilters, 1, 0);
  out = QStringLiteral("eth0");
  QTest::keyClick(d.sgFilters, Qt::Key_Return);
  EXPECT_EQ(d.ATablesToIfRecord().OutIfs.at(1), QStringLiteral("eth0"));
  EXPECT_EQ(d.sgFilters->item(1, 1)->text(), QStringLiteral("eth0"));
  QStringList offered;
  QTimer::singleShot(0, [&] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : m->actions())
        if (a->isEnabled()) offered << a->text();
      m->close();
    }
  });
  const QPoint at = d.sgFilters->visualRect(d.sgFilters->model()->index(0, 0)).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, d.sgFilters->viewport()->mapToGlobal(at));
  QApplication::sendEvent(d.sgFilters->viewport(), &menu);
  EXPECT_TRUE(WaitUntil([&] { return !offered.isEmpty(); }, 2000));
  EXPECT_EQ(offered, (QStringList{QStringLiteral("&Add"), QStringLiteral("&Edit"), QStringLiteral("&Delete")}));
  d.SaveChanges();
  EXPECT_EQ(d.result(), int(mrOk));
  EXPECT_TRUE(d.ATablesToIfRecord().DNAT.isEmpty());
  EXPECT_TRUE(d.ATablesToIfRecord().IsModified);
}

// ---- the "Interfaces" and "Tables" pages ----

TEST_F(NetworkWindows, TablesPagesAddAssignRenameAndDelete) {
  {
    TfrmFirewallandnat w;
    w.show();
    ASSERT_EQ(w.IfGrid->rowCount(), w.GetRouteIfCount());
    EXPECT_EQ(w.IfGridText(0, 1), QStringLiteral("eth0"));
    EXPECT_EQ(w.IfGridText(0, 0), QStringLiteral("Interface"));
    EXPECT_EQ(w.IfGridText(1, 99), QStringLiteral("-"));
    EXPECT_TRUE(w.aIfEdit->isEnabled());
    ASSERT_EQ(w.lbFirewall->count(), 1);  // "input"

    // Adding and cancelling changes nothing.
    w.SetCurrentTableType(SWR::FT_FILTER);
    w.RunTableEditor = [](TfrmFirewallTableEdit*) { return int(mrCancel); };
    w.aAddExecute();
    EXPECT_EQ(w.lbFirewall->count(), 1);
    EXPECT_FALSE(w.IsModified());

    // A new filter table with one rule, assigned to eth0.
    w.RunTableEditor = [](TfrmFirewallTableEdit* t) {
      t->LoadTable();
      EXPECT_EQ(t->edName->text(), QStringLiteral("NewTable"));
      t->edName->setText(QStringLiteral("web_in"));
      t->RunRuleEditor = [](TfrmFirewallRuleEditor* e) {
        e->LoadRule();
        Mode(e->cbProtocolMC, 1);
        Choose(e->cbProtocol, 6);
        Mode(e->cbDestPortMC, 1);
        e->edDestPortLow->setText(QStringLiteral("443"));
        e->edDestPortHigh->setText(QStringLiteral("443"));
        e->btOKClick();
        return e->result();
      };
      t->aAddExecute();
      t->btOKClick();
      return t->result();
    };
    w.aAddExecute();
    ASSERT_EQ(w.lbFirewall->count(), 2);
    EXPECT_TRUE(w.IsModified());
    w.IfGrid->setCurrentCell(0, 0);
    w.RunIfaceEditor = [](TfrmFireWallIfaceEdit* d) {
      d->LoadLists();
      d->RunAssign = [](TfrmFirewallTableAssign* a) {
        a->LoadLists();
        a->cbTable->setCurrentIndex(a->cbTable->findText(QStringLiteral("web_in")));
        a->btOKClick();
        return a->result();
      };
      d->aAddExecute();
      d->SaveChanges();
      return d->result();
    };
    w.aIfEditExecute();
    EXPECT_EQ(w.IfGridText(3, 1), QStringLiteral("web_in"));

    // A table in use is not deleted; the message names the interface.
    w.SetCurrentTableType(SWR::FT_FILTER);
    w.lbFirewall->setCurrentRow(1);
    NewMessages();
    w.aDeleteExecute();
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("used by interface \"eth0\"")));
    EXPECT_EQ(w.lbFirewall->count(), 2);
    w.btOK->click();
    EXPECT_FALSE(w.IsModified());
  }
  Relogin("viewer");
  {
    TIfTableOfRulesList back;
    back.Velm_GetTables();
    bool found = false;
    for (int i = 0; i < back.FTables().Count(); ++i)
      if (back.FTables().Tables(i).Name == QStringLiteral("web_in")) {
        found = true;
        ASSERT_EQ(back.FTables().Tables(i).Rules().Count(), 1);
        EXPECT_EQ(back.FTables().Tables(i).Rules().Rules(0).GetTextDescription(),
                  QStringLiteral("Accept if Prot Matches TCP, Matches DPort=443"));
      }
    EXPECT_TRUE(found);
    TCircuitsStateManager states;
    TTablesToIfList assign;
    assign.Velm_GetTablesToIf(states);
    ASSERT_NE(assign.FindRecordByIfName(QStringLiteral("eth0")), nullptr);
    EXPECT_EQ(assign.FindRecordByIfName(QStringLiteral("eth0"))->Filters, QStringList{QStringLiteral("web_in")});
  }
  // Renaming the table renames it in the assignment; Apply stores the rules under the new name
  // and drops the old one.
  Relogin("admin");
  {
    TfrmFirewallandnat w;
    w.show();
    w.SetCurrentTableType(SWR::FT_FILTER);
    w.lbFirewall->setCurrentRow(w.lbFirewall->findItems(QStringLiteral("web_in"), Qt::MatchExactly).value(0)
                                    ? w.lbFirewall->row(w.lbFirewall->findItems(QStringLiteral("web_in"), Qt::MatchExactly).value(0))
                                    : -1);
    w.RunTableEditor = [](TfrmFirewallTableEdit* t) {
      t->LoadTable();
      // The stored rule is linked to its counters.
      EXPECT_EQ(t->TableEdited().Rules().Rules(0).StatIndex, 0);
      EXPECT_TRUE(t->ItemText(0).contains(QStringLiteral("Statistics (Packets: 0; Bytes: 0)")));
      t->edName->setText(QStringLiteral("https_in"));
      t->btOKClick();
      return t->result();
    };
    w.aEditExecute();
    EXPECT_EQ(w.IfGridText(3, 1), QStringLiteral("https_in"));
    EXPECT_TRUE(w.TablesToIf().FindRecordByIfName(QStringLiteral("eth0"))->IsModified);
    NewMessages();
    w.btOK->click();
    EXPECT_FALSE(w.IsModified()) << NewMessages().toStdString();
  }
  Relogin("viewer");
  {
    TIfTableOfRulesList back;
    back.Velm_GetTables();
    QStringList names;
    back.FTables().FillStrings(names);
    EXPECT_TRUE(names.contains(QStringLiteral("https_in")));
    EXPECT_FALSE(names.contains(QStringLiteral("web_in")));
    TCircuitsStateManager states;
    TTablesToIfList assign;
    assign.Velm_GetTablesToIf(states);
    EXPECT_EQ(assign.FindRecordByIfName(QStringLiteral("eth0"))->Filters, QStringList{QStringLiteral("https_in")});
  }
}


// The filter tables the system holds, each with its number of rules.
std::map<QString, int> StoredFilterTables() {
  TIfTableOfRulesList back;
  back.Velm_GetTables();
  std::map<QString, int> out;
  for (int i = 0; i < back.FTables().Count(); ++i) out[back.FTables().Tables(i).Name] = back.FTables().Tables(i).Rules().Count();
  return out;
}

// A filter table stored on the system with one rule per port.
void StoreFilterTable(const char* name, std::initializer_list<int> ports) {
  TIfTableOfRulesList tables;
  tables.Velm_GetTables();
  auto t = std::make_unique<TIfTableOfRulesRecord>();
  t->Name = QLatin1String(name);
  t->IsNew = true;
  for (int p : ports) t->Rules().Add(PortRule(p));
  tables.AddNewTableRecord(std::move(t), SWR::FT_FILTER);
  ASSERT_TRUE(tables.Velm_SetTables());
}

// Scripts left over by a failed step go with the test.
struct TScriptsCleared {
  TScriptsCleared() { qtvcl::DialogRunner::ClearScript(); }
  ~TScriptsCleared() { qtvcl::DialogRunner::ClearScript(); }
};

// The window closes on its first page, so that the page it keeps for the next window is that.
struct TFirstPageAtClose {
  QTabWidget* Pages;
  ~TFirstPageAtClose() { Pages->setCurrentIndex(0); }
};

// Makes the window active again (a closed dialog or pop-up leaves none active here).
void Activate(QWidget* w) {
  ASSERT_TRUE(WaitUntil([] { return !QApplication::activePopupWidget(); }, 2000));
  QCoreApplication::processEvents();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Clicks the item of a list box that shows `name`.
void ClickItem(QListWidget* lb, const QString& name) {
  const QList<QListWidgetItem*> found = lb->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(found[0]).center());
}

// The next Table Editor gets `name` typed over its name and OK pressed; `meanwhile` runs first,
// while it is open.
void EditorRenames(const QString& name, std::function<void()> meanwhile = {}) {
  qtvcl::DialogRunner::PushScript([name, meanwhile](QDialog* d) {
    auto* t = qobject_cast<TfrmFirewallTableEdit*>(d);
    EXPECT_NE(t, nullptr);
    if (!t) return int(QDialog::Rejected);
    if (meanwhile) meanwhile();
    t->edName->selectAll();
    QTest::keyClicks(t->edName, name);
    QTest::mouseClick(t->btOK, Qt::LeftButton);
    return t->result();
  });
}

// The entries of a list box's pop-up, opened over its first item or its empty middle.
QStringList ListPopUp(QListWidget* lb) {
  QStringList offered;
  QTimer::singleShot(0, [&] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : m->actions()) offered << a->text() + (a->isEnabled() ? "" : " (off)");
      m->close();
    }
  });
  const QPoint at = lb->count() > 0 ? lb->visualItemRect(lb->item(0)).center() : lb->viewport()->rect().center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, lb->viewport()->mapToGlobal(at));
  QApplication::sendEvent(lb->viewport(), &menu);
  WaitUntil([&] { return !offered.isEmpty(); }, 2000);
  Activate(lb->window());
  return offered;
}

// Renaming a stored table twice, renaming it back, or renaming and then deleting it before OK:
// the system ends with the last name only (or none), and OK succeeds at once.
TEST_F(NetworkWindows, TablesRenamedAgainOrDeletedBeforeOkAreStoredOnce) {
  const TScriptsCleared cleared;
  struct Case {
    const char* table;
    const char* first;
    const char* second;  // empty: Del after the first rename
    std::map<QString, int> stored;
  };
  const Case cases[] = {
      {"t1", "a1", "b1", {{QStringLiteral("b1"), 2}}},
      {"t2", "a2", "t2", {{QStringLiteral("t2"), 2}}},
      {"t3", "a3", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    StoreFilterTable(c.table, {81, 82});
    qtvcl::DialogRunner::ClearScript();
    TfrmFirewallandnat w;
    const TFirstPageAtClose firstPage{w.pgIfAndTables};
    Show(w);
    Activate(&w);
    ClickTab(w.pgIfAndTables, 2);
    ClickItem(w.lbFirewall, QLatin1String(c.table));
    ASSERT_TRUE(w.lbFirewall->hasFocus());
    EditorRenames(QLatin1String(c.first));
    QTest::keyClick(w.lbFirewall, Qt::Key_Return);
    ASSERT_EQ(w.lbFirewall->findItems(QLatin1String(c.first), Qt::MatchExactly).size(), 1);
    Activate(&w);
    if (*c.second) {
      EditorRenames(QLatin1String(c.second));
      const QList<QListWidgetItem*> item = w.lbFirewall->findItems(QLatin1String(c.first), Qt::MatchExactly);
      // A double click: its first click selects the item.
      ClickItem(w.lbFirewall, QLatin1String(c.first));
      QTest::mouseDClick(w.lbFirewall->viewport(), Qt::LeftButton, {}, w.lbFirewall->visualItemRect(item[0]).center());
      ASSERT_EQ(w.lbFirewall->findItems(QLatin1String(c.second), Qt::MatchExactly).size(), 1);
    } else {
      ClickItem(w.lbFirewall, QLatin1String(c.first));
      QTest::keyClick(w.lbFirewall, Qt::Key_Delete);
      EXPECT_TRUE(w.lbFirewall->findItems(QLatin1String(c.first), Qt::MatchExactly).isEmpty());
    }
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    ASSERT_TRUE(w.IsModified());
    NewMessages();
    QTest::mouseClick(w.btOK, Qt::LeftButton);
    EXPECT_EQ(NewMessages(), QString());
    EXPECT_FALSE(w.IsModified());
    std::map<QString, int> mine;
    for (const auto& [name, rules] : StoredFilterTables())
      if (name == QLatin1String(c.table) || name == QLatin1String(c.first) || name == QLatin1String(c.second)) mine[name] = rules;
    EXPECT_EQ(mine, c.stored);
  }
}

// The "Tables" page's keys, pop-up and double click reach the table actions of the list box they
// are used on.
TEST_F(NetworkWindows, TablesPageKeysAndPopUpActOnTheirListBox) {
  const TScriptsCleared cleared;
  TfrmFirewallandnat w;
  const TFirstPageAtClose firstPage{w.pgIfAndTables};
  Show(w);
  Activate(&w);
  ClickTab(w.pgIfAndTables, 2);
  EXPECT_TRUE(w.lbDNAT->hasFocus());  // the page opens on the destination-NAT list
  EXPECT_EQ(w.CurrentTableType(), SWR::FT_DST_NAT);
  // Insert on the filter list: a new filter table with one rule from the rule editor.
  ClickItem(w.lbFirewall, QStringLiteral("input"));
  EXPECT_EQ(w.CurrentTableType(), SWR::FT_FILTER);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* t = qobject_cast<TfrmFirewallTableEdit*>(d);
    EXPECT_NE(t, nullptr);
    if (!t) return int(QDialog::Rejected);
    EXPECT_EQ(t->edName->text(), QStringLiteral("NewTable"));
    qtvcl::DialogRunner::PushScript([](QDialog* e) {
      auto* r = qobject_cast<TfrmFirewallRuleEditor*>(e);
      EXPECT_NE(r, nullptr);
      if (!r) return int(QDialog::Rejected);
      r->btOKClick();
      return r->result();
    });
    QTest::mouseClick(t->btAdd, Qt::LeftButton);
    t->edName->selectAll();
    QTest::keyClicks(t->edName, QStringLiteral("added"));
    QTest::mouseClick(t->btOK, Qt::LeftButton);
    return t->result();
  });
  QTest::keyClick(w.lbFirewall, Qt::Key_Insert);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  ASSERT_EQ(w.lbFirewall->findItems(QStringLiteral("added"), Qt::MatchExactly).size(), 1);
  EXPECT_TRUE(w.IsModified());
  Activate(&w);
  // Del on it: gone from the list at once.
  ClickItem(w.lbFirewall, QStringLiteral("added"));
  QTest::keyClick(w.lbFirewall, Qt::Key_Delete);
  EXPECT_TRUE(w.lbFirewall->findItems(QStringLiteral("added"), Qt::MatchExactly).isEmpty());

  // The "Interfaces" page: Enter and a double click on a row open its "Tables Assignment".
  ClickTab(w.pgIfAndTables, 1);
  ClickCell(w.IfGrid, 0, 0);
  int assignments = 0;
  auto cancelAssignment = [&assignments](QDialog* d) {
    if (qobject_cast<TfrmFireWallIfaceEdit*>(d)) ++assignments;
    return int(QDialog::Rejected);
  };
  qtvcl::DialogRunner::PushScript(cancelAssignment);
  QTest::keyClick(w.IfGrid, Qt::Key_Return);
  EXPECT_EQ(assignments, 1);
  Activate(&w);
  qtvcl::DialogRunner::PushScript(cancelAssignment);
  ClickCell(w.IfGrid, 0, 0);
  QTest::mouseDClick(w.IfGrid->viewport(), Qt::LeftButton, {}, w.IfGrid->visualRect(w.IfGrid->model()->index(0, 0)).center());
  EXPECT_EQ(assignments, 2);

  // The pop-up of each list offers what its list allows; its "&Edit" opens the selected table.
  ClickTab(w.pgIfAndTables, 2);
  EXPECT_EQ(ListPopUp(w.lbDNAT), (QStringList{QStringLiteral("&Add"), QStringLiteral("&Edit (off)"), QStringLiteral("&Delete (off)")}));
  EXPECT_EQ(ListPopUp(w.lbFirewall), (QStringList{QStringLiteral("&Add"), QStringLiteral("&Edit"), QStringLiteral("&Delete")}));
  QString opened;
  qtvcl::DialogRunner::PushScript([&opened](QDialog* d) {
    if (auto* t = qobject_cast<TfrmFirewallTableEdit*>(d)) opened = t->edName->text();
    return int(QDialog::Rejected);
  });
  QTimer::singleShot(0, [] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      m->close();
      for (QAction* a : m->actions())
        if (a->text() == QStringLiteral("&Edit")) a->trigger();
    }
  });
  const QPoint at = w.lbFirewall->visualItemRect(w.lbFirewall->item(0)).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w.lbFirewall->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.lbFirewall->viewport(), &menu);
  EXPECT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }, 2000));
  EXPECT_EQ(opened, QStringLiteral("input"));
}

// A new login while a dialog of the pages is open: the window reads the system again once the
// dialog is closed, and what the dialog changed goes to the new reading.
TEST_F(NetworkWindows, TablesPagesReadAgainAfterTheirDialogOnRelogin) {
  const TScriptsCleared cleared;
  StoreFilterTable("web", {80, 443});
  TfrmFirewallandnat w;
  const TFirstPageAtClose firstPage{w.pgIfAndTables};
  Show(w);
  Activate(&w);
  ClickTab(w.pgIfAndTables, 2);
  ClickItem(w.lbFirewall, QStringLiteral("web"));
  StoreFilterTable("other", {91});  // another administrator's table, seen by the new reading
  EditorRenames(QStringLiteral("inbound"), [&w] { qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN); });
  QTest::keyClick(w.lbFirewall, Qt::Key_Return);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  QStringList names;
  for (int i = 0; i < w.lbFirewall->count(); ++i) names << w.lbFirewall->item(i)->text();
  EXPECT_EQ(names, (QStringList{QStringLiteral("input"), QStringLiteral("inbound"), QStringLiteral("other")}));
  EXPECT_TRUE(w.IsModified());
  NewMessages();
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_FALSE(w.IsModified()) << NewMessages().toStdString();
  std::map<QString, int> stored = StoredFilterTables();
  EXPECT_EQ(stored[QStringLiteral("inbound")], 2);
  EXPECT_EQ(stored.count(QStringLiteral("web")), 0u);

  // The same for an interface's "Tables Assignment": the filter added goes to the new record.
  Activate(&w);
  ClickTab(w.pgIfAndTables, 1);
  ClickCell(w.IfGrid, 0, 0);
  qtvcl::DialogRunner::PushScript([&w](QDialog* d) {
    auto* e = qobject_cast<TfrmFireWallIfaceEdit*>(d);
    EXPECT_NE(e, nullptr);
    if (!e) return int(QDialog::Rejected);
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
    qtvcl::DialogRunner::PushScript([](QDialog* a) {
      auto* t = qobject_cast<TfrmFirewallTableAssign*>(a);
      EXPECT_NE(t, nullptr);
      if (!t) return int(QDialog::Rejected);
      t->cbTable->setCurrentIndex(t->cbTable->findText(QStringLiteral("other")));
      QTest::mouseClick(t->btOK, Qt::LeftButton);
      return t->result();
    });
    QTest::mouseClick(e->btAdd, Qt::LeftButton);
    QTest::mouseClick(e->btOK, Qt::LeftButton);
    return e->result();
  });
  QTest::keyClick(w.IfGrid, Qt::Key_Return);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(w.IfGridText(3, 1), QStringLiteral("other"));
  EXPECT_TRUE(w.IsModified());
  NewMessages();
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_FALSE(w.IsModified()) << NewMessages().toStdString();
  qtvcl::DialogRunner::ClearScript();
  Relogin("viewer");
  TCircuitsStateManager states;
  TTablesToIfList assign;
  assign.Velm_GetTablesToIf(states);
  ASSERT_NE(assign.FindRecordByIfName(QStringLiteral("eth0")), nullptr);
  EXPECT_EQ(assign.FindRecordByIfName(QStringLiteral("eth0"))->Filters, QStringList{QStringLiteral("other")});
}

// The counters of a stored table follow the system every tick without moving the rule list.
TEST_F(NetworkWindows, TableEditorCountersFollowWithoutMovingTheList) {
  TIfTableOfRulesList tables;
  tables.Velm_GetTables();
  auto big = std::make_unique<TIfTableOfRulesRecord>();
  big->Name = QStringLiteral("big");
  big->IsNew = true;
  for (int i = 0; i < 100; ++i) big->Rules().Add(PortRule(1000 + i));
  tables.AddNewTableRecord(std::move(big), SWR::FT_FILTER);
  ASSERT_TRUE(tables.Velm_SetTables());
  TIfTableOfRulesRecord* stored = FindTable(tables.FTables(), "big");
  ASSERT_NE(stored, nullptr);
  TfrmFirewallTableEdit d;
  stored->CopyTo(d.TableEdited());
  d.SetAAllTables(&tables);
  d.SetAOldTable(stored);
  d.PrepareForStats();
  d.resize(530, 370);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  ASSERT_EQ(d.lbRuleList->currentRow(), 0);
  QScrollBar* bar = d.lbRuleList->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  QTest::keyClick(bar, Qt::Key_End);  // the user scrolls to the last rules
  const int at = bar->value();
  ASSERT_EQ(at, bar->maximum());
  qtvcl::MessageBus::Send(&d, VELM_MONITOR_TIMER);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), at);
  EXPECT_EQ(d.lbRuleList->currentRow(), 0);
  ASSERT_EQ(d.lbRuleList->count(), 100);
  EXPECT_TRUE(d.lbRuleList->item(99)->text().endsWith(QStringLiteral(", Statistics (Packets: 0; Bytes: 0)")));
}


// ---- interface configuration ----

struct IfRead {
  std::string descr;
  int mtu = 0;
  std::vector<std::pair<std::uint32_t, int>> addrs;
};
IfRead ReadInterface(const char* name) {
  IfRead out;
  SWR::IfInfo i{};
  SWR_Get_If_Info(&i, name);
  out.descr = i.descr ? i.descr : "";
  out.mtu = i.mtu;
  SWR::IfInfo_Free(&i);
  SWR::IfIpInfo ip{};
  SWR_Get_If_IP_Info(&ip, name);
  for (std::uint32_t k = 0; k < ip.addrs.len; ++k) out.addrs.emplace_back(std::uint32_t(ip.addrs.val[k].addr), int(ip.addrs.val[k].nml));
  SWR::IfIpInfo_Free(&ip);
  return out;
}

TEST_F(NetworkWindows, SwitchingToPPPoEInEditModeOffersThePPPEditors) {
  {
    TdlgInterfaceInfo d;
    d.SetIfaceName(QStringLiteral("eth1"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_TRUE(d.EditMode());
    EXPECT_FALSE(d.pcPages->isTabVisible(3));
    d.pcPages->setCurrentIndex(1);
    QTest::mouseClick(d.rbAddrMode[2], Qt::LeftButton);
    ASSERT_TRUE(d.rbAddrMode[2]->isChecked());
    ASSERT_TRUE(d.pcPages->isTabVisible(3));
    d.pcPages->setCurrentIndex(3);
    // The user, password and compression editors are there to take what is typed.
    ASSERT_TRUE(d.edPPPUser);
    ASSERT_TRUE(d.edPPPPass);
    ASSERT_TRUE(d.edPPPConfirmPass);
    EXPECT_EQ(d.CellEditor(d.sgPPPParams, 4), d.edPPPUser.data());
    ASSERT_TRUE(d.cbVJCHeader);
    QTest::keyClicks(d.edPPPUser, QStringLiteral("dsl-user"));
    QTest::keyClicks(d.edPPPPass, QStringLiteral("Dsl-Pw-42"));
    QTest::keyClicks(d.edPPPConfirmPass, QStringLiteral("Dsl-Pw-42"));
    ASSERT_TRUE(d.btnCloseApply->isEnabled());
    NewMessages();
    QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
    EXPECT_EQ(NewMessages(), QString());
    EXPECT_FALSE(d.EditMode());
  }
  SWR::PPPInfo p{};
  SWR_Get_PPP_Info(&p, "eth1");
  EXPECT_STREQ(p.user, "dsl-user");
  SWR::PPPInfo_Free(&p);
}

// The address grid's pop-up and its keys, offered on a port that can switch its addressing
// only while static addressing is chosen and in force.
TEST_F(NetworkWindows, AddressMenuAndKeysOnlyWhileStaticAddressingIsInForce) {
  auto menuOffers = [](VelmGrid::TKStringGrid* g) {
    QStringList offered;
    QTimer pop;  // local: a pop-up that never opens leaves no late call behind
    pop.setSingleShot(true);
    QObject::connect(&pop, &QTimer::timeout, [&] {
      if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : m->actions())
          if (a->isEnabled() && !a->isSeparator()) offered << a->text();
        QTest::keyClick(m, Qt::Key_Escape);
      }
    });
    pop.start(0);
    const QPoint at = g->CellRect(1, 0).center();
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &menu);
    // The window takes the keys again once the pop-up is gone.
    QWidget* window = g->window();
    EXPECT_TRUE(QTest::qWaitFor([&] {
      if (QApplication::activeWindow() != window) window->activateWindow();
      return QApplication::activeWindow() == window;
    }));
    g->setFocus();
    return offered;
  };
  // A click on the radio's mark: the button is as wide as its group, its text is not.
  auto ClickRadio = [](QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2)); };
  auto openInEditMode = [](TdlgInterfaceInfo& d, int& dialogs) {
    d.SetIfaceName(QStringLiteral("eth1"));
    d.RunAddressDialog = [&dialogs](TdlgAddEditIPAddress*) {
      ++dialogs;
      return int(mrCancel);
    };
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_TRUE(d.EditMode());
    ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
    ClickCell(d.sgRouting, 0, 1);
    ASSERT_TRUE(d.sgRouting->hasFocus());
  };
  {
    int dialogs = 0;
    TdlgInterfaceInfo d;
    openInEditMode(d, dialogs);
    EXPECT_TRUE(menuOffers(d.sgRouting).contains(QStringLiteral("Add")));
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    EXPECT_EQ(dialogs, 1);
    // DHCP chosen: no pop-up, and Insert opens no address dialog.
    ClickRadio(d.rbAddrMode[1]);
    ASSERT_TRUE(d.rbAddrMode[1]->isChecked());
    ClickCell(d.sgRouting, 0, 1);
    EXPECT_EQ(menuOffers(d.sgRouting), QStringList());
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    EXPECT_EQ(dialogs, 1);
    // Back to static: both again.
    ClickRadio(d.rbAddrMode[0]);
    ClickCell(d.sgRouting, 0, 1);
    EXPECT_TRUE(menuOffers(d.sgRouting).contains(QStringLiteral("Add")));
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    EXPECT_EQ(dialogs, 2);
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_FALSE(d.EditMode());
  }
  // The port takes its address by DHCP: choosing static is not yet static addressing in force.
  SWR::ConfigEthIntfAddrMode dhcp{const_cast<char*>("eth1"), SWR::IFADMODE_DHCP};
  SWR_Config_If_Addr_Mode(&dhcp);
  {
    int dialogs = 0;
    TdlgInterfaceInfo d;
    openInEditMode(d, dialogs);
    ASSERT_TRUE(d.rbAddrMode[1]->isChecked());
    ClickRadio(d.rbAddrMode[0]);
    ASSERT_TRUE(d.rbAddrMode[0]->isChecked());
    ClickCell(d.sgRouting, 0, 1);
    EXPECT_EQ(menuOffers(d.sgRouting), QStringList());
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    EXPECT_EQ(dialogs, 0);
    d.RunAddressDialog = nullptr;
  }
  SWR::ConfigEthIntfAddrMode back{const_cast<char*>("eth1"), SWR::IFADMODE_STATIC};
  SWR_Config_If_Addr_Mode(&back);
}

// The darkest grey level of the text drawn in a grid cell (255: nothing drawn).
int DarkestIn(VelmGrid::TKStringGrid* g, int col, int row) {
  const QImage shot = g->viewport()->grab().toImage();
  const QRect cell = g->CellRect(col, row).adjusted(2, 2, -2, -2);
  int darkest = 255;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
  return darkest;
}

// An address the router keeps to itself: greyed in edit mode, neither opened, deleted nor moved,
// and no address moves past it.
TEST_F(NetworkWindows, AddressGridGreysAndKeepsTheAddressesThatCannotChange) {
  {
    SWR::IfIpAddress list[2]{};
    list[0].addr = 0xC0A8010Au;  // 192.168.1.10/24, the primary address
    list[0].nml = 24;
    list[0].editable = true;
    list[1].addr = 0xC0A80114u;  // 192.168.1.20/24, the router's own
    list[1].nml = 24;
    list[1].editable = false;
    SWR::a_if_ip_addr_set a{};
    a.ifname = const_cast<char*>("eth0");
    a.addrs.len = 2;
    a.addrs.val = list;
    SWR_If_IP_Addr_Set(&a);
  }
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth0"));
  int dialogs = 0;
  d.RunAddressDialog = [&dialogs](TdlgAddEditIPAddress*) {
    ++dialogs;
    return int(mrCancel);
  };
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  VelmGrid::TVelmStringGrid* g = d.sgRouting;
  int own = -1;
  for (int r = 0; r < g->RowCount(); ++r)
    if (g->Cells(1, r) == QLatin1String("192.168.1.20")) own = r;
  ASSERT_EQ(own, 1);
  // View mode: the list only shows, nothing greyed.
  EXPECT_FALSE(g->isEnabled());
  ClickCell(g, 2, 1);
  EXPECT_EQ(g->Row(), 0);
  EXPECT_LT(DarkestIn(g, 1, own), 64);
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  ASSERT_TRUE(g->isEnabled());
  ClickCell(g, 2, 1);
  ASSERT_EQ(g->Row(), 2);
  screenpicture::Settle(20);
  EXPECT_LT(DarkestIn(g, 1, 0), 64);    // the primary address: black
  EXPECT_GT(DarkestIn(g, 1, own), 96);  // the router's own: grey
  EXPECT_GT(DarkestIn(g, 2, own), 96);
  EXPECT_LT(DarkestIn(g, 0, own), 64);  // its rank stays black
  // On its row only Add is offered; double click, Enter, Delete and Ctrl+Up do nothing.
  ClickCell(g, own, 1);
  ASSERT_EQ(g->Row(), own);
  EXPECT_TRUE(d.aAddAddress->isEnabled());
  EXPECT_FALSE(d.aEditAddress->isEnabled());
  EXPECT_FALSE(d.aDeleteAddress->isEnabled());
  EXPECT_FALSE(d.aAddressUp->isEnabled());
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, own).center());
  QTest::keyClick(g, Qt::Key_Return);
  QTest::keyClick(g, Qt::Key_Delete);
  QTest::keyClick(g, Qt::Key_Up, Qt::ControlModifier);
  screenpicture::Settle(20);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(d.Addresses().Count(), 2);
  EXPECT_EQ(g->Cells(1, own), QStringLiteral("192.168.1.20"));
  // The primary address cannot move down past it.
  ClickCell(g, 0, 1);
  EXPECT_TRUE(d.aEditAddress->isEnabled());
  EXPECT_FALSE(d.aAddressDown->isEnabled());
  QTest::keyClick(g, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(g->Cells(1, 0), QStringLiteral("192.168.1.10"));
  EXPECT_FALSE(d.Addresses().Changed());
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  EXPECT_FALSE(d.EditMode());
  EXPECT_FALSE(g->isEnabled());
}

// Beyond three addresses the rows are numbered and the grid grows and shrinks with the list,
// never below three rows.
TEST_F(NetworkWindows, AddressGridNumbersItsRowsAndKeepsThree) {
  {
    std::vector<SWR::IfIpAddress> list(5);
    for (std::size_t k = 0; k < list.size(); ++k) {
      list[k].addr = 0xC0A8010Au + std::uint32_t(k);  // 192.168.1.10 to .14
      list[k].nml = 24;
      list[k].editable = true;
    }
    SWR::a_if_ip_addr_set a{};
    a.ifname = const_cast<char*>("eth0");
    a.addrs.len = std::uint32_t(list.size());
    a.addrs.val = list.data();
    SWR_If_IP_Addr_Set(&a);
  }
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth0"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  VelmGrid::TVelmStringGrid* g = d.sgRouting;
  ASSERT_EQ(g->RowCount(), 5);
  const QStringList ranks{QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Tertiary"),
                          QStringLiteral("4"), QStringLiteral("5")};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(g->Cells(0, r), ranks[r]) << r;
  Request q(&d);
  EXPECT_EQ(q("IPInfoListCount")->UTCGet(), QStringLiteral("5"));
  EXPECT_TRUE(q("IPInfoGrid", QString(), QStringLiteral("5"))->UTCTableFind());
  EXPECT_EQ(q("IPInfoGrid", QStringLiteral("IP"))->UTCTableGet(), QStringLiteral("192.168.1.14"));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  // Delete on the last rows, one after another: the grid shrinks to three rows and stays there.
  for (int left = 4; left >= 2; --left) {
    ClickCell(g, left, 1);
    ASSERT_EQ(g->Row(), left);
    QTest::keyClick(g, Qt::Key_Delete);
    ASSERT_EQ(d.Addresses().Count(), left);
    EXPECT_EQ(g->RowCount(), std::max(3, left));
  }
  EXPECT_EQ(g->Cells(1, 2), QString());
  EXPECT_EQ(g->Cells(0, 2), QStringLiteral("Tertiary"));
  EXPECT_EQ(q("IPInfoListCount")->UTCGet(), QStringLiteral("2"));
  // A new address takes the first free row.
  d.RunAddressDialog = [](TdlgAddEditIPAddress* a) {
    a->ipedAddress->SetIPv4(0x0A000001u);
    a->ipmedMask->SetNML(8);
    return int(mrOk);
  };
  QTest::keyClick(g, Qt::Key_Insert);
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Cells(1, 2), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(g->Cells(2, 2), QStringLiteral("255.0.0.0"));
  EXPECT_EQ(g->Row(), 2);
  d.RunAddressDialog = nullptr;
  NewMessages();
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Discard Changes?")));
}

// A window made too short for the parameters grid grows back to show it and the check box half
// its height below it at the next reading; one tall enough keeps its height.
TEST_F(NetworkWindows, InterfaceWindowGrowsToItsParametersGrid) {
  QMdiArea frame;
  frame.resize(900, 900);
  auto* d = new TdlgInterfaceInfo;
  QMdiSubWindow* sub = frame.addSubWindow(d);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  d->SetIfaceName(QStringLiteral("eth0"));
  ASSERT_EQ(d->sgMain->RowCount(), 12);
  VelmGrid::TVelmStringGrid* g = d->sgMain;
  const int gridHeight = 13 * (g->DefaultRowHeight() + g->GridLineWidth()) + g->GridLineWidth() + 2 * g->frameWidth();
  const int check = d->cbAutoNegotiation->sizeHint().height();
  sub->resize(sub->width(), 150);
  ASSERT_LT(d->height(), gridHeight);
  qtvcl::MessageBus::Send(d, VELM_MONITOR_TIMER);
  EXPECT_GE(d->height(), gridHeight + 2 * check + 94);
  QCoreApplication::processEvents();
  // The whole grid and the check box are inside the window.
  EXPECT_EQ(g->height(), gridHeight);
  const QRect box(d->cbAutoNegotiation->mapTo(d, QPoint(0, 0)), d->cbAutoNegotiation->size());
  EXPECT_LE(box.bottom(), d->height());
  EXPECT_EQ(d->cbAutoNegotiation->y() - (g->y() + g->height()), check / 2);
  // Taller than it needs: left as it is.
  sub->resize(sub->width(), 800);
  const int tall = d->height();
  qtvcl::MessageBus::Send(d, VELM_MONITOR_TIMER);
  EXPECT_EQ(d->height(), tall);
}

// Escape presses the cancel button of the mode: "&Cancel" in edit mode (asking when something
// changed), "&Close" in view mode.
TEST_F(NetworkWindows, EscapeCancelsTheEditThenClosesTheInterfaceWindow) {
  auto* d = new TdlgInterfaceInfo;
  QPointer<TdlgInterfaceInfo> alive(d);
  d->SetIfaceName(QStringLiteral("eth0"));
  d->show();
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  QTest::mouseClick(d->btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d->EditMode());
  ASSERT_TRUE(d->edDescription);
  d->edDescription->setFocus();
  QTest::keyClicks(d->edDescription, QStringLiteral("-typed"));
  NewMessages();
  QTest::keyClick(d->edDescription, Qt::Key_Escape);
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Discard Changes?")));
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(d->EditMode());
  EXPECT_EQ(d->btnCloseApply->text(), QStringLiteral("&Close"));
  ASSERT_TRUE(d->btnCloseApply->hasFocus());  // the parameters grid only shows
  QTest::keyClick(d->btnCloseApply, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
  delete alive.data();
}

TEST_F(NetworkWindows, ALogoutClosesTheInterfaceWindowWithoutAskingEvenWithChanges) {
  auto* d = new TdlgInterfaceInfo;
  QPointer<TdlgInterfaceInfo> alive(d);
  d->SetIfaceName(QStringLiteral("eth0"));
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  QTest::mouseClick(d->btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d->EditMode());
  ASSERT_TRUE(d->edDescription);
  d->edDescription->setFocus();
  QTest::keyClicks(d->edDescription, QStringLiteral("-typed"));
  ASSERT_TRUE(d->IsSomethingChanged(true));
  NewMessages();
  qtvcl::MessageBus::Send(d, VELM_ADMIN_LOGOUT);
  EXPECT_EQ(NewMessages(), QString());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
  delete alive.data();
}

TEST_F(NetworkWindows, InterfaceConfigurationSendsWhatChanged) {
  {
    TdlgInterfaceInfo d;
    d.SetIfaceName(QStringLiteral("eth0"));
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_TRUE(d.btnConfigCancel->isEnabled());
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_TRUE(d.EditMode());
    EXPECT_EQ(d.btnCloseApply->text(), QStringLiteral("&Apply"));
    EXPECT_EQ(d.btnConfigCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(d.IsSomethingChanged(true));
    EXPECT_FALSE(d.btnCloseApply->isEnabled());
    // The description edit stands over its row's value cell of the parameters grid.
    ASSERT_TRUE(d.edDescription);
    const int descRow = d.ParameterRows().indexOf(ifldDesc);
    EXPECT_EQ(d.CellEditor(d.sgMain, descRow), d.edDescription.data());
    EXPECT_FALSE(d.sgMain->isEnabled());
    EXPECT_TRUE(d.edDescription->isVisible());
    EXPECT_TRUE(d.edDescription->isEnabled());
    const QPoint valueCell = d.sgMain->viewport()->mapTo(d.tshParameters, d.sgMain->CellRect(1, descRow).center());
    EXPECT_TRUE(d.edDescription->geometry().contains(valueCell));
    EXPECT_EQ(d.tshParameters->childAt(valueCell), d.edDescription.data());

    // The address list, by the mouse and the keys of its grid.
    ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
    ASSERT_TRUE(d.sgRouting->isEnabled());
    ClickCell(d.sgRouting, 0, 1);
    ASSERT_TRUE(d.sgRouting->hasFocus());
    // The primary address is not deleted here (not "Ethernet 2" or "WAN").
    EXPECT_TRUE(d.aEditAddress->isEnabled());
    EXPECT_FALSE(d.aDeleteAddress->isEnabled());
    // A double click opens the address; OK without a change changes nothing. Enter does the same.
    int dialogs = 0;
    d.RunAddressDialog = [&](TdlgAddEditIPAddress* a) {
      ++dialogs;
      EXPECT_EQ(a->ipedAddress->IPv4(), 0xC0A8010Au);  // 192.168.1.10, the primary address
      return int(mrOk);
    };
    QTest::mouseDClick(d.sgRouting->viewport(), Qt::LeftButton, {}, d.sgRouting->CellRect(1, 0).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs == 1; }));
    QTest::keyClick(d.sgRouting, Qt::Key_Return);
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(d.Addresses().Changed());
    // Insert: a bad address is refused, a good one is added in the next row and becomes current.
    std::uint32_t next = 0xE0000001u;  // 224.0.0.1: not a host address
    d.RunAddressDialog = [&](TdlgAddEditIPAddress* a) {
      a->ipedAddress->SetIPv4(next);
      a->ipmedMask->SetNML(24);
      return int(mrOk);
    };
    NewMessages();
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    EXPECT_FALSE(NewMessages().isEmpty());
    EXPECT_EQ(d.Addresses().Count(), 1);
    next = 0x0A000001u;  // 10.0.0.1/24
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    ASSERT_EQ(d.Addresses().Count(), 2);
    EXPECT_EQ(d.sgRouting->Cells(1, 1), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(d.sgRouting->Cells(2, 1), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(d.sgRouting->Row(), 1);
    EXPECT_TRUE(d.aDeleteAddress->isEnabled());
    EXPECT_TRUE(d.aAddressUp->isEnabled());
    EXPECT_FALSE(d.aAddressDown->isEnabled());
    // Ctrl+Up makes it the primary address, Ctrl+Down puts it back.
    QTest::keyClick(d.sgRouting, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(d.sgRouting->Cells(1, 0), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(d.sgRouting->Row(), 0);
    QTest::keyClick(d.sgRouting, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(d.sgRouting->Cells(1, 1), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(d.sgRouting->Row(), 1);
    // A third, then Delete from the pop-up over its row removes it again.
    next = 0x0A000002u;
    QTest::keyClick(d.sgRouting, Qt::Key_Insert);
    ASSERT_EQ(d.Addresses().Count(), 3);
    ClickCell(d.sgRouting, 0, 1);
    const QPoint third = d.sgRouting->CellRect(1, 2).center();
    QTest::mousePress(d.sgRouting->viewport(), Qt::RightButton, {}, third);
    QTest::mouseRelease(d.sgRouting->viewport(), Qt::RightButton, {}, third);
    ASSERT_EQ(d.sgRouting->Row(), 2);
    EXPECT_TRUE(PopUpAndPick(d.sgRouting->viewport(), third, QStringLiteral("Delete")).contains(QStringLiteral("Delete")));
    ASSERT_EQ(d.Addresses().Count(), 2);
    EXPECT_EQ(d.sgRouting->RowCount(), 3);
    EXPECT_EQ(d.sgRouting->Cells(1, 2), QString());
    EXPECT_EQ(d.sgRouting->Cells(0, 2), QStringLiteral("Tertiary"));

    ClickTab(d.pcPages, d.pcPages->indexOf(d.tshParameters));
    d.edDescription->setFocus();
    d.edDescription->selectAll();
    QTest::keyClicks(d.edDescription, QStringLiteral("uplink"));
    // The packet size in its row: typed, then one step up by the Up key; bounded by 128 and the
    // interface's largest size.
    ASSERT_TRUE(d.seMTU);
    EXPECT_EQ(d.CellEditor(d.sgMain, d.ParameterRows().indexOf(ifldMTU)), d.seMTU.data());
    EXPECT_EQ(d.seMTU->MinValue(), 128);
    EXPECT_EQ(d.seMTU->MaxValue(), 1500);
    QLineEdit* mtu = d.seMTU->Edit();
    mtu->setFocus();
    mtu->selectAll();
    QTest::keyClicks(mtu, QStringLiteral("99999"));
    EXPECT_EQ(d.seMTU->GetValue(), 1500);
    mtu->selectAll();
    QTest::keyClicks(mtu, QStringLiteral("1399"));
    QTest::keyClick(mtu, Qt::Key_Up);
    EXPECT_EQ(d.seMTU->Text(), QStringLiteral("1400"));
    EXPECT_TRUE(d.IsSomethingChanged(true));
    EXPECT_TRUE(d.btnCloseApply->isEnabled());
    NewMessages();
    QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
    EXPECT_TRUE(NewMessages().isEmpty());
    EXPECT_FALSE(d.EditMode());
    EXPECT_EQ(d.btnCloseApply->text(), QStringLiteral("&Close"));
    // Read again in view mode: the list as sent, which cannot be changed here.
    EXPECT_EQ(d.sgRouting->Cells(1, 1), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(d.sgRouting->isEnabled());
    EXPECT_EQ(d.edDescription, nullptr);
  }
  Relogin("viewer");
  const IfRead back = ReadInterface("eth0");
  EXPECT_EQ(back.descr, "uplink");
  EXPECT_EQ(back.mtu, 1400);
  ASSERT_EQ(back.addrs.size(), 2u);
  EXPECT_EQ(back.addrs[1], (std::pair<std::uint32_t, int>{0x0A000001u, 24}));
  // The viewer cannot configure.
  TdlgInterfaceInfo ro;
  ro.SetIfaceName(QStringLiteral("eth0"));
  EXPECT_FALSE(ro.btnConfigCancel->isEnabled());
  ro.btnConfigCancelClick();
  EXPECT_FALSE(ro.EditMode());
}

// Picks a combo box item by the keyboard: Up or Down until the item is current.
void KeyToIndex(QComboBox* c, int want) {
  ASSERT_TRUE(c);
  ASSERT_LT(want, c->count());
  c->setFocus();
  for (int k = 0; k < 16 && c->currentIndex() != want; ++k) QTest::keyClick(c, c->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(c->currentIndex(), want);
}

void KeyToItem(QComboBox* c, const QString& text) {
  ASSERT_TRUE(c);
  const int want = c->findText(text);
  ASSERT_GE(want, 0) << text.toStdString();
  c->setFocus();
  for (int k = 0; k < 8 && c->currentIndex() != want; ++k) QTest::keyClick(c, c->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(c->currentIndex(), want);
}

void TypeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

TEST_F(NetworkWindows, InterfaceConfigurationChecksAndKeepsCredentials) {
  {
    SWR::PPPAuthInfo a{const_cast<char*>("ppp0"), const_cast<char*>("carrier"), const_cast<char*>("Secret-1")};
    SWR_Config_PPP_Auth_Info(&a);
  }
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("ppp0"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  EXPECT_EQ(d.sgPPPParams->RowCount(), 6);
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshPPP));
  ASSERT_TRUE(d.edPPPPass);
  EXPECT_EQ(d.sgPPPParams->RowCount(), 7);  // "Confirm Password" in edit mode
  EXPECT_EQ(d.sgPPPParams->Cells(0, 6), QStringLiteral(" Confirm Password"));
  EXPECT_EQ(d.CellEditor(d.sgPPPParams, 6), d.edPPPConfirmPass.data());
  EXPECT_TRUE(d.edPPPConfirmPass->isVisible());
  // The edits stand over their rows' value cells; the compression grid moved below the new row.
  const QPoint confirmCell = d.sgPPPParams->viewport()->mapTo(d.tshPPP, d.sgPPPParams->CellRect(1, 6).center());
  EXPECT_EQ(d.tshPPP->childAt(confirmCell), d.edPPPConfirmPass.data());
  EXPECT_GT(d.sgVJParams->geometry().top(), d.sgPPPParams->geometry().bottom());
  EXPECT_TRUE(d.edPPPPass->text().isEmpty());
  EXPECT_EQ(d.edPPPPass->echoMode(), QLineEdit::Password);
  // A password typed in one edit only does not match.
  TypeInto(d.edPPPPass, QStringLiteral("New-Secret"));
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_EQ(NewMessages(), QStringLiteral("Password does not match!\r\nPlease, enter password again."));
  EXPECT_TRUE(d.EditMode());
  EXPECT_TRUE(d.edPPPPass->text().isEmpty());
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);  // nothing typed any more: leaves without asking
  EXPECT_FALSE(d.EditMode());
  EXPECT_EQ(d.sgPPPParams->RowCount(), 6);

  // Only the default-router flag changes: the credentials stay as they were.
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  QTest::mouseClick(d.cbDefaultRouter, Qt::LeftButton, {}, QPoint(6, d.cbDefaultRouter->height() / 2));
  ASSERT_TRUE(d.IsSomethingChanged(true));
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_FALSE(d.EditMode());
  SWR::PPPInfo p{};
  SWR_Get_PPP_Info(&p, "ppp0");
  EXPECT_STREQ(p.user, "carrier");
  EXPECT_STREQ(p.pass, "Secret-1");
  const bool router = p.default_router;
  EXPECT_TRUE(router);
  SWR::PPPInfo_Free(&p);

  // A disabled state with another change asks first; the state alone does not.
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshParameters));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.cbState);
  EXPECT_EQ(d.CellEditor(d.sgMain, d.ParameterRows().indexOf(ifldState)), d.cbState.data());
  KeyToItem(d.cbState, QStringLiteral("Disabled"));
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().isEmpty());
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  KeyToItem(d.cbState, QStringLiteral("Disabled"));
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshPPP));
  ASSERT_TRUE(d.seKeepAlive);
  d.seKeepAlive->setFocus();
  QTest::keyClick(d.seKeepAlive, Qt::Key_Up);
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("This Ethernet interface is disabled.")));
}

// Adds an address as the user does: a click in the address grid, then Insert.
void InsertAddress(TdlgInterfaceInfo& d) {
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  ClickCell(d.sgRouting, 0, 1);
  ASSERT_TRUE(d.sgRouting->hasFocus());
  QTest::keyClick(d.sgRouting, Qt::Key_Insert);
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshParameters));
}

TEST_F(NetworkWindows, InterfaceConfigurationSendsInItsOrderThenSaves) {
  Sim_Swr& swr = system->sim->swr();
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth1"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  // Changed in the reverse of the order they are sent in.
  d.RunAddressDialog = [](TdlgAddEditIPAddress* a) {
    a->ipedAddress->SetIPv4(0x0A140001u);  // 10.20.0.1/24
    a->ipmedMask->SetNML(24);
    return int(mrOk);
  };
  InsertAddress(d);
  ASSERT_TRUE(d.Addresses().Changed());
  KeyToItem(d.cbPowerState, QStringLiteral("Off"));
  KeyToItem(d.cbState, QStringLiteral("Disabled"));
  ASSERT_TRUE(d.seMTU);
  TypeInto(d.seMTU->Edit(), QStringLiteral("1400"));
  ASSERT_TRUE(d.edDescription);
  TypeInto(d.edDescription, QStringLiteral("dmz side"));
  swr.clear_calls();
  NewMessages();
  TBroadcastCounter saved(kSwrConfigChangedMsg);
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_EQ(saved.Count(), 1);
  // Disabling the port asks first (answered Yes here).
  EXPECT_TRUE(NewMessages().startsWith(QStringLiteral("This Ethernet interface is disabled.")));
  EXPECT_FALSE(d.EditMode());
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_If_Descr", "Config_If_Mtu", "Disable_If", "Config_If_Power",
                                                  "If_IP_Addr_Set", "Config_Save"}));
  const IfRead back = ReadInterface("eth1");
  EXPECT_EQ(back.descr, "dmz side");
  EXPECT_EQ(back.mtu, 1400);
}

TEST_F(NetworkWindows, InterfaceConfigurationRefusedStopsBeforeTheSave) {
  Sim_Swr& swr = system->sim->swr();
  {
    // 10.20.0.0/24 is the first port's network.
    SWR::a_if_ip_address a{};
    a.ifname = const_cast<char*>("eth0");
    a.addr = 0x0A140001u;
    a.nml = 24;
    a.editable = true;
    SWR_If_IP_Address(&a);
  }
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth1"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  d.RunAddressDialog = [](TdlgAddEditIPAddress* a) {
    a->ipedAddress->SetIPv4(0x0A140002u);
    a->ipmedMask->SetNML(24);
    return int(mrOk);
  };
  InsertAddress(d);
  ASSERT_TRUE(d.Addresses().Changed());
  TypeInto(d.edDescription, QStringLiteral("refused"));
  swr.clear_calls();
  NewMessages();
  const auto before = SuppressedMessages().size();
  TBroadcastCounter saved(kSwrConfigChangedMsg);
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_EQ(saved.Count(), 0);  // nothing made permanent, nothing told
  // The router's refusal is told once; nothing after it is sent, the save included.
  EXPECT_EQ(SuppressedMessages().size(), before + 1) << NewMessages().toStdString();
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_If_Descr", "If_IP_Addr_Set"}));
}



TEST_F(NetworkWindows, InterfacesWithoutAPolledOneShowOneRowOfDashes) {
  {
    Sim_Objects& o = system->sim->swr().objects();
    std::lock_guard<std::mutex> g(o.lock());
    o.erase_kind("if");
  }
  TfrmInterfacesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  TCircuitsStateManager m;
  ASSERT_EQ(m.AnyStatesCount(), 0);
  ASSERT_EQ(w.IfGrid->rowCount(), 1);
  EXPECT_EQ(w.IfGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
  for (int c = 0; c < 7; ++c) EXPECT_EQ(w.IfGrid->item(0, c)->text(), QStringLiteral("-")) << c;
  // A right click selects that row and offers nothing; Enter opens nothing from it.
  const QPoint at = w.IfGrid->visualRect(w.IfGrid->model()->index(0, 1)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, w.IfGrid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(w.IfGrid->viewport(), &right);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.IfGrid->currentRow(), 0);
  EXPECT_TRUE(w.IfGrid->selectionModel()->isRowSelected(0, QModelIndex()));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(w.IfGridPopup->isVisible());
  QTest::keyClick(w.IfGrid, Qt::Key_Return);
  EXPECT_TRUE(w.LastInfoRequest().isEmpty());
}

// Opened in the main window's frame, the window is placed once with its top at half the room
// the frame leaves, less 30; asked for again it comes forward and no second one opens.
TEST_F(NetworkWindows, InterfaceWindowPlacedOnceAndBroughtForwardWhenAskedAgain) {
  TFrameForTest frame;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame.area));
  ASSERT_TRUE(ShowIfaceInfo(QStringLiteral("eth0")));
  ASSERT_EQ(frame.Forms<TdlgInterfaceInfo>().size(), 1);
  TdlgInterfaceInfo* d = frame.Forms<TdlgInterfaceInfo>()[0];
  auto* sub = qobject_cast<QMdiSubWindow*>(d->parentWidget());
  ASSERT_TRUE(sub);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }));
  EXPECT_EQ(sub->y(), std::max(0, (frame.area.viewport()->height() - sub->height()) / 2 - 30));
  // Moved by the user: the reads that follow leave it there.
  sub->move(sub->x(), 7);
  qtvcl::MessageBus::Send(d, VELM_MONITOR_TIMER);
  EXPECT_EQ(sub->y(), 7);
  ASSERT_TRUE(ShowIfaceInfo(QStringLiteral("eth1")));
  ASSERT_EQ(frame.Forms<TdlgInterfaceInfo>().size(), 2);
  EXPECT_NE(frame.area.currentSubWindow(), sub);
  ASSERT_TRUE(ShowIfaceInfo(QStringLiteral("eth0")));
  EXPECT_EQ(frame.Forms<TdlgInterfaceInfo>().size(), 2);
  EXPECT_EQ(frame.area.currentSubWindow(), sub);
  EXPECT_EQ(sub->y(), 7);
}

TEST_F(NetworkWindows, InterfaceWindowFollowsARenamedInterfaceAndTheRightsOfANewLogin) {
  QPointer<TdlgInterfaceInfo> d(new TdlgInterfaceInfo);
  d->SetIfaceName(QStringLiteral("eth0"));
  d->show();
  RenameRouterInterface(system->sim->swr(), "eth0", "eth9");
  TCircuitsStateManager::Poll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return d && d->IfaceName() == QLatin1String("eth9"); }));
  EXPECT_EQ(d->sgMain->Cells(1, 0), QStringLiteral("eth9"));
  // Logged in again as an administrator who may only look: the buttons follow the new rights.
  ASSERT_TRUE(d->btnConfigCancel->isEnabled());
  Relogin("viewer");
  ASSERT_FALSE(d.isNull());
  qtvcl::MessageBus::Send(d, VELM_ADMIN_RELOGIN);
  EXPECT_FALSE(d->btnConfigCancel->isEnabled());
  EXPECT_FALSE(d->btnReset->isEnabled());
  delete d.data();
}

// A remote address typed while PPPoE was chosen is not sent once static addressing is chosen
// again: the PPP rows count only while the PPP page is in force.
TEST_F(NetworkWindows, PPPEditsOfAnAbandonedPPPoEChoiceAreNotSent) {
  Sim_Swr& swr = system->sim->swr();
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth1"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  ClickRadioMark(d.rbAddrMode[2]);
  ASSERT_TRUE(d.pcPages->isTabVisible(d.pcPages->indexOf(d.tshPPP)));
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshPPP));
  TypeIP(d.ipedRemoteIP, QStringLiteral("11.0.0.2"));
  EXPECT_TRUE(d.IsSomethingChanged(true));
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  ClickRadioMark(d.rbAddrMode[0]);
  EXPECT_FALSE(d.IsSomethingChanged(true));
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshParameters));
  TypeInto(d.edDescription, QStringLiteral("lan side"));
  swr.clear_calls();
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_If_Descr", "Config_Save"}));
  EXPECT_EQ(ReadInterface("eth1").descr, "lan side");
}

// "Disabled" is asked about also where the state itself cannot be changed.
TEST_F(NetworkWindows, ADisabledInterfaceWhoseStateCannotChangeIsAskedAboutToo) {
  ChangeRouterInterface(system->sim->swr(), "eth0.10", [](SWR::IfInfo& i) {
    i.state = SWR::IFS_DISABLED;
    i.editable_bm = SWR::IF_DESCRIPTION_EDITABLE;
  });
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth0.10"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  EXPECT_FALSE(d.cbState);
  TypeInto(d.edDescription, QStringLiteral("spare"));
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().startsWith(QStringLiteral("This Ethernet interface is disabled.")));
  EXPECT_EQ(ReadInterface("eth0.10").descr, "spare");  // answered Yes
}

// Each item changed alone goes with its own call, then the save; the router keeps what was sent.
TEST_F(NetworkWindows, InterfaceConfigurationSendsEachItemWithItsCall) {
  Sim_Swr& swr = system->sim->swr();
  auto ifInfo = [](const char* name, auto get) {
    SWR::IfInfo i{};
    SWR_Get_If_Info(&i, name);
    const auto v = get(i);
    SWR::IfInfo_Free(&i);
    return v;
  };
  auto clickBox = [](QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
  struct Case {
    const char* what;
    const char* ifname;
    std::function<void(TdlgInterfaceInfo&)> change;
    std::vector<std::string> calls;
    std::function<void()> check;
  } cases[] = {
      {"auto-negotiation off: the speed and duplex shown, forced", "eth0",
       [&](TdlgInterfaceInfo& d) {
         ASSERT_TRUE(d.cbAutoNegotiation->isEnabled());
         ASSERT_TRUE(d.cbAutoNegotiation->isChecked());
         EXPECT_FALSE(d.cbSpeed->isVisible());
         clickBox(d.cbAutoNegotiation);
         ASSERT_FALSE(d.cbAutoNegotiation->isChecked());
         EXPECT_TRUE(d.cbSpeed->isVisible());
         EXPECT_TRUE(d.cbDuplexMode->isVisible());
         EXPECT_EQ(d.cbSpeed->currentText(), QStringLiteral("1000 Mbps"));
       },
       {"Config_If_Speed", "Config_If_Duplex", "Config_Save"},
       [&] {
         EXPECT_FALSE(ifInfo("eth0", [](SWR::IfInfo& i) { return bool(i.speed_auto); }));
         EXPECT_FALSE(ifInfo("eth0", [](SWR::IfInfo& i) { return bool(i.duplex_auto); }));
         EXPECT_EQ(ifInfo("eth0", [](SWR::IfInfo& i) { return std::uint32_t(i.speed); }), 10000000u);
         EXPECT_EQ(ifInfo("eth0", [](SWR::IfInfo& i) { return std::uint32_t(i.duplex); }), 1u);
       }},
      {"auto-negotiation on again", "eth0",
       [&](TdlgInterfaceInfo& d) {
         ASSERT_FALSE(d.cbAutoNegotiation->isChecked());
         clickBox(d.cbAutoNegotiation);
         ASSERT_TRUE(d.cbAutoNegotiation->isChecked());
         EXPECT_FALSE(d.cbSpeed->isVisible());
       },
       {"Config_If_Speed", "Config_If_Duplex", "Config_Save"},
       [&] {
         EXPECT_TRUE(ifInfo("eth0", [](SWR::IfInfo& i) { return bool(i.speed_auto); }));
         EXPECT_TRUE(ifInfo("eth0", [](SWR::IfInfo& i) { return bool(i.duplex_auto); }));
       }},
      {"class of service", "eth0",
       [&](TdlgInterfaceInfo& d) {
         ASSERT_TRUE(d.cbCoSEnabled);
         EXPECT_EQ(d.CellEditor(d.sgMain, d.ParameterRows().indexOf(ifldCoSEnable)), d.cbCoSEnabled.data());
         EXPECT_FALSE(d.seCoSPriority->isEnabled());
         KeyToItem(d.cbCoSEnabled, QStringLiteral("Enabled"));
         EXPECT_TRUE(d.seCoSPriority->isEnabled());
       },
       {"SetCoSForRTP", "Config_Save"},
       [&] {
         SWR::CoSSettingsForRTP c{};
         SWR_GetCoSForRTP(&c);
         EXPECT_TRUE(bool(c.enable));
         SWR::CoSSettingsForRTP_Free(&c);
       }},
      {"address mode", "eth1",
       [&](TdlgInterfaceInfo& d) {
         ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
         ClickRadioMark(d.rbAddrMode[1]);
         ASSERT_TRUE(d.rbAddrMode[1]->isChecked());
       },
       {"Config_If_Addr_Mode", "Config_Save"},
       [&] { EXPECT_EQ(ifInfo("eth1", [](SWR::IfInfo& i) { return int(i.addr_mode); }), int(SWR::IFADMODE_DHCP)); }},
      {"bridging", "eth1",
       [&](TdlgInterfaceInfo& d) { KeyToItem(d.cbBridging, QStringLiteral("Bridging")); },
       {"Config_If_Bridging", "Config_Save"},
       [&] { EXPECT_TRUE(ifInfo("eth1", [](SWR::IfInfo& i) { return bool(i.bridging); })); }},
      {"compression", "ppp0",
       [&](TdlgInterfaceInfo& d) {
         ClickTab(d.pcPages, d.pcPages->indexOf(d.tshPPP));
         KeyToItem(d.cbVJCHeader, QStringLiteral("Enabled"));
       },
       {"Config_PPP_VJC", "Config_Save"},
       [&] {
         SWR::PPPInfo p{};
         SWR_Get_PPP_Info(&p, "ppp0");
         EXPECT_TRUE(bool(p.vjc));
         SWR::PPPInfo_Free(&p);
       }},
      {"remote address", "ppp0",
       [&](TdlgInterfaceInfo& d) {
         ClickTab(d.pcPages, d.pcPages->indexOf(d.tshPPP));
         TypeIP(d.ipedRemoteIP, QStringLiteral("11.0.0.2"));
       },
       {"If_IP_Remote", "Config_Save"},
       [&] {
         SWR::IfIpInfo ip{};
         SWR_Get_If_IP_Info(&ip, "ppp0");
         EXPECT_EQ(std::uint32_t(ip.rem_addr), 0x0B000002u);
         SWR::IfIpInfo_Free(&ip);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TdlgInterfaceInfo d;
    d.SetIfaceName(QLatin1String(c.ifname));
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_TRUE(d.EditMode());
    EXPECT_FALSE(d.IsSomethingChanged(true));
    c.change(d);
    ASSERT_TRUE(d.btnCloseApply->isEnabled());
    swr.clear_calls();
    NewMessages();
    TBroadcastCounter saved(kSwrConfigChangedMsg);
    QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
    EXPECT_EQ(NewMessages(), QString());
    EXPECT_EQ(swr.calls(), c.calls);
    EXPECT_EQ(saved.Count(), 1);
    EXPECT_FALSE(d.EditMode());
    c.check();
  }
}

TEST_F(NetworkWindows, ThePrimaryAddressIsDeletedOnWAN) {
  Sim_Swr& swr = system->sim->swr();
  RenameRouterInterface(swr, "eth1", "WAN");
  {
    SWR::a_if_ip_address a{};
    a.ifname = const_cast<char*>("WAN");
    a.addr = 0x0A140001u;  // 10.20.0.1/24
    a.nml = 24;
    a.editable = true;
    SWR_If_IP_Address(&a);
  }
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("WAN"));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  ClickTab(d.pcPages, d.pcPages->indexOf(d.tshRouting));
  ClickCell(d.sgRouting, 0, 1);
  ASSERT_EQ(d.Addresses().Count(), 1);
  EXPECT_TRUE(d.aDeleteAddress->isEnabled());
  QTest::keyClick(d.sgRouting, Qt::Key_Delete);
  EXPECT_EQ(d.Addresses().Count(), 0);
  EXPECT_EQ(d.sgRouting->Cells(1, 0), QString());
}

// Several routes to one network through different gateways; a route the window may not change;
// the origin of each route in force; the filter as the user ticks it.
TEST_F(NetworkWindows, RoutesThroughSeveralGatewaysFixedRoutesAndTheFilter) {
  Sim_Swr& swr = system->sim->swr();
  PutRouterRoute(swr, 0x0A500000u, 16, 0xC0A801FEu, SWR::IPR_VPN_STATIC, false);  // 10.80.0.0/16
  TfrmRoutesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto rowsOf = [&](const char* prefix) {
    std::vector<int> rows;
    for (int r = 1; r <= int(w.RouteList().size()); ++r)
      if (w.GetRouteGridColText(0, r) == QLatin1String(prefix)) rows.push_back(r);
    return rows;
  };
  // A second default gateway, asked about first (answered Yes).
  ClickCell(w.StaticGrid, 0, 0);
  AnswerRouteEditor(FillRoute("0.0.0.0", "0.0.0.0", "3", "192.168.1.2"));
  TBroadcastCounter saved(kSwrConfigChangedMsg);
  NewMessages();
  QTest::keyClick(w.StaticGrid, Qt::Key_Insert);
  EXPECT_TRUE(NewMessages().contains(QLatin1String(kDefaultRouteQuestion)));
  EXPECT_EQ(saved.Count(), 1);
  std::vector<int> defaults = rowsOf("0.0.0.0");
  ASSERT_EQ(defaults.size(), 2u);
  int added = 0;
  for (int r : defaults)
    if (w.GetRouteGridColText(4, r) == QLatin1String("192.168.1.2")) added = r;
  ASSERT_GT(added, 0);
  EXPECT_EQ(w.GetRouteGridColText(3, added), QStringLiteral("3"));
  // OK with nothing changed sends nothing; the default-route question is still asked.
  ActiveAgain(w);
  ClickCell(w.StaticGrid, added - 1, 0);
  AnswerRouteEditor([](TfrmRouteEdit* e) { QTest::mouseClick(e->btOK, Qt::LeftButton); });
  swr.clear_calls();
  NewMessages();
  QTest::keyClick(w.StaticGrid, Qt::Key_Return);
  EXPECT_TRUE(NewMessages().contains(QLatin1String(kDefaultRouteQuestion)));
  EXPECT_EQ(swr.calls(), std::vector<std::string>{});
  // Deleting it leaves the first gateway.
  ActiveAgain(w);
  added = 0;
  for (int r : rowsOf("0.0.0.0"))
    if (w.GetRouteGridColText(4, r) == QLatin1String("192.168.1.2")) added = r;
  ASSERT_GT(added, 0);
  ClickCell(w.StaticGrid, added - 1, 0);
  QTest::keyClick(w.StaticGrid, Qt::Key_Delete);
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"IP_Route_Delete", "Config_Save"}));
  EXPECT_EQ(saved.Count(), 2);
  defaults = rowsOf("0.0.0.0");
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(w.GetRouteGridColText(4, defaults[0]), QStringLiteral("192.168.1.1"));

  // The metric edit drops what is not a digit.
  QString typed;
  AnswerRouteEditor([&](TfrmRouteEdit* e) {
    e->edMetric->setFocus();
    e->edMetric->selectAll();
    QTest::keyClicks(e->edMetric, QStringLiteral("+5a-"));
    typed = e->edMetric->text();
  });
  QTest::keyClick(w.StaticGrid, Qt::Key_Insert);
  EXPECT_EQ(typed, QStringLiteral("5"));
  ActiveAgain(w);

  // A route the administrator may not change is warned about and kept, by Delete and by Enter.
  const int fixed = RouteRow(w, "10.80.0.0");
  ASSERT_GT(fixed, 0);
  ClickCell(w.StaticGrid, fixed - 1, 0);
  swr.clear_calls();
  NewMessages();
  QTest::keyClick(w.StaticGrid, Qt::Key_Delete);
  EXPECT_EQ(NewMessages(), QStringLiteral("This route is not editable!"));
  EXPECT_EQ(swr.calls(), std::vector<std::string>{});
  EXPECT_GT(RouteRow(w, "10.80.0.0"), 0);
  const qsizetype askedBefore = qtvcl::DialogRunner::Asked().size();
  ClickCell(w.StaticGrid, RouteRow(w, "10.80.0.0") - 1, 0);
  QTest::keyClick(w.StaticGrid, Qt::Key_Return);
  EXPECT_EQ(NewMessages(), QStringLiteral("This route is not editable!"));
  const QString asked = qtvcl::DialogRunner::Asked().mid(askedBefore).join(QLatin1Char('\n'));
  EXPECT_FALSE(asked.contains(QStringLiteral("Add/Modify Route"))) << asked.toStdString();  // no editor run

  // The forwarding table names where each route came from.
  ClickTab(w.pcRoute, 2);
  QStringList origins;
  for (int r = 1; r <= int(w.RouteList().size()); ++r)
    origins << w.GetRouteGridColText(1, r) + QLatin1Char(' ') + w.GetRouteGridColText(0, r);
  EXPECT_TRUE(origins.contains(QStringLiteral("10.80.0.0 VPN Static"))) << origins.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(origins.contains(QStringLiteral("0.0.0.0 Static")));
  EXPECT_TRUE(origins.contains(QStringLiteral("192.168.1.0 Connected")));
  ClickTab(w.pcRoute, 0);

  // The filter, ticked with 10.0.0.0/8: the routes inside that network only; unticked: all.
  w.edFilterNetPrefix->SetText(QStringLiteral("10.0.0.0"));
  w.edFilterNetNML->SetNML(8);
  ASSERT_EQ(RouteRow(w, "0.0.0.0"), 1);
  QTest::mouseClick(w.cbFilterEnabled, Qt::LeftButton, {}, QPoint(6, w.cbFilterEnabled->height() / 2));
  ASSERT_TRUE(w.cbFilterEnabled->isChecked());
  EXPECT_EQ(w.CurNetPrefix(), 0x0A000000u);
  EXPECT_EQ(w.CurNetNML(), 8u);
  ASSERT_EQ(w.RouteList().size(), 1u);
  EXPECT_EQ(w.GetRouteGridColText(0, 1), QStringLiteral("10.80.0.0"));
  QTest::mouseClick(w.cbFilterEnabled, Qt::LeftButton, {}, QPoint(6, w.cbFilterEnabled->height() / 2));
  ASSERT_FALSE(w.cbFilterEnabled->isChecked());
  EXPECT_EQ(w.RouteList().size(), 2u);
  EXPECT_GT(RouteRow(w, "0.0.0.0"), 0);
}

// Typing in the filter's address and mask edits reloads the table at once: with the filter
// ticked under the typed network, unticked with every route.
TEST_F(NetworkWindows, RouteFilterFollowsWhatIsTypedInItsEdits) {
  Sim_Swr& swr = system->sim->swr();
  PutRouterRoute(swr, 0x0A500000u, 16, 0xC0A801FEu, SWR::IPR_STATIC, true);  // 10.80.0.0/16
  TfrmRoutesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.edFilterNetPrefix->SetText(QStringLiteral("10.0.0.0"));
  w.edFilterNetNML->SetNML(8);
  QTest::mouseClick(w.cbFilterEnabled, Qt::LeftButton, {}, QPoint(6, w.cbFilterEnabled->height() / 2));
  ASSERT_TRUE(w.cbFilterEnabled->isChecked());
  ASSERT_GT(RouteRow(w, "10.80.0.0"), 0);
  ASSERT_EQ(RouteRow(w, "0.0.0.0"), 0);
  auto typeInto = [](QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QLatin1String(text));
  };
  // The first octet typed as 192: the filter is 192.0.0.0/8, which holds no static route.
  typeInto(w.edFilterNetPrefix->Field(0), "192");
  EXPECT_EQ(w.CurNetPrefix(), 0xC0000000u);
  EXPECT_EQ(RouteRow(w, "10.80.0.0"), 0);
  // Back to 10: the route is listed again.
  typeInto(w.edFilterNetPrefix->Field(0), "10");
  EXPECT_EQ(w.CurNetPrefix(), 0x0A000000u);
  EXPECT_GT(RouteRow(w, "10.80.0.0"), 0);
  // The mask typed as 255.255.0.0: 10.0.0.0/16 does not hold 10.80.0.0/16.
  typeInto(w.edFilterNetNML->Edit()->Field(1), "255");
  EXPECT_EQ(w.CurNetNML(), 16u);
  EXPECT_EQ(RouteRow(w, "10.80.0.0"), 0);
  // Unticked, a change of the edits reloads every route and filters nothing.
  QTest::mouseClick(w.cbFilterEnabled, Qt::LeftButton, {}, QPoint(6, w.cbFilterEnabled->height() / 2));
  ASSERT_FALSE(w.cbFilterEnabled->isChecked());
  PutRouterRoute(swr, 0x0A510000u, 16, 0xC0A801FEu, SWR::IPR_STATIC, true);  // 10.81.0.0/16, added meanwhile
  typeInto(w.edFilterNetPrefix->Field(0), "172");
  EXPECT_EQ(w.CurNetPrefix(), 0u);
  EXPECT_EQ(w.CurNetNML(), 0u);
  EXPECT_GT(RouteRow(w, "10.80.0.0"), 0);
  EXPECT_GT(RouteRow(w, "10.81.0.0"), 0);
  EXPECT_GT(RouteRow(w, "0.0.0.0"), 0);
}

// "P&ing" opens a new "Ping" window on every click; Escape closes one as its "Cancel" does.
TEST_F(NetworkWindows, PingOpensAnewFromRoutesAndEscapeClosesIt) {
  TFrameForTest frame;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame.area));
  auto* routes = new TfrmRoutesView;
  ASSERT_TRUE(qtvcl::MdiFrame::AddChild(routes));
  QTest::mouseClick(routes->btPing, Qt::LeftButton);
  QTest::mouseClick(routes->btPing, Qt::LeftButton);
  const QList<TfrmPingUtility*> pings = frame.Forms<TfrmPingUtility>();
  ASSERT_EQ(pings.size(), 2);
  for (TfrmPingUtility* p : pings) EXPECT_EQ(p->windowTitle(), QStringLiteral("Ping"));
  QPointer<TfrmPingUtility> first(pings[0]);
  first->edAddress->setFocus();
  QTest::keyClick(first->edAddress, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return first.isNull();
  }));
  EXPECT_EQ(frame.Forms<TfrmPingUtility>().size(), 1);
}

// Closing the window while a request overtaken by "S&top" and "&Start" still waits for the
// system: both requests finish on their own and the program goes on.
TEST_F(NetworkWindows, PingWindowClosedWhileOvertakenRequestsStillWait) {
  auto w = std::make_unique<TfrmPingUtility>();
  w->show();
  w->edAddress->setText(QStringLiteral("192.168.1.10"));
  QList<QPointer<TPingThread>> requests;
  {
    Sim_Objects& o = system->sim->swr().objects();
    std::unique_lock<std::mutex> held(o.lock());  // the system answers no echo until released
    w->btStart->click();
    w->tmDemoPingTimer();
    w->btStop->click();
    w->btStart->click();
    w->tmDemoPingTimer();
    for (TPingThread* t : w->findChildren<TPingThread*>()) requests << t;
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0]->isFinished());
    w.reset();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QPointer<TPingThread>& t : requests)
      if (t) return false;
    return true;
  }, 15000));
}



// ---- the "Network Security" window (system types 8 and 9) ----

TEST(NetworkSecurityTexts, TimesAndBans) {
  EXPECT_EQ(SecondsToTimeString(90061), QStringLiteral("1day 1h"));
  EXPECT_EQ(SecondsToTimeString(45), QStringLiteral("45s"));
  EXPECT_EQ(SecondsToTimeString(31536000 + 61), QStringLiteral("1year 1m"));
  EXPECT_EQ(GetBanType(90061), QStringLiteral("Ban expires in1day 1h"));
  EXPECT_EQ(GetBanType(-4), QStringLiteral("Banned permanently"));
  EXPECT_EQ(GetBanType(0), QString());
  EXPECT_EQ(GetBanIssueText(2), QStringLiteral("SIP attack"));
}

class NetworkSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(227u);
    o.admin_password = kPassword;
    o.system_type = 8;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_Login_Store& login = system->sim->login();
    ASSERT_TRUE(login.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(login.add_admin("viewer", kPassword, 3));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.227"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  void Relogin(const char* user) {
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.227"), QLatin1String(user), QLatin1String(kPassword)));
  }
  std::unique_ptr<Sim_Fixture> system;
};

std::vector<std::pair<std::uint32_t, int>> NetworksList(SWR::NetworksListType type) {
  SWR::NetworksListResult r{};
  SWR_GetNetworksList(&r, type);
  std::vector<std::pair<std::uint32_t, int>> out;
  for (std::uint32_t k = 0; k < r.list.list.len; ++k) out.emplace_back(std::uint32_t(r.list.list.val[k].address), int(r.list.list.val[k].nml));
  SWR::NetworksListResult_Free(&r);
  return out;
}

// On types 8 and 9 the grid has no system column; the rules show their source network names.
TEST_F(NetworkSecurity, ServiceProtectionGridWithoutTheSystemColumn) {
  TfrmFirewallandnat w;
  Show(w);
  // The grid and its legend stand on the window, without the pages.
  EXPECT_FALSE(w.pgIfAndTables->isVisible());
  EXPECT_EQ(w.tsServiceProtection->parentWidget(), &w);
  EXPECT_TRUE(w.sgFirewall->isVisible());
  EXPECT_TRUE(w.imgPermit->isVisible());
  ASSERT_EQ(w.FirstRuleColumn(), 1);
  ASSERT_EQ(Cols(w), 3);
  EXPECT_EQ(w.sgFirewall->VisibleColumns().Items(1)->Data, &w.DataList().int_list.val[0]);
  EXPECT_EQ(w.CellText(1, Row(w, 1)), QStringLiteral("eth0"));
  EXPECT_EQ(w.CellText(2, Row(w, 1)), QStringLiteral("eth1"));
  EXPECT_EQ(w.CellText(1, Row(w, 5)), QStringLiteral("any"));
  EXPECT_EQ(w.CellText(1, Row(w, 2)), QString());
  EXPECT_EQ(w.CellText(1, Row(w, 3)), QString());
  // The first rule is a rule column: it toggles and moves right.
  ClickCell(w, 1, Row(w, 13));
  EXPECT_EQ(w.CellState(1, Row(w, 13)), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_EQ(GridMenu(w, 1, Row(w, 1), QStringLiteral("Move &Right")),
            QStringList({QStringLiteral("Move &Left (off)"), QStringLiteral("Move &Right")}));
  EXPECT_EQ(w.CellText(1, Row(w, 1)), QStringLiteral("eth1"));
  EXPECT_EQ(w.CellState(2, Row(w, 13)), int(SWR::SVCPRT_STATE_DROP));
  w.Cancel();
}

TEST_F(NetworkSecurity, ListsAndBansChangeAtOnce) {
  system->sim->swr().add_ban(0x0A090807u, SWR::FailIssueSIP, 90061);  // 10.9.8.7
  {
    // With no page stored the window opens on its third page.
    qtvcl::IniFile(FullIniFileName()).DeleteKey(QStringLiteral("TfrmFirewallandnat2"), QStringLiteral("pgPages_ActivePage"));
    TfrmFirewallandnat2 w;
    w.show();
    EXPECT_EQ(w.pgPages->currentIndex(), 2);
    ASSERT_EQ(w.sgBanList->RowCount(), 1);
    EXPECT_EQ(w.sgBanList->Cells(0, 0), QStringLiteral("10.9.8.7:5060"));  // the SIP port
    EXPECT_EQ(w.sgBanList->Cells(1, 0), QStringLiteral("SIP attack"));
    EXPECT_EQ(w.sgBanList->Cells(2, 0), QStringLiteral("Ban expires in1day 1h"));
    // Moved to the blacklist: blacklisted first, then the ban is lifted.
    w.BanMoveToBlack(0);
    EXPECT_EQ(w.sgBanList->RowCount(), 0);
    ASSERT_EQ(w.sgBlackList->RowCount(), 1);
    EXPECT_EQ(w.sgBlackList->Cells(0, 0), QStringLiteral("10.9.8.7"));

    // A small blacklisted network (a /30) is sent and stored as it stands.
    struct Entry {
      bool network;
      std::uint32_t addr;
      int nml;
    } entry{true, 0x0A010100u, 30};
    w.RunObjectDialog = [&](TdlgAddEditIPAddress2* d) {
      if (entry.network) {
        d->rbNetworkClick();
        d->ipedNetAddress->SetIPv4(entry.addr);
        d->ipmedMask->SetNML(entry.nml);
      } else {
        d->rbAddressClick();
        d->ipedAddress->SetIPv4(entry.addr);
      }
      return int(mrOk);
    };
    NewMessages();
    w.BlackAdd();
    EXPECT_TRUE(NewMessages().isEmpty());
    ASSERT_EQ(w.sgBlackList->RowCount(), 2);
    int small = -1;
    for (int r = 0; r < 2; ++r)
      if (w.sgBlackList->Cells(0, r) == QStringLiteral("10.1.1.0/30")) small = r;
    ASSERT_GE(small, 0);
    EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual).size(), 2u);
    w.BlackDelete(small);
    ASSERT_EQ(w.sgBlackList->RowCount(), 1);
    // Editing adds the new item before the old one goes.
    entry = {true, 0x0A010000u, 24};
    w.BlackEdit(0);
    ASSERT_EQ(w.sgBlackList->RowCount(), 1);
    EXPECT_EQ(w.sgBlackList->Cells(0, 0), QStringLiteral("10.1.0.0/24"));
    // The whitelist keeps a /30.
    entry = {false, 0x0A020304u, 0};
    w.WhiteAdd();
    ASSERT_EQ(w.sgAutoWhiteList->RowCount(), 1);
    EXPECT_EQ(w.sgAutoWhiteList->Cells(1, 0), QStringLiteral("Manual"));
    EXPECT_TRUE(w.WhiteRowIsManual(0));
    entry = {true, 0x0A020304u, 30};
    w.WhiteEdit(0);
    EXPECT_EQ(w.sgAutoWhiteList->Cells(0, 0), QStringLiteral("10.2.3.4/30"));
  }
  Relogin("viewer");
  EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A010000u, 24}}));
  EXPECT_EQ(NetworksList(SWR::NetworksListWhiteManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A020304u, 30}}));
  // A saved choice of the first page is kept.
  SafeWriteIntegerSetting(QStringLiteral("TfrmFirewallandnat2"), QStringLiteral("pgPages_ActivePage"), 0);
  TfrmFirewallandnat2 ro;
  ro.show();
  EXPECT_EQ(ro.pgPages->currentIndex(), 0);
  EXPECT_TRUE(ro.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  ro.BlackDelete(0);
  EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual).size(), 1u);
}

TEST_F(NetworkSecurity, RulesAndDefinitionsSentWithTheTrial) {
  Sim_Swr& swr = system->sim->swr();
  {
    TfrmFirewallandnat2 w;
    w.show();
    ASSERT_EQ(w.Rules().size(), 2u);
    ASSERT_EQ(w.sgFirewall->RowCount(), 3);  // titles and two rules
    const int ssh = w.ColumnOfId(14);
    ASSERT_GT(ssh, 0);
    EXPECT_EQ(w.CellText(ssh, 0), QStringLiteral("SSH"));
    EXPECT_EQ(w.ColumnOfId(1), -1);  // the interface is not a column here
    // Not the last rule: permit, pass to the next rule, deny, permit. The last: permit, deny.
    ASSERT_EQ(w.CellState(ssh, 1), int(SWR::SVCPRT_STATE_ALLOW));
    for (int expected : {SWR::SVCPRT_STATE_RETURN, SWR::SVCPRT_STATE_DROP, SWR::SVCPRT_STATE_ALLOW}) {
      w.ChangeState(ssh, 1);
      EXPECT_EQ(w.CellState(ssh, 1), expected);
    }
    const int https = w.ColumnOfId(13);
    ASSERT_EQ(w.CellState(https, 2), int(SWR::SVCPRT_STATE_ALLOW));
    w.ChangeState(https, 2);
    EXPECT_EQ(w.CellState(https, 2), int(SWR::SVCPRT_STATE_DROP));
    // RTP follows SIP where SIP is permitted.
    EXPECT_TRUE(w.CellReadOnly(w.ColumnOfId(12), 1));
    // A new rule goes on top, passing every service on.
    w.btnAddRuleClick();
    ASSERT_EQ(w.Rules().size(), 3u);
    EXPECT_EQ(w.CellText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(w.CellState(ssh, 1), int(SWR::SVCPRT_STATE_RETURN));
    // The last rule neither moves nor goes.
    w.SelectRule(3);
    EXPECT_FALSE(w.actRemoveUpdate());
    EXPECT_FALSE(w.actMoveUpUpdate());
    w.SelectRule(2);
    EXPECT_TRUE(w.actMoveUpUpdate());
    EXPECT_FALSE(w.actMoveDownUpdate());
    // A new definition, cut to 31 characters, used by the new rule: then it stays.
    w.btnNewListClick();
    ASSERT_EQ(w.Nets().size(), 2u);
    EXPECT_EQ(w.Nets()[1].Name, QStringLiteral("Untitled2"));
    w.RenameList(1, QString(40, QLatin1Char('n')));
    EXPECT_EQ(w.Nets()[1].Name, QString(31, QLatin1Char('n')));
    w.RunObjectDialog = [](TdlgAddEditIPAddress2* d) {
      d->rbNetworkClick();
      d->ipedNetAddress->SetIPv4(0xAC100000u);
      d->ipmedMask->SetNML(12);
      return int(mrOk);
    };
    w.btnAddFieldClick();
    EXPECT_EQ(w.Nets()[1].Subnets, QStringList{QStringLiteral("172.16.0.0/12")});
    w.ChangeName(1, QString(31, QLatin1Char('n')));
    EXPECT_TRUE(w.isListInUse(QString(31, QLatin1Char('n'))));
    NewMessages();
    w.btnRemoveListClick();
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("Network definition cannot be deleted")));
    EXPECT_EQ(w.Nets().size(), 2u);
    ASSERT_TRUE(w.IsModified());
    w.btOK->click();
    EXPECT_FALSE(w.IsModified());
    EXPECT_FALSE(swr.service_protection_trial());
  }
  Relogin("viewer");
  SWR::t_svcprt_data_list d{};
  SWR_Get_Svc_Prt_Data(&d);
  ASSERT_EQ(d.int_list.len, 3u);
  EXPECT_STREQ(d.int_list.val[0].src_network_name, std::string(31, 'n').c_str());
  ASSERT_EQ(d.net_list.len, 2u);
  EXPECT_STREQ(d.net_list.val[1].subnet_list.val[0].subnet, "172.16.0.0/12");
  SWR::t_svcprt_data_list_Free(&d);
}

TEST_F(NetworkSecurity, RuleCommandsFollowTheSelectedRule) {
  TfrmFirewallandnat2 w;
  w.show();
  ClickTab(w.pgPages, 1);
  auto commands = [&] {
    return std::tuple{w.btnRemoveRule->isEnabled(), w.btnMoveUp->isEnabled(), w.btnMoveDown->isEnabled()};
  };
  using C = std::tuple<bool, bool, bool>;
  ASSERT_EQ(w.Rules().size(), 2u);
  EXPECT_EQ(commands(), (C{false, false, false}));  // no rule selected yet
  QTest::mouseClick(w.btnAddRule, Qt::LeftButton);
  ASSERT_EQ(w.Rules().size(), 3u);
  EXPECT_EQ(commands(), (C{false, false, false}));
  // Rule, expected Remove, Move Up, Move Down: the last rule neither goes nor moves.
  for (auto [row, expected] : {std::pair{1, C{true, false, true}}, std::pair{2, C{true, true, false}}, std::pair{3, C{false, false, false}}}) {
    ClickCell(w.sgFirewall, row, 1);
    EXPECT_EQ(commands(), expected) << row;
    EXPECT_EQ(w.actServiceLeft->isEnabled(), std::get<1>(expected)) << row;
    EXPECT_EQ(w.actServiceRight->isEnabled(), std::get<2>(expected)) << row;
  }
  ClickCell(w.sgFirewall, 1, 1);
  QTest::mouseClick(w.btnMoveDown, Qt::LeftButton);
  EXPECT_EQ(w.sgFirewall->Row(), 2);
  EXPECT_EQ(commands(), (C{true, true, false}));
  QTest::mouseClick(w.btnRemoveRule, Qt::LeftButton);
  EXPECT_EQ(w.Rules().size(), 2u);
  EXPECT_EQ(commands(), (C{false, false, false}));
}

// A press and a release on the rule grid's viewport.
void PressRelease(VelmGrid::TKStringGrid* g, const QPoint& down, const QPoint& up) {
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, down);
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, up);
}

TEST_F(NetworkSecurity, RuleGridTakesPictureClicksSpaceNameChoicesAndItsPopUp) {
  TfrmFirewallandnat2 w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A second definition to choose from, and a third rule on top (the system's first is rule 2).
  ClickTab(w.pgPages, 2);
  QTest::mouseClick(w.btnNewList, Qt::LeftButton);
  ASSERT_EQ(w.Nets().size(), 2u);
  ClickTab(w.pgPages, 1);
  QTest::mouseClick(w.btnAddRule, Qt::LeftButton);
  VelmGrid::TVelmStringGrid* g = w.sgFirewall;
  ASSERT_EQ(w.Rules().size(), 3u);
  const int ssh = w.ColumnOfId(14), cdr = w.ColumnOfId(15), rtp = w.ColumnOfId(12), name = w.ColumnOfId(5);
  ASSERT_GT(ssh, 0);
  ASSERT_GT(cdr, 0);
  ASSERT_EQ(w.CellState(ssh, 2), int(SWR::SVCPRT_STATE_ALLOW));
  // The arrow keys bring the service columns into view.
  ClickCell(g, 2, 1);
  for (int k = 0; k < 20 && g->Col() < cdr; ++k) QTest::keyClick(g, Qt::Key_Right);
  ASSERT_EQ(g->Col(), cdr);
  const QRect cell = g->CellRect(ssh, 2);
  ASSERT_TRUE(g->viewport()->rect().contains(cell));
  // On the picture: permit becomes pass to the next rule (not the last rule).
  PressRelease(g, cell.center(), cell.center());
  EXPECT_EQ(w.CellState(ssh, 2), int(SWR::SVCPRT_STATE_RETURN));
  // Released over another cell, or pressed beside the picture: nothing changes.
  const int cdrBefore = w.CellState(cdr, 2);
  PressRelease(g, cell.center(), g->CellRect(cdr, 2).center());
  PressRelease(g, QPoint(cell.left() + 3, cell.center().y()), QPoint(cell.left() + 3, cell.center().y()));
  EXPECT_EQ(w.CellState(ssh, 2), int(SWR::SVCPRT_STATE_RETURN));
  EXPECT_EQ(w.CellState(cdr, 2), cdrBefore);
  // Space changes the current cell.
  ASSERT_EQ(g->Col(), ssh);
  ASSERT_EQ(g->Row(), 2);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(w.CellState(ssh, 2), int(SWR::SVCPRT_STATE_DROP));
  // A locked cell (RTP follows SIP where SIP is permitted) stays.
  ASSERT_TRUE(w.CellReadOnly(rtp, 2));
  const int rtpBefore = w.CellState(rtp, 2);
  PressRelease(g, g->CellRect(rtp, 2).center(), g->CellRect(rtp, 2).center());
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(w.CellState(rtp, 2), rtpBefore);
  EXPECT_TRUE(w.IsModified());

  // The source name of every rule but the last is chosen from the definitions, over the cell.
  for (int k = 0; k < 20 && g->Col() > name; ++k) QTest::keyClick(g, Qt::Key_Left);
  ASSERT_EQ(g->Col(), name);
  ASSERT_TRUE(QTest::qWaitFor([&] { return g->CellCombo() && g->CellCombo()->isVisible(); }));
  QComboBox* list = g->CellCombo();
  EXPECT_TRUE(list->geometry().contains(g->viewport()->mapTo(list->parentWidget(), g->CellRect(name, 2).center())));
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  EXPECT_EQ(items, QStringList({w.Nets()[0].Name, QStringLiteral("Untitled2")}));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  QTest::keyClick(list, Qt::Key_Enter);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Rules()[1].SrcNetworkName == QStringLiteral("Untitled2"); }));
  EXPECT_EQ(w.Rules()[1].SrcNetworkName, QStringLiteral("Untitled2"));
  EXPECT_EQ(w.CellText(name, 2), QStringLiteral("Untitled2"));
  ClickCell(g, 3, name);
  EXPECT_EQ(g->Row(), 3);
  screenpicture::Settle(50);
  EXPECT_FALSE(list->isVisible());  // the last rule's name is not chosen

  // The pop-up moves the rule it was asked for over.
  const QPoint second = g->CellRect(name, 2).center();
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, second);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, second);
  ASSERT_EQ(g->Row(), 2);
  EXPECT_EQ(PopUpAndPick(g->viewport(), second, QStringLiteral("Move &Up")),
            QStringList({QStringLiteral("Move &Up"), QStringLiteral("Move &Down (off)")}));
  ASSERT_EQ(w.Rules().size(), 3u);
  EXPECT_EQ(w.Rules()[0].SrcNetworkName, QStringLiteral("Untitled2"));
  EXPECT_EQ(w.CellText(name, 1), QStringLiteral("Untitled2"));
  EXPECT_EQ(w.CellState(ssh, 1), int(SWR::SVCPRT_STATE_DROP));
  EXPECT_EQ(g->Row(), 1);
}

TEST_F(NetworkSecurity, DefinitionsAreRenamedInPlaceWhereNoRuleUsesThem) {
  TfrmFirewallandnat2 w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ClickTab(w.pgPages, 2);
  VelmGrid::TVelmStringGrid* g = w.sgListsNames;
  QTest::mouseClick(w.btnNewList, Qt::LeftButton);
  ASSERT_EQ(w.Nets().size(), 2u);
  ASSERT_EQ(g->Row(), 1);
  EXPECT_EQ(w.lblListName->text(), QStringLiteral("Untitled2"));
  // A click on the current definition edits its name; the name is at most 31 characters.
  ClickCell(g, 1, 0);
  ASSERT_TRUE(g->EditorMode());
  QLineEdit* ed = g->InplaceEditor();
  QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ed, QString(40, QLatin1Char('o')));
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(w.Nets()[1].Name, QString(31, QLatin1Char('o')));
  EXPECT_EQ(g->Cells(0, 1), QString(31, QLatin1Char('o')));
  EXPECT_EQ(w.lblListName->text(), QString(31, QLatin1Char('o')));
  EXPECT_TRUE(w.IsModified());
  // The first definition is never renamed; selecting it shows its objects.
  ClickCell(g, 0, 0);
  ASSERT_EQ(g->Row(), 0);
  EXPECT_EQ(w.lblListName->text(), w.Nets()[0].Name);
  EXPECT_EQ(w.sgListObjects->RowCount(), w.Nets()[0].Subnets.size());
  EXPECT_FALSE(w.btnRemoveList->isEnabled());
  auto editing = [g] { return g->InplaceEditor() && g->InplaceEditor()->isVisible(); };
  ClickCell(g, 0, 0);
  QTest::keyClick(g, Qt::Key_X);
  EXPECT_FALSE(editing());
  EXPECT_EQ(w.Nets()[0].Name, g->Cells(0, 0));
  // A definition a rule uses keeps its name.
  w.ChangeName(1, QString(31, QLatin1Char('o')));
  ClickCell(g, 1, 0);
  ASSERT_EQ(g->Row(), 1);
  EXPECT_TRUE(w.btnRemoveList->isEnabled());
  ClickCell(g, 1, 0);
  QTest::keyClick(g, Qt::Key_X);
  EXPECT_FALSE(editing());
  EXPECT_EQ(w.Nets()[1].Name, QString(31, QLatin1Char('o')));
}

TEST_F(NetworkSecurity, TheSelectedRuleStaysSelectedOverARefresh) {
  TfrmFirewallandnat2 w;
  w.show();
  ClickTab(w.pgPages, 1);
  ASSERT_EQ(w.Rules().size(), 2u);
  ClickCell(w.sgFirewall, 1, 1);
  ASSERT_TRUE(w.btnRemoveRule->isEnabled());
  QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
  EXPECT_EQ(w.sgFirewall->Row(), 1);
  EXPECT_TRUE(w.btnRemoveRule->isEnabled());  // the commands follow the rule still selected
}

TEST_F(NetworkSecurity, OkWithTheReactorOnAndAfterFailures) {
  // The reactor is on: turning network security off keeps it as it is.
  SWR::ServiceProtectionOptions on{true, true, true};
  SWR_SetServiceProtectionOptions(&on);
  Sim_Swr& swr = system->sim->swr();
  TfrmFirewallandnat2 w;
  w.show();
  ClickTab(w.pgPages, 1);
  QTest::mouseClick(w.cbDisableFirewall, Qt::LeftButton);
  ASSERT_TRUE(w.btOK->isEnabled());
  NewMessages();
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_FALSE(w.IsModified());
  SWR::ServiceProtectionOptions now{};
  SWR_GetServiceProtectionOptions(&now);
  EXPECT_FALSE(now.network_security_enabled);
  EXPECT_TRUE(now.reactor_enabled);

  // A refused commit: the grid shows what the system holds, and the window stays modified.
  swr.set_service_protection_busy(true);
  QTest::mouseClick(w.btnAddRule, Qt::LeftButton);
  ASSERT_EQ(w.sgFirewall->RowCount(), 4);
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_FALSE(NewMessages().isEmpty());
  EXPECT_EQ(w.sgFirewall->RowCount(), 3);
  EXPECT_EQ(w.Rules().size(), 2u);
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btOK->isEnabled());
  swr.set_service_protection_busy(false);

  // Data that never reach the system are not called refused.
  system->sim->model().add_fault({SWR::Ctl::call_Set_Svc_Prt_Data, SF_ERROR_REPLY, 3});
  QTest::mouseClick(w.btnAddRule, Qt::LeftButton);
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  const QString m = NewMessages();
  EXPECT_TRUE(m.contains(QStringLiteral("Service protection data could not be sent to the system."))) << m.toStdString();
  EXPECT_FALSE(m.contains(QStringLiteral("refused"))) << m.toStdString();
  EXPECT_TRUE(w.IsModified());
  system->sim->model().clear_faults();
}

TEST_F(NetworkSecurity, RulesThatCutTheAdministratorAreReportedRevertedOnce) {
  Sim_Swr& swr = system->sim->swr();
  swr.set_service_protection_trial_timeout(400);
  TConnectionLostDlg::SetRetryInterval(200);
  TfrmFirewallandnat2 w;
  w.show();
  ClickTab(w.pgPages, 1);
  QTest::mouseClick(w.btnAddRule, Qt::LeftButton);
  swr.set_service_protection_cuts_caller(true);
  NewMessages();
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_TRUE(w.IsModified());  // kept for another try until the system is back
  swr.set_service_protection_cuts_caller(false);
  // The connection comes back: the rules the system went back to are shown, and the loss is told.
  QString told;
  EXPECT_TRUE(WaitUntil([&] { return (told += NewMessages()).contains(kSvcPrtRevertedText); }, 30000));
  screenpicture::Settle(300);
  told += NewMessages();
  EXPECT_EQ(told.count(kSvcPrtRevertedText), 1) << told.toStdString();
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(w.Rules().size(), 2u);
  EXPECT_EQ(swr.service_protection_reverts(), 1u);
  TConnectionLostDlg::SetRetryInterval(2000);
}

TEST_F(NetworkSecurity, InterfaceSpeedIsOneModeCallOnTheseSystems) {
  Sim_Swr& swr = system->sim->swr();
  TdlgInterfaceInfo d;
  d.SetIfaceName(QStringLiteral("eth0"));
  d.show();
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  ASSERT_TRUE(d.EditMode());
  ASSERT_TRUE(d.cbSpeed);
  ASSERT_EQ(d.cbSpeed->count(), 6);  // "Auto (...)" and the five modes
  EXPECT_TRUE(d.cbSpeed->itemText(0).startsWith(QStringLiteral("Auto")));
  KeyToIndex(d.cbSpeed, 3);  // the third mode: 100 Mbit/s, half duplex
  swr.clear_calls();
  NewMessages();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().isEmpty());
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_If_Eth_Mode", "Config_Save"}));
  SWR::IfInfo i{};
  SWR_Get_If_Info(&i, "eth0");
  const bool autoneg = i.autonegotiation;
  EXPECT_FALSE(autoneg);
  const std::uint32_t speed = i.speed, duplex = i.duplex;
  EXPECT_EQ(speed, 1000000u);  // 100 Mbit/s in units of 100 bit/s
  EXPECT_EQ(duplex, 0u);
  SWR::IfInfo_Free(&i);
  // Back to "Auto": the mode call names auto-negotiation.
  QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
  KeyToIndex(d.cbSpeed, 0);
  swr.clear_calls();
  QTest::mouseClick(d.btnCloseApply, Qt::LeftButton);
  EXPECT_EQ(swr.calls(), (std::vector<std::string>{"Config_If_Eth_Mode", "Config_Save"}));
  SWR_Get_If_Info(&i, "eth0");
  const bool autonegAgain = i.autonegotiation;
  EXPECT_TRUE(autonegAgain);
  SWR::IfInfo_Free(&i);
}

// On these systems: the MAC row, one speed and duplex row, no class of service; an
// auto-negotiating port entered in edit mode has nothing changed; routes have no state column, may
// have metric 0 and name their interface.
TEST_F(NetworkSecurity, InterfaceRowsAndRoutesOnTheseSystems) {
  RegisterNetworkWrappers();
  {
    TdlgInterfaceInfo d;
    d.SetIfaceName(QStringLiteral("eth0"));
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QStringList rows;
    for (int r = 0; r < d.sgMain->RowCount(); ++r) rows << d.sgMain->Cells(0, r);
    EXPECT_EQ(rows, (QStringList{QStringLiteral(" Name"), QStringLiteral(" Type"), QStringLiteral(" Physical Medium"),
                                 QStringLiteral(" MAC"), QStringLiteral(" Description"), QStringLiteral(" State"),
                                 QStringLiteral(" Max Packet Size"), QStringLiteral(" Speed / Duplex"),
                                 QStringLiteral(" Tx Load"), QStringLiteral(" Rx Load")}));
    EXPECT_EQ(d.sgMain->Cells(1, rows.indexOf(QStringLiteral(" MAC"))), QStringLiteral("02:00:00:00:00:01"));
    EXPECT_EQ(d.sgMain->Cells(1, rows.indexOf(QStringLiteral(" Speed / Duplex"))),
              QStringLiteral("1000 Mbps / Full - auto negotiated"));
    EXPECT_TRUE(d.cbAutoNegotiation->isHidden());
    EXPECT_TRUE(d.btnReset->isHidden());
    QTest::mouseClick(d.btnConfigCancel, Qt::LeftButton);
    ASSERT_TRUE(d.EditMode());
    ASSERT_TRUE(d.cbSpeed);
    EXPECT_EQ(d.cbSpeed->currentIndex(), 0);
    EXPECT_EQ(d.cbSpeed->currentText(), QStringLiteral("Auto (1000 Mbps / Full)"));
    EXPECT_FALSE(d.IsSomethingChanged(true));
    EXPECT_FALSE(d.btnCloseApply->isEnabled());
  }
  TfrmRoutesView w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_TRUE(w.StaticGrid->isColumnHidden(2));
  EXPECT_TRUE(w.ConnectedGrid->isColumnHidden(2));
  EXPECT_TRUE(w.ForwardingGrid->isColumnHidden(3));
  EXPECT_EQ(w.StaticGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Route State"));
  bool offered = false;
  AnswerRouteEditor([&](TfrmRouteEdit* e) {
    offered = e->cbInterfaces->isVisibleTo(e) && e->lbInterface->isVisibleTo(e) && e->cbInterfaces->isEnabled() &&
              e->cbInterfaces->currentText() == QLatin1String("Auto");
    FillRoute("10.70.0.0", "255.255.0.0", "0", "192.168.1.254")(e);
  });
  ClickCell(w.StaticGrid, 0, 0);
  NewMessages();
  QTest::keyClick(w.StaticGrid, Qt::Key_Insert);
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_TRUE(offered);
  const int row = RouteRow(w, "10.70.0.0");
  ASSERT_GT(row, 0);
  EXPECT_EQ(w.GetRouteGridColText(3, row), QStringLiteral("Not Set"));
}

// Right-clicks a grid row and picks a command of its pop-up by its text.
void PickFromPopup(VelmGrid::TKStringGrid* g, int row, const QString& command) {
  const QPoint at = g->CellRect(0, row).center();
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(g->Row(), row);
  EXPECT_TRUE(PopUpAndPick(g->viewport(), at, command).contains(command)) << command.toStdString();
  screenpicture::Settle(20);
}

TEST_F(NetworkSecurity, AnEditedBlacklistNetworkNarrowerThan28IsSentAsItsAddress) {
  for (auto type : {SWR::NetworksListBlackManual, SWR::NetworksListWhiteManual}) {
    SWR::NetworksListItem item{0x0A010100u, 24};  // 10.1.1.0/24
    SWR::a_networks_list a{};
    a.type = type;
    a.list.list.len = 1;
    a.list.list.val = &item;
    SWR_AddToNetworksList(&a);
  }
  TfrmFirewallandnat2 w;
  w.show();
  ClickTab(w.pgPages, 0);
  // Network (prefix, expected stored prefix) for the blacklist, then the whitelist.
  int nml = 30;
  w.RunObjectDialog = [&](TdlgAddEditIPAddress2* d) {
    EXPECT_TRUE(d->rbNetwork->isChecked());
    d->ipmedMask->SetNML(nml);
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return d->result();
  };
  PickFromPopup(w.sgBlackList, 0, QStringLiteral("Edit"));
  EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A010100u, 32}}));
  EXPECT_EQ(w.sgBlackList->Cells(0, 0), QStringLiteral("10.1.1.0"));
  PickFromPopup(w.sgAutoWhiteList, 0, QStringLiteral("Edit"));
  EXPECT_EQ(NetworksList(SWR::NetworksListWhiteManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A010100u, 30}}));
  // A prefix of 28 stays in the blacklist.
  nml = 28;
  PickFromPopup(w.sgBlackList, 0, QStringLiteral("Edit"));
  EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A010100u, 28}}));
  // The dialog shows the item; confirmed as shown, nothing is sent.
  w.RunObjectDialog = [&](TdlgAddEditIPAddress2* d) {
    EXPECT_EQ(d->ipedAddress->IPv4(), 0x0A010100u);
    EXPECT_EQ(d->ipmedMask->NML(), 28);
    EXPECT_FALSE(d->AddressWasEdited());
    d->ipmedMask->SetNML(27);
    EXPECT_TRUE(d->AddressWasEdited());
    d->ipmedMask->SetNML(28);
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return d->result();
  };
  NewMessages();
  PickFromPopup(w.sgBlackList, 0, QStringLiteral("Edit"));
  EXPECT_TRUE(NewMessages().isEmpty());
  EXPECT_EQ(NetworksList(SWR::NetworksListBlackManual), (std::vector<std::pair<std::uint32_t, int>>{{0x0A010100u, 28}}));
}


TEST_F(NetworkSecurity, Pictures) {
  system->sim->swr().add_ban(0x0A090807u, SWR::FailIssueSSH, -4);
  TfrmFirewallandnat2 w;
  w.setFixedSize(760, 480);
  w.show();
  for (auto [page, name] : {std::pair{0, "network-security-lists"}, std::pair{1, "network-security-rules"},
                            std::pair{2, "network-security-definitions"}}) {
    w.pgPages->setCurrentIndex(page);
    compare(&w, QLatin1String(name));
  }
  TdlgAddEditIPAddress2 d;
  d.setFixedSize(320, 150);
  d.show();
  compare(&d, QStringLiteral("network-object"));
}


// ---- the VPN model and the tunnel views ----

TEST(VPNModelTexts, AnActiveTunnelOutsideTheListIsAnAssertionFailure) {
  TActiveIPSecTunnelList none;
  EXPECT_THROW(none.Tunnels(0), std::logic_error);
  EXPECT_THROW(none.Tunnels(-1), std::logic_error);
}

TEST(VPNModelTexts, DescriptionsNamesAndAddresses) {
  TVPNPhase1Proposal p1;
  EXPECT_EQ(p1.GetTextDesc(), QStringLiteral("ps----0"));
  p1.Proposal = {5, GetDHGroupByName(QStringLiteral("Group 2")), GetEncryptionByName(QStringLiteral("AES-128")),
                 GetHashByName(QStringLiteral("SHA1")), 480 * 60, 0};
  EXPECT_EQ(p1.GetTextDesc(), QStringLiteral("ps-g2-aes-128-sha1-480"));
  TVPNPhase2Proposal p2;
  p2.Proposal = {GetPFSByName(QStringLiteral("None")), GetP2EncrypByName(QStringLiteral("3DES")),
                 GetP2HashByName(QStringLiteral("HMAC-MD5")), 3600, 0};
  EXPECT_EQ(p2.GetTextDesc(), QStringLiteral("none-3des-hmac-md5-60"));
  EXPECT_EQ(GetDHGroupByName(QStringLiteral("group 2")), -1);
  EXPECT_EQ(GetAuthMethodByName(QStringLiteral("anything")), 5);
  EXPECT_EQ(VPN_GetEncapsName(2), QStringLiteral("ESP_OLD"));
  EXPECT_EQ(VPN_GetDHGroupName(1), QString());

  TVPNPhase1ParamList gateways;
  for (const char* n : {"New Gateway", "new gateway 2"}) gateways.Add(new TVPNPhase1Param)->Tag = QLatin1String(n);
  EXPECT_EQ(MakeNewItemName(QStringLiteral("Gateway"), gateways), QStringLiteral("New Gateway 3"));

  struct Split {
    const char* text;
    const char* addr;
    const char* mask;
  };
  for (const Split& c : {Split{"10.1.0.0/16", "10.1.0.0", "255.255.0.0"}, Split{"10.1.0.0", "10.1.0.0", ""},
                         Split{"10.1.0.0/x", "10.1.0.0", ""}, Split{"/16", "/16", ""}}) {
    QString a, m;
    VPNSplitAddress(QLatin1String(c.text), a, m);
    EXPECT_EQ(a, QLatin1String(c.addr)) << c.text;
    EXPECT_EQ(m, QLatin1String(c.mask)) << c.text;
  }
  EXPECT_EQ(VPNSecondsToTime(3725), QStringLiteral("1:02:05"));
  EXPECT_EQ(VPNSecondsToTime(59), QStringLiteral("0:00:59"));
  EXPECT_EQ(VPNSecondsToTime(360000), QStringLiteral("100:00:00"));
  EXPECT_EQ(VPNSecondsToTime(36000), QStringLiteral("10:00:00"));
  {
    // The workstation's time separator.
    const QLocale was;
    QLocale::setDefault(QLocale(QStringLiteral("fi_FI")));
    EXPECT_EQ(VPNSecondsToTime(3725), QStringLiteral("1.02.05"));
    QLocale::setDefault(was);
  }
  EXPECT_EQ(VPNTimeText(0), QStringLiteral("Unused"));
  // The platform's date and time text, seconds included, of the time as the system gives it.
  const QDateTime given(QDate(2026, 3, 4), QTime(5, 6, 7));
  EXPECT_EQ(VPNTimeText(std::uint32_t(QDateTime(given.date(), given.time(), Qt::UTC).toSecsSinceEpoch())), DateTimeToStr(given));
  EXPECT_TRUE(DateTimeToStr(given).contains(QStringLiteral("07")));
}

TEST_F(NetworkWindows, VPNViewsShowNoTunnelAsAnEmptyListAndKeepTheLogWhenItCannotBeRead) {
  NewMessages();
  TfrmVPNTunnels tunnels;
  EXPECT_EQ(tunnels.sgTunnels->RowCount(), 0);
  EXPECT_EQ(NewMessages(), QString());  // no tunnel is no error
  TfrmVPNLog log;
  log.show();
  const QString before = log.mLog->toPlainText();
  // The refused call takes the connection down: the test logs in again itself.
  SetIgnoreLostConnection(true);
  system->sim->model().add_fault({SWR::Ctl::call_get_vpn_log, SF_ERROR_REPLY, 3});
  QTest::mouseClick(log.btRefresh, Qt::LeftButton);
  EXPECT_TRUE(NewMessages().startsWith(QStringLiteral("Could not read \"VPN Log\"\r\nError: ")));
  EXPECT_EQ(log.mLog->toPlainText(), before);
  system->sim->model().clear_faults();
  screenpicture::Settle(300);
  SetIgnoreLostConnection(false);
  Relogin("admin");
  log.ClearLog();
  QTest::mouseClick(log.btRefresh, Qt::LeftButton);
  EXPECT_TRUE(log.mLog->toPlainText().isEmpty());
  EXPECT_FALSE(log.aCopy->isEnabled());
}

TEST_F(NetworkWindows, VPNConfigurationSentReadBackAndShownActive) {
  // A gateway proposal, a tunnel proposal, a gateway with two slots (the middle one empty) and
  // an enabled tunnel, all new.
  TVPNPhase1ProposalList p1s;
  auto* p1 = p1s.Add(new TVPNPhase1Proposal);
  p1->IsNew = true;
  p1->Proposal_Name = QStringLiteral("ike-a");
  p1->Proposal = {5, 3, 2, 2, 28800, 0};
  auto* p1b = p1s.Add(new TVPNPhase1Proposal);
  p1b->IsNew = true;
  p1b->Proposal_Name = QStringLiteral("ike-b");
  p1b->Proposal = {5, 4, 1, 1, 3600, 0};
  TVPNPhase2ProposalList p2s;
  auto* p2 = p2s.Add(new TVPNPhase2Proposal);
  p2->IsNew = true;
  p2->Proposal_Name = QStringLiteral("esp-a");
  p2->Proposal = {1, 3, 2, 3600, 0};
  TVPNPhase1ParamList gws;
  auto* gw = gws.Add(new TVPNPhase1Param);
  gw->IsNew = true;
  gw->Tag = QStringLiteral("branch");
  gw->LocAddress_type = gw->RemAddress_type = 1;
  gw->LocAddress = QStringLiteral("192.168.1.10");
  gw->RemAddress = QStringLiteral("203.0.113.7");
  gw->P1_mode = 1;
  gw->Preshared_key = QStringLiteral("Key-1234567890");
  gw->Proposals().Set(0, p1);
  gw->Proposals().Set(2, p1b);
  TVPNPhase2ParamList tunnels;
  auto* t = tunnels.Add(new TVPNPhase2Param);
  t->IsNew = true;
  t->Tag = QStringLiteral("to-branch");
  t->Enabled = true;
  t->LocalAddr = QStringLiteral("10.1.0.0");
  t->LocalNetMask = QStringLiteral("255.255.0.0");
  t->RemoteAddr = QStringLiteral("10.2.0.0");
  t->RemoteNetMask = QStringLiteral("255.255.255.0");
  t->Encaps = 1;
  t->Phase1Param = gw;
  t->Proposals().Set(0, p2);
  gws.BeforeSaving();
  tunnels.BeforeSaving();
  NewMessages();
  ASSERT_TRUE(p1s.Velm_SetPhase1Props()) << NewMessages().toStdString();
  ASSERT_TRUE(p2s.Velm_SetPhase2Props()) << NewMessages().toStdString();
  ASSERT_TRUE(gws.Velm_SetIKEPeer()) << NewMessages().toStdString();
  ASSERT_TRUE(tunnels.Velm_SetIPSecTunnel()) << NewMessages().toStdString();
  EXPECT_EQ(t->LocalMergedAddr, QStringLiteral("10.1.0.0/16"));
  EXPECT_FALSE(t->IsNew);
  EXPECT_EQ(p1->OriginalTag, QStringLiteral("ike-a"));

  // A second administrator reads it back.
  Relogin("viewer");
  TVPNPhase1ProposalList r1;
  TVPNPhase2ProposalList r2;
  TVPNPhase1ParamList rg;
  TVPNPhase2ParamList rt;
  ASSERT_TRUE(r1.Velm_GetProposals());
  ASSERT_TRUE(r2.Velm_GetProposals());
  ASSERT_TRUE(rg.Velm_GetIKEPeer(r1));
  ASSERT_TRUE(rt.Velm_GetIPSecTunnel(r2, rg));
  ASSERT_EQ(r1.Count(), 2);
  EXPECT_EQ(r1[0]->Proposal_Name, QStringLiteral("ike-a"));
  EXPECT_EQ(r1[0]->GetTextDesc(), QStringLiteral("ps-g2-aes-128-sha1-480"));
  ASSERT_EQ(rg.Count(), 1);
  EXPECT_EQ(rg[0]->Proposals()[0], r1[0]);
  EXPECT_EQ(rg[0]->Proposals()[1], r1[1]);  // the empty slot closed up
  EXPECT_EQ(rg[0]->Proposals()[2], nullptr);
  ASSERT_EQ(rt.Count(), 1);
  EXPECT_EQ(rt[0]->Phase1Param, rg[0]);
  EXPECT_EQ(rt[0]->LocalAddr, QStringLiteral("10.1.0.0"));
  EXPECT_EQ(rt[0]->LocalNetMask, QStringLiteral("255.255.0.0"));
  EXPECT_EQ(rt[0]->Proposals()[0], r2[0]);
  EXPECT_EQ(rt.EnabledCount(), 1);

  // The enabled tunnel is active; its counters reset.
  {
    TfrmVPNTunnels w;
    VelmGrid::TVelmStringGrid* g = w.sgTunnels;
    ASSERT_EQ(g->RowCount(), 1);
    const struct {
      int col;
      const char *caption, *text;
    } shown[] = {{0, "Source Gateway", "192.168.1.10"}, {1, "Destination Gateway", "203.0.113.7"},
                 {2, "Encapsulation", "ESP"},           {3, "Mode", "Tunnel"},
                 {4, "State", "Mature"},                {9, "Key In Changed", "Unused"},
                 {11, "In Bytes", "4096"}};
    for (const auto& s : shown) {
      EXPECT_EQ(g->VisibleColumns()[s.col]->Caption(), QLatin1String(s.caption));
      EXPECT_EQ(g->Cells(s.col, 0), QLatin1String(s.text)) << s.caption;
    }
    // Counters of 2^31 and above are unsigned.
    system->sim->swr().set_vpn_traffic(2147483648u, 4294967295u);
    QTest::mouseClick(w.btRefresh, Qt::LeftButton);
    EXPECT_EQ(g->Cells(11, 0), QStringLiteral("2147483648"));
    EXPECT_EQ(g->Cells(12, 0), QStringLiteral("4294967295"));
    system->sim->swr().set_vpn_traffic(4096, 2048);
    // The list is read-only: F2 on a cell opens no editor.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, 0).center());
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_FALSE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
  }
  Relogin("admin");
  {
    TfrmVPNTunnels w;
    w.show();
    // "Reset Counters" from the grid's pop-up menu.
    EXPECT_EQ(PopUpAndPick(w.sgTunnels->viewport(), w.sgTunnels->CellRect(0, 0).center(), QStringLiteral("Reset Counters")),
              QStringList({QStringLiteral("Refresh"), QStringLiteral("Reset Counters")}));
    EXPECT_EQ(w.sgTunnels->Cells(11, 0), QStringLiteral("0"));
    TfrmVPNLog log;
    EXPECT_TRUE(log.mLog->toPlainText().contains(QStringLiteral("IKE peer branch")));
    EXPECT_FALSE(log.aCopy->isEnabled());
    EXPECT_FALSE(log.btCopy->isEnabled());
    // A selection (Ctrl+A in the log) enables "&Copy"; a click copies it to the clipboard.
    log.show();
    QApplication::setActiveWindow(&log);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
    log.mLog->setFocus();
    QTest::keyClick(log.mLog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(log.btCopy->isEnabled());
    EXPECT_TRUE(log.aCopy->isEnabled());
    QApplication::clipboard()->clear();
    QTest::mouseClick(log.btCopy, Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("IKE peer branch")));
    // The log's pop-up: Refresh, Copy and Clear; Copy copies, Clear empties the log.
    const auto popUpPick = [&log](const QString& pick) {
      QStringList offered;
      const QPoint at(10, 10);
      QContextMenuEvent right(QContextMenuEvent::Mouse, at, log.mLog->viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(log.mLog->viewport(), &right);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return offered;
      for (QAction* a : menu->actions()) {
        offered << a->text() + (a->isEnabled() ? "" : " (off)");
        if (a->text() == pick) menu->setActiveAction(a);
      }
      QTest::keyClick(menu, Qt::Key_Return);
      return offered;
    };
    QApplication::clipboard()->clear();
    EXPECT_EQ(popUpPick(QStringLiteral("Copy")),
              QStringList({QStringLiteral("Refresh"), QStringLiteral("Copy"), QStringLiteral("Clear")}));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("IKE peer branch")));
    EXPECT_EQ(popUpPick(QStringLiteral("Clear")),
              QStringList({QStringLiteral("Refresh"), QStringLiteral("Copy"), QStringLiteral("Clear")}));
    EXPECT_TRUE(log.mLog->toPlainText().isEmpty());
    EXPECT_FALSE(log.btCopy->isEnabled());
    log.ClearLog();
    EXPECT_TRUE(log.mLog->toPlainText().isEmpty());
  }

  // Renamed and saved: an update under the new name that knows the old one.
  ASSERT_TRUE(r1.Velm_GetProposals());
  r1[0]->Proposal_Name = QStringLiteral("ike-renamed");
  r1[0]->IsModified = true;
  ASSERT_TRUE(r1.Velm_SetPhase1Props()) << NewMessages().toStdString();
  EXPECT_EQ(r1[0]->OriginalTag, QStringLiteral("ike-renamed"));

  // Deleting two tunnels of which the second fails: the first is not asked for again. Each is
  // deleted under the name the system knows; the failure names the tunnel as renamed in the window.
  TVPNPhase2ParamList gone;
  auto* a = gone.Add(new TVPNPhase2Param);
  a->Tag = a->OriginalTag = QStringLiteral("to-branch");
  auto* b = gone.Add(new TVPNPhase2Param);
  b->OriginalTag = QStringLiteral("no-such-tunnel");
  b->Tag = QStringLiteral("renamed-tunnel");
  NewMessages();
  EXPECT_FALSE(gone.Velm_DeleteParams());
  const QString deleteError = NewMessages();
  EXPECT_TRUE(deleteError.contains(QStringLiteral("Could not delete Tunnel Parameter:\"renamed-tunnel\""))) << deleteError.toStdString();
  ASSERT_EQ(gone.Count(), 1);
  EXPECT_EQ(gone[0]->OriginalTag, QStringLiteral("no-such-tunnel"));
  TVPNPhase2ParamList after;
  ASSERT_TRUE(after.Velm_GetIPSecTunnel(r2, rg));
  EXPECT_EQ(after.Count(), 0);
}


// Makes a cell of a VPN grid current as the administrator does: a click on it.
void ClickVPNCell(VelmGrid::TVelmStringGrid* g, int col, int row) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, row).center());
  QApplication::processEvents();  // the posted refresh of the commands
}

TEST_F(NetworkWindows, VPNWindowCreatesThroughItsDialogsAndApplies) {
  {
    TfrmVPN w;
    w.show();
    EXPECT_EQ(w.sgPhase1->RowCount(), 0);
    EXPECT_FALSE(w.aEdit->isEnabled());
    // One object per page through its dialog, as a user fills it.
    w.RunEditDialog = [&](TdlgVPNEdit* d) {
      if (auto* g = qobject_cast<TdlgVPNGatewayProposalEdit*>(d)) {
        EXPECT_EQ(g->edName->text(), QStringLiteral("New Gateway Proposal"));
        g->cbDHGroup->setCurrentText(QStringLiteral("Group 2"));
        g->cbEncryption->setCurrentText(QStringLiteral("AES-128"));
        g->cbHash->setCurrentText(QStringLiteral("SHA1"));
        g->edLifetime->setText(QStringLiteral("480"));
      } else if (auto* t = qobject_cast<TdlgVPNTunnelProposalEdit*>(d)) {
        t->cbPh2ProPFS->setCurrentText(QStringLiteral("None"));
        t->cbPh2ProEncryp->setCurrentText(QStringLiteral("3DES"));
        t->cbPh2ProHash->setCurrentText(QStringLiteral("HMAC-MD5"));
        t->edPh2ProLifetime->setText(QStringLiteral("60"));
      } else if (auto* gw = qobject_cast<TdlgVPNGatewayEdit*>(d)) {
        gw->edPh1Name->setText(QStringLiteral("branch"));
        gw->cbPh1LocAddrType->setCurrentText(QStringLiteral("IPv4"));
        gw->velmipPh1LocAddress->SetText(QStringLiteral("192.168.1.10"));
        gw->cbPh1RemAddrType->setCurrentText(QStringLiteral("IPv4"));
        gw->velmipPh1RemAddress->SetText(QStringLiteral("203.0.113.7"));
        gw->cbPh1Mode->setCurrentText(QStringLiteral("Main"));
        EXPECT_EQ(gw->edPh1Key->echoMode(), QLineEdit::Password);
        gw->edPh1Key->setText(QStringLiteral("Secret42"));
        gw->cbPh1Proposal[0]->setCurrentText(QStringLiteral("New Gateway Proposal"));
      } else if (auto* tn = qobject_cast<TdlgVPNTunnelEdit*>(d)) {
        tn->chkbVPNEnabled->setChecked(true);
        tn->edPh2ParLocAddr->SetText(QStringLiteral("10.1.0.0"));
        tn->edPh2ParLocNetMask->SetNML(16);
        tn->edPh2ParRemAddr->SetText(QStringLiteral("10.2.0.0"));
        tn->edPh2ParRemNetMask->SetNML(24);
        tn->cbPh2ParEncaps->setCurrentText(QStringLiteral("ESP"));
        tn->cbVPNPhase1->setCurrentText(QStringLiteral("branch"));
        tn->cbPh2ParProposal[0]->setCurrentText(QStringLiteral("New Tunnel Proposal"));
      }
      return int(mrOk);
    };
    for (int page = 0; page < 4; ++page) {
      w.pgMain->setCurrentIndex(page);
      w.aAddExecute();
    }
    ASSERT_EQ(w.sgPhase2Params->RowCount(), 1);
    EXPECT_EQ(w.CellText(3, 5, 0), QStringLiteral("********"));  // the key is never shown
    EXPECT_EQ(w.CellText(1, 1, 0), QStringLiteral("New Gateway Proposal"));
    EXPECT_TRUE(w.IsModified());
    // A referenced proposal stays.
    w.pgMain->setCurrentIndex(0);
    ClickVPNCell(w.sgPhase1, 1, 0);
    NewMessages();
    w.aDeleteExecute();
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("Proposal is used in VPN parameter \"branch\"")));
    EXPECT_EQ(w.Phase1Proposals.Count(), 1);
    // A key the checks refuse stops Apply before anything is sent.
    w.Phase1Params[0]->Preshared_key = QStringLiteral("abc-1");
    NewMessages();
    EXPECT_FALSE(w.Apply());
    EXPECT_TRUE(NewMessages().contains(QStringLiteral("Invalid Key value")));
    EXPECT_EQ(w.GetActiveVPNTabIndex(), 3);
    w.Phase1Params[0]->Preshared_key = QStringLiteral("Secret42");
    ASSERT_TRUE(w.Apply()) << NewMessages().toStdString();
    EXPECT_FALSE(w.IsModified());
  }
  {
    // Objects read from the system, edited under their own names: sent as updates and stored.
    TfrmVPN again;
    again.show();
    ASSERT_EQ(again.sgPhase1->RowCount(), 1);
    again.RunEditDialog = [](TdlgVPNEdit* d) {
      if (auto* g = qobject_cast<TdlgVPNGatewayProposalEdit*>(d)) g->edLifetime->setText(QStringLiteral("600"));
      if (auto* tn = qobject_cast<TdlgVPNTunnelEdit*>(d)) tn->edPh2ParRemNetMask->SetNML(25);
      return int(mrOk);
    };
    again.pgMain->setCurrentIndex(0);
    ClickVPNCell(again.sgPhase1, 1, 0);
    again.aEditExecute();
    again.pgMain->setCurrentIndex(3);
    ClickVPNCell(again.sgPhase2Params, 2, 0);
    again.aEditExecute();
    ASSERT_TRUE(again.IsModified());
    NewMessages();
    ASSERT_TRUE(again.Apply()) << NewMessages().toStdString();
    EXPECT_FALSE(again.IsModified());
    // A second gateway, then moved above the first: both are sent again with their new ranks.
    again.RunEditDialog = [](TdlgVPNEdit* d) {
      if (auto* gw = qobject_cast<TdlgVPNGatewayEdit*>(d)) {
        gw->edPh1Name->setText(QStringLiteral("depot"));
        gw->cbPh1LocAddrType->setCurrentText(QStringLiteral("IPv4"));
        gw->velmipPh1LocAddress->SetText(QStringLiteral("192.168.1.10"));
        gw->cbPh1RemAddrType->setCurrentText(QStringLiteral("IPv4"));
        gw->velmipPh1RemAddress->SetText(QStringLiteral("203.0.113.9"));
        gw->cbPh1Mode->setCurrentText(QStringLiteral("Main"));
        gw->edPh1Key->setText(QStringLiteral("Secret43"));
        gw->cbPh1Proposal[0]->setCurrentText(QStringLiteral("New Gateway Proposal"));
      }
      return int(mrOk);
    };
    again.pgMain->setCurrentIndex(2);
    again.aAddExecute();
    ASSERT_EQ(again.sgPhase1Params->RowCount(), 2);
    ASSERT_TRUE(again.Apply()) << NewMessages().toStdString();
    ClickVPNCell(again.sgPhase1Params, 1, 1);
    again.aUpExecute();
    ASSERT_TRUE(again.Apply()) << NewMessages().toStdString();
  }
  Relogin("viewer");
  TfrmVPN ro;
  EXPECT_TRUE(ro.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  ASSERT_EQ(ro.Phase2Params.Count(), 1);
  EXPECT_EQ(ro.Phase2Params[0]->Tag, QStringLiteral("New Tunnel"));
  EXPECT_EQ(ro.Phase2Params[0]->LocalNetMask, QStringLiteral("255.255.0.0"));
  EXPECT_EQ(ro.Phase1Params[0]->Proposals()[0], ro.Phase1Proposals[0]);
  EXPECT_EQ(ro.Phase1Proposals[0]->GetTextDesc(), QStringLiteral("ps-g2-aes-128-sha1-600"));
  EXPECT_EQ(ro.Phase2Params[0]->RemoteNetMask, QStringLiteral("255.255.255.128"));
  ASSERT_EQ(ro.Phase1Params.Count(), 2);
  EXPECT_EQ(ro.Phase1Params[0]->Tag, QStringLiteral("depot"));
  EXPECT_EQ(ro.Phase1Params[1]->Tag, QStringLiteral("branch"));
  TfrmVPNTunnels active;
  EXPECT_EQ(active.sgTunnels->RowCount(), 1);
}


// A tunnel whose local side is a user identity, read from the system.
void StoreUserIdentityTunnel() {
  TVPNPhase1ProposalList p1s;
  auto* p1 = p1s.Add(new TVPNPhase1Proposal);
  p1->IsNew = true;
  p1->Proposal_Name = QStringLiteral("ike-u");
  p1->Proposal = {5, 3, 2, 2, 28800, 0};
  TVPNPhase2ProposalList p2s;
  auto* p2 = p2s.Add(new TVPNPhase2Proposal);
  p2->IsNew = true;
  p2->Proposal_Name = QStringLiteral("esp-u");
  p2->Proposal = {1, 3, 2, 3600, 0};
  TVPNPhase1ParamList gws;
  auto* gw = gws.Add(new TVPNPhase1Param);
  gw->IsNew = true;
  gw->Tag = QStringLiteral("roaming");
  gw->LocAddress_type = gw->RemAddress_type = 1;
  gw->LocAddress = QStringLiteral("192.168.1.10");
  gw->RemAddress = QStringLiteral("203.0.113.8");
  gw->P1_mode = 1;
  gw->Preshared_key = QStringLiteral("Key-1234567890");
  gw->Proposals().Set(0, p1);
  TVPNPhase2ParamList tunnels;
  auto* t = tunnels.Add(new TVPNPhase2Param);
  t->IsNew = true;
  t->Tag = QStringLiteral("road");
  t->Enabled = true;
  t->LocAddrType = TfrmVPN::kUserFQDNAddrType;
  t->LocalAddr = QStringLiteral("nobody@example.com");
  t->RemoteAddr = QStringLiteral("10.2.0.0");
  t->RemoteNetMask = QStringLiteral("255.255.255.0");
  t->Encaps = 1;
  t->Phase1Param = gw;
  t->Proposals().Set(0, p2);
  gws.BeforeSaving();
  tunnels.BeforeSaving();
  NewMessages();
  ASSERT_TRUE(p1s.Velm_SetPhase1Props() && p2s.Velm_SetPhase2Props() && gws.Velm_SetIKEPeer() &&
              tunnels.Velm_SetIPSecTunnel())
      << NewMessages().toStdString();
}

TEST_F(NetworkWindows, VPNTunnelIdentityPickedInPlaceFromUsersAllowedVPN) {
  using namespace central_test;
  Sim_DataManager& dm = system->sim->datamanager();
  ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("601", "zoe")), 0);
  ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("602", "Adam")), 0);
  StoreUserIdentityTunnel();
  InitGlobalClasses();  // as the program's start-up does; the window reads the users itself
  {
    auto* w = new TfrmVPN;
    QPointer<TfrmVPN> alive(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    w->pgMain->setCurrentIndex(3);
    ASSERT_EQ(w->sgPhase2Params->RowCount(), 1);
    // One tunnel: neither of its page's Up and Down buttons can move it.
    ClickVPNCell(w->sgPhase2Params, 2, 0);
    EXPECT_FALSE(w->btnPageUp[3]->isEnabled());
    EXPECT_FALSE(w->btnPageDown[3]->isEnabled());
    // The number of proposals is changed by its arrows, not by typing.
    QLineEdit* spinText = w->edNumberOfProposals2->Edit();
    w->edNumberOfProposals2->setFocus();
    QTest::keyClick(spinText, Qt::Key_End);
    QTest::keyClick(spinText, Qt::Key_Backspace);
    QTest::keyClicks(spinText, QStringLiteral("3"));
    EXPECT_EQ(w->edNumberOfProposals2->GetValue(), 1);
    EXPECT_TRUE(w->sgPhase2Params->Columns()->Items(10)->Visible() == false);
    QTest::keyClick(spinText, Qt::Key_Up);
    EXPECT_EQ(w->edNumberOfProposals2->GetValue(), 2);
    EXPECT_FALSE(w->sgPhase2Params->Columns()->Items(10)->Visible() == false);
    EXPECT_TRUE(w->sgPhase2Params->Columns()->Items(11)->Visible() == false);
    // Never below the highest filled slot (the tunnel's first), never above four.
    QTest::keyClick(spinText, Qt::Key_Down);
    QTest::keyClick(spinText, Qt::Key_Down);
    EXPECT_EQ(w->edNumberOfProposals2->GetValue(), 1);
    for (int i = 0; i < 5; ++i) QTest::keyClick(spinText, Qt::Key_Up);
    EXPECT_EQ(w->edNumberOfProposals2->Text(), QStringLiteral("4"));
    EXPECT_FALSE(w->sgPhase2Params->Columns()->Items(12)->Visible() == false);
    QTest::keyClick(spinText, Qt::Key_Down);
    QTest::keyClick(spinText, Qt::Key_Down);

    // A column widened by dragging its header border keeps its width through the refreshes.
    VelmGrid::TVelmStringGrid* g = w->sgPhase2Params;
    VelmGrid::TKGridColumn* nameColumn = g->Columns()->Items(2);
    const int widened = nameColumn->Width() + 40;
    const QRect headerCell = g->CellRect(2, -1);
    const QPoint border(headerCell.right(), headerCell.center().y());
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(g->viewport(), border + QPoint(20, 0));
    QTest::mouseMove(g->viewport(), border + QPoint(40, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    ASSERT_EQ(nameColumn->Width(), widened);

    // The local identity's list: the users whose profile allows VPN, sorted without regard to case.
    // A click on the cell shows its list over it.
    ClickVPNCell(g, 3, 0);
    QComboBox* list = g->CellCombo();
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_TRUE(list->geometry().contains(g->viewport()->mapTo(list->parentWidget(), g->CellRect(3, 0).center())));
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("Adam@example.com"), QStringLiteral("zoe@example.com")}));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Phase2Params[0]->LocalAddr == QStringLiteral("zoe@example.com"); }));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("zoe@example.com"));
    // A click on the "Enable" box switches the tunnel over and moves on to its name.
    const bool enabled = w->Phase2Params[0]->Enabled;
    ClickVPNCell(g, 1, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Phase2Params[0]->Enabled == !enabled; }));
    EXPECT_EQ(g->Col(), 2);
    // A double click edits the tunnel in its dialog; the grid's pop-up offers New, Edit and Delete.
    QString edited;
    w->RunEditDialog = [&](TdlgVPNEdit* d) {
      edited = QLatin1String(d->metaObject()->className());
      return int(mrCancel);
    };
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 0).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return edited == QStringLiteral("TdlgVPNTunnelEdit"); }));
    EXPECT_EQ(PopUpAndPick(g->viewport(), g->CellRect(2, 0).center(), QString()),
              QStringList({QStringLiteral("&New"), QStringLiteral("&Edit"), QString(), QStringLiteral("&Delete")}));
    // Its Up and Down items are there, hidden.
    QStringList hidden;
    for (QAction* a : w->PhasePopup->actions())
      if (!a->isVisible()) hidden << a->text();
    EXPECT_EQ(hidden, QStringList({QStringLiteral("&Up"), QStringLiteral("&Down")}));
    EXPECT_TRUE(w->btApply->isEnabled());
    NewMessages();
    QTest::mouseClick(w->btApply, Qt::LeftButton);
    EXPECT_FALSE(w->IsModified()) << NewMessages().toStdString();
    EXPECT_EQ(nameColumn->Width(), widened);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
  }
  TVPNPhase1ProposalList r1;
  TVPNPhase2ProposalList r2;
  TVPNPhase1ParamList rg;
  TVPNPhase2ParamList rt;
  ASSERT_TRUE(r1.Velm_GetProposals() && r2.Velm_GetProposals() && rg.Velm_GetIKEPeer(r1) && rt.Velm_GetIPSecTunnel(r2, rg));
  ASSERT_EQ(rt.Count(), 1);
  EXPECT_EQ(rt[0]->LocalAddr, QStringLiteral("zoe@example.com"));
  {
    // The page last shown comes back.
    TfrmVPN again;
    EXPECT_EQ(again.GetActiveVPNTabIndex(), 4);
    again.pgMain->setCurrentIndex(0);
  }
  FreeGlobalClasses();
}

// Each page's footer has its own Up and Down, each following the current row of its own grid.
TEST_F(NetworkWindows, VPNEachPageMovesItsRowsWithItsOwnUpAndDown) {
  TfrmVPN w;
  for (const char* n : {"ike-a", "ike-b", "ike-c"}) w.Phase1Proposals.Add(new TVPNPhase1Proposal)->Proposal_Name = QLatin1String(n);
  for (const char* n : {"esp-a", "esp-b", "esp-c"}) w.Phase2Proposals.Add(new TVPNPhase2Proposal)->Proposal_Name = QLatin1String(n);
  for (const char* n : {"gw-a", "gw-b", "gw-c"}) w.Phase1Params.Add(new TVPNPhase1Param)->Tag = QLatin1String(n);
  for (const char* n : {"tn-a", "tn-b", "tn-c"}) w.Phase2Params.Add(new TVPNPhase2Param)->Tag = QLatin1String(n);
  w.UpdateControls();
  w.pgMain->setCurrentIndex(0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::setActiveWindow(&w);
  const auto names = [&](int page) {
    QStringList out;
    VelmGrid::TVelmStringGrid* grids[] = {w.sgPhase1, w.sgPhase2, w.sgPhase1Params, w.sgPhase2Params};
    for (int r = 0; r < grids[page]->RowCount(); ++r) out << grids[page]->Cells(page == 3 ? 2 : 1, r);
    return out;
  };
  struct Page {
    const char* sheet;
    const char* up;
    const char* down;
    const char* btnUp;
    const char* btnDown;
    QAction* aUp;
    QAction* aDown;
    QPushButton* bUp;
    QPushButton* bDown;
    const char* first;
  };
  const Page pages[] = {
      {"Phase1Sheet", "aGatewayProposalsUp", "aGatewayProposalsDown", "btnGatewayProposalsUp", "btnGatewayProposalsDown",
       w.aGatewayProposalsUp, w.aGatewayProposalsDown, w.btnGatewayProposalsUp, w.btnGatewayProposalsDown, "ike"},
      {"Phase2Sheet", "aTunnelProposalsUp", "aTunnelProposalsDown", "btnTunnelProposalsUp", "btnTunnelProposalsDown",
       w.aTunnelProposalsUp, w.aTunnelProposalsDown, w.btnTunnelProposalsUp, w.btnTunnelProposalsDown, "esp"},
      {"Phase1ParamsSheet", "aGatewaysUp", "aGatewaysDown", "btnGatewaysUp", "btnGatewaysDown", w.aGatewaysUp,
       w.aGatewaysDown, w.btnGatewaysUp, w.btnGatewaysDown, "gw"},
      {"Phase2ParamsSheet", "aTunnelsUp", "aTunnelsDown", "btnTunnlesUp", "btnTunnlesDown", w.aTunnelsUp, w.aTunnelsDown,
       w.btnTunnlesUp, w.btnTunnlesDown, "tn"},
  };
  for (int p = 0; p < 4; ++p) {
    const Page& pg = pages[p];
    SCOPED_TRACE(pg.sheet);
    // Named as the window's own, captioned and hinted "Up" and "Down", shown by the page's own buttons.
    ASSERT_EQ(w.pgMain->widget(p)->objectName(), QLatin1String(pg.sheet));
    ASSERT_EQ(w.findChild<QAction*>(QLatin1String(pg.up)), pg.aUp);
    ASSERT_EQ(w.findChild<QAction*>(QLatin1String(pg.down)), pg.aDown);
    ASSERT_EQ(w.pgMain->widget(p)->findChild<QPushButton*>(QLatin1String(pg.btnUp)), pg.bUp);
    ASSERT_EQ(w.pgMain->widget(p)->findChild<QPushButton*>(QLatin1String(pg.btnDown)), pg.bDown);
    EXPECT_EQ(pg.aUp->text(), QStringLiteral("&Up"));
    EXPECT_EQ(pg.aDown->text(), QStringLiteral("&Down"));
    EXPECT_EQ(pg.aUp->toolTip(), QStringLiteral("Up"));
    EXPECT_EQ(pg.aDown->toolTip(), QStringLiteral("Down"));
    EXPECT_EQ(pg.bUp->text(), pg.aUp->text());
    EXPECT_EQ(pg.bDown->text(), pg.aDown->text());
    EXPECT_EQ(pg.bUp->toolTip(), QStringLiteral("Up"));
    EXPECT_EQ(pg.bDown->toolTip(), QStringLiteral("Down"));

    if (p > 0) ClickTab(w.pgMain, p);
    const QString a = QStringLiteral("%1-a").arg(QLatin1String(pg.first));
    const QString b = QStringLiteral("%1-b").arg(QLatin1String(pg.first));
    const QString c = QStringLiteral("%1-c").arg(QLatin1String(pg.first));
    VelmGrid::TVelmStringGrid* g = w.ActiveVPNGrid();
    // The first row can go down only; the window's Up and Down follow the active page.
    ClickVPNCell(g, 1, 0);
    EXPECT_FALSE(pg.aUp->isEnabled());
    EXPECT_TRUE(pg.aDown->isEnabled());
    EXPECT_FALSE(pg.bUp->isEnabled());
    EXPECT_TRUE(pg.bDown->isEnabled());
    EXPECT_FALSE(w.aUp->isEnabled());
    EXPECT_TRUE(w.aDown->isEnabled());
    w.SetIsModified(false);
    QTest::mouseClick(pg.bDown, Qt::LeftButton);
    EXPECT_EQ(names(p), QStringList({b, a, c}));
    EXPECT_EQ(g->Row(), 1);  // the row goes with its object
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(pg.bUp->isEnabled());
    EXPECT_TRUE(pg.bDown->isEnabled());
    // Down again: the last row can go up only.
    QTest::mouseClick(pg.bDown, Qt::LeftButton);
    EXPECT_EQ(names(p), QStringList({b, c, a}));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_TRUE(pg.bUp->isEnabled());
    EXPECT_FALSE(pg.bDown->isEnabled());
    EXPECT_FALSE(w.aDown->isEnabled());
    // A disabled button moves nothing.
    QTest::mouseClick(pg.bDown, Qt::LeftButton);
    EXPECT_EQ(names(p), QStringList({b, c, a}));
    // The buttons' keys: Alt+U twice, then Alt+D, on the shown page only (a key clicks its button
    // the way a button shows a click, a moment later).
    g->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(p) == QStringList({b, a, c}); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(p) == QStringList({a, b, c}); }));
    EXPECT_EQ(g->Row(), 0);
    EXPECT_FALSE(pg.aUp->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(p) == QStringList({b, a, c}); }));
    EXPECT_EQ(g->Row(), 1);
    // The row's middle place: both ways open on this page; the next page's grid still stands on
    // its first row, so its Up stays off there.
    EXPECT_TRUE(pg.aUp->isEnabled());
    EXPECT_TRUE(pg.aDown->isEnabled());
    if (p < 3) {
      EXPECT_EQ(pages[p + 1].aUp->isEnabled(), false);
      EXPECT_EQ(pages[p + 1].aDown->isEnabled(), true);
    }
  }
  // The order stands in the lists the window sends.
  EXPECT_EQ(w.Phase1Proposals[0]->Proposal_Name, QStringLiteral("ike-b"));
  EXPECT_EQ(w.Phase2Params[0]->Tag, QStringLiteral("tn-b"));
  w.SetIsModified(false);  // nothing to send in this test
}

TEST_F(NetworkWindows, VPNTunnelMaskNotContiguousIsRefusedAsTyped) {
  TfrmVPN w;
  w.show();
  w.pgMain->setCurrentIndex(3);
  bool shown = false;
  w.RunEditDialog = [&](TdlgVPNEdit* d) -> int {
    auto* tn = qobject_cast<TdlgVPNTunnelEdit*>(d);
    if (!tn) return int(mrCancel);
    tn->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tn));
    QApplication::setActiveWindow(tn);
    // The dialog's number of proposals, typed or stepped, sets the window's and shows as many rows.
    QLineEdit* count = tn->edNumberOfProposals2->Edit();
    EXPECT_EQ(count->text(), w.edNumberOfProposals2->Text());
    EXPECT_FALSE(tn->cbPh2ParProposal[0]->isHidden());
    EXPECT_TRUE(tn->cbPh2ParProposal[1]->isHidden());
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Up);
    EXPECT_EQ(w.edNumberOfProposals2->GetValue(), 2);
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("3"));
    EXPECT_EQ(w.edNumberOfProposals2->GetValue(), 3);
    EXPECT_FALSE(tn->cbPh2ParProposal[2]->isHidden());
    EXPECT_TRUE(tn->cbPh2ParProposal[3]->isHidden());
    QTest::keyClick(count, Qt::Key_Up);
    QTest::keyClick(count, Qt::Key_Up);
    EXPECT_EQ(tn->edNumberOfProposals2->Text(), QStringLiteral("4"));
    EXPECT_EQ(w.edNumberOfProposals2->GetValue(), 4);
    QTest::keyClick(count, Qt::Key_Down);
    QTest::keyClick(count, Qt::Key_Down);
    EXPECT_EQ(w.edNumberOfProposals2->GetValue(), 2);
    for (auto [mask, which] : {std::pair{tn->edPh2ParLocNetMask, "Local"}, std::pair{tn->edPh2ParRemNetMask, "Remote"}}) {
      NewMessages();
      for (int i = 0; i < 4; ++i) mask->Edit()->Field(i)->clear();
      mask->Edit()->Field(0)->setFocus();
      for (QChar c : QStringLiteral("255.0.255.0")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
      tn->edPh2ParName->setFocus();
      EXPECT_EQ(NewMessages(), QStringLiteral("%1 Network Mask '255.0.255.0' is invalid (example of mask: 255.255.0.0).")
                                   .arg(QLatin1String(which)));
      VelmGrid::TCustomVelmIPMask* field = mask;
      EXPECT_TRUE(QTest::qWaitFor([field] { return field->isAncestorOf(QApplication::focusWidget()); }));
    }
    shown = true;
    return int(mrCancel);
  };
  QTest::keyClick(&w, Qt::Key_Insert);
  EXPECT_TRUE(shown);
  EXPECT_EQ(w.Phase2Params.Count(), 0);
  EXPECT_FALSE(w.IsModified());
}


TEST_F(NetworkWindows, VPNProposalDialogsShrinkAndGrowWithTheNumberOfProposals) {
  TfrmVPN w;
  w.show();
  // The gateway dialog from the "&Gateways" page, the tunnel dialog from the "&Tunnels" page.
  for (int page : {2, 3}) {
    SCOPED_TRACE(page);
    w.pgMain->setCurrentIndex(page);
    VelmGrid::TVelmSpinEdit* windowCount = page == 2 ? w.edNumberOfProposals : w.edNumberOfProposals2;
    bool shown = false;
    w.RunEditDialog = [&](TdlgVPNEdit* d) -> int {
      auto* refs = qobject_cast<TdlgVPNProposalRefsEdit*>(d);
      EXPECT_NE(refs, nullptr);
      if (!refs) return int(mrCancel);
      auto* gw = qobject_cast<TdlgVPNGatewayEdit*>(d);
      auto* tn = qobject_cast<TdlgVPNTunnelEdit*>(d);
      EXPECT_EQ(gw != nullptr, page == 2);
      QComboBox* const* lists = gw ? gw->cbPh1Proposal : tn->cbPh2ParProposal;
      EXPECT_EQ(refs->NumberOfProposals_SpinEdit(), gw ? gw->edNumberOfProposals : tn->edNumberOfProposals2);
      EXPECT_TRUE(refs->Proposals_Panel()->isAncestorOf(lists[3]));
      refs->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(refs));
      QApplication::setActiveWindow(refs);
      QLineEdit* count = refs->NumberOfProposals_SpinEdit()->Edit();
      count->setFocus();
      for (int i = 0; i < 3; ++i) QTest::keyClick(count, Qt::Key_Up);
      EXPECT_EQ(refs->NumberOfProposals_SpinEdit()->GetValue(), 4);
      // With all four rows laid out, one row is the distance between two lists' tops.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !lists[3]->isHidden() && lists[1]->y() > lists[0]->y(); }));
      const int row = lists[1]->y() - lists[0]->y();
      EXPECT_EQ(refs->DlgRowHeightPerProposal(), row);
      const int all = refs->height();
      const int width = refs->width();
      for (int n : {1, 3, 2, 4}) {
        SCOPED_TRACE(n);
        while (refs->NumberOfProposals_SpinEdit()->GetValue() > n) QTest::keyClick(count, Qt::Key_Down);
        while (refs->NumberOfProposals_SpinEdit()->GetValue() < n) QTest::keyClick(count, Qt::Key_Up);
        EXPECT_TRUE(QTest::qWaitFor([&] { return refs->height() == all - row * (4 - n); }))
            << refs->height() << " of " << all << " less rows of " << row;
        EXPECT_EQ(refs->width(), width);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(lists[k]->isHidden(), k >= n) << k;
        // The window shows as many proposal columns, never fewer than its highest filled slot.
        EXPECT_EQ(windowCount->GetValue(), std::max(n, windowCount->MinValue()));
      }
      shown = true;
      return int(mrCancel);
    };
    QTest::keyClick(&w, Qt::Key_Insert);
    EXPECT_TRUE(shown);
  }
  EXPECT_FALSE(w.IsModified());
}

TEST_F(NetworkWindows, VPNAndConfigurationWrappers) {
  // Interface information in edit mode takes its fields; outside it, none.
  TdlgInterfaceInfo info;
  info.SetIfaceName(QStringLiteral("eth0"));
  Request qi(&info);
  EXPECT_FALSE(qi("Description", QStringLiteral("x"))->UTCSet());
  EXPECT_EQ(qi("Configure")->UTCCommand(), 0);
  ASSERT_TRUE(info.EditMode());
  EXPECT_TRUE(qi("Description", QStringLiteral("via wrapper"))->UTCSet());
  EXPECT_EQ(info.edDescription->text(), QStringLiteral("via wrapper"));
  EXPECT_TRUE(info.IsSomethingChanged(true));
  TdlgAddEditIPAddress addr;
  Request qa(&addr);
  EXPECT_TRUE(qa("IPAddress", QStringLiteral("10.9.9.1"))->UTCSet());
  EXPECT_TRUE(qa("NetMask", QStringLiteral("255.255.255.0"))->UTCSet());
  EXPECT_EQ(addr.ipmedMask->NML(), 24);

  // The VPN window's sheets and tables, and a gateway dialog's fields.
  TfrmVPN w;
  Request q(&w);
  // Nothing changed: "Apply" cannot apply, and nothing is saved or restarted.
  const std::uint32_t saves = system->sim->swr().saves();
  EXPECT_EQ(q("Apply")->UTCCommand(), -1);
  EXPECT_EQ(system->sim->swr().saves(), saves);
  EXPECT_EQ(q("Tunnels")->UTCCommand(), 0);
  EXPECT_EQ(w.GetActiveVPNTabIndex(), 4);
  EXPECT_EQ(q("Gateways")->UTCCommand(), 0);
  EXPECT_FALSE(q("gGateways", QStringLiteral("Gateway Name"), QStringLiteral("none"))->UTCTableFind());
  EXPECT_FALSE(q("gNothing", QStringLiteral("Rank"), QStringLiteral("1"))->UTCTableFind());
  TdlgVPNGatewayEdit g;
  g.SetfrmVPN(&w);
  TVPNPhase1Param rec;
  g.SetRec(&rec);
  Request qg(&g);
  EXPECT_TRUE(qg("GatewayName", QStringLiteral("hq"))->UTCSet());
  EXPECT_TRUE(qg("LocalAddrType", QStringLiteral("IPv4"))->UTCSet());
  EXPECT_FALSE(g.velmipPh1LocAddress->isHidden());
  EXPECT_TRUE(qg("LocalAddress", QStringLiteral("192.168.1.10"))->UTCSet());
  EXPECT_TRUE(qg("PresharedKey", QStringLiteral("Key42"))->UTCSet());
  EXPECT_TRUE(qg("NumProposals", QStringLiteral("2"))->UTCSet());
  EXPECT_FALSE(qg("NoSuchField", QStringLiteral("x"))->UTCSet());
  EXPECT_EQ(qg("Cancel")->UTCCommand(), -1);
  ASSERT_TRUE(g.WriteRec());
  EXPECT_EQ(rec.Tag, QStringLiteral("hq"));
  EXPECT_EQ(rec.LocAddress, QStringLiteral("192.168.1.10"));
  EXPECT_EQ(rec.Preshared_key, QStringLiteral("Key42"));

  // A tunnel's masks are taken when they are masks the editor can show, and refused otherwise.
  TdlgVPNTunnelEdit t;
  t.SetfrmVPN(&w);
  TVPNPhase2Param tunnel;
  t.SetRec(&tunnel);
  Request qt(&t);
  EXPECT_TRUE(qt("LocalNetworkMask", QStringLiteral("255.255.0.0"))->UTCSet());
  EXPECT_EQ(t.edPh2ParLocNetMask->NML(), 16);
  for (const char* bad : {"255.0.255.0", "not a mask", "255.255.256.0"}) {
    EXPECT_FALSE(qt("LocalNetworkMask", QLatin1String(bad))->UTCSet()) << bad;
    EXPECT_FALSE(qt("RemoteMask", QLatin1String(bad))->UTCSet()) << bad;
  }
  EXPECT_EQ(t.edPh2ParLocNetMask->NML(), 16);
  EXPECT_TRUE(qt("RemoteMask", QStringLiteral("255.255.255.0"))->UTCSet());
  EXPECT_EQ(t.edPh2ParRemNetMask->NML(), 24);
}


TEST_F(NetworkWindows, VPNInPlaceListsRenameDescribedProposals) {
  TfrmVPN w;
  auto* described = w.Phase1Proposals.Add(new TVPNPhase1Proposal);
  described->Proposal = {5, 3, 1, 2, 480 * 60, 1};
  described->Proposal_Name = described->GetTextDesc();  // ps-g2-3des-sha1-480
  auto* own = w.Phase1Proposals.Add(new TVPNPhase1Proposal);
  own->Proposal = described->Proposal;
  own->Proposal_Name = QStringLiteral("office");
  w.UpdateControls();
  EXPECT_EQ(w.InPlaceItems(1, 3, 0), (QStringList{QStringLiteral("Group 1"), QStringLiteral("Group 2"), QStringLiteral("Group 5")}));
  EXPECT_TRUE(w.InPlaceItems(1, 1, 0).isEmpty());  // names are typed in the dialog
  w.InPlaceChoice(1, 3, 0, QStringLiteral("Group 5"));
  w.InPlaceChoice(1, 3, 1, QStringLiteral("Group 5"));
  EXPECT_EQ(described->Proposal_Name, QStringLiteral("ps-g5-3des-sha1-480"));
  EXPECT_EQ(own->Proposal_Name, QStringLiteral("office"));
  EXPECT_TRUE(described->IsModified);
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(w.sgPhase1->Cells(3, 0), QStringLiteral("Group 5"));
  // A tunnel's proposal slot and gateway are chosen in place too.
  auto* t = w.Phase2Params.Add(new TVPNPhase2Param);
  auto* p2 = w.Phase2Proposals.Add(new TVPNPhase2Proposal);
  p2->Proposal_Name = QStringLiteral("esp");
  w.UpdateControls();
  EXPECT_EQ(w.InPlaceItems(4, 9, 0), (QStringList{QStringLiteral("Not Defined"), QStringLiteral("esp")}));
  w.InPlaceChoice(4, 9, 0, QStringLiteral("esp"));
  EXPECT_EQ(t->Proposals()[0], p2);
  w.InPlaceChoice(4, 9, 0, QStringLiteral("Not Defined"));
  EXPECT_EQ(t->Proposals()[0], nullptr);
  w.SetIsModified(false);  // nothing to send in this test
}


TEST_F(NetworkWindows, VPNCancelWhoseReadFailsClosesTheWindowAfterOneQuestion) {
  auto* w = new TfrmVPN;
  QPointer<TfrmVPN> alive(w);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  w->pgMain->setCurrentIndex(0);
  w->RunEditDialog = [](TdlgVPNEdit*) { return int(mrOk); };
  EXPECT_EQ(w->DialogPanel->btClose()->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w->btApply->isEnabled());
  EXPECT_TRUE(w->DialogPanel->btHelp()->isVisibleTo(w));
  QTest::keyClick(w, Qt::Key_Insert);
  ASSERT_TRUE(w->IsModified());
  EXPECT_TRUE(w->btApply->isEnabled());
  // The panel's second button reads "&Cancel" while something changed.
  ASSERT_EQ(w->DialogPanel->btClose()->text(), QStringLiteral("&Cancel"));
  // The read after "Discard Changes?" fails: the window closes without asking again.
  SetIgnoreLostConnection(true);
  system->sim->model().add_fault({SWR::Ctl::call_get_phase1_proposal, SF_ERROR_REPLY, 3});
  NewMessages();
  QTest::mouseClick(w->DialogPanel->btClose(), Qt::LeftButton);
  const QString said = NewMessages();
  system->sim->model().clear_faults();
  EXPECT_EQ(said.count(QStringLiteral("Discard Changes?")), 1) << said.toStdString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
  delete alive.data();
  screenpicture::Settle(300);
  SetIgnoreLostConnection(false);
  Relogin("admin");
}

TEST_F(NetworkWindows, VPNInPlaceListTakesItsKeysAndLeavesDeleteToTheWindowOnlyWhenClosed) {
  TfrmVPN w;
  auto* described = w.Phase1Proposals.Add(new TVPNPhase1Proposal);
  described->Proposal = {5, 3, 1, 2, 480 * 60, 1};
  described->Proposal_Name = described->GetTextDesc();  // ps-g2-3des-sha1-480
  w.UpdateControls();
  w.pgMain->setCurrentIndex(0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::setActiveWindow(&w);
  // A click on the "DH Group" cell opens its list in place; Delete there deletes nothing and asks nothing.
  ClickVPNCell(w.sgPhase1, 3, 0);
  QComboBox* list = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (list = qobject_cast<QComboBox*>(QApplication::focusWidget())) != nullptr; }));
  NewMessages();
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_EQ(w.Phase1Proposals.Count(), 1);
  // The last group chosen from the list: the proposal named by its description is renamed.
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_TRUE(QTest::qWaitFor([&] { return described->Proposal_Name == QStringLiteral("ps-g5-3des-sha1-480"); }));
  EXPECT_EQ(w.sgPhase1->Cells(3, 0), QStringLiteral("Group 5"));
  EXPECT_TRUE(w.IsModified());
  // On a cell without a list, Delete is the window's and asks first.
  ClickVPNCell(w.sgPhase1, 1, 0);
  EXPECT_FALSE(w.sgPhase1->CellCombo()->isVisible());
  NewMessages();
  QTest::keyClick(w.sgPhase1, Qt::Key_Delete);
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Current record will be deleted!")));
  w.SetIsModified(false);  // nothing to send in this test
}

TEST_F(NetworkWindows, ServiceProtectionRereadsTablesEveryFifthTickUnlessModified) {
  TfrmFirewallandnat w;
  Show(w);
  ASSERT_EQ(w.lbFirewall->count(), 1);
  auto addTable = [](const char* name) {
    SWR::FwTableName t{SWR::FT_FILTER, const_cast<char*>(name)};
    SWR_Fw_Table_Add(&t);
  };
  addTable("other");  // another administrator's table
  for (int i = 0; i < 4; ++i) w.DispatchTimer();
  EXPECT_EQ(w.lbFirewall->count(), 1);
  w.DispatchTimer();
  EXPECT_EQ(w.lbFirewall->count(), 2);
  // With changes pending the working copy stays.
  ClickCell(w, 2, Row(w, 13));
  ASSERT_TRUE(w.IsModified());
  addTable("third");
  for (int i = 0; i < 5; ++i) w.DispatchTimer();
  EXPECT_EQ(w.lbFirewall->count(), 2);
  // Refresh asks first; the answer given in test mode discards and reads again.
  NewMessages();
  w.btnRefreshClick();
  EXPECT_TRUE(NewMessages().contains(QStringLiteral("Discard Changes?")));
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(w.lbFirewall->count(), 3);
}

TEST_F(NetworkWindows, Pictures) {
  {
    TfrmInterfacesView w;
    w.setFixedSize(640, 260);
    w.show();
    compare(&w, QStringLiteral("interfaces"));
  }
  {
    TdlgInterfaceInfo w;
    w.SetIfaceName(QStringLiteral("eth0"));
    w.setFixedSize(500, 520);
    w.show();
    compare(&w, QStringLiteral("interface-information"));
  }
  {
    TfrmRoutesView w;
    w.setFixedSize(760, 300);
    w.show();
    compare(&w, QStringLiteral("routes"));
  }
  {
    TfrmRouteEdit d;
    d.edNetPrefix->SetText(QStringLiteral("10.20.0.0"));
    d.edNetMask->SetNML(16);
    d.edMetric->setText(QStringLiteral("0"));
    d.edNextHopIP->SetText(QStringLiteral("192.168.1.254"));
    d.cbInterfaces->hide();
    d.lbInterface->hide();
    d.setFixedSize(380, 220);
    d.show();
    compare(&d, QStringLiteral("route-editor"));
  }
  {
    TfrmPingUtility w;
    w.edAddress->setText(QStringLiteral("10.1.2.3"));
    w.setFixedSize(420, 440);
    w.show();
    compare(&w, QStringLiteral("ping"));
  }
  {
    TfrmFirewallandnat w;
    w.setFixedSize(720, 440);
    w.show();
    compare(&w, QStringLiteral("service-protection"));
  }
  {
    TfrmFirewallRuleEditor d;
    d.LoadRule();
    Choose(d.cbAction, SWR::FA_DROP);
    Mode(d.cbProtocolMC, 1);
    Choose(d.cbProtocol, 6);
    d.setFixedSize(720, 560);
    d.show();
    compare(&d, QStringLiteral("firewall-rule-editor"));
  }
  {
    TfrmFirewallTableEdit d;
    d.edName->setText(QStringLiteral("web_in"));
    d.TableEdited().Name = QStringLiteral("web_in");
    d.TableEdited().Rules().Add(std::make_unique<TIfRuleRecord>());
    d.setFixedSize(560, 380);
    d.show();
    compare(&d, QStringLiteral("table-editor"));
  }
  {
    TIfTableOfRulesList all;
    TfrmFireWallIfaceEdit d;
    d.SetATables(&all);
    d.ATablesToIfRecord().Filters << QStringLiteral("input");
    d.ATablesToIfRecord().OutIfs << QString();
    d.setFixedSize(420, 340);
    d.show();
    compare(&d, QStringLiteral("tables-assignment"));
    TfrmFirewallTableAssign a;
    a.ATables = &all;
    a.setFixedSize(360, 130);
    a.show();
    compare(&a, QStringLiteral("table-assign"));
  }
  {
    TfrmFirewallandnat w;
    w.setFixedSize(720, 440);
    w.show();
    w.pgIfAndTables->setCurrentWidget(w.tsInterfaces);
    compare(&w, QStringLiteral("service-protection-interfaces"));
    w.pgIfAndTables->setCurrentWidget(w.tsTables);
    compare(&w, QStringLiteral("service-protection-tables"));
  }
  {
    TdlgInterfaceInfo w;
    w.SetIfaceName(QStringLiteral("eth0"));
    w.setFixedSize(500, 520);
    w.show();
    QTest::mouseClick(w.btnConfigCancel, Qt::LeftButton);
    compare(&w, QStringLiteral("interface-configuration"));
    QTest::mouseClick(w.btnConfigCancel, Qt::LeftButton);
    TdlgAddEditIPAddress a;
    a.setFixedSize(300, 120);
    a.show();
    compare(&a, QStringLiteral("add-edit-ip-address"));
  }
  {
    TfrmVPNTunnels w;
    w.setFixedSize(760, 260);
    w.show();
    compare(&w, QStringLiteral("vpn-tunnels"));
    TfrmVPNLog log;
    log.setFixedSize(520, 300);
    log.show();
    compare(&log, QStringLiteral("vpn-log"));
  }
  {
    TfrmVPN w;
    w.setFixedSize(760, 320);
    w.pgMain->setCurrentIndex(0);  // whatever page an earlier window left
    w.show();
    compare(&w, QStringLiteral("vpn-configuration"));
    TdlgVPNGatewayEdit g;
    g.SetfrmVPN(&w);
    auto* rec = new TVPNPhase1Param;
    w.Phase1Params.Add(rec);
    g.SetRec(rec);
    g.setFixedSize(380, 460);
    g.show();
    compare(&g, QStringLiteral("vpn-gateway"));
    TdlgVPNTunnelEdit t;
    t.SetfrmVPN(&w);
    auto* trec = new TVPNPhase2Param;
    w.Phase2Params.Add(trec);
    t.SetRec(trec);
    t.setFixedSize(380, 440);
    t.show();
    compare(&t, QStringLiteral("vpn-tunnel"));
    TdlgVPNGatewayProposalEdit p1;
    p1.SetfrmVPN(&w);
    TVPNPhase1Proposal prec;
    p1.SetRec(&prec);
    p1.setFixedSize(340, 250);
    p1.show();
    compare(&p1, QStringLiteral("vpn-gateway-proposal"));
    TdlgVPNTunnelProposalEdit p2;
    p2.SetfrmVPN(&w);
    TVPNPhase2Proposal prec2;
    p2.SetRec(&prec2);
    p2.setFixedSize(340, 220);
    p2.show();
    compare(&p2, QStringLiteral("vpn-tunnel-proposal"));
  }
}

// A reconnect served while the delete question is open reads the lists again: the answer deletes
// nothing of the lists read then.
TEST_F(NetworkWindows, VPNDeleteAnsweredAfterAReconnectDeletesNothing) {
  TfrmVPN w;
  const int stored = w.Phase1Proposals.Count();
  for (const char* n : {"ike-x", "ike-y", "ike-z"}) {
    auto* p = w.Phase1Proposals.Add(new TVPNPhase1Proposal);
    p->Proposal_Name = QLatin1String(n);
    p->IsNew = true;
  }
  w.UpdateControls();
  w.pgMain->setCurrentIndex(0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::setActiveWindow(&w);
  ClickVPNCell(w.sgPhase1, 1, w.Phase1Proposals.Count() - 1);
  ASSERT_EQ(w.sgPhase1->Row(), w.Phase1Proposals.Count() - 1);
  utc_mode_reset();  // the question is shown and answered by the script
  struct Restore {
    ~Restore() { CMN_Enforce_UTC_Mode(1); }
  } restore;
  QString asked;
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
    return int(QMessageBox::Yes);
  });
  QTest::keyClick(w.sgPhase1, Qt::Key_Delete);
  ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(asked, QStringLiteral("Current record will be deleted!\r\nAre you sure?"));
  EXPECT_EQ(w.Phase1Proposals.Count(), stored);
  EXPECT_EQ(w.DeletedPh1Prop.Count(), 0);
  EXPECT_FALSE(w.IsModified());
}

// A gateway with its proposals and one tunnel through it, stored on the system.
void StoreGatewayWithTunnel() {
  TVPNPhase1ProposalList p1s;
  auto* p1 = p1s.Add(new TVPNPhase1Proposal);
  p1->IsNew = true;
  p1->Proposal_Name = QStringLiteral("ike-h");
  p1->Proposal = {5, 3, 2, 2, 28800, 0};
  TVPNPhase2ProposalList p2s;
  auto* p2 = p2s.Add(new TVPNPhase2Proposal);
  p2->IsNew = true;
  p2->Proposal_Name = QStringLiteral("esp-h");
  p2->Proposal = {1, 3, 2, 3600, 0};
  TVPNPhase1ParamList gws;
  auto* gw = gws.Add(new TVPNPhase1Param);
  gw->IsNew = true;
  gw->Tag = QStringLiteral("hub");
  gw->LocAddress_type = gw->RemAddress_type = 1;
  gw->LocAddress = QStringLiteral("192.168.1.10");
  gw->RemAddress = QStringLiteral("203.0.113.20");
  gw->P1_mode = 1;
  gw->Preshared_key = QStringLiteral("Key-1234567890");
  gw->Proposals().Set(0, p1);
  TVPNPhase2ParamList tunnels;
  auto* t = tunnels.Add(new TVPNPhase2Param);
  t->IsNew = true;
  t->Tag = QStringLiteral("hub-net");
  t->Enabled = true;
  t->LocalAddr = QStringLiteral("10.1.0.0");
  t->LocalNetMask = QStringLiteral("255.255.0.0");
  t->RemoteAddr = QStringLiteral("10.2.0.0");
  t->RemoteNetMask = QStringLiteral("255.255.255.0");
  t->Encaps = 1;
  t->Phase1Param = gw;
  t->Proposals().Set(0, p2);
  gws.BeforeSaving();
  tunnels.BeforeSaving();
  NewMessages();
  ASSERT_TRUE(p1s.Velm_SetPhase1Props() && p2s.Velm_SetPhase2Props() && gws.Velm_SetIKEPeer() &&
              tunnels.Velm_SetIPSecTunnel())
      << NewMessages().toStdString();
}

// Opens the VPN window as the administrator finds it: shown and active, on one page.
struct OpenVPN {
  TfrmVPN w;
  explicit OpenVPN(int page) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    ClickTab(w.pgMain, page);
  }
};

// A gateway a tunnel uses is kept with its message; once the tunnel is deleted it goes. A
// reconnection then reads the system's lists again without asking, and nothing is changed.
TEST_F(NetworkWindows, VPNAGatewayInUseStaysAndAReconnectDropsTheEditsUnasked) {
  StoreGatewayWithTunnel();
  OpenVPN o(2);
  TfrmVPN& w = o.w;
  ASSERT_EQ(w.Phase1Params.Count(), 1);
  ClickVPNCell(w.sgPhase1Params, 1, 0);
  NewMessages();
  QTest::keyClick(w.sgPhase1Params, Qt::Key_Delete);  // UI-test mode answers Yes
  EXPECT_EQ(NewMessages(), QStringLiteral("Current record will be deleted!\r\nAre you sure?\n"
                                          "Parameter is used in Tunnel \"hub-net\"\r\nCan not delete referenced record!"));
  EXPECT_EQ(w.Phase1Params.Count(), 1);
  EXPECT_FALSE(w.IsModified());
  // The tunnel first, then its gateway.
  ClickTab(w.pgMain, 3);
  ClickVPNCell(w.sgPhase2Params, 2, 0);
  QTest::keyClick(w.sgPhase2Params, Qt::Key_Delete);
  ClickTab(w.pgMain, 2);
  ClickVPNCell(w.sgPhase1Params, 1, 0);
  QTest::keyClick(w.sgPhase1Params, Qt::Key_Delete);
  EXPECT_EQ(w.Phase1Params.Count(), 0);
  EXPECT_EQ(w.Phase2Params.Count(), 0);
  EXPECT_EQ(w.DeletedPh1Params.Count(), 1);
  ASSERT_TRUE(w.IsModified());
  ASSERT_TRUE(w.btApply->isEnabled());
  NewMessages();
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_EQ(NewMessages(), QString());  // no question
  EXPECT_FALSE(w.IsModified());
  EXPECT_FALSE(w.btApply->isEnabled());
  EXPECT_EQ(w.Phase1Params.Count(), 1);
  EXPECT_EQ(w.Phase2Params.Count(), 1);
  EXPECT_EQ(w.DeletedPh1Params.Count(), 0);
  EXPECT_EQ(w.DeletedPh2Params.Count(), 0);
  EXPECT_EQ(w.sgPhase1Params->RowCount(), 1);
  EXPECT_EQ(w.sgPhase1Params->Cells(1, 0), QStringLiteral("hub"));
  EXPECT_TRUE(w.isVisible());
}

// A change of login to one who may only look, and back: the open window's caption, pages,
// commands and in-place lists follow the right each time.
TEST_F(NetworkWindows, VPNAChangeOfLoginGivesTheOpenWindowTheNewRight) {
  StoreGatewayWithTunnel();
  OpenVPN o(3);
  TfrmVPN& w = o.w;
  ASSERT_EQ(w.sgPhase2Params->RowCount(), 1);
  const auto inPlace = [&](int col) { return bool(w.sgPhase2Params->CellOptions(col, 0) & VelmGrid::voComboBox); };
  ASSERT_TRUE(inPlace(7));
  ASSERT_TRUE(inPlace(8));
  ClickVPNCell(w.sgPhase2Params, 2, 0);
  ASSERT_TRUE(w.aDelete->isEnabled());
  const struct {
    const char* user;
    bool edit;
  } logins[] = {{"viewer", false}, {"admin", true}};
  for (const auto& l : logins) {
    SCOPED_TRACE(l.user);
    Relogin(l.user);
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
    EXPECT_EQ(w.windowTitle(), l.edit ? QStringLiteral("VPN Configuration") : QStringLiteral("VPN Configuration (Read Only)"));
    for (int p = 0; p < w.pgMain->count(); ++p) EXPECT_EQ(w.pgMain->widget(p)->isEnabled(), l.edit) << p;
    EXPECT_EQ(w.aAdd->isEnabled(), l.edit);
    EXPECT_EQ(w.aDelete->isEnabled(), l.edit);
    EXPECT_EQ(inPlace(7), l.edit);
    EXPECT_EQ(inPlace(8), l.edit);
    EXPECT_EQ(w.btApply->isEnabled(), false);
  }
}

// The system refuses the second of two new tunnels: the first stays created and clean, the window
// stays changed; the next Apply creates the second and sends the first again under its new rank.
int g_tunnelsCreated = 0;
bool RefuseTheSecondNewTunnel(XRPC_Server_Dispatcher* d) {
  if ((d->request_header().call_id & ~0x100u) != SWR::Ctl::call_config_ipsec_tunnel) return false;
  // The first goes through; the fault set now meets the next.
  if (++g_tunnelsCreated == 1) sim_current_model()->add_fault({SWR::Ctl::call_config_ipsec_tunnel, SF_ERROR_REPLY, 3});
  return false;
}

TEST_F(NetworkWindows, VPNASecondNewTunnelRefusedIsCreatedByTheNextApply) {
  StoreGatewayWithTunnel();
  auto fill = [](const char* remote) {
    qtvcl::DialogRunner::PushScript([remote](QDialog* d) {
      auto* t = qobject_cast<TdlgVPNTunnelEdit*>(d);
      if (!t) return int(mrCancel);
      t->chkbVPNEnabled->setChecked(true);
      t->edPh2ParLocAddr->SetText(QStringLiteral("10.1.0.0"));
      t->edPh2ParLocNetMask->SetNML(16);
      t->edPh2ParRemAddr->SetText(QLatin1String(remote));
      t->edPh2ParRemNetMask->SetNML(24);
      t->cbPh2ParEncaps->setCurrentText(QStringLiteral("ESP"));
      t->cbVPNPhase1->setCurrentText(QStringLiteral("hub"));
      t->cbPh2ParProposal[0]->setCurrentText(QStringLiteral("esp-h"));
      QTest::mouseClick(t->btnOk, Qt::LeftButton);
      return int(mrOk);
    });
  };
  OpenVPN o(3);
  TfrmVPN& w = o.w;
  for (const char* remote : {"10.3.0.0", "10.4.0.0"}) {
    fill(remote);
    QTest::keyClick(w.sgPhase2Params, Qt::Key_Insert);
    ASSERT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  }
  ASSERT_EQ(w.Phase2Params.Count(), 3);
  TVPNPhase2Param* first = w.Phase2Params[1];
  TVPNPhase2Param* second = w.Phase2Params[2];
  ASSERT_TRUE(first->IsNew && second->IsNew);
  {
    SetIgnoreLostConnection(true);  // the refusal takes the connection down
    struct Restore {
      ~Restore() {
        sim_set_call_hook(nullptr);
        SetIgnoreLostConnection(false);
      }
    } restore;
    g_tunnelsCreated = 0;
    sim_set_call_hook(&RefuseTheSecondNewTunnel);
    NewMessages();
    QTest::mouseClick(w.btApply, Qt::LeftButton);
    sim_set_call_hook(nullptr);
    system->sim->model().clear_faults();
    EXPECT_FALSE(NewMessages().isEmpty());
    screenpicture::Settle(300);
  }
  EXPECT_TRUE(w.IsModified());
  EXPECT_FALSE(first->IsNew);
  EXPECT_FALSE(first->IsModified);
  EXPECT_TRUE(second->IsNew);
  Relogin("admin");
  const std::uint64_t created = system->sim->model().calls(SWR::Ctl::call_config_ipsec_tunnel);
  const std::uint64_t updated = system->sim->model().calls(SWR::Ctl::call_update_ipsec_tunnel);
  NewMessages();
  QTest::mouseClick(w.btApply, Qt::LeftButton);
  EXPECT_FALSE(w.IsModified()) << NewMessages().toStdString();
  EXPECT_EQ(system->sim->model().calls(SWR::Ctl::call_config_ipsec_tunnel), created + 1);
  EXPECT_EQ(system->sim->model().calls(SWR::Ctl::call_update_ipsec_tunnel), updated + 1);
  TVPNPhase1ProposalList r1;
  TVPNPhase2ProposalList r2;
  TVPNPhase1ParamList rg;
  TVPNPhase2ParamList rt;
  ASSERT_TRUE(r1.Velm_GetProposals() && r2.Velm_GetProposals() && rg.Velm_GetIKEPeer(r1) && rt.Velm_GetIPSecTunnel(r2, rg));
  ASSERT_EQ(rt.Count(), 3);
  QStringList remotes;
  for (int i = 0; i < rt.Count(); ++i) remotes << rt[i]->RemoteAddr;
  EXPECT_EQ(remotes, (QStringList{QStringLiteral("10.2.0.0"), QStringLiteral("10.3.0.0"), QStringLiteral("10.4.0.0")}));
}

// Without a domain in the system settings the window warns once as it opens.
TEST_F(NetworkWindows, VPNWithoutADefaultDomainWarnsAsItOpens) {
  using namespace KDB_Settings;
  const auto setDomain = [](const QString& domain) {
    std::unique_ptr<TCompanyAddress> a(SettingsModule().Clone_company_addr());
    a->DomainName = domain;
    TransactionDescription t = StartTransaction();
    SettingsModule().QueueForUpdate(t, {a.get()});
    CommitTransaction();
    SettingsModule().RefreshAll();
  };
  const QString kept = SettingsModule().company_addr()->DomainName;
  ASSERT_FALSE(kept.isEmpty());
  struct Restore {
    std::function<void()> back;
    ~Restore() { back(); }
  } restore{[&] { setDomain(kept); }};
  NewMessages();
  { TfrmVPN w; }
  EXPECT_EQ(NewMessages(), QString());
  setDomain(QString());
  {
    TfrmVPN w;
    EXPECT_EQ(NewMessages(),
              QStringLiteral("Default domain is not defined! Please, correct it in \"System Settings\" before using VPN!"));
  }
}

}  // namespace
