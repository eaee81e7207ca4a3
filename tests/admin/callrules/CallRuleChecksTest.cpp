// Destination checks of the call-rule dialogs and the find-me destination list.
#include <gtest/gtest.h>

#include "forms/callrules/CallRuleChecks.h"
#include "kdb/modules/CallRouting.h"
#include "../core/CoreTestEnvironment.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Both checks run on every text, and no text here passes both. Empty text counts as a phone number
// but not as a mailbox. The mailbox prefix depends on case: "voicemail.100" passes and
// "Voicemail.100" does not, while "Voice.Mail..100" does.
TEST(CallRuleChecks, PhoneNumbersAndMailboxes) {
  const struct {
    const char* text;
    bool phone, mailbox;
  } cases[] = {
      {"+1 (555) 0100", true, false}, {"555-0100 (x)", false, false}, {"", true, false},       {"#12*3,4.5", true, false},
      {"100\u00e9", false, false},    {"voicemail.100.2", false, true}, {"voicemail.100.9", false, false},
      {"voicemail.100", false, true}, {"Voicemail.100", false, false}, {"voice.mail.100.-3", false, true},
      {"Voice.Mail..100", false, true}, {"voicemail.", false, false},  {"voicemail.1a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CHR_IsValidPhoneNumber(QString::fromUtf8(c.text)), c.phone) << c.text;
    EXPECT_EQ(CHR_IsValidVoiceMailBoxNumber(QString::fromUtf8(c.text)), c.mailbox) << c.text;
  }
  // A separate, differently named check from the one in the table; it too accepts empty text.
  EXPECT_TRUE(CHR_IsPhoneNumber(QString()));
  EXPECT_TRUE(CHR_IsPhoneNumber(QStringLiteral("#5")));
  EXPECT_FALSE(CHR_IsPhoneNumber(QStringLiteral("Internal")));
}

TEST(CallRuleChecks, ForwardDestinationsAndCallers) {
  const struct {
    const char* text;
    bool ok;
  } forwards[] = {{"100", true},          {"voicemail.100.2", true}, {"ann@10.0.0.1", true}, {"ann@example.com", true},
                  {"ann@bad host", false}, {"10x", false},           {"ann@", false},
                  // Characters a rule's text cannot hold, before the "@" too.
                  {"a\"b@example.com", false}, {"100\t", false}};
  // The check returns an error message, and an empty string means the destination is accepted.
  for (const auto& f : forwards) EXPECT_EQ(CheckForwardDestination(QLatin1String(f.text)).isEmpty(), f.ok) << f.text;
  EXPECT_EQ(CheckForwardDestination(QStringLiteral("10x")), QStringLiteral("Phone number or extension you entered is invalid!"));

  QString entry;
  EXPECT_TRUE(ValidateCallerEntry(QStringLiteral("100"), &entry).isEmpty());
  // An accepted number is written to entry with a "#" in front, so "100" becomes "#100"; an
  // address is written as it stands.
  EXPECT_EQ(entry, QStringLiteral("#100"));
  EXPECT_TRUE(ValidateCallerEntry(QStringLiteral("ann@example.com"), &entry).isEmpty());
  EXPECT_EQ(entry, QStringLiteral("ann@example.com"));
  // The message quotes the input untrimmed, so both blanks show.
  EXPECT_EQ(ValidateCallerEntry(QStringLiteral("  "), &entry), QStringLiteral("\"  \" is invalid Phone Number or User ID"));
  EXPECT_EQ(ValidateCallerEntry(QStringLiteral("1a"), &entry), QStringLiteral("\"1a\" is invalid Phone Number or User ID"));
  EXPECT_FALSE(ValidateCallerEntry(QStringLiteral("ann@"), &entry).isEmpty());
  // A caller list splits at commas and quotes its entries: an entry holds neither.
  for (const char* text : {"555,1234", "a\"b@example.com", "o'neil@example.com", "100\n"}) {
    // Emptied before each call, because an accepted call above left text in it. Finding it still
    // empty afterwards shows that refused input writes nothing there.
    entry.clear();
    EXPECT_EQ(ValidateCallerEntry(QString::fromUtf8(text), &entry),
              QStringLiteral("\"%1\" is invalid Phone Number or User ID").arg(QString::fromUtf8(text)))
        << text;
    EXPECT_TRUE(entry.isEmpty()) << text;
  }
  EXPECT_TRUE(IsPhoneIdText(QStringLiteral("SEP0004-ab_c~1")));
  EXPECT_FALSE(IsPhoneIdText(QStringLiteral("a b")));
  EXPECT_FALSE(IsPhoneIdText(QStringLiteral("a\"b")));
}

// One meta device with the id "home". Its detailed name differs from its plain name, so the tests
// can tell which of the two is displayed.
std::vector<KDB_CallRouting::TMetaDevice> metaDevices() {
  std::vector<KDB_CallRouting::TMetaDevice> m;
  m.emplace_back(QStringLiteral("home"), QStringLiteral("Home phone"), true);
  m.back().DetailedName = QStringLiteral("Home phone (555)");
  return m;
}

TEST(CallRuleChecks, DestinationListReadsAndWritesFormattedContacts) {
  TDestinationList l(4, metaDevices());
  // The first character of each entry selects its type: "#200" is the phone number 200, and
  // "$home" is a meta device because "home" is in the list passed to the constructor.
  l.SetDelimitedText(QStringLiteral("\"#200\",\"$home\""));
  EXPECT_EQ(l.Line(0).Data.DType, chrdtPhoneNumber);
  EXPECT_EQ(l.Line(1).Data.DType, chrdtMetaDevice);
  EXPECT_EQ(l.Line(1).Data.DisplayValue, QStringLiteral("Home phone (555)"));
  EXPECT_TRUE(l.Line(2).Active);  // one empty line offered
  EXPECT_EQ(l.Line(2).Data.DType, chrdtUndefined);
  EXPECT_FALSE(l.Line(3).Active);
  // The contacts text joins the display values for reading, while the delimited text keeps the
  // prefixes and quotes and so can be loaded again.
  EXPECT_EQ(l.GetContacts(), QStringLiteral("200, Home phone (555)"));
  EXPECT_EQ(l.GetDelimitedText(), QStringLiteral("\"#200\",\"$home\""));

  // An unknown "$" value is a phone id showing itself; all my phones disables that choice.
  TDestinationList ids(4, metaDevices());
  ids.SetDelimitedText(QStringLiteral("\"$SEP01\",\"*\""));
  EXPECT_EQ(ids.Line(0).Data.DType, chrdtDeviceID);
  EXPECT_EQ(ids.Line(0).Data.DisplayValue, QStringLiteral("SEP01"));
  EXPECT_EQ(ids.Line(1).Data.DType, chrdtAllDevices);
  for (int i = 0; i < ids.Count(); ++i) EXPECT_FALSE(ids.Line(i).AllMyPhonesEnabled) << i;
  EXPECT_EQ(ids.GetContacts(), QStringLiteral("SEP01, All my phones"));

  // A phone id holding a quote, a comma or a bracket survives the text.
  TDestinationList odd(4, metaDevices());
  // SetDestination stores this id as given, although IsPhoneIdText refuses text with a quote. When
  // written, the quote inside is doubled, so a",(b) becomes "$a"",(b)" with its comma inside the
  // quoted entry.
  odd.SetDestination(0, chrdtDeviceID, QStringLiteral("a\",(b)"), QStringLiteral("a\",(b)"));
  const QString text = odd.GetDelimitedText();
  EXPECT_EQ(text, QStringLiteral("\"$a\"\",(b)\""));
  TDestinationList back(4, metaDevices());
  back.SetDelimitedText(text);
  EXPECT_EQ(back.Line(0).Data.Value, QStringLiteral("a\",(b)"));
  EXPECT_EQ(back.Line(1).Data.DType, chrdtUndefined);

  // More entries than lines: the first four are kept.
  TDestinationList many(4, metaDevices());
  // The list was built with four lines, so "#5" has no place and is missing when the text is
  // written back.
  many.SetDelimitedText(QStringLiteral("\"#1\",\"#2\",\"#3\",\"#4\",\"#5\""));
  EXPECT_EQ(many.GetDelimitedText(), QStringLiteral("\"#1\",\"#2\",\"#3\",\"#4\""));
}

TEST(CallRuleChecks, DestinationListChecksAndClears) {
  TDestinationList l(4, metaDevices());
  l.SetDestination(0, chrdtPhoneNumber, QStringLiteral("200"), QStringLiteral("200"));
  l.SetDestination(1, chrdtPhoneNumber, QString(), QString());
  // Check also changes the list: it resets a phone line with an empty value to undefined instead
  // of reporting it. Empty text would pass as a phone number, so the line has to be dropped rather
  // than refused.
  EXPECT_TRUE(l.Check().isEmpty());  // the emptied line is dropped
  EXPECT_EQ(l.Line(1).Data.DType, chrdtUndefined);
  EXPECT_EQ(l.GetDelimitedText(), QStringLiteral("\"#200\""));
  l.SetDestination(1, chrdtPhoneNumber, QStringLiteral("2x"), QStringLiteral("2x"));
  EXPECT_EQ(l.Check(), QStringLiteral("\"2x\" is invalid Phone Number or User ID"));
  // A refused line keeps its text, so the user can correct "2x" instead of typing it again.
  EXPECT_EQ(l.Line(1).Data.Value, QStringLiteral("2x"));  // the line stays as entered
  l.ClearAll();
  EXPECT_FALSE(l.IsAnyDefinedDestination());
  // Clearing leaves the same shape as a list with nothing entered: the first line is offered and
  // the next stays inactive until it is needed.
  EXPECT_TRUE(l.Line(0).Active);
  EXPECT_FALSE(l.Line(1).Active);
}

}  // namespace
