// The system monitor client and chart window: sample conversion, the points of a line, the
// value-axis range, and the window against velmsim (127.0.0.236).
#include <gtest/gtest.h>

#include "ServedAfterLogout.h"
#include "SysMonConnection.h"
#include "SysmonSeries.h"
#include "SysmonView.h"
#include "ClustHardwareMonitor.h"
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QTest>
#include "IPC_SystemTypes.h"
#include "platform/Platform.h"
#include "common/AdminGlyphs.h"
#include "SysMonSummary.h"
#include "IPC_SysMon_Stat_Interfaces.h"

#include "IPC_SysMon_Stat.h"
#include "common/VelmIni.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include "sim/Sim_Fixture.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Server.h"
#include "core/ConnectionLost.h"
#include "sim/Sim_Traffic.h"
#include "core/MainForm.h"
#include "core/SysMonClient.h"
#include "sim/Sim_Slaves.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "ScreenPicture.h"
#include "PopUpMenu.h"
#include "GridInput.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSortedGrid.h"
#include "AssertReports.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QMouseEvent>
#include <QFile>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <limits>
#include <memory>

namespace {

::testing::Environment* const sysmon_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

t_sensor_data Sample(std::initializer_list<unsigned char> bytes) {
  t_sensor_data d{};
  unsigned char b[8] = {};
  std::size_t i = 0;
  for (unsigned char c : bytes) b[i++] = c;
  std::memcpy(&d.val, b, 8);
  return d;
}

QDateTime At(qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC); }

}  // namespace

// ---- samples and texts ----------------------------------------------------------------------

TEST(SysmonSamples, NullPatternNaNAndInfinity) {
  const struct {
    t_sensor_data data;
    bool isNull;
    const char* text;
  } cases[] = {
      {Sample({1, 0, 0, 0, 0, 0, 0, 0}), true, "No data"},
      {t_sensor_data{std::numeric_limits<double>::quiet_NaN(), true}, false, "0"},
      {t_sensor_data{std::numeric_limits<double>::infinity(), true}, false, "0"},
      {t_sensor_data{0.0, false}, false, "0"},  // valid is not looked at
      {t_sensor_data{123456.0, true}, false, "1.2346e+05"},
      {t_sensor_data{3.5, true}, false, "3.5"},
  };
  for (const auto& c : cases) {
    const TSensorDataEx v = SensorDataToSensorDataEx(c.data);
    EXPECT_EQ(v.IsNull, c.isNull) << c.text;
    EXPECT_EQ(SensorDataExToStr(v), QString::fromLatin1(c.text));
  }
  // Its neighbour is a (denormal) number.
  const TSensorDataEx denormal = SensorDataToSensorDataEx(Sample({1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(denormal.IsNull);
  EXPECT_GT(denormal.Value, 0.0);
  EXPECT_NE(SensorDataExToStr(denormal), QStringLiteral("No data"));
}

TEST(SysmonSamples, NamesPathsAndTimeOffset) {
  EXPECT_EQ(ExtractSysMonName(QStringLiteral("A|B|C")), QStringLiteral("C"));
  EXPECT_EQ(ExtractSysMonPath(QStringLiteral("A|B|C")), QStringLiteral("A|B|"));
  EXPECT_EQ(ExcludeTrailingSysMonNameDelim(QStringLiteral("A||")), QStringLiteral("A|"));
  EXPECT_TRUE(IsSysMonNameDelim(QStringLiteral("A|"), 2));
  EXPECT_FALSE(IsSysMonNameDelim(QStringLiteral("A|"), 3));
  TSysMonConnectionClient c;
  c.SetVelmLocalTimeOffset(3600);
  EXPECT_EQ(c.GMTToVelmTime(0), QDateTime(QDate(1970, 1, 1), QTime(1, 0), Qt::UTC));
  EXPECT_EQ(c.VelmTimeToGMT(c.GMTToVelmTime(0)), 0u);
}

// ---- the points of a line -------------------------------------------------------------------

TEST(SysmonSeries, PointsBeforeTheFirstSampleAreGapsAndNullsRepeatTheLastValue) {
  TSysMonDataList list;
  list.start_time = At(1000);
  list.last_index = At(1030);
  list.data_list = {{5.0, false}, NullSensorData(), {7.0, false}, {8.0, false}};
  TSysMonSeriesData s;
  ASSERT_TRUE(s.AddRange(list, At(975), 10, 360));
  // The grid point at or before the start is 970: 970, 980, 990 are gaps, then 1000..1030.
  ASSERT_EQ(s.Points.size(), 7u);
  EXPECT_EQ(s.Points.front().X, At(970));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.Points[std::size_t(i)].Gap) << i;
  EXPECT_FALSE(s.Points[3].Gap);
  EXPECT_TRUE(s.Points[4].Gap);
  EXPECT_DOUBLE_EQ(s.Points[4].Y, 5.0);  // drawn invisibly at the last real value
  EXPECT_DOUBLE_EQ(s.Points[6].Y, 8.0);
  TSysMonSeriesData empty;
  EXPECT_FALSE(empty.AddRange(TSysMonDataList{}, At(0), 10, 360));
}

// Every grid point of a range is traced against the list's first sample time.
TEST(SysmonSeries, RangePointsAreTraced) {
  TSysMonDataList list;
  list.start_time = At(1000);
  list.last_index = At(1010);
  list.data_list = {{5.0, false}, {6.0, false}};
  velm::platform::Debug_Output_Capture trace;
  TSysMonSeriesData s;
  ASSERT_TRUE(s.AddRange(list, At(995), 10, 360));
  const std::string start = SysMonTraceTime(At(1000)).toStdString();
  for (const qint64 t : {990, 1000, 1010})
    EXPECT_TRUE(trace.contains("Check point " + SysMonTraceTime(At(t)).toStdString() + " against " + start + "\n"))
        << t << "\n" << trace.text();
  EXPECT_FALSE(trace.contains("Check point " + SysMonTraceTime(At(1020)).toStdString()));
}

TEST(SysmonSeries, ALineNeverHoldsMoreThanThePeriodsPointCount) {
  for (const int period : {1, 7}) {
    const int cap = SysMonPeriodRecs[period].PointCount;
    TSysMonSeriesData s;
    for (int i = 0; i < cap + 50; ++i) s.AddPoint({double(i), false}, At(i * 10), cap);
    EXPECT_EQ(int(s.Points.size()), cap);
    EXPECT_DOUBLE_EQ(s.Points.front().Y, 50.0);
  }
  EXPECT_EQ(SysMonPeriodRecs[1].PointCount, 360);
  EXPECT_EQ(SysMonPeriodRecs[7].PointCount, 365);
}

TEST(SysmonSeries, StaleSamplesTurnIntoGapsUnlessStrict) {
  const struct {
    qint64 behind;
    bool strict;
    bool isNull;
  } cases[] = {{0, false, false}, {19, false, false}, {20, false, true}, {500, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(SysMonStaleAsNull({4.0, false}, At(1000), At(1000 - c.behind), 10, c.strict).IsNull, c.isNull)
        << c.behind << " " << c.strict;
}

TEST(SysmonSeries, ValueAxisAndTimeAxisByPeriod) {
  TSysMonSeriesData a, b;
  a.AddPoint({-2.0, false}, At(0), 10);
  b.AddPoint({7.0, false}, At(0), 10);
  EXPECT_EQ(SysMonValueAxisRange({&a, &b}), (std::pair<double, double>{-2.0, 7.0}));
  TSysMonSeriesData z;
  z.AddPoint({0.01, false}, At(0), 10);
  EXPECT_EQ(SysMonValueAxisRange({&z}), (std::pair<double, double>{0.0, 0.1}));
  // Bars stack: each stands on those before it at the same time; a gap adds nothing; the axis
  // reaches the highest total.
  TSysMonSeriesData c, d;
  c.AddPoint({3.0, false}, At(0), 10);
  c.AddPoint({2.0, false}, At(10), 10);
  d.AddPoint({4.0, false}, At(0), 10);
  d.AddPoint({0.0, true}, At(10), 10);
  TSysMonSeriesData e;
  e.AddPoint({1.0, false}, At(10), 10);
  const auto bars = SysMonStackedBars({&c, &d, &e});
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[1][0].Base, 3.0);
  EXPECT_EQ(bars[1][0].Top, 7.0);
  EXPECT_EQ(bars[2][0].Base, 2.0);  // on c's 2.0 at 10 s, d's gap between
  EXPECT_EQ(bars[2][0].Top, 3.0);
  EXPECT_EQ(SysMonValueAxisRange({&c, &d, &e}, true), (std::pair<double, double>{0.0, 7.0}));
  EXPECT_EQ(SysMonValueAxisRange({&c, &d, &e}), (std::pair<double, double>{0.0, 4.0}));
  const QString lt = QStringLiteral("HH:mm:ss");
  EXPECT_EQ(SysMonBottomAxis(smpiOneHour, false, lt).Format, lt);
  EXPECT_EQ(SysMonBottomAxis(smpiWeek, false, lt).Format, QStringLiteral("ddd"));
  EXPECT_EQ(SysMonBottomAxis(smpiWeek, false, lt).IncrementSeconds, 86400);
  EXPECT_EQ(SysMonBottomAxis(smpiQuarter, false, lt).MinorTicks, 3);
  EXPECT_EQ(SysMonBottomAxis(smpiYear, true, lt).Format, QStringLiteral("MMM dd, ") + lt);
  EXPECT_EQ(SysMonCurrentValueTime(At(1000)), At(980));
  EXPECT_EQ(SysMonPenStyleIndex(8), 5);
  EXPECT_EQ(SysMonPenStyleIndex(6), -1);
}

TEST(SysmonSeries, TimeLabelsAndValueTexts) {
  const QDateTime from = At(1800000000 + 3600);  // 03:00 on a day
  const QDateTime week = from.addDays(7);
  const auto days = SysMonTimeLabels(from, week, 86400, 6);
  // Midnights only, at most six labels: every second day.
  ASSERT_FALSE(days.empty());
  EXPECT_LE(days.size(), 7u);
  for (const QDateTime& d : days) EXPECT_EQ(d.toSecsSinceEpoch() % (2 * 86400), 0) << d.toString().toStdString();
  EXPECT_GE(days.front(), from);
  const auto even = SysMonTimeLabels(from, from.addSecs(3600), 0, 6);
  ASSERT_EQ(even.size(), 7u);
  EXPECT_EQ(even[1], from.addSecs(600));
  EXPECT_TRUE(SysMonTimeLabels(from, from, 0, 6).empty());
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(SysMonValueText(1234.5), QStringLiteral("1,234.5"));
  EXPECT_EQ(SysMonValueText(2.0), QStringLiteral("2"));
  EXPECT_EQ(SysMonValueText(0.126), QStringLiteral("0.13"));
  EXPECT_EQ(SysMonValueText(-10), QStringLiteral("-10"));
  const struct {
    double v;
    const char* text;
  } axis[] = {{1234567.0, "1,234,567"}, {0.125, "0.125"}, {2.0, "2"}, {0.0, "0"},
              {-2500.5, "-2,500.5"}, {0.1 * 3, "0.3"}, {1e-11, "0.00000000001"}, {12345678901.0, "12,345,678,901"}};
  for (const auto& c : axis) EXPECT_EQ(SysMonAxisValueText(c.v), QLatin1String(c.text)) << c.v;
  QLocale::setDefault(saved);
}

TEST(SysmonSeries, ValueAxisLabelsAreRoundValues) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    double lo, hi;
    const char* labels;
  } cases[] = {
      {0.0, 174.999, "0 50 100 150"},
      {0.0, 0.1, "0 0.02 0.04 0.06 0.08 0.1"},
      {-2.0, 7.0, "-2 0 2 4 6"},
      {0.0, 100.0, "0 20 40 60 80 100"},
      {0.0, 1234567.0, "0 500,000 1,000,000"},
      {0.3, 0.7, "0.3 0.4 0.5 0.6 0.7"},
      {5.0, 5.0, "5"},
  };
  for (const auto& c : cases) {
    QStringList got;
    for (const double v : SysMonValueAxisTicks(c.lo, c.hi)) got << SysMonAxisValueText(v);
    EXPECT_EQ(got.join(QLatin1Char(' ')), QLatin1String(c.labels)) << c.lo << " " << c.hi;
  }
  QLocale::setDefault(saved);
}

TEST(SysmonSeries, PrintedChartFillsThePageWidthOrItsHeight) {
  struct Case {
    QRect page;
    QSize chart;
    QRect want;
  } cases[] = {
      {QRect(0, 0, 1000, 800), QSize(500, 200), QRect(0, 0, 1000, 400)},   // full width
      {QRect(0, 0, 1000, 400), QSize(500, 400), QRect(0, 0, 500, 400)},    // too tall: full height
      {QRect(10, 20, 600, 300), QSize(600, 300), QRect(10, 20, 600, 300)},  // exact, offset kept
      {QRect(0, 0, 1000, 800), QSize(0, 200), QRect(0, 0, 0, 0)},          // nothing to print
  };
  for (const Case& c : cases) EXPECT_EQ(SysMonPrintRect(c.page, c.chart), c.want) << c.chart.width();
}

// ---- against velmsim ------------------------------------------------------------------------

namespace {

constexpr const char* kPassword = "Sysmon-Test-Pw1";
const QString kMonitor = QStringLiteral("Telephony|Calls");

class SysmonSim : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(236u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls", {"Active", "Failed"});
    InstallLibrarySystemControllerCalls();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.236"), QStringLiteral("admin"), QLatin1String(kPassword)));
    QFile::remove(FullIniFileName());
  }
  void TearDown() override { disconnect_from_velm(); }

  // Values every 10 s for the hour before end (system time, which is UTC here).
  void FillHour(const QDateTime& end) {
    const std::uint32_t start = std::uint32_t(end.toSecsSinceEpoch() - 3600);
    std::vector<double> active, failed;
    for (int i = 0; i <= 360; ++i) {
      active.push_back(10.0 + (i % 30));
      failed.push_back(i % 7 == 0 ? 2.0 : 0.0);
    }
    system->sim->monitor().set_values(kMonitor.toStdString(), "Active", start, active);
    system->sim->monitor().set_values(kMonitor.toStdString(), "Failed", start, failed);
  }
  std::unique_ptr<Sim_Fixture> system;
};

}  // namespace

