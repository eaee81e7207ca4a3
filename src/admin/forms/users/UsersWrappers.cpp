// UI-test wrappers of the users window and its dialogs, registered at start-up.
#include "core/ServerRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

#include "grid/SmallDialogs.h"

#include "forms/users/EditUser.h"
#include "forms/users/ProfilesDialog.h"
#include "forms/users/UserDevAssign.h"
#include "forms/users/UserDevAssignForm.h"
#include "grid/FrameColumns.h"
#include "core/UserDevAssocs.h"
#include "grid/VelmSortedGrid.h"
#include "forms/users/UserFrames.h"
#include "forms/users/UserProfilePages.h"
#include "forms/users/UserDialogs.h"
#include "forms/users/UsersForm.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "utc/UTCWrapper.h"

namespace {

// Users: the window's commands, the apply status and row count, a row made current by its
// number, the grid found and read by a column's persistent tag.
class TUTCUsersWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  // qobject_cast gives null for a null pointer and for an object of another class, so each method
  // below tests the result first and answers its own failure value: -1, false or an empty string.
  TfrmUsers* Form() const { return qobject_cast<TfrmUsers*>(FForm.data()); }
  // Command names are compared exactly, case included, and the first match returns. An unknown
  // name falls through to -1, the same answer as for a missing form. ModalAction and ModalButton
  // are also handed the class name of a dialog as text, so renaming such a class means changing
  // the string here as well.
  int UTCCommand() override {
    TfrmUsers* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleAction(f->aApply);
    if (c == QLatin1String("Close")) return SimpleAction(f->aCloseCancel);
    if (c == QLatin1String("Add")) return ModalAction(f->aNewUser, QStringLiteral("TdlgEditUser"));
    if (c == QLatin1String("Edit")) return ModalAction(f->aEditUser, QStringLiteral("TdlgEditUser"));
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDeleteUser);
    if (c == QLatin1String("Profiles")) return ModalButton(f->btnProfiles, QStringLiteral("TdlgAdminUserOperProfiles"));
    if (c == QLatin1String("CallRules")) return ModalAction(f->aCallRules, QStringLiteral("TCallRulesMotherForm"));
    // The result of SelectRow is not passed on: this command answers 0 whether or not p2 named a
    // row. The set path below does return it.
    if (c == QLatin1String("SelectRow")) {
      SelectRow(*f);
      return 0;
    }
    if (c == QLatin1String("NotifyRules")) return ModalAction(f->aVMNotifications, QStringLiteral("TfrmVMNotificationBase"));
    if (c == QLatin1String("Reset")) return ModalAction(f->aResetUser, QStringLiteral("TUserResetForm"));
    return -1;
  }
  bool UTCSet() override {
    TfrmUsers* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    if (c == QLatin1String("Location")) return SetText(f->VelmnetworkFilter->cbSystemFilter, P2());
    // These two names are for reading. They are turned away here because any name that gets past
    // this line has its p2 taken as a row number.
    if (c == QLatin1String("GetApplyStatus") || c == QLatin1String("Count")) return false;
    // Any remaining name selects a row, so the name itself does not matter here. With p2 "4" the
    // fifth data row becomes current, provided the grid has at least five.
    return SelectRow(*f);
  }
  QString UTCGet() override {
    TfrmUsers* f = Form();
    if (!f) return QString();
    const QString c = CmdName();
    // The answer is the enabled state of the button, not a comparison of the edited lists, so it
    // reports what the window currently offers.
    if (c == QLatin1String("GetApplyStatus")) return f->btnApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    // This is the same count SelectRow checks against, so the row numbers it accepts run from 0 to
    // this value less one.
    if (c == QLatin1String("Count")) return QString::number(f->pvgUsers->DataRowCount());
    // Location can be set but not read. It answers an empty string to keep it apart from an
    // unknown name, which gets the error text below.
    if (c == QLatin1String("Location")) return QString();
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    TfrmUsers* f = Form();
    // The table name ignores case, unlike the command names above, which must match exactly.
    if (!f || CmdName().compare(QLatin1String("Users"), Qt::CaseInsensitive) != 0) return false;
    return FindInVedavoGrid(f->pvgUsers);
  }
  // Reads one cell of the current row. p2 is the column's persistent tag; the column found by it
  // supplies the Tag() that the grid's cell lookup takes. The command name is not looked at, and
  // the row is whichever one is current, so a caller has to select the wanted row beforehand.
  QString UTCTableGet() override {
    TfrmUsers* f = Form();
    if (!f) return QString();
    VelmGrid::TVedavoGridColumn* col = f->pvgUsers->Columns()->FindByPersistentTag(P2());
    VelmGrid::TRowData row = f->pvgUsers->CurrentRowData();
    // An unknown tag and a grid without a current row both end as an empty string, which a caller
    // cannot tell from an empty cell.
    if (!col || !row) return QString();
    return f->pvgUsers->MediatorGetCellValue(col->Tag(), row, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  }

private:
  // p2 as a data row number; false when it is none.
  bool SelectRow(TfrmUsers& f) {
    // toInt returns 0 when the text is no number, so the flag is needed: without it an empty p2
    // would select row 0. Rows count from 0; with three data rows "0" to "2" are accepted, while
    // "3", "-1" and "abc" change nothing and give false.
    bool ok = false;
    const int row = P2().toInt(&ok);
    if (!ok || row < 0 || row >= f.pvgUsers->DataRowCount()) return false;
    f.pvgUsers->SetDataRow(row);
    return true;
  }
};

