// The group join wizard: a system in no network group creates one as its master or joins one as
// a slave, stores the new group data and waits until the master answers.
#pragma once

#include "common/WizardHelper.h"
#include "core/MessageDlg.h"
#include "core/VelmGroupsAll.h"

#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TGroupJoinWizard : public TVelmDialog {
  Q_OBJECT
public:
  explicit TGroupJoinWizard(QWidget* owner = nullptr);
  ~TGroupJoinWizard() override;

  TVelmGroupsAll& Group() const { return *FGroup; }
  int CurrentPage() const { return FWizardHelper.CurrentPage(); }
  int NextPage = 0;
  int ConnectingTime = 0;
  QTimer JoinTimer;

  QStackedWidget* Notebook = nullptr;
  QRadioButton* rbMaster = nullptr;
  QRadioButton* rbSlave = nullptr;
  QLineEdit* edMasterName = nullptr;
  QLineEdit* edMasterPwd = nullptr;
  QLineEdit* edMasterConfirm = nullptr;
  QLineEdit* edMasterGroupName = nullptr;
  QLineEdit* edSlaveGroupName = nullptr;
  QLineEdit* edSlaveMasterURI = nullptr;
  QLineEdit* edSlaveName = nullptr;
  QLineEdit* edSlaveGroupPwd = nullptr;
  QLabel* lbConnecting = nullptr;
  QProgressBar* pbConnecting = nullptr;
  QPushButton* bBack = nullptr;
  QPushButton* bNext = nullptr;
  QPushButton* bHelp = nullptr;
  QPushButton* bCancel = nullptr;

  void CheckFirstPage();
  void CheckMasterPage();
  void CheckSlavePage();
  void bNextClick();
  void bBackClick();
  void bCancelClick();
  void GiveUp();
  // One wait step: the status merged from the group server, then the master's answer.
  void UpdateStatus();

protected:
  void done(int result) override;
  // Escape and the window's close box act as "Cancel": while waiting for the master they give
  // up and keep the wizard open.
  void reject() override;

private:
  void LoadPreviousAttempt();
  void PageChanging(int newPage, bool& allow);
  void PageChanged();
  void TryConnection();
  void CreateMaster();
  void BecomeSlave();

  TWizardHelper FWizardHelper;
  std::unique_ptr<TVelmGroupsAll> FGroup;
  QString LocationName;
  QString CompanyName;
};

// Runs the wizard when the system settings name the company: the role the system took (1 master,
// 2 slave), or 0.
int TryAndJoinAGroup(QWidget* owner);
