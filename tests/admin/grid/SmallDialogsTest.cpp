// Scripts of the small shared dialogs, run through the modal runner, and their screenshots.
#include "SmallDialogs.h"

#include "ScreenCompare.h"
#include "VelmIPAddress.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace VelmGrid;
using qtvcl::DialogRunner;

namespace {
// The script queue and the host callbacks are shared by the whole process, so both are reset
// before and after each test. An answer left over would be given to the next test's dialog, and a
// callback left over would refer to local variables of a finished test.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogRunner::ClearScript();
    TSmallDialogsHost::Instance() = {};
  }
  void TearDown() override {
    DialogRunner::ClearScript();
    TSmallDialogsHost::Instance() = {};
  }
  template <class D>
  static D* As(QDialog* d) {
    auto* out = qobject_cast<D*>(d);
    EXPECT_NE(out, nullptr);
    return out;
  }
  // A fixed family and a size in pixels keep the screenshots independent of the desktop's default
  // font and of the screen resolution.
  static QFont TestFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    return f;
  }
};

// Receives the progress box's stop message, as the window running a loop does.
class LoopWindow : public QWidget {
 public:
  int stops = 0;
  // Counts the stop message and returns true to mark it as handled; everything else goes on to
  // QWidget so that the window behaves normally.
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType() &&
        static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_STOP_PROGRESS) {
      ++stops;
      return true;
    }
    return QWidget::event(e);
  }
};
}  // namespace

TEST_F(Dialogs, InputIPReadsTheAddressAfterOK) {
  TdlgInputIP dialog;
  EXPECT_EQ(dialog.windowTitle(), "IP address");
  dialog.SetCaption("Gateway");
  dialog.SetPromptText("Input the gateway address");
  // The starting address differs from the typed one, so the final check can pass only if the text
  // was read back.
  dialog.SetIPAddress(0x0A000001u);
  // The script has to be queued before the dialog runs, since it is called while the dialog is
  // modal. Returning 0 leaves the outcome to the button the script clicked, which is why the run
  // still ends as Accepted.
  DialogRunner::PushScript([](QDialog* d) {
    auto* ip = qobject_cast<TdlgInputIP*>(d)->velmip();
    ip->SetText("192.168.0.254");
    qobject_cast<TdlgInputIP*>(d)->OKBtn()->click();
    return 0;
  });
  EXPECT_EQ(DialogRunner::ExecModal(&dialog), QDialog::Accepted);
  // The first octet is the highest byte: 192, 168, 0, 254 is C0 A8 00 FE.
  EXPECT_EQ(dialog.IPAddress(), 0xC0A800FEu);
  EXPECT_EQ(dialog.windowTitle(), "Gateway");
}

