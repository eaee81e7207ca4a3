// The UI-test wrappers of the call-group area's dialogs.
#include "core/ServerRecords.h"
#include "CallGroupsWrappers.h"

#include "CADCodeListImport_Dlg.h"
#include "WebChatAgentTemplates.h"
#include "AgentScripts.h"
#include <QCheckBox>
#include <QTabWidget>
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// "FileName", "Delimiter" and "TextQualifier" (by title), "StartAt"; the preview as a table of
// "Code" and "Description".
class TUTCCodeListImportWrapper : public TUTCFormWrapper {
public:
  // UTCCast converts the generic widget to the dialog's own type once, and the result is kept as a
  // borrowed pointer that this class never deletes. UTCCommand, UTCSet, UTCTableFind and
  // UTCTableGet each test FForm before they touch a control, so a null cast ends in a refusal, an
  // empty answer or the base class.
  explicit TUTCCodeListImportWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmCADCodeListImport>(control)) {}
  // The factory that RegisterCallGroupsWrappers stores beside the dialog's meta object. It has to
  // be static so that its address is a plain function pointer. It hands out a raw new object, so
  // ownership passes to the caller.
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCCodeListImportWrapper(control); }

  // "Import" calls the dialog's handler directly instead of clicking the button. The answer 0
  // therefore says that the handler ran, not that codes were imported.
  int UTCCommand() override {
    if (FForm && CmdName() == QLatin1String("Import")) {
      FForm->btnApplyClick();
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString n = CmdName();
    if (n == QLatin1String("FileName")) {
      // The name goes through the dialog's own setter rather than straight into an edit, and the
      // request is answered true without looking at the outcome.
      FForm->SetFileName(P2());
      return true;
    }
    // findText compares the whole item text with case and gives -1 when no item has it.
    // SelectComboItem answers in the command style, where 0 is success, so the comparison with 0
    // turns that into the bool UTCSet needs.
    if (n == QLatin1String("Delimiter")) return SelectComboItem(FForm->cbDelimiter, FForm->cbDelimiter->findText(P2())) == 0;
    if (n == QLatin1String("TextQualifier"))
      return SelectComboItem(FForm->cbTextQualifier, FForm->cbTextQualifier->findText(P2())) == 0;
    if (n == QLatin1String("StartAt")) {
      bool ok = false;
      const int v = P2().toInt(&ok);
      // The range is checked first because a Qt spin box clamps silently: with a range of 1 to 10,
      // a request for 50 would be stored as 10 and still look like a success. Text such as "5x"
      // already fails in toInt and is refused through ok.
      if (!ok || v < FForm->velmseStartAt->minimum() || v > FForm->velmseStartAt->maximum()) return false;
      FForm->velmseStartAt->setValue(v);
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
  // Scans the preview from the top and makes the first row whose cell equals P3 the current one.
  // UTCTableGet reads that current row, so a script finds first and gets afterwards. When nothing
  // matches, the earlier current row stays.
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = Column();
    if (col < 0) return false;
    for (int i = 0; i < FForm->lvPreview->topLevelItemCount(); ++i)
      if (FForm->lvPreview->topLevelItem(i)->text(col) == P3()) {
        FForm->lvPreview->setCurrentItem(FForm->lvPreview->topLevelItem(i));
        return true;
      }
    return false;
  }
  QString UTCTableGet() override {
    if (!FForm) return QString();
    const int col = Column();
    const QTreeWidgetItem* item = FForm->lvPreview->currentItem();
    // "Count" has to be answered before the column test below, because Column() does not know the
    // word and gives -1 for it. It also works while no row is current.
    if (P2() == QLatin1String("Count")) return QString::number(FForm->lvPreview->topLevelItemCount());
    return col < 0 || !item ? QString() : item->text(col);
  }

private:
  // Turns the column name in P2 into the preview tree's column position. The result -1 makes
  // UTCTableFind fail and UTCTableGet answer with an empty string, so the two numbers must follow
  // the tree's column order.
  int Column() const {
    if (P2() == QLatin1String("Code")) return 0;
    if (P2() == QLatin1String("Description")) return 1;
    return -1;
  }
  TfrmCADCodeListImport* FForm;
};

// "Value" sets the text as typed (the edit's byte limit holds).
class TUTCInputQueryUtf8Wrapper : public TUTCFormWrapper {
public:
  explicit TUTCInputQueryUtf8Wrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TdlgInputQueryUtf8>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInputQueryUtf8Wrapper(control); }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Value")) return SetText(FForm->edValue, P2());
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    // The reading goes through the dialog's Value() and not through the edit, so a script sees the
    // same result as the code that calls the dialog.
    if (FForm && CmdName() == QLatin1String("Value")) return FForm->Value();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TdlgInputQueryUtf8* FForm;
};

