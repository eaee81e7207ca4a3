#include "TarnMKeyProvisioningFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"

using namespace VelmGrid;

namespace {
QString keyText(const std::string& s) { return QString::fromStdString(s); }

// The same keys (type, label, value, line), whatever their set and override marks.
bool keyListsAlike(const TTarnMKeyList& a, const TTarnMKeyList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TTarnMKey &x = a.Keys(i), &y = b.Keys(i);
    if (x.KeyType != y.KeyType || x.KeyLabel != y.KeyLabel || x.Value != y.Value || x.Line != y.Line) return false;
  }
  return true;
}

// The park slots the Velm system offers, "park%2.2d" each.
QStringList keyParkSlots(const TTarnMServant* servant) {
  QStringList out;
  if (!servant || !servant->ParkRange) return out;
  const auto [low, high] = servant->ParkRange();
  for (int i = low; i <= high && high > 0; ++i) out << QStringLiteral("park%1").arg(i, 2, 10, QLatin1Char('0'));
  return out;
}
}  // namespace

class TKeysMediator : public TVedavoGridMediator {
 public:
  explicit TKeysMediator(TTarnMKeyProvisioningFrm* f) : F(f) {}
  TTarnMKeyProvisioningFrm* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return F->KeyCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    const int r = RowDataToInt(row, -1);
    if (col == kcUseProfile) {
      const TTarnMKey* k = F->KeyAt(r);
      return k && !k->Overriden;
    }
    return F->CellText(r, TKeyColumn(col));
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    const QString text = col == kcUseProfile ? (value.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : value.toString();
    F->SetCellValue(RowDataToInt(row, -1), TKeyColumn(col), text);
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const int r = RowDataToInt(row, -1);
    if (!F->CellEnabled(r, TKeyColumn(col))) {
      type = TEditType::etNone;
      return;
    }
    type = col == kcUseProfile ? TEditType::etCheckBox
           : col == kcType || col == kcLine ? TEditType::etComboBox
                                            : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData row, TEditType, QWidget*& control) override {
    const int r = RowDataToInt(row, -1);
    if (col == kcType) {
      F->cbKeyType->clear();
      F->cbKeyType->addItems(F->KeyTypeChoices(r));
      control = F->cbKeyType;
    } else if (col == kcLine) {
      F->cbKeyLine->clear();
      F->cbKeyLine->addItems(F->KeyLineChoices(r));
      control = F->cbKeyLine;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush&,
                                 TCellDrawAttributes&) override {
    const int r = RowDataToInt(row, -1);
    const TTarnMKey* k = F->KeyAt(r);
    if (!k) return;
    if (!F->CellEnabled(r, TKeyColumn(col)) || F->CellText(r, TKeyColumn(col)).isEmpty()) font.Color = qRgb(0x80, 0x80, 0x80);
    if (col == kcValue && k->Value.empty() && !F->CellText(r, kcValue).isEmpty()) font.Font.setItalic(true);  // the hint
  }
};

TTarnMKeyProvisioningFrm::TTarnMKeyProvisioningFrm(QWidget* parent)
    : QFrame(parent), FMediator(std::make_unique<TKeysMediator>(this)) {
  setObjectName(QStringLiteral("TarnMKeyProvisioningFrm"));
  auto* layout = new QVBoxLayout(this);
  auto* divider = new TVelmDivider(this);
  divider->SetCaption(QStringLiteral("Key Settings"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Key template"), this));
  cbPredefinedKeySet = new QComboBox(this);
  cbPredefinedKeySet->setObjectName(QStringLiteral("cbPredefinedKeySet"));
  top->addWidget(cbPredefinedKeySet, 1);
  lnkDeriveKeySet = new QLabel(QStringLiteral("<a href=\"#\">Use profile settings</a>"), this);
  lnkDeriveKeySet->setObjectName(QStringLiteral("lnkDeriveKeySet"));
  lnkDeriveKeySet->hide();
  top->addWidget(lnkDeriveKeySet);
  chbKeyAlert = new QCheckBox(QStringLiteral("Key Alert"), this);
  chbKeyAlert->setObjectName(QStringLiteral("chbKeyAlert"));
  top->addWidget(chbKeyAlert);
  layout->addLayout(top);
  pvgSoftKeys = new TVedavoGrid(this);
  pvgSoftKeys->setObjectName(QStringLiteral("pvgSoftKeys"));
  const struct {
    const char* caption;
    int width;
  } cols[] = {{"Key", 40}, {"Use Profile", 80}, {"Type", 170}, {"Label", 120}, {"Value", 150}, {"Line", 60}};
  for (int i = 0; i < 6; ++i) {
    TVedavoGridColumn* c = pvgSoftKeys->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(cols[i].caption));
    c->SetWidth(cols[i].width);
  }
  pvgSoftKeys->SetMediator(FMediator.get());
  layout->addWidget(pvgSoftKeys, 1);
  auto* moves = new QHBoxLayout;
  btnMoveUp = new QPushButton(QStringLiteral("Move &Up"), this);
  btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  btnMoveDown = new QPushButton(QStringLiteral("Move &Down"), this);
  btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
  moves->addWidget(btnMoveUp);
  moves->addWidget(btnMoveDown);
  moves->addStretch(1);
  layout->addLayout(moves);
  cbKeyType = new QComboBox(this);
  cbKeyType->hide();
  cbKeyLine = new QComboBox(this);
  cbKeyLine->hide();

  connect(cbPredefinedKeySet, qOverload<int>(&QComboBox::activated), this, [this](int i) { ChooseKeySet(i); });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveKey(CurrentRow(), -1); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveKey(CurrentRow(), +1); });
  connect(chbKeyAlert, &QCheckBox::toggled, this, [this] { Changed(); });
  connect(lnkDeriveKeySet, &QLabel::linkActivated, this, [this] {
    if (OnDeriveKeySet) OnDeriveKeySet();
  });
  pvgSoftKeys->OnCurrentCellChanged = [this](TVedavoGrid*) { EnDisableControls(); };
  SetDeviceMode(false);
}

