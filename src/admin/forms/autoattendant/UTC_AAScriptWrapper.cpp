// UI-test wrappers of the project manager and the project-name dialog.
#include "core/ServerRecords.h"

#include "AAActionFrames.h"
#include "frmAAEditU.h"
#include "frmAASaveProject.h"
#include "frmProjectMgrU.h"

#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>

#include <stdexcept>

namespace {

// Drives the project manager. A project is picked by name with UTCSet or by row number with
// UTCTableSet, and the commands then run the window's own actions. UTCGet reports the number of
// projects listed.
class TUTCAAScriptWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptWrapper(control); }

  int UTCCommand() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) {
      f->close();
      return 0;
    }
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDelete);
    if (c == QLatin1String("Edit")) return WindowAction(f->aEdit, QStringLiteral("TfrmAAEdit"));
    if (c == QLatin1String("OpenProject")) {
      // Opens the project by the name in P2, without going through the list's selection. The pause
      // blocks this thread, so no event is handled during it, and the editor window is looked up
      // only afterwards.
      f->UTC_OpenProject(P2());
      QThread::msleep(100);
      return FindWindowByClassName(QStringLiteral("TfrmAAEdit"));
    }
    if (c == QLatin1String("NewProject")) return ModalAction(f->aNew, QStringLiteral("TfrmProjectName"));
    if (c == QLatin1String("GetScriptEditor")) return FindWindowByClassName(QStringLiteral("TfrmAAEdit"));
    if (c == QLatin1String("GetProgressDialog")) return FindWindowByClassName(QStringLiteral("TfrmFileUploader"));
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return false;
    f->lbRemoteList->setFocus();
    for (int i = 0; i < f->lbRemoteList->count(); ++i)
      if (f->lbRemoteList->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
        // Changing the row in code raises no click, so the click handler is run by hand. The first
        // entry equal to P2 without regard to case wins; when none matches, the earlier row stays
        // current and the result is false.
        f->lbRemoteList->setCurrentRow(i);
        f->lbRemoteListClick();
        return true;
      }
    return false;
  }
  QString UTCGet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    // An empty list gives "0" while a missing form gives an empty string, so a script can tell the
    // two apart.
    return f ? QString::number(f->lbRemoteList->count()) : QString();
  }
  bool UTCTableFind() override { return false; }
  // Chooses a project by its row number, counted from 0. A text that is not a whole number leaves
  // by an exception rather than by false, and the click handler that UTCSet runs is not run here.
  bool UTCTableSet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return false;
    bool ok = false;
    const int i = P2().toInt(&ok);
    if (!ok) throw std::invalid_argument("not a number");
    f->lbRemoteList->setCurrentRow(i);
    return true;
  }
};

// Drives the project name dialog, which has a single field, so UTCSet ignores the command name and
// puts P2 into that field whatever the command is called.
class TUTCAAScriptNameWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptNameWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmProjectName*>(FForm.data());
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btOk);
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmProjectName*>(FForm.data());
    return f && SetText(f->edProjectName, P2());
  }
};

// Drives the dialog that saves a script. The two targets have separate fields, and "Save" then
// runs the dialog's own handler, which reads them.
class TUTCAASaveScriptAsWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAASaveScriptAsWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmAASaveProject*>(FForm.data());
    if (!f || CmdName() != QLatin1String("Save")) return -1;
    f->btSave->setFocus();
    f->btSaveClick();
    return 0;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmAASaveProject*>(FForm.data());
    if (!f) return false;
    if (CmdName() == QLatin1String("SaveOnVelm")) return SetText(f->edSaveAs, P2());
    if (CmdName() == QLatin1String("SaveLocally")) return SetText(f->edSaveLocal, P2());
    return false;
  }
};

// Drives the upload progress window. The command is called "OK", but the button it presses is
// btCancel.
class TUTCAAScpProgressWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScpProgressWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmFileUploader*>(FForm.data());
    return f && CmdName() == QLatin1String("OK") ? SimpleButton(f->btCancel) : -1;
  }
};

