// Circuit status views per hardware model, the board table and the socket marks; the Circuit
// Status window and the PCM, BRI and FXS detail windows against a velmsim system with boards
// (127.0.0.211) whose reported circuit states the tests change; pictures of the views.
#include <gtest/gtest.h>
#include <QTest>
#include <QCoreApplication>

#include "core/ServerRecords.h"

#include "AdapterPSTN.h"
#include "CircuitStatus.h"
#include "DialPlanRouteSupport.h"
#include "PSTN.h"
#include "PSTNConfigContainer.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "kdb/KDBUtils.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_System_Store.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include "core/GlobalConversions.h"
#include "core/InternMessages.h"
#include "qtvcl/MdiFrame.h"
#include "uilib/sysmgmt/SYS_Exports.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <stdexcept>

using namespace callrules_test;
using namespace central_test;

namespace {

TEST(CircuitStatusViews, OneViewPerModel) {
  QWidget owner;
  const struct {
    int type, mode, slotCount;
    const char* frame;  // the model's frame
  } cases[] = {{1, 0, 4, "frameCircStatusHeron"}, {9, 4, 4, "frameCircStatusHeron"}, {9, 0, 2, "FrameCircStatusLark"},
               {3, 0, 2, "FrameCircStatusLark"},  {6, 0, 3, "FrameCircStatusLarkPlus"}, {7, 0, 3, "FrameCircStatusKite"},
               {2, 0, 4, "FrameCircStatusWren"}};
  for (const auto& c : cases) {
    auto m = TCircuitStatusMediator::CreateMediator(&owner, c.type, c.mode);
    ASSERT_NE(m, nullptr) << c.type;
    EXPECT_EQ(m->SlotCount(), c.slotCount) << c.type << "/" << c.mode;
    EXPECT_TRUE(m->Frame()->objectName().startsWith(QLatin1String(c.frame))) << c.type << "/" << c.mode;
    EXPECT_EQ(QLatin1String(m->Frame()->metaObject()->className()), QLatin1String("T") + QLatin1String(c.frame)) << c.type;
    EXPECT_EQ(m->Frame()->FMediator, m.get()) << c.type;
    EXPECT_EQ(m->SystemType(), c.type) << "the view keeps the connected type";
    EXPECT_EQ(m->EthernetGrid() != nullptr, c.type != 2) << c.type;
  }
  EXPECT_EQ(TCircuitStatusMediator::CreateMediator(&owner, 8, 0), nullptr);  // VelmOwl: none
  EXPECT_THROW(TCircuitStatusMediator::CreateMediator(&owner, 5, 0), std::logic_error);
}

// Boards set the slot's grid: its sockets, its height for double-state boards, its place on the
// plate, whether it opens details.
TEST(CircuitStatusViews, BoardsAdjustTheirSlot) {
  QWidget owner;
  auto heron = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  VelmGrid::TCustomDrawGrid* g = heron->OptBoardGrid(1);
  heron->SetBoard(1, PSTN_PCM_HERON);
  EXPECT_EQ(heron->SlotCaption(1)->text(), QStringLiteral("1 PCM"));
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->height(), 46);
  EXPECT_EQ(g->y(), 0);  // 3 pixels higher
  EXPECT_TRUE(g->isEnabled());
  heron->SetBoard(1, PSTN_FXO_HERON);
  EXPECT_EQ(g->height(), 40);
  EXPECT_EQ(g->y(), 3);
  EXPECT_EQ(g->ColCount(), 8);
  EXPECT_FALSE(g->isEnabled());  // FXO sockets open nothing
  heron->SetBoard(1, PSTN_NONE);
  EXPECT_TRUE(g->isHidden());
  EXPECT_FALSE(heron->OptPlate(1)->isHidden());
  auto lark = TCircuitStatusMediator::CreateMediator(&owner, 3, 0);
  lark->SetBoard(1, PSTN_BRI_ST_LARK);
  EXPECT_EQ(lark->OptBoardGrid(1)->x(), (4 - 1) * 33 / 2);  // centred on the four-socket plate
  EXPECT_EQ(lark->OptBoardGrid(1)->height(), 46);
  EXPECT_EQ(CircuitBoardInfo(99).Caption, std::string("Empty"));
}

TEST(CircuitStatusViews, SocketMarksAndElapsedTime) {
  EXPECT_EQ(EthernetLoadBarWidth(500, 200, 1), 11);  // full duplex: the larger direction
  EXPECT_EQ(EthernetLoadBarWidth(500, 200, 0), 15);  // half duplex: the sum
  EXPECT_EQ(EthernetLoadBarWidth(900, 900, 0), 22);  // capped
  EXPECT_EQ(EthernetLoadBarWidth(1, 0, 1), 1);
  EXPECT_EQ(EthernetLoadBarWidth(0, 0, 1), 0);
  EXPECT_EQ(EthernetSpeedMarkLeft(1000000), 24);  // 100 Mbit/s
  EXPECT_EQ(EthernetSpeedMarkLeft(100000), 1);    // 10 Mbit/s
  EXPECT_EQ(EthernetSpeedMarkLeft(10000000), -1);
  EXPECT_EQ(CircuitElapsedText(26 * 3600), QStringLiteral("1 days 2 h 0 m 0 s"));
  EXPECT_TRUE(IsDblStateIface(PSTN_PCM, 1));
  EXPECT_FALSE(IsDblStateIface(PSTN_FXS, 1));
  EXPECT_TRUE(IsDblStateIface(PSTN_FXS, 2));
}

