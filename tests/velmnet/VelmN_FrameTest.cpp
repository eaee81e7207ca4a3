#include <gtest/gtest.h>

#include "esl/ESL_Object_Manager.h"

#include <cstring>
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

TEST_F(Chunks, LimitsRefuseWithoutPartialAppend) {
  policy_->set_limits(64, 1000000);
  {
    mem_chunk_list l(16);
    std::vector<unsigned char> data(100, 'y');
    EXPECT_EQ(l.append(data.data(), 40), 40);
    EXPECT_EQ(l.append(data.data(), 40), -1);  // would need 96 bytes of blocks
    EXPECT_EQ(l.size(), 40u);
    EXPECT_EQ(l.total(), 48u);
  }
  policy_->set_limits(8, 1000000);
  EXPECT_THROW(mem_chunk_list(16), ESL_Exception);
  policy_->set_limits(mem_chunk_limits::default_limit, mem_chunk_limits::default_limit);
}

namespace {
class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
const auto* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);
}  // namespace
