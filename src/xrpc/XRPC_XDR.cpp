#include "xrpc/XRPC_XDR.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "xrpc/XRPC_Stream.h"

namespace {

const unsigned char kZeros[4] = {0, 0, 0, 0};

// Records are packed to one byte: every value is reached through memcpy, never a typed load.
template <class T>
inline T ld(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void st(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline xrpc_uint32_t padding_of(xrpc_uint32_t length) { return (4 - (length & 3)) & 3; }

// Blocks up to this size are allocated at once; larger ones grow as the data arrives.
constexpr std::size_t kEagerLimit = 64u << 10;

}  // namespace

XDR_Stream::~XDR_Stream() = default;

xrpc_uint32_t XDR_Stream::XDR_vector(void* base, xrpc_uint32_t count, xrpc_uint32_t element_size,
                                     xdrproc_t element) {
  unsigned char* p = static_cast<unsigned char*>(base);
  for (xrpc_uint32_t i = 0; i < count; ++i) element(this, p + std::size_t(i) * element_size);
  return count;
}

// ---------------------------------------------------------------- encoder

void XDR_StreamOutput::XDR_char(char* v) {
  stream_->put_int32(static_cast<xrpc_int32_t>(ld<signed char>(v)));
}
void XDR_StreamOutput::XDR_u_char(unsigned char* v) { stream_->put_int32(ld<unsigned char>(v)); }
void XDR_StreamOutput::XDR_short(std::int16_t* v) { stream_->put_int32(ld<std::int16_t>(v)); }
void XDR_StreamOutput::XDR_u_short(std::uint16_t* v) { stream_->put_int32(ld<std::uint16_t>(v)); }
void XDR_StreamOutput::XDR_int(xrpc_int32_t* v) { stream_->put_int32(ld<xrpc_int32_t>(v)); }
void XDR_StreamOutput::XDR_u_int(xrpc_uint32_t* v) {
  stream_->put_int32(static_cast<xrpc_int32_t>(ld<xrpc_uint32_t>(v)));
}
void XDR_StreamOutput::XDR_hyper(xrpc_int64_t* v) {
  xrpc_uint64_t u = ld<xrpc_uint64_t>(v);
  XDR_u_hyper(&u);
}
void XDR_StreamOutput::XDR_u_hyper(xrpc_uint64_t* v) {
  xrpc_uint64_t u = ld<xrpc_uint64_t>(v);
  stream_->put_int32(static_cast<xrpc_int32_t>(static_cast<xrpc_uint32_t>(u >> 32)));
  stream_->put_int32(static_cast<xrpc_int32_t>(static_cast<xrpc_uint32_t>(u)));
}
void XDR_StreamOutput::XDR_bool(bool* v) {
  unsigned char b;  // the byte as stored, not normalised
  std::memcpy(&b, v, 1);
  stream_->put_int32(b);
}

void XDR_StreamOutput::XDR_string(char** pp, xrpc_uint32_t maximum) {
  const char* s = ld<const char*>(pp);
  std::size_t len = s ? std::strlen(s) : 0;
  if ((maximum != XDR_UNLIMITED && len > maximum) || len > 0xFFFFFFFFu)
    throw_invalid_size("XDR_StreamOutput::XDR_string", len, maximum);
  xrpc_uint32_t l = static_cast<xrpc_uint32_t>(len);
  stream_->put_int32(static_cast<xrpc_int32_t>(l));
  if (l) {
    stream_->put_bytes(s, l);
    if (padding_of(l)) stream_->put_bytes(kZeros, padding_of(l));
  }
}

void XDR_StreamOutput::XDR_fixedstring(char* array, xrpc_uint32_t capacity) {
  xrpc_uint32_t l = 0;
  if (capacity) {
    const void* z = std::memchr(array, 0, capacity);
    l = z ? static_cast<xrpc_uint32_t>(static_cast<const char*>(z) - array) : capacity - 1;
  }
  stream_->put_int32(static_cast<xrpc_int32_t>(l));
  if (l) {
    stream_->put_bytes(array, l);
    if (padding_of(l)) stream_->put_bytes(kZeros, padding_of(l));
  }
}

void XDR_StreamOutput::XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) {
  xrpc_uint32_t l = ld<xrpc_uint32_t>(length);
  const unsigned char* data = ld<const unsigned char*>(pp);
  if (maximum != XDR_UNLIMITED && l > maximum) throw_invalid_size("XDR_StreamOutput::XDR_bytes", l, maximum);
  if (l && !data) throw_invalid_size("XDR_StreamOutput::XDR_bytes", l, 0);
  stream_->put_int32(static_cast<xrpc_int32_t>(l));
  if (l) {
    stream_->put_bytes(data, l);
    if (padding_of(l)) stream_->put_bytes(kZeros, padding_of(l));
  }
}

void XDR_StreamOutput::XDR_opaque(void* bytes, xrpc_uint32_t length) {
  if (!length) return;
  stream_->put_bytes(bytes, length);
  if (padding_of(length)) stream_->put_bytes(kZeros, padding_of(length));
}

void XDR_StreamOutput::XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t /*maximum*/,
                                 xrpc_uint32_t element_size, xdrproc_t element) {
  xrpc_uint32_t n = ld<xrpc_uint32_t>(count);
  void* base = ld<void*>(pp);
  if (n && !base) throw_invalid_size("XDR_StreamOutput::XDR_array", n, 0);
  stream_->put_int32(static_cast<xrpc_int32_t>(n));
  if (n) XDR_vector(base, n, element_size, element);
}

