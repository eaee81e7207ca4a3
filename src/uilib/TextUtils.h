// Small text helpers of the exported API: keypad digits, dial-string character classes,
// searching and cutting.
#pragma once

#include <array>
#include <cstdint>

#include "esl/ESL_Containers.h"
#include "esl/ESL_Ini.h"
#include "esl/ESL_String.h"

// Keypad digit of every 8-bit character code, -1 for a character without one.
extern const std::array<std::int32_t, 256> KeypadDigits;

// Each character replaced by its keypad digit; the empty text when any character has none.
ESL_String MapToDigits(const char* text);
// Position of the first occurrence of key at or after start, or -1.
int StrFind(const ESL_String& text, const char* key, int start);
// Characters from start up to, not including, end (-1: the end of the text).
ESL_String StrPart(const ESL_String& text, int start, int end);

bool IsPhoneDigit(char c);
bool IsPlusSign(char c);
bool IsPhoneSeparator(char c);
// A symbol of a route transformation: a phone digit, "+", "@", "~", "D" or "X".
bool IsTransformationChar(char c);

// Replaces every character that has a keypad digit by it; false when one had none.
bool MapToDigitsInPlace(ESL_String& text);
// Same length and every pair of characters maps to the same keypad entry.
bool SameKeypadDigits(const char* a, const char* b);
// Appends every non-empty piece of text between separators to list.
ESL_String_Vector& SplitText(const char* text, char separator, ESL_String_Vector& list);
// Every occurrence of search replaced, left to right; replacements are not searched again.
ESL_String ReplaceAll(const char* text, const char* search, const char* replacement);
// Numbers of a dotted version text.
void ParseVersion(const char* text, ESL_Value_Vector<int>& numbers);
// True when version is above other (more numbers win when the common ones are equal).
bool VersionGreater(const char* version, const char* other);
