/*
 * Serves remote calls: a request's call id is split into module, interface and member numbers,
 * which index registered definition tables down to a stub. Servants are created by the interface's
 * factory on first use and kept until the dispatcher goes. While a request runs, stream_ and
 * header_ hold its state, and decode_args and send_result work on them, so both are usable only
 * during a dispatch. Bad ids, hashes and arguments are answered with a status; other failures
 * leave as exceptions.
 */
#include "xrpc/XRPC_Server.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_Thread.h"
#include "platform/Platform.h"
#include "xrpc/XRPC_Log.h"

namespace {

// The call id has one byte per part: 0x02030104 is module 2, interface 3, flags 1 (the one-way
// bit, 0x100) and member 4.
inline std::uint32_t cid_module(std::uint32_t c) { return c >> 24; }
inline std::uint32_t cid_interface(std::uint32_t c) { return (c >> 16) & 0xFF; }
inline std::uint32_t cid_flags(std::uint32_t c) { return (c >> 8) & 0xFF; }
inline std::uint32_t cid_member(std::uint32_t c) { return c & 0xFF; }

// Clears the dispatcher's stream on every way out of a request.
struct Stream_Scope {
  // A reference to the dispatcher's own pointer, so the destructor clears the member and not a
  // copy.
  XRPC_Stream*& slot;
  unsigned tag;
  std::uint32_t call_id;
  ~Stream_Scope() {
    slot = nullptr;
    XRPC_LOG(3, "SrvDisp.0x%x, dispatch(0x%x) exit\n", tag, call_id);
  }
};

}  // namespace

XRPC_Server_Dispatcher::XRPC_Server_Dispatcher(const XRPC_Module_Def* def) {
  XRPC_LOG(2, "SrvDisp.0x%x created\n", xrpc_tag(this));
  if (def) register_module(def);
}

XRPC_Server_Dispatcher::~XRPC_Server_Dispatcher() {
  for (std::size_t i = 0; i < modules_count_; ++i) {
    Module_Slot& slot = modules_[i];
    // Ids need not be contiguous; a gap has no definition and no servants array.
    if (!slot.def_) continue;
    // Servants are given up through release, not deleted here. Entries stay null for interfaces
    // that were never called.
    for (std::uint32_t k = 0; k < slot.def_->count_; ++k)
      if (slot.servants_[k]) slot.servants_[k]->release();
    XRPC_Free(slot.servants_);
  }
  XRPC_Free(modules_);
  XRPC_LOG(2, "SrvDisp.0x%x destroyed\n", xrpc_tag(this));
}

void XRPC_Server_Dispatcher::register_module(const XRPC_Module_Def* def) {
  ESL_ASSERT(def && def->magic_ == XRPC_MODULE_DEF_MAGIC);
  if (!def || def->magic_ != XRPC_MODULE_DEF_MAGIC) return;
  ESL_ASSERT(def->id_ >= 0 && def->id_ <= 255);
  // The call id has 8 bits for the module, so an id outside 0 to 255 could not be addressed.
  if (def->id_ < 0 || def->id_ > 255) return;
  XRPC_LOG(2, "SrvDisp.0x%x, register_module(0x%x) id = %d, count = %u\n", xrpc_tag(this), xrpc_tag(def),
           def->id_, def->count_);
  std::size_t id = std::size_t(def->id_);
  if (id >= modules_count_) {
    // The table is indexed by id and grows just far enough: registering id 5 with 2 slots present
    // makes 6, with slots 2 to 5 zeroed.
    std::size_t n = id + 1;
    Module_Slot* table = static_cast<Module_Slot*>(XRPC_Alloc(n * sizeof(Module_Slot)));
    // Slots move bitwise with their servants pointers, so servants already created survive the
    // growth.
    if (modules_count_) std::memcpy(table, modules_, modules_count_ * sizeof(Module_Slot));
    std::memset(table + modules_count_, 0, (n - modules_count_) * sizeof(Module_Slot));
    XRPC_Free(modules_);
    modules_ = table;
    modules_count_ = n;
  }
  if (modules_[id].def_) {
    XRPC_LOG(0, "SrvDisp.0x%x, module %d has been already registered\n", xrpc_tag(this), def->id_);
    ESL_ASSERT(!modules_[def->id_].def_);
    return;
  }
  ESL_ASSERT_TEXT(def->count_, "size");
  if (!def->count_) return;
  XRPC_Interface** servants =
      static_cast<XRPC_Interface**>(XRPC_Alloc(def->count_ * sizeof(XRPC_Interface*)));
  std::memset(servants, 0, def->count_ * sizeof(XRPC_Interface*));
  // Kept by pointer, not copied, so the definition must live as long as the dispatcher, whose
  // destructor still reads its count.
  modules_[id].def_ = def;
  modules_[id].servants_ = servants;
}

