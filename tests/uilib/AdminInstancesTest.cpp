// Two instances of the program find each other through their per-user sockets, and one closes
// the other: the second instance is this test program started again as a child process.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "uilib/Admin_Instances.h"
#include "uilib/Admin_Update_Info.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/VelmUILibA.h"
#include "WaitFor.h"

extern char** environ;

namespace {

constexpr const char* kClass = "TfrmVelmAdmin";
constexpr const char* kCaption = "VelmAdmin test";

std::atomic<int> g_shutdown_requests{0};

int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER) g_shutdown_requests.fetch_add(1);
  return 1;
}

bool is_child() { return std::getenv("VELM_INSTANCE_CHILD") != nullptr; }
bool is_foreign_child() {
  const char* v = std::getenv("VELM_INSTANCE_CHILD");
  return v && std::string(v) == "foreign";
}
bool is_stubborn_child() {
  const char* v = std::getenv("VELM_INSTANCE_CHILD");
  return v && (std::string(v) == "stubborn" || std::string(v) == "second-request");
}

// Shutdown requests a stubborn second instance lets pass before it closes: kind "stubborn"
// outlasts the five attempts, kind "second-request" closes on the second.
int stubborn_requests() {
  const char* v = std::getenv("VELM_INSTANCE_CHILD");
  return v && std::string(v) == "second-request" ? 2 : 12;
}

// This test program (or the copy `self`) started again as the second instance running one case
// (`kind` is what the child reads from VELM_INSTANCE_CHILD); its pid, or -1.
pid_t spawn_child(const char* test_case, const char* kind, std::string self = own_program_path()) {
  if (self.empty()) return -1;
  std::string filter = std::string("--gtest_filter=AdminInstances.") + test_case;
  char* argv[] = {self.data(), filter.data(), nullptr};
  ::setenv("VELM_INSTANCE_CHILD", kind, 1);
  pid_t child = -1;
  int rc = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  ::unsetenv("VELM_INSTANCE_CHILD");
  return rc == 0 ? child : -1;
}

}  // namespace

// The second instance: listens with the same identity, sees the first one, and ends when asked
// to shut down. Kind "1" has a message receiver only (connected); kind "identity" has only the
// identity window's sink (not connected, at its login dialog). Exit codes: 0 done, 2 never saw
// the other instance, 3 never asked to close.
TEST(AdminInstances, ChildInstance) {
  if (!is_child() || is_stubborn_child() || is_foreign_child()) GTEST_SKIP() << "runs as the second instance only";
  const bool identity = std::string(std::getenv("VELM_INSTANCE_CHILD")) == "identity";
  ADLL_Init();
  if (identity) ADM_SetIdentityWindowSink(&sink, nullptr);
  else ADM_SetMessageReciever(&sink, nullptr);
  ADM_SetIdentityWindowParams(kClass, kCaption);
  int code = 0;
  if (!wait_for([] { return CountAdminInstances(kClass, kCaption) == 1; })) code = 2;
  else if (!wait_for([] { return g_shutdown_requests.load() > 0; })) code = 3;
  ADM_SetIdentityWindowSink(nullptr, nullptr);
  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::_Exit(code);
}

