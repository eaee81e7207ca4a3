// Local proxy to a tunnel channel: every client of a per-user Unix-domain socket gets its own
// channel to one tunnel address (the system's database port) and bytes are copied both ways
// until either side ends. One thread serves every client.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Thread.h"
#include "velmnet/VelmN_Socket.h"

ESL_DEFINE_DEBUG_GROUP(pipe2velmn);

// The per-user directory of local sockets: $XDG_RUNTIME_DIR/velm when that folder exists, else
// /tmp/velm-<uid>; created 0700 when missing. Throws ESL_Exception when it exists with another
// owner, other rights or as something other than a directory.
std::string velmn_pipe_dir();
// Full path of the socket named `name` (a single path component).
std::string velmn_pipe_path(const std::string& name);

// The socket is already served by another running program of this user (another administration
// program connected to the same system): the proxy is not made and that program's is kept.
class PipeVelmN_Served_Elsewhere : public ESL_Exception {
 public:
  explicit PipeVelmN_Served_Elsewhere(const std::string& path)
      : ESL_Exception("Named pipe '%s' is served by another program", path.c_str()) {}
};

class PipeVelmN_Proxy : public VelmN_Socket_Event_Pool_Base, public ESL_Thread {
 public:
  // Client count beyond which the proxy stops accepting until one leaves.
  static constexpr std::size_t MAX_CLIENTS = 61;
  static constexpr std::uint32_t BUFFER_SIZE = 64000;

  // Throws ESL_Exception when the socket cannot be made.
  PipeVelmN_Proxy(const std::string& channel_address, const std::string& pipe_name);
  ~PipeVelmN_Proxy() override;

  void add_event(const VelmN_Pool_Id& id, std::uint32_t bits) override;
  const std::string& path() const { return path_; }
  // Connected clients (tests; read on any thread).
  std::size_t client_count();

 protected:
  void execute() override;
  void signal_stop_hook() override;

 private:
  struct Pipe_Instance;
  struct Recorded {
    std::int32_t idx, handle_id;
    std::uint32_t bits;
  };
  void accept_client();
  VelmN_socket* open_channel();
  void dispatch_events();
  // Results: 0 go on, -1 remove the instance.
  int on_client_readable(Pipe_Instance* p);
  int on_client_writable(Pipe_Instance* p);
  int on_channel_input(Pipe_Instance* p);
  int on_channel_output(Pipe_Instance* p);
  bool client_done(Pipe_Instance* p);
  bool finished(Pipe_Instance* p);
  int flush_to_client(Pipe_Instance* p);
  void fill_write_buffer(Pipe_Instance* p);
  void remove_pipe(std::size_t i);
  // The instance's place in the list (log lines), -1 when it is not there.
  int index_of(const Pipe_Instance* p) const;

  std::string channel_address_;
  std::string pipe_name_;
  std::string path_;
  int listener_ = -1;
  int control_fd_ = -1;  // eventfd: stop
  int input_fd_ = -1;    // eventfd: channel events recorded
  std::vector<std::unique_ptr<Pipe_Instance>> pipes_;
  std::mutex event_lock_;
  std::vector<Recorded> recorded_;
  std::mutex count_lock_;
  std::size_t count_ = 0;
};

// Creates the proxy (throws ESL_Exception, PipeVelmN_Served_Elsewhere when another program
// serves the socket); the caller owns it.
PipeVelmN_Proxy* pipe2velmn_proxy_create(const std::string& channel_address, const std::string& pipe_name);
// The same; a failure is logged and gives null.
PipeVelmN_Proxy* pipe2velmn_proxy_try_create(const std::string& channel_address,
                                             const std::string& pipe_name);
// Stops and destroys the proxy (null: nothing).
void pipe2velmn_proxy_close(PipeVelmN_Proxy* proxy);
