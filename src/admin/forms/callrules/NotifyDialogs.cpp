/*
 * Builds the small modal dialogs that each edit one part of a notification rule. A caller
 * constructs a dialog, loads the present value through the setters, runs it and, once it was
 * accepted, reads the result through the getters, which convert widget state to the stored unit:
 * text, a bit mask, minutes, seconds or hours. Values that make no sense are held back in two
 * ways: OK stays disabled while the input is blank or zero, or the closing step is intercepted and
 * shows an error. One shared helper makes the OK and Cancel buttons and hands out the OK pointer
 * to the dialogs that enable and disable it.
 */
#include "forms/callrules/NotifyDialogs.h"

#include "core/MessageDlg.h"
#include "forms/callrules/MsgNotifyDef.h"
#include "forms/callrules/NotifyForms.h"
#include "grid/StrictVelmControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Hours offered by the interval box. The combo index is also the index into this table, so index 3
// means 4 hours; a new value belongs here and nowhere else. Each value divides 24 without a
// remainder.
constexpr int kIntervals[] = {1, 2, 3, 4, 6, 12, 24};

// The box is wired to accept() and reject() of the dialog. Both are virtual, so a dialog that
// overrides accept() gets its check called without further wiring. `ok` may be null for a dialog
// that never disables its OK button.
QDialogButtonBox* NotifyButtons(QDialog* d, QPushButton** ok, const char* okText = "OK", const char* cancelText = "Cancel") {
  auto* box = new QDialogButtonBox(d);
  QPushButton* o = box->addButton(QLatin1String(okText), QDialogButtonBox::AcceptRole);
  o->setObjectName(QStringLiteral("btOk"));
  o->setDefault(true);
  box->addButton(QLatin1String(cancelText), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  if (ok) *ok = o;
  return box;
}

// Both ends of 0..max are allowed, and QSpinBox pulls a value set from code into that range
// instead of refusing it.
QSpinBox* Spin(QWidget* parent, const char* name, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(0, max);
  return s;
}
}  // namespace

TNotifyDestinationDialog::TNotifyDestinationDialog(QWidget* parent, bool email) : TUTCDialog(parent), FEmail(email) {
  setObjectName(email ? QStringLiteral("frmNotifyEMailDialog") : QStringLiteral("frmNotifyPhoneDialog"));
  setWindowTitle(email ? QStringLiteral("E-Mail Notification") : QStringLiteral("Call Notification"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(email ? QStringLiteral("E-mail addresses") : QStringLiteral("Phone numbers"), this));
  if (email) {
    FEdit = new QLineEdit(this);
  } else {
    // Phone numbers: typed characters outside digits, blank and "#()*+,-." are dropped.
    auto* phones = new VelmGrid::TStrictEdit(this);
    // The comma has to pass the filter because it separates the numbers in the list.
    phones->SetEditorFilter(VelmGrid::TEditorFilter{' ', '#', '(', ')', '*', '+', ',', '-', '.'} +
                            VelmGrid::TEditorFilter::Range('0', '9'));
    FEdit = phones;
  }
  FEdit->setObjectName(email ? QStringLiteral("edEmail") : QStringLiteral("edPhones"));
  // The limit covers the whole list with its commas, not a single destination; a longer text set
  // from code is cut as well.
  FEdit->setMaxLength(256);
  layout->addWidget(FEdit);
  auto* info = new QLabel((email ? QStringLiteral("Enter up to %1 e-mail addresses, each separated by a comma")
                                 : QStringLiteral("Enter up to %1 phone numbers, each separated by a comma"))
                              .arg(kMaxNotifyDestinations),
                          this);
  QFont italic = info->font();
  italic.setItalic(true);
  info->setFont(italic);
  QPalette grey = info->palette();
  // Takes the colour for disabled text from the dialog's own palette, so that the hint looks
  // subdued under light and dark themes alike.
  grey.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
  info->setPalette(grey);
  layout->addWidget(info);
  // The helper has already tied the box to accept(). That connection is removed below, as the
  // dialog would otherwise close even when the check fails.
  QDialogButtonBox* box = NotifyButtons(this, &FOk);
  layout->addWidget(box);
  // OK closes only after the check below.
  disconnect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Blanks alone do not enable OK. A lone comma does, and is then refused by the check on closing.
  connect(FEdit, &QLineEdit::textChanged, this, [this] { FOk->setEnabled(!FEdit->text().trimmed().isEmpty()); });
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    QString text = FEdit->text(), error;
    // The check also normalises `text`: the phone list "1, 2," comes back as "1,2". It is written
    // back to the edit before closing, so that Text() returns the cleaned list. On a refusal the
    // typed text stays as it was.
    if (!(FEmail ? CheckNotifyEMails(text, error) : CheckNotifyPhones(text, error))) {
      ShowErrorDlg(error);
      return;
    }
    FEdit->setText(text);
    accept();
  });
  // An empty edit sends no textChanged at the start, so the first state is set by hand. A later
  // SetText with a non-blank value enables OK through the signal.
  FOk->setEnabled(false);
}
QString TNotifyDestinationDialog::Text() const { return FEdit->text(); }
void TNotifyDestinationDialog::SetText(const QString& s) { FEdit->setText(s); }

