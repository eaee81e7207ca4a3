// Exports of the VoiceXML builder: compiling an auto-attendant project into a VoiceXML document,
// and converting the variable spellings of a project text. They need no connection.
#pragma once

#include <stdint.h>

#include "platform/VelmExport.h"

#pragma pack(push, 1)
// One build error row; the texts end with the number of the builder step that raised it.
struct TVXML_BUILD_ERR_ROW {
  int32_t Error_Code;  // always 1
  int32_t DialogID;    // project id of the dialog, 0 for document-level rows, -1 for the hang-up action
  int32_t Severity;    // 0 error (no document written), 1 warning, 2 hint
  int32_t Row;         // row of the action concerned, or -1
  char ErrorStr[256];
};
#pragma pack(pop)

// Project text handed over in memory (stands where a global memory block stood): `size` bytes,
// not necessarily zero-terminated; the text ends at the first zero byte or at `size`.
struct VXML_ProjectText {
  const char* data;
  uint32_t size;
};

// Reads the project from `projectText` when it is not null, else from the file `projectPath`,
// and writes the document to `vxmlPath` only when no error of severity 0 was raised. The rows go
// to `*errors` (null when none) and their number to `*errorCount`; free them with
// VXML_FreeErrors. Returns 1 when the document was written, else 0.
VELM_EXTERN_C_API int CreateVXML(const char* projectPath, const VXML_ProjectText* projectText,
                                 const char* vxmlPath, TVXML_BUILD_ERR_ROW** errors,
                                 int* errorCount);
VELM_EXTERN_C_API void VXML_FreeErrors(TVXML_BUILD_ERR_ROW* errors);

// Rewrite the spellings of the call variables in a project text (file spelling <-> editor
// spelling). Return a block of *size bytes (text and a zero byte) to free with freeBuffer, or
// null with *size 0 when the text is not well-formed XML.
VELM_EXTERN_C_API unsigned char* correctXmlToOldVarValues(const unsigned char* buf, int len, int* size);
VELM_EXTERN_C_API unsigned char* correctXmlToNewVarValues(const unsigned char* buf, int len, int* size);
VELM_EXTERN_C_API void freeBuffer(void* p);
