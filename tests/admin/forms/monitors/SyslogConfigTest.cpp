// "Syslog Configuration" against velmsim (127.0.0.239): levels stored by their severity, the
// sound checks, the defaults dialog, discarding back to the log server's severities, a picture.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"
#include "../../central/CentralTestSupport.h"

#include "qtvcl/DialogRunner.h"
#include "SyslogConfig.h"
#include "RAIDManager.h"
#include "core/ConnectionLost.h"
#include "core/Globals.h"
#include "core/GlobalConversions.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "ClustHardwareMonitor.h"
#include "IPC_SystemTypes.h"
#include "ArchiveConfig.h"
#include "StatusWindows.h"
#include "MonitorsWrappers.h"
#include "SysMonConnection.h"
#include "SysMonSummary.h"
#include "core/SystemController.h"
#include "sim/Sim_Monitor.h"
#include "utc/UTCWrapper.h"
#include "CoreLogin.h"
#include "VelmDetailsReport.h"
#include "CDRSessionMonitor.h"
#include "CDRSessionMemberFrame.h"
#include <QSplitter>
#include "IPC_CdrSessionView.h"
#include "IPC_LogServer_SIP.h"
#include "common/VelmIni.h"
#include "core/VelmOptions.h"
#include "grid/VelmIPAddress.h"
#include "qtvcl/IniFile.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Queries.h"

#include "IPC_SC.h"
#include "IPC_SC_Boards.h"
#include "IPC_SC_Security.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Control.h"
#include "uilib/UTC_Mode.h"
#include <functional>

#include "GlobalSettings.h"
#include "core/Login.h"

#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VedavoGrid.h"
#include "grid/kstrgrid.h"
#include "GridInput.h"
#include "common/FindDialog.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileInfo>
#include <QProcess>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <QTreeWidget>
#include <QXmlStreamReader>

TEST(SyslogConfigChecks, LevelsAndSound) {
  EXPECT_EQ(SyslogItemToLevel(SyslogLevelItems().indexOf(QStringLiteral("Emergency"))), 0);
  EXPECT_EQ(SyslogItemToLevel(SyslogLevelItems().indexOf(QStringLiteral("Debug"))), 7);
  EXPECT_EQ(SyslogLevelToItem(3), 4);
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("alert.WaV"));
  QFile f(wav);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString txt = dir.filePath(QStringLiteral("alert.txt"));
  QFile t(txt);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.close();
  const struct {
    bool play;
    QString file;
    QString error;
  } cases[] = {{false, QString(), QString()},
               {false, QStringLiteral("/missing.wav"), QString()},
               {true, QStringLiteral("  "), QStringLiteral("Sound file name can not be empty")},
               {true, QStringLiteral("/missing.wav"), QStringLiteral("File \"/missing.wav\" does not exist!")},
               {true, txt, QStringLiteral("Invalid file type. Only WAV files can be used as sounds on Velm.")},
               {true, wav, QString()}};
  for (const auto& c : cases) EXPECT_EQ(CheckSyslogSound(c.play, c.file), c.error) << c.file.toStdString();
  std::int32_t ip = 0;
  ASSERT_TRUE(SyslogIPFromText(QStringLiteral("10.1.2.3"), ip));
  EXPECT_EQ(SyslogIPText(ip), QStringLiteral("10.1.2.3"));
  EXPECT_FALSE(SyslogIPFromText(QStringLiteral("10.1.2"), ip));
  EXPECT_EQ(SyslogDefaultBackground(3), 0xFFBB77u);  // $77BBFF with red in the low byte
  TdlgSyslogDefaults d;
  d.SetCheckboxWithTag(2);  // opened from "Display"
  EXPECT_FALSE(d.cbSeverities->isChecked());
  EXPECT_TRUE(d.cbColors->isChecked());
  d.SetCheckboxWithTag(0);
  EXPECT_FALSE(d.cbSeverities->isChecked() || d.cbColors->isChecked());
}

namespace {

constexpr const char* kPassword = "SyslogCfg-Test-Pw1";

class SyslogConfigSim : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(239u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.239"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  std::unique_ptr<Sim_Fixture> system;
};

}  // namespace

TEST_F(SyslogConfigSim, ApplyStoresLevelsByTheirSeverityAndAnInvalidIPIsRefused) {
  TfrmSyslogConfig w;
  EXPECT_FALSE(w.btnApply->isEnabled());
  w.ipedSyslogIP->SetText(QStringLiteral("10.20.30.40"));
  w.cbSyslogEventLevels->setCurrentIndex(SyslogLevelItems().indexOf(QStringLiteral("Emergency")));
  w.seSysLogPort->setValue(1514);
  w.cbFacility->setCurrentIndex(5);
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.Apply());
  const auto* s = KDB_Settings::SettingsModule().syslog();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->receiver->Send_Level, 0);
  EXPECT_EQ(s->receiver->Port, 1514);
  EXPECT_EQ(s->receiver->Facility, 5);
  EXPECT_EQ(SyslogIPText(s->receiver->IP), QStringLiteral("10.20.30.40"));
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));

  w.cbSyslogEventLevels->setCurrentIndex(0);  // Debug
  // The last field emptied with the keyboard: an address typed in part.
  QLineEdit* last = w.ipedSyslogIP->Field(3);
  last->setFocus();
  last->selectAll();
  QTest::keyClick(last, Qt::Key_Backspace);
  ASSERT_EQ(w.ipedSyslogIP->GetActualText(), QStringLiteral("10.20.30."));
  EXPECT_FALSE(w.Apply());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Invalid External Syslog Server IP")));
  EXPECT_EQ(KDB_Settings::SettingsModule().syslog()->receiver->Send_Level, 0);
  QTest::keyClicks(last, QStringLiteral("41"));
  ASSERT_EQ(w.ipedSyslogIP->GetActualText(), QStringLiteral("10.20.30.41"));
  ASSERT_TRUE(w.Apply());
  EXPECT_EQ(KDB_Settings::SettingsModule().syslog()->receiver->Send_Level, 7);
}

TEST_F(SyslogConfigSim, SeveritiesGoToTheLogServerAndADiscardReloadsThem) {
  TfrmSyslogConfig w;
  VelmGrid::TVelmStringGrid* grid = nullptr;
  for (VelmGrid::TVelmStringGrid* g : w.EventGrids)
    if (g->RowCount() > 0) grid = g;
  ASSERT_TRUE(grid);
  const int group = int(std::find(w.EventGrids.begin(), w.EventGrids.end(), grid) - w.EventGrids.begin());
  const std::int32_t id = w.EventIdOfRow(group, 0);
  const int before = w.Events().EventsByID(id)->Severity;
  const int changed = (before + 3) % 8;
  w.SetEventSeverity(group, 0, changed);
  EXPECT_TRUE(w.SettingsChanged());
  w.CloseCancelClick();  // discard: back to the server's list
  EXPECT_FALSE(w.SettingsChanged());
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, before);

  w.SetEventSeverity(group, 0, changed);
  w.ipedSyslogIP->SetText(QStringLiteral("10.0.0.9"));
  ASSERT_TRUE(w.Apply());
  TSyslogEventList server;
  server.LoadFromLogServer();
  EXPECT_EQ(server.EventsByID(id)->Severity, changed);
  // Defaults: severities back to the table's, colours to the defaults.
  w.RestoreDefaults(true, true);
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, w.Events().EventsByID(id)->DefaultSeverity);
  EXPECT_EQ(w.Background(0), SyslogDefaultBackground(0));
  EXPECT_EQ(w.Foreground(6), 0u);
  EXPECT_TRUE(w.SettingsChanged());
}

// The box is the stored flag itself: ticked means the syslog shows the system's time.
TEST_F(SyslogConfigSim, VelmTimeBoxIsTheStoredFlag) {
  {
    TfrmSyslogConfig w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const bool stored = KDB_Settings::SettingsModule().syslog()->local_time;
    ASSERT_EQ(w.chbVelmTime->isChecked(), stored);
    if (stored) {  // start from the workstation's time
      w.chbVelmTime->setChecked(false);
      QTest::mouseClick(w.btnApply, Qt::LeftButton);
      ASSERT_FALSE(KDB_Settings::SettingsModule().syslog()->local_time);
    }
    w.pcSyslog->setCurrentIndex(0);
    QTest::mouseClick(w.chbVelmTime, Qt::LeftButton, {}, QPoint(6, w.chbVelmTime->height() / 2));
    ASSERT_TRUE(w.chbVelmTime->isChecked());
    ASSERT_TRUE(w.btnApply->isEnabled());
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    EXPECT_FALSE(w.btnApply->isEnabled());
    EXPECT_TRUE(KDB_Settings::SettingsModule().syslog()->local_time);
  }
  TfrmSyslogConfig again;
  EXPECT_TRUE(again.chbVelmTime->isChecked());
}

// The log server names an event the program does not know: Apply says so, the cursor comes back
// and the edit stays for another try.
TEST_F(SyslogConfigSim, ApplyWithAnUnknownServerEventShowsItAndRestoresTheCursor) {
  TfrmSyslogConfig w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.seRedIF->setValue(w.seRedIF->value() == 5 ? 6 : 5);
  ASSERT_TRUE(w.btnApply->isEnabled());
  IPC_LogServer::LogEventTypeRecord rec{987654, 3};
  IPC_LogServer::LogEventTypeRecordList list{};
  list.logEventTypeRecord.len = 1;
  list.logEventTypeRecord.val = &rec;
  system->sim->log_server().set_event_types(list);
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Unknown Event ID received from LogServer"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.SettingsChanged());
  EXPECT_TRUE(w.btnApply->isEnabled());
}

// Without the right the window only shows; a refused transaction and a failing sound check keep
// the edit marked, the sound check on its page with the file name focused.
TEST_F(SyslogConfigSim, ReadOnlyRefusedApplyAndTheSoundCheckOnApply) {
  auto& access = Globals().CurrLogUsrAdminProfile.Rights;
  const auto kept = access[18];  // artSyslog
  struct Restore {
    decltype(access[18])& right;
    std::remove_reference_t<decltype(access[18])> value;
    ~Restore() { right = value; }
  } restore{access[18], kept};
  TfrmSyslogConfig w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  access[18] = aatView;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" (Read Only)"))) << w.windowTitle().toStdString();
  EXPECT_FALSE(w.pcSyslog->widget(0)->isEnabled());
  EXPECT_FALSE(w.pcSyslog->widget(2)->isEnabled());
  EXPECT_FALSE(w.btDefault->isEnabled());
  access[18] = kept;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_FALSE(w.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  EXPECT_TRUE(w.btDefault->isEnabled());

  const int before = KDB_Settings::SettingsModule().syslog()->LED->RedIF_LED;
  w.seRedIF->setValue(before == 5 ? 6 : 5);
  ASSERT_TRUE(system->sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_TRUE(system->sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(w.SettingsChanged());
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(KDB_Settings::SettingsModule().syslog()->LED->RedIF_LED, before);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  w.pcSyslog->setCurrentIndex(2);
  w.chbPlaySound->setChecked(true);
  w.edSoundFile->clear();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Sound file name can not be empty"));
  EXPECT_EQ(w.pcSyslog->currentIndex(), 0);
  EXPECT_EQ(w.focusWidget(), w.edSoundFile);
  EXPECT_TRUE(w.SettingsChanged());
}

TEST(SyslogConfigChecks, CustomColoursKeepTheirSlotsAndRedInTheLowByte) {
  const auto c = SyslogCustomColorsFromText(
      QStringLiteral("ColorA=0000FF,ColorB=FFFFFFFF,colorc=FF8000,ColorQ=123456,ColorD=zz,ColorE"));
  EXPECT_EQ(c[0], QColor(255, 0, 0));
  EXPECT_FALSE(c[1].isValid());  // unused slot
  EXPECT_EQ(c[2], QColor(0, 0x80, 0xFF));
  EXPECT_FALSE(c[3].isValid());  // not a number
  for (std::size_t i = 4; i < 16; ++i) EXPECT_FALSE(c[i].isValid()) << i;
  const QString text = SyslogCustomColorsToText(c);
  EXPECT_TRUE(text.startsWith(QStringLiteral("ColorA=0000FF,ColorB=FFFFFFFF,ColorC=FF8000,ColorD=FFFFFFFF,")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(",ColorP=FFFFFFFF")));
  EXPECT_EQ(SyslogCustomColorsFromText(text), c);
}

namespace {
struct SyslogRecordingPlayer : ISoundPlayer {
  QStringList* played;
  bool playing = false;
  explicit SyslogRecordingPlayer(QStringList* log) : played(log) {}
  bool Play(const QString& f, std::function<void()>, QString&) override {
    played->append(f);
    playing = true;
    return true;
  }
  void Stop() override {
    if (playing) played->append(QStringLiteral("stop"));
    playing = false;
  }
  bool IsPlaying() const override { return playing; }
};
}  // namespace

// The colour buttons work before any row of the severity list was clicked: the first row
// (Debug) is selected when the window opens.
TEST_F(SyslogConfigSim, ColourButtonsActOnTheFirstRowAtOnce) {
  TfrmSyslogConfig w;
  w.show();
  w.pcSyslog->setCurrentIndex(2);
  EXPECT_EQ(w.lbColors->currentRow(), 0);
  QTest::mouseClick(w.btBackColor, Qt::LeftButton);
  QColorDialog* d = nullptr;
  for (QColorDialog* open : w.findChildren<QColorDialog*>())
    if (open->isVisible()) d = open;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->currentColor(), QColor(QRgb(w.Background(7))));
  d->setCurrentColor(QColor(0x40, 0x50, 0x60));
  d->accept();
  EXPECT_EQ(w.Background(7), 0x405060u);
  EXPECT_TRUE(w.SettingsChanged());
}

namespace {
// The box of the pixels in rect that differ from the colour at its right edge.
QRect InkBox(const QImage& img, const QRect& rect) {
  const QRgb bg = img.pixel(rect.right(), rect.center().y());
  QRect box;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x < rect.right(); ++x)
      if (img.pixel(x, y) != bg) box |= QRect(x, y, 1, 1);
  return box;
}
}  // namespace

// Each severity name stands 4 pixels from the row's left edge, centred by the height of "W",
// on plain rows and on the selected one alike.
TEST_F(SyslogConfigSim, SeverityListDrawsItsNamesFourPixelsIn) {
  TfrmSyslogConfig w;
  w.resize(860, 520);
  w.show();
  w.pcSyslog->setCurrentIndex(2);
  QListWidget* lb = w.lbColors;
  w.btFontColor->setFocus();  // no focus frame over the selected row
  lb->setCurrentRow(0);
  screenpicture::Settle(50);
  const QImage shot = lb->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QFontMetrics fm(lb->font());
  for (int row : {0, 3, 7}) {
    SCOPED_TRACE(row);
    const QRect rect = lb->visualItemRect(lb->item(row));
    ASSERT_TRUE(rect.isValid());
    ASSERT_GT(rect.width(), 8);
    const QRgb bg = shot.pixel(rect.right(), rect.center().y());
    // The same name drawn where it belongs, on the row's own background and in its text colour.
    QImage want(rect.size(), QImage::Format_RGB32);
    want.fill(bg);
    {
      QPainter p(&want);
      p.setFont(lb->font());
      p.setPen(lb->palette().color(row == 0 ? QPalette::HighlightedText : QPalette::Text));
      p.drawText(QPoint(4, (rect.height() - fm.height()) / 2 + fm.ascent()), lb->item(row)->text());
    }
    const QRect expected = InkBox(want, want.rect()).translated(rect.topLeft());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(InkBox(shot, rect), expected);
  }
}