// ---------------------------------------------------------------- decoder

void XDR_StreamInput::XDR_char(char* v) { st(v, static_cast<char>(stream_->get_int32() & 0xFF)); }
void XDR_StreamInput::XDR_u_char(unsigned char* v) {
  st(v, static_cast<unsigned char>(stream_->get_int32() & 0xFF));
}
void XDR_StreamInput::XDR_short(std::int16_t* v) {
  st(v, static_cast<std::int16_t>(static_cast<std::uint16_t>(stream_->get_int32() & 0xFFFF)));
}
void XDR_StreamInput::XDR_u_short(std::uint16_t* v) {
  st(v, static_cast<std::uint16_t>(stream_->get_int32() & 0xFFFF));
}
void XDR_StreamInput::XDR_int(xrpc_int32_t* v) { st(v, stream_->get_int32()); }
void XDR_StreamInput::XDR_u_int(xrpc_uint32_t* v) { st(v, static_cast<xrpc_uint32_t>(stream_->get_int32())); }
void XDR_StreamInput::XDR_hyper(xrpc_int64_t* v) {
  xrpc_uint64_t u;
  XDR_u_hyper(&u);
  st(v, static_cast<xrpc_int64_t>(u));
}
void XDR_StreamInput::XDR_u_hyper(xrpc_uint64_t* v) {
  xrpc_uint64_t hi = static_cast<xrpc_uint32_t>(stream_->get_int32());
  xrpc_uint64_t lo = static_cast<xrpc_uint32_t>(stream_->get_int32());
  st(v, hi << 32 | lo);
}
void XDR_StreamInput::XDR_bool(bool* v) { st(v, static_cast<unsigned char>(stream_->get_int32() != 0)); }

void XDR_StreamInput::skip_padding(xrpc_uint32_t length) {
  unsigned char pad[4];
  if (padding_of(length)) stream_->get_bytes(pad, padding_of(length));
}

void XDR_StreamInput::read_block(unsigned char* dst, std::size_t n) {
  if (n) stream_->get_bytes(dst, n);
}

// A new XRPC_Alloc block of n + extra bytes holding the next n bytes of the stream. When the
// stream cannot bound the data, a large block grows only as the data arrives.
unsigned char* XDR_StreamInput::read_new_block(std::size_t n, std::size_t extra) {
  // A stream's bound may be a peer's claim (a fragment header), so large blocks always grow
  // with the data actually read.
  std::size_t cap = n > kEagerLimit ? kEagerLimit : n;
  unsigned char* block = static_cast<unsigned char*>(XRPC_Alloc(cap + extra));
  std::size_t done = 0;
  try {
    while (done < n) {
      if (done == cap) {
        std::size_t ncap = cap * 2 < n ? cap * 2 : n;
        unsigned char* nb = static_cast<unsigned char*>(XRPC_Alloc(ncap + extra));
        std::memcpy(nb, block, done);
        XRPC_Free(block);
        block = nb;
        cap = ncap;
      }
      std::size_t piece = cap - done;
      stream_->get_bytes(block + done, piece);
      done += piece;
    }
  } catch (...) {
    XRPC_Free(block);
    throw;
  }
  return block;
}

void XDR_StreamInput::XDR_string(char** pp, xrpc_uint32_t maximum) {
  xrpc_uint32_t l = static_cast<xrpc_uint32_t>(stream_->get_int32());
  if (maximum != XDR_UNLIMITED && l > maximum) throw_invalid_size("XDR_StreamInput::XDR_string", l, maximum);
  std::size_t avail = stream_->bytes_available();
  if (l > avail) throw_stream_underflow("XDR_StreamInput::XDR_string", l, avail);
  char* target = ld<char*>(pp);
  if (!target) {
    char* s = reinterpret_cast<char*>(read_new_block(l, 1));
    s[l] = 0;
    st(pp, s);
  } else {
    read_block(reinterpret_cast<unsigned char*>(target), l);
  }
  skip_padding(l);
}

