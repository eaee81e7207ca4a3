// The main window's own life against velmsim: caption and status bar, the display timer, the
// window messages it handles, the exception box, help, branding and its saved placement.
#include <gtest/gtest.h>

#include <QAction>
#include <atomic>
#include <functional>
#include <thread>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QProgressBar>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QStatusTipEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QSet>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QMessageBox>

#include <QUrl>

#include "common/DebugOutput.h"
#include "core/AdminMain.h"
#include "platform/Platform.h"
#include "uilib/UTC_Mode.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/queries/QueryExports.h"
#include "common/AdminGlyphs.h"
#include "common/Tools.h"
#include "core/ConnectionLost.h"
#include "core/DllMessageReceiver.h"
#include "core/StartupHooks.h"
#include "core/Globals.h"
#include "core/InitialWizardFrm.h"
#include "core/Help.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "sim/Sim_Swr.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "ServedAfterLogout.h"

#include "uilib/sysmgmt/SYS_Exports.h"
#include "uilib/system/SystemExports.h"
#include "core/VelmGroupsAll.h"
#include "sim/Sim_Model.h"
#include "IPC_VelmGroups_Interfaces.h"
#include "IPC_DBMgr.h"

// gtest finds these printers by argument-dependent lookup, so they have to stand in the global
// namespace, where QString and QStringList live, and not in the unnamed one below. With them a
// failed comparison prints readable text; list entries are joined with a bar.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QLatin1Char('|')).toStdString(); }

// Takes the desktop's opening of local files.
class Opener : public QObject {
  Q_OBJECT
 public:
  // Must be set before the object is registered as a handler, since open appends through it
  // without a check. The list has to live as long as the registration.
  QList<QUrl>* out = nullptr;
  // QDesktopServices::setUrlHandler calls its receiver by method name through the meta object,
  // with the URL as the one argument. The name "open" passed at the registrations and this
  // signature therefore belong together.
  Q_INVOKABLE void open(const QUrl& u) { out->append(u); }
};

// This and the next four windows are empty; what counts is the class name. openWindows reads it
// from the meta object, so Q_OBJECT and the exact spelling are needed for the comparisons with
// names such as "TfrmUsers".
class TfrmUsers : public QWidget {
  Q_OBJECT
};
class TfrmMDevices : public QWidget {
  Q_OBJECT
};
class TfrmDialPlan : public QWidget {
  Q_OBJECT
};
class TfrmSyslog : public QWidget {
  Q_OBJECT
};
class TfrmClusterMonitor : public QWidget {
  Q_OBJECT
};

// A settings page of the setup wizard.
class TWizardTestPage : public TBaseWizardForm {
  Q_OBJECT
 public:
  using TBaseWizardForm::TBaseWizardForm;
};

namespace {

constexpr const char* kPassword = "Form-Test-Pw1";
// Has to name the same address as options() below, where (200 << 8) | 3 gives the last two bytes,
// 200 and 3.
const QString kAddress = QStringLiteral("127.0.200.3");

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((200u << 8) | 3u);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

// Number of suppressed message boxes, and the ones added since.
struct Boxes {
  // Taken when the object is built, so a Boxes belongs directly before the action under test. With
  // 3 boxes already recorded and 2 more shown afterwards, added() is mid(3), the 2 new ones. The
  // list is shared by the whole process and is not emptied between tests.
  int start = int(SuppressedMessages().size());
  QStringList added() const { return SuppressedMessages().mid(start); }
};

class MainFormTest : public ::testing::Test {
 protected:
  // The simulated system is a member and already runs when this is called. Tests build their own
  // TMainForm after the login, because its constructor already uses the connection and the
  // services set here.
  void SetUp() override {
    ASSERT_TRUE(CoreLogin(kAddress, QStringLiteral("admin"), QLatin1String(kPassword)));
    Globals().VelmConnected = true;
    InstallLibrarySystemControllerCalls();
    tick = 100000;
    // The form takes its time from this hook, so a test moves the clock by assigning tick instead
    // of waiting. A start of 100000 leaves room for a last tick of 0 that lies well over a second
    // back.
    MainFormServices().TickCount = [this] { return tick; };
  }
  void TearDown() override {
    // What is reset here is process-wide and would leak into the next test. The services hold
    // lambdas that refer to locals of the test body, which are gone by now, so they are replaced
    // before the disconnection and the other steps can call them.
    MainFormServices() = TMainFormServices();
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    Globals().optDebugMode = false;
    disconnect_from_velm();
    TWindowRegistry::Clear();
    ResetSystemControllerState();
    SystemControllerCalls() = TSystemControllerCalls();
  }
  template <class W>
  void registerWindow(const char* cls, int* made = nullptr) {
    // The factory ignores the owner it is offered and keeps the counter's address, so a counter
    // passed in must stay alive while the window can still be opened. A null counter means the
    // windows are not counted.
    TWindowRegistry::Register(QLatin1String(cls), [made](QWidget*) {
      if (made) ++*made;
      return new W;
    });
  }
  std::uint32_t tick = 0;
  // Built together with the fixture object, so it is there before SetUp logs in, and destroyed
  // after TearDown has disconnected.
  Sim_Fixture system{options()};
};

QStringList openWindows(TMainForm& form) {
  QStringList out;
  // Creation order makes the result independent of which window is in front. A subwindow without a
  // content widget is left out, so a frame just emptied of its contents does not count as an open
  // window.
  for (QMdiSubWindow* sub : form.Frame()->subWindowList(QMdiArea::CreationOrder))
    if (sub->widget()) out << QString::fromLatin1(sub->widget()->metaObject()->className());
  return out;
}

// ---- caption and status bar --------------------------------------------------------------------

TEST(Caption, NamesTheSystemAndLocationAndTheRunModes) {
  const struct {
    bool debug, utc;
    const char* suffix;
  } cases[] = {{false, false, ""}, {true, false, " (Debug Mode)"}, {false, true, " (UTC Mode)"},
               {true, true, " (Debug and UTC Mode)"}};
  // The two run modes share one bracket: debug and UTC together give " (Debug and UTC Mode)", not
  // two suffixes, and with both off nothing is appended.
  for (const auto& c : cases)
    EXPECT_EQ(MainFormCaption(QStringLiteral("10.0.0.1"), QStringLiteral("Head office"), c.debug, c.utc),
              QStringLiteral("Velm Administrator : 10.0.0.1   Location : Head office") + QLatin1String(c.suffix));
}

TEST_F(MainFormTest, TheCaptionShowsTheDefaultLocationAndIsRebuiltWhenLocationsChange) {
  TMainForm form;
  EXPECT_EQ(form.windowTitle(), "Velm Administrator : 127.0.200.3   Location : Head office (UTC Mode)");
  // The flag changes before the message goes out, so the rebuilt title has to read the current
  // mode as well as the location.
  Globals().optDebugMode = true;
  qtvcl::MessageBus::Send(&form, VELM_LOCATIONS_CHANGED);
  EXPECT_EQ(form.windowTitle(), "Velm Administrator : 127.0.200.3   Location : Head office (Debug and UTC Mode)");
  // Without a connection there is no default location to name.
  disconnect_from_velm();
  // The address stays in the title after the disconnection; just the location falls back to its
  // "Invalid location" text.
  form.ConstructCaption();
  EXPECT_EQ(form.windowTitle(), "Velm Administrator : 127.0.200.3   Location : Invalid location (Debug and UTC Mode)");
}

TEST_F(MainFormTest, TheStatusBarHasItsFourPanelsAndHintsGoToTheFirst) {
  TMainForm form;
  form.resize(1100, 600);
  form.show();
  const int widths[] = {200, 300, 350};
  // The first three panels have a fixed width, with minimum and maximum equal. The fourth has a
  // minimum of 50 and no fixed width checked, so it can take what is left of the 1100 pixels.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(form.StatusPanel(i)->minimumWidth(), widths[i]);
    EXPECT_EQ(form.StatusPanel(i)->maximumWidth(), widths[i]);
  }
  EXPECT_EQ(form.StatusPanel(3)->minimumWidth(), 50);
  QStatusTipEvent tip(QStringLiteral("Exit application"));
  // A QStatusTipEvent is what Qt sends when the pointer enters an action, so no real menu is
  // needed to fill the first panel.
  QApplication::sendEvent(&form, &tip);
  EXPECT_EQ(form.StatusPanel(0)->text(), "Exit application");
  EXPECT_TRUE(form.StatusPanel(1)->text().isEmpty());
  EXPECT_TRUE(form.StatusPanel(3)->isVisible());  // a hint hides no panel
  for (int i = 1; i < 4; ++i) EXPECT_NE(form.StatusPanel(i)->text(), "Connected");
  // A menu entry under the pointer puts its hint there: the long part of a "short|long" hint, else
  // the whole hint, else the caption without its accelerator mark; tool tips take the short part.
  struct Hint {
    const char* action;
    const char* tip;
    const char* status;
  };
  for (const Hint& h : {Hint{"aExit", "Exit", "Exit application"},
                        Hint{"aHelpAbout", "About", "Displays program information, version number, and copyright"},
                        Hint{"aUsers", "User List", "User List"},
                        Hint{"aSIPCallMonitoring", " Call and Protocol Monitor", " Call and Protocol Monitor"},
                        Hint{"aLeaveGroup", "Leave Velmnetwork", "Leave Velmnetwork"}}) {
    SCOPED_TRACE(h.action);
    QAction* a = form.Action(QLatin1String(h.action));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->toolTip(), QLatin1String(h.tip));
    // Sends the status tip event by way of the menu bar, the same route as hovering, so this also
    // checks that the event travels from there to the main window.
    a->showStatusText(form.menuBar());
    EXPECT_EQ(form.StatusPanel(0)->text(), QLatin1String(h.status));
  }
  // Goes over all action names, so a newly added action without a hint fails here.
  for (const QString& name : form.ActionNames()) EXPECT_FALSE(form.Action(name)->statusTip().isEmpty()) << name.toStdString();
}

// Actions without a command are in no menu and on no tool bar; triggering one opens nothing.
TEST_F(MainFormTest, ActionsWithoutACommandSitInNoMenuAndDoNothing) {
  TMainForm form;
  form.show();
  // Collects the actions by pointer from the menus and tool bars, so an entry counts as shown even
  // if it is hidden or disabled at the moment.
  QList<QAction*> shown;
  for (QMenu* m : form.menuBar()->findChildren<QMenu*>()) shown += m->actions();
  for (QToolBar* t : form.findChildren<QToolBar*>()) shown += t->actions();
  for (const char* name : {"aSystemMonitor", "aDebugSystemMonitor", "aReports", "aFirewallNNATMonitor", "aShowHideCheckMarks"}) {
    SCOPED_TRACE(name);
    QAction* a = form.Action(QLatin1String(name));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(shown.contains(a));
    const int windows = int(form.Frame()->subWindowList().size());
    a->trigger();
    // A window may be opened from a posted event rather than inside trigger(), so the queue is
    // served before the windows are counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(form.Frame()->subWindowList().size()), windows);
  }
  EXPECT_EQ(form.Action(QStringLiteral("aReports"))->text(), QStringLiteral("&Reports"));
  EXPECT_EQ(form.Action(QStringLiteral("aFirewallNNATMonitor"))->text(), QStringLiteral("&Firewall and NAT"));
  EXPECT_FALSE(form.Action(QStringLiteral("aShowHideCheckMarks"))->isVisible());
}

