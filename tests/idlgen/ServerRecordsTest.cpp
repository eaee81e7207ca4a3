// Server-interface records of the administration, call-center, CAD, call-recording, presence,
// file-area, client-activity and backup-daemon units: every record and union of each unit round
// trips (encode, decode, field-by-field compare, re-encode, deep copy, print, free), plus the
// golden encodings, limits, constructors, texts and union edge cases of each unit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "IPC_ACD_data.h"
#include "IPC_ADS_Types.h"
#include "IPC_AUI2CG.h"
#include "IPC_AdminConsole.h"
#include "IPC_AdminUI.h"
#include "IPC_BackupDaemon.h"
#include "IPC_CAD_Types.h"
#include "IPC_CC_Types.h"
#include "IPC_CdrSessionView.h"
#include "IPC_CompactFlash.h"
#include "IPC_InterfaceVersion.h"
#include "IPC_Update.h"
#include "IPC_UpdateAgent.h"
#include "IPC_UpdateInfo.h"
#include "IPC_LoginUser_server.h"
#include "IPC_TTS_Mgr.h"
#include "IPC_UI_DeviceStatus.h"
#include "IPC_Call_Rec_Types.h"
#include "IPC_FileArea_Types.h"
#include "IPC_Presence_Types.h"
#include "IPC_VM_NotificationRules.h"
#include "IPC_VM_SimpleServer.h"
#include "IPC_VM_Types.h"
#include "RecordKit.h"

namespace {

using record_kit::Bytes;
using record_kit::decode;
using record_kit::encode;
using record_kit::words;

// Copies a member into a temporary of its own type, because the EXPECT macros take their arguments
// by const reference and the packed records hold members at unaligned offsets, such as 26 in
// XBackupSchedule. Use it for scalars and pointers; an array member cannot be cast this way, so
// tests index such members directly.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using record_kit::text_words;
using record_kit::xdr_error;

#define UNIT(u) RECORD_KIT_UNIT(u)
// This table feeds cases_of, so adding a unit here is what puts its types through the RoundTrip
// suite; the hand-written tests further down do not depend on it, except that some search the same
// generated type tables by name.
const record_kit::Unit kUnits[] = {
    UNIT(IPC_CAD_Types),      UNIT(IPC_Call_Rec_Types), UNIT(IPC_AdminUI),
    UNIT(IPC_AUI2CG),         UNIT(IPC_BackupDaemon),   UNIT(IPC_ACD_data),
    UNIT(IPC_AdminConsole),   UNIT(IPC_Presence_Types), UNIT(IPC_FileArea_Types),
    UNIT(IPC_VM_Types),       UNIT(IPC_VM_NotificationRules), UNIT(IPC_LoginUser_server),
    UNIT(IPC_CdrSessionView), UNIT(IPC_TTS_Mgr),        UNIT(IPC_UI_DeviceStatus),
    UNIT(IPC_Update),         UNIT(IPC_CompactFlash),   UNIT(IPC_InterfaceVersion),
    UNIT(IPC_UpdateAgent),    UNIT(IPC_UpdateInfo),     UNIT(IPC_CC_Types),
    UNIT(IPC_VM_SimpleServer), UNIT(IPC_ADS_Types),     UNIT(IPC_VelmN_Types),
};

using record_kit::Case;

// The fixture holds no state. Its parameter pairs a type table entry with an arm number, so that a
// union can be run once for each arm under test.
class RoundTrip : public ::testing::TestWithParam<Case> {};

// round_trip hands back an empty string on success and a description of the problem otherwise,
// which is why it is compared with "" instead of being tested as a bool. The descriptor is
// asserted first because filling and comparing are driven by it.
TEST_P(RoundTrip, FilledValueSurvivesEncodeDecodeCopyAndFree) {
  const Case& c = GetParam();
  ASSERT_NE(c.entry->desc, nullptr);
  EXPECT_EQ(record_kit::round_trip(*c.entry, c.arm), "") << c.entry->name << " arm " << c.arm;
}

INSTANTIATE_TEST_SUITE_P(Units, RoundTrip, ::testing::ValuesIn(record_kit::cases_of(kUnits)),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           // A custom name is needed because gtest accepts only letters, digits
                           // and underscores in a parameter name, while table names can hold
                           // colons, as in IPC_BackupDaemon::XItemList.
                           return record_kit::case_name(i.param);
                         });

// Tests the test tool itself: if the comparer overlooked a difference, the whole RoundTrip suite
// would pass for no reason. Two members of a deep copy are exchanged and the comparer has to
// notice and name the place.
TEST(RecordKit, ComparerNamesASwappedField) {
  const velm_gen::Type_Entry* e = nullptr;
  // Finds the descriptor by name, not by index, so a reordered table does not break the test. The
  // pointer stays valid because it points into the table itself.
  for (std::size_t i = 0; i < IPC_CAD_Types_type_count; ++i)
    if (std::string(IPC_CAD_Types_type_table[i].name) == "TCustomCADTemplateField")
      e = &IPC_CAD_Types_type_table[i];
  ASSERT_NE(e, nullptr);
  TCustomCADTemplateField a, b;
  TCustomCADTemplateField_Construct(&a);
  TCustomCADTemplateField_Construct(&b);
  // The filler has to give max_length and flags different values, otherwise the swap below would
  // change nothing and the comparison would succeed.
  record_kit::Filler().fill(&a, e->desc);
  // The destination comes first. The copy is deep, so a and b each own their texts and both are
  // freed at the end.
  X2X_copy(&b, &a, e->desc);
  std::swap(b.max_length, b.flags);
  record_kit::Comparer c;
  EXPECT_FALSE(c.equal(&a, &b, e->desc, "f"));
  // Both swapped members differ, yet the report names max_length, so the path kept in diff is that
  // of the first difference, prefixed with the root name "f" passed to equal.
  EXPECT_EQ(c.diff, "f.max_length");
  TCustomCADTemplateField_Free(&a);
  TCustomCADTemplateField_Free(&b);
}

// ---- helpers

std::string repeat(std::size_t n) { return std::string(n, 'x'); }

// ---- call-attached data and call-recording profiles

TEST(CadTypes, CodeListNameLimitIs32BytesBothWays) {
  std::string name = repeat(32);
  TCustomCodeList l;
  TCustomCodeList_Construct(&l);
  // The record only borrows the buffer of the std::string. It has to be detached again before
  // TCustomCodeList_Free, which would otherwise release memory that the string owns.
  l.name = name.data();
  Bytes ok = encode(&l, xdr_TCustomCodeList);
  std::string n33 = repeat(33);
  l.name = n33.data();
  // xdr_error runs the callable and returns the name of the error raised, or an empty string when
  // nothing was raised. The limit is thus enforced on the sender's side, before a peer sees the
  // data.
  EXPECT_EQ(xdr_error([&] { encode(&l, xdr_TCustomCodeList); }), "invalid_size");
  l.name = nullptr;
  TCustomCodeList_Free(&l);

  // The same bytes with a 33-byte name do not decode.
  Bytes bad = words({0, 0xFFFFFFFF});
  // text_words builds a counted text as XDR lays it out: a length word, the characters, then zero
  // padding up to a multiple of four. Here that is 4 + 33 + 3 = 40 bytes.
  Bytes t = text_words(33, 'y');
  bad.insert(bad.end(), t.begin(), t.end());
  Bytes rest = words({0, 0, 0});
  bad.insert(bad.end(), rest.begin(), rest.end());
  TCustomCodeList d;
  TCustomCodeList_Construct(&d);
  EXPECT_EQ(xdr_error([&] { decode(bad, &d, xdr_TCustomCodeList); }), "invalid_size");
  // A failed decode may already have stored something in the record, so it is released and
  // constructed afresh before it is used as the target of the second decode.
  TCustomCodeList_Free(&d);
  TCustomCodeList_Construct(&d);
  decode(ok, &d, xdr_TCustomCodeList);
  EXPECT_EQ(std::string(d.name), name);
  TCustomCodeList_Free(&d);
}

