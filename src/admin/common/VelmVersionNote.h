// Version information of a program file, kept in an ELF note section so it can be read without
// loading the file. Put one VELM_VERSION_NOTE in each binary:
//
//   VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0" "FileVersion\0" "14.0.6.120\0");
//
// The note is named "Velm", type 1; its description is zero-terminated key and value texts.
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

#define VELM_VERSION_NOTE(TEXT)                                                              \
  __attribute__((section(VELM_VERSION_NOTE_SECTION), used, aligned(4))) static const         \
      VelmVersionNote<sizeof(TEXT)> velm_version_note_ = {                                   \
          {sizeof(VELM_VERSION_NOTE_NAME), sizeof(TEXT), VELM_VERSION_NOTE_TYPE,             \
           VELM_VERSION_NOTE_NAME},                                                          \
          TEXT}