// The VelmWren panel carries the legend of its boards in the legend window's words, without
// audio, Ethernet and the blinking failure samples, and the FXS ports' registration.
TEST(CircuitStatusViews, TheWrenPanelCarriesItsLegend) {
  QWidget owner;
  auto wren = TCircuitStatusMediator::CreateMediator(&owner, 2, 0);
  QStringList texts;
  for (QLabel* l : wren->Frame()->findChildren<QLabel*>()) texts << l->text();
  for (const char* t : {"Legend", "FXS/ FXO", "On hook", "Off hook", "Shut down", "Not configured", "PCM", "L1 OK", "LOS or LOF",
                        "Receive RAI", "Receive AIS", "Looped back", "L2 Up", "L2 Down", "BRI", "Activated", "Deactivated",
                        "Activation failed", "Polling OK", "Not Configured", "Data Link", "Up", "Down", "Status", "Registered",
                        "Not Registered"})
    EXPECT_TRUE(texts.contains(QLatin1String(t))) << t;
  for (const char* t : {"Hardware failure", "Ethernet", "Idle", "Audio", "Connected", "On hook / L1 OK"})
    EXPECT_FALSE(texts.contains(QLatin1String(t))) << t;
  EXPECT_NE(wren->Frame()->findChild<QLabel*>(QStringLiteral("lblLoopback")), nullptr);
}

// The current socket of a focused grid is framed by the dotted focus rectangle.
TEST(CircuitStatusViews, TheFocusedSocketIsFramed) {
  QWidget owner;
  auto heron = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  heron->SetBoard(1, PSTN_PCM_HERON);
  heron->Frame()->setGeometry(0, 0, 900, 140);
  owner.resize(900, 140);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  VelmGrid::TCustomDrawGrid* g = heron->OptBoardGrid(1);
  const QRect cell = g->CellRect(1, 0);
  auto framed = [&] {
    const QImage shot = g->viewport()->grab().toImage();
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) dark += qGray(shot.pixel(cell.left(), y)) < 64;
    return dark;
  };
  EXPECT_EQ(framed(), 0);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
  QApplication::processEvents();
  ASSERT_EQ(g->Col(), 1);
  ASSERT_TRUE(g->hasFocus());
  EXPECT_GT(framed(), 4);
}

constexpr const char* kCsPassword = "Trunks-CircStatus-Pw1";

class CircuitStatusWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.211"), QLatin1String(kCsPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TCircuitDetailsWindow*>(w)) delete w;
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // What the system reports of its circuits: PCM 0 with the given status and ISDN up, PCM 1 with
  // its own counters.
  void report(PCMCircuitStatusEnum status, std::uint32_t crc) {
    PcmStateRecord pcms[2];
    std::memset(static_cast<void*>(pcms), 0, sizeof pcms);
    PcmStateRecord& pcm = pcms[0];
    pcm.pcmNo = 0;
    pcm.pcmStatus = status;
    pcm.crcErrors = crc;
    pcm.frameSlips = 2;
    pcms[1].pcmNo = 1;
    pcms[1].pcmStatus = LS_OK;
    pcms[1].crcErrors = 9;
    IsdnStateRecord isdn;
    std::memset(static_cast<void*>(&isdn), 0, sizeof isdn);
    isdn.pcmNo = 0;
    isdn.isdnStatus = ISDN_DL_UP;
    isdn.noDlDownTimes = 3;
    PstnStatesToUi s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.clusterPstnStates.pcmStates = {2, pcms};
    s.clusterPstnStates.isdnStates = {1, &isdn};
    system.sim->system_store().set_record("pstn_states", xdr_PstnStatesToUi, &s);
  }
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = (127u << 24) | 211u;
    o.admin_password = kCsPassword;
    o.system_type = 1;
    o.seed_pstn = true;
    return o;
  }
  Sim_Fixture system{options()};
};

