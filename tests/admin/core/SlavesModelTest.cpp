// The expansion-unit slaves model: ids, defaults, validation and names without a server, and the
// master configuration stored on a velmsim system and announced to every window.
#include <gtest/gtest.h>

#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "kdb/modules/ConfigurationModules.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "core/velmsSelect.h"
#include "core/SystemController.h"
#include "qtvcl/DialogRunner.h"

#include <QComboBox>
#include <QTreeWidget>
#include "sim/Sim_Fixture.h"
#include <QAction>
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "core/MainForm.h"
#include "sim/Sim_Slaves.h"
#include "core/PollManagement.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

using namespace KDB_VelmSlaves;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Shared by the simulator's admin account and the login in SetUp, so the two cannot drift apart.
constexpr const char* kPassword = "Slaves-Test-Pw1";

// Builds a master in memory, with no server, from {id, name, location} triples. AddSlave first
// gives each slave the next free id, then the triple's id overwrites it, which lets a test leave
// gaps (1, 2, 4) or use an id past the limit (33). Location 0 means no location.
std::unique_ptr<TVelmMaster> Master(std::initializer_list<std::tuple<int, const char*, int>> slaves) {
  RegisterConfigurationModules();
  auto m = std::make_unique<TVelmMaster>(nullptr);
  for (const auto& [id, name, location] : slaves) {
    TVelmSlave* s = m->AddSlave();
    s->slave_id = id;
    s->name = QLatin1String(name);
    s->location_id = location;
  }
  return m;
}

// Returns the texts of the errors that o itself owns. An object without an error list gives an
// empty result. The owner filter lets Validation tell a slave's errors from its master's.
QStringList OwnErrors(const TErrorProneObject* o) {
  QStringList out;
  if (o->ErrorList())
    o->ErrorList()->Iterate([&](TUserInputError* e) {
      if (e->Owner() == o) out << e->Text();
      return true;
    });
  return out;
}

TEST(Slaves, NextIdIsTheSmallestFree) {
  EXPECT_EQ(Master({})->GetNextSlaveId(), 1);
  // With ids 1, 2 and 4 taken the answer is 3, the first gap, and not 5, one past the highest.
  EXPECT_EQ(Master({{1, "a", 1}, {2, "b", 1}, {4, "c", 1}})->GetNextSlaveId(), 3);
  auto m = Master({{1, "a", 1}, {2, "b", 1}, {3, "c", 1}});
  // Removes the slave at index 0, which has id 1. Ids 2 and 3 stay in use, so the freed 1 is the
  // next one given, and the AddSlave below takes it together with the defaults of a new slave.
  m->slaves()->Delete(0);
  EXPECT_EQ(m->GetNextSlaveId(), 1);
  TVelmSlave* s = m->AddSlave();
  EXPECT_EQ(s->slave_id, 1);
  EXPECT_EQ(s->disconnect_timeout, 10);
  EXPECT_EQ(s->local->CountryCode, 1);
  EXPECT_EQ(s->local->UserCountryCode, 1);
  EXPECT_FALSE(s->IsAlive());
  EXPECT_EQ(s->ConnStatusStr(), QStringLiteral("No connection"));
  EXPECT_EQ(TVelmSlave::GetConnStatusName(0), QStringLiteral("Connection OK"));
  EXPECT_EQ(TVelmSlave::GetConnStatusName(5), QStringLiteral("Authentication failure"));
}

TEST(Slaves, AtMost32) {
  auto m = Master({});
  for (int i = 0; i < 32; ++i) ASSERT_NE(m->AddSlave(), nullptr);
  // Starting from an empty master the ids run without gaps, so index 31 holds id 32.
  EXPECT_EQ(m->slaves()->GetItem(31)->slave_id, 32);
  // Caught by hand because the text of the exception is checked as well as its type.
  try {
    m->AddSlave();
    FAIL() << "a 33rd slave";
  } catch (const EVelmSlaveListOverflow& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("One system cannot have more than 32 VelmWren slaves."));
  }
  // The refused 33rd add must leave the list as it was, with no half-added slave in it.
  EXPECT_EQ(m->slaves()->Count(), 32);
}