TEST_F(SyslogConfigSim, ColourDialogsAndTheSoundButtons) {
  QStringList played;
  SetSyslogSoundPlayer(std::make_unique<SyslogRecordingPlayer>(&played));
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("pop.wav"));
  {
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    TfrmSyslogConfig w;
    w.show();
    // Play and stop need "Play sound" and a file name.
    w.chbPlaySound->setChecked(false);
    w.edSoundFile->setText(wav);
    EXPECT_FALSE(w.btPlay->isEnabled());
    w.chbPlaySound->setChecked(true);
    EXPECT_TRUE(w.btPlay->isEnabled() && w.btStop->isEnabled());
    w.edSoundFile->setText(QStringLiteral("  "));
    EXPECT_FALSE(w.btPlay->isEnabled());
    w.edSoundFile->setText(dir.filePath(QStringLiteral("gone.wav")));
    EXPECT_FALSE(w.PlaySound());
    EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("does not exist!")));
    EXPECT_TRUE(played.isEmpty());
    w.edSoundFile->setText(wav);
    w.btPlay->click();
    EXPECT_EQ(played, QStringList{wav});
    w.btStop->click();
    EXPECT_EQ(played.last(), QStringLiteral("stop"));
    w.btPlay->click();

    // Row i of the severity list is severity 7 - i; the dialog starts from its colour.
    w.pcSyslog->setCurrentIndex(2);
    w.lbColors->setCurrentRow(4);  // Error
    QColorDialog* d = w.OpenColorDialog(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->currentColor(), QColor(QRgb(w.Background(3))));
    QColorDialog::setCustomColor(2, QColor(1, 2, 3));
    d->setCurrentColor(QColor(0x10, 0x20, 0x30));
    d->accept();
    EXPECT_EQ(w.Background(3), 0x102030u);
    EXPECT_EQ(w.gridSample->item(4, 3)->background().color(), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(w.CustomColors().contains(QStringLiteral("ColorC=030201")));
    w.lbColors->setCurrentRow(0);  // Debug
    const unsigned debugText = w.Foreground(7);
    w.btFontColor->click();
    for (QColorDialog* open : w.findChildren<QColorDialog*>())
      if (open->isVisible()) d = open;
    d->setCurrentColor(QColor(0x80, 0, 0));
    d->reject();  // Cancel changes nothing
    EXPECT_EQ(w.Foreground(7), debugText);
    EXPECT_TRUE(w.SettingsChanged());
    ASSERT_TRUE(w.Apply());
    const auto* g = KDB_Settings::SettingsModule().syslog_gui();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->BackgroundColors->GetItem(3), 0x302010);
    EXPECT_TRUE(g->CustomColors.contains(QStringLiteral("ColorC=030201")));
    // The sound goes to the program's options, where the syslog pop-up reads it.
    qtvcl::IniFile ini(FullIniFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("SyslogPopupSound"), QString()), wav);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Options"), QStringLiteral("cbPopupSound"), false));
  }
  // Closing the window stops the sound.
  EXPECT_EQ(played.last(), QStringLiteral("stop"));
  // The syslog pop-up plays the options' sound once, never over one already playing; the pop-up
  // severity is the stored one.
  played.clear();
  PlaySyslogPopupSound();
  EXPECT_EQ(played, QStringList{wav});
  PlaySyslogPopupSound();
  EXPECT_EQ(played, QStringList{wav});
  SyslogSoundPlayer().Stop();
  SetOption(&TVelmOptions::optCbPlaySound, false);
  played.clear();
  PlaySyslogPopupSound();
  EXPECT_TRUE(played.isEmpty());
  EXPECT_EQ(SyslogPopupSeverityOfSettings(), int(KDB_Settings::SettingsModule().syslog_gui()->PopupSeverity));
  SetSyslogSoundPlayer(nullptr);
  // Put the colours back for the picture.
  TfrmSyslogConfig w;
  w.RestoreDefaults(false, true);
  w.Apply();
}

// Through the window's own controls: an event's severity is chosen with the keys of its row's
// drop-down and stored by the "&Apply" button; "&Default" opens its dialog with the box of the
// page shown ticked and restores what is ticked on OK; "&Browse..." takes only a wave file.
TEST_F(SyslogConfigSim, EventGridsSortAndEachRowKeepsItsEvent) {
  TfrmSyslogConfig w;
  w.resize(860, 520);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTabBar* pages = w.pcSyslog->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
  auto* groups = qobject_cast<QTabWidget*>(w.pcSyslog->widget(1));
  ASSERT_TRUE(groups);
  int group = 0;
  while (group < 6 && w.EventGrids[std::size_t(group)]->RowCount() < 2) ++group;
  ASSERT_LT(group, 6);
  VelmGrid::TVelmStringGrid* grid = w.EventGrids[std::size_t(group)];
  QTest::mouseClick(groups->tabBar(), Qt::LeftButton, {}, groups->tabBar()->tabRect(group).center());
  auto column = [&](int c) {
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r) out << grid->Cells(c, r);
    return out;
  };
  // Opened sorted by name; each row carries the event it shows.
  QStringList names = column(0);
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return VelmGrid::CompareTextAscii(a, b) < 0; });
  EXPECT_EQ(names, sorted);
  for (int r = 0; r < grid->RowCount(); ++r) EXPECT_EQ(w.Events().EventsByID(w.EventIdOfRow(group, r))->Name, grid->Cells(0, r));
  // A click on the "Severity" header sorts by it, then descending; the rows keep their events.
  const QPoint header = grid->TStringGrid::CellRect(1, 0).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, header);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, header);
  EXPECT_EQ(grid->Columns()->Items(1)->SortOrder(), VelmGrid::TColumnSorting::csDsc);
  for (int r = 0; r + 1 < grid->RowCount(); ++r)
    EXPECT_GE(VelmGrid::CompareTextAscii(grid->Cells(1, r), grid->Cells(1, r + 1)), 0) << r;
  for (int r = 0; r < grid->RowCount(); ++r) EXPECT_EQ(w.Events().EventsByID(w.EventIdOfRow(group, r))->Name, grid->Cells(0, r));
  // A severity chosen in a row goes to the event shown there.
  const int last = std::min(3, grid->RowCount() - 1);
  const std::int32_t id = w.EventIdOfRow(group, last);
  const int before = w.Events().EventsByID(id)->Severity;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, last).center());
  ASSERT_EQ(grid->Row(), last);
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CellCombo() && grid->CellCombo()->isVisible(); }));
  // Typing a severity's name picks it (the arrow keys move the grid).
  const int chosen = before > 0 ? before - 1 : before + 1;
  grid->CellCombo()->setFocus();
  QTest::keyClicks(grid->CellCombo(), SyslogSeverityName(chosen));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Events().EventsByID(id)->Severity == chosen; }));
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, chosen);
  EXPECT_TRUE(w.SettingsChanged());
  w.CloseCancelClick();  // discard
}

TEST_F(SyslogConfigSim, DropDownsDefaultsAndTheSoundFileThroughTheControls) {
  TfrmSyslogConfig w;
  w.resize(860, 520);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.ipedSyslogIP->SetText(QStringLiteral("10.0.0.9"));  // the system's own address is no host address
  QTabBar* pages = w.pcSyslog->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
  ASSERT_EQ(w.pcSyslog->currentIndex(), 1);
  int group = 0;
  while (group < 6 && w.EventGrids[std::size_t(group)]->RowCount() == 0) ++group;
  ASSERT_LT(group, 6);
  VelmGrid::TVelmStringGrid* grid = w.EventGrids[std::size_t(group)];
  auto* groups = qobject_cast<QTabWidget*>(w.pcSyslog->widget(1));
  ASSERT_TRUE(groups);
  QTest::mouseClick(groups->tabBar(), Qt::LeftButton, {}, groups->tabBar()->tabRect(group).center());
  ASSERT_EQ(groups->currentWidget(), grid);
  const std::int32_t id = w.EventIdOfRow(group, 0);
  const int before = w.Events().EventsByID(id)->Severity;
  const int factory = w.Events().EventsByID(id)->DefaultSeverity;
  // A neighbouring severity that is not the factory one.
  const bool down = before > 0 && before - 1 != factory;
  const int chosen = down ? before - 1 : before + 1;
  ASSERT_NE(chosen, factory);
  // A click on the severity cell shows its drop-down over it; typing a name chooses there (the
  // arrow keys move the grid).
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
  ASSERT_EQ(grid->Row(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CellCombo() && grid->CellCombo()->isVisible(); }));
  QComboBox* box = grid->CellCombo();
  EXPECT_EQ(box->currentText(), SyslogSeverityName(before));
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, SyslogLevelItems());
  box->setFocus();
  QTest::keyClicks(box, SyslogSeverityName(chosen));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Events().EventsByID(id)->Severity == chosen; }));
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, chosen);
  EXPECT_EQ(grid->Cells(1, 0), SyslogSeverityName(chosen));
  ASSERT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.SettingsChanged());
  {
    TSyslogEventList server;
    server.LoadFromLogServer();
    EXPECT_EQ(server.EventsByID(id)->Severity, chosen);
  }

  // "&Default" on the "Events" page: only "Event severities" is ticked.
  auto defaults = [](bool severities, bool colours, bool* seen) {
    qtvcl::DialogRunner::PushScript([=](QDialog* d) {
      auto* dlg = dynamic_cast<TdlgSyslogDefaults*>(d);
      if (!dlg) return int(QDialog::Rejected);
      *seen = true;
      EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Restore Syslog Defaults"));
      EXPECT_EQ(dlg->cbSeverities->isChecked(), severities);
      EXPECT_EQ(dlg->cbColors->isChecked(), colours);
      QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
      return int(QDialog::Accepted);
    });
  };
  bool seen = false;
  defaults(true, false, &seen);
  QTest::mouseClick(w.btDefault, Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, factory);
  EXPECT_EQ(grid->Cells(1, 0), SyslogSeverityName(factory));
  EXPECT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  {
    TSyslogEventList server;
    server.LoadFromLogServer();
    EXPECT_EQ(server.EventsByID(id)->Severity, factory);
  }

  // "&Default" on the "Display" page: only "Syslog Colors"; a changed background goes back.
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(2).center());
  ASSERT_EQ(w.pcSyslog->currentIndex(), 2);
  QTest::mouseClick(w.lbColors->viewport(), Qt::LeftButton, {}, w.lbColors->visualItemRect(w.lbColors->item(4)).center());
  ASSERT_EQ(w.lbColors->currentRow(), 4);  // "Error"
  QTest::mouseClick(w.btBackColor, Qt::LeftButton);
  QColorDialog* colour = nullptr;
  for (QColorDialog* open : w.findChildren<QColorDialog*>())
    if (open->isVisible()) colour = open;
  ASSERT_NE(colour, nullptr);
  colour->setCurrentColor(QColor(0x12, 0x34, 0x56));
  colour->accept();
  ASSERT_EQ(w.Background(3), 0x123456u);
  seen = false;
  defaults(false, true, &seen);
  QTest::mouseClick(w.btDefault, Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_EQ(w.Background(3), SyslogDefaultBackground(3));
  EXPECT_EQ(w.gridSample->item(4, 3)->background().color(), QColor(QRgb(SyslogDefaultBackground(3))));
  // Cancel in the dialog restores nothing.
  colour = nullptr;
  QTest::mouseClick(w.btBackColor, Qt::LeftButton);
  for (QColorDialog* open : w.findChildren<QColorDialog*>())
    if (open->isVisible()) colour = open;
  ASSERT_NE(colour, nullptr);
  colour->setCurrentColor(QColor(0x65, 0x43, 0x21));
  colour->accept();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    if (auto* b = d->findChild<QPushButton*>(QStringLiteral("btCancel"))) QTest::mouseClick(b, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(w.btDefault, Qt::LeftButton);
  EXPECT_EQ(w.Background(3), 0x654321u);

  // "&Browse..." (enabled by "Play sound") offers wave files and takes only one.
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("ring.WAV"));
  const QString txt = dir.filePath(QStringLiteral("notes.txt"));
  for (const QString& name : {wav, txt}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
  if (w.chbPlaySound->isChecked()) QTest::mouseClick(w.chbPlaySound, Qt::LeftButton, {}, QPoint(6, w.chbPlaySound->height() / 2));
  EXPECT_FALSE(w.btBrowse->isEnabled());
  QTest::mouseClick(w.chbPlaySound, Qt::LeftButton, {}, QPoint(6, w.chbPlaySound->height() / 2));
  ASSERT_TRUE(w.chbPlaySound->isChecked());
  ASSERT_TRUE(w.btBrowse->isEnabled());
  auto browse = [](const QString& pick, QString* title, QStringList* filters) {
    qtvcl::DialogRunner::PushScript([=](QDialog* d) {
      auto* f = qobject_cast<QFileDialog*>(d);
      if (!f) return int(QDialog::Rejected);
      *title = f->windowTitle();
      *filters = f->nameFilters();
      f->selectFile(pick);
      return int(QDialog::Accepted);
    });
  };
  QString title;
  QStringList filters;
  browse(wav, &title, &filters);
  QTest::mouseClick(w.btBrowse, Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("Syslog Sound"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("Wave files (*.wav)")});
  EXPECT_EQ(w.edSoundFile->text(), wav);
  browse(txt, &title, &filters);
  QTest::mouseClick(w.btBrowse, Qt::LeftButton);
  EXPECT_EQ(w.edSoundFile->text(), wav);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  qtvcl::DialogRunner::ClearScript();
}

TEST_F(SyslogConfigSim, Picture) {
  TfrmSyslogConfig w;
  // The settings module outlives a test's system: the picture sets what it shows.
  w.ipedSyslogIP->SetText(QStringLiteral("192.168.10.20"));
  w.seSysLogPort->setValue(514);
  w.cbFacility->setCurrentIndex(0);
  w.cbSyslogEventLevels->setCurrentIndex(SyslogLevelToItem(3));
  w.cbSyslogEventDisplayLevels->setCurrentIndex(SyslogLevelToItem(2));
  w.seRedIF->setValue(3);
  w.cbREventLevels->setCurrentIndex(SyslogLevelToItem(3));
  w.seRepSec->setValue(60);
  w.chbVelmTime->setChecked(true);
  w.chbPlaySound->setChecked(false);
  w.cbSkipLMS->setChecked(false);
  w.resize(860, 520);
  w.show();
  screenpicture::Settle(200);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SyslogConfig"));
}

// ---- RAID manager ---------------------------------------------------------------------------

TEST(RaidManagerView, MirrorProgressForeignDisksAndTheMenu) {
  TRaidStateValues s;
  s.State = 1;
  s.MasterSlot = 1;
  s.SlaveSlot = 2;
  s.SyncOperation = 2;
  s.SyncProgress = 40;
  s.Slots = {{1, 1, {}, {}}, {2, 1, {}, {}}, {3, 4, QStringLiteral("SN-7"), QStringLiteral("WDC-500")}, {4, 0, {}, {}}};
  const TRaidView v = RaidViewOf(s);
  EXPECT_EQ(v.StatusText, QStringLiteral("OPERATIONAL (Mirroring)"));
  EXPECT_EQ(v.OperationText, QStringLiteral("Mirroring:"));
  EXPECT_EQ(v.Progress, 40);
  EXPECT_EQ(v.SpareText, QStringLiteral("ABSENT"));
  EXPECT_EQ(v.Rows[0].Information, QStringLiteral("Master"));
  EXPECT_EQ(v.Rows[1].Information, QStringLiteral("Slave"));
  EXPECT_EQ(v.Rows[2].Information, QStringLiteral("WDC-500 SN-7"));
  const TRaidMenu active = RaidMenuFor(v, 0);
  EXPECT_EQ(active.AddCaption, QStringLiteral("&Add disk to the RAID as SPARE"));
  EXPECT_FALSE(active.Remove);  // mirroring
  EXPECT_TRUE(RaidMenuFor(v, 2).Add);
  EXPECT_FALSE(RaidMenuFor(v, 3).Add || RaidMenuFor(v, 3).Remove);
  s.SyncOperation = 0;  // idle below 100 %: a mirror
  EXPECT_EQ(RaidViewOf(s).OperationText, QStringLiteral("Mirroring:"));
  s.SyncProgress = 100;
  s.Slots.resize(1);
  s.Slots[0].Status = 3;
  const TRaidView one = RaidViewOf(s);
  EXPECT_FALSE(one.OperationShown);
  EXPECT_FALSE(RaidMenuFor(one, 0).Remove);  // the only slot
  EXPECT_EQ(RaidMenuFor(one, 0).AddCaption, QStringLiteral("&Add disk to the RAID as ACTIVE"));
  EXPECT_TRUE(IsRaidLogMessage(QStringLiteral("raid degraded")));
  EXPECT_FALSE(IsRaidLogMessage(QStringLiteral("Disk RAID degraded")));
}

TEST_F(SyslogConfigSim, RaidManagerAsksBeforeChangingDisks) {
  IPC_SC::t_raid_slot_params disks[2] = {};
  disks[0].slot_number = 1;
  disks[0].status = IPC_SC::DS_ACTIVE;
  disks[1].slot_number = 2;
  disks[1].status = IPC_SC::DS_FOREIGN;
  disks[1].hardware_name = const_cast<char*>("WDC-500");
  disks[1].velm_sn = const_cast<char*>("SN-7");
  IPC_SC::t_raid_state st{};
  st.state = IPC_SC::RS_DEGRADED;
  st.syncing.sync_progress = 100;
  st.params.len = 2;
  st.params.val = disks;
  system->sim->control().set_record("raid_state", IPC_SC::xdr_t_raid_state, st);
  // Pushed log messages: only those that begin with "RAID" are listed.
  auto msg = [](const char* text, int severity) {
    TLogServMessage m;
    m.FIsRetrieved = true;
    m.FMessageText = QString::fromLatin1(text);
    m.FSeverity = severity;
    m.TypeId = 3;
    m.FEventTime = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    return m;
  };
  LogServerConnection().AppendPushedMessages({msg("RAID: disk in slot 2 belongs to another system", 4), msg("Fan 2 failed", 3)});
  TfrmRAIDManager w;
  // The pop-up's first item names both kinds until the menu is opened on a slot.
  EXPECT_EQ(w.aAdd->text(), QStringLiteral("&Add disk to the RAID as active/spare"));
  ASSERT_EQ(w.lvLog->topLevelItemCount(), 1);
  LogServerConnection().AppendPushedMessages({msg("raid: mirror degraded", 3)});
  ASSERT_EQ(w.lvLog->topLevelItemCount(), 2);
  EXPECT_EQ(w.lvLog->currentItem(), w.lvLog->topLevelItem(1));
  VelmGrid::TVelmStringGrid* g = w.tgSlots;
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(w.lbStatus->text(), QStringLiteral("DEGRADED"));
  EXPECT_EQ(g->Cells(2, 1), QStringLiteral("WDC-500 SN-7"));
  w.resize(520, 420);
  w.show();
  w.tmUpdateStatus->stop();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The foreign disk clicked: its pop-up offers Add, not Remove.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  ASSERT_EQ(g->Row(), 1);
  const QStringList offered = PopUpAndPick(g->viewport(), g->CellRect(1, 1).center(), QString());
  ASSERT_GE(offered.size(), 2);
  EXPECT_EQ(offered[0], QStringLiteral("&Add disk to the RAID as ACTIVE"));
  EXPECT_EQ(offered[1], QStringLiteral("&Remove (off)"));
  const auto adds = system->sim->control().count("raid_add");
  EXPECT_TRUE(w.AddDisk());  // UI-test mode answers Yes
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("slot 2 to the RAID")));
  EXPECT_EQ(system->sim->control().count("raid_add"), adds + 1);
  EXPECT_TRUE(w.FormatDisk());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Are you sure you want to format disk in the slot 2")));
  EXPECT_EQ(system->sim->control().count("raid_format"), 1);
  screenpicture::Settle(200);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("RAIDManager"));
  // The keys of the slot list: Insert adds the selected disk, Delete removes the active one.
  QTest::keyClick(g, Qt::Key_Insert);
  EXPECT_EQ(system->sim->control().count("raid_add"), adds + 2);
  const auto removes = system->sim->control().count("raid_remove");
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
  ASSERT_EQ(g->Row(), 0);
  QTest::keyClick(g, Qt::Key_Delete);
  EXPECT_EQ(system->sim->control().count("raid_remove"), removes + 1);
}

