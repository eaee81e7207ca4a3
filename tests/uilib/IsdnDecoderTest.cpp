// The ISDN monitor's frame decoder: layer 1, LAPD, TEI management, layer 3 and its elements,
// and frames cut short or longer than their fields.
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"
#include "uilib/VelmUILibA.h"
#include "uilib/pstn/IsdnMonitor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// info word: bri, rx, network side, variant, group, layer-1 event.
std::uint16_t info(int bri, int rx, int side, int variant, int group = 0, int l1 = 0) {
  // Shifts bind tighter than |, so each value lands in its own bits: bri in bit 0, rx 1, side 2,
  // variant 3 to 6, group 7 to 12, layer-1 event 13 to 15. Nothing is masked, so a variant above
  // 15 would spill into the group and a group above 63 into the event. For example info(1, 1, 0,
  // 2, 5, 2) is 1 + 2 + 16 + 640 + 16384 = 0x4293.
  return std::uint16_t(bri | rx << 1 | side << 2 | variant << 3 | group << 7 | l1 << 13);
}

// Runs the decoder on one frame and returns the filled record by value. Every test but the
// record-size one goes through here, so the bounds check given by the exact copy covers all their
// frames.
printBuffers decode(std::uint16_t w, const Bytes& f) {
  // An exactly sized heap copy, so that any read past the end is caught by the address checker.
  std::uint8_t* copy = f.empty() ? nullptr : new std::uint8_t[f.size()];
  // An empty vector is passed as a null pointer with length 0, which makes the no-octets call part
  // of what is tested; the delete[] below accepts null.
  if (copy) std::copy(f.begin(), f.end(), copy);
  // Zeroed first, so a buffer the decoder leaves alone reads as an empty string and not as stack
  // contents.
  printBuffers r{};
  // The record's size goes along with its address; the decoder refuses a size it does not expect,
  // as the record-size test below shows.
  SIP2UI_DecodeISDNInfo(w, copy, int(f.size()), &r, int(sizeof r));
  delete[] copy;
  return r;
}

// The address octets hold SAPI << 2 and TEI << 1 | 1, so 0xFF is TEI 127, the broadcast one. These
// three octets count in the layer 2 "Len" but not in the layer 3 "size".
Bytes ui(const Bytes& l3) {  // SAPI 0, TEI 127, UI
  Bytes f = {0x00, 0xFF, 0x03};
  f.insert(f.end(), l3.begin(), l3.end());
  return f;
}
Bytes iframe(const Bytes& l3) {  // SAPI 0, TEI 64, I frame NS 2 NR 3
  Bytes f = {0x00, 0x81, 0x04, 0x07};
  f.insert(f.end(), l3.begin(), l3.end());
  return f;
}
// Plain substring search. An empty part is found in any text, so a table row that gives none makes
// no demand on that buffer.
bool has(const char* text, const std::string& part) { return std::string(text).find(part) != std::string::npos; }

}  // namespace

// A nonzero event in the top bits of the info word decides the whole result: the three octets
// passed along are neither decoded nor dumped, and the direction, layer and call reference texts
// stay empty.
TEST(IsdnDecoder, LayerOneEvent) {
  printBuffers r = decode(info(1, 1, 0, 2, 5, 2), {0x01, 0x02, 0x03});
  EXPECT_STREQ(r.buf_packet_main, "L1 activated indication");
  EXPECT_STREQ(r.buf_src, "Bri Ig:5 ");
  EXPECT_STREQ(r.buf_time, " 0:0 ");
  for (const char* t : {r.buf_dir, r.buf_packet_moreL2, r.buf_packet_moreL3, r.buf_callid}) EXPECT_STREQ(t, "");
  EXPECT_EQ(r.L2_only, 1);
  // The source key joins group and interface kind as group * 2 + bri: 5 * 2 + 1 = 11.
  EXPECT_EQ(r.src_key, 11);
}

// Two octets are too few for an address and a control octet, so nothing is decoded and the frame
// is only dumped. Three octets are enough, as the U frames in the layer 2 table show.
TEST(IsdnDecoder, ShortFrame) {
  printBuffers r = decode(info(0, 0, 0, 2), {0xAB, 0x01});
  EXPECT_STREQ(r.buf_packet_main, "Short frame");
  EXPECT_STREQ(r.buf_packet_moreL2, " HEX: AB 01\n");
  EXPECT_STREQ(r.buf_dir, "Tx");
  EXPECT_EQ(r.L2_only, 1);
  // The null pointer, length 0 call: the dump keeps its heading and line end with no octets
  // between them.
  r = decode(info(0, 0, 0, 2), {});
  EXPECT_STREQ(r.buf_packet_moreL2, " HEX:\n");
}

// Follows one call reference through all the places where it shows up: the text, the numeric
// field, the record key and the direction column.
TEST(IsdnDecoder, SetupBroadcast) {
  // The layer 3 octets are discriminator 0x08, reference length 1, reference 0x81 and message type
  // 0x05. In 0x81 the top bit is the flag and the rest is the value 1.
  printBuffers r = decode(info(1, 1, 0, 2, 5), ui({0x08, 0x01, 0x81, 0x05}));
  EXPECT_STREQ(r.buf_packet_main, " SETUP (size 4) \n");
  EXPECT_STREQ(r.buf_callid, "callref 0x0001  TERM\n");
  // The flag of a one-octet reference is moved from bit 7 to bit 15, so 0x81 becomes 0x8001, while
  // the text above shows the value without it and names the flag as TERM.
  EXPECT_EQ(r.callref, 0x8001);
  EXPECT_EQ(r.L2_only, 0);
  // Source key in the upper half, call reference in the lower: 11 << 16 is 0xB0000, and with
  // 0x8001 it gives 0xB8001, the number printed in hex after the direction.
  EXPECT_EQ(r.record_key, (11 << 16) + 0x8001);
  EXPECT_STREQ(r.buf_dir, "Rx  b8001");
  EXPECT_STREQ(r.buf_packet_moreL2, "Sapi 0 Tei 127 Resp Len 7\nbroadcast\n HEX: 00 FF 03\n");
  EXPECT_STREQ(r.buf_packet_moreL3, " HEX: 08 01 81 05\n ");
  // The exported helper must build the same key as the decoder, or records could not be matched by
  // it. With bri set, 0x81 is widened to 0x8001 as above; with bri clear it is taken as it stands,
  // and the source key is 5 * 2 + 0 = 10, giving 0xA0081.
  EXPECT_EQ(SIP2UI_GetGCIDRecordKey(1, 5, 0x81), 0xB8001u);
  EXPECT_EQ(SIP2UI_GetGCIDRecordKey(0, 5, 0x81), 0xA0081u);
  // Sent: the flag bit is flipped in the key.
  r = decode(info(1, 0, 0, 2, 5), ui({0x08, 0x01, 0x81, 0x05}));
  // The two sides of a call send its reference with opposite flags. Flipping the flag for sent
  // frames gives both directions the same key: 0x81 sent yields 0x0001, as 0x01 received does.
  EXPECT_EQ(r.record_key, (11 << 16) + 0x0001);
}

