// Every window the main window's menus open, against velmsim (127.0.227.1), with every area of
// the program linked in and the program's own start-up: each opens from its menu entry, closes
// with its own Close or Cancel button taking its frame along, opens again where it was left, and
// F1 and its Help button ask for its own help topic.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/AdminMain.h"
#include "core/CentralLists.h"
#include "core/DPProgramFacts.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmOptions.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"
#include "FirstOpen.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* kPassword = "Every-Window-Pw-227";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// A menu entry and the window class it opens in the main window's frame; some windows keep only
// their position (a fixed size, or a design height they go back to); in some Escape presses the
// window's cancel button (its own, the dialog panel's or the settings-window base's close button),
// in the others it does nothing.
enum : int { kPositionOnly = 1, kEscapePressesCancel = 2 };
struct Entry {
  const char* action;
  const char* window;
  int flags = 0;
  bool positionOnly() const { return flags & kPositionOnly; }
  bool escapeCancels() const { return flags & kEscapePressesCancel; }
};

const Entry kEntries[] = {
    {"aVelmSlaves", "TfrmGroupVelmWren"},
    {"aLocations", "TfrmLocations"},
    {"aSIPandRTP", "TfrmSIPandRTP"},
    {"aSystemClock", "TfrmSystemClock", kEscapePressesCancel},
    {"aSystemSettings", "TfrmSystemSettings", kEscapePressesCancel},
    {"aSIPServers", "TfrmSIPServers", kEscapePressesCancel},
    {"aCodecProfiles", "TfrmCodecProfiles", kEscapePressesCancel},
    {"aBandwidthManagement", "TfrmBandwidthManagement"},
    {"aAnalogInterfacesFXS", "TfrmAnalogInterfacesFXS", kEscapePressesCancel},
    {"aAnalogInterfacesFXO", "TfrmAnalogInterfacesFXO", kEscapePressesCancel},
    {"aPCMInterfaces", "TfrmPCMInterfaces", kEscapePressesCancel},
    {"aSecurityPolicyManager", "TfrmSecurityPolicyManager"},
    {"aFirewallNNAT", "TfrmFirewallandnat", kEscapePressesCancel},
    {"aVPNEditor", "TfrmVPN", kEscapePressesCancel},
    {"aBRIInterfaces", "TfrmBRIInterfaces", kEscapePressesCancel},
    {"aALGEdit", "TfrmALGEdit", kEscapePressesCancel},
    {"aClockSource", "TfrmClockSource", kEscapePressesCancel},
    {"aDialPlan", "TfrmDialPlan"},
    {"aPhoneServices", "TfrmPhoneServices", kEscapePressesCancel},
    {"aSystemServices", "TfrmSystemServices", kEscapePressesCancel},
    {"aUsers", "TfrmUsers", kEscapePressesCancel},
    {"aVMLimits", "TfrmVMLimits", kEscapePressesCancel},
    {"aDevices", "TfrmMDevices"},
    {"aAssignment", "TfrmUserDevAssign"},
    {"aVelmWrenAssignment", "TfrmVelmWrenDevAssign"},
    {"aTimeouts", "TfrmTimeouts", kPositionOnly | kEscapePressesCancel},
    {"aMusicOnHold", "TMusicOnHoldForm"},
    {"aHolidays", "TfrmHolidays"},
    {"aSpeedDial", "TfrmSpeedDial", kEscapePressesCancel},
    {"aACDConfig", "TfrmACDConfig", kEscapePressesCancel},
    {"aVMNotification", "TfrmVMNotification", kPositionOnly | kEscapePressesCancel},
    {"aEMPSSettings", "TfrmEMPSSettings", kPositionOnly | kEscapePressesCancel},
    {"aFaxCoverPages", "TfrmFaxCoverPage", kPositionOnly},
    {"aCAD", "TfrmCADConfig", kEscapePressesCancel},
    {"aOutboundDialer", "TfrmOutboundDialer"},
    {"aWebChat", "TfrmWebChat", kPositionOnly | kEscapePressesCancel},
    {"aVXMLScripts", "TfrmProjectMgr"},
    {"aVXMLSelection", "TfrmAAScheduler"},
    {"aArchive", "TfrmArchiveConfig", kEscapePressesCancel},
    {"aSyslogConfigure", "TfrmSyslogConfig"},
    {"aSystemSounds", "TfrmSystemSounds"},
    {"aPatches", "TfrmPatches"},
    {"aDeviceStatus", "TfrmDeviceStatus"},
    {"aClientMonitor", "TdlgClientMonitor"},
    {"aSessionView", "TfrmCDRSessionMonitor"},
    {"aPhoneNumbers", "TfrmPhoneLookup"},
    {"aVMUsage", "TfrmVMandFaxUsage"},
    {"aOutbCampaignViewer", "TfrmOutbCampaignViewer"},
    {"aCircuitStatus", "TfrmCircuitStatusVelmHeron", kPositionOnly | kEscapePressesCancel},
    {"aIfView", "TfrmInterfacesView", kEscapePressesCancel},
    {"aRoutesView", "TfrmRoutesView", kEscapePressesCancel},
    {"aVPNTunnels", "TfrmVPNTunnels"},
    {"aVPNLog", "TfrmVPNLog"},
    {"aSIPMonitor", "TfrmSIPMonitor", kPositionOnly},
    {"aSIPandITSPStatus", "TfrmITSPandSIPStatus"},
    {"aSIPCallMonitoring", "TfrmSIPCallMonitoring"},
    {"aIVRMonitoring", "TfrmIVS2Monitoring"},
    {"aSyslogMonitor", "TfrmSyslog"},
    {"aHardware", "TfrmClustHardwareMonitor"},
    {"aRAIDManager", "TfrmRAIDManager"},
    {"aLogSettings", "TfrmLogSettings"},
    {"aLogFilesDownload", "TfrmLogFilesUpload"},
    {"aAdminConsole", "TfrmAdminConsole"},
};

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((227u << 8) | 1u);
  o.admin_password = kPassword;
  o.system_type = 1;
  o.seed_pstn = true;
  o.seed_auto_attendant = true;
  return o;
}

