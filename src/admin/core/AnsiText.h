// Texts of the server records, which hold the system's 8-bit code page.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

#include "qtvcl/CodePage1252.h"

namespace ansi_text {
inline QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
inline QString fromAnsi(const char* s) {
  return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString();
}
}  // namespace ansi_text
