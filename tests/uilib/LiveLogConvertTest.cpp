// In-place conversion of polled live-log blocks from network to host order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "uilib/queries/LiveLogConvert.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_be(Bytes& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

template <class T>
T host_at(const Bytes& b, std::size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// A SIP log packet (type 2) with `text` as its payload.
Bytes sip_log(std::uint16_t text) {
  Bytes b(28 + text, 'x');
  put_be(b, 0, 2, 4);
  put_be(b, 4, 5060, 2);
  put_be(b, 6, 5070, 2);
  put_be(b, 8, 0x0A000001, 4);
  put_be(b, 12, 0x0A000002, 4);
  put_be(b, 16, 0x0102030405060708ull, 8);
  put_be(b, 24, 1, 2);
  put_be(b, 26, text, 2);
  return b;
}

Bytes append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(LiveLogConvert, SipLogPacketFieldsInHostOrderPayloadUnchanged) {
  Bytes b = sip_log(300);
  ASSERT_EQ(b.size(), 328u);
  EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), 328u);
  EXPECT_EQ(host_at<std::uint32_t>(b, 0), 2u);
  EXPECT_EQ(host_at<std::uint16_t>(b, 4), 5060);
  EXPECT_EQ(host_at<std::uint16_t>(b, 6), 5070);
  EXPECT_EQ(host_at<std::uint32_t>(b, 8), 0x0A000001u);
  EXPECT_EQ(host_at<std::uint32_t>(b, 12), 0x0A000002u);
  EXPECT_EQ(host_at<std::uint64_t>(b, 16), 0x0102030405060708ull);
  EXPECT_EQ(host_at<std::uint16_t>(b, 24), 1);
  EXPECT_EQ(host_at<std::uint16_t>(b, 26), 300);
  EXPECT_EQ(Bytes(b.begin() + 28, b.end()), Bytes(300, 'x'));
}

TEST(LiveLogConvert, EveryPacketTypeConvertsItsFields) {
  struct Case {
    std::uint32_t type;
    std::size_t fixed;
    std::vector<std::pair<std::size_t, int>> fields;  // offset, width
    std::size_t length_at;                            // 0: no payload
    int length_width;
  };
  const Case cases[] = {
      {1, 16, {{4, 8}, {12, 4}}, 12, 4},
      {3, 16, {{4, 2}, {6, 8}, {14, 2}}, 14, 2},
      {4, 18, {{4, 2}, {6, 2}, {8, 2}, {10, 8}}, 0, 0},
      {5, 308, {{4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {284, 8}, {292, 2}, {294, 2}, {296, 2}, {298, 4}, {302, 4}, {306, 2}}, 306, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::size_t payload = c.length_at ? 7 : 0;
    Bytes b(c.fixed + payload, 0xEE);
    put_be(b, 0, c.type, 4);
    std::uint64_t v = 0x11;
    for (auto [at, width] : c.fields) put_be(b, at, v++, width);
    if (c.length_at) put_be(b, c.length_at, payload, c.length_width);
    Bytes before = b;
    EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), b.size());
    EXPECT_EQ(host_at<std::uint32_t>(b, 0), c.type);
    v = 0x11;
    for (auto [at, width] : c.fields) {
      if (at == c.length_at) {
        ++v;
        continue;
      }
      std::uint64_t got = width == 2 ? host_at<std::uint16_t>(b, at)
                          : width == 4 ? host_at<std::uint32_t>(b, at)
                                       : host_at<std::uint64_t>(b, at);
      EXPECT_EQ(got, v++) << "offset " << at;
    }
    if (c.type == 5) {
      EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 284), Bytes(before.begin() + 28, before.begin() + 284));
    }
    EXPECT_EQ(Bytes(b.end() - payload, b.end()), Bytes(payload, 0xEE));
  }
}

TEST(LiveLogConvert, WalkEnds) {
  // A block ending with 20 bytes of a type-2 packet: those stay as received, all bytes walked.
  Bytes whole = sip_log(10);
  Bytes tail = sip_log(10);
  tail.resize(20);
  Bytes b = append(whole, tail);
  Bytes before = b;
  EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), b.size());
  EXPECT_EQ(Bytes(b.begin() + 38, b.end()), Bytes(before.begin() + 38, before.end()));

  // The third packet of an unknown kind (web chat, 6): the first two converted, the rest as received.
  Bytes chat(40, 0);
  put_be(chat, 0, 6, 4);
  put_be(chat, 4, 0x1234, 2);
  b = append(append(sip_log(3), sip_log(4)), chat);
  EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), b.size());
  EXPECT_EQ(host_at<std::uint32_t>(b, 31), 2u);
  EXPECT_EQ(b[31 + 32 + 3], 6);  // still big-endian
  EXPECT_EQ(b[31 + 32 + 4], 0x12);

  // Fewer than 4 bytes after the last packet: counted up to that packet.
  b = append(sip_log(2), Bytes{1, 2, 3});
  EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), 30u);

  // A payload length beyond the block: the fixed part is converted, the walk ends at the end.
  b = sip_log(2);
  put_be(b, 26, 5000, 2);
  EXPECT_EQ(sip2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), b.size());
  EXPECT_EQ(host_at<std::uint16_t>(b, 26), 5000);

  EXPECT_EQ(sip2ui_convert_block(nullptr, 0), 0u);
  Bytes empty;
  EXPECT_EQ(sip2ui_convert_block(empty.data(), 0), 0u);
}

TEST(LiveLogConvert, ScriptTraceConvertsWholeRecordsOnly) {
  Bytes b(2500, 0);
  for (std::size_t r = 0; r < 3; ++r) {
    std::size_t at = r * 980;
    if (at + 980 > b.size()) break;
    put_be(b, at, 0xAABBCCDD00000000ull + r, 8);
    put_be(b, at + 8, 3, 2);
    std::memcpy(b.data() + at + 10, "script.vxml", 11);
    put_be(b, at + 138, 1700000000ull, 8);
    put_be(b, at + 466, 4, 2);
  }
  put_be(b, 1960, 0x0102030405060708ull, 8);  // part of an incomplete third record
  EXPECT_EQ(ivs2ui_convert_block(b.data(), static_cast<std::uint32_t>(b.size())), 1960u);
  for (std::size_t r = 0; r < 2; ++r) {
    std::size_t at = r * 980;
    EXPECT_EQ(host_at<std::uint64_t>(b, at), 0xAABBCCDD00000000ull + r);
    EXPECT_EQ(host_at<std::uint16_t>(b, at + 8), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data() + at + 10)), "script.vxml");
    EXPECT_EQ(host_at<std::uint64_t>(b, at + 138), 1700000000ull);
    EXPECT_EQ(host_at<std::uint16_t>(b, at + 466), 4);
  }
  EXPECT_EQ(b[1960], 0x01);  // left as received
}