QString text(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')); }

// The form's own button with one of the texts, shown and enabled; the first text found wins.
QAbstractButton* ownButton(QWidget* form, const QStringList& texts) {
  for (const QString& t : texts)
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
      if (!qobject_cast<QToolButton*>(b) && b->isVisibleTo(form) && b->isEnabled() && text(b) == t) return b;
  return nullptr;
}

// The program as it starts: its services installed, logged in to the system, the central lists
// loaded and the main window shown. Started by the first suite, ended with the test program.
class Program : public ::testing::Test {
 public:
  static void Start() {
    if (form_) return;
    system_ = new Sim_Fixture(options());
    RegisterHostUI();
    InstallCentralLists();
    InstallMainFormModels();
    InstallSmallDialogsHost();
    InstallDPProgramFacts();
    InitGlobalOptions({});
    ResetSystemControllerState();
    InstallLibrarySystemControllerCalls();
    PrepareIniFile();
    for (const auto& install : StartupHooks().ProgramStart) install();
    ASSERT_TRUE(CoreLogin(QString::fromStdString(system_->address()), QStringLiteral("admin"),
                          QLatin1String(kPassword)));
    InitGlobalVariables();
    Globals().VelmConnected = true;
    form_ = new TMainForm;
    form_->show();
    form_->activateWindow();
    QApplication::processEvents();
  }
  static void End() {
    if (form_) form_->Frame()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!form_) return;
    delete form_;
    form_ = nullptr;
    FreeGlobalVariables();
    disconnect_from_velm();
    delete system_;
    system_ = nullptr;
  }

 protected:
  static void SetUpTestSuite() { Start(); }
  void TearDown() override {
    if (form_) form_->Frame()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qtvcl::DialogRunner::ClearScript();
  }

  // Chooses the entry in its menu and waits for its window; the sub-window, or null.
  static QMdiSubWindow* open(const Entry& e) {
    QAction* action = form_->Action(QLatin1String(e.action));
    if (!action) {
      ADD_FAILURE() << e.action << ": no such action";
      return nullptr;
    }
    // An entry this system's model hides (no expansion units, no RAID, a debug-mode entry) opens
    // its window through the registry, as the entry would.
    if (action->isEnabled() && action->isVisible())
      action->trigger();
    else
      TWindowRegistry::Invoke(QLatin1String(e.window), form_);
    QWidget* form = nullptr;
    wait_until([&] {
      form = qtvcl::MdiFrame::Find(e.window);
      return form != nullptr;
    });
    if (!form) {
      ADD_FAILURE() << e.action << " opened no " << e.window;
      return nullptr;
    }
    WaitUntil([] { return false; }, 200);  // the window's own first refresh
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
  }
  static bool wait_until(const std::function<bool()>& f) { return WaitUntil(f, 15000); }

  static Sim_Fixture* system_;
  static TMainForm* form_;
};
Sim_Fixture* Program::system_ = nullptr;
TMainForm* Program::form_ = nullptr;

