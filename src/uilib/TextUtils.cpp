#include "uilib/TextUtils.h"

#include <cstring>

namespace {

char keypad_digit(char c) {
  if (c >= '0' && c <= '9') return c;
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return 0;
  static const char map[] = "22233344455566677778889999";
  return map[c - 'A'];
}

}  // namespace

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