// Remove and Format answered No send nothing; a command the system refuses is reported and sends
// nothing either, and the window stays.
TEST_F(SyslogConfigSim, RaidManagerSendsNothingWhenToldNoOrRefused) {
  IPC_SC::t_raid_slot_params disks[3] = {};
  disks[0].slot_number = 1;
  disks[0].status = IPC_SC::DS_ACTIVE;
  disks[1].slot_number = 2;
  disks[1].status = IPC_SC::DS_SPARE;
  disks[2].slot_number = 3;
  disks[2].status = IPC_SC::DS_FOREIGN;
  IPC_SC::t_raid_state st{};
  st.state = IPC_SC::RS_OPERATIONAL;
  st.syncing.sync_progress = 100;
  st.params.len = 3;
  st.params.val = disks;
  system->sim->control().set_record("raid_state", IPC_SC::xdr_t_raid_state, st);
  Sim_Control& control = system->sim->control();
  const auto counts = [&] {
    return std::vector<std::int64_t>{control.count("raid_add"), control.count("raid_remove"), control.count("raid_format"),
                                      control.count("raid_check")};
  };
  auto w = std::make_unique<TfrmRAIDManager>();
  w->resize(520, 420);
  w->show();
  w->tmUpdateStatus->stop();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  VelmGrid::TVelmStringGrid* g = w->tgSlots;
  ASSERT_EQ(g->RowCount(), 3);
  const auto pick = [&](int row) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, row).center());
    ASSERT_EQ(g->Row(), row);
  };
  {
    SCOPED_TRACE("answered No");
    utc_mode_reset();  // the questions are answered by the script
    struct Restore {
      ~Restore() { CMN_Enforce_UTC_Mode(1); }
    } restore;
    const auto before = counts();
    QStringList asked;
    for (int k = 0; k < 2; ++k)
      qtvcl::DialogRunner::PushScript([&](QDialog* box) {
        asked << static_cast<QMessageBox*>(box)->text();
        return int(QMessageBox::No);
      });
    pick(1);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_FALSE(w->FormatDisk());
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Are you sure you want to remove disk in the slot 2?"),
                                  QStringLiteral("Are you sure you want to format disk in the slot 2?")}));
    EXPECT_EQ(counts(), before);
  }
  // Each refused call takes the connection down: the test logs in again after each.
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  const struct {
    const char* what;
    std::uint32_t call;
    int row;
    std::function<bool()> command;
  } refused[] = {
      {"add", IPC_SC::RAID_Management::call_AddMember, 2, [&] { return w->AddDisk(); }},
      {"remove", IPC_SC::RAID_Management::call_RemoveMember, 1, [&] { return w->RemoveDisk(); }},
      {"format", IPC_SC::RAID_Management::call_FormatDisk, 1, [&] { return w->FormatDisk(); }},
      {"check", IPC_SC::RAID_Management::call_CheckDisk, 1, [&] { return w->CheckDisk(); }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    pick(c.row);
    const auto before = counts();
    system->sim->model().add_fault({c.call, SF_ERROR_REPLY, 3});
    EXPECT_FALSE(c.command());
    system->sim->model().clear_faults();
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(w->isVisible());
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.239"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  // Once the system answers again, the same command goes through.
  pick(1);
  const auto before = counts();
  EXPECT_TRUE(w->CheckDisk());
  EXPECT_EQ(control.count("raid_check"), before[3] + 1);
}

// An empty slot is shaded and cannot be selected: a click on it leaves the current slot, whose
// commands stay those of the slot picked before.
TEST_F(SyslogConfigSim, RaidManagerEmptySlotCannotBeSelected) {
  IPC_SC::t_raid_slot_params disks[2] = {};
  disks[0].slot_number = 1;
  disks[0].status = IPC_SC::DS_FAILED;
  disks[1].slot_number = 2;
  disks[1].status = IPC_SC::DS_EMPTY;
  IPC_SC::t_raid_state st{};
  st.state = IPC_SC::RS_DEGRADED;
  st.syncing.sync_progress = 100;
  st.params.len = 2;
  st.params.val = disks;
  system->sim->control().set_record("raid_state", IPC_SC::xdr_t_raid_state, st);
  TfrmRAIDManager w;
  w.resize(520, 420);
  w.show();
  w.tmUpdateStatus->stop();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  VelmGrid::TVelmStringGrid* g = w.tgSlots;
  ASSERT_EQ(g->RowCount(), 2);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
  ASSERT_EQ(g->Row(), 0);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  EXPECT_EQ(g->Row(), 0);
  QTest::keyClick(g, Qt::Key_Down);
  EXPECT_EQ(g->Row(), 0);
  // The failed disk's pop-up: Remove is offered.
  const QStringList offered = PopUpAndPick(g->viewport(), g->CellRect(1, 0).center(), QString());
  ASSERT_GE(offered.size(), 2);
  EXPECT_EQ(offered[1], QStringLiteral("&Remove"));
  // The empty slot's row is drawn in the button face.
  const QImage shot = g->viewport()->grab().toImage();
  const QRect empty = g->CellRect(2, 1);
  EXPECT_EQ(shot.pixel(empty.center().x() + 60, empty.center().y()), QColor(VelmGrid::clBtnFace).rgb());
}

// A state read that fails on a status tick shows the empty state: the state "UNDEFINED" with no
// operation running (not a mirror at 0 %), the spare "ABSENT", the slot rows as they were.
TEST_F(SyslogConfigSim, RaidManagerShowsTheEmptyStateWhenTheReadFails) {
  IPC_SC::t_raid_slot_params disks[2] = {};
  disks[0].slot_number = 1;
  disks[0].status = IPC_SC::DS_ACTIVE;
  disks[1].slot_number = 2;
  disks[1].status = IPC_SC::DS_SPARE;
  IPC_SC::t_raid_state st{};
  st.state = IPC_SC::RS_OPERATIONAL;
  st.syncing.master_slot = 1;
  st.syncing.slave_slot = 2;
  st.syncing.sync_operation = IPC_SC::SO_MIRRORING;
  st.syncing.sync_progress = 40;
  st.params.len = 2;
  st.params.val = disks;
  system->sim->control().set_record("raid_state", IPC_SC::xdr_t_raid_state, st);
  TfrmRAIDManager w;
  w.show();
  ASSERT_EQ(w.lbStatus->text(), QStringLiteral("OPERATIONAL (Mirroring)"));
  ASSERT_FALSE(w.pnOperation->isHidden());
  ASSERT_EQ(w.lbSpare->text(), QStringLiteral("PRESENT"));
  // The refused read takes the connection down (a communication error, shown by nobody).
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  qtvcl::DialogRunner::ClearScript();
  system->sim->model().add_fault({IPC_SC::RAID_Management::call_GetState, SF_ERROR_REPLY, 3});
  // The status timer reads the state again within a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.lbStatus->text() != QStringLiteral("OPERATIONAL (Mirroring)"); }, 10000));
  QTest::qWait(1500);  // later ticks of the broken connection keep the display
  w.tmUpdateStatus->stop();
  system->sim->model().clear_faults();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.lbStatus->text(), QStringLiteral("UNDEFINED"));
  EXPECT_TRUE(w.pnOperation->isHidden());
  EXPECT_EQ(w.lbSpare->text(), QStringLiteral("ABSENT"));
  ASSERT_EQ(w.tgSlots->RowCount(), 2);
  EXPECT_EQ(w.tgSlots->Cells(1, 1), QStringLiteral("SPARE"));
  EXPECT_EQ(w.tgSlots->Cells(2, 0), QStringLiteral("Master"));
}

// ---- archive --------------------------------------------------------------------------------

TEST(ArchiveRows, RowsNamesAndSpaceRanges) {
  EXPECT_EQ(ArchiveRowTypes(true), (std::vector<int>{0, 3, 4, 5, 6}));
  EXPECT_EQ(ArchiveRowTypes(false).size(), 6u);
  EXPECT_EQ(ArchiveObjectName(3), QStringLiteral("Voice Mail & Personal Call Recording"));
  EXPECT_EQ(ArchiveLimitRange(2, 1), (std::pair<int, int>{201, 4096}));  // a VelmHeron
  EXPECT_EQ(ArchiveLimitRange(2, 7), (std::pair<int, int>{201, 1024}));  // a VelmKite
  EXPECT_EQ(ArchiveLimitRange(3, 8), (std::pair<int, int>{201, 512}));
  EXPECT_EQ(ArchiveLimitRange(4, 1), (std::pair<int, int>{0, 200}));
}

// The RAID manager and the hardware monitor come back where and as large as they were left; the
// syslog configuration and the archive window where they were left.
TEST_F(SyslogConfigSim, MonitorWindowsKeepTheirPlacement) {
  QFile::remove(FullIniFileName());
  const auto check = [](auto make, const QRect& placed, bool sizeKept) {
    QRect left;
    {
      auto w = make();
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
      w->setGeometry(placed);
      QCoreApplication::processEvents();
      left = w->geometry();
    }
    auto again = make();
    EXPECT_EQ(again->pos(), left.topLeft());
    if (sizeKept) EXPECT_EQ(again->size(), left.size());
  };
  check([] { return std::make_unique<TfrmRAIDManager>(); }, QRect(150, 110, 611, 433), true);
  check([] { return std::make_unique<TfrmClustHardwareMonitor>(nullptr, VELM_WREN, 0); }, QRect(130, 95, 487, 371), true);
  check([] { return std::make_unique<TfrmSyslogConfig>(); }, QRect(170, 125, 640, 520), false);
  check([] { return std::make_unique<TfrmArchiveConfig>(nullptr, true, 7); }, QRect(160, 140, 640, 460), false);
  check([] { return std::make_unique<TfrmCDRSessionMonitor>(); }, QRect(140, 100, 700, 420), true);
}

namespace {

QString archiveCell(TfrmArchiveConfig& w, int tag, int dataRow) {
  return w.Mediator()
      ->GetCellValue(w.pvgArchive, tag, w.pvgArchive->GetRowData(dataRow), VelmGrid::TGetCellValuePurpose::gvForDisplay)
      .toString();
}

// A space typed into the cell's spin editor: a click on the cell, F2, the digits, Enter.
void typeArchiveSpace(TfrmArchiveConfig& w, int dataRow, const QString& digits) {
  grid_input::Click(w.pvgArchive, TArchiveMediator::tagLimit, w.pvgArchive->GetRowData(dataRow));
  grid_input::Key(w.pvgArchive, Qt::Key_F2);
  ASSERT_TRUE(w.pvgArchive->EditorMode());
  ASSERT_TRUE(w.velmseLimit->isVisible());
  w.velmseLimit->selectAll();
  QTest::keyClicks(w.velmseLimit, digits);
  QTest::keyClick(w.velmseLimit, Qt::Key_Return);
  QApplication::processEvents();
}

}  // namespace