TEST_F(CircuitStatusWindow, ShowsTheBoardsOfTheSystem) {
  report(LS_OK, 5);
  auto* w = qobject_cast<TfrmCircuitStatusVelmHeron*>(TWindowRegistry::Create(QStringLiteral("TfrmCircuitStatusVelmHeron"), nullptr));
  ASSERT_NE(w, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  std::unique_ptr<TfrmCircuitStatusVelmHeron> owned(w);
  w->show();
  TCircuitsStateManager::Poll();
  ASSERT_EQ(w->Views().size(), 1u);
  TCircuitStatusMediator& view = *w->Views().front();
  int pcmSlot = -1;
  for (int slot = 0; slot < view.SlotCount(); ++slot)
    if (view.Board(slot) == PSTN_PCM_HERON) pcmSlot = slot;
  ASSERT_GE(pcmSlot, 0);
  EXPECT_TRUE(view.NodeNumberBox()->isHidden());  // one node
  EXPECT_FALSE(view.AudioIndicator()->isHidden());
  compareScreen(w, QStringLiteral("circuit-status-heron"));
}

// The second node of a two-member cluster: its number shows, audio and the main FXS ports do not,
// and its Ethernet columns are the node's own ports.
TEST_F(CircuitStatusWindow, TheSecondHeronNodeOfACluster) {
  TCircuitsStateManager states;
  QWidget owner;
  auto first = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  auto second = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  first->LoadBoardInformation(1, &states, 2);
  second->LoadBoardInformation(2, &states, 2);
  EXPECT_FALSE(first->NodeNumberBox()->isHidden());
  EXPECT_EQ(second->NodeNumberBox()->text(), QStringLiteral("2"));
  EXPECT_FALSE(first->AudioIndicator()->isHidden());
  EXPECT_TRUE(second->AudioIndicator()->isHidden());
  EXPECT_TRUE(second->MainFxsGrid()->isHidden());
  EXPECT_EQ(second->EthernetPortByCol(0), 2);
  EXPECT_EQ(second->EthernetPortByCol(1), 3);
  EXPECT_NE(first->Frame()->objectName(), second->Frame()->objectName());
  EXPECT_TRUE(first->Frame()->objectName().startsWith(QStringLiteral("frameCircStatusHeron")));
}

// The PCM details follow the states the system reports; a second opening brings the first window.
TEST_F(CircuitStatusWindow, PCMDetailsFollowTheReportedStates) {
  report(LS_OK, 5);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  TCircuitDetailsWindow* d = ShowPCMSocketDetailsForm(0, states);
  auto* pcm = qobject_cast<TfrmViewPCMDetails*>(d);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(pcm->windowTitle(), QStringLiteral("PCM Circuit 1"));
  EXPECT_TRUE(pcm->lblDivider->text().startsWith(QStringLiteral("Details for Circuit 1 (")));
  EXPECT_EQ(pcm->lblTDM->text(), QStringLiteral("L1 OK"));
  EXPECT_EQ(pcm->lblCRC->text(), QStringLiteral("5"));  // ESF framing counts CRC errors
  EXPECT_EQ(pcm->lblSlips->text(), QStringLiteral("2"));
  EXPECT_EQ(pcm->lblISDN->text(), QStringLiteral("Up"));
  EXPECT_EQ(pcm->lblDlDown->text(), QStringLiteral("3 times"));
  EXPECT_FALSE(pcm->grpISDN->isHidden());
  EXPECT_TRUE(pcm->grpDataLink->isHidden());
  // 483 pixels high less each hidden group.
  EXPECT_EQ(pcm->height(), 483 - pcm->grpDataLink->sizeHint().height());
  EXPECT_EQ(ShowPCMSocketDetailsForm(0, states), d);
  // The socket's serial data link, once up, in the software router's texts.
  system.sim->swr().set_serial_link(0, SWR::IFS_UP, 640, 1, 12);
  TCircuitsStateManager::Poll();
  pcm->Refresh();
  EXPECT_FALSE(pcm->grpDataLink->isHidden());
  EXPECT_EQ(pcm->height(), 483);
  EXPECT_LE(pcm->minimumSizeHint().height(), 483) << "every row fits";
  EXPECT_EQ(pcm->lblState->text(), QStringLiteral("Up"));
  EXPECT_EQ(pcm->lblSpeed->text(), QStringLiteral("64 Kbps"));
  EXPECT_EQ(pcm->lblDuplex->text(), QStringLiteral("Full"));
  EXPECT_EQ(pcm->lblLoad->text(), QStringLiteral("12"));
  report(LS_LOS, 7);
  TCircuitsStateManager::Poll();
  pcm->Refresh();
  EXPECT_EQ(pcm->lblTDM->text(), QStringLiteral("LOS"));
  EXPECT_EQ(pcm->lblCRC->text(), QStringLiteral("7"));
  // "&Clear" resets the statistics of every PCM interface. Without a connection the reset cannot
  // be sent: the library's error ends it and the counters stay.
  ASSERT_TRUE(pcm->btnClear->isVisible());
  const std::uint64_t resets = system.sim->model().calls(0x01010129u);  // ResetAllPCMStatistics
  disconnect_from_velm();
  int shown = SuppressedMessages().size();
  QTest::mouseClick(pcm->btnClear, Qt::LeftButton);
  // A lost connection is the connection's own report, no box of the window's.
  ASSERT_EQ(SuppressedMessages().size(), shown + 1) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("To reset PCM statistics?"));
  EXPECT_EQ(system.sim->model().calls(0x01010129u), resets);
  EXPECT_EQ(pcm->lblCRC->text(), QStringLiteral("7"));
  ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.211"), QLatin1String(kCsPassword)));
  shown = SuppressedMessages().size();
  QTest::mouseClick(pcm->btnClear, Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("To reset PCM statistics?"));
  // The reset is sent without an answer: the next poll shows it.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    TCircuitsStateManager::Poll();
    pcm->Refresh();
    return pcm->lblCRC->text() == QLatin1String("0");
  }, 5000)) << pcm->lblCRC->text().toStdString();
  EXPECT_EQ(system.sim->model().calls(0x01010129u), resets + 1);
  EXPECT_EQ(pcm->lblSlips->text(), QStringLiteral("0"));
  EXPECT_EQ(pcm->lblDlDown->text(), QStringLiteral("0 times"));
  auto* other = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(1, states));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->lblCRC->text(), QStringLiteral("0")) << "the other circuit is reset too";
}

