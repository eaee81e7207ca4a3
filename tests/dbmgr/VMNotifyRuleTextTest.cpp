// The local conversion between a voice-mail notification rule's text and the host's record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "uilib/dbmgr/DMC_Exports.h"

namespace {

// The library's base services (texts among them) for the whole program.
class Library_Environment : public ::testing::Environment {
 public:
  // GoogleTest calls SetUp once before the first test and TearDown once after the last. It also
  // owns the registered environment object, so nothing here deletes it.
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// The record only borrows the tries array through its pointer, so the caller's array must outlive
// the record. A count of 0 goes with a null pointer.
t_vm_notify_record sample(t_VMNotificationStatement* tries, std::int32_t count) {
  t_vm_notify_record r{};
  r.enabled = true;
  r.from = "5551234";
  r.sourceMediaTypes = vmsmmt_VOICE_MAIL | vmsmmt_FAX;
  r.messageClass = vmnct_URGENT;
  r.minutesFrom = 480;
  r.minutesTo = 1020;
  // 0x3E sets bits 1 to 5 and leaves bit 0 clear, so a shifted mask would show up after the round
  // trip.
  r.daysOfWeek = 0x3E;
  r.sendToEMail = "not part of the rule";
  r.vmPostProcessing = vmnppt_MarkSaved;
  r.periodInHours = 4;
  r.startInSecs = 3600;
  r.olderThan = 600;
  r.statements = {count, tries};
  return r;
}

}  // namespace

TEST(VMNotifyRuleText, ARecordComesBackFromItsTextFieldByField) {
  t_VMNotificationStatement tries[2] = {
      {vmnt_email, "boss@example.org", vmnd_simultaneously, 1, true, 0},
      {vmnt_phonecall, "5550100,5550101", vmnd_rotate_across_messages, 3, false, 15}};
  const t_vm_notify_record in = sample(tries, 2);
  const char* text = nullptr;
  DMC_CompileVMNotifyRule(&text, &in);
  ASSERT_NE(text, nullptr);
  // The copy is needed because a later compile stores a new pointer in text, and the two results
  // are then compared by content.
  const std::string kept = text;

  t_vm_notify_record out{};
  // Set beforehand to show that the parse leaves this field alone: neither the sender's value nor
  // an empty one may replace it.
  out.sendToEMail = "the caller's";
  DMC_ParseVMNotifyRule(&out, kept.c_str());
  EXPECT_EQ(int(out.enabled), int(in.enabled));
  EXPECT_STREQ(out.from, in.from);
  EXPECT_EQ(int(out.sourceMediaTypes), int(in.sourceMediaTypes));
  EXPECT_EQ(int(out.messageClass), int(in.messageClass));
  EXPECT_EQ(int(out.minutesFrom), int(in.minutesFrom));
  EXPECT_EQ(int(out.minutesTo), int(in.minutesTo));
  EXPECT_EQ(int(out.daysOfWeek), int(in.daysOfWeek));
  EXPECT_STREQ(out.sendToEMail, "the caller's");
  EXPECT_EQ(int(out.vmPostProcessing), int(in.vmPostProcessing));
  EXPECT_EQ(int(out.periodInHours), int(in.periodInHours));
  EXPECT_EQ(int(out.startInSecs), int(in.startInSecs));
  EXPECT_EQ(int(out.olderThan), int(in.olderThan));
  // A wrong count has to stop the test here, since the loop below would otherwise index past the
  // parsed array.
  ASSERT_EQ(int(out.statements.count), int(2));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const t_VMNotificationStatement& a = tries[i];
    const t_VMNotificationStatement& b = out.statements.items[i];
    EXPECT_EQ(int(b.transport), int(a.transport));
    EXPECT_STREQ(b.destinations, a.destinations);
    EXPECT_EQ(int(b.method), int(a.method));
    EXPECT_EQ(int(b.repeatCounter), int(a.repeatCounter));
    EXPECT_EQ(int(b.attachMedia), int(a.attachMedia));
    EXPECT_EQ(int(b.pauseMins), int(a.pauseMins));
  }
  // The parsed array belongs to the caller and is released with std::free, after the last read of
  // its items.
  std::free(out.statements.items);

  // The text does not depend on the sender's e-mail field, and the same record gives the same text.
  t_vm_notify_record other = in;
  other.sendToEMail = nullptr;
  DMC_CompileVMNotifyRule(&text, &other);
  EXPECT_EQ(kept, text);
  // Stays behind the comparison, which is the last read of text.
  _DMC_CompilerFree();
}

TEST(VMNotifyRuleText, NoTriesGiveATextWithoutTriesAndAnEmptyArray) {
  const t_vm_notify_record in = sample(nullptr, 0);
  const char* text = nullptr;
  DMC_CompileVMNotifyRule(&text, &in);
  ASSERT_NE(text, nullptr);
  const std::string kept = text;
  t_vm_notify_record out{};
  DMC_ParseVMNotifyRule(&out, kept.c_str());
  EXPECT_EQ(int(out.statements.count), int(0));
  // With no tries there is no array either, so this test has nothing to free.
  EXPECT_TRUE(out.statements.items == nullptr);
  EXPECT_STREQ(out.from, "5551234");
}

TEST(VMNotifyRuleText, AParseKeepsNothingOfTheConversionBefore) {
  t_VMNotificationStatement tries[1] = {{vmnt_email, "a@example.org", vmnd_sequentially, 2, true, 5}};
  const t_vm_notify_record full = sample(tries, 1);
  const char* text = nullptr;
  DMC_CompileVMNotifyRule(&text, &full);
  t_vm_notify_record out{};
  DMC_ParseVMNotifyRule(&out, text);
  // out keeps the stale items pointer after this, so the next parse must overwrite it without
  // reading or freeing it.
  std::free(out.statements.items);

  // A text that sets only the switch: every other field gets its empty value.
  DMC_ParseVMNotifyRule(&out, "VER:2|||ENABLED:1|||");
  EXPECT_TRUE(bool(out.enabled));
  EXPECT_STREQ(out.from, "");
  // The first parse left 480 here, so 0 proves that the field was reset and not just skipped.
  EXPECT_EQ(int(out.minutesFrom), int(0));
  EXPECT_EQ(int(out.messageClass), int(0));
  EXPECT_EQ(int(out.olderThan), int(0));
  EXPECT_EQ(int(out.periodInHours), int(0));
  EXPECT_EQ(int(out.statements.count), int(0));
  EXPECT_TRUE(out.statements.items == nullptr);
  // A null text is read as an empty one: the old layout with its single try to nobody.
  DMC_ParseVMNotifyRule(&out, nullptr);
  EXPECT_FALSE(bool(out.enabled));
  ASSERT_EQ(int(out.statements.count), int(1));
  EXPECT_STREQ(out.statements.items[0].destinations, "");
  // Even the single try to nobody comes in an allocated array that the caller must free.
  std::free(out.statements.items);
}
