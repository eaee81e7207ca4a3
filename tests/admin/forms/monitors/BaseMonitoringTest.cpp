// The base monitor window over a store whose capture is a queue the test fills: the fetch and its
// row limit, follow mode, the packet grid driven by mouse and keys (expand marks, pop-up menu,
// header sorting), find, copy, Save As (read back by Python's csv module) and the column state.
#include <gtest/gtest.h>

#include "BaseMonitoring.h"
#include "common/ColumnOrder.h"
#include "common/FindDialog.h"

#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/IniFile.h"
#include "GridInput.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "AssertReports.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
  void QueueTimes(const QStringList& times) {
    for (const QString& t : times) Queue.push_back(std::make_unique<TTestPacket>(t, QStringLiteral("m ") + t));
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

// The bare base window keeps its columns under its own class name.
const QString kSection = QStringLiteral("TfrmBaseMonitoring");
const QString kOrderKey = QStringLiteral("sgReceivedPackets_ColumnOrder");
const QString kSeqKey = QStringLiteral("sgReceivedPackets_ColumnSortSequence");

struct MonitorFixture {
  // A fresh column state unless the test stored one first.
  explicit MonitorFixture(bool keepState = false) {
    if (!keepState) qtvcl::IniFile(FullIniFileName()).EraseSection(kSection);
    auto p = std::make_unique<TTestPackets>();
    packets = p.get();
    w = std::make_unique<TfrmBaseMonitoring>(std::move(p), TestColumns());
    w->FormCreate();
    g = w->sgReceivedPackets;
  }
  void Show(int width = 600, int height = 300) {
    w->resize(width, height);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    grid_input::Focus(g);
  }
  QStringList Column(const QString& name) const {
    QStringList out;
    for (int r = 0; r < w->RowCount(); ++r) out << w->RowPacket(r)->GetValue(name, false);
    return out;
  }
  // The centre of an expandable cell's mark.
  QPoint Mark(int col, int row) const {
    return g->CellRect(col, row).topLeft() + QPoint(4 + w->imgExpand.width() / 2, 4 + w->imgExpand.height() / 2);
  }
  void ClickMark(int col, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, Mark(col, row));
    QApplication::processEvents();
  }
  QStringList PopUp(int col, int row, const QString& pick) {
    return PopUpAndPick(g->viewport(), grid_input::CellCenter(g, col, row), pick);
  }
  TTestPackets* packets;
  std::unique_ptr<TfrmBaseMonitoring> w;
  VelmGrid::TVelmStringGrid* g = nullptr;
};

QStringList Numbers(std::initializer_list<int> n) {
  QStringList out;
  for (int i : n) out << QString::number(i);
  return out;
}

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

// The window as it opens: the caption, one grid column per shown table column with its width,
// the buttons, and the commands that need rows disabled.
TEST(BaseMonitoring, OpensWithTheShownColumnsOfTheTableAndItsCommands) {
  MonitorFixture f;
  EXPECT_EQ(f.w->objectName(), QStringLiteral("frmBaseMonitoring"));
  EXPECT_EQ(f.w->windowTitle(), QStringLiteral("[Base Monitoring]"));
  EXPECT_EQ(f.g->objectName(), QStringLiteral("sgReceivedPackets"));
  EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("No"), QStringLiteral("Time"), QStringLiteral("Message")}));
  ASSERT_EQ(f.g->VisibleColumns().Count(), 3);
  EXPECT_EQ(f.g->VisibleColumns()[2]->Caption(), QStringLiteral("Message"));
  EXPECT_EQ(f.g->VisibleColumns()[2]->Width(), 300);
  EXPECT_TRUE(f.g->MultiRowSelect());
  QStringList buttons;
  for (QPushButton* b : {f.w->btClose, f.w->btStart, f.w->btStop, f.w->btFind, f.w->btFilter, f.w->btSaveAs, f.w->btColumns,
                         f.w->btClearAll})
    buttons << b->text() + (b->isEnabled() ? "" : " (off)");
  EXPECT_EQ(buttons, (QStringList{"&Close", "Start", "Stop (off)", "Find... (off)", "Filter...", "&Save As... (off)",
                                  "C&olumns...", "Clear All (off)"}));
  EXPECT_EQ(f.w->aFindText->toolTip(), QStringLiteral("Find text"));
  // A column name outside the table: one report of the always-on check, and an empty text.
  Assert_Reports reports;
  EXPECT_EQ(f.w->GetCellValue(QStringLiteral("Message"), nullptr), QString());
  EXPECT_TRUE(reports.reports.empty());
  EXPECT_EQ(f.w->GetCellValue(QStringLiteral("No Such Column"), nullptr), QString());
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_NE(reports.reports[0].find("No Such Column"), std::string::npos) << reports.reports[0];
}

