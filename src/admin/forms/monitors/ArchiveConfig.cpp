/*
 * Edits the archive settings on a private copy and writes them back in one transaction.
 * TArchiveMediator owns that copy and maps grid cells to its fields; the form's password edit
 * writes to it too, and both then call UpdateButtons, which compares the copy with the live
 * settings to set the buttons and captions. Apply queues the copy for update, while ReloadArchive
 * overwrites it from the live settings. Bus messages reaching event() follow a change of login, a
 * reconnect and the timer that refreshes the service status.
 */
#include "ArchiveConfig.h"
#include "core/GlobalConversions.h"

#include "common/VelmIni.h"

#include "GlobalSettings.h"
#include "IPC_DA_External.h"
#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "uilib/queries/QueryExports.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kArchiveRight = 44;  // artArchiveConfig
// The position in this list is the stored TArchiveErrorAction value, read and written by index, so
// the order must follow that enumeration.
const QStringList kArchiveErrActions = {QStringLiteral("Do Nothing"), QStringLiteral("Disable Feature")};

}  // namespace

TDAStatus GetDAServiceStatus() {
  IPC_DA_External::t_da_status s{};
  DA_GetServiceStatus(&s);
  TDAStatus r;
  const std::uint32_t ip4 = s.last_known_addr.addr.ip4;  // a copy: the record is packed
  r.Server = s.last_known_addr.addr.version == 4 ? NumIpAddrToString(ip4) : QStringLiteral("0.0.0.0");
  r.LastConnected = UnixToLocalTime(s.last_timestamp);
  r.Connected = s.connected;
  return r;
}

QString DAStatusText(bool connected) { return connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"); }

// These lists must name the same types in the same order as TArchiveMediator::GetRootChild,
// because CheckSettings walks them to validate the visible rows.
std::vector<int> ArchiveRowTypes(bool hide) {
  return hide ? std::vector<int>{0, 3, 4, 5, 6} : std::vector<int>{0, 2, 3, 4, 5, 6};
}

QString ArchiveObjectName(int type) {
  switch (type) {
    case 0: return QStringLiteral("Instant Messages");
    case 2: return QStringLiteral("Call Recording");
    case 3: return QStringLiteral("Voice Mail & Personal Call Recording");
    case 4: return QStringLiteral("Faxes");
    case 5: return QStringLiteral("Call attached data");
    case 6: return QStringLiteral("Chat recording");
    default: return {};
  }
}

// Limits for types 2 and 3 start at 201, just above the ceiling of 200 for the other types. For
// example, type 3 gets 201 to 512 on system type 8 but 201 to 256 on system type 2.
std::pair<int, int> ArchiveLimitRange(int objectType, int systemType) {
  const bool big = systemType == 1 || systemType == 8;
  if (objectType == 2) return {201, big ? 4096 : 1024};
  if (objectType == 3) return {201, big ? 512 : 256};
  return {0, 200};
}

// ---- the rows ------------------------------------------------------------------------------

TArchiveMediator::TArchiveMediator(TfrmArchiveConfig* form, bool hideCallRecording)
    : FForm(form), HideCallRecording(hideCallRecording),
      FArchive(KDB_Settings::SettingsModule().Clone_archive()) {}

// Defined here because the header only forward-declares TArchiveSettings, and the unique_ptr needs
// the complete type to delete it.
TArchiveMediator::~TArchiveMediator() = default;

// Must equal the size of the list from ArchiveRowTypes for the same flag.
int TArchiveMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return HideCallRecording ? 5 : 6; }

void TArchiveMediator::GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) {
  // Row 2 becomes type 3, or type 4 when call recording is hidden; row 1 becomes 2, or 3 when
  // hidden. The last row is type 6 either way: 5 + 1, or 4 + 1 + 1.
  int type = i == 0 ? 0 : i + 1;
  if (HideCallRecording && type > 1) ++type;
  // The -1 has to match the one in ObjectType, which turns the row data back into the type.
  info.Data = IntToRowData(type, -1);
  info.HasChildren = VelmGrid::THasChildren::chNo;
}

