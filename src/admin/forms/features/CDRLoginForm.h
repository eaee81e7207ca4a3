// "CDR Settings": the system's CDR access account, this computer's connection to the CDR database
// and the system's CDR truncation policy.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "CDRLoginDef.h"
#include "core/DBMgrConnection.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace VelmGrid {
class TErrorList;
}

namespace KDB_Settings {
class TCDRSettings;
}

// The control pointers do not own anything: the controls are children of the window or its pages,
// and Qt deletes them with it. They are valid from the end of the constructor.
class TfrmCDRLoginData : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCDRLoginData(QWidget* parent = nullptr);
  // Defined in the .cpp, where TCDRSettings is a complete type; FCDR could not be destroyed with
  // the forward declaration alone.
  ~TfrmCDRLoginData() override;

  QTabWidget* pcMain = nullptr;
  QWidget *tsAccess = nullptr, *tsConnection = nullptr, *tsTruncation = nullptr;
  QCheckBox* cbEnableAccess = nullptr;
  QWidget* pnlLogin = nullptr;
  QLineEdit *edLogin = nullptr, *edPassword = nullptr, *edConfirm = nullptr;
  QRadioButton *rbVelm = nullptr, *rbCustom = nullptr;
  QWidget* pnlCustom = nullptr;
  QLineEdit *edServer = nullptr, *edPort = nullptr, *edDBName = nullptr, *edConnLogin = nullptr, *edConnPassword = nullptr;
  QPushButton* btnTest = nullptr;
  QRadioButton *rbRegular = nullptr, *rbNight = nullptr;
  QLabel* lblTime = nullptr;
  QTimeEdit* dtpTime = nullptr;
  VelmGrid::TErrorList* elErrors = nullptr;
  QPushButton *btnApply = nullptr, *btnCloseCancel = nullptr;

  bool EnableAccess() const { return FEnableAccess; }
  // 0 until LoadFromTables has found the column titled "CDR".
  std::uint16_t CDRColumnId() const { return Fid; }
  const std::vector<TCDRError>& Errors() const { return FErrors; }
  bool IsDataChanged() const;
  void GetConSettingsFromUI(TCDRConnectionSettings& s) const;
  void Apply();
  // Checks the driver, then connects and disconnects with the window's settings; the result is
  // shown, and returned with its message.
  bool TestConnection(QString* message = nullptr);
  void CloseCancelClick();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void Load();
  void SetToUI();
  void SomethingChanged();
  void Save();
  void LoadFromTables();
  void SaveToTables();
  bool HasServiceProtection() const;
  TCDRFormValues FormValues() const;

  // The connection as last read from the store, against which the controls are compared.
  TCDRConnectionSettings FConnectionSettings;
  TLoginData FLoginData;
  // The result of the latest SomethingChanged; Apply relies on it instead of checking again.
  std::vector<TCDRError> FErrors;
  // Stays true on systems without service protection.
  bool FEnableAccess = true;
  std::uint16_t Fid = 0;
  std::unique_ptr<KDB_Settings::TCDRSettings> FCDR;
  // Above zero while code fills the controls. As a counter it can be nested, so each increment
  // needs its decrement.
  int FSilent = 0;
};
