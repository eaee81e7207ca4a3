// Leader/follower thread pool.
//
// A fixed set of worker threads take turns: at most one, the leader, waits for and picks up
// events in handle_events(); the others sleep on the pool's condition. A leader that has
// taken work calls promote_new_leader() and then does the work.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread.h"

class ESL_LF_Thread_Pool_Manager;

class ESL_LF_Worker_Thread : public ESL_Thread {
 public:
  ESL_LF_Worker_Thread(ESL_LF_Thread_Pool_Manager* pool, unsigned index);
  unsigned index() const { return index_; }

 protected:
  void execute() override;

 private:
  ESL_LF_Thread_Pool_Manager* pool_;
  unsigned index_;
};

class ESL_LF_Thread_Pool_Manager {
 public:
  // Creates `thread_count` suspended workers.
  explicit ESL_LF_Thread_Pool_Manager(unsigned thread_count);
  // stop() must have run once the workers were started.
  virtual ~ESL_LF_Thread_Pool_Manager();

  ESL_LF_Thread_Pool_Manager(const ESL_LF_Thread_Pool_Manager&) = delete;
  ESL_LF_Thread_Pool_Manager& operator=(const ESL_LF_Thread_Pool_Manager&) = delete;

  // Starts every worker; returns their number. Call it last in the derived constructor.
  unsigned start();
  // Sets the stop flag, wakes the leader, stops and waits for every worker, deletes them.
  void stop();
  // Body of every worker thread.
  void follow(ESL_LF_Worker_Thread* worker);
  // From inside handle_events(), once the leader has taken work.
  void promote_new_leader();
  bool stop_requested() const { return stop_.load(std::memory_order_acquire) != 0; }

  unsigned worker_count() const { return static_cast<unsigned>(workers_.size()); }

 protected:
  // Runs without the pool lock. Negative ends the calling worker; otherwise call
  // promote_new_leader() exactly once, do the work and return 0 or more.
  virtual std::int32_t handle_events(unsigned worker_index) = 0;
  // Wakes a leader blocked in the derived class's own wait.
  virtual void wake_leader() {}

 private:
  ESL_Condition condition_;
  std::int32_t leader_active_ = 0;
  std::vector<ESL_LF_Worker_Thread*> workers_;
  std::atomic<std::int32_t> stop_{0};
};
