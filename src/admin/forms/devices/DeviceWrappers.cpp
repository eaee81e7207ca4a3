// UI-test wrappers of the device windows, registered at start-up.
#include <QAction>
#include <utility>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QCheckBox>
#include <QDir>
#include <QTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "core/WindowRegistry.h"
#include "forms/devices/DevicePluginTreeUtils.h"
#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceStatus.h"
#include "forms/devices/AddEditDevice.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/DeviceSelectionDlg.h"
#include "forms/devices/DeviceUpdateConfirm.h"
#include "core/DirectoryWrappers.h"
#include "forms/devices/EditDevice.h"
#include "forms/devices/InternalTFTP.h"
#include "forms/devices/MDevices.h"
#include <QMenu>
#include <QAction>
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "grid/VelmSortedGrid.h"
#include "utc/UTCWrapper.h"

namespace {

// Managed devices: commands press the actions and buttons; a table find selects the device row.
class TUTCDevicesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  // Null when the wrapped window is gone or of another class, so each command, set or query below
  // tests the result before touching a control.
  TfrmMDevices* Form() const { return qobject_cast<TfrmMDevices*>(FForm.data()); }
  // Compares the command name with case respected and answers what the pressed action or button
  // helper returns. -1 stands for an unknown command or a missing form. For actions that open a
  // dialog, ModalAction is given the class name of the window to expect.
  int UTCCommand() override {
    TfrmMDevices* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDelete);
    if (c == QLatin1String("Edit")) return ModalAction(f->aEdit, QStringLiteral("TdlgEditDevice"));
    if (c == QLatin1String("Insert")) return ModalAction(f->aInsert, QStringLiteral("TdlgAddEditDevice"));
    if (c == QLatin1String("Profiles")) return ModalAction(f->aProfiles, QStringLiteral("TdlgDeviceProfiles"));
    if (c == QLatin1String("Update")) return SimpleAction(f->aUpdate);
    if (c == QLatin1String("HTTPSSettings")) return ModalAction(f->aHTTPSSettings, QStringLiteral("TfrmCertManagement"));
    if (c == QLatin1String("Regenerate")) return SimpleAction(f->aRegenerate);
    // The screen-name item named by the parameter (its caption).
    if (c == QLatin1String("SetScreenName")) {
      // The items live in the action's menu, so both an enabled action and an existing menu are
      // needed. The parameter must equal the item's text exactly, including an "&" if the text has
      // one.
      if (!f->aSetScreenName->isEnabled() || !f->aSetScreenName->menu()) return -1;
      for (QAction* item : f->aSetScreenName->menu()->actions())
        if (item->text() == P2()) return SimpleAction(item);
      return -1;
    }
    // The same action opens one of two dialogs, so the expected class is chosen at the moment of
    // the call from the server setting in use.
    if (c == QLatin1String("ProvisioningServer"))
      return ModalAction(f->aProvisioning, InternalTFTPServerUsed() ? QStringLiteral("TdlgInternalTFTP")
                                                                    : QStringLiteral("TdlgExternalTFTP"));
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnClose);
    // A second name for "Profiles"; "Add" and "TFTP" below likewise repeat "Insert" and
    // "ProvisioningServer".
    if (c == QLatin1String("Profile")) return ModalAction(f->aProfiles, QStringLiteral("TdlgDeviceProfiles"));
    if (c == QLatin1String("Add")) return ModalAction(f->aInsert, QStringLiteral("TdlgAddEditDevice"));
    if (c == QLatin1String("TFTP"))
      return ModalAction(f->aProvisioning, InternalTFTPServerUsed() ? QStringLiteral("TdlgInternalTFTP")
                                                                    : QStringLiteral("TdlgExternalTFTP"));
    // The pop-up's commands answer the window they opened.
    for (const auto& [name, window] : {std::pair{"ShowAssignment", "TfrmUserDevAssign"}, std::pair{"ShowDeviceStatus", "TfrmDeviceStatus"}})
      if (c == QLatin1String(name))
        return f->ShowInWindow(QLatin1String(window)) ? FindWindowByClassName(QLatin1String(window)) : -1;
    return -1;
  }
  // "CurrentDevice": the device ID of the grid's current row; "GetApplyStatus": whether Apply is
  // enabled; "Count": the rows of the grid.
  QString UTCGet() override {
    // Without the form the base class answers; with it, an unknown query gives the text
    // "Error!!!".
    TfrmMDevices* f = Form();
    if (!f) return TUTCFormWrapper::UTCGet();
    if (CmdName() == QLatin1String("GetApplyStatus"))
      return f->btnApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    if (CmdName() == QLatin1String("Count")) return QString::number(f->pvgDevices->DataRowCount());
    if (CmdName() != QLatin1String("CurrentDevice")) return QStringLiteral("Error!!!");
    const int row = f->CurrentRowIndex();
    // The current row is an index into the visible rows, not into all devices. With no current row
    // the answer is an empty string.
    return row >= 0 ? f->VisibleRows()[std::size_t(row)].UniqueID : QString();
  }
  // The grid's columns by name, or by their headers.
  bool UTCTableFind() override {
    TfrmMDevices* f = Form();
    if (!f) return false;
    // Both lists describe the same columns in the same order, so a position means the same in
    // either: "IPAddress" and "Address" are both number 5. An entry added to one must be added to
    // the other at the same place.
    static const QStringList names{"ColWarning", "DeviceID",       "DeviceType", "Profilename", "MACAddress",
                                   "IPAddress",  "NormalLocation", "DHCPStart",  "DHCPEnd",     "GreetingMessage"};
    static const QStringList headers{"",        "Device ID",       "Device Type", "Profile Name", "MAC Address",
                                     "Address", "Normal Location", "DHCP Start",  "DHCP End",     "Greeting Message"};
    // The list is chosen by whether the parameter is one of the internal names; anything else is
    // looked for among the headers.
    return DoPvTableFind(f->pvgDevices, names.contains(P2()) ? names : headers);
  }
};