TEST_F(SyslogConfigSim, ArchiveMediatorSkipsTheReservedTypeAndHiddenCallRecording) {
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    TArchiveMediator m(nullptr, hide);
    ASSERT_EQ(m.GetRootChildrenCount(nullptr), hide ? 5 : 6);
    std::vector<int> types;
    for (int i = 0; i < m.GetRootChildrenCount(nullptr); ++i) {
      VelmGrid::TVedavoGridRowInfo info;
      m.GetRootChild(nullptr, i, info);
      types.push_back(TArchiveMediator::ObjectType(info.Data));
    }
    EXPECT_EQ(types, ArchiveRowTypes(hide));
  }
}

TEST_F(SyslogConfigSim, ArchiveChecksSpaceAndPasswordsStoresAndShowsTheServiceStatus) {
  TfrmArchiveConfig w(nullptr, true, 7);
  w.resize(640, 460);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.pvgArchive->DataRowCount(), 5);
  EXPECT_EQ(w.pvgArchive->DefaultRowHeight(), 22);
  for (int r = 0; r < 5; ++r) EXPECT_NE(archiveCell(w, TArchiveMediator::tagData, r), QStringLiteral("Call Recording"));
  EXPECT_EQ(archiveCell(w, TArchiveMediator::tagData, 2), QStringLiteral("Faxes"));
  EXPECT_FALSE(w.btnSave->isEnabled());
  // Faxes (row 2) enabled with no space: refused until a space is set.
  typeArchiveSpace(w, 2, QStringLiteral("0"));
  EXPECT_EQ(w.Copy().objects->GetItem(4)->limit, 0);
  ASSERT_FALSE(w.Copy().objects->GetItem(4)->enabled);
  grid_input::Click(w.pvgArchive, TArchiveMediator::tagEnabled, w.pvgArchive->GetRowData(2));
  ASSERT_TRUE(w.Copy().objects->GetItem(4)->enabled);
  EXPECT_TRUE(w.lbError->isVisible());
  EXPECT_FALSE(w.btnSave->isEnabled());
  typeArchiveSpace(w, 2, QStringLiteral("150"));
  EXPECT_EQ(w.Copy().objects->GetItem(4)->limit, 150);
  EXPECT_FALSE(w.lbError->isVisible());
  EXPECT_TRUE(w.btnSave->isEnabled());
  // Voice mail on a VelmKite: 201 to 256.
  typeArchiveSpace(w, 1, QStringLiteral("230"));
  EXPECT_EQ(w.velmseLimit->minimum(), 201);
  EXPECT_EQ(w.velmseLimit->maximum(), 256);
  EXPECT_EQ(w.Copy().objects->GetItem(3)->limit, 230);
  EXPECT_EQ(archiveCell(w, TArchiveMediator::tagLimit, 1), QStringLiteral("230"));
  // "If cannot archive" through its list.
  grid_input::Click(w.pvgArchive, TArchiveMediator::tagErrAction, w.pvgArchive->GetRowData(2));
  grid_input::Key(w.pvgArchive, Qt::Key_F2);
  ASSERT_TRUE(w.cbErrAction->isVisible());
  const int action = 1 - int(w.Copy().objects->GetItem(4)->err_action);
  QTest::keyClick(w.cbErrAction, action == 1 ? Qt::Key_Down : Qt::Key_Up);
  QApplication::processEvents();
  // A choice stepped to with the list closed is taken when the editor closes.
  QTest::keyClick(w.cbErrAction, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(int(w.Copy().objects->GetItem(4)->err_action), action);
  EXPECT_EQ(archiveCell(w, TArchiveMediator::tagErrAction, 2),
            action == 1 ? QStringLiteral("Disable Feature") : QStringLiteral("Do Nothing"));
  w.edPassword->setFocus();
  w.edPassword->selectAll();
  QTest::keyClicks(w.edPassword, QStringLiteral("Arch-1"));
  EXPECT_FALSE(w.btnSave->isEnabled());  // retype differs
  w.edPasswordConfirm->selectAll();
  QTest::keyClicks(w.edPasswordConfirm, QStringLiteral("Arch-1"));
  EXPECT_EQ(w.Copy().Password, QStringLiteral("Arch-1"));
  ASSERT_TRUE(w.btnSave->isEnabled());
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  const auto* stored = KDB_Settings::SettingsModule().archive();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->objects->GetItem(4)->enabled);
  EXPECT_EQ(stored->objects->GetItem(4)->limit, 150);
  EXPECT_EQ(int(stored->objects->GetItem(4)->err_action), action);
  EXPECT_EQ(stored->objects->GetItem(3)->limit, 230);
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));

  system->sim->queries().set_archive_status(true, 0x0A000063, 8443, 1700000000);
  w.RefreshDAStatus();
  EXPECT_EQ(w.edDAStatus->text(), QStringLiteral("Connected"));
  EXPECT_EQ(w.edDAServer->text(), QStringLiteral("10.0.0.99"));
  EXPECT_TRUE(w.edDATime->text().endsWith(QStringLiteral(" (Local PC Time)")));
  w.edDATime->setText(QStringLiteral("11/14/23 10:13 PM (Local PC Time)"));  // the PC's zone differs between runs
  w.pvgArchive->SetSelectionAndCurrentCell(1, 0);
  screenpicture::Settle(200);
  screenpicture::Compare(w.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("ArchiveConfig"));
}

// The main window's ticks: the service status is read on the first and then on every tenth.
TEST_F(SyslogConfigSim, ArchiveStatusIsReadOnTheFirstTickAndEveryTenthAfter) {
  TfrmArchiveConfig w(nullptr, true, 7);
  w.resize(640, 460);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  system->sim->queries().set_archive_status(true, 0x0A000063, 8443, 1700000000);
  const auto tick = [] {
    NotifyAllForms(VELM_MONITOR_TIMER, 0, 0);
    QCoreApplication::sendPostedEvents();
  };
  tick();  // 1st
  EXPECT_EQ(w.edDAStatus->text(), QStringLiteral("Connected"));
  EXPECT_EQ(w.edDAServer->text(), QStringLiteral("10.0.0.99"));
  system->sim->queries().set_archive_status(false, 0x0A000064, 8443, 1700000100);
  for (int i = 2; i <= 10; ++i) {
    tick();
    ASSERT_EQ(w.edDAStatus->text(), QStringLiteral("Connected")) << "tick " << i;
    ASSERT_EQ(w.edDAServer->text(), QStringLiteral("10.0.0.99")) << "tick " << i;
  }
  tick();  // 11th
  EXPECT_EQ(w.edDAStatus->text(), QStringLiteral("Disconnected"));
  EXPECT_EQ(w.edDAServer->text(), QStringLiteral("10.0.0.100"));
}

// A refused commit is shown; the window keeps the edit, stays changed and "&Apply" stays enabled.
TEST_F(SyslogConfigSim, ArchiveApplyRefusedKeepsTheEdit) {
  TfrmArchiveConfig w(nullptr, true, 7);
  w.resize(640, 460);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int before = KDB_Settings::SettingsModule().archive()->objects->GetItem(4)->limit;
  const int typed = before == 120 ? 121 : 120;
  typeArchiveSpace(w, 2, QString::number(typed));
  ASSERT_EQ(w.Copy().objects->GetItem(4)->limit, typed);
  ASSERT_TRUE(w.btnSave->isEnabled());
  ASSERT_TRUE(system->sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  ASSERT_TRUE(system->sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(w.Copy().objects->GetItem(4)->limit, typed);
  EXPECT_TRUE(w.IsArchiveChanged());
  EXPECT_TRUE(w.btnSave->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(KDB_Settings::SettingsModule().archive()->objects->GetItem(4)->limit, before);
  // The next Apply goes through.
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  EXPECT_EQ(KDB_Settings::SettingsModule().archive()->objects->GetItem(4)->limit, typed);
  EXPECT_FALSE(w.btnSave->isEnabled());
}

// After a login as another administrator the cells follow the new right both ways.
TEST_F(SyslogConfigSim, ArchiveEditorsFollowTheRightAfterANewLogin) {
  TfrmArchiveConfig w(nullptr, true, 7);
  w.resize(640, 460);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto& access = Globals().CurrLogUsrAdminProfile.Rights;
  const auto kept = access[44];  // artArchiveConfig
  ASSERT_EQ(kept, aatYes);
  const bool wasOn = w.Copy().objects->GetItem(4)->enabled;
  access[44] = aatView;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_FALSE(w.edPassword->isEnabled());
  EXPECT_FALSE(w.edPasswordConfirm->isVisible());
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" (Read Only)"))) << w.windowTitle().toStdString();
  // No cell edits: a click on "Enabled" and F2 on "Space (MB)" change nothing.
  grid_input::Click(w.pvgArchive, TArchiveMediator::tagEnabled, w.pvgArchive->GetRowData(2));
  EXPECT_EQ(w.Copy().objects->GetItem(4)->enabled, wasOn);
  grid_input::Click(w.pvgArchive, TArchiveMediator::tagLimit, w.pvgArchive->GetRowData(2));
  grid_input::Key(w.pvgArchive, Qt::Key_F2);
  EXPECT_FALSE(w.pvgArchive->EditorMode());
  EXPECT_FALSE(w.velmseLimit->isVisible());
  access[44] = aatYes;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.edPassword->isEnabled());
  // Editing is back and edits the copy.
  typeArchiveSpace(w, 2, QStringLiteral("77"));
  EXPECT_EQ(w.Copy().objects->GetItem(4)->limit, 77);
  access[44] = kept;
}

// ---- status windows -------------------------------------------------------------------------

TEST(StatusRows, ITSPRowsAndCells) {
  TITSPStat s;
  s.Name = QStringLiteral("Carrier");
  s.Addresses = {QStringLiteral("sip1.carrier"), QStringLiteral("sip2.carrier")};
  s.Servers = {{QStringLiteral("10.0.0.1"), 3, 1, true}, {QStringLiteral("10.0.0.2"), 2, 0, false}, {QStringLiteral("10.0.0.3"), 0, 0, false}};
  s.RegistrationEnabled = false;
  s.Username = QStringLiteral("trunk1");
  const auto rows = ITSPRows({s});
  ASSERT_EQ(rows.size(), 3u);
  const auto t = [](std::int64_t v) { return QString::number(v); };
  EXPECT_EQ(ITSPCellText(s, 2, 2, t), QString());  // "Address": two only
  EXPECT_EQ(ITSPCellText(s, 2, 4, t), QStringLiteral("10.0.0.3"));
  EXPECT_EQ(ITSPCellText(s, 0, 5, t), QString());  // registration disabled: no user name
  EXPECT_EQ(ITSPCellText(s, 0, 6, t), QString());
  EXPECT_EQ(ITSPCellText(s, 0, 8, t), QStringLiteral("TCP"));
  EXPECT_EQ(ITSPCellText(s, 0, 9, t), QStringLiteral("N/A"));  // registered, at 0
  s.RegistrationEnabled = true;
  EXPECT_EQ(ITSPCellText(s, 1, 6, t), QStringLiteral("Failed"));
  EXPECT_EQ(ITSPCellText(s, 0, 5, t), QStringLiteral("trunk1"));
  EXPECT_TRUE(ITSPColumnFixed(5));
  EXPECT_FALSE(ITSPColumnFixed(9));
  EXPECT_EQ(ClientAddressText(6, 0), QStringLiteral("Unknown IP version: 6"));
  EXPECT_EQ(ClientAddressText(4, 0x0A000001), QStringLiteral("10.0.0.1"));
  const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
  EXPECT_EQ(ClientDurationText(start, start.addSecs(307)), QStringLiteral("00:05:07"));
  EXPECT_EQ(ClientDurationText(start, start.addSecs(86400 * 2 + 3600)), QStringLiteral("2 days 01:00:00"));
}

TEST_F(SyslogConfigSim, StatusWindowsShowTheSystemsRegistrationsAndClients) {
  qtvcl::IniFile(FullIniFileName()).WriteBool(QStringLiteral("TfrmITSPandSIPStatus"), QStringLiteral("Column5_Visible"), false);
  TSIPServer addr{const_cast<char*>("sip.carrier.example"), 5060};
  TServerInfo server{};
  server.server_address = {const_cast<char*>("192.0.2.10"), 5060};
  server.reg_status = SipReg_Yes;
  server.transport = SipTransport_UDP;
  ITSP_StatisticsRecord r{};
  r.ITSP_Name = const_cast<char*>("Carrier");
  r.service_domain = const_cast<char*>("");
  r.registration_enabled = true;
  r.registration_username = const_cast<char*>("trunk1");
  r.server_addresses.len = 1;
  r.server_addresses.val = &addr;
  r.servers.len = 1;
  r.servers.val = &server;
  r.registration_duration = 3600;
  system->sim->log_server().set_itsp_statistics(r);
  TfrmITSPandSIPStatus w;
  ASSERT_EQ(w.pvgStatus->DataRowCount(), 1);
  EXPECT_TRUE(w.ColumnShown(5));  // a stored hidden "Username" is shown again
  EXPECT_EQ(w.pvgStatus->Cells(6, 0).toString(), QStringLiteral("Yes"));
  EXPECT_EQ(w.pvgStatus->Cells(11, 0).toString(), QStringLiteral("3600s"));
  w.resize(700, 200);
  w.show();
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("ITSPandSIPStatus"));

  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1});
  system->sim->queries().add_client({"csta-app", "CSTA Gateway", "2.0", "Windows", 0x0A000021, 1040, 2});
  TdlgClientMonitor c;
  ASSERT_NE(c.btSaveAs, nullptr);
  EXPECT_EQ(c.btSaveAs->text(), QStringLiteral("S&ave As..."));
  c.resize(700, 220);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  EXPECT_FALSE(c.btSaveAs->isVisible());
  EXPECT_TRUE(c.btFind->isVisible());
  ASSERT_EQ(c.pvgClients->DataRowCount(), 2);
  EXPECT_EQ(c.pvgClients->Cells(4, 0).toString(), QStringLiteral("10.0.0.32"));
  grid_input::Click(c.pvgClients, 0, c.pvgClients->GetRowData(0));
  EXPECT_TRUE(c.Find(QStringLiteral("CSTA Gateway"), true, true, true));
  EXPECT_EQ(c.pvgClients->DataRow(), 1);
  EXPECT_FALSE(c.Find(QStringLiteral("nobody"), false, false, true));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"nobody\""));
}

