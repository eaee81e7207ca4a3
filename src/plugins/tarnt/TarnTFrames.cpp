#include "TarnTFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmIPAddress.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"

using VelmGrid::TAlignment;
using VelmGrid::TBrush;
using VelmGrid::TCellDrawAttributes;
using VelmGrid::TEditType;
using VelmGrid::TFont;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridCellDrawState;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

namespace {

TVedavoGridColumn* tarntColumn(TVedavoGrid* g, int tag, const QString& caption, int width) {
  TVedavoGridColumn* c = g->AddColumn();
  c->SetTag(tag);
  c->SetHeaderCaption(caption);
  c->SetWidth(width);
  return c;
}

TVedavoGridColumn* tarntColumnByTag(TVedavoGrid* g, int tag) {
  return g->Columns()->FindByTag(tag);
}

std::unique_ptr<TBasicFrameHelper> tarntMakeHelper(TPluginFrame* f) { return std::make_unique<TFrameHelper>(f); }

}  // namespace

// ==== ring cadences ====

class TCadenceMediator : public TVedavoGridMediator {
 public:
  explicit TCadenceMediator(TTarnTCadencesForm* form) : F(form) {}
  TTarnTCadencesForm* F;
  static int index(TTarnTCadencesForm* f, TRowData row) {
    for (int i = 0; i < 4; ++i)
      if (&f->Cadences[static_cast<std::size_t>(i)] == row) return i;
    return 0;
  }
  int GetRootChildrenCount(TVedavoGrid*) override { return 4; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = &F->Cadences[static_cast<std::size_t>(i)];
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose purpose) override {
    const TCadence& c = F->Cadences[static_cast<std::size_t>(index(F, row))];
    if (col == 0) return QStringLiteral("Cadence %1").arg(c.CadenceNum);
    const int ring = c.Rings[static_cast<std::size_t>(std::clamp(col - 1, 0, 7))];
    if (ring == 0 && purpose == TGetCellValuePurpose::gvForDisplay) return QString();
    return ring;
  }
  void SetCellValue(TVedavoGrid* g, int col, TRowData row, const QVariant& value) override {
    F->SetRing(index(F, row), col, value.toInt());
    g->viewport()->update();
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    type = col > 0 && F->RingEditable(index(F, row), col) ? TEditType::etSpinEdit : TEditType::etNone;
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData, TVedavoGridCellDrawState, TFont& font,
                                 TBrush& brush, TCellDrawAttributes& a) override {
    if (col == 0) {
      font.Font.setBold(true);
      return;
    }
    a.Alignment = TAlignment::taCenter;
    brush.Color = col % 2 ? qRgb(0xFF, 0xF0, 0xF0) : qRgb(0xF0, 0xF0, 0xFF);
  }
};

TTarnTCadencesForm::TTarnTCadencesForm(QWidget* owner) : QDialog(owner), mediator_(std::make_unique<TCadenceMediator>(this)) {
  setObjectName(QStringLiteral("TTarnTCadencesForm"));
  setWindowTitle(QStringLiteral("Cadence Configuration"));
  for (int i = 0; i < 4; ++i) Cadences[static_cast<std::size_t>(i)].CadenceNum = i + 2;
  auto* layout = new QVBoxLayout(this);
  pvgCadence = new TVedavoGrid(this);
  pvgCadence->setObjectName(QStringLiteral("pvgCadence"));
  tarntColumn(pvgCadence, 0, QString(), 80);
  for (int i = 1; i <= 8; ++i) tarntColumn(pvgCadence, i, QString(), 56);
  pvgCadence->SetMediator(mediator_.get());
  layout->addWidget(pvgCadence, 1);
  auto* legend = new QHBoxLayout;
  auto* ringing = new QLabel(QStringLiteral("Ringing (ms)"), this);
  ringing->setStyleSheet(QStringLiteral("background:#FFF0F0; padding:2px"));
  auto* silent = new QLabel(QStringLiteral("Silent (ms)"), this);
  silent->setStyleSheet(QStringLiteral("background:#F0F0FF; padding:2px"));
  legend->addWidget(ringing);
  legend->addWidget(silent);
  legend->addStretch(1);
  layout->addLayout(legend);
  auto* buttons = new QHBoxLayout;
  btnRestore = new QPushButton(QStringLiteral("Restore to Default"), this);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnRestore);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);
  connect(btnRestore, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    pvgCadence->HideEditor();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(620, 220);
}

TTarnTCadencesForm::~TTarnTCadencesForm() { pvgCadence->SetMediator(nullptr); }

void TTarnTCadencesForm::SetCadences(const TCadenceArray& c) {
  for (int i = 0; i < 4; ++i) Cadences[static_cast<std::size_t>(i)].Rings = c[static_cast<std::size_t>(i)].Rings;
  pvgCadence->UpdateRowCount();
  pvgCadence->viewport()->update();
}

void TTarnTCadencesForm::GetCadences(TCadenceArray& c) const {
  for (int i = 0; i < 4; ++i) c[static_cast<std::size_t>(i)].Rings = Cadences[static_cast<std::size_t>(i)].Rings;
}

bool TTarnTCadencesForm::RingEditable(int cadence, int ring) const {
  if (cadence < 0 || cadence > 3 || ring < 1 || ring > 8) return false;
  const auto& r = Cadences[static_cast<std::size_t>(cadence)].Rings;
  return r[static_cast<std::size_t>(ring - 1)] != 0 || (ring > 1 && r[static_cast<std::size_t>(ring - 2)] != 0);
}

void TTarnTCadencesForm::SetRing(int cadence, int ring, int value) {
  if (cadence < 0 || cadence > 3 || ring < 1 || ring > 8) return;
  auto& r = Cadences[static_cast<std::size_t>(cadence)].Rings;
  r[static_cast<std::size_t>(ring - 1)] = std::clamp(value, -1, 65535);
  if (value == 0)
    for (int k = ring; k < 8; ++k) r[static_cast<std::size_t>(k)] = 0;
}

void TTarnTCadencesForm::RestoreDefaults() {
  pvgCadence->HideEditor();
  for (int i = 0; i < 4; ++i)
    TextToCadenceRings(Cadences[static_cast<std::size_t>(i)].Rings, QString::fromLatin1(kDefaultCadenceRings[i]));
  pvgCadence->viewport()->update();
}

// ==== keys ====

