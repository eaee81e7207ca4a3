/*
 * Builds and runs the weekday picker, the bounded number box and the action chooser of call rules,
 * and holds the hook through which destination fields open an address book. Setters load a dialog
 * before it is shown, and getters read it once exec() has returned Accepted. Simple conditions,
 * such as an empty selection, switch OK off while the user edits. Checks that need a message run
 * in the accept() overrides, which keep the dialog open by returning before the base accept().
 */
#include "forms/callrules/CallRuleDialogs.h"

#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Holds the one address book function shared by SetSelectContactFunc and CallSelectContact; it is
// null until one is set.
TSelectContactFunc& selectContact() {
  static TSelectContactFunc f = nullptr;
  return f;
}

// Adds the two buttons and hands the OK button back through `ok`, so that a dialog can switch it
// on and off. The box's signals are tied to QDialog::accept and reject, which are virtual, so a
// dialog's own accept() runs when OK is pressed.
QDialogButtonBox* okCancel(QDialog* d, QPushButton** ok, const char* okText = "OK", const char* cancelText = "Cancel") {
  auto* box = new QDialogButtonBox(d);
  *ok = box->addButton(QLatin1String(okText), QDialogButtonBox::AcceptRole);
  (*ok)->setObjectName(QStringLiteral("btOk"));
  (*ok)->setDefault(true);
  QPushButton* cancel = box->addButton(QLatin1String(cancelText), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btCancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

}  // namespace

void SetSelectContactFunc(TSelectContactFunc f) { selectContact() = f; }

// Without a registered function the && stops before the call: the answer is false and `contact`
// stays as it was.
bool CallSelectContact(QWidget* owner, QString& contact) { return selectContact() && selectContact()(owner, contact); }

// ---- week --------------------------------------------------------------------------------------

TFrameWeek::TFrameWeek(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameWeek"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QLocale locale;
  for (int day = 0; day < 7; ++day) {
    // Qt counts Monday 1 ... Sunday 7; the week here starts on Sunday.
    auto* box = new QCheckBox(locale.dayName(day == 0 ? 7 : day, QLocale::LongFormat), this);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(day + 1));
    box->setProperty("tag", day + 1);
    if (day == 0 || day == 6) box->setStyleSheet(QStringLiteral("color: red"));
    connect(box, &QCheckBox::toggled, this, &TFrameWeek::Changed);
    layout->addWidget(box);
    // The index in FBoxes is also the TWeekDays value used by SetDays and Days, so the boxes must
    // stay in this order, while tag and object name count from 1.
    FBoxes[size_t(day)] = box;
  }
}

void TFrameWeek::SetDays(TWeekDaysSet days) {
  for (int d = 0; d < 7; ++d) FBoxes[size_t(d)]->setChecked(days.Contains(TWeekDays(d)));
}

TWeekDaysSet TFrameWeek::Days() const {
  TWeekDaysSet s;
  for (int d = 0; d < 7; ++d)
    if (FBoxes[size_t(d)]->isChecked()) s.Include(TWeekDays(d));
  return s;
}

TfrmCallRuleDays::TfrmCallRuleDays(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleDays"));
  setWindowTitle(QStringLiteral("Days of Week"));
  auto* layout = new QVBoxLayout(this);
  FWeek = new TFrameWeek(this);
  layout->addWidget(FWeek);
  layout->addWidget(okCancel(this, &FOk));
  connect(FWeek, &TFrameWeek::Changed, this, &TfrmCallRuleDays::UpdateButtons);
  UpdateButtons();
}

void TfrmCallRuleDays::SetDays(TWeekDaysSet days) {
  FWeek->SetDays(days);
  UpdateButtons();
}

TWeekDaysSet TfrmCallRuleDays::Days() const { return FWeek->Days(); }

void TfrmCallRuleDays::UpdateButtons() { FOk->setEnabled(FWeek->Days().Bits() != 0); }

// Works on the dialog's own state: `days` is written only after OK, so a cancelled dialog leaves
// the caller's set alone.
bool TfrmCallRuleDays::Execute(QWidget* parent, TWeekDaysSet& days) {
  TfrmCallRuleDays d(parent);
  d.SetDays(days);
  if (d.exec() != QDialog::Accepted) return false;
  days = d.Days();
  return true;
}

// ---- input box ---------------------------------------------------------------------------------

