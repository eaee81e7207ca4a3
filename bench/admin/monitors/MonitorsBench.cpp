// The captured-packet store and the monitor window at the 10,000-row cap, and the system log's
// view filter. Goals: a tick that takes in a batch of 200 packets, trims the oldest and appends
// the new rows under 50 ms (store alone, window, and window sorted by a column); a find over 10,000 packets without a match
// and the row heights of 10,000 rows under 100 ms; filtering 100,000 message ids under 100 ms.
#include <benchmark/benchmark.h>

#include "BaseMonitoring.h"
#include "CapturedPackets.h"
#include "SIPCallMonitoringTypes.h"
#include "SyslogModel.h"
#include "grid/VelmSortedGrid.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

struct BenchFilter : TMonitoringFilter {};

// IsMatchFilter accepts every packet, so the filter hides none and the visible rows are all the
// packets the store holds.
struct BenchPacket : TGeneralPacket {
  QString From, Message;
  bool IsMatchFilter(const TMonitoringFilter*) const override { return true; }
  QString GetValue(const QString& column, bool full) const override {
    if (column == QLatin1String("From"))
      return From;
    // Any column other than From gives the message: whole when asked for in full or when the row
    // is expanded, otherwise just its first line, here the INVITE line.
    return full || Expanded() ? Message : FirstLineOf(Message);
  }
};

struct BenchStore : TGeneralPackets {
  BenchStore() : TGeneralPackets(std::make_unique<BenchFilter>()) {}
  // Nothing arrives by itself in this store. Packets come in through Add, and a derived store
  // overrides this method to feed a window.
  int Velm_Receive() override { return 0; }
  bool Velm_Start() override { return true; }
  bool Velm_Stop() override { return true; }
  void Add(int i) {
    auto p = std::make_unique<BenchPacket>();
    p->From = QStringLiteral("sip:%1@10.0.0.%2").arg(1000 + i % 500).arg(i % 250);
    // The text has several lines so that collapsed and expanded rows differ. The Call-ID carries
    // i, which keeps every message distinct.
    p->Message = QStringLiteral("INVITE sip:%1@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1\r\nCall-ID: %2")
                     .arg(2000 + i % 700).arg(i);
    // The store owns the packet from here on, so its fields have to be filled in before this call.
    AddPacket(std::move(p));
  }
};

void BM_CapTickBatch200(benchmark::State& state) {
  BenchStore st;
  // n runs on through the timed loop, so a new packet does not repeat the message of one added in
  // an earlier tick.
  int n = 0;
  for (; n < 10000; ++n)
    st.Add(n);
  for (auto _ : state) {
    // Read before the batch is added, because trimming shifts the row indexes while a packet's
    // number still identifies it. The 10,000 packets added above guarantee a last row; on an empty
    // store the index would be -1.
    const int lastShown = st.VisiblePackets(st.VisibleCount() - 1)->Number();
    for (int i = 0; i < 200; ++i)
      st.Add(n++);
    st.TrimToLimit(10000);
    int appended = 0;
    // Counts from the newest row backwards and stops at the first packet already shown. The work
    // therefore grows with the batch and not with the 10,000 rows, provided numbers rise with the
    // row index.
    for (int i = st.VisibleCount() - 1; i >= 0 && st.VisiblePackets(i)->Number() > lastShown; --i)
      ++appended;
    benchmark::DoNotOptimize(appended);
  }
}
BENCHMARK(BM_CapTickBatch200)->Unit(benchmark::kMillisecond);

