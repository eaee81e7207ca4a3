// UI-test control against velmsim's UI-test controller: registration, commands reaching the
// host's sink and their answers coming back, the 300000 ms wait on a manual clock, late answers,
// stopping with a command outstanding, and the peers the UI-test server serves.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPC_Global.h"
#include "IPC_UTC2UI.h"
#include "sim/Sim_UTC.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UI_Test_Control.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Error.h"
#include "ScopedEnv.h"
#include "WaitFor.h"

namespace {

// Guards g_reports. The library may report from a thread other than the test's, so the tests hold
// this lock too whenever they read or clear the list.
std::mutex g_lock;
std::vector<std::pair<std::int32_t, std::string>> g_reports;

void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  // A null text is stored as "", because building a std::string from a null pointer is undefined.
  g_reports.emplace_back(cls, message ? message : "");
}

// Runs once around all tests of the program, so the library stays initialised between them and
// state such as utc_outstanding() carries over from one test to the next. GoogleTest owns the
// object and deletes it.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    ADLL_Fini();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// A command as the host received it.
struct Posted {
  std::int32_t wid;
  std::string name, p2, p3;
  std::int32_t command;
  // Points at the library's own record, unlike the texts above, which are copies. It may be used
  // until the command is answered through its event; after that the record may be gone.
  HosterUTCData* data;
};

// The host's main thread: takes ADM_DLL_UTC_COMMAND messages from its queue.
struct Host {
  std::mutex lock;
  std::condition_variable cv;
  std::deque<Posted> queue;

  static int sink(void* context, std::uint32_t message, std::uintptr_t wparam,
                  std::intptr_t lparam) {
    // Other messages are acknowledged and dropped, so take() hands out UI-test commands only.
    if (message != ADM_DLL_UTC_COMMAND) return 1;
    auto* h = static_cast<Host*>(context);
    auto* parm = reinterpret_cast<IPC_UTC2UI::cparm*>(wparam);
    auto* data = reinterpret_cast<HosterUTCData*>(lparam);
    std::lock_guard<std::mutex> g(h->lock);
    // The texts are copied into strings here because the queue entry outlives this call, while
    // parm belongs to the caller.
    h->queue.push_back({parm->wid, parm->name, parm->p2, parm->p3, data->command, data});
    h->cv.notify_all();
    return 1;
  }
  bool take(Posted& out, int ms = 10000) {
    std::unique_lock<std::mutex> l(lock);
    // The predicate covers a command queued before the wait began as well as spurious wake-ups. On
    // a timeout out is left untouched, so a caller that starts from Posted{} can tell by its null
    // data.
    if (!cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return !queue.empty(); }))
      return false;
    out = queue.front();
    queue.pop_front();
    return true;
  }
};

class Manual_Clock : public UTC_Clock {
 public:
  std::uint64_t now_ms() override { return now_.load(); }
  // Moves the time first and wakes the waiters second, so a waiter that checks again reads the new
  // value. Real time plays no part: with the clock at 1000, advance(299999) gives 300999, one
  // short of the end of a 300000 ms wait.
  void advance(std::uint64_t ms) {
    now_.fetch_add(ms);
    utc_wake_waiters();
  }

 private:
  std::atomic<std::uint64_t> now_{1000};
};

// cparm with its own texts.
struct Parm {
  std::string name, p2, p3;
  // Holds bare pointers into the three strings above. A copied or moved Parm would still point
  // into the source object, and assigning to a string could leave its pointer stale, so tests
  // build one in place and pass its address.
  IPC_UTC2UI::cparm c{};
  Parm(std::int32_t wid, std::string n, std::string a = "", std::string b = "")
      : name(std::move(n)), p2(std::move(a)), p3(std::move(b)) {
    c.wid = wid;
    c.name = name.data();
    c.p2 = p2.data();
    c.p3 = p3.data();
  }
};

