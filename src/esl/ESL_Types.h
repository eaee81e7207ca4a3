// Fixed-size integer names of the base library.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t ESL_INT8;
typedef std::uint8_t ESL_UINT8;
typedef std::int16_t ESL_INT16;
typedef std::uint16_t ESL_UINT16;
typedef std::int32_t ESL_INT32;
typedef std::uint32_t ESL_UINT32;
typedef std::int64_t ESL_INT64;
typedef std::uint64_t ESL_UINT64;