// The interface information window as the network windows register it: one per interface name.
class StandInInterfaceInfo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString IfaceName MEMBER IfaceName)
public:
  QString IfaceName;
};

// Enter or a double click on an Ethernet port opens the interface information window of the port
// the poller knows.
TEST_F(CircuitStatusWindow, EthernetPortsOpenTheirInterfaceInformation) {
  std::vector<StandInInterfaceInfo*> opened;
  TWindowRegistry::Register(QStringLiteral("TdlgInterfaceInfo"), [&](QWidget*) {
    opened.push_back(new StandInInterfaceInfo);
    return opened.back();
  });
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  ASSERT_GE(states.EthernetStatesCount(), 1);
  QWidget owner;
  auto view = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  view->LoadBoardInformation(1, &states, 1);
  VelmGrid::TCustomDrawGrid* grid = view->EthernetGrid();
  ASSERT_NE(grid, nullptr);
  grid->SetCol(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(grid, &enter);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->IfaceName, QString::fromUtf8(states.EthernetStates(0).ifname));
  const QPointF inside(5, 5);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, grid->viewport()->mapToGlobal(inside), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &dbl);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1]->IfaceName, opened[0]->IfaceName);
  // A column past the ports the poller knows opens nothing.
  view->ShowIfaceInfoForEthernetSlot(states.EthernetStatesCount() + 3);
  EXPECT_EQ(opened.size(), 2u);
  for (StandInInterfaceInfo* w : opened) delete w;
}

// A new system reports its circuits as its boards are configured.
TEST_F(CircuitStatusWindow, TheSeededSystemReportsItsCircuits) {
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  EXPECT_EQ(states.GetPCMStatus(0), LS_OK);
  EXPECT_EQ(states.GetPCMStatus(1), LS_NONE);
  EXPECT_EQ(states.GetBRILayer1Status(0), LAYER1_ACTIVATED);
  EXPECT_EQ(states.GetBRILayer1Status(3), LAYER1_NOT_CONFIGURED);
  EXPECT_EQ(states.GetFXOStatus(7), ANALOG_STATUS_PORT_ONHOOK);
  auto* bri = qobject_cast<TfrmViewBRIDetails*>(ShowBRISocketDetailsForm(0, states));
  ASSERT_NE(bri, nullptr);
  EXPECT_EQ(bri->lblL1->text(), QStringLiteral("Activated"));
  EXPECT_EQ(bri->lblDataLink->text(), QStringLiteral("Up"));
  EXPECT_EQ(bri->lblTei->text(), QStringLiteral("64"));
}

// Inside the main window's frame the detail windows are its child windows, one per socket.
TEST_F(CircuitStatusWindow, DetailWindowsAreChildrenOfTheMainWindow) {
  QMdiArea area;
  qtvcl::MdiFrame::SetFrame(&area);
  struct Unset {
    ~Unset() { qtvcl::MdiFrame::SetFrame(nullptr); }
  } unset;
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  TCircuitDetailsWindow* bri = ShowBRISocketDetailsForm(0, states);
  ASSERT_NE(bri, nullptr);
  EXPECT_FALSE(bri->isWindow());
  EXPECT_TRUE(qtvcl::MdiFrame::Children().contains(bri));
  EXPECT_EQ(ShowBRISocketDetailsForm(0, states), bri);
  EXPECT_EQ(qtvcl::MdiFrame::Children().count(bri), 1);
}

// "&Legend" opens one legend, a child of the main window's frame, and brings it forward again;
// without a frame it is one window of its own.
TEST_F(CircuitStatusWindow, TheLegendOpensOnce) {
  QMdiArea area;
  area.resize(900, 600);
  area.show();
  for (bool framed : {true, false}) {
    SCOPED_TRACE(framed ? "in the frame" : "without a frame");
    qtvcl::MdiFrame::SetFrame(framed ? &area : nullptr);
    struct Unset {
      ~Unset() { qtvcl::MdiFrame::SetFrame(nullptr); }
    } unset;
    auto* w = qobject_cast<TfrmCircuitStatusVelmHeron*>(TWindowRegistry::Create(QStringLiteral("TfrmCircuitStatusVelmHeron"), nullptr));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TfrmCircuitStatusVelmHeron> owned(w);
    w->show();
    auto legends = [] {
      std::vector<TfrmCircutStatusLegend*> shown;
      for (QWidget* t : QApplication::allWidgets())
        if (auto* l = qobject_cast<TfrmCircutStatusLegend*>(t); l && l->isVisible()) shown.push_back(l);
      return shown;
    };
    QTest::mouseClick(w->btnLegend, Qt::LeftButton);
    QTest::mouseClick(w->btnLegend, Qt::LeftButton);
    const std::vector<TfrmCircutStatusLegend*> open = legends();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front()->isWindow(), !framed);
    if (framed) EXPECT_TRUE(qtvcl::MdiFrame::Children().contains(open.front()));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(open.front()->parentWidget())) {
      EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << "the legend's size is fixed in the frame too";
      EXPECT_GE(sub->height(), open.front()->height());
    }
    open.front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (framed) area.closeAllSubWindows();
  }
}

