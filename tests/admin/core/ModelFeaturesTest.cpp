// The model feature table and its queries: every row against the table as the system's models
// define it, the two queries that look beyond their row, and every query of a connected system
// of each model against its feature.
#include <gtest/gtest.h>

#include <utility>

#include "core/DeviceTypeFeatures.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/ModelFeatures.h"
#include "core/VelmConnection.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The simulated system is given this as its admin password and CoreLogin presents it, so both
// sides of every login here must use the same constant.
constexpr const char* kPassword = "Model-Test-Pw1";

// One feature with its expected answer for each system type, written by hand so that the table
// under test is checked against something other than itself.
struct Row {
  TModelFeature feature;
  // The character for a type sits at index type + 1, and '1' means the model has the feature. In
  // "01110011101", type -1 reads index 0 and gets '0', type 2 reads index 3 and gets '1', type 9
  // reads index 10 and gets '1'. A string must hold all eleven characters, since the test reads
  // each position.
  const char* types;  // system types -1..9
};

// Each row names its own feature, so the order of rows does not matter to the loop that reads
// them. Type -1, the unknown model, is '0' throughout.
const Row kRows[] = {
    {SupportsCluster, "00100000000"},
    {SupportsGroup, "01111011111"},
    {SupportsConfServer, "01111011111"},
    {HasVelmWrenSlaves, "00100000000"},
    {PlaysSystemSounds, "01000000000"},
    {CanDownLoadSoftwareFromVelm, "00100000000"},
    {SupportsLanguagePacks, "00101001111"},
    {RunsMySQL, "01101001111"},
    {HasAnalogCircuits, "01110011101"},
    {Has35Jack, "01100000001"},
    {SupportsCodecs, "00101001111"},
    {HasCallRecording, "00101001111"},
    {HasNumberAssociations, "00101001111"},
    {NeedsRebootAfterExtIPChange, "00111011111"},
    {SupportsReports, "01111011111"},
    {SupportsChangeLogin, "01111011111"},
    {SupportsLocations, "01111011111"},
    {SupportsBandwidthManagement, "01111011111"},
    {SupportsAnalogInterfacesFXS, "01111011101"},
    {SupportsAnalogInterfacesFXO, "01111011101"},
    {SupportsPCMInterfaces, "01111011101"},
    {SupportsSPM, "01111011111"},
    {SupportsFirewallNNAT, "01111011111"},
    {SupportsVPN, "01111011111"},
    {SupportsBRIInterfaces, "01111011100"},
    {SupportsALG, "01111011111"},
    {SupportsUserManagement, "01111011111"},
    {SupportsVoiceXML, "01111011111"},
    {SupportsDBBackup, "01111011111"},
    {SupportsArchive, "01111011111"},
    {SupportsMultipleLanguages, "01111011111"},
    {SupportsDeviceStatus, "01111011111"},
    {SupportsPhoneNumbers, "01111011111"},
    {SupportsInterfaces, "01111011111"},
    {SupportsRoutes, "01111011111"},
    {SupportsSIPProxies, "00010010000"},
    {SupportsFXSSIPPassword, "00010010000"},
    {HasAnalogAudioOut, "01100000001"},
    {HasRTPIP, "00100000000"},
    {SupportsFax, "00101001111"},
    {SupportSTEbutNotPCM, "00001001100"},
    {SupportsVelmmobile, "00101000011"},
    {SupportsPowerManagement, "00100000001"},
    {SupportsCircuitStatus, "00111001101"},
    {SupportsHardwareMonitor, "01111111101"},
    {SupportsCleanInstall, "01111111101"},
    {SupportsClockSource, "01111111101"},
};

TEST(ModelFeatureTable, EveryRowMatchesTheModels) {
  // A feature added to the enumeration without a row here stops the test at this point instead of
  // going unchecked.
  ASSERT_EQ(std::size(kRows), std::size_t(ModelFeatureCount));
  EXPECT_TRUE(ModelFeatureTableIsConsistent());
  for (const Row& r : kRows)
    for (int type = -1; type <= 9; ++type)
      EXPECT_EQ(ModelHasFeature(r.feature, type), r.types[type + 1] == '1') << "feature " << int(r.feature) << " type " << type;
}

