// Call-control records: logical and device addresses, message bodies, third party records and
// the message envelope. Their round trips run with the other server units; here are the
// golden encodings, text limits, constructors and the discriminants of every union.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "IPC_CC_Types.h"
#include "RecordKit.h"

namespace {

using record_kit::Bytes;
using record_kit::cat;
using record_kit::decode;
using record_kit::encode;
using record_kit::text_words;
using record_kit::words;
using record_kit::xdr_error;

// Yields a copy of a field as a value of its own type. EXPECT_EQ takes references, which cannot
// bind to every field, for instance one in a packed record; a temporary copy can be bound.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

const record_kit::Unit kCC = RECORD_KIT_UNIT(IPC_CC_Types);

// Fills a record with a recognisable byte before its constructor runs. A field that then reads
// 0x5C5C was left alone by the constructor, and one that reads 0 was really cleared, not zero by
// chance.
template <class T>
void poison(T& v) {
  std::memset(static_cast<void*>(&v), 0x5C, sizeof v);
}

// Encodings of unset identifiers, two words each, used as building blocks of the expected bytes
// below.
const Bytes kNullTid = words({0xFFFF, 0});
const Bytes kNullDbId = words({0, 0xFFFFFFFF});

// ---- discriminants: listed values without an arm code the word alone; unlisted ones (and
// values listed as refused) raise the union error naming the union.
struct UnionRow {
  // Used twice: to look the union up in the unit and as the name the error must carry.
  const char* type;
  std::vector<std::int32_t> without_arm;
  std::vector<std::int32_t> refused;
};

// An example from the rows: TDevAddr with 37 encodes as the single word 37, while 6 raises
// invalid_union naming TDevAddr. An empty first list, as for TCC_CallParamBody, means that no
// value without an arm is checked there.
const UnionRow kUnions[] = {
    {"TPreresolvedInfo", {0, 9}, {6, 23, -1}},
    {"TSIPEndPointDescr", {0}, {4, -1}},
    {"TCC_3rdPartyInfoBody", {0}, {3}},
    {"TCC_CallParamBody", {}, {0, 2}},
    {"TCC_TransferIndBody", {0}, {10, -1}},
    {"TCC_CommandContainerBody", {6, 7, 9, 10, 30, 90}, {0, 5, 8 + 100, 31, 96 + 1}},
    {"TCC_RecordingBody", {1, 4}, {0, 5}},
    {"TDevAddr", {37}, {6, 50, -1}},
    {"TCC_3rdCmdSel", {43, 45, 46, 53, 54}, {0, 8, 42, 55}},
    {"TCC_Response3rdPartyCommandBody", {67}, {0, 40, 68}},
    {"TCC_CmdResponseBody", {0}, {4, -1}},
};

// The message body: which of the 110 message types carry a body, which carry none, and which
// are refused.
TEST(CallControlUnions, MessageBodyDispatch) {
  const velm_gen::Type_Entry* e = record_kit::find_type(kCC, "TCC_MsgBody");
  ASSERT_NE(e, nullptr);
  // The gaps inside the range. The loop covers 113 values, 0 to 112; minus these 5 and the 3 above
  // 109 there remain 105, which must split into 52 with a body and 53 without.
  const std::set<int> refused = {0, 69, 70, 89, 95};
  int with_body = 0, without = 0;
  for (int d = 0; d <= 112; ++d) {
    record_kit::UnionCoding c = record_kit::code_with_discriminant(*e, d);
    // The name is compared too, since a union nested in the body can raise the same error under
    // its own name. That still means the message type itself was accepted.
    bool body_refused = c.error == "invalid_union" && c.where == "TCC_MsgBody";
    EXPECT_EQ(body_refused, d > 109 || refused.count(d) > 0) << d;
    if (body_refused) continue;
    // A zero-filled body may hold a union of its own that refuses 0: that is a body too.
    if (!c.error.empty() || c.wire.size() > 4)
      ++with_body;
    else
      ++without;
  }
  EXPECT_EQ(with_body, 52);
  EXPECT_EQ(without, 53);
  // Samples of types without a body: their encoding is the type word and nothing after it.
  for (int d : {5, 16, 39, 44, 59, 67, 68, 71, 109})
    EXPECT_EQ(record_kit::code_with_discriminant(*e, d).wire, words({static_cast<std::uint32_t>(d)})) << d;
}

TEST(CallControlUnions, ArmlessValuesAndRefusedValues) {
  for (const UnionRow& row : kUnions) {
    SCOPED_TRACE(row.type);
    const velm_gen::Type_Entry* e = record_kit::find_type(kCC, row.type);
    ASSERT_NE(e, nullptr);
    for (std::int32_t d : row.without_arm) {
      record_kit::UnionCoding c = record_kit::code_with_discriminant(*e, d);
      EXPECT_EQ(c.error, "") << d;
      // The whole encoding is compared, so any extra byte behind the discriminant would fail.
      EXPECT_EQ(c.wire, words({static_cast<std::uint32_t>(d)})) << d;
    }
    for (std::int32_t d : row.refused) {
      record_kit::UnionCoding c = record_kit::code_with_discriminant(*e, d);
      EXPECT_EQ(c.error, "invalid_union") << d;
      EXPECT_EQ(c.where, row.type) << d;
    }
  }
}

// ---- pre-resolved information and logical addresses

TEST(LogicalAddress, ConstructedIsSixZeroWords) {
  TLogAddr a;
  poison(a);
  TLogAddr_Construct(&a);
  // The words are three empty texts (URL, phone, display name), the address type, the type of the
  // pre-resolved information and the restriction bits.
  EXPECT_EQ(encode(&a, xdr_TLogAddr), words({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a.Url__[1], 0x5C);  // an empty text clears its first byte only
  EXPECT_EQ(V(a.PreInfo__._Type), TPIT_UNDEFINED);
  EXPECT_EQ(V(a.AddrRestr__.__bits), 0u);
}

TEST(LogicalAddress, FullTextsAreSentWithoutTheirLastCharacter) {
  TLogAddr a;
  TLogAddr_Construct(&a);
  // Fills the buffers to their last byte, leaving no terminator, so the encoder has to limit the
  // length itself.
  std::memset(a.Url__, 'u', sizeof a.Url__);
  std::memset(a.Display__, 'd', sizeof a.Display__);
  a.AddrType__ = TAT_External;
  a.AddrRestr__.__bits = 1u << TAR_NO_HOLD;
  Bytes w = encode(&a, xdr_TLogAddr);
  // The lone zero between the two texts is the empty phone number. In the last three words, 2 is
  // the external address type, 0 the absent pre-resolved information and 16 the restriction bit, 1
  // shifted by 4.
  EXPECT_EQ(w, cat({text_words(255, 'u'), words({0}), text_words(79, 'd'), words({2, 0, 16})}));
  TLogAddr d;
  TLogAddr_Construct(&d);
  decode(w, &d, xdr_TLogAddr);
  EXPECT_EQ(std::string(d.Display__), std::string(79, 'd'));
  std::string where;
  // 256 characters would leave no room for the terminator, so the decoder must refuse the length
  // rather than shorten the text.
  EXPECT_EQ(xdr_error([&] { decode(cat({text_words(256, 'u')}), &d, xdr_TLogAddr); }, &where),
            "invalid_size");
}

TEST(LogicalAddress, PreresolvedArmsShareTheirRecords) {
  TPreresolvedInfo p;
  TPreresolvedInfo_Construct(&p);
  TACDAgentAddr_Construct(&p.FWD2Agent);
  // The constructor does not set TypeID, so it needs a value here before the record can be
  // compared.
  p.FWD2Agent.TypeID = stACD;
  p.FWD2Agent.Flags = acdcgi_CleanHistory;
  Bytes agent = words({0xFFFF, 0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 3, 1});
  p._Type = TPIT_FWD2Agent;
  EXPECT_EQ(encode(&p, xdr_TPreresolvedInfo), cat({words({8}), agent}));
  // Only the discriminant changes; the agent stored once must encode the same under 8 and under
  // 22.
  p._Type = TPIT_FWD2AgentWebchat;
  EXPECT_EQ(encode(&p, xdr_TPreresolvedInfo), cat({words({22}), agent}));
  p._Type = TPIT_RETRIEVE;
  p.RetrieveBy = CT_AGENT_PHONE;
  EXPECT_EQ(encode(&p, xdr_TPreresolvedInfo), words({17, 2}));
}

TEST(LogicalAddress, ConstructorsOfPreresolvedRecords) {
  TPI_ConferenceMixer m;
  poison(m);
  TPI_ConferenceMixer_Construct(&m);
  EXPECT_EQ(encode(&m, xdr_TPI_ConferenceMixer), words({0xFFFFFFFF, 0xFFFFFFFF, 0}));
  TACDAgentAddr a;
  poison(a);
  TACDAgentAddr_Construct(&a);
  EXPECT_EQ(static_cast<std::uint32_t>(a.TypeID), 0x5C5C5C5Cu);  // left as the memory held
  EXPECT_EQ(static_cast<int>(a.Flags), 0);
  TPI_UserVoiceMail vm;
  poison(vm);
  TPI_UserVoiceMail_Construct(&vm);
  EXPECT_EQ(encode(&vm, xdr_TPI_UserVoiceMail), cat({kNullDbId, words({0, 0})}));
  TPI_DistrAgentWebchat w;
  poison(w);
  TPI_DistrAgentWebchat_Construct(&w);
  EXPECT_EQ(V(w.URMSSMask), 0u);
  // The constructor leaves SessionID untouched, so it still shows the fill bytes; callers have to
  // set it themselves.
  EXPECT_EQ(V(w.SessionID.idx), 0x5C5C);
  TPI_VoiceMail v;
  poison(v);
  TPI_VoiceMail_Construct(&v);
  EXPECT_EQ(encode(&v, xdr_TPI_VoiceMail), cat({words({0}), kNullDbId, words({0})}));
}

// ---- device address records

TEST(DeviceAddress, UserAgentCarries254Characters) {
  TSipAddr s;
  poison(s);
  TSipAddr_Construct(&s);
  EXPECT_EQ(V(s.SIPProfileOptions.len), 0);
  EXPECT_EQ(V(s.EPDescr._Type), SEP_UNDEFINED);
  s.IpAddr = {0x7F000001, 5060};
  std::memset(s.UserAgent__, 'a', sizeof s.UserAgent__);
  Bytes w = encode(&s, xdr_TSipAddr);
  Bytes lead = cat({words({0x7F000001, 5060, 0, 0}), text_words(254, 'a')});
  // Only the beginning is compared, because further fields follow the user agent text.
  EXPECT_EQ(Bytes(w.begin(), w.begin() + static_cast<long>(lead.size())), lead);
  TSipAddr d;
  TSipAddr_Construct(&d);
  std::string where;
  // One character more than the encoder ever sends must be refused when decoding.
  Bytes bad = cat({words({1, 2, 0, 0}), text_words(255, 'a')});
  EXPECT_EQ(xdr_error([&] { decode(bad, &d, xdr_TSipAddr); }, &where), "invalid_size");
}

TEST(DeviceAddress, EndPointArms) {
  TSIPEndPointDescr e;
  TSIPEndPointDescr_Construct(&e);
  e._Type = SEP_SERVER;
  e.KDBID = 12;
  EXPECT_EQ(encode(&e, xdr_TSIPEndPointDescr), words({1, 12}));
  // KDBID stays at 12 while the type changes from server to node: both types use that one field,
  // whereas a phone has a two-word identifier.
  e._Type = SEP_VELMNODE;
  EXPECT_EQ(encode(&e, xdr_TSIPEndPointDescr), words({3, 12}));
  e._Type = SEP_PHONE;
  e.DBID = {1, 2};
  EXPECT_EQ(encode(&e, xdr_TSIPEndPointDescr), words({2, 1, 2}));
}

TEST(DeviceAddress, Constructors) {
  TPSTNInterfaceAddr p;
  poison(p);
  TPSTNInterfaceAddr_Construct(&p);
  EXPECT_EQ(encode(&p, xdr_TPSTNInterfaceAddr), words({0xFFFFFFFF, 0xFFFFFFFF}));
  TConfMixAddr c;
  poison(c);
  TConfMixAddr_Construct(&c);
  EXPECT_EQ(encode(&c, xdr_TConfMixAddr), words({0xFFFFFFFF, 0xFFFFFFFF, 0}));
  TBindAddr b;
  poison(b);
  TBindAddr_Construct(&b);
  // Checks every byte, because this field is cleared completely; the logical address texts only
  // get their first byte cleared.
  for (char ch : b.UniqId) EXPECT_EQ(ch, 0);
  TPageGroupAddr g;
  poison(g);
  TPageGroupAddr_Construct(&g);
  EXPECT_EQ(encode(&g, xdr_TPageGroupAddr), words({1, 0, 60, 0xFFFF, 0}));
  TAuthSrvDevAddr a;
  poison(a);
  TAuthSrvDevAddr_Construct(&a);
  // The fixed-size part at the end is 48 bytes of zero, sent without a length word.
  EXPECT_EQ(encode(&a, xdr_TAuthSrvDevAddr), cat({kNullTid, words({0}), Bytes(48, 0)}));
  TVoiceMailAddr vm;
  poison(vm);
  TVoiceMailAddr_Construct(&vm);
  EXPECT_EQ(encode(&vm, xdr_TVoiceMailAddr), cat({words({0}), kNullDbId, words({0, 0, 0})}));
}

// ---- message bodies

TEST(MessageBodies, TextIndicationLimits) {
  struct Row {
    const char* type;
    std::uint32_t capacity;  // bytes of the buffer; it carries one character less
  };
  for (Row r : {Row{"TCC_DigitsInd", 23}, Row{"TCC_TextInd", 2192}, Row{"TCC_ParkInfo", 32},
                Row{"TCC_SetupAck", 256}, Row{"TCC_TransferIndAck", 256}}) {
    SCOPED_TRACE(r.type);
    const velm_gen::Type_Entry* e = record_kit::find_type(kCC, r.type);
    ASSERT_NE(e, nullptr);
    record_kit::Value v(*e);
    // Fills the text to its capacity without a terminator. For TCC_DigitsInd that is 23 bytes, of
    // which 22 may be sent.
    std::memset(v.get(), '9', r.capacity);
    EXPECT_EQ(encode(v.get(), e->xdr), text_words(r.capacity - 1, '9'));
    record_kit::Value d(*e);
    std::string where;
    // The limits on both sides agree: a text of the full capacity is refused, one character less
    // is accepted.
    EXPECT_EQ(xdr_error([&] { decode(text_words(r.capacity, '9'), d.get(), e->xdr); }, &where),
              "invalid_size");
    EXPECT_EQ(xdr_error([&] { decode(text_words(r.capacity - 1, '9'), d.get(), e->xdr); }), "");
  }
  TCC_InfoInd i;
  TCC_InfoInd_Construct(&i);
  std::memset(i.Body, 'b', sizeof i.Body);
  EXPECT_EQ(encode(&i, xdr_TCC_InfoInd), cat({words({0}), text_words(1023, 'b')}));
}

TEST(MessageBodies, Constructors) {
  TCC_VRMNotification n;
  poison(n);
  TCC_VRMNotification_Construct(&n);
  EXPECT_EQ(encode(&n, xdr_TCC_VRMNotification), words({0, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
  TCC_ChangeFarEndInfo f;
  poison(f);
  TCC_ChangeFarEndInfo_Construct(&f);
  EXPECT_EQ(V(f.THFMask), 0x5C5C5C5Cu);  // left as the memory held
  EXPECT_EQ(V(f.ChangeMask), 0u);
  EXPECT_EQ(V(f._CallLockNodes.UserNode), 0);
  EXPECT_EQ(V(f.GCID.id), 0);
  TCC_ConnectedPartyInfo p;
  poison(p);
  TCC_ConnectedPartyInfo_Construct(&p);
  EXPECT_EQ(V(p.stack.idx), 0x5C5C);
  EXPECT_EQ(V(p.node), 0);
  TCC_CallParam cp;
  TCC_CallParam_Construct(&cp);
  std::string where;
  // A freshly constructed parameter cannot be sent: its type is 0, which the union refuses. The
  // caller must choose a type first, as the next lines do.
  EXPECT_EQ(xdr_error([&] { encode(&cp, xdr_TCC_CallParam); }, &where), "invalid_union");
  EXPECT_EQ(where, "TCC_CallParamBody");
  cp.Body._Type = CPT_LANG;
  cp.Body.Lang = VELMLANG_SYSTEM_DEFAULT;
  // After the type is chosen the last two words are 1 for the language arm and 1000 for the system
  // default language.
  EXPECT_EQ(encode(&cp, xdr_TCC_CallParam), words({0, 0xFFFF, 0, 0xFFFFFFFF, 1, 1000}));
  TCC_TransferReq t;
  poison(t);
  TCC_TransferReq_Construct(&t);
  EXPECT_EQ(V(t._Type), TT_TRANSFER_BLIND);
  EXPECT_EQ(V(t.Ownership), OWNERSHIP_DONT_PRESERVE);
  TCC_TransferInd ti;
  poison(ti);
  TCC_TransferInd_Construct(&ti);
  EXPECT_EQ(V(ti.Body._Type), TT_TRANSFER_UNKNOWN);
  EXPECT_EQ(V(ti.Language), VELMLANG_SYSTEM_DEFAULT);
  TCC_MergeReq m;
  poison(m);
  TCC_MergeReq_Construct(&m);
  EXPECT_EQ(V(m.Language), VELMLANG_SYSTEM_DEFAULT);
  EXPECT_EQ(V(m.SecondLeg.idx), 0xFFFF);
}

TEST(MessageBodies, CommandContainer) {
  TCC_CommandContainer c;
  poison(c);
  TCC_CommandContainer_Construct(&c);
  // The default body is type 30, a disconnect, which has no arm. A new container can therefore be
  // encoded at once, with the cause 0 directly behind the type.
  EXPECT_EQ(encode(&c, xdr_TCC_CommandContainer), words({0xFFFF, 0, 30, 0}));
  c._Body._Type = CC_CONNECT_REQ;  // a bare paired address, not a connect request
  // The arms share storage that still holds the fill bytes, so the newly chosen arm has to be
  // constructed after the switch.
  TCtrlAddr_Construct(&c._Body.ConnectReq.Ctrl);
  TStackAddr_Construct(&c._Body.ConnectReq.Stack);
  EXPECT_EQ(encode(&c, xdr_TCC_CommandContainer),
            words({0xFFFF, 0, 8, 0xFFFF, 0, 0xFFFF, 0, 0, 0xFFFF, 0, 0xFFFFFFFF, 0}));
  c._Body._Type = SS_DIGITS;
  // "123" travels as the length 3, three characters and one zero byte that pads them to a full
  // word. The cause, 7, comes after the body here, whereas in a full message it comes before it.
  std::strcpy(c._Body.SSDigitsInd.Digits, "123");
  c._Cause = CAUSE_NORMAL_DISC;
  EXPECT_EQ(encode(&c, xdr_TCC_CommandContainer),
            cat({words({0xFFFF, 0, 77, 3}), Bytes{'1', '2', '3', 0}, words({7})}));
}

TEST(MessageBodies, TransferBodiesSharedByTwoTypes) {
  TCC_TransferIndBody b;
  TCC_TransferIndBodyBlind_Construct(&b.B_To);
  std::strcpy(b.B_To._To.Phn__, "42");
  b.B_To.VMParam.Options.__bits = 0;
  // The arm is filled once and encoded under the types 1, 9, 4 and 8 in turn. Skipping the first 4
  // bytes, the type word, leaves the arm, which must be the same for the four.
  b._Type = TT_TRANSFER_BLIND;
  Bytes one = encode(&b, xdr_TCC_TransferIndBody);
  b._Type = TT_TRANSFER_BLIND_CONF_STACK;
  Bytes nine = encode(&b, xdr_TCC_TransferIndBody);
  EXPECT_EQ(Bytes(one.begin() + 4, one.end()), Bytes(nine.begin() + 4, nine.end()));
  EXPECT_EQ(Bytes(nine.begin(), nine.begin() + 4), words({9}));
  b._Type = TT_FORWARD_DISC;
  Bytes four = encode(&b, xdr_TCC_TransferIndBody);
  b._Type = TT_FORWARD_DISC_USERVMAIL;
  Bytes eight = encode(&b, xdr_TCC_TransferIndBody);
  EXPECT_EQ(Bytes(four.begin() + 4, four.end()), Bytes(eight.begin() + 4, eight.end()));
  EXPECT_EQ(Bytes(four.begin() + 4, four.end()), Bytes(one.begin() + 4, one.end()));
  b._Type = TT_TRANSFER_BLIND_USERVMAIL;
  // This arm shares storage with the one used above, so it is written only after those encodings
  // have been taken.
  b.VoiceMail_Param = {3, {5}};
  EXPECT_EQ(encode(&b, xdr_TCC_TransferIndBody), words({7, 3, 5}));

  TCC_TransferIndBodyUnattended u;
  TCC_TransferIndBodyUnattended_Construct(&u);
  u.IsAutoAnswerNeeded = true;
  std::memset(u.By, 'b', sizeof u.By);
  std::strcpy(u.Params, "p");
  // The flag takes a whole word with the value 1, placed between the six zero words and the texts.
  EXPECT_EQ(encode(&u, xdr_TCC_TransferIndBodyUnattended),
            cat({words({0, 0, 0, 0, 0, 0, 1}), text_words(255, 'b'), text_words(1, 'p')}));
}

// ---- the device address union and full addresses

TEST(DeviceAddressUnion, ConstructedIsTwoZeroWordsAndDummyHasNoArm) {
  TDevAddr a;
  poison(a);
  TDevAddr_Construct(&a);
  // The first zero is the type of an unknown device, the second its UnknownId, so a new address
  // can be sent as it is.
  EXPECT_EQ(encode(&a, xdr_TDevAddr), words({0, 0}));
  a._Type = UD_DUMMY;
  EXPECT_EQ(encode(&a, xdr_TDevAddr), words({37}));
  a._Type = UD_DEVICE;
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&a, xdr_TDevAddr); }, &where), "invalid_union");
  EXPECT_EQ(where, "TDevAddr");
}

TEST(DeviceAddressUnion, PairsOfTypesShareTheirArm) {
  const velm_gen::Type_Entry* e = record_kit::find_type(kCC, "TDevAddr");
  ASSERT_NE(e, nullptr);
  for (auto [a, b] : {std::pair{10, 11}, {40, 41}, {20, 43}, {25, 44}, {22, 48}}) {
    SCOPED_TRACE(std::to_string(a) + "/" + std::to_string(b));
    // The same filled arm storage under both discriminants codes the same arm.
    auto* u = static_cast<const XRPC_Union_Desc*>(e->desc->desc_);
    // Looks for the first arm listed for value a; an entry without a member type marks the end of
    // the table.
    unsigned index = 0;
    while (u->arms_[index].member_.type_ && u->arms_[index].value_ != a) ++index;
    record_kit::Value v(*e);
    record_kit::Filler(index).fill(v.get(), e->desc);
    std::int32_t d = 0;
    std::memcpy(&d, v.get(), 4);
    // Filling must also have stored the discriminant a at the front of the union, since the swap
    // below relies on it lying in the first 4 bytes.
    ASSERT_EQ(d, a);
    Bytes wa = encode(v.get(), e->xdr);
    d = b;
    // Overwrites the discriminant alone and keeps the arm's bytes, so a difference in the
    // encodings can only come from the choice of arm.
    std::memcpy(v.get(), &d, 4);
    Bytes wb = encode(v.get(), e->xdr);
    // Without any arm bytes the comparison below would pass without proving anything.
    ASSERT_GT(wa.size(), 4u);
    EXPECT_EQ(Bytes(wa.begin() + 4, wa.end()), Bytes(wb.begin() + 4, wb.end()));
    v.disown();
  }
}

TEST(DeviceAddressUnion, FullAddressOrder) {
  TFullAddr f;
  TLogAddr_Construct(&f.From.LogAddr);
  TLogAddr_Construct(&f._To.LogAddr);
  TDevAddr_Construct(&f.From.DevAddr);
  TDevAddr_Construct(&f._To.DevAddr);
  std::strcpy(f.From.LogAddr.Phn__, "1");
  // The four parts get the different values 1 to 4, so a swapped order would show. The expected
  // order is the logical and device address of the sender, then those of the receiver.
  f.From.DevAddr.UnknownId = 2;
  std::strcpy(f._To.LogAddr.Phn__, "3");
  f._To.DevAddr._Type = UD_INTERNAL;
  f._To.DevAddr.Id = 4;
  // An empty URL, then the length 1 and the digit padded to four bytes, then the four remaining
  // zero words of a logical address.
  Bytes log1 = cat({words({0, 1}), Bytes{'1', 0, 0, 0}, words({0, 0, 0, 0})});
  Bytes log3 = cat({words({0, 1}), Bytes{'3', 0, 0, 0}, words({0, 0, 0, 0})});
  EXPECT_EQ(encode(&f, xdr_TFullAddr), cat({log1, words({0, 2}), log3, words({1, 4})}));
}

// ---- the message envelope

TEST(MessageEnvelope, DisconnectIsHeaderCauseAndType) {
  TCC_Message m;
  poison(m);
  TCC_Message_Construct(&m);
  std::string where;
  // A constructed message has the type 0, which is refused, so it cannot be sent before a type is
  // set.
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TCC_Message); }, &where), "invalid_union");
  EXPECT_EQ(where, "TCC_MsgBody");
  TCC_Header h;
  TCC_Header_Construct(&h);
  Bytes header = encode(&h, xdr_TCC_Header);
  EXPECT_EQ(header, cat({kNullTid, words({0, 0}), kNullTid, kNullTid, words({0, 0xFFFF, 0, 0xFFFFFFFF}),
                         words({0, 0xFFFFFFFF})}));
  m.Cause = CAUSE_NORMAL_DISC;
  m.Body.MsgType = CC_DISC_IND;
  // The cause 7 follows the header and precedes the type 30; a disconnect ends there.
  EXPECT_EQ(encode(&m, xdr_TCC_Message), cat({header, words({7, 30})}));
  m.Body.MsgType = SS_CC_ONLY_COMMANDS;
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TCC_Message); }, &where), "invalid_union");
  m.Body.MsgType = SS_ACK;
  // These two types belong to the refused gaps of the body union, so setting a cause does not help
  // them.
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TCC_Message); }, &where), "invalid_union");
  m.Body.MsgType = SS_TIMEOUT;
  EXPECT_EQ(encode(&m, xdr_TCC_Message), cat({header, words({7, 68})}));
  m.Body.MsgType = SS_SETUP_IND;
  EXPECT_EQ(encode(&m, xdr_TCC_Message), cat({header, words({7, 71})}));
}

