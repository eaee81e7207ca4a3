#include <benchmark/benchmark.h>

#include <QApplication>

#include "forms/devices/MDevicesModel.h"
#include "forms/devices/MultipleDevices.h"

namespace {

QString mac(int i) { return QStringLiteral("024F1D%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(); }

void BM_CheckTenThousandDevices(benchmark::State& state) {
  TMDevicesModel model;
  model.CreateDeviceRange(0, QStringLiteral("ph"), 1, 10000);
  for (auto _ : state) {
    model.CheckConflicts();
    benchmark::DoNotOptimize(model.HasErrors());
  }
}
BENCHMARK(BM_CheckTenThousandDevices)->Unit(benchmark::kMillisecond);

void BM_Range4800(benchmark::State& state) {
  for (auto _ : state) {
    TMDevicesModel model;
    benchmark::DoNotOptimize(model.CreateDeviceRange(0, QStringLiteral("ph"), 1, 4800).size());
  }
}
BENCHMARK(BM_Range4800)->Unit(benchmark::kMillisecond);

void BM_MacListAgainstExisting(benchmark::State& state) {
  QSet<QString> existing;
  for (int i = 0; i < 10000; ++i) existing.insert(mac(i));
  QStringList lines;
  for (int i = 10000; i < 20000; ++i) lines << mac(i);
  for (auto _ : state) {
    QStringList macs;
    QString message;
    benchmark::DoNotOptimize(ValidateMacList(lines, existing, macs, message));
  }
}
BENCHMARK(BM_MacListAgainstExisting)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
