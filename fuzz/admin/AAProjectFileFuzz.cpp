// Feeds arbitrary bytes to the auto-attendant project reader, and what it accepts back through
// the writer and the reader again.
#include "AAProjectFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  TAAScript script;
  QString error;
  if (AA_ReadProjectXml(text, script, error)) {
    script.Dialogs.RebuildTree();
    const QByteArray again = AA_WriteProjectXml(script, QDate(2026, 1, 1));
    TAAScript back;
    if (!AA_ReadProjectXml(again, back, error)) __builtin_trap();
  }
  return 0;
}
