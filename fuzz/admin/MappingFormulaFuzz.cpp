// Feeds arbitrary text to the mapping formula interpreter over a small row: a value or a mapping
// error is expected; anything else (a crash, a hang, another exception) is a finding.
#include "VelmMapping.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const QString formula = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TMappingInterpreter m;
  m.SetHeader({QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Phone")});
  m.SetSource({QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("+1 (408) 555-0100")});
  try {
    m.InterpretFormula(formula);
  } catch (const EVelmMappingError&) {
  }
  try {
    TMappingEnv::FindNearestToken(formula, 40, [](const QString& s) { return int(s.size()) * 7; });
  } catch (const EVelmMappingError&) {
  }
  return 0;
}
