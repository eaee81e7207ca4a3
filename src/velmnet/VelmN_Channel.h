// Channel ends and the channel context of a tunnel channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmnet/VelmN_Mem_Chunk.h"

class VelmN_handle;
class VelmN_tunnel;

enum t_buffering_rule : std::int32_t {
  BR_UNDEFINED = 0,
  BR_NO_BUFFER = 1,
  BR_BUFFER = 2,
  BR_BUFFER_OR_DISCONNECT = 3,
};

// "undefined", "no-buffer", "buffer", "buffer_or_disconnect".
const char* velmn_rule_text(std::int32_t rule);
// The rule named by text, or BR_UNDEFINED.
t_buffering_rule velmn_rule_from_text(const std::string& text);

inline constexpr std::uint32_t VELMN_WINDOW = 32768;
inline constexpr std::uint32_t VELMN_CHANNEL_CHUNK = 4256;

// Everything that can stand at one end of a channel.
class VelmN_endpoint {
 public:
  virtual ~VelmN_endpoint() = default;
  virtual void hold_input() = 0;
  virtual void unhold_input() = 0;
  virtual int deliver(std::uint32_t channel, const void* data, std::uint32_t length) = 0;
  virtual void window(std::uint32_t channel, std::uint32_t bytes) = 0;
  virtual void unlink(std::uint32_t channel) = 0;
  virtual VelmN_handle* cast_VelmN_handle() = 0;

  const std::string& name() const { return name_; }
  void set_name(const std::string& n) { name_ = n; }

 protected:
  std::string name_;
};

struct channel_info {
  std::int32_t status = 0;
  std::uint32_t remote_id = 0;
  VelmN_tunnel* tunnel_ = nullptr;
};

class VelmN_ctx;

class VelmN_local : public VelmN_endpoint {
 public:
  virtual bool get_info(channel_info& out) = 0;
  // deliver without waking the end's user yet; wake_reader follows before the tunnel's lock
  // is released (an end without a waiting user delivers as usual).
  virtual int deliver_quietly(std::uint32_t channel, const void* data, std::uint32_t length) {
    return deliver(channel, data, length);
  }
  virtual void wake_reader() {}
  // unhold_input without waking the end's waiting senders yet; true when a wake-up is due, which
  // wake_senders gives once the tunnel's lock is released (a woken sender needs that lock).
  virtual bool unhold_input_quietly() {
    unhold_input();
    return false;
  }
  virtual void wake_senders() {}
  // The end's user no longer waits: data arrived (or, when sending, the end may send), or the
  // end is gone. Called with the tunnel's lock held.
  virtual bool wait_over(bool /*sending*/) { return true; }
  // A thread is blocked waiting on this end. Called with the tunnel's lock held.
  virtual bool user_waits() { return false; }
  VelmN_ctx* channel_ctx() const { return channel_ctx_; }

 protected:
  VelmN_ctx* channel_ctx_ = nullptr;
};

// One channel of a tunnel, owned by the tunnel's channel map.
class VelmN_ctx {
 public:
  enum Status : std::int32_t { opening = 0, open = 1, closed = 2 };

  VelmN_ctx(VelmN_tunnel* tunnel, std::uint32_t id, const std::string& addressee,
            t_buffering_rule rule);

  std::int32_t status = opening;
  std::uint32_t id;
  std::int32_t local_window_size = VELMN_WINDOW;
  std::int32_t local_window = VELMN_WINDOW;
  std::int32_t max_packet = 4128;
  std::uint32_t remote_id = 0xFFFFFFFFu;
  std::uint32_t remote_window = 0;
  std::uint32_t remote_max_packet = 0;
  std::string addressee;
  mem_chunk_list down;
  std::unique_ptr<mem_chunk_list> up;
  t_buffering_rule rule;
  VelmN_local* local_ = nullptr;
  VelmN_tunnel* tunnel_;
  std::uint32_t down_total = 0;
  std::uint32_t up_total = 0;
};
