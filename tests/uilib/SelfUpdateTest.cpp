// The self-update against velmsim's update service: the scenarios of the version check, the
// descriptor, block and whole-file downloads, and the companion-client update.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "../sim/SimTestSupport.h"
#include "UpdateTestSupport.h"
#include "sim/Sim_Update_Service.h"
#include "sim/Velmsim.h"
#include "uilib/Admin_Update_Info.h"
#include "uilib/Dorvex_Update_Info.h"
#include "uilib/UTC_Mode.h"
#include "ScopedEnv.h"

namespace {

const std::string kSetup(10000, 'S');  // spans three blocks of 4096 bytes

// Runs the update check against a simulator with three folders: `files` holds what the service
// offers, `tmp` receives the downloads and `runtime` is the process's runtime folder. Questions go
// to the scripted host UI and program starts to the recording runner, so nothing is shown or
// really started.
class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    files = std::make_unique<Temp_Dir>();
    tmp = std::make_unique<Temp_Dir>();
    runtime = std::make_unique<Temp_Dir>();
    ::chmod(runtime->path.c_str(), 0700);
    // The downloads go below TMPDIR. Pointing it to an empty folder of the test's own lets the
    // tests find, or rule out, what a download left behind.
    tmpdir_env.emplace("TMPDIR", tmp->path);
    runtime_env.emplace("XDG_RUNTIME_DIR", runtime->path);
    utc_mode_reset();
    CMN_Is_UTC_Mode(nullptr);  // decided from this process's command line: off
    // Shortens the pause between attempts, so tests in which calls fail do not spend their time
    // waiting.
    UI_UI_Info_Admin::set_attempt_pause_ms(10);
    Velmsim_Options o;
    o.address = loopback(193);
    o.state_file = files->path + "/state.sqlite";
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    ui.install();
    runner.install();
  }
  void TearDown() override {
    ADM_SetUpdateHostUI(nullptr);
    // The simulator stops before its folder goes, and the environment variables are put back
    // before the folders they name are deleted with the members.
    sim.reset();
    tmpdir_env.reset();
    runtime_env.reset();
    utc_mode_reset();
  }

  // Takes the settings by value, as it fills in the folder itself. Files may be written before or
  // after this call, but before the check that downloads them.
  void configure(Sim_Update_Config c) {
    c.files_dir = files->path;
    sim_update_set(&sim->model(), c);
  }
  // The check as the stub holder runs it, with a progress window.
  bool check(bool* compatible, const ADM_ProgressWindow* window = nullptr) {
    UI_File_Info_Admin_Generic file("1.0");
    UI_UI_Info_Admin info;
    return CheckForSoftwareUpdate(t_ip_address(loopback(193)), &file, &info, compatible, window);
  }
  // The last argument of the first start: the program itself when it runs directly, or the package
  // when an installer runs it. Empty when nothing was started.
  std::string run_path() {
    return runner.runs.empty() || runner.runs[0].first.empty() ? "" : runner.runs[0].first.back();
  }

  std::unique_ptr<Temp_Dir> files, tmp, runtime;
  std::optional<ScopedEnv> tmpdir_env, runtime_env;
  std::unique_ptr<Velmsim> sim;
  Scripted_Host_UI ui;
  Recording_Runner runner;
};

TEST_F(SelfUpdate, CompatibleSystemAsksNothing) {
  configure({});
  bool compatible = false;
  EXPECT_TRUE(check(&compatible));
  EXPECT_TRUE(compatible);
  EXPECT_TRUE(ui.texts().empty());
  EXPECT_TRUE(runner.runs.empty());
}

TEST_F(SelfUpdate, UnreachableServiceFailsWithoutBox) {
  sim->stop();
  bool compatible = false;
  EXPECT_FALSE(check(&compatible));
  // Starts as false and comes back true: a system that could not be asked is not treated as
  // incompatible, and the failure shows in the return value.
  EXPECT_TRUE(compatible);
  EXPECT_TRUE(ui.texts().empty());
}

