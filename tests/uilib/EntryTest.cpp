// Library entry, component stamp, debug-device names, host exception callback, applications.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/ExceptionDll.h"
#include "uilib/LibAGlobal.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/VelmUILibA.h"
#include "uilib/applications.h"

namespace {

struct Report {
  std::int32_t cls;
  std::string text;
};
std::vector<Report> g_reports;

void record(std::int32_t cls, const char* message, void*) { g_reports.push_back({cls, message}); }

int g_asserts = 0;
velm::platform::Assert_Answer count_assert(const char*, void*) {
  ++g_asserts;
  return velm::platform::Assert_Answer::ignore;
}

class CallbackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    g_asserts = 0;
    velm::platform::set_assert_handler(&count_assert, nullptr);
    ADLL_SetExceptionCallback(&record);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    velm::platform::set_assert_handler(nullptr, nullptr);
  }
  ESL_Object_Manager_Scope om_;
};

}  // namespace

TEST(Entry, StampGettersAndVersions) {
  EXPECT_STREQ(ADLL_Get_ComponentName(), "VelmUILibA.dll");
  EXPECT_STREQ(ADLL_Get_Version(), "14.0.6");
  EXPECT_STREQ(ADLL_Get_Build(), "2");
  EXPECT_STREQ(ADLL_Get_Date(), "2020/03/18 10:48:47");
  EXPECT_EQ(ADLL_Get_TTS_Version(), 4);
  EXPECT_EQ(ADLL_Get_TTS_LangPack_Version(), 3);
  EXPECT_STREQ(stamp_field("*"), "Unknown");
  EXPECT_STREQ(stamp_field("*14.0"), "Unknown");
  EXPECT_STREQ(stamp_field("14.0.6"), "14.0.6");
  EXPECT_EQ(own_app_type(), 35);
}

