// The dispatcher: module registration, every reply status, servants, one-way calls, and
// client and server together over an in-memory socket pair.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "XrpcTestSupport.h"
#include "platform/Platform.h"

using namespace xrpc_test;

namespace {

constexpr std::int32_t kModule = 7;
constexpr xrpc_uint32_t kHash = 0x12345678;

std::atomic<int> g_servants_created{0};
std::atomic<int> g_servants_released{0};
std::atomic<int> g_oneway_calls{0};
std::atomic<int> g_last_oneway{0};

class Test_Servant : public XRPC_Interface {
 public:
  Test_Servant() { ++g_servants_created; }
  void release() override {
    ++g_servants_released;
    delete this;
  }
  // Echo: every field returned, the int incremented.
  void echo(const t_all& in, t_all& out) {
    out = in;
    out.i = in.i + 1;
  }
  int calls = 0;
};

XRPC_Interface* test_factory(XRPC_Server_Context*) { return new Test_Servant; }
XRPC_Interface* null_factory(XRPC_Server_Context*) { return nullptr; }

// Member 1: two-way echo of t_all.
void stub_echo(XRPC_Server_Context* ctx, XRPC_Interface* servant) {
  t_all in, out;
  std::memset(&in, 0, sizeof in);
  std::memset(&out, 0, sizeof out);
  ctx->decode_args(&in, xdr_t_all);
  static_cast<Test_Servant*>(servant)->echo(in, out);
  ++static_cast<Test_Servant*>(servant)->calls;
  try {
    ctx->send_result(&out, xdr_t_all);
  } catch (...) {
    XDR_Free(&in, xdr_t_all);
    throw;
  }
  XDR_Free(&in, xdr_t_all);  // out shares in's owned data
}

// Member 2: one-way, an int argument.
void stub_note(XRPC_Server_Context* ctx, XRPC_Interface*) {
  xrpc_int32_t v = 0;
  ctx->decode_args(&v, xdr_int);
  g_last_oneway = v;
  ++g_oneway_calls;
}

// Member 3: a string<4> argument, result void.
void stub_short_text(XRPC_Server_Context* ctx, XRPC_Interface*) {
  char* s = nullptr;
  try {
    ctx->decode_args(&s, [](XDR_Stream* x, void* v) { x->XDR_string(static_cast<char**>(v), 4); });
  } catch (...) {
    XRPC_Free(s);
    throw;
  }
  XRPC_Free(s);
  ctx->send_result(nullptr, xdr_void);
}

// Member 10: fails after the reply began (a result that cannot be encoded).
void stub_bad_result(XRPC_Server_Context* ctx, XRPC_Interface*) {
  std::string big(40, 'x');
  char* p = big.data();
  ctx->send_result(&p, [](XDR_Stream* x, void* v) { x->XDR_string(static_cast<char**>(v), 4); });
}

const XRPC_Member_Def members[] = {
    {nullptr, 0, nullptr},
    {stub_echo, 0, "Echo"},
    {stub_note, XRPC_MEMBER_ONEWAY, "Note"},
    {stub_short_text, 0, "ShortText"},
    {nullptr, 0, nullptr}, {nullptr, 0, nullptr}, {nullptr, 0, nullptr}, {nullptr, 0, nullptr},
    {nullptr, 0, nullptr}, {nullptr, 0, nullptr},
    {stub_bad_result, 0, "BadResult"},
};
const XRPC_Member_Def null_members[] = {{nullptr, 0, nullptr}, {stub_note, 0, "Note"}};

const XRPC_Interface_Def interfaces[] = {
    {0, nullptr, nullptr, 0, nullptr},
    {11, test_factory, members, kHash, "Test_IF"},
    {2, null_factory, null_members, 0x55, "Null_IF"},
};
const XRPC_Module_Def module_def = {XRPC_MODULE_DEF_MAGIC, kModule, 3, interfaces, "IPC_Test"};

const XRPC_Interface_Def other_interfaces[] = {
    {0, nullptr, nullptr, 0, nullptr},
    {2, test_factory, null_members, 1, "Other_IF"},
};
const XRPC_Module_Def module_zero = {XRPC_MODULE_DEF_MAGIC, 0, 2, other_interfaces, "IPC_Zero"};
const XRPC_Module_Def module_253 = {XRPC_MODULE_DEF_MAGIC, 253, 2, other_interfaces, "IPC_253"};

xrpc_uint32_t cid(xrpc_uint32_t module, xrpc_uint32_t iface, xrpc_uint32_t member, bool oneway = false) {
  return xrpc_call_id(module, iface, oneway ? 1 : 0, member);
}

// Runs one raw request record through a fresh-enough dispatcher and returns what it wrote.
Bytes run_raw(XRPC_Server_Dispatcher& d, const Bytes& request_record) {
  Script_Socket sock(request_record);
  XRPC_TCP_Stream s(&sock);
  d.dispatch(&s);
  return sock.output;
}

Bytes hashed(xrpc_uint32_t xid, xrpc_uint32_t call_id, xrpc_uint32_t hash, const Bytes& args = {}) {
  return record(cat(words({xid, REQUEST_WITH_HASH, call_id, hash}), args));
}

}  // namespace

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_servants_created = 0;
    g_servants_released = 0;
    g_oneway_calls = 0;
  }
};

