// The small update paths against velmsim: the update agent's signal, the small model's version,
// reboot, rollback and image upload in blocks with progress, and the storage-card and
// system-type questions on the update application's own port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SysCtlTestSupport.h"
#include "platform/Platform.h"
#include "sim/Sim_Updater.h"
#include "uilib/updater/UpdateManagerLark.h"
#include "uilib/updater/Update_Exports.h"
#include "velmnet/Sockets.h"

using namespace sysctl_test;
namespace fs = std::filesystem;

namespace {

// A copy of a field of a packed record (gtest would bind a reference to it).
template <class T>
T V(T x) {
  return x;
}

// The same address in two forms that must be changed together: the number, in host byte order, is
// the template argument of Connected_Suite, and the text below is what the exported functions
// take. 0x87 is 135 and the last byte is 3.
constexpr std::uint32_t kAddress = 0x7F008703u;  // 127.0.135.3
constexpr const char* kAddressText = "127.0.135.3";
constexpr const char* kNobody = "127.0.135.4";   // nothing listens there

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// The upload callback is a plain function that gets a percentage and one integer, so what it
// records and when it stops are kept in the global g_progress. A test reads percents after the
// upload has returned.
struct Progress {
  std::vector<int> percents;
  int stop_after = -1;  // calls after which the callback says stop
};
Progress g_progress;

// Returning true lets the upload go on. The fixed user value 42 shows that the number given to
// UPDWren_SendImage is handed through unchanged.
bool on_progress(std::int32_t percent, std::int32_t user) {
  EXPECT_EQ(user, 42);
  g_progress.percents.push_back(percent);
  // The call is recorded before the decision, so the size includes it: with stop_after 1 the first
  // call sees 1 < 1, returns false and ends the upload after one block. A negative stop_after lets
  // all blocks through.
  return g_progress.stop_after < 0 || int(g_progress.percents.size()) < g_progress.stop_after;
}

std::string bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class Update : public Connected_Suite<kAddress> {
 protected:
  void SetUp() override {
    Connected_Suite::SetUp();
    // g_progress is a global and outlives the fixture, so percentages of an earlier test would
    // otherwise be compared with this test's.
    g_progress = {};
  }
  Sim_Updater& updater() { return sim().updater(); }
  // A local image of `size` bytes of a repeating pattern.
  std::string image(const std::string& name, std::size_t size) {
    // The "local-" prefix is part of the file name that is sent, so a test looks for the result
    // under received("local-" + name).
    fs::path p = fs::path(system_->sys->folder) / ("local-" + name);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = char(i * 7 + 3);
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is handed to the upload.
    std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(size));
    return p.string();
  }
  // Where the simulator stores an upload of this name; the folder comes from the simulator itself,
  // not from the test's own system folder.
  fs::path received(const std::string& name) { return fs::path(updater().image_folder()) / name; }
};

}  // namespace

