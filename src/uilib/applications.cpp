// The system's server applications (short names, direct ports) and board types.
#include "uilib/applications.h"

#include <strings.h>

#include "esl/ESL_Assert.h"

namespace {

constexpr std::int32_t kAppTotal = 72;
constexpr std::int32_t kBoardTotal = 7;

const char* const kAppNames[kAppTotal] = {
    "SC", "TDM", "IpSwitch", "IpTel", "DSP", "VoiceService", "WebServer", "RTP", "URM",
    "CallControl", "DataManager", "Sample", "CAS", "Sample_Client", "Sample_Srv",
    "Provisioning", "Phone", "FileManager", "Streamer", "SIPApp", "ClientGate", "UTC",
    "VoiceMail", "SIPTest", "CASTest", "ISDN", "ISDNTest", "UpdateAgent", "MP4", "TDM_DSP",
    "LogServer", "BackupDaemon", "CallFeatures", "VMDB", "VelmUpdate", "AdminUI", "VelmIE",
    "SWR", "CDR", "MCC", "VelmGate", "Watchdog", "SWRProxy", "VelmCallVelm", "Outbound", "ACD",
    "FaxManager", "TTS", "SysMon", "VRM", "QRB-7", "UPDWren", "DataArchive", "FaxFormat",
    "TdmDspGate", "RSM", "RTG", "EPS48", "ADS", "ADSC", "DataUpdate", "RT_TTS", "CMGR", "EMPS",
    "VelmLarkxHWtest", "DevicePlugin", "VS2", "OCC", "VirtualConsole", "PLCM_Service", "WCS",
    "NetworkLogManager"};

const char* const kBoardNames[kBoardTotal] = {"SC", "TDM", "IpSwitch", "IpTel",
                                              "DSP", "FXS", "FXO"};

}  // namespace

const char* app_name(std::int32_t app_type) {
  bool ok = app_type >= 0 && app_type < kAppTotal;
  ESL_ASSERT_TEXT(ok, "app_type >= 0 && app_type < AT_TOTAL");
  return ok ? kAppNames[app_type] : "";
}

std::uint16_t app_port(std::int32_t app_type) { return std::uint16_t(7100 + app_type); }

const char* board_name(std::int32_t b_type) {
  bool ok = b_type >= 0 && b_type < kBoardTotal;
  ESL_ASSERT_TEXT(ok, "b_type >= 0 && b_type < BT_TOTAL");
  return ok ? kBoardNames[b_type] : "";
}

bool board_from_name(const char* text, std::int32_t* index) {
  if (!text) return false;
  for (std::int32_t i = 0; i < kBoardTotal; ++i) {
    if (!strcasecmp(text, kBoardNames[i])) {
      *index = i;
      return true;
    }
  }
  return false;
}
