// A monitored application for the reporter's tests.
//   TestAgent crash <folder> <zipFolder> <reporter>   registers, then dies of SIGSEGV
//   TestAgent hang <folder> <zipFolder>               registers, answers heartbeats until
//                                                     <folder>/hang-now exists, then deadlocks
//   TestAgent restart <folder> <zipFolder>            registers with itself as restart program,
//                                                     asks the reporter to leave, waits
//   TestAgent spin                                    loops in a known function until killed
//   TestAgent abba                                    two threads lock each other's mutexes
//   TestAgent abandon                                 a thread ends holding a mutex that another
//                                                     thread then waits on; lines on stdin free
//                                                     the waiter and abandon the mutex anew, in turn
//   TestAgent shared                                  a thread waits on a shared mutex that a
//                                                     child process holds; prints the child's pid;
//                                                     a line on stdin kills the child
//   TestAgent                                         (restarted) writes its pid to
//                                                     $CRASH_AGENT_MARKER and sets the start event
#include "agent/CrashAgent.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <string>

using namespace crashrep;

extern "C" __attribute__((noinline)) void crash_here() {
  static volatile std::uintptr_t address = 16;  // unmapped, not null; unknown to the compiler
  volatile int* p = reinterpret_cast<volatile int*>(address);
  *p = 1;
}

extern "C" __attribute__((noinline)) void hang_here() {
  static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;  // a normal mutex: relocking deadlocks
  pthread_mutex_lock(&m);
  pthread_mutex_lock(&m);
}

extern "C" __attribute__((noinline)) void spin_here() {
  std::printf("spinning\n");
  std::fflush(stdout);
  for (;;) ::usleep(1000);
}

// Waits on a mutex that the thread which locked it has left locked.
extern "C" __attribute__((noinline)) void wait_for_abandoned(pthread_mutex_t* m) {
  pthread_mutex_lock(m);
  pthread_mutex_unlock(m);
}

namespace {
AgentRecord record(const char* folder, const char* zipFolder, const std::string& restart) {
  AgentRecord r;
  r.name = "Test Agent";
  r.appId = "VELMADMIN";
  r.supportEmail = "support+crash&x=1@vedavo.example";
  r.restartPath = restart;
  r.files = {folder};
  r.zipPrefix = "agent";
  r.zipFolder = zipFolder;
  r.crashPrompt = "Test Agent crashed. Send logs?";
  r.hangPrompt = "Test Agent hangs. Send logs?";
  return r;
}

std::string selfPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

void writeLog(const char* folder) {
  std::ofstream(std::string(folder) + "/agent.log") << "agent log line\n";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    if (const char* marker = std::getenv("CRASH_AGENT_MARKER")) std::ofstream(marker) << ::getpid() << "\n";
    NamedEvent started;
    if (started.open(kStartEventName)) started.set();
    return 0;
  }
  const std::string mode = argv[1];
  if (mode == "spin") spin_here();
  if (mode == "abba") {
    // Two threads that each hold one mutex and wait for the other's; the main thread stays free.
    static std::mutex a, b;
    static std::atomic<int> holding{0};
    const auto take = [](std::mutex& first, std::mutex& second) {
      std::lock_guard<std::mutex> one(first);
      ++holding;
      while (holding < 2) ::usleep(1000);
      std::lock_guard<std::mutex> two(second);
    };
    std::thread(take, std::ref(a), std::ref(b)).detach();
    std::thread(take, std::ref(b), std::ref(a)).detach();
    while (holding < 2) ::usleep(1000);
    ::usleep(100000);
    std::printf("deadlocked\n");
    std::fflush(stdout);
    for (;;) ::pause();
  }
  if (mode == "shared") {
    auto* m = static_cast<pthread_mutex_t*>(
        ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (m == MAP_FAILED) return 3;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(m, &a);
    int held[2];
    if (::pipe(held) != 0) return 3;
    const pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      pthread_mutex_lock(m);
      (void)!::write(held[1], "x", 1);
      for (;;) ::pause();
    }
    char c;
    if (child < 0 || ::read(held[0], &c, 1) != 1) return 3;
    std::thread([m] { wait_for_abandoned(m); }).detach();
    std::printf("%d\n", int(child));
    std::fflush(stdout);
    char line[64];
    if (std::fgets(line, sizeof line, stdin)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    for (;;) ::pause();
  }
  if (mode == "abandon") {
    // Each round a thread ends holding the mutex and the waiter thread waits on it; a line on
    // stdin releases the mutex (a normal mutex lets any thread do so), the next starts a round.
    static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    static int go[2];
    if (::pipe(go) != 0) return 3;
    std::thread([] {
      char c;
      while (::read(go[0], &c, 1) == 1) wait_for_abandoned(&m);
    }).detach();
    char line[64];
    do {
      std::thread([] { pthread_mutex_lock(&m); }).join();
      if (::write(go[1], "x", 1) != 1) return 3;
      std::printf("abandoned\n");
      std::fflush(stdout);
      if (!std::fgets(line, sizeof line, stdin)) return 0;
      pthread_mutex_unlock(&m);
    } while (std::fgets(line, sizeof line, stdin));
    return 0;
  }
  if (argc < 4) return 2;
  writeLog(argv[2]);
  if (mode == "crash" && argc >= 5) {
    if (!CrashAgent::start(record(argv[2], argv[3], ""), argv[4])) return 3;
    std::printf("registered\n");
    std::fflush(stdout);
    crash_here();
    return 4;
  }
  if (mode == "hang") {
    if (!CrashAgent::start(record(argv[2], argv[3], ""), "")) return 3;
    std::printf("registered\n");
    std::fflush(stdout);
    const std::string trigger = std::string(argv[2]) + "/hang-now";
    while (::access(trigger.c_str(), F_OK) != 0) {
      CrashAgent::answerHeartbeat();
      ::usleep(20000);
    }
    hang_here();
    return 4;
  }
  if (mode == "idle") {
    // Registered, and never answers a heartbeat ping; "registered" in the folder says so.
    if (!CrashAgent::start(record(argv[2], argv[3], ""), "")) return 3;
    std::ofstream(std::string(argv[2]) + "/registered") << ::getpid() << "\n";
    for (;;) ::pause();
  }
  if (mode == "restart") {
    if (!CrashAgent::start(record(argv[2], argv[3], selfPath()), "")) return 3;
    std::printf("registered\n");
    std::fflush(stdout);
    if (!CrashAgent::requestLeave()) return 5;
    ::sleep(30);
    return 0;
  }
  return 2;
}
