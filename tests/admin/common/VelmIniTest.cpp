/*
 * Checks how settings and window state are kept in the INI file: where the file lies and when it
 * moves, typed settings, window placement, active pages and column widths. State is filed under
 * the class name of the window or frame it belongs to, with the control's object name in the key,
 * so the small widget classes here exist mainly for their names. Most tests write the file, run a
 * read or save function and look at the widget or the file afterwards. A flag shared across calls
 * sends one placement read or save to a separate layout section, whose name ends in an underscore.
 * The moc output is included at the end for the classes declared here.
 */
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"

#include <gtest/gtest.h>

#include <optional>

#include <QFile>
#include <QFrame>
#include <QMdiArea>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "ScopedEnv.h"

namespace {
// Q_OBJECT makes the meta object report this class name and not QWidget, and that name is the INI
// section the tests look for.
class TfrmUsers : public QWidget {
  Q_OBJECT
};

// Gives each test a temporary folder with its own configuration and program folders, so no
// settings carry over from one test to the next.
class VelmIniTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  std::optional<ScopedEnv> env;
  void SetUp() override {
    env.emplace("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toStdString());
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    SetProgramFolder(dir.filePath(QStringLiteral("program")));
    // The flag outlives a test, and one test below ends with it still set, so it is cleared before
    // each start.
    SetRestoreLayoutFlag(false);
  }
  void TearDown() override {
    SetProgramFolder(QString());
    env.reset();
  }
  // The assertion returns from this helper alone; the test that called it goes on with the failure
  // recorded.
  static void touch(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A file that cannot be opened reads as empty, so the caller's comparison fails and nothing else
  // breaks.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};
}  // namespace

TEST_F(VelmIniTest, LocationAndStartUpMove) {
  EXPECT_EQ(FullIniFileName(), dir.filePath(QStringLiteral("config/Vedavo/Velm Administrator/VelmHeron/velmadmin.ini")));
  EXPECT_EQ(OldFullIniFileName(), dir.filePath(QStringLiteral("program/velmadmin.ini")));
  // The value in the file tells which of the two copies is in use: 1 comes from the file that was
  // moved, 2 from the one put there later.
  touch(OldFullIniFileName(), "[Options]\nA=1\n");
  PrepareIniFile();
  EXPECT_FALSE(QFile::exists(OldFullIniFileName()));
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("Options"), QStringLiteral("A")), 1);
  touch(OldFullIniFileName(), "[Options]\nA=2\n");
  PrepareIniFile();  // both present: nothing moves
  EXPECT_TRUE(QFile::exists(OldFullIniFileName()));
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("Options"), QStringLiteral("A")), 1);
}

TEST_F(VelmIniTest, MoveBackAtExitByVersion) {
  // The file goes back beside the program when the recorded version is older than the limit.
  // 2.4.10000 is, while 2.5.29600 and 2.6 are not. An empty or blank version counts as old. In the
  // last row nothing is recorded, and the file stays although the version is empty.
  struct Case {
    const char* version;
    bool record;
    bool movedBack;
  } cases[] = {{"2.4.10000", true, true}, {"", true, true}, {"  ", true, true},
               {"2.5.29600", true, false}, {"2.6", true, false}, {"", false, false}};
  for (const auto& c : cases) {
    // Every turn starts with just the file in the configuration folder, whatever the turn before
    // left.
    QFile::remove(OldFullIniFileName());
    touch(FullIniFileName(), "[X]\n");
    if (c.record) OnVersionUpdate(QString::fromLatin1(c.version));
    PrepareIniFileForNextRun();
    EXPECT_EQ(QFile::exists(OldFullIniFileName()), c.movedBack) << c.version;
    EXPECT_EQ(QFile::exists(FullIniFileName()), !c.movedBack) << c.version;
  }
  // A file already beside the program is not overwritten.
  touch(OldFullIniFileName(), "old");
  touch(FullIniFileName(), "new");
  // An empty version would move the file, as the table shows, so it is the file already there that
  // prevents it.
  OnVersionUpdate(QString());
  PrepareIniFileForNextRun();
  EXPECT_EQ(read(OldFullIniFileName()), QByteArray("old"));
  EXPECT_EQ(read(FullIniFileName()), QByteArray("new"));
}

