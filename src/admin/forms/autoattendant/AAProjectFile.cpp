/*
 * Turns an auto attendant script into project XML text and back, and moves that text to and from
 * disk. Saving runs from the script through Writer to a byte array, then through an optional
 * spelling converter into the file. Loading runs the other way: size limit, converter, parseTree
 * into a tree of XNode, version check, then Reader filling the script. Writer and Reader must
 * agree on element names, attribute names and sentinel values, so a change to one needs its match
 * in the other. A failed load leaves the script cleared, not half filled.
 */
#include "AAProjectFile.h"

#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

namespace {

// Null means the text is stored and parsed as it stands. Otherwise it edits the byte array in
// place and returns false to refuse it; the flag is false after writing and true before parsing.
TAAVarSpellingConverter g_spellingConverter = nullptr;

// Characters XML cannot carry are dropped.
QString xmlSafe(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const char16_t u = c.unicode();
    // A valid surrogate pair is copied whole and the index steps over its second half. This test
    // must come before the lone surrogate test below, which would otherwise drop both halves of a
    // character outside the basic plane.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out += c;
      out += s[++i];
      continue;
    }
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') continue;
    out += c;
  }
  return out;
}

QString yesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }
// Gives the shortest text that reads back as the same double, with a point whatever the locale:
// 0.1 is stored as 0.1. realStrict takes it back.
QString num(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }
// A null character means that no key is set and becomes an empty attribute, which firstChar turns
// back into a null character.
QString chr(QChar c) { return c.isNull() ? QString() : QString(c); }

// Writes elements in call order straight into the byte array given to it, which must outlive it.
// Each start needs its end, as nesting is tracked by the stream alone. No XML declaration is
// written, and none may be added: parseTree reports one as a format error and the load is then
// refused.
class Writer {
public:
  explicit Writer(QByteArray* out) : w(out) {
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
  }
  void start(const char* name) { w.writeStartElement(QLatin1String(name)); }
  void end() { w.writeEndElement(); }
  void attr(const char* name, const QString& value) {
    const QString n = QLatin1String(name);
    w.writeAttribute(n, xmlSafe(value));
  }
  void attr(const char* name, int v) { attr(name, QString::number(v)); }
  // Without this a bool would be promoted to int and stored as 1 or 0, which isYes reads as No;
  // flag is the way to store one. A bare string literal also lands here, since pointer to bool
  // beats the conversion to QString, so call sites wrap literals in QLatin1String.
  void attr(const char* name, bool) = delete;
  void flag(const char* name, bool v) { attr(name, yesNo(v)); }
  void finish() { w.writeEndDocument(); }

  // Writes the list element even when it has no items, which keeps the Interruptable flag of an
  // empty list. The item element name is free, because Reader::msgList takes the children whatever
  // they are called.
  void msgList(const char* listName, const char* itemName, const TMsgList& list) {
    start(listName);
    flag("Interruptable", list.Interruptable);
    for (const TMsgItem& m : list.Items) {
      start(itemName);
      attr("Type", AA_MsgTypeToStr(m.MsgType));
      switch (m.MsgType) {
        case msgLocalFile:
        case msgText:
          attr("Location", AA_PlainPromptName(m.Path));
          break;
        case msgSystem:
        case msgInetFile:
          attr("Location", m.Path);
          break;
        case msgVar:
          // For a variable, Location is a readable join of two fields, so value Total with format
          // Number gives "Total (Number)". Reader takes the parts from Value and Format and does
          // not split this text. The two-argument arg fills both places at once, so a %2 inside
          // the value stays as it is.
          attr("Location", QStringLiteral("%1 (%2)").arg(m.VarValue, m.VarFormat));
          attr("Value", m.VarValue);
          attr("Format", m.VarFormat);
          break;
        default:
          attr("Location", QString());
          break;
      }
      attr("Comment", m.Comment);
      if (m.MsgType == msgText && m.TTSRecord) attr("Text", m.TTSRecord->Text);
      attr("MaxAgeInMin", m.MaxAge);
      attr("Speaker", m.Speaker);
      attr("Language", m.Language);
      end();
    }
    end();
  }
  // An empty list leaves no element behind. On loading, the missing element gives no items and
  // Interruptable off.
  void optMsgList(const char* listName, const TMsgList& list) {
    if (list.Count() > 0) msgList(listName, "Message", list);
  }

  void attFields(const TAttFieldList& fields) {
    if (fields.Count() == 0) return;
    start("AttachedFields");
    for (const TAttField& f : fields.Items) {
      start("FieldName");
      attr("FieldName", f.Key);
      attr("FieldValue", f.Value);
      flag("IsVar", f.IsVar);
      end();
    }
    end();
  }

