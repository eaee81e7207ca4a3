// The administration program's update question and refusals, as a connection to a system that
// needs another program version meets them: the firmware version read from the system, the
// VelmWren host (UI type 2) and the small model refused by the ordinary one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IPC_Global.h"
#include "ScopedEnv.h"
#include "platform/Platform.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/Admin_Update_Info.h"
#include "uilib/UTC_Mode.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/VelmUILibA.h"
#include "uilib/updater/Update_Exports.h"
#include "../sim/SimTestSupport.h"

namespace {

struct Box {
  std::string text;
  std::string caption;
  std::uint32_t style;
};
std::vector<Box> g_boxes;

std::int32_t message_box(void*, const char* text, const char* caption, std::uint32_t style) {
  g_boxes.push_back({text ? text : "", caption ? caption : "", style});
  return ADM_IDNO;
}

void on_report(std::int32_t, const char*, void*) {}

const char* const kQuestionStart =
    "The version of the Velm Administrator UI you are running is incompatible with the firmware "
    "currently installed on the Velm system.\n\rVelm Administrator UI version is 14.0.6.\n\r"
    "Firmware version is ";
const char* const kQuestionEnd = ".\n\r\n\rDo you want to update your Velm Administrator UI now?";

class UpdateDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(runtime.path.c_str(), 0700);
    runtime_env.emplace("XDG_RUNTIME_DIR", runtime.path);
    utc_mode_reset();
    CMN_Is_UTC_Mode(nullptr);  // from this process's command line: off
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
    static ADM_UpdateHostUI ui{nullptr, &message_box, nullptr, nullptr};
    ADM_SetUpdateHostUI(&ui);
    g_boxes.clear();
  }
  void TearDown() override {
    ADM_SetUpdateHostUI(nullptr);
    ADM_SetUIType(1);
    ADLL_DelExceptionCallback();
    ADLL_Fini();
    utc_mode_reset();
  }
  Temp_Dir runtime;
  std::optional<ScopedEnv> runtime_env;
};

Velmsim_Options options(std::int32_t system_type) {
  Velmsim_Options o;
  o.address = loopback((20u << 8) | 6u);
  o.system_type = system_type;
  o.admin_password = "Upd-Dialogs-Pw1";
  return o;
}