TEST_F(CircuitStatusWindow, BRIAndFXSDetailsWithoutStates) {
  report(LS_OK, 0);  // PCM states only
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  auto* bri = qobject_cast<TfrmViewBRIDetails*>(ShowBRISocketDetailsForm(1, states));
  ASSERT_NE(bri, nullptr);
  EXPECT_EQ(bri->windowTitle(), QStringLiteral("BRI Circuit 2"));
  EXPECT_EQ(bri->lblL1->text(), QStringLiteral("Deactivated"));
  EXPECT_EQ(bri->lblDataLink->text(), QStringLiteral("N/A"));
  auto* fxs = qobject_cast<TfrmViewFXSDetailsWren*>(ShowFXSSocketDetailsForm(0, states));
  ASSERT_NE(fxs, nullptr);
  EXPECT_EQ(fxs->lblStatus->text(), QStringLiteral("Not Registered"));
  EXPECT_EQ(fxs->lblContact->text(), QStringLiteral("N/A"));
}

// The views of the other models, with boards of their kind in their slots.
TEST_F(CircuitStatusWindow, PicturesOfTheOtherModels) {
  report(LS_OK, 0);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  const struct {
    int type;
    std::vector<int> boards;
    const char* picture;
  } cases[] = {{2, {PSTN_SC_WREN, PSTN_FXO_HERON, PSTN_FXS_HERON, PSTN_NONE}, "circuit-status-wren"},
               {3, {PSTN_NONE, PSTN_DBRI_ST_LARK}, "circuit-status-lark"},
               {6, {PSTN_NONE, PSTN_PCM_HERON, PSTN_FXO_HERON}, "circuit-status-larkplus"},
               {7, {PSTN_NONE, PSTN_QFXO_LARK, PSTN_NONE}, "circuit-status-kite"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    QWidget owner;
    auto view = TCircuitStatusMediator::CreateMediator(&owner, c.type, 0);
    ASSERT_NE(view, nullptr);
    view->LoadBoardInformation(&states);
    for (int slot = 0; slot < int(c.boards.size()); ++slot) view->SetBoard(slot, c.boards[std::size_t(slot)]);
    // At least as wide as the panel needs: no socket is cut off.
    const int width = std::max(1100, view->Frame()->minimumSizeHint().width());
    owner.setFixedSize(width, 140);
    view->Frame()->setGeometry(0, 0, width, 140);
    owner.show();
    view->InvalidateMonitorControls();
    compareScreen(&owner, QLatin1String(c.picture));
  }
}

// A VelmFinch in system mode 4 gets the Heron panel without audio and main FXS; on every node it
// shows the system's own slots and the sockets of node 1, where a Heron node reads its own.
TEST_F(CircuitStatusWindow, AFinchInModeFourFollowsItsOwnPanelRules) {
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  QWidget owner;
  auto heron = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  auto finch = TCircuitStatusMediator::CreateMediator(&owner, 9, 4);
  heron->LoadBoardInformation(1, &states, 1);
  finch->LoadBoardInformation(1, &states, 1);
  auto captionShown = [](TCircuitStatusMediator& v, const char* text) {
    for (QLabel* l : v.Frame()->findChildren<QLabel*>())
      if (l->text() == QLatin1String(text)) return !l->isHidden();
    return false;
  };
  EXPECT_FALSE(heron->AudioIndicator()->isHidden());
  EXPECT_FALSE(heron->MainFxsGrid()->isHidden());
  EXPECT_TRUE(captionShown(*heron, "Audio"));
  EXPECT_TRUE(finch->AudioIndicator()->isHidden());
  EXPECT_TRUE(finch->MainFxsGrid()->isHidden());
  EXPECT_FALSE(captionShown(*finch, "Audio"));
  EXPECT_FALSE(captionShown(*finch, "FXS"));
  // The second node: the Heron reads global slots 4 to 7 (empty here), the Finch its own slots.
  auto heron2 = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  auto finch2 = TCircuitStatusMediator::CreateMediator(&owner, 9, 4);
  heron2->LoadBoardInformation(2, &states, 2);
  finch2->LoadBoardInformation(2, &states, 2);
  ASSERT_EQ(finch->Board(2), PSTN_BRI_ST_HERON);
  EXPECT_EQ(finch2->Board(2), PSTN_BRI_ST_HERON);
  EXPECT_EQ(heron2->Board(2), PSTN_NONE);
  // Its BRI sockets are node 1's: a double click on the first opens BRI circuit 1.
  finch2->Frame()->setGeometry(0, 0, 900, 140);
  owner.resize(900, 140);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  VelmGrid::TCustomDrawGrid* g = finch2->OptBoardGrid(2);
  const QPoint first = g->CellRect(0, 0).center();
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, first);
  TfrmViewBRIDetails* bri = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmViewBRIDetails*>(w); d && d->Socket() == 0) bri = d;
  ASSERT_NE(bri, nullptr);
  EXPECT_EQ(bri->windowTitle(), QStringLiteral("BRI Circuit 1"));
}