void XDR_StreamInput::XDR_fixedstring(char* array, xrpc_uint32_t capacity) {
  xrpc_uint32_t l = static_cast<xrpc_uint32_t>(stream_->get_int32());
  if (l >= capacity) throw_invalid_size("XDR_StreamInput::XDR_fixedstring", l, capacity);
  read_block(reinterpret_cast<unsigned char*>(array), l);
  array[l] = 0;
  skip_padding(l);
}

void XDR_StreamInput::XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) {
  xrpc_uint32_t l = static_cast<xrpc_uint32_t>(stream_->get_int32());
  if (maximum != XDR_UNLIMITED && l > maximum) throw_invalid_size("XDR_StreamInput::XDR_bytes", l, maximum);
  std::size_t avail = stream_->bytes_available();
  if (l > avail) throw_stream_underflow("XDR_StreamInput::XDR_bytes", l, avail);
  unsigned char* target = ld<unsigned char*>(pp);
  if (!target) {
    st(pp, read_new_block(l, 0));
    st(length, l);
  } else {
    st(length, l);
    read_block(target, l);
  }
  skip_padding(l);
}

void XDR_StreamInput::XDR_opaque(void* bytes, xrpc_uint32_t length) {
  read_block(static_cast<unsigned char*>(bytes), length);
  skip_padding(length);
}

void XDR_StreamInput::XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
                                xrpc_uint32_t element_size, xdrproc_t element) {
  xrpc_uint32_t n = static_cast<xrpc_uint32_t>(stream_->get_int32());
  std::size_t total;
  if (__builtin_mul_overflow(std::size_t(n), std::size_t(element_size), &total))
    throw_invalid_size("XDR_StreamInput::XDR_array", n, maximum);
  // Every element takes at least one word on the wire.
  std::size_t avail = stream_->bytes_available();
  if (avail != XRPC_Input_Stream::UNKNOWN_AVAILABLE && n > avail / 4)
    throw_stream_underflow("XDR_StreamInput::XDR_array", std::size_t(n) * 4, avail);
  // A block given by the caller is assumed to hold no more than the maximum.
  void* given = ld<void*>(pp);
  if (given && maximum != XDR_UNLIMITED && n > maximum)
    throw_invalid_size("XDR_StreamInput::XDR_array", n, maximum);
  if (n == 0) {
    st(count, xrpc_uint32_t(0));
    return;
  }
  if (given || total <= kEagerLimit) {
    void* block = given ? given : XRPC_Alloc(total);
    st(pp, block);
    std::memset(block, 0, total);
    st(count, n);
    XDR_vector(block, n, element_size, element);
    return;
  }
  // A large array: grow the block as elements actually arrive (the stream's bound may be a
  // peer's claim). The record shows no elements until all are decoded.
  st(count, xrpc_uint32_t(0));
  std::size_t cap = kEagerLimit / element_size;
  unsigned char* block = static_cast<unsigned char*>(XRPC_Alloc(cap * element_size));
  std::memset(block, 0, cap * element_size);
  std::size_t done = 0;
  try {
    for (; done < n; ++done) {
      if (done == cap) {
        std::size_t ncap = cap * 2 < n ? cap * 2 : n;
        unsigned char* nb = static_cast<unsigned char*>(XRPC_Alloc(ncap * element_size));
        std::memcpy(nb, block, cap * element_size);
        std::memset(nb + cap * element_size, 0, (ncap - cap) * element_size);
        XRPC_Free(block);
        block = nb;
        cap = ncap;
      }
      element(this, block + done * element_size);
    }
  } catch (...) {
    XDR_StreamFree releaser;
    std::size_t started = done < cap ? done + 1 : cap;
    try {
      releaser.XDR_vector(block, static_cast<xrpc_uint32_t>(started), element_size, element);
    } catch (...) {
      // The element that failed (an unlisted union value) fails its release the same way;
      // the decoding error is the one that passes on, and the block goes all the same.
    }
    XRPC_Free(block);
    throw;
  }
  st(pp, static_cast<void*>(block));
  st(count, n);
}

// ---------------------------------------------------------------- releaser

void XDR_StreamFree::XDR_string(char** pp, xrpc_uint32_t) {
  XRPC_Free(ld<char*>(pp));
  st(pp, static_cast<char*>(nullptr));
}

void XDR_StreamFree::XDR_bytes(unsigned char** pp, xrpc_uint32_t*, xrpc_uint32_t) {
  XRPC_Free(ld<unsigned char*>(pp));
  st(pp, static_cast<unsigned char*>(nullptr));
}

void XDR_StreamFree::XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t,
                               xrpc_uint32_t element_size, xdrproc_t element) {
  void* block = ld<void*>(pp);
  if (!block) return;
  xrpc_uint32_t n = ld<xrpc_uint32_t>(count);
  ESL_ASSERT_TEXT(n, "size");
  try {
    XDR_vector(block, n, element_size, element);
  } catch (...) {
    // An element that fails (a decode that stopped at an unlisted union value) still lets the
    // block go; the error passes on.
    XRPC_Free(block);
    st(pp, static_cast<void*>(nullptr));
    throw;
  }
  XRPC_Free(block);
  st(pp, static_cast<void*>(nullptr));
}