class TKeysMediator : public TVedavoGridMediator {
 public:
  explicit TKeysMediator(TTarnTKeyProvisioningFrame* f) : F(f) {}
  TTarnTKeyProvisioningFrame* F;
  QComboBox* typeCombo = nullptr;
  QComboBox* lineCombo = nullptr;
  int row(TRowData data) const { return static_cast<TAastraKey*>(data)->Num - 1; }
  int GetRootChildrenCount(TVedavoGrid*) override { return F->CurrentKeyCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = &F->CurrentKeys()[static_cast<std::size_t>(i)];
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData data, TGetCellValuePurpose) override {
    return F->CellText(row(data), col);
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData data, const QVariant& value) override {
    F->SetCell(row(data), col, value);
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData data, TEditType& type) override {
    if (!F->CellEditable(row(data), col)) {
      type = TEditType::etNone;
      return;
    }
    switch (col) {
      case TTarnTKeyProvisioningFrame::kcLock:
      case TTarnTKeyProvisioningFrame::kcUseProfile: type = TEditType::etCheckBox; break;
      case TTarnTKeyProvisioningFrame::kcType:
      case TTarnTKeyProvisioningFrame::kcLine: type = TEditType::etComboBox; break;
      default: type = TEditType::etDefaultEdit; break;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType, QWidget*& control) override {
    if (col == TTarnTKeyProvisioningFrame::kcType) {
      typeCombo->clear();
      for (const auto& e : F->TypeEntries()) typeCombo->addItem(e.first, static_cast<int>(e.second));
      control = typeCombo;
    } else if (col == TTarnTKeyProvisioningFrame::kcLine) {
      lineCombo->clear();
      const TRegistrationNumbers& l = F->ProfileProxy()->SIPSettings.RegistrationNumbers;
      for (int i = 0; i < l.Count(); ++i) lineCombo->addItem(QString::number(l.GetNumber(i)->Number));
      control = lineCombo;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData data, TVedavoGridCellDrawState, TFont& font, TBrush& brush,
                                 TCellDrawAttributes&) override {
    if (col != TTarnTKeyProvisioningFrame::kcKey && !F->CellEditable(row(data), col)) {
      brush.Color = qRgb(0xF0, 0xF0, 0xF0);
      font.Color = qRgb(0x80, 0x80, 0x80);
    }
  }
};

class TExpModuleMediator : public TVedavoGridMediator {
 public:
  explicit TExpModuleMediator(TTarnTKeyProvisioningFrame* f) : F(f) {}
  TTarnTKeyProvisioningFrame* F;
  QComboBox* modelCombo = nullptr;
  static int slot(TRowData d) { return static_cast<int>(reinterpret_cast<std::intptr_t>(d)) - 1; }
  int GetRootChildrenCount(TVedavoGrid*) override {
    return F->ProfileProxy() ? std::min<int>(F->ProfileProxy()->SIPSettings.ExpansionCount, 3) : 0;
  }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = reinterpret_cast<TRowData>(static_cast<std::intptr_t>(i + 1));
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData d, TGetCellValuePurpose) override {
    const int m = std::clamp(F->KeySettings()->KeySettings.ExpModels[static_cast<std::size_t>(slot(d))], 0, 1);
    if (col == 2) return slot(d) + 1;
    if (col == 0) return QString::fromLatin1(kAastraExpModules[m].Name);
    return kAastraExpModules[m].Keys;
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData d, const QVariant& v) override {
    if (col == 0) F->SetExpansionModule(slot(d), v.toString());
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData, TEditType& type) override {
    type = col == 0 && !F->ReadOnly() && F->KeySettings()->KeyContainer() == kcProfile ? TEditType::etComboBox
                                                                                          : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int, TRowData, TEditType, QWidget*& control) override {
    modelCombo->clear();
    for (int i = 0; i < 2; ++i)
      if (ExpModuleFitsModel(i, F->ProfileProxy()->Model())) modelCombo->addItem(QString::fromLatin1(kAastraExpModules[i].Name), i);
    control = modelCombo;
  }
};

TTarnTKeyProvisioningFrame::TTarnTKeyProvisioningFrame(QWidget* owner, TPluginFrame* pluginFrame,
                                                       TTarnTBaseProfileProxy* profileProxy,
                                                       TTarnTKeySettings* keySettings)
    : QFrame(owner), pluginFrame_(pluginFrame), profile_(profileProxy), keys_(keySettings) {
  setObjectName(QStringLiteral("TTarnTKeyProvisioningFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Key Settings"), this);
  title->setObjectName(QStringLiteral("velmdvdKeys"));
  layout->addWidget(title);
  tcKeys = new QTabBar(this);
  tcKeys->setObjectName(QStringLiteral("tcKeys"));
  layout->addWidget(tcKeys);
  pnlExpModule = new QWidget(this);
  pnlExpModule->setObjectName(QStringLiteral("pnlExpModule"));
  auto* exp = new QVBoxLayout(pnlExpModule);
  exp->setContentsMargins(0, 0, 0, 0);
  exp->addWidget(new QLabel(QStringLiteral("Expansion Modules"), pnlExpModule));
  pvgExpansionModule = new TVedavoGrid(pnlExpModule);
  pvgExpansionModule->setObjectName(QStringLiteral("pvgExpansionModule"));
  tarntColumn(pvgExpansionModule, 2, QStringLiteral("Num"), 50);
  tarntColumn(pvgExpansionModule, 0, QStringLiteral("Model"), 160);
  tarntColumn(pvgExpansionModule, 1, QStringLiteral("Keys"), 60);
  pvgExpansionModule->setMaximumHeight(110);
  exp->addWidget(pvgExpansionModule);
  auto* cur = new QHBoxLayout;
  cur->addWidget(new QLabel(QStringLiteral("Keys of Expansion Module"), pnlExpModule));
  stCurExpModuleNum = new QLabel(pnlExpModule);
  stCurExpModuleNum->setObjectName(QStringLiteral("stCurExpModuleNum"));
  cur->addWidget(stCurExpModuleNum);
  cur->addStretch(1);
  exp->addLayout(cur);
  layout->addWidget(pnlExpModule);
  pvgSoftKeys = new TVedavoGrid(this);
  pvgSoftKeys->setObjectName(QStringLiteral("pvgSoftKeys"));
  tarntColumn(pvgSoftKeys, kcKey, QStringLiteral("Key"), 40);
  tarntColumn(pvgSoftKeys, kcUseProfile, QStringLiteral("Use Profile"), 80)->SetVisible(false);
  tarntColumn(pvgSoftKeys, kcLock, QStringLiteral("Lock"), 40);
  tarntColumn(pvgSoftKeys, kcType, QStringLiteral("Type"), 150);
  tarntColumn(pvgSoftKeys, kcLabel, QStringLiteral("Label"), 120);
  tarntColumn(pvgSoftKeys, kcValue, QStringLiteral("Value"), 140);
  tarntColumn(pvgSoftKeys, kcLine, QStringLiteral("Line"), 50);
  layout->addWidget(pvgSoftKeys, 1);
  auto* bottom = new QHBoxLayout;
  pnlSoftkeyStates = new QWidget(this);
  pnlSoftkeyStates->setObjectName(QStringLiteral("pnlSoftkeyStates"));
  auto* states = new QHBoxLayout(pnlSoftkeyStates);
  states->setContentsMargins(0, 0, 0, 0);
  const char* names[5] = {"Idle", "Connected", "Incoming", "Outgoing", "Busy"};
  for (int i = 0; i < 5; ++i) {
    chbStates[i] = new QCheckBox(QLatin1String(names[i]), pnlSoftkeyStates);
    chbStates[i]->setObjectName(QStringLiteral("chb%1").arg(QLatin1String(names[i])));
    states->addWidget(chbStates[i]);
    connect(chbStates[i], &QCheckBox::clicked, this, [this] { StatesClicked(); });
  }
  bottom->addWidget(pnlSoftkeyStates);
  bottom->addStretch(1);
  btnMoveUp = new QPushButton(QStringLiteral("Move &Up"), this);
  btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  btnMoveDown = new QPushButton(QStringLiteral("Move &Down"), this);
  btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
  bottom->addWidget(btnMoveUp);
  bottom->addWidget(btnMoveDown);
  layout->addLayout(bottom);

  auto* keyMediator = new TKeysMediator(this);
  keyMediator->typeCombo = new QComboBox(this);
  keyMediator->typeCombo->setObjectName(QStringLiteral("cbKeyType"));
  keyMediator->typeCombo->hide();
  keyMediator->lineCombo = new QComboBox(this);
  keyMediator->lineCombo->setObjectName(QStringLiteral("cbKeyLine"));
  keyMediator->lineCombo->hide();
  keyMediator_.reset(keyMediator);
  auto* expMediator = new TExpModuleMediator(this);
  expMediator->modelCombo = new QComboBox(this);
  expMediator->modelCombo->setObjectName(QStringLiteral("cbExpansionModel"));
  expMediator->modelCombo->hide();
  expMediator_.reset(expMediator);
  pvgSoftKeys->SetMediator(keyMediator_.get());
  pvgExpansionModule->SetMediator(expMediator_.get());

  connect(tcKeys, &QTabBar::currentChanged, this, [this] { ShowPattern(); });
  pvgSoftKeys->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateStates(); };
  pvgExpansionModule->OnCurrentCellChanged = [this](TVedavoGrid*) {
    if (!filling_) ShowPattern();
  };
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveKey(pvgSoftKeys->DataRow(), -1); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveKey(pvgSoftKeys->DataRow(), +1); });
  UpdateKeyTabControls();
}

