// Transfers cut by the system going away: velmsim runs as a process and is killed in the middle
// of an upload and of a download. Both fail cleanly and neither side keeps a partial file under
// the final name.
#include "TempFolder.h"
#include <signal.h>

#include "FilesSupport.h"
#include "SimProgram.h"
#include "sim/Sim_Files.h"
#include "uilib/files/FileExports.h"

using namespace files_test;

namespace {

constexpr const char* kAddress = "127.0.132.2";
constexpr const char* kPassword = "Cut-Test-Pw1";
constexpr std::int32_t IO_LOG_ = 10;

struct Killer {
  Program* program = nullptr;
  int reports = 0;
  static bool cb(std::int32_t percent, void* data) {
    auto* k = static_cast<Killer*>(data);
    ++k->reports;
    if (percent >= 20 && k->program) {
      k->program->signal(SIGKILL);
      k->program->exit_code(5000);
      k->program = nullptr;
    }
    return true;
  }
};

class Cut : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t_template = TempTemplate("files-cut-XXXXXX");
    char* t = t_template.data();
    dir_.path = ::mkdtemp(t);
    state_ = dir_.path + "/state.sqlite";
    area_ = dir_.path + "/state-files/FileManager/IO_LOG";
    local_ = dir_.path + "/local";
    std::filesystem::create_directories(local_);
    ADLL_SetExceptionCallback(&record_report);
  }
  void TearDown() override {
    disconnect();
    ADLL_DelExceptionCallback();
  }
  std::unique_ptr<Program> start() {
    auto p = std::make_unique<Program>(std::vector<std::string>{"--address", kAddress, "--state", state_,
                                                                "--admin-password", kPassword});
    EXPECT_TRUE(p->wait_output("ready")) << p->output();
    return p;
  }
  void connect() {
    conn_ = std::make_unique<Admin_Connection>(kAddress, kPassword);
    ASSERT_TRUE(conn_->ok());
  }
  void disconnect() { conn_.reset(); }
  struct Dir {
    std::string path;
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir_;
  std::string state_, area_, local_;
  std::unique_ptr<Admin_Connection> conn_;
};

}  // namespace

TEST_F(Cut, KilledSystemLeavesNoPartialFileOnEitherSide) {
  const std::string big = local_ + "/big.bin";
  write_file(big, random_bytes(50u << 20, 11));

  // Upload cut after a fifth.
  {
    auto program = start();
    connect();
    Killer k{program.get()};
    EXPECT_FALSE(FM_Send_NoThrow(big.c_str(), "cut.bin", IO_LOG_, true, &Killer::cb, &k));
    EXPECT_TRUE(take_reports().empty());  // the quiet variant reports nothing
    EXPECT_EQ(k.program, nullptr);  // it was killed on the way
    EXPECT_LT(k.reports, 100);
    EXPECT_FALSE(is_connected());
    EXPECT_FALSE(exists(area_ + "/cut.bin"));
    disconnect();
  }
  // The next start removes what the cut upload left under its temporary name.
  {
    auto program = start();
    EXPECT_TRUE(names_with_prefix(dir_.path + "/state-files", Sim_Files::kPartPrefix).empty());
    EXPECT_FALSE(exists(area_ + "/cut.bin"));
    write_file(area_ + "/whole.bin", read_file(big));
    connect();
    // Download cut after a fifth: the local file that was there stays as it was.
    const std::string target = local_ + "/target.bin";
    write_file(target, "old");
    // The reporting variant: the lost connection is reported once.
    Killer k{program.get()};
    FM_Recv("whole.bin", target.c_str(), IO_LOG_, true, &Killer::cb, &k);
    EXPECT_EQ(k.program, nullptr);
    const auto r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].cls, dxConnection) << r[0].text;
    EXPECT_FALSE(is_connected());
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_with_prefix(local_, "target.bin").size(), 1u);  // no temporary file beside it
    disconnect();
  }
  // A whole round trip after the restart still works.
  {
    auto program = start();
    connect();
    FM_Send(big.c_str(), "again.bin", IO_LOG_, true, nullptr, nullptr);
    FM_Recv("again.bin", (local_ + "/again.bin").c_str(), IO_LOG_, true, nullptr, nullptr);
    EXPECT_TRUE(take_reports().empty());
    EXPECT_EQ(sha256_file(local_ + "/again.bin"), sha256_file(big));
    EXPECT_EQ(sha256_file(area_ + "/again.bin"), sha256_file(big));
  }
}
