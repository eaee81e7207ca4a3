// The script model: action summaries, renaming and references, the dialog tree, prompt lists.
#include "AAScriptModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// A msgLocalFile entry is a sound file named by path. The comment shows up in an action's summary
// only when it is not empty: "b.wav (note)" against plain "a.wav".
TMsgItem wav(const char* name, const char* comment = "") {
  TMsgItem m;
  m.MsgType = msgLocalFile;
  m.Path = QLatin1String(name);
  m.Comment = QLatin1String(comment);
  return m;
}

}  // namespace

// Each case alters a fresh action and compares the whole summary, so the expected texts also pin
// the defaults. The second Dial by Name case leaves Attempts alone and expects 3, and the first
// leaves SearchBy alone and expects "Last name". Double and trailing blanks are part of the text.
TEST(ScriptModel, FormattedActionOfEachType) {
  struct Case {
    std::function<void(TDialogAction&)> setup;
    const char* expected;
  };
  const Case cases[] = {
      {[](TDialogAction&) {}, ""},
      {[](TDialogAction& a) { a.Action = atGoto; a.ParamRec.DialogName = QStringLiteral("Sales"); }, "Go to [Sales]"},
      {[](TDialogAction& a) { a.Action = atTransfer; a.ParamRec.PhoneNumber = QStringLiteral("12"); }, "Transfer to [12]"},
      {[](TDialogAction& a) { a.Action = atTransferToVM; a.ParamRec.VarInput = QStringLiteral("V"); },
       "Leave Voice Mail. Destination from [V]"},
      {[](TDialogAction& a) { a.Action = atTransferToOp; }, "Transfer to Attendant"},
      {[](TDialogAction& a) { a.Action = atDialByName; a.ParamRec.Attempts = -1; },
       "Dial by Name, Search by Last name,  Attempts= Unlimited, Scenario=\"Speak names\" "},
      {[](TDialogAction& a) { a.Action = atDialByName; a.ParamRec.SearchBy = 2; a.ParamRec.IsSpeakNames = false; },
       "Dial by Name, Search by Ask user,  Attempts=3"},
      {[](TDialogAction& a) { a.Action = atWebServerRequest; a.ParamRec.ReqURL = QStringLiteral("u"); a.ParamRec.SelectedDlg = QStringLiteral("D"); },
       "Web Server Request Script=u Go to=D"},
      {[](TDialogAction& a) {
         a.Action = atAssign;
         // The flag in the middle differs between the two assignments but does not show in the
         // summary; both print as name=value, joined by a bare comma.
         a.ParamRec.AssignList = {{QStringLiteral("A"), false, QStringLiteral("1")}, {QStringLiteral("B"), true, QStringLiteral("A")}};
         a.ParamRec.DialogName = QStringLiteral("N");
       },
       "Assign[A=1,B=A], Goto=N"},
      {[](TDialogAction& a) { a.Action = atChangeLanguage; a.ParamRec.LanguageStr = QStringLiteral("English"); a.ParamRec.DialogName = QStringLiteral("M"); },
       "Change Language to English, Go to=M"},
      {[](TDialogAction& a) {
         a.Action = atFaxOnDemand;
         // With this location type the summary names the document by Variable. The recipients, one
         // with the flag set and one without, print alike as [1,X].
         a.FaxOnDemand.FaxLocationType = flVarOrDialog;
         a.FaxOnDemand.Variable = QStringLiteral("Doc");
         a.FaxOnDemand.SendToList = {{false, QStringLiteral("1")}, {true, QStringLiteral("X")}};
       },
       "Fax on Demand. Location from Doc. Send to [1,X]"},
      {[](TDialogAction& a) {
         a.Action = atDisconnect;
         a.Prompt.AddMsg(wav("a.wav"));
         a.Prompt.AddMsg(wav("b.wav", "note"));
         a.Prompt.AddMsg(wav("c.wav"));
       },
       "Disconnect with message [a.wav, b.wav (note), c.wav]"},
      {[](TDialogAction& a) { a.Action = TActionType(13); }, "Unknown Action!"},
  };
  for (const Case& c : cases) {
    // A new action for each case keeps one setup's fields out of the next summary.
    TDialogAction a(1);
    c.setup(a);
    EXPECT_EQ(a.FormattedAction().toStdString(), c.expected);
  }
}

