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

// The conversion of the call variables' spellings ("__CALLER_ID__" is stored as "__ANI__", ...)
// in a whole project text: to the stored spelling (`toEditor` false) before the text is written
// or compiled, to the editor's after it is read. False when the text could not be converted. The
// program installs the VoiceXML library's conversion at start-up (AA_InstallVarSpellingConverter);
// without a conversion the texts keep the spelling they have.
using TAAVarSpellingConverter = bool (*)(QByteArray& text, bool toEditor);
void AA_SetVarSpellingConverter(TAAVarSpellingConverter converter);
TAAVarSpellingConverter AA_GetVarSpellingConverter();
inline constexpr const char* kXmlCorrectError = "XML correct error occured.";

// The document as UTF-8 text, the call variables as the editor spells them. `created` is the
// date written into the project element (month/day/year).
QByteArray AA_WriteProjectXml(const TAAScript& script, const QDate& created = QDate::currentDate());
// The same in the stored spelling, as files and the VoiceXML build take it; false with `error`
// holding kXmlCorrectError when the conversion failed.
bool AA_StoredProjectXml(const TAAScript& script, QByteArray& text, QString& error,
                         const QDate& created = QDate::currentDate());

// Writes the document to `path` through a temporary file that replaces the old one only when
// complete. False with `error` set when the file could not be written.
bool AA_SaveProjectFile(const QString& path, const TAAScript& script, QString& error);

// Reads a project text in the stored spelling into `script` (cleared first). False with `error`
// holding the message the editor shows; `script` is then left empty.
bool AA_ReadProjectXml(const QByteArray& text, TAAScript& script, QString& error);
bool AA_LoadProjectFile(const QString& path, TAAScript& script, QString& error);

// The project name of a file name: the text before the first ".", at most 32 characters.
QString AA_ProjectNameFromFile(const QString& fileName);
inline constexpr int kMaxProjectNameLength = 32;