// Commands "New" and "Modify" (open the editor), "Delete", "Up", "Down", "OK"; "Template" selects
// the suggestion of that name; "Count" and "Entry" read the list.
class TUTCWebChatTemplatesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCWebChatTemplatesWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmWebChatAgentTemplates>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCWebChatTemplatesWrapper(control); }
  // Without a form the command is refused with -1 here and not offered to the base class. Names
  // that match none of the tests still reach the base class, which keeps its general commands
  // usable.
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // ModalButton is given the class name of the dialog the click is expected to open. The name
    // must stay equal to the real class name; the opened editor is then driven by its own wrapper,
    // TUTCWebChatTemplateEditWrapper.
    if (c == QLatin1String("New")) return ModalButton(FForm->btNew, QStringLiteral("TfrmWebChatAgentTemplateEdit"));
    if (c == QLatin1String("Modify")) return ModalButton(FForm->btEdit, QStringLiteral("TfrmWebChatAgentTemplateEdit"));
    if (c == QLatin1String("Delete")) return SimpleButton(FForm->btDelete);
    if (c == QLatin1String("Up")) return SimpleButton(FForm->btUp);
    if (c == QLatin1String("Down")) return SimpleButton(FForm->btDown);
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btnOk);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Template")) {
      for (int i = 0; i < FForm->lbTemplates->count(); ++i)
        if (FForm->lbTemplates->item(i)->text().startsWith(P2() + QStringLiteral(" [ "))) {
          FForm->lbTemplates->setCurrentRow(i);
          return true;
        }
      return false;
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    if (CmdName() == QLatin1String("Count")) return QString::number(FForm->lbTemplates->count());
    // "Entry" gives the full text of the current row, including the part after the name, and an
    // empty string when no row is current. A script normally selects the row with "Template"
    // first.
    if (CmdName() == QLatin1String("Entry"))
      return FForm->lbTemplates->currentItem() ? FForm->lbTemplates->currentItem()->text() : QString();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmWebChatAgentTemplates* FForm;
};

// "Name" and "Text" set the fields; commands "CustomerName", "CustomerID" and
// "DestinationCallGroup" insert their placeholders; "OK" and "Cancel".
class TUTCWebChatTemplateEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCWebChatTemplateEditWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmWebChatAgentTemplateEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCWebChatTemplateEditWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // The comma operator runs the insertion, drops whatever it returns and answers 0. The command
    // names differ from the placeholders they insert: "CustomerID" puts %VELM_CALLER_ID% into the
    // text.
    if (c == QLatin1String("CustomerName")) return FForm->InsertVariable(QStringLiteral("%VELM_CALLER_NAME%")), 0;
    if (c == QLatin1String("CustomerID")) return FForm->InsertVariable(QStringLiteral("%VELM_CALLER_ID%")), 0;
    if (c == QLatin1String("DestinationCallGroup")) return FForm->InsertVariable(QStringLiteral("%VELM_TO%")), 0;
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btnOk);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    if (CmdName() == QLatin1String("Name")) return SetText(FForm->edName, P2());
    if (CmdName() == QLatin1String("Text")) {
      // setPlainText replaces the whole content. The comparison with P2 then reads back what the
      // edit really kept, so any shortening or change made by the form's own handlers turns the
      // answer into false.
      FForm->edText->setPlainText(P2());
      return FForm->edText->toPlainText() == P2();  // false when the text does not fit
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (FForm && CmdName() == QLatin1String("Text")) return FForm->edText->toPlainText();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmWebChatAgentTemplateEdit* FForm;
};

// Commands "Add" and "Edit" (open the editor), "Delete", "OK", "Cancel"; "Template" selects by
// name; "Count" reads the list.
class TUTCAgentScriptsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCAgentScriptsWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmAgentScripts>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAgentScriptsWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // "Add" and "Edit" both lead to the same dialog class, which TUTCAgentScriptEditWrapper serves
    // once it is open. "Edit" acts on the list's current row, so "Template" has to be set before
    // it.
    if (c == QLatin1String("Add")) return ModalButton(FForm->btAdd, QStringLiteral("TfrmAgentScriptEdit"));
    if (c == QLatin1String("Edit")) return ModalButton(FForm->btEdit, QStringLiteral("TfrmAgentScriptEdit"));
    if (c == QLatin1String("Delete")) return SimpleButton(FForm->btDelete);
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Template")) {
      // Here the whole entry text must equal P2, unlike the chat templates, where the name is only
      // a prefix of the entry. With duplicates the first one found is selected, and with no match
      // the current selection stays as it was.
      const auto found = FForm->lbTemplates->findItems(P2(), Qt::MatchExactly);
      if (found.isEmpty()) return false;
      FForm->lbTemplates->setCurrentItem(found.first());
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (FForm && CmdName() == QLatin1String("Count")) return QString::number(FForm->lbTemplates->count());
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmAgentScripts* FForm;
};

// "Name", "Title" set the edits; "OpenWindow" the check box; "Page" selects a page by index;
// commands "AddCode", "DeleteCode", "Clear", "View", "OK", "Cancel"; the grids through the
// table calls ("UserCode", "CodeType", "Description" of the current result code; "Key",
// "Sample" of the current key).
class TUTCAgentScriptEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCAgentScriptEditWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmAgentScriptEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAgentScriptEditWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("AddCode")) return SimpleButton(FForm->btAddCode);
    if (c == QLatin1String("DeleteCode")) return SimpleButton(FForm->btDeleteCode);
    if (c == QLatin1String("Clear")) return SimpleButton(FForm->btClear);
    // "View" is the one command here that opens another dialog, so it goes through ModalButton
    // with that dialog's class name, while the others are plain clicks.
    if (c == QLatin1String("View")) return ModalButton(FForm->btView, QStringLiteral("TfrmAgentScriptTest"));
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Name")) return SetText(FForm->edName, P2());
    if (n == QLatin1String("Title")) return SetText(FForm->edTitle, P2());
    if (n == QLatin1String("OpenWindow")) return DoCheckBox(FForm->chkOpenWindow, P2()) == 0;
    if (n == QLatin1String("Page")) return ChangeTab(FForm->pcPages, P2().toInt()) == 0;
    return TUTCFormWrapper::UTCSet();
  }
  // Writes P3 into the current row of whichever grid owns the column named in P2. The row has to
  // be chosen first, usually with UTCTableFind.
  bool UTCTableSet() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    // The order of the two tests matters: Column leaves g null when it returns -1, and the short
    // circuit keeps DataRow() from being called on that null pointer.
    if (col < 0 || g->DataRow() < 0) return false;
    // The value is set through the grid's mediator on the row's data object, not typed into an
    // editor. The cell is then read back: if "ABCDEF" was stored as "ABC" the answer is false. The
    // exception is column 1 of the result codes, "CodeType", which is reported as set whatever the
    // cell shows.
    g->Mediator()->SetCellValue(g, col, g->GetRowData(g->DataRow()), P3());
    FForm->RecountGrids();
    // A text the cell refuses (longer than the system stores) is reported; a code type that
    // names no kind is the window's own rule.
    return (g == FForm->pvgResultCodes && col == 1) || PvGridGetText(g, col, g->DataRow()) == P3();
  }
  QString UTCTableGet() override {
    if (!FForm) return QString();
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    return col < 0 ? QString() : PvGridGetText(g, col, g->DataRow());
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    if (col < 0) return false;
    // The first row whose shown text equals P3 becomes the data row. UTCTableGet and UTCTableSet
    // work on that row, so this call positions both of them.
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (PvGridGetText(g, col, r) == P3()) {
        g->SetDataRow(r);
        return true;
      }
    return false;
  }

