// The data manager as separate processes: a committed transaction survives velmsim killed with
// SIGKILL; two host processes adding one extension at once get one user and one refusal; the
// other administrator hears of committed changes (a silent commit tells nobody).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "DMTestSupport.h"
#include "HostProcess.h"
#include "SimProgram.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Login.h"

using namespace dm_test;

namespace {


constexpr const char* kOperatorPassword = "Dm-Operator-pw2";

}  // namespace

TEST(DataManagerProcess, ACommittedTransactionSurvivesAKilledSystem) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Temp_Dir dir;
  const std::string state = dir.path + "/sys.sqlite";
  const std::string address = "127.0.130.2";
  {
    Program p({"--address", address, "--state", state, "--admin-password", kPassword});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    Admin_Connection c(address, kPassword);
    ASSERT_TRUE(c.ok());
    add_user("100", "ann");
    TransactionDescription t{};
    DMC_AdminStartTransaction(&t);
    for (int i = 0; i < 20; ++i) add_user(std::to_string(200 + i), "batch" + std::to_string(i));
    DMC_AdminCommitTransaction();
    // Held and never committed: gone with the system.
    DMC_AdminStartTransaction(&t);
    add_user("300", "lost");
    EXPECT_TRUE(Reports::take().empty());
    p.signal(SIGKILL);
    EXPECT_EQ(p.exit_code(5000), 128 + SIGKILL);
  }
  Reports::take();  // the lost connection
  {
    Program p({"--address", address, "--state", state});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    Admin_Connection c(address, kPassword);
    ASSERT_TRUE(c.ok());
    std::vector<std::string> want{"100:ann"};
    for (int i = 0; i < 20; ++i) want.push_back(std::to_string(200 + i) + ":batch" + std::to_string(i));
    EXPECT_EQ(user_keys(), want);
    // Ids go on after the stored ones.
    EXPECT_GT(add_user("400", "later"), 21);
    EXPECT_TRUE(Reports::take().empty());
  }
  ADLL_DelExceptionCallback();
}

namespace {

struct Two_Hosts {
  Temp_Dir dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<Host_Process> a, b;

  Two_Hosts() {
    Velmsim_Options o;
    o.address = loopback(130u << 8 | 3);
    o.state_file = dir.path + "/state.sqlite";
    o.admin_password = kPassword;
    sim = std::make_unique<Velmsim>(o);
    EXPECT_TRUE(sim->login().add_admin("operator", kOperatorPassword));
    sim->start();
    a = std::make_unique<Host_Process>(DM_HOST, sim->address_text(), "admin", kPassword, true);
    b = std::make_unique<Host_Process>(DM_HOST, sim->address_text(), "operator", kOperatorPassword, true);
  }
  // Two host processes log in at once under the tests' load: the wait is generous.
  bool logged_in() { return a->wait_line("logged-in", 1, 120000) && b->wait_line("logged-in", 1, 120000); }
};

}  // namespace

TEST(DataManagerProcess, TwoHostsAddingOneExtensionAtOnceGetOneUserAndOneRefusal) {
  Two_Hosts h;
  ASSERT_TRUE(h.logged_in()) << (h.a->lines.empty() ? "" : h.a->lines.back());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::string ext = std::to_string(500 + round);
    ASSERT_TRUE(h.a->send("adduser " + ext + " a" + ext));
    ASSERT_TRUE(h.b->send("adduser " + ext + " b" + ext));
    const std::size_t n = std::size_t(round) + 1;
    auto done = [&](Host_Process& p) { return p.count_with("added ") + p.count_with("refused"); };
    for (int i = 0; i < 1500 && (done(*h.a) < n || done(*h.b) < n); ++i) {
      h.a->pump(10);
      h.b->pump(10);
    }
    ASSERT_EQ(done(*h.a), n);
    ASSERT_EQ(done(*h.b), n);
    EXPECT_EQ(h.a->count_with("refused") + h.b->count_with("refused"), n);
    EXPECT_EQ(h.a->count_with("report 2 Unique ID is in use") + h.b->count_with("report 2 Unique ID is in use"), n);
  }
  std::vector<Sim_DataManager::Row> users = h.sim->datamanager().list("", Sim_DataManager::kUser);
  ASSERT_EQ(users.size(), 5u);
  for (std::size_t i = 0; i < users.size(); ++i) EXPECT_EQ(users[i].key1, std::to_string(500 + i));
}

TEST(DataManagerProcess, TheOtherAdministratorHearsOfCommittedChanges) {
  Two_Hosts h;
  ASSERT_TRUE(h.logged_in());
  // a's own change reaches b, not a.
  ASSERT_TRUE(h.a->send("adduser 600 ann"));
  ASSERT_TRUE(h.a->wait_with("added ", 1));
  ASSERT_TRUE(h.b->wait_with("note users +1 ~0 -0 600", 1)) << h.b->lines.size();
  h.a->pump(300);
  EXPECT_EQ(h.a->count_with("note "), 0u);

  // This process as a third administrator: a transaction tells the others once, at its commit,
  // with all of its users; a silent commit tells nobody.
  ADLL_SetExceptionCallback(&Reports::callback);
  {
    Admin_Connection c(h.sim->address_text(), kPassword);
    ASSERT_TRUE(c.ok());
    TransactionDescription t{};
    DMC_AdminStartTransaction(&t);
    add_user("601", "tina");
    add_user("602", "tom");
    h.b->pump(300);
    EXPECT_EQ(h.b->count_with("note "), 1u);
    DMC_AdminCommitTransaction();
    ASSERT_TRUE(h.b->wait_with("note users +2 ~0 -0 601 602", 1));
    ASSERT_TRUE(h.a->wait_with("note users +2 ~0 -0 601 602", 1));

    DMC_AdminStartTransaction(&t);
    add_user("603", "quiet");
    DMC_AdminSilentCommitTransaction();
    h.b->pump(500);
    // No note beyond the two before (a bare "603" would also match a log line's timestamp).
    EXPECT_EQ(h.b->count_with("note "), 2u);
    EXPECT_EQ(h.sim->datamanager().list("", Sim_DataManager::kUser).size(), 4u);
    EXPECT_TRUE(Reports::take().empty());
  }
  ADLL_DelExceptionCallback();
}
