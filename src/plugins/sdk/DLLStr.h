// Texts across the plug-in boundary: cells allocated by the returning side and freed by it.
#pragma once

#include <QByteArray>
#include <QString>

#include "DevicePluginSDK.h"

// A new cell holding a copy of the 8-bit text.
PAnsiString DLLStrSet(const QByteArray& text);
PAnsiString DLLStrSet(const char* text);
// A new cell holding the text in Windows-1252 (characters outside it become '?').
PAnsiString DLLStrSetW1252(const QString& text);
// A new wide cell holding the 8-bit text read as Windows-1252.
PUnicodeString DLLStrSetUtf8(const QByteArray& text);
PUnicodeString DLLStrSetWide(const QString& text);
// A copy of the cell's text; empty for a null pointer.
QByteArray DLLStrGet(const char* s);
QString DLLStrGetWide(const char16_t* s);
// Dispose a cell of this side and clear the pointer; nothing for null.
void DLLStrFree(PAnsiString* s);
void DLLStrFree(PUnicodeString* s);
// Copies the cell's text (Windows-1252 to Unicode) and hands the cell back to the sender.
QString DLLStrGetFree(PAnsiString s, IBaseInterface* sender);
QString DLLStrGetFree(PUnicodeString s, IBaseInterface* sender);
// The same, keeping the 8-bit bytes.
QByteArray DLLStrGetFree8(PAnsiString s, IBaseInterface* sender);

// TdpNameString from and to 8-bit text (cut to 31 characters).
TdpNameString DPNameString(const QByteArray& text);
QByteArray DPNameText(const TdpNameString& s);