// The monitors velmsim's traffic (the demonstration's) keeps are reached from the main window's
// View menu: the path submenus show only while "System Monitors" itself has an entry.
TEST_F(SysmonSim, TheTrafficsMonitorsAreReachedFromTheViewMenu) {
  Sim_Traffic traffic(*system->sim);
  traffic.step(std::uint32_t(QDateTime::currentSecsSinceEpoch()));
  TSysMonConnectionClient client;
  SetSysMonClient(&client);
  {
    TMainForm form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SysmonRetrievalPending(); }, 10000));
    EXPECT_TRUE(form.Action(QStringLiteral("aSystemMonitors"))->isVisible());
    EXPECT_FALSE(form.SysMonitorsMenu()->actions().isEmpty());
    const QMenu* view = qobject_cast<const QMenu*>(form.SysMonitorsMenu()->parentWidget());
    ASSERT_NE(view, nullptr);
    const QAction* telephony = nullptr;
    for (const QAction* a : view->actions())
      if (a->menu() && a->text() == QLatin1String("Telephony")) telephony = a;
    ASSERT_NE(telephony, nullptr);
    EXPECT_TRUE(telephony->isVisible());
    ASSERT_FALSE(telephony->menu()->actions().isEmpty());
    EXPECT_EQ(telephony->menu()->actions().first()->text(), QStringLiteral("Calls"));
  }
  SetSysMonClient(nullptr);
}

TEST_F(SysmonSim, ClientListsAvailableMonitorsAndReadsValues) {
  TSysMonConnectionClient c;
  c.RefreshMonitors();
  const int i = c.IndexOf(kMonitor.toLower());
  ASSERT_GE(i, 0);
  const TSysMonMonitor m = c.MonitorList()[i];
  EXPECT_EQ(m.Description, QStringLiteral("Calls in progress"));
  EXPECT_EQ(m.UnitName, QStringLiteral("Calls"));
  EXPECT_TRUE(m.Visible());
  c.LoadSensors(kMonitor);
  EXPECT_EQ(c.Sensors(), (QStringList{QStringLiteral("Active"), QStringLiteral("Failed")}));
  EXPECT_EQ(c.GetSensorNameDef(5, QStringLiteral("x")), QStringLiteral("x"));

  const QDateTime end = At(1800003600);
  FillHour(end);
  const TSysMonDataList l = c.GetValues(0, kMonitor, 1, end.addSecs(-600), end);
  ASSERT_EQ(l.data_list.size(), 11u);
  EXPECT_EQ(l.start_time, end.addSecs(-600));
  EXPECT_EQ(l.last_index, end);
  EXPECT_FALSE(l.data_list[0].IsNull);
  // One point: the sample of the step holding it, and its time.
  QDateTime t = end.addSecs(-35);
  const TSensorDataEx v = c.GetValueAt(0, kMonitor, 0, t);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(t, end.addSecs(-40));  // the sample's own time
  QDateTime later = end.addSecs(3600);
  EXPECT_TRUE(c.GetValueAt(0, kMonitor, 0, later).IsNull);  // no sample: null, time kept
  EXPECT_EQ(later, end.addSecs(3600));
}

// The system answers a value request with two samples: the hook answers for it.
bool two_samples_hook(XRPC_Server_Dispatcher* d) {
  if ((d->request_header().call_id & ~0x100u) != IPC_SysMon_Stat::Stat::call_GetSensorValuesEx) return false;
  Sim_Owned<IPC_SysMon_Stat::t_period_request_ex> q(IPC_SysMon_Stat::xdr_t_period_request_ex);
  d->decode_args(&q.v, IPC_SysMon_Stat::xdr_t_period_request_ex);
  t_sensor_data reply_samples[2] = {{4.0, true}, {5.0, true}};
  t_sensor_data_list_ex reply{};
  reply.start_time = q.v.start_time - 10;
  reply.last_index = q.v.start_time;
  reply.data_list.len = 2;
  reply.data_list.val = reply_samples;
  d->send_reply(&reply, ::xdr_t_sensor_data_list_ex, 0);
  return true;
}

TEST_F(SysmonSim, AValueOfTwoSamplesIsNoValueAndKeepsTheTime) {
  TSysMonConnectionClient c;
  c.LoadSensors(kMonitor);
  const QDateTime end = At(1800003600);
  FillHour(end);
  QDateTime t = end.addSecs(-35);
  sim_set_call_hook(&two_samples_hook);
  const TSensorDataEx v = c.GetValueAt(0, kMonitor, 0, t);
  sim_set_call_hook(nullptr);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.Value, 0.0);
  EXPECT_EQ(t, end.addSecs(-35));
  // The same request answered with the one sample of its step takes that sample's time.
  EXPECT_FALSE(c.GetValueAt(0, kMonitor, 0, t).IsNull);
  EXPECT_EQ(t, end.addSecs(-40));
}

