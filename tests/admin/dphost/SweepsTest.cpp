// Which central profiles use a system parameter, and the mass update after a parameter changed,
// against velmsim (127.0.175.1) with the framed test plug-in.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceProfileSweeps.h"
#include "core/DeviceTypeFeatures.h"
#include "core/InternMessages.h"
#include "core/ResidentDevices.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"
#include "../central/CentralTestSupport.h"
#include "../central/FramedProfiles.h"

// Runs the two sweeps over the central device profiles, the search for users of a value and the
// mass replacement of one, against a simulated server. The environment loads the framed plug-in
// once; each test then logs in to its own simulator, stores profiles that differ in their failover
// address and calls a sweep. Results are checked in the server's stored profiles, in the resident
// copies and in the notices a registered window receives.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "Sweeps-Pw-175";

class SweepsEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    // Static, so the folder outlasts SetUp and the plug-in file stays in place while the tests use
    // it.
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_FRAMED_FILE), folder.filePath(QStringLiteral("DP_Framed.plg")));
    LoadDevicePlugins(folder.path());
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new SweepsEnvironment);

// Counts the external-change notices the windows get, with their second parameter.
class TWindow : public QObject {
 public:
  int notices = 0;
  TDBChangeKindSet kinds = 0;
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    if (m.Msg == VELM_EXT_CHANGE_NOTIFICATION) {
      ++notices;
      // The set is copied during the event, since only a pointer travels in the message. A notice
      // without a description leaves the previous kinds standing.
      if (m.LParam) kinds = reinterpret_cast<const TExternalChangeDescr*>(m.LParam)->DBChanges;
    }
    return true;
  }
};

class Sweeps : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.175.1"), QLatin1String(kPassword)));
    // Registered last, so messages sent while logging in and loading are not counted.
    qtvcl::MessageBus::RegisterWindow(&window);
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Stores a new profile of the framed type with the failover address.
  void addProfile(const char* name, const char* failover) { store_framed_profiles({{name, failover}}); }
  QString storedFailover(const QString& name) { return stored_failover(name); }

  // Being a member, the simulator is up before SetUp logs in and goes away only after TearDown has
  // disconnected.
  Sim_Fixture system{sim_options(175, 1, kPassword)};
  TWindow window;
};

TEST_F(Sweeps, ProfilesUsingAValueAreNamedInListOrder) {
  addProfile("First", "10.0.0.1");
  addProfile("Second", "10.0.0.2");
  addProfile("Third", "10.0.0.1");
  // The old entry must vanish: the sweep replaces the list instead of appending, and empties it
  // when nothing matches.
  QStringList names = {QStringLiteral("stale")};
  EXPECT_TRUE(DPMod_IsConfigParameterUsedByDeviceProfiles(5 /* port-mapping address */, QStringLiteral("10.0.0.1"), 3, names));
  EXPECT_EQ(names, (QStringList{"First", "Third"}));
  EXPECT_FALSE(DPMod_IsConfigParameterUsedByDeviceProfiles(5, QStringLiteral("10.9.9.9"), 3, names));
  EXPECT_TRUE(names.isEmpty());
}

TEST_F(Sweeps, ChangedProfilesAreStoredInOneTransactionAndWindowsAreTold) {
  addProfile("Follows", "10.0.0.1");
  addProfile("Other", "10.0.0.2");
  // Storing the profiles may itself cause notices, so only the difference counts.
  const int before = window.notices;
  DPMod_UpdateVelmConfigInAllDeviceProfiles({{4 /* system address */, "10.0.0.1", "10.0.0.7", 0}});
  EXPECT_EQ(storedFailover(QStringLiteral("Follows")), QStringLiteral("10.0.0.7"));
  EXPECT_EQ(storedFailover(QStringLiteral("Other")), QStringLiteral("10.0.0.2"));
  EXPECT_EQ(window.notices, before + 1);
  EXPECT_EQ(window.kinds, ChangeBit(echkDeviceProfile));
  // The resident copy must change along with the stored one, or this client would go on working
  // with the old address.
  TDeviceProfile* central = nullptr;
  for (int i = 0; i < CentralLists().ResidentDeviceProfiles->Count(); ++i)
    if (CentralLists().ResidentDeviceProfiles->Profiles(i)->Name() == QLatin1String("Follows"))
      central = CentralLists().ResidentDeviceProfiles->Profiles(i);
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(QString::fromLatin1(central->Record->FailoverVelmNodeSIPIP), QStringLiteral("10.0.0.7"));
}

TEST_F(Sweeps, NoChangeOpensNoTransactionAndSendsNothing) {
  addProfile("Still", "10.0.0.2");
  const int before = window.notices;
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));  // any change would now be refused
  EXPECT_NO_THROW(DPMod_UpdateVelmConfigInAllDeviceProfiles({{4, "10.0.0.1", "10.0.0.7", 0}}));
  EXPECT_EQ(window.notices, before);
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
}

TEST_F(Sweeps, ARefusedCommitReachesTheCallerAndStoresNothing) {
  addProfile("Follows", "10.0.0.1");
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));
  // The same setting with a matching profile does throw, which gives the quiet run in the test
  // above its meaning.
  EXPECT_ANY_THROW(DPMod_UpdateVelmConfigInAllDeviceProfiles({{4, "10.0.0.1", "10.0.0.7", 0}}));
  // Lifted before the stored value is read back, so the simulated failure cannot affect the check.
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  EXPECT_EQ(storedFailover(QStringLiteral("Follows")), QStringLiteral("10.0.0.1"));
}

}  // namespace
