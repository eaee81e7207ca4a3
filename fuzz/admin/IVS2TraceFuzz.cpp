// The voice-script trace reader: any bytes give whole 980-byte records, texts within their fields.
#include "SipCaptureReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = ReadIVS2TraceBatch(data, size);
  if (records.size() != size / kIVS2TraceRecordSize) __builtin_trap();
  for (const TIVS2TraceRecord& r : records)
    if (r.ScriptName.size() > 64 || r.Trace.size() > 512 || r.ActionDescription.size() > 256) __builtin_trap();
  return 0;
}
