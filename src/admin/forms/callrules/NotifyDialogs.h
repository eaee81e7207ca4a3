// The small dialogs of notification rule values: e-mail addresses, phone numbers, message class,
// sender, time of day, age, notification interval and pause.
#pragma once

#include "utc/UTCWrapper.h"

#include <QDateTime>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

// The comma-separated destinations of a statement: OK while the trimmed text is not empty, and
// checked (count, each value) before the dialog closes with OK.
class TNotifyDestinationDialog : public TUTCDialog {
  Q_OBJECT
protected:
  // Protected, so that a dialog is made through one of the two derived classes, which fix the kind
  // of destination.
  TNotifyDestinationDialog(QWidget* parent, bool email);
  QString Text() const;
  void SetText(const QString& s);

private:
  QLineEdit* FEdit;
  QPushButton* FOk;
  // Chosen once in the constructor; it selects the check that OK runs and has to agree with the
  // edit created there.
  bool FEmail;
};

// After an accepted run GetEMail returns the checked list, trimmed and joined by plain commas.
class TfrmNotifyEMailDialog : public TNotifyDestinationDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyEMailDialog(QWidget* parent = nullptr) : TNotifyDestinationDialog(parent, true) {}
  void SetEMail(const QString& s) { SetText(s); }
  QString GetEMail() const { return Text(); }
};

class TfrmNotifyPhoneDialog : public TNotifyDestinationDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyPhoneDialog(QWidget* parent = nullptr) : TNotifyDestinationDialog(parent, false) {}
  void SetPhones(const QString& s) { SetText(s); }
  QString GetPhones() const { return Text(); }
};

// Edits the message class as a bit mask: 1 normal, 2 urgent, 4 private. At least one bit must be
// set before OK is enabled.
class TfrmNotifyMsgClassDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyMsgClassDialog(QWidget* parent = nullptr);
  void SetMessageClass(int bits);
  int GetMessageClass() const;

private:
  void UpdateOk();
  // The index is the bit number.
  std::array<QCheckBox*, 3> FBoxes{};
  QPushButton* FOk;
};

class TfrmNotifyMsgFromDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyMsgFromDialog(QWidget* parent = nullptr);
  void SetMsgFrom(const QString& s);
  QString GetMsgFrom() const;

private:
  QLineEdit* FEdit;
  QPushButton* FOk;
};

// A daily time span that may run past midnight; equal ends are refused.
class TfrmNotifyTimeOfDayDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyTimeOfDayDialog(QWidget* parent = nullptr);
  void SetTimeFrom(const QDateTime& t);
  void SetTimeTo(const QDateTime& t);
  int GetTimeFrom() const;  // minutes after midnight
  int GetTimeTo() const;
  // Overridden to compare both times before closing; on a refusal the dialog stays open.
  void accept() override;

private:
  QTimeEdit *FFrom, *FTo;
};

// An age in seconds, shown as days, hours, minutes and seconds. Zero cannot be confirmed.
class TfrmVMNotificationOlderThanDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmVMNotificationOlderThanDialog(QWidget* parent = nullptr);
  void SetTime(int seconds);
  int GetTime() const;

private:
  void UpdateOk();
  QSpinBox *FDays, *FHours, *FMinutes, *FSeconds;
  QPushButton* FOk;
};

// The interval counts in hours and is limited to a fixed choice; an unlisted value leaves the
// selection alone.
class TfrmVMNotifyAggregationDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmVMNotifyAggregationDialog(QWidget* parent = nullptr);
  void SetInterval(int hours);
  int GetInterval() const;
  void SetStartFrom(const QDateTime& t);
  int GetStartFrom() const;  // seconds after midnight
  // Gives direct access to the combo box. Its index is a table position, so use GetInterval() for
  // hours.
  QComboBox* Interval() const { return FInterval; }

private:
  QComboBox* FInterval;
  QTimeEdit* FStart;
};

// A pause between 1 and 240 minutes; SetValue pulls other values into that range.
class TdlgNotifyStatementPause : public TUTCDialog {
  Q_OBJECT
public:
  explicit TdlgNotifyStatementPause(QWidget* parent = nullptr);
  void SetValue(int minutes);
  int Value() const;

private:
  QSpinBox* FValue;
};
