// The prompt drain, the prompt window and the notification popup.
#include "CrashTestSupport.h"
#include "ReportPrompt.h"
#include "agent/CrashNames.h"
#include "platform/Platform.h"
#include "qtvcl/DialogRunner.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

using namespace crashrep;
using namespace VelmIE;

namespace {
class DrainTest : public ::testing::Test {
protected:
  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    PromptScript::clear();
    createOrAttach(registry);
    createOrAttach(queue);
    while (!queue.popFront().empty()) {
    }
    while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
  }
  void TearDown() override { PromptScript::clear(); }
  AgentRecord agent(int pid, const std::string& name) {
    AgentRecord r;
    r.name = name;
    r.pid = pid;
    r.crashPrompt = name + " crashed";
    r.hangPrompt = name + " hangs";
    r.zipFolder = zips.toStdString();
    r.zipPrefix = "p";
    BlockLock l(registry);
    registry.appendRecord(serializeAgentRecord(r));
    return r;
  }
  void queuePid(int pid) {
    BlockLock l(queue);
    queue.appendRecord(makePidPayload(pid));
  }
  SharedMemoryImpl registry{kAgentsMemoryKey};
  SharedMemoryImpl queue{kDataMemoryKey};
  QString zips = crtest::makeFolder("prompt-zips");
};
}  // namespace

TEST_F(DrainTest, EveryQueuedIdGetsItsPromptInQueueOrderAndNoSendsNothing) {
  agent(11, "One");
  agent(12, "Two");
  agent(13, "Three");
  for (int pid : {12, 11, 13}) queuePid(pid);
  for (int i = 0; i < 3; ++i)
    PromptScript::push([](QtCrashNtfWindow* w) {
      EXPECT_TRUE(w->isVisible());
      EXPECT_FALSE(w->progressBar()->isVisible());
      EXPECT_EQ(w->size(), QSize(210, 175));
      w->noButton()->click();
    });
  handleReportEvent(true, registry, queue);
  EXPECT_EQ(PromptScript::asked(),
            (QStringList{"notification_window: Two hangs", "notification_window: One hangs", "notification_window: Three hangs"}));
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_EQ(registry.recordCount(), 0);  // reported agents leave the registry whatever the answer
  EXPECT_TRUE(QDir(zips).entryList(QDir::Files).isEmpty());
}

TEST_F(DrainTest, UnknownIdsAreSkippedWithADebugText) {
  agent(21, "Known");
  queuePid(99);
  queuePid(21);
  PromptScript::push([](QtCrashNtfWindow* w) { w->close(); });
  velm::platform::Debug_Output_Capture capture;
  handleReportEvent(false, registry, queue);
  EXPECT_TRUE(capture.contains("Can not find process id"));
  EXPECT_EQ(PromptScript::asked(), QStringList{"notification_window: Known crashed"});
}

TEST_F(DrainTest, ClosingThePopupWhileTheArchiveIsWrittenStartsNoUpload) {
  const QString logs = crtest::makeFolder("prompt-logs");
  QFile big(logs + "/big.log");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(8 << 20, 'x'));
  big.close();
  AgentRecord r = agent(31, "Busy");
  registry.removeRecord(serializeAgentRecord(r));
  r.files = {logs.toStdString(), (logs + "/big.log").toStdString()};
  {
    BlockLock l(registry);
    registry.appendRecord(serializeAgentRecord(r));
  }
  queuePid(31);
  PromptScript::push([](QtCrashNtfWindow* w) {
    w->yesButton()->click();
    EXPECT_FALSE(w->yesButton()->isEnabled());
    EXPECT_TRUE(w->progressBar()->isVisible());
    w->close();
  });
  qtvcl::DialogRunner::ClearScript();
  handleReportEvent(false, registry, queue);
  QCoreApplication::processEvents();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());  // no upload, so no upload error either
}

TEST(PromptWindow, ArchiveNameFollowsTheReportTime) {
  EXPECT_EQ(QtCrashNtfWindow::archiveName("app", QDateTime(QDate(2014, 2, 3), QTime(9, 5, 7))),
            "app_2014_02_03-09_05_07.zip");
}

