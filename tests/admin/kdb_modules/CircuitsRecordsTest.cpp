// Records of the circuits mirror on their own: T1/E1 interfaces and their time slots, analog
// ports with their calibration, BRI interfaces with their PPP settings: what new objects hold,
// what a read takes, where texts are cut, the list maxima, and when two objects are equal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "GlobalCircuits.h"
#include "KDBMirror_Circuits.h"

using namespace KDB_Circuits;

namespace {

// These tests work on objects in memory and need neither simulator nor connection. Registering the
// classes is the one shared step, as many of the objects come from the CreateInstance factories.
class CircuitsRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCircuitsClasses(); }
};

// 20 two-byte characters: 40 bytes of UTF-8.
const QString kLong = QString(20, QChar(0x00E9));

// Turns a null wire text into a visible marker, since constructing a std::string from a null
// pointer is undefined. A missing text then fails a comparison instead of crashing the test.
std::string sent(const char* wire) { return wire ? std::string(wire) : std::string("<null>"); }

// Fills a list to its limit, then expects the next item to be refused with the count unchanged. It
// starts at the current count, so a list that already has items works too. make() must return a
// new object on each call, because the list takes ownership of what it accepts.
template <class L, class Make>
void ExpectLimit(L* list, int limit, Make make) {
  for (int i = list->Count(); i < limit; ++i) list->Add(make());
  // Declared outside the try block so that the handler can delete it: a refused item still belongs
  // to the caller.
  auto* extra = make();
  try {
    list->Add(extra);
    ADD_FAILURE() << "item " << limit + 1 << " taken";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, limit);
    delete extra;
  }
  EXPECT_EQ(list->Count(), limit);
}

// ---- T1/E1 ---------------------------------------------------------------------------------------