// A library error of each read gives its empty result: no monitors, no sensors, no value (and the
// time point as it was).
TEST_F(SysmonSim, ALibraryErrorGivesAnEmptyListOrNoValue) {
  const QDateTime end = At(1800003600);
  FillHour(end);
  SetIgnoreLostConnection(true);  // the refused call takes the connection down: each case logs in again
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  const auto refuse = [&](std::uint32_t call, const std::function<void(TSysMonConnectionClient&)>& check) {
    TSysMonConnectionClient c;
    c.RefreshMonitors();
    c.LoadSensors(kMonitor);
    ASSERT_FALSE(c.MonitorList().empty());
    ASSERT_EQ(c.Sensors().size(), 2);
    system->sim->model().add_fault({call, SF_ERROR_REPLY, 3});
    check(c);
    system->sim->model().clear_faults();
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.236"), QStringLiteral("admin"), QLatin1String(kPassword)));
  };
  {
    SCOPED_TRACE("monitors");
    refuse(IPC_SysMon_Stat::Stat::call_GetMonitorInfoList, [](TSysMonConnectionClient& c) {
      c.RefreshMonitors();
      EXPECT_TRUE(c.MonitorList().empty());
      EXPECT_LT(c.IndexOf(kMonitor.toLower()), 0);
    });
  }
  {
    SCOPED_TRACE("sensors");
    refuse(IPC_SysMon_Stat::Stat::call_GetMonitorSensors, [](TSysMonConnectionClient& c) {
      c.LoadSensors(kMonitor);
      EXPECT_TRUE(c.Sensors().isEmpty());
    });
  }
  {
    SCOPED_TRACE("value");
    refuse(IPC_SysMon_Stat::Stat::call_GetSensorValuesEx, [&](TSysMonConnectionClient& c) {
      QDateTime t = end.addSecs(-35);
      const TSensorDataEx v = c.GetValueAt(0, kMonitor, 0, t);
      EXPECT_TRUE(v.IsNull);
      EXPECT_EQ(t, end.addSecs(-35));
    });
  }
}

// A monitor the system cannot serve now is skipped; a debug monitor is listed as one.
TEST_F(SysmonSim, UnavailableMonitorsAreSkippedAndDebugMonitorsMarked) {
  system->sim->monitor().set_monitor("Telephony|Gone", "Not served", "Calls", {"Active"}, false, false);
  system->sim->monitor().set_monitor("Debug|Probe", "Probe", "Hits", {"Hits"}, true, true);
  TSysMonConnectionClient c;
  c.RefreshMonitors();
  EXPECT_LT(c.IndexOf(QStringLiteral("telephony|gone")), 0);
  const int probe = c.IndexOf(QStringLiteral("debug|probe"));
  ASSERT_GE(probe, 0);
  EXPECT_TRUE(c.MonitorList()[probe].IsDebug);
  EXPECT_FALSE(c.MonitorList()[c.IndexOf(kMonitor.toLower())].IsDebug);
  bool listed = false;
  for (const TSysMonitorEntry& e : c.Monitors())
    if (e.Name == QLatin1String("Debug|Probe")) listed = e.IsDebug;
  EXPECT_TRUE(listed);
}

TEST_F(SysmonSim, WindowChartsTheHourFollowsTicksAndClearsASensor) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  // The chart ends at the clock's current step: the hour is filled up to the step the reload
  // ends at, again when the clock moved on to the next step in between.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const QDateTime end = w->CurrentEndTime();
    FillHour(end);
    w->ChoosePeriod(smpiFourHours);
    w->ChoosePeriod(smpiOneHour);
    if (w->CurrentEndTime() == end) break;
  }
  ASSERT_TRUE(w->ChartLoaded());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Calls"));
  ASSERT_EQ(w->SensorCount(), 2);
  EXPECT_EQ(w->CurrentTimeStep(), 10);
  for (int i = 0; i < 2; ++i) EXPECT_LE(int(w->SensorData(i).Points.size()), 360);
  EXPECT_GE(w->SensorData(0).Points.size(), 300u);
  EXPECT_NE(w->gridCT->Cells(1, 0), QStringLiteral("No data"));

  // A period chosen in the list reloads the chart, traced to the debugger output.
  {
    velm::platform::Debug_Output_Capture trace;
    ASSERT_EQ(w->cbPeriod->currentData().toInt(), int(smpiOneHour));
    QTest::keyClick(w->cbPeriod, Qt::Key_Down);
    ASSERT_EQ(w->CurrentTimeStep(), SysMonResolutionRecs[SysMonPeriodRecs[smpiFourHours].Resolution].Seconds);
    EXPECT_TRUE(trace.contains("Reload chart\n")) << trace.text().substr(0, 400);
    EXPECT_TRUE(trace.contains("Check point ")) << trace.text().substr(0, 400);
    QTest::keyClick(w->cbPeriod, Qt::Key_Up);
    ASSERT_EQ(w->CurrentTimeStep(), 10);
  }
  // Each refresh adds the next step: a new sample shows, a step without one is a gap.
  const auto before = w->SensorData(1).Points.size();
  system->sim->monitor().set_values(kMonitor.toStdString(), "Active",
                                    std::uint32_t(w->CurrentEndTime().toSecsSinceEpoch() + 10), {42.0});
  {
    velm::platform::Debug_Output_Capture trace;
    w->RefreshChart();
    const std::string at = SysMonTraceTime(w->CurrentEndTime()).toStdString();
    const std::string text = trace.text();
    const auto refresh = text.find("Refresh\n");
    ASSERT_NE(refresh, std::string::npos) << text;
    const auto s0 = text.find("Refresh sensor 0 at " + at + "\n");
    const auto s1 = text.find("Refresh sensor 1 at " + at + "\n");
    EXPECT_TRUE(refresh < s0 && s0 < s1 && s1 != std::string::npos) << text;
  }
  EXPECT_EQ(w->SensorData(1).Points.size(), std::min<std::size_t>(before + 1, 360));
  EXPECT_FALSE(w->SensorData(0).Points.back().Gap);
  EXPECT_DOUBLE_EQ(w->SensorData(0).Points.back().Y, 42.0);
  EXPECT_EQ(w->gridCT->Cells(1, 0), QStringLiteral("42"));
  EXPECT_TRUE(w->SensorData(1).Points.back().Gap);
  for (int k = 0; k < 60; ++k) w->RefreshChart();
  EXPECT_EQ(w->SensorData(0).Points.size(), 360u);

  // Sensor ticks: removing the last tick returns to "All".
  w->ToggleSensor(1);
  EXPECT_FALSE(w->AllSensorsTicked());
  EXPECT_FALSE(w->SensorSelected(0));
  EXPECT_TRUE(w->SensorSelected(1));
  w->ToggleSensor(1);
  EXPECT_TRUE(w->AllSensorsTicked());
  EXPECT_TRUE(w->SensorSelected(0) && w->SensorSelected(1));

  // Clear Sensor, from the values grid's pop-up over a sensor's row, asks first (answered Yes in
  // UI-test mode) and empties that sensor's history.
  w->resize(700, 520);
  w->show();
  w->btMore->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  screenpicture::Settle(20);
  VelmGrid::TVelmStringGrid* values = w->gridCT;
  ASSERT_TRUE(values->isVisible());
  int failed = -1;
  for (int r = 0; r < values->RowCount(); ++r)
    if (values->Cells(0, r) == QLatin1String("Failed")) failed = r;
  ASSERT_GE(failed, 0);
  const QPoint at = values->CellRect(0, failed).center();
  QTest::mousePress(values->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(values->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(values->Row(), failed);
  EXPECT_EQ(PopUpAndPick(values->viewport(), at, QStringLiteral("Clear Sensor")), QStringList{QStringLiteral("Clear Sensor")});
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("clear Sensor 'Failed'")));
  EXPECT_EQ(system->sim->monitor().value_count(kMonitor.toStdString(), "Failed"), 0);
  EXPECT_GT(system->sim->monitor().value_count(kMonitor.toStdString(), "Active"), 0);
}

// A monitor the system charts as bars is drawn with bar series standing on each other: the value
// axis reaches the highest stack, not the highest single value.
TEST_F(SysmonSim, ABarMonitorStacksItsSensorsUpToTheHighestStack) {
  const QString trunks = QStringLiteral("Telephony|Trunk use");
  system->sim->monitor().set_monitor(trunks.toStdString(), "Trunk use", "Lines", {"Busy", "Idle"}, true, false, true);
  auto w = std::make_unique<TfrmSysmonView>(trunks);
  w->resize(700, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const std::uint32_t start = std::uint32_t(w->CurrentEndTime().toSecsSinceEpoch() - 3600);
  std::vector<double> busy(361, 3.0), idle(361, 4.0);
  idle[200] = 11.0;  // a stack of 3 + 11
  busy[300] = 12.0;  // the highest single value; the highest stack: 12 + 4
  system->sim->monitor().set_values(trunks.toStdString(), "Busy", start, busy);
  system->sim->monitor().set_values(trunks.toStdString(), "Idle", start, idle);
  // The period list reloads the chart.
  w->cbPeriod->setFocus();
  QTest::keyClick(w->cbPeriod, Qt::Key_Down);
  QTest::keyClick(w->cbPeriod, Qt::Key_Up);
  ASSERT_TRUE(w->ChartLoaded());
  ASSERT_EQ(w->SensorCount(), 2);
  ASSERT_EQ(w->ChartMonitor->Lines.size(), 2u);
  for (const auto& line : w->ChartMonitor->Lines) EXPECT_TRUE(line.Bar) << line.Title.toStdString();
  EXPECT_DOUBLE_EQ(w->ChartMonitor->YMax, 16.0);
  EXPECT_DOUBLE_EQ(w->ChartMonitor->YMin, 0.0);
}

TEST_F(SysmonSim, AppearanceKeepsOnlyColoursThatDifferFromThePalette) {
  {
    TfrmSysmonView w(kMonitor);
    w.spinWidth->setValue(5);  // sensor 0
    w.close();
  }
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_EQ(ini.ReadString(QStringLiteral("SysmonUI"), QStringLiteral("Active_color"), QStringLiteral("none")),
            QStringLiteral("none"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysmonUI"), QStringLiteral("Active_width"), 0), 5);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysmonUI"), QStringLiteral("Failed_width"), 0), 2);
  ini.WriteInteger(QStringLiteral("SysmonUI"), QStringLiteral("Failed_color"), 0x0000FF);  // red, BGR
  ini.WriteInteger(QStringLiteral("SysmonUI"), QStringLiteral("Failed_style"), 2);
  TfrmSysmonView again(kMonitor);
  EXPECT_EQ(again.spinWidth->value(), 5);
  again.cbLines->setCurrentIndex(1);
  EXPECT_EQ(again.cbLineStyle->currentText(), QStringLiteral("Dot"));
  EXPECT_EQ(again.ChartMonitor->Lines.at(1).Color, 0xFF0000u);
}

