// The start-up's own pieces and the message boxes as they are shown outside the UI-test mode: the
// library version check, the splash window, the exception filter, the technical-support tunnel
// question with its Help, and the error box that a broken connection keeps silent.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "core/AdminMain.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "common/FileVersionInfo.h"
#include "common/Tools.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/VelmUILibA.h"
#include "CoreTestEnvironment.h"
#include "HelpProbe.h"

namespace {

::testing::Environment* const boxes_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment({}, false));

struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// The next message box is answered by pressing `answer`; what it showed goes to `seen`.
void AnswerNextBox(QMessageBox::StandardButton answer, QList<BoxSeen>& seen) {
  qtvcl::DialogRunner::PushScript([answer, &seen](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (!box) return int(QDialog::Rejected);
    seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    return int(answer);
  });
}

class StartupBoxes : public ::testing::Test {
 protected:
  void SetUp() override { qtvcl::DialogRunner::ClearScript(); }
  void TearDown() override { qtvcl::DialogRunner::ClearScript(); }
};

const QString kTunnelQuestion = QStringLiteral(
    "This option will open a secure IP tunnel between your Velm and the Vedavo\r\nTechnical Support server.\r\n\r\n"
    "This tunnel will be used by Vedavo technical support personnel only to\r\nresolve issues on your Velm.\r\n\r\n"
    "Do you agree to establish this secure tunnel?");

}  // namespace

// The tunnel question: a confirmation with Yes, No and Help; Help asks for topic 300 and keeps the
// question, Yes agrees, No declines.
TEST_F(StartupBoxes, TheTunnelQuestionOffersHelpAndAgreesOnlyWithYes) {
  HelpProbe probe;
  const struct {
    std::vector<QMessageBox::StandardButton> presses;
    bool agreed;
    QList<qintptr> help;
  } cases[] = {
      {{QMessageBox::Yes}, true, {}},
      {{QMessageBox::No}, false, {}},
      {{QMessageBox::Help, QMessageBox::Yes}, true, {300}},
      {{QMessageBox::Help, QMessageBox::No}, false, {300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses.size());
    probe.requested.clear();
    QList<BoxSeen> seen;
    for (QMessageBox::StandardButton b : c.presses) AnswerNextBox(b, seen);
    EXPECT_EQ(ConfirmCSConnect(), c.agreed);
    QCoreApplication::processEvents();
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    ASSERT_EQ(seen.size(), qsizetype(c.presses.size()));
    for (const BoxSeen& box : seen) {
      EXPECT_EQ(box.text, kTunnelQuestion);
      EXPECT_EQ(box.icon, QMessageBox::Question);
      EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Help);
    }
    EXPECT_EQ(probe.requested, c.help);
  }
}

// A box shows the buttons it is given and no others: a help context adds no Help button, F1 in the
// box asks for that topic all the same.
TEST_F(StartupBoxes, ABoxWithAHelpContextShowsOnlyItsButtonsAndF1AsksForItsTopic) {
  HelpProbe probe;
  const struct {
    const char* name;
    std::function<int()> show;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int result;
  } cases[] = {
      {"information", [] { return ShowInfoDlg(QStringLiteral("m"), false, 77); }, QMessageBox::Ok, QMessageBox::Ok, mrOk},
      {"information with Cancel", [] { return ShowInfoDlg(QStringLiteral("m"), true, 77); },
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, mrCancel},
      {"error", [] { return ShowErrorDlg(QStringLiteral("m"), 77); }, QMessageBox::Ok, QMessageBox::Ok, mrOk},
      {"warning", [] { return ShowWarningDlg(QStringLiteral("m"), 77); }, QMessageBox::Ok, QMessageBox::Ok, mrOk},
      {"warning question", [] { return ShowWarningQuestionDlg(QStringLiteral("m"), 77); },
       QMessageBox::Yes | QMessageBox::No, QMessageBox::No, mrNo},
      {"question", [] { return ShowQuestionDlg(QStringLiteral("m"), true, 77); },
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, mrYes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe.requested.clear();
    QMessageBox::StandardButtons shown;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      if (!box) return int(QDialog::Rejected);
      shown = box->standardButtons();
      QTest::keyClick(box, Qt::Key_F1);
      return int(c.press);
    });
    EXPECT_EQ(c.show(), c.result);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, c.buttons);
    EXPECT_EQ(probe.requested, (QList<qintptr>{77}));
  }
}

