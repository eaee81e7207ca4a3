#include "core/ServerRecords.h"

#include "AAActionFrames.h"

#include "frmAAPropertiesU.h"

#include "core/CentralServices.h"
#include "kdb/modules/GlobalSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace aaframes {

QComboBox* MakeCombo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// Selects the item of that text (case ignored); none when absent.
void SelectText(QComboBox* c, const QString& text) {
  c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text, Qt::MatchFixedString));
}

QString ChosenText(const QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); }

// The script's variables of the given types, in the project's order.
QStringList VariablesOf(const TAAScript& script, TAAVarTypeSet types) {
  QStringList out;
  for (const TAAVariable& v : script.Properties.Vars.Items)
    if (types & (1u << unsigned(v.VarType))) out << v.Name;
  return out;
}

// The playlists of the music on hold, "Do not change" first; only that one when the settings
// cannot be read.
QStringList MusicOnHoldChoices() {
  QStringList items;
  try {
    KDB_Settings::GetMusicOnHoldPlaylists(items);
  } catch (const std::exception&) {
    items.clear();
  }
  if (items.isEmpty()) items << QLatin1String(KDB_Settings::kMoHNoChange);
  return items;
}

struct GreetingChoice {
  int number;
  const char* name;
};
constexpr GreetingChoice kGreetingChoices[] = {{-3, "No Greeting"}, {-2, "System Greeting"}, {0, "Active Greeting"},
                                               {1, "Greeting 1"},   {2, "Greeting 2"},      {3, "Greeting 3"},
                                               {4, "Greeting 4"}};
constexpr int kGreetingChoiceCount = 7;

const char* const kBeforeTransferring[] = {"Play the user's personal greeting", "Announce the user's name",
                                           "Announce the user's extension",
                                           "Do not play any greeting or announcement"};

QLabel* Required(QWidget* parent) { return new QLabel(QStringLiteral("*"), parent); }

}  // namespace aaframes

// ---- failure-action chooser ------------------------------------------------------------------

TFrameTrAction::TFrameTrAction(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameFailAction"));
  cmAction = aaframes::MakeCombo(this, "cmAction");
  cmAction->addItems({QStringLiteral("Go to"), QStringLiteral("Disconnect"), QStringLiteral("Transfer to Attendant")});
  cmAction->setCurrentIndex(0);
  cmDialogName = aaframes::MakeCombo(this, "cmDialogName");
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(cmAction);
  l->addWidget(cmDialogName, 1);
  connect(cmAction, &QComboBox::currentIndexChanged, this, [this](int i) {
    cmDialogName->setVisible(i == 0);
    Q_EMIT Changed();
  });
  connect(cmDialogName, &QComboBox::currentIndexChanged, this, &TFrameTrAction::Changed);
}

void TFrameTrAction::SetDialogs(const QStringList& names) {
  const QString kept = GetDialogName();
  const QSignalBlocker block(cmDialogName);
  cmDialogName->clear();
  cmDialogName->addItems(names);
  aaframes::SelectText(cmDialogName, kept);
}

void TFrameTrAction::SetActionType(TActionType type) {
  cmAction->setCurrentIndex(type == atGoto ? 0 : type == atDisconnect ? 1 : type == atTransferToOp ? 2 : -1);
  cmDialogName->setVisible(type == atGoto);
}

TActionType TFrameTrAction::GetActionType() const {
  switch (cmAction->currentIndex()) {
    case 0: return atGoto;
    case 1: return atDisconnect;
    case 2: return atTransferToOp;
    default: return atUndefined;
  }
}

void TFrameTrAction::SetDialogName(const QString& name) { aaframes::SelectText(cmDialogName, name); }

QString TFrameTrAction::GetDialogName() const { return aaframes::ChosenText(cmDialogName); }

bool TFrameTrAction::IsComplete() const {
  const TActionType t = GetActionType();
  return t == atDisconnect || t == atTransferToOp || (t == atGoto && !GetDialogName().isEmpty());
}

void TAAActionFrame::Notify() {
  if (FReady && IsModified() && OnChange) OnChange();
}

// ---- transfer --------------------------------------------------------------------------------

