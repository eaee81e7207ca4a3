// Prompt files of a project: the acceptance check of the system's prompt format, the conversion
// of other PCM files to it, and adding a file to a project folder.
#pragma once

#include "AACommon.h"

#include <QString>

class QTemporaryDir;

// Empty when the file is a prompt the system plays (mono, 8 kHz, 8-bit, at most ten minutes);
// else the reason.
QString AA_FullCheckWav(const QString& fileName);
// Writes a converted copy to `newFileName` when the file is PCM the library can convert; false
// (and nothing written) otherwise. A file the library refuses to convert fills `error` (when given)
// with the library's reason; a file already in the system's format leaves it empty.
bool AA_ConvertIfNecessary(const QString& fileName, const QString& newFileName, QString* error = nullptr);
// The file to use: the converted copy (written to `converted` in `work`) when the library converted
// the file, else the file itself once it passes the check. False with the message to show.
bool AA_ConvertedOrChecked(const QString& fileName, const QTemporaryDir& work, const QString& converted,
                           QString& inUse, QString& error);
// Size in bytes, -1 when the file does not exist.
qint64 AA_GetFileSize(const QString& fileName);
// No item of the list has a file of that name (compared exactly).
bool AA_CheckIsWavFileUnique(const TMsgList& msgs, const QString& fileName);
// Copies the file into the project folder (nothing when it is there already).
bool AA_CopyWavToProjectDir(const QString& projectDir, const QString& fileName, QString& error);
// Checks (converting when needed) and copies a prompt file into the project folder under its own
// name. False with the message to show.
bool AA_AddLocalMsgFile(const TMsgList& msgs, const QString& projectDir, const QString& fileName, QString& error);

// ---- the call-group prompt area ----------------------------------------------------------------

// Checks (converting when needed) a prompt file and uploads it under its own name into the
// call-group prompt area. False with the message to show.
bool AA_AddNewACDFile(const QString& fileName, QString& error);
// The ".wav" files of the call-group prompt area (case ignored), as local-file items in the order
// listed. False with the library's message.
bool AA_GetACDWavList(TMsgList& list, QString& error);
// Fetches a call-group prompt into `dest`, creating its folder. False with the message.
bool DownloadACDMsg(const QString& source, const QString& dest, QString& error);

// Fetches the system prompt `name` of `language` into the folder's "System/" subfolder; its local
// path in `localPath`. False with the message.
bool DownloadSystemMsg(const QString& projectDir, const QString& name, int language, QString& localPath,
                       QString& error);
// Adds a text-to-speech prompt to the call-group prompt area: the sound file (checked, converted
// when needed), then its description file. False with the message.
bool UploadACDTTSFile(const QString& wavFile, const QString& descFile, QString& error);