TTarnTKeyProvisioningFrame::~TTarnTKeyProvisioningFrame() {
  pvgSoftKeys->SetMediator(nullptr);
  pvgExpansionModule->SetMediator(nullptr);
}

bool TTarnTKeyProvisioningFrame::SilentMode() const { return filling_ || (pluginFrame_ && pluginFrame_->SilentMode()); }

void TTarnTKeyProvisioningFrame::SetReadOnly(bool v) {
  readOnly_ = v;
  ShowPattern();
}

void TTarnTKeyProvisioningFrame::ShowUseProfile(bool on) {
  if (TVedavoGridColumn* c = tarntColumnByTag(pvgSoftKeys, kcUseProfile)) c->SetVisible(on);
}

void TTarnTKeyProvisioningFrame::UpdateKeyTabControls() {
  filling_ = true;
  pvgExpansionModule->UpdateRowCount();
  while (tcKeys->count() > 0) tcKeys->removeTab(0);
  const TAastraModelInfo& m = keys_->ModelInfo();
  const int slotCount = profile_ ? profile_->SIPSettings.ExpansionCount : 0;
  const bool present[5] = {m.SoftKeys > 0, m.TopSoftKeys > 0, m.PrgKeys > 0, m.FeatureKeys > 0,
                           m.Slots > 0 && slotCount > 0};
  for (int p = 0; p < 5; ++p)
    if (present[p]) tcKeys->setTabData(tcKeys->addTab(QLatin1String(kAastraKeyPatternTitles[p])), p);
  tcKeys->setCurrentIndex(tcKeys->count() > 0 ? 0 : -1);
  filling_ = false;
  ShowPattern();
}

TAastraKeyPatterns TTarnTKeyProvisioningFrame::CurrentPattern() const {
  const int i = tcKeys->currentIndex();
  return i < 0 ? akpBottomKeys : static_cast<TAastraKeyPatterns>(tcKeys->tabData(i).toInt());
}

int TTarnTKeyProvisioningFrame::CurrentSlot() const { return std::clamp(pvgExpansionModule->DataRow(), 0, 2); }

TAastraKeyArray& TTarnTKeyProvisioningFrame::CurrentKeys() const {
  return GetKeyArray(keys_->KeySettings, CurrentPattern(), CurrentSlot());
}

int TTarnTKeyProvisioningFrame::CurrentKeyCount() const {
  if (tcKeys->count() == 0) return 0;
  return std::min(keys_->GetKeyCount(CurrentPattern(), CurrentSlot()), kAastraKeyArraySize);
}

void TTarnTKeyProvisioningFrame::ShowPattern() {
  const TAastraKeyPatterns p = CurrentPattern();
  pnlExpModule->setVisible(p == akpExpansionModule && tcKeys->count() > 0);
  pnlSoftkeyStates->setVisible(p == akpBottomKeys);
  stCurExpModuleNum->setText(QString::number(CurrentSlot() + 1));
  const bool expLabels = p != akpExpansionModule || keys_->KeySettings.ExpModels[static_cast<std::size_t>(CurrentSlot())] == 1;
  tarntColumnByTag(pvgSoftKeys, kcLabel)->SetVisible(p != akpProgrammableKeys && expLabels);
  tarntColumnByTag(pvgSoftKeys, kcValue)->SetVisible(p != akpFeatureKeys);
  tarntColumnByTag(pvgSoftKeys, kcLine)->SetVisible(p != akpFeatureKeys);
  pvgSoftKeys->HideEditor();
  pvgSoftKeys->UpdateRowCount();
  pvgSoftKeys->viewport()->update();
  UpdateStates();
}

QString TTarnTKeyProvisioningFrame::LineText(int line) const {
  if (line == -1 || !profile_ || !profile_->SIPSettings.RegistrationNumbers.GetRegNumberByLine(line)) return QString();
  return QString::number(line);
}