// A dialog name is also held in fields that are not references to it. Renaming and the reference
// check must agree on which fields count, or a rename would leave a link behind or alter an
// unrelated value.
TEST(ScriptModel, RenameAndReferencesCoverOnlyTheListedFields) {
  TAAScript s;
  TDialogRecord* d = s.AddDialog(QStringLiteral("Root_dialog"));
  // The list takes ownership of the action; the returned plain pointer stays usable while the
  // action is in the list.
  TDialogAction* tr = d->ActList.Add(std::make_unique<TDialogAction>(1));
  tr->Action = atTransfer;
  tr->ParamRec.VarInput = QStringLiteral("Dest");
  tr->ParamRec.QueVar = QStringLiteral("Dest");
  tr->ParamRec.TrFailAction = atDisconnect;
  tr->ParamRec.TrGotoDialog = QStringLiteral("Fail");
  TMsgItem v;
  v.MsgType = msgVar;
  v.VarValue = QStringLiteral("Dest");
  tr->PromptTrFail.AddMsg(v);

  // The script has no dialog called "Dest". The rename works on the referring fields by text
  // alone, so the variable input and the failure prompt's variable change anyway.
  s.RenameDialog(QStringLiteral("Dest"), QStringLiteral("Target"));
  EXPECT_EQ(tr->ParamRec.VarInput, QStringLiteral("Target"));
  EXPECT_EQ(tr->ParamRec.QueVar, QStringLiteral("Dest"));  // not a reference
  EXPECT_EQ(tr->PromptTrFail.Items[0].VarValue, QStringLiteral("Target"));
  // QueVar still holds "Dest" here, so a false result shows that the reference check passes over
  // that field just as the rename does.
  EXPECT_FALSE(tr->IsDialogReferenced(QStringLiteral("Dest")));

  // The failure dialog counts whatever the failure action, but the tree does not follow it.
  s.AddDialog(QStringLiteral("Fail"));
  int index = 0;
  TDialogUsageType usage{};
  EXPECT_TRUE(d->IsDialogReferenced(QStringLiteral("Fail"), index, usage));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(usage, duAction);
  // IsOrphan is set by rebuilding the tree, so it has to be read after this call. The failure
  // action is a disconnect, which leaves "Fail" without a path from the root.
  s.Dialogs.RebuildTree();
  EXPECT_TRUE(s.Dialogs.GetDialogByName(QStringLiteral("Fail"))->IsOrphan);

  // With a phone number the variable no longer counts.
  tr->ParamRec.PhoneNumber = QStringLiteral("100");
  // Since the rename this prompt also holds "Target". It has to go, or it would keep the reference
  // alive and hide the effect of the phone number.
  tr->PromptTrFail.Items.clear();
  EXPECT_FALSE(tr->IsDialogReferenced(QStringLiteral("Target")));
}

// Dialogs and variables may not share a name, even in different case. The second argument is the
// dialog being renamed, which is left out of the comparison; null leaves out none.
TEST(ScriptModel, NamesShareOneSpaceWithoutCase) {
  TAAScript s;
  TDialogRecord* main = s.AddDialog(QStringLiteral("Main"));
  s.Properties.Vars.Items.push_back({QStringLiteral("Count"), VAR_INTEGER, {}, {}, {}});
  EXPECT_TRUE(s.Dialogs.IsNameConflict(QStringLiteral("main"), nullptr, s.Properties.Vars));
  // A dialog may change the case of its own name: "MAIN" meets only "Main" itself.
  EXPECT_FALSE(s.Dialogs.IsNameConflict(QStringLiteral("MAIN"), main, s.Properties.Vars));
  // Leaving out the dialog does not leave out the variables, so "COUNT" still meets "Count".
  EXPECT_TRUE(s.Dialogs.IsNameConflict(QStringLiteral("COUNT"), main, s.Properties.Vars));
  EXPECT_FALSE(s.Dialogs.IsNameConflict(QStringLiteral("Other"), nullptr, s.Properties.Vars));
}