TEST_F(VelmIniTest, SafeSettingsDefaults) {
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("A"), QStringLiteral("B")), QString());
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("A"), QStringLiteral("B")), -1);
  SafeWriteStringSetting(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x"));
  // The stored text "x" is no number and reads as -1, the same as a missing key.
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("A"), QStringLiteral("B")), -1);
  SafeWriteIntegerSetting(QStringLiteral("A"), QStringLiteral("C"), 12);
  // Section and key are found regardless of case.
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("a"), QStringLiteral("c")), 12);
}

namespace {
// One stored placement and whether its bounds are to be taken over. State 0 is a normal window.
struct Placement {
  int left, top, width, height, state;
  bool accepted;
};
}  // namespace

TEST_F(VelmIniTest, PlacementAcceptRejectTable) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  // The limits are measured against the viewport, which can be narrower than the area by its
  // frame.
  const int areaWidth = area.viewport()->width();
  const int m = 28;  // minimized window height
  // At least 28 pixels of the window must stay inside the area sideways. A left edge at areaWidth
  // - 28 just passes and one pixel more fails. On the other side a window 300 wide may start at
  // -272, where its last 28 pixels show, but not at -273.
  const Placement cases[] = {
      {10, 20, 300, 200, 0, true},
      {areaWidth - m, 20, 300, 200, 0, true},        // at the limit
      {areaWidth - m + 1, 20, 300, 200, 0, false},   // beyond it
      {-300 + m, 20, 300, 200, 0, true},
      {-300 + m - 1, 20, 300, 200, 0, false},
      {10, 20, 100, 200, 0, false},                  // narrower than the minimum width
      {10, 20, 300, 200, 3, true},                   // bounds applied, then centred
  };
  for (const auto& c : cases) {
    auto* form = new TfrmUsers;
    QMdiSubWindow* sub = area.addSubWindow(form);
    // A geometry that no row uses: after a refusal the size must still be 250 by 150, while the
    // position must have changed through centring.
    sub->setGeometry(1, 2, 250, 150);
    sub->show();
    qtvcl::IniFile ini(FullIniFileName());
    ini.WriteInteger("TfrmUsers", "Left", c.left);
    ini.WriteInteger("TfrmUsers", "Top", c.top);
    ini.WriteInteger("TfrmUsers", "Width", c.width);
    ini.WriteInteger("TfrmUsers", "Height", c.height);
    ini.WriteInteger("TfrmUsers", "WindowState", c.state);
    // The INI object above is still open here, so its values have to be visible to other readers
    // as soon as they are written.
    ReadFormPlacement(form, false);
    if (c.accepted) {
      EXPECT_EQ(sub->size(), QSize(c.width, c.height)) << c.left;
      if (c.state == 0) EXPECT_EQ(sub->pos(), QPoint(c.left, c.top)) << c.left;
      else EXPECT_NE(sub->pos(), QPoint(c.left, c.top));
    } else {
      EXPECT_EQ(sub->size(), QSize(250, 150)) << c.left;  // centred, size kept
      EXPECT_NE(sub->pos(), QPoint(1, 2));
    }
    // The sub window is the parent of the form, so this deletes both.
    delete sub;
  }
}

