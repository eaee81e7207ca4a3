// Deleting many managed devices at once: from the managed devices window's working copy (stored
// and new devices) and from a list told by another administrator's change notice.
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ResidentDevices.h"
#include "forms/devices/MDevicesModel.h"

namespace {

// 10 000 stored devices as the server hands them over.
std::vector<Managed_Device> storedDeviceRecords(int count) {
  std::vector<Managed_Device> recs(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Managed_Device& r = recs[std::size_t(i)];
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.Device_ID = Rec(DB_ID{1, i + 1});
    r.Device_Profile_ID = Rec(DB_ID{0, -1});
    r.Normal_Location_ID = Rec(DB_ID{0, -1});
    r.Protocol = ProtocolType(2);
    r.Enabled = true;
    r.VelmWren_ID = -1;
    const QByteArray id = "ph" + QByteArray::number(i + 1);
    std::memcpy(r.Unique_ID, id.constData(), std::size_t(id.size()));
  }
  return recs;
}

void fillStored(TResidentDeviceList& list, std::vector<Managed_Device>& recs) {
  Managed_DeviceList l{};
  l.List.len = xrpc_uint32_t(recs.size());
  l.List.val = recs.data();
  list.FillFrom(l);
}

// The managed devices window deletes every one of 10 000 stored devices (each marked deleted and
// taken out of the visible list), then every one of 10 000 new ones (each removed).
void BM_DeleteTenThousandStored(benchmark::State& state) {
  std::vector<Managed_Device> recs = storedDeviceRecords(10000);
  std::vector<std::int64_t> ids;
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<TMDevicesModel>();
    fillStored(model->Devices(), recs);
    model->ApplyFilter(QString());
    ids = model->DeviceIds();
    state.ResumeTiming();
    model->DeleteDevices(ids);
    benchmark::DoNotOptimize(model->DeviceIds().size());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteTenThousandStored)->Unit(benchmark::kMillisecond);

void BM_DeleteTenThousandNew(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<TMDevicesModel>();
    const std::vector<std::int64_t> ids = model->CreateDeviceRange(0, QStringLiteral("ph"), 1, 10000);
    state.ResumeTiming();
    model->DeleteDevices(ids);
    benchmark::DoNotOptimize(model->DeviceIds().size());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteTenThousandNew)->Unit(benchmark::kMillisecond);

// Another administrator deleted 10 000 devices: the notice's ids leave a list of 10 000.
void BM_ExternalDeleteOfTenThousand(benchmark::State& state) {
  std::vector<Managed_Device> recs = storedDeviceRecords(10000);
  std::vector<DB_ID> ids;
  for (const Managed_Device& r : recs) ids.push_back(Id(r.Device_ID));
  std::reverse(ids.begin(), ids.end());
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<TResidentDeviceList>();
    fillStored(*list, recs);
    state.ResumeTiming();
    TExternalChangeResult r;
    list->ExternalChangeDeletes(ids.data(), quint32(ids.size()), r);
    benchmark::DoNotOptimize(list->Count());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExternalDeleteOfTenThousand)->Unit(benchmark::kMillisecond);


// The same notice reaching the managed devices window's working copy of the 10 000 devices.
void BM_WindowTakesExternalDeleteOfTenThousand(benchmark::State& state) {
  std::vector<Managed_Device> recs = storedDeviceRecords(10000);
  std::vector<RecDB_ID> ids;
  for (const Managed_Device& r : recs) ids.push_back(r.Device_ID);
  TAdminUINotification notice;
  std::memset(static_cast<void*>(&notice), 0, sizeof notice);
  notice.del_ResidentDevices.List.len = xrpc_uint32_t(ids.size());
  notice.del_ResidentDevices.List.val = ids.data();
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<TMDevicesModel>();
    fillStored(model->Devices(), recs);
    model->ApplyFilter(QString());
    state.ResumeTiming();
    benchmark::DoNotOptimize(model->ProcessExternalChanges(&notice).DevicesDeleted);
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowTakesExternalDeleteOfTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace
