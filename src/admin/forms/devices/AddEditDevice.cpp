#include "forms/devices/AddEditDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/CentralServices.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "dphost/DevicePluginUtils.h"
#include "forms/devices/DevicePluginTreeUtils.h"
#include "forms/devices/EditDevice.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/DeviceVelmSystems.h"
#include "forms/devices/MDevicesModel.h"
#include "forms/devices/MultipleDevices.h"
#include "grid/VelmSpin.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/MessageBus.h"

using VelmGrid::TVelmSpinEdit;

// ---- the MAC list

void TMacMemo::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  const QString text = NormalizeMacPaste(source->text()).join(QLatin1Char('\n'));
  // A paste puts the rewritten text back on the clipboard (which frees `source`).
  if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && source == clipboard->mimeData())
    clipboard->setText(text);
  insertPlainText(text);
}

TMultipleDevicesFrame::TMultipleDevicesFrame(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("MultipleDevicesFrame"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbProfiles = new QComboBox(this);
  cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
  form->addRow(QStringLiteral("&Profile"), cbProfiles);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Type or paste MAC addresses"), this));
  mMacAddresses = new TMacMemo(this);
  mMacAddresses->setObjectName(QStringLiteral("mMacAddresses"));
  mMacAddresses->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  mMacAddresses->setLineWrapMode(QPlainTextEdit::NoWrap);
  mMacAddresses->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(mMacAddresses, 1);
  auto* counts = new QHBoxLayout;
  lblCurrentLine = new QLabel(QStringLiteral("Current Line:  0"), this);
  lblTotal = new QLabel(QStringLiteral("Total: 0 device(s)"), this);
  counts->addWidget(lblCurrentLine);
  counts->addStretch(1);
  counts->addWidget(lblTotal);
  layout->addLayout(counts);
  chbUseMAC = new QCheckBox(QStringLiteral("&Use MAC address  as device ID"), this);
  chbUseMAC->setChecked(true);
  chbUseMAC->setEnabled(false);
  chbAutoFill = new QCheckBox(QStringLiteral("&Password auto-fill"), this);
  chbAutoFill->setObjectName(QStringLiteral("chbAutoFill"));
  chbAutoFill->setChecked(true);
  layout->addWidget(chbUseMAC);
  layout->addWidget(chbAutoFill);
  connect(mMacAddresses, &QPlainTextEdit::textChanged, this, [this] {
    Validate();
    lblTotal->setText(QStringLiteral("Total: %1 device(s)").arg(FMacs.size()));
  });
  connect(mMacAddresses, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    lblCurrentLine->setText(QStringLiteral("Current Line: %1").arg(mMacAddresses->textCursor().blockNumber() + 1));
  });
  mMacAddresses->installEventFilter(this);
  cbProfiles->installEventFilter(this);
}

bool TMultipleDevicesFrame::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the memo or the combo checks the list; opening the combo's list or a context menu
  // does not leave them.
  if (event->type() == QEvent::FocusOut && (watched == mMacAddresses || watched == cbProfiles) &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !QApplication::activePopupWidget())
    Validate();
  return QFrame::eventFilter(watched, event);
}

void TMultipleDevicesFrame::SetProfiles(const std::vector<std::pair<std::int64_t, QString>>& profiles) {
  cbProfiles->clear();
  for (const auto& [id, name] : profiles) cbProfiles->addItem(name, QVariant::fromValue<qint64>(id));
  cbProfiles->setCurrentIndex(profiles.empty() ? -1 : 0);
}

std::int64_t TMultipleDevicesFrame::Profile() const {
  return cbProfiles->currentIndex() < 0 ? 0 : cbProfiles->currentData().toLongLong();
}

void TMultipleDevicesFrame::HideAutoFill(bool hide) { chbAutoFill->setVisible(!hide); }
bool TMultipleDevicesFrame::AutoFillPassword() const { return chbAutoFill->isVisibleTo(this) && chbAutoFill->isChecked(); }

