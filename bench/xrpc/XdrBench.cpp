// XDR encode and decode of one representative record: the engine's coders against the
// reference coder (libtirpc over memory) on the same record shape.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchRecord.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC.h"

namespace {

#pragma pack(push, 1)
struct vb_group {
  std::int32_t id;
  char* name;
};
struct vb_user {
  std::int32_t id;
  std::uint32_t flags;
  std::int64_t created;
  bool active;
  std::int32_t kind;
  char* login;
  char* full_name;
  char extension[16];
  struct {
    std::uint32_t len;
    unsigned char* val;
  } key;
  struct {
    std::uint32_t len;
    vb_group* val;
  } groups;
};
#pragma pack(pop)

void xdr_vb_group(XDR_Stream* x, void* v) {
  unsigned char* p = static_cast<unsigned char*>(v);
  xdr_int(x, p + offsetof(vb_group, id));
  x->XDR_string(reinterpret_cast<char**>(p + offsetof(vb_group, name)), 64);
}

void xdr_vb_user(XDR_Stream* x, void* v) {
  unsigned char* p = static_cast<unsigned char*>(v);
  xdr_int(x, p + offsetof(vb_user, id));
  xdr_u_int(x, p + offsetof(vb_user, flags));
  xdr_hyper(x, p + offsetof(vb_user, created));
  xdr_bool(x, p + offsetof(vb_user, active));
  xdr_enum(x, p + offsetof(vb_user, kind));
  x->XDR_string(reinterpret_cast<char**>(p + offsetof(vb_user, login)), 64);
  x->XDR_string(reinterpret_cast<char**>(p + offsetof(vb_user, full_name)), 128);
  x->XDR_fixedstring(reinterpret_cast<char*>(p + offsetof(vb_user, extension)), 16);
  x->XDR_bytes(reinterpret_cast<unsigned char**>(p + offsetof(vb_user, key) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(vb_user, key)), 256);
  x->XDR_array(reinterpret_cast<void**>(p + offsetof(vb_user, groups) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(vb_user, groups)), 64, sizeof(vb_group),
               xdr_vb_group);
}

struct Sample {
  vb_user u;
  unsigned char blob[kBlob];
  vb_group groups[kGroups];
  char names[kGroups][24];
  Sample() {
    std::memset(&u, 0, sizeof u);
    u.id = 4711;
    u.flags = 0x13;
    u.created = 1700000000123;
    u.active = true;
    u.kind = 3;
    u.login = const_cast<char*>("j.random");
    u.full_name = const_cast<char*>("J. Random Administrator");
    std::strcpy(u.extension, "4711");
    for (int i = 0; i < kBlob; ++i) blob[i] = static_cast<unsigned char>(i);
    u.key.len = kBlob;
    u.key.val = blob;
    for (int i = 0; i < kGroups; ++i) {
      std::snprintf(names[i], sizeof names[i], "group-%02d-members", i % 100);
      groups[i].id = 100 + i;
      groups[i].name = names[i];
    }
    u.groups.len = kGroups;
    u.groups.val = groups;
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

struct Esl_Up {
  Esl_Up() {
    ESL_Debug_Manager::set_autoload(false);
    ESL_Object_Manager::startup();
  }
} esl_up;

void BM_Velm_Encode(benchmark::State& state) {
  std::vector<unsigned char> buf(4096);
  std::size_t n = 0;
  for (auto _ : state) {
    XRPC_Memory_Stream::Output out(buf.data(), buf.size());
    xdr_vb_user(out.xdr(), &sample().u);
    n = out.size();
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * n));
  state.counters["wire_bytes"] = double(n);
}

void BM_Velm_Decode_Free(benchmark::State& state) {
  std::vector<unsigned char> buf(4096);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  xdr_vb_user(out.xdr(), &sample().u);
  std::size_t n = out.size();
  for (auto _ : state) {
    XRPC_Memory_Stream::Input in(buf.data(), n);
    vb_user u;
    std::memset(&u, 0, sizeof u);
    xdr_vb_user(in.xdr(), &u);
    benchmark::DoNotOptimize(&u);
    XDR_Free(&u, xdr_vb_user);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * n));
}

void BM_Tirpc_Encode(benchmark::State& state) {
  std::vector<char> buf(4096);
  std::size_t n = 0;
  for (auto _ : state) {
    n = tirpc_encode_sample(buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  if (!n) state.SkipWithError("reference encode failed");
  state.SetBytesProcessed(std::int64_t(state.iterations() * n));
  state.counters["wire_bytes"] = double(n);
}

void BM_Tirpc_Decode_Free(benchmark::State& state) {
  std::vector<char> buf(4096);
  std::size_t n = tirpc_encode_sample(buf.data(), buf.size());
  bool ok = true;
  for (auto _ : state) ok &= tirpc_decode_free(buf.data(), n);
  if (!ok) state.SkipWithError("reference decode failed");
  state.SetBytesProcessed(std::int64_t(state.iterations() * n));
}

}  // namespace

BENCHMARK(BM_Velm_Encode);
BENCHMARK(BM_Tirpc_Encode);
BENCHMARK(BM_Velm_Decode_Free);
BENCHMARK(BM_Tirpc_Decode_Free);

BENCHMARK_MAIN();
