// The captured-packet store: numbering, filter, row limit, find rule and the saved text forms.
#include "CapturedPackets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// An empty Needle passes any packet; otherwise the Message must contain it, with case respected.
// Tests change Needle in place through TestStore::F() and then call ApplyFilter so that packets
// already stored are judged again.
struct TextFilter : TMonitoringFilter {
  QString Needle;
};

struct TestPacket : TGeneralPacket {
  QString Source, Message;
  TestPacket(QString s, QString m) : Source(std::move(s)), Message(std::move(m)) {}
  // The cast is unchecked, so a TestPacket must be judged by a TextFilter and no other kind.
  // TestStore keeps that rule by handing a TextFilter to its base when it is built.
  bool IsMatchFilter(const TMonitoringFilter* f) const override {
    auto* tf = static_cast<const TextFilter*>(f);
    return tf->Needle.isEmpty() || Message.contains(tf->Needle);
  }
  QString GetValue(const QString& column, bool full) const override {
    if (column == QLatin1String("No"))
      return QString::number(Number());
    if (column == QLatin1String("Source"))
      return Source;
    // The whole text is given when the caller asks for it or the packet is expanded, otherwise
    // just the first line: "first\r\nsecond" gives "first".
    if (column == QLatin1String("Message"))
      return full || Expanded() ? Message : FirstLineOf(Message);
    // ADD_FAILURE marks the running test as failed but does not leave the function, so an empty
    // text still has to be returned.
    ADD_FAILURE() << "unknown column " << column.toStdString();
    return {};
  }
};

struct TestStore : TGeneralPackets {
  TestStore() : TGeneralPackets(std::make_unique<TextFilter>()) {}
  int Velm_Receive() override { return 0; }
  bool Velm_Start() override { return true; }
  bool Velm_Stop() override { return true; }
  TextFilter* F() { return static_cast<TextFilter*>(Filter()); }
  void Add(const QString& s, const QString& m) { AddPacket(std::make_unique<TestPacket>(s, m)); }
};

} // namespace

TEST(PacketStore, NumbersRiseOverClearAllAndMissingPacketIsRefused) {
  TestStore st;
  // A refused null packet uses up no number: the first real packet below still gets 1.
  EXPECT_FALSE(st.AddPacket(nullptr));
  EXPECT_EQ(st.Count(), 0);
  EXPECT_EQ(st.LastPacketNumber(), 0);
  st.Add("a", "one");
  st.Add("b", "two");
  EXPECT_EQ(st.Packets(0)->Number(), 1);
  EXPECT_EQ(st.Packets(1)->Number(), 2);
  // ClearAll empties the store and the visible list but leaves the number counter alone, so the
  // next packet gets 3 and not 1.
  st.ClearAll();
  EXPECT_EQ(st.Count(), 0);
  EXPECT_EQ(st.VisibleCount(), 0);
  st.Add("c", "three");
  EXPECT_EQ(st.Packets(0)->Number(), 3);
}

TEST(PacketStore, FilterKeepsArrivalOrderAndRemoveReturnsStoreIndex) {
  TestStore st;
  // The needle is set before anything is added, so packets are filtered as they arrive. BYE is
  // stored as number 2 but not shown, which puts number 3 at visible index 1.
  st.F()->Needle = "INVITE";
  st.Add("1", "INVITE a");
  st.Add("2", "BYE");
  st.Add("3", "INVITE b");
  ASSERT_EQ(st.VisibleCount(), 2);
  EXPECT_EQ(st.VisiblePackets(1)->Number(), 3);
  st.F()->Needle.clear();
  st.ApplyFilter();
  EXPECT_EQ(st.VisibleCount(), 3);
  TGeneralPacket* bye = st.Packets(1);
  // The result is the place the packet had in the store. Packet 3 then moves up to index 1 in the
  // store and in the visible list, and a null packet gives -1.
  EXPECT_EQ(st.RemovePacket(bye), 1);
  EXPECT_EQ(st.Count(), 2);
  EXPECT_EQ(st.IndexOfVisiblePacket(st.Packets(1)), 1);
  EXPECT_EQ(st.RemovePacket(nullptr), -1);
}

