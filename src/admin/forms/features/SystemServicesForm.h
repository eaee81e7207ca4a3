// "System Services": the CSTA accounts with their passwords and call-recording permissions.
#pragma once

#include <QWidget>

#include <memory>

#include "CSTADef.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TCSTAMediator;
namespace VelmGrid {
class TVedavoGrid;
}

class TfrmSystemServices : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSystemServices(QWidget* parent = nullptr);
  ~TfrmSystemServices() override;

  VelmGrid::TVedavoGrid* pvgLogins = nullptr;
  QWidget* pnlLoginInfo = nullptr;
  QLineEdit *edPassword = nullptr, *edProfileName = nullptr;
  QLabel* lblProfileName = nullptr;
  QCheckBox *cbUnrestricted = nullptr, *cbAutoRecording = nullptr, *cbOnDemand = nullptr, *cbOnDemand3rd = nullptr;
  QAction *aAdd = nullptr, *aRename = nullptr, *aRemove = nullptr;
  QPushButton *btnApply = nullptr, *btnCancel = nullptr;

  bool HasPermissions() const;
  const TCSTAAccountsEditor& Editor() const { return FEditor; }
  int CurrentIndex() const;
  bool Apply();
  // Cancel while changed: asks, then reloads; unchanged: closes.
  void CancelClick();
  // The account-name query: the name entered, or "" when cancelled; asks again on a duplicate.
  QString RequestAccountName(const QString& proposed);

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void InitLoad();
  void FillGrid(int current);
  void UpdateAccountInfoPanel();
  void EnDisableControls();
  void SomethingChanging();
  void AddExecute();
  void RenameExecute();
  void RemoveExecute();

  TCSTAAccountsEditor FEditor;
  std::unique_ptr<TCSTAMediator> FMediator;
  int FSilent = 0;
};
