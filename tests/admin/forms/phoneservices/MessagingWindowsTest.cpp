// The timeouts, e-mail notification, voice-mail usage and limits, external messaging and web chat
// windows offscreen against velmsim (127.0.0.231; the program's set-up is the windows test's):
// edited, applied and read back, their bad inputs and their UI-test wrappers.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "central/CentralTestSupport.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "kdb/modules/ConfigurationModules.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "utc/UTCWrapper.h"

#include "GlobalSettings.h"
#include "ScreenPicture.h"
#include "Timeouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace {

using qtvcl::DialogRunner;
constexpr const char* kMessagingPassword = "Messaging-Windows-Pw1";

class MessagingWindows : public ::testing::Test {
protected:
  void SetUp() override {
    DialogRunner::ClearScript();
    ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
    RegisterConfigurationModules();
    KDB_Settings::SettingsModule().RefreshAll();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DialogRunner::ClearScript();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{central_test::sim_options(0, 231, kMessagingPassword)};
};

// A UI-test request on an open window, as a remote controller sends it.
struct Remote {
  explicit Remote(QWidget* window) : wrapper(WrapperManager()->GetWrapper(window)) {}
  TUTCRequest make(int kind, const char* name, const QString& p2, const QString& p3) {
    TUTCRequest r;
    r.command = kind;
    r.name = name;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    return r;
  }
  int command(const char* name, const QString& p2 = QString()) {
    TUTCRequest r = make(utc_command, name, p2, QString());
    wrapper->SetParams(&r);
    return wrapper->UTCCommand();
  }
  bool set(const char* name, const QString& p2) {
    TUTCRequest r = make(utc_set, name, p2, QString());
    wrapper->SetParams(&r);
    return wrapper->UTCSet();
  }
  QString get(const char* name) {
    TUTCRequest r = make(utc_get, name, QString(), QString());
    wrapper->SetParams(&r);
    return wrapper->UTCGet();
  }
  bool table(int kind, const char* table, const char* column, const QString& text) {
    TUTCRequest r = make(kind, table, QLatin1String(column), text);
    wrapper->SetParams(&r);
    return kind == utc_table_find ? wrapper->UTCTableFind() : wrapper->UTCTableSet();
  }
  std::unique_ptr<TUTCGenericWrapper> wrapper;
};

void comparePicture(QWidget* w, const char* name) {
  screenpicture::Settle(300);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QLatin1String(name));
}

// Stores the timeouts as another administrator would.
void storeTimeouts(int parking, int holdTimeout, int count) {
  auto& m = KDB_Settings::SettingsModule();
  std::unique_ptr<KDB_Settings::TTimeouts> t(m.Clone_timeouts());
  t->parking = parking;
  t->hold->timeout = holdTimeout;
  t->hold->count = count;
  t->no_answer = 30;
  t->no_answer_no_vm = 600;
  t->automatic_ringing = 30;
  t->third_party_ringing = 30;
  TransactionDescription tr = StartTransaction();
  m.QueueForUpdate(tr, {t.get()});
  CommitTransaction();
}

// ---- Timeouts ----------------------------------------------------------------------------------------

TEST_F(MessagingWindows, TimeoutsKeepUneditedRoundedValuesAndStoreTheEdited) {
  storeTimeouts(150, 150, 3);
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Timeouts"));
  EXPECT_EQ(w.edParkedCalls->text(), QStringLiteral("2"));  // whole minutes shown
  EXPECT_EQ(w.velmsedReturn->value(), 2);
  EXPECT_FALSE(w.btnApply->isEnabled());
  w.ed3rdPartyCallTimeout->setText(QStringLiteral("45"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.Apply());
  EXPECT_FALSE(w.btnApply->isEnabled());
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->third_party_ringing, 45);
  EXPECT_EQ(m.timeouts()->parking, 150);       // not edited: not rounded
  EXPECT_EQ(m.timeouts()->hold->timeout, 150);  // the hidden value stays
  EXPECT_EQ(m.timeouts()->hold->count, 3);
  // Edited, the parking minutes are stored.
  w.edParkedCalls->setText(QStringLiteral("3"));
  ASSERT_TRUE(w.Apply());
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->parking, 180);
}

