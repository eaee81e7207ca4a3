// The hardware monitor's knowledge of each model: which rows a node or expansion unit shows, the
// tree of nodes, units and rows, the value texts and status colours, and the LED phases.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace IPC_LogServer {
struct HardwareMonitorsRecord;
struct HardwareMonitorsArrayRecord;
}  // namespace IPC_LogServer

enum THWInfo {
  hwi_OnTime = 0,
  hwi_AC,
  hwi_Battery,
  hwi_Temperature_1,
  hwi_Temperature_2,
  hwi_Fan_1,
  hwi_Fan_2,
  hwi_Fan_3,
  hwi_DiskSpaceUsed,
  hwi_DiskSpaceUsedFD,
  hwi_Proc_1,
  hwi_Proc_2,
  hwi_PSU_1,
  hwi_PSU_2
};

enum THWMonTreeNodeType { mtnt_MainLbl = 0, mtnt_NodeLbl = 1, mtnt_SlaveLbl = 2, mtnt_Property = 3 };
enum THWMonMainNodeType { mnt_MainSys = 0, mnt_Slaves = 1 };

struct THWNodeIdxRec {
  THWMonTreeNodeType NodeType = mtnt_MainLbl;
  int Value = 0;  // MainNodeType, NodeIdx or InfoType by NodeType
  bool IsConnected = false;  // slave label
  int ParentNodeIdx = 0;  // property row
  THWMonTreeNodeType ParentNodeType = mtnt_NodeLbl;  // property row
};

// Colours as 0xRRGGBB; kHWNoColor: no square.
inline constexpr unsigned kHWNoColor = 0xFFFFFFFFu;
inline constexpr unsigned kHWGreen = 0x008000, kHWRed = 0xFF0000, kHWBlue = 0x0000FF, kHWYellow = 0xFFFF00,
                          kHWOrange = 0xFF8000, kHWBlack = 0x000000, kHWAqua = 0x00FFFF;

// Load scale in percent: up to 50 green, 51-75 blue, 76-88 yellow, 89-94 orange, above red.
unsigned HWLoadColor(int percent);
// "N/A" for 0, else "<y> years <d> days <h> hours <m> m <s> s" with years and days only when not 0.
QString HWUpTimeText(std::int64_t seconds);
// The caption of a row kind on a system type and mode; slave rows read as on a VELM_WREN.
QString HWInfoCaption(THWInfo info, int systemType, int systemMode, bool underSlave);

class THWMonitorHelper {
public:
  virtual ~THWMonitorHelper() = default;
  // The helper of a system type and mode; null for a model without row classes.
  static std::unique_ptr<THWMonitorHelper> CreateHelperForSystem(int systemType, int systemMode, bool debugMode);

  std::vector<THWNodeIdxRec> MainNodes, ClusterNodes, SlaveNodes, Properties;

  virtual int GetHWInfoTypesCount() const = 0;
  virtual THWInfo InfoType(int i) const = 0;
  // A temperature's colour; blink is the mediator's blink flag.
  virtual unsigned GetTemperatureColor(int celsius, bool blink) const = 0;
  // Rebuilds the tree arrays from a record; connected tells whether a slave id is alive.
  void Reindex(const IPC_LogServer::HardwareMonitorsArrayRecord& record, const std::function<bool(int slaveId)>& connected);

  int SystemType = 0;
  int SystemMode = 0;
  bool DebugMode = false;

protected:
  virtual void FillPropertyNodes(const IPC_LogServer::HardwareMonitorsArrayRecord& record);
};

// The value text and status colour of a property row of one node or slave record.
struct THWCell {
  QString Text;
  unsigned Color = kHWNoColor;
};
THWCell HWPropertyCell(const THWMonitorHelper& helper, THWInfo info, const IPC_LogServer::HardwareMonitorsRecord& r,
                       bool blink);

// The colours of one LED pattern in phases 0-3 (lc_Orange 0, lc_Red 1, lc_Green 2, lc_Clear 3).
int HWLedColor(int pattern, int phase);
