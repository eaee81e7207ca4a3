// The 8-bit "system code page" of VelmAdmin: Windows-1252.
#pragma once

#include "AdminKitExport.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace qtvcl {

class VELM_ADMINKIT_EXPORT CodePage1252 {
public:
  // Each byte to its character (0x81, 0x8D, 0x8F, 0x90, 0x9D map to the C1 controls).
  static QString ToUnicode(const QByteArray& bytes);
  static QString ToUnicode(const char* bytes, qsizetype len);
  // Each character to its byte; characters outside the code page become '?'.
  static QByteArray FromUnicode(const QString& text);
  // The same written to `out`, which has room for text.size() bytes; returns the bytes written.
  static qsizetype FromUnicode(QStringView text, char* out);
  // The byte of one character; false when the code page has none.
  static bool ByteOf(QChar c, unsigned char& byte);
  static QChar CharOf(unsigned char byte);
};

}  // namespace qtvcl