// Every tool bar button shows its action's picture from the action pictures, and a disabled one
// the matching picture of the disabled list, not a greyed copy made by the style.
TEST_F(MainFormTest, ToolBarButtonsShowTheActionPicturesAndTheDisabledOnes) {
  TMainForm form;
  form.show();
  TImageList* glyphs = form.ActionGlyphs();
  TImageList* disabled = form.DisabledImages();
  ASSERT_NE(glyphs, nullptr);
  ASSERT_NE(disabled, nullptr);
  EXPECT_EQ(glyphs->Width(), 20);
  EXPECT_EQ(glyphs->Height(), 20);
  // The two lists are used in parallel: the index found in the normal pictures selects the
  // disabled picture further down. That needs equal counts and the same order.
  EXPECT_EQ(disabled->Count(), glyphs->Count());
  const auto image = [](const QIcon& icon, QIcon::Mode mode) {
    // The size, a pixel ratio of 1.0 and one common format are fixed, so that comparing two images
    // compares their pixels and not their formats or the screen's scaling.
    return icon.pixmap(QSize(20, 20), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  // Gives the index of the first identical picture or -1, which the ASSERT_GE below turns into a
  // failure for a button whose picture is not in the list.
  const auto same = [](const QImage& a, const TImageList* list) {
    for (int i = 0; i < list->Count(); ++i)
      if (a == list->Image(i).convertToFormat(QImage::Format_ARGB32_Premultiplied)) return i;
    return -1;
  };
  int buttons = 0;
  for (QAction* a : form.ToolBar()->actions()) {
    // "What's this?" of the help module is no action of the list.
    if (a->isSeparator() || !a->isVisible() || a->objectName() == QLatin1String("Whatsit1")) continue;
    SCOPED_TRACE(a->objectName().toStdString());
    auto* button = qobject_cast<QToolButton*>(form.ToolBar()->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->icon().isNull());
    const int index = same(image(button->icon(), QIcon::Normal), glyphs);
    ASSERT_GE(index, 0);
    EXPECT_EQ(image(button->icon(), QIcon::Disabled),
              disabled->Image(index).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    ++buttons;
  }
  // Guards against a loop that skipped everything and would pass without having compared a single
  // button.
  EXPECT_GE(buttons, 20);
  // A disabled action's button keeps its picture and shows the disabled one.
  QAction* users = form.Action(QStringLiteral("aUsers"));
  // Up to here the disabled picture was asked for by mode from enabled buttons. Now a button is
  // really disabled, and its icon must still offer both pictures, different from each other.
  users->setEnabled(false);
  auto* button = qobject_cast<QToolButton*>(form.ToolBar()->widgetForAction(users));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_GE(same(image(button->icon(), QIcon::Disabled), disabled), 0);
  EXPECT_NE(image(button->icon(), QIcon::Disabled), image(button->icon(), QIcon::Normal));
  // The system-monitor entries borrow their pictures from two actions in no menu.
  EXPECT_FALSE(form.Action(QStringLiteral("aSystemMonitor"))->icon().isNull());
  EXPECT_FALSE(form.Action(QStringLiteral("aDebugSystemMonitor"))->icon().isNull());
}

// With the distribution's icon theme installed (scripts/setup installs it), every tool bar
// button shows the theme's icon of its action's meaning, never a letter tile, and the menu entry
// of the action shows the same picture; the program sets the theme itself, without a desktop.
TEST_F(MainFormTest, ToolBarButtonsAndMenusShowTheThemesIconOfTheirMeaning) {
  // Without the installed theme there is nothing to compare with, so the test is skipped and does
  // not fail. Just the presence of the index file is asked for.
  if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/%1/index.theme").arg(kProgramIconTheme)))
    GTEST_SKIP() << "the icon theme " << kProgramIconTheme.toStdString() << " is not installed";
  TMainForm form;
  form.show();
  // The test sets no theme name itself, so after building and showing the form this must be the
  // program's own choice.
  EXPECT_EQ(QIcon::themeName(), kProgramIconTheme);
  const auto image = [](const QIcon& icon) {
    return icon.pixmap(QSize(20, 20), 1.0, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  QSet<QString> names;
  int buttons = 0;
  for (QAction* a : form.ToolBar()->actions()) {
    if (a->isSeparator() || !a->isVisible() || a->objectName() == QLatin1String("Whatsit1")) continue;
    SCOPED_TRACE(a->objectName().toStdString());
    const QString name = ActionThemeIconName(a->objectName());
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(names.contains(name)) << name.toStdString();  // one meaning, one picture
    names.insert(name);
    ASSERT_TRUE(QIcon::hasThemeIcon(name)) << name.toStdString();
    auto* button = qobject_cast<QToolButton*>(form.ToolBar()->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    QImage themed = image(QIcon::fromTheme(name));
    // A theme may deliver another size than the one asked for. The expected picture is then scaled
    // smoothly to 20 by 20 with its proportions kept, and the button's picture has to come out
    // pixel for pixel the same.
    if (themed.size() != QSize(20, 20)) themed = themed.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(image(button->icon()), themed);
    ++buttons;
  }
  EXPECT_GE(buttons, 20);
  // The menu entry of a tool bar action carries its picture.
  QAction* users = form.Action(QStringLiteral("aUsers"));
  // Compared by pointer: the menu has to contain the very action of the tool bar, not a copy with
  // the same text. That is why one icon serves both places.
  bool inMenu = false;
  for (QMenu* m : form.menuBar()->findChildren<QMenu*>())
    for (QAction* e : m->actions())
      if (e == users) inMenu = true;
  EXPECT_TRUE(inMenu);
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
  EXPECT_EQ(image(users->icon()), image(qobject_cast<QToolButton*>(form.ToolBar()->widgetForAction(users))->icon()));
  // The system monitors' entries have the program's own chart, not a letter either.
  EXPECT_TRUE(ActionThemeIconName(QStringLiteral("aSystemMonitor")).isEmpty());
  EXPECT_FALSE(form.Action(QStringLiteral("aSystemMonitor"))->icon().isNull());
}

// The hint of the menu entry under the pointer (or chosen with the arrow keys) stays only while
// the menu is open: closed with Escape or by choosing the entry, the first panel is empty again.
TEST_F(MainFormTest, AMenuHintGoesWhenTheMenuCloses) {
  TMainForm form;
  form.resize(1100, 600);
  form.show();
  QApplication::setActiveWindow(&form);
  QMenu* window = form.Menu(QStringLiteral("&Window"));
  ASSERT_NE(window, nullptr);
  QAction* cascade = form.Action(QStringLiteral("aWindowCascade"));
  ASSERT_NE(cascade, nullptr);
  // Opens the menu through the menu bar and moves the pointer to the entry. It returns false if
  // the menu does not appear or the hint does not reach the first panel in time, so the caller's
  // ASSERT stops the test there.
  const auto openAndHover = [&] {
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {}, form.menuBar()->actionGeometry(window->menuAction()).center());
    if (!QTest::qWaitForWindowExposed(window)) return false;
    // A menu takes the pointer's moves from where it opened: over the bottom of the menu first.
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 3));
    QTest::mouseMove(window, window->actionGeometry(cascade).center());
    return QTest::qWaitFor([&] { return form.StatusPanel(0)->text() == cascade->statusTip(); });
  };
  ASSERT_FALSE(cascade->statusTip().isEmpty());
  ASSERT_TRUE(openAndHover()) << form.StatusPanel(0)->text().toStdString();
  QTest::keyClick(window, Qt::Key_Escape);
  // The first Escape goes to the menu itself. If that leaves it open, a second one goes to the
  // menu bar; both must leave the hint panel empty.
  if (window->isVisible()) QTest::keyClick(form.menuBar(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(form.StatusPanel(0)->text(), QString());

  // Opened again and walked with the arrow keys to the entry, which Return chooses.
  QTest::mouseClick(form.menuBar(), Qt::LeftButton, {}, form.menuBar()->actionGeometry(window->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The number of steps is bounded by the number of entries, so the walk ends even if the arrow
  // keys cannot reach the entry. The ASSERT after it then reports that.
  for (int i = 0; i < window->actions().size() && window->activeAction() != cascade; ++i) QTest::keyClick(window, Qt::Key_Down);
  ASSERT_EQ(window->activeAction(), cascade);
  EXPECT_EQ(form.StatusPanel(0)->text(), cascade->statusTip());
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(form.StatusPanel(0)->text(), QString());
}

// The Provision menu shows the firewall action as "Network &Security", in the action's state, and
// choosing it runs the action.
TEST_F(MainFormTest, TheFirewallEntryHasItsOwnMenuText) {
  TMainForm form;
  QAction* action = form.Action(QStringLiteral("aFirewallNNAT"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("Se&rvice Protection"));
  QMenu* provision = form.Menu(QStringLiteral("Provision"));
  ASSERT_NE(provision, nullptr);
  // The menu holds an entry of its own with a different text, so it is searched by that text, and
  // the action itself must not be in the menu. The checks that follow change the action and read
  // the entry.
  QAction* entry = nullptr;
  for (QAction* a : provision->actions())
    if (a->text() == QLatin1String("Network &Security")) entry = a;
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(provision->actions().contains(action));
  action->setVisible(true);
  action->setEnabled(false);
  EXPECT_FALSE(entry->isEnabled());
  action->setEnabled(true);
  EXPECT_TRUE(entry->isEnabled());
  action->setVisible(false);
  EXPECT_FALSE(entry->isVisible());
  // Counts the action's own signal. One choice of the entry must give exactly 1, so neither a lost
  // nor a doubled forwarding passes.
  int triggered = 0;
  QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
  action->setVisible(true);
  entry->trigger();
  EXPECT_EQ(triggered, 1);
}

TEST_F(MainFormTest, RestartRequiredShowsInRedBoldWhileTheSystemAsksForIt) {
  TMainForm form;
  form.show();
  WaitUntil([&] { return false; }, 100);  // the posts of the first show
  // Nothing asks for a restart yet, so the panel must stay empty even after the checks that
  // showing the window sets off.
  EXPECT_FALSE(form.RestartRequiredShown());
  EXPECT_TRUE(form.StatusPanel(3)->text().isEmpty());

  system.sim->control().set_number("reboot_requested", 1);
  // Changing the number on the system is not enough for the form; this message makes it ask again,
  // and the answer is on the panel as soon as Send returns.
  qtvcl::MessageBus::Send(&form, VELM_CHECK_REBOOT_REQUIRED);
  EXPECT_TRUE(form.RestartRequiredShown());
  EXPECT_EQ(form.StatusPanel(3)->text(), "Restart required");
  EXPECT_TRUE(form.StatusPanel(3)->styleSheet().contains(QLatin1String("color: red")));
  EXPECT_TRUE(form.StatusPanel(3)->styleSheet().contains(QLatin1String("bold")));

  // A reconnection checks again.
  system.sim->control().set_number("reboot_requested", 0);
  qtvcl::MessageBus::Send(&form, VELM_ADMIN_DISPATH_RECONNECT);
  // Unlike the direct check above, the check after a reconnection may come later, so its result is
  // waited for. The style sheet must be cleared with the text, or the next text would appear red
  // and bold.
  ASSERT_TRUE(WaitUntil([&] { return !form.RestartRequiredShown(); }));
  EXPECT_TRUE(form.StatusPanel(3)->text().isEmpty());
  EXPECT_TRUE(form.StatusPanel(3)->styleSheet().isEmpty());
}

// ---- display timer -----------------------------------------------------------------------------

TEST_F(MainFormTest, ATickWorksOnlyMoreThanASecondAfterTheLastAndSurvivesTheWrap) {
  TMainForm form;
  BusProbe probe;
  // The distance is an unsigned 32-bit difference, so it survives the counter's wrap: 0x000000FF -
  // 0xFFFFFF00 is 0x1FF, or 511, which is too short, and 0x000002E9 - 0xFFFFFF00 is 0x3E9, or
  // 1001, which is enough. Exactly 1000, from 100000 to 101000, does not work yet.
  const struct {
    std::uint32_t last, now;
    bool works;
  } cases[] = {{100000, 100250, false},     {100000, 100500, false},    {100000, 100750, false},
               {100000, 101000, false},     {100000, 101001, true},     {0xFFFFFF00u, 0x000000FFu, false},
               {0xFFFFFF00u, 0x000002E9u, true}};
  for (const auto& c : cases) {
    form.SetLastPingTick(c.last);
    tick = c.now;
    const int before = form.WorkingTicks();
    probe.seen.clear();
    form.DisplayTimerTick();
    // The timer message is broadcast through the event queue, so the probe sees it only after the
    // queue has been served.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.WorkingTicks() - before, c.works ? 1 : 0) << c.last << " -> " << c.now;
    EXPECT_EQ(probe.seen.contains(VELM_MONITOR_TIMER), c.works) << c.last << " -> " << c.now;
    // A tick that does no work leaves the last tick alone. If it moved it, a timer firing every
    // 250 would push the limit ahead of itself and no tick would ever work.
    EXPECT_EQ(form.LastPingTick(), c.works ? c.now : c.last);
  }
}

TEST_F(MainFormTest, ATickPollsCircuitsChecksSupportAndSetsTheDebugMarks) {
  Globals().optDebugMode = true;
  int polls = 0;
  MainFormServices().PollCircuits = [&] { ++polls; };
  MainFormServices().DebugLogOn = [] { return true; };
  MainFormServices().XRPCMonOn = [] { return false; };
  system.sim->control().set_number("cs_status:-1", IPC_SC::CS_CONNECTED);
  Globals().optTechSupport = QStringLiteral("support.example");
  TMainForm form;
  // With the clock at 100000 a last tick of 0 lies far more than a second back, so the next call
  // works at once.
  form.SetLastPingTick(0);
  form.DisplayTimerTick();
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(form.StatusPanel(2)->text(), "Technical support : Connected to support.example");
  EXPECT_TRUE(form.Action(QStringLiteral("aCustomerService"))->isChecked());
  EXPECT_TRUE(form.Action(QStringLiteral("aDebugLog"))->isChecked());
  EXPECT_FALSE(form.Action(QStringLiteral("aXRPCMon"))->isChecked());

  system.sim->control().set_number("cs_status:-1", IPC_SC::CS_NOT_RUNNING);
  // Another 2000 on the clock takes this call past the one-second limit again; without it the
  // changed support status would not be read.
  tick += 2000;
  form.DisplayTimerTick();
  EXPECT_TRUE(form.StatusPanel(2)->text().isEmpty());
  EXPECT_FALSE(form.Action(QStringLiteral("aCustomerService"))->isChecked());
  // TearDown does not reset this option, so the test clears it itself to keep the name out of
  // later tests.
  Globals().optTechSupport.clear();
}

TEST_F(MainFormTest, TheFirstTickOffersTheSupportConnectionTheSystemAsksFor) {
  system.sim->control().set_number("cs_connection_required", 1);
  int offers = 0;
  // Counts the offer and accepts it in one expression: after the increment the counter is above 0,
  // so the hook returns true.
  MainFormServices().ShowCSSConnectOffer = [&](QWidget*) { return ++offers > 0; };
  Globals().optTechSupport = QStringLiteral("support.example");
  TMainForm form;
  form.SetLastPingTick(0);
  form.DisplayTimerTick();
  EXPECT_EQ(offers, 1);
  // The system now runs the support connection; the next tick reports it, with no new offer.
  tick += 2000;
  form.DisplayTimerTick();
  EXPECT_EQ(offers, 1);
  EXPECT_EQ(form.StatusPanel(2)->text(), "Technical support : Connected to support.example");
  Globals().optTechSupport.clear();
}

TEST_F(MainFormTest, NoServerWorkWhileTheReceiverIsIgnorantOrTheConnectionBroken) {
  int polls = 0;
  MainFormServices().PollCircuits = [&] { ++polls; };
  TMainForm form;
  BusProbe probe;
  form.SetLastPingTick(0);
  // Two separate reasons to stay idle are tried one after the other, each with a tick that is due.
  // The counters are checked after both, so neither may poll, count or broadcast.
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(true);
  form.DisplayTimerTick();
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
  VelmConnection()->SetBroken(true);
  form.DisplayTimerTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(form.WorkingTicks(), 0);
  EXPECT_FALSE(probe.seen.contains(VELM_MONITOR_TIMER));
  // The clock has not moved since the start. The tick works now because the idle calls left the
  // last tick at 0, so nothing is lost while the connection is broken.
  VelmConnection()->SetBroken(false);
  form.DisplayTimerTick();
  EXPECT_EQ(polls, 1);
}

TEST_F(MainFormTest, ALibraryErrorInTheTickIsShownOnceAndTheNextTickTriesAgain) {
  bool fail = true;
  MainFormServices().PollCircuits = [&] {
    if (fail) throw EVelmDllException(QStringLiteral("Circuit states are not available"));
  };
  TMainForm form;
  BusProbe probe;
  form.SetLastPingTick(0);
  Boxes boxes;
  form.DisplayTimerTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.added(), QStringList{"Circuit states are not available"});
  // The last tick is recorded only for work that went through. Left at 0 after the error, it makes
  // the next call due at once.
  EXPECT_EQ(form.LastPingTick(), 0u);
  EXPECT_FALSE(probe.seen.contains(VELM_MONITOR_TIMER));
  fail = false;
  // Just 250 later, which is under a second. The call still works because it is measured from 0
  // and not from the failed attempt; the box count stays at 1.
  tick += 250;
  form.DisplayTimerTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.LastPingTick(), tick);
  EXPECT_TRUE(probe.seen.contains(VELM_MONITOR_TIMER));
  EXPECT_EQ(boxes.added().size(), 1);
}

TEST_F(MainFormTest, LogoutStopsTheTimerAndLoginStartsItWithAFreshTick) {
  int needs = 0, connects = 0;
  MainFormServices().LogServerNeedsConnection = [&] { ++needs; };
  MainFormServices().ConnectToLogServer = [&] { ++connects; };
  TMainForm form;
  // Building the form connects to the log server once, which is why the login further down brings
  // the count to 2.
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(form.DisplayTimerActive());
  qtvcl::MessageBus::Send(&form, VELM_ADMIN_LOGOUT);
  EXPECT_FALSE(form.DisplayTimerActive());
  EXPECT_EQ(needs, 1);
  // A jump in the clock between logout and login shows that the login takes the current time. With
  // the old value kept, the first tick after a long logout would work immediately.
  tick = 555555;
  qtvcl::MessageBus::Send(&form, VELM_ADMIN_LOGIN);
  EXPECT_TRUE(form.DisplayTimerActive());
  EXPECT_EQ(form.LastPingTick(), 555555u);
  EXPECT_EQ(connects, 2);
  // Exactly 1000 after the login is still not more than a second, so no work is done.
  tick += 1000;
  form.DisplayTimerTick();
  EXPECT_EQ(form.WorkingTicks(), 0);  // the first work waits for more than a second
}

// The tick and the configuration changes go to every window, also to those that do not check
// the connection themselves: queued while connected, they reach no window once it is gone.
TEST_F(MainFormTest, BroadcastsQueuedWhileConnectedReachNoWindowAfterTheLogout) {
  const std::uint32_t kConfigurationChange = 2347;
  // The three messages are dropped by different rules: a broken connection stops the timer message
  // alone, a logout stops the configuration change too, and the logout message itself arrives in
  // all three cases.
  const struct {
    const char* name;
    std::function<void()> before;  // what happens between the posting and the serving
    bool tickServed, changeServed, logoutServed;
  } cases[] = {
      {"still connected", [] {}, true, true, true},
      {"connection broken", [] { VelmConnection()->SetBroken(true); }, false, true, true},
      {"logged out", [] { LogOutAndServePosted(); }, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A pass that logged out leaves no connection, so a following pass would have to log in again
    // before it can build its form.
    if (!VelmConnection()) {
      ASSERT_TRUE(CoreLogin(kAddress, QStringLiteral("admin"), QLatin1String(kPassword)));
      Globals().VelmConnected = true;
    }
    TMainForm form;
    // Serves what building the form has posted, before the probe exists, so that the probe records
    // just the messages of this pass.
    QCoreApplication::processEvents();
    BusProbe probe;
    form.SetLastPingTick(0);
    form.DisplayTimerTick();  // what the display timer runs
    ASSERT_EQ(form.WorkingTicks(), 1);
    NotifyAllForms(kConfigurationChange, 0, 0);
    NotifyAllForms(VELM_ADMIN_LOGOUT, 0, 0);
    // All three messages are in the queue by now. The state changes between posting and serving,
    // so the decision to deliver has to be made when a message is served.
    c.before();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.seen.contains(VELM_MONITOR_TIMER), c.tickServed);
    EXPECT_EQ(probe.seen.contains(kConfigurationChange), c.changeServed);
    EXPECT_EQ(probe.seen.contains(VELM_ADMIN_LOGOUT), c.logoutServed);
    // After the logout case there is no connection object left, hence the check. The broken mark
    // of the second case must not reach the next pass.
    if (VelmConnection()) VelmConnection()->SetBroken(false);
  }
}

TEST_F(MainFormTest, ALogServerErrorIsShownNotSwallowed) {
  MainFormServices().ConnectToLogServer = [] { throw EVelmDllException(QStringLiteral("Log server refused")); };
  // Built before the form, because the connection attempt and its error happen inside the form's
  // constructor. The error must end in a box and not leave the constructor.
  Boxes boxes;
  TMainForm form;
  EXPECT_EQ(boxes.added(), QStringList{"Log server refused"});
}

// ---- window messages ---------------------------------------------------------------------------

TEST_F(MainFormTest, AChecklistActionOpensTheWindowOfItsIssue) {
  registerWindow<TfrmUsers>("TfrmUsers");
  registerWindow<TfrmMDevices>("TfrmMDevices");
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  // Issues 2 and 4 lead to the same window, and 1 and 6, at the two ends of the table, open
  // nothing.
  const struct {
    int wParam;
    const char* opens;
  } cases[] = {{1, nullptr}, {2, "TfrmUsers"}, {3, "TfrmMDevices"}, {4, "TfrmUsers"}, {5, "TfrmDialPlan"}, {6, nullptr}};
  TMainForm form;
  form.EnableActions();
  for (const auto& c : cases) {
    // Each case starts with an empty frame. Otherwise the users' window left from issue 2 would
    // make issue 4 pass without opening anything.
    ASSERT_TRUE(form.CloseAllChildren());
    QCoreApplication::processEvents();
    qtvcl::MessageBus::Send(&form, VELM_CHECKLIST_ACTION, c.wParam);
    EXPECT_EQ(openWindows(form), c.opens ? QStringList{QLatin1String(c.opens)} : QStringList()) << c.wParam;
  }
}

TEST_F(MainFormTest, AReconnectionResetsTheCachesAndReconnectsTheLogServer) {
  int roleResets = 0, connects = 0;
  MainFormServices().ResetGroupRoleCache = [&] { ++roleResets; };
  MainFormServices().ConnectToLogServer = [&] { ++connects; };
  TMainForm form;
  // Asks for the difference once so that it is cached; without this the check after the
  // reconnection would have nothing to see reset.
  VelmTimeDifference();
  ASSERT_TRUE(TimeDifferenceRetrieved());
  BusProbe probe;
  qtvcl::MessageBus::Send(&form, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_FALSE(TimeDifferenceRetrieved());
  EXPECT_EQ(roleResets, 1);
  // One connection comes from the form's constructor and one from the reconnection.
  EXPECT_EQ(connects, 2);
  EXPECT_TRUE(form.SysmonRetrievalPending() || WaitUntil([&] { return !form.SysmonRetrievalPending(); }));
  // A group change resets the role cache too.
  qtvcl::MessageBus::Send(&form, VELM_GROUP_CHANGE, 7);
  EXPECT_EQ(roleResets, 2);
  // Lets a retrieval that is still running finish before the form it reports to is destroyed.
  WaitUntil([&] { return !form.SysmonRetrievalPending(); });
}

TEST_F(MainFormTest, TheClockChangeIsPassedToEveryWindow) {
  TMainForm form;
  BusProbe probe;
  qtvcl::MessageBus::Send(&form, WM_TIMECHANGE);
  // The clock message is handled inside Send, but it is passed on as a queued broadcast, so the
  // queue is served before the probe is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(probe.seen.contains(VELM_SYSTEM_TIME_CHANGE));
}

TEST_F(MainFormTest, SystemMenuCommandsAreDroppedWhileMenuClicksAreDisabled) {
  TMainForm form;
  form.show();
  // The parameter says whether clicks are enabled: 0 disables them and 1 enables them again. The
  // same minimize command is sent in both states, so the difference can come from this switch
  // alone.
  qtvcl::MessageBus::Send(&form, VELM_ENDISABLE_MAIN_MENU_CLICKS, 0);
  EXPECT_TRUE(form.MainMenuClicksDisabled());
  qtvcl::MessageBus::Send(&form, WM_SYSCOMMAND, 0xF020);  // minimize
  EXPECT_FALSE(form.isMinimized());
  qtvcl::MessageBus::Send(&form, VELM_ENDISABLE_MAIN_MENU_CLICKS, 1);
  EXPECT_FALSE(form.MainMenuClicksDisabled());
  qtvcl::MessageBus::Send(&form, WM_SYSCOMMAND, 0xF020);
  EXPECT_TRUE(form.isMinimized());
}

TEST_F(MainFormTest, SyslogEventsAreReadOnlyWhileTheSyslogWindowIsOpen) {
  int reads = 0;
  MainFormServices().ReadBufferedSyslogMessages = [&] { ++reads; };
  registerWindow<TfrmSyslog>("TfrmSyslog");
  TMainForm form;
  form.EnableActions();
  // No window is open yet, so the event must not read the buffer. After the action has opened the
  // window the same event reads it once.
  qtvcl::MessageBus::Send(&form, VELM_SYSLOG_EVENT);
  EXPECT_EQ(reads, 0);
  form.Action(QStringLiteral("aSyslogMonitor"))->trigger();
  qtvcl::MessageBus::Send(&form, VELM_SYSLOG_EVENT);
  EXPECT_EQ(reads, 1);
}

// Declared here because tests above its definition use it; the body follows after the placement
// test.
void ClusterNeedingMasterSelection(Sim_System_Store& store);

// While "Ethernet 1" routes, the cluster command asks for bridging and opens nothing.
TEST_F(MainFormTest, TheClusterCommandAsksForBridgedEthernet) {
  registerWindow<TfrmClusterMonitor>("TfrmClusterMonitor");
  // The cluster records alone leave "Ethernet 1" routing. The tests that expect the cluster window
  // switch the interface to bridging as well.
  ClusterNeedingMasterSelection(system.sim->system_store());
  TMainForm form;
  form.EnableActions();
  ASSERT_TRUE(form.Action(QStringLiteral("aCluster"))->isEnabled());
  Boxes boxes;
  form.Action(QStringLiteral("aCluster"))->trigger();
  EXPECT_EQ(boxes.added(), QStringList{"You have to switch the Ethernet interfaces from Routing mode to Bridging mode before you "
                                       "can create or join an Velmcluster."});
  EXPECT_TRUE(openWindows(form).isEmpty());
}

// A member of a cluster: the cluster action opens its monitor.
TEST_F(MainFormTest, MasterSelectionWarnsAndOpensTheClusterWindow) {
  registerWindow<TfrmClusterMonitor>("TfrmClusterMonitor");
  ClusterNeedingMasterSelection(system.sim->system_store());
  ASSERT_TRUE(system.sim->swr().set_interface_bridging("Ethernet 1", true));  // as a cluster member's
  TMainForm form;
  form.EnableActions();
  ASSERT_TRUE(form.Action(QStringLiteral("aCluster"))->isEnabled());
  Boxes boxes;
  // The message alone leads to both results: the warning in a box and, without a further command,
  // the opened monitor window.
  qtvcl::MessageBus::Send(&form, VELM_VALIDATE);
  EXPECT_EQ(boxes.added(), QStringList{"Both Primary and Redundant nodes simultaneously attempted to become Cluster Master.\r\n"
                                       "Redundancy mirroring is now disabled. Master selection is required."});
  EXPECT_EQ(openWindows(form), QStringList{"TfrmClusterMonitor"});
}

TEST_F(MainFormTest, TheManualNoticeEnablesTheActionAndReportsByCode) {
  QTemporaryDir help;
  MainFormServices().HelpFolder = [&] { return help.path(); };
  QList<QUrl> opened;
  // Code 0 and code 0x102 share the download text, and codes 1 and 4 report nothing. Whatever the
  // code, the notice enables the action again, which is why each pass disables it first.
  const struct {
    int code;
    const char* box;
  } cases[] = {{0, "Cannot download Acrobat Reader installation package"},
               {0x102, "Cannot download Acrobat Reader installation package"},
               {3, "Cannot run Acrobat Reader installation package"},
               {5, "No administrator's manual is installed with this Velm Administrator"},
               {1, nullptr},
               {4, nullptr}};
  TMainForm form;
  QAction* manual = form.Action(QStringLiteral("aUsersManual"));
  for (const auto& c : cases) {
    manual->setEnabled(false);
    Boxes boxes;
    qtvcl::MessageBus::Send(&form, VELM_ACROBAT_INSTALL_NOTIFY, c.code);
    EXPECT_TRUE(manual->isEnabled()) << c.code;
    if (c.box) {
      ASSERT_EQ(boxes.added().size(), 1) << c.code;
      // Compared by its beginning, so a box may add details after the fixed text.
      EXPECT_TRUE(boxes.added()[0].startsWith(QLatin1String(c.box))) << boxes.added()[0].toStdString();
    } else {
      EXPECT_TRUE(boxes.added().isEmpty()) << c.code;
    }
  }
  // With the manual installed it opens on the desktop.
  QFile pdf(QDir(help.path()).filePath(QStringLiteral("manual.pdf")));
  // An empty file is enough: the program looks for it and hands its address to the desktop, which
  // the handler below takes over.
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.close();
  Opener opener;
  opener.out = &opened;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  Boxes boxes;
  manual->trigger();
  EXPECT_FALSE(manual->isEnabled());  // until the notice comes back
  ASSERT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }));
  EXPECT_TRUE(manual->isEnabled());
  EXPECT_EQ(opened.value(0).toLocalFile(), pdf.fileName());
  EXPECT_TRUE(boxes.added().isEmpty());
  // URL handlers are registered for the whole process by scheme, so this one is removed while the
  // opener and its list still exist.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// ---- plug-in report, exception box, help -------------------------------------------------------

TEST_F(MainFormTest, ThePluginReportListsErrorsInOrderAndSaysWhenNoneLoaded) {
  QStringList errors;
  EXPECT_EQ(DevicePluginsLoadingReport(errors, 0), "No device plugins were loaded!");
  EXPECT_EQ(DevicePluginsLoadingReport(errors, 2), "");
  // Added in the wrong order on purpose: the report lists Alpha before Zeta. The second argument
  // is the number of plug-ins loaded; just a 0 adds the closing sentence.
  errors << QStringLiteral("DP_Zeta.plg: bad version") << QStringLiteral("DP_Alpha.plg: missing entry");
  EXPECT_EQ(DevicePluginsLoadingReport(errors, 0),
            "There were errors when loading device plugins:\r\n\r\nDP_Alpha.plg: missing entry\r\nDP_Zeta.plg: bad version"
            "\r\n\r\nNo device plugins were loaded!");
  // The report takes the list by reference and empties it, so an error is reported once. The next
  // call shows the newly added entry and none of the old ones.
  EXPECT_TRUE(errors.isEmpty());
  errors << QStringLiteral("DP_Beta.plg: bad version");
  EXPECT_EQ(DevicePluginsLoadingReport(errors, 1), "There were errors when loading device plugins:\r\n\r\nDP_Beta.plg: bad version");
  // The window asks for the report when it is first shown (no plug-in is loaded here).
  TMainForm form;
  Boxes boxes;
  form.show();
  // Waited for, because the report is not produced inside show() itself but from work that follows
  // it.
  ASSERT_TRUE(WaitUntil([&] { return boxes.added().contains(QStringLiteral("No device plugins were loaded!")); }));
}

TEST_F(MainFormTest, OneExceptionBoxAtATimeEveryExceptionLogged) {
  QStringList log;
  SetDebugPrintSink([&](const QByteArray& group, int, const QByteArray& text) {
    if (group == "InternMsg") log << QString::fromUtf8(text);
  });
  int boxes = 0;
  QString caption;
  TMainForm form;
  // The hook raises the second failure from inside the first box, the way a timer could while the
  // box's loop runs. It would call itself without end if the form did not refuse a second box.
  MainFormServices().ShowExceptionBox = [&](QWidget*, const QString& message) {
    ++boxes;
    caption = message;
    // A second failure while the box is open (a timer, say).
    form.AdminException(QStringLiteral("second"));
    EXPECT_TRUE(form.ExceptionBoxShowing());
  };
  form.AdminException(QStringLiteral("first"));
  // The sink refers to the local list, and the third failure below is not meant to be recorded.
  // The order of the two entries shows that the nested failure is logged although it gets no box.
  SetDebugPrintSink(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, "first");
  EXPECT_EQ(log, (QStringList{"!!! Uncaught  exception: first", "!!! Uncaught  exception: second"}));
  EXPECT_FALSE(form.ExceptionBoxShowing());
  // A box that fails to show does not leave the mode on.
  MainFormServices().ShowExceptionBox = [&](QWidget*, const QString&) { throw std::runtime_error("no display"); };
  // The exception of the hook must not leave AdminException, and the mark for a showing box must
  // be taken back on this path too; if it stayed on, no later failure would be shown.
  form.AdminException(QStringLiteral("third"));
  EXPECT_FALSE(form.ExceptionBoxShowing());
}

TEST_F(MainFormTest, AnExceptionLeavingAnEventReachesTheBox) {
  QStringList shown;
  MainFormServices().ShowExceptionBox = [&](QWidget*, const QString& message) { shown << message; };
  TMainForm form;
  // The return value of the guarded call is passed through when nothing is thrown and is false
  // after an exception. Both the program's own error type and a standard exception end in the box
  // with their plain message.
  EXPECT_TRUE(DeliverGuarded([] { return true; }));
  EXPECT_FALSE(DeliverGuarded([]() -> bool { throw EVelmError(QStringLiteral("Record is locked")); }));
  EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("out of range"); }));
  EXPECT_EQ(shown, (QStringList{"Record is locked", "out of range"}));
}

// The start-up's filter keeps what the program reports itself (a lost system, a file that cannot
// be created) out of the exception dump; a library error that escaped its handler is dumped.
// Every exception still reaches the box but a lost link, which the connection-loss window answers.
TEST_F(MainFormTest, ExpectedExceptionsReachTheBoxWithoutADump) {
  // Installs the filter that decides about dumps; without it the table below would test the
  // unfiltered handling.
  InitEurekaEvents();
  QStringList shown, dumped;
  MainFormServices().ShowExceptionBox = [&](QWidget*, const QString& message) { shown << message; };
  MainFormServices().DumpAndNotify = [&](const QString& message) { dumped << message; };
  TMainForm form;
  // The two results are independent. The first two cases are shown but not dumped, the next four
  // are both, and the last is neither. The shown member defaults to true, so just that last row
  // spells it out.
  const struct {
    std::function<bool()> raise;
    const char* message;
    bool dumped;
    bool shown = true;
  } cases[] = {
      {[]() -> bool { throw EVelmBoxConnectionError(QStringLiteral("No connection")); }, "No connection", false},
      {[]() -> bool { throw EFCreateError(QStringLiteral("Cannot create file /x")); }, "Cannot create file /x", false},
      {[]() -> bool { throw EVelmError(QStringLiteral("Record is locked")); }, "Record is locked", true},
      {[]() -> bool { throw std::runtime_error("out of range"); }, "out of range", true},
      {[]() -> bool { throw EVelmDllException(QStringLiteral("Unknown exception [Files.cpp :40]")); },
       "Unknown exception [Files.cpp :40]", true},
      {[]() -> bool { throw EVelmDllLogicalError(QStringLiteral("Unable to start transaction"), -3); },
       "Unable to start transaction", true},
      {[]() -> bool { throw ECommunicationError(QStringLiteral("communication_error [ClusterManager.cpp :113]")); },
       "communication_error [ClusterManager.cpp :113]", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    shown.clear();
    dumped.clear();
    EXPECT_FALSE(DeliverGuarded(c.raise));
    EXPECT_EQ(shown, c.shown ? QStringList{QLatin1String(c.message)} : QStringList());
    EXPECT_EQ(dumped, c.dumped ? QStringList{QLatin1String(c.message)} : QStringList());
  }
}

TEST_F(MainFormTest, HelpClosesAnOpenMenuAndSaysPlainlyWhenNoneIsInstalled) {
  // An empty folder name stands for no installed help.
  MainFormServices().HelpFolder = [] { return QString(); };
  TMainForm form;
  form.show();
  QMenu* file = form.Menu(QStringLiteral("File"));
  file->popup(QPoint(10, 10));
  ASSERT_TRUE(WaitUntil([&] { return file->isVisible(); }));
  Boxes boxes;
  form.AdminHelp();
  EXPECT_FALSE(file->isVisible());
  // The menu is closed at once, but the box must not have appeared when AdminHelp returns. It
  // comes later from the event loop, which the next line waits for.
  EXPECT_FALSE(boxes.added().contains(QStringLiteral("No help is installed with this Velm Administrator.")));  // after the hook
  ASSERT_TRUE(WaitUntil([&] { return boxes.added().contains(QStringLiteral("No help is installed with this Velm Administrator.")); }));

  // An installed help opens its start page, or the topic's page when there is one.
  QTemporaryDir help;
  // The pages are created empty; whether a file of that name exists is what decides which page
  // opens.
  for (const char* page : {"index.html", "42.html"}) {
    QFile f(QDir(help.path()).filePath(QLatin1String(page)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  MainFormServices().HelpFolder = [&] { return help.path(); };
  QList<QUrl> opened;
  Opener opener;
  opener.out = &opened;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  // Three requests follow: the topics action opens the start page, topic 42 has its own page, and
  // topic 7 has none and falls back to the start page. The topic is the last argument of the
  // message.
  form.Action(QStringLiteral("aHelpTopics"))->trigger();
  qtvcl::MessageBus::Send(&form, VELM_CONTEXT_HELP, 15, 42);
  qtvcl::MessageBus::Send(&form, VELM_CONTEXT_HELP, 15, 7);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(opened.size(), 3);
  EXPECT_TRUE(opened[0].toLocalFile().endsWith(QLatin1String("/index.html")));
  EXPECT_TRUE(opened[1].toLocalFile().endsWith(QLatin1String("/42.html")));
  EXPECT_TRUE(opened[2].toLocalFile().endsWith(QLatin1String("/index.html")));
}

// ---- branding, placement, the show-time checks ---------------------------------------------------

TEST_F(MainFormTest, TheBrandNamesTheWebSiteEntryAndItsLogoSitsBottomRight) {
  // The empty name and an unknown one both give the default brand, so a wrong setting does not
  // leave the entry without a name.
  const struct {
    const char* oem;
    const char* company;
  } cases[] = {{"", "Vedavo"}, {"HALVORN", "Halvorn"}, {"nobody", "Vedavo"}};
  for (const auto& c : cases) {
    // The options have to be set before the form is built, because the form takes the names and
    // the logo from them. That is why each brand gets a new form.
    InitGlobalOptions({QStringLiteral("OEM=%1").arg(QLatin1String(c.oem))});
    TMainForm form;
    EXPECT_EQ(form.Action(QStringLiteral("aWebSite"))->text(), QStringLiteral("%1 &Web Site").arg(QLatin1String(c.company)));
    EXPECT_EQ(form.Action(QStringLiteral("aWebSite"))->statusTip(), QStringLiteral("Visit %1 Web Site").arg(QLatin1String(c.company)));
    form.resize(900, 600);
    form.show();
    QCoreApplication::processEvents();
    const QWidget* client = form.Frame()->viewport();
    ASSERT_FALSE(form.Logo()->pixmap().isNull());
    // Compared with the viewport's own rectangle, so both are in the same coordinates. The check
    // is repeated after the window shrinks, since the logo has to follow the corner.
    EXPECT_EQ(form.Logo()->geometry().bottomRight(), client->rect().bottomRight());
    form.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Logo()->geometry().bottomRight(), client->rect().bottomRight());
  }
  // The options belong to the whole process; an empty list brings the default brand back for the
  // tests after this one.
  InitGlobalOptions({});
  EXPECT_EQ(Globals().optOEM, oemNative);
}

TEST_F(MainFormTest, ThePlacementIsSavedAndRestored) {
  {
    // The inner block matters: the placement is written when the first form is destroyed, and the
    // second one reads it while it is being built.
    TMainForm form;
    form.showNormal();
    form.resize(777, 555);
    QCoreApplication::processEvents();
  }
  TMainForm again;
  EXPECT_EQ(again.size(), QSize(777, 555));
}

// Puts a two-node cluster into the store in the state where both nodes claim the master role. The
// tests call it before they build the form, and those that expect the cluster window also set
// "Ethernet 1" to bridging.
void ClusterNeedingMasterSelection(Sim_System_Store& store) {
  IPC_SC::t_cluster_local_config member;
  IPC_SC::t_cluster_local_config_Construct(&member);
  member.type = IPC_SC::CLUSTER_2NODE_TYPE;
  // The same cluster id as in the full configuration below, and the port matches that of the first
  // node there, so the two records describe one cluster.
  member.cluster_id = 3;
  member.port = 1;
  member.role = MASTER_NODE_ROLE;
  store.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &member);
  IPC_SC::t_cluster_node_config nodes[2] = {};
  nodes[0].PortID_Velm = static_cast<IPC_SC::VelmClusterNodePort>(1);
  nodes[0].RoleID = MASTER_NODE_ROLE;
  // The record's field is a plain char pointer, so the literal's const is cast away; nothing may
  // write through this pointer.
  nodes[0].SN = const_cast<char*>("SN-A");
  nodes[1].PortID_Velm = static_cast<IPC_SC::VelmClusterNodePort>(5);
  nodes[1].RoleID = MASTER_NODE_ROLE;
  nodes[1].SN = const_cast<char*>("SN-B");
  IPC_SC::t_full_cluster_config cfg;
  IPC_SC::t_full_cluster_config_Construct(&cfg);
  cfg.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
  cfg.ClusterID = 3;
  // The number of nodes and the length of the list both have to agree with the two entries of the
  // array.
  cfg.NumberOfNodes = 2;
  cfg.ClusterNode.len = 2;
  cfg.ClusterNode.val = nodes;
  store.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &cfg);
  store.set_number("cluster_state", IPC_SC::NS_OPERATIONAL);
  // This state, together with the operational one above, is what the form reports as a needed
  // master selection.
  store.set_number("cluster_redundancy", IPC_SC::REDUN_REQ_MASTER_SELECT);
}

TEST_F(MainFormTest, ShowingTheWindowOfAClusterThatNeedsAMasterWarns) {
  registerWindow<TfrmClusterMonitor>("TfrmClusterMonitor");
  ClusterNeedingMasterSelection(system.sim->system_store());
  ASSERT_TRUE(system.sim->swr().set_interface_bridging("Ethernet 1", true));  // as a cluster member's
  // Nothing is sent to the form in this test. Showing it has to start the check, and the window is
  // waited for because it opens after show() has returned.
  Boxes boxes;
  TMainForm form;
  form.EnableActions();
  form.show();
  ASSERT_TRUE(WaitUntil([&] { return openWindows(form).contains(QStringLiteral("TfrmClusterMonitor")); }));
  EXPECT_TRUE(boxes.added().contains(
      "Both Primary and Redundant nodes simultaneously attempted to become Cluster Master.\r\n"
      "Redundancy mirroring is now disabled. Master selection is required."));
}

// The program's start-up fills the small dialogs' host: a restart question without a system name
// names the connected system's model.
TEST_F(MainFormTest, TheRestartQuestionNamesTheConnectedSystem) {
  // A copy of the host is kept and written back at the end, because installing the program's
  // functions changes the one shared host for all tests.
  const VelmGrid::TSmallDialogsHost saved = VelmGrid::TSmallDialogsHost::Instance();
  InstallSmallDialogsHost();
  QString warning;
  // The script runs in place of the user when the next dialog opens: it gets the dialog, reads it,
  // and its return value becomes the answer. Cancel here makes the question come back as not
  // confirmed.
  qtvcl::DialogRunner::PushScript([&warning](QDialog* d) {
    if (auto* confirm = qobject_cast<VelmGrid::TdlgRebootConfirm*>(d)) warning = confirm->lblWarning()->text();
    return int(QMessageBox::Cancel);
  });
  // The second argument, the system's name, is empty. The text therefore has to get the model from
  // the connected system.
  EXPECT_FALSE(VelmGrid::IsRebootConfirmed(QStringLiteral("SIP and RTP settings"), QString(), nullptr));
  EXPECT_EQ(warning, QStringLiteral("Changing the SIP and RTP settings requires a reboot of the VelmHeron."));
  VelmGrid::TSmallDialogsHost::Instance() = saved;
}

// ---- administrator password, setup wizard, leaving the group -----------------------------------

TEST_F(MainFormTest, TheAdministratorPasswordIsCheckedChangedAndKeptForTheNextLogin) {
  QStringList errors;
  VelmGrid::TSmallDialogsHost::Instance().ShowError = [&](const QString& m) { errors << m; };
  {
    TMainForm form;
    // SetUp logs in as "admin", which is not the account this action is for, so it must stay
    // disabled. The form is destroyed before the login is changed.
    form.EnableActions();
    EXPECT_FALSE(form.Action(QStringLiteral("aAdminPassword"))->isEnabled()) << "only for the Administrator login";
  }
  disconnect_from_velm();
  // The account is added to the simulated system before the second login, with the same password
  // as the first, so that the current password is known to the script below.
  ASSERT_TRUE(system.sim->login().add_admin("Administrator", kPassword, 1));
  ASSERT_TRUE(CoreLogin(kAddress, QStringLiteral("Administrator"), QLatin1String(kPassword)));
  TMainForm form;
  form.EnableActions();
  QAction* a = form.Action(QStringLiteral("aAdminPassword"));
  ASSERT_TRUE(a->isEnabled());
  const struct {
    const char* current;
    const char* next;
  } refused[] = {{kPassword, "Fresh-22"}, {kPassword, "Fr\xc3\xa9sh22"}, {"Wrong1", "Fresh22"}};
  QString title;
  bool stayedOpen = true;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<VelmGrid::TdlgUserPassword*>(d);
    title = dlg->windowTitle();
    EXPECT_EQ(dlg->meNewPassword()->maxLength(), 31);
    // All refused entries go through the one dialog that is open. After each of them it has to
    // stay open, and the flag remembers a single failure across the loop.
    for (const auto& r : refused) {
      dlg->meOldPassword()->setText(QString::fromUtf8(r.current));
      dlg->meNewPassword()->setText(QString::fromUtf8(r.next));
      dlg->meConfirmPassword()->setText(QString::fromUtf8(r.next));
      dlg->btnOk()->click();
      stayedOpen = stayedOpen && dlg->isVisible();
    }
    dlg->meOldPassword()->setText(QLatin1String(kPassword));
    dlg->meNewPassword()->setText(QStringLiteral("Fresh22"));
    dlg->meConfirmPassword()->setText(QStringLiteral("Fresh22"));
    // The last entry is valid and closes the dialog, whose own result is then passed on as the
    // script's answer.
    dlg->btnOk()->click();
    return dlg->result();
  });
  a->trigger();
  // The hook refers to the local list of errors and sits in the shared host, so it is removed as
  // soon as the dialog is done.
  VelmGrid::TSmallDialogsHost::Instance().ShowError = nullptr;
  EXPECT_EQ(title, QStringLiteral("Change Administrator Password"));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(errors, (QStringList{QStringLiteral("Password can contain only letters and digits"),
                                 QStringLiteral("Password can contain only letters and digits"),
                                 QStringLiteral("Incorrect current password")}));
  // The connection has to remember the new password, as a later login of the program itself would
  // otherwise use the old one.
  EXPECT_EQ(VelmConnection()->Password(), QStringLiteral("Fresh22"));
  disconnect_from_velm();
  // The change is tested on the system, not just in the program: the old password is refused and
  // the new one accepted.
  EXPECT_FALSE(CoreLogin(kAddress, QStringLiteral("Administrator"), QLatin1String(kPassword)));
  disconnect_from_velm();
  EXPECT_TRUE(CoreLogin(kAddress, QStringLiteral("Administrator"), QStringLiteral("Fresh22")));
}

// The program's dialogs open centred on the main window, wherever that stands on the screen.
TEST_F(MainFormTest, ThePasswordDialogOpensCentredOnTheMainWindow) {
  disconnect_from_velm();
  ASSERT_TRUE(system.sim->login().add_admin("Administrator", kPassword, 1));
  ASSERT_TRUE(CoreLogin(kAddress, QStringLiteral("Administrator"), QLatin1String(kPassword)));
  TMainForm form;
  form.EnableActions();
  // Small and near the corner on purpose: its centre, about (269, 209), must differ from the
  // screen's, or a dialog centred on the screen would pass as well. The last check makes sure of
  // that.
  form.setGeometry(10, 20, 520, 380);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QRect shown;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    if (qobject_cast<VelmGrid::TdlgUserPassword*>(d)) shown = d->geometry();
    return int(QDialog::Rejected);
  });
  form.Action(QStringLiteral("aAdminPassword"))->trigger();
  ASSERT_TRUE(shown.isValid());
  const QPoint want = form.geometry().center();
  // The distance is the sum of both offsets; up to 4 pixels are allowed for rounding and the
  // window frame.
  EXPECT_LE((shown.center() - want).manhattanLength(), 4) << shown.center().x() << "," << shown.center().y();
  EXPECT_NE(want, form.screen()->geometry().center());
}

