// Keypad digits, repeated digits, call id texts, host debug groups, device-type callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "IPC_TGCallID.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/ClientsideDebug.h"
#include "uilib/DP_CallbacksList.h"
#include "uilib/RecordIdentity.h"
#include "uilib/TextUtils.h"
#include "uilib/dbmgr/KDBID2.h"

// The packed record id: parts, validity, value, text and order.
TEST(PackedRecordId, PartsValueTextAndOrder) {
  KDBID2 id;
  id.SetAll(1, 0, 5);
  EXPECT_TRUE(id.IsValid());
  EXPECT_EQ(id.Value(), 327681);
  EXPECT_EQ(id.ToString(), "{1.0.5 327681}");
  KDBID2 same;
  same.Set(1, 5);
  EXPECT_TRUE(same == id);
  const struct {
    std::uint32_t first, second, third;
    bool valid;
  } cases[] = {{0xFF, 0, 5, false}, {1, 0xFF, 5, false}, {1, 0, 0xFFFF, false}, {0xFE, 0xFE, 0xFFFE, true}, {0, 0, 0, true}};
  for (const auto& c : cases) {
    KDBID2 k(c.first, c.second, c.third);
    EXPECT_EQ(k.IsValid(), c.valid) << c.first << "." << c.second << "." << c.third;
    if (!c.valid) {
      EXPECT_EQ(k.Value(), -1);
      EXPECT_EQ(k.ToString(), "{INVALID_KDBID2}");
    }
  }
  KDBID2 invalid;
  invalid.Assign(-1);
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_TRUE(invalid < id);  // an invalid id sorts first
  KDBID2 high(0, 0, 0x8000);  // negative as a signed value
  EXPECT_TRUE(high < id);
  id.Invalidate();
  EXPECT_TRUE(id == invalid);
}

TEST(Text, RepeatingDigits) {
  struct Case {
    const char* text;
    bool expect;
  } cases[] = {{"1231", false}, {"1223", true}, {"a11", true}, {"ab", true},
               {"1-1", false},  {"x", false},   {"", false},   {"wxyz", true}};
  for (const auto& c : cases) EXPECT_EQ(STR_HasRepeatingDigits(c.text), c.expect) << c.text;
  EXPECT_FALSE(STR_HasRepeatingDigits(nullptr));
}

TEST(Text, MapToDigitsAndCharacterClasses) {
  EXPECT_STREQ(MapToDigits("Velm09").c_str(), "835609");
  EXPECT_STREQ(MapToDigits("12+3").c_str(), "");
  EXPECT_TRUE(IsPhoneDigit('#'));
  EXPECT_TRUE(IsPhoneDigit('*'));
  EXPECT_FALSE(IsPhoneDigit('+'));
  EXPECT_TRUE(IsPlusSign('+'));
  EXPECT_FALSE(IsPhoneSeparator('+'));
  EXPECT_TRUE(IsPhoneSeparator('/'));
  // The symbols of a route transformation: capital X and D only, no byte above 127.
  for (int c = 0; c < 256; ++c) {
    const bool symbol = (c >= '0' && c <= '9') || std::strchr("#*+@~DX", c) != nullptr;
    EXPECT_EQ(IsTransformationChar(char(c)), symbol && c != 0) << c;
  }
  ESL_String s("abc|||def");
  EXPECT_EQ(StrFind(s, "|||", 0), 3);
  EXPECT_EQ(StrFind(s, "|||", 4), -1);
  EXPECT_STREQ(StrPart(s, 6, -1).c_str(), "def");
  EXPECT_STREQ(StrPart(s, 0, 3).c_str(), "abc");
}

TEST(Text, CallIdText) {
  std::uint64_t id = (std::uint64_t(36) << 38) | (std::uint64_t(0x1F) << 30) |
                     (std::uint64_t(0xABC) << 12) | 0x123;
  TGCallID gc;
  gc.id = decltype(gc.id)(id);
  char buf[64];
  SYS_GCIdToStr(&gc, buf);
  EXPECT_STREQ(buf, "XXX10-1F-00ABC-123");
  gcid_to_str(0, buf);
  EXPECT_STREQ(buf, "XXXXX-00-00000-000");

  // The 'X' filling reads back as 33.
  TGCallID back;
  SYS_StrToGCId(&back, "XXX10-1F-00ABC-123");
  std::uint64_t b36 = 33ull * (36ull * 36 * 36 * 36 + 36ull * 36 * 36 + 36ull * 36) + 36;
  EXPECT_EQ(std::uint64_t(back.id),
            (b36 << 38) | (0x1Full << 30) | (0xABCull << 12) | 0x123);
  // A fully written id survives the round trip.
  std::uint64_t full = (std::uint64_t(12345678) << 38) | (0x7Eull << 30) | (0x3FFFFull << 12) | 0xFFF;
  gcid_to_str(full, buf);
  EXPECT_EQ(gcid_from_str(buf), full);
  SYS_StrToGCId(&back, "XXX10-1F-00ABC-12");
  EXPECT_EQ(back.id, 0);
  SYS_StrToGCId(&back, "XXX10+1F-00ABC-123");
  EXPECT_EQ(back.id, 0);
}