// The client grid as the administrator meets it: one cell is current at a time, a click on a
// header sorts by the column ("Connected at" earlier first, "Connection Duration" shorter first,
// the texts otherwise), and "&Find..." walks the shown cells up and down without wrapping.
TEST_F(SyslogConfigSim, ClientGridSortsByConnectTimeAndFindsCellByCellInBothDirections) {
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  // Connected 10 minutes, 1 hour and 2 minutes ago, in that order.
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1, 0, -1, now - 600});
  system->sim->queries().add_client({"bert", "CSTA Gateway", "2.0", "Windows", 0x0A000021, 1040, 2, 0, -1, now - 3600});
  TdlgClientMonitor c;
  // The list is read when the window shows.
  system->sim->queries().add_client({"carl", "VelmIE", "3.3", "Linux", 0x0A000022, 5222, 3, 0, -1, now - 120});
  c.resize(900, 220);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  VelmGrid::TVedavoGrid* g = c.pvgClients;
  ASSERT_EQ(g->DataRowCount(), 3);
  EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stOneCell);
  auto accounts = [&] {
    QStringList a;
    for (int r = 0; r < g->DataRowCount(); ++r) a << g->Cells(3, r).toString();
    return a.join(QLatin1Char(' '));
  };
  EXPECT_EQ(accounts(), QStringLiteral("anna bert carl"));  // the system's order
  EXPECT_EQ(g->Cells(6, 1).toString().left(5), QStringLiteral("01:00"));
  const auto clickHeader = [&](int tag) {
    grid_input::Focus(g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(g->Columns()->FindByTag(tag)->VisibleIndex(), 0).center());
    QApplication::processEvents();
  };
  clickHeader(5);  // "Connected at": earlier first
  EXPECT_TRUE(g->IsSorted());
  EXPECT_EQ(accounts(), QStringLiteral("bert anna carl"));
  clickHeader(6);  // "Connection Duration": shorter first
  EXPECT_EQ(accounts(), QStringLiteral("carl anna bert"));
  clickHeader(0);  // the application's text
  EXPECT_EQ(accounts(), QStringLiteral("bert anna carl"));
  clickHeader(0);  // turned round
  EXPECT_EQ(accounts(), QStringLiteral("carl anna bert"));

  // Down from the first cell of the last row (bert): nothing after it.
  grid_input::Click(g, 0, g->GetRowData(2));
  ASSERT_EQ(g->DataRow(), 2);
  ASSERT_EQ(g->CurrentColumn()->Tag(), 0);
  EXPECT_FALSE(c.Find(QStringLiteral("CSTA Gateway"), true, true, true));  // the current cell is not searched
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"CSTA Gateway\""));
  EXPECT_EQ(g->DataRow(), 2);
  // Up from there: from the last shown cell of the row above (anna) towards its first, so its
  // "Platform" cell.
  EXPECT_TRUE(c.Find(QStringLiteral("linux"), false, true, false));
  EXPECT_EQ(g->DataRow(), 1);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 2);
  // Up again: carl's "Platform" cell; whole word matches the cell, match case takes the case.
  EXPECT_FALSE(c.Find(QStringLiteral("linux"), true, false, false));
  EXPECT_EQ(g->DataRow(), 1);
  EXPECT_TRUE(c.Find(QStringLiteral("Lin"), true, false, false));
  EXPECT_EQ(g->DataRow(), 0);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 2);
  EXPECT_FALSE(c.Find(QStringLiteral("Lin"), true, true, true));  // not a whole cell
  // The found cell is the grid's current one: the keys go on from it.
  grid_input::Key(g, Qt::Key_Right);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 3);
  EXPECT_EQ(g->DataRow(), 0);
}

// The client list is read again every tenth tick: the row the administrator clicked stays the
// current one, and the list stays scrolled where it was.
TEST_F(SyslogConfigSim, ClientMonitorKeepsTheClickedRowOverARefresh) {
  for (std::uint32_t i = 0; i < 30; ++i)
    system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020 + i, 5222, 1});
  TdlgClientMonitor c;
  c.resize(600, 200);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  VelmGrid::TVedavoGrid* g = c.pvgClients;
  ASSERT_EQ(g->DataRowCount(), 30);
  grid_input::Click(g, 3, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_End, Qt::ControlModifier);  // to the last cell, scrolled
  grid_input::Key(g, Qt::Key_Home);                       // and back to the first column
  ASSERT_EQ(g->DataRow(), 29);
  ASSERT_EQ(g->CurrentColumn()->Tag(), 0);
  const int top = g->TopDataRow();
  ASSERT_GT(top, 0);
  grid_input::Click(g, 4, g->GetRowData(28));
  ASSERT_EQ(g->DataRow(), 28);
  const QString address = g->Cells(4, 28).toString();
  system->sim->queries().add_client({"csta-app", "CSTA Gateway", "2.0", "Windows", 0x0A000080, 1040, 2});
  for (int i = 0; i < 10 && g->DataRowCount() == 30; ++i)
    qtvcl::MessageBus::Send(&c, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(g->DataRowCount(), 31);  // read again
  EXPECT_EQ(g->DataRow(), 28);
  EXPECT_EQ(g->Cells(4, g->DataRow()).toString(), address);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 4);
  EXPECT_EQ(g->TopDataRow(), top);
}

// Inside the main window beside another window: Ctrl+F opens the client window's find dialog
// while the keyboard is in the client window, and not while it is in the other window.
TEST_F(SyslogConfigSim, ClientFindKeyActsOnlyInTheClientWindow) {
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1});
  QWidget main;
  auto* other = new QLineEdit(&main);
  auto* c = new TdlgClientMonitor(&main);
  auto* layout = new QHBoxLayout(&main);
  layout->addWidget(other);
  layout->addWidget(c);
  main.resize(1300, 320);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QApplication::setActiveWindow(&main);
  other->setFocus();
  QApplication::processEvents();
  QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(c->fdClients->isVisible());
  grid_input::Click(c->pvgClients, 0, c->pvgClients->GetRowData(0));
  QTest::keyClick(c->pvgClients, Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(c->fdClients->isVisible());
  c->fdClients->close();
}

// The list is read when the window shows, at the first tick after it and at every tenth tick
// after that one.
TEST_F(SyslogConfigSim, ClientListIsReadAtTheFirstTickAndEveryTenthAfterIt) {
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1});
  TdlgClientMonitor c;
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  VelmGrid::TVedavoGrid* g = c.pvgClients;
  ASSERT_EQ(g->DataRowCount(), 1);
  system->sim->queries().add_client({"bert", "Direre", "7.1", "Linux", 0x0A000021, 5222, 1});
  qtvcl::MessageBus::Send(&c, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(g->DataRowCount(), 2);
  system->sim->queries().add_client({"carl", "Direre", "7.1", "Linux", 0x0A000022, 5222, 1});
  for (int tick = 2; tick <= 10; ++tick) {
    qtvcl::MessageBus::Send(&c, VELM_MONITOR_TIMER, 0, 0);
    ASSERT_EQ(g->DataRowCount(), 2) << "tick " << tick;
  }
  qtvcl::MessageBus::Send(&c, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(g->DataRowCount(), 3);
}

namespace {

// What the process writes to its error output while it lives.
struct ErrorOutput {
  QTemporaryFile file;
  int saved = -1;
  ErrorOutput() {
    if (!file.open()) return;
    std::fflush(stderr);
    saved = ::dup(2);
    ::dup2(file.handle(), 2);
  }
  QByteArray Text() {
    if (saved >= 0) {
      std::fflush(stderr);
      ::dup2(saved, 2);
      ::close(saved);
      saved = -1;
    }
    file.seek(0);
    return file.readAll();
  }
  ~ErrorOutput() { Text(); }
};

}  // namespace

// The status windows, the session monitor and the archive window: a tick posted while connected and served after the
// logout asks nothing (the server-call library reports no call made without a connection), shows
// no box and keeps the rows on screen.
TEST_F(SyslogConfigSim, StatusWindowsAndSessionsKeepTheirRowsWhenATickIsServedAfterTheLogout) {
  TServerInfo server{};
  server.server_address = {const_cast<char*>("192.0.2.10"), 5060};
  server.reg_status = SipReg_Yes;
  ITSP_StatisticsRecord r{};
  r.ITSP_Name = const_cast<char*>("Carrier");
  r.service_domain = const_cast<char*>("");
  r.registration_username = const_cast<char*>("trunk1");
  r.servers.len = 1;
  r.servers.val = &server;
  system->sim->log_server().set_itsp_statistics(r);
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1});
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({21, false, now - 65, "Anna", "100", "Bob", "200"});
  TfrmITSPandSIPStatus itsp;
  TdlgClientMonitor clients;
  TfrmCDRSessionMonitor sessions;
  TfrmArchiveConfig archive(nullptr, true, 7);  // its first tick reads the archive service's status
  const QString archiveStatus = archive.edDAStatus->text();
  clients.show();
  sessions.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(itsp.pvgStatus->DataRowCount(), 1);
  ASSERT_EQ(clients.pvgClients->DataRowCount(), 1);
  ASSERT_EQ(sessions.pvgSessions->DataRowCount(), 1);
  for (QObject* w : std::initializer_list<QObject*>{&itsp, &clients, &sessions, &archive})
    qtvcl::MessageBus::Post(w, VELM_MONITOR_TIMER, 0, 0);
  const qsizetype suppressed = SuppressedMessages().size();
  qtvcl::DialogRunner::ClearScript();
  ErrorOutput errors;
  disconnect_from_velm();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const QByteArray written = errors.Text();
  EXPECT_FALSE(written.contains("src/uilib/Connection.cpp")) << written.toStdString();
  EXPECT_EQ(SuppressedMessages().size(), suppressed) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(itsp.pvgStatus->DataRowCount(), 1);
  EXPECT_EQ(clients.pvgClients->DataRowCount(), 1);
  EXPECT_EQ(sessions.pvgSessions->DataRowCount(), 1);
  EXPECT_EQ(archive.edDAStatus->text(), archiveStatus);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.239"), QStringLiteral("admin"), QLatin1String(kPassword)));
}

// Inside the main window's area: the client and session windows minimized and restored after
// the logout ask nothing (no box) and keep their rows.
TEST_F(SyslogConfigSim, ClientAndSessionWindowsRestoredAfterTheLogoutAskNothing) {
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1});
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({91, false, now - 65, "Anna", "100", "Bob", "200"});
  QMdiArea area;
  area.resize(1200, 700);
  auto* clients = new TdlgClientMonitor;
  auto* sessions = new TfrmCDRSessionMonitor;
  QMdiSubWindow* subs[] = {area.addSubWindow(clients), area.addSubWindow(sessions)};
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  for (QMdiSubWindow* sub : subs) sub->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(clients->pvgClients->DataRowCount(), 1);
  ASSERT_EQ(sessions->pvgSessions->DataRowCount(), 1);
  const qsizetype suppressed = SuppressedMessages().size();
  qtvcl::DialogRunner::ClearScript();
  ErrorOutput errors;
  disconnect_from_velm();
  QCoreApplication::processEvents();
  for (QMdiSubWindow* sub : subs) {
    sub->showMinimized();
    QCoreApplication::processEvents();
    sub->showNormal();
    QCoreApplication::processEvents();
  }
  const QByteArray written = errors.Text();
  EXPECT_FALSE(written.contains("src/uilib/Connection.cpp")) << written.toStdString();
  EXPECT_EQ(SuppressedMessages().size(), suppressed) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(clients->pvgClients->DataRowCount(), 1);
  EXPECT_EQ(sessions->pvgSessions->DataRowCount(), 1);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.239"), QStringLiteral("admin"), QLatin1String(kPassword)));
}