TEST_F(MainFormTest, TheSetupWizardShowsThePagesTheAdministratorMayChangeThenTheRestartPage) {
  int made = 0;
  registerWindow<TWizardTestPage>("TfrmSystemSettings");
  // Pages of the wizard are registered under the window's name with "Modal" appended. The counter
  // is in these factories alone, so it counts wizard pages and not ordinary windows.
  TWindowRegistry::Register(QStringLiteral("TfrmSystemSettingsModal"), [&made](QWidget* owner) -> QWidget* {
    ++made;
    auto* page = new TWizardTestPage(owner);
    page->SetCaption(QStringLiteral("System Settings"));
    return page;
  });
  // Interface pages are offered only where their actions are enabled: velmsim has no BRI.
  TWindowRegistry::Register(QStringLiteral("TfrmBRIInterfacesModal"), [&made](QWidget* owner) -> QWidget* {
    ++made;
    return new TWizardTestPage(owner);
  });
  TMainForm form;
  form.EnableActions();
  QAction* a = form.Action(QStringLiteral("aWizard"));
  ASSERT_TRUE(a->isEnabled());
  ASSERT_FALSE(form.Action(QStringLiteral("aBRIInterfaces"))->isEnabled());
  QStringList captions;
  // Finds the page on the screen among the top-level windows, since the wizard creates its pages
  // itself and the test holds no pointer to them. It gives null when no page is visible.
  auto visiblePage = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* page = qobject_cast<TBaseWizardForm*>(w); page && page->isVisible()) return page;
    return static_cast<TBaseWizardForm*>(nullptr);
  };
  // Queued before the action is triggered, because the wizard runs inside trigger(); the timer
  // fires in its event loop and plays the user.
  QTimer::singleShot(0, &form, [&] {
    TBaseWizardForm* first = visiblePage();
    if (first) {
      captions << first->windowTitle();
      first->bNext->click();
    }
    if (auto* last = qobject_cast<TInitialWizardFinalForm*>(visiblePage())) {
      captions << last->windowTitle();
      last->bWizardCloseCancel->click();  // nothing changed: leaves without asking
    }
    // Whatever happened, the wizard ends, so the test fails instead of waiting.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* page = qobject_cast<TBaseWizardForm*>(w); page && page->Wizard() && page->Wizard()->Running())
        return page->Wizard()->CloseAllForms();
  });
  a->trigger();
  // One page was built, so the factory of the interface page, whose action is disabled, was not
  // called. The final page is the program's own and is not counted, though the captions number it
  // as step 2 of 2.
  EXPECT_EQ(made, 1);
  ASSERT_EQ(captions.size(), 2) << captions.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(captions[0].contains(QStringLiteral("System Settings"))) << captions[0].toStdString();
  EXPECT_TRUE(captions[0].contains(QStringLiteral("step 1 of 2"))) << captions[0].toStdString();
  EXPECT_TRUE(captions[1].contains(QStringLiteral("step 2 of 2"))) << captions[1].toStdString();
  // An override cursor set while the wizard was working would stay on the whole application, so
  // none may be left.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainFormTest, LeavingTheGroupIsOfferedOnlyWithTheGroupComponent) {
  TMainForm form;
  form.EnableActions();
  // Without the function for leaving, the action stays off. Once that function and a group role
  // are provided, another pass over the rights enables it.
  EXPECT_FALSE(form.Action(QStringLiteral("aLeaveGroup"))->isEnabled());
  int left = 0;
  MainFormServices().LeaveGroup = [&left] { ++left; };
  MainFormServices().GroupRole = [] { return 2; };
  form.EnableActions();
  QAction* a = form.Action(QStringLiteral("aLeaveGroup"));
  ASSERT_TRUE(a->isEnabled());
  a->trigger();
  EXPECT_EQ(left, 1);
}

