// Drives a VelmAdmin that scripts/run started: through the program's UI-test server it opens
// each window the main window offers, one at a time, closes it with the window's own Close or
// Cancel button and checks that nothing stays behind and that no message box came up; then it
// asks the program to exit.
//   velm_run_path_driver ADDRESS:PORT LOG_FOLDER
// ADDRESS:PORT is the program's UI-test server (a loopback address); LOG_FOLDER holds the
// program's debug logs, where each message box answered in UI-test mode is written.
// Exit status 0 when every window opened and closed cleanly, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "IPC_UTC2UI.h"
#include "WaitFor.h"
#include "esl/ESL_Object_Manager.h"
#include "velmnet/Sockets.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Free.h"

namespace {

// One remote call that takes longer than this is a hang of the program.
constexpr std::uint32_t kCallLimitMs = 120000;

// The main window's UI-test commands that open a window, with the window's class. A command
// whose action is disabled answers -1 and is reported as not offered. A system in no network
// group and no cluster (the demonstration system) opens the join wizards from the group and
// cluster actions, so those run through the wizards' commands.
struct Opener {
  const char* command;
  const char* window;
};
const Opener kOpeners[] = {
    {"Users", "TfrmUsers"},
    {"Devices", "TfrmMDevices"},
    {"DialPlans", "TfrmDialPlan"},
    {"UserDevAssign", "TfrmUserDevAssign"},
    {"GroupWizard", "TGroupJoinWizard"},
    {"PCM", "TfrmPCMInterfaces"},
    {"SystemSettings", "TfrmSystemSettings"},
    {"FXO", "TfrmAnalogInterfacesFXO"},
    {"BRI", "TfrmBRIInterfaces"},
    {"Locations", "TfrmLocations"},
    {"Scripts", "TfrmProjectMgr"},
    {"Schedule", "TfrmAAScheduler"},
    {"ACDConfiguration", "TfrmACDConfig"},
    {"UpdateSoftware", "TUpdateSoft"},
    {"SIPandRTP", "TfrmSIPandRTP"},
    {"ClusterWizard", "TClusterJoinWizard"},
    {"FXS", "TfrmAnalogInterfacesFXS"},
    {"SIPServers", "TfrmSIPServers"},
    {"Timeouts", "TfrmTimeouts"},
    {"SessionMonitor", "TfrmCDRSessionMonitor"},
    {"PhoneServices", "TfrmPhoneServices"},
    {"Codecs", "TfrmCodecProfiles"},
    {"BandWidthManage", "TfrmBandwidthManagement"},
    {"CleanInstall", "TUpdateSoft"},
    {"ALG", "TfrmALGEdit"},
    {"Interfaces", "TfrmInterfacesView"},
    {"VMLimits", "TfrmVMLimits"},
    {"VMandFaxUsage", "TfrmVMandFaxUsage"},
    {"EMPSSettings", "TfrmEMPSSettings"},
    {"WebChat", "TfrmWebChat"},
    {"SystemClock", "TfrmSystemClock"},
    {"SysLog", "TfrmSyslogConfig"},
    {"MusicAndSounds", "TMusicOnHoldForm"},
    {"Routes", "TfrmRoutesView"},
    {"SysMonSum", "TfrmSysMonSummary"},
    {"VPN", "TfrmVPN"},
    {"Holidays", "TfrmHolidays"},
    {"VMNotification", "TfrmVMNotification"},
    {"ExchangeConfig", "TdlgExchangeLogin"},
};

// The names a window's wrapper gives its own Close or Cancel button.
const char* const kClosers[] = {"Close", "Cancel", "CloseButton", "btnClose", "CancelButton"};

// "Message box answered without showing (<kind>): <text>"; errors and warnings fail the run, the
// questions and notes a window asks on its own (a confirmation on cancel, say) are listed.
const char kBoxMark[] = "Message box answered without showing (";

class Controller {
 public:
  Controller(std::uint32_t address, std::uint16_t port)
      : connection_(std::make_unique<XRPC_LX_TCP_Client_Connection>(t_ip_endpoint(address, port), 0, 0, kCallLimitMs)),
        stub_(std::make_unique<IPC_UTC2UI::Control_client_stub>(connection_.get())) {}
  int command(int wid, const std::string& name, const std::string& p2 = "") {
    Parm p(wid, name, p2);
    return stub_->Command(&p.c);
  }
  std::string get(int wid, const std::string& name) {
    Parm p(wid, name, "");
    char* out = nullptr;
    stub_->Get(&p.c, &out);
    std::string s = out ? out : "";
    XRPC_Free(out);
    return s;
  }
  // The handle of a visible window of the class (a base class counts), -1 when there is none.
  int window_of_class(const std::string& cls) { return command(-1, "GetWndByClass", cls); }

 private:
  struct Parm {
    std::string name, p2, p3;
    IPC_UTC2UI::cparm c{};
    Parm(int wid, std::string n, std::string a) : name(std::move(n)), p2(std::move(a)) {
      c.wid = wid;
      c.name = name.data();
      c.p2 = p2.data();
      c.p3 = p3.data();
    }
  };
  std::unique_ptr<XRPC_Client_Connection> connection_;
  std::unique_ptr<IPC_UTC2UI::Control_client_stub> stub_;
};

// The error and warning boxes written to the program's logs since the last call.
class BoxWatch {
 public:
  explicit BoxWatch(std::string folder) : folder_(std::move(folder)) { take(); }
  std::vector<std::string> take() {
    std::vector<std::string> boxes;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return boxes;
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".log") continue;
      std::ifstream f(it->path(), std::ios::binary);
      std::uintmax_t& seen = offsets_[it->path().string()];
      f.seekg(std::streamoff(seen));
      std::string line;
      while (std::getline(f, line)) {
        if (f.eof()) break;  // a line still being written is read next time
        seen += line.size() + 1;
        const std::size_t at = line.find(kBoxMark);
        if (at == std::string::npos) continue;
        const std::string box = line.substr(at + std::strlen(kBoxMark));  // "<kind>): <text>"
        if (box.rfind("error)", 0) == 0 || box.rfind("warning)", 0) == 0)
          boxes.push_back(box);
        else
          std::printf("note %s\n", box.c_str());
      }
    }
    return boxes;
  }

 private:
  std::string folder_;
  std::map<std::string, std::uintmax_t> offsets_;
};