TEST(PacketStore, TrimDropsTheOldestAndNumberingGoesOn) {
  TestStore st;
  st.F()->Needle = "x";
  // Packet i gets number i + 1, so the odd i, which carry "x", have the even numbers 2 to 10004.
  // That makes 5002 visible packets, and 5000 once 2 and 4 are gone.
  for (int i = 0; i < 10005; ++i)
    st.Add(QString::number(i), i % 2 ? QStringLiteral("x") : QStringLiteral("y"));
  EXPECT_EQ(st.TrimToLimit(10000), 5);
  ASSERT_EQ(st.Count(), 10000);
  EXPECT_EQ(st.Packets(0)->Number(), 6);
  // visible were 2,4,6,...; 2 and 4 went with the first five
  EXPECT_EQ(st.VisiblePackets(0)->Number(), 6);
  EXPECT_EQ(st.VisibleCount(), 5000);
  // A store that is exactly at the limit loses nothing.
  EXPECT_EQ(st.TrimToLimit(10000), 0);
  st.Add("n", "x");
  EXPECT_EQ(st.Packets(st.Count() - 1)->Number(), 10006);
  // A batch bigger than the limit leaves only the newest.
  for (int i = 0; i < 10003; ++i)
    st.Add("m", "x");
  // The store now holds 20004 packets, numbered 6 to 20009. Keeping the newest 10000 drops 10004
  // of them and leaves 10010 as the first. Those left all carry "x", so the visible count equals
  // the limit.
  st.TrimToLimit(10000);
  EXPECT_EQ(st.Packets(0)->Number(), 10007 + 3);
  EXPECT_EQ(st.VisibleCount(), 10000);
}

