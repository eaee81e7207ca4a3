// The MAC list check, pasted text normalisation and the ids of a numbered range.
#include <gtest/gtest.h>

#include "forms/devices/MultipleDevices.h"

namespace {

TEST(MacList, FirstBadLineIsNamed) {
  const QSet<QString> existing{QStringLiteral("024F1D000001")};
  struct Case {
    QStringList lines;
    bool ok;
    QString message;
  } cases[] = {
      {{"02-4F-1D-00-00-02", "", " 024f1d000003 "}, true, ""},
      {{"024F1D000002", "02:4F:1D:00:00:03"}, false, "Invalid MAC address: '02:4F:1D:00:00:03' at line 2"},
      {{"024F1D00000G"}, false, "Invalid MAC address: '024F1D00000G' at line 1"},
      {{"024F1D00002"}, false, "Invalid MAC address: '024F1D00002' at line 1"},
      {{"02-4F-1D-00-00-02", "024f1d000002"}, false, "Duplicated MAC address '024f1d000002'"},
      {{"024f1d000001"}, false, "MAC address '024f1d000001' already exists"},
      {{"", "  "}, false, "MAC list is empty"},
  };
  for (const Case& c : cases) {
    QStringList macs;
    QString message;
    EXPECT_EQ(ValidateMacList(c.lines, existing, macs, message), c.ok) << c.lines.join('|').toStdString();
    EXPECT_EQ(message, c.message) << c.lines.join('|').toStdString();
  }
  QStringList macs;
  QString message;
  ASSERT_TRUE(ValidateMacList({"02-4F-1D-00-00-02", " 024f1d000003 "}, existing, macs, message));
  EXPECT_EQ(macs, (QStringList{"024F1D000002", "024F1D000003"}));
}

TEST(MacList, PasteIsOneMacALine) {
  EXPECT_EQ(NormalizeMacPaste(QStringLiteral("024f1d000002 024F1D000003\n  02-4F-1D-00-00-04\n\n02:4F:1D:00:00:05")),
            (QStringList{"02-4F-1D-00-00-02", "02-4F-1D-00-00-03", "02-4F-1D-00-00-04", "02:4F:1D:00:00:05"}));
  EXPECT_EQ(NormalizeMacPaste(QStringLiteral("024F1D000002 tail")), (QStringList{"02-4F-1D-00-00-02", "tail"}));
}

TEST(Range, WidthAndIds) {
  struct {
    int start, count, width;
  } cases[] = {{1, 100, 2}, {1, 101, 3}, {1, 1, 1}, {1000, 1, 3}, {1000, 2, 4}, {0, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(RangeIdWidth(c.start, c.count), c.width) << c.start << "+" << c.count;
  EXPECT_EQ(RangeDeviceId(QStringLiteral("ph"), 7, 3), QStringLiteral("ph007"));
}

}  // namespace