  // Spreads one number over three flags of which at most one is Yes. Another value, such as the 3
  // that Reader::beforeFlags returns when none is set, is written as three times No.
  void beforeFlags(int before) {
    flag("EnableUserPrompt", before == 0);
    flag("EnableUserName", before == 1);
    flag("EnableUserExtension", before == 2);
  }
  // A type outside the action table is stored as entry 0, which keeps the index in range. The
  // dialog name is written for a goto alone, and Reader::failAction looks for it in that case
  // alone.
  void failAction(const char* actionAttr, const char* dialogAttr, TActionType t, const QString& dlg) {
    const int code = t >= 0 && t < kActionTypeCount ? t : 0;
    attr(actionAttr, QLatin1String(constActionList[code].XMLName));
    if (code == atGoto) attr(dialogAttr, dlg);
  }
  // The phone number wins when both fields are filled, and the variable name is then not stored.
  // With neither filled, an empty VarName is written.
  void phoneOrVar(const TDialogActionParam& p) {
    if (!p.PhoneNumber.isEmpty())
      attr("Phone", p.PhoneNumber);
    else
      attr("VarName", p.VarInput);
  }
  void requests(const char* listName, const std::vector<TAAWebRequest>& rows) {
    if (rows.empty()) return;
    start(listName);
    for (const TAAWebRequest& r : rows) {
      start("Request");
      attr("Parameter", r.Parameter);
      flag("IsVar", r.IsVar);
      attr("Value", r.Value);
      end();
    }
    end();
  }

  // Stores an action as an outer element with its row, input and type, and inside it a child named
  // after the type that holds the parameters. Message lists are siblings of that child, not inside
  // it. Reader::action finds the child through the same XMLName, so constActionList must stay in
  // the order of the action type values. A type outside the table is written as atUndefined.
  void action(const char* elementName, const TDialogAction& a) {
    TActionType type = a.Action;
    if (int(type) < 0 || int(type) >= kActionTypeCount) type = atUndefined;
    const TDialogActionParam& p = a.ParamRec;
    start(elementName);
    attr("Row", a.Row);
    attr("Input", a.Choice);
    attr("FormattedAction", a.FormattedAction());
    attr("Type", QLatin1String(constActionList[type].XMLName));
    start(constActionList[type].XMLName);
    switch (type) {
      case atGoto:
        attr("Dialog", p.DialogName);
        break;
      case atTransfer:
        beforeFlags(p.BeforeAction);
        phoneOrVar(p);
        failAction("OnFailAction", "OnFailDialog", p.TrFailAction, p.TrGotoDialog);
        flag("ACDQue", p.IsACDQue);
        attr("QueVar", p.QueVar);
        attr("MusicOnHold", p.MusicOnHold);
        attFields(p.AttFields);
        break;
      case atTransferToOp:
        attFields(p.AttFields);
        break;
      case atTransferToVM:
        phoneOrVar(p);
        failAction("OnFailAction", "OnFailDialog", p.TrFailAction, p.TrGotoDialog);
        // A greeting number of -1 marks a greeting taken from a variable, and just one of the two
        // attributes is written. Reader::action tells the cases apart by which attribute exists.
        if (p.GreetingNumber == -1)
          attr("GreetingVar", p.VarGreeting);
        else
          attr("GreetingID", p.GreetingNumber);
        // Written when set and otherwise left out; on reading, a missing attribute leaves
        // NoRecording at the value the action was constructed with.
        if (p.NoRecording) flag("DisconnectAfterGreeting", true);
        break;
      case atDialByName: {
        static const char* const lookup[] = {"LastName", "FirstName", "AskUser"};
        // The position in the table is the stored meaning: 0 is LastName, 1 is FirstName, and 2 or
        // a value out of range is AskUser. Reader::action maps unknown text to 2 in the same way.
        attr("Lookuptype", QLatin1String(lookup[p.SearchBy >= 0 && p.SearchBy <= 2 ? p.SearchBy : 2]));
        attr("Attempts", p.Attempts);
        attr("Scenario", QLatin1String(p.IsSpeakNames ? "1" : "2"));
        beforeFlags(p.BeforeAction);
        failAction("OnNotFoundAction", "OnNotFoundDialog", p.DBNotFoundAction, p.DBNotFoundDialog);
        failAction("OnFailAction", "OnFailDialog", p.DBFailAction, p.DBFailGotoDialog);
        break;
      }
      case atWebServerRequest:
        attr("URL", p.ReqURL);
        attr("FetchTimeout", p.FetchTimeout);
        flag("UsePost", p.IsPost);
        attr("OnFailure", p.WebOnFailure);
        attr("Dialog", p.SelectedDlg);
        attr("ScriptType", QLatin1String(constWebScriptTypeNames[p.ScriptType >= 0 && p.ScriptType < 4 ? p.ScriptType : 0]));
        attr("SaveAs", p.ScriptSavePath);
        requests("Requests", p.WebRequests);
        if (!p.WebResponses.empty()) {
          start("Responses");
          for (const TAAWebResponse& r : p.WebResponses) {
            start("Response");
            attr("Var", r.Variable);
            attr("Value", r.Value);
            end();
          }
          end();
        }
        break;
      case atAssign:
        attr("Dialog", p.DialogName);
        attr("OnFailDialog", p.TrGotoDialog);
        requests("Assigns", p.AssignList);
        break;
      case atChangeLanguage:
        attr("LanguageStr", p.LanguageStr);
        attr("Language", p.Language);
        attr("Dialog", p.DialogName);
        break;
      case atFaxOnDemand: {
        const TFaxOnDemandRec& f = a.FaxOnDemand;
        attr("LocationType", QLatin1String(constFaxLocatonTypeStr[f.FaxLocationType == flVarOrDialog ? 1 : 0]));
        attr("URL", f.URL);
        attr("Variable", f.Variable);
        attr("FetchTimeout", f.FetchTimeout);
        attr("AfterDialog", f.AfterDialog);
        attr("FailDialog", f.FailDialog);
        if (!f.SendToList.empty()) {
          start("SendToList");
          for (const TFaxSendToRec& r : f.SendToList) {
            start("SendToRec");
            flag("IsVar", r.IsVar);
            attr("Value", r.Value);
            end();
          }
          end();
        }
        break;
      }
      case atWaitInput:
        attr("PlayPrompt", QStringLiteral("Yes"));
        break;
      default:
        break;
    }
    end();
    optMsgList("Messages", a.Prompt);
    // PromptTr changes its role with the type. For transfers, web requests and faxes it holds the
    // failure messages, but for dial by name it holds those played on transfer, and PromptTrFail
    // has the failure ones. Reader::action must fill the same lists from the same elements.
    switch (type) {
      case atTransfer:
      case atTransferToVM:
      case atWebServerRequest:
      case atFaxOnDemand:
        optMsgList("MessagesOnFailure", a.PromptTr);
        break;
      case atDialByName:
        optMsgList("MessagesOnTransfer", a.PromptTr);
        optMsgList("MessagesOnNotFound", a.PromptWrong);
        optMsgList("MessagesOnTransferFailure", a.PromptTrFail);
        break;
      default:
        break;
    }
    end();
  }

private:
  QXmlStreamWriter w;
};

