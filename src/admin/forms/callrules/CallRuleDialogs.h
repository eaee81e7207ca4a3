// The small modal dialogs of call-handling rules: the days of the week (also used by the
// auto-attendant schedules), the numeric input box and the action dialog.
#pragma once

#include "common/VelmDateTimeUtils.h"
#include "utc/UTCWrapper.h"

#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Seven check boxes, Sunday first ("CheckBox1" to "CheckBox7", tags 1 to 7), with the locale's
// long day names; Sunday and Saturday in red.
class TFrameWeek : public QWidget {
  Q_OBJECT
public:
  explicit TFrameWeek(QWidget* parent = nullptr);
  void SetDays(TWeekDaysSet days);
  TWeekDaysSet Days() const;
  QCheckBox* Box(int day) const { return FBoxes[size_t(day)]; }

Q_SIGNALS:
  void Changed();

private:
  std::array<QCheckBox*, 7> FBoxes{};
};

// "Days of Week": OK while at least one day is checked.
class TfrmCallRuleDays : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleDays(QWidget* parent = nullptr);
  void SetDays(TWeekDaysSet days);
  TWeekDaysSet Days() const;
  // Shows the dialog modally on the given days; true (and the days changed) on OK.
  static bool Execute(QWidget* parent, TWeekDaysSet& days);

private:
  void UpdateButtons();
  TFrameWeek* FWeek;
  QPushButton* FOk;
};

// "Enter value": a number within a range.
class TfrmCallRuleInputbox : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleInputbox(QWidget* parent = nullptr);
  void Setup(const QString& caption, const QString& prompt, int minimum, int maximum, const QString& value);
  QString Value() const;
  void accept() override;

private:
  QLabel* FPrompt;
  QLineEdit* FValue;
  int FMin = 0, FMax = 0;
};

// True unless the box was cancelled; then `value` holds the edit's text.
bool CallHandlingInputBox(const QString& caption, const QString& prompt, int minimum, QString& value, int maximum,
                          QWidget* parent = nullptr);

enum TCallHandlingActionMode { chamAction = 0, chamFindMeIfUnsucc = 1 };

// "Call Handling Action": forward, voice mail, find me or reject.
class TfrmCallRuleAction : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleAction(TCallHandlingActionMode mode, QWidget* parent = nullptr);
  // The action type (1 forward, 2 voice mail, 3 reject, 4 find me).
  void SetActionType(int type);
  int ActionType() const;
  void SetDestination(const QString& d);
  QString Destination() const;
  // The greetings offered: names with their ids.
  void SetGreetings(const std::vector<std::pair<QString, int>>& greetings);
  void SetForwardGreeting(int id);
  int ForwardGreeting() const;
  void SetNoRecording(bool b);
  bool NoRecording() const;
  void SetEnableNoRecording(bool b);
  void SetEnableActionButtons(bool b);
  void SetEnableFindMe(bool b);
  void accept() override;

private:
  void UpdateControls();
  TCallHandlingActionMode FMode;
  QRadioButton *FForward, *FVoiceMail, *FFindMe, *FReject;
  QLineEdit* FDestination;
  QPushButton *FAddressBook, *FOk;
  QComboBox* FGreetings;
  QCheckBox* FDisconnect;
  bool FEnableNoRecording = true;
};

// The address book of the destination fields: sets `contact` and answers true when one is chosen.
using TSelectContactFunc = bool (*)(QWidget* owner, QString& contact);
void SetSelectContactFunc(TSelectContactFunc f);
bool CallSelectContact(QWidget* owner, QString& contact);
