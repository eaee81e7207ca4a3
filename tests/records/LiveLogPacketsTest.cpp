// Live-log blocks: golden packets of every kind, and blocks that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "uilib/livelog/LiveLogPackets.h"

namespace {

using namespace IPC_SIP2UI_DbgLog;
using velm_livelog::PacketError;
using velm_livelog::read_log_block;
using velm_livelog::read_script_block;

// Yields a copy of the value. The gtest macros take their arguments by reference, and a reference
// needs an aligned object, while packet fields can sit at odd places such as the double at offset
// 6 checked below.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

// Builds big-endian packet images.
struct Block {
  std::vector<unsigned char> b;
  // Appends the low 16 bits, high byte first: 0x8001 becomes 80 01. Higher bits are dropped
  // without notice, so a length passed here has to fit in 16 bits.
  Block& u16(unsigned v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Block& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Block& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v >> 32)).u32(static_cast<std::uint32_t>(v)); }
  // The bit pattern is copied, not the number converted, so fractions and signs such as -1.25
  // reach the reader exactly and can be compared with EXPECT_EQ.
  Block& f64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return u64(bits);
  }
  // Writes exactly width bytes: a shorter string is padded with zeros and a longer one is cut. A
  // string that fills the width leaves no terminator in the field.
  Block& text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  Block& bytes(const std::string& s) { return text(s, s.size()); }
  // The header takes 28 bytes (4 + 2 + 2 + 4 + 4 + 8 + 2 + 2), the last two being the data length.
  // The offsets expected by the tests below count on this size.
  Block& sip(const std::string& msg) {
    return u32(eSip2UI_LogPacket).u16(5060).u16(5062).u32(0x0A000001).u32(0x0A000002).f64(12.5).u16(1)
        .u16(static_cast<unsigned>(msg.size())).bytes(msg);
  }
  // Takes 18 bytes (4 + 2 + 2 + 2 + 8) and has no length field or data.
  Block& isdn_call_id() { return u32(eIsdn2UI_GCIDPacket).u16(1).u16(2).u16(0x8001).f64(77.0); }
};

TEST(LiveLogBlock, SipPacketWithoutDataThenIsdnCallId) {
  Block blk;
  blk.sip("").isdn_call_id();
  // 28 bytes of SIP header without data plus 18 bytes of call id. The second packet is found only
  // if a data length of zero moves the reader on by the header alone.
  ASSERT_EQ(blk.b.size(), 46u);
  auto packets = read_log_block(blk.b.data(), blk.b.size());
  ASSERT_EQ(packets.size(), 2u);
  const auto& s = std::get<SIP2UI_Log_Packet>(packets[0]);
  EXPECT_EQ(V(s.header.src_port), 5060);
  EXPECT_EQ(V(s.header.dst_port), 5062);
  EXPECT_EQ(V(s.header.src_ip), 0x0A000001u);
  EXPECT_EQ(V(s.header.timestamp), 12.5);
  EXPECT_EQ(V(s.header.sip_packet_lenght), 0);
  const auto& g = std::get<Isdn2UI_GCID_Packet>(packets[1]);
  EXPECT_EQ(V(g.callref), 0x8001);
  EXPECT_EQ(V(g.gcid), 77.0);
}

