/*
 * Broadcasts numbered messages to the application's windows, writes most of them to the debug
 * output and holds back those that make sense only while connected. The Notify functions first ask
 * CanNotifyMsg; NotifyAllForms also has CanServeMsg asked again when a queued message is served,
 * as the connection may have gone by then. A sorted table gives each known number its name and
 * debug level, and FindMsgDescription searches it by halving. ProgressStepIt goes to the windows
 * directly, past both the test and the output.
 */
#include "core/InternMessages.h"

#include "core/Globals.h"
#include "core/VelmConnection.h"
#include "common/DebugOutput.h"
#include "common/Tools.h"
#include "platform/Platform.h"
#include "qtvcl/MessageBus.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

// Each entry holds the message number, its name and the debug level NotifyAllForms writes it at.
// Numbers must rise strictly from entry to entry, because FindMsgDescription relies on a binary
// search; a new message goes in at its numeric place, not at the end.
const TVelmMessageDescr kKnown[] = {
    {2224, "VELM_CUSTOM_PROP_CHANGE", 3}, {2225, "VELM_RESIDENT_DEVICE_CHANGE", 3},
    {2227, "VELM_USER_CHANGE", 3}, {2228, "VELM_MONITOR_TIMER", 3},
    {2229, "VELM_CHECKLIST_ACTION", 3}, {2230, "VELM_CHECKLIST_UPDATE", 3},
    {2231, "VELM_PROFILE_UPDATE", 3}, {2232, "VELM_PROGRESS_STEP", 2},
    {2233, "VELM_USER_LIST_UPDATED", 3}, {2234, "VELM_USER_EXTERNAL_CHANGE", 3},
    {2235, "VELM_STOP_PROGRESS", 2}, {2236, "VELM_DP_CHANGED", 3},
    {2249, "VELM_ADMIN_LOGIN", 1}, {2250, "VELM_ADMIN_LOGOUT", 1},
    {2251, "VELM_ADMIN_DISPATH_RECONNECT", 1}, {2252, "VELM_SYSLOG_EVENT", 2},
    {2253, "VELM_SYSLOG_FORCE_POPUP", 2}, {2254, "VELM_SYSLOG_GUI_CHANGED", 3},
    {2255, "VELM_LOCATIONS_CHANGED", 3}, {2256, "VELM_VALIDATE", 3},
    {2257, "VELM_PCM_CONFIGURATION_CHANGE", 3}, {2258, "VELM_PCM_USE_VOICE_DID_CHANGE", 3},
    {2259, "VELM_FILE_OP_PROGRESS_STEP", 2}, {2260, "VELM_DIALOG_OPEN", 1},
    {2262, "VELM_ROLLBACK_FINISHED", 1}, {2263, "VELM_DEVICE_PROFILE_CHANGE", 3},
    {2314, "VELM_SYSTEM_TIME_CHANGE", 3}, {2315, "VELM_DEVICE_LOCATE", 3},
    {2316, "VELM_SYSTEM_SERVICE_CHANGE", 3}, {2317, "VELM_USER_PROFILE_CHANGE", 3},
    {2318, "VELM_AA_PROMPTS_CHANGE", 3}, {2319, "VELM_USER_LOCATE", 3},
    {2320, "VELM_BRI_CONFIGURATION_CHANGE", 3}, {2321, "VELM_ADMIN_RELOGIN", 1},
    {2324, "VELM_ACROBAT_INSTALL_NOTIFY", 3}, {2325, "VELM_POLL_CIRCUIT", 2},
    {2326, "VELM_EXT_CHANGE_NOTIFICATION", 2}, {2327, "VELM_GROUP_CHANGE", 3},
    {2328, "VELM_REVERT_RPM_STARTED", 1}, {2329, "VELM_REVERT_RPM_FINISHED", 1},
    {2331, "VELM_CODEC_PROFILES_CHANGE", 3}, {2332, "VELM_SD_IMPORT_PROGRESS", 3},
    {2333, "VELM_SD_IMPORT_DONE", 3}, {2334, "VELM_VPN_GRID_UNDO", 3},
    {2335, "VELM_LANGUAGE_INSTALLED", 3}, {2337, "VELM_PCM_USE_FAX_DID_CHANGE", 3},
    {2338, "VELM_TTS_SPEAKERS_INIT", 3}, {2339, "VELM_DMZ_CHANGED", 3},
    {2340, "VELM_FXO_CONFIGURATION_CHANGE", 3}, {2341, "VELM_COUNTRY_CHANGED", 3},
    {2342, "VELM_ACD_AGENT_CHANGED", 3}, {2343, "VELM_AA_PROMPTS_REFRESH", 3},
    {2344, "VELM_TTS_ACD_FILES_REFRESH", 3}, {2345, "VELM_ACD_WAV_DELETE_REQUEST", 3},
    {2346, "VELM_VALIDATE_1", 3}, {2347, "VELM_SIP_SERVERS_CHANGE", 2},
    {2348, "VELM_ACD_INVALID_EXT_WARNING", 3}, {2349, "VELM_VELMWRENSLAVES_CHANGE", 1},
    {2350, "VELM_UTC_CLOSE_APPLICATION", 0}, {2351, "VELM_ALG_CONFIG_CHANGE", 3},
    {2352, "VELM_SYSLOG_CONFIG_CHANGED", 3}, {2353, "VELM_DHCP_CONFIG_CHANGED", 3},
    {2354, "VELM_CUSTOM_PROP_LIST_UPDATED", 3}, {2355, "VELM_AA_GRID_REPOSITION", 3},
    {2356, "VELM_AA_DIALOGS_CHANGE", 3}, {2357, "VELM_SYSMON_CHANGED", 3},
    {2358, "VELM_CONTEXT_HELP", 3}, {2359, "VELM_EMPS_DONE", 3},
    {2360, "VELM_PROFILES_SHOW", 3}, {2361, "VELM_SPECIAL_DP_CHANGED", 3},
    {2363, "VELM_AA_PROJECT_DESC_CHANGE", 3}, {2365, "VELM_AA_VARS_REFRESH", 3},
    {2366, "VELM_DEVICEPLUGINS_SHOWERRORS", 3}, {2367, "VELM_SIP_SETTINGS_CHANGED", 3},
    {2368, "VELM_TFTP_SETTINGS_CHANGED", 3}, {2369, "VELM_RTP_SETTINGS_CHANGED", 3},
    {2370, "VELM_SWR_CONFIG_CHANGED", 3}, {2373, "VELM_ACD_WAV_RENAME_REQUEST", 3},
    {2424, "VELM_U2A_IMMEDIATE_REBOOT", 0}, {2425, "VELM_U2A_UPGRADE_FINISHED", 0},
    {2426, "VELM_U2A_RPM_REVERT_REQUEST", 0}, {33968, "ADM_DLL_XRPC_CONNECTION_LOST", 0},
    {33969, "ADM_DLL_XRPC_CONNECTION_RESTORED", 0}, {33978, "ADM_DLL_SYSLOG_EVENT", 2},
    {33988, "ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER", 0}, {34038, "ADM_DLL_ROLLBACK_FINISHED", 1},
    {34048, "ADM_DLL_UTC_COMMAND", 1}, {34058, "ADM_DLL_CHANGE_NOTIFICATION", 1},
    {34068, "ADM_DLL_SYSMON_CHANGED", 2},
};