// The user editor: its buttons and one name per field.
class TUTCEditUserWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgEditUser* Form() const { return qobject_cast<TdlgEditUser*>(FForm.data()); }
  int UTCCommand() override {
    TdlgEditUser* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(f->btnOk);
    if (c == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    if (c == QLatin1String("ELogin")) return SimpleButton(f->btnLogin);
    if (c == QLatin1String("ERegister")) return SimpleButton(f->btnRegister);
    if (c == QLatin1String("Regenerate")) return SimpleButton(f->btRegenerate);
    return -1;
  }
  // The names that need more than one control or a special value come first; the rest go through
  // the field table in Control. The order matters for CallRecording: an empty value is dealt with
  // here, while a non-empty one goes on to the table and sets the same combo box by text.
  bool UTCSet() override {
    TdlgEditUser* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    const QString v = P2();
    // A field the editor keeps disabled (read-only editor, foreign user, several users) takes
    // nothing, as it takes no typing.
    if (c == QLatin1String("Password"))
      return f->edPassword->isEnabled() && SetText(f->edPassword, v) && SetText(f->edConfirmPassword, v);
    // The value goes into the box and its confirmation, so a single command leaves the two equal.
    // The confirmation is written only if the first SetText succeeded.
    if (c == QLatin1String("PIN")) return SetText(f->edPIN, v) && SetText(f->edConfirmPIN, v);
    // Exactly "1" checks the box and any other text clears it. UTCGet answers "1" or "0", so a
    // value read can be set again unchanged.
    if (c == QLatin1String("LDAPAuth")) {
      f->chbLDAPAuth->setChecked(v == QLatin1String("1"));
      return true;
    }
    // An empty value stands for the first entry of the list. With an empty list nothing is
    // selected, and the answer is still true.
    if (c == QLatin1String("CallRecording") && v.isEmpty()) {
      if (f->cbCallRecProfile->count() > 0) f->cbCallRecProfile->setCurrentIndex(0);
      return true;
    }
    QWidget* control = Control(*f, c, true);
    // An unknown name gives a null control, and the chain stops there with false before the
    // control is used.
    return control && control->isEnabled() && SetText(control, v);
  }
  QString UTCGet() override {
    TdlgEditUser* f = Form();
    if (!f) return QString();
    const QString c = CmdName();
    if (c == QLatin1String("LDAPAuth")) return f->chbLDAPAuth->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (c == QLatin1String("GetLogStatus")) return f->UTC_EMPSStatus;
    // isVisible is true only when the parents are shown too, so a control on a hidden page or in
    // an unshown window reads "No".
    if (c == QLatin1String("IsEMPSPresented")) return f->velmdEMPS->isVisible() ? QStringLiteral("Yes") : QStringLiteral("No");
    // Passing false for forSet hides the set-only fields: asking for "Email" gives null and then
    // an empty string, just as an unknown name does.
    QWidget* control = Control(*f, c, false);
    return control ? GetText(control) : QString();
  }

private:
  // The control of a field; the fields that are only set give none to a get.
  static QWidget* Control(TdlgEditUser& f, const QString& name, bool forSet) {
    struct Field {
      const char* name;
      QWidget* control;
      // Whether UTCGet may read the field. Setting ignores this flag.
      bool get;
    };
    // The table holds the controls of the dialog passed in, so it is built anew on each call. Made
    // static, it would keep the pointers of the first dialog and use them after that dialog is
    // gone.
    const Field fields[] = {
        {"ID", f.edID, true},
        {"Login", f.edLogin, true},
        {"Password", f.edPassword, true},
        {"PIN", f.edPIN, true},
        {"FirstName", f.edFirstName, true},
        {"LastName", f.edLastName, true},
        {"Ext", f.edExtension, true},
        {"DID", f.edVoiceDID, true},
        {"UserProfile", f.cbProfile, true},
        {"AdminProfile", f.cbAdminProfile, true},
        {"Paging", f.cbPagingProfile, false},
        {"CallRecording", f.cbCallRecProfile, false},
        {"FaxDID", f.edFaxDID, true},
        {"IDforMSExchange", f.edMSExchangeID, true},
        {"HomePhone", f.edHomePhone, true},
        {"CellPhone", f.edCellPhone, true},
        {"FaxNumber", f.edFaxNumber, false},
        {"Email", f.edEMail, false},
        {"AlternateEmail", f.edEMail2, false},
        {"EMUserName", f.edJLogin, false},
        {"EMPassword", f.edJPassword1, false},
        {"DevPwd", f.edDevPwd, true},
    };
    // The condition groups as (forSet or get), then the control or null. For "Paging", whose flag
    // is false, a set receives cbPagingProfile and a get receives null; for "Login" both receive
    // edLogin. The first matching name ends the search.
    for (const Field& x : fields)
      if (name == QLatin1String(x.name)) return forSet || x.get ? x.control : nullptr;
    return nullptr;
  }
};

