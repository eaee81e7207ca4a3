// The clock-source window against velmsim (127.0.0.243): the BRI and PCM circuits in one tree,
// edits through the UI-test operations stored in one transaction and read back, range errors
// listed and blocking Apply, Cancel without a question, rights that hide or lock a kind, and a
// reload of one kind keeping the other's edits; the grid edited with the mouse and keys.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ClockSourceForm.h"
#include "GridInput.h"
#include "ScreenPicture.h"
#include "WaitFor.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "kdb/KDBUtils.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "common/AdminGlyphs.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/GlobalCircuits.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kClockPassword = "Clock-Source-Pw-243";

struct ClockRequest {
  explicit ClockRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  bool Set(const QString& cell, const QString& value) { return (*this)("Set", cell, value)->UTCTableSet(); }
  QString Get(const QString& cell) { return (*this)("Get", cell)->UTCTableGet(); }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

QStringList Ids(TfrmClockSource& w) {
  QStringList out;
  for (int r = 0; r < w.pvgClock->DataRowCount(); ++r) out << TUTCGenericWrapper::PvGridGetText(w.pvgClock, 0, r);
  return out;
}

class ClockSource : public ::testing::Test {
protected:
  void SetUp() override {
    KDB_Circuits::RegisterCircuitsClasses();  // the program registers them at start-up
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.243"), QLatin1String(kClockPassword)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    KDB_Circuits::CircuitsModule().RefreshAll();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  static Velmsim_Options Seeded() {
    Velmsim_Options o = sim_options(0, 243, kClockPassword);
    o.seed_pstn = true;
    return o;
  }
  Sim_Fixture system{Seeded()};
};

TEST_F(ClockSource, EditsAreCheckedStoredAndReadBack) {
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmClockSource")));
  TfrmClockSource w;
  w.resize(480, 360);
  w.show();
  ClockRequest q(&w);
  EXPECT_EQ(Ids(w), (QStringList{"BRI", "1", "2", "3", "4", "PCM", "1", "2"}));
  EXPECT_EQ(q.Get(QStringLiteral("PCM 1|Facility")), QStringLiteral("PSTN"));
  EXPECT_EQ(q.Get(QStringLiteral("PCM 2|Facility")), QString());  // no voice group
  EXPECT_EQ(q.Get(QStringLiteral("BRI 2|Facility")), QStringLiteral("PSTN"));
  EXPECT_EQ(q.Get(QStringLiteral("PCM 1|Enabled")), QStringLiteral("true"));
  EXPECT_EQ(q.Get(QStringLiteral("PCM 2|Priority")), QStringLiteral("2"));
  EXPECT_FALSE(w.dpBottom->btApply()->isEnabled());
  // Root rows are never edited.
  EXPECT_FALSE(q.Set(QStringLiteral("PCM 9|Enabled"), QStringLiteral("true")));

  ASSERT_TRUE(q.Set(QStringLiteral("BRI 3|Enabled"), QStringLiteral("true")));
  ASSERT_TRUE(q.Set(QStringLiteral("BRI 3|Priority"), QStringLiteral("10")));
  ASSERT_TRUE(q.Set(QStringLiteral("PCM 2|Priority"), QStringLiteral("5000")));
  ASSERT_TRUE(q.Set(QStringLiteral("BRI 4|Priority"), QStringLiteral("1001")));
  EXPECT_TRUE(w.Changed());
  EXPECT_TRUE(w.HasConflicts());
  EXPECT_FALSE(w.dpBottom->btApply()->isEnabled());
  // Whatever blocks Apply is listed: the BRI copy's errors first, then the PCM copy's.
  EXPECT_TRUE(w.BRI()->HasErrors());
  EXPECT_TRUE(w.PCM()->HasErrors());
  ASSERT_EQ(w.elConflicts->Items().Count(), 2);
  EXPECT_TRUE(w.elConflicts->isVisible());
  EXPECT_EQ(w.elConflicts->Items().Strings(0), QStringLiteral("BRI 4: priority must be within 0-1000"));
  EXPECT_EQ(w.elConflicts->Items().Strings(1), QStringLiteral("PCM 2: priority must be within 0-1000"));
  EXPECT_EQ(w.elConflicts->GetGlyphIndex(0), int(cgkError));
  EXPECT_EQ(w.elConflicts->GetGlyphIndex(1), int(cgkError));
  ASSERT_TRUE(q.Set(QStringLiteral("BRI 4|Priority"), QStringLiteral("0")));
  EXPECT_FALSE(w.BRI()->HasErrors());
  ASSERT_EQ(w.elConflicts->Items().Count(), 1);
  ASSERT_TRUE(q.Set(QStringLiteral("PCM 2|Priority"), QStringLiteral("1000")));
  EXPECT_FALSE(w.HasConflicts());
  EXPECT_FALSE(w.elConflicts->isVisible());
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ClockSource"));
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  // The system's change notice reloads the module and tells the window.
  KDB_Circuits::CircuitsModule().RefreshAll();
  qtvcl::MessageBus::Send(&w, 2320);
  qtvcl::MessageBus::Send(&w, 2257);
  EXPECT_FALSE(w.Changed());

  const KDB_Circuits::TBRIConfiguration* bri = KDB_Circuits::CircuitsModule().bri();
  const KDB_Circuits::TPCMConfiguration* pcm = KDB_Circuits::CircuitsModule().PCM();
  ASSERT_TRUE(bri && pcm);
  EXPECT_TRUE(bri->circuit->GetItem(2)->clock->enabled);
  EXPECT_EQ(bri->circuit->GetItem(2)->clock->priority, 10);
  EXPECT_FALSE(bri->circuit->GetItem(1)->clock->enabled);
  EXPECT_EQ(pcm->pcms()->GetItem(1)->clock->priority, 1000);
  EXPECT_EQ(pcm->pcms()->GetItem(0)->clock->priority, 1);
}

TEST_F(ClockSource, RightsHideOrLockAKind) {
  // PCM viewed only, BRI not at all.
  Globals().CurrLogUsrAdminProfile.Rights[13] = aatView;
  Globals().CurrLogUsrAdminProfile.Rights[35] = aatNo;
  TfrmClockSource w;
  ClockRequest q(&w);
  EXPECT_EQ(Ids(w), (QStringList{"PCM", "1", "2"}));
  EXPECT_FALSE(q.Set(QStringLiteral("PCM 1|Priority"), QStringLiteral("7")));
  EXPECT_FALSE(w.Changed());
  // Another administrator: the rows are recounted under the new rights.
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  qtvcl::MessageBus::Send(&w, 2321);
  EXPECT_EQ(Ids(w).size(), 8);
  EXPECT_TRUE(q.Set(QStringLiteral("PCM 1|Priority"), QStringLiteral("7")));
}

TEST_F(ClockSource, AReloadOfOneKindKeepsTheOthersEdits) {
  TfrmClockSource w;
  w.show();
  ClockRequest q(&w);
  ASSERT_TRUE(q.Set(QStringLiteral("BRI 1|Priority"), QStringLiteral("44")));
  ASSERT_TRUE(q.Set(QStringLiteral("PCM 1|Priority"), QStringLiteral("55")));
  qtvcl::MessageBus::Send(&w, 2320);  // the BRI configuration was reloaded
  EXPECT_EQ(q.Get(QStringLiteral("BRI 1|Priority")), QStringLiteral("0"));
  EXPECT_EQ(q.Get(QStringLiteral("PCM 1|Priority")), QStringLiteral("55"));
  EXPECT_TRUE(w.Changed());
  // Cancel reloads both kinds at once, without a question.
  const auto asked = SuppressedMessages().size();
  EXPECT_EQ(w.dpBottom->btClose()->text(), QStringLiteral("&Cancel"));
  QTest::mouseClick(w.dpBottom->btClose(), Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().size(), asked);
  EXPECT_EQ(q.Get(QStringLiteral("PCM 1|Priority")), QStringLiteral("1"));
  EXPECT_FALSE(w.Changed());
  EXPECT_FALSE(w.dpBottom->btApply()->isEnabled());
  EXPECT_EQ(w.dpBottom->btClose()->text(), QStringLiteral("&Close"));
}

// The bottom panel: "&Close" while nothing changed, which closes the window; "&Cancel" after an
// edit; Help beside them.
TEST_F(ClockSource, TheSecondButtonClosesOrCancels) {
  auto* w = new TfrmClockSource;
  QPointer<TfrmClockSource> alive(w);
  w->show();
  ClockRequest q(w);
  EXPECT_EQ(w->dpBottom->btClose()->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(w->dpBottom->btHelp()->isVisibleTo(w));
  EXPECT_EQ(q("Cancel")->UTCCommand(), -1);  // nothing to cancel
  ASSERT_TRUE(q.Set(QStringLiteral("PCM 1|Priority"), QStringLiteral("9")));
  EXPECT_EQ(w->dpBottom->btClose()->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(q("Close")->UTCCommand(), -1);  // changed: Close would lose the edit
  QTest::mouseClick(w->dpBottom->btClose(), Qt::LeftButton);
  EXPECT_FALSE(w->Changed());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(q.Get(QStringLiteral("PCM 1|Priority")), QStringLiteral("1"));
  QTest::mouseClick(w->dpBottom->btClose(), Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(wait_for([&] { return alive.isNull(); }));
  delete alive.data();
}

// Through the grid as a user edits it: a click on the Enabled box turns it on, the priority is
// typed into the spin edit and taken with Enter, and "&Apply" clicked stores both.
TEST_F(ClockSource, TheGridIsEditedByMouseAndKeys) {
  // As the program does: a committed transaction reloads the modules it changed.
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
  struct Unhook {
    ~Unhook() { SetCommitRefresh(nullptr); }
  } unhook;
  TfrmClockSource w;
  w.resize(480, 360);
  w.show();
  VelmGrid::TVedavoGrid* g = w.pvgClock;
  const VelmGrid::TRowData bri3 = VelmGrid::TVedavoGridMediator::IntToRowData((int(ckBRI) << 16) | 2, -1);
  ASSERT_FALSE(KDB_Circuits::CircuitsModule().bri()->circuit->GetItem(2)->clock->enabled);
  grid_input::Click(g, 2, bri3);
  EXPECT_TRUE(w.BRI()->circuit->GetItem(2)->clock->enabled);
  EXPECT_TRUE(w.dpBottom->btApply()->isEnabled());
  EXPECT_EQ(w.dpBottom->btClose()->text(), QStringLiteral("&Cancel"));

  grid_input::Click(g, 3, bri3);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(w.velmsePriority->isVisible());
  EXPECT_EQ(w.velmsePriority->maximum(), 1000);
  w.velmsePriority->selectAll();
  QTest::keyClicks(w.velmsePriority, QStringLiteral("12"));
  QTest::keyClick(w.velmsePriority, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(w.BRI()->circuit->GetItem(2)->clock->priority, 12);

  QTest::mouseClick(w.dpBottom->btApply(), Qt::LeftButton);
  EXPECT_FALSE(w.Changed());
  EXPECT_FALSE(w.dpBottom->btApply()->isEnabled());
  KDB_Circuits::CircuitsModule().RefreshAll();
  const KDB_Circuits::TBRIConfiguration* bri = KDB_Circuits::CircuitsModule().bri();
  ASSERT_TRUE(bri);
  EXPECT_TRUE(bri->circuit->GetItem(2)->clock->enabled);
  EXPECT_EQ(bri->circuit->GetItem(2)->clock->priority, 12);
}

// The system refuses the circuits' commit: the error is shown, the window keeps the edit and its
// changed state, "&Apply" stays enabled and the system keeps what it held.
TEST_F(ClockSource, ARefusedApplyKeepsTheEdit) {
  TfrmClockSource w;
  w.resize(480, 360);
  w.show();
  VelmGrid::TVedavoGrid* g = w.pvgClock;
  const VelmGrid::TRowData bri3 = VelmGrid::TVedavoGridMediator::IntToRowData((int(ckBRI) << 16) | 2, -1);
  ASSERT_FALSE(KDB_Circuits::CircuitsModule().bri()->circuit->GetItem(2)->clock->enabled);
  grid_input::Click(g, 2, bri3);
  ASSERT_TRUE(w.BRI()->circuit->GetItem(2)->clock->enabled);
  ASSERT_TRUE(w.dpBottom->btApply()->isEnabled());
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.dpBottom->btApply(), Qt::LeftButton);
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(w.Changed());
  EXPECT_TRUE(w.BRI()->circuit->GetItem(2)->clock->enabled);
  EXPECT_TRUE(w.dpBottom->btApply()->isEnabled());
  EXPECT_EQ(w.dpBottom->btClose()->text(), QStringLiteral("&Cancel"));
  KDB_Circuits::CircuitsModule().RefreshAll();
  EXPECT_FALSE(KDB_Circuits::CircuitsModule().bri()->circuit->GetItem(2)->clock->enabled);
}

}  // namespace
