// Records of the Settings and SPMDb modules on the wire: golden encodings, fixed vectors, the
// union errors, enumerator texts, what _Free visits; and the application of a list of row changes
// to a stored table of rows as velmsim's store does it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ConfigRecordSupport.h"
#include "ConfigTestSupport.h"
#include "VelmConfigUnits.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"

using config_test::decode;
using config_test::encode;
using config_test::text;
using config_test::union_error;
using config_test::words;
using config_test::zeroed;

namespace {

// Registered through the static env below, so googletest runs SetUp once before the first test and
// TearDown once after the last. The framework takes ownership of the object, which is why it is
// created with new and never deleted here.
class Base_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Base_Environment);

// Builds the runs of identical words in the expected encodings. A count of zero gives an empty
// string; repeat(words({0}), 25) gives 25 zero words, that is 100 bytes.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Marks a field as carried and stores its value in one step, since a value whose flag stays
// sau_Same is not written. The value is plainly assigned, so text fields are not set this way:
// they need storage from XRPC_Strdup when the record is later freed.
template <class W, class V>
void set(W& w, V v) {
  w.NewState = sau_Changed;
  w.val_ = v;
}

}  // namespace

// ---------------------------------------------------------------- Settings

TEST(SettingsRecords, RecordWithNothingChangedIsOneZeroWordPerField) {
  // This type has no wrapper flag of its own, so the encoding starts directly with the first
  // field. The 27 words are therefore one flag for each of 27 fields. If the encoder looked inside
  // the unsent velmwren wrapper, the flag set there would add words and the comparison would fail.
  Settings_TSIPSettings s;
  Settings_TSIPSettings_Construct(&s);
  s.velmwren.val_.DeviceRegTime.NewState = sau_Changed;  // inside a wrapper that is not sent
  EXPECT_EQ(encode(xdr_Settings_TSIPSettings, &s), repeat(words({0}), 27));
  Settings_TSIPSettings_Free(&s);
}

// Uses the variables at both ends of the range, 0 and 24, so that a shift in the numbering or a
// misread length of the first one shows up in the second.
TEST(SettingsRecords, UpdateListOfFirstAndLastVariable) {
  Settings_Update_Arg a[2];
  Settings_Update_Arg_Construct(&a[0]);
  Settings_Update_Arg_Construct(&a[1]);
  a[0].varID = inst_Settings_sip;
  a[0].sip_val.NewState = sau_Changed;
  set(a[0].sip_val.val_.UDP_Port, 5070);
  a[1].varID = inst_Settings_cluster;
  a[1].cluster_val.NewState = sau_Changed;
  X_Settings_TClusterWhiteList_members& m = a[1].cluster_val.val_.members;
  m.NewState = sau_Changed;
  // Gives each element a different address, 0x0A000001 to 0x0A000005, so that swapped or repeated
  // elements cannot pass unnoticed.
  for (std::uint32_t i = 0; i < 5; ++i) set(m.static_array_wrapper.static_array[i], 0x0A000001u + i);
  Settings_Update_ArgList l;
  Settings_Update_ArgList_Construct(&l);
  l.list.len = 2;
  // The list borrows the array on the stack, so l must not go to Settings_Update_ArgList_Free.
  // Only the decoded copy further down is freed.
  l.list.val = a;
  // Variable 0, its wrapper flag 1, an unsent first field, then UDP_Port as flag 1 and value 5070.
  // The 25 zeros are the rest of the 27 fields: 1 + 1 + 25.
  const std::string sip = words({0, 1, 0, 1, 5070}) + repeat(words({0}), 25);
  // The fixed vector: its flag, then exactly 5 values, no count word.
  const std::string cluster = words({24, 1, 1, 1, 0x0A000001, 1, 0x0A000002, 1, 0x0A000003, 1,
                                     0x0A000004, 1, 0x0A000005});
  // The leading 2 is the number of variables. The closing 0 belongs to the list record itself and
  // follows the last variable.
  EXPECT_EQ(encode(xdr_Settings_Update_ArgList, &l), words({2}) + sip + cluster + words({0}));

  Settings_Update_ArgList back;
  Settings_Update_ArgList_Construct(&back);
  decode(xdr_Settings_Update_ArgList, encode(xdr_Settings_Update_ArgList, &l), &back);
  ASSERT_EQ(+back.list.len, 2u);
  // Checks the very last value of the last variable: it comes out right only if the decoder
  // consumed exactly the right number of words for everything before it.
  EXPECT_EQ(+back.list.val[1].cluster_val.val_.members.static_array_wrapper.static_array[4].val_, 0x0A000005u);
  Settings_Update_ArgList_Free(&back);

  // A variable that is named but not changed still takes two words: its number, 22, and a zero
  // flag with nothing behind it.
  Settings_Update_Arg web;
  Settings_Update_Arg_Construct(&web);
  web.varID = inst_Settings_web;
  EXPECT_EQ(encode(xdr_Settings_Update_Arg, &web), words({22, 0}));
}

