// The area's windows, registered with the window registry by class name at start-up, with their
// UI-test wrappers.
#include "CDRLoginForm.h"
#include "ClockSourceForm.h"
#include "ExchangeForms.h"
#include "FaxCoverPages.h"
#include "MusicOnHoldForm.h"
#include "ODCampaignViewer.h"
#include "ODDialerForm.h"
#include "ImportMapping.h"
#include "MailConnectorClient.h"
#include "SpeedDialForm.h"
#include "SpeedDialImport.h"
#include "SystemServicesForm.h"

#include <QAction>
#include <QPushButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QFileInfo>
#include <QTreeWidget>

#include "grid/DialogPanel.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"

#include "core/WindowRegistry.h"
#include "utc/UTCWrapper.h"

namespace featureswrappers {

// Answers a UI test's requests on the speed-dial window. The name from CmdName() picks the control
// to press; UTCTableFind() takes the column caption from P2() and the wanted text from P3(). The
// code here answers -1 for a null form, an unknown name, a disabled action or a button in the
// wrong state, and 0 once an action has been triggered. Names are compared exactly, so "apply" is
// not "Apply".
class TUTCSpeedDialWrapper : public TUTCFormWrapper {
public:
  // The cast result may be null, so the overrides test FForm before they touch a control.
  explicit TUTCSpeedDialWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmSpeedDial>(control)) {}
  // A static function with a plain signature, so that its address can be handed to
  // RegisterFormWrapper() at the end of the file. The new wrapper passes to the caller; nothing
  // here deletes it.
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSpeedDialWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    // One button: "&Cancel" while changed, else "&Close".
    if (c == QLatin1String("Cancel"))
      return FForm->DialogPanel->DataChanged() ? SimpleButton(FForm->DialogPanel->btClose()) : -1;
    // The counterpart of "Cancel": both names reach the same btClose(), and DataChanged() decides
    // which of them is valid. With unsaved changes "Close" gives -1 and "Cancel" presses; without
    // changes it is the other way round. A test therefore cannot discard edits while believing it
    // merely closes the window.
    if (c == QLatin1String("Close"))
      return FForm->DialogPanel->DataChanged() ? -1 : SimpleButton(FForm->DialogPanel->btClose());
    // The click brings up another window, so the class name of that window goes along with the
    // button. It is the class that TUTCSpeedDialImportWrapper serves, and as plain text it has to
    // be changed by hand if the class is renamed.
    if (c == QLatin1String("Import")) return ModalButton(FForm->btImport, QStringLiteral("TfrmSpeedDialImport"));
    if (c == QLatin1String("Up")) return SimpleButton(FForm->btUp);
    if (c == QLatin1String("Down")) return SimpleButton(FForm->btDown);
    // The comma expression triggers the action and then yields 0. Without the isEnabled() test a
    // disabled action would also be reported as done.
    if (c == QLatin1String("Add")) return FForm->aAdd->isEnabled() ? (FForm->aAdd->trigger(), 0) : -1;
    if (c == QLatin1String("Delete")) return FForm->aDelete->isEnabled() ? (FForm->aDelete->trigger(), 0) : -1;
    return -1;
  }
  // Finds the row whose cell in the named column ("No", "Name", "Phone", "SIP Address") holds the text.
  bool UTCTableFind() override {
    if (!FForm) return false;
    VelmGrid::TVelmStringGrid* g = FForm->sgSpeedDial;
    const VelmGrid::TKGridColumnList& cols = g->VisibleColumns();
    int col = -1;
    // The index counts within VisibleColumns() and is used as it stands for Cells() and SetCol().
    // The loop has no break, so of two columns with the same caption the last one is taken; an
    // unknown caption leaves -1.
    for (int c = 0; c < cols.Count(); ++c)
      if (cols[c]->Caption() == P2()) col = c;
    if (col < 0 || g->Empty()) return false;
    // The first row with exactly this text wins. The selection and the current column change on a
    // match alone, so a failed search leaves the grid as it was.
    for (int r = 0; r < g->RowCount(); ++r)
      if (g->Cells(col, r) == P3()) {
        FForm->SelectRows({r});
        g->SetCol(col);
        return true;
      }
    return false;
  }