TEST_F(Dialogs, ProgressBoxStepsRefusesClosingStopsAndCancelStopsTheLoop) {
  LoopWindow loop;
  loop.show();
  // Created on the heap so that it can be deleted before the second box starts.
  auto* box = new TdlgProgress;
  box->StartProgress(10, "Importing devices ...", false);
  EXPECT_EQ(box->height(), 64);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->lblProgressCaption()->text(), "Importing devices ...");
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Nine direct steps and one by message make 10, the maximum; one more step leaves the bar there.
  for (int i = 0; i < 9; ++i) box->StepIt();
  qtvcl::MessageBus::Send(box, VELM_PROGRESS_STEP);  // the internal message steps as well
  EXPECT_EQ(box->pbProgress()->value(), 10);
  EXPECT_EQ(box->pbProgress()->maximum(), 10);
  box->StepIt();
  EXPECT_EQ(box->pbProgress()->value(), 10);
  // While it runs, the box refuses the close call, Alt+F4 and Escape alike. StopProgress is what
  // takes it down.
  EXPECT_FALSE(box->close());  // system menu or Alt+F4
  QTest::keyClick(box, Qt::Key_F4, Qt::AltModifier);
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_TRUE(box->isVisible());
  box->StopProgress();
  EXPECT_FALSE(box->isVisible());  // off the screen before whatever the caller shows next
  // Null means that the wait cursor has been taken back completely; an override left behind would
  // show over the whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  delete box;

  TdlgProgress withCancel;
  withCancel.StartProgress(5, "Exporting ...", true);
  EXPECT_GT(withCancel.height(), 64);
  // One click does three things: it sends the stop message, which reaches the separate loop
  // window, hides the box and restores the cursor.
  QTest::mouseClick(withCancel.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(loop.stops, 1);
  EXPECT_FALSE(withCancel.isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The hourglass covers the box while it runs, but the mouse over Cancel shows the pointer.
TEST_F(Dialogs, ProgressBoxShowsThePointerOverCancelOnly) {
  TdlgProgress box;
  box.StartProgress(5, "Exporting ...", true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // With no override cursor this returns a shape that none of the checks expects, so a missing
  // cursor fails instead of crashing.
  auto shape = [] { return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor; };
  EXPECT_EQ(shape(), Qt::WaitCursor);
  QTest::mouseMove(box.CancelButton(), box.CancelButton()->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::ArrowCursor; }));
  QTest::mouseMove(&box, QPoint(4, 4));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::WaitCursor; }));
  // The mouse ends over Cancel on purpose: StopProgress must clear the override cursor in that
  // state too, not only while the hourglass shows.
  QTest::mouseMove(box.CancelButton(), box.CancelButton()->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return shape() == Qt::ArrowCursor; }));
  box.StopProgress();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Dialogs, RebootConfirmation) {
  int discarded = 0;
  auto discard = [&] { ++discarded; };
  DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgRebootConfirm*>(d);
    EXPECT_EQ(dlg->lblWarning()->text(), "Changing the time zone requires a reboot of the Velm 300.");
    dlg->btnDiscard()->click();
    return 0;
  });
  // Discard answers false like Cancel, but also runs the callback. After the Cancel script below
  // the count is still 1.
  EXPECT_FALSE(IsRebootConfirmed("time zone", "Velm 300", discard));
  EXPECT_EQ(discarded, 1);
  DialogRunner::PushScript([](QDialog* d) {
    qobject_cast<TdlgRebootConfirm*>(d)->btnCancel()->click();
    return 0;
  });
  EXPECT_FALSE(IsRebootConfirmed("time zone", "Velm 300", discard));
  EXPECT_EQ(discarded, 1);
  TSmallDialogsHost::Instance().SystemName = [] { return QStringLiteral("Velm 500"); };
  DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgRebootConfirm*>(d);
    EXPECT_EQ(dlg->lblWarning()->text(), "Changing the network settings requires a reboot of the Velm 500.");
    dlg->btnOk()->click();
    return 0;
  });
  // An empty system name is replaced by the one the host supplies, here "Velm 500".
  EXPECT_TRUE(IsRebootConfirmed("network settings", "", discard));
  // Under UI-test automation on a real system: yes without a dialog; on a simulator, asked.
  TSmallDialogsHost::Instance().IsUTCMode = [] { return true; };
  // No answer was queued for this call, and none is pending afterwards. The simulator flag set
  // next wins over the automation flag, so the question is asked again and takes the queued
  // Cancel.
  EXPECT_TRUE(IsRebootConfirmed("x", "y", discard));
  EXPECT_EQ(DialogRunner::PendingAnswers(), 0);
  TSmallDialogsHost::Instance().IsSimulator = [] { return true; };
  DialogRunner::PushAnswer(QMessageBox::Cancel);
  EXPECT_FALSE(IsRebootConfirmed("x", "y", discard));
}

TEST_F(Dialogs, ChangePasswordChecksBeforeVerifying) {
  QStringList errors;
  TSmallDialogsHost::Instance().ShowError = [&](const QString& m) { errors << m; };
  int verified = 0;
  // Verification refuses by throwing EPasswordError. The dialog shows the exception's text through
  // ShowError and stays open for another try.
  auto verify = [&](const QString& newPwd, const QString& oldPwd) {
    ++verified;
    EXPECT_EQ(oldPwd, "old");
    if (newPwd == "weak") throw EPasswordError("Password is too weak");
  };
  QString result;
  DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgUserPassword*>(d);
    EXPECT_EQ(dlg->focusWidget(), dlg->meOldPassword());
    EXPECT_EQ(dlg->meNewPassword()->maxLength(), 8);
    EXPECT_EQ(dlg->windowTitle(), "Change PIN");
    dlg->meOldPassword()->setText("old");
    dlg->btnOk()->click();  // blank new password
    dlg->meNewPassword()->setText("abc");
    dlg->meConfirmPassword()->setText("abd");
    dlg->btnOk()->click();  // mismatch
    // The blank and mismatched attempts were stopped by the dialog itself, before verification.
    // Only "weak" and the final password reach it, which makes the 2 checked at the end.
    EXPECT_EQ(verified, 0);
    dlg->meNewPassword()->setText("weak");
    dlg->meConfirmPassword()->setText("weak");
    dlg->btnOk()->click();  // refused by the verification
    EXPECT_TRUE(dlg->isVisible());
    // Exactly 8 characters, the limit passed in, so it fits without being cut.
    dlg->meNewPassword()->setText("s3cret99");
    dlg->meConfirmPassword()->setText("s3cret99");
    dlg->btnOk()->click();
    return 0;
  });
  EXPECT_TRUE(ShowChangePwdDlg(nullptr, "Change PIN", 8, verify, result));
  EXPECT_EQ(result, "s3cret99");
  EXPECT_EQ(errors, (QStringList{"Password is empty", "Password is not equal to the Confirmed password",
                                 "Password is too weak"}));
  EXPECT_EQ(verified, 2);
  DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_FALSE(ShowChangePwdDlg(nullptr, "Change PIN", 8, verify));
}

