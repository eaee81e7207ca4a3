// The find-me destination dialogs: the try step's destinations, a phone id, and a forward target.
#pragma once

#include "forms/callrules/CallRuleChecks.h"
#include "utc/UTCWrapper.h"

#include <array>

#include <QLabel>

#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

// A text that acts on a click, as a link does.
class TClickLabel : public QLabel {
  Q_OBJECT
public:
  TClickLabel(const QString& text, QWidget* parent);
signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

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

// One destination line: the choice of kind while undefined, then the panel of its kind.
class TCallRuleSelectDestination : public QWidget {
  Q_OBJECT
public:
  TCallRuleSelectDestination(QWidget* parent, const DB_ID& userId,
                             const std::vector<KDB_CallRouting::TMetaDevice>& metaDevices);
  // Shows the panel of the line's type (none is shown as the choice of kind).
  void Show(const TDestinationLine& line);
  const QStringList& OwnerDevices() const { return FOwnerDevices; }
  // A destination chosen in the line: type, display text, value.
  std::function<void(TCHRDestinationType, const QString&, const QString&)> OnChosen;

  QWidget *pnlEmpty, *pnlPhoneNumber, *pnlPhoneID, *pnlMetaDevices, *pnlAllPhones;
  TClickLabel *stSelectPhoneNumber, *stSelectPhoneID, *stSelectMetaDevice, *stSelectAllPhones;
  TClickLabel *stPhoneID, *stMetaDevice;
  QLabel* stAllPhones;
  QLineEdit* edPhoneNumber;
  QToolButton *btnPhoneNumber, *sbDelete;
  QMenu *pmSelectDevice, *pmSelectMetaDevice;

private:
  void FillOwnerDevices(const DB_ID& userId);
  void SelectPhoneId();
  void CallDeviceLookup();
  void Choose(TCHRDestinationType type, const QString& display, const QString& value);
  QStringList FOwnerDevices;
  std::vector<KDB_CallRouting::TMetaDevice> FMetaDevices;
  TDestinationData FData;
};

// "Try Destination": up to four destinations of one find-me step.
class TfrmCallRuleDestination : public TUTCDialog {
  Q_OBJECT
public:
  TfrmCallRuleDestination(QWidget* parent, const DB_ID& userId, const QString& formattedContacts);
  TDestinationList& List() { return FList; }
  QString FormattedContacts() const { return FList.GetDelimitedText(); }
  QString Contacts() const { return FList.GetContacts(); }
  void ClearAll();
  void accept() override;
  void Refresh();
  TCallRuleSelectDestination* Line(int i) const { return FLines.at(size_t(i)); }

private:
  TDestinationList FList;
  std::vector<KDB_CallRouting::TMetaDevice> FMetaDevices;
  std::array<TCallRuleSelectDestination*, 4> FLines{};
  std::array<QLabel*, 4> FStatus{};
  QPushButton* FOk;
};
