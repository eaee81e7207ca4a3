#include "kdb/KDBMirrorRuntime.h"

#include <cstring>
#include <new>

QString KDBStrFromX(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

char* KDBStrToX(const QString& text, int maxBytes) {
  const QByteArray utf8 = text.toUtf8();
  std::size_t n = std::size_t(utf8.size());
  if (maxBytes >= 0 && n > std::size_t(maxBytes)) {
    n = std::size_t(maxBytes);
    // Step back over the continuation bytes of a character the cut would split.
    std::size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(utf8[qsizetype(start)]) & 0xC0) == 0x80) --start;
    n = start;
  }
  auto* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, utf8.constData(), n);
  out[n] = '\0';
  return out;
}

void KDBStrFree(char* text) { std::free(text); }

void* KDBAllocBlock(std::size_t count, std::size_t size) {
  void* p = std::calloc(count, size);
  if (!p && count && size) throw std::bad_alloc();
  return p;
}

void KDBFreeBlock(void* block) { std::free(block); }