// Ends the program before the process-wide set-up goes.
class ProgramEnd : public ::testing::Environment {
 public:
  void TearDown() override { Program::End(); }
};
::testing::Environment* const program_end = ::testing::AddGlobalTestEnvironment(new ProgramEnd);

class EveryWindow : public Program, public ::testing::WithParamInterface<Entry> {};
class EveryDialog : public Program {};

TEST_P(EveryWindow, ItsOwnButtonClosesItsFrameAndItOpensAgainWhereItWasLeft) {
  const Entry e = GetParam();
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  if (e.positionOnly())
    sub->move(41, 29);
  else
    sub->setGeometry(QRect(41, 29, sub->width() - 24, sub->height() - 16));
  const QRect placed = sub->geometry();
  QAbstractButton* own = ownButton(form, {QStringLiteral("Close"), QStringLiteral("Cancel")});
  ASSERT_NE(own, nullptr) << e.window << " has no Close or Cancel button";
  QPointer<QMdiSubWindow> frame(sub);
  QTest::mouseClick(own, Qt::LeftButton);
  EXPECT_TRUE(wait_until([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return frame.isNull() || !frame->isVisible();
  })) << e.window << ": its " << text(own).toStdString() << " button leaves its frame on screen";
  ASSERT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; }))
      << e.window << " is still open";

  QMdiSubWindow* again = open(e);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geometry(), placed) << e.window << ": placement not kept";
  EXPECT_EQ(form_->Frame()->subWindowList().size(), 1);
  // Later runs open the window as the first time.
  form_->Frame()->closeAllSubWindows();
  wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; });
  qtvcl::IniFile(FullIniFileName()).EraseSection(QLatin1String(e.window));
}

TEST_P(EveryWindow, F1AndItsHelpButtonAskForItsOwnTopic) {
  const Entry e = GetParam();
  const int context = TdmHelp::HelpContextMap().value(QLatin1String(e.window));
  EXPECT_GT(context, 0) << e.window << " has no help topic";
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  QList<int> asked;
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(sub);
  QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_F1);
  EXPECT_TRUE(wait_until([&] { return !asked.isEmpty(); }))
      << e.window << ": F1 asked for nothing; main window enabled " << form_->isEnabled() << ", active "
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
      << ", modal "
      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
  EXPECT_EQ(asked.value(0), context) << e.window << ": F1 from " << focused->metaObject()->className();
  if (QAbstractButton* help = ownButton(form, {QStringLiteral("Help")})) {
    asked.clear();
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return !asked.isEmpty(); })) << e.window << ": Help asked for nothing";
    EXPECT_EQ(asked.value(0), context) << e.window << ": its Help button";
  }
  QObject::disconnect(c);
}

// Escape pressed where the window has the keyboard: where the window's Part gives its close
// button the cancel role, Escape presses it (closing the unchanged window and its frame); in any
// other window it does nothing.
TEST_P(EveryWindow, EscapePressesItsCancelButtonOrDoesNothing) {
  const Entry e = GetParam();
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QPointer<QMdiSubWindow> frame(sub);
  QWidget* form = sub->widget();
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(sub);
  QWidget* focused = form->focusWidget() ? form->focusWidget() : form;
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  if (e.escapeCancels()) {
    EXPECT_TRUE(wait_until([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return frame.isNull() || !frame->isVisible();
    })) << e.window << ": Escape in " << focused->metaObject()->className() << " left it open";
    EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find(e.window) == nullptr; })) << e.window << " is still open";
  } else {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame.isNull()) << e.window << ": Escape closed a window whose Part gives it no cancel button";
    EXPECT_TRUE(frame->isVisible()) << e.window << ": Escape closed a window whose Part gives it no cancel button";
  }
}

