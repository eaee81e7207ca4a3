// A hand-written test interface over the remote-call engine: records covering every XDR kind,
// their routines, the server tables (module 77) and a client stub.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "esl/ESL_String.h"
#include "xrpc/XRPC.h"

namespace probe {

enum t_color : std::int32_t { RED = 0, GREEN = 1, BLUE = 7 };

struct t_item {
  std::int32_t id;
  char* name;
};

struct t_all_kinds {
  char c;
  unsigned char uc;
  std::int16_t s;
  std::uint16_t us;
  std::int32_t i;
  std::uint32_t ui;
  std::int64_t h;
  std::uint64_t uh;
  bool b;
  t_color color;
  char* text;  // at most 64
  char fixed[8];
  struct {
    std::uint32_t len;
    unsigned char* val;
  } blob;  // unlimited
  unsigned char opaque[5];
  struct {
    std::uint32_t len;
    t_item* val;
  } items;  // at most 16
  std::int32_t vec[3];
};

struct t_blob {
  std::uint32_t len;
  unsigned char* val;
};

struct t_digest {
  std::uint32_t length;
  std::uint64_t sum;
};

inline void xdr_t_item(XDR_Stream* x, void* v) {
  t_item* p = static_cast<t_item*>(v);
  x->XDR_int(&p->id);
  x->XDR_string(&p->name, 32);
}

inline void xdr_t_all_kinds(XDR_Stream* x, void* v) {
  t_all_kinds* p = static_cast<t_all_kinds*>(v);
  x->XDR_char(&p->c);
  x->XDR_u_char(&p->uc);
  x->XDR_short(&p->s);
  x->XDR_u_short(&p->us);
  x->XDR_int(&p->i);
  x->XDR_u_int(&p->ui);
  x->XDR_hyper(&p->h);
  x->XDR_u_hyper(&p->uh);
  x->XDR_bool(&p->b);
  x->XDR_enum(&p->color);
  x->XDR_string(&p->text, 64);
  x->XDR_fixedstring(p->fixed, sizeof p->fixed);
  x->XDR_bytes(&p->blob.val, &p->blob.len, XDR_UNLIMITED);
  x->XDR_opaque(p->opaque, sizeof p->opaque);
  x->XDR_array(reinterpret_cast<void**>(&p->items.val), &p->items.len, 16, sizeof(t_item),
               xdr_t_item);
  x->XDR_vector(p->vec, 3, sizeof(std::int32_t), xdr_int);
}

inline void xdr_t_blob(XDR_Stream* x, void* v) {
  t_blob* p = static_cast<t_blob*>(v);
  x->XDR_bytes(&p->val, &p->len, XDR_UNLIMITED);
}

inline void xdr_t_digest(XDR_Stream* x, void* v) {
  t_digest* p = static_cast<t_digest*>(v);
  x->XDR_u_int(&p->length);
  x->XDR_u_hyper(&p->sum);
}

// A text of at most 8 characters (the server's limit).
inline void xdr_short_text(XDR_Stream* x, void* v) { x->XDR_string(static_cast<char**>(v), 8); }
// The same text with a larger limit, to send what the server must refuse.
inline void xdr_long_text(XDR_Stream* x, void* v) { x->XDR_string(static_cast<char**>(v), 256); }

inline constexpr std::uint32_t MODULE_ID = 77;
inline constexpr std::uint32_t HASH = 0x5EC0FFEEu;

inline constexpr std::uint32_t call_id(std::uint32_t member, bool oneway = false) {
  return xrpc_call_id(MODULE_ID, 1, oneway ? 1 : 0, member);
}

// What the servants saw, shared by all of them.
struct Record {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::int32_t> notes;
  std::atomic<int> servants_created{0};
  std::atomic<int> servants_released{0};

  void note(std::int32_t v) {
    std::lock_guard<std::mutex> g(m);
    notes.push_back(v);
    cv.notify_all();
  }
  // Bounded wait for n notes.
  bool wait_notes(std::size_t n, int ms) {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return notes.size() >= n; });
  }
};

inline Record& record() {
  static Record r;
  return r;
}