// A view-only group administrator keeps "Velmnetwork" when the question for this system's group
// role fails: the failure is shown (a lost connection is not) and the group window stays
// reachable.
TEST_F(MainFormTest, AFailedGroupRoleQueryLeavesTheGroupWindowReachable) {
  registerWindow<TfrmUsers>("TVelmGroupForm");
  // Undone in a destructor because a failing ASSERT returns from the test at once; lines at the
  // end of the body would then be skipped, and the fault and the profile would reach the next
  // test.
  struct Restore {
    Sim_Fixture& system;
    ~Restore() {
      system.sim->model().clear_faults();
      SetIgnoreLostConnection(false);
      ResetGroupRoleCache();
      Globals().CurrLogUsrAdminProfile = DefaultAdminProfile();
    }
  } restore{system};
  TLoggedAdminProfile viewer;
  viewer.Valid = true;
  viewer.Name = QStringLiteral("Group viewers");
  // The view right for the group is set and no other is granted here, so the profile may look at a
  // group but not create one.
  viewer.Rights[size_t(IPC_DBMgr::artGroupConfigure)] = aatView;
  SetIgnoreLostConnection(true);
  struct Case {
    const char* name;
    std::function<void()> failRole;
    QStringList boxes;
  };
  // Two ways to fail: an error thrown by the role function, which must be shown, and a refusal by
  // the system, which counts as a lost connection and must show nothing.
  const Case cases[] = {
      {"the group model raises the library error",
       [] { MainFormServices().GroupRole = []() -> int { throw EVelmDllException(QStringLiteral("No group answer")); }; },
       {QStringLiteral("No group answer")}},
      {"the system refuses the question",
       [this] {
         // The models are installed again so that the question really goes to the system, where
         // the fault added next refuses it. The role function set before the form was built would
         // not ask at all.
         InstallMainFormModels();
         system.sim->model().add_fault({IPC_VelmGroups::VelmGroup::call_GetRole, SF_ERROR_REPLY, 3});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Globals().CurrLogUsrAdminProfile = viewer;
    // A role of 0 while the form is built means no group, so the entry starts disabled and its
    // later enabling can only come from the failed question.
    MainFormServices().GroupRole = [] { return 0; };
    TMainForm form;
    form.EnableActions();
    QAction* group = form.Action(QStringLiteral("aVelmGroup"));
    ASSERT_FALSE(group->isEnabled());  // no group, no right to make one
    // The failure is put in place after the form is ready. The group change then makes the form
    // ask for the role again and run into it.
    c.failRole();
    const Boxes boxes;
    qtvcl::MessageBus::Send(&form, VELM_GROUP_CHANGE);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(form.Action(QStringLiteral("aLeaveGroup"))->isEnabled());
    // The sizes are compared first with ASSERT, since the loop after it uses the same index for
    // both lists.
    ASSERT_EQ(boxes.added().size(), c.boxes.size()) << boxes.added().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < c.boxes.size(); ++i) EXPECT_TRUE(boxes.added()[i].contains(c.boxes[i]));
  }
}

TEST_F(MainFormTest, TheDebugSwitchesFlipAndShowTheirStateAndTheWebSiteOpens) {
  Globals().optDebugMode = true;
  // The hooks read and flip these two variables, so they take the place of the library's real
  // switches, and their final values show whether the flips reached them.
  bool log = false, monitor = false;
  MainFormServices().DebugLogOn = [&log] { return log; };
  MainFormServices().XRPCMonOn = [&monitor] { return monitor; };
  {
    TMainForm form;
    // The debug actions depend on the model as well as on the rights, so both passes are made.
    // Without a function to flip them they must stay disabled.
    form.EnableActionsByModel();
    form.EnableActions();
    EXPECT_FALSE(form.Action(QStringLiteral("aDebugLog"))->isEnabled()) << "no switch installed";
  }
  MainFormServices().FlipDebugLog = [&log] { log = !log; };
  MainFormServices().FlipXRPCMon = [&monitor] { monitor = !monitor; };
  TMainForm form;
  form.EnableActionsByModel();
  form.EnableActions();
  for (const char* name : {"aDebugLog", "aXRPCMon"}) {
    QAction* a = form.Action(QLatin1String(name));
    ASSERT_TRUE(a->isEnabled()) << name;
    // Triggered twice: the mark has to follow the switch on and off again. Both variables
    // therefore end as false.
    a->trigger();
    EXPECT_TRUE(a->isChecked()) << name;
    a->trigger();
    EXPECT_FALSE(a->isChecked()) << name;
  }
  EXPECT_FALSE(log);
  EXPECT_FALSE(monitor);

  QList<QUrl> opened;
  Opener opener;
  opener.out = &opened;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
  QAction* web = form.Action(QStringLiteral("aWebSite"));
  ASSERT_TRUE(web->isEnabled());
  web->trigger();
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  // Exactly one URL, taken from the brand's own data, so the test follows the brand and repeats no
  // address.
  EXPECT_EQ(opened, QList<QUrl>{QUrl(OEMGetInfo().CompanyURL)});
  EXPECT_TRUE(web->isEnabled());
}

// ---- the Window menu, one window of a kind, help requests, the syslog pop-up -----------------------

namespace spm {
// The class name in the meta object differs from the registered name "TfrmSecurityPolicyManager".
// A search for an open window by class name would miss it and open a second one.
class TfrmPolicyManager : public QWidget {
  Q_OBJECT
};
}  // namespace spm

// A window with a grid-less body and its own Help button.
class TfrmWithHelp : public QWidget {
  Q_OBJECT
 public:
  TfrmWithHelp() {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edName"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->move(0, 30);
    // The context sits on the window and not on its controls. F1 in the edit field and the Help
    // button both have to find it by way of the window.
    setProperty("HelpContext", 4242);
    resize(300, 200);
  }
};

TEST_F(MainFormTest, AWindowOfANamespacedClassOpensOnceUnderItsRegisteredName) {
  int made = 0;
  registerWindow<spm::TfrmPolicyManager>("TfrmSecurityPolicyManager", &made);
  TMainForm form;
  form.show();
  // The second call has to bring back the open window; the counter shows that the factory ran
  // once.
  for (int i = 0; i < 2; ++i) TWindowRegistry::Invoke(QStringLiteral("TfrmSecurityPolicyManager"), &form);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(form.Frame()->subWindowList().size(), 1);
}

TEST_F(MainFormTest, TheWindowMenuTilesInsideTheFrameMinimizesOnScreenAndListsTheWindows) {
  registerWindow<TfrmUsers>("TfrmUsers");
  registerWindow<TfrmMDevices>("TfrmMDevices");
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  TMainForm form;
  form.resize(1000, 700);
  form.show();
  form.EnableActions();
  for (const char* cls : {"TfrmUsers", "TfrmMDevices", "TfrmDialPlan"}) TWindowRegistry::Invoke(QLatin1String(cls), &form);
  const QSize before = form.size();
  const QRect client = form.Frame()->viewport()->rect();
  // Read in creation order, so the two lists compare the same window at the same place, whichever
  // window is active.
  auto geometries = [&form] {
    QList<QRect> out;
    for (QMdiSubWindow* sub : form.Frame()->subWindowList(QMdiArea::CreationOrder)) out << sub->geometry();
    return out;
  };
  form.Action(QStringLiteral("aWindowTileVertical"))->trigger();
  const QList<QRect> vertical = geometries();
  form.Action(QStringLiteral("aWindowTileHorizontal"))->trigger();
  const QList<QRect> horizontal = geometries();
  EXPECT_NE(vertical, horizontal);
  for (const QRect& r : vertical) {
    EXPECT_TRUE(client.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // Equal heights inside the frame are the mark of windows standing side by side. The comparison
    // of the two lists above makes sure the two commands do not give the same layout.
    EXPECT_EQ(r.height(), vertical.first().height());  // side by side
  }
  for (const QRect& r : horizontal) EXPECT_TRUE(client.contains(r));
  // Arranging the windows must not make the main window grow.
  EXPECT_EQ(form.size(), before);

  form.Action(QStringLiteral("aWindowMinimizeAll"))->trigger();
  for (QMdiSubWindow* sub : form.Frame()->subWindowList()) {
    EXPECT_TRUE(sub->isMinimized());
    // A minimized window has to stay within the visible part of the frame, or the user could not
    // reach it to bring it back.
    EXPECT_TRUE(client.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
  }

  // The Window menu ends with the open windows; choosing one brings it back.
  QMenu* windows = form.Menu(QStringLiteral("&Window"));
  ASSERT_NE(windows, nullptr);
  // The list of windows is made when the menu is about to open. Raising the signal does that
  // without showing the menu.
  emit windows->aboutToShow();
  QStringList listed;
  QAction* second = nullptr;
  for (QAction* a : windows->actions())
    if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) {
      listed << a->text().left(2);
      if (a->text().startsWith(QLatin1String("&2"))) second = a;
    }
  EXPECT_EQ(listed, (QStringList{QStringLiteral("&1"), QStringLiteral("&2"), QStringLiteral("&3")}));
  ASSERT_NE(second, nullptr);
  second->trigger();
  // The entry "&2" stands for the second window in creation order, which has index 1.
  QMdiSubWindow* chosen = form.Frame()->subWindowList(QMdiArea::CreationOrder)[1];
  EXPECT_FALSE(chosen->isMinimized());
  EXPECT_EQ(form.Frame()->activeSubWindow(), chosen);
  emit windows->aboutToShow();  // rebuilt, not appended
  int entries = 0;
  for (QAction* a : windows->actions())
    if (a->isCheckable() && a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) ++entries;
  EXPECT_EQ(entries, 3);
}

// "R&estore All" is offered while a window is open; it brings minimized windows back and leaves a
// maximized one as it is.
TEST_F(MainFormTest, RestoreAllIsOfferedWithOpenWindowsAndKeepsAMaximizedOne) {
  registerWindow<TfrmUsers>("TfrmUsers");
  registerWindow<TfrmMDevices>("TfrmMDevices");
  registerWindow<TfrmDialPlan>("TfrmDialPlan");
  TMainForm form;
  form.resize(1000, 700);
  form.show();
  form.EnableActions();
  QAction* restoreAll = form.Action(QStringLiteral("aWindowRestoreAll"));
  QMenu* windows = form.Menu(QStringLiteral("&Window"));
  ASSERT_NE(windows, nullptr);
  // The signal makes the form set the entry's state for a frame without windows.
  emit windows->aboutToShow();
  EXPECT_FALSE(restoreAll->isEnabled());  // nothing to restore

  for (const char* cls : {"TfrmUsers", "TfrmMDevices", "TfrmDialPlan"}) TWindowRegistry::Invoke(QLatin1String(cls), &form);
  // Waited for, as the state may follow the new windows by way of the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return restoreAll->isEnabled(); }));
  const QList<QMdiSubWindow*> subs = form.Frame()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 3);
  subs[0]->showMinimized();
  subs[1]->showMinimized();
  // The maximized window comes last so that it is the active one. Restoring the two others must
  // neither shrink it nor put them in front of it.
  subs[2]->showMaximized();
  ASSERT_TRUE(subs[2]->isMaximized());
  restoreAll->trigger();
  EXPECT_FALSE(subs[0]->isMinimized());
  EXPECT_FALSE(subs[1]->isMinimized());
  EXPECT_FALSE(subs[0]->isMaximized());
  EXPECT_TRUE(subs[2]->isMaximized());  // left as it was, still in front
  EXPECT_EQ(form.Frame()->activeSubWindow(), subs[2]);

  form.Action(QStringLiteral("aWindowClose"))->trigger();
  // One trigger of the action has to empty the frame of all three windows. The closing and the new
  // state of the entry may take some turns of the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Frame()->subWindowList().isEmpty(); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !restoreAll->isEnabled(); }));
  // A new pass over the rights keeps it off while no window is open.
  form.EnableActions();
  EXPECT_FALSE(restoreAll->isEnabled());
}

TEST_F(MainFormTest, F1AndTheHelpButtonAskForTheirWindowsTopicAndEveryHelpRequestIsAnswered) {
  MainFormServices().HelpFolder = [] { return QString(); };
  registerWindow<TfrmWithHelp>("TfrmUsers");
  TMainForm form;
  form.show();
  form.activateWindow();
  form.EnableActions();
  ASSERT_NE(TdmHelp::Instance(), nullptr);
  EXPECT_NE(form.findChild<QToolButton*>(QStringLiteral("tbWhatsThis")), nullptr);
  QList<int> requested;
  // Records the contexts as the help module gets them, apart from the boxes. A request that
  // arrives but goes unanswered can so be told from one that was never made.
  QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int c) { requested << c; });
  auto* w = static_cast<TfrmWithHelp*>(TWindowRegistry::Invoke(QStringLiteral("TfrmUsers"), &form));
  ASSERT_NE(w, nullptr);
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edName"));
  // The key goes to the control with the focus, so the context has to be found from the edit field
  // upwards: the window's 4242.
  edit->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
  Boxes boxes;
  const QString missing = QStringLiteral("No help is installed with this Velm Administrator.");
  // Without installed help every request says so: F1 twice, the Help button twice, Help Topics
  // twice, each press with its own box.
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_TRUE(WaitUntil([&] { return boxes.added().count(missing) == 1; }));
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_TRUE(WaitUntil([&] { return boxes.added().count(missing) == 2; })) << "the second F1 went unanswered";
  EXPECT_EQ(requested, (QList<int>{4242, 4242}));
  auto* helpButton = w->findChild<QPushButton*>(QStringLiteral("btnHelp"));
  // The count continues from the 2 boxes of F1: press 1 expects 3 and press 2 expects 4. Each
  // press waits for its own box before the next one.
  for (int press = 1; press <= 2; ++press) {
    QTest::mouseClick(helpButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return boxes.added().count(missing) == 2 + press; })) << "Help button press " << press;
  }
  EXPECT_EQ(requested, (QList<int>{4242, 4242, 4242, 4242}));
  QAction* topics = form.Action(QStringLiteral("aHelpTopics"));
  for (int press = 1; press <= 2; ++press) {
    topics->trigger();
    ASSERT_TRUE(WaitUntil([&] { return boxes.added().count(missing) == 4 + press; })) << "Help Topics " << press;
  }
  // The first four requests came from the window, so mid(4) leaves the two of the topics action.
  // They carry the main window's context, although another window is open in the frame.
  EXPECT_EQ(requested.mid(4), (QList<int>{TdmHelp::ContextOf(&form), TdmHelp::ContextOf(&form)}));
  requested.clear();

  // The login dialog's Help asks for its own context.
  TLoginDlg login;
  login.show();
  QPushButton* loginHelp = nullptr;
  for (QPushButton* b : login.findChildren<QPushButton*>())
    if (b->text().remove(QLatin1Char('&')) == QLatin1String("Help")) loginHelp = b;
  ASSERT_NE(loginHelp, nullptr);
  QTest::mouseClick(loginHelp, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return requested.size() == 1; }));
  EXPECT_EQ(requested.last(), 1064);
}