TEST(BaseMonitoring, FetchRunsEveryThirdTickWhileStartedAndFollowsTheLastRow) {
  MonitorFixture f;
  f.Show();
  f.packets->Queue_(3);
  f.w->MonitorTimerTick();  // not started
  EXPECT_EQ(f.packets->Receives, 0);
  QTest::mouseClick(f.w->btStart, Qt::LeftButton);
  EXPECT_TRUE(f.packets->Running);
  EXPECT_FALSE(f.w->btStart->isEnabled());
  EXPECT_TRUE(f.w->btStop->isEnabled());
  for (int t = 0; t < 4; ++t) f.w->MonitorTimerTick();
  EXPECT_EQ(f.packets->Receives, 2);  // ticks 1 and 4
  EXPECT_EQ(f.w->RowCount(), 3);
  EXPECT_EQ(f.g->Row(), 2);  // followed
  EXPECT_EQ(f.g->Cells(0, 2), QStringLiteral("3"));
  // Off the last row, new rows do not move the current one.
  grid_input::Click(f.g, 1, 0);
  ASSERT_EQ(f.g->Row(), 0);
  f.packets->Queue_(2);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->RowCount(), 5);
  EXPECT_EQ(f.g->Row(), 0);
  // Back on the last row (a key), the newest row becomes current.
  grid_input::Key(f.g, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(f.g->Row(), 4);
  f.packets->Queue_(1);
  f.w->FetchPackets();
  EXPECT_EQ(f.g->Row(), 5);
  EXPECT_TRUE(f.w->btSaveAs->isEnabled());
  QTest::mouseClick(f.w->btStop, Qt::LeftButton);
  EXPECT_FALSE(f.packets->Running);
  EXPECT_EQ(f.w->RowCount(), 6);  // the rows stay
}

TEST(BaseMonitoring, TheRowLimitDropsTheOldestPacketsAndTheirRows) {
  MonitorFixture f;
  f.packets->Queue_(10000);
  f.w->FetchPackets();
  ASSERT_EQ(f.w->RowCount(), 10000);
  f.packets->Queue_(5);
  f.w->FetchPackets();
  EXPECT_EQ(f.packets->Count(), 10000);
  EXPECT_EQ(f.w->RowCount(), 10000);
  EXPECT_EQ(f.w->RowPacket(0)->Number(), 6);
  EXPECT_EQ(f.w->RowPacket(9999)->Number(), 10005);
  EXPECT_EQ(f.g->Cells(0, 0), QStringLiteral("6"));
  // More than the limit at once: only new packets, every row anew.
  f.packets->Queue_(10003);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->RowCount(), 10000);
  EXPECT_EQ(f.w->RowPacket(0)->Number(), 10009);
  // Clear All keeps the numbering going.
  f.Show();
  QTest::mouseClick(f.w->btClearAll, Qt::LeftButton);
  EXPECT_EQ(f.w->RowCount(), 0);
  EXPECT_FALSE(f.w->btClearAll->isEnabled());
  f.packets->Queue_(1);
  f.w->FetchPackets();
  EXPECT_EQ(f.w->RowPacket(0)->Number(), 20009);
}

// The rows left after a trim keep their heights and the current packet: an expanded row stays
// expanded where its packet now stands, the rows that took its old place are collapsed.
TEST(BaseMonitoring, RowsLeftAfterATrimKeepTheirHeightsAndTheCurrentPacket) {
  MonitorFixture f;
  f.w->SetMaxRows(5);
  f.packets->Queue_(5, QStringLiteral("first\r\nsecond\r\nthird"));
  f.w->FetchPackets();
  f.Show();
  f.ClickMark(2, 3);  // packet 4
  ASSERT_TRUE(f.w->RowPacket(3)->Expanded());
  const int collapsed = f.g->RowHeights(1 + 1);
  const int expanded = f.g->RowHeights(3 + 1);
  ASSERT_GT(expanded, collapsed);
  f.packets->Queue_(2, QStringLiteral("first\r\nsecond\r\nthird"));
  f.w->FetchPackets();
  EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({3, 4, 5, 6, 7}));
  EXPECT_EQ(f.g->RowHeights(1 + 1), expanded);  // packet 4
  EXPECT_EQ(f.g->RowHeights(3 + 1), collapsed);
  EXPECT_EQ(f.g->Row(), 1);  // packet 4 is still current: not the last row, so no follow
  EXPECT_EQ(f.g->Cells(2, 1), QStringLiteral("first\r\nsecond\r\nthird"));
}