TEST_F(DispatcherTest, StatusRepliesForBadCallIds) {
  XRPC_Server_Dispatcher d(&module_zero);
  d.register_module(&module_253);
  d.register_module(&module_def);
  struct Case {
    const char* name;
    Bytes request;
    xrpc_int32_t status;  // -1: no reply at all
  };
  std::vector<Case> cases = {
      {"module 5 not registered", hashed(1, cid(5, 1, 1), 1), INVALID_MODULE},
      {"module 5 one-way", hashed(2, cid(5, 1, 1, true), 1), -1},
      {"module beyond table", hashed(3, cid(254, 1, 1), 1), INVALID_MODULE},
      {"interface 0", hashed(4, cid(kModule, 0, 1), kHash), INVALID_INTERFACE},
      {"interface beyond count", hashed(5, cid(kModule, 9, 1), kHash), INVALID_INTERFACE},
      {"wrong hash", hashed(6, cid(kModule, 1, 1), kHash + 1), INVALID_HASH},
      {"member 5 of 1..10", hashed(7, cid(kModule, 1, 5), kHash), INVALID_MEMBER},
      {"member beyond count", hashed(8, cid(kModule, 1, 200), kHash), INVALID_MEMBER},
      {"member beyond count one-way", hashed(9, cid(kModule, 1, 200, true), kHash), -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = run_raw(d, c.request);
    if (c.status < 0) {
      EXPECT_TRUE(out.empty());
    } else {
      xrpc_uint32_t xid = be32_at(c.request, 4);
      EXPECT_EQ(record(words({xid, REPLY, xrpc_uint32_t(c.status)})), out);
    }
  }
  EXPECT_EQ(0, g_servants_created.load());  // none for refused calls, not even for a bad hash
}

TEST_F(DispatcherTest, PlainRequestSkipsTheHashCheck) {
  XRPC_Server_Dispatcher d(&module_def);
  Bytes out = run_raw(d, record(words({1, REQUEST, cid(kModule, 1, 2, true), 5})));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(1, g_oneway_calls.load());
  EXPECT_EQ(5, g_last_oneway.load());
  // With a timestamp, the delay is reported.
  std::uint32_t delay = 0xFFFFFFFF;
  Script_Socket sock(record(words({2, REQUEST_WITH_TS, cid(kModule, 1, 2, true), 0, velm::platform::tick_count(), 6})));
  XRPC_TCP_Stream s(&sock);
  d.dispatch(&s, &delay);
  EXPECT_LT(delay, 60000u);
  EXPECT_EQ(6, g_last_oneway.load());
}

TEST_F(DispatcherTest, ServantCreatedOnceReusedAndReleasedWithTheDispatcher) {
  {
    XRPC_Server_Dispatcher d(&module_def);
    clear_log();
    set_xrpc_level(2);
    run_raw(d, hashed(1, cid(kModule, 1, 2, true), kHash, words({1})));
    run_raw(d, hashed(2, cid(kModule, 1, 2, true), kHash, words({2})));
    set_xrpc_level(1);
    EXPECT_EQ(1, g_servants_created.load());
    EXPECT_EQ(1, log_count("created for mod_id = 7, if_id = 1 (IPC_Test::Test_IF)\n")) << log();
    EXPECT_EQ(2, log_count("IPC_Test::Test_IF::Note()\n"));
    EXPECT_EQ(0, g_servants_released.load());
  }
  EXPECT_EQ(1, g_servants_released.load());
}

TEST_F(DispatcherTest, ArgumentsThatDoNotDecodeGetGarbageArg) {
  XRPC_Server_Dispatcher d(&module_def);
  // string<4> given 5 characters: invalid_size before the reply.
  Bytes out = run_raw(d, hashed(3, cid(kModule, 1, 3), kHash, cat(words({5}), Bytes(8, 'a'))));
  EXPECT_EQ(record(words({3, REPLY, GARBAGE_ARG})), out);
  // A length beyond what the last fragment holds: no_more_data, not a read into the next record.
  out = run_raw(d, hashed(4, cid(kModule, 1, 3), kHash, cat(words({4}), Bytes{'a', 'b'})));
  EXPECT_EQ(record(words({4, REPLY, GARBAGE_ARG})), out);
  // A valid request afterwards still works.
  out = run_raw(d, hashed(5, cid(kModule, 1, 3), kHash, cat(words({2}), Bytes{'o', 'k', 0, 0})));
  EXPECT_EQ(record(words({5, REPLY, SUCCESS})), out);
}

TEST_F(DispatcherTest, XdrErrorAfterTheReplyBeganIsRethrown) {
  XRPC_Server_Dispatcher d(&module_def);
  Script_Socket sock(hashed(1, cid(kModule, 1, 10), kHash));
  XRPC_TCP_Stream s(&sock);
  EXPECT_THROW(d.dispatch(&s), XRPC_XDR_Error);
  EXPECT_EQ(nullptr, d.stream());  // cleared on the way out
  EXPECT_TRUE(d.reply_started());
}

TEST_F(DispatcherTest, ReplyRecordAndNullServantAreErrors) {
  XRPC_Server_Dispatcher d(&module_def);
  {
    Script_Socket sock(record(words({1, REPLY, 0})));
    XRPC_TCP_Stream s(&sock);
    EXPECT_THROW(d.dispatch(&s), XRPC_Logical_Error);
  }
  {
    Script_Socket sock(hashed(2, cid(kModule, 2, 1), 0x55));
    XRPC_TCP_Stream s(&sock);
    EXPECT_THROW(d.dispatch(&s), XRPC_Internal_Error);
    EXPECT_EQ(nullptr, d.stream());
  }
}

TEST_F(DispatcherTest, Names) {
  XRPC_Server_Dispatcher d(&module_def);
  EXPECT_STREQ("IPC_Test", d.module_name(cid(kModule, 1, 1), "?"));
  EXPECT_STREQ("Test_IF", d.interface_name(cid(kModule, 1, 1), "?"));
  EXPECT_STREQ("Echo", d.member_name(cid(kModule, 1, 1), "?"));
  EXPECT_STREQ("?", d.member_name(cid(kModule, 1, 5), "?"));
  EXPECT_STREQ("?", d.interface_name(cid(kModule, 0, 1), "?"));
  EXPECT_STREQ("?", d.module_name(cid(3, 1, 1), "?"));
}

TEST_F(DispatcherTest, ClientAndServerOverASocketPair) {
  Socket_Pair pair;
  std::thread server([&] {
    XRPC_Server_Dispatcher d(&module_def);
    XRPC_TCP_Stream s(&pair.b);
    try {
      for (;;) d.dispatch(&s);
    } catch (const XRPC_Communication_Error&) {
      // the client closed its end
    }
  });
  {
    XRPC_TCP_Client_Connection conn(&pair.a);
    t_all a;
    fill_all(a);
    for (int round = 0; round < 3; ++round) {
      XRPC_Holder<t_all, xdr_t_all> result;
      conn.call(cid(kModule, 1, 1), kHash, result.get(), xdr_t_all, &a, xdr_t_all, 0);
      t_all expected = a;
      expected.i = a.i + 1;
      expect_same_all(expected, *result);
    }
    // One-way: no reply is read; the next two-way call still pairs correctly.
    xrpc_int32_t note = 77;
    conn.call(cid(kModule, 1, 2, true), kHash, nullptr, xdr_void, &note, xdr_int, XRPC_CALL_FLAG_ONEWAY);
    try {
      conn.call(cid(kModule, 1, 1), kHash + 1, nullptr, xdr_void, &a, xdr_t_all, 0);
      FAIL();
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(INVALID_HASH, e.status());
    }
    try {
      conn.call(cid(99, 1, 1), kHash, nullptr, xdr_void, nullptr, xdr_void, 0);
      FAIL();
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(INVALID_MODULE, e.status());
    }
    XRPC_Holder<t_all, xdr_t_all> last;
    conn.call(cid(kModule, 1, 1), kHash, last.get(), xdr_t_all, &a, xdr_t_all, 0);
    EXPECT_EQ(a.i + 1, cp(last->i));
    EXPECT_EQ(77, g_last_oneway.load());
    XDR_Free(&a, xdr_t_all);
  }
  pair.a.close();
  server.join();
  EXPECT_EQ(1, g_servants_released.load());
}

TEST(UpcallContext, OnePerThreadWithInitialValues) {
  t_xrpc_upcall_context* c = xrpc_upcall_context();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(XRPC_UPCALL_NONE, c->kind);
  EXPECT_EQ(-1, c->channel_id);
  EXPECT_EQ(0u, c->server_value);
  EXPECT_EQ(c, xrpc_upcall_context());
  t_xrpc_upcall_context* other = nullptr;
  std::thread t([&] { other = xrpc_upcall_context(); });
  t.join();
  EXPECT_NE(c, other);

  struct Ep {
    unsigned char b[22];
  } peer{}, local{};
  peer.b[0] = 4;
  local.b[21] = 9;
  c->set_tcp(XRPC_UPCALL_TCP, peer, local);
  EXPECT_EQ(XRPC_UPCALL_TCP, c->kind);
  EXPECT_EQ(c->peer_ep, c->peer);
  EXPECT_EQ(4, c->peer_endpoint<Ep>().b[0]);
  EXPECT_EQ(9, c->local_endpoint<Ep>().b[21]);
}