TEST_F(Update, AgentHearsTheUserInterfaceIsReady) {
  UA_UpdateUI_Ready();
  // The count is polled, as the signal may reach the simulator after the call has returned.
  EXPECT_TRUE(wait_for([&] { return updater().ui_ready_count() == 1; }));
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Update, VersionRebootAndRollback) {
  IPC_UpdateWren::t_version v;
  // The structure is constructed before a query fills it and freed afterwards; the pair is
  // repeated for the second query so that the text seen after the rollback can't be left over from
  // the first.
  IPC_UpdateWren::t_version_Construct(&v);
  UPDWren_GetVersion(&v, IPC_UpdateWren::CURRENT_IMAGE);
  EXPECT_STREQ(v.version, "14.0.6");
  IPC_UpdateWren::t_version_Free(&v);
  EXPECT_TRUE(UPDWren_Rollback());
  IPC_UpdateWren::t_version_Construct(&v);
  UPDWren_GetVersion(&v, IPC_UpdateWren::CURRENT_IMAGE);
  EXPECT_STREQ(v.version, "14.0.5");
  IPC_UpdateWren::t_version_Free(&v);
  UPDWren_Reboot();
  // The counter is read without waiting, so the reboot request must have been taken by the
  // simulator when the call returns.
  EXPECT_EQ(updater().reboots(), 1u);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Update, ImageGoesUpInBlocksWithProgress) {
  // The percentages are the bytes sent so far times 100 over the size, cut to a whole number:
  // 10240 of 25000 gives 40.96 and so 40, 20480 gives 81, and the last short block gives 100.
  struct Case {
    std::size_t size;
    int stop_after;
    std::vector<int> percents;
    std::size_t received;
  } cases[] = {
      {25000, -1, {40, 81, 100}, 25000},  // blocks of 10240, 10240 and 4520
      {25000, 1, {40}, 10240},            // stopped after one block: closed, no report
      {0, -1, {}, 0},                     // opened and closed, no block, no progress
      {10240, -1, {100}, 10240},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "img" + std::to_string(n++) + ".bin";
    std::string path = image(name, c.size);
    // The recorder is emptied for each case and then given its stop count; in the other order the
    // reset would wipe the count back to -1.
    g_progress = {};
    g_progress.stop_after = c.stop_after;
    UPDWren_SendImage(path.c_str(), &on_progress, 42, IPC_UpdateWren::UPGRADE);
    EXPECT_EQ(V(g_progress.percents), V(c.percents)) << name;
    EXPECT_TRUE(take_reports().empty()) << name;
    // The image arrives under its name without folders.
    ASSERT_TRUE(fs::exists(received("local-" + name))) << name;
    // Only the first c.received bytes are expected: an upload stopped by its callback still leaves
    // a file under the final name, holding the 10240 bytes sent until then.
    EXPECT_EQ(bytes_of(received("local-" + name)), bytes_of(path).substr(0, V(c.received)));
  }
}

TEST_F(Update, RefusedBlockStopsTheUploadWithOneReport) {
  std::string path = image("refused.bin", 30000);
  // One block is let through and the next is refused, which is why a single percentage is
  // expected: 10240 of 30000 is 34.13, cut to 34. The setting goes back to -1 before the other
  // uploads below.
  updater().fail_writes_after(1);
  UPDWren_SendImage(path.c_str(), &on_progress, 42, IPC_UpdateWren::UPGRADE);
  updater().fail_writes_after(-1);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].cls), dxGeneric);
  EXPECT_EQ(bare(r[0].text), "Unable to upload rpm file local-refused.bin");
  EXPECT_EQ(V(g_progress.percents), std::vector<int>{34});
  EXPECT_FALSE(fs::exists(received("local-refused.bin")));  // never under its final name

  // The null callback shows that progress is optional. This report gives the full path, whereas
  // the one for the refused block names the bare file.
  UPDWren_SendImage((system_->sys->folder + "/missing.bin").c_str(), nullptr, 0, IPC_UpdateWren::UPGRADE);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to open file " + system_->sys->folder + "/missing.bin");
  // The image exists and can be read, so the only thing wrong with this call is the install mode
  // 9; the failure is therefore reported as one of starting the update, and the connection
  // survives all three failures.
  UPDWren_SendImage(path.c_str(), nullptr, 0, IPC_UpdateWren::t_inst_mode(9));
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "Unable initiate software update on Velm");
  EXPECT_TRUE(is_connected());
}