TEST_F(MainFormTest, TheWebSiteWithoutABrowserSaysSoInABox) {
  TMainForm form;
  form.EnableActions();
  // Takes away a handler another test may have left, so that the request reaches the platform
  // itself and fails there.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  Boxes boxes;
  form.Action(QStringLiteral("aWebSite"))->trigger();
  // The offscreen platform has no browser.
  ASSERT_EQ(boxes.added().size(), 1);
  EXPECT_TRUE(boxes.added().first().contains(OEMGetInfo().CompanyURL));
  EXPECT_TRUE(form.Action(QStringLiteral("aWebSite"))->isEnabled());
}

TEST_F(MainFormTest, TheSyslogPopUpComesForwardWithoutTakingTheKeyboard) {
  registerWindow<TfrmWithHelp>("TfrmUsers");
  registerWindow<TfrmSyslog>("TfrmSyslog");
  // With all rights granted, a missing permission cannot be the reason for the syslog window
  // staying closed.
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  TMainForm form;
  form.show();
  form.activateWindow();
  form.EnableActions();
  auto* w = TWindowRegistry::Invoke(QStringLiteral("TfrmUsers"), &form);
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edName"));
  edit->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
  // Called directly in place of a syslog event. The window has to open as the second one in the
  // frame while the edit field, focused above, keeps the focus.
  ASSERT_TRUE(form.ForceSyslogMonitor());
  ASSERT_EQ(openWindows(form).size(), 2);
  EXPECT_TRUE(edit->hasFocus());
  QTest::keyClicks(edit, QStringLiteral("abc"));
  EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

// ---- what the program gives the library: boxes, the wait dialog, assertion reports, debug lines

// The library's boxes: the caption it names (the default caption "Error" when it names none), the
// icon of the style's icon bits and the buttons of its button bits.
TEST(HostDialogs, LibraryBoxesShowTheirCaptionIconAndButtons) {
  const ADM_UpdateHostUI& ui = HostUpdateUI();
  // The style 0x24 occurs twice because it gives two buttons: pressing No and pressing Yes must
  // come back as different answers. The row without a caption expects the title "Error".
  const struct {
    const char* caption;
    std::uint32_t style;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    std::int32_t answer;
  } cases[] = {
      {"Warning", 0x30, "Warning", QMessageBox::Warning, QMessageBox::Ok, ADM_IDOK},
      {nullptr, 0x10, "Error", QMessageBox::Critical, QMessageBox::Ok, ADM_IDOK},
      {"Update", 0x24, "Update", QMessageBox::Question, QMessageBox::No, ADM_IDNO},
      {"Update", 0x24, "Update", QMessageBox::Question, QMessageBox::Yes, ADM_IDYES},
      {"Note", 0x40, "Note", QMessageBox::Information, QMessageBox::Ok, ADM_IDOK},
  };
  for (const auto& c : cases) {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      title = box->windowTitle();
      icon = box->icon();
      // The click closes the box as a user would. The value returned is Qt's button, and the host
      // has to translate it into the library's own code, such as ADM_IDNO for No.
      box->button(c.press)->click();
      return int(c.press);
    });
    EXPECT_EQ(ui.message_box(nullptr, "text", c.caption, c.style), c.answer) << c.style;
    EXPECT_EQ(title, c.title) << c.style;
    EXPECT_EQ(icon, c.icon) << c.style;
  }
}

