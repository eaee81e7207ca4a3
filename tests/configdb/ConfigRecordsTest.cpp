// Configuration records on the wire and in memory: golden encodings, round trips, the union
// errors, construct and free, and the merge of an update into a stored value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConfigRecordSupport.h"
#include "ConfigTestSupport.h"
#include "VelmConfigUnits.h"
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

class Base_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Base_Environment);


}  // namespace

TEST(ConfigRecords, ChangeFlagsDecideWhatTravels) {
  X_Acd_TCommonCHAction a;
  X_Acd_TCommonCHAction_Construct(&a);
  EXPECT_EQ(encode(xdr_X_Acd_TCommonCHAction, &a), words({0}));
  a.NewState = sau_Changed;
  a.val_.action.NewState = sau_Changed;
  a.val_.action.val_ = xchaDisconnect;
  a.val_.forward_dest.NewState = sau_Changed;
  a.val_.forward_dest.val_ = XRPC_Strdup("1234");
  a.val_.vm_greeting.NewState = sau_Same;
  a.val_.vm_greeting.val_ = 77;  // not carried
  a.val_.disconnect_after_greeting.NewState = sau_Changed;
  a.val_.disconnect_after_greeting.val_ = true;
  const std::string wire = words({1, 1, 5, 1}) + text("1234") + words({0, 1, 1});
  EXPECT_EQ(encode(xdr_X_Acd_TCommonCHAction, &a), wire);

  X_Acd_TCommonCHAction back;
  X_Acd_TCommonCHAction_Construct(&back);
  back.val_.vm_greeting.val_ = 5;
  decode(xdr_X_Acd_TCommonCHAction, wire, &back);
  EXPECT_STREQ(+back.val_.forward_dest.val_, "1234");
  EXPECT_EQ(+back.val_.vm_greeting.NewState, sau_Same);
  EXPECT_EQ(+back.val_.vm_greeting.val_, 5);  // untouched
  EXPECT_EQ(encode(xdr_X_Acd_TCommonCHAction, &back), wire);
  X_Acd_TCommonCHAction_Free(&back);
  EXPECT_EQ(+back.val_.forward_dest.val_, nullptr);
  X_Acd_TCommonCHAction_Free(&a);
}

