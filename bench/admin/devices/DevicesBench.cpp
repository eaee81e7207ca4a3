/*
 * Times the models and grids behind the device windows at about 5,000 to 10,000 entries, with all
 * data made in memory and no server to log in to. Inputs are prepared before the timed loop or
 * while the timer is paused, except where building the model or grid is itself the thing measured.
 * Results go to DoNotOptimize so that the compiler can't drop the work. The plug-in benchmark
 * exists only when DP_TARNM_FILE is defined, and what it loads stays for the rest of the process.
 * main sets up offscreen Qt itself and uses none of the network start-up.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "common/VelmVersionNote.h"
#include "core/CentralServices.h"
#include "core/DPSystemFacts.h"
#include "core/DeviceTypeFeatures.h"
#include "core/DevicePluginCalls.h"
#include "forms/devices/DeviceStatusModel.h"
#include "forms/devices/EditDevice.h"
#include "forms/devices/MDevicesModel.h"
#include "forms/devices/MultipleDevices.h"
#include "forms/devices/ServClasses.h"
#include "grid/VelmSortedGrid.h"

#include <algorithm>
#include <random>

// Names and values alternate, each ended by a zero byte. The literals are split after \0 on
// purpose: written together, \0 and the digit 7 would be read as the single octal escape \07.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Pads i to six hex digits, so different values below 0x1000000 give different addresses: 10000 is
// 0x2710 and gives 024F1D002710.
QString mac(int i) { return QStringLiteral("024F1D%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(); }

void BM_CheckTenThousandDevices(benchmark::State& state) {
  TMDevicesModel model;
  // Made once; the check then runs repeatedly over the same unchanged devices.
  model.CreateDeviceRange(0, QStringLiteral("ph"), 1, 10000);
  for (auto _ : state) {
    model.CheckConflicts();
    benchmark::DoNotOptimize(model.HasErrors());
  }
}
BENCHMARK(BM_CheckTenThousandDevices)->Unit(benchmark::kMillisecond);

#ifdef DP_TARNM_FILE
// The plug-in's verdicts on 10 000 TarnM devices of one profile (prepared once, every device
// validated against it), as after a MAC list or a profile change.
void BM_PluginValidationOfTenThousandDevices(benchmark::State& state) {
  static QTemporaryDir folder;
  // The library may call this function several times while it settles the iteration count; the
  // static initializer makes the plug-in load only once. The folder is static too, so the copied
  // file outlives each call.
  static const bool loaded = [] {
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    SetDPSystemFacts(std::make_shared<TDPSystemFacts>());  // no system behind the bench
    return true;
  }();
  (void)loaded;
  TMDevicesModel model;
  model.CheckDefaultProfiles(DPMod_TypesWithDefaultProfile());
  const auto birch = model.ProfilesOfType(QStringLiteral("TarnM Birch"));
  // Guards the front() below, which must not be called on an empty list.
  if (birch.empty()) {
    state.SkipWithError("no TarnM Birch profile");
    return;
  }
  model.CreateDeviceRange(birch.front().first, QStringLiteral("ph"), 1, 10000);
  const std::vector<std::int64_t> ids = model.DeviceIds();
  for (auto _ : state) benchmark::DoNotOptimize(UpdateDevicesInternalConflicts(model, ids));
  state.counters["devices"] = double(ids.size());
}
BENCHMARK(BM_PluginValidationOfTenThousandDevices)->Unit(benchmark::kMillisecond);
#endif

void BM_Range4800(benchmark::State& state) {
  for (auto _ : state) {
    // Constructing and destroying the model are part of the measured time.
    TMDevicesModel model;
    benchmark::DoNotOptimize(model.CreateDeviceRange(0, QStringLiteral("ph"), 1, 4800).size());
  }
}
BENCHMARK(BM_Range4800)->Unit(benchmark::kMillisecond);

void BM_MacListAgainstExisting(benchmark::State& state) {
  QSet<QString> existing;
  for (int i = 0; i < 10000; ++i) existing.insert(mac(i));
  QStringList lines;
  // Starts where the existing addresses end, so no line matches one of them and none repeats.
  for (int i = 10000; i < 20000; ++i) lines << mac(i);
  for (auto _ : state) {
    QStringList macs;
    QString message;
    benchmark::DoNotOptimize(ValidateMacList(lines, existing, macs, message));
  }
}
BENCHMARK(BM_MacListAgainstExisting)->Unit(benchmark::kMillisecond);

// The devices of that list made beside 10 000 existing ones, each with a generated password.
void BM_MacListDevicesMade(benchmark::State& state) {
  QStringList macs;
  for (int i = 10000; i < 20000; ++i) macs << mac(i);
  for (auto _ : state) {
    // The 10,000 existing devices are rebuilt for each pass, as otherwise the model would grow by
    // 10,000 every time. Building and freeing them is kept off the clock.
    state.PauseTiming();
    auto model = std::make_unique<TMDevicesModel>();
    model->CreateDeviceRange(0, QStringLiteral("ph"), 1, 10000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model->CreateMultipleDevices(0, macs, true).size());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MacListDevicesMade)->Unit(benchmark::kMillisecond);

// The device status rows: 10 240 devices loaded, then a change list updating every one of them
// (what one display-timer tick merges at most).
void BM_StatusLoadAndFullMerge(benchmark::State& state) {
  std::vector<TDeviceStatus> devices(10240);
  for (int i = 0; i < 10240; ++i) {
    devices[std::size_t(i)].DeviceID = i + 1;
    devices[std::size_t(i)].UniqueID = QString::number(1000 + i);
    devices[std::size_t(i)].Protocol = 2;
  }
  std::vector<std::pair<int, TDeviceStatus>> changes;
  // Each device is copied, so the original rows stay inactive and every change really differs from
  // the row it updates. Device 1 gets address 0x0A000001, device 10240 gets 0x0A002800.
  for (TDeviceStatus d : devices) {
    d.Active = true;
    d.IP = 0x0A000000u + std::uint32_t(d.DeviceID);
    changes.emplace_back(1, d);
  }
  for (auto _ : state) {
    // A new model each time, because one already merged would hold the changed values.
    TDeviceStatusModel model;
    model.Load(devices);
    model.Merge(changes);
    benchmark::DoNotOptimize(model.RowCount());
  }
}
BENCHMARK(BM_StatusLoadAndFullMerge)->Unit(benchmark::kMillisecond);

// The status grid's index: 10 240 devices indexed in a shuffled order, then each found by its id
// (what a full change list looks up).
void BM_StatusIndexBuildAndFindAll(benchmark::State& state) {
  std::vector<DB_ID> ids;
  for (int i = 0; i < 10240; ++i) ids.push_back(DB_ID{0, i + 1});
  // The fixed seed repeats the same order in every run, which keeps results comparable.
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  for (auto _ : state) {
    TIndexElementList list;
    for (std::size_t i = 0; i < ids.size(); ++i) list.InsertElement(new TDisplayDeviceIndex(ids[i], int(i), NullDB_ID));
    int found = 0;
    for (const DB_ID& id : ids) found += list.ElementById(id) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_StatusIndexBuildAndFindAll)->Unit(benchmark::kMillisecond);

// The status grid filled as a load fills it: 10 240 rows of 14 texts, then sorted by a column.
void BM_StatusGridFillAndSort(benchmark::State& state) {
  for (auto _ : state) {
    VelmGrid::TVelmStringGrid grid;
    for (int c = 0; c < 14; ++c) grid.Columns()->Add()->SetCaption(QString::number(c));
    // The whole fill is bracketed as one update, and the sort is requested only after it ends.
    grid.BeginUpdate();
    grid.AddRows(10240);
    // 7919 shares no factor with 10240, so each column holds every number from 0 to 10239 once, in
    // scattered order: in column 0, row 1 has 7919 and row 2 has 5598.
    for (int r = 0; r < 10240; ++r)
      for (int c = 0; c < 14; ++c) grid.SetCell(c, r, QStringLiteral("text %1").arg((r * 7919 + c) % 10240));
    grid.EndUpdate();
    grid.Columns()->Items(0)->SetSortOrder(VelmGrid::TColumnSorting::csAsc);
    benchmark::DoNotOptimize(grid.Cells(0, 0));
  }
}
BENCHMARK(BM_StatusGridFillAndSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the QApplication is constructed, which is when Qt picks its platform; no
  // display is then needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