// The rows cover types -1 to 9, so -2 and 10 are the nearest values outside at either end, and 127
// lies far beyond.
TEST(ModelFeatureTable, TypesOutsideTheTableHaveNoFeature) {
  for (int f = 0; f < ModelFeatureCount; ++f) {
    EXPECT_FALSE(ModelHasFeature(TModelFeature(f), -2));
    EXPECT_FALSE(ModelHasFeature(TModelFeature(f), 10));
    EXPECT_FALSE(ModelHasFeature(TModelFeature(f), 127));
  }
  // The count is one past the last feature. Type 1 is a known model with many features, so the
  // false answer has to come from the feature being out of range, not from the type.
  EXPECT_FALSE(ModelHasFeature(ModelFeatureCount, 1));
}

// InCluster takes no arguments, so the answer it gives and the number of times it was called pass
// between it and the test through these two globals.
bool g_inCluster = false;
int g_clusterAsked = 0;
bool InCluster() {
  ++g_clusterAsked;
  return g_inCluster;
}

// Checks the answers and also whether the cluster question was asked at all: a query that answers
// correctly but asks when the row or mode already decides fails here.
TEST(ModelFeatureTable, ClusterAndCleanInstallLookBeyondTheRow) {
  struct Case {
    int type, mode;
    // The first flag is what InCluster will answer; the other three are expectations: the cluster
    // query, the clean install query, and whether the latter called InCluster.
    bool inCluster, cluster, cleanInstall, clusterAsked;
  };
  // For type 9 in mode 4 the clean install row says '1', so InCluster decides: false gives true,
  // true gives false. For type 8 the row is '0' and the answer is false without asking. The
  // cluster row is '0' for type 9, so its true answer comes from mode 4 alone.
  const Case cases[] = {
      {-1, 4, true, false, false, false},  // an unknown model has nothing
      {1, 0, true, true, true, false},     // VelmHeron: the row
      {9, 4, false, true, true, true},     // VelmRaven outside a cluster
      {9, 4, true, true, false, true},     // VelmRaven cluster member: no clean install
      {9, 0, true, false, true, false},    // VelmFinch in another mode
      {9, 3, true, false, true, false},
      {8, 4, true, false, false, false},   // VelmOwl: no clean install at all
      {4, 0, false, false, true, false},   // Orrin: the last three features only
  };
  for (const Case& c : cases) {
    g_inCluster = c.inCluster;
    // Without this reset, the calls counted for a type 9, mode 4 case would still show in the
    // cases after it.
    g_clusterAsked = 0;
    EXPECT_EQ(ModelSupportsCluster(c.type, c.mode), c.cluster) << c.type << "/" << c.mode;
    // Only this query receives the callback, so a call counted below was made here.
    EXPECT_EQ(ModelSupportsCleanInstall(c.type, c.mode, &InCluster), c.cleanInstall) << c.type << "/" << c.mode;
    // Only whether it was asked matters; the number of calls is left open.
    EXPECT_EQ(g_clusterAsked > 0, c.clusterAsked) << c.type << "/" << c.mode;
  }
}

// Ties a query to the feature whose row it must follow; the name is there for the failure message.
struct Query {
  const char* name;
  // The queries take no model: they answer for the connected system, so a login has to come before
  // any call.
  bool (*query)();
  TModelFeature feature;
};

