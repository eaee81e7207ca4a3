// Text conversions of byte strings the system hands over.
#pragma once

#include <QString>

// The text a zero-terminated UTF-8 byte string encodes; invalid sequences become U+FFFD.
inline QString Utf8ToAnsiStr(const char* bytes) { return bytes ? QString::fromUtf8(bytes) : QString(); }