bool TMultipleDevicesFrame::Validate(QString& message) {
  return ValidateMacList(mMacAddresses->toPlainText().split(QLatin1Char('\n')), FExistingMacs, FMacs, message);
}

bool TMultipleDevicesFrame::Validate() {
  QString message;
  const bool ok = Validate(message);
  if (FConflictLine) FConflictLine->UpdateConflict(ok ? 0 : 2, 1, QString(), ok ? QString() : message);
  return ok;
}

// ---- the wizard

TdlgAddEditDevice::TdlgAddEditDevice(TMDevicesModel& model, QWidget* parent) : TVelmDialog(parent), FModel(model) {
  setObjectName(QStringLiteral("dlgAddEditDevice"));
  setWindowTitle(QStringLiteral("New Device"));
  auto* layout = new QVBoxLayout(this);
  pages = new QStackedWidget(this);
  layout->addWidget(pages, 1);

  auto* first = new QWidget(pages);
  auto* fl = new QVBoxLayout(first);
  auto* typeForm = new QFormLayout;
  cmbxDevType = new QComboBox(first);
  cmbxDevType->setObjectName(QStringLiteral("cmbxDevType"));
  typeForm->addRow(QStringLiteral("&Device Type"), cmbxDevType);
  lblVelmNames = new QLabel(QStringLiteral("&Velm name"), first);
  cbVelmNames = new QComboBox(first);
  cbVelmNames->setObjectName(QStringLiteral("cbVelmNames"));
  lblVelmNames->setBuddy(cbVelmNames);
  typeForm->addRow(lblVelmNames, cbVelmNames);
  fl->addLayout(typeForm);
  rbSingle = new QRadioButton(QStringLiteral("Add &single device"), first);
  rbSingle->setObjectName(QStringLiteral("rbSingle"));
  rbSingle->setChecked(true);
  rbMultiple = new QRadioButton(QStringLiteral("Add &multiple devices"), first);
  rbMultiple->setObjectName(QStringLiteral("rbMultiple"));
  auto* rangeRow = new QHBoxLayout;
  rbRange = new QRadioButton(QStringLiteral("&Add  "), first);
  rbRange->setObjectName(QStringLiteral("rbRange"));
  seRangeCount = new TVelmSpinEdit(first);
  seRangeCount->setObjectName(QStringLiteral("seRangeCount"));
  seRangeCount->SetMinValue(2);
  seRangeCount->SetMaxValue(4800);
  seRangeCount->SetValue(2);
  seRangeCount->setFixedSize(72, 22);  // the spin edit gives a layout no size of its own
  rangeRow->addWidget(rbRange);
  rangeRow->addWidget(seRangeCount);
  lblRangeDevices = new QLabel(QStringLiteral("devices"), first);
  rangeRow->addWidget(lblRangeDevices);
  rangeRow->addStretch(1);
  fl->addWidget(rbSingle);
  fl->addWidget(rbMultiple);
  fl->addLayout(rangeRow);
  lblNoProfiles = new QLabel(QStringLiteral("There are no profiles for devices of this type. You have to create a profile before "
                                            "you will be able to add devices."),
                             first);
  lblNoProfiles->setWordWrap(true);
  lblSelectType = new QLabel(QStringLiteral("Please select any Device Type to continue"), first);
  btnCreateProfile = new QPushButton(QStringLiteral("Create a &profile now"), first);
  btnCreateProfile->setObjectName(QStringLiteral("btnCreateProfile"));
  fl->addWidget(lblNoProfiles);
  auto* createRow = new QHBoxLayout;
  createRow->addWidget(btnCreateProfile);
  createRow->addStretch(1);
  fl->addLayout(createRow);
  fl->addWidget(lblSelectType);
  fl->addStretch(1);
  pages->addWidget(first);

  pnFrameContainer = new QWidget(pages);
  pnFrameContainer->setObjectName(QStringLiteral("pnFrameContainer"));
  new QVBoxLayout(pnFrameContainer);
  pnFrameContainer->layout()->setContentsMargins(0, 0, 0, 0);
  pages->addWidget(pnFrameContainer);
  MultipleFrame = new TMultipleDevicesFrame(pages);
  pages->addWidget(MultipleFrame);

  frameConflictLine = new TframeConflictLine(this);
  layout->addWidget(frameConflictLine);
  MultipleFrame->SetConflictLine(frameConflictLine);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnBack = new QPushButton(QStringLiteral("<<   &Back"), this);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnNext = new QPushButton(QStringLiteral("&Next   >>"), this);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btnBack, btnNext, btnCancel, btnHelp}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(cmbxDevType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { TypeChosen(i); });
  for (QRadioButton* b : {rbSingle, rbMultiple, rbRange}) connect(b, &QRadioButton::toggled, this, [this] { UpdatePage(); });
  connect(MultipleFrame->mMacAddresses, &QPlainTextEdit::textChanged, this, [this] { UpdatePage(); });
  connect(MultipleFrame->cbProfiles, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePage(); });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (FStageNum == 0) Next();
    else if (ValidateAndClose()) accept();
  });
  connect(btnBack, &QPushButton::clicked, this, [this] { Back(); });
  connect(btnCreateProfile, &QPushButton::clicked, this, [this] { CreateProfileNow(); });
  connect(cbVelmNames, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePage(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 520);
}