// "Find..." opens the find dialog; its "Find Next" searches from the current row in the chosen
// direction with its options, a collapsed row in its first line only; the search does not wrap.
TEST(BaseMonitoring, FindButtonOpensTheFindDialogWhichSearches) {
  MonitorFixture f;
  f.packets->Queue_(1, QStringLiteral("alpha"));
  f.packets->Queue_(1, QStringLiteral("beta Gamma"));
  f.packets->Queue_(1, QStringLiteral("gamma"));
  f.packets->Queue_(1, QStringLiteral("first\r\nsecond abc"));
  f.packets->Queue_(1, QStringLiteral("ABC"));
  f.w->FetchPackets();
  f.Show();
  grid_input::Click(f.g, 1, 0);
  ASSERT_TRUE(f.w->btFind->isEnabled());
  QTest::mouseClick(f.w->btFind, Qt::LeftButton);
  TFindDialog* d = f.w->fdPackets;
  ASSERT_TRUE(d->isVisible());
  EXPECT_FALSE(d->btFindNext->isEnabled());  // nothing to find yet
  auto find = [&](const QString& text, bool matchCase, bool wholeWord, bool down) {
    d->edFind->selectAll();
    QTest::keyClicks(d->edFind, text);
    if (d->chMatchCase->isChecked() != matchCase) QTest::mouseClick(d->chMatchCase, Qt::LeftButton);
    if (d->chWholeWord->isChecked() != wholeWord) QTest::mouseClick(d->chWholeWord, Qt::LeftButton);
    QTest::mouseClick(down ? d->rbDown : d->rbUp, Qt::LeftButton);
    QTest::mouseClick(d->btFindNext, Qt::LeftButton);
    return f.g->Row();
  };
  EXPECT_EQ(find(QStringLiteral("gamma"), true, false, true), 2);  // "Gamma" differs in case
  EXPECT_EQ(find(QStringLiteral("gamma"), false, false, false), 1);
  EXPECT_EQ(find(QStringLiteral("gamma"), false, false, false), 1);  // past the first row: no wrap
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"gamma\""));
  EXPECT_EQ(SuppressedMessageCaptions().last(), f.w->windowTitle());  // the window's caption, not "Information"
  // Match case and whole word: only a cell that is the text itself.
  EXPECT_EQ(find(QStringLiteral("ABC"), true, true, true), 4);
  grid_input::Click(f.g, 1, 0);
  EXPECT_EQ(find(QStringLiteral("abc"), false, true, true), 4);
  // A collapsed row is searched in its first line; expanded, in all of it.
  grid_input::Click(f.g, 1, 0);
  EXPECT_EQ(find(QStringLiteral("second"), false, false, true), 0);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"second\""));
  f.ClickMark(2, 3);
  grid_input::Click(f.g, 1, 0);
  EXPECT_EQ(find(QStringLiteral("second"), false, false, true), 3);
}