// The cluster and clean install queries are not listed because their answers can depend on more
// than the row; the test below checks them separately.
const Query kQueries[] = {
    {"ThisModelSupportsGroup", &ThisModelSupportsGroup, SupportsGroup},
    {"ThisModelPlaysSystemSounds", &ThisModelPlaysSystemSounds, PlaysSystemSounds},
    {"ThisModelSupportsLanguagePacks", &ThisModelSupportsLanguagePacks, SupportsLanguagePacks},
    {"ThisModelRunsMySQL", &ThisModelRunsMySQL, RunsMySQL},
    {"ThisModelHasAnalogCircuits", &ThisModelHasAnalogCircuits, HasAnalogCircuits},
    {"ThisModelHas35Jack", &ThisModelHas35Jack, Has35Jack},
    {"ThisModelSupportsCodecs", &ThisModelSupportsCodecs, SupportsCodecs},
    {"ThisModelHasCallRecording", &ThisModelHasCallRecording, HasCallRecording},
    {"ThisModelHasNumberAssociations", &ThisModelHasNumberAssociations, HasNumberAssociations},
    {"ThisModelNeedsRebootAfterExtIPChange", &ThisModelNeedsRebootAfterExtIPChange, NeedsRebootAfterExtIPChange},
    {"ThisModelSupportsChangeLogin", &ThisModelSupportsChangeLogin, SupportsChangeLogin},
    {"ThisModelSupportsLocations", &ThisModelSupportsLocations, SupportsLocations},
    {"ThisModelSupportsBandwidthManagement", &ThisModelSupportsBandwidthManagement, SupportsBandwidthManagement},
    {"ThisModelSupportsAnalogInterfacesFXS", &ThisModelSupportsAnalogInterfacesFXS, SupportsAnalogInterfacesFXS},
    {"ThisModelSupportsAnalogInterfacesFXO", &ThisModelSupportsAnalogInterfacesFXO, SupportsAnalogInterfacesFXO},
    {"ThisModelSupportsPCMInterfaces", &ThisModelSupportsPCMInterfaces, SupportsPCMInterfaces},
    {"ThisModelSupportsSPM", &ThisModelSupportsSPM, SupportsSPM},
    {"ThisModelSupportsFirewallNNAT", &ThisModelSupportsFirewallNNAT, SupportsFirewallNNAT},
    {"ThisModelSupportsVPN", &ThisModelSupportsVPN, SupportsVPN},
    {"ThisModelSupportsBRIInterfaces", &ThisModelSupportsBRIInterfaces, SupportsBRIInterfaces},
    {"ThisModelSupportsALG", &ThisModelSupportsALG, SupportsALG},
    {"ThisModelSupportsUserManagement", &ThisModelSupportsUserManagement, SupportsUserManagement},
    {"ThisModelSupportsVoiceXML", &ThisModelSupportsVoiceXML, SupportsVoiceXML},
    {"ThisModelSupportsDBBackup", &ThisModelSupportsDBBackup, SupportsDBBackup},
    {"ThisModelSupportsArchive", &ThisModelSupportsArchive, SupportsArchive},
    {"ThisModelSupportsMultipleLanguages", &ThisModelSupportsMultipleLanguages, SupportsMultipleLanguages},
    {"ThisModelSupportsDeviceStatus", &ThisModelSupportsDeviceStatus, SupportsDeviceStatus},
    {"ThisModelSupportsPhoneNumbers", &ThisModelSupportsPhoneNumbers, SupportsPhoneNumbers},
    {"ThisModelSupportsInterfaces", &ThisModelSupportsInterfaces, SupportsInterfaces},
    {"ThisModelSupportsRoutes", &ThisModelSupportsRoutes, SupportsRoutes},
    {"ThisModelSupportsSIPProxies", &ThisModelSupportsSIPProxies, SupportsSIPProxies},
    {"ThisModelSupportsFXSSIPPassword", &ThisModelSupportsFXSSIPPassword, SupportsFXSSIPPassword},
    {"ThisModelHasAnalogAudioOut", &ThisModelHasAnalogAudioOut, HasAnalogAudioOut},
    {"ThisModelHasRTPIP", &ThisModelHasRTPIP, HasRTPIP},
    {"ThisModelSupportsFax", &ThisModelSupportsFax, SupportsFax},
    {"ThisModelSupportSTEbutNotPCM", &ThisModelSupportSTEbutNotPCM, SupportSTEbutNotPCM},
    {"ThisModelSupportsVelmmobile", &ThisModelSupportsVelmmobile, SupportsVelmmobile},
    {"ThisModelSupportsPowerManagement", &ThisModelSupportsPowerManagement, SupportsPowerManagement},
    {"ThisModelSupportsCircuitStatus", &ThisModelSupportsCircuitStatus, SupportsCircuitStatus},
    {"ThisModelSupportsHardwareMonitor", &ThisModelSupportsHardwareMonitor, SupportsHardwareMonitor},
    {"ThisModelSupportsClockSource", &ThisModelSupportsClockSource, SupportsClockSource},
};

