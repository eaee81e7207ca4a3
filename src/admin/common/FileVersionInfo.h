// Version items of program files (the note written by VELM_VERSION_NOTE) and of the running
// program.
#pragma once

#include <QString>

#include <cstdint>

#include "AdminKitExport.h"

enum TFileHeaderItem {
  fviProductVersion = 0,
  fviCopyright = 1,
  fvIFileVersion = 2,
  fviInternalVersion = 3,
  fviBuildDate = 4,
  fviBuildHost = 5,
  fviCDRVersion = 6,
  fviMinRepVersion = 7,
  fviMinSoftVersion = 8,
  fviDPIntfVersion = 9,
  fviMinDPIntfVersion = 10,
};

// The fixed version block: each version as two 32-bit words, major << 16 | minor and
// release << 16 | build. All zero when the file has no version information.
struct TFixedFileInfo {
  std::uint32_t dwFileVersionMS = 0;
  std::uint32_t dwFileVersionLS = 0;
  std::uint32_t dwProductVersionMS = 0;
  std::uint32_t dwProductVersionLS = 0;
};

// The key under which an item is stored ("ProductVersion", "LegalCopyright", ...).
VELM_ADMINKIT_EXPORT QString FileHeaderItemKey(TFileHeaderItem item);

// The item of the file's version information, or "N/A"; never fails.
VELM_ADMINKIT_EXPORT QString GetFileVersionItem(const QString& fileName, const QString& itemKey);
VELM_ADMINKIT_EXPORT QString FileVersionItem(const QString& fileName, TFileHeaderItem item);
// The item of the running program's file.
VELM_ADMINKIT_EXPORT QString AppVersionItem(TFileHeaderItem item);

VELM_ADMINKIT_EXPORT QString GetProductVersion2();
VELM_ADMINKIT_EXPORT QString GetProductVersion2(const QString& fileName);
VELM_ADMINKIT_EXPORT QString GetFileVersion(const QString& fileName);

VELM_ADMINKIT_EXPORT TFixedFileInfo GetFixedFileInfo(const QString& fileName);