QVariant TArchiveMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                        VelmGrid::TGetCellValuePurpose) {
  const KDB_Settings::TArchiveObject* o = FArchive->objects->GetItem(ObjectType(row));
  switch (tag) {
    case tagEnabled: return QVariant(o->enabled);
    case tagData: return ArchiveObjectName(ObjectType(row));
    case tagLimit: return QString::number(o->limit);
    // value() gives an empty string for an index outside the list, where operator[] would require
    // a valid one.
    case tagErrAction: return kArchiveErrActions.value(int(o->err_action));
    default: return QString();
  }
}

void TArchiveMediator::SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) {
  KDB_Settings::TArchiveObject* o = FArchive->objects->GetItem(ObjectType(row));
  switch (tag) {
    case tagEnabled: o->enabled = value.toBool(); break;
    case tagLimit: {
      bool ok = false;
      const int limit = value.toString().trimmed().toInt(&ok);
      // Text that isn't a whole number becomes 0, which CheckSettings then rejects if the row is
      // enabled: " 50 " gives 50, "12x" gives 0. The range for the type is applied by the spin
      // box, not here.
      o->limit = ok ? limit : 0;
      break;
    }
    case tagErrAction: {
      const int i = int(kArchiveErrActions.indexOf(value.toString()));
      // A text not in the list leaves the stored action as it was.
      if (i >= 0) o->err_action = KDB_Settings::TArchiveErrorAction(i);
      break;
    }
    default: return;
  }
  // Runs after the copy has changed, so that the comparison with the live settings sees the new
  // value.
  FForm->UpdateButtons();
}

void TArchiveMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) {
  // The base goes first so that the centring below has the last word.
  TVedavoGridMediator::SetDataCellDrawAttributes(grid, tag, row, state, font, brush, attr);
  if (tag == tagEnabled) attr.Alignment = VelmGrid::TAlignment::taCenter;
}

void TArchiveMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType& editType) {
  using VelmGrid::TEditType;
  // The right is asked for at each call, not remembered, since another administrator may have
  // logged in while the window is open.
  if (!FForm->EditAllowed()) {
    editType = TEditType::etNone;
    return;
  }
  switch (tag) {
    case tagEnabled: editType = TEditType::etCheckBox; break;
    case tagLimit: editType = TEditType::etSpinEdit; break;
    case tagErrAction: editType = TEditType::etComboBox; break;
    default: editType = TEditType::etNone; break;
  }
}

void TArchiveMediator::SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType,
                                          QWidget*& editControl) {
  // The form owns both editors and they are shared by all rows; for other columns editControl
  // stays as the grid passed it.
  if (tag == tagLimit) editControl = FForm->velmseLimit;
  if (tag == tagErrAction) editControl = FForm->cbErrAction;
}

// ---- the window ----------------------------------------------------------------------------

