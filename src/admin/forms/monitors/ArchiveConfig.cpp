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

#include <QCheckBox>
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
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kArchiveRight = 44;  // artArchiveConfig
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

std::pair<int, int> ArchiveLimitRange(int objectType, int systemType) {
  const bool big = systemType == 1 || systemType == 8;
  if (objectType == 2) return {201, big ? 4096 : 1024};
  if (objectType == 3) return {201, big ? 512 : 256};
  return {0, 200};
}

TfrmArchiveConfig::TfrmArchiveConfig(QWidget* parent, bool hideCallRecording, int systemType) : QWidget(parent) {
  setObjectName(QStringLiteral("frmArchiveConfig"));
  FSystemType = systemType == -2 ? GetSystemType() : systemType;
  FRows = ArchiveRowTypes(hideCallRecording);
  FArchive.reset(KDB_Settings::SettingsModule().Clone_archive());
  pvgArchive = new QTableWidget(int(FRows.size()), 4, this);
  pvgArchive->setObjectName(QStringLiteral("pvgArchive"));
  pvgArchive->setHorizontalHeaderLabels({QStringLiteral("Enabled"), QStringLiteral("Data"), QStringLiteral("Space (MB)"), QStringLiteral("If cannot archive")});
  pvgArchive->verticalHeader()->setVisible(false);
  pvgArchive->verticalHeader()->setMinimumSectionSize(22);
  pvgArchive->verticalHeader()->setDefaultSectionSize(22);
  pvgArchive->setSelectionMode(QAbstractItemView::SingleSelection);
  pvgArchive->setColumnWidth(0, 60);
  pvgArchive->setColumnWidth(1, 240);
  pvgArchive->setColumnWidth(2, 90);
  pvgArchive->horizontalHeader()->setStretchLastSection(true);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPasswordConfirm = new QLineEdit(this);
  edPasswordConfirm->setObjectName(QStringLiteral("edPasswordConfirm"));
  for (QLineEdit* e : {edPassword, edPasswordConfirm}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(31);
    connect(e, &QLineEdit::textEdited, this, [this] {
      FArchive->Password = edPassword->text();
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
  FillGrid();
  edPassword->setText(FArchive->Password);
  edPasswordConfirm->setText(FArchive->Password);
  ReadFormPlacement(this, true);
  UpdateButtons();
}

TfrmArchiveConfig::~TfrmArchiveConfig() {
  KeepFormPlacement(this);
}

bool TfrmArchiveConfig::EditAllowed() const { return HasEditRight(kArchiveRight); }

bool TfrmArchiveConfig::IsArchiveChanged() const {
  const auto* current = KDB_Settings::SettingsModule().archive();
  return !current || !FArchive->Equals(*current);
}

bool TfrmArchiveConfig::CheckPasswords() const { return edPassword->text() == edPasswordConfirm->text(); }

void TfrmArchiveConfig::FillGrid() {
  FFilling = true;
  const bool edit = EditAllowed();
  for (int r = 0; r < int(FRows.size()); ++r) {
    const int type = FRows[std::size_t(r)];
    const KDB_Settings::TArchiveObject* o = FArchive->objects->GetItem(type);
    // The check box stands centred in its cell.
    auto* cell = new QWidget(pvgArchive);
    auto* centred = new QHBoxLayout(cell);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setAlignment(Qt::AlignCenter);
    auto* check = new QCheckBox(cell);
    centred->addWidget(check);
    check->setChecked(o->enabled);
    cell->setEnabled(edit);
    connect(check, &QCheckBox::toggled, this, [this, r](bool on) { SetEnabled(r, on); });
    pvgArchive->setCellWidget(r, 0, cell);
    auto* name = new QTableWidgetItem(ArchiveObjectName(type));
    name->setFlags(Qt::ItemIsEnabled);
    pvgArchive->setItem(r, 1, name);
    auto* spin = new QSpinBox(pvgArchive);
    const auto [lo, hi] = ArchiveLimitRange(type, FSystemType);
    spin->setRange(lo, hi);
    spin->setValue(o->limit);
    spin->setEnabled(edit);
    connect(spin, &QSpinBox::valueChanged, this, [this, r](int v) { SetLimit(r, v); });
    pvgArchive->setCellWidget(r, 2, spin);
    auto* action = new QComboBox(pvgArchive);
    action->addItems(kArchiveErrActions);
    action->setCurrentIndex(int(o->err_action));
    action->setEnabled(edit);
    connect(action, &QComboBox::currentIndexChanged, this, [this, r](int i) { SetErrAction(r, i); });
    pvgArchive->setCellWidget(r, 3, action);
  }
  FFilling = false;
}

void TfrmArchiveConfig::SetEnabled(int row, bool on) {
  if (FFilling || !EditAllowed()) return;
  FArchive->objects->GetItem(FRows.at(std::size_t(row)))->enabled = on;
  UpdateButtons();
}

void TfrmArchiveConfig::SetLimit(int row, int limit) {
  if (FFilling || !EditAllowed()) return;
  const int type = FRows.at(std::size_t(row));
  const auto [lo, hi] = ArchiveLimitRange(type, FSystemType);
  FArchive->objects->GetItem(type)->limit = std::clamp(limit, lo, hi);
  UpdateButtons();
}

void TfrmArchiveConfig::SetErrAction(int row, int action) {
  if (FFilling || !EditAllowed() || action < 0 || action > 1) return;
  FArchive->objects->GetItem(FRows.at(std::size_t(row)))->err_action = KDB_Settings::TArchiveErrorAction(action);
  UpdateButtons();
}

bool TfrmArchiveConfig::CheckSettings() {
  for (int type : FRows) {
    const auto* o = FArchive->objects->GetItem(type);
    if (o->enabled && o->limit == 0) {
      lbError->setVisible(true);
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
  // The cells' editors follow the right (it may change with a login as another administrator).
  for (int r = 0; r < pvgArchive->rowCount(); ++r)
    for (int c : {0, 2, 3})
      if (QWidget* editor = pvgArchive->cellWidget(r, c)) editor->setEnabled(edit);
  btnSave->setEnabled(changed && edit && CheckPasswords());
  CheckSettings();
  edPassword->setEnabled(edit);
  edPasswordConfirm->setVisible(edit);
  lbRetype->setVisible(edit);
  btnCloseCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  setWindowTitle(GetFormCaption(QStringLiteral("Archive"), edit));
}

bool TfrmArchiveConfig::Apply() {
  if (!CheckPasswords() || !EditAllowed() || !CheckSettings()) return false;
  try {
    TransactionDescription t = StartTransaction();
    KDB_Settings::SettingsModule().QueueForUpdate(t, {FArchive.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    UpdateButtons();
    return false;
  }
  UpdateButtons();
  return !IsArchiveChanged();
}

void TfrmArchiveConfig::ReloadArchive() {
  if (const auto* current = KDB_Settings::SettingsModule().archive()) FArchive->Assign(*current);
  FillGrid();
  edPassword->setText(FArchive->Password);
  edPasswordConfirm->setText(FArchive->Password);
  UpdateButtons();
}

void TfrmArchiveConfig::CloseCancelClick() {
  if (!IsArchiveChanged()) {
    close();
    return;
  }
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
      case VELM_ADMIN_RELOGIN: UpdateButtons(); break;
      case VELM_ADMIN_DISPATH_RECONNECT: ReloadArchive(); break;
      case VELM_MONITOR_TIMER:
        if (FDARefreshTimer % 10 == 0) RefreshDAStatus();
        ++FDARefreshTimer;
        break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}
