// The credential hand-over record's scramble against known answers, the validity window of its
// time stamp, and the values the UI-test automation reads after an update.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

#include "ScopedEnv.h"
#include "core/CredentialHandOver.h"
#include "qtvcl/Registry.h"
#include "uilib/UTC_Mode.h"

namespace {

// Checks the credential hand-over record at three levels: the scramble itself against fixed word
// lists in both directions, the rule that decides whether a record's time stamp is still fresh,
// and the write to and read from the registry. The first two tests use only constants, so their
// results do not depend on the clock. The registry test works in a temporary configuration
// directory and depends on order: it writes once with UTC mode off, switches the mode on, and
// writes again to see what was added.
struct Known {
  const char* plain;
  std::vector<std::uint32_t> words;
};

// Worked out by hand from the algorithm (fill bytes of 8, forward chaining, the first byte
// mixed with the last, words of four consecutive bytes from the end), not by the code under test.
const Known kKnown[] = {
    // 62 bytes: two fill bytes, 61 words.
    {"abcd\t10.0.0.1\tefgh\tadmin\tijkl\tpw\tmnop\t2026-01-02T03:04:05\tqrst",
     {0x50245058u, 0x58572450u, 0x50255724u, 0x24542557u, 0x575D5425u, 0x25685D54u, 0x5458685Du, 0x5D625868u,
      0x68566258u, 0x58665662u, 0x625C6656u, 0x566F5C66u, 0x665F6F5Cu, 0x5C0B5F6Fu, 0x6F390B5Fu, 0x5F09390Bu,
      0x0B240939u, 0x39152409u, 0x09251524u, 0x24082515u, 0x153E0825u, 0x250C3E08u, 0x083C0C3Eu, 0x3E0E3C0Cu,
      0x0C070E3Cu, 0x3C77070Eu, 0x0E187707u, 0x07761877u, 0x771B7618u, 0x18121B76u, 0x7665121Bu, 0x1B156512u,
      0x121C1565u, 0x65701C15u, 0x151B701Cu, 0x1C711B70u, 0x7018711Bu, 0x1B111871u, 0x717F1118u, 0x18167F11u,
      0x117B167Fu, 0x7F1F7B16u, 0x167E1F7Bu, 0x7B777E1Fu, 0x1F1F777Eu, 0x7E781F77u, 0x771E781Fu, 0x1F7B1E78u,
      0x78727B1Eu, 0x1E43727Bu, 0x7B6D4372u, 0x725D6D43u, 0x43735D6Du, 0x6D43735Du, 0x5D6D4373u, 0x735D6D43u,
      0x436C5D6Du, 0x6D656C5Du, 0x5D01656Cu, 0x6C620165u, 0x65316201u}},
    // 72 bytes of UTF-8 (a whole number of words: no fill), 69 words.
    {"wxyz\tvelm.example\t0123\tJ\xC3\xBCrgen\t4567\tp\xC3\xA4\xE2\x82\xAC\t89:;\t2026-12-31T23:59:59\t<=>?",
     {0x8DB18CB2u, 0xB28DB18Cu, 0x8C848DB1u, 0xB1BD848Du, 0x8D88BD84u, 0x84B288BDu, 0xBD8BB288u, 0x88BE8BB2u,
      0xB284BE8Bu, 0x8BB784BEu, 0xBE85B784u, 0x84D185B7u, 0xB7E0D185u, 0x85D3E0D1u, 0xD1FED3E0u, 0xE0CCFED3u,
      0xD3FDCCFEu, 0xFED0FDCCu, 0xCCE6D0FDu, 0xFDD4E6D0u, 0xD0E4D4E6u, 0xE6D6E4D4u, 0xD4DFD6E4u, 0xE4E4DFD6u,
      0xD6DEE4DFu, 0xDFE7DEE4u, 0xE4DFE7DEu, 0xDED6DFE7u, 0xE77AD6DFu, 0xDFF87AD6u, 0xD61AF87Au, 0x7ABE1AF8u,
      0xF87DBE1Au, 0x1A0D7DBEu, 0xBE040D7Du, 0x7D33040Du, 0x0D053304u, 0x04300533u, 0x33043005u, 0x050D0430u,
      0x30630D04u, 0x0406630Du, 0x0D610663u, 0x63136106u, 0x06AF1361u, 0x616CAF13u, 0x13266CAFu, 0xAF2F266Cu,
      0x6C1C2F26u, 0x262E1C2Fu, 0x2F1F2E1Cu, 0x1C2F1F2Eu, 0x2E262F1Fu, 0x1F43262Fu, 0x2F2F4326u, 0x265F2F43u,
      0x43325F2Fu, 0x2F53325Fu, 0x5F2B5332u, 0x324E2B53u, 0x53604E2Bu, 0x2B0D604Eu, 0x4E610D60u, 0x6004610Du,
      0x0D720461u, 0x617B7204u, 0x04017B72u, 0x7278017Bu, 0x7BFA7801u}},
};

}  // namespace

