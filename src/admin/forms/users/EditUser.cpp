/*
 * Builds and runs the dialog that edits one user, or a template standing for several. CustomizeDlg
 * must come first: it stores the lists, takes a snapshot of the user and fills the combos;
 * ShowUser then loads the fields. EnableControls derives what is usable from the read-only,
 * foreign and multiple-edit states. GetDataFromControls writes the fields back into the user,
 * which CheckUser also does before looking for conflicts, so cancelling goes through Restore to
 * bring the snapshot back. Gateway answers and changes from outside arrive as bus messages in
 * event().
 */
#include "core/ServerRecords.h"
#include "forms/users/EditUser.h"
#include "qtvcl/KeyFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ACDDef.h"
#include "core/CallRecProfiles.h"
#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/PagingGroups.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "forms/devices/DeviceSelectionDlg.h"
#include "forms/users/EMPSService.h"
#include "core/Help.h"
#include "forms/users/UsersForm.h"
#include "grid/StrictVelmControls.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"

// The dialog constructed last; null once that dialog is gone.
TdlgEditUser* dlgEditUser = nullptr;

namespace edit_user_detail {

// Characters a first or last name may not hold; pasted ones become "_".
const QString kNameRefused = QStringLiteral("$&()+,/:;=?@");

// Conflict kinds whose detail text is shown after the kind's name.
bool ShowsDetails(int subType) {
  switch (subType) {
    case velmuctInvalidPassword: case velmuctInvalidPIN: case velmuctInvalidCallerID: case velmuctInvalidLogin:
    case velmuctInvalidMSExchangeID: case velmuctInvalidEMail: case velmuctInvalidEMail2:
    case velmuctExtInvalidSymbol: case velmuctInvalidUniqueID:
      return true;
    default:
      return false;
  }
}

// No profile counts as one without voice mail, which lets callers pass a failed lookup straight
// in.
bool ProfileHasVoiceMail(const TVelmUserProfile* p) { return p && p->VMEnable; }
bool ProfileHasExternalMessaging(const TVelmUserProfile* p) { return p && p->ExternalMessaging; }

bool DialPlanUsesDIDs(bool voice) {
  try {
    const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
    return outside && (voice ? outside->use_DID_for_voice : outside->use_DID_for_fax);
  } catch (...) {
    // Settings that cannot be read count as "not used", so the DID field stays disabled and the
    // dialog still opens.
    return false;
  }
}

bool MessagingGatewayEnabled() {
  try {
    const auto* emps = KDB_Settings::SettingsModule().emps();
    return emps && emps->enabled;
  } catch (...) {
    return false;
  }
}

// Cuts first and converts afterwards; characters outside Latin-1 do not survive the round trip.
QString Latin1Cut(const QString& s, int n) { return QString::fromLatin1(s.left(n).toLatin1()); }

}  // namespace edit_user_detail


