// Shared fixtures of the remote-call engine tests: base-library start-up with a capturing log
// device, in-memory byte sockets, and a test record covering every XDR kind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC.h"

namespace xrpc_test {

typedef std::vector<unsigned char> Bytes;

// ---------------------------------------------------------------- log capture

inline std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}
inline std::string& log_text() {
  static std::string s;
  return s;
}

class Capture_Device : public ESL_Debug_Device {
 public:
  void lock() override {}
  void unlock() override {}
  void write(const char* format, va_list args) override {
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> g(log_mutex());
    log_text() += buf;
  }
  void set_enabled(bool) override {}
  bool is_enabled() override { return true; }
  void flush() override {}
};

inline ESL_Debug_Device* capture_factory(const char*) { return new Capture_Device(); }

inline void clear_log() {
  std::lock_guard<std::mutex> g(log_mutex());
  log_text().clear();
}
inline std::string log() {
  std::lock_guard<std::mutex> g(log_mutex());
  return log_text();
}
inline int log_count(const std::string& needle) {
  std::string s = log();
  int n = 0;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// Sets the "xrpc" group's maximum level (lines above it are dropped).
inline void set_xrpc_level(int level) {
  ESL_Debug_Settings s;
  s.max_level = level;
  ESL_Debug_Manager::instance().set_group_config("xrpc", s, true);
}

class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // No configuration file beside the test: the manager asks the factory for its device.
    ESL_Debug_Manager::set_device_factory(capture_factory);
    ESL_Object_Manager::startup();
  }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};

inline ::testing::Environment* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);

// ---------------------------------------------------------------- byte helpers

inline void put_be32(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<unsigned char>(v >> 24));
  b.push_back(static_cast<unsigned char>(v >> 16));
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
inline Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (auto w : ws) put_be32(b, w);
  return b;
}
inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline std::uint32_t be32_at(const Bytes& b, std::size_t off) {
  return std::uint32_t(b[off]) << 24 | std::uint32_t(b[off + 1]) << 16 | std::uint32_t(b[off + 2]) << 8 |
         b[off + 3];
}
// One record as a single last fragment.
inline Bytes record(const Bytes& payload) {
  Bytes b;
  put_be32(b, std::uint32_t(payload.size()) | RM_LAST_FRAGMENT);
  return cat(b, payload);
}

// Encodes `value` with `routine` into bytes (memory stream).
inline Bytes encode(xdrproc_t routine, void* value, std::size_t room = 1 << 16) {
  Bytes buf(room);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  routine(out.xdr(), value);
  buf.resize(out.size());
  return buf;
}

// ---------------------------------------------------------------- sockets

