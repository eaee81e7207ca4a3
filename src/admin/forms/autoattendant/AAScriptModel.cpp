/*
 * Holds the fixed name tables of the script model and the code that edits, describes and links its
 * dialogs. A rename or a usage search goes down from a dialog through its actions to their
 * parameters, fax data and prompts, and the action's type decides which parameters count. Dialogs
 * refer to one another by name, so RebuildTree resolves the names the actions yield and works out
 * parents and orphans afresh. Its result goes stale once an action or a name changes. Dialogs and
 * actions are held by unique_ptr, so pointers to them survive growth of their lists.
 */
#include "AAScriptModel.h"

#include <algorithm>
#include <map>

// Entry i must describe the action type whose value is i, because actionName takes the display
// name by index: entry 2 has to be atTransfer. StrToActType searches the XMLName column instead,
// so a change there alters which names are recognised.
const TActionListRecord constActionList[kActionTypeCount] = {
    {"Undefined", "Undefined", atUndefined},
    {"Go to", "Goto", atGoto},
    {"Transfer", "Transfer", atTransfer},
    {"Transfer to Attendant", "TransferToOperator", atTransferToOp},
    {"Leave Voice Mail", "TransferToVM", atTransferToVM},
    {"Dial by Name", "DialByName", atDialByName},
    {"Disconnect", "Disconnect", atDisconnect},
    {"Web Server Request", "WebServerRequest", atWebServerRequest},
    {"Assign to Variable", "Assign", atAssign},
    {"Change Language", "ChangeLanguage", atChangeLanguage},
    {"Fax on Demand", "FaxOnDemand", atFaxOnDemand},
    {"Repeat Prompt", "Repeat", atRepeat},
    {"Wait for Input", "WaitForInput", atWaitInput}};

// The positions are the values of TWebScriptType, since the lookup casts the index it finds:
// "Perl" is at 2, which is stPerl.
const char* const constWebScriptTypeNames[4] = {"ASP", "PHP", "Perl", "Servlet"};
const char* const constFaxLocatonTypeStr[2] = {"URL", "VarOrDialog"};
const char* const constInputComboEntriesStr[18] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "*", "#",
    "No Input", "No Input1", "No Input2", "No Match", "No Match1", "No Match2"};
const char* const constInputComboVarEntriesStr[14] = {"1", "2", "3", "4", "5", "6", "7",
                                                      "8", "9", "0", "*", "#", "No Input", "No Match"};

const TTSLanguageStruct constTTSLanguages[constTTSLanguagesCount] = {
    {"Arabic (Kuwait)", "ar-kw"},
    {"Arabic (Saud)", "ar-sa"},
    {"Bulgarian (Bulgaria)", "bg-bg"},
    {"Chinese (Cantonese)", "zh-hk"},
    {"Chinese (Mandarin)", "zh-tw"},
    {"Chinese (Mandarin mainland)", "zh-cn"},
    {"Chinese (Singapore official)", "zh-sg"},
    {"English (UK)", "en-uk"},
    {"English (US)", "en-us"},
    {"French (Canada)", "fr-ca"},
    {"French (France)", "fr-fr"},
    {"German (Austria)", "de-at"},
    {"German (Germany)", "de-de"},
    {"Hebrew", "iw-il"},
    {"Indonesian (Bahasa Indonesia, Malay)", "in-id"},
    {"Italian (Italy)", "it-it"},
    {"Japanese", "ja-jp"},
    {"Korean (North)", "ko-kp"},
    {"Korean (South)", "ko-kr"},
    {"Malay (Bruney)", "ms-bn"},
    {"Malay (Bahasa Melayu)", "ms-my"},
    {"Malay (Singapore official)", "ms-sg"},
    {"Polish (Poland)", "pl-pl"},
    {"Portuguese(Brazil)", "pt-br"},
    {"Portuguese(Portugal)", "pt-pt"},
    {"Russian (Russia)", "ru-ru"},
    {"Spanish (Castilian)", "es-es"},
    {"Spanish (Mexican)", "es-mx"},
    {"Swedish (Sweden)", "sv-se"},
    {"Tagalog (Philippine official)", "tl-ph"},
    {"Tamil (Singapore official)", "ta-sg"},
    {"Thai (Thailand)", "th-th"},
    {"Ukranian (Ukraine)", "uk-ua"},
    {"Vietnamese (Vietnam)", "vi-vn"}};