TEST(CadTypes, ConstructorsSetInvalidIdsAndStamps) {
  TCustomCADTemplate t;
  // The fill pattern separates members that the constructor sets from those it skips: a skipped
  // member still reads as 0x5A bytes, whereas zeroed memory would hide the difference.
  std::memset(static_cast<void*>(&t), 0x5A, sizeof t);
  TCustomCADTemplate_Construct(&t);
  EXPECT_EQ(V(t.id.boxID), 0u);
  EXPECT_EQ(V(t.id.dbID), -1);
  EXPECT_EQ(V(t.name), nullptr);
  EXPECT_EQ(V(t.title), nullptr);
  EXPECT_EQ(V(t.fields.len), 0u);
  EXPECT_EQ(V(t.display_rule), CAD_DR_IMMEDIATELY);
  EXPECT_EQ(V(t.HomeSystem), 0);
  TCustomCADTemplate_Free(&t);
  // Free releases owned memory and leaves plain values alone, so the id still reads -1 afterwards.
  EXPECT_EQ(V(t.id.dbID), -1);

  GDS_TCustomCodeList g;
  std::memset(static_cast<void*>(&g), 0x5A, sizeof g);
  GDS_TCustomCodeList_Construct(&g);
  // An unset stamp is all ones in both parts, not zero, so code that compares stamps must not take
  // zero to mean unset.
  EXPECT_EQ(V(g.ModifiedTS.vx), 0xFFFFFFFFu);
  EXPECT_EQ(V(g.ModifiedTS.vminor), 65535u);
  EXPECT_EQ(V(g.ModifiedSystem), 0);
  EXPECT_EQ(V(g.version), 0);

  // The field's kind, length and flags stay as found.
  TCustomCADTemplateField f;
  std::memset(static_cast<void*>(&f), 0x5A, sizeof f);
  TCustomCADTemplateField_Construct(&f);
  // Two untouched 0x5A bytes read as 0x5A5A, so this also pins the member's width at 16 bits.
  // Callers have to set the length themselves after construction.
  EXPECT_EQ(V(f.max_length), 0x5A5A);
  EXPECT_EQ(V(f.custom_code_list_id.dbID), -1);
  EXPECT_EQ(V(f.default_value), nullptr);

  CallRecProfile p;
  std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
  CallRecProfile_Construct(&p);
  EXPECT_FALSE(V(p.Play_Emergency));
  EXPECT_EQ(V(p.ControlProperties.__bits), 0u);
  EXPECT_EQ(V(p.Profile_ID.dbID), -1);
  EXPECT_EQ(V(p.ModifiedTS.vx), 0xFFFFFFFFu);
  EXPECT_EQ(V(p.Profile_Name), nullptr);
}

TEST(CadTypes, TextsNameMemberNumbers) {
  // The cast from a plain number pins the numeric value of the member, not just its spelling. That
  // matters because these members serve as bit positions, as in 1u << CRP_CanPauseOnDemand.
  EXPECT_STREQ(__E2S_ECRP_ControlProperties(static_cast<ECRP_ControlProperties>(2)),
               "CRP_OnDemandStartStop");
  // A value with no member gives a placeholder text holding the type name, never a null pointer,
  // so callers can print the result directly.
  EXPECT_STREQ(__E2S_ECRP_ControlProperties(static_cast<ECRP_ControlProperties>(3)),
               "<Unknown:ECRP_ControlProperties>");
  EXPECT_STREQ(__E2S_TCADTemplateFieldType(CAD_FTYPE_CUSTOM_CODE_LIST), "CAD_FTYPE_CUSTOM_CODE_LIST");
  EXPECT_STREQ(__E2S_TCADTemplateDisplayRule(static_cast<TCADTemplateDisplayRule>(2)),
               "<Unknown:TCADTemplateDisplayRule>");
}

TEST(CadTypes, ProfileGoldenEncoding) {
  CallRecProfile p;
  CallRecProfile_Construct(&p);
  char name[] = "ab";
  p.Profile_Name = name;
  p.Auto_Call_Rec = true;
  // The member is a bit number, not a mask: CRP_CanPauseOnDemand is 1, so the word becomes 1 << 1
  // = 2, which is the 2 just before HomeSystem 7 in the expected encoding.
  p.ControlProperties.__bits = 1u << CRP_CanPauseOnDemand;
  p.HomeSystem = 7;
  p.Profile_ID.boxID = 1;
  p.Profile_ID.dbID = 9;
  // "ab" travels as length 2 and then 61 62 with two zero bytes of padding. Each bool takes a
  // whole word, and the unset stamp shows up as 0xFFFFFFFF and 65535 ahead of the id pair 1, 9.
  EXPECT_EQ(encode(&p, xdr_CallRecProfile),
            words({2, 0x61620000, 0, 1, 0, 0, 0, 0, 0, 0, 2, 7, 0, 0xFFFFFFFF, 65535, 1, 9}));
  p.Profile_Name = nullptr;
}

// ---- presence and file areas

TEST(PresenceTypes, EventBodyGoldenEncodingsAndUnionErrors) {
  PresenceEventBody b{};
  b.Type = PET_SuccessLogin;
  // An arm without a value adds nothing to the wire, so the whole body is the discriminant word.
  EXPECT_EQ(encode(&b, xdr_PresenceEventBody), words({1}));
  b.Type = PET_AllowVideo;
  b.AllowVideo = true;
  EXPECT_EQ(encode(&b, xdr_PresenceEventBody), words({9, 1}));
  // One positive and one negative value outside the listed cases; -1 arrives on the wire as
  // 0xFFFFFFFF. Encoding, freeing and decoding all have to refuse them, since without a known arm
  // none of the three can tell what the storage holds.
  for (std::int32_t bad : {11, -1}) {
    b.Type = static_cast<PresenceEventType>(bad);
    std::string where;
    EXPECT_EQ(xdr_error([&] { encode(&b, xdr_PresenceEventBody); }, &where), "invalid_union");
    EXPECT_EQ(where, "PresenceEventBody");
    EXPECT_EQ(xdr_error([&] { XDR_Free(&b, xdr_PresenceEventBody); }, &where), "invalid_union");
    PresenceEventBody d{};
    EXPECT_EQ(xdr_error([&] { decode(words({static_cast<std::uint32_t>(bad)}), &d, xdr_PresenceEventBody); },
                        &where),
              "invalid_union");
    EXPECT_EQ(where, "PresenceEventBody");
  }
}

// The copier follows the discriminant as the encoder does: an arm without a value copies just its
// type, and an unlisted type raises an error instead of copying storage of unknown meaning.
TEST(PresenceTypes, DeepCopyOfCasesWithoutValue) {
  PresenceEventBody a{}, b{};
  a.Type = PET_SuccessLogin;
  X2X_copy(&b, &a, &xtd_PresenceEventBody);
  EXPECT_EQ(V(b.Type), PET_SuccessLogin);
  a.Type = static_cast<PresenceEventType>(11);
  std::string where;
  EXPECT_EQ(xdr_error([&] { X2X_copy(&b, &a, &xtd_PresenceEventBody); }), "invalid_union");
}

TEST(PresenceTypes, EventSizesOnTheWire) {
  PresenceEvent e{};
  e.UserID = {1, 2};
  e.client_type = CT_VELMIE;
  e.Body.Type = PET_NotAvailableTMO;
  // Four words: the two halves of the user id, the client type and the body's discriminant.
  EXPECT_EQ(encode(&e, xdr_PresenceEvent).size(), 4u * 4);
  e.Body.Type = PET_ManualUserPresence;
  e.Body.UserPresence = Client_Busy;
  EXPECT_EQ(encode(&e, xdr_PresenceEvent), words({1, 2, 1, 2, 3}));
  e.Body.Type = PET_GroupCallback;
  e.Body.CallbackEvent.Type = PCET_Done;
  e.Body.CallbackEvent.GroupID = {5, 6};
  // Unions nest without any extra framing: 8 selects the group callback, 3 is the callback's own
  // type PCET_Done, and 5, 6 are the group id.
  EXPECT_EQ(encode(&e, xdr_PresenceEvent), words({1, 2, 1, 8, 3, 5, 6}));
}

