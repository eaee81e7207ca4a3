// Decodes untrusted bytes as any generated record or union: the first two bytes (big-endian)
// pick the type from all units' type tables, the rest is its encoding. What decodes is encoded
// again, deep-copied, printed and released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCommon.h"
#include "VelmGenRuntime.h"
#include "xrpc/XRPC_Memory_Stream.h"

#define VELM_UNIT(u)                                      \
  extern const velm_gen::Type_Entry u##_type_table[];   \
  extern const std::size_t u##_type_count;
#include "velm_units.inc"
#undef VELM_UNIT

namespace {

std::vector<const velm_gen::Type_Entry*> all_types() {
  std::vector<const velm_gen::Type_Entry*> v;
#define VELM_UNIT(u) \
  for (std::size_t i = 0; i < u##_type_count; ++i) v.push_back(&u##_type_table[i]);
#include "velm_units.inc"
#undef VELM_UNIT
  return v;
}

class NullPrinter : public XRPC_Printer {
 public:
  void begin(Op, const char*, const char*, const void*) override {}
  void end(Op, const char*) override {}
  void print_scalar(Op, const char*, std::int64_t) override {}
  void print_real(Op, const char*, double) override {}
  void print_enum(const char*, const char* text, std::int32_t) override { sink += text ? text[0] : 0; }
  void print_string(const char*, const char* text) override { sink += text ? std::strlen(text) : 0; }
  void print_fixedstring(const char*, const char* b, std::uint32_t n) override { sink += strnlen(b, n); }
  void print_bytes(const char*, const void* d, std::uint32_t n) override {
    if (n) sink += static_cast<const unsigned char*>(d)[n - 1];
  }
  void print_array(const char*, const void* e, std::uint32_t count, std::uint32_t size,
                   xprintproc_t element) override {
    for (std::uint32_t i = 0; i < count; ++i)
      element(this, "", static_cast<const unsigned char*>(e) + std::size_t(i) * size);
  }
  void empty_arm(const char*, std::int32_t) override {}
  std::size_t sink = 0;
};

struct Record {
  explicit Record(const velm_gen::Type_Entry& e) : e(e), mem(e.size + 1, 0) {
    if (e.construct) e.construct(mem.data());
  }
  ~Record() { XDR_Free_Safe(mem.data(), e.xdr); }
  const velm_gen::Type_Entry& e;
  std::vector<unsigned char> mem;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<const velm_gen::Type_Entry*> types = all_types();
  if (size < 2 || types.empty()) return 0;
  const velm_gen::Type_Entry& e = *types[((data[0] << 8) | data[1]) % types.size()];
  Record r(e);
  try {
    XRPC_Memory_Stream::Input in(data + 2, size - 2);
    e.xdr(in.xdr(), r.mem.data());
  } catch (const XRPC_Error&) {
    return 0;
  } catch (const ESL_Exception&) {
    return 0;
  }
  // Whatever decoded encodes again (a decoder normalises bools and padding, so the bytes may
  // differ) and copies.
  std::vector<unsigned char> out(size * 2 + 64);
  XRPC_Memory_Stream::Output o(out.data(), out.size());
  e.xdr(o.xdr(), r.mem.data());
  if (e.desc) {
    // The copy enforces array maxima that decoding only passes on: it may refuse cleanly.
    Record copy(e);
    try {
      X2X_copy(copy.mem.data(), r.mem.data(), e.desc);
    } catch (const XRPC_Error&) {
    }
  }
  if (e.print) {
    NullPrinter p;
    e.print(&p, "v", r.mem.data());
  }
  return 0;
}