private:
  // The column name alone decides the grid, since the table calls of this dialog do not look at
  // the command name. The two name lists share no entry, so the order of the tests does not
  // matter. "Description" gives pvgResultCodes and 2, "Sample" gives pvgKeys and 1. On -1 the
  // reference is left untouched, so callers must test the result before using the grid.
  int Column(VelmGrid::TVedavoGrid*& grid) const {
    static const QStringList codes = {QStringLiteral("UserCode"), QStringLiteral("CodeType"), QStringLiteral("Description")};
    static const QStringList keys = {QStringLiteral("Key"), QStringLiteral("Sample")};
    // The position in the list is used directly as the grid's column number, so a column added to
    // or moved in either grid needs the same change in its name list.
    if (const int c = int(codes.indexOf(P2())); c >= 0) {
      grid = FForm->pvgResultCodes;
      return c;
    }
    if (const int c = int(keys.indexOf(P2())); c >= 0) {
      grid = FForm->pvgKeys;
      return c;
    }
    return -1;
  }
  TfrmAgentScriptEdit* FForm;
};

}  // namespace

// Ties each dialog's meta object to the factory of its wrapper; a new wrapper in this area needs a
// line here to be found. The function is called from a namespace-scope initializer in
// CallGroupsForms.cpp, so it must not create widgets or rely on a running application.
void RegisterCallGroupsWrappers() {
  RegisterFormWrapper(&TfrmAgentScripts::staticMetaObject, &TUTCAgentScriptsWrapper::Create);
  RegisterFormWrapper(&TfrmAgentScriptEdit::staticMetaObject, &TUTCAgentScriptEditWrapper::Create);
  RegisterFormWrapper(&TfrmWebChatAgentTemplates::staticMetaObject, &TUTCWebChatTemplatesWrapper::Create);
  RegisterFormWrapper(&TfrmWebChatAgentTemplateEdit::staticMetaObject, &TUTCWebChatTemplateEditWrapper::Create);
  RegisterFormWrapper(&TfrmCADCodeListImport::staticMetaObject, &TUTCCodeListImportWrapper::Create);
  RegisterFormWrapper(&TdlgInputQueryUtf8::staticMetaObject, &TUTCInputQueryUtf8Wrapper::Create);
}

// ---- "Operator and Call Groups" ----------------------------------------------------------------

#include "ACDConfig.h"
#include "QueueFrames.h"

#include <QRadioButton>
#include "grid/VedavoGrid.h"