// The status windows through their controls: "Col&umns.." shows a hidden column (a fixed one
// cannot be unchecked), the client window's "&Find..." finds a later row, its header sorts by the
// connect time, and a client that is a known user shows the user's name and extension.
// A column widened by dragging its header border keeps its width in the next window; a failing
// read is shown and the window stays, filled again by the next tick.
TEST_F(SyslogConfigSim, ITSPStatusKeepsColumnWidthsAndSurvivesAFailedRead) {
  int widened = 0;
  {
    TfrmITSPandSIPStatus w;
    w.resize(900, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    VelmGrid::TVedavoGrid* g = w.pvgStatus;
    VelmGrid::TVedavoGridColumn* first = g->Columns()->FindByTag(0);
    const int before = first->Width();
    const QRect header = g->CellRect(0, 0);
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(g->viewport(), border + QPoint(20, 0));
    QTest::mouseMove(g->viewport(), border + QPoint(40, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    widened = first->Width();
    ASSERT_GT(widened, before + 20);
    w.close();
  }
  TSIPServer addr{const_cast<char*>("sip.carrier.example"), 5060};
  TServerInfo server{};
  server.server_address = {const_cast<char*>("192.0.2.10"), 5060};
  ITSP_StatisticsRecord r{};
  r.ITSP_Name = const_cast<char*>("Carrier");
  r.service_domain = const_cast<char*>("");
  r.registration_username = const_cast<char*>("trunk1");
  r.server_addresses.len = 1;
  r.server_addresses.val = &addr;
  r.servers.len = 1;
  r.servers.val = &server;
  system->sim->log_server().set_itsp_statistics(r);
  TfrmITSPandSIPStatus again;
  EXPECT_EQ(again.pvgStatus->Columns()->FindByTag(0)->Width(), widened);
  ASSERT_EQ(again.pvgStatus->DataRowCount(), 1);

  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  again.show();
  // A refused read is a communication error: the connection's own handling reports it.
  system->sim->model().add_fault({IPC_LogServer::LogServer::call_GetITSPStatistics, SF_ERROR_REPLY, 3});
  qtvcl::MessageBus::Send(&again, VELM_MONITOR_TIMER, 0, 0);
  system->sim->model().clear_faults();
  EXPECT_EQ(again.pvgStatus->DataRowCount(), 0);
  EXPECT_TRUE(again.isVisible());
  if (Globals().VelmConnected) {  // a library error leaves the connection: the next tick fills again
    qtvcl::MessageBus::Send(&again, VELM_MONITOR_TIMER, 0, 0);
    EXPECT_EQ(again.pvgStatus->DataRowCount(), 1);
  }
}

TEST_F(SyslogConfigSim, StatusWindowsColumnsFindSortAndUsersThroughTheControls) {
  qtvcl::IniFile(FullIniFileName()).WriteBool(QStringLiteral("TfrmITSPandSIPStatus"), QStringLiteral("Column9_Visible"), false);
  TfrmITSPandSIPStatus w;
  w.show();
  ASSERT_FALSE(w.ColumnShown(9));
  bool fixedDisabled = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* list = d->findChild<QListWidget*>(QStringLiteral("clbColumns"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Select columns"));
    if (!list || list->count() != kITSPColumnCount) return int(QDialog::Rejected);
    EXPECT_EQ(list->item(9)->text(), QStringLiteral("Registered At"));
    EXPECT_EQ(list->item(9)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(4)->checkState(), Qt::Checked);
    fixedDisabled = !(list->item(4)->flags() & Qt::ItemIsEnabled);
    list->item(9)->setCheckState(Qt::Checked);
    list->item(4)->setCheckState(Qt::Unchecked);  // a fixed column stays shown
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(w.btColumns, Qt::LeftButton);
  EXPECT_TRUE(fixedDisabled);
  EXPECT_TRUE(w.ColumnShown(9));
  EXPECT_TRUE(w.ColumnShown(4));
  w.close();
  EXPECT_TRUE(qtvcl::IniFile(FullIniFileName()).ReadBool(QStringLiteral("TfrmITSPandSIPStatus"), QStringLiteral("Column9_Visible"), false));

  Sim_DataManager& dm = system->sim->datamanager();
  const std::int32_t userId = central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                                        central_test::user_row("455", "ines"));
  ASSERT_GT(userId, 0);
  InitGlobalClasses();
  system->sim->queries().add_client({"ines", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1, userId});
  system->sim->queries().add_client({"csta-app", "CSTA Gateway", "2.0", "Windows", 0x0A000021, 1040, 2});
  {
    TdlgClientMonitor c;
    c.resize(900, 220);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    VelmGrid::TVedavoGrid* g = c.pvgClients;
    ASSERT_EQ(g->DataRowCount(), 2);
    EXPECT_EQ(g->Cells(7, 0).toString(), QStringLiteral("First User 455"));
    EXPECT_EQ(g->Cells(8, 0).toString(), QStringLiteral("455"));
    EXPECT_EQ(g->Cells(7, 1).toString(), QString());
    // Find through the button and the dialog: from the first cell down to "CSTA Gateway".
    grid_input::Click(g, 0, g->GetRowData(0));
    QTest::mouseClick(c.btFind, Qt::LeftButton);
    ASSERT_TRUE(c.fdClients->isVisible());
    EXPECT_TRUE(c.fdClients->rbDown->isChecked());
    QTest::keyClicks(c.fdClients->edFind, QStringLiteral("Gateway"));
    QTest::mouseClick(c.fdClients->btFindNext, Qt::LeftButton);
    EXPECT_EQ(g->DataRow(), 1);
    EXPECT_EQ(g->CurrentColumn()->Tag(), 0);
    QTest::mouseClick(c.fdClients->btFindNext, Qt::LeftButton);  // no wrap
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cannot find \"Gateway\""));
    EXPECT_EQ(SuppressedMessageCaptions().last(), c.windowTitle());
    c.fdClients->close();
    // A click on "Account" sorts by the texts, on "Application" too.
    const auto clickHeader = [&](int tag) {
      grid_input::Focus(g);
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(g->Columns()->FindByTag(tag)->VisibleIndex(), 0).center());
      QApplication::processEvents();
    };
    clickHeader(3);
    EXPECT_TRUE(g->IsSorted());
    EXPECT_EQ(g->Columns()->FindByTag(3)->SortOrder, 0);
    EXPECT_EQ(g->Cells(3, 0).toString(), QStringLiteral("csta-app"));
    clickHeader(0);
    EXPECT_EQ(g->Cells(0, 0).toString(), QStringLiteral("CSTA Gateway"));
  }
  FreeGlobalClasses();
}

// ---- active sessions ------------------------------------------------------------------------

TEST(SessionModel, NamesElapsedTimesAndNotifications) {
  TCDRSessionMember m;
  EXPECT_EQ(m.VisibleName(), QStringLiteral("N/A"));
  m.PartyNum = QStringLiteral("sip:100@velm");
  EXPECT_EQ(m.VisibleName(), QStringLiteral("sip:100@velm"));
  m.Extension = QStringLiteral("100");
  EXPECT_EQ(m.VisibleName(), QStringLiteral("100"));
  const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
  EXPECT_EQ(SessionElapsedText(t0, t0.addSecs(3909)), QStringLiteral("1 h 5 m 9 s"));

  std::vector<IPC_CdrSessionView::SvSessionUpdate> updates(2);
  std::memset(static_cast<void*>(updates.data()), 0, sizeof(IPC_CdrSessionView::SvSessionUpdate) * 2);
  updates[0].operation = IPC_CdrSessionView::SV_OP_NEW;
  updates[0].newSession.sessionId = 7;
  updates[1].operation = IPC_CdrSessionView::SV_OP_NEW;
  updates[1].newSession.sessionId = 8;
  IPC_CdrSessionView::SvNotification note{};
  note.type = IPC_CdrSessionView::SV_FULL;
  note.updates.len = 2;
  note.updates.val = updates.data();
  TCDRSessionList list;
  EXPECT_TRUE(list.ProcessNotifications(note, 0.0));
  ASSERT_EQ(list.Sessions.size(), 2u);
  updates[0].operation = IPC_CdrSessionView::SV_OP_DEL;
  updates[0].deletedSession.sessionId = 99;  // unknown: nothing changes
  note.type = IPC_CdrSessionView::SV_INCREMENTAL;
  note.updates.len = 1;
  EXPECT_TRUE(list.ProcessNotifications(note, 0.0));
  EXPECT_EQ(list.Sessions.size(), 2u);
  note.updates.len = 0;
  EXPECT_FALSE(list.ProcessNotifications(note, 0.0));  // nothing new
}

namespace {

// A row of the session grid by its session number; -1 when none.
int SessionRow(VelmGrid::TVedavoGrid* g, const QString& id) {
  for (int r = 0; r < g->DataRowCount(); ++r)
    if (g->Cells(0, r).toString() == id) return r;
  return -1;
}

QPoint SessionCell(VelmGrid::TVedavoGrid* g, int col, int row) { return g->CellRect(col, g->DataRowToGridRow(row)).center(); }

// The right button on a row, then "Disconnect Session" from the pop-up over it (or Escape when
// `pick` is false); the entries offered.
QStringList DisconnectFromThePopUp(VelmGrid::TVedavoGrid* g, int row, bool pick = true) {
  grid_input::Focus(g);
  const QPoint at = SessionCell(g, 3, row);
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
  return PopUpAndPick(g->viewport(), at, pick ? QStringLiteral("Disconnect Session") : QString());
}

}  // namespace

TEST_F(SyslogConfigSim, SessionsDisconnectAllButEmergencyCalls) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({11, false, now - 65, "Anna", "100", "Bob", "200"});
  system->sim->queries().add_session({12, true, now - 30, "", "101", "Emergency", "911"});
  system->sim->queries().add_session({13, false, now - 10, "", "", "Carl", "300"});
  TfrmCDRSessionMonitor w;
  w.resize(700, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSessions;
  ASSERT_EQ(g->DataRowCount(), 3);
  EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stMultRows);
  EXPECT_EQ(w.lblTotalSessions->text(), QStringLiteral("3"));
  EXPECT_EQ(w.lblActiveCaption->text(), QStringLiteral("active sessions"));
  EXPECT_EQ(g->Cells(4, 1).toString(), QStringLiteral("Emergency"));
  EXPECT_EQ(g->Cells(3, 2).toString(), QStringLiteral("N/A, Carl"));
  EXPECT_EQ(w.UpdateType(), int(IPC_CdrSessionView::SV_INCREMENTAL));
  // Only the emergency call selected (the right button selects its row): refused, nothing sent.
  EXPECT_EQ(DisconnectFromThePopUp(g, 1), QStringList{QStringLiteral("Disconnect Session")});
  EXPECT_EQ(g->DataRow(), 1);
  EXPECT_EQ(g->CountSelected(), 1);
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("All selected session(s) are emergency calls.")));
  // The three rows: a click on the first, Shift and a click on the last.
  grid_input::Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, SessionCell(g, 0, 0));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, SessionCell(g, 0, 2));
  ASSERT_EQ(g->CountSelected(), 3);
  // The right button on a selected row keeps the selection.
  DisconnectFromThePopUp(g, 1);
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Selected session(s) except emergency calls")));
  ASSERT_TRUE(WaitUntil([&] { return system->sim->queries().closed_sessions().size() >= 2; }));
  EXPECT_EQ(system->sim->queries().closed_sessions(), (std::vector<std::int32_t>{11, 13}));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);  // they leave with the next increment
  ASSERT_EQ(g->DataRowCount(), 1);
  EXPECT_EQ(g->Cells(0, 0).toString(), QStringLiteral("12"));
  EXPECT_EQ(w.lblTotalSessions->text(), QStringLiteral("1"));
  EXPECT_EQ(w.lblActiveCaption->text(), QStringLiteral("active session"));
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_EQ(g->DataRowCount(), 1);
}

// Without the right to disconnect sessions the pop-up offers the entry disabled; with it the
// entry asks and disconnects the session under the right button.
TEST_F(SyslogConfigSim, SessionsPopUpIsDisabledWithoutTheRightAndDisconnectsWithIt) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({51, false, now - 65, "Anna", "100", "Bob", "200"});
  TfrmCDRSessionMonitor w;
  w.resize(700, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.pvgSessions->DataRowCount(), 1);
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const TLoggedAdminProfile kept = profile;
  profile.AllRights = false;
  profile.Rights.fill(aatYes);
  profile.Rights[41] = aatView;
  EXPECT_EQ(DisconnectFromThePopUp(w.pvgSessions, 0, false), QStringList{QStringLiteral("Disconnect Session (off)")});
  profile = kept;
  EXPECT_EQ(DisconnectFromThePopUp(w.pvgSessions, 0), QStringList{QStringLiteral("Disconnect Session")});
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Selected session(s) will be terminated.")));
  ASSERT_TRUE(WaitUntil([&] { return !system->sim->queries().closed_sessions().empty(); }));
  EXPECT_EQ(system->sim->queries().closed_sessions(), (std::vector<std::int32_t>{51}));
}

// Without a call the count reads "No active sessions", the parties are hidden and the pop-up's
// entry is disabled; the first call enables it and shows its parties.
TEST_F(SyslogConfigSim, SessionsWithoutACallShowNoneAndOfferNoDisconnect) {
  TfrmCDRSessionMonitor w;
  w.resize(640, 360);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSessions;
  ASSERT_EQ(g->DataRowCount(), 0);
  EXPECT_EQ(w.lblTotalSessions->text() + QLatin1Char(' ') + w.lblActiveCaption->text(), QStringLiteral("No active sessions"));
  EXPECT_FALSE(w.frameCalling->isVisibleTo(&w));
  EXPECT_FALSE(w.frameCalled->isVisibleTo(&w));
  grid_input::Focus(g);
  const QPoint inside = g->viewport()->rect().center();
  QTest::mouseClick(g->viewport(), Qt::RightButton, {}, inside);
  EXPECT_EQ(PopUpAndPick(g->viewport(), inside, QString()), QStringList{QStringLiteral("Disconnect Session (off)")});
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({81, false, now - 5, "Anna", "100", "Bob", "200"});
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(g->DataRowCount(), 1);
  EXPECT_EQ(w.lblTotalSessions->text() + QLatin1Char(' ') + w.lblActiveCaption->text(), QStringLiteral("1 active session"));
  EXPECT_TRUE(w.frameCalling->isVisibleTo(&w));
  EXPECT_EQ(DisconnectFromThePopUp(g, 0, false), QStringList{QStringLiteral("Disconnect Session")});
}

// A party frame: the header by tag, the user panel only for a user of the system, and the elapsed
// time moved on by each tick the frame receives.
TEST(SessionMemberFrame, HeaderUserPanelAndElapsedTime) {
  QWidget host;
  TframeCDRSessionMember calling(1, &host), called(2, &host);
  QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(9, 1, 5));
  for (TframeCDRSessionMember* f : {&calling, &called}) f->Now = [&now] { return now; };
  host.show();
  EXPECT_FALSE(calling.isVisibleTo(&host));
  TCDRSessionMember user;
  user.Name = QStringLiteral("Anna");
  user.PartyNum = QStringLiteral("sip:anna@velm");
  user.Extension = QStringLiteral("100");
  user.DeviceName = QStringLiteral("Desk-7");
  user.IsUser = true;
  user.StartTime = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
  TCDRSessionMember outside = user;
  outside.Name.clear();
  outside.Extension.clear();
  outside.IsUser = false;
  calling.SetSessionMember(user);
  called.SetSessionMember(outside);
  const QString start = QLocale().toString(user.StartTime, QLocale::ShortFormat);
  EXPECT_TRUE(calling.isVisibleTo(&host));
  EXPECT_TRUE(calling.pnUser->isVisibleTo(&host));
  EXPECT_EQ(calling.Text(), QStringLiteral("    Calling Party: Anna\nAddress of Record: sip:anna@velm\nExtension: 100\n"
                                           "Call Made Using Device ID: Desk-7\nStart Time: %1\nElapsed Time: 0 h 1 m 5 s")
                                .arg(start));
  EXPECT_FALSE(called.pnUser->isVisibleTo(&host));
  EXPECT_EQ(called.Text(), QStringLiteral("    Called Party: sip:anna@velm\nStart Time: %1\nElapsed Time: 0 h 1 m 5 s").arg(start));
  now = now.addSecs(3600);
  qtvcl::MessageBus::Send(&calling, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(calling.lbElapsedTime->text(), QStringLiteral("Elapsed Time: 1 h 1 m 5 s"));
  calling.SetSessionMember(std::nullopt);
  EXPECT_FALSE(calling.isVisibleTo(&host));
}

// A header click sorts the sessions (number; start time, earlier first; elapsed time, shorter
// first); the party labels and Disconnect act on the session of the clicked row; a session that
// ends leaves the grid and the selection of the others stays.
TEST_F(SyslogConfigSim, SessionHeaderClicksSortAndActionsFollowTheRow) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({31, false, now - 10, "Carl", "300", "Dora", "400"});
  system->sim->queries().add_session({32, false, now - 65, "Anna", "100", "Bob", "200"});
  system->sim->queries().add_session({33, true, now - 30, "", "101", "Emergency", "911"});
  TfrmCDRSessionMonitor w;
  w.resize(700, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSessions;
  auto order = [&] {
    QStringList ids;
    for (int i = 0; i < g->DataRowCount(); ++i) ids << g->Cells(0, i).toString();
    return ids.join(QLatin1Char(' '));
  };
  EXPECT_EQ(order(), QStringLiteral("31 32 33"));  // the system's order until a header is clicked
  auto clickHeader = [&](int column) {
    grid_input::Focus(g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(column, 0).center());
    QApplication::processEvents();
  };
  struct Case {
    int column;
    const char* order;
  };
  for (const Case& c : {Case{2, "31 33 32"}, Case{1, "32 33 31"}, Case{1, "31 33 32"}, Case{0, "31 32 33"}, Case{0, "33 32 31"}}) {
    clickHeader(c.column);
    EXPECT_EQ(order(), QLatin1String(c.order)) << "column " << c.column;
  }
  clickHeader(1);  // earlier first: 32 33 31
  ASSERT_EQ(order(), QStringLiteral("32 33 31"));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);  // a refresh keeps the order
  EXPECT_EQ(order(), QStringLiteral("32 33 31"));
  grid_input::Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, SessionCell(g, 3, 2));
  EXPECT_TRUE(w.frameCalling->isVisibleTo(&w));
  EXPECT_TRUE(w.frameCalling->Text().contains(QStringLiteral("Carl"))) << w.frameCalling->Text().toStdString();
  EXPECT_TRUE(w.frameCalled->Text().contains(QStringLiteral("Dora"))) << w.frameCalled->Text().toStdString();
  // Down selects the row below: the parties follow.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, SessionCell(g, 3, 0));
  QTest::keyClick(g, Qt::Key_Down);
  EXPECT_EQ(g->Cells(0, g->DataRow()).toString(), QStringLiteral("33"));
  EXPECT_TRUE(w.frameCalled->Text().contains(QStringLiteral("Emergency"))) << w.frameCalled->Text().toStdString();
  DisconnectFromThePopUp(g, 2);
  ASSERT_TRUE(WaitUntil([&] { return !system->sim->queries().closed_sessions().empty(); }));
  EXPECT_EQ(system->sim->queries().closed_sessions(), (std::vector<std::int32_t>{31}));
  // Ctrl and a click add 32 to the selection; 31 ends: 32 and 33 stay, 32 still selected.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, SessionCell(g, 3, SessionRow(g, QStringLiteral("32"))));
  ASSERT_EQ(g->CountSelected(), 2);
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(order(), QStringLiteral("32 33"));
  std::vector<VelmGrid::TRowData> selected;
  g->GetSelectedRowsData(&selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(g->FindDataRow(selected[0]), SessionRow(g, QStringLiteral("32")));
}