TEST(MessageEnvelope, TypesThatShareABody) {
  TCC_MsgBody b;
  // The union has no constructor call of its own here, so an arm is constructed before each group
  // of types that uses it.
  TCC_SignalDetection_Construct(&b.SignalDetReq);
  b.SignalDetReq._Type = CC_SIGT_BUSY;
  b.SignalDetReq.Duration_ms = 250;
  for (TCC_MsgType t : {CC_SIGNAL_DETECTION_REQ, CC_SIGNAL_IND}) {
    b.MsgType = t;
    EXPECT_EQ(encode(&b, xdr_TCC_MsgBody), words({static_cast<std::uint32_t>(t), 2, 250}));
  }
  TCC_MediaInfo_Construct(&b.MediaInfoReq);
  b.MediaInfoReq.RequestID = 9;
  std::vector<Bytes> media;
  for (TCC_MsgType t : {CC_MEDIA_INFO_REQ, CC_MEDIA_INFO_RSP, SS_MEDIA_INFO_REQ, SS_MEDIA_INFO_RSP}) {
    b.MsgType = t;
    Bytes w = encode(&b, xdr_TCC_MsgBody);
    media.emplace_back(w.begin() + 4, w.end());
  }
  // The four types, two each with the CC_ and SS_ prefix, carry the same media record behind their
  // differing type words.
  for (const Bytes& w : media) EXPECT_EQ(w, media[0]);
  EXPECT_EQ(Bytes(media[0].begin(), media[0].begin() + 4), words({9}));
  TCC_TransferReq_Construct(&b.TransferReq);
  b.MsgType = CC_TRANSFER_REQ;
  Bytes t17 = encode(&b, xdr_TCC_MsgBody);
  b.MsgType = CC_CUI_TRANSFER_REQ;
  Bytes t47 = encode(&b, xdr_TCC_MsgBody);
  EXPECT_EQ(Bytes(t17.begin() + 4, t17.end()), Bytes(t47.begin() + 4, t47.end()));
  EXPECT_EQ(Bytes(t17.begin() + 4, t17.begin() + 8), words({1}));  // a blind transfer
}

