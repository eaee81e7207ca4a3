#include "esl/ESL_Format.h"

#include <arpa/inet.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "esl/ESL_Assert.h"

namespace {

constexpr int EXTENSION_COUNT = 52;
std::atomic<ESL_Format_Extension> extensions[EXTENSION_COUNT];

int extension_index(int letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 26;
  return -1;
}

// Writes into the caller's window, asking the flush callback for room.
struct Writer {
  ESL_Format_Flush flush;
  ESL_Format_Output* out;
  int count = 0;
  bool stopped = false;

  bool put(char c) {
    if (stopped) return false;
    if (out->pos >= out->end) {
      if (!flush || flush(out) != 0 || out->pos >= out->end) {
        stopped = true;
        return false;
      }
    }
    *out->pos++ = c;
    ++count;
    return true;
  }
  void put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && !stopped; ++i) put(s[i]);
  }
  void fill(char c, long n) {
    for (long i = 0; i < n && !stopped; ++i) put(c);
  }
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  long width = 0;
  long precision = -1;
};

// Writes sign/prefix, fill and body for a directive.
void emit(Writer& w, const Spec& s, const char* prefix, std::size_t prefix_len, const char* body,
          std::size_t body_len, bool zero_allowed) {
  const long len = static_cast<long>(prefix_len + body_len);
  const long pad = s.width > len ? s.width - len : 0;
  if (s.left) {
    w.put(prefix, prefix_len);
    w.put(body, body_len);
    w.fill(' ', pad);
  } else if (s.zero && zero_allowed) {
    w.put(prefix, prefix_len);
    w.fill('0', pad);
    w.put(body, body_len);
  } else {
    w.fill(' ', pad);
    w.put(prefix, prefix_len);
    w.put(body, body_len);
  }
}

// Digits of v in the given base, most significant first; returns the count.
int to_digits(ESL_UINT64 v, unsigned base, bool upper, char* buf) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[72];
  int n = 0;
  do {
    tmp[n++] = digits[v % base];
    v /= base;
  } while (v);
  for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

int format_ipv4(ESL_UINT32 a, char* buf) {
  return std::snprintf(buf, 16, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                       a & 0xFF);
}

int format_ipv6(const unsigned char* b, bool upper_form, char* buf) {
  unsigned g[8];
  for (int i = 0; i < 8; ++i) g[i] = (unsigned(b[2 * i]) << 8) | b[2 * i + 1];
  int run_start = -1, run_len = 0;
  for (int i = 0; i < 8;) {
    if (g[i] == 0) {
      int j = i;
      while (j < 8 && g[j] == 0) ++j;
      if (j - i > run_len) {
        run_start = i;
        run_len = j - i;
      }
      i = j;
    } else {
      ++i;
    }
  }
  if (run_len < 2) run_start = -1, run_len = 0;

  int n = 0;
  if (run_start == 0) {
    const bool mapped = run_len == 5 && g[5] == 0xFFFF;
    const bool compat = run_len >= 6 && !(g[6] == 0 && (g[7] == 0 || g[7] == 1));
    if (mapped || compat) {
      const ESL_UINT32 v4 = (ESL_UINT32(b[12]) << 24) | (ESL_UINT32(b[13]) << 16) |
                            (ESL_UINT32(b[14]) << 8) | b[15];
      if (mapped) {
        if (upper_form) n += std::sprintf(buf + n, "::ffff:");
      } else {
        n += std::sprintf(buf + n, "::");
      }
      n += format_ipv4(v4, buf + n);
      return n;
    }
  }
  for (int i = 0; i < 8;) {
    if (i == run_start) {
      n += std::sprintf(buf + n, "::");
      i += run_len;
      continue;
    }
    if (i > 0 && i != run_start + run_len) buf[n++] = ':';
    n += std::sprintf(buf + n, "%x", g[i]);
    ++i;
  }
  buf[n] = 0;
  return n;
}