TEST(LiveLogBlock, EveryKindInOneBlock) {
  Block blk;
  blk.sip("INVITE sip:100@velm SIP/2.0");
  blk.u32(eSip2UI_GCIDPacket).f64(4242.0).u32(5).bytes("abc@h");
  blk.u32(eIsdn2UI_LogPacket).u16(9).f64(-1.25).u16(3).bytes("\x08\x01\x05");
  // Up to the data length this header holds 302 bytes after the type: 24 of numbers, 256 of
  // address text, 8 + 6 + 8 of numbers. The refusal test below fills the same span with zeros.
  blk.u32(eHttp2UI_LogPacket).u32(1).u32(2).u64(0x1122334455667788ull).u32(3).u32(0xC0A80001)
      .text("http://srv/app", 256).u64(99).u16(1).u16(2).u16(200).u32(7).u32(30).u16(4).bytes("body");
  blk.u32(eWebchat2UI_LogPacket).u16(1).text("agent 7", 64).u16(2).u16(3).u64(55).u32(66).u64(77).u16(2).bytes("hi");
  auto packets = read_log_block(blk.b.data(), blk.b.size());
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_STREQ(std::get<SIP2UI_Log_Packet>(packets[0]).data, "INVITE sip:100@velm SIP/2.0");
  const auto& c = std::get<SIP2UI_GCID_Packet>(packets[1]);
  EXPECT_EQ(V(c.header.gcid), 4242.0);
  EXPECT_STREQ(c.data, "abc@h");
  const auto& i = std::get<Isdn2UI_LogPacket>(packets[2]);
  EXPECT_EQ(V(i.header.timestamp), -1.25);  // a double at offset 6
  // Comparing four bytes for three bytes of data also checks the zero that the reader puts behind
  // them.
  EXPECT_EQ(std::memcmp(i.data, "\x08\x01\x05\0", 4), 0);
  const auto& h = std::get<Http2UI_LogPacket>(packets[3]);
  EXPECT_EQ(V(h.header.callID), 0x1122334455667788ll);
  EXPECT_EQ(V(h.header.local_ip), 0xC0A80001u);
  EXPECT_STREQ(h.header.server_url, "http://srv/app");
  EXPECT_EQ(V(h.header.http_response), 200);
  EXPECT_EQ(V(h.header.timeout), 30u);
  EXPECT_STREQ(h.data, "body");
  const auto& w = std::get<Webchat2UI_LogPacket>(packets[4]);
  EXPECT_STREQ(w.header.member, "agent 7");
  EXPECT_EQ(V(w.header.sessionID), 66u);
  EXPECT_EQ(V(w.header.timestamp), 77);
  EXPECT_STREQ(w.data, "hi");
}

TEST(LiveLogBlock, EmptyBlockHoldsNoPackets) {
  EXPECT_TRUE(read_log_block(nullptr, 0).empty());
  EXPECT_TRUE(read_script_block(nullptr, 0).empty());
}

TEST(LiveLogBlock, DataAtItsMaximumIsAccepted) {
  Block blk;
  // The largest accepted length; the refusal test below sends one more, so the two pin the bound
  // from both sides.
  blk.sip(std::string(velm_livelog::kSipLogDataMax, 'x'));
  auto packets = read_log_block(blk.b.data(), blk.b.size());
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(std::get<SIP2UI_Log_Packet>(packets[0]).data[velm_livelog::kSipLogDataMax - 1], 'x');
}

