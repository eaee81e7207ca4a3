// The host's exception callback.
#include "uilib/ExceptionDll.h"

#include <atomic>
#include <cstring>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_String.h"

namespace {

std::atomic<ADLL_ExceptionCallback> ExceptionCallback{nullptr};

const char* class_name(std::int32_t c) {
  static const char* const names[] = {"Generic", "Connection Lost"};
  if (c >= 0 && c < 2) return names[c];
  return c == dxLogical ? "Logical" : "Unknown";
}

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_ExceptionDll_debug_group>::instance(); }

}  // namespace

const char* file_name_part(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void PassExceptionToHost(const char* message, std::int32_t error_class, void* context) {
  if (!message) message = "Unknown exception";
  group()->print(1, "Passing to Hoster '%s' exception: %s\n", class_name(error_class), message);
  ADLL_ExceptionCallback cb = ExceptionCallback.load();
  ESL_ASSERT_TEXT(cb, "ExceptionCallback");
  if (cb) cb(error_class, message, context);
}

void ReportExceptionToHost(const char* file, int line, const char* message,
                           std::int32_t error_class, void* context) {
  const char* name = file_name_part(file);
  group()->print(0, "Called from line %d of '%s'\n", line, name);
  ESL_String text = ESL_format("%s [%s :%d]", message ? message : "Unknown exception", name, line);
  PassExceptionToHost(text.c_str(), error_class, context);
}

VELM_EXTERN_C_API int ADLL_SetExceptionCallback(ADLL_ExceptionCallback callback) {
  ESL_ASSERT_TEXT(!ExceptionCallback.load(), "!ExceptionCallback");
  ExceptionCallback.store(callback);
  return 0;
}

VELM_EXTERN_C_API int ADLL_DelExceptionCallback() {
  ESL_ASSERT_TEXT(ExceptionCallback.load(), "ExceptionCallback");
  ExceptionCallback.store(nullptr);
  return 0;
}
