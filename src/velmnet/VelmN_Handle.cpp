#include "velmnet/VelmN_Handle.h"

#include "esl/ESL_Assert.h"

VelmN_handle::VelmN_handle(Type type)
    : type_(type), id_(VelmN_Handle_ID_Factory::instance().next_id()) {}

VelmN_handle::~VelmN_handle() { VelmN_Handle_ID_Factory::instance().release_id(id_); }

void VelmN_handle::add_ref() { ref_count_.fetch_add(1, std::memory_order_acq_rel); }

void VelmN_handle::release() {
  std::int32_t c = ref_count_.load(std::memory_order_acquire);
  ESL_ASSERT_TEXT(c != 0, "ref_count_");
  if (c == 0) return;
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

VelmN_Handle_ID_Factory& VelmN_Handle_ID_Factory::instance() {
  static VelmN_Handle_ID_Factory f;
  return f;
}

std::int32_t VelmN_Handle_ID_Factory::next_id() {
  std::lock_guard<std::mutex> guard(lock_);
  for (;;) {
    last_ = last_ == INT32_MAX ? 0 : last_ + 1;
    if (ids_.find(last_) == ids_.end()) break;
  }
  ids_.insert(last_);
  return last_;
}

void VelmN_Handle_ID_Factory::release_id(std::int32_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  ids_.erase(id);
}

std::size_t VelmN_Handle_ID_Factory::in_use() {
  std::lock_guard<std::mutex> guard(lock_);
  return ids_.size();
}

void VelmN_Handle_ID_Factory::set_last(std::int32_t last) {
  std::lock_guard<std::mutex> guard(lock_);
  last_ = last;
}
