#include "HardwareMonitorImpl.h"

#include "IPC_LogServer.h"
#include "IPC_Monitor_Types.h"
#include "IPC_SystemTypes.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kHWModeEE = 4;

const std::vector<THWInfo> kHWWrenRows = {hwi_OnTime, hwi_Temperature_1, hwi_Fan_1, hwi_Fan_2, hwi_DiskSpaceUsed, hwi_Proc_1};
const std::vector<THWInfo> kHWLarkRows = {hwi_OnTime, hwi_Temperature_1, hwi_DiskSpaceUsed, hwi_Proc_1};
const std::vector<THWInfo> kHWFinchRows = {hwi_OnTime, hwi_Temperature_1, hwi_Temperature_2, hwi_Fan_1,
                                           hwi_Fan_2, hwi_DiskSpaceUsed, hwi_DiskSpaceUsedFD, hwi_Proc_1};
const std::vector<THWInfo> kHWFinchEERows = {hwi_OnTime, hwi_Temperature_1, hwi_Temperature_2, hwi_Fan_1,
                                             hwi_Fan_2, hwi_Fan_3, hwi_DiskSpaceUsed, hwi_DiskSpaceUsedFD,
                                             hwi_PSU_1, hwi_PSU_2, hwi_Proc_1};
const std::vector<THWInfo> kHWHeronRows = {hwi_OnTime, hwi_AC, hwi_Battery, hwi_Temperature_1, hwi_Fan_1,
                                           hwi_Fan_2, hwi_DiskSpaceUsed, hwi_Proc_1, hwi_Proc_2};

unsigned HWWrenTemperature(int c) {
  if (c <= 0) return kHWBlue;
  if (c <= 47) return kHWGreen;
  if (c <= 61) return kHWOrange;
  if (c <= 75) return kHWRed;
  return kHWBlack;
}

// The rows of one list; the last is shown in debug mode only (the Heron list keeps 7 of 9).
class THWListHelper : public THWMonitorHelper {
public:
  THWListHelper(std::vector<THWInfo> rows, int hiddenOutsideDebug) : FRows(std::move(rows)), FHidden(hiddenOutsideDebug) {}
  int GetHWInfoTypesCount() const override { return int(FRows.size()) - (DebugMode ? 0 : FHidden); }
  THWInfo InfoType(int i) const override { return FRows.at(std::size_t(i)); }

protected:
  std::vector<THWInfo> FRows;
  int FHidden;
};

class THWMonitorHelperVelmWren : public THWListHelper {
public:
  THWMonitorHelperVelmWren() : THWListHelper(kHWWrenRows, 1) {}
  unsigned GetTemperatureColor(int c, bool) const override { return HWWrenTemperature(c); }
};

class THWMonitorHelperVelmLark : public THWListHelper {
public:
  using THWListHelper::THWListHelper;
  unsigned GetTemperatureColor(int c, bool blink) const override {
    const bool finch = SystemType == VELM_FINCH;
    const int green = finch ? 80 : 68, orange = finch ? 90 : 70, red = finch ? 100 : 78;
    if (c <= 0) return kHWBlue;
    if (c <= green) return kHWGreen;
    if (c <= orange) return kHWOrange;
    if (c <= red) return blink ? kHWBlack : kHWRed;
    return kHWBlack;
  }
};

class THWMonitorHelperVelmHeron : public THWListHelper {
public:
  THWMonitorHelperVelmHeron() : THWListHelper(kHWHeronRows, 2) {}
  unsigned GetTemperatureColor(int c, bool) const override { return HWWrenTemperature(c); }

protected:
  void FillPropertyNodes(const IPC_LogServer::HardwareMonitorsArrayRecord& record) override {
    Properties.clear();
    for (std::uint32_t n = 0; n < record.nodeRecords.len; ++n)
      for (int i = 0; i < GetHWInfoTypesCount(); ++i)
        Properties.push_back({mtnt_Property, InfoType(i), false, int(n), mtnt_NodeLbl});
    THWMonitorHelperVelmWren slave;
    slave.DebugMode = DebugMode;
    for (std::uint32_t s = 0; s < record.slaveRecords.len; ++s)
      for (int i = 0; i < slave.GetHWInfoTypesCount(); ++i)
        Properties.push_back({mtnt_Property, slave.InfoType(i), false, int(s), mtnt_SlaveLbl});
  }
};

}  // namespace

