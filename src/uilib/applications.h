// The system's server applications and board types.
#pragma once

#include <cstdint>

const char* app_name(std::int32_t app_type);
std::uint16_t app_port(std::int32_t app_type);
const char* board_name(std::int32_t b_type);
bool board_from_name(const char* text, std::int32_t* index);