TEST(PresenceTypes, TextsAndTextToValue) {
  EXPECT_STREQ(__E2S_Client_Presence(Client_Avaliable), "Client_Avaliable");
  Client_Presence p = Client_Busy;
  // Lookup from text needs the exact spelling of the member, including its case. On failure the
  // function returns false and leaves the output untouched, so p still holds Client_Busy.
  EXPECT_FALSE(S2E_Client_Presence("Client_Available", &p));
  EXPECT_FALSE(S2E_Client_Presence("client_avaliable", &p));
  EXPECT_EQ(p, Client_Busy);
  EXPECT_TRUE(S2E_Client_Presence("Client_Avaliable", &p));
  EXPECT_EQ(p, Client_Avaliable);
  EXPECT_STREQ(__E2S_t_rpm_type(RPM_CUSTOM), "RPM_CUSTOM");
  EXPECT_STREQ(__E2S_t_rpm_type(static_cast<t_rpm_type>(5)), "<Unknown:t_rpm_type>");
  EXPECT_STREQ(__E2S_t_language(static_cast<t_language>(13)), "VELMLANG_ENGLISH_INDIA");
  EXPECT_STREQ(__E2S_t_language(static_cast<t_language>(14)), "<Unknown:t_language>");
  // The numbering has gaps: 13 and 666 are listed while 14 and 110 are not. The text must
  // therefore be found by value; indexing a table of names by the number would fail here.
  EXPECT_STREQ(__E2S_t_language(static_cast<t_language>(110)), "<Unknown:t_language>");
  EXPECT_STREQ(__E2S_t_language(static_cast<t_language>(666)), "VELMLANG_VEDAVO");
  EXPECT_STREQ(__E2S_t_io_type(static_cast<t_io_type>(51)), "IO_UNDEFINED");
  t_io_type io = IO_VM;
  EXPECT_TRUE(S2E_t_io_type("IO_HTTPS", &io));
  EXPECT_EQ(io, 49);
  EXPECT_STREQ(__E2S_ClientType(CT_TOMBRA), "CT_TOMBRA");
}

// ---- client activity and backup daemon

TEST(ClientActivity, AccountNameLimitIs48Bytes) {
  IPC_AUI2CG::t_active_client c{};
  std::string n48 = repeat(48), n49 = repeat(49);
  IPC_AUI2CG::t_active_client_list l;
  IPC_AUI2CG::t_active_client_list_Construct(&l);
  l.list.len = 1;
  // The list borrows the client on the stack, and the client borrows its name from a std::string,
  // so neither goes through a Free function in this test.
  l.list.val = &c;
  c.account_name = n48.data();
  Bytes ok = encode(&l, IPC_AUI2CG::xdr_t_active_client_list);
  c.account_name = n49.data();
  EXPECT_EQ(xdr_error([&] { encode(&l, IPC_AUI2CG::xdr_t_active_client_list); }), "invalid_size");
  // Turn the good encoding into one with a 49-byte name: length word after count and DB_ID.
  Bytes bad(ok.begin(), ok.begin() + 12);
  Bytes t = text_words(49, 'x');
  bad.insert(bad.end(), t.begin(), t.end());
  // The rest of the good encoding starts 12 + 4 + 48 = 64 bytes in. A 48-byte name is a multiple
  // of four and has no padding, while the 49-byte replacement from text_words carries three
  // padding bytes.
  bad.insert(bad.end(), ok.begin() + 12 + 4 + 48, ok.end());
  IPC_AUI2CG::t_active_client_list d;
  IPC_AUI2CG::t_active_client_list_Construct(&d);
  EXPECT_EQ(xdr_error([&] { decode(bad, &d, IPC_AUI2CG::xdr_t_active_client_list); }), "invalid_size");
  // The decode stopped inside the first element, so the list may already hold a block for its
  // elements; Free must cope with such a half-decoded list.
  IPC_AUI2CG::t_active_client_list_Free(&d);
  IPC_AUI2CG::t_active_client_list_Construct(&d);
  decode(ok, &d, IPC_AUI2CG::xdr_t_active_client_list);
  ASSERT_EQ(V(d.list.len), 1u);
  EXPECT_EQ(std::string(d.list.val[0].account_name), n48);
  IPC_AUI2CG::t_active_client_list_Free(&d);
}

TEST(BackupDaemon, PortionLimitIs131072Bytes) {
  using namespace IPC_BackupDaemon;
  // These three words are the members ahead of the data; the last is bytesLeft_, which is checked
  // as 5 below. The data itself has the layout of a counted text, and 131072 is a multiple of
  // four, so no padding follows.
  Bytes wire = words({0, 0, 5});
  Bytes t = text_words(131072, 'p');
  wire.insert(wire.end(), t.begin(), t.end());
  XBackupPortion p;
  XBackupPortion_Construct(&p);
  decode(wire, &p, xdr_XBackupPortion);
  EXPECT_EQ(V(p.portion.len), 131072u);
  EXPECT_EQ(V(p.bytesLeft_), 5);
  XBackupPortion_Free(&p);
  EXPECT_EQ(V(p.portion.val), nullptr);
  // A length word of 131073 fails before any byte is read (only the word is there).
  XBackupPortion q;
  XBackupPortion_Construct(&q);
  EXPECT_EQ(xdr_error([&] { decode(words({0, 0, 5, 131073}), &q, xdr_XBackupPortion); }),
            "invalid_size");
  XBackupPortion_Free(&q);
}

TEST(BackupDaemon, UnterminatedLogFileNameIsSentCutAndA128ByteNameRefused) {
  using namespace IPC_BackupDaemon;
  DbReplicationMasterResponse r{};
  r.code = DB_REPLICATION_FULL;
  // Fills the array to its last byte, so there is no terminator. The encoder must stop at the
  // array's bound instead of reading on into logFilePosition, and it sends 127 characters, leaving
  // room for a terminator on the receiving side.
  std::memset(r.logFileName, 'n', sizeof r.logFileName);
  r.logFilePosition = 3;
  Bytes want = words({1});
  Bytes t = text_words(127, 'n');
  want.insert(want.end(), t.begin(), t.end());
  Bytes pos = words({3});
  want.insert(want.end(), pos.begin(), pos.end());
  EXPECT_EQ(encode(&r, xdr_DbReplicationMasterResponse), want);

  Bytes bad = words({1});
  // A name of 128 characters leaves no place for the terminator in the receiver's array, so the
  // decoder refuses it instead of cutting it.
  Bytes t128 = text_words(128, 'n');
  bad.insert(bad.end(), t128.begin(), t128.end());
  bad.insert(bad.end(), pos.begin(), pos.end());
  DbReplicationMasterResponse d{};
  EXPECT_EQ(xdr_error([&] { decode(bad, &d, xdr_DbReplicationMasterResponse); }), "invalid_size");
}

TEST(BackupDaemon, ItemListFreeReleasesParametersAndKeepsTheCount) {
  using namespace IPC_BackupDaemon;
  const velm_gen::Type_Entry* e = nullptr;
  for (std::size_t i = 0; i < IPC_BackupDaemon_type_count; ++i)
    if (std::string(IPC_BackupDaemon_type_table[i].name) == "IPC_BackupDaemon::XItemList")
      e = &IPC_BackupDaemon_type_table[i];
  ASSERT_NE(e, nullptr);
  XItemList l;
  XItemList_Construct(&l);
  record_kit::Filler().fill(&l, e->desc);
  // Both lengths are asserted before the Free so that the test really has nested parameter lists
  // to release; an empty list would pass without proving anything.
  ASSERT_GT(V(l.menu_.len), 0u);
  ASSERT_GT(V(l.menu_.val[0].ParamList_.len), 0u);
  std::uint32_t n = l.menu_.len;
  XItemList_Free(&l);  // ASan reports anything left behind
  EXPECT_EQ(V(l.menu_.val), nullptr);
  // After Free the count is stale: val is null while len keeps its old value. Code that walks a
  // freed list by len would read through a null pointer, so val has to be tested or the record
  // constructed again.
  EXPECT_EQ(V(l.menu_.len), n);
}

