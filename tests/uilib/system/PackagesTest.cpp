// Software packages against velmsim's package area: real packages built with rpmbuild (a valid
// one, one with a damaged header, one cut short) go through upload, signature check and
// extraction; versions, rollback and revert; the upload's portions, progress, cancel and errors.
#include "TempFolder.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SystemTestSupport.h"
#include "xrpc/XRPC_Free.h"

// POSIX leaves this declaration to the program. run() hands it to posix_spawnp so that the child
// gets the test's own environment.
extern char** environ;

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// Key of the upload's write request in the simulator's model: calls() counts portions by it, and
// add_fault() uses it to pick the request that fails.
constexpr std::uint32_t kWriteRpm = 0x03070002u;

struct Temp_Folder {
  std::string path;
  Temp_Folder() {
    // mkdtemp writes the final name over the X characters in place, so it needs a writable buffer
    // that outlives the call, not a literal.
    std::string t_template = TempTemplate("system-packages-XXXXXX");
    char* t = t_template.data();
    path = ::mkdtemp(t);
  }
  ~Temp_Folder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing. An exception leaving a
    // destructor would end the whole test process.
    std::filesystem::remove_all(path, ec);
  }
};

// Runs a program found through PATH and waits for it. The answer is true only if it started, ended
// by itself and returned 0; death by a signal counts as failure. The arguments come by value
// because argv needs writable strings that live until the spawn.
bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdout and stderr both go to /dev/null, which keeps its output out of the test
  // log.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawnp returns the error number itself. After a failure there is no child, so waitpid
  // must not be reached.
  if (rc != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A package built by rpmbuild in `dir`; its path.
std::string build_package(const std::string& dir, const std::string& version) {
  // The version is part of both the build tree and the spec name, so a test can build 1.2 and 1.3
  // in the same folder without one overwriting the other.
  std::string top = dir + "/rpm-" + version;
  std::string spec = dir + "/velmpkg-" + version + ".spec";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // spec before rpmbuild opens it.
  std::ofstream(spec) << "Name: velmpkg\nVersion: " << version
                      << "\nRelease: 3\nSummary: Package of the package-area test\nLicense: Proprietary\n"
                         "BuildArch: noarch\n%description\nBuilt by the test.\n%install\n"
                         "mkdir -p %{buildroot}/opt/velm\necho " << version
                      << " > %{buildroot}/opt/velm/version.txt\n%files\n/opt/velm/version.txt\n";
  // Pointing _topdir and _dbpath into the test's folder keeps the build away from the user's
  // rpmbuild tree and the system's rpm database.
  if (!run({"rpmbuild", "-bb", "--quiet", "--define", "_topdir " + top, "--define", "_dbpath " + top,
            "--define", "_build_id_links none",
            spec}))
    return "";
  // rpmbuild names the result name-version-release.arch. Version 1.2 with the spec's release 3
  // gives velmpkg-1.2-3.noarch.rpm, and the tests therefore expect the version "1.2-3".
  return top + "/RPMS/noarch/velmpkg-" + version + "-3.noarch.rpm";
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Recorder for the upload's progress callback. The test passes its address as the callback's data
// pointer, so the object must outlive the FM_SendRpm call.
struct Progress {
  std::vector<int> seen;
  int cancel_at = -1;  // answer false on this call (0 = the first)
  static bool callback(std::int32_t percent, void* data) {
    auto* p = static_cast<Progress*>(data);
    p->seen.push_back(percent);
    // The percentage is stored first, so seen.size() already counts this call. With cancel_at 0
    // the first call compares 1 <= 0 and answers false; with cancel_at 1 the first call passes and
    // the second, 2 <= 1, cancels.
    return p->cancel_at < 0 || int(p->seen.size()) <= p->cancel_at;
  }
};

class Packages : public Connected {
 protected:
  Packages() : Connected(5) {}
  void SetUp() override {
    Connected::SetUp();
    valid_ = build_package(folder_.path, "1.2");
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
    // empty package path.
    ASSERT_FALSE(valid_.empty()) << "rpmbuild failed";
  }
  // Path of an uploaded file on the simulator's side, so tests can compare the stored bytes
  // directly instead of asking through the library.
  std::string area(const std::string& name) { return store().package_dir() + "/" + name; }
  // Starts the check and reads its status straight away, without polling; the tests expect it to
  // be done by then. The returned status still owns its strings, so the caller has to pass it to
  // t_rpm_async_status_Free.
  IPC_RPM_Extract_Manager::t_rpm_async_status sig_check(const char* name) {
    IPC_RPM_Extract_Manager::t_rpm_async_item item;
    IPC_RPM_Extract_Manager::t_rpm_async_item_Construct(&item);
    item.type = RPM_SOFTWARE;
    // The name is a heap copy because t_rpm_async_item_Free releases the item's strings; a literal
    // must not end up there.
    item.name = XRPC_Strdup(name);
    FM_RpmAsyncSigCheck(&item);
    IPC_RPM_Extract_Manager::t_rpm_async_item_Free(&item);
    IPC_RPM_Extract_Manager::t_rpm_async_status st;
    IPC_RPM_Extract_Manager::t_rpm_async_status_Construct(&st);
    FM_RpmAsyncGetStatus(&st);
    return st;
  }
  // Answers "" both when the call did not succeed and when there is no version. The text is copied
  // into out before the reply that holds it is freed.
  std::string version(t_rpm_type type) {
    IPC_File_Transfer_io::t_rpm_ver v;
    IPC_File_Transfer_io::t_rpm_ver_Construct(&v);
    FM_GetRpmVersion(&v, type);
    std::string out = v.ok && v.data.version ? v.data.version : "";
    IPC_File_Transfer_io::t_rpm_ver_Free(&v);
    return out;
  }
  Temp_Folder folder_;
  std::string valid_;
};

}  // namespace

TEST_F(Packages, AValidPackageIsUploadedCheckedAndExtracted) {
  Progress progress;
  FM_SendRpm(valid_.c_str(), &Progress::callback, &progress);
  // The small package fits into one portion, so the callback runs once, already with 100.
  EXPECT_EQ(progress.seen, std::vector<int>{100});
  EXPECT_EQ(read_file(area("velmpkg-1.2-3.noarch.rpm")), read_file(valid_));

  auto st = sig_check("velmpkg-1.2-3.noarch.rpm");
  // EXPECT_EQ binds its arguments by reference. The unary plus hands it a temporary copy instead,
  // which also works for fields that cannot be bound, such as packed ones.
  EXPECT_EQ(+st.task, IPC_RPM_Extract_Manager::RPM_TASK_SIGCHECK);
  EXPECT_EQ(+st.state, IPC_RPM_Extract_Manager::RPM_STATE_DONE);
  EXPECT_EQ(+st.errcode, 0);
  EXPECT_EQ(int(st.progress), 100);
  IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&st);

  // A Windows path and the plain name send the same request.
  FM_ExtractRpm("C:\\Updates\\velmpkg-1.2-3.noarch.rpm", RPM_SOFTWARE);
  EXPECT_EQ(version(RPM_SOFTWARE), "1.2-3");
  FM_ExtractLangRpm("velmpkg-1.2-3.noarch.rpm");
  // The language package has a version of its own, although it was installed here from the same
  // file as the software.
  EXPECT_EQ(version(RPM_LANG), "1.2-3");

  IPC_File_Transfer_io::t_rpm_ver summary;
  IPC_File_Transfer_io::t_rpm_ver_Construct(&summary);
  FM_GetRpmSummary(&summary, RPM_SOFTWARE);
  // The summary call uses the same reply type as the version call and returns the spec's Summary
  // text in its version field.
  EXPECT_STREQ(summary.data.version, "Package of the package-area test");
  IPC_File_Transfer_io::t_rpm_ver_Free(&summary);
  IPC_File_Transfer_io::t_rpm_ver_array list;
  IPC_File_Transfer_io::t_rpm_ver_array_Construct(&list);
  FM_GetRpmVersionList(&list);
  EXPECT_TRUE(+list.ok);
  // One entry for the software and one for the language package.
  EXPECT_EQ(+list.array.len, 2u);
  IPC_File_Transfer_io::t_rpm_ver_array_Free(&list);
  FM_RpmCheckDuplicates();
  FM_RpmRepairDuplicates();
  EXPECT_TRUE(take_reports().empty());
}