TEST(IsdnDecoder, RejectedDiscriminator) {
  printBuffers r = decode(info(0, 1, 0, 3), iframe({0x08, 0x01, 0x01, 0x05}));
  EXPECT_STREQ(r.buf_packet_main, "Unknown ISDN protocol 8! \n");
  EXPECT_STREQ(r.buf_callid, "");
  EXPECT_EQ(r.L2_only, 0);
}

// Layer 2 kinds and the command/response bit.
TEST(IsdnDecoder, LayerTwoTable) {
  // Each row gives the info word, the frame, the complete first line and a piece of the layer 2
  // text. The first four rows have the same C/R bit, set in 0x02, and vary rx and side: it means
  // Cmd when exactly one of the two is set and Resp when they are equal. N(R) is the upper seven
  // bits of the last octet, so 0x0B and 0x0A both read as 5 and differ only in the P/F bit.
  struct Case {
    std::uint16_t w;
    Bytes frame;
    const char* main;
    const char* l2_part;
  } cases[] = {
      {info(0, 1, 0, 2), {0x02, 0x81, 0x01, 0x0B}, "RR  NR=5 \n", "Sapi 0 Tei 64 Cmd Len 4\n"},
      {info(0, 1, 1, 2), {0x02, 0x81, 0x05, 0x0B}, "RNR  NR=5 \n", "Tei 64 Resp"},
      {info(0, 0, 0, 2), {0x02, 0x81, 0x09, 0x0B}, "REJ  NR=5 \n", "Tei 64 Resp"},
      {info(0, 0, 1, 2), {0x02, 0x81, 0x0D, 0x0B}, "Unknown S frame \n", "Tei 64 Cmd"},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x7F}, " SABME \n", "Sapi 0 Tei 64 Resp Len 3\n HEX: 00 81 7F\n"},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x73}, " UA \n", ""},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x53}, " DISC \n", ""},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x1F}, " DM \n", ""},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x87}, " FRMR \n", ""},
      {info(0, 1, 0, 2), {0x00, 0x81, 0xAF}, " XID \n", ""},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x33}, " Unknown U frame \n", ""},
      {info(0, 1, 0, 2), {0x00, 0xFF, 0x7F}, "not a broadcast \n", "not a  UI broadcast\n"},
      // SAPIs other than 0 carry no call control: the first line and the frame's octets.
      {info(0, 1, 0, 2), {0x10, 0xFF, 0x03}, "", "unknown sapi 4 broadcast "},
      {info(0, 1, 0, 2), {0x10, 0x81, 0x03}, "", "Sapi 4 Tei 64 Resp Len 3\n HEX: 10 81 03\n"},
      {info(0, 1, 0, 2), {0x40, 0x81, 0x00, 0x00, 0x01}, "", "Sapi 16 Tei 64 Resp Len 5\n HEX: 40 81 00 00 01\n"},
      {info(0, 1, 0, 2), {0x40, 0x81, 0x01, 0x0B}, "", "Sapi 16 Tei 64 Resp Len 4\n HEX: 40 81 01 0B\n"},
      {info(0, 1, 0, 2), {0x40, 0xFF, 0x03, 0x01}, "", "Sapi 16 Tei 127 Resp Len 4\nunknown sapi 16 broadcast  HEX:"},
      {info(0, 1, 0, 2), {0x04, 0xFF, 0x03, 0x01}, "", "Sapi 1 Tei 127 Resp Len 4\nunknown sapi 1 broadcast  HEX:"},
      // An S or U frame's details are its summary; layer 2 holds the first line and the octets.
      {info(0, 1, 0, 2), {0x02, 0x81, 0x01, 0x0B}, "RR  NR=5 \n", "Sapi 0 Tei 64 Cmd Len 4\n HEX: 02 81 01 0B\n"},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x01, 0x0A}, "RR  NR=5 \n", "Sapi 0 Tei 64 Resp Len 4\n HEX: 00 81 01 0A\n"},
      {info(0, 1, 0, 2), {0x00, 0x81, 0x03}, " UI \n", "Sapi 0 Tei 64 Resp Len 3\n HEX: 00 81 03\n"},
      // A UI frame with its P bit set is not a UI broadcast.
      {info(0, 1, 0, 2), {0x00, 0xFF, 0x13, 0x08, 0x01, 0x05, 0x05}, "not a broadcast \n",
       "Sapi 0 Tei 127 Resp Len 7\nnot a  UI broadcast\n HEX: 00 FF 13 08 01 05 05\n"},
  };
  // These hold for every row: no call reference and no layer 3 text, even where octets follow the
  // header, as in the rows for other SAPIs and the UI frame with its P bit set.
  for (const auto& c : cases) {
    printBuffers r = decode(c.w, c.frame);
    // The first line is compared whole, the layer 2 text only by a piece, so a row can pin just
    // the part it is about.
    EXPECT_STREQ(r.buf_packet_main, c.main) << c.main;
    EXPECT_TRUE(has(r.buf_packet_moreL2, c.l2_part)) << c.main << "|" << r.buf_packet_moreL2;
    EXPECT_EQ(r.L2_only, 1);
    EXPECT_STREQ(r.buf_callid, "");
    EXPECT_STREQ(r.buf_packet_moreL3, "");
  }
}

