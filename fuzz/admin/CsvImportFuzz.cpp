// Feeds arbitrary bytes to the CSV import source as a file: opening either refuses the content
// with a message or reads every row; limits are small so that they are reached too.
#include "ImportSources.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.csv"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  TCSVImportSource s(path);
  s.Limits.MaxRowBytes = 4096;
  s.Limits.MaxFieldBytes = 512;
  s.Limits.MaxFields = 64;
  if (!s.OpenSource()) return 0;
  QStringList headers, row;
  s.GetHeaders(headers);
  int rows = 0;
  while (!s.EOS() && rows <= s.RowCount()) {
    s.GetNextRow(row);
    ++rows;
  }
  if (rows != s.RowCount()) __builtin_trap();
  s.First();
  s.Prev();
  return 0;
}