TdlgAddEditDevice::~TdlgAddEditDevice() { PluginFrame_Free(FPluginFrame); }

void TdlgAddEditDevice::InitAddDialog(const QString& defaultDeviceType) {
  FDeviceType = defaultDeviceType.left(31);
  FRangeStartNumber = 1;
  cbVelmNames->clear();
  for (const auto& [name, id] : DeviceVelmSystems()()) cbVelmNames->addItem(name, id);
  cbVelmNames->setCurrentIndex(cbVelmNames->count() > 0 ? 0 : -1);
  ConstructComboTree(true);
  FStageNum = 0;
  UpdatePage();
}

namespace {
const QString kShowUnusedTypes = QStringLiteral("Show unused types...");
const QString kHideUnusedTypes = QStringLiteral("Hide unused types...");
// The managed devices window's request for the profiles dialog (wParam: the device type text,
// lParam: open the add dialog at once).
constexpr quint32 kWizardProfilesShow = 2360;
}  // namespace

void TdlgAddEditDevice::ConstructComboTree(bool setupHideOrphanedTypes) {
  const QList<TPedModule> modules = LoadedPedModules();
  const QList<TPedProfile> profiles = FModel.PedProfiles();
  const QSet<QString> unprofiled = FModel.DeviceTypesWithoutProfile();
  QSet<QString> known, used;
  for (const TPedModule& m : modules) known.insert(m.DeviceType);
  for (const TPedProfile& p : profiles)
    for (const TPedModule& m : modules)
      if (m.DeviceType == p.DeviceType && m.HasProfiles) used.insert(p.DeviceType);
  for (const QString& type : unprofiled)
    if (type != QLatin1String("(Unknown)") && known.contains(type)) used.insert(type);
  if (setupHideOrphanedTypes) FHideOrphanedTypes = used.size() > 2;
  FBuildingTree = true;
  ConstructPedigreeTree(cmbxDevType, modules, &profiles, true, &unprofiled, FHideOrphanedTypes);
  if (!used.isEmpty() && used.size() < known.size())
    ComboExAddSimpleItem(cmbxDevType, FHideOrphanedTypes ? kShowUnusedTypes : kHideUnusedTypes, -1);
  int at = FDeviceType.isEmpty() ? -1 : ComboExFindDeviceType(cmbxDevType, FDeviceType);
  if (at >= 0) {
    cmbxDevType->setCurrentIndex(at);
  } else {
    at = ComboExSelect1stItem(cmbxDevType, 0, {pnsPedigree, pnsDeviceType, pnsPedigreeOrphan, pnsDeviceTypeOrphan});
    FDeviceType = at >= 0 ? ComboExGetDeviceType(cmbxDevType, at).left(31) : QString();
  }
  FBuildingTree = false;
}

