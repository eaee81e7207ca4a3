// Exports of files on the system: transfers between the workstation and the file areas of the
// file manager and the streamer, directories and listings, auto-attendant projects, prompts and
// ACD scripts.
#pragma once

#include <cstdint>

#include "platform/VelmExport.h"

namespace IPC_File_List_io {
struct TFileDescr;
}
namespace IPC_File_Info {
struct t_info_list;
}

// Progress of a transfer in percent; false cancels it.
typedef bool (*FM_ProgressCallback)(std::int32_t percent, void* data);
// One entry of a listing; the text or record is valid during the call only.
typedef void (*FM_NameCallback)(const char* name);
typedef void (*FM_DescrCallback)(IPC_File_List_io::TFileDescr* descr);

// Transfers.
VELM_EXTERN_C_API void FM_Send(const char* local, const char* remote, std::int32_t area, bool binary,
                               FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API bool FM_Send_NoThrow(const char* local, const char* remote, std::int32_t area, bool binary,
                                       FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void FM_Recv(const char* remote, const char* local, std::int32_t area, bool binary,
                               FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API bool FM_Recv_NoThrow(const char* remote, const char* local, std::int32_t area, bool binary,
                                       FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void WAV_Send(const char* local, const char* remote, std::int32_t area,
                                FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void WAV_Recv(const char* remote, const char* local, std::int32_t area,
                                FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void FM_RecvFile(const char* remote, const char* local);
VELM_EXTERN_C_API void WAV_MusicOnHoldChanged();

// Directories and listings.
VELM_EXTERN_C_API void FM_CreateDir(const char* dir, std::int32_t area);
VELM_EXTERN_C_API bool FM_CreateDir_NoThrow(const char* dir, std::int32_t area);
VELM_EXTERN_C_API void FM_CleanDir(const char* dir, std::int32_t area);
VELM_EXTERN_C_API void FM_DeleteDir(const char* dir, std::int32_t area);
VELM_EXTERN_C_API void FM_Delete(const char* file, std::int32_t area);
VELM_EXTERN_C_API bool FM_Delete_NoThrow(const char* file, std::int32_t area);
VELM_EXTERN_C_API void WAV_Delete(const char* file, std::int32_t area);
VELM_EXTERN_C_API void FM_Rename(const char* old_name, const char* new_name, std::int32_t area);
VELM_EXTERN_C_API void WAV_Rename(const char* old_name, const char* new_name, std::int32_t area);
VELM_EXTERN_C_API void FM_GetDirList(const char* dir, std::int32_t area, FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_GetDirList(const char* dir, std::int32_t area, FM_NameCallback callback);
VELM_EXTERN_C_API void FM_GetFileList(const char* dir, std::int32_t area, FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_GetFileList(const char* dir, std::int32_t area, FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_GetFileListEx(const char* dir, std::int32_t area, FM_DescrCallback callback);
VELM_EXTERN_C_API void FM_GetFileInfoList(IPC_File_Info::t_info_list* list);

// Auto-attendant projects, prompts and ACD scripts.
VELM_EXTERN_C_API void AA_CreateVxmlDir(const char* project);
VELM_EXTERN_C_API void AA_DeleteVxmlDir(const char* project);
VELM_EXTERN_C_API void AA_CleanDir(const char* project);
VELM_EXTERN_C_API void AA_RenameVxmlDir(const char* old_project, const char* new_project);
VELM_EXTERN_C_API void AA_SendVxml(const char* local, const char* remote);
VELM_EXTERN_C_API void AA_RecvVxml(const char* remote, const char* local, bool user, FM_ProgressCallback progress,
                                   void* data);
VELM_EXTERN_C_API void AA_SendWav(const char* local, const char* remote);
VELM_EXTERN_C_API void AA_RecvWav(const char* remote, const char* local, bool user, FM_ProgressCallback progress,
                                  void* data);
VELM_EXTERN_C_API void AA_GetDirListUser(const char* dir, FM_NameCallback callback);
VELM_EXTERN_C_API void AA_GetDirListSys(const char* dir, FM_NameCallback callback);
VELM_EXTERN_C_API void AA_GetFileListUser(const char* dir, FM_NameCallback callback);
VELM_EXTERN_C_API void AA_GetFileListSys(const char* dir, FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_GetFileListByLanguage(std::int32_t language, FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_RecvByLanguage(const char* file, const char* local, std::int32_t language,
                                          FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void WAV_GetFileListByLanguageExample(const char* dir, std::int32_t language,
                                                        FM_NameCallback callback);
VELM_EXTERN_C_API void WAV_RecvByLanguageExample(const char* file, const char* local, std::int32_t language,
                                                 FM_ProgressCallback progress, void* data);
VELM_EXTERN_C_API void ACD_CreateScriptDir(const char* dir);
VELM_EXTERN_C_API void ACD_DeleteScriptDir(const char* dir);
VELM_EXTERN_C_API void ACD_CleanupScriptDir(const char* dir);
VELM_EXTERN_C_API void ACD_SendScriptFile(const char* local, const char* remote);
VELM_EXTERN_C_API void AA_GetRelativePath(void* first, void* second);
