// Decodes untrusted bytes as the value of a configuration table or as a module's update list (the
// first byte chooses which); what decodes is encoded, decoded again and compared, merged into a
// second decoded value the way velmsim's store merges an update (a table of rows: its rows applied
// by operation), and released.
#include <cstdlib>
#include <string>
#include <vector>

#include "VelmConfigUnits.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace {

struct Kind {
  const XRPC_Type_Desc* type;  // null: not merged
  xdrproc_t proc;
  std::size_t size;
};

#define FZ_TABLE(M, table, T, number, arm) kinds.push_back({&::xtd_##T, ::xdr_##T, sizeof(::T)});
#define FZ_MODULE(M)                                                                    \
  VELM_CONFIG_TABLES_##M(FZ_TABLE)                                                      \
  kinds.push_back({nullptr, ::xdr_##M##_Update_ArgList, sizeof(::M##_Update_ArgList)});

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = [] {
    std::vector<Kind> kinds;
    VELM_CONFIG_RECORD_MODULES(FZ_MODULE)
    return kinds;
  }();
  return k;
}

struct Value {
  const Kind& k;
  std::vector<unsigned char> bytes;
  explicit Value(const Kind& kind) : k(kind), bytes(kind.size, 0) {}
  ~Value() { XDR_Free_Safe(bytes.data(), k.proc); }
  // Decodes from `in`; false when the input is refused.
  bool decode(XRPC_Memory_Stream::Input& in) {
    try {
      k.proc(in.xdr(), bytes.data());
      return true;
    } catch (const ESL_Exception&) {
      return false;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ESL_Debug_Manager::set_autoload(false);
  ESL_Object_Manager::startup();
  ESL_Debug_Settings off;
  off.enabled = false;
  ESL_Debug_Manager::instance().set_group_config("xrpc", off, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Kind& k = kinds()[data[0] % kinds().size()];
  XRPC_Memory_Stream::Input in(data + 1, size - 1);
  Value a(k);
  if (!a.decode(in)) return 0;
  std::string first = sim_xdr_encode(k.proc, a.bytes.data());
  {
    Value again(k);
    XRPC_Memory_Stream::Input in2(first.data(), first.size());
    if (!again.decode(in2) || sim_xdr_encode(k.proc, again.bytes.data()) != first) std::abort();
  }
  // What is left of the input, as a second value merged into the first.
  if (k.type) {
    Value b(k);
    if (b.decode(in)) {
      // A table of rows: the second value's rows applied by their operations, or refused.
      try {
        sim_config_merge(a.bytes.data(), b.bytes.data(), k.type);
      } catch (const ESL_Exception&) {
      }
      (void)sim_xdr_encode(k.proc, a.bytes.data());
      (void)sim_xdr_encode(k.proc, b.bytes.data());
    }
  }
  return 0;
}