void XRPC_Server_Dispatcher::dispatch(XRPC_Stream* stream, std::uint32_t* delay) {
  stream->start_decoding();
  stream->next_record();
  // Cleared first so that no field of the previous request remains where this one does not supply
  // it.
  header_ = xrpc_header();
  xdr_xrpc_header_ts(stream->in_xdr(), &header_);
  if (header_.msg_type != REQUEST && header_.msg_type != REQUEST_WITH_HASH &&
      header_.msg_type != REQUEST_WITH_TS) {
    XRPC_LOG(0, "SrvDisp.0x%x, invalid packet type %d (%s), request expected.\n", xrpc_tag(this),
             header_.msg_type, E2S_msg_type(header_.msg_type));
    throw_logical_error("XRPC_Server_Dispatcher::read_xdr_header", "Unknown XRPC packet type");
  }
  run(stream, delay);
}

// Reads no header: header_ must already describe this request, since its call id, type and xid are
// taken from there.
void XRPC_Server_Dispatcher::dispatch_request(XRPC_Stream* stream, std::uint32_t* delay) { run(stream, delay); }

void XRPC_Server_Dispatcher::run(XRPC_Stream* stream, std::uint32_t* delay) {
  ESL_ASSERT_TEXT(!stream_, "!m_parent.stream_");
  stream_ = stream;
  // Declared after stream_ is set and before the call, so the pointer is cleared even when a stub
  // throws.
  Stream_Scope scope{stream_, xrpc_tag(this), header_.call_id};
  XRPC_LOG(3, "SrvDisp.0x%x, dispatch(0x%x) enter\n", xrpc_tag(this), header_.call_id);
  dispatch_call(delay);
}

void XRPC_Server_Dispatcher::reply_status(bool oneway, std::int32_t status) {
  // A one-way caller reads no reply. One sent anyway would wait in the connection until a later
  // two-way call read it and dropped it for its xid.
  if (!oneway) send_reply(nullptr, xdr_void, status);
}