// Messages dropped while there is no connection. The list is searched from end to end, so its
// order does not matter.
const std::uint32_t kKdbMessages[] = {2347, 2331, 2236, 2255, 2361, 2257, 2340, 2320,
                                      2327, 2367, 2352, 2254, 2368, 2369, 2349, 2351};

void InternMsg(int level, const QString& text) { __DP(QStringLiteral("InternMsg"), level, text); }

}  // namespace

int KnownVelmMessageCount() { return int(std::size(kKnown)); }
const TVelmMessageDescr& KnownVelmMessage(int index) { return kKnown[index]; }

// Gives the table index, or -1 for an unknown number. The two ends are settled first, so numbers
// outside the table need no search. For a gap such as 2226, lower_bound stops at 2227, the numbers
// differ and the result is -1.
int FindMsgDescription(std::uint32_t msg) {
  const int n = KnownVelmMessageCount();
  if (msg <= kKnown[0].M) return msg == kKnown[0].M ? 0 : -1;
  if (msg >= kKnown[n - 1].M) return msg == kKnown[n - 1].M ? n - 1 : -1;
  auto it = std::lower_bound(std::begin(kKnown), std::end(kKnown), msg,
                             [](const TVelmMessageDescr& d, std::uint32_t m) { return d.M < m; });
  return (it != std::end(kKnown) && it->M == msg) ? int(it - std::begin(kKnown)) : -1;
}

// Returns the index of the second entry of the first bad pair, or -1 when the order holds. Equal
// neighbours count as bad: numbers 5, 7, 7 give 2. A table of no or one entry passes.
int FirstMisorderedMessage(const TVelmMessageDescr* table, int count) {
  for (int i = 1; i < count; ++i)
    if (table[i - 1].M >= table[i].M) return i;
  return -1;
}