// Device profiles: the tree walks a "/"-separated path; commands press the actions and buttons.
class TUTCDevProfileWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgDeviceProfiles* Form() const { return qobject_cast<TdlgDeviceProfiles*>(FForm.data()); }
  // Known names press the dialog's own controls; any other name goes on to the shown plug-in
  // frame, so a frame command with one of the names above would never reach the frame.
  int UTCCommand() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Delete")) return SimpleAction(f->aProfDelete);
    if (c == QLatin1String("New")) return ModalAction(f->aProfNew, QStringLiteral("TdlgAddDeviceProfile"));
    if (c == QLatin1String("Duplicate")) return SimpleAction(f->aProfCopy);
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnProfileApply);
    if (c == QLatin1String("Undo")) return SimpleButton(f->btnProfileUndo);
    if (c == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (c == QLatin1String("Cancel") || c == QLatin1String("Close")) return SimpleButton(f->btnCancel);
    if (c == QLatin1String("Add")) return ModalAction(f->aProfNew, QStringLiteral("TdlgAddDeviceProfile"));
    // A "\"-separated path of the tree.
    if (c == QLatin1String("SelectBox"))
      return SelectNodeByPath(f->tvProfiles, QLatin1Char('\\'), QLatin1Char('"'), P2()) ? 0 : -1;
    // Anything else is the shown plug-in frame's.
    const TUTCResult child = ProcessFrame(f);
    // An error, which includes having no shown frame, answers 0 here, while a missing form answers
    // -1.
    return child.error ? 0 : child.as_int;
  }
  bool UTCSet() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return false;
    // Paths are split at "/" here, but at "\" in the "SelectBox" command.
    if (CmdName() == QLatin1String("Profile")) return SelectNodeByPath(f->tvProfiles, QLatin1Char('/'), QLatin1Char('"'), P2());
    if (CmdName() == QLatin1String("Rename")) {
      // Answers true once the rename was called; its outcome is not looked at.
      f->RenameProfile(P2());
      return true;
    }
    return ProcessFrame(f).as_bool;
  }
  // Tables are the shown plug-in frame's.
  bool UTCTableFind() override {
    TdlgDeviceProfiles* f = Form();
    // The form is tested first, so ProcessFrame never gets a null dialog.
    return f && ProcessFrame(f).as_bool;
  }
  bool UTCTableSet() override {
    TdlgDeviceProfiles* f = Form();
    return f && ProcessFrame(f).as_bool;
  }
  // The names of the type's profiles, each followed by ",", in the list's order.
  QString UTCGet() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return TUTCFormWrapper::UTCGet();
    QString names;
    // The command name serves as the device type here. Two profiles A and B of that type give
    // "A,B,", and a type without profiles gives "No Profile".
    for (const TPedProfile& p : f->Model().Profiles())
      if (p.DeviceType == CmdName()) names += p.Name + QLatin1Char(',');
    return names.isEmpty() ? QStringLiteral("No Profile") : names;
  }
  // Whether the list holds a profile of the type (name) with that name (p2).
  QString UTCTableGet() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return TUTCFormWrapper::UTCTableGet();
    for (const TPedProfile& p : f->Model().Profiles())
      if (p.DeviceType == CmdName() && p.Name == P2()) return QStringLiteral("Yes");
    return QStringLiteral("No");
  }