TEST(PacketFind, MatchRuleTable) {
  // With wholeWord a longer cell fails, as "abcd" does for "abc"; without it the search text may
  // stand anywhere in the cell. The two flags are independent, so the rows cover their four
  // combinations.
  struct Case { const char* cell; const char* search; bool matchCase, wholeWord, match; };
  const Case cases[] = {
    {"abc", "abc", true, true, true},    {"Abc", "abc", true, true, false},
    {"abcd", "abc", true, true, false},  {"xabcx", "abc", true, false, true},
    {"xAbcx", "abc", true, false, false}, {"ABC", "abc", false, true, true},
    {"ABCD", "abc", false, true, false}, {"xABCx", "abc", false, false, true},
    {"xyz", "abc", false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PacketTextMatches(QString::fromUtf8(c.cell), QString::fromUtf8(c.search), c.matchCase, c.wholeWord),
              c.match) << c.cell << " / " << c.search;
  // The NUL is appended as a QChar of its own. The match passes over it: "ab", NUL, "c" counts as
  // the whole word "abc".
  QString withNul = QStringLiteral("ab");
  withNul.append(QChar(u'\0')).append(QStringLiteral("c"));
  EXPECT_TRUE(PacketTextMatches(withNul, QStringLiteral("abc"), true, true));
}

TEST(PacketText, CsvAndPlainForms) {
  const QStringList cols{"Source", "Message"};
  struct Case { QString source, message, csv, plain; };
  // CSV puts a field in quotes for a comma, a quote or a line break, doubles inner quotes and
  // turns CRLF into LF. The plain form puts a tab between fields and leaves quotes alone, but a
  // message of several lines starts on a new line and ends with a line break.
  const Case cases[] = {
    {"", "m", ",m", "\tm"},
    {"a,b", "m", "\"a,b\",m", "a,b\tm"},
    {"s", "a\r\nb \"c\"", "s,\"a\nb \"\"c\"\"\"", "s\t\r\na\r\nb \"c\"\r\n"},
    {"q\"x", "m", "\"q\"\"x\",m", "q\"x\tm"},
  };
  for (const Case& c : cases) {
    TestPacket p(c.source, c.message);
    EXPECT_EQ(p.GetFormatted(TPacketFileFormat::pffCSV, cols), c.csv) << c.csv.toStdString();
    EXPECT_EQ(p.GetFormatted(TPacketFileFormat::pffPlainText, cols), c.plain) << c.plain.toStdString();
  }
  // Unlike a CSV field, a clipboard field is not quoted for a comma. A line break together with a
  // quote brings the same quoting and the same LF as in CSV.
  EXPECT_EQ(ClipboardField(QStringLiteral("a,b")), QStringLiteral("a,b"));
  EXPECT_EQ(ClipboardField(QStringLiteral("a\r\n\"b")), QStringLiteral("\"a\n\"\"b\""));
  TestPacket collapsed("s", "first\r\nsecond");
  EXPECT_EQ(collapsed.GetValue("Message", false), QStringLiteral("first"));
  EXPECT_EQ(collapsed.GetValue("Message", true), QStringLiteral("first\r\nsecond"));
}

TEST(PacketSave, DefaultRangeAndLinesPerRange) {
  TestStore st;
  st.Add("1", "INVITE");
  st.Add("2", "BYE");
  // With nothing filtered out, the second argument decides: 1 still means the whole store, 2 means
  // the selection. Once the filter hides a packet, 1 gives the filtered range.
  EXPECT_EQ(DefaultSaveRange(st, 1), TPacketRange::sprAll);
  EXPECT_EQ(DefaultSaveRange(st, 2), TPacketRange::sprSelected);
  st.F()->Needle = "BYE";
  st.ApplyFilter();
  EXPECT_EQ(DefaultSaveRange(st, 1), TPacketRange::sprFiltered);

  const QStringList cols{"No", "Message"};
  // CSV begins with a line of column names, while plain text has none. The "No" column is the
  // packet's own number, so BYE stays 2 even when it is the single line saved.
  EXPECT_EQ(PacketSaveLines(st, TPacketRange::sprAll, TPacketFileFormat::pffCSV, cols, {}),
            (QStringList{"No,Message", "1,INVITE", "2,BYE"}));
  EXPECT_EQ(PacketSaveLines(st, TPacketRange::sprFiltered, TPacketFileFormat::pffPlainText, cols, {}),
            (QStringList{"2\tBYE"}));
  // The selected range comes from the last argument and not from the filter: INVITE is saved
  // although the needle "BYE" hides it.
  EXPECT_EQ(PacketSaveLines(st, TPacketRange::sprSelected, TPacketFileFormat::pffCSV, cols, {st.Packets(0)}),
            (QStringList{"No,Message", "1,INVITE"}));
}

// The saved CSV reads back with Python's csv module field for field.
TEST(PacketSave, SavedCsvReadsBackWithPythonCsv) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty())
    GTEST_SKIP() << "python3 not found";
  TestStore st;
  st.Add("a,b", "INVITE sip:x\r\nVia: \"q\"");
  st.Add("", "ÄÖ ☎");
  QTemporaryDir dir;
  const QString path = dir.filePath("packets.csv");
  QString err;
  ASSERT_TRUE(WritePacketLines(
      path, PacketSaveLines(st, TPacketRange::sprAll, TPacketFileFormat::pffCSV, {"Source", "Message"}, {}), &err))
      << err.toStdString();
  QProcess py;
  py.start(python, {"-c",
                    "import csv,json,sys\n"
                    "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))",
                    path});
  ASSERT_TRUE(py.waitForFinished(30000));
  // The CRLF inside the message reads back as a single LF because the CSV form wrote it that way;
  // the doubled quotes come back as single ones.
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
            QStringLiteral("[[\"Source\", \"Message\"], [\"a,b\", \"INVITE sip:x\\nVia: \\\"q\\\"\"], "
                           "[\"\", \"\\u00c4\\u00d6 \\u260e\"]]"));
  // Writing into a folder that does not exist must return false and put a text in err.
  EXPECT_FALSE(WritePacketLines(dir.filePath("missing/x.csv"), {"a"}, &err));
  EXPECT_FALSE(err.isEmpty());
}