// Significant digits of |v| rounded to ndigits (1..78) and the decimal point position (value =
// 0.DIGITS x 10^decpt); zero gives zeros and decpt 1.
int ecvt_digits(double v, int ndigits, char* digits, int* decpt) {
  char tmp[128];
  std::snprintf(tmp, sizeof tmp, "%.*e", ndigits - 1, std::fabs(v));
  int n = 0;
  const char* p = tmp;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  digits[n] = 0;
  *decpt = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  return n;
}

// The text of a floating-point conversion without its sign.
std::size_t format_double(double v, char conv, const Spec& s, char* buf, std::size_t size) {
  long prec = s.precision < 0 ? 6 : s.precision;
  if (prec > 78) prec = 78;
  const double a = std::fabs(v);
  if (std::isinf(a) || std::isnan(a)) return std::snprintf(buf, size, "%s", std::isnan(a) ? "nan" : "inf");
  if (conv == 'e' || conv == 'E' || conv == 'f') {
    char fmt[8];
    int k = 0;
    fmt[k++] = '%';
    if (s.alt) fmt[k++] = '#';
    fmt[k++] = '.';
    fmt[k++] = '*';
    fmt[k++] = conv;
    fmt[k] = 0;
    const int n = std::snprintf(buf, size, fmt, int(prec), a);
    return n < 0 ? 0 : (static_cast<std::size_t>(n) < size ? n : size - 1);
  }
  // g, G
  if (prec == 0) prec = 1;
  char digits[96];
  int decpt = 0;
  int nd = ecvt_digits(a, int(prec), digits, &decpt);
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  if (a == 0.0) nd = 1, decpt = 1;
  digits[nd] = 0;
  std::size_t n = 0;
  const int p = decpt;
  if ((p >= 0 && p - nd > 4) || p < -3) {
    buf[n++] = digits[0];
    buf[n++] = '.';
    for (int i = 1; i < nd; ++i) buf[n++] = digits[i];
    n += std::snprintf(buf + n, size - n, "%c%+d", conv == 'G' ? 'E' : 'e', p - 1);
    return n;
  }
  if (p <= 0) {
    buf[n++] = '.';
    for (int i = 0; i < -p; ++i) buf[n++] = '0';
    for (int i = 0; i < nd; ++i) buf[n++] = digits[i];
  } else if (p >= nd) {
    for (int i = 0; i < nd; ++i) buf[n++] = digits[i];
    for (int i = nd; i < p; ++i) buf[n++] = '0';
    buf[n++] = '.';
  } else {
    for (int i = 0; i < p; ++i) buf[n++] = digits[i];
    buf[n++] = '.';
    for (int i = p; i < nd; ++i) buf[n++] = digits[i];
  }
  if (buf[n - 1] == '.' && !s.alt) --n;
  buf[n] = 0;
  return n;
}

}  // namespace

