// The ISDN monitor's exports: frame decoding and the record key of a call.
#include <cstring>

#include "esl/ESL_Assert.h"
#include "uilib/VelmUILibA.h"
#include "uilib/pstn/IsdnMonitor.h"

VELM_EXTERN_C_API void SIP2UI_DecodeISDNInfo(std::uint16_t info, const std::uint8_t* frame,
                                             int length, void* result, int resultSize) {
  const int sz = resultSize;
  if (sz != int(sizeof(printBuffers))) {
    ESL_ASSERT_TEXT(sizeof(printBuffers) == sz, "sizeof(printBuffers) == sz");
    return;  // a record of another size is never written
  }
  const printBuffers& decoded = IsdnDecodeFrame(info, frame, length, 0);
  if (result) std::memcpy(result, &decoded, sizeof decoded);
}

VELM_EXTERN_C_API std::uint32_t SIP2UI_GetGCIDRecordKey(std::uint16_t type, std::uint16_t group,
                                                       std::uint16_t callReference) {
  return IsdnRecordKey(type, group, callReference);
}
