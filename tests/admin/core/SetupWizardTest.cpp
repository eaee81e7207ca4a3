// The setup wizard base: page linking, captions and buttons, validation on the way forward only,
// cancelling, and finishing in one transaction against velmsim, where a page that cannot be
// stored leaves every page unsent.
#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <QLabel>
#include <QPushButton>

#include "core/DBMgrConnection.h"
#include "core/InitialWizardFrm.h"
#include "core/Login.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

using namespace KDB_VelmSlaves;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Wizard-Test-Pw1";

// A settings page: optionally changed, valid or not; saving adds a named expansion unit to the
// transaction, or fails.
class TTestPage : public TBaseWizardForm {
public:
  TTestPage(const QString& caption, bool changed) : changed(changed) { SetCaption(caption); }
  bool changed;
  bool valid = true;
  bool failSave = false;
  int checks = 0, saves = 0, loads = 0, afterSaves = 0;
  QString slaveName;
  bool GetReadOnly() override { return false; }
  bool IsSomethingChanged() override { return changed; }
  bool CheckData(bool quiet) override {
    ++checks;
    // As the trunk pages do: a question before the page's configuration is saved.
    if (askBeforeSaving && !quiet)
      return VelmMessageDlg(QStringLiteral("Do you want to continue and save the configuration?"), mtConfirmation,
                            mbYes | mbNo, 0) == mrYes && valid;
    return valid;
  }
  bool askBeforeSaving = false;
  void InitLoad() override {
    ++loads;
    changed = false;
  }
  void AfterSave() override {
    ++afterSaves;
    TBaseWizardForm::AfterSave();
  }
  void SaveData(const TransactionDescription& t) override {
    ++saves;
    if (failSave) throw EVelmError(QStringLiteral("page refused"));
    std::unique_ptr<TVelmMaster> m(VelmSlavesModule().Clone_master());
    TVelmSlave* s = m->AddSlave();
    s->name = slaveName;
    s->location_id = 1;
    VelmSlavesModule().QueueForUpdate(t, {m.get()});
    if (!WizardMode()) CommitTransaction();
  }
};

class SetupWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((172u << 8) | 4u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
    wizard.Restart = [this] { ++restarts; };
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  int SlavesNamed(const QString& name) {
    VelmSlavesModule().RefreshSet({var_master});
    int n = 0;
    for (int i = 0; i < GlobalVelmMaster()->slaves()->Count(); ++i)
      if (GlobalVelmMaster()->slaves()->GetItem(i)->name == name) ++n;
    return n;
  }
  std::unique_ptr<Sim_Fixture> system;
  TInitialWizard wizard;
  int restarts = 0;
};

