// Drives a VelmAdmin that scripts/run started: through the program's UI-test server it opens
// each window the main window offers, one at a time, and checks what its user meets: the window
// fits inside the main window's work area with its title bar, its buttons show whole and none is
// blank, its grids' columns are as wide as their captions and none is cut off by the window's
// edge, F1 (and its Help button) answer each time they are pressed, and Escape closes a window
// that has a Close or Cancel button. A window left open is closed with its own button; nothing may
// stay behind and no error box may come up. Then it asks the program to exit.
//   velm_run_path_driver ADDRESS:PORT LOG_FOLDER [IDLE_MS]
// ADDRESS:PORT is the program's UI-test server (a loopback address); LOG_FOLDER holds the
// program's debug logs, where each message box answered in UI-test mode is written. With IDLE_MS
// the session stays idle that long after the login before the first window opens (past the
// simulator's shortened connection limits).
// Exit status 0 when every window opened and closed cleanly, 1 otherwise.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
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
  const char* action = nullptr;  // opened through the main window's action of this name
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
    // Windows of the menus that have no command of their own: opened through their actions.
    {"CircuitStatus", "TfrmCircuitStatusVelmHeron", "aCircuitStatus"},
    {"Hardware", "TfrmClustHardwareMonitor", "aHardware"},
    {"DeviceStatus", "TfrmDeviceStatus", "aDeviceStatus"},
    {"PhoneNumbers", "TfrmPhoneLookup", "aPhoneNumbers"},
    {"SIPMonitor", "TfrmSIPMonitor", "aSIPMonitor"},
    {"SIPandITSPStatus", "TfrmITSPandSIPStatus", "aSIPandITSPStatus"},
    {"SIPCallMonitoring", "TfrmSIPCallMonitoring", "aSIPCallMonitoring"},
    {"IVRMonitoring", "TfrmIVS2Monitoring", "aIVRMonitoring"},
    {"SyslogMonitor", "TfrmSyslog", "aSyslogMonitor"},
    {"DHCPstatus", "TfrmDHCPstatus", "aDHCPstatus"},
    {"VPNTunnels", "TfrmVPNTunnels", "aVPNTunnels"},
    {"VPNLog", "TfrmVPNLog", "aVPNLog"},
    {"RAIDManager", "TfrmRAIDManager", "aRAIDManager"},
    {"SpeedDial", "TfrmSpeedDial", "aSpeedDial"},
    {"FaxCoverPages", "TfrmFaxCoverPage", "aFaxCoverPages"},
    {"CAD", "TfrmCADConfig", "aCAD"},
    {"OutboundDialer", "TfrmOutboundDialer", "aOutboundDialer"},
    {"OutbCampaignViewer", "TfrmOutbCampaignViewer", "aOutbCampaignViewer"},
    {"BackupConfig", "TfrmBackup", "aBackupConfig"},
    {"Archive", "TfrmArchiveConfig", "aArchive"},
    {"SystemSounds", "TfrmSystemSounds", "aSystemSounds"},
    {"CertManagement", "TfrmCertManagement", "aCertManagement"},
    {"Patches", "TfrmPatches", "aPatches"},
    {"SecurityPolicyManager", "TfrmSecurityPolicyManager", "aSecurityPolicyManager"},
    {"FirewallNNAT", "TfrmFirewallandnat", "aFirewallNNAT"},
    {"ClockSource", "TfrmClockSource", "aClockSource"},
    {"SystemServices", "TfrmSystemServices", "aSystemServices"},
    {"LogSettings", "TfrmLogSettings", "aLogSettings"},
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
  int command(int wid, const std::string& name, const std::string& p2 = "", const std::string& p3 = "") {
    Parm p(wid, name, p2, p3);
    return stub_->Command(&p.c);
  }
  std::string get(int wid, const std::string& name, const std::string& p2 = "") {
    Parm p(wid, name, p2, "");
    char* out = nullptr;
    stub_->Get(&p.c, &out);
    std::string s = out ? out : "";
    XRPC_Free(out);
    return s;
  }
  bool table_set(int wid, const std::string& name, const std::string& p2) {
    Parm p(wid, name, p2, "");
    return stub_->TableSet(&p.c);
  }
  // The handle of a visible window of the class (a base class counts), -1 when there is none.
  int window_of_class(const std::string& cls) { return command(-1, "GetWndByClass", cls); }

 private:
  struct Parm {
    std::string name, p2, p3;
    IPC_UTC2UI::cparm c{};
    Parm(int wid, std::string n, std::string a, std::string b) : name(std::move(n)), p2(std::move(a)), p3(std::move(b)) {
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
  std::vector<std::string> take(bool print_notes = true) {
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
        else if (print_notes && box.rfind("information)", 0) != 0)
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

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool inside(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
  std::string text() const {
    return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
};

// Reads "x y w h" from the stream; false when the numbers are not there.
bool read_rect(std::istringstream& in, Rect& r) { return bool(in >> r.x >> r.y >> r.w >> r.h); }

std::string rest_of(std::istringstream& in) {
  std::string text;
  std::getline(in >> std::ws, text);
  return text;
}

// The main window's work area, read once after the login.
Rect g_work_area;

struct Button {
  Rect rect, shown;
  bool blank = false;
  bool scrolls = false;  // a scroll bar of the window brings it into view
  std::string text;
};

std::vector<Button> window_buttons(Controller& utc, int handle) {
  std::vector<Button> out;
  for (int i = 0; i < 200; ++i) {
    const std::string answer = utc.get(-1, "WindowButton", std::to_string(handle) + " " + std::to_string(i));
    if (answer.empty()) break;
    std::istringstream in(answer);
    Button b;
    int blank = 0, scrolls = 0;
    if (!read_rect(in, b.rect) || !read_rect(in, b.shown) || !(in >> blank >> scrolls)) break;
    b.blank = blank != 0;
    b.scrolls = scrolls != 0;
    b.text = rest_of(in);
    out.push_back(b);
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The window fits inside the work area with its title bar; its buttons show whole and say what
// they are; every column of its grids is as wide as its caption and shows or can be scrolled to.
Rect check_layout(Controller& utc, const Opener& o, int handle, const std::vector<Button>& buttons) {
  const std::string where = std::string(o.command) + " (" + o.window + ")";
  std::istringstream in(utc.get(-1, "WindowRect", std::to_string(handle)));
  Rect r, shown;
  int child = 0, title = 0, need_w = 0, need_h = 0;
  if (!read_rect(in, r) || !read_rect(in, shown) || !(in >> child >> title >> need_w >> need_h)) {
    fail(where + ": the program does not tell where the window is");
    return r;
  }
  if (r.w > g_work_area.w || r.h > g_work_area.h)
    fail(where + ": the window (" + r.text() + ") is larger than the main window's work area (" + g_work_area.text() + ")");
  else if (need_w > g_work_area.w || need_h > g_work_area.h)
    fail(where + ": the window needs " + std::to_string(need_w) + "x" + std::to_string(need_h) +
         ", larger than the main window's work area (" + g_work_area.text() + "), and is cut to " + r.text());
  else if (!(shown == r) || (child && !r.inside(g_work_area)))
    fail(where + ": the window (" + r.text() + ") is not inside the main window's work area (" + g_work_area.text() +
         "): " + (r.y < g_work_area.y ? "its title bar is hidden" : "an edge is hidden"));
  for (const Button& b : buttons) {
    if (b.blank) fail(where + ": a button (" + b.rect.text() + ") shows neither text nor picture");
    if (!(b.shown == b.rect) && !b.scrolls)
      fail(where + ": the button \"" + b.text + "\" is cut off (" + std::to_string(b.shown.w) + "x" +
           std::to_string(b.shown.h) + " of " + std::to_string(b.rect.w) + "x" + std::to_string(b.rect.h) + " shows)");
  }
  for (int i = 0; i < 400; ++i) {
    const std::string answer = utc.get(-1, "WindowColumn", std::to_string(handle) + " " + std::to_string(i));
    if (answer.empty()) break;
    std::istringstream c(answer);
    int width = 0, needed = 0, visible = 0, scrolls = 0;
    if (!(c >> width >> needed >> visible >> scrolls)) break;
    const std::string name = rest_of(c);  // "grid|caption"
    const std::string caption = name.substr(name.find('|') + 1);
    const std::string grid = name.substr(0, name.find('|'));
    if (width < needed)
      fail(where + ": the column \"" + caption + "\" of " + grid + " is " + std::to_string(width) +
           " pixels wide, its caption needs " + std::to_string(needed));
    else if (visible < width && !scrolls)
      fail(where + ": the column \"" + caption + "\" of " + grid + " is cut off by the window's edge (" +
           std::to_string(visible) + " of " + std::to_string(width) + " pixels show)");
  }
  return r;
}

// The pictures kept of what a new user meets (written only when the program was given a folder
// for them): the window's command and the picture's name.
const std::pair<const char*, const char*> kScreens[] = {
    {"CircuitStatus", "circuit-status"}, {"ACDConfiguration", "operator-and-call-groups"}, {"DialPlans", "dial-plan"},
    {"SIPServers", "sip-servers"}, {"Hardware", "hardware-monitor"}, {"UserDevAssign", "assignment"}};

void screenshot(Controller& utc, int handle, const char* name) {
  if (utc.get(-1, "Screenshot", std::to_string(handle) + " " + name) == "1") std::printf("picture %s.png\n", name);
}

int message_count(Controller& utc) { return std::atoi(utc.get(0, "MessageCount").c_str()); }

// Help pressed on the window answers each time: a press is answered when the program showed
// (in UI-test mode: answered) a message or a window comes forward.
void check_help(Controller& utc, const Opener& o, int handle, const std::vector<Button>& buttons) {
  const std::string where = std::string(o.command) + " (" + o.window + ")";
  const auto press_twice = [&](const std::string& what, const std::function<int()>& press, bool may_be_disabled) {
    for (int n = 1; n <= 2; ++n) {
      const int before = message_count(utc);
      if (press() != 0) {
        // A Help button the window keeps disabled answers nothing (F1 still does).
        if (may_be_disabled && n == 1) std::printf("note %s: %s is disabled\n", where.c_str(), what.c_str());
        else fail(where + ": " + what + " could not be pressed");
        return;
      }
      if (!wait_for([&] { return message_count(utc) > before; }, 5000)) {
        fail(where + ": " + what + " pressed " + (n == 1 ? "once" : "a second time") + " gives no answer");
        return;
      }
    }
  };
  press_twice("F1", [&] { return utc.command(-1, "PressKey", std::to_string(handle) + " F1"); }, false);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (lower(buttons[i].text) == "help") {
      press_twice("its Help button",
                  [&] { return utc.command(-1, "PressWindowButton", std::to_string(handle) + " " + std::to_string(i)); },
                  true);
      break;
    }
}

bool has_closer(const std::vector<Button>& buttons) {
  for (const Button& b : buttons)
    if (lower(b.text) == "close" || lower(b.text) == "cancel") return true;
  return false;
}

// The window is gone, and so is its frame.
bool window_gone(Controller& utc, const Opener& o) {
  return wait_for([&] { return utc.window_of_class(o.window) < 0 && utc.window_of_class("QMdiSubWindow") < 0; }, 5000);
}

// A window that is still shown after Escape answers with its handle; -1 once it is gone.
int still_shown(Controller& utc, const Opener& o) { return utc.window_of_class(o.window); }

void walk(Controller& utc, BoxWatch& boxes) {
  int opened = 0;
  std::vector<std::string> not_offered;
  for (const Opener& o : kOpeners) {
    const int handle = o.action ? utc.command(0, "OpenAction", o.action, o.window) : utc.command(0, o.command);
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
    const int failed_before = failures;
    const std::vector<Button> buttons = window_buttons(utc, handle);
    const Rect placed = check_layout(utc, o, handle, buttons);
    for (const auto& screen : kScreens)
      if (std::string(screen.first) == o.command) screenshot(utc, handle, screen.second);
    check_help(utc, o, handle, buttons);
    boxes.take(false);  // the help's answers are no error of the window
    std::string closer;
    if (has_closer(buttons)) {
      // Escape closes the window as its Close or Cancel button would.
      if (utc.command(-1, "PressKey", std::to_string(handle) + " Escape") != 0)
        fail(std::string(o.command) + ": Escape could not be pressed on the window");
      if (window_gone(utc, o)) closer = "Escape";
      else fail(std::string(o.command) + ": Escape does not close " + o.window + ", which has a Close or Cancel button");
    }
    if (closer.empty() && still_shown(utc, o) >= 0) {
      closer = close_window(utc, handle);
      if (closer.empty()) fail(std::string(o.command) + ": the window has no Close or Cancel button the controller can press");
    }
    // The window and its frame go; both are looked for until they have (closing may be posted).
    const bool gone = wait_for([&] { return utc.window_of_class(o.window) < 0; }, 10000);
    if (!gone) fail(std::string(o.command) + ": " + o.window + " is still shown after \"" + closer + "\"");
    const bool no_frame = wait_for([&] { return utc.window_of_class("QMdiSubWindow") < 0; }, 10000);
    if (!no_frame)
      fail(std::string(o.command) + ": a window frame stays behind after \"" + closer + "\"" + shown_windows(utc));
    if (fail_boxes(utc, boxes, o.command) && failures == failed_before)
      std::printf("ok   %s (%s %s, closed by \"%s\")\n", o.command, o.window, placed.text().c_str(), closer.c_str());
    std::fflush(stdout);
  }
  std::string list;
  for (const std::string& n : not_offered) list += (list.empty() ? "" : ", ") + n;
  std::printf("%d windows opened and closed; not offered by the main window: %s\n", opened,
              list.empty() ? "none" : list.c_str());
}

// Closes a window the way its user would: Escape, else its own Close or Cancel button.
bool close_by_user(Controller& utc, int handle, const char* window) {
  utc.command(-1, "PressKey", std::to_string(handle) + " Escape");
  if (wait_for([&] { return utc.window_of_class(window) < 0; }, 5000)) return true;
  close_window(utc, handle);
  return wait_for([&] { return utc.window_of_class(window) < 0; }, 5000);
}

Rect window_rect(Controller& utc, int handle) {
  std::istringstream in(utc.get(-1, "WindowRect", std::to_string(handle)));
  Rect r;
  read_rect(in, r);
  return r;
}

// Save Layout with Users open, then Restore Layout: Users comes back where and as large as it was.
void check_restore_layout(Controller& utc, BoxWatch& boxes) {
  const int users = utc.command(0, "Users");
  if (users <= 0) return fail("Restore Layout: Users does not open");
  const Rect before = window_rect(utc, users);
  if (utc.command(0, "OpenAction", "aWindowSaveLayout") != 0) fail("Restore Layout: Save Layout is not offered");
  if (!close_by_user(utc, users, "TfrmUsers")) return fail("Restore Layout: Users does not close");
  if (utc.command(0, "OpenAction", "aWindowRestoreLayout") != 0) return fail("Restore Layout is not offered");
  int again = -1;
  if (!wait_for([&] { return (again = utc.window_of_class("TfrmUsers")) >= 0; }, 10000))
    return fail("Restore Layout does not bring Users back");
  const Rect after = window_rect(utc, again);
  if (!(after == before)) fail("Restore Layout brings Users back at " + after.text() + ", it was " + before.text());
  else std::printf("ok   Restore Layout (Users back at %s)\n", after.text().c_str());
  if (!close_by_user(utc, again, "TfrmUsers")) fail("Restore Layout: Users does not close");
  fail_boxes(utc, boxes, "Restore Layout");
}

// A demonstration attendant project opened from the project manager: its editor fits and reads.
void check_attendant_project(Controller& utc, BoxWatch& boxes) {
  const int manager = utc.command(0, "Scripts");
  if (manager <= 0) return;  // not offered: the walk said so
  const Opener editor_opener{"attendant project", "TfrmAAEdit"};
  int editor = -1;
  if (!utc.table_set(manager, "Row", "0") || (editor = utc.command(manager, "Edit")) <= 0) {
    fail("the first demonstration attendant project does not open in the Script Editor");
  } else {
    const std::vector<Button> buttons = window_buttons(utc, editor);
    const Rect placed = check_layout(utc, editor_opener, editor, buttons);
    screenshot(utc, editor, "attendant-project");
    if (!close_by_user(utc, editor, "TfrmAAEdit")) fail("the Script Editor cannot be closed by Escape or its own button");
    else std::printf("ok   attendant project (TfrmAAEdit %s)\n", placed.text().c_str());
  }
  fail_boxes(utc, boxes, "attendant project");
  if (!close_by_user(utc, manager, "TfrmProjectMgr")) fail("the project manager does not close");
  wait_for([&] { return utc.window_of_class("QMdiSubWindow") < 0; }, 10000);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  int idle_ms = 0;
  if (argc == 4) idle_ms = std::atoi(argv[3]);
  if ((argc != 3 && argc != 4) || !parse_endpoint(argv[1], address, port) || idle_ms < 0 || idle_ms > 60000) {
    std::fprintf(stderr, "usage: velm_run_path_driver ADDRESS:PORT LOG_FOLDER [IDLE_MS (0..60000)]\n");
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
      if (idle_ms > 0) {
        // The session stays idle past the simulator's limits: what opens next must not find the
        // connections closed.
        std::printf("idle for %d ms after the login\n", idle_ms);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
      }
      std::istringstream area(utc.get(-1, "WorkArea"));
      if (!read_rect(area, g_work_area) || g_work_area.w <= 0 || g_work_area.h <= 0)
        fail("the program does not tell its main window's work area");
      else
        std::printf("the main window's work area: %s\n", g_work_area.text().c_str());
      screenshot(utc, 0, "main-window");
      walk(utc, boxes);
      check_attendant_project(utc, boxes);
      check_restore_layout(utc, boxes);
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