void XRPC_Server_Dispatcher::dispatch_call(std::uint32_t* delay) {
  const std::uint32_t call_id = header_.call_id;
  // The client's flags argument is not sent, so the call id alone tells the server. If the two
  // disagree, a caller may wait for an error reply that is withheld here.
  const bool oneway = (call_id & XRPC_CALL_ONEWAY) != 0;
  const std::uint32_t mod_id = cid_module(call_id), if_id = cid_interface(call_id),
                      m_id = cid_member(call_id);
  const unsigned tag = xrpc_tag(this);
  XRPC_LOG(3, "SrvDisp.0x%x, xid = 0x%x, mod_id = %d, if_id = %d, m_id = %d, flags = 0x%x\n", tag,
           header_.xid, int(mod_id), int(if_id), int(m_id), cid_flags(call_id));

  if (header_.msg_type == REQUEST_WITH_TS && delay) {
    // Taken modulo 2^32, so a counter that wrapped still works: 5 minus 0xFFFFFFFB is 10. A
    // negative difference, from a timestamp ahead of this clock, leaves *delay untouched.
    std::int32_t diff = static_cast<std::int32_t>(velm::platform::tick_count() - header_.timestamp);
    if (diff >= 0) *delay = static_cast<std::uint32_t>(diff);
  }

  if (mod_id >= modules_count_ || !modules_[mod_id].def_) {
    XRPC_LOG(0, "SrvDisp.0x%x invalid module %d, call_id = 0x%x\n", tag, int(mod_id), call_id);
    reply_status(oneway, INVALID_MODULE);
    return;
  }
  Module_Slot& slot = modules_[mod_id];
  const XRPC_Module_Def* mod = slot.def_;
  // An interface with no members marks an unused number and is refused like one out of range.
  if (if_id >= mod->count_ || mod->interfaces_[if_id].count_ == 0) {
    XRPC_LOG(0, "SrvDisp.0x%x invalid interface %d, call_id = 0x%x (%s)\n", tag, int(if_id), call_id,
             mod->name_);
    reply_status(oneway, INVALID_INTERFACE);
    return;
  }
  const XRPC_Interface_Def& iff = mod->interfaces_[if_id];
  // A member number out of range is only noted here, because the hash is checked first: a caller
  // built against another interface definition gets INVALID_HASH and not INVALID_MEMBER.
  const XRPC_Member_Def* member = m_id < iff.count_ ? &iff.members_[m_id] : nullptr;
  XRPC_LOG(2, "SrvDisp.0x%x, %s::%s::%s()\n", tag, mod->name_, iff.name_,
           member && member->name_ ? member->name_ : "<UNKNOWN_MEMBER>");

  // Only this request type has its hash compared; the other two accepted types pass without the
  // check.
  if (header_.msg_type == REQUEST_WITH_HASH && header_.hash != iff.hash_) {
    XRPC_LOG(0, "SrvDisp.0x%x invalid hash 0x%x, expected 0x%x, call_id = 0x%x (%s::%s)\n", tag, header_.hash,
             iff.hash_, call_id, mod->name_, iff.name_);
    reply_status(oneway, INVALID_HASH);
    return;
  }
  if (!member || !member->stub_) {
    XRPC_LOG(0, "SrvDisp.0x%x invalid member %d, call_id = 0x%x (%s::%s)\n", tag, int(m_id), call_id,
             mod->name_, iff.name_);
    reply_status(oneway, INVALID_MEMBER);
    return;
  }

  ESL_ASSERT(iff.factory_);
  // Refers into the module's servants array, which growing the module table does not move, so the
  // new servant is stored in the right place.
  XRPC_Interface*& servant = slot.servants_[if_id];
  if (!servant) {
    servant = iff.factory_ ? iff.factory_(this) : nullptr;
    if (!servant) {
      XRPC_LOG(0, "SrvDisp.0x%x empty servant for interface %d, call_id = 0x%x (%s)\n", tag, int(if_id),
               call_id, mod->name_);
      // Not answered with a status: this exception goes past dispatch_call to whoever called the
      // dispatcher.
      throw_internal_error("XRPC_Server_Dispatcher::dispatch_call", "Empty servant for interface");
    }
    XRPC_LOG(2, "SrvDisp.0x%x servant 0x%x created for mod_id = %d, if_id = %d (%s::%s)\n", tag,
             xrpc_tag(servant), int(mod_id), int(if_id), mod->name_, iff.name_);
  }

  // Reset for each request; send_reply sets it, and the handlers below use it to tell whether a
  // reply may still be sent.
  reply_started_ = 0;
  struct Current {
    const XRPC_Member_Def*& slot;
    ~Current() { slot = nullptr; }
  } current{current_member_ = member};
  // The assignment yields current_member_ itself, so the guard binds to the field and nulls it on
  // return and on exception alike.
  try {
    member->stub_(this, servant);
  } catch (const XRPC_XDR_Error& e) {
    XRPC_LOG(0, "SrvDisp.0x%x xdr error '%s' in stub, call_id = 0x%x (%s::%s::%s)\n", tag, e.what(), call_id,
             mod->name_, iff.name_, member->name_ ? member->name_ : "<UNKNOWN_MEMBER>");
    // Once a reply has begun, the error may come from encoding the result, and part of the record
    // may already be written. A status reply can no longer replace it, so the exception goes on.
    if (reply_started_) throw;
    reply_status(oneway, GARBAGE_ARG);
  } catch (const XRPC_Not_Served&) {
    XRPC_LOG(1, "SrvDisp.0x%x member not served, call_id = 0x%x (%s::%s::%s)\n", tag, call_id, mod->name_,
             iff.name_, member->name_ ? member->name_ : "<UNKNOWN_MEMBER>");
    if (reply_started_) throw;
    reply_status(oneway, INVALID_MEMBER);
  }
}