TEST_F(SetupWizard, PagesAreLinkedWithCaptionsAndButtons) {
  auto* a = new TTestPage(QStringLiteral("System Settings"), false);
  auto* b = new TTestPage(QStringLiteral("System Clock"), false);
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(a);
  EXPECT_FALSE(a->bBack->isEnabled());
  EXPECT_EQ(a->bNext->text(), QStringLiteral("&Restart"));
  wizard.AddForm(b);
  wizard.AddForm(last);
  EXPECT_EQ(a->bNext->text(), QStringLiteral("&Next   >>"));
  EXPECT_TRUE(b->bBack->isEnabled());
  EXPECT_EQ(b->windowTitle(), QStringLiteral("Wizard:  System Clock (step 2 of 3)"));
  EXPECT_EQ(b->OriginalCaption(), QStringLiteral("System Clock"));
  EXPECT_EQ(wizard.IndexOf(b), 1);
  EXPECT_EQ(wizard.FindForm<TInitialWizardFinalForm>(), last);
  EXPECT_TRUE(a->bNext->isVisibleTo(a));
  EXPECT_FALSE(a->bApply->isVisibleTo(a));
  EXPECT_FALSE(a->bCloseCancel->isVisibleTo(a));
  EXPECT_EQ(a->bBack->x(), 5);
  EXPECT_EQ(a->bNext->x(), a->bBack->x() + a->bBack->width() + 5);

  TTestPage alone(QStringLiteral("System Clock"), false);
  EXPECT_EQ(alone.windowTitle(), QStringLiteral("System Clock"));
  EXPECT_TRUE(alone.bApply->isVisibleTo(&alone));
  EXPECT_FALSE(alone.bNext->isVisibleTo(&alone));
  alone.EnDisableEditControls();
  EXPECT_EQ(alone.bCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(alone.bApply->isEnabled());
  alone.changed = true;
  alone.EnDisableEditControls();
  EXPECT_EQ(alone.bCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(alone.bApply->isEnabled());
}

TEST_F(SetupWizard, AWizardOfTheFinalPageAloneHasNothingToRestart) {
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(last);
  wizard.Start();
  EXPECT_TRUE(last->isVisible());
  EXPECT_FALSE(last->bNext->isEnabled());
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Nothing was changed"));
  EXPECT_EQ(last->windowTitle(), QStringLiteral("Wizard:  Velm Restart Request (step 1 of 1)"));
  last->bWizardCloseCancel->click();
  EXPECT_FALSE(wizard.Running());
  EXPECT_FALSE(last->isVisible());
}

TEST_F(SetupWizard, ForwardValidatesBackDoesNot) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  auto* b = new TTestPage(QStringLiteral("B"), false);
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.AddForm(new TInitialWizardFinalForm);
  wizard.Start();
  a->valid = false;
  a->bNext->click();
  EXPECT_TRUE(a->isVisible());  // stays on the page
  EXPECT_EQ(a->checks, 1);
  a->valid = true;
  a->bNext->click();
  EXPECT_TRUE(b->isVisible());
  EXPECT_FALSE(a->isVisible());
  b->bBack->click();
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(b->checks, 0);
  EXPECT_TRUE(a->changed);  // edits kept
  EXPECT_EQ(a->loads, 0);
  a->bNext->click();
  b->bNext->click();
  auto* last = wizard.FindForm<TInitialWizardFinalForm>();
  EXPECT_TRUE(last->isVisible());
  EXPECT_TRUE(last->bNext->isEnabled());
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Restart Velm system to apply all changes"));
}

TEST_F(SetupWizard, CancellingAfterAnEarlierChangeAsks) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  auto* b = new TTestPage(QStringLiteral("B"), false);
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.Start();
  a->bNext->click();
  const auto ask = wizard.ExitConfirmed;
  int asked = 0;
  wizard.ExitConfirmed = [&] {
    ++asked;
    return false;
  };
  b->bWizardCloseCancel->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wizard.Running());
  EXPECT_TRUE(b->isVisible());
  b->close();  // closing the page asks the same
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(b->isVisible());
  wizard.ExitConfirmed = ask;  // the message box answers Yes in the test mode
  b->bWizardCloseCancel->click();
  EXPECT_TRUE(SuppressedMessages().last() == QStringLiteral("Are you sure you want to exit wizard and discard all changes?"));
  EXPECT_FALSE(wizard.Running());
  EXPECT_FALSE(b->isVisible());
  EXPECT_TRUE(b->ForceClose());
  EXPECT_EQ(restarts, 0);
}

