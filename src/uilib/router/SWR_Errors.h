// The software router's result codes as texts, and their one report to the host.
#pragma once

#include <cstdint>

// Text of a router result code; "Unknown Error" outside the table.
const char* SWR_ErrorText(std::int32_t code);
// Text of a service-protection result code; "Unknown Error" outside the table.
const char* SWR_SvcPrtErrorText(std::int32_t code);
// Code 0: nothing. Otherwise the code's bare text goes to the host as a logical error.
void SWR_ReportError(std::int32_t code);
void SWR_ReportSvcPrtError(std::int32_t code);
// A failure naming a table row: "Routing error in row <row>: <text>"; row 0 gives the text alone.
void SWR_ReportTableError(std::int32_t code, std::uint32_t row);
