// File exports: transfers, directories and listings of the file manager and the streamer,
// auto-attendant projects, stock prompts and ACD scripts. Each runs in the exported call frame;
// the _NoThrow variants report nothing and answer false after dropping the connection.
#include <cstring>
#include <string>

#include "IPC_File_Info.h"
#include "IPC_File_List_io.h"
#include "IPC_File_Transfer_io.h"
#include "IPC_File_io.h"
#include "esl/ESL_String.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/files/FileExports.h"
#include "uilib/files/FileTransfer.h"

// Folder words of the sound-file areas (uilib/wav; its header clashes with the generated
// enumeration of the same names).
std::string WAV_FolderName(int type);
std::string WAV_LanguageFolder(int language);

namespace {

constexpr std::int32_t kAreaAAUser = 5;    // IO_AA_USER
constexpr std::int32_t kAreaAASys = 6;     // IO_AA_SYS
constexpr std::int32_t kAreaWav = 8;       // IO_WAV
constexpr std::int32_t kAreaAcdScript = 33;  // IO_ACD_SCRIPT

constexpr bool kStreamer = true;
constexpr bool kManager = false;

// Store selector of the listing routines.
enum Store_Selector { SEL_MANAGER = 0, SEL_STREAMER = 1, SEL_AA_USER = 2 };

FileMgr& file_mgr(ConnectionStubHolder& h, int line) { return *h.GetFileMgr(__FILE__, line); }

t_path make_path(std::int32_t area, const char* name) {
  t_path p{};
  p.type = static_cast<t_io_type>(area);
  p.name = const_cast<char*>(name ? name : "");  // only encoded
  return p;
}

const char* text(const char* s) { return s ? s : ""; }

// The standard frame, where a failure of any kind is reported once: one that is not the library's
// own is reported as unknown. What the host raises from its report passes on with the reason.
template <class F>
void file_frame(int line, F&& call) {
  run_in_call_frame_any(__FILE__, line, call);
}

// True when not connected (nothing sent); false after any failure, which drops the connection.
template <class F>
bool no_throw(int line, F&& call) {
  try {
    if (!is_connected()) return true;
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, line);
    call(*holder);
    return true;
  } catch (...) {
    try {
      drop_connection();
    } catch (...) {
    }
    return false;
  }
}

void deliver(const IPC_File_List_io::t_string_array& a, FM_NameCallback callback) {
  if (!callback) return;
  for (xrpc_uint32_t i = 0; i < a.array.len; ++i) callback(text(a.array.val[i].name));
}

void list_one(IPC_File_List_io::IFileList_client_stub& stub, bool dirs, std::int32_t area, const char* dir,
              FM_NameCallback callback) {
  t_path p = make_path(area, dir);
  IPC_File_List_io::t_string_array a;
  IPC_File_List_io::t_string_array_Construct(&a);
  struct Free {
    IPC_File_List_io::t_string_array* p;
    ~Free() { IPC_File_List_io::t_string_array_Free(p); }
  } guard{&a};
  if (dirs)
    stub.GetDirList(&p, &a);
  else
    stub.GetFileList(&p, &a);
  deliver(a, callback);
}

void ListDirectories(const char* dir, std::int32_t area, int selector, FM_NameCallback callback, int line) {
  file_frame(line, [&](ConnectionStubHolder& h) {
    FileMgr& fm = file_mgr(h, line);
    switch (selector) {
      case SEL_MANAGER:
      case SEL_AA_USER:
        list_one(fm.list(kManager), true, area, dir, callback);
        break;
      case SEL_STREAMER:
        list_one(fm.list(kStreamer), true, area, dir, callback);
        break;
      default:
        throw ESL_Exception("unknown hd type %d", selector);
    }
  });
}

void ListFiles(const char* dir, std::int32_t area, int selector, FM_NameCallback callback, int line) {
  file_frame(line, [&](ConnectionStubHolder& h) {
    FileMgr& fm = file_mgr(h, line);
    switch (selector) {
      case SEL_MANAGER:
        list_one(fm.list(kManager), false, area, dir, callback);
        break;
      case SEL_STREAMER:
        list_one(fm.list(kStreamer), false, area, dir, callback);
        break;
      case SEL_AA_USER:
        list_one(fm.list(kStreamer), false, area, dir, callback);
        list_one(fm.list(kManager), false, area, dir, callback);
        break;
      default:
        throw ESL_Exception("unknown hd type %d", selector);
    }
  });
}

void create_dir(FileMgr& fm, const char* dir, std::int32_t area) {
  t_path p = make_path(area, dir);
  if (!fm.file(kManager).CreateDir(&p)) throw ESL_Exception("unable to create folder %s", text(dir));
}