TEST_F(SelfUpdate, DescriptorDownloadsOverHttpAndRunsAfterDigest) {
  Sim_Update_Config c;
  c.needs_update = true;
  c.descriptor =
      "[response]\napp=AdminUI\n[download]\nhost=$HTTP/\nVelmAdmin_setup.exe=pkg.bin\n"
      "[run]\nfile=VelmAdmin_setup.exe\n";
  write_file(files->path + "/pkg.bin", kSetup);
  configure(c);
  bool compatible = true;
  ASSERT_TRUE(check(&compatible));
  EXPECT_FALSE(compatible);
  ASSERT_EQ(runner.runs.size(), 1u);
  std::string path = run_path();
  EXPECT_EQ(runner.runs[0].first.size(), 1u);
  // The setup is started without waiting for its end, unlike the companion client's.
  EXPECT_FALSE(runner.runs[0].second);
  EXPECT_EQ(path.rfind(tmp->path + "/velm-update-", 0), 0u) << path;
  // 20 is the length of "/VelmAdmin_setup.exe" with its slash, so the file lies directly in the
  // private folder under its full name.
  EXPECT_EQ(path.substr(path.size() - 20), "/VelmAdmin_setup.exe");
  EXPECT_EQ(read_file(path), kSetup);
  // The private folder, and the digest shown before the start.
  struct stat st{};
  ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto texts = ui.texts();
  ASSERT_EQ(texts.size(), 2u);  // the update question, then the digest
  EXPECT_NE(texts[0].find("Firmware version is Unknown."), std::string::npos);
  EXPECT_NE(texts[1].find(file_sha256(path)), std::string::npos);
  // Gives the search above its meaning: an empty digest would be found in any text.
  EXPECT_EQ(file_sha256(path).size(), 64u);
}

// A descriptor without a "run" line names the folder itself, which cannot be started.
TEST_F(SelfUpdate, DescriptorWithoutRunFailsToStart) {
  Sim_Update_Config c;
  c.needs_update = true;
  c.descriptor = "[response]\napp=AdminUI\n[download]\nhost=$HTTP/\nVelmAdmin_setup.exe=pkg.bin\n";
  write_file(files->path + "/pkg.bin", kSetup);
  // The service does have a setup for the whole-file way. The expected failure shows that a
  // descriptor without a "run" line does not fall back to it.
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  bool compatible = true;
  ASSERT_TRUE(check(&compatible));
  EXPECT_FALSE(compatible);
  EXPECT_TRUE(runner.runs.empty());
  auto texts = ui.texts();
  ASSERT_EQ(texts.size(), 2u);  // the update question, then the failure
  EXPECT_EQ(texts.back(), "Unable to start update application");
  // The folder of an update that could not be started is removed again.
  for (const auto& e : std::filesystem::directory_iterator(tmp->path))
    EXPECT_NE(e.path().filename().string().rfind("velm-update-", 0), 0u) << e.path();
}

TEST_F(SelfUpdate, DescriptorNamesCannotLeaveTheFolder) {
  Sim_Update_Config c;
  c.needs_update = true;
  // Taken literally from tmp/velm-update-X, the first ".." leads to tmp and the second to its
  // parent. That is the place looked at in the last line of the test.
  c.descriptor = "[download]\nhost=$HTTP/\n../../escape.exe=pkg.bin\n[run]\nf=../../escape.exe\n";
  write_file(files->path + "/pkg.bin", kSetup);
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  bool compatible = true;
  ASSERT_TRUE(check(&compatible));
  // A setup still runs, but its path has to lie in the private folder and contain no "..".
  ASSERT_EQ(runner.runs.size(), 1u);
  std::string path = run_path();
  EXPECT_EQ(path.rfind(tmp->path + "/velm-update-", 0), 0u) << path;
  EXPECT_EQ(path.find(".."), std::string::npos);
  struct stat st{};
  EXPECT_NE(::stat((tmp->path + "/../escape.exe").c_str(), &st), 0);
}

enum Iface { kBlocks, kErrorReply, kNotSupported };

// One row of the table below: how the service behaves, what the user's window answers, and what
// must come of it.
struct Download_Case {
  const char* name;
  Iface iface;             // how the interface-version calls answer
  bool empty_blocks;       // the service answers empty blocks before the end
  const char* setup;       // admin_setup.exe's content, null: missing
  // 0 asks for the download to be cancelled, 1 lets it go on.
  std::intptr_t progress;  // the window's answer
  bool started;
  const char* error;       // error box, null: none
};