// Frames on SAPI 63 (0xFC is 63 << 2). After the UI control octet come the entity 0x0F, a
// two-octet reference with the high octet first (0x12 0x34 is 4660), the message type and the
// action octet, which holds a TEI as in the address: 0x81 is 64, and 0xFF is 127, read as any TEI.
// The last three rows stop at different points, and what was read before the cut is still printed.
TEST(IsdnDecoder, TeiManagement) {
  struct Case {
    Bytes frame;
    const char* text;
  } cases[] = {
      {{0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF},
       "Entity Id: 15 Ref No: 4660 \n Msg: Tei Id request  Action: Any Tei Ok\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00, 0x01, 0x01, 0x81}, " Action: Tei 64 requested\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00, 0x01, 0x02, 0x81}, " Msg: TEI Id Assigned Tei = 64\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00, 0x01, 0x06, 0x81}, " Msg: TEI Id Remove for Tei = 64\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00, 0x01, 0x09, 0x81}, " Unknown Tei Cmd 9\n"},
      {{0xFC, 0xFF, 0x12, 0x0F}, "Unknown Tei Mgmt Frame Type 0x12\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00}, "Entity Id: 15 Malformed frame\n"},  // cut inside the reference
      {{0xFC, 0xFF, 0x03}, "Len 3\nMalformed frame\n"},
      {{0xFC, 0xFF, 0x03, 0x0F, 0x00, 0x01, 0x02}, "Ref No: 1 \nMalformed frame\n"},
  };
  for (const auto& c : cases) {
    printBuffers r = decode(info(1, 1, 0, 2), c.frame);
    // Layer 2 text and first line must agree about a cut: the word in one requires it in the
    // other, and a frame without it must show the plain heading.
    const bool cut = has(r.buf_packet_moreL2, "Malformed");
    EXPECT_STREQ(r.buf_packet_main, cut ? "tei management Malformed frame \n" : "tei management ");
    EXPECT_TRUE(has(r.buf_packet_moreL2, c.text)) << c.text << "|" << r.buf_packet_moreL2;
  }
}

// Messages and information elements of the variants.
TEST(IsdnDecoder, LayerThreeTable) {
  // The variant selects the message and element tables, so the same octets can read differently:
  // element 0x04 is "Bearer capability" in variant 2 and "Bearer Capability" with decoded values
  // in variant 4. The size in the first line counts from the discriminator to the end. Element
  // values often carry an extension bit on top, which is taken off: cause 0x90 is 16.
  struct Case {
    int variant;
    Bytes l3;
    const char* main;
    const char* element_text;
  } cases[] = {
      {2, {0x08, 0x01, 0x05, 0x45, 0x08, 0x02, 0x80, 0x90}, " DISCONNECT (size 8) \n",
       "  Cause\n    coding 00\n    location 0000\n    cause value 16 : Normal call clearing \n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x89}, " SETUP (size 7) \n",
       "  Channel identification\n   Bri Chan 1\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x70, 0x04, 0x81, '1', '2', '3'}, "",
       "  Called party number\n    octet 3 10000001\n\n    number digits 123\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x6C, 0x04, 0x01, 0x80, '4', '5'}, "",
       "  Calling party number\n    num type 000\n  num plan 0001\n    pres ind 00\n    scrn ind "
       "00\n    digits 45\n"},
      {2, {0x08, 0x01, 0x05, 0x01, 0x1E, 0x02, 0x82, 0x88}, " ALERTING (size 8) \n",
       "  Progress indicator\n  Coding Standard  CCITT   location  Public n/w serv loc usr \n  "
       "Progress Ind Inband Info Avail \n"},
      {2, {0x08, 0x01, 0x05, 0x46, 0x79, 0x01, 0x87}, " RESTART (size 7) \n",
       "  Restart indicator\n   All interfaces \n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x28, 0x03, 'A', 'b', 'c'}, "", "  Display\n\"Abc\"\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x14, 0x01, 0x0A}, "", "  Call state\n    State = 10\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x04, 0x02, 0x88, 0x90}, "",
       "  Bearer capability\n    octet 3  10001000\n\n    octet 4  10010000\n\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0x7E, 0x02, 0x01, 0x82}, "",
       "  User-user\n    octet 3  00000001\n\n    octet 3a 10000010\n\n"},
      {2, {0x08, 0x01, 0x05, 0x05, 0xA1, 0xA0, 0xD2}, "",
       " IE Complete\n IE More Data\n  Unknown single-octet IE d2\n"},
      {2, {0x08, 0x01, 0x05, 0x99}, " unknown msg type 99 (size 4) !\n", ""},
      {2, {0x08, 0x02, 0x12, 0x34, 0x05}, " SETUP (size 5) \n", ""},
      // 1TR6: N0 and N1 tables, the codeset 6 shift.
      {1, {0x40, 0x01, 0x05, 0x61}, " REGister INDication (size 4) \n", ""},
      {1, {0x41, 0x01, 0x05, 0x45, 0x08, 0x01, 0x3B}, " DISConnect (size 7) \n",
       "  Cause\n    cause value 59 : User Busy \n"},
      {1, {0x41, 0x01, 0x05, 0x05, 0x9E, 0x03, 0x01, 0x07, 0x18, 0x01, 0x01}, "",
       "  Shift e\n  Date\n    \x07\n  Channel IDentity\n"},
      {1, {0x41, 0x01, 0x05, 0x05, 0x08, 0x00}, "", "  Cause\n   OK (cause length=0)\n"},
      // Variant 7 and the North American tables.
      {7, {0x03, 0x01, 0x05, 0x0F, 0x01, 0x01, 0x02}, " SERVICE (size 7) \n",
       "  Change Status IE\n Out of Service\n"},
      {4, {0x08, 0x01, 0x05, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA2}, "",
       "  Bearer Capability\n    octet 3  10000000\n  Speech\n    octet 4  10010000\n  64 kbps, "
       "circuit mode\n    octet 5  10100010\n   u-law\n"},
      {5, {0x08, 0x01, 0x05, 0x05, 0x95, 0x2A, 0x05, 0x80, 0x8D, 0x02, 'J', 'o'}, "",
       "  Shift 5\n  Display text\n    Calling party name: Jo\n"},
      {9, {0x08, 0x01, 0x05, 0x05, 0x74, 0x03, 0x21, 0x00, 0x8F}, "",
       "  Redirecting Number\n   num type    National Number     num plan 0001\n   pres status "
       "00\n   orig of num 00\n\n   redir reason  cf all calls\n    num digits \n"},
      {3, {0x08, 0x01, 0x05, 0x05}, "Unknown ISDN protocol 8! \n", ""},
      {12, {0x42, 0x01, 0x05, 0x05, 0x55, 0x01, 0x00}, " SETUP (size 7) \n", "  IE 55 IE size 1\n"},
  };
  for (const auto& c : cases) {
    // The info word has bri clear, yet rows expect "Bri Chan 1": that word comes from the
    // interface bit inside the channel element (0x20, clear in 0x89), not from the header.
    printBuffers r = decode(info(0, 1, 0, c.variant), iframe(c.l3));
    // A row whose expected first line has no characters is there for its element text alone, so
    // the comparison is skipped; comparing it would demand an empty first line.
    if (*c.main) {
      EXPECT_STREQ(r.buf_packet_main, c.main);
    }
    // An expected text that spans several elements also fixes their order and that nothing is
    // printed between them.
    EXPECT_TRUE(has(r.buf_packet_moreL3, c.element_text)) << c.element_text << "|" << r.buf_packet_moreL3;
    // Holds for unknown message types and refused discriminators too: it tells that the frame
    // carries layer 3, not that layer 3 was understood.
    EXPECT_EQ(r.L2_only, 0);
  }
}