// Drives the script editor. The grid methods work on the grid's current row, so a script selects a
// dialog with "SelectBox", finds a row with UTCTableFind and only then sets cells or edits the
// action.
class TUTCAAScriptEditWrapper : public TUTCFormWrapper {
  // The action grid's column table.
  static int columnOf(const QString& name) {
    // Gives the position among all the grid's columns, hidden ones included. The callers turn the
    // -1 of an unknown name into a result of false.
    return name == QLatin1String("Input") ? 0 : name == QLatin1String("Action") ? 1 : -1;
  }

public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptEditWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    // "Save" opens the Save As dialog, while "SaveUploadScript" below triggers the command that
    // compiles and uploads the project. The two names are easy to mix up.
    if (c == QLatin1String("Save")) return ModalAction(f->actFileSaveAs, QStringLiteral("TfrmAASaveProject"));
    if (c == QLatin1String("Close")) {
      f->close();
      return 0;
    }
    if (c == QLatin1String("Insert")) return SimpleAction(f->aInsertAction);
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDeleteAction);
    if (c == QLatin1String("Edit")) return ModalAction(f->aEditAction, QStringLiteral("TfrmActionEd"));
    if (c == QLatin1String("NoInput")) return SelectRadioButton(f->rbEmptyInput);
    if (c == QLatin1String("UserInput")) return SelectRadioButton(f->rbUserInput);
    if (c == QLatin1String("SaveUploadScript")) return SimpleAction(f->actFileSave);
    if (c == QLatin1String("SelectBox")) {
      SelectNodeByPath(f->TreeView, QLatin1Char('\\'), QLatin1Char('"'), P2());
      return 0;
    }
    return -1;
  }
  // "SelectColumn": the cell of column p2 in the current row becomes the current cell.
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    if (!f || CmdName() != QLatin1String("SelectColumn")) return false;
    const int col = columnOf(P2());
    if (col < 0) return false;
    VelmGrid::TVedavoGrid* grid = f->ActionsGrid;
    // The column is found by its place among all columns, but the grid is addressed by the place
    // among the visible ones, hence VisibleIndex below. With a hidden column or no current row the
    // cell stays where it is, and the result is still true.
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(col);
    if (c && c->Visible() && grid->DataRowCount() > 0 && grid->DataRow() >= 0)
      grid->SetSelectionAndCurrentCell(c->VisibleIndex(), grid->DataRow());
    return true;
  }
  // p3 into column p2 ("0", "1" or the column's name) of the current row; the input column of a
  // dialog with input goes through its editor.
  bool UTCTableSet() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    // An empty P3 is refused, so a cell cannot be emptied through this method.
    if (!f || P3().isEmpty()) return false;
    const int col = P2() == QLatin1String("0") ? 0 : P2() == QLatin1String("1") ? 1 : columnOf(P2());
    if (col < 0) return false;
    VelmGrid::TVedavoGrid* grid = f->ActionsGrid;
    const int row = grid->DataRow();
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(col);
    // The cell is made current without opening its editor, which is what the last argument asks
    // for. The row was read before this move, and the text is written to that same row.
    if (c && c->Visible() && row >= 0 && row < grid->DataRowCount()) grid->GoToDataCellAt(c->VisibleIndex(), row, false);
    grid->CancelEdit();
    if (col == 0 && (f->rbUserInput->isChecked() || f->rbVarInput->isChecked()))
      PvGridSetCustomText(grid, col, row, P3());
    else
      PvGridSetText(grid, col, row, P3());
    grid->viewport()->update();
    return true;
  }
  // The action grid: p2 the column ("Input" or "Action"), p3 the text.
  bool UTCTableFind() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    if (!f) return false;
    return DoPvTableFind(f->ActionsGrid, {QStringLiteral("Input"), QStringLiteral("Action")});
  }
};

