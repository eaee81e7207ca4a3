// Software packages: upload into the file manager's package area in portions, extraction,
// versions, revert and rollback, and the asynchronous signature check.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/system/SystemExports.h"

namespace {

constexpr const char* kFile = "FileManager.cpp";
constexpr std::size_t kPortion = 16777216;  // 16 MiB

// The file name and extension of a local path, without drive or folders ("\" or "/").
std::string bare_name(const char* path) {
  std::string p = path ? path : "";
  std::size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos && p.size() >= 2 && p[1] == ':') cut = 1;
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

t_path rpm_path(const std::string& name) {
  t_path p;
  p.type = IO_RPM;
  p.name = const_cast<char*>(name.c_str());  // sent, never freed here
  return p;
}

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The exported frame, where a failure of any kind is reported once: one that is not the
// library's own (an allocation failure, an exception from the host's progress callback) is
// reported as unknown. What the host raises from its report passes on with the reason.
template <class F>
void framed(int line, F&& call) {
  run_in_call_frame_any(kFile, line, [&](ConnectionStubHolder& h) { call(*h.GetFileMgr(kFile, line)); });
}

// The size of an open local file, by seeking to its end and back.
std::uint64_t measured_size(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) throw ESL_Exception("fseek error");
  const long end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) throw ESL_Exception("fseek error");
  return std::uint64_t(end);
}

void upload(FileMgr& m, const char* local_path, FM_ProgressCallback callback, void* data) {
  std::unique_ptr<std::FILE, File_Closer> file(local_path ? std::fopen(local_path, "rb") : nullptr);
  if (!file) throw ESL_Exception("unable to open file %s", local_path ? local_path : "");
  const std::uint64_t size = measured_size(file.get());
  std::string name = bare_name(local_path);
  t_path path = rpm_path(name);
  auto& fw = m.firmware();
  if (!fw.OpenRpm(&path)) throw ESL_Exception("Unable to open rpm file %s on Velm", name.c_str());
  std::uint64_t done = 0;
  bool go_on = true;
  while (done < size && go_on) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(size - done, kPortion));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[n]);
    std::size_t got = std::fread(buffer.get(), 1, n, file.get());
    if (got == 0) break;  // the file got shorter than it was measured
    IPC_File_Transfer_io::t_write_rpm portion;
    portion.data.len = static_cast<std::uint32_t>(got);
    portion.data.val = buffer.get();
    if (!fw.WriteRpm(&portion)) throw ESL_Exception("Unable to upload rpm file %s", name.c_str());
    done += got;
    if (callback) go_on = callback(std::int32_t(double(done) * 100.0 / double(size)), data);
  }
  if (!fw.CloseRpm()) throw ESL_Exception("Unable to close rpm file %s on Velm", name.c_str());
  if (!go_on && !fw.DeleteRpm(&path)) throw ESL_Exception("Unable to delete rpm file %s", name.c_str());
}

}  // namespace

VELM_EXTERN_C_API void FM_SendRpm(const char* local_path, FM_ProgressCallback callback, void* data) {
  framed(__LINE__, [&](FileMgr& m) { upload(m, local_path, callback, data); });
}

VELM_EXTERN_C_API void FM_ExtractRpm(const char* path, t_rpm_type type) {
  framed(__LINE__, [&](FileMgr& m) {
    std::string name = bare_name(path);
    IPC_File_Transfer_io::t_rpm_item item;
    item.type = type;
    item.path = rpm_path(name);
    if (!m.firmware().ExtractRpm(&item)) throw ESL_Exception("Unable to extract rpm file %s", name.c_str());
  });
}

VELM_EXTERN_C_API void FM_ExtractLangRpm(const char* path) {
  framed(__LINE__, [&](FileMgr& m) {
    std::string name = bare_name(path);
    t_path p = rpm_path(name);
    if (!m.firmware().ExtractLangRpm(&p)) throw ESL_Exception("Unable to extract language rpm file %s", name.c_str());
  });
}

VELM_EXTERN_C_API void FM_GetRpmVersion(IPC_File_Transfer_io::t_rpm_ver* version, t_rpm_type type) {
  if (!version) return;
  framed(__LINE__, [&](FileMgr& m) { m.firmware().GetRpmVersion(type, version); });
}

VELM_EXTERN_C_API void FM_GetRpmSummary(IPC_File_Transfer_io::t_rpm_ver* summary, t_rpm_type type) {
  if (!summary) return;
  framed(__LINE__, [&](FileMgr& m) { m.firmware().GetRpmSummary(type, summary); });
}

VELM_EXTERN_C_API void FM_GetRpmVersionList(IPC_File_Transfer_io::t_rpm_ver_array* list) {
  if (!list) return;
  framed(__LINE__, [&](FileMgr& m) { m.firmware().GetRpmVersionList(list); });
}

VELM_EXTERN_C_API void FM_RevertRpm() {
  framed(__LINE__, [](FileMgr& m) {
    if (!m.firmware().RevertRpm()) throw ESL_Exception("Unable to revert uploaded rpm file");
  });
}

VELM_EXTERN_C_API void FM_RollbackRpm() {
  framed(__LINE__, [](FileMgr& m) {
    if (!m.firmware().RollbackRpm()) throw ESL_Exception("Unable to rollback uploaded rpm file");
  });
}

VELM_EXTERN_C_API void FM_GetRpmRollbackInfo(IPC_File_Transfer_io::t_rollback_info* info) {
  if (!info) return;
  framed(__LINE__, [&](FileMgr& m) { m.firmware().GetRpmRollbackInfo(info); });
}

VELM_EXTERN_C_API void FM_RpmCheckDuplicates() {
  framed(__LINE__, [](FileMgr& m) {
    if (!m.firmware().RpmCheckDuplicates()) throw ESL_Exception("Unable to check duplicates");
  });
}

VELM_EXTERN_C_API void FM_RpmRepairDuplicates() {
  framed(__LINE__, [](FileMgr& m) {
    if (!m.firmware().RpmRepairDuplicates()) throw ESL_Exception("Unable to repair duplicates");
  });
}

VELM_EXTERN_C_API void FM_RpmAsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* item) {
  if (!item) return;
  framed(__LINE__, [&](FileMgr& m) { (void)m.rpm().AsyncSigCheck(item); });
}

VELM_EXTERN_C_API void FM_RpmAsyncGetStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* status) {
  if (!status) return;
  framed(__LINE__, [&](FileMgr& m) { m.rpm().GetAsyncStatus(status); });
}