// The walk goes depth first in row order. Root's row 1 leads to A and A leads to B, so B hangs
// under A; Root's own row 2 to B comes later and adds nothing. Dialogs the root can't reach follow
// as orphans with trees of their own.
TEST(ScriptModel, TreeShowsEachReachableDialogOnceUnderItsFirstPath) {
  TAAScript s;
  for (const char* n : {"Root", "A", "B", "Lost", "OnlyFromLost"}) s.AddDialog(QLatin1String(n));
  auto go = [&](const char* from, int row, const char* to) {
    // The row given to the constructor decides the place in the walk, not the order of the Add
    // calls.
    TDialogAction* a = s.Dialogs.GetDialogByName(QLatin1String(from))->ActList.Add(std::make_unique<TDialogAction>(row));
    a->Action = atGoto;
    a->ParamRec.DialogName = QLatin1String(to);
  };
  go("Root", 2, "B");
  go("Root", 1, "A");  // row 1 is walked first, although added later
  go("A", 1, "B");
  // A link from an orphan neither moves B nor makes it an orphan, since B was already placed from
  // the root.
  go("Lost", 1, "B");
  go("Lost", 2, "OnlyFromLost");
  go("B", 1, "Root");  // a loop back to the root adds nothing
  const auto tree = s.Dialogs.RebuildTree();
  std::map<QString, QString> parent;
  // Each entry pairs a dialog with its parent. A dialog at the top has a null parent, kept here as
  // an empty name.
  for (const auto& [d, p] : tree) parent[d->Name] = p ? p->Name : QString();
  EXPECT_EQ(parent[QStringLiteral("A")], QStringLiteral("Root"));
  EXPECT_EQ(parent[QStringLiteral("B")], QStringLiteral("A"));
  EXPECT_EQ(parent[QStringLiteral("Lost")], QString());
  EXPECT_EQ(parent[QStringLiteral("OnlyFromLost")], QStringLiteral("Lost"));
  EXPECT_FALSE(s.Dialogs.GetDialogByName(QStringLiteral("B"))->IsOrphan);
  EXPECT_TRUE(s.Dialogs.GetDialogByName(QStringLiteral("Lost"))->IsOrphan);
  // Having a parent is not enough: this dialog hangs under "Lost", which the root does not reach,
  // so it is an orphan too.
  EXPECT_TRUE(s.Dialogs.GetDialogByName(QStringLiteral("OnlyFromLost"))->IsOrphan);
}