// The start tells success from a TLS layer that could not start: with OpenSSL asked to fetch
// every algorithm from a provider that is not loaded (in a child process), ADLL_Init answers 0; a
// normal start answers non-zero. The library's OpenSSL reads no configuration file, so the
// machine's cannot do this (OPENSSL_CONF naming such a configuration changes nothing).
TEST(Entry, InitReportsATlsLayerThatCannotStart) {
  std::string path_template = TempTemplate("velm-entry-ssl-XXXXXX");
  char* path = path_template.data();
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string conf =
      "openssl_conf = init\n[init]\nalg_section = algs\n[algs]\ndefault_properties = \"fips=yes\"\n";
  ASSERT_EQ(::write(fd, conf.data(), conf.size()), ssize_t(conf.size()));
  ::close(fd);
  enum class Start { normal, configuration_without_algorithms, no_algorithms };
  const auto start_in_child = [&](Start how) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (how == Start::configuration_without_algorithms) ::setenv("OPENSSL_CONF", path, 1);
      if (how == Start::no_algorithms) EVP_set_default_properties(nullptr, "fips=yes");
      velm::platform::set_assert_handler(&count_assert, nullptr);
      const int r = ADLL_Init();
      ::_exit(r != 0 ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(start_in_child(Start::no_algorithms), 0) << "a failed start must answer 0";
  EXPECT_EQ(start_in_child(Start::configuration_without_algorithms), 1) << "the machine's configuration is not read";
  EXPECT_EQ(start_in_child(Start::normal), 1) << "a good start must answer non-zero";
  ::unlink(path);
}

// A host that shows the reports of failed checks gets them on the failing thread, the library's
// starting thread included (no helper thread then); its answer decides how the check goes on, and
// -1 (not shown) leaves the report to the debugger output. Removing the host restores both.
TEST(Entry, FailedChecksAreReportedToTheHostOnTheFailingThread) {
  ASSERT_NE(ADLL_Init(), 0);
  ASSERT_NE(ESL_get_debug_flags() & ESL_DEBUG_FLAG_REPORT_ON_THREAD, 0u);
  g_asserts = 0;
  velm::platform::set_assert_handler(&count_assert, nullptr);
  struct Host {
    std::mutex lock;
    std::vector<std::pair<std::string, std::thread::id>> seen;
    std::int32_t answer = ADM_IDIGNORE;
    static std::int32_t box(void*, const char*, const char*, std::uint32_t) { return ADM_IDOK; }
    static std::int32_t wait(void*, const char*, const char*, const char*, std::uint32_t, ADM_WaitDialogTick, void*) {
      return -1;
    }
    static std::int32_t report(void* c, const char* text) {
      auto* self = static_cast<Host*>(c);
      std::lock_guard<std::mutex> g(self->lock);
      self->seen.emplace_back(text, std::this_thread::get_id());
      return self->answer;
    }
  } host;
  const ADM_UpdateHostUI ui{&host, &Host::box, &Host::wait, &Host::report};
  ADM_SetUpdateHostUI(&ui);
  EXPECT_EQ(ESL_get_debug_flags() & ESL_DEBUG_FLAG_REPORT_ON_THREAD, 0u);

  EXPECT_FALSE(ESL_assert_failed("Unit.cpp", 3, "ready"));
  host.answer = ADM_IDRETRY;
  EXPECT_TRUE(ESL_assert_failed("Unit.cpp", 4, "ready"));
  host.answer = -1;
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    EXPECT_FALSE(ESL_assert_failed("Worker.cpp", 5, "done"));
  });
  worker.join();
  ASSERT_EQ(host.seen.size(), 3u);
  EXPECT_EQ(host.seen[0].first.rfind("Assertion failed:\nfile 'Unit.cpp'\nline 3\nCondition: 'ready'", 0), 0u)
      << host.seen[0].first;
  EXPECT_EQ(host.seen[0].second, std::this_thread::get_id());
  EXPECT_EQ(host.seen[1].second, std::this_thread::get_id());
  EXPECT_EQ(host.seen[2].second, worker_id);
  EXPECT_EQ(g_asserts, 0);

  ADM_SetUpdateHostUI(nullptr);
  EXPECT_NE(ESL_get_debug_flags() & ESL_DEBUG_FLAG_REPORT_ON_THREAD, 0u);
  EXPECT_FALSE(ESL_assert_failed("Unit.cpp", 6, "ready"));
  EXPECT_EQ(g_asserts, 1) << "the handler the host's replaced has the reports again";
  EXPECT_EQ(host.seen.size(), 3u);
  // A host without a report of its own changes neither.
  const ADM_UpdateHostUI boxes_only{&host, &Host::box, &Host::wait, nullptr};
  ADM_SetUpdateHostUI(&boxes_only);
  EXPECT_NE(ESL_get_debug_flags() & ESL_DEBUG_FLAG_REPORT_ON_THREAD, 0u);
  EXPECT_FALSE(ESL_assert_failed("Unit.cpp", 7, "ready"));
  EXPECT_EQ(g_asserts, 2);
  ADM_SetUpdateHostUI(nullptr);
  velm::platform::set_assert_handler(nullptr, nullptr);
  ADLL_Fini();
}

TEST(Entry, UiTypeStartsUnsetAndSettersReturnTheValue) {
  EXPECT_EQ(ui_type.load(), -1);
  EXPECT_EQ(ADM_SetUIType(4), 4);
  EXPECT_EQ(ui_type.load(), 4);
  EXPECT_EQ(ADM_SetUIMode(3), 3);
  EXPECT_EQ(ui_mode.load(), 3);
  ADM_SetUIType(-1);
  ADM_SetUIMode(0);
}