// The wait dialog of an update: it ends when a tick says so, or with Cancel pressed.
TEST(HostDialogs, WaitDialogEndsByItsTickOrByCancel) {
  const ADM_UpdateHostUI& ui = HostUpdateUI();
  struct Ticks {
    int calls = 0;
    int done_after = 2;
    // Static, so it can be passed as a plain function pointer; the object comes back through the
    // untyped argument. It returns 1 from the call numbered done_after on: with 2, the first call
    // gives 0 and the second 1.
    static int tick(void* self) {
      auto* t = static_cast<Ticks*>(self);
      return ++t->calls >= t->done_after ? 1 : 0;
    }
  } ticks;
  QString title, text;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    title = d->windowTitle();
    text = d->findChild<QLabel*>()->text();
    while (d->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return d->result();
  });
  // The result tells how the dialog ended: 1 by its tick, and 2 by Cancel in the second half of
  // the test.
  EXPECT_EQ(ui.wait_dialog(nullptr, "Update", "Please close all open instances", "Cancel", 10, &Ticks::tick, &ticks), 1);
  EXPECT_EQ(title, QStringLiteral("Update"));
  EXPECT_EQ(text, QStringLiteral("Please close all open instances"));
  // No further tick may come after the one that ended the dialog.
  EXPECT_EQ(ticks.calls, 2);

  ticks = Ticks{};
  // Set so high that no tick can end the dialog, which leaves Cancel as the one way out.
  ticks.done_after = 1000000;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QPushButton* cancel = d->findChild<QPushButton*>();
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    return d->result();
  });
  EXPECT_EQ(ui.wait_dialog(nullptr, "Update", "text", "Cancel", 1000, &Ticks::tick, &ticks), 2);
}