private:
  // Passes the running request on to the wrapper registered for the plug-in frame the dialog shows
  // at that moment. With no frame, or one that is no widget, it returns a result marked as an
  // error instead of calling on.
  TUTCResult ProcessFrame(TdlgDeviceProfiles* f) {
    auto* frame = qobject_cast<QWidget*>(f->CurrentFrame());
    if (!frame) {
      TUTCResult none;
      none.error = true;
      return none;
    }
    return ProcessChildWrapper(frame);
  }
};

// Device status: commands press the buttons or open a related window for the current row, a query
// gives the row's device, and a table find searches a column by its caption.
class TUTCDeviceStatusWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmDeviceStatus* Form() const { return qobject_cast<TfrmDeviceStatus*>(FForm.data()); }
  int UTCCommand() override {
    TfrmDeviceStatus* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("ClearFilter")) return SimpleButton(f->btnClearFilter);
    if (CmdName() == QLatin1String("Close")) return SimpleButton(f->btnClose);
    // Pairs a command with the class of the window it opens. The window is looked up only after
    // ShowInWindow has succeeded; otherwise the answer is -1.
    for (const auto& [name, window] : {std::pair{"ShowAssignment", "TfrmUserDevAssign"}, std::pair{"ShowManagedDevices", "TfrmMDevices"}})
      if (CmdName() == QLatin1String(name))
        return f->ShowInWindow(QLatin1String(window)) ? FindWindowByClassName(QLatin1String(window)) : -1;
    return -1;
  }
  QString UTCGet() override {
    TfrmDeviceStatus* f = Form();
    // Queries other than "CurrentDevice" are left to the base class, as is a missing form.
    if (!f || CmdName() != QLatin1String("CurrentDevice")) return TUTCFormWrapper::UTCGet();
    const int row = f->CurrentModelRow();
    // Reads the unique id from the model and not from the grid, so it works when the device id
    // column is hidden.
    return row >= 0 ? f->Model().Row(row).UniqueID : QString();
  }
  bool UTCTableFind() override {
    TfrmDeviceStatus* f = Form();
    if (!f || CmdName() != QLatin1String("Devices")) return false;
    // p2 is a column's caption: the grid column showing it, when it is shown.
    for (int c = 0; c < f->sgDispDevices->VisibleColumns().Count(); ++c)
      if (DevStatColCaption(f->LogicalColumn(c)) == P2()) {
        // Columns can be hidden or moved, so the loop runs over the shown ones and translates each
        // to its logical column before comparing captions. The search itself then gets the grid's
        // column number, not the logical one.
        f->sgDispDevices->setFocus();
        return FindInVelmStringGridCol(f->sgDispDevices, c);
      }
    // Reached when the caption is unknown or its column is hidden.
    return false;
  }
};

// "Add Device Profile": "PhoneType" picks the device type, "ProfileName" types the name.
class TUTCAddDevProfWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgAddDeviceProfile* Form() const { return qobject_cast<TdlgAddDeviceProfile*>(FForm.data()); }
  int UTCCommand() override {
    TdlgAddDeviceProfile* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (CmdName() == QLatin1String("Cancel") || CmdName() == QLatin1String("Close")) return SimpleButton(f->btnCancel);
    return -1;
  }
  // The dialog offers nothing to query, so any name gets the error text, with or without a form.
  QString UTCGet() override { return QStringLiteral("Error!!!"); }
  bool UTCSet() override {
    TdlgAddDeviceProfile* f = Form();
    if (!f) return false;
    // The helper answers 0 on success like the command helpers, and the comparison turns that into
    // the bool a set returns. The device type is searched by name first to get its row in the
    // combo box.
    if (CmdName() == QLatin1String("PhoneType")) return SelectComboItem(f->cmbxDevType, ComboExFindDeviceType(f->cmbxDevType, P2())) == 0;
    if (CmdName() == QLatin1String("ProfileName")) return SetText(f->edProfileName, P2());
    return false;
  }
};

