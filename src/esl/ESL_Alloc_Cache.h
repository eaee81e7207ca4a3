// Fixed-size blocks from pages of 32 blocks. Not thread-safe: the owner locks around it.
#pragma once

#include <cstddef>

#include "esl/ESL_Types.h"

class ESL_Alloc_Cache {
 public:
  // The page header (free mask and list links) takes the first HEADER_SIZE bytes; the byte
  // before each block holds its index in the page.
  enum { AC_COUNT = 32, HEADER_SIZE = 32 };

  ESL_Alloc_Cache(std::size_t block_size, std::size_t alignment);
  ~ESL_Alloc_Cache();
  ESL_Alloc_Cache(const ESL_Alloc_Cache&) = delete;
  ESL_Alloc_Cache& operator=(const ESL_Alloc_Cache&) = delete;

  void* alloc();
  void free(void* block);

  std::size_t alignment() const { return alignment_; }
  std::size_t stride() const { return stride_; }
  std::size_t page_size() const { return page_size_; }
  unsigned page_count() const { return pages_; }
  bool has_spare() const { return spare_ != nullptr; }

 private:
  struct Page_Header {
    ESL_UINT32 map_;  // bit i set: block i is free
    Page_Header* prev_;
    Page_Header* next_;
  };
  static_assert(sizeof(Page_Header) < HEADER_SIZE, "page header leaves the index byte free");

  Page_Header* new_page();
  void release_page(Page_Header* pm);

  Page_Header* free_ = nullptr;
  std::size_t header_;
  std::size_t stride_;
  std::size_t page_size_;
  unsigned pages_ = 0;
  Page_Header* spare_ = nullptr;
  std::size_t alignment_;
};