// Where the decoder follows the protocol rather than a fixed reading: codeset shifts, the BRI
// channel selection, a display's first character, progress descriptions, date and time, keypad
// digits, cause diagnostics, and a UI frame on a point-to-point TEI.
TEST(IsdnDecoder, ProtocolReadings) {
  // One text that must appear and, where it is not null, one that a wrong reading would give.
  // Channel octet 0x8D shows why: its low two bits select B1 and 0x04 is the D-channel flag, so
  // reading the low bits as one number would give channel 5. In a shift octet 0x08 means
  // non-locking: 0x96 moves all that follows to codeset 6, while 0x9E covers just the next
  // element, so the second 0x08 is a Cause again.
  struct Case {
    const char* name;
    Bytes frame;
    const char* contains;  // in main + layer 3
    const char* absent;
  } cases[] = {
      {"locking shift to codeset 6", iframe({0x08, 0x01, 0x05, 0x7B, 0x96, 0x08, 0x02, 0x80, 0x90}),
       "  Shift 6\n  IE 8 IE size 2\n", "Cause"},
      {"non-locking shift", iframe({0x08, 0x01, 0x05, 0x7B, 0x9E, 0x08, 0x02, 0x80, 0x90, 0x08, 0x02, 0x80, 0x90}),
       "  Shift e\n  IE 8 IE size 2\n  Cause\n", nullptr},
      {"any BRI channel", iframe({0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x83}), "   Bri Any Chan\n", "Bri Chan 3"},
      {"no BRI channel", iframe({0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x80}), "   Bri No Chan\n", nullptr},
      {"B2", iframe({0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x8A}), "   Bri Chan 2\n", nullptr},
      {"B1 with the D-channel indicator", iframe({0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x8D}), "   Bri Chan 1 D-chan\n",
       "Chan 5"},
      {"BRI on interface 3", iframe({0x08, 0x01, 0x05, 0x05, 0x18, 0x02, 0xC9, 0x83}), "   Bri Chan 1 excl intf 3\n",
       nullptr},
      {"PRI any channel", iframe({0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x01, 0xA3}), "   Pri Any Chan\n", nullptr},
      {"PRI on interface 2", iframe({0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x04, 0xE9, 0x82, 0x83, 0x85}),
       "    Pri  excl  intf 2  Chan 5\n", nullptr},
      {"display with a plus", iframe({0x08, 0x01, 0x05, 0x05, 0x28, 0x04, 0x2B, 0x34, 0x39, 0x31}), "\"+491\"\n",
       "associated info"},
      {"display with a blank", iframe({0x08, 0x01, 0x05, 0x05, 0x28, 0x05, 0x20, 0x42, 0x6F, 0x62, 0x20}),
       "\" Bob \"\n", nullptr},
      {"display type header", iframe({0x08, 0x01, 0x05, 0x05, 0x28, 0x03, 0xB1, 0x4A, 0x6F}),
       "    associated info 011\n display type  0001\n\n\"Jo\"", nullptr},
      {"progress 3", iframe({0x08, 0x01, 0x05, 0x01, 0x1E, 0x02, 0x82, 0x83}), "Progress Ind Unknown 0000011\n", nullptr},
      {"national progress", iframe({0x08, 0x01, 0x05, 0x01, 0x1E, 0x02, 0xC2, 0x88}),
       "  Coding Standard  Unknown 2   location  Public n/w serv loc usr \n  Progress Ind Unknown 0001000\n", "Inband"},
      {"location 7", iframe({0x08, 0x01, 0x05, 0x01, 0x1E, 0x02, 0x87, 0x88}),
       "  location  Unknown 0111\n\n  Progress Ind Inband Info Avail \n", nullptr},
      {"date and time", iframe({0x08, 0x01, 0x05, 0x07, 0x29, 0x05, 0x18, 0x0C, 0x0F, 0x02, 0x0D}),
       "  Date/Time\n    octet 3  00011000\n\n    octet 3a 00001100\n\n", nullptr},
      {"keypad digits", iframe({0x08, 0x01, 0x05, 0x7B, 0x2C, 0x03, 0x31, 0x32, 0x23}),
       "  Keypad facility\n    octet 3  00110001\n\n", nullptr},
      {"national cause", iframe({0x08, 0x01, 0x85, 0x5A, 0x08, 0x03, 0xC2, 0x90, 0x11}),
       "    cause value 16 \n    diag 11\n", "Normal call clearing"},
      {"cause 43 names elements", iframe({0x08, 0x01, 0x85, 0x5A, 0x08, 0x04, 0x80, 0xAB, 0x1C, 0x7E}),
       "    diag IE 1c\n    diag IE 7e\n", "attribute"},
      {"cause 100 names an element", iframe({0x08, 0x01, 0x85, 0x5A, 0x08, 0x03, 0x80, 0xE4, 0x18}),
       "cause value 100 : Invalid information element contents \n    diag IE 18\n", "attribute"},
      {"cause 97 names a message", iframe({0x08, 0x01, 0x85, 0x5A, 0x08, 0x03, 0x80, 0xE1, 0x7B}),
       "    diag msg type 7b\n", "attribute"},
      {"attribute diagnostic cut short", iframe({0x08, 0x01, 0x85, 0x45, 0x08, 0x04, 0x80, 0xD8, 0x01, 0x02}),
       "    diag attribute 1  rej 2 \n", nullptr},
      {"attribute diagnostic of one octet", iframe({0x08, 0x01, 0x85, 0x45, 0x08, 0x03, 0x80, 0xD8, 0x01}),
       "    diag attribute 1 \n", nullptr},
      {"UI on TEI 64", Bytes{0x02, 0x81, 0x03, 0x08, 0x01, 0x05, 0x7B}, " UI \n", "Unknown U frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows use the same header word: received, bri set, variant 2. Rows that read "Pri"
    // therefore do so by their channel element.
    printBuffers r = decode(info(1, 1, 0, 2), c.frame);
    // A row may aim at the first line or at the elements, so both are searched together; a
    // forbidden text must be in neither.
    const std::string text = std::string(r.buf_packet_main) + r.buf_packet_moreL3;
    EXPECT_TRUE(has(text.c_str(), c.contains)) << text;
    if (c.absent) EXPECT_FALSE(has(text.c_str(), c.absent)) << text;
  }
}

TEST(IsdnDecoder, HexDumpLinesAndOversizedFrames) {
  // All octets but the discriminator are filler. The call reference length of 0x11 is not a usable
  // one, but the dump does not depend on the decoding.
  Bytes l3(25, 0x11);
  l3[0] = 0x08;
  printBuffers r = decode(info(0, 1, 0, 2), iframe(l3));
  std::string dump = r.buf_packet_moreL3;
  std::string first = dump.substr(0, dump.find('\n'));
  // Each octet takes three characters, a blank and two hex digits, so 25 octets after the five of
  // " HEX:" give 80 characters before the first line end.
  EXPECT_EQ(first.size(), std::string(" HEX:").size() + 25 * 3);

  Bytes big(300, 0x22);
  big[0] = 0x08;
  r = decode(info(0, 1, 0, 2), iframe(big));
  // rfind with position 0 is a starts-with test. The 300 is the layer 3 size; the four header
  // octets are not in it.
  EXPECT_EQ(std::string(r.buf_packet_moreL3).rfind("\n Frame is too big (300) HEX: 08 22", 0), 0u);
  // 120 octets dumped.
  std::size_t octets = 0;
  // Counts two-character groups with a blank on both sides. The tests for a nonzero character run
  // left to right, so nothing is read behind the terminator. An octet at the end of a dump line
  // has no blank after it and is missed, and the word "is" in the heading is counted, hence a
  // lower bound and not an exact number.
  for (const char* p = r.buf_packet_moreL3; *p; ++p)
    if (p[0] == ' ' && p[1] && p[2] && p[3] == ' ' && p[1] != ' ') ++octets;
  EXPECT_GE(octets, 100u);
  // A bound on the whole text: the dump must stop short however long the frame is.
  EXPECT_LT(std::string(r.buf_packet_moreL3).size(), 2048u);
  // Layer 2 dump of a long non-information frame stops at 60 octets.
  Bytes u(200, 0x33);
  // The three octets make a UI frame on TEI 64, which is not an information frame, so its octets
  // are dumped with layer 2.
  u[0] = 0x00;
  u[1] = 0x81;
  u[2] = 0x03;
  r = decode(info(0, 1, 0, 2), u);
  // 60 octets take 180 characters and leave room for the first line; all 200 would take 600 and
  // break the bound.
  EXPECT_LT(std::string(r.buf_packet_moreL2).size(), 256u);
}

// Every element cut at each possible length: decoding stops at the frame's end.
TEST(IsdnDecoder, TruncatedFramesAreDecodedAsFarAsTheyGo) {
  // Chosen so that cuts fall in many kinds of places: inside the header, the call reference, and
  // the length or body of the bearer, channel, number, cause and progress elements. It has 36
  // octets, four of them layer 2.
  const Bytes full = iframe({0x08, 0x01, 0x81, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA2, 0x18, 0x03, 0xE9,
                             0x83, 0x81, 0x6C, 0x05, 0x00, 0x80, '1', '2', '3', 0x08, 0x05, 0x00,
                             0x90, 0x01, 0x02, 0x03, 0x1E, 0x02, 0x82, 0x88});
  // Different variants use different element tables, so each of them has to meet the cuts.
  for (int variant : {1, 2, 4, 7, 9}) {
    // The upper bound is included, so the run goes from the empty frame to the whole one, 37
    // lengths for each variant.
    for (std::size_t n = 0; n <= full.size(); ++n) {
      Bytes cut(full.begin(), full.begin() + long(n));
      // The call itself is the point of the loop: decode hands over a copy of exactly n octets, so
      // under the address checker a read beyond the cut ends the test.
      printBuffers r = decode(info(0, 1, 0, variant), cut);
      EXPECT_NE(r.buf_packet_main, nullptr);
    }
  }
  // An element whose length runs past the end ends the walk.
  printBuffers r = decode(info(0, 1, 0, 2), iframe({0x08, 0x01, 0x05, 0x05, 0x70, 0x09, 0x81, '1'}));
  EXPECT_STREQ(r.buf_packet_main, " SETUP (size 8) Malformed frame \n");
  EXPECT_FALSE(has(r.buf_packet_moreL3, "Called party number"));
  // Cut inside the call reference: no call reference.
  r = decode(info(0, 1, 0, 2), iframe({0x08, 0x02, 0x01}));
  EXPECT_STREQ(r.buf_callid, "");
  EXPECT_EQ(r.L2_only, 0);
}

// A caller built with another record layout must not have its memory overwritten: the decoder
// compares the size it is given, asserts once and leaves the record alone.
TEST(IsdnDecoder, WrongRecordSizeIsNeverWritten) {
  ESL_Object_Manager_Scope om;
  int asserts = 0;
  velm::platform::set_assert_handler(
      [](const char*, void* n) {
        // The lambda captures nothing so that it can be passed as a plain function pointer; the
        // counter reaches it through the context pointer.
        ++*static_cast<int*>(n);
        // The test needs the call to come back after the assert, since the record is examined
        // afterwards.
        return velm::platform::Assert_Answer::ignore;
      },
      &asserts);
  std::uint8_t record[8];
  // A fill pattern other than zero, so that clearing the record would be noticed as well as
  // writing text to it.
  std::fill(std::begin(record), std::end(record), 0xEE);
  // The size is 8 where decode passes the size of printBuffers. The frame is null and empty, so no
  // octets play a part.
  SIP2UI_DecodeISDNInfo(info(0, 1, 0, 2), nullptr, 0, record, int(sizeof record));
  // Taken out before the checks and before the function ends, because the handler holds the
  // address of the local counter.
  velm::platform::set_assert_handler(nullptr, nullptr);
  EXPECT_EQ(asserts, 1);
  for (std::uint8_t b : record) EXPECT_EQ(b, 0xEE);
}

// The same frames decoded by tshark (captured with text2pcap as raw LAPD) and by the decoder: the
// fields both name agree.
namespace {

// Returns what the shell command writes to standard output, or an empty string if it could not be
// started. The exit status is dropped, so a caller that needs it has the shell echo it, and a
// tool's absence is seen from "command -v" printing nothing.
std::string run_tool(const std::string& cmd) {
  std::string text;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    // The size does not limit a line: fgets returns a longer one in pieces, which are joined here.
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    ::pclose(f);
  }
  return text;
}

// Keeps empty fields, so positions stay meaningful: "a||b" split at '|' gives three parts.
// Newlines are dropped unless they are the separator. There is always at least one part, and a
// separator at the end adds an empty last one, so "a\nb\n" split at newlines gives three.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else if (c != '\n')
      out.back() += c;
  }
  return out;
}

}  // namespace