// Escape on a page goes through its close handler: the wizard's question when an earlier page
// changed something (No keeps it), then closing it all; a stand-alone window asks "Discard
// Changes?".
TEST_F(SetupWizard, EscapeAsksAsClosingDoes) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  auto* b = new TTestPage(QStringLiteral("B"), false);
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.Start();
  a->bNext->click();
  ASSERT_TRUE(b->isVisible());
  const auto ask = wizard.ExitConfirmed;
  int asked = 0;
  wizard.ExitConfirmed = [&] {
    ++asked;
    return false;
  };
  QTest::keyClick(b, Qt::Key_Escape);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(b->isVisible());
  EXPECT_TRUE(wizard.Running());
  wizard.ExitConfirmed = ask;  // the message box answers Yes in the test mode
  QTest::keyClick(b, Qt::Key_Escape);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Are you sure you want to exit wizard and discard all changes?"));
  EXPECT_FALSE(wizard.Running());
  EXPECT_FALSE(b->isVisible());

  // A stand-alone window with changes asks first (answered Yes in the test mode), then closes.
  QPointer<TTestPage> alone = new TTestPage(QStringLiteral("Alone"), true);
  alone->show();
  const qsizetype before = SuppressedMessages().size();
  QTest::keyClick(alone, Qt::Key_Escape);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Discard Changes?")});
  EXPECT_TRUE(alone.isNull() || !alone->isVisible());
  delete alone;
}

TEST_F(SetupWizard, CancellingAChangedPageReloadsIt) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  wizard.AddForm(a);
  wizard.Start();
  a->bWizardCloseCancel->click();  // "Discard Changes?" answers Yes in the test mode
  EXPECT_EQ(a->loads, 1);
  EXPECT_FALSE(a->changed);
  EXPECT_TRUE(wizard.Running());  // the wizard goes on
}

TEST_F(SetupWizard, FinishingStoresChangedPagesOnceAndRestarts) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  auto* b = new TTestPage(QStringLiteral("B"), false);
  auto* c = new TTestPage(QStringLiteral("C"), true);
  a->slaveName = QStringLiteral("From A");
  c->slaveName = QStringLiteral("From C");
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.AddForm(c);
  wizard.AddForm(new TInitialWizardFinalForm);
  wizard.Start();
  a->bNext->click();
  b->bNext->click();
  c->bNext->click();
  wizard.FindForm<TInitialWizardFinalForm>()->bNext->click();
  EXPECT_EQ(a->saves, 1);
  EXPECT_EQ(b->saves, 0);
  EXPECT_EQ(c->saves, 1);
  EXPECT_EQ(a->afterSaves, 1);
  EXPECT_EQ(b->afterSaves, 1);
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(wizard.Running());
  EXPECT_EQ(SlavesNamed(QStringLiteral("From C")), 1);
}

TEST_F(SetupWizard, APageThatCannotBeStoredLeavesEveryPageUnsent) {
  auto* a = new TTestPage(QStringLiteral("A"), true);
  auto* b = new TTestPage(QStringLiteral("B"), true);
  a->slaveName = QStringLiteral("Never stored");
  b->failSave = true;
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.Start();
  a->bNext->click();
  EXPECT_THROW(wizard.Finish(), EVelmError);
  EXPECT_EQ(a->saves, 1);
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(wizard.Running());
  EXPECT_EQ(SlavesNamed(QStringLiteral("Never stored")), 0);
  // The session's next transaction carries nothing of the failed one.
  b->failSave = false;
  b->slaveName = QStringLiteral("Second try");
  wizard.Finish();
  EXPECT_EQ(SlavesNamed(QStringLiteral("Second try")), 1);
  EXPECT_EQ(restarts, 1);
}

