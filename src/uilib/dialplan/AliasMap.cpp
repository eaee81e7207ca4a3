/*
 * Tells which service a text names by the longest alias word that starts it, and gives the text
 * for a service number. kAliases feeds both directions: TAliasMap loads its words into a prefix
 * tree once, on the first look-up, while TP_GetAlias reads the table directly by row. The tree's
 * cells are addressed through an alphabet that numbers its characters and folds upper case, so
 * look-ups ignore case.
 */
#include "uilib/dialplan/AliasMap.h"

#include <cstring>

namespace VOCMAP {

// Numbers characters in the order of their first appearance. A repeated one keeps its index, so
// indexes stay dense and count_ cannot exceed 128. In the URI alphabet '0' gets 0, 'a' gets 10 and
// '.' gets 38.
AB_LEARING::AB_LEARING(const char* text, bool foldCase) : foldCase_(foldCase) {
  for (int& i : index_) i = -1;
  for (; text && *text; ++text) {
    const auto c = static_cast<unsigned char>(fold(*text));
    if (c >= 128 || index_[c] >= 0) continue;
    index_[c] = count_;
    chars_[count_++] = c;
  }
}

char AB_LEARING::fold(char c) const {
  return (foldCase_ && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Codes of 128 and above are never learned, so they are outside the alphabet (folding them to
// their low 7 bits would alias them to ASCII letters).
int AB_LEARING::index(char c) const {
  const auto u = static_cast<unsigned char>(fold(c));
  return u < 128 ? index_[u] : -1;
}

}  // namespace VOCMAP

CVelmURINameAplphabet::CVelmURINameAplphabet()
    : AB_LEARING_LOW_CASE("0123456789abcdefghijklmnopqrstuvwxyz_-.") {}

namespace {

struct AliasEntry {
  int value;
  const char* exact[3];
  const char* prefix[2];
  const char* text;
};

// A row's place must equal its value, since TP_GetAlias indexes by value. Row 21 has a text but no
// words, so no look-up finds it.
const AliasEntry kAliases[] = {
    {0, {}, {}, "ALIAS_UNKNOWN"},
    {1, {"voicemail", "voice.mail"}, {}, "voicemail"},
    {2, {}, {"voicemail"}, "voicemail"},
    {3, {}, {"mailbox"}, "mailbox"},
    {4, {"park", "park.server", "callpark"}, {}, "park"},
    {5, {"pickup"}, {}, "pickup"},
    {6, {}, {"pickup", "dpickup"}, "pickup"},
    {7, {}, {"page"}, "page"},
    {8, {}, {"intercom"}, "intercom"},
    {9, {"bind", "bind.server"}, {"bind", "bind.server"}, "bind"},
    {10, {"default"}, {}, "default"},
    {11, {"velm.conference"}, {"velm.conference"}, "velm.conference"},
    {12, {}, {"voice.mixer"}, "voice.mixer"},
    {13, {}, {"ext"}, "ext"},
    {14, {}, {"did"}, "did"},
    {15, {}, {"fxo"}, "fxo"},
    {16, {}, {"tdm"}, "tdm"},
    {17, {}, {"bri"}, "bri"},
    {18, {}, {"itsp"}, "itsp"},
    {19, {}, {"node"}, "node"},
    {20, {}, {"usr"}, "usr"},
    {21, {}, {}, "srv"},
    {22, {}, {"dev"}, "dev"},
    {23, {}, {"velmievideo"}, "velmievideo"},
    {24, {}, {"qv"}, "qv"},
    {25, {}, {"login"}, "login"},
    {26, {}, {"logout"}, "logout"},
    {27, {"virtual"}, {"virtual"}, "virtual"},
    {28, {"home"}, {"home"}, "home"},
    {29, {"cell"}, {"cell"}, "cell"},
    {30, {"mobile"}, {"mobile"}, "mobile"},
    {31, {"bound"}, {"bound"}, "bound"},
    {32, {"assigned"}, {"assigned"}, "assigned"},
    {33, {}, {"direre"}, "ALIAS_UNKNOWN"},
    {34, {}, {"velmie"}, "ALIAS_UNKNOWN"},
    {35, {}, {"campaign"}, "campaign"},
    {36, {}, {"queue"}, "queue"},
    {37, {}, {"chat"}, "chat"},
    {38, {}, {"listen"}, "listen"},
    {39, {}, {"bargein"}, "bargein"},
    {40, {}, {"whisper"}, "whisper"},
    {41, {}, {"fax"}, "fax"},
};

}  // namespace

TAliasMap::TAliasMap() : MAP(32, std::make_unique<CVelmURINameAplphabet>()) {
  for (const AliasEntry& e : kAliases) {
    for (const char* word : e.exact) {
      if (!word) break;
      // insert swaps the cell's old value into its argument, so every call gets a fresh copy.
      auto v = static_cast<ALIAS::EVelmServiceType>(e.value);
      insert(word, v, true);
    }
    // The closing dot lets a prefix stand beside the same exact word: "voicemail12" finds 1 and
    // ends before "12", while "voicemail.12" goes on to "voicemail." and finds 2.
    for (const char* word : e.prefix) {
      if (!word) break;
      const std::string key = std::string(word).substr(0, 30) + ".";
      auto v = static_cast<ALIAS::EVelmServiceType>(e.value);
      insert(key.c_str(), v, true);
    }
  }
}

const TAliasMap& TAliasMap::instance() {
  static const TAliasMap map;  // built once, on first use
  return map;
}

ALIAS::EVelmServiceType FindAlias(const char* text, const char** end) {
  ALIAS::EVelmServiceType value = ALIAS::TYPE_UNDEFINED;
  if (!text) {
    if (end) *end = nullptr;
    return value;
  }
  const char* e = TAliasMap::instance().findLongestPrefix(text, value);
  if (end) *end = e;
  return value;
}

// Building the map on first use may throw; that becomes 0, the same answer as for no alias.
int TP_FindAlias(const char* text) {
  try {
    return FindAlias(text, nullptr);
  } catch (...) {
    return 0;
  }
}

const char* TP_GetAlias(int value) {
  if (value < 0 || value > ALIAS::TYPE_LAST) return "ALIAS_UNKNOWN";
  return kAliases[value].text;
}
