// Reading a 10,000-row code list as a spreadsheet saves it (goal: under 1 s): decoding and
// splitting every row, quoted descriptions with delimiters and doubled quotes included.
#include <benchmark/benchmark.h>

#include "CADCodeListFiles.h"

namespace {

QByteArray TenThousandRows() {
  QByteArray b("Code,Description\r\n");
  for (int i = 0; i < 10000; ++i)
    b += QStringLiteral("C%1,\"Grüße, row %1 \"\"quoted\"\" text\"\r\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
  return b;
}

void BM_CodeListImport10k(benchmark::State& state) {
  const QByteArray bytes = TenThousandRows();
  CADCodeListFiles::TImportSettings s;
  s.StartAt = 1;
  for (auto _ : state) {
    int rows = 0;
    CADCodeListFiles::ParseText(CADCodeListFiles::DecodeText(bytes), s,
                                [&](const QString&, const QString&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_CodeListImport10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
