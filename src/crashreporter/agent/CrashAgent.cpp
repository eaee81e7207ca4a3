#include "CrashAgent.h"

#include "CrashNames.h"
#include "Heartbeat.h"
#include "NamedEvent.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

extern char** environ;

namespace crashrep {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kDumpWaitMs = 30000;

struct AgentState {
  std::mutex mutex;
  std::unique_ptr<SharedMemoryImpl> queue;
  std::unique_ptr<SharedMemoryImpl> registry;
  HeartbeatSlot heartbeat;
  ByteBuffer recordBytes;
  std::int32_t lastReporterPid = 0;
  bool registered = false;

  // Prepared at start() so the crash handler touches no heap.
  char reporter[4096] = {};
  char pidText[16] = {};
  char folder[4096] = {};
  char crashEvent[4096] = {};
  char payload[16] = {};
  int payloadLength = 0;
  struct sigaction previous[sizeof kSignals / sizeof kSignals[0]] = {};
  void* altStack = nullptr;
};

AgentState& state() {
  static AgentState s;
  return s;
}

volatile sig_atomic_t g_inHandler = 0;

void napMs(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

// Has the reporter program write a dump of this process; async-signal-safe.
void runDumper(AgentState& s) {
  if (!s.reporter[0]) return;
  int go[2];
  if (::pipe2(go, O_CLOEXEC) != 0) return;
  char arg0[] = "CrashReporter";
  char dumpFlag[] = "--dump";
  char suffix[] = "cr";
  char* argv[] = {arg0, dumpFlag, s.pidText, s.folder, suffix, nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    char c;
    ::close(go[1]);
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::execve(s.reporter, argv, environ);
    ::_exit(127);
  }
  ::close(go[0]);
  if (child > 0) {
    // Where the kernel restricts tracing to ancestors, let the dumper read this process.
    ::prctl(PR_SET_PTRACER, child, 0, 0, 0);
    const char c = 1;
    (void)!::write(go[1], &c, 1);
  }
  ::close(go[1]);
  if (child <= 0) return;
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR)) return;
    if (waited >= kDumpWaitMs) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return;
    }
    napMs(10);
  }
}

void crashHandler(int sig, siginfo_t*, void*) {
  AgentState& s = state();
  if (!g_inHandler) {
    g_inHandler = 1;
    runDumper(s);
    if (s.queue && s.queue->isAttached() && SharedMemoryImpl::lockFd(s.queue->nativeHandle(), 3000)) {
      s.queue->appendRecord(s.payload, s.payloadLength);
      ::flock(s.queue->nativeHandle(), LOCK_UN);
    }
    if (s.crashEvent[0]) NamedEvent::setPath(s.crashEvent);
  }
  // Let the signal take its usual course.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

bool copyText(char* dst, std::size_t size, const std::string& src) {
  if (src.size() >= size) return false;
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

void installHandlers(AgentState& s) {
  // Room to run on when the stack itself overflowed.
  constexpr std::size_t kAltSize = 64 * 1024;
  if (!s.altStack) {
    s.altStack = std::malloc(kAltSize);
    stack_t st{};
    st.ss_sp = s.altStack;
    st.ss_size = kAltSize;
    ::sigaltstack(&st, nullptr);
  }
  struct sigaction sa{};
  sa.sa_sigaction = crashHandler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) ::sigaction(kSignals[i], &sa, &s.previous[i]);
}

void restoreHandlers(AgentState& s) {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) ::sigaction(kSignals[i], &s.previous[i], nullptr);
}

}  // namespace

