// Instances of the program find each other through per-user local sockets: each instance that
// gave its identity listens on "<runtime dir>/admin-<pid>.sock"; only peers of the same user are
// answered or believed. An instance is another process of the same program file with the same
// identity class and caption.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// The per-user private (0700) folder: $XDG_RUNTIME_DIR/velm, else /tmp/velm-<uid>; empty when
// it cannot be made private.
std::string user_runtime_dir();

// Listens for identity questions and shutdown requests of other instances; a shutdown request
// reaches the host as ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER.
class Instance_Listener {
 public:
  Instance_Listener() = default;
  ~Instance_Listener();
  // (Re)starts listening with this identity; false when the socket cannot be made.
  bool start(const std::string& class_name, const std::string& caption);
  void stop();
  const std::string& socket_path() const { return path_; }

 private:
  void run();
  void serve(int fd);

  std::string class_name_;
  std::string caption_;
  std::string path_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// The process-wide listener (started when the host gives its identity).
void start_instance_listener(const char* class_name, const char* caption);

// Counts the other instances with this identity.
int CountAdminInstances(const std::string& class_name, const std::string& caption);
// Sends each of them the shutdown request (100 ms limit each); answers are not looked at.
void RequestAdminInstancesShutdown(const std::string& class_name, const std::string& caption);

// The update-master lock: only one instance of a program file and version updates at a time.
class UpdateMasterMutex {
 public:
  UpdateMasterMutex(const char* version, const std::string& program_path);
  ~UpdateMasterMutex();
  bool acquired() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

// The running program's file path; empty when unknown.
std::string own_program_path();