// Double click, Enter and Space without modifiers on an option slot open its socket's details
// when the socket reports a state; a socket without one, a modified key and the disabled FXO
// grid open nothing.
TEST_F(CircuitStatusWindow, SlotSocketsOpenTheirDetailsFromTheMouseAndTheKeys) {
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  ASSERT_NE(states.GetBRILayer1Status(0), 0);
  ASSERT_NE(states.GetBRILayer1Status(1), 0);
  ASSERT_EQ(states.GetBRILayer1Status(2), 0);
  QWidget owner;
  auto view = TCircuitStatusMediator::CreateMediator(&owner, 1, 0);
  view->LoadBoardInformation(1, &states, 1);
  view->Frame()->setGeometry(0, 0, 900, 140);
  owner.resize(900, 140);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  ASSERT_EQ(view->Board(1), PSTN_FXO_HERON);
  ASSERT_EQ(view->Board(2), PSTN_BRI_ST_HERON);
  auto details = [](int socket) -> TfrmViewBRIDetails* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmViewBRIDetails*>(w); d && d->isVisible() && d->Socket() == socket) return d;
    return nullptr;
  };
  auto opened = [&] {
    QList<int> sockets;
    for (int n = 0; n < 4; ++n)
      if (details(n)) sockets << n;
    return sockets;
  };
  VelmGrid::TCustomDrawGrid* bri = view->OptBoardGrid(2);
  auto select = [&](int col) {
    QTest::mouseClick(bri->viewport(), Qt::LeftButton, {}, bri->CellRect(col, 0).center());
    bri->setFocus();
    ASSERT_EQ(bri->Col(), col);
  };
  QTest::mouseClick(bri->viewport(), Qt::LeftButton, {}, bri->CellRect(0, 0).center());
  QTest::mouseDClick(bri->viewport(), Qt::LeftButton, {}, bri->CellRect(0, 0).center());
  EXPECT_EQ(opened(), (QList<int>{0}));
  select(1);
  QTest::keyClick(bri, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(opened(), (QList<int>{0})) << "a modified key";
  QTest::keyClick(bri, Qt::Key_Return);
  EXPECT_EQ(opened(), (QList<int>{0, 1}));
  details(0)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(opened(), (QList<int>{1}));
  select(0);
  QTest::keyClick(bri, Qt::Key_Space);
  EXPECT_EQ(opened(), (QList<int>{0, 1}));
  select(2);
  QTest::keyClick(bri, Qt::Key_Return);
  QTest::mouseDClick(bri->viewport(), Qt::LeftButton, {}, bri->CellRect(2, 0).center());
  EXPECT_EQ(opened(), (QList<int>{0, 1})) << "no state: no details";
  VelmGrid::TCustomDrawGrid* fxo = view->OptBoardGrid(1);
  ASSERT_FALSE(fxo->isEnabled());
  const QPoint inside = fxo->CellRect(0, 0).center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(inside), QPointF(fxo->viewport()->mapToGlobal(inside)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fxo->viewport(), &dbl);  // reaches the grid although it is disabled
  EXPECT_EQ(opened(), (QList<int>{0, 1})) << "FXO sockets open nothing";
}

// A view whose model must report another slot count keeps its slots; one that matches reads them.
TEST_F(CircuitStatusWindow, ASlotCountOfAnotherModelLeavesTheSlots) {
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  ASSERT_EQ(PSTNSlotCount(), 4);
  QWidget owner;
  auto kite = TCircuitStatusMediator::CreateMediator(&owner, 7, 0);
  kite->SetBoard(1, PSTN_QFXO_LARK);
  kite->LoadBoardInformation(&states);
  EXPECT_EQ(kite->Board(1), PSTN_QFXO_LARK);
  auto wren = TCircuitStatusMediator::CreateMediator(&owner, 2, 0);
  wren->LoadBoardInformation(&states);
  EXPECT_EQ(wren->Board(1), PSTN_FXO_HERON);
  EXPECT_EQ(wren->Board(2), PSTN_BRI_ST_HERON);
}