int ESL_vformat(ESL_Format_Flush flush, ESL_Format_Output* out, const char* format, va_list args) {
  Writer w{flush, out};
  if (!format) return 0;
  va_list ap;
  va_copy(ap, args);
  const char* f = format;
  while (*f && !w.stopped) {
    if (*f != '%') {
      w.put(*f++);
      continue;
    }
    ++f;
    Spec s;
    for (;; ++f) {
      if (*f == '-') s.left = true;
      else if (*f == '+') s.plus = true;
      else if (*f == ' ') s.space = true;
      else if (*f == '#') s.alt = true;
      else if (*f == '0') s.zero = true;
      else break;
    }
    if (*f == '*') {
      int wd = va_arg(ap, int);
      if (wd < 0) {
        s.left = true;
        s.width = -static_cast<long>(wd);
      } else {
        s.width = wd;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') s.width = s.width * 10 + (*f++ - '0');
    }
    if (*f == '.') {
      ++f;
      s.precision = 0;
      if (*f == '*') {
        int pr = va_arg(ap, int);
        s.precision = pr < 0 ? 0 : pr;
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') s.precision = s.precision * 10 + (*f++ - '0');
      }
    }
    enum { L_INT, L_16, L_LONG, L_64, L_SIZE } len = L_INT;
    for (;;) {
      if (*f == 'q') len = L_64, ++f;
      else if (*f == 'l' && f[1] == 'l') len = L_64, f += 2;
      else if (*f == 'l') len = L_LONG, ++f;
      else if (*f == 'h') len = L_16, ++f;
      else if (*f == 'z') len = L_SIZE, ++f;
      else break;
    }
    const char conv = *f;
    if (!conv) break;
    ++f;

    char buf[640];
    switch (conv) {
      case '%': {
        const char c = '%';
        emit(w, s, nullptr, 0, &c, 1, false);
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(ap, int));
        emit(w, s, nullptr, 0, &c, 1, false);
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const bool is_signed = conv == 'd' || conv == 'i';
        ESL_UINT64 mag = 0;
        bool negative = false;
        if (is_signed) {
          ESL_INT64 v;
          switch (len) {
            case L_16: v = static_cast<short>(va_arg(ap, int)); break;
            case L_LONG: v = va_arg(ap, long); break;
            case L_64: v = va_arg(ap, long long); break;
            case L_SIZE: v = static_cast<ESL_INT64>(va_arg(ap, std::size_t)); break;
            default: v = va_arg(ap, int); break;
          }
          negative = v < 0;
          mag = negative ? ESL_UINT64(0) - static_cast<ESL_UINT64>(v) : static_cast<ESL_UINT64>(v);
        } else {
          switch (len) {
            case L_16: mag = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case L_LONG: mag = va_arg(ap, unsigned long); break;
            case L_64: mag = va_arg(ap, unsigned long long); break;
            case L_SIZE: mag = va_arg(ap, std::size_t); break;
            default: mag = va_arg(ap, unsigned); break;
          }
        }
        const unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
        char digits[72];
        int nd = (s.precision == 0 && mag == 0) ? 0 : to_digits(mag, base, conv == 'X', digits);
        long zeros = s.precision > nd ? s.precision - nd : 0;
        if (zeros > static_cast<long>(sizeof buf) - 80) zeros = sizeof buf - 80;
        std::size_t n = 0;
        for (long i = 0; i < zeros; ++i) buf[n++] = '0';
        std::memcpy(buf + n, digits, nd);
        n += nd;
        char prefix[2];
        std::size_t pn = 0;
        if (is_signed) {
          if (negative) prefix[pn++] = '-';
          else if (s.plus) prefix[pn++] = '+';
          else if (s.space) prefix[pn++] = ' ';
        } else if (conv == 'o' && s.alt && (n == 0 || buf[0] != '0')) {
          std::memmove(buf + 1, buf, n);
          buf[0] = '0';
          ++n;
        } else if ((conv == 'x' || conv == 'X') && s.alt && mag != 0) {
          // "0x" belongs to the text: zero fill goes in front of it (only a sign precedes fill).
          std::memmove(buf + 2, buf, n);
          buf[0] = '0';
          buf[1] = conv;
          n += 2;
        }
        emit(w, s, prefix, pn, buf, n, true);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        const double v = va_arg(ap, double);
        const std::size_t n = format_double(v, conv, s, buf, sizeof buf);
        char sign = 0;
        if (std::signbit(v) && !std::isnan(v)) sign = '-';
        else if (s.plus) sign = '+';
        else if (s.space) sign = ' ';
        const bool letter = n > 0 && ((buf[0] >= 'a' && buf[0] <= 'z') || (buf[0] >= 'A' && buf[0] <= 'Z'));
        emit(w, s, &sign, sign ? 1 : 0, buf, n, !letter);
        break;
      }
      case 'n': {
        switch (len) {
          case L_16: *va_arg(ap, short*) = static_cast<short>(w.count); break;
          case L_64: *va_arg(ap, long long*) = w.count; break;
          case L_LONG: *va_arg(ap, long*) = w.count; break;
          case L_SIZE: *va_arg(ap, std::size_t*) = static_cast<std::size_t>(w.count); break;
          default: *va_arg(ap, int*) = w.count; break;
        }
        break;
      }
      case 's': {
        const char* str = va_arg(ap, const char*);
        if (!str) str = "(null)";
        const std::size_t n =
            s.precision >= 0 ? strnlen(str, static_cast<std::size_t>(s.precision)) : std::strlen(str);
        emit(w, s, nullptr, 0, str, n, false);
        break;
      }
      case 'p': {
        const char pc = *f;
        if (pc) ++f;
        const char* text = nullptr;
        std::size_t n = 0;
        bool cut = true;
        switch (pc) {
          case 'a':
          case 'A': {
            ESL_UINT32 a = va_arg(ap, unsigned);
            if (pc == 'A') a = ntohl(a);
            n = format_ipv4(a, buf);
            text = buf;
            break;
          }
          case 'b':
          case 'B': {
            const unsigned char* b = va_arg(ap, const unsigned char*);
            if (b) {
              n = format_ipv6(b, pc == 'B', buf);
            } else {
              n = std::snprintf(buf, sizeof buf, "(null)");
            }
            text = buf;
            break;
          }
          case 'p': {
            const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(va_arg(ap, void*));
            n = to_digits(v, 16, false, buf);
            text = buf;
            cut = false;
            break;
          }
          default: {
            const int idx = extension_index(pc);
            ESL_Format_Extension ext = nullptr;
            std::uintptr_t arg = 0;
            if (idx >= 0) {
              arg = va_arg(ap, std::uintptr_t);
              ext = extensions[idx].load(std::memory_order_acquire);
            }
            if (ext) {
              std::size_t length = 512;
              text = ext(arg, buf, &length);
              n = text ? length : 0;
            } else {
              text = "bogus %p";
              n = 8;
              cut = false;
            }
            break;
          }
        }
        if (cut && s.precision >= 0 && n > static_cast<std::size_t>(s.precision))
          n = static_cast<std::size_t>(s.precision);
        emit(w, s, nullptr, 0, text, n, false);
        break;
      }
      default: {
        const char pair[2] = {'%', conv};
        emit(w, s, nullptr, 0, pair, 2, false);
        break;
      }
    }
  }
  va_end(ap);
  return w.stopped ? -1 : w.count;
}