TEST(Slaves, Validation) {
  struct Case {
    int id;
    const char* name;
    int location;
    QStringList slave, master;
  };
  // Each row is the second slave of a master whose first is {1, "East", 1}, followed by the errors
  // expected on the slave and then on the master. A name of spaces alone counts as blank.
  const Case cases[] = {
      {2, "South", 1, {}, {}},
      {2, "  ", 1, {QStringLiteral("Name of Velm slave #2 is blank.")}, {}},
      {2, "east", 1, {}, {}},  // names differ in case: no duplicate
      {2, "East", 1, {}, {QStringLiteral("The same Velm name \"East\" is used for Velm slaves #2 and #1.")}},
      {2, "South", 0, {QStringLiteral("Velm slave #2 cannot be left without location.")}, {}},
      // An id the system gave is not checked: the name check still runs for it.
      {33, "East", 1, {}, {QStringLiteral("The same Velm name \"East\" is used for Velm slaves #33 and #1.")}},
  };
  for (const Case& c : cases) {
    auto m = Master({{1, "East", 1}, {c.id, c.name, c.location}});
    TVelmSlave* s = m->slaves()->GetItem(1);
    // Only the slave is checked, yet a duplicate name is reported on the master, because that
    // error concerns two slaves. For the row {2, "East", 1} the slave's own list stays empty and
    // the master's names #2 and #1.
    s->CheckErrors(nullptr);
    QStringList got = OwnErrors(s);
    EXPECT_EQ(got, c.slave) << c.name;
    EXPECT_EQ(OwnErrors(m.get()), c.master) << c.name;
  }
}

// The checks run only on a slave of a master, and the master's only for the slave that changed.
TEST(Slaves, ChecksOutsideTheirPlaceAreAssertions) {
  // Name and location are both filled in, so the missing master is what makes the check throw.
  TVelmSlave alone(nullptr);
  alone.name = QStringLiteral("East");
  alone.location_id = 1;
  EXPECT_THROW(alone.CheckErrors(nullptr), EKDBAssertion);
  auto m = Master({{1, "East", 1}});
  // The master needs to be told which slave changed, so null is refused here, while the same null
  // is accepted by a slave that sits in a master.
  EXPECT_THROW(m->CheckErrors(nullptr), EKDBAssertion);
  EXPECT_NO_THROW(m->slaves()->GetItem(0)->CheckErrors(nullptr));
}

TEST(Slaves, Names) {
  auto m = Master({{1, "East", 0}, {3, "West", 5}, {4, "North", 5}});
  // Id -1 stands for the master itself. For an unknown id such as 2 the lookups differ:
  // SlaveNameById gives a readable text, SlaveNameWithLocation an empty string and SlaveById null,
  // so a caller must test for the right one.
  EXPECT_EQ(m->SlaveNameById(-1), QStringLiteral("VelmHeron Master"));
  EXPECT_EQ(m->SlaveNameById(3), QStringLiteral("West"));
  EXPECT_EQ(m->SlaveNameById(2), QStringLiteral("Invalid Slave with Id=2"));
  EXPECT_EQ(m->SlaveNameWithLocation(-1), QStringLiteral("VelmHeron Master"));
  EXPECT_EQ(m->SlaveNameWithLocation(2), QString());
  EXPECT_EQ(m->SlaveById(2), nullptr);
  // The result is a count, not a yes or no: West and North both use location 5, which gives 2.
  EXPECT_EQ(m->IsLocationInUse(5), 2);
  EXPECT_EQ(m->IsLocationInUse(7), 0);
  const auto names = m->GetVelmSlavesName();
  // Three slaves and the master, which comes first. In this list the master has id 0, not the -1
  // that the name lookups take, and each slave stands one place later than in the slaves list.
  ASSERT_EQ(names.size(), 4);
  EXPECT_EQ(names[0], qMakePair(QStringLiteral("VelmHeron Master"), 0));
  EXPECT_EQ(names[2], qMakePair(QStringLiteral("West"), 3));
}