// The grid's pop-up menu: its entries in order, off without rows; Copy Cell, Copy Row(s) and
// Copy Row(s) as Plain Text of the rows picked with Ctrl+click, Select All, Expand and Collapse All.
TEST(BaseMonitoring, PopUpMenuCopiesCellsAndRowsAndExpandsOrCollapsesAll) {
  MonitorFixture f;
  f.Show();
  const QStringList empty = PopUpAndPick(f.g->viewport(), QPoint(40, 40), QString());
  EXPECT_EQ(empty, (QStringList{"Copy Cell (off)", "Copy Row(s) (off)", "Copy Row(s) as Plain Text (off)", "Select All (off)",
                                "Clear All (off)", "", "Find... (off)", "Filter...", "", "Collapse All (off)",
                                "Expand All (off)"}));
  f.packets->Queue_(1, QStringLiteral("abc"));
  f.packets->Queue_(1, QStringLiteral("first\r\nsecond abc"));
  f.packets->Queue_(1, QStringLiteral("a, \"b\""));
  f.w->FetchPackets();
  QClipboard* clip = QApplication::clipboard();
  grid_input::Click(f.g, 2, 1);
  EXPECT_EQ(f.PopUp(2, 1, QStringLiteral("Copy Cell")).first(), QStringLiteral("Copy Cell"));
  EXPECT_EQ(clip->text(), QStringLiteral("first"));  // what the collapsed row shows
  f.ClickMark(2, 1);
  grid_input::Click(f.g, 2, 1);
  f.PopUp(2, 1, QStringLiteral("Copy Cell"));
  EXPECT_EQ(clip->text(), QStringLiteral("\"first\nsecond abc\""));
  grid_input::Click(f.g, 2, 2);
  f.PopUp(2, 2, QStringLiteral("Copy Cell"));
  EXPECT_EQ(clip->text(), QStringLiteral("a, \"b\""));  // no line break: as it is
  // Ctrl+click adds a row; the rows come in row order.
  grid_input::Click(f.g, 0, 1, Qt::ControlModifier);
  EXPECT_EQ(f.w->SelectedRows(), (std::vector<int>{1, 2}));
  f.PopUp(0, 1, QStringLiteral("Copy Row(s)"));
  EXPECT_EQ(clip->text(), QStringLiteral("2\t12:00:00\t\"first\nsecond abc\"\r\n3\t12:00:00\ta, \"b\"\r\n"));
  f.PopUp(0, 1, QStringLiteral("Copy Row(s) as Plain Text"));
  EXPECT_EQ(clip->text(), QStringLiteral("2\t12:00:00\t\r\nfirst\r\nsecond abc\r\n3\t12:00:00\ta, \"b\"\r\n\r\n"));
  f.PopUp(0, 0, QStringLiteral("Select All"));
  EXPECT_EQ(f.w->SelectedRows(), (std::vector<int>{0, 1, 2}));
  f.PopUp(0, 0, QStringLiteral("Collapse All"));
  EXPECT_FALSE(f.w->RowPacket(1)->Expanded());
  EXPECT_EQ(f.g->Cells(2, 1), QStringLiteral("first"));
  const int collapsed = f.g->RowHeights(2);
  f.PopUp(0, 0, QStringLiteral("Expand All"));
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(f.w->RowPacket(r)->Expanded()) << r;
  EXPECT_GT(f.g->RowHeights(2), collapsed);
  // The keys: Ctrl+A selects every row, Ctrl+C copies the current cell.
  grid_input::Click(f.g, 1, 0);
  grid_input::Key(f.g, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(f.w->SelectedRows(), (std::vector<int>{0, 1, 2}));
  grid_input::Key(f.g, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), QStringLiteral("12:00:00"));
}