// Escape belongs to the window that has the keyboard: with the circuit status window open behind,
// Escape in the timeouts window closes that one only, and then Escape in the circuit status
// window closes it.
TEST_F(EveryDialog, EscapeActsInTheWindowThatHasTheKeyboardOnly) {
  auto open_ = [](const char* action, const char* window) { return Program::open(Entry{action, window}); };
  QPointer<QMdiSubWindow> status(open_("aCircuitStatus", "TfrmCircuitStatusVelmHeron"));
  QPointer<QMdiSubWindow> timeouts(open_("aTimeouts", "TfrmTimeouts"));
  ASSERT_TRUE(status && timeouts);
  form_->activateWindow();
  form_->Frame()->setActiveSubWindow(timeouts);
  QWidget* focused = timeouts->widget()->focusWidget() ? timeouts->widget()->focusWidget() : timeouts->widget();
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find("TfrmTimeouts") == nullptr; }));
  EXPECT_NE(qtvcl::MdiFrame::Find("TfrmCircuitStatusVelmHeron"), nullptr);
  ASSERT_FALSE(status.isNull());
  form_->Frame()->setActiveSubWindow(status);
  focused = status->widget()->focusWidget() ? status->widget()->focusWidget() : status->widget();
  focused->setFocus();
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_TRUE(wait_until([&] { return qtvcl::MdiFrame::Find("TfrmCircuitStatusVelmHeron") == nullptr; }));
}

// A column of one of the window's grids, found by its header caption, as the user sees it: a click
// on its header, whether the grid is now sorted by it, and its texts from the top row down.
struct SortableColumn {
  std::function<void()> click;
  std::function<bool()> sortsByIt;
  std::function<QStringList()> texts;
};

std::optional<SortableColumn> findColumn(QWidget* form, const QString& caption) {
  for (auto* g : form->findChildren<VelmGrid::TVedavoGrid*>()) {
    if (!g->isVisibleTo(form)) continue;
    for (int i = 0; i < g->ColumnsCount(); ++i) {
      VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i);
      if (!c->Visible() || c->HeaderCaption() != caption) continue;
      return SortableColumn{[g, c] {
                              g->window()->activateWindow();
                              const QPoint at = g->CellRect(c->VisibleIndex(), 0).center();
                              QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
                            },
                            [g, c] { return g->IsSorted() && c->SortOrder == 0; },
                            [g, i] {
                              QStringList out;
                              for (int r = 0; r < g->DataRowCount(); ++r) out << g->Cells(i, r).toString();
                              return out;
                            }};
    }
  }
  auto byHeader = [](QHeaderView* h, int i) {
    return [h, i] {
      const QPoint at(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2);
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
  };
  // Item views: a tree's or a table's header over the view's model.
  for (auto* v : form->findChildren<QAbstractItemView*>()) {
    QHeaderView* h = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(v)) h = tree->header();
    else if (auto* table = qobject_cast<QTableView*>(v)) h = table->horizontalHeader();
    if (!h || !v->model() || !v->isVisibleTo(form) || h->isHidden()) continue;
    QAbstractItemModel* m = v->model();
    for (int i = 0; i < m->columnCount(); ++i) {
      if (h->isSectionHidden(i) || m->headerData(i, Qt::Horizontal).toString() != caption) continue;
      return SortableColumn{byHeader(h, i),
                            [h, i] { return h->sortIndicatorSection() == i && h->isSortIndicatorShown(); },
                            [m, i] {
                              QStringList out;
                              for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, i)).toString();
                              return out;
                            }};
    }
  }
  return std::nullopt;
}

// A window and the columns its Part says a header click sorts.
struct SortEntry {
  const char* action;
  const char* window;
  std::vector<const char*> columns;
};

const SortEntry kSortEntries[] = {
    {"aDevices", "TfrmMDevices", {"Device ID"}},
    {"aDeviceStatus", "TfrmDeviceStatus", {"Device ID"}},
    {"aSIPServers", "TfrmSIPServers", {"Name"}},
    {"aOutboundDialer", "TfrmOutboundDialer", {"Name", "Type", "Caller ID"}},
    {"aPatches", "TfrmPatches", {"Patch Number", "Installed"}},
    {"aVMUsage", "TfrmVMandFaxUsage", {"Name", "Type", "Message Count", "Message Limit", "Time Used (sec.)"}},
    {"aVMLimits", "TfrmVMLimits", {"Users", "Total Messages"}},
    {"aClientMonitor", "TdlgClientMonitor", {"Application", "Version"}},
    {"aSessionView", "TfrmCDRSessionMonitor", {" Session #", " Start Time", " Elapsed Time", " Members"}},
    {"aCAD", "TfrmCADConfig", {"Template Name"}},
    {"aACDConfig", "TfrmACDConfig", {"Type", "Name", "Ext.", "DID"}},
    {"aVelmSlaves", "TfrmGroupVelmWren", {"Name"}},
    {"aSIPCallMonitoring", "TfrmSIPCallMonitoring", {"#", "Packet Type"}},
};

