// The messaging gateway's listener: its module as the upcall server registers it, the member
// routines that decode an answer and hand it to the host's callback, the callback registry, and
// the gateway's three answers sent by velmsim to a logged-in library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdminLoginSupport.h"
#include "IPC_EMPSAdminListener.h"
#include "platform/Platform.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Velmsim.h"
#include "uilib/EMPS_Listener.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "WaitFor.h"

namespace {

using namespace IPC_EMPSAdminListener;

constexpr const char* kPassword = "Emps-Listen-Pw1";

// What the host's callbacks saw; the records are valid only during the call, so they are copied.
struct Seen {
  std::mutex lock;
  std::vector<std::vector<std::string>> services;  // per call: "type|name|category" per service
  std::vector<std::string> registrations;          // "success:condition"
  std::vector<std::string> logins;
  std::vector<bool> services_empty_and_null;
  bool on_other_thread = true;
  std::thread::id main_thread = std::this_thread::get_id();

  void clear() {
    std::lock_guard<std::mutex> g(lock);
    services.clear();
    registrations.clear();
    logins.clear();
    services_empty_and_null.clear();
    on_other_thread = true;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return services.size() + registrations.size() + logins.size();
  }
};
Seen seen;

std::string text(const char* s) { return s ? s : "<null>"; }

void on_services(void* record) {
  auto* r = static_cast<TServices*>(record);
  std::lock_guard<std::mutex> g(seen.lock);
  std::vector<std::string> list;
  for (std::uint32_t i = 0; i < r->services.len; ++i) {
    const TService& s = r->services.val[i];
    list.push_back(text(s.type) + "|" + text(s.name) + "|" + text(s.category));
  }
  seen.services.push_back(list);
  seen.services_empty_and_null.push_back(r->services.len == 0 && r->services.val == nullptr);
}

template <class T>
std::string done_text(void* record) {
  auto* r = static_cast<T*>(record);
  return std::string(r->success ? "1:" : "0:") + text(r->condition.condition);
}

void on_registration(void* record) {
  std::lock_guard<std::mutex> g(seen.lock);
  seen.registrations.push_back(done_text<TUserRegistrationDone>(record));
  if (std::this_thread::get_id() == seen.main_thread) seen.on_other_thread = false;
}

void on_login(void* record) {
  std::lock_guard<std::mutex> g(seen.lock);
  seen.logins.push_back(done_text<TUserLoginDone>(record));
  if (std::this_thread::get_id() == seen.main_thread) seen.on_other_thread = false;
}

void register_all() {
  EMPS_RegisterCallback(0, reinterpret_cast<void*>(&on_services));
  EMPS_RegisterCallback(1, reinterpret_cast<void*>(&on_registration));
  EMPS_RegisterCallback(2, reinterpret_cast<void*>(&on_login));
}

void unregister_all() {
  for (std::int32_t k = 0; k < 3; ++k) EMPS_RegisterCallback(k, nullptr);
}

using Bytes = std::vector<unsigned char>;

Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(w >> s));
  return b;
}

// A call's context that decodes its arguments from a byte image; one-way members send nothing.
class Image_Context : public XRPC_Server_Context {
 public:
  explicit Image_Context(Bytes b) : bytes_(std::move(b)) {}
  void decode_args(void* args, xdrproc_t routine) override {
    XRPC_Memory_Stream::Input in(bytes_.data(), bytes_.size());
    routine(in.xdr(), args);
  }
  void send_result(void*, xdrproc_t) override { ADD_FAILURE() << "a one-way member answered"; }

 private:
  Bytes bytes_;
};

// Counts assertion reports instead of printing them.
struct Assert_Counter {
  int count = 0;
  static velm::platform::Assert_Answer handle(const char*, void* self) {
    ++static_cast<Assert_Counter*>(self)->count;
    return velm::platform::Assert_Answer::ignore;
  }
};

class Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    register_all();
  }
  void TearDown() override { unregister_all(); }
  // Runs member `number` of the listener on an argument image.
  void call(std::uint32_t number, Bytes image) {
    const XRPC_Module_Def* m = emps_listener_module_def();
    Image_Context ctx(std::move(image));
    m->interfaces_[1].members_[number].stub_(&ctx, EMPS::Listener::instance());
  }
};

}  // namespace

