// Marks what VelmUILibA exports. The library is built with hidden visibility; only symbols
// carrying VELM_API are exported, and a test compares them with the generator's manifest.
#pragma once

#define VELM_API __attribute__((visibility("default")))
#define VELM_EXTERN_C_API extern "C" VELM_API