TEST(LiveLogBlock, BadBlocksAreRefused) {
  // The offset is where the refused packet starts, not where its bytes ran out; the fragment is a
  // part of the error text that tells one cause from another.
  struct Case {
    const char* name;
    Block block;
    std::size_t offset;
    const char* fragment;
  };
  std::vector<Case> cases;
  // Takes the block by value because the chained calls return a reference to a temporary, which is
  // gone at the end of the statement. The copy kept in the case outlives it.
  auto add = [&](const char* name, Block b, std::size_t off, const char* frag) {
    cases.push_back({name, std::move(b), off, frag});
  };
  add("type cut short", Block().u16(0), 0, "truncated log");
  add("SIP header cut short", Block().u32(eSip2UI_LogPacket).u16(1), 0, "truncated SIP log");
  {
    Block b;
    b.sip("abcd");
    b.b.pop_back();
    add("SIP data cut short", b, 0, "3 of 4 data bytes");
  }
  // No data bytes follow the header, yet the error must be about size. The limit therefore has to
  // be checked before the reader looks for the data.
  add("SIP data above its maximum",
      Block().u32(eSip2UI_LogPacket).u16(0).u16(0).u32(0).u32(0).f64(0).u16(0).u16(velm_livelog::kSipLogDataMax + 1),
      0, "oversized SIP log");
  // With a 32-bit length of all ones, a sum of header and length would wrap to a small number in
  // 32-bit arithmetic, so a plain end-of-block test could be fooled.
  add("call id above its maximum", Block().u32(eSip2UI_GCIDPacket).f64(1).u32(0xFFFFFFFF), 0, "oversized SIP call id");
  add("ISDN data above its maximum", Block().u32(eIsdn2UI_LogPacket).u16(0).f64(0).u16(261), 0, "oversized ISDN log");
  add("ISDN call id cut short", Block().u32(eIsdn2UI_GCIDPacket).u16(1).u16(2), 0, "truncated ISDN call id");
  add("HTTP header cut short", Block().u32(eHttp2UI_LogPacket).text("", 100), 0, "truncated HTTP log");
  {
    Block b;
    b.u32(eHttp2UI_LogPacket).text("", 302).u16(velm_livelog::kHttpLogDataMax + 1);
    add("HTTP data above its maximum", b, 0, "oversized HTTP log");
  }
  {
    Block b;
    // 90 bytes lie between the type and the data length: 2 + 64 + 2 + 2 + 8 + 4 + 8.
    b.u32(eWebchat2UI_LogPacket).text("", 90).u16(velm_livelog::kWebchatDataMax + 1);
    add("web chat data above its maximum", b, 0, "oversized web chat");
  }
  add("unknown type", Block().u32(7).u32(0), 0, "unknown packet type 7");
  add("the unknown kind", Block().u32(eSip2UI_Unknown), 0, "unknown packet type 0");
  {
    Block b;
    b.sip("ok").u32(9);
    // The first packet is 28 + 2 bytes long, so the bad type starts at 30. One bad packet refuses
    // the whole block, including the good packet ahead of it.
    add("good packet then garbage", b, 30, "unknown packet type 9");
  }
  {
    Block b;
    b.isdn_call_id().u32(eSip2UI_LogPacket).u16(1);
    add("good packet then a cut header", b, 18, "truncated SIP log");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size copy, so that a read past the end shows under the address sanitizer.
    std::vector<unsigned char> copy(c.block.b);
    try {
      read_log_block(copy.data(), copy.size());
      ADD_FAILURE() << "accepted";
    } catch (const PacketError& e) {
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

// One step is 980 bytes: 10 for call and file type, 128 of names, 8 of time, 64 + 256 of action
// texts, 2 of trace level and 512 of trace.
Block script_step(std::int64_t call, const std::string& trace) {
  Block b;
  b.u64(static_cast<std::uint64_t>(call)).u16(2).text("main.vxml", 64).text("100", 32).text("200", 32).u64(1700000000)
      .text("menu", 32).text("play", 32).text("plays the greeting", 256).u16(3).text(trace, 512);
  return b;
}

TEST(ScriptBlock, StepsBackToBack) {
  Block blk = script_step(1, "first");
  Block second = script_step(-2, std::string(600, 't'));  // a full trace buffer gets a terminator
  blk.b.insert(blk.b.end(), second.b.begin(), second.b.end());
  ASSERT_EQ(blk.b.size(), 2 * velm_livelog::kScriptProgressSize);
  auto steps = read_script_block(blk.b.data(), blk.b.size());
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(V(steps[0].callID), 1);
  EXPECT_EQ(V(steps[0].script_file_type), 2);
  EXPECT_STREQ(steps[0].script_file_name, "main.vxml");
  EXPECT_STREQ(steps[0].to, "200");
  EXPECT_EQ(V(steps[0].timestamp), 1700000000);
  EXPECT_STREQ(steps[0].action_description, "plays the greeting");
  EXPECT_EQ(V(steps[0].trace_level), 3);
  EXPECT_STREQ(steps[0].trace, "first");
  EXPECT_EQ(V(steps[1].callID), -2);
  // The 600 characters were cut to 512 on the way in, with no zero among them. The reader gives up
  // the last one for the terminator, which leaves 511.
  EXPECT_EQ(std::strlen(steps[1].trace), 511u);
}

TEST(ScriptBlock, PartialStepIsRefused) {
  // One byte, one short of a step, one over a step, and one short of two steps.
  for (std::size_t size : {std::size_t(1), std::size_t(979), std::size_t(981), std::size_t(1959)}) {
    std::vector<unsigned char> b(size);
    try {
      read_script_block(b.data(), b.size());
      ADD_FAILURE() << size << " bytes accepted";
    } catch (const PacketError& e) {
      // Rounds down to the start of the incomplete step: 979 gives 0, while 981 and 1959 both give
      // 980.
      EXPECT_EQ(e.offset(), size - size % velm_livelog::kScriptProgressSize);
      EXPECT_NE(std::string(e.what()).find("truncated script progress"), std::string::npos);
    }
  }
}

}  // namespace
