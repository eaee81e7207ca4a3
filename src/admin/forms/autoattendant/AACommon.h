// Shared types of the auto-attendant editor: prompt items and prompt lists with their type and
// spoken-format tables, call attached fields, the names and paths checks.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

enum TMsgType {
  msgLocalFile = 0,
  msgText = 1,
  msgSystem = 2,
  msgUndefined = 3,
  msgACDWav = 4,
  msgVar = 5,
  msgInetFile = 6
};
inline constexpr int kMsgTypeCount = 7;
extern const char* const constMsgTypeNames[kMsgTypeCount];

enum TMsgFormat {
  AS_INTEGER = 0,
  AS_DIGITS,
  AS_MONEY_NATIVE,
  AS_MONEY_SYSTEM,
  AS_NUMBER,
  AS_DATE,
  AS_TOD_TOM_YEST,
  AS_HOUR_MIN,
  AS_NATIVE_TIME_FORMAT,
  AS_SPELLING,
  AS_LOCALE_FILE,
  AS_INTERNET_FILE,
  AS_SYSTEM_PROMPT,
  REAL_TIME_TTS
};
inline constexpr int kMsgFormatCount = 14;
extern const char* const constMsgFormatNames[kMsgFormatCount];

enum TAAVarType { VAR_NUMBER = 0, VAR_INTEGER = 1, VAR_DATE = 2, VAR_TIME = 3, VAR_STRING = 4 };
inline constexpr int kVarTypeCount = 5;
extern const char* const constVarTypeNames[kVarTypeCount];

struct TMsgFormatAssoc {
  TAAVarType VarType;
  const char* Name;
};
inline constexpr int kMsgFormatSpellingCount = 16;
extern const TMsgFormatAssoc constMsgFormatSpellingNames[kMsgFormatSpellingCount];

struct TT2SpeechFile;

// One prompt.
class TMsgItem {
public:
  TMsgType MsgType = msgUndefined;
  QString NewPath;  // kept while a file is being replaced; not copied
  QString Path;     // file name, text, system prompt or URL
  QString VarValue;
  QString VarFormat;
  QString Comment;
  TT2SpeechFile* TTSRecord = nullptr;  // not owned
  QString Language;
  QString Speaker;
  int MaxAge = 1440;  // minutes
  quint32 RefCount = 0;
  // Marks the prompt a prompt dialog is editing, so it is found again however the dialog's file
  // window renamed, replaced or removed prompts meanwhile; not copied, not stored.
  quint64 EditMark = 0;

  QString Message() const;
  QString FormattedMsg() const;
  void CopyTo(TMsgItem& dest) const;
};

class TMsgList {
public:
  bool Interruptable = false;
  std::vector<TMsgItem> Items;

  int Count() const { return int(Items.size()); }
  // Null when the index lies outside the list.
  TMsgItem* GetMsg(int index);
  const TMsgItem* GetMsg(int index) const;
  // The first item whose file-name part equals that of `path`, case ignored; -1 when none.
  int GetItemIndexByPath(const QString& path) const;
  TMsgItem* GetMsgByPath(const QString& path);
  void AddMsg(const TMsgItem& item) { Items.push_back(item); }
  void AssignMsgs(const TMsgList& from);
  void RenameVar(const QString& oldName, const QString& newName);
  bool IsVarReferenced(const QString& name, int* index = nullptr) const;
};

struct TAttField {
  QString Key;
  bool IsVar = false;
  QString Value;
};

class TAttFieldList {
public:
  std::vector<TAttField> Items;
  int Count() const { return int(Items.size()); }
  QString GetFormattedString() const;
  void RenameDialog(const QString& oldName, const QString& newName);
  bool IsDialogReferenced(const QString& name) const;
};

// Text-to-speech descriptions and speakers.
struct TT2SpeechFile {
  QString FileName;
  QString Text;
  QString Speaker;
};

struct TT2SpeechSpeaker {
  QString Name;
  QString ID;
  QString Desc;
  int Lang = 0;
  QString TTSURL;
};

int AA_GetMsgFormatByName(const QString& name);
QStringList AA_FillFormatsByVarType(TAAVarType type);
TMsgType AA_GetMsgTypeByName(const QString& name);
QString AA_MsgTypeToStr(TMsgType type);
TAAVarType AA_GetVarTypeByName(const QString& name);

// Only "-", digits, ASCII letters and "_" (an empty name passes).
bool AA_IsProjectNameCorrect(const QString& name);
inline const char* const kIllegalNameMessage =
    "This name contains illegal characters.\r\nOnly alphabetical and numeric characters are allowed.";
// False for the names of dialogs the VoiceXML builder makes itself (case ignored).
bool AA_CheckProhibitedNames(const QString& name);
// Blanks, "#", "(", ")", "*", "-" and digits; `wrongSymbol` gets the first other character.
bool ValidatePhoneNumber(const QString& phone, QChar& wrongSymbol);
// The part before the first "."; empty without a dot.
QString FileNameToPrjName(const QString& fileName);
// The file-name part of a path written with either separator.
QString AA_ExtractFileName(const QString& path);
// A prompt file name of a project: a plain name inside the project folder (no folder part, not
// "." or ".."); empty when the path cannot name such a file.
QString AA_PlainPromptName(const QString& path);

// Call-group prompt names carry "*SYSAA*" (system prompt) or "*ACD*" in front.
void AA_SplitACDFileName(const QString& acdFileName, QString& fileName, TMsgType& type);

// The longest prompt file accepted, in minutes of 8 kHz 8-bit mono sound.
inline constexpr int kMaxWavMinutes = 10;