// ---- hardware information and the details report --------------------------------------------

namespace {

std::vector<TBoardInfo> TwoBoards() {
  TBoardInfo a;
  a.Name = BoardTypeName(0, 9);
  a.BoardType = 0;
  a.SerialNo = QStringLiteral("SN1");
  a.Hdd = {{QStringLiteral("WDC X [left]"), QStringLiteral("1"), QStringLiteral("D1")}, {QStringLiteral("WDC X [right]"), QStringLiteral("1"), QStringLiteral("D2")}};
  TBoardInfo b = a;
  b.SerialNo = QStringLiteral("SN2");
  b.Hdd.clear();
  return {a, b};
}

}  // namespace

TEST(DetailsReport, TreeLoopAndAWellFormedFileThatXmllintAccepts) {
  EXPECT_EQ(BoardTypeName(0, 0), QStringLiteral("System Controller"));
  EXPECT_EQ(BoardTypeName(1, 3), QStringLiteral("Main Board (TDM)"));
  const std::vector<TModuleInfo> modules = {{0, QStringLiteral("Never"), {}, {}, {}},
                                            {4, QStringLiteral("PCM"), QStringLiteral("2026-01-01"), QStringLiteral("B"), QStringLiteral("M4")}};
  const auto tree = BuildAboutHardwareTree(TwoBoards(), modules, 3, 0);
  ASSERT_EQ(tree->Children.size(), 2u);
  EXPECT_EQ(tree->Children[0]->Children.size(), 4u + 2u);  // properties and two disks
  ASSERT_EQ(tree->Children[1]->Children.size(), 4u + 1u);  // the module of slot 4
  EXPECT_EQ(tree->Children[1]->Children.back()->Name, QStringLiteral("PCM (Slot 4)"));
  EXPECT_EQ(tree->Children[1]->Children.back()->Level, 2);

  EXPECT_EQ(TXmlReportHelper::GetXmlElement(QStringLiteral("   <Row LoopStart=\"Hardware\">")), QStringLiteral("Row"));
  TXmlReportHelper explicitEnd({QStringLiteral("<Row LoopStart=\"L\">"), QStringLiteral("</Row>"), QStringLiteral("<x LoopEnd=\"L\"/>"),
                                QStringLiteral("</Row>"), QStringLiteral("</Row>")});
  EXPECT_EQ(explicitEnd.GetLoopInfo(QStringLiteral("L")).EndIndex, 3);

  TVelmHardwareInfo::SetBoardList(TwoBoards());
  EXPECT_EQ(TVelmDetailsReport::ProposedFileName(TwoBoards(), QDate(2026, 12, 15)), QStringLiteral("Velm_Details_SN1-SN2_261215.xml"));
  TContactInfo c;
  c.Company = QStringLiteral("Smith & Sons <Ltd>");
  c.FirstName = QStringLiteral("Anna");
  TVelmDetailsReport report(c, modules, QStringLiteral("VELM_LARK"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("details.xml"));
  QString error;
  ASSERT_TRUE(report.Save(path, &error)) << error.toStdString();
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Smith &amp; Sons &lt;Ltd&gt;")));
  EXPECT_TRUE(text.contains(QStringLiteral("PCM (Slot 4)")));
  EXPECT_FALSE(text.contains(QStringLiteral("Never")));
  EXPECT_FALSE(text.contains(QStringLiteral("#Device#")));
  EXPECT_FALSE(text.contains(QStringLiteral("LoopStart")));
  EXPECT_EQ(text.count(QStringLiteral("WDC X [left]")), 1);

  // The hardware header's "Value" and every hardware row's value span two columns.
  QXmlStreamReader xml(text);
  std::vector<std::vector<std::pair<QString, QString>>> rows;  // per row: (MergeAcross, data) of each cell
  std::vector<int> lastColumn;                                  // per row: the last column its cells cover
  const QString ssNs = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("Row")) {
      rows.emplace_back();
      lastColumn.push_back(0);
    }
    if (xml.name() == QLatin1String("Cell") && !rows.empty()) {
      const QString merge = xml.attributes().value(ssNs, QStringLiteral("MergeAcross")).toString();
      const QString index = xml.attributes().value(ssNs, QStringLiteral("Index")).toString();
      const int first = index.isEmpty() ? lastColumn.back() + 1 : index.toInt();
      lastColumn.back() = first + merge.toInt();
      rows.back().emplace_back(merge, QString());
    }
    if (xml.name() == QLatin1String("Data") && !rows.empty() && !rows.back().empty())
      rows.back().back().second = xml.readElementText();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The hardware section's frame, band, header, rows and closing frame all end at column 6, with the
  // product at the band's right end.
  std::size_t band = 0;
  while (band < rows.size() && (rows[band].empty() || rows[band][0].second != QLatin1String("Hardware Information"))) ++band;
  ASSERT_LT(band, rows.size());
  ASSERT_GT(band, 0u);
  ASSERT_EQ(rows[band].size(), 3u);
  EXPECT_EQ(rows[band][1].second, QStringLiteral("Product:"));
  EXPECT_EQ(lastColumn[band - 1], 6) << "opening frame";
  EXPECT_EQ(lastColumn[band], 6) << "band";
  std::size_t closing = band + 1;
  while (closing < rows.size() && rows[closing].size() == 3) ++closing;
  ASSERT_LT(closing, rows.size());
  ASSERT_EQ(rows[closing].size(), 1u);
  for (std::size_t r = band; r <= closing; ++r) EXPECT_EQ(lastColumn[r], 6) << "row " << r;
  std::size_t header = 0;
  while (header < rows.size() && (rows[header].empty() || rows[header][0].second != QLatin1String("Device"))) ++header;
  ASSERT_LT(header, rows.size());
  int hardwareRows = 0;
  for (std::size_t r = header; r < rows.size() && rows[r].size() == 3; ++r, ++hardwareRows) {
    EXPECT_EQ(rows[r][1].first, QStringLiteral("1")) << "row " << r;
    EXPECT_EQ(rows[r][2].first, QStringLiteral("1")) << "row " << r << " " << rows[r][2].second.toStdString();
  }
  EXPECT_EQ(rows[header][2].second, QStringLiteral("Value"));
  EXPECT_GT(hardwareRows, 5);
}

// Disk names from the system: " [left]"/" [right]" only on a board with exactly two disks.
TEST_F(SyslogConfigSim, DetailsReportNamesTheDisksOfABoardWithTwo) {
  static char empty[] = "", vendor[] = "WDC", prod[] = "D", serial[] = "S";
  auto text = [](IPC_SC::t_board_hw_info& i) {
    for (char** f : {&i.cpu, &i.revision, &i.bogomips, &i.vendor, &i.machine, &i.board, &i.serial_number, &i.hw_revision,
                     &i.date, &i.assembly, &i.CPLD, &i.FPGA, &i.boot.version, &i.boot.build, &i.boot.date, &i.boot.host})
      *f = empty;
  };
  const std::uint32_t disks[] = {2, 1, 3};
  std::vector<std::vector<IPC_SC::t_board_hdd_info>> hdd(3);
  IPC_SC::t_board_reg_info items[3] = {};
  for (int b = 0; b < 3; ++b) {
    items[b].type = t_board_type(0);
    text(items[b].info);
    items[b].info.serial_number = serial;
    for (std::uint32_t k = 0; k < disks[b]; ++k) hdd[std::size_t(b)].push_back({vendor, prod, empty, serial});
    items[b].info.hdd.len = disks[b];
    items[b].info.hdd.val = hdd[std::size_t(b)].data();
  }
  IPC_SC::t_board_list list{};
  list.items.len = 3;
  list.items.val = items;
  system->sim->control().set_record("board_list", IPC_SC::xdr_t_board_list, list);
  TVelmHardwareInfo::NeedReload();
  const auto& boards = TVelmHardwareInfo::GetBoardList();
  ASSERT_EQ(boards.size(), 3u);
  auto names = [&](int b) {
    QStringList n;
    for (const auto& d : boards[std::size_t(b)].Hdd) n << d.Name;
    return n.join(QLatin1Char('|'));
  };
  EXPECT_EQ(names(0), QStringLiteral("WDC D [left]|WDC D [right]"));
  EXPECT_EQ(names(1), QStringLiteral("WDC D"));
  EXPECT_EQ(names(2), QStringLiteral("WDC D|WDC D|WDC D"));
  TVelmHardwareInfo::NeedReload();
}

TEST_F(SyslogConfigSim, DetailsReportFromTheSystem) {
  TVelmHardwareInfo::NeedReload();
  ASSERT_GE(TVelmHardwareInfo::GetBoardList().size(), 1u);
  TVelmDetailsReport report = TVelmDetailsReport::FromSystem();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("system.xml"));
  ASSERT_TRUE(report.Save(path, nullptr));
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0);

  // The command offers the proposed name, writes where the user chose, and a cancel writes nothing.
  QString offered;
  const QString chosen = dir.filePath(QStringLiteral("chosen.xml"));
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* f = qobject_cast<QFileDialog*>(d);
    if (!f) return int(QDialog::Rejected);
    offered = f->selectedFiles().value(0);
    f->selectFile(chosen);
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(TVelmDetailsReport::Generate(nullptr), chosen);
  EXPECT_TRUE(QFileInfo(offered).fileName().startsWith(QStringLiteral("Velm_Details_"))) << offered.toStdString();
  EXPECT_TRUE(QFileInfo(offered).fileName().endsWith(QStringLiteral(".xml")));
  EXPECT_TRUE(QFile::exists(chosen));
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_EQ(TVelmDetailsReport::Generate(nullptr), QString());
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

TEST_F(SyslogConfigSim, SystemServiceStatusesShowTheArchiveAndLdapServers) {
  system->sim->queries().set_archive_status(false, 0x0A000063, 8443, 0);
  system->sim->queries().add_ldap_server("127.0.0.239", 1, 0);  // nothing listens there
  TdlgSystemServiceStatus w;
  w.RefreshStatuses();
  EXPECT_EQ(w.edDAStatus->text(), QStringLiteral("Disconnected"));
  EXPECT_EQ(w.edDAServer->text(), QStringLiteral("10.0.0.99"));
  ASSERT_EQ(w.pvgLDAP->DataRowCount(), 1);
  EXPECT_EQ(w.pvgLDAP->Cells(0, 0).toString(), QStringLiteral("127.0.0.239:1"));
  EXPECT_TRUE(w.pvgLDAP->Cells(1, 0).toString().startsWith(QStringLiteral("Error ["))) << w.pvgLDAP->Cells(1, 0).toString().toStdString();
  // Each refresh reads the servers again: a second server appears.
  system->sim->queries().add_ldap_server("127.0.0.239", 2, 0);
  w.RefreshStatuses();
  ASSERT_EQ(w.pvgLDAP->DataRowCount(), 2);
  EXPECT_EQ(w.pvgLDAP->Cells(0, 1).toString(), QStringLiteral("127.0.0.239:2"));
}

// ---- UI-test wrappers -------------------------------------------------------------------------