namespace {
void SysmonMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& at) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void SysmonDrag(QWidget* w, Qt::MouseButton button, const QPoint& from, const QPoint& to) {
  SysmonMouse(w, QEvent::MouseButtonPress, button, button, from);
  SysmonMouse(w, QEvent::MouseMove, Qt::NoButton, button, to);
  SysmonMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, to);
}
}  // namespace

TEST_F(SysmonSim, ZoomAndScrollHoldTheViewUntilReset) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  FillHour(w->CurrentEndTime());
  w->ChoosePeriod(smpiFourHours);
  w->ChoosePeriod(smpiOneHour);
  w->resize(760, 560);
  w->show();
  screenpicture::Settle(50);
  TSysMonChart* c = w->ChartMonitor;
  const QDateTime x0 = c->XMin, x1 = c->XMax;
  const QRect plot = c->PlotRect();
  EXPECT_FALSE(w->btResetZoom->isEnabled());

  // A left drag down to the right zooms to the rectangle; the view stays through a refresh.
  const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
  const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() / 2);
  SysmonDrag(c, Qt::LeftButton, from, to);
  ASSERT_TRUE(c->Zoomed);
  EXPECT_TRUE(w->btResetZoom->isEnabled());
  EXPECT_GT(c->XMin, x0);
  EXPECT_LT(c->XMax, x1);
  const QDateTime zx0 = c->XMin;
  const double zy1 = c->YMax;
  w->RefreshChart();
  EXPECT_EQ(c->XMin, zx0);
  EXPECT_DOUBLE_EQ(c->YMax, zy1);

  // A right drag scrolls and opens no pop-up; a right click without a drag opens it.
  bool popped = false;
  const auto popup = c->OnPopup;
  c->OnPopup = [&](const QPoint&) { popped = true; };
  SysmonDrag(c, Qt::RightButton, to, to + QPoint(40, 0));
  EXPECT_TRUE(c->Scrolled);
  EXPECT_LT(c->XMin, zx0);  // content follows the pointer to the right: earlier times come in
  EXPECT_FALSE(popped);
  SysmonMouse(c, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, to);
  SysmonMouse(c, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, to);
  EXPECT_TRUE(popped);
  c->OnPopup = popup;

  // Reset Zoom follows the period again.
  w->btResetZoom->click();
  EXPECT_FALSE(c->Zoomed || c->Scrolled);
  EXPECT_FALSE(w->btResetZoom->isEnabled());
  EXPECT_EQ(c->XMax, w->CurrentEndTime());
  // Zooming a week shows dates with the time; a period change undoes the zoom.
  w->ChoosePeriod(smpiWeek);
  c->ZoomTo(QRect(from, to));
  EXPECT_TRUE(c->AxisFormat.Format.startsWith(QStringLiteral("MMM dd, ")));
  w->ChoosePeriod(smpiOneHour);
  EXPECT_FALSE(c->Zoomed);
  // A drag back to the left undoes the zoom.
  c->ZoomTo(QRect(from, to));
  SysmonMouse(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, to);
  SysmonMouse(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, from);
  EXPECT_FALSE(c->Zoomed);
}

TEST_F(SysmonSim, MoreLessValuesColumnsAndTheStatusLine) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  FillHour(w->CurrentEndTime());
  w->ChoosePeriod(smpiFourHours);
  w->ChoosePeriod(smpiOneHour);
  w->resize(700, 520);
  w->show();
  screenpicture::Settle(50);
  // "More" grows the window by the panel's height, "Less" gives it back.
  w->btMore->click();
  EXPECT_TRUE(w->PanelStats->isVisible());
  EXPECT_EQ(w->btMore->text(), QStringLiteral("Less"));
  const int grown = w->height();
  EXPECT_GT(grown, 520);
  EXPECT_EQ(w->minimumHeight(), 500 + (grown - 520));
  // The first values column three units, the unit column one.
  screenpicture::Settle(20);
  EXPECT_NEAR(w->gridCT->Columns()->Items(0)->Width(), 3 * w->gridCT->Columns()->Items(1)->Width(), 3);
  w->btMore->click();
  EXPECT_FALSE(w->PanelStats->isVisible());
  EXPECT_EQ(w->height(), 520);
  EXPECT_EQ(w->minimumHeight(), 500);

  // The status line names the sensor under the pointer in its colour, else none.
  TSysMonChart* c = w->ChartMonitor;
  const QRect plot = c->PlotRect();
  const TSysMonPoint& pt = w->SensorData(0).Points.at(w->SensorData(0).Points.size() / 2);
  const qint64 span = c->XMin.secsTo(c->XMax);
  const QPoint on(plot.left() + int(double(c->XMin.secsTo(pt.X)) / double(span) * plot.width()),
                  plot.bottom() - int((pt.Y - c->YMin) / (c->YMax - c->YMin) * plot.height()));
  int hit = -2;
  EXPECT_TRUE(c->StatusAt(on, &hit).startsWith(QStringLiteral("Sensor: \"Active\"; Time = ")));
  EXPECT_EQ(hit, 0);
  EXPECT_TRUE(c->StatusAt(QPoint(on.x(), plot.top() + 1), &hit).startsWith(QStringLiteral("Sensor: no sensor selected; ")));
  EXPECT_EQ(hit, -1);
  EXPECT_EQ(c->StatusAt(QPoint(2, 2)), QStringLiteral("Move mouse cursor on to the chart for details."));

  // A legend longer than the plot scrolls; ticking a sensor brings it to the top of the legend.
  system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls",
                                     {"S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "S09", "S10", "S11", "S12",
                                      "S13", "S14", "S15", "S16", "S17", "S18", "S19", "S20", "S21", "S22", "S23", "S24"});
  qtvcl::BusMessage m;
  m.Msg = VELM_SYSMON_CHANGED;
  qtvcl::BusMessageEvent e(m, false);
  QApplication::sendEvent(w.get(), &e);
  ASSERT_EQ(w->SensorCount(), 24);
  w->resize(700, 500);
  screenpicture::Settle(50);
  ASSERT_LT(c->LegendRows(), 24);
  EXPECT_TRUE(c->sbLegend->isVisible());
  EXPECT_EQ(c->sbLegend->maximum(), 24 - c->LegendRows());
  w->ToggleSensor(20);
  EXPECT_FALSE(c->sbLegend->isVisible());  // one line shown
  w->ToggleSensor(22);
  w->ToggleSensor(10);
  EXPECT_EQ(c->LegendTop(), 0);  // three lines fit
  w->ToggleSensor(-1);  // "All"
  EXPECT_TRUE(c->sbLegend->isVisible());
  EXPECT_EQ(c->LegendTop(), 0);
  c->ScrollLegendTo(23);
  EXPECT_EQ(c->LegendTop(), c->sbLegend->maximum());
  c->resize(c->width() + 10, c->height());  // a resize returns to the top
  EXPECT_EQ(c->LegendTop(), 0);
  c->ScrollLegendTo(23);
  w->ChoosePeriod(smpiFourHours);  // so does a period change
  EXPECT_EQ(c->LegendTop(), 0);
}

TEST_F(SysmonSim, ColourDialogsPrintingAndPlacementAreKept) {
  const QTemporaryDir dir;
  QString section;
  {
    TfrmSysmonView w(kMonitor);
    w.resize(700, 540);
    w.show();
    section = w.PlacementSection();
    EXPECT_EQ(section, QStringLiteral("SysMon_Calls"));
    EXPECT_FALSE(w.SettingsChanged());
    // Each "Change" and "Background" opens the colour dialog; OK applies its colour.
    w.cbLines->setCurrentIndex(1);
    QColorDialog* d = w.OpenColorDialog(TfrmSysmonView::ColorTarget::Sensor);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->currentColor(), QColor(128, 0, 0));  // "Failed": the palette's maroon
    d->setCurrentColor(QColor(0x12, 0x34, 0x56));
    d->accept();
    EXPECT_EQ(w.ChartMonitor->Lines.at(1).Color, 0x123456u);
    EXPECT_EQ(w.shLineColor->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(w.SettingsChanged());
    d = w.OpenColorDialog(TfrmSysmonView::ColorTarget::Grid);
    d->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
    d->accept();
    d = w.OpenColorDialog(TfrmSysmonView::ColorTarget::Background);
    d->setCurrentColor(QColor(0xFF, 0xFF, 0xE0));
    d->reject();  // Cancel keeps the colour
    EXPECT_EQ(w.ChartMonitor->BackColor, 0xFFFFFFu);
    w.btBackground->click();
    d = nullptr;
    for (QColorDialog* open : w.findChildren<QColorDialog*>(QStringLiteral("dlgColor")))
      if (open->isVisible()) d = open;
    ASSERT_NE(d, nullptr);
    d->setCurrentColor(QColor(0xFF, 0xFF, 0xE0));
    d->accept();
    EXPECT_EQ(w.ChartMonitor->BackColor, 0xFFFFE0u);

    // Printing scales the chart into the page: a one-page PDF holding the picture.
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    {
      QPdfWriter writer(pdf);
      writer.setPageOrientation(QPageLayout::Landscape);
      w.PrintChart(writer, QRect(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
    }
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1)
        << "one page";

    w.move(40, 30);
    w.resize(720, 580);
    w.close();
  }
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysmonUI"), QStringLiteral("Failed_color"), -1), 0x563412);  // BGR
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysmonUI"), QStringLiteral("gridline_color"), -1), 0xEFCDAB);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysmonUI"), QStringLiteral("bgcolor"), -1), 0xE0FFFF);
  EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Width"), -1), 720);
  EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Height"), -1), 580);

  // The next window of the monitor comes back with the colours and, once shown, the size.
  TfrmSysmonView again(kMonitor);
  again.show();
  QApplication::processEvents();
  EXPECT_EQ(again.size(), QSize(720, 580));
  EXPECT_EQ(again.ChartMonitor->GridColor, 0xABCDEFu);
  EXPECT_EQ(again.ChartMonitor->BackColor, 0xFFFFE0u);
  again.cbLines->setCurrentIndex(1);
  EXPECT_EQ(again.shLineColor->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
}

