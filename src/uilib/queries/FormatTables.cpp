#include "uilib/queries/FormatTables.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::atomic<std::time_t (*)()> test_clock{nullptr};

// The tables are shared; a call rewrites their labels under this lock.
std::mutex& table_lock() {
  static std::mutex m;
  return m;
}

TFormatDesc time_formats[] = {
    {"%H:%M", {}}, {"%H:%M:%S", {}}, {"%l:%M%f", {}}, {"%l:%M:%S%f", {}}};
constexpr const char* time_labels[] = {"24 hour", "24 hour + seconds", "12 hour", "12 hour + seconds"};

TFormatDesc time_formats_grove[] = {{"%H:%M", {}}, {"%l:%M%f", {}}};
constexpr const char* time_labels_grove[] = {"24 hour", "12 hour"};

TFormatDesc date_no_secs[] = {{"%a %d %b %y", {}}, {"%m/%-d/%Y", {}},   {"%m-%-d-%Y", {}},
                              {"%m/%-d/%y %a", {}}, {"%m-%-d-%y %a", {}}, {"%a %b %d %y", {}},
                              {"%y %b %d %a", {}}, {"%y/%m/%d %a", {}}, {"%y-%m-%d %a", {}},
                              {"%Y/%m/%d", {}},    {"%Y-%m-%d", {}}};

TFormatDesc date_no_secs_yew[] = {{"%m/%-d/%Y", {}}, {"%m-%-d-%Y", {}}, {"%Y/%m/%d", {}},
                                  {"%Y-%m-%d", {}},  {"%d/%m/%Y", {}},  {"%d-%m-%Y", {}}};

TFormatDesc date_12h_secs[] = {{"%m-%-d %a", {}}, {"%m/%-d %a", {}}, {"%m/%-d/%y", {}}, {"%m-%-d-%y", {}},
                               {"%m/%d %a", {}},  {"%m-%d %a", {}},  {"%y/%m/%d", {}},  {"%y-%m-%d", {}}};

TFormatDesc date_24h_secs[] = {{"%m-%-d %a", {}}, {"%m/%-d %a", {}}, {"%m/%-d/%y", {}}, {"%m-%-d-%y", {}},
                               {"%m/%d %a", {}},  {"%m-%d %a", {}},  {"%y/%m/%d", {}},  {"%y-%m-%d", {}},
                               {"%a %d %b", {}},  {"%a %b %d", {}},  {"%b %d %a", {}}};

TFormatDesc date_pine_plus[] = {{"%m-%d-%y", {}}, {"%d-%m-%y", {}}, {"%Y-%m-%d", {}}};

TCountryDesc countries[] = {{"Australia"}, {"Canada"}, {"France"},      {"Germany"}, {"Ireland"},
                            {"Israel"},    {"Italy"},  {"Japan"},       {"Korea"},   {"Netherlands"},
                            {"New Zealand"}, {"Poland"}, {"UK"},        {"USA"}};

template <std::size_t N>
void hand_out(TFormatDesc (&rows)[N], TFormatDesc** table, std::int32_t* count) {
  if (table) *table = rows;
  if (count) *count = static_cast<std::int32_t>(N);
}

template <std::size_t N>
void copy_labels(TFormatDesc (&rows)[N], const char* const (&labels)[N], TFormatDesc** table,
                 std::int32_t* count) {
  std::lock_guard<std::mutex> g(table_lock());
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t n = std::min<std::size_t>(std::strlen(labels[i]), 30);
    std::memcpy(rows[i].name, labels[i], n);
    std::memset(rows[i].name + n, 0, sizeof rows[i].name - n);
  }
  hand_out(rows, table, count);
}

// Each row's label is the current local date in the row's format, at most 29 characters.
template <std::size_t N>
void format_date_rows(TFormatDesc (&rows)[N], TFormatDesc** table, std::int32_t* count) {
  std::time_t (*clock)() = test_clock.load();
  std::time_t now = clock ? clock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::lock_guard<std::mutex> g(table_lock());
  for (TFormatDesc& row : rows) {
    char text[128];
    // "%-d" (day without leading zero) is understood by this strftime as it stands.
    std::size_t n = std::strftime(text, sizeof text, row.format, &local);
    n = std::min<std::size_t>(n, 29);
    std::memcpy(row.name, text, n);
    std::memset(row.name + n, 0, sizeof row.name - n);
  }
  hand_out(rows, table, count);
}

}  // namespace

void fmt_set_clock(std::time_t (*clock)()) { test_clock.store(clock); }

VELM_EXTERN_C_API void FMT_GetTimeFormats(TFormatDesc** table, std::int32_t* count) {
  copy_labels(time_formats, time_labels, table, count);
}

VELM_EXTERN_C_API void FMT_GetTimeFormatsTarnKGroveFamily(TFormatDesc** table, std::int32_t* count) {
  copy_labels(time_formats_grove, time_labels_grove, table, count);
}

VELM_EXTERN_C_API void FMT_GetDateFmtNoSecs(TFormatDesc** table, std::int32_t* count) {
  format_date_rows(date_no_secs, table, count);
}

VELM_EXTERN_C_API void FMT_GetDateFmtNoSecsTarnKYew(TFormatDesc** table, std::int32_t* count) {
  format_date_rows(date_no_secs_yew, table, count);
}

VELM_EXTERN_C_API void FMT_GetDateFmt12hSecs(TFormatDesc** table, std::int32_t* count) {
  format_date_rows(date_12h_secs, table, count);
}

VELM_EXTERN_C_API void FMT_GetDateFmt24hSecs(TFormatDesc** table, std::int32_t* count) {
  format_date_rows(date_24h_secs, table, count);
}

VELM_EXTERN_C_API void FMT_GetDateFmtTarnKPineandPlus(TFormatDesc** table, std::int32_t* count) {
  format_date_rows(date_pine_plus, table, count);
}

VELM_EXTERN_C_API void TarnR_GetSupportedCountryList(TCountryDesc** table, std::int32_t* count) {
  if (table) *table = countries;
  if (count) *count = static_cast<std::int32_t>(std::size(countries));
}
