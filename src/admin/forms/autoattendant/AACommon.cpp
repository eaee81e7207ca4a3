/*
 * Supplies the name tables for the prompt, format and variable enums, the operations on prompts,
 * prompt lists and attached fields, and the checks on names, phone numbers and paths. The lookups
 * by name walk a table and use the position found as the enum value, so table order and enum order
 * must stay the same. Path searches in a prompt list compare file-name parts, so the folder never
 * decides a match. Prompts refer to variables, and fields to dialogs, by name alone, which is why
 * a rename has to be passed through the lists here.
 */
#include "AACommon.h"

// The index is the TMsgType value: AA_MsgTypeToStr(msgVar) reads entry 5, "Variable".
const char* const constMsgTypeNames[kMsgTypeCount] = {"LocalFile", "Text",     "System",  "Undefined",
                                                      "ACDWav",    "Variable", "InetFile"};

const char* const constMsgFormatNames[kMsgFormatCount] = {
    "AS_INTEGER",  "AS_DIGITS",      "AS_MONEY_NATIVE",  "AS_MONEY_SYSTEM",   "AS_NUMBER",
    "AS_DATE",     "AS_TOD_TOM_YEST", "AS_HOUR_MINUTE",  "AS_NATIVE_TIME_FORMAT",
    "AS_SPELLING", "AS_LOCALE_FILE", "AS_INTERNET_FILE", "AS_SYSTEM_PROMPT",  "REAL_TIME_TTS"};

const char* const constVarTypeNames[kVarTypeCount] = {"VAR_NUMBER", "VAR_INTEGER", "VAR_DATE",
                                                      "VAR_TIME", "VAR_STRING"};

// A type can have several rows and a name can stand under several types: AS_MONEY_NATIVE is listed
// for both VAR_INTEGER and VAR_NUMBER. AA_FillFormatsByVarType returns the names in this row
// order.
const TMsgFormatAssoc constMsgFormatSpellingNames[kMsgFormatSpellingCount] = {
    {VAR_INTEGER, "AS_INTEGER"},      {VAR_INTEGER, "AS_DIGITS"},
    {VAR_INTEGER, "AS_MONEY_NATIVE"}, {VAR_INTEGER, "AS_MONEY_SYSTEM"},
    {VAR_NUMBER, "AS_NUMBER"},        {VAR_NUMBER, "AS_MONEY_NATIVE"},
    {VAR_NUMBER, "AS_MONEY_SYSTEM"},  {VAR_DATE, "AS_DATE"},
    {VAR_DATE, "AS_TOD_TOM_YEST"},    {VAR_TIME, "AS_HOUR_MINUTE"},
    {VAR_TIME, "AS_NATIVE_TIME_FORMAT"}, {VAR_STRING, "AS_SPELLING"},
    {VAR_STRING, "AS_LOCAL_FILE"},    {VAR_STRING, "AS_INTERNET_FILE"},
    {VAR_STRING, "AS_SYSTEM_PROMPT"}, {VAR_STRING, "REAL_TIME_TTS"}};

namespace {
const char* const kProhibitedNames[] = {"_dialbyname_", "_dialbynameNotFound_", "_pretransfer_",
                                        "_transfer_",   "_transferFailure_",    "_pretransfer_",
                                        "_operator_",   "DBNNotFoundPrompts",   "FailedTransferPrompts"};
}

QString TMsgItem::Message() const {
  switch (MsgType) {
    case msgLocalFile:
    case msgText:
    case msgSystem:
    case msgInetFile:
      return Path;
    case msgVar:
      // Both values go into one arg call, so a "%2" inside VarValue is not taken for a place
      // marker. "Balance" with "AS_NUMBER" gives "Balance (AS_NUMBER)".
      return QStringLiteral("%1 (%2)").arg(VarValue, VarFormat);
    default:
      return {};
  }
}

QString TMsgItem::FormattedMsg() const {
  QString m = Message();
  if (!Comment.isEmpty()) m += QStringLiteral(" (%1)").arg(Comment);
  return m;
}

// NewPath, RefCount and EditMark of `dest` keep their values. TTSRecord is copied as a pointer, so
// both items then refer to the same record. A new content field must be added here, or AssignMsgs
// drops it.
void TMsgItem::CopyTo(TMsgItem& dest) const {
  dest.MsgType = MsgType;
  dest.Path = Path;
  dest.Comment = Comment;
  dest.TTSRecord = TTSRecord;
  dest.VarValue = VarValue;
  dest.VarFormat = VarFormat;
  dest.Language = Language;
  dest.MaxAge = MaxAge;
  dest.Speaker = Speaker;
}

TMsgItem* TMsgList::GetMsg(int index) {
  // Null for -1 lets GetMsgByPath pass a failed search straight in. The pointer refers into the
  // vector, so adding or removing items can invalidate it.
  return index < 0 || index >= Count() ? nullptr : &Items[size_t(index)];
}
const TMsgItem* TMsgList::GetMsg(int index) const {
  return index < 0 || index >= Count() ? nullptr : &Items[size_t(index)];
}