TEST(SettingsRecords, FixedVectorsCarryEveryElementWithoutCount) {
  X_Settings_TSyslogGUISettings g;
  X_Settings_TSyslogGUISettings_Construct(&g);
  g.NewState = sau_Changed;
  g.val_.ForegroundColors.NewState = sau_Changed;
  set(g.val_.ForegroundColors.static_array_wrapper.static_array[7], 0x808080);
  // Read from the left: the record's flag, one unsent field, the vector's flag, seven zero flags
  // for elements 0 to 6, then element 7 as flag 1 and 0x808080. The four zeros after it are flags
  // of what follows that element. No count stands between the vector's flag and its first element.
  const std::string wire = words({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x808080, 0, 0, 0, 0});
  EXPECT_EQ(encode(xdr_X_Settings_TSyslogGUISettings, &g), wire);
  X_Settings_TSyslogGUISettings back;
  X_Settings_TSyslogGUISettings_Construct(&back);
  back.val_.MinSeverity.val_ = 3;  // not carried: stays
  decode(xdr_X_Settings_TSyslogGUISettings, wire, &back);
  EXPECT_EQ(+back.val_.ForegroundColors.static_array_wrapper.static_array[7].val_, 0x808080);
  EXPECT_EQ(+back.val_.MinSeverity.val_, 3);
  X_Settings_TSyslogGUISettings_Free(&back);

  // Seven archive objects, the reserved one included.
  X_Settings_TArchiveSettings_objects o;
  X_Settings_TArchiveSettings_objects_Construct(&o);
  o.NewState = sau_Changed;
  // Each element is constructed on its own so that its flag and fields have defined values before
  // the encoder reads them. Element 1 is then filled by hand.
  for (auto& e : o.static_array_wrapper.static_array) X_Settings_TArchiveObject_Construct(&e);
  o.static_array_wrapper.static_array[1].NewState = sau_Changed;
  set(o.static_array_wrapper.static_array[1].val_.limit, 9);
  // The expected words need both of these fields unsent, so their flags are set explicitly and the
  // result does not rest on what the constructor chose.
  o.static_array_wrapper.static_array[1].val_.enabled.NewState = sau_Same;
  o.static_array_wrapper.static_array[1].val_.err_action.NewState = sau_Same;
  // The vector's flag, element 0 unsent, element 1 with its flag and three fields (0, then 1 and 9
  // for limit, then 0), and five zeros for elements 2 to 6: seven elements in all.
  EXPECT_EQ(encode(xdr_X_Settings_TArchiveSettings_objects, &o), words({1, 0, 1, 0, 1, 9, 0, 0, 0, 0, 0, 0}));
}

TEST(SettingsRecords, BothProxiesCodedAlike) {
  X_Settings_TProxyConfig p;
  X_Settings_TProxyConfig_Construct(&p);
  p.NewState = sau_Changed;
  // A reference into p, not a copy: the fields set through it are the ones encoded below, and
  // after the free it shows what became of the address pointer.
  Settings_TProxySettings& ui = p.val_.ui_proxy.val_;
  p.val_.ui_proxy.NewState = sau_Changed;
  set(ui.enabled, true);
  set(ui.protocol, xSOCKS5);
  ui.address.NewState = sau_Changed;
  // Must be allocator storage, because X_Settings_TProxyConfig_Free releases it and resets the
  // pointer to null.
  ui.address.val_ = XRPC_Strdup("proxy");
  set(ui.port, 1080);
  set(ui.auth_enabled, false);
  // Encodes the inner record, so no word for p's own flag appears. Three unsent fields come first,
  // then ui_proxy with flag 1, enabled as 1 1, protocol as 1 2, the address flag and text, port as
  // 1 1080 and auth_enabled as 1 0. A value of false is thus still sent, unlike the last two
  // fields, which are only zero flags.
  EXPECT_EQ(encode(xdr_Settings_TProxyConfig, &p.val_),
            words({0, 0, 0, 1, 1, 1, 1, 2, 1}) + text("proxy") + words({1, 1080, 1, 0, 0, 0}));
  X_Settings_TProxyConfig_Free(&p);
  EXPECT_EQ(+ui.address.val_, nullptr);
}

