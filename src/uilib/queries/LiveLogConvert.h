// In-place conversion of polled live-log blocks from network to host order, as the library
// hands them to the host. Never reads or writes outside [data, data + length).
#pragma once

#include <cstdint>

// The SIP monitor block: packets of types 1 to 5 converted while whole fixed parts fit; the walk
// stops at an unknown type or a packet that runs past the end. Answers the bytes walked.
std::uint32_t sip2ui_convert_block(std::uint8_t* data, std::uint32_t length);
// The voice-script trace: whole 980-byte records converted; answers their bytes.
std::uint32_t ivs2ui_convert_block(std::uint8_t* data, std::uint32_t length);
