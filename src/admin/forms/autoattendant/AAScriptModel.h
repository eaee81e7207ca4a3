// The in-memory model of one auto-attendant script: project properties, variables, dialogs and
// their actions with the parameters of every action type, and the dialog tree.
#pragma once

#include "AACommon.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum TActionType {
  atUndefined = 0,
  atGoto = 1,
  atTransfer = 2,
  atTransferToOp = 3,
  atTransferToVM = 4,
  atDialByName = 5,
  atDisconnect = 6,
  atWebServerRequest = 7,
  atAssign = 8,
  atChangeLanguage = 9,
  atFaxOnDemand = 10,
  atRepeat = 11,
  atWaitInput = 12
};
inline constexpr int kActionTypeCount = 13;

struct TActionListRecord {
  const char* Name;
  const char* XMLName;
  TActionType ActionType;
};
extern const TActionListRecord constActionList[kActionTypeCount];

enum TInputType { itUserInput = 0, itVarInput = 1, itNoInput = 2 };
enum TFaxLocationType { flURL = 0, flVarOrDialog = 1 };
enum TWebScriptType { stASP = 0, stPHP = 1, stPerl = 2, stServlet = 3 };
enum TDialogUsageType { duDialog = 0, duAction = 1, duPrompt = 2 };

extern const char* const constWebScriptTypeNames[4];
extern const char* const constFaxLocatonTypeStr[2];
extern const char* const constInputComboEntriesStr[18];
extern const char* const constInputComboVarEntriesStr[14];
inline constexpr const char* kOnEndOfPrompt = "On end of prompt";

struct TTSLanguageStruct {
  const char* Language;
  const char* Code;
};
inline constexpr int constTTSLanguagesCount = 34;
extern const TTSLanguageStruct constTTSLanguages[constTTSLanguagesCount];

struct TPredefinedVars {
  const char* Name;
  TAAVarType VarType;
  const char* Comment;
};
// Index of a predefined variable in constPredefinedVars.
enum TPredefinedVarsType {
  pvtCalledParty,
  pvtCallerId,
  pvtCalledPartyOrig,
  pvtDate,
  pvtErrCode,
  pvtErrDetails,
  pvtLanguage,
  pvtVelmCallId,
  pvtTime,
  pvtTransferor
};
extern const TPredefinedVars constPredefinedVars[pvtTransferor + 1];

TActionType StrToActType(const QString& xmlName);
TWebScriptType AA_GetScriptTypeByName(const QString& name);
TFaxLocationType AA_GetFaxLocationTypeByName(const QString& name);

struct TAAWebRequest {
  QString Parameter;
  bool IsVar = false;
  QString Value;
};

struct TAAWebResponse {
  QString Variable;
  QString Value;
};

struct TFaxSendToRec {
  bool IsVar = false;
  QString Value;
};

struct TFaxOnDemandRec {
  TFaxLocationType FaxLocationType = flURL;
  QString URL;
  QString Variable;
  std::vector<TFaxSendToRec> SendToList;
  int FetchTimeout = 0;
  QString AfterDialog;
  QString FailDialog;
  QString SendToFormatted() const;
};

class TDialogRecord;

struct TDialogActionParam {
  QString DialogName;
  TDialogRecord* ChildRecord = nullptr;  // not owned
  QString PhoneNumber;
  QString VarInput;
  int GreetingNumber = 0;  // -1: from VarGreeting
  QString VarGreeting;
  bool NoRecording = false;
  TActionType TrFailAction = atDisconnect;
  QString TrGotoDialog;
  bool DirectVMail = false;
  TAttFieldList AttFields;
  bool IsACDQue = false;
  QString QueVar;
  QString MusicOnHold;
  int SearchBy = 0;
  int Attempts = 3;
  int BeforeAction = 0;
  bool IsSpeakNames = true;
  TActionType DBFailAction = atDisconnect;
  QString DBFailGotoDialog;
  TActionType DBNotFoundAction = atDisconnect;
  QString DBNotFoundDialog;
  int NumberOfChars = 0;
  QString ReqURL;
  std::vector<TAAWebRequest> WebRequests;
  std::vector<TAAWebResponse> WebResponses;
  int FetchTimeout = 0;
  bool IsPost = false;
  QString SelectedDlg;
  QString WebOnFailure;
  TWebScriptType ScriptType = stASP;
  QString ScriptSavePath;
  int Language = 0;  // 1000 the system language, -1 none
  QString LanguageStr;
  std::vector<TAAWebRequest> AssignList;
};

class TProjectProperties;

// One row of a dialog's action table.
class TDialogAction {
public:
  explicit TDialogAction(int row, const TProjectProperties* properties = nullptr);