private:
  // Set once in the constructor and possibly null. The wrapper does not own the window and has no
  // destructor that would delete it.
  TfrmSpeedDial* FForm;
};

// Works as the speed-dial wrapper does, but "Cancel" and "Close" are plain synonyms here: both
// press btnCancel without asking whether anything has changed.
class TUTCSystemServicesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSystemServicesWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmSystemServices>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSystemServicesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(FForm->btnCancel);
    // The two arrays are paired by index: "Delete" is names[2] and so triggers actions[2], which
    // is aRemove. A new action needs an entry at the same place in both arrays and a higher loop
    // limit.
    QAction* const actions[] = {FForm->aAdd, FForm->aRename, FForm->aRemove};
    const char* const names[] = {"Add", "Rename", "Delete"};
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(names[i])) return actions[i]->isEnabled() ? (actions[i]->trigger(), 0) : -1;
    return -1;
  }
  // Finds the account by its name ("Account Name" column).
  bool UTCTableFind() override {
    // The caption is compared with a fixed text and not looked up in the grid, because the search
    // below reads column 0 directly. If the account name moves to another column, that index has
    // to follow.
    if (!FForm || P2() != QLatin1String("Account Name")) return false;
    VelmGrid::TVedavoGrid* g = FForm->pvgLogins;
    // Stops at the first account whose text equals P3() and makes its row the current one. When
    // nothing matches, the current row stays where it was.
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (g->Cells(0, r).toString() == P3()) {
        g->SetDataRow(r);
        return true;
      }
    return false;
  }

private:
  TfrmSystemServices* FForm;
};

// The import dialog: "FileName", "EraseAll" and the formula of a field by its name are set;
// "Import" and "Cancel" press.
class TUTCSpeedDialImportWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSpeedDialImportWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmSpeedDialImport>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSpeedDialImportWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Import")) return SimpleButton(FForm->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btCancel);
    return -1;
  }
  // The fixed names are tried first, and whatever is left over is taken for a field name in the
  // mapping table. A fixed name therefore hides a field that is called the same.
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    if (c == QLatin1String("FileName")) return SetText(FForm->edFileName, P2());
    // "1" and "true" in upper or lower case tick the box; other text, such as "yes" or an empty
    // value, clears it. CheckBox() reports success as 0, which the comparison turns into the bool
    // this method returns.
    if (c == QLatin1String("EraseAll")) return CheckBox(FForm->chbEraseAll, P2() == QLatin1String("1") || P2().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) == 0;
    QTableWidget* map = FForm->MappingFrame->sgMap;
    // Column 0 holds the field name and column 1 its formula. QTableWidget::item() returns null
    // for a cell that was never given an item, so both cells are checked; a row without a formula
    // item is passed over.
    for (int r = 0; r < map->rowCount(); ++r)
      if (map->item(r, 0) && map->item(r, 0)->text() == c && map->item(r, 1)) {
        map->item(r, 1)->setText(P2());
        return true;
      }
    return false;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    // The count goes out as decimal text, so a test can ask repeatedly while an import runs. Other
    // names give an empty string.
    if (CmdName() == QLatin1String("Progress")) return QString::number(FForm->ImportedRecordsCount());
    return QString();
  }

private:
  TfrmSpeedDialImport* FForm;
};