TEST(SettingsRecords, ArraysBeyondTheirMaximumTravel) {
  X_Settings_TVelmWrenSIPSettings_proxy_gates g;
  X_Settings_TVelmWrenSIPSettings_proxy_gates_Construct(&g);
  g.NewState = sau_Changed;
  g.dynamic_array.len = 9;
  // Comes from XRPC_Alloc because the record is passed to _Free at the end, which releases the
  // array along with it.
  g.dynamic_array.val = static_cast<X_Settings_TSIPproxyGate*>(XRPC_Alloc(9 * sizeof(X_Settings_TSIPproxyGate)));
  // Zeroing sets the flag of every element to sau_Same, so the eight elements not filled below
  // encode as one zero word each instead of reading raw memory.
  std::memset(static_cast<void*>(g.dynamic_array.val), 0, 9 * sizeof(X_Settings_TSIPproxyGate));
  g.dynamic_array.val[0].NewState = sau_Changed;
  set(g.dynamic_array.val[0].val_.firstIP, 0x0A000000u);
  set(g.dynamic_array.val[0].val_.lastIP, 0x0A0000FFu);
  const std::string wire = encode(xdr_X_Settings_TVelmWrenSIPSettings_proxy_gates, &g);
  // A dynamic array does carry its count: the flag 1, then 9, then element 0 with its flag and two
  // flagged addresses, then eight zero flags.
  EXPECT_EQ(wire, words({1, 9, 1, 1, 0x0A000000, 1, 0x0A0000FF}) + repeat(words({0}), 8));
  X_Settings_TVelmWrenSIPSettings_proxy_gates back;
  X_Settings_TVelmWrenSIPSettings_proxy_gates_Construct(&back);
  decode(xdr_X_Settings_TVelmWrenSIPSettings_proxy_gates, wire, &back);
  EXPECT_EQ(+back.dynamic_array.len, 9u);
  X_Settings_TVelmWrenSIPSettings_proxy_gates_Free(&back);
  X_Settings_TVelmWrenSIPSettings_proxy_gates_Free(&g);
}

TEST(SettingsRecords, UnionErrorsNameTheType) {
  // Valid variables run from 0 to 24, so 25 and -1 lie just outside either end. On the wire -1 is
  // the word 0xFFFFFFFF. The helper receives the bad value both as a record and as words, and the
  // expected text has the type name twice.
  for (std::int32_t v : {25, -1}) {
    Settings_Update_Arg a;
    Settings_Update_Arg_Construct(&a);
    a.varID = static_cast<Settings_Instances>(v);
    EXPECT_EQ(union_error(xdr_Settings_Update_Arg, &a, words({std::uint32_t(v), 0})),
              "Settings_Update_Arg|Settings_Update_Arg");
  }
  X_Settings_TCallParkRange r;
  X_Settings_TCallParkRange_Construct(&r);
  set(r, xcprFlexible);
  // The valid encoding comes first, flag 1 and value 4, so that the refusal below can only be due
  // to the flag.
  EXPECT_EQ(encode(xdr_X_Settings_TCallParkRange, &r), words({1, 4}));
  // Flags other than 0 (sau_Same) and 1 (sau_Changed) are refused. The value after the flag is
  // left valid here, so it cannot be the cause.
  r.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(union_error(xdr_X_Settings_TCallParkRange, &r, words({2, 4})),
            "X_Settings_TCallParkRange|X_Settings_TCallParkRange");
  // The same rule for a wrapper around a structure, and below for one around a fixed vector. The
  // flag is the only word supplied, so the error must be raised before any content is read.
  X_Settings_TLDAPClientConnect c;
  X_Settings_TLDAPClientConnect_Construct(&c);
  c.NewState = static_cast<StateAfterUpdate>(5);
  EXPECT_EQ(union_error(xdr_X_Settings_TLDAPClientConnect, &c, words({5})),
            "X_Settings_TLDAPClientConnect|X_Settings_TLDAPClientConnect");
  X_Settings_TClusterWhiteList_members m;
  X_Settings_TClusterWhiteList_members_Construct(&m);
  m.NewState = static_cast<StateAfterUpdate>(3);
  EXPECT_EQ(union_error(xdr_X_Settings_TClusterWhiteList_members, &m, words({3})),
            "X_Settings_TClusterWhiteList_members|X_Settings_TClusterWhiteList_members");
}

// Texts under an unchanged wrapper are not the record's: _Free leaves them (a visit would free
// storage that is not the allocator's, which the sanitizer reports).
TEST(SettingsRecords, FreeVisitsOnlyChangedValues) {
  static char not_owned[] = "kept";
  X_Settings_TTFTPSetup t;
  X_Settings_TTFTPSetup_Construct(&t);
  t.NewState = sau_Changed;
  // Only the inner flag is set; external_ftp itself stays unsent. The outer flag decides, so _Free
  // must not reach the login even though it is marked as changed.
  t.val_.external_ftp.val_.login.NewState = sau_Changed;
  t.val_.external_ftp.val_.login.val_ = not_owned;
  X_Settings_TTFTPSetup_Free(&t);
  EXPECT_EQ(+t.val_.external_ftp.val_.login.val_, not_owned);

  // Here the two cases are neighbours in one changed record: the unsent login keeps its foreign
  // pointer, while the sent password is released and its pointer becomes null. The password
  // therefore has to come from XRPC_Strdup.
  X_Settings_TMSExchangeSettings x;
  X_Settings_TMSExchangeSettings_Construct(&x);
  x.NewState = sau_Changed;
  x.val_.login.val_ = not_owned;  // flag 0
  x.val_.password.NewState = sau_Changed;
  x.val_.password.val_ = XRPC_Strdup("secret");
  X_Settings_TMSExchangeSettings_Free(&x);
  EXPECT_EQ(+x.val_.login.val_, not_owned);
  EXPECT_EQ(+x.val_.password.val_, nullptr);
}