TEST_F(VelmIniTest, SaveAndLayoutSections) {
  QMdiArea area;
  area.resize(800, 600);
  auto* form = new TfrmUsers;
  QMdiSubWindow* sub = area.addSubWindow(form);
  sub->setGeometry(30, 40, 320, 240);
  area.show();
  SaveFormPlacement(form);
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_EQ(ini.ReadInteger("TfrmUsers", "Left", 0), 30);
  EXPECT_EQ(ini.ReadInteger("TfrmUsers", "Width", 0), 320);
  EXPECT_EQ(ini.ReadInteger("TfrmUsers", "WindowState", -1), 0);
  SetRestoreLayoutFlag(true);
  sub->move(50, 60);
  // With the flag set the save goes to the layout section and clears the flag. The save after it
  // goes to the normal section again, 70 there against 50 in the layout.
  SaveFormPlacement(form);
  EXPECT_EQ(ini.ReadInteger("TfrmUsers_", "Left", 0), 50);
  EXPECT_FALSE(RestoreLayoutFlag());
  sub->move(70, 80);
  SaveFormPlacement(form);
  EXPECT_EQ(ini.ReadInteger("TfrmUsers", "Left", 0), 70);
  EXPECT_EQ(ini.ReadInteger("TfrmUsers_", "Left", 0), 50);
}

TEST_F(VelmIniTest, MissingFileCentres) {
  QMdiArea area;
  area.resize(800, 600);
  auto* form = new TfrmUsers;
  QMdiSubWindow* sub = area.addSubWindow(form);
  sub->setGeometry(0, 0, 200, 100);
  area.show();
  // With no file there is no layout to read, so the flag must survive for a later attempt.
  SetRestoreLayoutFlag(true);
  ReadFormPlacement(form, false);
  EXPECT_EQ(sub->geometry().center(), area.viewport()->rect().center());
  EXPECT_TRUE(RestoreLayoutFlag());  // unchanged without a file
}

// A window of its own with an owner is centred on the owner where the owner is on the screen.
TEST_F(VelmIniTest, AWindowIsCentredOnItsOwnerOnTheScreen) {
  QWidget owner;
  owner.setGeometry(200, 150, 600, 400);
  owner.show();
  QWidget dialog(&owner, Qt::Dialog);
  dialog.resize(200, 100);
  CenterOnMainWindow(&dialog);
  // An owned window is placed in screen coordinates, so its centre is that of the owner's
  // geometry, here (499, 349).
  EXPECT_EQ(dialog.geometry().center(), owner.geometry().center());
  QWidget child(&owner);
  child.resize(200, 100);
  CenterOnMainWindow(&child);
  // A child without a window flag lives in its parent's coordinates, so the target is the middle
  // of the parent's own rectangle, (299, 199).
  EXPECT_EQ(child.geometry().center(), owner.rect().center());
}

namespace {
// A window that reads its placement when it is made, before the frame wraps it.
class TfrmPlaced : public QWidget {
  Q_OBJECT
public:
  TfrmPlaced() {
    resize(300, 200);
    // At this point there is no sub window to move, so the placement read has to be held until the
    // frame wraps the form.
    ReadFormPlacement(this, false);
  }
  // Saving happens on destruction. The test below closes one window and makes the next right away,
  // so closing must have destroyed the form by then.
  ~TfrmPlaced() override { SaveFormPlacement(this); }
};

// Shows an area and makes it the frame for the length of a test. The destructor body runs before
// the members are destroyed, so the frame is unset while the area still exists.
struct FrameScope {
  QMdiArea area;
  FrameScope() {
    area.resize(900, 700);
    area.show();
    qtvcl::MdiFrame::SetFrame(&area);
  }
  ~FrameScope() { qtvcl::MdiFrame::SetFrame(nullptr); }
};
}  // namespace

