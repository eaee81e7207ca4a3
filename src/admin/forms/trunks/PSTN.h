// The server-call library's PSTN hardware functions, one call each, results passed on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The physical place of a logical interface.
struct TPSTNPanelAddress {
  std::int32_t SystemNo = 0;
  std::int32_t BoardType = 0;
  std::int32_t SlotNo = 0;
  std::int32_t IfInTheSlot = 0;
};

// Interface kinds, as the library numbers them.
enum TPSTNKind : std::int32_t {
  kPSTN_FXS = 0,
  kPSTN_FXO = 1,
  kPSTN_PCM = 2,
  kPSTN_BRI = 3,
  kPSTN_VARY = 4,        // a board whose interfaces are of more than one kind
  kPSTN_TYPE_TOTAL = 5,  // the number of kinds
};

// Interfaces of the kind on one node: 0 without PSTN information, -1 when the request failed.
std::int32_t PSTNInterfaceCountByType(TPSTNKind kind);
// Interfaces of the kind in the whole system; 0 on failure.
std::int32_t PSTNTotalInterfaceCountByType(TPSTNKind kind);
// The board type code of a slot; 0 beyond the system's slots or without information.
std::int32_t PSTNModuleType(std::int32_t slot);
TPSTNPanelAddress PSTNLogToPanel(TPSTNKind kind, std::int32_t index);
// The library reloads its cached hardware description.
void PSTNRefresh();
// Straight from the library: the slot count, a slot's module (global slot over every node), the
// logical interface of a panel socket (-1 when it has none), and the reset of every PCM
// interface's statistics.
std::int32_t PSTNSlotCount();
std::int32_t PSTNLibModuleType(std::int32_t globalSlot);
std::int32_t PSTNPanelToLog(TPSTNKind kind, std::int32_t node, std::int32_t slot, std::int32_t panel);
void PSTNResetAllPCMStatistics();
// The library's node number of a logical interface.
std::int32_t PSTNLogToNode(TPSTNKind kind, std::int32_t index);
// The board type code of a logical interface.
std::int32_t PSTNLogToBoardType(TPSTNKind kind, std::int32_t index);

// Line calibration of an FXO port on the system; each request gives its handle.
namespace KDB_Circuits {
struct TCalibrGAResult;
struct TCalibrERAResult;
}
struct TCalibrRequest {
  std::int32_t GroupNo = 0;  // the port's voice group
  std::int32_t Chan = 0;     // the port number
  std::int32_t TxGain = 0;
  std::int32_t RxGain = 0;
  std::string PhoneNo;       // at most 16 characters are sent
};
std::int32_t CalibrRequestGains(const TCalibrRequest& request);
std::int32_t CalibrRequestEchoReturn(const TCalibrRequest& request);
std::int32_t CalibrProgress(std::int32_t handle);
void CalibrGainsResult(std::int32_t handle, KDB_Circuits::TCalibrGAResult& result);
void CalibrEchoReturnResult(std::int32_t handle, KDB_Circuits::TCalibrERAResult& result);
// Stops the requests (in one call for up to 32 of them).
void CalibrStop(const std::vector<std::int32_t>& handles);