// A local file whose size cannot be measured (a pipe) sends nothing and says why; an exception
// from the host's progress callback is reported, not carried out of the library.
TEST_F(Packages, UnmeasurableFilesAndFailingCallbacksAreReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The four waiting bytes make sure there is data to send, so an empty upload area is due to the
  // failed measurement and not to an empty source.
  ASSERT_EQ(::write(fds[1], "rpm!", 4), 4);
  const std::string pipe_path = "/proc/self/fd/" + std::to_string(fds[0]);
  FM_SendRpm(pipe_path.c_str(), nullptr, nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxGeneric);
  EXPECT_TRUE(starts_with(r[0].text, "fseek error")) << r[0].text;
  // Uploads are stored under the last part of the local path, which for /proc/self/fd/N is the
  // descriptor number.
  EXPECT_FALSE(std::ifstream(area(std::to_string(fds[0]))).good()) << "nothing may be uploaded";

  const auto throwing = [](std::int32_t, void*) -> bool { throw std::runtime_error("host failure"); };
  EXPECT_NO_THROW(FM_SendRpm(valid_.c_str(), throwing, nullptr));
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(starts_with(r[0].text, "Unknown exception")) << r[0].text;
  // A failing callback leaves the connection up, unlike the remote-call error in
  // UploadErrorsNameTheFile.
  EXPECT_TRUE(is_connected());
}