// Every query of a connected system of each model answers its feature's row.
TEST(ModelFeatureQueries, FollowTheConnectedModel) {
  struct Model {
    int type, mode;
    // Expected answer of the cluster query. Type 9 appears twice because mode 0 gives false and
    // mode 4 gives true.
    bool cluster;
  };
  // VelmWren (2) is refused at login and has a program of its own.
  const Model models[] = {{0, 0, false}, {1, 0, true}, {3, 0, false}, {4, 0, false}, {5, 0, false},
                          {6, 0, false}, {7, 0, false}, {8, 0, false}, {9, 0, false}, {9, 4, true}};
  for (const Model& m : models) {
    Velmsim_Options o;
    o.address = loopback((170u << 8) | 2u);
    o.admin_password = kPassword;
    o.system_type = m.type;
    o.system_mode = m.mode;
    Sim_Fixture system(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.2"), QStringLiteral("admin"), QLatin1String(kPassword))) << m.type;
    // Makes sure the login picked up the simulated type, as the comparisons below would otherwise
    // use the wrong row.
    ASSERT_EQ(GetSystemType(), m.type);
    // The expected value comes from the table itself, whose contents the first test checks, so
    // this loop finds a query tied to the wrong feature.
    for (const Query& q : kQueries) EXPECT_EQ(q.query(), ModelHasFeature(q.feature, m.type)) << q.name << " type " << m.type;
    EXPECT_EQ(ThisModelSupportsCluster(), m.cluster) << m.type << "/" << m.mode;
    // No cluster is configured on the system: the clean install follows the row.
    EXPECT_EQ(ThisModelSupportsCleanInstall(), ModelHasFeature(SupportsCleanInstall, m.type)) << m.type;
    // Ends the connection while the simulated system still exists; it is destroyed at the end of
    // this pass, and the next one uses the same address.
    disconnect_from_velm();
  }
}

// The program's start mode and the connected model reach the device plug-in host before the
// plug-ins load: they decide which debug, test-model and analog device types load.
TEST(ModelFeatureQueries, PluginHostLearnsStartModeAndAnalogCircuits) {
  // Type 3 has no analog circuits and type 0 has them, the opposite of the debug flag in each
  // pair, so exchanging the two values on their way to the host would fail.
  for (const auto& [type, debug] : {std::pair{3, true}, std::pair{0, false}}) {
    Velmsim_Options o;
    o.address = loopback((170u << 8) | 2u);
    o.admin_password = kPassword;
    o.system_type = type;
    Sim_Fixture system(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.2"), QStringLiteral("admin"), QLatin1String(kPassword)));
    // Set before the load, which is when the host receives it. A failed login returns above this
    // line, so the flag is not left on.
    Globals().optDebugMode = debug;
    LoadProgramDevicePlugins();
    EXPECT_EQ(PluginHostDebugMode(), debug) << type;
    EXPECT_EQ(PluginHostModelHasAnalogCircuits(), ModelHasFeature(HasAnalogCircuits, type)) << type;
    // Unloading lets the second pass load the plug-ins again under its own values.
    UnloadDevicePlugins();
    // The setting is global and outlives this test, so it goes back to off for whatever runs next.
    Globals().optDebugMode = false;
    disconnect_from_velm();
  }
}

}  // namespace
