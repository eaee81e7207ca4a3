#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Alloc_Cache.h"

namespace {
class AllocCacheTest : public Esl_Test {};
}  // namespace

TEST_F(AllocCacheTest, GeometryFollowsSizeAndAlignment) {
  struct Case {
    std::size_t size, align, used_align, stride;
  };
  for (const Case& c : {Case{12, 4, 4, 16}, Case{12, 3, 4, 16}, Case{12, 32, 16, 16},
                        Case{24, 8, 8, 32}, Case{1, 0, 1, 2}, Case{16, 16, 16, 32}}) {
    ESL_Alloc_Cache cache(c.size, c.align);
    EXPECT_EQ(cache.alignment(), c.used_align) << c.size << "/" << c.align;
    EXPECT_EQ(cache.stride(), c.stride) << c.size << "/" << c.align;
    EXPECT_EQ(cache.page_size(), ESL_Alloc_Cache::HEADER_SIZE + 32 * c.stride);
  }
}

TEST_F(AllocCacheTest, PagesFillAndSpareIsKept) {
  ESL_Alloc_Cache cache(12, 4);
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (int i = 0; i < 32; ++i) {
    void* b = cache.alloc();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 4, 0u);
    std::memset(b, 0xAB, 12);  // the whole block is usable
    blocks.push_back(b);
    distinct.insert(b);
  }
  EXPECT_EQ(distinct.size(), 32u);
  EXPECT_EQ(cache.page_count(), 1u);
  blocks.push_back(cache.alloc());
  EXPECT_EQ(cache.page_count(), 2u);

  // Free the first page completely: it becomes the spare.
  for (int i = 0; i < 32; ++i) cache.free(blocks[i]);
  EXPECT_TRUE(cache.has_spare());
  EXPECT_EQ(cache.page_count(), 2u);
  // Free the second page: the spare exists, so this page goes back to the heap.
  cache.free(blocks[32]);
  EXPECT_EQ(cache.page_count(), 1u);
  // The next allocation reuses the spare.
  void* again = cache.alloc();
  EXPECT_FALSE(cache.has_spare());
  EXPECT_EQ(cache.page_count(), 1u);
  cache.free(again);
}

TEST_F(AllocCacheTest, ReusesFreedBlocksFromPartlyUsedPages) {
  ESL_Alloc_Cache cache(40, 8);
  std::vector<void*> blocks;
  for (int i = 0; i < 70; ++i) blocks.push_back(cache.alloc());
  EXPECT_EQ(cache.page_count(), 3u);
  cache.free(blocks[5]);  // page 1 was full: back in the list
  EXPECT_EQ(cache.alloc(), blocks[5]);
  for (void* b : blocks) cache.free(b);
  EXPECT_EQ(cache.page_count(), 1u);
  EXPECT_TRUE(cache.has_spare());
}

TEST_F(AllocCacheTest, DoubleFreeIsReported) {
  expect_reports_ = true;
  ESL_Alloc_Cache cache(12, 4);
  void* a = cache.alloc();
  void* b = cache.alloc();
  cache.free(a);
  cache.free(a);
  EXPECT_TRUE(asserts_.saw("(pm->map_ & (1U << idx)) == 0"));
  cache.free(b);
}

TEST_F(AllocCacheTest, LeakedPagesAreReportedAtDestruction) {
  velm::platform::Debug_Output_Capture out;
  void* kept;
  std::size_t page_size;
  {
    ESL_Alloc_Cache cache(12, 4);
    page_size = cache.page_size();
    kept = cache.alloc();
  }
  EXPECT_TRUE(out.contains("ESL_Alloc_Cache - 1 block(s) of " + std::to_string(page_size) +
                           " bytes leaked\n"));
  // The page is deliberately not freed: give it back here (it starts HEADER_SIZE bytes before).
  std::free(static_cast<char*>(kept) - ESL_Alloc_Cache::HEADER_SIZE);
}
