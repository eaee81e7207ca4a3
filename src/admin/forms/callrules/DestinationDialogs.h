// The find-me destination dialogs: the try step's destinations, a phone id, and a forward target.
#pragma once

#include "forms/callrules/CallRuleChecks.h"
#include "utc/UTCWrapper.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Destination": a phone id typed or picked from the resident devices.
class TfrmCallRuleDevice : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleDevice(QWidget* parent = nullptr);
  void SetPhoneID(const QString& id);
  QString PhoneID() const;
  QComboBox* Combo() const { return FCombo; }

private:
  void UpdateOk();
  QComboBox* FCombo;
  QPushButton* FOk;
};

// "Forward To...": one forwarding destination.
class TCallRuleForwardDlg : public TUTCDialog {
  Q_OBJECT
public:
  explicit TCallRuleForwardDlg(QWidget* parent = nullptr);
  void SetDestination(const QString& d);
  QString Destination() const;

private:
  QLineEdit* FEdit;
  QPushButton* FOk;
};

// "Try Destination": up to four destinations of one find-me step.
class TfrmCallRuleDestination : public TUTCDialog {
  Q_OBJECT
public:
  TfrmCallRuleDestination(QWidget* parent, const DB_ID& userId, const QString& formattedContacts);
  TDestinationList& List() { return FList; }
  QString FormattedContacts() const { return FList.GetDelimitedText(); }
  QString Contacts() const { return FList.GetContacts(); }
  // A line's choice, as its clickable labels make it.
  void ChoosePhoneNumber(int line, const QString& number);
  void ChooseAllPhones(int line);
  void ChooseMetaDevice(int line, int metaIndex);
  void ChoosePhoneId(int line, const QString& id);
  void ClearLine(int line);
  void ClearAll();
  void accept() override;
  void Refresh();

private:
  TDestinationList FList;
  std::vector<KDB_CallRouting::TMetaDevice> FMetaDevices;
  std::array<QWidget*, 4> FLines{};
  std::array<QLabel*, 4> FShown{};
  std::array<QLabel*, 4> FStatus{};
  QPushButton* FOk;
};