TEST_F(Packages, DamagedAndTruncatedPackagesAreRefused) {
  std::string bytes = read_file(valid_);
  ASSERT_GT(bytes.size(), 400u);
  std::string broken = bytes;
  // An rpm file starts with a 96-byte lead, which stays intact here. Only the 16 bytes from 96 to
  // 111 that open the signature header are overwritten.
  for (int i = 96; i < 112; ++i) broken[i] = '\xFF';  // the signature header's magic and counts
  write_file(folder_.path + "/broken.rpm", broken);
  // 200 bytes keep the lead and the header's opening 16 bytes (96 + 16 = 112) but leave only 88
  // bytes of what follows, so this header starts well and breaks off.
  write_file(folder_.path + "/truncated.rpm", bytes.substr(0, 200));

  for (const char* name : {"broken.rpm", "truncated.rpm"}) {
    FM_SendRpm((folder_.path + "/" + name).c_str(), nullptr, nullptr);
    EXPECT_TRUE(take_reports().empty()) << name;  // the upload itself does not look inside
    auto st = sig_check(name);
    // DONE only says that the check has finished; its verdict is in errcode.
    EXPECT_EQ(+st.state, IPC_RPM_Extract_Manager::RPM_STATE_DONE);
    EXPECT_NE(+st.errcode, 0) << name;
    EXPECT_TRUE(starts_with(st.errtext ? st.errtext : "", "Package header is damaged: ")) << st.errtext;
    IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&st);

    // Extraction refuses the file on its own account and reports once. Reports are taken in every
    // round, so the count of one holds for this file alone.
    FM_ExtractRpm(name, RPM_SOFTWARE);
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u) << name;
    EXPECT_EQ(r[0].cls, dxGeneric);
    EXPECT_TRUE(starts_with(r[0].text, std::string("Unable to extract rpm file ") + name + " [FileManager.cpp :"))
        << r[0].text;
  }
  EXPECT_EQ(version(RPM_SOFTWARE), "");  // nothing was installed
  EXPECT_TRUE(is_connected());
}