// Each case: the host's UI type, the system's type, the system's own description (empty: its
// ordinary one), and the one box shown.
TEST_F(UpdateDialogs, TheBoxNamesTheFirmwareOrRefusesTheSystem) {
  const std::string wren =
      "Please, install Vedavo Velm Administrator version 15.2.7 to work with this VelmWren";
  const struct Case {
    std::int32_t ui_type;
    std::int32_t system_type;
    const char* info;
    std::string text;
    const char* caption;
    std::uint32_t style;
  } cases[] = {
      {1, 1, "", std::string(kQuestionStart) + "15.2.7" + kQuestionEnd, "Update",
       ADM_MB_YESNO | ADM_MB_ICONQUESTION},
      // A system that is not ready gives no version.
      {1, 1, "Ver=15.2.7\nSystem=VELM_HERON\nStatus=starting\n",
       std::string(kQuestionStart) + "Unknown" + kQuestionEnd, "Update", ADM_MB_YESNO | ADM_MB_ICONQUESTION},
      {1, 2, "", wren, "Error", ADM_MB_ICONHAND},
      {2, 2, "", wren, "Error", ADM_MB_ICONHAND},
      {2, 1, "", "The system you are trying to connect is not VelmWren", "Error", ADM_MB_ICONHAND},
      {2, 2, "Ver=15.2.7\nSystem=VELM_WREN\nStatus=starting\n",
       "Vedavo Velm Administrator can not work with this system", "Error", ADM_MB_ICONHAND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / UI type " + std::to_string(c.ui_type));
    Sim_Fixture sys(options(c.system_type));
    ASSERT_TRUE(sys.sim->configure("software_version", "15.2.7"));
    ASSERT_TRUE(sys.sim->configure("needs_update", "1"));
    if (*c.info) ASSERT_TRUE(sys.sim->configure("info_answer", c.info));
    ADM_SetUIType(c.ui_type);
    g_boxes.clear();
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    unsigned char compatible = 0, sc_only = 0;
    void* h = ADM_ConnectionCreate(sys.address().c_str(), &compatible, &ep, &sc_only);
    EXPECT_EQ(h, nullptr);
    if (h) ADM_ConnectionDestroy(h);
    EXPECT_EQ(compatible, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, c.text);
    EXPECT_EQ(g_boxes[0].caption, c.caption);
    EXPECT_EQ(g_boxes[0].style, c.style);
  }
}

std::vector<std::string> g_assertions;
velm::platform::Assert_Answer note_assertion(const char* report, void*) {
  g_assertions.push_back(report ? report : "");
  return velm::platform::Assert_Answer::ignore;
}

// A result code without a text fails the update module's check at its fixed place and gives an
// empty text; the known codes give theirs.
TEST_F(UpdateDialogs, AnUnknownResultCodeFailsTheCheckAndHasNoText) {
  UI_UI_Info_Admin info;
  g_assertions.clear();
  velm::platform::set_assert_handler(&note_assertion, nullptr);
  EXPECT_EQ(std::string(info.GetErrorText(7).c_str()), "");
  velm::platform::set_assert_handler(nullptr, nullptr);
  ASSERT_EQ(g_assertions.size(), 1u);
  EXPECT_NE(g_assertions[0].find("UI/AdminUI/AdminDLL/Admin_Update_Info"), std::string::npos) << g_assertions[0];
  EXPECT_NE(g_assertions[0].find("148"), std::string::npos) << g_assertions[0];
  EXPECT_EQ(std::string(info.GetErrorText(4).c_str()), "Unable to establish connection to Velm system");
  EXPECT_EQ(g_assertions.size(), 1u);
}

// While the update question is open the host's other threads keep calling the library (its
// user-interface thread while a restoration worker asks): those calls find no connection yet
// and return, instead of waiting for the connect that waits for the user.
std::vector<std::string> g_reports;
std::future_status g_call_status = std::future_status::deferred;
std::future<bool> g_connected_during_question;
std::thread g_caller;

void on_report_note(std::int32_t, const char* text, void*) { g_reports.push_back(text ? text : ""); }

// The caller is joined once the connect has returned: a call that waits for the connect then
// ends too, and the box does not wait for it beyond its bound.
std::int32_t box_calling_the_library(void*, const char* text, const char*, std::uint32_t) {
  g_boxes.push_back({text ? text : "", "", 0});
  std::promise<bool> done;
  g_connected_during_question = done.get_future();
  g_caller = std::thread([p = std::move(done)]() mutable {
    UA_UpdateUI_Ready();
    p.set_value(DMC_Admin_ConnectionTest());
  });
  g_call_status = g_connected_during_question.wait_for(std::chrono::seconds(30));
  return ADM_IDNO;
}

TEST_F(UpdateDialogs, CallsFromOtherThreadsDuringTheQuestionReturn) {
  Sim_Fixture sys(options(1));
  ASSERT_TRUE(sys.sim->configure("software_version", "15.2.7"));
  ASSERT_TRUE(sys.sim->configure("needs_update", "1"));
  static ADM_UpdateHostUI ui{nullptr, &box_calling_the_library, nullptr, nullptr};
  ADM_SetUpdateHostUI(&ui);
  ADLL_SetExceptionCallback(&on_report_note);
  g_reports.clear();
  g_call_status = std::future_status::deferred;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  unsigned char compatible = 0, sc_only = 0;
  void* h = ADM_ConnectionCreate(sys.address().c_str(), &compatible, &ep, &sc_only);
  if (g_caller.joinable()) g_caller.join();
  EXPECT_EQ(h, nullptr);
  if (h) ADM_ConnectionDestroy(h);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text.rfind(kQuestionStart, 0), 0u) << g_boxes[0].text;
  EXPECT_EQ(g_call_status, std::future_status::ready) << "the call waited for the question";
  EXPECT_FALSE(g_connected_during_question.get());
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports[0].rfind("No connection, reconnecting...", 0), 0u) << g_reports[0];
}

}  // namespace