// The order must follow TPredefinedVarsType, whose values are indexes into this table. The size
// comes from the last enumerator, so an entry added at the end needs its enumerator there and a
// new size expression.
const TPredefinedVars constPredefinedVars[pvtTransferor + 1] = {
    {"__CALLED_PARTY__", VAR_INTEGER, "Number that caller dialed"},
    {"__CALLER_ID__", VAR_INTEGER, "Caller's phone number"},
    {"__CALLED_PARTY_ORIG__", VAR_STRING, "Number that caller originally dialed"},
    {"__DATE__", VAR_DATE, "Current date"},
    {"__ERR_CODE__", VAR_INTEGER, "Result of web script execution"},
    {"__ERR_DETAILS__", VAR_STRING, "Error description"},
    {"__LANGUAGE__", VAR_STRING, "Language"},
    {"__VELM_CALL_ID__", VAR_STRING, "Internal Velm caller's identifier"},
    {"__TIME__", VAR_TIME, "Current time"},
    {"__TRANSFEROR__", VAR_STRING, "Who transfered the call to IVR"}};

// The match is exact, case included. A name not in the table gives atUndefined, the same result as
// the name "Undefined" itself, so a caller cannot tell the two apart.
TActionType StrToActType(const QString& xmlName) {
  for (const TActionListRecord& r : constActionList)
    if (xmlName == QLatin1String(r.XMLName)) return r.ActionType;
  return atUndefined;
}

// An unknown or empty name falls back to stASP, which is also the default of a new project.
TWebScriptType AA_GetScriptTypeByName(const QString& name) {
  for (int i = 0; i < 4; ++i)
    if (name == QLatin1String(constWebScriptTypeNames[i])) return TWebScriptType(i);
  return stASP;
}

TFaxLocationType AA_GetFaxLocationTypeByName(const QString& name) {
  return name == QLatin1String(constFaxLocatonTypeStr[1]) ? flVarOrDialog : flURL;
}