TfrmNotifyMsgClassDialog::TfrmNotifyMsgClassDialog(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmNotifyMsgClassDialog"));
  setWindowTitle(QStringLiteral("Message Class"));
  auto* layout = new QVBoxLayout(this);
  // Both arrays run in bit order, since box i stands for bit i of the message class: 1 normal, 2
  // urgent, 4 private. Reordering them would change the meaning of stored masks.
  const char* names[] = {"cbNormal", "cbUrgent", "cbConfidential"};
  const char* texts[] = {"Normal", "Urgent", "Private"};
  for (int i = 0; i < 3; ++i) {
    FBoxes[size_t(i)] = new QCheckBox(QLatin1String(texts[i]), this);
    FBoxes[size_t(i)]->setObjectName(QLatin1String(names[i]));
    connect(FBoxes[size_t(i)], &QCheckBox::toggled, this, &TfrmNotifyMsgClassDialog::UpdateOk);
    layout->addWidget(FBoxes[size_t(i)]);
  }
  layout->addWidget(NotifyButtons(this, &FOk));
  // Has to come after NotifyButtons, which sets FOk. The boxes start unticked, so OK starts
  // disabled.
  UpdateOk();
}
void TfrmNotifyMsgClassDialog::SetMessageClass(int bits) {
  // A mask of 5 ticks the first and third box; bits above the third are ignored.
  for (int i = 0; i < 3; ++i) FBoxes[size_t(i)]->setChecked(bits & (1 << i));
}
int TfrmNotifyMsgClassDialog::GetMessageClass() const {
  int bits = 0;
  // The reverse of SetMessageClass: the first and third box ticked give 1 | 4 = 5.
  for (int i = 0; i < 3; ++i) bits |= FBoxes[size_t(i)]->isChecked() ? (1 << i) : 0;
  return bits;
}
void TfrmNotifyMsgClassDialog::UpdateOk() { FOk->setEnabled(GetMessageClass() != 0); }

TfrmNotifyMsgFromDialog::TfrmNotifyMsgFromDialog(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmNotifyMsgFromDialog"));
  setWindowTitle(QStringLiteral("Message from..."));
  auto* layout = new QVBoxLayout(this);
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edMsgFrom"));
  layout->addWidget(FEdit);
  layout->addWidget(NotifyButtons(this, &FOk));
  connect(FEdit, &QLineEdit::textChanged, this, [this] { FOk->setEnabled(!FEdit->text().trimmed().isEmpty()); });
  FOk->setEnabled(false);
}
void TfrmNotifyMsgFromDialog::SetMsgFrom(const QString& s) { FEdit->setText(s); }
// Returns the text as typed; outer blanks are ignored for enabling OK but are not removed here.
QString TfrmNotifyMsgFromDialog::GetMsgFrom() const { return FEdit->text(); }

TfrmNotifyTimeOfDayDialog::TfrmNotifyTimeOfDayDialog(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmNotifyTimeOfDayDialog"));
  setWindowTitle(QStringLiteral("Time of Day"));
  auto* layout = new QFormLayout(this);
  FFrom = new QTimeEdit(this);
  FFrom->setObjectName(QStringLiteral("dtTimeFrom"));
  FFrom->setDisplayFormat(QStringLiteral("hh:mm AP"));
  FTo = new QTimeEdit(this);
  FTo->setObjectName(QStringLiteral("dtTimeTo"));
  FTo->setDisplayFormat(QStringLiteral("hh:mm AP"));
  layout->addRow(QStringLiteral("From"), FFrom);
  layout->addRow(QStringLiteral("To"), FTo);
  // No OK pointer is needed, because equal times are refused in accept() and not by disabling the
  // button.
  layout->addRow(NotifyButtons(this, nullptr));
}
void TfrmNotifyTimeOfDayDialog::SetTimeFrom(const QDateTime& t) { FFrom->setTime(t.time()); }
void TfrmNotifyTimeOfDayDialog::SetTimeTo(const QDateTime& t) { FTo->setTime(t.time()); }
// The fixed date merely completes a QDateTime for the conversion; the result is the minute of the
// day, so 08:30 gives 510.
int TfrmNotifyTimeOfDayDialog::GetTimeFrom() const { return DateTimeToMinutes(QDateTime(QDate(2000, 1, 1), FFrom->time())); }
int TfrmNotifyTimeOfDayDialog::GetTimeTo() const { return DateTimeToMinutes(QDateTime(QDate(2000, 1, 1), FTo->time())); }
void TfrmNotifyTimeOfDayDialog::accept() {
  // Only equal times are refused. From may be later than To: 22:00 to 06:00 gives 1320 and 360 and
  // is accepted.
  if (GetTimeFrom() == GetTimeTo()) {
    ShowErrorDlg(QStringLiteral("The From and To parameters must be set to different values.\r\rPlease modify at least one of "
                                "these values."));
    return;
  }
  TUTCDialog::accept();
}