// Uses WithParamInterface because the fixture already derives from ::testing::Test, which
// TestWithParam would bring in a second time.
class SelfUpdateDownload : public SelfUpdate, public ::testing::WithParamInterface<Download_Case> {};

TEST_P(SelfUpdateDownload, Scenario) {
  const Download_Case& k = GetParam();
  Sim_Update_Config c;
  c.needs_update = true;  // descriptor empty: the service answers with an "error" line
  c.block_interface = k.iface != kNotSupported;
  if (k.iface == kErrorReply) {
    // A service without the interface: its calls come back as error replies.
    sim->model().add_fault({0xFA030001u, SF_ERROR_REPLY, 3});
    sim->model().add_fault({0xFA030004u, SF_ERROR_REPLY, 3});
  }
  const bool blocks = k.iface == kBlocks;
  // A service that keeps answering with empty blocks makes no progress. The time limit below fails
  // the test if the download went on asking for long.
  c.empty_block_before_end = k.empty_blocks;
  if (k.setup) write_file(files->path + "/admin_setup.exe", k.setup);
  configure(c);
  Progress_Recorder progress;
  progress.answer = k.progress;
  bool compatible = true;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(check(&compatible, &progress.window));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  EXPECT_FALSE(compatible);
  EXPECT_EQ(runner.runs.size(), k.started ? 1u : 0u);
  auto texts = ui.texts();
  ASSERT_GE(texts.size(), 1u);  // the update question
  if (k.error) {
    EXPECT_EQ(texts.back(), k.error);
  } else if (!k.started) {
    // The user who cancels knows it already, so no error box follows the question.
    EXPECT_EQ(texts.size(), 1u);  // cancelled: no box after the question
  }
  // A download that started nothing leaves no folder behind.
  bool folder_left = false;
  for (const auto& e : std::filesystem::directory_iterator(tmp->path))
    folder_left |= e.path().filename().string().rfind("velm-update-", 0) == 0;
  // Both directions count: a started setup still needs its folder, and a download that failed or
  // was cancelled must not leave one.
  EXPECT_EQ(folder_left, k.started);
  if (k.started) {
    EXPECT_EQ(read_file(run_path()), k.setup);
    EXPECT_EQ(run_path().substr(run_path().size() - 20), "/VelmAdmin_setup.exe");
  }
  std::string setup = k.setup ? k.setup : "";
  // The exact number of messages is known just for a block download that runs to its end, so
  // missing files, empty blocks and cancelled downloads are left out.
  if (blocks && k.setup && !k.empty_blocks && k.progress) {
    // One message per block, then the final 0 and 0.
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), (std::pair<std::uintptr_t, std::intptr_t>(0, 0)));
    if (progress.calls.size() > 1) {
      // The last message before the closing one carries the total received, here 10000. An empty
      // file has no such message, hence the size check.
      EXPECT_EQ(progress.calls[progress.calls.size() - 2].first, setup.size());
    }
    // Rounds up to whole blocks and adds the closing message: (10000 + 4095) / 4096 = 3, so 4
    // calls. For an empty file 4095 / 4096 = 0, which leaves 1.
    EXPECT_EQ(progress.calls.size(), (setup.size() + 4095) / 4096 + 1);
  }
  if (!blocks) {
    // The whole-file download sends no progress, so it cannot be cancelled through the window
    // either.
    EXPECT_TRUE(progress.calls.empty());
  }
}

// The table keeps plain pointers from c_str(), so the string has to live as long as the tests. It
// is defined before the table in the same file and is therefore initialised first.
const std::string kSetupText = kSetup;