// Opened as the main window opens it, "Circuit Status" is as large as its views and its buttons,
// and keeps that size: no sizing and no maximize box.
TEST_F(CircuitStatusWindow, TheWindowFitsItsViewsAndCannotBeResized) {
  QMdiArea area;
  area.resize(1400, 900);
  area.show();
  qtvcl::MdiFrame::SetFrame(&area);
  struct Unset {
    QMdiArea& a;
    ~Unset() {
      a.closeAllSubWindows();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      qtvcl::MdiFrame::SetFrame(nullptr);
    }
  } unset{area};
  auto* w = qobject_cast<TfrmCircuitStatusVelmHeron*>(TWindowRegistry::Invoke(QStringLiteral("TfrmCircuitStatusVelmHeron"), nullptr));
  ASSERT_NE(w, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  QApplication::processEvents();
  ASSERT_EQ(w->Views().size(), 1u);
  QWidget* frame = w->Views().front()->Frame();
  ASSERT_TRUE(frame->isVisible());
  EXPECT_GE(frame->height(), frame->minimumSizeHint().height()) << "the view is not squashed";
  EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
  const QRect views = QRect(frame->mapTo(w, QPoint(0, 0)), frame->size());
  EXPECT_LE(views.right(), w->width());
  EXPECT_GT(w->btnClose->mapTo(w, QPoint(0, 0)).y(), views.bottom()) << "the buttons sit below the views";
  EXPECT_LE(w->btnClose->mapTo(w, QPoint(0, w->btnClose->height())).y(), w->height());
  EXPECT_EQ(sub->widget(), w);
  EXPECT_GE(sub->height(), w->height());
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << "a fixed border";
  EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  const QSize size = sub->size();
  sub->resize(size + QSize(200, 150));
  EXPECT_EQ(sub->size(), size);
  sub->showSystemMenu();
  QStringList offered;
  for (QAction* a : sub->systemMenu()->actions())
    if (a->isVisible() && a->isEnabled()) offered << a->text();
  sub->systemMenu()->hide();
  EXPECT_FALSE(offered.contains(QStringLiteral("&Size"))) << offered.join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(offered.contains(QStringLiteral("Ma&ximize"))) << offered.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(offered.contains(QStringLiteral("Mi&nimize"))) << offered.join(QLatin1Char(' ')).toStdString();
}

// With the system's clock a day ahead, "Counter last cleared" and "Elapsed" show the reset on this
// computer's clock and agree; the FXS expiry is the time stamp in local time.
TEST_F(CircuitStatusWindow, TheClockDifferenceMovesTheResetTimeOnly) {
  IPC_SC::t_set_system_time ahead{};
  ahead.node_id = -1;
  ahead.offset.seconds = 86400;
  ASSERT_EQ(SYS_Set_system_time(&ahead), IPC_SC::TS_OK);
  struct Back {
    IPC_SC::t_set_system_time t;
    ~Back() {
      t.offset.seconds = -86400;
      SYS_Set_system_time(&t);
      ResetTimeDifference();
    }
  } back{ahead};
  ResetTimeDifference();  // as a login reads it
  ASSERT_NEAR(VelmTimeDifference(), 1.0, 0.001);
  const std::uint32_t systemNow = std::uint32_t(std::time(nullptr) + 86400);
  PcmStateRecord pcm;
  std::memset(static_cast<void*>(&pcm), 0, sizeof pcm);
  pcm.pcmNo = 0;
  pcm.pcmStatus = LS_OK;
  pcm.resetStatisticsTime = systemNow - 26 * 3600;  // 26 hours ago on the system's clock
  IsdnStateRecord isdn;
  std::memset(static_cast<void*>(&isdn), 0, sizeof isdn);
  isdn.pcmNo = 0;
  FxsRegistryStatesRecord fxs;
  std::memset(static_cast<void*>(&fxs), 0, sizeof fxs);
  fxs.interfaceNo = 0;
  fxs.status = true;
  fxs.ExpireAt = 1893456000u;  // 2030-01-01 00:00 UTC
  std::strcpy(fxs.Contact, "sip:7001@10.1.2.3");
  PstnStatesToUi s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.clusterPstnStates.pcmStates = {1, &pcm};
  s.clusterPstnStates.isdnStates = {1, &isdn};
  s.clusterPstnStates.fxsRegistryStates = {1, &fxs};
  system.sim->system_store().set_record("pstn_states", xdr_PstnStatesToUi, &s);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  auto* d = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(0, states));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^1 days 2 h 0 m [0-2] s$")).match(d->lblElapsed->text()).hasMatch())
      << d->lblElapsed->text().toStdString();
  // Read some seconds after the poll: the shown time is one of the last few (the short format may
  // carry seconds), or of the minute before.
  const QDateTime cleared = QDateTime::currentDateTime().addSecs(-26 * 3600);
  bool shown = false;
  for (int back : {0, 1, 2, 3, 4, 5, 60})
    shown = shown || d->lblCleared->text() == QLocale().toString(cleared.addSecs(-back), QLocale::ShortFormat);
  EXPECT_TRUE(shown) << d->lblCleared->text().toStdString() << " at " << QLocale().toString(cleared, QLocale::ShortFormat).toStdString();
  // The monitor tick refreshes it the same way.
  qtvcl::MessageBus::Send(d, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_TRUE(d->lblElapsed->text().startsWith(QStringLiteral("1 days 2 h 0 m "))) << d->lblElapsed->text().toStdString();
  auto* f = qobject_cast<TfrmViewFXSDetailsWren*>(ShowFXSSocketDetailsForm(0, states));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->lblStatus->text(), QStringLiteral("Registered"));
  EXPECT_EQ(f->lblExpires->text(), QLocale().toString(UnixToLocalTime(fxs.ExpireAt), QLocale::ShortFormat));
  EXPECT_EQ(f->lblContact->text(), QStringLiteral("sip:7001@10.1.2.3"));
}

// "Counter last cleared" belongs to the ISDN group: a circuit without an ISDN state shows neither.
TEST_F(CircuitStatusWindow, TheClearedTimeIsPartOfTheISDNGroup) {
  report(LS_OK, 5);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  auto* with = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(0, states));
  auto* without = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(1, states));
  ASSERT_TRUE(with && without);
  EXPECT_TRUE(with->grpISDN->isAncestorOf(with->lblCleared));
  EXPECT_TRUE(with->lblCleared->isVisible());
  EXPECT_TRUE(without->grpISDN->isHidden());
  EXPECT_FALSE(without->lblCleared->isVisible());
  EXPECT_EQ(without->height(), 483 - without->grpISDN->sizeHint().height() - without->grpDataLink->sizeHint().height());
}