TFrameTransfer::TFrameTransfer(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransfer"));
  auto* dest = new QGroupBox(QStringLiteral("Destination"), this);
  rbNumber = new QRadioButton(QStringLiteral("&Extension or Phone#"), dest);
  rbNumber->setObjectName(QStringLiteral("rbNumber"));
  rbNumber->setChecked(true);
  edNumber = new QLineEdit(dest);
  edNumber->setObjectName(QStringLiteral("edNumber"));
  rbDialog = new QRadioButton(QStringLiteral("&Variable or Dialog"), dest);
  rbDialog->setObjectName(QStringLiteral("rbDialog"));
  cmDestination = aaframes::MakeCombo(dest, "cmDestination");
  auto* dg = new QGridLayout(dest);
  dg->addWidget(rbNumber, 0, 0);
  dg->addWidget(edNumber, 0, 1);
  dg->addWidget(aaframes::Required(dest), 0, 2);
  dg->addWidget(rbDialog, 1, 0);
  dg->addWidget(cmDestination, 1, 1);
  dg->addWidget(aaframes::Required(dest), 1, 2);
  auto* fail = new QGroupBox(QStringLiteral("On failure"), this);
  FrameFailAction = new TFrameTrAction(fail);
  (new QVBoxLayout(fail))->addWidget(FrameFailAction);
  auto* fields = new QGroupBox(QStringLiteral("Call Attached Fields"), this);
  edFields = new QLineEdit(fields);
  edFields->setObjectName(QStringLiteral("edFields"));
  edFields->setReadOnly(true);
  btChange = new QPushButton(QStringLiteral("Change..."), fields);
  btChange->setObjectName(QStringLiteral("btChange"));
  chkACDQueue = new QCheckBox(QStringLiteral("ACD Queue Priority"), fields);
  chkACDQueue->setObjectName(QStringLiteral("chkACDQueue"));
  cbACDPriority = aaframes::MakeCombo(fields, "cbACDPriority");
  cbMusicOnHold = aaframes::MakeCombo(fields, "cbMusicOnHold");
  auto* fg = new QGridLayout(fields);
  fg->addWidget(edFields, 0, 0, 1, 2);
  fg->addWidget(btChange, 0, 2);
  fg->addWidget(chkACDQueue, 1, 0);
  fg->addWidget(cbACDPriority, 1, 1, 1, 2);
  auto* moh = new QLabel(QStringLiteral("&Music on Hold"), fields);
  moh->setBuddy(cbMusicOnHold);
  fg->addWidget(moh, 2, 0);
  fg->addWidget(cbMusicOnHold, 2, 1, 1, 2);
  auto* before = new QGroupBox(QStringLiteral("Before transferring"), this);
  cbBeforeTransferring = aaframes::MakeCombo(before, "cbBeforeTransferring");
  for (const char* t : aaframes::kBeforeTransferring) cbBeforeTransferring->addItem(QLatin1String(t));
  (new QVBoxLayout(before))->addWidget(cbBeforeTransferring);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{dest, fail, fields, before}) l->addWidget(w);
  l->addStretch();

  auto changed = [this] {
    UpdateControls();
    Notify();
  };
  connect(rbNumber, &QRadioButton::toggled, this, changed);
  connect(edNumber, &QLineEdit::textChanged, this, changed);
  connect(FrameFailAction, &TFrameTrAction::Changed, this, changed);
  connect(chkACDQueue, &QCheckBox::toggled, this, changed);
  for (QComboBox* c : {cmDestination, cbACDPriority, cbMusicOnHold, cbBeforeTransferring})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  connect(btChange, &QPushButton::clicked, this, &TFrameTransfer::btChangeClick);
}

void TFrameTransfer::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  FAction = &action;
  FScript = &script;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  FrameFailAction->SetDialogs(dialogs);
  cmDestination->clear();
  cmDestination->addItems(dialogs);
  cmDestination->addItems(aaframes::VariablesOf(script, (1u << VAR_INTEGER) | (1u << VAR_STRING)));
  for (int i : {0, 2, 9}) cmDestination->addItem(QLatin1String(constPredefinedVars[i].Name));
  cbACDPriority->clear();
  cbACDPriority->addItems(aaframes::VariablesOf(script, kAllVarTypes));
  cbMusicOnHold->clear();
  cbMusicOnHold->addItems(aaframes::MusicOnHoldChoices());
  edNumber->setText(p.PhoneNumber);
  aaframes::SelectText(cmDestination, p.VarInput);
  (!p.PhoneNumber.isEmpty() || p.VarInput.isEmpty() ? rbNumber : rbDialog)->setChecked(true);
  FrameFailAction->SetActionType(p.TrFailAction);
  FrameFailAction->SetDialogName(p.TrGotoDialog);
  chkACDQueue->setChecked(p.IsACDQue);
  aaframes::SelectText(cbACDPriority, p.QueVar);
  if (p.MusicOnHold.isEmpty())
    cbMusicOnHold->setCurrentIndex(0);
  else
    cbMusicOnHold->setCurrentIndex(cbMusicOnHold->findText(p.MusicOnHold));  // exact names
  cbBeforeTransferring->setCurrentIndex(p.BeforeAction);
  FFieldsChanged = false;
  FSnapshot = Snapshot();
  UpdateControls();
  FReady = true;
}

