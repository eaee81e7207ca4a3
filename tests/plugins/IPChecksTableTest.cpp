// The address, network, mask, host-name and user-domain checks the desk-phone proxies use,
// against a table whose verdicts come from Python's ipaddress module (ip_reference_table.py).
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "common/IPDomainUtils.h"

namespace {

// Reads a tab-separated table of inputs with expected verdicts, runs the matching check on every
// row and compares the two. Table() parses the file, Verdict() turns a check name into a call, and
// the first test gathers the disagreements so that one run reports them together. A second test
// fixes the messages and exceptions of the user-domain check, which the table does not cover.
struct Row {
  QString check, input;
  int prefix;
  bool valid;
};

QList<Row> Table() {
  QFile f(QStringLiteral(IP_TABLE_FILE));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
  QList<Row> rows;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList c = line.split(QLatin1Char('\t'));
    EXPECT_EQ(c.size(), 4) << line.toStdString();
    // EXPECT_EQ records a failure and goes on, so this skip keeps c[3] from being read beyond a
    // short row.
    if (c.size() != 4) continue;
    rows.append({c[0], c[1], c[2].toInt(), c[3] == QLatin1String("1")});
  }
  return rows;
}

bool Verdict(const Row& r) {
  QString reason;
  if (r.check == QLatin1String("host")) return IsValidHostIP(r.input, reason, ipMandatory);
  // The text check comes first: && stops there, so StringToNumIpAddr gets only text that passed
  // it.
  if (r.check == QLatin1String("hostinsubnet"))
    return IsValidIP(r.input) && IsValidHostIP(StringToNumIpAddr(r.input), NML2SubnetMask(r.prefix), reason, ipMandatory);
  if (r.check == QLatin1String("network"))
    return IsValidIP(r.input) && IsValidNetwork(StringToNumIpAddr(r.input), NML2SubnetMask(r.prefix), reason, nwCheckSpecial);
  if (r.check == QLatin1String("netmask")) return IsValidIP(r.input) && IsValidNetMask(StringToNumIpAddr(r.input));
  if (r.check == QLatin1String("hostname")) return IsValidHostName(r.input, reason, ipMandatory);
  if (r.check == QLatin1String("userfqdn")) return IsValidUserFQDN(r.input, reason, emNoIPAsHost);
  if (r.check == QLatin1String("userhost")) return IsValidUserFQDN(r.input, reason, 0);
  ADD_FAILURE() << "unknown check " << r.check.toStdString();
  return false;
}

TEST(IPChecksTable, AgreesWithTheReference) {
  const QList<Row> rows = Table();
  // An empty table would give no disagreements and pass, so a minimum size is required.
  ASSERT_GT(rows.size(), 1000);
  QStringList wrong;
  for (const Row& r : rows)
    if (Verdict(r) != r.valid)
      wrong << QStringLiteral("%1 %2/%3: expected %4").arg(r.check, r.input).arg(r.prefix).arg(r.valid);
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST(UserFQDN, Messages) {
  QString reason;
  // An empty address passes with flags 0 and fails with emMandatory.
  EXPECT_TRUE(IsValidUserFQDN(QString(), reason, 0));
  EXPECT_FALSE(IsValidUserFQDN(QString(), reason, emMandatory));
  EXPECT_EQ(reason, QStringLiteral("The user-domain address is empty"));
  EXPECT_FALSE(IsValidUserFQDN(QStringLiteral("@vpn.example"), reason, 0));
  EXPECT_EQ(reason, QStringLiteral("Invalid user-domain address!"));
  EXPECT_FALSE(IsValidUserFQDN(QStringLiteral("a/b@vpn.example"), reason, 0));
  EXPECT_EQ(reason, QStringLiteral("Invalid symbol in user name \"/\""));
  EXPECT_THROW(CheckUserFQDN(QStringLiteral("me"), 0), EIPDomainError);
  EXPECT_NO_THROW(CheckUserFQDN(QStringLiteral("me@vpn.example"), emNoIPAsHost));
}

}  // namespace
