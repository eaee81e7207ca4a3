#include <gtest/gtest.h>

#include "esl/ESL_Object_Manager.h"

#include <cstring>
#include <string>
#include <vector>

#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "VelmN_Messages.h"
#include "xrpc/XRPC_Error.h"

namespace {
std::vector<unsigned char> frame(std::int32_t type, xdrproc_t proc, void* rec) {
  unsigned char buf[VELMN_FRAME_MAX];
  std::uint32_t n = velmn_encode_frame(buf, type, proc, rec);
  return {buf, buf + n};
}
}  // namespace

TEST(Frames, GoldenBytes) {
  t_msg_global_request hb{};
  hb.request_type = TL_GREQUEST_HB;
  EXPECT_EQ(frame(0, xdr_t_msg_global_request, &hb),
            (std::vector<unsigned char>{0, 8, 0, 0, 0, 0, 0, 1}));
  t_msg_global_request hello{};
  hello.request_type = TL_GREQUEST_HELLO;
  hello.my_hop = const_cast<char*>("abc");
  EXPECT_EQ(frame(0, xdr_t_msg_global_request, &hello),
            (std::vector<unsigned char>{0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x61, 0x62, 0x63, 0}));
  t_msg_channel_close c{};
  c.recipient_channel = 5;
  EXPECT_EQ(frame(10, xdr_t_msg_channel_close, &c),
            (std::vector<unsigned char>{0, 8, 0, 0x0A, 0, 0, 0, 5}));
  unsigned char d[11];
  velmn_encode_data_header(d, 1, 3);
  std::memcpy(d + 8, "ABC", 3);
  EXPECT_EQ(std::vector<unsigned char>(d, d + 11),
            (std::vector<unsigned char>{0, 0x0B, 0, 7, 0, 0, 0, 1, 0x41, 0x42, 0x43}));
}

TEST(Frames, OpenRoundTripAndShortPacketWord) {
  t_msg_channel_open o{};
  o.sender_channel = 7;
  o.initial_window_size = 32768;
  o.max_packet_size = 4128;
  o.channel_addressee = const_cast<char*>("app:AT_DATAMANAGER");
  auto f = frame(3, xdr_t_msg_channel_open, &o);
  // u_short travels as a full word: 4 + 4 + 4 + 4 + (4 + 18 + 2 padding)
  EXPECT_EQ(f.size(), 4u + 12 + 4 + 20);
  EXPECT_EQ(f[4 + 8 + 2], 0x10);
  EXPECT_EQ(f[4 + 8 + 3], 0x20);
  t_msg_channel_open back{};
  velmn_decode_body(f.data() + 4, f.size() - 4, xdr_t_msg_channel_open, &back);
  EXPECT_EQ(back.sender_channel, 7u);
  EXPECT_EQ(back.max_packet_size, 4128);
  EXPECT_STREQ(back.channel_addressee, "app:AT_DATAMANAGER");
  t_msg_channel_open_Free(&back);
}

TEST(Frames, UnionErrorAndShortBody) {
  unsigned char bad[] = {0, 0, 0, 2};
  t_msg_global_request r{};
  EXPECT_THROW(velmn_decode_body(bad, 4, xdr_t_msg_global_request, &r), XRPC_XDR_Error);
  t_msg_channel_open_confirm c{};
  unsigned char shortb[] = {0, 0, 0, 1, 0, 0};
  EXPECT_THROW(velmn_decode_body(shortb, 6, xdr_t_msg_channel_open_confirm, &c), ESL_Exception);
}

TEST(Frames, EnumerationTexts) {
  EXPECT_STREQ(__E2S_eTL_Reason_Code(eTL_Reason_Code(1)), "TL_RC_OPEN_ADMINISTRATIVELY_PROHIBITIED");
  EXPECT_STREQ(__E2S_eTL_MSG(eTL_MSG(14)), "<Unknown:eTL_MSG>");
  EXPECT_STREQ(__E2S_eTL_MSG(eTL_MSG(7)), "TL_MSG_CHANNEL_DATA");
  EXPECT_STREQ(__E2S_eTL_Global_Request_Type(eTL_Global_Request_Type(1)), "TL_GREQUEST_HB");
  EXPECT_STREQ(__E2S_eTL_Global_Request_Type(eTL_Global_Request_Type(-1)), "<Unknown:eTL_Global_Request_Type>");
}

class Chunks : public ::testing::Test {
 protected:
  void SetUp() override { policy_ = static_cast<mem_chunk_limits*>(mem_chunk_policy::acquire()); }
  void TearDown() override { policy_->release(); }
  mem_chunk_limits* policy_;
};