QStringList TFrameTransfer::Snapshot() const {
  return {QString::number(cbBeforeTransferring->currentIndex()), rbNumber->isChecked() ? QStringLiteral("n") : QStringLiteral("d"),
          edNumber->text(), QString::number(cmDestination->currentIndex()), QString::number(FrameFailAction->GetActionType()),
          FrameFailAction->GetDialogName(), chkACDQueue->isChecked() ? QStringLiteral("q") : QString(),
          aaframes::ChosenText(cbACDPriority), aaframes::ChosenText(cbMusicOnHold)};
}

void TFrameTransfer::UpdateControls() {
  if (FAction) edFields->setText(FAction->ParamRec.AttFields.GetFormattedString());
  cbACDPriority->setEnabled(chkACDQueue->isChecked());
  edNumber->setEnabled(rbNumber->isChecked());
  cmDestination->setEnabled(rbDialog->isChecked());
}

void TFrameTransfer::btChangeClick() {
  if (!FAction || !FScript) return;
  TfrmAttachedFields dlg(this);
  dlg.SetVars(&FScript->Properties.Vars);
  dlg.SetDialogs(&FScript->Dialogs);
  dlg.SetAttFields(FAction->ParamRec.AttFields);
  if (dlg.exec() != QDialog::Accepted) return;
  FAction->ParamRec.AttFields = dlg.AttFields();
  FFieldsChanged = true;
  UpdateControls();
  Notify();
}

bool TFrameTransfer::IsDataOK() const {
  if (isHidden()) return false;
  const bool destination = rbNumber->isChecked() ? !edNumber->text().trimmed().isEmpty() : cmDestination->currentIndex() >= 0;
  const bool queue = !chkACDQueue->isChecked() || cbACDPriority->currentIndex() >= 0;
  return destination && FrameFailAction->IsComplete() && queue;
}

bool TFrameTransfer::IsModified() const { return FFieldsChanged || Snapshot() != FSnapshot; }

void TFrameTransfer::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  TDialogActionParam& p = a.ParamRec;
  p.BeforeAction = cbBeforeTransferring->currentIndex();
  p.TrFailAction = FrameFailAction->GetActionType();
  if (p.TrFailAction == atGoto) p.TrGotoDialog = FrameFailAction->GetDialogName();
  if (rbNumber->isChecked()) {
    p.PhoneNumber = edNumber->text();
    p.VarInput.clear();
  } else {
    p.PhoneNumber.clear();
    p.VarInput = aaframes::ChosenText(cmDestination);
  }
  p.IsACDQue = chkACDQueue->isChecked();
  p.QueVar = aaframes::ChosenText(cbACDPriority);
  p.MusicOnHold = cbMusicOnHold->currentIndex() > 0 ? cbMusicOnHold->currentText() : QString();
}

// ---- transfer to the attendant ---------------------------------------------------------------

TFrameTransferToAtt::TFrameTransferToAtt(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransferToAtt"));
  auto* fields = new QGroupBox(QStringLiteral("Call Attached Fields"), this);
  edFields = new QLineEdit(fields);
  edFields->setObjectName(QStringLiteral("edFields"));
  edFields->setReadOnly(true);
  btChange = new QPushButton(QStringLiteral("Change..."), fields);
  btChange->setObjectName(QStringLiteral("btChange"));
  auto* fl = new QHBoxLayout(fields);
  fl->addWidget(edFields, 1);
  fl->addWidget(btChange);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(fields);
  l->addStretch();
  connect(btChange, &QPushButton::clicked, this, &TFrameTransferToAtt::btChangeClick);
}

void TFrameTransferToAtt::InitFrame(TDialogAction& action, const TAAScript& script) {
  FAction = &action;
  FScript = &script;
  FFieldsChanged = false;
  edFields->setText(action.ParamRec.AttFields.GetFormattedString());
  FReady = true;
}