// Reset user: the buttons and the boxes by name.
class TUTCResetUserWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TUserResetForm* Form() const { return qobject_cast<TUserResetForm*>(FForm.data()); }
  int UTCCommand() override {
    TUserResetForm* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Reset")) return SimpleButton(f->btnReset);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnCancel);
    if (c == QLatin1String("Check") || c == QLatin1String("Uncheck")) {
      const QString box = P2();
      // Answered with 0 before the lookup, since the lookup would give null for this name and turn
      // it into a failure.
      if (box == QLatin1String("VMandFaxes")) return 0;  // no box of its own on the dialog
      QCheckBox* b = box == QLatin1String("Mail")           ? f->cbMailbox
                     : box == QLatin1String("Password")     ? f->cbPassword
                     : box == QLatin1String("Notification") ? f->cbNotifRules
                     : box == QLatin1String("CallHandling") ? f->cbCallHandRules
                     : box == QLatin1String("Conference")   ? f->cbConferences
                                                            : nullptr;
      // An unknown box name fails with -1 and no box is touched. For a known one the command
      // decides the state: "Check" gives true and "Uncheck" gives false, whatever the box held
      // before.
      if (!b) return -1;
      b->setChecked(c == QLatin1String("Check"));
      return 0;
    }
    if (c == QLatin1String("CheckAll") || c == QLatin1String("UncheckAll")) {
      // Lists the same five boxes as the lookup above; a box added to one place has to be added to
      // the other to be reachable both ways.
      for (QCheckBox* b : {f->cbMailbox, f->cbPassword, f->cbNotifRules, f->cbCallHandRules, f->cbConferences})
        b->setChecked(c == QLatin1String("CheckAll"));
      return 0;
    }
    return -1;
  }
};


