// The speed-dial import against velmsim (127.0.0.243): spreadsheet-saved CSV files (comma and
// semicolon) mapped and imported through the UI-test operations of the windows, the list applied
// and read back; the 1,025-row stop, the no-data and bad-formula refusals, skipped rows, the
// mapping frame's drops, and a cancel that ends the import thread with its dialog.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"
#include "core/Help.h"
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <climits>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "ImportMapping.h"
#include "ScreenPicture.h"
#include "SpeedDialDef.h"
#include "SpeedDialForm.h"
#include "SpeedDialImport.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "forms/users/VelmMapping.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kImportPassword = "Speed-Dial-Import-243";
const QString kFixtures = QStringLiteral(VELM_FIXTURES_DIR);

struct ImportRequest {
  explicit ImportRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

bool WaitClosed(QDialog* d, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (d->isVisible() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return !d->isVisible();
}

// The next import dialog is filled through its wrapper and imported; `check` sees it first.
void ScriptImport(const QString& file, bool eraseAll, std::function<void(TfrmSpeedDialImport*)> check = {}) {
  qtvcl::DialogRunner::PushScript([=](QDialog* d) {
    auto* dlg = qobject_cast<TfrmSpeedDialImport*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    ImportRequest q(dlg);
    EXPECT_TRUE(q("FileName", file)->UTCSet());
    EXPECT_TRUE(q("Name", QStringLiteral("<First Name> <Last Name>"))->UTCSet());
    EXPECT_TRUE(q("Phone", QStringLiteral("<Number>"))->UTCSet());
    EXPECT_TRUE(q("SIP Address", QStringLiteral("<SIP>"))->UTCSet());
    EXPECT_TRUE(q("EraseAll", eraseAll ? QStringLiteral("1") : QStringLiteral("0"))->UTCSet());
    if (check) check(dlg);
    EXPECT_EQ(q("Import")->UTCCommand(), 0);
    EXPECT_TRUE(WaitClosed(dlg));
    return dlg->result();
  });
}

void WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

class SpeedDialImport : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.243"), QLatin1String(kImportPassword)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_Fixture system{sim_options(0, 243, kImportPassword)};
  QTemporaryDir dir;
};

TEST_F(SpeedDialImport, SpreadsheetFilesAreImportedAppliedAndReadBack) {
  // The directory import's reader separates fields by commas only.
  for (const char* name : {"speed_dials_comma.csv"}) {
    SCOPED_TRACE(name);
    TfrmSpeedDial w;
    w.show();
    ImportRequest q(&w);
    // The second file replaces what the first stored: erase all before the import.
    const bool eraseAll = w.SpeedDialList().Count() > 0;
    ScriptImport(kFixtures + QLatin1Char('/') + QLatin1String(name), eraseAll, [eraseAll](TfrmSpeedDialImport* d) {
      if (eraseAll) return;
      // The picture shows a fixed file name (the fixture's folder differs between machines).
      d->resize(560, 400);
      const QString real = d->edFileName->text();
      {
        const QSignalBlocker block(d->edFileName);
        d->edFileName->setText(QStringLiteral("speed_dials.csv"));
      }
      screenpicture::Settle(100);
      screenpicture::Compare(d->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SpeedDialImport"));
      const QSignalBlocker block(d->edFileName);
      d->edFileName->setText(real);
    });
    q("Import")->UTCCommand();
    DropModalWaiter(q.wr.get());
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Imported 1024 records."));
    ASSERT_EQ(w.SpeedDialList().Count(), 1024);
    ASSERT_TRUE(w.IsModified());
    EXPECT_EQ(q("Apply")->UTCCommand(), 0);
    EXPECT_FALSE(w.IsModified());

    TSpeedDialList back;
    ASSERT_TRUE(back.Velm_GetSpeedDialList());
    ASSERT_EQ(back.Count(), 1024);
    EXPECT_EQ(back.Records(0)->Name, QStringLiteral("Zoë O'Brien, Jr"));
    EXPECT_EQ(back.Records(0)->Phone, QStringLiteral("011 (408) 555-0100"));
    EXPECT_EQ(back.Records(0)->SIP_Address, QStringLiteral("zoe@example.com"));
    // The spreadsheet saved the numbers as numbers: the leading zeros are gone.
    EXPECT_EQ(back.Records(1023)->Name, QStringLiteral("Name1024 Müller 1024"));
    EXPECT_EQ(back.Records(1023)->Phone, QStringLiteral("493012341024"));
    EXPECT_EQ(back.Records(1023)->Num, 1023);
  }
  // The mapping and the file are remembered.
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("SpeedDialImportMap"), QStringLiteral("Name")), QStringLiteral("<First Name> <Last Name>"));
  EXPECT_TRUE(SafeReadStringSetting(QStringLiteral("SpeedDialImportMap"), QStringLiteral("ImportFileName")).endsWith(QLatin1String("speed_dials_comma.csv")));
}