// Drives the action editor. The command names come in tables whose order is the order of the tabs,
// list items or radio buttons they stand for, so a name's position is used directly as the index.
class TUTCAAEditActionWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAEditActionWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(f->btOk);
    if (c == QLatin1String("Close")) return SimpleButton(f->btCancel);
    if (c == QLatin1String("ExtentionOfPhone")) return SelectRadioButton(f->FrameTransfer->rbNumber);
    // Same order as the pages TFrameMultiPrompt creates: "OnWrongInput" is at position 2 and opens
    // page 2.
    static const char* const kTabs[] = {"Greeting", "OnTransfer", "OnWrongInput", "OnFailureTransfer"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(kTabs[i])) return ChangeTab(f->FrameMultiPrompt->PagePrompts, i);
    // The position is the item of cbBeforeTransferring, so "DoNotPlay" chooses item 3.
    static const char* const kBefore[] = {"PlayUserGreeting", "AnnounceUserName", "AnnounceUserExt", "DoNotPlay"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(kBefore[i])) return SelectComboItem(f->FrameTransfer->cbBeforeTransferring, i);
    static const char* const kLookup[] = {"ByLastName", "ByFirstName", "AskCaller"};
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(kLookup[i])) return SelectRadioButton(f->FrameDialByName->rbLookup[i]);
    // The last name differs from "DoNotPlay" because that one is already taken by the transfer
    // table above, which is searched first. It sets rbBefore[3].
    static const char* const kAnnounce[] = {"PersonalGreeting", "UsersName", "UsersExtension", "DoNotPlayByName"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(kAnnounce[i])) return SelectRadioButton(f->FrameDialByName->rbBefore[i]);
    if (c == QLatin1String("Unlimited")) return SelectRadioButton(f->FrameDialByName->rbUnlimited);
    if (c == QLatin1String("Exactly")) return SelectRadioButton(f->FrameDialByName->rbExactly);
    if (c == QLatin1String("SpeakTheNames")) return DoCheckBox(f->FrameDialByName->chSpeakNames, P2());
    // Which frame takes the prompt commands depends on the action type shown at this moment, so it
    // is looked up anew for each command. Without a frame the prompt commands answer -1.
    TFramePromptEd* prompts = currentPromptFrame(*f);
    if (c == QLatin1String("AddPrompt")) return prompts ? ModalAction(prompts->aAdd, QStringLiteral("TfrmEditMessage")) : -1;
    if (c == QLatin1String("EditPrompt")) return prompts ? ModalAction(prompts->aEdit, QStringLiteral("TfrmEditMessage")) : -1;
    if (c == QLatin1String("AllowInput")) return prompts ? DoCheckBox(prompts->chInterPrompt, P2()) : -1;
    return -1;
  }
  // The web request's parameter grid: p2 a column's caption, p3 the text.
  bool UTCTableFind() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    VelmGrid::TVedavoGrid* grid = f ? f->FrameWebRequest->pvgRequest : nullptr;
    const int col = PvGridGetColIndex(grid, P2());
    return col >= 0 && PvGridFindRow(grid, col, P3()) >= 0;
  }
  // Writes P3 into the current row of the request grid, in the column captioned P2. The grid is
  // used only after col has passed the test, so for a null grid PvGridGetColIndex has to answer
  // with a negative number.
  bool UTCTableSet() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    VelmGrid::TVedavoGrid* grid = f ? f->FrameWebRequest->pvgRequest : nullptr;
    const int col = PvGridGetColIndex(grid, P2());
    if (col < 0 || grid->DataRowCount() == 0 || grid->DataRow() < 0) return false;
    grid->CancelEdit();
    PvGridSetText(grid, col, grid->DataRow(), P3());
    return true;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    if (!f) return false;
    if (CmdName() == QLatin1String("ActionList")) {
      f->lbActions->setFocus();
      for (int i = 0; i < f->lbActions->count(); ++i)
        if (f->lbActions->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
          f->lbActions->setCurrentRow(i);
          // Changing the row already runs this handler through the list's signal, but no signal
          // comes when the row was current before. The direct call covers that case, and running
          // it twice gives the same result.
          f->DoUpdateActionList();
          return true;
        }
      return false;
    }
    const QString n = CmdName();
    if (n == QLatin1String("Extension")) return SetText(f->edNumber, P2());
    if (n == QLatin1String("OnFailure")) return SetText(f->FrameTransfer->FrameFailAction->cmAction, P2());
    if (n == QLatin1String("OnFailToTransf")) return SetText(f->FrameDialByName->FrameTransferFail->cmAction, P2());
    if (n == QLatin1String("ExactTimes")) return SetText(f->FrameDialByName->edAttempts, P2());
    if (n == QLatin1String("ThenGoTo")) return SetText(f->FrameDialByName->FrameNFAction->cmAction, P2());
    if (n == QLatin1String("URL")) return SetText(f->FrameWebRequest->edWebReqURL, P2());
    if (n == QLatin1String("AfterExeGoTo")) return SetText(f->FrameWebRequest->cbSelectDialog, P2());
    if (n == QLatin1String("OnFailureGoTo")) return SetText(f->FrameWebRequest->cbOnFailure, P2());
    return false;
  }

private:
  // The prompt frame shown: the single one, or the page of the four.
  static TFramePromptEd* currentPromptFrame(TfrmActionEd& f) {
    // The action editor shows either the tabs or the single list, so the visibility of the tabs
    // tells which one is in use. isVisible is also false while the dialog itself is hidden, and
    // the single frame is then the answer.
    if (f.FrameMultiPrompt && f.FrameMultiPrompt->isVisible()) {
      const int page = f.FrameMultiPrompt->PagePrompts->currentIndex();
      // currentIndex is -1 when there is no page, so the range is tested before the array is read.
      return page >= 0 && page < 4 ? f.FrameMultiPrompt->FramePromptEd[page] : nullptr;
    }
    return f.FramePrompts;
  }
};

}  // namespace

// Ties each form class to its wrapper factory. RegisterAutoAttendantWrappers calls this, so it
// needs no call of its own.
void RegisterAutoAttendantScriptWrappers() {
  RegisterFormWrapper(&TfrmAAEdit::staticMetaObject, &TUTCAAScriptEditWrapper::Create);
  RegisterFormWrapper(&TfrmActionEd::staticMetaObject, &TUTCAAEditActionWrapper::Create);
  RegisterFormWrapper(&TfrmFileUploader::staticMetaObject, &TUTCAAScpProgressWrapper::Create);
  RegisterFormWrapper(&TfrmAASaveProject::staticMetaObject, &TUTCAASaveScriptAsWrapper::Create);
  RegisterFormWrapper(&TfrmProjectMgr::staticMetaObject, &TUTCAAScriptWrapper::Create);
  RegisterFormWrapper(&TfrmProjectName::staticMetaObject, &TUTCAAScriptNameWrapper::Create);
}