// The profiles dialog: its pages, the list actions, the user profile's settings, the paging and
// recording settings.
class TUTCAdmProfWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgAdminUserOperProfiles* Form() const { return qobject_cast<TdlgAdminUserOperProfiles*>(FForm.data()); }
  // Names are tried in stages: buttons and list actions, then pages, then check boxes, then the
  // remaining special names. The first match returns, so a name that appears in an earlier stage
  // hides the same name in a later one.
  int UTCCommand() override {
    TdlgAdminUserOperProfiles* f = Form();
    if (!f) return -1;
    TUserProfilePages* u = f->pcUserSettings;
    const QString c = CmdName();
    if (c == QLatin1String("Ok")) return SimpleButton(f->BitBtn1);
    if (c == QLatin1String("Close")) return SimpleButton(f->BitBtn2);
    // The dialog's name is written with its namespace, the form in which Qt's meta-object reports
    // the class name.
    if (c == QLatin1String("NewUser")) return ModalAction(f->aUserNew, QStringLiteral("VelmGrid::TdlgTextNameEdit"));
    if (c == QLatin1String("NewPaging")) return ModalAction(f->aPagingNew, QStringLiteral("VelmGrid::TdlgTextNameEdit"));
    if (c == QLatin1String("DeleteUser")) return SimpleAction(f->aUserDelete);
    if (c == QLatin1String("DeletePaging")) return SimpleAction(f->aPagingDelete);
    if (c == QLatin1String("NewCallRecording")) return ModalAction(f->aCallRecNew, QStringLiteral("VelmGrid::TdlgTextNameEdit"));
    if (c == QLatin1String("DeleteCallRecording")) return SimpleAction(f->aCallRecDelete);
    if (c == QLatin1String("CopyUserNames")) return ModalAction(f->aUserCopy, QStringLiteral("VelmGrid::TdlgTextNameEdit"));
    if (c == QLatin1String("RenameUserNames")) return ModalAction(f->aUserRename, QStringLiteral("VelmGrid::TdlgTextNameEdit"));
    // Two levels of pages share this table. The first four names are pages of the dialog's own tab
    // widget, the last four are pages inside the user profile's settings. A name moves only its
    // own level: "General" turns the inner pages and leaves the outer page as it is, so "Users"
    // has to be sent separately to bring the settings forward.
    const struct {
      const char* name;
      QTabWidget* pages;
      QWidget* page;
    } tabs[] = {{"Users", f->pcProfiles, f->tshUsers},
                {"Administrator", f->pcProfiles, f->tshAdmin},
                {"Paging", f->pcProfiles, f->tshPagingGroups},
                {"CallRecording", f->pcProfiles, f->tshCallRec},
                {"General", u, u->tsGeneral},
                {"CallRestriction", u, u->tsCallRestriction},
                {"AudioConferrencing", u, u->tsConferencing},
                {"ExtMessaging", u, u->tsExternalMessaging}};
    // The page is stored as a widget and its index looked up at the time of the call, so
    // reordering the tabs does not disturb the names.
    for (const auto& t : tabs)
      if (c == QLatin1String(t.name)) return ChangeTab(t.pages, t.pages->indexOf(t.page));
    // Maps each name to its check box; the last eight belong to the dialog itself, the others to
    // the user profile's pages. They share one rule below, so a new box needs just a new row here.
    const struct {
      const char* name;
      QCheckBox* box;
    } boxes[] = {{"EnabledGateways", u->cbEMPSEnabled},
                 {"NotAllowPassword", u->chbPwd_NotEqToExtension},
                 {"NotAllowDigit", u->chbPwd_NoRepeatedDigits},
                 {"AllowDigit", u->chbPwd_DigitsOnly},
                 {"DirectPickup", u->chbDirectPickMember},
                 {"EnableVM", u->chbEnableVoiceMail},
                 {"CanReturn", u->chbCanReturnCallsFromVM},
                 {"CanRegister", u->chbCanRegUnmanDev},
                 {"SendDID", u->chbSendDIDasCLI},
                 {"ViewParkedCalls", u->chbCanViewParkedCalls},
                 {"EnableVelmIEUsage", u->chbEnableVelmIEUsage},
                 {"EnableIM", u->chbEnableIM},
                 {"CallRecDemand", f->chbCallRecOnDemand},
                 {"AutoCallRecording", f->chbAutoCallRec},
                 {"PersonalManage", f->chbManagePersonal},
                 {"GroupManage", f->chbManageGroup},
                 {"EmergencyManage", f->chbManageEmergency},
                 {"PersonalPlay", f->chbPlayPersonal},
                 {"GroupPlay", f->chbPlayGroup},
                 {"EmergencyPlay", f->chbPlayEmergency}};
    for (const auto& b : boxes)
      if (c == QLatin1String(b.name)) {
        // "True" checks, "False" clears, anything else leaves the box; only an enabled box changes.
        const QString v = P2();
        // Case is ignored: "true" and "TRUE" count alike.
        const bool on = v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        const bool off = v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
        // The test for on or off is needed because on is also false for any other text, and
        // "maybe" would otherwise clear a checked box. click() flips the box, so it is called only
        // when the state differs: "True" on a cleared box clicks it, "True" on a checked one does
        // nothing. Unlike setChecked, click() also emits clicked(), so slots tied to a user's
        // click run too.
        if (b.box->isEnabled() && (on || off) && b.box->isChecked() != on) b.box->click();
        // The answer is 0 even when the box was disabled or already right; a caller who needs the
        // outcome has to check it some other way.
        return 0;
      }
    if (c == QLatin1String("Regenerate")) return SimpleButton(u->btRegenerate);
    TframeUsrProfileRestrictions* r = u->frameRestrictions;
    if (c == QLatin1String("PolicyPhone")) return SelectRadioButton(r->rbPhoneOnly);
    if (c == QLatin1String("PolisyPhoneUser")) return SelectRadioButton(r->rbPhoneAndUser);
    if (c == QLatin1String("PolicyUser")) return SelectRadioButton(r->rbUserOnly);
    // Goes through the whole list regardless of selection, so no row has to be found first.
    if (c == QLatin1String("CheckAllGateways") || c == QLatin1String("UncheckAllGateways")) {
      const Qt::CheckState state = c == QLatin1String("CheckAllGateways") ? Qt::Checked : Qt::Unchecked;
      QListWidget* l = u->clbAllowedGateways;
      for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(state);  // each change is reported
      return 0;
    }
    if (c == QLatin1String("EnableChat")) return 0;  // no control of its own on the dialog
    return -1;                                     // "EnableCall", "AdvVelmIE" and unknown names
  }
  bool UTCSet() override {
    TdlgAdminUserOperProfiles* f = Form();
    if (!f) return false;
    TUserProfilePages* u = f->pcUserSettings;
    const QString c = CmdName();
    // A toggle, not a set: p2 carries the name of the paging row, leaving no room for a wanted
    // state. Sending it twice restores the first state, so read the state with UTCGet before
    // relying on the result.
    if (c == QLatin1String("PagingGroups")) {
      QCheckBox* box = PagingBox(*f, P2());
      if (!box) return false;
      box->setChecked(!box->isChecked());
      return true;
    }
    if (c == QLatin1String("MaxPaging")) return SetText(f->seMaxAnnounceLen, P2());
    if (c == QLatin1String("MaxLength")) return SetText(u->seMinimunLength, P2());
    if (c == QLatin1String("Expires")) return SetText(u->sePasswordExpires, P2());
    if (c == QLatin1String("DirectPickupGroup")) return SetText(u->seDirectPickupGrp, P2());
    // The outcome of SetText is dropped here, unlike in the lines above, and the answer is true.
    if (c == QLatin1String("Default")) {
      SetText(u->meDefaultPassword, P2());
      return true;
    }
    return false;
  }
  // The command name itself is taken as the label of a paging row; p2 is not used. An unchecked
  // row and a name that matches no row both read "False".
  QString UTCGet() override {
    TdlgAdminUserOperProfiles* f = Form();
    if (!f) return QString();
    QCheckBox* box = PagingBox(*f, CmdName());
    return box && box->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  }
  bool UTCTableFind() override {
    TdlgAdminUserOperProfiles* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    if (c == QLatin1String("RestrictedRoutes"))
      return DoPvTableFind(f->pcUserSettings->frameRestrictions->pvgRestrictions, RestrictionColumns());
    if (c == QLatin1String("GatewayList")) {
      QListWidget* l = f->pcUserSettings->clbAllowedGateways;
      // MatchFixedString compares the whole text without regard to case, so "gw1" finds "GW1" but
      // not "GW10". The first hit is used.
      const QList<QListWidgetItem*> found = l->findItems(P2(), Qt::MatchFixedString);
      l->setCurrentItem(found.isEmpty() ? nullptr : found.front());
      // After a miss nothing may stay selected: UTCTableSet acts on the current item only if it is
      // selected, so this keeps a later set from changing the row of an earlier find.
      if (found.isEmpty()) l->clearSelection();
      return !found.isEmpty();
    }
    // The three name lists share the search below. On a miss there the current row stays as it
    // was, whereas the gateway list drops its selection.
    QListWidget* list = c == QLatin1String("PagingNames")         ? f->lbPagingProfileNames
                        : c == QLatin1String("UserNames")          ? f->lbUserProfileNames
                        : c == QLatin1String("CallRecordingNames") ? f->lbCallRecProfileNames
                                                                   : nullptr;
    if (!list) return false;
    list->setFocus();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
        // Making the row current also raises the list's signals for a changed current row, as
        // choosing it by hand would.
        list->setCurrentRow(i);
        return true;
      }
    return false;
  }
  // The gateway branch works on the row left by a preceding UTCTableFind; the name lists cannot be
  // set and answer false.
  bool UTCTableSet() override {
    TdlgAdminUserOperProfiles* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    if (c == QLatin1String("RestrictedRoutes"))
      return DoPvTableSet(f->pcUserSettings->frameRestrictions->pvgRestrictions, RestrictionColumns());
    if (c == QLatin1String("GatewayList")) {
      QListWidget* l = f->pcUserSettings->clbAllowedGateways;
      QListWidgetItem* item = l->currentItem();
      // Both tests are needed, since a list can have a current item that is not selected.
      if (!item || !item->isSelected()) return false;
      // Exactly "Check" checks the item; any other text, "check" included, clears it.
      item->setCheckState(P2() == QLatin1String("Check") ? Qt::Checked : Qt::Unchecked);
      return true;
    }
    return false;
  }