TEST(BackupDaemon, PackedOffsets) {
  using namespace IPC_BackupDaemon;
  // Offsets like these hold only while the records are packed. With natural alignment a 4-byte
  // count followed by an 8-byte pointer would take 16 bytes, not 12, and later members would move.
  EXPECT_EQ(offsetof(XFTPAccount, acc_name_), 2u);
  // 64-bit: the array pair is 12 bytes (22 with 4-byte pointers, checked by the manifest test).
  EXPECT_EQ(offsetof(XBackupSchedule, ftpDirectory_), 26u);
}

// ---- call center, admin console, admin UI

TEST(AcdData, Texts) {
  EXPECT_STREQ(__E2S_Acd_cgi_flags(static_cast<Acd_cgi_flags>(3)), "<Unknown:Acd_cgi_flags>");
  EXPECT_STREQ(__E2S_Acd_cgi_flags(acdcgi_ACDWhileOnPersonal), "acdcgi_ACDWhileOnPersonal");
  EXPECT_STREQ(__E2S_Acd_result(static_cast<Acd_result>(0)), "Acdr_Ok");
  EXPECT_STREQ(__E2S_Acd_reason(static_cast<Acd_reason>(0)), "Acdr_Undefined");
  EXPECT_STREQ(__E2S_Acd_reason(static_cast<Acd_reason>(4)), "<Unknown:Acd_reason>");
  EXPECT_STREQ(__E2S_Acd_call_reason(Acdcall_Disconnected), "Acdcall_Disconnected");
}

TEST(AcdData, VisitorReportsFieldsInOrderWithTexts) {
  ACDcallProcessedInfo i{};
  i.reason_ = Acdcall_TimeoutExpired;
  i.info_.groupid_ = {1, 2};
  i.info_.call_id_ = {3, 4};
  i.info_.flags_ = 6;
  record_kit::TextPrinter p;
  xprint_ACDcallProcessedInfo(&p, "i", &i);
  // Everything up to the nested record is compared, which pins that reason_ is visited first and
  // that an enum prints as its text with the number in parentheses. If "info_{" were absent, find
  // would give npos, substr would return the whole output and the comparison would fail.
  EXPECT_EQ(p.out.substr(0, p.out.find("info_{")), "i{ACDcallProcessedInfo\nreason_=Acdcall_TimeoutExpired(1)\n");
  EXPECT_NE(p.out.find("flags_=4:6"), std::string::npos);
}

TEST(AdminConsole, RequestLimitIs4096AndResponsesAreUnlimited) {
  using namespace IPC_AdminConsole;
  std::string ok = repeat(4096), bad = repeat(4097), big = repeat(100000);
  TRequest r;
  TRequest_Construct(&r);
  r.Txt = ok.data();
  // 4096 is a multiple of four, so the size is the length word plus the text with no padding.
  EXPECT_EQ(encode(&r, xdr_TRequest).size(), 4u + 4096);
  r.Txt = bad.data();
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_TRequest); }), "invalid_size");
  r.Txt = nullptr;
  TRequest_Free(&r);
  TResponse s;
  TResponse_Construct(&s);
  s.Txt = big.data();
  Bytes w = encode(&s, xdr_TResponse);
  // Drops the borrowed buffer before decoding into the same record. The decode then stores a text
  // that the record owns, which TResponse_Free can release.
  s.Txt = nullptr;
  decode(w, &s, xdr_TResponse);
  EXPECT_EQ(std::strlen(s.Txt), big.size());
  TResponse_Free(&s);
  EXPECT_EQ(V(s.Txt), nullptr);
}

TEST(AdminConsole, CommandRegistrationLeavesTheApplicationAsFound) {
  IPC_AdminConsole::TCmdRegReq q;
  std::memset(static_cast<void*>(&q), 0x33, sizeof q);
  IPC_AdminConsole::TCmdRegReq_Construct(&q);
  // The constructor clears the two texts but not the application number, so a caller has to assign
  // CmdProcApp before sending; otherwise whatever was in memory goes out.
  EXPECT_EQ(static_cast<std::uint32_t>(V(q.CmdProcApp)), 0x33333333u);
  EXPECT_EQ(V(q.Token), nullptr);
  EXPECT_EQ(V(q.Help), nullptr);
}

TEST(AdminUI, HostErrorClassTexts) {
  EXPECT_STREQ(__E2S_THosterExceptionClass(dxClassesTotal), "dxClassesTotal");
  EXPECT_STREQ(__E2S_THosterExceptionClass(static_cast<THosterExceptionClass>(4)),
               "<Unknown:THosterExceptionClass>");
}

TEST(AdminUI, EmptyNotificationIs29ZeroWords) {
  TAdminUINotification n;
  TAdminUINotification_Construct(&n);
  // Comparing with zeros shows more than the size of 116 bytes: an id or stamp constructed as -1
  // anywhere in the record would appear as FF bytes.
  EXPECT_EQ(encode(&n, xdr_TAdminUINotification), Bytes(29 * 4, 0));
}

TEST(AdminUI, PairConstructorGivesTheInvalidIdAndItsTextIsSecret) {
  TPairIDStr p;
  // Zero is used as the fill here because the value of interest is -1; only the constructor can
  // have put it there.
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  TPairIDStr_Construct(&p);
  EXPECT_EQ(V(p.ID.dbID), -1);
  EXPECT_EQ(V(p.ID.boxID), 0u);
  char pw[] = "s3cret";
  p.Str = pw;
  record_kit::TextPrinter pr;
  xprint_TPairIDStr(&pr, "p", &p);
  // The printer must keep the value of this member out of its output, so that dumping a record to
  // a log does not reveal a password. Renaming or retyping the member must preserve this.
  EXPECT_EQ(pr.out.find("s3cret"), std::string::npos);
}

TEST(AdminUI, LogMessageOf513BytesDoesNotDecode) {
  // Five words stand for the members ahead of the message text. They must match the record's
  // layout, or the decoder would take some other word for the length and the test would fail for
  // the wrong reason.
  Bytes w = words({1, 2, 3, 4, 5});
  Bytes t = text_words(513, 'm');
  w.insert(w.end(), t.begin(), t.end());
  IPC_AdminUI::LogEventRecordUI r;
  IPC_AdminUI::LogEventRecordUI_Construct(&r);
  EXPECT_EQ(xdr_error([&] { decode(w, &r, IPC_AdminUI::xdr_LogEventRecordUI); }), "invalid_size");
  IPC_AdminUI::LogEventRecordUI_Free(&r);
}

// ---- voice-mail data and notification rules

TEST(VmTypes, ConstructedGreetingRecordEncoding) {
  VmGreetingRecord g;
  std::memset(static_cast<void*>(&g), 0x77, sizeof g);
  VmGreetingRecord_Construct(&g);
  Bytes want;
  // Six greetings, each two zero words and a -1, with no count word in front because their number
  // is fixed. With the closing -1 the record takes 6 * 3 + 1 = 19 words.
  for (int i = 0; i < 6; ++i) {
    Bytes d = words({0, 0, 0xFFFFFFFF});
    want.insert(want.end(), d.begin(), d.end());
  }
  Bytes last = words({0xFFFFFFFF});
  want.insert(want.end(), last.begin(), last.end());
  EXPECT_EQ(encode(&g, xdr_VmGreetingRecord), want);
}

TEST(VmTypes, UserLimitsFreeAndSecretPassword) {
  VMUser u;
  std::memset(static_cast<void*>(&u), 0x66, sizeof u);
  VMUser_Construct(&u);
  EXPECT_EQ(V(u.id_.dbID), -1);
  EXPECT_EQ(V(u.FirstName_), nullptr);
  EXPECT_EQ(u.password_[0], 0);
  EXPECT_EQ(V(u.greetings_.activeGreetingNo_), -1);
  EXPECT_FALSE(V(u.allowCallForwarding_));
  std::string n49 = repeat(49);
  // The borrowed 49-byte name serves only to trigger the refusal; it is replaced by an allocated
  // copy before VMUser_Free, which releases whatever the texts point to.
  u.userInGroupName_ = n49.data();
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_VMUser); }), "invalid_size");
  u.userInGroupName_ = XRPC_Strdup("group");
  u.LastName_ = XRPC_Strdup("last");
  VMUser_Free(&u);  // ASan reports a leak if a text stays
  EXPECT_EQ(V(u.userInGroupName_), nullptr);
  EXPECT_EQ(V(u.LastName_), nullptr);
  // Free leaves the constructed value in the greetings, -1 for a length, so only the texts change.
  EXPECT_EQ(V(u.greetings_.greetings_[3].length_), -1);
}