TEST(MessageEnvelope, ConnectFamily) {
  // Zero-filled first: the media description keeps its application as the memory held.
  TCC_ConnectInd in{};
  TCC_ConnectInd_Construct(&in);
  TCC_ConnectOdd odd{};
  TCC_ConnectOdd_Construct(&odd);
  TCC_ConnectEven even{};
  TCC_ConnectEven_Construct(&even);
  // Given the same values in the three records, these fields cannot cause a difference and the
  // comparison depends on the layout alone.
  for (auto* p : {&in.FarEnd, &odd.FarEnd, &even.FarEnd}) p->THFMask = p->SupportedCodecs = 0;
  for (auto* p : {&in.Party, &odd.Party, &even.Party}) p->stack = {1, 2};
  Bytes wi = encode(&in, xdr_TCC_ConnectInd);
  EXPECT_EQ(encode(&odd, xdr_TCC_ConnectOdd), wi);
  TPairedAddr pa;
  TCtrlAddr_Construct(&pa.Ctrl);
  TStackAddr_Construct(&pa.Stack);
  // The odd form equals the plain indication, and the even form is the same bytes followed by a
  // paired address.
  EXPECT_EQ(encode(&even, xdr_TCC_ConnectEven), cat({wi, encode(&pa, xdr_TPairedAddr)}));
  TCC_SetupInd si;
  poison(si);
  TCC_SetupInd_Construct(&si);
  EXPECT_EQ(static_cast<int>(si.Language), 1000);
  TCC_SetupReq sr;
  poison(sr);
  TCC_SetupReq_Construct(&sr);
  EXPECT_EQ(static_cast<int>(sr.Language), 1000);
  EXPECT_EQ(V(sr.RecordingID.id), -1);
  EXPECT_EQ(V(sr.FullAddr._To.DevAddr._Type), UD_UNKNOWN);
  TCC_ReconnectReq rr;
  poison(rr);
  TCC_ReconnectReq_Construct(&rr);
  // The two requests have opposite defaults for this flag: true when reconnecting, false when
  // connecting.
  EXPECT_EQ(V(rr.IsPairedNew), true);
  TCC_ConnectReq cr;
  poison(cr);
  TCC_ConnectReq_Construct(&cr);
  EXPECT_EQ(V(cr.IsPairedNew), false);
}

