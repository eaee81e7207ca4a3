/*
 * Carries UI-test commands from a remote caller to the host and the host's answers back. A servant
 * operation builds an envelope whose run() opens a slot in one process-wide answer table, hands
 * the slot's records to the message sink and blocks until the host's CMN_UTC_SetEvent, the
 * deadline or a server stop ends the wait. The server thread accepts loopback connections and
 * gives them the module that creates those servants. Registration needs the server first, because
 * the controller is told its port.
 */
#include "uilib/UI_Test_Control.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "IPC_Global.h"
#include "IPC_UTC.h"
#include "IPC_UTC2UI.h"
#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/ExceptionDll.h"
#include "uilib/LibAGlobal.h"
#include "uilib/NetGlue.h"
#include "uilib/UIMessages.h"
#include "uilib/applications.h"
#include "velmnet/Sockets.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "velmnet/XRPC_TCP_Server.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

ESL_Debug_Group* utc_log() { return ESL_Singleton<__ESL_utc_debug_group>::instance(); }
ESL_Debug_Group* UTC_log() { return ESL_Singleton<__ESL_UTC_debug_group>::instance(); }
ESL_Debug_Group* conn_log() { return ESL_Singleton<__ESL_Connection_debug_group>::instance(); }

constexpr std::int32_t kAppUTC = 21;
constexpr std::uint8_t kAppAdminUI = 35;
// Host byte order: the top byte is the first octet, which is what the >> 24 comparisons with 127
// rely on.
constexpr std::uint32_t kLoopback = 0x7F000001u;

std::string dotted(std::uint32_t a) {
  // Four octets of up to three digits, three dots and the terminating zero fill exactly 16 bytes.
  char b[16];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return b;
}

// ---- commands handed to the host and their answers ----------------------------------------------

std::atomic<UTC_Clock*> g_clock{nullptr};

