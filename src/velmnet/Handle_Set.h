// A set of sockets, each with an interest mask, that one thread waits on as a whole and then
// walks ready entry by ready entry; other threads change interests and wake the waiter.
//
// Readiness rules (Poll_Handle_Set):
// - INPUT_MASK is reported while data can be read (or a connection accepted) and input is
//   wanted.
// - OUTPUT_MASK is reported once per arming: when a socket is added or its interests are set
//   (add, modify, modify_curr with set/clear bits) with OUTPUT_MASK among them and it can be
//   written, and by trigger_curr_output_event. A writer whose write was refused (EAGAIN) calls
//   modify (fd, OUTPUT_MASK, 0) to have output watched again. An idle socket that merely can
//   be written is never reported, so an idle set blocks in its wait.
// - ERROR_MASK is reported once, whether asked for or not, when the connection fails or the
//   peer has closed it and no unread data remain.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_Sync.h"

// Io flags: interests and readiness.
enum : std::uint32_t {
  INPUT_MASK = 1,
  OUTPUT_MASK = 2,
  ERROR_MASK = 4,
};

ESL_DEFINE_DEBUG_GROUP(win_hs);

struct pollfd;

// How long a set's waiting thread looks for readiness without sleeping after a wait that ended
// soon: under steady traffic the next event is likely that close, and sleeping and being woken
// costs more than the look.
inline constexpr int HANDLE_SET_SPIN_US = 100;

// poll(2) for a thread that waits on `fds`: when `quick` (its last wait ended within a few spin
// periods) and the process may run on four processors or more, it first polls without sleeping
// for up to spin_us; then it sleeps up to timeout_ms (-1: no limit, 0: no sleep). `quick` is set
// from how soon this wait ended.
int poll_spinning(struct pollfd* fds, std::size_t count, int timeout_ms, int spin_us, bool& quick);

class Handle_Set {
 public:
  virtual ~Handle_Set() = default;

  virtual void add(int fd, std::uint32_t mask) = 0;
  // Stops watching fd (the socket stays open).
  virtual void remove(int fd) = 0;
  virtual void clear() = 0;
  // New interests = (old | set_bits) & ~clear_bits.
  virtual void modify(int fd, std::uint32_t set_bits, std::uint32_t clear_bits) = 0;
  virtual void modify(int fd, std::uint32_t mask) = 0;
  // Adds interests to fd; true when a thread blocked in wait has to be woken to watch them.
  virtual bool add_interest(int fd, std::uint32_t bits) {
    modify(fd, bits, 0);
    return true;
  }
  // Interests of fd, 0 when fd is not in the set.
  virtual std::uint32_t io_mask(int fd) = 0;
  // Waits up to timeout ms (-1 forever). 0 after an event or a timeout, the negated error
  // number when the wait failed. Then curr_fd is the first ready socket or -1.
  virtual int wait(std::uint32_t timeout) = 0;
  // Wakes a thread blocked in wait.
  virtual void signal() = 0;
  // Moves to the next ready socket; true when there is one.
  virtual bool next() = 0;
  virtual int curr_fd() = 0;
  virtual std::uint32_t curr_events() = 0;
  virtual std::uint32_t curr_mask() = 0;
  virtual void modify_curr(std::uint32_t set_bits, std::uint32_t clear_bits) = 0;
  virtual void modify_curr(std::uint32_t mask) = 0;
};

// The set over poll, with an eventfd as its notify entry. At most 63 sockets (64 entries with
// the notify entry and removed entries not yet purged).
class Poll_Handle_Set : public Handle_Set {
 public:
  static constexpr std::size_t max_entries = 64;

  explicit Poll_Handle_Set(std::uint32_t hint = 0);
  ~Poll_Handle_Set() override;

  Poll_Handle_Set(const Poll_Handle_Set&) = delete;
  Poll_Handle_Set& operator=(const Poll_Handle_Set&) = delete;

  void add(int fd, std::uint32_t mask) override;
  void remove(int fd) override;
  void clear() override;
  void modify(int fd, std::uint32_t set_bits, std::uint32_t clear_bits) override;
  void modify(int fd, std::uint32_t mask) override;
  // A wait that runs already watching the bits, or the next wait, sees them without a signal.
  bool add_interest(int fd, std::uint32_t bits) override;
  std::uint32_t io_mask(int fd) override;
  int wait(std::uint32_t timeout) override;
  void signal() override;
  bool next() override;
  int curr_fd() override;
  std::uint32_t curr_events() override;
  std::uint32_t curr_mask() override;
  void modify_curr(std::uint32_t set_bits, std::uint32_t clear_bits) override;
  void modify_curr(std::uint32_t mask) override;

  // Makes the next wait report the current entry ready for output.
  void trigger_curr_output_event();

  // Entries held, the notify entry and removed entries not yet purged included.
  std::size_t entry_count();

 private:
  struct Entry {
    int fd;               // -1 once removed
    std::uint32_t events; // interests
    std::uint32_t ready;  // found by the last wait
    bool out_armed;       // output readiness wanted once
    bool out_forced;      // report output at the next wait
    bool peer_closed;     // the peer's end of stream was seen
    bool parked;          // not polled until its interests change
    bool error_reported;  // ERROR_MASK has been reported
    short watched;        // poll events the running wait watches
  };

  int find(int fd) const;
  void associate(Entry& e, std::uint32_t mask);
  void modify_curr_locked(std::uint32_t mask);
  void modify_curr_locked(std::uint32_t set_bits, std::uint32_t clear_bits);
  bool next_locked();
  void purge_deleted();
  std::uint32_t interpret(Entry& e, short revents);

  ESL_Critical_Section lock_;
  std::vector<Entry> set_;
  std::vector<struct pollfd> wait_array_;  // used by the waiting thread only
  int notify_fd_;
  bool polling_ = false;  // the waiting thread is in poll with its snapshot
  bool quick_ = false;    // its last wait ended soon (poll_spinning)
  std::atomic<bool> signalled_{false};  // a wake-up is on its way: further signals add nothing
  int idx_ = 0;
  int deleted_ = 0;
};

// The set the tunnel server uses; the hint reserves room for hint + 1 entries.
Handle_Set* create_handle_set(std::uint32_t hint);