struct ClampCase {
  const char* text;
  int low, high;
  const char* result;
};

TEST(TimeoutsRules, ClampingTable) {
  const ClampCase cases[] = {{"500", 1, 120, "120"}, {"0", 1, 120, "1"},   {"3", 5, 1000, "5"},
                             {"2000", 0, 1000, "1000"}, {"", 5, 1000, ""}, {"77", 5, 1000, "77"}};
  for (const ClampCase& c : cases)
    EXPECT_EQ(TfrmTimeouts::ClampText(QLatin1String(c.text), c.low, c.high), QLatin1String(c.result)) << c.text;
}

TEST_F(MessagingWindows, TimeoutsClampWhileTypingAndOnLeaving) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.edAutomaticCallTimeout->setText(QStringLiteral("500"));
  EXPECT_EQ(w.edAutomaticCallTimeout->text(), QStringLiteral("120"));  // at once
  w.edRingTime->setText(QStringLiteral("3"));
  emit w.edRingTime->editingFinished();
  EXPECT_EQ(w.edRingTime->text(), QStringLiteral("5"));
  w.edRingTimeDisabled->setText(QStringLiteral("2000"));
  emit w.edRingTimeDisabled->editingFinished();
  EXPECT_EQ(w.edRingTimeDisabled->text(), QStringLiteral("1000"));
  w.edParkedCalls->setText(QStringLiteral("0"));
  emit w.edParkedCalls->editingFinished();
  EXPECT_EQ(w.edParkedCalls->text(), QStringLiteral("1"));
  // An empty edit that was changed is refused at Apply and nothing is stored.
  const int before = KDB_Settings::SettingsModule().timeouts()->no_answer;
  w.edRingTime->clear();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_FALSE(w.Apply());
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(KDB_Settings::SettingsModule().timeouts()->no_answer, before);
  EXPECT_TRUE(w.Changed());
}

TEST_F(MessagingWindows, TimeoutsCancelAsksAndReloads) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString before = w.ed3rdPartyCallTimeout->text();
  w.ed3rdPartyCallTimeout->setText(QStringLiteral("44"));
  DialogRunner::PushAnswer(QMessageBox::No);
  w.CloseCancelClick();
  EXPECT_EQ(w.ed3rdPartyCallTimeout->text(), QStringLiteral("44"));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.CloseCancelClick();
  EXPECT_EQ(w.ed3rdPartyCallTimeout->text(), before);
  EXPECT_FALSE(w.Changed());
}

TEST_F(MessagingWindows, TimeoutsWrapperSetsAppliesAndReadsBack) {
  auto* w = new TfrmTimeouts;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  Remote r(w);
  ASSERT_TRUE(r.wrapper);
  EXPECT_TRUE(r.set("DefaultTimeout", QStringLiteral("3")));
  EXPECT_EQ(r.get("DefaultTimeout"), QStringLiteral("5"));  // clamped on leaving
  EXPECT_TRUE(r.set("ParkedCalls", QStringLiteral("4")));
  EXPECT_TRUE(r.set("AutomaticCallsTimeout", QStringLiteral("90")));
  EXPECT_FALSE(r.set("Nothing", QStringLiteral("1")));
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(w->Changed());
  delete w;
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->no_answer, 5);
  EXPECT_EQ(m.timeouts()->parking, 240);
  EXPECT_EQ(m.timeouts()->automatic_ringing, 90);
}

TEST_F(MessagingWindows, TimeoutsPicture) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(440, 420);
  w.show();
  comparePicture(&w, "timeouts");
}

}  // namespace