void TFrameTransferToAtt::btChangeClick() {
  if (!FAction || !FScript) return;
  TfrmAttachedFields dlg(this);
  dlg.SetVars(&FScript->Properties.Vars);
  dlg.SetDialogs(&FScript->Dialogs);
  dlg.SetAttFields(FAction->ParamRec.AttFields);
  if (dlg.exec() != QDialog::Accepted) return;
  FAction->ParamRec.AttFields = dlg.AttFields();
  FFieldsChanged = true;
  edFields->setText(FAction->ParamRec.AttFields.GetFormattedString());
  Notify();
}

// ---- transfer to voice mail ------------------------------------------------------------------

TFrameVMAction::TFrameVMAction(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransferToVM"));
  auto* box = new QGroupBox(QStringLiteral(" Voice Mail box "), this);
  rbNumber = new QRadioButton(QStringLiteral("&Mail box Id"), box);
  rbNumber->setObjectName(QStringLiteral("rbNumber"));
  rbNumber->setChecked(true);
  edNumber = new QLineEdit(box);
  edNumber->setObjectName(QStringLiteral("edNumber"));
  edNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edNumber));
  rbDialog = new QRadioButton(QStringLiteral("&Variable or dialog"), box);
  rbDialog->setObjectName(QStringLiteral("rbDialog"));
  cmDestination = aaframes::MakeCombo(box, "cmDestination");
  auto* bg = new QGridLayout(box);
  bg->addWidget(rbNumber, 0, 0);
  bg->addWidget(edNumber, 0, 1);
  bg->addWidget(aaframes::Required(box), 0, 2);
  bg->addWidget(rbDialog, 1, 0);
  bg->addWidget(cmDestination, 1, 1);
  bg->addWidget(aaframes::Required(box), 1, 2);
  cmGreeting = aaframes::MakeCombo(this, "cmGreeting");
  chbDoNotRecord = new QCheckBox(QStringLiteral("Disconnect after greeting"), this);
  chbDoNotRecord->setObjectName(QStringLiteral("chbDoNotRecord"));
  auto* fail = new QGroupBox(QStringLiteral(" On failure "), this);
  FrameFailAction = new TFrameTrAction(fail);
  (new QVBoxLayout(fail))->addWidget(FrameFailAction);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(box);
  auto* gl = new QHBoxLayout;
  gl->addWidget(new QLabel(QStringLiteral("Greeting"), this));
  gl->addWidget(cmGreeting, 1);
  l->addLayout(gl);
  l->addWidget(chbDoNotRecord);
  l->addWidget(fail);
  l->addStretch();
  auto changed = [this] {
    UpdateControls();
    Notify();
  };
  connect(rbNumber, &QRadioButton::toggled, this, changed);
  connect(edNumber, &QLineEdit::textChanged, this, changed);
  connect(chbDoNotRecord, &QCheckBox::toggled, this, changed);
  connect(FrameFailAction, &TFrameTrAction::Changed, this, changed);
  for (QComboBox* c : {cmDestination, cmGreeting}) connect(c, &QComboBox::currentIndexChanged, this, changed);
}

void TFrameVMAction::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  FrameFailAction->SetDialogs(dialogs);
  cmDestination->clear();
  cmDestination->addItems(dialogs);
  cmDestination->addItems(aaframes::VariablesOf(script, (1u << VAR_INTEGER) | (1u << VAR_STRING)));
  cmDestination->addItem(QLatin1String(constPredefinedVars[9].Name));
  cmGreeting->clear();
  for (const auto& g : aaframes::kGreetingChoices) cmGreeting->addItem(QLatin1String(g.name), g.number);
  cmGreeting->addItems(dialogs);
  cmGreeting->addItems(aaframes::VariablesOf(script, 1u << VAR_INTEGER));
  if (!p.PhoneNumber.isEmpty()) {
    rbNumber->setChecked(true);
    edNumber->setText(p.PhoneNumber);
  } else {
    rbDialog->setChecked(true);
    edNumber->clear();
    aaframes::SelectText(cmDestination, p.VarInput);
  }
  if (p.GreetingNumber == -1) {
    aaframes::SelectText(cmGreeting, p.VarGreeting);
  } else {
    int index = -1;
    for (int i = 0; i < aaframes::kGreetingChoiceCount; ++i)
      if (cmGreeting->itemData(i).toInt() == p.GreetingNumber) index = i;
    cmGreeting->setCurrentIndex(index);
  }
  if (cmGreeting->currentIndex() < 0) cmGreeting->setCurrentIndex(2);  // "Active Greeting"
  chbDoNotRecord->setChecked(p.NoRecording);
  FrameFailAction->SetActionType(p.TrFailAction);
  FrameFailAction->SetDialogName(p.TrGotoDialog);
  FSnapshot = Snapshot();
  UpdateControls();
  FReady = true;
}

