// Leader/follower thread pool.
#include "esl/ESL_LF_Pool.h"

#include "esl/ESL_Assert.h"

ESL_LF_Worker_Thread::ESL_LF_Worker_Thread(ESL_LF_Thread_Pool_Manager* pool, unsigned index)
    : ESL_Thread("lftp_worker", 0, 0), pool_(pool), index_(index) {}

void ESL_LF_Worker_Thread::execute() { pool_->follow(this); }

ESL_LF_Thread_Pool_Manager::ESL_LF_Thread_Pool_Manager(unsigned thread_count) {
  ESL_ASSERT_TEXT(thread_count, "thread_count");
  workers_.reserve(thread_count);
  try {
    for (unsigned i = 0; i < thread_count; ++i) workers_.push_back(new ESL_LF_Worker_Thread(this, i));
  } catch (...) {
    for (ESL_LF_Worker_Thread* w : workers_) delete w;  // never started: they end at once
    workers_.clear();
    throw;
  }
}

ESL_LF_Thread_Pool_Manager::~ESL_LF_Thread_Pool_Manager() {
  for (ESL_LF_Worker_Thread* w : workers_) delete w;
  workers_.clear();
}

unsigned ESL_LF_Thread_Pool_Manager::start() {
  for (ESL_LF_Worker_Thread* w : workers_) w->start();
  return static_cast<unsigned>(workers_.size());
}

void ESL_LF_Thread_Pool_Manager::stop() {
  stop_.exchange(1, std::memory_order_acq_rel);
  wake_leader();
  {
    ESL_Guard guard(condition_);
    for (ESL_LF_Worker_Thread* w : workers_) w->request_stop();
    condition_.broadcast();
  }
  for (ESL_LF_Worker_Thread* w : workers_) w->wait();
  for (ESL_LF_Worker_Thread* w : workers_) delete w;
  workers_.clear();
}

void ESL_LF_Thread_Pool_Manager::follow(ESL_LF_Worker_Thread* worker) {
  condition_.acquire();
  for (;;) {
    while (leader_active_ == 1 && !worker->stop_requested()) condition_.wait();
    if (worker->stop_requested()) break;
    leader_active_ = 1;
    condition_.release();
    const std::int32_t result = handle_events(worker->index());
    condition_.acquire();
    if (result < 0) break;
  }
  condition_.release();
}

void ESL_LF_Thread_Pool_Manager::promote_new_leader() {
  ESL_Guard guard(condition_);
  leader_active_ = 0;
  condition_.signal();
}
