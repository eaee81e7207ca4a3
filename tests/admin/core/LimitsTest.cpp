// Hardware capacity limits: the checks and their overflow messages against limits a velmsim
// system sets per model, the cached values, the message layout of the limits window and the
// stored-configuration check that opens it.
#include <gtest/gtest.h>

#include "common/FormUtils.h"
#include "qtvcl/MdiFrame.h"

#include <QMdiArea>
#include "core/Limits.h"
#include "core/Login.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Limits-Test-Pw1";

TEST(LimitTexts, LinesAreCutAtCarriageReturns) {
  struct Case {
    const char* text;
    QStringList lines;
  };
  // A break at the very end still opens a last, empty line, and the empty text gives one empty
  // line rather than none. Two breaks in a row keep the blank line between them.
  const Case cases[] = {
      {"one", {QStringLiteral("one")}},
      {"one\r\ntwo", {QStringLiteral("one"), QStringLiteral("two")}},
      {"one\r\n", {QStringLiteral("one"), QString()}},
      {"", {QString()}},
      {"a\r\n\r\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
  };
  for (const Case& c : cases) EXPECT_EQ(String2Strings(QLatin1String(c.text)), c.lines) << c.text;
}

TEST(LimitTexts, OverflowMessages) {
  EXPECT_EQ(TLimitChecker::CreateLimitOverflowMessage(lrOk, QStringLiteral("locations"), 1, ctApplySettings), QString());
  // The count appears twice in the text for ctApplySettings, once in the advice and once in the
  // closing sentence. With ctStartup, checked below, the closing sentence is a different one.
  EXPECT_EQ(TLimitChecker::CreateLimitOverflowMessage(lrHardware, QStringLiteral("locations"), 1, ctApplySettings),
            QStringLiteral("The current number of locations exceeds the hardware capacities of your system.\r\n"
                           "You have to make this system a part of a cluster or delete 1 locations to make your "
                           "configuration consistent.\r\nYou should delete 1 locations to apply settings."));
  EXPECT_TRUE(TLimitChecker::CreateLimitOverflowMessage(lrHardware, QStringLiteral("devices"), 3, ctStartup)
                  .endsWith(QStringLiteral("\r\nUntil you do, 3 random devices will be ignored by the system.")));
}

class LimitsOnSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((172u << 8) | 3u);
    o.admin_password = kPassword;
    // The limits below are stored per model number, so those under 1 count for this system. The 50
    // under model 3 would let the failing counts of 6 and 9 pass if it were picked up.
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_System_Store& s = system->sim->system_store();
    s.set_hardware_limit(1, "DM_LocationsLimit", 5);
    s.set_hardware_limit(3, "DM_LocationsLimit", 50);  // another model's limit
    s.set_hardware_limit(1, "ManagedDeviceLimit", 0);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    // The connection goes first, while the system it talks to still runs.
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(LimitsOnSystem, CountsAgainstTheModelsLimits) {
  TLimitChecker& c = TLimitChecker::GetInstance();
  // Filled beforehand so that the passing check has to clear it, not merely leave it alone.
  QString msg = QStringLiteral("stale");
  EXPECT_TRUE(c.CheckLocationLimit(5, &msg, ctApplySettings));  // equal is within
  EXPECT_TRUE(msg.isEmpty());
  EXPECT_FALSE(c.CheckLocationLimit(6, &msg, ctApplySettings));
  EXPECT_EQ(msg.count(QStringLiteral("delete 1 locations")), 2);
  EXPECT_FALSE(c.CheckLocationLimit(9, nullptr, ctStartup));
  EXPECT_FALSE(c.CheckManagedDevicesLimit(1, &msg, ctStartup));
  EXPECT_TRUE(msg.contains(QStringLiteral("Until you do, 1 random devices")));
  // A limit the model does not have lets any count pass.
  for (int count : {0, 100000, -5}) EXPECT_TRUE(c.CheckSIPServerLimits(count, &msg, ctApplySettings)) << count;
  // The value goes in as a count and comes back as the excess on overflow: 8 against 5 gives 3.
  // Within the limit, as with 4 below, it is left unchanged.
  int value = 8;
  EXPECT_EQ(c.CheckHardwareCeil(QStringLiteral("DM_LocationsLimit"), value), lrHardware);
  EXPECT_EQ(value, 3);
  value = 4;
  EXPECT_EQ(c.CheckHardwareCeil(QStringLiteral("DM_LocationsLimit"), value), lrOk);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(c.GetMusicStorageSize(), -1);
  system->sim->system_store().set_hardware_limit(1, "TotalMusicOnHoldSizeLimit", 4096);
  EXPECT_EQ(c.GetMusicStorageSize(), 4096);  // asked on every call
}

TEST_F(LimitsOnSystem, TwoValuesAreAskedUntilTheyAreKnown) {
  TLimitChecker& c = TLimitChecker::GetInstance();
  // The checker is one shared instance. The wrapper counts the questions and passes them on, and
  // it must be taken out again at the end because it refers to asked, a local of this test.
  const auto real = c.ReadLimit;
  QStringList asked;
  c.ReadLimit = [&](const QString& name, int d) {
    asked << name;
    return real(name, d);
  };
  system->sim->system_store().set_hardware_limit(1, "SipMaxSessions", 0);
  // The counts below need a checker that has not yet seen a positive session limit in this
  // process, because such a value is kept in the shared instance.
  EXPECT_EQ(c.GetSipMaxSessions(), 0);
  EXPECT_EQ(c.GetSipMaxSessions(), 0);
  EXPECT_EQ(asked.count(QStringLiteral("SipMaxSessions")), 2);  // 0: asked again
  system->sim->system_store().set_hardware_limit(1, "SipMaxSessions", 40);
  EXPECT_EQ(c.GetSipMaxSessions(), 40);
  system->sim->system_store().set_hardware_limit(1, "SipMaxSessions", 80);
  EXPECT_EQ(c.GetSipMaxSessions(), 40);  // kept for the program's life
  EXPECT_EQ(asked.count(QStringLiteral("SipMaxSessions")), 3);
  EXPECT_EQ(c.GetParkMaxLinesTotal(), -1);
  EXPECT_EQ(c.GetParkMaxLinesTotal(), -1);
  EXPECT_EQ(asked.count(QStringLiteral("PARK.MaxLinesTotal")), 1);  // -1 is an answer
  c.ReadLimit = real;
}

TEST_F(LimitsOnSystem, StoredConfigurationOverflowsOpenTheWindow) {
  QMdiArea area;
  qtvcl::MdiFrame::SetFrame(&area);
  TLimitChecker& c = TLimitChecker::GetInstance();
  const auto saved = c.FCheckers;
  c.FCheckers = {[] { return QString(); }};
  c.CheckLimits();
  EXPECT_EQ(FindMDI<TfrmLimits>(), nullptr);  // all well: no window
  // The empty answer adds no message. The rows are the two lines A and B plus a separator, then C
  // plus its own separator: 3 + 2 = 5.
  c.FCheckers = {[] { return QString(); }, [] { return QStringLiteral("A\r\nB"); }, [] { return QStringLiteral("C"); }};
  c.CheckLimits();
  TfrmLimits* w = FindMDI<TfrmLimits>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Mediator()->Messages().size(), 2u);
  c.CheckLimits();  // the open window is cleared and reused
  EXPECT_EQ(FindMDI<TfrmLimits>(), w);
  EXPECT_EQ(w->Mediator()->Messages().size(), 2u);
  EXPECT_EQ(w->pvgList->RowCount, 5);
  // The configuration's own check: no ITSP beyond a limit of its model.
  c.FCheckers = saved;
  ASSERT_EQ(c.FCheckers.size(), 1u);
  EXPECT_EQ(c.FCheckers[0](), QString());
  area.closeAllSubWindows();
  // Closed windows may still wait for their deferred deletion; it is carried out here, while the
  // area and the frame setting exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qtvcl::MdiFrame::SetFrame(nullptr);
}