  int Row = 0;
  int Num = 0;
  QString Choice;
  TActionType Action = atUndefined;
  TMsgList Prompt, PromptTr, PromptTrFail, PromptWrong;
  TDialogActionParam ParamRec;
  TFaxOnDemandRec FaxOnDemand;
  bool InterPrompt = false;

  // Everything but Row and Num.
  void CopyTo(TDialogAction& dest) const;
  QString FormattedAction() const;
  void RenameDialog(const QString& oldName, const QString& newName);
  bool IsDialogReferenced(const QString& name) const;
  // The dialogs this action leads to, for the tree.
  QStringList ChildDialogNames() const;
};

class TDialogActionList {
public:
  std::vector<std::unique_ptr<TDialogAction>> Items;
  int Count() const { return int(Items.size()); }
  TDialogAction* GetItemByIndex(int i) const { return Items.at(size_t(i)).get(); }
  // The action of that row (a byte); sets its Num.
  TDialogAction* GetItem(int row);
  TDialogAction* Add(std::unique_ptr<TDialogAction> a);
};

struct TAAVariable {
  QString Name;
  TAAVarType VarType = VAR_INTEGER;
  QString Value;
  QString CADKey;
  QString Comment;
};

class TAAVariableList {
public:
  std::vector<TAAVariable> Items;
  int Count() const { return int(Items.size()); }
  TAAVariable* GetVarByName(const QString& name);  // case ignored
  QStringList VarsToStringList() const;           // sorted
};

class TDialogRecord {
public:
  TDialogActionList ActList;
  QString Name;
  bool IsOrphan = true;
  TMsgList Prompt;
  TInputType InputType = itUserInput;
  QString VarInput;
  double TimeOut1 = 0;
  double TimeOut2 = 0;
  int WaitForInputMax = 0;
  int RepeatPromptMax = 0;
  bool InterPrompt = false;
  QString Comment;
  QString SysField;
  bool RecordUserInput = false;
  bool Expanded = false;

  void RenameDialog(const QString& oldName, const QString& newName);
  bool IsDialogReferenced(const QString& name, int& actionIndex, TDialogUsageType& usage) const;
};

class TProjectProperties {
public:
  TProjectProperties();
  TProjectProperties(const TProjectProperties&) = delete;
  TProjectProperties& operator=(const TProjectProperties&) = delete;

  QString OpExt = QString(QChar(0));
  QChar OpDigit = QChar(0);
  double TimeOut1 = 5.0;
  double TimeOut2 = 5.0;
  QChar InputTerm = QLatin1Char('#');
  bool InterPrompt = true;
  int BeforeTransferAction = 3;
  bool DirectVMail = true;
  int CurrentLanguage = 0;
  bool IsSystemProject = false;
  int RepeatPromptMax = 5;
  int WaitForInputMax = 5;
  int FetchTimeOut = 10;
  bool IsPost = false;
  TWebScriptType WebScriptType = stASP;
  QString DefaultDir;
  std::unique_ptr<TDialogAction> HangupAction;
  bool IsHangupAction = false;
  TAttFieldList AttachedFields;
  TAAVariableList Vars;
  bool KeepLangOnTransf = false;
  int InitialAALang = 1000;

  void CopyTo(TProjectProperties& dest) const;
};

class TDialogList {
public:
  std::vector<std::unique_ptr<TDialogRecord>> Items;
  int Count() const { return int(Items.size()); }
  TDialogRecord* GetDialog(int i) const { return Items.at(size_t(i)).get(); }
  TDialogRecord* GetDialogByName(const QString& name) const;  // case ignored
  // A dialog or a variable other than `obj` has the name (case ignored).
  bool IsNameConflict(const QString& newName, const void* obj, const TAAVariableList& vars) const;
  void RenameDialog(const QString& oldName, const QString& newName);
  QStringList DialogsToStringList() const;  // sorted, case ignored
  // Recomputes IsOrphan and gives each dialog's parent in the tree (null: the first dialog or an
  // unreachable one without a parent), in depth-first order from the first dialog.
  std::vector<std::pair<TDialogRecord*, TDialogRecord*>> RebuildTree();
};

// A whole project as the editor holds it.
class TAAScript {
public:
  QString Name;
  TProjectProperties Properties;
  TDialogList Dialogs;

  bool IsAdvancedAA() const { return Properties.Vars.Count() > 0; }
  // A dialog with the project's defaults.
  TDialogRecord* AddDialog(const QString& name);
  // Renames in every dialog, in the project's attached fields and in the hang-up action.
  void RenameDialog(const QString& oldName, const QString& newName);
};