// The provisioning file manager: commands press its buttons or start the queued upload; sets
// choose the area, the local folder, queue a local file or open a server folder; table finds
// select server items (added to the selection) or local items by caption.
class TUTCInternalTFTPWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgInternalTFTP* Form() const { return qobject_cast<TdlgInternalTFTP*>(FForm.data()); }
  int UTCCommand() override {
    TdlgInternalTFTP* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("CopyToServer")) return SimpleButton(f->btnAdd);
    if (c == QLatin1String("CopyFromServer")) return SimpleButton(f->btnCopyFrom);
    if (c == QLatin1String("Delete")) return SimpleButton(f->btnDelete);
    if (c == QLatin1String("Refresh")) return SimpleButton(f->btnRefresh);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnClose);
    if (c == QLatin1String("Upload")) {
      // The directory is set to itself once StartUpload has returned, so the dialog handles it
      // again with the upload behind it.
      f->UTC_FTFTP()->StartUpload();
      f->SetCurrentVelmDir(f->CurrentVelmDir());
      return 0;
    }
    // The local file queued and uploaded at once; answered when the upload has ended.
    if (c == QLatin1String("AddFile")) {
      // The file must be in the queue before the upload starts. The set of the same name further
      // down only queues, which lets a script collect several files and send them with "Upload".
      f->UTC_AddFileToUploadQueue(P2());
      f->UTC_FTFTP()->StartUpload();
      f->lvTFTPDir->viewport()->update();
      return 0;
    }
    // The server item of that caption becomes the selected one; nothing changes without one.
    if (c == QLatin1String("FindFile")) {
      // The caption must match fully, with the first item taken if several do. The answer is 0
      // even without a match, so a script cannot tell from it whether the file was there.
      const auto found = f->lvTFTPDir->findItems(P2(), Qt::MatchExactly);
      if (!found.isEmpty()) {
        // Replaces the whole selection, unlike the table find, which adds to it. A following
        // "DeleteFile" therefore meets this item alone.
        f->lvTFTPDir->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
        // The buttons are brought in line with the new selection, because the next command may
        // press one of them.
        f->EnDisableButtons();
      }
      return 0;
    }
    if (c == QLatin1String("DeleteFile")) return SimpleButton(f->btnDelete);
    return -1;
  }
  bool UTCSet() override {
    TdlgInternalTFTP* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    // The parameter is the item's position, not its text. Text that is not a number converts to 0
    // and so means the first item.
    if (c == QLatin1String("Area")) return SelectComboItem(f->cbTftpHttps, P2().toInt()) == 0;
    if (c == QLatin1String("LocalFolder")) {
      f->SetLocalFolder(P2());
      // The folder is read back and compared as an absolute path, so the answer tells whether the
      // dialog really took it. A relative parameter is resolved the same way before comparing.
      return f->LocalFolder() == QDir(P2()).absolutePath();
    }
    if (c == QLatin1String("AddFile")) {
      f->UTC_AddFileToUploadQueue(P2());
      return true;
    }
    if (c == QLatin1String("Open")) {
      // Looks for the folder by its full caption among the items now listed, so deeper folders are
      // opened one step at a time.
      const auto found = f->lvTFTPDir->findItems(P2(), Qt::MatchExactly);
      if (found.isEmpty()) return false;
      f->OpenServerItem(found.first());
      return true;
    }
    return false;
  }
  bool UTCTableFind() override {
    TdlgInternalTFTP* f = Form();
    if (!f) return false;
    // "Files" is the server's list and "LocalFiles" the local one; another table name ends in
    // false.
    QListWidget* list = CmdName() == QLatin1String("Files")        ? f->lvTFTPDir
                        : CmdName() == QLatin1String("LocalFiles") ? f->shlvLocalFiles
                                                                   : nullptr;
    if (!list) return false;
    const auto found = list->findItems(P2(), Qt::MatchExactly);
    if (found.isEmpty()) return false;
    found.first()->setSelected(true);
    // Select without clearing keeps earlier finds selected, so several finds in a row build up a
    // multiple selection.
    list->setCurrentItem(found.first(), QItemSelectionModel::Select);
    f->EnDisableButtons();
    return true;
  }
};