TEST(Text, HostDebugGroupsAreFoundByExactName) {
  ESL_Object_Manager_Scope om;
  void* a = CMN_DeclareClientsideDebugGroup("Forms");
  void* b = CMN_DeclareClientsideDebugGroup("forms");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(CMN_DeclareClientsideDebugGroup("Forms"), a);
  CMN_ClientsideDebugPrint("Forms", 1, "a line");
  CMN_ClientsideDebugPrint("New", 5, "filtered");
  EXPECT_NE(CMN_DeclareClientsideDebugGroup("New"), nullptr);
}

namespace {
void change_a(DB_ID*, SIPDevice_Profile*) {}
void delete_a(DB_ID*, SIPDevice_Profile*) {}
void change_b(DB_ID*, SIPDevice_Profile*) {}
void device_a(DB_ID*, Managed_Device*, SIPDevice_Profile*) {}
void device_b(DB_ID*, Managed_Device*, SIPDevice_Profile*) {}
}  // namespace

TEST(DeviceCallbacks, FirstRegistrationWinsAndKindsAreIndependent) {
  DP_CallbacksList list;
  EXPECT_EQ(list.GetProfileChangeCallback("TarnM"), nullptr);
  EXPECT_EQ(list.GetDeviceDeleteCallback("TarnM"), nullptr);
  list.RegisterProfileCallbacks("TarnM", &change_a, &delete_a);
  list.RegisterProfileCallbacks("TarnM", &change_b, nullptr);
  EXPECT_EQ(list.GetProfileChangeCallback("TarnM"), &change_a);
  EXPECT_EQ(list.GetProfileDeleteCallback("TarnM"), &delete_a);
  EXPECT_EQ(list.GetProfileChangeCallback("tarnm"), nullptr);
  EXPECT_EQ(list.GetDeviceChangeCallback("TarnM"), nullptr);
  list.RegisterDeviceCallbacks("TarnM", &device_b, nullptr);
  EXPECT_EQ(list.GetDeviceChangeCallback("TarnM"), &device_b);
  EXPECT_EQ(list.GetDeviceDeleteCallback("TarnM"), nullptr);
  EXPECT_EQ(list.GetProfileChangeCallback(nullptr), nullptr);
}

TEST(DeviceCallbacks, ManyRegistrationsKeepEarlierEntries) {
  DP_CallbacksList list;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("type" + std::to_string(i));
  for (int i = 0; i < 40; ++i)
    list.RegisterDeviceCallbacks(names[i].c_str(), i % 2 ? &device_a : &device_b, nullptr);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(list.GetDeviceChangeCallback(names[i].c_str()), i % 2 ? &device_a : &device_b);
}

TEST(Text, KeypadTable) {
  EXPECT_EQ(KeypadDigits[std::size_t('0')], 0);
  EXPECT_EQ(KeypadDigits[std::size_t('9')], 9);
  EXPECT_EQ(KeypadDigits[std::size_t('s')], 7);
  EXPECT_EQ(KeypadDigits[std::size_t('S')], 7);
  EXPECT_EQ(KeypadDigits[std::size_t('Z')], 9);
  for (int c : {int('*'), int('#'), int('+'), int(' '), int('-'), 0, 0x80, 0xC4, 0xFF}) EXPECT_EQ(KeypadDigits[std::size_t(c)], -1) << c;
}

