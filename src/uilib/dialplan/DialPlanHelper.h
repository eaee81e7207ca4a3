// Text-level dial-plan routines: separators, a light pattern check and number transformation.
#pragma once

#include <cstddef>
#include <string>

#include "esl/ESL_Debug.h"

ESL_DEFINE_DEBUG_GROUP(DPH);

// Copies `text` without separators, at most capacity - 1 symbols, and terminates it.
void stripSeparators(char* out, const char* text, std::size_t capacity);
// The first character that is no dial symbol, separator or '+'; null when there is none.
const char* findNonPhoneChar(const char* text);
bool isPhoneText(const char* text);
bool CheckPhonePattern(const char* pattern, const char* number);
// Writes the transformed number into `out` of `size` bytes (0: 32); fails when symbols of the
// number are left over.
bool TransformPhone(char* out, std::size_t size, const char* transformation, const char* number);
// The first word of each of three lines, into second, third and first in that order; the
// cursor ends after the third line's word.
void readThreeWords(std::string& first, std::string& second, std::string& third, const char*& text);