// The clock-source grid: "Apply", "Cancel", "Close"; cells by the column caption and the ID
// shown in the tree column ("PCM 1", "BRI 3").
class TUTCClockSourceWrapper : public TUTCFormWrapper {
public:
  explicit TUTCClockSourceWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmClockSource>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCClockSourceWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    // The panel's second button reads "&Cancel" while the copies differ, "&Close" otherwise.
    if (c == QLatin1String("Apply")) return ApplyDialogPanel(FForm->dpBottom);
    if (c == QLatin1String("Cancel")) return FForm->dpBottom->DataChanged() ? SimpleButton(FForm->dpBottom->btClose()) : -1;
    if (c == QLatin1String("Close")) return CloseDialogPanel(FForm->dpBottom);
    return -1;
  }
  // p2: "<kind> <id>|<column>", p3: the value.
  bool UTCTableSet() override {
    // Locate() fills both indexes and is the sole source for them; they are used after it has
    // answered true.
    int col = -1, row = -1;
    if (!Locate(col, row)) return false;
    VelmGrid::TVedavoGrid* g = FForm->pvgClock;
    // The grid's mediator is asked for the editor of this cell, identified by the column's tag and
    // the row's data. etNone means the cell has no editor, and the write is refused, so a test
    // cannot change what a user could not edit.
    VelmGrid::TEditType type = VelmGrid::TEditType::etDefaultEdit;
    g->Mediator()->SetCellEditType(g, g->Columns()->AllItems(col)->Tag(), g->GetRowData(row), type);
    if (type == VelmGrid::TEditType::etNone) return false;
    PvGridSetText(g, col, row, P3());
    return true;
  }
  QString UTCTableGet() override {
    int col = -1, row = -1;
    // An address that cannot be found and a cell that is empty both come back as an empty string.
    return Locate(col, row) ? PvGridGetText(FForm->pvgClock, col, row) : QString();
  }

private:
  // Turns P2() into grid indexes. IDs repeat under the two kinds, so the rows are walked from the
  // top and the last heading seen is remembered. With the rows PCM, 1, 2, BRI, 1, the address "BRI
  // 1" passes row 1, because inKind is still false, switches inKind on at row 3 and answers row 4.
  // On false, col may already have been written, so callers must ignore both values.
  bool Locate(int& col, int& row) {
    if (!FForm) return false;
    const QStringList parts = P2().split(QLatin1Char('|'));
    const QStringList kindAndId = parts.value(0).split(QLatin1Char(' '));
    // The sizes are checked before parts[1] and kindAndId[1] are read. The split keeps empty
    // parts, so "PCM  1" with two spaces gives three pieces and is refused, as is an address with
    // a second "|".
    if (parts.size() != 2 || kindAndId.size() != 2) return false;
    VelmGrid::TVedavoGrid* g = FForm->pvgClock;
    col = PvGridGetColIndex(g, parts[1]);
    if (col < 0) return false;
    bool inKind = false;
    for (int r = 0; r < g->DataRowCount(); ++r) {
      const QString id = PvGridGetText(g, 0, r);
      if (id == QLatin1String("BRI") || id == QLatin1String("PCM")) {
        // A heading also ends the previous group: when the other kind starts, inKind drops back to
        // false and its IDs no longer match.
        inKind = id == kindAndId[0];
      } else if (inKind && id == kindAndId[1]) {
        row = r;
        return true;
      }
    }
    return false;
  }
  TfrmClockSource* FForm;
};

// The campaign viewer: "Pause", "Resume", "Destroy", "Close"; rows found by "Instance ID".
class TUTCCampaignViewerWrapper : public TUTCFormWrapper {
public:
  explicit TUTCCampaignViewerWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmOutbCampaignViewer>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCCampaignViewerWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    QAction* const actions[] = {FForm->aPause, FForm->aResume, FForm->aDestroy};
    const char* const names[] = {"Pause", "Resume", "Destroy"};
    // The index ties a name to its action, so both arrays must keep the same order; "Destroy" is
    // index 2 and triggers aDestroy.
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(names[i])) return actions[i]->isEnabled() ? (actions[i]->trigger(), 0) : -1;
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnClose);
    return -1;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = PvGridGetColIndex(FForm->pvgCampaigns, P2());
    if (col < 0) return false;
    const int row = PvGridFindRow(FForm->pvgCampaigns, col, P3());
    if (row < 0) return false;
    // UTCCommand() goes by isEnabled() of the three actions. The form is brought up to date after
    // the row search, so that a "Pause" or "Resume" that follows is judged by the present state.
    FForm->EnDisableControls();
    return true;
  }
  // Reads from the grid's current data row, not from a row given by the caller, so a test finds
  // the row first. An unknown column or a negative DataRow() gives an empty string.
  QString UTCTableGet() override {
    if (!FForm) return QString();
    const int col = PvGridGetColIndex(FForm->pvgCampaigns, P2());
    const int row = FForm->pvgCampaigns->DataRow();
    return col < 0 || row < 0 ? QString() : PvGridGetText(FForm->pvgCampaigns, col, row);
  }