TEST(Entry, DebugDeviceNamesExpandTheDayOfStart) {
  char expect[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(expect, sizeof expect, "log_%Y%m%d.txt", &local);
  EXPECT_STREQ(expand_debug_device_name("log_%Y%m%d.txt").c_str(), expect);
  EXPECT_STREQ(expand_debug_device_name("plain.log").c_str(), "plain.log");
  std::string longname(300, 'a');
  longname += "%Y";
  EXPECT_STREQ(expand_debug_device_name(longname.c_str()).c_str(), longname.c_str());
  EXPECT_EQ(CreateDebugDevice("stdout"), nullptr);
  EXPECT_EQ(CreateDebugDevice("os_debug"), nullptr);
}

TEST_F(CallbackFixture, ReportFormatsMessageFileNameAndLine) {
  ReportExceptionToHost("/work/src/uilib/DBMgr_Connection.cpp", 412,
                        "No connection, reconnecting...", dxConnection, nullptr);
  ReportExceptionToHost("Plain.cpp", 7, "boom", dxGeneric, nullptr);
  PassExceptionToHost(nullptr, dxLogical, nullptr);
  PassExceptionToHost("Item not found", dxLogical, nullptr);
  ASSERT_EQ(g_reports.size(), 4u);
  EXPECT_EQ(g_reports[0].cls, dxConnection);
  EXPECT_EQ(g_reports[0].text, "No connection, reconnecting... [DBMgr_Connection.cpp :412]");
  EXPECT_EQ(g_reports[1].text, "boom [Plain.cpp :7]");
  EXPECT_EQ(g_reports[2].text, "Unknown exception");
  EXPECT_EQ(g_reports[2].cls, dxLogical);
  EXPECT_EQ(g_reports[3].text, "Item not found");
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(CallbackFixture, RegisteringTwiceAsserts) {
  ADLL_SetExceptionCallback(&record);
  EXPECT_EQ(g_asserts, 1);
}

TEST(ExceptionCallback, ReportWithoutCallbackAssertsAndCallsNothing) {
  g_asserts = 0;
  velm::platform::set_assert_handler(&count_assert, nullptr);
  ESL_Object_Manager_Scope om;
  PassExceptionToHost("lost", dxConnection, nullptr);
  EXPECT_EQ(g_asserts, 1);
  velm::platform::set_assert_handler(nullptr, nullptr);
}

TEST(Applications, NamesPortsAndBoards) {
  EXPECT_STREQ(app_name(0), "SC");
  EXPECT_STREQ(app_name(35), "AdminUI");
  EXPECT_STREQ(app_name(55), "RSM");
  EXPECT_STREQ(app_name(71), "NetworkLogManager");
  EXPECT_EQ(app_port(0), 7100);
  EXPECT_EQ(app_port(17), 7117);
  EXPECT_EQ(app_port(21), 7121);
  std::int32_t b = -1;
  EXPECT_TRUE(board_from_name("ipswitch", &b));
  EXPECT_EQ(b, 2);
  b = -1;
  EXPECT_FALSE(board_from_name("FXS ", &b));
  EXPECT_EQ(b, -1);
  EXPECT_STREQ(board_name(6), "FXO");
}

TEST(Applications, OutOfRangeAsserts) {
  g_asserts = 0;
  velm::platform::set_assert_handler(&count_assert, nullptr);
  EXPECT_STREQ(app_name(72), "");
  EXPECT_STREQ(board_name(7), "");
  EXPECT_EQ(g_asserts, 2);
  velm::platform::set_assert_handler(nullptr, nullptr);
}

TEST(DBErrors, TextsOfResultCodes) {
  EXPECT_STREQ(DBErrorText(-5).c_str(), "Item not found");
  EXPECT_STREQ(DBErrorText(-2).c_str(), "Connection failure");
  EXPECT_STREQ(DBErrorText(-45).c_str(), "Invalid request");
  EXPECT_STREQ(DBErrorText(-46).c_str(), "Unknown DB Error");
  EXPECT_STREQ(DBErrorText(3).c_str(), "Unknown DB Error");
}

TEST_F(CallbackFixture, OnlyNegativeResultsAreReported) {
  ReportDBError(0);
  ReportDBError(4);
  ReportDBError(-23);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].cls, dxLogical);
  EXPECT_EQ(g_reports[0].text, "Default profile can not be deleted");
}