// A text filled up to n bytes gives n - 3 words, because neighbouring words share three bytes: 62
// bytes are filled to 64 and give 61 words, 72 bytes give 69. The way back does not strip the
// fill, so the result is compared with the filled text and not with the plain one.
TEST(HandOverScramble, MatchesKnownAnswersBothWays) {
  for (const Known& k : kKnown) {
    SCOPED_TRACE(k.plain);
    const QByteArray plain(k.plain);
    EXPECT_EQ(ScrambleSUP(plain), k.words);
    QByteArray filled = plain;
    while (filled.size() % 4) filled += char(8);
    EXPECT_EQ(UnscrambleSUP(k.words), filled);
  }
  // The fields come out of known words as the other side wrote them.
  QString a, u, p;
  QDateTime t;
  // The text holds address, user, password and time in that order between four-character fields,
  // but the time comes before the password in the parameters. The second record is used because
  // its user and password have two- and three-byte UTF-8 characters, which a byte-wise decoding
  // would break.
  ASSERT_TRUE(DecodeSUP(kKnown[1].words, a, u, t, p));
  EXPECT_EQ(a, QStringLiteral("velm.example"));
  EXPECT_EQ(u, QStringLiteral("Jürgen"));
  EXPECT_EQ(p, QStringLiteral("pä€"));
  // The stamp in the text has no zone, so it is compared with a local time.
  EXPECT_EQ(t, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  // The shortest record is one word; an empty text has none.
  EXPECT_EQ(UnscrambleSUP(ScrambleSUP(QByteArray("abc"))), QByteArray("abc\x08"));
  // Three bytes and one fill byte make four, and 4 - 3 leaves one word.
  EXPECT_EQ(ScrambleSUP(QByteArray("abc")).size(), 1u);
  EXPECT_TRUE(ScrambleSUP(QByteArray()).empty());
  EXPECT_TRUE(UnscrambleSUP({}).isEmpty());
  // No words at all must be reported as a failure, not as a record with empty fields.
  EXPECT_FALSE(DecodeSUP({}, a, u, t, p));
}

// The difference counts in whole minutes, with the limit at ten: 599999 ms is nine whole minutes
// and still fresh, 600000 ms is ten and no longer fresh. The same holds for a stamp ahead of now,
// as when two clocks differ.
TEST(HandOverScramble, TimeStampValidLessThanTenWholeMinutesEitherWay) {
  const QDateTime now(QDate(2026, 6, 1), QTime(12, 0, 0));
  struct Case {
    qint64 msecsBefore;  // negative: after now
    bool fresh;
  } cases[] = {{0, true},           {9 * 60000 + 59999, true},    {10 * 60000, false},
               {-(9 * 60000 + 59999), true}, {-10 * 60000, false}, {-(10 * 60000 + 1), false},
               {60 * 60000, false}};
  // The offset is subtracted, so a negative one puts the stamp after now.
  for (const Case& c : cases)
    EXPECT_EQ(HandOverStampIsFresh(now.addMSecs(-c.msecsBefore), now), c.fresh) << c.msecsBefore << " ms before";
  // A null time, as left by a stamp that could not be parsed, is never fresh.
  EXPECT_FALSE(HandOverStampIsFresh(QDateTime(), now));
}

TEST(HandOverTestMode, UpdateValuesOnlyInTestModeWithTheQuotedCommandLine) {
  QTemporaryDir home;
  // Set before the first registry access, so that the test's keys go to the temporary directory.
  // That directory is declared first and therefore outlives this setting.
  ScopedEnv config("XDG_CONFIG_HOME", home.path().toStdString());
  // QCoreApplication keeps references to argc and argv, so both must live as long as the
  // application object. The count leaves out the closing null pointer.
  static int argc = 4;
  static char a0[] = "VelmAdmin", a1[] = "u=10.0.0.1", a2[] = "n=Jo Do", a3[] = "utc3";
  static char* argv[] = {a0, a1, a2, a3, nullptr};
  QCoreApplication app(argc, argv);
  const QString key = PathToKeyName(QStringLiteral("/opt/velm/bin/VelmAdmin"));
  // Gives an empty list when the key cannot be opened, otherwise two entries with "-" for a
  // missing value. A key that was never made can thus be told from one that is incomplete.
  auto values = [] {
    qtvcl::Registry reg;
    if (!reg.OpenKey(QLatin1String(kUTCUpdateKey), false)) return QStringList();
    QStringList v;
    for (const char* name : {"UTCUpdate", "UTCUpdateTimestamp"})
      v << (reg.ValueExists(QLatin1String(name)) ? reg.ReadString(QLatin1String(name)) : QStringLiteral("-"));
    return v;
  };
  // The mode must still be off here, or the first write would already leave the update values and
  // the check for none would fail.
  ASSERT_FALSE(CMN_Is_UTC_Mode(nullptr));
  ASSERT_TRUE(WriteSUPToRegistry(key, QStringLiteral("10.0.0.1"), QStringLiteral("u"), QStringLiteral("p")));
  EXPECT_TRUE(values().isEmpty());
  CMN_Enforce_UTC_Mode(3);
  // The stamp is read back in whole seconds: one written at 12:00:00.7 may come back as
  // 12:00:00.0, before the write began. One second of slack covers that.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  ASSERT_TRUE(WriteSUPToRegistry(key, QStringLiteral("10.0.0.1"), QStringLiteral("u"), QStringLiteral("p")));
  const QStringList v = values();
  ASSERT_EQ(v.size(), 2);
  // The program name is left out, and only the argument with a space gets quotes.
  EXPECT_EQ(v[0], QStringLiteral("u=10.0.0.1 \"n=Jo Do\" utc3"));
  const QDateTime stamp = QDateTime::fromString(v[1], Qt::ISODate);
  EXPECT_TRUE(stamp >= before && stamp <= QDateTime::currentDateTime()) << v[1].toStdString();
  QString a, u, p;
  int instance = 0;
  bool utc = false;
  QDateTime t;
  ASSERT_TRUE(ReadSUPFromRegistry(key, a, u, instance, utc, t, p));
  EXPECT_TRUE(utc);
  // The instance is the number given when the mode was enforced, not part of the credentials
  // written.
  EXPECT_EQ(instance, 3);
  EXPECT_EQ(JoinCommandLine({}), QString());
  EXPECT_EQ(JoinCommandLine({QStringLiteral("a b"), QStringLiteral("c")}), QStringLiteral("\"a b\" c"));
}