TEST_F(VelmIniTest, AWindowInTheFrameComesBackWhereItWasAndKeepsItsNormalRectangleWhenMaximized) {
  FrameScope frame;
  QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(new TfrmPlaced);
  sub->setGeometry(40, 50, 420, 330);
  sub->close();
  QMdiSubWindow* again = qtvcl::MdiFrame::AddChild(new TfrmPlaced);
  EXPECT_EQ(again->geometry(), QRect(40, 50, 420, 330));
  // The maximized size must not replace the stored one. The file keeps the normal rectangle with
  // state 2, and the third window opens maximized yet returns to that rectangle.
  again->showMaximized();
  EXPECT_NE(again->geometry(), QRect(40, 50, 420, 330));
  again->close();
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_EQ(ini.ReadInteger("TfrmPlaced", "Width", 0), 420);
  EXPECT_EQ(ini.ReadInteger("TfrmPlaced", "Left", 0), 40);
  EXPECT_EQ(ini.ReadInteger("TfrmPlaced", "WindowState", -1), 2);
  QMdiSubWindow* third = qtvcl::MdiFrame::AddChild(new TfrmPlaced);
  EXPECT_TRUE(third->isMaximized());
  third->showNormal();
  EXPECT_EQ(third->geometry(), QRect(40, 50, 420, 330));
}

TEST_F(VelmIniTest, ALayoutReadsItsOwnSectionOnceTheWindowIsInTheFrame) {
  FrameScope frame;
  qtvcl::IniFile ini(FullIniFileName());
  for (const char* section : {"TfrmPlaced", "TfrmPlaced_"}) {
    // The plain name has 10 characters, so index 10 is its terminating zero and gives 20; in the
    // layout name it is the underscore and gives 70.
    const int left = section[10] ? 70 : 20;
    ini.WriteInteger(section, "Left", left);
    ini.WriteInteger(section, "Top", 30);
    ini.WriteInteger(section, "Width", 350);
    ini.WriteInteger(section, "Height", 250);
    ini.WriteInteger(section, "WindowState", 0);
  }
  SetRestoreLayoutFlag(true);
  auto* form = new TfrmPlaced;
  // The read in the constructor has already used up the flag. The left edge of 70 below shows that
  // the layout section is still the one applied once the frame wraps the form.
  EXPECT_FALSE(RestoreLayoutFlag());
  QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(form);
  EXPECT_EQ(sub->geometry(), QRect(70, 30, 350, 250));
  delete sub;
}

// An owned window saved beyond its owner's rectangle, but on the screen, comes back there.
TEST_F(VelmIniTest, AnOwnedWindowBeyondItsOwnerKeepsItsPlace) {
  QWidget owner;
  owner.setGeometry(10, 10, 300, 200);
  owner.show();
  // The dialog flag makes this a window of its own that still has an owner. Its class is plain
  // QWidget, which is therefore the section name.
  QWidget dialog(&owner, Qt::Dialog);
  dialog.resize(200, 150);
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteInteger("QWidget", "Left", 500);
  ini.WriteInteger("QWidget", "Top", 300);
  ini.WriteInteger("QWidget", "Width", 220);
  ini.WriteInteger("QWidget", "Height", 160);
  ini.WriteInteger("QWidget", "WindowState", 0);
  ReadFormPlacement(&dialog, false);
  EXPECT_EQ(dialog.geometry(), QRect(500, 300, 220, 160));
}

TEST_F(VelmIniTest, ActivePage) {
  TfrmUsers form;
  auto* pages = new QTabWidget(&form);
  pages->setObjectName(QStringLiteral("pcMain"));
  for (int i = 0; i < 3; ++i) pages->addTab(new QWidget, QString::number(i));
  pages->setCurrentIndex(2);
  SaveActivePageTab(pages);
  // The section is the window's class and the key is the control's object name with a suffix.
  EXPECT_EQ(qtvcl::IniFile(FullIniFileName()).ReadInteger("TfrmUsers", "pcMain_ActivePage", -1), 2);
  pages->setCurrentIndex(0);
  ReadActivePageTab(pages);
  EXPECT_EQ(pages->currentIndex(), 2);
  pages->setCurrentIndex(0);
  // A stored page that is disabled cannot be opened, so the current one stays. The same holds for
  // index 5, which is beyond the three pages.
  pages->setTabEnabled(2, false);
  ReadActivePageTab(pages);
  EXPECT_EQ(pages->currentIndex(), 0);
  SafeWriteIntegerSetting("TfrmUsers", "pcMain_ActivePage", 5);
  pages->setCurrentIndex(1);
  ReadActivePageTab(pages);
  EXPECT_EQ(pages->currentIndex(), 1);
}

