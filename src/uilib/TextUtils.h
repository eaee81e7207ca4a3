// Small text helpers of the exported API: keypad digits, dial-string character classes,
// searching and cutting.
#pragma once

#include "esl/ESL_String.h"

// Each character replaced by its keypad digit; the empty text when any character has none.
ESL_String MapToDigits(const char* text);
// Position of the first occurrence of key at or after start, or -1.
int StrFind(const ESL_String& text, const char* key, int start);
// Characters from start up to, not including, end (-1: the end of the text).
ESL_String StrPart(const ESL_String& text, int start, int end);

bool IsPhoneDigit(char c);
bool IsPlusSign(char c);
bool IsPhoneSeparator(char c);
