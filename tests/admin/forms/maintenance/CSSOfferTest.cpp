// The customer support server's offer and contact dialogs against velmsim (127.0.0.249): the
// start-up and menu modes, connect with contact data required, skip, remind and reject.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>

#include "CSSOffer.h"
#include "HelpProbe.h"
#include "ScreenPicture.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "forms/settings/FrameCSSContactInfo.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"

#include <memory>

// Runs the offer dialog, the contact dialog and the main window's support command against a
// simulated system that SetUp starts afresh and logs in to for each test. Control() works in both
// directions: a test first sets a condition such as cs_info_required, then acts on a dialog, then
// reads the counts and last arguments the simulator recorded. Where a dialog or command would open
// a further window, the test puts a lambda in its hook, so it decides the answer and counts the
// questions.
void InstallLibrarySystemControllerCalls();

namespace {

// Given both to the simulator as its admin password and to CoreLogin, so the two stay equal and
// the login in SetUp can succeed.
constexpr const char* kCssPassword = "CSSOffer-Test-Pw1";

class CSSOffer : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(249u);
    o.admin_password = kCssPassword;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.249"), QStringLiteral("admin"), QLatin1String(kCssPassword)));
  }
  // Runs even when the login assertion in SetUp has failed. The connection is dropped first, while
  // the simulator at its other end still exists.
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  // The reference points into the fixture's simulator, so it is usable from the end of SetUp until
  // system.reset() in TearDown.
  Sim_Control& Control() { return system->sim->control(); }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(CSSOffer, ModesShowTheirButtons) {
  TCSSOfferForm f;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Customer Support Server"));
  // The carriage return between the sentences is a line break.
  EXPECT_EQ(f.stInfo1->text(), QStringLiteral("You may connect your Velm system to the Customer Support Server.\nThis "
                                              "connection will be used solely to monitor and  resolve possible issues "
                                              "related to your system."));
  EXPECT_EQ(f.stInfo1->textFormat(), Qt::PlainText);
  EXPECT_TRUE(f.IsStartUp());
  // The form is never shown in this test, so isVisible() would be false for every child.
  // isHidden() looks at the child's own state and can tell the two modes apart.
  EXPECT_FALSE(f.cbDontShowAgain->isHidden());
  EXPECT_FALSE(f.btnRemind->isHidden());
  EXPECT_FALSE(f.stInfo3->isHidden());
  EXPECT_TRUE(f.btnEditInfo->isHidden());
  // Taken in start-up mode, before the same form is switched to menu mode, where three widgets go
  // and one comes. The form must then be lower than this.
  const int tall = f.height();
  f.SetIsStartUp(false);
  EXPECT_TRUE(f.cbDontShowAgain->isHidden());
  EXPECT_TRUE(f.btnRemind->isHidden());
  EXPECT_TRUE(f.stInfo3->isHidden());
  EXPECT_FALSE(f.btnEditInfo->isHidden());
  EXPECT_LT(f.height(), tall);
  EXPECT_TRUE(f.btnConnect->isDefault());
  EXPECT_EQ(f.btnRemind->toolTip(), QStringLiteral("Pop up this window in a week from this moment"));
}

TEST_F(CSSOffer, ConnectWithContactDataRequired) {
  Control().set_number("cs_info_required", 1);
  TCSSOfferForm f;
  int asked = 0;
  int answer = mrCancel;
  // Replaces the contact dialog. It captures answer by reference, so the assignment to mrOk
  // further down changes what the next click gets without setting the hook again.
  f.ContactInfo = [&](QWidget*, bool showSkip) {
    ++asked;
    EXPECT_TRUE(showSkip);
    return answer;
  };
  f.show();
  f.btnConnect->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.isVisible());  // the contact dialog was cancelled: the offer stays
  answer = mrOk;
  f.btnConnect->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), int(QDialog::Accepted));
  // Without the requirement nothing is asked.
  Control().set_number("cs_info_required", 0);
  TCSSOfferForm g;
  g.ContactInfo = [&](QWidget*, bool) {
    ++asked;
    return int(mrOk);
  };
  g.show();
  g.btnConnect->click();
  // The counter is shared by both forms: one question for the cancelled click, one for the
  // confirmed click. A question from g would have made it 3.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(g.result(), int(QDialog::Accepted));
}

TEST_F(CSSOffer, RemindRejectAndEscape) {
  // A rejection is recorded for one combination only: start-up mode, box checked, Cancel. Escape
  // in the same state, or Cancel in menu mode, closes the form with the same result but records
  // nothing.
  struct Case {
    const char* name;
    bool startUp, dontShow;
    int how;  // 0 remind, 1 cancel, 2 escape
    const char* event;
  } cases[] = {
      {"remind later", true, false, 0, "cs_connection_postponed"},
      {"cancel, shown again", true, false, 1, ""},
      {"cancel, don't show again", true, true, 1, "cs_connection_rejected"},
      {"escape, don't show again", true, true, 2, ""},
      {"menu cancel with the box checked", false, true, 1, ""},
  };
  for (const Case& c : cases) {
    // All cases share one simulator and its counts add up, so each case compares differences.
    // After "remind later" the postponed count is already 1, and a check for an absolute 0 would
    // fail in the next case.
    const auto before = std::pair{Control().count("cs_connection_postponed"), Control().count("cs_connection_rejected")};
    TCSSOfferForm f;
    f.SetIsStartUp(c.startUp);
    f.cbDontShowAgain->setChecked(c.dontShow);
    f.show();
    if (c.how == 0) f.btnRemind->click();
    if (c.how == 1) f.btnCancel->click();
    if (c.how == 2) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // sendEvent delivers the key before it returns, so the form's state can be checked at once
      // without running the event loop.
      QApplication::sendEvent(&f, &esc);
    }
    EXPECT_FALSE(f.isVisible()) << c.name;
    EXPECT_EQ(f.result(), int(QDialog::Rejected)) << c.name;
    const auto after = std::pair{Control().count("cs_connection_postponed"), Control().count("cs_connection_rejected")};
    const std::string ev = c.event;
    EXPECT_EQ(after.first - before.first, ev == "cs_connection_postponed" ? 1 : 0) << c.name;
    EXPECT_EQ(after.second - before.second, ev == "cs_connection_rejected" ? 1 : 0) << c.name;
    // The recorded argument agrees with the week promised by the Remind button's tool tip.
    if (ev == "cs_connection_postponed") EXPECT_EQ(Control().last("cs_connection_postponed"), "7");
  }
}