// ---- popup ----

TEST(Popup, PlacementNextToThePanel) {
  const QSize w(210, 175);
  QRect panel;
  EXPECT_EQ(findPanel(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), &panel), TaskbarEdge::Bottom);
  EXPECT_EQ(panel, QRect(0, 1040, 1920, 40));
  EXPECT_EQ(placeNearPanel(panel, TaskbarEdge::Bottom, w), QPoint(1710, 865));
  EXPECT_EQ(findPanel(QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050), &panel), TaskbarEdge::Top);
  EXPECT_EQ(placeNearPanel(panel, TaskbarEdge::Top, w), QPoint(1710, 30));
  EXPECT_EQ(findPanel(QRect(0, 0, 1920, 1080), QRect(60, 0, 1860, 1080), &panel), TaskbarEdge::Left);
  EXPECT_EQ(placeNearPanel(panel, TaskbarEdge::Left, w), QPoint(60, 905));
  EXPECT_EQ(findPanel(QRect(0, 0, 1920, 1080), QRect(0, 0, 1860, 1080), &panel), TaskbarEdge::Right);
  EXPECT_EQ(placeNearPanel(panel, TaskbarEdge::Right, w), QPoint(1650, 905));
  EXPECT_EQ(findPanel(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), &panel), TaskbarEdge::Unknown);
  // Without a panel (this screen has none) the popup stands at its own width and height.
  QWidget popup;
  popup.resize(w);
  if (popup.screen() && popup.screen()->availableGeometry() == popup.screen()->geometry())
    EXPECT_EQ(placeNearTray(&popup), QPoint(210, 175));
}

TEST(Popup, ColoursPicturesAndGradient) {
  EXPECT_EQ(notificationColor(2, 5), QColor(255, 159, 134));
  EXPECT_EQ(notificationColor(0, 2), QColor(239, 255, 255));
  EXPECT_FALSE(notificationColor(3, 0).isValid());
  EXPECT_FALSE(notificationColor(0, 6).isValid());
  for (int sev = 0; sev < 3; ++sev)
    for (int type = 0; type < 8; ++type) {
      VelmIENotificationInfoBase info("t", sev, type, "b", "t");
      EXPECT_FALSE(info.typePixmap().isNull()) << sev << " " << type;
      EXPECT_FALSE(info.closeButtonPixmap().isNull());
      EXPECT_EQ(info.icon().isNull(), type != 3 && type != 6);
    }
  QImage img(4, 11, QImage::Format_ARGB32);
  paintGradient(img, img.rect(), QColor(255, 255, 255), QColor(255, 159, 134));
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(255, 255, 255));
  EXPECT_EQ(QColor(img.pixel(3, 10)), QColor(255, 159, 134));
  EXPECT_EQ(QColor(img.pixel(2, 5)), QColor(255, 207, 195));  // 255 + (134 - 255) * 5 / 10, truncated toward zero
  QImage one(2, 1, QImage::Format_ARGB32);
  paintGradient(one, one.rect(), QColor(1, 2, 3), QColor(9, 9, 9));
  EXPECT_EQ(QColor(one.pixel(0, 0)), QColor(1, 2, 3));
}

TEST(Popup, BodyLinesAndTheCloseImage) {
  VelmIENotificationInfoBase info("Title", 2, 3, "line one\nline two", "Title");
  EXPECT_EQ(info.titleHtml(), "<b>Title</b>");
  EXPECT_EQ(info.commandHandler(), nullptr);
  VelmIENotificationWindow w(&info, 0);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(w.browser()->toPlainText(), "line one\nline two");
  w.resize(210, 175);
  w.show();
  QCoreApplication::processEvents();
  const QPoint inside = w.closeLabel()->geometry().center();
  const QPoint outside = w.closeLabel()->geometry().bottomLeft() + QPoint(-5, 20);
  auto release = [&](QPoint at, Qt::MouseButton b) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
  };
  release(outside, Qt::LeftButton);
  EXPECT_TRUE(w.isVisible());
  release(inside, Qt::RightButton);
  EXPECT_TRUE(w.isVisible());
  release(inside, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
}
