// Folder and language names of the system's sound-file areas.
#pragma once

#include <string>

#include "IPC_Media_Types.h"  // t_wav_type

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