TEST_F(CircuitsRecords, TimeSlotMapHoldsThirtyTwoUnusedSlotsAndRefusesAThirtyThird) {
  PCMTimeslotMap map(nullptr);
  ChannelUsageEnumFixedArray* usage = map.usage;
  ASSERT_EQ(usage->Count(), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(usage->GetItem(i), ChannelUsageEnum::TS_NOT_USED) << i;
  // A value that no slot holds gives -1. After slot 31 is set below, the same search gives 31.
  EXPECT_EQ(usage->IndexOf(ChannelUsageEnum::TS_DATA), -1);
  usage->SetItem(31, ChannelUsageEnum::TS_DATA);
  EXPECT_EQ(usage->GetItem(31), ChannelUsageEnum::TS_DATA);
  EXPECT_EQ(usage->IndexOf(ChannelUsageEnum::TS_DATA), 31);
  // Index 31 is the last valid one. Reading or writing at 32 throws instead of reaching past the
  // array.
  EXPECT_THROW(usage->GetItem(32), EKDBAssertion);
  EXPECT_THROW(usage->SetItem(32, ChannelUsageEnum::TS_VOICE), EKDBAssertion);
}

TEST_F(CircuitsRecords, TimeSlotsFlaggedSameKeepTheirUsageAndAllAreWritten) {
  PCMTimeslotMap map(nullptr);
  map.usage->SetItem(0, ChannelUsageEnum::TS_DATA);
  map.usage->SetItem(16, ChannelUsageEnum::TS_INBOUND);
  Circuits_PCMTimeslotMap w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The array has a flag of its own above those of its slots. It must say changed here for the
  // slot flags to count.
  w.usage.NewState = sau_Changed;
  X_Circuits_ChannelUsageEnum* wire_slots = w.usage.static_array_wrapper.static_array;
  for (int i = 0; i < 32; ++i) {
    // Slots 0 and 16 carry the same wire value 1 as the others and differ only in their flag. A
    // read that ignored slot flags would turn them into TS_VOICE.
    wire_slots[i].NewState = (i == 0 || i == 16) ? sau_Same : sau_Changed;
    wire_slots[i].val_ = Circuits_ChannelUsageEnum(1);
  }
  map.CopyFromX(w);
  EXPECT_EQ(map.usage->GetItem(0), ChannelUsageEnum::TS_DATA);
  EXPECT_EQ(map.usage->GetItem(16), ChannelUsageEnum::TS_INBOUND);
  for (int i : {1, 15, 17, 31}) EXPECT_EQ(map.usage->GetItem(i), ChannelUsageEnum::TS_VOICE) << i;

  Circuits_PCMTimeslotMap out;
  // A non-zero fill makes omissions visible: a flag that CopyToX did not set would keep the
  // pattern and fail the checks below.
  std::memset(static_cast<void*>(&out), 0xA5, sizeof out);
  map.CopyToX(out);
  EXPECT_EQ(out.usage.NewState, sau_Changed);
  // Writing does not depend on what the last read flagged, so slots 0 and 16 go out as changed
  // too.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(out.usage.static_array_wrapper.static_array[i].NewState, sau_Changed) << i;
  // Slot 16 kept TS_INBOUND through the read, and that usage travels as 3.
  EXPECT_EQ(int(out.usage.static_array_wrapper.static_array[16].val_), 3);
}

TEST_F(CircuitsRecords, InterfacesDifferingInOneSlotOrTheClockPriorityDiffer) {
  std::unique_ptr<PCMCircuitRec_Base> a(PCMCircuitRec_Base::CreateInstance(nullptr));
  std::unique_ptr<PCMCircuitRec_Base> b(PCMCircuitRec_Base::CreateInstance(nullptr));
  EXPECT_TRUE(a->Equals(*b));
  // The difference lies two levels down, in one of 32 slots, so this checks that Equals descends
  // through the nested objects.
  b->timeslots->usage->SetItem(7, ChannelUsageEnum::TS_VOICE);
  EXPECT_FALSE(a->Equals(*b));
  a->Assign(*b);
  EXPECT_TRUE(a->Equals(*b));
  // This also checks that Assign copied the clock. If both interfaces shared one clock object, the
  // new priority would appear in both and they would still be equal.
  b->clock->priority = 2;
  EXPECT_FALSE(a->Equals(*b));
}

TEST_F(CircuitsRecords, PcmListsHoldSixteenInterfacesAndEightGroupsAndNamesAreCut) {
  std::unique_ptr<PCMConfRec_Base> pcm(PCMConfRec_Base::CreateInstance(nullptr));
  ExpectLimit(pcm->Base_pcms, 16, [&] { return PCMCircuitRec_Base::CreateInstance(pcm.get()); });
  ExpectLimit(pcm->voiceGroups, 8, [&] { return PCMVoiceGroupRec::CreateInstance(pcm.get()); });

  PCMVoiceGroupRec group(nullptr);
  EXPECT_EQ(group.groupNo, 0);
  EXPECT_EQ(group.direction, PSTNDirectionEnum::INBOUND);
  EXPECT_TRUE(group.name.isEmpty());
  EXPECT_EQ(group.attenuation, PCMVoiceGroupAttenuationEnum::vga_0_db);
  EXPECT_EQ(group.facility, TrunkFacilityEnum::PSTN);
  EXPECT_FALSE(group.record_calls);
  group.name = kLong;
  Circuits_PCMVoiceGroupRec gw{};
  group.CopyToX(gw);
  // The 20 characters of two bytes each come out as 16, which is 32 bytes. The cut falls between
  // characters, so the text stays valid UTF-8.
  EXPECT_EQ(sent(gw.name.val_), kLong.left(16).toUtf8().toStdString());
  // CopyToX allocates the wire texts, so they are released here, after the last look at them.
  PCMVoiceGroupRec::FreeToXMem(gw);

  std::unique_ptr<PCMCircuitRec_Base> pcmIf(PCMCircuitRec_Base::CreateInstance(nullptr));
  pcmIf->ProtocolName = kLong;
  Circuits_PCMCircuitRec cw{};
  pcmIf->CopyToX(cw);
  // Counted in bytes: the 40 bytes of the long text are cut to 32.
  EXPECT_EQ(sent(cw.ProtocolName.val_).size(), 32u);
  PCMCircuitRec_Base::FreeToXMem(cw);
}

// ---- analog ports --------------------------------------------------------------------------------

TEST_F(CircuitsRecords, AnalogListsHoldTheirMaxima) {
  std::unique_ptr<t_fxs_config_Base> fxs(t_fxs_config_Base::CreateInstance(nullptr));
  ExpectLimit(fxs->circuit, 26, [&] { return t_fxs_circuit::CreateInstance(fxs.get()); });
  std::unique_ptr<t_fxo_config_Base> fxo(t_fxo_config_Base::CreateInstance(nullptr));
  ExpectLimit(fxo->Base_circuit, 24, [&] { return t_fxo_circuit_Base::CreateInstance(fxo.get()); });
  // Groups are counted apart from circuits: the 24 circuits already in this configuration take no
  // room from them.
  ExpectLimit(fxo->voice_group, 24, [&] { return t_fxo_voice_group::CreateInstance(fxo.get()); });
  std::unique_ptr<t_calibration_result_Base> cal(t_calibration_result_Base::CreateInstance(nullptr));
  ExpectLimit(cal->regs_set, 10, [&] { return t_reg_setting::CreateInstance(cal.get()); });
}

TEST_F(CircuitsRecords, AnalogTextsAreCutToTheirWireMaxima) {
  t_fxs_circuit port(nullptr);
  port.password = QString(35, QChar(0x00E9));  // 70 bytes
  port.rd_extension = QStringLiteral("1234567890");
  Circuits_t_fxs_circuit w{};
  port.CopyToX(w);
  // 35 characters are cut to 32, which is 64 bytes here. The limit of this text therefore cannot
  // be 32 bytes.
  EXPECT_EQ(sent(w.password.val_), QString(32, QChar(0x00E9)).toUtf8().toStdString());
  EXPECT_EQ(sent(w.rd_extension.val_), "12345678");
  t_fxs_circuit::FreeToXMem(w);

  t_fxo_voice_group group(nullptr);
  group.alt_extension = QStringLiteral("1234567890");
  Circuits_t_fxo_voice_group gw{};
  group.CopyToX(gw);
  EXPECT_EQ(sent(gw.alt_extension.val_), "12345678");
  t_fxo_voice_group::FreeToXMem(gw);
}

TEST_F(CircuitsRecords, ANewFxoPortOwnsAnEmptyCalibration) {
  std::unique_ptr<t_fxo_circuit_Base> a(t_fxo_circuit_Base::CreateInstance(nullptr));
  // The port creates its calibration itself, so code that gets a new port can use it without a
  // null check.
  t_calibration_result_Base* cal = a->Base_calibr;
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->regs_set->Count(), 0);
  // Fixed arrays have their full count from the start with zeroed entries, unlike regs_set, which
  // starts empty and grows by Add().
  ASSERT_EQ(cal->EchoLevels->Count(), 3);
  ASSERT_EQ(cal->RxLoss->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cal->EchoLevels->GetItem(i), 0);
    EXPECT_EQ(cal->RxLoss->GetItem(i), 0);
  }
  EXPECT_EQ(cal->CalibrDate, 0u);
  EXPECT_EQ(cal->calibr_on, CalBrdType::cbt_Unknown);
  t_reg_setting reg(nullptr);
  ASSERT_EQ(reg.data->Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(reg.data->GetItem(i), 0) << i;

  std::unique_ptr<t_fxo_circuit_Base> b(t_fxo_circuit_Base::CreateInstance(nullptr));
  EXPECT_TRUE(a->Equals(*b));
  // One echo level inside the calibration is enough to make the two ports differ.
  b->Base_calibr->EchoLevels->SetItem(1, -12);
  EXPECT_FALSE(a->Equals(*b));
}

