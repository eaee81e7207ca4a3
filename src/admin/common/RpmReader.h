// Reads the name, version, texts and file list of an RPM package from its lead, signature
// section and header section. Payload and signatures are neither read nor checked.
//
// Every count and offset of a header structure is checked against the structure's own bounds
// and the end of the file before it is used; a header that claims more than it holds is
// refused, never read past. This part has no Qt dependency so the fuzz target can build it alone.
#pragma once

#include "AdminKitExport.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Package fields as stored (8-bit texts). Fields whose tags are absent keep their values.
struct VELM_ADMINKIT_EXPORT TRPM_InfoRec {
  std::string name, version, release, summary, description, distribution;
  uint32_t buildtime = 0;  // seconds since 1970
  std::string vendor, license, packager, group, os, arch, sourcerpm;
  std::vector<std::string> files;  // full paths of the packaged files
};

// A content that is not a readable package.
class VELM_ADMINKIT_EXPORT ERPMFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Random-access bytes of a package file.
class VELM_ADMINKIT_EXPORT RpmSource {
 public:
  virtual ~RpmSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly n bytes at offset into out; false when they are not all there.
  virtual bool Read(uint64_t offset, void* out, size_t n) = 0;
};

class VELM_ADMINKIT_EXPORT RpmMemorySource : public RpmSource {
 public:
  RpmMemorySource(const void* data, size_t size) : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
  uint64_t Size() const override { return FSize; }
  bool Read(uint64_t offset, void* out, size_t n) override;

 private:
  const uint8_t* FData;
  size_t FSize;
};

class VELM_ADMINKIT_EXPORT RpmFileSource : public RpmSource {
 public:
  explicit RpmFileSource(std::FILE* file);
  uint64_t Size() const override { return FSize; }
  bool Read(uint64_t offset, void* out, size_t n) override;

 private:
  std::FILE* FFile;
  uint64_t FSize = 0;
};

// Fills info from the package; raises ERPMFormatError when the content is not a readable package.
VELM_ADMINKIT_EXPORT void RPM_ReadPackage(RpmSource& source, TRPM_InfoRec& info);

// Replaces every lone CR and every lone LF by CR LF.
VELM_ADMINKIT_EXPORT std::string CRtoCRLF(const std::string& text);

// False when the file cannot be opened for reading; raises ERPMFormatError when it is not a
// readable package; the file is closed in every case.
VELM_ADMINKIT_EXPORT bool GetRPMInfo(const std::string& fileName, TRPM_InfoRec& info);