// An empty setup and a missing one end differently: the empty file downloads correctly and fails
// at the start, while the missing one fails in the download. The names become part of the test
// names, so they may hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelfUpdateDownload,
    ::testing::Values(
        Download_Case{"Blocks", kBlocks, false, kSetupText.c_str(), 1, true, nullptr},
        Download_Case{"WholeFileWhenVersionCallsFail", kErrorReply, false, kSetupText.c_str(), 1, true, nullptr},
        Download_Case{"WholeFileWhenBlocksUnsupported", kNotSupported, false, kSetupText.c_str(), 1, true, nullptr},
        Download_Case{"ProgressCancels", kBlocks, false, kSetupText.c_str(), 0, false, nullptr},
        Download_Case{"MissingSetupBlocks", kBlocks, false, nullptr, 1, false,
                      "Unable to download update from Velm system"},
        Download_Case{"MissingSetupWholeFile", kErrorReply, false, nullptr, 1, false,
                      "Unable to download update from Velm system"},
        Download_Case{"ZeroLengthFile", kBlocks, false, "", 1, false, "Unable to start update application"},
        Download_Case{"EmptyBlockBeforeEnd", kBlocks, true, kSetupText.c_str(), 1, false,
                      "Unable to download update from Velm system"}),
    [](const ::testing::TestParamInfo<Download_Case>& i) { return std::string(i.param.name); });

TEST_F(SelfUpdate, ZeroLengthFileGivesOnlyTheFinalProgress) {
  Sim_Update_Config c;
  c.needs_update = true;
  write_file(files->path + "/admin_setup.exe", "");
  configure(c);
  ClientUpdateConnection conn(t_ip_address(loopback(193)));
  Progress_Recorder progress;
  std::string local = tmp->path + "/x.bin";
  // Calls the download directly, without the check around it. This shows that an empty file counts
  // as downloaded, and that the error in the "ZeroLengthFile" case comes from the start.
  EXPECT_EQ(conn.ReadFileByBlocks("admin_setup.exe", local, &progress.window), UPDATE_DOWNLOADED);
  ASSERT_EQ(progress.calls.size(), 1u);
  EXPECT_EQ(progress.calls[0], (std::pair<std::uintptr_t, std::intptr_t>(0, 0)));
  EXPECT_EQ(read_file(local), "");
}

TEST_F(SelfUpdate, DeclinedDigestStartsNothing) {
  Sim_Update_Config c;
  c.needs_update = true;
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  // The answers are used in the order in which the boxes appear.
  ui.answers = {ADM_IDYES, ADM_IDNO};  // update: yes; start after the digest: no
  bool compatible = true;
  // Saying no is a valid end of the check, not an error, and no further box follows the digest.
  EXPECT_TRUE(check(&compatible));
  EXPECT_TRUE(runner.runs.empty());
  EXPECT_EQ(ui.texts().size(), 2u);
}

TEST_F(SelfUpdate, UserSaysNoToTheUpdate) {
  Sim_Update_Config c;
  c.needs_update = true;
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  ui.answers = {ADM_IDNO};
  bool compatible = true;
  EXPECT_TRUE(check(&compatible));
  EXPECT_FALSE(compatible);
  EXPECT_TRUE(runner.runs.empty());
  // The digest can be shown only after the download, so a single text means that the user's no
  // ended the update before it.
  EXPECT_EQ(ui.texts().size(), 1u);
}

TEST_F(SelfUpdate, UiTestModeAsksNoQuestion) {
  Sim_Update_Config c;
  c.needs_update = true;
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  // Overrides the "off" decided in SetUp(). The setting is global to the process, and
  // utc_mode_reset() in TearDown() takes it back.
  CMN_Enforce_UTC_Mode(1);
  bool compatible = true;
  EXPECT_TRUE(check(&compatible));
  EXPECT_EQ(runner.runs.size(), 1u);
  // Without questions the update is taken as accepted: both the first question and the digest are
  // left out and the setup is started.
  EXPECT_TRUE(ui.texts().empty());
}

TEST_F(SelfUpdate, UnwritableTempFolderShowsNoRightsFirst) {
  Sim_Update_Config c;
  c.needs_update = true;
  configure(c);
  // Changes the variable behind tmpdir_env, whose reset in TearDown() still restores the value
  // from before the test. The folder named here does not exist, so nothing can be created in it.
  setenv("TMPDIR", (tmp->path + "/missing").c_str(), 1);
  bool compatible = true;
  EXPECT_TRUE(check(&compatible));
  auto texts = ui.texts();
  // The message about rights comes instead of the update question: the user is not asked about an
  // update that could not be stored.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("You do not have privileges"), std::string::npos);
  EXPECT_TRUE(runner.runs.empty());
}