// A failed run-time check of the library, raised on the program's thread, shows the report in
// "Debug subsystem" with Abort, Retry and Ignore once the start-up registered the host's
// interface; Ignore goes on behind the check. Off the program's thread the host shows nothing, and
// without the host's interface a report opens no window.
TEST(HostDialogs, LibraryAssertionReportsAreShown) {
  RegisterHostUI();
  int shown = 0;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    ++shown;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ignore)->click();
    return int(QMessageBox::Ignore);
  });
  // The call is made on the program's thread, so the box opens and is answered by the script
  // before it returns. Choosing Ignore lets the code after the failed check go on.
  EMPS_RegisterCallback(7, nullptr);  // a kind the library does not know: its check fails
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(title, QStringLiteral("Debug subsystem"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Assertion failed:\nfile '"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Condition: 'false'"))) << text.toStdString();
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);

  std::int32_t offThread = 0;
  // The program's thread waits in join() and serves no events. A host that passed the report on to
  // that thread would therefore block here; it has to return -1 by itself.
  std::thread worker([&] { offThread = HostUpdateUI().assert_report(nullptr, "report"); });
  worker.join();
  EXPECT_EQ(offThread, -1);

  ADM_SetUpdateHostUI(nullptr);
  // This script must not run, which the unchanged count of 1 shows. It is still waiting at the
  // end, so it is cleared there and cannot answer a dialog of another test.
  qtvcl::DialogRunner::PushScript([&](QDialog*) {
    ++shown;
    return int(QMessageBox::Ignore);
  });
  EMPS_RegisterCallback(7, nullptr);
  EXPECT_EQ(shown, 1);
  qtvcl::DialogRunner::ClearScript();
}