TEST(LimitsWindow, MessagesTakeTheirLinesAndASeparator) {
  TfrmLimits w;
  w.resize(400, 300);
  w.show();
  TMessagesMediator* m = w.Mediator();
  m->AddMessage(QStringLiteral("one\r\ntwo\r\nthree"));
  // Three lines and a separator make 4 rows, and the next message adds 2. Rows 0 to 2 belong to
  // message 0, row 3 separates, row 4 is message 1, row 5 its separator, and row 6 lies past the
  // end.
  EXPECT_EQ(w.pvgList->RowCount, 4);
  m->AddMessage(QStringLiteral("four"));
  EXPECT_EQ(w.pvgList->RowCount, 6);
  int message = -1, line = -1;
  EXPECT_TRUE(m->LineOfRow(0, message, line));
  EXPECT_EQ(line, 0);  // the glyph's row
  EXPECT_TRUE(m->LineOfRow(2, message, line));
  EXPECT_EQ(line, 2);
  EXPECT_FALSE(m->LineOfRow(3, message, line));  // separator
  EXPECT_TRUE(m->LineOfRow(4, message, line));
  EXPECT_EQ(message, 1);
  EXPECT_EQ(line, 0);
  EXPECT_FALSE(m->LineOfRow(6, message, line));
  EXPECT_TRUE(w.sbHorz->isHidden());

  m->AddMessage(QString(200, QLatin1Char('W')));
  ASSERT_FALSE(w.sbHorz->isHidden());
  const int overflow = m->MaxWidth() + 2 - w.pvgList->ColWidths[1];
  // Rounded up to steps of 32: an overflow of 33 gives (33 + 31) / 32 = 2, so the last step
  // reaches the end of the text.
  EXPECT_EQ(w.sbHorz->maximum(), (overflow + 31) / 32);
  EXPECT_TRUE(m->Key(Qt::Key_Right));
  EXPECT_EQ(w.sbHorz->value(), 1);
  EXPECT_FALSE(m->Key(Qt::Key_Down));
  w.resize(m->MaxWidth() + w.pvgList->ColWidths[0] + 80, 300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.sbHorz->isHidden());
  m->ClearMessages();
  EXPECT_EQ(w.pvgList->RowCount, 0);
  EXPECT_EQ(m->MaxWidth(), 0);
}

}  // namespace