bool parse_endpoint(const std::string& text, std::uint32_t& address, std::uint16_t& port) {
  unsigned a, b, c, d, p;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u:%u%c", &a, &b, &c, &d, &p, &tail) != 5) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255 || p == 0 || p > 65535) return false;
  address = a << 24 | b << 16 | c << 8 | d;
  port = std::uint16_t(p);
  return true;
}

int failures = 0;
void fail(const std::string& what) {
  ++failures;
  std::printf("FAIL %s\n", what.c_str());
  std::fflush(stdout);
}

// A command's error can be shown after its answer has gone (a window that throws while it opens):
// one more call through the program's main thread lets that finish before the logs are read.
// True when none came.
bool fail_boxes(Controller& utc, BoxWatch& boxes, const std::string& where) {
  utc.get(0, "Version");
  const std::vector<std::string> shown = boxes.take();
  for (const std::string& box : shown) fail(where + ": message box (" + box);
  return shown.empty();
}

// The known windows still shown, for a failure's message.
std::string shown_windows(Controller& utc) {
  std::string list;
  for (const Opener& o : kOpeners)
    if (list.find(o.window) == std::string::npos && utc.window_of_class(o.window) >= 0) list += std::string(" ") + o.window;
  for (const char* extra : {"TfrmSyslog", "TfrmPingUtility", "QDialog", "QMessageBox"})
    if (utc.window_of_class(extra) >= 0) list += std::string(" ") + extra;
  return list.empty() ? std::string() : " (shown:" + list + ")";
}

// Closes the window through its wrapper's own button; the command that did, or empty.
std::string close_window(Controller& utc, int handle) {
  for (const char* name : kClosers)
    if (utc.command(handle, name) >= 0) return name;
  return std::string();
}

void walk(Controller& utc, BoxWatch& boxes) {
  int opened = 0;
  std::vector<std::string> not_offered;
  for (const Opener& o : kOpeners) {
    const int handle = utc.command(0, o.command);
    if (handle < 0) {
      not_offered.push_back(o.command);
      fail_boxes(utc, boxes, o.command);
      // An action the main window does not offer opens nothing; a window the command does not
      // answer with cannot be closed by the controller.
      if (utc.window_of_class("QMdiSubWindow") >= 0)
        fail(std::string(o.command) + ": answered -1, yet a window opened" + shown_windows(utc));
      continue;
    }
    if (handle == 0) {  // the action ran without a window of its own
      if (fail_boxes(utc, boxes, o.command)) std::printf("ok   %s (no window)\n", o.command);
      continue;
    }
    ++opened;
    const std::string closer = close_window(utc, handle);
    if (closer.empty()) fail(std::string(o.command) + ": the window has no Close or Cancel button the controller can press");
    // The window and its frame go; both are looked for until they have (closing may be posted).
    const bool gone = wait_for([&] { return utc.window_of_class(o.window) < 0; }, 10000);
    if (!gone) fail(std::string(o.command) + ": " + o.window + " is still shown after \"" + closer + "\"");
    const bool no_frame = wait_for([&] { return utc.window_of_class("QMdiSubWindow") < 0; }, 10000);
    if (!no_frame)
      fail(std::string(o.command) + ": a window frame stays behind after \"" + closer + "\"" + shown_windows(utc));
    if (fail_boxes(utc, boxes, o.command))
      std::printf("ok   %s (%s, closed by \"%s\")\n", o.command, o.window, closer.c_str());
    std::fflush(stdout);
  }
  std::string list;
  for (const std::string& n : not_offered) list += (list.empty() ? "" : ", ") + n;
  std::printf("%d windows opened and closed; not offered by the main window: %s\n", opened,
              list.empty() ? "none" : list.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  if (argc != 3 || !parse_endpoint(argv[1], address, port)) {
    std::fprintf(stderr, "usage: velm_run_path_driver ADDRESS:PORT LOG_FOLDER\n");
    return 2;
  }
  if ((address >> 24) != 127) {
    std::fprintf(stderr, "velm_run_path_driver: %s is no loopback address\n", argv[1]);
    return 2;
  }
  ESL_Object_Manager::startup();
  winsock_startup();
  int rc = 1;
  try {
    Controller utc(address, port);
    BoxWatch boxes(argv[2]);
    // The main window answers once it is up.
    if (!wait_for([&] { return !utc.get(0, "Version").empty(); }, 60000)) {
      fail("the main window does not answer the UI-test controller");
    } else {
      // Nothing opens by itself after the login.
      if (utc.window_of_class("QMdiSubWindow") >= 0) fail("a window is open before any was asked for");
      fail_boxes(utc, boxes, "after the login");
      walk(utc, boxes);
      if (utc.command(0, "Exit") != 0) fail("\"Exit\" was refused");
      rc = failures ? 1 : 0;
    }
  } catch (const ESL_Exception& e) {
    fail(std::string("the program stopped answering: ") + e.what());
  }
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return rc;
}