// Frames decoded by tshark (raw LAPD through text2pcap) and by the decoder, malformed ones
// included. tshark's values are stored with each case: where tshark is installed it is run and
// must still give them; the decoder's text is held against them either way (a value that tshark
// leaves empty must not be claimed by the decoder).
TEST(IsdnDecoder, AgreesWithTshark) {
  // One field with two independent expectations. The tshark value is compared only where the tools
  // are installed, the decoder's text on every run. The two need not be the same words: a
  // connected number has digits in tshark and only the element's number and size here.
  struct Expect {
    const char* field;
    const char* tshark;  // tshark's value of the field (4.0)
    const char* ours;    // what the decoder's text holds for it
    bool present = true;  // false: the decoder's text must not hold it
  };
  // The interface kind comes last and has a default, so only rows that need bri clear have to
  // write it.
  struct Case {
    const char* name;
    Bytes frame;
    std::vector<Expect> expect;
    int bri = 1;
  };
  // tshark reports two occurrences of this field for such a frame, and the options given below
  // join them with a comma.
  const char* malformed_q931 = "[Malformed Packet: Q.931],_ws.malformed";
  // In a slot map the last octet holds the lowest channels. In the three-octet map bit 0 is
  // channel 1, so 0x07 is 1,2,3. In the four-octet map bit 0 is slot 0: 0x06 in the last octet is
  // 1,2, 0x01 in the one before is 8, and 0x80 in the first is 31. For the three-octet call
  // reference the flag is taken from the first octet, so 81 02 03 prints as 0x10203 and TERM.
  const Case cases[] = {
      {"setup",
       {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA3, 0x18, 0x01, 0x89, 0x28, 0x07,
        0x2B, 0x34, 0x39, 0x31, 0x37, 0x31, 0x32, 0x6C, 0x05, 0x00, 0x80, 0x33, 0x34, 0x35, 0x70, 0x04, 0x80, 0x31,
        0x32, 0x33, 0x1E, 0x02, 0x82, 0x83, 0x2C, 0x02, 0x31, 0x32, 0x29, 0x05, 0x18, 0x0C, 0x0F, 0x02, 0x0D},
       {{"lapd.sapi", "0", "Sapi 0 "},
        {"lapd.tei", "64", "Tei 64 "},
        {"lapd.control.n_r", "0", "NR=0 "},
        {"q931.call_ref", "05", "callref 0x0005"},
        {"q931.message_type", "0x05", " SETUP "},
        {"q931.calling_party_number.digits", "345", "    digits 345\n"},
        {"q931.called_party_number.digits", "123", "    number digits 123\n"},
        {"q931.display_information", "+491712", "\"+491712\""},
        {"q931.channel.selection", "0x01", "   Bri Chan 1\n"},
        {"q931.channel.dchan", "0", "D-chan", false},
        {"q931.progress_indicator.location", "0x02", "  location  Public n/w serv loc usr \n"},
        {"_ws.malformed", "", "Malformed", false}}},
      {"cause 100",
       {0x00, 0x81, 0x02, 0x04, 0x08, 0x01, 0x85, 0x45, 0x08, 0x03, 0x80, 0xE4, 0x18},
       {{"lapd.control.n_r", "2", "NR=2 "},
        {"q931.message_type", "0x45", " DISCONNECT "},
        {"q931.cause_value", "100", "cause value 100 : Invalid information element contents \n    diag IE 18\n"}}},
      {"cause 102 names its timer",
       {0x00, 0x81, 0x02, 0x04, 0x08, 0x01, 0x85, 0x45, 0x08, 0x05, 0x80, 0xE6, 0x33, 0x30, 0x38},
       {{"q931.cause_value", "102", "cause value 102 : Recovery on timer expiry \n"},
        {"q931.cause_call.rec_timer", "308", "    diag timer T308\n"},
        {"q931.cause_call.rec_timer", "308", "attribute", false}}},
      {"national cause",
       {0x00, 0x81, 0x02, 0x04, 0x08, 0x01, 0x85, 0x45, 0x08, 0x02, 0xC2, 0x90},
       {{"q931.coding_standard", "0x02", "    coding 10\n"},
        {"q931.cause_value", "", "Normal call clearing", false}}},
      {"locking shift to codeset 6",
       {0x00, 0x81, 0x04, 0x04, 0x08, 0x01, 0x05, 0x7B, 0x96, 0x08, 0x02, 0x80, 0x90},
       {{"q931.message_type", "0x7b", " INFORMATION "}, {"q931.cause_value", "", "  Cause\n", false}}},
      {"non-locking shift",
       {0x00, 0x81, 0x06, 0x04, 0x08, 0x01, 0x05, 0x7B, 0x9E, 0x08, 0x02, 0x80, 0x90, 0x08, 0x02, 0x80, 0x90},
       {{"q931.cause_value", "16", "  IE 8 IE size 2\n  Cause\n"}}},
      {"display with a blank",
       {0x00, 0x81, 0x08, 0x04, 0x08, 0x01, 0x05, 0x7B, 0x28, 0x05, 0x20, 0x42, 0x6F, 0x62, 0x20},
       {{"q931.display_information", " Bob ", "\" Bob \""}}},
      {"connected number",
       {0x00, 0x81, 0x0A, 0x04, 0x08, 0x01, 0x85, 0x07, 0x4C, 0x05, 0x01, 0x80, 0x35, 0x36, 0x37},
       {{"q931.message_type", "0x07", " CONNECT "}, {"q931.connected_number.digits", "567", "  IE 4c IE size 5\n"}}},
      {"BRI D channel",
       {0x00, 0x81, 0x0C, 0x04, 0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x8C},
       {{"q931.channel.selection", "0x00", "   Bri No Chan D-chan\n"}, {"q931.channel.dchan", "1", "D-chan"}}},
      {"PRI channel",
       {0x00, 0x81, 0x0E, 0x04, 0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x03, 0xA9, 0x83, 0x97},
       {{"q931.call_ref", "0005", "callref 0x0005  ORIG"},
        {"q931.channel.exclusive", "1", "    Pri  excl "},
        {"q931.channel.number", "23", " Chan 23\n"}},
       0},
      {"PRI two channels",
       {0x00, 0x81, 0x0E, 0x04, 0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x04, 0xA9, 0x83, 0x01, 0x82},
       {{"q931.channel.number", "1,2", " Chan 1,2\n"}},
       0},
      {"PRI slot map",
       {0x00, 0x81, 0x0E, 0x04, 0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x05, 0xA9, 0x93, 0x00, 0x00, 0x07},
       {{"q931.channel.slot_map", "0x00,0x00,0x07", " Chan map 1,2,3\n"},
        {"q931.channel.number", "", " Chan 0", false}},
       0},
      // A 2048 kbit/s map numbers from time slot 0, as the channel numbers of the number form do:
      // slots 1, 2 and 8 are channels 1, 2 and 8 (slot 16 is the D channel's and never set).
      {"PRI E1 slot map",
       {0x00, 0x81, 0x0E, 0x04, 0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x06, 0xA9, 0x93, 0x80, 0x00, 0x01, 0x06},
       {{"q931.channel.slot_map", "0x80,0x00,0x01,0x06", " Chan map 1,2,8,31\n"}},
       0},
      {"PRI channel octets missing",
       {0x00, 0x81, 0x0E, 0x04, 0x08, 0x02, 0x00, 0x05, 0x05, 0x18, 0x01, 0xA1},
       {{"q931.channel.number", "", "Chan 1", false}, {"q931.channel.number", "", "Malformed frame: channel octets missing"}},
       0},
      {"dummy call reference",
       {0x00, 0x81, 0x10, 0x04, 0x08, 0x00, 0x62},
       {{"q931.call_ref_len", "0", "callref 0x0000  ORIG\n"}, {"q931.message_type", "0x62", " FACILITY "}}},
      {"global call reference",
       {0x00, 0x81, 0x10, 0x04, 0x08, 0x01, 0x00, 0x46, 0x79, 0x01, 0x87},
       {{"q931.call_ref", "00", "callref 0x0000  ORIG\n"}, {"q931.message_type", "0x46", " RESTART "}}},
      {"UI on TEI 64", {0x02, 0x81, 0x03, 0x08, 0x01, 0x05, 0x7B}, {{"lapd.control.u_modifier_cmd", "0x00", " UI \n"}}},
      {"SAPI 16 I frame", {0x40, 0x81, 0x00, 0x00, 0x01, 0x02, 0x03},
       {{"lapd.sapi", "16", "Sapi 16 Tei 64 Resp Len 7\n HEX: 40 81 00 00 01 02 03\n"}}},
      {"SAPI 1 broadcast", {0x04, 0xFF, 0x03, 0x08, 0x01, 0x05, 0x05},
       {{"lapd.sapi", "1", "unknown sapi 1 broadcast "}}},
      {"RR with P", {0x02, 0x81, 0x01, 0x0B}, {{"lapd.control.n_r", "5", "RR  NR=5"}}},
      {"SABME with P", {0x02, 0x81, 0x7F}, {{"lapd.control.u_modifier_cmd", "0x1b", " SABME "}}},
      {"UA with F", {0x00, 0x81, 0x73}, {{"lapd.control.u_modifier_cmd", "0x18", " UA "}}},
      {"TEI management", {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF},
       {{"lapd.sapi", "63", "Sapi 63 Tei 127"}, {"_ws.malformed", "", "Malformed", false}}},
      {"TEI management cut short", {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34},
       {{"_ws.malformed", "[Malformed Packet: TEI_MANAGEMENT],_ws.malformed", "Ref No: 4660 \nMalformed frame\n"}}},
      {"element past the end", {0x00, 0x81, 0x12, 0x04, 0x08, 0x01, 0x05, 0x05, 0x70, 0x09, 0x81, 0x31},
       {{"_ws.malformed", malformed_q931, " SETUP (size 8) Malformed frame \n"},
        {"_ws.malformed", malformed_q931, "Malformed frame: IE 70 of 9 octets past the end\n"}}},
      {"call reference cut short", {0x00, 0x81, 0x12, 0x04, 0x08, 0x02, 0x01},
       {{"_ws.malformed", malformed_q931, "call reference cut short"}, {"q931.call_ref", "", "callref", false}}},
      {"call reference of 3 octets", {0x00, 0x81, 0x12, 0x04, 0x08, 0x03, 0x81, 0x02, 0x03, 0x05},
       {{"q931.call_ref", "010203", "callref 0x10203  TERM\n"},
        {"q931.call_ref_flag", "1", "TERM"},
        {"q931.message_type", "0x05", " SETUP (size 6) \n"},
        {"_ws.malformed", "", "Malformed", false}},
       0},
      // Longer than a primary rate interface's three octets: an invalid format (Q.931 5.8.3.1),
      // where tshark still shows the octets.
      {"call reference of 4 octets", {0x00, 0x81, 0x12, 0x04, 0x08, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05},
       {{"q931.call_ref", "01020304", "Malformed frame: call reference length 4\n"},
        {"q931.call_ref", "01020304", "callref", false}},
       0},
      {"call reference of 15 octets", {0x00, 0x81, 0x12, 0x04, 0x08, 0x0F, 0x01, 0x05},
       {{"_ws.malformed", malformed_q931, "Malformed frame: call reference length 15\n"},
        {"q931.call_ref", "", "callref", false}}},
      {"discriminator alone", {0x00, 0x81, 0x12, 0x04, 0x08},
       {{"_ws.malformed", malformed_q931, "Malformed frame: no call reference\n"}}},
      {"I frame without information", {0x00, 0x81, 0x12, 0x04},
       {{"_ws.malformed", malformed_q931, "Malformed frame\n"}}},
      {"element without its length", {0x00, 0x81, 0x12, 0x04, 0x08, 0x01, 0x05, 0x05, 0x70},
       {{"_ws.malformed", malformed_q931, "Malformed frame: IE 70 without its length\n"}}},
      {"I frame without N(R)", {0x00, 0x81, 0x12},
       {{"_ws.malformed", "[Malformed Packet: LAPD],_ws.malformed", "Malformed frame"},
        {"lapd.control.n_r", "", "NR=", false}}},
      {"RR without N(R)", {0x00, 0x81, 0x01},
       {{"_ws.malformed", "[Malformed Packet: LAPD],_ws.malformed", "RR  Malformed frame \n"},
        {"lapd.control.n_r", "", "NR=", false}}},
  };
  // Each field once, in order of first use. This list fixes both the order of the -e options and
  // the column in which a value is looked up later, so it must not change in between.
  std::vector<std::string> fields;
  for (const Case& c : cases)
    for (const Expect& e : c.expect)
      if (std::find(fields.begin(), fields.end(), e.field) == fields.end()) fields.push_back(e.field);

  // tshark, where installed, still decodes the frames as stored.
  if (!run_tool("command -v tshark").empty() && !run_tool("command -v text2pcap").empty()) {
    // Kept in a named string because mkdtemp writes the final name over the X characters in place,
    // and the pointer below refers to this storage.
    std::string dir_template_template = TempTemplate("velm_isdn_XXXXXX");
    char* dir_template = dir_template_template.data();
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, hex = dir + "/frames.txt", pcap = dir + "/frames.pcap";
    {
      // The inner block ends with fclose, so the text is flushed to disk before text2pcap opens
      // it.
      FILE* f = std::fopen(hex.c_str(), "w");
      ASSERT_NE(f, nullptr);
      for (const Case& c : cases) {
        // An offset of zero starts a new packet in text2pcap's input. One such line for each case
        // keeps packets, and later the output lines, in the order of the table.
        std::fprintf(f, "0000");
        for (std::uint8_t b : c.frame) std::fprintf(f, " %02x", b);
        std::fprintf(f, "\n\n");
      }
      std::fclose(f);
    }
    // The -l option sets the capture's link type, so the octets are read as LAPD with no lower
    // header made up around them. All output of the tool is discarded, so the text compared is the
    // echoed exit status alone.
    ASSERT_EQ(run_tool("text2pcap -q -l 203 '" + hex + "' '" + pcap + "' >/dev/null 2>&1; echo $?"), "0\n");
    // One line for each packet and one column for each field. All occurrences of a field are kept
    // and joined with commas, which is how two channels come out as "1,2". The quotes keep the
    // shell from taking the bar as a pipe.
    std::string cmd = "tshark -r '" + pcap + "' -T fields -E separator='|' -E occurrence=a -E aggregator=,";
    for (const std::string& field : fields) cmd += " -e " + field;
    // Messages on standard error are discarded so that they cannot be taken for packet lines.
    const std::vector<std::string> lines = split(run_tool(cmd + " 2>/dev/null"), '\n');
    // The folder can go now: run_tool has read the output to its end and waited for tshark.
    std::filesystem::remove_all(dir);
    // At least, not exactly, as many lines as cases: the newline after the last packet makes split
    // add an empty line.
    ASSERT_GE(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      const std::vector<std::string> values = split(lines[i], '|');
      // With another number of columns the values would be matched to the wrong fields, so the
      // comparison stops here.
      ASSERT_EQ(values.size(), fields.size()) << lines[i];
      // The search cannot miss, because the list was collected from these same expectations; the
      // position found is the column.
      for (const Expect& e : cases[i].expect)
        EXPECT_EQ(values[std::size_t(std::find(fields.begin(), fields.end(), e.field) - fields.begin())], e.tshark)
            << e.field;
    }
  }
  // This part runs with or without the tools and holds the decoder against the stored table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printBuffers r = decode(info(c.bri, 1, 0, 2), c.frame);
    // A row does not say in which buffer its text belongs, so the four are searched as one. For a
    // text that must be absent this is the stricter check: it may be in none of them.
    const std::string ours = std::string(r.buf_packet_moreL2) + r.buf_packet_main + r.buf_callid + r.buf_packet_moreL3;
    // Comparing the search result with the flag covers both directions, a text that is missing and
    // one that should not be there.
    for (const Expect& e : c.expect) EXPECT_EQ(has(ours.c_str(), e.ours), e.present) << e.field << ": " << ours;
  }
}