// ---------------------------------------------------------------- SPMDb

TEST(SpmDbRecords, EnumeratorTexts) {
  // The number in an enumerator's name is not always its value: xfwippi47 has the value 48, and 47
  // itself is unknown. The lookup must go by value, and a number without a name gives a text with
  // the type's name instead of failing.
  EXPECT_STREQ(__E2S_SPMDb_TFwIPProtocolId(static_cast<SPMDb_TFwIPProtocolId>(48)), "xfwippi47");
  EXPECT_STREQ(__E2S_SPMDb_TFwIPProtocolId(static_cast<SPMDb_TFwIPProtocolId>(47)), "<Unknown:SPMDb_TFwIPProtocolId>");
  EXPECT_STREQ(__E2S_SPMDb_TFwIPProtocolId(xfwippi89), "xfwippi89");
  EXPECT_STREQ(__E2S_SPMDb_TSPMModeId(static_cast<SPMDb_TSPMModeId>(2)), "<Unknown:SPMDb_TSPMModeId>");
  EXPECT_STREQ(__E2S_SPMDb_TIntrusionClass(static_cast<SPMDb_TIntrusionClass>(-1)), "<Unknown:SPMDb_TIntrusionClass>");
  // 25 is the highest variable number and 26 the first one past it, the same limits that the
  // update argument tests check.
  EXPECT_STREQ(__E2S_SPMDb_Instances(static_cast<SPMDb_Instances>(25)), "inst_SPMDb_TIntrusion_changes_");
  EXPECT_STREQ(__E2S_SPMDb_Instances(static_cast<SPMDb_Instances>(26)), "<Unknown:SPMDb_Instances>");
  EXPECT_STREQ(__E2S_SPMDb_TSPMTableId(xspmtiIntrusion), "xspmtiIntrusion");
  EXPECT_STREQ(__E2S_Webchat_Instances(static_cast<Webchat_Instances>(0)), "inst_Webchat_Sys");
  EXPECT_STREQ(__E2S_Webchat_Instances(static_cast<Webchat_Instances>(1)), "<Unknown:Webchat_Instances>");
}

TEST(SpmDbRecords, StructureVariables) {
  X_SPMDb_TSPMConfig c;
  X_SPMDb_TSPMConfig_Construct(&c);
  c.NewState = sau_Changed;
  // The four fields are constructed one by one so that each flag is known to be unsent. The
  // encoding is then the record's flag and four zeros.
  for (X_boolUnion* b : {&c.val_.SPMEnabled, &c.val_.BridgingMode, &c.val_.FirewallEnabled}) X_boolUnion_Construct(b);
  X_SPMDb_TSPMModeId_Construct(&c.val_.SPMModeId);
  EXPECT_EQ(encode(xdr_X_SPMDb_TSPMConfig, &c), words({1, 0, 0, 0, 0}));

  X_SPMDb_TFwServicesFileInfo f = zeroed<X_SPMDb_TFwServicesFileInfo>();
  f.NewState = sau_Changed;
  f.val_.Descriptor.NewState = sau_Changed;
  set(f.val_.Descriptor.val_.Version, 7);
  EXPECT_EQ(encode(xdr_X_SPMDb_TFwServicesFileInfo, &f), words({1, 1, 1, 7}));

  // The module's wrapper refuses flag 2; a common field takes it as "not carried".
  X_SPMDb_TSPMDbInfoEx d = zeroed<X_SPMDb_TSPMDbInfoEx>();
  d.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(union_error(xdr_X_SPMDb_TSPMDbInfoEx, &d, words({2})), "X_SPMDb_TSPMDbInfoEx|X_SPMDb_TSPMDbInfoEx");
  X_SPMDb_TSPMDbInfoEx back = zeroed<X_SPMDb_TSPMDbInfoEx>();
  // DbVersion is 1 3, the next field is unsent, the one after has flag 2, and StatisticsResetDate
  // is 1 99. Flag 2 must consume no value word: otherwise the following 1 would be taken as its
  // value and 99 would be read as a flag.
  decode(xdr_X_SPMDb_TSPMDbInfoEx, words({1, 1, 3, 0, 2, 1, 99}), &back);
  EXPECT_EQ(+back.val_.DbVersion.val_, 3);
  EXPECT_EQ(+back.val_.StatisticsResetDate.val_, 99);

  // Detection configuration fully changed: 26 words.
  X_SPMDb_TIDSConfig ids = zeroed<X_SPMDb_TIDSConfig>();
  ids.NewState = sau_Changed;
  set(ids.val_.IDSMode, xidsmEnabled);
  ids.val_.IntrusionMode.NewState = sau_Changed;
  for (auto& m : ids.val_.IntrusionMode.static_array_wrapper.static_array) {
    m.NewState = sau_Changed;
    set(m.val_.Action, xiaDeny);
    set(m.val_.Log, xilEnabled);
  }
  ids.val_.PortScanMode.NewState = sau_Changed;
  set(ids.val_.PortScanMode.val_.Action, xiaPermit);
  set(ids.val_.PortScanMode.val_.Log, xilDisabled);
  set(ids.val_.StatRecId, 4);
  // One mode is five words: its flag, Action as 1 0 (xiaDeny) and Log as 1 1 (xilEnabled).
  // PortScanMode gets the opposite values, 1 1 and 1 0, so an exchange of the two fields would
  // show.
  const std::string mode = words({1, 1, 0, 1, 1});
  // The sum is 1 for the record, 2 for IDSMode, 1 for the vector's flag, 3 x 5 for its modes, 5
  // for PortScanMode and 2 for StatRecId, which makes 26.
  EXPECT_EQ(encode(xdr_X_SPMDb_TIDSConfig, &ids),
            words({1, 1, 1, 1}) + repeat(mode, 3) + words({1, 1, 1, 1, 0, 1, 4}));
}

