// Circuit status views per hardware model, the board table and the socket marks; the Circuit
// Status window and the PCM, BRI and FXS detail windows against a velmsim system with boards
// (127.0.0.211) whose reported circuit states the tests change; pictures of the views.
#include <gtest/gtest.h>
#include <QTest>
#include <QCoreApplication>

#include "core/ServerRecords.h"

#include "CircuitStatus.h"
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
#include "qtvcl/MdiFrame.h"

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
  const int shown = SuppressedMessages().size();
  pcm->ClearClick();  // this circuit's counters only
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("To reset PCM statistics?"));
  EXPECT_EQ(pcm->lblCRC->text(), QStringLiteral("0"));
  EXPECT_EQ(pcm->lblSlips->text(), QStringLiteral("0"));
  EXPECT_EQ(pcm->lblDlDown->text(), QStringLiteral("0 times"));
  auto* other = qobject_cast<TfrmViewPCMDetails*>(ShowPCMSocketDetailsForm(1, states));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->lblCRC->text(), QStringLiteral("9"));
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
