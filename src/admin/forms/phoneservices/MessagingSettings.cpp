/*
 * Edits two groups of system settings, external messaging and web chat, each in a window of its
 * own. Both windows work on a private clone of the stored record: Load takes the clone and fills
 * the controls while a flag silences their change handlers, and Apply queues the clone for update
 * inside a transaction. The messaging window copies each edit into its clone at once, checks it
 * and compares it with the stored record, while the web chat window just notes that something
 * changed. A library error during the write abandons the transaction and leaves the edits on
 * screen. The wrappers near the end let UI tests address the same controls by name.
 */
#include "MessagingSettings.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "common/AdminGlyphs.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "kdb/modules/ConfigurationModules.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include "grid/VelmSpin.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace phs_messaging {

constexpr int kRightEMPS = 56;            // artEMPS
constexpr int kRightSystemSettings = 23;  // artSystemSettings: the web chat window's right

VelmGrid::TVelmSpinEdit* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* s = new VelmGrid::TVelmSpinEdit(parent);
  s->setObjectName(QLatin1String(name));
  s->SetMaxValue(high);  // the maximum first: a minimum above 0 then shows in the text
  s->SetMinValue(low);
  return s;
}

// A spin edit followed by the unit it counts.
QWidget* WithUnit(QWidget* parent, QWidget* spin, const QString& unit) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  // The layout makes the spin edit a child of the box, whatever parent it was created with. The
  // window's pointer to it stays valid because the box is itself placed in the window.
  row->addWidget(spin);
  row->addWidget(new QLabel(unit, box));
  row->addStretch(1);
  return box;
}

}  // namespace phs_messaging

// ---- External Messaging Settings ---------------------------------------------------------------

