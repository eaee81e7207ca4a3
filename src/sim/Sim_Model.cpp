/*
 * Decides what happens to a call that reaches the simulated system, and finds the model the call
 * belongs to. Fault texts are parsed into a list guarded by lock_; before_call checks a call
 * against that list and delays it, holds it, drops its connection, hands back an error status or
 * lets it run. Replacing the list or stopping signals cond_, on which held calls wait. A separate
 * map under its own lock links addresses to registered models, so a serving thread reaches its
 * model through its upcall context.
 */
#include "sim/Sim_Model.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Server.h"

namespace {

std::mutex g_models_lock;
std::map<std::uint32_t, Sim_Model*>& models() {
  static std::map<std::uint32_t, Sim_Model*> m;
  return m;
}

bool parse_number(const std::string& s, std::int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // Base 0 takes decimal, 0x hex and leading-zero octal. An overflowing number comes back clamped
  // to the long long limits, which the callers' range checks then reject.
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end) return false;
  out = v;
  return true;
}

}  // namespace

bool sim_parse_fault(const std::string& text, Sim_Fault& out) {
  static const std::pair<const char*, Sim_Fault_Kind> kinds[] = {
      {"error", SF_ERROR_REPLY}, {"silence", SF_SILENCE}, {"reset", SF_RESET}, {"slow", SF_SLOW},
      {"tunnel-silence", SF_TUNNEL_SILENCE}};
  std::string head = text, value;
  std::size_t eq = text.find('=');
  if (eq != std::string::npos) {
    head = text.substr(0, eq);
    value = text.substr(eq + 1);
  }
  std::string name = head, call;
  std::size_t colon = head.find(':');
  if (colon != std::string::npos) {
    name = head.substr(0, colon);
    call = head.substr(colon + 1);
  }
  Sim_Fault f;
  bool known = false;
  for (auto& k : kinds)
    if (name == k.first) f.kind = k.second, known = true;
  if (!known) return false;
  std::int64_t n = 0;
  if (!call.empty()) {
    if (f.kind == SF_TUNNEL_SILENCE) return false;  // a whole-tunnel fault names no call
    if (!parse_number(call, n) || n < 0 || n > 0xFFFFFFFFll) return false;
    // Bit 0x100 is dropped here, in before_call and in calls, so 0x00060119 and 0x00060019 name
    // the same call.
    f.call_id = static_cast<std::uint32_t>(n) & ~0x100u;
  }
  bool needs_value = f.kind == SF_ERROR_REPLY || f.kind == SF_SLOW;
  // The value must be there exactly when the kind uses it: "error" alone and "silence=3" are both
  // refused.
  if (needs_value != !value.empty()) return false;
  if (!value.empty()) {
    if (!parse_number(value, n) || n < 0 || n > 600000) return false;
    f.value = static_cast<std::int32_t>(n);
  }
  out = f;
  return true;
}

std::string sim_fault_text(const Sim_Fault& f) {
  const char* names[] = {"", "error", "silence", "reset", "slow", "tunnel-silence"};
  std::string s = names[f.kind];
  char b[32];
  if (f.call_id) {
    std::snprintf(b, sizeof b, ":0x%08X", f.call_id);
    s += b;
  }
  if (f.kind == SF_ERROR_REPLY || f.kind == SF_SLOW) s += "=" + std::to_string(f.value);
  return s;
}

void Sim_Model::set_faults(std::vector<Sim_Fault> faults) {
  std::lock_guard<std::mutex> g(lock_);
  faults_ = std::move(faults);
  note_tunnel_silence();
  cond_.notify_all();
}

void Sim_Model::note_tunnel_silence() {
  bool silent = false;
  for (const Sim_Fault& f : faults_) silent = silent || f.kind == SF_TUNNEL_SILENCE;
  // Worked out from the whole list, so the flag stays set while one of several tunnel-silence
  // faults remains.
  tunnel_silent.store(silent);
}

void Sim_Model::add_fault(const Sim_Fault& f) {
  std::lock_guard<std::mutex> g(lock_);
  faults_.push_back(f);
  note_tunnel_silence();
}

void Sim_Model::clear_faults() { set_faults({}); }

std::vector<Sim_Fault> Sim_Model::faults() {
  std::lock_guard<std::mutex> g(lock_);
  return faults_;
}

