// Importing a code list's codes from a delimited text file and exporting them to one.
#pragma once

#include "CADCodeListFiles.h"

#include <QString>

class TCADCodeList;

namespace CADCodeListFiles {

// Replaces the list's codes by the file's rows (each new code checked) and marks the list
// modified unless new. A file that is gone, too large or unreadable is refused before anything
// changes: false, `error` says why and the list keeps its codes. Codes and descriptions longer
// than the system stores are shortened to kMaxCodeBytes (whole characters); `notice`, when
// given, then says how many were.
bool ImportCodeList(TCADCodeList& codes, const TImportSettings& settings, QString& error, QString* notice = nullptr);

// Writes the list to `fileName` (replaced whole, or left as it was when writing fails).
bool ExportCodeList(const TCADCodeList& codes, const QString& fileName, QString& error);

}  // namespace CADCodeListFiles
