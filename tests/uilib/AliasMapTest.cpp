// Service aliases: longest-prefix look-up without regard to case, the reverse table, the map.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "uilib/dialplan/AliasMap.h"

namespace {

// The alias must start at the first character, and the longest one wins: "voicemailx" still gives
// 1 by its start, while "voicemail.12" gives 2. "mailbox" alone gives 0, as it is no alias by
// itself, though "mailbox.7" gives 3.
TEST(ServiceAliases, FindLongestAlias) {
  struct {
    const char* text;
    int value;
  } cases[] = {
      {"voicemail", 1},   {"voicemailx", 1}, {"voicemail.12", 2}, {"VoiceMail", 1},
      {"ext.201", 13},    {"mailbox", 0},    {"mailbox.7", 3},    {"park@alpha", 4},
      {"Home", 28},       {"home.5", 28},    {"srv.x", 0},        {"bind.server.2", 9},
      {"pickup", 5},      {"pickup.3", 6},   {"", 0},             {"@park", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TP_FindAlias(c.text), c.value);
  }
  EXPECT_EQ(TP_FindAlias(nullptr), 0);
  const char* end = nullptr;
  const char* text = "park@alpha";
  EXPECT_EQ(FindAlias(text, &end), 4);
  // On a match `end` points just behind the alias, here at the '@'.
  EXPECT_EQ(end, text + 4);
  text = "mailbox";
  EXPECT_EQ(FindAlias(text, &end), 0);
  EXPECT_EQ(end, text + 7);  // no alias: the first character outside the alphabet
}

// The reverse table is no exact inverse: 1 and 2 share one name. Values without a name give a
// fixed text and not null.
TEST(ServiceAliases, NamesOfValues) {
  EXPECT_STREQ(TP_GetAlias(1), "voicemail");
  EXPECT_STREQ(TP_GetAlias(2), "voicemail");
  EXPECT_STREQ(TP_GetAlias(21), "srv");
  EXPECT_STREQ(TP_GetAlias(28), "home");
  EXPECT_STREQ(TP_GetAlias(32), "assigned");
  for (int v : {0, 33, 34, 42, 99, -1}) EXPECT_STREQ(TP_GetAlias(v), "ALIAS_UNKNOWN") << v;
}

// The value is passed in and out: a successful insert leaves the previous value in it. The last
// argument true means add only, so an existing word gives 1 and keeps its value 4; false replaces
// it.
TEST(ServiceAliases, MapInsertAnswers) {
  VOCMAP::MAP<ALIAS::EVelmServiceType> map(32, std::make_unique<CVelmURINameAplphabet>());
  auto value = [](int v) { return static_cast<ALIAS::EVelmServiceType>(v); };
  auto v = value(4);
  EXPECT_EQ(map.insert("park", v, true), 0);
  EXPECT_EQ(v, 0);  // no previous value
  v = value(7);
  EXPECT_EQ(map.insert("park", v, true), 1);
  ALIAS::EVelmServiceType found;
  map.findLongestPrefix("park", found);
  EXPECT_EQ(found, 4);
  v = value(7);
  EXPECT_EQ(map.insert("PARK", v, false), 0);  // same word, case folded
  EXPECT_EQ(v, 4);
  v = value(5);
  // The limit is the 32 given to the constructor: 33 letters give 2, 32 are accepted.
  EXPECT_EQ(map.insert(std::string(33, 'a').c_str(), v, true), 2);
  EXPECT_EQ(map.insert(std::string(32, 'a').c_str(), v, true), 0);
  // The last insert succeeded and overwrote `v`, so it has to be set again.
  v = value(5);
  EXPECT_EQ(map.insert("a b", v, true), 3);
  EXPECT_EQ(map.insert("caf\xe9", v, true), 3);  // not taken for 'i' (0xe9 & 0x7f)
  // 4 is the answer for an empty word and also, below, for the value 0, which stands for no value.
  EXPECT_EQ(map.insert("", v, true), 4);
  auto none = value(0);
  EXPECT_EQ(map.insert("x", none, true), 4);

  std::map<std::string, int> words;
  map.forEach([&](const char* w, std::size_t, ALIAS::EVelmServiceType val) {
    words[w] = val;
    // Returning false lets the walk go on to the next word.
    return false;
  });
  // The two words are "park" and the 32 letters; rejected inserts add none.
  EXPECT_EQ(words.size(), 2u);
  EXPECT_EQ(words["park"], 7);
}

TEST(ServiceAliases, MapDumpListsWordsThenItsLines) {
  // An alphabet of three symbols: each line holds 3 cells of 8 bytes and an 8-byte header.
  VOCMAP::MAP<int> map(8, std::make_unique<VOCMAP::AB_LEARING>("abc"));
  std::string out = "before\n";
  map.dump(out);
  // An empty map already owns its first line, 3 * 8 + 8 = 32 bytes. The dump is appended, so
  // "before" stays.
  EXPECT_EQ(out, "before\nAllocated 1 lines = 32 bytes, total nodes 0\n");

  for (auto [word, value] : {std::pair{"ab", 2}, {"a", 1}, {"ca", 3}, {"abc", 4}}) {
    int v = value;
    ASSERT_EQ(map.insert(word, v, true), 0) << word;
  }
  // A failed insert keeps the lines it made on its way.
  int v = 9;
  // The lines now stand for the starts "", "a", "ab", "c" and "b", the last left by the failed
  // word: 5 * 32 = 160 bytes. The node count takes in the four stored words alone.
  EXPECT_EQ(map.insert("bbd", v, true), 3);
  out.clear();
  map.dump(out);
  EXPECT_EQ(out,
            "a -> 1\n"
            "ab -> 2\n"
            "abc -> 4\n"
            "ca -> 3\n"
            "Allocated 5 lines = 160 bytes, total nodes 4\n");
}

}  // namespace