// ---------------------------------------------------------------- routines

void xdr_void(XDR_Stream*, void*) {}
void xdr_char(XDR_Stream* x, void* v) { x->XDR_char(static_cast<char*>(v)); }
void xdr_u_char(XDR_Stream* x, void* v) { x->XDR_u_char(static_cast<unsigned char*>(v)); }
void xdr_short(XDR_Stream* x, void* v) { x->XDR_short(static_cast<std::int16_t*>(v)); }
void xdr_u_short(XDR_Stream* x, void* v) { x->XDR_u_short(static_cast<std::uint16_t*>(v)); }
void xdr_int(XDR_Stream* x, void* v) { x->XDR_int(static_cast<xrpc_int32_t*>(v)); }
void xdr_u_int(XDR_Stream* x, void* v) { x->XDR_u_int(static_cast<xrpc_uint32_t*>(v)); }
void xdr_hyper(XDR_Stream* x, void* v) { x->XDR_hyper(static_cast<xrpc_int64_t*>(v)); }
void xdr_u_hyper(XDR_Stream* x, void* v) { x->XDR_u_hyper(static_cast<xrpc_uint64_t*>(v)); }
void xdr_bool(XDR_Stream* x, void* v) { x->XDR_bool(static_cast<bool*>(v)); }
void xdr_enum(XDR_Stream* x, void* v) { x->XDR_enum(v); }
void xdr_wrapstring(XDR_Stream* x, void* v) { x->XDR_string(static_cast<char**>(v), XDR_UNLIMITED); }

void xdr_string(XDR_Stream* x, char** pp, xrpc_uint32_t maximum) { x->XDR_string(pp, maximum); }
void xdr_fixedstring(XDR_Stream* x, char* array, xrpc_uint32_t capacity) { x->XDR_fixedstring(array, capacity); }
void xdr_bytes(XDR_Stream* x, unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) {
  x->XDR_bytes(pp, length, maximum);
}
void xdr_opaque(XDR_Stream* x, void* bytes, xrpc_uint32_t length) { x->XDR_opaque(bytes, length); }
void xdr_array(XDR_Stream* x, void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
               xrpc_uint32_t element_size, xdrproc_t element) {
  x->XDR_array(pp, count, maximum, element_size, element);
}
xrpc_uint32_t xdr_vector(XDR_Stream* x, void* base, xrpc_uint32_t count, xrpc_uint32_t element_size,
                         xdrproc_t element) {
  return x->XDR_vector(base, count, element_size, element);
}

// ---------------------------------------------------------------- header

const char* E2S_msg_type(xrpc_int32_t value) {
  switch (value) {
    case REQUEST: return "REQUEST";
    case REPLY: return "REPLY";
    case REQUEST_WITH_HASH: return "REQUEST_WITH_HASH";
    case REQUEST_WITH_TS: return "REQUEST_WITH_TS";
  }
  return "<Unknown:msg_type>";
}

const char* E2S_reply_status(xrpc_int32_t value) {
  switch (value) {
    case SUCCESS: return "SUCCESS";
    case INVALID_MODULE: return "INVALID_MODULE";
    case INVALID_INTERFACE: return "INVALID_INTERFACE";
    case INVALID_MEMBER: return "INVALID_MEMBER";
    case INVALID_HASH: return "INVALID_HASH";
    case GARBAGE_ARG: return "GARBAGE_ARG";
  }
  return "<Unknown:reply_status>";
}

static void code_header(XDR_Stream* x, xrpc_header* h, bool with_ts) {
  x->XDR_u_int(&h->xid);
  x->XDR_enum(&h->msg_type);
  switch (h->msg_type) {
    case REQUEST:
      x->XDR_u_int(&h->call_id);
      break;
    case REQUEST_WITH_HASH:
      x->XDR_u_int(&h->call_id);
      x->XDR_u_int(&h->hash);
      break;
    case REQUEST_WITH_TS:
      x->XDR_u_int(&h->call_id);
      x->XDR_u_int(&h->hash);
      if (with_ts) x->XDR_u_int(&h->timestamp);
      break;
    case REPLY:
      x->XDR_int(&h->reply_status);
      break;
    default:
      throw_invalid_union("xrpc_header", h->msg_type);
  }
}

void xdr_xrpc_header(XDR_Stream* x, void* h) { code_header(x, static_cast<xrpc_header*>(h), false); }
void xdr_xrpc_header_ts(XDR_Stream* x, void* h) { code_header(x, static_cast<xrpc_header*>(h), true); }