// ---------------------------------------------------------------------------------------------
// A small element tree over the stream reader; lookups of a missing element or attribute give
// an empty node or text.
struct XNode {
  QString name;
  QXmlStreamAttributes attrs;
  std::vector<std::unique_ptr<XNode>> kids;

  QString attr(const char* n) const { return attrs.value(QLatin1String(n)).toString(); }
  bool has(const char* n) const { return attrs.hasAttribute(QLatin1String(n)); }
  // Returns the first child of that name, or a shared empty node that lives as long as the
  // program. Lookups can therefore be chained without null tests, and a loop over the kids of a
  // missing element runs zero times. An empty name on the result tells a missing element from a
  // present one.
  const XNode& child(const char* n) const {
    static const XNode empty;
    for (const auto& k : kids)
      if (k->name == QLatin1String(n)) return *k;
    return empty;
  }
};

// Bounds the open elements, with the root as the first level: 32 levels pass and the 33rd is
// refused. It also bounds the recursion when the tree is destroyed, since each node destroys its
// children.
constexpr int kMaxDepth = 32;
constexpr int kMaxElements = 2000000;

struct ParseError {
  QString message;
};

// Builds the whole tree before the script is touched. Null means failure, with the reason in
// error. formatError is a separate result that comes with a valid tree: it is set when an XML
// declaration, or a comment or processing instruction before the root, was seen.
std::unique_ptr<XNode> parseTree(const QByteArray& text, QString& error, bool& formatError) {
  QXmlStreamReader r(text);
  r.setNamespaceProcessing(false);
  std::unique_ptr<XNode> root;
  std::vector<XNode*> stack;
  int elements = 0;
  bool seenOtherFirst = false;
  formatError = false;
  while (!r.atEnd()) {
    const auto token = r.readNext();
    switch (token) {
      case QXmlStreamReader::StartDocument:
        // The reader reports a document start even when the text has no XML declaration. The
        // version text is empty in that case, so it shows whether a declaration was really there.
        if (!r.documentVersion().isEmpty()) seenOtherFirst = true;
        break;
      case QXmlStreamReader::DTD:
        error = QStringLiteral("a document type declaration is not allowed");
        return nullptr;
      case QXmlStreamReader::EntityReference:
        error = QStringLiteral("entity references are not allowed");
        return nullptr;
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
        if (!root) seenOtherFirst = true;
        break;
      case QXmlStreamReader::StartElement: {
        if (++elements > kMaxElements) {
          error = QStringLiteral("too many elements");
          return nullptr;
        }
        if (int(stack.size()) >= kMaxDepth) {
          error = QStringLiteral("elements nested too deeply");
          return nullptr;
        }
        auto node = std::make_unique<XNode>();
        node->name = r.name().toString();
        node->attrs = r.attributes();
        // The plain pointer is taken before ownership moves to the root or the parent. It stays
        // valid when a kids vector grows, because the vector moves the owning pointers and not the
        // nodes. The stack borrows nodes and owns none.
        XNode* raw = node.get();
        if (stack.empty()) {
          root = std::move(node);
        } else {
          stack.back()->kids.push_back(std::move(node));
        }
        stack.push_back(raw);
        break;
      }
      case QXmlStreamReader::EndElement:
        stack.pop_back();
        break;
      default:
        break;
    }
  }
  // A parser error, a text that ends too early included, also ends the loop above, so it has to be
  // told from a normal end here. The part of the tree built so far is freed on return.
  if (r.hasError()) {
    error = QStringLiteral("%1 (line %2, column %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber());
    return nullptr;
  }
  if (!root) {
    error = QStringLiteral("no root element");
    return nullptr;
  }
  formatError = seenOtherFirst;
  return root;
}

// Case does not matter, and an empty or missing attribute counts as No, as does other text.
bool isYes(const QString& v) { return v.toUpper() == QLatin1String("YES"); }

// Used where a bad value may be replaced: " 7 " gives 7, while an empty text, letters or a number
// too large for int give the default.
int intOr(const QString& v, int def) {
  bool ok = false;
  const int n = v.trimmed().toInt(&ok);
  return ok ? n : def;
}

// Used where a bad value must stop the load; an empty or missing attribute gives no value as well.
std::optional<int> intStrict(const QString& v) {
  bool ok = false;
  const int n = v.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Both the point and the comma are taken as the decimal separator.
std::optional<double> realStrict(const QString& v) {
  QString t = v.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (!ok || !qIsFinite(d)) return std::nullopt;
  return d;
}

QChar firstChar(const QString& v) { return v.isEmpty() ? QChar(0) : v.at(0); }

// Fills the script it refers to and appends to its lists, so the script must be cleared first.
// Methods returning bool stop at the first failure and leave the reason in message; clearing the
// half-filled script is up to the caller.
class Reader {
public:
  explicit Reader(TAAScript& s) : script(s) {}

  void msgList(const XNode& list, TMsgList& into) {
    into.Interruptable = isYes(list.attr("Interruptable"));
    for (const auto& k : list.kids) {
      TMsgItem m;
      m.MsgType = AA_GetMsgTypeByName(k->attr("Type"));
      m.Path = k->attr("Location");
      if (m.MsgType == msgLocalFile || m.MsgType == msgText) m.Path = AA_PlainPromptName(m.Path);
      m.Comment = k->attr("Comment");
      // MaxAgeInMin is taken as it is. When it is missing or empty, MaxAge is used and multiplied
      // by 60, so MaxAge of 2 gives 120 minutes; with neither present the result is 0.
      const QString maxAge = k->attr("MaxAgeInMin");
      if (!maxAge.isEmpty())
        m.MaxAge = intOr(maxAge, 0);
      else
        m.MaxAge = intOr(k->attr("MaxAge"), 0) * 60;
      m.Language = k->attr("Language");
      m.Speaker = k->attr("Speaker");
      if (m.MsgType == msgVar) {
        m.VarValue = k->attr("Value");
        m.VarFormat = k->attr("Format");
      }
      into.AddMsg(m);
    }
  }

  void attFields(const XNode& parent, TAttFieldList& into) {
    for (const auto& k : parent.child("AttachedFields").kids) {
      TAttField f;
      f.Value = k->attr("FieldValue");
      // An entry with an empty value is left out of the loaded list, while one with an empty key
      // is kept.
      if (f.Value.isEmpty()) continue;
      f.Key = k->attr("FieldName");
      f.IsVar = isYes(k->attr("IsVar"));
      into.Items.push_back(f);
    }
  }

  // The inverse of Writer::beforeFlags, with 3 for no flag set. If several flags say Yes the last
  // test wins, so EnableUserPrompt together with EnableUserExtension gives 2.
  static int beforeFlags(const XNode& p) {
    int before = 3;
    if (isYes(p.attr("EnableUserPrompt"))) before = 0;
    if (isYes(p.attr("EnableUserName"))) before = 1;
    if (isYes(p.attr("EnableUserExtension"))) before = 2;
    return before;
  }

  static void failAction(const XNode& p, const char* actionAttr, const char* dialogAttr, TActionType& t, QString& dlg) {
    t = StrToActType(p.attr(actionAttr));
    if (t == atGoto) dlg = p.attr(dialogAttr);
  }

  static void requests(const XNode& list, std::vector<TAAWebRequest>& into) {
    for (const auto& k : list.kids) into.push_back({k->attr("Parameter"), isYes(k->attr("IsVar")), k->attr("Value")});
  }

  // Takes the outer action element and picks the parameter child by type. If that child is
  // missing, p is the empty node and texts come out empty. Fields that the type does not use keep
  // the values from construction. The row is not handled here: dialogs reads it, because it
  // decides which action object is filled.
  bool action(const XNode& e, TDialogAction& a) {
    a.Choice = e.attr("Input");
    a.Action = StrToActType(e.attr("Type"));
    const XNode& p = e.child(constActionList[a.Action].XMLName);
    TDialogActionParam& r = a.ParamRec;
    switch (a.Action) {
      case atGoto:
        r.DialogName = p.attr("Dialog");
        break;
      case atTransfer:
        r.BeforeAction = beforeFlags(p);
        r.PhoneNumber = p.attr("Phone");
        r.VarInput = p.attr("VarName");
        failAction(p, "OnFailAction", "OnFailDialog", r.TrFailAction, r.TrGotoDialog);
        r.IsACDQue = isYes(p.attr("ACDQue"));
        r.QueVar = p.attr("QueVar");
        r.MusicOnHold = p.attr("MusicOnHold");
        attFields(p, r.AttFields);
        msgList(e.child("MessagesOnFailure"), a.PromptTr);
        break;
      case atTransferToOp:
        attFields(p, r.AttFields);
        break;
      case atTransferToVM:
        r.PhoneNumber = p.attr("Phone");
        r.VarInput = p.attr("VarName");
        // The test is for presence, not content: a GreetingID that is there but empty or not
        // numeric fails the load. GreetingID wins over GreetingVar, and with neither the number is
        // 0.
        if (p.has("GreetingID")) {
          const auto g = intStrict(p.attr("GreetingID"));
          if (!g) return fail(QStringLiteral("GreetingID is not a number"));
          r.GreetingNumber = *g;
        } else if (p.has("GreetingVar")) {
          r.VarGreeting = p.attr("GreetingVar");
          r.GreetingNumber = -1;
        } else {
          r.GreetingNumber = 0;
        }
        if (p.has("DisconnectAfterGreeting")) r.NoRecording = isYes(p.attr("DisconnectAfterGreeting"));
        failAction(p, "OnFailAction", "OnFailDialog", r.TrFailAction, r.TrGotoDialog);
        msgList(e.child("MessagesOnFailure"), a.PromptTr);
        break;
      case atDialByName: {
        const QString l = p.attr("Lookuptype");
        r.SearchBy = l == QLatin1String("LastName") ? 0 : l == QLatin1String("FirstName") ? 1 : 2;
        // Attempts has no default, so a dial by name action without it fails the whole load.
        const auto att = intStrict(p.attr("Attempts"));
        if (!att) return fail(QStringLiteral("Attempts is not a number"));
        r.Attempts = *att;
        r.IsSpeakNames = p.attr("Scenario") == QLatin1String("1");
        r.BeforeAction = beforeFlags(p);
        failAction(p, "OnNotFoundAction", "OnNotFoundDialog", r.DBNotFoundAction, r.DBNotFoundDialog);
        failAction(p, "OnFailAction", "OnFailDialog", r.DBFailAction, r.DBFailGotoDialog);
        msgList(e.child("MessagesOnTransfer"), a.PromptTr);
        msgList(e.child("MessagesOnNotFound"), a.PromptWrong);
        msgList(e.child("MessagesOnTransferFailure"), a.PromptTrFail);
        break;
      }
      case atWebServerRequest:
        r.ReqURL = p.attr("URL");
        r.FetchTimeout = intOr(p.attr("FetchTimeout"), 0);
        r.IsPost = isYes(p.attr("UsePost"));
        r.WebOnFailure = p.attr("OnFailure");
        r.SelectedDlg = p.attr("Dialog");
        r.ScriptType = AA_GetScriptTypeByName(p.attr("ScriptType"));
        r.ScriptSavePath = p.attr("SaveAs");
        requests(p.child("Requests"), r.WebRequests);
        for (const auto& k : p.child("Responses").kids) r.WebResponses.push_back({k->attr("Var"), k->attr("Value")});
        msgList(e.child("MessagesOnFailure"), a.PromptTr);
        break;
      case atAssign:
        requests(p.child("Assigns"), r.AssignList);
        r.DialogName = p.attr("Dialog");
        r.TrGotoDialog = p.attr("OnFailDialog");
        break;
      case atChangeLanguage:
        r.Language = intOr(p.attr("Language"), -1);
        r.LanguageStr = p.attr("LanguageStr");
        r.DialogName = p.attr("Dialog");
        break;
      case atFaxOnDemand: {
        TFaxOnDemandRec& f = a.FaxOnDemand;
        f.FaxLocationType = AA_GetFaxLocationTypeByName(p.attr("LocationType"));
        f.URL = p.attr("URL");
        f.Variable = p.attr("Variable");
        f.FetchTimeout = intOr(p.attr("FetchTimeout"), 0);
        f.AfterDialog = p.attr("AfterDialog");
        f.FailDialog = p.attr("FailDialog");
        for (const auto& k : p.child("SendToList").kids) f.SendToList.push_back({isYes(k->attr("IsVar")), k->attr("Value")});
        msgList(e.child("MessagesOnFailure"), a.PromptTr);
        break;
      }
      default:
        break;
    }
    msgList(e.child("Messages"), a.Prompt);
    return true;
  }

  // Counts and codes fall back to defaults, but the two time-outs must be numbers. A project
  // without a Properties element therefore fails here, since both texts come out empty.
  bool properties(const XNode& root) {
    const XNode& p = root.child("Properties");
    TProjectProperties& pr = script.Properties;
    pr.InputTerm = firstChar(p.attr("TerminatorChar"));
    pr.OpDigit = firstChar(p.attr("TransferToOperatorChar"));
    pr.InterPrompt = isYes(p.attr("InterruptablePrompt"));
    pr.DirectVMail = isYes(p.attr("AllowVoiceMail"));
    pr.IsPost = isYes(p.attr("UsePost"));
    pr.KeepLangOnTransf = isYes(p.attr("KeepLangOnTransfer"));
    pr.OpExt = p.attr("OperatorExt");
    pr.DefaultDir = p.attr("DefaultDir");
    pr.BeforeTransferAction = intOr(p.attr("BeforeTransferAction"), 0);
    pr.RepeatPromptMax = intOr(p.attr("RepeatPromptMax"), 5);
    pr.WaitForInputMax = intOr(p.attr("WaitForInputMax"), 5);
    pr.FetchTimeOut = intOr(p.attr("FetchTimeout"), 0);
    pr.InitialAALang = intOr(p.attr("InitialAALang"), 1000);
    const auto t1 = realStrict(p.attr("TimeOut1"));
    const auto t2 = realStrict(p.attr("TimeOut2"));
    if (!t1 || !t2) return fail(QStringLiteral("the project time-outs are not numbers"));
    pr.TimeOut1 = *t1;
    pr.TimeOut2 = *t2;
    pr.WebScriptType = AA_GetScriptTypeByName(p.attr("ScriptType"));
    for (const auto& k : p.child("Variables").kids) {
      TAAVariable v;
      v.Name = k->attr("Name");
      v.VarType = AA_GetVarTypeByName(k->attr("Type"));
      v.Value = k->attr("Value");
      v.CADKey = k->attr("CADKey");
      v.Comment = k->attr("Comment");
      pr.Vars.Items.push_back(v);
    }
    attFields(p, pr.AttachedFields);
    const XNode& h = p.child("HangupAction");
    // A missing element is recognised by its empty name and leaves the fresh hangup action alone.
    // IsHangupAction is derived from the result and not stored, so it has to be set after the
    // action is read.
    if (!h.name.isEmpty() && !action(h, *pr.HangupAction)) return false;
    pr.IsHangupAction = pr.HangupAction->Action != atUndefined;
    return true;
  }

  bool dialogs(const XNode& root) {
    for (const auto& k : root.child("Dialogs").kids) {
      const QString name = k->attr("Name");
      // The first dialog of a name is kept and later ones are skipped with all their actions. The
      // lookup sees the dialogs already added, which is why they are pushed inside this loop.
      if (script.Dialogs.GetDialogByName(name)) continue;
      auto d = std::make_unique<TDialogRecord>();
      d->Name = name;
      const QString src = k->attr("InputSource");
      if (src == QLatin1String("UserInput")) {
        d->InputType = itUserInput;
      } else if (src == QLatin1String("InputFromDialog")) {
        d->InputType = itVarInput;
        d->VarInput = k->attr("VarName");
      } else {
        // A missing or unknown InputSource is taken as no input and is not an error.
        d->InputType = itNoInput;
      }
      // The pairing is easy to swap: NoInputTimeOut belongs to TimeOut2 and InterdigitTimeOut to
      // TimeOut1, as in AA_WriteProjectXml.
      const auto t2 = realStrict(k->attr("NoInputTimeOut"));
      const auto t1 = realStrict(k->attr("InterdigitTimeOut"));
      if (!t1 || !t2) return fail(QStringLiteral("the time-outs of dialog \"%1\" are not numbers").arg(name));
      d->TimeOut2 = *t2;
      d->TimeOut1 = *t1;
      d->RepeatPromptMax = intOr(k->attr("RepeatPromptMax"), 5);
      d->WaitForInputMax = intOr(k->attr("WaitForInputMax"), 5);
      d->Comment = k->attr("Comment");
      d->SysField = k->attr("SysField");
      d->Expanded = isYes(k->attr("Expanded"));
      d->RecordUserInput = isYes(k->attr("RecordUserInput"));
      // d is empty once it has been moved into the list, so the dialog is reached through this
      // pointer from here on. The object itself does not move.
      TDialogRecord* dlg = d.get();
      script.Dialogs.Items.push_back(std::move(d));
      msgList(k->child("Prompts"), dlg->Prompt);
      for (const auto& ae : k->child("Actions").kids) {
        const auto row = intStrict(ae->attr("Row"));
        if (!row) return fail(QStringLiteral("an action row of dialog \"%1\" is not a number").arg(name));
        // The row is cut to one byte, so 257 and 1 mean the same row. An action found for the row
        // is filled again instead of a second one being added.
        TDialogAction* a = dlg->ActList.GetItem(*row & 0xFF);
        if (!a) a = dlg->ActList.Add(std::make_unique<TDialogAction>(*row & 0xFF, &script.Properties));
        if (!action(*ae, *a)) return false;
      }
    }
    return true;
  }

  bool fail(const QString& m) {
    message = m;
    return false;
  }

  TAAScript& script;
  QString message;
};

// Resets the script in place by copying freshly constructed properties over the old ones. It runs
// before a load and again after one that fails midway.
void clearScript(TAAScript& s) {
  s.Name.clear();
  s.Dialogs.Items.clear();
  TProjectProperties fresh;
  fresh.CopyTo(s.Properties);
}

}  // namespace

void AA_SetVarSpellingConverter(TAAVarSpellingConverter converter) { g_spellingConverter = converter; }
TAAVarSpellingConverter AA_GetVarSpellingConverter() { return g_spellingConverter; }

QString AA_ProjectNameFromFile(const QString& fileName) {
  const QString base = AA_ExtractFileName(fileName);
  // Cuts at the first dot, not the last: sales.v2.xml gives sales, and .xml gives an empty name.
  // The length limit is applied after the cut.
  const int dot = base.indexOf(QLatin1Char('.'));
  return (dot < 0 ? base : base.left(dot)).left(kMaxProjectNameLength);
}

// Builds the text in memory without the spelling conversion, which AA_StoredProjectXml adds. The
// version depends on whether the script uses advanced features; loading accepts both versions and
// treats them alike.
QByteArray AA_WriteProjectXml(const TAAScript& script, const QDate& created) {
  QByteArray out;
  Writer w(&out);
  const TProjectProperties& p = script.Properties;
  w.start("Project");
  w.attr("Name", script.Name);
  w.attr("Version", QLatin1String(script.IsAdvancedAA() ? "1.1" : "1.0"));
  // The same script gives different bytes under another locale or date. Loading does not read this
  // attribute, so its form cannot make a load fail.
  w.attr("DateCreated", QLocale().toString(created, QLocale::ShortFormat));  // the workstation's form

  w.start("Properties");
  w.attr("TerminatorChar", chr(p.InputTerm));
  w.attr("TransferToOperatorChar", chr(p.OpDigit));
  w.attr("OperatorExt", p.OpExt);
  w.flag("AllowVoiceMail", p.DirectVMail);
  w.flag("InterruptablePrompt", p.InterPrompt);
  w.attr("TimeOut1", num(p.TimeOut1));
  w.attr("TimeOut2", num(p.TimeOut2));
  w.attr("RepeatPromptMax", p.RepeatPromptMax);
  w.attr("WaitForInputMax", p.WaitForInputMax);
  w.attr("BeforeTransferAction", p.BeforeTransferAction);
  w.attr("FetchTimeout", p.FetchTimeOut);
  w.flag("UsePost", p.IsPost);
  w.attr("ScriptType", QLatin1String(constWebScriptTypeNames[p.WebScriptType >= 0 && p.WebScriptType < 4 ? p.WebScriptType : 0]));
  w.attr("DefaultDir", p.DefaultDir);
  w.flag("KeepLangOnTransfer", p.KeepLangOnTransf);
  w.attr("InitialAALang", p.InitialAALang);
  w.start("Variables");
  for (const TAAVariable& v : p.Vars.Items) {
    w.start("Variable");
    w.attr("Name", v.Name);
    w.attr("Type", QLatin1String(constVarTypeNames[v.VarType >= 0 && v.VarType < kVarTypeCount ? v.VarType : 0]));
    w.attr("Value", v.Value);
    w.attr("CADKey", v.CADKey);
    w.attr("Comment", v.Comment);
    w.end();
  }
  w.end();
  w.attFields(p.AttachedFields);
  // An action with neither input nor type leaves no element, and the load then finds
  // IsHangupAction false.
  if (!p.HangupAction->Choice.isEmpty() || p.HangupAction->Action != atUndefined)
    w.action("HangupAction", *p.HangupAction);
  w.end();  // Properties

  w.start("Dialogs");
  for (int i = 0; i < script.Dialogs.Count(); ++i) {
    const TDialogRecord& d = *script.Dialogs.GetDialog(i);
    static const char* const sources[] = {"UserInput", "InputFromDialog", "NoInput"};
    w.start("Dialog");
    w.attr("Name", d.Name);
    // The ID is the position in the list at the time of writing. Neither it nor Orphan is read
    // back; dialogs are looked up by name.
    w.attr("ID", i);
    w.flag("Orphan", d.IsOrphan);
    w.attr("InputSource", QLatin1String(sources[d.InputType >= 0 && d.InputType <= 2 ? d.InputType : 2]));
    w.attr("VarName", d.VarInput);
    w.attr("NoInputTimeOut", num(d.TimeOut2));
    w.attr("InterdigitTimeOut", num(d.TimeOut1));
    w.attr("RepeatPromptMax", d.RepeatPromptMax);
    w.attr("WaitForInputMax", d.WaitForInputMax);
    w.attr("Comment", d.Comment);
    w.attr("SysField", d.SysField);
    w.flag("Expanded", d.Expanded);
    w.flag("RecordUserInput", d.RecordUserInput);
    w.start("Actions");
    // Rows with neither input nor type are left out. The others carry their own Row number, so
    // gaps between rows survive a save and a load.
    for (const auto& a : d.ActList.Items)
      if (!(a->Choice.isEmpty() && a->Action == atUndefined)) w.action("Action", *a);
    w.end();
    w.msgList("Prompts", "Prompt", d.Prompt);
    w.end();
  }
  w.end();  // Dialogs
  w.finish();
  // The writer opens the first element on a new line; the document starts with it.
  while (out.startsWith('\n')) out.remove(0, 1);
  out.append('\n');
  return out;
}

// Gives the exact bytes that go into a file. If the converter refuses the text, the output is
// emptied so that a caller cannot store an unconverted version by mistake.
bool AA_StoredProjectXml(const TAAScript& script, QByteArray& text, QString& error, const QDate& created) {
  text = AA_WriteProjectXml(script, created);
  if (g_spellingConverter && !g_spellingConverter(text, false)) {
    text.clear();
    error = QLatin1String(kXmlCorrectError);
    return false;
  }
  return true;
}

bool AA_SaveProjectFile(const QString& path, const TAAScript& script, QString& error) {
  QByteArray text;
  if (!AA_StoredProjectXml(script, text, error)) return false;  // the file stays as it was
  // QSaveFile writes to a temporary file and replaces the target on commit. The tests run in order
  // and stop at the first failure, and without a commit the temporary file is dropped and the old
  // project stays in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
    error = f.errorString();
    return false;
  }
  return true;
}