TEST(VmTypes, MessageDefaults) {
  VMail m;
  std::memset(static_cast<void*>(&m), 0x55, sizeof m);
  VMail_Construct(&m);
  EXPECT_EQ(V(m.lastSourceType_), ST_InernalUser);
  EXPECT_EQ(V(m.origSourceType_), ST_InernalUser);
  EXPECT_EQ(V(m.type_._mask), 0u);
  EXPECT_EQ(V(m.gcid_.id), 0);
  EXPECT_EQ(m.callMeBackPhone[0], 0);
  EXPECT_EQ(V(m.origFileFormat_), 0);
}

TEST(VmNotificationRules, ChangeArgConstructorLeavesTypeAndClearsTheRest) {
  TVMNotificationRuleChangeArg a;
  std::memset(static_cast<void*>(&a), 0x44, sizeof a);
  TVMNotificationRuleChangeArg_Construct(&a);
  // The constructor leaves the discriminant as it found it, so Type must be assigned before the
  // record is encoded or copied; an uninitialised value would usually select no arm.
  EXPECT_EQ(static_cast<std::uint32_t>(V(a.Type)), 0x44444444u);
  a.Type = utDelete;
  // The arm is cleared to plain zeros, so its ids are 0 here, unlike records whose constructors
  // set dbID to -1.
  EXPECT_EQ(V(a.DeletedVMNotificationRule.User_ID.dbID), 0);
  a.DeletedVMNotificationRule.User_ID = {1, 2};
  a.DeletedVMNotificationRule.Rule_ID = {3, 4};
  EXPECT_EQ(encode(&a, xdr_TVMNotificationRuleChangeArg), words({2, 1, 2, 3, 4}));
  a.Type = static_cast<UpdateType>(3);
  std::string where;
  // The two ways to free differ: the generated Free ignores an unlisted type and raises nothing,
  // hence the empty string, while XDR_Free walks the record through its encoder function and
  // raises invalid_union.
  EXPECT_EQ(xdr_error([&] { TVMNotificationRuleChangeArg_Free(&a); }, &where), "");
  EXPECT_EQ(xdr_error([&] { XDR_Free(&a, xdr_TVMNotificationRuleChangeArg); }, &where), "invalid_union");
  EXPECT_EQ(where, "TVMNotificationRuleChangeArg");
  TVMNotificationRuleChangeResult r{};
  r.Type = static_cast<UpdateType>(-1);
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_TVMNotificationRuleChangeResult); }, &where), "invalid_union");
  EXPECT_EQ(where, "TVMNotificationRuleChangeResult");
}

TEST(VmNotificationRules, AddArgFreeReleasesBothTexts) {
  TVMNotificationRuleChangeArg a;
  TVMNotificationRuleChangeArg_Construct(&a);
  a.Type = utAdd;
  // Texts meant for a Free function are allocated with XRPC_Strdup; a local array or a string's
  // buffer must not be left in the record at that point.
  a.NewVMNotificationRule.Rule_Name = XRPC_Strdup("n");
  a.NewVMNotificationRule.Rule_Body = XRPC_Strdup("b");
  TVMNotificationRuleChangeArg_Free(&a);
  EXPECT_EQ(V(a.NewVMNotificationRule.Rule_Name), nullptr);
  EXPECT_EQ(V(a.NewVMNotificationRule.Rule_Body), nullptr);
}

TEST(VmNotificationRules, ListMaximumIsNotEnforcedButBodyLimitIs) {
  std::vector<VMNotificationRule> rules(33);
  for (auto& r : rules) VMNotificationRule_Construct(&r);
  VMNotificationRuleList l;
  VMNotificationRuleList_Construct(&l);
  l.List.len = 33;
  l.List.val = rules.data();
  // Each constructed rule takes 4 + 8 + 4 + 4 + 4 + 8 = 32 bytes with its texts empty, so 33 rules
  // and the count word give 1060 bytes. The encoding succeeds although 33 is above the list's
  // declared maximum, so a receiver cannot rely on that maximum.
  EXPECT_EQ(encode(&l, xdr_VMNotificationRuleList).size(), 4u + 33 * (4 + 8 + 4 + 4 + 4 + 8));
  std::string body = repeat(8192), over = repeat(8193);
  rules[0].Rule_Body = body.data();
  // There is no expectation on the result: a body of exactly 8192 bytes must simply encode, and an
  // exception here would fail the test.
  encode(&l, xdr_VMNotificationRuleList);
  rules[0].Rule_Body = over.data();
  EXPECT_EQ(xdr_error([&] { encode(&l, xdr_VMNotificationRuleList); }), "invalid_size");
  EXPECT_STREQ(__E2S_VMNotificationMessageClassType(static_cast<VMNotificationMessageClassType>(3)),
               "<Unknown:VMNotificationMessageClassType>");
  EXPECT_STREQ(__E2S_VMNotificationMessageClassType(vmnct_CONFIDENTIAL), "vmnct_CONFIDENTIAL");
}

// ---- login counters

TEST(LoginCounters, GoldenEncodings) {
  using namespace IPC_LoginUser_server;
  TEntitiesCnt e{{3, 1}};
  // A fixed array is sent without a count word. Only variable lists, such as the Nodes list below,
  // start with one.
  EXPECT_EQ(encode(&e, xdr_TEntitiesCnt), words({3, 1}));
  TVelmNodeCntRec nodes[2] = {{7, {{1, 2}, {3, 4}}}, {8, {{5, 6}, {7, 8}}}};
  TByVelmNodesCnt n;
  TByVelmNodesCnt_Construct(&n);
  n.Nodes.len = 2;
  n.Nodes.val = nodes;
  EXPECT_EQ(encode(&n, xdr_TByVelmNodesCnt), words({2, 7, 1, 2, 3, 4, 8, 5, 6, 7, 8}));
}

TEST(LoginCounters, ProfileCountsFreeKeepsTheCount) {
  using namespace IPC_LoginUser_server;
  TProfileUserCnt p;
  TProfileUserCnt_Construct(&p);
  // After the count 2, each entry is an id pair followed by four counters: 0, 1 with 10 to 13,
  // then 0, 2 with 20 to 23. The last word, 23, must therefore land in Cnt[3] of the second entry.
  decode(words({2, 0, 1, 10, 11, 12, 13, 0, 2, 20, 21, 22, 23}), &p, xdr_TProfileUserCnt);
  ASSERT_EQ(V(p.ProfileCnt.len), 2u);
  EXPECT_EQ(V(p.ProfileCnt.val[1].Cnt[3]), 23);
  TProfileUserCnt_Free(&p);
  EXPECT_EQ(V(p.ProfileCnt.len), 2u);
  EXPECT_EQ(V(p.ProfileCnt.val), nullptr);
}

// ---- session view