private:
  TfrmOutbCampaignViewer* FForm;
};

// The outbound dialer: "AddCampaign", "CopyCampaign", "DeleteCampaign", "AddManager",
// "RemoveManager", "Apply", "Close"; campaign rows found by "Name", "Type" or "Caller ID".
class TUTCOutboundDialerWrapper : public TUTCFormWrapper {
public:
  explicit TUTCOutboundDialerWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmOutboundDialer>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCOutboundDialerWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    QAction* const actions[] = {FForm->aAddCampaign, FForm->aCopyCampaign, FForm->aDeleteCampaign};
    const char* const names[] = {"AddCampaign", "CopyCampaign", "DeleteCampaign"};
    // Campaign commands go through actions, which this loop checks for being enabled. The manager
    // commands, "Apply" and "Close" below are buttons and leave the answer to SimpleButton().
    for (int i = 0; i < 3; ++i)
      if (c == QLatin1String(names[i])) return actions[i]->isEnabled() ? (actions[i]->trigger(), 0) : -1;
    if (c == QLatin1String("AddManager")) return SimpleButton(FForm->btnAddManager);
    if (c == QLatin1String("RemoveManager")) return SimpleButton(FForm->btnRemoveManager);
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnClose);
    return -1;
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = PvGridGetColIndex(FForm->pvgCampaigns, P2());
    // The column is tested first, and && keeps a negative index from reaching PvGridFindRow().
    return col >= 0 && PvGridFindRow(FForm->pvgCampaigns, col, P3()) >= 0;
  }

private:
  TfrmOutboundDialer* FForm;
};