unsigned HWLoadColor(int percent) {
  if (percent <= 50) return kHWGreen;
  if (percent <= 75) return kHWBlue;
  if (percent <= 88) return kHWYellow;
  if (percent <= 94) return kHWOrange;
  return kHWRed;
}

QString HWUpTimeText(std::int64_t seconds) {
  if (seconds == 0) return QStringLiteral("N/A");
  const std::int64_t days = seconds / 86400, y = days / 365, d = days % 365, rest = seconds % 86400;
  QString t;
  if (y > 0) t += QStringLiteral("%1 years ").arg(y);
  if (d > 0) t += QStringLiteral("%1 days ").arg(d);
  t += QStringLiteral("%1 hours %2 m %3 s").arg(rest / 3600).arg(rest % 3600 / 60).arg(rest % 60);
  return t;
}

QString HWInfoCaption(THWInfo info, int systemType, int systemMode, bool underSlave) {
  static const char* const kCaptions[] = {"System on for", "AC power", "Battery", "Temperature", "Temperature",
                                          "Fan 1", "Fan 2", "Fan 3", "Hard Drive", "Flash Drive",
                                          "Primary Processor Utilization", "Secondary Processor Utilization",
                                          "Power Supply 1", "Power Supply 2"};
  if (info == hwi_DiskSpaceUsed && (systemType == VELM_WREN || underSlave)) return QStringLiteral("Compact Flash");
  if (systemType == VELM_FINCH && !underSlave) {
    const bool ee = systemMode == kHWModeEE;
    switch (info) {
      case hwi_Temperature_1: return QStringLiteral("Processor Temperature");
      case hwi_Temperature_2: return QStringLiteral("System Temperature");
      case hwi_DiskSpaceUsed: return ee ? QStringLiteral("HDD Media") : QStringLiteral("Hard Drive");
      case hwi_DiskSpaceUsedFD: return ee ? QStringLiteral("HDD Current") : QStringLiteral("Flash Drive");
      default: break;
    }
  }
  return QString::fromLatin1(kCaptions[info]);
}

std::unique_ptr<THWMonitorHelper> THWMonitorHelper::CreateHelperForSystem(int systemType, int systemMode, bool debugMode) {
  std::unique_ptr<THWMonitorHelper> h;
  switch (systemType) {
    case VELM_WREN: h = std::make_unique<THWMonitorHelperVelmWren>(); break;
    case VELM_LARK:
    case VELM_LARKPLUS:
    case VELM_KITE: h = std::make_unique<THWMonitorHelperVelmLark>(kHWLarkRows, 1); break;
    case VELM_FINCH:
      h = std::make_unique<THWMonitorHelperVelmLark>(systemMode == kHWModeEE ? kHWFinchEERows : kHWFinchRows, 1);
      break;
    case VELM_HERON:
    case VELM_OWL: h = std::make_unique<THWMonitorHelperVelmHeron>(); break;
    default: return nullptr;
  }
  h->SystemType = systemType;
  h->SystemMode = systemMode;
  h->DebugMode = debugMode;
  return h;
}

void THWMonitorHelper::FillPropertyNodes(const IPC_LogServer::HardwareMonitorsArrayRecord&) {
  Properties.clear();
  for (int i = 0; i < GetHWInfoTypesCount(); ++i) Properties.push_back({mtnt_Property, InfoType(i), false, 0, mtnt_NodeLbl});
}

void THWMonitorHelper::Reindex(const IPC_LogServer::HardwareMonitorsArrayRecord& record,
                               const std::function<bool(int)>& connected) {
  MainNodes.clear();
  ClusterNodes.clear();
  SlaveNodes.clear();
  if (record.slaveRecords.len > 0) {
    MainNodes.push_back({mtnt_MainLbl, mnt_MainSys});
    MainNodes.push_back({mtnt_MainLbl, mnt_Slaves});
  } else if (record.nodeRecords.len != 1) {
    MainNodes.push_back({mtnt_MainLbl, mnt_MainSys});
  }
  for (std::uint32_t n = 0; n < record.nodeRecords.len; ++n) ClusterNodes.push_back({mtnt_NodeLbl, int(n)});
  for (std::uint32_t s = 0; s < record.slaveRecords.len; ++s)
    SlaveNodes.push_back({mtnt_SlaveLbl, int(s), connected && connected(record.slaveRecords.val[s].nodeOrSlaveId)});
  FillPropertyNodes(record);
}