// Creates the widgets, the typing rules and the signal connections, with no user yet. Handlers
// that can fire before CustomizeDlg therefore test FUser first.
TdlgEditUser::TdlgEditUser(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgEditUser"));
  setWindowTitle(QStringLiteral("Edit User"));
  auto* outer = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);
  outer->addLayout(columns, 1);

  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  auto group = [&](const char* name, const char* title) {
    auto* g = new QGroupBox(QString::fromLatin1(title), this);
    g->setObjectName(QString::fromLatin1(name));
    return g;
  };
  gbProperties = group("gbProperties", "Properties");
  auto* props = new QGridLayout(gbProperties);
  // Shared by the addRow calls of all the grids, so it is set back to 0 before each further grid
  // is filled.
  int row = 0;
  auto addRow = [&](QGridLayout* grid, const char* label, QWidget* edit, QWidget* extra = nullptr) {
    auto* l = new QLabel(QString::fromLatin1(label), edit->parentWidget());
    l->setBuddy(edit);
    // The label's name is the edit's with its two-letter prefix replaced: "edVoiceDID" gives
    // "lblVoiceDID" and "cbAdminProfile" gives "lblAdminProfile". ShowUser and EnableControls find
    // the labels by these names, so renaming a field breaks that link.
    l->setObjectName(QStringLiteral("lbl") + edit->objectName().mid(2));
    grid->addWidget(l, row, 0);
    if (extra) {
      grid->addWidget(edit, row, 1);
      grid->addWidget(extra, row, 2);
    } else {
      grid->addWidget(edit, row, 1, 1, 2);
    }
    ++row;
    return l;
  };
  auto lineEdit = [&](QWidget* parentBox, const char* name, int limit) {
    auto* e = new QLineEdit(parentBox);
    named(e, name);
    e->setMaxLength(limit);
    return e;
  };
  auto utf8Edit = [&](const char* name) {
    auto* e = new VelmGrid::TUtf8Edit(gbProperties);
    named(e, name);
    e->SetSize(32);
    return e;
  };
  auto extEdit = [&](const char* name, int limit) {
    auto* e = new VelmGrid::TExtensionEdit(gbProperties);
    named(e, name);
    e->setMaxLength(limit);
    return e;
  };
  edID = lineEdit(gbProperties, "edID", 32);
  addRow(props, "&ID", edID);
  edFirstName = utf8Edit("edFirstName");
  addRow(props, "&First Name", edFirstName);
  edLastName = utf8Edit("edLastName");
  addRow(props, "L&ast Name", edLastName);
  edPseudonym = utf8Edit("edPseudonym");
  addRow(props, "Pseudonym", edPseudonym);
  edLogin = lineEdit(gbProperties, "edLogin", 48);
  addRow(props, "&User Name", edLogin);
  edExtension = extEdit("edExtension", 8);
  addRow(props, "E&xtension", edExtension);
  edPassword = lineEdit(gbProperties, "edPassword", 48);
  edConfirmPassword = lineEdit(gbProperties, "edConfirmPassword", 48);
  edPIN = lineEdit(gbProperties, "edPIN", 48);
  edConfirmPIN = lineEdit(gbProperties, "edConfirmPIN", 48);
  for (QLineEdit* e : {edPassword, edConfirmPassword, edPIN, edConfirmPIN}) e->setEchoMode(QLineEdit::Password);
  {
    auto* l = addRow(props, "&Password", edPassword, edConfirmPassword);
    (void)l;
    auto* retype = new QLabel(QStringLiteral("re&type:"), gbProperties);
    retype->setObjectName(QStringLiteral("lblConfirmPassword"));
    retype->setBuddy(edConfirmPassword);
    // addRow has already put the retype field into column 2. It is taken out and placed in a box
    // together with its own label, in row - 1 because addRow has moved on to the next row.
    props->removeWidget(edConfirmPassword);
    auto* box = new QHBoxLayout;
    box->addWidget(retype);
    box->addWidget(edConfirmPassword);
    props->addLayout(box, row - 1, 2);
  }
  {
    addRow(props, "PIN", edPIN, edConfirmPIN);
    auto* retype = new QLabel(QStringLiteral("retype:"), gbProperties);
    retype->setObjectName(QStringLiteral("lblConfirmPIN"));
    props->removeWidget(edConfirmPIN);
    auto* box = new QHBoxLayout;
    box->addWidget(retype);
    box->addWidget(edConfirmPIN);
    props->addLayout(box, row - 1, 2);
  }
  edDevPwd = lineEdit(gbProperties, "edDevPwd", 48);
  // Display only: UpdateDevicePwd fills it, and GetDataFromControls does not read it back.
  edDevPwd->setReadOnly(true);
  // The device password is masked; "Show" reveals it while checked.
  chbShowDevPwd = new QCheckBox(QStringLiteral("Show"), gbProperties);
  named(chbShowDevPwd, "chbShowDevPwd");
  btRegenerate = new QPushButton(QStringLiteral("Regenerate"), gbProperties);
  named(btRegenerate, "btRegenerate");
  btRegenerate->setToolTip(QStringLiteral("This password is used for registration of unmanaged devices"));
  {
    auto* pwdRow = new QWidget(gbProperties);
    auto* pl = new QHBoxLayout(pwdRow);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(chbShowDevPwd);
    pl->addWidget(btRegenerate);
    addRow(props, "Unmanaged device password", edDevPwd, pwdRow);
  }
  connect(chbShowDevPwd, &QCheckBox::toggled, this, [this] { UpdateDevicePwd(); });
  edVoiceDID = extEdit("edVoiceDID", 16);
  addRow(props, "&Voice DID", edVoiceDID);
  edFaxDID = extEdit("edFaxDID", 16);
  addRow(props, "Fax &DID", edFaxDID);
  edMSExchangeID = lineEdit(gbProperties, "edMSExchangeID", 48);
  addRow(props, "ID for &MS Exchange ", edMSExchangeID);
  edCallerID = lineEdit(gbProperties, "edCallerID", 16);
  addRow(props, "Caller ID", edCallerID);
  cbDefaultRole = new QComboBox(gbProperties);
  named(cbDefaultRole, "cbDefaultRole");
  addRow(props, "Default Role", cbDefaultRole);
  chbLDAPAuth = new QCheckBox(QStringLiteral("Use LDAP Authentication"), gbProperties);
  named(chbLDAPAuth, "chbLDAPAuth");
  props->addWidget(chbLDAPAuth, row++, 1, 1, 2);
  left->addWidget(gbProperties);

  gbConflicts = group("gbConflicts", "Data Conflicts");
  auto* conflicts = new QVBoxLayout(gbConflicts);
  lbConflicts = new QListWidget(gbConflicts);
  named(lbConflicts, "lbConflicts");
  lbConflicts->setStyleSheet(QStringLiteral("QListWidget { background: palette(button); color: black; }"));
  lbConflicts->setFixedHeight(72);
  conflicts->addWidget(lbConflicts);
  left->addWidget(gbConflicts);
  left->addStretch(1);

  gbProfiles = group("gbProfiles", "Profiles");
  auto* profiles = new QGridLayout(gbProfiles);
  row = 0;
  auto combo = [&](const char* name) {
    auto* c = new QComboBox(gbProfiles);
    named(c, name);
    return c;
  };
  cbProfile = combo("cbProfile");
  addRow(profiles, "U&ser", cbProfile);
  cbAdminProfile = combo("cbAdminProfile");
  addRow(profiles, "Admin", cbAdminProfile);
  cbPagingProfile = combo("cbPagingProfile");
  addRow(profiles, "Paging", cbPagingProfile);
  cbCallRecProfile = combo("cbCallRecProfile");
  addRow(profiles, "Recording", cbCallRecProfile);
  right->addWidget(gbProfiles);

  gbAdditional = group("gbAdditional", "Additional Info");
  auto* additional = new QGridLayout(gbAdditional);
  row = 0;
  auto phoneEdit = [&](const char* name) {
    auto* e = new VelmGrid::TPhoneEdit(gbAdditional);
    named(e, name);
    e->setMaxLength(32);
    return e;
  };
  edHomePhone = phoneEdit("edHomePhone");
  addRow(additional, "Home Pho&ne", edHomePhone);
  edCellPhone = phoneEdit("edCellPhone");
  addRow(additional, "Cell Phone", edCellPhone);
  edFaxNumber = phoneEdit("edFaxNumber");
  addRow(additional, "Fax Num&ber", edFaxNumber);
  edEMail = lineEdit(gbAdditional, "edEMail", 256);
  addRow(additional, "E&-mail", edEMail);
  edEMail2 = lineEdit(gbAdditional, "edEMail2", 256);
  addRow(additional, "Alternate E-mail", edEMail2);
  right->addWidget(gbAdditional);

  gbDevices = group("gbDevices", "Device Assignment");
  auto* devices = new QGridLayout(gbDevices);
  lbDevices = new QListWidget(gbDevices);
  named(lbDevices, "lbDevices");
  lbDevices->setFixedHeight(60);
  btnAssign = new QPushButton(QStringLiteral("Assi&gn..."), gbDevices);
  named(btnAssign, "btnAssign");
  btnRemove = new QPushButton(QStringLiteral("Remove"), gbDevices);
  named(btnRemove, "btnRemove");
  devices->addWidget(lbDevices, 0, 0, 2, 1);
  devices->addWidget(btnAssign, 0, 1);
  devices->addWidget(btnRemove, 1, 1);
  right->addWidget(gbDevices);

  velmdEMPS = group("velmdEMPS", "External Messaging");
  auto* messaging = new QGridLayout(velmdEMPS);
  row = 0;
  edJLogin = lineEdit(velmdEMPS, "edJLogin", 256);
  addRow(messaging, "User Name", edJLogin);
  edJPassword1 = lineEdit(velmdEMPS, "edJPassword1", 25);
  edJPassword1->setEchoMode(QLineEdit::Password);
  addRow(messaging, "Pass&word", edJPassword1);
  auto* emps = new QHBoxLayout;
  btnLogin = new QPushButton(QStringLiteral("Test &Login"), velmdEMPS);
  named(btnLogin, "btnLogin");
  btnRegister = new QPushButton(QStringLiteral("&Register"), velmdEMPS);
  named(btnRegister, "btnRegister");
  lblMarquee = new QLabel(velmdEMPS);
  named(lblMarquee, "lblMarquee");
  // Reserves the width of the nine-character animation text, so the row does not change size while
  // it runs.
  lblMarquee->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("W........")));
  emps->addWidget(btnLogin);
  emps->addWidget(btnRegister);
  emps->addWidget(lblMarquee);
  messaging->addLayout(emps, row, 0, 1, 3);
  right->addWidget(velmdEMPS);
  right->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    named(b, name);
    buttons->addWidget(b);
    return b;
  };
  btnOk = button("btnOk", "&OK");
  btnOk->setDefault(true);
  btnCancel = button("btnCancel", "Cancel");
  btnCheck = button("btnCheck", "Chec&k");
  btnHelp = button("btnHelp", "Help");
  // The users window's topic covers its editor.
  setProperty("HelpContext", TdmHelp::HelpContextMap().value(QStringLiteral("TfrmUsers")));
  outer->addLayout(buttons);

  FMarqueeTimer = new QTimer(this);
  FMarqueeTimer->setInterval(100);
  connect(FMarqueeTimer, &QTimer::timeout, this, [this] {
    // Three dots travel through nine positions, one position per tick of 100 ms.
    FMarqueeStep = (FMarqueeStep + 1) % 9;
    QString s = (QString(FMarqueeStep, QLatin1Char(' ')) + QStringLiteral("...")).left(9);
    // Wraps the dots that have left on the right back to the left. At step 8 the cut text is eight
    // spaces and one dot; the first two spaces become dots, which makes three again.
    if (FMarqueeStep >= 7) s.replace(0, FMarqueeStep - 6, QString(FMarqueeStep - 6, QLatin1Char('.')));
    lblMarquee->setText(s);
  });

  // Field rules while typing.
  for (QLineEdit* e : {static_cast<QLineEdit*>(edFirstName), static_cast<QLineEdit*>(edLastName)}) {
    // The key filter refuses typed characters; the textChanged handler below catches text that
    // arrives another way, such as by pasting.
    new qtvcl::KeyFilter(e, [](QChar c, const QLineEdit&) { return !edit_user_detail::kNameRefused.contains(c); });
    connect(e, &QLineEdit::textChanged, this, [e](const QString& t) {
      QString clean = t;
      for (QChar c : edit_user_detail::kNameRefused) clean.replace(c, QLatin1Char('_'));
      // setText raises textChanged again, and the second pass finds nothing to replace, which ends
      // the recursion. The replacement is one for one, so the saved cursor position still fits.
      if (clean != t) {
        const int at = e->cursorPosition();
        e->setText(clean);
        e->setCursorPosition(at);
      }
    });
  }
  new qtvcl::KeyFilter(edCallerID, [](QChar c, const QLineEdit&) { return c == QLatin1Char('+') || c.isDigit(); });
  // A plus sign is accepted while the field is still empty, so it can be typed as the first
  // character but not later.
  new qtvcl::KeyFilter(edFaxNumber, [](QChar c, const QLineEdit& e) {
    return c.isDigit() || (c == QLatin1Char('+') && e.text().isEmpty());
  });
  new qtvcl::KeyFilter(edPIN, [](QChar c, const QLineEdit&) { return c.isDigit() || c == QLatin1Char(' '); });
  new qtvcl::KeyFilter(edConfirmPIN, [](QChar c, const QLineEdit&) { return c.isDigit() || c == QLatin1Char(' '); });
  for (QLineEdit* e : {edPIN, edConfirmPIN})
    connect(e, &QLineEdit::textChanged, this, [this, e](const QString& t) {
      QString clean = t;
      // Anything but a digit turns into 0: pasting "12a4" gives "1204". A space passes the key
      // filters above and ends up as 0 too.
      for (QChar& c : clean)
        if (!c.isDigit()) c = QLatin1Char('0');
      if (clean != t) {
        const int at = e->cursorPosition();
        e->setText(clean);
        e->setCursorPosition(at);
      }
      // The device password is shown as "Same as PIN" when the two match, so every PIN change has
      // to refresh it.
      UpdateDevicePwd();
    });
  connect(edPassword, &QLineEdit::textChanged, this, [this] { UpdateDevicePwd(); });
  connect(chbLDAPAuth, &QCheckBox::toggled, this, [this] { EnableControls(); });
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] {
    // FGuard is set while code fills or selects in the combo, so the voice mail question appears
    // for the user's own choice alone.
    if (!FGuard) UserProfileChosen();
  });
  connect(btRegenerate, &QPushButton::clicked, this, [this] { Regenerate(); });
  connect(btnAssign, &QPushButton::clicked, this, [this] { AssignDevice(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveDevice(); });
  connect(lbDevices, &QListWidget::currentRowChanged, this, [this] {
    btnRemove->setEnabled(!FReadOnly && lbDevices->currentRow() >= 0 && gbDevices->isEnabled());
  });
  for (QLineEdit* e : {edJLogin, edJPassword1}) connect(e, &QLineEdit::textChanged, this, [this] { EnableControls(); });
  connect(btnLogin, &QPushButton::clicked, this, [this] { EMPSRequest(false); });
  connect(btnRegister, &QPushButton::clicked, this, [this] { EMPSRequest(true); });
  connect(btnCheck, &QPushButton::clicked, this, [this] { CheckUser(true); });
  // Both buttons end in done(), which checks the password retype on OK and restores the user on
  // Cancel.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // AskWarning and PickDevice are replaceable functions; these are the defaults that open real
  // dialogs.
  AskWarning = [](const QString& text) { return ShowWarningQuestionDlg(text); };
  PickDevice = [this](DB_ID& device, QString& uniqueId, QString& profile, QString& type) {
    TDeviceSelectionDialog dlg(nullptr);
    dlg.SetEditUsers(OrigUserList);
    dlg.SetEditAssignment(FUserDevAssoc);
    dlg.SetDevices(CentralLists().ResidentDevices);
    // Returning false leaves the four output arguments untouched, and AssignDevice then does
    // nothing.
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted || !dlg.SelectedDevice()) return false;
    const TDeviceInfo* d = dlg.SelectedDevice();
    // The 64-bit device id carries the box in its upper half and the record in its lower:
    // 0x0000000200000005 becomes box 2, record 5.
    device = DB_ID{quint32(quint64(d->DeviceId) >> 32), qint32(d->DeviceId & 0xFFFFFFFF)};
    uniqueId = d->UniqueId;
    profile = d->ProfileName;
    type = d->DeviceType;
    return true;
  };

  // The central lists the editor shows devices from.
  try {
    TCentralLists& g = CentralLists();
    // The central lists are fetched when still empty and otherwise used as they are. A failing
    // request is reported, and the dialog is built all the same.
    if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
    if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // From here on the dialog can receive bus messages, so this comes after all widgets exist.
  qtvcl::MessageBus::RegisterWindow(this);
  dlgEditUser = this;
}

