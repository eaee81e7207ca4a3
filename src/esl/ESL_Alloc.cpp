/*
 * Wraps malloc and free: a failed request is retried only while a string manager is active, and a
 * final failure prints the size and the stack before it throws.
 */
#include "esl/ESL_Alloc.h"

#include <cstdlib>

#include "esl/ESL_Assert.h"
#include "esl/ESL_String.h"

void* ESL_Malloc_Allocator::allocate(std::size_t size) {
  if (void* p = std::malloc(size)) return p;
  if (ESL_String_Manager::active()) {
    ESL_String_Manager::flush();
    if (void* p = std::malloc(size)) return p;
  }
  ESL_debug_print("ESL_Malloc_Allocator, allocation of %zu bytes failed\n", size);
  ESL_dump_stack();
  throw ESL_Out_Of_Memory();
}

void ESL_Malloc_Allocator::deallocate(void* p) { std::free(p); }
