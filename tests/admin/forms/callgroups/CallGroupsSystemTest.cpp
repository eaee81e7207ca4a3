// The call-group model against velmsim (127.0.215.1): the demonstration system's call-group
// services each have their group, and agent scripts reach the system's file area through the
// library, with a failed upload kept for the next run.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>

#include "core/ServerRecords.h"
#include "ACDDef.h"
#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

using namespace KDB_Acd;

namespace {

constexpr const char* kPassword = "CallGroups-Test-Pw1";
constexpr int kAcdScriptArea = 33;

::testing::Environment* const cgs_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

class CallGroupsSystem : public ::testing::Test {
protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((215u << 8) | 1u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(sim_seed_demo(*system->sim).seeded);
    InstallCentralLists();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.215.1"), QStringLiteral("admin"), QLatin1String(kPassword)));
    InitGlobalClasses();
    LoadCentralLists();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
    system.reset();
  }
  std::string remote(const std::string& name) const {
    std::ifstream f(system->sim->files().area_folder(Sim_Files::kFileManager, kAcdScriptArea) + "/" + name,
                    std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return f ? s.str() : std::string("<missing>");
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(CallGroupsSystem, EveryDemoCallGroupServiceHasItsGroup) {
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  const TVelmSystemServiceList& services = *CentralLists().SystemServices;
  int callGroups = 0;
  for (int i = 0; i < services.Count(); ++i) {
    const TVelmSystemService* s = services[i];
    if (!IsACDServiceKind(s->ServiceType)) continue;
    ++callGroups;
    const TACDGroup* g = wc.GetACDGroupByServiceID(s->PlanID.boxID, s->PlanID.dbID);
    ASSERT_NE(g, nullptr) << s->PlanName.toStdString();
    EXPECT_EQ(g->general->description, s->PlanName);
    EXPECT_EQ(g->inbound_DIDs->Count(), 1);
  }
  EXPECT_EQ(callGroups, 3);
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), callGroups);
  // Nothing to drop: every group's service is a call-group service.
  wc.DeleteUnreferencedGroups(ACDServiceRefs(services));
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), callGroups);
}

TEST_F(CallGroupsSystem, AgentScriptsReachTheSystemsFileArea) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("caller.html"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>first</p>");
  }
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  ASSERT_NE(t, nullptr);
  t->path = file;
  wc.ScriptFileUploader().AddTemplateToUploadQue(1);
  wc.ScriptFileUploader().ResetTempFlags();
  ASSERT_TRUE(wc.ScriptFileUploader().UploadFiles()) << wc.ScriptFileUploader().ErrorMessages().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(remote("1/caller.html"), "<p>first</p>");
  EXPECT_EQ(remote("1.upload/caller.html"), "<missing>") << "staged under a temporary name, then renamed";

  // A file that vanished: reported, kept queued, the system's copy untouched.
  t->path = dir.filePath(QStringLiteral("gone.html"));
  wc.ScriptFileUploader().AddTemplateToUploadQue(1);
  EXPECT_FALSE(wc.ScriptFileUploader().UploadFiles(SystemScriptFileArea(), false));
  EXPECT_EQ(wc.ScriptFileUploader().TemplatesForUpload().Count(), 1);
  EXPECT_EQ(remote("1/caller.html"), "<p>first</p>");

  // Deleted: the directory goes.
  wc.ScriptFileUploader().ClearQue();
  wc.ScriptFileUploader().AddTemplateToDeleteQue(1);
  ASSERT_TRUE(wc.ScriptFileUploader().UploadFiles(SystemScriptFileArea(), false));
  EXPECT_EQ(remote("1/caller.html"), "<missing>");
}

}  // namespace
