#include "Timeouts.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "kdb/modules/GlobalSettings.h"
#include "utc/UTCWrapper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace phs_timeouts {

constexpr int kRightTimeouts = 45;  // artTimeouts
constexpr int kSystemTypeWren = 2;  // VELM_WREN: no call parking

QLineEdit* NumberEdit(QWidget* parent, const char* name, int maxLength, const char* design) {
  auto* e = new QLineEdit(QLatin1String(design), parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  e->setFixedWidth(60);
  return e;
}

// "label edit unit" in one row of a grid.
void AddRow(QGridLayout* g, int row, const QString& label, QWidget* edit, const QString& unit) {
  g->addWidget(new QLabel(label), row, 0);
  g->addWidget(edit, row, 1);
  g->addWidget(new QLabel(unit), row, 2);
}

bool ToInt(const QLineEdit* e, std::int32_t& value) {
  bool ok = false;
  const int v = e->text().toInt(&ok);
  if (ok) value = v;
  return ok;
}

}  // namespace phs_timeouts

TfrmTimeouts::TfrmTimeouts(QWidget* parent, std::optional<int> systemType) : QWidget(parent) {
  using namespace phs_timeouts;
  setObjectName(QStringLiteral("frmTimeouts"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  auto* root = new QVBoxLayout(this);

  velmdParks = new QGroupBox(QStringLiteral("Parking"), this);
  velmdParks->setObjectName(QStringLiteral("velmdParks"));
  auto* pg = new QGridLayout(velmdParks);
  edParkedCalls = NumberEdit(velmdParks, "edParkedCalls", 3, "2");
  AddRow(pg, 0, QStringLiteral("Return parked calls after  "), edParkedCalls, QStringLiteral("minutes   "));
  pg->setColumnStretch(3, 1);
  root->addWidget(velmdParks);

  velmdHold = new QGroupBox(QStringLiteral("Hold"), this);
  velmdHold->setObjectName(QStringLiteral("velmdHold"));
  auto* hv = new QVBoxLayout(velmdHold);
  cbHold = new QCheckBox(QStringLiteral("Enable hold reminder for analog FXS ports"), velmdHold);
  cbHold->setObjectName(QStringLiteral("cbHold"));
  hv->addWidget(cbHold);
  pnHold = new QWidget(velmdHold);
  pnHold->setObjectName(QStringLiteral("pnHold"));
  auto* hg = new QGridLayout(pnHold);
  hg->setContentsMargins(16, 0, 0, 0);
  velmsedAlert = new QSpinBox(pnHold);
  velmsedAlert->setObjectName(QStringLiteral("velmsedAlert"));
  velmsedAlert->setRange(0, 60);
  AddRow(hg, 0, QStringLiteral("Alert every"), velmsedAlert, QStringLiteral("seconds"));
  velmsedRepeat = new QSpinBox(pnHold);
  velmsedRepeat->setObjectName(QStringLiteral("velmsedRepeat"));
  velmsedRepeat->setRange(0, 1000000);
  velmsedRepeat->hide();  // with "Repeat" and "times", not offered
  velmsedReturn = new QSpinBox(pnHold);
  velmsedReturn->setObjectName(QStringLiteral("velmsedReturn"));
  velmsedReturn->setRange(0, 60);
  velmsedReturn->hide();  // with "Return calls on hold after" and "minutes", not offered
  hg->setColumnStretch(3, 1);
  hv->addWidget(pnHold);
  root->addWidget(velmdHold);

  velmdOther = new QGroupBox(QStringLiteral("Other"), this);
  velmdOther->setObjectName(QStringLiteral("velmdOther"));
  auto* og = new QGridLayout(velmdOther);
  ed3rdPartyCallTimeout = NumberEdit(velmdOther, "ed3rdPartyCallTimeout", 3, "30");
  edAutomaticCallTimeout = NumberEdit(velmdOther, "edAutomaticCallTimeout", 3, "30");
  AddRow(og, 0, QStringLiteral("Ring timeout for 3rd party calls"), ed3rdPartyCallTimeout, QStringLiteral("seconds"));
  AddRow(og, 1, QStringLiteral("Ring timeout for Automatic calls"), edAutomaticCallTimeout, QStringLiteral("seconds"));
  og->setColumnStretch(3, 1);
  root->addWidget(velmdOther);

  VelmDivider1 = new QGroupBox(QStringLiteral("Default no answer timeout for users with"), this);
  VelmDivider1->setObjectName(QStringLiteral("VelmDivider1"));
  auto* dg = new QGridLayout(VelmDivider1);
  edRingTime = NumberEdit(VelmDivider1, "edRingTime", 4, "30");
  edRingTimeDisabled = NumberEdit(VelmDivider1, "edRingTimeDisabled", 4, "600");
  AddRow(dg, 0, QStringLiteral("Voice mail enabled"), edRingTime, QStringLiteral("seconds"));
  AddRow(dg, 1, QStringLiteral("Voice mail disabled"), edRingTimeDisabled, QStringLiteral("seconds"));
  dg->setColumnStretch(3, 1);
  root->addWidget(VelmDivider1);
  root->addStretch(1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setEnabled(false);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setProperty("cancel", true);  // Escape presses it
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  bottom->addWidget(btnHelp);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  root->addLayout(bottom);

  const std::pair<QLineEdit*, TField> edits[] = {{edParkedCalls, tfParking},
                                                 {edRingTime, tfNoAnswer},
                                                 {edRingTimeDisabled, tfNoAnswerNoVM},
                                                 {ed3rdPartyCallTimeout, tfThirdParty},
                                                 {edAutomaticCallTimeout, tfAutomatic}};
  for (const auto& [edit, field] : edits)
    connect(edit, &QLineEdit::textChanged, this, [this, field = field] { Edited(field); });
  connect(edAutomaticCallTimeout, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString clamped = ClampText(text, 1, 120);
    if (clamped != text) edAutomaticCallTimeout->setText(clamped);
  });
  connect(edRingTime, &QLineEdit::editingFinished, this,
          [this] { edRingTime->setText(ClampText(edRingTime->text(), 5, 1000)); });
  connect(edRingTimeDisabled, &QLineEdit::editingFinished, this,
          [this] { edRingTimeDisabled->setText(ClampText(edRingTimeDisabled->text(), 0, 1000)); });
  connect(edParkedCalls, &QLineEdit::editingFinished, this, [this] {
    bool ok = false;
    const int v = edParkedCalls->text().toInt(&ok);
    if (ok && v <= 0) edParkedCalls->setText(QStringLiteral("1"));
  });
  connect(cbHold, &QCheckBox::toggled, this, [this](bool on) {
    pnHold->setEnabled(on && FCanEdit);
    Edited(tfHoldEnabled);
  });
  connect(velmsedAlert, &QSpinBox::valueChanged, this, [this] { Edited(tfAlert); });
  connect(velmsedRepeat, &QSpinBox::valueChanged, this, [this] { Edited(tfRepeat); });
  connect(velmsedReturn, &QSpinBox::valueChanged, this, [this] { Edited(tfReturn); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });

  setAttribute(Qt::WA_DeleteOnClose);
  // The Parking group is not offered on the VelmWren model.
  if ((systemType ? *systemType : GetSystemType()) == kSystemTypeWren) velmdParks->hide();
  resize(440, 420);
  FDesignHeight = height();
  try {
    Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ReadFormPlacement(this, true);
  resize(width(), FDesignHeight);
  ApplyRights();
}

TfrmTimeouts::~TfrmTimeouts() {
  // A focused edit that goes with the window reports leaving it: nothing of the window answers.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  SaveFormPlacement(this);
}

void TfrmTimeouts::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (velmdParks->isHidden() && !FShrunk) {
    FShrunk = true;
    resize(width(), height() - velmdParks->sizeHint().height());
  }
}

void TfrmTimeouts::closeEvent(QCloseEvent* e) {
  // Closing through the title bar closes without asking; the close button asks.
  QWidget::closeEvent(e);
}

QString TfrmTimeouts::ClampText(const QString& text, int low, int high) {
  if (text.isEmpty()) return text;
  bool ok = false;
  int v = text.toInt(&ok);
  if (!ok) v = low;
  return QString::number(std::clamp(v, low, high));
}

void TfrmTimeouts::Load() {
  FLoading = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FLoading};
  const KDB_Settings::TTimeouts* t = KDB_Settings::SettingsModule().timeouts();
  if (!t) return;
  edRingTime->setText(QString::number(t->no_answer));
  edRingTimeDisabled->setText(QString::number(t->no_answer_no_vm));
  ed3rdPartyCallTimeout->setText(QString::number(t->third_party_ringing));
  edAutomaticCallTimeout->setText(QString::number(t->automatic_ringing));
  if (!velmdParks->isHidden()) edParkedCalls->setText(QString::number(t->parking / 60));
  if (t->hold) {
    cbHold->setChecked(t->hold->enabled);
    velmsedAlert->setValue(t->hold->alert_period);
    velmsedRepeat->setValue(t->hold->count);
    velmsedReturn->setValue(t->hold->timeout / 60);
  }
  pnHold->setEnabled(cbHold->isChecked() && FCanEdit);
  for (bool& e : FEdited) e = false;
  FLoading = false;
  SetChanged(false);
}

void TfrmTimeouts::Edited(TField field) {
  if (FLoading) return;
  FEdited[field] = true;
  SetChanged(true);
}

void TfrmTimeouts::SetChanged(bool value) {
  FSettingsChanged = value;
  btnApply->setEnabled(FSettingsChanged && FCanEdit);
  btnCloseCancel->setText(FSettingsChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmTimeouts::ApplyRights() {
  FCanEdit = HasEditRight(phs_timeouts::kRightTimeouts);
  setWindowTitle(GetFormCaption(QStringLiteral("Timeouts"), FCanEdit));
  for (QWidget* w : std::initializer_list<QWidget*>{edRingTime, edRingTimeDisabled, edParkedCalls, cbHold,
                                                    ed3rdPartyCallTimeout, edAutomaticCallTimeout})
    w->setEnabled(FCanEdit);
  pnHold->setEnabled(cbHold->isChecked() && FCanEdit);
  SetChanged(FSettingsChanged);
}

bool TfrmTimeouts::Apply() {
  if (!FSettingsChanged || !FCanEdit) return false;
  KDB_Settings::_TSettingsModule& m = KDB_Settings::SettingsModule();
  std::unique_ptr<KDB_Settings::TTimeouts> t(m.Clone_timeouts());
  if (!t || !t->hold) return false;
  // Only what was edited is taken from the controls; an unchanged (rounded) value stays stored.
  const std::pair<TField, std::pair<QLineEdit*, std::int32_t*>> edits[] = {
      {tfNoAnswer, {edRingTime, &t->no_answer}},
      {tfNoAnswerNoVM, {edRingTimeDisabled, &t->no_answer_no_vm}},
      {tfThirdParty, {ed3rdPartyCallTimeout, &t->third_party_ringing}},
      {tfAutomatic, {edAutomaticCallTimeout, &t->automatic_ringing}}};
  for (const auto& [field, target] : edits)
    if (FEdited[field] && !phs_timeouts::ToInt(target.first, *target.second)) {
      target.first->setFocus();
      ShowErrorDlg(QStringLiteral("'%1' is not a valid integer value").arg(target.first->text()));
      return false;
    }
  if (FEdited[tfParking] && !velmdParks->isHidden()) {
    std::int32_t minutes = 0;
    if (!phs_timeouts::ToInt(edParkedCalls, minutes)) {
      edParkedCalls->setFocus();
      ShowErrorDlg(QStringLiteral("'%1' is not a valid integer value").arg(edParkedCalls->text()));
      return false;
    }
    t->parking = minutes * 60;
  }
  if (FEdited[tfHoldEnabled]) t->hold->enabled = cbHold->isChecked();
  if (FEdited[tfAlert]) t->hold->alert_period = velmsedAlert->value();
  if (FEdited[tfRepeat]) t->hold->count = velmsedRepeat->value();
  if (FEdited[tfReturn]) t->hold->timeout = velmsedReturn->value() * 60;
  try {
    TransactionDescription tr = StartTransaction();
    m.QueueForUpdate(tr, {t.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    return false;
  }
  for (bool& e : FEdited) e = false;
  SetChanged(false);
  return true;
}

void TfrmTimeouts::CloseCancelClick() {
  CloseOrDiscard(this, FSettingsChanged, [this] { Load(); });
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace phs_timeouts {

class TUTC_TimeoutsWrapper : public TUTCFormWrapper {
public:
  explicit TUTC_TimeoutsWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmTimeouts>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTC_TimeoutsWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    if (CmdName() == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (CmdName() == QLatin1String("Close")) return SimpleButton(F->btnCloseCancel);
    return -1;  // the window's own names only
  }
  QLineEdit* Field() const {
    const QString n = CmdName();
    if (n == QLatin1String("DefaultTimeout")) return F->edRingTime;
    if (n == QLatin1String("ParkedCalls")) return F->edParkedCalls;
    if (n == QLatin1String("AutomaticCallsTimeout")) return F->edAutomaticCallTimeout;
    return nullptr;
  }
  bool UTCSet() override {
    QLineEdit* e = F ? Field() : nullptr;
    if (!e) return false;
    const bool ok = SetText(e, P2());
    emit e->editingFinished();  // leaving the edit clamps it, as the user's would
    return ok;
  }
  QString UTCGet() override {
    QLineEdit* e = F ? Field() : nullptr;
    return e ? e->text() : QStringLiteral("Error!!!");
  }

private:
  TfrmTimeouts* F;
};

}  // namespace phs_timeouts

void RegisterTimeouts() {
  TWindowRegistry::Register(QStringLiteral("TfrmTimeouts"), [](QWidget*) { return new TfrmTimeouts; });
  RegisterFormWrapper(&TfrmTimeouts::staticMetaObject, &phs_timeouts::TUTC_TimeoutsWrapper::Create);
}
