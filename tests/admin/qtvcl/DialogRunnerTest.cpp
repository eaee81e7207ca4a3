/*
 * Runs modal dialogs without a user and manages forms shown inside a QMdiArea. Answers queued with
 * PushAnswer or PushScript are taken in turn by the dialogs that are opened afterwards; the queue
 * is static, so both fixtures clear it before a test. The frame tests attach an area with
 * SetFrame, add forms with AddChild, and then look them up, close them or run a dialog over them.
 * Closed forms are freed by deferred deletion, so these tests flush DeferredDelete events before
 * they check that a QPointer has become null.
 */
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using qtvcl::DialogRunner;
using qtvcl::MdiFrame;

namespace {
class DialogRunnerTest : public ::testing::Test {
protected:
  // An answer left over by an earlier test would otherwise be consumed by the first dialog of this
  // one.
  void SetUp() override { DialogRunner::ClearScript(); }
  void TearDown() override {
    // Headless mode outlives a test as well. With it on, a later dialog without a script returns
    // its default instead of waiting for a user.
    DialogRunner::ClearScript();
    DialogRunner::SetHeadless(true);
  }
};
}  // namespace

TEST_F(DialogRunnerTest, ScriptedAnswerClicksTheMessageBoxButtonInsideTheModalLoop) {
  bool sawVisibleBox = false;
  // The script runs while the box is on screen, so it can inspect the live dialog; the value it
  // returns names the button to click.
  DialogRunner::PushScript([&](QDialog* d) {
    sawVisibleBox = d->isVisible() && d->isModal();
    return int(QMessageBox::No);
  });
  const auto r = DialogRunner::MessageBox(nullptr, QMessageBox::Question, QStringLiteral("Confirm"),
                                          QStringLiteral("Delete the user?"), QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Yes);
  // Yes is the default button, so No can only have come from the script.
  EXPECT_EQ(r, QMessageBox::No);
  EXPECT_TRUE(sawVisibleBox);
  // The log holds "title: text" for each question. A list of exactly one entry also requires that
  // ClearScript in SetUp emptied the log.
  EXPECT_EQ(DialogRunner::Asked(), QStringList{QStringLiteral("Confirm: Delete the user?")});
  EXPECT_EQ(DialogRunner::PendingAnswers(), 0);
}

