// Chunked first-in first-out byte buffers and the process-wide accounting of their memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <mutex>

class mem_chunk_list;

// One block of a list.
struct mem_chunk {
  explicit mem_chunk(std::uint32_t capacity);
  ~mem_chunk();
  mem_chunk(const mem_chunk&) = delete;
  mem_chunk& operator=(const mem_chunk&) = delete;

  std::uint32_t readable() const { return std::uint32_t(wr_ - rd_); }
  std::uint32_t free_space() const { return std::uint32_t(data_ + capacity_ - wr_); }

  mem_chunk* next_ = nullptr;
  unsigned char* data_;
  std::uint32_t capacity_;
  unsigned char* rd_;
  unsigned char* wr_;
};

// Accounting of the memory held by every chunk list of the process. Reference-counted; the one
// instance lives while at least one tunnel server does.
class mem_chunk_policy {
 public:
  mem_chunk_policy();
  virtual ~mem_chunk_policy();
  mem_chunk_policy(const mem_chunk_policy&) = delete;
  mem_chunk_policy& operator=(const mem_chunk_policy&) = delete;

  virtual void add_ref();
  virtual void release();
  // First block of a list; false refuses it.
  virtual bool reg_alloc(const mem_chunk_list* list, std::uint32_t bytes) = 0;
  virtual void reg_free(const mem_chunk_list* list, std::uint32_t bytes) = 0;
  // A further block of a list; false refuses it.
  virtual bool record_alloc(const mem_chunk_list* list, std::uint32_t bytes) = 0;
  virtual void register_list(const mem_chunk_list* list) = 0;
  virtual void unregister_list(const mem_chunk_list* list) = 0;

  // Asserts "instance_" when there is none.
  static mem_chunk_policy* instance();
  static bool exists();
  // The instance or null, without the assertion.
  static mem_chunk_policy* current();
  // The instance with a new reference, created as mem_chunk_limits when there is none.
  static mem_chunk_policy* acquire();

 private:
  static std::atomic<mem_chunk_policy*> instance_;
  static std::mutex life_lock_;
  std::atomic<std::int32_t> ref_count_{1};
};

// The policy in use: counts every block in common and admits every request. Its two limits are
// kept for the log's reader and never compared.
class mem_chunk_limits : public mem_chunk_policy {
 public:
  static constexpr std::uint64_t default_limit = 10000000;

  bool reg_alloc(const mem_chunk_list* list, std::uint32_t bytes) override;
  void reg_free(const mem_chunk_list* list, std::uint32_t bytes) override;
  bool record_alloc(const mem_chunk_list* list, std::uint32_t bytes) override;
  void register_list(const mem_chunk_list*) override {}
  void unregister_list(const mem_chunk_list*) override {}

  std::uint64_t per_list_limit();
  std::uint64_t common_limit();
  std::uint64_t common_usage();

 private:
  std::mutex lock_;
  const std::uint64_t per_list_limit_ = default_limit;
  const std::uint64_t common_limit_ = default_limit;
  std::uint64_t common_ = 0;
};

class mem_chunk_list {
 public:
  // Allocates the first block; throws Socket_Error 10057 when it is refused or fails.
  explicit mem_chunk_list(std::uint32_t chunk_size);
  ~mem_chunk_list();
  mem_chunk_list(const mem_chunk_list&) = delete;
  mem_chunk_list& operator=(const mem_chunk_list&) = delete;

  // All or nothing: count, or -1 (nothing stored) when the blocks it needs are refused.
  int append(const void* bytes, std::uint32_t count);
  // The readable bytes of the head block.
  void front(const unsigned char*& data, std::uint32_t& length) const;
  // Copies up to count bytes from the front without removing them; returns the bytes copied.
  std::uint32_t peek(void* buffer, std::uint32_t count) const;
  std::uint32_t read(void* buffer, std::uint32_t count);
  // Moves every byte held to the end of out.
  void read_all(std::string& out);
  std::uint32_t consume(std::uint32_t count);

  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t total() const { return total_; }
  std::uint32_t chunk_size() const { return chunk_size_; }
  std::size_t chunk_count() const;

 private:
  std::uint32_t take(unsigned char* out, std::uint32_t count);
  mem_chunk* head_ = nullptr;
  mem_chunk* tail_ = nullptr;
  std::uint32_t chunk_size_;
  std::uint32_t size_ = 0;
  std::uint64_t total_ = 0;
};