TdlgEditUser::~TdlgEditUser() {
  // A dialog constructed later may have taken over the pointer, which must then stay.
  if (dlgEditUser == this) dlgEditUser = nullptr;
}

// Must run once before ShowUser. The lists and the user are kept as pointers and have to outlive
// the dialog's work; custom property rows are appended, so a second call would add them again.
void TdlgEditUser::CustomizeDlg(TVelmUser* user, TVelmCustomProperties* customProps, const QIcon& warning,
                                const QIcon& error, TVelmUserList* users, TVelmUserDevAssList* links,
                                const TAgentAssignmentList* agents, TConflictList* conflicts,
                                TVelmCallRecProfileList* recProfiles, TVelmPagingProfileList* pagingProfiles,
                                TVelmAdminProfiles* adminProfiles, TVelmUserProfileList* userProfiles) {
  WarningBitmap = warning;
  ErrorBitmap = error;
  FCustomProps = customProps;
  CustomPropCount = customProps ? customProps->Count() : 0;
  FUserProfiles = userProfiles;
  FAdmProfiles = adminProfiles;
  FPagingProfiles = pagingProfiles;
  FCallRecProfiles = recProfiles;
  FUserDevAssoc = links;
  FAgentAssignments = agents;
  OrigConflictList = conflicts;
  OrigUserList = users;
  FUser = user;
  // The state Restore goes back to. FUser itself is changed while the dialog is open, for example
  // by the Check button.
  TempUser.reset(TVelmUser::CreateClone(*user));
  // Filling a combo changes its current index, which would otherwise count as a profile chosen by
  // the user.
  FGuard = true;
  FillProfileCombo(cbProfile, userProfiles, false);
  FillProfileCombo(cbAdminProfile, adminProfiles, true);
  FillProfileCombo(cbPagingProfile, pagingProfiles, true);
  FillProfileCombo(cbCallRecProfile, recProfiles, true);
  FillDefaultRoles();
  FGuard = false;
  FillDevices();
  FaxDIDEnabled = edit_user_detail::DialPlanUsesDIDs(false);
  VoiceDIDEnabled = edit_user_detail::DialPlanUsesDIDs(true);
  // One labelled row per custom property below "Default Role".
  auto* grid = static_cast<QGridLayout*>(gbProperties->layout());
  // Read before the loop, because the grid grows with every row added; row i then lands at first +
  // i.
  const int first = grid->rowCount();
  for (int i = 0; i < CustomPropCount; ++i) {
    const QString name = customProps->CustomPropNames(i);
    auto* label = new QLabel(gbProperties);
    label->setObjectName(QStringLiteral("lblCustom%1").arg(i));
    const QFontMetrics fm(label->font());
    const QString cut = fm.elidedText(name, Qt::ElideRight, 150);
    // elidedText shortens with the single ellipsis character, which is replaced by three dots. A
    // shortened label gets the full name as its tooltip.
    label->setText(cut.endsWith(QChar(0x2026)) ? cut.chopped(1) + QStringLiteral("...") : cut);
    if (label->text() != name) label->setToolTip(name);
    auto* edit = new QLineEdit(gbProperties);
    edit->setObjectName(QStringLiteral("edCustom%1").arg(i));
    // The tag is the property's index plus 33; ShowUser and GetDataFromControls subtract it again.
    edit->setProperty("tag", 33 + i);
    label->setBuddy(edit);
    grid->addWidget(label, first + i, 0);
    grid->addWidget(edit, first + i, 1, 1, 2);
    CustomEdits.push_back(edit);
  }
}