// The statuses follow the units the system reaches; a unit it does not report, a failed read or
// no reader at all leaves a unit not connected, whatever it was before.
TEST(Slaves, StatusesFollowTheLiveUnits) {
  auto m = Master({{1, "East", 0}, {3, "West", 5}, {4, "North", 5}});
  // Removes the reader however the test ends. The reader is global and refers to a row of the
  // table below, so it must not stay installed for later tests.
  struct Reset {
    ~Reset() { SetLiveUnitsReader(nullptr); }
  } reset;
  // With no reader the update still succeeds and finds nothing alive. Id 9 in the third row
  // belongs to no slave and is ignored. In the last row the reader fills in ids but answers false,
  // so the ids are dropped and the update fails.
  const struct {
    bool installed;
    bool answers;
    QList<int> live;
    bool result;
    QList<bool> alive;  // units 1, 3, 4
  } cases[] = {
      {false, false, {}, true, {false, false, false}},
      {true, true, {3}, true, {false, true, false}},
      {true, true, {1, 4, 9}, true, {true, false, true}},
      {true, false, {1, 3, 4}, false, {false, false, false}},
  };
  for (const auto& c : cases) {
    if (c.installed)
      SetLiveUnitsReader([&c](QList<int>& ids) {
        ids = c.live;
        return c.answers;
      });
    else
      SetLiveUnitsReader(nullptr);
    // Status 0 is "Connection OK". Starting every unit as connected shows that UpdateStatuses
    // itself clears those that are not live.
    for (int i = 0; i < 3; ++i) m->slaves()->GetItem(i)->Fconn_status = 0;
    EXPECT_EQ(m->UpdateStatuses(), c.result) << c.live.size();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(m->slaves()->GetItem(i)->IsAlive(), c.alive[i]) << i;
      EXPECT_EQ(m->slaves()->GetItem(i)->ConnStatusStr(),
                c.alive[i] ? QStringLiteral("Connection OK") : QStringLiteral("No connection"));
    }
  }
}

class SlavesOnSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((172u << 8) | 2u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.2"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  // The session is closed while the system still runs; only then is the system destroyed. This
  // also runs when the login in SetUp failed.
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(SlavesOnSystem, AStoredMasterIsReloadedAndAnnounced) {
  ASSERT_NE(GlobalVelmMaster(), nullptr);
  // The count is compared with this starting value, so the test does not depend on how many units
  // the system begins with.
  const int before = GlobalVelmMaster()->slaves()->Count();
  // Edits go to a clone owned by the test; the global master changes only through the reload after
  // the commit.
  std::unique_ptr<TVelmMaster> edit(VelmSlavesModule().Clone_master());
  TVelmSlave* s = edit->AddSlave();
  s->name = QStringLiteral("Branch North");
  s->location_id = 1;
  // Created before the commit, so that the announcement cannot pass before anyone listens.
  BusProbe probe;
  const TransactionDescription t = StartTransaction();
  VelmSlavesModule().QueueForUpdate(t, {edit.get()});
  CommitTransaction();
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmMaster()->slaves()->Count() == before + 1; }));
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_VELMWRENSLAVES_CHANGE); }));
  // Looked up again after the reload. The id that AddSlave chose in the clone is the id under
  // which the slave is stored.
  const TVelmSlave* stored = GlobalVelmMaster()->SlaveById(s->slave_id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->name, QStringLiteral("Branch North"));
  EXPECT_EQ(stored->disconnect_timeout, 10);
  EXPECT_FALSE(stored->IsAlive());  // statuses live only in memory
  // A change of other kinds reloads nothing.
  probe.seen.clear();
  // Kind 12 is passed over, while kind 11 below makes the module reload and announce. Pending
  // events are run in between, so a wrongly queued announcement would be seen.
  VelmSlavesExternalChange({12});
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.seen.contains(VELM_VELMWRENSLAVES_CHANGE));
  VelmSlavesExternalChange({11});
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_VELMWRENSLAVES_CHANGE); }));
}

TEST_F(SlavesOnSystem, SeededUnitsReachTheProgramWithTheirCircuits) {
  // One more than the 32 slaves a master can hold, so the seeding is refused.
  EXPECT_FALSE(sim_seed_expansion_units(*system->sim, 33));
  BusProbe probe;
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 3));
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 3; }));
  EXPECT_EQ(GlobalVelmMaster()->SlaveNameById(2), QStringLiteral("Branch 2"));
  EXPECT_EQ(GlobalVelmMaster()->SlaveById(3)->location_id, 1);
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_VELMWRENSLAVES_CHANGE); }));
  // The system's notice reaches the module through its change entry: the master is reloaded once.
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_EXT_CHANGE_NOTIFICATION); }));
  QCoreApplication::processEvents();
  // Counted only after the external change notice has arrived and pending events have run, so a
  // second reload caused by that notice would show up as 2.
  EXPECT_EQ(probe.seen.count(VELM_VELMWRENSLAVES_CHANGE), 1);
  // The node is chosen first and the status calls then answer for it. Units 1 to 3 were seeded, so
  // node 2 has circuits and node 4 has none.
  TCircuitsStateManager circuits;
  circuits.SetVelmNode_id(2);
  EXPECT_EQ(circuits.GetPCMStatus(1), LS_OK);
  EXPECT_EQ(circuits.GetFXSStatus(4), ANALOG_STATUS_PORT_ONHOOK);
  circuits.SetVelmNode_id(4);
  EXPECT_EQ(circuits.GetPCMStatus(1), LS_NONE);
}

