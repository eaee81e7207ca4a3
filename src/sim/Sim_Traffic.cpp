#include "sim/Sim_Traffic.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IPC_SC_Security.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"

namespace {

// Capture records as the system sends them: packed, network byte order. The capture time of a
// SIP, ISDN or HTTP record is a 64-bit field whose upper half holds the seconds.
struct TrafficBlock {
  std::vector<std::uint8_t> b;
  void u16(std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }
  void u32(std::uint32_t v) { u16(std::uint16_t(v >> 16)), u16(std::uint16_t(v)); }
  void u64(std::uint64_t v) { u32(std::uint32_t(v >> 32)), u32(std::uint32_t(v)); }
  void text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  void stamp(std::uint32_t seconds) { u64(std::uint64_t(seconds) << 32); }
  void fixed(const std::string& s, std::size_t width) {
    std::string t = s.substr(0, width);
    t.resize(width, '\0');
    text(t);
  }
  void sip(std::uint32_t now, bool sent, const std::string& msg) {
    u32(2);
    u16(5060);
    u16(5060);
    u32(sent ? 0x0A000001u : 0x0A000005u);
    u32(sent ? 0x0A000005u : 0x0A000001u);
    stamp(now);
    u16(sent ? 1 : 0);
    u16(std::uint16_t(msg.size()));
    text(msg);
  }
  void gcid(std::uint64_t id, const std::string& call) {
    u32(1);
    u64(id);
    u32(std::uint32_t(call.size()));
    text(call);
  }
  void isdn(std::uint32_t now, const std::vector<std::uint8_t>& frame) {
    u32(3);
    u16(0);
    stamp(now);
    u16(std::uint16_t(frame.size()));
    b.insert(b.end(), frame.begin(), frame.end());
  }
  void http(std::uint32_t now, std::uint32_t n) {
    u32(5);
    u32(1);
    u32(n);
    u64(0);
    u32(n);
    u32(0x0A000001u);
    fixed("http://apps.velmsim.example/menu/start.xml", 256);
    stamp(now);
    u16(0);
    u16(1);
    u16(200);
    u32(0);
    u32(0);
    const std::string body = "<vxml><form id=\"main\"/></vxml>";
    u16(std::uint16_t(body.size()));
    text(body);
  }
  void trace(std::uint32_t now, std::uint64_t call, std::uint16_t level, const std::string& dialog, const std::string& what) {
    u64(call);
    u16(2);
    fixed("main.vxml", 64);
    fixed("100", 32);
    fixed("200", 32);
    u64(now);
    fixed(dialog, 32);
    fixed("Play", 32);
    fixed("Play the greeting", 256);
    u16(level);
    fixed(what, 512);
  }
};

const char* const kTrafficMonitor = "Telephony|Calls";
// A monitor of no path: the main window shows the path submenus only beside such a one.
const char* const kPhonesMonitor = "Registered phones";

// 192.0.2.20: the archive server the system reports.
constexpr std::uint32_t kArchiveServer = 0xC0000214u;

// Syslog severities.
constexpr std::int32_t kWarning = 4, kNotice = 5, kInfo = 6;

// A syslog line; its text names an extension that moves with the event's number.
struct SyslogLine {
  std::int32_t severity;
  const char* format;  // one %d: an extension 101..136
  std::string text(std::uint64_t k) const {
    char b[160];
    std::snprintf(b, sizeof b, format, int(101 + k % 36));
    return b;
  }
};
const SyslogLine kInfos[] = {
    {kInfo, "SIP registration of extension %d renewed"},
    {kInfo, "Call from extension %d to an outside line ended normally"},
    {kInfo, "Voice message left in mailbox %d"},
    {kInfo, "Phone of extension %d downloaded its configuration"},
    {kInfo, "Extension %d logged in to call group Sales"},
    {kInfo, "Call to extension %d answered after 3 rings"},
    {kInfo, "Extension %d picked up a parked call"},
};
const SyslogLine kNotices[] = {
    {kNotice, "Extension %d changed its call forwarding"},
    {kNotice, "Call from extension %d queued in call group Support"},
    {kNotice, "Telephone provider re-registered (extension %d was calling)"},
};
const SyslogLine kWarnings[] = {
    {kWarning, "Phone of extension %d did not renew its registration in time"},
    {kWarning, "Voice mailbox %d is 90%% full"},
};
constexpr std::size_t kInfoCount = sizeof kInfos / sizeof kInfos[0];
constexpr std::size_t kNoticeCount = sizeof kNotices / sizeof kNotices[0];
constexpr std::size_t kWarningCount = sizeof kWarnings / sizeof kWarnings[0];

}  // namespace

