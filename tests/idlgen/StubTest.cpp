// Generated client stubs and server tables on a fixture interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "StubFixture.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace {

// Copies a (possibly misaligned, packed) member before gtest binds a reference to it.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

// Records each call and encodes its argument; answers results from a canned reply.
class FakeConnection : public XRPC_Client_Connection {
 public:
  std::uint32_t call_id = 0, hash = 0;
  // Starts at -1, so a call that never reached the connection cannot pass for Ping's flag value of
  // 0.
  std::int32_t flags = -1;
  std::vector<unsigned char> args;
  std::vector<unsigned char> reply;
  void call(xrpc_uint32_t id, xrpc_uint32_t h, void* result, xdrproc_t result_routine, void* a,
            xdrproc_t args_routine, std::int32_t f) override {
    call_id = id;
    hash = h;
    flags = f;
    // The buffer is cut back to the encoded length below, so tests compare exact bytes. An
    // argument has to fit in 256 bytes.
    args.assign(256, 0);
    XRPC_Memory_Stream::Output out(args.data(), args.size());
    args_routine(out.xdr(), a);
    args.resize(out.size());
    // A one-way call has no answer. Returning here leaves reply and result unread, so Notify needs
    // no canned reply.
    if (f & XRPC_CALL_FLAG_ONEWAY) return;
    // Every other call decodes reply as it stands. A test sets it before the call, and it stays in
    // place until replaced.
    XRPC_Memory_Stream::Input in(reply.data(), reply.size());
    result_routine(in.xdr(), result);
  }
};

// Writes each word as four bytes, highest first, which is XDR order. 0x61620000 becomes 61 62 00
// 00, the text "ab" padded to a four-byte boundary.
std::vector<unsigned char> words(std::initializer_list<std::uint32_t> ws) {
  std::vector<unsigned char> b;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(w >> s));
  return b;
}

TEST(ClientStub, CallIdsHashAndFlags) {
  FakeConnection c;
  Fix::Daemon_client_stub stub(&c);
  stub.Notify(7);
  // The top byte matches the module id 0x6F and the low byte is the member's index in the server
  // table: 0x1F is 31 for Notify, and 0x02 below is Ping.
  EXPECT_EQ(V(c.call_id), 0x6F01011Fu);
  EXPECT_EQ(V(c.hash), 0x1229E530u);
  EXPECT_EQ(V(c.flags), 1);
  EXPECT_EQ(V(c.args), words({7}));

  stub.Ping();
  EXPECT_EQ(V(c.call_id), 0x6F010002u);
  EXPECT_EQ(V(c.flags), 0);
  EXPECT_TRUE(c.args.empty());
}

TEST(ClientStub, ScalarAndRecordResults) {
  FakeConnection c;
  Fix::Daemon_client_stub stub(&c);
  Fix::Named n;
  Fix::Named_Construct(&n);
  char name[] = "ab";
  // Borrows a local array, so n must not go to Named_Free, which releases the name.
  n.name = name;
  n.n = 5;
  c.reply = words({42});
  EXPECT_EQ(stub.Count(&n), 42);
  // XDR string: length 2, then "ab" with two padding bytes, followed by the number 5.
  EXPECT_EQ(V(c.args), words({2, 0x61620000, 5}));

  c.reply = words({3, 0x78797A00, 9});
  Fix::Named out;
  Fix::Named_Construct(&out);
  stub.Lookup("q", &out);
  EXPECT_EQ(V(c.args), words({1, 0x71000000}));
  EXPECT_STREQ(out.name, "xyz");
  EXPECT_EQ(V(out.n), 9);
  // Decoding allocated this name, so the caller releases it. Free also clears the pointer, as the
  // next check shows.
  Fix::Named_Free(&out);
  EXPECT_EQ(V(out.name), nullptr);

  // The same kind of word decodes by member type: 0xFFFFFFFF becomes -1 in the signed dbID.
  c.reply = words({1, 0xFFFFFFFF});
  DB_ID id;
  stub.Id(3, &id);
  EXPECT_EQ(V(id.boxID), 1u);
  EXPECT_EQ(V(id.dbID), -1);
}

// Returns just the bytes written, up to 1024. An XRPC_XDR_Error from the routine passes through to
// the caller, which the bad-flag tests rely on.
std::vector<unsigned char> encode(void* rec, xdrproc_t proc) {
  std::vector<unsigned char> buf(1024);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  proc(out.xdr(), rec);
  buf.resize(out.size());
  return buf;
}