// Music on hold: "AddFiles" sets the chosen files ("|" between paths), "NewPlaylist" a new
// playlist's name, "SelectPlaylist" the playlist node; "Assign", "Unassign", "Apply", "Cancel"
// and "Close" press; rows of the storage are found by "File name".
class TUTCMusicOnHoldWrapper : public TUTCFormWrapper {
public:
  explicit TUTCMusicOnHoldWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TMusicOnHoldForm>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCMusicOnHoldWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Assign")) return SimpleButton(FForm->btnAssign);
    if (c == QLatin1String("Unassign")) return SimpleButton(FForm->btnUnassign);
    // "Apply" answers 0 also when there is nothing to apply; "Close" closes the window itself.
    if (c == QLatin1String("Apply")) {
      if (FForm->btnApply->isEnabled()) {
        // click() does not move the keyboard focus by itself. Moving it first takes it away from
        // an editor that still has it, so that its focus-out handling runs before the changes are
        // applied.
        FForm->btnApply->setFocus();
        FForm->btnApply->click();
      }
      return 0;
    }
    if (c == QLatin1String("Close")) {
      // QWidget::close() sends a close event, which a form can refuse. The answer is 0 in either
      // case, so it does not prove that the window has gone.
      FForm->close();
      return 0;
    }
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btnCloseCancel);
    // The audio window's commands: "Add" uploads the local file p2 at once (nothing for a path that
    // does not exist; the window asks before it overrides a stored file), "Delete" deletes the
    // selected files, "AudioInput" and "UploadedWaveFiles" choose the music source.
    if (c == QLatin1String("Add")) {
      if (!QFileInfo(P2()).isFile()) return 0;
      FForm->AddFiles({P2()});
      // Save() is skipped when AddFiles() left the storage unchanged. The reload comes last and in
      // both cases, so the lists are rebuilt after the upload and not before it.
      if (FForm->Storage().SomethingChanged()) FForm->Storage().Save();
      FForm->ReloadData();
      return 0;
    }
    if (c == QLatin1String("Delete")) return SimpleButton(FForm->btnDeleteFiles);
    if (c == QLatin1String("AudioInput") || c == QLatin1String("UploadedWaveFiles")) {
      QTreeWidgetItem* node = c == QLatin1String("AudioInput") ? FForm->AudioJackNode() : FForm->SystemFilesNode();
      // ClickRadio() is called directly and no widget's enabled state stands in between, so the
      // edit rights have to be checked here. A missing node is refused the same way with -1.
      if (!node || !FForm->HasEditRights()) return -1;
      FForm->ClickRadio(node);
      return 0;
    }
    return -1;
  }
  // The three known names are handled first. Everything else falls through to the file selection
  // at the end, so a misspelt name is not rejected as such: it looks for a stored file called P2()
  // and answers false if there is none.
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    if (c == QLatin1String("AddFiles")) {
      // Empty parts are dropped, so "a.wav||b.wav" gives two paths. An empty P2() gives an empty
      // list and still answers true.
      FForm->AddFiles(P2().split(QLatin1Char('|'), Qt::SkipEmptyParts));
      return true;
    }
    if (c == QLatin1String("NewPlaylist")) return FForm->NewPlaylist(P2()) != nullptr;
    if (c == QLatin1String("SelectPlaylist")) {
      // Compares the text of top-level nodes alone; child nodes are not searched. The old
      // selection is cleared on a match, so that exactly the named playlist ends up selected by
      // this step.
      for (int i = 0; i < FForm->tvPlayLists->topLevelItemCount(); ++i)
        if (FForm->tvPlayLists->topLevelItem(i)->text(0) == P2()) {
          FForm->tvPlayLists->clearSelection();
          FForm->tvPlayLists->topLevelItem(i)->setSelected(true);
          return true;
        }
      return false;
    }
    // The audio window's set: any other name selects the stored file named p2.
    FForm->lvMusicStorage->setFocus();
    for (int i = 0; i < FForm->lvMusicStorage->topLevelItemCount(); ++i)
      if (FForm->lvMusicStorage->topLevelItem(i)->text(0) == P2()) {
        FForm->lvMusicStorage->clearSelection();
        FForm->lvMusicStorage->topLevelItem(i)->setSelected(true);
        // Qt keeps the current item apart from the selected ones. Both are set so that code which
        // asks for the current item sees the same file as code which reads the selection.
        FForm->lvMusicStorage->setCurrentItem(FForm->lvMusicStorage->topLevelItem(i));
        return true;
      }
    return false;
  }
  // Unlike the selection in UTCSet(), this does not clear what was selected before. Where the list
  // allows several selected rows, finding "a.wav" and then "b.wav" leaves both selected for a
  // following "Delete".
  bool UTCTableFind() override {
    if (!FForm || P2() != QLatin1String("File name")) return false;
    for (int i = 0; i < FForm->lvMusicStorage->topLevelItemCount(); ++i)
      if (FForm->lvMusicStorage->topLevelItem(i)->text(0) == P3()) {
        FForm->lvMusicStorage->topLevelItem(i)->setSelected(true);
        return true;
      }
    return false;
  }

private:
  TMusicOnHoldForm* FForm;
};

// The mail-server connector's login: "Enable", "Host", "User", "Domain", "Password",
// "SaveLoginInfo" are set; "OK" and "Cancel" press. The communicator: "Configure", "StartStop",
// "Upgrade", "Cancel"; "Status" reads the status text.
class TUTCExchangeLoginWrapper : public TUTCFormWrapper {
public:
  explicit TUTCExchangeLoginWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TdlgExchangeLogin>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCExchangeLoginWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(FForm->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    // Worked out once for the two check boxes below; the text fields take P2() unchanged and
    // ignore it.
    const bool on = P2() == QLatin1String("1") || P2().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (c == QLatin1String("Enable")) return CheckBox(FForm->chbEnable, on) == 0;
    if (c == QLatin1String("SaveLoginInfo")) return CheckBox(FForm->chbSaveLoginInfo, on) == 0;
    if (c == QLatin1String("Host")) {
      // The text is read back because the control may reformat or reject what it is given. True
      // means that it now shows exactly P2().
      FForm->velmipHost->SetText(P2());
      return FForm->velmipHost->Text() == P2();
    }
    if (c == QLatin1String("User")) return SetText(FForm->edUser, P2());
    if (c == QLatin1String("Domain")) return SetText(FForm->edDomain, P2());
    if (c == QLatin1String("Password")) return SetText(FForm->edPassword, P2());
    return false;
  }

private:
  TdlgExchangeLogin* FForm;
};