TEST(SpmDbRecords, StatisticsRowAndEmptyTable) {
  SPMDb_TStatistics_changes_ l;
  SPMDb_TStatistics_changes__Construct(&l);
  // A table has no flag, only a row count, so an empty one is a single zero word.
  EXPECT_EQ(encode(xdr_SPMDb_TStatistics_changes_, &l), words({0}));
  SPMDb_TStatistics r = zeroed<SPMDb_TStatistics>();
  set(r.RecId__, DB_ID{5, 6});
  set(r.RecId, 2);
  r.Stat.NewState = sau_Changed;
  set(r.Stat.val_.ModifiedDate, 100);
  r.Stat.val_.Counters.NewState = sau_Changed;
  for (auto& c : r.Stat.val_.Counters.static_array_wrapper.static_array) {
    c.NewState = sau_Changed;
    set(c.val_.Count, 1);
    c.val_.Traffic.NewState = sau_Changed;
    set(c.val_.Traffic.val_.Packets, 2);
    set(c.val_.Traffic.val_.Bytes, 3);
  }
  r._ctrl_.operation = xInsertRecord;
  l.chlist.len = 1;
  // The row lives on the stack and is only lent to the list, so l is never freed.
  l.chlist.val = &r;
  const std::string counters = words({1, 1, 1, 1, 1, 2, 1, 3});
  const std::string wire = words({1, 5, 6, 1, 2, 1, 1, 100, 1}) + repeat(counters, 7) + words({1});
  // Nine words up to the flag of Counters, seven counters of eight words and one word for the
  // operation: 9 + 56 + 1 = 66. The identity RecId__ takes two words after its flag, here 5 and 6.
  EXPECT_EQ(wire.size(), 4u * 66);
  EXPECT_EQ(encode(xdr_SPMDb_TStatistics_changes_, &l), words({1}) + wire);
  // With Stat unsent, everything inside it shrinks to one zero, although the values are still in
  // memory. The operation remains as the last word: it has no flag and is sent with every row.
  r.Stat.NewState = sau_Same;
  EXPECT_EQ(encode(xdr_SPMDb_TStatistics, &r), words({1, 5, 6, 1, 2, 0, 1}));
}

