// Untrusted bytes as a record-marked stream: the blocking TCP stream (via a byte socket over
// the input) and the non-blocking async stream both read and decode records from them.
#include <algorithm>
#include <vector>

#include "FuzzCommon.h"

namespace {

class Input_Socket : public XRPC_TCP_Socket {
 public:
  Input_Socket(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  // Returns 1 to 13 bytes for a non-zero request, capped by that request and by what is left: a
  // next byte of 30 allows 30 % 13 + 1 = 5. The end of the input is raised as an error instead of
  // a count of 0, and read_exact depends on that, since a 0 would keep its loop running.
  std::size_t read(void* b, std::size_t n) override {
    if (pos_ >= n_) throw_comm_error("Input_Socket::read", -10057);
    // Vary the read sizes with the data itself.
    std::size_t k = std::min({n, n_ - pos_, std::size_t(d_[pos_] % 13 + 1)});
    std::memcpy(b, d_ + pos_, k);
    pos_ += k;
    return k;
  }
  void read_exact(void* b, std::size_t n) override {
    unsigned char* p = static_cast<unsigned char*>(b);
    while (n) {
      std::size_t k = read(p, n);
      p += k;
      n -= k;
    }
  }
  void write(const void*, std::size_t) override {}

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

class Input_IO : public XRPC_Async_IO {
 public:
  Input_IO(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  int read(void* b, int n) override {
    if (pos_ >= n_) return 0;
    // The next byte allows 1 to 29 bytes, so 60 gives 60 % 29 + 1 = 3. The cap of 1 << 20 keeps
    // the remaining size within int.
    int k = std::min<int>({n, int(std::min<std::size_t>(n_ - pos_, 1 << 20)), d_[pos_] % 29 + 1});
    std::memcpy(b, d_ + pos_, std::size_t(k));
    pos_ += std::size_t(k);
    return k;
  }
  int write(const void*, int n) override { return n; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// Bounded like a server's per-connection memory.
class Bounded_Allocator : public XRPC_Async_Stream_Allocator {
 public:
  void* alloc(std::size_t n) override {
    if (used_ + n > (8u << 20)) return nullptr;
    used_ += n;
    return ::operator new(n);
  }
  // The size has to be the one given to alloc, or used_ drifts from the memory really held and the
  // 8 MiB limit with it.
  void free(void* b, std::size_t n) override {
    used_ -= n;
    ::operator delete(b);
  }

 private:
  std::size_t used_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    Input_Socket sock(data, size);
    XRPC_TCP_Stream s(&sock);
    for (int rec = 0; rec < 8; ++rec) {
      fz_record r;
      // Decoding can stop halfway while the release still walks the whole record; zeroing leaves
      // null pointers and zero counts in the fields not reached.
      std::memset(&r, 0, sizeof r);
      try {
        s.next_record();
        xrpc_header h;
        xdr_xrpc_header(s.in_xdr(), &h);
        xdr_fz_record(s.in_xdr(), &r);
      } catch (const XRPC_Error&) {
        XDR_Free(&r, xdr_fz_record);
        break;
      }
      XDR_Free(&r, xdr_fz_record);
    }
  }
  {
    Input_IO io(data, size);
    Bounded_Allocator alloc;
    XRPC_Async_Stream s(&io, &alloc);
    try {
      s.alloc_chunk(2000);
      for (int rec = 0; rec < 8; ++rec) {
        // A positive result asks for another call, 0 goes on to decoding and a negative one ends
        // the loop.
        int r = s.read_record();
        while (r > 0) r = s.read_record();
        if (r < 0) break;
        fz_record rec_v;
        std::memset(&rec_v, 0, sizeof rec_v);
        try {
          xrpc_header h;
          xdr_xrpc_header(s.in_xdr(), &h);
          xdr_fz_record(s.in_xdr(), &rec_v);
        } catch (const XRPC_Error&) {
        }
        // A record that failed to decode is also released and followed by a restart, so the next
        // one is still tried; the blocking half stops at its first error.
        XDR_Free(&rec_v, xdr_fz_record);
        s.restart();
      }
    } catch (const XRPC_Error&) {
    }
  }
  return 0;
}
