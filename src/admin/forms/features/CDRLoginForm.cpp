/*
 * Runs the "CDR Settings" window with its access, connection and truncation tabs. Load reads the
 * stored values into members, SetToUI copies them to the controls, and each edit leads to
 * SomethingChanged, which checks the controls against the rules and the loaded values and sets the
 * buttons and marks. Apply stores the parts through Save and, on systems with service protection,
 * SaveToTables. The members filled by loading are the baseline for "changed", so they must be
 * refreshed whenever something is stored. FSilent holds SomethingChanged back while code fills the
 * controls.
 */
#include "CDRLoginForm.h"
#include "common/AdminGlyphs.h"

#include "core/CDRLibWrapper.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "CDRConnection.h"
#include "common/VelmIni.h"
#include "grid/ErrorList.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "uilib/router/SWR_Exports.h"

namespace cdrloginform {
// The edit is made without a parent; it gets one from the layout, at once or when that layout is
// itself added to a widget's layout. The row's label becomes the edit's buddy, so the "&" letters
// in the captions move the focus.
QLineEdit* AddEdit(QFormLayout* form, const QString& label, bool password = false) {
  auto* e = new QLineEdit;
  if (password) e->setEchoMode(QLineEdit::Password);
  form->addRow(label, e);
  return e;
}
// Seconds since midnight, the form in which the nightly truncation time is stored: 01:30:15 gives
// 3600 + 1800 + 15 = 5415.
int SecondsOf(const QTime& t) { return t.hour() * 3600 + t.minute() * 60 + t.second(); }
}  // namespace cdrloginform