TEST_F(Update, StorageCardUpdaterIsOneObjectOnItsOwnConnection) {
  void* first = VelmLark_InitUpdater(kAddressText);
  ASSERT_NE(first, nullptr);
  void* second = VelmLark_InitUpdater(kAddressText);
  ASSERT_NE(second, nullptr);
  // After two calls instance() is the pointer the second one returned. The first pointer is not
  // used again, since nothing here shows that its object still exists.
  EXPECT_EQ(UpdateManagerLark::instance(), second);

  IPC_CompactFlash::t_CF_status status;
  IPC_CompactFlash::t_CF_status_Construct(&status);
  UPDLark_CF_GetStatus(&status);
  EXPECT_EQ(V(status.status), IPC_CompactFlash::CF_NoPartitions);
  IPC_CompactFlash::t_CF_status_Free(&status);

  // Formatting is what moves the card from CF_NoPartitions to CF_NoVelmBuild in the second status
  // query, which shows that command and query reach the same simulated card. The cast is needed as
  // par is a plain char pointer.
  IPC_CompactFlash::t_CF_RunCmd cmd{};
  cmd.cmd = IPC_CompactFlash::CF_FORMAT_DISK;
  cmd.par = const_cast<char*>("");
  IPC_CompactFlash::t_CF_run_status run;
  IPC_CompactFlash::t_CF_run_status_Construct(&run);
  UPDLark_CF_RunCmd(&run, &cmd);
  EXPECT_EQ(V(run.ret), IPC_CompactFlash::CF_Run_OK);
  IPC_CompactFlash::t_CF_run_status_Free(&run);
  IPC_CompactFlash::t_CF_status_Construct(&status);
  UPDLark_CF_GetStatus(&status);
  EXPECT_EQ(V(status.status), IPC_CompactFlash::CF_NoVelmBuild);
  IPC_CompactFlash::t_CF_status_Free(&status);
  EXPECT_TRUE(take_reports().empty());

  VelmLark_DestroyUpdater();
  EXPECT_EQ(UpdateManagerLark::instance(), nullptr);
  // The structure is constructed and freed here too, even though no answer fills it: the pairing
  // belongs to the caller and does not depend on the query's success.
  IPC_CompactFlash::t_CF_status_Construct(&status);
  UPDLark_CF_GetStatus(&status);  // without an updater: reported, nothing called
  IPC_CompactFlash::t_CF_status_Free(&status);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].cls), dxGeneric);
  // Destroying the updater leaves the suite's main connection up, as the updater has a connection
  // of its own.
  EXPECT_TRUE(is_connected());
}

TEST_F(Update, DirectQuestionsToAnAddressWhereNothingListens) {
  EXPECT_EQ(UPD_GetSystemType(kAddressText), 7);
  {
    // The braces limit the capture to the one call whose log line is wanted. The same failure
    // returns -1 here without any report, while VelmLark_InitUpdater below raises a dxConnection
    // report.
    velm::platform::Debug_Output_Capture out;
    EXPECT_EQ(UPD_GetSystemType(kNobody), -1);
    EXPECT_TRUE(out.contains("Failed to connect to AT_UPDATE"));
  }
  EXPECT_TRUE(take_reports().empty());  // only logged

  EXPECT_EQ(VelmLark_InitUpdater(kNobody), nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].cls), dxConnection);
  EXPECT_TRUE(is_connected());  // the tunnel stays
}

// A name that does not resolve leaves the empty address: the updater reaches no system, not a
// listener of this machine on the update application's port.
TEST_F(Update, AnAddressThatDoesNotResolveReachesNoSystem) {
  // On Linux a connection to the all-zero address reaches the local host. With a listener waiting
  // on loopback, an updater that tried the empty address would be accepted and the null check
  // below would fail.
  t_ip_address lo(0x7F000001u);
  std::unique_ptr<WS_TCP> local;
  try {
    // Another program may hold the port; the test then skips, since it could not tell whose
    // listener was reached.
    local = std::make_unique<WS_TCP>(std::uint16_t(7134), &lo);
  } catch (const Socket_Error&) {
    GTEST_SKIP() << "127.0.0.1:7134 is taken";
  }
  local->listen();
  ASSERT_EQ(VelmLark_InitUpdater("no-such-host.invalid"), nullptr);
  EXPECT_EQ(UpdateManagerLark::instance(), nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].cls), dxConnection);
  // The error name shows that the address itself was refused. A refused connection would carry
  // another code and would mean that the empty address had been tried.
  EXPECT_NE(r[0].text.find("WSAEADDRNOTAVAIL"), std::string::npos) << r[0].text;
  EXPECT_EQ(UPD_GetSystemType("no-such-host.invalid"), -1);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_TRUE(is_connected());
}