TfrmArchiveConfig::TfrmArchiveConfig(QWidget* parent, bool hideCallRecording, int systemType) : QWidget(parent) {
  setObjectName(QStringLiteral("frmArchiveConfig"));
  // -2, the default argument, means the type is asked from the system; other values are taken as
  // given.
  FSystemType = systemType == -2 ? GetSystemType() : systemType;
  FRows = ArchiveRowTypes(hideCallRecording);
  pvgArchive = new VelmGrid::TVedavoGrid(this);
  pvgArchive->setObjectName(QStringLiteral("pvgArchive"));
  pvgArchive->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  pvgArchive->SetDefaultRowHeight(22);
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{TArchiveMediator::tagEnabled, "Enabled", 60},
                 {TArchiveMediator::tagData, "Data", 240},
                 {TArchiveMediator::tagLimit, "Space (MB)", 90},
                 {TArchiveMediator::tagErrAction, "If cannot archive", 140}};
  pvgArchive->SetColumnsCount(4);
  // Temporary tags 100 to 103 keep the columns clear of the final tags 0 to 3, so no two columns
  // share a tag while the loop below hands those out.
  for (int i = 0; i < 4; ++i) pvgArchive->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 4; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgArchive->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
  }
  pvgArchive->SetOptionOn(VelmGrid::pvgEditing, true);
  // As children of the viewport the editors lie over the cells and are deleted with the grid; they
  // stay hidden until a cell is edited.
  velmseLimit = new QSpinBox(pvgArchive->viewport());
  velmseLimit->setObjectName(QStringLiteral("velmseLimit"));
  velmseLimit->hide();
  cbErrAction = new QComboBox(pvgArchive->viewport());
  cbErrAction->setObjectName(QStringLiteral("cbErrAction"));
  cbErrAction->addItems(kArchiveErrActions);
  cbErrAction->hide();
  pvgArchive->OnStartEdit = [this](VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, bool& canEdit) {
    pvgArchiveStartEdit(tag, row, canEdit);
  };
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPasswordConfirm = new QLineEdit(this);
  edPasswordConfirm->setObjectName(QStringLiteral("edPasswordConfirm"));
  for (QLineEdit* e : {edPassword, edPasswordConfirm}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(31);
    // textEdited fires for typing only, not for setText, so loading the fields from the copy
    // doesn't write back to it. Both fields share this handler, but only edPassword feeds the
    // copy; a differing confirmation just keeps Apply disabled.
    connect(e, &QLineEdit::textEdited, this, [this] {
      Copy().Password = edPassword->text();
      UpdateButtons();
    });
  }
  lbRetype = new QLabel(QStringLiteral("retype"), this);
  auto* status = new QGroupBox(QStringLiteral("Archive Status"), this);
  auto* sl = new QFormLayout(status);
  edDAServer = new QLineEdit(status);
  edDATime = new QLineEdit(status);
  edDAStatus = new QLineEdit(status);
  for (QLineEdit* e : {edDAServer, edDATime, edDAStatus}) e->setReadOnly(true);
  edDAStatus->setObjectName(QStringLiteral("edDAStatus"));
  sl->addRow(QStringLiteral("Server IP"), edDAServer);
  sl->addRow(QStringLiteral("Last Login"), edDATime);
  sl->addRow(QStringLiteral("Current Status"), edDAStatus);
  lbError = new QLabel(QStringLiteral("The Space limit must be nonzero"), this);
  lbError->setStyleSheet(QStringLiteral("color: red"));
  lbError->setVisible(false);
  btnSave = new QPushButton(QStringLiteral("&Apply"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setProperty("cancel", true);  // Escape presses it
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  auto* pw = new QHBoxLayout;
  pw->addWidget(new QLabel(QStringLiteral("Password"), this));
  pw->addWidget(edPassword);
  pw->addWidget(lbRetype);
  pw->addWidget(edPasswordConfirm);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lbError);
  buttons->addStretch(1);
  for (QPushButton* b : {btnSave, btnCloseCancel, help}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("Objects to Archive"), this));
  main->addWidget(pvgArchive, 1);
  main->addLayout(pw);
  main->addWidget(status);
  main->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  // The mediator is made after the widgets because the grid gets its cell editors from the form
  // through it. Copy() goes through FMediator, so nothing above may call it directly.
  FMediator = std::make_unique<TArchiveMediator>(this, hideCallRecording);
  pvgArchive->SetMediator(FMediator.get());
  edPassword->setText(Copy().Password);
  edPasswordConfirm->setText(Copy().Password);
  ReadFormPlacement(this, true);
  UpdateButtons();
}

TfrmArchiveConfig::~TfrmArchiveConfig() {
  KeepFormPlacement(this);
  // FMediator is destroyed before the QWidget base deletes the child grid, so the grid must let go
  // of it here or it would keep a dangling pointer.
  pvgArchive->SetMediator(nullptr);
}

bool TfrmArchiveConfig::EditAllowed() const { return HasEditRight(kArchiveRight); }

bool TfrmArchiveConfig::IsArchiveChanged() const {
  const auto* current = KDB_Settings::SettingsModule().archive();
  // With no live settings or no mediator yet there is nothing to compare, and the answer is
  // "changed".
  return !current || !FMediator || !FMediator->Archive().Equals(*current);
}

bool TfrmArchiveConfig::CheckPasswords() const { return edPassword->text() == edPasswordConfirm->text(); }

void TfrmArchiveConfig::pvgArchiveStartEdit(int tag, VelmGrid::TRowData row, bool&) {
  // Other columns have no range to set, and canEdit is left alone, so this never blocks an edit.
  if (tag != TArchiveMediator::tagLimit || !row) return;
  const auto [lo, hi] = ArchiveLimitRange(TArchiveMediator::ObjectType(row), FSystemType);
  velmseLimit->setRange(lo, hi);
}