// An expandable cell draws its plus mark; a left click on the mark (and only there, without keys)
// expands the row and shows the minus mark; a second click collapses it.
TEST(BaseMonitoring, TheExpandImageOfACellTogglesItsRow) {
  MonitorFixture f;
  f.packets->Queue_(2, QStringLiteral("first\r\nsecond\r\nthird"));
  f.w->FetchPackets();
  f.Show();
  const QRect cell = f.g->CellRect(2, 1);
  auto markPixels = [&] {
    screenpicture::Settle(50);
    return f.g->viewport()->grab(QRect(cell.topLeft() + QPoint(4, 4), f.w->imgExpand.size())).toImage().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(markPixels(), f.w->imgExpand.toImage().convertToFormat(QImage::Format_RGB32));
  const int collapsed = f.g->RowHeights(2);

  grid_input::Click(f.g, 2, 1);  // the text: no toggle
  f.ClickMark(2, 1, Qt::ControlModifier);
  EXPECT_FALSE(f.w->RowPacket(1)->Expanded());
  grid_input::Key(f.g, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(f.w->SelectedRows().size(), 2u);
  f.ClickMark(2, 1);
  ASSERT_TRUE(f.w->RowPacket(1)->Expanded());
  EXPECT_FALSE(f.w->RowPacket(0)->Expanded());
  EXPECT_GT(f.g->RowHeights(2), collapsed);
  EXPECT_EQ(f.g->Row(), 1);
  EXPECT_EQ(f.w->SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(markPixels(), f.w->imgCollapse.toImage().convertToFormat(QImage::Format_RGB32));
  f.ClickMark(2, 1);
  EXPECT_FALSE(f.w->RowPacket(1)->Expanded());
  EXPECT_EQ(f.g->RowHeights(2), collapsed);
  EXPECT_EQ(markPixels(), f.w->imgExpand.toImage().convertToFormat(QImage::Format_RGB32));
}

// A selected row is drawn in the grid's selection colour, others in the grid colour.
TEST(BaseMonitoring, SelectedRowsAreDrawnInTheSelectionColour) {
  MonitorFixture f;
  f.packets->Queue_(3, QStringLiteral("x"));
  f.w->FetchPackets();
  f.Show();
  grid_input::Click(f.g, 1, 0);
  grid_input::Click(f.g, 1, 2, Qt::ControlModifier);
  screenpicture::Settle(50);
  const QImage shot = f.g->viewport()->grab().toImage();
  auto colourAt = [&](int row) { return QColor(shot.pixel(f.g->CellRect(1, row).bottomRight() - QPoint(3, 3))).rgb(); };
  EXPECT_EQ(colourAt(0), QColor::fromRgb(f.g->SelectedColor()).rgb());
  EXPECT_EQ(colourAt(1), QColor::fromRgb(f.g->Color()).rgb());
  EXPECT_EQ(colourAt(2), QColor::fromRgb(f.g->SelectedColor()).rgb());
}

// "&Save As...": the range preset by the rows and the filter, then the file written in the
// chosen form. The CSV file is read back by Python's csv module.
TEST(BaseMonitoring, SaveAsPresetsTheRangeAndWritesCsvThatPythonReadsBack) {
  MonitorFixture f;
  f.packets->Queue_(1, QStringLiteral("a\r\nb \"c\", d"));
  f.packets->Queue_(1, QStringLiteral("plain, with comma"));
  f.packets->Queue_(1, QStringLiteral("hidden"));
  static_cast<TTestPacket*>(f.packets->Queue.back().get())->FHidden = true;
  f.w->FetchPackets();
  f.Show();
  grid_input::Click(f.g, 1, 0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("packets.csv"));
  auto saveAs = [&](const QString& file, int filter, int range) {
    QString preset;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<TPacketSaveDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      preset = dlg->FComboBox->currentText();
      dlg->FComboBox->setCurrentIndex(range);
      dlg->selectNameFilter(dlg->nameFilters().at(filter));
      auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* box = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (name && box) {
        dlg->setDirectory(dir.path());
        name->setCompleter(nullptr);  // its pop-up would take the keys
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, file);
        QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
      }
      if (dlg->isVisible()) {
        ADD_FAILURE() << "the save dialog did not take the file name";
        dlg->reject();
      }
    });
    QTest::mouseClick(f.w->btSaveAs, Qt::LeftButton);
    return preset;
  };
  // One selected row and a filter that hides a packet: the filtered packets.
  EXPECT_EQ(saveAs(QStringLiteral("packets.csv"), 1, int(TPacketRange::sprAll)), QStringLiteral("Filtered Packets"));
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
  // Two selected rows: the selected packets, in plain text.
  grid_input::Click(f.g, 1, 1, Qt::ControlModifier);
  const QString text = dir.filePath(QStringLiteral("packets.txt"));
  EXPECT_EQ(saveAs(QStringLiteral("packets.txt"), 0, int(TPacketRange::sprSelected)), QStringLiteral("Selected Packets"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()),
            QStringLiteral("1\t12:00:00\t\r\na\r\nb \"c\", d\r\n\r\n2\t12:00:00\tplain, with comma\r\n"));
}

TEST(BaseMonitoring, AStoredColumnListThatNoLongerFitsIsReplacedByTheDefault) {
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteString(kSection, kOrderKey, QStringLiteral("\"Message\",1,0,200,\"No\",1,0,40,\"Time\",0,0,80,\"Extra\",1,0,60"));
  {
    MonitorFixture f(true);
    EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("Message"), QStringLiteral("No"), QStringLiteral("Extra")}));
    EXPECT_EQ(f.g->VisibleColumns()[0]->Width(), 200);
  }
  const QString defaults = QStringLiteral("\"No\",1,0,50,\"Time\",1,0,80,\"Message\",1,0,300,\"Extra\",0,0,60");
  for (const char* stored : {"\"Message\",1,0,200,\"Bogus\",1,0,40,\"Time\",0,0,80,\"Extra\",1,0,60",  // unknown column
                             "\"Message\",1,0,200,\"Time\",0,0,80,\"Extra\",1,0,60",                   // one missing
                             "\"Message\",1,0,200,\"Message\",1,0,40,\"Time\",0,0,80,\"Extra\",1,0,60",  // twice
                             "\"Message\",1,0,200;\"No\",1,0,40;\"Time\",0,0,80;\"Extra\",1,0,60",  // not the list form
                             "   "}) {
    SCOPED_TRACE(stored);
    ini.WriteString(kSection, kOrderKey, QLatin1String(stored));
    MonitorFixture f(true);
    EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("No"), QStringLiteral("Time"), QStringLiteral("Message")}));
    EXPECT_EQ(ini.ReadString(kSection, kOrderKey, QString()), defaults);
  }
}

