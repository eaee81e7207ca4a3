// Version information of a program file, kept in an ELF note section so it can be read without
// loading the file. Put one VELM_VERSION_NOTE in each binary:
//
//   VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0" "FileVersion\0" "14.0.6.120\0");
//
// The note is named "Velm", type 1; its description is zero-terminated key and value texts.
// Where the build defines VELM_BUILD_HOST for the unit (velm_build_stamp in CMake), the note
// goes on with "Build Date" (the unit's compile time as "yyyy/mm/dd hh:nn:ss") and "Build Host".
#pragma once

#include <cstddef>
#include <cstdint>

#define VELM_VERSION_NOTE_SECTION ".note.velm.version"
#define VELM_VERSION_NOTE_NAME "Velm"
#define VELM_VERSION_NOTE_TYPE 1u

struct VelmVersionNoteHeader {
  std::uint32_t namesz;
  std::uint32_t descsz;
  std::uint32_t type;
  char name[8];  // "Velm" and its terminator, padded to 4 bytes
};

template <std::size_t N>
struct VelmVersionNote {
  VelmVersionNoteHeader header;
  char desc[(N + 3) & ~std::size_t(3)];
};

// "Mmm dd yyyy" and "hh:mm:ss" (the compiler's date and time) as "yyyy/mm/dd hh:mm:ss".
struct VelmBuildDate {
  char text[20];
};
constexpr VelmBuildDate velm_build_date(const char* date, const char* time) {
  constexpr const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (date[0] == months[3 * m] && date[1] == months[3 * m + 1] && date[2] == months[3 * m + 2]) month = m + 1;
  VelmBuildDate d{};
  const char out[19] = {date[7], date[8], date[9], date[10], '/', char('0' + month / 10), char('0' + month % 10), '/',
                        date[4] == ' ' ? '0' : date[4], date[5], ' ', time[0], time[1], ':', time[3], time[4], ':',
                        time[6], time[7]};
  for (int i = 0; i < 19; ++i) d.text[i] = out[i];
  d.text[19] = 0;
  return d;
}

// The items of TEXT (without its final terminator), then the build date and host.
template <std::size_t N, std::size_t H>
constexpr auto velm_stamped_version_note(const char (&text)[N], const char* date, const char* time,
                                         const char (&host)[H]) {
  constexpr std::size_t kSize = (N - 1) + sizeof("Build Date") + 20 + sizeof("Build Host") + H;
  VelmVersionNote<kSize> note{};
  note.header.namesz = sizeof(VELM_VERSION_NOTE_NAME);
  note.header.descsz = kSize;
  note.header.type = VELM_VERSION_NOTE_TYPE;
  for (std::size_t i = 0; i < sizeof(VELM_VERSION_NOTE_NAME); ++i) note.header.name[i] = VELM_VERSION_NOTE_NAME[i];
  std::size_t at = 0;
  const auto put = [&note, &at](const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) note.desc[at++] = s[i];
  };
  put(text, N - 1);
  put("Build Date", sizeof("Build Date"));
  put(velm_build_date(date, time).text, 20);
  put("Build Host", sizeof("Build Host"));
  put(host, H);
  return note;
}

#ifdef VELM_BUILD_HOST
#define VELM_VERSION_NOTE(TEXT)                                                              \
  __attribute__((section(VELM_VERSION_NOTE_SECTION), used, aligned(4))) static constexpr     \
      auto velm_version_note_ = velm_stamped_version_note(TEXT, __DATE__, __TIME__, VELM_BUILD_HOST)
#else
#define VELM_VERSION_NOTE(TEXT)                                                              \
  __attribute__((section(VELM_VERSION_NOTE_SECTION), used, aligned(4))) static const         \
      VelmVersionNote<sizeof(TEXT)> velm_version_note_ = {                                   \
          {sizeof(VELM_VERSION_NOTE_NAME), sizeof(TEXT), VELM_VERSION_NOTE_TYPE,             \
           VELM_VERSION_NOTE_NAME},                                                          \
          TEXT}
#endif
