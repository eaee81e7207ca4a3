/*
 * Reads the wall clock and computes deadlines from it, finds the executable's path, cuts paths and
 * manages reference holders. Time values stay normalized, with nanoseconds from 0 to 999999999.
 * One static holder stands for all null objects and is never freed.
 */
#include "esl/ESL_Utils.h"

#include <time.h>

#include <cstring>

#include "esl/ESL_Assert.h"
#include "esl/ESL_String.h"
#include "platform/Platform.h"

ESL_Time_Value ESL_Time_Value::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  ESL_Time_Value t;
  t.sec_ = static_cast<ESL_INT64>(ts.tv_sec);
  t.nsec_ = static_cast<ESL_INT32>(ts.tv_nsec);
  return t;
}

ESL_Time_Value ESL_Time_Value::after_ms(ESL_INT64 ms) const {
  ESL_Time_Value t = *this;
  // 5 s + 900000000 ns moved by 1250 ms gives 1150000000 ns, hence 7 s + 150000000 ns. Moving 5 s
  // by -1 ms gives -1000000 ns, which the borrow below turns into 4 s + 999000000 ns.
  ESL_INT64 ns = static_cast<ESL_INT64>(t.nsec_) + (ms % 1000) * 1000000;
  t.sec_ += ms / 1000 + ns / 1000000000;
  ns %= 1000000000;
  if (ns < 0) {
    ns += 1000000000;
    t.sec_ -= 1;
  }
  t.nsec_ = static_cast<ESL_INT32>(ns);
  return t;
}

ESL_String ESL_get_module_file_name() {
  const std::string path = velm::platform::executable_path();
  ESL_ASSERT_TEXT(!path.empty(), "::GetModuleFileNameA(0, file_name, sizeof(file_name)) > 0");
  return ESL_String(path.c_str());
}

ESL_String ESL_get_dir_name(const char* path) {
  if (!path) return ESL_String();
  // "/a/b" gives "/a/".
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ESL_String();
  return ESL_String(path, static_cast<std::size_t>(slash - path + 1), 0);
}

namespace {
ESL_Ref_Holder null_holder_{nullptr, 1};
}  // namespace

ESL_Ref_Holder* ESL_Ref_Holder::null_holder() { return &null_holder_; }

ESL_Ref_Holder* ESL_Ref_Holder::create(void* object) {
  if (!object) {
    null_holder_.ref_count_.fetch_add(1, std::memory_order_acq_rel);
    return &null_holder_;
  }
  return new ESL_Ref_Holder{object, 1};
}

void ESL_Ref_Holder::destroy(ESL_Ref_Holder* holder) {
  if (holder && holder != &null_holder_) delete holder;
}

void ESL_Utils_startup() {}