// The new-device wizard: sets choose the type, the way of adding ("single", "multiple", "range"),
// the system, the count and the MAC list text; commands press the buttons (the range's prefix and
// first number are the plug-in frame's).
class TUTCAddEditDeviceWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgAddEditDevice* Form() const { return qobject_cast<TdlgAddEditDevice*>(FForm.data()); }
  int UTCCommand() override {
    TdlgAddEditDevice* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    // One button carries both steps of the wizard, so the two names are interchangeable.
    if (c == QLatin1String("Next") || c == QLatin1String("Finish")) return SimpleButton(f->btnNext);
    if (c == QLatin1String("Back")) return SimpleButton(f->btnBack);
    if (c == QLatin1String("CreateProfile")) return SimpleButton(f->btnCreateProfile);
    if (c == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    // isHidden tells whether the button itself was hidden, not whether it can be seen now; a
    // button on a page that is not showing still counts as offered.
    if (c == QLatin1String("Single")) return f->rbSingle->isHidden() ? -1 : SelectRadioButton(f->rbSingle);
    if (c == QLatin1String("Multiple")) return f->rbRange->isHidden() ? -1 : SelectRadioButton(f->rbRange);
    return -1;
  }
  // Handles the wizard's own fields by name and hands the others to the shown plug-in frame. The
  // helpers' 0 for success becomes true.
  bool UTCSet() override {
    TdlgAddEditDevice* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    // A device type by its name, or the show/hide item by its caption.
    if (c == QLatin1String("DeviceType") || c == QLatin1String("Type")) {
      // The device type's name is tried first; if no type has it, the text of the items is
      // compared, which also finds the show/hide item. When both fail, i is -1 and goes to
      // SelectComboItem as it is.
      int i = ComboExFindDeviceType(f->cmbxDevType, P2());
      if (i < 0) i = f->cmbxDevType->findText(P2());
      return SelectComboItem(f->cmbxDevType, i) == 0;
    }
    if (c == QLatin1String("Mode")) {
      // A mode other than "multiple" or "range" means single. If the wizard has hidden the chosen
      // button, the set fails and leaves the mode as it was.
      QRadioButton* b = P2() == QLatin1String("multiple") ? f->rbMultiple : P2() == QLatin1String("range") ? f->rbRange : f->rbSingle;
      return !b->isHidden() && SelectRadioButton(b) == 0;
    }
    if (c == QLatin1String("Count")) return SetText(f->seRangeCount, P2());
    if (c == QLatin1String("VelmName")) return SelectComboItem(f->cbVelmNames, f->cbVelmNames->findText(P2())) == 0;
    if (c == QLatin1String("MACs")) {
      // Replaces the whole list, so all addresses have to come in one call.
      f->MultipleFrame->mMacAddresses->setPlainText(P2());
      return true;
    }
    // Anything else is the plug-in frame's (false without a frame or its wrapper).
    auto* frame = qobject_cast<QWidget*>(f->CurrentFrame());
    return frame && ProcessChildWrapper(frame).as_bool;
  }
  QString UTCGet() override {
    TdlgAddEditDevice* f = Form();
    if (!f) return QString();
    // Asks the conflict line for its message through its own method. Another query name, or no
    // form, gives an empty string.
    if (CmdName() == QLatin1String("Conflict")) return f->frameConflictLine->RealConflictMessage();
    if (CmdName() == QLatin1String("Total")) return f->MultipleFrame->lblTotal->text();
    return QString();
  }
};

// "Confirm Device Update": "When" sets "immediately" or a date and time "yyyy-MM-dd HH:mm:ss";
// commands press OK and Cancel.
class TUTCDeviceUpdateConfirmWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgDeviceUpdateConfirm* Form() const { return qobject_cast<TdlgDeviceUpdateConfirm*>(FForm.data()); }
  int UTCCommand() override {
    TdlgDeviceUpdateConfirm* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TdlgDeviceUpdateConfirm* f = Form();
    if (!f || CmdName() != QLatin1String("When")) return false;
    // "immediately" is accepted in any case; all other texts must be a date and time in the fixed
    // format.
    if (P2().compare(QLatin1String("immediately"), Qt::CaseInsensitive) == 0) return SelectRadioButton(f->rbImmediately) == 0;
    const QDateTime at = QDateTime::fromString(P2(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The text is checked before the radio button is touched, so a bad one leaves the dialog
    // unchanged. Selecting rbAt also enables the two pickers through its toggled signal.
    if (!at.isValid() || SelectRadioButton(f->rbAt) != 0) return false;
    // Sets the pickers without comparing with the system's clock; a moment in the past is refused
    // later, when OK is pressed.
    f->dtpDate->setDate(at.date());
    f->dtpTime->setTime(at.time());
    return true;
  }
};

// The device selection: "Search" types the quick search, "ShowFree" sets the check box; the
// "Devices" table find makes the row current; commands press OK and Cancel.
class TUTCDeviceSelectionWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TDeviceSelectionDialog* Form() const { return qobject_cast<TDeviceSelectionDialog*>(FForm.data()); }
  int UTCCommand() override {
    TDeviceSelectionDialog* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TDeviceSelectionDialog* f = Form();
    if (!f) return false;
    if (CmdName() == QLatin1String("Search")) return SetText(f->edSearch, P2());
    // The parameter gives the wanted state of the box and is interpreted by DoCheckBox, whose 0
    // means success.
    if (CmdName() == QLatin1String("ShowFree")) return DoCheckBox(f->chbShowFree, P2()) == 0;
    return false;
  }
  bool UTCTableFind() override {
    TDeviceSelectionDialog* f = Form();
    return f && CmdName() == QLatin1String("Devices") &&
           DoPvTableFind(f->Grid, {"Device Id", "Device Type", "Profile Name", "Assigned To"});
  }
};