TTarnMKeyProvisioningFrm::~TTarnMKeyProvisioningFrm() { pvgSoftKeys->SetMediator(nullptr); }

void TTarnMKeyProvisioningFrm::SetProfileSettings(const TTarnMProfileSettings* settings) {
  FProfileSettings = settings;
  ++FSilentMode;
  cbPredefinedKeySet->clear();
  for (int i = 0; i < kPredefinedKeySetCount; ++i) {
    const TPredefinedKeySet& set = TarnMPredefinedKeySet(TPredefinedKeySetType(i));
    if (set.Visible) cbPredefinedKeySet->addItem(QString::fromUtf8(set.Title), int(set.T));
  }
  --FSilentMode;
}

void TTarnMKeyProvisioningFrm::SetKeys(TTarnMKeySettings* keys) {
  FKeys = keys;
  UpdateControls();
}

void TTarnMKeyProvisioningFrm::SetDeviceMode(bool on) {
  FDeviceMode = on;
  lnkDeriveKeySet->setVisible(on);
  pvgSoftKeys->Columns()->FindByTag(kcUseProfile)->SetVisible(on);
  btnMoveUp->setVisible(!on);
  btnMoveDown->setVisible(!on);
}

void TTarnMKeyProvisioningFrm::SetReadOnly(bool on) {
  FReadOnly = on;
  EnDisableControls();
}

void TTarnMKeyProvisioningFrm::UpdateControls() {
  ++FSilentMode;
  if (FKeys) {
    const int shown = cbPredefinedKeySet->findData(int(FKeys->PhoneKeys.PredefinedKeySet()));
    cbPredefinedKeySet->setCurrentIndex(shown);
  }
  const bool alert = FProfileSettings && FProfileSettings->ModelInfo().KeyAlertSupported;
  chbKeyAlert->setVisible(alert);
  if (alert) chbKeyAlert->setChecked(FProfileSettings->KeyAlert);
  pvgSoftKeys->UpdateRowCount();
  pvgSoftKeys->viewport()->update();
  --FSilentMode;
  EnDisableControls();
}

