// The program's central lists answering the location checks of the call-routing module, against
// velmsim (127.0.151.2): a location's ANI and emergency numbers against the DIDs and extensions of
// the users and the system services, then the fixed locations stored and read back.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

#include "CallRoutingSites.h"
#include "../kdb_modules/InputErrorTexts.h"

using namespace central_test;
using namespace KDB_CallRouting;

namespace {

// Both the simulated system's options and the login in SetUp use this constant, so the two sides
// can't drift apart.
constexpr const char* kPassword = "Central-Routing-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The numbers 151 and 2 give the system the address 127.0.151.2. SetUp logs in to that address as
// literal text, so change both together.
Velmsim_Options options() { return sim_options(151, 2, kPassword); }

class CentralCallRouting : public ::testing::Test {
 protected:
  // The order matters: jdoe is stored on the system before the login, so that LoadCentralLists
  // finds the user with extension 200 and DID 5550100 that the checks compare against.
  void SetUp() override {
    InstallCentralLists();
    Sim_DataManager& dm = system.sim->datamanager();
    ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser,
                          user_row("200", "jdoe", -1, Sim_DataManager::kDefaultUserProfile, "5550100")),
              0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.151.2"), QLatin1String(kPassword)));
    InitGlobalClasses();
    LoadCentralLists();
  }
  // The lists are released while the connection still exists, the reverse of the order in SetUp.
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_Fixture system{options()};
};

}  // namespace

TEST_F(CentralCallRouting, LocationsAreCheckedAgainstUsersAndServices) {
  ASSERT_NE(CallRoutingPeers(), nullptr);
  ASSERT_EQ(CentralLists().VelmUsers->Count(), 1);
  TCallRoutingModule& m = CallRoutingModule();
  // Edits and checks work on a clone. The module's own locations stay as they are until the
  // transaction near the end.
  std::unique_ptr<TLocations> copy(m.Clone_locations());
  TLocation* head = copy->Locations()->GetItem(0);
  head->ANI = QStringLiteral("5550100");
  TEmergencyPhone* p = head->AddEmergencyPhone();
  p->dialed_phone = QStringLiteral("200");
  p->AddEmergencyRoute()->real_phone = QStringLiteral("112");
  copy->CheckErrors(nullptr);
  // The whole error list is compared, so an additional message would fail the test too.
  EXPECT_EQ(OwnErrors(*head), QStringList{QStringLiteral("ANI Duplicates DID \"5550100\" of Velm User \"jdoe\"")});
  EXPECT_EQ(OwnErrors(*p), QStringList{QStringLiteral("Emergency number duplicates user's extension")});

  // The longer ANI ends with the user's DID.
  head->ANI = QStringLiteral("+1 555 0100");
  // 112 is no user's extension here. The same clone is checked again, so the message from the
  // first pass has to disappear.
  p->dialed_phone = QStringLiteral("112");
  copy->CheckErrors(nullptr);
  EXPECT_EQ(OwnErrors(*head),
            QStringList{QStringLiteral("DID \"5550100\" of Velm User \"jdoe\" matches the last digits of this ANI")});
  EXPECT_TRUE(OwnErrors(*p).isEmpty());

  // A new system service, as a window adds it to the list.
  auto* mail = new TVelmSystemService;
  TVelmSystemServiceList& services = *CentralLists().SystemServices;
  // The service has no id from the system yet, so the list hands out a provisional one.
  mail->PlanID = services.GetUniqFakeId();
  mail->ServiceType = stVM;
  mail->PlanName = QStringLiteral("Mail");
  mail->Extension = QStringLiteral("500");
  mail->SetDID(QStringLiteral("5550200"));
  mail->SetInternalObjectState(iosNew);
  services.Add(mail);
  head->ANI = QStringLiteral("5550200");
  p->dialed_phone = QStringLiteral("500");
  copy->CheckErrors(nullptr);
  EXPECT_EQ(OwnErrors(*head),
            QStringList{QStringLiteral("ANI Duplicates DID \"5550200\" of System Service \"Mail\"")});
  EXPECT_EQ(OwnErrors(*p), QStringList{QStringLiteral("Emergency number duplicates system service extension")});
  // Only the state changes and the service stays in the list, so the check itself must skip
  // deleted entries.
  mail->SetInternalObjectState(iosDeleted);  // a deleted service counts no more
  copy->CheckErrors(nullptr);
  EXPECT_TRUE(OwnErrors(*head).isEmpty());
  EXPECT_TRUE(OwnErrors(*p).isEmpty());

  // 5550199 ends with neither 5550100 nor 5550200, and 112 is neither extension 200 nor 500, so
  // the copy has no errors and may be stored.
  head->ANI = QStringLiteral("5550199");
  p->dialed_phone = QStringLiteral("112");
  copy->CheckErrors(nullptr);
  EXPECT_FALSE(copy->HasErrors());
  TransactionDescription tx = StartTransaction();
  m.QueueForUpdate(tx, {copy.get()});
  CommitTransaction();
  // The module must already hold the committed values here, without a separate refresh.
  EXPECT_TRUE(m.locations()->Equals(*copy));
  EXPECT_EQ(m.locations()->Locations()->GetItem(0)->ANI, QStringLiteral("5550199"));
}