TEST_F(Packages, RollbackReturnsToThePreviousVersionOnce) {
  std::string newer = build_package(folder_.path, "1.3");
  ASSERT_FALSE(newer.empty());
  FM_SendRpm(valid_.c_str(), nullptr, nullptr);
  // The full local path is passed here, yet extraction finds the uploaded file: only the file name
  // matters, as with the Windows path above.
  FM_ExtractRpm(valid_.c_str(), RPM_SOFTWARE);
  FM_SendRpm(newer.c_str(), nullptr, nullptr);
  FM_ExtractRpm(newer.c_str(), RPM_SOFTWARE);
  EXPECT_EQ(version(RPM_SOFTWARE), "1.3-3");
  IPC_File_Transfer_io::t_rollback_info info;
  IPC_File_Transfer_io::t_rollback_info_Construct(&info);
  FM_GetRpmRollbackInfo(&info);
  EXPECT_TRUE(+info.rollback_possible);
  EXPECT_STREQ(info.ver, "1.2-3");
  IPC_File_Transfer_io::t_rollback_info_Free(&info);
  FM_RollbackRpm();
  EXPECT_EQ(version(RPM_SOFTWARE), "1.2-3");
  EXPECT_TRUE(take_reports().empty());
  // The first rollback used up the one stored step from 1.3 to 1.2, so this one is refused.
  FM_RollbackRpm();
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(starts_with(r[0].text, "Unable to rollback uploaded rpm file [FileManager.cpp :"));

  // Revert follows the order of uploads, not what is installed: the 1.3 file goes although the
  // rollback has already made 1.2 the current version.
  FM_RevertRpm();  // removes the last upload
  EXPECT_FALSE(std::filesystem::exists(area("velmpkg-1.3-3.noarch.rpm")));
  EXPECT_TRUE(std::filesystem::exists(area("velmpkg-1.2-3.noarch.rpm")));
  // Only one revert is possible. The second is refused even though the 1.2 file is still in the
  // area.
  FM_RevertRpm();
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(starts_with(r[0].text, "Unable to revert uploaded rpm file"));
}

TEST_F(Packages, ALargePackageTravelsInPortionsOfSixteenMebibytes) {
  std::string big(40000000, '\0');
  // Puts a changing byte at the start of every 4096-byte block, so that data moved by a block
  // shows up in the comparison below.
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = char(i / 4096);
  write_file(folder_.path + "/big.rpm", big);
  std::uint64_t writes = sim().model().calls(kWriteRpm);
  Progress progress;
  FM_SendRpm((folder_.path + "/big.rpm").c_str(), &Progress::callback, &progress);
  // A portion is 16777216 bytes. After one, 16777216 * 100 / 40000000 is 41.9, after two 83.9,
  // both rounded down; the last 6445568 bytes complete the 100.
  EXPECT_EQ(progress.seen, (std::vector<int>{41, 83, 100}));
  EXPECT_EQ(sim().model().calls(kWriteRpm) - writes, 3u);
  EXPECT_EQ(std::filesystem::file_size(area("big.rpm")), 40000000u);
  // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 40 MB, as EXPECT_EQ
  // would.
  EXPECT_TRUE(read_file(area("big.rpm")) == big);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Packages, ACancelledUploadIsDeletedAndAnEmptyOneSendsNoPortion) {
  std::string big(20000000, 'x');
  write_file(folder_.path + "/cancel.rpm", big);
  Progress cancel;
  cancel.cancel_at = 0;
  FM_SendRpm((folder_.path + "/cancel.rpm").c_str(), &Progress::callback, &cancel);
  // The callback runs after a portion has been sent: 16777216 of 20000000 bytes is 83 percent.
  // Answering false there stops the second portion, and neither the final file nor the .part file
  // may remain.
  EXPECT_EQ(cancel.seen, std::vector<int>{83});
  EXPECT_FALSE(std::filesystem::exists(area("cancel.rpm")));
  EXPECT_FALSE(std::filesystem::exists(area("cancel.rpm.part")));

  write_file(folder_.path + "/empty.rpm", "");
  std::uint64_t writes = sim().model().calls(kWriteRpm);
  Progress none;
  FM_SendRpm((folder_.path + "/empty.rpm").c_str(), &Progress::callback, &none);
  EXPECT_TRUE(none.seen.empty());
  // An empty file makes no write request and no progress call, but it still appears in the area
  // with size 0.
  EXPECT_EQ(sim().model().calls(kWriteRpm), writes);
  EXPECT_TRUE(std::filesystem::exists(area("empty.rpm")));
  EXPECT_EQ(std::filesystem::file_size(area("empty.rpm")), 0u);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Packages, UploadErrorsNameTheFile) {
  FM_SendRpm((folder_.path + "/missing.rpm").c_str(), nullptr, nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(starts_with(r[0].text, "unable to open file " + folder_.path + "/missing.rpm [")) << r[0].text;

  // The fault hits the write request, so the local file opens normally and the upload fails only
  // once it is under way.
  sim().model().add_fault(Sim_Fault{kWriteRpm, SF_ERROR_REPLY, 3});
  FM_SendRpm(valid_.c_str(), nullptr, nullptr);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);  // a remote-call error: the connection is dropped
  EXPECT_FALSE(is_connected());
}
