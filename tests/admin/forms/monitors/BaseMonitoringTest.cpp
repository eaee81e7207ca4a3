// The base monitor window over a store whose capture is a queue the test fills: the fetch and its
// row limit, follow mode, find, copy, Save As (read back by Python's csv module) and the column
// state.
#include <gtest/gtest.h>

#include "BaseMonitoring.h"
#include "common/FindDialog.h"

#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "qtvcl/IniFile.h"
#include "ScreenPicture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <deque>

namespace {

class TTestPacket : public TGeneralPacket {
public:
  TTestPacket(QString time, QString message) : FTime(std::move(time)), FMessage(std::move(message)) {}
  bool IsMatchFilter(const TMonitoringFilter*) const override { return !FHidden; }
  QString GetValue(const QString& column, bool full) const override {
    if (column == QLatin1String("No")) return QString::number(Number());
    if (column == QLatin1String("Time")) return FTime;
    if (column == QLatin1String("Message")) return full || Expanded() ? FMessage : FirstLineOf(FMessage);
    return {};
  }
  bool FHidden = false;

private:
  QString FTime, FMessage;
};

class TTestPackets : public TGeneralPackets {
public:
  TTestPackets() : TGeneralPackets(std::make_unique<TMonitoringFilter>()) {}
  int Velm_Receive() override {
    int n = 0;
    for (; !Queue.empty(); ++n) {
      AddPacket(std::move(Queue.front()));
      Queue.pop_front();
    }
    ++Receives;
    return n;
  }
  bool Velm_Start() override { return Running = true; }
  bool Velm_Stop() override { return !(Running = false); }
  void Queue_(int count, const QString& message = QStringLiteral("INVITE sip:100@velm\r\nVia: x")) {
    for (int i = 0; i < count; ++i) Queue.push_back(std::make_unique<TTestPacket>(QStringLiteral("12:00:00"), message));
  }
  std::deque<std::unique_ptr<TGeneralPacket>> Queue;
  bool Running = false;
  int Receives = 0;
};

TColInfoArray TestColumns() {
  return {{QStringLiteral("No"), 50, false, false},
          {QStringLiteral("Time"), 80, false, false},
          {QStringLiteral("Message"), 300, true, false},
          {QStringLiteral("Extra"), 60, false, true}};
}

struct MonitorFixture {
  MonitorFixture() {
    auto p = std::make_unique<TTestPackets>();
    packets = p.get();
    w = std::make_unique<TfrmBaseMonitoring>(std::move(p), TestColumns(), QStringLiteral("TfrmTestMonitoring"));
  }
  TTestPackets* packets;
  std::unique_ptr<TfrmBaseMonitoring> w;
};

}  // namespace

// The cached measure gives the heights that laying every line out gives.
TEST(BaseMonitoring, TextMeasureAgreesWithLayingEveryLineOut) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const QFontMetrics fm(font);
  auto exact = [&](const QString& text, int width) {
    int h = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
      h += fm.horizontalAdvance(line) <= width ? fm.lineSpacing()
                                                : fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, line).height();
    return h;
  };
  const TPacketTextMeasure m(font);
  const QString invite = QStringLiteral("INVITE sip:2001@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK776asdhds\r\n"
                                        "Call-ID: a84b4c76e66710@pc33.example\r\nAVAVAVAV To: WAWAWA Ty\r\n\r\n");
  const QStringList texts = {QString(), QStringLiteral("\n\n"), invite, QStringLiteral("tab\tseparated\tfields and more"),
                             QStringLiteral("Ünïcödé ✓ 通话 and Latin"), QString(200, QLatin1Char('W')),
                             QStringLiteral("word ").repeated(60)};
  for (const QString& t : texts)
    for (int width = 10; width <= 700; width += 7) {
      // A line exactly as wide as the column too.
      EXPECT_EQ(m.Height(t, width), exact(t, width)) << t.left(20).toStdString() << " at " << width;
    }
  for (const QString& line : invite.split(QLatin1Char('\n'))) {
    const int w = fm.horizontalAdvance(line);
    for (int width : {w - 1, w, w + 1}) EXPECT_EQ(m.Height(line, width), exact(line, width)) << width;
  }
}