void BM_FindOver10000(benchmark::State& state) {
  BenchStore st;
  for (int n = 0; n < 10000; ++n)
    st.Add(n);
  const QStringList cols{QStringLiteral("From"), QStringLiteral("Message")};
  const QString search = QStringLiteral("not-there");
  for (auto _ : state) {
    // found is both the result and the stop sign: the break leaves just the column loop, and found
    // >= 0 then ends the row loop. Since nothing matches here, each pass compares 20,000 values,
    // the messages by their first line.
    int found = -1;
    for (int r = 0; r < st.VisibleCount() && found < 0; ++r)
      for (const QString& c : cols)
        if (PacketTextMatches(st.VisiblePackets(r)->GetValue(c, false), search, false, false)) {
          found = r;
          break;
        }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindOver10000)->Unit(benchmark::kMillisecond);

// The window: a store whose capture hands out 200 packets a tick.
struct BenchWindowStore : BenchStore {
  // Zero until a benchmark sets it, so a receive while the window is being created adds no
  // packets.
  int Batch = 0;
  int Velm_Receive() override {
    // The index follows the store's last packet number, so the texts carry on from tick to tick
    // instead of starting over.
    for (int i = 0; i < Batch; ++i)
      Add(LastPacketNumber() + 1);
    return Batch;
  }
};

TColInfoArray BenchColumns() {
  return {{QStringLiteral("From"), 160, false, false}, {QStringLiteral("Message"), 300, true, false}};
}

void BM_WindowTickAtCap(benchmark::State& state) {
  auto store = std::make_unique<BenchWindowStore>();
  // The window takes over the store in the next line. This plain pointer is kept to change Batch
  // later and must not be used after the window is gone.
  BenchWindowStore* st = store.get();
  TfrmBaseMonitoring w(std::move(store), BenchColumns());
  w.FormCreate();
  // One untimed fetch fills the window to the cap. Batch then drops to 200, so the timed fetches
  // all work on a full window.
  st->Batch = 10000;
  w.FetchPackets();
  st->Batch = 200;
  for (auto _ : state)
    w.FetchPackets();
  state.counters["rows"] = w.RowCount();
}
BENCHMARK(BM_WindowTickAtCap)->Unit(benchmark::kMillisecond);

void BM_WindowRowHeights10000(benchmark::State& state) {
  auto store = std::make_unique<BenchWindowStore>();
  BenchWindowStore* st = store.get();
  TfrmBaseMonitoring w(std::move(store), BenchColumns());
  w.FormCreate();
  st->Batch = 10000;
  w.FetchPackets();
  // Argument 1: every row expanded (each measured); 0: every row collapsed.
  const bool expand = state.range(0) != 0;
  for (auto _ : state)
    w.AdjustRows(expand);
}
BENCHMARK(BM_WindowRowHeights10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The SIP monitor's packets sorted by a column: each tick's batch takes its place among 10,000 rows.
struct BenchSipStore : TGeneralPackets {
  BenchSipStore() : TGeneralPackets(std::make_unique<BenchFilter>()) {}
  int Batch = 0;
  bool Velm_Start() override { return true; }
  bool Velm_Stop() override { return true; }
  int Velm_Receive() override {
    for (int k = 0; k < Batch; ++k) {
      const int i = LastPacketNumber() + 1;
      auto p = std::make_unique<TSIPPacket>();
      // 250 addresses and 7 ports give 1,750 different sources, so among 10,000 packets several
      // share one and a sort by source has ties to settle.
      p->SourceIPAsInt = 0x0A000000u + std::uint32_t(i % 250);
      p->SourcePort = std::uint16_t(5060 + i % 7);
      p->FTimeStamp = QDateTime::fromSecsSinceEpoch(1700000000 + i);
      p->FData = QStringLiteral("INVITE sip:%1@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1\r\nCall-ID: %2").arg(2000 + i % 700).arg(i);
      // Spreads the ids so that neighbours in arrival order are far apart: i = 1 gives 7919 and i
      // = 2 gives 5831.
      p->FSIPCId = QString::number(i * 7919 % 10007);
      AddPacket(std::move(p));
    }
    return Batch;
  }
};

void BM_WindowTickAtCapSorted(benchmark::State& state) {
  // The benchmark argument indexes this array, so DenseRange below must cover its size. Each name
  // must exist in CallMonitoringColumns(), because the column found by name is used without a
  // check.
  static const char* const kColumns[] = {"#", "Packet Source", "Packet"};
  auto store = std::make_unique<BenchSipStore>();
  BenchSipStore* st = store.get();
  TfrmBaseMonitoring w(std::move(store), CallMonitoringColumns());
  w.FormCreate();
  st->Batch = 10000;
  w.FetchPackets();
  // What a header click does: the column sorted ascending, alone.
  w.sgReceivedPackets->Columns()->ColumnByName(QLatin1String(kColumns[state.range(0)]))->SetSortOrder(VelmGrid::TColumnSorting::csAsc);
  st->Batch = 200;
  for (auto _ : state)
    w.FetchPackets();
  state.SetLabel(kColumns[state.range(0)]);
}
BENCHMARK(BM_WindowTickAtCapSorted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SyslogFilter100000(benchmark::State& state) {
  TLogServerMessages list;
  list.Reset(1, 100000);
  const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
  for (int i = 0; i < list.Size(); ++i) {
    // A reference, so the assignments below change the list's own message and not a copy.
    TLogServMessage& m = list.At(i);
    m.FIsRetrieved = true;
    m.FSeverity = i % 8;
    m.FEventTime = base.addSecs(i);
  }
  TViewFilter f;
  // With one message per second, the window leaves out the first 1,000 messages and those after
  // index 99,000. The id range below spans the whole list.
  f.StartTimeStamp = base.addSecs(1000);
  f.EndTimeStamp = base.addSecs(99000);
  f.Ids = {1, 100000};
  f.SkipLMS = true;
  f.MinSeverity = 5;
  for (auto _ : state) {
    f.PrepareIndexList(list);
    benchmark::DoNotOptimize(f.MessageIndexList.size());
  }
}
BENCHMARK(BM_SyslogFilter100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // Offscreen lets the windows run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings go to a temporary directory, so a run neither reads nor changes the user's own.
  // Declared before the application, it is removed after the application is destroyed.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