THWCell HWPropertyCell(const THWMonitorHelper& helper, THWInfo info, const IPC_LogServer::HardwareMonitorsRecord& r,
                       bool blink) {
  const int disks = helper.SystemType == VELM_FINCH ? 1 : r.collectionOf_DiskStatus.DiskCount;
  const bool freeAt3 = helper.SystemType == VELM_OWL || helper.SystemType == VELM_FINCH;
  auto disk = [&](int element) -> THWCell {
    if (disks <= 0) return {QStringLiteral("N/A"), kHWBlack};
    const int freePercent = r.discFreePercents[element];  // a copy: the record is packed
    const int used = 100 - std::min(freePercent, 100);
    return {QStringLiteral("%1 % Used").arg(used), HWLoadColor(used)};
  };
  switch (info) {
    case hwi_OnTime: return {HWUpTimeText(r.upTime), kHWNoColor};
    case hwi_AC:
      return r.acPowerStatus == PS_OK ? THWCell{QStringLiteral("OK"), kHWGreen} : THWCell{QStringLiteral("Not Present"), kHWRed};
    case hwi_Battery:
      switch (r.batteryStatus) {
        case PS_OK: return {QStringLiteral("OK"), kHWGreen};
        case PS_LOW: return {QStringLiteral("Low"), kHWOrange};
        case PS_BAD: return {QStringLiteral("Very Low"), kHWRed};
        case PS_CHARGING: return {QStringLiteral("Charging"), kHWAqua};
        default: return {QStringLiteral("Absent"), kHWBlack};
      }
    case hwi_Temperature_1:
      return {QStringLiteral("%1 \u00B0C").arg(r.temperatureSensorA), helper.GetTemperatureColor(r.temperatureSensorA, blink)};
    case hwi_Temperature_2:
      return {QStringLiteral("%1 \u00B0C").arg(r.temperatureSensorB), helper.GetTemperatureColor(r.temperatureSensorB, blink)};
    case hwi_Fan_1:
    case hwi_Fan_2:
    case hwi_Fan_3: {
      const int fan = info - hwi_Fan_1;  // 0-based
      if (r.fansCount <= fan) return {QStringLiteral("Not Installed"), kHWBlack};
      return r.isFanOk[fan] ? THWCell{QStringLiteral("Operational"), kHWGreen} : THWCell{QStringLiteral("Failed"), kHWRed};
    }
    case hwi_DiskSpaceUsed: return disk(freeAt3 ? 3 : 0);
    case hwi_DiskSpaceUsedFD: return disk(5);
    case hwi_Proc_1:
    case hwi_Proc_2: {
      const int v = r.cpuUtilization[info == hwi_Proc_1 ? 0 : 1];
      return {QString::asprintf("%3.1f%%", v / 10.0), HWLoadColor(v / 10)};
    }
    case hwi_PSU_1: return r.psuStatusA ? THWCell{QStringLiteral("OK"), kHWGreen} : THWCell{QStringLiteral("Failed"), kHWRed};
    case hwi_PSU_2: return r.psuStatusB ? THWCell{QStringLiteral("OK"), kHWGreen} : THWCell{QStringLiteral("Failed"), kHWRed};
  }
  return {};
}

int HWLedColor(int pattern, int phase) {
  // Each pattern's name spells its four phases: C off, G green, O orange, R red.
  static const char* const kPatterns[] = {"CCCC", "GGGG", "GGGC", "GGCC", "GCGC", "GGGO", "GGOO",
                                          "GRGR", "GROC", "OOOO", "OOCC", "OCOC", "RRRR", "OORR",
                                          "OOOR", "RCRC", "RGOC", "GGRR", "ROGC", "CCCR"};
  if (pattern < 0 || pattern >= 20 || phase < 0 || phase > 3) return 3;
  switch (kPatterns[pattern][phase]) {
    case 'O': return 0;
    case 'R': return 1;
    case 'G': return 2;
    default: return 3;
  }
}
