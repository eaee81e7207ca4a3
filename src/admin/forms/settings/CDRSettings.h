// "External Billing": whether the system sends its call records over IP, and to which host and
// port. Embedded in the System Settings window.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QSpinBox;
struct TransactionDescription;
namespace KDB_Settings {
class TCDRSettings;
}

class TfrmCDRSettings : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCDRSettings(QWidget* parent = nullptr);
  ~TfrmCDRSettings() override;

  QCheckBox* chbEnabled;
  QWidget* pnlHost;
  QLineEdit* edAddress;
  QSpinBox* sePort;
  std::function<void()> OnChanged;

  void LoadData();
  // Reads the controls again; the first error is shown and fails the check.
  bool Check();
  // Queues the settings in the transaction when they differ from the module's; always true.
  bool Save(const TransactionDescription& transaction);
  void SomethingChanged();
  const KDB_Settings::TCDRSettings& Settings() const { return *FCDR; }
  QString Caption() const { return FCaption; }
  // The errors of the last check, in order.
  const QStringList& Errors() const { return FErrors; }

private:
  void SyncControls(bool toControls);
  void CheckErrors();
  bool EditAllowed() const;
  void DoOnChanged();
  bool FInternalChange = false;
  std::unique_ptr<KDB_Settings::TCDRSettings> FCDR;
  QStringList FErrors;
  QString FCaption;
};