namespace cgwrappers {

// Commands that toggle a check box (answer 0).
struct TACDToggle {
  const char* Name;
  // A pointer to member and not to a widget: the tables are built once, independent of any window,
  // and f->*Box picks the box of the window the wrapper serves.
  QCheckBox* TfrmACDConfig::*Box;
};
// Commands that set a check box from p2 "True"/"False" (answer 0).
using TACDSet = TACDToggle;
// Commands that give an action frame an action type (answer 0).
struct TACDAction {
  const char* Name;
  TframeQueueAction* TfrmACDConfig::*Frame;
  // Cast to KDB_Acd::TCommonActionType when the command runs, without a range check, so the
  // numbers in kActions must stay in step with that enumeration.
  int Action;
};
// Fields set by text.
struct TACDText {
  const char* Name;
  // A function instead of a pointer to member, because many of the controls sit inside an action
  // frame or an array, as in f->busyActionFrame->edExt. The common return type QWidget* lets
  // edits, combo boxes and spin edits share one table.
  QWidget* (*Control)(TfrmACDConfig*);
};

// These commands ignore P2 and flip the box, so sending one twice restores the old state. The
// names are what scripts send and are compared exactly, case included; spellings such as
// "AvarageTime" therefore cannot be changed alone. A new name must differ from all the names that
// UTCCommand tests earlier, such as the tab names.
const TACDToggle kToggles[] = {
    {"CallReturnVM", &TfrmACDConfig::cbCallReturn},         {"PersonalCheck", &TfrmACDConfig::chbAcceptPersonalCalls},
    {"ACDCheck", &TfrmACDConfig::chbAcceptACDCalls},        {"EnableForward", &TfrmACDConfig::cbEnableForward},
    {"EnableRNAAnsw", &TfrmACDConfig::cbEnableRNA},         {"LogAgentOutACD", &TfrmACDConfig::chkLogoutAgent},
    {"PlayRingBack", &TfrmACDConfig::chkPlayRingBack},      {"AgentsCheck", &TfrmACDConfig::cbAgentUnavailable},
    {"PhraseCheck", &TfrmACDConfig::cbCustomPhrase},        {"OnLeavePhraseCheck", &TfrmACDConfig::cbOnLeavingQue},
    {"DestroyNameCheck", &TfrmACDConfig::cbAnnounceAgent},  {"MusicOnHoldCheck", &TfrmACDConfig::cbMusicOnHold},
    {"AvarageTime", &TfrmACDConfig::cbAverageTime},         {"QueueLen", &TfrmACDConfig::cbQueLen},
    {"ChatEnableForward", &TfrmACDConfig::cbChatEnableForward}, {"ChatRNALogout", &TfrmACDConfig::chkChatRNALogout},
    {"ChatRNALogoutAll", &TfrmACDConfig::chkChatRNALogoutAll},  {"ChatAverTime", &TfrmACDConfig::cbAverageChatTime},
    {"ChatQueueLen", &TfrmACDConfig::cbQueChatLen},         {"ChatCustomPhraseEnter", &TfrmACDConfig::chkChatCustomPhraseEnter},
    {"ChatCustomPhraseLeave", &TfrmACDConfig::chkChatCustomPhraseLeave}};
// Same record as the toggles but handled differently: "PlayTone" with "True" leaves a ticked box
// ticked, where a toggle would clear it. Moving a name between the two tables changes what
// existing scripts do.
const TACDSet kSets[] = {
    {"PromptCallback", &TfrmACDConfig::cbPromptCallback},   {"DistributeVM", &TfrmACDConfig::cbDistributeToList},
    {"RemoveAfterDistrib", &TfrmACDConfig::cbRemoveAfterDistr}, {"PlayTone", &TfrmACDConfig::cbPlayTone},
    {"PlayBeepEverySec", &TfrmACDConfig::cbPlayInterval},   {"PromptCaller", &TfrmACDConfig::cbPromptCaller},
    {"EnableAuto", &TfrmACDConfig::cbAutomaticRecording},   {"AcceptCallOnChat", &TfrmACDConfig::chbAcceptACD},
    {"AcceptChatOnCall", &TfrmACDConfig::chbAcceptChat},    {"SendWarningIfInactive", &TfrmACDConfig::chbSendWarningIfInactive}};
// The lookup goes by name alone, and several names may lead to the same result: "QueueForwTo" and
// "CallerForwTo" both give queueTimeoutActionFrame the action 0. The offered actions differ by
// frame; noAnswerActionFrame is given 0, 1 and 4 but not 2 or 3.
const TACDAction kActions[] = {
    {"ForwardToAll", &TfrmACDConfig::forwardAllCallsActionFrame, 0},
    {"ForwToGroupAll", &TfrmACDConfig::forwardAllCallsActionFrame, 1},
    {"ForwardToLogged", &TfrmACDConfig::agentsLoggedOutActionFrame, 0},
    {"ForwGroupLogged", &TfrmACDConfig::agentsLoggedOutActionFrame, 1},
    {"PlaceLogged", &TfrmACDConfig::agentsLoggedOutActionFrame, 2},
    {"PlayLogged", &TfrmACDConfig::agentsLoggedOutActionFrame, 3},
    {"ForwardToNotAv", &TfrmACDConfig::busyActionFrame, 0},
    {"ForwGroupAv", &TfrmACDConfig::busyActionFrame, 1},
    {"PlaceAv", &TfrmACDConfig::busyActionFrame, 2},
    {"PlayAv", &TfrmACDConfig::busyActionFrame, 3},
    {"ForwardToRNA", &TfrmACDConfig::groupRNAActionFrame, 0},
    {"ForwGroupRNA", &TfrmACDConfig::groupRNAActionFrame, 1},
    {"PlaceRNA", &TfrmACDConfig::groupRNAActionFrame, 2},
    {"PlayRNA", &TfrmACDConfig::groupRNAActionFrame, 3},
    {"ForwardToAnsw", &TfrmACDConfig::noAnswerActionFrame, 0},
    {"ForwGroupAnsw", &TfrmACDConfig::noAnswerActionFrame, 1},
    {"ForwNextAnsw", &TfrmACDConfig::noAnswerActionFrame, 4},
    {"QueueForwTo", &TfrmACDConfig::queueTimeoutActionFrame, 0},
    {"QueueFprwGroup", &TfrmACDConfig::queueTimeoutActionFrame, 1},
    {"QueueDisconnect", &TfrmACDConfig::queueTimeoutActionFrame, 3},
    {"ForwardToQue", &TfrmACDConfig::avgTimeOverflowAction, 0},
    {"ForwardToGrQue", &TfrmACDConfig::avgTimeOverflowAction, 1},
    {"ForwAverDisc", &TfrmACDConfig::avgTimeOverflowAction, 3},
    {"QueForwTo", &TfrmACDConfig::queueLengthOverflowAction, 0},
    {"QueForwToGr", &TfrmACDConfig::queueLengthOverflowAction, 1},
    {"QueDisc", &TfrmACDConfig::queueLengthOverflowAction, 3},
    {"CallerForwTo", &TfrmACDConfig::queueTimeoutActionFrame, 0},
    {"CallerForwToGr", &TfrmACDConfig::queueTimeoutActionFrame, 1},
    {"CallerDisc", &TfrmACDConfig::queueTimeoutActionFrame, 3},
    {"ChatForwToAll", &TfrmACDConfig::forwardAllChatsActionFrame, 0},
    {"ChatForwToNotAv", &TfrmACDConfig::busyChatActionFrame, 0},
    {"ChatPlaceAv", &TfrmACDConfig::busyChatActionFrame, 2},
    {"ChatDscAV", &TfrmACDConfig::busyChatActionFrame, 5},
    {"ChatForwToLog", &TfrmACDConfig::agentsChatLoggedOutActionFrame, 0},
    {"ChatPlaceLog", &TfrmACDConfig::agentsChatLoggedOutActionFrame, 2},
    {"ChatDscLog", &TfrmACDConfig::agentsChatLoggedOutActionFrame, 5},
    {"ChatForwToAnsw", &TfrmACDConfig::noAnswerChatActionFrame, 0},
    {"ChatDscAnsw", &TfrmACDConfig::noAnswerChatActionFrame, 5},
    {"ChatForwNextAnsw", &TfrmACDConfig::noAnswerChatActionFrame, 4},
    {"ChatForwToRNA", &TfrmACDConfig::groupRNAChatActionFrame, 0},
    {"ChatPlaceRNA", &TfrmACDConfig::groupRNAChatActionFrame, 2},
    {"ChatDscRNA", &TfrmACDConfig::groupRNAChatActionFrame, 5},
    {"ChatQueueForwTo", &TfrmACDConfig::queueChatTimeoutActionFrame, 0},
    {"ChatQueueDisc", &TfrmACDConfig::queueChatTimeoutActionFrame, 5},
    {"ChatAverForwTo", &TfrmACDConfig::avgTimeOverflowChatAction, 0},
    {"ChatAverDisc", &TfrmACDConfig::avgTimeOverflowChatAction, 5},
    {"ChatQueueLenForwTo", &TfrmACDConfig::queueLengthOverflowChatAction, 0},
    {"ChatQueueLenDisc", &TfrmACDConfig::queueLengthOverflowChatAction, 5}};

// Wraps the expression in a lambda without captures, which converts to the plain function pointer
// in TACDText. The parameter must be called f because the expressions in the table use that name.
#define VELM_ACD_TEXT(name, expr) {name, [](TfrmACDConfig* f) -> QWidget* { return expr; }}
// The text of an action is separate from its type: "ForwardToAll" picks the action in the frame
// and "EditForwToAll" fills that frame's edExt. Some controls have two names, such as
// "CallerLongerThan" and "EditCallerLonger" for edQueTimeout. Numbered names count from 1 and the
// arrays from 0, so "EditInterval3" is edInterval[2].
const TACDText kTexts[] = {
    VELM_ACD_TEXT("FaxDID", f->edFaxDID),
    VELM_ACD_TEXT("FaxGroup", f->cbFaxGroup),
    VELM_ACD_TEXT("CallDistribution", f->cbCallDistrib),
    VELM_ACD_TEXT("DropAgentAssignment", f->velmseDropAgent),
    VELM_ACD_TEXT("EditForwToAll", f->forwardAllCallsActionFrame->edExt),
    VELM_ACD_TEXT("EditForwToLogged", f->agentsLoggedOutActionFrame->edExt),
    VELM_ACD_TEXT("EditForwToAv", f->busyActionFrame->edExt),
    VELM_ACD_TEXT("EditForwToRNA", f->groupRNAActionFrame->edExt),
    VELM_ACD_TEXT("RingTimeOutAnsw", f->edRingTimeout),
    VELM_ACD_TEXT("EditForwToAnsw", f->noAnswerActionFrame->edExt),
    VELM_ACD_TEXT("CallerLongerThan", f->edQueTimeout),
    VELM_ACD_TEXT("EditForwQueue", f->queueTimeoutActionFrame->edExt),
    VELM_ACD_TEXT("EditAvarageTime", f->edAverageTime),
    VELM_ACD_TEXT("EditForwToQue", f->avgTimeOverflowAction->edExt),
    VELM_ACD_TEXT("EditQueCallers", f->edQueLength),
    VELM_ACD_TEXT("EditQueForwTo", f->queueLengthOverflowAction->edExt),
    VELM_ACD_TEXT("EditCallerLonger", f->edQueTimeout),
    VELM_ACD_TEXT("EditCallerForwTo", f->queueTimeoutActionFrame->edExt),
    VELM_ACD_TEXT("EditInterval1", f->edInterval[0]),
    VELM_ACD_TEXT("EditInterval2", f->edInterval[1]),
    VELM_ACD_TEXT("EditInterval3", f->edInterval[2]),
    VELM_ACD_TEXT("EditQuitForwardTo1", f->quitQueOpt[0]->actionFrame->edExt),
    VELM_ACD_TEXT("EditQuitForwardTo2", f->quitQueOpt[1]->actionFrame->edExt),
    VELM_ACD_TEXT("EditQuitForwardTo3", f->quitQueOpt[2]->actionFrame->edExt),
    VELM_ACD_TEXT("BeepSeconds", f->edRepeatInterval),
    VELM_ACD_TEXT("OutPartyNumber", f->edOutPartyNum),
    VELM_ACD_TEXT("ChatInactive", f->velmsedChatInactive),
    VELM_ACD_TEXT("ChatNotificationTimeout", f->edChatNotificationTimeout),
    VELM_ACD_TEXT("ChatQueTimeout", f->edChatQueTimeout),
    VELM_ACD_TEXT("AverageChatTime", f->edAverageChatTime),
    VELM_ACD_TEXT("QueChatLength", f->edQueChatLength),
    VELM_ACD_TEXT("ChatCustomPhraseEnter", f->edChatCustomPhraseEnter),
    VELM_ACD_TEXT("ChatCustomPhraseLeave", f->edChatCustomPhraseLeave)};
#undef VELM_ACD_TEXT

// TrueText and FalseText are a pair so that a caller can tell "False" from text that is neither.
// An empty string or "1" fails both, and the kSets commands then leave the box alone.
bool TrueText(const QString& s) { return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }
bool FalseText(const QString& s) { return s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0; }

// Drives the main call-group window. Commands are matched by name against direct tests and the
// tables above; the table calls take the grid from the command name and the column from P2,
// resolve both through Grid and Column, and work on the grid's current row.
class TUTCACDConfigWrapper : public TUTCFormWrapper {
public:
  explicit TUTCACDConfigWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmACDConfig>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCACDConfigWrapper(control); }