TEST(BaseMonitoring, HeaderClicksSortNewRowsTakeTheirPlacesAndTheOrderIsKept) {
  qtvcl::IniFile ini(FullIniFileName());
  {
    MonitorFixture f;
    f.packets->QueueTimes({QStringLiteral("12:00:03"), QStringLiteral("12:00:01"), QStringLiteral("12:00:02")});
    f.w->FetchPackets();
    f.Show();
    EXPECT_TRUE(f.w->SortedColumnNames().isEmpty());
    grid_input::ClickHeader(f.g, 1);  // Time, ascending
    EXPECT_EQ(f.Column(QStringLiteral("Time")),
              (QStringList{QStringLiteral("12:00:01"), QStringLiteral("12:00:02"), QStringLiteral("12:00:03")}));
    EXPECT_EQ(f.g->Cells(1, 0), QStringLiteral("12:00:01"));
    grid_input::ClickHeader(f.g, 1);  // again: descending
    EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({1, 3, 2}));

    // The current packet stays current while new ones take their places.
    grid_input::Click(f.g, 0, 1);  // No 3
    f.packets->QueueTimes({QStringLiteral("12:00:00"), QStringLiteral("12:00:05")});
    f.w->FetchPackets();
    EXPECT_EQ(f.Column(QStringLiteral("Time")),
              (QStringList{QStringLiteral("12:00:05"), QStringLiteral("12:00:03"), QStringLiteral("12:00:02"),
                           QStringLiteral("12:00:01"), QStringLiteral("12:00:00")}));
    EXPECT_EQ(f.w->RowPacket(f.g->Row())->Number(), 3);

    // At the row limit the oldest packets go, wherever their rows stand.
    f.w->SetMaxRows(4);
    f.packets->QueueTimes({QStringLiteral("12:00:04")});
    f.w->FetchPackets();
    EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({5, 6, 3, 4}));
    EXPECT_EQ(f.g->Cells(0, 0), QStringLiteral("5"));
    EXPECT_EQ(f.w->RowPacket(f.g->Row())->Number(), 3);
    f.w->SetMaxRows(2);
    f.w->FetchPackets();  // nothing new, trimmed all the same
    EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({5, 6}));
  }
  // The order is stored with the column list and comes back.
  EXPECT_TRUE(ini.ReadString(kSection, kOrderKey, QString()).contains(QStringLiteral("\"Time\",1,2,")));
  EXPECT_EQ(ini.ReadString(kSection, kSeqKey, QString()), QStringLiteral("1"));
  {
    MonitorFixture f(true);
    EXPECT_EQ(f.w->SortedColumnNames(), QStringList{QStringLiteral("Time")});
    f.packets->QueueTimes({QStringLiteral("12:00:01"), QStringLiteral("12:00:09")});
    f.w->FetchPackets();
    EXPECT_EQ(f.Column(QStringLiteral("Time")), (QStringList{QStringLiteral("12:00:09"), QStringLiteral("12:00:01")}));
  }
  // A sequence naming a column beyond the list is skipped, and a named column without an order
  // sorts nothing.
  ini.WriteString(kSection, kSeqKey, QStringLiteral("9,0"));
  MonitorFixture f(true);
  EXPECT_TRUE(f.w->SortedColumnNames().isEmpty());
  f.packets->QueueTimes({QStringLiteral("12:00:02"), QStringLiteral("12:00:01")});
  f.w->FetchPackets();
  EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({1, 2}));
}