TEST_F(SysmonSim, AChangedMonitorReloadsAndAMissingOneClosesTheWindow) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls", {"Active", "Failed", "Held"});
  qtvcl::BusMessage m;
  m.Msg = VELM_SYSMON_CHANGED;
  qtvcl::BusMessageEvent e(m, false);
  QApplication::sendEvent(w.get(), &e);
  EXPECT_EQ(w->SensorCount(), 3);
  EXPECT_EQ(w->Monitor().Version, 2);
  EXPECT_FALSE(w->Loading() && w->ReloadAttempts() == 0);
  w->show();
  EXPECT_FALSE(w->CheckMonitor({}));
  EXPECT_FALSE(w->isVisible());
}

// Picks `item` from the chart's own pop-up, opened by a right click without a drag.
static void PickFromChartPopUp(TfrmSysmonView& w, const QString& item) {
  QWidget* chart = w.ChartMonitor;
  const QPoint at = chart->rect().center();
  QTest::mousePress(chart, Qt::RightButton, {}, at);
  QTest::mouseRelease(chart, Qt::RightButton, {}, at);
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
  QAction* picked = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == item) picked = a;
  ASSERT_NE(picked, nullptr) << item.toStdString();
  menu->setActiveAction(picked);
  QTest::keyClick(menu, Qt::Key_Return);
}

// A reload that finds no sensors waits behind "Loading..." and retries every tenth tick, at most
// ten times; a second reload before the retry succeeds still ends with the chart shown.
TEST_F(SysmonSim, AFailedReloadRetriesAndTheChartComesBack) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  w->resize(700, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_EQ(w->focusWidget(), w->cbPeriod);
  ASSERT_TRUE(w->ChartLoaded());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  auto tick = [&](int n) {
    for (int i = 0; i < n; ++i) qtvcl::MessageBus::Send(w.get(), VELM_MONITOR_TIMER, 0, 0);
  };
  system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls", {});
  qtvcl::MessageBus::Send(w.get(), VELM_ADMIN_LOGOUT, 0, 0);
  qtvcl::MessageBus::Send(w.get(), VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_TRUE(w->Loading());
  EXPECT_FALSE(w->ChartLoaded());
  EXPECT_TRUE(w->lbLoading->isVisible());
  EXPECT_FALSE(w->ChartMonitor->isVisible());
  EXPECT_EQ(w->ReloadAttempts(), 1);
  tick(9);
  EXPECT_EQ(w->ReloadAttempts(), 1);
  tick(1);
  EXPECT_EQ(w->ReloadAttempts(), 2);
  // While disconnected no timer acts: the retries wait for the connection to come back.
  qtvcl::MessageBus::Send(w.get(), VELM_ADMIN_LOGOUT, 0, 0);
  tick(30);
  EXPECT_EQ(w->ReloadAttempts(), 2);
  EXPECT_TRUE(w->Loading());
  // Another reconnect while still failing, then the sensors are back for the next retry.
  qtvcl::MessageBus::Send(w.get(), VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_TRUE(w->Loading());
  system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls", {"Active", "Failed"});
  tick(10);
  EXPECT_TRUE(w->ChartLoaded());
  EXPECT_FALSE(w->Loading());
  EXPECT_FALSE(w->lbLoading->isVisible());
  EXPECT_TRUE(w->ChartMonitor->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Sensors picked from the chart's pop-up; untick the last one and "All" is back.
  PickFromChartPopUp(*w, QStringLiteral("Failed"));
  EXPECT_FALSE(w->AllSensorsTicked());
  EXPECT_FALSE(w->SensorSelected(0));
  EXPECT_TRUE(w->SensorSelected(1));
  PickFromChartPopUp(*w, QStringLiteral("Failed"));
  EXPECT_TRUE(w->AllSensorsTicked());

  // Ten failed attempts and no more.
  system->sim->monitor().set_monitor(kMonitor.toStdString(), "Calls in progress", "Calls", {});
  qtvcl::MessageBus::Send(w.get(), VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  tick(200);
  EXPECT_EQ(w->ReloadAttempts(), 10);
  EXPECT_TRUE(w->Loading());
}

TEST_F(SysmonSim, Picture) {
  auto w = std::make_unique<TfrmSysmonView>(kMonitor);
  // Fixed sample times, so the picture does not move with the clock.
  FillHour(w->CurrentEndTime());
  w->ChoosePeriod(smpiFourHours);
  w->ChoosePeriod(smpiOneHour);
  w->resize(760, 560);
  w->btMore->click();
  w->show();
  // The time axis moves with the clock: the picture shows it from the first point, unlabelled.
  w->ChartMonitor->AxisFormat.Format = QStringLiteral("'hh:mm'");
  w->ChartMonitor->XMin = w->SensorData(0).Points.front().X;
  w->ChartMonitor->XMax = w->ChartMonitor->XMin.addSecs(3600);
  screenpicture::Settle(300);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SysmonView"));
  // The settings panel in place of the values.
  w->btSettings->click();
  screenpicture::Settle(100);
  const QImage settings = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(settings, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SysmonViewSettings"));
}

// ---- the summary ----------------------------------------------------------------------------

namespace {

// Values for the five minutes around the time the summary asks.
void FillNow(Sim_Fixture& s, const char* sensor) {
  TSysMonConnectionClient c;
  c.UpdateVelmLocalTimeOffset();
  const QDateTime t = GetVelmTime();
  ASSERT_TRUE(t.isValid());
  s.sim->monitor().set_values(kMonitor.toStdString(), sensor, c.VelmTimeToGMT(t) - 150,
                              std::vector<double>(60, std::strcmp(sensor, "Active") == 0 ? 12.0 : 3.0));
}

// The shown rows: a monitor's row as "<monitor>|<name cell>", a sensor's as "  <name>=<value>".
QStringList Rows(TfrmSysMonSummary& w) {
  VelmGrid::TVedavoGrid* g = w.pvgSysMonSum;
  QStringList r;
  for (int row = 0; row < g->DataRowCount(); ++row) {
    const QString monitor = g->Cells(0, row).toString();
    if (!monitor.isEmpty()) r << monitor + QLatin1Char('|') + g->Cells(1, row).toString();
    else r << QStringLiteral("  ") + g->Cells(1, row).toString() + QLatin1Char('=') + g->Cells(2, row).toString();
  }
  return r;
}

// The monitor's own expand button in the row, clicked (the grid places it when it paints the row).
void ClickExpandButton(VelmGrid::TVedavoGrid* g, int row) {
  g->window()->activateWindow();
  g->viewport()->repaint();
  const QRect cell = g->CellRect(0, g->DataRowToGridRow(row));
  const QPoint at(g->GetRow(row)->ExpandButtonLeft + 5, cell.center().y());
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

}  // namespace

TEST_F(SysmonSim, SummaryListsSensorsWithValuesAndRebuildsWhenOneAppears) {
  FillNow(*system, "Active");
  TfrmSysMonSummary w;
  EXPECT_EQ(w.pvgSysMonSum->objectName(), QStringLiteral("pvgSysMonSum"));
  EXPECT_EQ(w.pvgSysMonSum->SelectionType(), VelmGrid::TSelectionType::stOneRow);
  // "Hardware|CPU" has no values at all: not listed; "Failed" has none yet.
  EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("Telephony|Calls|Sensor:"), QStringLiteral("  Active=12")}));
  FillNow(*system, "Failed");
  w.UpdateNow();
  EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("Telephony|Calls|Sensor:"), QStringLiteral("  Active=12"),
                                  QStringLiteral("  Failed=3")}));
  EXPECT_FALSE(w.Mediator().UpdateValues() == false);
}

TEST_F(SysmonSim, SummaryKeepsTheSensorTheUserPickedWhenItIsRebuilt) {
  FillNow(*system, "Active");
  TfrmSysMonSummary w;
  w.resize(420, 260);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSysMonSum;
  ASSERT_EQ(g->DataRowCount(), 2);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, g->DataRowToGridRow(1)).center());
  ASSERT_EQ(g->DataRow(), 1);
  ASSERT_EQ(g->Cells(1, 1).toString(), QStringLiteral("Active"));
  FillNow(*system, "Failed");  // a sensor appears: the rows are built anew
  w.UpdateNow();
  ASSERT_EQ(Rows(w).size(), 3);
  ASSERT_GE(g->DataRow(), 0);
  EXPECT_EQ(g->Cells(1, g->DataRow()).toString(), QStringLiteral("Active"));
  EXPECT_TRUE(g->Cells(0, g->DataRow()).toString().isEmpty());
}

