// A library host process started by a test, its output read line by line; its input closed (and
// the process waited for, bounded) when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

// A host process with its output read line by line.
struct Host_Process {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string pending;
  std::vector<std::string> lines;

  // `merge_errors`: the program's standard error goes to the same pipe.
  Host_Process(const std::string& program, const std::string& address, const std::string& user,
               const std::string& pw, bool merge_errors = false) {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    if (merge_errors) posix_spawn_file_actions_adddup2(&fa, from_child[1], 2);
    posix_spawn_file_actions_addclose(&fa, to_child[1]);
    posix_spawn_file_actions_addclose(&fa, from_child[0]);
    std::string prog = program;
    std::vector<char*> argv = {prog.data(), const_cast<char*>(address.c_str()),
                               const_cast<char*>(user.c_str()), const_cast<char*>(pw.c_str()),
                               nullptr};
    EXPECT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in = to_child[1];
    out = from_child[0];
  }
  ~Host_Process() {
    finish();
    if (out >= 0) ::close(out);
  }

  // Writes one line to the program's input.
  bool send(const std::string& line) {
    std::string l = line + "\n";
    return in >= 0 && ::write(in, l.data(), l.size()) == ssize_t(l.size());
  }
  // The last line starting with `prefix`, or "".
  std::string last(const std::string& prefix) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return "";
  }
  // Lines that contain `text` anywhere (log lines carry a prefix of their own).
  std::size_t count_with(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  bool wait_with(const std::string& text, std::size_t n, int ms = 30000) {
    for (int i = 0; i < ms / 20 && count_with(text) < n; ++i) pump(20);
    return count_with(text) >= n;
  }
  // Reads what is there within `ms`.
  void pump(int ms) {
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, std::size_t(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  bool wait_line(const std::string& prefix, std::size_t n, int ms = 30000) {
    for (int i = 0; i < ms / 20 && count(prefix) < n; ++i) pump(20);
    return count(prefix) >= n;
  }
  // Closes the input and waits (bounded) for the exit; the exit status.
  int finish() {
    if (in >= 0) {
      ::close(in);
      in = -1;
    }
    if (pid < 0) return -1;
    int status = 0;
    for (int i = 0; i < 1500; ++i) {
      pump(0);
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        for (int k = 0; k < 10; ++k) pump(5);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
    return 129;
  }
};
