// One table-wizard derivation over a T1/E1 interface table's worth of rules (goal: under 1 ms):
// a row of 44 columns whose TYPE the user changes, with remembered choices in retentive mode.
#include <benchmark/benchmark.h>

#include "TableWizard.h"

namespace {

const TtwTableColumns& Columns() {
  static TtwTableColumns c = [] {
    TtwTableColumns t;
    QString timeSlots;
    for (int i = 0; i < 32; ++i) timeSlots += QStringLiteral(",M%1").arg(i);
    t.Parse(QStringLiteral("CIRCUIT(TYPE,PRESENT,ENABLED,SERVICE,FRAME,LINE),VOICE(SIGNALING,PROTOCOL,SIDE,BCALLOC,GROUP,"
                           "PROFILE),SLOTS(") + timeSlots.mid(1) + QLatin1Char(')'));
    return t;
  }();
  return c;
}

void AddRules(TTableWizard& w) {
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
  for (const char* r : rules) w.NewRule()->Parse(QLatin1String(r), Columns());
}

void BM_TableRuleDerivation(benchmark::State& state) {
  TTableWizard w;
  w.Retentive = true;
  AddRules(w);
  TTableRow row;
  for (int i = 0; i < Columns().Count(); ++i) row << QString();
  row[0] = QStringLiteral("T1");
  w.DoDerivation(0, row, 0, -1, nullptr);
  bool e1 = false;
  for (auto _ : state) {
    e1 = !e1;
    row[0] = e1 ? QStringLiteral("E1") : QStringLiteral("T1");
    w.DoDerivation(0, row, 0, -1, nullptr);
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_TableRuleDerivation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
