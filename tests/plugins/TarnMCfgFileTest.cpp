// The TarnM configuration text: parsing, merge order of the four texts, writing, refusals.
#include <gtest/gtest.h>

#include "TarnMCfgFile.h"

namespace {

// ---- merge order: profile generated, device generated, profile custom, device custom ----

struct MergeCase {
  // Becomes the last part of the test's name, so it must be unique in the list and consist of
  // letters, digits or underscores.
  const char* name;
  // True for the flat format of plain "key = value" lines, false for the one with items grouped
  // under bracketed section lines.
  bool newFormat;
  // Listed in merge order: where two texts set the same key, the one further right wins.
  std::string profileGen, deviceGen, profileCustom, deviceCustom;
  std::string expected;
};

class TarnMMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(TarnMMerge, LaterTextsWin) {
  const MergeCase& c = GetParam();
  EXPECT_EQ(MergePhoneFile(c.profileGen, c.deviceGen, c.profileCustom, c.deviceCustom, c.newFormat), c.expected);
}

// Some cases differ by format. In the new one a line with "#" is dropped whole, so "a = 2 # note"
// leaves a at 1, while in the old one ";;" cuts only the rest of its line. A section keeps the
// spelling of its first header, but a key takes the spelling of its last setting.
INSTANTIATE_TEST_SUITE_P(
    Texts, TarnMMerge,
    testing::Values(
        MergeCase{"NewDeviceOverridesProfile", true, "a = 1\nb = 2\n", "b = 3\n", "", "", "a = 1\nb = 3\n"},
        MergeCase{"NewProfileCustomOverridesDevice", true, "a = 1\n", "a = 2\n", "a = 3\n", "", "a = 3\n"},
        MergeCase{"NewDeviceCustomWinsLast", true, "a = 1\n", "a = 2\n", "a = 3\n", "a = 4\n", "a = 4\n"},
        MergeCase{"NewKeysKeepFirstPositionNewAppended", true, "a = 1\nb = 2\n", "c = 3\n", "b = 9\nd = 4\n", "",
                  "a = 1\nb = 9\nc = 3\nd = 4\n"},
        MergeCase{"NewKeyCaseLastFormShown", true, "Key.One = 1\n", "", "key.one = 2\n", "", "key.one = 2\n"},
        MergeCase{"NewEmptyValueStillOverrides", true, "a = 1\n", "", "", "a =\n", "a = \n"},
        MergeCase{"NewCommentLinesSkippedWhole", true, "a = 1\n", "", "a = 2 # note\n#b = 3\n", "", "a = 1\n"},
        MergeCase{"NewCrLfBecomesLf", true, "a = 1\r\n", "b = 2\r", "", "", "a = 1\nb = 2\n"},
        MergeCase{"OldSameSectionAnyCaseAndBlanks", false, "[ cfg:/phone/config/user.ini,reboot=1 ]\nx = 1\ny = 2\n", "",
                  "[cfg:/PHONE/config/user.ini,reboot=1]\ny = 5\n", "",
                  "[ cfg:/phone/config/user.ini,reboot=1 ]\nx = 1\ny = 5\n"},
        MergeCase{"OldNewSectionsAppendedAfterGenerated", false, "[ s1 ]\na = 1\n", "[ s2 ]\nb = 2\n", "[ s3 ]\nc = 3\n",
                  "[ s1 ]\na = 4\n", "[ s1 ]\na = 4\n\n[ s2 ]\nb = 2\n\n[ s3 ]\nc = 3\n"},
        MergeCase{"OldSameKeyOtherSectionKeptApart", false, "[ s1 ]\na = 1\n", "[ s2 ]\na = 2\n", "", "",
                  "[ s1 ]\na = 1\n\n[ s2 ]\na = 2\n"},
        MergeCase{"OldTrailingCommentCut", false, "[ s ]\na = 1 ;; why\n;; only a comment\n", "", "", "",
                  "[ s ]\na = 1\n"},
        MergeCase{"ValueKeepsFurtherEquals", true, "url = http://h/?a=b\n", "", "", "", "url = http://h/?a=b\n"},
        MergeCase{"AllEmpty", false, "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the suite's name, because the parameterized tests run under
// "Texts/TarnMMerge".
TEST(TarnMMerge, NewFormatPasswordsShareOneItemInTheFirstPosition) {
  // Both password lines have the same key, so the second replaces the value of the first:
  // admin:bbbbb remains, and it stands before x because a key keeps the place where it first
  // appeared.
  const std::string gen = "security.user_password = user:aaaa\nx = 1\nsecurity.user_password = admin:bbbbb\n";
  EXPECT_EQ(MergePhoneFile(gen, "", "", "", true), "security.user_password = admin:bbbbb\nx = 1\n");
}

// The old format writes a section even without items and puts a blank line between sections. The
// new format has no section lines, so the empty section leaves no trace there.
TEST(TarnMMerge, SectionWithoutItemsWritesOnlyItsLine) {
  TTarnMCfgFile f;
  f.GetOrCreateSection("empty");
  f.SetValue("s", "k", "v");
  EXPECT_EQ(f.GetBody(false), "[ empty ]\n\n[ s ]\nk = v\n");
  EXPECT_EQ(f.GetBody(true), "k = v\n");
}

TEST(TarnMMerge, EmptyValueMarkerReadsBackEmpty) {
  TTarnMConfigSection s("s");
  s.SetValue("a", "");
  // An empty value is kept as this marker, so setting "" and setting the marker itself give the
  // same item. GetValue turns it back into "", and GetItem shows the stored form. The lookup of
  // "B" finds "b", as keys ignore case.
  s.SetValue("b", "<%empty-value%>");
  EXPECT_EQ(s.GetValue("a"), "");
  EXPECT_EQ(s.GetValue("B"), "");
  EXPECT_EQ(s.GetItemCount(), 2);
  EXPECT_EQ(s.GetItem(0), "a=<%empty-value%>");
}

// ---- refusals ----

struct Refusal {
  const char* name;
  bool newFormat;
  std::string text;
  std::string message;
};

class TarnMValidate : public testing::TestWithParam<Refusal> {};

TEST_P(TarnMValidate, RefusesWithLineAndChangesNothing) {
  const Refusal& r = GetParam();
  std::string message;
  EXPECT_FALSE(TTarnMCfgFile::Validate(r.text, r.newFormat, message));
  EXPECT_EQ(message, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TarnMValidate,
    testing::Values(
        Refusal{"OldItemBeforeSection", false, "a = 1\n", "Line: 1, Section expected before any parameters"},
        Refusal{"OldSectionWithComment", false, "[ s ] ;; c\n", "Line: 1, Closing bracket expected"},
        Refusal{"OldUnclosedSection", false, "\n\n[ s\n", "Line: 3, Closing bracket expected"},
        Refusal{"OldNoEquals", false, "[ s ]\nkey\n", "Line: 2, Symbol expected: '='"},
        Refusal{"OldEmptySectionName", false, "[ ]\na = 1\n", "Line: 2, Section expected before any parameters"},
        Refusal{"NewBracketLine", true, "[ s ]\n", "Line: 1, Symbol expected: '='"},
        Refusal{"NewNoEquals", true, "a = 1\r\nb\r\n", "Line: 2, Symbol expected: '='"},
        Refusal{"CrAloneEndsALine", true, "a = 1\rb\r", "Line: 2, Symbol expected: '='"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TarnMValidate, AcceptsGoodTextsWithAnEmptyMessage) {
  // Starts non-empty to show that a successful check clears the message and does not just leave it
  // alone.
  std::string message = "stale";
  EXPECT_TRUE(TTarnMCfgFile::Validate("[ s ]\n;; c\na = 1\n", false, message));
  EXPECT_EQ(message, "");
  // A comment, a blank line and spaces around an item are all accepted in the new format.
  EXPECT_TRUE(TTarnMCfgFile::Validate("# c\n\n  a = 1  \n", true, message));
}

TEST(TarnMValidate, ItemsBeforeTheBadLineStay) {
  TTarnMCfgFile f;
  EXPECT_THROW(f.MergeBody("a = 1\nbad\nc = 3\n", true), ETarnMConfig);
  EXPECT_EQ(f.GetBody(true), "a = 1\n");
}

TEST(TarnMValidate, CommentedCustomIsInertForTheNewFormat) {
  // The text has a section line, which the new format would refuse for its missing "=", and a last
  // line without a line break, which has to be commented out as well. After that the merge yields
  // only the generated x.
  const std::string old = "[ s ]\na = 1\nb = 2";
  const std::string inert = CommentedCustom(old);
  std::string message;
  EXPECT_TRUE(TTarnMCfgFile::Validate(inert, true, message));
  EXPECT_EQ(MergePhoneFile("x = 1\n", "", inert, "", true), "x = 1\n");
}

}  // namespace