// Drives the communicator window. "StartStop" is a name with two uses: as a command it presses the
// button, as a value it reads the button's caption.
class TUTCExchangeCommunicatorWrapper : public TUTCFormWrapper {
public:
  explicit TUTCExchangeCommunicatorWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TftmExchangeCommunicator>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCExchangeCommunicatorWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Configure")) return ModalButton(FForm->btnConfigure, QStringLiteral("TdlgExchangeParams"));
    if (c == QLatin1String("StartStop")) return SimpleButton(FForm->btnStartStop);
    if (c == QLatin1String("Upgrade")) return SimpleButton(FForm->btnUpgrade);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return -1;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    const QString c = CmdName();
    if (c == QLatin1String("Status")) return FForm->nStatus->toPlainText();
    // The caption is given out while the button can be pressed; an empty string tells the test
    // that it is disabled. A test can thus wait for the button and learn its present meaning in
    // one request.
    if (c == QLatin1String("StartStop")) return FForm->btnStartStop->isEnabled() ? FForm->btnStartStop->text() : QString();
    if (c == QLatin1String("Version")) return FForm->lblVersion->text();
    return QString();
  }

private:
  TftmExchangeCommunicator* FForm;
};

// The parameters dialog: "Port", "Server", "Mailbox" and "AutoStart" set its controls; "OK" and
// "Cancel" press.
class TUTCExchangeParamsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCExchangeParamsWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TdlgExchangeParams>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCExchangeParamsWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(FForm->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    if (c == QLatin1String("Port")) return SetText(FForm->velmsePort, P2());
    if (c == QLatin1String("Server")) return SetText(FForm->edServer, P2());
    if (c == QLatin1String("Mailbox")) return SetText(FForm->edMailbox, P2());
    // "1" is the one value that ticks this box. "true" clears it, unlike in the login dialog's
    // wrapper, which accepts both.
    if (c == QLatin1String("AutoStart")) return CheckBox(FForm->chbAutoStart, P2() == QLatin1String("1")) == 0;
    return false;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    // Written as text but read back through GetValue(), so the answer is the number the control
    // holds, not necessarily the characters that were set.
    if (CmdName() == QLatin1String("Port")) return QString::number(FForm->velmsePort->GetValue());
    if (CmdName() == QLatin1String("Server")) return FForm->edServer->text();
    return QString();
  }

private:
  TdlgExchangeParams* FForm;
};

// Presses buttons and nothing more: it overrides neither the set nor the get methods, so the login
// fields are not reached by name through this class. "Cancel" and "Close" share one button,
// whatever its caption is at the moment.
class TUTCCDRLoginDataWrapper : public TUTCFormWrapper {
public:
  explicit TUTCCDRLoginDataWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(UTCCast<TfrmCDRLoginData>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCCDRLoginDataWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(FForm->btnCloseCancel);
    if (c == QLatin1String("TestConnection")) return SimpleButton(FForm->btnTest);
    return -1;
  }

private:
  TfrmCDRLoginData* FForm;
};

