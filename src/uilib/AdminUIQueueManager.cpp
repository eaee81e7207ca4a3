/*
 * Holds log event records in arrival order; the queue owns what push took, and a popped record is
 * the caller's to free.
 */
#include "uilib/AdminUIQueueManager.h"

#include "IPC_AdminUI.h"
#include "esl/ESL_Singleton.h"

AdminUIQueueManager* AdminUIQueueManager::instance() {
  return ESL_Singleton<AdminUIQueueManager>::instance();
}

AdminUIQueueManager::~AdminUIQueueManager() { clear(); }

bool AdminUIQueueManager::accept(std::int32_t event_id) {
  // Ids must rise strictly: after 7, another 7 or a late 5 is refused.
  if (event_id <= last_id_) return false;
  last_id_ = event_id;
  return true;
}

bool AdminUIQueueManager::push(IPC_AdminUI::LogEventRecordUI* record) {
  if (queue_.size() >= kCapacity) return false;
  queue_.push_back(record);
  return true;
}

IPC_AdminUI::LogEventRecordUI* AdminUIQueueManager::pop() {
  if (queue_.empty()) return nullptr;
  IPC_AdminUI::LogEventRecordUI* r = queue_.front();
  queue_.pop_front();
  return r;
}

void AdminUIQueueManager::clear() {
  while (!queue_.empty()) IPC_AdminUI::LogEventRecordUI_Free_Clone(pop());
}