// An entry's data is a list of two numbers, box id and record id, which ComboId and SelectComboId
// read back. The optional blank entry has no data, and that is how it is told apart.
void TdlgEditUser::FillProfileCombo(QComboBox* combo, TGeneralProfileList* list, bool blankFirst) {
  combo->clear();
  if (blankFirst) combo->addItem(QString(), QVariant());
  if (!list) return;
  QStringList names;
  std::vector<TGeneralProfile*> objects;
  const bool domestic = !FUser || !FUser->IsAlien();
  list->AssignProfileNames(names, objects, domestic);
  for (size_t i = 0; i < objects.size(); ++i) {
    const DB_ID id = objects[i]->ProfileId();
    combo->addItem(names[qsizetype(i)], QVariant::fromValue(QList<qint64>{qint64(id.boxID), qint64(id.dbID)}));
  }
}

// No selection, the blank entry and an entry without an id all read as NullDB_ID.
DB_ID TdlgEditUser::ComboId(const QComboBox* combo) {
  const QVariant v = combo->currentData();
  const QList<qint64> id = v.value<QList<qint64>>();
  if (combo->currentIndex() < 0 || id.size() != 2) return NullDB_ID;
  return DB_ID{quint32(id[0]), qint32(id[1])};
}

// Selects the entry with this id. An id that is not listed leaves the combo without a selection,
// which ShowUser uses to notice that a default profile is needed.
void TdlgEditUser::SelectComboId(QComboBox* combo, const DB_ID& id) {
  for (int i = 0; i < combo->count(); ++i) {
    const QList<qint64> v = combo->itemData(i).value<QList<qint64>>();
    if (v.size() == 2 && DB_IDCmp(DB_ID{quint32(v[0]), qint32(v[1])}, id) == 0) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  // The blank entry stands for none.
  if (DB_IDCmp(id, NullDB_ID) == 0 && combo->count() > 0 && !combo->itemData(0).isValid()) combo->setCurrentIndex(0);
  else combo->setCurrentIndex(-1);
}

void TdlgEditUser::FillDefaultRoles() {
  cbDefaultRole->clear();
  TAssignedRoles roles;
  if (FAgentAssignments && FUser) FAgentAssignments->AssignRolesByUser(roles, FUser->UserId);
  // Without assigned roles the combo holds the single entry "User". It has no id, so it reads back
  // as NullDB_ID.
  if (roles.Names.isEmpty()) {
    cbDefaultRole->addItem(QStringLiteral("User"), QVariant());
    return;
  }
  for (qsizetype i = 0; i < roles.Names.size(); ++i) {
    const std::optional<DB_ID>& id = roles.Ids[size_t(i)];
    cbDefaultRole->addItem(roles.Names[i], id ? QVariant::fromValue(QList<qint64>{qint64(id->boxID), qint64(id->dbID)})
                                              : QVariant());
  }
}

// FDeviceIds mirrors the rows of lbDevices one to one. A device that cannot be looked up is still
// listed, as "Unknown", because RemoveDevice finds the id by row number.
void TdlgEditUser::FillDevices() {
  lbDevices->clear();
  FDeviceIds.clear();
  if (!FUserDevAssoc || !FUser) return;
  const TResidentDeviceList* devices = CentralLists().ResidentDevices;
  for (const DB_ID& id : FUserDevAssoc->GetDevIdsByUserID(FUser->UserId)) {
    const TResidentDevice* d = devices ? devices->DevicesById(id) : nullptr;
    QString text = QStringLiteral("Unknown");
    if (d && !d->UniqueId().isEmpty()) {
      const TDeviceProfile* p = d->Profile();
      // The profile's name is preferred; the device type stands in when there is no profile or its
      // name is empty.
      const QString what = p && !p->Name().isEmpty() ? p->Name() : d->DeviceType();
      text = QStringLiteral("%1 (%2)").arg(d->UniqueId(), what);
    }
    lbDevices->addItem(text);
    FDeviceIds.push_back(id);
  }
  if (lbDevices->count() > 0) lbDevices->setCurrentRow(0);
}

namespace {

// Calls `add`(text, is an error) for each conflict kind of the user, once, in the user's order.
template <class Add>
void EachConflictReason(const TVelmUser& user, Add&& add) {
  std::vector<int> seen;
  for (int i = 0; i < user.ConflictList.Count(); ++i) {
    const TConflictContainer& c = user.ConflictList.ConflictContainers(i);
    const int sub = c.ConflictDetails.SubType();
    // Several conflicts of the same kind give one line, with the details of the first.
    if (std::find(seen.begin(), seen.end(), sub) != seen.end()) continue;
    seen.push_back(sub);
    QString text = user.GetConflictSubTypeName(sub);
    if (edit_user_detail::ShowsDetails(sub)) text += QStringLiteral(" : ") + c.ConflictDetails.Details();
    add(text, c.ConflictDetails.ConfType() == octError);
  }
}

}  // namespace

// Gives the same texts as the dialog's conflict box, but as plain strings without the error or
// warning icons.
QStringList UserConflictReasons(const TVelmUser& user) {
  QStringList out;
  EachConflictReason(user, [&out](const QString& text, bool) { out << text; });
  return out;
}

void TdlgEditUser::FillConflicts() {
  lbConflicts->clear();
  if (FUser)
    EachConflictReason(*FUser, [this](const QString& text, bool error) {
      lbConflicts->addItem(new QListWidgetItem(error ? ErrorBitmap : WarningBitmap, text));
    });
  // The whole box disappears when there is nothing to list; CheckUser and ShowUser adjust the
  // dialog's size afterwards.
  gbConflicts->setVisible(lbConflicts->count() > 0);
}

// Loads all fields from FUser and so discards whatever was typed. Needs CustomizeDlg before it,
// since the combos and custom rows must exist.
void TdlgEditUser::ShowUser() {
  if (!FUser) return;
  const TVelmUser& u = *FUser;
  FGuard = true;
  edID->setText(u.UniqueID);
  edFirstName->setText(u.FirstName);
  edLastName->setText(u.LastName);
  edPseudonym->setText(u.Pseudonym);
  edLogin->setText(u.Login);
  edExtension->setText(u.Extension());
  edPassword->setText(u.Password);
  // Both retype fields start with the stored value, so an untouched password or PIN does not count
  // as a mismatch.
  edConfirmPassword->setText(u.Password);
  edPIN->setText(u.PIN);
  edConfirmPIN->setText(u.PIN);
  edVoiceDID->setText(u.DID);
  edFaxDID->setText(u.FaxDID);
  edMSExchangeID->setText(u.MSExchangeID);
  edCallerID->setText(u.CallerID);
  chbLDAPAuth->setChecked(u.LDAPAuth);
  edHomePhone->setText(u.HomePhone);
  edCellPhone->setText(u.CellPhone);
  edFaxNumber->setText(u.FaxNumber);
  edEMail->setText(u.EMail);
  edEMail2->setText(u.EMail2);
  edJLogin->setText(u.JID);
  edJPassword1->setText(u.JPassword1);
  SelectComboId(cbProfile, u.ProfileID);
  // A user without a profile is offered the default one. Not so the template of several users
  // whose profiles differ: a profile chosen for it would be given to all of them.
  if (cbProfile->currentIndex() < 0 && FUserProfiles && !FMultipleEdit)
    if (const TVelmUserProfile* def = FUserProfiles->GetDefaultProfile()) SelectComboId(cbProfile, def->ProfileId());
  SelectComboId(cbAdminProfile, u.AdminProfileID);
  SelectComboId(cbPagingProfile, u.PagingProfileID);
  SelectComboId(cbCallRecProfile, u.CallRecProfileID);
  if (DB_IDCmp(u.DefaultRoleID, NullDB_ID) == 0) {
    // A user without a default role is shown with the first entry, whichever it is.
    cbDefaultRole->setCurrentIndex(0);
  } else {
    // Cleared first, so a role id that is no longer among the user's roles ends with no selection.
    cbDefaultRole->setCurrentIndex(-1);
    for (int i = 0; i < cbDefaultRole->count(); ++i) {
      const QList<qint64> v = cbDefaultRole->itemData(i).value<QList<qint64>>();
      if (v.size() == 2 && DB_IDCmp(DB_ID{quint32(v[0]), qint32(v[1])}, u.DefaultRoleID) == 0) cbDefaultRole->setCurrentIndex(i);
    }
  }
  for (QLineEdit* e : CustomEdits) {
    const int index = e->property("tag").toInt() - 33;
    // The user may have fewer custom values than there are custom properties; the remaining fields
    // are shown empty.
    e->setText(index < u.CustomFieldCount() ? u.CustomField(index) : QString());
  }
  FShownProfile = ComboId(cbProfile);
  FGuard = false;
  UpdateDevicePwd();
  FillConflicts();
  // The viewing right decides whether the administrator profile is visible at all; the editing
  // right, tested in EnableControls, decides whether it can be changed.
  const bool admin = HasViewRight(artCMAdminAccounts);
  cbAdminProfile->setVisible(admin);
  if (QWidget* l = gbProfiles->findChild<QLabel*>(QStringLiteral("lblAdminProfile"))) l->setVisible(admin);
  const bool recording = ThisModelHasCallRecording();
  cbCallRecProfile->setVisible(recording);
  if (QWidget* l = gbProfiles->findChild<QLabel*>(QStringLiteral("lblCallRecProfile"))) l->setVisible(recording);
  EnableControls();
  UpdateMessagingPanel();
  adjustSize();
}

// Works from the general to the particular: whole panels first, then the exceptions. The order
// matters, because a later line overrides the state an earlier one has set.
void TdlgEditUser::EnableControls() {
  if (!FUser) return;
  const bool foreign = FUser->IsAlien();
  const bool ro = FReadOnly;
  const bool multi = FMultipleEdit;
  const bool propsOn = !(ro || foreign || multi);
  for (QGroupBox* g : {gbProperties, gbAdditional, gbDevices, velmdEMPS}) g->setEnabled(propsOn);
  // A foreign user or a multiple edit keeps a few rows usable inside the Properties panel.
  for (QWidget* w : gbProperties->findChildren<QWidget*>()) w->setEnabled(propsOn);
  // In Qt a child of a disabled parent stays disabled, so the panel must be on for its exceptions
  // to work. A foreign user keeps the caller ID, the default role and the DIDs the dial plan uses;
  // a multiple edit keeps the caller ID.
  if (!ro && (foreign || multi)) gbProperties->setEnabled(true);
  // Profiles: none for read-only or foreign; the administrator profile with the right alone.
  const bool adminOn = !ro && HasEditRight(artCMAdminAccounts);
  // The panel is also on when the administrator profile alone may be changed; the combos are then
  // set one by one.
  gbProfiles->setEnabled(!(ro || foreign) || adminOn);
  for (QComboBox* c : {cbProfile, cbPagingProfile, cbCallRecProfile}) c->setEnabled(!ro && !foreign);
  cbAdminProfile->setEnabled(adminOn);
  for (QLabel* l : gbProfiles->findChildren<QLabel*>())
    if (l->buddy()) l->setEnabled(l->buddy()->isEnabled());
  auto both = [this](QWidget* edit, bool on) {
    edit->setEnabled(on);
    if (QWidget* l = gbProperties->findChild<QLabel*>(QStringLiteral("lbl") + edit->objectName().mid(2))) l->setEnabled(on);
  };
  both(edVoiceDID, VoiceDIDEnabled && !ro && !multi);
  both(edFaxDID, FaxDIDEnabled && !ro && !multi);
  both(edCallerID, !ro);
  both(cbDefaultRole, !ro && !multi);
  // With LDAP authentication the password and its retype are switched off, and so are their
  // labels.
  const bool pwd = propsOn && !chbLDAPAuth->isChecked();
  both(edPassword, pwd);
  edConfirmPassword->setEnabled(pwd);
  if (QWidget* l = gbProperties->findChild<QLabel*>(QStringLiteral("lblConfirmPassword"))) l->setEnabled(pwd);
  // The MS Exchange id needs a profile with unified messaging through it.
  const TVelmUserProfile* p = FUserProfiles ? FUserProfiles->ById(ComboId(cbProfile)) : nullptr;
  both(edMSExchangeID, propsOn && p && p->UMviaMSExchange);
  // Not offered for a user still marked iosNew.
  btRegenerate->setEnabled(propsOn && FUser->InternalObjectState() != iosNew);
  btnAssign->setEnabled(!ro && gbDevices->isEnabled());
  btnRemove->setEnabled(!ro && gbDevices->isEnabled() && lbDevices->currentRow() >= 0);
  // Needs both gateway fields filled and no request under way. EMPSRequest clears FEMPSIdle, and
  // EMPSDone sets it again.
  const bool request = FEMPSIdle && !edJLogin->text().isEmpty() && !edJPassword1->text().isEmpty();
  btnLogin->setEnabled(request);
  btnRegister->setEnabled(request);
  // CheckUser does nothing for a multiple edit, so its button is off as well.
  btnCheck->setEnabled(!multi);
}

void TdlgEditUser::UpdateMessagingPanel() {
  const TVelmUserProfile* p = FUserProfiles ? FUserProfiles->ById(ComboId(cbProfile)) : nullptr;
  // Shown when the gateway is enabled in the settings and the selected profile allows external
  // messaging; either one missing hides the panel.
  velmdEMPS->setVisible(edit_user_detail::MessagingGatewayEnabled() &&
                          edit_user_detail::ProfileHasExternalMessaging(p));
  if (FMultipleEdit) velmdEMPS->setEnabled(false);
}

void TdlgEditUser::UpdateDevicePwd() {
  if (!FUser) return;
  // Compared with the PIN as typed, not as stored. With the device password "1234", typing 1234 as
  // the PIN switches the field to the readable text "Same as PIN"; any other PIN shows the
  // password again, masked unless "Show" is checked.
  const bool own = FUser->DevicePwd != edPIN->text();
  edDevPwd->setText(own ? FUser->DevicePwd : QStringLiteral("Same as PIN"));
  edDevPwd->setEchoMode(own && !chbShowDevPwd->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void TdlgEditUser::UserProfileChosen() {
  if (!FUser) return;
  const DB_ID chosen = ComboId(cbProfile);
  const TVelmUserProfileList* central = CentralLists().VelmUserProfiles;
  // The saved user comes from the central lists, while FUser may already hold changes not yet
  // applied.
  const TVelmUser* saved = CentralLists().VelmUsers ? CentralLists().VelmUsers->GetVelmUserByUserId(FUser->UserId) : nullptr;
  const TVelmUserProfile* savedProfile = saved && central ? central->ById(saved->ProfileID) : nullptr;
  const TVelmUserProfile* copyProfile = FUserProfiles ? FUserProfiles->ById(FUser->ProfileID) : nullptr;
  const TVelmUserProfile* chosenProfile = FUserProfiles ? FUserProfiles->ById(chosen) : nullptr;
  // Asks when the saved profile and the edited copy's profile both have voice mail and the chosen
  // one does not. A user missing from the central list has no saved profile, so no question comes
  // up.
  if (edit_user_detail::ProfileHasVoiceMail(savedProfile) && edit_user_detail::ProfileHasVoiceMail(copyProfile) &&
      chosenProfile && !edit_user_detail::ProfileHasVoiceMail(chosenProfile)) {
    if (AskWarning(QStringLiteral("You have modified the user profile setting for this user to a profile with voice "
                                  "mail disabled. Applying changes will result in all voice mails being deleted for "
                                  "this user. Do you wish to proceed?")) != mrYes) {
      FGuard = true;
      // FUser->ProfileID still holds the profile from before the choice, since choosing in the
      // combo does not write to the user. The guard keeps this step back from asking again.
      SelectComboId(cbProfile, FUser->ProfileID);
      FGuard = false;
      return;
    }
  }
  EnableControls();
  UpdateMessagingPanel();
  adjustSize();
}

void TdlgEditUser::Regenerate() {
  if (!FUser) return;
  if (AskWarning(QStringLiteral("Unmanaged device password will be regenerated. Are you sure?")) != mrYes) return;
  try {
    // Does not touch the field: the new password is shown when ExternalChange receives it for this
    // user.
    DM_RegenUserDevPsw(FUser->UserId);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TdlgEditUser::AssignDevice() {
  if (FReadOnly || !FUserDevAssoc || !FUser || !PickDevice) return;
  DB_ID device{};
  QString uniqueId, profile, type;
  if (!PickDevice(device, uniqueId, profile, type)) return;
  // A negative result means that no link was added, so the list must not get a row either. A
  // successful link goes into FUserDevAssoc right away, not on OK.
  if (FUserDevAssoc->AddAssociation(FUser->UserId, device, true) < 0) return;
  lbDevices->addItem(QStringLiteral("%1 (%2)").arg(uniqueId, profile.isEmpty() ? type : profile));
  // Added in step with the list row, so that the row numbers keep matching.
  FDeviceIds.push_back(device);
  lbDevices->setCurrentRow(lbDevices->count() - 1);
}

void TdlgEditUser::RemoveDevice() {
  const int row = lbDevices->currentRow();
  if (FReadOnly || row < 0 || size_t(row) >= FDeviceIds.size() || !FUserDevAssoc || !FUser) return;
  // Uses the id before the next line erases it; the id and the list row are then removed together.
  FUserDevAssoc->DeleteAssociation(FUser->UserId, FDeviceIds[size_t(row)], true);
  FDeviceIds.erase(FDeviceIds.begin() + row);
  // takeItem hands the item over to the caller, who has to delete it.
  delete lbDevices->takeItem(row);
  EnableControls();
}

// Writes the fields into FUser first, so the check sees what is on screen; Cancel undoes that
// through Restore. With tellWhenClean false a clean result passes without a message, as
// ExternalChange wants it.
void TdlgEditUser::CheckUser(bool tellWhenClean) {
  if (!FUser || FMultipleEdit) return;
  GetDataFromControls(*FUser);
  // The conflicts of the last check are dropped first, or solved ones would stay in the list.
  if (OrigConflictList) OrigConflictList->ClearObjectConflicts(FUser);
  else FUser->ConflictList.Clear();
  // Takes the place of the shared conflict list when the dialog was given none; its contents are
  // thrown away at the end.
  TConflictList scratch;
  TConflictList& into = OrigConflictList ? *OrigConflictList : scratch;
  if (OrigUserList) FUser->CheckForConflicts(*OrigUserList, into, QVariant());
  // The user record holds the password and the PIN once each, so a wrong retype can be seen only
  // here, by comparing the two fields.
  if (edPassword->text() != edConfirmPassword->text()) {
    const TConflictDetails d(octError, velmuctInvalidPassword, QStringLiteral("Password is not equal to the Confirmed password"));
    FUser->ConflictList.AddIfNotInTheList(FUser, d, true);
    into.AddIfNotInTheList(FUser, d, true);
  }
  if (edPIN->text() != edConfirmPIN->text()) {
    const TConflictDetails d(octError, velmuctInvalidPIN, QStringLiteral("PIN is not equal to the Confirmed PIN"));
    FUser->ConflictList.AddIfNotInTheList(FUser, d, false);
    into.AddIfNotInTheList(FUser, d, false);
  }
  FillConflicts();
  adjustSize();
  if (tellWhenClean && FUser->ConflictList.Count() == 0) ShowInfoDlg(QStringLiteral("No conflicts remaining"));
}

void TdlgEditUser::GetDataFromControls(TVelmUser& user) {
  // Called while the user still holds its old keys, with the new ones as arguments; the
  // assignments follow. Restore keeps the same order.
  user.MoveIndexes(edExtension->text(), edID->text(), edMSExchangeID->text(), edFaxDID->text(), edVoiceDID->text(),
                   edLogin->text());
  user.UniqueID = edID->text().left(31);
  user.FirstName = edFirstName->text().left(31);
  user.LastName = edLastName->text().left(31);
  user.Pseudonym = edPseudonym->text().left(31);
  user.Login = edLogin->text();
  user.Password = edPassword->text();
  using edit_user_detail::Latin1Cut;
  // The extension, the DIDs and the caller ID are reduced to Latin-1, whereas names keep their
  // full character set.
  user.SetExtension(Latin1Cut(edExtension->text(), 31));
  user.DID = Latin1Cut(edVoiceDID->text(), 31);
  user.FaxDID = Latin1Cut(edFaxDID->text(), 31);
  user.CallerID = Latin1Cut(edCallerID->text(), 31);
  user.MSExchangeID = edMSExchangeID->text();
  user.HomePhone = edHomePhone->text().left(31);
  user.CellPhone = edCellPhone->text().left(31);
  user.FaxNumber = edFaxNumber->text().left(31);
  user.EMail = edEMail->text().left(255);
  user.EMail2 = edEMail2->text().left(255);
  user.JID = edJLogin->text().left(255);
  user.JPassword1 = edJPassword1->text();
  user.PIN = edPIN->text();
  user.LDAPAuth = chbLDAPAuth->isChecked();
  user.ProfileID = ComboId(cbProfile);
  user.AdminProfileID = ComboId(cbAdminProfile);
  user.PagingProfileID = ComboId(cbPagingProfile);
  user.CallRecProfileID = ComboId(cbCallRecProfile);
  user.DefaultRoleID = ReadDefaultRoleFromUI();
  for (QLineEdit* e : CustomEdits) {
    const int tag = e->property("tag").toInt();
    // Guards against fields the user has no slot for. With three custom values the tags 33 to 35
    // pass and map to the indexes 0 to 2.
    if (tag >= 33 && tag <= 32 + user.CustomFieldCount()) user.SetCustomField(tag - 33, e->text());
  }
}

DB_ID TdlgEditUser::ReadDefaultRoleFromUI() const { return ComboId(cbDefaultRole); }
DB_ID TdlgEditUser::ReadAdminProfileFromUI() const { return ComboId(cbAdminProfile); }

void TdlgEditUser::EMPSRequest(bool registration) {
  if (!FEMPSIdle) return;
  // Cleared before the request: the first call to Instance() after a login may process events for
  // up to five seconds, and a second click in that time must do nothing.
  FEMPSIdle = false;
  FMarqueeStep = 0;
  FMarqueeTimer->start();
  EnableControls();
  try {
    if (registration) TEMPSService::Instance().TryToRegister(edJLogin->text(), edJPassword1->text());
    else TEMPSService::Instance().TryToLogin(edJLogin->text(), edJPassword1->text());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);  // no answer follows: the dialog stays busy
  }
}

// Ends the busy state whatever the outcome. A missing result counts as a failure, and the result's
// data is used during this call alone.
void TdlgEditUser::EMPSDone(int kind, const TEMPSDone* result) {
  FEMPSIdle = true;
  FMarqueeTimer->stop();
  lblMarquee->clear();
  EnableControls();
  const QString title = kind == 0 ? QStringLiteral("Login") : QStringLiteral("User registration");
  const bool ok = result && result->success;
  QString text = ok ? QStringLiteral("%1 successful.").arg(title) : QStringLiteral("%1 failed.").arg(title);
  UTC_EMPSStatus = kind == 0 || kind == 1 ? text : QStringLiteral("Unknown status");
  if (result && !result->condition.isEmpty()) {
    const QString why = TEMPSService::Instance().DescribeError(result->condition);
    // The reason is added when the library has a text for the condition; UTC_EMPSStatus, set
    // above, stays without it.
    if (!why.isEmpty()) text += QStringLiteral("\r") + QStringLiteral("Error: %1").arg(why);
  }
  if (ok) ShowInfoDlg(text);
  else ShowWarningDlg(text);
}

void TdlgEditUser::ExternalChange(const TAdminUINotification* n) {
  if (!n || !FUser) return;
  const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
  // Other kinds of change do not concern the editor.
  if (!d.Has(echkUser) && !d.Has(echkUserProfile) && !d.Has(echkDevicePwd)) return;
  const DB_ID me = FUser->UserId;
  // Deletion is handled first and ends the method, because there is nothing left to refresh.
  for (xrpc_uint32_t i = 0; i < n->del_Users.List.len; ++i)
    if (DB_IDCmp(Id(n->del_Users.List.val[i]), me) == 0) {
      ShowInfoDlg(QStringLiteral("User you currently editing has been deleted by other Administrator.\r\nThe dialog will be closed"));
      reject();
      return;
    }
  bool updated = false;
  for (xrpc_uint32_t i = 0; i < n->upd_Users.List.len; ++i)
    if (DB_IDCmp(Id(n->upd_Users.List.val[i].User_ID), me) == 0) {
      // The live record and the snapshot both take the new data, so a later Cancel goes back to
      // the updated user and not to the state before the change.
      FUser->GetFromSCCStruct(n->upd_Users.List.val[i]);
      TempUser->GetFromSCCStruct(n->upd_Users.List.val[i]);
      updated = true;
    }
  for (xrpc_uint32_t i = 0; i < n->upd_UserDevPsw.List.len; ++i)
    if (DB_IDCmp(Id(n->upd_UserDevPsw.List.val[i].ID), me) == 0) {
      FUser->DevicePwd = QString::fromLatin1(n->upd_UserDevPsw.List.val[i].Str);
      UpdateDevicePwd();
      // Clone copies into its argument, so here the snapshot follows FUser and a Cancel keeps the
      // new device password.
      FUser->Clone(*TempUser);
    }
  if (d.Has(echkUserProfile)) {
    // The selection is remembered by id, because the rebuilt list may have another order. If the
    // profile is gone, the combo ends without a selection.
    const DB_ID current = ComboId(cbProfile);
    FGuard = true;
    cbProfile->clear();
    QStringList names;
    std::vector<TGeneralProfile*> objects;
    if (FUserProfiles) FUserProfiles->AssignProfileNames(names, objects, false);
    for (size_t i = 0; i < objects.size(); ++i) {
      const DB_ID id = objects[i]->ProfileId();
      cbProfile->addItem(names[qsizetype(i)], QVariant::fromValue(QList<qint64>{qint64(id.boxID), qint64(id.dbID)}));
    }
    SelectComboId(cbProfile, current);
    FGuard = false;
  }
  if (updated) {
    ShowInfoDlg(QStringLiteral("User you currently editing has been updated by Velm or other Administrator."));
    // Must come before the check, which reads the fields back into FUser and would otherwise
    // overwrite the update with the old text.
    ShowUser();
    CheckUser(false);
  }
}

void TdlgEditUser::Restore() {
  if (!FUser || !TempUser) return;
  // As in GetDataFromControls, the indexes are moved to the snapshot's keys before the fields
  // change back.
  FUser->MoveIndexes(TempUser->Extension(), TempUser->UniqueID, TempUser->MSExchangeID, TempUser->FaxDID,
                     TempUser->DID, TempUser->Login);
  // Kept aside and put back, so that the user stays attached to its list whatever the snapshot
  // holds.
  TVelmUserList* parent = FUser->ParentList;
  TempUser->Clone(*FUser);
  FUser->ParentList = parent;
  if (OrigConflictList) OrigConflictList->ClearObjectConflicts(FUser);
  else FUser->ConflictList.Clear();
  TConflictList scratch;
  // The old values may conflict with other users again, or no longer do, so the conflicts are
  // worked out afresh.
  if (OrigUserList) FUser->CheckForConflicts(*OrigUserList, OrigConflictList ? *OrigConflictList : scratch, QVariant());
}

// Both buttons and reject() pass through here. Returning without calling the base class keeps the
// dialog open. On acceptance the fields are not copied into FUser here; that is left to
// GetDataFromControls.
void TdlgEditUser::done(int result) {
  if (result == QDialog::Accepted && edPassword->text() != edConfirmPassword->text()) {
    ShowErrorDlg(QStringLiteral("Password is not equal to the Confirmed password"));
    return;
  }
  // A PIN that differs from its retype does not keep the dialog open ("Chec&k" lists it).
  if (result != QDialog::Accepted) Restore();
  FMarqueeTimer->stop();
  TVelmDialog::done(result);
}

bool TdlgEditUser::event(QEvent* e) {
  // Bus messages carry their data as pointers in WParam or LParam. The gateway result is valid
  // during the send, so it is handled at once and not stored.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    if (m.Msg == VELM_EMPS_DONE) {
      EMPSDone(int(m.WParam), reinterpret_cast<const TEMPSDone*>(m.LParam));
      return true;
    }
    if (m.Msg == VELM_EXT_CHANGE_NOTIFICATION) {
      ExternalChange(reinterpret_cast<const TAdminUINotification*>(m.WParam));
      return true;
    }
  }
  return TVelmDialog::event(e);
}
