// The managed-device limit against the system's hardware limit.
#include <gtest/gtest.h>

#include "core/Limits.h"

namespace {

// Replaces the shared checker's limit reader with one that returns a number set by the test, then
// checks counts against it, the text of a refusal and the setting name asked for. Restores the
// reader at the end.
TEST(LimitChecker, ManagedDevicesAgainstTheHardwareLimit) {
  TLimitChecker& checker = TLimitChecker::GetInstance();
  const auto systemReader = checker.ReadLimit;
  int limit = -1;
  QString asked;
  checker.ReadLimit = [&](const QString& name, int def) {
    asked = name;
    EXPECT_EQ(def, -1);
    return limit;
  };
  // A limit of -1 means unlimited, 100 still admits 100, and 0 is a real limit that refuses 1
  // device.
  struct {
    int limit, count;
    bool ok;
  } cases[] = {{-1, 100000, true}, {100, 100, true}, {100, 0, true}, {100, 103, false}, {0, 1, false}};
  for (const auto& c : cases) {
    limit = c.limit;
    QString message = QStringLiteral("stale");
    EXPECT_EQ(checker.CheckManagedDevicesLimit(c.count, &message, ctApplySettings), c.ok) << c.limit << " " << c.count;
    if (c.ok) EXPECT_TRUE(message.isEmpty());
  }
  EXPECT_EQ(asked, QStringLiteral("ManagedDeviceLimit"));
  limit = 100;
  QString message;
  ASSERT_FALSE(checker.CheckManagedDevicesLimit(103, &message, ctApplySettings));
  EXPECT_EQ(message, QStringLiteral("The current number of devices exceeds the hardware capacities of your system.\r\n"
                                    "You have to make this system a part of a cluster or delete 3 devices to make "
                                    "your configuration consistent.\r\n"
                                    "You should delete 3 devices to apply settings."));
  // The replacement captures locals by reference, so it must not outlive this test.
  checker.ReadLimit = systemReader;
}

}  // namespace
