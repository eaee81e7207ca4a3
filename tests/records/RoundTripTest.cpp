// Every generated record and union, unit by unit: filled, encoded, decoded, deep-copied,
// compared field by field, re-encoded and freed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RecordWalk.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace records_test {
namespace {

using Bytes = std::vector<unsigned char>;

// One scratch buffer for every encoding: a fresh zeroed megabyte each time cost more than the
// coding itself.
Bytes encode(const void* rec, xdrproc_t proc) {
  static Bytes scratch(1 << 20);
  XRPC_Memory_Stream::Output out(scratch.data(), scratch.size());
  proc(out.xdr(), const_cast<void*>(rec));
  return Bytes(scratch.begin(), scratch.begin() + std::ptrdiff_t(out.size()));
}

// A zero-filled block the size of one record, released with what it owns.
class Record {
 public:
  Record(const TypeEntry& t) : t_(t), p_(std::calloc(1, t.desc->size_)) {}
  ~Record() {
    XDR_Free_Safe(p_, t_.proc);
    std::free(p_);
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  void* get() const { return p_; }

 private:
  const TypeEntry& t_;
  void* p_;
};

void round_trip(const TypeEntry& t, std::uint64_t seed) {
  SCOPED_TRACE(std::string(t.name) + " seed " + std::to_string(seed));
  Rng rng(seed);
  Record a(t), b(t), c(t);
  fill(a.get(), t.desc, rng);
  Bytes wire = encode(a.get(), t.proc);
  ASSERT_EQ(wire.size() % 4, 0u);
  {
    XRPC_Memory_Stream::Input in(wire.data(), wire.size());
    t.proc(in.xdr(), b.get());
    EXPECT_EQ(in.bytes_available(), 0u) << "decode left bytes over";
  }
  for (const std::string& d : compare(a.get(), b.get(), t.desc, t.name)) ADD_FAILURE() << "decoded: " << d;
  X2X_copy(c.get(), b.get(), t.desc);
  for (const std::string& d : compare(a.get(), c.get(), t.desc, t.name)) ADD_FAILURE() << "copied: " << d;
  EXPECT_EQ(encode(c.get(), t.proc), wire) << "copy codes differently";
  // A shorter input is refused, never read past its end.
  if (!wire.empty()) {
    Record d(t);
    XRPC_Memory_Stream::Input in(wire.data(), wire.size() - 4);
    EXPECT_ANY_THROW(t.proc(in.xdr(), d.get()));
  }
}

class RoundTrip : public ::testing::TestWithParam<const UnitEntry*> {};

TEST_P(RoundTrip, EveryRecordAndUnion) {
  ESL_Object_Manager_Scope om;
  for (const TypeEntry* t = GetParam()->types; t->name; ++t)
    for (std::uint64_t seed = 1; seed <= 12; ++seed) round_trip(*t, seed);
}

std::vector<const UnitEntry*> units() {
  std::vector<const UnitEntry*> v;
  for (const UnitEntry* u = kUnits; u->unit; ++u) v.push_back(u);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Units, RoundTrip, ::testing::ValuesIn(units()),
                         [](const ::testing::TestParamInfo<const UnitEntry*>& i) {
                           return std::string(i.param->unit);
                         });

}  // namespace
}  // namespace records_test