// Next checks every page, changed or not, with its questions asked (not quiet); a page whose
// check fails stays. The restart page says when nothing changed.
TEST_F(SetupWizard, NextChecksEveryPageAndAsksItsQuestions) {
  auto* a = new TTestPage(QStringLiteral("PCM"), false);
  auto* b = new TTestPage(QStringLiteral("Analog FXO"), false);
  a->askBeforeSaving = b->askBeforeSaving = true;
  b->valid = false;
  wizard.AddForm(a);
  wizard.AddForm(b);
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(last);
  wizard.Start();
  const qsizetype before = SuppressedMessages().size();
  const QString question = QStringLiteral("Do you want to continue and save the configuration?");
  QTest::mouseClick(a->bNext, Qt::LeftButton);  // the question answers Yes in the test mode
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(a->checks, 1);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{question});
  QTest::mouseClick(b->bNext, Qt::LeftButton);
  EXPECT_EQ(b->checks, 1);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(SuppressedMessages().mid(before), (QStringList{question, question}));
  b->valid = true;
  QTest::mouseClick(b->bNext, Qt::LeftButton);
  ASSERT_TRUE(last->isVisible());
  EXPECT_EQ(b->checks, 2);
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Nothing was changed"));
  EXPECT_FALSE(last->bNext->isEnabled());

  QTest::mouseClick(last->bBack, Qt::LeftButton);
  ASSERT_TRUE(b->isVisible());
  b->changed = true;
  QTest::mouseClick(b->bNext, Qt::LeftButton);
  ASSERT_TRUE(last->isVisible());
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Restart Velm system to apply all changes"));
  EXPECT_TRUE(last->bNext->isEnabled());
  wizard.CloseAllForms();
}

// The pages of different sizes show at one size and place: the largest page's, centred, so
// "Next" stays under the pointer from page to page; a page moved or resized by the
// administrator hands its place on, forward and back.
TEST_F(SetupWizard, EveryPageShowsAtOneSizeAndPlace) {
  auto* a = new TTestPage(QStringLiteral("System Settings"), false);
  auto* b = new TTestPage(QStringLiteral("System Clock"), false);
  a->setMinimumSize(300, 200);
  b->setMinimumSize(640, 420);  // the largest
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(a);
  wizard.AddForm(b);
  wizard.AddForm(last);
  wizard.Start();
  ASSERT_TRUE(a->isVisible());
  const QRect place = a->geometry();
  EXPECT_GE(place.width(), 640);
  EXPECT_GE(place.height(), 420);
  const QPoint next = a->bNext->mapToGlobal(QPoint(0, 0));
  QTest::mouseClick(a->bNext, Qt::LeftButton);
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(b->geometry(), place);
  EXPECT_EQ(b->bNext->mapToGlobal(QPoint(0, 0)), next);
  QTest::mouseClick(b->bNext, Qt::LeftButton);
  ASSERT_TRUE(last->isVisible());
  EXPECT_EQ(last->geometry(), place);

  const QRect moved = place.translated(40, 30).adjusted(0, 0, 60, 20);
  last->setGeometry(moved);
  QTest::mouseClick(last->bBack, Qt::LeftButton);
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(b->geometry(), moved);
  QTest::mouseClick(b->bBack, Qt::LeftButton);
  ASSERT_TRUE(a->isVisible());
  EXPECT_EQ(a->geometry(), moved);
  wizard.CloseAllForms();
}

// However narrow a page, its buttons never overlap: "&Restart" beside "< &Back", the wizard's
// "&Cancel" and "Help" on the right, all inside the page.
TEST_F(SetupWizard, TheButtonsOfTheSmallestPageDoNotOverlap) {
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(last);
  wizard.Start();
  ASSERT_TRUE(last->isVisible());
  last->resize(10, last->height());  // as small as the page lets it be
  QCoreApplication::processEvents();
  QList<QPushButton*> shown;
  for (QPushButton* b : {last->bBack, last->bNext, last->bWizardCloseCancel, last->bHelp})
    if (b->isVisibleTo(last)) shown << b;
  ASSERT_EQ(shown.size(), 4);
  for (int i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i]->objectName().toStdString());
    const QRect r(shown[i]->mapTo(last, QPoint(0, 0)), shown[i]->size());
    EXPECT_TRUE(last->rect().contains(r));
    EXPECT_GE(shown[i]->width(), shown[i]->sizeHint().width());
    for (int j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(r.intersects(QRect(shown[j]->mapTo(last, QPoint(0, 0)), shown[j]->size())))
          << shown[j]->objectName().toStdString();
  }
  wizard.CloseAllForms();
}

}  // namespace