// The main window's "VelmWren Assignment" waits for the system's first expansion unit.
TEST_F(SlavesOnSystem, VelmWrenAssignmentIsEnabledOnceTheSystemHasExpansionUnits) {
  TWindowRegistry::Register(QStringLiteral("TfrmVelmWrenDevAssign"), [](QWidget*) { return new QWidget; });
  Globals().VelmConnected = true;
  TMainForm form;
  QAction* assignment = form.Action(QStringLiteral("aVelmWrenAssignment"));
  if (GlobalVelmMaster()->slaves()->Count() == 0) EXPECT_FALSE(assignment->isEnabled());
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 2));
  // The test never asks the form to refresh: the action has to follow the change by itself while
  // WaitUntil waits.
  EXPECT_TRUE(WaitUntil([&] { return assignment->isEnabled(); }));
  TWindowRegistry::Clear();
}

// An adapter steered by two fields that a test may change while it is attached. The default -100
// matches no node, as the master is -1 and the units have positive ids.
struct FakeAdapter : TPSTNNodeAdapter {
  int nodes = 0;
  int broken = -100;
  int NodeCount() const override { return nodes; }
  TErrorLevel NodeErrorLevel(int nodeId) const override { return nodeId == broken ? elError : elNone; }
};

// A window that fails while it is being built frees its adapter before the tree it gave it to:
// the tree lets go of it, and neither its end nor a later change touches the freed adapter.
TEST_F(SlavesOnSystem, TheTreeLetsGoOfAnAdapterFreedBeforeIt) {
  TframeTVVelmSlaves frame;
  {
    auto adapter = std::make_unique<FakeAdapter>();
    // The frame only borrows the adapter; the unique_ptr still owns it and frees it at the end of
    // this block, before the frame.
    frame.SetPSTNAdapter(adapter.get());
    EXPECT_EQ(frame.PSTNAdapter(), adapter.get());
  }
  EXPECT_EQ(frame.PSTNAdapter(), nullptr);
  FakeAdapter next;
  frame.SetPSTNAdapter(&next);
  EXPECT_EQ(frame.PSTNAdapter(), &next);
  frame.SetPSTNAdapter(nullptr);
  EXPECT_FALSE(bool(next.OnGone));  // let go of: its end tells nobody
}