  // Clicks a prompt button with the wait for the prompt editor armed: the editor's activation
  // answers the request with its handle; -1 when the button is disabled or no editor opened.
  int OpenPromptEditor(QPushButton* button) {
    if (!button || !button->isEnabled()) return -1;
    // The waiter has to be armed before the click, because click() runs the button's handler
    // before it returns and the editor would already have come and gone. DropModalWaiter
    // afterwards keeps a leftover waiter from reacting to a prompt editor opened later for another
    // reason.
    if (!SetModalWaiter(QStringLiteral("TfrmEditMessage"), this)) return -1;
    button->click();
    DropModalWaiter(this);
    return -1;
  }

  // The tests run from top to bottom and the first matching name wins, so a name used twice would
  // hide the later one. Unlike the other wrappers here, an unknown name is answered with -1 and
  // does not go to the base class.
  int UTCCommand() override {
    if (!FForm) return -1;
    TfrmACDConfig* f = FForm;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) {
      // A value typed into a cell enables Apply once it is taken.
      f->CommitGridEditors();
      return SimpleButton(f->btApply);
    }
    if (c == QLatin1String("Close")) return SimpleButton(f->btCancel);
    if (c == QLatin1String("AddGroup")) {
      f->GroupGrid->setFocus();
      return SimpleAction(f->aAdd);
    }
    // As a command "GroupList" deletes the current group, exactly like "DeleteGroup". The same
    // word selects a row in UTCSet and names the grid in the table calls; the entry point decides
    // what it means.
    if (c == QLatin1String("GroupList") || c == QLatin1String("DeleteGroup")) {
      f->GroupGrid->setFocus();
      return SimpleAction(f->aDelete);
    }
    if (c == QLatin1String("AddMember")) {
      VelmGrid::TVedavoGrid* g = f->NonMembersGrid;
      // A selection the script has already made is kept. Only when nothing is selected is the
      // current row selected, so that positioning on a non-member is enough before "AddMember".
      // CurrentRowData() is tested first because there may be no current row.
      if (g->CurrentRowData() && g->CountSelected() == 0) g->SelectDataRow(g->DataRow(), true);
      return SimpleButton(f->btAddAgent);
    }
    if (c == QLatin1String("MemberList") || c == QLatin1String("DeleteMember")) {
      f->MembersGrid->setFocus();
      return SimpleButton(f->btRemoveAgent);
    }
    if (c == QLatin1String("AddNumAssociate")) {
      SimpleAction(f->aAddAssoc);
      VelmGrid::TVedavoGrid* g = f->pvgInboundNumbers;
      // Moves one row down and stops at the last one: with four rows, row 1 becomes 2 and row 3
      // stays 3. With a single row or none there is nowhere to move, so the grid is left alone.
      if (g->DataRowCount() > 1) g->SetSelectionAndCurrentCell(0, std::min(g->DataRow() + 1, g->DataRowCount() - 1));
      return 0;
    }
    if (c == QLatin1String("DeleteNumAssociate")) return SimpleAction(f->aDeleteAssoc);
    // The pages are listed as widgets and their position is asked of the tab control each time, so
    // reordering the tabs does not break the commands.
    const std::pair<const char*, QWidget*> tabs[] = {
        {"General", f->pgGeneral},           {"Members", f->pgACDMembers},        {"MemberSettings", f->pgMemberSettings},
        {"CallHandling", f->pgCallHandling}, {"QueueConfiguration", f->pgQueConfig}, {"CallRecording", f->pgVoiceRecord},
        {"NumAssociations", f->pgNumAssociations}, {"VelmGroup", f->pgVelmGroup}, {"WebChat", f->pgWebChat}};
    for (const auto& [name, page] : tabs)
      if (c == QLatin1String(name)) return ChangeTab(f->pcGroupDetails, f->pcGroupDetails->indexOf(page));
    // These pages belong to the inner tab control of the chat page. The commands switch only that
    // inner control, so a script sends "WebChat" first to bring the outer page to the front.
    const std::pair<const char*, QWidget*> chatTabs[] = {
        {"WebChatGeneral", f->pgWebChatGenaral}, {"WebChatCH", f->pgWebChatHandling}, {"WebChatQueue", f->pgWebChatQueConfig}};
    for (const auto& [name, page] : chatTabs)
      if (c == QLatin1String(name)) return ChangeTab(f->pcWebChat, f->pcWebChat->indexOf(page));
    for (const TACDToggle& t : kToggles)
      if (c == QLatin1String(t.Name)) {
        CheckBox(f->*t.Box);
        return 0;
      }
    for (const TACDSet& t : kSets)
      if (c == QLatin1String(t.Name)) {
        QCheckBox* box = f->*t.Box;
        // A disabled box or a P2 that is neither "True" nor "False" changes nothing, and the
        // answer is 0 all the same. setChecked emits toggled but not clicked, so only handlers
        // connected to the state change run.
        if (box->isEnabled() && (TrueText(P2()) || FalseText(P2()))) box->setChecked(TrueText(P2()));
        return 0;
      }
    for (const TACDAction& a : kActions)
      if (c == QLatin1String(a.Name)) {
        (f->*a.Frame)->UTC_SetAction(KDB_Acd::TCommonActionType(a.Action));
        return 0;
      }
    if (c == QLatin1String("GroupLocal")) return SelectRadioButton(f->rbGroupLocal);
    if (c == QLatin1String("GroupGlobal")) return SelectRadioButton(f->rbGroupGlobal);
    if (c == QLatin1String("PositionCheck") || c == QLatin1String("ExpectedCheck")) return -1;
    if (c == QLatin1String("CustomPhrase")) return OpenPromptEditor(f->btCustomPhrase1);
    if (c == QLatin1String("OnLeavePhrase")) return OpenPromptEditor(f->btCustomPhrase2);
    // Script names count from 1 and the arrays from 0: "EnableRepeate3" opens the editor of
    // btPhrase[2]. The whole name is compared, so a number outside 1 to 5 matches nothing and
    // falls through to the final -1.
    for (int i = 0; i < 5; ++i) {
      const QString n = QString::number(i + 1);
      if (c == QLatin1String("EnableRepeate") + n) return OpenPromptEditor(f->btPhrase[i]);
      if (c == QLatin1String("EnableCheck") + n) return CheckBox(f->cbEnable[i]), 0;
      if (c == QLatin1String("RepeateCheck") + n) return CheckBox(f->cbRepeat[i]), 0;
      // Both names address the same combo box and differ only in the item: "PositionInQueue2"
      // picks item 0 of edQueMsg[1] and "ExpectedWaitTime2" picks item 1. The order of the combo's
      // items must therefore stay fixed.
      if (c == QLatin1String("PositionInQueue") + n) return SelectComboItem(f->edQueMsg[i], 0);
      if (c == QLatin1String("ExpectedWaitTime") + n) return SelectComboItem(f->edQueMsg[i], 1);
    }
    for (int i = 0; i < 3; ++i) {
      const QString n = QString::number(i + 1);
      // The three quit options are panels of the same type, so each command is forwarded to the
      // panel with index i: "QuitForwToGr2" gives the action frame of panel 1 the action 1. The
      // forwarded calls return their own result here, whereas the kActions commands answer 0.
      TframeQueueQuit* q = f->GetQuitQueueControl(i);
      if (c == QLatin1String("QuitCallerPress") + n) return CheckBox(q->cbEnableOption), 0;
      if (c == QLatin1String("QuitKey") + n) return q->UTC_SetKey(P2());
      if (c == QLatin1String("QuitForwardTo") + n) return q->actionFrame->UTC_SetAction(KDB_Acd::TCommonActionType(0));
      if (c == QLatin1String("QuitForwToGr") + n) return q->actionFrame->UTC_SetAction(KDB_Acd::TCommonActionType(1));
    }
    return -1;  // the form commands ("DefaultButton", "CancelButton") are not offered
  }

  bool UTCSet() override {
    if (!FForm) return false;
    TfrmACDConfig* f = FForm;
    const QString c = CmdName();
    if (c == QLatin1String("Description")) {
      // Adds P2 as a new paragraph instead of replacing the text, so sending "A" and then "B"
      // leaves two lines.
      f->edDescription->appendPlainText(P2());
      return true;
    }
    if (c == QLatin1String("GroupList")) {
      f->GroupGrid->setFocus();
      f->SelectRow(TUTCGenericWrapper::ToInteger(P2()));
      return true;
    }
    if (c == QLatin1String("MemberList")) {
      f->MembersGrid->setFocus();
      f->MembersGrid->SetSelectionAndCurrentCell(callgroups::constAgColName, TUTCGenericWrapper::ToInteger(P2()));
      return true;
    }
    for (const TACDText& t : kTexts)
      if (c == QLatin1String(t.Name)) return SetText(t.Control(f), P2());
    return false;
  }

  QString UTCGet() override {
    if (!FForm) return QStringLiteral("Error!!!");
    const QString c = CmdName();
    if (c == QLatin1String("GroupListCount")) return QString::number(FForm->RowCount());
    if (c == QLatin1String("MemberListCount")) return QString::number(FForm->MemberCount());
    if (c == QLatin1String("CallRecordingCount")) return QString::number(FForm->RecordingRowCount());
    if (c == QLatin1String("ApplyStatus")) return FForm->btApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    // A grid's name is known but has no value of its own, so it answers with an empty string;
    // "Error!!!" is kept for names that mean nothing here or for a wrapper without its window.
    if (Grid(c)) return QString();
    return QStringLiteral("Error!!!");
  }

  bool UTCTableFind() override {
    if (!FForm) return false;
    TGridRef g = Grid(CmdName());
    const int col = Column(CmdName(), P2());
    if (!g || col < 0) return false;
    g.Widget()->setFocus();
    for (int r = 0; r < g.Rows(); ++r)
      if (g.Text(r, col) == P3()) {
        // Groups are selected through the window's SelectRow, the same path as "GroupList" in
        // UTCSet, while the other grids only need their current cell moved.
        if (g.Tree == FForm->GroupGrid) FForm->SelectRow(r);
        else g.MakeCurrent(r, col);
        return true;
      }
    return false;
  }

  QString UTCTableGet() override {
    if (!FForm) return QString();
    TGridRef g = Grid(CmdName());
    const int col = Column(CmdName(), P2());
    // The grid must be tested first, since Current() reads through the Tree pointer. Without a
    // current row the answer is an empty string, so a script positions with UTCTableFind
    // beforehand.
    if (!g || col < 0 || g.Current() < 0) return QString();
    return g.Text(g.Current(), col);
  }

  bool UTCTableSet() override {
    if (!FForm) return false;
    TGridRef ref = Grid(CmdName());
    const int col = Column(CmdName(), P2());
    const int row = ref ? ref.Current() : -1;
    if (!ref || col < 0 || row < 0) return false;
    // The column number is only a position in the wrapper's name list. Each grid has its own
    // setter in the window that takes the value, so no cell is written directly from here.
    if (ref.Tree == FForm->CallRecordingGrid) {
      FForm->SetRecordingCell(row, col, P3());
      return true;
    }
    if (ref.Tree == FForm->pvgInboundNumbers) {
      FForm->SetAssociationCell(row, col, P3());
      return true;
    }
    QString value = P3();
    if (ref.Tree == FForm->GroupGrid) {
      // Scripts may use the name "Advanced ACD"; it is translated to the longer type text before
      // the value reaches SetGroupCell.
      if (value == QLatin1String("Advanced ACD")) value = QStringLiteral("ICC (Integrated Contact Center)");
      // Translates a position in the "GroupList" names to the window's column tag: "Ext." is
      // position 3 and becomes constColExt. The array must keep the order of the names in
      // Column(), and the size test below guards the lookup if that list grows.
      static const int tags[] = {-1, TfrmACDConfig::constColType, TfrmACDConfig::constColName, TfrmACDConfig::constColExt,
                                 TfrmACDConfig::constColDID, TfrmACDConfig::constColChat};
      if (col < int(std::size(tags))) FForm->SetGroupCell(row, tags[col], value);
      return true;
    }
    if (ref.Tree == FForm->MembersGrid) {
      // Needs no translation table, because for the member lists the position of a name is itself
      // the column tag, as ByTag in Grid() says.
      FForm->SetMemberCell(row, col, value);
      return true;
    }
    return false;  // the non-member list has no editable cell
  }