TEST(BaseMonitoring, FetchRunsEveryThirdTickWhileStartedAndFollowsTheLastRow) {
  MonitorFixture f;
  EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("No"), QStringLiteral("Time"), QStringLiteral("Message")}));
  EXPECT_FALSE(f.w->aSaveAs->isEnabled());
  f.packets->Queue_(3);
  f.w->MonitorTimerTick();  // not started
  EXPECT_EQ(f.packets->Receives, 0);
  f.w->aStart->trigger();
  EXPECT_TRUE(f.packets->Running);
  EXPECT_FALSE(f.w->aStart->isEnabled());
  for (int t = 0; t < 4; ++t) f.w->MonitorTimerTick();
  EXPECT_EQ(f.packets->Receives, 2);  // ticks 1 and 4
  EXPECT_EQ(f.w->Model->rowCount(), 3);
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 2);  // followed
  // Off the last row, new rows do not move the current one.
  f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(0, 0));
  f.packets->Queue_(2);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->Model->rowCount(), 5);
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 0);
  EXPECT_TRUE(f.w->aSaveAs->isEnabled());
  f.w->aStop->trigger();
  EXPECT_FALSE(f.packets->Running);
}

TEST(BaseMonitoring, TheRowLimitDropsTheOldestPacketsAndTheirRows) {
  MonitorFixture f;
  f.packets->Queue_(10000);
  f.w->FetchPackets();
  ASSERT_EQ(f.w->Model->rowCount(), 10000);
  f.packets->Queue_(5);
  f.w->FetchPackets();
  EXPECT_EQ(f.packets->Count(), 10000);
  EXPECT_EQ(f.w->Model->rowCount(), 10000);
  EXPECT_EQ(f.w->Model->Rows.front()->Number(), 6);
  EXPECT_EQ(f.w->Model->Rows.back()->Number(), 10005);
  // More than the limit at once: only new packets, every row anew.
  f.packets->Queue_(10003);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->Model->rowCount(), 10000);
  EXPECT_EQ(f.w->Model->Rows.front()->Number(), 10009);
  // Clear All keeps the numbering going.
  f.w->aClearAll->trigger();
  EXPECT_EQ(f.w->Model->rowCount(), 0);
  f.packets->Queue_(1);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->Model->Rows.front()->Number(), 20009);
}

// "Find..." opens the find dialog; its "Find Next" searches from the current row in the chosen
// direction with its options.
TEST(BaseMonitoring, FindButtonOpensTheFindDialogWhichSearches) {
  MonitorFixture f;
  f.packets->Queue_(1, QStringLiteral("alpha"));
  f.packets->Queue_(1, QStringLiteral("beta Gamma"));
  f.packets->Queue_(1, QStringLiteral("gamma"));
  f.w->FetchPackets();
  f.w->show();
  f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(0, 0));
  ASSERT_TRUE(f.w->btFind->isEnabled());
  QTest::mouseClick(f.w->btFind, Qt::LeftButton);
  TFindDialog* d = f.w->fdPackets;
  ASSERT_TRUE(d->isVisible());
  EXPECT_FALSE(d->btFindNext->isEnabled());  // nothing to find yet
  QTest::keyClicks(d->edFind, QStringLiteral("gamma"));
  QTest::mouseClick(d->chMatchCase, Qt::LeftButton);
  QTest::mouseClick(d->btFindNext, Qt::LeftButton);
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 2);  // "Gamma" differs in case
  QTest::mouseClick(d->chMatchCase, Qt::LeftButton);
  d->rbUp->click();
  QTest::mouseClick(d->btFindNext, Qt::LeftButton);
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 1);
  QTest::mouseClick(d->btFindNext, Qt::LeftButton);
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"gamma\""));
  EXPECT_EQ(SuppressedMessageCaptions().last(), f.w->windowTitle());  // the window's caption, not "Information"
}