// The frame format stored by another administrator reaches an open PCM window through the
// configuration-change message: CRC errors are not counted with D4/SF on T1 nor with FRAME2 or
// FRAME16 on E1.
TEST_F(CircuitStatusWindow, CRCErrorsFollowTheStoredFrameFormat) {
  report(LS_OK, 5);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  auto* d = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(0, states));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->lblCRC->text(), QStringLiteral("5"));
  using KDB_Circuits::PCMCircuitTypeEnum;
  using KDB_Circuits::PCMFrameFormatEnum;
  const struct {
    PCMCircuitTypeEnum type;
    PCMFrameFormatEnum frame;
    const char* crc;
  } cases[] = {{PCMCircuitTypeEnum::T1, PCMFrameFormatEnum::D4_SF, "N/A"},
               {PCMCircuitTypeEnum::T1, PCMFrameFormatEnum::ESF, "5"},
               {PCMCircuitTypeEnum::E1, PCMFrameFormatEnum::FRAME2, "N/A"},
               {PCMCircuitTypeEnum::E1, PCMFrameFormatEnum::FRAME16CRC, "5"},
               {PCMCircuitTypeEnum::E1, PCMFrameFormatEnum::FRAME16, "N/A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.frame));
    dialplanroute::StorePSTNElsewhere<TPCMAdapter>([&](TPCMAdapter& other) {
      other.pcm_config(-1)->circuitType = c.type;
      other.pcms(0)->frameFormat = c.frame;
    });
    // The circuits module reloads and tells the windows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->lblCRC->text() == QLatin1String(c.crc); }, 10000))
        << d->lblCRC->text().toStdString();
  }
}

// After a reconnection a detail window polls at once and closes when its socket no longer
// reports a state; one whose socket still does stays.
TEST_F(CircuitStatusWindow, DetailWindowsOfVanishedSocketsCloseOnReconnection) {
  report(LS_OK, 5);
  TCircuitsStateManager states;
  TCircuitsStateManager::Poll();
  QPointer<TCircuitDetailsWindow> pcm(ShowPCMSocketDetailsForm(0, states));
  QPointer<TCircuitDetailsWindow> bri(ShowBRISocketDetailsForm(0, states));
  ASSERT_TRUE(pcm && bri);
  // Meanwhile the system stops reporting PCM circuit 1; BRI circuit 1 is still active.
  PstnStatesToUi s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  BriStateRecord r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.briNo = 0;
  r.l1Status = LAYER1_ACTIVATED;
  s.clusterPstnStates.briStates = {1, &r};
  system.sim->system_store().set_record("pstn_states", xdr_PstnStatesToUi, &s);
  NotifyAllForms(VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pcm.isNull();
  }, 5000)) << "the PCM circuit reports no state";
  ASSERT_FALSE(bri.isNull());
  EXPECT_TRUE(bri->isVisible());
}

// The legend's "Audio" group follows the model's 3.5 mm audio jack (VelmHeron and VelmFinch have
// one, VelmKite has none); its "Legend" caption bar spans the samples' panel, which is narrower
// without the group.
TEST(CircuitStatusLegend, TheAudioGroupFollowsTheModelsJack) {
  const struct {
    int type;
    bool audio;
  } cases[] = {{1, true}, {7, false}, {9, true}};
  int widthWith = 0, widthWithout = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Velmsim_Options o;
    o.address = (127u << 24) | 211u;
    o.admin_password = kCsPassword;
    o.system_type = c.type;
    Sim_Fixture system(o);
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.211"), QLatin1String(kCsPassword)));
    struct Logout {
      ~Logout() {
        FreePSTNConfigModule();
        disconnect_from_velm();
        FreeGlobalClasses();
      }
    } logout;
    auto* w = qobject_cast<TfrmCircuitStatusVelmHeron*>(TWindowRegistry::Create(QStringLiteral("TfrmCircuitStatusVelmHeron"), nullptr));
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TfrmCircuitStatusVelmHeron> owned(w);
    w->show();
    QTest::mouseClick(w->btnLegend, Qt::LeftButton);
    QPointer<TfrmCircutStatusLegend> legend = qobject_cast<TfrmCircutStatusLegend*>(w->FLegend.data());
    ASSERT_FALSE(legend.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(legend.data()));
    QStringList texts;
    for (QLabel* l : legend->findChildren<QLabel*>()) texts << l->text();
    EXPECT_EQ(texts.contains(QStringLiteral("Audio")), c.audio);
    EXPECT_EQ(texts.contains(QStringLiteral("Not connected")), c.audio);
    EXPECT_EQ(legend->Caption()->text(), QStringLiteral("Legend"));
    EXPECT_EQ(legend->Caption()->parentWidget(), legend->Panel());
    EXPECT_EQ(legend->Caption()->width(), legend->Panel()->contentsRect().width());
    EXPECT_EQ(legend->minimumSize(), legend->maximumSize()) << "a fixed size";
    (c.audio ? widthWith : widthWithout) = legend->width();
    legend->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_LT(widthWithout, widthWith);
}

TEST(CircuitStatusLegend, HardwareFailureSamplesBlink) {
  TfrmCircutStatusLegend legend(true);
  const QString before = legend.LoopedBack()->styleSheet();
  legend.Tick();
  EXPECT_NE(legend.LoopedBack()->styleSheet(), before);
  EXPECT_TRUE(legend.LoopedBack()->styleSheet().contains(QStringLiteral("black")));
  legend.Tick();
  EXPECT_TRUE(legend.LoopedBack()->styleSheet().contains(QStringLiteral("#FF8000")));
}

}  // namespace

#include "CircuitStatusTest.moc"