TfrmVMNotificationOlderThanDialog::TfrmVMNotificationOlderThanDialog(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmVMNotificationOlderThanDialog"));
  setWindowTitle(QStringLiteral("Message Older Than"));
  auto* layout = new QFormLayout(this);
  // The upper limits of the smaller units keep each age to a single split, and the largest sum,
  // 31622399 seconds, fits an int.
  FDays = Spin(this, "edDays", 365);
  FHours = Spin(this, "edHours", 23);
  FMinutes = Spin(this, "edMinutes", 59);
  FSeconds = Spin(this, "edSeconds", 59);
  layout->addRow(QStringLiteral("Days"), FDays);
  layout->addRow(QStringLiteral("Hours"), FHours);
  layout->addRow(QStringLiteral("Minutes"), FMinutes);
  layout->addRow(QStringLiteral("Seconds"), FSeconds);
  layout->addRow(NotifyButtons(this, &FOk));
  for (QSpinBox* s : {FDays, FHours, FMinutes, FSeconds})
    connect(s, &QSpinBox::valueChanged, this, &TfrmVMNotificationOlderThanDialog::UpdateOk);
  UpdateOk();
}
void TfrmVMNotificationOlderThanDialog::SetTime(int seconds) {
  // 93784 seconds split into 1 day and a rest of 7384, which gives 2 hours, 3 minutes and 4
  // seconds. More than 365 days is cut to 365 by the spin box.
  const int rest = seconds % 86400;
  FDays->setValue(seconds / 86400);
  FHours->setValue(rest / 3600);
  FMinutes->setValue(rest % 3600 / 60);
  FSeconds->setValue(rest % 60);
}
int TfrmVMNotificationOlderThanDialog::GetTime() const {
  return FDays->value() * 86400 + FHours->value() * 3600 + FMinutes->value() * 60 + FSeconds->value();
}
// Runs after each change of a spin box. An age of zero keeps OK disabled.
void TfrmVMNotificationOlderThanDialog::UpdateOk() { FOk->setEnabled(GetTime() > 0); }

TfrmVMNotifyAggregationDialog::TfrmVMNotifyAggregationDialog(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmVMNotifyAggregationDialog"));
  setWindowTitle(QStringLiteral("Notification Interval"));
  auto* layout = new QFormLayout(this);
  FInterval = new QComboBox(this);
  FInterval->setObjectName(QStringLiteral("cbInterval"));
  for (int h : kIntervals) FInterval->addItem(h == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(h));
  FStart = new QTimeEdit(this);
  FStart->setObjectName(QStringLiteral("dtTimeFrom"));
  FStart->setDisplayFormat(QStringLiteral("hh:mm AP"));
  layout->addRow(QStringLiteral("Interval"), FInterval);
  layout->addRow(QStringLiteral("Start from"), FStart);
  layout->addRow(NotifyButtons(this, nullptr));
}
void TfrmVMNotifyAggregationDialog::SetInterval(int hours) {
  // Hours that are not in the table leave the selection as it is, which in a new dialog is the
  // first entry, 1 hour.
  for (int i = 0; i < int(std::size(kIntervals)); ++i)
    if (kIntervals[i] == hours) FInterval->setCurrentIndex(i);
}
int TfrmVMNotifyAggregationDialog::GetInterval() const {
  const int i = FInterval->currentIndex();
  // Without a selection the result is 0, a value the table does not contain.
  return i < 0 || i >= int(std::size(kIntervals)) ? 0 : kIntervals[i];
}
void TfrmVMNotifyAggregationDialog::SetStartFrom(const QDateTime& t) { FStart->setTime(t.time()); }
// Counts in seconds, unlike the time of day dialog: 08:30 gives 30600.
int TfrmVMNotifyAggregationDialog::GetStartFrom() const { return DateTimeToSeconds(QDateTime(QDate(2000, 1, 1), FStart->time())); }

TdlgNotifyStatementPause::TdlgNotifyStatementPause(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("dlgNotifyStatementPause"));
  setWindowTitle(QStringLiteral("Input Pause"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Please, specify pause in minutes (1 - 240)"), this));
  FValue = new QSpinBox(this);
  FValue->setObjectName(QStringLiteral("seValue"));
  // The range is enforced by the spin box, so Value() needs no check; SetValue(0) shows 1.
  FValue->setRange(1, 240);
  layout->addWidget(FValue);
  layout->addWidget(NotifyButtons(this, nullptr, "&OK", "&Cancel"));
}
void TdlgNotifyStatementPause::SetValue(int minutes) { FValue->setValue(minutes); }
int TdlgNotifyStatementPause::Value() const { return FValue->value(); }
