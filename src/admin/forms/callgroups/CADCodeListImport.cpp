/*
 * Moves codes between a code list and a delimited file, with the parsing and formatting left to
 * ParseFile and ExportText. Import reads the whole file before it touches the list; export gathers
 * the rows and writes them through a QSaveFile.
 */
#include "core/ServerRecords.h"
#include "CADCodeListImport.h"

#include "Utf8Limits.h"
#include "core/CADTemplates.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace CADCodeListFiles {

bool ImportCodeList(TCADCodeList& codes, const TImportSettings& settings, QString& error, QString* notice) {
  // Read the rows first, so that a refused file leaves the list untouched.
  std::vector<std::pair<QString, QString>> rows;
  const TReadResult r = ParseFile(settings, [&](const QString& c, const QString& d) { rows.emplace_back(c, d); }, error);
  if (r != TReadResult::Ok) return false;
  // From here on the list changes and nothing returns false any more, so a failure has to be found
  // above this line.
  codes.SetStateModifiedIfNotNew();
  codes.Clear();
  int shortened = 0;
  for (const auto& [code, description] : rows) {
    const QString c = callgroups::Utf8Left(code, kMaxCodeBytes);
    const QString d = callgroups::Utf8Left(description, kMaxCodeBytes);
    // Counts values, not rows: a row whose code and description are both too long adds two.
    shortened += int(c.size() != code.size()) + int(d.size() != description.size());
    codes.Add(c, d);
  }
  codes.Check();
  if (notice)
    *notice = shortened == 0 ? QString()
                             : QStringLiteral("%1 value(s) longer than %2 bytes were shortened.").arg(shortened).arg(kMaxCodeBytes);
  return true;
}

bool ExportCodeList(const TCADCodeList& codes, const QString& fileName, QString& error) {
  std::vector<std::pair<QString, QString>> rows;
  rows.reserve(std::size_t(codes.Count()));
  for (int i = 0; i < codes.Count(); ++i) rows.emplace_back(codes.Items(i)->Code(), codes.Items(i)->Description());
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly)) {
    error = f.errorString();
    return false;
  }
  f.write(ExportText(rows));
  // QSaveFile writes to a temporary file and replaces the target here; commit also fails after an
  // earlier write error, which is why the write above needs no check of its own.
  if (!f.commit()) {
    error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace CADCodeListFiles
