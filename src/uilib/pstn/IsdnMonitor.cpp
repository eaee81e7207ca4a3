/*
 * Turns one captured ISDN D-channel frame into readable text. IsdnDecodeFrame unpacks the info
 * word, writes the layer 2 header, and hands the rest to the TEI management or frame type decoder,
 * which decides whether a layer 3 message follows. layer3 then reads the call reference and
 * message type and walks the information elements, choosing a decoder for each from tables that
 * depend on the protocol variant and codeset. The decoders append to shared file-level buffers
 * that are cleared when a call starts, and the result is one static object, so a caller must
 * finish with it before decoding the next frame.
 */
#include "uilib/pstn/IsdnMonitor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// A fixed text area; appends are cut at its capacity.
template <std::size_t N>
struct Text {
  // The text is kept zero-terminated: buf[len] is rewritten after each append, so len stays at N -
  // 1 or below.
  char buf[N];
  std::size_t len;
  void clear() {
    len = 0;
    buf[0] = 0;
  }
  // The test len + 1 < N holds back one place for the terminator, so a Text<24> takes 23
  // characters and silently drops the rest.
  void add(const char* s) {
    while (*s && len + 1 < N) buf[len++] = *s++;
    buf[len] = 0;
  }
  // A zero character is dropped rather than stored. Frame octets are copied through here, and a
  // stored zero would end the text early for whoever reads buf as a C string.
  void addc(char c) {
    if (c && len + 1 < N) buf[len++] = c;
    buf[len] = 0;
  }
  bool ends_with(char c) const { return len > 0 && buf[len - 1] == c; }
  void drop_last() {
    if (len > 0) buf[--len] = 0;
  }
  // Formats into a local buffer first, so a single call adds at most 255 characters however much
  // room the Text has left. The attribute counts the hidden this pointer as argument 1, which
  // makes the format argument 2.
  void fmt(const char* f, ...) __attribute__((format(printf, 2, 3))) {
    char tmp[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(tmp, sizeof tmp, f, ap);
    va_end(ap);
    add(tmp);
  }
};

// The longest call reference line, "callref 0x7fffff  TERM" with its line feed, is 23 characters
// and just fits g_callid with the terminator. Lengthening that format means enlarging this buffer.
Text<24> g_src, g_dir, g_time, g_callid;
Text<80> g_main;
Text<256> g_l2;
// Takes the layer 3 hex dump, at up to three characters an octet, and the decoded elements after
// it. What does not fit is cut by add.
Text<2048> g_l3;
printBuffers g_result;
// The frame breaks its own rules (a field cut off or out of range): the summary says so.
bool g_malformed;

// The octets of one element (or any range), read only within their count.
struct Octets {
  const std::uint8_t* p;
  int n;
  // The index operator below does no check of its own, so decoders call has before reading an
  // octet. Negative indexes are refused too.
  bool has(int i) const { return i >= 0 && i < n; }
  int operator[](int i) const { return p[i]; }
};

// B(o, t, n): bits t down to t-n+1 (bit 8 the most significant), then a line feed.
template <std::size_t N>
void bits(Text<N>& t, int octet, int top, int count) {
  // For octet 0x21 (00100001), top 7 and count 3 give "010" from bits 7 to 5, and top 4 and count
  // 4 give "0001".
  for (int b = top; b > top - count; --b) t.addc((octet >> (b - 1)) & 1 ? '1' : '0');
  t.addc('\n');
}

// Copies from index from to the end. A from at or past the end copies nothing, so callers need not
// test for missing digits.
template <std::size_t N>
void copy_chars(Text<N>& t, const Octets& o, int from) {
  for (int i = from; i < o.n; ++i) t.addc(char(o[i]));
}

template <std::size_t N>
void hex_dump(Text<N>& t, const std::uint8_t* p, int n) {
  // n is a copy, so shortening it limits the dump alone: layer3 still decodes the full message
  // after dumping its first 120 octets.
  if (n >= 261) {
    t.fmt("\n Frame is too big (%d)", n);
    n = 120;
  }
  t.add(" HEX:");
  for (int i = 0; i < n; ++i) {
    t.fmt(" %02X", p[i]);
    if (i > 0 && i % 24 == 0) t.addc('\n');
  }
  t.addc('\n');
}

// One row of a code-to-text table. Lookups scan from the top and do not rely on sorting, but a
// value repeated within a table would hide the later row.
struct Name {
  int value;
  const char* name;
};

// The array size is deduced, so rows can be added without touching a count. Returns null when the
// value is absent, and callers then print the raw number or nothing.
template <std::size_t K>
const char* find(const Name (&table)[K], int value) {
  for (const Name& e : table)
    if (e.value == value) return e.name;
  return nullptr;
}

// Keyed by the two-bit layer 1 field of the info word. Zero has no row because it marks an
// ordinary frame.
const Name kL1Events[] = {{1, "L1 deactivate cmd"}, {2, "L1 activated indication"},
                          {3, "L1 deactivated indication"}};

// Message types under protocol discriminator 0x40. They need a table apart from k1tr6N1 because
// codes overlap: 0x67 is "INFormation ACKnowledge" here and "CANCel REJect" there.
const Name k1tr6N0[] = {{0x61, "REGister INDication"}, {0x62, "CANCel INDication"},
                        {0x63, "FACility STAtus"},     {0x64, "STAtus ACKnowledge"},
                        {0x65, "STAtus REJect"},       {0x66, "FACility INFormation"},
                        {0x67, "INFormation ACKnowledge"}, {0x68, "INFormation REJect"},
                        {0x75, "CLOSE"},               {0x77, "CLOse ACKnowledge"}};
const Name k1tr6N1[] = {
    {0x00, "ESCape"},          {0x01, "ALERT"},           {0x02, "CALL SENT"},
    {0x07, "CONNect"},         {0x0F, "CONNect ACKnowledge"}, {0x05, "SETUP"},
    {0x0D, "SETUP ACKnowledge"}, {0x26, "RESume"},        {0x2E, "RESume ACKnowledge"},
    {0x22, "RESume REJect"},   {0x25, "SUSPend"},         {0x2D, "SUSPend ACKnowledge"},
    {0x21, "SUSPend REJect"},  {0x20, "USER INFO"},       {0x40, "DETach"},
    {0x45, "DISConnect"},      {0x4D, "RELease"},         {0x5A, "RELease ACKnowledge"},
    {0x6E, "CANCel ACKnowledge"}, {0x67, "CANCel REJect"}, {0x69, "CONgestion CONtrol"},
    {0x60, "FACility"},        {0x68, "FACility ACKnowledge"}, {0x66, "FACility CANcel"},
    {0x64, "FACility REGister"}, {0x65, "FACility REJect"}, {0x6D, "INFOrmation"},
    {0x6C, "REGister ACKnowledge"}, {0x6F, "REGister REJect"}, {0x63, "STATus"}};
// Used for discriminators 0x08 and 0x42 on variants other than 1.
const Name kQ931[] = {
    {0x01, "ALERTING"},        {0x02, "CALL PROCEEDING"},   {0x07, "CONNECT"},
    {0x0F, "CONNECT ACKNOWLEDGE"}, {0x03, "PROGRESS"},      {0x05, "SETUP"},
    {0x0D, "SETUP ACKNOWLEDGE"}, {0x24, "HOLD"},            {0x28, "HOLD ACKNOWLEDGE"},
    {0x30, "HOLD REJECT"},     {0x31, "RETRIEVE"},          {0x33, "RETRIEVE ACKNOWLEDGE"},
    {0x37, "RETRIEVE REJECT"}, {0x26, "RESUME"},            {0x2E, "RESUME ACKNOWLEDGE"},
    {0x22, "RESUME REJECT"},   {0x25, "SUSPEND"},           {0x2D, "SUSPEND ACKNOWLEDGE"},
    {0x21, "SUSPEND REJECT"},  {0x20, "USER INFORMATION"},  {0x45, "DISCONNECT"},
    {0x4D, "RELEASE"},         {0x5A, "RELEASE COMPLETE"},  {0x46, "RESTART"},
    {0x4E, "RESTART ACKNOWLEDGE"}, {0x60, "SEGMENT"},       {0x79, "CONGESTION CONTROL"},
    {0x7B, "INFORMATION"},     {0x62, "FACILITY"},          {0x6E, "NOTIFY"},
    {0x7D, "STATUS"},          {0x75, "STATUS ENQUIRY"}};
// Both codes also occur in kQ931, as CONNECT ACKNOWLEDGE and CONNECT, so the discriminator has to
// pick the table before the type is looked up.
const Name kMaintenance[] = {{0x0F, "SERVICE"}, {0x07, "SERVICE_ACK"}};

// Keyed by the cause octet without bit 8. c6 consults it just for the ITU-T coding standard, as
// other standards give the same numbers different meanings.
const Name kQ850[] = {
    {1, "Unallocated (unassigned) number"},
    {2, "No route to specified transit network"},
    {3, "No route to destination"},
    {4, "Send special information tone"},
    {5, "Misdialled trunk prefix"},
    {6, "Channel unacceptable"},
    {7, "Channel awarded and being delivered in an established channel"},
    {8, "Preemption"},
    {9, "Preemption - circuit reserved for reuse"},
    {16, "Normal call clearing"},
    {17, "User busy"},
    {18, "No user responding"},
    {19, "No answer from user (user alerted)"},
    {20, "Subscriber absent"},
    {21, "Call rejected"},
    {22, "Number changed"},
    {26, "non-selected user clearing"},
    {27, "Destination out of order"},
    {28, "Invalid number format (address incomplete)"},
    {29, "Facility rejected"},
    {30, "Response to Status enquiry"},
    {31, "Normal, unspecified"},
    {34, "No circuit/channel available"},
    {38, "Network out of order"},
    {39, "Permanent frame mode connection out-of-service"},
    {40, "Permanent frame mode connection operational"},
    {41, "Temporary failure"},
    {42, "Switching equipment congestion"},
    {43, "Access information discarded"},
    {44, "Requested circuit/channel not available"},
    {46, "Precedence call blocked"},
    {47, "Resource unavailable, unspecified"},
    {49, "Quality of service unavailable"},
    {50, "Requested facility not subscribed"},
    {53, "Outgoing calls barred within CUG"},
    {55, "Incoming calls barred within CUG"},
    {57, "Bearer capability not authorized"},
    {58, "Bearer capability not presently available"},
    {62, "Inconsistency in designated outgoing access information and subscriber class "},
    {63, "Service or option not available, unspecified"},
    {65, "Bearer capability not implemented"},
    {66, "Channel type not implemented"},
    {67, "Requested facility not implemented"},
    {68, "Only restricted digital information bearer capability is available"},
    {79, "Service or option not implemented"},
    {81, "Invalid call reference value"},
    {82, "Identified channel does not exist"},
    {83, "A suspended call exists, but this call identity does not"},
    {84, "Call identity in use"},
    {85, "No call suspended"},
    {86, "Call having the requested call identity has been cleared"},
    {87, "User not member of CUG"},
    {88, "Incompatible destination"},
    {90, "Non-existent CUG"},
    {91, "Invalid transit network selection"},
    {95, "Invalid message, unspecified"},
    {96, "Mandatory information element is missing"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with call state or message type non-existent or not implemented "},
    {99, "Information element/parameter non-existent or not implemented"},
    {100, "Invalid information element contents"},
    {101, "Message not compatible with call state"},
    {102, "Recovery on timer expiry"},
    {103, "Parameter non-existent or not implemented - passed on"},
    {110, "Message with unrecognized parameter discarded"},
    {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"}};
// Causes of variant 1, also keyed without bit 8. The numbering differs from Q.850: user busy is
// 0x3B here and 17 there.
const Name k1tr6Causes[] = {
    {0x01, "Invalid Call Reference"}, {0x03, "Bearer Service Not Implemented"},
    {0x07, "Caller Identity unknown"}, {0x08, "Caller Identity in Use"},
    {0x0A, "No Channels available"}, {0x10, "Facility Not Implemented"},
    {0x11, "Facility Not Subscribed"}, {0x20, "Outgoing calls barred"},
    {0x21, "User Access Busy"},      {0x22, "Negative GBG"},
    {0x23, "Unknown  GBG"},          {0x25, "No SPV known"},
    {0x35, "Destination not obtainable"}, {0x38, "Number changed"},
    {0x39, "Out Of Order"},          {0x3A, "No User Response"},
    {0x3B, "User Busy"},             {0x3D, "Incoming Barred"},
    {0x3E, "Call Rejected"},         {0x59, "Network Congestion"},
    {0x5A, "Remote User initiated"}, {0x70, "Local Procedure Error"},
    {0x71, "Remote Procedure Error"}, {0x72, "Remote User Suspend"},
    {0x73, "Remote User Resumed"},   {0x7F, "User Info Discarded"}};
// Tags inside the codeset 5 display element, read by c19. Tags 0x80 and 0x81 have no row because
// c19 skips them before the lookup.
const Name kDisplayTags[] = {
    {0x82, "Continuation"},       {0x83, "Called address"},     {0x84, "Cause"},
    {0x85, "Progress indicator"}, {0x86, "Notification indicator"}, {0x87, "Prompt"},
    {0x88, "Accumlated digits"},  {0x89, "Status"},             {0x8A, "Inband"},
    {0x8B, "Calling address"},    {0x8C, "Reason"},             {0x8D, "Calling party name"},
    {0x8E, "Called party name"},  {0x8F, "Orignal called name"}, {0x90, "Redirecting name"},
    {0x91, "Connected name"},     {0x92, "Originating restrictions"},
    {0x93, "Date & time of day"}, {0x94, "Call Appearance ID"}, {0x95, "Feature address"},
    {0x96, "Redirection name"},   {0x9E, "Text"}};

using L3 = Text<2048>;
using Decoder = void (*)(L3&, const Octets&);

// Notes the problem in the layer 3 text and raises the flag from which IsdnDecodeFrame marks the
// summary. Returning void lets a decoder report and leave in one return statement.
void malformed(L3& t, const char* what) {
  t.fmt("  Malformed frame: %s\n", what);
  g_malformed = true;
}

// Takes a pointer and a count because the two cause tables differ in length. A known cause is
// printed in decimal and an unknown one in hex: 16 gives "cause value 16 : Normal call clearing",
// while 23 has no Q.850 row and gives "Unknown cause type 17!".
void cause_line(L3& t, const Name* table, std::size_t k, int c) {
  for (std::size_t i = 0; i < k; ++i)
    if (table[i].value == c) return t.fmt("    cause value %d : %s \n", c, table[i].name);
  t.fmt("Unknown cause type %x!\n", c);
}

// General decoder for elements without a layout of their own. Numbering starts at 3 because octets
// 1 and 2 are the identifier and length. Bit 8 set closes a group, so 0x21 0x8F 0x90 are labelled
// 3, 3a and 4: 0x21 leaves group 3 open, 0x8F closes it and 0x90 starts group 4.
void c1(L3& t, const Octets& o) {
  int group = 3, idx = 0;
  for (int i = 0; i < o.n; ++i) {
    t.fmt("    octet %d%c ", group, idx == 0 ? ' ' : char('a' + idx - 1));
    bits(t, o[i], 8, 8);
    t.addc('\n');
    if (o[i] & 0x80) {
      ++group;
      idx = 0;
    } else {
      ++idx;
    }
  }
}
// Number whose type and plan fill exactly one octet, with the digits from index 1. Unlike c11 it
// does not look at bit 8 for an octet 3a.
void c2(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    octet 3 ");
  bits(t, o[0], 8, 8);
  t.add("\n    number digits ");
  copy_chars(t, o, 1);
  t.addc('\n');
}
void c3(L3& t, const Octets& o) {
  t.add("    ");
  copy_chars(t, o, 0);
  t.addc('\n');
}
// The first octet is shown as bits and the remainder as characters. An empty element prints
// nothing beyond its name.
void c4(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    GEA ");
  bits(t, o[0], 8, 8);
  t.add("    Anzahl: ");
  copy_chars(t, o, 1);
  t.addc('\n');
}
// In this layout the cause comes first and the coding and location second, the reverse of c6. An
// empty element is a valid way to say there was no error.
void c5(L3& t, const Octets& o) {
  if (o.n == 0) return t.add("   OK (cause length=0)\n");
  if (o.n >= 2) {
    t.add("    coding ");
    bits(t, o[1], 7, 2);
    t.add(" location ");
    bits(t, o[1], 4, 4);
    t.addc('\n');
  }
  // At least one octet exists here because the empty case has returned. For example 0xBB loses bit
  // 8, becomes 0x3B and prints "User Busy".
  cause_line(t, k1tr6Causes, std::size(k1tr6Causes), o[0] & 0x7F);
}
// The contents 0x80 0x90 give coding 00, location 0000 and cause 16, "Normal call clearing".
// Whatever follows the cause is diagnostics, whose format depends on the cause value, so the
// branches below must stay ahead of the general loop.
void c6(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    coding ");
  bits(t, o[0], 7, 2);
  t.add("    location ");
  bits(t, o[0], 4, 4);
  int pos = 1;
  // Bit 8 clear in the first octet means a recommendation octet comes before the cause. Without
  // this step that octet would be read as the cause.
  if (!(o[0] & 0x80)) {
    if (!o.has(pos)) return;
    t.add("   recommendation ");
    bits(t, o[pos], 4, 4);
    ++pos;
  }
  if (!o.has(pos)) return;
  const int cause = o[pos] & 0x7F;
  const bool itu = ((o[0] >> 5) & 3) == 0;
  // Values of another coding standard (national, network-specific) are not those of Q.850.
  if (itu)
    cause_line(t, kQ850, std::size(kQ850), cause);
  else
    t.fmt("    cause value %d \n", cause);
  ++pos;
  // Diagnostics under another coding standard have no known layout here, so they are printed as
  // plain hex.
  if (!itu) {
    for (; o.has(pos); ++pos) t.fmt("    diag %02x\n", o[pos]);
    return;
  }
  // Causes 43, 96, 99 and 100 name information elements, 97, 98 and 101 a message type, 102 the
  // timer that expired (its number in IA5 digits).
  if (cause == 43 || cause == 96 || cause == 99 || cause == 100 || cause == 97 || cause == 98 || cause == 101) {
    const bool element = cause == 43 || cause == 96 || cause == 99 || cause == 100;
    for (; o.has(pos); ++pos) t.fmt(element ? "    diag IE %02x\n" : "    diag msg type %02x\n", o[pos]);
    return;
  }
  if (cause == 102) {
    if (!o.has(pos)) return;
    t.add("    diag timer T");
    // Octets 0x33 0x30 0x33 give "T303". Anything that is not a digit becomes a question mark,
    // which keeps control characters out of the text.
    for (; o.has(pos); ++pos) t.addc(o[pos] >= '0' && o[pos] <= '9' ? char(o[pos]) : '?');
    t.addc('\n');
    return;
  }
  // The remaining causes carry groups of attribute number, rejected value and available value.
  // Each octet is checked before it is read, and a group that stops early still gets its line
  // feed.
  while (o.has(pos)) {
    t.fmt("    diag attribute %d ", o[pos] & 0x7F);
    if (!o.has(pos + 1)) {
      t.addc('\n');
      break;
    }
    t.fmt(" rej %d ", o[pos + 1] & 0x7F);
    // Bit 8 set on the rejected value means that no available value follows, which ends the
    // diagnostics.
    if (o[pos + 1] & 0x80) {
      t.addc('\n');
      break;
    }
    if (!o.has(pos + 2)) {
      t.addc('\n');
      break;
    }
    t.fmt(" av %d\n", o[pos + 2] & 0x7F);
    pos += 3;
  }
}
// The state is the low six bits; the upper two are masked off, so 0x8A prints 10.
void c7(L3& t, const Octets& o) {
  if (o.has(0)) t.fmt("    State = %d\n", o[0] & 0x3F);
}
// In the first octet 0x20 separates primary rate from basic, 0x40 announces an interface
// identifier, 0x08 means exclusive, 0x04 means the D-channel, and the low two bits select the
// channel. The primary rate contents 0xA9 0x83 0x85 read as exclusive, selection 1, number form,
// channel 5.
void c8(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  const int o3 = o[0], selection = o3 & 3;
  const char* dchan = o3 & 0x04 ? " D-chan" : "";
  if (!(o3 & 0x20)) {
    // Basic interface: the channel is the selection itself (B1, B2, any, none); the D-channel
    // indicator is a bit of its own.
    if (selection == 3)
      t.add("   Bri Any Chan");
    else if (selection == 0)
      t.add("   Bri No Chan");
    else
      t.fmt("   Bri Chan %d", selection);
    if (o.n > 1) t.add(o3 & 0x08 ? " excl" : " pref");
    t.add(dchan);
    if ((o3 & 0x40) && o.has(1)) t.fmt(" intf %d", o[1] & 0x7F);
    t.addc('\n');
    return;
  }
  // The mask asks for bit 8, the primary rate bit and selection 3 together. With a single octet
  // there is nothing more to read.
  if (o.n == 1 && (o3 & 0xA3) == 0xA3) return t.add("   Pri Any Chan\n");
  t.add("    Pri ");
  t.add(o3 & 0x08 ? " excl " : " pref ");
  int pos = 1;
  // The identifier octet pushes the channel octets one place on, so the reads below go through pos
  // and not fixed indexes.
  if (o3 & 0x40) {
    if (!o.has(pos)) return malformed(t, "interface identifier missing");
    t.fmt(" intf %d ", o[pos] & 0x7F);
    ++pos;
  }
  if (selection != 1) {
    t.add(selection == 3 ? " Any Chan" : selection == 0 ? " No Chan" : " Chan reserved");
    t.add(dchan);
    t.addc('\n');
    return;
  }
  // As indicated in the following octets: the channel type, then channel numbers or a slot map.
  if (!o.has(pos + 1)) {
    t.addc('\n');
    return malformed(t, "channel octets missing");
  }
  // Bit 5 of the channel type octet tells a slot map from a list of channel numbers.
  const bool map = o[pos] & 0x10;
  ++pos;
  if (map) {
    // The first map octet holds the highest slots. Each set bit is shown as the channel number
    // the number form would carry for it, its time slot: bit 1 of the last octet is slot 0 in
    // the four-octet map of a 2048 kbit/s interface, slot 1 in the three-octet 1544 kbit/s one.
    const int octets = o.n - pos;
    const int first = octets == 4 ? 0 : 1;
    t.add(" Chan map");
    char sep = ' ';
    for (int bit = 0; bit < octets * 8; ++bit) {
      // Walks from the last octet back to the first. In a four-octet map, 0x80 in the first octet
      // is bit 31 and prints 31; in a three-octet map it is bit 23 and prints 24.
      const int octet = o[pos + octets - 1 - bit / 8];
      if (octet & (1 << (bit % 8))) {
        t.fmt("%c%d", sep, first + bit);
        sep = ',';
      }
    }
  } else {
    char sep = ' ';
    t.add(" Chan");
    for (; o.has(pos); ++pos) {
      t.fmt("%c%d", sep, o[pos] & 0x7F);
      sep = ',';
      // Bit 8 marks the last channel number, so later octets are not taken for channels.
      if (o[pos] & 0x80) break;
    }
  }
  t.addc('\n');
}
// bits already ends its line, so the extra line feed leaves a blank line after the octet.
void octet_line(L3& t, const char* label, int octet) {
  t.add(label);
  bits(t, octet, 8, 8);
  t.addc('\n');
}
// Octets 5, 6 and 7 are optional and are recognised by bits 7 and 6 (01, 10, 11), not by position.
// For 0x80 0x90 0xA3, the last octet has 01 there and prints as octet 5. The tests must run in
// this order because each one consumes what it matches.
void c9(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  octet_line(t, "    octet 3  ", o[0]);
  if (!o.has(1)) return;
  octet_line(t, "    octet 4  ", o[1]);
  int pos = 2;
  // The value 0x18 in the low five bits of octet 4 (multirate) brings a further octet 4.1. If it
  // were not consumed here, it would be tested as octet 5.
  if ((o[1] & 0x1F) == 0x18 && o.has(pos)) octet_line(t, "    octet 4.1 ", o[pos++]);
  if (o.has(pos) && (o[pos] & 0x60) == 0x20) {
    // Octet 5 runs on as 5a, 5b and so forth until bit 8 is set. The has test ends the loop when
    // the element stops before such an octet.
    for (int idx = 0; o.has(pos); ++idx) {
      t.fmt("    octet 5%c ", idx == 0 ? ' ' : char('a' + idx - 1));
      int v = o[pos++];
      bits(t, v, 8, 8);
      t.addc('\n');
      if (v & 0x80) break;
    }
  }
  if (o.has(pos) && (o[pos] & 0x60) == 0x40) octet_line(t, "    octet 6  ", o[pos++]);
  if (o.has(pos) && (o[pos] & 0x60) == 0x60) octet_line(t, "    octet 7  ", o[pos++]);
}
// Compares whole octets including bit 8, so 0x80 is "Speech" but 0x00 falls through to unknown.
// The raw bits are printed as well, so an unnamed value can still be read.
void c10(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    octet 3  ");
  bits(t, o[0], 8, 8);
  t.add(o[0] == 0x80   ? "  Speech"
        : o[0] == 0x88 ? "  Unrestricted digital information"
        : o[0] == 0x90 ? "  3.1 kHz audio"
                       : "  Unknown information-transfer capability");
  t.addc('\n');
  if (!o.has(1)) return;
  t.add("    octet 4  ");
  bits(t, o[1], 8, 8);
  t.add(o[1] == 0x90 ? "  64 kbps, circuit mode" : o[1] == 0xC0 ? "  Packet mode" : "  Unknown transfer mode");
  t.addc('\n');
  if (o.n > 2) {
    t.add("    octet 5  ");
    bits(t, o[2], 8, 8);
    // 0x21 has bit 8 clear, which means octet 5a follows. Octets after 5a are not shown.
    if (o[2] == 0x21) {
      t.add(" Rate adaption\n");
      if (o.has(3)) {
        t.add("    octet 5a ");
        bits(t, o[3], 8, 8);
      }
    } else {
      t.add(o[2] == 0xA2 ? "   u-law" : o[2] == 0xA3 ? "   a-law" : "   Unknown UI layer 1 protocol");
    }
    t.addc('\n');
  }
}
// Contents 0x21 0x83 "30" give type 010, plan 0001, presentation 00, screening 11 and digits 30.
// Had the first octet been 0xA1, bit 8 would end the header and the digits would start at index 1.
void c11(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    num type ");
  bits(t, o[0], 7, 3);
  t.add("  num plan ");
  bits(t, o[0], 4, 4);
  int pos = 1;
  // If octet 3a is announced but the element ends, pos stays at 1 and the digits come out empty.
  if (!(o[0] & 0x80) && o.has(1)) {
    t.add("    pres ind ");
    bits(t, o[1], 7, 2);
    t.add("    scrn ind ");
    bits(t, o[1], 2, 2);
    pos = 2;
  }
  t.add("    digits ");
  copy_chars(t, o, pos);
  t.addc('\n');
}
// Same header rule as c11, but octets 3 and 3a are shown whole instead of split into fields.
void c12(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  octet_line(t, "    octet 3 ", o[0]);
  int pos = 1;
  if (!(o[0] & 0x80) && o.has(1)) octet_line(t, "    octet 3a ", o[pos++]);
  t.add("    number digits ");
  copy_chars(t, o, pos);
  t.addc('\n');
}
// extra is the greatest number of octets that may extend octet 3; it must not exceed 3, the number
// of labels.
void extended_number(L3& t, const Octets& o, int extra) {
  if (!o.has(0)) return;
  static const char* labels[] = {"    octet 3a ", "    octet 3b ", "    octet 3c "};
  t.add("    octet 3 ");
  bits(t, o[0], 8, 8);
  int pos = 1;
  // Goes on while the previous octet has bit 8 clear. With 0x21 0x01 0x83 and extra 3, it shows
  // 0x01 as 3a and 0x83 as 3b, then stops because 0x83 has bit 8 set, and the digits start at
  // index 3.
  for (int k = 0; k < extra && !(o[pos - 1] & 0x80) && o.has(pos); ++k, ++pos) {
    t.add(labels[k]);
    bits(t, o[pos], 8, 8);
  }
  t.add("\n    number digits ");
  copy_chars(t, o, pos);
  t.addc('\n');
}
// Permits extension up to octet 3c, while c14 below stops at 3b and takes whatever follows as
// digits.
void c13(L3& t, const Octets& o) { extended_number(t, o, 3); }
void c14(L3& t, const Octets& o) { extended_number(t, o, 2); }
// Like c11 with named number types and one more optional octet, the redirection reason. Types
// without a name are shown as their three bits.
void c15(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("   num type ");
  switch ((o[0] >> 4) & 7) {
    case 0: t.add("   Unknown "); break;
    case 1: t.add("   International Number "); break;
    case 2: t.add("   National Number "); break;
    case 4: t.add("   Subscriber Number "); break;
    default: bits(t, o[0], 7, 3);
  }
  t.add("    num plan ");
  bits(t, o[0], 4, 4);
  int pos = 1;
  if (!(o[0] & 0x80) && o.has(1)) {
    t.add("   pres status ");
    bits(t, o[1], 7, 2);
    t.add("   orig of num ");
    bits(t, o[1], 2, 2);
    t.addc('\n');
    pos = 2;
    // The reason octet exists just when octets 3 and 3a both have bit 8 clear, hence the nesting.
    // pos moves along with each octet found so that the digits start in the right place.
    if (!(o[1] & 0x80) && o.has(2)) {
      t.add("   redir reason ");
      switch (o[2] & 0x0F) {
        case 1: t.add(" cfb "); break;
        case 2: t.add(" cf no repl "); break;
        case 15: t.add(" cf all calls"); break;
        default: t.add(" unknown ");
      }
      t.addc('\n');
      pos = 3;
    }
  }
  t.add("    num digits ");
  copy_chars(t, o, pos);
  t.addc('\n');
}
// Uses the low three bits, so 0xC1 is "Maintenance". An unknown status prints the whole octet, not
// the masked value.
void c16(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  switch (o[0] & 7) {
    case 0: t.add(" In Service\n"); break;
    case 1: t.add(" Maintenance\n"); break;
    case 2: t.add(" Out of Service\n"); break;
    default: t.fmt(" Unknown Status %.2x\n", o[0]);
  }
}
void c17(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  octet_line(t, "    octet 3  ", o[0]);
  int pos = 1;
  if ((o[0] & 0x50) == 0 && o.has(1)) octet_line(t, "    octet 4  ", o[pos++]);
  if (!o.has(pos)) return;
  static const char* states[] = {"Idle", "Active", "Prompt", "Pending"};
  t.add("    Status:  ");
  // The comparison keeps the index inside the four names.
  t.add(o[pos] < 4 ? states[o[pos]] : "(Reserved)");
  t.addc('\n');
}
// Contents 0xB1 "Hi" print associated info 011 and display type 0001, then "Hi" in quotes. Without
// the header octet, the quoted text starts at index 0.
void c18(L3& t, const Octets& o) {
  int pos = 0;
  // Only a first octet with bit 8 set is the display-type header; IA5 text has bit 8 clear.
  if (o.has(0) && (o[0] & 0x80)) {
    t.add("    associated info ");
    bits(t, o[0], 7, 3);
    t.add(" display type  ");
    bits(t, o[0], 4, 4);
    t.addc('\n');
    pos = 1;
  }
  t.addc('"');
  copy_chars(t, o, pos);
  t.add("\"\n");
}
// After a leading 0x80 come entries of tag, length and text. For 0x80 0x8D 0x03 "ABC", the tag is
// at 1, the text runs from 3 to 6, and the line reads "Calling party name: ABC".
void c19(L3& t, const Octets& o) {
  if (!o.has(0) || o[0] != 0x80) return t.add("    Unknown display type\n");
  int pos = 1;
  // Both the tag and its length must be present, so a lone trailing octet is ignored.
  while (o.has(pos + 1)) {
    int tag = o[pos], len = o[pos + 1];
    // The text is clipped to the element, but pos moves on by the stated length, so an entry that
    // claims too much ends the loop.
    int start = pos + 2, end = start + len > o.n ? o.n : start + len;
    pos = start + len;
    // pos has already moved past this entry; skipping before that update would loop forever.
    if (tag == 0x80 || tag == 0x81) continue;
    if (const char* name = find(kDisplayTags, tag))
      t.fmt("    %s: ", name);
    else
      t.fmt("    (unknown display tag %2x): ", tag);
    for (int i = start; i < end; ++i) t.addc(char(o[i]));
    t.addc('\n');
  }
}
// After octet 3 come components of one type octet, a length and that many contents octets. For
// 0x91 0xA1 0x02 0x01 0x05, the length is 2, the contents are 1 and 5, and pos goes from 1 to 5,
// the end.
void c20(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("    octet 3 ");
  bits(t, o[0], 8, 8);
  t.addc('\n');
  int pos = 1;
  while (o.has(pos)) {
    t.add("   octet 4 ");
    bits(t, o[pos], 8, 8);
    t.addc('\n');
    if (!o.has(pos + 1)) break;
    int len = o[pos + 1] & 0x7F;
    t.fmt("   octet 5 %d\n", len);
    t.add("   contents ");
    // Stops at the end of the element even if the component claims more; pos then lands past the
    // end and the outer loop finishes.
    for (int i = pos + 2; i < pos + 2 + len && o.has(i); ++i) t.fmt("%2x ", o[i]);
    t.addc('\n');
    pos += 2 + len;
  }
}
// For 0x82 0x88 the coding standard is 0, the location 2 (" Public n/w serv loc usr ") and the
// indicator 8 ("Inband Info Avail").
void c21(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("  Coding Standard ");
  const int cs = (o[0] >> 5) & 3;
  if (cs == 0)
    t.add(" CCITT ");
  else
    t.fmt(" Unknown %d ", cs);
  t.add("  location ");
  static const char* locations[] = {" User ", " Priv n/w serv loc usr ", " Public n/w serv loc usr ",
                                    " Transit Network ", " Pub n/w serv rem usr ",
                                    " Priv n/w serv rem usr "};
  const int loc = o[0] & 0x0F;
  // Six locations have names, so this bound protects the array index. Values 6 to 15 are shown as
  // bits.
  if (loc < 6) {
    t.add(locations[loc]);
  } else {
    t.add(" Unknown ");
    bits(t, o[0], 4, 4);
  }
  t.addc('\n');
  if (!o.has(1)) return;
  t.add("  Progress Ind ");
  // The descriptions are those of the ITU-T coding standard.
  switch (cs == 0 ? o[1] & 0x7F : -1) {
    case 1: t.add("Call not E2E ISDN \n"); break;
    case 8: t.add("Inband Info Avail \n"); break;
    default: t.add("Unknown "); bits(t, o[1], 7, 7);
  }
}
// The class is in the low three bits. Values other than 0, 6 and 7 print bits 7 to 1 in full.
void c22(L3& t, const Octets& o) {
  if (!o.has(0)) return;
  t.add("   ");
  switch (o[0] & 7) {
    case 0: t.add("Indicated channels \n"); break;
    case 6: t.add("Single interface \n"); break;
    case 7: t.add("All interfaces \n"); break;
    default: t.add("Unknown "); bits(t, o[0], 7, 7);
  }
}

// Ties an element identifier to its heading and decoder. The decoder receives the contents alone,
// without identifier and length, and must cope with an empty range.
struct Element {
  int id;
  const char* name;
  Decoder decode;
};

const Element k1tr6Cs0[] = {{0x08, "Cause", c5},
                            {0x0C, "Connecting Address", c2},
                            {0x10, "Call IDentity", c1},
                            {0x18, "Channel IDentity", c1},
                            {0x20, "Network Specific Facility", c1},
                            {0x28, "Display", c1},
                            {0x2C, "Keypad", c1},
                            {0x6C, "Origination Address", c2},
                            {0x70, "Destination Address", c2},
                            {0x7E, "User Info", c1}};
// A codeset gives identifiers a new meaning: 0x08 is "Cause" in codeset 0 above but "Additional
// Transmission Attributes" here.
const Element k1tr6Cs6[] = {{0x01, "Service Indicator", c1},
                            {0x02, "Charging Information", c4},
                            {0x03, "Date", c3},
                            {0x05, "Facility Select", c1},
                            {0x06, "Facility Status", c1},
                            {0x07, "Status Called", c1},
                            {0x08, "Additional Transmission Attributes", c1}};
const Element kEuro[] = {{0x00, "Segmented message", c1},
                         {0x04, "Bearer capability", c9},
                         {0x08, "Cause", c6},
                         {0x10, "Call identity", c1},
                         {0x14, "Call state", c7},
                         {0x18, "Channel identification", c8},
                         {0x1C, "Facility", c20},
                         {0x1E, "Progress indicator", c21},
                         {0x20, "Network-specific facilities", c1},
                         {0x27, "Notification indicator", c1},
                         {0x28, "Display", c18},
                         {0x29, "Date/Time", c1},
                         {0x2C, "Keypad facility", c1},
                         {0x34, "Signal", c1},
                         {0x40, "Information rate", c1},
                         {0x42, "End-to-end delay", c1},
                         {0x43, "Transit delay selection and indication", c1},
                         {0x44, "Packet layer binary parameters", c1},
                         {0x45, "Packet layer window size", c1},
                         {0x46, "Packet size", c1},
                         {0x47, "Closed user group", c1},
                         {0x4A, "Reverse charge indication", c1},
                         {0x6C, "Calling party number", c11},
                         {0x6D, "Calling party subaddress", c1},
                         {0x70, "Called party number", c2},
                         {0x71, "Called party subaddress", c1},
                         {0x74, "Redirecting number", c1},
                         {0x78, "Transit network selection", c1},
                         {0x79, "Restart indicator", c22},
                         {0x7C, "Low layer compatibility", c1},
                         {0x7D, "High layer compatibility", c1},
                         {0x7E, "User-user", c1},
                         {0x7F, "Escape for extension", c1}};
// Rows need not be in order, since layer3 takes the first match, but an identifier should occur
// once per table.
const Element kV7Cs0[] = {{0x04, "Bearer Capability", c9},
                          {0x14, "Call State", c7},
                          {0x70, "Called party number", c2},
                          {0x6C, "Calling Party Number", c11},
                          {0x08, "Cause", c6},
                          {0x01, "Change Status IE", c16},
                          {0x18, "Channel Identification", c8},
                          {0x0C, "Connected Number", c12},
                          {0x28, "Display", c18},
                          {0x1C, "Facility", c20},
                          {0x32, "Information Request", c1},
                          {0x20, "Network-specific fac", c1},
                          {0x27, "Notification indicator", c1},
                          {0x73, "Orig Called Pty Number", c13},
                          {0x1E, "Progress indicator", c21},
                          {0x76, "Redirection number", c14},
                          {0x79, "Restart indicator", c22},
                          {0x78, "Transit Network Selection", c1}};
const Element kV7Cs6[] = {{0x0A, "Options", c1},
                          {0x01, "Origination", c1},
                          {0x02, "Destination", c1},
                          {0x09, "Reason for ret", c1}};
// Some identifiers are decoded differently from kEuro: 0x04 uses c10 instead of c9, and 0x2C is
// printed as text by c3 instead of as bits.
const Element kNaCs0[] = {{0x04, "Bearer Capability", c10},
                          {0x08, "Cause", c6},
                          {0x14, "Call State", c7},
                          {0x18, "Channel Identification", c8},
                          {0x1E, "Progress Indicator", c21},
                          {0x27, "Notification Indicator", c1},
                          {0x28, "Display", c18},
                          {0x2C, "Keypad Facility", c3},
                          {0x32, "Information Request", c1},
                          {0x34, "Signal", c1},
                          {0x38, "Feature Activation", c1},
                          {0x39, "Feature Indication", c17},
                          {0x3A, "Service Profile Identification (SPID)", c3},
                          {0x3B, "Endpoint Identifier", c1},
                          {0x6C, "Calling Party Number", c11},
                          {0x6D, "Calling Party Subaddress", c1},
                          {0x70, "Called Party Number", c2},
                          {0x71, "Called Party Subaddress", c1},
                          {0x74, "Redirecting Number", c15},
                          {0x78, "Transit Network Selection", c1},
                          {0x79, "Restart indicator", c22},
                          {0x7C, "Low Layer Compatibility", c1},
                          {0x7D, "High Layer Compatibility", c1},
                          {0x01, "Change Status IE", c16}};
// Display text in codeset 5 is a list of tagged entries, so it needs c19; the codeset 0 display
// element is a single string for c18.
const Element kNaCs5[] = {{0x1D, "Operator system access", c1}, {0x2A, "Display text", c19}};
const Element kNaCs6[] = {{0x7B, "Call appearance", c1}};

// Lets arrays of different lengths be returned as one type. A count of zero means no element is
// known.
struct Table {
  const Element* rows;
  std::size_t count;
};
template <std::size_t K>
constexpr Table table(const Element (&t)[K]) {
  return {t, K};
}

// An empty table is a normal answer: layer3 then prints the identifier and size without decoding.
// The variants served here are the ones accepts lets through, so adding one means changing both.
Table element_table(int variant, int codeset) {
  if (variant == 1) {
    if (codeset == 0) return table(k1tr6Cs0);
    if (codeset == 6) return table(k1tr6Cs6);
    return {nullptr, 0};
  }
  if (variant == 2) return codeset == 0 ? table(kEuro) : Table{nullptr, 0};  // other codesets: national
  if (variant == 7) {
    if (codeset == 0) return table(kV7Cs0);
    if (codeset == 6) return table(kV7Cs6);
    return {nullptr, 0};
  }
  // Variants 4 to 6 and 8 to 12 share one set of tables; 7 has its own and was handled above.
  if ((variant >= 4 && variant <= 6) || (variant >= 8 && variant <= 12)) {
    if (codeset == 0) return table(kNaCs0);
    if (codeset == 5) return table(kNaCs5);
    if (codeset == 6) return table(kNaCs6);
  }
  return {nullptr, 0};
}

// Decides by the first layer 3 octet whether the message can be read under this variant. Besides
// 0x08, some variants take a second discriminator, such as 0x03 for 5 and 7. An unlisted variant
// accepts nothing, so its messages are just dumped.
bool accepts(int variant, int pd) {
  switch (variant) {
    case 1: return pd == 0x40 || pd == 0x41;
    case 2: case 4: case 6: case 8: case 10: return pd == 0x08;
    case 5: case 7: return pd == 0x08 || pd == 0x03;
    case 9: return pd == 0x08 || pd == 0x43;
    case 11: case 12: return pd == 0x08 || pd == 0x42;
    default: return false;
  }
}

// Layer 2 counterpart of malformed: the note goes to g_l2, and the same flag marks the summary.
void l2_malformed() {
  g_l2.add("Malformed frame\n");
  g_malformed = true;
}

// The caller guarantees three octets, so f[2] can be read at once. Entity is at 3, reference at 4
// and 5, type at 6 and action at 7. Length is checked before each field, so a cut frame still
// shows what it holds. For 0x0F 0x12 0x34 0x02 0x81 from index 3, the reference is 4660 and TEI 64
// is assigned.
void tei_management(const std::uint8_t* f, int len) {
  auto& t = g_l2;
  if ((f[2] & 3) != 3) return t.fmt("Unknown Tei Mgmt Frame Type 0x%x\n", f[2]);
  // A management message is five octets: entity, reference (two), type, action indicator.
  if (len < 4) return l2_malformed();
  t.fmt("Entity Id: %d ", f[3]);
  if (len < 6) return l2_malformed();
  t.fmt("Ref No: %d \n", f[4] * 256 + f[5]);
  if (len < 7) return l2_malformed();
  int type = f[6];
  // Comes before the last length check, so an unknown type is reported even without an action
  // octet. It also leaves 7 as the sole value that reaches the default case below.
  if (type < 1 || type > 7) return t.fmt(" Unknown Tei Cmd %d\n", type);
  if (len < 8) return l2_malformed();
  // The TEI is in the upper seven bits. In a request, 127 (octet 0xFF) means that no particular
  // TEI is wanted.
  int ai = f[7] >> 1;
  switch (type) {
    case 1:
      t.add(" Msg: Tei Id request ");
      if (ai == 127)
        t.add(" Action: Any Tei Ok\n");
      else
        t.fmt(" Action: Tei %d requested\n", ai);
      break;
    case 2: t.fmt(" Msg: TEI Id Assigned Tei = %d\n", ai); break;
    case 3: t.fmt(" Msg: TEI Id Denied for Tei = %d\n", ai); break;
    case 4: t.fmt(" Msg: TEI Id Check Request for Tei = %d\n", ai); break;
    case 5: t.fmt(" Msg: TEI Id Check Result for Tei = %d\n", ai); break;
    case 6: t.fmt(" Msg: TEI Id Remove for Tei = %d\n", ai); break;
    default: t.fmt(" Msg: TEI Id Verify for Tei = %d\n", ai); break;
  }
}

// Needs n of at least 1, since p[0] is read before n is tested; the caller ensures it. Besides
// g_l3, it fills the summary, the call reference text and g_result.callref, which stays 0 if the
// message is rejected early.
void layer3(int variant, const std::uint8_t* p, int n) {
  hex_dump(g_l3, p, n);
  g_l3.addc(' ');
  const int pd = p[0];
  if (!accepts(variant, pd)) return g_main.fmt("Unknown ISDN protocol %x! \n", pd);
  if (n < 2) return malformed(g_l3, "no call reference");
  // The call reference value is at most two octets on a basic interface and three on a primary
  // rate one; none is the dummy. A longer one has an invalid format.
  const int cr_len = p[1] & 0x0F;
  if (cr_len > 3) {
    g_l3.fmt("  Malformed frame: call reference length %d\n", cr_len);
    g_malformed = true;
    return;
  }
  if (2 + cr_len > n) return malformed(g_l3, "call reference cut short");
  // A zero-length reference leaves this at 0 and is shown as 0x0000 ORIG.
  std::int32_t value = 0;
  if (cr_len == 1) {
    value = p[2];
    // Moves the flag from bit 8 to bit 16, so that the one-octet 0x85 and the two-octet 0x80 0x05
    // both become 0x8005 and the later tests and record key can treat them alike.
    if (value & 0x80) value = (value & 0x7F) | 0x8000;
  } else if (cr_len == 2) {
    value = p[2] << 8 | p[3];
  } else if (cr_len == 3) {
    value = p[2] << 16 | p[3] << 8 | p[4];
  }
  // The flag is bit 8 of the value's first octet.
  const bool term = cr_len == 3 ? (value & 0x800000) != 0 : (value & 0x8000) != 0;
  // Masks the flag out of the displayed number: 0x8005 is shown as 0x0005 with TERM.
  const unsigned shown = unsigned(value) & (cr_len == 3 ? 0x7FFFFFu : 0x7FFFu);
  g_callid.fmt("callref 0x%.4x  %s\n", shown, term ? "TERM" : "ORIG");
  // Stored with its flag, because the record key is built from it.
  g_result.callref = value;

  int at = 2 + cr_len;
  if (at >= n) return malformed(g_l3, "no message type");
  const int type = p[at++];
  // Variant 1 has two tables of its own, split by discriminator. For the others, 0x08 and 0x42
  // mean Q.931 types, and the rest that accepts allows (0x03 and 0x43) mean maintenance types.
  const char* name = nullptr;
  if (variant == 1)
    name = pd == 0x40 ? find(k1tr6N0, type) : find(k1tr6N1, type);
  else if (pd == 0x08 || pd == 0x42)
    name = find(kQ931, type);
  else
    name = find(kMaintenance, type);
  if (name)
    g_main.fmt(" %s (size %d) \n", name, n);
  else
    g_main.fmt(" unknown msg type %x (size %d) !\n", type, n);

  // The codeset carries over from one element to the next within a message and starts at 0 for
  // each message.
  int codeset = 0, saved = 0;
  bool non_locking = false;
  while (at < n) {
    const int o = p[at];
    if (o & 0x80) {
      // Matches 0x90 to 0x9F. The low three bits name the codeset and 0x08 makes the shift
      // non-locking: 0x96 switches to codeset 6 until another shift, 0x9E for the next element
      // with a length.
      if (((o >> 4) & 7) == 1) {
        g_l3.fmt("  Shift %x\n", o & 0x0F);
        saved = codeset;
        codeset = o & 0x07;
        non_locking = (o & 0x08) != 0;
      } else if (o == 0xA0) {
        g_l3.add(" IE More Data\n");
      } else if (o == 0xA1) {
        g_l3.add(" IE Complete\n");
      } else {
        g_l3.fmt("  Unknown single-octet IE %x\n", o);
      }
      // Single-octet elements have no length and do not use up a pending non-locking shift.
      ++at;
      continue;
    }
    // Without a length the start of the next element is unknown, so the walk ends here.
    if (at + 1 >= n) {
      g_l3.fmt("  Malformed frame: IE %x without its length\n", o);
      g_malformed = true;
      break;
    }
    const int len = p[at + 1];
    if (at + 2 + len > n) {  // the element runs past the frame
      g_l3.fmt("  Malformed frame: IE %x of %d octets past the end\n", o, len);
      g_malformed = true;
      break;
    }
    // The range was checked against the frame just above, so a decoder that respects the count
    // stays inside it. With n 15 and at 10, a length of 3 ends exactly at 15 and passes, while 4
    // is refused.
    const Octets content{p + at + 2, len};
    const Table tbl = element_table(variant, codeset);
    const Element* e = nullptr;
    for (std::size_t i = 0; i < tbl.count && !e; ++i)
      if (tbl.rows[i].id == o) e = &tbl.rows[i];
    if (e) {
      g_l3.fmt("  %s\n", e->name);
      e->decode(g_l3, content);
    } else {
      g_l3.fmt("  IE %x IE size %d\n", o, len);
    }
    // Advances by the stated length, not by what the decoder read, so a decoder that stops early
    // cannot upset the elements after it.
    at += 2 + len;
    // Runs for unknown elements too, since they also use up the shift.
    if (non_locking) {
      codeset = saved;
      non_locking = false;
    }
  }
}

// The frame type of a SAPI 0 frame on a point-to-point TEI: sets where layer 3 starts and how much
// of the header is dumped.
void isdn_frame_type(const std::uint8_t* f, int len, int& l3_start, int& dump) {
  const int ctrl = f[2];
  if ((ctrl & 0x01) == 0) {
    // I frame: a second control octet, then the layer-3 message.
    if (len < 4) {
      g_l2.fmt("I-Frame NS=%d \n", ctrl >> 1);
      return l2_malformed();
    }
    // Sequence numbers are the upper seven bits of their octets: 0x04 0x07 gives NS=2, NR=3 and
    // Pbit(1).
    g_l2.fmt("I-Frame NS=%d NR=%d Pbit(%d) \n", ctrl >> 1, f[3] >> 1, f[3] & 1);
    // Dumps the header alone, because layer3 dumps the message itself.
    dump = 4;
    if (len == 4) return l2_malformed();  // no information field
    l3_start = 4;
  } else if ((ctrl & 0x03) == 0x01) {
    static const char* kinds[] = {"RR ", "RNR ", "REJ "};
    // Bits 3 and 4 select the kind: 0x01 is RR, 0x05 RNR and 0x09 REJ. The value 3 has no name and
    // must be caught before the array is indexed.
    const int k = (ctrl >> 2) & 3;
    if (k == 3) {
      g_main.add("Unknown S frame ");
    } else if (len >= 4) {
      g_main.fmt("%s NR=%d ", kinds[k], f[3] >> 1);
    } else {
      g_main.fmt("%s ", kinds[k]);
      l2_malformed();  // the second control octet is missing
    }
    g_main.addc('\n');
  } else {
    // The mask removes the poll/final bit 0x10, so 0x7F and 0x6F are both SABME.
    switch (ctrl & 0xEF) {
      case 0x03: g_main.add(" UI "); break;
      case 0x0F: g_main.add(" DM "); break;
      case 0x43: g_main.add(" DISC "); break;
      case 0x63: g_main.add(" UA "); break;
      case 0x6F: g_main.add(" SABME "); break;
      case 0x87: g_main.add(" FRMR "); break;
      case 0xAF: g_main.add(" XID "); break;
      default: g_main.add(" Unknown U frame ");
    }
    g_main.addc('\n');
  }
}

}  // namespace

// Builds the same key that IsdnDecodeFrame stores in record_key, so a caller can find a call's
// frames from its type, group and reference. The layout must stay in step with src_key and the
// flag handling in layer3. Type 1, group 5 and reference 0x85 give 11 in the upper half and 0x8005
// in the lower, 0x000B8005.
std::uint32_t IsdnRecordKey(std::uint16_t type, std::uint16_t group, std::uint16_t call_reference) {
  std::uint32_t cr = call_reference;
  if (type == 1 && (call_reference & 0x80)) cr = (call_reference & 0x7Fu) | 0x8000u;
  return (((type & 1u) + 2u * (group & 0x3Fu)) << 16) + cr;
}

// From bit 0 up, info holds the basic rate flag, receive flag, side, four bits of variant, six of
// group and two of layer 1 event. For example 0x0293 is basic rate, received, side 0, variant 2,
// group 5, no event.
const printBuffers& IsdnDecodeFrame(std::uint16_t info, const std::uint8_t* f, int len,
                                    long time_ms) {
  // A null pointer or negative length is treated as an empty frame, which ends in the short frame
  // branch without reading f.
  if (!f || len < 0) len = 0;
  const int bri = info & 1, rx = (info >> 1) & 1, side = (info >> 2) & 1;
  const int variant = (info >> 3) & 0x0F, group = (info >> 7) & 0x3F, l1 = (info >> 13) & 3;

  // The buffers are static and still hold the previous frame's text, so they must be emptied
  // before the early returns below.
  g_src.clear();
  g_dir.clear();
  g_time.clear();
  g_main.clear();
  g_l2.clear();
  g_l3.clear();
  g_callid.clear();
  g_malformed = false;
  // Initialised by position, so the values must follow the order of the struct's fields. This also
  // resets the call reference and record key from the previous call.
  g_result = printBuffers{g_src.buf, g_dir.buf,  g_time.buf,   g_main.buf, g_l2.buf, 1,
                          g_l3.buf,  g_callid.buf, 0, bri + 2 * group, 0};
  g_src.fmt("%s Ig:%d ", bri ? "Bri" : "Pri", group);
  g_time.fmt(" %ld:%ld ", time_ms / 1000, time_ms % 1000);

  // A layer 1 event is not a frame, so the octets are ignored and the direction stays empty.
  if (l1) {
    if (const char* name = find(kL1Events, l1)) g_main.add(name);
    return g_result;
  }
  g_dir.add(rx ? "Rx" : "Tx");
  // Two address octets and one control octet are the least that the header reads below need.
  if (len < 3) {
    g_main.add("Short frame");
    hex_dump(g_l2, f, len);
    return g_result;
  }

  const int sapi = f[0] >> 2, tei = f[1] >> 1, cr = (f[0] >> 1) & 1, ctrl = f[2];
  // The command/response bit has opposite meanings in the two directions. With side 0, a received
  // frame with the bit set is a command and a sent one is a response; side 1 swaps them.
  const bool command = (cr ^ side ^ rx) == 0;
  g_l2.fmt("Sapi %d Tei %d %s Len %d\n", sapi, tei, command ? "Cmd" : "Resp", len);
  // An l3_start of -1 means no layer 3. The cap of 60 octets takes 180 of the 256 characters in
  // g_l2 and leaves room for the header text.
  int l3_start = -1, dump = len < 60 ? len : 60;
  if (tei == 127) {
    if (sapi == 0 && ctrl == 0x03) {
      g_main.add("broadcast ");
      g_l2.add("broadcast\n");
      l3_start = 3;
      dump = 3;
      if (len == 3) {
        // Drops "broadcast " so that the summary holds just the malformed note added at the end.
        g_main.clear();
        l2_malformed();  // no information field
      }
    } else if (sapi == 0) {
      g_main.add("not a broadcast \n");
      g_l2.add("not a  UI broadcast\n");
    } else if (sapi == 63) {
      g_main.add("tei management ");
      tei_management(f, len);
    } else {
      g_l2.fmt("unknown sapi %d broadcast ", sapi);
    }
  } else if (sapi == 0) {
    isdn_frame_type(f, len, l3_start, dump);
  }
  hex_dump(g_l2, f, dump);

  // The length test guarantees layer3 at least one octet.
  if (l3_start > 0 && len > l3_start) {
    // The message name replaces whatever the layer 2 step put in the summary.
    g_main.clear();
    layer3(variant, f + l3_start, len - l3_start);
    // The two ends of a call see opposite flags, so the flag is flipped for sent frames to give
    // both directions one key. On basic rate group 5, received 0x8005 and sent 0x0005 both yield
    // 0x000B8005. The shift is done unsigned and converted back at the end.
    g_result.record_key =
        std::int32_t((std::uint32_t(g_result.src_key) << 16) +
                     (std::uint32_t(g_result.callref) ^ (rx ? 0u : 0x8000u)));
    // Rewritten now that the key is known, as it is printed in hex beside the direction.
    g_dir.clear();
    g_dir.fmt("%s  %x", rx ? "Rx" : "Tx", unsigned(g_result.record_key));
    g_result.L2_only = 0;
  }
  // Done last, because layer3 clears and rewrites the summary. Dropping the line feed first keeps
  // the note on the same line, as in " SETUP (size 30) Malformed frame".
  if (g_malformed) {
    if (g_main.ends_with('\n')) g_main.drop_last();
    g_main.add("Malformed frame \n");
  }
  return g_result;
}