TEST_F(DialogRunnerTest, AnswersAreConsumedInOrder) {
  DialogRunner::PushAnswer(QMessageBox::Yes);
  DialogRunner::PushAnswer(QMessageBox::Cancel);
  // Question "1" must take Yes and leave Cancel for question "2"; the first box does not even
  // offer a Cancel button.
  EXPECT_EQ(DialogRunner::MessageBox(nullptr, QMessageBox::Question, "t", "1", QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes);
  EXPECT_EQ(DialogRunner::MessageBox(nullptr, QMessageBox::Question, "t", "2",
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
            QMessageBox::Cancel);
}

TEST_F(DialogRunnerTest, UnscriptedHeadlessDialogsReturnDefaultsWithoutBlocking) {
  DialogRunner::SetHeadless(true);
  EXPECT_EQ(DialogRunner::MessageBox(nullptr, QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok),
            QMessageBox::Ok);
  // No default is passed here, and the result is the declining button No, not Yes. A plain dialog
  // below likewise ends as Rejected.
  EXPECT_EQ(DialogRunner::MessageBox(nullptr, QMessageBox::Warning, "t", "x", QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
  QDialog d;
  EXPECT_EQ(DialogRunner::ExecModal(&d), QDialog::Rejected);
}

TEST_F(DialogRunnerTest, ScriptCanFillADialogAndAccept) {
  QDialog d;
  auto* edit = new QLineEdit(&d);
  (new QVBoxLayout(&d))->addWidget(edit);
  // The script acts as the user: it fills the widgets first, and its return value then becomes the
  // result of ExecModal.
  DialogRunner::PushScript([](QDialog* dlg) {
    dlg->findChild<QLineEdit*>()->setText(QStringLiteral("typed"));
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(DialogRunner::ExecModal(&d), QDialog::Accepted);
  // The dialog is a local object and outlives its modal run, so its child can still be read here.
  EXPECT_EQ(edit->text(), QStringLiteral("typed"));
}

namespace {
// The two MEMBER properties make the fields readable by name through the meta-object. One is text
// and one a number, because the property lookup treats them differently.
class TfrmBase : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString InterfaceName MEMBER m_name)
  Q_PROPERTY(int Number MEMBER m_number)
public:
  QString m_name;
  int m_number = 0;
};
// Q_OBJECT gives this class a meta-object of its own, so a search for "TfrmBase" finds it only by
// following inheritance.
class TfrmDerived : public TfrmBase {
  Q_OBJECT
};

class MdiFrameTest : public ::testing::Test {
protected:
  QMdiArea area;
  void SetUp() override {
    MdiFrame::SetFrame(&area);
    DialogRunner::ClearScript();
  }
  // TearDown runs before the fixture's members are destroyed, so the frame lets go of the area
  // while it still exists.
  void TearDown() override { MdiFrame::SetFrame(nullptr); }
};
}  // namespace

TEST_F(MdiFrameTest, FindByClassTagAndTextProperty) {
  auto* derived = new TfrmDerived;
  derived->m_name = QStringLiteral("eth0");
  derived->m_number = 7;
  MdiFrame::AddChild(derived);
  MdiFrame::SetTag(derived, 3);
  EXPECT_EQ(MdiFrame::Find("TfrmBase"), derived);
  EXPECT_EQ(MdiFrame::Find("QLineEdit"), nullptr);
  EXPECT_EQ(MdiFrame::FindByTag("TfrmBase", 3), derived);
  EXPECT_EQ(MdiFrame::FindByTag("TfrmBase", 4), nullptr);
  EXPECT_EQ(MdiFrame::FindByStrProp("TfrmBase", "InterfaceName", QStringLiteral("eth0")), derived);
  // The value is compared with regard to letter case, so "ETH0" does not match "eth0".
  EXPECT_EQ(MdiFrame::FindByStrProp("TfrmBase", "InterfaceName", QStringLiteral("ETH0")), nullptr);
  // Number does hold 7, but it is an int property, and its value is not converted to text for the
  // comparison.
  EXPECT_EQ(MdiFrame::FindByStrProp("TfrmBase", "Number", QStringLiteral("7")), nullptr);
  // An unknown property name counts as a miss, not as an error.
  EXPECT_EQ(MdiFrame::FindByStrProp("TfrmBase", "NoSuchProperty", QStringLiteral("eth0")), nullptr);
}

TEST_F(MdiFrameTest, ClosedChildIsNoLongerFound) {
  QPointer<QWidget> form = new TfrmBase;
  QMdiSubWindow* sub = MdiFrame::AddChild(form);
  ASSERT_NE(MdiFrame::Find("TfrmBase"), nullptr);
  sub->close();
  // Deferred deletion waits for an event loop and none is running here, so the event has to be
  // sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(MdiFrame::Find("TfrmBase"), nullptr);
}

TEST_F(MdiFrameTest, ShowRestoresMinimizedButKeepsMaximized) {
  auto* a = new TfrmBase;
  auto* b = new TfrmBase;
  QMdiSubWindow* sa = MdiFrame::AddChild(a);
  QMdiSubWindow* sb = MdiFrame::AddChild(b);
  sa->showMinimized();
  MdiFrame::Show(a);
  EXPECT_FALSE(sa->isMinimized());
  sb->showMaximized();
  // Calling showNormal for every window would pass the minimized case above but shrink this one.
  MdiFrame::Show(b);
  EXPECT_TRUE(sb->isMaximized());
}

TEST_F(MdiFrameTest, SafeShowModalDisablesTheFormAndRestoresIt) {
  auto* form = new TfrmBase;
  auto* edit = new QLineEdit(form);
  MdiFrame::AddChild(form);
  QDialog dlg;
  bool formDisabledDuringRun = false;
  DialogRunner::PushScript([&](QDialog*) {
    formDisabledDuringRun = !form->isEnabled();
    return int(QDialog::Accepted);
  });
  // The call is given the line edit, yet it is the form around it that becomes disabled while the
  // dialog runs.
  EXPECT_EQ(MdiFrame::SafeShowModal(edit, &dlg), QDialog::Accepted);
  EXPECT_TRUE(formDisabledDuringRun);
  EXPECT_TRUE(form->isEnabled());

  // A form that was disabled beforehand must stay disabled: the earlier state is put back, rather
  // than the form simply being enabled.
  form->setEnabled(false);
  DialogRunner::PushAnswer(QDialog::Accepted);
  MdiFrame::SafeShowModal(edit, &dlg);
  EXPECT_FALSE(form->isEnabled());

  DialogRunner::PushScript([](QDialog*) -> int { throw std::runtime_error("boom"); });
  // The step before left the form disabled. Without this line the restored state would be false
  // and the check after the exception would fail.
  form->setEnabled(true);
  EXPECT_THROW(MdiFrame::SafeShowModal(edit, &dlg), std::runtime_error);
  EXPECT_TRUE(form->isEnabled());

  DialogRunner::PushAnswer(QDialog::Rejected);
  // Without a control there is no form to disable, but the dialog still runs and returns its
  // answer.
  EXPECT_EQ(MdiFrame::SafeShowModal(nullptr, &dlg), QDialog::Rejected);

  // A dialog owned by the form is usable while the form is disabled.
  auto* owned = new QDialog(form);
  // The button sits two levels below the form, where a disabled state handed down to children
  // would reach it.
  auto* ok = new QPushButton(QStringLiteral("OK"), owned);
  bool okUsable = false;
  DialogRunner::PushScript([&](QDialog*) {
    okUsable = ok->isEnabled() && !form->isEnabled();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(MdiFrame::SafeShowModal(edit, owned), QDialog::Accepted);
  EXPECT_TRUE(okUsable);
  EXPECT_TRUE(form->isEnabled());
}

namespace {
// A window with its own Close button, and one that refuses to close while it has changes.
class TfrmWithClose : public TfrmBase {
  Q_OBJECT
public:
  TfrmWithClose() {
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    // The button closes the form itself, not the sub-window around it, so the frame has to react
    // to a close it did not start.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  }
  QPushButton* btnClose;
  bool keepOpen = false;

protected:
  void closeEvent(QCloseEvent* e) override {
    // Counted before the refusal, so refused attempts are included.
    ++closeEvents;
    // An ignored close event makes close() return false and leaves the widget open.
    if (keepOpen) e->ignore();
  }

public:
  int closeEvents = 0;
};

// A dialog shown as a child window: Cancel and Escape reject it.
class TdlgInFrame : public QDialog {
  Q_OBJECT
public:
  TdlgInFrame() {
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  }
  QPushButton* btnCancel;
};

// Queued work runs first because it may itself call deleteLater. Outside a running loop,
// processEvents does not carry out deferred deletions, so those are sent separately afterwards.
void settleDeletes() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

TEST_F(MdiFrameTest, AFormClosedByItsOwnButtonTakesItsSubWindowAlong) {
  area.resize(600, 400);
  area.show();
  QPointer<TfrmWithClose> form = new TfrmWithClose;
  MdiFrame::AddChild(form);
  QTest::mouseClick(form->btnClose, Qt::LeftButton);
  // The sub-window must leave the list at once; only the freeing of the form may wait for
  // settleDeletes.
  EXPECT_TRUE(area.subWindowList().isEmpty());
  EXPECT_EQ(MdiFrame::Find("TfrmWithClose"), nullptr);
  settleDeletes();
  EXPECT_TRUE(form.isNull()) << "a closed window frees itself";
}

TEST_F(MdiFrameTest, AFormThatRefusesToCloseKeepsItsSubWindow) {
  area.show();
  auto* form = new TfrmWithClose;
  QMdiSubWindow* sub = MdiFrame::AddChild(form);
  form->keepOpen = true;
  QTest::mouseClick(form->btnClose, Qt::LeftButton);
  // The refusal has to hold on both routes: the form's own button above, and the sub-window's
  // close, which must ask the form.
  EXPECT_FALSE(sub->close());
  settleDeletes();
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_TRUE(form->isVisible());
  // The frame's own close asks the form once.
  form->keepOpen = false;
  // The refused attempts above have already been counted.
  form->closeEvents = 0;
  EXPECT_TRUE(sub->close());
  EXPECT_EQ(form->closeEvents, 1);
  EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(MdiFrameTest, ADialogInTheFrameClosesItsSubWindowOnCancelAndEscape) {
  area.show();
  for (bool escape : {false, true}) {
    QPointer<TdlgInFrame> dlg = new TdlgInFrame;
    MdiFrame::AddChild(dlg);
    // The button has no use for Escape, so the key travels up to the dialog, which rejects itself.
    if (escape) QTest::keyClick(dlg->btnCancel, Qt::Key_Escape);
    else QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(area.subWindowList().isEmpty()) << escape;
    settleDeletes();
    EXPECT_TRUE(dlg.isNull()) << escape;
  }
}

TEST_F(MdiFrameTest, ADeletedFormLeavesNoFrameAndMinimizingKeepsIt) {
  area.show();
  auto* kept = new TfrmWithClose;
  QMdiSubWindow* sub = MdiFrame::AddChild(kept);
  // Minimizing also takes the form's contents off the screen, but must not be mistaken for closing
  // it.
  sub->showMinimized();
  settleDeletes();
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(MdiFrame::Find("TfrmWithClose"), kept);
  sub->showNormal();
  auto* gone = new TfrmBase;
  MdiFrame::AddChild(gone);
  // The form is deleted without any close event. Its sub-window must still go, which leaves just
  // the one that holds the kept form.
  delete gone;
  settleDeletes();
  EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(MdiFrameTest, SafeShowModalLeavesAControlWithoutAParentAlone) {
  // This control has no parent and is therefore its own top-level window; going up to the
  // enclosing form must not end in disabling the control itself.
  QLineEdit lonely;
  QDialog dlg;
  bool disabledDuringRun = false;
  DialogRunner::PushScript([&](QDialog*) {
    disabledDuringRun = !lonely.isEnabled();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(MdiFrame::SafeShowModal(&lonely, &dlg), QDialog::Accepted);
  EXPECT_FALSE(disabledDuringRun);
  EXPECT_TRUE(lonely.isEnabled());
}

namespace scoped {
class TfrmPolicy : public QWidget {
  Q_OBJECT
};
}  // namespace scoped

TEST_F(MdiFrameTest, AWindowIsFoundByItsRegisteredClassAndUnqualifiedName) {
  auto* form = new scoped::TfrmPolicy;
  // The registered name is an additional key. Qt's own class name here is "scoped::TfrmPolicy",
  // and the form stays reachable by that and by its last part.
  MdiFrame::SetWindowClass(form, QStringLiteral("TfrmSecurityPolicy"));
  MdiFrame::AddChild(form);
  EXPECT_EQ(MdiFrame::Find("TfrmSecurityPolicy"), form);
  EXPECT_EQ(MdiFrame::Find("TfrmPolicy"), form);
  EXPECT_EQ(MdiFrame::Find("scoped::TfrmPolicy"), form);
  EXPECT_EQ(MdiFrame::Find("TfrmOther"), nullptr);
}

#include "DialogRunnerTest.moc"