// Milliseconds from the installed clock, else from the steady clock, which does not jump when the
// system time is set. Only differences mean anything.
std::uint64_t clock_now() {
  if (UTC_Clock* c = g_clock.load()) return c->now_ms();
  return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

// What the host gets: its own copies of the command and the answer record, kept until the host
// answers, so that an answer after the wait has ended writes into live memory.
struct Slot {
  HosterUTCData data{};
  IPC_UTC2UI::cparm parm{};
  // Own the text that parm's pointers refer to, so they must not be changed once open() has set
  // those pointers.
  std::string name, p2, p3;
  bool answered = false;
  // Set by begin_stop() to end the wait without an answer; wait() then erases or abandons the slot
  // as it does after a timeout.
  bool cancelled = false;
  bool abandoned = false;  // no longer waited for; freed by the host's answer
};

// Slots by event id, with one mutex over the map, the slot flags and the counters. A slot leaves
// the map in wait() when it was answered or never posted, and in answer() when wait() had already
// given up. The map holds pointers, so a slot's address stays the same while others come and go,
// and the host can keep raw pointers into it.
class Answer_Table {
 public:
  // The slot's event id; 0 while a server is stopping (the command is not sent).
  std::uint32_t open(std::int32_t command, const IPC_UTC2UI::cparm* parm, Slot** out) {
    auto s = std::make_unique<Slot>();
    s->data.command = command;
    if (parm) {
      // Null texts become empty ones, so the host gets three valid strings even without a parm.
      s->name = parm->name ? parm->name : "";
      s->p2 = parm->p2 ? parm->p2 : "";
      s->p3 = parm->p3 ? parm->p3 : "";
      s->parm.wid = parm->wid;
    }
    // Taken only after the assignments, which may move a string's buffer. Moving the unique_ptr
    // into the map later leaves the Slot itself in place.
    s->parm.name = s->name.data();
    s->parm.p2 = s->p2.data();
    s->parm.p3 = s->p3.data();
    std::lock_guard<std::mutex> g(lock_);
    // Tested under the lock begin_stop() takes: a command is either refused here or already in the
    // map when the stop cancels its slots.
    if (stopping_ > 0) return 0;
    do {
      // The counter may wrap: after 4294967295 comes 0, which is skipped because it means "not
      // sent", then 1, which is skipped too while an old command still holds it.
      ++next_;
    } while (next_ == 0 || slots_.count(next_));
    s->data.event = next_;
    *out = s.get();
    slots_.emplace(next_, std::move(s));
    return next_;
  }

  // Waits for the answer; true with the answer copied into `answer`. The slot is released
  // unless the host holds it (posted and unanswered).
  // `deadline` is on clock_now()'s scale, taken before the command went to the host.
  bool wait(std::uint32_t id, std::uint64_t deadline, bool posted, HosterUTCData* answer) {
    std::unique_lock<std::mutex> l(lock_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return false;
    Slot* s = it->second.get();
    // The flags are tested before the first sleep, so an answer given while the sink was still
    // running is not missed. All waiters share cv_, so a wake-up may be meant for another slot.
    while (!s->answered && !s->cancelled) {
      std::uint64_t now = clock_now();
      if (now >= deadline) break;
      // An installed clock can move independently of real time, so the remaining time is no use as
      // a sleep length; the clock is read again after at most 50 ms.
      if (g_clock.load())
        cv_.wait_for(l, std::chrono::milliseconds(50));  // moved by the test's clock
      else
        cv_.wait_for(l, std::chrono::milliseconds(deadline - now));
    }
    // An answer counts even when a stop has cancelled the slot as well.
    bool ok = s->answered;
    if (ok) {
      *answer = s->data;
      // The host fills this buffer, so the last byte is forced to zero and at most 255 characters
      // are passed on.
      answer->str_result[sizeof answer->str_result - 1] = 0;
    }
    // A posted, unanswered slot must stay, because the host still has pointers into it; answer()
    // erases it later. Without a successful post no answer is expected, so it goes now.
    if (ok || !posted)
      slots_.erase(it);
    else
      s->abandoned = true;
    return ok;
  }

  // False for an id that is not in the map, such as one whose answer wait() has already collected.
  bool answer(std::uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return false;
    if (it->second->abandoned) {
      slots_.erase(it);
    } else {
      // The waiter may copy the record as soon as this is set, so the host must have finished
      // writing it before calling.
      it->second->answered = true;
      cv_.notify_all();
    }
    return true;
  }

  // A count, not a flag: when two servers stop at overlapping times, commands are accepted again
  // only after both have called end_stop(). Slots already open are cancelled whichever server they
  // came from.
  void begin_stop() {
    std::lock_guard<std::mutex> g(lock_);
    ++stopping_;
    for (auto& [id, s] : slots_) s->cancelled = true;
    cv_.notify_all();
  }
  void end_stop() {
    std::lock_guard<std::mutex> g(lock_);
    --stopping_;
  }
  void wake() {
    // A waiter holds this lock from reading the clock until it sleeps, so the notification cannot
    // fall between the two and get lost.
    std::lock_guard<std::mutex> g(lock_);
    cv_.notify_all();
  }
  std::size_t size() {
    std::lock_guard<std::mutex> g(lock_);
    return slots_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::map<std::uint32_t, std::unique_ptr<Slot>> slots_;
  std::uint32_t next_ = 0;
  int stopping_ = 0;
};

Answer_Table& answers() {
  static Answer_Table table;
  return table;
}

// ---- the servant --------------------------------------------------------------------------------

template <class Envelope>
class UTC2UI_impl : public IPC_UTC2UI::Control {
 public:
  // Servants are created with new in make_control(), so release() is what ends them.
  void release() override { delete this; }
  ~UTC2UI_impl() override = default;

  // Returns -1 when no answer came, which a caller cannot tell from a host result of -1.
  xrpc_int32_t Command(IPC_UTC2UI::cparm* arg) override {
    Envelope e(IPC_UTC2UI::utc_command, arg);
    return e.run() ? e.data().int_result : -1;
  }
  xrpc_int32_t Set(IPC_UTC2UI::cparm* arg) override {
    Envelope e(IPC_UTC2UI::utc_set, arg);
    // Any non-zero byte from the host becomes 1; no answer gives 0, the same as a refusal.
    return e.run() ? (e.data().bool_result ? 1 : 0) : 0;
  }
  void Get(IPC_UTC2UI::cparm* arg, char** result) override { text(IPC_UTC2UI::utc_get, arg, result); }
  bool TableAdd(IPC_UTC2UI::cparm* arg) override { return flag(IPC_UTC2UI::utc_table_add, arg); }
  bool TableFind(IPC_UTC2UI::cparm* arg) override { return flag(IPC_UTC2UI::utc_table_find, arg); }
  bool TableSet(IPC_UTC2UI::cparm* arg) override { return flag(IPC_UTC2UI::utc_table_set, arg); }
  void TableGet(IPC_UTC2UI::cparm* arg, char** result) override {
    text(IPC_UTC2UI::utc_table_get, arg, result);
  }
  // The host's dispatcher knows commands 0 to 6: help is asked as a table read.
  void Help(IPC_UTC2UI::cparm* arg, char** result) override {
    text(IPC_UTC2UI::utc_table_get, arg, result);
  }
  // Answered here without asking the host, so it also works while the host is busy.
  bool Hau() override { return true; }

 private:
  static bool flag(IPC_UTC2UI::UTC2UICommand command, IPC_UTC2UI::cparm* arg) {
    Envelope e(command, arg);
    return e.run() && e.data().bool_result != 0;
  }
  // The result is a fresh copy because the envelope and its buffer end with this call. The text
  // "Error" stands for no answer.
  static void text(IPC_UTC2UI::UTC2UICommand command, IPC_UTC2UI::cparm* arg, char** result) {
    Envelope e(command, arg);
    *result = XRPC_Strdup(e.run() ? e.data().str_result : "Error");
  }
};

XRPC_Interface* make_control(XRPC_Server_Context*) { return new UTC2UI_impl<UTC2HosterEnvelope>; }

// ---- peers --------------------------------------------------------------------------------------

// "AABBCCDD:PPPP" as the kernel lists an IPv4 socket end.
std::string proc_endpoint(const t_ip_endpoint& e) {
  char b[16];
  // The kernel prints the address as its network-order word but the port as a plain number, so
  // only the address is swapped. On a little-endian machine 0x7F000001 with port 8080 gives
  // "0100007F:1F90".
  std::snprintf(b, sizeof b, "%08X:%04X", unsigned(htonl(e.addr.ip4)), unsigned(e.port));
  return b;
}

}  // namespace

// ---- waiting ------------------------------------------------------------------------------------

void utc_set_clock(UTC_Clock* clock) {
  // Stored before the wake-up, so woken waiters already read the new clock.
  g_clock.store(clock);
  answers().wake();
}
void utc_wake_waiters() { answers().wake(); }
std::size_t utc_outstanding() { return answers().size(); }

VELM_EXTERN_C_API bool CMN_UTC_SetEvent(std::uint32_t event) {
  // Exceptions are stopped here because the caller is on the far side of a C interface.
  try {
    return answers().answer(event);
  } catch (...) {
    return false;
  }
}

UTC2HosterEnvelopeBase::UTC2HosterEnvelopeBase(std::int32_t command, IPC_UTC2UI::cparm* parm)
    : parm_(parm) {
  std::memset(&data_, 0, sizeof data_);
  data_.command = command;
}

const char* UTC2HosterEnvelopeBase::description() {
  // Built on the first call and kept, so the returned pointer stays valid as long as the envelope.
  if (description_.empty()) {
    const char* name = parm_ && parm_->name ? parm_->name : "";
    const char* p2 = parm_ && parm_->p2 ? parm_->p2 : "";
    const char* p3 = parm_ && parm_->p3 ? parm_->p3 : "";
    description_.format("%s to %u: %s('%s', '%s')",
                        IPC_UTC2UI::E2S_UTC2UICommand(IPC_UTC2UI::UTC2UICommand(data_.command)),
                        unsigned(parm_ ? parm_->wid : 0), name, p2, p3);
  }
  return description_.c_str();
}

bool UTC2HosterEnvelopeBase::run() {
  Slot* slot = nullptr;
  std::uint32_t id = answers().open(data_.command, parm_, &slot);
  if (id == 0) {
    UTC_log()->print(0, "%s not sent: the server is stopping\n", description());
    return false;
  }
  // Only this envelope's copy; the host's record got the same id in open().
  data_.event = id;
  UTC_log()->print(3, "Sending %s\n", description());
  // The wait counts from before the post, so time that passes while the host already holds the
  // command is not lost.
  const std::uint64_t deadline = clock_now() + UTC_HOST_WAIT_MS;
  // The slot is still alive here even if the host has answered already: answer() erases only
  // abandoned slots, and only wait() abandons one. The result tells wait() whether the host holds
  // the slot.
  bool posted = send(&slot->parm, &slot->data);
  // False covers a wait cancelled by a stopping server as well as a passed deadline.
  if (!answers().wait(id, deadline, posted, &data_)) {
    UTC_log()->print(0, "%s timed out.\n", description());
    return false;
  }
  UTC_log()->print(3, "%s OK\n", description());
  return true;
}

bool UTC2HosterEnvelope::send(IPC_UTC2UI::cparm* parm, HosterUTCData* data) {
  // The sink function takes lParam before wParam: the answer record travels in lParam and the
  // parameters in wParam.
  return SendMessage2UIReceiver(ADM_DLL_UTC_COMMAND, reinterpret_cast<std::intptr_t>(data),
                                reinterpret_cast<std::uintptr_t>(parm));
}

const XRPC_Module_Def* utc2ui_module_def() {
  // Built once, on first use, and shared by all connections for the rest of the process.
  static const XRPC_Module_Def def = [] {
    XRPC_Module_Def d{};
    IPC_UTC2UI::IPC_UTC2UI_factories f;
    f.Control = make_control;
    IPC_UTC2UI::IPC_UTC2UI_module_def(&d, f);
    return d;
  }();
  return &def;
}

// ---- the server ---------------------------------------------------------------------------------

long tcp_socket_owner(const t_ip_endpoint& socket_end, const t_ip_endpoint& other_end) {
  // The result -1 also covers other address versions, an unreadable table and a malformed owner
  // field.
  if (socket_end.addr.version != 4 || other_end.addr.version != 4) return -1;
  std::ifstream in("/proc/net/tcp");
  if (!in) return -1;
  const std::string local = proc_endpoint(socket_end);
  const std::string remote = proc_endpoint(other_end);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream f(line);
    // The owner is the eighth column; queue sizes and timer values are pairs joined by a colon, so
    // each pair reads as one word.
    std::string sl, l, r, st, queues, timer, retr, uid;
    if (!(f >> sl >> l >> r >> st >> queues >> timer >> retr >> uid)) continue;
    // A loopback connection is listed twice, once from each side with the ends swapped. Comparing
    // both ends in this order picks the row of socket_end's owner.
    if (l == local && r == remote) {
      char* end = nullptr;
      long u = std::strtol(uid.c_str(), &end, 10);
      return end && *end == 0 && u >= 0 ? u : -1;
    }
  }
  return -1;
}

bool utc_peer_allowed(const t_ip_endpoint& local, const t_ip_endpoint& peer) {
  if (peer.addr.version != 4 || (peer.addr.ip4 >> 24) != 127) return false;
  // Seen from the peer's socket, the peer is the local end and we are the remote one, hence the
  // swapped arguments.
  long owner = tcp_socket_owner(peer, local);
  return owner < 0 || owner == long(::getuid());
}

UTC_Test_Server::UTC_Test_Server() : ESL_Thread("UTC_Server") {
  t_ip_address a(kLoopback);
  // Port 0 lets the system choose a free port, which port() reports afterwards.
  listener_ = std::make_unique<WS_TCP>(std::uint16_t(0), &a);
  listener_->listen();
  // Started last, so the thread finds a listening socket in place.
  start();
}

UTC_Test_Server::~UTC_Test_Server() {
  // The accepting thread ends first; after that nothing adds to connections_.
  stop_and_wait();
  // Commands waiting for the host give up, so the connection threads can end.
  answers().begin_stop();
  std::vector<XRPC_TCP_Connection*> connections;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Taken out under the lock but deleted without it, so connection_count() is not held up
    // meanwhile.
    connections.swap(connections_);
  }
  for (XRPC_TCP_Connection* c : connections) delete c;
  // Only after the deletes: until then a connection still serving a call must not be able to open
  // another slot and wait on it.
  answers().end_stop();
  listener_->close();
}

