// SHA-1 digest and the Blowfish-CBC transformation of short texts, carried as base64 text.
// The cipher is fixed by what the system stores and expects for the protected service logins;
// its key and vector are those of the system unless the program's INI names others (section
// "Login_Cipher", "Key" and "IV"). They are used for nothing else.
#pragma once

#include <cstddef>
#include <string>

std::size_t data_size_round8(std::size_t size);
// Base64 with a line feed after every 64 characters and at the end.
std::string Base64Encode(const unsigned char* data, std::size_t count);
std::string Base64Decode(const char* text, std::size_t length);

// Each returns false (and writes an empty text when out_size > 0) when the output does not fit.
bool EncryptBFBase64(const char* text, char* out, std::size_t out_size);
bool DecryptBFBase64(const char* b64, char* out, std::size_t out_size);
void SHA1Base64(const char* text, char* out, std::size_t out_size);
