#include "velmnet/VelmN_Mem_Chunk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "esl/ESL_Assert.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Errors.h"

mem_chunk::mem_chunk(std::uint32_t capacity)
    : data_(new unsigned char[capacity]), capacity_(capacity), rd_(data_), wr_(data_) {}

mem_chunk::~mem_chunk() { delete[] data_; }

// ---- policy -------------------------------------------------------------------------------------

std::atomic<mem_chunk_policy*> mem_chunk_policy::instance_{nullptr};
std::mutex mem_chunk_policy::life_lock_;

mem_chunk_policy::mem_chunk_policy() { instance_.store(this, std::memory_order_release); }

mem_chunk_policy::~mem_chunk_policy() {
  mem_chunk_policy* self = this;
  instance_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void mem_chunk_policy::add_ref() { ref_count_.fetch_add(1, std::memory_order_acq_rel); }

void mem_chunk_policy::release() {
  std::lock_guard<std::mutex> guard(life_lock_);
  std::int32_t before = ref_count_.load(std::memory_order_acquire);
  ESL_ASSERT_TEXT(before != 0, "ref_count_");
  if (before == 0) return;
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

mem_chunk_policy* mem_chunk_policy::instance() {
  mem_chunk_policy* p = instance_.load(std::memory_order_acquire);
  ESL_ASSERT_TEXT(p != nullptr, "instance_");
  return p;
}

mem_chunk_policy* mem_chunk_policy::current() { return instance_.load(std::memory_order_acquire); }

bool mem_chunk_policy::exists() { return instance_.load(std::memory_order_acquire) != nullptr; }

mem_chunk_policy* mem_chunk_policy::acquire() {
  std::lock_guard<std::mutex> guard(life_lock_);
  mem_chunk_policy* p = instance_.load(std::memory_order_acquire);
  if (p) {
    p->add_ref();
    return p;
  }
  return new mem_chunk_limits();
}

// ---- limits -------------------------------------------------------------------------------------

bool mem_chunk_limits::reg_alloc(const mem_chunk_list* list, std::uint32_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  VELMN_LOG(velmn_dbg_memchunk(), 2, "reg_alloc(0x%lx, +%u) -> %llu (common:%llu)\n",
            (unsigned long)(std::uintptr_t)list, bytes,
            (unsigned long long)(list->total() + bytes), (unsigned long long)(common_ + bytes));
  common_ += bytes;
  return true;
}

bool mem_chunk_limits::record_alloc(const mem_chunk_list* list, std::uint32_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  common_ += bytes;
  VELMN_LOG(velmn_dbg_memchunk(), 2, "record_alloc(0x%lx, +%u) -> %llu (common:%llu)\n",
            (unsigned long)(std::uintptr_t)list, bytes,
            (unsigned long long)(list->total() + bytes), (unsigned long long)common_);
  return true;
}

void mem_chunk_limits::reg_free(const mem_chunk_list* list, std::uint32_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  if (common_ < bytes) {
    VELMN_LOG(velmn_dbg_memchunk(), 0,
              "\n\n*********\n\n\n******* COMMON LIMIT RELEASE PROBLEM ******\n\n\n\n*******\n\n");
    VELMN_LOG(velmn_dbg_memchunk(), 0, "reg_free (0x%lx, -%u) -> %llu (common:%llu)\n",
              (unsigned long)(std::uintptr_t)list, bytes, (unsigned long long)list->total(),
              (unsigned long long)common_);
    common_ = 0;
  } else {
    common_ -= bytes;
  }
  VELMN_LOG(velmn_dbg_memchunk(), 2, "reg_free (0x%lx, -%u) -> %llu (common:%llu)\n",
            (unsigned long)(std::uintptr_t)list, bytes, (unsigned long long)list->total(),
            (unsigned long long)common_);
}

std::uint64_t mem_chunk_limits::per_list_limit() { return per_list_limit_; }
std::uint64_t mem_chunk_limits::common_limit() { return common_limit_; }
std::uint64_t mem_chunk_limits::common_usage() {
  std::lock_guard<std::mutex> guard(lock_);
  return common_;
}

// ---- list ---------------------------------------------------------------------------------------

mem_chunk_list::mem_chunk_list(std::uint32_t chunk_size) : chunk_size_(chunk_size) {
  mem_chunk_policy* policy = mem_chunk_policy::current();
  ESL_ASSERT_TEXT(policy != nullptr, "instance_");
  if (!policy) velmn_throw_socket_error(10057, "Declined to allocate mem_chunk(%lu)", (unsigned long)chunk_size);
  policy->register_list(this);
  if (!policy->reg_alloc(this, chunk_size)) {
    policy->unregister_list(this);
    velmn_throw_socket_error(10057, "Declined to allocate mem_chunk(%lu)", (unsigned long)chunk_size);
  }
  mem_chunk* c = new (std::nothrow) mem_chunk(chunk_size);
  if (!c) {
    policy->reg_free(this, chunk_size);
    policy->unregister_list(this);
    velmn_throw_socket_error(10057, "Failed to allocate mem_chunk(%lu)", (unsigned long)chunk_size);
  }
  total_ += chunk_size;
  head_ = tail_ = c;
}

mem_chunk_list::~mem_chunk_list() {
  mem_chunk_policy* policy = mem_chunk_policy::current();
  while (head_) {
    mem_chunk* next = head_->next_;
    total_ -= chunk_size_;
    if (policy) policy->reg_free(this, chunk_size_);
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  if (policy) policy->unregister_list(this);
}

std::size_t mem_chunk_list::chunk_count() const {
  std::size_t n = 0;
  for (mem_chunk* c = head_; c; c = c->next_) ++n;
  return n;
}

int mem_chunk_list::append(const void* bytes, std::uint32_t count) {
  if (count == 0) return 0;
  // Every block the bytes need (a full tail always gets an empty successor) is obtained first,
  // so a refused block leaves the list as it was: a frame is never queued in part.
  std::uint32_t free_now = tail_->free_space();
  std::uint64_t beyond = count >= free_now ? std::uint64_t(count) - free_now : 0;
  std::uint64_t needed = count >= free_now ? beyond / chunk_size_ + 1 : 0;
  mem_chunk* first_new = nullptr;
  mem_chunk* last_new = nullptr;
  mem_chunk_policy* policy = mem_chunk_policy::current();
  for (std::uint64_t i = 0; i < needed; ++i) {
    bool ok = policy && policy->record_alloc(this, chunk_size_);
    mem_chunk* c = ok ? new (std::nothrow) mem_chunk(chunk_size_) : nullptr;
    if (ok && !c) policy->reg_free(this, chunk_size_);
    if (!c) {
      if (ok) VELMN_LOG(velmn_dbg_memchunk(), 0, "failed to allocated next chunk.\n");
      while (first_new) {
        mem_chunk* n = first_new->next_;
        if (policy) policy->reg_free(this, chunk_size_);
        total_ -= chunk_size_;
        delete first_new;
        first_new = n;
      }
      return -1;
    }
    total_ += chunk_size_;
    if (last_new) last_new->next_ = c; else first_new = c;
    last_new = c;
  }
  ESL_ASSERT_TEXT(!tail_->next_, "!next_");
  tail_->next_ = first_new;
  const unsigned char* src = static_cast<const unsigned char*>(bytes);
  std::uint32_t remaining = count;
  while (remaining) {
    std::uint32_t n = std::min(tail_->free_space(), remaining);
    std::memcpy(tail_->wr_, src, n);
    tail_->wr_ += n;
    src += n;
    remaining -= n;
    size_ += n;
    if (tail_->free_space() == 0) tail_ = tail_->next_;
  }
  return int(count);
}

void mem_chunk_list::front(const unsigned char*& data, std::uint32_t& length) const {
  data = head_->rd_;
  length = head_->readable();
}

std::uint32_t mem_chunk_list::peek(void* buffer, std::uint32_t count) const {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::uint32_t copied = 0;
  for (const mem_chunk* c = head_; c && copied < count; c = c->next_) {
    std::uint32_t n = std::min(count - copied, c->readable());
    std::memcpy(out + copied, c->rd_, n);
    copied += n;
  }
  return copied;
}

std::uint32_t mem_chunk_list::take(unsigned char* out, std::uint32_t count) {
  std::uint32_t remaining = count;
  while (remaining && head_->readable()) {
    std::uint32_t n = std::min(remaining, head_->readable());
    if (out) {
      std::memcpy(out, head_->rd_, n);
      out += n;
    }
    head_->rd_ += n;
    size_ -= n;
    remaining -= n;
    if (head_->readable() == 0) {
      if (head_->next_) {
        mem_chunk* old = head_;
        head_ = old->next_;
        total_ -= chunk_size_;
        if (mem_chunk_policy* policy = mem_chunk_policy::current()) policy->reg_free(this, chunk_size_);
        delete old;
      } else {
        head_->rd_ = head_->wr_ = head_->data_;
      }
    }
  }
  return count - remaining;
}

std::uint32_t mem_chunk_list::read(void* buffer, std::uint32_t count) {
  return take(static_cast<unsigned char*>(buffer), count);
}

void mem_chunk_list::read_all(std::string& out) {
  while (!empty()) {
    char block[4096];
    const std::uint32_t n = read(block, sizeof block);
    if (n == 0) break;
    out.append(block, n);
  }
}

std::uint32_t mem_chunk_list::consume(std::uint32_t count) { return take(nullptr, count); }
