// A reply that is cut short, names a union arm its type does not have, or carries a count no
// record can hold fails the call with the remote-call error and leaks nothing of what decoding
// had already built (the leak check of the sanitizer build runs at exit).
#include <arpa/inet.h>

#include <mutex>

#include "ConnectedSim.h"
#include "ProxyKit.h"
#include "SimTestSupport.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "xrpc/XRPC_Server.h"

using namespace proxies_test;

namespace {

enum class Fault { truncate, set_word };

struct Case {
  const char* iface;
  const char* member;
  Fault fault;
  std::size_t word;      // truncate: words kept; set_word: the word replaced
  std::uint32_t value;   // set_word: its new value
  const char* what;
};

const Case kCases[] = {
    {"IPC_SC::System_Management", "GetSystemType", Fault::truncate, 0, 0, "scalar result missing"},
    {"IPC_File_List_io::IFileList", "GetDirList", Fault::truncate, 3, 0, "text array cut inside"},
    {"IPC_SC::Certificate_Management", "GetTrustedList", Fault::set_word, 0, 0x7FFFFFF0u,
     "hostile element count"},
    {"IPC_SC::PatchManagement", "GetPatchlist", Fault::set_word, 1, 0xFFFFFFFFu, "hostile count after a field"},
    {"IPC__Acd_Publisher::Acd_Write", "Get_acd_groups", Fault::set_word, 0, 0x12345u, "union arm it does not have"},
    {"IPC_File_List_io::IFileList", "GetFileList", Fault::set_word, 1, 0x40000000u, "text array count"},
    {"IPC_DBMgrVelmIE::RegularUser", nullptr, Fault::truncate, 1, 0, "first record result cut"},
};

std::mutex g_lock;
const Case* g_case = nullptr;
const Interface_Entry* g_iface = nullptr;
const Member_Entry* g_member = nullptr;
std::vector<unsigned char> g_reply;

void raw_words(XDR_Stream* x, void* v) {
  auto* b = static_cast<std::vector<unsigned char>*>(v);
  if (!b->empty()) x->XDR_opaque(b->data(), static_cast<xrpc_uint32_t>(b->size()));
}

// Encodes the member's real result, then spoils it as the case says.
bool spoil(XRPC_Server_Dispatcher* d) {
  std::lock_guard<std::mutex> l(g_lock);
  if (!g_case || d->request_header().call_id != g_member->call_id) return false;
  Value r(g_member->result);
  r.fill(result_seed(*g_iface, *g_member));
  std::vector<unsigned char> buf(1 << 20);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  g_member->result.proc(out.xdr(), r.ptr());
  buf.resize(out.size());
  if (g_case->fault == Fault::truncate) {
    buf.resize(std::min(buf.size(), g_case->word * 4));
  } else if (buf.size() >= (g_case->word + 1) * 4) {
    std::uint32_t be = htonl(g_case->value);
    std::memcpy(buf.data() + g_case->word * 4, &be, 4);
  }
  g_reply = buf;
  d->send_reply(&g_reply, raw_words, 0);
  return true;
}

class MalformedReply : public Connected_Sim {
 protected:
  MalformedReply() : Connected_Sim(3, spoil) {}
};

const Member_Entry* member_of(const Interface_Entry& i, const char* name) {
  for (std::size_t j = 0; j < i.count; ++j) {
    const Member_Entry& m = i.members[j];
    if (name ? std::strcmp(m.name, name) == 0 : m.result.kind == Value_Kind::record) return &m;
  }
  return nullptr;
}

}  // namespace

TEST_F(MalformedReply, FailsWithTheRemoteCallErrorAndTheChannelServesTheNextCall) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.iface) + " " + c.what);
    const Interface_Entry* i = find_interface(c.iface);
    ASSERT_NE(i, nullptr);
    const Member_Entry* m = member_of(*i, c.member);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->result.kind, Value_Kind::none);
    {
      std::lock_guard<std::mutex> l(g_lock);
      g_case = &c;
      g_iface = i;
      g_member = m;
    }
    std::unique_ptr<XRPC_Interface> stub(i->make(lib->connection_for(*i)));
    Value arg(m->arg), result(m->result);
    arg.fill_for_velmsim(arg_seed(*i, *m));
    bool failed = false;
    try {
      m->call(stub.get(), arg.ptr(), result.ptr());
    } catch (const XRPC_Error&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    {
      std::lock_guard<std::mutex> l(g_lock);
      g_case = nullptr;
    }
    // What decoding built before it stopped belongs to the caller, who frees it as always.
    result.release();
    // The next reply on the same connection is read whole: a real answer, or the clean answer of
    // a member velmsim does not model.
    try {
      m->call(stub.get(), arg.ptr(), result.ptr());
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(e.status(), 3) << e.what();
    }
  }
}
