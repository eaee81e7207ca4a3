// A peer program the tunnel tests start: a child process with pipes to its standard input and
// output (its errors go to /dev/null), ended at destruction.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Starts a program with its standard input and output on pipes, collects what it prints and stops
// it on destruction. The constructor keeps one end of each pipe and closes the child's ends, so a
// read can report end of file once the child's side is closed. Output is read without blocking and
// gathered in one string, which wait_output searches until the text appears, the stream ends or
// time runs out.
extern char** environ;

namespace tunnel_test {

struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string output;

  explicit Child(const std::vector<std::string>& args) {
    int pin[2], pout[2];
    if (::pipe(pin) != 0 || ::pipe(pout) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pin[0], 0);
    posix_spawn_file_actions_adddup2(&fa, pout[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Without this the child would hold a write end of its own input and never see it end.
    posix_spawn_file_actions_addclose(&fa, pin[1]);
    posix_spawn_file_actions_addclose(&fa, pout[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The spawn call returns an error number on failure; pid goes back to -1 so the destructor
    // signals nothing.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(pin[0]);
    ::close(pout[1]);
    in = pin[1];
    out = pout[0];
    ::fcntl(out, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  void write(const void* data, std::size_t n) {
    ssize_t r = ::write(in, data, n);
    (void)r;
  }
  // Reads the child's output until it contains `text` (bounded).
  bool wait_output(const std::string& text, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Searches everything gathered so far, so text split over two reads is still found, and text
    // from an earlier call matches at once.
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{out, POLLIN, 0};
      // Waits in slices of 100 ms so that the deadline is checked again even when the child stays
      // silent.
      if (::poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = ::read(out, buf, sizeof buf);
        if (n > 0) output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0) return output.find(text) != std::string::npos;
      }
    }
    return true;
  }
};

}  // namespace tunnel_test