TEST(BaseMonitoring, FindExpandAndCopy) {
  MonitorFixture f;
  f.packets->Queue_(1, QStringLiteral("abc"));
  f.packets->Queue_(1, QStringLiteral("first\r\nsecond abc"));
  f.packets->Queue_(1, QStringLiteral("ABC"));
  f.w->FetchPackets();
  f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(0, 0));
  // Match case and whole word: only the exact text; a collapsed row is searched in its first line.
  EXPECT_TRUE(f.w->FindText(QStringLiteral("ABC"), true, true, true));
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 2);
  EXPECT_FALSE(f.w->FindText(QStringLiteral("abc"), true, false, true));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"abc\""));
  EXPECT_FALSE(f.w->FindText(QStringLiteral("second"), false, false, false));
  f.w->ToggleRow(1);
  EXPECT_TRUE(f.w->Model->Rows[1]->Expanded());
  EXPECT_GT(f.w->sgReceivedPackets->rowHeight(1), f.w->sgReceivedPackets->rowHeight(0));
  f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(2, 0));
  EXPECT_TRUE(f.w->FindText(QStringLiteral("second"), false, false, false));
  EXPECT_EQ(f.w->sgReceivedPackets->currentIndex().row(), 1);

  f.w->sgReceivedPackets->selectRow(1);
  f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(1, 2));
  EXPECT_EQ(f.w->CopyCellText(), QStringLiteral("\"first\nsecond abc\""));
  EXPECT_EQ(f.w->CopyRowsText(TPacketFileFormat::pffCSV), QStringLiteral("2\t12:00:00\t\"first\nsecond abc\"\r\n"));
  EXPECT_EQ(f.w->CopyRowsText(TPacketFileFormat::pffPlainText),
            QStringLiteral("2\t12:00:00\t\r\nfirst\r\nsecond abc\r\n"));
  f.w->AdjustRows(false);
  EXPECT_FALSE(f.w->Model->Rows[1]->Expanded());
}

// An expandable cell draws its plus mark; a left click on the mark (and only there, without keys)
// expands the row and shows the minus mark; a second click collapses it.
TEST(BaseMonitoring, TheExpandImageOfACellTogglesItsRow) {
  MonitorFixture f;
  f.packets->Queue_(2, QStringLiteral("first\r\nsecond\r\nthird"));
  f.w->FetchPackets();
  f.w->resize(600, 300);
  f.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  QTableView* g = f.w->sgReceivedPackets;
  const QRect cell = g->visualRect(f.w->Model->index(1, 2));
  const QPoint mark = cell.topLeft() + QPoint(4 + f.w->imgExpand.width() / 2, 4 + f.w->imgExpand.height() / 2);
  auto markPixels = [&] {
    return g->viewport()->grab(QRect(cell.topLeft() + QPoint(4, 4), f.w->imgExpand.size())).toImage().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(markPixels(), f.w->imgExpand.toImage().convertToFormat(QImage::Format_RGB32));
  const int collapsed = g->rowHeight(1);

  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());  // the text: no toggle
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, mark);
  EXPECT_FALSE(f.w->Model->Rows[1]->Expanded());
  g->selectAll();
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, mark);
  ASSERT_TRUE(f.w->Model->Rows[1]->Expanded());
  EXPECT_FALSE(f.w->Model->Rows[0]->Expanded());
  EXPECT_GT(g->rowHeight(1), collapsed);
  EXPECT_EQ(g->currentIndex().row(), 1);
  EXPECT_EQ(f.w->SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(markPixels(), f.w->imgCollapse.toImage().convertToFormat(QImage::Format_RGB32));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, mark);
  EXPECT_FALSE(f.w->Model->Rows[1]->Expanded());
  EXPECT_EQ(g->rowHeight(1), collapsed);
}

TEST(BaseMonitoring, SavedCsvIsReadBackByPythonsCsvModule) {
  MonitorFixture f;
  f.packets->Queue_(1, QStringLiteral("a\r\nb \"c\", d"));
  f.packets->Queue_(1, QStringLiteral("plain, with comma"));
  f.packets->Queue_(1, QStringLiteral("hidden"));
  static_cast<TTestPacket*>(f.packets->Queue.back().get())->FHidden = true;
  f.w->FetchPackets();
  EXPECT_EQ(DefaultSaveRange(f.w->Packets(), 1), TPacketRange::sprFiltered);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("packets.csv"));
  ASSERT_TRUE(f.w->SaveToFile(path, TPacketRange::sprAll, TPacketFileFormat::pffCSV));
  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                           "print(json.dumps(rows))"),
            path});
  ASSERT_TRUE(py.waitForFinished(30000));
  const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
  EXPECT_EQ(out, QStringLiteral("[[\"No\", \"Time\", \"Message\"], [\"1\", \"12:00:00\", \"a\\nb \\\"c\\\", d\"], "
                                "[\"2\", \"12:00:00\", \"plain, with comma\"], [\"3\", \"12:00:00\", \"hidden\"]]"));
}