std::uint16_t UTC_Test_Server::port() const { return listener_->local_endpoint().port; }

std::size_t UTC_Test_Server::connection_count() {
  std::lock_guard<std::mutex> g(lock_);
  std::size_t n = 0;
  // Stopped connections stay in the list until execute() accepts the next one, so they are left
  // out of the count.
  for (XRPC_TCP_Connection* c : connections_) n += c->state() != ts_stopped;
  return n;
}

void UTC_Test_Server::execute() {
  try {
    while (!stop_requested()) {
      // Waits without a time limit; the stop event ends the wait, and a null result leads back to
      // the loop's stop test.
      std::unique_ptr<WS_TCP> s(listener_->accept(WS_INFINITE, nullptr, 0, &stop_event()));
      if (!s) continue;
      if (!utc_peer_allowed(s->local_endpoint(), s->peer_endpoint())) {
        utc_log()->print(1, "UTC server: connection from %s:%u refused\n",
                         dotted(s->peer_endpoint().addr.ip4).c_str(),
                         unsigned(s->peer_endpoint().port));
        continue;
      }
      const XRPC_Module_Def* def = utc2ui_module_def();
      std::lock_guard<std::mutex> g(lock_);
      for (auto it = connections_.begin(); it != connections_.end();) {
        // Ended connections are cleared away here, just before a new one is added, so the list
        // does not grow with each reconnect.
        if ((*it)->state() == ts_stopped) {
          delete *it;
          it = connections_.erase(it);
        } else {
          ++it;
        }
      }
      connections_.push_back(new XRPC_TCP_Connection(s.release(), &def, 1));
    }
  } catch (const ESL_Exception& e) {
    if (!stop_requested()) utc_log()->print(0, "UTC server stopped: %s\n", e.what());
  }
}