QList<QPair<QString, TAastraKeyTypes>> TTarnTKeyProvisioningFrame::TypeEntries() const {
  QList<QPair<QString, TAastraKeyTypes>> out;
  const TAastraKeyPatterns p = CurrentPattern();
  const TAastraModelInfo& m = keys_->ModelInfo();
  const TRegistrationNumbers& lines = profile_->SIPSettings.RegistrationNumbers;
  const bool registers = lines.CountByType(AddressSources({asExternalAddress, asDomain, asDNS})) > 0;
  for (int t = 0; t < kAastraKeyTypeCount; ++t) {
    const auto type = static_cast<TAastraKeyTypes>(t);
    if (!((kAastraKeyTypes[t].Patterns >> p) & 1u) || !KeyTypeAllowed(type, m.Model)) continue;
    if ((type == aktPaging || type == aktPagingIntercom) && !registers) continue;
    if (type == aktLine) {
      bool any = false;
      for (int i = 0; i < lines.Count(); ++i)
        any = any || (lines.GetNumber(i)->Number > m.LineHardKeys && lines.GetNumber(i)->Number <= m.Lines);
      if (!any) continue;
    }
    if (type == aktLineN) {
      for (int i = 0; i < lines.Count(); ++i)
        out.append({QStringLiteral("Line %1").arg(lines.GetNumber(i)->Number), type});
      continue;
    }
    out.append({QLatin1String(kAastraKeyTypes[t].Title), type});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

bool TTarnTKeyProvisioningFrame::CellEditable(int row, int tag) const {
  if (readOnly_ || row < 0 || row >= CurrentKeyCount()) return false;
  const TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  if (CurrentPattern() == akpFeatureKeys && row < 10) return false;
  const bool deviceUsesProfile = keys_->KeyContainer() == kcDevice && k.UseProfile;
  if (tag == kcUseProfile) return keys_->KeyContainer() == kcDevice;
  if (tag == kcLock) return !deviceUsesProfile;
  if (deviceUsesProfile || k.Locked || tag == kcKey) return false;
  const TAastraKeyTypeInfo& info = kAastraKeyTypes[k.KeyType];
  if (tag == kcLabel) return info.EnLabel;
  if (tag == kcValue) return info.EnValue;
  if (tag == kcLine) return info.EnLine;
  return true;
}

QVariant TTarnTKeyProvisioningFrame::CellText(int row, int tag) const {
  if (row < 0 || row >= CurrentKeyCount()) return QVariant();
  const TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  switch (tag) {
    case kcUseProfile: return k.UseProfile;
    case kcLock: return k.Locked;
    case kcKey: return k.Num;
    case kcType:
      if (CurrentPattern() == akpFeatureKeys && row < 10) return QStringLiteral("<Default>");
      if (k.KeyType == aktCustom) return k.CustomType;
      if (k.KeyType == aktLineN) return QStringLiteral("Line %1").arg(k.Line);
      return QLatin1String(kAastraKeyTypes[k.KeyType].Title);
    case kcLabel: return k.KeyLabel;
    case kcValue:
      if (k.KeyType == aktXML && k.Value == QLatin1String(kAastraDirectoryAddress)) return QString();
      if (k.KeyType == aktMailboxMWI && k.Value.startsWith(QLatin1String("mailbox."))) return k.Value.mid(8);
      if (k.KeyType == aktLogin && k.Value.startsWith(QLatin1String("login."))) return k.Value.mid(6);
      return k.Value;
    case kcLine: return LineText(k.Line);
    default: return QVariant();
  }
}

void TTarnTKeyProvisioningFrame::SetCell(int row, int tag, const QVariant& value) {
  if (row < 0 || row >= CurrentKeyCount()) return;
  TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  const TRegistrationNumbers& lines = profile_->SIPSettings.RegistrationNumbers;
  k.Modified = true;
  const QString text = value.toString();
  switch (tag) {
    case kcUseProfile: {
      const bool on = value.toBool();
      if (on && keys_->KeyContainer() == kcDevice) {
        if (TKeysSettings* pk = keys_->ProfileKeySettings()) {
          const TAastraKeyArray& pa = GetKeyArray(*pk, CurrentPattern(), CurrentSlot());
          if (row < static_cast<int>(pa.size())) {
            const int num = k.Num;
            k = pa[static_cast<std::size_t>(row)];
            k.Num = num;
            k.Modified = true;
          }
        }
      }
      k.UseProfile = on;
      break;
    }
    case kcLock:
      if ((!k.UseProfile || keys_->KeyContainer() == kcProfile) && !(CurrentPattern() == akpFeatureKeys && row < 10))
        k.Locked = value.toBool();
      break;
    case kcType: {
      k.KeyType = KeyTypeByTitle(text);
      const TAastraKeyTypeInfo& info = kAastraKeyTypes[k.KeyType];
      k.KeyLabel = QLatin1String(info.DefLabel);
      k.Value = QLatin1String(info.DefValue);
      k.Line = !info.EnLine || lines.Count() == 0 ? -1 : lines.GetNumber(0)->Number;
      if (k.KeyType == aktLine) k.Line = keys_->ModelInfo().LineHardKeys + 1;
      if (k.KeyType == aktLineN) {
        bool ok = false;
        const int n = DigitsOnly(text).toInt(&ok);
        k.Line = ok ? n : 1;
        k.KeyLabel = text;
      }
      if (k.KeyType == aktVoiceMail) {
        const int line = lines.GetFirstLineWithVM();
        k.Line = line;
        if (const TRegNumber* n = lines.GetRegNumberByLine(line)) k.Value = n->VoiceMailExt;
      }
      if (k.KeyType == aktVelmConference && lines.Count() > 0) k.Line = lines.GetNumber(0)->Number;
      break;
    }
    case kcLabel:
      k.KeyLabel = text;
      break;
    case kcValue:
      if (k.KeyType == aktLogin) {
        const int dot = static_cast<int>(text.indexOf(QLatin1Char('.'), text.startsWith(QLatin1String("login.")) ? 6 : 0));
        const QString body = text.startsWith(QLatin1String("login.")) ? text.mid(6) : text;
        const int bodyDot = static_cast<int>(body.indexOf(QLatin1Char('.')));
        (void)dot;
        if (bodyDot < 1 || bodyDot == body.size() - 1)
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect Login format: ") + text +
                                              QStringLiteral("\r\n\r\nShould be: <group>.<user>"),
                                          QMessageBox::Ok);
        k.Value = QStringLiteral("login.") + body;
      } else if (k.KeyType == aktParkSlotMonitored) {
        static const QRegularExpression park(QStringLiteral("^park\\d+$"));
        if (!park.match(text).hasMatch())
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect parking value: ") + text +
                                              QStringLiteral("\r\n\r\nShould be: park<number>"),
                                          QMessageBox::Ok);
        k.Value = QStringLiteral("park") + text.mid(4);
        k.KeyLabel = QStringLiteral("Park ") + text.mid(4);
      } else if (k.KeyType == aktMailboxMWI) {
        k.Value = text.startsWith(QLatin1String("mailbox.")) ? text : QStringLiteral("mailbox.") + text;
      } else {
        k.Value = text;
      }
      break;
    case kcLine: {
      bool ok = false;
      const int n = text.toInt(&ok);
      k.Line = ok ? n : -1;
      if (k.KeyType == aktVoiceMail)
        if (const TRegNumber* r = lines.GetRegNumberByLine(k.Line)) k.Value = r->VoiceMailExt;
      break;
    }
    default:
      break;
  }
  pvgSoftKeys->viewport()->update();
  UpdateStates();
  Changed();
}

void TTarnTKeyProvisioningFrame::MoveKey(int row, int delta) {
  const int other = row + delta;
  if (readOnly_ || row < 0 || other < 0 || row >= CurrentKeyCount() || other >= CurrentKeyCount()) return;
  TAastraKeyArray& keys = CurrentKeys();
  TAastraKey& a = keys[static_cast<std::size_t>(row)];
  TAastraKey& b = keys[static_cast<std::size_t>(other)];
  SwapKeys(a, b);
  for (TAastraKey* k : {&a, &b}) {
    k->Modified = true;
    if (keys_->KeyContainer() == kcDevice) k->UseProfile = false;
  }
  pvgSoftKeys->SetDataRow(other);
  pvgSoftKeys->viewport()->update();
  Changed();
}