// A stored sort sequence with two keys: the rows sort by the first and, where it is equal, by the
// second; the sequence is written back as it was read. A header click then sorts by one column.
TEST(BaseMonitoring, StoredSortSequenceSortsByEveryKeyInItsOrder) {
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(kSection);
  ini.WriteString(kSection, kOrderKey, QStringLiteral("\"No\",1,2,50,\"Time\",1,1,80,\"Message\",1,0,300,\"Extra\",0,0,60"));
  ini.WriteString(kSection, kSeqKey, QStringLiteral("1,0"));
  {
    MonitorFixture f(true);
    EXPECT_EQ(f.w->SortedColumnNames(), (QStringList{QStringLiteral("Time"), QStringLiteral("No")}));
    f.packets->QueueTimes({QStringLiteral("12:00:02"), QStringLiteral("12:00:01"), QStringLiteral("12:00:02"),
                           QStringLiteral("12:00:01")});
    f.w->FetchPackets();
    // Time ascending, then No descending among equal times.
    EXPECT_EQ(f.Column(QStringLiteral("No")), Numbers({4, 2, 3, 1}));
  }
  EXPECT_EQ(ini.ReadString(kSection, kSeqKey, QString()), QStringLiteral("1,0"));
  {
    MonitorFixture f(true);
    f.Show();
    grid_input::ClickHeader(f.g, 2);  // Message: the only key now
    EXPECT_EQ(f.w->SortedColumnNames(), QStringList{QStringLiteral("Message")});
  }
  EXPECT_EQ(ini.ReadString(kSection, kSeqKey, QString()), QStringLiteral("2"));
  ini.EraseSection(kSection);
}

// "C&olumns...": the dialog lists the columns with their check marks; Up, Down and the check
// marks change the grid's columns on OK, widths travelling with their columns.
TEST(BaseMonitoring, ColumnsDialogMovesAndHidesColumns) {
  qtvcl::IniFile ini(FullIniFileName());
  MonitorFixture f;
  f.packets->Queue_(2);
  f.w->FetchPackets();
  f.Show();
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TdlgCallMonitoringColumns*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Columns"));
    ASSERT_EQ(d->lvColumns->count(), 4);
    EXPECT_EQ(d->lvColumns->item(3)->checkState(), Qt::Unchecked);  // "Extra", hidden by default
    EXPECT_FALSE(d->btUp->isEnabled());
    EXPECT_TRUE(d->btDown->isEnabled());
    d->lvColumns->setCurrentRow(2);  // Message
    QTest::mouseClick(d->btUp, Qt::LeftButton);
    QTest::mouseClick(d->btUp, Qt::LeftButton);
    EXPECT_EQ(d->lvColumns->currentRow(), 0);
    EXPECT_EQ(d->lvColumns->item(0)->text(), QStringLiteral("Message"));
    EXPECT_FALSE(d->btUp->isEnabled());
    d->lvColumns->setCurrentRow(3);
    EXPECT_FALSE(d->btDown->isEnabled());
    // OK needs at least one ticked column.
    for (int r = 0; r < 4; ++r) d->lvColumns->item(r)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(d->btOK->isEnabled());
    d->lvColumns->item(0)->setCheckState(Qt::Checked);
    d->lvColumns->item(1)->setCheckState(Qt::Checked);
    d->lvColumns->item(3)->setCheckState(Qt::Checked);
    EXPECT_TRUE(d->btOK->isEnabled());
    d->lvColumns->setCurrentRow(1);
    d->resize(300, 320);
    screenpicture::Settle(100);
    screenpicture::Compare(d->grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                           QStringLiteral("CallMonitoringColumns"));
    QTest::mouseClick(d->btOK, Qt::LeftButton);
  });
  QTest::mouseClick(f.w->btColumns, Qt::LeftButton);
  ASSERT_TRUE(seen);
  EXPECT_EQ(f.w->ShownColumns(), (QStringList{QStringLiteral("Message"), QStringLiteral("No"), QStringLiteral("Extra")}));
  EXPECT_EQ(f.g->VisibleColumns()[0]->Width(), 300);
  EXPECT_EQ(f.w->RowCount(), 2);
  EXPECT_EQ(f.g->Cells(1, 1), QStringLiteral("2"));
  EXPECT_TRUE(f.w->IsExpandableColumn(0));
  EXPECT_FALSE(f.w->IsExpandableColumn(2));
  EXPECT_EQ(ini.ReadString(kSection, kOrderKey, QString()),
            QStringLiteral("\"Message\",1,0,300,\"No\",1,0,50,\"Time\",0,0,80,\"Extra\",1,0,60"));
}
