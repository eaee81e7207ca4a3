// The record shape both coders work on: a user entry with scalars, texts, a byte block and a
// list of group memberships, about 700 bytes on the wire.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGroups = 16;
constexpr int kBlob = 64;

// Reference coder (libtirpc over memory). Returns the encoded size, 0 on failure.
std::size_t tirpc_encode_sample(char* buf, std::size_t size);
// Decodes into an owned record and frees it again; false on failure.
bool tirpc_decode_free(char* buf, std::size_t size);
