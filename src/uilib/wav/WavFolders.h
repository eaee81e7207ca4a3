// Folder and language names of the system's sound-file areas.
#pragma once

#include <string>

enum t_wav_type {
  WAV_AA_USER = 0, WAV_AA_SYS = 1, WAV_VM = 2, WAV_ACD_USER = 3, WAV_SYSTEM = 4,
  WAV_SYSTEM_AA = 5, WAV_SYSTEM_VM = 6, WAV_SYSTEM_COMMON = 7, WAV_HOLD = 8, WAV_CLBR = 9,
  WAV_CLBI = 10, WAV_CONF = 11, WAV_CACHE_TTS = 12, WAV_CACHE_WR = 13, WAV_OC_DATA = 14,
  WAV_DIRPOLLING = 15
};

// Folder of a sound-file type; an unknown type asserts and gives the empty text.
std::string WAV_FolderName(int type);
// Five-character code of a language ("fr-ca"), or the empty text.
std::string WAV_LanguageCode(int language);
// "lang/" and the language's code.
std::string WAV_LanguageFolder(int language);
// AutoAttendant/project/file or lang/code/AutoAttendantSystem/project/file; else empty.
std::string WAV_ProjectFilePath(int type, int language, const std::string& project,
                                const std::string& file);
// lang/code/, followed by folder/name for the system prompt types.
std::string WAV_SystemPromptPath(int type, int language, const std::string& name);
// The folder alone, or folder/sub-name.
std::string WAV_FolderPath(const std::string& folder, const std::string& sub_name);