TEST(MessageEnvelope, RecordingBody) {
  TSS_NewRecSM r;
  poison(r);
  TSS_NewRecSM_Construct(&r);
  // The last word is the default recording type 1, which has no arm. Type 3 below adds one word,
  // the cause 20.
  EXPECT_EQ(encode(&r, xdr_TSS_NewRecSM), cat({kNullTid, kNullTid, words({1})}));
  r.RecBody.InitInfo = RS_DELAY_CONNECT_REQ;
  r.RecBody.ConnectReqCause = CAUSE_DEVICE_BUSY;
  EXPECT_EQ(encode(&r, xdr_TSS_NewRecSM), cat({kNullTid, kNullTid, words({3, 20})}));
}

// ---- third party records

TEST(ThirdParty, ResponsesAndCommands) {
  TCC_Response3rdPartyCommand r;
  poison(r);
  TCC_Response3rdPartyCommand_Construct(&r);
  // The default response type is 67, one without an arm, so the encoding ends after it.
  EXPECT_EQ(encode(&r, xdr_TCC_Response3rdPartyCommand), words({0, 67}));
  TCC_3rdCmdSel c;
  c.MsgType = CC_CUI_DISC_REQ;
  c.Cause = CAUSE_USER_REJECTED;
  EXPECT_EQ(encode(&c, xdr_TCC_3rdCmdSel), words({44, 16}));
  TCC_Command3rd cmd;
  poison(cmd);
  TCC_Command3rd_Construct(&cmd);
  EXPECT_EQ(V(cmd.Body.RspNeed), CC_RESPONSE_ON_FAILURE_ONLY);
  std::string where;
  // The constructor sets RspNeed but leaves the command's type as it was in memory, and the fill
  // bytes are no valid type. The caller must set the command before sending.
  EXPECT_EQ(xdr_error([&] { encode(&cmd, xdr_TCC_Command3rd); }, &where), "invalid_union");
  EXPECT_EQ(where, "TCC_3rdCmdSel");
  cmd.Body.Cmd.MsgType = CC_CUI_HOLD_REQ;
  // Reading the words after the header: 1 is the response setting, 45 the hold command, which has
  // no arm, and then an unset identifier closes the record.
  EXPECT_EQ(encode(&cmd, xdr_TCC_Command3rd),
            cat({kNullTid, words({0, 9}), kNullTid, words({1, 45}), kNullTid}));
  TCC_3rdBody body;
  poison(body);
  TCC_3rdBody_Construct(&body);
  EXPECT_EQ(static_cast<std::uint32_t>(body.Cmd.MsgType), 0x5C5C5C5Cu);  // left as the memory held
  TCC_CmdResponse rsp;
  poison(rsp);
  TCC_CmdResponse_Construct(&rsp);
  EXPECT_EQ(encode(&rsp, xdr_TCC_CmdResponse), cat({kNullTid, words({0, 9}), kNullTid, words({0, 0})}));
}

