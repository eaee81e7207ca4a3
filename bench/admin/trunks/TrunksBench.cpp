// One table-wizard derivation over a T1/E1 interface table's worth of rules (goal: under 1 ms):
// a row of 44 columns whose TYPE the user changes, with remembered choices in retentive mode.
// The header buttons of the PCM window over 26 selected circuit rows (goal: under 30 ms): the
// value sets of every row's usage, voice and data columns compared across the selection.
#include <benchmark/benchmark.h>

#include "TableImage.h"
#include "TableWizard.h"

namespace {

// The layout is parsed once, on the first call, and then shared. All rules and the row of the
// derivation benchmark must use this same column order.
const TtwTableColumns& Columns() {
  static TtwTableColumns c = [] {
    TtwTableColumns t;
    QString timeSlots;
    // Builds ",M0,M1" up to M31. The mid(1) below drops the leading comma, and with the 12 named
    // columns the table has 44.
    for (int i = 0; i < 32; ++i) timeSlots += QStringLiteral(",M%1").arg(i);
    t.Parse(QStringLiteral("CIRCUIT(TYPE,PRESENT,ENABLED,SERVICE,FRAME,LINE),VOICE(SIGNALING,PROTOCOL,SIDE,BCALLOC,GROUP,"
                           "PROFILE),SLOTS(") + timeSlots.mid(1) + QLatin1Char(')'));
    return t;
  }();
  return c;
}

void AddRules(TTableWizard& w) {
  // Each rule has its conditions left of the arrow and the permitted values right of it. They form
  // a chain: TYPE leads to PRESENT, ENABLED, SERVICE, SIGNALING and then PROTOCOL, SIDE and
  // BCALLOC, so one change of TYPE reaches nearly the whole row. With full voice over ISDN, T1 has
  // V in M0 to M22 and D in M23, while E1 has N in M0 and D in M16.
  const char* rules[] = {
      "TYPE:{T1,E1}=>PRESENT:{YES,NO}",
      "PRESENT:YES=>ENABLED:{YES,NO}",
      "PRESENT:NO=>ENABLED:NO",
      "ENABLED:YES=>SERVICE:{Voice (full),Data (full),Voice (fractional),Data (fractional),Mixed,Data (unstructured)}",
      "TYPE:T1,ENABLED:YES=>FRAME:{ESF,D4(SF)},LINE:{B8ZS,AMI}",
      "TYPE:E1,ENABLED:YES=>FRAME:{CRC4,No CRC4},LINE:{HDB3,AMI}",
      "SERVICE:Voice (full)=>SIGNALING:{ISDN,CAS}",
      "TYPE:E1,SERVICE:Voice (full)=>SIGNALING:{ISDN,CAS,MFCR2,<ISDN>}",
      "SERVICE:Voice (fractional)=>SIGNALING:{ISDN,CAS}",
      "SERVICE:Mixed=>SIGNALING:{ISDN,CAS}",
      "SIGNALING:ISDN=>PROTOCOL:{NI2,DMS100,5ESS,ETSI,QSIG},SIDE:{User,Network}",
      "SIGNALING:CAS=>PROTOCOL:{E&M Wink,E&M Immediate,FXS Loop Start,FXS Ground Start}",
      "SIGNALING:MFCR2=>PROTOCOL:{ITU,Argentina,Brazil,China,Mexico}",
      "SIGNALING:ISDN,SIDE:User=>BCALLOC:{First available from top,First available from bottom}",
      "SIGNALING:ISDN,SIDE:Network=>BCALLOC:{First available from bottom,First available from top}",
      "SIGNALING:{ISDN,CAS,MFCR2}=>GROUP:[1..8]",
      "SIGNALING:{ISDN,CAS}=>PROFILE:*",
      "TYPE:E1,SIGNALING:MFCR2=>PROFILE:*",
      "TYPE:T1,SERVICE:Voice (full),SIGNALING:ISDN=>[M0..M22]:{V},M23:D",
      "TYPE:T1,SERVICE:Voice (full),SIGNALING:CAS=>[M0..M23]:{V}",
      "TYPE:E1,SERVICE:Voice (full),SIGNALING:ISDN=>M0:N,{M1..M15,M17..M31}:{V},M16:D",
      "TYPE:E1,SERVICE:Voice (full),SIGNALING:CAS=>M0:N,{M1..M15,M17..M31}:{V},M16:N",
      "TYPE:E1,SERVICE:Voice (full),SIGNALING:MFCR2=>M0:N,{M1..M15,M17..M31}:{V},M16:N",
      "TYPE:T1,SERVICE:Data (full)=>[M0..M23]:D",
      "TYPE:E1,SERVICE:Data (full)=>M0:N,[M1..M31]:D",
      "TYPE:E1,SERVICE:Data (unstructured)=>[M0..M31]:D",
      "TYPE:T1,SERVICE:Data (unstructured)=>[M0..M23]:D",
      "TYPE:T1,SERVICE:Voice (fractional)=>[M0..M23]:{V,N}",
      "TYPE:E1,SERVICE:Voice (fractional)=>M0:N,[M1..M31]:{V,N}",
      "TYPE:T1,SERVICE:Data (fractional)=>[M0..M23]:{D,N}",
      "TYPE:E1,SERVICE:Data (fractional)=>M0:N,[M1..M31]:{D,N}",
      "TYPE:T1,SERVICE:Mixed=>[M0..M23]:{V,D,N}",
      "TYPE:E1,SERVICE:Mixed=>M0:N,[M1..M31]:{V,D,N}",
      "ENABLED:NO=>SERVICE:*",
      "TYPE:T1,ENABLED:NO=>FRAME:*,LINE:*",
      "TYPE:E1,ENABLED:NO=>FRAME:*,LINE:*",
      "TYPE:T1,ENABLED:NO=>[M0..M23]:*",
      "TYPE:E1,ENABLED:NO=>[M0..M31]:*",
      "SERVICE:Data (full)=>SIGNALING:*",
      "SERVICE:Data (fractional)=>SIGNALING:*",
      "SERVICE:Data (unstructured)=>SIGNALING:*",
      "SIGNALING:CAS=>SIDE:*,BCALLOC:*",
  };
  // Columns() is passed along because the rules name their columns. A column renamed there has to
  // be renamed in the rules too.
  for (const char* r : rules) w.NewRule()->Parse(QLatin1String(r), Columns());
}

void BM_TableRuleDerivation(benchmark::State& state) {
  TTableWizard w;
  w.Retentive = true;
  AddRules(w);
  TTableRow row;
  // The row needs one cell per column before cells are set by index; cell 0 is TYPE, the first
  // column of the layout.
  for (int i = 0; i < Columns().Count(); ++i) row << QString();
  row[0] = QStringLiteral("T1");
  // An untimed derivation first settles the row as T1, so the first timed pass already changes a
  // filled row to E1.
  w.DoDerivation(0, row, 0, -1, nullptr);
  bool e1 = false;
  for (auto _ : state) {
    // TYPE alternates on every pass. Left unchanged, it would have the wizard derive a row that is
    // already settled.
    e1 = !e1;
    row[0] = e1 ? QStringLiteral("E1") : QStringLiteral("T1");
    w.DoDerivation(0, row, 0, -1, nullptr);
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_TableRuleDerivation)->Unit(benchmark::kMicrosecond);

// 26 enabled T1 circuits under ISDN, as the PCM table holds them after loading.
std::unique_ptr<TPCMTableImage> PCMImage26() {
  TPCMRuleTexts texts;
  texts.CasT1 = {QStringLiteral("E&M Wink"), QStringLiteral("E&M Immediate"), QStringLiteral("FXS Loop Start")};
  texts.CasT1User = texts.CasT1;
  texts.CasT1Network = {QStringLiteral("E&M Wink")};
  texts.MfcR2 = {QStringLiteral("ITU"), QStringLiteral("China")};
  texts.PriE1 = {QStringLiteral("ETSI"), QStringLiteral("QSIG")};
  texts.PriT1 = {QStringLiteral("NI2"), QStringLiteral("DMS100")};
  constexpr int kRows = 26;
  auto image = std::make_unique<TPCMTableImage>(
      texts,
      [](int i) -> std::optional<TTableRow> {
        // Circuit indexes start at 0, so 0 to 25 give a row and anything from 26 on gives none.
        if (i >= kRows) return std::nullopt;
        // This is not the order of Columns(): the frame and line values come before the service
        // here, and there are further cells. The 15 values and 32 time slots make 47 cells.
        TTableRow r = {QStringLiteral("T1"), QStringLiteral("YES"), QStringLiteral("YES"), QStringLiteral("ESF"),
                       QStringLiteral("B8ZS"), QStringLiteral("Voice (full)"), QStringLiteral("Node"), QStringLiteral("ISDN"),
                       QStringLiteral("NI2"), QStringLiteral("User"), QStringLiteral("First available from top"),
                       QStringLiteral("1"), QString(), QString(), QString()};
        // Slots 0 to 22 carry voice and slots 23 to 31 are marked N.
        for (int m = 0; m < 32; ++m) r << (m < 23 ? QStringLiteral("V") : QStringLiteral("N"));
        return r;
      },
      kRows, QStringLiteral("T1"));
  // One row more than there are circuits: row 0 is not a circuit, and the benchmark selects rows 1
  // to 26. The row count and the retentive mode are set before Load, so that loading works with
  // both.
  image->SetRowCount(kRows + 1);
  image->Wizard().Retentive = true;
  image->Load();
  return image;
}

void BM_PCMHeaderRefresh26Rows(benchmark::State& state) {
  // Built and loaded once outside the timed loop, so only the comparison across the selection is
  // measured.
  std::unique_ptr<TPCMTableImage> image = PCMImage26();
  std::vector<int> rows;
  for (int r = 1; r <= 26; ++r) rows.push_back(r);
  const QStringList tables = {QStringLiteral("USAGE"), QStringLiteral("VOICE"), QStringLiteral("DATA")};
  int shown = 0;
  for (auto _ : state) {
    // Reset on every pass, so the counter reported below is the number of buttons of one refresh
    // and not a sum over all iterations.
    shown = 0;
    for (const QString& t : tables)
      for (bool b : CommonValueColumns(*image, t, rows)) shown += b;
    benchmark::DoNotOptimize(shown);
  }
  state.counters["buttons"] = shown;
}
BENCHMARK(BM_PCMHeaderRefresh26Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