TEST(BaseMonitoring, AStoredColumnListThatNoLongerFitsIsReplacedByTheDefault) {
  qtvcl::IniFile ini(FullIniFileName());
  const QString section = QStringLiteral("TfrmTestMonitoring");
  const QString key = QStringLiteral("sgReceivedPackets_ColumnOrder");
  ini.WriteString(section, key, QStringLiteral("\"Message\",1,0,200;\"No\",1,0,40;\"Time\",0,0,80;\"Extra\",1,0,60"));
  {
    MonitorFixture f;
    EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("Message"), QStringLiteral("No"), QStringLiteral("Extra")}));
  }
  ini.WriteString(section, key, QStringLiteral("\"Message\",1,0,200;\"Bogus\",1,0,40;\"Time\",0,0,80;\"Extra\",1,0,60"));
  MonitorFixture f;
  EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("No"), QStringLiteral("Time"), QStringLiteral("Message")}));
  EXPECT_TRUE(ini.ReadString(section, key, QString()).startsWith(QStringLiteral("\"No\",1,0,50")));
}

namespace {
QStringList BaseMonColumnValues(const TfrmBaseMonitoring& w, const QString& column) {
  QStringList out;
  for (const TGeneralPacket* p : w.Model->Rows) out << p->GetValue(column, false);
  return out;
}
void BaseMonQueueTimes(TTestPackets& packets, const QStringList& times) {
  for (const QString& t : times) packets.Queue.push_back(std::make_unique<TTestPacket>(t, QStringLiteral("m ") + t));
}
}  // namespace

TEST(BaseMonitoring, HeaderClicksSortNewRowsTakeTheirPlacesAndTheOrderIsKept) {
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(QStringLiteral("TfrmTestMonitoring"));
  {
    MonitorFixture f;
    BaseMonQueueTimes(*f.packets, {QStringLiteral("12:00:03"), QStringLiteral("12:00:01"), QStringLiteral("12:00:02")});
    f.w->FetchPackets();
    EXPECT_EQ(f.w->SortedColumn(), -1);
    f.w->SortByColumn(1);  // Time, ascending
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("Time")),
              (QStringList{QStringLiteral("12:00:01"), QStringLiteral("12:00:02"), QStringLiteral("12:00:03")}));
    f.w->SortByColumn(1);  // again: descending
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("No")), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));

    // The current packet stays current while new ones take their places.
    f.w->sgReceivedPackets->setCurrentIndex(f.w->Model->index(1, 0));  // No 3
    BaseMonQueueTimes(*f.packets, {QStringLiteral("12:00:00"), QStringLiteral("12:00:05")});
    f.w->FetchPackets();
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("Time")),
              (QStringList{QStringLiteral("12:00:05"), QStringLiteral("12:00:03"), QStringLiteral("12:00:02"),
                           QStringLiteral("12:00:01"), QStringLiteral("12:00:00")}));
    EXPECT_EQ(f.w->Model->Rows[std::size_t(f.w->sgReceivedPackets->currentIndex().row())]->Number(), 3);

    // At the row limit the oldest packets go, wherever their rows stand.
    f.w->SetMaxRows(4);
    BaseMonQueueTimes(*f.packets, {QStringLiteral("12:00:04")});
    f.w->FetchPackets();
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("No")),
              (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(f.w->Model->Rows[std::size_t(f.w->sgReceivedPackets->currentIndex().row())]->Number(), 3);
    f.w->SetMaxRows(2);
    f.w->FetchPackets();  // nothing new, trimmed all the same
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("No")), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
  }
  // The order is stored with the column list and comes back.
  EXPECT_TRUE(ini.ReadString(QStringLiteral("TfrmTestMonitoring"), QStringLiteral("sgReceivedPackets_ColumnOrder"), QString())
                  .contains(QStringLiteral("\"Time\",1,2,")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("TfrmTestMonitoring"), QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QString()),
            QStringLiteral("1"));
  {
    MonitorFixture f;
    EXPECT_EQ(f.w->SortedColumn(), 1);
    BaseMonQueueTimes(*f.packets, {QStringLiteral("12:00:01"), QStringLiteral("12:00:09")});
    f.w->FetchPackets();
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("Time")), (QStringList{QStringLiteral("12:00:09"), QStringLiteral("12:00:01")}));
  }
  // A sequence naming a column beyond the list is skipped: no column keeps an order but the one named.
  ini.WriteString(QStringLiteral("TfrmTestMonitoring"), QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QStringLiteral("9,0"));
  MonitorFixture f;
  EXPECT_EQ(f.w->SortedColumn(), -1);  // "No" has no order stored
}