void TTarnMKeyProvisioningFrm::EnDisableControls() {
  const int row = CurrentRow();
  cbPredefinedKeySet->setEnabled(!FReadOnly);
  chbKeyAlert->setEnabled(!FReadOnly && !FDeviceMode);
  btnMoveUp->setEnabled(!FReadOnly && row > 0 && row < KeyCount());
  btnMoveDown->setEnabled(!FReadOnly && row >= 0 && row + 1 < KeyCount());
}

void TTarnMKeyProvisioningFrm::Changed() {
  if (FSilentMode > 0) return;
  EnDisableControls();
  pvgSoftKeys->viewport()->update();
  if (OnChange) OnChange();
}

int TTarnMKeyProvisioningFrm::KeyCount() const { return FKeys ? FKeys->PhoneKeys.Count() : 0; }

TTarnMKey* TTarnMKeyProvisioningFrm::KeyAt(int row) const {
  return FKeys && row >= 0 && row < FKeys->PhoneKeys.Count() ? &FKeys->PhoneKeys.Keys(row) : nullptr;
}

int TTarnMKeyProvisioningFrm::CurrentRow() const { return pvgSoftKeys->DataRow(); }
void TTarnMKeyProvisioningFrm::SetCurrentRow(int row) {
  pvgSoftKeys->SetDataRow(row);
  EnDisableControls();
}

bool TTarnMKeyProvisioningFrm::LabelledLineKey(const TTarnMKey& k) const {
  return k.KeyType == ktLine && FProfileSettings && FProfileSettings->ModelInfo().LabeledKeys;
}

QString TTarnMKeyProvisioningFrm::CellText(int row, TKeyColumn col) const {
  const TTarnMKey* k = KeyAt(row);
  if (!k) return QString();
  switch (col) {
    case kcKey: return QString::number(row + 1);
    case kcUseProfile: return k->Overriden ? QStringLiteral("0") : QStringLiteral("1");
    case kcType: return QString::fromUtf8(k->Info().Name);
    case kcLabel:
      if (k->KeyType == ktLine && FProfileSettings &&
          (FProfileSettings->Model == tmAlder || FProfileSettings->Model == tmBirch))
        return QStringLiteral("<screen name>");
      return keyText(k->KeyLabel);
    case kcValue: return k->Value.empty() ? QString::fromUtf8(k->Info().Hint) : keyText(k->Value);
    case kcLine: return keyText(k->LineAsString());
  }
  return QString();
}

bool TTarnMKeyProvisioningFrm::CellEnabled(int row, TKeyColumn col) const {
  const TTarnMKey* k = KeyAt(row);
  if (!k || col == kcKey) return false;
  if (col == kcUseProfile) return FDeviceMode && !FReadOnly;
  if (FReadOnly || (FDeviceMode && !k->Overriden)) return false;
  const TTarnMKeyTypeInfo& info = k->Info();
  switch (col) {
    case kcType: return k->KeyType != ktSwitch2 && k->KeyType != ktLineDogwoodLocked;
    case kcLabel: return info.EnLabel || LabelledLineKey(*k);
    case kcValue: return info.EnValue;
    case kcLine: return info.LinePolicy != lpAutoOnly && info.LinePolicy != lpNone && k->KeyType != ktLineDogwoodLocked;
    default: return false;
  }
}

QStringList TTarnMKeyProvisioningFrm::KeyTypeChoices(int) const {
  QStringList names;
  for (int t = 0; t < kTarnMKeyTypeCount; ++t) {
    const TTarnMKeyType type = TTarnMKeyType(t);
    if (type == ktSwitch1 || type == ktSwitch2 || type == ktPage2 || type == ktPage3 || type == ktLineDogwoodLocked) continue;
    names << QString::fromUtf8(TarnMKeyTypeInfo(type).Name);
  }
  names.sort();
  return names;
}

