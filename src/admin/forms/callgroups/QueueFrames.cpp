#include "core/ServerRecords.h"
#include "QueueFrames.h"

#include "ACDDef.h"
#include "KDBMirror_Acd.h"
#include "common/Tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

using KDB_Acd::TCommonActionType;

const char* const strActions[7] = {"Forward To",        "Forward to group voice mail", "Place call in queue", "Disconnect",
                                   "Forward to next member", "Disconnect",             "Add next member"};

TframeQueueAction::TframeQueueAction(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("frameQueueAction"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  cbAction = new QComboBox(this);
  cbAction->setObjectName(QStringLiteral("cbAction"));
  edExt = new QLineEdit(this);
  edExt->setObjectName(QStringLiteral("edExt"));
  edExt->setMaxLength(64);
  edExt->hide();
  cbGreeting = new QComboBox(this);
  cbGreeting->setObjectName(QStringLiteral("cbGreeting"));
  cbGreeting->hide();
  QStringList names;
  std::vector<int> numbers;
  KDB_Acd::TGreetingController::GetGreetingNames(names, numbers, true);
  for (int i = 0; i < names.size(); ++i) cbGreeting->addItem(names[i], numbers[std::size_t(i)]);
  cbGreeting->setCurrentIndex(-1);
  layout->addWidget(cbAction, 1);
  layout->addWidget(edExt, 1);
  layout->addWidget(cbGreeting, 1);
  connect(cbAction, &QComboBox::activated, this, [this] {
    ShowHideControls();
    DoChange();
  });
  connect(edExt, &QLineEdit::textEdited, this, [this] { DoChange(); });
  connect(cbGreeting, &QComboBox::activated, this, [this] { DoChange(); });
}

void TframeQueueAction::SetAllowedActions(std::initializer_list<TActionType> actions) {
  for (int v = 0; v <= 6; ++v) {
    bool allowed = false;
    for (TActionType a : actions) allowed = allowed || int(a) == v;
    if (!allowed) continue;
    cbAction->addItem(QLatin1String(strActions[v]), v);
    if (v == int(TCommonActionType::chaForwardToVM))
      cbAction->addItem(QLatin1String(strDisconnectAfterGreeting), DISCONNECT_AFTER_GREETING);
  }
  cbAction->setCurrentIndex(-1);
  ShowHideControls();
}

TframeQueueAction::TActionType TframeQueueAction::GetActionType() const {
  if (cbAction->currentIndex() < 0) return TCommonActionType::chaForwardTo;
  const int v = cbAction->currentData().toInt();
  return v == DISCONNECT_AFTER_GREETING ? TCommonActionType::chaForwardToVM : TActionType(v);
}

void TframeQueueAction::SetActionType(TActionType value) {
  cbAction->setCurrentIndex(cbAction->findData(int(value)));
  ShowHideControls();
}

bool TframeQueueAction::GetDisconnectAfterGreeting() const {
  return cbAction->currentIndex() >= 0 && cbAction->currentData().toInt() == DISCONNECT_AFTER_GREETING;
}

void TframeQueueAction::SetDisconnectAfterGreeting(bool value) {
  if (value == GetDisconnectAfterGreeting() || GetActionType() != TCommonActionType::chaForwardToVM) return;
  cbAction->setCurrentIndex(cbAction->findData(value ? DISCONNECT_AFTER_GREETING : int(TCommonActionType::chaForwardToVM)));
  ShowHideControls();
}

QString TframeQueueAction::GetExtension() const { return edExt->text(); }
void TframeQueueAction::SetExtension(const QString& value) { edExt->setText(value); }

int TframeQueueAction::GetGreeting() const { return cbGreeting->currentIndex() < 0 ? 0 : cbGreeting->currentData().toInt(); }

void TframeQueueAction::SetGreeting(int value) {
  cbGreeting->setCurrentIndex(value == -1 ? -1 : cbGreeting->findData(value));
}

void TframeQueueAction::ShowHideControls() {
  edExt->setVisible(GetActionType() == TCommonActionType::chaForwardTo);
  cbGreeting->setVisible(GetActionType() == TCommonActionType::chaForwardToVM);
}

void TframeQueueAction::GetActionStruct(KDB_Acd::TCommonCHAction* action) const {
  if (!action) return;
  action->action = GetActionType();
  if (GetActionType() == TCommonActionType::chaForwardTo) action->forward_dest = edExt->text();
  if (GetActionType() == TCommonActionType::chaForwardToVM) {
    action->vm_greeting = GetGreeting();
    action->disconnect_after_greeting = GetDisconnectAfterGreeting();
  }
}

void TframeQueueAction::SetActionStruct(const KDB_Acd::TCommonCHAction& action) {
  SetActionType(action.action);
  if (cbAction->currentIndex() < 0) return;
  SetGreeting(action.vm_greeting);
  SetExtension(action.forward_dest);
  SetDisconnectAfterGreeting(action.disconnect_after_greeting);
}

void TframeQueueAction::SetEnabled(bool value) { EnableWinControl(this, value); }

void TframeQueueAction::DoChange() {
  if (OnChange) OnChange(this);
}

int TframeQueueAction::UTC_SetAction(TActionType value) {
  SetActionType(value);
  DoChange();
  return 0;
}

TframeQueueQuit::TframeQueueQuit(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("frameQueueQuit"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  cbEnableOption = new QCheckBox(QStringLiteral("When caller presses"), this);
  cbEnableOption->setObjectName(QStringLiteral("cbEnableOption"));
  cbKey = new QComboBox(this);
  cbKey->setObjectName(QStringLiteral("cbKey"));
  cbKey->addItem(QStringLiteral("#"));
  for (int d = 0; d <= 9; ++d) cbKey->addItem(QString::number(d));
  cbKey->setCurrentIndex(-1);
  actionFrame = new TframeQueueAction(this);
  actionFrame->SetAllowedActions({TCommonActionType::chaForwardTo, TCommonActionType::chaForwardToVM});
  actionFrame->OnChange = [this](QWidget*) { DoChange(); };
  layout->addWidget(cbEnableOption);
  layout->addWidget(cbKey);
  layout->addWidget(actionFrame, 1);
  connect(cbEnableOption, &QCheckBox::clicked, this, [this] {
    EnDisableControls();
    DoChange();
  });
  connect(cbKey, &QComboBox::activated, this, [this] { DoChange(); });
}

void TframeQueueQuit::SetOption(const KDB_Acd::TQueQuitOption& option) {
  cbEnableOption->setChecked(option.enabled);
  cbKey->setCurrentIndex(cbKey->findText(QString(QChar(char16_t(option.input)))));
  actionFrame->SetActionStruct(*option.action);
  if (cbKey->currentIndex() < 0 && cbKey->count() > 0) cbKey->setCurrentIndex(0);
  EnDisableControls();
}

void TframeQueueQuit::GetOption(KDB_Acd::TQueQuitOption& option) const {
  option.enabled = cbEnableOption->isChecked();
  if (cbKey->currentIndex() >= 0) option.input = static_cast<unsigned char>(cbKey->currentText().at(0).toLatin1());
  actionFrame->GetActionStruct(option.action);
}

void TframeQueueQuit::EnDisableControls() {
  const bool on = cbEnableOption->isEnabled() && cbEnableOption->isChecked();
  cbKey->setEnabled(on);
  actionFrame->SetEnabled(on);
}

int TframeQueueQuit::UTC_SetKey(const QString& key) {
  cbKey->setCurrentIndex(cbKey->findText(key, Qt::MatchFixedString));
  DoChange();
  return cbKey->currentIndex() < 0 ? 1 : 0;
}

void TframeQueueQuit::DoChange() {
  if (OnChange) OnChange(this);
}