TEST(AdminInstances, FindAndCloseEachOther) {
  if (is_child()) GTEST_SKIP();
  std::string t_template = TempTemplate("uilib-instances-XXXXXX");
  char* t = t_template.data();
  std::string runtime = ::mkdtemp(t);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ADLL_Init();
  ADM_SetMessageReciever(&sink, nullptr);
  EXPECT_EQ(CountAdminInstances(kClass, kCaption), 0);
  ADM_SetIdentityWindowParams(kClass, kCaption);

  for (const char* kind : {"1", "identity"}) {
    SCOPED_TRACE(kind);
    const pid_t child = spawn_child("ChildInstance", kind);
    ASSERT_GT(child, 0);

    // The child is found by its identity; another caption finds nobody.
    EXPECT_TRUE(wait_for([] { return CountAdminInstances(kClass, kCaption) == 1; }));
    EXPECT_EQ(CountAdminInstances(kClass, "another caption"), 0);
    EXPECT_EQ(CountAdminInstances("TOther", kCaption), 0);

    RequestAdminInstancesShutdown(kClass, kCaption);
    int status = 0;
    bool ended = wait_for([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(wait_for([] { return CountAdminInstances(kClass, kCaption) == 0; }));
    // This instance was not asked to close.
    EXPECT_EQ(g_shutdown_requests.load(), 0);
  }

  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}

// A second instance that closes only after stubborn_requests() shutdown requests. Exit codes: 0
// done, 3 never asked often enough.
TEST(AdminInstances, StubbornChildInstance) {
  if (!is_stubborn_child() && !is_foreign_child()) GTEST_SKIP() << "runs as the second instance only";
  ADLL_Init();
  ADM_SetMessageReciever(&sink, nullptr);
  ADM_SetIdentityWindowParams(kClass, kCaption);
  const int wanted = stubborn_requests();
  const int code = wait_for([&] { return g_shutdown_requests.load() >= wanted; }, 120000) ? 0 : 3;
  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::_Exit(code);
}

namespace {
// The host's wait dialog: records what it shows; Cancel at once, or ticks until a tick ends it.
struct Wait_Host {
  bool cancel = true;
  int shown = 0;
  int ticks = 0;
  std::string caption, text, button;
  std::uint32_t tick_ms = 0;
  static std::int32_t box(void*, const char*, const char*, std::uint32_t) { return ADM_IDOK; }
  static std::int32_t wait(void* c, const char* caption, const char* text, const char* button,
                           std::uint32_t tick_ms, ADM_WaitDialogTick tick, void* tick_context) {
    auto* self = static_cast<Wait_Host*>(c);
    ++self->shown;
    self->caption = caption ? caption : "";
    self->text = text ? text : "";
    self->button = button ? button : "";
    self->tick_ms = tick_ms;
    if (self->cancel) return 2;
    return wait_for([&] { return ++self->ticks, tick(tick_context) != 0; }, 60000) ? 1 : 2;
  }
};
}  // namespace

// Before an update's setup the other instances are asked to close; while one stays open the wait
// dialog shows, asks again on each tick and ends once none is left; Cancel stops the update.
TEST(AdminInstances, UpdateWaitsInItsDialogUntilTheOthersClose) {
  if (is_child()) GTEST_SKIP();
  std::string t_template = TempTemplate("uilib-instances-XXXXXX");
  char* t = t_template.data();
  std::string runtime = ::mkdtemp(t);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ADLL_Init();
  g_shutdown_requests.store(0);
  ADM_SetMessageReciever(&sink, nullptr);
  ADM_SetIdentityWindowParams(kClass, kCaption);
  Wait_Host host;
  const ADM_UpdateHostUI ui{&host, &Wait_Host::box, &Wait_Host::wait, nullptr};
  ADM_SetUpdateHostUI(&ui);
  UI_UI_Info_Admin::set_attempt_pause_ms(10);

  const pid_t child = spawn_child("StubbornChildInstance", "stubborn");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wait_for([] { return CountAdminInstances(kClass, kCaption) == 1; }));

  UI_UI_Info_Admin info;
  bool skip = true;
  EXPECT_FALSE(info.PrepareUpdate(skip)) << "Cancel stops the update";
  EXPECT_FALSE(skip);
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(host.caption, "Update");
  EXPECT_EQ(host.text,
            "The version of the Administrator UI you are running is incompatible with the firmware "
            "currently installed on the Velm system.\n\nPlease close all open Administrator UI "
            "instances to continue update process.");
  EXPECT_EQ(host.button, "Cancel");
  EXPECT_EQ(host.tick_ms, 1000u);
  EXPECT_EQ(CountAdminInstances(kClass, kCaption), 1);

  host.cancel = false;
  EXPECT_TRUE(info.PrepareUpdate(skip));
  EXPECT_EQ(host.shown, 2);
  EXPECT_GE(host.ticks, 1);
  int status = 0;
  const bool ended = wait_for([&] { return ::waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(CountAdminInstances(kClass, kCaption), 0);
  EXPECT_EQ(g_shutdown_requests.load(), 0) << "this instance was not asked to close";

  ADM_SetUpdateHostUI(nullptr);
  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}

// An instance that closes on the second request is gone within the five attempts: the update
// goes on without the wait dialog.
TEST(AdminInstances, AnInstanceClosingOnTheSecondRequestNeedsNoDialog) {
  if (is_child()) GTEST_SKIP();
  std::string t_template = TempTemplate("uilib-instances-XXXXXX");
  std::string runtime = ::mkdtemp(t_template.data());
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ADLL_Init();
  g_shutdown_requests.store(0);
  ADM_SetMessageReciever(&sink, nullptr);
  ADM_SetIdentityWindowParams(kClass, kCaption);
  Wait_Host host;
  const ADM_UpdateHostUI ui{&host, &Wait_Host::box, &Wait_Host::wait, nullptr};
  ADM_SetUpdateHostUI(&ui);
  UI_UI_Info_Admin::set_attempt_pause_ms(500);

  const pid_t child = spawn_child("StubbornChildInstance", "second-request");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wait_for([] { return CountAdminInstances(kClass, kCaption) == 1; }));
  bool skip = true;
  EXPECT_TRUE(UI_UI_Info_Admin().PrepareUpdate(skip));
  EXPECT_FALSE(skip);
  EXPECT_EQ(host.shown, 0) << "no wait dialog";
  int status = 0;
  const bool ended = wait_for([&] { return ::waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the instance saw its two requests";

  ADM_SetUpdateHostUI(nullptr);
  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}

// A copy of the program at another path, with the same identity, is another program: it is not
// counted, not asked to close and not waited for.
TEST(AdminInstances, AnotherProgramFileWithTheSameIdentityIsNotAnInstance) {
  if (is_child()) GTEST_SKIP();
  std::string t_template = TempTemplate("uilib-instances-XXXXXX");
  std::string runtime = ::mkdtemp(t_template.data());
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string copy = runtime + "/copy-of-the-program";
  std::filesystem::copy_file(own_program_path(), copy);
  ADLL_Init();
  g_shutdown_requests.store(0);
  ADM_SetMessageReciever(&sink, nullptr);
  ADM_SetIdentityWindowParams(kClass, kCaption);
  Wait_Host host;
  const ADM_UpdateHostUI ui{&host, &Wait_Host::box, &Wait_Host::wait, nullptr};
  ADM_SetUpdateHostUI(&ui);
  UI_UI_Info_Admin::set_attempt_pause_ms(10);

  const pid_t child = spawn_child("StubbornChildInstance", "foreign", copy);
  ASSERT_GT(child, 0);
  // The copy listens (its socket is there) and answers with the same identity.
  const std::string socket = user_runtime_dir() + "/admin-" + std::to_string(child) + ".sock";
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(socket); })) << socket;
  EXPECT_EQ(CountAdminInstances(kClass, kCaption), 0);
  bool skip = true;
  EXPECT_TRUE(UI_UI_Info_Admin().PrepareUpdate(skip));
  EXPECT_EQ(host.shown, 0) << "no wait dialog for another program";
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the copy was not asked to close";
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);

  ADM_SetUpdateHostUI(nullptr);
  ADM_SetMessageReciever(nullptr, nullptr);
  ADLL_Fini();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}