TEST_F(Dialogs, ConfirmPasswordIsCaseSensitive) {
  QStringList errors;
  TSmallDialogsHost::Instance().ShowError = [&](const QString& m) { errors << m; };
  auto typing = [](const QString& text) {
    return [text](QDialog* d) {
      auto* dlg = qobject_cast<TConfirmPasswordDlg*>(d);
      EXPECT_EQ(dlg->Password()->maxLength(), 31);
      EXPECT_EQ(dlg->labelPrompt()->text(), "Enter your password again");
      dlg->Password()->setText(text);
      // This script presses no button; the value it returns ends the dialog as accepted, and the
      // comparison follows after that.
      return int(QDialog::Accepted);
    };
  };
  DialogRunner::PushScript(typing("Secret"));
  EXPECT_TRUE(ConfirmPassword("Enter your password again", "Secret"));
  DialogRunner::PushScript(typing("secret"));
  EXPECT_FALSE(ConfirmPassword("Enter your password again", "Secret"));
  EXPECT_EQ(errors, QStringList{"Invalid password"});
  DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_FALSE(ConfirmPassword("Enter your password again", "Secret"));
  // Cancelling is not a wrong password: the answer is false, but no second error is shown.
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(Dialogs, NameEditKeepsOKOffForBlanks) {
  TdlgTextNameEdit dialog;
  EXPECT_FALSE(dialog.btnOk()->isEnabled());
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"   ", false}, {"Sales", true}, {"", false}, {" x ", true}, {"\t", false}};
  // Blanks and tabs alone count as empty, while " x " is accepted because something is left
  // between the blanks. Going back to an empty text must switch OK off again.
  for (const auto& c : cases) {
    dialog.edTextName()->setText(c.text);
    EXPECT_EQ(dialog.btnOk()->isEnabled(), c.ok) << c.text;
  }
}

// The password and name dialogs are the program's dialogs: a reconnection closes them with Cancel,
// and a UI-test request waiting for one of them is answered when it shows.
TEST_F(Dialogs, PasswordAndNameDialogsCloseOnReconnectionAndAnswerTheModalWaiter) {
  const auto runs = [](TVelmDialog& dialog) {
    // A request's waiter is answered by the dialog's activation, then the system comes back.
    TUTCGenericWrapper request;
    // The waiter is registered under the dialog's class name and points to the local request. It
    // is dropped before this function returns, so no pointer to a destroyed object stays behind.
    EXPECT_TRUE(SetModalWaiter(QString::fromLatin1(dialog.metaObject()->className()), &request));
    // Queued before exec and run by the dialog's own event loop. Without it nothing would end the
    // dialog and exec would not return.
    QTimer::singleShot(0, &dialog, [] { qtvcl::MessageBus::DeliverToAll(2251, 0, 0, false); });
    const int result = dialog.exec();
    EXPECT_FALSE(ModalWaiterPending()) << dialog.metaObject()->className();
    DropModalWaiter(&request);
    return result;
  };
  TdlgUserPassword password;
  // The 2 is neither Accepted (1) nor Rejected (0) of QDialog, so it tells this way of closing
  // from an ordinary one.
  EXPECT_EQ(runs(password), 2);
  TConfirmPasswordDlg confirm;
  EXPECT_EQ(runs(confirm), 2);
  TdlgTextNameEdit name;
  EXPECT_EQ(runs(name), 2);
}

TEST_F(Dialogs, Screenshots) {
  auto shoot = [](QDialog* d, const char* name) {
    d->setFont(TestFont());
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    // A focused edit has a blinking caret and a focus frame; removing the focus makes each shot
    // the same.
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    EXPECT_TRUE(screentest::MatchesStored(d, name));
  };
  TdlgInputIP input;
  input.SetIPAddress(0xC0A80101u);
  shoot(&input, "dialog_input_ip");
  TdlgRebootConfirm reboot;
  reboot.SetNames("time zone", "Velm 300");
  shoot(&reboot, "dialog_reboot_confirm");
  TdlgUserPassword password;
  password.setWindowTitle("Change password");
  shoot(&password, "dialog_change_password");
  TdlgTextNameEdit name;
  name.edTextName()->setText("Sales");
  shoot(&name, "dialog_name_edit");
  TdlgProgress progress;
  // StartProgress shows the box, so the font is set ahead of it and not left to the helper alone.
  progress.setFont(TestFont());
  progress.StartProgress(4, "Importing Users ...", true);
  progress.StepIt();
  shoot(&progress, "dialog_progress");
  // Takes back the override cursor, which would otherwise outlive this test.
  progress.StopProgress();
}