TEST_F(CircuitsRecords, ReceiveLossesFlaggedSameStayAsTheyWere) {
  std::unique_ptr<t_calibration_result_Base> cal(t_calibration_result_Base::CreateInstance(nullptr));
  // Seeds 10, 11 and 12, so that an overwritten or shifted entry can be told from a kept one.
  for (int i = 0; i < 3; ++i) cal->RxLoss->SetItem(i, 10 + i);
  Circuits_t_calibration_result w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The flag of the whole array decides first. The entries below say changed and carry 99, yet the
  // array keeps 10, 11 and 12 because its own flag says same.
  w.RxLoss.NewState = sau_Same;
  for (auto& v : w.RxLoss.static_array_wrapper.static_array) v = {sau_Changed, {99}};
  // The counterpart in the same read: here array and entries both say changed, so -5 must arrive
  // in the three places.
  w.EchoLevels.NewState = sau_Changed;
  for (auto& v : w.EchoLevels.static_array_wrapper.static_array) v = {sau_Changed, {-5}};
  w.CalibrDate = {sau_Changed, {1234u}};
  cal->CopyFromX(w);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cal->RxLoss->GetItem(i), 10 + i);
    EXPECT_EQ(cal->EchoLevels->GetItem(i), -5);
  }
  EXPECT_EQ(cal->CalibrDate, 1234u);
}