private:
  // The column names of the restrictions grid, in the order passed to the table helpers. Find and
  // set use this same list, so a change here reaches both.
  static QStringList RestrictionColumns() {
    return {QStringLiteral("DialPlan"), QStringLiteral("Destination"), QStringLiteral("Blocked"),
            QStringLiteral("Account")};
  }
  // The membership box of the paging row whose label reads the name (first match): the box of
  // kind pbkIsMember with the label's tag.
  static QCheckBox* PagingBox(TdlgAdminUserOperProfiles& f, const QString& name) {
    // The scroll area must already hold its content widget, which is used directly below.
    QWidget* rows = f.sbPGAssigns->widget();
    // Direct children only: labels and boxes have to sit immediately on the content widget.
    // Wrapped in a container of their own they would no longer be found.
    for (QLabel* l : rows->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      // In label text "&&" stands for a shown "&", because a single one marks a shortcut letter.
      // The text is turned back before comparing, so a row labelled "Sales && Support" is found as
      // "Sales & Support". The replacement works on a copy and leaves the label alone. Case counts
      // here.
      if (QString(l->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) != name) continue;
      // The tag property is what ties a label to the boxes of its row; the position on the form
      // plays no part.
      const QVariant tag = l->property("tag");
      for (TPagingCheckBox* b : rows->findChildren<TPagingCheckBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->Kind == pbkIsMember && b->property("tag") == tag) return b;
      // The first label with the name decides. If its row has no membership box the search ends,
      // even if a later label reads the same.
      return nullptr;
    }
    return nullptr;
  }
};