// Puts both ends in one process: host_ plays the host program, controller_ plays the test
// controller, and system_ is the simulated system through which they find each other.
class UITestControl : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The inner block releases the lock before the receiver is installed.
      std::lock_guard<std::mutex> g(g_lock);
      g_reports.clear();
    }
    ADM_SetMessageReciever(&Host::sink, &host_);
  }
  void TearDown() override {
    // The order follows who uses whom: the stub holds a bare pointer to connection_, so it goes
    // first, and the system goes last because the library's connection leads to it.
    controller_.reset();
    connection_.reset();
    // Null when the test never connected or has already dropped the connection itself.
    if (handle_) ADM_ConnectionDestroy(handle_);
    ADM_SetMessageReciever(nullptr, nullptr);
    utc_set_clock(nullptr);
    system_.reset();
  }

  // A system, the library connected to it, the host registered, and the controller's client of
  // the host's UI-test server.
  void connect_and_register(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = "Adm1n-Test-Pw";
    system_ = std::make_unique<Sim_Fixture>(o);
    sim_ = system_->sim.get();
    unsigned char compatible = 0, sc_only = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    handle_ = ADM_ConnectionCreate(sim_->address_text().c_str(), &compatible, &ep, &sc_only);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(CMN_UTC_Register(3, "tester"), 0);
    // The controller learns the host's address and port from this registration alone, so the
    // client below connects to what the library announced, not to a fixed port.
    auto regs = sim_utc_registrations(&sim_->model());
    ASSERT_EQ(regs.size(), 1u);
    reg_ = regs[0];
    connection_ = sim_utc_connect(reg_);
    controller_ = std::make_unique<IPC_UTC2UI::Control_client_stub>(connection_.get());
  }

  // Answers the next command as the host does.
  Posted answer(std::int32_t int_result, bool bool_result, const char* text) {
    // Called on the test's thread while the controller's call blocks on another one. If no command
    // arrives, data stays null and nothing is written.
    Posted p{};
    EXPECT_TRUE(host_.take(p));
    if (!p.data) return p;
    // All three results are filled in whatever the command; the member that was called decides
    // which one travels back. For answer(-7, false, "") Command returns -7.
    p.data->int_result = int_result;
    p.data->bool_result = bool_result ? 1 : 0;
    std::strncpy(p.data->str_result, text, sizeof p.data->str_result - 1);
    // Must come last: it lets the waiting call go on, and the record may not be touched
    // afterwards. Callers use only the copied members of the returned Posted.
    EXPECT_TRUE(CMN_UTC_SetEvent(p.data->event));
    return p;
  }

  std::string get_text(std::future<void>& done, char** out) {
    // Waits for the call to end before *out is read, and rethrows its exception if it had one. The
    // text belongs to the caller, who releases it with XRPC_Free.
    done.get();
    std::string s = *out ? *out : "<null>";
    XRPC_Free(*out);
    return s;
  }

  Host host_;
  std::unique_ptr<Sim_Fixture> system_;
  Velmsim* sim_ = nullptr;
  void* handle_ = nullptr;
  Sim_UTC_Registration reg_;
  std::unique_ptr<XRPC_Client_Connection> connection_;
  std::unique_ptr<IPC_UTC2UI::Control_client_stub> controller_;
};

}  // namespace

TEST_F(UITestControl, RegistrationTellsWhereTheHostListens) {
  connect_and_register(0x7F000911u);
  EXPECT_EQ(reg_.app, 35);
  EXPECT_EQ(reg_.pid, std::uint32_t(::getpid()));
  EXPECT_EQ(reg_.instance, 3);
  EXPECT_TRUE(reg_.active);
  EXPECT_EQ(reg_.mode, 2);
  EXPECT_EQ(reg_.description, "tester");
  EXPECT_EQ(reg_.user_name, "");
  // A top byte of 127 covers the whole loopback range, so the exact address is left open.
  EXPECT_EQ(reg_.address >> 24, 127u);
  EXPECT_NE(reg_.port, 0);
  EXPECT_TRUE(controller_->Hau());
  // A second registration on the same connection reuses the server.
  ASSERT_EQ(CMN_UTC_Register(4, "tester"), 0);
  auto regs = sim_utc_registrations(&sim_->model());
  // The second instance is added beside the first and does not replace it; only the port is
  // shared.
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[1].port, reg_.port);
}

