// Compiling a project through the library's VoiceXML builder, the compilation error list, and
// the list of files that go to the system with a project.
#pragma once

#include "AAScriptModel.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TErrorRecord {
  int Error_Code = 0;
  int DialogID = 0;
  QString DialogName;
  int Severity = 0;  // 0 error, 1 warning, 2 hint, 3 file error
  int Row = -1;
  QString ErrorStr;
};

class TVXMLErrorList {
public:
  std::vector<TErrorRecord> Errors;
  int Count() const { return int(Errors.size()); }
  bool IsFileError() const;
  // The lowest severity of all entries; 4 when there is none.
  int LowestSeverity() const;
  // One line per entry: "Error   ", "Warning ", "Hint    " or "File error ", the dialog and the
  // row when known, " : " and the text.
  QStringList FormatErrors(const TAAScript& script) const;
};

// Writes the project text and compiles it into `vxmlPath`. True when the builder wrote the
// document; its rows are appended to `errors`.
bool AA_CompileProject(const TAAScript& script, const QString& vxmlPath, TVXMLErrorList& errors);

enum TVXMLFileType { ftWavFile = 0, ftScriptFile = 1, ftWavDescFile = 2 };

struct TFileItem {
  QString LocalName;
  QString RemoteName;
  TVXMLFileType FileType = ftWavFile;
  QString WhereUsed;  // the dialog's name, empty when none
  int Row = -1;
  int PromptN = -1;
};

class TFileList {
public:
  std::vector<TFileItem> Items;
  int Count() const { return int(Items.size()); }
  // Nothing when an item has that local name; the remote name defaults to the file's name.
  void AddFile(const QString& localName, const QString& remoteName, TVXMLFileType type,
               const QString& whereUsed = {}, int row = -1, int promptN = -1);
};

// The files of a project folder to upload: the project file (`projectFile`, by default the
// folder's file of the project's name; sent as the project's name + ".xml" when the name its file
// name gives differs), every prompt file the project uses, every other ".wav" file of the folder
// and the description files of its text-to-speech prompts, then the compiled document.
TFileList AA_ProjectFiles(const TAAScript& script, const QString& projectDir, bool withVxml,
                          const QString& projectFile = {});

// Every prompt list of the project: each dialog's prompts and each action's four lists.
std::vector<TMsgList*> AA_AllPromptLists(TAAScript& script);

// Points every prompt (system prompts excepted) whose file name equals that of `oldPath` (case
// ignored) to `newPath`; with an empty `newPath` those prompts are removed. The count updated.
int AA_RenamePromptFile(TAAScript& script, const QString& oldPath, const QString& newPath);
// How many prompts of the project name exactly that path (case ignored).
int AA_CountPromptReferences(const TAAScript& script, const QString& path);