int ESL_vsnprintf(char* buffer, std::size_t size, const char* format, va_list args) {
  if (size == 0 || !buffer) return 0;
  ESL_Format_Output out{buffer, buffer + size - 1, nullptr};
  const int r = ESL_vformat(nullptr, &out, format, args);
  *out.pos = 0;
  return r < 0 ? static_cast<int>(size) : r;
}

int ESL_snprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = ESL_vsnprintf(buffer, size, format, args);
  va_end(args);
  return r;
}

namespace {

struct Stream_Output {
  FILE* stream;
  char buffer[512];
};

int stream_flush(ESL_Format_Output* out) {
  Stream_Output* so = static_cast<Stream_Output*>(out->context);
  const std::size_t n = static_cast<std::size_t>(out->pos - so->buffer);
  if (n && std::fwrite(so->buffer, 1, n, so->stream) != n) return 1;
  out->pos = so->buffer;
  out->end = so->buffer + sizeof so->buffer;
  return 0;
}

}  // namespace

int ESL_vfprintf(FILE* stream, const char* format, va_list args) {
  if (!stream) return 0;
  Stream_Output so;
  so.stream = stream;
  ESL_Format_Output out{so.buffer, so.buffer + sizeof so.buffer, &so};
  const int r = ESL_vformat(&stream_flush, &out, format, args);
  stream_flush(&out);
  return r;
}

int ESL_fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = ESL_vfprintf(stream, format, args);
  va_end(args);
  return r;
}

int ESL_register_vformatter_extension(int letter, ESL_Format_Extension callback) {
  const int idx = extension_index(letter);
  if (idx < 0) {
    ESL_debug_print("Attempt to register bogus %d vformatter extension\n", letter);
    return 0;
  }
  ESL_Format_Extension expected = nullptr;
  if (!extensions[idx].compare_exchange_strong(expected, callback, std::memory_order_acq_rel)) {
    ESL_debug_print("Extension '%c' already registered\n", letter);
    return 0;
  }
  return idx;
}