void delete_file(FileMgr& fm, bool streamer, const char* file, std::int32_t area) {
  t_path p = make_path(area, file);
  if (!fm.file(streamer).Delete(&p)) throw ESL_Exception("unable to delete file %s", text(file));
}

void rename_file(FileMgr& fm, bool streamer, const char* old_name, const char* new_name, std::int32_t area) {
  IPC_File_io::t_link_info l{};
  l.oldpath = make_path(area, old_name);
  l.newpath = make_path(area, new_name);
  if (!fm.file(streamer).Rename(&l))
    throw ESL_Exception("unable to rename file %s to %s", text(old_name), text(new_name));
}

// Both applications, results ignored.
void both_sides(FileMgr& fm, bool (IPC_File_io::IFile_client_stub::*op)(t_path*), const char* dir,
                std::int32_t area) {
  t_path p = make_path(area, dir);
  (fm.file(kStreamer).*op)(&p);
  (fm.file(kManager).*op)(&p);
}

std::string stock_folder(std::int32_t language) {
  return WAV_LanguageFolder(language) + "/" + WAV_FolderName(WAV_SYSTEM_AA) + "/";
}

std::string example_folder(std::int32_t language) {
  return WAV_LanguageFolder(language) + "/" + WAV_FolderName(WAV_AA_SYS) + "/";
}

}  // namespace

// ---- transfers ----------------------------------------------------------------------------------

VELM_EXTERN_C_API void FM_Send(const char* local, const char* remote, std::int32_t area, bool binary,
                               FM_ProgressCallback progress, void* data) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    file_upload(file_mgr(h, __LINE__), kManager, local, remote, area, binary, progress, data);
  });
}

VELM_EXTERN_C_API bool FM_Send_NoThrow(const char* local, const char* remote, std::int32_t area, bool binary,
                                       FM_ProgressCallback progress, void* data) {
  return no_throw(__LINE__, [&](ConnectionStubHolder& h) {
    file_upload(file_mgr(h, __LINE__), kManager, local, remote, area, binary, progress, data);
  });
}

VELM_EXTERN_C_API void FM_Recv(const char* remote, const char* local, std::int32_t area, bool binary,
                               FM_ProgressCallback progress, void* data) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    file_download(file_mgr(h, __LINE__), kManager, remote, local, area, binary, progress, data);
  });
}

VELM_EXTERN_C_API bool FM_Recv_NoThrow(const char* remote, const char* local, std::int32_t area, bool binary,
                                       FM_ProgressCallback progress, void* data) {
  return no_throw(__LINE__, [&](ConnectionStubHolder& h) {
    file_download(file_mgr(h, __LINE__), kManager, remote, local, area, binary, progress, data);
  });
}

VELM_EXTERN_C_API void WAV_Send(const char* local, const char* remote, std::int32_t area,
                                FM_ProgressCallback progress, void* data) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    file_upload(file_mgr(h, __LINE__), kStreamer, local, remote, area, true, progress, data);
  });
}

VELM_EXTERN_C_API void WAV_Recv(const char* remote, const char* local, std::int32_t area,
                                FM_ProgressCallback progress, void* data) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    file_download(file_mgr(h, __LINE__), kStreamer, remote, local, area, true, progress, data);
  });
}

VELM_EXTERN_C_API void FM_RecvFile(const char* remote, const char* local) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { file_recv_by_name(file_mgr(h, __LINE__), remote, local); });
}

VELM_EXTERN_C_API void WAV_MusicOnHoldChanged() {}

// ---- directories and listings -------------------------------------------------------------------

VELM_EXTERN_C_API void FM_CreateDir(const char* dir, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { create_dir(file_mgr(h, __LINE__), dir, area); });
}

VELM_EXTERN_C_API bool FM_CreateDir_NoThrow(const char* dir, std::int32_t area) {
  return no_throw(__LINE__, [&](ConnectionStubHolder& h) { create_dir(file_mgr(h, __LINE__), dir, area); });
}

VELM_EXTERN_C_API void FM_CleanDir(const char* dir, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    both_sides(file_mgr(h, __LINE__), &IPC_File_io::IFile_client_stub::CleanDir, dir, area);
  });
}

VELM_EXTERN_C_API void FM_DeleteDir(const char* dir, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    both_sides(file_mgr(h, __LINE__), &IPC_File_io::IFile_client_stub::DeleteDir, dir, area);
  });
}

VELM_EXTERN_C_API void FM_Delete(const char* file, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { delete_file(file_mgr(h, __LINE__), kManager, file, area); });
}

