// The demonstration system: the velmsim program seeds it once, and the program's central lists and
// configuration modules read it back.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "core/AAProjects.h"
#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DeviceTypeFeatures.h"
#include "core/DevicePluginCalls.h"
#include "core/DPProgramFacts.h"
#include "core/SystemController.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/ResidentDevices.h"
#include "core/SystemServices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "kdb/modules/CallRouting.h"
#include "sim/Sim_Demo.h"
#include "../../sim/SimProgram.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

// The plug-in interface VelmAdmin offers, so the program's plug-ins load here as they do there.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Starts the simulator as a separate program on a fresh state file, logs in to it and loads the
// program's lists through the same calls the program uses. One test runs it twice on the same
// state with the demonstration option, comparing the loaded counts with the simulator's own table,
// to show that seeding happens once. The other leaves the option out and expects empty lists. Both
// use one address, so a simulator has to be gone before the next one starts, and each login is
// closed before its simulator goes.
constexpr const char* kPassword = "Demo-Test-Pw1";
// The demonstration runs with the system's own administrator login, as scripts/run starts it.
constexpr const char* kLogin = "Administrator";
// A loopback address, so nothing leaves the machine.
const QString kAddress = QStringLiteral("127.0.200.5");

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Waits for the ready line, since a login before it could find nothing listening. The check is an
// EXPECT because the ASSERT macros cannot be used in a function that returns a value; after a
// failed start the caller's login check ends the test.
std::unique_ptr<Program> run(const std::string& state) {
  auto p = std::make_unique<Program>(std::vector<std::string>{"--address", kAddress.toStdString(), "--state", state,
                                                              "--admin-login", kLogin, "--admin-password", kPassword,
                                                              "--demo"});
  EXPECT_TRUE(p->wait_output("\nready\n")) << p->output();
  return p;
}

// Holds plain copies of what was read, because the lists themselves are freed before the caller
// compares anything.
struct Loaded {
  int users, userProfiles, deviceProfiles, devices, links, groups, holidays, projects, locations, providers, plan;
  QString defaultLocation;
  QStringList unservedTypes, typesWithoutDefault, staleDefaults;
  int deviceConflicts, profileConflicts, userConflicts;
  QStringList conflictTexts;
};

// Needs an open login and the device plug-ins already loaded. The order matters: the global
// classes are made first, then filled, then read, and freed last, so the function can be called
// again for the second run.
Loaded loadEverything() {
  Loaded n{};
  InitGlobalClasses();
  LoadCentralLists();
  TCentralLists& g = CentralLists();
  n.users = g.VelmUsers->Count();
  n.userProfiles = g.VelmUserProfiles->Count();
  n.deviceProfiles = g.ResidentDeviceProfiles->Count();
  n.devices = g.ResidentDevices->Count();
  n.links = g.UserDevAssocs->Count();
  n.groups = g.SystemServices->Count();
  // Every phone is of a type a loaded plug-in serves, and the lists find nothing to complain of.
  for (int i = 0; i < g.ResidentDeviceProfiles->Count(); ++i) {
    const QString type = static_cast<TDeviceProfile*>((*g.ResidentDeviceProfiles)[i])->DeviceType();
    // A type is noted once for each profile that has it, so the same name can appear several times
    // in the failure text.
    if (!DeviceTypeServed(type)) n.unservedTypes << type;
  }
  // Every type whose plug-in keeps a default profile has it already, as the plug-in makes it for
  // this system.
  const QStringList withDefault = DPMod_TypesWithDefaultProfile();
  // Without this check the loop below would do nothing when no plug-in is loaded, and the test
  // would pass without having compared a single default profile.
  EXPECT_FALSE(withDefault.isEmpty());
  TDPServant servant{TDPServantLists{}};
  for (const QString& type : withDefault) {
    TDeviceProfile* found = nullptr;
    for (int i = 0; i < g.ResidentDeviceProfiles->Count() && !found; ++i) {
      auto* p = static_cast<TDeviceProfile*>((*g.ResidentDeviceProfiles)[i]);
      if (p->DeviceType() == type && p->IsDefault()) found = p;
    }
    if (!found) {
      n.typesWithoutDefault << type;
      continue;
    }
    // The update works on a clone, so the loaded list keeps the profile as the system delivered
    // it. A true result counts as stale: the plug-in still had something to change in a profile
    // that should already be complete.
    std::unique_ptr<TDeviceProfile> copy(found->CreateClone());
    if (DPMod_UpdateDefaultProfile(DPProfileSource(*copy), type.toLatin1(), servant)) n.staleDefaults << type;
  }
  // One conflict list serves all three checks, so each count is taken before the next check runs.
  TConflictList conflicts;
  conflicts.CheckListConflicts(*g.ResidentDevices, QVariant());
  n.deviceConflicts = conflicts.Count();
  conflicts.CheckListConflicts(*g.ResidentDeviceProfiles, QVariant());
  n.profileConflicts = conflicts.Count();
  conflicts.CheckListConflicts(*g.VelmUsers, QVariant());
  n.userConflicts = conflicts.Count();
  // These texts only explain a failure of the last check, the one on users; three are enough to
  // see what is wrong.
  for (int i = 0; i < conflicts.Count() && i < 3; ++i) {
    const TConflictContainer& c = conflicts[i];
    n.conflictTexts << c.ConflictObject->GetConflictSubTypeName(c.ConflictDetails.SubType()) + QStringLiteral(" / ") +
                           c.ConflictDetails.Details();
  }
  // Holidays and projects are fetched by calls of their own before they are counted.
  g.VelmHolidays->GetHolidayList();
  n.holidays = g.VelmHolidays->Count();
  g.AA_Projects->Velm_GetProjectFileList();
  n.projects = g.AA_Projects->Count();
  KDB_CallRouting::RegisterCallRoutingClasses();
  KDB_CallRouting::TCallRoutingModule& m = KDB_CallRouting::CallRoutingModule();
  // The counts below are read from what this refresh brings in.
  m.RefreshAll();
  n.locations = m.locations()->Locations()->Count();
  n.defaultLocation = m.locations()->DefaultLocationName();
  n.providers = m.itsp()->ITSP()->Count();
  n.plan = m.dial_plan()->Plans()->Count();
  // The reference g and everything reached through it must not be used after this.
  FreeGlobalClasses();
  return n;
}

