// A VelmAdmin process started by a test: its own settings, runtime and state folders, the
// offscreen platform, output collected in a file.
#pragma once

#include "../../support/TempFolder.h"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct AdminHome {
  std::string root;
  // The crash reporter the program starts: by default none, so no reporter outlives a test;
  // nullopt starts the one beside the program.
  std::optional<std::string> crash_reporter = std::string();
  AdminHome() {
    std::string t_template = TempTemplate("velmadmin-test-XXXXXX");
    char* t = t_template.data();
    if (::mkdtemp(t)) root = t;
    for (const char* d : {"/cfg", "/rt", "/state", "/cache", "/data", "/tmp"}) std::filesystem::create_directories(root + d);
    std::filesystem::permissions(root + "/rt", std::filesystem::perms::owner_all);
  }
  ~AdminHome() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::vector<std::string> env() const {
    std::vector<std::string> e;
    for (char** p = environ; *p; ++p) {
      std::string v = *p;
      if (v.rfind("XDG_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 ||
          v.rfind("VELM_CRASH_REPORTER=", 0) == 0 || v.rfind("TMPDIR=", 0) == 0)
        continue;
      e.push_back(v);
    }
    e.push_back("XDG_CONFIG_HOME=" + root + "/cfg");
    e.push_back("XDG_RUNTIME_DIR=" + root + "/rt");
    e.push_back("XDG_STATE_HOME=" + root + "/state");
    e.push_back("XDG_CACHE_HOME=" + root + "/cache");
    e.push_back("XDG_DATA_HOME=" + root + "/data");
    // A temporary folder of its own: the workstation-wide update lock lives there, and programs of
    // other tests running at the same time must not hold this one's.
    e.push_back("TMPDIR=" + root + "/tmp");
    if (!std::getenv("VELM_TEST_DISPLAY")) e.push_back("QT_QPA_PLATFORM=offscreen");
    // The test's own sanitizer options, without the leak check at exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    e.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0");
    if (crash_reporter) e.push_back("VELM_CRASH_REPORTER=" + *crash_reporter);
    return e;
  }
};

class AdminProcess {
 public:
  AdminProcess(const AdminHome& home, const std::string& program, const std::vector<std::string>& args,
               const std::string& stdin_text = "") {
    static int counter = 0;
    log_ = home.root + "/out-" + std::to_string(++counter) + ".log";
    debug_log_ = home.root + "/state/Vedavo/VelmAdmin/VelmAdmin.log";
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = home.env();
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    int in[2];
    if (::pipe(in) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    if (!stdin_text.empty()) (void)!::write(in[1], stdin_text.data(), stdin_text.size());
    ::close(in[1]);
  }
  ~AdminProcess() { kill(); }

  bool started() const { return pid_ > 0; }
  // What the program wrote to its standard output and error.
  std::string terminal() const { return read(log_); }
  // That and the administration log its debug lines go to (shared by the programs of one home).
  std::string output() const { return terminal() + read(debug_log_); }
  bool wait_output(const std::string& text, int ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return output().find(text) != std::string::npos;
  }
  // The exit status, or -1 when it has not ended within ms.
  int wait_exit(int ms) {
    if (pid_ <= 0) return status_;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }
  bool running() { return wait_exit(0) == -1 && pid_ > 0; }
  pid_t pid() const { return pid_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

 private:
  static std::string read(const std::string& name) {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  pid_t pid_ = -1;
  int status_ = -1;
  std::string log_, debug_log_;
};

// Leaves the login for the next start of `program` and returns its arguments, none when the
// hand-over failed; `terminal`, when given, gets what the tool wrote.
inline std::vector<std::string> hand_over(const AdminHome& home, const std::string& address, const std::string& user,
                                          const std::string& password, const std::string& program = VELMADMIN,
                                          std::string* terminal = nullptr) {
  AdminProcess tool(home, VELMADMIN_HANDOVER, {program, address, user}, password + "\n");
  const int status = tool.wait_exit(20000);
  std::string out = tool.terminal();
  if (terminal) *terminal = out;
  if (status != 0) return {};
  std::vector<std::string> args;
  std::size_t at = out.find("u=");
  if (at == std::string::npos) return {};
  std::istringstream words(out.substr(at, out.find('\n', at) - at));
  for (std::string w; words >> w;) args.push_back(w);
  return args;
}