void TTarnTKeyProvisioningFrame::SetExpansionModule(int slot, const QString& name) {
  if (slot < 0 || slot > 2) return;
  keys_->KeySettings.ExpModels[static_cast<std::size_t>(slot)] = ExpModuleByName(name);
  pvgExpansionModule->viewport()->update();
  ShowPattern();
  Changed();
}

void TTarnTKeyProvisioningFrame::UpdateStates() {
  const int row = pvgSoftKeys->DataRow();
  const bool have = CurrentPattern() == akpBottomKeys && row >= 0 && row < CurrentKeyCount();
  const bool wasFilling = filling_;
  filling_ = true;
  const bool isDefault = profile_ && profile_->IsDefault;
  if (have) {
    TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
    const bool usable = !readOnly_ && !k.Locked && !(keys_->KeyContainer() == kcDevice && k.UseProfile);
    pnlSoftkeyStates->setEnabled(usable);
    const bool set[5] = {k.stIdle, k.stConnected, k.stIncoming, k.stOutgoing, k.stBusy};
    for (int i = 0; i < 5; ++i) {
      const bool enabled = ((kAastraKeyTypes[k.KeyType].States >> i) & 1u) && !isDefault;
      chbStates[i]->setEnabled(enabled);
      chbStates[i]->setChecked(enabled && set[i]);
    }
  }
  btnMoveUp->setEnabled(!readOnly_ && row > 0 && !isDefault);
  btnMoveDown->setEnabled(!readOnly_ && row >= 0 && row < CurrentKeyCount() - 1 && !isDefault);
  filling_ = wasFilling;
}

void TTarnTKeyProvisioningFrame::StatesClicked() {
  if (SilentMode()) return;
  const int row = pvgSoftKeys->DataRow();
  if (row < 0 || row >= CurrentKeyCount()) return;
  TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  k.stIdle = chbStates[0]->isChecked();
  k.stConnected = chbStates[1]->isChecked();
  k.stIncoming = chbStates[2]->isChecked();
  k.stOutgoing = chbStates[3]->isChecked();
  k.stBusy = chbStates[4]->isChecked();
  k.Modified = true;
  Changed();
}

void TTarnTKeyProvisioningFrame::Changed() {
  if (pluginFrame_ && !pluginFrame_->SilentMode()) pluginFrame_->ValidateSetModified();
}

// ==== profile frame ====

TTarnTBaseProfileFrame::TTarnTBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                               IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  layout->addWidget(pcMain);
  tsGeneral = new QWidget(pcMain);
  tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
  auto* form = new QFormLayout(tsGeneral);
  cbPhoneModel = new QComboBox(tsGeneral);
  cbPhoneModel->setObjectName(QStringLiteral("cbPhoneModel"));
  cbExpansionModules = new QComboBox(tsGeneral);
  cbExpansionModules->setObjectName(QStringLiteral("cbExpansionModules"));
  stTotalLines = new QLabel(tsGeneral);
  stTotalLines->setObjectName(QStringLiteral("stTotalLines"));
  edLocalAdminPass = new QLineEdit(tsGeneral);
  edLocalAdminPass->setObjectName(QStringLiteral("edLocalAdminPass"));
  edLocalAdminPass->setEchoMode(QLineEdit::Password);
  edLocalUserPass = new QLineEdit(tsGeneral);
  edLocalUserPass->setObjectName(QStringLiteral("edLocalUserPass"));
  edLocalUserPass->setEchoMode(QLineEdit::Password);
  btnCadences = new QPushButton(QStringLiteral("Ad&vanced..."), tsGeneral);
  btnCadences->setObjectName(QStringLiteral("btnCadences"));
  form->addRow(QStringLiteral("Phone Model"), cbPhoneModel);
  form->addRow(QStringLiteral("Number of Expansion Modules"), cbExpansionModules);
  form->addRow(QStringLiteral("Total Number of lines"), stTotalLines);
  form->addRow(QStringLiteral("Local Administrator Password"), edLocalAdminPass);
  form->addRow(QStringLiteral("Local User Password"), edLocalUserPass);
  form->addRow(QStringLiteral("Distinctive Ring Cadences"), btnCadences);
  pcMain->addTab(tsGeneral, QStringLiteral("General"));
  tsKeys = new QWidget(pcMain);
  tsKeys->setObjectName(QStringLiteral("tsKeys"));
  new QVBoxLayout(tsKeys);
  pcMain->addTab(tsKeys, QStringLiteral("Keys"));
  tsAdvanced = new QWidget(pcMain);
  tsAdvanced->setObjectName(QStringLiteral("tsAdvanced"));
  auto* adv = new QVBoxLayout(tsAdvanced);
  mConfig = new QPlainTextEdit(tsAdvanced);
  mConfig->setObjectName(QStringLiteral("mConfig"));
  mConfig->setLineWrapMode(QPlainTextEdit::NoWrap);
  adv->addWidget(mConfig);
  pcMain->addTab(tsAdvanced, QStringLiteral("Advanced"));
}

TTarnTBaseProfileProxy* TTarnTBaseProfileFrame::GetProfileProxy() const {
  return dynamic_cast<TTarnTBaseProfileProxy*>(PluginObjectProxy());
}

bool TTarnTBaseProfileFrame::FrameReadOnly() const {
  const TTarnTBaseProfileProxy* p = GetProfileProxy();
  return HasFlag(pffReadOnly) || (p && p->IsDefault) || !DPS_CanModify(Container());
}

TFrameHelperClass TTarnTBaseProfileFrame::GetFrameHelperClass() const { return &tarntMakeHelper; }

void TTarnTBaseProfileFrame::StartupControls() {
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (SilentMode()) {
      previousTab_ = index;
      return;
    }
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    const int advanced = pcMain->indexOf(tsAdvanced);
    const bool ro = FrameReadOnly();
    if (previousTab_ == advanced && index != advanced && !ro) {
      if (!p->SetConfigBodyToDLL(mConfig->toPlainText())) {
        PushSilentMode(true);
        pcMain->setCurrentIndex(advanced);
        PopSilentMode();
        previousTab_ = advanced;
        return;
      }
      PushSilentMode(true);
      p->GetConfigFromDLL();
      InitControls();
      PopSilentMode();
    }
    if (index == advanced) {
      if (!ro) {
        p->SetConfigToDLL();
        p->GetConfigBodyFromDLL();
      }
      PushSilentMode(true);
      mConfig->setPlainText(p->Body());
      PopSilentMode();
    }
    if (index == pcMain->indexOf(tsKeys) && KeysFrame) KeysFrame->UpdateKeyTabControls();
    p->SetSaveAsText(index == advanced);
    previousTab_ = index;
  });
  connect(mConfig, &QPlainTextEdit::textChanged, this, [this] {
    if (SilentMode()) return;
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    p->SetBody(mConfig->toPlainText());
    if (Validate() && Container()) Container()->SetConflict(clvNone, ckdLogical, "No conflicts found");
    UpdateModifiedState(true);
  });
  connect(cbPhoneModel, &QComboBox::currentIndexChanged, this, [this] { ModelChanged(); });
  connect(cbExpansionModules, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbExpansionModules->currentIndex() < 0) return;
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    p->SIPSettings.ExpansionCount = static_cast<std::uint16_t>(cbExpansionModules->currentIndex());
    p->UpdateNumberOfLines();
    ValidateSetModified();
  });
  for (QLineEdit* e : {edLocalAdminPass, edLocalUserPass})
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (SilentMode()) return;
      TTarnTBaseProfileProxy* p = GetProfileProxy();
      p->GeneralSettings.LocalAdminPassword = edLocalAdminPass->text();
      p->GeneralSettings.LocalUserPassword = edLocalUserPass->text();
      ValidateSetModified();
    });
  connect(btnCadences, &QPushButton::clicked, this, [this] {
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    TTarnTCadencesForm form(this);
    form.SetCadences(p->AudioAndRTPSettings.Cadences);
    if (qtvcl::DialogRunner::ExecModal(&form) != QDialog::Accepted) return;
    form.GetCadences(p->AudioAndRTPSettings.Cadences);
    ValidateSetModified();
  });
}

void TTarnTBaseProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  p->SetContainer(Container());
  p->OnUpdateNumberOfLines = [this](TTarnTBaseProfileProxy* proxy) {
    stTotalLines->setText(QString::number(proxy->DynNumberOfLines()));
  };
  cbPhoneModel->clear();
  for (int m = 0; m < kAastraModelCount; ++m)
    if (p->IsSupportedModel(static_cast<TAastraModels>(m))) cbPhoneModel->addItem(QLatin1String(kAastraModels[m].Name), m);
  cbPhoneModel->setCurrentIndex(cbPhoneModel->findData(static_cast<int>(p->Model())));
  cbExpansionModules->clear();
  for (int i = 0; i <= p->GetCurrentModelInfo().Slots; ++i) cbExpansionModules->addItem(QString::number(i));
  cbExpansionModules->setCurrentIndex(p->SIPSettings.ExpansionCount);
  edLocalAdminPass->setText(p->GeneralSettings.LocalAdminPassword);
  edLocalUserPass->setText(p->GeneralSettings.LocalUserPassword);
  if (!KeysFrame) {
    KeysFrame = new TTarnTKeyProvisioningFrame(tsKeys, this, p, &p->TarnTKeySettings());
    tsKeys->layout()->addWidget(KeysFrame);
  }
  KeysFrame->SetReadOnly(FrameReadOnly());
  KeysFrame->UpdateKeyTabControls();
  p->UpdateNumberOfLines();
  if (!p->BodyValid()) {
    // The stored text is not valid: shown as it is on the Advanced tab.
    mConfig->setPlainText(p->Body());
    pcMain->setCurrentIndex(pcMain->indexOf(tsAdvanced));
    previousTab_ = pcMain->currentIndex();
    p->SetSaveAsText(true);
  }
}

void TTarnTBaseProfileFrame::DoneControls() {
  if (KeysFrame) {
    delete KeysFrame;
    KeysFrame = nullptr;
  }
}

void TTarnTBaseProfileFrame::EnDisableControls() {
  TPluginProfileFrame::EnDisableControls();
  const bool ro = FrameReadOnly();
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  cbPhoneModel->setEnabled(!ro && cbPhoneModel->count() > 1);
  cbExpansionModules->setEnabled(!ro && p && p->GetCurrentModelInfo().Slots > 0);
  edLocalAdminPass->setReadOnly(ro);
  edLocalUserPass->setReadOnly(ro);
  btnCadences->setEnabled(!ro);
  mConfig->setReadOnly(ro);
}

bool TTarnTBaseProfileFrame::SelectTab(int index) {
  pcMain->setCurrentIndex(index);
  return pcMain->currentIndex() == index;
}

void TTarnTBaseProfileFrame::ModelChanged() {
  if (SilentMode() || cbPhoneModel->currentIndex() < 0) return;
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  const auto m = static_cast<TAastraModels>(cbPhoneModel->currentData().toInt());
  p->SetModel(m);
  p->TarnTKeySettings().CustomizeExpansionModules(m);
  PushSilentMode(true);
  cbExpansionModules->clear();
  for (int i = 0; i <= p->GetCurrentModelInfo().Slots; ++i) cbExpansionModules->addItem(QString::number(i));
  if (p->SIPSettings.ExpansionCount > p->GetCurrentModelInfo().Slots) p->SIPSettings.ExpansionCount = p->GetCurrentModelInfo().Slots;
  cbExpansionModules->setCurrentIndex(p->SIPSettings.ExpansionCount);
  PopSilentMode();
  p->UpdateNumberOfLines();
  p->TarnTKeySettings().ForceKeySave();
  if (KeysFrame) KeysFrame->UpdateKeyTabControls();
  EnDisableControls();
  ValidateSetModified();
}

// ==== device frame and its dialogs ====

TTarnTConfigTextForm::TTarnTConfigTextForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TTarnTConfigTextForm"));
  setWindowTitle(QStringLiteral("Edit as Text"));
  auto* layout = new QVBoxLayout(this);
  mText = new QPlainTextEdit(this);
  mText->setObjectName(QStringLiteral("mText"));
  mText->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(mText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 360);
}

void TTarnTConfigTextForm::SetDevProxy(TTarnTBaseDeviceProxy* p) {
  FDevProxy = p;
  mText->setPlainText(p ? p->Body() : QString());
}

void TTarnTConfigTextForm::OKClicked() {
  if (!FDevProxy) return;
  const QString previous = FDevProxy->Body();
  FDevProxy->SetBody(mText->toPlainText());
  if (FDevProxy->SetBodyToDLL()) {
    accept();
    return;
  }
  // Refused: the previous text goes back to the library and the dialog stays for correction.
  FDevProxy->SetBody(previous);
  FDevProxy->SetBodyToDLL();
  qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, windowTitle(), QStringLiteral("Config is invalid"),
                                  QMessageBox::Ok);
}

TdlgTarnTDeviceKeyProvisioning::TdlgTarnTDeviceKeyProvisioning(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TdlgTarnTDeviceKeyProvisioning"));
  setWindowTitle(QStringLiteral("Key Provisioning"));
  auto* layout = new QVBoxLayout(this);
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* buttons = new QHBoxLayout(pnlBottom);
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), pnlBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addWidget(pnlBottom);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (FKeysFrame) {
      FKeysFrame->pvgExpansionModule->HideEditor();
      FKeysFrame->pvgSoftKeys->HideEditor();
    }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 420);
}

void TdlgTarnTDeviceKeyProvisioning::SetKeysFrame(TTarnTKeyProvisioningFrame* f) {
  FKeysFrame = f;
  f->ShowUseProfile(true);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, f, 1);
}