TEST(SpmDbRecords, RowListsAndServices) {
  X_SPMDb_TRecListEx l = zeroed<X_SPMDb_TRecListEx>();
  l.NewState = sau_Changed;
  l.val_.Items.NewState = sau_Changed;
  // The elements start uninitialised, so the loop has to set every flag and value that is encoded.
  // They stay on the stack, and the list pointing to them must not be freed.
  X_SPMDb_TRecListExItem items[2];
  for (int i = 0; i < 2; ++i) {
    items[i].NewState = sau_Changed;
    set(items[i].val_.RecId, i == 0 ? 4 : 9);
  }
  l.val_.Items.dynamic_array.len = 2;
  l.val_.Items.dynamic_array.val = items;
  // Flag of the record, flag of Items and the count 2, then three words per item: its own flag,
  // the flag of RecId and the number, 4 or 9.
  EXPECT_EQ(encode(xdr_X_SPMDb_TRecListEx, &l), words({1, 1, 2, 1, 1, 4, 1, 1, 9}));
  l.val_.Items.NewState = sau_Same;  // whatever the array holds
  EXPECT_EQ(encode(xdr_X_SPMDb_TRecListEx, &l), words({1, 0}));

  SPMDb_TFwService s;
  SPMDb_TFwService_Construct(&s);
  set(s.RecId__, DB_ID{1, 2});
  set(s.RecId, 3);
  set(s.Mode, xfwmmPositive);
  s.Name.NewState = sau_Changed;
  s.Name.val_ = XRPC_Strdup("SSH");
  s.Protocol.NewState = sau_Changed;
  set(s.Protocol.val_.Mode, xfwmmPositive);
  set(s.Protocol.val_.Protocol, static_cast<unsigned char>(6));
  s.Ports.NewState = sau_Changed;
  // Taken from XRPC_Alloc since s is freed as a whole below. The memory is raw, so the flag and
  // all three fields are set before the record is encoded.
  X_SPMDb_TFwIPPort* p = static_cast<X_SPMDb_TFwIPPort*>(XRPC_Alloc(sizeof(X_SPMDb_TFwIPPort)));
  p->NewState = sau_Changed;
  set(p->val_.Mode, xfwmmPositive);
  set(p->val_.Low, static_cast<unsigned short>(22));
  set(p->val_.High, static_cast<unsigned short>(22));
  s.Ports.val_.Items.NewState = sau_Changed;
  s.Ports.val_.Items.dynamic_array.len = 1;
  s.Ports.val_.Items.dynamic_array.val = p;
  s._ctrl_.operation = xUpdateRecord;
  // Identity 1 1 2, RecId 1 3, Mode 1 1, then the flagged name. The second part holds Protocol (1,
  // 1 1, 1 6), the flags of Ports and Items, the count 1, the port's flag, its Mode 1 1, Low and
  // High as 1 22 each, and the operation 2. The char and short values fill a whole word like the
  // others.
  const std::string wire = words({1, 1, 2, 1, 3, 1, 1, 1}) + text("SSH") +
                           words({1, 1, 1, 1, 6, 1, 1, 1, 1, 1, 1, 1, 22, 1, 22, 2});
  EXPECT_EQ(encode(xdr_SPMDb_TFwService, &s), wire);
  SPMDb_TFwService back;
  SPMDb_TFwService_Construct(&back);
  decode(xdr_SPMDb_TFwService, wire, &back);
  // Encoding the decoded copy again compares all carried fields at once, nested port list
  // included.
  EXPECT_EQ(encode(xdr_SPMDb_TFwService, &back), wire);
  EXPECT_EQ(+back._ctrl_.operation, xUpdateRecord);
  // The decoded copy holds storage of its own, so both records are freed. The checks below confirm
  // that the free also resets the name and array pointers to null.
  SPMDb_TFwService_Free(&back);
  SPMDb_TFwService_Free(&s);
  EXPECT_EQ(+s.Name.val_, nullptr);
  EXPECT_EQ(+s.Ports.val_.Items.dynamic_array.val, nullptr);
}

