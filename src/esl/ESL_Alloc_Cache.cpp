/*
 * Hands out fixed-size blocks from pages that each carry a 32-bit mask of free blocks. Pages with
 * a free block hang on the list at free_. Full pages are on no list and are found again through
 * the index byte before the block being freed. One wholly free page is kept aside in spare_, so
 * that taking and returning a single block over and over does not go to the heap each time.
 */
#include "esl/ESL_Alloc_Cache.h"

#include <cstring>

#include "esl/ESL_Alloc.h"
#include "esl/ESL_Assert.h"

namespace {

// Rounds up to a power of two, at most 16: 0 gives 1, 5 gives 8, 40 gives 16.
std::size_t effective_alignment(std::size_t a) {
  if (a > 15) return 16;
  std::size_t p = 1;
  while (p < a) p <<= 1;
  return p;
}

constexpr ESL_UINT32 ALL_FREE = 0xFFFFFFFFu;

}  // namespace

ESL_Alloc_Cache::ESL_Alloc_Cache(std::size_t block_size, std::size_t alignment)
    : header_(HEADER_SIZE), alignment_(effective_alignment(alignment)) {
  // Takes the next multiple of the alignment strictly above block_size, which leaves at least one
  // byte for the following block's index: 24 bytes aligned to 8 give a stride of 32.
  stride_ = (block_size + alignment_) & ~(alignment_ - 1);
  page_size_ = header_ + AC_COUNT * stride_;
}

ESL_Alloc_Cache::~ESL_Alloc_Cache() {
  if (spare_) release_page(spare_);
  spare_ = nullptr;
  if (pages_) {
    ESL_debug_print("ESL_Alloc_Cache - %u block(s) of %u bytes leaked\n", pages_,
                    static_cast<unsigned>(page_size_));
  }
}

ESL_Alloc_Cache::Page_Header* ESL_Alloc_Cache::new_page() {
  char* page = static_cast<char*>(ESL_Malloc_Allocator::allocate(page_size_));
  ++pages_;
  for (unsigned i = 0; i < AC_COUNT; ++i) page[header_ + i * stride_ - 1] = static_cast<char>(i);
  return reinterpret_cast<Page_Header*>(page);
}

void ESL_Alloc_Cache::release_page(Page_Header* pm) {
  ESL_Malloc_Allocator::deallocate(pm);
  --pages_;
}

void* ESL_Alloc_Cache::alloc() {
  if (!free_) {
    Page_Header* pm = spare_;
    if (pm) {
      spare_ = nullptr;
    } else {
      pm = new_page();  // may throw; nothing changed then
    }
    pm->map_ = ALL_FREE;
    pm->prev_ = pm->next_ = nullptr;
    free_ = pm;
  }
  Page_Header* pm = free_;
  const int idx = pm->map_ ? __builtin_ctz(pm->map_) : -1;
  ESL_ASSERT(idx >= 0);
  if (idx < 0) return nullptr;
  pm->map_ &= ~(1u << idx);
  // A page that has just become full leaves the list. It is the head, so only the next page's
  // prev_ needs a change.
  if (pm->map_ == 0) {
    free_ = pm->next_;
    if (free_) free_->prev_ = nullptr;
    pm->prev_ = pm->next_ = nullptr;
  }
  return reinterpret_cast<char*>(pm) + header_ + idx * stride_;
}

void ESL_Alloc_Cache::free(void* block) {
  if (!block) return;
  char* b = static_cast<char*>(block);
  const unsigned idx = static_cast<unsigned char>(b[-1]);
  ESL_ASSERT(idx < AC_COUNT);
  if (idx >= AC_COUNT) return;
  Page_Header* pm = reinterpret_cast<Page_Header*>(b - idx * stride_ - header_);
  ESL_ASSERT((pm->map_ & (1U << idx)) == 0);
  if (pm->map_ & (1U << idx)) return;
  // A mask of 0 means the page was full and on no list, so it is linked in before its bit is set.
  if (pm->map_ == 0) {
    pm->prev_ = nullptr;
    pm->next_ = free_;
    if (free_) free_->prev_ = pm;
    free_ = pm;
  }
  pm->map_ |= 1u << idx;
  if (pm->map_ == ALL_FREE) {
    if (pm->prev_) {
      pm->prev_->next_ = pm->next_;
    } else {
      ESL_ASSERT(free_ == pm);
      free_ = pm->next_;
    }
    if (pm->next_) pm->next_->prev_ = pm->prev_;
    pm->prev_ = pm->next_ = nullptr;
    if (spare_) {
      release_page(pm);
    } else {
      spare_ = pm;
    }
  }
}