TEST_F(UITestControl, CommandsRoundTripThroughTheHost) {
  connect_and_register(0x7F000912u);
  Parm parm(0, "Edit1", "abc", "");

  // Set: command 1, the host's bool.
  auto set = std::async(std::launch::async, [&] { return controller_->Set(&parm.c); });
  Posted p = answer(0, true, "");
  EXPECT_EQ(p.command, IPC_UTC2UI::utc_set);
  EXPECT_EQ(p.wid, 0);
  EXPECT_EQ(p.name, "Edit1");
  EXPECT_EQ(p.p2, "abc");
  EXPECT_EQ(p.p3, "");
  EXPECT_EQ(set.get(), 1);

  // Command: the host's int.
  auto cmd = std::async(std::launch::async, [&] { return controller_->Command(&parm.c); });
  EXPECT_EQ(answer(-7, false, "").command, IPC_UTC2UI::utc_command);
  EXPECT_EQ(cmd.get(), -7);

  // Text members; Help is asked as a table read.
  struct Case {
    // A pointer to a member of the base interface; called on the client stub, it still goes over
    // the connection through virtual dispatch.
    void (IPC_UTC2UI::Control::*member)(IPC_UTC2UI::cparm*, char**);
    std::int32_t command;
  } texts[] = {{&IPC_UTC2UI::Control::Get, IPC_UTC2UI::utc_get},
               {&IPC_UTC2UI::Control::TableGet, IPC_UTC2UI::utc_table_get},
               {&IPC_UTC2UI::Control::Help, IPC_UTC2UI::utc_table_get}};
  for (const Case& c : texts) {
    char* out = nullptr;
    // The call writes to out through a reference, so out has to live until get_text() has waited
    // for it.
    auto done = std::async(std::launch::async, [&] { (controller_.get()->*c.member)(&parm.c, &out); });
    EXPECT_EQ(answer(0, false, "host text").command, c.command);
    EXPECT_EQ(get_text(done, &out), "host text");
  }

  // Table flags.
  struct Flag {
    bool (IPC_UTC2UI::Control::*member)(IPC_UTC2UI::cparm*);
    std::int32_t command;
  } flags[] = {{&IPC_UTC2UI::Control::TableAdd, IPC_UTC2UI::utc_table_add},
               {&IPC_UTC2UI::Control::TableFind, IPC_UTC2UI::utc_table_find},
               {&IPC_UTC2UI::Control::TableSet, IPC_UTC2UI::utc_table_set}};
  for (const Flag& f : flags) {
    // Both values are tried, so a member that gave a fixed result would fail.
    for (bool value : {true, false}) {
      auto done = std::async(std::launch::async, [&] { return (controller_.get()->*f.member)(&parm.c); });
      EXPECT_EQ(answer(0, value, "").command, f.command);
      EXPECT_EQ(done.get(), value);
    }
  }
  EXPECT_EQ(utc_outstanding(), 0u);
}