class Servant : public XRPC_Interface {
 public:
  Servant() { ++record().servants_created; }
  void release() override {
    ++record().servants_released;
    delete this;
  }
  std::int32_t calls = 0;  // per servant, so separate clients see separate counts
};

inline void stub_echo(XRPC_Server_Context* ctx, XRPC_Interface* s) {
  XRPC_Holder<t_all_kinds, xdr_t_all_kinds> args;
  std::memset(static_cast<void*>(args.get()), 0, sizeof(t_all_kinds));
  ctx->decode_args(args.get(), xdr_t_all_kinds);
  args->ui = std::uint32_t(++static_cast<Servant*>(s)->calls);
  ctx->send_result(args.get(), xdr_t_all_kinds);
}

inline void stub_digest(XRPC_Server_Context* ctx, XRPC_Interface*) {
  XRPC_Holder<t_blob, xdr_t_blob> args;
  std::memset(static_cast<void*>(args.get()), 0, sizeof(t_blob));
  ctx->decode_args(args.get(), xdr_t_blob);
  t_digest d{args->len, 0};
  for (std::uint32_t i = 0; i < args->len; ++i) d.sum = d.sum * 31 + args->val[i];
  ctx->send_result(&d, xdr_t_digest);
}

inline void stub_note(XRPC_Server_Context* ctx, XRPC_Interface*) {
  std::int32_t v = 0;
  ctx->decode_args(&v, xdr_int);
  record().note(v);
}

inline void stub_fail(XRPC_Server_Context*, XRPC_Interface*) { throw ESL_Exception("servant failed"); }

inline void stub_short_text(XRPC_Server_Context* ctx, XRPC_Interface*) {
  char* text = nullptr;
  try {
    ctx->decode_args(&text, xdr_short_text);
  } catch (...) {
    XRPC_Free(text);
    throw;
  }
  std::uint32_t n = std::uint32_t(std::strlen(text));
  XRPC_Free(text);
  ctx->send_result(&n, xdr_u_int);
}

inline XRPC_Interface* make_servant(XRPC_Server_Context*) { return new Servant; }

// Members 1 Echo, 2 Digest, 3 Note (one-way), 4 Fail, 6 ShortText; 5 is absent.
inline const XRPC_Member_Def members[] = {
    {nullptr, 0, nullptr},
    {stub_echo, 0, "Echo"},
    {stub_digest, 0, "Digest"},
    {stub_note, XRPC_MEMBER_ONEWAY, "Note"},
    {stub_fail, 0, "Fail"},
    {nullptr, 0, nullptr},
    {stub_short_text, 0, "ShortText"},
};

inline const XRPC_Interface_Def interfaces[] = {
    {0, nullptr, nullptr, 0, nullptr},
    {7, make_servant, members, HASH, "Probe"},
};

inline const XRPC_Module_Def module = {XRPC_MODULE_DEF_MAGIC, std::int32_t(MODULE_ID), 2,
                                       interfaces, "IPC_Probe"};

// Client stub.
class Client {
 public:
  explicit Client(XRPC_Client_Connection* c) : c_(c) {}

  void echo(t_all_kinds* in, t_all_kinds* out) {
    c_->call(call_id(1), HASH, out, xdr_t_all_kinds, in, xdr_t_all_kinds, 0);
  }
  t_digest digest(t_blob* in) {
    t_digest d{};
    c_->call(call_id(2), HASH, &d, xdr_t_digest, in, xdr_t_blob, 0);
    return d;
  }
  void note(std::int32_t v) {
    c_->call(call_id(3, true), HASH, nullptr, xdr_void, &v, xdr_int, XRPC_CALL_FLAG_ONEWAY);
  }
  void fail() { c_->call(call_id(4), HASH, nullptr, xdr_void, nullptr, xdr_void, 0); }
  std::uint32_t short_text(const char* text) {
    char* t = const_cast<char*>(text);
    std::uint32_t n = 0;
    c_->call(call_id(6), HASH, &n, xdr_u_int, &t, xdr_long_text, 0);
    return n;
  }
  // A raw call for the selector tests.
  void raw(std::uint32_t id, std::uint32_t hash) {
    c_->call(id, hash, nullptr, xdr_void, nullptr, xdr_void, 0);
  }

 private:
  XRPC_Client_Connection* c_;
};

}  // namespace probe
