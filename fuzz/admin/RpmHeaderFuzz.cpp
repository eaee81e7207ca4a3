// Feeds arbitrary bytes to the package reader as a package file.
#include "RpmReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RpmMemorySource source(data, size);
  TRPM_InfoRec info;
  try {
    RPM_ReadPackage(source, info);
  } catch (const ERPMFormatError&) {
  }
  return 0;
}