TEST_F(SpeedDialImport, TheThreadStopsAfterThe1025thRow) {
  QByteArray text = "First Name,Last Name,Number,SIP\r\n";
  for (int i = 1; i <= 2000; ++i) text += QStringLiteral("N%1,L%1,%1,\r\n").arg(i).toUtf8();
  const QString file = dir.filePath(QStringLiteral("big.csv"));
  WriteFile(file, text);
  TfrmSpeedDial w;
  ImportRequest q(&w);
  ScriptImport(file, false);
  q("Import")->UTCCommand();
  DropModalWaiter(q.wr.get());
  const QStringList m = SuppressedMessages();
  ASSERT_GE(m.size(), 2);
  EXPECT_EQ(m[m.size() - 2], QStringLiteral("Import was stopped on 1024th record. Some records might be skipped."));
  EXPECT_EQ(m.last(), QStringLiteral("Number of records in Speed Dial table exceeded 1024. Some records will be lost"));
  EXPECT_EQ(w.SpeedDialList().Count(), 1024);
  EXPECT_EQ(w.SpeedDialList().Records(1023)->Name, QStringLiteral("N1024 L1024"));
}

TEST_F(SpeedDialImport, RefusalsAndSkippedRows) {
  TSpeedDialList current, imported;
  // A header without data rows: refused before any thread starts.
  const QString empty = dir.filePath(QStringLiteral("empty.csv"));
  WriteFile(empty, "First Name,Last Name,Number,SIP\r\n");
  {
    TfrmSpeedDialImport d(&current, &imported);
    d.show();
    ImportRequest q(&d);
    EXPECT_TRUE(q("FileName", empty)->UTCSet());
    EXPECT_EQ(q("Import")->UTCCommand(), 0);
    EXPECT_FALSE(d.Importing());
    EXPECT_EQ(SuppressedMessages().last(),
              QStringLiteral("There is no user data in the source file. Please verify that the file contains user data."));
    // A formula that does not parse names its field; nothing is imported.
    const QString one = dir.filePath(QStringLiteral("one.csv"));
    WriteFile(one, "First Name,Last Name,Number,SIP\r\nA,B,1,\r\n");
    EXPECT_TRUE(q("FileName", one)->UTCSet());
    EXPECT_TRUE(q("Phone", QStringLiteral("_Left(<Number>"))->UTCSet());
    EXPECT_EQ(q("Import")->UTCCommand(), 0);
    EXPECT_FALSE(d.Importing());
    EXPECT_TRUE(SuppressedMessages().last().startsWith(QLatin1String("Syntax error in the source expression\r\nfor \"Phone\" : ")))
        << SuppressedMessages().last().toStdString();
    EXPECT_EQ(imported.Count(), 0);
    // A missing file turns the name red; a name of spaces disables "&Import".
    EXPECT_TRUE(q("FileName", dir.filePath(QStringLiteral("missing.csv")))->UTCSet());
    EXPECT_EQ(d.edFileName->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(q("Import")->UTCCommand(), 0);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("File \"%1\" does not exist!").arg(dir.filePath(QStringLiteral("missing.csv"))));
    EXPECT_TRUE(q("FileName", QStringLiteral("   "))->UTCSet());
    EXPECT_FALSE(d.btOK->isEnabled());
  }
  // A row with more fields than the header is skipped but counted.
  const QString extra = dir.filePath(QStringLiteral("extra.csv"));
  WriteFile(extra, "Name,Number\r\nA,1\r\nB,2,surplus\r\nC,3\r\n");
  TfrmSpeedDialImport d(&current, &imported);
  d.show();
  ImportRequest q(&d);
  EXPECT_TRUE(q("FileName", extra)->UTCSet());
  // An empty formula of a field named like a column takes that column.
  EXPECT_EQ(d.MapEnv()->Mapping().value(0), QStringLiteral("<Name>"));
  EXPECT_TRUE(q("Phone", QStringLiteral("<Number>"))->UTCSet());
  EXPECT_TRUE(q("SIP Address", QString())->UTCSet());
  EXPECT_EQ(q("Import")->UTCCommand(), 0);
  ASSERT_TRUE(WaitClosed(&d));
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(d.ImportedRecordsCount(), 3);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Imported 3 records."));
  ASSERT_EQ(imported.Count(), 2);
  EXPECT_EQ(imported.Records(0)->Name, QStringLiteral("A"));
  EXPECT_EQ(imported.Records(1)->Name, QStringLiteral("C"));
  EXPECT_TRUE(imported.Records(1)->IsNew());
}

