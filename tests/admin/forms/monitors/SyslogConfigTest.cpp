// "Syslog Configuration" against velmsim (127.0.0.239): levels stored by their severity, the
// sound checks, the defaults dialog, discarding back to the log server's severities, a picture.
#include <gtest/gtest.h>

#include "SyslogConfig.h"

#include "GlobalSettings.h"
#include "core/Login.h"

#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "ScreenPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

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
  EXPECT_FALSE(w.btApply->isEnabled());
  w.ipedSyslogIP->setText(QStringLiteral("10.20.30.40"));
  w.cbSyslogEventLevels->setCurrentIndex(SyslogLevelItems().indexOf(QStringLiteral("Emergency")));
  w.seSysLogPort->setValue(1514);
  w.cbFacility->setCurrentIndex(5);
  EXPECT_TRUE(w.btApply->isEnabled());
  EXPECT_EQ(w.btClose->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.Apply());
  const auto* s = KDB_Settings::SettingsModule().syslog();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->receiver->Send_Level, 0);
  EXPECT_EQ(s->receiver->Port, 1514);
  EXPECT_EQ(s->receiver->Facility, 5);
  EXPECT_EQ(SyslogIPText(s->receiver->IP), QStringLiteral("10.20.30.40"));
  EXPECT_EQ(w.btClose->text(), QStringLiteral("&Close"));

  w.cbSyslogEventLevels->setCurrentIndex(0);  // Debug
  w.ipedSyslogIP->setText(QStringLiteral("10.20.30"));
  EXPECT_FALSE(w.Apply());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Invalid External Syslog Server IP")));
  EXPECT_EQ(KDB_Settings::SettingsModule().syslog()->receiver->Send_Level, 0);
  w.ipedSyslogIP->setText(QStringLiteral("10.20.30.41"));
  ASSERT_TRUE(w.Apply());
  EXPECT_EQ(KDB_Settings::SettingsModule().syslog()->receiver->Send_Level, 7);
}

TEST_F(SyslogConfigSim, SeveritiesGoToTheLogServerAndADiscardReloadsThem) {
  TfrmSyslogConfig w;
  QTreeWidget* grid = nullptr;
  for (QTreeWidget* g : w.EventGrids)
    if (g->topLevelItemCount() > 0) grid = g;
  ASSERT_TRUE(grid);
  const int group = int(std::find(w.EventGrids.begin(), w.EventGrids.end(), grid) - w.EventGrids.begin());
  const std::int32_t id = grid->topLevelItem(0)->data(0, Qt::UserRole).toInt();
  const int before = w.Events().EventsByID(id)->Severity;
  const int changed = (before + 3) % 8;
  w.SetEventSeverity(group, 0, changed);
  EXPECT_TRUE(w.SettingsChanged());
  w.CloseCancelClick();  // discard: back to the server's list
  EXPECT_FALSE(w.SettingsChanged());
  EXPECT_EQ(w.Events().EventsByID(id)->Severity, before);

  w.SetEventSeverity(group, 0, changed);
  w.ipedSyslogIP->setText(QStringLiteral("10.0.0.9"));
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

TEST_F(SyslogConfigSim, Picture) {
  TfrmSyslogConfig w;
  // The settings module outlives a test's system: the picture sets what it shows.
  w.ipedSyslogIP->setText(QStringLiteral("192.168.10.20"));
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