void TdlgAddEditDevice::TypeChosen(int index) {
  if (FBuildingTree || index < 0) return;
  const QString text = cmbxDevType->itemText(index);
  if (GetDPExItemState(cmbxDevType, index) == pnsNone && (text == kShowUnusedTypes || text == kHideUnusedTypes)) {
    FHideOrphanedTypes = !FHideOrphanedTypes;
    ConstructComboTree(false);
    UpdatePage();
    if (isVisible()) cmbxDevType->showPopup();
    return;
  }
  FDeviceType = ComboExGetDeviceType(cmbxDevType, index).left(31);
  UpdatePage();
}

TAddDeviceMode TdlgAddEditDevice::Mode() const {
  return rbMultiple->isChecked() ? admMultiple : rbRange->isChecked() ? admRange : admSingle;
}

void TdlgAddEditDevice::UpdatePage() {
  const bool typeChosen = !FDeviceType.isEmpty();
  const bool hasProfiles = typeChosen && !FModel.ProfilesOfType(FDeviceType).empty();
  const bool needsProfile = typeChosen && DP_HasProfile(FDeviceType);
  lblNoProfiles->setVisible(needsProfile && !hasProfiles);
  btnCreateProfile->setVisible(needsProfile && !hasProfiles && FStageNum == 0);
  const bool branches = typeChosen && FModel.IsAnalogType(FDeviceType) && cbVelmNames->count() > 1;
  lblVelmNames->setVisible(branches);
  cbVelmNames->setVisible(branches);
  lblSelectType->setVisible(!typeChosen);
  const bool multiple = typeChosen && needsProfile && DP_HasMAC(FDeviceType);
  if (FStageNum == 0) {
    const bool range = typeChosen && !multiple;
    rbMultiple->setVisible(multiple);
    rbRange->setVisible(range);
    seRangeCount->setVisible(range);
    lblRangeDevices->setVisible(range);
    // A hidden mode gives way to the visible one of the other two, else to a single device.
    if ((rbMultiple->isChecked() && !multiple) || (rbRange->isChecked() && !range))
      (multiple ? rbMultiple : range ? rbRange : rbSingle)->setChecked(true);
  }
  btnBack->setEnabled(FStageNum == 1);
  btnNext->setText(FStageNum == 0 ? QStringLiteral("&Next   >>") : QStringLiteral("&Finish"));
  if (FStageNum == 0) btnNext->setEnabled(typeChosen && (hasProfiles || !needsProfile));
  else if (Mode() == admMultiple) {
    QString message;
    btnNext->setEnabled(MultipleFrame->Validate(message) && MultipleFrame->Profile() != 0);
  }
  else btnNext->setEnabled(FConflictLevel < clvError);
}

bool TdlgAddEditDevice::Next() {
  if (FStageNum != 0 || !btnNext->isEnabled()) return false;
  FConflictLevel = clvNone;
  frameConflictLine->UpdateConflict(0, 0, QString(), QString());
  if (FModel.IsAnalogType(FDeviceType) && !AreThereEnoughPorts()) return false;
  if (!ShowDeviceFrame()) return false;
  FStageNum = 1;
  UpdatePage();
  return true;
}

QString TdlgAddEditDevice::DeviceIdPrefix() const {
  // The prefix last used for a range of the type; else analog and debug devices are named after
  // their type, the others "Dev<n>".
  const QString kept = TMDevicesModel::DeviceIdPrefix(FDeviceType);
  if (!kept.isEmpty()) return kept;
  return FModel.IsAnalogType(FDeviceType) || DP_IsDebug(FDeviceType) ? FDeviceType : QStringLiteral("Dev");
}