// A window designed on its second page: what it shows after reading the stored page.
TEST_F(VelmIniTest, ActivePageOfADesignedWindow) {
  // The stored index goes to both the page control and the tab bar, but hiding and disabling touch
  // the page control alone. This is why the two expected values differ in the last three rows.
  struct Case {
    const char* what;
    std::optional<int> stored;
    int hidden, disabled;  // tab hidden or disabled (-1: none)
    int pageShown, tabShown;
  };
  const Case cases[] = {
      {"nothing stored opens the first page", std::nullopt, -1, -1, 0, 0},
      {"a stored -1 opens the first page", -1, -1, -1, 0, 0},
      {"a stored page opens", 2, -1, -1, 2, 2},
      {"a page beyond the last leaves the design page", 5, -1, -1, 1, 1},
      {"a hidden page leaves the design page", 2, 2, -1, 1, 2},
      {"a disabled page leaves the design page", 2, -1, 2, 1, 2},
      {"nothing stored with a hidden first page leaves the design page", std::nullopt, 0, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the rows with nothing stored would read the value of an earlier row.
    QFile::remove(FullIniFileName());
    TfrmUsers form;
    auto* pages = new QTabWidget(&form);
    pages->setObjectName(QStringLiteral("pcMain"));
    auto* tabs = new QTabBar(&form);
    tabs->setObjectName(QStringLiteral("tcMain"));
    for (int i = 0; i < 3; ++i) {
      pages->addTab(new QWidget, QString::number(i));
      tabs->addTab(QString::number(i));
    }
    pages->setCurrentIndex(1);
    tabs->setCurrentIndex(1);
    // The tab hidden or disabled is not the current one in any row, so this step leaves the design
    // page selected.
    if (c.hidden >= 0) pages->setTabVisible(c.hidden, false);
    if (c.disabled >= 0) pages->setTabEnabled(c.disabled, false);
    if (c.stored) {
      SafeWriteIntegerSetting("TfrmUsers", "pcMain_ActivePage", *c.stored);
      SafeWriteIntegerSetting("TfrmUsers", "tcMain_ActivePage", *c.stored);
    }
    form.show();
    ReadActivePageTab(pages);
    ReadActivePageTab(tabs);
    EXPECT_EQ(pages->currentIndex(), c.pageShown);
    EXPECT_EQ(tabs->currentIndex(), c.tabShown);
  }
}


namespace {
// A window with a grid whose columns are narrower than their captions.
class TfrmCramped : public QWidget {
  Q_OBJECT
public:
  QTableWidget* grid;
  explicit TfrmCramped(QSize size) {
    auto* v = new QVBoxLayout(this);
    grid = new QTableWidget(3, 2, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("Outbound fax channels"), QStringLiteral("Record Calls")});
    grid->horizontalHeader()->resizeSection(0, 30);
    grid->horizontalHeader()->resizeSection(1, 20);
    v->addWidget(grid);
    resize(size);
  }
};

// The least width that shows a caption in full: its text plus the style's margin on both sides.
int captionNeeds(const QHeaderView* h, int section) {
  return h->fontMetrics().horizontalAdvance(h->model()->headerData(section, Qt::Horizontal).toString()) +
         2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
}
}  // namespace

// A window that opens with no placement of its own: each column as wide as its caption, and the
// window, however large its own size, inside the frame with its title bar showing.
TEST_F(VelmIniTest, AWindowAtItsDefaultSizeShowsItsCaptionsAndFitsTheFrame) {
  FrameScope frame;
  // The first size fits the area of 900 by 700 and the second is larger both ways, so it has to be
  // reduced to fit.
  for (const QSize size : {QSize(300, 200), QSize(1200, 900)}) {
    auto* form = new TfrmCramped(size);
    QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(form);
    const QHeaderView* h = form->grid->horizontalHeader();
    for (int section = 0; section < 2; ++section) EXPECT_GE(h->sectionSize(section), captionNeeds(h, section));
    EXPECT_TRUE(frame.area.viewport()->rect().contains(sub->geometry())) << size.width();
    delete sub;
  }
}