int TMsgList::GetItemIndexByPath(const QString& path) const {
  const QString name = AA_ExtractFileName(path);
  for (int i = 0; i < Count(); ++i)
    if (AA_ExtractFileName(Items[size_t(i)].Path).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TMsgItem* TMsgList::GetMsgByPath(const QString& path) { return GetMsg(GetItemIndexByPath(path)); }

void TMsgList::AssignMsgs(const TMsgList& from) {
  // Without this, Items.clear() would empty the source as well.
  if (&from == this) return;
  Interruptable = from.Interruptable;
  Items.clear();
  for (const TMsgItem& m : from.Items) {
    // A fresh item leaves NewPath, RefCount and EditMark at their defaults; assigning the vector
    // whole would carry them over.
    TMsgItem copy;
    m.CopyTo(copy);
    Items.push_back(copy);
  }
}

void TMsgList::RenameVar(const QString& oldName, const QString& newName) {
  for (TMsgItem& m : Items)
    if (m.MsgType == msgVar && m.VarValue == oldName) m.VarValue = newName;
}

// `index` is written only on a hit, so after false it still holds the caller's value. The name
// must match in case too.
bool TMsgList::IsVarReferenced(const QString& name, int* index) const {
  for (int i = 0; i < Count(); ++i) {
    const TMsgItem& m = Items[size_t(i)];
    if (m.MsgType == msgVar && m.VarValue == name) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

// Fields A=1 and B=2 give "A(1),B(2)"; an empty list gives an empty string.
QString TAttFieldList::GetFormattedString() const {
  QStringList parts;
  for (const TAttField& f : Items) parts << QStringLiteral("%1(%2)").arg(f.Key, f.Value);
  return parts.join(QLatin1Char(','));
}

// A field refers to a dialog only when IsVar is set; a plain value that happens to equal the name
// is left alone.
void TAttFieldList::RenameDialog(const QString& oldName, const QString& newName) {
  for (TAttField& f : Items)
    if (f.IsVar && f.Value == oldName) f.Value = newName;
}

bool TAttFieldList::IsDialogReferenced(const QString& name) const {
  for (const TAttField& f : Items)
    if (f.IsVar && f.Value == name) return true;
  return false;
}

int AA_GetMsgFormatByName(const QString& name) {
  for (int i = 0; i < kMsgFormatCount; ++i)
    if (name == QLatin1String(constMsgFormatNames[i])) return i;
  // An unknown name gives the same result as "AS_INTEGER", so the caller cannot tell the two
  // apart.
  return AS_INTEGER;
}

QStringList AA_FillFormatsByVarType(TAAVarType type) {
  QStringList out;
  for (const TMsgFormatAssoc& a : constMsgFormatSpellingNames)
    if (a.VarType == type) out << QLatin1String(a.Name);
  return out;
}

TMsgType AA_GetMsgTypeByName(const QString& name) {
  for (int i = 0; i < kMsgTypeCount; ++i)
    if (name == QLatin1String(constMsgTypeNames[i])) return TMsgType(i);
  return msgUndefined;
}

QString AA_MsgTypeToStr(TMsgType type) {
  return type >= 0 && type < kMsgTypeCount ? QLatin1String(constMsgTypeNames[type]) : QString();
}

TAAVarType AA_GetVarTypeByName(const QString& name) {
  for (int i = 0; i < kVarTypeCount; ++i)
    if (name == QLatin1String(constVarTypeNames[i])) return TAAVarType(i);
  return VAR_NUMBER;
}

bool AA_IsProjectNameCorrect(const QString& name) {
  for (QChar c : name) {
    const char16_t u = c.unicode();
    // Explicit ranges are used because QChar's own letter test would also accept letters such as
    // "é".
    const bool ok = u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                    (u >= 'A' && u <= 'Z');
    if (!ok) return false;
  }
  return true;
}

bool AA_CheckProhibitedNames(const QString& name) {
  for (const char* n : kProhibitedNames)
    if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return false;
  return true;
}

bool ValidatePhoneNumber(const QString& phone, QChar& wrongSymbol) {
  for (QChar c : phone) {
    const char16_t u = c.unicode();
    if (u == ' ' || u == '#' || u == '(' || u == ')' || u == '*' || u == '-' || (u >= '0' && u <= '9'))
      continue;
    // Set only on failure: "+1 555" returns false with "+", while an empty number passes and
    // leaves `wrongSymbol` as it was.
    wrongSymbol = c;
    return false;
  }
  return true;
}

QString FileNameToPrjName(const QString& fileName) {
  // The first dot counts, not the last: "main.v2.xml" gives "main", and ".xml" gives an empty
  // name.
  const int dot = fileName.indexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : fileName.left(dot);
}

QString AA_ExtractFileName(const QString& path) {
  // A missing separator counts as -1, so a bare name is cut at 0 and returned whole; a path ending
  // in a separator gives an empty string.
  const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

QString AA_PlainPromptName(const QString& path) {
  const QString name = AA_ExtractFileName(path);
  // These two survive AA_ExtractFileName but name folders. The loop below also refuses control
  // characters and the colon, so "C:a.wav", which has no separator to cut at, gives an empty
  // result.
  if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
  for (QChar c : name)
    if (c.unicode() < 32 || c == QLatin1Char(':')) return {};
  return name;
}

void AA_SplitACDFileName(const QString& acdFileName, QString& fileName, TMsgType& type) {
  // The numbers passed to mid are the prefix lengths, 7 and 5: "*ACD*busy.wav" gives "busy.wav".
  // The prefixes must match in case; otherwise the whole name is kept as a local file.
  if (acdFileName.startsWith(QLatin1String("*SYSAA*"))) {
    type = msgSystem;
    fileName = acdFileName.mid(7);
  } else if (acdFileName.startsWith(QLatin1String("*ACD*"))) {
    type = msgLocalFile;
    fileName = acdFileName.mid(5);
  } else {
    type = msgLocalFile;
    fileName = acdFileName;
  }
}