bool TdlgAddEditDevice::AreThereEnoughPorts() {
  const int toAdd = Mode() == admRange ? seRangeCount->GetValue() : 1;
  const int ports = FModel.AnalogPortCount();
  const int assigned = FModel.AnalogDeviceCount(GetVelmSlave_id());
  if (ports - assigned >= toAdd) return true;
  const QString system = cbVelmNames->currentIndex() > 0 ? cbVelmNames->currentText() : QStringLiteral("VelmHeron Master");
  QString message = QStringLiteral("%1 has %2 FXS ports").arg(system).arg(ports);
  if (assigned > 0) message += QStringLiteral(", %1 of which already assigned to Analog devices").arg(assigned);
  message += QStringLiteral(". You can not create more analog devices than the number of ports on the system.");
  ShowErrorDlg(message);
  return false;
}

void TdlgAddEditDevice::Back() {
  if (FStageNum != 1) return;
  DropSingleDevice();
  FStageNum = 0;
  pages->setCurrentIndex(0);
  setWindowTitle(QStringLiteral("New Device"));
  UpdatePage();
}

void TdlgAddEditDevice::DropSingleDevice() {
  if (FPluginFrame) PluginFrame_Free(FPluginFrame);
  FSession.reset();
  if (FSingleId) FModel.DeleteDevices({FSingleId});
  FSingleId = 0;
}

bool TdlgAddEditDevice::ShowDeviceFrame() {
  const auto profiles = FModel.ProfilesOfType(FDeviceType);
  const std::int64_t profile = profiles.empty() ? 0 : profiles.front().first;
  switch (Mode()) {
    case admMultiple:
      MultipleFrame->SetProfiles(profiles);
      MultipleFrame->SetExistingMacs(FModel.ExistingMacs());
      // Password auto-fill is offered for the types whose plug-in fills passwords.
      MultipleFrame->HideAutoFill(!QStringList{QStringLiteral("TarnM Alder"), QStringLiteral("TarnM Birch"),
                                               QStringLiteral("TarnM Aspen"), QStringLiteral("TarnM Cherry"),
                                               QStringLiteral("TarnM Dogwood")}
                                       .contains(FDeviceType));
      MultipleFrame->Validate();
      pages->setCurrentWidget(MultipleFrame);
      setWindowTitle(QStringLiteral("New %1 Device").arg(FDeviceType));
      return true;
    case admRange:
    case admSingle:
      break;
  }
  // One device (a range's template): made in the window's working copy for the frame, dropped
  // again on Back or Cancel. A single device gets the prefix and its first free number, a range
  // the prefix alone.
  const bool range = Mode() == admRange;
  FSingleId = FModel.AddDevice(profile, range ? DeviceIdPrefix() : FModel.FirstFreeDeviceId(DeviceIdPrefix()), QString());
  const bool analog = FModel.IsAnalogType(FDeviceType);
  if (analog) {
    // On the chosen system, at its first free port; a library error is shown and the steps go on.
    try {
      FModel.PrepareNewAnalogDevice(FSingleId, GetVelmSlave_id());
    } catch (const std::exception& e) {
      ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    }
  }
  FSession = FModel.EditSession(FSingleId);
  if (!FSession) return false;
  FServant = std::make_unique<TDPServant>(FSession->Lists);
  const TPluginFrameFlags flags = TPluginFrameFlags(GetPFF(true, pffCreating) | GetPFF(range, pffRange) |
                                                    GetPFF(Globals().optDebugMode, pffDebug));
  if (!PluginFrame_SmartShowDevice(FDeviceType, this, FSession->Device->Intf(), FPluginFrame, flags,
                                   FSession->ProfileList->Intf())) {
    ShowErrorDlg(QStringLiteral("Can't show \"Edit %1 Device\" frame").arg(FDeviceType));
    DropSingleDevice();
    reject();
    return false;
  }
  if (analog) {
    try {
      DPF_SetMaxAnalogPortId(FPluginFrame, FModel.AnalogPortCount());
    } catch (const std::exception& e) {
      ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    }
  }
  if (auto* w = qobject_cast<QWidget*>(FPluginFrame)) {
    w->setParent(pnFrameContainer);
    pnFrameContainer->layout()->addWidget(w);
    w->show();
  }
  pages->setCurrentWidget(pnFrameContainer);
  setWindowTitle((range ? QStringLiteral("New %1 Device Range") : QStringLiteral("New %1 Device")).arg(FDeviceType));
  return true;
}

