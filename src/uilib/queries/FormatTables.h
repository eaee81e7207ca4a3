// The fixed time, date and country choices the device plug-ins offer: static tables of the library
// whose address and row count the exports hand out. Local, no connection.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/VelmExport.h"

#pragma pack(push, 1)
// One row of a format table: the phone's format text and its display text (at most 30 used).
struct TFormatDesc {
  const char* format;
  char name[32];
};
// One row of the country table.
struct TCountryDesc {
  const char* name;
};
#pragma pack(pop)

VELM_EXTERN_C_API void FMT_GetTimeFormats(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetTimeFormatsTarnKGroveFamily(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetDateFmtNoSecs(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetDateFmtNoSecsTarnKYew(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetDateFmt12hSecs(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetDateFmt24hSecs(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void FMT_GetDateFmtTarnKPineandPlus(TFormatDesc** table, std::int32_t* count);
VELM_EXTERN_C_API void TarnR_GetSupportedCountryList(TCountryDesc** table, std::int32_t* count);

// The clock the date labels are computed from (null: the system clock). For tests.
void fmt_set_clock(std::time_t (*clock)());