// The name box of the profiles dialog.
class TUTCNewProfWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  VelmGrid::TdlgTextNameEdit* Form() const { return qobject_cast<VelmGrid::TdlgTextNameEdit*>(FForm.data()); }
  int UTCCommand() override {
    VelmGrid::TdlgTextNameEdit* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("Ok")) return SimpleButton(f->btnOk());
    // This button is looked up by its object name, so the string must follow any change of that
    // name in the dialog. findChild searches nested children too and gives null if there is none.
    if (CmdName() == QLatin1String("Close")) return SimpleButton(f->findChild<QPushButton*>(QStringLiteral("BitBtn2")));
    return -1;
  }
  // The dialog has a single field for this wrapper, so the command name is ignored and p2 goes
  // into the name box.
  bool UTCSet() override {
    VelmGrid::TdlgTextNameEdit* f = Form();
    return f && SetText(f->edTextName(), P2());
  }
};

// The password dialog: current, new and confirmed password.
class TUTCPasswordWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  VelmGrid::TdlgUserPassword* Form() const { return qobject_cast<VelmGrid::TdlgUserPassword*>(FForm.data()); }
  int UTCCommand() override {
    VelmGrid::TdlgUserPassword* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btnOk());
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->findChild<QPushButton*>(QStringLiteral("BitBtn2")));
    return -1;
  }
  // Each box is set on its own and the confirmation is not filled along, unlike in the user
  // editor. A test can thus enter a confirmation that differs from the new password.
  bool UTCSet() override {
    VelmGrid::TdlgUserPassword* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    if (c == QLatin1String("CurrentPassword")) return SetText(f->meOldPassword(), P2());
    if (c == QLatin1String("Newpassword")) return SetText(f->meNewPassword(), P2());
    if (c == QLatin1String("ConfirmNewPassword")) return SetText(f->meConfirmPassword(), P2());
    return false;
  }
};