TEST(SpmDbRecords, FixedArraysOfMatchesAndRulePaths) {
  X_SPMDb_TFwIPExtState st = zeroed<X_SPMDb_TFwIPExtState>();
  st.NewState = sau_Changed;
  // A fixed array that is not sent costs one zero word, whatever its length; once sent, each takes
  // its flag plus eight flagged values.
  EXPECT_EQ(encode(xdr_X_SPMDb_TFwIPExtState, &st), words({1, 0, 0}));
  st.val_.Mode.NewState = sau_Changed;
  st.val_.State.NewState = sau_Changed;
  for (int i = 0; i < 8; ++i) {
    set(st.val_.Mode.static_array_wrapper.static_array[i], xfwmmPositive);
    set(st.val_.State.static_array_wrapper.static_array[i], xfwscEstablished);
  }
  EXPECT_EQ(encode(xdr_X_SPMDb_TFwIPExtState, &st),
            words({1, 1}) + repeat(words({1, 1}), 8) + words({1}) + repeat(words({1, 1}), 8));

  X_SPMDb_TFwRulePath_Entities e = zeroed<X_SPMDb_TFwRulePath_Entities>();
  e.NewState = sau_Changed;
  e.static_array_wrapper.static_array[1].NewState = sau_Changed;
  set(e.static_array_wrapper.static_array[1].val_.ObjId, xspmoiNode);
  EXPECT_EQ(encode(xdr_X_SPMDb_TFwRulePath_Entities, &e), words({1, 0, 1, 1, 2, 0}));
  // The error names the type of the element, not of the array around it. The words end at the bad
  // flag because decoding must stop there.
  e.static_array_wrapper.static_array[0].NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(union_error(xdr_X_SPMDb_TFwRulePath_Entities, &e, words({1, 2})),
            "X_SPMDb_TSPMObjRef|X_SPMDb_TSPMObjRef");

  // A node whose tree is changed but whose child and sibling links are not.
  SPMDb_TNode n = zeroed<SPMDb_TNode>();
  n.Tree.NewState = sau_Changed;
  set(n.Tree.val_.ParentRecId, 4);
  // Two unsent fields, then Tree with flag 1 and ParentRecId as 1 4. The remaining zeros are flags
  // of unsent fields, and the closing one is the row's operation, zero because the row was zeroed.
  EXPECT_EQ(encode(xdr_SPMDb_TNode, &n), words({0, 0, 1, 1, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(SpmDbRecords, UpdateArguments) {
  SPMDb_Update_Arg a;
  SPMDb_Update_Arg_Construct(&a);
  a.varID = inst_SPMDb_TFwRule_changes_;
  // The zero after the variable number means different things: for a table such as variable 9 it
  // is the row count, for a structure such as variable 24 it is the wrapper's flag.
  EXPECT_EQ(encode(xdr_SPMDb_Update_Arg, &a), words({9, 0}));
  a.varID = inst_SPMDb_IDSConfig;
  EXPECT_EQ(encode(xdr_SPMDb_Update_Arg, &a), words({24, 0}));
  // The table and structure variables share the numbers 0 to 25, so 26 and -1 are the nearest
  // values outside.
  for (std::int32_t v : {26, -1}) {
    a.varID = static_cast<SPMDb_Instances>(v);
    EXPECT_EQ(union_error(xdr_SPMDb_Update_Arg, &a, words({std::uint32_t(v), 0})),
              "SPMDb_Update_Arg|SPMDb_Update_Arg");
  }
  X_SPMDb_TIDSConfig_IntrusionMode m = zeroed<X_SPMDb_TIDSConfig_IntrusionMode>();
  m.NewState = sau_Changed;
  // The fault sits in the last of three elements: two unsent ones must be passed before the flag 7
  // is refused, and again the element's type is named.
  m.static_array_wrapper.static_array[2].NewState = static_cast<StateAfterUpdate>(7);
  EXPECT_EQ(union_error(xdr_X_SPMDb_TIDSConfig_IntrusionMode, &m, words({1, 0, 0, 7})),
            "X_SPMDb_TIntrusionMode|X_SPMDb_TIntrusionMode");

  // A list of a table change and a structure change, then the transaction.
  SPMDb_Update_Arg args[2];
  SPMDb_Update_Arg_Construct(&args[0]);
  SPMDb_Update_Arg_Construct(&args[1]);
  args[0].varID = inst_SPMDb_TNodeInfo_changes_;
  SPMDb_TNodeInfo row = zeroed<SPMDb_TNodeInfo>();
  row._ctrl_.operation = xClearTable;
  args[0].SPMDb_TNodeInfo_changes__val.chlist.len = 1;
  args[0].SPMDb_TNodeInfo_changes__val.chlist.val = &row;
  args[1].varID = inst_SPMDb_SPMConfig;
  SPMDb_Update_ArgList l;
  SPMDb_Update_ArgList_Construct(&l);
  l.list.len = 2;
  l.list.val = args;
  // Count 2; variable 16 with one row of three unsent fields and operation 4 (xClearTable);
  // variable 6 with flag 0; then the transaction word 0. A clearing row needs no field values.
  EXPECT_EQ(encode(xdr_SPMDb_Update_ArgList, &l), words({2, 16, 1, 0, 0, 0, 4, 6, 0, 0}));
}

// ---------------------------------------------------------------- rows applied to a table

namespace {

// A table of node names, built and compared through its encoding.
struct Names {
  // Owned by this object and released in the destructor, so a Names is handed on by reference, as
  // apply does; a copy would point to the same rows.
  SPMDb_TNodeInfo_changes_ list;
  Names() { SPMDb_TNodeInfo_changes__Construct(&list); }
  ~Names() { SPMDb_TNodeInfo_changes__Free(&list); }
  // Rows (RecId, name or null for "not carried", operation).
  void rows(std::initializer_list<std::tuple<int, const char*, KDBRecordOp>> rs) {
    // Releases the rows of an earlier call, which lets a test refill the same object. The refill
    // also drops identities given by key, so key has to be called after rows.
    SPMDb_TNodeInfo_changes__Free(&list);
    list.chlist.len = std::uint32_t(rs.size());
    list.chlist.val = static_cast<SPMDb_TNodeInfo*>(XRPC_Alloc(rs.size() * sizeof(SPMDb_TNodeInfo)));
    SPMDb_TNodeInfo* r = list.chlist.val;
    for (const auto& [id, name, op] : rs) {
      *r = zeroed<SPMDb_TNodeInfo>();
      // A negative id leaves RecId unsent, which is how a test builds a row without a number. Zero
      // is sent like any other number.
      if (id >= 0) set(r->RecId, id);
      if (name) {
        r->Name.NewState = sau_Changed;
        // Duplicated because _Free releases the name of each row, and the texts passed in are
        // literals.
        r->Name.val_ = XRPC_Strdup(name);
      }
      r->_ctrl_.operation = op;
      ++r;
    }
  }
  // The identity of row i.
  void key(std::uint32_t i, std::int32_t db) { set(list.chlist.val[i].RecId__, DB_ID{0, db}); }
  // Comparing encodings covers row order, identities, names and operations together, and ignores
  // whatever lies under an unsent flag.
  std::string wire() { return encode(xdr_SPMDb_TNodeInfo_changes_, &list); }
};

// Merges update into stored in place, guided by the table's type description. A refused list
// surfaces as an ESL_Exception, which the last test relies on.
void apply(Names& stored, Names& update) {
  sim_config_merge(&stored.list, &update.list, &xtd_SPMDb_TNodeInfo_changes_);
}

}  // namespace

TEST(SpmDbRows, OperationsApplyInListOrder) {
  // Only a table of row changes counts as a change list. A structure holding a fixed vector and a
  // Settings list of accounts do not, so they must not be merged row by row.
  EXPECT_TRUE(sim_config_is_change_list(&xtd_SPMDb_TNodeInfo_changes_));
  EXPECT_FALSE(sim_config_is_change_list(&xtd_X_SPMDb_TIDSConfig));
  EXPECT_FALSE(sim_config_is_change_list(&xtd_Settings_TCSTServerAccounts));
  Names stored, update, want;
  // Traced: LAN is renamed to Inside, WAN is removed and DMZ is added at the end. Row 7 is not in
  // the table, but with xNoOp it is neither added nor refused. Stored rows all end up with xNoOp,
  // whatever operation brought them in.
  stored.rows({{1, "Services", xNoOp}, {2, "LAN", xNoOp}, {3, "WAN", xNoOp}});
  update.rows({{2, "Inside", xUpdateRecord},
               {3, nullptr, xDeleteRecord},
               {4, "DMZ", xInsertRecord},
               {7, "ignored", xNoOp}});
  apply(stored, update);
  want.rows({{1, "Services", xNoOp}, {2, "Inside", xNoOp}, {4, "DMZ", xNoOp}});
  // No stored row had an identity, so numbering starts at 1. The updated row gains none.
  want.key(2, 1);  // the inserted row's identity is the table's
  EXPECT_EQ(stored.wire(), want.wire());

  // An update merges only what it carries: the name stays when only the number is sent.
  update.rows({{1, nullptr, xUpdateRecord}});
  apply(stored, update);
  EXPECT_EQ(stored.wire(), want.wire());

  // Order matters within one list: the clear empties the table first, so the insert after it
  // survives.
  update.rows({{0, nullptr, xClearTable}, {5, "New", xInsertRecord}});
  apply(stored, update);
  want.rows({{5, "New", xNoOp}});
  // The new row gets 2, not 1: the cleared row had identity 1, and its number is not used again.
  want.key(0, 2);
  EXPECT_EQ(stored.wire(), want.wire());
}

TEST(SpmDbRows, InsertedRowsGetRealIdentities) {
  // Two programs each insert a row under their first temporary identity {0, 0}: the table gives
  // each a real one above the highest it holds; the rows read back are told apart by it.
  Names stored, update, want;
  stored.rows({{1, "Services", xNoOp}, {2, "LAN", xNoOp}});
  stored.key(0, 1);
  // The highest identity is 7, with a gap after 1. New rows must continue at 8 and not fill the
  // gap.
  stored.key(1, 7);
  update.rows({{3, "DMZ", xInsertRecord}});
  update.key(0, 0);
  apply(stored, update);
  update.rows({{4, "Lab", xInsertRecord}, {5, "Guest", xInsertRecord}});
  update.key(0, 0);
  update.key(1, 1);  // also the identity of a stored row
  apply(stored, update);
  want.rows({{1, "Services", xNoOp}, {2, "LAN", xNoOp}, {3, "DMZ", xNoOp}, {4, "Lab", xNoOp}, {5, "Guest", xNoOp}});
  // Pairs of row index and expected identity: the first list's row gets 8 and the second list's
  // rows 9 and 10. The temporary values 0 and 1 they came with are replaced, and the stored row
  // with identity 1 is untouched.
  const std::pair<std::uint32_t, std::int32_t> keys[] = {{0, 1}, {1, 7}, {2, 8}, {3, 9}, {4, 10}};
  for (const auto& [i, db] : keys) want.key(i, db);
  EXPECT_EQ(stored.wire(), want.wire());
}

TEST(SpmDbRows, RefusedListChangesNeitherSide) {
  struct Case {
    const char* what;
    std::initializer_list<std::tuple<int, const char*, KDBRecordOp>> rows;
  };
  // In several cases a valid row precedes the bad one, so a merge that worked directly on the
  // stored table would leave a trace. Row 2 deleted and then updated shows that each row is
  // checked against the result of those before it. The row lists live as long as this array
  // because it is initialised with braces in place.
  const Case cases[] = {
      {"insert of an existing row", {{4, "x", xInsertRecord}, {1, "again", xInsertRecord}}},
      {"update of a missing row", {{2, "x", xUpdateRecord}, {9, "y", xUpdateRecord}}},
      {"delete of a missing row", {{9, nullptr, xDeleteRecord}}},
      {"row deleted before its update", {{2, nullptr, xDeleteRecord}, {2, "y", xUpdateRecord}}},
      {"row without RecId", {{-1, "x", xInsertRecord}}},
      {"unknown operation", {{2, "x", static_cast<KDBRecordOp>(5)}}},
  };
  for (const Case& c : cases) {
    // Adds the case's text to a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.what);
    Names stored, update;
    stored.rows({{1, "Services", xNoOp}, {2, "LAN", xNoOp}});
    update.rows(c.rows);
    // Both encodings are taken before the merge. The update is compared as well because an
    // accepted insert receives a new identity, and that must not show in the sender's rows after a
    // refusal.
    const std::string s = stored.wire(), u = update.wire();
    EXPECT_THROW(apply(stored, update), ESL_Exception);
    EXPECT_EQ(stored.wire(), s);
    EXPECT_EQ(update.wire(), u);
  }
}