// Scripted socket: reads come from a fixed byte string (at most `max_read` per read), writes
// are collected. Reading past the script is a communication error, never a hang.
class Script_Socket : public XRPC_TCP_Socket {
 public:
  explicit Script_Socket(Bytes input = {}, std::size_t max_read = 1 << 30)
      : input_(std::move(input)), max_read_(max_read) {}
  std::size_t read(void* buffer, std::size_t n) override {
    ++reads;
    if (pos_ >= input_.size()) throw_comm_error("Script_Socket::read", -10057);
    std::size_t k = std::min({n, input_.size() - pos_, max_read_});
    std::memcpy(buffer, input_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  void read_exact(void* buffer, std::size_t n) override {
    unsigned char* p = static_cast<unsigned char*>(buffer);
    while (n) {
      std::size_t k = read(p, n);
      p += k;
      n -= k;
    }
  }
  void write(const void* buffer, std::size_t n) override {
    ++writes;
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    output.insert(output.end(), p, p + n);
    write_sizes.push_back(n);
  }
  void release() override { ++released; }
  void append_input(const Bytes& b) { input_.insert(input_.end(), b.begin(), b.end()); }
  std::size_t consumed() const { return pos_; }

  Bytes output;
  std::vector<std::size_t> write_sizes;
  int reads = 0, writes = 0, released = 0;

 private:
  Bytes input_;
  std::size_t pos_ = 0;
  std::size_t max_read_;
};

// One direction of an in-memory connection.
class Mem_Pipe {
 public:
  void write(const void* p, std::size_t n) {
    std::lock_guard<std::mutex> g(m_);
    const unsigned char* b = static_cast<const unsigned char*>(p);
    q_.insert(q_.end(), b, b + n);
    cv_.notify_all();
  }
  // Up to n bytes; 0 when closed and empty; -1 on time-out.
  long read(void* p, std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(m_);
    if (!cv_.wait_for(g, timeout, [&] { return !q_.empty() || closed_; })) return -1;
    if (q_.empty()) return 0;
    std::size_t k = std::min(n, q_.size());
    std::copy(q_.begin(), q_.begin() + long(k), static_cast<unsigned char*>(p));
    q_.erase(q_.begin(), q_.begin() + long(k));
    return long(k);
  }
  void close() {
    std::lock_guard<std::mutex> g(m_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<unsigned char> q_;
  bool closed_ = false;
};

// Blocking socket end over two pipes, with a bounded wait.
class Pipe_Socket : public XRPC_TCP_Socket {
 public:
  Pipe_Socket(Mem_Pipe* in, Mem_Pipe* out, std::chrono::milliseconds timeout = std::chrono::seconds(10))
      : in_(in), out_(out), timeout_(timeout) {}
  std::size_t read(void* buffer, std::size_t n) override {
    long k = in_->read(buffer, n, timeout_);
    if (k < 0) throw_comm_error("Pipe_Socket::read", 10060);
    if (k == 0) throw_comm_error("Pipe_Socket::read", -10057);
    return std::size_t(k);
  }
  void read_exact(void* buffer, std::size_t n) override {
    unsigned char* p = static_cast<unsigned char*>(buffer);
    while (n) {
      std::size_t k = read(p, n);
      p += k;
      n -= k;
    }
  }
  void write(const void* buffer, std::size_t n) override { out_->write(buffer, n); }
  void close() { out_->close(); }

 private:
  Mem_Pipe* in_;
  Mem_Pipe* out_;
  std::chrono::milliseconds timeout_;
};

// Two connected socket ends.
struct Socket_Pair {
  Mem_Pipe a_to_b, b_to_a;
  Pipe_Socket a{&b_to_a, &a_to_b};
  Pipe_Socket b{&a_to_b, &b_to_a};
};

// ---------------------------------------------------------------- a record of every kind

#pragma pack(push, 1)
struct t_item {
  xrpc_int32_t id;
  char* label;
};
struct t_all {
  char c;
  unsigned char uc;
  std::int16_t s;
  std::uint16_t us;
  xrpc_int32_t i;
  xrpc_uint32_t ui;
  xrpc_int64_t h;
  xrpc_uint64_t uh;
  bool b;
  xrpc_int32_t e;  // an enumeration
  char* str;       // string<16>
  char fixed[8];   // fixed string of capacity 8
  struct {
    xrpc_uint32_t len;
    unsigned char* val;
  } blob;                  // bytes<32>
  unsigned char op[5];     // opaque[5]
  xrpc_int32_t vec[3];     // int[3]
  struct {
    xrpc_uint32_t len;
    t_item* val;
  } items;  // t_item<>
};
#pragma pack(pop)

inline void xdr_t_item(XDR_Stream* x, void* v) {
  t_item* p = static_cast<t_item*>(v);
  xdr_int(x, &p->id);
  x->XDR_string(&p->label, XDR_UNLIMITED);
}

inline void xdr_t_all(XDR_Stream* x, void* v) {
  t_all* p = static_cast<t_all*>(v);
  xdr_char(x, &p->c);
  xdr_u_char(x, &p->uc);
  xdr_short(x, &p->s);
  xdr_u_short(x, &p->us);
  xdr_int(x, &p->i);
  xdr_u_int(x, &p->ui);
  xdr_hyper(x, &p->h);
  xdr_u_hyper(x, &p->uh);
  xdr_bool(x, &p->b);
  xdr_enum(x, &p->e);
  x->XDR_string(&p->str, 16);
  x->XDR_fixedstring(p->fixed, sizeof p->fixed);
  x->XDR_bytes(&p->blob.val, &p->blob.len, 32);
  x->XDR_opaque(p->op, sizeof p->op);
  x->XDR_vector(p->vec, 3, sizeof(xrpc_int32_t), xdr_int);
  x->XDR_array(reinterpret_cast<void**>(&p->items.val), &p->items.len, XDR_UNLIMITED, sizeof(t_item),
               xdr_t_item);
}

// Fills a record with owned data (XRPC_Alloc), to be released with XDR_Free.
inline void fill_all(t_all& a) {
  std::memset(&a, 0, sizeof a);
  a.c = -3;
  a.uc = 250;
  a.s = -1234;
  a.us = 65000;
  a.i = -7;
  a.ui = 0xDEADBEEF;
  a.h = -((xrpc_int64_t(1) << 40) + 5);
  a.uh = (xrpc_uint64_t(1) << 32) + 2;
  a.b = true;
  a.e = 3;
  a.str = XRPC_Strdup("hello");
  std::strcpy(a.fixed, "abc");
  a.blob.len = 3;
  a.blob.val = static_cast<unsigned char*>(XRPC_Alloc(3));
  std::memcpy(a.blob.val, "\x01\x02\x03", 3);
  std::memcpy(a.op, "\x10\x11\x12\x13\x14", 5);
  a.vec[0] = 1;
  a.vec[1] = 2;
  a.vec[2] = 3;
  a.items.len = 2;
  a.items.val = static_cast<t_item*>(XRPC_Alloc(2 * sizeof(t_item)));
  a.items.val[0].id = 10;
  a.items.val[0].label = XRPC_Strdup("ten");
  a.items.val[1].id = 11;
  a.items.val[1].label = nullptr;
}

// A copy of a (possibly misaligned) packed field, safe to bind to a reference.
template <class T>
T cp(T v) {
  return v;
}

inline void expect_same_all(const t_all& a, const t_all& b) {
  EXPECT_EQ(cp(a.c), cp(b.c));
  EXPECT_EQ(cp(a.uc), cp(b.uc));
  EXPECT_EQ(cp(a.s), cp(b.s));
  EXPECT_EQ(cp(a.us), cp(b.us));
  EXPECT_EQ(cp(a.i), cp(b.i));
  EXPECT_EQ(cp(a.ui), cp(b.ui));
  EXPECT_EQ(cp(a.h), cp(b.h));
  EXPECT_EQ(cp(a.uh), cp(b.uh));
  EXPECT_EQ(cp(a.b), cp(b.b));
  EXPECT_EQ(cp(a.e), cp(b.e));
  const char* sa = a.str;
  const char* sb = b.str;
  EXPECT_STREQ(sa ? sa : "", sb ? sb : "");
  EXPECT_STREQ(a.fixed, b.fixed);
  ASSERT_EQ(cp(a.blob.len), cp(b.blob.len));
  EXPECT_EQ(0, std::memcmp(cp(a.blob.val), cp(b.blob.val), a.blob.len));
  EXPECT_EQ(0, std::memcmp(a.op, b.op, 5));
  EXPECT_EQ(0, std::memcmp(a.vec, b.vec, sizeof a.vec));
  ASSERT_EQ(cp(a.items.len), cp(b.items.len));
  for (xrpc_uint32_t k = 0; k < a.items.len; ++k) {
    EXPECT_EQ(cp(a.items.val[k].id), cp(b.items.val[k].id));
    const char* la = a.items.val[k].label;
    const char* lb = b.items.val[k].label;
    EXPECT_STREQ(la ? la : "", lb ? lb : "");
  }
}

}  // namespace xrpc_test
