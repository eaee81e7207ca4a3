// The error family, its throw routines and log lines, and the allocator pair.
#include <gtest/gtest.h>

#include "XrpcTestSupport.h"

using namespace xrpc_test;

TEST(XrpcErrors, KindWhereAndStatusOfEachThrowRoutine) {
  // log is matched as a part of the output. The communication entry stops after the code, so the
  // rest of that line is left unchecked.
  struct Case {
    const char* name;
    void (*thrower)();
    const char* kind;
    const char* where;
    const char* log;
  };
  std::vector<Case> cases = {
      {"oom", [] { throw_out_of_memory("w1", 12); }, "out_of_memory", "w1", "throw_out_of_memory(w1, 12)\n"},
      {"comm", [] { throw_comm_error("w2", 104); }, "communication_error", "w2", "throw_comm_error(w2, 104, "},
      {"union", [] { throw_invalid_union("w3", -5); }, "invalid_union", "w3", "throw_invalid_union(w3, -5)\n"},
      {"size", [] { throw_invalid_size("w4", 17, 16); }, "invalid_size", "w4", "throw_invalid_size(w4, 17/16)\n"},
      {"under", [] { throw_stream_underflow("w5", 4, 2); }, "no_more_data", "w5",
       "throw_stream_underflow(w5): 4/2\n"},
      {"over", [] { throw_stream_overflow("w6", 4, 0); }, "stream overflow", "w6", "throw_stream_overflow(w6): 4/0\n"},
      {"logical", [] { throw_logical_error("w7", "bad"); }, "logical_error", "w7", "throw_logical_error(w7: bad)\n"},
      {"internal", [] { throw_internal_error("w8", "oops"); }, "internal_error", "w8",
       "throw_internal_error(w8: oops)\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    try {
      c.thrower();
      FAIL() << "no exception";
    } catch (const XRPC_Error& e) {
      EXPECT_STREQ(c.kind, e.what());
      EXPECT_STREQ(c.where, e.where());
    }
    EXPECT_EQ(1, log_count(c.log)) << log();
    // Counting the prefix as well proves that the routine logged one line in all, not just one
    // matching line.
    EXPECT_EQ(1, log_count("[xrpc] ")) << log();
  }
}

TEST(XrpcErrors, ClassesAreCatchableByFamily) {
  EXPECT_THROW(throw_comm_error("w", 1), XRPC_Communication_Error);
  // The specific kind is thrown, but callers can catch the family class. Running out of memory is
  // caught below both by its own class and by ESL_Exception.
  EXPECT_THROW(throw_invalid_size("w", 1, 0), XRPC_XDR_Error);
  EXPECT_THROW(throw_logical_error("w", "t"), XRPC_Logical_Error);
  EXPECT_THROW(throw_internal_error("w", "t"), XRPC_Internal_Error);
  EXPECT_THROW(throw_out_of_memory("w", 1), XRPC_Out_Of_Memory);
  EXPECT_THROW(throw_out_of_memory("w", 1), ESL_Exception);
  try {
    // what() names the kind and where() the first argument; the message text is in neither of
    // them.
    throw_selector_error("sel", "XRPC reply error: Invalid hash", 4);
  } catch (const XRPC_Selector_Error& e) {
    EXPECT_EQ(4, e.status());
    EXPECT_STREQ("selector_error", e.what());
    EXPECT_STREQ("sel", e.where());
  }
}

TEST(XrpcErrors, NegativeCommCodeIsLoggedUnsignedAtLevelTwo) {
  // Set explicitly so that the outcome does not hang on the tests that ran before.
  set_xrpc_level(1);
  clear_log();
  // The code is printed without its sign, so the search is for 10057. At level 1 the exception is
  // still thrown and only the log line is missing.
  EXPECT_THROW(throw_comm_error("w", -10057), XRPC_Communication_Error);
  EXPECT_EQ(0, log_count("throw_comm_error(w, 10057, "));  // level 2 is above the default maximum
  set_xrpc_level(2);
  clear_log();
  EXPECT_THROW(throw_comm_error("w", -10057), XRPC_Communication_Error);
  EXPECT_EQ(1, log_count("throw_comm_error(w, 10057, "));
  // The level is shared by the whole process and must go back for the tests that follow.
  set_xrpc_level(1);
}

TEST(XrpcAlloc, StrdupAllocAndFree) {
  // Null stays null, while an empty text becomes a real one-byte block that has to be freed.
  EXPECT_EQ(nullptr, XRPC_Strdup(nullptr));
  char* e = XRPC_Strdup("");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0, e[0]);
  XRPC_Free(e);
  char* t = XRPC_Strdup("text");
  EXPECT_STREQ("text", t);
  XRPC_Free(t);
  XRPC_Free(nullptr);
  // Even a request for zero bytes gives a non-null pointer, so null can be kept for failure.
  void* z = XRPC_Alloc(0);
  EXPECT_NE(nullptr, z);
  XRPC_Free(z);
}