namespace {

struct WrapRequest {
  explicit WrapRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

}  // namespace

TEST_F(SyslogConfigSim, WrappersDriveSessionsAndTheSummary) {
  RegisterMonitorsWrappers();
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({21, false, now - 5, "Anna", "100", "Bob", "200"});
  system->sim->queries().add_session({22, false, now - 3, "Carl", "101", "Dora", "201"});
  TfrmCDRSessionMonitor w;
  w.show();
  WrapRequest q(&w);
  ASSERT_TRUE(q.wr);
  EXPECT_EQ(q("Count")->UTCCommand(), -1);
  EXPECT_EQ(q("Count")->UTCGet(), QStringLiteral("2"));
  EXPECT_EQ(q("Nonsense")->UTCGet(), QStringLiteral("Error!!!"));
  EXPECT_EQ(q("SelectSession", QStringLiteral("0"))->UTCCommand(), 0);
  EXPECT_EQ(q("", QStringLiteral(" Members"))->UTCTableGet(), QStringLiteral("Anna, Bob"));
  EXPECT_TRUE(q("", QStringLiteral(" Session #"), QStringLiteral("22"))->UTCTableFind());
  EXPECT_EQ(q("", QStringLiteral(" Members"))->UTCTableGet(), QStringLiteral("Carl, Dora"));
  EXPECT_EQ(q("DisconnectAll")->UTCCommand(), 0);
  ASSERT_TRUE(WaitUntil([&] { return system->sim->queries().closed_sessions().size() >= 2; }));

  const QString monitor = QStringLiteral("Telephony|Calls");
  system->sim->monitor().set_monitor(monitor.toStdString(), "Calls", "Calls", {"Active"});
  InstallLibrarySystemControllerCalls();
  TSysMonConnectionClient c;
  c.UpdateVelmLocalTimeOffset();
  system->sim->monitor().set_values(monitor.toStdString(), "Active", c.VelmTimeToGMT(GetVelmTime()) - 150, std::vector<double>(60, 4.0));
  TfrmSysMonSummary s;
  WrapRequest m(&s);
  ASSERT_TRUE(m.wr);
  EXPECT_EQ(m("Other")->UTCGet(), QStringLiteral("Na Data"));
  EXPECT_TRUE(m("", QStringLiteral("Monitor"), monitor)->UTCTableFind());
  EXPECT_EQ(m("GetMonitor")->UTCGet(), monitor + QStringLiteral(": Active=4; "));
  EXPECT_EQ(m("", QStringLiteral("Nope"))->UTCTableGet(), QStringLiteral("No Data"));
  EXPECT_EQ(m("ExpandAll")->UTCCommand(), 0);
}

// The splitter between the sessions and the parties: while the left button holds it, a tick
// reads nothing; after the release the next tick reads the new call.
TEST_F(SyslogConfigSim, SessionTicksWaitWhileTheSplitterIsHeld) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({61, false, now - 40, "Anna", "100", "Bob", "200"});
  TfrmCDRSessionMonitor w;
  w.resize(640, 360);
  w.show();
  ASSERT_TRUE(WaitUntil([&] { return w.pvgSessions->DataRowCount() == 1; }));
  QWidget* handle = w.splSessions->handle(1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(w.splSessions->widget(0), w.pvgSessions);
  system->sim->queries().add_session({62, false, now - 20, "Carl", "101", "Dora", "201"});
  QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.pvgSessions->DataRowCount(), 1);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
  // A press elsewhere does not hold the ticks.
  QTest::mousePress(w.pvgSessions->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  QTest::mouseRelease(w.pvgSessions->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(w.pvgSessions->DataRowCount(), 2);
}

// What the screen shows of a widget (the window's backing store, not a fresh rendering).
QImage OnScreen(QWidget* w) {
  QApplication::processEvents();
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return QGuiApplication::primaryScreen()->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

// Each tick repaints the sessions, so the elapsed times on screen advance while the list stays
// the same.
TEST_F(SyslogConfigSim, SessionElapsedTimesAdvanceOnScreenWithEachTick) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({71, false, now - 40, "Anna", "100", "Bob", "200"});
  TfrmCDRSessionMonitor w;
  QDateTime clock = QDateTime::currentDateTime();
  w.Now = [&clock] { return clock; };
  w.resize(640, 360);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSessions;
  ASSERT_EQ(g->DataRowCount(), 1);
  const QRect cell = g->CellRect(2, g->DataRowToGridRow(0));
  const QImage before = OnScreen(g->viewport()).copy(cell);
  EXPECT_EQ(OnScreen(g->viewport()).copy(cell), before);
  clock = clock.addSecs(7);
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_NE(OnScreen(g->viewport()).copy(cell), before);
}

// Rows selected with the mouse stay selected when a notification refills the list, so that
// Disconnect acts on what the administrator chose.
TEST_F(SyslogConfigSim, SelectedSessionsStaySelectedAcrossARefill) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  system->sim->queries().add_session({51, false, now - 40, "Anna", "100", "Bob", "200"});
  system->sim->queries().add_session({52, false, now - 30, "Carl", "101", "Dora", "201"});
  system->sim->queries().add_session({53, false, now - 20, "Eve", "102", "Fred", "202"});
  TfrmCDRSessionMonitor w;
  w.resize(700, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSessions;
  ASSERT_EQ(g->DataRowCount(), 3);
  auto click = [&](int row, Qt::KeyboardModifiers mods) {
    grid_input::Focus(g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, SessionCell(g, 3, row));
  };
  click(0, {});
  click(2, Qt::ControlModifier);
  auto selectedIds = [&] {
    QStringList ids;
    for (int i = 0; i < g->DataRowCount(); ++i)
      if (g->Selected(0, i)) ids << g->Cells(0, i).toString();
    return ids.join(QLatin1Char(' '));
  };
  ASSERT_EQ(selectedIds(), QStringLiteral("51 53"));
  system->sim->queries().add_session({54, false, now - 5, "Gus", "103", "Hal", "203"});
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(g->DataRowCount(), 4);
  EXPECT_EQ(selectedIds(), QStringLiteral("51 53"));
  EXPECT_EQ(g->Cells(0, g->DataRow()).toString(), QStringLiteral("53"));
  DisconnectFromThePopUp(g, 2);  // on a selected row: the selection stays
  ASSERT_TRUE(WaitUntil([&] { return system->sim->queries().closed_sessions().size() >= 2; }));
  EXPECT_EQ(system->sim->queries().closed_sessions(), (std::vector<std::int32_t>{51, 53}));
}

// "GetMonitor" reads the rows that follow the current one on screen: the sensors of an expanded
// monitor, none of a collapsed one, and it stops at the grid's last row.
TEST_F(SyslogConfigSim, TheSummaryReadsVisibleRowsAndKeepsItsColumnWidths) {
  RegisterMonitorsWrappers();
  Sim_Monitor& mon = system->sim->monitor();
  mon.set_monitor("Alpha|One", "One", "One", {"Load", "Fan"});
  mon.set_monitor("Beta|Two", "Two", "Two", {"Temp"});
  InstallLibrarySystemControllerCalls();
  TSysMonConnectionClient c;
  c.UpdateVelmLocalTimeOffset();
  const std::uint32_t start = c.VelmTimeToGMT(GetVelmTime()) - 150;
  mon.set_values("Alpha|One", "Load", start, std::vector<double>(60, 5.0));
  mon.set_values("Alpha|One", "Fan", start, std::vector<double>(60, 2.0));
  mon.set_values("Beta|Two", "Temp", start, std::vector<double>(60, 40.0));
  SysMonSumExpandList().clear();
  int widened = 0;
  QRect placed;
  {
    TfrmSysMonSummary s;
    s.resize(500, 400);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    VelmGrid::TVedavoGrid* g = s.pvgSysMonSum;
    ASSERT_EQ(g->DataRowCount(), 5);  // two monitors with their sensors
    WrapRequest m(&s);
    ASSERT_TRUE(m("", QStringLiteral("Monitor"), QStringLiteral("Alpha|One"))->UTCTableFind());
    EXPECT_EQ(m("GetMonitor")->UTCGet(), QStringLiteral("Alpha|One: Load=5; Fan=2; "));
    ASSERT_TRUE(m("", QStringLiteral("Monitor"), QStringLiteral("Beta|Two"))->UTCTableFind());
    EXPECT_EQ(m("GetMonitor")->UTCGet(), QStringLiteral("Beta|Two: Temp=40; "));  // the last row ends it
    // Written through the mediator, which keeps what the system reported.
    ASSERT_TRUE(m("", QStringLiteral("Name"), QStringLiteral("Temp"))->UTCTableFind());
    EXPECT_TRUE(m("", QStringLiteral("Value"), QStringLiteral("99"))->UTCTableSet());
    EXPECT_EQ(m("", QStringLiteral("Value"))->UTCTableGet(), QStringLiteral("40"));
    // The monitor's own button on a silver cell: a minus while expanded, a plus once collapsed.
    g->viewport()->repaint();
    const int top = g->CellRect(0, g->DataRowToGridRow(0)).top();
    const int left = g->GetRow(0)->ExpandButtonLeft;
    const QColor text = g->palette().color(QPalette::WindowText);
    const QColor window = g->palette().color(QPalette::Window);
    auto pixel = [&](int x, int y) { return g->viewport()->grab().toImage().pixelColor(x, y); };
    // The box's upper edge, one pixel below the top of the button's silver cell.
    int boxTop = -1;
    for (int y = top; y < top + 16 && boxTop < 0; ++y)
      if (pixel(left + 5, y) == text) boxTop = y;
    ASSERT_GT(boxTop, top);
    EXPECT_EQ(pixel(left + 5, boxTop - 1), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(pixel(left + 5, boxTop + 5), text);    // the minus
    EXPECT_EQ(pixel(left + 5, boxTop + 3), window);  // no plus
    // Collapsed with the mouse on its button: its sensors are no longer rows that follow it.
    const QPoint button(left + 5, g->CellRect(0, g->DataRowToGridRow(0)).center().y());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, button);
    ASSERT_FALSE(g->GetRow(0)->Expanded());
    ASSERT_EQ(g->DataRowCount(), 3);
    EXPECT_EQ(pixel(left + 5, boxTop + 3), text);  // the plus
    ASSERT_TRUE(m("", QStringLiteral("Monitor"), QStringLiteral("Alpha|One"))->UTCTableFind());
    EXPECT_EQ(m("GetMonitor")->UTCGet(), QStringLiteral("Alpha|One: "));
    // A sensor row names no monitor.
    ASSERT_TRUE(m("", QStringLiteral("Name"), QStringLiteral("Temp"))->UTCTableFind());
    EXPECT_EQ(m("GetMonitor")->UTCGet(), QStringLiteral(": "));

    // The first column widened by dragging its header border.
    VelmGrid::TVedavoGridColumn* first = g->Columns()->FindByTag(0);
    const int before = first->Width();
    const QRect header = g->CellRect(0, 0);
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(g->viewport(), border + QPoint(20, 0));
    QTest::mouseMove(g->viewport(), border + QPoint(40, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    widened = first->Width();
    ASSERT_GT(widened, before + 20);
    s.setGeometry(QRect(120, 90, 520, 380));
    QCoreApplication::processEvents();
    placed = s.geometry();
    s.close();
  }
  TfrmSysMonSummary again;
  EXPECT_EQ(again.pos(), placed.topLeft());
  EXPECT_EQ(again.size(), placed.size());
  EXPECT_EQ(again.pvgSysMonSum->Columns()->FindByTag(0)->Width(), widened);
  ASSERT_GT(again.pvgSysMonSum->DataRowCount(), 0);
  EXPECT_FALSE(again.pvgSysMonSum->GetRow(0)->Expanded());  // the collapsed monitor stays collapsed
}

TEST_F(SyslogConfigSim, TheSyslogConfigurationWrapperSetsAppliesAndAnswersItsPages) {
  RegisterMonitorsWrappers();
  TfrmSyslogConfig w;
  w.show();
  WrapRequest q(&w);
  ASSERT_TRUE(q.wr);
  EXPECT_EQ(q("Apply")->UTCCommand(), 0) << "nothing to apply still answers 0";
  for (const auto& [page, index] : {std::pair{"Events", 1}, {"Display", 2}, {"Configure", 0}}) {
    EXPECT_EQ(q(page)->UTCCommand(), 0) << page;
    EXPECT_EQ(w.pcSyslog->currentIndex(), index) << page;
  }
  const struct {
    const char* field;
    const char* value;
    bool answer;
  } sets[] = {
      {"IP", "10.1.2.3", true},       {"Port", "1514", true},          {"LogEvents", "Warning", true},
      {"Facility", "Local 3", true},  {"SummarizeMessages", "True", true}, {"EveryMinutes", "7", true},
      {"Unknown", "x", false},
  };
  // A text that is no level becomes the box's text, no level chosen; the box still shows it.
  EXPECT_TRUE(q("LogEvents", QStringLiteral("Noisy"))->UTCSet());
  EXPECT_EQ(w.cbSyslogEventLevels->currentIndex(), -1);
  EXPECT_EQ(w.cbSyslogEventLevels->placeholderText(), QStringLiteral("Noisy"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  for (const auto& c : sets) EXPECT_EQ(q(c.field, QLatin1String(c.value))->UTCSet(), c.answer) << c.field << "=" << c.value;
  EXPECT_EQ(w.cbSyslogEventLevels->currentText(), QStringLiteral("Warning"));
  EXPECT_EQ(w.cbSyslogEventLevels->currentIndex(), 3);
  EXPECT_TRUE(w.chbSummarizeMessages->isChecked());
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  const auto* s = KDB_Settings::SettingsModule().syslog();
  ASSERT_TRUE(s);
  EXPECT_EQ(SyslogIPText(s->receiver->IP), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(s->receiver->Port, 1514);
  EXPECT_EQ(s->receiver->Facility, 3);
  EXPECT_FALSE(w.btnApply->isEnabled());
  // A value the control already holds still runs its change handler once more.
  for (const auto& [field, value] : {std::pair{"Port", "1514"}, {"IP", "10.1.2.3"}, {"LogEvents", "Warning"}, {"Facility", "Local 3"}}) {
    ASSERT_FALSE(w.btnApply->isEnabled()) << field;
    EXPECT_TRUE(q(field, QLatin1String(value))->UTCSet()) << field;
    EXPECT_TRUE(w.btnApply->isEnabled()) << field << " re-ran no change handler";
    w.SetSettingsChanged(false);
  }
  // The summary box is set while disabled too; the sound box is not.
  w.chbSummarizeMessages->setEnabled(false);
  EXPECT_TRUE(q("SummarizeMessages", QStringLiteral("false"))->UTCSet());
  EXPECT_FALSE(w.chbSummarizeMessages->isChecked());
  w.chbPlaySound->setEnabled(false);
  const bool sound = w.chbPlaySound->isChecked();
  EXPECT_FALSE(q("PlaySound", sound ? QStringLiteral("False") : QStringLiteral("True"))->UTCSet());
  EXPECT_EQ(w.chbPlaySound->isChecked(), sound);
}

// Opened at the size they are given before any placement is stored, the client, session and
// summary windows show every column of their grid whole, with a list long enough for the
// vertical bar.
TEST_F(SyslogConfigSim, MonitorWindowsOpenWithEveryColumnInView) {
  const std::int32_t now = std::int32_t(QDateTime::currentSecsSinceEpoch());
  for (std::uint32_t i = 0; i < 30; ++i) {
    system->sim->queries().add_client({"anna", "CSTA Gateway", "7.1", "Linux", 0x0A000020 + i, 5222, 1, 0, -1, now - 600});
    system->sim->queries().add_session({std::int32_t(100 + i), false, now - 65, "Anna", "100", "Bob", "200"});
  }
  const QString monitor = QStringLiteral("Telephony|Calls");
  system->sim->monitor().set_monitor(monitor.toStdString(), "Calls", "Calls", {"Active"});
  InstallLibrarySystemControllerCalls();
  TSysMonConnectionClient sysmon;
  sysmon.UpdateVelmLocalTimeOffset();
  system->sim->monitor().set_values(monitor.toStdString(), "Active", sysmon.VelmTimeToGMT(GetVelmTime()) - 150,
                                    std::vector<double>(60, 4.0));
  const auto allInView = [](QWidget& w, VelmGrid::TVedavoGrid* g) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    EXPECT_GT(g->DataRowCount(), 0) << w.objectName().toStdString();
    QStringList cut;
    for (VelmGrid::TVedavoGridColumn* c : g->Columns()->Visible()) {
      const QRect r = g->CellRect(c->VisibleIndex(), 0);
      if (r.width() < c->Width() || r.right() >= g->viewport()->width()) cut << c->HeaderCaption();
    }
    return cut.join(QStringLiteral(", ")).toStdString();
  };
  {
    TdlgClientMonitor c;
    EXPECT_EQ(allInView(c, c.pvgClients), "");
  }
  {
    TfrmCDRSessionMonitor s;
    EXPECT_EQ(allInView(s, s.pvgSessions), "");
  }
  {
    TfrmSysMonSummary m;
    EXPECT_EQ(allInView(m, m.pvgSysMonSum), "");
  }
}

TEST_F(SyslogConfigSim, PicturesOfSessionsClientsAndServices) {
  // Times move with the clock: the pictures show fixed ones.
  const std::int32_t nineAm = std::int32_t(LocalTimeToUnix(QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
  system->sim->queries().add_session({31, false, nineAm, "Anna", "100", "Bob", "200"});
  system->sim->queries().add_session({32, true, nineAm + 35, "", "101", "Emergency", "911"});
  TfrmCDRSessionMonitor w;
  w.Now = [&w] { return w.List().Sessions.empty() ? QDateTime::currentDateTime() : w.List().Sessions[0].StartTime.addSecs(65); };
  w.resize(640, 360);
  w.show();
  ASSERT_EQ(w.pvgSessions->DataRowCount(), 2);
  EXPECT_EQ(w.pvgSessions->Cells(2, 0).toString(), QStringLiteral("0 h 1 m 5 s"));
  ASSERT_EQ(w.frameCalling->Text(), QStringLiteral("    Calling Party: Anna\nStart Time: %1\nElapsed Time: 0 h 1 m 5 s")
                                        .arg(QLocale().toString(w.List().Sessions[0].StartTime, QLocale::ShortFormat)));
  EXPECT_TRUE(w.frameCalled->Text().startsWith(QStringLiteral("    Called Party: Bob\n")));
  for (TframeCDRSessionMember* f : {w.frameCalling, w.frameCalled})
    f->lbStartTime->setText(QStringLiteral("Start Time: 12/15/26 9:00 AM"));  // the locale's spaces vary
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("CDRSessionMonitor"));

  // Times move with the clock: the picture shows fixed ones.
  const QDateTime nine(QDate(2026, 12, 15), QTime(9, 0));
  system->sim->queries().add_client({"anna", "Direre", "7.1", "Linux", 0x0A000020, 5222, 1, 0, -1, LocalTimeToUnix(nine)});
  TdlgClientMonitor c;
  c.Now = [nine] { return nine.addSecs(307); };
  c.resize(c.width(), 200);  // as wide as it opens: every column
  c.show();
  ASSERT_EQ(c.pvgClients->Cells(6, 0).toString(), QStringLiteral("00:05:07"));
  screenpicture::Settle(100);
  screenpicture::Compare(c.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("ClientMonitor"));

  system->sim->queries().set_archive_status(true, 0x0A000063, 8443, 1700000000);
  TdlgSystemServiceStatus s;
  s.resize(460, 220);
  s.show();
  s.edDATime->setText(QStringLiteral("11/14/23 10:13 PM (Local PC Time)"));
  screenpicture::Settle(100);
  screenpicture::Compare(s.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("SystemServiceStatus"));
}