VELM_EXTERN_C_API bool FM_Delete_NoThrow(const char* file, std::int32_t area) {
  return no_throw(__LINE__,
                  [&](ConnectionStubHolder& h) { delete_file(file_mgr(h, __LINE__), kManager, file, area); });
}

VELM_EXTERN_C_API void WAV_Delete(const char* file, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { delete_file(file_mgr(h, __LINE__), kStreamer, file, area); });
}

VELM_EXTERN_C_API void FM_Rename(const char* old_name, const char* new_name, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    rename_file(file_mgr(h, __LINE__), kManager, old_name, new_name, area);
  });
}

VELM_EXTERN_C_API void WAV_Rename(const char* old_name, const char* new_name, std::int32_t area) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    rename_file(file_mgr(h, __LINE__), kStreamer, old_name, new_name, area);
  });
}

VELM_EXTERN_C_API void FM_GetDirList(const char* dir, std::int32_t area, FM_NameCallback callback) {
  ListDirectories(dir, area, SEL_MANAGER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_GetDirList(const char* dir, std::int32_t area, FM_NameCallback callback) {
  ListDirectories(dir, area, SEL_STREAMER, callback, __LINE__);
}

VELM_EXTERN_C_API void FM_GetFileList(const char* dir, std::int32_t area, FM_NameCallback callback) {
  ListFiles(dir, area, SEL_MANAGER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_GetFileList(const char* dir, std::int32_t area, FM_NameCallback callback) {
  ListFiles(dir, area, SEL_STREAMER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_GetFileListEx(const char* dir, std::int32_t area, FM_DescrCallback callback) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    t_path p = make_path(area, dir);
    IPC_File_List_io::TFileListRsp r;
    IPC_File_List_io::TFileListRsp_Construct(&r);
    struct Free {
      IPC_File_List_io::TFileListRsp* p;
      ~Free() { IPC_File_List_io::TFileListRsp_Free(p); }
    } guard{&r};
    file_mgr(h, __LINE__).list(kStreamer).GetFileListEx(&p, &r);
    if (r.Result != IPC_File_List_io::FLR_OK)
      throw ESL_Exception("Unable to retrieve file list. Error code: %d", static_cast<int>(r.Result));
    if (callback)
      for (xrpc_uint32_t i = 0; i < r.Files.len; ++i) callback(&r.Files.val[i]);
  });
}

VELM_EXTERN_C_API void FM_GetFileInfoList(IPC_File_Info::t_info_list* list) {
  if (!list) return;
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { h.GetFileInfoMgr(__FILE__, __LINE__)->stub().GetFileInfoList(list); });
}

// ---- auto-attendant projects, prompts, ACD scripts ----------------------------------------------

VELM_EXTERN_C_API void AA_CreateVxmlDir(const char* project) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    FileMgr& fm = file_mgr(h, __LINE__);
    t_path p = make_path(kAreaAAUser, project);
    if (!fm.file(kStreamer).CreateDir(&p)) throw ESL_Exception("unable to create project %s", text(project));
    if (!fm.file(kManager).CreateDir(&p)) {
      fm.file(kStreamer).DeleteDir(&p);
      throw ESL_Exception("unable to create project %s", text(project));
    }
  });
}

VELM_EXTERN_C_API void AA_DeleteVxmlDir(const char* project) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    both_sides(file_mgr(h, __LINE__), &IPC_File_io::IFile_client_stub::DeleteDir, project, kAreaAAUser);
  });
}

VELM_EXTERN_C_API void AA_CleanDir(const char* project) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    both_sides(file_mgr(h, __LINE__), &IPC_File_io::IFile_client_stub::CleanDir, project, kAreaAAUser);
  });
}

VELM_EXTERN_C_API void AA_RenameVxmlDir(const char* old_project, const char* new_project) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    FileMgr& fm = file_mgr(h, __LINE__);
    const std::string old_name = text(old_project), new_name = text(new_project);
    IPC_File_io::t_link_info l{};
    l.oldpath = make_path(kAreaAAUser, old_project);
    l.newpath = make_path(kAreaAAUser, new_project);
    fm.file(kStreamer).Rename(&l);
    fm.file(kManager).Rename(&l);

    t_path dir = make_path(kAreaAAUser, new_project);
    IPC_File_List_io::t_string_array a;
    IPC_File_List_io::t_string_array_Construct(&a);
    struct Free {
      IPC_File_List_io::t_string_array* p;
      ~Free() { IPC_File_List_io::t_string_array_Free(p); }
    } guard{&a};
    fm.list(kManager).GetFileList(&dir, &a);
    for (xrpc_uint32_t i = 0; i < a.array.len; ++i) {
      const std::string name = text(a.array.val[i].name);
      const std::size_t dot = name.find('.');
      const std::string base = name.substr(0, dot);
      const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
      if (base != old_name) continue;
      const std::string from = new_name + "/" + name, to = new_name + "/" + new_name + extension;
      IPC_File_io::t_link_info f{};
      f.oldpath = make_path(kAreaAAUser, from.c_str());
      f.newpath = make_path(kAreaAAUser, to.c_str());
      fm.file(kManager).Rename(&f);
    }
  });
}