TEST(ConfigModule, WrappersConstructAndCodeByFlag) {
  X_Demo_TMember m;
  // The 0xAB fill makes any byte that Construct leaves alone visible, instead of relying on
  // whatever the stack held.
  std::memset(static_cast<void*>(&m), 0xAB, sizeof m);
  X_Demo_TMember_Construct(&m);
  EXPECT_EQ(V(m.NewState), sau_Same);
  EXPECT_EQ(V(m.val_.name.val_), nullptr);  // value bytes zeroed: the record owns memory
  // With sau_Same only the flag word goes out; the value is not encoded at all.
  EXPECT_EQ(encode(&m, xdr_X_Demo_TMember), words({0}));

  X_Demo_TLink l;
  std::memset(static_cast<void*>(&l), 0xAB, sizeof l);
  X_Demo_TLink_Construct(&l);
  unsigned char raw[sizeof l.val_];
  // Copies raw bytes from offset 4, just past the flag, rather than reading the packed value
  // through its own type.
  std::memcpy(raw, reinterpret_cast<const char*>(&l) + 4, sizeof raw);
  for (unsigned char b : raw) EXPECT_EQ(b, 0xAB);  // value left as it was

  X_Demo_TMember_links links{};
  // The value 2 is neither sau_Same (encoded as 0) nor sau_Changed (encoded as 1), so the routine
  // must throw and name the record.
  links.NewState = static_cast<StateAfterUpdate>(2);
  try {
    encode(&links, xdr_X_Demo_TMember_links);
    ADD_FAILURE() << "flag 2 encoded";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ(e.where(), "X_Demo_TMember_links");
  }
  links.NewState = sau_Changed;
  // The flag 1 is followed by the element count 0 of an empty list.
  EXPECT_EQ(encode(&links, xdr_X_Demo_TMember_links), words({1, 0}));

  X_Demo_TMember_slots slots{};
  slots.NewState = sau_Changed;
  EXPECT_EQ(encode(&slots, xdr_X_Demo_TMember_slots), words({1, 0, 0}));  // no count word
}

TEST(ConfigModule, UpdateArgumentsAndRunUpdateTable) {
  Demo_Update_ArgList l;
  std::memset(static_cast<void*>(&l), 0xAB, sizeof l);
  Demo_Update_ArgList_Construct(&l);
  EXPECT_EQ(encode(&l, xdr_Demo_Update_ArgList), words({0, 0}));

  Demo_Update_Arg a;
  Demo_Update_Arg_Construct(&a);
  // An out-of-range selector leaves no way to choose the value's type, so encoding has to fail
  // rather than write something.
  a.varID = static_cast<Demo_Instances>(2);
  try {
    encode(&a, xdr_Demo_Update_Arg);
    ADD_FAILURE() << "unknown variable encoded";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ(e.where(), "Demo_Update_Arg");
  }

  XRPC_Module_Def def{};
  IPC__Demo_Update_factories f;
  IPC__Demo_Update_module_def(&def, f);
  EXPECT_EQ(def.id_, 0x14);
  EXPECT_STREQ(def.name_, "IPC__Demo_Update");
  EXPECT_EQ(def.interfaces_[1].hash_, 0xD8D26F20u);
  EXPECT_STREQ(def.interfaces_[1].members_[1].name_, "RunUpdate");
  EXPECT_EQ(def.interfaces_[1].members_[1].flags_, XRPC_MEMBER_ONEWAY);
}

TEST(TypeDescriptions, DescribeMembersForTheGenericCopy) {
  EXPECT_EQ(Fix::xtd_Named.kind_, XRPC_KIND_STRUCT);
  EXPECT_EQ(Fix::xtd_Named.size_, sizeof(Fix::Named));
  Fix::Named a, b;
  Fix::Named_Construct(&a);
  Fix::Named_Construct(&b);
  char text[] = "copy";
  a.name = text;
  a.n = 4;
  // The copy is driven by the description alone. b ends up with its own text, which is freed
  // below, while a still points at the local array.
  X2X_copy(&b, &a, &Fix::xtd_Named);
  EXPECT_STREQ(b.name, "copy");
  EXPECT_EQ(V(b.n), 4);
  Fix::Named_Free(&b);
}