// The controls are built and connected first, then the data is loaded. LoadFromTables has to run
// before SetToUI, because SetToUI takes the state of the access check box from FEnableAccess.
TfrmCDRLoginData::TfrmCDRLoginData(QWidget* parent) : QWidget(parent) {
  using cdrloginform::AddEdit;
  setObjectName(QStringLiteral("TfrmCDRLoginData"));
  // Closing deletes the window, so no pointer to it may be used after an accepted close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("CDR Settings"));
  resize(460, 420);
  pcMain = new QTabWidget(this);

  tsAccess = new QWidget;
  pcMain->addTab(tsAccess, QStringLiteral("Velm CDR Access"));
  cbEnableAccess = new QCheckBox(QStringLiteral("Enable access to CDR database"), tsAccess);
  pnlLogin = new QWidget(tsAccess);
  auto* loginForm = new QFormLayout(pnlLogin);
  loginForm->setContentsMargins(0, 0, 0, 0);
  edLogin = AddEdit(loginForm, QStringLiteral("&Login:"));
  auto* pwForm = new QFormLayout;
  edPassword = AddEdit(pwForm, QStringLiteral("&Password:"), true);
  edConfirm = AddEdit(pwForm, QStringLiteral("Co&nfirm Password:"), true);
  auto* accessLayout = new QVBoxLayout(tsAccess);
  accessLayout->addWidget(cbEnableAccess);
  accessLayout->addWidget(pnlLogin);
  accessLayout->addLayout(pwForm);
  accessLayout->addStretch();

  tsConnection = new QWidget;
  pcMain->addTab(tsConnection, QStringLiteral("Connection Settings"));
  // Radio buttons with the same parent exclude each other. This pair sits on the connection page
  // and the Regular/Night pair on the truncation page, so the two choices stay independent; giving
  // them one common parent would merge them into a single group.
  rbVelm = new QRadioButton(QStringLiteral("Use Velm CDR DB"), tsConnection);
  rbCustom = new QRadioButton(QStringLiteral("Custom"), tsConnection);
  pnlCustom = new QGroupBox(tsConnection);
  auto* customForm = new QFormLayout(pnlCustom);
  edServer = AddEdit(customForm, QStringLiteral("Server:"));
  edPort = AddEdit(customForm, QStringLiteral("Port:"));
  edDBName = AddEdit(customForm, QStringLiteral("DB Name:"));
  edConnLogin = AddEdit(customForm, QStringLiteral("Login:"));
  edConnPassword = AddEdit(customForm, QStringLiteral("Password:"), true);
  btnTest = new QPushButton(QStringLiteral("Test Connection"), tsConnection);
  auto* connLayout = new QVBoxLayout(tsConnection);
  connLayout->addWidget(rbVelm);
  connLayout->addWidget(rbCustom);
  connLayout->addWidget(pnlCustom);
  connLayout->addWidget(btnTest, 0, Qt::AlignRight);
  connLayout->addStretch();

  tsTruncation = new QWidget;
  pcMain->addTab(tsTruncation, QStringLiteral("Truncation"));
  rbRegular = new QRadioButton(QStringLiteral("Regular"), tsTruncation);
  rbNight = new QRadioButton(QStringLiteral("Night"), tsTruncation);
  lblTime = new QLabel(QStringLiteral("Time:"), tsTruncation);
  dtpTime = new QTimeEdit(tsTruncation);
  dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(lblTime);
  timeRow->addWidget(dtpTime);
  timeRow->addStretch();
  auto* truncLayout = new QVBoxLayout(tsTruncation);
  truncLayout->addWidget(rbRegular);
  truncLayout->addWidget(rbNight);
  truncLayout->addLayout(timeRow);
  truncLayout->addStretch();

  // Every check of the settings is an error; the list hides itself while there is none.
  elErrors = new VelmGrid::TErrorList(this);
  elErrors->setObjectName(QStringLiteral("elErrors"));
  elErrors->setFixedHeight(72);
  if (TGlyphsDM* glyphs = GlyphsDM()) elErrors->SetImages(glyphs->ImageList);
  // The list fetches its lines from FErrors when it is updated, so FErrors must be set before
  // UpdateList. Line breaks become blanks so that an error stays on one row.
  elErrors->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    for (const TCDRError& e : FErrors) lines.Add(QString(e.message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
  };
  elErrors->OnGetGlyphIndex = [](QObject*, qintptr) { return int(cgkError); };
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcMain, 1);
  main->addWidget(elErrors);
  main->addLayout(buttons);

  for (QLineEdit* e : {edLogin, edPassword, edConfirm, edServer, edPort, edDBName, edConnLogin, edConnPassword})
    connect(e, &QLineEdit::textChanged, this, [this] { SomethingChanged(); });
  // Switching a radio pair fires twice, once for the button going off and once for the one going
  // on. That is harmless, because SomethingChanged works everything out anew from the controls.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cbEnableAccess, rbVelm, rbCustom, rbRegular, rbNight})
    connect(b, &QAbstractButton::toggled, this, [this] { SomethingChanged(); });
  connect(dtpTime, &QTimeEdit::timeChanged, this, [this] { SomethingChanged(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnTest, &QPushButton::clicked, this, [this] { TestConnection(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });

  // Without service protection the access is taken as enabled and the check box is hidden. It
  // still has to be checked, since SomethingChanged enables the login and password edits by it;
  // SetToUI does that from FEnableAccess.
  if (HasServiceProtection()) {
    LoadFromTables();
  } else {
    FEnableAccess = true;
    cbEnableAccess->setEnabled(false);
    cbEnableAccess->hide();
  }
  ReadFormPlacement(this, false);
  Load();
  SetToUI();
}

TfrmCDRLoginData::~TfrmCDRLoginData() { SaveFormPlacement(this); }

// Decides whether the access check box is backed by the service protection tables. On other system
// types this window neither reads nor writes them.
bool TfrmCDRLoginData::HasServiceProtection() const {
  const std::int32_t type = GetSystemType();
  return type == 9 || type == 8;
}

// Reads the baseline anew, at the start and when changes are discarded. FCDR is this window's own
// copy, so edits to it do not reach the stored settings before Save queues it. FEnableAccess is
// not read here; it keeps the value of the last LoadFromTables.
void TfrmCDRLoginData::Load() {
  FCDR.reset(KDB_Settings::SettingsModule().Clone_cdr());
  FConnectionSettings = GetCDRConnectionSettings();
  try {
    FLoginData = GetLoginData(ltCDR);
  } catch (const EVelmDllException& e) {
    // After a failed read the window goes on with an empty account, so the other tabs remain
    // usable.
    FLoginData = TLoginData();
    ShowDLLException(e);
  }
  // With no login name of its own the account shows no login row. FormValues passes on the same
  // flag, so the hidden field cannot raise a "blank" error.
  pnlLogin->setVisible(FLoginData.useLogin);
}

// Each setText and setChecked below would trigger a check of half-filled controls. The counter
// holds those back, and one check runs at the end.
void TfrmCDRLoginData::SetToUI() {
  ++FSilent;
  edLogin->setText(FLoginData.login);
  edPassword->setText(FLoginData.password);
  // The confirmation starts out equal to the stored password, so an untouched window shows no
  // mismatch and no change.
  edConfirm->setText(FLoginData.password);
  cbEnableAccess->setChecked(FEnableAccess);
  const TCDRConnectionSettings& c = FConnectionSettings;
  (c.useVelm ? rbVelm : rbCustom)->setChecked(true);
  edServer->setText(c.server);
  edPort->setText(QString::number(c.port));
  edDBName->setText(c.dbname);
  edConnLogin->setText(c.login);
  edConnPassword->setText(c.password);
  const bool night = FCDR && FCDR->truncationSettings &&
                     FCDR->truncationSettings->behaviour == KDB_Settings::TCDRTruncationBehaviour::cdrtbByTime;
  (night ? rbNight : rbRegular)->setChecked(true);
  // Missing truncation settings count as 0. For "Night" a value of 81000 is shown as 22:30:00; a
  // value outside one day is shown as midnight.
  const int value = FCDR && FCDR->truncationSettings ? FCDR->truncationSettings->value : 0;
  // The value is a time of day only for "Night"; for "Regular" it is the system's size limit.
  dtpTime->setTime(QTime(0, 0).addSecs(night && value >= 0 && value < 86400 ? value : 0));
  --FSilent;
  // This must follow the decrement, or the call would return at once and leave buttons and marks
  // as they were.
  SomethingChanged();
}

// Takes the texts as typed; the port stays text so that the check can refuse what is not a number.
// useLogin has no control and comes from the loaded account.
TCDRFormValues TfrmCDRLoginData::FormValues() const {
  TCDRFormValues v;
  v.useLogin = FLoginData.useLogin;
  v.login = edLogin->text();
  v.password = edPassword->text();
  v.confirm = edConfirm->text();
  v.custom = rbCustom->isChecked();
  v.server = edServer->text();
  v.port = edPort->text();
  v.dbname = edDBName->text();
  v.connLogin = edConnLogin->text();
  v.connPassword = edConnPassword->text();
  return v;
}

// The one place that derives errors, tab marks, button states and enabled fields from the
// controls. It changes no setting, so it may be called at any time once the controls exist, and
// must be called after anything that alters the baseline.
void TfrmCDRLoginData::SomethingChanged() {
  if (FSilent > 0) return;
  FErrors = CheckCDRValues(FormValues());
  bool accessMark = false, connectionMark = false;
  elErrors->UpdateList();
  for (const TCDRError& e : FErrors) {
    accessMark = accessMark || e.tab == TCDRTab::Access;
    connectionMark = connectionMark || e.tab == TCDRTab::Connection;
  }
  const QIcon mark = CommonGlyphIcon(cgkError);
  // An empty icon removes the mark of an earlier check. Errors with TCDRTab::None appear in the
  // list but mark no tab.
  pcMain->setTabIcon(pcMain->indexOf(tsAccess), accessMark ? mark : QIcon());
  pcMain->setTabIcon(pcMain->indexOf(tsConnection), connectionMark ? mark : QIcon());
  const bool changed = IsDataChanged();
  btnApply->setEnabled(FErrors.empty() && changed);
  // Testing depends on the connection fields alone, so it stays possible while the access password
  // is still wrong.
  btnTest->setEnabled(!connectionMark);
  btnCloseCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  dtpTime->setEnabled(rbNight->isChecked());
  lblTime->setEnabled(rbNight->isChecked());
  pnlCustom->setEnabled(rbCustom->isChecked());
  for (QLineEdit* e : {edLogin, edPassword, edConfirm}) e->setEnabled(cbEnableAccess->isChecked());
}

// Compares the controls with what was last loaded or stored. The result decides the Apply button,
// the Close/Cancel caption and whether closing asks first, so a new control has to be added here
// as well as to SetToUI.
bool TfrmCDRLoginData::IsDataChanged() const {
  const TCDRConnectionSettings& c = FConnectionSettings;
  bool portOk = false;
  // The port is compared as a number, so "03306" is no change against a stored 3306.
  const int port = edPort->text().toInt(&portOk);
  const int value = FCDR && FCDR->truncationSettings ? FCDR->truncationSettings->value : 0;
  const bool night = FCDR && FCDR->truncationSettings &&
                     FCDR->truncationSettings->behaviour == KDB_Settings::TCDRTruncationBehaviour::cdrtbByTime;
  // The time is compared only when the stored policy is already "Night"; a switch from "Regular"
  // to "Night" is a change by the radio button alone. The confirmation is compared with the stored
  // password too, so typing there is enough to count as a change.
  return rbVelm->isChecked() != c.useVelm || edServer->text() != c.server || (portOk ? port : 0) != int(c.port) ||
         edDBName->text() != c.dbname || edConnLogin->text() != c.login || edConnPassword->text() != c.password ||
         edLogin->text() != FLoginData.login || edPassword->text() != FLoginData.password ||
         cbEnableAccess->isChecked() != FEnableAccess || edConfirm->text() != FLoginData.password ||
         rbNight->isChecked() != night || (night && cdrloginform::SecondsOf(dtpTime->time()) != value);
}

// Both callers pass a copy of FConnectionSettings, so a field not set here would keep its stored
// value. The driver is not taken from a control but set to kCDRDefaultDriver each time.
void TfrmCDRLoginData::GetConSettingsFromUI(TCDRConnectionSettings& s) const {
  s.useVelm = rbVelm->isChecked();
  s.server = edServer->text();
  s.port = CDRPortFromText(edPort->text());
  s.dbname = edDBName->text();
  s.login = edConnLogin->text();
  s.password = edConnPassword->text();
  s.driver = kCDRDefaultDriver;
}

// Does nothing while errors are listed, whoever calls it. The closing SomethingChanged compares
// the controls with the refreshed baseline and so resets the buttons.
void TfrmCDRLoginData::Apply() {
  if (!FErrors.empty()) return;
  Save();
  if (HasServiceProtection()) SaveToTables();
  SomethingChanged();
}

// Stores truncation, access account and connection one after the other. Each part stands alone: a
// DLL error in the first or second is shown, and the following parts are still stored.
void TfrmCDRLoginData::Save() {
  if (FCDR && FCDR->truncationSettings) {
    FCDR->truncationSettings->behaviour = rbRegular->isChecked() ? KDB_Settings::TCDRTruncationBehaviour::cdrtbBySize
                                                                 : KDB_Settings::TCDRTruncationBehaviour::cdrtbByTime;
    if (rbNight->isChecked()) FCDR->truncationSettings->value = cdrloginform::SecondsOf(dtpTime->time());
    const KDB_Settings::TCDRSettings* stored = KDB_Settings::SettingsModule().cdr();
    // An unchanged copy starts no transaction, so applying just a new password leaves the
    // truncation settings alone.
    if (!stored || !FCDR->Equals(*stored)) {
      try {
        TransactionDescription t = StartTransaction();
        try {
          KDB_Settings::SettingsModule().QueueForUpdate(t, {FCDR.get()});
        } catch (const EVelmDllException&) {
          // The open transaction is given up before the error travels on to the outer catch, which
          // shows it.
          AbandonTransaction();
          throw;
        }
        CommitTransaction();
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
    }
  }
  FLoginData.login = edLogin->text();
  FLoginData.password = edPassword->text();
  try {
    ChangeLoginData(ltCDR, FLoginData);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  TCDRConnectionSettings s = FConnectionSettings;
  GetConSettingsFromUI(s);
  if (!s.Equals(FConnectionSettings)) {
    SetCDRConnectionSettings(s);
    // The settings are read back so that the baseline, and the string for the reports, hold what
    // was really stored.
    FConnectionSettings = GetCDRConnectionSettings();
    // The reports read the database with the stored settings from now on.
    TVelmCDRLibWrapper::Instance().SetConnectionString(
        CDRODBCConnectionString(FConnectionSettings, TMySQLODBCChecker::ResolveDriver(FConnectionSettings.driver)));
  }
}

// Works with the window's current contents, applied or not, and stores nothing.
bool TfrmCDRLoginData::TestConnection(QString* message) {
  TCDRConnectionSettings s = FConnectionSettings;
  GetConSettingsFromUI(s);
  // The check has said what is missing; the connection is tried all the same and its error shown.
  QString driver;
  // The result is not needed here: with no driver found `driver` stays empty, and
  // CDRODBCConnectionString then falls back to the driver named in the settings.
  TMySQLODBCChecker::CheckAndInstall(s.driver, &driver);
  QString error;
  // The attempt blocks this thread until it succeeds or fails, with a login timeout of 10 seconds
  // by default. The cursor is restored before a message box opens.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = TestCDRConnection(CDRODBCConnectionString(s, driver), &error);
  QGuiApplication::restoreOverrideCursor();
  const QString text = ok ? QStringLiteral("Connected successfully")
                          : QStringLiteral("Could not connect to the CDR database.\r\n%1").arg(error);
  if (message) *message = text;
  if (ok)
    VelmMessageDlg(this, windowTitle(), text, mtInformation, mbOK, 0);
  else
    ShowErrorDlg(text);
  return ok;
}

// With changes present the button is "Cancel": after confirmation it goes back to the stored
// values and the window stays open. A second click then finds no changes and closes.
void TfrmCDRLoginData::CloseCancelClick() {
  if (IsDataChanged()) {
    if (DiscardConfirmed()) {
      Load();
      SetToUI();
    }
    return;
  }
  close();
}

// Covers the ways of closing that bypass the button, such as the title bar. Coming from
// CloseCancelClick there are no changes left, so the question is not asked twice.
void TfrmCDRLoginData::closeEvent(QCloseEvent* e) {
  if (IsDataChanged() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}

// Finds the id of the column titled "CDR", then looks for an interface whose entry with that id is
// allowed. One such interface is enough: with the first on drop and the second on allow, the
// access counts as enabled. If reading fails, the error is shown and the access counts as
// disabled.
void TfrmCDRLoginData::LoadFromTables() {
  FEnableAccess = false;
  // The structures start zeroed so that the Free calls at the end meet defined contents even when
  // a call throws before filling them.
  SWR::t_svcprt_table table{};
  SWR::t_svcprt_data_list data{};
  SWR::t_svcprt_states states{};
  try {
    SWR_Get_Svc_Prt_States(&states);
    SWR_Get_Svc_Prt_Table(&table);
    Fid = 0;
    for (xrpc_uint32_t i = 0; i < table.columns.len; ++i) {
      const char* title = table.columns.val[i].title;  // the records are packed: copy, never bind
      if (title && QString::fromLatin1(title) == QLatin1String("CDR")) {
        Fid = table.columns.val[i].id;
        break;
      }
    }
    SWR_Get_Svc_Prt_Data(&data);
    if (data.err == 0) {
      // The break below leaves just the inner loop; the test of FEnableAccess ends the outer one.
      for (xrpc_uint32_t i = 0; i < data.int_list.len && !FEnableAccess; ++i)
        for (xrpc_uint32_t j = 0; j < data.int_list.val[i].svc_list.len; ++j) {
          const SWR::t_svcprt_svc& svc = data.int_list.val[i].svc_list.val[j];
          if (svc.id == Fid && svc.state == SWR::SVCPRT_STATE_ALLOW) {
            FEnableAccess = true;
            break;
          }
        }
    }
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Error occured while reading interface info\r\nErorr:\"%1\"").arg(e.Message()));
  }
  SWR::t_svcprt_states_Free(&states);
  SWR::t_svcprt_table_Free(&table);
  SWR::t_svcprt_data_list_Free(&data);
}

// Reads the current table again, changes just the entries of the CDR column and sends the whole
// table back. The state goes to all interfaces alike: checking the box allows CDR on each of them,
// even if it was allowed on one before.
void TfrmCDRLoginData::SaveToTables() {
  FEnableAccess = cbEnableAccess->isChecked();
  SWR::t_svcprt_data_list data{};
  try {
    SWR_Get_Svc_Prt_Data(&data);
    if (data.err == 0) {
      for (xrpc_uint32_t i = 0; i < data.int_list.len; ++i)
        for (xrpc_uint32_t j = 0; j < data.int_list.val[i].svc_list.len; ++j) {
          SWR::t_svcprt_svc& svc = data.int_list.val[i].svc_list.val[j];
          if (svc.id == Fid) svc.state = FEnableAccess ? SWR::SVCPRT_STATE_ALLOW : SWR::SVCPRT_STATE_DROP;
        }
      SWR::t_svcprt_data_result result{};
      SWR_Set_Svc_Prt_Data(&result, &data);
      if (result.err == 0) {
        // The hash returned for the accepted table ties the steps together: the trial is started
        // with it and then committed with the same one.
        SWR_Start_Trial_Svc_Prt_Data(result.hash);
        SWR_Commit_Svc_Prt_Data(result.hash);
      }
    }
  } catch (const EVelmError&) {
  }
  SWR::t_svcprt_data_list_Free(&data);
  // Reading back replaces the wished state with the one the system holds, so after a refused or
  // failed change the check box returns to the real state.
  LoadFromTables();
  // Held back because Apply calls SomethingChanged itself right after this.
  ++FSilent;
  cbEnableAccess->setChecked(FEnableAccess);
  --FSilent;
}