QStringList TTarnMKeyProvisioningFrm::KeyLineChoices(int row) const {
  QStringList out;
  const TTarnMKey* k = KeyAt(row);
  if (!k) return out;
  const TLinePolicy p = k->Info().LinePolicy;
  if (p == lpAll || p == lpAutoOnly) out << QStringLiteral("Auto");
  if ((p == lpAll || p == lpLineNum) && FProfileSettings)
    for (const TRegistrationLine& l : FProfileSettings->Lines)
      if (l.Enabled()) out << QString::number(l.Number);
  return out;
}

void TTarnMKeyProvisioningFrm::ChooseKeySet(int comboIndex) {
  if (!FKeys || FReadOnly || comboIndex < 0) return;
  const auto set = TPredefinedKeySetType(cbPredefinedKeySet->itemData(comboIndex).toInt());
  FKeys->PhoneKeys.SetPredefinedKeySet(set);
  if (FDeviceMode) FKeys->PhoneKeys.MarkKeysAsOverriden(true);
  if (FProfileSettings && FProfileSettings->ModelInfo().LabeledKeys) FKeys->PhoneKeys.FillLineLabels();
  pvgSoftKeys->UpdateRowCount();
  Changed();
}

void TTarnMKeyProvisioningFrm::SetCellValue(int row, TKeyColumn col, const QString& text) {
  TTarnMKey* k = KeyAt(row);
  if (!k) return;
  const TTarnMServant* servant = FKeys->PhoneKeys.Servant();
  switch (col) {
    case kcUseProfile: {
      k->Overriden = !(text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      if (!k->Overriden && FProfileSettings && row < FProfileSettings->Keys.PhoneKeys.Count()) {
        *k = FProfileSettings->Keys.PhoneKeys.Keys(row);
        k->Overriden = false;
      }
      break;
    }
    case kcType: {
      const TTarnMKeyType type = FindKeyByName(text.toStdString());
      k->SetKey(type);
      const TLinePolicy p = k->Info().LinePolicy;
      if (p == lpAutoOnly) k->Line = 0;
      else if (p == lpLineNum && k->Line < 1) k->Line = 1;
      else if (p == lpNone) k->Line = -1;
      k->Value.clear();
      k->KeyLabel.clear();
      if (type == ktPark_Slot) {
        const QStringList parkSlots = keyParkSlots(servant);
        k->Value = parkSlots.isEmpty() ? std::string("park0") : parkSlots.first().toStdString();
      }
      if (LabelledLineKey(*k)) k->KeyLabel = "Line " + std::to_string(row + 1);
      else if (k->Info().DefaultLabel && *k->Info().DefaultLabel) k->KeyLabel = k->FormatValue(k->Info().DefaultLabel, servant);
      break;
    }
    case kcLabel: k->KeyLabel = text.toStdString(); break;
    case kcValue: {
      QString v = text;
      if (k->KeyType == ktLogin) {
        const int dot = v.indexOf(QLatin1Char('.'), 1);
        if (dot < 0 || v.endsWith(QLatin1Char('.')))
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect Login format: %1\n\nShould be: <group>.<user>").arg(v),
                                          QMessageBox::Ok);
      } else if (k->KeyType == ktPark_Slot && keyParkSlots(servant).isEmpty()) {
        if (v.isEmpty()) v = QStringLiteral("park0");
        static const QRegularExpression park(QStringLiteral("^park\\d+$"));
        if (!park.match(v).hasMatch())
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect parking value: %1\n\nShould be: park<number>").arg(v),
                                          QMessageBox::Ok);
        v = QStringLiteral("park") + v.mid(4);
      }
      k->Value = v.toStdString();
      const std::string tmpl = k->Info().DefaultLabel ? k->Info().DefaultLabel : "";
      if (tmpl.find("%value%") != std::string::npos || tmpl.find("%park_slot%") != std::string::npos)
        k->KeyLabel = k->FormatValue(tmpl, servant);
      break;
    }
    case kcLine:
      k->Line = text == QLatin1String("Auto") ? 0 : text.toInt();
      if (text != QLatin1String("Auto") && k->Line < 1) k->Line = k->Info().LinePolicy == lpLineNum ? 1 : 0;
      break;
    case kcKey: return;
  }
  // A phone-key edit makes a predefined template custom.
  if (col != kcUseProfile && FKeys->PhoneKeys.PredefinedKeySet() != pksCustom) {
    FKeys->PhoneKeys.SetPredefinedKeySet(pksCustom);
    ++FSilentMode;
    cbPredefinedKeySet->setCurrentIndex(cbPredefinedKeySet->findData(int(pksCustom)));
    --FSilentMode;
  }
  Changed();
}