TfrmCallRuleInputbox::TfrmCallRuleInputbox(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleInputbox"));
  setWindowTitle(QStringLiteral("Enter value"));
  auto* layout = new QVBoxLayout(this);
  FPrompt = new QLabel(this);
  FPrompt->setObjectName(QStringLiteral("lbPrompt"));
  FValue = new QLineEdit(this);
  FValue->setObjectName(QStringLiteral("edValue"));
  FValue->setMaxLength(4);
  // The pattern admits digits only, so no sign can be typed, but it also admits an empty field,
  // which accept() catches. With the length limit of 4 the largest number that can be typed is
  // 9999.
  FValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FValue));
  QPushButton* ok = nullptr;
  layout->addWidget(FPrompt);
  layout->addWidget(FValue);
  layout->addWidget(okCancel(this, &ok));
}

// Call this before showing the box: both bounds start at 0, so without it only 0 would be
// accepted.
void TfrmCallRuleInputbox::Setup(const QString& caption, const QString& prompt, int minimum, int maximum,
                                 const QString& value) {
  setWindowTitle(caption);
  FPrompt->setText(prompt);
  FMin = minimum;
  FMax = maximum;
  FValue->setText(value);
}

QString TfrmCallRuleInputbox::Value() const { return FValue->text(); }

// toInt fails on an empty field, which gives the first message. Both bounds are allowed values:
// with 1..30, "30" passes while "0" and "31" are refused. Value() returns the text rather than the
// parsed number, so "007" goes back to the caller with its zeros.
void TfrmCallRuleInputbox::accept() {
  bool ok = false;
  const int v = FValue->text().toInt(&ok);
  if (!ok) {
    ShowErrorDlg(QStringLiteral("Invalid numeric value!"));
    return;
  }
  if (v < FMin || v > FMax) {
    ShowErrorDlg(QStringLiteral("The value you entered is out of range!\rAllowed values are within %1..%2.").arg(FMin).arg(FMax));
    return;
  }
  TUTCDialog::accept();
}

bool CallHandlingInputBox(const QString& caption, const QString& prompt, int minimum, QString& value, int maximum,
                          QWidget* parent) {
  TfrmCallRuleInputbox box(parent);
  box.Setup(caption, prompt, minimum, maximum, value);
  if (box.exec() != QDialog::Accepted) return false;
  value = box.Value();
  return true;
}

// ---- action ------------------------------------------------------------------------------------

TfrmCallRuleAction::TfrmCallRuleAction(TCallHandlingActionMode mode, QWidget* parent) : TUTCDialog(parent), FMode(mode) {
  setObjectName(QStringLiteral("frmCallRuleAction"));
  setWindowTitle(QStringLiteral("Call Handling Action"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Action Type"), this);
  auto* g = new QGridLayout(group);
  FForward = new QRadioButton(QStringLiteral("&Forward to"), group);
  FForward->setObjectName(QStringLiteral("rbForwardTo"));
  FDestination = new QLineEdit(group);
  FDestination->setObjectName(QStringLiteral("edDestination"));
  FDestination->setMaxLength(256);
  FAddressBook = new QPushButton(QStringLiteral("..."), group);
  FAddressBook->setObjectName(QStringLiteral("btAddressBook"));
  FAddressBook->setFixedWidth(28);
  FVoiceMail = new QRadioButton(QStringLiteral("Forward to &Voice mail"), group);
  FVoiceMail->setObjectName(QStringLiteral("rbForwardToVM"));
  FGreetings = new QComboBox(group);
  FGreetings->setObjectName(QStringLiteral("cbVMForward"));
  FDisconnect = new QCheckBox(QStringLiteral("Disconnect after greeting"), group);
  FDisconnect->setObjectName(QStringLiteral("chbDisconnectAfterGreeting"));
  FDisconnect->setToolTip(QStringLiteral("Disconnect after greeting (do not record message)"));
  FFindMe = new QRadioButton(QStringLiteral("Find &Me"), group);
  FFindMe->setObjectName(QStringLiteral("rbFindMe"));
  FReject = new QRadioButton(QStringLiteral("&Reject"), group);
  FReject->setObjectName(QStringLiteral("rbReject"));
  g->addWidget(FForward, 0, 0);
  g->addWidget(FDestination, 0, 1);
  g->addWidget(FAddressBook, 0, 2);
  g->addWidget(FVoiceMail, 1, 0);
  g->addWidget(FGreetings, 1, 1, 1, 2);
  g->addWidget(FDisconnect, 2, 1, 1, 2);
  g->addWidget(FFindMe, 3, 0);
  g->addWidget(FReject, 4, 0);
  // The fallback of find me offers no find me: Reject takes its place.
  if (mode == chamFindMeIfUnsucc) FFindMe->hide();
  layout->addWidget(group);
  layout->addWidget(okCancel(this, &FOk));
  // toggled fires for the button being switched off as well as for the one switched on, hence the
  // test of `on`. The focus moves only in a visible dialog, so loading a type beforehand does not
  // move it.
  for (QRadioButton* b : {FForward, FVoiceMail, FFindMe, FReject})
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      UpdateControls();
      if (on && b == FForward && isVisible()) FDestination->setFocus();
    });
  connect(FDestination, &QLineEdit::textChanged, this, &TfrmCallRuleAction::UpdateControls);
  connect(FAddressBook, &QPushButton::clicked, this, [this] {
    QString contact = FDestination->text();
    if (CallSelectContact(this, contact)) FDestination->setText(contact);
  });
  FForward->setChecked(true);
  UpdateControls();
}