private:
  // A grid of the window as the commands read it: columns in screen order, or by tag where the
  // grid hides some (the member lists).
  struct TGridRef {
    // A null Tree stands for an unknown grid name, which is what the operator bool reports. Grid()
    // fills the record with braces, so the order of Tree and ByTag matters.
    VelmGrid::TVedavoGrid* Tree = nullptr;
    bool ByTag = false;
    explicit operator bool() const { return Tree; }
    QWidget* Widget() const { return Tree; }
    int Rows() const { return Tree->DataRowCount(); }
    // DataRow() is used only when there is row data behind it; otherwise -1 tells the callers that
    // no row is current.
    int Current() const { return Tree->CurrentRowData() ? Tree->DataRow() : -1; }
    // The shown column of a command's column, -1 when hidden.
    int TreeColumn(int col) const {
      if (ByTag) {
        const VelmGrid::TVedavoGridColumn* c = Tree->Columns()->FindByTag(col);
        return c && c->Visible() ? c->VisibleIndex() : -1;
      }
      return col >= 0 && col < Tree->ColCount() ? col : -1;
    }
    // Its place in the column list (the cells are read by it).
    int ListColumn(int col) const {
      if (!ByTag) return TreeColumn(col);
      const VelmGrid::TVedavoGridColumn* c = Tree->Columns()->FindByTag(col);
      return c ? c->Index() : -1;
    }
    QString Text(int row, int col) const {
      const QVariant v = ListColumn(col) >= 0 ? Tree->Cells(ListColumn(col), row) : QVariant();
      // QVariant would give "true" and "false" in lower case, while scripts compare with "True"
      // and "False". A column that cannot be resolved yields an invalid QVariant and so an empty
      // string.
      if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      return v.toString();
    }
    void MakeCurrent(int row, int col) const {
      if (TreeColumn(col) >= 0) Tree->SetSelectionAndCurrentCell(TreeColumn(col), row);
    }
  };
  // Only the two member lists are addressed by tag; the other grids use their columns in screen
  // order.
  TGridRef Grid(const QString& name) const {
    if (name == QLatin1String("GroupList")) return {FForm->GroupGrid};
    if (name == QLatin1String("MemberList")) return {FForm->MembersGrid, true};
    if (name == QLatin1String("NotMemberList")) return {FForm->NonMembersGrid, true};
    if (name == QLatin1String("NumAssociateList")) return {FForm->pvgInboundNumbers};
    if (name == QLatin1String("CallRecordingList")) return {FForm->CallRecordingGrid};
    return {};
  }
  // The grid's column of a column name of the wrapper's tables.
  static int Column(const QString& grid, const QString& name) {
    QStringList names;
    if (grid == QLatin1String("GroupList"))
      names = {QStringLiteral(" "), QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Ext."), QStringLiteral("DID"),
               QStringLiteral("Chat")};
    else if (grid == QLatin1String("MemberList"))
      names = {QStringLiteral("Number"), QStringLiteral("Name"), QStringLiteral("Priority"), QStringLiteral("Mailbox"),
               QStringLiteral("Supervisor"), QStringLiteral("Calls"), QStringLiteral("Chats")};
    else if (grid == QLatin1String("NotMemberList"))
      names = {QStringLiteral("Number"), QStringLiteral("Name")};
    else if (grid == QLatin1String("CallRecordingList"))
      names = {QStringLiteral("Agent"), QStringLiteral("RecordingOnDemand"), QStringLiteral("AutoRecordings")};
    else if (grid == QLatin1String("NumAssociateList"))
      names = {QStringLiteral("Number"), QStringLiteral("Extension"), QStringLiteral("Description")};
    return int(names.indexOf(name));
  }
  TfrmACDConfig* FForm;
};

}  // namespace cgwrappers

// Stands outside the cgwrappers namespace so that CallGroupsForms.cpp can call it at start-up,
// after RegisterCallGroupsWrappers.
void RegisterACDConfigWrapper() {
  RegisterFormWrapper(&TfrmACDConfig::staticMetaObject, &cgwrappers::TUTCACDConfigWrapper::Create);
}
