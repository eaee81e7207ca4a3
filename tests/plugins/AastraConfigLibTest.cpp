// The configuration-text library: its text format, its handles and its bounds, through the C
// interface the plug-ins call.
#include <gtest/gtest.h>

#include <string>

#include "AastraConfigLib.h"
#include "AastraConfigText.h"

namespace {

// Owns one profile handle for a scope, so it is released even when an assertion leaves the test
// early.
struct Handle {
  std::uint32_t h = ProfileConfigReset();
  ~Handle() { ProfileConfigFree(h); }
};

TEST(AastraConfigText, ValidAndInvalidBodies) {
  struct Case {
    const char* body;
    bool valid;
  };
  // A last line may lack its newline, and CRLF endings are accepted, but a lone carriage return
  // inside a line is not. Keys must be non-empty and free of quotes.
  const Case cases[] = {
      {"", true},
      {"a : 1\n", true},
      {"a : 1", true},
      {"a:1\nb :2\n", true},
      {"\n\n# only a comment\n", true},
      {"sip dial plan : \"x+#|xx+**\"\n", true},
      {"a : 1 # trailing note\n", true},
      {"a : \"unbalanced\n", false},
      {"just words\n", false},
      {" : value\n", false},
      {"a : 1\nno colon here\n", false},
      {"key \"q\" : 1\n", false},
      {"a : 1\r\nb : 2\r\n", true},
      {"a : x\ry\n", false},
  };
  for (const Case& c : cases) {
    aastracfg::ConfigText t;
    EXPECT_EQ(t.Parse(c.body), c.valid) << c.body;
    // Parsing is all or nothing: "a : 1" followed by a bad line leaves no keys, not one.
    if (!c.valid) EXPECT_EQ(t.KeyCount(), 0u) << c.body;
  }
}

TEST(AastraConfigText, ValuesAsWrittenOrderKeptNewKeysAppended) {
  aastracfg::ConfigText t;
  ASSERT_TRUE(t.Parse("b : 2\n# note\na : \"x#y\"   # why\nVLAN id :  7 \n\nempty :\n"));
  // The quotes belong to the value, and a # between them does not start a comment.
  EXPECT_EQ(t.Value("a"), "\"x#y\"");
  EXPECT_EQ(t.Value("VLAN id"), "7");
  EXPECT_EQ(t.Value("vlan id"), "");  // keys keep their case
  EXPECT_TRUE(t.Exists("empty"));
  EXPECT_EQ(t.Value("empty"), "");
  EXPECT_FALSE(t.Exists("missing"));
  t.Set("c", "3");
  t.Set("b", "22");
  // The body is written anew, not echoed: spacing around the colon and before a trailing comment
  // is normalised, while comments and blank lines stay. Changing b keeps its place; the new key c
  // goes to the end.
  EXPECT_EQ(t.Body(), "b : 22\n# note\na : \"x#y\" # why\nVLAN id : 7\n\nempty : \nc : 3\n");
  EXPECT_EQ(t.KeyList(), "b\na\nVLAN id\nempty\nc\n");
  t.Delete("a");
  t.Delete("nothing");
  EXPECT_EQ(t.KeyList(), "b\nVLAN id\nempty\nc\n");
  EXPECT_EQ(t.Value("c"), "3");
}

TEST(AastraConfigText, RepeatedKeyKeepsFirstPlaceAndLastValue) {
  aastracfg::ConfigText t;
  ASSERT_TRUE(t.Parse("a : 1\nb : 2\na : 3\n"));
  EXPECT_EQ(t.Body(), "a : 3\nb : 2\n");
}

// No value can add a line or a key of its own, and every value reads back from the body.
TEST(AastraConfigText, ValuesCannotBreakTheText) {
  struct Case {
    const char* value;
    const char* stored;
  };
  // Each line-break character becomes one space, so "\r\n" leaves two. A #, an inner quote or an
  // outer space makes Set quote the value and double its inner quotes: say "hi is stored as "say
  // ""hi". A value that is already quoted stays as it is.
  const Case cases[] = {
      {"plain", "plain"},
      {"Bob\nadmin password : 1", "Bob admin password : 1"},
      {"a\r\nb", "a  b"},
      {"pa#ss", "\"pa#ss\""},
      {"say \"hi", "\"say \"\"hi\""},
      {" padded ", "\" padded \""},
      {"\"quoted\"", "\"quoted\""},
  };
  for (const Case& c : cases) {
    aastracfg::ConfigText t;
    ASSERT_TRUE(t.Set("screen name", c.value));
    EXPECT_EQ(t.Value("screen name"), c.stored) << c.value;
    aastracfg::ConfigText back;
    ASSERT_TRUE(back.Parse(t.Body())) << c.value;
    // A count of one shows that "admin password : 1" stayed inside the value instead of becoming a
    // key.
    EXPECT_EQ(back.KeyCount(), 1u) << c.value;
    EXPECT_EQ(back.Value("screen name"), c.stored) << c.value;
  }
  aastracfg::ConfigText t;
  // Unlike values, unsuitable keys are refused outright rather than rewritten, and nothing is
  // stored.
  for (const char* bad : {"", "a:b", "a\nb", "x#", "\"k\"", " lead"}) EXPECT_FALSE(t.Set(bad, "1")) << bad;
  EXPECT_EQ(t.KeyCount(), 0u);
}

TEST(AastraConfigText, Bounds) {
  aastracfg::ConfigText t;
  std::string many;
  // The <= builds one key more than the limit, with every line valid in itself.
  for (std::size_t i = 0; i <= aastracfg::kMaxKeys; ++i) many += "k" + std::to_string(i) + " : v\n";
  EXPECT_FALSE(t.Parse(many));
  // One long comment line holds no keys, so only the body size can make this fail.
  EXPECT_FALSE(t.Parse(std::string(aastracfg::kMaxBodyBytes + 1, '#')));
  EXPECT_FALSE(t.Parse("k : " + std::string(aastracfg::kMaxValueBytes + 1, 'v') + "\n"));
  EXPECT_FALSE(t.Parse(std::string(aastracfg::kMaxKeyBytes + 1, 'k') + " : v\n"));
  // An empty body parses, giving the filling loop a table with no keys.
  ASSERT_TRUE(t.Parse(""));
  for (std::size_t i = 0; i < aastracfg::kMaxKeys; ++i) ASSERT_TRUE(t.Set("k" + std::to_string(i), "v"));
  EXPECT_FALSE(t.Set("one more", "v"));
  // The key limit applies to new keys only; a full table still accepts a change to an existing
  // one.
  EXPECT_TRUE(t.Set("k1", "changed"));
  EXPECT_FALSE(t.Set("k2", std::string(aastracfg::kMaxValueBytes + 1, 'v')));
  aastracfg::ConfigText back;
  // Whatever Set accepted up to the key limit must also pass Parse, or a full configuration could
  // be written but not read back.
  EXPECT_TRUE(back.Parse(t.Body()));
}

TEST(AastraConfigLib, ProfileAndDeviceHandles) {
  // Counts are compared with this starting value, so handles held elsewhere do not disturb the
  // test.
  const std::uint32_t before = AastraConfigHandleCount();
  const std::uint32_t p = ProfileConfigReset();
  const std::uint32_t d = DeviceConfigReset();
  EXPECT_NE(p, kAastraConfigNoHandle);
  EXPECT_NE(p, d);
  EXPECT_EQ(AastraConfigHandleCount(), before + 2);
  EXPECT_TRUE(ProfileConfigSetBody(p, "tone set : US\n"));
  EXPECT_TRUE(DeviceConfigSetBody(d, "ip : 10.0.0.5\n"));
  // The kinds are kept apart: a profile handle is no device handle.
  EXPECT_STREQ(DeviceConfigGetValue(p, "tone set"), "");
  EXPECT_FALSE(DeviceConfigSetBody(p, "a : 1\n"));
  EXPECT_STREQ(ProfileConfigGetValue(p, "tone set"), "US");
  EXPECT_STREQ(DeviceConfigGetValue(d, "ip"), "10.0.0.5");
  ProfileConfigSetValue(p, "language", "0");
  EXPECT_TRUE(ProfileConfigExists(p, "language"));
  ProfileConfigDeleteValue(p, "language");
  EXPECT_FALSE(ProfileConfigExists(p, "language"));
  EXPECT_STREQ(ProfileConfigGetKeyList(p), "tone set\n");
  DeviceConfigSetValue(d, "sip line1 screen name", "Lobby");
  EXPECT_STREQ(DeviceConfigGetBody(d), "ip : 10.0.0.5\nsip line1 screen name : Lobby\n");
  // "broken" has no colon. The failed call also drops the earlier "tone set", so the body is empty
  // afterwards and callers cannot count on the old text.
  EXPECT_FALSE(ProfileConfigSetBody(p, "broken"));
  EXPECT_STREQ(ProfileConfigGetBody(p), "");
  ProfileConfigFree(p);
  DeviceConfigFree(d);
  EXPECT_EQ(AastraConfigHandleCount(), before);
  // Released and unknown handles answer empty and change nothing.
  EXPECT_STREQ(ProfileConfigGetValue(p, "tone set"), "");
  // An empty body is valid text, so false here can only come from the released handle.
  EXPECT_FALSE(ProfileConfigSetBody(p, ""));
  ProfileConfigSetValue(p, "a", "b");
  ProfileConfigFree(p);
  EXPECT_STREQ(ProfileConfigGetBody(12345), "");
  Handle null;
  // A null body counts as empty text and succeeds.
  EXPECT_TRUE(ProfileConfigSetBody(null.h, nullptr));
  // A null key is ignored, whereas a null value on the next line still creates the key.
  ProfileConfigSetValue(null.h, nullptr, "x");
  ProfileConfigSetValue(null.h, "k", nullptr);
  EXPECT_TRUE(ProfileConfigExists(null.h, "k"));
  EXPECT_FALSE(ProfileConfigExists(null.h, nullptr));
}

}  // namespace
