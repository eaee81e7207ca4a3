// Feeds arbitrary bytes to the code-list import: decoding, then the rows under each delimiter
// and qualifier. Every row given must have a code without tabs.
#include "CADCodeListFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using namespace CADCodeListFiles;
  const QString text = DecodeText(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
  TImportSettings s;
  s.Delimiter = sCADCodesDelimiters[data[0] % 4].Value;
  s.TextQualifier = sCADCodesTextQualifier[(data[0] >> 2) % 3].Value;
  s.StartAt = (data[0] >> 4) % 3;
  ParseText(text, s, [](const QString& code, const QString& description) {
    if (code.isEmpty() || code.contains(QLatin1Char('\t')) || description.contains(QLatin1Char('\t'))) std::abort();
  });
  return 0;
}