TEST(ScriptModel, PromptListsAndHelpers) {
  TMsgList l;
  l.AddMsg(wav("Hello.wav"));
  // The lookup drops the folder and ignores case, so a full path finds an entry stored as a bare
  // file name.
  EXPECT_EQ(l.GetItemIndexByPath(QStringLiteral("/x/hello.WAV")), 0);
  // An index one past the end or below zero gives null instead of an entry.
  EXPECT_EQ(l.GetMsg(1), nullptr);
  EXPECT_EQ(l.GetMsg(-1), nullptr);

  QString name;
  TMsgType type{};
  // A prefix with nothing after it gives an empty name and the local file type.
  AA_SplitACDFileName(QStringLiteral("*ACD*"), name, type);
  EXPECT_TRUE(name.isEmpty());
  EXPECT_EQ(type, msgLocalFile);
  // The prefix is matched with its case: in small letters it is ordinary text and the name stays
  // whole, while in capitals it is cut off and sets the type.
  AA_SplitACDFileName(QStringLiteral("*sysaa*x.wav"), name, type);
  EXPECT_EQ(name, QStringLiteral("*sysaa*x.wav"));
  AA_SplitACDFileName(QStringLiteral("*SYSAA*x.wav"), name, type);
  EXPECT_EQ(name, QStringLiteral("x.wav"));
  EXPECT_EQ(type, msgSystem);

  // True means that the name may be used.
  EXPECT_FALSE(AA_CheckProhibitedNames(QStringLiteral("_OPERATOR_")));
  EXPECT_TRUE(AA_CheckProhibitedNames(QStringLiteral("Main")));
  QChar wrong;
  // On refusal the second argument receives the offending character, here the very first one. An
  // empty number is accepted.
  EXPECT_FALSE(ValidatePhoneNumber(QStringLiteral("+1 (555) 123"), wrong));
  EXPECT_EQ(wrong, QLatin1Char('+'));
  EXPECT_TRUE(ValidatePhoneNumber(QString(), wrong));
  // The project name is what stands before the first dot: "a.b.c" gives "a", not "a.b", and a name
  // without a dot gives nothing.
  EXPECT_EQ(FileNameToPrjName(QStringLiteral("abc")), QString());
  EXPECT_EQ(FileNameToPrjName(QStringLiteral("a.b.c")), QStringLiteral("a"));
  EXPECT_TRUE(AA_IsProjectNameCorrect(QStringLiteral("My-Project_1")));
  EXPECT_FALSE(AA_IsProjectNameCorrect(QStringLiteral("My Project")));
  EXPECT_FALSE(AA_IsProjectNameCorrect(QStringLiteral("../x")));
  EXPECT_EQ(AA_FillFormatsByVarType(VAR_NUMBER),
            QStringList({QStringLiteral("AS_NUMBER"), QStringLiteral("AS_MONEY_NATIVE"), QStringLiteral("AS_MONEY_SYSTEM")}));
  EXPECT_EQ(AA_GetMsgFormatByName(QStringLiteral("REAL_TIME_TTS")), int(REAL_TIME_TTS));
  // An unknown format name falls back to AS_INTEGER instead of reporting an error.
  EXPECT_EQ(AA_GetMsgFormatByName(QStringLiteral("nothing")), int(AS_INTEGER));
}

TEST(ScriptModel, CopiesAreDeepAndKeepTheRow) {
  TProjectProperties p;
  p.InterPrompt = false;
  p.FetchTimeOut = 33;
  // The properties passed in supply the starting values: the interrupt flag goes to the prompt,
  // the fetch timeout to both the parameters and the fax part.
  TDialogAction a(7, &p);
  EXPECT_FALSE(a.Prompt.Interruptable);
  EXPECT_EQ(a.ParamRec.FetchTimeout, 33);
  EXPECT_EQ(a.FaxOnDemand.FetchTimeout, 33);
  a.Action = atTransfer;
  a.ParamRec.AttFields.Items.push_back({QStringLiteral("k"), false, QStringLiteral("v")});
  a.Prompt.AddMsg(wav("x.wav"));
  TDialogAction b(9);
  a.CopyTo(b);
  // The row is the target's place in its own list, so copying leaves it at 9 and does not bring
  // over 7.
  EXPECT_EQ(b.Row, 9);
  // Changing the source after the copy would show in b if the two shared their lists.
  a.ParamRec.AttFields.Items[0].Value = QStringLiteral("changed");
  a.Prompt.Items[0].Path = QStringLiteral("y.wav");
  EXPECT_EQ(b.ParamRec.AttFields.Items[0].Value, QStringLiteral("v"));
  EXPECT_EQ(b.Prompt.Items[0].Path, QStringLiteral("x.wav"));
  EXPECT_EQ(b.Action, atTransfer);
}
