// Keypad digits, repeated digits, call id texts, host debug groups, device-type callbacks.
#include <gtest/gtest.h>

#include "IPC_TGCallID.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/ClientsideDebug.h"
#include "uilib/DP_CallbacksList.h"
#include "uilib/TextUtils.h"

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
void change_a(void*) {}
void delete_a(void*) {}
void change_b(void*) {}
}  // namespace

TEST(DeviceCallbacks, FirstRegistrationWinsAndKindsAreIndependent) {
  DP_CallbacksList list;
  EXPECT_EQ(list.GetProfileChangeCallback("Aastra"), nullptr);
  EXPECT_EQ(list.GetDeviceDeleteCallback("Aastra"), nullptr);
  list.RegisterProfileCallbacks("Aastra", &change_a, &delete_a);
  list.RegisterProfileCallbacks("Aastra", &change_b, nullptr);
  EXPECT_EQ(list.GetProfileChangeCallback("Aastra"), &change_a);
  EXPECT_EQ(list.GetProfileDeleteCallback("Aastra"), &delete_a);
  EXPECT_EQ(list.GetProfileChangeCallback("aastra"), nullptr);
  EXPECT_EQ(list.GetDeviceChangeCallback("Aastra"), nullptr);
  list.RegisterDeviceCallbacks("Aastra", &change_b, nullptr);
  EXPECT_EQ(list.GetDeviceChangeCallback("Aastra"), &change_b);
  EXPECT_EQ(list.GetDeviceDeleteCallback("Aastra"), nullptr);
  EXPECT_EQ(list.GetProfileChangeCallback(nullptr), nullptr);
}

TEST(DeviceCallbacks, ManyRegistrationsKeepEarlierEntries) {
  DP_CallbacksList list;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("type" + std::to_string(i));
  for (int i = 0; i < 40; ++i)
    list.RegisterDeviceCallbacks(names[i].c_str(), i % 2 ? &change_a : &change_b, nullptr);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(list.GetDeviceChangeCallback(names[i].c_str()), i % 2 ? &change_a : &change_b);
}