TEST_F(Listener, ModuleDefinition) {
  const XRPC_Module_Def* m = emps_listener_module_def();
  EXPECT_EQ(m->magic_, XRPC_MODULE_DEF_MAGIC);
  EXPECT_EQ(m->id_, 108);
  EXPECT_STREQ(m->name_, "IPC_EMPSAdminListener");
  ASSERT_EQ(m->count_, 2u);
  EXPECT_EQ(m->interfaces_[0].count_, 0u);
  const XRPC_Interface_Def& i = m->interfaces_[1];
  EXPECT_STREQ(i.name_, "EMPS_AdminListener");
  EXPECT_EQ(i.hash_, 0x2FD6DDA3u);
  ASSERT_EQ(i.count_, 4u);
  EXPECT_EQ(i.members_[0].stub_, nullptr);
  const char* names[] = {nullptr, "Services", "UserRegistrationDone", "UserLoginDone"};
  for (std::uint32_t n = 1; n < 4; ++n) {
    EXPECT_NE(i.members_[n].stub_, nullptr);
    EXPECT_EQ(i.members_[n].flags_, XRPC_MEMBER_ONEWAY);
    EXPECT_STREQ(i.members_[n].name_, names[n]);
  }
  // The factory hands out the one listener; giving it up keeps it.
  XRPC_Interface* a = i.factory_(nullptr);
  XRPC_Interface* b = i.factory_(nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, static_cast<XRPC_Interface*>(EMPS::Listener::instance()));
  a->release();
  EXPECT_EQ(i.factory_(nullptr), b);
}

TEST_F(Listener, EmptyServiceListReachesTheCallback) {
  call(1, words({0}));
  ASSERT_EQ(seen.services.size(), 1u);
  EXPECT_TRUE(seen.services[0].empty());
  EXPECT_TRUE(seen.services_empty_and_null[0]);
}

TEST_F(Listener, EachMemberReachesItsOwnCallback) {
  Bytes s = words({1, 3});
  for (char c : std::string("xmp\0", 4)) s.push_back(static_cast<unsigned char>(c));
  Bytes rest = words({1, 0x41000000u, 0});
  s.insert(s.end(), rest.begin(), rest.end());
  call(1, s);
  Bytes done = words({1, 4, 0x676F6E65u});  // success, "gone"
  call(2, done);
  call(3, words({0, 0}));
  ASSERT_EQ(seen.services.size(), 1u);
  EXPECT_EQ(seen.services[0], std::vector<std::string>{"xmp|A|"});
  EXPECT_EQ(seen.registrations, std::vector<std::string>{"1:gone"});
  EXPECT_EQ(seen.logins, std::vector<std::string>{"0:"});
}

TEST_F(Listener, UndecodableAnswerNeverReachesTheCallback) {
  // A condition text longer than the image: decoding fails, what was decoded is freed (ASan
  // reports a leak otherwise) and the error goes to the server.
  EXPECT_THROW(call(3, words({1, 100, 0x61616161u})), XRPC_Error);
  // A service whose type is over its 64 characters.
  Bytes s = words({1, 65});
  s.resize(s.size() + 68, 'x');
  EXPECT_THROW(call(1, s), XRPC_Error);
  EXPECT_EQ(seen.count(), 0u);
}

TEST_F(Listener, RegistryStoresReplacesAndRefusesUnknownKinds) {
  unregister_all();
  call(2, words({1, 0}));
  EXPECT_EQ(seen.count(), 0u);  // nobody listens: decoded and dropped

  Assert_Counter asserts;
  velm::platform::Assert_Handler previous = nullptr;
  void* previous_context = nullptr;
  velm::platform::set_assert_handler(&Assert_Counter::handle, &asserts, &previous, &previous_context);
  EMPS_RegisterCallback(3, reinterpret_cast<void*>(&on_login));
  EMPS_RegisterCallback(-1, reinterpret_cast<void*>(&on_login));
  velm::platform::set_assert_handler(previous, previous_context);
  EXPECT_EQ(asserts.count, 2);
  call(3, words({1, 0}));
  EXPECT_EQ(seen.count(), 0u);  // an unknown kind stored nothing

  // The last registration of a kind wins.
  EMPS_RegisterCallback(1, reinterpret_cast<void*>(&on_login));
  EMPS_RegisterCallback(1, reinterpret_cast<void*>(&on_registration));
  call(2, words({1, 0}));
  EXPECT_EQ(seen.registrations.size(), 1u);
  EXPECT_TRUE(seen.logins.empty());
}