bool TfrmArchiveConfig::CheckSettings() {
  // Only the visible types are checked: a hidden call recording entry with a zero limit doesn't
  // stop the save. A zero limit is also accepted while its row is disabled.
  for (int type : FRows) {
    const auto* o = Copy().objects->GetItem(type);
    if (o->enabled && o->limit == 0) {
      lbError->setVisible(true);
      // This method turns the button off but never on, so a caller that wants it enabled must do
      // that beforehand.
      btnSave->setEnabled(false);
      return false;
    }
  }
  lbError->setVisible(false);
  return true;
}

void TfrmArchiveConfig::UpdateButtons() {
  const bool edit = EditAllowed();
  const bool changed = IsArchiveChanged();
  // Without the right (it may go with a login as another administrator) no cell stays in edit.
  if (!edit && pvgArchive->EditorMode()) pvgArchive->CancelEdit();
  // Has to come before CheckSettings, which may disable the button again; in the reverse order an
  // enabled row with a zero limit could still be applied.
  btnSave->setEnabled(changed && edit && CheckPasswords());
  CheckSettings();
  edPassword->setEnabled(edit);
  edPasswordConfirm->setVisible(edit);
  lbRetype->setVisible(edit);
  btnCloseCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  setWindowTitle(GetFormCaption(QStringLiteral("Archive"), edit));
}

bool TfrmArchiveConfig::Apply() {
  if (!CheckPasswords() || !EditAllowed()) return false;
  // Closing the editor puts its value into the copy, so this must precede CheckSettings and the
  // queueing.
  pvgArchive->HideEditor();  // a space still being typed counts
  if (!CheckSettings()) return false;
  try {
    TransactionDescription t = StartTransaction();
    KDB_Settings::SettingsModule().QueueForUpdate(t, {&Copy()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // The copy keeps the user's edits after a failure, so they can be applied again or cancelled.
    UpdateButtons();
    return false;
  }
  UpdateButtons();
  // True only if the live settings now match the copy; a commit without an exception is not enough
  // by itself.
  return !IsArchiveChanged();
}

void TfrmArchiveConfig::ReloadArchive() {
  // The open edit is dropped first, so that its value can't land in the freshly loaded copy.
  pvgArchive->CancelEdit();
  // Without live settings the copy stays as it is, and the steps below just show it again.
  if (const auto* current = KDB_Settings::SettingsModule().archive()) Copy().Assign(*current);
  pvgArchive->UpdateRowCount();
  pvgArchive->viewport()->update();
  edPassword->setText(Copy().Password);
  edPasswordConfirm->setText(Copy().Password);
  UpdateButtons();
}

void TfrmArchiveConfig::CloseCancelClick() {
  if (!IsArchiveChanged()) {
    close();
    return;
  }
  // Cancelling restores the live values but leaves the window open; once nothing differs, the
  // button reads Close and the next click closes it.
  if (DiscardConfirmed()) ReloadArchive();
}

void TfrmArchiveConfig::RefreshDAStatus() {
  const TDAStatus s = GetDAServiceStatus();
  edDAServer->setText(s.Server);
  edDATime->setText(QLocale().toString(s.LastConnected, QLocale::ShortFormat) + QStringLiteral(" (Local PC Time)"));
  edDAStatus->setText(DAStatusText(s.Connected));
}

bool TfrmArchiveConfig::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_ADMIN_RELOGIN:
        UpdateButtons();
        pvgArchive->RefreshCurrentCellInfo();  // the current cell's editor follows the new right
        break;
      // Unsaved edits are dropped here without the question that CloseCancelClick asks.
      case VELM_ADMIN_DISPATH_RECONNECT: ReloadArchive(); break;
      case VELM_MONITOR_TIMER:
        // A tick posted before a logout and served after it has no system to ask.
        if (!Globals().VelmConnected) break;
        // The count starts at 0, so the first tick served while connected refreshes at once, then
        // every tenth one: counts 0, 10, 20. Ticks skipped above don't advance it.
        if (FDARefreshTimer % 10 == 0) RefreshDAStatus();
        ++FDARefreshTimer;
        break;
      default: break;
    }
    // Bus messages end here, including those not handled above; only other events go on to
    // QWidget.
    return true;
  }
  return QWidget::event(e);
}