// ---- registration -------------------------------------------------------------------------------

UTCSupport::UTCSupport(std::uint32_t system_address, std::uint16_t server_port)
    : controller_address_(system_address), server_port_(server_port) {
  // The environment variable takes precedence over the address passed in.
  if (const char* env = std::getenv("Velm_UTC")) {
    std::uint32_t a;
    if (!ResolveHostAddress(env, &a))
      throw ESL_Exception("Cannot resolve the UTC server address '%s'", env);
    controller_address_ = a;
  }
  // The server answers loopback peers only: a controller on another machine could register this
  // program but never reach it.
  if ((controller_address_ >> 24) != 127)
    throw ESL_Exception("The UI test controller at %s is on another machine; UI test commands are taken "
                        "from this machine only",
                        dotted(controller_address_).c_str());
  connection_ = open_direct_connection(controller_address_, app_port(kAppUTC), std::uint32_t(-1));
  // An unchecked cast: it holds only while open_direct_connection() returns this class.
  auto* direct = static_cast<XRPC_LX_TCP_Client_Connection*>(connection_.get());
  const t_ip_endpoint& local = direct->socket().local_endpoint();
  // The address registered is our own end of this connection, or 0 when that is not IPv4.
  local_address_ = local.addr.version == 4 ? local.addr.ip4 : 0;
  utc_log()->print(1, "UTC support started on %s:%d. AT_UTC is on %s\n",
                   dotted(local_address_).c_str(), int(server_port_),
                   dotted(controller_address_).c_str());
}