// Fax cover pages: "AddTemplates" and "AddImages" add the files ("|" between paths), "Logo" sets
// the logo file ("" clears it), "CompanyAddress" the address; "Apply", "Cancel", "Close",
// "DeleteTemplate" and "PreviewTemplate" press; rows are found by "Templates" or "Images";
// "Templates" and "Images" read the names listed ("|" between them).
class TUTCFaxCoverPagesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCFaxCoverPagesWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TfrmFaxCoverPage>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCFaxCoverPagesWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(FForm->btnCloseCancel);
    // The frame's actions take no argument from the command. The test picks the entry beforehand
    // with UTCTableFind(), which selects it in the same frame.
    if (c == QLatin1String("DeleteTemplate")) return Trigger(FForm->TemplatesFrame->actDelete);
    if (c == QLatin1String("DeleteImage")) return Trigger(FForm->ImagesFrame->actDelete);
    if (c == QLatin1String("PreviewTemplate")) return Trigger(FForm->TemplatesFrame->actView);
    if (c == QLatin1String("ModifyTemplate")) return Trigger(FForm->TemplatesFrame->actModify);
    return -1;
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString c = CmdName();
    if (c == QLatin1String("AddTemplates") || c == QLatin1String("AddImages")) {
      TframeFileList* f = c == QLatin1String("AddTemplates") ? FForm->TemplatesFrame : FForm->ImagesFrame;
      // The files go straight to AddFiles() without passing through the add action, so its enabled
      // state is checked by hand. A window that does not permit adding answers false and stays
      // unchanged.
      if (!f->actAdd->isEnabled()) return false;
      f->AddFiles(P2().split(QLatin1Char('|'), Qt::SkipEmptyParts));
      return true;
    }
    if (c == QLatin1String("Logo")) {
      if (P2().isEmpty()) FForm->ClearLogo();
      else FForm->SelectNewLogo(P2());
      return true;
    }
    if (c == QLatin1String("CompanyAddress")) {
      // setPlainText() also works on a disabled editor, so without this test a script could change
      // an address that a user cannot edit.
      if (!FForm->CompanyAddressMemo->isEnabled()) return false;
      FForm->CompanyAddressMemo->setPlainText(P2());
      return true;
    }
    return false;
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    const QString c = CmdName();
    if (c == QLatin1String("Templates") || c == QLatin1String("Images")) {
      TVelmFilesList* l = c == QLatin1String("Templates") ? FForm->HTMLFilesList() : FForm->ImageFilesList();
      QStringList names;
      // Lists the names in the order of the files list. An empty list gives an empty string, the
      // same answer as an unknown name.
      for (int i = 0; i < l->FileCount(); ++i) names << l->FileInfo(i)->NewVelmFileName();
      return names.join(QLatin1Char('|'));
    }
    if (c == QLatin1String("Caption")) return FForm->windowTitle();
    return QString();
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    // P2() chooses between two lists here and is not a column caption. The null for other texts
    // leads to false before a frame is used.
    TframeFileList* f = P2() == QLatin1String("Templates") ? FForm->TemplatesFrame
                        : P2() == QLatin1String("Images")  ? FForm->ImagesFrame
                                                           : nullptr;
    if (!f) return false;
    TVelmFileInfo* e = f->FindVelmFile(P3());
    if (!e) return false;
    // Selecting the entry is the purpose of the search: the delete, preview and modify commands
    // follow on it.
    f->SelectEntry(e);
    return true;
  }

private:
  // Puts the rule for actions in one place: 0 after triggering, -1 when disabled. The action must
  // not be null.
  static int Trigger(QAction* a) { return a->isEnabled() ? (a->trigger(), 0) : -1; }
  TfrmFaxCoverPage* FForm;
};

