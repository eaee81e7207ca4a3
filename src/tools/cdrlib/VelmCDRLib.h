// libVelmCDRLib.so: the CDR reports library beside VelmAdmin. VelmAdmin looks its exports up by
// name: it hands over the CDR database's connection string and closes the reports when it ends.
#pragma once

#if defined(VELM_CDRLIB_BUILD)
#define VELM_CDRLIB_API extern "C" __attribute__((visibility("default")))
#else
#define VELM_CDRLIB_API extern "C"
#endif

// The connection string of the CDR database, zero-terminated UTF-16; it replaces the one held
// (null forgets it).
VELM_CDRLIB_API void SetConnectionString(const char16_t* text);
// Ends the reports: the reports window closes and the connection string is forgotten (wiped).
VELM_CDRLIB_API void CloseReportsWindow();
// The connection string held, zero-terminated UTF-16, or null; valid until the next call.
VELM_CDRLIB_API const char16_t* ConnectionString();