TEST(ConfigRecords, ArraysFixedAndVariable) {
  // A variable array flagged as changed with no element: the words 1 and 0.
  X_Acd_TACDConfig_groups g;
  X_Acd_TACDConfig_groups_Construct(&g);
  g.NewState = sau_Changed;
  EXPECT_EQ(encode(xdr_X_Acd_TACDConfig_groups, &g), words({1, 0}));

  // Fixed arrays: exactly 5 queue messages and 3 quit options, no count word.
  X_Acd_TQueConfiguration q;
  X_Acd_TQueConfiguration_Construct(&q);
  q.NewState = sau_Changed;
  q.val_.que_msgs.NewState = sau_Changed;
  q.val_.que_quit_opts.NewState = sau_Changed;
  std::string w = encode(xdr_X_Acd_TQueConfiguration, &q);
  // The value's flag, three fields, que_msgs (its flag and 5 elements), 15 fields, que_quit_opts
  // (its flag and 3 elements).
  std::string expected = words({1, 0, 0, 0, 1, 0, 0, 0, 0, 0}) +
                         words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + words({1, 0, 0, 0});
  EXPECT_EQ(w, expected);
  X_Acd_TQueConfiguration_Free(&q);

  // A register's 16 values and a BRI interface's 2 channel usages.
  Circuits_t_reg_setting r = zeroed<Circuits_t_reg_setting>();
  r.data.NewState = sau_Changed;
  r.data.static_array_wrapper.static_array[3].NewState = sau_Changed;
  r.data.static_array_wrapper.static_array[3].val_ = 0xAB;
  std::string rw = encode(xdr_Circuits_t_reg_setting, &r);
  EXPECT_EQ(rw, words({0, 0, 1, 0, 0, 0, 1, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConfigRecords, MaximaAreNotEnforced) {
  X_Acd_TACDConfig c;
  X_Acd_TACDConfig_Construct(&c);
  c.NewState = sau_Changed;
  c.val_.groups.NewState = sau_Changed;
  c.val_.groups.dynamic_array.len = 300;
  c.val_.groups.dynamic_array.val =
      static_cast<X_Acd_TACDGroup*>(XRPC_Alloc(300 * sizeof(X_Acd_TACDGroup)));
  std::memset(static_cast<void*>(c.val_.groups.dynamic_array.val), 0, 300 * sizeof(X_Acd_TACDGroup));
  std::string w = encode(xdr_X_Acd_TACDConfig, &c);
  X_Acd_TACDConfig back;
  X_Acd_TACDConfig_Construct(&back);
  decode(xdr_X_Acd_TACDConfig, w, &back);
  EXPECT_EQ(+back.val_.groups.dynamic_array.len, 300u);
  EXPECT_EQ(encode(xdr_X_Acd_TACDConfig, &back), w);
  X_Acd_TACDConfig_Free(&back);
  X_Acd_TACDConfig_Free(&c);
}

TEST(ConfigRecords, UnionErrorsNameTheType) {
  Acd_Update_Arg a;
  Acd_Update_Arg_Construct(&a);
  a.varID = static_cast<Acd_Instances>(1);
  EXPECT_EQ(union_error(xdr_Acd_Update_Arg, &a, words({1, 0})), "Acd_Update_Arg|Acd_Update_Arg");

  X_Acd_TCommonActionType t;
  X_Acd_TCommonActionType_Construct(&t);
  t.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(union_error(xdr_X_Acd_TCommonActionType, &t, words({2, 0})),
            "X_Acd_TCommonActionType|X_Acd_TCommonActionType");

  // The base wrappers take any other flag as "not carried".
  X_intUnion i;
  X_intUnion_Construct(&i);
  i.val_ = 9;
  decode(xdr_X_intUnion, words({2, 5}), &i);
  EXPECT_EQ(+i.val_, 9);

  Circuits_Update_Arg c;
  Circuits_Update_Arg_Construct(&c);
  c.varID = static_cast<Circuits_Instances>(5);
  EXPECT_EQ(union_error(xdr_Circuits_Update_Arg, &c, words({5, 0})), "Circuits_Update_Arg|Circuits_Update_Arg");
}

TEST(ConfigRecords, UpdateListsInListOrder) {
  ConfServerSettings_Update_Arg args[3];
  for (int k = 0; k < 3; ++k) {
    ConfServerSettings_Update_Arg_Construct(&args[k]);
    args[k].varID = static_cast<ConfServerSettings_Instances>(2 - k);
  }
  args[0].conf_constants_val.NewState = sau_Changed;
  args[0].conf_constants_val.val_.Orrin_On_Hold_Count.NewState = sau_Changed;
  args[0].conf_constants_val.val_.Orrin_On_Hold_Count.val_ = 4;
  ConfServerSettings_Update_ArgList l;
  ConfServerSettings_Update_ArgList_Construct(&l);
  EXPECT_EQ(+l.list.len, 0u);
  EXPECT_EQ(+l.list.val, nullptr);
  EXPECT_EQ(+l.transaction_.ValType, trid_NULL);
  l.list.len = 3;
  l.list.val = args;
  l.transaction_.ValType = trid_VALID;
  l.transaction_.TransactionID_ = TransactionID{42, 3};
  EXPECT_EQ(encode(xdr_ConfServerSettings_Update_ArgList, &l),
            words({3, 2, 1, 0, 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 1, 42, 3}));
}

TEST(ConfigRecords, EnumerationsCodeTheirValues) {
  X_Isdn_TNumPlan p;
  X_Isdn_TNumPlan_Construct(&p);
  p.NewState = sau_Changed;
  p.val_ = xNUM_PLAN_PRIVATE;
  EXPECT_EQ(encode(xdr_X_Isdn_TNumPlan, &p), words({1, 9}));
  X_Network_RTP_SBC_Config n;
  X_Network_RTP_SBC_Config_Construct(&n);
  n.NewState = sau_Changed;
  n.val_.rtp_start_port.NewState = sau_Changed;
  n.val_.rtp_start_port.val_ = 40000;
  EXPECT_EQ(encode(xdr_X_Network_RTP_SBC_Config, &n), words({1, 1, 40000, 0, 0, 0, 0}));
}

// velmsim's store: an update replaces only what it carries; a record of change-flagged fields is
// merged field by field, an array replaced whole; what was replaced moves to the update.
TEST(ConfigRecords, MergeOfAnUpdateIntoTheStoredValue) {
  X_Acd_TGeneralSettings stored;
  X_Acd_TGeneralSettings_Construct(&stored);
  stored.NewState = sau_Changed;
  stored.val_.description.NewState = sau_Changed;
  stored.val_.description.val_ = XRPC_Strdup("Sales");
  stored.val_.acd_wrapup_tmo.NewState = sau_Changed;
  stored.val_.acd_wrapup_tmo.val_ = 10;

  X_Acd_TGeneralSettings update;
  X_Acd_TGeneralSettings_Construct(&update);
  update.NewState = sau_Changed;
  update.val_.description.NewState = sau_Changed;
  update.val_.description.val_ = XRPC_Strdup("Sales team");
  update.val_.Language.NewState = sau_Changed;
  update.val_.Language.val_ = 3;
  sim_config_merge(&stored, &update, &xtd_X_Acd_TGeneralSettings);
  EXPECT_STREQ(+stored.val_.description.val_, "Sales team");
  EXPECT_EQ(+stored.val_.acd_wrapup_tmo.val_, 10);
  EXPECT_EQ(+stored.val_.Language.NewState, sau_Changed);
  EXPECT_EQ(+stored.val_.Language.val_, 3);
  EXPECT_STREQ(+update.val_.description.val_, "Sales");  // released with the update
  X_Acd_TGeneralSettings_Free(&update);

  // An update without the value changes nothing.
  X_Acd_TGeneralSettings none;
  X_Acd_TGeneralSettings_Construct(&none);
  std::string before = encode(xdr_X_Acd_TGeneralSettings, &stored);
  sim_config_merge(&stored, &none, &xtd_X_Acd_TGeneralSettings);
  EXPECT_EQ(encode(xdr_X_Acd_TGeneralSettings, &stored), before);
  X_Acd_TGeneralSettings_Free(&stored);
}

// A list whose decoding stops at a variable of no module arm is released whole: the union error
// of the free walk does not keep the list's block (or the elements before) from being freed.
TEST(ConfigRecords, RefusedUpdateListIsReleased) {
  // Two arguments: the first a template list with one named template, the second variable 5.
  const std::string first = words({0, 1, 1, 1, 1, 0, 0, 0, 1}) + text("x") + words({0, 0, 0, 0, 0, 0}) +
                            words({0});
  const std::string bad = words({2}) + first + words({5, 1}) + words({0});
  Acd_Update_ArgList l;
  Acd_Update_ArgList_Construct(&l);
  EXPECT_THROW(decode(xdr_Acd_Update_ArgList, bad, &l), XRPC_Error);
  XDR_Free_Safe(&l, xdr_Acd_Update_ArgList);
  EXPECT_EQ(+l.list.val, nullptr);
}

// A state machine's state with its three lists flagged and empty: the words 1, 0 three times after
// the two names; a machine of 21 states and a state of two timers travel (the maxima are 20, 1);
// variable 17 is the last of the module, 18 none; a signal event's bad flag names its wrapper.
TEST(ConfigRecords, SignallingStatesAndTables) {
  X_Cas_TPtlState s;
  X_Cas_TPtlState_Construct(&s);
  s.NewState = sau_Changed;
  s.val_.state_name.NewState = sau_Changed;
  s.val_.state_name.val_ = XRPC_Strdup("IDLE");
  s.val_.sigEvents.NewState = sau_Changed;
  s.val_.ccEvents.NewState = sau_Changed;
  s.val_.stateTmr.NewState = sau_Changed;
  EXPECT_EQ(encode(xdr_X_Cas_TPtlState, &s), words({1, 1}) + text("IDLE") + words({0, 1, 0, 1, 0, 1, 0}));

  s.val_.stateTmr.dynamic_array.len = 2;
  s.val_.stateTmr.dynamic_array.val =
      static_cast<X_Cas_TStateTimer*>(XRPC_Alloc(2 * sizeof(X_Cas_TStateTimer)));
  std::memset(static_cast<void*>(s.val_.stateTmr.dynamic_array.val), 0, 2 * sizeof(X_Cas_TStateTimer));
  for (int k = 0; k < 2; ++k) {
    auto& t = s.val_.stateTmr.dynamic_array.val[k];
    t.NewState = sau_Changed;
    t.val_.timeout_ms.NewState = sau_Changed;
    t.val_.timeout_ms.val_ = 100 * (k + 1);
    t.val_.next_state.NewState = sau_Changed;
    t.val_.next_state.val_ = XRPC_Strdup("SEIZED");
  }
  X_Cas_TCasFsm m;
  X_Cas_TCasFsm_Construct(&m);
  m.NewState = sau_Changed;
  m.val_.states.NewState = sau_Changed;
  m.val_.states.dynamic_array.len = 21;
  m.val_.states.dynamic_array.val = static_cast<X_Cas_TPtlState*>(XRPC_Alloc(21 * sizeof(X_Cas_TPtlState)));
  for (int k = 0; k < 21; ++k) m.val_.states.dynamic_array.val[k] = s;  // shares s's blocks
  const std::string w = encode(xdr_X_Cas_TCasFsm, &m);
  X_Cas_TCasFsm back;
  X_Cas_TCasFsm_Construct(&back);
  decode(xdr_X_Cas_TCasFsm, w, &back);
  ASSERT_EQ(+back.val_.states.dynamic_array.len, 21u);
  EXPECT_EQ(+back.val_.states.dynamic_array.val[20].val_.stateTmr.dynamic_array.len, 2u);
  EXPECT_STREQ(+back.val_.states.dynamic_array.val[20].val_.stateTmr.dynamic_array.val[1].val_.next_state.val_,
               "SEIZED");
  EXPECT_EQ(encode(xdr_X_Cas_TCasFsm, &back), w);
  X_Cas_TCasFsm_Free(&back);
  XRPC_Free(m.val_.states.dynamic_array.val);
  X_Cas_TPtlState_Free(&s);

  Cas_Update_Arg a;
  Cas_Update_Arg_Construct(&a);
  a.varID = inst_Cas_FxoUsrPrfList;
  a.FxoUsrPrfList_val.NewState = sau_Changed;
  a.FxoUsrPrfList_val.val_.List.NewState = sau_Changed;
  EXPECT_EQ(encode(xdr_Cas_Update_Arg, &a), words({17, 1, 1, 0}));
  a.varID = static_cast<Cas_Instances>(18);
  EXPECT_EQ(union_error(xdr_Cas_Update_Arg, &a, words({18, 0})), "Cas_Update_Arg|Cas_Update_Arg");

  X_Cas_TSigEvent e;
  X_Cas_TSigEvent_Construct(&e);
  e.NewState = static_cast<StateAfterUpdate>(2);
  EXPECT_EQ(union_error(xdr_X_Cas_TSigEvent, &e, words({2})), "X_Cas_TSigEvent|X_Cas_TSigEvent");
  // In a number of the event the same flag carries nothing.
  X_Cas_TSigEvent ev;
  X_Cas_TSigEvent_Construct(&ev);
  decode(xdr_X_Cas_TSigEvent, words({1, 0, 2, 0, 0, 0}), &ev);
  EXPECT_EQ(+ev.val_.qual_timer.NewState, 2);
  EXPECT_EQ(encode(xdr_X_Cas_TSigEvent, &ev), words({1, 0, 2, 0, 0, 0}));
  X_Cas_TSigEvent_Free(&ev);
}

// The fixed arrays of the circuits: a trunk's 32 timeslots and a BRI interface's 2 channel usages,
// a calibration's 3 echo levels and 3 losses, each an element flag and, after 1, its value; the
// wrappers of records without texts set only their flag.
TEST(ConfigRecords, CircuitFixedArraysAndNumberRecords) {
  X_Circuits_PCMTimeslotMap t;
  std::memset(static_cast<void*>(&t), 0xA5, sizeof t);
  X_Circuits_PCMTimeslotMap_Construct(&t);
  EXPECT_EQ(+t.NewState, sau_Same);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&t)[sizeof t - 1], 0xA5);  // values untouched
  t.NewState = sau_Changed;
  t.val_.usage.NewState = sau_Changed;
  std::vector<std::uint32_t> expected = {1, 1};
  for (int k = 0; k < 32; ++k) {
    auto& u = t.val_.usage.static_array_wrapper.static_array[k];
    u.NewState = k % 2 ? sau_Changed : sau_Same;
    u.val_ = xTS_VOICE;
    expected.push_back(k % 2);
    if (k % 2) expected.push_back(1);
  }
  std::string want;
  for (std::uint32_t v : expected) want += words({v});
  EXPECT_EQ(encode(xdr_X_Circuits_PCMTimeslotMap, &t), want);

  X_Circuits_t_bri_st_circuit_usage b;
  X_Circuits_t_bri_st_circuit_usage_Construct(&b);
  for (auto& u : b.static_array_wrapper.static_array) u.NewState = sau_Same;
  b.NewState = sau_Changed;
  EXPECT_EQ(encode(xdr_X_Circuits_t_bri_st_circuit_usage, &b), words({1, 0, 0}));

  X_Circuits_t_calibration_result c;
  X_Circuits_t_calibration_result_Construct(&c);
  c.NewState = sau_Changed;
  c.val_.EchoLevels.NewState = sau_Changed;
  c.val_.RxLoss.NewState = sau_Changed;
  for (int k = 0; k < 3; ++k) {
    c.val_.EchoLevels.static_array_wrapper.static_array[k] = X_intUnion{sau_Changed, {-9999}};
    c.val_.RxLoss.static_array_wrapper.static_array[k] = X_intUnion{sau_Changed, {255}};
  }
  const std::uint32_t no = std::uint32_t(-9999);
  EXPECT_EQ(encode(xdr_X_Circuits_t_calibration_result, &c),
            words({1, 0, 1, 1, no, 1, no, 1, no, 1, 1, 255, 1, 255, 1, 255, 0, 0}));
  X_Circuits_t_calibration_result_Free(&c);

  // The clock of an interface owns nothing: its free leaves it as it was.
  Circuits_TClockCircuit k;
  k.enabled = X_boolUnion{sau_Changed, {true}};
  k.priority = X_intUnion{static_cast<StateAfterUpdate>(7), {3}};
  Circuits_TClockCircuit_Free(&k);
  EXPECT_EQ(+k.priority.NewState, 7);
  EXPECT_EQ(+k.priority.val_, 3);

  X_ConfServerSettings_ConfServerConstants cc;
  cc.val_.Orrin_On_Hold_Count.NewState = sau_Changed;
  cc.val_.Orrin_On_Hold_Count.val_ = 12;
  X_ConfServerSettings_ConfServerConstants_Construct(&cc);
  EXPECT_EQ(+cc.NewState, sau_Same);
  EXPECT_EQ(+cc.val_.Orrin_On_Hold_Count.val_, 12);
}

// A slave node's four configurations code like the module's own variables, nested in the nodes;
// 33 nodes and 17 trunks travel (the maxima are 32 and 16).
TEST(ConfigRecords, SlaveNodesNestTheLocalVariables) {
  X_Circuits_PCMConfRec pcm;
  X_Circuits_PCMConfRec_Construct(&pcm);
  pcm.NewState = sau_Changed;
  pcm.val_.circuitType = X_Circuits_PCMCircuitTypeEnum{sau_Changed, {xE1}};
  pcm.val_.pcms.NewState = sau_Changed;
  pcm.val_.pcms.dynamic_array.len = 17;
  pcm.val_.pcms.dynamic_array.val =
      static_cast<X_Circuits_PCMCircuitRec*>(XRPC_Alloc(17 * sizeof(X_Circuits_PCMCircuitRec)));
  std::memset(static_cast<void*>(pcm.val_.pcms.dynamic_array.val), 0, 17 * sizeof(X_Circuits_PCMCircuitRec));
  for (int k = 0; k < 17; ++k) {
    auto& r = pcm.val_.pcms.dynamic_array.val[k];
    r.NewState = sau_Changed;
    r.val_.pcmNo = X_intUnion{sau_Changed, {k}};
    r.val_.ProtocolName.NewState = sau_Changed;
    r.val_.ProtocolName.val_ = XRPC_Strdup("EuroISDN");
  }
  const std::string own = encode(xdr_X_Circuits_PCMConfRec, &pcm);

  X_Circuits_TSlavesPSTNConfig s;
  X_Circuits_TSlavesPSTNConfig_Construct(&s);
  s.NewState = sau_Changed;
  s.val_.nodes.NewState = sau_Changed;
  s.val_.nodes.dynamic_array.len = 33;
  s.val_.nodes.dynamic_array.val =
      static_cast<X_Circuits_TSlavePSTN*>(XRPC_Alloc(33 * sizeof(X_Circuits_TSlavePSTN)));
  std::memset(static_cast<void*>(s.val_.nodes.dynamic_array.val), 0, 33 * sizeof(X_Circuits_TSlavePSTN));
  auto& n = s.val_.nodes.dynamic_array.val[32];
  n.NewState = sau_Changed;
  n.val_.slave_id = X_intUnion{sau_Changed, {5}};
  n.val_.pcm = pcm;  // shares pcm's blocks
  const std::string w = encode(xdr_X_Circuits_TSlavesPSTNConfig, &s);
  EXPECT_EQ(w, words({1, 1, 33}) + std::string(32 * 4, '\0') + words({1, 1, 5}) + own + words({0, 0, 0}));
  X_Circuits_TSlavesPSTNConfig back;
  X_Circuits_TSlavesPSTNConfig_Construct(&back);
  decode(xdr_X_Circuits_TSlavesPSTNConfig, w, &back);
  ASSERT_EQ(+back.val_.nodes.dynamic_array.len, 33u);
  EXPECT_EQ(+back.val_.nodes.dynamic_array.val[32].val_.pcm.val_.pcms.dynamic_array.len, 17u);
  EXPECT_EQ(encode(xdr_X_Circuits_TSlavesPSTNConfig, &back), w);
  X_Circuits_TSlavesPSTNConfig_Free(&back);
  XRPC_Free(s.val_.nodes.dynamic_array.val);
  X_Circuits_PCMConfRec_Free(&pcm);
}

// A codec profile's media list of two, the first not carried: the list flag, the count, the single
// word 0, then the second medium in full; codec values outside the kinds travel as they are.
TEST(ConfigRecords, CodecProfileMediaAndOutOfRangeCodecs) {
  X_CallRouting_TCodecProfile p;
  X_CallRouting_TCodecProfile_Construct(&p);
  p.NewState = sau_Changed;
  p.val_.media.NewState = sau_Changed;
  p.val_.media.dynamic_array.len = 2;
  p.val_.media.dynamic_array.val =
      static_cast<X_CallRouting_TMediumDescr*>(XRPC_Alloc(2 * sizeof(X_CallRouting_TMediumDescr)));
  std::memset(static_cast<void*>(p.val_.media.dynamic_array.val), 0, 2 * sizeof(X_CallRouting_TMediumDescr));
  auto& m = p.val_.media.dynamic_array.val[1];
  m.NewState = sau_Changed;
  m.val_.is_secure = X_boolUnion{sau_Changed, {true}};
  m.val_.codecs.NewState = sau_Changed;
  m.val_.codecs.dynamic_array.len = 2;
  m.val_.codecs.dynamic_array.val =
      static_cast<X_CallRouting_TCodecType*>(XRPC_Alloc(2 * sizeof(X_CallRouting_TCodecType)));
  m.val_.codecs.dynamic_array.val[0] = X_CallRouting_TCodecType{sau_Changed, {static_cast<CallRouting_TCodecType>(0)}};
  m.val_.codecs.dynamic_array.val[1] = X_CallRouting_TCodecType{sau_Changed, {static_cast<CallRouting_TCodecType>(7)}};
  const std::string w = words({1, 0, 0, 0, 1, 2, 0, 1, 1, 1, 1, 2, 1, 0, 1, 7});
  EXPECT_EQ(encode(xdr_X_CallRouting_TCodecProfile, &p), w);
  X_CallRouting_TCodecProfile back;
  X_CallRouting_TCodecProfile_Construct(&back);
  decode(xdr_X_CallRouting_TCodecProfile, w, &back);
  EXPECT_EQ(+back.val_.media.dynamic_array.val[1].val_.codecs.dynamic_array.val[1].val_, 7);
  EXPECT_EQ(encode(xdr_X_CallRouting_TCodecProfile, &back), w);
  X_CallRouting_TCodecProfile_Free(&back);
  X_CallRouting_TCodecProfile_Free(&p);
  EXPECT_EQ(+p.val_.media.dynamic_array.val, nullptr);
  EXPECT_EQ(+p.val_.media.dynamic_array.len, 2u);
}