TfrmEMPSSettings::TfrmEMPSSettings(QWidget* parent) : QWidget(parent) {
  using phs_messaging::Spin;
  setObjectName(QStringLiteral("frmEMPSSettings"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  auto* root = new QVBoxLayout(this);
  pnlTurnOnOff = new QWidget(this);
  pnlTurnOnOff->setObjectName(QStringLiteral("pnlTurnOnOff"));
  auto* on = new QHBoxLayout(pnlTurnOnOff);
  on->setContentsMargins(0, 0, 0, 0);
  cbEnabled = new QCheckBox(QStringLiteral("Enabled"), pnlTurnOnOff);
  cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
  on->addWidget(cbEnabled);
  root->addWidget(pnlTurnOnOff);

  velmdConnection = new QGroupBox(QStringLiteral("Connection"), this);
  velmdConnection->setObjectName(QStringLiteral("velmdConnection"));
  auto* cf = new QFormLayout(velmdConnection);
  edServer = new QLineEdit(velmdConnection);
  edServer->setObjectName(QStringLiteral("edServer"));
  velmsePort = Spin(velmdConnection, "velmsePort", 1, 65535);
  edResource = new QLineEdit(velmdConnection);
  edResource->setObjectName(QStringLiteral("edResource"));
  cbUseAddress = new QCheckBox(QStringLiteral("Use following host for connection"), velmdConnection);
  cbUseAddress->setObjectName(QStringLiteral("cbUseAddress"));
  edAddress = new QLineEdit(velmdConnection);
  edAddress->setObjectName(QStringLiteral("edAddress"));
  cf->addRow(QStringLiteral("Login server:"), edServer);
  cf->addRow(QStringLiteral("Port:"), velmsePort);
  cf->addRow(QStringLiteral("Resource:"), edResource);
  cf->addRow(cbUseAddress);
  cf->addRow(QStringLiteral("Host: "), edAddress);
  root->addWidget(velmdConnection);

  velmdLimits = new QGroupBox(QStringLiteral("Limits"), this);
  velmdLimits->setObjectName(QStringLiteral("velmdLimits"));
  auto* lf = new QFormLayout(velmdLimits);
  velmseConnectInterval = Spin(velmdLimits, "velmseConnectInterval", 0, 120);
  velmseSpeed = Spin(velmdLimits, "velmseSpeed", 1, 1024);
  velmseTimeout = Spin(velmdLimits, "velmseTimeout", 1, 3600);
  lf->addRow(QStringLiteral("Connect Interval:"), velmseConnectInterval);
  lf->addRow(QStringLiteral("Speed (bytes/s):"), velmseSpeed);
  lf->addRow(QStringLiteral("Timeout:"), velmseTimeout);
  root->addWidget(velmdLimits);

  // Every test error is of level error; with none, "No errors found" and the success glyph.
  elConflicts = new VelmGrid::TErrorList(this);
  elConflicts->setObjectName(QStringLiteral("elConflicts"));
  elConflicts->setFixedHeight(48);
  if (TGlyphsDM* glyphs = GlyphsDM()) elConflicts->SetImages(glyphs->ImageList);
  elConflicts->SetNoErrorGlyphIndex(cgkSuccess);
  // The list isn't handed the errors; it fetches FErrors through this callback. Test therefore has
  // to fill FErrors before UpdateStates calls UpdateList.
  elConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    for (const QString& e : FErrors) lines.Add(e);
  };
  elConflicts->OnGetGlyphIndex = [](QObject*, qintptr) { return int(cgkError); };
  root->addWidget(elConflicts);
  root->addStretch(1);
  DialogPanel = new VelmGrid::TDialogPanel(this);
  DialogPanel->setObjectName(QStringLiteral("DialogPanel"));
  DialogPanel->setFixedHeight(DialogPanel->height());  // the panel lays out its buttons itself
  root->addWidget(DialogPanel);

  // The handlers are connected before the first Load, which is why Load has to hold them off with
  // FInternalChange.
  for (QLineEdit* e : {edServer, edResource, edAddress})
    connect(e, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  for (QCheckBox* b : {cbEnabled, cbUseAddress}) connect(b, &QCheckBox::toggled, this, [this] { ControlsChanged(); });
  for (VelmGrid::TVelmSpinEdit* s : {velmsePort, velmseConnectInterval, velmseSpeed, velmseTimeout})
    s->OnChange = [this](QObject*) { ControlsChanged(); };
  DialogPanel->SetOnApply([this](QObject*) { Apply(); });
  DialogPanel->OnCancel = [this](QObject*) { CancelClick(); };
  DialogPanel->OnClose = [this](QObject*) { close(); };

  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 440);
  ReadFormPlacement(this, true);
  // Read before Load, because UpdateStates at the end of Load already needs it to enable the
  // groups.
  FCanEdit = HasEditRight(phs_messaging::kRightEMPS);
  try {
    // A failed load still leaves the window open. FEMPSSettings may then be null, which
    // ControlsChanged and Apply check for.
    Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  setWindowTitle(GetFormCaption(QStringLiteral("External Messaging Settings"), FCanEdit));
  DialogPanel->SetHasEditRights(FCanEdit);
  // UpdateStates also keeps the two groups off without the right, but the panel with the Enabled
  // box is switched off here alone.
  for (QWidget* w : std::initializer_list<QWidget*>{pnlTurnOnOff, velmdConnection, velmdLimits})
    if (!FCanEdit) w->setEnabled(false);
}

TfrmEMPSSettings::~TfrmEMPSSettings() {
  // The children are deleted after this body, when the window's own members are already gone. A
  // signal sent by a dying control must not run a handler that uses them.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  SaveFormPlacement(this);
}

void TfrmEMPSSettings::Load() {
  // The window owns the clone, and each load replaces it, so references into the old one must not
  // be kept across Load.
  FEMPSSettings.reset(KDB_Settings::SettingsModule().Clone_emps());
  if (!FEMPSSettings || !FEMPSSettings->connection || !FEMPSSettings->limits) return;
  // Without the flag the first control set would spoil the rest: toggling cbEnabled would run
  // TakeControls, which would copy the still empty edServer into the clone before the next line
  // reads the server from it.
  FInternalChange = true;
  const KDB_Settings::TEMPSSettings& s = *FEMPSSettings;
  cbEnabled->setChecked(s.enabled);
  edServer->setText(s.connection->server);
  velmsePort->SetValue(s.connection->port);
  edResource->setText(s.connection->resource);
  cbUseAddress->setChecked(s.connection->use_address);
  edAddress->setText(s.connection->address);
  velmseConnectInterval->SetValue(s.limits->connect_pause);
  velmseSpeed->SetValue(s.limits->speed);
  velmseTimeout->SetValue(s.limits->timeout);
  // Test looks at the clone, not at the controls, so it can run while the flag is set.
  // UpdateStates follows to show its result.
  Test();
  FInternalChange = false;
  UpdateStates();
}

// Copies the controls into the clone, which must not be null; both callers check that first. Texts
// are trimmed, so " host " is kept as "host" and blanks around a name don't count as a change.
void TfrmEMPSSettings::TakeControls() {
  KDB_Settings::TEMPSSettings& s = *FEMPSSettings;
  s.enabled = cbEnabled->isChecked();
  s.connection->server = edServer->text().trimmed();
  s.connection->resource = edResource->text().trimmed();
  s.connection->address = edAddress->text().trimmed();
  s.connection->port = velmsePort->GetValue();
  s.connection->use_address = cbUseAddress->isChecked();
  s.limits->timeout = velmseTimeout->GetValue();
  s.limits->speed = velmseSpeed->GetValue();
  s.limits->connect_pause = velmseConnectInterval->GetValue();
}

void TfrmEMPSSettings::Test() {
  FErrors.clear();
  const KDB_Settings::TEMPSSettings& s = *FEMPSSettings;
  // Disabled settings have no errors, so messaging can be switched off even with a blank server or
  // resource.
  if (!s.enabled) return;
  QString error;
  if (!IsValidHostName(s.connection->server, error, ipMandatory)) FErrors << error;
  if (s.connection->resource.isEmpty()) FErrors << QStringLiteral("%1 should not be blank").arg(QStringLiteral("Resource"));
  // The variable is shared by both host checks and is emptied so that no text from the first one
  // is left in it. The address counts only when its box is ticked: with a valid server, a blank
  // resource and the box off, the list holds the one line "Resource should not be blank".
  error.clear();
  if (s.connection->use_address && !IsValidHostName(s.connection->address, error, ipMandatory)) FErrors << error;
}

void TfrmEMPSSettings::UpdateStates() {
  elConflicts->UpdateList();
  const KDB_Settings::TEMPSSettings* stored = KDB_Settings::SettingsModule().emps();
  DialogPanel->SetHasConflicts(!FErrors.isEmpty());
  // Compared with the stored record instead of noted in a flag: after typing a new port and then
  // the old one again, nothing is left to apply.
  DialogPanel->SetDataChanged(FEMPSSettings && stored && !FEMPSSettings->Equals(*stored));
  // The host field needs three things at once: the right, the Enabled box and the "Use following
  // host" box. The boxes' handlers come through here, so the fields follow each click.
  const bool on = cbEnabled->isChecked() && FCanEdit;
  velmdConnection->setEnabled(on);
  velmdLimits->setEnabled(on);
  edAddress->setEnabled(on && cbUseAddress->isChecked());
}

void TfrmEMPSSettings::ControlsChanged() {
  // Null when the settings could not be loaded; there is then no clone to write into.
  if (FInternalChange || !FEMPSSettings) return;
  TakeControls();
  Test();
  UpdateStates();
}

// Empties the registration data of the users that have any and returns false, with the error
// shown, if that fails. It commits a transaction of its own before Apply opens the one for the
// settings, so the two steps are stored separately.
bool TfrmEMPSSettings::ClearRegistrations() {
  TCentralLists& g = CentralLists();
  try {
    // The edits are made on a copy and reach the shared list through MergeWithClone, so an error
    // before that leaves the shared users as they were.
    TVelmUserList copy;
    g.VelmUsers->Clone(copy);
    for (int i = 0; i < copy.Count(); ++i) {
      TVelmUser* u = copy.VelmUsers(i);
      // Skipped users are not marked as modified, so the merge sees a change just where a
      // registration was cleared.
      if (u->IsAlien() || u->JID.isEmpty()) continue;
      u->JID.clear();
      u->JPassword1.clear();
      u->JPassword2.clear();
      u->SetStateModifiedIfNotNew();
    }
    // An empty list is taken as not yet fetched. The merge below is given the associations, so
    // they are read before the transaction begins.
    if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
    StartTransaction();
    g.VelmUsers->MergeWithClone(copy, g.UserDevAssocs);
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

// Returns true once the settings are committed, and false when there is nothing to apply, a
// conflict, a Cancel or an error. The UI-test wrapper turns this into its own result code.
bool TfrmEMPSSettings::Apply() {
  if (!FEMPSSettings) return false;
  // The controls are taken and checked afresh, so the decision rests on what the window shows now
  // and not on the last change event.
  TakeControls();
  Test();
  UpdateStates();
  if (!DialogPanel->CanApply()) return false;
  try {
    TCentralLists& g = CentralLists();
    // Both lists are fetched on demand. Without the users the loop below would find no
    // registration, and the question about them would not be asked.
    if (g.VelmUserProfiles && g.VelmUserProfiles->Count() == 0) g.VelmUserProfiles->Velm_GetUserProfileList();
    if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
    // The stored server, read before the update is queued; afterwards the old name would no longer
    // be there to compare with.
    const QString current = KDB_Settings::SettingsModule().emps()->connection->server;
    bool registered = false;
    for (int i = 0; g.VelmUsers && i < g.VelmUsers->Count(); ++i) {
      const TVelmUser* u = g.VelmUsers->VelmUsers(i);
      if (!u->IsAlien() && !u->JID.isEmpty()) registered = true;
    }
    // Asked only if the server really differs and at least one user who is not alien has a JID.
    // Yes clears the registrations first, No stores the new server and keeps them, Cancel leaves
    // everything unsaved.
    if (FEMPSSettings->connection->server != current && registered) {
      const int answer = VelmMessageDlg(
          QStringLiteral("You have changed login server from \"%1\" to \"%2\".\r\nBut some users have registration "
                         "information for currently used server.\r\nDo you want to clear registration information for "
                         "these users?")
              .arg(current, FEMPSSettings->connection->server),
          mtConfirmation, mbYes | mbNo | mbCancel, 0);
      if (answer == mrCancel) return false;
      // A failed clearing stops here as well, so the new server is not stored while the
      // registrations it was to clear are still there.
      if (answer == mrYes && !ClearRegistrations()) return false;
    }
    TransactionDescription t = StartTransaction();
    // A plain pointer is handed over and FEMPSSettings remains the owner. The clone is replaced by
    // Load below, after the commit.
    KDB_Settings::SettingsModule().QueueForUpdate(t, {FEMPSSettings.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    return false;
  }
  // A separate try, because the settings are already stored at this point: an error while reading
  // them back is shown but does not make Apply fail.
  try {
    Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return true;
}

void TfrmEMPSSettings::closeEvent(QCloseEvent* e) {
  // Closing through the title bar closes without asking; the close button asks.
  QWidget::closeEvent(e);
}

void TfrmEMPSSettings::CancelClick() {
  // Load takes a new clone, and the edits go away with the old one.
  DiscardAndReload([this] { Load(); });
}

// ---- Web Chat -------------------------------------------------------------------------------------

TfrmWebChat::TfrmWebChat(QWidget* parent) : QWidget(parent) {
  using phs_messaging::Spin;
  setObjectName(QStringLiteral("frmWebChat"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  auto* root = new QVBoxLayout(this);
  cbEnableChat = new QCheckBox(QStringLiteral("Enable chat"), this);
  cbEnableChat->setObjectName(QStringLiteral("cbEnableChat"));
  root->addWidget(cbEnableChat);
  auto* form = new QFormLayout;
  velmsedMaxChats = Spin(this, "velmsedMaxChats", 1, 10);
  velmsedMaxMsgLength = Spin(this, "velmsedMaxMsgLength", 128, 512);
  velmsedMaxSessionLength = Spin(this, "velmsedMaxSessionLength", 1024, 32768);
  form->addRow(QStringLiteral("Max number of chats per agent"), velmsedMaxChats);
  form->addRow(QStringLiteral("Max length of chat message"),
               phs_messaging::WithUnit(this, velmsedMaxMsgLength, QStringLiteral("symbols")));
  form->addRow(QStringLiteral("Max length of chat session"),
               phs_messaging::WithUnit(this, velmsedMaxSessionLength, QStringLiteral("symbols")));
  root->addLayout(form);
  root->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setEnabled(false);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setProperty("cancel", true);  // Escape presses it
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  root->addLayout(bottom);

  // Loading sets the same controls, and without the check each load would mark the settings as
  // changed.
  connect(cbEnableChat, &QCheckBox::toggled, this, [this] {
    if (!FLoading) SetChanged(true);
  });
  for (VelmGrid::TVelmSpinEdit* s : {velmsedMaxChats, velmsedMaxMsgLength, velmsedMaxSessionLength})
    s->OnChange = [this](QObject*) {
      if (!FLoading) SetChanged(true);
    };
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });

  setAttribute(Qt::WA_DeleteOnClose);
  resize(380, 200);
  try {
    Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ReadFormPlacement(this, true);
  // Has to follow Load: it reads the right and runs SetChanged once more, so the buttons and spin
  // edits come out according to FCanEdit.
  ApplyRights();
  // Registered last, so that a relogin message cannot reach a window that is only half built.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmWebChat::~TfrmWebChat() {
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  SaveFormPlacement(this);
}

void TfrmWebChat::Load() {
  KDB_Webchat::TWebchatModule& m = WebchatModule();
  // Refreshed before cloning, so that a reload after Cancel starts from the module's renewed data
  // and not from the earlier one.
  m.RefreshAll();
  FSys.reset(m.Clone_Sys());
  // Without a record the controls keep their values, and Apply refuses because FSys is null.
  if (!FSys) return;
  FLoading = true;
  cbEnableChat->setChecked(FSys->enabled);
  velmsedMaxChats->SetValue(FSys->maxAgentLegs);
  velmsedMaxMsgLength->SetValue(FSys->maxMsgLen);
  velmsedMaxSessionLength->SetValue(FSys->maxChatLen);
  FLoading = false;
  SetChanged(false);
}

void TfrmWebChat::ApplyRights() {
  // The settings are the system's: without the right the window only shows them.
  FCanEdit = HasEditRight(phs_messaging::kRightSystemSettings);
  setWindowTitle(GetFormCaption(QStringLiteral("Web Chat"), FCanEdit));
  cbEnableChat->setEnabled(FCanEdit);
  // Passes the flag on unchanged: edits survive a relogin, while the enabled states are worked out
  // again for the new right.
  SetChanged(FChanged);
}

// Sets the flag and refreshes all that depends on it, so it is also called when the flag stays the
// same. Unlike the messaging window, going back to the old value by hand leaves the settings
// marked as changed.
void TfrmWebChat::SetChanged(bool value) {
  FChanged = value;
  // The limits can be edited only while chat is switched on. Ticking the box ends up here through
  // its handler, which is how the spin edits follow it.
  const bool on = cbEnableChat->isChecked() && FCanEdit;
  for (VelmGrid::TVelmSpinEdit* s : {velmsedMaxChats, velmsedMaxMsgLength, velmsedMaxSessionLength}) s->setEnabled(on);
  btnApply->setEnabled(FChanged && FCanEdit);
  btnCloseCancel->setText(FChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

bool TfrmWebChat::Apply() {
  if (!FChanged || !FCanEdit || !FSys) return false;
  // The values of disabled spin edits go too.
  FSys->enabled = cbEnableChat->isChecked();
  FSys->maxAgentLegs = velmsedMaxChats->GetValue();
  FSys->maxMsgLen = velmsedMaxMsgLength->GetValue();
  FSys->maxChatLen = velmsedMaxSessionLength->GetValue();
  try {
    TransactionDescription t = StartTransaction();
    WebchatModule().QueueForUpdate(t, {FSys.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    // The flag is still set, so Apply stays available for another try with the same values.
    return false;
  }
  // No reload is needed: the clone already holds the values just written, and it serves for the
  // next edit.
  SetChanged(false);
  return true;
}

void TfrmWebChat::CloseCancelClick() {
  // The flag decides between the two courses, and the reload passed in puts the module's values
  // back into the controls and clears it.
  CloseOrDiscard(this, FChanged, [this] { Load(); });
}

void TfrmWebChat::closeEvent(QCloseEvent* e) {
  if (CloseAllowed(e, FChanged)) QWidget::closeEvent(e);
}

bool TfrmWebChat::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) ApplyRights();
  // Bus messages end here, including those the window does not act on; other events go to QWidget
  // above.
  return true;
}

// ---- the UI-test wrappers -------------------------------------------------------------------------

namespace phs_messaging {

class TUTCEMPSWrapper : public TUTCFormWrapper {
public:
  // F is null when the control is not this kind of window, so each command checks it before use.
  explicit TUTCEMPSWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmEMPSSettings>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCEMPSWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return F->Apply() ? 0 : -1;
    if (c == QLatin1String("Close")) {
      // Refused while changes are pending, because F->close() closes without asking and would lose
      // them silently.
      if (F->DialogPanel->DataChanged()) return -1;
      F->close();
      return 0;
    }
    if (c == QLatin1String("UseHost")) return DoCheckBox(F->cbUseAddress, P2());
    if (c == QLatin1String("Enabled")) return DoCheckBox(F->cbEnabled, P2());
    return -1;
  }
  // Finds the control for the command's name, null for an unknown one. It uses F unchecked; UTCSet
  // and UTCGet test F before calling it.
  QWidget* Field() const {
    const QString n = CmdName();
    const std::pair<const char*, QWidget*> fields[] = {
        {"LoginServer", F->edServer}, {"Port", F->velmsePort},     {"Resource", F->edResource},
        {"Host", F->edAddress},       {"Timeout", F->velmseTimeout}, {"Speed", F->velmseSpeed},
        {"ConnectInterval", F->velmseConnectInterval}};
    for (const auto& [name, w] : fields)
      if (n == QLatin1String(name)) return w;
    return nullptr;
  }
  bool UTCSet() override {
    QWidget* w = F ? Field() : nullptr;
    if (!w) return false;  // "EnabledStatus" too
    // A spin edit's value that is no number raises the conversion error; true when it reads back.
    return SetText(w, P2());
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    // Answered before Field() is asked, since Field() does not know this name and the result would
    // be "Error!!!".
    if (CmdName() == QLatin1String("EnabledStatus"))
      return F->cbEnabled->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
    return Field() ? QString() : QStringLiteral("Error!!!");
  }

private:
  TfrmEMPSSettings* F;
};

class TUTCWebChatWrapper : public TUTCFormWrapper {
public:
  explicit TUTCWebChatWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmWebChat>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCWebChatWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    // Apply and Close are given the window's buttons here, where the messaging wrapper calls the
    // window itself.
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->btnCloseCancel);
    if (c == QLatin1String("Enabled")) return DoCheckBox(F->cbEnableChat, P2());
    return -1;
  }
  VelmGrid::TVelmSpinEdit* Field() const {
    const QString n = CmdName();
    if (n == QLatin1String("MaxChats")) return F->velmsedMaxChats;
    if (n == QLatin1String("MaxMsgLength")) return F->velmsedMaxMsgLength;
    if (n == QLatin1String("MaxSessionLength")) return F->velmsedMaxSessionLength;
    return nullptr;
  }
  bool UTCSet() override {
    // Null for a missing window or an unknown name; the "and" below then gives false without
    // touching the control.
    VelmGrid::TVelmSpinEdit* s = F ? Field() : nullptr;
    // A value that is no number raises the conversion error; true when it reads back.
    return s && SetText(s, P2());
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    if (CmdName() == QLatin1String("EnabledChatStatus"))
      return F->cbEnableChat->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
    return Field() ? QString() : QStringLiteral("Error!!!");
  }

private:
  TfrmWebChat* F;
};

}  // namespace phs_messaging

void RegisterMessagingSettings() {
  // The web chat window's configuration module, registered once.
  RegisterWebchatModule();
  // Both windows are made without a parent and delete themselves on closing, so the registry's
  // caller need not free them.
  TWindowRegistry::Register(QStringLiteral("TfrmEMPSSettings"), [](QWidget*) { return new TfrmEMPSSettings; });
  TWindowRegistry::Register(QStringLiteral("TfrmWebChat"), [](QWidget*) { return new TfrmWebChat; });
  // A wrapper is tied to its window class through the meta object, so each further window class to
  // be driven by tests needs a line of its own here.
  RegisterFormWrapper(&TfrmEMPSSettings::staticMetaObject, &phs_messaging::TUTCEMPSWrapper::Create);
  RegisterFormWrapper(&TfrmWebChat::staticMetaObject, &phs_messaging::TUTCWebChatWrapper::Create);
}