// The device editor: OK; sets are the plug-in frame's.
class TUTCEditDeviceWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    auto* f = qobject_cast<TdlgEditDevice*>(FForm.data());
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOK);
    return -1;
  }
  // Handed on to the wrapper of the plug-in frame the dialog shows; false when none is registered.
  bool UTCSet() override {
    auto* f = qobject_cast<TdlgEditDevice*>(FForm.data());
    // The cast and the null test together cover a missing dialog, a dialog without a frame and a
    // frame that is no widget; each ends in false.
    auto* frame = f ? qobject_cast<QWidget*>(f->CurrentFrame()) : nullptr;
    return frame && ProcessChildWrapper(frame).as_bool;
  }
};

// The external server's account: sets fill the edits by name; commands press OK or Cancel.
class TUTCExternalTFTPWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgExternalTFTP* Form() const { return qobject_cast<TdlgExternalTFTP*>(FForm.data()); }
  int UTCCommand() override {
    TdlgExternalTFTP* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TdlgExternalTFTP* f = Form();
    if (!f) return false;
    // The set's name is compared with the edits' object names, so renaming an edit in the dialog
    // also changes the name scripts must use. The password and its confirmation are separate sets,
    // and an unknown name gives false.
    for (QLineEdit* e : {f->edAddress, f->edConfigDir, f->edUserName, f->edPassword, f->edPswdConfirmation})
      if (e->objectName() == CmdName()) return SetText(e, P2());
    return false;
  }
};

// Runs while the program's static objects are initialised, which puts the registrations in place
// without a call from elsewhere. Each entry joins a window class, by its meta object, to a
// function that makes a new wrapper for a given widget. A new wrapper class above needs its own
// entry here to be found.
const bool kRegistered = [] {
  RegisterFormWrapper(&TdlgAddDeviceProfile::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCAddDevProfWrapper(c); });
  RegisterFormWrapper(&TdlgInternalTFTP::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCInternalTFTPWrapper(c); });
  RegisterFormWrapper(&TdlgAddEditDevice::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCAddEditDeviceWrapper(c); });
  RegisterFormWrapper(&TdlgDeviceUpdateConfirm::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDeviceUpdateConfirmWrapper(c); });
  RegisterFormWrapper(&TDeviceSelectionDialog::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDeviceSelectionWrapper(c); });
  RegisterFormWrapper(&TdlgEditDevice::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCEditDeviceWrapper(c); });
  RegisterFormWrapper(&TdlgExternalTFTP::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCExternalTFTPWrapper(c); });
  // Other areas' windows open the provisioning dialogs by class name.
  TWindowRegistry::Register(QStringLiteral("TdlgInternalTFTP"), [](QWidget* owner) -> QWidget* { return new TdlgInternalTFTP(owner); });
  // Creates the dialog as a child of the given owner but does not show it; showing is left to the
  // code that asked for the window.
  TWindowRegistry::Register(QStringLiteral("TdlgExternalTFTP"), [](QWidget* owner) -> QWidget* { return new TdlgExternalTFTP(owner); });
  RegisterFormWrapper(&TfrmMDevices::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDevicesWrapper(c); });
  RegisterFormWrapper(&TdlgDeviceProfiles::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDevProfileWrapper(c); });
  RegisterFormWrapper(&TfrmDeviceStatus::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDeviceStatusWrapper(c); });
  // The value has no meaning of its own; it gives the constant something to be initialised from,
  // which is what makes the function run.
  return true;
}();

}  // namespace