// The first fitting fault in list order wins. It is copied out because before_call gives up the
// lock while it waits, and the list may be replaced meanwhile.
const Sim_Fault* Sim_Model::match(std::uint32_t call_id, Sim_Fault_Kind kind, Sim_Fault& out) {
  for (const Sim_Fault& f : faults_)
    if (f.kind == kind && (f.call_id == 0 || f.call_id == call_id)) {
      out = f;
      return &out;
    }
  return nullptr;
}

bool Sim_Model::take_dm_fail(std::int32_t& code) {
  if (dm_fail_code.load() == 0) return false;
  std::lock_guard<std::mutex> g(lock_);
  // Read again under the lock, since another thread may have used up the injection after the first
  // check. With code 5 and dm_fail_after 2, two changes pass, the third fails with 5 and the
  // fourth passes.
  const std::int32_t c = dm_fail_code.load();
  if (c == 0) return false;
  if (dm_fail_after.load() > 0) {
    dm_fail_after.fetch_sub(1);
    return false;
  }
  dm_fail_code.store(0);
  code = c;
  return true;
}

bool Sim_Model::before_call(std::uint32_t call_id, std::int32_t& error_status) {
  call_id &= ~0x100u;
  std::unique_lock<std::mutex> l(lock_);
  ++calls_[call_id];
  Sim_Fault f;
  if (match(call_id, SF_SLOW, f)) {
    // The wait ends early only for a stop; clearing the faults does not shorten it. The lock is
    // free during the wait, so other calls go on.
    cond_.wait_for(l, std::chrono::milliseconds(f.value), [&] { return stopping_.load(); });
  }
  if (match(call_id, SF_SILENCE, f)) {
    ++held_;
    // The list is searched again at each wake-up, so a call stays held if the new list still
    // silences it.
    cond_.wait(l, [&] { return stopping_.load() || !match(call_id, SF_SILENCE, f); });
    --held_;
  }
  // Tested after both waits, so a stop or a reset fault that arrives during them still drops the
  // connection.
  if (stopping_.load() || match(call_id, SF_RESET, f))
    throw Socket_Error(std::uint32_t(WSAECONNRESET), "connection reset (simulated)");
  if (match(call_id, SF_ERROR_REPLY, f)) {
    error_status = f.value;
    return false;
  }
  return true;
}

void Sim_Model::stop() {
  std::lock_guard<std::mutex> g(lock_);
  // Set under the lock so that a call between testing its wait condition and going to sleep cannot
  // miss the wake-up.
  stopping_.store(true);
  cond_.notify_all();
}

void Sim_Model::restart_serving() {
  std::lock_guard<std::mutex> g(lock_);
  stopping_.store(false);
}

std::uint64_t Sim_Model::calls(std::uint32_t call_id) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = calls_.find(call_id & ~0x100u);
  return it == calls_.end() ? 0 : it->second;
}

std::uint64_t Sim_Model::held() {
  std::lock_guard<std::mutex> g(lock_);
  return held_;
}

void sim_register_model(Sim_Model* m) {
  std::lock_guard<std::mutex> g(g_models_lock);
  models()[m->address()] = m;
}

void sim_unregister_model(Sim_Model* m) {
  std::lock_guard<std::mutex> g(g_models_lock);
  auto it = models().find(m->address());
  // If another model has since registered at the same address, its entry stays.
  if (it != models().end() && it->second == m) models().erase(it);
}

Sim_Model* sim_current_model() {
  t_xrpc_upcall_context* c = xrpc_upcall_context();
  std::uint32_t key = 0;
  if (c && c->kind == XRPC_UPCALL_CHANNEL) {
    key = c->server_value;
  } else if (c && c->kind == XRPC_UPCALL_TCP) {
    std::uint32_t version = 0;
    std::memcpy(&version, c->local_ep, 4);
    if (version == 4) std::memcpy(&key, c->local_ep + 4, 4);
  }
  std::lock_guard<std::mutex> g(g_models_lock);
  auto it = models().find(key);
  return it == models().end() ? nullptr : it->second;
}

std::string Sim_Model::software_version() {
  std::lock_guard<std::mutex> g(version_lock_);
  return software_version_;
}

void Sim_Model::set_software_version(const std::string& version) {
  std::lock_guard<std::mutex> g(version_lock_);
  software_version_ = version;
}

std::string Sim_Model::info_answer() {
  std::lock_guard<std::mutex> g(version_lock_);
  return info_answer_;
}

void Sim_Model::set_info_answer(const std::string& text) {
  std::lock_guard<std::mutex> g(version_lock_);
  info_answer_ = text;
}