void XRPC_Server_Dispatcher::decode_args(void* args, xdrproc_t routine) {
  ESL_ASSERT(stream_);
  // Outside run there is no stream, so a late call from a stub or servant throws instead of using
  // a null pointer.
  if (!stream_) throw_internal_error("XRPC_Server_Dispatcher::decode_args", "no request");
  stream_->start_decoding();
  (routine ? routine : xdr_void)(stream_->in_xdr(), args);
}

void XRPC_Server_Dispatcher::send_result(void* result, xdrproc_t routine) { send_reply(result, routine, SUCCESS); }

void XRPC_Server_Dispatcher::send_reply(void* result, xdrproc_t routine, std::int32_t status) {
  ESL_ASSERT(stream_);
  if (!stream_) throw_internal_error("XRPC_Server_Dispatcher::send_reply", "no request");
  // Set before the first byte is encoded, so a failure anywhere in the encoding counts as a
  // started reply.
  reply_started_ = 1;
  stream_->start_encoding();
  xrpc_header h;
  // The request's xid is echoed because the client accepts only a record that carries it.
  h.xid = header_.xid;
  h.msg_type = REPLY;
  h.reply_status = status;
  XDR_Stream* out = stream_->out_xdr();
  xdr_xrpc_header(out, &h);
  (routine ? routine : xdr_void)(out, result);
  stream_->end_record();
}

const char* XRPC_Server_Dispatcher::module_name(std::uint32_t call_id, const char* default_text) const {
  std::uint32_t m = cid_module(call_id);
  if (m >= modules_count_ || !modules_[m].def_) return default_text;
  return modules_[m].def_->name_;
}

const char* XRPC_Server_Dispatcher::interface_name(std::uint32_t call_id, const char* default_text) const {
  std::uint32_t m = cid_module(call_id), i = cid_interface(call_id);
  if (m >= modules_count_ || !modules_[m].def_) return default_text;
  const XRPC_Module_Def* d = modules_[m].def_;
  // The same tests as in dispatch_call, so an unused interface number gives the default text.
  if (i >= d->count_ || !d->interfaces_[i].count_) return default_text;
  return d->interfaces_[i].name_;
}

const char* XRPC_Server_Dispatcher::member_name(std::uint32_t call_id, const char* default_text) const {
  std::uint32_t m = cid_module(call_id), i = cid_interface(call_id), k = cid_member(call_id);
  if (m >= modules_count_ || !modules_[m].def_) return default_text;
  const XRPC_Module_Def* d = modules_[m].def_;
  // An interface without members fails the second test for any k, so its member table is not
  // touched.
  if (i >= d->count_ || k >= d->interfaces_[i].count_) return default_text;
  const XRPC_Member_Def& md = d->interfaces_[i].members_[k];
  // A member without a stub cannot be called and is reported by the default text even if it has a
  // name.
  return md.stub_ && md.name_ ? md.name_ : default_text;
}

t_xrpc_upcall_context* xrpc_upcall_context() {
  // Reached through one shared adaptor, so code deep inside a servant can get at its context
  // without being handed a dispatcher.
  return ESL_Singleton<ESL_TSS_Adaptor<t_xrpc_upcall_context>>::instance()->get();
}