// A placement the user left is kept as it was: no column or size is changed.
TEST_F(VelmIniTest, AStoredPlacementIsNotRefitted) {
  FrameScope frame;
  qtvcl::IniFile ini(FullIniFileName());
  for (const char* key : {"Left", "Top"}) ini.WriteInteger("TfrmCramped", key, 10);
  ini.WriteInteger("TfrmCramped", "Width", 320);
  ini.WriteInteger("TfrmCramped", "Height", 240);
  ini.WriteInteger("TfrmCramped", "WindowState", 0);
  auto* form = new TfrmCramped(QSize(300, 200));
  QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(form);
  EXPECT_EQ(sub->geometry(), QRect(10, 10, 320, 240));
  const QHeaderView* h = form->grid->horizontalHeader();
  // The narrow column must still be too narrow for its caption, which shows that no fitting took
  // place.
  EXPECT_LT(h->sectionSize(0), captionNeeds(h, 0));
  delete sub;
}

namespace {
// A frame placed on another frame.
class TframeOptions : public QWidget {
  Q_OBJECT
 public:
  explicit TframeOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frameOptions"));
    auto* layout = new QVBoxLayout(this);
    tcOptions = new QTabBar;
    // The object name becomes part of the INI key, so renaming the control would lose its stored
    // page.
    tcOptions->setObjectName(QStringLiteral("tcOptions"));
    for (const char* tab : {"General", "Advanced"}) tcOptions->addTab(QLatin1String(tab));
    layout->addWidget(tcOptions);
  }
  QTabBar* tcOptions;
};

// A frame designed by itself: its pages and its list are its own.
class TFramePrompts : public QWidget {
  Q_OBJECT
 public:
  explicit TFramePrompts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FramePrompts"));
    auto* layout = new QVBoxLayout(this);
    PagePrompts = new QTabWidget;
    PagePrompts->setObjectName(QStringLiteral("PagePrompts"));
    for (const char* page : {"Greeting", "Transfer", "Wrong Input"}) PagePrompts->addTab(new QWidget, QLatin1String(page));
    layout->addWidget(PagePrompts);
    auto* holder = new QWidget;  // a plain container between the frame and its list
    auto* inner = new QVBoxLayout(holder);
    Files = new QTreeView;
    Files->setObjectName(QStringLiteral("tvFiles"));
    // The model is owned by the view, and its two columns give the header sections whose width can
    // be stored.
    Files->setModel(new QStandardItemModel(1, 2, Files));
    inner->addWidget(Files);
    layout->addWidget(holder);
    Options = new TframeOptions(this);
    layout->addWidget(Options);
  }
  QTabWidget* PagePrompts;
  QTreeView* Files;
  TframeOptions* Options;
};

// A window holding the frames; its pages are kept when it closes and read when it is shown.
class TfrmActionHolder : public QWidget {
  Q_OBJECT
 public:
  // Builds the nesting under test: a window, a frame on it and another frame on that one. Each of
  // the three has pages of its own.
  TfrmActionHolder() {
    setObjectName(QStringLiteral("frmActionHolder"));
    auto* layout = new QVBoxLayout(this);
    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    for (const char* page : {"Action", "Comment"}) pcMain->addTab(new QWidget, QLatin1String(page));
    layout->addWidget(pcMain);
    Prompts = new TFramePrompts(this);
    layout->addWidget(Prompts);
    resize(420, 520);
  }
  QTabWidget* pcMain;
  TFramePrompts* Prompts;