class HeaderSort : public Program, public ::testing::WithParamInterface<SortEntry> {};

// A click on the header of each column the Part names sorts the grid by it; a second click turns
// the order round.
TEST_P(HeaderSort, AClickOnTheHeaderSortsByTheColumnAndASecondTurnsItRound) {
  const SortEntry& e = GetParam();
  QMdiSubWindow* sub = open(Entry{e.action, e.window});
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  form_->Frame()->setActiveSubWindow(sub);
  for (const char* name : e.columns) {
    const QString caption = QLatin1String(name);
    SCOPED_TRACE(name);
    const std::optional<SortableColumn> column = findColumn(form, caption);
    if (!column) {
      ADD_FAILURE() << e.window << ": no shown grid column \"" << name << "\"";
      continue;
    }
    column->click();
    QApplication::processEvents();
    EXPECT_TRUE(column->sortsByIt()) << e.window << ": a click on \"" << name << "\" does not sort by it";
    const QStringList first = column->texts();
    column->click();
    QApplication::processEvents();
    EXPECT_TRUE(column->sortsByIt()) << e.window << ": a second click on \"" << name << "\" leaves its sort";
    QStringList reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(column->texts(), reversed) << e.window << ": a second click on \"" << name << "\" does not turn the order round";
  }
}

void PrintTo(const SortEntry& e, std::ostream* os) { *os << e.action << " -> " << e.window; }

INSTANTIATE_TEST_SUITE_P(MainMenu, HeaderSort, ::testing::ValuesIn(kSortEntries),
                         [](const ::testing::TestParamInfo<SortEntry>& info) { return std::string(info.param.window); });

// An administrator who may only look: whatever the keyboard does to the window's edits, spin
// boxes, check boxes and lists, there is nothing to apply.
TEST_P(EveryWindow, AnAdministratorWhoMayOnlyLookCannotApplyAChange) {
  const Entry e = GetParam();
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const TLoggedAdminProfile full = profile;
  profile.AllRights = false;
  profile.Access.fill(aatView);
  form_->EnableActions();
  struct Restore {
    TLoggedAdminProfile& p;
    TLoggedAdminProfile full;
    ~Restore() {
      p = full;
      Program::form_->EnableActions();
    }
  } restore{profile, full};
  QMdiSubWindow* sub = open(e);
  ASSERT_NE(sub, nullptr);
  QWidget* form = sub->widget();
  QStringList touched;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(form) || !w->isEnabled() || w->window() != form->window()) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
          qobject_cast<QComboBox*>(edit->parentWidget()))
        continue;
      QTest::keyClicks(edit, QStringLiteral("7"));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      if (spin->isReadOnly()) continue;
      QTest::keyClick(spin, Qt::Key_Up);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      QTest::keyClick(box, Qt::Key_Space);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QTest::keyClick(combo, Qt::Key_Down);
    } else {
      continue;
    }
    touched << firstopen::nameOf(w);
  }
  QApplication::processEvents();
  if (QAbstractButton* apply = ownButton(form, {QStringLiteral("Apply")}))
    ADD_FAILURE() << e.window << ": " << firstopen::nameOf(apply).toStdString()
                  << " is enabled for an administrator who may only look, after touching "
                  << touched.join(QStringLiteral(", ")).toStdString();
}

// The entries that open a modal dialog: F1 and the dialog's Help button ask for its topic; its own
// Cancel or Close button ends it, and so does Escape, as Cancel.
enum class Ending { OwnButton, Escape };

struct DialogRun {
  QString dialogClass;
  QList<int> asked;
  int expected = -1;
  bool ended = false;
  int result = -1;
};

