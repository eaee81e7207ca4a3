// A system that answers only through its system controller and runs another software version:
// the connection is refused and the user is told why through the host's message box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IPC_Global.h"
#include "platform/Platform.h"
#include "uilib/system/SystemExports.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/VelmUILibA.h"
#include "../sim/SimTestSupport.h"

namespace {

struct Box {
  std::string text;
  std::string caption;
  std::uint32_t style;
};
std::vector<Box> g_boxes;

// Records the box and answers OK at once, so a test never waits for a user. Null texts are kept as
// empty strings.
std::int32_t message_box(void*, const char* text, const char* caption, std::uint32_t style) {
  g_boxes.push_back({text ? text : "", caption ? caption : "", style});
  return ADM_IDOK;
}

// Swallows the library's reports. The tests that care about them put note_report in its place.
void on_report(std::int32_t, const char*, void*) {}

class ScOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
    ADM_SetUIType(1);
    // Static because the library is given its address and uses it after SetUp() has returned. The
    // message box is the only function supplied here.
    static ADM_UpdateHostUI ui{nullptr, &message_box, nullptr, nullptr};
    ADM_SetUpdateHostUI(&ui);
    g_boxes.clear();
  }
  void TearDown() override {
    // The host functions are taken away first and the library is shut down last, the reverse of
    // SetUp().
    ADM_SetUpdateHostUI(nullptr);
    ADLL_DelExceptionCallback();
    ADLL_Fini();
  }
  // Returns the connection handle, or null when the connection is refused. A handle that is not
  // null belongs to the caller, who ends it with ADM_ConnectionDestroy.
  void* create(const std::string& address, unsigned char* compatible, unsigned char* sc_only) {
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    *compatible = 0;
    return ADM_ConnectionCreate(address.c_str(), compatible, &ep, sc_only);
  }
};

Velmsim_Options options() {
  Velmsim_Options o;
  // The argument is 20 * 256 + 4 = 5124, different from the addresses used by the other tests
  // shown here.
  o.address = loopback((20u << 8) | 4u);
  o.system_type = 1;
  o.app_status = 5;  // not ready: only the system controller answers
  o.admin_password = "Sc-Only-Pw1";
  return o;
}

TEST_F(ScOnly, AnotherVersionIsRefusedWithAMessageToTheUser) {
  Sim_Fixture sys(options());
  // Set before the connection is made, because the versions are compared while it is being
  // created.
  ASSERT_TRUE(sys.sim->configure("software_version", "13.9.1"));
  unsigned char compatible = 0, sc_only = 0;
  void* h = create(sys.address(), &compatible, &sc_only);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(compatible, 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].text.find("is not ready and it's software version is not compatible"), std::string::npos);
  // The text names the system's version, so the user learns which Admin UI to get.
  EXPECT_NE(g_boxes[0].text.find("get version 13.9.1 of Admin UI"), std::string::npos);
  // An exact comparison: any further style flag would fail it.
  EXPECT_EQ(g_boxes[0].style, ADM_MB_OK | ADM_MB_ICONHAND);
  EXPECT_EQ(g_boxes[0].caption, "Error");
}

TEST_F(ScOnly, TheSameVersionGivesASystemControllerConnectionWithoutAMessage) {
  Sim_Fixture sys(options());
  unsigned char compatible = 0, sc_only = 0;
  void* h = create(sys.address(), &compatible, &sc_only);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(compatible, 1);
  EXPECT_EQ(sc_only, 1);
  EXPECT_TRUE(g_boxes.empty());
  ADM_ConnectionDestroy(h);
}

std::vector<std::pair<std::int32_t, std::string>> g_reports;
void note_report(std::int32_t cls, const char* text, void*) { g_reports.emplace_back(cls, text ? text : ""); }
std::vector<std::string> g_assertions;
// Records the assertion and lets the code go on, so that the report made after it can be checked
// as well.
velm::platform::Assert_Answer note_assertion(const char* report, void*) {
  g_assertions.push_back(report ? report : "");
  return velm::platform::Assert_Answer::ignore;
}

// With only the system controller reachable the cluster exports take the emergency cluster
// connection the host makes; before it is made they report once and call nothing.
TEST_F(ScOnly, ClusterExportsUseTheEmergencyConnectionOnly) {
  Sim_Fixture sys(options());
  unsigned char compatible = 0, sc_only = 0;
  void* h = create(sys.address(), &compatible, &sc_only);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(sc_only, 1);
  // The recording callback takes the place of the silent one from SetUp(). TearDown() removes
  // whichever is installed.
  ADLL_DelExceptionCallback();
  ADLL_SetExceptionCallback(&note_report);
  g_reports.clear();
  velm::platform::set_assert_handler(&note_assertion, nullptr);

  // A starting value, since calls may have been counted before. The checks below look at the
  // difference: none without the emergency connection, one with it.
  const std::uint64_t asked = sys.sim->model().calls(0x000D0009u);
  EXPECT_FALSE(CLST_ShutdownStandby());
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, dxGeneric);
  // rfind with position 0 can match at the very start only, so this is a prefix test. It ends
  // before the source line number, which may change.
  EXPECT_EQ(g_reports[0].second.rfind("No emergency cluster connection [ClusterManager.cpp :", 0), 0u)
      << g_reports[0].second;
  EXPECT_EQ(sys.sim->model().calls(0x000D0009u), asked);
  ASSERT_EQ(g_assertions.size(), 1u);
  EXPECT_NE(g_assertions[0].find("get()"), std::string::npos);

  g_reports.clear();
  CLST_ConnectionCreate();
  EXPECT_TRUE(CLST_ShutdownStandby());
  EXPECT_EQ(sys.sim->model().calls(0x000D0009u), asked + 1);
  EXPECT_TRUE(g_reports.empty());
  CLST_ConnectionDestroy();
  // Destroying the emergency connection brings back the first state: the call fails again with one
  // report, although the system is still reachable.
  EXPECT_FALSE(CLST_ShutdownStandby());
  EXPECT_EQ(g_reports.size(), 1u);
  // The recording handler is removed before the test ends, so later assertions do not land in
  // g_assertions.
  velm::platform::set_assert_handler(nullptr, nullptr);
  ADM_ConnectionDestroy(h);
}

}  // namespace