TEST_F(SlavesOnSystem, PickerAndTreeOfNodes) {
  qtvcl::DialogRunner::ClearScript();
  // Set to an id that is not the expected answer, so the -1 checked below must have been written
  // by the call.
  int node = 5;
  if (GlobalVelmMaster()->slaves()->Count() == 0) {
    // The master alone: no question.
    EXPECT_TRUE(SelectVelmSlaveNode(nullptr, node));
    EXPECT_EQ(node, -1);
    EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
    FakeAdapter none;
    TframeTVVelmSlaves frame;
    // An adapter with no nodes leaves nothing to choose from, so the frame hides itself.
    frame.SetPSTNAdapter(&none);
    EXPECT_TRUE(frame.isHidden());
  }
  std::unique_ptr<TVelmMaster> edit(VelmSlavesModule().Clone_master());
  for (const char* name : {"East", "West"}) {
    TVelmSlave* s = edit->AddSlave();
    s->name = QLatin1String(name);
    s->location_id = 1;
  }
  const TransactionDescription t = StartTransaction();
  VelmSlavesModule().QueueForUpdate(t, {edit.get()});
  CommitTransaction();
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmMaster()->slaves()->Count() >= 2; }));

  // No expansion unit is alive: the picker offers the master only.
  int offered = -1;
  // Scripts are queued before the call that opens the dialog. The cast holds because the picker is
  // the next dialog to open. It opens here even with a single entry, since the master now has
  // slaves.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    offered = static_cast<TvelmsSelectNode*>(d)->cbVelmSlaves->count();
    return int(QDialog::Accepted);
  });
  node = 5;
  EXPECT_TRUE(SelectVelmSlaveNode(nullptr, node));
  EXPECT_EQ(node, -1);
  EXPECT_EQ(offered, 1);
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_FALSE(SelectVelmSlaveNode(nullptr, node));

  // A unit the system reaches is offered with its location; choosing it answers its id.
  {
    InstallLibrarySystemControllerCalls();
    const bool wasConnected = Globals().VelmConnected;
    Globals().VelmConnected = true;
    // Puts the global connection flag back and removes the live units reader even if an ASSERT
    // leaves the block early; the tree checks below then run as before.
    struct Restore {
      bool connected;
      ~Restore() {
        Globals().VelmConnected = connected;
        SetLiveUnitsReader(nullptr);
      }
    } restore{wasConnected};
    const TVelmSlave* unit = GlobalVelmMaster()->slaves()->GetItem(GlobalVelmMaster()->slaves()->Count() - 1);
    const int unitId = unit->slave_id;
    // Link status 0 means connected, as in GetConnStatusName. Only this unit is linked, so the
    // picker lists two entries: the master and, last, this unit.
    ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, unitId, 0));
    QStringList texts;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      QComboBox* box = static_cast<TvelmsSelectNode*>(d)->cbVelmSlaves;
      for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
      box->setCurrentIndex(box->count() - 1);
      return int(QDialog::Accepted);
    });
    node = 5;
    EXPECT_TRUE(SelectVelmSlaveNode(nullptr, node));
    EXPECT_EQ(node, unitId);
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts[1], GlobalVelmMaster()->SlaveNameWithLocation(unitId));
    ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, unitId, 1));
  }

  FakeAdapter adapter;
  adapter.nodes = 2;
  const int west = GlobalVelmMaster()->slaves()->GetItem(GlobalVelmMaster()->slaves()->Count() - 1)->slave_id;
  adapter.broken = west;
  TframeTVVelmSlaves frame;
  QList<int> filtered;
  int before = 0;
  // Both callbacks are set before the adapter, so that a filter call made while the tree loads
  // would be recorded.
  frame.OnBeforePSTNFilter = [&](QWidget*) { ++before; };
  frame.OnPSTNFilter = [&](QWidget*, int id) { filtered << id; };
  frame.SetPSTNAdapter(&adapter);
  EXPECT_FALSE(frame.isHidden());
  QTreeWidgetItem* root = frame.tvVelmSlaves->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("  All Velm's"));
  ASSERT_EQ(root->childCount(), 1 + GlobalVelmMaster()->slaves()->Count());
  EXPECT_EQ(root->child(0)->text(0), QStringLiteral("VelmHeron Master"));
  EXPECT_TRUE(filtered.isEmpty());  // loading filters nothing
  frame.tvVelmSlaves->setCurrentItem(root->child(0));
  EXPECT_EQ(filtered, QList<int>{-1});
  EXPECT_TRUE(adapter.Filtered);
  frame.tvVelmSlaves->setCurrentItem(root->child(root->childCount() - 1));
  EXPECT_EQ(adapter.FilterId, west);
  // The pictures the tree draws: the root's, a node's, and the error mark of a node whose
  // configuration has an error, asked again on each paint.
  QTreeWidgetItem* last = root->child(root->childCount() - 1);
  // Equal cache keys mean the very same picture, without comparing pixels. Image 0 is the root's,
  // 1 a plain node's and 2 the error mark.
  EXPECT_EQ(root->icon(0).cacheKey(), frame.Image(0).cacheKey());
  EXPECT_EQ(root->child(0)->icon(0).cacheKey(), frame.Image(1).cacheKey());
  EXPECT_EQ(last->icon(0).cacheKey(), frame.Image(2).cacheKey());
  EXPECT_FALSE(frame.Image(2).isNull());
  EXPECT_NE(frame.Image(1).cacheKey(), frame.Image(2).cacheKey());
  adapter.broken = -100;  // the edit that caused the error is undone
  // No reload was asked for: reading the icon calls NodeErrorLevel again, so the mark goes as soon
  // as the error does.
  EXPECT_EQ(last->icon(0).cacheKey(), frame.Image(1).cacheKey());
  adapter.broken = west;
  frame.tvVelmSlaves->setCurrentItem(root);
  // Selecting the root switches filtering off but leaves the old FilterId, so the id counts only
  // while Filtered is true.
  EXPECT_FALSE(adapter.Filtered);
  EXPECT_EQ(adapter.FilterId, west);  // left as it was
  // One call for each of the three selections (master, last unit, root) and none for loading.
  EXPECT_EQ(before, 3);
  // The root refuses to collapse, so its nodes stay in view.
  root->setExpanded(false);
  EXPECT_TRUE(root->isExpanded());
  // The adapter's load notice rebuilds the tree.
  adapter.nodes = 0;
  adapter.OnLoad();
  EXPECT_TRUE(frame.isHidden());
}

}  // namespace