bool CrashAgent::start(const AgentRecord& record, const std::string& reporterPath) {
  AgentState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.registered) return false;
  AgentRecord r = record;
  r.pid = std::int32_t(::getpid());
  if (!copyText(s.reporter, sizeof s.reporter, reporterPath) ||
      !copyText(s.pidText, sizeof s.pidText, std::to_string(r.pid)) ||
      !copyText(s.folder, sizeof s.folder, firstListedFolder(r)) ||
      !copyText(s.crashEvent, sizeof s.crashEvent, eventPath(kCrashEventName)))
    return false;
  const ByteBuffer payload = makePidPayload(r.pid);
  std::memcpy(s.payload, payload.data(), payload.size());
  s.payloadLength = int(payload.size());

  s.queue = std::make_unique<SharedMemoryImpl>(kDataMemoryKey);
  s.registry = std::make_unique<SharedMemoryImpl>(kAgentsMemoryKey);
  createOrAttach(*s.queue);
  createOrAttach(*s.registry);
  s.recordBytes = serializeAgentRecord(r);
  bool ok = false;
  {
    BlockLock l(*s.registry);
    ok = l && s.registry->appendRecord(s.recordBytes);
  }
  if (!ok) {
    s.queue.reset();
    s.registry.reset();
    return false;
  }
  s.heartbeat.create(r.pid);
  s.heartbeat.answer(std::int32_t(velm::platform::current_thread_id()));
  // Where the kernel restricts tracing to ancestors, let the running reporter read this process
  // from now on: its hot key and hang dumps may come before any heartbeat ping.
  if (const int reporter = readReporterPid(); reporter > 0) {
    ::prctl(PR_SET_PTRACER, reporter, 0, 0, 0);
    s.lastReporterPid = reporter;
  }
  installHandlers(s);
  s.registered = true;
  return true;
}

void CrashAgent::stop() {
  AgentState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!s.registered) return;
  restoreHandlers(s);
  s.registry->removeRecord(s.recordBytes);
  s.heartbeat.unlink();
  s.heartbeat.close();
  s.queue.reset();
  s.registry.reset();
  s.registered = false;
}

bool CrashAgent::isRegistered() {
  std::lock_guard<std::mutex> guard(state().mutex);
  return state().registered;
}

void CrashAgent::answerHeartbeat() {
  AgentState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!s.registered) return;
  const std::int32_t reporter = s.heartbeat.answer(std::int32_t(velm::platform::current_thread_id()));
  if (reporter > 0 && reporter != s.lastReporterPid) {
    // Where the kernel restricts tracing to ancestors, let the reporter read this process for a
    // hang dump.
    ::prctl(PR_SET_PTRACER, reporter, 0, 0, 0);
    s.lastReporterPid = reporter;
  }
}

bool CrashAgent::requestReport(bool hang) {
  AgentState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!s.registered) return false;
  {
    BlockLock l(*s.queue);
    if (!l || !s.queue->appendRecord(s.payload, s.payloadLength)) return false;
  }
  NamedEvent e;
  return e.open(hang ? kHangEventName : kCrashEventName) && e.set();
}

bool CrashAgent::requestLeave() {
  NamedEvent e;
  return e.open(kLifeCycleEventName) && e.set();
}

bool CrashAgent::reporterRunning() {
  // Opening a FIFO for writing alone succeeds only while somebody holds it for reading.
  const std::string path = eventPath(kCrashEventName);
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CrashAgent::startReporter(const std::string& reporterPath, int timeoutMs, int* reporterPid) {
  if (reporterPid) *reporterPid = 0;
  if (reporterRunning()) return true;
  NamedEvent started;
  if (!started.create(kStartEventName)) return false;
  started.take();
  // Started through an intermediate process that ends at once, so the reporter is nobody's
  // child to reap and outlives this process as it should.
  int pidPipe[2];
  if (::pipe2(pidPipe, O_CLOEXEC) != 0) return false;
  char* argv[] = {const_cast<char*>(reporterPath.c_str()), nullptr};
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    pid_t pid = 0;
    if (::posix_spawn(&pid, reporterPath.c_str(), nullptr, nullptr, argv, environ) != 0) pid = 0;
    (void)!::write(pidPipe[1], &pid, sizeof pid);
    ::_exit(0);
  }
  ::close(pidPipe[1]);
  pid_t pid = 0;
  if (middle > 0) {
    if (::read(pidPipe[0], &pid, sizeof pid) != sizeof pid) pid = 0;
    ::waitpid(middle, nullptr, 0);
  }
  ::close(pidPipe[0]);
  if (reporterPid) *reporterPid = int(pid);
  return pid > 0 && started.wait(timeoutMs);
}

}  // namespace crashrep
