/*
 * Copies strings into heap cells that are passed on as bare pointers, and turns such cells back
 * into Qt strings. Cells made by the DLLStrSet functions come from new[] and are released by
 * DLLStrFree, which also nulls the caller's pointer. The DLLStrGetFree functions take the text
 * first and then hand the cell to the sender's FreeStr.
 */
#include "DLLStr.h"

#include <cstring>

#include "qtvcl/CodePage1252.h"

PAnsiString DLLStrSet(const QByteArray& text) {
  auto* cell = new char[static_cast<std::size_t>(text.size()) + 1];
  std::memcpy(cell, text.constData(), static_cast<std::size_t>(text.size()));
  // Readers stop at the first zero, so text after an embedded zero byte is not seen.
  cell[text.size()] = '\0';
  return cell;
}

PAnsiString DLLStrSet(const char* text) { return DLLStrSet(QByteArray(text ? text : "")); }

PAnsiString DLLStrSetW1252(const QString& text) { return DLLStrSet(qtvcl::CodePage1252::FromUnicode(text)); }

PUnicodeString DLLStrSetWide(const QString& text) {
  auto* cell = new char16_t[static_cast<std::size_t>(text.size()) + 1];
  std::memcpy(cell, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
  cell[text.size()] = u'\0';
  return cell;
}

PUnicodeString DLLStrSetUtf8(const QByteArray& text) {
  return DLLStrSetWide(qtvcl::CodePage1252::ToUnicode(text));
}

QByteArray DLLStrGet(const char* s) { return s ? QByteArray(s) : QByteArray(); }

QString DLLStrGetWide(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

void DLLStrFree(PAnsiString* s) {
  if (!s) return;
  delete[] *s;
  *s = nullptr;
}

void DLLStrFree(PUnicodeString* s) {
  if (!s) return;
  delete[] *s;
  *s = nullptr;
}

QByteArray DLLStrGetFree8(PAnsiString s, IBaseInterface* sender) {
  QByteArray text = DLLStrGet(s);
  // Comes after the copy, since the cell may be gone once the sender has freed it.
  if (s && sender) sender->FreeStr(&s);
  return text;
}

QString DLLStrGetFree(PAnsiString s, IBaseInterface* sender) {
  return qtvcl::CodePage1252::ToUnicode(DLLStrGetFree8(s, sender));
}

QString DLLStrGetFree(PUnicodeString s, IBaseInterface* sender) {
  QString text = DLLStrGetWide(s);
  if (s && sender) sender->FreeStr(&s);
  return text;
}

TdpNameString DPNameString(const QByteArray& text) {
  TdpNameString s;
  // Longer names are cut to 31 bytes; length marks the end, as no terminator is written.
  const auto n = static_cast<std::size_t>(std::min<qsizetype>(text.size(), 31));
  s.length = static_cast<std::uint8_t>(n);
  std::memcpy(s.text, text.constData(), n);
  return s;
}

QByteArray DPNameText(const TdpNameString& s) {
  // The length byte could say up to 255, so it is capped to stay within 31 bytes of text.
  return QByteArray(s.text, std::min<int>(s.length, 31));
}