VELM_EXTERN_C_API void AA_SendVxml(const char* local, const char* remote) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) { file_send_whole(file_mgr(h, __LINE__), local, remote, kAreaAAUser); });
}

VELM_EXTERN_C_API void AA_RecvVxml(const char* remote, const char* local, bool user, FM_ProgressCallback, void*) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    file_recv_whole(file_mgr(h, __LINE__), remote, local, user ? kAreaAAUser : kAreaAASys);
  });
}

VELM_EXTERN_C_API void AA_SendWav(const char* local, const char* remote) {
  WAV_Send(local, remote, kAreaAAUser, nullptr, nullptr);
}

VELM_EXTERN_C_API void AA_RecvWav(const char* remote, const char* local, bool user, FM_ProgressCallback progress,
                                  void* data) {
  WAV_Recv(remote, local, user ? kAreaAAUser : kAreaAASys, progress, data);
}

VELM_EXTERN_C_API void AA_GetDirListUser(const char* dir, FM_NameCallback callback) {
  ListDirectories(dir, kAreaAAUser, SEL_AA_USER, callback, __LINE__);
}

VELM_EXTERN_C_API void AA_GetDirListSys(const char* dir, FM_NameCallback callback) {
  ListDirectories(dir, kAreaAASys, SEL_MANAGER, callback, __LINE__);
}

VELM_EXTERN_C_API void AA_GetFileListUser(const char* dir, FM_NameCallback callback) {
  ListFiles(dir, kAreaAAUser, SEL_AA_USER, callback, __LINE__);
}

VELM_EXTERN_C_API void AA_GetFileListSys(const char* dir, FM_NameCallback callback) {
  ListFiles(dir, kAreaAASys, SEL_MANAGER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_GetFileListByLanguage(std::int32_t language, FM_NameCallback callback) {
  const std::string folder = stock_folder(language);
  ListFiles(folder.c_str(), kAreaWav, SEL_STREAMER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_RecvByLanguage(const char* file, const char* local, std::int32_t language,
                                          FM_ProgressCallback progress, void* data) {
  const std::string path = stock_folder(language) + text(file);
  WAV_Recv(path.c_str(), local, kAreaWav, progress, data);
}

VELM_EXTERN_C_API void WAV_GetFileListByLanguageExample(const char* dir, std::int32_t language,
                                                        FM_NameCallback callback) {
  const std::string folder = example_folder(language) + text(dir);
  ListFiles(folder.c_str(), kAreaWav, SEL_STREAMER, callback, __LINE__);
}

VELM_EXTERN_C_API void WAV_RecvByLanguageExample(const char* file, const char* local, std::int32_t language,
                                                 FM_ProgressCallback progress, void* data) {
  const std::string path = example_folder(language) + text(file);
  WAV_Recv(path.c_str(), local, kAreaWav, progress, data);
}

VELM_EXTERN_C_API void ACD_CreateScriptDir(const char* dir) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    t_path p = make_path(kAreaAcdScript, dir);
    if (!file_mgr(h, __LINE__).file(kManager).CreateDir(&p))
      throw ESL_Exception("unable to create directory %s", text(dir));
  });
}

VELM_EXTERN_C_API void ACD_DeleteScriptDir(const char* dir) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    t_path p = make_path(kAreaAcdScript, dir);
    file_mgr(h, __LINE__).file(kManager).DeleteDir(&p);
  });
}

VELM_EXTERN_C_API void ACD_CleanupScriptDir(const char* dir) {
  file_frame(__LINE__, [&](ConnectionStubHolder& h) {
    t_path p = make_path(kAreaAcdScript, dir);
    file_mgr(h, __LINE__).file(kManager).CleanDir(&p);
  });
}

VELM_EXTERN_C_API void ACD_SendScriptFile(const char* local, const char* remote) {
  file_frame(__LINE__,
        [&](ConnectionStubHolder& h) { file_send_whole(file_mgr(h, __LINE__), local, remote, kAreaAcdScript); });
}

VELM_EXTERN_C_API void AA_GetRelativePath(void*, void*) {}