TEST(SessionView, GoldenEncodingsAndLimits) {
  using namespace IPC_CdrSessionView;
  SvNotification n;
  // The type is set before construction on purpose, to show that the constructor keeps it and
  // prepares only the list.
  n.type = SV_INCREMENTAL;
  SvNotification_Construct(&n);
  EXPECT_EQ(V(n.type), SV_INCREMENTAL);
  EXPECT_EQ(encode(&n, xdr_SvNotification), words({1, 0}));
  SvSessionUpdate u{};
  u.operation = SV_OP_DEL;
  u.deletedSession.sessionId = 77;
  EXPECT_EQ(encode(&u, xdr_SvSessionUpdate), words({1, 77}));
  u.operation = SV_OP_NEW;
  // Clears the whole arm after switching the operation, so that nothing left over from the delete
  // case reaches the wire.
  std::memset(&u.newSession, 0, sizeof u.newSession);
  std::memset(u.newSession.originatingMember.partyNo, '9', 1024);
  Bytes w = encode(&u, xdr_SvSessionUpdate);
  // Discriminant, bool, two ints, then two members of 7 values; the filled partyNo travels as
  // its first 1023 bytes (length word, 1023 bytes, one byte of padding).
  EXPECT_EQ(w.size(), 4u * 4 + (4 + 4 + 4 + 1024 + 8 + 4 + 4 + 4) + (4 + 4 + 4 + 8 + 4 + 4 + 4));
  // Reads one big-endian word at a byte offset. Each byte is widened to 32 unsigned bits before
  // shifting, because a byte of 0x80 or more shifted left by 24 as an int would run into the sign
  // bit.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(w[at]) << 24) | (std::uint32_t(w[at + 1]) << 16) |
           (std::uint32_t(w[at + 2]) << 8) | w[at + 3];
  };
  // The first member starts at byte 16, after the discriminant, the bool and the two ints. Its
  // first value takes 4 bytes, so the length of the name is at 20; the name is empty, so the
  // length of partyNo follows directly at 24.
  EXPECT_EQ(be32(16 + 4), 0u);     // empty name
  EXPECT_EQ(be32(16 + 8), 1023u);  // partyNo length
  u.operation = static_cast<SvSessionOperation>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_SvSessionUpdate); }, &where), "invalid_union");
  EXPECT_EQ(where, "SvSessionUpdate");
  EXPECT_STREQ(__E2S_SvNotificationType(static_cast<SvNotificationType>(2)), "<Unknown:SvNotificationType>");
  EXPECT_STREQ(__E2S_SvSessionOperation(SV_OP_DEL), "SV_OP_DEL");
}

// ---- text to speech and device status

TEST(TextToSpeech, ReplyEncodingsAndTheMissingZeroArm) {
  using namespace IPC_TTS_Mgr;
  t_translate_reply r;
  r.status = TS_UNKNOWN_LANG;
  t_translate_reply_Construct(&r);
  EXPECT_EQ(V(r.status), TS_UNKNOWN_LANG);
  // Only the OK status carries a list. For another listed status, such as 3 here, the reply is
  // just that word.
  EXPECT_EQ(encode(&r, xdr_t_translate_reply), words({3}));
  t_path_item items[2] = {};
  std::strcpy(items[0].path, "/a");
  std::strcpy(items[1].path, "/bcde");
  r.status = TS_OK;
  r.res.items.len = 2;
  r.res.items.val = items;
  // Status 1, then 2 items: "/a" is length 2 with two bytes of padding, and "/bcde" is length 5
  // spread over two words. The fixed path arrays travel as counted texts, not as full-size blocks.
  EXPECT_EQ(encode(&r, xdr_t_translate_reply), words({1, 2, 2, 0x2F610000, 5, 0x2F626364, 0x65000000}));
  r.res.items.len = 0;
  r.res.items.val = nullptr;
  // Zero is not a listed status, so a reply that was merely zero-filled cannot be encoded or freed
  // through XDR. The items were detached above because they live on the stack.
  r.status = static_cast<translate_status>(0);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_t_translate_reply); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_translate_reply");
  EXPECT_EQ(xdr_error([&] { XDR_Free(&r, xdr_t_translate_reply); }, &where), "invalid_union");
  t_feature_request f;
  std::memset(static_cast<void*>(&f), 0x11, sizeof f);
  t_feature_request_Construct(&f);
  EXPECT_EQ(V(f.language_), -1);
  EXPECT_EQ(f.name_[0], 0);
  t_language_info_reply l{};
  // The flag is the discriminant of a union here, so 2 does not count as true; it is refused like
  // any other unlisted arm.
  l.ok = 2;
  EXPECT_EQ(xdr_error([&] { encode(&l, xdr_t_language_info_reply); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_language_info_reply");
  l.ok = 0;
  EXPECT_EQ(encode(&l, xdr_t_language_info_reply), words({0}));
}

TEST(DeviceStatus, DifferenceEncodingsAndUnenforcedMaximum) {
  TDevDifference d{};
  d.Type = DDT_Delete;
  d.Delete = {5, 6};
  EXPECT_EQ(encode(&d, xdr_TDevDifference), words({2, 5, 6}));
  d.Type = static_cast<TDevDifferenceType>(0);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&d, xdr_TDevDifference); }, &where), "invalid_union");
  EXPECT_EQ(where, "TDevDifference");
  std::vector<TDevDifference> many(40);
  for (auto& x : many) {
    x.Type = DDT_Delete;
    x.Delete = {1, 2};
  }
  TDevStatusResult r;
  TDevStatusResult_Construct(&r);
  r.DevArray.len = 40;
  r.DevArray.val = many.data();
  // Each delete takes three words, its type and an id pair. With two leading words and the count
  // that makes 4 * (2 + 1 + 120) = 492 bytes, so all 40 entries are sent although the count
  // exceeds the declared maximum.
  EXPECT_EQ(encode(&r, xdr_TDevStatusResult).size(), 4u * (2 + 1 + 40 * 3));
}

// ---- package update, compact flash, interface versions

TEST(PackageUpdate, InstallGoldenEncodingAndDependencyFree) {
  using namespace IPC_Update;
  t_install i;
  t_install_Construct(&i);
  char name[] = "k";
  i.path.filename = name;
  i.type = INSTALL_KERNEL;
  EXPECT_EQ(encode(&i, xdr_t_install), words({1, 0x6B000000, 2}));
  i.path.filename = nullptr;

  t_rpm_dep d;
  t_rpm_dep_Construct(&d);
  // Flag 1 and count 3 are followed by three entries, each a word and a counted one-letter text: 0
  // with "a", 1 with "b", 2 with "c". Each text is a separate allocation that the Free below has
  // to reach.
  decode(words({1, 3, 0, 1, 0x61000000, 1, 1, 0x62000000, 2, 1, 0x63000000}), &d, xdr_t_rpm_dep);
  ASSERT_EQ(V(d.array.len), 3u);
  EXPECT_STREQ(d.array.val[2].ver, "c");
  t_rpm_dep_Free(&d);  // ASan reports a text left behind
  EXPECT_EQ(V(d.array.val), nullptr);
  EXPECT_TRUE(V(d.ok));
}

TEST(PackageUpdate, VersionIsZeroFilledAndOtherFieldsStay) {
  using namespace IPC_Update;
  t_version_rsp r;
  std::memset(static_cast<void*>(&r), 0x22, sizeof r);
  t_version_rsp_Construct(&r);
  EXPECT_EQ(V(r.ver.buildHost), nullptr);
  EXPECT_EQ(V(r.ver.appName), nullptr);
  // Reads the first raw byte through unsigned char, which may alias any object. Loading the member
  // itself could be undefined, since the fill pattern need not be a valid value of its type.
  EXPECT_EQ(*reinterpret_cast<unsigned char*>(&r.ok), 0x22);
}

TEST(CompactFlash, UnnamedCommandStillEncodes) {
  IPC_CompactFlash::t_CF_RunCmd c;
  IPC_CompactFlash::t_CF_RunCmd_Construct(&c);
  c.cmd = static_cast<IPC_CompactFlash::CF_Cmd>(0);
  // A plain enum member is sent as its number without a check; only a discriminant has to be a
  // listed value. Receivers must therefore handle unknown commands themselves.
  EXPECT_EQ(encode(&c, IPC_CompactFlash::xdr_t_CF_RunCmd), words({0, 0}));
  IPC_UpdateInfo::t_update_info u;
  IPC_UpdateInfo::t_update_info_Construct(&u);
  EXPECT_EQ(V(u.text), nullptr);
  // A null text encodes as length 0, so on the wire it cannot be told from an empty string.
  EXPECT_EQ(encode(&u, IPC_UpdateInfo::xdr_t_update_info), words({0}));
}

// ---- call-control enumerations