// ---- BRI -----------------------------------------------------------------------------------------

TEST_F(CircuitsRecords, ANewBriInterfaceHasUnusedChannelsAndAnEmptyLink) {
  t_bri_st_circuit bri(nullptr);
  ChannelUsageEnumFixedArray* usage = bri.usage;
  ASSERT_EQ(usage->Count(), 2);
  EXPECT_EQ(usage->GetItem(0), ChannelUsageEnum::TS_NOT_USED);
  EXPECT_EQ(usage->GetItem(1), ChannelUsageEnum::TS_NOT_USED);
  // The same array class serves the T1/E1 time slots with 32 entries. Here it has two, so index 2
  // is already out of range.
  EXPECT_THROW(usage->GetItem(2), EKDBAssertion);
  EXPECT_EQ(bri.rel_mode, BRIl2releaseEnum::briLeaveL2Up);
  EXPECT_EQ(bri.mode, t_data_mode::dm_Point_To_Point);
  ASSERT_NE(bri.ppp, nullptr);
  EXPECT_EQ(bri.ppp->ppp_flavor, PPPFlavorEnum::PPP_SINGLE_LINK);
  EXPECT_EQ(bri.ppp->authentication, PPPAuthenticationEnum::AUTH_NONE);
  EXPECT_TRUE(bri.ppp->user_name.isEmpty());
  EXPECT_TRUE(bri.ppp->password.isEmpty());
  ASSERT_NE(bri.clock, nullptr);
  EXPECT_FALSE(bri.clock->enabled);
  EXPECT_EQ(bri.clock->priority, 0);

  t_bri_st_circuit other(nullptr);
  EXPECT_TRUE(bri.Equals(other));
  // The link's password takes part in equality. Without that, an edit of the password alone would
  // look like no change.
  other.ppp->password = QStringLiteral("secret");
  EXPECT_FALSE(bri.Equals(other));
}

TEST_F(CircuitsRecords, BriListsHoldTheirMaximaAndTextsAreCut) {
  std::unique_ptr<t_bri_st_config_Base> cfg(t_bri_st_config_Base::CreateInstance(nullptr));
  ExpectLimit(cfg->circuit, 16, [&] { return t_bri_st_circuit::CreateInstance(cfg.get()); });
  ExpectLimit(cfg->Base_voice_group, 12, [&] { return t_bri_voice_group_Base::CreateInstance(cfg.get()); });

  t_bri_st_circuit bri(nullptr);
  bri.spid1 = QStringLiteral("01234567890123456789");
  // User name and password differ in case, so a mix-up of the two fields would show as well as a
  // wrong length. Both have 20 characters and are cut to 16.
  bri.ppp->user_name = QStringLiteral("abcdefghijklmnopqrst");
  bri.ppp->password = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
  Circuits_t_bri_st_circuit w{};
  bri.CopyToX(w);
  EXPECT_EQ(sent(w.spid1.val_), "0123456789012345");
  // Stops the test if the link was not written, as the checks below read inside it.
  ASSERT_EQ(w.ppp.NewState, sau_Changed);
  EXPECT_EQ(sent(w.ppp.val_.user_name.val_), "abcdefghijklmnop");
  EXPECT_EQ(sent(w.ppp.val_.password.val_), "ABCDEFGHIJKLMNOP");
  t_bri_st_circuit::FreeToXMem(w);
}

}  // namespace