TEST(DemoSystem, SeededOnceAndReadByTheCentralLists) {
  QTemporaryDir dir;
  const std::string state = dir.filePath(QStringLiteral("demo.sqlite")).toStdString();
  // The expected numbers come from the simulator's own table, so most checks follow a change of
  // the demonstration data. The start message checked below has its numbers written out and must
  // be changed along with the data.
  const Sim_Demo_Counts& want = sim_demo_counts();
  InstallCentralLists();
  // The program's own: the system controller's calls and the plug-ins' facts.
  InstallLibrarySystemControllerCalls();
  InstallDPProgramFacts();
  // The plug-ins are taken from the directory beside the built program, so that program must exist
  // before the test runs.
  LoadDevicePlugins(QFileInfo(QStringLiteral(VELMADMIN)).absolutePath() + QStringLiteral("/DevicePlugins"));
  {
    // The block ends this simulator's life before the second one opens the same state file and
    // address.
    auto sim = run(state);
    EXPECT_NE(sim->output().find("demonstration system: 36 users, 38 phones, 3 call groups, 3 sites, 4 holidays, "
                                 "3 auto-attendant projects"),
              std::string::npos)
        << sim->output();
    ASSERT_TRUE(CoreLogin(kAddress, QLatin1String(kLogin), QLatin1String(kPassword)));
    const Loaded n = loadEverything();
    EXPECT_EQ(n.users, want.users);
    // A floor independent of the table: if the table and the seeding both shrank to nothing, the
    // comparison above would still hold.
    EXPECT_GE(n.users, 24);  // a few dozen
    EXPECT_EQ(n.userProfiles, want.user_profiles + 1);  // and the system's default profile
    EXPECT_EQ(n.deviceProfiles, want.device_profiles);
    EXPECT_EQ(n.devices, want.devices);
    EXPECT_EQ(n.links, want.assignments);
    EXPECT_EQ(n.groups, want.services);
    EXPECT_EQ(n.holidays, want.holidays);
    EXPECT_EQ(n.projects, want.projects + 1);  // and the system's preinstalled "Main"
    EXPECT_EQ(n.locations, want.locations);
    EXPECT_EQ(n.defaultLocation, QStringLiteral("Riverside head office"));
    EXPECT_EQ(n.providers, want.providers);
    EXPECT_EQ(n.plan, want.dial_plan_entries);
    EXPECT_TRUE(n.unservedTypes.isEmpty()) << n.unservedTypes.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(n.typesWithoutDefault.isEmpty()) << n.typesWithoutDefault.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(n.staleDefaults.isEmpty()) << n.staleDefaults.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(n.deviceConflicts, 0);
    EXPECT_EQ(n.profileConflicts, 0);
    EXPECT_EQ(n.userConflicts, 0) << n.conflictTexts.join(QLatin1Char('\n')).toStdString();
    // Done while the simulator still runs; the connection must not outlive it.
    disconnect_from_velm();
  }
  // Started again on its state: nothing is added twice.
  {
    auto sim = run(state);
    EXPECT_NE(sim->output().find("demonstration system: the state already holds its data"), std::string::npos)
        << sim->output();
    ASSERT_TRUE(CoreLogin(kAddress, QLatin1String(kLogin), QLatin1String(kPassword)));
    // Seeding a second time would show here as counts above the table's, for instance more than 36
    // users.
    const Loaded n = loadEverything();
    EXPECT_EQ(n.users, want.users);
    EXPECT_EQ(n.devices, want.devices);
    EXPECT_EQ(n.groups, want.services);
    EXPECT_EQ(n.holidays, want.holidays);
    EXPECT_EQ(n.locations, want.locations);
    disconnect_from_velm();
  }
}

// Loads the lists directly instead of through loadEverything, which expects plug-ins with default
// profiles, and this test loads none.
TEST(DemoSystem, WithoutTheOptionTheSystemStartsEmpty) {
  QTemporaryDir dir;
  const std::string state = dir.filePath(QStringLiteral("plain.sqlite")).toStdString();
  // Repeated here so that the test also works when it is run alone.
  InstallCentralLists();
  Program sim({"--address", kAddress.toStdString(), "--state", state, "--admin-password", kPassword});
  ASSERT_TRUE(sim.wait_output("\nready\n")) << sim.output();
  EXPECT_EQ(sim.output().find("demonstration"), std::string::npos);
  // No login name was given to the simulator this time, so the account is "admin" and not the one
  // the demonstration uses.
  ASSERT_TRUE(CoreLogin(kAddress, QStringLiteral("admin"), QLatin1String(kPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  EXPECT_EQ(CentralLists().VelmUsers->Count(), 0);
  EXPECT_EQ(CentralLists().ResidentDevices->Count(), 0);
  EXPECT_EQ(CentralLists().SystemServices->Count(), 0);
  FreeGlobalClasses();
  disconnect_from_velm();
}

}  // namespace
