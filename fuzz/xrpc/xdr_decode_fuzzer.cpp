// Decodes untrusted bytes as a request header and a record of every XDR kind from memory;
// whatever decodes is encoded again and released.
#include <vector>

#include "FuzzCommon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XRPC_Memory_Stream::Input in(data, size);
  fz_record r;
  std::memset(&r, 0, sizeof r);
  try {
    xrpc_header h;
    xdr_xrpc_header_ts(in.xdr(), &h);
    xdr_fz_record(in.xdr(), &r);
    std::vector<unsigned char> out(size * 2 + 64);
    XRPC_Memory_Stream::Output o(out.data(), out.size());
    xdr_fz_record(o.xdr(), &r);
  } catch (const XRPC_Error&) {
  } catch (const ESL_Exception&) {
  }
  XDR_Free(&r, xdr_fz_record);
  return 0;
}