DialogRun runDialog(TMainForm* form, const char* name, Ending ending) {
  DialogRun run;
  QAction* action = form->Action(QLatin1String(name));
  if (!action) {
    ADD_FAILURE() << name << ": no such action";
    return run;
  }
  if (!action->isEnabled() || !action->isVisible()) {
    ADD_FAILURE() << name << " is disabled or hidden";
    return run;
  }
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { run.asked << n; });
  qtvcl::DialogRunner::ClearScript();
  // Boxes asked before the dialog are answered as the user's Cancel would.
  for (int i = 0; i < 3; ++i)
    qtvcl::DialogRunner::PushScript([&](QDialog* d) -> int {
      if (qobject_cast<QMessageBox*>(d) || !run.dialogClass.isEmpty()) return QDialog::Rejected;
      run.dialogClass = QString::fromLatin1(d->metaObject()->className());
      run.expected = TdmHelp::ContextOf(d);
      QWidget* focused = d->focusWidget() ? d->focusWidget() : d;
      QTest::keyClick(focused, Qt::Key_F1);
      WaitUntil([&] { return !run.asked.isEmpty(); }, 5000);
      EXPECT_EQ(run.asked.value(0, -1), run.expected) << run.dialogClass.toStdString() << ": F1";
      if (QAbstractButton* help = ownButton(d, {QStringLiteral("Help")})) {
        run.asked.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        WaitUntil([&] { return !run.asked.isEmpty(); }, 5000);
        EXPECT_EQ(run.asked.value(0, -1), run.expected) << run.dialogClass.toStdString() << ": its Help button";
      }
      if (ending == Ending::Escape) {
        focused = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(focused, Qt::Key_Escape);
        run.ended = WaitUntil([&] { return !d->isVisible(); }, 5000);
      } else if (QAbstractButton* own = ownButton(
                     d, {QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("OK")})) {
        QTest::mouseClick(own, Qt::LeftButton);
        run.ended = WaitUntil([&] { return !d->isVisible(); }, 5000);
      }
      run.result = d->result();
      return d->result();
    });
  action->trigger();
  WaitUntil([&] { return !run.dialogClass.isEmpty(); }, 3000);
  QObject::disconnect(c);
  qtvcl::DialogRunner::ClearScript();
  return run;
}

class ModalEntry : public Program, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModalEntry, F1AndItsHelpButtonAskForItsTopicAndItsOwnCancelEndsIt) {
  const DialogRun run = runDialog(form_, GetParam(), Ending::OwnButton);
  ASSERT_FALSE(run.dialogClass.isEmpty()) << GetParam() << " ran no dialog";
  EXPECT_GT(run.expected, 0) << run.dialogClass.toStdString() << " has no help topic";
  EXPECT_FALSE(run.asked.isEmpty()) << run.dialogClass.toStdString() << ": F1 asked for nothing";
  EXPECT_TRUE(run.ended) << run.dialogClass.toStdString() << ": its own Cancel or Close did not end it";
}

TEST_P(ModalEntry, EscapeEndsItAsCancel) {
  const DialogRun run = runDialog(form_, GetParam(), Ending::Escape);
  ASSERT_FALSE(run.dialogClass.isEmpty()) << GetParam() << " ran no dialog";
  EXPECT_TRUE(run.ended) << run.dialogClass.toStdString() << ": Escape did not end it";
  EXPECT_EQ(run.result, int(QDialog::Rejected)) << run.dialogClass.toStdString() << ": Escape ended it otherwise than as Cancel";
}

INSTANTIATE_TEST_SUITE_P(MainMenu, ModalEntry,
                         ::testing::Values("aChangeLogin", "aBackupDB", "aRestoreDB", "aBackupConfig", "aCertManagement",
                                           "aInstallLanguage", "aInstallVelmMobile", "aShutDown", "aExchangeConfig",
                                           "aHelpAbout", "aUpdateSystem", "aViewSystemServices"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Help > Help Topics opens the main window's own topic.
TEST_F(EveryDialog, HelpTopicsAsksForTheMainWindowsTopic) {
  QList<int> asked;
  const auto c = QObject::connect(TdmHelp::Instance(), &TdmHelp::HelpRequested, [&](int n) { asked << n; });
  form_->Action(QStringLiteral("aHelpTopics"))->trigger();
  QObject::disconnect(c);
  EXPECT_EQ(asked, QList<int>{TdmHelp::HelpContextMap().value(QStringLiteral("MainForm"))});
  EXPECT_GT(asked.value(0), 0);
}

void PrintTo(const Entry& e, std::ostream* os) { *os << e.action << " -> " << e.window; }

std::string nameOf(const ::testing::TestParamInfo<Entry>& info) { return info.param.window; }

INSTANTIATE_TEST_SUITE_P(MainMenu, EveryWindow, ::testing::ValuesIn(kEntries), nameOf);

}  // namespace