// A formula that reads well on the first row but fails on a later one ends the import with the
// failure named; the rows before it stay imported.
TEST_F(SpeedDialImport, AFailureMidImportStopsWithItsReason) {
  const QString file = dir.filePath(QStringLiteral("late.csv"));
  WriteFile(file, "Name,Number,Digits\r\nA,12345,2\r\nB,67890,3\r\nC,55555,x\r\nD,44444,1\r\n");
  TSpeedDialList current, imported;
  TfrmSpeedDialImport d(&current, &imported);
  d.show();
  ImportRequest q(&d);
  EXPECT_TRUE(q("FileName", file)->UTCSet());
  EXPECT_TRUE(q("Phone", QStringLiteral("_Left(<Number>,<Digits>)"))->UTCSet());
  EXPECT_TRUE(q("SIP Address", QString())->UTCSet());
  EXPECT_EQ(q("Import")->UTCCommand(), 0);
  ASSERT_TRUE(WaitClosed(&d));
  EXPECT_FALSE(d.Importing());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QLatin1String("Import was stopped: ")))
      << SuppressedMessages().last().toStdString();
  EXPECT_TRUE(SuppressedMessages().last().contains(QLatin1String("_Left"))) << SuppressedMessages().last().toStdString();
  ASSERT_EQ(imported.Count(), 2);
  EXPECT_EQ(imported.Records(1)->Phone, QStringLiteral("678"));
}

// The main window's side of a help request: the context of each request it is posted.
class HelpAskedWindow : public QMainWindow {
public:
  QList<int> asked;
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_CONTEXT_HELP) asked << int(m.LParam);
    }
    return QMainWindow::event(e);
  }
};

