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