TEST_F(SysmonSim, SummaryKeepsCollapsedMonitorsAndShowsNoDataWhileDisconnected) {
  FillNow(*system, "Active");
  SysMonSumExpandList().clear();
  {
    TfrmSysMonSummary w;
    w.resize(420, 260);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.pvgSysMonSum->DataRowCount(), 2);
    ClickExpandButton(w.pvgSysMonSum, 0);  // collapsed with the mouse
    ASSERT_EQ(w.pvgSysMonSum->DataRowCount(), 1);
    EXPECT_EQ(w.pvgSysMonSum->Cells(1, 0).toString(), QString());
    EXPECT_EQ(SysMonSumExpandList(), QStringList{kMonitor});
    // A sensor that gets a value rebuilds the tree: the monitor stays collapsed.
    FillNow(*system, "Failed");
    w.UpdateNow();
    ASSERT_EQ(w.pvgSysMonSum->DataRowCount(), 1);
    EXPECT_FALSE(w.pvgSysMonSum->GetRow(0)->Expanded());
    ClickExpandButton(w.pvgSysMonSum, 0);  // and expanded again: both sensors
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("Telephony|Calls|Sensor:"), QStringLiteral("  Active=12"),
                                    QStringLiteral("  Failed=3")}));
    ClickExpandButton(w.pvgSysMonSum, 0);
  }
  TfrmSysMonSummary again;
  again.resize(420, 260);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  VelmGrid::TVedavoGrid* g = again.pvgSysMonSum;
  ASSERT_EQ(g->DataRowCount(), 1);
  EXPECT_FALSE(g->GetRow(0)->Expanded());
  // "E&xpand All" from the grid's pop-up.
  EXPECT_EQ(PopUpAndPick(g->viewport(), g->CellRect(1, g->DataRowToGridRow(0)).center(), QStringLiteral("E&xpand All")),
            (QStringList{QStringLiteral("E&xpand All"), QStringLiteral("Colla&pse All")}));
  EXPECT_TRUE(SysMonSumExpandList().isEmpty());
  EXPECT_TRUE(g->GetRow(0)->Expanded());
  ASSERT_EQ(g->DataRowCount(), 3);
  // "Colla&pse All" from the pop-up over a sensor row: the monitor alone, kept collapsed.
  PopUpAndPick(g->viewport(), g->CellRect(1, g->DataRowToGridRow(2)).center(), QStringLiteral("Colla&pse All"));
  ASSERT_EQ(g->DataRowCount(), 1);
  EXPECT_FALSE(g->GetRow(0)->Expanded());
  EXPECT_EQ(g->Cells(1, 0).toString(), QString());
  EXPECT_EQ(SysMonSumExpandList(), QStringList{kMonitor});
  PopUpAndPick(g->viewport(), g->CellRect(1, g->DataRowToGridRow(0)).center(), QStringLiteral("E&xpand All"));
  ASSERT_EQ(g->DataRowCount(), 3);

  qtvcl::BusMessage m;
  m.Msg = VELM_ADMIN_LOGOUT;
  qtvcl::BusMessageEvent logout(m, false);
  QApplication::sendEvent(&again, &logout);
  EXPECT_EQ(g->Cells(2, 1).toString(), QStringLiteral("No data"));
  const auto asked = system->sim->model().calls(IPC_SysMon_Stat::Stat::call_GetSensorValuesEx);
  EXPECT_TRUE(again.Mediator().UpdateValues());
  again.Mediator().UpdateMonitors();
  EXPECT_EQ(system->sim->model().calls(IPC_SysMon_Stat::Stat::call_GetSensorValuesEx), asked);
}

// A value that changes while the rows stay is repainted on screen (read from the window's
// backing store, not a fresh rendering).
TEST_F(SysmonSim, SummaryShowsAChangedValueOnScreen) {
  FillNow(*system, "Active");
  SysMonSumExpandList().clear();
  TfrmSysMonSummary w;
  w.resize(420, 260);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSysMonSum;
  ASSERT_EQ(Rows(w), (QStringList{QStringLiteral("Telephony|Calls|Sensor:"), QStringLiteral("  Active=12")}));
  const auto onScreen = [g] {
    QApplication::processEvents();
    const QRect cell = g->CellRect(2, g->DataRowToGridRow(1));
    const QPoint at = g->viewport()->mapTo(g->window(), cell.topLeft());
    return QGuiApplication::primaryScreen()->grabWindow(g->window()->winId(), at.x(), at.y(), cell.width(), cell.height()).toImage();
  };
  const QImage before = onScreen();
  TSysMonConnectionClient c;
  c.UpdateVelmLocalTimeOffset();
  system->sim->monitor().set_values(kMonitor.toStdString(), "Active", c.VelmTimeToGMT(GetVelmTime()) - 150, std::vector<double>(60, 47.0));
  w.UpdateNow();
  ASSERT_EQ(Rows(w), (QStringList{QStringLiteral("Telephony|Calls|Sensor:"), QStringLiteral("  Active=47")}));
  const QImage changed = onScreen();
  EXPECT_NE(changed, before);
  // A logout shows "No data" at once.
  qtvcl::BusMessage m;
  m.Msg = VELM_ADMIN_LOGOUT;
  qtvcl::BusMessageEvent logout(m, false);
  QApplication::sendEvent(&w, &logout);
  ASSERT_EQ(g->Cells(2, 1).toString(), QStringLiteral("No data"));
  EXPECT_NE(onScreen(), changed);
}

// A rebuild (a sensor of a monitor above gets a value) leaves the list scrolled where the user
// left it, on the same rows, and the current row on the same sensor.
TEST_F(SysmonSim, SummaryStaysScrolledWhereItWasWhenItIsRebuilt) {
  TSysMonConnectionClient c;
  c.UpdateVelmLocalTimeOffset();
  const std::uint32_t start = c.VelmTimeToGMT(GetVelmTime()) - 150;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Group|M" + std::to_string(10 + i);
    system->sim->monitor().set_monitor(name, name, "Sensor", {"A", "B"});
    system->sim->monitor().set_values(name, "A", start, std::vector<double>(60, double(i)));
  }
  SysMonSumExpandList().clear();
  TfrmSysMonSummary w;
  w.resize(420, 260);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgSysMonSum;
  ASSERT_EQ(g->DataRowCount(), 40);
  // A row as "<monitor>/<name>", a sensor's monitor the nearest monitor row above it.
  const auto label = [g](int row) {
    int m = row;
    while (m > 0 && g->Cells(0, m).toString().isEmpty()) --m;
    return g->Cells(0, m).toString() + QLatin1Char('/') + g->Cells(1, row).toString();
  };
  const auto shown = [&] {
    QStringList rows;
    for (int r = g->TopDataRow(); r >= 0 && r < g->TopDataRow() + 6 && r < g->DataRowCount(); ++r) rows << label(r);
    return rows.join(QStringLiteral(", ")).toStdString();
  };
  grid_input::Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, g->DataRowToGridRow(1)).center());
  for (int i = 0; i < 3; ++i) QTest::keyClick(g, Qt::Key_PageDown);
  QTest::keyClick(g, Qt::Key_Up);
  QTest::keyClick(g, Qt::Key_Up);
  ASSERT_GT(g->TopDataRow(), 10);
  const std::string before = shown();
  const QString current = label(g->DataRow());
  system->sim->monitor().set_values("Group|M12", "B", start, std::vector<double>(60, 1.0));
  w.UpdateNow();
  ASSERT_EQ(g->DataRowCount(), 41);
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(label(g->DataRow()), current);
  // At the end of the list a monitor in view that loses its values leaves no empty space below
  // the last row.
  QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
  const int fromTop = g->DataRowCount() - g->TopDataRow();
  system->sim->monitor().set_values("Group|M28", "A", start - 3600, std::vector<double>(10, 1.0));
  w.UpdateNow();
  ASSERT_EQ(g->DataRowCount(), 39);
  EXPECT_EQ(g->DataRowCount() - g->TopDataRow(), fromTop);
  EXPECT_EQ(label(g->DataRow()), QStringLiteral("Group|M29/A"));
}

TEST_F(SysmonSim, SummaryPicture) {
  FillNow(*system, "Active");
  FillNow(*system, "Failed");
  SysMonSumExpandList().clear();
  TfrmSysMonSummary w;
  w.resize(420, 260);
  w.show();
  screenpicture::Settle(200);
  // Rows of 16 pixels, monitors and sensors alike.
  VelmGrid::TVedavoGrid* g = w.pvgSysMonSum;
  ASSERT_EQ(g->DataRowCount(), 3);
  EXPECT_EQ(g->CellRect(0, g->DataRowToGridRow(0)).height(), 16);
  EXPECT_EQ(g->CellRect(0, g->DataRowToGridRow(1)).height(), 16);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SysMonSummary"));
}

// ---- the hardware monitor -------------------------------------------------------------------

TEST(HardwareMonitorRows, RowsByModelModeAndDebug) {
  const struct {
    int type, mode;
    bool debug;
    std::vector<THWInfo> rows;
  } cases[] = {
      {VELM_WREN, 0, false, {hwi_OnTime, hwi_Temperature_1, hwi_Fan_1, hwi_Fan_2, hwi_DiskSpaceUsed}},
      {VELM_WREN, 0, true, {hwi_OnTime, hwi_Temperature_1, hwi_Fan_1, hwi_Fan_2, hwi_DiskSpaceUsed, hwi_Proc_1}},
      {VELM_LARK, 0, false, {hwi_OnTime, hwi_Temperature_1, hwi_DiskSpaceUsed}},
      {VELM_HERON, 0, false, {hwi_OnTime, hwi_AC, hwi_Battery, hwi_Temperature_1, hwi_Fan_1, hwi_Fan_2, hwi_DiskSpaceUsed}},
      {VELM_FINCH, 4, false, {hwi_OnTime, hwi_Temperature_1, hwi_Temperature_2, hwi_Fan_1, hwi_Fan_2, hwi_Fan_3,
                              hwi_DiskSpaceUsed, hwi_DiskSpaceUsedFD, hwi_PSU_1, hwi_PSU_2}},
  };
  for (const auto& c : cases) {
    auto h = THWMonitorHelper::CreateHelperForSystem(c.type, c.mode, c.debug);
    ASSERT_TRUE(h);
    std::vector<THWInfo> rows;
    for (int i = 0; i < h->GetHWInfoTypesCount(); ++i) rows.push_back(h->InfoType(i));
    EXPECT_EQ(rows, c.rows) << c.type << " " << c.debug;
  }
  EXPECT_FALSE(THWMonitorHelper::CreateHelperForSystem(VELM_CONDOR, 0, false));
  EXPECT_EQ(HWInfoCaption(hwi_DiskSpaceUsed, VELM_HERON, 0, true), QStringLiteral("Compact Flash"));
  EXPECT_EQ(HWInfoCaption(hwi_DiskSpaceUsedFD, VELM_FINCH, 4, false), QStringLiteral("HDD Current"));
  EXPECT_EQ(HWInfoCaption(hwi_Temperature_2, VELM_FINCH, 0, false), QStringLiteral("System Temperature"));
}

