// The project file of an auto-attendant script: one XML document (no declaration, "Project"
// first) written from the script model and read back from it. The reader takes the file as
// untrusted input: no document type, no entities, bounded size and depth.
#pragma once

#include "AAScriptModel.h"

#include <QByteArray>
#include <QDate>
#include <QString>

inline constexpr qint64 kMaxProjectFileBytes = 32 * 1024 * 1024;
inline constexpr const char* kProjectFileVersionCurrent = "1.1";

// The document as UTF-8 text, the call variables in their stored spelling. `created` is the date
// written into the project element (month/day/year).
QByteArray AA_WriteProjectXml(const TAAScript& script, const QDate& created = QDate::currentDate());

// Writes the document to `path` through a temporary file that replaces the old one only when
// complete. False with `error` set when the file could not be written.
bool AA_SaveProjectFile(const QString& path, const TAAScript& script, QString& error);

// Reads a project text into `script` (cleared first). False with `error` holding the message the
// editor shows; `script` is then left empty.
bool AA_ReadProjectXml(const QByteArray& text, TAAScript& script, QString& error);
bool AA_LoadProjectFile(const QString& path, TAAScript& script, QString& error);

// The stored spelling of three call variables ("__CALLER_ID__" is stored as "__ANI__", ...):
// every occurrence in `value`, also inside a longer text.
QString AA_VarNamesToStored(const QString& value);
QString AA_VarNamesFromStored(const QString& value);

// The project name of a file name: the text before the first ".", at most 32 characters.
QString AA_ProjectNameFromFile(const QString& fileName);
inline constexpr int kMaxProjectNameLength = 32;