// Assignment: the window's buttons, the tracking boxes and the edited copy's counts for the
// current user and device; the grids found by a column's name.
class TUTCUserDevAssignWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmUserDevAssign* Form() const { return qobject_cast<TfrmUserDevAssign*>(FForm.data()); }
  int UTCCommand() override {
    TfrmUserDevAssign* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnSave);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnCloseCancel);
    if (c == QLatin1String("Assign")) return SimpleButton(f->btnAssign);
    if (c == QLatin1String("Free")) return SimpleButton(f->btnFree);
    // Goes through the action and names the confirmation dialog, whereas "Assign" above simply
    // presses the button. Use this one when the question about other users is expected.
    if (c == QLatin1String("MultAssign")) return ModalAction(f->aAssign, QStringLiteral("TdlgUserDevAssignConfirm"));
    if (c == QLatin1String("Columns")) return ModalAction(f->aColumns, QStringLiteral("TfrmUsersDevicesCols"));
    return -1;
  }
  bool UTCSet() override {
    TfrmUserDevAssign* f = Form();
    if (!f) return false;
    const QString c = CmdName();
    // Each toggles its box; a disabled box is left and answers false.
    if (c == QLatin1String("TrackDevices")) return CheckBox(f->chbTrackDevices);
    if (c == QLatin1String("TrackUsers")) return CheckBox(f->chbTrackUsers);
    return false;
  }
  QString UTCGet() override {
    TfrmUserDevAssign* f = Form();
    if (!f) return QString();
    const QString c = CmdName();
    // The edited list may be null, so every read below tests it first; without a list the device
    // reads "no" and the counts read 0.
    const TVelmUserDevAssList* l = f->EditedUserDevAssocs();
    // These answers are in lower case, while GetApplyStatus below gives "True" or "False"; a
    // caller comparing texts has to keep them apart.
    auto yes = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
    // Says whether the current device has at least one user in the edited copy, so changes not yet
    // applied count too.
    if (c == QLatin1String("Device")) return yes(l && !l->GetUserIdsByDevID(f->GetCurrentDeviceId()).empty());
    if (c == QLatin1String("GetTrackDevices")) return yes(f->chbTrackDevices->isChecked());
    if (c == QLatin1String("GetTrackUsers")) return yes(f->chbTrackUsers->isChecked());
    if (c == QLatin1String("GetDevCount"))
      return QString::number(l ? l->GetDevIdsByUserID(f->GetCurrentUserId()).size() : 0);
    if (c == QLatin1String("GetUsersCount"))
      return QString::number(l ? l->GetUserIdsByDevID(f->GetCurrentDeviceId()).size() : 0);
    if (c == QLatin1String("GetApplyStatus")) return f->btnSave->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    return QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override {
    TfrmUserDevAssign* f = Form();
    if (!f) return false;
    // The row found becomes current as a click makes it: the other side follows when tracking.
    if (CmdName().compare(QLatin1String("Users"), Qt::CaseInsensitive) == 0) {
      const bool found = FindInVelmStringGrid(f->sgUsers);
      // Runs after a miss as well, and the id is asked for only after the search, once the grid's
      // current row is settled. Reading it earlier could pass on the user who was current before.
      f->SetCurrentUser(f->CurrentUserId());
      return found;
    }
    if (CmdName().compare(QLatin1String("Devices"), Qt::CaseInsensitive) == 0) {
      const bool found = FindInVelmStringGrid(f->sgDevices);
      // The same order as for users: search first, then pass on the device that is current
      // afterwards, found or not.
      f->SetCurrentDevice(f->CurrentDeviceId());
      return found;
    }
    return false;
  }
};