TTarnTBaseDeviceFrame::TTarnTBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                             IDevicePluginModule* module)
    : TPluginDeviceFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  cbProfile = static_cast<QComboBox*>(named(new QComboBox(this), "cbProfile"));
  cbLocation = static_cast<QComboBox*>(named(new QComboBox(this), "cbLocation"));
  stLANIP = static_cast<QLabel*>(named(new QLabel(QStringLiteral("LAN I&P"), this), "stLANIP"));
  velmipLanIp = new VelmGrid::TCustomVelmIPAddress(this);
  velmipLanIp->setObjectName(QStringLiteral("velmipLanIp"));
  stLANIP->setBuddy(velmipLanIp);
  edMAC = static_cast<QLineEdit*>(named(new QLineEdit(this), "edMAC"));
  edMAC->setInputMask(QStringLiteral(">HH-HH-HH-HH-HH-HH;_"));
  cbRegNumber = static_cast<QComboBox*>(named(new QComboBox(this), "cbRegNumber"));
  stDeviceId = static_cast<QLabel*>(named(new QLabel(QStringLiteral("&Device ID"), this), "stDeviceId"));
  edDeviceId = static_cast<QLineEdit*>(named(new QLineEdit(this), "edDeviceId"));
  stDeviceId->setBuddy(edDeviceId);
  chbUseMac = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Us&e MAC Address as Device ID"), this), "chbUseMac"));
  edScreenName = static_cast<QLineEdit*>(named(new QLineEdit(this), "edScreenName"));
  stAuthName = static_cast<QLabel*>(named(new QLabel(QStringLiteral("SIP Auth. &User Name"), this), "stAuthName"));
  edSIPUsername = static_cast<QLineEdit*>(named(new QLineEdit(this), "edSIPUsername"));
  stAuthName->setBuddy(edSIPUsername);
  stSIPProxyPassword =
      static_cast<QLabel*>(named(new QLabel(QStringLiteral("SIP Proxy Pass&word"), this), "stSIPProxyPassword"));
  edSIPProxyPassword = static_cast<QLineEdit*>(named(new QLineEdit(this), "edSIPProxyPassword"));
  edSIPProxyPassword->setEchoMode(QLineEdit::Password);
  stSIPProxyPassword->setBuddy(edSIPProxyPassword);
  btnKeyProvisioning =
      static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Key Provisioning..."), this), "btnKeyProvisioning"));
  btnAdvanced = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Advanced Options..."), this), "btnAdvanced"));
  form->addRow(QStringLiteral("&Profile"), cbProfile);
  form->addRow(QStringLiteral("Default &Location"), cbLocation);
  form->addRow(stLANIP, velmipLanIp);
  form->addRow(QStringLiteral("&MAC Address"), edMAC);
  form->addRow(QStringLiteral("L&ine Number"), cbRegNumber);
  form->addRow(stDeviceId, edDeviceId);
  form->addRow(QString(), chbUseMac);
  form->addRow(QStringLiteral("Screen &Name"), edScreenName);
  form->addRow(stAuthName, edSIPUsername);
  form->addRow(stSIPProxyPassword, edSIPProxyPassword);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnKeyProvisioning);
  buttons->addWidget(btnAdvanced);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

TTarnTBaseDeviceProxy* TTarnTBaseDeviceFrame::GetDeviceProxy() const {
  auto* d = dynamic_cast<TTarnTBaseDeviceProxy*>(PluginObjectProxy());
  if (!d) throw std::logic_error("Assertion failure");
  return d;
}

int TTarnTBaseDeviceFrame::RegNumIndex() const { return std::max(0, cbRegNumber->currentIndex()); }

TFrameHelperClass TTarnTBaseDeviceFrame::GetFrameHelperClass() const { return &tarntMakeHelper; }

QString TTarnTBaseDeviceFrame::MacShort() const {
  QString t = edMAC->text();
  return t.remove(QLatin1Char('-')).toUpper();
}

bool TTarnTBaseDeviceFrame::MacLinkage() {
  if (forceLinkage_ < 0) forceLinkage_ = HasFlag(pffCreating) ? 1 : 0;
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  if (d->RangeMode()) return false;
  const int i = RegNumIndex();
  const QString mac = MacShort();
  return (forceLinkage_ == 1 && i == 0) ||
         (!mac.isEmpty() && d->Settings.Lines[static_cast<std::size_t>(std::min(i, 8))].DeviceID == mac);
}

void TTarnTBaseDeviceFrame::StartupControls() {
  TPluginDeviceFrame::StartupControls();
  edDeviceId->setMaxLength(31);
  edScreenName->setMaxLength(255);
  edSIPUsername->setMaxLength(128);
  edSIPProxyPassword->setMaxLength(128);
  forceLinkage_ = -1;
  connect(edMAC, &QLineEdit::textEdited, this, [this] { MacChanged(); });
  connect(cbRegNumber, &QComboBox::currentIndexChanged, this, [this] { RegNumberChanged(); });
  for (QLineEdit* e : {edDeviceId, edSIPUsername, edSIPProxyPassword, edScreenName})
    connect(e, &QLineEdit::textEdited, this, [this] { RegNumDataChanged(); });
  connect(chbUseMac, &QCheckBox::clicked, this, [this] { UseMacClicked(); });
  connect(btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
  connect(btnKeyProvisioning, &QPushButton::clicked, this, [this] { btnKeyProvisioningClick(); });
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbLocation->currentIndex() < 0) return;
    const std::int64_t id = locations_.IDs.value(cbLocation->currentIndex());
    if (GetDeviceProxy()->NormalLocationID != id) GetDeviceProxy()->NormalLocationID = id;
    ValidateSetModified();
  });
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbProfile->currentIndex() < 0) return;
    GetDeviceProxy()->ProfileID = cbProfile->currentData().toLongLong();
    UpdateCurrentProfile();
    PushSilentMode(true);
    InitControls();
    PopSilentMode();
    EnDisableControls();
    ValidateSetModified();
  });
  connect(velmipLanIp, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode()) return;
    static_cast<TFrameHelper*>(Helper())->velmipAddrChange(velmipLanIp, GetDeviceProxy()->AssignedIP,
                                                             QStringLiteral("LAN IP address"), false);
  });
}

void TTarnTBaseDeviceFrame::InitControls() {
  TPluginDeviceFrame::InitControls();
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  d->LoadLineSettings();
  PushSilentMode(true);
  DPS_GetLocationsList(Container(), locations_);
  cbLocation->clear();
  cbLocation->addItems(locations_.Names);
  cbLocation->setCurrentIndex(static_cast<int>(locations_.IDs.indexOf(d->NormalLocationID)));
  cbProfile->clear();
  QList<QPair<QString, qlonglong>> profiles;
  for (std::int32_t i = 0; ProfilesList() && i < ProfilesList()->getProfilesCount(); ++i) {
    IDeviceProfile* p = ProfilesList()->getProfile(i);
    profiles.append({qtvcl::CodePage1252::ToUnicode(DPNameText(p->getName())), qlonglong(p->getProfileID())});
  }
  std::sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& p : profiles) cbProfile->addItem(p.first, p.second);
  cbProfile->setCurrentIndex(cbProfile->findData(qlonglong(d->ProfileID)));
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", d->MacAddress.mac[0], d->MacAddress.mac[1],
                d->MacAddress.mac[2], d->MacAddress.mac[3], d->MacAddress.mac[4], d->MacAddress.mac[5]);
  edMAC->setText(QLatin1String(mac));
  oldMac_ = MacShort();
  edDeviceId->setText(qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID)));
  const bool staticIP = d->GetsStaticIP();
  stLANIP->setEnabled(staticIP);
  velmipLanIp->setEnabled(staticIP);
  velmipLanIp->SetText(d->AssignedIP.version == 4 ? NumIpAddrToString(d->AssignedIP.ip4) : QString());
  cbRegNumber->clear();
  for (int i = 0; i < d->LineCount(); ++i) cbRegNumber->addItem(QString::number(d->LineNumber(i)), d->LineNumber(i));
  cbRegNumber->setCurrentIndex(d->LineCount() > 0 ? 0 : -1);
  ShowLine();
  chbUseMac->setChecked(MacLinkage());
  stDeviceId->setText(d->RangeMode() ? QStringLiteral("&Device Prefix") : QStringLiteral("&Device ID"));
  stSIPProxyPassword->setVisible(!d->RangeMode());
  edSIPProxyPassword->setVisible(!d->RangeMode());
  chbUseMac->setVisible(!d->RangeMode());
  if (!DPS_CanModify(Container()))
    for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
  PopSilentMode();
}