TEST(CallControlEnums, TextsOfListedValuesOnly) {
  EXPECT_STREQ(__E2S_TMediaUsing(static_cast<TMediaUsing>(-1)), "MU_UNDEFINED");
  EXPECT_STREQ(__E2S_TMediaUsing(static_cast<TMediaUsing>(5)), "<Unknown:TMediaUsing>");
  EXPECT_STREQ(__E2S_TRecordingInitInfo(static_cast<TRecordingInitInfo>(0)), "<Unknown:TRecordingInitInfo>");
  EXPECT_STREQ(__E2S_TCC_MergeOrder(static_cast<TCC_MergeOrder>(0)), "<Unknown:TCC_MergeOrder>");
  EXPECT_STREQ(__E2S_TAuthReqType(static_cast<TAuthReqType>(3)), "<Unknown:TAuthReqType>");
  EXPECT_STREQ(__E2S_TAuthReqType(static_cast<TAuthReqType>(8)), "ART_PLAY_AUTHORIZATION_FAILED");
  EXPECT_STREQ(__E2S_URM_NTF_FlagsMask(static_cast<URM_NTF_FlagsMask>(0x30000000)), "URM_NTF_ConfAnnouncement");
  // The lookup matches the whole value and does not split it into bits: 0x30000000 has two bits
  // set and is a listed member, while 3 is a combination without a name of its own.
  EXPECT_STREQ(__E2S_URM_NTF_FlagsMask(static_cast<URM_NTF_FlagsMask>(3)), "<Unknown:URM_NTF_FlagsMask>");
  EXPECT_STREQ(__E2S_TCC_MsgType(static_cast<TCC_MsgType>(109)), "SS_CUI_RESTORE_MEDIA");
  EXPECT_STREQ(__E2S_TCC_MsgType(static_cast<TCC_MsgType>(110)), "<Unknown:TCC_MsgType>");
  EXPECT_STREQ(__E2S_TCC_Cause(static_cast<TCC_Cause>(13)), "<Unknown:TCC_Cause>");
  EXPECT_STREQ(__E2S_TStackType(STACK_WC_INT), "STACK_WC_INT");
}

// ---- call-control identities and owners

TEST(CallControlIdentities, OwnerIdEncodingsAndUnionError) {
  TOwnerID o;
  std::memset(static_cast<void*>(&o), 0x5C, sizeof o);
  TOwnerID_Construct(&o);
  EXPECT_EQ(V(o._Type), OT_UNDEFINED);
  // The arm still holds the fill pattern, so reading User or Group is meaningless until _Type
  // selects it.
  EXPECT_EQ(o.User._ID.boxID, 0x5C5C5C5Cu);  // only the type is set
  EXPECT_EQ(encode(&o, xdr_TOwnerID), words({0}));
  o._Type = OT_USER;
  o.User._ID = {4, 5};
  EXPECT_EQ(encode(&o, xdr_TOwnerID), words({1, 4, 5}));
  o._Type = OT_GROUP;
  o.Group._Type = stACD;
  o.Group._ID = {6, 7};
  // The discriminant 2 is followed by the group's own type, stACD as 3, and then its id, so a
  // group owner takes one word more than a user owner.
  EXPECT_EQ(encode(&o, xdr_TOwnerID), words({2, 3, 6, 7}));
  o._Type = static_cast<TOwnerType>(3);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&o, xdr_TOwnerID); }, &where), "invalid_union");
  EXPECT_EQ(where, "TOwnerID");
  TOwnerID d{};
  EXPECT_EQ(xdr_error([&] { decode(words({3}), &d, xdr_TOwnerID); }, &where), "invalid_union");
  EXPECT_EQ(where, "TOwnerID");
}

TEST(CallControlIdentities, ConstructedDefaults) {
  TStackAddr s;
  std::memset(static_cast<void*>(&s), 0x5C, sizeof s);
  TStackAddr_Construct(&s);
  EXPECT_EQ(V(s.Node), -1);
  // An index of 0xFFFF with hash 0 is the constructed state of these handles; index 0 must not be
  // taken to mean unset.
  EXPECT_EQ(V(s.Id.idx), 0xFFFF);
  EXPECT_EQ(V(s.Id.hash), 0);
  EXPECT_EQ(V(s.StackType), STACK_INVALID);
  TRecordingState r;
  std::memset(static_cast<void*>(&r), 0x5C, sizeof r);
  TRecordingState_Construct(&r);
  EXPECT_EQ(V(r.CcRecordingID), -1);
  EXPECT_EQ(V(r.Flags.__bits), 0u);
  TCC_3rdPartyExtClientID c;
  std::memset(static_cast<void*>(&c), 0x5C, sizeof c);
  TCC_3rdPartyExtClientID_Construct(&c);
  EXPECT_EQ(V(c.App), AT_CC);
  // Pins the number as well as the name, because peers exchange the number and inserting a member
  // ahead of AT_CC would silently change it.
  EXPECT_EQ(static_cast<int>(V(c.App)), 9);
  EXPECT_EQ(V(c.Client), CT_UNDEFINED);
  EXPECT_EQ(V(c.ID.idx), 0xFFFF);
  TCcAddr a;
  std::memset(static_cast<void*>(&a), 0x5C, sizeof a);
  TCcAddr_Construct(&a);
  EXPECT_EQ(V(a.CallID.id), 0);
  EXPECT_EQ(V(a.HyperSessionID.idx), 0xFFFF);
  EXPECT_EQ(V(a.LegID.hash), 0);
  EXPECT_EQ(V(a.DeviceID.idx), 0xFFFF);
  TCC_CallerAuth au;
  std::memset(static_cast<void*>(&au), 0x5C, sizeof au);
  TCC_CallerAuth_Construct(&au);
  EXPECT_EQ(V(au.Caller._UserID.dbID), -1);
  EXPECT_EQ(V(au.Caller._ServiceID.dbID), -1);
  EXPECT_EQ(V(au.Caller._AStatus), AUS_UNDEFINED);
  EXPECT_EQ(au.Code[0], 0);
  EXPECT_EQ(V(au.RecOpt), TRO_NOT_ASKED);
  TCC_VMCallInfo vm;
  std::memset(static_cast<void*>(&vm), 0x5C, sizeof vm);
  TCC_VMCallInfo_Construct(&vm);
  EXPECT_EQ(V(vm.MailBoxOwnerID._Type), OT_UNDEFINED);
  EXPECT_EQ(V(vm.AccessingUserID.dbID), -1);
}

TEST(CallControlIdentities, FullCodeIsSentWithItsFirst31Characters) {
  TCC_CallerAuth au;
  TCC_CallerAuth_Construct(&au);
  std::memset(au.Code, 'c', sizeof au.Code);
  Bytes w = encode(&au, xdr_TCC_CallerAuth);
  // Two unset id pairs of 0 and -1 and a status of 0 come before the code. Its 31 characters are
  // padded to 32 bytes, and the last word is the recording option, 0 for not asked.
  Bytes want = words({0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0});
  Bytes t = text_words(31, 'c');
  want.insert(want.end(), t.begin(), t.end());
  Bytes rec = words({0});
  want.insert(want.end(), rec.begin(), rec.end());
  EXPECT_EQ(w, want);
}

// ---- voice-mail simple server

TEST(VmSimpleServer, UpdateBodyEncodingsAndUnionError) {
  vm_simple_server_update_body b{};
  b.type_ = vmssut_delete;
  EXPECT_EQ(encode(&b, xdr_vm_simple_server_update_body), words({1}));
  b.type_ = vmssut_change_type;
  b.change_type_ = {5, 6};
  EXPECT_EQ(encode(&b, xdr_vm_simple_server_update_body), words({2, 5, 6}));
  b.type_ = static_cast<vm_simple_server_update_type>(3);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&b, xdr_vm_simple_server_update_body); }, &where), "invalid_union");
  EXPECT_EQ(where, "vm_simple_server_update_body");
}

TEST(VmSimpleServer, UsageEntryWithErrorIsTheOwnerThenZero) {
  vm_simple_server_usage_info_entry e;
  std::memset(static_cast<void*>(&e), 0x5C, sizeof e);
  vm_simple_server_usage_info_entry_Construct(&e);
  EXPECT_EQ(V(e.body_.res_), vmssuir_error);
  EXPECT_EQ(V(e.owner_._Type), OT_UNDEFINED);
  // The first zero is the undefined owner type, which has no value after it, and the second is the
  // error result, which has none either. With a user as owner the entry grows to 1, 1, 2, 0.
  EXPECT_EQ(encode(&e, xdr_vm_simple_server_usage_info_entry), words({0, 0}));
  e.owner_._Type = OT_USER;
  e.owner_.User._ID = {1, 2};
  EXPECT_EQ(encode(&e, xdr_vm_simple_server_usage_info_entry), words({1, 1, 2, 0}));
}

