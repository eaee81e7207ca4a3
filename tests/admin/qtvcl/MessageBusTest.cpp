/*
 * Checks the order and timing in which MessageBus hands messages to widgets: directly when the
 * last argument of DeliverToAll is true, through Qt's event queue when it is false. Receivers
 * append each delivery to the shared g_log, and the tests compare its order. The onMessage hook
 * lets a handler delete or register windows while a delivery is under way.
 */
#include "qtvcl/MessageBus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <vector>

using qtvcl::BusMessageEvent;
using qtvcl::MessageBus;

namespace {
struct Delivery {
  QString who;
  quint32 msg;
  bool posted;
};
// Global, because entries must outlive the receivers that the tests destroy.
std::vector<Delivery> g_log;

class Receiver : public QWidget {
public:
  explicit Receiver(const QString& name, QWidget* parent = nullptr) : QWidget(parent) { setObjectName(name); }
  std::function<void(qtvcl::BusMessage&)> onMessage;

protected:
  void customEvent(QEvent* e) override {
    if (e->type() != BusMessageEvent::EventType()) return;
    auto* m = static_cast<BusMessageEvent*>(e);
    // Logged before the hook runs, so the order stays right whatever the hook does. The hook gets
    // the message by reference, which is how a Result reaches the sender.
    g_log.push_back({objectName(), m->Message().Msg, m->Posted()});
    if (onMessage) onMessage(m->Message());
  }
};

class MessageBusTest : public ::testing::Test {
protected:
  void SetUp() override { g_log.clear(); }
  void TearDown() override {
    // Whatever is still queued is delivered now, so that it cannot land in the next test's log.
    QCoreApplication::sendPostedEvents();
    g_log.clear();
  }
  QStringList names() const {
    QStringList out;
    for (const auto& d : g_log) out << d.who;
    return out;
  }
};
}  // namespace

TEST_F(MessageBusTest, SendReachesWindowsInRegistrationOrderBeforeReturning) {
  Receiver a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
  MessageBus::RegisterWindow(&b);
  MessageBus::RegisterWindow(&a);
  MessageBus::RegisterWindow(&c);
  MessageBus::RegisterWindow(&b);  // keeps its first place
  MessageBus::DeliverToAll(2224, 1, 2, true);
  // The windows were created as a, b, c but registered as b, a, c, so the log tells which order
  // counts. The repeated registration adds no second delivery.
  EXPECT_EQ(names(), (QStringList{"b", "a", "c"}));
  for (const auto& d : g_log) {
    EXPECT_EQ(d.msg, 2224u);
    EXPECT_FALSE(d.posted);
  }
}

TEST_F(MessageBusTest, PostIsQueuedAndKeepsOrder) {
  Receiver a(QStringLiteral("a")), b(QStringLiteral("b"));
  MessageBus::RegisterWindow(&a);
  MessageBus::RegisterWindow(&b);
  MessageBus::DeliverToAll(2300, 0, 0, false);
  MessageBus::DeliverToAll(2301, 0, 0, false);
  EXPECT_TRUE(g_log.empty());
  QCoreApplication::sendPostedEvents();
  // Two messages to two windows make four entries; the first message reaches both windows before
  // the second one starts.
  ASSERT_EQ(g_log.size(), 4u);
  EXPECT_EQ(g_log[0].msg, 2300u);
  EXPECT_EQ(g_log[1].msg, 2300u);
  EXPECT_EQ(g_log[2].msg, 2301u);
  EXPECT_TRUE(g_log[3].posted);
}

TEST_F(MessageBusTest, WindowDestroyedByEarlierHandlerIsSkipped) {
  auto first = std::make_unique<Receiver>(QStringLiteral("first"));
  auto* victim = new Receiver(QStringLiteral("victim"));
  Receiver last(QStringLiteral("last"));
  MessageBus::RegisterWindow(first.get());
  MessageBus::RegisterWindow(victim);
  MessageBus::RegisterWindow(&last);
  // The victim is next in line at this moment, so the delivery has to notice its death before
  // using the pointer.
  first->onMessage = [&](qtvcl::BusMessage&) { delete victim; };
  MessageBus::DeliverToAll(2224, 0, 0, true);
  EXPECT_EQ(names(), (QStringList{"first", "last"}));
}

TEST_F(MessageBusTest, PostedToWindowThatDiesIsDropped) {
  auto* a = new Receiver(QStringLiteral("a"));
  Receiver b(QStringLiteral("b"));
  MessageBus::RegisterWindow(a);
  MessageBus::RegisterWindow(&b);
  MessageBus::DeliverToAll(2224, 0, 0, false);
  // Qt discards events posted to an object when that object is destroyed.
  delete a;
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(names(), (QStringList{"b"}));
}

TEST_F(MessageBusTest, SnapshotIsTakenBeforeDelivery) {
  Receiver a(QStringLiteral("a"));
  std::unique_ptr<Receiver> late;
  MessageBus::RegisterWindow(&a);
  a.onMessage = [&](qtvcl::BusMessage&) {
    // The hook runs again in the second delivery, where the window already exists.
    if (!late) {
      late = std::make_unique<Receiver>(QStringLiteral("late"));
      MessageBus::RegisterWindow(late.get());
    }
  };
  MessageBus::DeliverToAll(2224, 0, 0, true);
  EXPECT_EQ(names(), (QStringList{"a"}));
  g_log.clear();
  MessageBus::DeliverToAll(2224, 0, 0, true);
  EXPECT_EQ(names(), (QStringList{"a", "late"}));
}

TEST_F(MessageBusTest, UnregisteredTopLevelWindowAlsoReceivesButChildWidgetsDoNot) {
  Receiver form(QStringLiteral("form"));
  Receiver child(QStringLiteral("child"), &form);
  Receiver popup(QStringLiteral("popup"));
  MessageBus::RegisterWindow(&form);
  MessageBus::DeliverToAll(2224, 0, 0, true);
  // The popup was never registered and comes after the registered window; the child has a parent
  // and is no window of its own.
  EXPECT_EQ(names(), (QStringList{"form", "popup"}));
}

TEST_F(MessageBusTest, SendReturnsHandlerResult) {
  Receiver a(QStringLiteral("a"));
  a.onMessage = [](qtvcl::BusMessage& m) { m.Result = m.WParam + m.LParam; };
  EXPECT_EQ(MessageBus::Send(&a, 2224, 40, 2), 42);
  EXPECT_EQ(MessageBus::Send(nullptr, 2224, 40, 2), 0);
}

TEST(MessageBusFormat, Groups) {
  // Numbers are shown relative to their Windows range: 2224 - 1024 (WM_USER) = 1200, and 33968 -
  // 32768 (WM_APP) = 1200. The 16 lies below both and is printed as it is.
  EXPECT_EQ(MessageBus::FormatMessage(2224, 0, 0), QStringLiteral("WM_USER +  1200(0, 0)"));
  EXPECT_EQ(MessageBus::FormatMessage(33968, -1, 5), QStringLiteral("WM_APP +  1200(-1, 5)"));
  EXPECT_EQ(MessageBus::FormatMessage(16, 0, 0), QStringLiteral("Message  16(0, 0)"));
}