// ---- end to end against velmsim ---------------------------------------------------------------

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// A system on `address` with the test's administrator.
Velmsim_Options system_at(std::uint32_t address) {
  Velmsim_Options o;
  o.address = address;
  o.admin_password = kPassword;
  return o;
}

class Gateway : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    register_all();
  }
  void TearDown() override {
    if (handle_) ADM_ConnectionDestroy(handle_);
    unregister_all();
  }
  bool connect_and_login(Sim_Fixture& sys) {
    handle_ = connect_to_system(sys.sim->address_text());
    return handle_ && admin_login("admin", kPassword);
  }
  void* handle_ = nullptr;
};

// A gateway answer on a user: success and condition text.
template <class T>
T done(bool success, const char* condition) {
  T r{};  // both answers construct to a null condition text
  r.success = success;
  r.condition.condition = XRPC_Strdup(condition);
  return r;
}

TService service(const char* type, const char* name, const char* category) {
  TService s{};
  s.type = XRPC_Strdup(type);
  s.name = XRPC_Strdup(name);
  s.category = XRPC_Strdup(category);
  return s;
}

}  // namespace

TEST_F(Gateway, AnswersOfTheSystemReachTheHostsCallbacks) {
  Sim_Fixture sys(system_at(0x7F007C01u));
  ASSERT_TRUE(connect_and_login(sys));

  TServices services;
  TServices_Construct(&services);
  services.services.len = 2;
  services.services.val = static_cast<TService*>(XRPC_Alloc(2 * sizeof(TService)));
  services.services.val[0] = service("xmpp", "Jabber gateway", "gateway");
  services.services.val[1] = service("icq", "ICQ", "gateway");
  EXPECT_EQ(velmsim_post_emps_services(*sys.sim, &services), 1u);
  TServices_Free(&services);

  auto reg = done<TUserRegistrationDone>(true, "vedavo-success");
  EXPECT_EQ(velmsim_post_emps_registration_done(*sys.sim, &reg), 1u);
  TUserRegistrationDone_Free(&reg);
  auto login = done<TUserLoginDone>(false, "not-authorized");
  EXPECT_EQ(velmsim_post_emps_login_done(*sys.sim, &login), 1u);
  TUserLoginDone_Free(&login);

  ASSERT_TRUE(wait_for([] { return seen.count() == 3; }));
  std::lock_guard<std::mutex> g(seen.lock);
  ASSERT_EQ(seen.services.size(), 1u);
  EXPECT_EQ(seen.services[0],
            (std::vector<std::string>{"xmpp|Jabber gateway|gateway", "icq|ICQ|gateway"}));
  EXPECT_EQ(seen.registrations, std::vector<std::string>{"1:vedavo-success"});
  EXPECT_EQ(seen.logins, std::vector<std::string>{"0:not-authorized"});
  // The callbacks run on the library's server threads, not the host's.
  EXPECT_TRUE(seen.on_other_thread);
}

TEST_F(Gateway, CallbacksOutliveTheConnection) {
  {
    Sim_Fixture sys(system_at(0x7F007C02u));
    ASSERT_TRUE(connect_and_login(sys));
    ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
  }
  // Registered once, still heard over a new connection to another system.
  Sim_Fixture sys(system_at(0x7F007C03u));
  ASSERT_TRUE(connect_and_login(sys));
  TServices empty;
  TServices_Construct(&empty);
  EXPECT_EQ(velmsim_post_emps_services(*sys.sim, &empty), 1u);
  ASSERT_TRUE(wait_for([] { return seen.count() == 1; }));
  std::lock_guard<std::mutex> g(seen.lock);
  EXPECT_TRUE(seen.services_empty_and_null.at(0));
}