TEST_F(UITestControl, UnansweredCommandGivesUpAfterTheWaitOnTheClock) {
  Manual_Clock clock;
  // Set before the command is sent, so that its wait is measured on this clock from the start.
  utc_set_clock(&clock);
  connect_and_register(0x7F000913u);
  Parm parm(0, "Edit1", "abc");

  auto set = std::async(std::launch::async, [&] { return controller_->Set(&parm.c); });
  Posted p{};
  ASSERT_TRUE(host_.take(p));
  clock.advance(UTC_HOST_WAIT_MS - 1);
  // The 200 ms are real time, giving a call that ended too early the chance to show it. The clock
  // stands at 300999 here and reaches 301000 with the next step.
  EXPECT_EQ(set.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock.advance(1);
  ASSERT_EQ(set.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(set.get(), 0);

  // The host answers late: its record is still its own, and the answer only frees it.
  EXPECT_EQ(utc_outstanding(), 1u);
  p.data->bool_result = 1;
  std::strcpy(p.data->str_result, "late");
  // Copied out because the answer releases the record, and the second CMN_UTC_SetEvent() below
  // still needs the number.
  const std::uint32_t event = p.data->event;
  EXPECT_TRUE(CMN_UTC_SetEvent(event));
  EXPECT_EQ(utc_outstanding(), 0u);
  EXPECT_FALSE(CMN_UTC_SetEvent(event));  // answered once only

  // Text members answer "Error" without the host.
  char* out = nullptr;
  auto get = std::async(std::launch::async, [&] { controller_->Get(&parm.c, &out); });
  ASSERT_TRUE(host_.take(p));
  // Moves the clock from 301000 to 601000, a full wait for this second command.
  clock.advance(UTC_HOST_WAIT_MS);
  ASSERT_EQ(get.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(get_text(get, &out), "Error");
  // Answers the abandoned command, so that it does not stay outstanding for later tests that
  // expect a count of zero.
  EXPECT_TRUE(CMN_UTC_SetEvent(p.data->event));
}

TEST_F(UITestControl, HauNeedsNoHostAndTooLongNameNeverReachesIt) {
  // Takes away the receiver that SetUp() installed, so a true result from Hau() cannot have come
  // from the host.
  ADM_SetMessageReciever(nullptr, nullptr);
  connect_and_register(0x7F000914u);
  EXPECT_TRUE(controller_->Hau());

  ADM_SetMessageReciever(&Host::sink, &host_);
  Parm parm(1, std::string(129, 'n'));
  // The call fails without waiting for an answer, so it can run on the test's own thread.
  EXPECT_THROW(controller_->Command(&parm.c), XRPC_Error);
  Posted p{};
  // Nothing is expected, so a short wait replaces the usual ten seconds.
  EXPECT_FALSE(host_.take(p, 200));
}

TEST_F(UITestControl, DroppedConnectionEndsOutstandingCommands) {
  connect_and_register(0x7F000915u);
  Parm parm(0, "Edit1");
  // The dropped connection may end the call with a result or with an error. Both are accepted;
  // what counts is that it ends.
  auto set = std::async(std::launch::async, [&] {
    try {
      return controller_->Set(&parm.c);
    } catch (const XRPC_Error&) {
      return -1;
    }
  });
  Posted p{};
  ASSERT_TRUE(host_.take(p));
  auto started = std::chrono::steady_clock::now();
  ADM_ConnectionDestroy(handle_);
  // Keeps TearDown() from destroying the same connection again.
  handle_ = nullptr;
  ASSERT_EQ(set.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // This test leaves the real clock in place, so ending within ten seconds cannot be the 300000 ms
  // wait running out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  set.get();
  // The host still holds its record until it answers.
  EXPECT_TRUE(CMN_UTC_SetEvent(p.data->event));
  EXPECT_EQ(utc_outstanding(), 0u);
}

// A controller on another machine could never reach the loopback server: registration is
// refused with the reason, and nothing is registered.
TEST_F(UITestControl, ControllerOnAnotherMachineIsRefusedWithTheReason) {
  // Connects by hand, since connect_and_register() expects the registration to succeed.
  Velmsim_Options o;
  o.address = 0x7F000915u;
  o.admin_password = "Adm1n-Test-Pw";
  system_ = std::make_unique<Sim_Fixture>(o);
  sim_ = system_->sim.get();
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  handle_ = ADM_ConnectionCreate(sim_->address_text().c_str(), &compatible, &ep, &sc_only);
  ASSERT_NE(handle_, nullptr);
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Drops whatever connecting reported, so that front() below is the first report since then.
    g_reports.clear();
  }
  ScopedEnv controller("Velm_UTC", "0.0.0.1");
  EXPECT_EQ(CMN_UTC_Register(0, "tester"), -1);
  EXPECT_TRUE(sim_utc_registrations(&sim_->model()).empty());
  // Taken only after the registration: on_report() locks the same mutex, which is not recursive,
  // so holding it across the call could deadlock.
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_NE(g_reports.front().second.find("is on another machine"), std::string::npos) << g_reports.front().second;
}

TEST_F(UITestControl, RegisterWithoutConnectionIsReported) {
  EXPECT_EQ(CMN_UTC_Register(0, "tester"), -1);
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_FALSE(g_reports.empty());
}

// The envelope without a network: its description and an answer given during the send.
TEST(UTCEnvelope, DescriptionAndImmediateAnswer) {
  struct Answering : UTC2HosterEnvelopeBase {
    using UTC2HosterEnvelopeBase::UTC2HosterEnvelopeBase;
    // Answers before send() returns, so run() has to notice an event that was set before it began
    // to wait.
    bool send(IPC_UTC2UI::cparm* parm, HosterUTCData* data) override {
      seen = parm->name;
      data->int_result = 42;
      return CMN_UTC_SetEvent(data->event);
    }
    std::string seen;
  };
  Parm parm(0, "Edit1", "abc", "");
  Answering e(IPC_UTC2UI::utc_set, &parm.c);
  EXPECT_STREQ(e.description(), "utc_set to 0: Edit1('abc', '')");
  ASSERT_TRUE(e.run());
  EXPECT_EQ(e.seen, "Edit1");
  EXPECT_EQ(e.data().int_result, 42);
  EXPECT_EQ(e.data().command, IPC_UTC2UI::utc_set);
  EXPECT_EQ(utc_outstanding(), 0u);
}

// The module the library serves to the controller: id 253 named "IPC_UTC2UI", interface 1
// "Control" with its hash and nine two-way members after the empty entry 0.
TEST(UTCServer, ModuleDefinition) {
  const XRPC_Module_Def* m = utc2ui_module_def();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->id_, 253);
  EXPECT_STREQ(m->name_, "IPC_UTC2UI");
  ASSERT_EQ(m->count_, 2u);
  const XRPC_Interface_Def& c = m->interfaces_[1];
  EXPECT_STREQ(c.name_, "Control");
  EXPECT_EQ(c.hash_, 0x4AA48D46u);
  // The count includes the empty entry 0, so member i is compared with names[i - 1]: members_[1]
  // is "Command" and members_[9] is "Hau".
  ASSERT_EQ(c.count_, 10u);
  EXPECT_EQ(c.members_[0].stub_, nullptr);
  const char* const names[] = {"Command", "Set", "Get", "TableAdd", "TableFind", "TableSet", "TableGet", "Help", "Hau"};
  for (unsigned i = 1; i <= 9; ++i) {
    EXPECT_STREQ(c.members_[i].name_, names[i - 1]);
    EXPECT_EQ(c.members_[i].flags_, 0u) << names[i - 1];
  }
}

TEST(UTCPeers, LoopbackOfThisUserOnly) {
  t_ip_address lo(0x7F000001u);
  // Port 0 lets the system choose a free port, which the client then reads from local_endpoint().
  WS_TCP server(std::uint16_t(0), &lo);
  server.listen();
  WS_TCP client(std::uint16_t(0), &lo);
  client.open(0x7F000001u, server.local_endpoint().port, 5000);
  std::unique_ptr<WS_TCP> accepted(server.accept(5000));
  ASSERT_NE(accepted, nullptr);
  // The peer's endpoint comes first: the lookup is for the client's socket, which this same
  // process opened, so its owner is the current user.
  EXPECT_EQ(tcp_socket_owner(accepted->peer_endpoint(), accepted->local_endpoint()),
            long(::getuid()));
  EXPECT_TRUE(utc_peer_allowed(accepted->local_endpoint(), accepted->peer_endpoint()));
  t_ip_endpoint remote(0x0A000001u, 4000);
  EXPECT_FALSE(utc_peer_allowed(accepted->local_endpoint(), remote));
  // No connection joins these two endpoints, and -1 cannot be mistaken for a user id.
  EXPECT_EQ(tcp_socket_owner(t_ip_endpoint(0x7F0000FEu, 1), t_ip_endpoint(0x7F0000FEu, 2)), -1);
}