bool CheckMessageDescriptions() {
  const int bad = FirstMisorderedMessage(kKnown, KnownVelmMessageCount());
  if (bad < 0) return true;
  // The report names the entry that is not above its predecessor. It is held in a local variable
  // so that the pointer passed on stays valid during the call.
  const QByteArray report = QByteArray("Message table out of order at ") + kKnown[bad].N;
  velm::platform::report_assertion(report.constData());
  return false;
}

bool CanNotifyMsg(std::uint32_t msg) {
  if (Globals().VelmConnected) return true;
  return std::find(std::begin(kKdbMessages), std::end(kKdbMessages), msg) == std::end(kKdbMessages);
}

// The monitor timer is not in kKdbMessages, so CanNotifyMsg lets it through even when offline. It
// gets a stricter test here: the connected flag must be set, and a connection object must exist
// and not be broken.
bool CanServeMsg(std::uint32_t msg) {
  if (msg != VELM_MONITOR_TIMER) return CanNotifyMsg(msg);
  const TConnection* c = VelmConnection();
  return Globals().VelmConnected && c && !c->ConnectionBroken();
}

void NotifyAllForms(std::uint32_t msg, qintptr wParam, qintptr lParam) {
  if (!CanNotifyMsg(msg)) return;
  // A number missing from the table is still delivered; it is only written differently, at level 3
  // and through FormatMessage.
  int i = FindMsgDescription(msg);
  if (i >= 0)
    InternMsg(kKnown[i].L, QStringLiteral("NotifyAllForms %1(%2, %3)")
                                       .arg(QLatin1String(kKnown[i].N)).arg(wParam).arg(lParam));
  else
    InternMsg(3, QStringLiteral("NotifyAllForms ") + FormatMessage(msg, wParam, lParam));
  // Queued while connected, served perhaps after a logout: a message that needs the connection
  // is then dropped before any window sees it.
  if (msg == VELM_MONITOR_TIMER || std::find(std::begin(kKdbMessages), std::end(kKdbMessages), msg) != std::end(kKdbMessages))
    qtvcl::MessageBus::PostToAllWhile(msg, wParam, lParam, [msg] { return CanServeMsg(msg); });
  else
    DeliverMessageToAllApplicationWindows(msg, wParam, lParam, false);
}

void NotifyAllFormsSend(std::uint32_t msg, qintptr wParam, qintptr lParam) {
  if (!CanNotifyMsg(msg)) return;
  InternMsg(3, QStringLiteral("NotifyAllFormsSend ") + FormatMessage(msg, wParam, lParam));
  DeliverMessageToAllApplicationWindows(msg, wParam, lParam, true);
  // Pending events are handled before returning, so other handlers, including ones of the caller's
  // own window, may run inside this call.
  QCoreApplication::processEvents();
}

void NotifyAllFormsWithID(std::uint32_t msg, int action, const void* id) {
  if (!CanNotifyMsg(msg)) return;
  // The id travels as a bare address in wParam and the action in lParam. What it points to must
  // stay alive for as long as a receiver may read it.
  qintptr w = reinterpret_cast<qintptr>(id);
  InternMsg(3, QStringLiteral("NotifyAllFormsWithID ") + FormatMessage(msg, w, action));
  DeliverMessageToAllApplicationWindows(msg, w, action, true);
}

// The id goes into wParam although it is the last argument. A result of 0 is ambiguous: no form, a
// message held back, or a receiver that answered 0.
qintptr NotifyOneFormWithIDPtr(QObject* form, std::uint32_t msg, qintptr lParam, const void* id) {
  if (!form || !CanNotifyMsg(msg)) return 0;
  InternMsg(3, QStringLiteral("NotifyOneFormWithID ") + FormatMessage(msg, reinterpret_cast<qintptr>(id), lParam));
  return qtvcl::MessageBus::Send(form, msg, reinterpret_cast<qintptr>(id), lParam);
}

// The issue goes in wParam and the state in lParam as 1 or 0, so issue 5 switched on arrives as
// (5, 1).
void NotifyCheckList(int issue, bool state) { NotifyAllForms(VELM_CHECKLIST_UPDATE, issue, state ? 1 : 0); }

// Every top-level widget gets the step, hidden ones included, whether or not there is a
// connection. No debug line is written here for a step.
void ProgressStepIt() {
  for (QWidget* w : QApplication::topLevelWidgets()) qtvcl::MessageBus::Send(w, VELM_PROGRESS_STEP, 0, 0);
}
