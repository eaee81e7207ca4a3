// "Firewall Rule Editor" ("NAT Rule Editor" for NAT tables): one firewall rule with a match-mode
// selector per condition, the IP protocols by number and name, the defined services for port
// ranges, ICMP types and codes by name, the actions the table's kind allows, checks in a fixed
// order and the rule written back on OK.
#pragma once

#include "core/MessageDlg.h"
#include "forms/network/FirewallRulesDef.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
}  // namespace VelmGrid

class TFirewallRejectCodeFrame : public QWidget {
public:
  explicit TFirewallRejectCodeFrame(QWidget* parent);
  QComboBox* cbRejectCode = nullptr;
};

class TFireWallMapActionFrame : public QWidget {
public:
  explicit TFireWallMapActionFrame(QWidget* parent);
  VelmGrid::TCustomVelmIPAddress* edLowIP = nullptr;
  VelmGrid::TCustomVelmIPAddress* edHighIP = nullptr;
  QLineEdit* edLowPort = nullptr;
  QLineEdit* edHighPort = nullptr;
  QLabel* lbLowIP = nullptr;
  QLabel* lbHighIP = nullptr;
  QLabel* lbLowPort = nullptr;
  QLabel* lbHighPort = nullptr;
};

class TfrmFirewallRuleEditor : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmFirewallRuleEditor(QWidget* parent = nullptr);

  QComboBox* cbProtocolMC = nullptr;
  QComboBox* cbProtocol = nullptr;
  QLineEdit* edProtocolNum = nullptr;
  QComboBox* cbAction = nullptr;
  TFireWallMapActionFrame* FireWallMapActionFrame = nullptr;
  TFirewallRejectCodeFrame* FirewallRejectCodeFrame = nullptr;
  QComboBox* cbDestIPMC = nullptr;
  VelmGrid::TCustomVelmIPAddress* edDestIP = nullptr;
  VelmGrid::TCustomVelmIPMask* edDestNML = nullptr;
  QComboBox* cbDestPortMC = nullptr;
  QLineEdit* edDestPortLow = nullptr;
  QLineEdit* edDestPortHigh = nullptr;
  QComboBox* cbDestService = nullptr;
  QComboBox* cbSrcIPMC = nullptr;
  VelmGrid::TCustomVelmIPAddress* edSrcIP = nullptr;
  VelmGrid::TCustomVelmIPMask* edSrcNML = nullptr;
  QComboBox* cbSrcPortMC = nullptr;
  QLineEdit* edSrcPortLow = nullptr;
  QLineEdit* edSrcPortHigh = nullptr;
  QComboBox* cbSrcService = nullptr;
  QComboBox* cbICMPMC = nullptr;
  QComboBox* cbICMPPacketType = nullptr;
  QLineEdit* edICMPTypeNum = nullptr;
  QComboBox* cbICMPPacketCode = nullptr;
  QLineEdit* edICMPCodeNum = nullptr;
  QComboBox* cbSYNMC = nullptr;
  QComboBox* cbFragmentedMC = nullptr;
  QLineEdit* edRateLimit = nullptr;
  QLineEdit* edRateBurst = nullptr;
  QCheckBox* chkSSM_New = nullptr;
  QCheckBox* chkSSM_Established = nullptr;
  QCheckBox* chkSSM_Related = nullptr;
  QCheckBox* chkSSM_Invalid = nullptr;
  QLabel* lbSessionStates = nullptr;
  // Labels enabled with the controls they name.
  QLabel* lbDestIP = nullptr;
  QLabel* lbDestNML = nullptr;
  QLabel* lbDestPortLow = nullptr;
  QLabel* lbDestPortHigh = nullptr;
  QLabel* lbDestService = nullptr;
  QLabel* lbSrcIP = nullptr;
  QLabel* lbSrcNML = nullptr;
  QLabel* lbSrcPortLow = nullptr;
  QLabel* lbSrcPortHigh = nullptr;
  QLabel* lbSrcService = nullptr;
  QLabel* lbICMPType = nullptr;
  QLabel* lbICMPCode = nullptr;
  QLabel* lbSYN = nullptr;
  QPushButton* btHelp = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;

  TIfRuleRecord& RuleEdited() { return FRuleRecord; }
  bool IsDNATRule() const { return FIsDNATRule; }
  bool IsSNATRule() const { return FIsSNATRule; }
  void SetIsDNATRule(bool v) { FIsDNATRule = v; }
  void SetIsSNATRule(bool v) { FIsSNATRule = v; }
  bool IsDNATOrSNATRule() const { return FIsDNATRule || FIsSNATRule; }

  // Fills the lists and shows the rule (done when the dialog is shown; tests call it directly).
  void LoadRule();
  void UpdateControls();
  void FillServiceCombo();
  int FindItemInProtocolCombo(int number) const;
  int GetCurProtocolIndex() const;
  int SafeGetCurProtocolNum() const;
  int SafeGetCurActionCode() const;
  int GetCurICMPTypeID() const;
  int GetCurICMPCodeID() const;
  // The first failing check's message; empty when the input is acceptable.
  QString ValidateData() const;
  void SaveChanges();
  // Checks, saves and closes with OK; a failure shows "Error: %s" and keeps the dialog open.
  void btOKClick();
  void ChooseService(bool source, int index);

protected:
  void showEvent(QShowEvent* e) override;

private:
  void FillProtocolCombo();
  void FillICMPCodeAndTypeCombos();
  void SetICMPPacketTypeCombo();
  void SetICMPPacketCodeCombo();
  void SelectServiceByPorts(QComboBox* cb, QLineEdit* low, QLineEdit* high);

  TIfRuleRecord FRuleRecord;
  bool FIsDNATRule = false;
  bool FIsSNATRule = false;
  bool FUpdating = false;
  bool FLoaded = false;
};
