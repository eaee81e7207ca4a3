#include "CodePage1252.h"

namespace qtvcl {

namespace {
// 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

QChar CodePage1252::CharOf(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return QChar(kHigh[byte - 0x80]);
  return QChar(ushort(byte));
}

bool CodePage1252::ByteOf(QChar c, unsigned char& byte) {
  const ushort u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    byte = static_cast<unsigned char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == u) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

QString CodePage1252::ToUnicode(const char* bytes, qsizetype len) {
  QString out;
  out.reserve(len);
  for (qsizetype i = 0; i < len; ++i) out += CharOf(static_cast<unsigned char>(bytes[i]));
  return out;
}

QString CodePage1252::ToUnicode(const QByteArray& bytes) { return ToUnicode(bytes.constData(), bytes.size()); }

QByteArray CodePage1252::FromUnicode(const QString& text) {
  // At most one byte a character, written in place; the array is cut to what was written.
  QByteArray out(text.size(), Qt::Uninitialized);
  out.truncate(FromUnicode(QStringView(text), out.data()));
  return out;
}

qsizetype CodePage1252::FromUnicode(QStringView text, char* out) {
  const qsizetype len = text.size();
  const QChar* in = text.data();
  qsizetype n = 0;
  for (qsizetype i = 0; i < len; ++i) {
    const char16_t u = in[i].unicode();
    if (u < 0x80) {
      out[n++] = char(u);
      continue;
    }
    unsigned char b;
    // A surrogate pair is one character outside the code page: one '?'.
    if (QChar::isHighSurrogate(u) && i + 1 < len && in[i + 1].isLowSurrogate()) ++i;
    out[n++] = ByteOf(in[i], b) ? char(b) : '?';
  }
  return n;
}

}  // namespace qtvcl
