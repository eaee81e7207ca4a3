// Heap front end: the C heap with one retry after emptying the string cache.
#pragma once

#include <cstddef>

class ESL_Malloc_Allocator {
 public:
  // Never returns null: throws ESL_Out_Of_Memory when memory stays exhausted.
  static void* allocate(std::size_t size);
  // Null is ignored.
  static void deallocate(void* p);
};