TEST(Text, KeypadMapping) {
  EXPECT_STREQ(MapToDigits("1-800-FLOWERS").c_str(), "");
  EXPECT_STREQ(MapToDigits("800FLOWERS").c_str(), "8003569377");
  EXPECT_STREQ(MapToDigits("abc").c_str(), "222");
  EXPECT_STREQ(MapToDigits("ABC").c_str(), "222");
  EXPECT_STREQ(MapToDigits("a\xE4").c_str(), "");

  ESL_String t("1-800-FLOWERS");
  EXPECT_FALSE(MapToDigitsInPlace(t));
  EXPECT_STREQ(t.c_str(), "1-800-3569377");
  ESL_String u("Velm");
  EXPECT_TRUE(MapToDigitsInPlace(u));
  EXPECT_STREQ(u.c_str(), "8356");

  EXPECT_TRUE(SameKeypadDigits("CAB", "222"));
  EXPECT_FALSE(SameKeypadDigits("CAB", "2222"));
  EXPECT_TRUE(SameKeypadDigits("*", "#"));
  EXPECT_FALSE(SameKeypadDigits("A", "D"));
}

TEST(Text, SplitAndReplace) {
  ESL_String_Vector list;
  list.push_back("x");
  SplitText("1..2.", '.', list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list.at(1).c_str(), "1");
  EXPECT_STREQ(list.at(2).c_str(), "2");

  EXPECT_STREQ(ReplaceAll("a.b.c", ".", "..").c_str(), "a..b..c");
  EXPECT_STREQ(ReplaceAll("aaa", "aa", "b").c_str(), "ba");
  EXPECT_STREQ(ReplaceAll("abc", "x", "y").c_str(), "abc");
  EXPECT_STREQ(ReplaceAll("", "x", "y").c_str(), "");
}

TEST(Text, Versions) {
  ESL_Value_Vector<int> v;
  ParseVersion("10.2b.x.7", v);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 7);
  ESL_Value_Vector<int> none;
  ParseVersion("", none);
  ParseVersion(nullptr, none);
  EXPECT_TRUE(none.empty());

  struct Case {
    const char *a, *b;
    bool greater;
  } cases[] = {{"1.2.10", "1.2.9", true}, {"1.2", "1.2.0", false}, {"1.2.0", "1.2", true},
               {"1.2", "1.2", false},     {"2", "1.9.9", true},       {"1.9.9", "2", false}};
  for (const auto& c : cases) EXPECT_EQ(VersionGreater(c.a, c.b), c.greater) << c.a << " " << c.b;
}

// The shared identities and the text form of a database identity.
TEST(RecordIdentity, EmptyIdsTextsAndTheRightSuccessor) {
  EXPECT_EQ(&empty_TID(), &empty_TID());
  EXPECT_EQ(empty_TID().idx, 0xFFFF);
  EXPECT_EQ(empty_TID().hash, 0);
  EXPECT_EQ(&null_DB_ID(), &null_DB_ID());
  EXPECT_EQ(null_DB_ID().boxID, 0u);
  EXPECT_EQ(null_DB_ID().dbID, -1);
  const struct {
    const char* text;
    std::uint32_t box;
    std::int32_t db;
  } from[] = {
      {nullptr, 0, -1},         {"", 0, -1},
      {"1A.ff", 0x1A, 0xFF},    {"ffffffff.ffffffff", 0xFFFFFFFFu, -1},
      {"4294967301", 1, 5},     {"-1", 0xFFFFFFFFu, -1},
      {"12", 0, 12},            {"12x", 0, -1},  // not a number: null
      {"1.2.3", 0, -1},         {"100000000.1", 0, -1},  // a box id beyond 32 bits
      {"99999999999999999999", 0, -1},  // beyond 64 bits
  };
  for (const auto& c : from) {
    const DB_ID id = DB_IDFromText(c.text);
    EXPECT_EQ(id.boxID, c.box) << (c.text ? c.text : "(null)");
    EXPECT_EQ(id.dbID, c.db) << (c.text ? c.text : "(null)");
  }
  EXPECT_EQ(DB_IDToText(DB_ID{1, 5}), "4294967301");
  EXPECT_EQ(DB_IDToText(DB_ID{0, -1}), "4294967295");  // the database id counts as unsigned
  EXPECT_EQ(DB_IDToText(DB_ID{0xFFFFFFFFu, -1}), "-1");
  for (const DB_ID& id : {DB_ID{7, 9}, DB_ID{0x80000000u, 0}, DB_ID{3, -2}}) {
    const DB_ID back = DB_IDFromText(DB_IDToText(id).c_str());
    EXPECT_EQ(back.boxID, id.boxID);
    EXPECT_EQ(back.dbID, id.dbID);
  }
  EXPECT_EQ(SuccUserRightType(urNo), urYes);
  EXPECT_EQ(SuccUserRightType(urYes), urNo);
  EXPECT_EQ(SuccUserRightType(UserRightType(7)), urNo);
}