// An unknown type selects Forward, and ActionType then reports chraForward in its place. The
// buttons share one group box, so checking one clears the others.
void TfrmCallRuleAction::SetActionType(int type) {
  switch (type) {
    case chraVoiceMail: FVoiceMail->setChecked(true); break;
    case chraReject: FReject->setChecked(true); break;
    case chraFindMe: FFindMe->setChecked(true); break;
    default: FForward->setChecked(true); break;
  }
  UpdateControls();
}

int TfrmCallRuleAction::ActionType() const {
  if (FVoiceMail->isChecked()) return chraVoiceMail;
  if (FReject->isChecked()) return chraReject;
  if (FFindMe->isChecked()) return chraFindMe;
  return chraForward;
}

void TfrmCallRuleAction::SetDestination(const QString& d) { FDestination->setText(d); }
QString TfrmCallRuleAction::Destination() const { return FDestination->text(); }

void TfrmCallRuleAction::SetGreetings(const std::vector<std::pair<QString, int>>& greetings) {
  FGreetings->clear();
  for (const auto& [name, id] : greetings) FGreetings->addItem(name, id);
}

// Needs the list from SetGreetings. An id that is not offered falls back to the entry with id 0:
// with ids 0 and 5, asking for 7 selects 0. If 0 is missing too, findData gives -1, nothing is
// selected and ForwardGreeting answers 0.
void TfrmCallRuleAction::SetForwardGreeting(int id) {
  int at = FGreetings->findData(id);
  if (at < 0) at = FGreetings->findData(0);
  FGreetings->setCurrentIndex(at);
}

int TfrmCallRuleAction::ForwardGreeting() const {
  return FGreetings->currentIndex() < 0 ? 0 : FGreetings->currentData().toInt();
}

void TfrmCallRuleAction::SetNoRecording(bool b) { FDisconnect->setChecked(b); }
// Reports the tick even while the box is disabled, because UpdateControls changes only whether it
// can be used.
bool TfrmCallRuleAction::NoRecording() const { return FDisconnect->isChecked(); }

// The flag is kept because UpdateControls recomputes the check box whenever the action type
// switches; enabling the box directly would be lost at the next switch.
void TfrmCallRuleAction::SetEnableNoRecording(bool b) {
  FEnableNoRecording = b;
  UpdateControls();
}

void TfrmCallRuleAction::SetEnableActionButtons(bool b) {
  for (QRadioButton* r : {FForward, FVoiceMail, FFindMe, FReject}) r->setEnabled(b);
}

// SetEnableActionButtons sets this button as well, so call this one after it.
void TfrmCallRuleAction::SetEnableFindMe(bool b) { FFindMe->setEnabled(b); }

void TfrmCallRuleAction::UpdateControls() {
  const bool forward = FForward->isChecked(), vm = FVoiceMail->isChecked();
  // Only Forward needs a destination, and blanks alone do not count. The destination itself is
  // checked later, in accept(), so that half-typed numbers raise no message.
  FOk->setEnabled(!forward || !FDestination->text().trimmed().isEmpty());
  FDestination->setEnabled(forward);
  FAddressBook->setEnabled(forward);
  FGreetings->setEnabled(vm);
  FDisconnect->setEnabled(vm && FEnableNoRecording);
}

void TfrmCallRuleAction::accept() {
  if (FForward->isChecked()) {
    if (const QString e = CheckForwardDestination(FDestination->text()); !e.isEmpty()) {
      ShowErrorDlg(e);
      return;
    }
  } else if (FReject->isChecked() && FMode == chamAction) {
    // The warning only informs: the dialog still closes with Reject chosen. In the
    // chamFindMeIfUnsucc mode it is not shown.
    ShowWarningDlg(QStringLiteral("You are setting up a call handling rule which will reject calls. \rAll calls matching "
                                  "this rule will be dropped by the system without notification!"));
  }
  TUTCDialog::accept();
}