bool TdlgAddEditDevice::ValidateAndClose() {
  switch (Mode()) {
    case admMultiple: return MultipleFrame->Validate() && MultipleFrame->Profile() != 0;
    case admRange:
    case admSingle: {
      IPluginFrame* f = PluginFrameIntf(FPluginFrame);
      if (!f || !f->FlushChanges(false)) return false;
      // The plug-in's own verdict on the new device, as the device list shows it.
      if (TConflictDetails* c = FSession && FServant ? FModel.DeviceConflictSlot(FSession->Id) : nullptr)
        ValidateSessionDevice(*FSession, FServant->Intf(), *c);
      FRangeStartNumber = DPF_GetRangeStartNumber(FPluginFrame);
      return true;
    }
  }
  return false;
}

void TdlgAddEditDevice::ProcessExternalChanges() {
  ShowInfoDlg(QStringLiteral("Another administrator of the Velm has changed the devices configuration. The dialog will now be closed."));
  hide();
  reject();
}

void TdlgAddEditDevice::moveEvent(QMoveEvent* event) {
  TVelmDialog::moveEvent(event);
  frameConflictLine->RefreshHints();
}

void TdlgAddEditDevice::done(int result) {
  if (result != QDialog::Accepted) DropSingleDevice();
  TVelmDialog::done(result);
}

QStringList TdlgAddEditDevice::MacAddresses() const { return Mode() == admMultiple ? MultipleFrame->MACAddresses() : QStringList(); }
bool TdlgAddEditDevice::AutoFill() const { return Mode() == admMultiple && MultipleFrame->AutoFillPassword(); }
std::int64_t TdlgAddEditDevice::RangeProfile() const { return Mode() == admMultiple ? MultipleFrame->Profile() : 0; }
int TdlgAddEditDevice::GetVelmSlave_id() const {
  return cbVelmNames->currentIndex() > 0 ? cbVelmNames->currentData().toInt() : -1;
}

void TdlgAddEditDevice::CreateProfileNow() {
  if (FDeviceType.isEmpty()) return;
  // The managed devices window whose lists the wizard edits (the one that opened it), else the
  // program's one, opened or brought to the front; asked synchronously for the profiles dialog on
  // the type with its add dialog.
  QWidget* devices = nullptr;
  for (QWidget* p = parentWidget(); p && !devices; p = p->parentWidget())
    if (p->inherits("TfrmMDevices")) devices = p;
  if (!devices) devices = TWindowRegistry::Invoke(QStringLiteral("TfrmMDevices"), window());
  if (!devices) return;
  const QString type = FDeviceType;
  qtvcl::MessageBus::Send(devices, kWizardProfilesShow, reinterpret_cast<qintptr>(&type), 1);
  ConstructComboTree(true);
  UpdatePage();
}

int TdlgAddEditDevice::RangeCount() const { return seRangeCount->GetValue(); }

std::int32_t TdlgAddEditDevice::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IDevicePluginServant ||
      iid == IID_IPluginFrameContainer) {
    *obj = static_cast<IPluginFrameContainer*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}
void TdlgAddEditDevice::FreeStr(PAnsiString* s) { FServant->Intf()->FreeStr(s); }
void TdlgAddEditDevice::FreeStr(PUnicodeString* s) { FServant->Intf()->FreeStr(s); }
bool TdlgAddEditDevice::PerformMessage(std::uint32_t m, std::uintptr_t p, std::uintptr_t* out) {
  return FServant && FServant->Intf()->PerformMessage(m, p, out);
}

void TdlgAddEditDevice::SetConflict(TConflictLevel level, TConflictKind kind, const char* message) {
  FConflictLevel = SafeConflictLevel(level);
  frameConflictLine->UpdateConflict(FConflictLevel, SafeConflictKind(kind), QString(),
                                    qtvcl::CodePage1252::ToUnicode(QByteArray(message ? message : "")));
  UpdatePage();
}