// While one updater of this program file and version holds the update-master lock, a second one
// is refused at once: no wait dialog, no request to the other instances.
TEST(AdminInstances, ASecondUpdaterIsRefused) {
  if (is_child()) GTEST_SKIP();
  std::string t_template = TempTemplate("uilib-instances-XXXXXX");
  std::string runtime = ::mkdtemp(t_template.data());
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ADLL_Init();
  Wait_Host host;
  const ADM_UpdateHostUI ui{&host, &Wait_Host::box, &Wait_Host::wait, nullptr};
  ADM_SetUpdateHostUI(&ui);
  {
    UpdateMasterMutex first(ADLL_Get_Version(), own_program_path());
    ASSERT_TRUE(first.acquired());
    bool skip = true;
    EXPECT_FALSE(UI_UI_Info_Admin().PrepareUpdate(skip));
    EXPECT_FALSE(skip);
    EXPECT_EQ(host.shown, 0);
    // Another version of the program is another lock.
    UpdateMasterMutex other("13.9.1", own_program_path());
    EXPECT_TRUE(other.acquired());
  }
  bool skip = true;
  EXPECT_TRUE(UI_UI_Info_Admin().PrepareUpdate(skip)) << "the lock is free again";
  ADM_SetUpdateHostUI(nullptr);
  ADLL_Fini();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}
