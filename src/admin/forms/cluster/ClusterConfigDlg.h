// "Configure Cluster": the monitor's editor of an existing cluster (nodes through two links, the
// main IP, switches and addresses), and "Change number of component nodes" beside it.
#pragma once

#include "core/MessageDlg.h"

class QAction;
class QComboBox;
class QLabel;
namespace VelmGrid {
class THyperStaticText;
}
class QPushButton;
class TClusterEditConfig;
class TframeClusterQRBConfiguration;

class TdlgNumberOfNodes : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgNumberOfNodes(QWidget* parent = nullptr);
  // The current number (before) or the chosen one (after OK).
  int NumberOfComponentNodes() const { return FNumberOfComponentNodes; }
  void SetNumberOfComponentNodes(int n);
  void UpdateControls();
  void bOKClick();

  QComboBox* cbComponents = nullptr;
  QLabel* imgWarning = nullptr;
  QLabel* stWarning = nullptr;
  QPushButton* bOK = nullptr;

private:
  int Chosen() const;
  int FNumberOfComponentNodes = 0;
  bool FRaven = false;  // the two-system edition names its configuration otherwise
};

class TdlgConfigureCluster : public TVelmDialog {
  Q_OBJECT
public:
  // `raven`: the two-system edition (other labels, no RTP addresses, nodes fixed).
  explicit TdlgConfigureCluster(QWidget* parent = nullptr, bool raven = false);

  void SetClusterConfig(TClusterEditConfig* config);
  int CheckedQRBCount() const;
  bool RebootRequired() const;
  bool SomethingChanged() const { return FSomethingChanged; }
  void EnDisableControls();
  // Ends grid editing and validates; a failure is shown. True when the configuration passed.
  bool Validate();

  void hstRedundantClick();
  void hstComponentClick();
  void hstChangeClusterMainIpClick();
  void bOKClick();

  QLabel* stClusterID = nullptr;
  QLabel* stClusterMainIP = nullptr;
  VelmGrid::THyperStaticText* hstChangeClusterMainIp = nullptr;
  VelmGrid::THyperStaticText* hstComponent = nullptr;
  VelmGrid::THyperStaticText* hstRedundant = nullptr;
  TframeClusterQRBConfiguration* frameClusterConfiguration = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bCancel = nullptr;
  QPushButton* bCheck = nullptr;
  // What the three links run.
  QAction* aComponent = nullptr;
  QAction* aRedundant = nullptr;
  QAction* aChangeMainIP = nullptr;

private:
  void OnSomethingChanged();
  void ShowIdentity();

  TClusterEditConfig* FClusterConfig = nullptr;
  bool FSomethingChanged = false;
};

// The dotted form of an IPv4 address (host order).
QString ClusterIPv4Text(std::uint32_t ip);