void TTarnTBaseDeviceFrame::ShowLine() {
  const TTarnTDeviceRegNum& l = GetDeviceProxy()->Settings.Lines[static_cast<std::size_t>(std::min(RegNumIndex(), 8))];
  edSIPUsername->setText(l.UserName);
  edSIPProxyPassword->setText(l.Password);
  edScreenName->setText(l.ScreenName);
  if (RegNumIndex() > 0) edDeviceId->setText(l.DeviceID);
}

void TTarnTBaseDeviceFrame::EnDisableControls() {
  TPluginDeviceFrame::EnDisableControls();
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  TTarnTBaseProfileProxy* p = d->ProfileProxy();
  const bool velmLine = p && p->IsProvisionigAddressVelm(RegNumIndex());
  stAuthName->setEnabled(!velmLine);
  edSIPUsername->setEnabled(!velmLine);
  btnKeyProvisioning->setVisible(p && p->IsKeysSupported());
  edDeviceId->setReadOnly(chbUseMac->isChecked());
}

void TTarnTBaseDeviceFrame::RegNumberChanged() {
  if (!SilentMode()) {
    PushSilentMode(true);
    ShowLine();
    PopSilentMode();
  }
  chbUseMac->setChecked(MacLinkage());
  EnDisableControls();
}

void TTarnTBaseDeviceFrame::RegNumDataChanged() {
  if (SilentMode()) return;
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  TTarnTBaseProfileProxy* p = d->ProfileProxy();
  const int i = std::min(RegNumIndex(), 8);
  if (p && p->IsProvisionigAddressVelm(i)) {
    PushSilentMode(true);
    edSIPUsername->setText(edDeviceId->text());
    PopSilentMode();
  }
  TTarnTDeviceRegNum& line = d->Settings.Lines[static_cast<std::size_t>(i)];
  const int home = d->GetHomeVelmIndex(), redundancy = d->GetRedundancyIndex();
  if (i == home && redundancy >= 0 && redundancy < 9) {
    TTarnTDeviceRegNum& r = d->Settings.Lines[static_cast<std::size_t>(redundancy)];
    if (r.Password == line.Password) r.Password = edSIPProxyPassword->text();
    if (r.ScreenName == line.ScreenName) r.ScreenName = edScreenName->text();
    if (r.DeviceID == line.DeviceID) r.DeviceID = edDeviceId->text();
    if (r.UserName == line.UserName) r.UserName = edSIPUsername->text();
  }
  line.DeviceID = edDeviceId->text();
  line.UserName = edSIPUsername->text();
  line.Password = edSIPProxyPassword->text();
  line.ScreenName = edScreenName->text();
  if (i == 0) {
    d->UniqueID = DPNameString(qtvcl::CodePage1252::FromUnicode(edDeviceId->text().left(31)));
    d->ProxyPassword = DPNameString(qtvcl::CodePage1252::FromUnicode(edSIPProxyPassword->text().left(31)));
  }
  ValidateSetModified();
}

void TTarnTBaseDeviceFrame::MacChanged() {
  if (SilentMode()) return;
  if (!edMAC->hasAcceptableInput()) {
    ProcessInputError(true, edMAC, InvalidSetting(QStringLiteral("MAC address"), QString()), dclError);
    return;
  }
  ProcessInputError(false, edMAC, QString(), dclError);
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  const QString now = MacShort();
  const QByteArray bytes = QByteArray::fromHex(now.toLatin1());
  for (int b = 0; b < 6 && b < bytes.size(); ++b) d->MacAddress.mac[b] = static_cast<std::uint8_t>(bytes[b]);
  PushSilentMode(true);
  if (chbUseMac->isChecked() || edDeviceId->text() == oldMac_) edDeviceId->setText(now);
  if (edSIPUsername->text() == oldMac_) edSIPUsername->setText(now);
  PopSilentMode();
  for (TTarnTDeviceRegNum& l : d->Settings.Lines) {
    if (l.DeviceID == oldMac_) l.DeviceID = now;
    if (l.UserName == oldMac_) l.UserName = now;
  }
  if (qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID)) == oldMac_ || chbUseMac->isChecked())
    d->UniqueID = DPNameString(now.toLatin1());
  oldMac_ = now;
  ValidateSetModified();
}

void TTarnTBaseDeviceFrame::UseMacClicked() {
  const bool on = chbUseMac->isChecked();
  edDeviceId->setReadOnly(on);
  if (on) {
    edDeviceId->setText(MacShort());
    if (!SilentMode()) RegNumDataChanged();
  } else {
    forceLinkage_ = 0;
  }
}

void TTarnTBaseDeviceFrame::btnAdvancedClick() {
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  d->SaveLineSettings();
  d->GetBodyFromDLL();
  TTarnTConfigTextForm form(this);
  form.SetDevProxy(d);
  const bool canModify = DPS_CanModify(Container()) && !HasFlag(pffReadOnly);
  form.mText->setReadOnly(!canModify);
  form.btnOK->setEnabled(canModify);
  if (qtvcl::DialogRunner::ExecModal(&form) != QDialog::Accepted || !canModify) return;
  const int keep = forceLinkage_;
  InitControls();
  forceLinkage_ = keep;
  EnDisableControls();
  ValidateSetModified();
}

void TTarnTBaseDeviceFrame::btnKeyProvisioningClick() {
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  TdlgTarnTDeviceKeyProvisioning dialog(this);
  auto* keys = new TTarnTKeyProvisioningFrame(&dialog, this, d->ProfileProxy(), &d->TarnTKeySettings());
  dialog.SetKeysFrame(keys);
  keys->UpdateKeyTabControls();
  const bool canModify = DPS_CanModify(Container()) && !HasFlag(pffReadOnly);
  keys->SetReadOnly(!canModify);
  dialog.btnOK->setEnabled(canModify);
  qtvcl::DialogRunner::ExecModal(&dialog);
}