TEST(HardwareMonitorRows, ValuesAndColours) {
  EXPECT_EQ(HWUpTimeText(400ll * 86400 + 3 * 3600), QStringLiteral("1 years 35 days 3 hours 0 m 0 s"));
  EXPECT_EQ(HWUpTimeText(0), QStringLiteral("N/A"));
  EXPECT_EQ(HWUpTimeText(61), QStringLiteral("0 hours 1 m 1 s"));
  auto lark = THWMonitorHelper::CreateHelperForSystem(VELM_LARK, 0, false);
  auto wren = THWMonitorHelper::CreateHelperForSystem(VELM_WREN, 0, false);
  auto finch = THWMonitorHelper::CreateHelperForSystem(VELM_FINCH, 0, false);
  const struct {
    const THWMonitorHelper* h;
    int celsius;
    bool blink;
    unsigned color;
  } temps[] = {{lark.get(), 0, false, kHWBlue},   {lark.get(), 75, false, kHWRed},  {lark.get(), 75, true, kHWBlack},
               {lark.get(), 79, false, kHWBlack}, {lark.get(), 69, false, kHWOrange}, {wren.get(), 47, false, kHWGreen},
               {wren.get(), 62, true, kHWRed},    {wren.get(), 76, false, kHWBlack}, {finch.get(), 85, false, kHWOrange},
               {finch.get(), 95, true, kHWBlack}};
  for (const auto& t : temps) EXPECT_EQ(t.h->GetTemperatureColor(t.celsius, t.blink), t.color) << t.celsius;
  for (const auto& [p, c] : std::vector<std::pair<int, unsigned>>{{50, kHWGreen}, {51, kHWBlue}, {88, kHWYellow}, {94, kHWOrange}, {95, kHWRed}})
    EXPECT_EQ(HWLoadColor(p), c) << p;

  IPC_LogServer::HardwareMonitorsRecord r{};
  r.fansCount = 1;
  r.isFanOk[0] = false;
  r.discFreePercents[0] = 120;  // more than 100 counts as 100
  r.collectionOf_DiskStatus.DiskCount = 1;
  r.cpuUtilization[0] = 955;
  r.batteryStatus = PS_CHARGING;
  const struct {
    THWInfo info;
    const char* text;
    unsigned color;
  } cells[] = {{hwi_Fan_1, "Failed", kHWRed},          {hwi_Fan_2, "Not Installed", kHWBlack},
               {hwi_DiskSpaceUsed, "0 % Used", kHWGreen}, {hwi_Proc_1, "95.5%", kHWRed},
               {hwi_Battery, "Charging", kHWAqua},     {hwi_AC, "Not Present", kHWRed}};
  for (const auto& c : cells) {
    const THWCell cell = HWPropertyCell(*wren, c.info, r, false);
    EXPECT_EQ(cell.Text, QString::fromUtf8(c.text)) << c.info;
    EXPECT_EQ(cell.Color, c.color) << c.info;
  }
  r.collectionOf_DiskStatus.DiskCount = 0;
  EXPECT_EQ(HWPropertyCell(*wren, hwi_DiskSpaceUsed, r, false).Text, QStringLiteral("N/A"));
  EXPECT_EQ(HWLedColor(LED_PAT_GRGR, 1), int(lc_Red));
  EXPECT_EQ(HWLedColor(LED_PAT_ROGC, 3), int(lc_Clear));
  EXPECT_EQ(HWLedColor(LED_PAT_OOCC, 0), int(lc_Orange));
  EXPECT_EQ(HWLedColor(LED_PAT_TOTAL, 0), int(lc_Clear));
}

TEST(HardwareMonitorRows, TreeOfNodesAndSlaves) {
  IPC_LogServer::HardwareMonitorsRecord nodes[2] = {}, slaves[2] = {};
  slaves[0].nodeOrSlaveId = 1;
  slaves[1].nodeOrSlaveId = 2;
  IPC_LogServer::HardwareMonitorsArrayRecord rec{};
  rec.nodeRecords.len = 1;
  rec.nodeRecords.val = nodes;
  auto heron = THWMonitorHelper::CreateHelperForSystem(VELM_HERON, 0, false);
  heron->Reindex(rec, nullptr);
  EXPECT_TRUE(heron->MainNodes.empty());  // one node, no slaves: the rows themselves
  EXPECT_EQ(heron->Properties.size(), 7u);
  rec.nodeRecords.len = 2;
  rec.slaveRecords.len = 2;
  rec.slaveRecords.val = slaves;
  heron->Reindex(rec, [](int id) { return id == 2; });
  ASSERT_EQ(heron->MainNodes.size(), 2u);
  ASSERT_EQ(heron->SlaveNodes.size(), 2u);
  EXPECT_FALSE(heron->SlaveNodes[0].IsConnected);
  EXPECT_TRUE(heron->SlaveNodes[1].IsConnected);
  EXPECT_EQ(heron->Properties.size(), 7u * 2 + 5u * 2);
  EXPECT_EQ(heron->Properties[14].ParentNodeType, mtnt_SlaveLbl);
  EXPECT_EQ(heron->Properties[14].ParentNodeIdx, 0);
}

namespace {

// The texts of a grid column, top to bottom.
QStringList GridColumn(VelmGrid::TVedavoGrid* grid, int col) {
  QStringList out;
  for (int r = 0; r < grid->DataRowCount(); ++r) out << TUTCGenericWrapper::PvGridGetText(grid, col, r);
  return out;
}

// Clicks a cell of a grid row (a data row) as the user does.
void ClickGridRow(VelmGrid::TVedavoGrid* grid, int col, int dataRow) {
  const QRect r = grid->CellRect(col, grid->DataRowToGridRow(dataRow));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

TEST_F(SysmonSim, HardwareMonitorShowsTheNodesRowsAndBlinksTheLeds) {
  // The system counts its up time in whole seconds from its start: in its first second it reads 0,
  // which the window shows as "N/A".
  QTest::qWait(1100);
  TfrmClustHardwareMonitor w(nullptr, VELM_WREN, 0);
  ASSERT_TRUE(w.Helper());
  // One node without slaves: its rows at the top, no labels.
  ASSERT_EQ(w.pvgHwMonitor->DataRowCount(), 5);
  const QStringList names = GridColumn(w.pvgHwMonitor, THWMonMediator::tagName);
  const QStringList data = GridColumn(w.pvgHwMonitor, THWMonMediator::tagData);
  EXPECT_EQ(names, (QStringList{QStringLiteral("System on for"), QStringLiteral("Temperature"), QStringLiteral("Fan 1"),
                                QStringLiteral("Fan 2"), QStringLiteral("Compact Flash")}));
  EXPECT_EQ(data.mid(1), (QStringList{QStringLiteral("41 \u00B0C"), QStringLiteral("Operational"),
                                      QStringLiteral("Operational"), QStringLiteral("20 % Used")}));
  EXPECT_TRUE(data[0].endsWith(QStringLiteral(" s"))) << data[0].toStdString();
  EXPECT_EQ(w.HwMediator()->StatusColor(w.pvgHwMonitor->GetRowData(0)), kHWNoColor);  // no square for the up time
  EXPECT_EQ(w.HwMediator()->StatusColor(w.pvgHwMonitor->GetRowData(1)), kHWGreen);
  ASSERT_EQ(w.pvgLedMonitor->DataRowCount(), 3);
  w.TimerStep();
  EXPECT_EQ(w.LedPhase(), 1);
  EXPECT_EQ(w.LedColorNow(LED_POWER), int(lc_Green));
  // The LED list's rows: the LED's name, then the system's description of its state.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgLedMonitor, 0, 0), QStringLiteral("Power"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgLedMonitor, 0, 2), QStringLiteral("Status"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgLedMonitor, 1, 2), QStringLiteral("System ready"));
  // A VelmLarkPlus lists Status above Power.
  TfrmClustHardwareMonitor two(nullptr, VELM_LARKPLUS, 0);
  ASSERT_EQ(two.pvgLedMonitor->DataRowCount(), 2);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(two.pvgLedMonitor, 0, 0), QStringLiteral("Status"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(two.pvgLedMonitor, 0, 1), QStringLiteral("Power"));
}

// A refresh keeps the row the administrator clicked and the scroll position: the grid keeps its
// rows while the tree keeps its shape.
TEST_F(SysmonSim, HardwareMonitorKeepsTheSelectionAcrossRefreshes) {
  TfrmClustHardwareMonitor w(nullptr, VELM_WREN, 0);
  w.resize(460, 330);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.Timer->stop();
  ASSERT_EQ(w.pvgHwMonitor->DataRowCount(), 5);
  ASSERT_FALSE(w.pvgHwMonitor->CellRect(THWMonMediator::tagData, w.pvgHwMonitor->DataRowToGridRow(2)).isEmpty());
  ClickGridRow(w.pvgHwMonitor, THWMonMediator::tagData, 2);
  ASSERT_EQ(w.pvgHwMonitor->DataRow(), 2);
  const VelmGrid::TVedavoGridRow* row = w.pvgHwMonitor->GetRow(2);
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_EQ(w.pvgHwMonitor->DataRowCount(), 5);
  EXPECT_EQ(w.pvgHwMonitor->DataRow(), 2);
  EXPECT_EQ(w.pvgHwMonitor->GetRow(2), row);  // the same row, not a new one
  EXPECT_TRUE(w.pvgHwMonitor->Selected(THWMonMediator::tagData, 2));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagName, w.pvgHwMonitor->DataRow()),
            QStringLiteral("Fan 1"));
}

namespace {

// Counts the red pixels of a grid cell as drawn.
int RedPixels(VelmGrid::TVedavoGrid* grid, int col, int dataRow) {
  grid->viewport()->repaint();
  const QRect cell = grid->CellRect(col, grid->DataRowToGridRow(dataRow));
  if (cell.isEmpty()) ADD_FAILURE() << "row " << dataRow << " is not in view";
  const QImage shot = grid->viewport()->grab(cell).toImage();
  int red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor px = shot.pixelColor(x, y);
      if (px.red() > 180 && px.green() < 80 && px.blue() < 80) ++red;
    }
  return red;
}

}  // namespace