// Defined here because the header only declares XRPC_Client_Connection, and the unique_ptr needs
// the full type to delete it.
UTCSupport::~UTCSupport() = default;

std::int32_t UTCSupport::register_ui(std::uint8_t app_type, std::int32_t instance,
                                     const char* user_name) {
  IPC_UTC::t_lreg reg;
  IPC_UTC::t_lreg_Construct(&reg);
  // Frees the record's contents on each way out, including the return from the catch block.
  struct Free {
    IPC_UTC::t_lreg* p;
    ~Free() { IPC_UTC::t_lreg_Free(p); }
  } guard{&reg};
  reg.reg_app = app_type;
  reg.reg_address = local_address_;
  reg.reg_port = server_port_;
  reg.reg_pid = std::uint32_t(::getpid());
  reg.reg_instance = std::int16_t(instance);
  reg.reg_active = true;
  reg.reg_mode = 2;
  // The caller's user name goes into the description, empty when null; the record's own user name
  // stays empty.
  reg.reg_description = XRPC_Strdup(user_name ? user_name : "");
  reg.reg_user_name = XRPC_Strdup("");
  try {
    IPC_UTC::UTC_IF_client_stub stub(connection_.get());
    stub.Register(&reg);
    return 0;
  } catch (const ESL_Exception& e) {
    utc_log()->print(0, "Failed to Register AdminUI on UTC. %s\n", e.what());
    return -1;
  }
}

UTCSupport* ConnectionStubHolder::GetUTCSupport(const char* file, int line) {
  std::lock_guard<std::mutex> guard(managers_lock_);
  if (!var_GetUTCSupport_) {
    try {
      // Kept when the UTCSupport constructor below throws, so a later call tries again with the
      // same server and port.
      if (!var_UTCServer_) var_UTCServer_ = std::make_unique<UTC_Test_Server>();
      var_GetUTCSupport_ =
          std::make_unique<UTCSupport>(system_address(), var_UTCServer_->port());
    } catch (const ESL_Exception& e) {
      conn_log()->print(0, "Failed to start UTC support, '%s'\n", e.what());
      throw;
    }
  }
  if (!var_GetUTCSupport_ && ESL_assert_failed(file, line, "get()")) ESL_debug_break();
  return var_GetUTCSupport_.get();
}

VELM_EXTERN_C_API std::int32_t CMN_UTC_Register(std::int32_t instance, const char* user_name) {
  std::int32_t result = 0;
  bool ok = run_in_call_frame(__FILE__, __LINE__,
                              [&](ConnectionStubHolder& holder) {
                                UTCSupport* s = holder.GetUTCSupport(__FILE__, __LINE__);
                                result = s->register_ui(kAppAdminUI, instance, user_name);
                              });
  if (!ok) return -1;
  // register_ui() turns its exception into -1, so the host's callback has to be told of that
  // failure here.
  if (result == -1) PassExceptionToHost("Failed to connect to UTC Server", dxLogical, nullptr);
  return result;
}