TEST_F(SelfUpdate, FailingStartReportsRunSetupError) {
  Sim_Update_Config c;
  c.needs_update = true;
  write_file(files->path + "/admin_setup.exe", kSetup);
  configure(c);
  // The download and the digest go through as usual and just the start fails, which is why the
  // last text is compared and not the number of texts.
  runner.result = false;
  bool compatible = true;
  EXPECT_TRUE(check(&compatible));
  EXPECT_EQ(ui.texts().back(), "Unable to start update application");
}

TEST_F(SelfUpdate, CompanionClientRunsThroughTheInstallerAndWaits) {
  // No update of the Admin UI is needed here. The companion client's update is asked for directly
  // and does not depend on the version check.
  configure({});
  write_file(files->path + "/Dorvex-setup.msi", kSetup);
  Progress_Recorder progress;
  EXPECT_TRUE(dorvex_update_from(t_ip_address(loopback(193)), &progress.window));
  ASSERT_EQ(runner.runs.size(), 1u);
  const auto& argv = runner.runs[0].first;
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(argv[0], MSI_INSTALLER);
  EXPECT_EQ(argv[1], "/i");
  EXPECT_EQ(read_file(argv[2]), kSetup);
  // The flag is true here, while the Admin UI's own setup is started with false.
  EXPECT_TRUE(runner.runs[0].second);  // waits for the setup
}

TEST_F(SelfUpdate, CompanionClientMissingPackage) {
  configure({});
  EXPECT_FALSE(dorvex_update_from(t_ip_address(loopback(193)), nullptr));
  // The box shows the name of the result code, so the text changes if the code is renamed.
  EXPECT_EQ(ui.texts().back(), "Unable to update Dorvex: UPDATE_DOWNLOAD_FAILED");
}

TEST_F(SelfUpdate, CompanionClientCancelIsSilent) {
  configure({});
  write_file(files->path + "/Dorvex-setup.msi", kSetup);
  Progress_Recorder progress;
  // The window answers 0 to the first message, which cancels the download. The call returns false
  // as for a failure, but without a box.
  progress.answer = 0;
  EXPECT_FALSE(dorvex_update_from(t_ip_address(loopback(193)), &progress.window));
  EXPECT_TRUE(ui.texts().empty());
  EXPECT_TRUE(runner.runs.empty());
}

TEST(RunSetup, MissingFileAndMsiExtension) {
  Recording_Runner runner;
  runner.install();
  Temp_Dir d;
  // The file is looked for before anything is started. The single recorded run at the end belongs
  // to the second call, so this one never reached the runner.
  EXPECT_EQ(RunSetup(d.path + "/none.exe", false), UPDATE_FILE_ERROR);
  // The extension in capitals shows that the choice of the installer does not depend on the case
  // of the letters.
  write_file(d.path + "/SETUP.MSI", "x");
  EXPECT_EQ(RunSetup(d.path + "/SETUP.MSI", false), UPDATE_SETUP_STARTED);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].first, (std::vector<std::string>{MSI_INSTALLER, "/i", d.path + "/SETUP.MSI"}));
}

// Installs no recording runner, so the files are really started as processes.
TEST(RunSetup, SpawnsWithoutShellAndWaits) {
  Temp_Dir d;
  std::string script = d.path + "/setup.sh";
  write_file(script, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
  EXPECT_EQ(RunSetup(script, true), UPDATE_SETUP_STARTED);
  // The script writes this file next to itself. It can be read right after the call because
  // RunSetup waited for the end of the process; without waiting, this check would race with the
  // script.
  EXPECT_EQ(read_file(d.path + "/ran.txt"), "ran\n");
  // The file exists but cannot be executed, so the result is the start error and not
  // UPDATE_FILE_ERROR, which stands for a missing file.
  write_file(d.path + "/bad.bin", "not a program");
  EXPECT_EQ(RunSetup(d.path + "/bad.bin", true), UPDATE_RUN_SETUP_ERROR);
}

}  // namespace