bool TTarnMKeyProvisioningFrm::MoveKey(int row, int delta) {
  const int to = row + delta;
  if (FReadOnly || !KeyAt(row) || !KeyAt(to)) return false;
  FKeys->PhoneKeys.Swap(row, to);
  if (FKeys->PhoneKeys.PredefinedKeySet() != pksCustom) FKeys->PhoneKeys.SetPredefinedKeySet(pksCustom);
  SetCurrentRow(to);
  UpdateControls();
  Changed();
  return true;
}

// ---- the device's dialog

TdlgTarnMDeviceKeys::TdlgTarnMDeviceKeys(const TTarnMProfileSettings& profile, QWidget* parent)
    : TUTCDialog(parent), FProfile(profile) {
  setObjectName(QStringLiteral("dlgTarnMDeviceKeys"));
  setWindowTitle(QStringLiteral("TarnM - Key Provisioning"));
  auto* layout = new QVBoxLayout(this);
  KeyFrame = new TTarnMKeyProvisioningFrm(this);
  KeyFrame->SetDeviceMode(true);
  KeyFrame->SetProfileSettings(&profile);
  layout->addWidget(KeyFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  KeyFrame->OnChange = [this] {
    btnOK->setEnabled(!FReadOnly);
    UpdateLink();
  };
  KeyFrame->OnDeriveKeySet = [this] {
    if (!FKeys) return;
    FKeys->PhoneKeys.Assign(FProfile.Keys.PhoneKeys);
    FKeys->PhoneKeys.MarkKeysAsOverriden(false);
    KeyFrame->UpdateControls();  // the profile's set shows in the template combo
    btnOK->setEnabled(!FReadOnly);
    UpdateLink();
  };
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 270);
}

TdlgTarnMDeviceKeys::~TdlgTarnMDeviceKeys() = default;

void TdlgTarnMDeviceKeys::SetKeys(const TTarnMKeySettings& deviceKeys) {
  if (!FKeys) FKeys = std::make_unique<TTarnMKeySettings>(deviceKeys);
  FKeys->Assign(deviceKeys);
  if (FKeys->PhoneKeys.PredefinedKeySet() == pksDefault) {
    FKeys->PhoneKeys.Assign(FProfile.Keys.PhoneKeys);
    FKeys->PhoneKeys.MarkKeysAsOverriden(false);
  }
  KeyFrame->SetKeys(FKeys.get());
  UpdateLink();
}

void TdlgTarnMDeviceKeys::GetKeys(TTarnMKeySettings& deviceKeys) {
  if (!FKeys) return;
  if (keyListsAlike(FKeys->PhoneKeys, FProfile.Keys.PhoneKeys)) FKeys->PhoneKeys.SetPredefinedKeySet(pksDefault);
  deviceKeys.Assign(*FKeys);
}

void TdlgTarnMDeviceKeys::SetReadOnly(bool on) {
  FReadOnly = on;
  KeyFrame->SetReadOnly(on);
}

void TdlgTarnMDeviceKeys::UpdateLink() {
  KeyFrame->lnkDeriveKeySet->setEnabled(FKeys && !keyListsAlike(FKeys->PhoneKeys, FProfile.Keys.PhoneKeys));
}