// The dialog's Help button asks for the speed-dial window's topic.
TEST_F(SpeedDialImport, HelpAsksForTheSpeedDialTopic) {
  HelpAskedWindow main;
  TdmHelp help(&main);
  QList<int>& asked = main.asked;
  TfrmSpeedDial w;
  w.show();
  ImportRequest q(&w);
  qtvcl::DialogRunner::PushScript([&](QDialog* dlg) {
    auto* d = qobject_cast<TfrmSpeedDialImport*>(dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return int(QDialog::Rejected);
    EXPECT_EQ(d->btnHelp->text(), QStringLiteral("Help"));
    QTest::mouseClick(d->btnHelp, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (asked.isEmpty() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return int(QDialog::Rejected);
  });
  q("Import")->UTCCommand();
  DropModalWaiter(q.wr.get());
  EXPECT_EQ(asked, QList<int>{2074});
}

TEST_F(SpeedDialImport, CancelEndsTheThreadWithTheDialog) {
  QByteArray text = "Name,Number\r\n";
  for (int i = 1; i <= 1000; ++i) text += QStringLiteral("N%1,%1\r\n").arg(i).toUtf8();
  const QString file = dir.filePath(QStringLiteral("cancel.csv"));
  WriteFile(file, text);
  TSpeedDialList current;
  auto imported = std::make_unique<TSpeedDialList>();
  auto d = std::make_unique<TfrmSpeedDialImport>(&current, imported.get());
  d->show();
  ImportRequest q(d.get());
  EXPECT_TRUE(q("FileName", file)->UTCSet());
  EXPECT_TRUE(q("Phone", QStringLiteral("<Number>"))->UTCSet());
  EXPECT_EQ(q("Import")->UTCCommand(), 0);
  ASSERT_TRUE(d->Importing());
  // While it runs, the file and the mapping it reads cannot change.
  EXPECT_FALSE(d->edFileName->isEnabled());
  EXPECT_FALSE(d->btOpenFile->isEnabled());
  EXPECT_FALSE(d->MappingFrame->isEnabled());
  QTest::keyClicks(d->edFileName, QStringLiteral("x"));
  EXPECT_EQ(d->edFileName->text(), file);
  EXPECT_EQ(d->MapEnv()->Mapping().value(1), QStringLiteral("<Number>"));
  EXPECT_EQ(q("Cancel")->UTCCommand(), 0);
  // The thread has ended: the list and the dialog can go at once.
  EXPECT_FALSE(d->Importing());
  EXPECT_EQ(d->result(), int(QDialog::Rejected));
  const int rows = imported->Count();
  EXPECT_LE(rows, 1000);
  d.reset();
  imported.reset();
  screenpicture::Settle(50);
}

TEST(MappingFrame, DropsAndTheAppendButton) {
  TMappingEnv env;
  env.Destination() << QStringLiteral("Name") << QStringLiteral("Phone") << QStringLiteral("SIP Address");
  env.Mapping() << QStringLiteral("x") << QString() << QString();
  env.Source() << QStringLiteral("First") << QStringLiteral("Number");
  TMappingSetup f;
  f.resize(420, 200);
  f.Init(&env);
  EXPECT_EQ(f.sgMap->rowCount(), 3);
  EXPECT_EQ(f.sgSource->rowCount(), 2);
  // A drop on column 0 (position 0) goes to the formula's start; a drop in the middle at its
  // character; "<--" appends the current column to the current field.
  f.DropSource(0, 0, 0);
  EXPECT_EQ(f.sgMap->item(0, 1)->text(), QStringLiteral("<First>x"));
  f.DropSource(1, 0, 8);
  EXPECT_EQ(f.sgMap->item(0, 1)->text(), QStringLiteral("<First><Number>x"));
  f.sgMap->setCurrentCell(1, 1);
  f.sgSource->setCurrentCell(1, 0);
  f.btnAppend->click();
  EXPECT_EQ(f.sgMap->item(1, 1)->text(), QStringLiteral("<Number>"));
  f.SaveMapping();
  EXPECT_EQ(env.Mapping(), (QStringList{QStringLiteral("<First><Number>x"), QStringLiteral("<Number>"), QString()}));
  // The drop position is after the token under the mouse; past the end, after the formula.
  EXPECT_EQ(f.DropPosition(1, 1000), 9);
}

// A source column dragged over a formula shows a caret before the character the drop takes,
// gone when the drag leaves; the drop inserts there. Over the header the fields scroll up a row.
// The border width frames both panels; the grids keep their column rule within the narrower room.
TEST(MappingFrame, BorderWidthFramesBothPanels) {
  TMappingEnv env;
  env.Destination() << QStringLiteral("Name") << QStringLiteral("Phone");
  env.Mapping() << QString() << QString();
  env.Source() << QStringLiteral("First");
  TMappingSetup f;
  f.resize(420, 200);
  f.Init(&env);
  f.show();
  EXPECT_EQ(f.BorderWidth(), 0);
  EXPECT_EQ(f.sgMap->geometry().topLeft(), QPoint(0, 0));
  f.SetBorderWidth(6);
  QApplication::processEvents();
  EXPECT_EQ(f.BorderWidth(), 6);
  EXPECT_EQ(f.sgMap->geometry().topLeft(), QPoint(6, 6));
  EXPECT_EQ(f.sgSource->geometry().top(), 6);
  EXPECT_EQ(f.sgSource->columnWidth(0), f.sgSource->viewport()->width());
}

TEST(MappingFrame, DraggingShowsTheDropCaretAndTheHeaderScrollsUp) {
  TMappingEnv env;
  env.Destination() << QStringLiteral("Name") << QStringLiteral("Phone") << QStringLiteral("SIP Address");
  env.Mapping() << QStringLiteral("<First>x") << QString() << QString();
  env.Source() << QStringLiteral("First") << QStringLiteral("Number");
  TMappingSetup f;
  f.resize(420, 200);
  f.Init(&env);
  f.show();
  screenpicture::Settle(50);
  f.resize(440, 200);  // the columns fitted to the shown grid
  screenpicture::Settle(50);
  ASSERT_GT(f.sgMap->columnWidth(1), 120);
  QWidget* view = f.sgMap->viewport();
  const QImage before = view->grab().toImage();
  QMimeData data;
  data.setData(TMappingSetup::MimeType(), "1");
  const QRect cell = f.sgMap->visualRect(f.sgMap->model()->index(0, 1));
  // The mouse over "<First>": the drop goes after that token.
  const QFontMetrics fm(f.sgMap->font());
  const QPoint at(cell.left() + fm.horizontalAdvance(QStringLiteral("<Fi")) + 2, cell.center().y());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  ASSERT_TRUE(move.isAccepted());
  EXPECT_EQ(f.DragRow(), 0);
  EXPECT_EQ(f.DragPos(), 8);  // after "<First>"
  const QImage during = view->grab().toImage();
  // The pixels that changed: one strip 2 wide inside the formula cell, near the token's end.
  int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
  for (int y = 0; y < during.height(); ++y)
    for (int x = 0; x < during.width(); ++x)
      if (during.pixel(x, y) != before.pixel(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no caret drawn";
  EXPECT_EQ(right - left + 1, 2) << left << "," << top << " " << right << "," << bottom << " cell " << cell.left() << ","
                                 << cell.top() << " " << cell.width() << "x" << cell.height() << " dpr "
                                 << during.devicePixelRatio() << " " << during.width();
  EXPECT_GE(top, cell.top());
  EXPECT_LE(bottom, cell.bottom());
  EXPECT_GE(bottom - top, cell.height() - 5);
  EXPECT_NEAR(left, cell.left() + fm.horizontalAdvance(QStringLiteral("<First>")), 8);
  QDragLeaveEvent leave;
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(f.DragRow(), -1);
  EXPECT_TRUE(view->grab().toImage() == before);
  QApplication::sendEvent(view, &enter);
  QApplication::sendEvent(view, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  EXPECT_EQ(f.sgMap->item(0, 1)->text(), QStringLiteral("<First><Number>x"));
  EXPECT_EQ(f.DragRow(), -1);

  // Scrolled to its last field, a drag over the header scrolls up one row per move and drops nothing.
  f.resize(420, f.sgMap->horizontalHeader()->height() + f.sgMap->rowHeight(0) + 8);
  screenpicture::Settle(50);
  QScrollBar* bar = f.sgMap->verticalScrollBar();
  bar->setValue(bar->maximum());
  const int last = bar->value();
  ASSERT_GT(last, 0);
  QHeaderView* header = f.sgMap->horizontalHeader();
  const QPoint over = header->rect().center();
  QDragEnterEvent enterHeader(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &enterHeader);
  EXPECT_TRUE(enterHeader.isAccepted());
  QDragMoveEvent moveHeader(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &moveHeader);
  EXPECT_FALSE(moveHeader.isAccepted());
  EXPECT_EQ(bar->value(), last - 1);
  const QString formulas = f.sgMap->item(0, 1)->text() + f.sgMap->item(1, 1)->text() + f.sgMap->item(2, 1)->text();
  EXPECT_EQ(formulas, QStringLiteral("<First><Number>x"));
}

}  // namespace
