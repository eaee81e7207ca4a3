#include "uilib/dialplan/DialPlanHelper.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "uilib/TextUtils.h"

namespace {

ESL_Debug_Group* dph() { return ESL_Singleton<__ESL_DPH_debug_group>::instance(); }

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

enum class Cmp { below, equal, above, fail };

// Compares the run of dial symbols at `p` with the number at `n`; both cursors advance.
Cmp compareRun(const char*& p, const char*& n) {
  for (; IsPhoneDigit(*p); ++p, ++n) {
    if (*p == *n) continue;
    if (!isDecimal(*p)) return Cmp::fail;
    const Cmp r = (*n > *p) ? Cmp::above : Cmp::below;
    for (++p, ++n; IsPhoneDigit(*p) && isDecimal(*n); ++p, ++n) {
    }
    while (IsPhoneDigit(*p)) ++p;
    return r;
  }
  return Cmp::equal;
}

// Tests the alternatives of a group at `p` (after '['); on a match `n` advances past them.
bool checkGroup(const char*& p, const char*& n) {
  while (*p && *p != ']') {
    const char* low = n;
    const Cmp l = compareRun(p, low);
    bool matched = l == Cmp::equal;
    const char* after = low;
    if (!matched && *p == '-') {
      ++p;
      const char* high = n;
      const Cmp h = compareRun(p, high);
      matched = l == Cmp::above && (h == Cmp::below || h == Cmp::equal);
      after = high;
    } else if (*p == '-') {
      ++p;
      while (IsPhoneDigit(*p)) ++p;
    }
    if (matched) {
      n = after;
      while (*p && *p != ']') ++p;
      return true;
    }
    while (*p && *p != ',' && *p != ']') ++p;
    if (*p == ',') ++p;
  }
  return false;
}

}  // namespace

void stripSeparators(char* out, const char* text, std::size_t capacity) {
  if (!out || capacity == 0) return;
  std::size_t k = 0;
  for (; text && *text && k + 1 < capacity; ++text)
    if (!IsPhoneSeparator(*text)) out[k++] = *text;
  out[k] = '\0';
}

const char* findNonPhoneChar(const char* text) {
  for (; text && *text; ++text)
    if (!IsPhoneDigit(*text) && !IsPhoneSeparator(*text) && !IsPlusSign(*text)) return text;
  return nullptr;
}

bool isPhoneText(const char* text) { return text && *text && !findNonPhoneChar(text); }

bool CheckPhonePattern(const char* pattern, const char* number) {
  dph()->print(2, "CheckPhonePattern: pattern: '%s', phone: '%s'\n", pattern ? pattern : "",
               number ? number : "");
  if (!number || !*number) {
    dph()->print(2, "phone is zero\n");
    return false;
  }
  const char* p = pattern ? pattern : "";
  const char* n = number;
  for (;;) {
    const char c = *p;
    if (!c) {
      if (!*n) return true;
      dph()->print(2, "pattern was finished\n");
      return false;
    }
    if (IsPhoneSeparator(c)) {
      ++p;
    } else if (c == '+') {
      if (*n != '+') {
        dph()->print(2, "%d(%c) is not plus (+)\n", *n, *n);
        return false;
      }
      ++p, ++n;
    } else if (c == '@') {
      return true;
    } else if (c == 'X') {
      if (!IsPhoneDigit(*n)) {
        dph()->print(2, "%d(%c) is not symbol\n", *n, *n);
        return false;
      }
      ++p, ++n;
    } else if (c == '[') {
      if (!*++p) {
        dph()->print(2, "pattern is short 1\n");
        return false;
      }
      if (!checkGroup(p, n)) {
        dph()->print(2, "wrong check bracket\n");
        return false;
      }
      if (*p != ']') {
        dph()->print(2, "pattern %d(%c) is not ]\n", *p, *p);
        return false;
      }
      ++p;
    } else if (IsPhoneDigit(c)) {
      if (*n != c) {
        dph()->print(2, "pattern %d(%c) is not equal %d(%c)\n", c, c, *n, *n);
        return false;
      }
      ++p, ++n;
    } else {
      dph()->print(2, "pattern %d(%c) is not symbol\n", c, c);
      return false;
    }
  }
}

bool TransformPhone(char* out, std::size_t size, const char* transformation, const char* number) {
  if (size == 0) size = 32;
  if (!number || !out) {
    dph()->print(0, "TransformPhone: !src_phone || !trans_phone\n");
    return false;
  }
  const char* t = transformation ? transformation : "";
  if (*t == '~') {
    const std::size_t len = std::strlen(number);
    const std::size_t n = len < size ? len : size - 1;
    std::memcpy(out, number, n);
    out[n] = '\0';
    if (len < size) return true;
    dph()->print(0, "TransformPhone: strlen(src_phone)>=size\n");
    return false;
  }
  std::size_t room = size - 1;  // symbols that still fit before the terminator
  char* o = out;
  const char* n = number;
  for (;; ++t) {
    const char c = *t;
    if (!c) {
      *o = '\0';
      if (!*n) return true;
      dph()->print(1, "TransformPhone: finish\n");
      return false;
    }
    if (IsPhoneDigit(c) || c == '+') {
      if (room == 0) {
        *o = '\0';
        dph()->print(1, "TransformPhone:1: !--size\n");
        return false;
      }
      *o++ = c, --room;
    } else if (IsPhoneSeparator(c)) {
    } else if (c == '@') {
      const std::size_t len = std::strlen(n);
      const std::size_t k = len < room ? len : room;
      std::memcpy(o, n, k);
      o[k] = '\0';
      if (len <= room) return true;
      dph()->print(1, "TransformPhone: strlen(phone_char)>=size\n");
      return false;
    } else if (c == 'D') {
      if (!*n) {
        *o = '\0';
        dph()->print(1, "TransformPhone:1: !*phone_char\n");
        return false;
      }
      ++n;
    } else if (c == 'X') {
      if (!*n) {
        *o = '\0';
        dph()->print(1, "TransformPhone:2: !*phone_char\n");
        return false;
      }
      if (room == 0) {
        *o = '\0';
        dph()->print(1, "TransformPhone:2: !--size\n");
        return false;
      }
      *o++ = *n++, --room;
    } else {
      ESL_ASSERT_TEXT(false, "unknown transformation symbol");  // then skipped
    }
  }
}

void readThreeWords(std::string& first, std::string& second, std::string& third, const char*& text) {
  auto word = [&text](std::string& out) {
    out.clear();
    if (!text) return;
    while (*text == ' ' || *text == '\t') ++text;
    while (*text && !std::strchr(" \t\r\n", *text)) out += *text++;
  };
  auto nextLine = [&text] {
    if (!text) return;
    while (*text && *text != '\r' && *text != '\n') ++text;
    while (*text == '\r' || *text == '\n') ++text;
  };
  word(second);
  nextLine();
  word(third);
  nextLine();
  word(first);
}