QStringList TFrameVMAction::Snapshot() const {
  return {rbNumber->isChecked() ? edNumber->text() : aaframes::ChosenText(cmDestination), FrameFailAction->GetDialogName(),
          QString::number(FrameFailAction->GetActionType()), rbNumber->isChecked() ? QStringLiteral("n") : QStringLiteral("d"),
          QString::number(cmGreeting->currentIndex()), chbDoNotRecord->isChecked() ? QStringLiteral("r") : QString()};
}

void TFrameVMAction::UpdateControls() {
  edNumber->setEnabled(rbNumber->isChecked());
  cmDestination->setEnabled(rbDialog->isChecked());
}

bool TFrameVMAction::IsDataOK() const {
  if (isHidden()) return false;
  if (FrameFailAction->GetActionType() == atGoto && FrameFailAction->GetDialogName().isEmpty()) return false;
  return rbNumber->isChecked() ? !edNumber->text().isEmpty() : cmDestination->currentIndex() >= 0;
}

bool TFrameVMAction::IsModified() const { return Snapshot() != FSnapshot; }

void TFrameVMAction::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  TDialogActionParam& p = a.ParamRec;
  a.Action = atTransferToVM;
  if (rbNumber->isChecked()) {
    p.PhoneNumber = edNumber->text();
    p.VarInput.clear();
  } else {
    p.VarInput = aaframes::ChosenText(cmDestination);
    p.PhoneNumber.clear();
  }
  const int g = cmGreeting->currentIndex();
  if (g >= 0 && g < aaframes::kGreetingChoiceCount) {
    p.GreetingNumber = cmGreeting->itemData(g).toInt();
  } else {
    p.GreetingNumber = -1;
    p.VarGreeting = aaframes::ChosenText(cmGreeting);
  }
  p.NoRecording = chbDoNotRecord->isChecked();
  p.TrFailAction = FrameFailAction->GetActionType();
  p.TrGotoDialog = FrameFailAction->GetDialogName();
}

// ---- change of language ----------------------------------------------------------------------

TFrameLanguage::TFrameLanguage(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameLanguage"));
  cbLanguage = aaframes::MakeCombo(this, "cbLanguage");
  cmDialogName = aaframes::MakeCombo(this, "cmDialogName");
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Change Language to:"), this), 0, 0);
  g->addWidget(cbLanguage, 0, 1);
  g->addWidget(aaframes::Required(this), 0, 2);
  g->addWidget(new QLabel(QStringLiteral("then Go to"), this), 1, 0);
  g->addWidget(cmDialogName, 1, 1);
  g->addWidget(aaframes::Required(this), 1, 2);
  g->setRowStretch(2, 1);
  for (QComboBox* c : {cbLanguage, cmDialogName}) connect(c, &QComboBox::currentIndexChanged, this, [this] { Notify(); });
}

void TFrameLanguage::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  const TDialogActionParam& p = action.ParamRec;
  FillComboLanguages(*cbLanguage, false, false);
  cbLanguage->insertItem(0, QStringLiteral("Default system language"), 1000);
  cbLanguage->setCurrentIndex(p.Language < 0 ? 0 : cbLanguage->findData(p.Language));
  cmDialogName->clear();
  cmDialogName->addItems(script.Dialogs.DialogsToStringList());
  aaframes::SelectText(cmDialogName, p.DialogName);
  FLanguage = p.Language;
  FDialogName = p.DialogName;
  FReady = true;
}

int TFrameLanguage::ChosenLanguage() const {
  return cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : -1;
}

bool TFrameLanguage::IsDataOK() const {
  return !isHidden() && cbLanguage->currentIndex() >= 0 && cmDialogName->currentIndex() >= 0;
}

bool TFrameLanguage::IsModified() const {
  return ChosenLanguage() != FLanguage || aaframes::ChosenText(cmDialogName) != FDialogName;
}

void TFrameLanguage::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  a.Action = atChangeLanguage;
  a.ParamRec.Language = ChosenLanguage();
  a.ParamRec.LanguageStr = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentText() : QString();
  a.ParamRec.DialogName = aaframes::ChosenText(cmDialogName);
}
