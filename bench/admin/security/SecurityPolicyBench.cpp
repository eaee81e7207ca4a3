// A security policy of about 2,000 nodes (networks with hosts on both sides) against velmsim on
// 127.0.0.251: saved as new records (every record a new id from the system), saved again after
// edits, and read back into a tree, each as one complete write or read of the policy file under
// the system's lock; and copied between the window's two gardens. Goal for each: under 1 s.
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "CoreLogin.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMNodes.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

namespace {

using namespace SPM;
using KDB_SPMDb::TSPMNodeId;

constexpr const char* kPassword = "Policy-Bench-Pw1";

// Adds 20 networks of 49 hosts under each side's private part: 2,000 nodes with the seeded ones.
int Grow(TSPMNodeTree& t) {
  int added = 0;
  for (const char* side : {"LAN\\Private", "WAN\\Private"}) {
    TSPMNode* p = t.FindNode(QString::fromLatin1(side));
    for (int n = 0; n < 20; ++n) {
      auto* net = static_cast<TNetworkSPMNode*>(p->AddChildNode(TSPMNodeId::spmniNetwork));
      net->SetIP(0x0A000000u | std::uint32_t(n << 8));
      net->SetNML(24);
      ++added;
      for (int h = 0; h < 49; ++h) {
        auto* host = static_cast<THostSPMNode*>(net->AddChildNode(TSPMNodeId::spmniHost));
        host->SetIP(0x0A000000u | std::uint32_t(n << 8) | std::uint32_t(h + 1));
        ++added;
      }
    }
  }
  return added;
}

int Count(const TSPMNodeTree& t) {
  int n = 0;
  t.ForEachNode([&](TSPMNode*) { ++n; });
  return n;
}

// The first save of the grown tree: every node gets new records with ids from the system.
void BM_Policy2000New(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Velmsim_Options o;
    o.address = 0x7F0000FBu;  // 127.0.0.251
    o.admin_password = kPassword;
    o.system_type = 1;
    Sim_Fixture fixture(o);
    if (!CoreLogin(QString::fromStdString(fixture.address()), QStringLiteral("admin"), QLatin1String(kPassword))) {
      state.SkipWithError("login failed");
      return;
    }
    RegisterSPMDbModule();
    SPMDbModule().RefreshAll();
    TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
    TSPMNodeTree tree;
    if (!file.Load([&] { tree.Load(); })) {
      state.SkipWithError("load failed");
      return;
    }
    Grow(tree);
    state.counters["nodes"] = Count(tree);
    state.ResumeTiming();
    if (!file.Save([&] { tree.Save(); })) state.SkipWithError("save failed");
    state.PauseTiming();
    disconnect_from_velm();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Policy2000New)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saves of edits and loads run on a policy stored at 2,000 nodes.
void BM_Policy2000Stored(benchmark::State& state) {
  Velmsim_Options o;
  o.address = 0x7F0000FCu;  // 127.0.0.252
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture fixture(o);
  if (!CoreLogin(QString::fromStdString(fixture.address()), QStringLiteral("admin"), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return;
  }
  RegisterSPMDbModule();
  SPMDbModule().RefreshAll();
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
  TSPMNodeTree tree;
  if (!file.Load([&] { tree.Load(); }) || (Grow(tree), !file.Save([&] { tree.Save(); }))) {
    state.SkipWithError("setting up failed");
    return;
  }
  const bool save = state.range(0) == 1;
  int round = 0;
  for (auto _ : state) {
    bool ok = true;
    if (save) {
      state.PauseTiming();
      ++round;
      int i = 0;
      tree.ForEachNode([&](TSPMNode* n) {
        if (n->SPMNodeId() == TSPMNodeId::spmniHost && !static_cast<THostSPMNode*>(n)->IsVelm())
          n->SetName(QStringLiteral("Host %1.%2").arg(round).arg(++i));
      });
      state.ResumeTiming();
      ok = file.Save([&] { tree.Save(); });
    } else {
      TSPMNodeTree again;
      ok = file.Load([&] { again.Load(); });
      state.counters["nodes"] = Count(again);
    }
    if (!ok) state.SkipWithError("file operation failed");
  }
  if (save) state.counters["nodes"] = Count(tree);
  disconnect_from_velm();
}
BENCHMARK(BM_Policy2000Stored)->ArgName("save")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ids a first save of the 2,000-node policy asks for (a Node and an info record per node),
// asked alone: the part of the first save the system's one-id-per-call answer costs.
void BM_Policy2000Ids(benchmark::State& state) {
  Velmsim_Options o;
  o.address = 0x7F0000FDu;  // 127.0.0.253
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture fixture(o);
  if (!CoreLogin(QString::fromStdString(fixture.address()), QStringLiteral("admin"), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return;
  }
  for (auto _ : state)
    for (int i = 0; i < 4000; ++i)
      if (SPMDb().NewPrimaryRecId() == 0) state.SkipWithError("no id");
  state.counters["ids"] = 4000;
  disconnect_from_velm();
}
BENCHMARK(BM_Policy2000Ids)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Copies of a 2,000-node policy with 100 connections between the window's two gardens: the
// easy one into the enhanced one (after loading) and back (a style change).
void BM_Policy2000Copy(benchmark::State& state) {
  TSPMGardener gardener;
  TSPMGarden easy(TSPMGardenId::spmgiEasy, &gardener);
  TSPMGarden enhanced(TSPMGardenId::spmgiEnhanced, &gardener);
  enhanced.SetReplica(&easy);
  TSPMNodeTree& t = *easy.Trees(TSPMTreeId::spmtiEntire);
  t.AddRootNode(TSPMNodeId::spmniServices)->AddChildNode(TSPMNodeId::spmniService);
  t.AddRootNode(TSPMNodeId::spmniLAN);
  t.AddRootNode(TSPMNodeId::spmniWAN);
  Grow(t);
  TSPMNode* wanNet = t.FindNode(QStringLiteral("WAN\\Private"))->Child(0);
  TSPMNode* lanPrivate = t.FindNode(QStringLiteral("LAN\\Private"));
  for (int i = 0; i < 100; ++i) {
    TSPMNode* host = lanPrivate->Child(i % lanPrivate->ChildCount())->Child(i / lanPrivate->ChildCount());
    auto* b = static_cast<TBoundSPMNode*>(host->AddChildNode(TSPMNodeId::spmniOutbound));
    b->BoundData()->SetEntitySPMNode(KDB_SPMDb::TSPMBoundPoint::spmbpDestination, wanNet);
  }
  const bool back = state.range(0) == 1;
  if (back) easy.CopyTo(enhanced, false);
  for (auto _ : state) {
    if (back) enhanced.CopyTo(easy, false);
    else easy.CopyTo(enhanced, false);
  }
  int n = 0;
  (back ? easy : enhanced).ForEachNode([&](TSPMNode*) { ++n; });
  state.counters["nodes"] = n;
}
BENCHMARK(BM_Policy2000Copy)->ArgName("back")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunAdminBenchmarks(argc, argv, "bench_admin_security"); }