QString TFaxOnDemandRec::SendToFormatted() const {
  QStringList v;
  for (const TFaxSendToRec& r : SendToList) v << r.Value;
  return v.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------------------------
TDialogAction::TDialogAction(int row, const TProjectProperties* properties) : Row(row & 0xFF) {
  // Without properties the member defaults stay, as for the hang-up action that TProjectProperties
  // creates during its own construction. Row has already been cut to a byte by then: 256 becomes 0
  // and -1 becomes 255.
  if (!properties) return;
  Prompt.Interruptable = PromptTr.Interruptable = PromptTrFail.Interruptable =
      PromptWrong.Interruptable = properties->InterPrompt;
  ParamRec.BeforeAction = properties->BeforeTransferAction;
  ParamRec.FetchTimeout = properties->FetchTimeOut;
  FaxOnDemand.FetchTimeout = properties->FetchTimeOut;
  ParamRec.IsPost = properties->IsPost;
  ParamRec.ScriptType = properties->WebScriptType;
}

// Row and Num stay as they are in dest, so the copy keeps its place in the table. ParamRec is
// copied member by member, which makes both actions share the same unowned ChildRecord pointer. A
// new field of the class has to be added here by hand.
void TDialogAction::CopyTo(TDialogAction& dest) const {
  if (&dest == this) return;
  dest.Action = Action;
  dest.Choice = Choice;
  dest.Prompt.AssignMsgs(Prompt);
  dest.PromptTr.AssignMsgs(PromptTr);
  dest.PromptTrFail.AssignMsgs(PromptTrFail);
  dest.PromptWrong.AssignMsgs(PromptWrong);
  dest.InterPrompt = InterPrompt;
  dest.ParamRec = ParamRec;
  dest.FaxOnDemand = FaxOnDemand;
}

namespace {
// Indexes the table unchecked, so the type must already be in range; FormattedAction tests that
// before its switch.
QString actionName(TActionType t) { return QLatin1String(constActionList[t].Name); }

void renameIn(QString& field, const QString& oldName, const QString& newName) {
  if (field == oldName) field = newName;
}
}  // namespace

QString TDialogAction::FormattedAction() const {
  const int t = int(Action);
  if (t < 0 || t >= kActionTypeCount) return QStringLiteral("Unknown Action!");
  const TDialogActionParam& p = ParamRec;
  QString s;
  switch (Action) {
    case atUndefined:
      break;
    case atGoto:
      s = actionName(Action) + QStringLiteral(" [") + p.DialogName + QStringLiteral("]");
      break;
    case atTransfer:
    case atTransferToVM:
      // A fixed number wins over a variable. With PhoneNumber "200" the text is "Transfer to
      // [200]"; with it empty and VarInput "Ext" it is "Transfer. Destination from [Ext]". The
      // two-argument arg() fills both places in one pass, so a "%1" inside a value stays literal.
      s = !p.PhoneNumber.isEmpty() ? QStringLiteral("%1 to [%2]").arg(actionName(Action), p.PhoneNumber)
                                   : QStringLiteral("%1. Destination from [%2]").arg(actionName(Action), p.VarInput);
      break;
    case atTransferToOp:
    case atDisconnect:
    case atRepeat:
    case atWaitInput:
      s = actionName(Action);
      break;
    case atDialByName: {
      static const char* const by[] = {"Last name", "First name", "Ask user"};
      const QString search = p.SearchBy >= 0 && p.SearchBy <= 2 ? QLatin1String(by[p.SearchBy]) : QString();
      // A negative count stands for no limit, while 0 is shown as a number. A SearchBy outside 0
      // to 2 leaves its place empty instead of reading past the array.
      const QString attempts = p.Attempts >= 0 ? QString::number(p.Attempts) : QStringLiteral(" Unlimited");
      s = QStringLiteral("%1, Search by %2,  Attempts=%3").arg(QStringLiteral("Dial by Name"), search, attempts);
      if (p.IsSpeakNames) s += QStringLiteral(", Scenario=\"Speak names\" ");
      break;
    }
    case atWebServerRequest:
      s = QStringLiteral("%1 Script=%2 Go to=%3").arg(QStringLiteral("Web Server Request"), p.ReqURL, p.SelectedDlg);
      break;
    case atAssign: {
      QStringList a;
      for (const TAAWebRequest& r : p.AssignList) a << QStringLiteral("%1=%2").arg(r.Parameter, r.Value);
      s = QStringLiteral("Assign[%1], Goto=%2").arg(a.join(QLatin1Char(',')), p.DialogName);
      break;
    }
    case atChangeLanguage:
      s = QStringLiteral("%1 to %2, Go to=%3").arg(QStringLiteral("Change Language"), p.LanguageStr, p.DialogName);
      break;
    case atFaxOnDemand:
      s = actionName(Action);
      s = FaxOnDemand.FaxLocationType == flVarOrDialog
              ? QStringLiteral("%1. Location from %2").arg(s, FaxOnDemand.Variable)
              : QStringLiteral("%1. %2").arg(s, FaxOnDemand.URL);
      if (!FaxOnDemand.SendToList.empty())
        s = QStringLiteral("%1. Send to [%2]").arg(s, FaxOnDemand.SendToFormatted());
      break;
  }
  // The suffix is added for every known action type, so an undefined action with a prompt yields
  // just the message part, starting with a space.
  if (Prompt.Count() > 0) {
    QStringList m;
    for (const TMsgItem& i : Prompt.Items) m << i.FormattedMsg();
    s += QStringLiteral(" with message [") + m.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  return s;
}

// Rewrites the references to a name, which may be a dialog's or a variable's, in the fields that
// belong to the current action type. Parameters left over from another type are not touched. The
// prompts are handled after the switch because they exist whatever the type.
void TDialogAction::RenameDialog(const QString& o, const QString& n) {
  TDialogActionParam& p = ParamRec;
  switch (Action) {
    case atGoto:
    case atAssign:
    case atChangeLanguage:
      renameIn(p.DialogName, o, n);
      renameIn(p.TrGotoDialog, o, n);
      if (Action == atAssign)
        for (TAAWebRequest& r : p.AssignList) {
          renameIn(r.Parameter, o, n);
          // A Value is a name only when IsVar is set; otherwise it is literal text that may happen
          // to equal the old name and must stay.
          if (r.IsVar) renameIn(r.Value, o, n);
        }
      break;
    case atTransfer:
    case atTransferToVM:
      renameIn(p.TrGotoDialog, o, n);
      renameIn(p.VarInput, o, n);
      renameIn(p.VarGreeting, o, n);
      if (Action == atTransfer) p.AttFields.RenameDialog(o, n);
      break;
    case atDialByName:
      renameIn(p.DBFailGotoDialog, o, n);
      renameIn(p.DBNotFoundDialog, o, n);
      break;
    case atWebServerRequest:
      renameIn(p.SelectedDlg, o, n);
      renameIn(p.WebOnFailure, o, n);
      for (TAAWebRequest& r : p.WebRequests)
        if (r.IsVar) renameIn(r.Value, o, n);
      for (TAAWebResponse& r : p.WebResponses) renameIn(r.Value, o, n);
      break;
    case atFaxOnDemand:
      renameIn(FaxOnDemand.Variable, o, n);
      renameIn(FaxOnDemand.AfterDialog, o, n);
      renameIn(FaxOnDemand.FailDialog, o, n);
      for (TFaxSendToRec& r : FaxOnDemand.SendToList)
        if (r.IsVar) renameIn(r.Value, o, n);
      break;
    default:
      break;
  }
  for (TMsgList* l : {&Prompt, &PromptTr, &PromptTrFail, &PromptWrong}) l->RenameVar(o, n);
}

// Looks through the fields the current type uses and stops comparing once one matches. It is
// stricter than a rename: a field that another setting makes inactive does not count as a use.
bool TDialogAction::IsDialogReferenced(const QString& name) const {
  const TDialogActionParam& p = ParamRec;
  bool used = false;
  switch (Action) {
    case atGoto:
    case atAssign:
    case atChangeLanguage:
      used = p.DialogName == name;
      for (const TAAWebRequest& r : p.AssignList)
        used = used || r.Parameter == name || (r.IsVar && r.Value == name);
      if (Action == atAssign) used = used || p.TrGotoDialog == name;
      break;
    case atTransfer:
    case atTransferToVM:
      // VarInput counts only while PhoneNumber is empty, and VarGreeting only while GreetingNumber
      // is -1. With PhoneNumber "200", a variable name still stored in VarInput is therefore not
      // reported.
      used = p.TrGotoDialog == name || (p.PhoneNumber.isEmpty() && p.VarInput == name) ||
             (p.GreetingNumber == -1 && p.VarGreeting == name) || p.AttFields.IsDialogReferenced(name);
      break;
    case atDialByName:
      used = p.DBFailGotoDialog == name || p.DBNotFoundDialog == name;
      break;
    case atWebServerRequest:
      used = p.SelectedDlg == name || p.WebOnFailure == name;
      for (const TAAWebRequest& r : p.WebRequests) used = used || (r.IsVar && r.Value == name);
      for (const TAAWebResponse& r : p.WebResponses) used = used || r.Value == name;
      break;
    case atFaxOnDemand:
      used = (FaxOnDemand.FaxLocationType == flVarOrDialog && FaxOnDemand.Variable == name) ||
             FaxOnDemand.AfterDialog == name || FaxOnDemand.FailDialog == name;
      for (const TFaxSendToRec& r : FaxOnDemand.SendToList) used = used || (r.IsVar && r.Value == name);
      break;
    default:
      break;
  }
  for (const TMsgList* l : {&Prompt, &PromptTr, &PromptTrFail, &PromptWrong})
    used = used || l->IsVarReferenced(name);
  return used;
}

// Yields names as stored, in the order the tree should visit them. They may be empty, repeated or
// match no dialog; RebuildTree drops those it cannot resolve. Variables and prompts add nothing,
// since they are not links between dialogs.
QStringList TDialogAction::ChildDialogNames() const {
  const TDialogActionParam& p = ParamRec;
  QStringList out;
  switch (Action) {
    case atGoto:
    case atAssign:
    case atChangeLanguage:
      out << p.DialogName;
      if (Action == atAssign) out << p.TrGotoDialog;
      break;
    case atTransfer:
    case atTransferToVM:
      // A goto target may remain stored after the failure action was changed, so it is a link only
      // while that action is atGoto.
      if (p.TrFailAction == atGoto) out << p.TrGotoDialog;
      break;
    case atDialByName:
      if (p.DBFailAction == atGoto) out << p.DBFailGotoDialog;
      if (p.DBNotFoundAction == atGoto) out << p.DBNotFoundDialog;
      break;
    case atWebServerRequest:
      out << p.SelectedDlg << p.WebOnFailure;
      break;
    case atFaxOnDemand:
      out << FaxOnDemand.AfterDialog << FaxOnDemand.FailDialog;
      break;
    default:
      break;
  }
  return out;
}

// The row is masked as in the constructor, so 257 finds row 1. If two actions share a row, the
// first in the list is returned. Num is refreshed to the list position on the way, and is current
// only until the list changes.
TDialogAction* TDialogActionList::GetItem(int row) {
  row &= 0xFF;
  for (int i = 0; i < Count(); ++i)
    if (Items[size_t(i)]->Row == row) {
      Items[size_t(i)]->Num = i;
      return Items[size_t(i)].get();
    }
  return nullptr;
}

// The list takes ownership. The returned pointer stays valid when the vector grows, because the
// action itself does not move.
TDialogAction* TDialogActionList::Add(std::unique_ptr<TDialogAction> a) {
  Items.push_back(std::move(a));
  return Items.back().get();
}

// The variables are stored by value, so the returned pointer goes stale when Items is resized or
// reordered. Null means no such variable.
TAAVariable* TAAVariableList::GetVarByName(const QString& name) {
  for (TAAVariable& v : Items)
    if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

QStringList TAAVariableList::VarsToStringList() const {
  QStringList l;
  for (const TAAVariable& v : Items) l << v.Name;
  l.sort(Qt::CaseInsensitive);
  return l;
}

// Changes references only, not this record's own Name. VarInput is updated whatever the input
// type, so it is still right if the dialog is switched back to variable input.
void TDialogRecord::RenameDialog(const QString& oldName, const QString& newName) {
  for (auto& a : ActList.Items) a->RenameDialog(oldName, newName);
  Prompt.RenameVar(oldName, newName);
  renameIn(VarInput, oldName, newName);
}

// Reports the first use found: actions, then the prompt, then the input variable. For an action,
// actionIndex is the position in the list and not its Row; for the input variable it stays -1.
// When the result is false, usage is left unset and must not be read.
bool TDialogRecord::IsDialogReferenced(const QString& name, int& actionIndex, TDialogUsageType& usage) const {
  actionIndex = -1;
  for (int i = 0; i < ActList.Count(); ++i)
    if (ActList.Items[size_t(i)]->IsDialogReferenced(name)) {
      actionIndex = i;
      usage = duAction;
      return true;
    }
  int index = -1;
  if (Prompt.IsVarReferenced(name, &index)) {
    actionIndex = index;
    usage = duPrompt;
    return true;
  }
  if (InputType == itVarInput && VarInput == name) {
    usage = duDialog;
    return true;
  }
  return false;
}

// CopyTo dereferences the hang-up action on both sides without a test, so it has to exist from
// construction on.
TProjectProperties::TProjectProperties() : HangupAction(std::make_unique<TDialogAction>(0)) {}

// The hang-up action is copied by content into the one dest already owns; handing over the pointer
// would leave this object without one. Fields are listed one by one, so a new property must be
// added here too.
void TProjectProperties::CopyTo(TProjectProperties& d) const {
  if (&d == this) return;
  d.OpExt = OpExt;
  d.OpDigit = OpDigit;
  d.TimeOut1 = TimeOut1;
  d.TimeOut2 = TimeOut2;
  d.InputTerm = InputTerm;
  d.InterPrompt = InterPrompt;
  d.BeforeTransferAction = BeforeTransferAction;
  d.DirectVMail = DirectVMail;
  d.CurrentLanguage = CurrentLanguage;
  d.IsSystemProject = IsSystemProject;
  d.RepeatPromptMax = RepeatPromptMax;
  d.WaitForInputMax = WaitForInputMax;
  d.FetchTimeOut = FetchTimeOut;
  d.IsPost = IsPost;
  d.WebScriptType = WebScriptType;
  d.DefaultDir = DefaultDir;
  HangupAction->CopyTo(*d.HangupAction);
  d.IsHangupAction = IsHangupAction;
  d.AttachedFields = AttachedFields;
  d.Vars = Vars;
  d.KeepLangOnTransf = KeepLangOnTransf;
  d.InitialAALang = InitialAALang;
}

TDialogRecord* TDialogList::GetDialogByName(const QString& name) const {
  for (const auto& d : Items)
    if (d->Name.compare(name, Qt::CaseInsensitive) == 0) return d.get();
  return nullptr;
}

// obj is the dialog or variable being renamed and is skipped by address, so it must point at the
// list's own element and not at a copy. With null, every entry counts, which suits a new name.
bool TDialogList::IsNameConflict(const QString& newName, const void* obj, const TAAVariableList& vars) const {
  for (const auto& d : Items)
    if (d.get() != obj && d->Name.compare(newName, Qt::CaseInsensitive) == 0) return true;
  for (const TAAVariable& v : vars.Items)
    if (&v != obj && v.Name.compare(newName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TDialogList::RenameDialog(const QString& oldName, const QString& newName) {
  for (auto& d : Items) d->RenameDialog(oldName, newName);
}

QStringList TDialogList::DialogsToStringList() const {
  QStringList l;
  for (const auto& d : Items) l << d->Name;
  l.sort(Qt::CaseInsensitive);
  return l;
}

// Walks from the first dialog, then from each dialog not yet placed, which becomes an orphan root.
// Levels below 1000 count steps from the first dialog; orphan roots get 1000 and their descendants
// more. If the first leads to A and B, and A also leads to B, the depth-first walk puts B at level
// 2 under A, and the first dialog's own link to B is then ignored.
std::vector<std::pair<TDialogRecord*, TDialogRecord*>> TDialogList::RebuildTree() {
  std::vector<std::pair<TDialogRecord*, TDialogRecord*>> order;
  if (Items.empty()) return order;
  struct SortItem {
    int Level = 0;
    bool Processed = false;
    TDialogRecord* Parent = nullptr;
  };
  std::map<TDialogRecord*, SortItem> items;
  // The first dialog is kept out of the map, so a link back to it is not followed and it cannot be
  // given a parent.
  for (size_t i = 1; i < Items.size(); ++i) items[Items[i].get()] = {};
  std::vector<TDialogRecord*> walkOrder;

  // Depth first over the action rows; iterative so that a deep chain cannot exhaust the stack.
  auto unwrap = [&](TDialogRecord* root, int rootLevel) {
    struct Frame {
      TDialogRecord* dlg;
      int level;
      QStringList children;
      int next;
    };
    auto childrenOf = [](TDialogRecord* d) {
      std::vector<TDialogAction*> acts;
      for (auto& a : d->ActList.Items) acts.push_back(a.get());
      // Children follow the table rows, not the order in which actions were added; the stable sort
      // keeps list order for equal rows.
      std::stable_sort(acts.begin(), acts.end(), [](auto* a, auto* b) { return a->Row < b->Row; });
      QStringList names;
      for (auto* a : acts) names << a->ChildDialogNames();
      return names;
    };
    std::vector<Frame> stack{{root, rootLevel, childrenOf(root), 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next >= f.children.size()) {
        stack.pop_back();
        continue;
      }
      const QString name = f.children[f.next++];
      TDialogRecord* child = GetDialogByName(name);
      if (!child) continue;
      auto it = items.find(child);
      if (it == items.end()) continue;
      SortItem& si = it->second;
      const int level = f.level;
      // A dialog placed below 1000 keeps its first parent, which also ends cycles. One at an
      // orphan level moves to a parent that is higher up: if orphan roots A and B both lead to C,
      // C is put at 1001 under A and later goes to B, since 1000 < 1001. A root at 1000 cannot
      // move, as no orphan level is lower.
      if (si.Processed && (si.Level < 1000 || level >= si.Level)) continue;
      si.Parent = f.dlg;
      si.Level = level + 1;
      child->IsOrphan = si.Level >= 1000;
      // A dialog that only changes parent is neither listed nor walked again, so the result holds
      // each dialog once.
      if (!si.Processed) {
        si.Processed = true;
        walkOrder.push_back(child);
        // This push may reallocate the stack and leave f dangling, so f must not be used after it
        // in this pass.
        stack.push_back({child, si.Level, childrenOf(child), 0});
      }
    }
  };

  TDialogRecord* first = Items.front().get();
  first->IsOrphan = false;
  walkOrder.push_back(first);
  unwrap(first, 0);
  for (size_t i = 1; i < Items.size(); ++i) {
    TDialogRecord* d = Items[i].get();
    SortItem& si = items[d];
    if (si.Processed) continue;
    si.Processed = true;
    si.Parent = nullptr;
    si.Level = 1000;
    d->IsOrphan = true;
    walkOrder.push_back(d);
    unwrap(d, 1000);
  }
  // Parents are read only now because a later orphan walk may have replaced them. The test for the
  // first dialog also avoids creating a map entry for it.
  for (TDialogRecord* d : walkOrder) order.emplace_back(d, d == first ? nullptr : items[d].Parent);
  return order;
}

// The name is stored as given; IsNameConflict is a separate check to make beforehand. Later
// changes to the project properties do not reach the dialog, which holds its own copies. IsOrphan
// stays true until RebuildTree runs.
TDialogRecord* TAAScript::AddDialog(const QString& name) {
  auto d = std::make_unique<TDialogRecord>();
  d->Name = name;
  d->TimeOut1 = Properties.TimeOut1;
  d->TimeOut2 = Properties.TimeOut2;
  d->RepeatPromptMax = Properties.RepeatPromptMax;
  d->WaitForInputMax = Properties.WaitForInputMax;
  d->InterPrompt = Properties.InterPrompt;
  d->Prompt.Interruptable = Properties.InterPrompt;
  Dialogs.Items.push_back(std::move(d));
  return Dialogs.Items.back().get();
}

// Updates what points to the name; the renamed dialog's or variable's own Name has to be set
// separately.
void TAAScript::RenameDialog(const QString& oldName, const QString& newName) {
  Dialogs.RenameDialog(oldName, newName);
  Properties.AttachedFields.RenameDialog(oldName, newName);
  Properties.HangupAction->RenameDialog(oldName, newName);
}
