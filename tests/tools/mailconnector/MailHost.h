// A real mail host on loopback for the connector tests: aiosmtpd (mail_host.py) with an
// authenticating handler, optionally offering STARTTLS with a certificate made for the run for
// the host's address (trusted through SSL_CERT_FILE by whoever sets it).
#pragma once

#include "TempFolder.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

#ifndef VELM_MAIL_HOST_SCRIPT
#error "VELM_MAIL_HOST_SCRIPT names mail_host.py"
#endif

class MailHost {
 public:
  MailHost() {
    std::string t_template = TempTemplate("velm-mailhost-XXXXXX");
    char* t = t_template.data();
    if (::mkdtemp(t)) dir_ = t;
  }
  ~MailHost() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  MailHost(const MailHost&) = delete;
  MailHost& operator=(const MailHost&) = delete;

  // Listens on address:port; with tls, STARTTLS is offered and AUTH only after it.
  bool start(const std::string& address, int port, const std::string& user, const std::string& password, bool tls) {
    // The system's Python, which has python3-aiosmtpd (a PATH may name another one first).
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args{python, VELM_MAIL_HOST_SCRIPT, address, std::to_string(port), user, password};
    if (tls) {
      certificate_ = dir_ + "/cert.pem";
      const std::string key = dir_ + "/key.pem";
      const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + certificate_ +
                               "' -days 2 -subj /CN=" + address + " -addext subjectAltName=IP:" + address +
                               " >/dev/null 2>&1";
      if (std::system(make.c_str()) != 0) return false;
      args.push_back(certificate_);
      args.push_back(key);
    }
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, python.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    const int from = out[0];
    if (pid_ <= 0) {
      ::close(from);
      return false;
    }
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{from, POLLIN, 0};
      if (::poll(&p, 1, 500) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(from, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, std::size_t(n));
    }
    // Kept open while the host runs: its last words must not meet a closed pipe.
    stdout_ = from;
    return seen.find("ready") != std::string::npos;
  }

  void stop() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
    if (stdout_ >= 0) ::close(stdout_);
    stdout_ = -1;
    if (pid_ <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        break;
      }
      ::usleep(20000);
    }
    pid_ = -1;
  }

  // The certificate the host shows (empty without TLS).
  const std::string& certificate() const { return certificate_; }

 private:
  std::string dir_;
  std::string certificate_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};