// A servant of the fixture interface.
class Servant : public Fix::Daemon {
 public:
  int pings = 0;
  unsigned notified = 0;
  void Ping() override { ++pings; }
  // Mixes both members, so one number proves both were decoded: 5 plus the length of "ab" gives 7.
  xrpc_int32_t Count(Fix::Named* a) override { return a->n + static_cast<int>(std::strlen(a->name)); }
  void Lookup(const char* arg, Fix::Named* result) override {
    // The stub frees the result after sending it, so the name has to be a heap copy and not arg
    // itself.
    result->name = XRPC_Strdup(arg);
    result->n = 1;
  }
  void Id(xrpc_int32_t arg, DB_ID* result) override { result->boxID = 0, result->dbID = arg; }
  void Notify(xrpc_uint32_t arg) override { notified = arg; }
};

// Decodes the arguments from memory and encodes the result into memory.
class FakeContext : public XRPC_Server_Context {
 public:
  explicit FakeContext(std::vector<unsigned char> a) : in_bytes(std::move(a)) {}
  std::vector<unsigned char> in_bytes, out_bytes;
  // Separates an empty reply from none: Ping sends a result of zero bytes, Notify sends nothing.
  bool sent = false;
  void decode_args(void* args, xdrproc_t routine) override {
    XRPC_Memory_Stream::Input in(in_bytes.data(), in_bytes.size());
    routine(in.xdr(), args);
  }
  // Encodes at once, because the result's memory is released when the stub finishes. The bytes
  // kept here outlive it.
  void send_result(void* result, xdrproc_t routine) override {
    sent = true;
    out_bytes.assign(256, 0);
    XRPC_Memory_Stream::Output out(out_bytes.data(), out_bytes.size());
    routine(out.xdr(), result);
    out_bytes.resize(out.size());
  }
};

// Hands a new servant to its caller. The tests here only compare its address with the table's
// entry.
XRPC_Interface* make_servant(XRPC_Server_Context*) { return new Servant; }

TEST(ServerTable, ModuleDefinitionLayout) {
  XRPC_Module_Def def{};
  Fix::DaemonModule_factories f;
  f.Daemon = make_servant;
  Fix::DaemonModule_module_def(&def, f);
  EXPECT_EQ(V(def.magic_), XRPC_MODULE_DEF_MAGIC);
  EXPECT_EQ(V(def.id_), 0x6F);
  // Interface numbers index this array directly. Slot 0 is an empty entry and the fixture
  // interface sits at 1.
  ASSERT_EQ(V(def.count_), 2u);
  EXPECT_EQ(V(def.interfaces_[0].count_), 0u);
  const XRPC_Interface_Def& i = def.interfaces_[1];
  // Member numbers are indexes too, so Notify at 31 needs 32 slots. Unused numbers such as 0, 1
  // and 30 keep a null stub, which must be checked before calling through the table.
  EXPECT_EQ(V(i.count_), 32u);
  EXPECT_EQ(V(i.hash_), 0x1229E530u);
  EXPECT_EQ(V(i.factory_), &make_servant);
  EXPECT_EQ(V(i.members_[0].stub_), nullptr);
  EXPECT_EQ(V(i.members_[1].stub_), nullptr);
  EXPECT_STREQ(i.members_[4].name_, "Lookup");
  EXPECT_EQ(V(i.members_[31].flags_), XRPC_MEMBER_ONEWAY);
  EXPECT_EQ(V(i.members_[30].stub_), nullptr);
}

TEST(ServerTable, StubsDecodeCallAndReply) {
  XRPC_Module_Def def{};
  Fix::DaemonModule_factories f;
  f.Daemon = make_servant;
  Fix::DaemonModule_module_def(&def, f);
  const XRPC_Member_Def* m = def.interfaces_[1].members_;
  Servant s;

  FakeContext count(words({2, 0x61620000, 5}));
  // Runs the whole server path without a network: the stub decodes from the context, calls the
  // servant and hands the result back to the context.
  m[3].stub_(&count, &s);
  EXPECT_EQ(V(count.out_bytes), words({7}));

  FakeContext lookup(words({1, 0x71000000}));
  m[4].stub_(&lookup, &s);
  EXPECT_EQ(V(lookup.out_bytes), words({1, 0x71000000, 1}));  // the servant's text is freed after

  FakeContext notify(words({9}));
  m[31].stub_(&notify, &s);
  EXPECT_EQ(V(s.notified), 9u);
  EXPECT_FALSE(notify.sent);

  FakeContext ping({});
  m[2].stub_(&ping, &s);
  EXPECT_EQ(V(s.pings), 1);
  EXPECT_TRUE(ping.sent);
  EXPECT_TRUE(ping.out_bytes.empty());
}

}  // namespace