 protected:
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    ReadActivePageTab(pcMain);
    ReadActivePageTab(Prompts->PagePrompts);
    ReadActivePageTab(Prompts->Options->tcOptions);
    ReadTreeColumnWidths(Prompts->Files);
  }
  void closeEvent(QCloseEvent* e) override {
    // The state is stored while the controls still exist, before the base class handles the close.
    SaveActivePageTab(pcMain);
    SaveActivePageTab(Prompts->PagePrompts);
    SaveActivePageTab(Prompts->Options->tcOptions);
    SaveTreeColumnWidths(Prompts->Files);
    QWidget::closeEvent(e);
  }
};

// Changes the page as a user would, with a click in the middle of the tab. The tab needs its place
// on screen for this, so callers wait until the window is exposed.
void clickTab(QTabBar* bar, int index) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center()); }
}  // namespace

// A control's state is kept under the class of the frame it lies on (the nearest frame, through
// plain containers; a frame on a frame keeps its own), not under the window that shows it; the
// window's own pages stay under the window's class.
TEST_F(VelmIniTest, PagesOfAFrameAreKeptUnderTheFramesClass) {
  {
    TfrmActionHolder form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    clickTab(form.pcMain->tabBar(), 1);
    clickTab(form.Prompts->PagePrompts->tabBar(), 2);
    clickTab(form.Prompts->Options->tcOptions, 1);
    ASSERT_EQ(form.Prompts->PagePrompts->currentIndex(), 2);
    ASSERT_EQ(form.Prompts->Options->tcOptions->currentIndex(), 1);
    form.Prompts->Files->header()->resizeSection(0, 140);
    ASSERT_TRUE(form.close());
  }
  qtvcl::IniFile ini(FullIniFileName());
  struct Key {
    const char* section;
    const char* key;
    int value;
  };
  // The first three keys lie in the section of their nearest owner. The last three are the same
  // controls looked up under an outer owner, where -1 means that no value was filed.
  const Key keys[] = {
      {"TfrmActionHolder", "pcMain_ActivePage", 1},
      {"TFramePrompts", "PagePrompts_ActivePage", 2},
      {"TframeOptions", "tcOptions_ActivePage", 1},
      {"TfrmActionHolder", "PagePrompts_ActivePage", -1},
      {"TfrmActionHolder", "tcOptions_ActivePage", -1},
      {"TFramePrompts", "tcOptions_ActivePage", -1},
  };
  for (const Key& k : keys) EXPECT_EQ(ini.ReadInteger(k.section, k.key, -1), k.value) << k.section << " " << k.key;
  // Column widths have the frame's object name in front of the control's in the key, unlike the
  // page keys. The list starts with the width set above.
  EXPECT_TRUE(ini.ReadString("TFramePrompts", "FramePrompts.tvFiles_ColumnWidths", QString()).startsWith("140,"));
  // Reopened, the window shows the pages chosen last, read from the frames' sections.
  TfrmActionHolder again;
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.pcMain->currentIndex(), 1);
  EXPECT_EQ(again.Prompts->Options->tcOptions->currentIndex(), 1);
  EXPECT_EQ(again.Prompts->Files->header()->sectionSize(0), 140);
  EXPECT_EQ(again.Prompts->PagePrompts->currentIndex(), 2);
  // A plain frame of the toolkit (a bevel) is no designed frame.
  auto* bevel = new QFrame(&again);
  // The lookup passes through the bevel to the window, although the bevel is a frame class of Qt.
  EXPECT_EQ(OwnerSection(new QWidget(bevel)), QStringLiteral("TfrmActionHolder"));
  // A choice stored under the window by an older version is not the frame's.
  QFile::remove(FullIniFileName());
  // The file was just removed, so the frame's own section is empty and its first page opens, not
  // the page 2 stored here under the window.
  SafeWriteIntegerSetting("TfrmActionHolder", "PagePrompts_ActivePage", 2);
  TfrmActionHolder old;
  old.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&old));
  EXPECT_EQ(old.Prompts->PagePrompts->currentIndex(), 0);
}

#include "VelmIniTest.moc"