// The question asked when a device already has other users.
class TUTCUserDevMultAssignWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    auto* d = qobject_cast<TdlgUserDevAssignConfirm*>(FForm.data());
    if (!d) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(d->btOk);
    if (c == QLatin1String("Cancel")) return SimpleButton(d->btCancel);
    // Choosing and confirming are separate commands: send RemoveAssign or LeaveAssign first, then
    // OK.
    if (c == QLatin1String("RemoveAssign")) return SelectRadioButton(d->rbRemoveAss);
    if (c == QLatin1String("LeaveAssign")) return SelectRadioButton(d->rbLeaveAss);
    return -1;
  }
};

// The column chooser: OK and Close; the users' and the devices' check lists found and checked.
class TUTCUserDevColsWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmUsersDevicesCols* Form() const { return qobject_cast<TfrmUsersDevicesCols*>(FForm.data()); }
  // Turns the command name into one of the two check lists. Null covers a missing form and an
  // unknown name alike, so the methods that use it need no form test of their own.
  QListWidget* List() const {
    TfrmUsersDevicesCols* f = Form();
    if (!f) return nullptr;
    if (CmdName() == QLatin1String("Users")) return f->FrameUsers->lbColumns;
    if (CmdName() == QLatin1String("Devices")) return f->FrameDevices->lbColumns;
    return nullptr;
  }
  int UTCCommand() override {
    TfrmUsersDevicesCols* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btOk);
    if (CmdName() == QLatin1String("Close")) return SimpleButton(f->btCancel);
    return -1;
  }
  bool UTCTableFind() override {
    QListWidget* l = List();
    if (!l) return false;
    l->setFocus();
    // Form() is used without a test because a non-null list can come only from an existing form.
    // EnterList is given the frame that owns the list, and it runs before the search changes the
    // current row.
    Form()->EnterList(l == Form()->FrameUsers->lbColumns ? Form()->FrameUsers : Form()->FrameDevices);
    // The row's text comes in p3 here, not in p2 as for the gateway list of the profiles dialog.
    // The match is again on the whole text without regard to case.
    const QList<QListWidgetItem*> found = l->findItems(P3(), Qt::MatchFixedString);
    l->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    // Clearing the selection makes a following UTCTableSet refuse, since it requires a selected
    // item.
    if (found.isEmpty()) l->clearSelection();
    return !found.isEmpty();
  }
  bool UTCTableSet() override {
    QListWidget* l = List();
    QListWidgetItem* item = l ? l->currentItem() : nullptr;
    // Covers three cases at once: no list, no current item, and a current item left unselected by
    // a failed find.
    if (!item || !item->isSelected()) return false;
    item->setCheckState(P3() == QLatin1String("Check") ? Qt::Checked : Qt::Unchecked);
    // Changing the check state from code does not emit itemClicked, so it is sent by hand for
    // slots that wait for a click. It comes after the change so that they see the new state.
    Q_EMIT l->itemClicked(item);
    return true;
  }
};

// The constant exists for its initializer: the lambda runs during static initialization and
// registers the wrappers without any explicit call. This depends on the object file being linked
// in; from a static library a linker may drop a file to which nothing refers. No form exists yet
// at that time, so the code here only hands over meta-objects and factories.
const bool kUsersWrappersRegistered = [] {
  // Each registration pairs a form's meta-object with a factory that makes the wrapper for a given
  // widget. The factories state the base class as return type; otherwise each lambda would return
  // its own wrapper type. The new object is handed to whoever calls the factory. A new wrapper
  // class is not used until it has an entry here.
  RegisterFormWrapper(&TfrmUsersDevicesCols::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUserDevColsWrapper(c); });
  RegisterFormWrapper(&TfrmUsers::staticMetaObject, [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUsersWrapper(c); });
  RegisterFormWrapper(&TfrmUserDevAssign::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUserDevAssignWrapper(c); });
  RegisterFormWrapper(&TdlgUserDevAssignConfirm::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUserDevMultAssignWrapper(c); });
  RegisterFormWrapper(&TdlgEditUser::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCEditUserWrapper(c); });
  RegisterFormWrapper(&TdlgAdminUserOperProfiles::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCAdmProfWrapper(c); });
  RegisterFormWrapper(&VelmGrid::TdlgTextNameEdit::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCNewProfWrapper(c); });
  RegisterFormWrapper(&VelmGrid::TdlgUserPassword::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCPasswordWrapper(c); });
  RegisterFormWrapper(&TUserResetForm::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCResetUserWrapper(c); });
  // The value has no meaning of its own; it just gives the constant something to be initialized
  // with.
  return true;
}();

}  // namespace
