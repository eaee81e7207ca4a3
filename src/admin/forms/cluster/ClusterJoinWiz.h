// The cluster join wizard: a system in no cluster joins an existing one under a chosen role, or
// creates a new one as its master from a generated configuration. Both end with the system's
// restart and the program's end. The two-system edition shows other texts and fewer roles.
#pragma once

#include "common/WizardHelper.h"
#include "core/MessageDlg.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
namespace VelmGrid {
class THyperStaticText;
}
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TClusterEditConfig;
class TframeClusterQRBConfiguration;

class TClusterJoinWizard : public TVelmDialog {
  Q_OBJECT
public:
  explicit TClusterJoinWizard(QWidget* owner = nullptr, bool raven = false);
  ~TClusterJoinWizard() override;

  TClusterEditConfig& ClusterConfig() const { return *FConfig; }
  int CurrentPage() const { return FWizardHelper.CurrentPage(); }
  int GetJoinPort() const;
  bool GetJoiningAsMasterReplace() const;
  bool GetJoiningAsStandby() const;

  void bNextClick();
  void bBackClick();
  // The system's gateway is configured; else an error box. A library error counts as failure.
  bool CheckDefaultGW();
  // Asks the system whether it may join; the administrator may retry or (knowingly) ignore.
  bool AproveClusterJoin(int clusterId, int port);
  void TryToJoinCluster();
  void TryToCreateCluster();

  QStackedWidget* Notebook = nullptr;
  QRadioButton* rbJoinCluster = nullptr;
  QRadioButton* rbCreateCluster = nullptr;
  QWidget* pnlJoinDetails = nullptr;
  QSpinBox* seJoinClusterID = nullptr;
  QComboBox* cbNodeType = nullptr;
  QWidget* pnlClusterConfigurationWarning = nullptr;
  QLabel* stClusterConfigurationError = nullptr;
  QSpinBox* seCreateClusterId = nullptr;
  QLabel* stMainClusterIP = nullptr;
  VelmGrid::THyperStaticText* hstChangeClusterMainIP = nullptr;
  QAction* aChangeMainIP = nullptr;
  TframeClusterQRBConfiguration* frameClusterConfig = nullptr;
  QPushButton* bBack = nullptr;
  QPushButton* bNext = nullptr;
  QPushButton* bHelp = nullptr;
  QPushButton* bCancel = nullptr;

  // The restart after a join or create (the system's immediate restart) and the program's end.
  std::function<void()> Restart;
  std::function<void()> CloseMainWindow;
  // The question of the join approval (Cancel, Retry, Ignore), replaceable in tests.
  std::function<int(const QString& text, unsigned buttons)> Ask;

private:
  void FillNodeTypeCombo();
  void FillClusterConfig();
  void ClusterConfigurationChanged();
  void PageChanging(int newPage, bool& allow);
  void PageChanged();
  void UpdateJoinDetails();
  void ShowMainIP();
  void Finished();

  TWizardHelper FWizardHelper;
  std::unique_ptr<TClusterEditConfig> FConfig;
  bool FRaven;
};