// A VelmHeron with two expansion units (127.0.236.3): "Main System" holds the node's rows,
// "VelmWren Slaves" one label per unit the system reports. A unit the system reaches is connected:
// expanded, with the rows of a VelmWren under it, its name not in red. A unit whose link goes down
// leaves the answer, and comes back with its rows when the link is up again. A branch the
// administrator collapsed stays collapsed across refreshes.
TEST(HardwareMonitorTree, MasterAndExpansionUnitsAndACollapsedBranchStaysCollapsed) {
  InstallLibrarySystemControllerCalls();
  Velmsim_Options o;
  o.address = loopback((236u << 8) | 3u);
  o.admin_password = kPassword;
  o.system_type = VELM_HERON;
  auto system = std::make_unique<Sim_Fixture>(o);
  struct Logout {
    ~Logout() { disconnect_from_velm(); }
  } logout;
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.236.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 2));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));  // unit 2's link is down
  TfrmClustHardwareMonitor w(nullptr, VELM_HERON, 0);
  w.resize(460, 600);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.Timer->stop();
  ASSERT_TRUE(WaitUntil([&] {
    qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
    return GridColumn(w.pvgHwMonitor, THWMonMediator::tagName).contains(QStringLiteral("Branch 1"));
  }));
  const QStringList master{QStringLiteral("Main System"), QStringLiteral("System on for"), QStringLiteral("AC power"),
                           QStringLiteral("Battery"),     QStringLiteral("Temperature"),   QStringLiteral("Fan 1"),
                           QStringLiteral("Fan 2"),       QStringLiteral("Hard Drive"),    QStringLiteral("VelmWren Slaves")};
  const QStringList unitRows{QStringLiteral("System on for"), QStringLiteral("Temperature"), QStringLiteral("Fan 1"),
                             QStringLiteral("Fan 2"), QStringLiteral("Compact Flash")};
  // Unit 2, which the system cannot reach, is listed too: "Not connected", in bold red, no rows.
  ASSERT_EQ(GridColumn(w.pvgHwMonitor, THWMonMediator::tagName),
            master + QStringList{QStringLiteral("Branch 1")} + unitRows + QStringList{QStringLiteral("Branch 2")});
  const int branch2 = 15;
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagData, branch2), QStringLiteral("Not connected"));
  EXPECT_FALSE(w.pvgHwMonitor->GetRow(branch2)->CanExpand());
  EXPECT_GT(RedPixels(w.pvgHwMonitor, THWMonMediator::tagName, branch2), 10);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagData, 2), QStringLiteral("OK"));  // AC
  // The unit's label: connected, expanded, no "Not connected", not in red; its values are its own.
  const int branch1 = 9;
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagData, branch1), QString());
  ASSERT_TRUE(w.pvgHwMonitor->GetRow(branch1)->CanExpand());
  EXPECT_TRUE(w.pvgHwMonitor->GetRow(branch1)->Expanded());
  EXPECT_EQ(RedPixels(w.pvgHwMonitor, THWMonMediator::tagName, branch1), 0);
  EXPECT_EQ(GridColumn(w.pvgHwMonitor, THWMonMediator::tagData).mid(branch1 + 1, 5),
            (QStringList{QStringLiteral("1 hours 0 m 0 s"), QStringLiteral("39 \u00B0C"), QStringLiteral("Operational"),
                         QStringLiteral("Operational"), QStringLiteral("30 % Used")}));

  // Unit 2's link comes up: the next tick shows it connected, with its rows.
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 0));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(GridColumn(w.pvgHwMonitor, THWMonMediator::tagName),
            master + QStringList{QStringLiteral("Branch 1")} + unitRows + QStringList{QStringLiteral("Branch 2")} + unitRows);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagData, 15), QString());
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagData, 17), QStringLiteral("40 \u00B0C"));

  // The user collapses "Main System" with its expand button; the next ticks keep it collapsed.
  VelmGrid::TVedavoGridRow* row = w.pvgHwMonitor->GetRow(0);
  ASSERT_TRUE(row && row->Expanded());
  const QRect cell = w.pvgHwMonitor->CellRect(THWMonMediator::tagName, w.pvgHwMonitor->DataRowToGridRow(0));
  QTest::mouseClick(w.pvgHwMonitor->viewport(), Qt::LeftButton, {}, QPoint(row->ExpandButtonLeft + 4, cell.center().y()));
  ASSERT_FALSE(w.pvgHwMonitor->GetRow(0)->Expanded());
  const int rows = w.pvgHwMonitor->DataRowCount();
  ASSERT_EQ(rows, 2 + 2 * (1 + 5));
  for (int i = 0; i < 2; ++i) qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.pvgHwMonitor->DataRowCount(), rows);
  EXPECT_FALSE(w.pvgHwMonitor->GetRow(0)->Expanded());
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgHwMonitor, THWMonMediator::tagName, 1), QStringLiteral("VelmWren Slaves"));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 0));
}

// A tick and a reconnection posted while connected and served after the logout ask nothing: no
// box, no remote call, no read of the expansion units (whose source left with the connection);
// the last tree stays on screen and repaints (127.0.236.4).
TEST(HardwareMonitorTree, MessagesServedAfterTheLogoutAreHarmless) {
  InstallLibrarySystemControllerCalls();
  Velmsim_Options o;
  o.address = loopback((236u << 8) | 4u);
  o.admin_password = kPassword;
  o.system_type = VELM_HERON;
  auto system = std::make_unique<Sim_Fixture>(o);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.236.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 1));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 1; }));
  auto w = std::make_unique<TfrmClustHardwareMonitor>(nullptr, VELM_HERON, 0);
  w->resize(460, 600);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->Timer->stop();
  ASSERT_TRUE(WaitUntil([&] {
    qtvcl::MessageBus::Send(w.get(), VELM_MONITOR_TIMER, 0, 0);
    return GridColumn(w->pvgHwMonitor, THWMonMediator::tagName).contains(QStringLiteral("Branch 1"));
  }));
  const QStringList names = GridColumn(w->pvgHwMonitor, THWMonMediator::tagName);
  const std::uint64_t asked = system->sim->model().calls(IPC_LogServer::LogServer::call_GetHwMonitorsForClusterNodes);
  qtvcl::MessageBus::Post(w.get(), VELM_MONITOR_TIMER, 0, 0);
  qtvcl::MessageBus::Post(w.get(), VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  qtvcl::DialogRunner::ClearScript();
  {
    // The program shows every failed run-time check in a box; none may come. The logout itself
    // may serve the posted messages.
    // The server-call library writes its own failed checks (a call made without a connection)
    // to the error output.
    Assert_Reports reports;
    const QByteArray written = LogOutAndServePosted([&] { w->pvgHwMonitor->viewport()->repaint(); });
    EXPECT_TRUE(reports.reports.empty()) << reports.reports.front();
    EXPECT_FALSE(written.contains("Assertion failed")) << written.toStdString();
  }
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(system->sim->model().calls(IPC_LogServer::LogServer::call_GetHwMonitorsForClusterNodes), asked);
  EXPECT_EQ(GridColumn(w->pvgHwMonitor, THWMonMediator::tagName), names);
  w.reset();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.236.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 0));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  disconnect_from_velm();
}

// The LED pictures stand 20 pixels in, each on a connector line drawn to its row; LarkPlus shows
// Status above Power and no Load. The status squares stand centred in their column.
TEST_F(SysmonSim, HardwareMonitorLedsStandOnConnectorsToTheirRows) {
  struct Case {
    int systemType;
    std::vector<int> leds;
  };
  for (const Case& c : {Case{VELM_WREN, {LED_POWER, LED_LOAD, LED_STATUS}}, Case{VELM_LARKPLUS, {LED_STATUS, LED_POWER}}}) {
    SCOPED_TRACE(c.systemType);
    TfrmClustHardwareMonitor w(nullptr, c.systemType, 0);
    w.resize(460, 330);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Timer->stop();
    w.TimerStep();
    ASSERT_EQ(w.Leds(), c.leds);
    EXPECT_EQ(w.imgLoad->isHidden(), c.leds.size() == 2);
    const QImage panel = w.LedPanel->grab().toImage();
    const QColor line = w.LedPanel->palette().color(QPalette::Mid);
    const int gridLeft = w.pvgLedMonitor->geometry().left();
    for (int row = 0; row < int(c.leds.size()); ++row) {
      QLabel* img = w.LedPicture(c.leds[std::size_t(row)]);
      ASSERT_TRUE(img);
      const int y = w.LedRowCentre(row);
      ASSERT_GE(y, 0);
      EXPECT_EQ(img->geometry().left(), 20);
      EXPECT_LE(std::abs(img->geometry().center().y() - y), 1) << row;
      // The connector runs from the picture to the list.
      for (int x = img->geometry().right() + 2; x < gridLeft - 1; x += 3)
        EXPECT_EQ(panel.pixelColor(x, y).rgb(), line.rgb()) << "row " << row << " x " << x;
    }
    // The status square of the temperature row is centred in the "Status" cell.
    const QRect cell = w.pvgHwMonitor->CellRect(THWMonMediator::tagStatus, w.pvgHwMonitor->DataRowToGridRow(1));
    ASSERT_FALSE(cell.isEmpty());
    const QImage shot = w.pvgHwMonitor->viewport()->grab(cell).toImage();
    int left = shot.width(), right = -1;
    for (int x = 0; x < shot.width(); ++x) {
      const QColor px = shot.pixelColor(x, shot.height() / 2);
      if (px.green() > 100 && px.red() < 80 && px.blue() < 80) {  // the green square
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(right, left);
    EXPECT_LE(std::abs((left + right) / 2 - shot.width() / 2), 2) << left << ".." << right;
  }
}

TEST_F(SysmonSim, HardwareMonitorPicture) {
  TfrmClustHardwareMonitor w(nullptr, VELM_WREN, 0);
  w.resize(460, 330);
  w.show();
  w.Timer->stop();
  w.TimerStep();
  // The up time moves with the clock: the picture shows a record with a fixed one.
  IPC_LogServer::HardwareMonitorsRecord node = w.HwMediator()->ptrClustMonRec->nodeRecords.val[0];
  node.upTime = 300;
  IPC_LogServer::HardwareMonitorsArrayRecord fixed{};
  fixed.nodeRecords.len = 1;
  fixed.nodeRecords.val = &node;
  w.HwMediator()->ptrClustMonRec = &fixed;
  w.pvgHwMonitor->viewport()->update();
  screenpicture::Settle(200);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("HardwareMonitor"));
}
