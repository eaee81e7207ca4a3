#include "uilib/TextUtils.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<std::int32_t, 256> make_keypad() {
  std::array<std::int32_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = c - '0';
  const char* letters = "22233344455566677778889999";
  for (int i = 0; i < 26; ++i) {
    t[std::size_t('A' + i)] = letters[i] - '0';
    t[std::size_t('a' + i)] = letters[i] - '0';
  }
  return t;
}

std::int32_t keypad_entry(char c) { return KeypadDigits[static_cast<unsigned char>(c)]; }

char keypad_digit(char c) {
  std::int32_t d = keypad_entry(c);
  return d < 0 ? 0 : char('0' + d);
}

}  // namespace

extern const std::array<std::int32_t, 256> KeypadDigits = make_keypad();

ESL_String MapToDigits(const char* text) {
  ESL_String out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    char d = keypad_digit(*p);
    if (!d) return ESL_String();
    out += d;
  }
  return out;
}

int StrFind(const ESL_String& text, const char* key, int start) {
  if (start < 0 || std::size_t(start) > text.length() || !key) return -1;
  const char* hit = std::strstr(text.c_str() + start, key);
  return hit ? int(hit - text.c_str()) : -1;
}

ESL_String StrPart(const ESL_String& text, int start, int end) {
  int len = int(text.length());
  if (end < 0 || end > len) end = len;
  if (start < 0) start = 0;
  if (start >= end) return ESL_String();
  ESL_String out;
  out.assign(text.c_str() + start, std::size_t(end - start));
  return out;
}

bool IsPhoneDigit(char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }
bool IsPlusSign(char c) { return c == '+'; }
bool IsPhoneSeparator(char c) {
  return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '/';
}
bool IsTransformationChar(char c) {
  return IsPhoneDigit(c) || c == '+' || c == '@' || c == '~' || c == 'D' || c == 'X';
}

bool MapToDigitsInPlace(ESL_String& text) {
  ESL_String out;
  bool all = true;
  for (std::size_t i = 0; i < text.length(); ++i) {
    char c = text.c_str()[i];
    char d = keypad_digit(c);
    if (!d) all = false;
    out += d ? d : c;
  }
  text = out;
  return all;
}

bool SameKeypadDigits(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  if (std::strlen(a) != std::strlen(b)) return false;
  for (; *a; ++a, ++b)
    if (keypad_entry(*a) != keypad_entry(*b)) return false;
  return true;
}

ESL_String_Vector& SplitText(const char* text, char separator, ESL_String_Vector& list) {
  if (!text) return list;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == separator || *p == 0) {
      if (p > start) {
        ESL_String piece;
        piece.assign(start, std::size_t(p - start));
        list.push_back(piece);
      }
      if (*p == 0) break;
      start = p + 1;
    }
  }
  return list;
}

ESL_String ReplaceAll(const char* text, const char* search, const char* replacement) {
  ESL_String out;
  if (!text) return out;
  if (!search || !*search) return ESL_String(text);
  if (!replacement) replacement = "";
  const std::size_t n = std::strlen(search);
  const char* p = text;
  while (const char* hit = std::strstr(p, search)) {
    ESL_String head;
    head.assign(p, std::size_t(hit - p));
    out += head;
    out += replacement;
    p = hit + n;
  }
  out += p;
  return out;
}

void ParseVersion(const char* text, ESL_Value_Vector<int>& numbers) {
  if (!text || !*text) return;
  ESL_String_Vector pieces;
  SplitText(text, '.', pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    numbers.push_back(int(std::strtol(pieces.at(i).c_str(), nullptr, 10)));
}

bool VersionGreater(const char* version, const char* other) {
  ESL_Value_Vector<int> a, b;
  ParseVersion(version, a);
  ParseVersion(other, b);
  for (ESL_UINT32 i = 0; i < b.size(); ++i) {
    if (i >= a.size()) return false;
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.size() > b.size();
}