// The file-name dialog: "FileName" sets the name; "OK" and "Cancel" press.
class TUTCInputFileNameWrapper : public TUTCFormWrapper {
public:
  explicit TUTCInputFileNameWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(UTCCast<TdlgInputFileName>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInputFileNameWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(FForm->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return -1;
  }
  // The conditions are evaluated from left to right, so SetText() is not reached with a null form
  // or under another name; both cases answer false.
  bool UTCSet() override { return FForm && CmdName() == QLatin1String("FileName") && SetText(FForm->edFilename, P2()); }
  QString UTCGet() override { return FForm && CmdName() == QLatin1String("FileName") ? FForm->edFilename->text() : QString(); }

private:
  TdlgInputFileName* FForm;
};

// The lambda is called on the spot to initialise the constant, so the registrations run during
// static initialisation, normally before main() has created a QApplication. Widgets must not be
// built at that point; what is stored are wrapper functions and factories that build a window on
// request. The constant has internal linkage, so no other source file can refer to it, and a
// linker may leave this object file out of a static library unless something else in it is used.
const bool kFeaturesRegistered = [] {
  // There are two kinds of registration. This one ties a wrapper to a form class by its
  // meta-object, while TWindowRegistry::Register() lets a window be opened by name. The import
  // dialog, the file-name dialog and the three Exchange forms have just the wrapper and are not
  // opened by their own class name.
  RegisterFormWrapper(&TfrmSpeedDial::staticMetaObject, &TUTCSpeedDialWrapper::Create);
  RegisterFormWrapper(&TfrmSystemServices::staticMetaObject, &TUTCSystemServicesWrapper::Create);
  RegisterFormWrapper(&TfrmSpeedDialImport::staticMetaObject, &TUTCSpeedDialImportWrapper::Create);
  RegisterFormWrapper(&TfrmClockSource::staticMetaObject, &TUTCClockSourceWrapper::Create);
  // The factory ignores the owner and returns a window without a parent, so its lifetime is up to
  // whoever receives the pointer. The Exchange entry below is the one that passes the owner on.
  TWindowRegistry::Register(QStringLiteral("TfrmClockSource"), [](QWidget*) { return new TfrmClockSource; });
  RegisterFormWrapper(&TdlgExchangeLogin::staticMetaObject, &TUTCExchangeLoginWrapper::Create);
  RegisterFormWrapper(&TftmExchangeCommunicator::staticMetaObject, &TUTCExchangeCommunicatorWrapper::Create);
  RegisterFormWrapper(&TdlgExchangeParams::staticMetaObject, &TUTCExchangeParamsWrapper::Create);
  // The connector service beside the program, started on first use.
  TMailConnectorClient::InstallAsDefault();
  // The main window's action names the configuration as a whole: the login, then the communicator.
  TWindowRegistry::Register(QStringLiteral("TfrmExchangeConfig"), [](QWidget* owner) { return OpenExchangeConfiguration(owner); });
  RegisterFormWrapper(&TfrmOutbCampaignViewer::staticMetaObject, &TUTCCampaignViewerWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmOutbCampaignViewer"), [](QWidget*) { return new TfrmOutbCampaignViewer; });
  RegisterFormWrapper(&TfrmOutboundDialer::staticMetaObject, &TUTCOutboundDialerWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmOutboundDialer"), [](QWidget*) { return new TfrmOutboundDialer; });
  RegisterFormWrapper(&TMusicOnHoldForm::staticMetaObject, &TUTCMusicOnHoldWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TMusicOnHoldForm"), [](QWidget*) { return new TMusicOnHoldForm; });
  RegisterFormWrapper(&TfrmCDRLoginData::staticMetaObject, &TUTCCDRLoginDataWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmCDRLoginData"), [](QWidget*) { return new TfrmCDRLoginData; });
  RegisterFormWrapper(&TfrmFaxCoverPage::staticMetaObject, &TUTCFaxCoverPagesWrapper::Create);
  RegisterFormWrapper(&TdlgInputFileName::staticMetaObject, &TUTCInputFileNameWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmFaxCoverPage"), [](QWidget*) { return new TfrmFaxCoverPage; });
  // The name is plain text that the compiler does not compare with the class, unlike the
  // staticMetaObject above. After renaming a form, this string and the places that ask for it have
  // to be changed together.
  TWindowRegistry::Register(QStringLiteral("TfrmSpeedDial"), [](QWidget*) { return new TfrmSpeedDial; });
  TWindowRegistry::Register(QStringLiteral("TfrmSystemServices"), [](QWidget*) { return new TfrmSystemServices; });
  // The value carries no information; the constant needs some result so that the lambda runs.
  return true;
}();

}  // namespace featureswrappers