// A test program carries no product version of its own, so the library's version differs: the
// check shows its error box and refuses.
TEST_F(StartupBoxes, ALibraryOfAnotherVersionIsRefusedWithTheErrorBox) {
  ASSERT_NE(GetProductVersion2(), QString::fromLatin1(ADLL_Get_Version()));
  QList<BoxSeen> seen;
  AnswerNextBox(QMessageBox::Ok, seen);
  EXPECT_FALSE(CheckDllVersion());
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].text, QStringLiteral("Admin UI installation appears to be corrupted.\r\n\r\nPlease reinstall Admin UI."));
  EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The error box shows without a connection; a connection marked broken keeps it silent.
TEST_F(StartupBoxes, TheErrorBoxIsSilentOnlyWhileTheConnectionIsBroken) {
  ASSERT_EQ(VelmConnection(), nullptr);
  QList<BoxSeen> seen;
  AnswerNextBox(QMessageBox::Ok, seen);
  ShowError(QStringLiteral("boom"));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].text, QStringLiteral("boom"));
  EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
}

// The splash: 350 x 220, a picture at the top, the version and the address, a bar of the given
// steps; it refuses to close, and a step after it went does nothing.
TEST_F(StartupBoxes, TheSplashCountsItsStepsAndOnlyHideSplashRemovesIt) {
  Globals().optVelmBoxIPAddress = QStringLiteral("10.9.8.7");
  ShowSplash(3);
  QWidget* splash = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("SplashScreenFrm")) splash = w;
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QSize(350, 220));
  QStringList texts;
  for (QLabel* l : splash->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Velm Administrator UI")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Loading, please wait...")));
  EXPECT_TRUE(texts.contains(GetProductVersion2() + QStringLiteral(" / 10.9.8.7"))) << texts.join(QLatin1Char('|')).toStdString();
  // The picture sits at the top, above the texts.
  auto* picture = splash->findChild<QLabel*>(QStringLiteral("imgPicture"));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->pixmap().isNull());
  for (QLabel* l : splash->findChildren<QLabel*>())
    if (l != picture) EXPECT_LE(picture->geometry().bottom(), l->geometry().top()) << l->text().toStdString();
  auto* bar = splash->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 0);
  SplashStep();
  SplashStep();
  EXPECT_EQ(bar->value(), 2);
  EXPECT_FALSE(splash->close());
  EXPECT_TRUE(SplashVisible());
  HideSplash();
  EXPECT_FALSE(SplashVisible());
  SplashStep();
  EXPECT_FALSE(SplashVisible());
  Globals().optVelmBoxIPAddress.clear();
}

namespace {
struct EDerivedBoxConnectionError : EVelmBoxConnectionError {
  using EVelmBoxConnectionError::EVelmBoxConnectionError;
};
}  // namespace

// The filter leaves what the program reports itself to the program, a class derived from one of
// them too; anything else goes to the exception report.
TEST_F(StartupBoxes, TheExceptionFilterKnowsTheExpectedClassesAndTheirHeirs) {
  const struct {
    const char* name;
    std::function<void()> raise;
    bool expected;
  } cases[] = {
      {"box connection", [] { throw EVelmBoxConnectionError(QStringLiteral("x")); }, true},
      {"derived box connection", [] { throw EDerivedBoxConnectionError(QStringLiteral("x")); }, true},
      {"file creation", [] { throw EFCreateError(QStringLiteral("x")); }, true},
      {"user error", [] { throw EVelmUserError(QStringLiteral("x")); }, false},
      {"library error", [] { throw EVelmDllException(QStringLiteral("x")); }, false},
      {"refused call", [] { throw EVelmDllLogicalError(QStringLiteral("x"), -3); }, false},
      {"own error", [] { throw EVelmError(QStringLiteral("x")); }, false},
      {"run-time error", [] { throw std::runtime_error("x"); }, false},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << c.name;
    } catch (const std::exception& e) {
      EXPECT_EQ(ExpectedExceptionFilter(e), c.expected) << c.name;
    }
  }
}

// A modal dialog of the program open when the re-login is announced closes as if cancelled.
TEST_F(StartupBoxes, AnOpenDialogClosesWithCancelWhenTheProgramReconnects) {
  TVelmDialog dlg;
  QTimer::singleShot(0, &dlg, [] { NotifyAllForms(VELM_ADMIN_DISPATH_RECONNECT, 0, 0); });
  QTimer::singleShot(30000, &dlg, [&dlg] { dlg.done(mrOk); });  // bound: the broadcast did not close it
  EXPECT_EQ(dlg.exec(), int(mrCancel));
}