bool AA_ReadProjectXml(const QByteArray& text, TAAScript& script, QString& error) {
  clearScript(script);
  if (text.size() > kMaxProjectFileBytes) {
    error = QStringLiteral("Invalid XML file or parser error!\r\nthe file is larger than %1 bytes").arg(kMaxProjectFileBytes);
    return false;
  }
  // The converter works in place, so it gets a copy. The caller's bytes stay unchanged for the
  // parse below, which goes back to them when the conversion is refused.
  QByteArray editorText = text;
  const bool converted = !g_spellingConverter || g_spellingConverter(editorText, true);
  QString parseError;
  bool formatError = false;
  // A text the conversion refused is parsed as it is, so that a parser error is named as such.
  const std::unique_ptr<XNode> root = parseTree(converted ? editorText : text, parseError, formatError);
  if (!root) {
    error = QStringLiteral("Invalid XML file or parser error!\r\n") + parseError;
    return false;
  }
  // Checked after the parse on purpose of order: broken XML is reported with its line and column,
  // and the general conversion error is left for text that is well formed.
  if (!converted) {
    error = QLatin1String(kXmlCorrectError);
    return false;
  }
  // A format error is treated as a missing version, so a project with an XML declaration or a
  // leading comment gets the unsupported format message even if its Version is valid. The name of
  // the root element is not tested.
  const QString version = formatError ? QString() : root->attr("Version");
  if (version.isEmpty()) {
    error = QStringLiteral("Unsupported file format. Can not load the project file.");
    return false;
  }
  if (version != QLatin1String("1.0") && version != QLatin1String("1.1")) {
    error = QStringLiteral("Unsupported project file version ( %1 ). Current supported version = %2.")
                .arg(version, QLatin1String(kProjectFileVersionCurrent));
    return false;
  }
  Reader r(script);
  script.Name = root->attr("Name");
  // Properties come first, because the actions created in dialogs are handed the address of
  // script.Properties. If they fail, dialogs is not run and the message is theirs.
  if (!r.properties(*root) || !r.dialogs(*root)) {
    clearScript(script);
    error = QStringLiteral("Invalid XML file or parser error!\r\n") + r.message;
    return false;
  }
  script.Dialogs.RebuildTree();  // the orphan flags are derived, not read
  return true;
}

bool AA_LoadProjectFile(const QString& path, TAAScript& script, QString& error) {
  QFile f(path);
  // This failure and the size failure below return before AA_ReadProjectXml, which does the
  // clearing otherwise, so they clear the script themselves.
  if (!f.open(QIODevice::ReadOnly)) {
    clearScript(script);
    error = QStringLiteral("Could not open xml file!\r\n") + f.errorString();
    return false;
  }
  if (f.size() > kMaxProjectFileBytes) {
    clearScript(script);
    error = QStringLiteral("Invalid XML file or parser error!\r\nthe file is larger than %1 bytes").arg(kMaxProjectFileBytes);
    return false;
  }
  // Reads at most one byte over the limit. If the file has grown since the size test, the extra
  // byte makes AA_ReadProjectXml refuse it instead of parsing a cut text; a file of exactly the
  // limit still passes.
  return AA_ReadProjectXml(f.read(kMaxProjectFileBytes + 1), script, error);
}