TEST(ThirdParty, HeaderAndExternalSetupDefaults) {
  TCC_3rdPartyHeader h;
  poison(h);
  TCC_3rdPartyHeader_Construct(&h);
  EXPECT_EQ(encode(&h, xdr_TCC_3rdPartyHeader), cat({kNullTid, words({0, 9}), kNullTid}));
  TCC_3rdPartyExtAddr a;
  TCC_3rdPartyExtAddr_Construct(&a);
  std::memset(a._PartyName, 'n', sizeof a._PartyName);
  std::memset(a._CallTo, 'c', sizeof a._CallTo);
  // Both texts were filled without a terminator and are cut to 79 and 255 characters.
  EXPECT_EQ(encode(&a, xdr_TCC_3rdPartyExtAddr),
            cat({text_words(79, 'n'), words({0, 0}), text_words(255, 'c'), words({0, 0})}));
  TCC_3rdPartyInfo i;
  poison(i);
  TCC_3rdPartyInfo_Construct(&i);
  EXPECT_EQ(encode(&i, xdr_TCC_3rdPartyInfo), cat({Bytes(16, 0), words({0, 0, 0, 0})}));
  i.body.InfoType = TCC_3rdType_Pickup;
  i.body.PickupToOperatorID = {1, 2};
  // The last of the four words is the record type. Changing it from 0 to 2 selects the pickup arm,
  // which appends the two words of the operator's identifier.
  EXPECT_EQ(encode(&i, xdr_TCC_3rdPartyInfo), cat({Bytes(16, 0), words({0, 0, 0, 2, 1, 2})}));
}

}  // namespace
