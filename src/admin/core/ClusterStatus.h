// The cluster the connected system belongs to: membership questions, the status read back from
// the system controller, the monitor frame that shows it (identity, states, nodes, external
// switches) and the modal cluster status window the login shows for a cluster master that
// answers only through its emergency link.
#pragma once

#include "core/MessageDlg.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QTableWidget;

// True when this system is configured into a cluster; `role` is then its role (server errors
// pass to the caller).
bool GetMyRoleInCluster(int& role);
// The cluster-control connection over the emergency link of the current connection.
void CreateEmergencyClusterConnection();
void DestroyEmergencyClusterConnection();
// Whether this system is a cluster member / the master; server errors pass to the caller.
bool AmIClusterMember();
bool AmIClusterMaster();
// The same; a library error is shown once and answers false.
bool Am_I_In_Cluster();
bool Am_I_Cluster_Master();
// The node count of the system's full cluster status; server errors pass to the caller.
int GetClusterNodeCount();

// "Primary" (port 1), "Redundant" (port 5, and every other port of a VelmRaven pair),
// "Component %d" otherwise.
QString GetNodeName(int port);
QString ClusterNodeRoleName(int role);
QString ClusterNodeStateName(int state);
QString ClusterRedundancyStateName(int state);

struct TClusterNodeStatus {
  int PortID_Velm = 0;
  int RoleID = 0;
  std::uint32_t MainIP = 0;  // 0: none
  std::uint32_t RtpIP = 0;
  QString SN;
  int PortID_CO = 0;
  QByteArray MacAddress;  // 6 bytes
  int State = 0;
  int PercentComplete = 0;
};

struct TClusterSwitch {
  std::uint32_t IP = 0;  // 0: not enabled
  QByteArray MacAddress;
  int State = 0;
};

// The cluster's status as the monitor shows it.
class TClasterStatus {
public:
  int ClusterID = 0;
  int ClusterType = 0;
  std::uint32_t ClusterMainIP = 0;
  int ClusterState = 0;
  int RedundancyState = 0;
  QList<TClusterNodeStatus> Nodes;
  std::array<TClusterSwitch, 2> Switches{};

  // Reads the status from the system controller; raises the program's library exceptions. A
  // status whose node and node-information counts differ is refused with EVelmError.
  void ReadStatus();
  // The external switches to list: those with an address, at most 1 for a 2-node cluster and 2
  // for a 4-node one, none for other types.
  int GetIPsToShowCount() const;
};

enum TClusterMonitorMode { cmmMDIChild = 0, cmmDialog = 1 };

// Columns of the monitor's node grid.
enum TClusterMonitorColumn : int {
  cmcNum,
  cmcType,
  cmcNode,  // hidden
  cmcRole,
  cmcVelmPorts,
  cmcCoPorts,
  cmcNodeIP,
  cmcRtpIP,
  cmcSerial,
  cmcState,
  cmcCount
};

class TframeClusterMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TframeClusterMonitor(QWidget* parent = nullptr);

  TClusterMonitorMode MonitorMode() const { return FMonitorMode; }
  void SetMonitorMode(TClusterMonitorMode mode) { FMonitorMode = mode; }
  // Reads and shows the status (the window was shown).
  void MonitorOnShow();
  // Reads and shows the status again, keeping the selected node.
  void TimerRefresh();
  const TClasterStatus& Status() const { return ClusterStatus; }
  // The two-system edition: its own texts, no RTP address column.
  void SetRaven(bool raven);
  bool Raven() const { return FRaven; }

  QLabel* lblClusterID = nullptr;
  QLabel* lblClusterState = nullptr;
  QLabel* lblClusterRedundState = nullptr;
  QLabel* lblClusterMainIP = nullptr;
  // The captions before the four values.
  QLabel* lblCaption[4] = {};
  QTableWidget* pvgCluster = nullptr;
  QTableWidget* pvgMetSwitches = nullptr;

signals:
  // The connection broke in dialog mode: the owning window closes.
  void CloseRequested();

private:
  bool ReadClusterStatus();
  void ShowGlobalStatus();
  void ShowCommunicationError();

  TClasterStatus ClusterStatus;
  TClusterMonitorMode FMonitorMode = cmmMDIChild;
  bool bErrMode = false;
  bool FRaven = false;
};

// "Cluster Monitor": the frame in a modal window; closing it frees the program's connection.
class TdlgClusterMonitor : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgClusterMonitor(QWidget* parent = nullptr);
  ~TdlgClusterMonitor() override;
  TframeClusterMonitor* frameClusterMonitor = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  QTimer tmDispTimer;
};

void VelmShowClusterStatusModal();