TEST_F(CSSOffer, ContactDialogSavesOrSkips) {
  Control().set_number("cs_info_required", 1);
  {
    TCSSContactInfoForm d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Contact Information"));
    // The dialog is built directly here and not through the offer, which passes showSkip, so the
    // test shows the button itself.
    d.btnSkip->show();
    d.show();
    d.btnSkip->click();
    // Skip ends with the same result as OK, so the result alone does not tell a caller whether
    // data were entered. Only the recorded postponement does.
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(Control().last("cs_info_postponed"), "7");
  }
  {
    TCSSContactInfoForm d;
    d.show();
    const char* values[9] = {"Vedavo Ltd", "Ana", "Kern", "Admin", "+1 555 0100", "+1 555 0101", "+1 555 0102",
                             "ana@example.com", ""};
    // The values go in by index, so their order must follow that of Edits. The checks at the end
    // depend on 0 being the company and 7 the e-mail address; the ninth value is left empty on
    // purpose.
    for (int i = 0; i < 9; ++i) d.CSSContactInfoFrame->Edits[size_t(i)]->setText(QLatin1String(values[i]));
    d.btnOK->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_FALSE(d.btnOK->isEnabled());
  }
  TCSSContactInfoForm again;  // the stored data come back
  EXPECT_EQ(again.CSSContactInfoFrame->Edits[0]->text(), QStringLiteral("Vedavo Ltd"));
  EXPECT_EQ(again.CSSContactInfoFrame->Edits[7]->text(), QStringLiteral("ana@example.com"));
}

// Help in either dialog asks the main window for the support topic, context 300.
TEST_F(CSSOffer, HelpAsksForTheSupportTopic) {
  HelpProbe main;  // made before the dialogs, as the program's main window is
  TCSSOfferForm offer;
  offer.show();
  QTest::mouseClick(offer.btnHelp, Qt::LeftButton);
  // Asserted, not just expected, because last() must not be called on an empty list. The exact
  // size also shows that one click makes one request; the second dialog then has to bring it to 2.
  ASSERT_TRUE(WaitUntil([&] { return main.requested.size() == 1; }));
  EXPECT_EQ(main.requested.last(), 300);
  EXPECT_TRUE(offer.isVisible());
  TCSSContactInfoForm contact;
  contact.show();
  QTest::mouseClick(contact.btnHelp, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return main.requested.size() == 2; }));
  EXPECT_EQ(main.requested.last(), 300);
  EXPECT_TRUE(contact.isVisible());
}

TEST_F(CSSOffer, TheSupportMenuConnectsOrDisconnects) {
  Globals().VelmConnected = true;
  Globals().optTechSupport = QStringLiteral("support.example");
  int offers = 0;
  bool accept = false;
  // This hook is global and holds references to the local offers and accept. It is therefore taken
  // out again at the end of the test, before those variables go out of scope.
  MainFormServices().ShowCSSConnectOfferFromMenu = [&](QWidget*) {
    ++offers;
    return accept;
  };
  {
    TMainForm form;
    QAction* a = form.Action(QStringLiteral("aCustomerService"));
    ASSERT_NE(a, nullptr);
    a->trigger();  // refused: nothing is connected
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(Control().count("cs_connect"), 0);
    accept = true;
    a->trigger();
    EXPECT_EQ(offers, 2);
    // The last word is the optTechSupport value set above, so this shows that the command takes
    // the server from the global options.
    EXPECT_EQ(Control().last("cs_connect"), "-1 support.example");
    EXPECT_TRUE(a->isChecked());
    a->trigger();  // connected: the menu disconnects without asking
    EXPECT_EQ(offers, 2);
    EXPECT_EQ(Control().count("cs_disconnect"), 1);
    EXPECT_FALSE(a->isChecked());
  }
  MainFormServices().ShowCSSConnectOfferFromMenu = nullptr;
  Globals().optTechSupport.clear();
}

TEST_F(CSSOffer, Pictures) {
  TCSSOfferForm f;
  f.show();
  // Width is fixed and height is left as the form has it, so the picture has a known width to be
  // compared with the stored one.
  f.resize(520, f.height());
  screenpicture::Settle(150);
  screenpicture::Compare(f.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("css-offer"));
  TCSSContactInfoForm d;
  d.btnSkip->show();
  d.show();
  d.resize(480, 460);
  screenpicture::Settle(150);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("css-contact-info"));
}

}  // namespace