TEST(VmSimpleServer, ReleaseAfterADecodeStoppedAtAnUnlistedArmLeaksNothing) {
  // Two entries; the second's body has result 5. Decoding fails there, freeing fails there
  // too, and (checked by the leak sanitizer) the element block is released all the same.
  vm_simple_server_usage_info_response r;
  vm_simple_server_usage_info_response_Construct(&r);
  // Count 2; the first entry is owner 1, 1, 2 with result 1 and the eight words 1 to 8; the second
  // is owner 0 with result 5, which is not listed. The first entry has to be complete so that the
  // failure happens when the block is already in use.
  Bytes w = words({2, 1, 1, 2, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 5});
  std::string where;
  EXPECT_EQ(xdr_error([&] { decode(w, &r, xdr_vm_simple_server_usage_info_response); }, &where),
            "invalid_union");
  EXPECT_EQ(where, "vm_simple_server_usage_info_entry_body");
  EXPECT_EQ(xdr_error([&] { XDR_Free(&r, xdr_vm_simple_server_usage_info_response); }, &where),
            "invalid_union");
  // Although XDR_Free raised an error, the pointer is already null, so a second release cannot
  // free the block twice.
  EXPECT_EQ(V(r.infos_.val), nullptr);
}

TEST(SessionView, LargeArrayDecodeStoppedAtAnUnlistedArmLeaksNothing) {
  // Session updates are large elements, decoded into a block that grows as they arrive; the
  // second one has operation 7. The leak sanitizer checks that the block is released.
  using namespace IPC_CdrSessionView;
  SvSessionUpdate u{};
  u.operation = SV_OP_NEW;
  // Type 0 and a count of 100, although only one valid element follows; the large count is what
  // makes the decoder hold a block for many elements when it stops.
  Bytes w = words({0, 100});
  Bytes first = encode(&u, xdr_SvSessionUpdate);
  w.insert(w.end(), first.begin(), first.end());
  Bytes bad = words({7, 0, 0, 0});
  w.insert(w.end(), bad.begin(), bad.end());
  // Zeros for the remaining elements keep input available beyond the failing one, so the error
  // comes from operation 7 and not from data running out.
  w.resize(w.size() + 100 * 4, 0);
  SvNotification n;
  SvNotification_Construct(&n);
  std::string where;
  EXPECT_EQ(xdr_error([&] { decode(w, &n, xdr_SvNotification); }, &where), "invalid_union");
  EXPECT_EQ(where, "SvSessionUpdate");
  // Unlike XDR_Free, this Free is called without expecting an error, so it must accept whatever
  // state the stopped decode left behind.
  SvNotification_Free(&n);
}

TEST(VmSimpleServer, ConstructorsAndFrees) {
  vm_simple_server_update u;
  std::memset(static_cast<void*>(&u), 0x5C, sizeof u);
  vm_simple_server_update_Construct(&u);
  EXPECT_EQ(V(u.owner_._Type), OT_UNDEFINED);
  EXPECT_EQ(V(u.mail_ids_.len), 0u);
  // The body's type is left unset by the constructor, so the caller has to choose it before
  // encoding, even though the owner and the id list are ready for use.
  EXPECT_EQ(static_cast<std::uint32_t>(V(u.body_.type_)), 0x5C5C5C5Cu);
  vm_simple_server_message_info m;
  std::memset(static_cast<void*>(&m), 0x5C, sizeof m);
  vm_simple_server_message_info_Construct(&m);
  EXPECT_EQ(V(m.type_._mask), 0u);
  EXPECT_EQ(V(m.id_), 0x5C5C5C5C);
  // The one-byte mask comes first and the packed id follows at once, at offset 1, so the id is
  // unaligned and must not be bound to an ordinary reference.
  EXPECT_EQ(offsetof(vm_simple_server_message_info, id_), 1u);
  m.from_name_ = XRPC_Strdup("caller");
  vm_simple_server_message_info_Free(&m);
  EXPECT_EQ(V(m.from_name_), nullptr);
  vm_simple_server_reset r;
  std::memset(static_cast<void*>(&r), 0x5C, sizeof r);
  vm_simple_server_reset_Free(&r);  // looks at nothing, even with an unlisted owner type
  EXPECT_EQ(V(r.type_), 0x5C5C5C5C);
}

// ---- attached-data store

TEST(AttachedData, ValueGoldenEncodings) {
  t_ads_value v;
  t_ads_value_Construct(&v);
  EXPECT_EQ(V(v._Type), ADT_UNDEF);
  EXPECT_EQ(encode(&v, xdr_t_ads_value), words({0}));
  v._Type = ADT_BOOL;
  v._bool = true;
  EXPECT_EQ(encode(&v, xdr_t_ads_value), words({1, 1}));
  v._Type = ADT_HYPER;
  v._hyper = 0x0000000100000002LL;
  // A 64-bit value travels as two words with the high half first, so 0x0000000100000002 becomes 1,
  // 2.
  EXPECT_EQ(encode(&v, xdr_t_ads_value), words({5, 1, 2}));
  unsigned char five[5] = {'a', 'b', 'c', 'd', 'e'};
  v._Type = ADT_BIN;
  v._bin.len = 5;
  // The array is borrowed from the stack, so v must not be passed to a Free function while its
  // type is ADT_BIN.
  v._bin.val = five;
  EXPECT_EQ(encode(&v, xdr_t_ads_value), words({7, 5, 0x61626364, 0x65000000}));
}

TEST(AttachedData, UnlistedTypeAndArmsThatOwnNothing) {
  t_ads_value v;
  t_ads_value_Construct(&v);
  v._Type = static_cast<eAdsDataType>(8);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&v, xdr_t_ads_value); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_ads_value");
  EXPECT_EQ(xdr_error([&] { XDR_Free(&v, xdr_t_ads_value); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_ads_value");
  t_ads_value d;
  t_ads_value_Construct(&d);
  EXPECT_EQ(xdr_error([&] { decode(words({8, 0}), &d, xdr_t_ads_value); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_ads_value");
  // A long whose storage looks like a pointer is not freed.
  v._Type = ADT_LONG;
  std::memset(&v._bin, 0x7F, sizeof v._bin);
  t_ads_value_Free(&v);
  // The generated Free looks at the type before touching the storage, and it leaves the type in
  // place afterwards.
  EXPECT_EQ(V(v._Type), ADT_LONG);
}

TEST(AttachedData, KeyLimitAndConstructedDefaults) {
  std::string k1024 = repeat(1024), k1025 = repeat(1025);
  t_ads_key k;
  t_ads_key_Construct(&k);
  k.body = k1024.data();
  EXPECT_EQ(encode(&k, xdr_t_ads_key).size(), 4u + 1024);
  k.body = k1025.data();
  EXPECT_EQ(xdr_error([&] { encode(&k, xdr_t_ads_key); }), "invalid_size");
  t_ads_ret r;
  std::memset(static_cast<void*>(&r), 0x3C, sizeof r);
  t_ads_ret_Construct(&r);
  EXPECT_STREQ(__E2S_e_ads_ret_code(r.code), "ADS_RES_UNKNOWN");
  EXPECT_EQ(V(r.description), nullptr);
  TCC_Header h;
  std::memset(static_cast<void*>(&h), 0x3C, sizeof h);
  TCC_Header_Construct(&h);
  EXPECT_EQ(V(h.DLHandle.h.hDL), 0xFFFFFFFFu);
  // The nested handles and addresses get their own constructed values, so a constructed header
  // holds the same unset markers, -1 and 0xFFFF, as the separate address records tested above.
  EXPECT_EQ(V(h.DLHandle.h.node.member_), 0);
  EXPECT_EQ(V(h.StackAddr.Node), -1);
  EXPECT_EQ(V(h.CcAddr.LegID.idx), 0xFFFF);
}

}  // namespace