// A stored sort sequence with two keys: the rows sort by the first and, where it is equal, by the
// second; the sequence is written back as it was read. A header click then sorts by one column.
TEST(BaseMonitoring, StoredSortSequenceSortsByEveryKeyInItsOrder) {
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(QStringLiteral("TfrmTestMonitoring"));
  const QString section = QStringLiteral("TfrmTestMonitoring");
  ini.WriteString(section, QStringLiteral("sgReceivedPackets_ColumnOrder"),
                  QStringLiteral("\"No\",1,2,50;\"Time\",1,1,80;\"Message\",1,0,300;\"Extra\",0,0,60"));
  ini.WriteString(section, QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QStringLiteral("1,0"));
  {
    MonitorFixture f;
    EXPECT_EQ(f.w->SortedColumns(), (std::vector<int>{1, 0}));
    BaseMonQueueTimes(*f.packets, {QStringLiteral("12:00:02"), QStringLiteral("12:00:01"), QStringLiteral("12:00:02"),
                                   QStringLiteral("12:00:01")});
    f.w->FetchPackets();
    // Time ascending, then No descending among equal times.
    EXPECT_EQ(BaseMonColumnValues(*f.w, QStringLiteral("No")),
              (QStringList{QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
  }
  EXPECT_EQ(ini.ReadString(section, QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QString()), QStringLiteral("1,0"));
  {
    MonitorFixture f;
    f.w->SortByColumn(2);  // Message: the only key now
    EXPECT_EQ(f.w->SortedColumns(), (std::vector<int>{2}));
  }
  EXPECT_EQ(ini.ReadString(section, QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QString()), QStringLiteral("2"));
  ini.EraseSection(section);
}

TEST(BaseMonitoring, ColumnsDialogMovesAndHidesColumns) {
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(QStringLiteral("TfrmTestMonitoring"));
  MonitorFixture f;
  f.packets->Queue_(2);
  f.w->FetchPackets();
  TdlgCallMonitoringColumns d;
  d.FillListView(f.w->ColList());
  ASSERT_EQ(d.lvColumns->count(), 4);
  EXPECT_EQ(d.lvColumns->item(3)->checkState(), Qt::Unchecked);  // "Extra", hidden by default
  EXPECT_FALSE(d.btUp->isEnabled());
  EXPECT_TRUE(d.btDown->isEnabled());
  d.lvColumns->setCurrentRow(2);  // Message
  d.btUp->click();
  d.btUp->click();
  EXPECT_EQ(d.lvColumns->currentRow(), 0);
  EXPECT_FALSE(d.btUp->isEnabled());
  d.lvColumns->setCurrentRow(3);
  EXPECT_FALSE(d.btDown->isEnabled());
  d.lvColumns->item(3)->setCheckState(Qt::Checked);
  d.lvColumns->item(2)->setCheckState(Qt::Unchecked);  // Time
  // OK needs at least one ticked column.
  for (int r = 0; r < 4; ++r) d.lvColumns->item(r)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(d.btOK->isEnabled());
  d.lvColumns->item(0)->setCheckState(Qt::Checked);
  d.lvColumns->item(1)->setCheckState(Qt::Checked);
  d.lvColumns->item(3)->setCheckState(Qt::Checked);
  EXPECT_TRUE(d.btOK->isEnabled());
  const auto list = d.FillColList();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Name, QStringLiteral("Message"));
  EXPECT_EQ(list[0].Width, 300);  // widths travel with their columns
  d.lvColumns->setCurrentRow(1);
  d.resize(300, 320);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("CallMonitoringColumns"));
  f.w->SetColList(list);
  EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("Message"), QStringLiteral("No"), QStringLiteral("Extra")}));
  EXPECT_EQ(f.w->Model->rowCount(), 2);
  EXPECT_TRUE(ini.ReadString(QStringLiteral("TfrmTestMonitoring"), QStringLiteral("sgReceivedPackets_ColumnOrder"), QString())
                  .startsWith(QStringLiteral("\"Message\",1,0,300;\"No\",1,0,50;\"Time\",0,0,80;\"Extra\",1,0,60")));
}