Sim_Traffic::Sim_Traffic(Velmsim& sim) : sim_(sim) {
  sim_.monitor().set_monitor(kTrafficMonitor, "Calls in progress", "Calls", {"Active", "Failed"});
  sim_.monitor().set_monitor(kPhonesMonitor, "Phones registered with the system", "Phones", {"Registered"});
}

void Sim_Traffic::step(std::uint32_t now) {
  const std::uint64_t n = ++steps_;
  const std::string call = "call-" + std::to_string(n) + "@velmsim";
  const std::uint64_t gcid = 0x0100000000000000ull | n;

  // Signalling: an INVITE and its answer, the call's global id, an ISDN frame, now and then HTTP.
  TrafficBlock sip;
  sip.sip(now, false, "INVITE sip:200@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.5\r\nCall-ID: " + call + "\r\nCSeq: 1 INVITE\r\n");
  sip.sip(now, true, "SIP/2.0 180 Ringing\r\nCall-ID: " + call + "\r\nCSeq: 1 INVITE\r\n");
  sip.gcid(gcid, call);
  sip.isdn(now, {0x00, 0x01, 0x01, std::uint8_t((n * 2) & 0xFE)});
  if (n % 5 == 0) sip.http(now, std::uint32_t(n));
  sim_.queries().push_sip_block(sip.b);

  TrafficBlock script;
  script.trace(now, gcid, std::uint16_t(n % 4), n % 2 ? "Main Menu" : "Options", "step " + std::to_string(n));
  sim_.queries().push_script_block(script.b);

  // Calls: one starts every fourth second; at most five at once.
  if (n % 4 == 1) {
    const std::int32_t id = next_session_++;
    sim_.queries().add_session({id, false, std::int32_t(now), "Caller " + std::to_string(id % 100), std::to_string(100 + id % 50),
                                "Desk " + std::to_string(id % 7), std::to_string(200 + id % 9)});
    sessions_.push_back(id);
    if (sessions_.size() > 5) {
      sim_.queries().end_session(sessions_.front());
      sessions_.pop_front();
    }
  }

  // A syslog event every third second, as a small office's system logs them: mostly
  // informational, now and then a notice, rarely a warning.
  if (n % 3 == 0) {
    const std::uint64_t k = n / 3;
    const SyslogLine& line = k % 20 == 19 ? kWarnings[(k / 20) % kWarningCount]
                             : k % 5 == 4 ? kNotices[(k / 5) % kNoticeCount]
                                          : kInfos[k % kInfoCount];
    const std::string text = line.text(k);
    const std::int32_t id = sim_.log_server().add_event(7, line.severity, now, text);
    velmsim_post_log_event(sim_, id, line.severity, text, now);
  }

  // The archive server (documentation range, never contacted) logs in once a minute.
  if (n % 60 == 1) sim_.queries().set_archive_status(true, kArchiveServer, 8443, now);

  // Sensor samples of the last hour, every ten seconds.
  if (n % 10 == 1) {
    std::vector<double> active, failed;
    for (int i = 0; i <= 360; ++i) {
      const double t = double(now / 10 - 360 + std::uint32_t(i));
      active.push_back(20.0 + 15.0 * std::sin(t / 30.0));
      failed.push_back(std::fmod(t, 17.0) < 1.0 ? 2.0 : 0.0);
    }
    const std::uint32_t start = now - now % 10 - 3600;
    sim_.monitor().set_values(kTrafficMonitor, "Active", start, active);
    sim_.monitor().set_values(kTrafficMonitor, "Failed", start, failed);
    std::vector<double> load(361);
    for (int i = 0; i <= 360; ++i) load[std::size_t(i)] = 30.0 + 20.0 * std::sin((double(i) + double(n)) / 40.0);
    sim_.monitor().set_values("Hardware|CPU", "Load", start, load);
    std::vector<double> phones(361);
    for (int i = 0; i <= 360; ++i) phones[std::size_t(i)] = (i + n) % 90 < 3 ? 37.0 : 38.0;
    sim_.monitor().set_values(kPhonesMonitor, "Registered", start, phones);
  }

  // RAID: two disks mirroring, the progress going round.
  IPC_SC::t_raid_slot_params disks[2] = {};
  disks[0].slot_number = 1;
  disks[0].status = IPC_SC::DS_ACTIVE;
  disks[1].slot_number = 2;
  disks[1].status = IPC_SC::DS_ACTIVE;
  IPC_SC::t_raid_state raid{};
  raid.state = IPC_SC::RS_OPERATIONAL;
  raid.syncing.master_slot = 1;
  raid.syncing.slave_slot = 2;
  raid.syncing.sync_operation = IPC_SC::SO_MIRRORING;
  raid.syncing.sync_progress = std::int32_t(n % 21) * 5;
  raid.params.len = 2;
  raid.params.val = disks;
  sim_.control().set_record("raid_state", IPC_SC::xdr_t_raid_state, raid);
}