// The library asks from its own threads too: the box and the wait dialog open on the program's
// thread all the same, while the asking thread waits for the answer.
TEST(HostDialogs, QuestionsFromALibraryThreadOpenOnTheProgramsThread) {
  const ADM_UpdateHostUI& ui = HostUpdateUI();
  struct Ticks {
    // Reports the end on the very first tick, and needs no object, so a null pointer is passed
    // along with it.
    static int done(void*) { return 1; }
  };
  // Each case pairs the question, asked on the worker, with the script that answers it on the
  // program's thread. The last case has no tick function at all, so Cancel must end it.
  const struct Case {
    const char* what;
    std::function<std::int32_t()> ask;
    std::function<int(QDialog*)> answer;
    std::int32_t expected;
  } cases[] = {
      {"box",
       [&] { return ui.message_box(nullptr, "Do you want to update?", "Update", ADM_MB_YESNO | ADM_MB_ICONQUESTION); },
       [](QDialog* d) {
         qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click();
         return int(QMessageBox::Yes);
       },
       ADM_IDYES},
      {"wait dialog by its tick",
       [&] { return ui.wait_dialog(nullptr, "Update", "Please close", "Cancel", 10, &Ticks::done, nullptr); },
       [](QDialog* d) {
         while (d->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
         return d->result();
       },
       1},
      {"wait dialog by Cancel",
       [&] { return ui.wait_dialog(nullptr, "Update", "Please close", "Cancel", 100000, nullptr, nullptr); },
       [](QDialog* d) {
         d->findChild<QPushButton*>()->click();
         return d->result();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool onProgramThread = false;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      // Both the running thread and the thread the dialog object belongs to are checked, because a
      // dialog created on the worker would be wrong even if its script ran here.
      onProgramThread = QThread::currentThread() == QCoreApplication::instance()->thread() &&
                        d->thread() == QCoreApplication::instance()->thread();
      return c.answer(d);
    });
    std::atomic<bool> done{false};
    std::int32_t answer = 0;
    std::thread worker([&] {
      // The answer is stored before the flag is set, and the test reads it only after join(), so
      // the plain integer needs no lock.
      answer = c.ask();
      done = true;
    });
    // The program's thread has to serve events here, because the worker is waiting for a dialog
    // that opens on this thread. Joining straight away would leave both waiting for each other.
    const bool answered = WaitUntil([&] { return done.load(); }, 30000);
    if (!answered) qtvcl::DialogRunner::ClearScript();
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(onProgramThread);
    EXPECT_EQ(answer, c.expected);
  }
  qtvcl::DialogRunner::ClearScript();
}

// The system comes back from its firmware update with firmware this program does not fit: the
// restoration attempt's update question opens on the program's thread, and after No the program
// ends (exit code 1), as the connection-loss window ends it for an incompatible system.
// Run in a process of its own, which makes its own system.
TEST(ConnectionRestoration, ASystemBackWithOtherFirmwareIsAskedAboutOnTheProgramsThread) {
  // In this style gtest starts the test program anew for the child instead of just forking it,
  // which matters because threads are running. The code in the macro ends its process by itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells how far the child came: 4 for a failed login, 3 for a refused setting, 2
  // when the loss window returned without ending the program, and 1 for the expected end.
  EXPECT_EXIT(
      {
        Velmsim_Options o = options();
        o.address = loopback((200u << 8) | 41u);
        Sim_Fixture system(o);
        if (!CoreLogin(QStringLiteral("127.0.200.41"), QStringLiteral("admin"), QLatin1String(kPassword))) std::exit(4);
        utc_mode_reset();
        CMN_Is_UTC_Mode(nullptr);  // from the command line: off, so the update is asked
        RegisterHostUI();
        qtvcl::DialogRunner::PushScript([](QDialog* d) {
          auto* box = qobject_cast<QMessageBox*>(d);
          // Noted inside the dialog and written to the error output, since the parent process sees
          // nothing of the child but its exit code and that text.
          const bool onThread = QThread::currentThread() == QCoreApplication::instance()->thread();
          QString text = box ? box->text() : QStringLiteral("no box");
          // Line breaks become spaces so that the message stands on one line, as the pattern at
          // the end expects.
          text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
          std::fprintf(stderr, "[%s] %s\n", onThread ? "program thread" : "other thread", text.toUtf8().constData());
          std::fflush(stderr);
          if (box) box->button(QMessageBox::No)->click();
          return int(QMessageBox::No);
        });
        StartupHooks().UpdateUIReady = [] {};
        TConnectionLostDlg::SetRetryInterval(200);
        TAdminDLLMessageReciever& r = TAdminDLLMessageReciever::Instance();
        r.Dispatch(VELM_U2A_IMMEDIATE_REBOOT, 0, 0);
        if (!system.sim->configure("needs_update", "1")) std::exit(3);
        // The loss window's loop runs from here until the program ends.
        r.Dispatch(VELM_U2A_UPGRADE_FINISHED, 0, 0);
        std::exit(2);
      },
      ::testing::ExitedWithCode(1),
      "\\[program thread\\] The version of the Velm Administrator UI you are running is incompatible .*"
      "Firmware version is [0-9]");
}

// The connection-loss window: its title, label, busy animation and elapsed time, which gains a
// second on its first tick; a click on Exit ends the process at once with exit code 1, and the
// shutdown steps (the main window's placement among them) write no settings.
TEST(ConnectionRestoration, ExitEndsTheProgramWithCodeOneAndWritesNoSettings) {
  // The child's code ends the whole process, so it runs in a newly started one, like the test
  // above.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir settings;
  ASSERT_TRUE(settings.isValid());
  qputenv("VELM_LOSS_TEST_CONFIG", settings.path().toLocal8Bit());
  EXPECT_EXIT(
      {
        qputenv("XDG_CONFIG_HOME", qgetenv("VELM_LOSS_TEST_CONFIG"));
        Velmsim_Options o = options();
        o.address = loopback((200u << 8) | 42u);
        Sim_Fixture system(o);
        if (!CoreLogin(QStringLiteral("127.0.200.42"), QStringLiteral("admin"), QLatin1String(kPassword))) std::exit(4);
        Globals().VelmConnected = true;
        auto* form = new TMainForm;
        form->showNormal();
        form->resize(771, 551);
        QCoreApplication::processEvents();
        QTimer::singleShot(0, [] {
          // The timer fires inside the loop that DoConnectionLost runs, so the window exists by
          // then. The codes from 5 to 8 each mark another step that failed, and _Exit leaves at
          // once without the usual clean-up.
          TConnectionLostDlg* d = ConnectionLostDlg();
          if (!d) std::_Exit(5);
          auto* elapsed = d->findChild<QLabel*>(QStringLiteral("ElapsedTimeText"));
          auto* busy = d->findChild<QProgressBar*>(QStringLiteral("Animate"));
          auto* exit = d->findChild<QPushButton*>(QStringLiteral("bExit"));
          if (!elapsed || !busy || !exit) std::_Exit(6);
          QStringList labels;
          for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
          // The progress bar is described by three numbers, visible, minimum and maximum. The
          // expected "1 0 0" is a shown bar whose range is 0 to 0, which Qt draws as a busy
          // indicator without an end.
          std::fprintf(stderr, "[window] %s | %s | busy %d %d %d | %s\n", qPrintable(d->windowTitle()),
                       qPrintable(labels.join(QLatin1Char('|'))), busy->isVisible(), busy->minimum(),
                       busy->maximum(), qPrintable(exit->text()));
          // The first whole second, in minutes and seconds.
          const auto counting = [&] {
            // The label starts as "00.00" with a dot and counts on with a colon. Both spellings of
            // zero are left out, so the wait ends at the first whole second.
            return elapsed->text() != QStringLiteral("00.00") && elapsed->text() != QStringLiteral("00:00");
          };
          if (!QTest::qWaitFor(counting, 15000)) std::_Exit(7);
          std::fprintf(stderr, "[elapsed] %s\n", qPrintable(elapsed->text()));
          // Flushed before the click, because the exit that follows may not write out what is
          // still buffered.
          std::fflush(stderr);
          QTest::mouseClick(exit, Qt::LeftButton);
          std::_Exit(8);  // the click did not end the process
        });
        DoConnectionLost();
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(1),
      "\\[window\\] Connection lost \\| Trying to restore connection\\.\\.\\.\\|00\\.00 \\| busy 1 0 0 \\| Exit\n"
      "(.|\n)*\\[elapsed\\] 00:0[1-9]\n");
  qunsetenv("VELM_LOSS_TEST_CONFIG");
  QStringList written;
  QDirIterator it(settings.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) written << it.next();
  EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

// The program's debug lines reach the library's debug groups ended by one line feed, whether
// or not the text ends with one.
TEST(HostDialogs, ProgramDebugLinesEndWithOneLineFeed) {
  QTemporaryDir dir;
  const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("debug.log")));
  ASSERT_TRUE(ADLL_SetDebugOutputFile(file.constData()));
  // Connects the program's debug lines with the library's output, which goes to the temporary file
  // from the line above on.
  InstallDebugSink();
  // One text ends with a line feed and one does not; the file must hold both with exactly one. A
  // feed added blindly would give the first line two.
  __DP(QStringLiteral("Login"), 0, QStringLiteral("first line\n"));
  __DP(QStringLiteral("Login"), 0, QStringLiteral("second line"));
  // The sink and the output file are process-wide. Both are taken back before the file is read, so
  // no later debug line goes into a folder that is about to be removed.
  SetDebugPrintSink(nullptr);
  ADLL_SetDebugOutputFile(nullptr);
  QFile f(QString::fromLocal8Bit(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray out = f.readAll();
  EXPECT_TRUE(out.contains("first line\n")) << out.toStdString();
  EXPECT_FALSE(out.contains("first line\n\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("second line\n")) << out.toStdString();
  EXPECT_FALSE(out.contains("second line\n\n")) << out.toStdString();
}

}  // namespace

#include "MainFormTest.moc"