TEST_F(Chunks, ExactFillLinksEmptySuccessor) {
  mem_chunk_list l(16);
  std::vector<unsigned char> data(16, 'x');
  EXPECT_EQ(l.append(data.data(), 16), 16);
  EXPECT_EQ(l.size(), 16u);
  EXPECT_EQ(l.total(), 32u);
  EXPECT_EQ(l.append(data.data(), 0), 0);
  EXPECT_EQ(l.total(), 32u);
}

TEST_F(Chunks, ReadAcrossBoundaryFreesAndSingleBlockIsReused) {
  std::uint64_t base = policy_->common_usage();
  {
    mem_chunk_list l(8);
    const char* text = "abcdefghijklmnopqrst";
    ASSERT_EQ(l.append(text, 20), 20);
    EXPECT_EQ(l.total(), 24u);
    char out[32] = {};
    EXPECT_EQ(l.read(out, 10), 10u);
    EXPECT_EQ(std::string(out, 10), "abcdefghij");
    EXPECT_EQ(l.total(), 16u);
    EXPECT_EQ(l.consume(100), 10u);
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(l.total(), 8u);
    EXPECT_EQ(policy_->common_usage(), base + 8);
    const unsigned char* f;
    std::uint32_t n;
    l.front(f, n);
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(policy_->common_usage(), base);
}

// The policy in use keeps its two limits but never compares them: a list and the lists together
// grow past 10000000 bytes.
TEST_F(Chunks, ThePolicyInUseAdmitsBeyondItsStoredLimits) {
  EXPECT_EQ(policy_->per_list_limit(), 10000000u);
  EXPECT_EQ(policy_->common_limit(), 10000000u);
  const std::uint64_t base = policy_->common_usage();
  {
    mem_chunk_list a(4256), b(4256);
    std::vector<unsigned char> data(1 << 20, 'z');
    for (int i = 0; i < 11; ++i) ASSERT_EQ(a.append(data.data(), std::uint32_t(data.size())), int(data.size())) << i;
    ASSERT_EQ(b.append(data.data(), std::uint32_t(data.size())), int(data.size()));
    EXPECT_EQ(a.size(), 11u << 20);
    EXPECT_GT(a.total(), 10000000u);
    EXPECT_EQ(policy_->common_usage(), base + a.total() + b.total());
    std::vector<unsigned char> out(data.size());
    EXPECT_EQ(a.read(out.data(), std::uint32_t(out.size())), out.size());
    EXPECT_EQ(out, data);
  }
  EXPECT_EQ(policy_->common_usage(), base);
}

namespace {
// A policy that admits a fixed number of blocks in all.
class Counting_Policy : public mem_chunk_policy {
 public:
  explicit Counting_Policy(int blocks) : left_(blocks) {}
  bool reg_alloc(const mem_chunk_list*, std::uint32_t) override { return take(); }
  bool record_alloc(const mem_chunk_list*, std::uint32_t) override { return take(); }
  void reg_free(const mem_chunk_list*, std::uint32_t) override { ++left_; }
  void register_list(const mem_chunk_list*) override {}
  void unregister_list(const mem_chunk_list*) override {}

 private:
  bool take() { return left_ > 0 ? (--left_, true) : false; }
  int left_;
};
}  // namespace

// A policy that refuses: the first block fails the list's construction with the declining text;
// a further block fails the append with -1 and nothing of it stays queued.
TEST(ChunkRefusal, ARefusedBlockFailsConstructionOrTheWholeAppend) {
  auto* policy = new Counting_Policy(3);
  ASSERT_EQ(mem_chunk_policy::current(), policy);
  {
    mem_chunk_list l(16);
    std::vector<unsigned char> data(100, 'y');
    EXPECT_EQ(l.append(data.data(), 20), 20);  // a second block
    EXPECT_EQ(l.append(data.data(), 40), -1);   // would need two more
    EXPECT_EQ(l.size(), 20u);
    EXPECT_EQ(l.total(), 32u);
    mem_chunk_list other(16);  // the last block
    std::string what;
    try {
      mem_chunk_list refused(16);
    } catch (const ESL_Exception& e) {
      what = e.what();
    }
    EXPECT_NE(what.find("Declined to allocate mem_chunk(16)"), std::string::npos) << what;
    std::string got;
    l.read_all(got);
    EXPECT_EQ(got, std::string(20, 'y'));
  }
  policy->release();
  EXPECT_EQ(mem_chunk_policy::current(), nullptr);
}

namespace {
class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
const auto* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);
}  // namespace
