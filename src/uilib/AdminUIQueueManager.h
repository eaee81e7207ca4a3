// The process-wide queue of system log events announced to the host.
#pragma once

#include <cstdint>
#include <deque>

#include "esl/ESL_Sync.h"

namespace IPC_AdminUI {
struct LogEventRecordUI;
}

class AdminUIQueueManager {
 public:
  static constexpr std::size_t kCapacity = 1024;

  static AdminUIQueueManager* instance();
  virtual ~AdminUIQueueManager();

  ESL_Critical_Section& lock() { return lock_; }

  // The callers hold lock().
  bool accept(std::int32_t event_id);  // true (and remembered) when above the last id seen
  bool push(IPC_AdminUI::LogEventRecordUI* record);  // false when full; the caller keeps it
  IPC_AdminUI::LogEventRecordUI* pop();              // the oldest, or null
  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  void clear();
  std::int32_t last_id() const { return last_id_; }
  void set_last_id(std::int32_t id) { last_id_ = id; }

 private:
  ESL_Critical_Section lock_;
  std::deque<IPC_AdminUI::LogEventRecordUI*> queue_;
  std::int32_t last_id_ = 0;
};
